// The geoid model: construction and paths, the height query by calculation
// function with its limit test, the grid model files it reads and writes,
// and EGM96 from PROJ's data against PROJ's own vertical grid shift.

#include "legacy_geodesy/geoid/GeoidGrid.h"
#include "legacy_geodesy/geoid/GeoidModel.h"
#include "legacy_geodesy_base/geoid/GeoidModelCodes.h"
#include "tests/legacy_geodesy/LegacyOracle.h"
#include "tests/legacy_geodesy/support/GeoidTestWorld.h"
#include "tests/project/support/LogCapture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using LegacyTest::CatalogueText;
using LegacyTest::GeoidTestWorld;

// A recorder of the progress a loader or writer reports.
struct ProgressRecorder : IGeoidProgress {
    // The calls are appended in order and repeats are kept, so a test can compare the whole
    // sequence a loader or writer sent, such as a second 100 at the end.
    void SetRange(int lower, int upper) override { ranges.emplace_back(lower, upper); }
    void SetPosition(int position) override { positions.push_back(position); }
    void PumpPending() override { ++pumps; }
    std::vector<std::pair<int, int>> ranges;
    std::vector<int> positions;
    int pumps = 0;
};

// Builds one catalogue entry. The children decide what a model built with this id finds in the
// list: its name, calculation option, file, format, factor and offset.
std::string GeoidElement(int id, const std::string& children) {
    return "\t<GeoidModel id=\"" + std::to_string(id) + "\" status=\"enabled\">" + children + "</GeoidModel>\r\n";
}

// The length is passed in, so zero bytes inside the data are copied too instead of ending the
// string.
std::string Bytes(const void* data, std::size_t n) { return std::string(static_cast<const char*>(data), n); }

// Appends the value's own bytes in the order the host holds them. The type of the argument sets
// the width in the file, so callers cast with care: 1.0f adds four bytes and 1.0 adds eight.
template <class T>
void Put(std::string& out, T value) {
    out += Bytes(&value, sizeof value);
}

// Appends the value's bytes in reverse, which gives big-endian order on a little-endian host. The
// int32 2 lies in memory as 02 00 00 00 and goes out as 00 00 00 02.
template <class T>
void PutBig(std::string& out, T value) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &value, sizeof b);
    // The test runs before the decrement, so the body sees the last index down to 0 and the
    // unsigned counter never indexes with a wrapped value.
    for (std::size_t i = sizeof b; i-- > 0;) out += static_cast<char>(b[i]);
}

// Creates the folders on the way, as a stream does not. The temporary stream is destroyed at the
// end of its statement, so the bytes are flushed and the file closed before a model opens it.
void WriteFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, not as an error. Tests that go on to
// index into the bytes check the size first.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A model file of code 10: the box in arc-seconds, then the values.
std::string Code10File(const double box[6], const std::vector<float>& values) {
    std::string out;
    // The header is six floats, 24 bytes, in the order minimum, maximum and step of latitude, then
    // the same for longitude. A latitude of 50 is stored as 180000 and a longitude of -10 as
    // -36000, both exact in a float.
    for (int k = 0; k < 6; ++k) Put(out, static_cast<float>(box[k] * 3600.0));
    for (float v : values) Put(out, v);
    return out;
}

// A big-endian GTX file, rows from the south, each from the west.
std::string GtxFile(double lat0, double lon0, double dlat, double dlon, int rows, int columns,
                    const std::vector<float>& values) {
    // Four doubles and two 32-bit counts make a header of 40 bytes, latitude before longitude and
    // rows before columns. The values follow without a gap.
    std::string out;
    PutBig(out, lat0);
    PutBig(out, lon0);
    PutBig(out, dlat);
    PutBig(out, dlon);
    PutBig(out, static_cast<std::int32_t>(rows));
    PutBig(out, static_cast<std::int32_t>(columns));
    for (float v : values) PutBig(out, v);
    return out;
}

// An NRCan file of 50 to 51 north, 0 to 1 east at one degree: its header,
// then from offset 80 the integers 1000, 2000, 3000 and `last`, rows from
// the north.
std::string NrcanFile(double divisor, std::int32_t last) {
    std::string out;
    // The limits are in arc-seconds: 50 * 3600 = 180000 and 51 * 3600 = 183600 for latitude, then
    // 0 and 3600 for longitude. The two steps below are 3600, one degree, which makes 2 x 2 nodes.
    for (std::int32_t v : {180000, 183600, 0, 3600}) Put(out, v);
    for (std::uint16_t v : {3600, 3600, 0, 0}) Put(out, v);
    Put(out, divisor);
    Put(out, std::uint16_t{4});
    // The fields written so far take 16 + 8 + 8 + 2 = 34 bytes. Zeros fill the rest up to offset
    // 80, where the stored integers begin.
    out.resize(80, '\0');
    for (std::int32_t v : {1000, 2000, 3000, last}) Put(out, v);
    return out;
}

// GoogleTest builds a new fixture, and so a new world, for each test. A test writes its catalogue
// before it constructs models by id, because the constructor looks up path, function, factor and
// offset there.
class GeoidModelTest : public ::testing::Test {
protected:
    GeoidModelTest() : world_(0) {}

    // Writes the catalogue with these geoid models (and one level model).
    void Catalogue(const std::string& geoidModels) {
        world_.WriteCatalogue(CatalogueText(
            geoidModels, "\t<LevelModel id=\"1004\" status=\"enabled\"><GeoidName>Level</GeoidName>"
                         "<CalcOption>bilinear</CalcOption><Factor>2</Factor><Offset>0.5</Offset></LevelModel>\r\n"));
    }
    // Gives a path whether or not a file is there. The tests of missing files depend on that.
    std::string File(const std::string& name) const { return world_.folders.Other("models") + "/" + name; }

    GeoidTestWorld world_;
};

// ---------------------------------------------------------------- construction and paths

TEST_F(GeoidModelTest, ConstructionByIdKindAndCombinedCode) {
    Catalogue(GeoidElement(20, "<GeoidName>Twenty</GeoidName><CalcOption>bilinear</CalcOption>"
                               "<GeoidFile>twenty.grd</GeoidFile><Factor>3</Factor><Offset>0.25</Offset>"));
    // The level model's id sits in the high 16 bits and the geoid model's id in the low ones: 1004
    // * 65536 + 20 = 65798164. The kind argument then picks which half the model takes.
    const std::int32_t combined = (1004 << 16) | 20;
    const struct {
        int id, kind;
        int wantId, wantKind;
    } rows[] = {
        {-1, 0, -1, -1},
        {20, 1, 20, 0},      // the id decides the kind up to 1998
        {1004, 0, 1004, 1},
        {5000, 0, GetGeoidModelCode(5000), 0},
        {5000, 1, GetLevelModelCode(5000), 1},
        {combined, 0, 20, 0},
        {combined, 1, 1004, 1},
        {combined, 2, combined, 2},  // another kind keeps the code
    };
    // For 20 and 1004 the kind passed in is deliberately the wrong one, and the id overrules it.
    // For 5000 and for the combined code the kind argument decides.
    for (const auto& r : rows) {
        CGeoidModel model(r.id, r.kind, -1, nullptr, 0.0, 0.0, 0);
        EXPECT_EQ(model.Id(), r.wantId) << r.id << " kind " << r.kind;
        EXPECT_EQ(model.Kind(), r.wantKind) << r.id << " kind " << r.kind;
    }
    // With a valid id, function 0 and offset 5 would answer 5 - 3 = 2. The id of -1 makes the
    // model invalid, so the query returns -999 and leaves the last height untouched.
    CGeoidModel empty(-1, 0, 0, nullptr, 1.0, 5.0, 0);
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(empty.GetHeight(1.0, 2.0, 3.0), -999.0);
    EXPECT_EQ(empty.LastHeight(), 0.0) << "an empty model stores no height";

    // Function -1 and scale 0 leave the choice to the list. Kind 1 selects entry 1004, whose
    // bilinear option becomes function 10, with its factor 2 and offset 0.5.
    CGeoidModel level(combined, 1, -1, nullptr, 0.0, 0.0, 0);
    EXPECT_EQ(level.CalcFunction(), 10);
    EXPECT_EQ(level.Scale(), 2.0);
    EXPECT_EQ(level.Offset(), 0.5);
}

