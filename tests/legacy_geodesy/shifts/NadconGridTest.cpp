/*
 * Writes a synthetic pair of .las and .los files into the NadCon search folder, loads it by name
 * and compares what the grid returns with the nodes the files were made from. Interpolate is held
 * against a separate bilinear formula, Forward and Backward against PROJ's hgridshift and against
 * each other. The remaining tests cover the edge tolerance, longitudes given in another turn,
 * refused headers, file lookup and nodes that are not finite. Interpolate takes degrees, Forward
 * and Backward change radians in place, and the shifts themselves are arc-seconds.
 */
#include "legacy_geodesy/shifts/NadconGrid.h"

#include "tests/legacy_geodesy/LegacyOracle.h"
#include "tests/legacy_geodesy/shifts/DatumShiftSupport.h"
#include "tests/legacy_geodesy/support/NadconFiles.h"
#include "tests/legacy_geodesy/support/SearchFolders.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using LegacyTest::kDeg;
using LegacyTest::NadconNodes;
using LegacyTest::SearchFolders;

// A smooth field of a few arc-seconds over 29 x 23 one-degree cells.
NadconNodes TestNodes() {
    // Both shifts depend on longitude and on latitude, so mixing up rows and columns changes the
    // values. At the first node, lon -131 and lat 20, los is -3 + 0.25 * cos(16) + 0 + 0.2, about
    // -3.04. las stays between 1.24 and 2.76, so it moves every point in latitude.
    return NadconNodes(30, 24, -131.0, 1.0, 20.0, 1.0, [](double lon, double lat, float& las, float& los) {
        las = float(2.0 + 0.3 * std::sin(lon * 0.4) + 0.02 * (lat - 20.0) * std::cos(lon * 0.1));
        los = float(-3.0 + 0.25 * std::cos(lat * 0.8) + 0.01 * (lon + 131.0) + 0.005 * lat * lat / 10.0);
    });
}

// Each test starts with the pair on disk and loaded as kind 2. The files must be written before
// Load, which finds them by name alone, and `folders` is declared first so that it outlives the
// grid. A fatal failure in SetUp keeps the test body from running.
class NadconGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(Folder());
        LegacyTest::WriteNadconPair(Folder() + "/test", nodes);
        ASSERT_TRUE(grid.Load("test", 2));
    }
    std::string Folder() const { return folders.SharedGeo() + "/NadCon"; }

    SearchFolders folders;
    NadconNodes nodes = TestNodes();
    NadconGrid grid;
};

// The cell's four corners, first along the row, then between the rows.
double Bilinear(const NadconNodes& n, bool latitude, double lon, double lat) {
    const double x = (lon - n.xMin) / n.dx;
    const double y = (lat - n.yMin) / n.dy;
    // The last node has no cell beyond it, so the upper edge belongs to the cell before. At lon
    // -102, x is 29 and c is held at 28, which puts the full weight on column 29. Truncating with
    // int finds the right cell as long as the point is not west or south of the grid.
    const int c = std::min(int(x), n.columns - 2);
    const int r = std::min(int(y), n.rows - 2);
    const auto v = [&](int cc, int rr) { return double(latitude ? n.Las(cc, rr) : n.Los(cc, rr)); };
    const double south = std::lerp(v(c, r), v(c + 1, r), x - c);
    const double north = std::lerp(v(c, r + 1), v(c + 1, r + 1), x - c);
    return std::lerp(south, north, y - r);
}

