/*
 * Checks how a pair of geoid and level model codes is tested for use: whether each code is known
 * and whether its file can be found. The results are bit flags that can be combined: 64 for an
 * unknown geoid model, 128 for an unknown level model, 1024 for a missing geoid file and 2048 for
 * a missing level file. A report argument decides what happens to the message text, which is built
 * from the model's file name and an advice text. The later tests cover models whose file is named
 * by the project, overloads taking a vertical reference or one combined code, and functions that
 * check a combined code while building or splitting it. All of them run against a fake model
 * registry and a set of test folders.
 */
#include "legacy_geodesy/geoid/HeightModelChecks.h"

#include "foundation/settings/OrvRegistry.h"
#include "legacy_geodesy/shifts/FileLookup.h"
#include "tests/legacy_geodesy/support/FakeGeoidRegistry.h"
#include "tests/legacy_geodesy/support/GeoidTestWorld.h"
#include "tests/project/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using LegacyTest::FakeGeoidRegistry;
using LegacyTest::GeoidTestWorld;

// The registry's models: 7 and 1006 with their files, 8, 1005 and 9 without.
class HeightModelChecks : public testing::Test {
protected:
    HeightModelChecks()
        : world_(1), present_(world_.ModelFile("present.gtx")),
          geo2_({{7, "Seven", 0, 9, "present.gtx"},
                 {8, "Eight", 0, 9, "eight.gtx"},
                 {9, "Percent", 0, 9, "100%s%d.gtx"},
                 {1005, "Level five", 0, 9, "level5.gtx"},
                 {1006, "Level six", 0, 9, "present.gtx"}}) {}

    // Joins the captured lines into one text for searching, and on the way requires each of them
    // to be a warning.
    static std::string Logged(const LogCapture& log) {
        std::string all;
        for (const auto& [severity, text] : log.lines) {
            EXPECT_EQ(severity, KLog::Warning);
            all += text + "\n";
        }
        return all;
    }
    // Returns an empty string on success and a description otherwise, so that comparing with ""
    // prints the whole searched text when a test fails.
    static std::string Contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos ? "" : "missing \"" + part + "\" in \"" + text + "\"";
    }

    // The declaration order matters: members are initialized in this order, and present_ is
    // obtained by calling world_.
    GeoidTestWorld world_;
    std::string present_;
    FakeGeoidRegistry geo2_;
};

// The expected wording is fetched by message number, so a change to the message text does not
// break these tests.
const std::string kAdvice = GetGeodeticMessageText(43001);
const std::string kSurveyDatum = GetGeodeticMessageText(43008);
const std::string kGeoidModel = GetGeodeticMessageText(43009);

TEST_F(HeightModelChecks, Flags) {
    struct Row {
        int geoid, level;
        int flags;
        const char* file;    // named in the messages, null: no message
        const char* advice;  // 43008 or 43009
    };
    // When both files are missing the flags add up to 1024 + 2048 = 3072 and the advice is 43008
    // alone. Advice 43009 appears only in the row where the geoid side has no problem; an unknown
    // geoid model such as 5 is enough to switch a missing level file to 43008.
    const Row rows[] = {
        {0, 1000, 0, nullptr, nullptr},
        {1, 1000, 0, nullptr, nullptr},
        {7, 1006, 0, nullptr, nullptr},
        {5, 1000, 64, nullptr, nullptr},  // the default description that replaces it passes
        {0, 1500, 128, nullptr, nullptr},
        {8, 1000, 1024, "eight.gtx", "43008"},
        {0, 1005, 2048, "level5.gtx", "43009"},
        {8, 1005, 1024 | 2048, "level5.gtx", "43008"},
        {5, 1005, 64 | 2048, "level5.gtx", "43008"},
        {9, 1000, 1024, "100%s%d.gtx", "43008"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.geoid << " " << r.level);
        // Starts with leftover text to show that the function clears the string even when it has
        // nothing to report.
        std::string messages = "old";
        LogCapture log;
        EXPECT_EQ(CheckHeightModels(r.geoid, r.level, "", "", nullptr, messages, 1), r.flags);
        if (r.file == nullptr) {
            EXPECT_EQ(messages, "");
            EXPECT_TRUE(log.lines.empty());
            continue;
        }
        const std::string advice = std::strcmp(r.advice, "43008") == 0 ? kSurveyDatum : kGeoidModel;
        EXPECT_EQ(Contains(messages, "Geoid file " + std::string(r.file) + " was not found"), "");
        EXPECT_EQ(Contains(messages, advice + "\n\n" + kAdvice), "");
        // The two advices exclude each other, so the one not chosen must be absent.
        EXPECT_EQ(messages.find(advice == kSurveyDatum ? kGeoidModel : kSurveyDatum), std::string::npos);
        // The text is logged as it stands: a '%' in a file name is data.
        EXPECT_EQ(Contains(Logged(log), std::string(r.file)), "");
        EXPECT_EQ(Contains(Logged(log), kAdvice.substr(0, 40)), "");

        // Report 2 gives the text without logging it; 0 neither.
        LogCapture quiet;
        EXPECT_EQ(CheckHeightModels(r.geoid, r.level, "", "", nullptr, messages, 2), r.flags);
        EXPECT_FALSE(messages.empty());
        // Report 0 still returns the same flags but empties the text that the previous call filled
        // in.
        EXPECT_EQ(CheckHeightModels(r.geoid, r.level, "", "", nullptr, messages, 0), r.flags);
        EXPECT_EQ(messages, "");
        EXPECT_EQ(CheckHeightModelsNoText(r.geoid, r.level, "", "", nullptr, 2), r.flags);
        EXPECT_TRUE(quiet.lines.empty());
    }
}