TEST_F(GeoidModelTest, PathsScaleAndOffsetFromTheArgumentsOrTheList) {
    Catalogue(GeoidElement(20, "<GeoidName>Twenty</GeoidName><CalcOption>bilinear</CalcOption>"
                               "<GeoidFile>twenty.grd</GeoidFile><GeoidData>twenty.txt</GeoidData>"
                               "<Factor>3</Factor><Offset>0.25</Offset>"));
    // The calculation function decides where the path comes from, and a scale other than zero
    // keeps the list's factor and offset out. In the last row the offset 7 is dropped along with
    // the zero scale: the two are taken as a pair, from the arguments or from the list.
    const struct {
        int calc;
        const char* path;
        double scale, offset;
        const char* wantPath;
        double wantScale, wantOffset;
    } rows[] = {
        {10, "given.grd", 1.5, 2.0, "twenty.grd", 1.5, 2.0},  // grid models keep the list's GeoidFile
        {11, nullptr, 1.0, 0.0, "twenty.grd", 1.0, 0.0},
        {32, "given.kgf", 1.0, 0.0, "given.kgf", 1.0, 0.0},  // TIN and project models take the given path
        {31, nullptr, 1.0, 0.0, "", 1.0, 0.0},
        {10, nullptr, 0.0, 7.0, "twenty.grd", 3.0, 0.25},  // a zero scale takes both from the list
    };
    for (const auto& r : rows) {
        CGeoidModel model(20, 0, r.calc, r.path, r.scale, r.offset, 0);
        EXPECT_EQ(model.Path(), r.wantPath) << r.calc;
        EXPECT_EQ(model.Scale(), r.wantScale) << r.calc;
        EXPECT_EQ(model.Offset(), r.wantOffset) << r.calc;
    }
    CGeoidModel model(20, 0, 10, nullptr, 1.0, 0.0, 0);
    // The return value is 1 for both selectors, so it does not tell a caller whether the path
    // changed.
    EXPECT_EQ(model.SetModelPath(1, "other.grd"), 1);
    EXPECT_EQ(model.Path(), "other.grd");
    EXPECT_EQ(model.SetModelPath(0, "ignored.grd"), 1);
    EXPECT_EQ(model.Path(), "other.grd") << "selector 0 keeps the path";
}

// The result is the root, an ellipsis and the file name, in the path's own separator style. Where
// no folder lies between root and name, or the path has no root, the name alone is left. Log
// messages use this form, so the other tests build their expected texts with it.
TEST(GeoidModel, ShortenPath) {
    const struct {
        const char* path;
        const char* want;
    } rows[] = {
        {"C:\\file.grd", "file.grd"},
        {"C:\\a\\b\\c.grd", "C:\\...\\c.grd"},
        {"/srv/geoid/models/egm.gtx", "/.../egm.gtx"},
        {"models/egm.gtx", "egm.gtx"},
        {"egm.gtx", "egm.gtx"},
        {"", ""},
    };
    for (const auto& r : rows) EXPECT_EQ(CGeoidModel::ShortenPath(r.path), r.want) << r.path;
}

TEST(GeoidModel, LineParametersKeepTheirLowerBounds) {
    CGeoidModel model;
    int v[5] = {};
    model.GetLineParameters(&v[0], &v[1], &v[2], &v[3], &v[4]);
    EXPECT_EQ(std::vector<int>(v, v + 5), (std::vector<int>{1, 160, 1010, 10, 1}));
    // The second and third values are raised from 50 to 100 and the last two from -3 to 0, while
    // the first is taken as given. Out-of-range input is corrected without an error.
    model.SetLineParameters(0, 50, 50, -3, -3);
    model.GetLineParameters(&v[0], &v[1], &v[2], &v[3], &v[4]);
    EXPECT_EQ(std::vector<int>(v, v + 5), (std::vector<int>{0, 100, 100, 0, 0}));
    model.Clear();
    model.GetLineParameters(&v[0], &v[1], &v[2], &v[3], &v[4]);
    EXPECT_EQ(v[1], 100) << "Reset keeps the reading parameters";
    // Clear leaves the reading parameters as they were set; it takes SetDefaults to bring back
    // 160.
    model.SetDefaults();
    model.GetLineParameters(&v[0], &v[1], &v[2], &v[3], &v[4]);
    EXPECT_EQ(v[1], 160);
}

TEST_F(GeoidModelTest, ManualAndCoefficientModelsWithoutData) {
    Catalogue(GeoidElement(20, "<GeoidName>Twenty</GeoidName>"));
    // Function 0 needs no file: the model counts as open right after construction, and its height
    // is the offset minus the given z, wherever the point lies.
    CGeoidModel manual(20, 0, 0, nullptr, 1.0, 12.5, 0);
    EXPECT_TRUE(manual.IsValid());
    EXPECT_TRUE(manual.IsOpen());
    const struct {
        double x, y, z;
    } points[] = {{0, 0, 0}, {52.1, 4.3, 2.5}, {-89, 179, -10}, {1e6, -1e6, 12.5}};
    // The position is not checked for this function, so even 1e6 gives a height. At z = 2.5 the
    // answer is 12.5 - 2.5 = 10.
    for (const auto& p : points) EXPECT_EQ(manual.GetHeight(p.x, p.y, p.z), 12.5 - p.z);
    const double point[3] = {1.0, 2.0, 3.0};
    // The array does hold a third value, 3.0, but a count of 2 must keep it from being read. With
    // a count of 3 the height is 12.5 - 3 = 9.5.
    EXPECT_EQ(manual.GetHeightOfPoint(point, 2), 12.5) << "z beyond the count reads as 0";
    EXPECT_EQ(manual.GetHeightOfPoint(point, 3), 9.5);
    // What is not finite is no value, never a NaN height.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(manual.GetHeight(0.0, 0.0, nan), -999.0);
    EXPECT_EQ(manual.GetHeight(0.0, 0.0, -inf), -999.0);
    EXPECT_EQ(manual.LastHeight(), -999.0);
    // Here the NaN comes from the model and not from the query. Construction accepts it, so the
    // height query has to catch it.
    CGeoidModel nanOffset(20, 0, 0, nullptr, 1.0, nan, 0);
    EXPECT_EQ(nanOffset.GetHeight(52.1, 4.3, 0.0), -999.0);

    // A coefficient model computes nothing: after another model's height,
    // a query gives no value rather than that height.
    for (int calc : {12, 13, 99}) {
        // The offset of 12.5 is there to be noticed: had the query used the formula of function 0,
        // it would return 12.5. Unlike the model with id -1, these models do store -999 as the
        // last height.
        CGeoidModel model(20, 0, calc, nullptr, 1.0, 12.5, 0);
        EXPECT_FALSE(model.IsValid());
        EXPECT_EQ(model.GetHeight(1.0, 2.0, 0.0), -999.0) << calc;
        EXPECT_EQ(model.LastHeight(), -999.0) << calc;
        EXPECT_EQ(model.OpenModelFile(-1, -1, "x.grd", 0.0, 0.0, -1), 0) << calc;
    }
}

