/*
 * Runs ProjectInfoFile over real files in a temporary folder and judges it by the bytes left on
 * disk as well as by its getters. A test typically writes a file by hand, opens a ProjectInfoFile
 * on it in an inner block, sets values, and reads the file again after the block. The block
 * matters because the destructor saves pending changes too, so the file is final only once the
 * object is gone. Save gives 1 on success and 0 on failure, and Discard drops pending changes so
 * that the destructor has nothing to write.
 */
#include "project/info/ProjectInfoFile.h"

#include "tests/platform/CrossProcess.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Orv::Project::ProjectInfoFile;

// Gives a test a folder of its own that holds nothing but the information file, so that a stray
// temporary shows up as a second entry.
class ProjectInfoFileTest : public ::testing::Test {
protected:
    // The folder is removed before it is made, so leftovers under the same name cannot add to the
    // file count.
    void SetUp() override {
        folder_ = fs::temp_directory_path() / OrvTest::UniqueName("info");
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        path_ = folder_ / Orv::Project::GetDefaultInfoFileName();
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::u16string Path() const { return path_.u16string(); }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the caller opens the file. Binary mode keeps the line ends exactly as given.
    void WriteFile(const std::string& text) const { std::ofstream(path_, std::ios::binary) << text; }
    std::string ReadFile() const {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Counts the direct entries only; the walk does not go down into subfolders.
    std::size_t FilesInFolder() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
    }

    fs::path folder_;
    fs::path path_;
};

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// The getters give an empty optional for a file that does not exist yet, and a set value is
// visible before it is saved. The whole text is compared, so an element written for a value that
// was never set would fail the test.
TEST_F(ProjectInfoFileTest, ANewFileHoldsOnlyWhatWasSetAndTheVersion) {
    {
        ProjectInfoFile info(Path());
        EXPECT_FALSE(info.GetUser());
        EXPECT_FALSE(info.GetDescription());
        EXPECT_FALSE(info.GetSurveyType());
        EXPECT_FALSE(info.GetCrsWkt());
        EXPECT_FALSE(info.GetJobNumber());
        info.SetUser("jdoe");
        EXPECT_EQ(info.GetUser(), "jdoe");
        EXPECT_EQ(info.Save(), 1);
    }
    EXPECT_EQ(ReadFile(), std::string(kDeclaration) + "<user>jdoe</user>\n<version>200</version>\n");
    EXPECT_EQ(FilesInFolder(), 1u);  // no temporary left behind
}

// The file starts in an order the writer would not choose itself, with an element it does not
// know, to show that a save edits in place instead of writing the elements out afresh.
TEST_F(ProjectInfoFileTest, AWellFormedFileKeepsItsOrderAndAddsNewElementsAfterIt) {
    WriteFile(std::string(kDeclaration) +
              "<job_number>J-1</job_number>\n<version>200</version>\n<user>  jdoe  </user>\n"
              "<crs_wkt>GEOGCS[\"WGS 84\"]</crs_wkt>\n<survey_type>Multibeam</survey_type>\n"
              "<description>Harbour &amp; approaches</description>\n<other>kept</other>\n");
    {
        ProjectInfoFile info(Path());
        EXPECT_EQ(info.GetJobNumber(), "J-1");
        EXPECT_EQ(info.GetUser(), "jdoe");  // white space trimmed
        EXPECT_EQ(info.GetCrsWkt(), "GEOGCS[\"WGS 84\"]");
        EXPECT_EQ(info.GetSurveyType(), "Multibeam");
        // The entity is decoded on reading: &amp; in the file is a plain & in the value.
        EXPECT_EQ(info.GetDescription(), "Harbour & approaches");
        info.SetJobNumber("J-2");
        info.SetLastOpened("Orv Driver 9.1");
    }  // the destructor saves the changes
    const std::string text = ReadFile();
    const std::size_t job = text.find("<job_number>J-2</job_number>");
    const std::size_t version = text.find("<version>200</version>");
    const std::size_t other = text.find("<other>kept</other>");
    const std::size_t app = text.find("<last_opened_app>Orv Driver 9.1</last_opened_app>");
    const std::size_t time = text.find("<last_opened_date_time>");
    ASSERT_NE(job, std::string::npos) << text;
    ASSERT_NE(other, std::string::npos) << text;
    ASSERT_NE(app, std::string::npos) << text;
    ASSERT_NE(time, std::string::npos) << text;
    EXPECT_LT(job, version);
    EXPECT_LT(version, other);  // existing elements keep their places
    EXPECT_LT(other, app);      // new ones follow in table order
    EXPECT_LT(app, time);

    // The time: seconds since 1970 as a plain number, close to now.
    const std::size_t begin = time + std::string("<last_opened_date_time>").size();
    // The number is the text from the end of the opening tag up to the next '<', which starts the
    // closing tag.
    const std::string number = text.substr(begin, text.find('<', begin) - begin);
    double seconds = 0;
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), seconds);
    // from_chars stops quietly at the first character it cannot use, so the end pointer is checked
    // as well: a date such as 2024-01-01 would parse as 2024 and leave the rest.
    ASSERT_TRUE(ec == std::errc() && ptr == number.data() + number.size()) << number;
    const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Two minutes of tolerance allow for a slow machine between the save and this check.
    EXPECT_NEAR(seconds, now, 120.0);
}