TEST_F(NadconGridTest, HeaderAndDerivedLimits) {
    EXPECT_EQ(grid.Kind(), 2);
    EXPECT_EQ(grid.Header().columns, 30);
    EXPECT_EQ(grid.Header().rows, 24);
    EXPECT_DOUBLE_EQ(grid.MinLon(), -131.0);
    EXPECT_DOUBLE_EQ(grid.MaxLon(), -102.0);
    EXPECT_DOUBLE_EQ(grid.MinLat(), 20.0);
    EXPECT_DOUBLE_EQ(grid.MaxLat(), 43.0);
    // The limits one turn away: -102 - 360 = -462 and -131 + 360 = 229.
    EXPECT_DOUBLE_EQ(grid.MaxLonWest(), -462.0);
    EXPECT_DOUBLE_EQ(grid.MinLonEast(), 229.0);
    // The tolerance is a hundredth of the spacing, here of one degree.
    EXPECT_DOUBLE_EQ(grid.TolLon(), 0.01);
    EXPECT_DOUBLE_EQ(grid.TolLat(), 0.01);
    // The grid is indexed by row and then column, the nodes by column and then row; the last node
    // is row 23, column 29.
    EXPECT_EQ(grid.LatShift(23, 29), nodes.Las(29, 23));
    EXPECT_EQ(grid.LonShift(0, 0), nodes.Los(0, 0));
    // Negative spacings in the header are kept as their magnitudes.
    NadconNodes flipped = nodes;
    flipped.dx = -1.0;
    flipped.dy = -1.0;
    LegacyTest::WriteNadconPair(Folder() + "/flipped", flipped);
    NadconGrid other;
    // Load takes a name that already has its extension, too.
    ASSERT_TRUE(other.Load("flipped.las", 3));
    EXPECT_EQ(other.Kind(), 3);
    EXPECT_EQ(other.Header().dx, 1.0f);
    // 20 + 23 * 1; with the sign kept the limit would come out at -3.
    EXPECT_DOUBLE_EQ(other.MaxLat(), 43.0);
}

TEST_F(NadconGridTest, InterpolateIsBilinearInTheCell) {
    std::mt19937 random(153);
    std::uniform_real_distribution<double> lon(-131.0, -102.0), lat(20.0, 43.0);
    for (int i = 0; i < 300; ++i) {
        const double x = lon(random), y = lat(random);
        double las = 0, los = 0, shiftedLat = 0, shiftedLon = 0;
        ASSERT_TRUE(grid.Interpolate(x, y, las, los, shiftedLat, shiftedLon)) << x << " " << y;
        EXPECT_NEAR(las, Bilinear(nodes, true, x, y), 1e-9);
        EXPECT_NEAR(los, Bilinear(nodes, false, x, y), 1e-9);
        // A positive las moves the point north but a positive los moves it west, hence the
        // subtraction: a los of -3 raises the longitude by 3 / 3600 degrees.
        EXPECT_DOUBLE_EQ(shiftedLat, y + las / 3600.0);
        EXPECT_DOUBLE_EQ(shiftedLon, x - los / 3600.0);
    }
}

// The same nodes as an NTv2 file: PROJ's hgridshift forward is Forward and
// its inverse is Backward.
TEST_F(NadconGridTest, ForwardAndBackwardAgreeWithHgridshift) {
    // Without cct the test returns here and compares nothing.
    if (!LegacyTest::RequireTool("cct", "proj-bin")) return;
    OrvTest::scratch_files scratch;
    const std::string gsb = scratch.write("nadcon_nodes.gsb", LegacyTest::NadconAsNtv2(nodes).write());
    std::mt19937 random(1866);
    // Points keep 0.1 degree from the edges while the shifts stay below 0.001 degree, so shifted
    // points are still on the grid and the edge rule plays no part.
    std::uniform_real_distribution<double> lon(-130.9, -102.1), lat(20.1, 42.9);
    std::vector<std::array<double, 2>> points;
    for (int i = 0; i < 300; ++i) points.push_back({lon(random), lat(random)});
    for (const bool inverse : {false, true}) {
        SCOPED_TRACE(inverse ? "inverse" : "forward");
        const auto rows = ShiftTest::Hgridshift(gsb, inverse, points);
        double worst = 0.0;
        // An ASSERT inside the helper leaves only the helper; the wrapper ends this test as well,
        // so `worst` is not judged after a broken run.
        ASSERT_NO_FATAL_FAILURE(ShiftTest::WorstAgainstHgridshift(grid, inverse, points, rows, false, worst));
        EXPECT_LE(worst, 1e-9);
    }
}

