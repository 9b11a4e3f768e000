/*
 * Checks operations that shift positions by NTv2 grids and heights by geoid grids, against PROJ
 * reading the same files and against small NTv2 files written on the spot. Each test builds an
 * operation from a grid file, sends geographic positions in radians through forward and reverse,
 * and judges both the point and the marks in set_mask, where anything beside mask_point means a
 * failure. Many cases run twice, with the grid read whole and through a moving window, and must
 * give the same numbers. An operation remembers converted points, so a test that changes an owner
 * or a policy, or wants a fresh calculation, clears them first. Tests on published grids are
 * skipped, or fail under CI, when the data package is not installed.
 */
#include <gtest/gtest.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "geo2/datums/GeodeticDatum.h"
#include "geo2/grids/GeoError.h"
#include "geo2/grids/GridLoader.h"
#include "geo2/grids/GridShiftOperation.h"
#include "geo2/grids/ShiftGrid.h"
#include "geo2/items/DatumEllipsoid.h"
#include "geo2/items/PrimeMeridian.h"
#include "tests/geo2/grids/QuietFail.h"
#include "tests/geo2/support/GridOperations.h"
#include "tests/geo2/support/GridWriter.h"
#include "tests/geo2/support/TestOwner.h"
#include "tests/geo2/grids/ProjGridOracle.h"
#include "tests/support/MissingFixture.h"

namespace {

using OrvGridOracle::through_proj;

using namespace Orv::geo2;
using Orv::vertex;

// Pi over 180. Points are in radians throughout, so ranges given in degrees are multiplied by it
// and messages divided by it.
constexpr double kRadians = 0.017453292519943295;
// That is 0.0001 m over an earth radius of about 6,371,000 m. The reverse iteration stops at it,
// so reverse results can only be compared this closely.
constexpr double kTolerance = 1.5696105811844188e-11;  // 0.1 mm in radians

// The operation comes back through the argument; it stays empty when the shift describes none, so
// callers have to expect null.
std::unique_ptr<operation> make(const shift_grid& s) {
    std::unique_ptr<operation> op;
    s.new_operation(op);
    return op;
}

// The cast to a reference throws std::bad_cast when the operation is of another class, so a wrong
// type ends the test instead of going on with a null pointer. The pointer itself must not be
// empty.
grid_shift_operation& grid_op(std::unique_ptr<operation>& op) { return dynamic_cast<grid_shift_operation&>(*op); }

using OrvTest::gtx_operation;
using OrvTest::ntv2_operation;

// The same operation rebuilt with a loading budget: the copy re-reads the
// headers and decides again whether to read through a window.
std::unique_ptr<operation> with_budget(std::unique_ptr<operation>& whole, std::int32_t bytes) {
    // The budget is set on the loaders of the original because the clone takes it from there. The
    // original goes on serving as the whole-file reference after this call, so only the copy may
    // change its way of reading. A budget of 0 always leads to a window in these tests.
    auto& g = dynamic_cast<grid_position_operation&>(*whole);
    for (const auto& e : g.shifts.entries) {
        auto* p = dynamic_cast<grid_position_shift*>(e.get());
        p->access().first_loader()->memory_budget = bytes;
    }
    std::unique_ptr<operation> copy;
    whole->clone(copy);
    return copy;
}

// The empty name ties the position to no CRS, so the operation takes it as one of its own source;
// tests about foreign systems build their positions themselves.
position_item radians(const vertex<double>& p) { return position_item(std::string(), kind_geographic, p); }

// Forward against PROJ's horizontal grid shift and reverse against its
// inverse, each within what the two iterations stop at; windowed and in a
// random order the same as whole.
TEST(GridShiftOperationOracle, Ntv2PositionsAgainstHgridshift) {
    for (const char* name : {"BETA2007.gsb", "ntf_r93.gsb", "nzgd2kgrid0005.gsb"}) {
        SCOPED_TRACE(name);
        const std::string path = OrvTest::proj_data_file(name);
        // Leaves the whole test, not just this round: files later in the list are not tried once
        // one is missing.
        if (path.empty()) return OrvTest::SkipOrFailUnderCi(std::string("no ") + name + " (package proj-data)");
        std::unique_ptr<operation> whole = ntv2_operation(path);
        ASSERT_NE(whole, nullptr);
        const bounded_shift* first = grid_op(whole).grid_at(0);
        ASSERT_NE(first, nullptr);
        // Only the area of the first grid is sampled, even if the file has more.
        const shift_area a = first->area;
        // A fixed seed makes a failure repeatable. The standard fixes the engine's numbers but not
        // those of the distributions, so another standard library may draw other points.
        std::mt19937 random(20261216);
        // Inside by more than the shift, so that no estimate of the reverse leaves the grid.
        const double mx = (a.x_max - a.x_min) * 0.01, my = (a.y_max - a.y_min) * 0.01;
        std::uniform_real_distribution<double> ux(a.x_min + mx, a.x_max - mx), uy(a.y_min + my, a.y_max - my);
        std::vector<PJ_COORD> points;
        for (int i = 0; i < 1000; ++i) points.push_back(proj_coord(ux(random), uy(random), 0, 0));
        const std::string pipeline = "+proj=hgridshift +grids=" + path;
        const auto fwd = through_proj(pipeline, points, PJ_FWD);
        // The inverse starts from the same points as the forward run, not from its results, so
        // reverse is measured on its own and two errors that cancel in a round trip would still
        // show.
        const auto inv = through_proj(pipeline, points, PJ_INV);
        ASSERT_EQ(fwd.size(), points.size());
        ASSERT_EQ(inv.size(), points.size());

        // Results of the whole-file mode, kept by point index as the reference for the windowed
        // runs below.
        std::vector<vertex<double>> whole_fwd, whole_inv;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const vertex<double> p{points[i].lp.lam, points[i].lp.phi, 0};
            const position_item& f = whole->forward(radians(p));
            // Equality and not a bit test: an extra mark for a failed point has to stop the test
            // even if the coordinates look plausible.
            ASSERT_EQ(f.set_mask, mask_point) << p.x << " " << p.y;
            // 1e-11 rad is about 0.06 mm on the ground.
            EXPECT_NEAR(f.point.x, fwd[i].lp.lam, 1e-11);
            EXPECT_NEAR(f.point.y, fwd[i].lp.phi, 1e-11);
            whole_fwd.push_back(f.point);
            const position_item& r = whole->reverse(radians(p));
            ASSERT_EQ(r.set_mask, mask_point);
            // PROJ stops its inversion at 1e-12 rad, we at the tolerance.
            EXPECT_NEAR(r.point.x, inv[i].lp.lam, kTolerance + 1e-12);
            EXPECT_NEAR(r.point.y, inv[i].lp.phi, kTolerance + 1e-12);
            whole_inv.push_back(r.point);
        }
        // Zero forces a window, while one mebibyte leaves the choice to the size of each file; the
        // results may not depend on that choice.
        for (std::int32_t budget : {0, 1048576}) {
            SCOPED_TRACE(budget);
            std::unique_ptr<operation> windowed = with_budget(whole, budget);
            std::vector<std::size_t> order(points.size());
            std::iota(order.begin(), order.end(), 0);
            // The indices are shuffled and not the points, so each point keeps its reference
            // result. Neighbours in this order lie far apart, which makes the window move again
            // and again.
            std::shuffle(order.begin(), order.end(), random);
            for (std::size_t i : order) {
                const vertex<double> p{points[i].lp.lam, points[i].lp.phi, 0};
                const position_item& f = windowed->forward(radians(p));
                // Both modes work from the same nodes, so only rounding may differ: this is 10,000
                // times tighter than the comparison with PROJ.
                EXPECT_NEAR(f.point.x, whole_fwd[i].x, 1e-15);
                EXPECT_NEAR(f.point.y, whole_fwd[i].y, 1e-15);
                const position_item& r = windowed->reverse(radians(p));
                EXPECT_NEAR(r.point.x, whole_inv[i].x, 1e-15);
                EXPECT_NEAR(r.point.y, whole_inv[i].y, 1e-15);
            }
        }
    }
}

