/*
 * Checks height and position shifts read from geoid and NTv2 grid files against PROJ's own grid
 * shift operations, and spline results against each other. Each test draws points from a fixed
 * seed, computes the expected values once, then runs the same points through shifts built from the
 * same file. Where a memory budget is varied, the pass without one runs first and stores its
 * spline results, which the later passes are compared with by index. All coordinates handed to
 * PROJ or to a shift are in radians. A test whose grid file is not found leaves through
 * SkipOrFailUnderCi.
 */
#include <gtest/gtest.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "geo2/grids/GeoError.h"
#include "geo2/grids/GridFormats.h"
#include "geo2/grids/GridHeightShift.h"
#include "geo2/grids/GridPositionShift.h"
#include "geo2/grids/GridSettings.h"
#include "tests/geo2/grids/QuietFail.h"
#include "tests/geo2/support/GridWriter.h"
#include "tests/support/MissingFixture.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;

// Degrees to radians; dividing by it turns coordinates back into degrees for failure messages.
constexpr double kRadians = 0.017453292519943295;

// prepare() has to accept the point before apply() may run. A refusal and an undefined_result both
// become nullopt, so callers can assert on one condition; any other exception still escapes and
// fails the test.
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

// Takes the points by value because proj_trans_array overwrites them in place: the caller's inputs
// stay unshifted and line up by index with the result. A definition PROJ rejects yields an empty
// vector, which the callers' size assertion turns into a fatal failure.
std::vector<PJ_COORD> through_proj(const std::string& definition, std::vector<PJ_COORD> points) {
    PJ* p = proj_create(PJ_DEFAULT_CTX, definition.c_str());
    EXPECT_NE(p, nullptr) << definition;
    if (p == nullptr) return {};
    EXPECT_EQ(proj_trans_array(p, PJ_FWD, points.size(), points.data()), 0);
    proj_destroy(p);
    return points;
}

grid_height_shift egm96_shift(const std::string& path, int method) {
    gtx_loader l;
    l.set_file_name(path);
    l.set_unit_factor(0x02F0, 1.0, 0.0);
    grid_height_shift s(l);
    s.offsets.values().method = method;
    s.offsets.values().fallback = 0;
    return s;
}

// EGM96 on a 15' grid, -180 to 179.75 degrees: periodic, so the strip
// between its last column and 180 degrees is shifted as PROJ shifts it.
TEST(GridShiftOracle, Egm96HeightShiftAgainstVgridshift) {
    const std::string path = OrvTest::proj_data_file("egm96_15.gtx");
    if (path.empty()) return OrvTest::SkipOrFailUnderCi("no egm96_15.gtx (packages proj-data and proj-bin)");
    // The fixed seed repeats the same points on every run with a given standard library.
    std::mt19937 random(20261216);
    std::uniform_real_distribution<double> lon(-180, 180), lat(-90, 90), strip(179.75, 180), pole(-89.5, 89.5);
    std::vector<PJ_COORD> points;
    for (int i = 0; i < 9000; ++i) points.push_back(proj_coord(lon(random) * kRadians, lat(random) * kRadians, 0, 0));
    // The strip is one cell wide, 0.25 of 360 degrees, so the 9000 points above would put only
    // about six in it. These 900 make sure the wrap from the last column to the first is
    // exercised.
    for (int i = 0; i < 900; ++i) points.push_back(proj_coord(strip(random) * kRadians, pole(random) * kRadians, 0, 0));
    // Exact nodes and edges that random draws would practically never hit: both ends of the
    // longitude range, the last column, the middle of the wrapping cell and both poles.
    for (double x : {-180.0, 180.0, 179.75, 179.875}) {
        for (double y : {-90.0, -45.1, 0.0, 12.34, 89.9, 90.0}) points.push_back(proj_coord(x * kRadians, y * kRadians, 0, 0));
    }
    const std::vector<PJ_COORD> expected = through_proj("+proj=vgridshift +grids=" + path, points);
    ASSERT_EQ(expected.size(), points.size());

    std::vector<double> whole_spline;
    // -1 leaves the setting alone and must come first, since it fills whole_spline for the other
    // two passes. With 1 and 0 the grid is expected to be dynamic.
    for (int megabytes : {-1, 1, 0}) {
        SCOPED_TRACE(testing::Message() << "budget " << megabytes);
        std::unique_ptr<ScopedGridSetting> budget;
        // Set before the shifts are built and held until the end of the pass.
        if (megabytes >= 0) budget = std::make_unique<ScopedGridSetting>("geoid_max_size_mb", megabytes);
        grid_height_shift bilinear = egm96_shift(path, grid_method_bilinear);
        grid_height_shift spline = egm96_shift(path, grid_method_spline);
        ASSERT_TRUE(bilinear.is_periodic());
        EXPECT_EQ(bilinear.is_dynamic(), megabytes >= 0);
        double worst = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const vertex<double> p{points[i].lpz.lam, points[i].lpz.phi, 0};
            const auto got = shifted(bilinear, p);
            ASSERT_TRUE(got.has_value()) << p.x / kRadians << " " << p.y / kRadians;
            // The input height is 0, so both results are the bare shift, and a wrong sign would
            // show as well.
            EXPECT_NEAR(got->z, expected[i].lpz.z, 1e-6) << p.x / kRadians << " " << p.y / kRadians;
            const auto s = shifted(spline, p);
            ASSERT_TRUE(s.has_value()) << p.x / kRadians << " " << p.y / kRadians;
            if (megabytes < 0) {
                whole_spline.push_back(s->z);
            } else {
                worst = std::max(worst, std::fabs(s->z - whole_spline[i]));
            }
        }
        // worst stays 0 in the pass without a budget, so this only tests the budgeted ones.
        EXPECT_LE(worst, 1e-9) << "windowed spline against whole";
    }
}