// Beyond an edge by less than a hundredth of a cell the edge's values are
// used; further out the point is not shifted.
TEST_F(NadconGridTest, EdgeTolerance) {
    struct Case {
        const char* name;
        double lon, lat;       // the point
        double edgeLon, edgeLat;  // where its values come from
        bool shifted;
    };
    // Cells are one degree wide, so 0.005 degree outside is within the tolerance of 0.01 and 0.02
    // is not. Refused points have no edge values, and their zeros are not read.
    const Case cases[] = {
        {"0.5 % west", -131.005, 30.3, -131.0, 30.3, true},
        {"0.5 % east", -101.995, 30.3, -102.0, 30.3, true},
        {"0.5 % south", -120.4, 19.995, -120.4, 20.0, true},
        {"0.5 % north", -120.4, 43.005, -120.4, 43.0, true},
        {"on the west edge", -131.0, 30.3, -131.0, 30.3, true},
        {"2 % west", -131.02, 30.3, 0, 0, false},
        {"2 % east", -101.98, 30.3, 0, 0, false},
        {"2 % south", -120.4, 19.98, 0, 0, false},
        {"2 % north", -120.4, 43.02, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double las = 0, los = 0, sLat = 0, sLon = 0;
        double latitude = c.lat * kDeg, longitude = c.lon * kDeg;
        // Forward and Backward work in place, so a refusal has to leave both coordinates exactly
        // as they came, not merely close.
        if (!c.shifted) {
            EXPECT_FALSE(grid.Interpolate(c.lon, c.lat, las, los, sLat, sLon));
            EXPECT_FALSE(grid.Forward(latitude, longitude));
            EXPECT_FALSE(grid.Backward(latitude, longitude));
            EXPECT_EQ(latitude, c.lat * kDeg);
            EXPECT_EQ(longitude, c.lon * kDeg);
            continue;
        }
        ASSERT_TRUE(grid.Interpolate(c.lon, c.lat, las, los, sLat, sLon));
        EXPECT_NEAR(las, Bilinear(nodes, true, c.edgeLon, c.edgeLat), 1e-5);
        // Tight enough to tell the edge value from an extrapolated one: los changes by 0.01
        // arc-second per degree of longitude, so running on 0.005 degree past the west edge would
        // be off by 5e-5.
        EXPECT_NEAR(los, Bilinear(nodes, false, c.edgeLon, c.edgeLat), 1e-5);
        // The shift taken at the edge moves the point as given.
        EXPECT_DOUBLE_EQ(sLat, c.lat + las / 3600.0);
        EXPECT_DOUBLE_EQ(sLon, c.lon - los / 3600.0);
        EXPECT_TRUE(grid.Forward(latitude, longitude));
    }
}

TEST_F(NadconGridTest, LongitudesAreBroughtOntoTheGridByATurn) {
    // 250 - 360 = -110, so both points name the same place and must get the same shift.
    double lat250 = 31.5 * kDeg, lon250 = 250.0 * kDeg;
    double lat110 = 31.5 * kDeg, lon110 = -110.0 * kDeg;
    ASSERT_TRUE(grid.Forward(lat250, lon250));
    ASSERT_TRUE(grid.Forward(lat110, lon110));
    // Equal to the rounding of 250 degrees and the turn taken off it.
    EXPECT_NEAR(lat250, lat110, 1e-15);
    EXPECT_NEAR(lon250, lon110, 1e-14);
    EXPECT_NEAR(lon250 / kDeg, -110.0, 0.01);
    // The result lies in (-180, 180) whichever turn the input was given in.
    double latWest = 31.5 * kDeg, lonWest = -470.0 * kDeg;
    ASSERT_TRUE(grid.Backward(latWest, lonWest));
    EXPECT_GT(lonWest, -std::numbers::pi);
    EXPECT_NEAR(lonWest / kDeg, -110.0, 0.01);
}

TEST_F(NadconGridTest, BackwardThenForwardReturnsThePoint) {
    std::mt19937 random(27);
    std::uniform_real_distribution<double> lon(-130.9, -102.1), lat(20.1, 42.9);
    double worst = 0.0;
    for (int i = 0; i < 300; ++i) {
        const double targetLat = lat(random), targetLon = lon(random);
        double latitude = targetLat * kDeg, longitude = targetLon * kDeg;
        ASSERT_TRUE(grid.Backward(latitude, longitude));
        // las is well away from zero, so Backward must move the latitude; without this check two
        // calls that did nothing would pass the round trip.
        EXPECT_NE(latitude, targetLat * kDeg);
        ASSERT_TRUE(grid.Forward(latitude, longitude));
        worst = LegacyTest::Worse(worst, std::fabs(latitude / kDeg - targetLat));
        worst = LegacyTest::Worse(worst, std::fabs(longitude / kDeg - targetLon));
    }
    EXPECT_LE(worst, 1e-10);
}

// Headers that do not describe both files are refused before anything is
// allocated or read: a grid of kind -1 that shifts nothing.
TEST_F(NadconGridTest, BadHeadersAreRefused) {
    // Writes v with its lowest byte first. b is taken by value, so the good las and los stay
    // intact for the next case.
    const auto patch32 = [](OrvTest::bytes b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
        return b;
    };
    const auto f32 = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    const OrvTest::bytes las = LegacyTest::NadconFileBytes(nodes, nodes.las);
    const OrvTest::bytes los = LegacyTest::NadconFileBytes(nodes, nodes.los);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        OrvTest::bytes las, los;
    };
    // The same change in both files keeps the headers equal, so the refusal has to come from the
    // value itself and not from a mismatch.
    const auto both = [&](std::size_t at, std::uint32_t v) { return Case{"", patch32(las, at, v), patch32(los, at, v)}; };
    // Here one file is altered and the other stays good. Cutting las to 90 bytes ends it before
    // ANGLE, which starts at 92.
    std::vector<Case> cases = {
        {"headers differ only in ANGLE", las, patch32(los, 92, f32(0.5f))},
        {"headers differ in NZ", las, patch32(los, 72, 2)},
        {"las shorter than its header", OrvTest::bytes(las.begin(), las.begin() + 90), los},
        {"los one byte short of its last row", las, OrvTest::bytes(los.begin(), los.end() - 1)},
        {"empty las", OrvTest::bytes(), los},
    };
    // The int32 limits probe the size arithmetic: (2^31 - 1) squared is about 4.6e18 nodes, and at
    // four bytes each that passes the range of a signed 64-bit integer. NR 25 is a plausible
    // count, but the files hold 24 rows.
    const std::pair<const char*, Case> patched[] = {
        {"NC 1", both(64, 1)},
        {"NR 1", both(68, 1)},
        {"NC negative", both(64, std::uint32_t(-30))},
        {"NR negative", both(68, std::uint32_t(-5))},
        {"NC at the int32 limit", both(64, 0x7fffffff)},
        {"NR at the int32 limit", both(68, 0x7fffffff)},
        {"NC and NR at the int32 limit", Case{"", patch32(patch32(las, 64, 0x7fffffff), 68, 0x7fffffff),
                                               patch32(patch32(los, 64, 0x7fffffff), 68, 0x7fffffff)}},
        {"NR one more than the file holds", both(68, 25)},
        {"DX zero", both(80, f32(0.0f))},
        {"DY NaN", both(88, f32(nan))},
        {"DX infinite", both(80, f32(inf))},
        {"XMIN NaN", both(76, f32(nan))},
    };
    // both() leaves the name empty, so it is filled in from the pair.
    for (const auto& [name, c] : patched) cases.push_back({name, c.las, c.los});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LegacyTest::WriteFile(Folder() + "/bad.las", c.las);
        LegacyTest::WriteFile(Folder() + "/bad.los", c.los);
        NadconGrid bad;
        EXPECT_FALSE(bad.Load("bad", 2));
        EXPECT_EQ(bad.Kind(), -1);
        double latitude = 30.0 * kDeg, longitude = -120.0 * kDeg;
        EXPECT_FALSE(bad.Forward(latitude, longitude));
        EXPECT_FALSE(bad.Backward(latitude, longitude));
        EXPECT_EQ(latitude, 30.0 * kDeg);
        EXPECT_EQ(longitude, -120.0 * kDeg);
    }
    // A usable grid reloaded from bad files is unusable afterwards.
    EXPECT_FALSE(grid.Load("bad", 2));
    EXPECT_EQ(grid.Kind(), -1);
}

