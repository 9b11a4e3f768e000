// The Transverse Mercator pair against GeographicLib's exact projection and
// PROJ's tmerc, its analytic convergence and scale, the UTM recognition,
// the far-side fold and the south-orientated form.

#include "geo2/projections/TransverseMercator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "geo2/operations/Operation.h"
#include "geo2/projections/ProjectionMaths.h"
#include "tests/geo2/projections/ProjectionOracle.h"
#include "tests/support/MissingFixture.h"
#include "tests/support/ToolOracle.h"

namespace Orv::geo2 {
namespace {

using test::deg;
using test::arcsec;
using test::forward;
using test::number;
using test::reverse_of;

using test::pi;
// In metres; it bounds distances in the grid and distances on the ground alike.
constexpr double micrometre = 1e-6;

// Semi-major axis in metres and inverse flattening. The name also ends up in the names of the
// parameterised tests, so it must stay unique among the instantiated values.
struct named_ellipsoid {
    const char* name;
    double a;
    double rf;
};

const named_ellipsoid wgs84{"WGS 84", 6378137.0, 298.257223563};
const named_ellipsoid airy{"Airy 1830", 6377563.396, 299.3249646};
const named_ellipsoid bessel{"Bessel 1841", 6377397.155, 299.1528128};

datum_ellipsoid make(const named_ellipsoid& e) { return datum_ellipsoid(e.name, e.a, e.rf); }

// Origin, false origin and scale are neutral here, so the grid coordinates can be compared with
// the exact tool's output without any shift or factor.
transverse_mercator plain_tm(const datum_ellipsoid& e) { return transverse_mercator(e, {0.0, 0.0}, {0.0, 0.0}, 1.0); }

// x, y, γ (degrees), k of the exact projection, central meridian 0, k0 = 1.
std::vector<std::vector<double>> exact_tm(const ellipsoid& e, const std::vector<test::degree_point>& points) {
    std::string input;
    // The tool reads latitude before longitude, the reverse of the x, y order used by the
    // projections. One line per point keeps row i of the answer paired with points[i].
    for (const auto& p : points) input += number(p.lat) + " " + number(p.dlon) + "\n";
    return OrvTest::RunToolOnLines("TransverseMercatorProj -k 1 -p 10" + test::geographiclib_ellipsoid(e), input);
}

std::vector<std::vector<double>> cct(const std::string& definition, const std::string& input) {
    return OrvTest::RunToolOnLines("cct -d 10 " + definition, input);
}

std::string cct_input(const std::vector<test::degree_point>& points, double lon0) {
    std::string input;
    // Here longitude comes first and is absolute, so the central meridian is added to the offset:
    // 15 for lon0 and 2 for dlon gives 17. The two zeros fill the height and time columns that cct
    // expects.
    for (const auto& p : points) input += number(lon0 + p.dlon) + " " + number(p.lat) + " 0 0\n";
    return input;
}

// The parameter is the ellipsoid; each test builds its own projection from it and hands the same
// axis and flattening to the external tool.
class TransverseMercatorOracle : public ::testing::TestWithParam<named_ellipsoid> {};

// The series against the exact projection within 20° of the central
// meridian, and the reverse of the exact grid coordinates.
TEST_P(TransverseMercatorOracle, MeetsTheExactProjectionBothWays) {
    if (!OrvTest::ToolAvailable("TransverseMercatorProj"))
        return OrvTest::SkipOrFailUnderCi("no TransverseMercatorProj (package geographiclib-tools)");
    const datum_ellipsoid e = make(GetParam());
    const transverse_mercator tm = plain_tm(e);
    // The four-term series reaches 1.6 µm at 30°: 1 µm holds to 20°.
    const auto points = test::sample_points(82, 400, 89.0, 20.0);
    const auto exact = exact_tm(e, points);
    // The loop indexes exact by the position in points, so a short or empty answer has to stop the
    // test before it is read out of bounds.
    ASSERT_EQ(exact.size(), points.size()) << "TransverseMercatorProj gave no answer";
    double worst = 0.0, worst_back = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& p = points[i];
        const vertex<double> g = forward(tm, p.dlon * deg, p.lat * deg);
        const double d = std::hypot(g.x - exact[i][0], g.y - exact[i][1]);
        EXPECT_LE(d, micrometre) << p.lat << " " << p.dlon;
        worst = std::max(worst, d);
        // The reverse starts from the exact grid coordinates and not from g, so an error shared by
        // the forward and reverse series cannot cancel out.
        const vertex<double> back = reverse_of(tm, {exact[i][0], exact[i][1], 0.0});
        // Measured on the ground and not as an angle: points reach 89° of latitude, where a given
        // longitude difference spans less than a fiftieth of its length at the equator.
        const double s = test::ground_distance(e, p.dlon * deg, p.lat * deg, back.x, back.y);
        EXPECT_LE(s, micrometre) << "reverse " << p.lat << " " << p.dlon;
        worst_back = std::max(worst_back, s);
    }
    // The largest errors go into the test report, which shows how much of the micrometre is used
    // even when everything passes.
    RecordProperty("worst_forward_m", number(worst));
    RecordProperty("worst_reverse_m", number(worst_back));
}

TEST_P(TransverseMercatorOracle, MeetsProjTmerc) {
    if (!OrvTest::ToolAvailable("cct")) return OrvTest::SkipOrFailUnderCi("no cct (package proj-bin)");
    const datum_ellipsoid e = make(GetParam());
    // The central meridian is off zero so that its subtraction from the longitude is tested as
    // well; cct_input adds the same 0.2° on the PROJ side.
    const transverse_mercator tm(e, {0.2 * deg, 0.0}, {0.0, 0.0}, 1.0);
    const auto points = test::sample_points(83, 400, 89.0, 20.0);
    // The algorithm is named so that the comparison does not depend on which tmerc variant PROJ
    // would choose by itself.
    const auto rows = cct("+proj=tmerc +algo=poder_engsager +k=1 +lon_0=0.2" + test::proj_ellipsoid(e),
                          cct_input(points, 0.2));
    ASSERT_EQ(rows.size(), points.size()) << "cct gave no answer";
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& p = points[i];
        const vertex<double> g = forward(tm, (0.2 + p.dlon) * deg, p.lat * deg);
        EXPECT_LE(std::hypot(g.x - rows[i][0], g.y - rows[i][1]), micrometre) << p.lat << " " << p.dlon;
    }
}

