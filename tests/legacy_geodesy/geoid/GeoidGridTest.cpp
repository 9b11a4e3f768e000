// The geoid grid: layouts, values in memory and from the file, the bilinear
// height with its fallbacks, the window height, the box helpers and the
// text records of corner points.
#include "legacy_geodesy/geoid/GeoidGrid.h"

#include "legacy_geodesy/GridInterpolation.h"
#include "legacy_geodesy/geoid/GeoidInfo.h"
#include "legacy_geodesy/geoid/ModelFileHeaders.h"
#include "tests/legacy_geodesy/LegacyOracle.h"
#include "tests/legacy_geodesy/support/SearchFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// A grid described by its box; format 20 (projected) keeps the box as given.
struct Shape {
    // Tests fill these by position, with the step of an axis straight after its limits. Some box
    // and header arrays further down put both steps last instead.
    double min1, max1, step1, min2, max2, step2;
    // With origin corner 1, order 0 lets axis 2 vary fastest and order 1 lets axis 1 do so.
    int storageOrder = 0;
    // Corner 1 starts the values at the minimum of both axes, so index 0 is node (0, 0).
    int originCorner = 1;
};

void Describe(CGeoidGrid& grid, const Shape& s, int format = 20) {
    // The format is set along with the box because it decides how the box is treated: 20 keeps it
    // as given, while a geographic format rounds it.
    grid.formatCode = format;
    grid.storageOrder = s.storageOrder;
    grid.originCorner = s.originCorner;
    grid.min1 = s.min1;
    grid.max1 = s.max1;
    grid.step1 = s.step1;
    grid.min2 = s.min2;
    grid.max2 = s.max2;
    grid.step2 = s.step2;
    // Counts come last, since they are derived from the box and steps just set: 50 to 51 by 0.5
    // gives 3 nodes.
    grid.ComputeCounts();
}

// Values in storage order held in memory.
void InMemory(CGeoidGrid& grid, const Shape& s, const std::vector<float>& stored) {
    // Describe has to come before Allocate, which sizes the array from the node count.
    Describe(grid, s);
    grid.Allocate(true, 0.0, 0.0);
    // A failed ASSERT leaves this helper only, not the calling test, but it keeps the loop from
    // running with a list of the wrong length.
    ASSERT_EQ(static_cast<std::size_t>(grid.nodeCount), stored.size());
    // SetValueAt takes a position in storage order, not a node pair, so the list goes in unchanged
    // whatever the layout.
    for (std::size_t k = 0; k < stored.size(); ++k) grid.SetValueAt(static_cast<std::int64_t>(k), stored[k]);
}

// Values in storage order written to a file, read on demand after a header
// of `offset` bytes.
void InFile(CGeoidGrid& grid, const Shape& s, const std::vector<float>& stored, const std::string& path,
            std::int64_t offset = 16) {
    {
        // The block closes the stream, so the bytes are in the file before the grid opens it.
        std::ofstream out(path, std::ios::binary);
        // Filler bytes of 'h' read as a float32 give about 4.4e24, which counts as no value, so a
        // wrong data offset cannot pass for a height.
        out << std::string(static_cast<std::size_t>(offset), 'h');
        // The floats go out in the machine's own byte order, which is why InFile leaves byteOrder
        // alone.
        out.write(reinterpret_cast<const char*>(stored.data()), static_cast<std::streamsize>(stored.size() * 4));
    }
    grid.path = path;
    Describe(grid, s);
    // The offset is counted in bytes from the start of the file, and the value with index 0 begins
    // there.
    grid.dataOffset = offset;
    ASSERT_EQ(grid.OpenShared(nullptr, kGeoidOpenBinary), 1);
}

// f(i, j) = 100 + 10 i + j on a 3 x 4 grid, listed by hand in each of the
// eight layouts (storage order, origin corner).
struct StoredLayout {
    // The corner also affects which axis runs fastest. Under order 0, corners 0 and 1 run along
    // axis 2 and corners 2 and 3 along axis 1; under order 1 it is the reverse. Order 0 with
    // corner 0 starts at node (2, 0), so node (i, j) sits at (2 - i) * 4 + j, and node (1, 2) is
    // value 6, which is 112.
    int storageOrder, originCorner;
    std::vector<float> values;
};

const StoredLayout kLayouts[] = {
    {0, 0, {120, 121, 122, 123, 110, 111, 112, 113, 100, 101, 102, 103}},
    {0, 1, {100, 101, 102, 103, 110, 111, 112, 113, 120, 121, 122, 123}},
    {0, 2, {120, 110, 100, 121, 111, 101, 122, 112, 102, 123, 113, 103}},
    {0, 3, {100, 110, 120, 101, 111, 121, 102, 112, 122, 103, 113, 123}},
    {1, 0, {103, 113, 123, 102, 112, 122, 101, 111, 121, 100, 110, 120}},
    {1, 1, {100, 110, 120, 101, 111, 121, 102, 112, 122, 103, 113, 123}},
    {1, 2, {103, 102, 101, 100, 113, 112, 111, 110, 123, 122, 121, 120}},
    {1, 3, {100, 101, 102, 103, 110, 111, 112, 113, 120, 121, 122, 123}},
};

// Each test gets a fresh fixture, so files written by one test do not meet those of another.
class GeoidGrid : public ::testing::Test {
protected:
    std::string File(const std::string& name) { return folders_.Other("grids") + "/" + name; }
    LegacyTest::SearchFolders folders_;
};