// The spline across the seam against the same surface sampled one column
// west and three east of the file's ends (-180.25 to 180.5), an ordinary grid.
TEST(GridShiftOracle, Egm96SplineAcrossTheSeam) {
    const std::string path = OrvTest::proj_data_file("egm96_15.gtx");
    if (path.empty()) return OrvTest::SkipOrFailUnderCi("no egm96_15.gtx (packages proj-data and proj-bin)");
    gtx_loader l;
    l.set_file_name(path);
    l.set_unit_factor(0x00F0, 1.0, 0.0);
    ASSERT_TRUE(l.read_header_and_size());
    std::vector<double> n;
    ASSERT_TRUE(l.read_all_values(n));
    const std::uint32_t columns = l.columns, rows = l.rows;
    OrvTest::grid_nodes nodes{columns + 4, rows, {}};
    // Column c of the wide grid copies file column c - 1, wrapped; adding columns first keeps the
    // unsigned index from going below zero. With 1440 columns, c = 0 reads column 1439 (179.75,
    // the same meridian as -180.25), c = 1 reads column 0, and c = 1443 reads column 2, which is
    // 180.5.
    for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t c = 0; c < columns + 4; ++c)
            nodes.values.push_back({n[std::size_t(r) * columns + (c + columns - 1) % columns], 0.0});
    OrvTest::grid_writer w = OrvTest::plain_writer(nodes);
    // In radians and metres, so that no wrap moves its points off the seam.
    w.header = OrvTest::plain_header(-180.25 * kRadians, 180.5 * kRadians, 0.25 * kRadians, -90 * kRadians,
                                     90 * kRadians, 0.25 * kRadians);
    OrvTest::scratch_files files;
    OrvTest::plain_float_loader wide;
    wide.set_file_name(files.write("egm96_wide.grd", w.write(nodes)));
    wide.set_unit_factor(0x00F0, 1.0, 0.0);
    grid_height_shift sampled(wide);
    // The reference must not wrap, or the seam would be compared with another wrap instead of with
    // ordinary interior cells.
    ASSERT_FALSE(sampled.is_periodic());
    sampled.offsets.values().method = grid_method_spline;
    sampled.offsets.values().fallback = 0;
    grid_height_shift periodic = egm96_shift(path, grid_method_spline);

    std::mt19937 random(7);
    // Within one degree of the seam, four cells on either side.
    std::uniform_real_distribution<double> seam(179.0, 180.0), west(-180.0, -179.0), lat(-89, 89);
    for (int i = 0; i < 2000; ++i) {
        for (double x : {seam(random), west(random)}) {
            const vertex<double> p{x * kRadians, lat(random) * kRadians, 0};
            const auto a = shifted(periodic, p), b = shifted(sampled, p);
            ASSERT_TRUE(a.has_value()) << x;
            ASSERT_TRUE(b.has_value()) << x;
            EXPECT_NEAR(a->z, b->z, 1e-9) << x << " " << p.y / kRadians;
        }
    }
}

