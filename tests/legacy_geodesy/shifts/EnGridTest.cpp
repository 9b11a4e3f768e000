/*
 * Checks the EnGrid correction grid against PROJ and against hand-built edge cases. SmoothNodes
 * makes a grid with one missing value in each of its two files, Samples turns it into points with
 * an expected outcome, and OracleInput sends the valid ones to cct. The tests write grid files
 * into a Shift folder supplied by the fixture, open them by name, and examine Apply, Inverse and
 * the state after a refused open. The order of the samples matters, because cct's answers are
 * matched to the valid samples by position.
 */
#include "legacy_geodesy/shifts/EnGrid.h"

#include "tests/legacy_geodesy/LegacyOracle.h"
#include "tests/legacy_geodesy/support/EnGridFiles.h"
#include "tests/legacy_geodesy/support/SearchFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace engrid_test {

using LegacyTest::EnGridHeader;
using LegacyTest::EnGridNodes;
using LegacyTest::SearchFolders;

// 13 columns and 16 rows; the maximum easting lies 0.3 of a cell past the
// last column, so points there take the last column's values.
constexpr EnGridHeader kHeader{100'000.0f, 407'500.0f, 25'000.0f, 200'000.0f, 500'000.0f, 20'000.0f};
// With kHeader these are the nodes at 200000 E, 300000 N and at 325000 E, 420000 N. Both are
// interior and share no cell, so together they rule out eight cells. Neither is in the last
// column, which keeps the points past that column valid.
constexpr std::int64_t kHoleEastColumn = 4, kHoleEastRow = 5;    // no data in the east file
constexpr std::int64_t kHoleNorthColumn = 9, kHoleNorthRow = 11;  // and in the north file

