// The survey-line corridor model: the record parsers, the extension codes,
// the line bookkeeping and, against the in-memory engine, the conversion
// project, the written lines and corridor, the surface and its heights, and
// the reading of an existing project.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "legacy_geodesy/geoid/GeoidLine.h"
#include "platform/cad_engine/CadEngine.h"
#include "platform/cad_engine/CadEngineTesting.h"
#include "platform/ui/MessageBoxRecorder.h"
#include "survey_lines/lines/SurveyLine.h"
#include "tests/project/support/LogCapture.h"
#include "tests/support/TestFolder.h"

namespace {

namespace Engine = Orv::Platform::CadEngine::Testing;

// ---------------------------------------------------------------- parsers

TEST(GeoidLineRecords, XyzRecordsReadUpToFiveNumbers) {
    // Reading stops at the first token that is not a plain finite decimal number. The fields
    // before it are kept and the rest become 0, so "1 2 inf 4" gives 1, 2 and zeros, and the 4 is
    // never reached. Hexadecimal, a double sign and an overflow such as 1e999 stop it in the same
    // way, and numbers after the fifth are ignored.
    const struct {
        const char* text;
        GeoidLinePoint want;
    } cases[] = {
        {"100.5 200.25 -3.5 1500 12", {100.5, 200.25, -3.5, 1500, 12}},
        {"  1 2 3 4 5 6 7", {1, 2, 3, 4, 5}},
        {"1\t2\t3\r\n", {1, 2, 3, 0, 0}},
        {"1 2", {1, 2, 0, 0, 0}},
        {"+1.5e2 -2E-1 3", {150, -0.2, 3, 0, 0}},
        {"", {}},
        {"abc 1 2", {}},
        {"1 2 inf 4", {1, 2, 0, 0, 0}},
        {"1 nan 3", {1, 0, 0, 0, 0}},
        {"0x10 5", {}},
        {"1 -0x2 3", {1, 0, 0, 0, 0}},
        {"1 +-2 3", {1, 0, 0, 0, 0}},
        {"1 1e999 3", {1, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        GeoidLinePoints points;
        // Distinct non-zero starting values make the shift visible. They also show that fields
        // missing from the text are cleared and do not keep the last record's values.
        points.current = {9, 8, 7, 6, 5};
        points.count = 4;
        // Even an empty or unreadable record is accepted and counted, so a caller cannot use the
        // result to tell bad text from good.
        EXPECT_TRUE(CGeoidLine::ParseXyzRecord(c.text, points)) << c.text;
        EXPECT_EQ(points.count, 5) << c.text;
        EXPECT_EQ(points.previous.x, 9) << "the current point moves into the previous: " << c.text;
        EXPECT_EQ(points.previous.width, 5) << c.text;
        EXPECT_EQ(points.current.x, c.want.x) << c.text;
        EXPECT_EQ(points.current.y, c.want.y) << c.text;
        EXPECT_EQ(points.current.z, c.want.z) << c.text;
        EXPECT_EQ(points.current.kp, c.want.kp) << c.text;
        EXPECT_EQ(points.current.width, c.want.width) << c.text;
    }
}

TEST(GeoidLineRecords, KpRecordsTakeTheirFieldsByPosition) {
    // Counted from one, field 3 is the kp, 4 the line number, and 7 to 9 are x, y and z. The
    // others are skipped by position but must still be numbers: the "x" in fifth place ends the
    // reading, so the coordinates after it stay 0.
    const struct {
        const char* text;
        double kp, line, x, y, z;
    } cases[] = {
        {"11 12 1250.5 7 15 16 400000.25 6000000.5 -12.5", 1250.5, 7, 400000.25, 6000000.5, -12.5},
        {"11 12 1250.5 7 15 16 400000.25 6000000.5 -12.5 99 98", 1250.5, 7, 400000.25, 6000000.5, -12.5},
        {"11 12 1250.5 7 15 16 400000.25", 1250.5, 7, 400000.25, 0, 0},
        {"11 12 3", 3, 0, 0, 0, 0},
        {"11 12 3 4 x 16 17 18 19", 3, 4, 0, 0, 0},
        {"", 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        GeoidLinePoints points;
        // KP records carry no width. The 3 has to move into the previous point while the current
        // one is set to 0.
        points.current.width = 3;
        EXPECT_TRUE(CGeoidLine::ParseKpRecord(c.text, points)) << c.text;
        EXPECT_EQ(points.current.kp, c.kp) << c.text;
        EXPECT_EQ(points.further, c.line) << c.text;
        EXPECT_EQ(points.current.x, c.x) << c.text;
        EXPECT_EQ(points.current.y, c.y) << c.text;
        EXPECT_EQ(points.current.z, c.z) << c.text;
        EXPECT_EQ(points.current.width, 0) << c.text;
        EXPECT_EQ(points.previous.width, 3) << c.text;
    }
}

TEST(GeoidLineRecords, SzRecordsOverEveryTag) {
    // The name and the points carry over from one record to the next, so the order of the calls
    // below matters. Only SZ2070 returns true, after the kp and the positions have been set by
    // earlier records.
    GeoidSzName name;
    GeoidLinePoints points;
    struct Step {
        const char* text;
        bool result;
    };
    // One stream through every tag, checked after each record.
    EXPECT_FALSE(CGeoidLine::ParseSzRecord("SZ0000 ignored", name, points));
    EXPECT_STREQ(name.name, "");
    EXPECT_FALSE(CGeoidLine::ParseSzRecord("SZ0001 LINE A\r\n", name, points));
    // The tag stays part of the name, while the carriage return and line feed are cut off.
    EXPECT_STREQ(name.name, "SZ0001 LINE A");
    EXPECT_FALSE(CGeoidLine::ParseSzRecord("SZ0003 42", name, points));
    EXPECT_EQ(name.value, 42);
    EXPECT_FALSE(CGeoidLine::ParseSzRecord("SZ0003 99999999999", name, points));
    EXPECT_EQ(name.value, 0) << "a value out of range is no number";
    EXPECT_FALSE(CGeoidLine::ParseSzRecord("SZ0100 REMARK", name, points));
    // A remark is joined to the name with two blanks between them and does not replace it.
    EXPECT_STREQ(name.name, "SZ0001 LINE A  SZ0100 REMARK");
    EXPECT_FALSE(CGeoidLine::ParseSzRecord("SZ2051 125000", name, points));
    // The kp arrives as a whole number in units of 1/100000, so 125000 becomes 1.25. One record
    // sets it for both points.
    EXPECT_DOUBLE_EQ(points.previous.kp, 1.25);
    EXPECT_DOUBLE_EQ(points.current.kp, 1.25);
    // Coordinates come in hundredths. The first pair goes to the previous point and the second to
    // the current one, so 100 200 300 400 gives (1, 2) and (3, 4).
    EXPECT_FALSE(CGeoidLine::ParseSzRecord("SZ2060 100 200 300 400", name, points));
    EXPECT_DOUBLE_EQ(points.previous.x, 1);
    EXPECT_DOUBLE_EQ(points.previous.y, 2);
    EXPECT_DOUBLE_EQ(points.current.x, 3);
    EXPECT_DOUBLE_EQ(points.current.y, 4);
    EXPECT_EQ(points.previous.width, 2.0);
    EXPECT_EQ(points.current.width, 4.0);
    // The height is the second number, also in hundredths: -1234 becomes -12.34 for both points.
    // The leading 7 does not enter it.
    EXPECT_TRUE(CGeoidLine::ParseSzRecord("SZ2070 7 -1234", name, points));
    EXPECT_DOUBLE_EQ(points.previous.z, -12.34);
    EXPECT_DOUBLE_EQ(points.current.z, -12.34);
    EXPECT_EQ(points.count, 0) << "SZ records set both points themselves";

    // The last entry shows that the tag alone decides the result: SZ2070 without any numbers still
    // returns true. A tag cut short or with other letters is ignored.
    const Step others[] = {{"SZ9999 1 2 3", false}, {"SZ20", false}, {"XY2070 1 2", false}, {"", false},
                           {"SZ2070", true}};
    for (const auto& s : others) EXPECT_EQ(CGeoidLine::ParseSzRecord(s.text, name, points), s.result) << s.text;
    EXPECT_STREQ(name.name, "SZ0001 LINE A  SZ0100 REMARK") << "other tags change nothing";
    // A null record is refused like an unknown tag.
    EXPECT_EQ(CGeoidLine::ParseSzRecord(nullptr, name, points), false);
}

TEST(GeoidLineRecords, SzNamesStayInsideTheirField) {
    GeoidSzName name;
    GeoidLinePoints points;
    // The record is 7 + 400 = 407 characters long. The name field holds 255 and the terminator, so
    // the tail is dropped.
    const std::string longRecord = "SZ0001 " + std::string(400, 'N');
    CGeoidLine::ParseSzRecord(longRecord.c_str(), name, points);
    EXPECT_EQ(std::string(name.name), longRecord.substr(0, 255));
    // Each remark appends to a full name: it stays at 255 characters.
    for (int i = 0; i < 3; ++i) {
        CGeoidLine::ParseSzRecord(("SZ0100 " + std::string(300, 'R')).c_str(), name, points);
        EXPECT_EQ(std::strlen(name.name), 255u);
        EXPECT_EQ(name.name[255], '\0');
    }
    // Starting again from a short name tests the partial fit: 5 characters, two blanks and a
    // 307-character remark make 314, of which the first 255 are kept.
    std::memset(name.name, 0, sizeof name.name);
    std::strcpy(name.name, "SHORT");
    CGeoidLine::ParseSzRecord(("SZ0100 " + std::string(300, 'R')).c_str(), name, points);
    EXPECT_EQ(std::string(name.name), ("SHORT  SZ0100 " + std::string(300, 'R')).substr(0, 255));
}

TEST(GeoidLineFormats, CodeFromTheExtension) {
    // The extension is what follows the last dot within the last path component. Both slashes
    // separate folders on any platform and letter case does not count, so "dir.txt/lines" has no
    // extension and "points.CSV" gives 35.
    const struct {
        const char* path;
        int code;
    } cases[] = {{"lines.txt", 30},          {"C:\\data\\lines.dat", 30}, {"model.pro", 31},
                 {"/data/model.orv", 32},    {"MODEL.GEOID", 33},         {"survey.sz", 34},
                 {"points.csv", 35},         {"points.CSV", 35},          {"lines", -1},
                 {"lines.xyz", -1},          {"dir.txt/lines", -1},       {"dir.txt\\lines", -1},
                 {"dir.v2/model.geoid", 33}, {"", -1},                    {"trailing.", -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(CGeoidLine::FormatFromPath(c.path), c.code) << c.path;
        // The constructor sets the code from the path alone. None of these files has to exist.
        EXPECT_EQ(CGeoidLine(c.path).formatCode, c.code) << c.path;
    }
}

// ---------------------------------------------------------------- lines

// A straight line of `sections` equal sections from (x0, y0) along +x.
void FillLine(CGeoidLine& model, int i, double x0, double y0, int sections, double step = 10.0, double z = 4.0) {
    GeoidLinePoints points;
    // The loop adds one point more than there are sections: the first point only opens the line,
    // and each later one closes a section. Three sections therefore take four points.
    for (int k = 0; k <= sections; ++k) {
        points.current = {x0 + k * step, y0, z, k * step, 2.0};
        ASSERT_TRUE(model.AddPointToLine(i, points, 2));
    }
}

SectionPoint StartOf(const CSurveyLine& line, int c) {
    SectionPoint p;
    // GetSection takes a null pointer for an output the caller does not want. Here only the start
    // point is asked for.
    line.GetSection(c, &p, nullptr, nullptr, nullptr, nullptr, nullptr);
    return p;
}

SectionPoint EndOf(const CSurveyLine& line, int c) {
    SectionPoint p;
    line.GetSection(c, nullptr, &p, nullptr, nullptr, nullptr, nullptr);
    return p;
}

TEST(GeoidLineLines, NamesAndPropertiesOfNewLines) {
    CGeoidLine model("m.txt");
    ASSERT_TRUE(model.CreateLines(3));
    const struct {
        int i;
        const char* name;
        int second;
    } want[] = {{0, "Left / Right", 10}, {1, "Center Line ", 11}, {2, "Right / Left", 10}};
    // The trailing blank in "Center Line " is part of the name in memory. The second attribute
    // tells the centre line, 11, from the outer ones, 10.
    for (const auto& w : want) {
        EXPECT_EQ(model.Line(w.i)->name, w.name);
        EXPECT_EQ(model.Line(w.i)->description, "");
        EXPECT_EQ(model.Line(w.i)->kind, 2);
        EXPECT_EQ(model.Line(w.i)->attribute1, -1);
        EXPECT_EQ(model.Line(w.i)->attribute2, w.second);
    }
    // Creating lines again replaces the earlier set. A single line is named as the centre line
    // although it has index 0.
    ASSERT_TRUE(model.CreateLines(1));
    EXPECT_EQ(model.LineCount(), 1);
    EXPECT_EQ(model.Line(0)->name, "Center Line ");
    // A count above three is cut to three and still succeeds, while zero is refused.
    EXPECT_TRUE(model.CreateLines(7));
    EXPECT_EQ(model.LineCount(), 3);
    EXPECT_FALSE(model.CreateLines(0));
    EXPECT_TRUE(model.ReleaseLines());
    EXPECT_EQ(model.Line(0), nullptr);
    // Without lines the answer is -1, which keeps "nothing there" apart from the 0 given when the
    // lines have sections.
    EXPECT_EQ(model.HasNoSections(), -1);
    EXPECT_FALSE(model.IsValid());
}

TEST(GeoidLineLines, TwoLinesGiveARightLineAndACentreThroughTheMidpoints) {
    CGeoidLine model("m.txt");
    ASSERT_TRUE(model.CreateLines(2));
    FillLine(model, 0, 0, 0, 3);
    GeoidLinePoints points;
    // The second line: three sections, heights rising, wider.
    for (int k = 0; k <= 4; ++k) {
        // Five points give four sections, one more than the first line has, so PrepareLines has
        // something to cut.
        points.current = {k * 10.0, 20.0, 10.0 + k, k * 10.0, 6.0};
        model.AddPointToLine(1, points, 2);
    }
    // PrepareLines moves the second line to index 2 and builds a new centre at index 1, so the
    // line numbers used while reading no longer hold after it.
    ASSERT_TRUE(model.PrepareLines());
    EXPECT_EQ(model.LineCount(), 3);
    const CSurveyLine& right = *model.Line(2);
    EXPECT_EQ(StartOf(right, 0).y, 20.0) << "the second line read is the right line";
    EXPECT_EQ(right.SectionCount(), 3) << "cut to the shorter line";
    const CSurveyLine& centre = *model.Line(1);
    EXPECT_EQ(centre.name, "Center Line ");
    ASSERT_EQ(centre.SectionCount(), 3);
    for (int c = 0; c < 3; ++c) {
        const SectionPoint s = StartOf(centre, c), e = EndOf(centre, c);
        EXPECT_DOUBLE_EQ(s.x, c * 10.0);
        EXPECT_DOUBLE_EQ(s.y, 10.0);
        // The heights are means of the two outer lines. For section 1 the start is (4 + 11) / 2 =
        // 7.5 and the end is (4 + 12) / 2 = 8.
        EXPECT_DOUBLE_EQ(s.z, (4.0 + 10.0 + c) / 2);
        EXPECT_DOUBLE_EQ(e.x, (c + 1) * 10.0);
        EXPECT_DOUBLE_EQ(e.z, (4.0 + 11.0 + c) / 2);
        double w1 = 0, w2 = 0;
        centre.GetSection(c, nullptr, nullptr, nullptr, nullptr, &w1, &w2);
        // The centre's width is the mean as well: (2 + 6) / 2 = 4 at both ends.
        EXPECT_DOUBLE_EQ(w1, 4.0);
        EXPECT_DOUBLE_EQ(w2, 4.0);
    }
    EXPECT_EQ(model.HasNoSections(), 0);
}

TEST(GeoidLineLines, ThreeLinesInAnyOrderPutTheNearestToTheCentroidInTheMiddle) {
    const double ys[3] = {0.0, 7.0, 20.0};  // the centroid is at 9: the line at 7 is the centre
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    // The centre has to come out the same for all six reading orders. The distances to the
    // centroid at 9 are 9, 2 and 11, so the line at 7 wins wherever it was read.
    for (const auto& order : orders) {
        CGeoidLine model("m.txt");
        ASSERT_TRUE(model.CreateLines(3));
        for (int i = 0; i < 3; ++i) FillLine(model, i, 0, ys[order[i]], 2);
        ASSERT_TRUE(model.PrepareLines());
        EXPECT_EQ(StartOf(*model.Line(1), 0).y, 7.0) << order[0] << order[1] << order[2];
        EXPECT_EQ(model.FindCenterIndex(), 1);
    }
}

TEST(GeoidLineLines, SwapAndSectionLimitBounds) {
    CGeoidLine model("m.txt");
    EXPECT_FALSE(model.SwapLines(0, 0)) << "no lines";
    ASSERT_TRUE(model.CreateLines(3));
    // Lines of 4, 2 and 1 sections can be told apart by their counts, which lets the checks below
    // see where a swap has put them.
    FillLine(model, 0, 0, 0, 4);
    FillLine(model, 1, 0, 5, 2);
    FillLine(model, 2, 0, 9, 1);
    const struct {
        int a, b;
        bool ok;
    } swaps[] = {{0, 0, true}, {0, 3, false}, {3, 0, false}, {-1, 1, false}, {2, 2, true}};
    // Only indices 0 to 2 are accepted. Swapping a line with itself succeeds and changes nothing.
    for (const auto& s : swaps) EXPECT_EQ(model.SwapLines(s.a, s.b), s.ok) << s.a << "," << s.b;
    ASSERT_TRUE(model.SwapLines(0, 2));
    EXPECT_EQ(model.Line(0)->SectionCount(), 1);
    EXPECT_EQ(model.Line(2)->SectionCount(), 4);
    // The second swap restores the order, since the limits below expect 4, 2 and 1 sections.
    ASSERT_TRUE(model.SwapLines(0, 2));

    // The limit is an index, held for each line between 0 and its last section. A limit of 10
    // gives 3, 1 and 0 for lines of 4, 2 and 1 sections, and -5 gives 0 for all of them. The
    // returned value is the one of the line at index 1.
    const struct {
        int n;
        int want[3];
    } limits[] = {{0, {0, 0, 0}}, {1, {1, 1, 0}}, {3, {3, 1, 0}}, {10, {3, 1, 0}}, {-5, {0, 0, 0}}};
    for (const auto& l : limits) {
        EXPECT_EQ(model.SetSectionLimit(l.n), l.want[1]) << l.n;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(model.Line(i)->CurrentSection(), l.want[i]) << l.n << " line " << i;
    }
    ASSERT_TRUE(model.CreateLines(1));
    EXPECT_EQ(model.FindCenterIndex(), 0);
    // One line needs no building: the line itself serves as the centre, so the call reports
    // success.
    EXPECT_EQ(model.BuildCenterLine(), 1);
    EXPECT_FALSE(model.IsValid()) << "the one line has no sections";
    // Index 1 was valid with three lines and is refused now that only one exists.
    EXPECT_FALSE(model.AddPointToLine(1, GeoidLinePoints{}, 1));
}

// ---------------------------------------------------------------- the engine

class GeoidLineEngine : public ::testing::Test {
protected:
    void SetUp() override {
        // The engine keeps its state outside the models. It is cleared before and after each test
        // so that records and locks do not carry over.
        Engine::Reset();
        std::filesystem::create_directories(temp_);
        const char* old = std::getenv("TMPDIR");
        hadTemp_ = old != nullptr;
        // The old value is copied before setenv runs, because the pointer from getenv may not
        // survive a change to that variable.
        if (old) oldTemp_ = old;
        setenv("TMPDIR", temp_.c_str(), 1);
        char cwd[4096] = {};
        if (getcwd(cwd, sizeof cwd)) oldFolder_ = cwd;
        // Working inside the test folder lets a test see whether a model touches files in the
        // current folder.
        ASSERT_EQ(chdir(folder_.Path().c_str()), 0);
    }
    void TearDown() override {
        if (!oldFolder_.empty()) (void)chdir(oldFolder_.c_str());
        // A test run that started without TMPDIR must end without it. Setting it to an empty
        // string would not be the same.
        if (hadTemp_) setenv("TMPDIR", oldTemp_.c_str(), 1);
        else unsetenv("TMPDIR");
        Engine::Reset();
    }

    std::string File(const std::string& name) const { return folder_.File(name); }

    // Three straight lines 10 apart along the local x axis, turned by 30
    // degrees about (1000, 2000), each of two sections at height 4.
    static void Turned(double u, double v, double& x, double& y) {
        // The turn keeps coordinates from lining up with the axes, so a mix-up of x and y or of a
        // sign shows. For example, u = 10 and v = 0 gives about (1008.66, 2005).
        const double a = 30.0 * M_PI / 180.0;
        x = 1000.0 + u * std::cos(a) - v * std::sin(a);
        y = 2000.0 + u * std::sin(a) + v * std::cos(a);
    }
    static void FillThree(CGeoidLine& model) {
        ASSERT_TRUE(model.CreateLines(3));
        for (int i = 0; i < 3; ++i) {
            GeoidLinePoints points;
            for (int k = 0; k <= 2; ++k) {
                double x = 0, y = 0;
                Turned(k * 10.0, i * 5.0, x, y);
                points.current = {x, y, 4.0, k * 10.0, 1.0};
                model.AddPointToLine(i, points, 2);
            }
        }
    }

    std::vector<TMPointInfo> Vertices(CTMProjectFile& project, int set) {
        std::vector<TMPointInfo> out;
        const int n = project.GetVertexCount(set);
        // The engine numbers vertices from 1 up to and including the count.
        for (int i = 1; i <= n; ++i) {
            TMPointInfo p;
            EXPECT_TRUE(project.GetSetPoint(set, p, i));
            out.push_back(p);
        }
        return out;
    }
    std::vector<int> SetsOnLayer(CTMProjectFile& project, int layer) {
        std::vector<int> sets;
        for (int r = 1; r <= project.GetObjectCount(); ++r) {
            TMRecordInfo info;
            // The sets are returned in record order, so a test can match them by index with the
            // order in which the lines were written. Records whose lookup fails are skipped.
            if (project.GetRecord(r, info) && info.type == TMRecordTypes::kSetType && info.layer == layer)
                sets.push_back(r);
        }
        return sets;
    }

    // This has to stay declared above temp_, whose initialiser calls folder_.Path(). Members are
    // initialised in the order they are declared.
    OrvTest::TestFolder folder_{"geoid_line"};
    std::filesystem::path temp_ = folder_.Path() / "tmp";
    Orv::Platform::MessageBoxRecorder boxes_;
    std::string oldFolder_, oldTemp_;
    bool hadTemp_ = false;
};

TEST_F(GeoidLineEngine, ConversionProjectHasAUniqueFileAndLeavesTheCurrentFolderAlone) {
    // The file stands in the current folder under a name a conversion project might use. Its
    // content must be the same after the models have come and gone.
    std::ofstream(File("CONVERT.PRO")) << "a user's file";
    std::string first, second;
    {
        CGeoidLine a("lines.txt");
        ASSERT_TRUE(a.OpenCreate(nullptr, 0));
        first = a.ConversionProjectPath();
        EXPECT_EQ(std::filesystem::path(first).parent_path(), temp_);
        EXPECT_TRUE(a.IsOpen());
        EXPECT_TRUE(a.OpenCreate(nullptr, 0)) << "open already";
        // Opening again keeps the project already made and does not leave a second temporary file
        // behind.
        EXPECT_EQ(a.ConversionProjectPath(), first);
        // Two models alive at once must not share a path, or releasing one would delete the
        // other's project.
        CGeoidLine b("other.txt");
        ASSERT_TRUE(b.CreateProject());
        second = b.ConversionProjectPath();
        EXPECT_NE(first, second);
        std::ofstream(second) << "held";  // stands for the engine's copy of b's project
    }
    std::ifstream in(File("CONVERT.PRO"));
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "a user's file");
    // The checks come after the inner scope because the files are removed when the models are
    // destroyed.
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(second)) << "each model deletes its own project when released";
}

TEST_F(GeoidLineEngine, ACopyTakesTheValueLayoutAndStartsItsOwnProjectAndLines) {
    CGeoidLine source("source.sz");
    // None of these three has its default value expected by chance: the copy is given another
    // path, and only the source object can supply them.
    source.scale = 0.5;
    source.offset = 2.0;
    source.noDataValue = -1.0;
    ASSERT_TRUE(source.CreateLines(2));
    CGeoidLine copy("copy.txt", source);
    EXPECT_EQ(copy.scale, 0.5);
    EXPECT_EQ(copy.offset, 2.0);
    EXPECT_EQ(copy.noDataValue, -1.0);
    // The new path ends in .txt, which alone would give 30. The 34 of the source's .sz wins.
    EXPECT_EQ(copy.formatCode, 34) << "the source's format fields";
    // The copy has as many lines as the source, here two, with the names of a fresh set.
    EXPECT_EQ(copy.LineCount(), 2);
    EXPECT_EQ(copy.Line(1)->name, "Center Line ");
    ASSERT_NE(copy.Project(), nullptr);
    // The constructor with a source already opens a project, so no CreateProject call is needed.
    EXPECT_TRUE(copy.IsOpen());
    EXPECT_NE(copy.ConversionProjectPath(), source.ConversionProjectPath());
}

TEST_F(GeoidLineEngine, TheTwoLayersAndTheirDescriptions) {
    CGeoidLine model("lines.txt");
    ASSERT_TRUE(model.CreateProject());
    EXPECT_EQ(model.formatCode, 30) << "creating keeps the code of the path";
    CTMProjectFile& project = *model.Project();
    const struct {
        int index;
        const char* name;
        int colour, second;
    } want[] = {{model.SurveyLinesLayer(), "SURVEYLINES", 11, 3}, {model.GeoidPointsLayer(), "GEOIDPOINTS", 9, 1}};
    // A layer is looked up by the index the model reports. Indices start above 0, and -1 means
    // there is no layer.
    for (const auto& w : want) {
        ASSERT_GT(w.index, 0) << w.name;
        TMLayerInfo info;
        info.index = w.index;
        ASSERT_TRUE(project.GetLayerInfo(info));
        EXPECT_STREQ(info.name, w.name);
        EXPECT_EQ(info.colour, w.colour) << w.name;
        EXPECT_EQ(info.secondColour, w.second) << w.name;
        EXPECT_EQ(info.visible, 1) << w.name;
    }
    EXPECT_NE(model.SurveyLinesLayer(), model.GeoidPointsLayer());
    // Closing also drops the path, which is why the format code falls back to -1 together with the
    // layers and the surface.
    model.Close();
    EXPECT_FALSE(model.IsOpen());
    EXPECT_EQ(model.formatCode, -1) << "released: the code of an empty name";
    EXPECT_EQ(model.SurveyLinesLayer(), -1);
    EXPECT_EQ(model.Surface(), -1);
}

TEST_F(GeoidLineEngine, LinesAreWrittenAsNamedRecords) {
    const std::string longName(100, 'L');
    CGeoidLine model("/data/models/NorthSea.txt");
    FillThree(model);
    // The name is made longer than a record name can be, to exercise the cut further down.
    model.Line(0)->name = longName;
    EXPECT_EQ(model.WriteLinesToProject(), 3) << "no project: only counted";
    ASSERT_TRUE(model.CreateProject());
    ASSERT_EQ(model.WriteLinesToProject(), 3);
    CTMProjectFile& project = *model.Project();
    const std::vector<int> sets = SetsOnLayer(project, model.SurveyLinesLayer());
    ASSERT_EQ(sets.size(), 3u);
    // Record names start with the model's file name without folder and extension. "NorthSea - "
    // takes 11 of the 80 characters, so 69 of the 100 letters remain.
    const std::string names[3] = {("NorthSea - " + longName).substr(0, 80), "NorthSea - Center Line ",
                                  "NorthSea - Right / Left"};
    for (int i = 0; i < 3; ++i) {
        TMRecordInfo info;
        ASSERT_TRUE(project.GetRecord(sets[i], info));
        // The engine keeps record names without trailing blanks.
        std::string name = names[i];
        while (name.back() == ' ') name.pop_back();
        EXPECT_EQ(std::string(info.name), name);
        EXPECT_EQ(info.values[0], i == 1 ? 11 : 10);
        const auto vertices = Vertices(project, sets[i]);
        // Neighbouring sections share a point, so two sections give three vertices and not four.
        ASSERT_EQ(vertices.size(), 3u) << "the two sections' ends";
        for (int k = 0; k < 3; ++k) {
            double x = 0, y = 0;
            Turned(k * 10.0, i * 5.0, x, y);
            EXPECT_NEAR(vertices[k].x, x, 1e-9);
            EXPECT_NEAR(vertices[k].y, y, 1e-9);
            EXPECT_EQ(vertices[k].z, 4.0);
        }
    }
    // The lines just written do not count here, nor does a layer that does not exist raise an
    // error.
    EXPECT_EQ(model.CountLayerObjects(-1), 0) << "SET records are no polylines";
    EXPECT_EQ(model.CountLayerObjects(99), 0);
}

TEST_F(GeoidLineEngine, CorridorVerticesAroundTheOuterLines) {
    // The first width pushes the corridor sideways beyond both outer lines, and the second extends
    // it past both ends. Widths of 0 are raised to 0.01, so the outline keeps clear of the lines.
    const struct {
        int left, right;
        double wL, wR;
    } cases[] = {{10, 1, 10, 1}, {0, 0, 0.01, 0.01}};
    for (const auto& c : cases) {
        // Each case starts with an empty engine, or the sets of the case before would be found
        // again on the layer.
        Engine::Reset();
        CGeoidLine model("corridor.txt");
        FillThree(model);
        EXPECT_EQ(model.WriteCorridorToProject(c.left, c.right), 0) << "no project";
        ASSERT_TRUE(model.CreateProject());
        ASSERT_EQ(model.WriteCorridorToProject(c.left, c.right), 1);
        CTMProjectFile& project = *model.Project();
        const std::vector<int> sets = SetsOnLayer(project, model.GeoidPointsLayer());
        ASSERT_EQ(sets.size(), 1u);
        TMRecordInfo info;
        ASSERT_TRUE(project.GetRecord(sets[0], info));
        EXPECT_STREQ(info.name, "corridor - GEOID POINTS");
        EXPECT_EQ(info.values[0], 12);
        // In the lines' own frame: the left line at v = 0, the right at 10;
        // out along the left, the cap, back along the right, the cap.
        const double local[][2] = {{0, -c.wL},         {10, -c.wL},        {20, -c.wL},
                                   {20 + c.wR, -c.wL}, {20 + c.wR, 10 + c.wL}, {20, 10 + c.wL},
                                   {10, 10 + c.wL},    {0, 10 + c.wL},     {-c.wR, 10 + c.wL},
                                   {-c.wR, -c.wL},     {0, -c.wL}};  // closed: the first again
        const auto vertices = Vertices(project, sets[0]);
        ASSERT_EQ(vertices.size(), std::size(local)) << c.left;
        for (std::size_t k = 0; k < vertices.size(); ++k) {
            double x = 0, y = 0;
            Turned(local[k][0], local[k][1], x, y);
            EXPECT_NEAR(vertices[k].x, x, 1e-9) << c.left << " vertex " << k;
            EXPECT_NEAR(vertices[k].y, y, 1e-9) << c.left << " vertex " << k;
        }
        // The model keeps the point number of the first corridor vertex as its surface, so the
        // corridor has to be written before the surface is used.
        EXPECT_EQ(model.Surface(), project.GetSetPointNumber(sets[0], 1));
    }
}

TEST_F(GeoidLineEngine, HeightsFromTheLinkedSurface) {
    CGeoidLine model("corridor.txt");
    // -999 is the answer when no height can be given, and it appears here before any project
    // exists.
    EXPECT_EQ(model.GetHeight(0, 0, 0, 0), -999.0) << "no project";
    EXPECT_FALSE(model.LinkSurface(-1, 45, 100, false));
    FillThree(model);
    ASSERT_TRUE(model.CreateProject());
    // The corridor supplies the points the surface is linked from. They lie at the lines' height
    // of 4, so inside it the surface is flat at 4.
    ASSERT_EQ(model.WriteCorridorToProject(2, 2), 1);
    Engine::LogCalls(true);
    ASSERT_TRUE(model.LinkSurface(-1, 90, 500, true));
    EXPECT_GE(model.Surface(), 0);
    double angle = 0, distance = 0;
    model.Project()->GetLinkSettings(angle, distance);
    EXPECT_DOUBLE_EQ(angle, M_PI / 2) << "degrees passed as radians";
    EXPECT_DOUBLE_EQ(distance, 500);

    double x = 0, y = 0;
    Turned(10, 5, x, y);  // on the centre line, inside the corridor
    // The height is surface times scale plus offset minus reference: 4 * 2 + 1 - 0.5 = 8.5. A
    // scale of 0 counts as 1, giving 4 + 1 - 0.5 = 4.5, while a negative scale is applied as it
    // is.
    const struct {
        double scale, offset, reference, want;
    } rules[] = {{1, 0, 0, 4}, {2, 1, 0.5, 8.5}, {0, 1, 0.5, 4.5}, {-1, 0, 0, -4}};
    for (const auto& r : rules) {
        model.scale = r.scale;
        model.offset = r.offset;
        EXPECT_NEAR(model.GetHeight(0, x, y, r.reference), r.want, 1e-9) << r.scale;
        // The surface height ignores scale, offset and reference, so it stays 4 for all four
        // rules.
        EXPECT_NEAR(model.GetSurfaceHeight(0, x, y, r.reference), 4.0, 1e-9);
    }
    Turned(500, 500, x, y);
    // The marker comes back untouched: the reference of 0.5 is not subtracted, so a caller can
    // compare with -999 exactly.
    EXPECT_EQ(model.GetHeight(0, x, y, 0.5), -999.0) << "outside the surface";

    // Without rebuild an existing surface is taken as it is.
    const int surface = model.Surface();
    // Other link settings are passed, yet the surface number stays the same because no rebuild is
    // asked for.
    ASSERT_TRUE(model.LinkSurface(-1, 10, 10, false));
    EXPECT_EQ(model.Surface(), surface);
}

TEST_F(GeoidLineEngine, ReadingAProjectBackAndItsFailures) {
    // A project of the model's own making, written to a file.
    {
        CGeoidLine model("coast.txt");
        FillThree(model);
        ASSERT_TRUE(model.CreateProject());
        // Creating a project adds layers but no records, and a project without records is not
        // written.
        EXPECT_FALSE(model.WriteProject(File("empty.pro"), false)) << "nothing to write";
        // Reading back needs objects on both layers, so the lines and the corridor are written
        // before the file is saved.
        ASSERT_EQ(model.WriteLinesToProject(), 3);
        ASSERT_EQ(model.WriteCorridorToProject(1, 1), 1);
        ASSERT_TRUE(model.WriteProject(File("coast.pro"), true));
    }
    {
        CGeoidLine model(File("coast.pro"));
        EXPECT_EQ(model.formatCode, 31);
        // Opening a .pro path reads the stored project, and the three lines come back without a
        // call to CreateLines.
        ASSERT_TRUE(model.OpenShared(nullptr, 0));
        EXPECT_TRUE(model.IsOpen());
        ASSERT_EQ(model.LineCount(), 3);
        // The name now includes the prefix added on writing, and the trailing blank is gone
        // because the engine did not store it.
        EXPECT_EQ(model.Line(1)->name, "coast - Center Line");
        EXPECT_EQ(model.Line(1)->SectionCount(), 2);
        EXPECT_EQ(StartOf(*model.Line(0), 0).z, 4.0);
        double x = 0, y = 0;
        Turned(0, 5, x, y);
        EXPECT_NEAR(StartOf(*model.Line(1), 0).x, x, 1e-9);
        model.Close();
    }

    LogCapture log;
    struct Case {
        const char* what;
        std::string path;
        std::string message;
    };
    // A project without the layers, one with them empty, and one locked by another host.
    int lock = 0;
    // The bare engine calls build files the model itself would not make. Each project is closed
    // before the next is created.
    ASSERT_EQ(TM_NewProject(File("bare.pro").c_str(), &lock), TM_OK);
    ASSERT_EQ(TM_WriteProject(1, File("bare.pro").c_str(), &lock), TM_OK);
    ASSERT_EQ(TM_CloseProject(), TM_OK);
    ASSERT_EQ(TM_NewProject(File("empty.pro").c_str(), &lock), TM_OK);
    int index = 0;
    ASSERT_EQ(TM_NewLayer(14, 14, 0, 1, 0, 1, 0, "GEOIDPOINTS", &index), TM_OK);
    ASSERT_EQ(TM_NewLayer(14, 14, 0, 1, 0, 1, 0, "surveylines", &index), TM_OK);
    ASSERT_EQ(TM_WriteProject(1, File("empty.pro").c_str(), &lock), TM_OK);
    ASSERT_EQ(TM_CloseProject(), TM_OK);
    // The copy is a complete project that would open, so the lock alone must cause the failure.
    std::filesystem::copy_file(File("coast.pro"), File("locked.pro"));
    ASSERT_TRUE(Engine::WriteLockFile(File("locked.pro"), "someone", "elsewhere", 1, "Locked"));

    const Case cases[] = {
        {"missing", File("missing.pro"), "Could not find or open project file " + File("missing.pro") + "\n"},
        {"no layers", File("bare.pro"),
         "Could not find layer GEOIDPOINTS\nPlease check or select another project file"},
        {"empty layers", File("empty.pro"),
         "Could not find (enough) objects on layer GEOIDPOINTS\nPlease check or select another project file"},
        {"locked", File("locked.pro"), "Could not open project file " + File("locked.pro") + "\n\nLock Status: "},
    };
    for (const auto& c : cases) {
        // The same model tries twice, first silently and then with a report. A failed read must
        // leave it closed and able to try again.
        CGeoidLine model("x.txt");
        log.lines.clear();
        EXPECT_FALSE(model.ReadProject(c.path, false)) << c.what;
        EXPECT_TRUE(log.lines.empty()) << "silent without report: " << c.what;
        EXPECT_FALSE(model.ReadProject(c.path, true)) << c.what;
        ASSERT_EQ(log.lines.size(), 1u) << c.what;
        EXPECT_EQ(log.lines[0].first, KLog::Error);
        // Only the start is compared, since the text for a locked project goes on with details of
        // the lock.
        EXPECT_EQ(log.lines[0].second.substr(0, c.message.size()), c.message) << c.what;
        EXPECT_FALSE(model.IsOpen()) << c.what;
    }
    // The log still holds the message of the last case, so the locked project has to stay at the
    // end of the table.
    EXPECT_NE(log.lines[0].second.find("(Check also maximum objects setting, if status (0) is not zero)"),
              std::string::npos);
    CGeoidLine model("x.txt");
    // An empty path is refused even when a report is asked for.
    EXPECT_FALSE(model.ReadProject("", true));
}

TEST_F(GeoidLineEngine, LinesFilesAndWriteFailuresAreReported) {
    LogCapture log;
    CGeoidLine model("x.txt");
    // A line exists beforehand, so the count of 0 below shows that a failed opening has released
    // it.
    ASSERT_TRUE(model.CreateLines(1));
    EXPECT_FALSE(model.OpenLinesFile(File("none.txt"), true));
    EXPECT_EQ(model.LineCount(), 0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].second, "Could not read file " + File("none.txt"));
    // No project was created for this model, so writing fails for lack of one and the path is only
    // named in the message.
    EXPECT_FALSE(model.WriteProject(File("out.pro"), true));
    EXPECT_EQ(log.lines.back().second, "Unable to write to file: " + File("out.pro"));

    std::ofstream(File("old.txt")) << "x";
    ASSERT_TRUE(model.CreateLines(1));
    EXPECT_TRUE(model.DeleteLinesFile(File("old.txt"), true));
    EXPECT_FALSE(std::filesystem::exists(File("old.txt")));
    // An empty path names no file and gives false.
    EXPECT_FALSE(model.DeleteLinesFile("", true));
    // A folder that is not empty takes the file's name. An ordinary file delete cannot remove it,
    // which forces the failure without relying on permissions.
    std::filesystem::create_directories(File("busy.txt/inner"));
    EXPECT_FALSE(model.DeleteLinesFile(File("busy.txt"), true));
    EXPECT_EQ(log.lines.back().second, "Could not write file " + File("busy.txt"));
}

}  // namespace
