/*
 * Runs the file helpers against real files and folders below a temporary root. The fixture empties
 * and creates that root before each test and removes it afterwards; P turns a relative name into a
 * path under it, and Touch writes a small file there with its parent folders. A test builds a tree
 * this way, calls a helper, then compares the return value, the out parameters and what is left on
 * disk. The trash test also redirects XDG_DATA_HOME into the root, so that trashed files stay
 * inside it.
 */
#include "foundation/files/FileHelpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

class FileHelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run side by side apart. The run id
        // helps where process ids can repeat, as in containers sharing one temporary folder:
        // process 812, test FindFilesAndFolders and run id 7 give
        // orv_files_812_FindFilesAndFolders_7.
        const char* run = std::getenv("ORV_TEST_RUN_ID");
        root_ = fs::temp_directory_path() /
                ("orv_files_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + (run ? std::string("_") + run : ""));
        // A run that was killed may have left a folder of the same name, and its files would show
        // up in listings and free-name checks.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override {
        std::error_code ec;
        // A folder without owner write permission does not let its entries be removed, so owner
        // rights are given back before the tree is deleted.
        for (auto& e : fs::recursive_directory_iterator(root_, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }
    std::string P(const std::string& rel) const { return (root_ / rel).string(); }
    // Existing content is replaced, since the stream truncates. The stream is a temporary, so the
    // file is flushed and closed before the next statement looks at it.
    void Touch(const std::string& rel, const std::string& content = "x") const {
        fs::create_directories(fs::path(P(rel)).parent_path());
        std::ofstream(P(rel)) << content;
    }
    fs::path root_;
};

TEST_F(FileHelpersTest, FileExistsJoinsFolderWithoutChangingCurrentDirectory) {
    Touch("sub/Data.INI");
    // Compared again at the end: a lookup that changed into the folder and did not return would
    // show there.
    const fs::path cwd = fs::current_path();
    EXPECT_TRUE(FileExists(P("sub/Data.INI")));
    EXPECT_TRUE(FileExists("Data.INI", P("sub")));
    // On Linux a backslash is an ordinary character in a file name, so this succeeds only if the
    // helper takes it as a separator.
    EXPECT_TRUE(FileExists(R"(sub\Data.INI)", root_.string()));
    EXPECT_TRUE(FileExists("*.ini", P("sub")));  // masks ignore case
    EXPECT_FALSE(FileExists("*.txt", P("sub")));
    EXPECT_FALSE(FileExists("Missing.ini", P("sub")));
    EXPECT_TRUE(FileExists(P("sub/Data.INI"), "/nonexistent"));  // a rooted name stands alone
    // With name and folder both empty there is nothing to find, while an empty name with an
    // existing folder is answered with true.
    EXPECT_FALSE(FileExists("", ""));
    EXPECT_TRUE(FileExists("", P("sub")));
    FileFindResult found;
    EXPECT_FALSE(FileExists(P("sub/Data.INI"), "", &found));  // a finder needs a folder
    // ASSERT and not EXPECT, because the fields of found mean nothing unless the lookup succeeded.
    ASSERT_TRUE(FileExists("D*", P("sub"), &found));
    EXPECT_EQ(found.fileName, "Data.INI");
    EXPECT_EQ(found.filePath, P("sub/Data.INI"));
    EXPECT_FALSE(found.isDirectory);
    ASSERT_TRUE(FileExists("sub", root_.string(), &found));
    EXPECT_TRUE(found.isDirectory);
    EXPECT_EQ(fs::current_path(), cwd);
}

TEST_F(FileHelpersTest, FileExistsIsSafeAcrossThreads) {
    // Lookups in a folder must not move other threads' relative paths.
    Touch("a/only_in_a.txt");
    Touch("b/only_in_b.txt");
    // Both threads count misses in it, so it must be atomic; the result is judged once, after both
    // have been joined.
    std::atomic<int> wrong{0};
    // The current directory belongs to the whole process. If a lookup moved it, one thread could
    // search the other's folder and miss its file; 500 rounds in each thread give such an overlap
    // many chances.
    std::thread t1([&] {
        for (int i = 0; i < 500; ++i)
            if (!FileExists("only_in_a.txt", P("a"))) ++wrong;
    });
    std::thread t2([&] {
        for (int i = 0; i < 500; ++i)
            if (!FileExists("only_in_b.txt", P("b"))) ++wrong;
    });
    t1.join();
    t2.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(FileHelpersTest, DirectoriesSizesAndTemp) {
    Touch("f.bin", "12345");
    EXPECT_TRUE(IsDirectory(root_.string()));
    EXPECT_FALSE(IsDirectory(P("f.bin")));
    EXPECT_FALSE(IsDirectory(""));
    EXPECT_EQ(GetFileSize64(P("f.bin")), 5);
    // A missing file and a folder both give -1, which no real size can equal.
    EXPECT_EQ(GetFileSize64(P("missing")), -1);
    EXPECT_EQ(GetFileSize64(root_.string()), -1);
    EXPECT_EQ(GetTempFolder().back(), '/');
    EXPECT_FALSE(IsFolderReadOnly(root_.string()));
    // The read-only check just made must not leave a file of this name in the folder it tested.
    EXPECT_FALSE(fs::exists(root_ / "~1BBC170.tmp"));
    // A folder that is missing or unnamed counts as read-only, so a caller that asks before
    // writing gets a no.
    EXPECT_TRUE(IsFolderReadOnly(P("missing")));
    EXPECT_TRUE(IsFolderReadOnly(""));
}

TEST_F(FileHelpersTest, MakeFileNameCountsUp) {
    Touch("r.dat");
    Touch("r (1).dat");
    // The last flag asks for a name not yet taken and the one before it for the full path. Here
    // r.dat and r (1).dat exist, so the count stops at r (2).dat. Without the last flag the plain
    // name comes back although it is taken, and a free name such as q.dat gets no number.
    EXPECT_EQ(MakeFileName(root_.string(), "r", "dat", false, true), "r (2).dat");
    EXPECT_EQ(MakeFileName(root_.string(), "r", "dat", true, true), P("r (2).dat"));
    EXPECT_EQ(MakeFileName(root_.string(), "r", "dat", false, false), "r.dat");
    EXPECT_EQ(MakeFileName(root_.string(), "q", "dat", false, true), "q.dat");
}

TEST_F(FileHelpersTest, CreateFolderTreeAndCanCreateFile) {
    EXPECT_TRUE(CreateFolderTree(P("x/y/z")));
    EXPECT_TRUE(IsDirectory(P("x/y/z")));
    // A tree that already exists is a success, so callers need not check first.
    EXPECT_TRUE(CreateFolderTree(P("x/y/z")));
    EXPECT_TRUE(CreateFolderTree(root_.string() + R"(\w\v\)"));
    EXPECT_TRUE(IsDirectory(P("w/v")));
    // On Linux this is a valid relative path, and a plain folder creation would make a folder
    // called Q: in the current directory. The helper must refuse the drive letter, and the later
    // check on Q: confirms that nothing was made.
    EXPECT_FALSE(CreateFolderTree("Q:/no/such/drive"));

    EXPECT_TRUE(CanCreateFile(P("n1/n2/file.txt")));
    EXPECT_FALSE(fs::exists(root_ / "n1"));  // the folders made for the test are gone again
    Touch("exists.txt");
    // The probe must not remove or replace a file that was there before it, so the file is looked
    // for again afterwards.
    EXPECT_TRUE(CanCreateFile(P("exists.txt")));
    EXPECT_TRUE(fs::exists(root_ / "exists.txt"));
    EXPECT_FALSE(CanCreateFile("Q:/no/such/drive/file.txt"));
    EXPECT_FALSE(fs::exists("Q:"));
    // A file in the way of a folder.
    EXPECT_FALSE(CanCreateFile(P("exists.txt/sub/f.txt")));

    EXPECT_TRUE(CreateFolderTreeEx(P("ex/a")));
    // A \\server\share root: here the first two folders of the temporary root play the parts.
    const std::string unc = "/" + P("unc/a");
    // The extra slash gives the path two leading slashes, the form of a network share. The plain
    // function refuses it and the Ex function creates the tree.
    EXPECT_FALSE(CreateFolderTree(unc));
    EXPECT_TRUE(CreateFolderTreeEx(unc));
    EXPECT_TRUE(IsDirectory(P("unc/a")));
    // A server without a share and a share on an unknown server both fail, and no folder named
    // after the server may appear at the file system root.
    EXPECT_FALSE(CreateFolderTreeEx(R"(\\orv_no_server)"));
    EXPECT_FALSE(CreateFolderTreeEx(R"(\\orv_no_server\share\dir)"));
    EXPECT_FALSE(fs::exists("/orv_no_server"));
}

TEST_F(FileHelpersTest, CopyFolderReportsFirstFailedSource) {
    Touch("src/a.txt", "a");
    Touch("src/sub/b.txt", "b");
    Touch("src/sub/c.txt", "c");
    Touch("dst/sub/b.txt", "old");
    ASSERT_TRUE(SetReadOnly(P("dst/sub/b.txt"), true));
    std::string failed;
    // The flags are recursion and stop at the first failure. The read-only target makes the copy
    // of b.txt fail, and the string receives the path of the source, not of the target.
    EXPECT_FALSE(CopyFolder(P("src"), P("dst"), true, false, &failed));
    EXPECT_EQ(failed, P("src/sub/b.txt"));
    EXPECT_TRUE(fs::exists(root_ / "dst/a.txt"));
    EXPECT_TRUE(fs::exists(root_ / "dst/sub/c.txt"));  // no stop flag: the rest is copied

    // Removed so that its absence after the next call proves the stop. This relies on b.txt being
    // handled before c.txt in the same folder.
    fs::remove(root_ / "dst/sub/c.txt");
    failed.clear();
    EXPECT_FALSE(CopyFolder(P("src"), P("dst"), true, true, &failed));
    EXPECT_EQ(failed, P("src/sub/b.txt"));
    EXPECT_FALSE(fs::exists(root_ / "dst/sub/c.txt"));  // stopped at the first failure

    ASSERT_TRUE(SetReadOnly(P("dst/sub/b.txt"), false));
    // With the target writable again the same call succeeds, and the content check shows that old
    // was really overwritten by b.
    EXPECT_TRUE(CopyFolder(P("src"), P("dst"), true));
    std::ifstream in(P("dst/sub/b.txt"));
    std::string content;
    in >> content;
    EXPECT_EQ(content, "b");

    EXPECT_FALSE(CopyFolder(P("src"), P("flat"), false));  // the target folder must exist
    fs::create_directory(root_ / "flat");
    // Without recursion only the files directly in the source are copied; sub is neither entered
    // nor created.
    EXPECT_TRUE(CopyFolder(P("src"), P("flat"), false));
    EXPECT_TRUE(fs::exists(root_ / "flat/a.txt"));
    EXPECT_FALSE(fs::exists(root_ / "flat/sub"));
    EXPECT_TRUE(CopyFolder(P("missing"), P("dst2"), true));  // nothing to list copies nothing
}

// Two levels down: the folders are made on the way, and a failure deep down
// is reported by its own path through both levels.
TEST_F(FileHelpersTest, CopyFolderTwoLevelsDeep) {
    Touch("src/top.txt", "t");
    Touch("src/sub/deep/x.txt", "x");
    Touch("src/sub/deep/y.txt", "y");
    EXPECT_TRUE(CopyFolder(P("src"), P("dst"), true));
    for (const char* copied : {"dst/top.txt", "dst/sub/deep/x.txt", "dst/sub/deep/y.txt"}) {
        std::ifstream in(P(copied));
        std::string content;
        in >> content;
        // Each source file holds the first letter of its own name, so top.txt must read t. A copy
        // that mixed up two files would fail here.
        EXPECT_EQ(content, std::string(1, fs::path(copied).stem().string()[0])) << copied;
    }

    ASSERT_TRUE(SetReadOnly(P("dst/sub/deep/x.txt"), true));
    std::string failed;
    EXPECT_FALSE(CopyFolder(P("src"), P("dst"), true, false, &failed));
    EXPECT_EQ(failed, P("src/sub/deep/x.txt"));
}

TEST_F(FileHelpersTest, FindFilesAndFolders) {
    Touch("A.INI");
    Touch("b.txt");
    Touch("d1/c.ini");
    Touch("d1/d11/e.ini");
    Touch("d2/f.ini");
    // The stale entry shows that a search replaces the list and does not append to it.
    std::vector<std::string> out{"stale"};
    // The two flags are recursion and full paths. Without either, matches come back as bare names.
    EXPECT_TRUE(FindFiles(out, root_.string(), "*.ini", false, false));
    EXPECT_EQ(out, (std::vector<std::string>{"A.INI"}));
    EXPECT_TRUE(FindFiles(out, root_.string(), "*.ini", true, true));
    // The order is part of what is checked: a folder's own files come before those of its
    // subfolders, and d1 is finished before d2 begins.
    EXPECT_EQ(out, (std::vector<std::string>{P("A.INI"), P("d1/c.ini"), P("d1/d11/e.ini"), P("d2/f.ini")}));
    EXPECT_TRUE(FindFolders(out, root_.string(), "*", true, false));
    // Recursion without full paths gives a mixed list: folders directly below the start are bare
    // names, while deeper ones keep their full path, since a bare d11 would not tell where it
    // lies.
    EXPECT_EQ(out, (std::vector<std::string>{"d1", P("d1/d11"), "d2"}));
    EXPECT_TRUE(FindFolders(out, root_.string(), "d1", false, true));
    EXPECT_EQ(out, (std::vector<std::string>{P("d1")}));
    // A missing start folder gives false and also empties the list, so earlier results cannot be
    // taken for new ones.
    EXPECT_FALSE(FindFiles(out, P("missing"), "*.*", true, true));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(FindFirstFileIn(root_.string(), "*.*"), P("A.INI"));
    EXPECT_EQ(FindFirstFileIn(root_.string(), "*.doc"), "");
}

TEST_F(FileHelpersTest, DeleteFolderContentsKeepsFolderAndLinkTargets) {
    Touch("victim/a.txt");
    Touch("victim/sub/b.txt");
    Touch("outside/keep.txt");
    // The link leads out of the folder being emptied. Deletion must remove the link itself;
    // following it would destroy keep.txt.
    fs::create_directory_symlink(root_ / "outside", root_ / "victim/link");
    EXPECT_TRUE(DeleteFolderContents(P("victim")));
    EXPECT_TRUE(fs::is_directory(root_ / "victim"));
    EXPECT_TRUE(fs::is_empty(root_ / "victim"));
    EXPECT_TRUE(fs::exists(root_ / "outside/keep.txt"));
}

TEST_F(FileHelpersTest, AttributesAndOpening) {
    Touch("f.txt");
    EXPECT_FALSE(SetReadOnly(P("missing"), true));
    EXPECT_TRUE(SetReadOnly(P("f.txt"), false));  // already in that state
    EXPECT_TRUE(SetReadOnly(P("f.txt"), true));
    EXPECT_FALSE(CanOpenFile(P("f.txt"), kFileModeWrite));
    // A read-only file can still be opened for reading, even while asking that other writers be
    // denied.
    EXPECT_TRUE(CanOpenFile(P("f.txt"), kFileModeRead | kFileShareDenyWrite));
    EXPECT_TRUE(ClearAttributes(P("f.txt"), kFileAttributeReadOnly));
    EXPECT_TRUE(CanOpenFile(P("f.txt"), kFileModeReadWrite));
    EXPECT_FALSE(ClearAttributes(P("f.txt"), kFileAttributeReadOnly));  // nothing left to clear
    // A path whose folder is missing raises an exception and does not give false, so callers have
    // to handle both outcomes.
    EXPECT_THROW(CanOpenFile(P("missing/x.txt"), kFileModeRead), FileException);
    EXPECT_TRUE(CanOpenFile(P("created.txt"), kFileModeCreate | kFileModeWrite));
    EXPECT_TRUE(HasFileAccess(P("f.txt"), kGenericRead | kGenericWrite));
    EXPECT_FALSE(HasFileAccess(P("f.txt"), kGenericExecute));
    EXPECT_FALSE(HasFileAccess(P("missing"), kGenericRead));

    // The odd start value shows that a failed query leaves the out parameter alone; the later
    // success must overwrite it with 0 for a plain file.
    std::uint32_t attributes = 0xFF;
    EXPECT_FALSE(GetFileAttributes(P("missing"), attributes));
    EXPECT_EQ(attributes, 0xFFu);
    ASSERT_TRUE(GetFileAttributes(P("f.txt"), attributes));
    EXPECT_EQ(attributes, 0u);
    ASSERT_TRUE(SetReadOnly(P("f.txt"), true));
    ASSERT_TRUE(GetFileAttributes(P("f.txt"), attributes));
    EXPECT_EQ(attributes, kFileAttributeReadOnly);
    ASSERT_TRUE(GetFileAttributes(root_.string(), attributes));
    EXPECT_NE(attributes & kFileAttributeDirectory, 0u);
    SetReadOnly(P("f.txt"), false);
}

TEST_F(FileHelpersTest, OneDescriptorAtATimeDeniesOtherWriters) {
    Touch("f.txt");
    // Two separate opens give two open file descriptions, so the second is refused although both
    // belong to one process. A classic fcntl record lock is held per process and would let both
    // through.
    const int first = ::open(P("f.txt").c_str(), O_RDWR | O_CLOEXEC);
    const int second = ::open(P("f.txt").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_TRUE(DenyOtherWriters(first));
    EXPECT_FALSE(DenyOtherWriters(second));
    ::close(first);
    EXPECT_TRUE(DenyOtherWriters(second));  // released with the descriptor
    ::close(second);
}

TEST_F(FileHelpersTest, DeleteToRecycleBinMovesIntoTrash) {
    // The environment is shared by the whole process, so the old value must be put back. It is
    // copied at once because setenv may invalidate the pointer; later the pointer serves only to
    // tell whether the variable was set.
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", P("data").c_str(), 1);
    Touch("gone.txt");
    Touch("data/x");
    EXPECT_TRUE(DeleteToRecycleBin(P("gone.txt")));
    EXPECT_FALSE(fs::exists(root_ / "gone.txt"));
    EXPECT_TRUE(fs::exists(root_ / "data/Trash/files/gone.txt"));
    EXPECT_TRUE(fs::exists(root_ / "data/Trash/info/gone.txt.trashinfo"));
    // A second file of the same name meets the first one in the trash and must get the suffix .1,
    // not replace it.
    Touch("gone.txt");
    EXPECT_TRUE(DeleteToRecycleBin(P("gone.txt")));
    EXPECT_TRUE(fs::exists(root_ / "data/Trash/files/gone.txt.1"));
    EXPECT_FALSE(DeleteToRecycleBin(P("missing")));
    // A variable that was unset is removed again, not left behind as an empty string.
    if (old) ::setenv("XDG_DATA_HOME", saved.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