// ---------------------------------------------------------------- grid model files

class GeoidGridFiles : public GeoidModelTest {
protected:
    // None of these entries names a GeoidFile, so the tests hand a path to OpenModelFile. Its last
    // argument is the file format: -1 takes it from the entry's FileOption, and a code such as 17
    // or 19 overrides that. This is how model 30 can read several formats.
    void SetUp() override {
        Catalogue(GeoidElement(30, "<GeoidName>Grid</GeoidName><CalcOption>bilinear</CalcOption>"
                                   "<FileOption>lldlld</FileOption>") +
                  GeoidElement(31, "<GeoidName>Gtx</GeoidName><CalcOption>bilinear</CalcOption>"
                                   "<FileOption>gtx</FileOption>") +
                  GeoidElement(32, "<GeoidName>Plug-in</GeoidName><CalcOption>dll</CalcOption>"
                                   "<CalcFunction>PlaneHeight</CalcFunction><FileOption>geodll</FileOption>"));
    }
    // Latitudes 50 to 55 and longitudes -10 to -5 at 1 degree, value 10 * lat + lon.
    std::string SixBySix() {
        const double box[6] = {50, 55, 1, -10, -5, 1};
        std::vector<float> values;
        for (int r = 0; r < 6; ++r)  // origin corner 0: rows from the north
            for (int c = 0; c < 6; ++c) values.push_back(static_cast<float>(10.0 * (55 - r) + (-10 + c)));
        // Each call writes the same bytes to the same path, so a test may call this more than once
        // and still compare against an unchanged source.
        const std::string path = File("six.grd");
        WriteFile(path, Code10File(box, values));
        return path;
    }
};

TEST_F(GeoidGridFiles, Code10FileOpensAsSixBySixNodes) {
    CGeoidModel model(30, 0, 10, nullptr, 1.0, 0.0, 0);
    // The zero scale in the open call does not turn the heights into zeros: the node at 52, -7
    // still answers 10 * 52 - 7 = 513.
    ASSERT_EQ(model.OpenModelFile(-1, -1, SixBySix().c_str(), 0.0, 0.0, -1), 1);
    const CGeoidGrid& grid = *model.GridData();
    EXPECT_EQ(grid.nodes1, 6);
    EXPECT_EQ(grid.nodes2, 6);
    EXPECT_DOUBLE_EQ(grid.min1, 50.0);
    EXPECT_DOUBLE_EQ(grid.max1, 55.0);
    EXPECT_DOUBLE_EQ(grid.step1, 1.0);
    EXPECT_DOUBLE_EQ(grid.min2, -10.0);
    EXPECT_DOUBLE_EQ(grid.max2, -5.0);
    EXPECT_EQ(grid.originCorner, 0);
    EXPECT_TRUE(model.IsOpen());
    EXPECT_NEAR(model.GetHeight(52.0, -7.0, 0.0), 513.0, 1e-4);
    // The node values form a plane, which bilinear interpolation reproduces between the nodes. The
    // grid gives 525 - 7.5 = 517.5 here, and z = 1 is taken off. The tolerance covers the float
    // storage.
    EXPECT_NEAR(model.GetHeight(52.5, -7.5, 1.0), 516.5, 1e-4);
    EXPECT_EQ(model.GetFileName(), "six.grd");
    // CloseModel(0) drops the open grid, so queries give -999 again. After CloseModel(1) the id is
    // gone as well, and the object is an empty model.
    model.CloseModel(0);
    EXPECT_FALSE(model.IsOpen());
    EXPECT_EQ(model.GetHeight(52.0, -7.0, 0.0), -999.0);
    model.CloseModel(1);
    EXPECT_EQ(model.Id(), -1);
}

TEST_F(GeoidGridFiles, LimitTestMovesWithinOnePercentOfASpacing) {
    CGeoidModel model(30, 0, 10, nullptr, 1.0, 0.0, 0);
    ASSERT_EQ(model.OpenModelFile(-1, -1, SixBySix().c_str(), 0.0, 0.0, -1), 1);
    model.SetReport(true);
    LogCapture log;
    // The spacing is 1 degree, so the tolerance is 0.01 degree. 49.996 is moved to 50, giving 500
    // - 7 = 493, and -4.996 is moved to -5, giving 520 - 5 = 515. An accepted move is not logged.
    EXPECT_NEAR(model.GetHeight(50.0 - 0.004, -7.0, 0.0), 493.0, 1e-4) << "moved onto the minimum";
    EXPECT_NEAR(model.GetHeight(52.0, -5.0 + 0.004, 0.0), 515.0, 1e-4) << "moved onto the maximum";
    EXPECT_TRUE(log.lines.empty());
    // 0.02 degree is past the tolerance. The refusal is also stored, so LastHeight gives -999 and
    // not the height of the query before.
    EXPECT_EQ(model.GetHeight(50.0 - 0.02, -7.0, 0.0), -999.0);
    EXPECT_EQ(model.LastHeight(), -999.0);
    EXPECT_EQ(model.GetHeight(52.0, -4.98, 0.0), -999.0);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].first, KLog::Error);
    EXPECT_EQ(log.lines[0].second, "Coordinate 49.980000 out of limits [50.000000, 55.000000]");
    EXPECT_EQ(log.lines[1].second, "Coordinate -4.980000 out of limits [-10.000000, -5.000000]");
    // The report flag governs the message alone. The point is refused just as before, and the
    // count stays at the two lines logged earlier.
    model.SetReport(false);
    EXPECT_EQ(model.GetHeight(50.0 - 0.02, -7.0, 0.0), -999.0);
    EXPECT_EQ(log.lines.size(), 2u) << "silent without the report flag";
}