// A height operation on the EGM96 geoid: h - N forward, h + N back, the
// strip east of the last column included.
TEST(GridShiftOperationOracle, Egm96HeightsAgainstVgridshift) {
    const std::string path = OrvTest::proj_data_file("egm96_15.gtx");
    if (path.empty()) return OrvTest::SkipOrFailUnderCi("no egm96_15.gtx (package proj-data)");
    std::unique_ptr<operation> op = gtx_operation(path);
    ASSERT_NE(op, nullptr);
    // Type 10 is the height operation; position operations are type 9, as the error text further
    // down shows.
    EXPECT_EQ(op->type(), 10);
    const std::vector<PJ_COORD> points = OrvGridOracle::egm96_sample(20261218);
    // PROJ's vgridshift subtracts the grid value in its forward direction, so the directions match
    // and need no swap.
    const std::string pipeline = "+proj=vgridshift +grids=" + path;
    const auto fwd = through_proj(pipeline, points, PJ_FWD);
    const auto inv = through_proj(pipeline, points, PJ_INV);
    ASSERT_EQ(fwd.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const vertex<double> p{points[i].lpz.lam, points[i].lpz.phi, points[i].lpz.z};
        const position_item& f = op->forward(radians(p));
        ASSERT_EQ(f.set_mask, mask_point) << p.x / kRadians << " " << p.y / kRadians;
        // Heights are in metres, so this allows a micrometre.
        EXPECT_NEAR(f.point.z, fwd[i].lpz.z, 1e-6) << p.x / kRadians << " " << p.y / kRadians;
        // Exact, because a height operation has no reason to recompute the longitude; it has to
        // hand it through bit for bit.
        EXPECT_EQ(f.point.x, p.x);
        const position_item& r = op->reverse(radians(p));
        ASSERT_EQ(r.set_mask, mask_point);
        EXPECT_NEAR(r.point.z, inv[i].lpz.z, 1e-6) << p.x / kRadians << " " << p.y / kRadians;
    }
}