// The description element is never closed. The user before it is well formed, yet it is not taken
// either: the file loads as a whole or not at all.
TEST_F(ProjectInfoFileTest, AMalformedFileLoadsEmptyAndIsNeverWrittenOver) {
    const std::string broken = std::string(kDeclaration) + "<user>jdoe</user>\n<description>open";
    WriteFile(broken);
    {
        ProjectInfoFile info(Path());
        EXPECT_FALSE(info.GetUser());
        EXPECT_FALSE(info.GetDescription());
        info.SetUser("other");
        EXPECT_EQ(info.Save(), 0);
        // Gives the object one more pending change, so the destructor has something to save.
        info.SetDescription("still unsaved");
    }  // the destructor's save fails the same way
    EXPECT_EQ(ReadFile(), broken);
    EXPECT_EQ(FilesInFolder(), 1u);
}

// A missing or unreadable version becomes 200. An older number such as 150 is raised to 200 only
// when orv_suite_project_version is there too, and a newer one such as 250 is not lowered.
TEST_F(ProjectInfoFileTest, TheFormatVersionIsKeptUnlessTheSuiteVersionIsPresent) {
    struct Case {
        const char* name;
        std::string elements;
        std::string expectedVersion;
    };
    const Case cases[] = {
        {"no version", "<user>a</user>\n", "<version>200</version>"},
        {"not an integer", "<version>2x</version>\n<user>a</user>\n", "<version>200</version>"},
        {"150 alone", "<version>150</version>\n<user>a</user>\n", "<version>150</version>"},
        {"150 with the suite's version",
         "<version>150</version>\n<user>a</user>\n<orv_suite_project_version>3</orv_suite_project_version>\n",
         "<version>200</version>"},
        {"newer stays", "<version>250</version>\n<user>a</user>\n<orv_suite_project_version>3</orv_suite_project_version>\n",
         "<version>250</version>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(std::string(kDeclaration) + c.elements);
        ProjectInfoFile info(Path());
        // Differs from the "a" in the file, because setting an equal value would leave nothing to
        // save.
        info.SetUser("b");
        ASSERT_EQ(info.Save(), 1);
        const std::string text = ReadFile();
        EXPECT_NE(text.find(c.expectedVersion), std::string::npos) << text;
        EXPECT_NE(text.find("<user>b</user>"), std::string::npos) << text;
    }
}

// One bad number does not spoil the load, unlike broken XML: only that value counts as absent.
TEST_F(ProjectInfoFileTest, ADateTimeThatIsNoNumberReadsAsAbsent) {
    WriteFile(std::string(kDeclaration) +
              "<user>a</user>\n<last_opened_date_time>abc</last_opened_date_time>\n"
              "<creation_date_time>1136073600.5</creation_date_time>\n");
    {
        ProjectInfoFile info(Path());
        EXPECT_EQ(info.GetUser(), "a");  // the file as a whole loaded
        info.SetDescription("d");
        ASSERT_EQ(info.Save(), 1);
    }
    // Unchanged values are not rewritten: the file's text stays as it was.
    std::string text = ReadFile();
    EXPECT_NE(text.find("<last_opened_date_time>abc</last_opened_date_time>"), std::string::npos) << text;
    EXPECT_NE(text.find("<creation_date_time>1136073600.5</creation_date_time>"), std::string::npos) << text;
    {
        ProjectInfoFile info(Path());
        // Sets the application and the time together, which is why the old "abc" is gone
        // afterwards.
        info.SetLastOpened("App 1");  // absent before, so it changes
    }
    text = ReadFile();
    EXPECT_EQ(text.find("abc"), std::string::npos) << text;
    EXPECT_NE(text.find("<last_opened_app>App 1</last_opened_app>"), std::string::npos) << text;
}

// The order is the point: info loads first, the other object then changes the file, and info saves
// last. The save keeps the foreign description, because info did not touch it, and applies its own
// two changes on top.
TEST_F(ProjectInfoFileTest, ASaveMergesWithChangesMadeElsewhere) {
    WriteFile(std::string(kDeclaration) +
              "<description>first</description>\n<user>a</user>\n<job_number>J-1</job_number>\n");
    {
        ProjectInfoFile info(Path());
        // Another program rewrites the description meanwhile.
        {
            // Saved by the destructor at the end of this block, before info is changed.
            ProjectInfoFile other(Path());
            other.SetDescription("changed elsewhere");
        }
        info.SetUser("b");
        info.SetJobNumber("");  // removes the element
        ASSERT_EQ(info.Save(), 1);
        // The save also brings the merged value into memory, not only into the file.
        EXPECT_EQ(info.GetDescription(), "changed elsewhere");
        EXPECT_EQ(info.GetUser(), "b");
        EXPECT_FALSE(info.GetJobNumber());
    }
    const std::string text = ReadFile();
    EXPECT_NE(text.find("<description>changed elsewhere</description>"), std::string::npos) << text;
    EXPECT_NE(text.find("<user>b</user>"), std::string::npos) << text;
    EXPECT_EQ(text.find("job_number"), std::string::npos) << text;
}

TEST_F(ProjectInfoFileTest, SettingTheSameValueOrDiscardingWritesNothing) {
    // Laid out unlike the writer would, so that any rewrite shows.
    const std::string original = std::string(kDeclaration) + "<job_number>J-1</job_number>   <user>a</user>";
    WriteFile(original);
    {
        ProjectInfoFile info(Path());
        info.SetJobNumber("J-1");
        // An empty value means no element, so emptying an absent one is no change.
        info.SetSurveyType("");  // absent already
    }
    EXPECT_EQ(ReadFile(), original);
    {
        ProjectInfoFile info(Path());
        info.SetUser("b");
        // Without this the destructor would save the pending "b".
        info.Discard();
    }
    EXPECT_EQ(ReadFile(), original);
}

// A save that cannot finish (here the file-size limit stops the write part
// way) leaves the old file as it was and no temporary beside it.
TEST_F(ProjectInfoFileTest, AnInterruptedWriteLeavesTheOldFileIntact) {
    const std::string original = std::string(kDeclaration) + "<user>a</user>\n<version>200</version>\n";
    WriteFile(original);
    const std::u16string path = Path();
    // The limit holds for a whole process, and a lowered hard limit cannot be raised again without
    // privileges, so a child process takes it on. With SIGXFSZ ignored, a write past the limit
    // returns an error instead of killing the child.
    const pid_t child = OrvTest::ForkChild([&path] {
        ::signal(SIGXFSZ, SIG_IGN);
        // The limit is 256 bytes: the original with its 77 bytes fits, the description of 100000
        // does not.
        const rlimit limit{256, 256};
        // The exit code names the step that failed: 90 for the limit itself, 91 for a save that
        // wrongly reported success.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 90;
        ProjectInfoFile info(path);
        info.SetDescription(std::string(100000, 'x'));
        const int saved = info.Save();
        // Keeps the destructor from trying the same save again.
        info.Discard();
        return saved == 0 ? 0 : 91;
    });
    EXPECT_EQ(OrvTest::WaitChild(child), 0);
    EXPECT_EQ(ReadFile(), original);
    EXPECT_EQ(FilesInFolder(), 1u);
}

// A description and a WKT laid out over several lines (as tools print
// WKT) come back from a save as they were set, line breaks and runs of
// blanks included; only the white space around a value goes. Other
// elements, nested ones too, keep their layout over saves.
TEST_F(ProjectInfoFileTest, TextsOverSeveralLinesComeBackWhole) {
    // Holds a line break and a double blank inside the quotes, so any folding of white space would
    // change it.
    const std::string wkt = "GEOGCRS[\"WGS 84\",\n    DATUM[\"World  Geodetic System 1984\"]]";
    WriteFile(std::string(kDeclaration) + "<crs_wkt><![CDATA[" + wkt + "]]></crs_wkt>\n<user>\n  jdoe\n</user>\n" +
              "<other>\n\t<a>1</a>\n</other>\n<version>200</version>\n");
    const std::string description = "Harbour approaches\n\nsecond  line\tand a tab";
    {
        ProjectInfoFile info(Path());
        EXPECT_EQ(info.GetCrsWkt(), wkt);
        EXPECT_EQ(info.GetUser(), "jdoe");
        info.SetDescription(description);
        EXPECT_EQ(info.Save(), 1);
    }
    // The text after the first save is the base with which the two later saves are compared.
    const std::string once = ReadFile();
    for (int save = 0; save < 2; ++save) {
        ProjectInfoFile info(Path());
        EXPECT_EQ(info.GetDescription(), description);
        EXPECT_EQ(info.GetCrsWkt(), wkt);
        EXPECT_EQ(info.GetUser(), "jdoe");
        // The value differs in the two rounds, so both really write the file. Layout that grew or
        // shrank with a save would add up here.
        info.SetJobNumber(save == 0 ? "J-1" : "J-2");
        EXPECT_EQ(info.Save(), 1);
    }
    const std::string text = ReadFile();
    EXPECT_NE(text.find("<other>\n\t<a>1</a>\n</other>"), std::string::npos) << text;
    EXPECT_EQ(text.find("<user>jdoe</user>"), once.find("<user>jdoe</user>")) << once << text;
}

// The parent folder is missing. The save fails and does not create it.
TEST_F(ProjectInfoFileTest, AFolderThatCannotBeWrittenFailsTheSave) {
    const fs::path missing = folder_ / "no such folder" / "orv.project";
    ProjectInfoFile info(missing.u16string());
    info.SetUser("a");
    EXPECT_EQ(info.Save(), 0);
    info.Discard();
    EXPECT_FALSE(fs::exists(missing));
}

}  // namespace