TEST_F(GeoidGrid, EightLayoutsAnswerAlike) {
    // The surface is linear, so the bilinear height is its exact value.
    const auto surface = [](double x, double y) { return 100.0 + 10.0 * (x - 50.0) / 0.5 + (y - 3.0) / 0.25; };
    for (const StoredLayout& layout : kLayouts) {
        // The box gives the 3 x 4 nodes of the table: 50 to 51 by 0.5, and 3 to 3.75 by 0.25.
        const Shape shape{50.0, 51.0, 0.5, 3.0, 3.75, 0.25, layout.storageOrder, layout.originCorner};
        for (bool fromFile : {false, true}) {
            SCOPED_TRACE("order " + std::to_string(layout.storageOrder) + " origin " +
                         std::to_string(layout.originCorner) + (fromFile ? " from the file" : " in memory"));
            CGeoidGrid grid;
            if (fromFile)
                InFile(grid, shape, layout.values, File("layout.bin"));
            else
                InMemory(grid, shape, layout.values);
            // The counts are asserted first because the node loops below rely on them.
            ASSERT_EQ(grid.nodes1, 3);
            ASSERT_EQ(grid.nodes2, 4);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 4; ++j) EXPECT_EQ(grid.GetNodeValue(i, j), 100.0f + 10 * i + j) << i << " " << j;
            // The loop steps are a quarter of the node spacing and exact in binary, so both loops
            // land exactly on the maximum and the far border is tested too.
            for (double x = 50.0; x <= 51.0; x += 0.125)
                for (double y = 3.0; y <= 3.75; y += 0.0625) {
                    EXPECT_NEAR(grid.GetHeight(x, y, 0.0), surface(x, y), 1e-9) << x << " " << y;
                    // Being linear, the surface gives the same answer by either interpolation
                    // path. The reference of 1 must be subtracted once.
                    EXPECT_NEAR(grid.GetHeightInterpolated(4, x, y, 1.0), surface(x, y) - 1.0, 1e-9);
                }
            grid.Close();
        }
    }
}

// Every pattern of valid corners against the primitive its table names,
// on a cell of unequal sides at points all over it.
TEST_F(GeoidGrid, SixteenCornerMasks) {
    // Unequal sides make an exchange of the two axes or of their lengths visible.
    const double s1 = 2.0, s2 = 1.0;
    // A plane through the first three corners would have 40 at the fourth. With 45 the cell is
    // bent, so the triangle and bilinear formulas give different heights.
    const double z[4] = {10.0, 20.0, 30.0, 45.0};  // z00, z10, z01, z11
    using Primitive = std::function<double(double dx, double dy)>;
    const double a = z[0], b = z[1], c = z[2], d = z[3];
    // The index is the mask of corners that have a value: 1 for z00, 2 for z10, 4 for z01 and 8
    // for z11. Each primitive is turned to start at one of its own corners, with distances
    // measured from there. Mask 11 has z00, z10 and z11, so its triangle starts at z10, with dy
    // towards z11 and s1 - dx towards z00.
    const Primitive expected[16] = {
        [](double, double) { return -999.0; },
        [&](double dx, double dy) { return GridNearestValue(a, dx, s1, dy, s2); },
        [&](double dx, double dy) { return GridNearestValue(b, dy, s2, s1 - dx, s1); },
        [&](double dx, double dy) { return GridInterpolateEdge(a, b, dx, s1, dy, s2); },
        [&](double dx, double dy) { return GridNearestValue(c, s2 - dy, s2, dx, s1); },
        [&](double dx, double dy) { return GridInterpolateEdge(c, a, s2 - dy, s2, dx, s1); },
        [&](double dx, double dy) { return GridInterpolateDiagonal(b, c, dy, s2, s1 - dx, s1); },
        [&](double dx, double dy) { return GridInterpolateTriangle(a, b, c, dx, s1, dy, s2); },
        [&](double dx, double dy) { return GridNearestValue(d, s1 - dx, s1, s2 - dy, s2); },
        [&](double dx, double dy) { return GridInterpolateDiagonal(a, d, dx, s1, dy, s2); },
        [&](double dx, double dy) { return GridInterpolateEdge(b, d, dy, s2, s1 - dx, s1); },
        [&](double dx, double dy) { return GridInterpolateTriangle(b, d, a, dy, s2, s1 - dx, s1); },
        [&](double dx, double dy) { return GridInterpolateEdge(d, c, s1 - dx, s1, s2 - dy, s2); },
        [&](double dx, double dy) { return GridInterpolateTriangle(c, a, d, s2 - dy, s2, dx, s1); },
        [&](double dx, double dy) { return GridInterpolateTriangle(d, c, b, s1 - dx, s1, s2 - dy, s2); },
        [&](double dx, double dy) { return GridInterpolateBilinear(a, b, c, d, dx, s1, dy, s2); },
    };
    // Limits one step apart on both axes make a grid of one cell with four nodes.
    const Shape shape{0.0, s1, s1, 0.0, s2, s2, 0, 1};
    for (int mask = 0; mask < 16; ++mask) {
        // Origin 1, order 0: (0,0), (0,1), (1,0), (1,1) in that order.
        const std::vector<float> stored = {
            mask & 1 ? float(a) : -999.0f, mask & 4 ? float(c) : -999.0f, mask & 2 ? float(b) : -999.0f,
            mask & 8 ? float(d) : -999.0f};
        CGeoidGrid grid;
        InMemory(grid, shape, stored);
        int answered = 0;
        // Ten positions per side from 0.05 to 0.95 stay inside the cell and clear of the zone
        // around a node where the node itself answers.
        for (double u = 0.05; u < 1.0; u += 0.1)
            for (double w = 0.05; w < 1.0; w += 0.1) {
                const double dx = u * s1, dy = w * s2;
                const double want = expected[mask](dx, dy);
                // The wanted height may be -999 even when corners are present, as a partial
                // pattern need not cover the whole cell. The grid must then refuse at the same
                // points.
                EXPECT_DOUBLE_EQ(grid.GetHeight(dx, dy, 0.0), want) << "mask " << mask << " at " << u << " " << w;
                if (want != -999.0) ++answered;
            }
        // Each pattern with a value answers somewhere in the cell.
        if (mask != 0) { EXPECT_GT(answered, 0) << mask; }
    }
}

// The distance is measured in steps of each axis: 0.0009 on axis 1 with step 1, and 0.0018 on axis
// 2 with step 2, are both 0.0009 of a step.
TEST_F(GeoidGrid, NodeWithinOneThousandthAnswersTheNode) {
    const Shape shape{0.0, 2.0, 1.0, 0.0, 4.0, 2.0, 0, 1};
    // Full neighbours (interpolation would move off the node) and none.
    const std::vector<float> full = {1, 2, 3, 4, 5, 60, 7, 8, 9};
    // Just the centre node has a value here, so the answer must come from it without help from its
    // neighbours.
    const std::vector<float> alone = {-999, -999, -999, -999, 5, -999, -999, -999, -999};
    for (const auto& stored : {full, alone}) {
        CGeoidGrid grid;
        InMemory(grid, shape, stored);
        // Here n = 0 selects the plain GetHeight; 3 and 4 go through the window method, which must
        // honour the same rule.
        for (int n : {0, 3, 4}) {
            const auto height = [&](double x, double y) {
                return n == 0 ? grid.GetHeight(x, y, 0.0) : grid.GetHeightInterpolated(n, x, y, 0.0);
            };
            EXPECT_EQ(height(1.0 + 0.0009, 2.0 - 0.0018), 5.0) << n;
            EXPECT_EQ(height(1.0 - 0.0009, 2.0 + 0.0018), 5.0) << n;
        }
        // At 0.0011 of a step the rule no longer holds, and the height moves from 5 towards the 8
        // of the next row. With lone nodes there is nothing to move towards, so this is checked
        // for the full grid.
        if (stored == full) { EXPECT_NE(grid.GetHeight(1.0011, 2.0, 0.0), 5.0); }
    }
}

