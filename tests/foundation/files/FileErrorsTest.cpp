/*
 * Throws each file error through a table of lambdas and checks what a handler can read from it:
 * the message through the standard base type and the name through the file error type.
 */
#include "foundation/files/FileErrors.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

// Callers catch either error as std::runtime_error and show what(), or as
// file_error and use the name: the fixed text, then the whole name.
TEST(FileErrors, MessageNamesTheFileAndKeepsItApart) {
    const std::string spaced = "/data/grids/with space/grid.gsb";
    const struct {
        std::function<void()> raise;
        std::string message;
        std::string name;
    } cases[] = {
        {[&] { throw Orv::file_open_error(spaced); }, "cannot open " + spaced, spaced},
        {[&] { throw Orv::file_read_error(spaced); }, "cannot read from " + spaced, spaced},
        {[] { throw Orv::file_open_error(""); }, "cannot open ", ""},
    };
    for (const auto& c : cases) {
        try {
            c.raise();
            ADD_FAILURE() << "nothing thrown for " << c.message;
        } catch (const Orv::file_error& e) {
            // Binding to the base compiles only while file_error still derives from
            // std::runtime_error, and what() is then read as a plain handler would read it.
            const std::runtime_error& as_runtime = e;
            EXPECT_EQ(std::string(as_runtime.what()), c.message);
            EXPECT_EQ(e.file_name(), c.name);
        }
    }
}

// Handlers are tried in order, so the open handler stands first: a read error derived from the
// open error would land there and fail.
TEST(FileErrors, ReadErrorIsNoOpenError) {
    try {
        throw Orv::file_read_error("b");
    } catch (const Orv::file_open_error&) {
        ADD_FAILURE() << "a read error caught as an open error";
    } catch (const Orv::file_read_error& e) {
        EXPECT_EQ(e.file_name(), "b");
    }
}

}  // namespace