// Within 3° of the central meridian the series of γ and k meet the exact
// values; beyond, their truncation grows quickly.
TEST_P(TransverseMercatorOracle, AnalyticConvergenceAndScaleNearTheCentralMeridian) {
    if (!OrvTest::ToolAvailable("TransverseMercatorProj"))
        return OrvTest::SkipOrFailUnderCi("no TransverseMercatorProj (package geographiclib-tools)");
    const datum_ellipsoid e = make(GetParam());
    const transverse_mercator tm = plain_tm(e);
    const auto points = test::sample_points(84, 300, 89.0, 3.0);
    const auto exact = exact_tm(e, points);
    ASSERT_EQ(exact.size(), points.size()) << "TransverseMercatorProj gave no answer";
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& p = points[i];
        const vertex<double> q{p.dlon * deg, p.lat * deg, 0.0};
        // The tool reports degrees and convergence returns radians, so the exact value is
        // converted first. The bound of a millionth of an arc second is about 4.8e-12 rad.
        EXPECT_LE(std::fabs(tm.convergence(q) - exact[i][2] * deg), 1e-6 * arcsec) << p.lat << " " << p.dlon;
        const auto [k, h] = tm.scale_factors(q);
        EXPECT_LE(std::fabs(k - exact[i][3]), 1e-10) << p.lat << " " << p.dlon;
        // The projection is conformal, so both factors must be the same number, not merely close
        // to each other.
        EXPECT_EQ(k, h);
    }
}

// Three tests over three ellipsoids make nine cases, each of which can be run by name.
INSTANTIATE_TEST_SUITE_P(Ellipsoids, TransverseMercatorOracle, ::testing::Values(wgs84, airy, bessel),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so "WGS 84" becomes "WGS_84".
                             std::replace(n.begin(), n.end(), ' ', '_');
                             return n;
                         });

// The truncation of the four-term series and of the analytic γ and k,
// measured against the exact projection on WGS 84.
TEST(TransverseMercatorLimits, SeriesTruncationAwayFromTheCentralMeridian) {
    if (!OrvTest::ToolAvailable("TransverseMercatorProj"))
        return OrvTest::SkipOrFailUnderCi("no TransverseMercatorProj (package geographiclib-tools)");
    const datum_ellipsoid e = make(wgs84);
    const transverse_mercator tm = plain_tm(e);
    struct limit {
        test::degree_point p;
        double position, gamma_arcsec, k;  // upper bounds of the measured errors
    };
    // A bound of 1e9 switches a check off: at 45° and 60° only the position is held to a limit. In
    // the other rows the position stays within 1 µm up to 20°, while the bound on γ grows from
    // 1e-4 to 0.1 arc seconds, a thousandfold.
    const std::vector<limit> limits = {
        {{0.0, 45.0}, 1.6e-4, 1e9, 1e9},
        {{0.0, 60.0}, 1.6e-2, 1e9, 1e9},
        {{45.0, 6.0}, 1e-6, 1e-4, 1e-8},
        {{45.0, 10.0}, 1e-6, 5e-3, 2e-7},
        {{45.0, 20.0}, 1e-6, 0.1, 4e-6},
    };
    std::vector<test::degree_point> points;
    for (const auto& l : limits) points.push_back(l.p);
    const auto exact = exact_tm(e, points);
    ASSERT_EQ(exact.size(), points.size()) << "TransverseMercatorProj gave no answer";
    for (std::size_t i = 0; i < limits.size(); ++i) {
        const auto& p = limits[i].p;
        const vertex<double> q{p.dlon * deg, p.lat * deg, 0.0};
        const vertex<double> g = forward(tm, q.x, q.y);
        const double d = std::hypot(g.x - exact[i][0], g.y - exact[i][1]);
        // The difference is formed in radians and divided by arcsec, because the limits table
        // states γ in arc seconds.
        const double dg = std::fabs(tm.convergence(q) - exact[i][2] * deg) / arcsec;
        const double dk = std::fabs(tm.scale_factors(q).first - exact[i][3]);
        // Printed on success too, so the bounds in the table can be compared with the measured
        // errors when the series changes.
        std::printf("TM series at %g N, %g from the central meridian: position %.3g m, gamma %.3g\", k %.3g\n", p.lat,
                    p.dlon, d, dg, dk);
        EXPECT_LE(d, limits[i].position) << p.lat << " " << p.dlon;
        EXPECT_LE(dg, limits[i].gamma_arcsec) << p.lat << " " << p.dlon;
        EXPECT_LE(dk, limits[i].k) << p.lat << " " << p.dlon;
    }
}