TEST_F(GeoidGrid, NoDataAndMagnitudeOfFileValues) {
    // For -88.8888 the rows lie on both sides of the 1e-4 limit: -88.88885 is 0.00005 away and is
    // dropped, -88.8886 is 0.0002 away and is kept.
    struct Row {
        double noData;
        float stored;
        float expected;
    } rows[] = {
        {0.0, 0.0f, 0.0f},                  // no-data 0: a node of 0 is data
        {-88.8888, -88.88885f, -999.0f},    // within 1e-4 of the no-data value
        {-88.8888, -88.8886f, -88.8886f},
        {-88.8888, 0.0f, 0.0f},
        {-999.0, 1e6f, -999.0f},            // 1e6 from the file is no value
        {-999.0, -1e6f, -999.0f},
        {-999.0, 999999.0f, 999999.0f},
        {-999.0, std::numeric_limits<float>::quiet_NaN(), -999.0f},
        {-999.0, std::numeric_limits<float>::infinity(), -999.0f},
    };
    const Shape shape{0.0, 1.0, 1.0, 0.0, 1.0, 1.0, 0, 1};
    for (const Row& r : rows) {
        CGeoidGrid grid;
        grid.noDataValue = r.noData;
        // The value under test is node (0, 0), so the height at the origin below must return it,
        // or -999, without mixing in the three ones.
        InFile(grid, shape, {r.stored, 1.0f, 1.0f, 1.0f}, File("nodata.bin"));
        EXPECT_EQ(grid.GetValueAt(0), r.expected) << r.noData << " " << r.stored;
        EXPECT_EQ(grid.GetHeight(0.0, 0.0, 0.0), r.expected);
        grid.Close();
    }
    // Values stored in memory pass the same tests on the way in.
    CGeoidGrid grid;
    Describe(grid, shape);
    grid.noDataValue = -88.8888;
    // The last two arguments are the factor and the addend that StoreConvertedValue applies: 3
    // becomes 3 * 2 + 1 = 7.
    grid.Allocate(true, 2.0, 1.0);
    // The no-data test looks at the value before conversion; converted first, it would be
    // -176.7777 and pass for data.
    grid.StoreConvertedValue(0, -88.88885);
    grid.StoreConvertedValue(1, 3.0);
    // The magnitude test looks at the converted value: 600000 itself is below the limit of 1e6,
    // but 1200001 is not.
    grid.StoreConvertedValue(2, 600000.0);
    grid.StoreConvertedValue(3, std::numeric_limits<double>::quiet_NaN());
    grid.StoreConvertedValue(4, 1.0);  // outside: ignored
    EXPECT_EQ(grid.GetValueAt(0), -999.0f);
    EXPECT_EQ(grid.GetValueAt(1), 7.0f);
    EXPECT_EQ(grid.GetValueAt(2), -999.0f);
    EXPECT_EQ(grid.GetValueAt(3), -999.0f);
    EXPECT_EQ(grid.GetValueAt(4), -999.0f);
    // A negative index is answered like one past the end, with no value.
    EXPECT_EQ(grid.GetValueAt(-1), -999.0f);
}

TEST_F(GeoidGrid, ValueTypesAndByteOrderFromTheFile) {
    // Equal limits on axis 1 give one node there, and axis 2 has two, so the file holds two
    // values.
    const Shape shape{0.0, 0.0, 1.0, 0.0, 1.0, 1.0, 0, 1};
    struct Row {
        int type;
        int size;
        bool swapped;
        // Writes one value in the row's type and in the machine's byte order; the swap follows
        // separately below.
        std::function<void(unsigned char*, double)> put;
    } rows[] = {
        {0, 4, false, [](unsigned char* p, double v) { const float f = float(v); std::memcpy(p, &f, 4); }},
        {1, 8, true, [](unsigned char* p, double v) { std::memcpy(p, &v, 8); }},
        {2, 4, false, [](unsigned char* p, double v) { const auto i = std::int32_t(v); std::memcpy(p, &i, 4); }},
        {3, 2, true, [](unsigned char* p, double v) { const auto i = std::int16_t(v); std::memcpy(p, &i, 2); }},
    };
    for (const Row& r : rows) {
        std::vector<unsigned char> bytes(8, 'h');
        // The negative number tests the sign of the integer types. 345 is 0x0159 and fills two
        // different bytes, so a 16-bit value left unswapped would read as 22785.
        for (double v : {-12.0, 345.0}) {
            unsigned char value[8];
            r.put(value, v);
            // Bytes turned against the machine's order go with byteOrder -1 further down, which
            // makes the grid turn them back.
            if (r.swapped) std::reverse(value, value + r.size);
            bytes.insert(bytes.end(), value, value + r.size);
        }
        const std::string path = File("types.bin");
        // The temporary stream is destroyed at the end of this statement, so the file is complete
        // when the grid opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        CGeoidGrid grid(path);
        Describe(grid, shape);
        grid.valueType = r.type;
        grid.byteOrder = r.swapped ? -1 : 0;
        grid.dataOffset = 8;
        ASSERT_EQ(grid.OpenExclusive(nullptr, kGeoidOpenBinary), 1);
        EXPECT_EQ(grid.ReadFileValue(0), -12.0f) << r.type;
        EXPECT_EQ(grid.ReadFileValue(1), 345.0f) << r.type;
        // Index 2 lies past the two nodes.
        EXPECT_EQ(grid.ReadFileValue(2), -999.0f);
        // Types 0 to 3 are the ones tried above. Another code gives no value instead of a guess at
        // the size.
        grid.valueType = 4;
        EXPECT_EQ(grid.ReadFileValue(0), -999.0f);
        grid.Close();
        EXPECT_EQ(grid.ReadFileValue(0), -999.0f);  // no file, no values
    }
}

