// Source grids converted by the geoid model: one reference grid in every
// readable source format loads into the same box and node values and answers
// the same heights through a saved and reopened model file; the format
// checks, the summary, progress, the data-error rule, and counts from hostile
// headers or stray points refused before anything is allocated.

#include "legacy_geodesy/geoid/GeoidGrid.h"
#include "legacy_geodesy/geoid/GeoidModel.h"
#include "platform/ui/MessageBox.h"
#include "tests/legacy_geodesy/LegacyOracle.h"
#include "tests/legacy_geodesy/support/GeoidTestWorld.h"
#include "tests/legacy_geodesy/support/SourceGridFiles.h"
#include "tests/project/support/LogCapture.h"
#include "tests/support/ToolOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace LegacyTest;
using G = ReferenceGrid;

// Passed to Load where a test checks progress. It keeps the calls in arrival order, so a test can
// compare the whole sequence and catch a missing, repeated or reordered position as well as a
// wrong final one. PumpPending leaves no trace.
struct ProgressRecorder : IGeoidProgress {
    void SetRange(int lower, int upper) override { ranges.emplace_back(lower, upper); }
    void SetPosition(int position) override { positions.push_back(position); }
    void PumpPending() override {}
    std::vector<std::pair<int, int>> ranges;
    std::vector<int> positions;
};

// One catalogue description plus the file it points to. Describe puts keyword, unit and type into
// DataOption, DataUnit and DataType, writes bytes unchanged, and uses name as the file name; the
// tests also use name to tell cases apart in failure messages.
struct Source {
    const char* keyword;
    const char* unit;
    const char* type;
    std::string bytes;
    const char* name;
    bool south = false;  // the records are of the southern hemisphere
};

// Joins a temporary world, a log capture and a scripted message box handler. A test calls Describe
// first, then Load: the catalogue must hold model 40 before Init asks for it. In Load(model,
// Describe(s)) the order holds because arguments are evaluated before the function body runs.
class SourceGrids : public ::testing::Test {
protected:
    // The OSTN02 load writes its shift arrays to relative names, so the process works inside the
    // test world while a test runs, and TearDown moves it back.
    void SetUp() override {
        cwd_ = fs::current_path();
        fs::current_path(world_.folders.Other("work"));
    }
    void TearDown() override {
        // The installed handler captures this, so it has to be replaced while the fixture still
        // exists; a box raised later would otherwise call into a destroyed object.
        Orv::Platform::SetMessageBoxHandler(std::move(previous_));
        KLog::SetInteractive(false);
        fs::current_path(cwd_);
    }

    // One description (id 40) of the source format, then the file written.
    std::string Describe(const Source& s, const std::string& extra = {}) {
        // The file name is used as given, so two sources with the same name within one test
        // overwrite each other. The catalogue is rewritten too and describes only the latest
        // source, always as id 40.
        const std::string path = world_.folders.Other("sources") + "/" + s.name;
        std::ofstream(path, std::ios::binary) << s.bytes;
        world_.WriteCatalogue(CatalogueText(
            "\t<GeoidModel id=\"40\" status=\"enabled\"><GeoidName>Source</GeoidName>"
            "<CalcOption>bilinear</CalcOption><FileOption>lldlld</FileOption><GeoidData>" +
                path + "</GeoidData><DataOption>" + s.keyword + "</DataOption><DataUnit>" + s.unit +
                "</DataUnit><DataType>" + s.type + "</DataType>" + extra + "</GeoidModel>\r\n",
            ""));
        return path;
    }
    // The answer selects the reporting channel as well as the button. With 0 the log is not
    // interactive and no box is expected; with IDOK or IDCANCEL it is interactive and the handler
    // returns that value for each box. The result is that of LoadModelData: 1 for a loaded grid, 0
    // for a refused one.
    int Load(CGeoidModel& model, const std::string& path, int answer = 0, ProgressRecorder* progress = nullptr) {
        model.Init(40, 0, -1, nullptr, 0.0, 0.0, 0);
        model.SetReport(true);
        KLog::SetInteractive(answer != 0);
        answer_ = answer;
        return model.LoadModelData(-1, -1, path.c_str(), 0.0, 0.0, progress);
    }
    // Searches the captured lines of all levels for a substring. Lines stay until a test clears
    // them, so a test with several cases must clear log_.lines between loads or an earlier case
    // can satisfy the search.
    bool Logged(const std::string& text) const {
        for (const auto& line : log_.lines)
            if (line.second.find(text) != std::string::npos) return true;
        return false;
    }