// Grid points next to the northing of the pole, against the exact reverse:
// 100 m east of the central meridian there, the arcsine form of the
// longitude gave not-a-number.
TEST(TransverseMercatorReverse, PoleLineMeetsTheExactReverse) {
    if (!OrvTest::ToolAvailable("TransverseMercatorProj"))
        return OrvTest::SkipOrFailUnderCi("no TransverseMercatorProj (package geographiclib-tools)");
    const datum_ellipsoid e = make(wgs84);
    const transverse_mercator tm = plain_tm(e);
    // With the origin on the equator, no false northing and scale one, the northing is the radius
    // times ξ, and the pole lies at ξ = π/2.
    const double pole = tm.scaled_radius() * pi / 2;
    std::vector<std::pair<double, double>> grid;
    // Five eastings by four northings give twenty points: on both pole lines and 1 m and 1 km
    // short of the northern one, from 1 m to 100 km off the central meridian.
    for (const double x : {100.0, -100.0, 1.0, 1e4, 1e5})
        for (const double y : {pole, -pole, pole - 1.0, pole - 1000.0}) grid.push_back({x, y});
    std::string input;
    for (const auto& [x, y] : grid) input += number(x) + " " + number(y) + "\n";
    const auto exact =
        OrvTest::RunToolOnLines("TransverseMercatorProj -r -k 1 -p 10" + test::geographiclib_ellipsoid(e), input);
    ASSERT_EQ(exact.size(), grid.size()) << "TransverseMercatorProj gave no answer";
    for (std::size_t i = 0; i < grid.size(); ++i) {
        const vertex<double> g = reverse_of(tm, {grid[i].first, grid[i].second, 0.0});
        // Checked before the distance, so that a not-a-number is reported with its grid point and
        // ends the test.
        ASSERT_TRUE(std::isfinite(g.x) && std::isfinite(g.y)) << grid[i].first << " " << grid[i].second;
        // The tool answers latitude first, so column 1 is the longitude and column 0 the latitude;
        // ground_distance takes longitude first.
        EXPECT_LE(test::ground_distance(e, exact[i][1] * deg, exact[i][0] * deg, g.x, g.y), micrometre)
            << grid[i].first << " " << grid[i].second;
    }
    const vertex<double> g = reverse_of(tm, {100.0, pole, 0.0});
    // One degree of latitude is about 111.7 km near the pole, so 100 m is about 0.0009° and the
    // latitude is 90 − 0.0009 = 89.9991.
    EXPECT_NEAR(g.y / deg, 89.9991, 1e-4);
}

// EPSG Guidance Note 7-2, OSGB 1936 / British National Grid.
TEST(TransverseMercatorExample, BritishNationalGrid) {
    const transverse_mercator tm(make(airy), {-2.0 * deg, 49.0 * deg}, {400000.0, -100000.0}, 0.9996012717);
    const double lon = (1.0 + 43.0 / 60 + 4.5177 / 3600) * deg, lat = (52.0 + 39.0 / 60 + 27.2531 / 3600) * deg;
    const vertex<double> g = forward(tm, lon, lat);
    // The published coordinates are given to the millimetre, so half a millimetre is the tightest
    // bound they support.
    EXPECT_NEAR(g.x, 651409.903, 5e-4);
    EXPECT_NEAR(g.y, 313177.270, 5e-4);
    const vertex<double> back = reverse_of(tm, {651409.903, 313177.270, 0.0});
    // A ten-thousandth of an arc second is about 3 mm on the ground, which leaves room for the
    // rounding of the published input.
    EXPECT_NEAR(back.x, lon, 1e-4 * arcsec);
    EXPECT_NEAR(back.y, lat, 1e-4 * arcsec);
}

TEST(TransverseMercatorEdges, OriginOnTheEquatorGivesTheFalseOriginExactly) {
    for (const named_ellipsoid& n : {wgs84, airy, bessel}) {
        for (const double lon0 : {0.0, 3.0 * deg, -177.0 * deg, 1.234}) {
            const transverse_mercator tm(make(n), {lon0, 0.0}, {500000.0, 1234.5}, 0.9996);
            const vertex<double> g = forward(tm, lon0, 0.0);
            // Compared without a tolerance: longitude and central meridian are the same double, so
            // their difference is exactly zero and the false origin must come through unrounded.
            EXPECT_EQ(g.x, 500000.0) << n.name << " " << lon0;
            EXPECT_EQ(g.y, 1234.5) << n.name << " " << lon0;
        }
    }
}

// The arc of the origin is the meridian arc at every latitude, also next
// to the equator and the pole, where B·φ0 would be 0.32 m off.
TEST(TransverseMercatorEdges, OriginArcIsTheMeridianArcAtEveryLatitude) {
    const datum_ellipsoid e = make(wgs84);
    // The latitudes sit close to the equator on both sides, at mid latitude, and next to and
    // exactly on the pole, so a shortcut that holds in one region only is caught.
    for (const double phi0 : {1e-5, -1e-5, 2e-5, 1e-9, 0.5, pi / 2 - 1e-5, -(pi / 2 - 1e-5), pi / 2}) {
        const transverse_mercator tm(e, {0.0, phi0}, {1000.0, 2000.0}, 0.9996);
        // The arc is kept without k0: the projection has scale 0.9996 but is compared with the
        // unscaled meridian arc. At φ0 = 0.5 a scaled arc would be more than a kilometre off.
        EXPECT_NEAR(tm.origin_arc(), meridian_arc(e, phi0, 10), micrometre) << phi0;
        const vertex<double> g = forward(tm, 0.0, phi0);
        // Projecting the origin itself must return the false origin, so the arc subtracted as
        // origin has to match the northing series evaluated at the same latitude.
        EXPECT_NEAR(g.x, 1000.0, micrometre) << phi0;
        EXPECT_NEAR(g.y, 2000.0, micrometre) << phi0;
    }
}