// The loading budget is the one the settings hold when an operation is
// made, whatever they held when the registry made its prototypes: EGM96
// (4 MB) and BETA2007 are read whole under 10 or 100 MB and through a
// window under 0, and either way give PROJ's shifts.
TEST(GridShiftOperationOracle, BudgetOfTheSettingsWhenTheOperationIsMade) {
    const std::string geoid = OrvTest::proj_data_file("egm96_15.gtx");
    const std::string beta = OrvTest::proj_data_file("BETA2007.gsb");
    if (geoid.empty() || beta.empty()) return OrvTest::SkipOrFailUnderCi("no egm96_15.gtx or BETA2007.gsb (package proj-data)");
    std::vector<PJ_COORD> heights = OrvGridOracle::egm96_sample(178);
    heights.resize(300);
    std::mt19937 random(1780);
    // Degrees within the BETA2007 grid. The draws must all be covered, as a single failure mark
    // ends the test.
    std::uniform_real_distribution<double> lon(6.0, 14.5), lat(47.5, 54.8);
    std::vector<PJ_COORD> positions;
    for (int i = 0; i < 300; ++i) positions.push_back(proj_coord(lon(random) * kRadians, lat(random) * kRadians, 0, 0));
    const auto expected_heights = through_proj("+proj=vgridshift +grids=" + geoid, heights, PJ_FWD);
    const auto expected_positions = through_proj("+proj=hgridshift +grids=" + beta, positions, PJ_FWD);

    // Throws away prototypes that earlier tests may have made, so that the next block decides
    // under which setting they are made again.
    grid_loader_registry::release();
    {
        // The setting lasts for this block only, so the prototypes are made under 10 MB and the
        // rounds below begin without it. An operation that took its budget from the prototype
        // would read whole in the rounds of 0 and fail there.
        const ScopedGridSetting made_under("geoid_max_size_mb", 10);
        ASSERT_NE(grid_loader_registry::find_grid_loader("gtx"), nullptr) << "the prototypes made now";
    }
    // Zero comes again after 100, so neither way of reading may stick: the change from window to
    // whole and the change back are both seen.
    for (const int megabytes : {0, 100, 0, 10}) {
        SCOPED_TRACE(megabytes);
        // Must stand before the operations are built, since the budget is taken at that moment.
        const ScopedGridSetting budget("geoid_max_size_mb", megabytes);
        std::unique_ptr<operation> height = gtx_operation(geoid);
        std::unique_ptr<operation> position = ntv2_operation(beta);
        ASSERT_NE(height, nullptr);
        ASSERT_NE(position, nullptr);
        // Null if the entry is no height shift; the position grid is checked likewise, and both
        // are asserted before use.
        const auto* h = dynamic_cast<grid_height_shift*>(grid_op(height).grid_at(0));
        const auto* p = dynamic_cast<grid_position_shift*>(grid_op(position).grid_at(0));
        ASSERT_NE(h, nullptr);
        ASSERT_NE(p, nullptr);
        // Being dynamic means reading through a window, expected for a budget of 0 and for no
        // other round.
        EXPECT_EQ(h->is_dynamic(), megabytes == 0);
        EXPECT_EQ(p->is_dynamic(), megabytes == 0);
        for (std::size_t i = 0; i < heights.size(); ++i) {
            const position_item& got = height->forward(radians({heights[i].lpz.lam, heights[i].lpz.phi, heights[i].lpz.z}));
            ASSERT_EQ(got.set_mask, mask_point);
            EXPECT_NEAR(got.point.z, expected_heights[i].lpz.z, 1e-6);
        }
        for (std::size_t i = 0; i < positions.size(); ++i) {
            const position_item& got = position->forward(radians({positions[i].lp.lam, positions[i].lp.phi, 0}));
            ASSERT_EQ(got.set_mask, mask_point);
            EXPECT_NEAR(got.point.x, expected_positions[i].lp.lam, 1e-11);
            EXPECT_NEAR(got.point.y, expected_positions[i].lp.phi, 1e-11);
        }
    }
}

// Positions hold the longitudes of their datum, grids are read at
// Greenwich's: on a datum of the Paris meridian, the geoid and the NTF grid
// give PROJ's shifts at the point's Greenwich longitude, and both
// directions keep each side in its own datum's longitudes.
TEST(GridShiftOperationOracle, DatumMeridianTurnedToGreenwichForTheGrid) {
    const std::string geoid = OrvTest::proj_data_file("egm96_15.gtx");
    const std::string ntf = OrvTest::proj_data_file("ntf_r93.gsb");
    if (geoid.empty() || ntf.empty()) return OrvTest::SkipOrFailUnderCi("no egm96_15.gtx or ntf_r93.gsb (package proj-data)");
    // Degrees east of Greenwich, turned to radians.
    constexpr double paris = 2.33722917 * kRadians;
    OrvTest::test_owner owner;
    // The second argument is the id by which the operations and positions below refer to a datum.
    // The Paris meridian is given here; the other datum leaves it out and so counts from
    // Greenwich.
    owner.add_datum("NTF (Paris)", 0, ellipsoid::from_axes(6378249.2, 6356515.0), paris);
    owner.add_datum("RGF93", 1, ellipsoid::from_axes(6378137.0, 6356752.314140356));

    std::mt19937 random(27572);
    std::uniform_real_distribution<double> lon(-4.5, 8.5), lat(42.0, 51.0), h(-50.0, 500.0);
    std::vector<PJ_COORD> greenwich;
    for (int i = 0; i < 300; ++i)
        greenwich.push_back(proj_coord(lon(random) * kRadians, lat(random) * kRadians, h(random), 0));
    // PROJ gets Greenwich longitudes, at which both grids are laid out, so its shifts are the ones
    // the operations must find after turning their input.
    const auto heights = through_proj("+proj=vgridshift +grids=" + geoid, greenwich, PJ_FWD);
    const auto positions = through_proj("+proj=hgridshift +grids=" + ntf, greenwich, PJ_FWD);

    std::unique_ptr<operation> height = gtx_operation(geoid);
    std::unique_ptr<operation> position = ntv2_operation(ntf);
    height->set_owner(&owner);
    // The height operation has the Paris datum on both sides, while the position operation leads
    // from datum 0 to datum 1 and so changes the meridian as well.
    height->set_crs_ids(0, 0, false);
    position->set_owner(&owner);
    position->set_crs_ids(0, 1, false);
    // Carries the datum's id instead of a name, so the operation can ask its owner for the
    // meridian.
    const auto at = [](std::int32_t id, double x, double y, double z) {
        return position_item(std::string(), id, kind_geographic, vertex<double>{x, y, z});
    };
    for (std::size_t i = 0; i < greenwich.size(); ++i) {
        const PJ_COORD& g = greenwich[i];
        // A point at 5 degrees east of Greenwich is at 2.66277083 degrees from Paris.
        const double in_paris = g.lpz.lam - paris;
        const position_item& up = height->forward(at(0, in_paris, g.lpz.phi, g.lpz.z));
        ASSERT_EQ(up.set_mask, mask_point);
        EXPECT_NEAR(up.point.z, heights[i].lpz.z, 1e-6);
        // Exact again: the longitude is turned only for reading the grid, and turning it there and
        // back would leave a rounding error in the result.
        EXPECT_EQ(up.point.x, in_paris) << "the height operation's sides are the datum's";
        const position_item& shifted = position->forward(at(0, in_paris, g.lpz.phi, 0));
        ASSERT_EQ(shifted.set_mask, mask_point);
        // The target datum counts from Greenwich, so PROJ's longitude is compared as it is, with
        // no Paris offset.
        EXPECT_NEAR(shifted.point.x, positions[i].lp.lam, 1e-11);
        EXPECT_NEAR(shifted.point.y, positions[i].lp.phi, 1e-11);
        // The way back starts at PROJ's shifted point in Greenwich longitudes and has to end in
        // Paris longitudes.
        const position_item& back = position->reverse(at(1, positions[i].lp.lam, positions[i].lp.phi, 0));
        ASSERT_EQ(back.set_mask, mask_point);
        EXPECT_NEAR(back.point.x, in_paris, kTolerance + 1e-12);
        EXPECT_NEAR(back.point.y, g.lpz.phi, kTolerance + 1e-12);
    }
}