TEST_F(HeightModelChecks, OneModel) {
    std::string path;
    // The path is an output here: it goes in empty and comes back as the full name of the file
    // found.
    EXPECT_EQ(CheckModel(7, path, nullptr, 0), 0);
    EXPECT_EQ(path, present_);
    EXPECT_EQ(CheckModelNoPath(5, nullptr, 1), 64);
    EXPECT_EQ(CheckModelNoPath(1006, nullptr, 0), 0);
    LogCapture log;
    EXPECT_EQ(CheckModelNoPath(1005, nullptr, 1), 1024);  // one model has the one pair of flags
    const std::string logged = Logged(log);
    EXPECT_EQ(Contains(logged, "Geoid file level5.gtx was not found"), "");
    EXPECT_EQ(Contains(logged, kSurveyDatum), "");
    // A code that no model has gives 64 here even when it is above 1000. The separate flag 128 for
    // a level model appears only when a pair is checked.
    EXPECT_EQ(CheckModelNoPath(2000, nullptr, 0), 64);
}

TEST_F(HeightModelChecks, ProjectModelFiles) {
    // The local line model's file comes from the vertical reference.
    std::string path = "C:\\survey\\survey.pro";
    // Model 900 has no entry in the fake registry, so its file is looked up from the path passed
    // in.
    EXPECT_EQ(ResolveProjectModelFile(900, path, nullptr, 0), 1024);
    EXPECT_EQ(path, "C:\\survey\\survey.pro");  // not found: the path as given
    std::string messages;
    EXPECT_EQ(CheckHeightModels(900, 1000, "survey.pro", "", nullptr, messages, 2), 1024);
    EXPECT_EQ(Contains(messages, "Geoid file survey.pro was not found"), "");

    const std::string found = LegacyTest::SearchFolders::Touch(world_.folders.SharedGeo() + "/Geoid/survey.kgfvom");
    // The folder in the given path is not needed for a match, and ".pro" in either case is
    // exchanged for the default extension "kgfvom". All three spellings therefore lead to the one
    // file in the shared folder.
    for (const char* given : {"C:\\survey\\survey.pro", "survey.PRO", "survey.kgfvom"}) {
        path = given;
        EXPECT_EQ(ResolveProjectModelFile(900, path, nullptr, 0), 0) << given;
        EXPECT_EQ(path, found) << given;
    }
    path = "survey.pro";
    EXPECT_EQ(CheckModel(900, path, nullptr, 0), 0);
    EXPECT_EQ(path, found);
    // Level model 1900 takes its file from the second path, just as 900 does from the first, and
    // both resolve to the same file.
    EXPECT_EQ(CheckHeightModels(900, 1900, "survey.pro", "C:\\x\\survey.pro", nullptr, messages, 2), 0);
    // An empty path is not an error at this level: there is nothing to look up and the result is
    // 0. ResolveHeightModelFiles, tested next, does judge an empty path.
    path.clear();
    EXPECT_EQ(ResolveProjectModelFile(900, path, nullptr, 0), 0);

    // A project extension beginning "pro" is kept.
    ASSERT_TRUE(CORVRegistry(kProductKavex8, kAreaCore).Write("ProjectGeoidFileExt", std::string("pro")));
    // With the extension kept, the search is for "survey.pro" itself, and the existing
    // "survey.kgfvom" no longer satisfies it.
    path = "survey.pro";
    EXPECT_EQ(ResolveProjectModelFile(900, path, nullptr, 0), 1024);
    EXPECT_EQ(path, "survey.pro");
}