TEST(TransverseMercatorEdges, QuarterSphereThrowsOnlyWithinItsBand) {
    const transverse_mercator tm(make(wgs84), {10.0 * deg, 0.0}, {0.0, 0.0}, 1.0);
    // All of these lie within 1e-9 rad of 90° from the central meridian and must throw. The
    // offsets of 0.001° further down, about 1.7e-5 rad, must not, which pins the width of the band
    // from both sides.
    for (const double d : {pi / 2, pi / 2 + 1e-9, pi / 2 - 1e-9, -pi / 2, -pi / 2 + 1e-9}) {
        try {
            forward(tm, 10.0 * deg + d, 0.3);
            // Reached only when forward returns; an exception of another type is not caught here
            // and fails the test through GoogleTest.
            ADD_FAILURE() << "no throw at " << d;
        } catch (const undefined_result& x) {
            EXPECT_STREQ(x.what(), "geo2::error: result not defined");
            // The exception carries the point as the caller passed it, with the absolute longitude
            // and not the difference from the central meridian.
            EXPECT_EQ(x.point().x, 10.0 * deg + d);
            EXPECT_EQ(x.point().y, 0.3);
        }
    }
    // So close to 90° the series in η is far from the projection, but the
    // longitude comes back; at 1.2 rad the far-side ξ lies within 2e-5 of
    // the pole line and must be folded all the same.
    for (const double d : {90.001 * deg, -90.001 * deg, 89.999 * deg}) {
        for (const double lat : {0.3, -0.3, 1.2}) {
            const vertex<double> g = forward(tm, 10.0 * deg + d, lat);
            const vertex<double> back = reverse_of(tm, g);
            // The bound is in radians, about 6 mm along the equator. Latitude is left out because
            // the series cannot be relied on this far out.
            EXPECT_NEAR(back.x, 10.0 * deg + d, 1e-9) << d << " " << lat;
        }
    }
}

// 120° from the central meridian lands beyond the pole line, on the side
// the hemisphere flag names, and comes back.
TEST(TransverseMercatorEdges, FarSideFoldsByTheHemisphereFlag) {
    const datum_ellipsoid e = make(wgs84);
    // phi0 is in radians but lat is in degrees; only lat is multiplied by deg below.
    struct fold_case {
        double phi0, lat;
        bool north, beyond_north;
    };
    // With the flag at north both latitudes go beyond the north pole line, even 30° south. With
    // the flag at south each point follows its own hemisphere: 30° south goes beyond the south
    // pole line and 30° north still goes beyond the north one.
    for (const fold_case& c : {fold_case{0.0, 30.0, true, true}, fold_case{-0.1, -30.0, false, false},
                               fold_case{0.0, -30.0, true, true}, fold_case{-0.1, 30.0, false, true}}) {
        const transverse_mercator tm(e, {0.0, c.phi0}, {0.0, 0.0}, 1.0);
        EXPECT_EQ(tm.north(), c.north);
        const vertex<double> g = forward(tm, 120.0 * deg, c.lat * deg);
        // Turns the northing back into ξ, where ±π/2 are the pole lines: the origin arc that
        // forward subtracted is added again and the radius divided out. This holds because scale
        // is one and the false northing is zero.
        const double xi = (g.y + tm.origin_arc()) / tm.scaled_radius();
        if (c.beyond_north) {
            EXPECT_GT(xi, pi / 2) << c.lat;
        } else {
            EXPECT_LT(xi, -pi / 2) << c.lat;
        }
        const vertex<double> back = reverse_of(tm, g);
        // 60° from the central meridian: the series' truncation, 0.2 mm.
        EXPECT_NEAR(back.x, 120.0 * deg, 1e-10) << c.lat;
        // 1e-10 rad is about 0.6 mm on the ground, just above the truncation named above.
        EXPECT_NEAR(back.y, c.lat * deg, 1e-10) << c.lat;
    }
}

TEST(TransverseMercatorUtm, RecognitionTable) {
    // lon0_deg and phi0 are both degrees. The last field is the expected north(), which is
    // independent of the two zone answers: a projection that is no UTM zone still has a
    // hemisphere.
    struct utm_case {
        double lon0_deg, fe, fn, k0, phi0;
        bool north, south, flag;
    };
    // Central meridians must fall on 3° plus a multiple of 6°, with 357° taken as −3°. Small
    // deviations pass (0.0005° of longitude, 0.1 mm of northing); 1 m in either false coordinate
    // or 0.0001 in k0 does not. A false northing of 10,000,000 m turns the flag to south only in a
    // recognised zone: at 4° it stays north. An origin south of the equator turns it in any case,
    // even by 0.001°.
    const std::vector<utm_case> cases = {
        {3.0, 500000.0, 0.0, 0.9996, 0.0, true, false, true},
        {3.0, 500000.0, 10000000.0, 0.9996, 0.0, false, true, false},
        {-177.0, 500000.0, 0.0, 0.9996, 0.0, true, false, true},
        {357.0, 500000.0, 10000000.0, 0.9996, 0.0, false, true, false},
        {3.0005, 500000.0, 1e-4, 0.9996, 0.0, true, false, true},
        {4.0, 500000.0, 0.0, 0.9996, 0.0, false, false, true},
        {4.0, 500000.0, 10000000.0, 0.9996, 0.0, false, false, true},
        {3.0, 500000.0, 0.0, 0.9996, -1e-3, false, false, false},
        {3.0, 500000.0, 0.0, 0.9997, 0.0, false, false, true},
        {3.0, 500001.0, 0.0, 0.9996, 0.0, false, false, true},
        {3.0, 500000.0, 1.0, 0.9996, 0.0, false, false, true},
    };
    for (const utm_case& c : cases) {
        const transverse_mercator tm(make(wgs84), {c.lon0_deg * deg, c.phi0 * deg}, {c.fe, c.fn}, c.k0);
        EXPECT_EQ(tm.is_utm_north(), c.north) << c.lon0_deg << " " << c.fn;
        EXPECT_EQ(tm.is_utm_south(), c.south) << c.lon0_deg << " " << c.fn;
        EXPECT_EQ(tm.is_utm(), c.north || c.south);
        // The variant is 4 for either hemisphere's zone and 0 otherwise, so it cannot tell north
        // from south.
        EXPECT_EQ(tm.variant(), (c.north || c.south) ? 4 : 0);
        EXPECT_FALSE(tm.is_set(projection_parameter_id_t(26)));
        EXPECT_EQ(tm.north(), c.flag) << c.lon0_deg << " " << c.fn;
        EXPECT_EQ(tm.method_code(), 9807);
        EXPECT_EQ(tm.method_name(), "Transverse Mercator");
        EXPECT_FALSE(tm.is_ups());
    }
}

