/*
 * Tests conversion between UTF-8 text and paths, opening files by such paths, relative paths and
 * slash conversion. The tests that open files use a fixture with a fresh temporary folder; the
 * text-only ones need no disk. Two kinds of failure are kept apart throughout: a file that cannot
 * be opened gives null, while text that is not valid UTF-8 raises utf_encoding_error.
 */
#include "foundation/files/FilePaths.h"
#include "foundation/files/WidePath.h"
#include "foundation/text/Utf.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <boost/filesystem/operations.hpp>

#include <cstdlib>
#include <fstream>
#include <string>

namespace fs = boost::filesystem;

namespace {

class FilePathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* run = std::getenv("ORV_TEST_RUN_ID");
        // The test name is not part of the folder, so tests of this fixture share it within one
        // process; they run one after another, and each starts by emptying it.
        root_ = fs::temp_directory_path() /
                ("orv_filepaths_" + std::to_string(::getpid()) + (run ? std::string("_") + run : ""));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override {
        boost::system::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path root_;
};

// Lets a unique_ptr own the raw FILE* that open_file returns, so the stream is closed even when an
// assertion leaves the test early.
struct file_closer {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using owned_file = std::unique_ptr<std::FILE, file_closer>;

TEST_F(FilePathsTest, OpensANonAsciiNameAndGivesNullForAMissingFile) {
    // Holds UTF-8 sequences of two, three and four bytes, so each multi-byte length passes through
    // the conversion and back.
    const std::string name = "Sj\xC3\xB8kart \xE6\xB5\x8B\xE9\x87\x8F \xF0\x9F\x8C\x8A.kgf";
    std::ofstream(root_.string() + "/" + name) << "x";
    const fs::path path = Orv::path_from_utf8(root_.string() + "/" + name);
    const owned_file f(Orv::open_file(path, "rb"));
    ASSERT_TRUE(f);
    EXPECT_EQ(std::fgetc(f.get()), 'x');
    EXPECT_EQ(Orv::path_to_utf8(path), root_.string() + "/" + name);

    EXPECT_EQ(Orv::open_file(root_ / "missing.kgf", "rb"), nullptr);
    // The length is given because the literal alone would end at the zero byte. A C call would
    // also stop there and could open a file named a, so such a path must give null.
    EXPECT_EQ(Orv::open_file(fs::path(std::string("a\0b", 3)), "rb"), nullptr);
    EXPECT_EQ(Orv::open_file(fs::path(), "rb"), nullptr);
}

TEST_F(FilePathsTest, InvalidUtf8RaisesTheConversionError) {
    // The mode string is checked as well as the path: the byte FF never occurs in UTF-8. In the
    // next line C3 opens a two-byte sequence that is cut off.
    EXPECT_THROW(Orv::open_file(root_ / "x", "r\xFF"), Orv::utf_encoding_error);
    EXPECT_THROW(Orv::path_from_utf8("a\xC3"), Orv::utf_encoding_error);
    // A Latin-1 file name read back from the file system.
    EXPECT_THROW(Orv::path_to_utf8(fs::path("caf\xE9.kgf")), Orv::utf_encoding_error);
}

TEST(FilePaths, RelativePath) {
    struct Case {
        const char* from;
        const char* to;
        const char* expected;
    };
    // The start counts as a folder, so from /a/b to /a/c/d one step up leads to /a and then down
    // to c/d. Equal paths give an empty result, not a dot, and a dot inside a path is ignored.
    const Case cases[] = {
        {"/a/b", "/a/c/d", "../c/d"},
        {"/a/b", "/a/b", ""},
        {"/a/./b", "/a/c", "../c"},
        {"/a/b/c", "/a", "../.."},
        {"/a", "/a/b", "b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Orv::relative_path(c.from, c.to).string(), c.expected) << c.from << " -> " << c.to;
    // Relative arguments are taken against the current folder.
    EXPECT_EQ(Orv::relative_path("x/y", fs::current_path() / "x/z").string(), "../z");
}

TEST(FilePaths, ToForwardSlashes) {
    EXPECT_EQ(Orv::to_forward_slashes("a/b.kgf"), "a/b.kgf");
    EXPECT_EQ(Orv::to_forward_slashes("\\\\server\\share\\a.kgf"), "//server/share/a.kgf");
    // The 16-bit form must change the slashes only and leave the non-ASCII letter as it is.
    EXPECT_EQ(Orv::to_forward_slashes(u"\\\\server\\\u00e6\\a.kgf"), u"//server/\u00e6/a.kgf");
    EXPECT_EQ(Orv::to_forward_slashes(u"plain"), u"plain");
}

TEST_F(FilePathsTest, WideFormsAnswerAsTheFunctionsTheyForwardTo) {
    const std::string name = root_.string() + "/\xC3\xA6\xC3\xB8\xC3\xA5.kdb";
    std::ofstream(name) << "y";
    const std::u16string wide = Orv::utf8_to_utf16(name);
    EXPECT_EQ(Orv::path_to_narrow(wide), Orv::path_to_utf8(Orv::path_from_utf8(name)));
    const Orv::unique_file w = Orv::open_file_wide(wide, "rb");
    const owned_file n(Orv::open_file(Orv::path_from_utf8(name), "rb"));
    ASSERT_TRUE(w);
    ASSERT_TRUE(n);
    // Each stream has its own read position, so both return the first byte of the file.
    EXPECT_EQ(std::fgetc(w.get()), std::fgetc(n.get()));
    EXPECT_FALSE(Orv::open_file_wide(Orv::utf8_to_utf16(root_.string() + "/missing"), "rb"));
    EXPECT_THROW(Orv::open_file_wide(wide, "r\xFF"), Orv::utf_encoding_error);
}

}  // namespace
