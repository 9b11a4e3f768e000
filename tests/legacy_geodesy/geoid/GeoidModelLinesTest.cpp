// The geoid model's survey-line and TIN models against the in-memory engine:
// line sources of the XYZ, KP and SZ formats with their counts and summary,
// the project written as the model file and opened again, engine projects,
// progress by characters or by lines, and TIN model files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cad/model/Primitives.h"
#include "foundation/logging/KLog.h"
#include "foundation/settings/OrvRegistry.h"
#include "geo2/grids/GridLoader.h"
#include "legacy_geodesy/geoid/GeoidLine.h"
#include "legacy_geodesy/geoid/GeoidModel.h"
#include "legacy_geodesy/geoid/GeoidTIN.h"
#include "platform/cad_engine/CadEngineTesting.h"
#include "platform/ui/MessageBoxRecorder.h"
#include "survey_lines/lines/SurveyLine.h"
#include "tests/cad/support/KgfWriter.h"
#include "tests/legacy_geodesy/support/GeoidTestWorld.h"
#include "tests/legacy_geodesy/support/TinDrawings.h"
#include "tests/project/support/LogCapture.h"

namespace {

namespace Engine = Orv::Platform::CadEngine::Testing;
namespace fs = std::filesystem;
using LegacyTest::CatalogueText;

// Keeps the calls in order so that tests can compare whole sequences. Ranges and positions go to
// separate vectors, so their order relative to each other is not recorded.
struct ProgressRecorder : IGeoidProgress {
    void SetRange(int lower, int upper) override { ranges.emplace_back(lower, upper); }
    void SetPosition(int position) override { positions.push_back(position); }
    void PumpPending() override {}
    std::vector<std::pair<int, int>> ranges;
    std::vector<int> positions;
};

// The children go in as raw markup without escaping, so callers pass well-formed elements.
std::string Model(int id, const std::string& children) {
    return "\t<GeoidModel id=\"" + std::to_string(id) + "\" status=\"enabled\">" + children + "</GeoidModel>\r\n";
}

// Comparisons are character for character, so the padding and the blanks before the line breaks
// matter: 3 is printed as five blanks and the digit. With counts of up to six digits the text is
// 83 characters, well within the buffer.
std::string Summary(int points, int sets, int lines) {
    char text[200];
    std::snprintf(text, sizeof text, "Number of points : %6d \n\nNumber of sets   : %6d \nNumber of lines  : %6d \n\n",
                  points, sets, lines);
    return text;
}

// Three KP lines (line numbers 2, 3, 4) 5 apart, each of three points at height 4.
std::string ThreeKpLines() {
    // The fourth field is the line number, the seventh and eighth are the position and the ninth
    // is the height. For n = 3 and k = 1 the record is "0 0 10 3 0 0 10 5 4", the point (10, 5) at
    // which the save test later asks for a height.
    std::string text;
    for (int n = 2; n <= 4; ++n)
        for (int k = 0; k < 3; ++k)
            text += "0 0 " + std::to_string(k * 10) + " " + std::to_string(n) + " 0 0 " + std::to_string(k * 10) + " " +
                    std::to_string((n - 2) * 5) + " 4\n";
    return text;
}

// The code under test relies on process-wide state: the engine, TMPDIR, the current directory and
// the message box handler. SetUp and the member initialisers replace these and TearDown puts them
// back, so tests do not affect one another. A new fixture object is made for each test, so
// summaries_ starts empty.
class GeoidModelLines : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        // Follows the engine reset here and again in TearDown, so a test begins and ends with the
        // built-in loaders registered.
        Orv::geo2::grid_loader_registry::register_builtin();
        // "pro" then names engine projects as line sources.
        ASSERT_TRUE(CORVRegistry(kProductKavex8, kAreaCore).Write("ProjectGeoidFileExt", std::string("pro")));
        fs::create_directories(temp_);
        const char* old = std::getenv("TMPDIR");
        // An unset variable and an empty one are different states; the flag lets TearDown unset
        // TMPDIR instead of leaving it empty.
        hadTemp_ = old != nullptr;
        // Copied at once, because the pointer from getenv may no longer be valid after setenv.
        if (old) oldTemp_ = old;
        setenv("TMPDIR", temp_.c_str(), 1);
        // The ids tell the tests apart by source: DataOption separates the line formats 50 to 53,
        // and 54 is the one model calculated from a TIN.
        world_.WriteCatalogue(CatalogueText(
            Model(50, "<GeoidName>Xyz</GeoidName><CalcOption>line</CalcOption><DataOption>line</DataOption>"
                      "<DataType>text</DataType>") +
                Model(51, "<GeoidName>Kp</GeoidName><CalcOption>line</CalcOption><DataOption>simrad</DataOption>"
                          "<DataType>text</DataType>") +
                Model(52, "<GeoidName>Sz</GeoidName><CalcOption>line</CalcOption><DataOption>sz</DataOption>"
                          "<DataType>text</DataType>") +
                Model(53, "<GeoidName>Project</GeoidName><CalcOption>line</CalcOption><DataOption>pro</DataOption>") +
                Model(54, "<GeoidName>Tin</GeoidName><CalcOption>tin</CalcOption><FileOption>kgfvom</FileOption>"),
            ""));
        // Saved before the move, so that TearDown can return. Files written by relative path then
        // land in the test's own folder.
        cwd_ = fs::current_path();
        fs::current_path(world_.folders.Other("work"));
    }
    void TearDown() override {
        // The installed handler captures this fixture, so it has to be taken out before the object
        // is destroyed; a later box would otherwise call into a dead object.
        Orv::Platform::SetMessageBoxHandler(std::move(previous_));
        // TearDown runs before members are destroyed, so the process has left the work folder
        // while world_ still exists.
        fs::current_path(cwd_);
        if (hadTemp_)
            setenv("TMPDIR", oldTemp_.c_str(), 1);
        else
            unsetenv("TMPDIR");
        Engine::Reset();
        Orv::geo2::grid_loader_registry::register_builtin();
    }

    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = world_.folders.Other("sources") + "/" + name;
        // Binary mode keeps the bytes as given, which the character counts in the progress test
        // depend on. The temporary stream closes at the end of the statement, so the file is
        // complete when its path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Loads the source into a model of the id, reporting, with a box that
    // answers `answer` (0: no box is shown).
    int Load(CGeoidModel& model, int id, const std::string& path, int answer, ProgressRecorder* progress = nullptr) {
        // Init sets the id, and with it the source format, so a test can pass the same model in
        // again for another load.
        model.Init(id, 0, -1, nullptr, 1.0, 0.0, 0);
        model.SetReport(true);
        LogCapture log;
        KLog::SetInteractive(answer != 0);
        // Stored before the load because the handler reads it while LoadModelData is running.
        answer_ = answer;
        return model.LoadModelData(-1, -1, path.c_str(), 1.0, 0.0, progress);
    }

    // The summaries shown, answered with answer_; the engine's own boxes
    // (a missing attribute file, say) with their default.
    struct Box {
        std::string text;
        unsigned style;
    };
    std::vector<Box> summaries_;
    int answer_ = 0;
    Orv::Platform::MessageBoxRecorder others_;
    // Members are initialised in order of declaration: summaries_ and answer_, which the handler
    // uses, and others_ already exist when the handler is installed here. previous_ keeps
    // whichever handler was active at that moment.
    Orv::Platform::MessageBoxHandler previous_ = Orv::Platform::SetMessageBoxHandler(
        [this](const std::string& text, const std::string&, unsigned style) {
            // Searching backwards from position 0 can match only at the start, so this tests for
            // the prefix that summaries begin with.
            if (text.rfind("Number of", 0) != 0) return Orv::Platform::DefaultMessageBoxButton(style);
            summaries_.push_back({text, style});
            return answer_;
        });

    // Has to be declared before temp_, whose initialiser asks it for a folder.
    LegacyTest::GeoidTestWorld world_{0};
    fs::path temp_ = fs::path(world_.folders.Other("tmp"));
    fs::path cwd_;
    std::string oldTemp_;
    bool hadTemp_ = false;
};