    GeoidTestWorld world_{0};
    LogCapture log_;
    fs::path cwd_;
    // Read by the handler when a box opens, not when the handler is installed, so Load can change
    // it for each case.
    int answer_ = 0;
    std::vector<std::string> boxes_;
    // Initialising this member installs the handler and keeps the one it replaced. It is declared
    // after boxes_ and answer_, which the lambda uses, so both are already constructed when a box
    // can first arrive.
    Orv::Platform::MessageBoxHandler previous_ =
        Orv::Platform::SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            boxes_.push_back(text);
            return answer_;
        });
};

// Each entry encodes the same 5 x 5 reference grid, so one set of expectations serves them all.
// Only ausgeoid sets south, which mirrors the first axis. A new format needs an entry here to be
// covered by the load, save and reopen test.
std::vector<Source> ReferenceSources() {
    return {
        {"lldlld", "degrees", "text", TextHeaderGrid(false, false), "ref.lldlld"},
        {"lllldd", "degrees", "text", TextHeaderGrid(true, false), "ref.lllldd"},
        {"ife", "degrees", "binary", IfeGrid(), "ref.ife"},
        {"ngs", "degrees", "binary", NgsGrid(), "ref.bin"},
        {"llh", "degrees", "text", PointList(), "ref.llh"},
        {"ausgeoid", "degrees", "text", AusGeoidRecords(), "ref.aus", true},
        {"nrcan", "degrees", "binary", NrcanGrid(), "ref.byn"},
        {"ign", "degrees", "text", IgnGrid(), "ref.txt"},
        {"dsbb", "degrees", "binary", SurferGrid(), "ref.grd"},
        {"eednnd", "meters", "text", TextHeaderGrid(false, true), "ref.eednnd"},
        {"eenndd", "meters", "text", TextHeaderGrid(true, true), "ref.eenndd"},
        {"enh", "meters", "text", PointList(), "ref.enh"},
        {"OSTN02", "meters", "text", OstnRecords(true), "ref.ostn"},
        {"OSGM02", "meters", "text", OstnRecords(false), "ref.osgm"},
        {"xxdyyd", "units", "text", TextHeaderGrid(false, true), "ref.xxdyyd"},
        {"xxyydd", "units", "text", TextHeaderGrid(true, true), "ref.xxyydd"},
        {"gtx", "degrees", "binary", GtxGrid(false), "ref.gtx"},
        {"gtx", "degrees", "binary", GtxGrid(true), "big.gtx"},
        // Written in another order: placed by the order they state.
        {"ign", "degrees", "text", IgnGrid(0), "columns.txt"},
        {"ign", "degrees", "text", IgnGrid(3), "south.txt"},
        {"OSTN02", "meters", "text", OstnRecords(true, RowOrder::Reversed), "reversed.ostn"},
        {"OSGM02", "meters", "text", OstnRecords(false, RowOrder::SouthFirst), "south.osgm"},
        {"enh", "meters", "text", PointList(RowOrder::ColumnsSouth), "columns.enh"},
    };
}

// The ASSERT lines return from this helper only, not from the calling test; they come first
// because the node loop relies on the counts. For the southern source the box starts at -A(4) =
// -52 instead of 50, so row 0 is the southernmost row in both cases.
void ExpectReferenceGrid(CGeoidGrid& grid, bool south, const std::string& what) {
    ASSERT_EQ(grid.nodes1, G::kNodes1) << what;
    ASSERT_EQ(grid.nodes2, G::kNodes2) << what;
    EXPECT_NEAR(grid.min1, south ? -G::A(4) : G::kMin1, 1e-6) << what;
    EXPECT_NEAR(grid.step1, G::kStep1, 1e-6) << what;
    EXPECT_NEAR(grid.min2, G::kMin2, 1e-6) << what;
    EXPECT_NEAR(grid.step2, G::kStep2, 1e-6) << what;
    for (int i = 0; i < G::kNodes1; ++i)
        for (int j = 0; j < G::kNodes2; ++j) {
            // Taken from the loaded box rather than from G::A(i), so the same loop fits both
            // hemispheres: row 1 is 50.5 in the north and -52 + 0.5 = -51.5 in the south.
            const double a = grid.min1 + i * grid.step1;
            EXPECT_NEAR(grid.GetNodeValue(i, j), G::Value(a, G::B(j)), 1e-3) << what << " node " << i << "," << j;
        }
}

