// The oblique and polar stereographic projections against PROJ's cct
// (sterea, stere, ups), PROJ's numeric factors, GeographicLib's
// PolarStereographic, EPSG Guidance Note 7-2's worked examples, and the
// edge cases of both classes.
#include "geo2/projections/Stereographic.h"

#include <GeographicLib/PolarStereographic.hpp>
#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "tests/geo2/projections/ProjectionOracle.h"

namespace Orv::geo2 {
namespace {

using test::deg;
using test::pi;

using test::dms;
using test::bessel;
using test::wgs84;
// The arguments are the semi-major axis in metres and the inverse flattening.
const datum_ellipsoid international("International 1924", 6378388.0, 297.0);

using projection_ptr = std::unique_ptr<map_projection>;
using test::forward;
using test::number;
using test::reverse_of;

// The text starts with a blank so that it can be appended to a "+proj=..." string. Latitude of
// origin and scale are left out, because the callers write those themselves.
std::string proj_frame(const map_projection& p) {
    return " +lon_0=" + number(p.origin().longitude / deg) + " +x_0=" + number(p.false_origin().easting) +
           " +y_0=" + number(p.false_origin().northing) + test::proj_ellipsoid(p.ellipsoid());
}

// count points within the window around (lat0, lon0), with |lat| ≤ 89.
std::vector<vertex<double>> window(unsigned seed, int count, double lat0, double lon0, double dlat, double dlon_min,
                                   double dlon_max) {
    // A fixed seed repeats the same points on each run with the same standard library. The
    // standard doesn't prescribe how the distributions turn random bits into numbers, so another
    // library may draw others.
    std::mt19937 rng(seed);
    // The limits cut windows that reach past a pole: an origin at 90° with a half height of 35°
    // draws latitudes from 55° to 89°.
    std::uniform_real_distribution<double> lat(std::max(-89.0, lat0 - dlat), std::min(89.0, lat0 + dlat));
    std::uniform_real_distribution<double> dlon(dlon_min, dlon_max);
    // The longitude offset is drawn as a distance and then given a side, so a minimum above zero
    // leaves a gap on both sides of the central meridian.
    std::bernoulli_distribution west(0.5);
    std::vector<vertex<double>> points;
    for (int i = 0; i < count; ++i) {
        const double d = dlon(rng);
        // The remainder brings the longitude into ±π: 140° + 179° = 319° becomes −41°. The side is
        // drawn before the latitude, since a braced list is evaluated from left to right.
        points.push_back({std::remainder((lon0 + (west(rng) ? -d : d)) * deg, 2 * pi), lat(rng) * deg, 0.0});
    }
    return points;
}

// ---- EPSG Guidance Note 7-2 ----

struct worked_example {
    const char* label;
    // A factory and not an object, because the rows build different classes behind one pointer
    // type.
    std::function<projection_ptr()> make;
    // Longitude and latitude are in radians, easting and northing in metres.
    double lon, lat, e, n;
};

TEST(Stereographic, GuidanceNoteExamplesBothWays) {
    const std::vector<worked_example> cases = {
        {"Amersfoort / RD New",
         [] {
             return std::make_unique<stereographic>(bessel, geographic_origin{dms(5, 23, 15.5), dms(52, 9, 22.178)},
                                                    grid_origin{155000.0, 463000.0}, 0.9999079);
         },
         6 * deg, 53 * deg, 196105.283, 557057.739},
        {"WGS 84 / UPS North (variant A)",
         [] {
             // Variant A is given by an origin at the pole and a scale there.
             return std::make_unique<polar_stereographic>(wgs84, geographic_origin{0.0, 90 * deg},
                                                          grid_origin{2000000.0, 2000000.0}, 0.994);
         },
         44 * deg, 73 * deg, 3320416.75, 632668.43},
        {"WGS 84 / Australian Antarctic Polar Stereographic (variant B)",
         [] {
             // Without a scale, the second angle is read as the standard parallel, and its
             // negative sign selects the south pole.
             return std::make_unique<polar_stereographic>(wgs84, 70 * deg, -71 * deg,
                                                          grid_origin{6000000.0, 6000000.0});
         },
         120 * deg, -75 * deg, 7255380.79, 7053389.56},
        {"Petrels 1972 / Terre Adelie Polar Stereographic (variant C)",
         [] {
             // The added tag makes the false origin belong to the standard parallel and not to the
             // pole, which gives variant C.
             return std::make_unique<polar_stereographic>(international, 140 * deg, -67 * deg,
                                                          grid_origin{300000.0, 200000.0},
                                                          polar_stereographic_variant_c);
         },
         dms(140, 4, 17.040), dms(-66, 36, 18.820), 303169.52, 244055.72},
    };
    for (const auto& c : cases) {
        const projection_ptr p = c.make();
        const vertex<double> grid = forward(*p, {c.lon, c.lat, 0.0});
        // The coarser published figures are rounded to a centimetre, so they can be off by 0.005
        // m; the limit leaves a little room above that.
        EXPECT_NEAR(grid.x, c.e, 0.006) << c.label;
        EXPECT_NEAR(grid.y, c.n, 0.006) << c.label;
        const vertex<double> geo = reverse_of(*p, {c.e, c.n, 0.0});
        // An angle of 2e-9 is about 13 mm on the ground, enough to cover grid coordinates that
        // were themselves rounded to a centimetre.
        EXPECT_NEAR(geo.x, c.lon, 2e-9) << c.label;
        EXPECT_NEAR(geo.y, c.lat, 2e-9) << c.label;
    }
    // The Guidance Note's constants of the RD New sphere.
    const stereographic rd(bessel, geographic_origin{dms(5, 23, 15.5), dms(52, 9, 22.178)}, grid_origin{}, 0.9999079);
    // The accessor returns a sine on the conformal sphere, so the arcsine is taken before
    // comparing with the latitude in degrees.
    EXPECT_NEAR(std::asin(rd.sin_chi_origin()) / deg, 52.121097, 5e-7);
    EXPECT_NEAR(rd.origin_sphere().n(), 1.000475857, 5e-10);
    EXPECT_EQ(rd.origin_sphere().lambda_c(), 0.0);
    // Doubling is exact in binary floating point, so equality can be asked for without a
    // tolerance.
    EXPECT_EQ(rd.sphere_diameter(), 2.0 * rd.origin_sphere().radius());
}

// ---- oblique stereographic against PROJ ----

struct oblique_case {
    const char* label;
    stereographic p;
    // Kept in degrees beside the projection, because the PROJ definition and the point windows
    // take it in that unit.
    double lat0;
};

// One origin in each hemisphere and one on the equator, with eastern and western central
// meridians, so that sign errors show up in at least one case.
std::vector<oblique_case> ObliqueCases() {
    return {
        {"52N", stereographic(bessel, geographic_origin{5 * deg, 52 * deg}, grid_origin{155000.0, 463000.0}, 0.9999079),
         52.0},
        {"equator", stereographic(wgs84, geographic_origin{-60 * deg, 0.0}, grid_origin{500000.0, 0.0}, 1.0), 0.0},
        {"70S", stereographic(international, geographic_origin{140 * deg, -70 * deg}, grid_origin{300000.0, 2e5}, 0.999),
         -70.0},
    };
}

TEST(StereographicOracle, AgainstProjSterea) {
    // Without the cct program there is nothing to compare with, so the test ends here.
    if (!test::HaveTool("cct", "proj-bin")) return;
    for (const auto& c : ObliqueCases()) {
        const double lon0 = c.p.origin().longitude / deg;
        const std::string definition =
            "+proj=sterea +lat_0=" + number(c.lat0) + " +k=" + number(c.p.scale_factor()) + proj_frame(c.p);
        // Around the origin, then beyond 90° of longitude on the sphere: for
        // the polar origins the far side of the pole.
        auto points = window(9809, 300, c.lat0, lon0, 30.0, 0.0, 40.0);
        // The 52° origin gets latitudes from 63° to 87° with offsets from 95° to 179°. On the
        // equator the offset stops at 125°, well short of the antipode at 180°, where the
        // stereographic projection goes to infinity.
        const double far_lat = c.lat0 == 0.0 ? 0.0 : (c.lat0 > 0 ? 75.0 : -75.0);
        const auto far = window(9810, 200, far_lat, lon0, c.lat0 == 0.0 ? 40.0 : 12.0, 95.0,
                                c.lat0 == 0.0 ? 125.0 : 179.0);
        points.insert(points.end(), far.begin(), far.end());
        const auto result = test::CompareWithCct(c.p, definition, points);
        // An assertion that stops the test, as the error figures mean nothing when no answer came
        // back.
        ASSERT_TRUE(result.ran) << c.label << ": cct gave no answer";
        // The forward limit is a micrometre. The reverse limit of 2e-11 radians is about 0.13 mm
        // on the ground.
        EXPECT_LT(result.forward, 1e-6) << c.label;
        EXPECT_LT(result.reverse, 2e-11) << c.label;
        // The far points round-trip through the class itself too.
        double worst = 0.0;
        // The longitudes are compared without wrapping, so the reverse must also return them in
        // the same turn as the input.
        for (const auto& g : far) {
            const vertex<double> back = reverse_of(c.p, forward(c.p, g));
            worst = std::max({worst, std::fabs(back.x - g.x), std::fabs(back.y - g.y)});
        }
        EXPECT_LT(worst, 2e-11) << c.label;
    }
}

// PROJ differentiates numerically; the class answers analytically.
TEST(StereographicOracle, ConvergenceAndScaleAgainstProjFactors) {
    for (const auto& c : ObliqueCases()) {
        const std::string definition =
            "+proj=sterea +lat_0=" + number(c.lat0) + " +k=" + number(c.p.scale_factor()) + proj_frame(c.p);
        // The test owns this object and frees it after the loop over the points. The assertion
        // below can return early, but then there is nothing to free.
        PJ* proj = proj_create(PJ_DEFAULT_CTX, definition.c_str());
        ASSERT_NE(proj, nullptr) << c.label;
        double worst_gamma = 0.0, worst_k = 0.0;
        for (const auto& g : window(11, 200, c.lat0, c.p.origin().longitude / deg, 20.0, 0.0, 25.0)) {
            // PROJ takes longitude and latitude in radians here, the same unit and order as the
            // vertex.
            const PJ_FACTORS f = proj_factors(proj, proj_coord(g.x, g.y, 0.0, 0.0));
            const auto [k, h] = c.p.scale_factors(g);
            // A conformal projection has one scale in all directions, so both values must be equal
            // to the last bit. PROJ's two scales are then each held against the same k.
            EXPECT_EQ(k, h);
            worst_gamma = std::max(worst_gamma, std::fabs(c.p.convergence(g) - f.meridian_convergence));
            worst_k = std::max({worst_k, std::fabs(k - f.parallel_scale), std::fabs(k - f.meridional_scale)});
        }
        proj_destroy(proj);
        EXPECT_LT(worst_gamma, 1e-8) << c.label;
        EXPECT_LT(worst_k, 1e-8) << c.label;
    }
}

// An origin at a pole: the conformal sphere's offset there is the limit
// e·atanh(e), not 0 (which cost 0.67 % of scale). The UPS frame and a
// southern one, all longitudes, with PROJ's point scale.
TEST(StereographicOracle, OriginAtAPole) {
    const datum_ellipsoid grs80("GRS 1980", 6378137.0, 298.257222101);
    // Both poles are covered, with a scale below 1 and a scale of 1, and with a central meridian
    // off zero in the south.
    const std::vector<oblique_case> cases = {
        {"north, k 0.994", stereographic(grs80, geographic_origin{0.0, pi / 2}, grid_origin{2e6, 2e6}, 0.994), 90.0},
        {"south, k 1", stereographic(wgs84, geographic_origin{30 * deg, -pi / 2}, grid_origin{1e5, 0.0}, 1.0),
         -90.0},
    };
    for (const auto& c : cases) {
        const std::string definition =
            "+proj=sterea +lat_0=" + number(c.lat0) + " +k=" + number(c.p.scale_factor()) + proj_frame(c.p);
        // Offsets from 0 to 180° on either side cover the full circle around the pole, at
        // latitudes between 55° and 89°.
        auto points = window(9811, 300, c.lat0, c.p.origin().longitude / deg, 35.0, 0.0, 180.0);
        const auto result = test::CompareWithProj(c.p, definition, points);
        ASSERT_TRUE(result.ran) << c.label << ": PROJ could not build " << definition;
        EXPECT_LT(result.forward, 1e-6) << c.label;
        EXPECT_LT(result.reverse, 2e-11) << c.label;
        PJ* proj = proj_create(PJ_DEFAULT_CTX, definition.c_str());
        ASSERT_NE(proj, nullptr) << c.label;
        double worst_k = 0.0;
        for (const auto& g : points) {
            const PJ_FACTORS f = proj_factors(proj, proj_coord(g.x, g.y, 0.0, 0.0));
            // The first of the two factors is enough here, since the test above holds the pair
            // equal.
            worst_k = std::max(worst_k, std::fabs(c.p.scale_factors(g).first - f.meridional_scale));
        }
        proj_destroy(proj);
        EXPECT_LT(worst_k, 1e-8) << c.label;
    }
    // The figure PROJ gives at (0°, 80°) in the UPS frame (879,556.546 with
    // the offset 0).
    const double northing = forward(cases[0].p, 0.0, 80 * deg).y;
    RecordProperty("northing_at_80_m", number(northing));
    EXPECT_NEAR(northing, 887048.863, 1e-3);
}

// ---- oblique stereographic edges ----

TEST(StereographicEdges, OriginConvergenceAndScale) {
    for (const auto& c : ObliqueCases()) {
        const stereographic& p = c.p;
        // The height of 7 has no part in the projection; it is there to show that the reverse
        // passes it through.
        const vertex<double> o{p.origin().longitude, p.origin().latitude, 7.0};
        const vertex<double> grid = forward(p, o);
        // Equality without a tolerance: the origin must land on the false origin with no rounding
        // left over.
        EXPECT_EQ(grid.x, p.false_origin().easting) << c.label;
        EXPECT_EQ(grid.y, p.false_origin().northing) << c.label;
        // The second point is 6e-5 m off in both directions, about 8.5e-5 m in total. It must
        // still give the origin exactly, so the reverse has to treat such a small radius as zero.
        for (const auto& near : {vertex<double>{p.false_origin().easting, p.false_origin().northing, 7.0},
                                 vertex<double>{p.false_origin().easting + 6e-5, p.false_origin().northing - 6e-5, 7.0}}) {
            const vertex<double> back = reverse_of(p, near);
            EXPECT_EQ(back.x, o.x) << c.label;
            EXPECT_EQ(back.y, o.y) << c.label;
            EXPECT_EQ(back.z, 7.0) << c.label;
        }
        EXPECT_NEAR(p.scale_factors(o).first, p.scale_factor(), 4e-15) << c.label;
        // On the central meridian grid north and true north coincide, whatever the latitude, so
        // the angle must be exactly zero.
        for (double lat : {-60.0, c.lat0, 10.0, 80.0})
            EXPECT_EQ(p.convergence({o.x, lat * deg, 0.0}), 0.0) << c.label << " " << lat;
        // Mirror points about the central meridian: opposite convergence.
        const vertex<double> east{o.x + 0.2, o.y * 0.9 + 0.05, 0.0}, west{o.x - 0.2, east.y, 0.0};
        // The 0.05 in the latitude keeps the equatorial case off the equator, where symmetry would
        // make both angles zero and the check would prove nothing. For the 52° origin the pair
        // lies near 49.7°.
        EXPECT_NEAR(p.convergence(east), -p.convergence(west), 1e-15) << c.label;
    }
}

// Beyond 90° of longitude on the sphere the quotient's denominator is
// negative: a one-argument arctangent would put the point on the wrong
// side of the origin's meridian plane.
TEST(StereographicEdges, ReverseBeyondNinetyDegreesOnTheSphere) {
    const stereographic p(bessel, geographic_origin{5 * deg, 52 * deg}, grid_origin{}, 1.0);
    // Added to the central meridian of 5°, these offsets stay within ±180° (175° and −174° at the
    // extremes), so the longitudes can be compared without wrapping.
    for (double dlon : {100.0, 135.0, 170.0, -100.0, -179.0}) {
        const vertex<double> g{(5 + dlon) * deg, 70 * deg, 0.0};
        const vertex<double> back = reverse_of(p, forward(p, g));
        EXPECT_NEAR(back.x, g.x, 1e-12) << dlon;
        EXPECT_NEAR(back.y, g.y, 1e-12) << dlon;
    }
}

TEST(StereographicEdges, DefaultsCodesAndHooks) {
    const stereographic d;
    // A projection made without arguments has no sphere yet: diameter zero, and an origin latitude
    // whose sine is 0 and cosine 1.
    EXPECT_EQ(d.sphere_diameter(), 0.0);
    EXPECT_EQ(d.sin_chi_origin(), 0.0);
    EXPECT_EQ(d.cos_chi_origin(), 1.0);
    stereographic p(bessel, geographic_origin{5 * deg, 52 * deg}, grid_origin{}, 1.0);
    // The constructor must mark parameters 7 to 11 as set, not just store their values.
    for (int i : {7, 8, 9, 10, 11}) EXPECT_TRUE(p.is_set(projection_parameter_id_t(i))) << i;
    const reverse_stereographic r(p);
    EXPECT_EQ(p.method_code(), 9809);
    // A reverse method carries the negated code of its forward method but shares its name.
    EXPECT_EQ(r.method_code(), -9809);
    EXPECT_EQ(r.method_name(), "Oblique Stereographic");
    EXPECT_EQ(p.tag(), make_tag('f', 'o', 's', 't'));
    EXPECT_EQ(r.tag(), make_tag('r', 'o', 's', 't'));
    EXPECT_EQ(r.source_kind(), kind_projected);
    EXPECT_TRUE(r.is_conformal());
    // Convergence is asked for at a geographic position in both directions. The comparison stands
    // before the setters below, while both objects still describe the same origin.
    EXPECT_EQ(r.convergence({0.3, 0.8, 0.0}), p.convergence({0.3, 0.8, 0.0}));
    // A new latitude of origin or ellipsoid recomputes the sphere.
    p.set_origin(5 * deg, 40 * deg);
    // The sine of the origin's latitude on the sphere is the sine of its geodetic latitude divided
    // by the sphere's exponent n, so the expected value uses the new 40° and the new n.
    EXPECT_NEAR(p.sin_chi_origin(), std::sin(40 * deg) / p.origin_sphere().n(), 1e-15);
    p.set_ellipsoid(wgs84);
    // A sphere built afresh at 40° must match exactly. This also shows that changing the ellipsoid
    // keeps the latitude set just before and doesn't fall back to 52°.
    EXPECT_EQ(p.sphere_diameter(), 2.0 * conformal_sphere(wgs84, 40 * deg, 0.0).radius());
}

// ---- polar stereographic against PROJ and GeographicLib ----

struct polar_case {
    const char* label;
    polar_stereographic p;
    std::string proj;  // without the frame; {y0} for variant C
};

// Variants A, B and C and the UPS frame appear once per hemisphere. The definitions hold what is
// special to the case; the frame is added by PolarDefinition.
std::vector<polar_case> PolarCases() {
    return {
        {"A north", polar_stereographic(wgs84, geographic_origin{-45 * deg, 90 * deg}, grid_origin{1e5, 2e5}, 0.97),
         "+proj=stere +lat_0=90 +k_0=0.97"},
        {"A south", polar_stereographic(international, geographic_origin{0.0, -90 * deg}, grid_origin{}, 0.994),
         "+proj=stere +lat_0=-90 +k_0=0.994"},
        {"UPS north", polar_stereographic(wgs84, geographic_origin{0.0, 90 * deg}, grid_origin{2e6, 2e6}, 0.994),
         "+proj=ups"},
        {"UPS south", polar_stereographic(wgs84, geographic_origin{0.0, -90 * deg}, grid_origin{2e6, 2e6}, 0.994),
         "+proj=ups +south"},
        {"B north", polar_stereographic(wgs84, -45 * deg, 70 * deg, grid_origin{}), "+proj=stere +lat_0=90 +lat_ts=70"},
        {"B south", polar_stereographic(wgs84, 70 * deg, -71 * deg, grid_origin{6e6, 6e6}),
         "+proj=stere +lat_0=-90 +lat_ts=-71"},
        {"C north", polar_stereographic(bessel, 30 * deg, 75 * deg, grid_origin{3e5, 2e5}, polar_stereographic_variant_c),
         "+proj=stere +lat_0=90 +lat_ts=75 {y0}"},
        {"C south",
         polar_stereographic(international, 140 * deg, -67 * deg, grid_origin{3e5, 2e5}, polar_stereographic_variant_c),
         "+proj=stere +lat_0=-90 +lat_ts=-67 {y0}"},
    };
}

std::string PolarDefinition(const polar_case& c) {
    std::string d = c.proj;
    // PROJ's ups brings its own scale, central meridian and false origin, so the ellipsoid alone
    // is added. The search is for the bare letters, so no other definition may contain them.
    if (d.find("ups") != std::string::npos) return d + test::proj_ellipsoid(c.p.ellipsoid());
    std::string frame = proj_frame(c.p);
    // The marker ends the string, so erasing from its blank onwards leaves a plain definition.
    // PROJ counts y_0 from the pole, while variant C places its false origin on the standard
    // parallel, hence the shifted northing.
    if (const auto at = d.find(" {y0}"); at != std::string::npos) {
        d.erase(at);
        // The northing at the pole: NF + s·a·mF.
        frame = " +lon_0=" + number(c.p.origin().longitude / deg) + " +x_0=" + number(c.p.false_origin().easting) +
                " +y_0=" + number(c.p.false_origin().northing + c.p.false_origin_offset()) +
                test::proj_ellipsoid(c.p.ellipsoid());
    }
    return d + frame;
}

std::vector<vertex<double>> PolarPoints(const polar_stereographic& p) {
    const double s = p.hemisphere_sign();
    // The window runs from 50.1° to 89° on the projection's own side, as the helper's limit cuts
    // off the top.
    auto points = window(9829, 400, s * 70.0, p.origin().longitude / deg, 19.9, 0.0, 180.0);
    // Fixed latitudes add what the window can't draw: two points closer to the pole and one on the
    // equator. The 0.7 radians keep them off the central meridian, so easting and convergence are
    // not zero.
    for (double lat : {89.9, 89.99, 60.0, 0.0}) points.push_back({std::remainder(p.origin().longitude + 0.7, 2 * pi), s * lat * deg, 0.0});
    return points;
}

TEST(PolarStereographicOracle, AgainstProjStereAndUps) {
    if (!test::HaveTool("cct", "proj-bin")) return;
    for (const auto& c : PolarCases()) {
        const auto result = test::CompareWithCct(c.p, PolarDefinition(c), PolarPoints(c.p));
        ASSERT_TRUE(result.ran) << c.label << ": cct gave no answer: " << PolarDefinition(c);
        EXPECT_LT(result.forward, 1e-6) << c.label;
        EXPECT_LT(result.reverse, 2e-11) << c.label;
    }
}

// GeographicLib's class takes any scale at the pole: B and C are given the
// axis scale B derives (C's ρ factor is 2a/c′ times it).
TEST(PolarStereographicOracle, AgainstGeographicLibWithConvergenceAndScale) {
    for (const auto& c : PolarCases()) {
        const polar_stereographic& p = c.p;
        const bool north = p.hemisphere_sign() > 0;
        // Variant C reports an axis scale of 1, which says nothing about its true scale at the
        // pole. A variant B projection with the same ellipsoid, longitude and standard parallel
        // supplies that value.
        const double k0 = p.variant() == 3 ? polar_stereographic(p.ellipsoid(), p.origin().longitude,
                                                                 p.standard_parallel_1(), grid_origin{})
                                                 .axis_scale()
                                                 .x
                                           : p.axis_scale().x;
        const GeographicLib::PolarStereographic gl(p.ellipsoid().a(), p.ellipsoid().f(), k0);
        // GeographicLib measures from the pole, so the pole's northing in this frame is taken off
        // before comparing and added again for the reverse.
        const double north_offset = p.false_origin().northing + p.false_origin_offset();
        double worst_grid = 0.0, worst_back = 0.0, worst_gamma = 0.0, worst_k = 0.0;
        auto points = PolarPoints(p);
        // The pole itself tests the limit of scale and position. It takes the central meridian as
        // its longitude, where the convergence is zero.
        points.push_back({p.origin().longitude, p.hemisphere_sign() * pi / 2, 0.0});
        for (const auto& g : points) {
            double x, y, gamma, k;
            // The library wants degrees and a longitude counted from the central meridian, and it
            // returns the convergence in degrees as well.
            gl.Forward(north, g.y / deg, (g.x - p.origin().longitude) / deg, x, y, gamma, k);
            const vertex<double> grid = forward(p, g);
            worst_grid = std::max({worst_grid, std::fabs(grid.x - p.false_origin().easting - x),
                                   std::fabs(grid.y - north_offset - y)});
            worst_gamma = std::max(worst_gamma, std::fabs(p.convergence(g) - gamma * deg));
            worst_k = std::max(worst_k, std::fabs(p.scale_factors(g).first - k));
            // This leaves out 89.99° and the pole but keeps 89.9°. The longitude loses its meaning
            // at the pole, and at 89.99° the limit of 2e-11 radians is already just 2e-8 m on the
            // ground.
            if (std::fabs(g.y) < 89.95 * deg) {
                const vertex<double> back = reverse_of(p, {x + p.false_origin().easting, y + north_offset, 0.0});
                worst_back = std::max({worst_back, std::fabs(std::remainder(back.x - g.x, 2 * pi)),
                                       std::fabs(back.y - g.y)});
            }
        }
        EXPECT_LT(worst_grid, 1e-6) << c.label;
        EXPECT_LT(worst_back, 2e-11) << c.label;
        // The angles are compared without wrapping, so both sides must also agree on the turn in
        // which they report the convergence.
        EXPECT_LT(worst_gamma, 1e-12) << c.label;
        EXPECT_LT(worst_k, 1e-12) << c.label;
    }
}

// ---- polar stereographic edges ----

TEST(PolarStereographicEdges, UpsRecognitionAndPoleScale) {
    const polar_stereographic north(wgs84, geographic_origin{0.0, 90 * deg}, grid_origin{2e6, 2e6}, 0.994);
    const polar_stereographic south(wgs84, geographic_origin{0.0, -90 * deg}, grid_origin{2e6, 2e6}, 0.994);
    // Any longitude names the same point at the pole, so 0.3 must give the false origin exactly.
    const vertex<double> pole = forward(north, {0.3, 90 * deg, 0.0});
    EXPECT_EQ(pole.x, 2e6);
    EXPECT_EQ(pole.y, 2e6);
    EXPECT_TRUE(north.is_ups_north());
    EXPECT_TRUE(north.is_ups());
    EXPECT_FALSE(north.is_ups_south());
    EXPECT_TRUE(south.is_ups_south());
    EXPECT_TRUE(south.is_ups());
    EXPECT_FALSE(south.is_ups_north());
    EXPECT_EQ(north.method_code(), 9810);
    EXPECT_FALSE(north.is_utm());
    // At the projection's own pole t and cos φ both vanish: the limit.
    EXPECT_NEAR(north.scale_factors({0.0, pi / 2, 0.0}).first, 0.994, 1e-15);
    EXPECT_NEAR(south.scale_factors({1.0, -pi / 2, 0.0}).second, 0.994, 1e-15);
    // Any parameter off its UPS value, within tolerance or not.
    polar_stereographic moved = north;
    // A shift of 5e-5 m still counts as UPS and one of 2e-4 m does not, so the tolerance for the
    // easting lies between them.
    moved.set_false_origin(2e6 + 5e-5, 2e6);
    EXPECT_TRUE(moved.is_ups_north());
    moved.set_false_origin(2e6 + 2e-4, 2e6);
    EXPECT_FALSE(moved.is_ups());
    polar_stereographic scaled = north;
    // One part in ten million off the scale is enough to lose the UPS status, and so is the
    // millionth of a degree of longitude tried next.
    scaled.set_scale_factor(0.9940001);
    EXPECT_FALSE(scaled.is_ups());
    polar_stereographic turned = north;
    turned.set_origin(1e-6 * deg, 90 * deg);
    EXPECT_FALSE(turned.is_ups());
    // The rows hold the parameter number and its default for north and south. The first row alone
    // differs between the two, by its sign.
    for (const auto& [i, n, s] : std::vector<std::tuple<int, double, double>>{
             {7, 90.0, -90.0}, {9, 2e6, 2e6}, {10, 2e6, 2e6}, {11, 0.994, 0.994}, {8, 0.0, 0.0}, {12, 0.0, 0.0}}) {
        EXPECT_EQ(ups_parameter_default(projection_parameter_id_t(i), true), n) << i;
        EXPECT_EQ(ups_parameter_default(projection_parameter_id_t(i), false), s) << i;
    }
}

TEST(PolarStereographicEdges, VariantsBAndC) {
    const double e = wgs84.e();
    // This constant of the ellipsoid links the scale at the pole with the one at the standard
    // parallel; on a sphere, with e = 0, it would be 1.
    const double c = std::sqrt(std::pow(1 + e, 1 + e) * std::pow(1 - e, 1 - e));
    const polar_stereographic b(wgs84, 70 * deg, -71 * deg, grid_origin{6e6, 6e6});
    EXPECT_EQ(b.hemisphere_sign(), -1.0);
    EXPECT_EQ(b.origin().latitude, -pi / 2);
    EXPECT_EQ(b.scale_factor(), 1.0);
    // The m function depends on the cosine and the squared sine, so the sign of the parallel
    // doesn't matter there. The t function must be given +71°, so that it shrinks towards the
    // projection's own pole.
    EXPECT_NEAR(b.axis_scale().x, m_function(-71 * deg, e) * c / (2 * ts_function(71 * deg, e)), 1e-15);
    EXPECT_EQ(b.axis_scale().y, b.axis_scale().x);
    EXPECT_EQ(b.method_code(), 9829);
    // Variant B is defined by its standard parallel, so 12 is marked as set and 7 is not, although
    // the latitude of origin has a value.
    EXPECT_FALSE(b.is_set(projection_parameter_id_t(7)));
    EXPECT_TRUE(b.is_set(projection_parameter_id_t(12)));
    // True scale holds along the standard parallel, and the scale drops towards the pole. On a
    // sphere it would be (1 + sin 71°)/2, about 0.973.
    EXPECT_NEAR(b.scale_factors({1.0, -71 * deg, 0.0}).first, 1.0, 1e-14);
    EXPECT_NEAR(b.scale_factors({1.0, -pi / 2, 0.0}).first, b.axis_scale().x, 1e-15);
    for (double s : {1.0, -1.0}) {
        const grid_origin f{3e5, 2e5};
        const polar_stereographic v(international, 140 * deg, s * 67 * deg, f, polar_stereographic_variant_c);
        // True scale along the parallel means that its circle on the grid keeps its real radius,
        // a·m. At 67° on this ellipsoid that is about 2,499 km.
        const double rho_f = international.a() * m_function(67 * deg, international.e());
        EXPECT_EQ(v.method_code(), 9830);
        EXPECT_EQ(v.axis_scale().x, 1.0);
        const vertex<double> pole = forward(v, {0.2, s * pi / 2, 0.0});
        EXPECT_NEAR(pole.x, f.easting, 1e-9) << s;
        // Seen from the false origin on the standard parallel, the pole lies up the grid in the
        // north and down it in the south, hence the factor s.
        EXPECT_NEAR(pole.y, f.northing + s * rho_f, 1e-9) << s;
        const vertex<double> parallel = forward(v, {140 * deg, s * 67 * deg, 0.0});
        EXPECT_NEAR(parallel.x, f.easting, 1e-9) << s;
        EXPECT_NEAR(parallel.y, f.northing, 1e-8) << s;
        const vertex<double> back = reverse_of(v, {f.easting, f.northing, 0.0});
        EXPECT_NEAR(back.x, 140 * deg, 1e-15) << s;
        EXPECT_NEAR(back.y, s * 67 * deg, 1e-12) << s;
        const vertex<double> pole_back = reverse_of(v, pole);
        // The grid point comes from forward and may carry rounding, yet the reverse must return
        // the pole's latitude exactly.
        EXPECT_EQ(pole_back.y, s * pi / 2) << s;
    }
}

TEST(PolarStereographicEdges, AxesOrientationAndVariantNames) {
    // With the central meridian at 20°, the point at 110° is a quarter turn east: it moves in
    // easting alone, and its convergence is the full 90°.
    const polar_stereographic north(wgs84, geographic_origin{20 * deg, 90 * deg}, grid_origin{1e6, 1e6}, 1.0);
    const vertex<double> east = forward(north, {110 * deg, 80 * deg, 0.0});
    EXPECT_GT(east.x, 1e6);
    EXPECT_NEAR(east.y, 1e6, 1e-9);
    const vertex<double> below = forward(north, {20 * deg, 80 * deg, 0.0});
    EXPECT_LT(below.y, 1e6);
    EXPECT_NEAR(below.x, 1e6, 1e-9);
    EXPECT_NEAR(north.convergence({110 * deg, 80 * deg, 0.0}), 90 * deg, 1e-15);
    // −190° is brought into [−π, π).
    EXPECT_NEAR(north.convergence({-170 * deg, 80 * deg, 0.0}), 170 * deg, 1e-15);
    // The axis text is answered although the parameter isn't marked as set, so it must come from
    // the projection itself and differ by hemisphere.
    EXPECT_EQ(north.text(projection_parameter_id_t(27)), "E N");
    EXPECT_FALSE(north.is_set(projection_parameter_id_t(27)));
    const polar_stereographic south(wgs84, geographic_origin{20 * deg, -90 * deg}, grid_origin{}, 1.0);
    EXPECT_EQ(south.text(projection_parameter_id_t(27)), "W S");
    // In the south the convergence has the opposite sign: 110° − 20° gives −90°.
    EXPECT_NEAR(south.convergence({110 * deg, -80 * deg, 0.0}), -90 * deg, 1e-15);
    // The sign is fixed at construction: a new latitude of origin keeps it.
    polar_stereographic moved = south;
    moved.set_origin(20 * deg, 90 * deg);
    EXPECT_EQ(moved.hemisphere_sign(), -1.0);
    struct row {
        std::int32_t variant;
        std::int32_t code;
        const char* name;
    };
    // One object goes through the rows in turn. Variant 0 comes after 3, so it shows that an
    // unspecified variant is treated as A and doesn't keep the code and name of C.
    polar_stereographic p = north;
    for (const row& r : {row{1, 9810, "Polar Stereographic (Variant A)"}, row{2, 9829, "Polar Stereographic (Variant B)"},
                         row{3, 9830, "Polar Stereographic (Variant C)"}, row{0, 9810, "Polar Stereographic (Variant A)"}}) {
        p.set_variant(r.variant, false);
        const reverse_polar_stereographic rp(p);
        EXPECT_EQ(p.method_code(), r.code) << r.variant;
        EXPECT_EQ(rp.method_code(), -r.code) << r.variant;
        EXPECT_EQ(rp.method_name(), r.name) << r.variant;
    }
    // The inverse is handed back through a base pointer, so both the tag and the dynamic type are
    // checked to be sure the reverse class was made.
    std::unique_ptr<transform> r;
    north.inverse(r);
    EXPECT_EQ(r->tag(), make_tag('r', 'p', 's', 't'));
    EXPECT_EQ(north.tag(), make_tag('f', 'p', 's', 't'));
    EXPECT_EQ(r->type_info(), typeid(reverse_polar_stereographic));
    // The scale factor recomputes variant A's axis scale.
    polar_stereographic a = north;
    a.set_scale_factor(0.98);
    // For variant A the axis scale is the scale factor itself, so a stale value of 1.0 would show
    // here.
    EXPECT_EQ(a.axis_scale().x, 0.98);
}

}  // namespace
}  // namespace Orv::geo2