// The three counts are independent: the last three sources all have three lines but 1, 0 and 2
// sets. A single XYZ record makes a line but no set.
TEST_F(GeoidModelLines, SourceFormatsCountPointsSetsAndLines) {
    const struct {
        const char* label;
        int id;
        const char* name;
        std::string text;
        int points, sets, lines;
    } rows[] = {
        {"xyz", 50, "a.txt", "0 0 4 0 1\n10 0 4 10 1\n20 0 4 20 1\n", 3, 1, 1},
        {"xyz of one record", 50, "b.txt", "0 0 4 0 1\n", 1, 0, 1},
        {"kp on three lines", 51, "c.geoid", ThreeKpLines(), 9, 1, 3},
        // The same line number throughout never opens a set; its points go to line 0.
        {"kp on one line", 51, "d.geoid", "0 0 0 2 0 0 0 0 4\n0 0 10 2 0 0 10 0 4\n0 0 20 2 0 0 20 0 4\n", 3, 0, 3},
        {"sz", 52, "e.sz",
         "SZ0001 Profile A\nSZ2051 100000\nSZ2060 0 0 1000 0\nSZ2070 0 400\n"
         "SZ2051 200000\nSZ2060 0 500 1000 500\nSZ2070 0 400\n",
         4, 2, 3},
    };
    for (const auto& r : rows) {
        // A new model for each row keeps the lines of one source out of the counts of the next.
        CGeoidModel model;
        ASSERT_EQ(Load(model, r.id, Write(r.name, r.text), Orv::Platform::IDOK), 1) << r.label;
        ASSERT_EQ(summaries_.size(), 1u) << r.label;
        EXPECT_EQ(summaries_[0].text, Summary(r.points, r.sets, r.lines)) << r.label;
        // The mask leaves just the button bits, so an icon in the style does not matter.
        EXPECT_EQ(summaries_[0].style & Orv::Platform::MB_TYPEMASK, Orv::Platform::MB_OKCANCEL) << r.label;
        ASSERT_NE(model.LineData(), nullptr) << r.label;
        EXPECT_EQ(model.LineData()->LineCount(), r.lines) << r.label;
        if (std::string(r.label) == "kp on one line") {
            EXPECT_EQ(model.LineData()->Line(0)->SectionCount(), 2) << r.label;
        }
        // Needed for the check at the top of the loop that exactly one summary was shown for the
        // row.
        summaries_.clear();
    }
}

