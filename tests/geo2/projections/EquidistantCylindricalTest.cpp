// The equidistant cylindrical projections: method 1028 against the exact
// meridian distance of GeographicLib's GeodSolve, method 1029 against
// PROJ's cct (eqc) and PROJ's scale factors, EPSG Guidance Note 7-2's
// worked example, the plate carree, and the edge cases.
#include "geo2/projections/EquidistantCylindrical.h"

#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "geo2/projections/ProjectionMaths.h"
#include "tests/geo2/projections/ProjectionOracle.h"

namespace Orv::geo2 {
namespace {

using test::deg;
using test::forward;
using test::number;
using test::reverse_of;

using test::pi;

using test::wgs84;
// The Gaussian radius of this ellipsoid differs from that of WGS 84 by far more than 1e-6 m, so a
// radius wrongly recomputed after set_ellipsoid() shows up in SphericalRadius.
const datum_ellipsoid international("International 1924", 6378388.0, 297.0);

using id = projection_parameter_id_t;

// The short series against the exact arc: the forward arc is off by up to
// about 1 mm near 70°, the footpoint by up to about 1.8 mm near 20°.
TEST(EquidistantCylindricalOracle, MeridianSeriesAgainstGeodSolve) {
    if (!test::HaveTool("GeodSolve", "geographiclib-tools")) return;
    // Origin 0, no false origin and scale 1 leave the northing equal to the bare meridian arc, so
    // it compares directly with GeodSolve's distance.
    const equidistant_cylindrical p(wgs84, {0.0, 0.0}, {}, 1.0);
    std::vector<double> lats;
    // The step 0.5 is exact in binary, so the 359 latitudes carry no summed rounding and 0° is hit
    // exactly.
    for (double lat = -89.5; lat <= 89.5; lat += 0.5) lats.push_back(lat);
    std::string inverse_input, direct_input;
    for (double lat : lats) {
        // The inverse problem from (0, 0) to (lat, 0) runs along the meridian, so its distance is
        // the exact arc.
        inverse_input += "0 0 " + number(lat) + " 0\n";
        // The exact footpoint of the northing our forward gives.
        const double n = forward(p, 0.0, lat * deg).y;
        // A southern northing becomes azimuth 180° with a positive distance: -5000000 is sent as
        // "0 0 180 5000000".
        direct_input += "0 0 " + std::string(n < 0 ? "180 " : "0 ") + number(std::fabs(n)) + "\n";
    }
    // With -i each row is azimuth, azimuth, distance, so the arc is column 2. Without it the row
    // starts with the latitude reached, which is why feet is read at column 0.
    const auto arcs = OrvTest::RunToolOnLines("GeodSolve -i -p 9" + test::geographiclib_ellipsoid(wgs84), inverse_input);
    const auto feet = OrvTest::RunToolOnLines("GeodSolve -p 9" + test::geographiclib_ellipsoid(wgs84), direct_input);
    // Both sizes are asserted before the loop because arcs[i] and feet[i] are indexed by the
    // position in lats.
    ASSERT_EQ(arcs.size(), lats.size()) << "GeodSolve -i gave no answer";
    ASSERT_EQ(feet.size(), lats.size()) << "GeodSolve gave no answer";
    // The three gaps separate the two series: arc_gap tests the forward alone, foot_gap the
    // reverse alone, and round_trip_gap both together, where their errors can add up or cancel.
    double arc_gap = 0.0, foot_gap = 0.0, round_trip_gap = 0.0;
    for (std::size_t i = 0; i < lats.size(); ++i) {
        const double phi = lats[i] * deg;
        // GeodSolve gives the distance without a sign, so the hemisphere is put back from the
        // latitude.
        const double exact = std::copysign(arcs[i][2], phi);
        arc_gap = std::max(arc_gap, std::fabs(forward(p, 0.0, phi).y - exact));
        // The meridian radius turns a latitude error in radians into metres on the ground: 3e-10
        // rad is about 2 mm, the limit for the footpoint.
        const double rho = wgs84.meridian_radius(phi);
        // The footpoint of the exact arc against the latitude itself.
        foot_gap = std::max(foot_gap, std::fabs(reverse_of(p, {0.0, exact, 0.0}).y - phi) * rho);
        const double n = forward(p, 0.0, phi).y;
        round_trip_gap = std::max(round_trip_gap, std::fabs(reverse_of(p, {0.0, n, 0.0}).y - phi) * rho);
        // And against the exact footpoint of our northing.
        foot_gap = std::max(foot_gap, std::fabs(reverse_of(p, {0.0, n, 0.0}).y - feet[i][0] * deg) * rho);
    }
    std::cout << "[ eqc 1028 vs GeodSolve ] arc gap " << arc_gap * 1e3 << " mm, footpoint gap " << foot_gap * 1e3
              << " mm, round trip " << round_trip_gap * 1e3 << " mm\n";
    EXPECT_LT(arc_gap, 1e-3);
    EXPECT_LT(foot_gap, 2e-3);
    EXPECT_LT(round_trip_gap, 2e-3);
}

// EPSG:4087, WGS 84 / World Equidistant Cylindrical.
TEST(EquidistantCylindrical, GuidanceNoteExampleBothWays) {
    // This constructor takes the origin longitude, φ1 and the false origin. With φ1 = 0 the
    // easting is a·Δλ: 6378137 · 0.1745329 = 1113194.91.
    const equidistant_cylindrical p(wgs84, 0.0, 0.0, {});
    const vertex<double> grid = forward(p, 10 * deg, 55 * deg);
    EXPECT_NEAR(grid.x, 1113194.91, 0.006);
    EXPECT_NEAR(grid.y, 6097230.31, 0.006);
    const vertex<double> geo = reverse_of(p, {1113194.91, 6097230.31, 0.0});
    // The grid values are rounded to 0.01 m, which alone moves the angles by up to about 8e-10
    // rad, so a tighter limit than this would soon test the rounding.
    EXPECT_NEAR(geo.x, 10 * deg, 2e-9);
    EXPECT_NEAR(geo.y, 55 * deg, 2e-9);
}

TEST(EquidistantCylindricalSphericalOracle, AgainstProjEqc) {
    if (!test::HaveTool("cct", "proj-bin")) return;
    struct row {
        const char* label;
        equidistant_cylindrical_spherical p;
        std::string proj;
    };
    const datum_sphere sphere("Sphere", 6371007.0);
    // Each row pairs a projection with the PROJ string for the same parameters. The last one hands
    // PROJ the Gaussian radius as +R, so it checks that φ1 selects that radius and takes
    // gaussian_radius() itself as given.
    const std::vector<row> rows = {
        {"sphere, equator", equidistant_cylindrical_spherical(sphere, {0.0, 0.0}, {}, 1.0),
         "+proj=eqc +R=6371007"},
        {"sphere, φ1 30°, φ0 10°, false origin",
         equidistant_cylindrical_spherical(sphere, {20 * deg, 10 * deg}, 30 * deg, {1000.0, -2000.0}, 1.0),
         "+proj=eqc +R=6371007 +lat_ts=30 +lat_0=10 +lon_0=20 +x_0=1000 +y_0=-2000"},
        {"ellipsoid, Gaussian radius at φ1 -45°",
         equidistant_cylindrical_spherical(international, {-60 * deg, 0.0}, -45 * deg, {}, 1.0),
         "+proj=eqc +R=" + number(international.gaussian_radius(-45 * deg)) + " +lat_ts=-45 +lon_0=-60"},
    };
    std::vector<vertex<double>> points;
    for (const auto& d : test::sample_points(119, 300, 85.0, 179.0)) points.push_back({d.dlon * deg, d.lat * deg, 0.0});
    // The sample longitudes are offsets from the origin, so each row adds its own. The sum can
    // pass 180° (20° + 179° = 199°), hence adjust_longitude().
    for (const auto& r : rows) {
        std::vector<vertex<double>> shifted;
        for (const auto& g : points)
            shifted.push_back({adjust_longitude(g.x + r.p.origin().longitude), g.y, 0.0});
        const auto result = test::CompareWithCct(r.p, r.proj, shifted);
        ASSERT_TRUE(result.ran) << r.label << ": cct gave no answer";
        EXPECT_LT(result.forward, 1e-6) << r.label;
        EXPECT_LT(result.reverse, 2e-11) << r.label;
    }
}

TEST(EquidistantCylindricalSphericalOracle, ScaleFactorsAgainstProjFactors) {
    const equidistant_cylindrical_spherical p(datum_sphere("Sphere", 6371007.0), {0.0, 0.0}, 30 * deg, {}, 1.0);
    // The PJ object belongs to the test. The loop uses EXPECT and not ASSERT, since an ASSERT
    // would return before proj_destroy().
    PJ* proj = proj_create(PJ_DEFAULT_CTX, "+proj=eqc +R=6371007 +lat_ts=30");
    ASSERT_NE(proj, nullptr);
    double worst = 0.0;
    for (double lat = -80.0; lat <= 80.0; lat += 7.5) {
        const vertex<double> g{15 * deg, lat * deg, 0.0};
        const PJ_FACTORS f = proj_factors(proj, proj_coord(g.x, g.y, 0.0, 0.0));
        const auto [k, h] = p.scale_factors(g);
        // The parallels keep one length on the grid, so k is cos φ1 / cos φ: 1 at 30°, but 0.866 /
        // 0.5 = 1.73 at 60°.
        EXPECT_NEAR(k, std::cos(30 * deg) / std::cos(g.y), 1e-15) << lat;
        EXPECT_EQ(h, 1.0) << lat;
        worst = std::max({worst, std::fabs(k - f.parallel_scale), std::fabs(h - f.meridional_scale)});
    }
    proj_destroy(proj);
    // PROJ finds its factors by numerical differentiation, so this limit is much looser than the
    // 1e-15 against the closed formula.
    EXPECT_LT(worst, 1e-8);
    // Towards the pole k grows without bound. At pole_limit the expected answer is 0 for both
    // factors, even for h, which is 1 at the latitudes above.
    const auto [k, h] = p.scale_factors({0.0, pole_limit, 0.0});
    EXPECT_EQ(k, 0.0);
    EXPECT_EQ(h, 0.0);
    // Meridians are vertical straight lines on the grid, so grid north is true north everywhere.
    EXPECT_EQ(p.convergence({0.3, 0.4, 0.0}), 0.0);
}

// ---- edge cases ----

TEST(EquidistantCylindricalEdges, StandardParallelRadius) {
    // An origin latitude of 30° is the standard parallel, and the northing
    // is the arc from the equator.
    const equidistant_cylindrical at30(wgs84, {5 * deg, 30 * deg}, {100.0, 200.0}, 0.9996);
    EXPECT_NEAR(at30.parallel_radius(), wgs84.parallel_radius(30 * deg), 1e-6);
    // The false northing is added after scaling, so 0.9996 applies to the arc but not to the 200
    // m.
    EXPECT_NEAR(forward(at30, 5 * deg, 30 * deg).y, 200.0 + 0.9996 * meridian_arc(wgs84, 30 * deg, 6), 1e-6);
    EXPECT_EQ(at30.standard_parallel_1(), 30 * deg);
    // Id 12 is not set here, yet standard_parallel_1() answers with the origin latitude. The
    // constructor given φ1 below does set it.
    EXPECT_FALSE(at30.is_set(id(12)));
    EXPECT_TRUE(at30.is_set(id(11)));
    // φ1 = 0: c1 = a.
    const equidistant_cylindrical equator(wgs84, 5 * deg, 0.0, {100.0, 200.0});
    EXPECT_EQ(equator.parallel_radius(), wgs84.a());
    // One radian of longitude is a metres along the equator, which makes the expected easting 100
    // + 6378137.
    EXPECT_NEAR(forward(equator, 5 * deg + 1.0, 0.0).x, 100.0 + wgs84.a(), 1e-6);
    EXPECT_TRUE(equator.is_set(id(12)));
    EXPECT_FALSE(equator.is_set(id(7)));
    // φ1 used while φ0 is 0, and a change of it recomputes c1.
    equidistant_cylindrical changed = equator;
    // The radius must fall from 6378137 m to about 4517591 m. A c1 kept from construction would
    // fail here.
    changed.set_standard_parallel_1(45 * deg);
    EXPECT_NEAR(changed.parallel_radius(), wgs84.parallel_radius(45 * deg), 1e-6);
}

TEST(EquidistantCylindricalEdges, SphericalRadius) {
    const equidistant_cylindrical_spherical s(datum_sphere("Sphere", 6371007.0), {0.3, 0.1}, 0.0, {10.0, 20.0}, 0.5);
    EXPECT_EQ(s.radius(), 6371007.0);
    // Northings count from φ0 here, unlike method 1028, which counts from the equator: 0.125 rad
    // past φ0 gives 20 + 398187.9375 m.
    const vertex<double> grid = forward(s, 0.3 + 0.25, 0.1 + 0.125);
    EXPECT_NEAR(grid.x, 10.0 + 0.5 * 6371007.0 * 0.25, 1e-6);
    EXPECT_NEAR(grid.y, 20.0 + 0.5 * 6371007.0 * 0.125, 1e-6);
    // The latitude is not limited to ±π/2 on the way back.
    EXPECT_NEAR(reverse_of(s, {10.0, 20.0 + 0.5 * 6371007.0 * 2.0, 0.0}).y, 2.1, 1e-12);

    // A derived R stays once positive, whatever the ellipsoid becomes.
    equidistant_cylindrical_spherical e(wgs84, {0.0, 0.0}, 40 * deg, {}, 1.0);
    EXPECT_NEAR(e.radius(), wgs84.gaussian_radius(40 * deg), 1e-6);
    EXPECT_EQ(e.variant(), 2);
    e.set_ellipsoid(international);
    EXPECT_NEAR(e.radius(), wgs84.gaussian_radius(40 * deg), 1e-6);
    // A new scale factor keeps the parallel's factor in x.
    e.set_scale_factor(0.9);
    // The x scale holds both factors, 0.9 · cos 40° = 0.689, while y holds the scale factor alone.
    // A setter that overwrote both with 0.9 would lose the parallel.
    EXPECT_NEAR(e.axis_scale().x, 0.9 * std::cos(40 * deg), 1e-15);
    EXPECT_EQ(e.axis_scale().y, 0.9);
}

TEST(PlateCarree, PassesThePointBothWays) {
    plate_carree p(wgs84);
    // Every parameter is ignored.
    p.set_false_origin(1000.0, 2000.0);
    p.set_scale_factor(3.0);
    p.set_origin(0.5, 0.5);
    const vertex<double> in{0.1, 0.2, 5.0};
    // Grid units are radians here and z goes through untouched. Had the false origin been applied,
    // x would be about 1000 and not 0.1.
    const vertex<double> grid = forward(p, in);
    EXPECT_EQ(grid.x, 0.1);
    EXPECT_EQ(grid.y, 0.2);
    EXPECT_EQ(grid.z, 5.0);
    const vertex<double> back = reverse_of(p, in);
    EXPECT_EQ(back.x, 0.1);
    EXPECT_EQ(back.y, 0.2);
    EXPECT_EQ(back.z, 5.0);
    const plate_carree s(datum_sphere("Sphere", 6371007.0));
    EXPECT_EQ(s.ellipsoid().a(), 6371007.0);
    EXPECT_EQ(s.origin(), (geographic_origin{}));
}

TEST(EquidistantCylindricalEdges, IdentitiesOfBothDirections) {
    struct row {
        std::unique_ptr<map_projection> p;
        std::int32_t code;
        const char* name;
        std::uint32_t forward_tag, reverse_tag;
    };
    // The rows are pushed one by one because a unique_ptr cannot be copied out of an initializer
    // list.
    std::vector<row> rows;
    rows.push_back({std::make_unique<equidistant_cylindrical>(), 1028, "Equidistant Cylindrical",
                    make_tag('f', 'e', 'd', 'c'), make_tag('r', 'e', 'd', 'c')});
    rows.push_back({std::make_unique<equidistant_cylindrical_spherical>(), 1029, "Equidistant Cylindrical Spherical",
                    make_tag('f', 'e', 'd', 's'), make_tag('r', 'e', 'd', 's')});
    rows.push_back({std::make_unique<plate_carree>(), 9825, "Plate Carree", make_tag('f', 'p', 'p', 'c'),
                    make_tag('r', 'p', 'p', 'c')});
    for (const auto& r : rows) {
        std::unique_ptr<transform> back;
        r.p->inverse(back);
        // back keeps ownership and reverse only borrows, so the pointer is valid within this round
        // of the loop.
        const auto* reverse = dynamic_cast<const map_projection*>(back.get());
        ASSERT_NE(reverse, nullptr) << r.name;
        EXPECT_EQ(r.p->method_code(), r.code);
        // The reverse direction carries the negated method code under the same name, and its tag
        // differs in the first letter alone.
        EXPECT_EQ(reverse->method_code(), -r.code);
        EXPECT_EQ(reverse->method_name(), r.name);
        EXPECT_EQ(r.p->tag(), r.forward_tag);
        EXPECT_EQ(reverse->tag(), r.reverse_tag);
        EXPECT_EQ(reverse->source_kind(), kind_projected);
        // Away from the standard parallel k differs from h, so angles are not kept.
        EXPECT_FALSE(reverse->is_conformal());
    }
}

}  // namespace
}  // namespace Orv::geo2