// Sub-grids of a synthetic NTv2 file, in seconds, longitudes positive west.
OrvTest::ntv2_sub_grid sub(const char* name, const char* parent, std::uint32_t columns, std::uint32_t rows,
                           double south, double east, double step, double value) {
    OrvTest::ntv2_sub_grid g;
    g.name = name;
    g.parent = parent;
    // In seconds: 180000 is 50 degrees north, and an eastern border of 3600 is 1 degree west of
    // Greenwich. The grid extends north and west from that corner by one step less than its number
    // of nodes.
    g.south = south;
    g.east = east;
    g.lat_step = g.long_step = step;
    g.nodes.columns = columns;
    g.nodes.rows = rows;
    // All nodes get the same pair, the longitude shift first and the latitude shift second, so
    // interpolation gives the value at any point and the result tells which grid was used.
    g.nodes.values.assign(std::size_t(columns) * rows, {value, value});
    return g;
}

// Writes NTv2 files whose shifts are known in advance, so results can be checked against plain
// numbers and with rules of nesting and borders that published grids do not show so clearly.
class SyntheticNtv2 : public testing::Test {
protected:
    // Uses one fixed file name, so a test should not count on the file of an earlier build; tests
    // that need the path for PROJ write the file themselves.
    std::unique_ptr<operation> build(const OrvTest::ntv2_file& f) {
        return ntv2_operation(files_.write("synthetic.gsb", f.write()));
    }
    // Held by the fixture because the file is needed after build has returned: windows and clones
    // read it again.
    OrvTest::scratch_files files_;
};

// The child (1 s shifts) lies inside the parent (0.5 s); the file claims
// more sub-grids than it holds and names the child twice.
TEST_F(SyntheticNtv2, ChildBelowParentEachOnceAndBorderStaysWithParent) {
    OrvTest::ntv2_file f;
    // The parent covers 180000 to 181200 s of latitude and 3600 to 4800 s of longitude, the child
    // 180300 to 180600 and 3900 to 4200, well inside. The repeated child differs only in its 2 s
    // shift, which would show if it replaced the first.
    f.grids = {sub("PARENT", "NONE", 21, 21, 180000, 3600, 60, 0.5), sub("CHILD", "PARENT", 11, 11, 180300, 3900, 30, 1.0),
               sub("CHILD", "PARENT", 11, 11, 180300, 3900, 30, 2.0)};
    // The header claims 40 sub-grids where 3 follow; the loader must stop at the end of the file
    // and keep what it has read.
    f.grid_count = 40;
    std::unique_ptr<operation> op = build(f);
    auto& g = grid_op(op);
    // The child hangs below its parent and is not listed a second time at the top.
    ASSERT_EQ(g.shifts.entries.size(), 1u);
    const bounded_shift& parent = *g.shifts.entries.front();
    EXPECT_EQ(parent.name, "PARENT");
    ASSERT_EQ(parent.children.size(), 1u);
    const bounded_shift& child = *parent.children.front();
    EXPECT_EQ(child.name, "CHILD");

    const shift_area c = child.area;
    const double mid_y = 0.5 * (c.y_min + c.y_max);
    struct Row {
        const char* what;
        vertex<double> p;
        const char* grid;
        double seconds;
    };
    // A point on the child's border belongs to the parent; only the inside is the child's. The
    // last row lies 1e-6 rad, about 0.2 s, inside the parent's corner, far from the child.
    const Row rows[] = {
        {"west border of the child", {c.x_min, mid_y, 0}, "PARENT", 0.5},
        {"south border of the child", {0.5 * (c.x_min + c.x_max), c.y_min, 0}, "PARENT", 0.5},
        {"inside the child", {0.5 * (c.x_min + c.x_max), mid_y, 0}, "CHILD", 1.0},
        {"parent only", {parent.area.x_min + 1e-6, parent.area.y_min + 1e-6, 0}, "PARENT", 0.5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Asks for the grid directly, so a wrong choice of grid is told apart from a wrong
        // calculation in forward.
        const bounded_shift* hit = g.grid_for(r.p);
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->name, r.grid);
        const position_item& out = op->forward(radians(r.p));
        EXPECT_EQ(out.set_mask, mask_point);
        // Latitude grows by the stored shift, longitude (positive west) falls.
        EXPECT_NEAR(out.point.y - r.p.y, r.seconds / 3600.0 * kRadians, 1e-15);
        EXPECT_NEAR(r.p.x - out.point.x, r.seconds / 3600.0 * kRadians, 1e-15);
    }
}

