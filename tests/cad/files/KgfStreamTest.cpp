/*
 * Checks the texts of the kgf read errors, the header bit that marks a record with children, and
 * that building a group from a file ends in a read error.
 */
#include "cad/files/KgfStream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "cad/model/Primitives.h"
#include "tests/support/TestFolder.h"

namespace {

TEST(KgfStream, ErrorMessagesAndTheirBase) {
    const struct {
        Orv::kgf::read_error error;
        const char* message;
    } cases[] = {
        {Orv::kgf::structure_error(), "file has an inconsistent internal structure"},
        {Orv::kgf::not_kgf_error(), "file stream does not start with a kgf header"},
        {Orv::kgf::unexpected_eof_error(), "file stream ends unexpectedly"},
        {Orv::kgf::descend_error(), "cannot descend into non-hierarchical block"},
    };
    // The table stores plain read_error objects, so the text has to survive the copy into that
    // type.
    for (const auto& c : cases) EXPECT_STREQ(c.error.what(), c.message);
    EXPECT_THROW(throw Orv::kgf::descend_error(), std::runtime_error);
}

TEST(KgfStream, HierarchyBitIsBitZeroOfTheFlagsLowByte) {
    const struct {
        Orv::kgf::record_header header;
        bool children;
    } cases[] = {
        // "grup" stored backwards, flags, size 20.
        {{'p', 'u', 'r', 'g', 0x01, 0x00, 20, 0, 0, 0}, true},
        {{'p', 'u', 'r', 'g', 0x03, 0x80, 0, 0, 0, 0}, true},
        {{'p', 'u', 'r', 'g', 0x02, 0x01, 20, 0, 0, 0}, false},
        {{'p', 'u', 'r', 'g', 0x00, 0x00, 0, 0, 0, 1}, false},
    };
    // The flags are bytes 4 and 5, low byte first. In the third row bit 0 is set in byte 5 alone,
    // so taking the two bytes the wrong way round would give true.
    for (const auto& c : cases) EXPECT_EQ(Orv::kgf::kgf_record_has_children(c.header), c.children);
}

// The drawing reader is not built: every file, present or not, is refused
// with the reader's error rather than read as an empty drawing.
TEST(KgfStream, GroupFromAFileRaisesTheReadError) {
    const OrvTest::TestFolder folder("kgf_group");
    const std::string present = folder.File("model.kgfvom");
    std::ofstream(present) << "\x81KGF\r\n\x1a\n";
    for (const std::string& path : {present, folder.File("missing.kgf")}) {
        try {
            Orv::cad::group g{std::filesystem::path(path)};
            // Reached when nothing was thrown; an exception of another type leaves the loop and
            // fails the test as well.
            ADD_FAILURE() << path << ": read";
        } catch (const Orv::kgf::read_error& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
        }
    }
}

}  // namespace