TEST_F(HeightModelChecks, ResolveHeightModelFiles) {
    const std::string found = LegacyTest::SearchFolders::Touch(world_.folders.SharedGeo() + "/Geoid/survey.kgfvom");
    struct Row {
        int geoid, level;
        const char* geoidPath;
        const char* levelPath;
        int result;
        const char* logged;  // with report 1
    };
    // Two empty paths give the separate result 1 with no warning, while one empty path beside a
    // filled one gives that side's flag and a warning. A path that is filled in but not found sets
    // the flag silently. Codes 0, 1 and 1000 need no project file, so a bad path beside them is
    // ignored.
    const Row rows[] = {
        {900, 1900, "", "", 1, nullptr},
        {900, 1000, "survey.pro", "", 0, nullptr},
        {900, 1900, "survey.pro", "", 2048, "Relative level model file not defined"},
        {900, 1900, "", "survey.pro", 1024, "Absolute geoid model file not defined"},
        {900, 1900, "gone.pro", "survey.pro", 1024, nullptr},
        {1, 1900, "gone.pro", "gone.pro", 2048, nullptr},
        {0, 1000, "gone.pro", "gone.pro", 0, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.geoid << " " << r.geoidPath << " " << r.levelPath);
        std::string geoidPath = r.geoidPath, levelPath = r.levelPath;
        LogCapture log;
        EXPECT_EQ(ResolveHeightModelFiles(r.geoid, r.level, geoidPath, levelPath, nullptr, 1), r.result);
        if (r.logged != nullptr) {
            EXPECT_EQ(Contains(Logged(log), r.logged), "");
        } else {
            EXPECT_TRUE(log.lines.empty());
        }
        // Paths are replaced in place, and each side is resolved even if the other fails: in the
        // third row the geoid path is found although the level path is undefined. The conditions
        // leave out codes for which the path is not used.
        if (std::strcmp(r.geoidPath, "survey.pro") == 0 && r.geoid >= 2) { EXPECT_EQ(geoidPath, found); }
        if (std::strcmp(r.levelPath, "survey.pro") == 0 && r.level > 1000) { EXPECT_EQ(levelPath, found); }
    }
}

TEST_F(HeightModelChecks, ModelUseAndOverloads) {
    EXPECT_EQ(GetHeightModelUse(0, 1000, "", "", nullptr, 1), 0);
    EXPECT_EQ(GetHeightModelUse(1, 0, "", "", nullptr, 1), 0);
    // A model that needs a file gives 4. With report 0 that is the whole answer, although the file
    // is missing; with report 2 the check flags are added, giving 4 + 1024 = 1028.
    EXPECT_EQ(GetHeightModelUse(8, 1000, "", "", nullptr, 0), 4);
    EXPECT_EQ(GetHeightModelUse(8, 1000, "", "", nullptr, 2), 4 | 1024);
    EXPECT_EQ(GetHeightModelUse(0, 1005, "", "", nullptr, 2), 4 | 2048);

    // Zero-initialized, so the level file name stays empty; model 1005 takes its name from the
    // registry instead. Only the geoid side needs a name here.
    VerticalReference reference{};
    reference.geoidModelCode = 900;
    reference.levelModelCode = 1005;
    SetModelFileNameText(reference.geoidFileName, "missing.pro");
    std::string messages;
    EXPECT_EQ(GetHeightModelUse(reference, nullptr, 2), 4 | 1024 | 2048);
    EXPECT_EQ(CheckHeightModelsNoText(reference, nullptr, 2), 1024 | 2048);
    EXPECT_EQ(CheckHeightModels(reference, nullptr, messages, 2), 1024 | 2048);
    EXPECT_EQ(Contains(messages, "missing.pro"), "");

    // A combined code has no room for file names, so this overload depends on what the registry
    // knows. Level model 1006 has its file, which leaves only the geoid flag.
    const int code = CombineModelCodes(8, 1006);
    EXPECT_EQ(GetHeightModelUse(code, nullptr, 2), 4 | 1024);
    EXPECT_EQ(CheckHeightModelsNoText(code, nullptr, 2), 1024);
    EXPECT_EQ(CheckHeightModels(code, nullptr, messages, 2), 1024);
    EXPECT_EQ(CheckHeightModelsNoText(CombineModelCodes(7, 1500), nullptr, 2), 128);
}