TEST_F(GeoidGridFiles, FilesThatDoNotOpen) {
    const std::string shortFile = File("short.grd");
    // One byte less than the 24-byte header of code 10.
    WriteFile(shortFile, std::string(23, '\0'));
    const std::string tooFewValues = File("few.grd");
    {
        const double box[6] = {50, 55, 1, -10, -5, 1};
        // The box declares 6 x 6 = 36 nodes and the file holds 35 values, so the header is
        // readable and the failure comes from the values.
        WriteFile(tooFewValues, Code10File(box, std::vector<float>(35, 1.0f)));
    }
    const std::string ngs = File("ngs.bin");
    {
        std::string bytes;
        for (double v : {50.0, -10.0, 1.0, 1.0}) Put(bytes, v);
        // Two counts and the data kind. The 16 bytes added next are the four floats that 2 x 2
        // nodes need, which leaves the kind as the reason for the refusal.
        for (std::int32_t v : {2, 2, 0}) Put(bytes, v);  // data kind 0
        bytes += std::string(16, '\0');
        WriteFile(ngs, bytes);
    }
    const std::string surfer = File("lines.grd");
    {
        std::string bytes = "DSBB";
        // One grid line in x and four in y. The four floats at the end match that count, so the
        // file is not refused for being short.
        Put(bytes, std::int16_t{1});
        Put(bytes, std::int16_t{4});
        // The factor 1.0 turns the product into a double. Put(bytes, k) would write four bytes
        // instead of eight and shift the rest of the header.
        for (int k = 0; k < 6; ++k) Put(bytes, 1.0 * k);
        bytes += std::string(16, '\0');
        WriteFile(surfer, bytes);
    }
    // The last two rows run with the report flag off and still expect a message: the faults
    // specific to a format are logged regardless of the flag. The row for code 14 uses a file that
    // opens under code 10, so the code is what fails there.
    const struct {
        const char* label;
        std::string path;
        int code;
        bool report;
        std::string message;
    } rows[] = {
        {"shorter than the header", shortFile, 10, true, "Unable to read from file: " + CGeoidModel::ShortenPath(shortFile)},
        {"fewer values than the header says", tooFewValues, 10, true,
         "Unable to read from file: " + CGeoidModel::ShortenPath(tooFewValues)},
        {"no header rule", SixBySix(), 14, true, "Unable to read from file: " + CGeoidModel::ShortenPath(SixBySix())},
        {"missing", File("missing.grd"), 10, true, "Unable to open file: " + CGeoidModel::ShortenPath(File("missing.grd"))},
        {"NGS of another data kind", ngs, 13, false, "Binary format not little-endian " + CGeoidModel::ShortenPath(ngs)},
        {"Surfer of one grid line", surfer, 19, false, "Number of grid lines invalid " + CGeoidModel::ShortenPath(surfer)},
    };
    for (const auto& r : rows) {
        // A new model for each row, so a grid or a flag from one row cannot affect the next.
        CGeoidModel model(30, 0, 10, nullptr, 1.0, 0.0, 0);
        model.SetReport(r.report);
        LogCapture log;
        EXPECT_EQ(model.OpenModelFile(-1, -1, r.path.c_str(), 0.0, 0.0, r.code), 0) << r.label;
        EXPECT_EQ(model.GridData(), nullptr) << r.label;
        // Exactly one line: a failure must not be reported twice on its way out. The assertion
        // also protects the index below it.
        ASSERT_EQ(log.lines.size(), 1u) << r.label;
        EXPECT_EQ(log.lines[0].second, r.message) << r.label;
        EXPECT_EQ(model.GetHeight(52.0, -7.0, 0.0), -999.0) << r.label;
    }
}

// Header values whose arithmetic leaves double range: a divisor that scales
// the stored integers (or the no-data mark) past it, limits and steps whose
// cell arithmetic overflows, and subnormal, zero, negative and NaN patterns.
// Each file is refused at open, and no query gives NaN or an infinity.
TEST_F(GeoidGridFiles, HeadersBeyondDoubleRangeDoNotOpen) {
    // Builds a double from its exact IEEE 754 bits, since a literal cannot tell these NaNs apart.
    // Pattern 1 is the smallest subnormal. The signalling NaN has the top fraction bit clear, and
    // the negative NaN has the sign bit set.
    const auto bits = [](std::uint64_t pattern) { return std::bit_cast<double>(pattern); };
    const double subnormal = bits(1);
    const double largestSubnormal = bits(0x000fffffffffffffULL);
    const double quietNaN = bits(0x7ff8000000000000ULL);
    const double signallingNaN = bits(0x7ff0000000000001ULL);
    const double negativeNaN = bits(0xfff8000000000000ULL);
    const double infinity = std::numeric_limits<double>::infinity();
    const auto nrcan = [](double divisor) { return NrcanFile(divisor, 4000); };
    // 2 x 2 nodes, the last one without a value: a query between them takes
    // the fallback formulas, which multiply two steps.
    const auto surfer = [](double xlo, double xhi, double ylo, double yhi) {
        // Surfer stores the x limits, which are longitudes, before the y limits, while the model's
        // first axis is latitude.
        std::string out = "DSBB";
        Put(out, std::int16_t{2});
        Put(out, std::int16_t{2});
        for (double v : {xlo, xhi, ylo, yhi, 0.0, 1.0}) Put(out, v);
        for (float v : {1.0f, 2.0f, 3.0f, 1.0e30f}) Put(out, v);
        return out;
    };
    const auto gtx = [](double lat0, double lon0, double dlat, double dlon) {
        // The value -88.8888 marks a GTX node without a value, so these files too would reach the
        // fallback formulas if they opened.
        return GtxFile(lat0, lon0, dlat, dlon, 2, 2, {1.0f, 2.0f, 3.0f, -88.8888f});
    };
    const auto ngs = [](double dlat, double dlon) {
        // Data kind 1 and a complete set of four values leave the steps as the one thing wrong
        // with these files.
        std::string out;
        for (double v : {50.0, 0.0, dlat, dlon}) Put(out, v);
        for (std::int32_t v : {2, 2, 1}) Put(out, v);
        for (float v : {1.0f, 2.0f, 3.0f, 4.0f}) Put(out, v);
        return out;
    };
    const auto floats = [](std::initializer_list<float> box) {
        std::string out;
        for (float v : box) Put(out, v);
        // Enough values for the first of its two rows: 0 to 3e38 by 1e38 is 4 nodes and 0 to 1 by
        // 1 is 2, so 8 floats are needed. That file has to be refused for its limits and not for
        // its length.
        for (int k = 0; k < 64; ++k) Put(out, 1.0f);
        return out;
    };
    // Some rows overflow only after a further step. 1.8e-307 is a normal double, but 4000 /
    // 1.8e-307 is about 2e310, past the largest double of about 1.8e308. Likewise 1e305 is finite,
    // but the no-data mark 9999 * 1e305 is not.
    const struct {
        const char* label;
        int code;
        std::string bytes;
    } rows[] = {
        {"nrcan smallest subnormal divisor", 17, nrcan(subnormal)},
        {"nrcan negative subnormal divisor", 17, nrcan(-subnormal)},
        {"nrcan largest subnormal divisor", 17, nrcan(largestSubnormal)},
        {"nrcan tiny divisor: heights beyond double range", 17, nrcan(1.8e-307)},
        {"nrcan huge divisor: no-data mark beyond double range", 17, nrcan(1.0e305)},
        {"nrcan largest divisor", 17, nrcan(std::numeric_limits<double>::max())},
        {"nrcan infinite divisor", 17, nrcan(-infinity)},
        {"nrcan quiet NaN divisor", 17, nrcan(quietNaN)},
        {"nrcan signalling NaN divisor", 17, nrcan(signallingNaN)},
        {"nrcan negative NaN divisor", 17, nrcan(negativeNaN)},
        {"surfer huge latitude limits", 19, surfer(0.0, 1.0, -1.0e200, 1.0e200)},
        {"surfer huge longitude limits", 19, surfer(-1.0e300, 1.0e300, 50.0, 51.0)},
        {"surfer limits past the largest box value", 19, surfer(0.0, 1.0, 0.0, 1.0e16)},
        {"surfer subnormal span", 19, surfer(0.0, 1.0, 0.0, largestSubnormal)},
        {"surfer NaN limit", 19, surfer(0.0, signallingNaN, 50.0, 51.0)},
        {"gtx huge latitude step", 28, gtx(0.0, 0.0, 1.0e200, 1.0)},
        {"gtx huge longitude step", 28, gtx(50.0, 0.0, 1.0, 1.0e300)},
        {"gtx subnormal step", 28, gtx(50.0, 0.0, subnormal, 1.0)},
        {"gtx zero step", 28, gtx(50.0, 0.0, 0.0, 1.0)},
        {"gtx negative step", 28, gtx(50.0, 0.0, 1.0, -1.0)},
        {"gtx NaN step", 28, gtx(50.0, 0.0, negativeNaN, 1.0)},
        {"gtx huge origin", 28, gtx(-1.0e300, 0.0, 1.0, 1.0)},
        {"ngs huge steps", 13, ngs(1.0e200, 1.0e200)},
        {"ngs subnormal step", 13, ngs(1.0, largestSubnormal)},
        {"projected floats at the float limit", 20, floats({0.0f, 3.0e38f, 1.0e38f, 0.0f, 1.0f, 1.0f})},
        {"projected subnormal float step", 20, floats({0.0f, 1.0f, 1.0e-45f, 0.0f, 1.0f, 1.0f})},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.label);
        const std::string path = File("beyond.grd");
        WriteFile(path, r.bytes);
        CGeoidModel model(30, 0, 10, nullptr, 1.0, 0.0, 0);
        model.SetReport(true);
        LogCapture log;
        EXPECT_EQ(model.OpenModelFile(-1, -1, path.c_str(), 0.0, 0.0, r.code), 0);
        EXPECT_EQ(log.lines.size(), 1u);
        // A guard and not an assertion, so that the queries below still run when the message is
        // absent.
        if (!log.lines.empty()) {
            EXPECT_EQ(log.lines[0].second, "Unable to read from file: " + CGeoidModel::ShortenPath(path));
        }
        model.SetReport(false);
        std::vector<std::pair<double, double>> points = {{50.5, 0.5}, {0.0, 0.5}, {50.0, 0.0}};
        // If a file does open against expectation, the queries go to its own corners, its centre
        // and a point inside an edge cell, where bad steps would show. Otherwise the model must
        // also report itself closed.
        if (const CGeoidGrid* g = model.GridData()) {
            points.insert(points.end(), {{g->min1, g->min2},
                                         {g->max1, g->max2},
                                         {(g->min1 + g->max1) / 2, (g->min2 + g->max2) / 2},
                                         {g->min1 + 0.5 * g->step1, g->max2 - 0.25 * g->step2}});
        } else {
            EXPECT_FALSE(model.IsOpen());
        }
        for (const auto& [x, y] : points) {
            const double h = model.GetHeight(x, y, 0.0);
            // NaN fails both halves of this test and so does an infinity, while an ordinary height
            // or the no-value result passes.
            EXPECT_TRUE(h == -999.0 || std::isfinite(h)) << x << ", " << y << ": " << h;
        }
    }
}