// f = 1 + 0.5x - 0.25y + 0.1x^2 + 0.05xy - 0.2y^2 on an 8 x 9 grid.
double Quadratic(double x, double y) { return 1 + 0.5 * x - 0.25 * y + 0.1 * x * x + 0.05 * x * y - 0.2 * y * y; }

// The list suits storage order 0 with origin corner 1: axis 1 outside, axis 2 inside, both rising
// from the minimum. Other layouts need the values placed through GetIndex.
std::vector<float> Sampled(const Shape& s, int n1, int n2, double (*f)(double, double)) {
    std::vector<float> values;
    for (int i = 0; i < n1; ++i)
        for (int j = 0; j < n2; ++j) values.push_back(float(f(s.min1 + i * s.step1, s.min2 + j * s.step2)));
    return values;
}

TEST_F(GeoidGrid, WindowHeightAndItsFallbacks) {
    // Steps and values exact in float32, so the surface is sampled exactly.
    const Shape shape{0.0, 3.5, 0.5, -1.0, 1.0, 0.25, 0, 1};
    const auto exactQuadratic = [](double x, double y) { return Quadratic(x, y); };
    CGeoidGrid grid;
    // The unary plus turns the lambda into the plain function pointer that Sampled takes.
    std::vector<float> values = Sampled(shape, 8, 9, +[](double x, double y) { return Quadratic(x, y); });
    InMemory(grid, shape, values);
    // A fixed seed, so a failing point comes up again in the next run.
    std::mt19937 random(7);
    // The ranges stop one step short of the border on all sides. A cell inside them has a further
    // node beyond it in each direction, as the four by four window needs.
    std::uniform_real_distribution<double> xs(0.5, 3.0), ys(-0.75, 0.75);
    for (int k = 0; k < 300; ++k) {
        const double x = xs(random), y = ys(random);
        EXPECT_NEAR(grid.GetHeightInterpolated(4, x, y, 0.0), exactQuadratic(x, y), 1e-5) << x << " " << y;
    }
    // The bilinear height does not: the window path was taken.
    EXPECT_GT(std::fabs(grid.GetHeight(1.25, 0.125, 0.0) - exactQuadratic(1.25, 0.125)), 1e-3);

    // Near the border the window does not fit: the bilinear height.
    for (const auto& [x, y] : {std::pair{0.25, 0.0}, std::pair{3.25, 0.0}, std::pair{1.5, -0.875}})
        EXPECT_EQ(grid.GetHeightInterpolated(4, x, y, 0.5), grid.GetHeight(x, y, 0.5)) << x << " " << y;

    // A missing value in the window: the bilinear height of the cell.
    grid.SetValueAt(grid.GetIndex(3, 3, grid.nodes1, grid.nodes2), -999.0f);
    // Node (3, 3) lies at (1.5, -0.25) and is a corner of the cell that holds this point. The
    // window is spoiled, but three corners remain.
    EXPECT_EQ(grid.GetHeightInterpolated(4, 1.75, -0.125, 0.0), grid.GetHeight(1.75, -0.125, 0.0));
    // Equality alone would also hold if both methods gave up, so a real height is required as
    // well.
    EXPECT_NE(grid.GetHeightInterpolated(4, 1.75, -0.125, 0.0), -999.0);

    // Storage order 1 never takes the window.
    Shape swapped = shape;
    swapped.storageOrder = 1;
    CGeoidGrid order1;
    // The array is filled with a placeholder of the right length; the loop below overwrites it
    // node by node.
    InMemory(order1, swapped, std::vector<float>(values.size(), 2.0f));
    // The list is in order 0, so position k is row k / 9 and column k % 9. GetIndex then finds the
    // place of the same node in order 1.
    for (std::size_t k = 0; k < values.size(); ++k) {
        // Order 1 origin 1: axis 2 outer.
        const int i = int(k) / 9, j = int(k) % 9;
        order1.SetValueAt(order1.GetIndex(i, j, 8, 9), values[k]);
    }
    EXPECT_EQ(order1.GetHeightInterpolated(4, 1.25, 0.125, 0.0), order1.GetHeight(1.25, 0.125, 0.0));
    // The same nodes in another layout must give the same height. The node removed above is no
    // corner of this cell.
    EXPECT_EQ(order1.GetHeight(1.25, 0.125, 0.0), grid.GetHeight(1.25, 0.125, 0.0));
}

// The spline windows (n = 2, 3) reproduce a plane; n outside 2..4 is the bilinear height.
TEST_F(GeoidGrid, SplineWindowsOnAPlane) {
    const Shape shape{0.0, 3.5, 0.5, -1.0, 1.0, 0.25, 0, 1};
    // A plane is used because the spline windows are not expected to reproduce the quadratic of
    // the previous test.
    const auto plane = +[](double x, double y) { return 4.0 + 1.5 * x - 2.0 * y; };
    CGeoidGrid grid;
    InMemory(grid, shape, Sampled(shape, 8, 9, plane));
    // The points lie off the nodes and at least one cell away from the border, so the window fits.
    for (int n : {2, 3})
        for (const auto& [x, y] : {std::pair{1.3, 0.1}, std::pair{2.2, -0.4}, std::pair{0.9, 0.55}})
            EXPECT_NEAR(grid.GetHeightInterpolated(n, x, y, 0.0), plane(x, y), 1e-5) << n << " " << x;
    // Values just below and above the accepted range, zero and a negative one must all fall back
    // instead of failing.
    for (int n : {-1, 0, 1, 5, 16})
        EXPECT_EQ(grid.GetHeightInterpolated(n, 1.3, 0.1, 0.0), grid.GetHeight(1.3, 0.1, 0.0)) << n;
}