TEST_F(HeightModelChecks, CheckedCodes) {
    int code = -1;
    // The two failures differ. An unknown level model is replaced by 1000 and the geoid part is
    // kept, but an unknown geoid model turns the whole code into 0.
    EXPECT_FALSE(CombineModelCodesChecked(code, 7, 1500, 1));
    EXPECT_EQ(code, CombineModelCodes(7, 1000));
    EXPECT_FALSE(CombineModelCodesChecked(code, 5, 1006, 1));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(CombineModelCodesChecked(code, 7, 1006, 1));
    EXPECT_EQ(code, CombineModelCodes(7, 1006));
    // With 0 as the last argument the check is skipped, so unknown models are combined as given.
    EXPECT_TRUE(CombineModelCodesChecked(code, 5, 1500, 0));
    EXPECT_EQ(code, CombineModelCodes(5, 1500));

    int geoid = -1, level = -1;
    EXPECT_TRUE(SplitModelCodeChecked(CombineModelCodes(7, 1006), geoid, level, 1));
    EXPECT_EQ(geoid, 7);
    EXPECT_EQ(level, 1006);
    EXPECT_FALSE(SplitModelCodeChecked(CombineModelCodes(5, 1006), geoid, level, 1));
    // The parts are written even when the check fails, so the caller sees the rejected 1500 and
    // must go by the return value.
    EXPECT_FALSE(SplitModelCodeChecked(CombineModelCodes(7, 1500), geoid, level, 1));
    EXPECT_EQ(level, 1500);
    EXPECT_TRUE(SplitModelCodeChecked(CombineModelCodes(5, 1500), geoid, level, 0));

    // Each of these looks at its own part only: the unknown geoid model 5 fails the first call but
    // does not disturb the level part read further down.
    EXPECT_FALSE(GetGeoidPartChecked(CombineModelCodes(5, 1006), geoid, 1));
    EXPECT_EQ(geoid, 5);
    EXPECT_TRUE(GetGeoidPartChecked(CombineModelCodes(5, 1006), geoid, 0));
    EXPECT_TRUE(GetLevelPartChecked(CombineModelCodes(5, 1006), level, 1));
    EXPECT_EQ(level, 1006);
    EXPECT_FALSE(GetLevelPartChecked(CombineModelCodes(5, 1500), level, 1));

    code = CombineModelCodes(7, 1006);
    // A rejected part is removed instead of leaving the old one in place: the former geoid model 7
    // is gone as well.
    EXPECT_FALSE(SetGeoidPartChecked(code, 5, 1));
    EXPECT_EQ(code, 1006);  // the level part alone
    code = CombineModelCodes(8, 1005);
    EXPECT_FALSE(SetGeoidPartChecked(code, 8, 1));  // known, but its file is missing
    EXPECT_EQ(code, 1005);
    // Succeeds although the file of level model 1005 is missing, because only the part being set
    // is checked.
    EXPECT_TRUE(SetGeoidPartChecked(code, 7, 1));
    EXPECT_EQ(code, CombineModelCodes(7, 1005));
    // The mirror case: the unknown level model is dropped together with the old 1005, and the
    // geoid part 7 remains.
    EXPECT_FALSE(SetLevelPartChecked(code, 1500, 1));
    EXPECT_EQ(code, 7);
    EXPECT_TRUE(SetLevelPartChecked(code, 1006, 1));
    EXPECT_EQ(code, CombineModelCodes(7, 1006));
    EXPECT_TRUE(SetLevelPartChecked(code, 1500, 0));
    EXPECT_EQ(code, CombineModelCodes(7, 1500));
}

}  // namespace