// The linear terms and the slow waves give neighbouring nodes different values, so a swapped axis
// or a wrong node index shows up as a wrong correction. The values are rounded to float here,
// before both the grid files and the oracle's files are written, so the two sides interpolate the
// same numbers.
EnGridNodes SmoothNodes() {
    EnGridNodes nodes(kHeader, [](double e, double n, float& de, float& dn) {
        de = static_cast<float>(95.0 + 1e-5 * e - 2e-5 * n + 3.0 * std::sin(e / 70'000.0));
        dn = static_cast<float>(-80.0 - 2e-5 * e + 1e-5 * n + 2.0 * std::cos(n / 50'000.0));
    });
    // Each hole is in one file and the other file keeps its value there, so a point must be
    // refused when either correction is missing.
    nodes.east[nodes.At(kHoleEastColumn, kHoleEastRow)] = static_cast<float>(kEnGridNullValue);
    nodes.north[nodes.At(kHoleNorthColumn, kHoleNorthRow)] = static_cast<float>(kEnGridNullValue);
    return nodes;
}

// Whether the cell of (column, row) to (column + 1, row + 1) has a node
// without data, in either file.
bool CellTouchesHole(double x, double y) {
    // On a grid line floor and ceil are equal, so only the nodes on that line count: x = 4.3, y =
    // 5 touches the hole at (4, 5), while x = 5, y = 5 does not. A neighbour that would get zero
    // weight therefore does not spoil a point.
    auto touches = [&](std::int64_t c, std::int64_t r) {
        return std::floor(x) <= c && c <= std::ceil(x) && std::floor(y) <= r && r <= std::ceil(y);
    };
    return touches(kHoleEastColumn, kHoleEastRow) || touches(kHoleNorthColumn, kHoleNorthRow);
}

// The two positions differ where the grid is expected to move a point before interpolating, onto a
// node or onto the last column. PROJ is then asked at the place whose values should result.
struct Sample {
    const char* kind;
    double e, n;              // where the grid is asked
    double oracleE, oracleN;  // where PROJ is asked for the same values
    bool valid;               // a correction is expected
};

// Gives 588 points for kHeader: 208 nodes, 60 near nodes, 300 in cells and 20 past the last
// column. The hole positions are the constants above, so the expected results hold for a header of
// kHeader's shape.
std::vector<Sample> Samples(const EnGridHeader& h) {
    std::vector<Sample> out;
    const std::int64_t columns = h.Columns(), rows = h.Rows();
    const double lastE = h.NodeE(columns - 1);
    for (std::int64_t r = 0; r < rows; ++r)
        for (std::int64_t c = 0; c < columns; ++c) {
            const bool hole = (c == kHoleEastColumn && r == kHoleEastRow) || (c == kHoleNorthColumn && r == kHoleNorthRow);
            out.push_back({"node", h.NodeE(c), h.NodeN(r), h.NodeE(c), h.NodeN(r), !hole});
        }
    // A fixed seed repeats the same points from run to run, so a failure can be reproduced.
    std::mt19937 random(151);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // 1e-5 of a cell from a node: taken as the node itself.
    for (int i = 0; i < 60; ++i) {
        // The remainder keeps the index in range should the product round up to the count itself:
        // 13 becomes column 0.
        const auto c = static_cast<std::int64_t>(unit(random) * columns) % columns;
        const auto r = static_cast<std::int64_t>(unit(random) * rows) % rows;
        // Border nodes are approached from the inside, since a step outward from column 0 would
        // leave the grid. Elsewhere the side is random.
        const double se = c == 0 ? 1 : (c == columns - 1 ? -1 : (unit(random) < 0.5 ? -1 : 1));
        const double sn = r == 0 ? 1 : (r == rows - 1 ? -1 : (unit(random) < 0.5 ? -1 : 1));
        const bool hole = (c == kHoleEastColumn && r == kHoleEastRow) || (c == kHoleNorthColumn && r == kHoleNorthRow);
        // For kHeader the offset is 0.25 m east and 0.2 m north. Only the node itself decides
        // validity: a point just east of column 3 in row 5 lies in a cell with a hole, yet a
        // correction is expected because it counts as the node.
        out.push_back({"near a node", h.NodeE(c) + se * 1e-5 * h.dE, h.NodeN(r) + sn * 1e-5 * h.dN, h.NodeE(c),
                       h.NodeN(r), !hole});
    }
    // Inside cells; those with a node without data give no correction.
    for (int i = 0; i < 300; ++i) {
        const double x = unit(random) * double(columns - 1), y = unit(random) * double(rows - 1);
        const double e = h.minE + x * h.dE, n = h.minN + y * h.dN;
        out.push_back({"in a cell", e, n, e, n, !CellTouchesHole(x, y)});
    }
    // Past the last column up to the maximum easting: the last column's values.
    for (int i = 0; i < 20; ++i) {
        // The first point is exactly the maximum easting, 407500, which still belongs to the grid.
        // The others fall between the last column at 400000 and that limit, and the oracle is
        // asked at 400000 for all of them.
        const double e = i == 0 ? double(h.maxE) : lastE + unit(random) * (h.maxE - lastE);
        const double y = unit(random) * double(rows - 1);
        const double n = h.minN + y * h.dN;
        out.push_back({"last column", e, n, lastE, n, !CellTouchesHole(double(columns - 1), y)});
    }
    return out;
}

// Invalid samples are left out, so the n-th answer belongs to the n-th valid sample and not to the
// n-th sample. The height sent is 0, which makes the height that comes back the interpolated value
// itself.
std::string OracleInput(const std::vector<Sample>& samples) {
    std::string input;
    for (const Sample& s : samples)
        if (s.valid)
            input += LegacyTest::Number(s.oracleE / LegacyTest::kPseudoDegree) + " " +
                     LegacyTest::Number(s.oracleN / LegacyTest::kPseudoDegree) + " 0 0\n";
    return input;
}

// The multiplier of 1 replaces PROJ's default of -1, so the grid value comes back with its own
// sign. Twelve decimals keep the printed answer far finer than the 1e-8 tolerance, and with the
// network off only local grids are used.
std::string Cct(const std::string& gtx) {
    return "PROJ_NETWORK=OFF cct -d 12 +proj=vgridshift +grids=" + gtx + " +multiplier=1";
}

class EnGridFiles : public ::testing::Test {
protected:
    // Can be called repeatedly, as creating an existing directory is not an error. GoogleTest
    // builds a new fixture for each test, so each has its own folders_ object.
    std::string ShiftFolder() {
        const std::string folder = folders_.Resources() + "/Shift";
        std::filesystem::create_directories(folder);
        return folder;
    }
    SearchFolders folders_;
};

}  // namespace engrid_test

using namespace engrid_test;

// Both layouts against PROJ's bilinear vgridshift over the same nodes: the
// east and the north values each in one cct run over every sample.
TEST_F(EnGridFiles, CorrectionsAgreeWithProjInBothLayouts) {
    if (!LegacyTest::RequireTool("cct", "proj-bin")) return;
    const EnGridNodes nodes = SmoothNodes();
    const std::string folder = ShiftFolder();
    LegacyTest::WriteGtx(folder + "/east.gtx", nodes, nodes.east, static_cast<float>(kEnGridNullValue));
    LegacyTest::WriteGtx(folder + "/north.gtx", nodes, nodes.north, static_cast<float>(kEnGridNullValue));
    const std::vector<Sample> samples = Samples(kHeader);
    const std::string input = OracleInput(samples);
    const auto east = OrvTest::RunToolOnLines(Cct(folder + "/east.gtx"), input);
    const auto north = OrvTest::RunToolOnLines(Cct(folder + "/north.gtx"), input);
    std::size_t expected = 0;
    for (const Sample& s : samples) expected += s.valid ? 1 : 0;
    // The loop below indexes the answers by position, so a missing line would shift every later
    // comparison or run past the end. The test stops here instead.
    ASSERT_EQ(east.size(), expected) << "cct gave no answer for every point";
    ASSERT_EQ(north.size(), expected);

    for (const int type : {6, 15, 16, 13}) {
        LegacyTest::WriteEnGridPair(folder + "/grid" + std::to_string(type), nodes, type);
        EnGrid grid;
        ASSERT_TRUE(grid.OpenPair("grid" + std::to_string(type), kEnGridNullValue, type)) << type;
        EXPECT_EQ(grid.Type(), type);
        EXPECT_EQ(grid.AxisFlag(), LegacyTest::RowLayoutType(type) ? 1 : 0);
        // The easting range spans 307500 / 25000 = 12.3 cells, and the partial cell adds no
        // column: 12 whole cells have 13 columns.
        EXPECT_EQ(grid.Columns(), 13);
        EXPECT_EQ(grid.Rows(), 16);
        double worst = 0.0;
        // Index of the next cct answer. It must advance once for every valid sample, even one the
        // grid wrongly refuses, or all later samples would be compared with the wrong line.
        std::size_t k = 0;
        for (const Sample& s : samples) {
            double e = s.e, n = s.n;
            const bool applied = grid.Apply(e, n);
            EXPECT_EQ(applied, s.valid) << type << " " << s.kind << " at " << s.e << ", " << s.n;
            if (!s.valid || !applied) {
                EXPECT_EQ(e, s.e);
                EXPECT_EQ(n, s.n);
                if (s.valid) ++k;
                continue;
            }
            ASSERT_EQ(east[k].size(), 4u);
            ASSERT_EQ(north[k].size(), 4u);
            // Column 2 of cct's x, y, z, t output is the height, here the correction. Subtracting
            // the input from the moved point costs under 1e-10 m at these coordinates, well below
            // the tolerance.
            worst = LegacyTest::Worse(worst, std::fabs((e - s.e) - east[k][2]));
            worst = LegacyTest::Worse(worst, std::fabs((n - s.n) - north[k][2]));
            ++k;
        }
        EXPECT_LT(worst, 1e-8) << "type " << type;
        std::printf("grid type %d: %zu samples, worst difference from cct %.3g m\n", type, samples.size(), worst);
    }
}

TEST_F(EnGridFiles, OutsideTheGridNothingChanges) {
    const EnGridNodes nodes = SmoothNodes();
    LegacyTest::WriteEnGridPair(ShiftFolder() + "/grid", nodes, 15);
    EnGrid grid;
    ASSERT_TRUE(grid.OpenPair("grid", kEnGridNullValue, 15));
    const double nan = std::nan("");
    // One millimetre beyond each of the four edges, then values that are not finite. The eastern
    // edge is the header's maximum easting, not the last column 7.5 km before it.
    const double points[][2] = {{kHeader.minE - 0.001, 300'000.0}, {kHeader.maxE + 0.001, 300'000.0},
                                {200'000.0, kHeader.minN - 0.001}, {200'000.0, kHeader.maxN + 0.001},
                                {nan, 300'000.0},                  {200'000.0, nan},
                                {INFINITY, 300'000.0}};
    for (const auto& p : points) {
        double e = p[0], n = p[1];
        EXPECT_FALSE(grid.Apply(e, n)) << p[0] << ", " << p[1];
        // NaN is unequal to itself, so both sides are mapped to 0 when NaN. As no finite input
        // here is 0, a NaN replaced by another number, or a number turned into NaN, still fails.
        EXPECT_EQ(std::isnan(e) ? 0 : e, std::isnan(p[0]) ? 0 : p[0]);
        EXPECT_EQ(std::isnan(n) ? 0 : n, std::isnan(p[1]) ? 0 : p[1]);
        EXPECT_FALSE(grid.Inverse(e, n));
    }
    // After Close the grid is unusable.
    grid.Close();
    double e = 200'000.0, n = 300'000.0;
    EXPECT_EQ(grid.Type(), -1);
    EXPECT_FALSE(grid.Apply(e, n));
}

TEST_F(EnGridFiles, InverseUndoesApplyWithinAMillimetreAndStopsWhenItCannot) {
    const EnGridNodes nodes = SmoothNodes();
    const std::string folder = ShiftFolder();
    std::mt19937 random(7);
    // Staying 5 percent from each edge leaves over 15 km of margin, while corrections are about
    // 100 m, so neither the shifted point nor the search for its preimage leaves the grid.
    std::uniform_real_distribution<double> unit(0.05, 0.95);
    for (const int type : {16, 2}) {
        LegacyTest::WriteEnGridPair(folder + "/grid", nodes, type);
        EnGrid grid;
        ASSERT_TRUE(grid.OpenPair("grid", kEnGridNullValue, type));
        int checked = 0;
        for (int i = 0; i < 200; ++i) {
            const double e0 = kHeader.minE + unit(random) * (kHeader.maxE - kHeader.minE);
            const double n0 = kHeader.minN + unit(random) * (kHeader.maxN - kHeader.minN);
            double e = e0, n = n0;
            if (!grid.Apply(e, n)) continue;  // a cell without data
            const double targetE = e, targetN = n;
            if (!grid.Inverse(e, n)) continue;  // its preimage lies in such a cell
            ++checked;
            // Applying the correction to the found point must lead back to the target. This checks
            // the inverse by its definition, apart from the closeness to the starting point tested
            // below.
            double backE = e, backN = n;
            ASSERT_TRUE(grid.Apply(backE, backN));
            EXPECT_LE(std::fabs(backE - targetE), 0.001);
            EXPECT_LE(std::fabs(backN - targetN), 0.001);
            // The corrections change by far less than a millimetre per metre, so a miss of 1 mm at
            // the target means about the same at the source. The wider 2 mm limit leaves room for
            // that.
            EXPECT_NEAR(e, e0, 0.002);
            EXPECT_NEAR(n, n0, 0.002);
        }
        // Guards against the two skips above emptying the test. The eight cells with a hole cover
        // about 5 percent of the sampled area, so roughly 190 of the 200 points should remain.
        EXPECT_GT(checked, 150) << type;
    }

    // An easting correction equal to the distance from a meridian m makes the
    // step an involution: the iteration swings between the target and m for
    // ever, and is stopped with the point unchanged.
    const EnGridHeader h{0.0f, 1000.0f, 100.0f, 0.0f, 1000.0f, 100.0f};
    const EnGridNodes swinging(h, [](double e, double, float& de, float& dn) {
        de = static_cast<float>(e - 300.0);
        dn = 0.0f;
    });
    LegacyTest::WriteEnGridPair(folder + "/swing", swinging, 13);
    EnGrid grid;
    ASSERT_TRUE(grid.OpenPair("swing", kEnGridNullValue, 13));
    // From 650 the correction is 350, giving 650 - 350 = 300. There the correction is 0, giving
    // 650 again. A preimage does exist, 475 + 175 = 650, but the iteration never gets nearer to
    // it.
    double e = 650.0, n = 500.0;
    EXPECT_FALSE(grid.Inverse(e, n));
    EXPECT_EQ(e, 650.0);
    EXPECT_EQ(n, 500.0);
}

// Headers that do not describe the files leave the grid unusable; nothing is
// read past either file (the sanitizers watch the reads).
TEST_F(EnGridFiles, UnusableHeaders) {
    const std::string folder = ShiftFolder();
    const EnGridHeader small{0.0f, 300.0f, 100.0f, 0.0f, 200.0f, 100.0f};  // 4 x 3 nodes
    const EnGridNodes nodes(small, [](double, double, float& de, float& dn) { de = dn = 1.0f; });
    const std::vector<std::uint8_t> good = LegacyTest::EnGridFileBytes(nodes, nodes.east, true);
    // Puts another header before the unchanged 12 node values. Most cases give both files the same
    // bad header, so that they are refused for the header itself and not because the two differ.
    auto withHeader = [&](EnGridHeader h) {
        std::vector<std::uint8_t> bytes = LegacyTest::HeaderBytes(h);
        bytes.insert(bytes.end(), good.begin() + kEnGridHeaderBytes, good.end());
        return bytes;
    };
    auto cut = [](std::vector<std::uint8_t> bytes, std::size_t size) {
        bytes.resize(size);
        return bytes;
    };
    const float nan = std::nanf(""), inf = INFINITY;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> east, north;
    };
    const Case cases[] = {
        {"a good pair", good, good},
        {"east shorter than its header", cut(good, 20), good},
        {"north empty", good, {}},
        {"east one node short", cut(good, good.size() - 4), good},
        {"north one node short", good, cut(good, good.size() - 1)},
        {"north header differs", good, withHeader({0.0f, 300.0f, 100.0f, 0.0f, 300.0f, 100.0f})},
        {"zero spacing", withHeader({0, 300, 0, 0, 200, 100}), withHeader({0, 300, 0, 0, 200, 100})},
        {"negative spacing", withHeader({0, 300, 100, 0, 200, -100}), withHeader({0, 300, 100, 0, 200, -100})},
        {"minimum above maximum", withHeader({300, 0, 100, 0, 200, 100}), withHeader({300, 0, 100, 0, 200, 100})},
        {"minimum equal to maximum", withHeader({0, 300, 100, 200, 200, 100}),
         withHeader({0, 300, 100, 200, 200, 100})},
        {"not a number", withHeader({nan, 300, 100, 0, 200, 100}), withHeader({nan, 300, 100, 0, 200, 100})},
        {"infinite maximum", withHeader({0, inf, 100, 0, 200, 100}), withHeader({0, inf, 100, 0, 200, 100})},
        // Counts whose product overflows 32 bits, and one beyond any integer.
        {"counts past 32 bits", withHeader({0, 1e5f, 1, 0, 1e5f, 1}), withHeader({0, 1e5f, 1, 0, 1e5f, 1})},
        {"count past 64 bits", withHeader({-3e38f, 3e38f, 1e-30f, 0, 200, 100}),
         withHeader({-3e38f, 3e38f, 1e-30f, 0, 200, 100})},
    };
    for (const Case& c : cases) {
        LegacyTest::WriteBytes(folder + "/caseE.bin", c.east);
        LegacyTest::WriteBytes(folder + "/caseN.bin", c.north);
        EnGrid grid;
        // Identifies the first case by its address, which works because c is a reference into the
        // array. A copy would never compare equal.
        const bool usable = &c == &cases[0];
        EXPECT_EQ(grid.OpenPair("case", kEnGridNullValue, 6), usable) << c.what;
        EXPECT_EQ(grid.Type(), usable ? 6 : -1) << c.what;
        // The good grid spans 0 to 300 east and 0 to 200 north, so it accepts the first three
        // points, including its top row at 200. The large eastings lie inside the ranges claimed
        // by the oversized headers, where a grid accepted by mistake would read far past its 12
        // nodes.
        for (const double p : {0.0, 150.0, 200.0, 1e4, 5e4}) {
            double e = p, n = p > 200 ? 100 : p;
            EXPECT_EQ(grid.Apply(e, n), usable && p <= 200) << c.what << " at " << p;
            if (!usable) { EXPECT_EQ(e, p) << c.what; }
        }
    }
    // A missing north file.
    std::filesystem::remove(folder + "/caseN.bin");
    EnGrid grid;
    EXPECT_FALSE(grid.OpenPair("case", kEnGridNullValue, 6));
    EXPECT_EQ(grid.Type(), -1);
}

TEST_F(EnGridFiles, FileNamesAreCompletedAndLookedUpInTheShiftFolder) {
    const EnGridNodes nodes = SmoothNodes();
    const std::string folder = ShiftFolder();
    LegacyTest::WriteEnGridPair(folder + "/OSTNX", nodes, 16);
    EXPECT_TRUE(EnGridFilesExist("OSTNX"));
    // The directory is dropped even when written with backslashes, on any platform, and the name
    // is then looked up in the Shift folder.
    EXPECT_TRUE(EnGridFilesExist("C:\\data\\OSTNX"));  // only the file name part counts
    EXPECT_FALSE(EnGridFilesExist("OSTNY"));
    EXPECT_EQ(CompleteEnGridFileName("OSTNXE"), folder + "/OSTNXE.bin");
    // A name that holds ".bin" in any case keeps it.
    std::filesystem::rename(folder + "/OSTNXN.bin", folder + "/OSTNXN.BIN");
    EXPECT_EQ(CompleteEnGridFileName("/elsewhere/OSTNXN.BIN"), folder + "/OSTNXN.BIN");
    EnGrid grid;
    // Each file is named separately here, so the two endings may differ in case.
    EXPECT_TRUE(grid.OpenFiles("OSTNXE", "OSTNXN.BIN", kEnGridNullValue, 16));
    // Only in another folder: not found.
    std::filesystem::create_directories(folders_.Resources() + "/Geoid");
    std::filesystem::rename(folder + "/OSTNXE.bin", folders_.Resources() + "/Geoid/OSTNXE.bin");
    EXPECT_FALSE(EnGridFilesExist("OSTNX"));
    // The same object was opened with type 16 just above. A failed open must drop that earlier
    // grid too, which the type of -1 shows.
    EXPECT_FALSE(grid.OpenPair("OSTNX", kEnGridNullValue, 16));
    EXPECT_EQ(grid.Type(), -1);
}