// Two top-level grids read through windows: a point in the grid whose
// window is elsewhere is still found, in any order.
TEST_F(SyntheticNtv2, WindowedTopLevelGridsFindPointsOutsideTheirWindows) {
    OrvTest::ntv2_file f;
    // Both grids are 200 steps of 3 s wide, that is 600 s, and lie at 10 and 1 degrees west, so no
    // window can serve them both.
    f.grids = {sub("WEST", "NONE", 201, 201, 180000, 36000, 3, 0.25), sub("EAST", "NONE", 201, 201, 180000, 3600, 3, 0.75)};
    std::unique_ptr<operation> whole = build(f);
    ASSERT_EQ(grid_op(whole).shifts.entries.size(), 2u);
    std::unique_ptr<operation> windowed = with_budget(whole, 0);
    auto& w = dynamic_cast<grid_position_operation&>(*windowed);
    ASSERT_TRUE(w.position_grid_at(0)->is_dynamic());
    ASSERT_TRUE(w.position_grid_at(1)->is_dynamic());
    // A few nodes against 201 on each side: nearly every point lies outside the window left by the
    // one before.
    w.set_window_edge(4);
    std::mt19937 random(5);
    std::vector<vertex<double>> points;
    // Draws equally from both grids, and the shuffle mixes them, so the operation has to go back
    // and forth between the two windows.
    for (const auto& e : grid_op(whole).shifts.entries) {
        const shift_area a = e->area;
        std::uniform_real_distribution<double> ux(a.x_min, a.x_max), uy(a.y_min, a.y_max);
        for (int i = 0; i < 100; ++i) points.push_back({ux(random), uy(random), 0});
    }
    std::shuffle(points.begin(), points.end(), random);
    for (const vertex<double>& p : points) {
        // The point is copied, so the expected value does not depend on the item the operation
        // returns.
        const vertex<double> expected = whole->forward(radians(p)).point;
        const position_item& got = windowed->forward(radians(p));
        ASSERT_EQ(got.set_mask, mask_point) << p.x << " " << p.y;
        EXPECT_NEAR(got.point.x, expected.x, 1e-15);
        EXPECT_NEAR(got.point.y, expected.y, 1e-15);
    }
}

// A parent with two children of much larger shifts, read through windows
// smaller than either: every point, in a random order that moves the
// windows about, takes the shift PROJ's hgridshift reads from the same
// file, child or parent, and so does the whole-file mode.
TEST_F(SyntheticNtv2, WindowedChildrenGiveTheirOwnShiftAsPROJ) {
    OrvTest::ntv2_file f;
    // The parent spans 7200 s each way. NORTH covers 183600 to 185400 s of latitude and SOUTH
    // 181200 to 182400, so the children do not touch and the parent lies between them.
    f.grids = {sub("PARENT", "NONE", 121, 121, 180000, 3600, 60, 0.5),
               sub("NORTH", "PARENT", 61, 61, 183600, 5400, 30, 30.0),
               sub("SOUTH", "PARENT", 41, 41, 181200, 5400, 30, 12.0)};
    // Shifts that change from node to node, so that a wrong window shows.
    for (OrvTest::ntv2_sub_grid& g : f.grids)
        for (std::size_t i = 0; i < g.nodes.values.size(); ++i) {
            // Nodes are stored row by row: in the 61 columns of NORTH, index 130 is column 8 of
            // row 2. Its shifts become 30.08 s of longitude and 30.04 s of latitude.
            const double c = double(i % g.nodes.columns), r = double(i / g.nodes.columns);
            g.nodes.values[i] = {g.nodes.values[i][0] + 0.01 * c, g.nodes.values[i][1] + 0.02 * r};
        }
    // The path is kept because PROJ has to read the very same file.
    const std::string path = files_.write("nested.gsb", f.write());
    std::unique_ptr<operation> whole = ntv2_operation(path);
    std::unique_ptr<operation> windowed = with_budget(whole, 0);
    auto& w = dynamic_cast<grid_position_operation&>(*windowed);
    ASSERT_EQ(w.shifts.entries.size(), 1u);
    ASSERT_EQ(w.shifts.entries.front()->children.size(), 2u);
    ASSERT_TRUE(w.position_grid_at(0)->is_dynamic());
    // Set after cloning, on the copy that reads through windows, and smaller than either child, so
    // that no child fits into one window.
    w.set_window_edge(3);

    const shift_area a = grid_op(whole).grid_at(0)->area;
    std::mt19937 random(178);
    std::uniform_real_distribution<double> ux(a.x_min, a.x_max), uy(a.y_min, a.y_max);
    std::vector<PJ_COORD> points;
    for (int i = 0; i < 600; ++i) points.push_back(proj_coord(ux(random), uy(random), 0, 0));
    const auto expected = through_proj("+proj=hgridshift +grids=" + path, points, PJ_FWD);
    ASSERT_EQ(expected.size(), points.size());
    // PROJ interpolates in single precision: 0.1 mm on shifts of 30 s.
    constexpr double single = 2e-11;
    // Counts points by the size of PROJ's latitude shift. The parent's reaches at most 0.5 + 120 *
    // 0.02 = 2.9 s and SOUTH's begins at 12 s, so a limit of 10 s separates them.
    std::size_t in_children = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const vertex<double> p{points[i].lp.lam, points[i].lp.phi, 0};
        // 10 s or more away from the parent's own 0.5 s: a child's point.
        if (std::fabs(expected[i].lp.phi - p.y) > 10.0 / 3600.0 * kRadians) ++in_children;
        // Both modes are held against PROJ and not against each other, so an error they share
        // would show as well.
        for (std::unique_ptr<operation>* op : {&whole, &windowed}) {
            const position_item& got = (*op)->forward(radians(p));
            ASSERT_EQ(got.set_mask, mask_point) << p.x << " " << p.y;
            EXPECT_NEAR(got.point.x, expected[i].lp.lam, single) << (op == &whole ? "whole" : "windowed");
            EXPECT_NEAR(got.point.y, expected[i].lp.phi, single) << (op == &whole ? "whole" : "windowed");
        }
    }
    // The children cover 1/16 and 1/36 of the parent's area, so about 54 of the 600 points are
    // expected there. Without this check, a sample that missed them would pass and prove nothing
    // about children.
    EXPECT_GT(in_children, 30u) << "the sample reaches the children";
}