TEST_F(SourceGrids, EveryFormatLoadsTheReferenceGridAndAnswersFromItsModelFile) {
    for (const Source& s : ReferenceSources()) {
        const std::string path = Describe(s);
        CGeoidModel model;
        ASSERT_EQ(Load(model, path), 1) << s.name;
        ASSERT_NE(model.GridData(), nullptr);
        ExpectReferenceGrid(*model.GridData(), s.south, s.name);
        EXPECT_FALSE(model.IsOpen()) << "the source is closed once read";

        const bool projected = std::string(s.unit) != "degrees";
        // The code has to suit the coordinate unit and be the same for saving and reopening: 10
        // for degrees, 20 for meters, 25 for local units.
        const int fileCode = projected ? (std::string(s.unit) == "units" ? 25 : 20) : 10;
        const std::string saved = world_.folders.Other("models") + "/" + s.name + ".model";
        ASSERT_GT(model.SaveModelFile(saved.c_str(), nullptr, fileCode, nullptr), 0) << s.name;
        CGeoidModel reopened(40, 0, 10, nullptr, 0.0, 0.0, 0);
        ASSERT_EQ(reopened.OpenModelFile(-1, -1, saved.c_str(), 0.0, 0.0, fileCode), 1) << s.name;
        // A cell centre, so the answer must be interpolated and cannot be read from a single node.
        // In the north 51.25 lies between rows 51.0 and 51.5, in the south -50.75 between -51.0
        // and -50.5, and 10.375 lies between columns 10.25 and 10.5.
        const double a = (s.south ? -51.0 : 51.0) + 0.25;
        EXPECT_NEAR(reopened.GetHeight(a, 10.375, 0.0), G::Value(a, 10.375), 1e-3) << s.name;
    }
}

TEST_F(SourceGrids, HeaderForms) {
    struct Row {
        Source source;
        double min1;
    };
    // Both rows must give the plain reference box in degrees. The second header is scaled by 3600,
    // so the loader has to convert the spacings along with the limits.
    const Row rows[] = {
        {{"lldlld", "degrees", "text", TextHeaderGrid(false, false, 1.0, true), "split.lldlld"}, 50.0},
        {{"lldlld", "seconds", "text", TextHeaderGrid(false, false, 3600.0), "seconds.lldlld"}, 50.0},
    };
    for (const Row& r : rows) {
        CGeoidModel model;
        ASSERT_EQ(Load(model, Describe(r.source)), 1) << r.source.name;
        ExpectReferenceGrid(*model.GridData(), false, r.source.name);
    }
    // 180000 arc-seconds are 50 degrees; a first number of 181 is a longitude.
    CGeoidModel seconds;
    // Divided by 3600 the header reads 50 to 51 by 0.5 and 10 to 11 by 0.25. That is 3 x 5 = 15
    // nodes with only three values supplied, so the result of Load is left unchecked and only the
    // box is examined.
    Source s{"lldlld", "seconds", "text", "180000 183600 1800 36000 39600 900\n1 2 3\n", "h.lldlld"};
    Load(seconds, Describe(s));
    EXPECT_DOUBLE_EQ(seconds.GridData()->min1, 50.0);
    EXPECT_DOUBLE_EQ(seconds.GridData()->max2, 11.0);
    CGeoidModel lon;
    Source l{"llh", "degrees", "text", "181.0 50.0 1\n181.5 50.0 2\n181.0 50.5 3\n181.5 50.5 4\n", "l.llh"};
    ASSERT_EQ(Load(lon, Describe(l)), 1);
    EXPECT_DOUBLE_EQ(lon.GridData()->min1, 50.0);
    EXPECT_DOUBLE_EQ(lon.GridData()->min2, 181.0);
    // With the columns swapped, 181 belongs to the second axis. Node (1, 0) is therefore latitude
    // 50.5, longitude 181.0, which is the third record.
    EXPECT_FLOAT_EQ(lon.GridData()->GetNodeValue(1, 0), 3.0F);
}

TEST_F(SourceGrids, PointListSpacingAndOrder) {
    struct Row {
        const char* text;
        double spacing;
        const char* order;
    };
    // The first two lists hold the same latitudes in opposite order and must differ only in the
    // reported direction. The third has a gap of 0.15 between 49.7 and 49.55 among gaps of 0.1;
    // its mean spacing would be 0.65 / 6 = 0.108, so an averaging loader fails the 1e-9 tolerance.
    const Row rows[] = {
        {"50.0 10 1\n50.0 11 1\n49.9 10 2\n49.9 11 2\n49.8 10 3\n49.8 11 3\n", 0.1, "[north-west to south-east]"},
        {"49.8 10 1\n49.8 11 1\n49.9 10 2\n49.9 11 2\n50.0 10 3\n50.0 11 3\n", 0.1, "[south-west to north-east]"},
        {"50.0 10 1\n50.0 11 1\n49.9 10 2\n49.8 10 3\n49.7 10 4\n49.55 10 5\n49.45 10 6\n49.35 10 7\n", 0.1,
         "[north-west to south-east]"},
    };
    for (const Row& r : rows) {
        boxes_.clear();
        CGeoidModel model;
        // IDOK is needed because the order is visible only in the summary box, and any other
        // answer there would refuse the grid.
        ASSERT_EQ(Load(model, Describe({"llh", "degrees", "text", r.text, "s.llh"}), Orv::Platform::IDOK), 1) << r.text;
        EXPECT_NEAR(model.GridData()->step1, r.spacing, 1e-9) << r.text;
        ASSERT_EQ(boxes_.size(), 1U);
        EXPECT_NE(boxes_[0].find(r.order), std::string::npos) << boxes_[0];
    }
}