TEST(TransverseMercatorUtm, ParameterDefaults) {
    struct default_case {
        int id;
        bool north;
        double value;
    };
    // As the zone below uses them, 7 is the origin latitude, 8 the central meridian, 9 and 10 the
    // false easting and northing, and 11 the scale. Among these rows only the false northing
    // depends on the hemisphere.
    for (const default_case& c : {default_case{8, true, 3.0}, default_case{8, false, 3.0},
                                  default_case{9, true, 500000.0}, default_case{10, true, 0.0},
                                  default_case{10, false, 10000000.0}, default_case{11, true, 0.9996},
                                  default_case{11, false, 0.9996}, default_case{7, true, 0.0},
                                  default_case{7, false, 0.0}, default_case{12, true, 0.0}})
        EXPECT_EQ(utm_parameter_default(projection_parameter_id_t(c.id), c.north), c.value) << c.id;
    // A zone built from the defaults is recognised.
    const transverse_mercator zone(make(wgs84),
                                   {(utm_parameter_default(projection_parameter_id_t(8), false) + 6.0 * 30) * deg,
                                    utm_parameter_default(projection_parameter_id_t(7), false)},
                                   {utm_parameter_default(projection_parameter_id_t(9), false),
                                    utm_parameter_default(projection_parameter_id_t(10), false)},
                                   utm_parameter_default(projection_parameter_id_t(11), false));
    // The central meridian comes to 3 + 6·30 = 183°, the same as −177°, so recognition has to wrap
    // it; the southern false northing of 10,000,000 m then selects the south zone.
    EXPECT_TRUE(zone.is_utm_south());
}

TEST(TransverseMercatorConvergence, SignFollowsTheQuadrant) {
    const transverse_mercator tm(make(wgs84), {10.0 * deg, 0.0}, {0.0, 0.0}, 1.0);
    struct sign_case {
        double dlon_deg, lat_deg, expected;  // sign, or the exact value when 0 or ±π
        bool exact;
    };
    // On the near side γ has the sign of longitude offset times latitude. It is exactly zero on
    // the central meridian and on the equator up to 90°, and exactly ±π on the equator beyond. An
    // offset of 370° must behave as 10°.
    for (const sign_case& c : {sign_case{2.0, 40.0, 1.0, false}, sign_case{-2.0, 40.0, -1.0, false},
                               sign_case{2.0, -40.0, -1.0, false}, sign_case{-2.0, -40.0, 1.0, false},
                               sign_case{0.0, 40.0, 0.0, true}, sign_case{0.0, -70.0, 0.0, true},
                               sign_case{30.0, 0.0, 0.0, true}, sign_case{-60.0, 0.0, 0.0, true},
                               sign_case{120.0, 0.0, pi, true}, sign_case{-120.0, 0.0, -pi, true},
                               sign_case{120.0, 20.0, 1.0, false}, sign_case{370.0, 20.0, 1.0, false}}) {
        // The same factor deg is applied to longitude and central meridian, so an offset of zero
        // gives an exactly zero difference and the exact rows can be compared without a tolerance.
        const double g = tm.convergence({(10.0 + c.dlon_deg) * deg, c.lat_deg * deg, 0.0});
        if (c.exact) {
            EXPECT_EQ(g, c.expected) << c.dlon_deg << " " << c.lat_deg;
        } else {
            EXPECT_EQ(g > 0.0 ? 1.0 : -1.0, c.expected) << c.dlon_deg << " " << c.lat_deg;
        }
    }
}

