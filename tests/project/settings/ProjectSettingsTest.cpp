/*
 * Checks how CProjectSettings turns a settings file path from the registry into a project folder,
 * and that folder plus a flag into sub-folder paths. Tests that need a project first write the
 * path through CORVRegistry, then construct a CProjectSettings and compare its fields and
 * GetFolder results. Some then change alternateRoot and ProjectFolderMask on the live object,
 * which later GetFolder calls must follow. The last test takes the same route through KavexLogger
 * and ends at a real file.
 */
#include "project/settings/ProjectSettings.h"

#include "foundation/logging/KavexLogger.h"
#include "foundation/settings/OrvRegistry.h"
#include "tests/platform/registry/RegistryTestStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class ProjectSettingsTest : public ::testing::Test {
protected:
    static void SetSettingsFile(const std::string& path) {
        CORVRegistry maker(0, 0);
        // A failed ASSERT returns from this helper only, so the calling test still runs on without
        // the path it needs.
        ASSERT_EQ(maker.Write("ProjectSettingsFile 9", path), 1);
    }

    // GoogleTest builds a new fixture for each test, so no test shares this object.
    // WithoutAProjectTheFoldersAreRelative depends on that: it writes nothing and expects an empty
    // path.
    OrvTest::RegistryTestStore store_;
};

TEST_F(ProjectSettingsTest, TheRegistryNamesTheProjectFolder) {
    SetSettingsFile("/data/Survey 7.prj/settings.kcn");
    CProjectSettings project(1, 0);
    EXPECT_EQ(project.GetSettingsFilePath(), "/data/Survey 7.prj/settings.kcn");
    EXPECT_EQ(project.projectFolder, "/data/Survey 7.prj");
    EXPECT_EQ(project.projectName, "Survey 7");
    EXPECT_EQ(project.ProjectFolderMask, 0xF9FFFFFFu);
    EXPECT_EQ(project.GetFolder(kFolderLogFiles, true), "/data/Survey 7.prj/LogFiles/");
    EXPECT_EQ(project.GetFolder(kFolderLogFiles, false), "/data/Survey 7.prj/LogFiles");
    // One flag may stand for a nested path, here two levels deep.
    EXPECT_EQ(project.GetFolder(0x200000, false), "/data/Survey 7.prj/Settings/Display");
    // A flag without a sub-folder (two bits here) gives the project folder.
    EXPECT_EQ(project.GetFolder(0x3, true), "/data/Survey 7.prj/");
    EXPECT_EQ(project.GetDatabaseFolder(false), "/data/Survey 7.prj/Database");

    // A path written the other platform's way has the same folder.
    SetSettingsFile("D:\\P1\\p.kcn");
    CProjectSettings windows(1, 0);
    EXPECT_EQ(windows.projectFolder, "D:\\P1");
    // The folder is cut at the backslash, yet sub-folders are still joined with '/', so mixed
    // separators are the expected result.
    EXPECT_EQ(windows.GetFolder(kFolderLogFiles, true), "D:\\P1/LogFiles/");
}

TEST_F(ProjectSettingsTest, ModeOneReadsTheLastProject) {
    // A different path in the usual value, so that getting /last/one below proves which value was
    // read.
    SetSettingsFile("/a/b.kcn");
    {
        CORVRegistry component("Project", 3, 0);
        ASSERT_EQ(component.Write("Last Project", "/last/one/p.kcn"), 1);
    }
    CProjectSettings project(0, 1);
    EXPECT_EQ(project.projectFolder, "/last/one");
    EXPECT_EQ(project.ProjectFolderMask, 0x0710A85Bu);
}

TEST_F(ProjectSettingsTest, WithoutAProjectTheFoldersAreRelative) {
    CProjectSettings project(1, 0);
    EXPECT_EQ(project.GetSettingsFilePath(), "");
    EXPECT_EQ(project.projectFolder, "");
    // GetFolderName gives "/LogFiles"; with an empty project folder the leading slash has to go,
    // or the path would start at the file system root.
    EXPECT_EQ(project.GetFolder(kFolderLogFiles, true), "LogFiles/");
    EXPECT_EQ(project.GetFolder(0x3, true), "");
}

TEST_F(ProjectSettingsTest, TheAlternateRootServesOnlyItsFolders) {
    SetSettingsFile("/p/P1/s.kcn");
    CProjectSettings project(1, 0);
    project.alternateRoot = "/shared";
    // A clear bit lets a folder move to the alternate root and a set bit keeps it in the project;
    // with 0, just the folders that can never move stay.
    project.ProjectFolderMask = 0;
    EXPECT_EQ(project.GetFolder(kFolderGeoid, false), "/shared/Geoid");
    EXPECT_EQ(project.GetFolder(0x8000, false), "/shared/DxfToKxf");
    EXPECT_EQ(project.GetFolder(0x4000, false), "/p/P1/Database");  // never moves
    EXPECT_EQ(project.GetFolder(kFolderLogFiles, false), "/p/P1/LogFiles");
    project.ProjectFolderMask = kFolderGeoid;
    EXPECT_EQ(project.GetFolder(kFolderGeoid, false), "/p/P1/Geoid");
    project.ProjectFolderMask = 0xF9FFFFFF;  // the mode-0 default keeps every folder home
    EXPECT_EQ(project.GetFolder(kFolderGeoid, false), "/p/P1/Geoid");
    project.ProjectFolderMask = 0;
    // With no alternate root, the clear mask bit has no effect.
    project.alternateRoot = "";
    EXPECT_EQ(project.GetFolder(kFolderGeoid, false), "/p/P1/Geoid");
}

TEST_F(ProjectSettingsTest, FolderNames) {
    EXPECT_EQ(CProjectSettings::GetFolderName(0x800), "/LogFiles");
    EXPECT_EQ(CProjectSettings::GetFolderName(0x400), "/Import");
    EXPECT_EQ(CProjectSettings::GetFolderName(0x40000000), "/KNC");
    EXPECT_EQ(CProjectSettings::GetFolderName(0x80000000), "");
    EXPECT_EQ(CProjectSettings::GetFolderName(0), "");
}

// The driver's logger finds its folder through project settings of its own.
TEST_F(ProjectSettingsTest, TheDriverLoggerWritesIntoTheProjectsLogFiles) {
    const std::filesystem::path project = store_.Folder() / "P1";
    SetSettingsFile((project / "p1.kcn").string());
    // The backslash in the logger's name becomes a folder level: "orv-driver\\Mb1" ends as
    // orv-driver/Mb1.log under LogFiles.
    const std::filesystem::path file = project / "LogFiles" / "orv-driver" / "Mb1.log";
    KLog::Shutdown();
    {
        // The inner scope destroys the logger before the file is opened for reading.
        KavexLogger logger(ProjectLogFolderSource());
        CORVRegistry settings("orv-driver\\Mb1", 2, 3);
        logger.Configure("orv-driver\\Mb1", &settings, false, 1);
        EXPECT_EQ(logger.FileName(), file.string());
        logger.Log(4, "into the project");
    }
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("ERROR  : into the project"), std::string::npos);
}

}  // namespace