// An index past the grid reads the border node of its own row and column:
// never a node of another row, never a 0 taken for data.
TEST_F(GeoidGrid, EscapingIndicesReadTheBorder) {
    // A box of 10.4 steps: 11 nodes, the maximum 0.4 of a step past the last.
    const Shape shape{0.0, 10.4, 1.0, 0.0, 2.0, 1.0, 0, 1};
    // Node (i, j) holds 100 i + j + 1, so a height names its row and column. The added 1 keeps 0
    // out of the data, and a 0 read from elsewhere would show.
    std::vector<float> values;
    for (int i = 0; i < 11; ++i)
        for (int j = 0; j < 3; ++j) values.push_back(float(100 * i + j + 1));
    for (bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "from the file" : "in memory");
        CGeoidGrid grid;
        if (fromFile)
            InFile(grid, shape, values, File("escape.bin"));
        else
            InMemory(grid, shape, values);
        ASSERT_EQ(grid.nodes1, 11);
        // Row 10 is the last, so the cell's upper row 11 is read as row 10 again. Both sides then
        // hold 1000 + 1 + 1 = 1002, and the 0.4 of a step changes nothing.
        EXPECT_DOUBLE_EQ(grid.GetHeight(10.4, 1.0, 0.0), 1002.0);
        // Here the point is on the last column as well, so both the next row and the next column
        // are held at the border.
        EXPECT_DOUBLE_EQ(grid.GetHeight(10.4, 2.0, 0.0), 1003.0);
        // The window does not fit past the last row, and the bilinear fallback has to hold the
        // border in the same way.
        EXPECT_DOUBLE_EQ(grid.GetHeightInterpolated(4, 10.4, 1.0, 0.0), 1002.0);
        // A negative column: column 0 of the same rows, not the row before's last.
        EXPECT_DOUBLE_EQ(grid.GetHeight(5.5, -0.4, 0.0), 551.0);
        // Both columns of the cell are read as column 0 here. In the check before, 5.5 is halfway
        // between rows 5 and 6, so 501 and 601 average to 551.
        EXPECT_DOUBLE_EQ(grid.GetHeight(0.0, -0.4, 0.0), 1.0);
        // Past the other ends.
        EXPECT_DOUBLE_EQ(grid.GetHeight(-0.3, 2.3, 0.0), 3.0);
        // Row and column are limited separately, before the index is formed. For (11, -1) that
        // gives node (10, 0) at 30, whereas 11 * 3 - 1 = 32 would be node (10, 2).
        for (std::int64_t i : {-5, -1, 11, 40})
            for (std::int64_t j : {-7, -1, 3, 9}) {
                const std::int64_t index = grid.GetIndex(i, j, 11, 3);
                EXPECT_EQ(index, grid.GetIndex(std::clamp<std::int64_t>(i, 0, 10), std::clamp<std::int64_t>(j, 0, 2),
                                               11, 3));
            }
        grid.Close();
    }
    // Far outside, non-finite or without a box: never a crash.
    CGeoidGrid grid;
    InMemory(grid, shape, values);
    // Such a coordinate has no cell at all, so the answer is no value and not the border node.
    EXPECT_EQ(grid.GetHeight(std::numeric_limits<double>::quiet_NaN(), 1.0, 0.0), -999.0);
    EXPECT_EQ(grid.GetHeight(1.0, std::numeric_limits<double>::infinity(), 0.0), -999.0);
    // The wanted number is left open; the window method just has to end in the same fallback as
    // the plain height.
    EXPECT_EQ(grid.GetHeightInterpolated(4, 1e300, 1.0, 0.0), grid.GetHeight(1e300, 1.0, 0.0));
    CGeoidGrid empty;
    EXPECT_EQ(empty.GetHeight(0.0, 0.0, 0.0), -999.0);
    EXPECT_EQ(empty.GetHeightInterpolated(4, 0.0, 0.0, 0.0), -999.0);
    // With a count of 0 there is no border to fall back to, so the index is -1, which GetValueAt
    // treats as no value.
    EXPECT_EQ(empty.GetIndex(0, 0, 0, 3), -1);
}

// Counts recomputed after the values were made (a bigger box) never reach
// past the array: the nodes beyond it have no value.
TEST_F(GeoidGrid, RecountedBoxNeverReachesPastTheValues) {
    // Four values are made for a box of 2 x 2 nodes, and then the box alone grows.
    CGeoidGrid grid;
    InMemory(grid, {0.0, 1.0, 1.0, 0.0, 1.0, 1.0, 0, 1}, {1, 2, 3, 4});
    grid.max1 = 9.0;
    grid.max2 = 9.0;
    // ComputeCounts returns the new node count, 10 x 10, and leaves the array at its four values.
    // Checks against nodeCount alone would therefore let index 4 through.
    ASSERT_EQ(grid.ComputeCounts(), 100);
    EXPECT_EQ(grid.GetValueAt(3), 4.0f);
    EXPECT_EQ(grid.GetValueAt(4), -999.0f);
    // Both ways of writing must ignore an index past the array, even though it is below the new
    // count.
    grid.SetValueAt(50, 7.0f);
    grid.StoreConvertedValue(60, 7.0);
    EXPECT_EQ(grid.GetValueAt(50), -999.0f);
    // All four corners of this cell lie past the array, so it has nothing to interpolate.
    EXPECT_EQ(grid.GetHeight(8.5, 8.5, 0.0), -999.0);
    EXPECT_EQ(grid.GetHeightInterpolated(4, 5.5, 5.5, 0.0), -999.0);
    // Index 0 is the same node under the old and the new counts, so it still answers.
    EXPECT_EQ(grid.GetHeight(0.0, 0.0, 0.0), 1.0);
}