// The divisors of stored files: the integers over the divisor (0 meaning 1),
// either sign, and the no-data mark of 9999 in the divisor's units.
TEST_F(GeoidGridFiles, NrcanDivisorsOfStoredFiles) {
    // Stored integers divided by the divisor: 1000 / -100 = -10 at the first node. In the last row
    // 999900 / 100 = 9999 is the no-data mark, so that node answers -999 while the first still
    // gives 10.
    const struct {
        double divisor;
        std::int32_t lastValue;
        double first, last;  // heights at (51, 0) and (50, 1)
    } rows[] = {
        {1000.0, 4000, 1.0, 4.0},
        {0.0, 4000, 1000.0, 4000.0},
        {-100.0, 4000, -10.0, -40.0},
        {100.0, 999900, 10.0, -999.0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.divisor);
        const std::string path = File("nrcan.bin");
        WriteFile(path, NrcanFile(r.divisor, r.lastValue));
        CGeoidModel model(30, 0, 10, nullptr, 1.0, 0.0, 0);
        ASSERT_EQ(model.OpenModelFile(-1, -1, path.c_str(), 0.0, 0.0, 17), 1);
        // The first stored value is the north-west node and the last the south-east one. Both
        // queries fall exactly on a node, so the neighbours add nothing, not even one without a
        // value.
        EXPECT_DOUBLE_EQ(model.GetHeight(51.0, 0.0, 0.0), r.first);
        EXPECT_DOUBLE_EQ(model.GetHeight(50.0, 1.0, 0.0), r.last);
    }
}

// A model factor that takes a stored value past double range gives no
// height rather than an infinity.
TEST_F(GeoidGridFiles, FactorBeyondDoubleRangeGivesNoHeight) {
    CGeoidModel model(30, 0, 10, nullptr, 1.0, 0.0, 0);
    // The factor is finite and the file is sound, so the open succeeds and the overflow shows up
    // in the query: 513 * 1e308 is beyond double range.
    ASSERT_EQ(model.OpenModelFile(-1, -1, SixBySix().c_str(), 1.0e308, 0.0, -1), 1);
    EXPECT_EQ(model.GetHeight(52.0, -7.0, 0.0), -999.0);
    EXPECT_EQ(model.GetHeight(52.5, -7.5, 0.0), -999.0);
}

TEST_F(GeoidGridFiles, VertconGtxTurnsMillimetresIntoMetres) {
    const std::vector<float> values = {1.0f, 2.0f, 3.0f, 4.0f};
    // Both files get the same bytes, so the name alone makes the difference. It also reverses the
    // sign: the stored 4 at 31, -99 becomes -0.004 under the vertcon name and stays 4 under the
    // other.
    for (const char* name : {"vertcon_w.gtx", "plain.gtx"}) {
        const std::string path = File(name);
        WriteFile(path, GtxFile(30.0, -100.0, 1.0, 1.0, 2, 2, values));
        CGeoidModel model(31, 0, 10, nullptr, 1.0, 0.0, 0);
        ASSERT_EQ(model.OpenModelFile(-1, -1, path.c_str(), 1.0, 0.0, -1), 1) << name;
        const bool vertcon = std::string(name).find("vertcon") == 0;
        EXPECT_DOUBLE_EQ(model.GridData()->scale, vertcon ? -0.001 : 1.0) << name;
        EXPECT_NEAR(model.GetHeight(31.0, -99.0, 0.0), vertcon ? -0.004 : 4.0, 1e-9) << name;
        EXPECT_NEAR(model.GetHeight(30.0, -100.0, 0.0), vertcon ? -0.001 : 1.0, 1e-9) << name;
    }
}

// Values set on a grid held in either origin corner, written and read back
// as a model file, answer the same heights.
TEST_F(GeoidGridFiles, SavedGridReadsBackWithTheSameHeights) {
    const std::string gtx = File("source.gtx");
    // The file is filled with zeros, so heights other than zero have to come from SetGridValues.
    WriteFile(gtx, GtxFile(50.0, -10.0, 1.0, 1.0, 6, 6, std::vector<float>(36, 0.0f)));
    // The first source holds its rows from the north and the second from the south. SetGridValues
    // and SaveModelFile each have to respect that order, or the heights would come back mirrored.
    const struct {
        int id;
        std::string source;
    } rows[] = {{30, SixBySix()}, {31, gtx}};
    const double box[6] = {50, 53, 1, -10, -6, 1};  // 4 x 5 nodes
    std::vector<float> values;
    // An uneven sequence, for example 9 % 7 + 3 = 5 for k = 3, so that swapped axes or reversed
    // rows change the heights. A constant or symmetric set could hide that.
    for (int k = 0; k < 20; ++k) values.push_back(static_cast<float>(k * k % 7 + k));
    const double points[][2] = {{50, -10}, {53, -6}, {50, -6}, {53, -10}, {51.25, -8.5}, {52.75, -6.25}};
    for (const auto& r : rows) {
        CGeoidModel model(r.id, 0, 10, nullptr, 1.0, 0.0, 0);
        ASSERT_EQ(model.OpenModelFile(-1, -1, r.source.c_str(), 0.0, 0.0, -1), 1) << r.id;
        // The 4 x 5 box replaces the 6 x 6 extent of the file that was opened, and the return
        // value is the number of nodes set.
        ASSERT_EQ(model.SetGridValues(box, values.data(), 4, 5, -1), 20) << r.id;
        std::vector<double> held;
        // Taken from the grid in memory before it is saved, as the reference for the file read
        // back below. The points are the four corners and two places inside cells.
        for (const auto& p : points) held.push_back(model.GetHeight(p[0], p[1], 0.0));
        const std::string saved = File("saved" + std::to_string(r.id) + ".grd");
        ProgressRecorder progress;
        // The return value counts bytes: a header of 24 and 20 floats of four bytes. Both sources
        // are saved in the layout of code 10, which is why the file is read back with that code
        // even for model 31.
        ASSERT_EQ(model.SaveModelFile(saved.c_str(), nullptr, -1, &progress), 24 + 80) << r.id;
        EXPECT_EQ(progress.positions, (std::vector<int>{0, 100}));

        CGeoidModel back(30, 0, 10, nullptr, 1.0, 0.0, 0);
        ASSERT_EQ(back.OpenModelFile(-1, -1, saved.c_str(), 0.0, 0.0, 10), 1) << r.id;
        for (std::size_t i = 0; i < held.size(); ++i)
            EXPECT_NEAR(back.GetHeight(points[i][0], points[i][1], 0.0), held[i], 1e-5)
                << "origin corner of " << r.source << " at " << points[i][0] << " " << points[i][1];
    }
}