TEST_F(GeoidModelLines, SummaryAnsweredWithCancelFailsTheLoad) {
    const std::string path = Write("a.txt", "0 0 4 0 1\n10 0 4 10 1\n");
    CGeoidModel model;
    // The file has been read by the time the box appears, so Cancel changes the result and not the
    // data.
    EXPECT_EQ(Load(model, 50, path, Orv::Platform::IDCANCEL), 0);
    EXPECT_EQ(summaries_.size(), 1u);
    EXPECT_NE(model.LineData(), nullptr) << "the line data stays";
    EXPECT_EQ(Load(model, 50, path, Orv::Platform::IDOK), 1);
    EXPECT_EQ(Load(model, 50, path, 0), 1) << "no box without an interactive log";
    // Three loads but two boxes: the one without an interactive log shows none and counts as
    // accepted.
    EXPECT_EQ(summaries_.size(), 2u);
    EXPECT_EQ(Load(model, 50, Write("empty.txt", ""), 0), 0) << "no points";
}

TEST_F(GeoidModelLines, ProgressByLinesOrByCharacters) {
    std::string eighty;
    for (int k = 0; k < 8; ++k) eighty += std::to_string(k) + " 0 4 0 1\n";
    // The lengths matter: eight records of 10 characters make 80, and this source is reported by
    // lines.
    ASSERT_EQ(eighty.size(), 80u);
    CGeoidModel model;
    ProgressRecorder byLines;
    ASSERT_EQ(Load(model, 50, Write("eighty.txt", eighty), 0, &byLines), 1);
    EXPECT_EQ(byLines.ranges, (std::vector<std::pair<int, int>>{{0, 100}}));
    // Position 0 at the start, one step for each of the eight records, then a jump to the upper
    // end of the range.
    EXPECT_EQ(byLines.positions, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 100}));

    const std::string longer = eighty + "10 0 4 0 1\n20 0 4 0 1\n30 0 4 0 1\n";
    ProgressRecorder byCharacters;
    ASSERT_EQ(Load(model, 50, Write("longer.txt", longer), 0, &byCharacters), 1);
    // Three more records of 11 characters bring the file to 80 + 33 = 113, and the range becomes
    // the file's length.
    EXPECT_EQ(byCharacters.ranges, (std::vector<std::pair<int, int>>{{0, 113}}));
    // One position at the start, eleven for the records and one at the end. The first record ends
    // at 10 and the eleventh at 113, which the closing position repeats.
    ASSERT_EQ(byCharacters.positions.size(), 13u);
    EXPECT_EQ(byCharacters.positions[1], 10);
    EXPECT_EQ(byCharacters.positions[11], 113);
    EXPECT_EQ(byCharacters.positions.back(), 113);
}