TEST_F(GeoidGrid, CountsBoxAndHeaderSlots) {
    CGeoidGrid grid;
    // Geographic: the box rounded to 1/3600000 and a header in arc-seconds.
    grid.formatCode = 11;
    const double box[6] = {50.00000001, 52.0, 3.0, 5.0, 0.25, 0.5};  // min1, max1, min2, max2, step1, step2
    // One unit of the rounding is about 2.8e-7 degrees. The 1e-8 too much in the first limit is
    // far below that and disappears.
    grid.SetBox(box);
    EXPECT_EQ(grid.min1, 50.0);
    EXPECT_EQ(grid.step1, 0.25);
    EXPECT_EQ(grid.min2, 3.0);
    EXPECT_EQ(grid.step2, 0.5);
    ASSERT_NE(grid.Header(), nullptr);
    // 50 degrees times 3600. Slot 2 below is the step of axis 1: 0.25 * 3600 = 900.
    EXPECT_EQ(grid.Header()[0], 180000.0f);
    EXPECT_EQ(grid.Header()[2], 900.0f);
    // (52 - 50) / 0.25 + 1 = 9 and (5 - 3) / 0.5 + 1 = 5.
    EXPECT_EQ(grid.ComputeCounts(), 9 * 5);

    // The place of an item in the header depends on the format. A slot of -1 means there is none,
    // as for the seventh index here and for formats 9 and 29 as a whole.
    struct SlotRow {
        int format;
        int slots[7];
    } slots[] = {
        {10, {0, 1, 2, 3, 4, 5, -1}}, {28, {0, 1, 2, 3, 4, 5, -1}}, {12, {0, 1, 3, 4, 2, 5, -1}},
        {26, {0, 1, 3, 4, 2, 5, -1}}, {18, {3, 4, 0, 1, 5, 2, -1}}, {9, {-1, -1, -1, -1, -1, -1, -1}},
        {29, {-1, -1, -1, -1, -1, -1, -1}},
    };
    for (const SlotRow& r : slots) {
        grid.formatCode = r.format;
        for (int k = 0; k < 7; ++k) EXPECT_EQ(grid.GetHeaderSlot(k), r.slots[k]) << r.format << " " << k;
    }

    // Counts beyond int32 give no grid at all, never a wrapped count.
    grid.formatCode = 20;
    // Axis 1 alone has 1e9 + 1 nodes, which still fits int32. The product with the 1e6 + 1 of axis
    // 2 does not, so the limit must be tested on the product in a wider type.
    grid.min1 = 0.0;
    grid.max1 = 1e6;
    grid.step1 = 1e-3;
    grid.min2 = 0.0;
    grid.max2 = 1e6;
    grid.step2 = 1.0;
    EXPECT_EQ(grid.ComputeCounts(), 0);
    // The count of the single axis is cleared too, so no loop over it can run on a grid that has
    // no values.
    EXPECT_EQ(grid.nodes1, 0);
    // Allocating without a count reports 0 and leaves no array behind.
    EXPECT_EQ(grid.Allocate(true, 0.0, 0.0), 0);
    EXPECT_EQ(grid.Values(), nullptr);
    // A zero step gives no grid instead of a division by zero.
    grid.step1 = 0.0;
    EXPECT_EQ(grid.ComputeCounts(), 0);

    // The float32 header of a box that is no whole number of steps.
    CGeoidGrid floats;
    floats.formatCode = 10;
    const float header[6] = {180000.0f, 187200.0f, 900.0f, 10800.0f, 18000.0f, 1800.0f};
    // With this flag the header is taken as arc-seconds: 180000 / 3600 = 50 and 18000 / 3600 = 5.
    floats.SetHeader(header, true);
    EXPECT_EQ(floats.min1, 50.0);
    EXPECT_EQ(floats.max2, 5.0);
    const float steps[6] = {0, 0, 1800.0f, 0, 0, 3600.0f};
    // The second array supplies just the steps, from its slots 2 and 5, and they replace those in
    // the header: 1800 / 3600 = 0.5 and 3600 / 3600 = 1.
    floats.SetHeader(header, steps, true);
    EXPECT_EQ(floats.step1, 0.5);
    EXPECT_EQ(floats.step2, 1.0);
}

TEST_F(GeoidGrid, CopyKeepsTheDescriptionWithEmptyValues) {
    CGeoidGrid source;
    // Three by four nodes, in a layout other than the one the helpers use by default, so a copy
    // that fell back to it would show.
    Describe(source, {0.0, 2.0, 1.0, 0.0, 3.0, 1.0, 1, 2}, 28);
    source.scale = 2.0;
    source.noDataValue = -88.8888;
    source.valueType = 3;
    source.Allocate(true, 0.0, 0.0);
    // A marker in the source: the copy must not show this 5.
    source.SetValueAt(0, 5.0f);
    const CGeoidGrid copy("copy.bin", source);
    EXPECT_EQ(copy.nodeCount, 12);
    EXPECT_EQ(copy.storageOrder, 1);
    EXPECT_EQ(copy.originCorner, 2);
    EXPECT_EQ(copy.valueType, 3);
    EXPECT_EQ(copy.scale, 2.0);
    EXPECT_EQ(copy.noDataValue, -88.8888);
    ASSERT_NE(copy.Values(), nullptr);
    // The copy has an array of its own that starts without values. Empty nodes hold -999, not the
    // no-data value of the file, which is -88.8888 here.
    EXPECT_EQ(copy.Values()[0], -999.0f);
    ASSERT_NE(copy.Header(), nullptr);
    // The header is present in the copy as well, with the maximum of axis 1 in arc-seconds: 2 *
    // 3600.
    EXPECT_EQ(copy.Header()[1], 7200.0f);
}

TEST_F(GeoidGrid, SetValuesAndResample) {
    CGeoidGrid grid;
    grid.formatCode = 10;
    // In format 10 the step follows the limits of its axis. The box given to format 11 in the
    // counts test has both steps at the end.
    const double box[6] = {50.0, 51.0, 0.5, 3.0, 4.0, 0.5};
    const float nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The box has 3 x 3 nodes, so dimensions of 3 x 2 are refused with 0. The array is left
    // without values, not partly filled.
    EXPECT_EQ(grid.SetValues(box, nine, 3, 2), 0);
    EXPECT_EQ(grid.Values()[0], -999.0f);
    EXPECT_EQ(grid.SetValues(box, nine, 3, 3), 9);
    EXPECT_EQ(grid.Values()[8], 9.0f);

    // A coarser grid of the same area takes the nearest source nodes, row by
    // row from the north (origin 0).
    CGeoidGrid coarse;
    coarse.formatCode = 10;
    coarse.originCorner = 0;
    const double coarseBox[6] = {50.0, 51.0, 1.0, 3.0, 4.0, 1.0};
    const float none[4] = {-999, -999, -999, -999};
    // This call gives the coarse grid its box and its 2 x 2 nodes. The values are left empty, so
    // what stands there later came from the resampling.
    ASSERT_EQ(coarse.SetValues(coarseBox, none, 2, 2), 4);
    // The source in origin 0 too: its first row is the northern one.
    EXPECT_EQ(coarse.ResampleFrom(box, nine, 3, 3), 4);
    // The source has half the spacing, so every second row and column is taken: 1 and 3 from its
    // first row, 7 and 9 from its last.
    EXPECT_EQ(coarse.Values()[0], 1.0f);  // (51, 3)
    EXPECT_EQ(coarse.Values()[1], 3.0f);  // (51, 4)
    EXPECT_EQ(coarse.Values()[2], 7.0f);  // (50, 3)
    EXPECT_EQ(coarse.Values()[3], 9.0f);  // (50, 4)
}