TEST_F(SourceGrids, BlankLineIsADataError) {
    const Source s{"llh", "degrees", "text", "50.0 10 1\n\n50.5 10 2\n51.0 10 3\n", "blank.llh"};
    struct Row {
        int answer;
        std::size_t boxes;  // data-error boxes shown
        bool logged;
    };
    // The load fails for all three answers; what changes is where the error appears. Without
    // interaction it is only logged, with OK it is only shown, and with Cancel it is shown and
    // logged.
    for (const Row& r : {Row{0, 0, true}, Row{Orv::Platform::IDOK, 1, false}, Row{Orv::Platform::IDCANCEL, 1, true}}) {
        boxes_.clear();
        log_.lines.clear();
        CGeoidModel model;
        EXPECT_EQ(Load(model, Describe(s), r.answer), 0) << r.answer;
        std::size_t errors = 0;
        // rfind with start position 0 is a prefix test, so the summary box is not counted. The
        // coordinates in the message are those of the last good record before the blank line, 50
        // and 10.
        for (const auto& b : boxes_) errors += b.rfind("Geoid height data error at\n( 50.000000 ; 10.000000 ).", 0) == 0;
        EXPECT_EQ(errors, r.boxes) << r.answer;
        EXPECT_EQ(Logged("Geoid height data error at"), r.logged) << r.answer;
        // OK reads on to the summary of the whole list; Cancel stops at the error.
        EXPECT_EQ(boxes_.size(), r.answer == Orv::Platform::IDOK ? 2U : r.boxes) << r.answer;
    }
}

TEST_F(SourceGrids, FormatChecksAreLoggedWithoutTheReportFlag) {
    struct Row {
        Source source;
        const char* message;
    };
    // Each source fails a different check of its format. For the nga case, 34564 is four more than
    // 8640 * 4 = 34560, the record length that the complete NGA file below is written with.
    const Row rows[] = {
        {{"nga", "degrees", "binary", NgaFirstRecord(34564), "a.nga"}, "Binary format not little-endian "},
        {{"ngs", "degrees", "binary", NgsGrid(2), "b.ngs"}, "Binary format not little-endian "},
        {{"nrcan", "degrees", "binary", NrcanGrid(1000.0, 2), "c.byn"}, "Binary data size not 4 bytes "},
        {{"dsbb", "degrees", "binary", SurferGrid(1, 5), "d.grd"}, "Number of grid lines invalid "},
        {{"nvt2", "degrees", "binary", "anything", "e.nvt"}, "Grid file format not yet supported "},
    };
    for (const Row& r : rows) {
        log_.lines.clear();
        const std::string path = Describe(r.source);
        CGeoidModel model;
        // Repeats the steps of Load without SetReport(true), which is the point of this test:
        // these messages must reach the log even when no report was requested.
        model.Init(40, 0, -1, nullptr, 0.0, 0.0, 0);
        EXPECT_EQ(model.LoadModelData(-1, -1, path.c_str(), 0.0, 0.0, nullptr), 0) << r.source.name;
        bool found = false;
        // One line must meet all three conditions: error level, the message at its very start, and
        // the file name somewhere in it. Matching them on separate lines would not show which file
        // was refused.
        for (const auto& line : log_.lines)
            found = found || (line.first == KLog::Error && line.second.rfind(r.message, 0) == 0 &&
                              line.second.find(r.source.name) != std::string::npos);
        EXPECT_TRUE(found) << r.source.name << (log_.lines.empty() ? "" : ": " + log_.lines.back().second);
        // A failed format check differs from a failed open, after which
        // OpenFailureNamesTheFileType expects a null GridData. Callers must go by the return
        // value, not by the pointer.
        EXPECT_NE(model.GridData(), nullptr) << "the grid data is kept";
    }
}