TEST_F(GeoidGridFiles, SaveCutToABox) {
    CGeoidModel model(30, 0, 10, nullptr, 1.0, 0.0, 0);
    ASSERT_EQ(model.OpenModelFile(-1, -1, SixBySix().c_str(), 0.0, 0.0, -1), 1);
    // Steps of 0 leave the spacing to the grid. Latitudes 51 to 53 and longitudes -9 to -6 at 1
    // degree give 3 x 4 nodes, 48 bytes after the header.
    const double inside[6] = {51, 53, 0, -9, -6, 0};
    const std::string cut = File("cut.grd");
    ASSERT_EQ(model.SaveModelFile(cut.c_str(), inside, -1, nullptr), 24 + 3 * 4 * 4);
    CGeoidModel back(30, 0, 10, nullptr, 1.0, 0.0, 0);
    ASSERT_EQ(back.OpenModelFile(-1, -1, cut.c_str(), 0.0, 0.0, 10), 1);
    EXPECT_EQ(back.GridData()->nodes1, 3);
    EXPECT_EQ(back.GridData()->nodes2, 4);
    for (double lat : {51.0, 52.0, 53.0})
        for (double lon : {-9.0, -8.0, -6.0}) EXPECT_NEAR(back.GetHeight(lat, lon, 0.0), 10 * lat + lon, 1e-4);

    // Opens the source again, so the second save starts from the full 6 x 6 grid.
    model.OpenModelFile(-1, -1, SixBySix().c_str(), 0.0, 0.0, -1);
    // Latitude 56 lies beyond the grid's 55. The save returns 0 but leaves a file with a header in
    // it, so the existence of the file says nothing about success.
    const double beyond[6] = {51, 56, 0, -9, -6, 0};
    const std::string refused = File("refused.grd");
    EXPECT_EQ(model.SaveModelFile(refused.c_str(), beyond, -1, nullptr), 0);
    EXPECT_EQ(fs::file_size(refused), 24u) << "nothing after the header";
}

TEST_F(GeoidGridFiles, WriteGridValuesBesideTheGrid) {
    CGeoidModel model(30, 0, 10, nullptr, 1.0, 0.0, 0);
    ASSERT_EQ(model.OpenModelFile(-1, -1, SixBySix().c_str(), 0.0, 0.0, -1), 1);
    std::vector<float> values(36, 2.5f);
    const std::string target = File("values.grd");
    // The result counts the values alone, 144 bytes, although the file also gets the 24-byte
    // header. SaveModelFile, by contrast, includes the header in its count. No length is passed,
    // so the array must hold one float for each node of the open grid.
    EXPECT_EQ(model.WriteGridValues(target.c_str(), values.data()), 36 * 4);
    const std::string bytes = ReadFile(target);
    ASSERT_EQ(bytes.size(), 24u + 36 * 4);
    EXPECT_EQ(bytes.substr(0, 24), ReadFile(SixBySix()).substr(0, 24));
    // An empty path and a null array are both turned down with 0.
    EXPECT_EQ(model.WriteGridValues("", values.data()), 0);
    EXPECT_EQ(model.WriteGridValues(target.c_str(), nullptr), 0);
}

TEST_F(GeoidGridFiles, TextExportOfSevenNodes) {
    // Equal latitude limits make a single row, and longitudes 0 to 6 make seven columns. The
    // values run from -1 to 2 in steps of 0.5.
    const double box[6] = {50, 50, 1, 0, 6, 1};
    std::vector<float> values;
    for (int k = 0; k < 7; ++k) values.push_back(0.5f * static_cast<float>(k) - 1.0f);
    const std::string path = File("seven.grd");
    WriteFile(path, Code10File(box, values));
    CGeoidModel model(30, 0, 10, nullptr, 1.0, 0.0, 0);
    ASSERT_EQ(model.OpenModelFile(-1, -1, path.c_str(), 0.0, 0.0, -1), 1);
    ProgressRecorder progress;
    ASSERT_EQ(model.ExportText(&progress), 7);
    // The export names its file by adding .txt to the model's path. It lists the six box numbers
    // first, then the values, whose numbering starts again at 1.
    const std::string text = ReadFile(path + ".txt");
    EXPECT_EQ(text,
              "000000000001    50.000000000000\n"
              "000000000002    50.000000000000\n"
              "000000000003     1.000000000000\n"
              "000000000004     0.000000000000\n"
              "000000000005     6.000000000000\n"
              "000000000006     1.000000000000\n"
              "000000000001    -1.000000\n"
              "000000000002    -0.500000\n"
              "000000000003     0.000000\n"
              "000000000004     0.500000\n"
              "000000000005     1.000000\n"
              "000000000006     1.500000\n"
              "000000000007     2.000000\n");
    EXPECT_EQ(progress.ranges, (std::vector<std::pair<int, int>>{{-10, 100}}));
    // After the opening 0 comes the truncated percentage for each node, 100 / 7 = 14, 200 / 7 = 28
    // and so on to 700 / 7 = 100, and then a closing 100.
    EXPECT_EQ(progress.positions, (std::vector<int>{0, 14, 28, 42, 57, 71, 85, 100, 100}));
}

