/*
 * Exercises the TIN shift directly on meshes built in memory, without files or operations.
 * set_model takes the mesh and the outlines; delivered triangles are usable at once, bare points
 * only after prepare_model has triangulated them. For each point prepare picks the triangle and
 * remembers it in the model, and apply then subtracts the height of that triangle's plane, so the
 * two calls belong together and in that order. Heights are mostly placed on a known plane, so the
 * expected value is a formula whatever the triangulation looks like.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "geo2/grids/GeoError.h"
#include "geo2/grids/TinShift.h"
#include "tests/geo2/grids/TinModel.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;
using OrvTinTest::Mesh;
using OrvTinTest::Ring;
using OrvTinTest::ScopedSetting;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// z = 2 + 0.1 x - 0.05 y.
double Plane(double x, double y) { return 2.0 + 0.1 * x - 0.05 * y; }

// Two triangles over the square 0..10 x 0..10, heights on the plane.
tin_mesh Square() {
    return Mesh({{0, 0, Plane(0, 0)}, {10, 0, Plane(10, 0)}, {10, 10, Plane(10, 10)}, {0, 10, Plane(0, 10)}},
                {{0, 1, 2}, {0, 2, 3}});
}

// Gives the model height under a point, or NaN when prepare finds no triangle. The point starts at
// height 0 and apply subtracts, so the negated z is the model height. The model cannot be const,
// as prepare stores the chosen triangle in it.
double ModelValue(tin_shift& m, double x, double y) {
    vertex<double> p{x, y, 0.0};
    if (!m.prepare(p)) return kNan;
    vertex<double> out;
    m.apply(out, p);
    return -out.z;
}

TEST(TinShift, PointInTriangleTakesEdgesVerticesAndTheTolerance) {
    const vertex<double> a{0, 0, 0}, b{10, 0, 5}, c{0, 10, -5};
    // The triangle has its right angle at the origin and the hypotenuse x + y = 10; the heights of
    // the corners play no part. (10.5, -0.5) lies exactly on the line of the hypotenuse but 0.5
    // below the x axis, so being close to one edge line is not enough. The pair 0.9e-4 and 2e-4
    // brackets the tolerance of 1e-4.
    const struct {
        const char* name;
        vertex<double> p;
        bool inside;
    } cases[] = {
        {"inside", {2, 2, 0}, true},
        {"on an edge", {5, 0, 0}, true},
        {"on the hypotenuse", {5, 5, 0}, true},
        {"a vertex", {10, 0, 0}, true},
        {"0.9e-4 outside an edge", {5, -0.9e-4, 0}, true},
        {"2e-4 outside an edge", {5, -2e-4, 0}, false},
        {"beyond a vertex", {10.5, -0.5, 0}, false},
        {"far away", {20, 20, 0}, false},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(point_in_triangle(k.p, a, b, c, 1e-4), k.inside) << k.name;
        EXPECT_EQ(point_in_triangle(k.p, a, c, b, 1e-4), k.inside) << k.name << ", the other winding";
    }
    EXPECT_EQ(tin_tolerance(0), 1e-4);
    EXPECT_EQ(tin_tolerance(0x1014), 1e-4);
    EXPECT_EQ(tin_tolerance(0x0112), 1.5696105811844188e-11);
    EXPECT_EQ(tin_tolerance(0x0212), 8.993206178094346e-10);
}

TEST(TinShift, HeightsOfTheTriangleUnderThePoint) {
    tin_shift m;
    m.set_model(Square(), {});
    ASSERT_TRUE(m.has_triangles());
    EXPECT_EQ(m.area.x_min, 0.0);
    EXPECT_EQ(m.area.y_max, 10.0);
    // Covers both triangles, the shared diagonal, two corners and two outer edges. At (9, 1), for
    // example, the plane gives 2 + 0.9 - 0.05 = 2.85.
    for (const auto& [x, y] : {std::pair{1.0, 1.0}, {9.0, 1.0}, {1.0, 9.0}, {5.0, 5.0}, {0.0, 0.0}, {10.0, 10.0},
                               {10.0, 4.0}, {3.0, 10.0}}) {
        EXPECT_NEAR(ModelValue(m, x, y), Plane(x, y), 1e-12) << x << ", " << y;
    }
    // A height other than 0 shows that the model height, 2 + 0.5 - 0.15 = 2.35, is taken off the
    // given one: 100 becomes 97.65.
    vertex<double> p{5, 3, 100.0}, out;
    ASSERT_TRUE(m.prepare(p));
    m.apply(out, p);
    EXPECT_EQ(out.x, 5.0);
    EXPECT_EQ(out.y, 3.0);
    EXPECT_NEAR(out.z, 100.0 - Plane(5, 3), 1e-12);
    EXPECT_TRUE(std::isnan(ModelValue(m, 10.5, 5))) << "outside the rectangle";
    // A millimetre-sized step of 1e-3 is still ten times the tolerance of 1e-4, so the point
    // counts as outside.
    EXPECT_TRUE(std::isnan(ModelValue(m, 5, -1e-3)));
}

TEST(TinShift, OutlinesLimitTheModel) {
    // An L over the square: the upper right quarter is left out.
    const Orv::cg::area l_shape{Ring({{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}})};
    // The same ring in the opposite direction: the winding must not change what is inside.
    Orv::cg::area clockwise = l_shape;
    std::reverse(clockwise[0].points.begin(), clockwise[0].points.end());
    for (const auto& outline : {l_shape, clockwise}) {
        tin_shift m;
        m.set_model(Square(), {outline});
        // (2, 2) and (8, 2) lie in the two arms of the L, (8, 8) in the quarter left out although
        // a triangle covers it.
        EXPECT_NEAR(ModelValue(m, 2, 2), Plane(2, 2), 1e-12);
        EXPECT_NEAR(ModelValue(m, 8, 2), Plane(8, 2), 1e-12);
        EXPECT_TRUE(std::isnan(ModelValue(m, 8, 8))) << "in the rectangle, outside the outline";
        EXPECT_TRUE(std::isnan(ModelValue(m, 11, 2))) << "outside the rectangle";
        // The outline's own boundary: inside for contains, not strictly.
        EXPECT_TRUE(m.contains({5, 7, 0}));
        EXPECT_FALSE(m.strictly_inside({5, 7, 0}));
        EXPECT_TRUE(m.strictly_inside({4, 7, 0}));
        EXPECT_FALSE(m.strictly_inside({0, 7, 0})) << "the rectangle's edge";
    }
}

TEST(TinShift, BarePointsAreTriangulatedAndFiltered) {
    const tin_mesh three = Mesh({{0, 0, 1}, {100, 0, 2}, {0, 100, 3}});
    {
        tin_shift m;
        m.set_model(three, {});
        // set_model leaves bare points alone; the triangles come with prepare_model.
        EXPECT_FALSE(m.has_triangles());
        m.prepare_model(true);
        ASSERT_EQ(m.triangles.size(), 1u);
        // The plane through the three points rises 0.01 per unit of x and 0.02 per unit of y from
        // 1, so (10, 10) gives 1.3.
        EXPECT_NEAR(ModelValue(m, 10, 10), 1.0 + 0.01 * 10 + 0.02 * 10, 1e-12);
    }
    {
        // The hypotenuse (141 m) is longer than the link distance: the
        // filter drops the only triangle, and the model is triangulated
        // again without it.
        const ScopedSetting distance("tin_link_distance_m", "120");
        tin_shift m;
        m.set_model(three, {});
        m.drop_long_edges(120.0 * 120.0);
        EXPECT_TRUE(m.triangles.empty()) << "the filter alone";
        m.prepare_model(true);
        EXPECT_EQ(m.triangles.size(), 1u);
    }
    {
        // A sliver with an angle of about 168.6 degrees.
        const tin_mesh sliver = Mesh({{0, 0, 0}, {10, 0, 0}, {5, 0.5, 1}});
        // The apex (5, 0.5) sits 0.5 above the middle of a base of 10, so its angle is 180 - 2 *
        // atan(0.5 / 5), about 168.6 degrees. The argument of prepare_model switches the filter:
        // true drops the triangle here, false keeps it.
        tin_shift bare;
        bare.set_model(sliver, {});
        bare.prepare_model(true);
        EXPECT_TRUE(bare.triangles.empty()) << "dropped from bare points";
        tin_shift unfiltered;
        unfiltered.set_model(sliver, {});
        unfiltered.prepare_model(false);
        EXPECT_EQ(unfiltered.triangles.size(), 1u);
        tin_shift delivered;
        delivered.set_model(Mesh(sliver.vertices, {{0, 1, 2}}), {});
        EXPECT_EQ(delivered.triangles.size(), 1u) << "a delivered mesh is never filtered";
        // Halfway between the base at height 0 and the apex at height 1.
        EXPECT_NEAR(ModelValue(delivered, 5, 0.25), 0.5, 1e-12);
        // Has to be in place before prepare_model filters the triangles; the destructor restores
        // the limit at the end of the block.
        const ScopedSetting angle("tin_link_angle_deg", "170");
        tin_shift wider;
        wider.set_model(sliver, {});
        wider.prepare_model(true);
        EXPECT_EQ(wider.triangles.size(), 1u) << "below a limit of 170 degrees";
    }
}

TEST(TinShift, BarePointsLoseTheirOutlinesDeliveredTrianglesKeepThem) {
    // Covers the left half only. (8, 2) lies in the right half, so it has a height exactly when
    // the outline was dropped.
    const Orv::cg::area left{Ring({{0, 0}, {5, 0}, {5, 10}, {0, 10}})};
    tin_shift bare;
    bare.set_model(Mesh(Square().vertices), {left});
    bare.prepare_model(true);
    EXPECT_TRUE(bare.areas.empty());
    EXPECT_NEAR(ModelValue(bare, 8, 2), Plane(8, 2), 1e-12);
    tin_shift delivered;
    delivered.set_model(Square(), {left});
    EXPECT_EQ(delivered.areas.size(), 1u);
    EXPECT_TRUE(std::isnan(ModelValue(delivered, 8, 2)));
}

TEST(TinShift, CollinearOrTooFewBarePointsGiveNoTriangles) {
    const struct {
        const char* name;
        tin_mesh mesh;
    } cases[] = {
        {"two points", Mesh({{0, 0, 0}, {1, 1, 1}})},
        {"on a line", Mesh({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {5, 5, 1}})},
        {"coincident", Mesh({{3, 3, 0}, {3, 3, 1}, {3, 3, 2}})},
        {"not finite", Mesh({{kNan, 0, 0}, {kInf, 1, 1}, {0, kNan, 2}})},
    };
    for (const auto& k : cases) {
        tin_shift m;
        m.set_model(k.mesh, {});
        m.prepare_model(true);
        EXPECT_FALSE(m.has_triangles()) << k.name;
        EXPECT_EQ(m.current_index, -1) << k.name;
        // The origin is a vertex of the first two point sets, so there prepare refuses for want of
        // a triangle and not because the point is far away.
        vertex<double> p{0, 0, 0};
        EXPECT_FALSE(m.prepare(p)) << k.name;
    }
}

// Triangles with an index past the points or a vertex that is not finite
// are dropped before anything reads them.
TEST(TinShift, BadTrianglesOfALoaderAreDropped) {
    // The square owns the indices 0 to 3, so the two bad vertices become 4 and 5. The index
    // 0xFFFFFFFF is the largest 32-bit value, which would wrap to 0 in a range check that adds 1
    // first.
    tin_mesh m = Square();
    m.vertices.push_back({kNan, 5, 0});
    m.vertices.push_back({5, 5, kInf});
    m.triangles.push_back({0, 1, 99});
    m.triangles.push_back({0xFFFFFFFFu, 1, 2});
    m.triangles.push_back({0, 1, 4});
    m.triangles.push_back({0, 1, 5});
    tin_shift s;
    s.set_model(m, {});
    EXPECT_EQ(s.triangles.size(), 2u);
    EXPECT_EQ(s.area.x_max, 10.0) << "non-finite points take no part in the rectangle";
    // (5, 5) is also the place of the vertex with the infinite height, so a surviving triangle {0,
    // 1, 5} could spoil the value here.
    EXPECT_NEAR(ModelValue(s, 5, 5), Plane(5, 5), 1e-12);
}

TEST(TinShift, ATriangleWithoutAPlaneGivesNoHeight) {
    const struct {
        const char* name;
        tin_mesh mesh;
    } cases[] = {
        // Collinear in x and y, apart in z: vertical.
        {"vertical", Mesh({{0, 0, 0}, {10, 0, 0}, {5, 0, 10}}, {{0, 1, 2}})},
        {"one point three times", Mesh({{1, 1, 1}}, {{0, 0, 0}})},
    };
    for (const auto& k : cases) {
        tin_shift m;
        m.set_model(k.mesh, {});
        const auto& v = k.mesh.vertices[0];
        vertex<double> p{v.x, v.y, v.z};
        vertex<double> out;
        // Goes straight to the search and leaves its result aside: the point is a corner of the
        // triangle, and apply has to throw when that triangle spans no plane in x and y.
        m.select_triangle(p);
        EXPECT_THROW(m.apply(out, p), undefined_result) << k.name;
    }
}

TEST(TinShift, SearchGridCoverageStaysBounded) {
    // The fixed seed makes runs repeatable with one standard library, but the distribution may
    // yield other numbers with another, so the checks use bounds instead of exact counts.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1000.0);
    tin_mesh pts;
    for (int i = 0; i < 2000; ++i) pts.vertices.push_back({u(rng), u(rng), u(rng) / 100});
    tin_shift base;
    base.set_model(pts, {});
    base.prepare_model(false);
    const std::size_t count = base.triangles.size();
    // A triangulation of n points with h on the hull has 2n - 2 - h triangles, here 3998 - h.
    ASSERT_GT(count, 3000u);
    // The triangles are handed back as delivered ones, because bare points would lose their
    // outlines and the cases below would no longer differ.
    const tin_mesh mesh = Mesh(pts.vertices, base.triangles);
    const auto side = [](const tin_shift& m) { return m.search_grid->columns; };
    // The expected side is sqrt(count / (10 * share)) + 2, where the share is the part of the
    // rectangle the outlines cover: 0.75 without outlines, 1 for the whole square or a hole alone,
    // and at least 0.1. With 4000 triangles that makes 25, 22 and 65 columns. The sliver covers a
    // thousandth of the square, and without the lower bound it would ask for 634.
    const struct {
        const char* name;
        tin_areas outlines;
        std::uint32_t columns;  // n + 2
    } cases[] = {
        {"no outline", {}, std::uint32_t(std::sqrt(count / 7.5)) + 2},
        {"the whole square", {{Ring({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}})}},
         std::uint32_t(std::sqrt(count / 10.0)) + 2},
        // Only a hole: a negative surface, once a square root of a negative.
        {"a hole only", {{Ring({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}, true)}},
         std::uint32_t(std::sqrt(count / 10.0)) + 2},
        // A sliver of the rectangle: bounded to a tenth.
        {"a sliver", {{Ring({{0, 0}, {1000, 0}, {1000, 1}, {0, 1}})}}, std::uint32_t(std::sqrt(count / 1.0)) + 2},
    };
    for (const auto& k : cases) {
        tin_shift m;
        m.set_model(mesh, k.outlines);
        ASSERT_NE(m.search_grid, nullptr) << k.name;
        // One column of slack, as the rectangle of the random points is slightly smaller than the
        // outlines of 1000 x 1000.
        EXPECT_NEAR(double(side(m)), double(k.columns), 1.0) << k.name;
        EXPECT_LE(m.search_grid->cells.size(), std::size_t(side(m)) * side(m)) << k.name;
    }
    // All points on one line in y: no rectangle to measure the outlines by.
    tin_shift flat;
    flat.set_model(Mesh({{0, 0, 0}, {10, 0, 0}, {5, 0, 1}}, {{0, 1, 2}}), {{Ring({{0, 0}, {10, 0}, {10, 1}})}});
    ASSERT_NE(flat.search_grid, nullptr);
    // For a single triangle sqrt(1 / 10) truncates to 0, which leaves the 2 added columns.
    EXPECT_EQ(flat.search_grid->columns, 2u);
}

TEST(TinShift, SpatialGridRefusesAZeroStride) {
    // The grid keeps the addresses of both vectors, so they have to outlive every grid made below.
    const std::vector<vertex<double>> points{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<Orv::cg::triangle> triangles{{0, 1, 2}};
    using grid = Orv::spatial_grid<>;
    // Written as try and catch because the message is checked along with the type. The bounds run
    // from 0 to 0 in x, so two columns over no width would give a stride of 0.
    try {
        grid g(grid::mesh_ref{&points, &triangles}, 0, 0, 0, 1, 2, 2);
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "spatial_grid: illegal stride");
    }
    // From -1 to 3 in 4 steps is a stride of 1. The fifth row and column take points on the upper
    // border: x = 3 falls into cell (3 + 1) / 1 = 4.
    const grid g(grid::mesh_ref{&points, &triangles}, -1, -1, 3, 3, 4, 4);
    EXPECT_EQ(g.columns, 5u);
    EXPECT_EQ(g.cells.size(), 25u);
    EXPECT_EQ(g.candidates(0.5, 0.5), std::vector<std::uint32_t>{0});
    EXPECT_TRUE(g.candidates(2.5, 2.5).empty());
    EXPECT_EQ(g.candidates(3.0, 3.0).size(), 0u) << "the upper corner belongs to the grid";
    EXPECT_TRUE(g.candidates(3.1, 0).empty());
    // NaN fails every ordered comparison, so it needs to be turned away before it is converted to
    // a cell index.
    EXPECT_TRUE(g.candidates(kNan, 0).empty());
}

TEST(TinShift, SearchFindsATriangleWheneverBruteForceDoes) {
    std::mt19937_64 rng(20000);
    std::uniform_real_distribution<double> u(0.0, 10000.0);
    tin_mesh pts;
    for (int i = 0; i < 20000; ++i) {
        // Large offsets like those of projected coordinates put rounding to the test; Plane gets
        // the coordinates without them, which keeps the heights small.
        const double x = 500000.0 + u(rng), y = 6000000.0 + u(rng);
        pts.vertices.push_back({x, y, Plane(x - 500000.0, y - 6000000.0)});
    }
    tin_shift m;
    m.set_model(pts, {});
    m.prepare_model(false);
    // 20000 points give 39998 triangles less the number of hull points.
    ASSERT_GT(m.triangles.size(), 39000u);
    // Reaches 200 past the points on each side, so misses are compared too. About (10000 / 10400)
    // squared, or 92 percent, of the points fall inside, hence the bound of 9000 hits.
    std::uniform_real_distribution<double> q(-200.0, 10200.0);
    int found = 0;
    double worst = 0.0;
    for (int i = 0; i < 10000; ++i) {
        const vertex<double> p{500000.0 + q(rng), 6000000.0 + q(rng), 0.0};
        bool brute = false;
        for (const auto& t : m.triangles) {
            if (point_in_triangle(p, m.points[t[0]], m.points[t[1]], m.points[t[2]], 1e-4)) {
                brute = true;
                break;
            }
        }
        // The search gets a copy, so the brute-force point stays as it was for the checks below.
        vertex<double> w = p;
        const bool searched = m.select_triangle(w);
        ASSERT_EQ(searched, brute) << p.x << ", " << p.y;
        if (!searched) continue;
        ++found;
        // On a shared edge the search may settle on another triangle than the loop above, so its
        // own choice is checked instead of comparing indices.
        EXPECT_TRUE(point_in_triangle(p, m.current_triangle[0], m.current_triangle[1], m.current_triangle[2], 1e-4));
        vertex<double> out;
        m.apply(out, p);
        worst = std::max(worst, std::fabs(-out.z - Plane(p.x - 500000.0, p.y - 6000000.0)));
    }
    EXPECT_GT(found, 9000);
    // Looser than the 1e-12 of the small meshes: near 6000000 neighbouring doubles are already
    // about 1e-9 apart.
    EXPECT_LT(worst, 1e-8) << "the plane reproduced to rounding";
}

TEST(TinShift, InverseUndoesTheShift) {
    tin_shift m;
    m.set_model(Square(), {});
    std::unique_ptr<Orv::geo2::transform> inv;
    m.inverse(inv);
    ASSERT_NE(inv, nullptr);
    EXPECT_EQ(inv->tag(), make_tag('r', 't', 'i', 'n'));
    auto& r = dynamic_cast<reverse_tin_shift&>(*inv);
    // The plane gives 2 + 0.3 - 0.35 = 1.95 at (3, 7), so 50 goes to 48.05 and the inverse adds
    // 1.95 again. x and y do not change, so both directions meet the same triangle.
    vertex<double> p{3, 7, 50.0}, shifted, back;
    ASSERT_TRUE(m.prepare(p));
    m.apply(shifted, p);
    ASSERT_TRUE(r.prepare(shifted));
    r.apply(back, shifted);
    EXPECT_NEAR(back.z, 50.0, 1e-12);
    std::unique_ptr<Orv::geo2::transform> again;
    r.inverse(again);
    // Compares the exact type, which the dynamic_cast below would not do, as that also accepts a
    // derived class.
    EXPECT_EQ(again->type_info(), typeid(tin_shift));
    auto& f = dynamic_cast<tin_shift&>(*again);
    vertex<double> p2 = p, out2;
    ASSERT_TRUE(f.prepare(p2));
    f.apply(out2, p2);
    EXPECT_NEAR(out2.z, shifted.z, 1e-12);
}

// The search grid refers to the points of its model by address. A copy that shared or merely
// duplicated the grid would read the original's points, and read freed memory once the original is
// gone, so it has to build its own.
TEST(TinShift, CopiesRebuildTheSearchGrid) {
    tin_shift m;
    m.set_model(Square(), {{Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}})}});
    const tin_shift copy(m);
    ASSERT_NE(copy.search_grid, nullptr);
    EXPECT_NE(copy.search_grid.get(), m.search_grid.get());
    EXPECT_EQ(copy.search_grid->mesh.points, &copy.points);
    EXPECT_EQ(copy.areas.size(), 1u);
    // A copy of the copy, and not const, because ModelValue has to store the chosen triangle.
    tin_shift c2(copy);
    EXPECT_NEAR(ModelValue(c2, 6, 6), Plane(6, 6), 1e-12);
}

}  // namespace