// A whole 2.5' NGA file: 4321 records of 8640 values, each row closed at
// longitude 360 by its own first value.
TEST_F(SourceGrids, NgaRowsCloseAtLongitude360) {
    // At 2.5 minutes there are 24 steps per degree: 360 * 24 = 8640 values along a row, and 180 *
    // 24 + 1 = 4321 rows with both poles included.
    constexpr int kValues = 8640;
    constexpr int kRows = 4321;
    std::string bytes;
    // Each record carries a 4-byte length before and after its values, hence kValues + 2. The
    // total is 4321 * 8642 * 4 bytes, about 149 MB, so reserving once avoids repeated regrowth and
    // copying.
    bytes.reserve(static_cast<std::size_t>(kRows) * (kValues + 2) * 4);
    for (int r = 0; r < kRows; ++r) {
        PutLittle(bytes, std::int32_t{kValues * 4});
        // The whole part names the record and the eighths follow the column modulo 7. These sums
        // are exact in a float, so a shifted row or column shows as a plain mismatch.
        for (int c = 0; c < kValues; ++c) PutLittle(bytes, static_cast<float>(r + (c % 7) * 0.125));
        PutLittle(bytes, std::int32_t{kValues * 4});
    }
    CGeoidModel model;
    ASSERT_EQ(Load(model, Describe({"nga", "degrees", "binary", std::move(bytes), "full.nga"})), 1);
    CGeoidGrid& grid = *model.GridData();
    EXPECT_NEAR(grid.step1, 2.5 / 60.0, 1e-9);
    EXPECT_NEAR(grid.step2, 2.5 / 60.0, 1e-9);
    ASSERT_EQ(grid.nodes1, kRows);
    // One column more than the file stores: column 8640 repeats column 0. Had the pattern run on,
    // it would hold 8640 % 7 = 2 eighths, or 0.25 above the row number, so the zero offset
    // expected below proves the closure.
    ASSERT_EQ(grid.nodes2, kValues + 1);
    // Origin corner 0: the first record is the northern row.
    const struct {
        int row;
        int column;
        float value;
    } nodes[] = {{kRows - 1, 0, 0.0F}, {kRows - 1, 3, 0.375F}, {kRows - 1, kValues, 0.0F},
                 {0, 1, kRows - 1 + 0.125F}, {0, kValues, kRows - 1.0F}, {kRows - 2, kValues - 1, 1.0F + (8639 % 7) * 0.125F}};
    // Grid rows count from the south while records run from the north, so record r lands in row
    // 4320 - r. For example, record 1 is row 4319, and its column 8639 holds 1 + 1 * 0.125 =
    // 1.125.
    for (const auto& n : nodes) EXPECT_FLOAT_EQ(grid.GetNodeValue(n.row, n.column), n.value) << n.row << "," << n.column;
}

TEST_F(SourceGrids, IgnHeaderCheckFailsAfterTheSummary) {
    CGeoidModel model;
    // The summary is answered with OK, so the 0 comes from the header check and not from a refusal
    // by the user. The single box shows that the check raises no box of its own.
    EXPECT_EQ(Load(model, Describe({"ign", "degrees", "text", IgnGrid(1, 1), "bad.txt"}), Orv::Platform::IDOK), 0);
    ASSERT_EQ(boxes_.size(), 1U);
    EXPECT_EQ(boxes_[0].rfind("Minimum latitude  :", 0), 0U);
}

TEST_F(SourceGrids, SummaryTexts) {
    struct Row {
        Source source;
        const char* text;
    };
    // The unit selects labels and precision: latitude and longitude with six decimals, easting and
    // northing or local x and y with three. The first label goes with the first axis, so in a
    // projected grid axis 1 is the easting. A null text means that only the direction line is
    // checked.
    const Row rows[] = {
        {{"lldlld", "degrees", "text", TextHeaderGrid(false, false), "g.lldlld"},
         "Minimum latitude  :    50.000000 \nMaximum latitude  :    52.000000 \nSpacing latitude  :     0.500000 \n"
         "Minimum longitude :    10.000000 \nMaximum longitude :    11.000000 \nSpacing longitude :     0.250000 \n"
         "\nNumber of values  :           25   \n\n[north-west to south-east]  \n"},
        {{"eednnd", "meters", "text", TextHeaderGrid(false, true), "p.eednnd"},
         "Minimum easting   :       50.000 \nMaximum easting   :       52.000 \nSpacing easting   :        0.500 \n"
         "Minimum northing  :       10.000 \nMaximum northing  :       11.000 \nSpacing northing  :        0.250 \n"
         "\nNumber of values  :           25   \n\n[north-west to south-east]  \n"},
        {{"xxdyyd", "units", "text", TextHeaderGrid(false, true), "l.xxdyyd"},
         "Minimum local x   :       50.000 \nMaximum local x   :       52.000 \nSpacing local x   :        0.500 \n"
         "Minimum local y   :       10.000 \nMaximum local y   :       11.000 \nSpacing local y   :        0.250 \n"
         "\nNumber of values  :           25   \n\n[north-west to south-east]  \n"},
        {{"gtx", "degrees", "binary", GtxGrid(false), "s.gtx"}, nullptr},
    };
    for (const Row& r : rows) {
        boxes_.clear();
        CGeoidModel model;
        ASSERT_EQ(Load(model, Describe(r.source), Orv::Platform::IDOK), 1) << r.source.name;
        ASSERT_EQ(boxes_.size(), 1U);
        if (r.text)
            EXPECT_EQ(boxes_[0], r.text);
        else
            EXPECT_NE(boxes_[0].find("[south-west to north-east]  \n"), std::string::npos);
    }
    // Anything but OK refuses the grid.
    CGeoidModel refused;
    // The same source loaded with OK in the loop above, so the answer alone causes the refusal.
    EXPECT_EQ(Load(refused, Describe(rows[0].source), Orv::Platform::IDCANCEL), 0);
}