TEST_F(GeoidGridFiles, PlugInSampledIntoASurferGrid) {
    const std::string library = world_.folders.PlugIns() + "/geoid_plane.so";
    fs::copy_file(std::string(ORV_TEST_GEOID_PLUGINS) + "/geoid_plane.so", library);
    CGeoidModel model(32, 0, 1, nullptr, 1.0, 0.0, 0);
    ASSERT_EQ(model.OpenModelFile(-1, -1, library.c_str(), 0.0, 0.0, -1), 1);
    CGeoidDLL& dll = *model.DllData();
    // Entry 32 names no range function, so the test sets the sampling area by hand. The limits,
    // steps, node counts and the total must agree: 3 latitudes by 4 longitudes is 12.
    dll.min1 = 50, dll.max1 = 52, dll.step1 = 1, dll.nodes1 = 3;
    dll.min2 = 3, dll.max2 = 6, dll.step2 = 1, dll.nodes2 = 4;
    dll.nodeCount = 12;
    const std::string out = File("plane.grd");
    // The Surfer header takes 4 + 2 * 2 + 6 * 8 = 56 bytes and the 12 floats take 48.
    ASSERT_EQ(model.SaveModelFile(out.c_str(), nullptr, -1, nullptr), 104);
    const std::string bytes = ReadFile(out);
    ASSERT_EQ(bytes.size(), 104u);
    EXPECT_EQ(bytes.substr(0, 4), "DSBB");
    std::int16_t nx = 0, ny = 0;
    double limits[6] = {};
    std::memcpy(&nx, bytes.data() + 4, 2);
    std::memcpy(&ny, bytes.data() + 6, 2);
    std::memcpy(limits, bytes.data() + 8, sizeof limits);
    // x is longitude in this format, so the counts appear the other way round from the plug-in's:
    // 4 columns and then 3 rows. The limits below follow the same order, with the two value limits
    // left at 0.
    EXPECT_EQ(nx, 4);
    EXPECT_EQ(ny, 3);
    EXPECT_EQ(std::vector<double>(limits, limits + 6), (std::vector<double>{3, 6, 50, 52, 0, 0}));
    float first = 0;
    std::memcpy(&first, bytes.data() + 56, 4);
    // The first sample is the south-west corner, latitude 50 and longitude 3: 10 + 100 + 9 = 119.
    EXPECT_FLOAT_EQ(first, 10.0f + 2.0f * 50.0f + 3.0f * 3.0f);

    CGeoidModel back(30, 0, 10, nullptr, 1.0, 0.0, 0);
    ASSERT_EQ(back.OpenModelFile(-1, -1, out.c_str(), 0.0, 0.0, 19), 1);
    // The plug-in's height is linear in both axes, so points halfway between nodes must agree as
    // closely as the nodes.
    for (double lat : {50.0, 51.0, 51.5, 52.0})
        for (double lon : {3.0, 4.5, 6.0})
            EXPECT_NEAR(back.GetHeight(lat, lon, 0.0), 10.0 + 2.0 * lat + 3.0 * lon, 1e-4) << lat << " " << lon;
}

// Columns from -180 to 90 at 90 degrees close the turn: between the last
// column and 180 the first column follows, and so does a query past 180.
TEST_F(GeoidGridFiles, GlobalGridInterpolatesAcrossTheAntimeridian) {
    std::vector<float> values;
    // The middle row is latitude 0 and holds 100, 110, 120 and 130 at -180, -90, 0 and 90. At
    // longitude 135 the query lies halfway between 130 and the first column's 100, so it gives
    // 115. Longitude 225 becomes -135, halfway between 100 and 110, which gives 105.
    for (int row = 0; row < 3; ++row)
        for (float v : {0.0f, 10.0f, 20.0f, 30.0f}) values.push_back(v + 100.0f * static_cast<float>(row));
    const std::string global = File("global.gtx");
    WriteFile(global, GtxFile(-90.0, -180.0, 90.0, 90.0, 3, 4, values));
    const std::string regional = File("regional.gtx");
    // Four columns of 80 degrees cover 320 and not 360, so this grid does not wrap, and longitude
    // 120 has to be refused.
    WriteFile(regional, GtxFile(-90.0, -180.0, 90.0, 80.0, 3, 4, values));  // ends at 60
    const struct {
        const char* label;
        std::string path;
        double lon;
        double want;
    } rows[] = {
        {"inside", global, 45.0, 125.0},
        {"after the last column", global, 135.0, 115.0},
        {"at 180", global, 180.0, 100.0},
        {"past 180, brought back", global, 225.0, 105.0},
        {"a grid short of the turn", regional, 120.0, -999.0},
    };
    for (const auto& r : rows) {
        CGeoidModel model(31, 0, 10, nullptr, 1.0, 0.0, 0);
        ASSERT_EQ(model.OpenModelFile(-1, -1, r.path.c_str(), 1.0, 0.0, -1), 1) << r.label;
        EXPECT_NEAR(model.GetHeight(0.0, r.lon, 0.0), r.want, 1e-4) << r.label;
    }
}

TEST_F(GeoidGridFiles, PlugInSourceTakesItsAreaFromTheRangeEntry) {
    // A second catalogue after the one from SetUp. Entry 33 names the range function that gives
    // the plug-in's area, and entry 34 leaves it out.
    Catalogue(GeoidElement(33, "<GeoidName>Area</GeoidName><CalcOption>dll</CalcOption>"
                               "<CalcFunction>AreaHeight</CalcFunction><MinMaxFunction>ModelArea</MinMaxFunction>"
                               "<FileOption>geodll</FileOption>") +
              GeoidElement(34, "<GeoidName>No range</GeoidName><CalcOption>dll</CalcOption>"
                               "<CalcFunction>AreaHeight</CalcFunction>"));
    const std::string library = world_.folders.PlugIns() + "/geoid_area.so";
    fs::copy_file(std::string(ORV_TEST_GEOID_PLUGINS) + "/geoid_area.so", library);
    CGeoidModel model(33, 0, -1, nullptr, 1.0, 0.0, 0);
    ProgressRecorder progress;
    ASSERT_EQ(model.LoadModelData(-1, -1, library.c_str(), 2.0, 0.5, &progress), 1);
    EXPECT_EQ(progress.positions, (std::vector<int>{100}));
    const CGeoidDLL& dll = *model.DllData();
    EXPECT_EQ(std::vector<double>({dll.min1, dll.max1, dll.step1, dll.min2, dll.max2, dll.step2}),
              (std::vector<double>{50.0, 52.0, 0.25, 3.0, 5.5, 0.5}));
    // Node counts come from span over step plus one: 2 / 0.25 + 1 = 9 and 2.5 / 0.5 + 1 = 6. The
    // save further down therefore writes 54 floats after the 56-byte header.
    EXPECT_EQ(dll.nodes1, 9);
    EXPECT_EQ(dll.nodes2, 6);
    // The plug-in's own height here is 1.5. The scale 2 and offset 0.5 given to LoadModelData
    // apply to it before z is taken off, which gives 3.25.
    EXPECT_EQ(model.GetHeight(51.0, 4.0, 0.25), 2.0 * 1.5 + 0.5 - 0.25);
    EXPECT_EQ(model.SaveModelFile(File("area.grd").c_str(), nullptr, -1, nullptr), 56 + 4 * 54);

    CGeoidModel missing(34, 0, -1, nullptr, 1.0, 0.0, 0);
    EXPECT_EQ(missing.LoadModelData(-1, -1, library.c_str(), 0.0, 0.0, nullptr), 0) << "no range entry named";
    // Reporting and capture start after the failed load above, so the single line expected below
    // belongs to the open call.
    missing.SetReport(true);
    LogCapture log;
    EXPECT_EQ(missing.OpenModelFile(-1, -1, File("absent.so").c_str(), 0.0, 0.0, -1), 0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].second, "Unable to open DLL: " + CGeoidModel::ShortenPath(File("absent.so")));
}

TEST_F(GeoidModelTest, ProjectedByTheFileFormat) {
    const struct {
        const char* format;
        int projected;
    } rows[] = {{"lldlld", 0}, {"gtx", 0}, {"eednnd", 1}, {"xxdyyd", 1}, {"line", 1}, {"kgfvom", 1}, {"dll", 0}};
    std::string models;
    for (int k = 0; k < 7; ++k)
        models += GeoidElement(60 + k, std::string("<GeoidName>m</GeoidName><FileOption>") + rows[k].format + "</FileOption>");
    Catalogue(models);
    // The models use function 0 and have no file, so the answer can come from the format in the
    // list alone. The 7 here and in the loop above must match the number of rows.
    for (int k = 0; k < 7; ++k) {
        CGeoidModel model(60 + k, 0, 0, nullptr, 1.0, 0.0, 0);
        EXPECT_EQ(model.IsProjected(), rows[k].projected) << rows[k].format;
    }
}

// ---------------------------------------------------------------- EGM96 against PROJ

