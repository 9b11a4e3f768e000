/*
 * Checks named shared memory: its size, zero filling, sharing with a second process and the errors
 * for bad requests. Each test makes a mapping under a name, maps the same name again through
 * CreateOrOpen or Open, and compares what the two handles see. Failures are expected as
 * std::system_error, and the tests also look for openings or entries that a failed call might
 * leave behind.
 */
#include "platform/FileMapping.h"
#include "tests/platform/CrossProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <system_error>

namespace {

using namespace Orv::Platform;
using OrvTest::ForkChild;
using OrvTest::UniqueName;
using OrvTest::WaitChild;

bool AllZero(const NamedFileMapping& m) {
    const auto* p = static_cast<const unsigned char*>(m.Data());
    return std::all_of(p, p + m.Size(), [](unsigned char c) { return c == 0; });
}

TEST(NamedFileMapping, CreatedZeroFilledThenOpenedAndSharedByAnotherProcess) {
    OrvTest::Watchdog watchdog;
    const std::string name = UniqueName();
    bool created = false;
    auto m = NamedFileMapping::CreateOrOpen(name, 4096 * 3 + 5, &created);
    ASSERT_TRUE(created);
    ASSERT_EQ(m.Size(), 4096u * 3 + 5);
    // Users may place data that needs up to 64-byte alignment at the start of the mapping.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(m.Data()) % 64, 0u);
    EXPECT_TRUE(AllZero(m));
    const pid_t child = ForkChild([&] {
        bool childCreated = true;
        auto mine = NamedFileMapping::CreateOrOpen(name, 4096 * 3 + 5, &childCreated);
        if (childCreated || !AllZero(mine)) return 1;
        // Writes the last five bytes: 12288 + 5 is the full 12293, so the part beyond the last
        // whole 4096 must be usable too.
        std::memcpy(static_cast<char*>(mine.Data()) + 4096 * 3, "hello", 5);
        return 0;
    });
    EXPECT_EQ(WaitChild(child), 0);
    EXPECT_EQ(std::memcmp(static_cast<char*>(m.Data()) + 4096 * 3, "hello", 5), 0);
}

TEST(NamedFileMapping, AnExistingMappingKeepsItsSizeAndALargerOneIsAnError) {
    const std::string name = UniqueName();
    auto m = NamedFileMapping::CreateOrOpen(name, 100);
    bool created = true;
    auto smaller = NamedFileMapping::CreateOrOpen(name, 50, &created);
    EXPECT_FALSE(created);
    EXPECT_EQ(smaller.Size(), 100u);
    EXPECT_EQ(NamedFileMapping::Open(name).Size(), 100u);
    EXPECT_EQ(NamedFileMapping::Open(name, 100).Size(), 100u);
    // The unary plus turns both lambdas into plain function pointers, which gives the braced list
    // a single element type.
    for (auto attempt : {+[](const std::string& n) { NamedFileMapping::CreateOrOpen(n, 101); },
                         +[](const std::string& n) { NamedFileMapping::Open(n, 4096); }}) {
        try {
            attempt(name);
            ADD_FAILURE() << "mapped past the end of the object";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code(), std::errc::invalid_argument) << e.what();
        }
    }
    EXPECT_EQ(m.OpenCount(), 2);  // m and smaller: nothing left over from the failures
}

TEST(NamedFileMapping, EmptyOrMissingIsAnError) {
    EXPECT_THROW(NamedFileMapping::CreateOrOpen(UniqueName(), 0), std::system_error);
    EXPECT_THROW(NamedFileMapping::CreateOrOpen("", 8), std::system_error);
    try {
        NamedFileMapping::Open(UniqueName("missing"));
        FAIL();
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
    }
    // UniqueName() repeats its name within a test, so this looks for an entry left by the
    // zero-size attempt.
    EXPECT_TRUE(OrvTest::ShmEntriesContaining(UniqueName()).empty());
}

}  // namespace