TEST_F(SourceGrids, ProgressAtEveryValueOfASmallGrid) {
    // 5 x 10 nodes.
    std::string text = "50 52 0.5 10 12.25 0.25\n";
    for (int k = 0; k < 50; ++k) text += std::to_string(k) + "\n";
    ProgressRecorder progress;
    CGeoidModel model;
    ASSERT_EQ(Load(model, Describe({"lldlld", "degrees", "text", text, "p.lldlld"}), 0, &progress), 1);
    // Two zeros come before the first value. After that the position is the percentage read: value
    // k of 50 gives k * 2, so value 25 reports 50 and the last one 100.
    std::vector<int> expected = {0, 0};
    for (int k = 1; k <= 50; ++k) expected.push_back(k * 2);
    EXPECT_EQ(progress.positions, expected);
    EXPECT_EQ(progress.ranges.front(), std::make_pair(-10, 100));
}

TEST_F(SourceGrids, FactorAndOffsetAppliedOnceThroughTheModelFile) {
    const std::string path = Describe({"lldlld", "degrees", "text", TextHeaderGrid(false, false), "f.lldlld"},
                                      "<Factor>2</Factor><Offset>1</Offset>");
    CGeoidModel model;
    model.Init(40, 0, -1, nullptr, 0.0, 0.0, 0);
    ASSERT_EQ(model.LoadModelData(-1, -1, path.c_str(), 0.0, 0.0, nullptr), 1);
    // Factor before offset: a source value v is held as 2v + 1, already in the loaded grid and not
    // just when a height is asked for.
    EXPECT_NEAR(model.GridData()->GetNodeValue(0, 0), 2.0 * G::Value(50.0, 10.0) + 1.0, 1e-3);
    const std::string saved = world_.folders.Other("models") + "/f.model";
    ASSERT_GT(model.SaveModelFile(saved.c_str(), nullptr, 10, nullptr), 0);
    // The catalogue still describes model 40 with its factor and offset when the saved file is
    // opened. Applying them again would give 2(2v + 1) + 1 = 4v + 3, which the height check below
    // would catch.
    CGeoidModel reopened(40, 0, 10, nullptr, 0.0, 0.0, 0);
    ASSERT_EQ(reopened.OpenModelFile(-1, -1, saved.c_str(), 0.0, 0.0, 10), 1);
    EXPECT_NEAR(reopened.GetHeight(51.0, 10.5, 0.0), 2.0 * G::Value(51.0, 10.5) + 1.0, 1e-3);
}

TEST_F(SourceGrids, OstnShiftArraysWrittenBesideTheWorkingFolder) {
    CGeoidModel model;
    ASSERT_EQ(Load(model, Describe({"OSTN02", "meters", "text", OstnRecords(true), "o.ostn"})), 1);
    // Relative names: the arrays go to the current folder, which SetUp has set. Each file is a
    // 24-byte header followed by one 4-byte value per node, so 24 + 25 * 4 = 124 bytes.
    for (const char* name : {"OSTNyyE.BIN", "OSTNyyN.BIN"}) {
        std::ifstream in(name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.size(), 24U + 25U * 4U) << name;
    }
}