// The 15-minute EGM96 grid of PROJ's data, read as a GTX model file.
std::string Egm96Path() {
    // The first folder that has the file wins. An empty result means that the grid is not
    // installed, and the caller then ends its test.
    for (const char* folder : {"/usr/share/proj", "/usr/local/share/proj"}) {
        const std::string path = std::string(folder) + "/egm96_15.gtx";
        if (fs::exists(path)) return path;
    }
    return {};
}

// Keys' cubic convolution kernel (a = -0.5).
double Keys(double s) {
    // The kernel is even, so the distance is enough. It is 1 at 0 and 0 at 1 and 2, which makes
    // the spline pass through the nodes. Halfway between nodes the weights are -0.0625, 0.5625,
    // 0.5625 and -0.0625, with a sum of 1.
    s = std::fabs(s);
    if (s <= 1.0) return 1.5 * s * s * s - 2.5 * s * s + 1.0;
    if (s < 2.0) return -0.5 * s * s * s + 2.5 * s * s - 4.0 * s + 2.0;
    return 0.0;
}

TEST_F(GeoidModelTest, Egm96AgainstProjVerticalGridShift) {
    const std::string grid = Egm96Path();
    if (grid.empty()) {
        // The helper cannot leave this function on its own, hence the return after it.
        OrvTest::SkipOrFailUnderCi("no egm96_15.gtx (package proj-data)");
        return;
    }
    if (!LegacyTest::RequireTool("cct", "proj-bin")) return;
    // Found by the list in the program's model folder.
    const std::string model = world_.folders.ProgramGeo() + "/Geoid/egm96_15.gtx";
    fs::create_directories(fs::path(model).parent_path());
    // A link puts the grid where the list's file name is looked up without copying it.
    fs::create_symlink(grid, model);
    Catalogue(GeoidElement(40, "<GeoidName>EGM96</GeoidName><CalcOption>bilinear</CalcOption>"
                               "<GeoidFile>egm96_15.gtx</GeoidFile><FileOption>gtx</FileOption>") +
              GeoidElement(41, "<GeoidName>EGM96 spline</GeoidName><CalcOption>spline</CalcOption>"
                               "<GeoidFile>egm96_15.gtx</GeoidFile><FileOption>gtx</FileOption>"));
    // The last argument of 1 opens the file during construction, so the models are open below
    // without a call to OpenModelFile. The tests that pass 0 open their files themselves.
    CGeoidModel bilinear(40, 0, -1, nullptr, 1.0, 0.0, 1);
    CGeoidModel spline(41, 0, -1, nullptr, 1.0, 0.0, 1);
    ASSERT_EQ(bilinear.Path(), model);
    ASSERT_TRUE(bilinear.IsOpen());
    ASSERT_TRUE(spline.IsOpen());
    const CGeoidGrid& g = *bilinear.GridData();
    // 180 / 0.25 + 1 = 721 rows include both poles. 360 / 0.25 = 1440 columns stop at 179.75,
    // since a column at 180 would repeat the one at -180.
    ASSERT_EQ(g.nodes1, 721);
    ASSERT_EQ(g.nodes2, 1440);
    EXPECT_DOUBLE_EQ(g.max2, 179.75);

    // The nodes, read here from the file: big-endian floats, rows from the south.
    const std::string bytes = ReadFile(grid);
    // The size check also keeps the raw reads in the lambda below within the file.
    ASSERT_EQ(bytes.size(), 40u + 721u * 1440u * 4u);
    const auto node = [&](long i, long j) {
        // Columns wrap in both directions. The remainder keeps the sign in C++, so 1440 is added
        // first: -1 becomes 1439 and 1441 becomes 1. Rows are not wrapped, so the caller must keep
        // i between 0 and 720.
        j = ((j % 1440) + 1440) % 1440;
        std::uint32_t raw = 0;
        std::memcpy(&raw, bytes.data() + 40 + (i * 1440 + j) * 4, 4);
        // Swaps the big-endian bytes as an integer and then reinterprets the bits, so no float
        // with scrambled bytes is ever loaded.
        return static_cast<double>(std::bit_cast<float>(__builtin_bswap32(raw)));
    };

    // The fixed seed makes a failing point come up again on the next run.
    std::mt19937_64 random(161);
    std::uniform_real_distribution<double> latitude(-90.0, 90.0), longitude(-180.0, 180.0), strip(179.75, 180.0);
    std::vector<std::pair<double, double>> points;
    // Every tenth point is placed between the last column and 180. Drawn evenly, about 7 of 10000
    // would land there, too few to test the wrap.
    for (int k = 0; k < 10000; ++k) points.emplace_back(latitude(random), k % 10 == 0 ? strip(random) : longitude(random));
    std::string input;
    // cct reads longitude before latitude, the reverse of GetHeight. The height and time are 0.
    for (const auto& [lat, lon] : points) input += LegacyTest::Number(lon) + " " + LegacyTest::Number(lat) + " 0 0\n";
    const auto oracle =
        OrvTest::RunToolOnLines("cct -d 9 +proj=vgridshift +grids=" + grid + " +multiplier=1", input);
    // Results are paired with points by index, so one missing line would compare wrong pairs.
    ASSERT_EQ(oracle.size(), points.size()) << "cct failed";

    double worstBilinear = 0.0, worstSpline = 0.0;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const auto [lat, lon] = points[k];
        ASSERT_GE(oracle[k].size(), 3u);
        // The input height is 0 and the multiplier is 1, so the third column is the grid's height
        // itself.
        const double proj = oracle[k][2];
        worstBilinear = LegacyTest::Worse(worstBilinear, std::fabs(bilinear.GetHeight(lat, lon, 0.0) - proj));
        // Position in units of rows and columns: latitude 52.1 gives 142.1 / 0.25 = 568.4, that is
        // row 568 and 0.4 of the way to the next.
        const double fi = (lat + 90.0) / 0.25;
        const double fj = (lon + 180.0) / 0.25;
        const long i0 = static_cast<long>(std::floor(fi));
        const long j0 = static_cast<long>(std::floor(fj));
        double expected = proj;  // the window leaves the grid at the poles: bilinear
        // The spline needs rows i0 - 1 to i0 + 2, and the last row is 720. Within one spacing of a
        // pole the window does not fit, and the expected value stays the bilinear one. Columns
        // need no such test because node() wraps them.
        if (i0 >= 1 && i0 + 2 <= 720) {
            expected = 0.0;
            for (long r = -1; r <= 2; ++r)
                for (long c = -1; c <= 2; ++c) expected += node(i0 + r, j0 + c) * Keys(fi - (i0 + r)) * Keys(fj - (j0 + c));
        }
        worstSpline = LegacyTest::Worse(worstSpline, std::fabs(spline.GetHeight(lat, lon, 0.0) - expected));
    }
    EXPECT_LT(worstBilinear, 1e-5);
    EXPECT_LT(worstSpline, 1e-5);

    // The limit rows on the global grid.
    bilinear.SetReport(true);
    LogCapture log;
    // The tolerance follows the spacing: one percent of 0.25 is 0.0025 degree. An overshoot of
    // 0.001 is moved onto the pole, and one of 0.005 is refused and logged as -90.005.
    EXPECT_NEAR(bilinear.GetHeight(-90.0 - 0.004 * 0.25, 10.0, 0.0), bilinear.GetHeight(-90.0, 10.0, 0.0), 1e-9);
    EXPECT_EQ(bilinear.GetHeight(-90.0 - 0.02 * 0.25, 10.0, 0.0), -999.0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].second, "Coordinate -90.005000 out of limits [-90.000000, 90.000000]");
}

}  // namespace