// Saved, the model holds no lines until the project is opened again.
TEST_F(GeoidModelLines, SavedProjectAnswersAfterOpenLineModel) {
    CGeoidModel model;
    ASSERT_EQ(Load(model, 51, Write("three.geoid", ThreeKpLines()), 0), 1);
    const std::string project = world_.folders.Other("models") + "/three.pro";
    ProgressRecorder progress;
    // A successful save returns the size of the written file in bytes, so 0 can stand for failure.
    const int size = model.SaveModelFile(project.c_str(), nullptr, -1, &progress);
    EXPECT_GT(size, 0);
    EXPECT_EQ(static_cast<std::uintmax_t>(size), fs::file_size(project));
    EXPECT_EQ(progress.positions, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(model.LineData(), nullptr);

    model.SetReport(true);
    {
        LogCapture log;
        // The value -999.0 means that no height could be found. With reporting on, the reason goes
        // to the log, which the surrounding block captures for this one call.
        EXPECT_EQ(model.GetHeight(10.0, 5.0, 0.0), -999.0);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].second, "Unable to interpolate geoid height");
    }
    ASSERT_EQ(model.OpenModelFile(-1, -1, project.c_str(), 0.0, 0.0, -1), 1);
    ASSERT_TRUE(model.IsOpen());
    EXPECT_NEAR(model.GetHeight(10.0, 5.0, 0.0), 4.0, 1e-6);
    // The third argument is subtracted from the geoid height: 4.0 - 1.5 = 2.5.
    EXPECT_NEAR(model.GetHeight(10.0, 5.0, 1.5), 2.5, 1e-6);

    // An engine project as line source: read and linked, but no points counted.
    CGeoidModel fromProject;
    // Saved as a KP model's project and now read as a source by model 53. The result is 0 because
    // the load needs points, although the lines are there.
    EXPECT_EQ(Load(fromProject, 53, project, 0), 0);
    ASSERT_NE(fromProject.LineData(), nullptr) << "the line data stays";
    EXPECT_TRUE(fromProject.LineData()->IsOpen());
}

TEST_F(GeoidModelLines, OpenFailuresAreReported) {
    CGeoidModel model;
    model.Init(50, 0, -1, nullptr, 1.0, 0.0, 0);
    model.SetReport(true);
    LogCapture log;
    const std::string missing = world_.folders.Other("sources") + "/missing.txt";
    EXPECT_EQ(model.LoadModelData(-1, -1, missing.c_str(), 1.0, 0.0, nullptr), 0);
    EXPECT_EQ(model.LineData(), nullptr);
    EXPECT_EQ(model.OpenModelFile(-1, -1, missing.c_str(), 0.0, 0.0, -1), 0);
    // Of the three failing calls this one stops for lack of line data, and the log holds two lines
    // in all.
    EXPECT_EQ(model.SaveModelFile(missing.c_str(), nullptr, -1, nullptr), 0) << "no line data";
    ASSERT_EQ(log.lines.size(), 2u);
    // The message shows a shortened path, so the expected text is built with the same function and
    // does not depend on how long the temporary folder's name is.
    for (const auto& line : log.lines) EXPECT_EQ(line.second, "Unable to open file: " + CGeoidModel::ShortenPath(missing));
}

using LegacyTest::TinDrawing;

TEST_F(GeoidModelLines, TinModelOfAnUpperCaseExtension) {
    // The extension is in capitals while the catalogue entry says kgfvom, so opening succeeds only
    // if case is ignored.
    const std::string path = world_.folders.Other("models") + "/MODEL.KGFVOM";
    OrvKgfTest::write_file(path, TinDrawing());
    CGeoidModel model(54, 0, 32, path.c_str(), 1.0, 0.5, 0);
    EXPECT_EQ(model.Path(), path);
    // The null path makes the model open the file given to its constructor.
    ASSERT_EQ(model.OpenModelFile(-1, -1, nullptr, 0.0, 0.0, -1), 1);
    ASSERT_NE(model.TinData(), nullptr);
    EXPECT_EQ(model.TinData()->formatCode, 42);
    EXPECT_TRUE(model.IsOpen());
    EXPECT_NEAR(model.GetHeight(50.0, 20.0, 0.0), 10.0 + 0.5 + 0.4 + 0.5, 1e-6);
    // Reporting is switched on after the successful query, just for the one that lies off the
    // surface.
    model.SetReport(true);
    LogCapture log;
    EXPECT_EQ(model.GetHeight(500.0, 20.0, 0.0), -999.0);
    ASSERT_EQ(log.lines.size(), 1u);
    // A TIN model names the position in its message, with six decimals, unlike the general text a
    // line model logs.
    EXPECT_EQ(log.lines[0].second, "Position (500.000000,20.000000) not on DTM");
    EXPECT_EQ(model.LoadModelData(-1, -1, nullptr, 0.0, 0.0, nullptr), 0) << "TIN sources are not read";
}

}  // namespace
