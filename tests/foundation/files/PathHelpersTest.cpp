/*
 * Checks path helpers in two ways. Text-only helpers are run on literal strings, so their answers
 * do not depend on what is on disk. Helpers that query, create, search or copy run against a real
 * folder tree, which the fixture builds empty before a test and deletes afterwards. Tests fill
 * that tree first, then call the helper and compare its return value and its output list or file.
 */
#include "foundation/files/PathHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <boost/filesystem.hpp>

namespace fs = boost::filesystem;
using namespace Orv;

namespace {

class PathHelpersFs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each % becomes a random hexadecimal digit, so test processes running side by side get
        // different roots.
        root_ = fs::temp_directory_path() / fs::unique_path("orv-pathhelpers-%%%%-%%%%-%%%%");
        fs::create_directories(root_);
    }
    void TearDown() override
    {
        // With an error code remove_all reports failure without throwing, so a leftover folder
        // cannot fail a test during clean-up.
        boost::system::error_code ec;
        fs::remove_all(root_, ec);
    }
    // Creates the parent folders as needed and returns the full path, ready to be passed to the
    // helper under test.
    std::string touch(const std::string& rel, const std::string& content = "x")
    {
        const fs::path p = root_ / rel;
        fs::create_directories(p.parent_path());
        // The temporary stream closes at the end of this statement, so the content is on disk
        // before the path is returned.
        std::ofstream(p.string()) << content;
        return p.string();
    }
    std::string dir(const std::string& rel = "") const { return (root_ / rel).string(); }

    fs::path root_;
};

}  // namespace