// A node converts without interpolation and back within the tolerance; a
// shift below the tolerance comes back after one evaluation.
TEST_F(SyntheticNtv2, NodesAndShiftsBelowTheTolerance) {
    OrvTest::ntv2_file f;
    f.grids = {sub("GRID", "NONE", 5, 5, 180000, 3600, 60, 0.0)};
    // The shifts rise with the index, so each node has values of its own and a mistaken node is
    // recognised.
    for (std::size_t i = 0; i < f.grids[0].nodes.values.size(); ++i)
        f.grids[0].nodes.values[i] = {0.1 * double(i), 0.05 * double(i)};
    std::unique_ptr<operation> op = build(f);
    const shift_area a = grid_op(op).grid_at(0)->area;
    // Five nodes make four steps.
    const double step = (a.x_max - a.x_min) / 4.0;
    // Node (3, 2), nodes counted from the south-west.
    const vertex<double> node{a.x_min + 3.0 * step, a.y_min + 2.0 * step, 0};
    // Index 13: its longitude shift is 1.3 s and its latitude shift 0.65 s.
    const std::size_t index = 2 * 5 + 3;
    const position_item& f1 = op->forward(radians(node));
    // The node's stored values (float) to the rounding of the coordinate;
    // a neighbour mixed in would be 2.4e-7 rad off.
    EXPECT_NEAR(f1.point.y - node.y, double(float(0.05 * double(index))) / 3600.0 * kRadians, 1e-15);
    // The file stores single precision, so the expected value makes the same detour through float;
    // 1.3 as a double would miss by more than the 1e-15 allowed.
    EXPECT_NEAR(node.x - f1.point.x, double(float(0.1 * double(index))) / 3600.0 * kRadians, 1e-15) << "positive west";
    // A copy, so the value does not depend on what the next call does with the item behind f1.
    const vertex<double> shifted = f1.point;
    const position_item& back = op->reverse(radians(shifted));
    EXPECT_NEAR(back.point.x, node.x, kTolerance);
    EXPECT_NEAR(back.point.y, node.y, kTolerance);

    OrvTest::ntv2_file tiny;
    tiny.grids = {sub("TINY", "NONE", 5, 5, 180000, 3600, 60, 1e-7)};  // 4.8e-13 rad
    std::unique_ptr<operation> t = build(tiny);
    // The tiny grid has the same borders as the first, so its centre can be taken from the area
    // already read.
    const vertex<double> p{0.5 * (a.x_min + a.x_max), 0.5 * (a.y_min + a.y_max), 0};
    const vertex<double> forward = t->forward(radians(p)).point;
    t->clear_points();  // else the cached pair answers
    const vertex<double> reverse = t->reverse(radians(p)).point;
    // Makes sure that the tiny shift was applied at all; otherwise the equalities below would also
    // hold for a point nobody moved.
    EXPECT_NE(forward.y, p.y);
    EXPECT_EQ(reverse.x, forward.x) << "no refinement: the forward-shifted input";
    EXPECT_EQ(reverse.y, forward.y);
}