// A longitude is moved by a full turn towards the range of the box: -10 becomes 350 for 0 to 360,
// and 190 becomes -170 for -180 to 180. It need not end up inside, as -10 with a box of 10 to 20
// stays -10.
TEST(GeoidGridBox, WrapLongitudeAndIntersections) {
    CGeoidGrid grid;
    grid.formatCode = 28;
    struct Row {
        double min2, max2, x, expected;
    } rows[] = {
        {0.0, 360.0, -10.0, 350.0},   {-180.0, 180.0, 190.0, -170.0}, {-180.0, 180.0, 170.0, 170.0},
        {0.0, 360.0, 370.0, 10.0},    {-180.0, 180.0, -190.0, 170.0}, {10.0, 20.0, -10.0, -10.0},
        {-20.0, 20.0, 180.0, -180.0}, {0.0, 360.0, 180.0, 180.0},
    };
    for (const Row& r : rows) {
        grid.min2 = r.min2;
        grid.max2 = r.max2;
        EXPECT_EQ(grid.WrapLongitude(r.x), r.expected) << r.min2 << ".." << r.max2 << " " << r.x;
        // The second form takes its limits from slots 3 and 4 of the given box and must agree with
        // the one that uses the grid's own.
        const double box[6] = {0, 0, 0, r.min2, r.max2, 0};
        EXPECT_EQ(grid.WrapLongitude(r.x, box), r.expected);
    }
    // In a projected format the second coordinate is a length and not an angle, so it must pass
    // unchanged.
    grid.formatCode = 20;
    EXPECT_EQ(grid.WrapLongitude(-10.0), -10.0);

    CGeoidGrid g;
    g.formatCode = 28;
    g.min1 = 40.0;
    g.max1 = 60.0;
    g.min2 = -10.0;
    g.max2 = 10.0;
    const double wide[6] = {30.0, 70.0, 0, -20.0, 20.0, 0};
    // True means that nothing had to be cut, because the given box encloses the grid's own.
    EXPECT_TRUE(g.IntersectBox(wide));
    const double narrow[6] = {45.0, 55.0, 0, -5.0, 5.0, 0};
    // False means that at least one limit moved; the four checks below show where to.
    EXPECT_FALSE(g.IntersectBox(narrow));
    EXPECT_EQ(g.min1, 45.0);
    EXPECT_EQ(g.max1, 55.0);
    EXPECT_EQ(g.min2, -5.0);
    EXPECT_EQ(g.max2, 5.0);
    // The point is on two limits at once, and both count as inside.
    EXPECT_TRUE(g.IsInside(45.0, 5.0));
    EXPECT_FALSE(g.IsInside(44.9, 0.0));

    // Null limits are answered with false and no access.
    EXPECT_FALSE(g.IntersectHeaderBox(nullptr));
    // The header is made from the box as it was just cut, so it must be built after the
    // intersections. IntersectHeaderBox then works on these arc-seconds.
    g.BuildHeader();
    const float limits[6] = {46.0f * 3600, 54.0f * 3600, 0, -4.0f * 3600, 4.0f * 3600, 0};
    EXPECT_FALSE(g.IntersectHeaderBox(limits));
    EXPECT_EQ(g.Header()[0], 46.0f * 3600);
    EXPECT_EQ(g.Header()[4], 4.0f * 3600);
    // The same limits again: the header was cut to them already, so nothing moves and the answer
    // turns to true.
    EXPECT_TRUE(g.IntersectHeaderBox(limits));
    EXPECT_TRUE(CGeoidGrid::IsValidLatitude(90.0));
    // The lower limit is exclusive, unlike the upper one.
    EXPECT_FALSE(CGeoidGrid::IsValidLatitude(-90.0));
}

TEST(GeoidGridRecords, ParseDmsCorners) {
    struct Row {
        const char* record;
        // The defaults let a refused record be given as text and false alone.
        bool parses;
        double value = 0, latitude = 0, longitude = 0;
    } rows[] = {
        {"GEO  12.345 S27 15 30.500 E153  0 15.250       ", true, 12.345, -(27 + 15 / 60.0 + 30.5 / 3600),
         153 + 15.25 / 3600},
        {"GEO  -1.25  S43 30  0.000 E147 12  3.600   extra", true, -1.25, -43.5, 147 + 12 / 60.0 + 3.6 / 3600},
        {"GEO  12.345 S27 15 30.500 E153  0 15.250", true, 12.345, -(27 + 15 / 60.0 + 30.5 / 3600),
         153 + 15.25 / 3600},
        {"GEO  12.345 S27 15 30.500 E153  0 15.25", false},   // 39 characters
        {"XEO  12.345 S27 15 30.500 E153  0 15.250       ", false},
        {"GEO  12.345 N27 15 30.500 E153  0 15.250       ", false},  // no S
        {"GEO  12.345 S27 15 30.500 W153  0 15.250       ", false},  // no E
        {"GEOS 12.345 X27 15 30.500 E153  0 15.250       ", false},  // the S at position 3
        {"GEO  12.E45 S27 15 30.500 W153  0 15.250       ", false},  // the E before the S
        {"GEO  12.345SE27 15 30.500 W153  0 15.250       ", false},  // the E right after the S
        {"GEO  0x1p3  S27 15 30.500 E153  0 15.250       ", false},  // no hex
        {"GEO  nan    S27 15 30.500 E153  0 15.250       ", false},
        {"GEO  12.345 S27 15 inf    E153  0 15.250       ", false},
        {"GEO         S27 15 30.500 E153  0 15.250       ", false},  // no value
    };
    for (const Row& r : rows) {
        // Start values that a parsed record does not produce here, so a refused record can be seen
        // to leave them alone.
        double latitude = 1.0, longitude = 2.0, value = 3.0;
        EXPECT_EQ(CGeoidGrid::ParseDmsCorners(r.record, latitude, longitude, value), r.parses) << r.record;
        if (r.parses) {
            // Degrees, minutes and seconds are joined as d + m / 60 + s / 3600. The S makes the
            // latitude negative, so 43 30 0.000 gives -43.5.
            EXPECT_DOUBLE_EQ(value, r.value) << r.record;
            EXPECT_DOUBLE_EQ(latitude, r.latitude) << r.record;
            EXPECT_DOUBLE_EQ(longitude, r.longitude) << r.record;
        } else {
            EXPECT_EQ(latitude, 1.0);
            EXPECT_EQ(value, 3.0);
        }
    }
}

}  // namespace

// ---- against PROJ on the EGM96 grid of proj-data ----

