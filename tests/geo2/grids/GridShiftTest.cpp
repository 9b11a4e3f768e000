/*
 * Checks that height and position shifts read from grid files give the right values inside the
 * grid, at its edges, across the 180 degree meridian and with only a window of the file in memory.
 * The fixture writes a small grid whose node values follow a formula, opens it with a loader and
 * builds a shift from that loader. A point then goes through prepare, which may refuse it, and on
 * to apply. A loader takes its memory budget when it is made, so a test that wants another budget
 * must put it in force before that.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "geo2/grids/GeoError.h"
#include "geo2/grids/GridHeightShift.h"
#include "geo2/grids/GridPositionShift.h"
#include "tests/geo2/grids/QuietFail.h"
#include "tests/geo2/support/GridWriter.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;
using OrvTest::grid_nodes;

// Radians in one degree, pi / 180.
constexpr double kRadians = 0.017453292519943295;
constexpr std::uint16_t kMetreHeights = 0x00F0;
// Files opened with this word have headers in degrees while the points are passed in radians; with
// kMetreHeights the points are in the header's own numbers.
constexpr std::uint16_t kDegreeHeights = 0x02F0;
constexpr std::uint16_t kMetrePositions = 0x000F;

// A grid of the tests' own format: columns x rows nodes from (x0, y0) with
// steps dx, dy in the header's unit, values from the node indices.
struct grid_spec {
    std::uint32_t columns, rows;
    double x0, y0, dx, dy;
    // Called with the column first and the row second.
    std::function<double(std::uint32_t, std::uint32_t)> first;
    // Left empty for a height grid; write takes an empty function as the sign to store one value
    // per node instead of two.
    std::function<double(std::uint32_t, std::uint32_t)> second;  // position grids
};

class GridShiftFiles : public testing::Test {
protected:
    std::string write(const std::string& name, const grid_spec& g) {
        grid_nodes nodes{g.columns, g.rows, {}};
        // Rows are the outer loop, so the value of column c, row r lands at index r * columns + c,
        // the order in which the writer takes the nodes.
        for (std::uint32_t r = 0; r < g.rows; ++r)
            for (std::uint32_t c = 0; c < g.columns; ++c)
                nodes.values.push_back({g.first(c, r), g.second ? g.second(c, r) : 0.0});
        OrvTest::grid_writer w = OrvTest::plain_writer(nodes, g.second ? 2 : 1);
        // The upper limits are the last node's position, not one step past it: 5 columns from 10
        // with step 0.5 end at 10 + 4 * 0.5 = 12. Subtracting 1.0 rather than 1 keeps the count
        // from wrapping as an unsigned number.
        w.header = OrvTest::plain_header(g.x0, g.x0 + (g.columns - 1.0) * g.dx, g.dx, g.y0,
                                         g.y0 + (g.rows - 1.0) * g.dy, g.dy);
        return files_.write(name, w.write(nodes));
    }
    // A loader of the file with the unit word; the budget in force decides
    // whether it is windowed.
    static OrvTest::plain_float_loader loader(const std::string& path, std::uint16_t flags) {
        OrvTest::plain_float_loader l;
        l.set_file_name(path);
        l.set_unit_factor(flags, 1.0, 0.0);
        return l;
    }
    // Opens the file by the registered name "plain-test", so it depends on SetUp having added that
    // loader.
    static grid_2d_loader access(const std::string& path, std::uint16_t flags) {
        grid_2d_loader a;
        a.create("plain-test", path);
        const double factors[3] = {1.0, 1.0, 1.0};
        // The registry's prototype keeps the budget of its own making.
        if (a.has_loader()) a.first_loader()->memory_budget = geoid_max_size_mb_setting.read() * 1048576;
        // Comes after the budget is set in bytes (1 MiB gives 1048576), so that the size decision
        // is made with the budget in force now and not with the one at registration.
        a.initialize(flags, factors, 0.0);
        return a;
    }
    void SetUp() override { grid_loader_registry::add_grid_loader("plain-test", OrvTest::plain_float_loader()); }

    // A member of the fixture, so the files live as long as the test body; a windowed shift goes
    // back to its file whenever a point leaves the window.
    OrvTest::scratch_files files_;
};

// z after the shift, or none when the point is refused or undefined.
template <class S>
std::optional<vertex<double>> shifted(S& s, vertex<double> p) {
    if (!s.prepare(p)) return std::nullopt;
    try {
        vertex<double> out;
        return s.apply(out, p);
    } catch (const undefined_result&) {
        return std::nullopt;
    }
}

// Names each node by its position, unique below 100 columns. It is linear in both indices, so
// interpolation between nodes can be checked against 100 * row + column with fractional indices.
double numbered(std::uint32_t c, std::uint32_t r) { return 100.0 * r + c; }

TEST_F(GridShiftFiles, EdgeSnapping) {
    // x 10 to 12, y 20 to 22, steps 0.5: a point 0.005 steps out is moved
    // onto the limit, 0.02 steps out refused.
    const std::string path = write("snap.grd", {5, 5, 10, 20, 0.5, 0.5, numbered, {}});
    struct Case {
        // The tolerances are fractions of a step: 0.01 of a 0.5 step allows 0.005 units, so 0.0025
        // outside passes and 0.01 outside does not.
        double x, y, x_tolerance, y_tolerance;
        std::optional<double> z;  // the value subtracted from 0
    };
    // The expected values are those of the limit the point moves to. At y 21 the row is 2, so x 10
    // gives 200 and x 12, column 4, gives 204; at x 11 the column is 2, so y 20 gives 2 and y 22,
    // row 4, gives 402.
    const Case cases[] = {
        {10 - 0.0025, 21, 0.01, 0.01, -200}, {10 - 0.01, 21, 0.01, 0.01, std::nullopt},
        {12 + 0.0025, 21, 0.01, 0.01, -204}, {12 + 0.01, 21, 0.01, 0.01, std::nullopt},
        {11, 20 - 0.0025, 0.01, 0.01, -2},   {11, 22 + 0.0025, 0.01, 0.01, -402},
        {11, 22 + 0.01, 0.01, 0.01, std::nullopt},
        // No snapping in either direction when one fraction is 0.
        {10 - 0.0025, 21, 0.0, 0.01, std::nullopt}, {11, 20 - 0.0025, 0.0, 0.01, std::nullopt},
        {10 - 0.0025, 21, 0.01, 0.0, std::nullopt}, {11, 22 + 0.0025, 0.01, 0.0, std::nullopt},
        {10, 22, 0.0, 0.0, -400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " fractions " << c.x_tolerance << ", " << c.y_tolerance);
        OrvTest::plain_float_loader l = loader(path, kMetreHeights);
        // Set on the loader before the shift is built from it, so the shift starts with these
        // tolerances.
        l.x_limits.tolerance = c.x_tolerance;
        l.y_limits.tolerance = c.y_tolerance;
        grid_height_shift s(l);
        const auto got = shifted(s, {c.x, c.y, 0.0});
        // Stops the test on a mismatch; past it, a result in got means that c.z holds one too, and
        // it can be dereferenced.
        ASSERT_EQ(got.has_value(), c.z.has_value());
        if (got) {
            EXPECT_NEAR(got->z, *c.z, 1e-9);
        }
    }
}

TEST_F(GridShiftFiles, GeometryAndShortData) {
    grid_height_shift s(loader(write("g.grd", {5, 5, 10, 20, 0.5, 0.5, numbered, {}}), kMetreHeights));
    EXPECT_EQ(s.name, "");
    EXPECT_EQ(s.source_kind(), kMetreHeights);
    EXPECT_EQ(s.area.x_max, 12.0);
    EXPECT_EQ(s.area.y_max, 22.0);
    // Limits are given as minimum, maximum, step, tolerance. Both ends count as nodes: (12 - 10) /
    // 0.5 + 1 = 5 columns and (1 - 0) / 0.5 + 1 = 3 rows.
    s.set_geometry({10.0, 12.0, 0.5, 0}, {0.0, 1.0, 0.5, 0});
    EXPECT_EQ(s.x_count, 5u);
    EXPECT_EQ(s.y_count, 3u);
    s.set_geometry({10.0, 12.0, 0.0, 0}, {0.0, 1.0, 0.5, 0});
    EXPECT_EQ(s.x_count, 0u) << "a step of 0 gives no nodes";

    // Fewer values than nodes: the rest take the missing value, which the
    // mask check rejects.
    s.missing_value = {-999.0};
    s.offsets.values().check = std::make_unique<grid_mask_check>(1.0, -999.0);
    // Three columns and two rows make six nodes for four values. The fourth value is node (0, 1);
    // nodes (1, 1) and (2, 1) are left without one.
    s.set_geometry({0.0, 2.0, 1.0, 0}, {0.0, 1.0, 1.0, 0});
    s.set_grid_values({1, 2, 3, 4});
    const height_grid& g = s.offsets.values();
    EXPECT_EQ(g.interpolate(0, 1).value, 4.0);
    EXPECT_THROW(g.interpolate(1, 1), undefined_result);
    EXPECT_THROW(g.interpolate(2, 1), undefined_result);
    EXPECT_TRUE(s.is_valid_value({4.0}));
    EXPECT_FALSE(s.is_valid_value({-999.0}));
    EXPECT_FALSE(s.is_valid_value({}));
}

TEST_F(GridShiftFiles, ValueChecksFromTheReader) {
    const std::string path = write("v.grd", {4, 4, 0, 0, 1, 1, numbered, {}});
    grid_height_shift plain(loader(path, kMetreHeights));
    EXPECT_TRUE(plain.is_valid_value({grid_max_value_m}));
    EXPECT_FALSE(plain.is_valid_value({grid_max_value_m * 1.01})) << "the largest grid value";
    OrvTest::plain_float_loader limited = loader(path, kMetreHeights);
    // The first two numbers are the lower and upper limit. Here the lower is above the upper,
    // which must leave the general range check in place rather than refuse every value.
    limited.value_limits = {5.0, -5.0, 0.0, 0.0};
    grid_height_shift none(limited);
    EXPECT_TRUE(none.is_valid_value({grid_max_value_m})) << "limits out of order are no limits";
    limited.value_limits = {-5.0, 5.0, 0.0, 0.0};
    grid_height_shift bounded(limited);
    EXPECT_TRUE(bounded.is_valid_value({5.0}));
    EXPECT_FALSE(bounded.is_valid_value({5.1}));

    // A copy of a shift with a missing value checks for it, sharing the grid.
    plain.missing_value = {-77.0};
    grid_height_shift copy(plain);
    EXPECT_EQ(copy.offsets.shared(), plain.offsets.shared());
    EXPECT_FALSE(copy.is_valid_value({-77.0}));
    EXPECT_TRUE(copy.is_valid_value({1e9}));
    std::unique_ptr<transform> clone;
    copy.clone(clone);
    EXPECT_EQ(clone->tag(), make_tag('g', 'h', 's', 't'));
    // The loaded window is state of the reader. Two shifts with one reader would move each other's
    // window.
    EXPECT_NE(dynamic_cast<grid_height_shift*>(clone.get())->reader(), copy.reader()) << "readers are cloned";
}

TEST_F(GridShiftFiles, NonFinitePointsAreNotPrepared) {
    grid_height_shift s(loader(write("n.grd", {4, 4, 0, 0, 1, 1, numbered, {}}), kMetreHeights));
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (vertex<double> p : {vertex<double>{nan, 1, 0}, {1, nan, 0}, {inf, 1, 0}, {1, -inf, 0}, {nan, nan, nan}}) {
        EXPECT_FALSE(s.prepare(p));
    }
    // Refusal has to come before the load: a NaN or infinite coordinate has no cell around which
    // to read.
    EXPECT_FALSE(s.reader()->loaded) << "nothing read for them";
    vertex<double> ok{1, 1, nan};
    EXPECT_TRUE(s.prepare(ok)) << "a missing height is no obstacle";
}

TEST_F(GridShiftFiles, WindowedShiftReloadsForAFarPoint) {
    // Budget 0 makes even this small grid windowed. It must stand before the loader is made and
    // stay alive for the later reloads.
    const ScopedGridSetting budget("geoid_max_size_mb", 0);
    grid_height_shift s(loader(write("w.grd", {40, 30, 0, 0, 1, 1, numbered, {}}), kMetreHeights));
    ASSERT_TRUE(s.is_dynamic());
    vertex<double> near{3.2, 2.6, 0};
    ASSERT_TRUE(s.prepare(near));
    // Copied by value, because the reload for the far point overwrites the reader's limits and the
    // old ones are compared with the new below.
    const grid_limits first = s.reader()->loaded_x_limits;
    EXPECT_EQ(s.area.x_min, first.min);
    EXPECT_EQ(s.area.x_max, first.max);
    // The area is the window; the lookup asks the file's whole extent, so
    // that a sub-grid is found wherever its window stands.
    EXPECT_LT(s.area.x_max, 35.0);
    EXPECT_TRUE(s.contains({35, 25, 0}));
    // Forty columns from 0 with step 1 end at 39, so 40 is outside the file and not merely outside
    // the window.
    EXPECT_FALSE(s.contains({40, 25, 0})) << "past the last column";
    vertex<double> far{35.5, 25.25, 0};
    ASSERT_TRUE(s.prepare(far));
    EXPECT_NE(s.reader()->loaded_x_limits.min, first.min);
    EXPECT_EQ(s.area.x_min, s.reader()->loaded_x_limits.min);
    EXPECT_EQ(s.area.y_max, s.reader()->loaded_y_limits.max);
    EXPECT_TRUE(s.contains(far));
    vertex<double> out;
    // The node values are linear, so the height at row 25.25, column 35.5 is 2525 + 35.5 = 2560.5,
    // and the shift subtracts it from 0.
    EXPECT_NEAR(s.apply(out, far).z, -(100 * 25.25 + 35.5), 1e-9);
    std::uint32_t c = 35, r = 25;
    // Turns file indices into indices of the loaded window in place; the values in memory start at
    // the window's first node, so 35, 25 would not address them directly.
    s.window_index(c, r);
    EXPECT_EQ(s.offsets.values().at(c, r).value, numbered(35, 25));
    EXPECT_TRUE(s.ensure_cell(2, 2));
    EXPECT_TRUE(s.reader()->is_loaded_at(2, 2));
    // Column 40 does not exist, so no window can hold the cell and the call reports failure.
    EXPECT_FALSE(s.ensure_cell(40, 2));
}

TEST_F(GridShiftFiles, OneGridIsFoundJustOutsideTwoAreNot) {
    const std::string a = write("a.grd", {5, 5, 0, 0, 1, 1, numbered, {}});
    // Starts at x 4, where the first grid ends, so the two share the nodes of that column's
    // border.
    const std::string b = write("b.grd", {5, 5, 4, 0, 1, 1, numbered, {}});
    bounded_shift_list one;
    one.append(grid_height_shift(loader(a, kMetreHeights)));
    bounded_shift_list two;
    two.append(grid_height_shift(loader(a, kMetreHeights)));
    two.append(grid_height_shift(loader(b, kMetreHeights)));
    // Half a hundredth of a step outside: the single grid still takes it, while -0.02 is too far
    // even for that. With two grids in the list the point is refused.
    const vertex<double> outside{-0.005, 2, 0};
    EXPECT_NE(one.find(outside), nullptr);
    EXPECT_EQ(two.find(outside), nullptr);
    EXPECT_EQ(one.find({-0.02, 2, 0}), nullptr);
    EXPECT_EQ(two.find({4, 2, 0}), two.entries[0].get()) << "the common border goes to the first";
}

// Windowed and whole shifts of the same file agree at every point: random
// ones and a coherent track, along the east and north edges too.
TEST_F(GridShiftFiles, WindowedAgreesWithWhole) {
    // Over 1 MiB of heights, over 2 MiB of pairs.
    const auto f = [](std::uint32_t c, std::uint32_t r) { return 20 * std::sin(c * 0.05) * std::cos(r * 0.07) + r * 0.01; };
    const auto g = [](std::uint32_t c, std::uint32_t r) { return 5 * std::cos(c * 0.03 + r * 0.02); };
    // 600 x 500 is 300000 nodes. At four bytes a height that is 1200000 bytes, above the 1048576
    // of a 1 MiB budget, so budgets 0 and 1 both lead to windows.
    const grid_spec spec{600, 500, 100, 200, 2, 3, f, g};
    const std::string heights = write("h.grd", {600, 500, 100, 200, 2, 3, f, {}});
    const std::string pairs = write("p.grd", spec);
    const double x_max = 100 + 599 * 2.0, y_max = 200 + 499 * 3.0;

    // The fixed seed repeats the same points in each run, so a failure can be reproduced.
    std::mt19937 random(139);
    std::vector<vertex<double>> points;
    std::uniform_real_distribution<double> ux(100, x_max), uy(200, y_max), step(-2.5, 2.5);
    for (int i = 0; i < 1500; ++i) points.push_back({ux(random), uy(random), 0});
    vertex<double> p{700, 900, 0};
    // Steps of at most 2.5 are about one node spacing, so successive points mostly stay within a
    // window and now and then cross its border. Clamping keeps the track inside the grid.
    for (int i = 0; i < 1500; ++i) {
        p.x = std::clamp(p.x + step(random), 100.0, x_max);
        p.y = std::clamp(p.y + step(random), 200.0, y_max);
        points.push_back(p);
    }
    for (int i = 0; i <= 400; ++i) {
        points.push_back({x_max, 200 + i * (y_max - 200) / 400, 0});  // the east edge
        points.push_back({100 + i * (x_max - 100) / 400, y_max, 0});  // the north edge
        points.push_back({x_max - 0.3, 200 + i * 3.7, 0});
        points.push_back({100 + i * 2.9, y_max - 0.2, 0});
    }
    double worst = 0;
    for (int method : {grid_method_bilinear, grid_method_spline}) {
        // Built before the inner loop puts its budget in force, so these two load the whole file
        // and serve as the reference for both budgets.
        grid_height_shift whole_h(loader(heights, kMetreHeights));
        grid_position_shift whole_p(access(pairs, kMetrePositions));
        ASSERT_FALSE(whole_h.is_dynamic());
        ASSERT_FALSE(whole_p.is_dynamic());
        for (auto* grid : {&whole_h.offsets.values().method, &whole_p.offsets.values().method}) *grid = method;
        // Method and fallback are set alike on both sides; any difference left then comes from the
        // windowing.
        whole_h.offsets.values().fallback = whole_p.offsets.values().fallback = 0;
        for (int megabytes : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "method " << method << ", budget " << megabytes << " MiB");
            const ScopedGridSetting budget("geoid_max_size_mb", megabytes);
            grid_height_shift h(loader(heights, kMetreHeights));
            grid_position_shift q(access(pairs, kMetrePositions));
            ASSERT_TRUE(h.is_dynamic());
            ASSERT_TRUE(q.is_dynamic());
            h.offsets.values().method = q.offsets.values().method = method;
            h.offsets.values().fallback = q.offsets.values().fallback = 0;
            for (const vertex<double>& pt : points) {
                const auto a = shifted(whole_h, pt), b = shifted(h, pt);
                // Two refusals would also agree, so both shifts must deliver a value before the
                // values are compared.
                ASSERT_TRUE(a && b) << pt.x << " " << pt.y;
                worst = std::max(worst, std::fabs(a->z - b->z));
                const auto c = shifted(whole_p, pt), d = shifted(q, pt);
                ASSERT_TRUE(c && d) << pt.x << " " << pt.y;
                worst = std::max({worst, std::fabs(c->x - d->x), std::fabs(c->y - d->y)});
            }
        }
    }
    EXPECT_LE(worst, 1e-9) << "values of magnitude 20";
}

// A global grid of 10 degree steps whose 36 columns span the turn, against
// the same values in a grid that repeats its first column (bilinear) and
// in one sampled across the seam (spline); windowed and whole.
TEST_F(GridShiftFiles, PeriodicGridAcrossTheAntimeridian) {
    // Taking the column modulo 36 makes column 36 equal to column 0, so the surface closes after
    // 36 steps of 10 degrees.
    const auto value = [](std::uint32_t c, std::uint32_t r) {
        return 10 * std::sin((c % 36) * 10 * kRadians) + 3 * std::cos(((c % 36) * 10 + 40.0 * r) * kRadians) + r;
    };
    // The columns run from -180 to 170. The cell from 170 to 180 has its eastern nodes only in
    // column 0, which the shift must reach by wrapping.
    const std::string periodic = write("a.grd", {36, 17, -180, -80, 10, 10, value, {}});
    const std::string repeated = write("b.grd", {37, 17, -180, -80, 10, 10, value, {}});
    // In radians and metres, so that no wrap moves its points off the seam.
    const std::string across = write("d.grd", {40, 17, -190 * kRadians, -80 * kRadians, 10 * kRadians, 10 * kRadians,
                                               [&](std::uint32_t c, std::uint32_t r) { return value(c + 35, r); }, {}});
    const std::string short_one = write("c.grd", {35, 17, -180, -80, 10, 10, value, {}});

    // With 35 columns the last node is at 160, so 175 lies in a gap that no wrap closes, while
    // -180 is a node.
    grid_height_shift c(loader(short_one, kDegreeHeights));
    EXPECT_FALSE(c.is_periodic()) << "one column short of the turn";
    EXPECT_FALSE(shifted(c, {175 * kRadians, 0, 0}).has_value());
    EXPECT_TRUE(shifted(c, {-180 * kRadians, 0, 0}).has_value());

    std::vector<vertex<double>> points;
    std::mt19937 random(1339);
    std::uniform_real_distribution<double> lat(-80, 80);
    // The range goes past the turn on both sides, so longitudes such as -200, which is 160, must
    // be wrapped before the lookup.
    for (double lon = -200; lon <= 200; lon += 0.5) points.push_back({lon * kRadians, lat(random) * kRadians, 0});
    for (double lon : {-180.0, 180.0, 179.99, 170.0, 175.0, -179.99, 540.0}) {
        for (double la : {-80.0, -75.0, 0.0, 33.3, 80.0}) points.push_back({lon * kRadians, la * kRadians, 0});
    }
    // -1 leaves the setting alone and gives the whole grid; 0 forces windows.
    for (int megabytes : {-1, 0}) {
        std::unique_ptr<ScopedGridSetting> budget;
        if (megabytes >= 0) budget = std::make_unique<ScopedGridSetting>("geoid_max_size_mb", megabytes);
        for (int method : {grid_method_bilinear, grid_method_spline}) {
            SCOPED_TRACE(testing::Message() << "method " << method << ", budget " << megabytes);
            grid_height_shift a(loader(periodic, kDegreeHeights));
            // Bilinear needs just the two columns of a cell, so one repeated column is enough. A
            // spline reaches further, so its partner runs from -190 to 200 degrees with real nodes
            // on both sides of the seam; its column 1 holds value(36, r), which is column 0 at
            // -180.
            grid_height_shift b(method == grid_method_bilinear ? loader(repeated, kDegreeHeights)
                                                               : loader(across, kMetreHeights));
            EXPECT_TRUE(a.is_periodic());
            EXPECT_FALSE(b.is_periodic());
            EXPECT_EQ(a.is_dynamic(), megabytes == 0);
            for (auto* s : {&a, &b}) {
                s->offsets.values().method = method;
                s->offsets.values().fallback = 0;
            }
            for (const vertex<double>& p : points) {
                const auto pa = shifted(a, p);
                ASSERT_TRUE(pa.has_value()) << p.x / kRadians << " " << p.y / kRadians;
                if (!a.is_dynamic()) {
                    EXPECT_TRUE(a.contains(p)) << "a periodic grid's area is the whole turn";
                }
                // The comparison grids cover one turn within one wrap.
                const double lon = std::remainder(p.x, 2 * M_PI);
                const auto pb = shifted(b, {lon, p.y, 0});
                ASSERT_TRUE(pb.has_value()) << p.x / kRadians;
                EXPECT_NEAR(pa->z, pb->z, 1e-9) << p.x / kRadians << " " << p.y / kRadians;
            }
        }
    }
}

}  // namespace