// NTv2 files of one sub-grid: the positions of PROJ's horizontal grid shift
// at random points inside, whole and windowed.
TEST(GridShiftOracle, Ntv2PositionShiftAgainstHgridshift) {
    for (const char* name : {"BETA2007.gsb", "nzgd2kgrid0005.gsb"}) {
        SCOPED_TRACE(name);
        const std::string path = OrvTest::proj_data_file(name);
        if (path.empty()) return OrvTest::SkipOrFailUnderCi(std::string("no ") + name + " (package proj-data)");
        grid_2d_loader a;
        a.create("ntv2", path);
        const double factors[3] = {1.0, 1.0, 1.0};
        ASSERT_TRUE(a.initialize(0x20F, factors, 0.0));
        // With a single grid, the limits below describe the very rectangle the points are drawn
        // from.
        ASSERT_EQ(a.grid_count(), 1);
        const grid_limits x = a.x_limits(), y = a.y_limits();
        std::mt19937 random(20261217);
        // Keeps points off the border by a billionth of the extent, 1e-8 degrees for a grid 10
        // degrees wide, so rounding at the edge cannot decide whether a point is inside.
        const double mx = (x.max - x.min) * 1e-9, my = (y.max - y.min) * 1e-9;
        std::uniform_real_distribution<double> ux(x.min + mx, x.max - mx), uy(y.min + my, y.max - my);
        std::vector<PJ_COORD> points;
        for (int i = 0; i < 10000; ++i) points.push_back(proj_coord(ux(random), uy(random), 0, 0));
        const std::vector<PJ_COORD> expected = through_proj("+proj=hgridshift +grids=" + path, points);
        ASSERT_EQ(expected.size(), points.size());
        std::vector<vertex<double>> whole_spline;
        for (int megabytes : {-1, 0}) {
            SCOPED_TRACE(megabytes);
            std::unique_ptr<ScopedGridSetting> budget;
            if (megabytes >= 0) budget = std::make_unique<ScopedGridSetting>("geoid_max_size_mb", megabytes);
            // Loaded anew in each pass, so that it is initialized under that pass's budget; the
            // loader above was initialized without one.
            grid_2d_loader fresh;
            fresh.create("ntv2", path);
            ASSERT_TRUE(fresh.initialize(0x20F, factors, 0.0));
            grid_position_shift s(fresh);
            grid_position_shift spline(fresh);
            spline.offsets.values().method = grid_method_spline;
            spline.offsets.values().fallback = 0;
            EXPECT_EQ(s.is_dynamic(), megabytes == 0);
            double worst = 0;
            for (std::size_t i = 0; i < points.size(); ++i) {
                const vertex<double> p{points[i].lp.lam, points[i].lp.phi, 0};
                const auto got = shifted(s, p);
                ASSERT_TRUE(got.has_value()) << p.x << " " << p.y;
                // 1e-11 radians is about 0.06 mm on the ground.
                EXPECT_NEAR(got->x, expected[i].lp.lam, 1e-11);
                EXPECT_NEAR(got->y, expected[i].lp.phi, 1e-11);
                const auto curved = shifted(spline, p);
                ASSERT_TRUE(curved.has_value()) << p.x << " " << p.y;
                if (megabytes < 0) {
                    whole_spline.push_back(*curved);
                } else {
                    worst = std::max({worst, std::fabs(curved->x - whole_spline[i].x),
                                      std::fabs(curved->y - whole_spline[i].y)});
                }
            }
            // Nearly exact equality: doubles near 3 radians are 4.4e-16 apart, so this allows
            // about two steps there.
            EXPECT_LE(worst, 1e-15) << "windowed spline against whole, radians";
        }
    }
}

}  // namespace