TEST(PathHelpersText, StripDotSegments)
{
    struct Case { const char* in; const char* out; };
    // Leading "./" and ".\" are removed repeatedly, but only one dot goes at the end: ".." leaves
    // "." and "a/.." leaves "a/.". Parent steps are not resolved, and "name." loses its dot
    // although it belongs to a name.
    const Case cases[] = {
        {"./a/b", "a/b"},   {".\\.\\a", "a"},     {"a/b/.", "a/b/"}, {"a/b/./", "a/b/"},
        {"name.", "name"},  {"file.txt", "file.txt"}, {"a/..", "a/."}, {"..", "."},
        {".//x", "x"},      {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(strip_dot_segments(c.in), c.out) << c.in;
}

TEST(PathHelpersText, IsSubPath)
{
    struct Case { const char* path; const char* folder; bool below; };
    // Below means strictly below, after dot segments are resolved: "/data/x/.." is "/data" and so
    // not below it, while "/data/x/y/.." is "/data/x" and is. Whole components are compared, which
    // keeps "/database/x" out of "/data".
    const Case cases[] = {
        {"/data/x/f.txt", "/data/", true},
        {"/data", "/data", false},
        {"./C:/data/x", "C:/data/.", true},
        {"/data/x/../y", "/data", true},
        {"/data/x/..", "/data", false},  // the folder itself
        {"/data/x/y/..", "/data", true},
        {"/data/x", "/data/x/..", true},
        {"/database/x", "/data", false},
        {"/data/x/", "/data/x", false},  // the same folder written with a trailing separator
        {"/other/x", "/data", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_sub_path(c.path, c.folder), c.below) << c.path << " below " << c.folder;
}

TEST(PathHelpersText, PathParts)
{
    // Only the last extension goes, so "tar" stays.
    EXPECT_EQ(remove_extension("a/b.tar.gz"), "a/b.tar");
    EXPECT_EQ(remove_extension("a\\b.tar.gz"), "a\\b.tar");
    EXPECT_EQ(get_file_name("/x/y/f.txt"), "f.txt");
    EXPECT_EQ(get_parent_path("/x/y/f.txt"), "/x/y");
    EXPECT_EQ(get_parent_path("f.txt"), "");
    EXPECT_FALSE(get_current_path().empty());
}

TEST_F(PathHelpersFs, QueriesAndCreation)
{
    const std::string f = touch("f.txt");
    EXPECT_TRUE(is_directory(dir()));
    EXPECT_FALSE(is_directory(f));
    EXPECT_TRUE(path_exists(f));
    EXPECT_TRUE(path_exists(dir()));
    EXPECT_FALSE(path_exists(dir("missing")));
    EXPECT_FALSE(is_directory(dir("missing")));

    EXPECT_TRUE(create_directories(dir("a/b/c")));
    EXPECT_TRUE(is_directory(dir("a/b/c")));
    EXPECT_FALSE(create_directories(dir("a/b/c")));  // nothing to create
    EXPECT_FALSE(create_directories(f + "/sub"));    // below a file: an error, not a throw
}

TEST_F(PathHelpersFs, MakeRelativePath)
{
    // The file lies beside the base folder, so its relative form needs a parent step. The last
    // argument decides whether such a step is allowed; without it the path comes back unchanged.
    const std::string f = touch("other/f.txt");
    touch("base/g.txt");
    EXPECT_EQ(make_relative_path(dir("base/g.txt"), dir("base"), false), "g.txt");
    EXPECT_EQ(make_relative_path(f, dir("base"), false), f);  // "../other/f.txt" refused
    EXPECT_EQ(make_relative_path(f, dir("base"), true), "../other/f.txt");
    EXPECT_EQ(make_relative_path(dir("base"), dir("base"), false), ".");
}

TEST_F(PathHelpersFs, FindFiles)
{
    touch("A.INI");
    touch("b.txt");
    touch("sub/c.ini");
    touch("sub/deeper/D.Ini");

    std::vector<std::string> list;
    // The two flags are, in order, descend into subfolders and return full paths. The pattern
    // ignores case, so "*.ini" finds "A.INI".
    EXPECT_TRUE(find_files(list, dir(), "*.ini", false, false));
    EXPECT_EQ(list, std::vector<std::string>{"A.INI"});

    list.clear();
    EXPECT_TRUE(find_files(list, dir(), "*.ini", true, false));
    // Folder iteration has no fixed order. Sorting by character value puts the capitals "A" and
    // "D" before "c".
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (std::vector<std::string>{"A.INI", "D.Ini", "c.ini"}));

    // Results are appended, so an entry already in the list must survive.
    list.assign({"kept"});
    EXPECT_TRUE(find_files(list, dir(), "*/SUB/C.INI", true, true));
    EXPECT_EQ(list, (std::vector<std::string>{"kept", dir("sub/c.ini")}));

    list.clear();
    EXPECT_FALSE(find_files(list, dir(), "*.none", true, true));
    EXPECT_FALSE(find_files(list, dir("missing"), "*", true, true));
    EXPECT_TRUE(list.empty());
}

TEST_F(PathHelpersFs, FindFilesDoesNotFollowFolderLinks)
{
    touch("sub/a.ini");
    // The link points back to the root. Following it would reach a.ini again through sub/loop/sub
    // and could go round without end, so exactly one hit is expected.
    fs::create_directory_symlink(root_, root_ / "sub" / "loop");
    std::vector<std::string> list;
    EXPECT_TRUE(find_files(list, dir(), "*.ini", true, false));
    EXPECT_EQ(list, std::vector<std::string>{"a.ini"});
}

TEST_F(PathHelpersFs, FindFilesInFolders)
{
    touch("one/x.dat");
    touch("two/y.dat");
    std::vector<std::string> list;
    // The last flag stops the search at the first folder with a match: "none" does not exist and
    // is passed over, "one" gives x.dat, and "two" is not reached.
    EXPECT_TRUE(find_files_in_folders(list, {dir("none"), dir("one"), dir("two")}, "*.dat", false, false, true));
    EXPECT_EQ(list, std::vector<std::string>{"x.dat"});
    list.clear();
    EXPECT_TRUE(find_files_in_folders(list, {dir("one"), dir("two")}, "*.dat", false, false, false));
    EXPECT_EQ(list.size(), 2u);
    list.clear();
    EXPECT_FALSE(find_files_in_folders(list, {}, "*", false, false, false));
}

TEST_F(PathHelpersFs, CopyFileFromFolders)
{
    // Both files share a name but differ in content, so the copied text tells which folder it came
    // from. The order of the folder list decides, and src2 precedes src3.
    touch("src2/f.cfg", "second");
    touch("src3/f.cfg", "third");
    fs::create_directories(root_ / "src1" / "f.cfg");  // a folder of that name is skipped
    fs::create_directories(root_ / "dest");
    const std::vector<std::string> folders{dir("src1"), dir("src2"), dir("src3")};

    EXPECT_TRUE(copy_file_from_folders("f.cfg", folders, dir("dest")));
    std::ifstream in(dir("dest/f.cfg"));
    std::string content;
    in >> content;
    EXPECT_EQ(content, "second");

    EXPECT_FALSE(copy_file_from_folders("f.cfg", folders, dir("dest")));  // destination exists
    EXPECT_FALSE(copy_file_from_folders("missing.cfg", folders, dir("dest")));
}