namespace {

// egm96_15.gtx in PROJ's search folders; "" when none holds it.
std::string FindEgm96() {
    // Without the tool the folders are unknown, and the empty result lets the caller skip.
    if (!OrvTest::ToolAvailable("projinfo")) return {};
    std::string folders;
    if (std::FILE* pipe = ::popen("projinfo --searchpaths 2>/dev/null", "r")) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe)) folders += buffer;
        ::pclose(pipe);
    }
    // One folder per line, tried in the order PROJ lists them; the first that has the file wins.
    std::size_t start = 0;
    while (start < folders.size()) {
        std::size_t end = folders.find('\n', start);
        // The last line may come without a line break and must still be tried.
        if (end == std::string::npos) end = folders.size();
        const std::string file = folders.substr(start, end - start) + "/egm96_15.gtx";
        if (std::ifstream(file).good()) return file;
        start = end + 1;
    }
    return {};
}

// The grid described from the file's header as the description reads it:
// big-endian, rows from -90 to 90 and columns from -180 to 179.75 at 0.25
// degrees, the values after the 40 bytes of the header.
void DescribeEgm96(CGeoidGrid& grid, const std::string& path) {
    CGeoidInfo info;
    // The format has to be chosen before ReadFileHeader, which depends on it to interpret the
    // file.
    info.fileOption = 28;
    info.GeoidFile = path;
    // On a failure this leaves the helper with the grid undescribed; the node count asserted by
    // the test then stops it.
    ASSERT_EQ(info.ReadFileHeader(), 1);
    EXPECT_EQ(info.min1, -90.0);
    EXPECT_EQ(info.max1, 90.0);
    EXPECT_EQ(info.min2, -180.0);
    EXPECT_EQ(info.max2, 179.75);
    EXPECT_EQ(info.step1, 0.25);
    EXPECT_EQ(info.step2, 0.25);
    EXPECT_EQ(info.byteOrder, -1);
    EXPECT_EQ(info.Mask, -88.8888);
    // The description is carried over by hand, field by field. One left out here would keep the
    // default of the grid and misread the file.
    grid.formatCode = info.fileOption;
    grid.storageOrder = info.storageOrder;
    grid.originCorner = info.originCorner;
    grid.valueType = info.valueType;
    grid.byteOrder = info.byteOrder;
    grid.noDataValue = info.Mask;
    grid.dataOffset = static_cast<std::int64_t>(sizeof(GtxGridHeader));
    grid.min1 = info.min1;
    grid.max1 = info.max1;
    grid.step1 = info.step1;
    grid.min2 = info.min2;
    grid.max2 = info.max2;
    grid.step2 = info.step2;
    // 180 / 0.25 + 1 = 721 rows and 359.75 / 0.25 + 1 = 1440 columns.
    grid.ComputeCounts();
}

}  // namespace

// Two readers of one file are compared with PROJ and with each other: a grid that reads nodes on
// demand and one filled here by separate code. A mistake in offset or byte order in the grid's
// reader would therefore split the two.
TEST(GeoidGridEgm96, HeightsMatchVgridshift) {
    if (!LegacyTest::RequireTool("cct", "proj-bin")) return;
    const std::string path = FindEgm96();
    if (path.empty()) return OrvTest::SkipOrFailUnderCi("no egm96_15.gtx in PROJ's search paths (package proj-data)");

    CGeoidGrid fromFile(path);
    DescribeEgm96(fromFile, path);
    ASSERT_EQ(fromFile.nodeCount, 721 * 1440);
    ASSERT_EQ(fromFile.OpenShared(nullptr, kGeoidOpenBinary), 1);

    // Loaded: the values in memory, byte-swapped here.
    CGeoidGrid loaded;
    DescribeEgm96(loaded, path);
    {
        // The block releases the raw bytes, about 4 MB, once the values are stored.
        std::ifstream in(path, std::ios::binary);
        in.seekg(40);
        std::vector<unsigned char> bytes(static_cast<std::size_t>(loaded.nodeCount) * 4);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // A read that comes up short sets the fail state, so this also proves the file has all the
        // nodes.
        ASSERT_TRUE(in.good());
        loaded.Allocate(true, 0.0, 0.0);
        for (std::int64_t k = 0; k < loaded.nodeCount; ++k) {
            unsigned char* p = bytes.data() + k * 4;
            // The file is big-endian and the reversal is unconditional, which presumes a
            // little-endian machine, as does the byteOrder of -1 expected above.
            std::reverse(p, p + 4);
            float v;
            std::memcpy(&v, p, 4);
            loaded.SetValueAt(k, v);
        }
    }

    std::mt19937_64 random(20240617);
    // Longitudes stop at the last column, 179.75. Between there and 180 a cell would need the
    // first column as its neighbour, and the grid holds the border instead of wrapping round.
    std::uniform_real_distribution<double> latitudes(-90.0, 90.0), longitudes(-180.0, 179.75);
    std::vector<std::pair<double, double>> points;
    std::string input;
    for (int k = 0; k < 10000; ++k) {
        const double lat = latitudes(random), lon = longitudes(random);
        points.emplace_back(lat, lon);
        // cct reads longitude first and GetHeight takes latitude first. The zeros are the height
        // and the time, so the third number returned is the shift itself.
        input += LegacyTest::Number(lon) + " " + LegacyTest::Number(lat) + " 0 0\n";
    }
    const auto rows = OrvTest::RunToolOnLines(
        "cct -d 9 +proj=vgridshift +grids=" + path + " +multiplier=1", input);
    // The rows are matched to the points by position, so a lost or extra line would compare the
    // wrong pairs.
    ASSERT_EQ(rows.size(), points.size());
    double worst = 0.0;
    for (std::size_t k = 0; k < points.size(); ++k) {
        ASSERT_GE(rows[k].size(), 3u);
        const auto [lat, lon] = points[k];
        const double file = fromFile.GetHeight(lat, lon, 0.0);
        const double memory = loaded.GetHeight(lat, lon, 0.0);
        EXPECT_NEAR(file, rows[k][2], 1e-5) << lat << " " << lon;
        // Exact equality is right here: both grids run the same arithmetic on the same float32
        // nodes, while PROJ has its own and gets a tolerance of 1e-5.
        EXPECT_EQ(file, memory) << lat << " " << lon;
        worst = LegacyTest::Worse(worst, std::fabs(file - rows[k][2]));
    }
    // The largest difference goes into the test report even when the test passes, so a slow drift
    // towards the limit can be seen.
    RecordProperty("worst_difference_m", std::to_string(worst));
    fromFile.Close();
}