TEST(TransverseMercatorPair, DescriptionAndBits) {
    const transverse_mercator tm(make(wgs84), {0.1, 0.2}, {1.0, 2.0}, 0.9996);
    // Ids 19 to 24 answer from the units, not from bits.
    for (int id = 6; id <= 27; ++id) {
        if (id >= 19 && id <= 24) continue;
        // Only ids 7 to 11 are set: the origin, the false origin and the scale.
        EXPECT_EQ(tm.is_set(projection_parameter_id_t(id)), id >= 7 && id <= 11) << id;
    }
    // r is the reverse, f the forward projection obtained by inverting r again, and c a clone of
    // r.
    std::unique_ptr<transform> r, f, c;
    tm.inverse(r);
    r->inverse(f);
    r->clone(c);
    EXPECT_EQ(tm.source_kind(), kind_geographic);
    EXPECT_EQ(tm.target_kind(), kind_projected);
    EXPECT_EQ(tm.tag(), make_tag('f', 'u', 't', 'm'));
    EXPECT_EQ(r->type_info(), typeid(reverse_transverse_mercator));
    EXPECT_EQ(r->source_kind(), kind_projected);
    EXPECT_EQ(r->target_kind(), kind_geographic);
    EXPECT_EQ(r->method_code(), -9807);
    EXPECT_EQ(r->method_name(), "Transverse Mercator");
    EXPECT_EQ(r->tag(), make_tag('r', 'u', 't', 'm'));
    EXPECT_EQ(c->type_info(), typeid(reverse_transverse_mercator));
    EXPECT_EQ(f->type_info(), typeid(transverse_mercator));
    const vertex<double> g = forward(tm, 0.15, 0.3);
    const vertex<double> g2 = forward(*f, 0.15, 0.3);
    // Equality to the last bit: going through the reverse and back must carry the parameters over
    // unrounded.
    EXPECT_EQ(g.x, g2.x);
    EXPECT_EQ(g.y, g2.y);
    EXPECT_TRUE(tm.is_conformal());
    // The reverse answers the convergence of the same geographic point.
    const auto* rm = dynamic_cast<const map_projection*>(r.get());
    // Convergence belongs to the map projection interface and not to transform, so the cast must
    // succeed before rm is used.
    ASSERT_NE(rm, nullptr);
    EXPECT_EQ(rm->convergence({0.15, 0.3, 0.0}), tm.convergence({0.15, 0.3, 0.0}));
}

// Only the ellipsoid and the origin recompute the constants and the UTM
// test; the false origin and k0 are taken as they are.
TEST(TransverseMercatorPair, ParameterChangesRecomputeOnlyForEllipsoidAndOrigin) {
    transverse_mercator tm(make(wgs84), {3.0 * deg, 0.0}, {500000.0, 0.0}, 0.9996);
    // Among the ids tried here only 6 and 7 are special. The central meridian, 8, is not, although
    // set_origin changes it together with 7.
    EXPECT_TRUE(tm.is_special(projection_parameter_id_t(6)));
    EXPECT_TRUE(tm.is_special(projection_parameter_id_t(7)));
    for (int id : {8, 9, 10, 11, 26, 27}) EXPECT_FALSE(tm.is_special(projection_parameter_id_t(id))) << id;
    const double b = tm.scaled_radius();
    tm.set_ellipsoid(make(bessel));
    EXPECT_NE(tm.scaled_radius(), b);
    // An object built directly with the new ellipsoid is the reference: after the change nothing
    // of the old constants may be left in tm.
    const transverse_mercator fresh(make(bessel), {3.0 * deg, 0.0}, {500000.0, 0.0}, 0.9996);
    EXPECT_EQ(tm.scaled_radius(), fresh.scaled_radius());
    // Together with 3° and 0.9996 these values now describe a south zone, but the flag keeps its
    // earlier answer until the origin is set again.
    tm.set_false_origin(500000.0, 10000000.0);
    EXPECT_TRUE(tm.north());  // not re-detected
    tm.set_origin(3.0 * deg, 0.0);
    EXPECT_FALSE(tm.north());  // the origin's notification re-detects: south zone
    tm.set_origin(3.0 * deg, 0.5);
    // The reference differs in central meridian, false origin and scale, so exact equality also
    // shows that the arc depends on the ellipsoid and φ0 alone.
    EXPECT_EQ(tm.origin_arc(), transverse_mercator(make(bessel), {0.0, 0.5}, {0.0, 0.0}, 1.0).origin_arc());
    // Assigning parameters recomputes them as well.
    transverse_mercator other(make(airy), {0.0, -0.2}, {0.0, 0.0}, 1.0);
    // The target starts with another ellipsoid and a southern origin, so constants left over from
    // it would differ from those of tm.
    other = tm;
    EXPECT_EQ(other.origin_arc(), tm.origin_arc());
    EXPECT_EQ(other.scaled_radius(), tm.scaled_radius());
}

// ---- South-orientated ----

const named_ellipsoid clarke_arc{"Clarke 1880 (Arc)", 6378249.145, 293.4663077};

// EPSG:22275 (Cape / Lo15): westing and southing from a false origin of 0.
TEST(TransverseMercatorSouth, MeetsProjWithAxisWsu) {
    if (!OrvTest::ToolAvailable("cct")) return OrvTest::SkipOrFailUnderCi("no cct (package proj-bin)");
    const datum_ellipsoid e = make(clarke_arc);
    const transverse_mercator_south tm(e, {15.0 * deg, 0.0}, {0.0, 0.0}, 1.0);
    // Clarke 1880 is flatter than WGS 84: the series' truncation reaches
    // 1.8 µm at 30°.
    const auto points = test::sample_points(85, 300, 89.0, 20.0);
    const auto rows = cct("+proj=tmerc +algo=poder_engsager +lon_0=15 +k=1 +axis=wsu" + test::proj_ellipsoid(e),
                          cct_input(points, 15.0));
    ASSERT_EQ(rows.size(), points.size()) << "cct gave no answer";
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& p = points[i];
        const vertex<double> g = forward(tm, (15.0 + p.dlon) * deg, p.lat * deg);
        // The wsu axis order makes PROJ return westing and southing, so the columns match g.x and
        // g.y without a change of sign.
        EXPECT_LE(std::hypot(g.x - rows[i][0], g.y - rows[i][1]), micrometre) << p.lat << " " << p.dlon;
        const vertex<double> back = reverse_of(tm, g);
        EXPECT_LE(test::ground_distance(e, (15.0 + p.dlon) * deg, p.lat * deg, back.x, back.y), micrometre);
    }
}