// Points no grid covers, by policy: forward gives the outcome, reverse the
// input, both marked.
TEST_F(SyntheticNtv2, PointsOutsideEveryGridGoToTheCoveragePolicy) {
    OrvTest::ntv2_file f;
    f.grids = {sub("GRID", "NONE", 5, 5, 180000, 3600, 60, 1.0)};
    const std::string path = files_.write("one.gsb", f.write());
    std::unique_ptr<operation> position = ntv2_operation(path);
    shift_grid none;  // a height shift of no reader
    none.component_mask = 0xF0;
    none.coordinate_kind = 0x0212;
    // A format code with no reader. For a height shift this yields an operation without grids,
    // where a position shift of an unknown format throws, as the last test shows.
    none.file_format = 99;
    none.third_file = path;
    std::unique_ptr<operation> height = make(none);
    ASSERT_NE(height, nullptr);
    EXPECT_EQ(grid_op(height).grid_at(0), nullptr) << "no reader, no grids";
    // About 17 degrees east and 23 south, far from the synthetic grid at 50 degrees north.
    const vertex<double> far{0.3, -0.4, 12.0};
    struct Row {
        std::int32_t own, owners;
        const char* outcome;  // "pass", "null", "throw"
    };
    // Mode 1 passes the point on, 2 gives nulls and 3 throws. An owner's mode other than 0
    // outranks the operation's own, so 1 under an owner of 2 gives nulls, while an owner of 0
    // leaves the decision to the operation.
    const Row rows[] = {{1, 0, "pass"}, {2, 0, "null"}, {3, 0, "throw"}, {1, 2, "null"}, {2, 1, "pass"}, {2, 3, "throw"}};
    for (const Row& r : rows) {
        for (operation* op : {position.get(), height.get()}) {
            const bool is_height = op == height.get();
            SCOPED_TRACE(testing::Message() << r.own << "/" << r.owners << (is_height ? " height" : " position"));
            OrvTest::test_owner owner;
            owner.coverage.set_mode(r.owners);
            // The owner lives only for this round, so the operation must let go of it at the end.
            op->set_owner(&owner);
            op->failure_policy().set_mode(r.own);
            // Every round converts the same point; a remembered result would answer under the
            // policy of the round before.
            op->clear_points();
            // Each kind of operation has its own failure bit, set beside the point bits, so a
            // reader can tell which kind of shift failed.
            const std::uint16_t mark = is_height ? 0x0200 : 0x0100;
            if (std::string(r.outcome) == "throw") {
                EXPECT_THROW(op->forward(radians(far)), geo_error);
            } else {
                const position_item& out = op->forward(radians(far));
                EXPECT_EQ(out.set_mask, mark | mask_point);
                if (std::string(r.outcome) == "pass") {
                    EXPECT_EQ(out.point, far);
                } else if (is_height) {
                    // A failed height loses only its height; the position was not in question and
                    // stays. A failed position shift below makes all three coordinates null.
                    EXPECT_EQ(out.point.x, far.x);
                    EXPECT_TRUE(std::isnan(out.point.z));
                } else {
                    // Each coordinate is tested with isnan because NaN compares unequal even to
                    // itself.
                    EXPECT_TRUE(std::isnan(out.point.x) && std::isnan(out.point.y) && std::isnan(out.point.z));
                }
            }
            if (std::string(r.outcome) != "throw") {
                const position_item& back = op->reverse(radians(far));
                EXPECT_EQ(back.point, far);
                EXPECT_EQ(back.set_mask, mark | mask_point);
            }
            // Lets go of the owner before it is destroyed at the end of the round; the operation
            // would otherwise keep a pointer to a dead object.
            op->set_owner(nullptr);
        }
    }
    // Drops the grids but leaves the operation alive, which must then treat every point as
    // uncovered and not fail on missing data.
    position->release();
    EXPECT_EQ(grid_op(position).grid_at(0), nullptr);
    // The last row left mode 2 behind, so the policy is set back to passing points on.
    position->failure_policy().set_mode(1);
    // The point, about 1.003 degrees west and 50.05 north, lies within the grid that was just
    // released, so the mark can only come from the release.
    EXPECT_EQ(position->forward(radians({-0.0175, 0.8735, 0})).set_mask, 0x010F) << "released: every point fails";
}

// An input of another CRS: through the owner's datum when it can, else to
// the input policy.
TEST_F(SyntheticNtv2, InputOfAnotherCrs) {
    OrvTest::ntv2_file f;
    f.grids = {sub("GRID", "NONE", 5, 5, 180000, 3600, 60, 1.0)};
    std::unique_ptr<operation> op = build(f);
    // Gives the operation named sides, so that it can tell its own input from a foreign one.
    op->set_crs_names("ED50", "ETRS89", false);
    const shift_area a = grid_op(op).grid_at(0)->area;
    const vertex<double> inside{0.5 * (a.x_min + a.x_max), 0.5 * (a.y_min + a.y_max), 0};
    // The reference: the same place given directly in the operation's source system.
    const vertex<double> expected = op->forward(position_item("ED50", kind_geographic, inside)).point;

    OrvTest::test_owner owner;
    operation& ed50 = owner.add_datum("ED50", -1, ellipsoid::from_axes(6378388.0, 6356911.946127947));
    // The datum turns the geographic position into geocentric coordinates, which makes an input
    // the grid cannot read as it is.
    const vertex<double> xyz = ed50.forward(position_item("ED50", kind_geographic, inside)).point;
    op->set_owner(&owner);
    // Without this, the pair remembered from the direct conversion could answer instead of the way
    // through the datum.
    op->clear_points();
    const position_item& through = op->forward(position_item("ED50", kind_geocentric, xyz));
    EXPECT_EQ(through.set_mask, mask_point);
    // About 6 micrometres, room for the rounding of going to geocentric coordinates and back.
    EXPECT_NEAR(through.point.x, expected.x, 1e-12);
    EXPECT_NEAR(through.point.y, expected.y, 1e-12);

    // With no owner there is no datum to convert through, so the named foreign system below is
    // left to the input policy.
    op->set_owner(nullptr);
    const position_item other("WGS 84", kind_geographic, inside);
    op->input_policy().set_mode(1);
    const position_item& refused = op->forward(other);
    // Passed on unchanged but marked, with the same value as a point outside the grids: the mark
    // tells that the shift was not applied, not why.
    EXPECT_EQ(refused.set_mask, 0x010F);
    EXPECT_EQ(refused.point, inside);
    op->input_policy().set_mode(3);
    try {
        op->forward(other);
        ADD_FAILURE() << "no throw";
    } catch (const geo_error& e) {
        // The text names the type of operation, the input and the expected side, so all three must
        // keep their order and wording.
        EXPECT_EQ(std::string(e.what()), "Invalid Input in operation: " + operation_type_name(9) +
                                             ", input: " + other.to_string() + ", expected: " + op->target().to_string());
    }
}

TEST_F(SyntheticNtv2, CloneRereadsAndSharesNothing) {
    OrvTest::ntv2_file f;
    f.grids = {sub("PARENT", "NONE", 21, 21, 180000, 3600, 60, 0.5), sub("CHILD", "PARENT", 11, 11, 180300, 3900, 30, 1.0)};
    std::unique_ptr<operation> op = build(f);
    const shift_area a = grid_op(op).grid_at(0)->area;
    const vertex<double> p{0.5 * (a.x_min + a.x_max), 0.5 * (a.y_min + a.y_max), 0};
    const vertex<double> expected = op->forward(radians(p)).point;
    std::unique_ptr<operation> copy;
    op->clone(copy);
    // The original goes before the copy is used, so nodes or loaders shared between the two would
    // show as a failure here.
    op.reset();
    auto& g = grid_op(copy);
    ASSERT_EQ(g.shifts.entries.size(), 1u);
    EXPECT_EQ(g.shifts.entries.front()->children.size(), 1u);
    // Exact, since the copy reads the same nodes from the same file and calculates in the same
    // way.
    EXPECT_EQ(copy->forward(radians(p)).point, expected);
}

