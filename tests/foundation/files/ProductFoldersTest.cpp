/*
 * Checks how numeric folder ids and file kinds turn into paths and search results. The fixture
 * points the document and common roots at a temporary tree through environment variables and moves
 * the process into the program folder, so lookups stay inside that tree. Tests then compare
 * returned paths with strings built from the same roots. Because environment and current directory
 * belong to the whole process, they must be set before a lookup and put back after it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#include "foundation/files/ProductFolders.h"

namespace fs = std::filesystem;

namespace {

// Roots redirected to temporary folders and the program folder made the
// current directory, restored afterwards.
class ProductFolders : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id separates parallel processes, but tests within one process share this
        // path. Removing the tree in TearDown is what gives the next one an empty start.
        base_ = fs::temp_directory_path() / ("orv_product_" + std::to_string(getpid()));
        fs::create_directories(base_ / "program");
        // The document and common folders are only named here, not created; the table test relies
        // on that to see which folders a lookup creates.
        docs_ = (base_ / "docs").string();
        files_ = (base_ / "common").string();
        program_ = (base_ / "program").string();
        setenv("ORV_COMMON_DOCUMENTS", docs_.c_str(), 1);
        setenv("ORV_COMMON_PROGRAM_FILES", files_.c_str(), 1);
        previous_ = fs::current_path();
        fs::current_path(program_);
    }
    void TearDown() override {
        // Leave the tree before deleting it, or the process would be left with a current directory
        // that no longer exists.
        fs::current_path(previous_);
        unsetenv("ORV_COMMON_DOCUMENTS");
        unsetenv("ORV_COMMON_PROGRAM_FILES");
        fs::remove_all(base_);
    }
    static void touch(const std::string& path) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << "x";
    }

    fs::path base_;
    fs::path previous_;
    std::string docs_;
    std::string files_;
    std::string program_;
};

TEST_F(ProductFolders, EveryRowOfTheTable) {
    const std::string data = docs_ + "/ORV/KAVEX";
    const std::string shared = docs_ + "/ORV/Shared";
    const std::string common = files_ + "/ORV";
    // The position in this array is the folder id, so the order matters: rows[27] is the shared
    // Geo folder and rows[28] its Geoid subfolder. Several ids share a path, such as 1, 11, 14 and
    // 22 for the program folder.
    const std::string rows[] = {
        data + "/Drivers/Settings",
        program_,
        program_ + "/Drivers/Settings",
        program_ + "/Drivers/Definitions/Input",
        data + "/Drivers/Definitions/Input",
        program_ + "/Ini Files",
        program_ + "/Drivers/Definitions/Output",
        data + "/Drivers/Definitions/Output",
        program_ + "/XML/Driver",
        program_ + "/Drivers",
        data + "/Drivers",
        program_,
        program_ + "/XML/Eventing",
        data + "/Eventing",
        program_,
        program_ + "/Settings",
        data + "/Settings",
        common + "/Drivers/Settings",
        shared + "/Drivers/Settings",
        data,
        common + "/CadIcons",
        common + "/CadIcons",
        program_,
        common + "/GeodeticResources",
        common + "/GeodeticResources",
        common + "/Geo",
        common + "/Geo",
        shared + "/Geo",
        shared + "/Geo/Geoid",
        shared + "/Geo/Shift",
        program_ + "/XML/Driver/Tide",
        common + "/Tide",
        shared + "/Tide",
        program_ + "/Drivers/Schema",
        shared + "/ColorMaps/Default",
    };
    for (int id = 0; id < 35; ++id) {
        std::string out;
        // The flags are create and trailing separator. The path is written even when the folder
        // does not exist; the return value tells whether it does.
        const bool exists = Orv::GetProductFolder(id, out, false, false);
        EXPECT_EQ(out, rows[id]) << id;
        EXPECT_EQ(exists, fs::is_directory(rows[id])) << id;
    }
    // The special roots were created, their suffix folders not.
    EXPECT_TRUE(fs::is_directory(docs_));
    EXPECT_FALSE(fs::exists(docs_ + "/ORV"));
}

TEST_F(ProductFolders, EdgeCases) {
    std::string out;
    EXPECT_TRUE(Orv::GetProductFolder(27, out, true, false));
    EXPECT_EQ(out, docs_ + "/ORV/Shared/Geo");
    EXPECT_TRUE(fs::is_directory(out));

    // The path is filled in with its trailing separator although the result is false. Once the
    // folder has been made, the same call returns true.
    EXPECT_FALSE(Orv::GetProductSubFolder(2, "Drv1", out, false, true));
    EXPECT_EQ(out, program_ + "/Drivers/Settings/Drv1/");
    fs::create_directories(program_ + "/Drivers/Settings/Drv1");
    EXPECT_TRUE(Orv::GetProductSubFolder(2, "Drv1", out, false, true));

    // 35 is one past the last id. An invalid id leaves the output alone, even with creation
    // requested.
    for (int id : {35, -1}) {
        out = "unchanged";
        EXPECT_FALSE(Orv::GetProductFolder(id, out, true, false)) << id;
        EXPECT_EQ(out, "unchanged");
    }
    // Sub paths stay below their folder.
    for (const char* sub : {"../x", "a/../../x", "/etc", "a\\..\\..\\b"}) {
        // In "a/../../x" the first parent step cancels "a" and the second leaves the folder. The
        // last case shows that backslashes count as separators too.
        out = "unchanged";
        EXPECT_FALSE(Orv::GetProductSubFolder(2, sub, out, true, false)) << sub;
        EXPECT_EQ(out, "unchanged");
    }
    out = "unchanged";
    // Root 7 is valid but has an empty path, so success does not imply a usable folder name.
    EXPECT_TRUE(Orv::GetProductRootFolder(7, out));
    EXPECT_EQ(out, "");
    EXPECT_TRUE(Orv::GetProductRootFolder(3, out));
    EXPECT_EQ(out, docs_ + "/ORV/Shared");

    // An unknown kind throws only when its search spec is asked for; the two list functions return
    // with the list unchanged.
    EXPECT_THROW(Orv::GetSearchSpec(5), std::invalid_argument);
    std::vector<std::string> list{"keep"};
    Orv::GetSearchFolders(5, list);
    Orv::FindFilesOfKind(-1, list, true);
    EXPECT_EQ(list, std::vector<std::string>{"keep"});
    // The ids are a fixed ascending selection, not all rows below the data root: 10 is data +
    // "/Drivers" and is absent, while 17 lies below the common root and is present.
    EXPECT_EQ(Orv::GetDataFolderIds(), (std::vector<std::int32_t>{0, 4, 7, 13, 16, 17, 18, 19, 28, 29, 32, 34}));
}

TEST_F(ProductFolders, TableFromSeveralThreads) {
    std::vector<std::thread> threads;
    // Sized before the threads start, so no reallocation moves the strings. Each thread writes
    // only its own element, and the results are read after the joins.
    std::vector<std::string> results(8);
    for (std::size_t t = 0; t < results.size(); ++t) {
        threads.emplace_back([&results, t] { Orv::GetProductFolder(28, results[t], false, false); });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& r : results) EXPECT_EQ(r, docs_ + "/ORV/Shared/Geo/Geoid");
}

TEST_F(ProductFolders, FilesOfKind) {
    touch(program_ + "/Drivers/DRIVERS.IO");
    touch(docs_ + "/ORV/KAVEX/Drivers/DRIVERS.IO");
    touch(docs_ + "/ORV/KAVEX/Drivers/drivers.io.json");
    touch(docs_ + "/ORV/KAVEX/Drivers/OTHER.IO");
    std::vector<std::string> out;
    // With true only the data folder's files are returned, although the program folder also holds
    // a DRIVERS.IO. With false both folders contribute, 1 + 2 = 3 files, the program folder's
    // first. OTHER.IO matches neither time.
    Orv::FindFilesOfKind(0, out, true);
    EXPECT_EQ(out, (std::vector<std::string>{docs_ + "/ORV/KAVEX/Drivers/DRIVERS.IO",
                                             docs_ + "/ORV/KAVEX/Drivers/drivers.io.json"}));
    out.clear();
    Orv::FindFilesOfKind(0, out, false);
    EXPECT_EQ(out.size(), 3u);
    EXPECT_EQ(out.front(), program_ + "/Drivers/DRIVERS.IO");

    std::vector<std::string> folders;
    Orv::GetSearchFolders(0, folders);
    EXPECT_EQ(folders, (std::vector<std::string>{program_ + "/", program_ + "/Drivers/",
                                                 docs_ + "/ORV/KAVEX/Drivers/"}));

    touch(program_ + "/Ini Files/a.INI");
    out.clear();
    Orv::FindFilesOfKind(1, out, false);
    EXPECT_EQ(out, std::vector<std::string>{program_ + "/Ini Files/a.INI"});
}

TEST_F(ProductFolders, FileSearches) {
    touch(docs_ + "/ORV/KAVEX/Drivers/Settings/drv.xml");
    touch(program_ + "/drv.xml");
    touch(program_ + "/Settings/s.ini");
    std::string out = "unchanged";
    // drv.xml exists in two places; the copy in the data settings folder wins over the one beside
    // the program.
    EXPECT_TRUE(Orv::FindDriverSettingsFile(out, "drv.xml"));
    EXPECT_EQ(out, docs_ + "/ORV/KAVEX/Drivers/Settings/drv.xml");
    EXPECT_TRUE(Orv::FindSettingsFile(out, "s.ini"));
    EXPECT_EQ(out, program_ + "/Settings/s.ini");
    EXPECT_TRUE(Orv::FindFileInFolders(out, {1}, "*.xml"));
    EXPECT_EQ(out, program_ + "/drv.xml");
    out = "unchanged";
    EXPECT_FALSE(Orv::FindSettingsFile(out, "missing.ini"));
    // From the program folder this path leads back to the existing drv.xml, so the false result
    // comes from refusing the parent step, not from an absent file.
    EXPECT_FALSE(Orv::FindFileInFolders(out, {1}, "../program/drv.xml"));
    EXPECT_EQ(out, "unchanged");
}

}  // namespace