// With a false origin PROJ's +axis would negate it as well: W = FE − E',
// S = FN − N' is the plain projection, the axes turned, then the shift.
TEST(TransverseMercatorSouth, MeetsProjPipelineWithAFalseOrigin) {
    if (!OrvTest::ToolAvailable("cct")) return OrvTest::SkipOrFailUnderCi("no cct (package proj-bin)");
    const datum_ellipsoid e = make(wgs84);
    struct origin_case {
        double lon0, lat0, fe, fn, k0;
    };
    for (const origin_case& c : {origin_case{25.0, 0.0, 50000.0, 3000000.0, 1.0},
                                 origin_case{-31.0, -12.5, -20000.0, 150000.0, 0.9999}}) {
        // The braced false origin is the westing and southing as the definition states them; the
        // constructor turns them into the stored form.
        const transverse_mercator_south tm(e, {c.lon0 * deg, c.lat0 * deg}, {c.fe, c.fn}, c.k0);
        const auto points = test::sample_points(86, 200, 80.0, 20.0);
        // The tmerc step has no false origin, axisswap negates both coordinates without exchanging
        // them, and the affine step adds the shift last. With FE = 50000 a point at E' = 100 gives
        // −100 and then 49900. The order matters: a shift added before the swap would be negated.
        const std::string pipeline = "+proj=pipeline +step +proj=tmerc +algo=poder_engsager +lon_0=" +
                                     number(c.lon0) + " +lat_0=" + number(c.lat0) + " +k=" + number(c.k0) +
                                     test::proj_ellipsoid(e) + " +step +proj=axisswap +order=-1,-2" +
                                     " +step +proj=affine +xoff=" + number(c.fe) + " +yoff=" + number(c.fn);
        const auto rows = cct(pipeline, cct_input(points, c.lon0));
        ASSERT_EQ(rows.size(), points.size()) << "cct gave no answer";
        for (std::size_t i = 0; i < points.size(); ++i) {
            const auto& p = points[i];
            const vertex<double> g = forward(tm, (c.lon0 + p.dlon) * deg, p.lat * deg);
            EXPECT_LE(std::hypot(g.x - rows[i][0], g.y - rows[i][1]), micrometre) << p.lat << " " << p.dlon;
        }
    }
}

// EPSG Guidance Note 7-2, Hartebeesthoek94 / Lo29.
TEST(TransverseMercatorSouth, GuidanceNoteExample) {
    const transverse_mercator_south tm(make(wgs84), {29.0 * deg, 0.0}, {0.0, 0.0}, 1.0);
    const double lon = (28.0 + 16.0 / 60 + 57.479 / 3600) * deg, lat = -(25.0 + 43.0 / 60 + 55.302 / 3600) * deg;
    const vertex<double> g = forward(tm, lon, lat);
    // The point lies west of 29° and south of the equator, so both coordinates are positive. The
    // published values are rounded to the centimetre, hence the 5 mm.
    EXPECT_NEAR(g.x, 71984.48, 0.005);
    EXPECT_NEAR(g.y, 2847342.74, 0.005);
    const vertex<double> back = reverse_of(tm, {71984.48, 2847342.74, 0.0});
    // About 15 mm on the ground, wider than in the British example because the grid input is given
    // only to the centimetre.
    EXPECT_NEAR(back.x, lon, 5e-4 * arcsec);
    EXPECT_NEAR(back.y, lat, 5e-4 * arcsec);
}