// BETA2007 maps DHDN (Bessel 1841) onto ETRS89 (GRS 1980).
TEST(GridShiftOperationDatums, FitsTheFileEllipsoids) {
    const std::string path = OrvTest::proj_data_file("BETA2007.gsb");
    if (path.empty()) return OrvTest::SkipOrFailUnderCi("no BETA2007.gsb (package proj-data)");
    std::unique_ptr<operation> op = ntv2_operation(path);
    const datum_meridian greenwich("Greenwich", 0.0);
    const geodetic_datum grs80("ETRS89", datum_ellipsoid("GRS 1980", 6378137.0, 298.257222101), greenwich);
    const geodetic_datum bessel("DHDN", datum_ellipsoid("Bessel 1841", 6377397.155, 299.1528128), greenwich);
    // Half a millimetre off in the major axis still counts as the same ellipsoid, while the 2 mm
    // of the next datum do not. That one's minor axis is right to less than 0.1 mm, so the major
    // axis alone decides.
    const geodetic_datum near("near", datum_ellipsoid("shifted", ellipsoid::from_axes(6378137.0005, 6356752.3145)),
                              greenwich);
    const geodetic_datum off("off", datum_ellipsoid("off", ellipsoid::from_axes(6378137.002, 6356752.3141)), greenwich);
    // True means that the definition runs against the file: the file leads from DHDN to ETRS89,
    // and the pair is given here as from ETRS89 to DHDN. For the pair in the file's own order,
    // differs_from_datums is the one that answers true.
    EXPECT_TRUE(op->fits_datums(grs80, bessel));
    EXPECT_FALSE(op->differs_from_datums(grs80, bessel));
    EXPECT_TRUE(op->fits_datums(near, bessel));
    EXPECT_FALSE(op->fits_datums(off, bessel));
    EXPECT_FALSE(op->fits_datums(bessel, grs80)) << "the order counts";
    EXPECT_TRUE(op->differs_from_datums(bessel, grs80));
    // The ellipsoids come from the grid's header, so without a grid even the pair that fitted
    // before must be refused.
    op->release();
    EXPECT_FALSE(op->fits_datums(grs80, bessel)) << "no grid";
}

// CHENYX06a maps CH1903 onto CH1903+, both on Bessel 1841: the axes fit
// both ways, so the names of the file's header decide, and with names that
// say nothing the definition runs as it is written.
TEST(GridShiftOperationDatums, OneEllipsoidDecidedByTheSystemNames) {
    const std::string path = OrvTest::proj_data_file("CHENYX06a.gsb");
    if (path.empty()) return OrvTest::SkipOrFailUnderCi("no CHENYX06a.gsb (package proj-data)");
    std::unique_ptr<operation> op = ntv2_operation(path);
    const datum_meridian greenwich("Greenwich", 0.0);
    const datum_ellipsoid bessel("Bessel 1841", 6377397.155, 299.1528128);
    const geodetic_datum ch1903("CH1903", bessel, greenwich);
    const geodetic_datum ch1903_plus("CH1903+", bessel, greenwich);
    // The system is called LV95 and only the datum inside it carries the name in the file, in
    // small letters, so both names have to be looked at.
    geodetic_datum by_datum_name("LV95", bessel, greenwich);
    by_datum_name.datum().set_name("ch1903+");
    const geodetic_datum other_a("A", bessel, greenwich);
    const geodetic_datum other_b("B", bessel, greenwich);
    // The rows refer to the datums above and do not copy them, so these must stay alive through
    // the loop.
    const struct {
        const char* what;
        const geodetic_datum& source;
        const geodetic_datum& target;
        bool swap;
    } rows[] = {
        {"defined as the file runs", ch1903, ch1903_plus, false},
        {"defined the other way", ch1903_plus, ch1903, true},
        {"by the datum name, letter case aside", by_datum_name, ch1903, true},
        {"names that say nothing", other_a, other_b, false},
        {"the same names reversed", other_b, other_a, false},
        {"one side named only", ch1903_plus, other_a, false},
    };
    // A swap needs both sides to match the header's names in reverse. One matching side, as in the
    // last row, is not enough and leaves the definition as written.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(op->fits_datums(r.source, r.target), r.swap);
        // With the grid loaded the two questions are exact opposites here, so a definition is run
        // either as written or swapped, and not both.
        EXPECT_EQ(op->differs_from_datums(r.source, r.target), !r.swap);
    }
}

TEST(GridShiftOperationBuild, FormatsOutsideTheTable) {
    shift_ntv2 position;
    // One past the last known format. That code has no name, which is why the quotes in the
    // expected message are empty.
    position.file_format = 21;
    // The file need not exist: the format is refused before anything could be read from it.
    position.first_file = "some.gsb";
    try {
        make(position);
        ADD_FAILURE() << "no throw";
    } catch (const geo_error& e) {
        EXPECT_EQ(std::string(e.what()), "grid_2d_loader::create - Could not create loader for format: ''");
    }
    // A plain shift grid describes no operation, type 0, so making one gives null and does not
    // throw.
    EXPECT_EQ(shift_grid().operation_type(), 0);
    EXPECT_EQ(make(shift_grid()), nullptr);
}

}  // namespace