TEST_F(SourceGrids, OpenFailureNamesTheFileType) {
    // Called for the catalogue entry only; the file it writes is not the one loaded. The path
    // passed next does not exist, so the open itself fails, before any grid data is created.
    Describe({"ngs", "degrees", "binary", "", "absent.ngs"});
    CGeoidModel model;
    EXPECT_EQ(Load(model, world_.folders.Other("sources") + "/missing.ngs"), 0);
    EXPECT_TRUE(Logged("Unable to open file: /.../missing.ngs \nType 32768 (text 16384 binary 32768)\n"))
        << (log_.lines.empty() ? "" : log_.lines.back().second);
    EXPECT_EQ(model.GridData(), nullptr);
}

TEST_F(SourceGrids, OstnShiftNodesWithoutARecordHoldNoValue) {
    // The last record (the south-east node) is left out.
    std::string records = OstnRecords(true);
    // Cuts from the start of the last record to the end of the text. If the fixture stopped using
    // this number, rfind would return npos and erase would throw, so the test cannot go on quietly
    // with a complete grid.
    records.erase(records.rfind("10024,"));
    CGeoidModel model;
    ASSERT_EQ(Load(model, Describe({"OSTN02", "meters", "text", records, "gap.ostn"})), 1);
    std::ifstream in("OSTNyyE.BIN", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 24U + 25U * 4U);
    // Origin corner 0 of a projected grid: rows of northing from the north,
    // each along easting, so the missing node (50, 11) comes first.
    float missing = 0.0F, next = 0.0F;
    // Offset 24 skips the header, so these are the first two values of the array. memcpy reads a
    // float from a byte buffer without alignment or aliasing trouble.
    std::memcpy(&missing, bytes.data() + 24, 4);
    std::memcpy(&next, bytes.data() + 24 + 4, 4);
    // The gap does not fail the load; the node is marked with -999. The neighbour is checked as
    // well, to show that the missing record shifted nothing: easting 50.5 still holds its own
    // value of 51.5.
    EXPECT_FLOAT_EQ(missing, -999.0F);
    EXPECT_FLOAT_EQ(next, 50.5F + 1.0F);
}

TEST_F(SourceGrids, HugeCountsAreRefusedBeforeAllocation) {
    std::string stray = "0 0 1\n0.001 0 2\n0.002 0 3\n0 0.001 4\n";
    stray += "50000 0 5\n";  // one coordinate far outside: 50 million nodes along easting
    // The counts fail in different ways. 32768 * 32768 is 2^30 nodes, or 4 GiB of floats;
    // 0x7fffffff squared is about 4.6e18 and overflows 32-bit arithmetic; the dense header asks
    // for about 1.8 million by 3.6 million nodes. The ife case has an ordinary header but too few
    // bytes behind it for 25 values.
    const Source rows[] = {
        {"ngs", "degrees", "binary", NgsGrid(1, 1 << 15, 1 << 15), "huge.ngs"},
        {"ngs", "degrees", "binary", NgsGrid(1, 0x7fffffff, 0x7fffffff), "wide.ngs"},
        {"ife", "degrees", "binary", IfeGrid().substr(0, 72) + std::string(64, '\0'), "short.ife"},
        {"dsbb", "degrees", "binary", SurferGrid(32000, 32000), "huge.grd"},
        {"lldlld", "degrees", "text", "-90 90 0.0001 0 360 0.0001\n1 2 3\n", "dense.lldlld"},
        {"enh", "meters", "text", stray, "stray.enh"},
    };
    for (const Source& s : rows) {
        log_.lines.clear();
        CGeoidModel model;
        EXPECT_EQ(Load(model, Describe(s)), 0) << s.name;
        // A refusal may come before or after the grid object is created, so both are accepted. If
        // the object exists, it must hold no values and a node count of zero, so that no later
        // reader trusts the header's counts.
        if (model.GridData()) {
            EXPECT_EQ(model.GridData()->Values(), nullptr) << s.name;
            EXPECT_EQ(model.GridData()->nodeCount, 0) << s.name;
        }
        EXPECT_FALSE(log_.lines.empty()) << s.name << ": the refusal is logged";
    }
}

// A divisor that takes the stored integers past double range leaves no
// grid to convert: refused, rather than a grid of no values read as loaded.
TEST_F(SourceGrids, DivisorsBeyondDoubleRangeAreRefused) {
    // The smallest denormal takes any nonzero integer to infinity. With 1.0e-307 the result
    // depends on the size: 17 gives 1.7e308 and stays finite, while 18 gives 1.8e308, past the
    // double limit of about 1.797e308.
    for (double divisor : {std::numeric_limits<double>::denorm_min(), 1.0e-307}) {
        CGeoidModel model;
        EXPECT_EQ(Load(model, Describe({"nrcan", "degrees", "binary", NrcanGrid(divisor), "tiny.byn"})), 0) << divisor;
        // -999 is the answer for no height, so a refused load also leaves the model unable to give
        // one.
        EXPECT_EQ(model.GetHeight(51.25, 10.375, 0.0), -999.0) << divisor;
    }
}