TEST(TransverseMercatorSouth, EdgeList) {
    const datum_ellipsoid e = make(wgs84);
    // East of the central meridian and north of the equator: both negative.
    const transverse_mercator_south ws(e, {25.0 * deg, 0.0}, {0.0, 0.0}, 1.0);
    const vertex<double> g = forward(ws, 26.0 * deg, 10.0 * deg);
    EXPECT_LT(g.x, 0.0);
    EXPECT_LT(g.y, 0.0);
    const vertex<double> back = reverse_of(ws, {g.x, g.y, 7.0});
    EXPECT_NEAR(back.x, 26.0 * deg, 1e-13);
    EXPECT_NEAR(back.y, 10.0 * deg, 1e-13);
    // The height is not part of the projection and must come back unchanged.
    EXPECT_EQ(back.z, 7.0);
    EXPECT_FALSE(ws.north());

    // The separate-values form computes the plain projection under 9808.
    const transverse_mercator_south en(e, {25.0 * deg, 10.0 * deg}, 400000.0, 100000.0, 0.9996);
    const transverse_mercator plain(e, {25.0 * deg, 10.0 * deg}, {400000.0, 100000.0}, 0.9996);
    EXPECT_EQ(en.axis_orientation(), 1);
    EXPECT_EQ(en.method_code(), 9808);
    // 140° lies 115° from the central meridian, so the last point is folded. The two classes agree
    // there because φ0 = 10° gives both the north flag; at φ0 = 0 they part, as tested at the end.
    for (const auto& [lon, lat] : {std::pair{26.0, 10.0}, std::pair{20.0, -40.0}, std::pair{140.0, 30.0}}) {
        const vertex<double> a = forward(en, lon * deg, lat * deg), b = forward(plain, lon * deg, lat * deg);
        EXPECT_EQ(a.x, b.x) << lon << " " << lat;
        EXPECT_EQ(a.y, b.y) << lon << " " << lat;
    }

    // The stored false origin of a "W S" object is the negated definition.
    const transverse_mercator_south neg(e, {25.0 * deg, 0.0}, {400000.0, 100000.0}, 1.0);
    EXPECT_EQ(neg.axis_orientation(), 2);
    // Storing −400000 lets one formula serve both orientations: W = −(−400000 + E') = 400000 − E'.
    EXPECT_EQ(neg.value(projection_parameter_id_t(9)), -400000.0);
    EXPECT_EQ(neg.value(projection_parameter_id_t(10)), -100000.0);
    EXPECT_EQ(neg.text(projection_parameter_id_t(27)), "W S");
    const vertex<double> at_origin = forward(neg, 25.0 * deg, 0.0);
    // At the origin E' and N' are zero, so the double negation must give back the defined values
    // exactly.
    EXPECT_EQ(at_origin.x, 400000.0);
    EXPECT_EQ(at_origin.y, 100000.0);

    // The two method names, the tags and the kinds.
    std::unique_ptr<transform> r, c;
    neg.inverse(r);
    r->clone(c);
    EXPECT_EQ(neg.method_name(), "Transverse Mercator South Orientated");
    EXPECT_EQ(r->method_name(), "Transverse Mercator South");
    EXPECT_EQ(r->method_code(), -9808);
    EXPECT_EQ(neg.tag(), make_tag('f', 't', 'm', 's'));
    EXPECT_EQ(r->tag(), make_tag('r', 't', 'm', 's'));
    EXPECT_EQ(r->source_kind(), kind_projected);
    EXPECT_EQ(c->type_info(), typeid(reverse_transverse_mercator_south));
    // Copies keep the stored (negated) false origin.
    const auto* rs = dynamic_cast<const transverse_mercator_south*>(c.get());
    ASSERT_NE(rs, nullptr);
    // A copy that went through the negating constructor would flip the sign again and hold
    // +400000.
    EXPECT_EQ(rs->false_origin().easting, -400000.0);
    transverse_mercator_south assigned(e, {0.0, 0.0}, {0.0, 0.0}, 1.0);
    assigned = neg;
    EXPECT_EQ(assigned.false_origin().easting, -400000.0);
    // The easting is compared as well as the stored value, because the result also depends on the
    // orientation and the constants being assigned.
    EXPECT_EQ(forward(assigned, 26.0 * deg, 3.0 * deg).x, forward(neg, 26.0 * deg, 3.0 * deg).x);

    // North is φ0 > 0: at φ0 = 0 a far-side point below the equator folds
    // below the south pole line, where the plain projection goes north.
    const transverse_mercator plain0(e, {25.0 * deg, 0.0}, {0.0, 0.0}, 1.0);
    const transverse_mercator_south south0(e, {25.0 * deg, 0.0}, 0.0, 0.0, 1.0);
    EXPECT_TRUE(plain0.north());
    EXPECT_FALSE(south0.north());
    // 145° is 120° from the central meridian, beyond the quarter sphere. Both objects use east and
    // north axes here, so the opposite signs come from the fold alone.
    EXPECT_GT(forward(plain0, 145.0 * deg, -30.0 * deg).y, 0.0);
    EXPECT_LT(forward(south0, 145.0 * deg, -30.0 * deg).y, 0.0);
    // The smallest change that restores the north flag in this form is an origin north of the
    // equator, here 0.1 rad.
    EXPECT_TRUE(transverse_mercator_south(e, {25.0 * deg, 0.1}, 0.0, 0.0, 1.0).north());
}

TEST(TransverseMercatorSouth, OrientationChangeFlipsTheStoredFalseOrigin) {
    transverse_mercator_south tm(make(wgs84), {25.0 * deg, 0.0}, {400000.0, 100000.0}, 1.0);
    EXPECT_TRUE(tm.is_special(projection_parameter_id_t(27)));
    EXPECT_EQ(tm.false_origin().easting, -400000.0);
    const vertex<double> ws = forward(tm, 26.0 * deg, 10.0 * deg);
    // The setter negates the stored false origin when the orientation leaves or enters 2, so the
    // defined 400000 and 100000 stay the same in either form.
    tm.set_axis_orientation(1);
    EXPECT_EQ(tm.false_origin().easting, 400000.0);
    EXPECT_EQ(tm.false_origin().northing, 100000.0);
    const vertex<double> en = forward(tm, 26.0 * deg, 10.0 * deg);
    // The two eastings add up to twice the false easting, 800000, because E' enters once with each
    // sign.
    EXPECT_NEAR(en.x, 2 * 400000.0 - ws.x, 1e-9);  // E = FE + E', W = FE − E'
    tm.set_axis_orientation(2);
    EXPECT_EQ(tm.false_origin().easting, -400000.0);
    EXPECT_EQ(tm.false_origin().northing, -100000.0);
    tm.set_axis_orientation(3);
    // Orientation 3 gets the positive false origin, as 1 does; of the values tried only 2 stores
    // it negated.
    EXPECT_EQ(tm.false_origin().easting, 400000.0);
    // Without notification nothing flips.
    tm.set_axis_orientation(2, false);
    EXPECT_EQ(tm.false_origin().easting, 400000.0);
    // Other notified ids recompute the constants and keep north at φ0 > 0.
    tm.set_origin(25.0 * deg, 0.0);
    EXPECT_FALSE(tm.north());
    // Setting the origin must leave the false origin alone: the sign follows a notified change of
    // orientation, not the recomputation of the constants.
    EXPECT_EQ(tm.false_origin().easting, 400000.0);
}

}  // namespace
}  // namespace Orv::geo2
