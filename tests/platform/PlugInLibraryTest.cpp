// The plug-in loader: a library inside the plug-in folder loads by its real
// path and answers through its entry; any other place is refused before the
// dynamic loader is asked.
#include "platform/PlugInLibrary.h"

#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Orv::Platform;

using AnswerEntry = int (*)(int);

// Records what reaches the dynamic loader and refuses it all.
class RecordingLoader final : public PlugInLoader {
public:
    void* Load(const std::string& path) override {
        loaded.push_back(path);
        return nullptr;
    }
    PlugInEntry Find(void*, const std::string&) override { return nullptr; }
    void Free(void*) override {}
    std::vector<std::string> loaded;
};

class PlugInLibraryTest : public ::testing::Test {
protected:
    PlugInLibraryTest() : root_("plugin_loader") {
        fs::create_directories(Folder() + "/sub");
        fs::create_directories(Outside());
        fs::copy_file(ORV_TEST_PLUGIN_LIBRARY, Folder() + "/sub/answer.so");
        fs::copy_file(ORV_TEST_PLUGIN_LIBRARY, Outside() + "/answer.so");
    }
    std::string Folder() const { return root_.File("plugins"); }
    std::string Outside() const { return root_.File("elsewhere"); }

    OrvTest::TestFolder root_;
};

TEST_F(PlugInLibraryTest, LoadsFromTheFolderAndCallsTheEntry) {
    void* handle = LoadPlugInLibrary(Folder() + "/sub/answer.so", Folder());
    ASSERT_NE(handle, nullptr);
    const auto entry = reinterpret_cast<AnswerEntry>(FindPlugInEntry(handle, "PlugInAnswer"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry(8), 50);
    EXPECT_EQ(FindPlugInEntry(handle, "NoSuchEntry"), nullptr);
    EXPECT_EQ(FindPlugInEntry(handle, ""), nullptr);
    FreePlugInLibrary(handle);
    EXPECT_EQ(FindPlugInEntry(nullptr, "PlugInAnswer"), nullptr);
    FreePlugInLibrary(nullptr);
}

// Every way out of the folder is refused without asking the loader: another
// folder, a climb out through "..", a link inside pointing out, a prefix of
// the folder's own name, a bare name (which the loader would search for),
// the folder itself and a file that does not exist.
TEST_F(PlugInLibraryTest, OnlyPathsInsideTheFolderReachTheLoader) {
    fs::create_symlink(Outside() + "/answer.so", Folder() + "/link.so");
    fs::create_directories(Folder() + "-twin");
    fs::copy_file(ORV_TEST_PLUGIN_LIBRARY, Folder() + "-twin/answer.so");
    RecordingLoader recorder;
    PlugInLoader* previous = SetPlugInLoader(&recorder);
    const std::string refused[] = {
        Outside() + "/answer.so", Folder() + "/../elsewhere/answer.so", Folder() + "/link.so",
        Folder() + "-twin/answer.so", "answer.so", Folder(), Folder() + "/sub", Folder() + "/missing.so", "",
    };
    for (const std::string& path : refused) {
        EXPECT_EQ(LoadPlugInLibrary(path, Folder()), nullptr) << path;
        EXPECT_EQ(PlugInPathInFolder(path, Folder()), "") << path;
    }
    EXPECT_TRUE(recorder.loaded.empty());
    EXPECT_EQ(LoadPlugInLibrary(Folder() + "/sub/answer.so", ""), nullptr);

    // Inside, the loader is given the real, absolute path.
    const std::string cwd = fs::current_path().string();
    fs::current_path(Folder());
    EXPECT_EQ(LoadPlugInLibrary("sub/../sub/answer.so", "."), nullptr);
    fs::current_path(cwd);
    ASSERT_EQ(recorder.loaded.size(), 1u);
    EXPECT_EQ(recorder.loaded[0], fs::canonical(Folder() + "/sub/answer.so").string());
    EXPECT_EQ(SetPlugInLoader(previous), &recorder);
}

TEST_F(PlugInLibraryTest, ReplacedLoaderIsUsedUntilPutBack) {
    RecordingLoader recorder;
    PlugInLoader* previous = SetPlugInLoader(&recorder);
    EXPECT_EQ(previous, &SystemPlugInLoader());
    EXPECT_EQ(LoadPlugInLibrary(Folder() + "/sub/answer.so", Folder()), nullptr);
    EXPECT_EQ(recorder.loaded.size(), 1u);
    // Null puts the system's loader back.
    EXPECT_EQ(SetPlugInLoader(nullptr), &recorder);
    void* handle = LoadPlugInLibrary(Folder() + "/sub/answer.so", Folder());
    EXPECT_NE(handle, nullptr);
    FreePlugInLibrary(handle);
    EXPECT_EQ(recorder.loaded.size(), 1u);
}

}  // namespace