// GDAL reads the Surfer and GTX fixtures as the same grid: its value at
// every node, all nodes in one call per file. GDAL reads GTX big-endian only;
// the little-endian twin loads the same as the reference table shows.
TEST_F(SourceGrids, GdalReadsTheSurferAndGtxFixturesAlike) {
    if (!LegacyTest::RequireTool("gdallocationinfo", "gdal-bin")) return;
    // With -geoloc the tool expects x before y, so longitude is written first. The points run row
    // by row, which is why the answer for node (i, j) is found at i * kNodes2 + j.
    std::string input;
    for (int i = 0; i < G::kNodes1; ++i)
        for (int j = 0; j < G::kNodes2; ++j) input += LegacyTest::Number(G::B(j)) + " " + LegacyTest::Number(G::A(i)) + "\n";
    const Source fixtures[] = {{"dsbb", "degrees", "binary", SurferGrid(), "gdal.grd"},
                               {"gtx", "degrees", "binary", GtxGrid(true), "gdal.gtx"}};
    for (const Source& s : fixtures) {
        const std::string path = Describe(s);
        CGeoidModel model;
        ASSERT_EQ(Load(model, path), 1) << s.name;
        const auto rows = OrvTest::RunToolOnLines("gdallocationinfo -valonly -geoloc " + path, input);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(G::kNodes1 * G::kNodes2)) << s.name;
        for (int i = 0; i < G::kNodes1; ++i)
            for (int j = 0; j < G::kNodes2; ++j) {
                const auto& row = rows[static_cast<std::size_t>(i * G::kNodes2 + j)];
                ASSERT_EQ(row.size(), 1U) << s.name << " " << i << "," << j;
                EXPECT_NEAR(model.GridData()->GetNodeValue(i, j), row[0], 1e-4) << s.name << " " << i << "," << j;
            }
    }
}

// PROJ's vertical grid shift over the GTX fixture against the heights of the
// model file converted from it, at a fixed-seed sample inside the grid.
TEST_F(SourceGrids, GtxFixtureHeightsMatchVgridshift) {
    if (!LegacyTest::RequireTool("cct", "proj-bin")) return;
    const std::string path = Describe({"gtx", "degrees", "binary", GtxGrid(true), "cct.gtx"});
    CGeoidModel model;
    ASSERT_EQ(Load(model, path), 1);
    const std::string saved = world_.folders.Other("models") + "/cct.model";
    ASSERT_GT(model.SaveModelFile(saved.c_str(), nullptr, 10, nullptr), 0);
    CGeoidModel reopened(40, 0, 10, nullptr, 0.0, 0.0, 0);
    ASSERT_EQ(reopened.OpenModelFile(-1, -1, saved.c_str(), 0.0, 0.0, 10), 1);

    // The fixed seed makes a failing point come up again on the next run with the same standard
    // library. The ranges match the fixture's box, so no sample needs a value from outside the
    // grid.
    std::mt19937_64 random(163);
    std::uniform_real_distribution<double> latitudes(50.0, 52.0), longitudes(10.0, 11.0);
    std::vector<std::pair<double, double>> points;
    std::string input;
    for (int k = 0; k < 300; ++k) {
        const double lat = latitudes(random), lon = longitudes(random);
        points.emplace_back(lat, lon);
        // cct reads longitude, latitude, height and time. With a height of 0 the third output
        // column is the grid value itself.
        input += LegacyTest::Number(lon) + " " + LegacyTest::Number(lat) + " 0 0\n";
    }
    // PROJ's vgridshift uses a multiplier of -1 unless told otherwise, so +multiplier=1 is needed
    // for the result to have the sign of GetHeight.
    const auto rows = OrvTest::RunToolOnLines("cct -d 9 +proj=vgridshift +grids=" + path + " +multiplier=1", input);
    ASSERT_EQ(rows.size(), points.size());
    double worst = 0.0;
    for (std::size_t k = 0; k < points.size(); ++k) {
        ASSERT_GE(rows[k].size(), 3U);
        const double h = reopened.GetHeight(points[k].first, points[k].second, 0.0);
        EXPECT_NEAR(h, rows[k][2], 1e-4) << points[k].first << " " << points[k].second;
        worst = LegacyTest::Worse(worst, std::fabs(h - rows[k][2]));
    }
    // Puts the largest difference into the test report, so a slow drift towards the 1e-4 limit can
    // be seen while the test still passes.
    RecordProperty("worst_difference_m", std::to_string(worst));
}

}  // namespace