TEST_F(NadconGridTest, FilesInTheNadconFolder) {
    EXPECT_EQ(NadconFilePath("test", ".las"), Folder() + "/test.las");
    // The folder in the name is dropped, with either kind of slash, and an extension in upper or
    // lower case gives way to the one asked for.
    EXPECT_EQ(NadconFilePath("C:\\grids\\test.las", ".los"), Folder() + "/test.los");
    EXPECT_EQ(NadconFilePath("/elsewhere/test.LAS", ".las"), Folder() + "/test.las");
    EXPECT_TRUE(NadconFilesExist("test"));
    EXPECT_TRUE(NadconFilesExist("/other/folder/test.las"));
    // With one file of the pair gone the grid counts as absent, and Load refuses it too.
    std::filesystem::remove(Folder() + "/test.los");
    EXPECT_FALSE(NadconFilesExist("test"));
    NadconGrid missing;
    EXPECT_FALSE(missing.Load("test", 2));
    EXPECT_EQ(missing.Kind(), -1);
    EXPECT_FALSE(NadconFilesExist("absent"));
}

// A node that is not a number makes its four cells unusable, no others.
TEST_F(NadconGridTest, CellsOfANodeThatIsNotANumberShiftNothing) {
    NadconNodes broken = nodes;
    // Nodes lie row by row, so row 10, column 5 is index 10 * 30 + 5 = 305, the node at lon -126,
    // lat 30. The infinite las value below sits in row 3, column 20, at lon -111, lat 23.
    broken.los[std::size_t(10) * broken.columns + 5] = std::numeric_limits<float>::quiet_NaN();
    broken.las[std::size_t(3) * broken.columns + 20] = std::numeric_limits<float>::infinity();
    LegacyTest::WriteNadconPair(Folder() + "/broken", broken);
    // Hides the fixture's grid. Load still succeeds: a bad node spoils its cells, not the whole
    // grid.
    NadconGrid grid;
    ASSERT_TRUE(grid.Load("broken", 2));
    struct Case {
        double lon, lat;
        bool shifted;
    };
    // The first three points lie in cells with a bad corner. The point at -127.5 is between
    // columns 3 and 4, just west of the cells that touch column 5, and must still be shifted.
    for (const Case c : {Case{-126.5, 29.5, false}, Case{-125.5, 30.5, false}, Case{-110.5, 23.5, false},
                         Case{-127.5, 29.5, true}, Case{-120.5, 30.5, true}}) {
        SCOPED_TRACE(testing::Message() << c.lon << " " << c.lat);
        double latitude = c.lat * kDeg, longitude = c.lon * kDeg;
        EXPECT_EQ(grid.Forward(latitude, longitude), c.shifted);
        EXPECT_TRUE(std::isfinite(latitude) && std::isfinite(longitude));
        latitude = c.lat * kDeg;
        longitude = c.lon * kDeg;
        EXPECT_EQ(grid.Backward(latitude, longitude), c.shifted);
        // The bad value may be in los alone, yet the latitude must stay as well: a point is not
        // left half shifted.
        if (!c.shifted) { EXPECT_EQ(latitude, c.lat * kDeg); }
    }
}

}  // namespace
