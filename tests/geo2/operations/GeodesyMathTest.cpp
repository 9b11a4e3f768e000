// The free geodesy helpers: their edge cases as one table, and against
// GeographicLib: UTM zones and central meridians, the numeric convergence
// and scale factors on the transverse Mercator projection, and the local
// rotation against the rotation of GeographicLib's local Cartesian frame.

#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/TransverseMercator.hpp>
#include <GeographicLib/UTMUPS.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "geo2/items/DatumEllipsoid.h"
#include "geo2/operations/GeodesyMath.h"
#include "geo2/operations/ProjectionSupport.h"
#include "geo2/projections/MapProjection.h"
#include "geo2/projections/TransverseMercator.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;

constexpr double kPi = std::numbers::pi;
// Radians in one degree. The UTM helpers and GeographicLib take degrees, while the projections and
// local rotations here take radians.
constexpr double kDeg = kPi / 180.0;

// Folding a latitude over a pole also turns the longitude by half a circle: 95 becomes 180 - 95 =
// 85 and longitude 10 becomes -170; -100 becomes -80 and -20 becomes 160. In radians an excess of
// 5e-9 is tolerated and left as it is, while 2e-8 is folded.
TEST(GeodesyMath, EdgeCases) {
    // The normalizers change their arguments in place, so the lambda passes its own copies and
    // returns both. Here x is the latitude and y the longitude, the reverse of the order in the
    // positions used further down.
    auto lat_lon = [](double lat, double lon, bool radians) {
        radians ? normalize_lat_lon_radians(lat, lon) : normalize_lat_lon_degrees(lat, lon);
        return vertex<double>{lat, lon, 0};
    };
    // Stands for no solution. Two points 3 apart cannot lie on a circle of radius 1, so the arc
    // centre has no bearing. At distance √2 the chord's bearing of 45 degrees plus acos(√2 / 2),
    // another 45, gives the expected π/2; at distance 2 the centre lies on the chord itself.
    const double nan = std::nan("");
    struct Case {
        const char* what;
        // A callable delays the computation until the loop has set its trace, so a failure is
        // reported with the name of the case.
        std::function<double()> value;
        double expected;
    };
    // Zone 31 runs from 0 to 6 degrees with its centre at 3. The strict form accepts 3 but answers
    // 0 for 4, and 0 also marks a latitude beyond the UTM limits. Longitude 183 equals -177 and
    // falls in zone 1. The zone meridian keeps to the range of its input, so 183 stays 183, while
    // 360 starts again at 3 and 361 gives 0.
    const Case cases[] = {
        {"longitude 540 wraps once", [] { return normalize_longitude_degrees(540); }, 180},
        {"longitude -190", [] { return normalize_longitude_degrees(-190); }, 170},
        {"longitude 180 stays", [] { return normalize_longitude_degrees(180); }, 180},
        {"latitude 95 folds", [&] { return lat_lon(95, 10, false).x; }, 85},
        {"and its longitude turns", [&] { return lat_lon(95, 10, false).y; }, -170},
        {"latitude -100 folds", [&] { return lat_lon(-100, -20, false).x; }, -80},
        {"and its longitude turns", [&] { return lat_lon(-100, -20, false).y; }, 160},
        {"radians within the margin stay", [&] { return lat_lon(kPi / 2 + 5e-9, 0, true).x; }, kPi / 2 + 5e-9},
        {"radians beyond it fold, then wrap", [&] { return lat_lon(kPi / 2 + 2e-8, 0.5, true).y; }, 0.5 - kPi},
        {"radian longitude wraps", [&] { return lat_lon(0, kPi + 2e-8, true).y; }, 2e-8 - kPi},
        {"zone of 3, strict", [] { return utm_zone(3, true); }, 31},
        {"zone of 4, strict", [] { return utm_zone(4, true); }, 0},
        {"zone of 4", [] { return utm_zone(4, false); }, 31},
        {"zone of -180", [] { return utm_zone(-180, false); }, 1},
        {"zone of 183", [] { return utm_zone(183, false); }, 1},
        {"zone above 84", [] { return utm_zone_of_position(10, 85, false); }, 0},
        {"zone below -80", [] { return utm_zone_of_position(10, -80.5, false); }, 0},
        {"central meridian of 31", [] { return utm_central_meridian(31); }, 3},
        {"central meridian of 61", [] { return utm_central_meridian(61); }, 0},
        {"central meridian of 0", [] { return utm_central_meridian(0); }, 0},
        {"zone meridian of 183", [] { return utm_zone_central_meridian(183); }, 183},
        {"zone meridian of 360", [] { return utm_zone_central_meridian(360); }, 3},
        {"zone meridian of 4", [] { return utm_zone_central_meridian(4); }, 3},
        {"zone meridian beyond 360", [] { return utm_zone_central_meridian(361); }, 0},
        {"phi step with t = 0", [] { return phi_iteration_step(0.3, 0.08, 0); }, kPi / 2},
        {"power mean of equals", [] { return power_mean_3_2(4, 4); }, 4},
        {"power mean of 0 and 1", [] { return power_mean_3_2(0, 1); }, std::pow(0.5, 2.0 / 3.0)},
        {"bearing due west", [] { return bearing_between({1, 1, 0}, {0, 1, 0}); }, 1.5 * kPi},
        {"bearing of north", [] { return bearing_of({0, 2, 0}); }, 0},
        {"arc centre of a point at 2r", [] { return bearing_to_arc_centre({0, 2, 0}, 1); }, 0},
        {"arc centre of a point at r√2", [] { return bearing_to_arc_centre({1, 1, 0}, 1); }, kPi / 2},
        {"arc centre beyond 2r", [] { return bearing_to_arc_centre({0, 3, 0}, 1); }, nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double v = c.value();
        // NaN differs from itself and fails a comparison with any tolerance, so it needs its own
        // check.
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(v)) << v;
        } else {
            EXPECT_NEAR(v, c.expected, 1e-12);
        }
    }
    EXPECT_EQ(swap_xy({1, 2, 3}), (vertex<double>{2, 1, 3}));
    // The sine comes first in the pair, and both values must match the separate library calls to
    // the last bit.
    EXPECT_EQ(sin_cos(0.5), std::make_pair(std::sin(0.5), std::cos(0.5)));
}

// A grid over longitudes -180 to 360 and latitudes -80 to below 84,
// without the Norway and Svalbard exceptions GeographicLib makes.
TEST(GeodesyMath, UtmZonesAgainstGeographicLib) {
    // The steps 1.75 and 0.625 are exact in binary, so the loops gather no rounding error.
    // Longitudes such as -150, 0 and 180 are hit exactly and test which zone owns its edge.
    for (double lat = -80; lat < 84; lat += 1.75) {
        for (double lon = -180; lon <= 360; lon += 0.625) {
            // GeographicLib gets a longitude in -180 to 180, while our functions get the original
            // one. 180 and above move down by 360, so 360 becomes 0. The exclusions below test the
            // wrapped value, otherwise 360 would miss the one that starts at 0.
            const double wrapped = lon >= 180 ? lon - 360 : lon;
            if (lat >= 56 && lat < 64 && wrapped >= 3 && wrapped < 12) continue;
            if (lat >= 72 && wrapped >= 0 && wrapped < 42) continue;
            const int zone = GeographicLib::UTMUPS::StandardZone(lat, wrapped);
            ASSERT_EQ(utm_zone_of_position(lon, lat, false), zone) << lat << " " << lon;
            ASSERT_EQ(utm_zone(lon, false), zone) << lon;
            // The zone's central meridian maps to the false easting.
            int z = 0;
            bool north = false;
            double x = 0, y = 0;
            // The zone is passed in explicitly, so GeographicLib projects into it rather than
            // choosing one. The returned z and north are required outputs that the check does not
            // use; only the easting tells whether the meridian is central.
            GeographicLib::UTMUPS::Forward(lat, utm_central_meridian(zone), z, north, x, y, zone);
            ASSERT_NEAR(x, 500000, 1e-6) << zone;
        }
    }
}

// The convergence comes from a northward step of 9.4e-7 rad (about 6 m),
// whose chord turns from the meridian's image by half the step times the
// convergence's rate along the meridian (at most Δλ): within 5e-7 Δλ rad.
// The scale factors come from chords of about 100 m of arc and the geodesic
// lengths, within 1e-9 (about (100 m / R)² times the curvature terms); the
// numeric ones from 200 m of grid mapped back, within 5e-9 (2e-9 measured).
TEST(GeodesyMath, ConvergenceAndScaleOnTransverseMercator) {
    const datum_ellipsoid e = datum_ellipsoid::wgs_84();
    const double k0 = 0.9996;
    // Central meridian 3 degrees at the equator, with a false easting of 500000. The GeographicLib
    // object below has no false easting, which does not matter here because its x and y are not
    // compared.
    const transverse_mercator tm(e, {3 * kDeg, 0.0}, {500000, 0.0}, k0);
    std::unique_ptr<transform> reverse;
    tm.inverse(reverse);
    const GeographicLib::TransverseMercator exact(e.a(), e.f(), k0);
    for (double lat = -80; lat <= 80; lat += 8) {
        // Goes well past the 3 degrees of a UTM half zone. The value 0 is included: there the
        // convergence limit shrinks to its constant part of 1e-12.
        for (double dlon = -10; dlon <= 10; dlon += 2.5) {
            SCOPED_TRACE(testing::Message() << lat << " " << dlon);
            double x = 0, y = 0, gamma = 0, k = 0;
            exact.Forward(3, lat, 3 + dlon, x, y, gamma, k);
            // Longitude first and in radians, where GeographicLib takes latitude first and in
            // degrees.
            const vertex<double> p{(3 + dlon) * kDeg, lat * kDeg, 0};
            EXPECT_NEAR(point_convergence(tm, p), gamma * kDeg, 5e-7 * std::fabs(dlon * kDeg) + 1e-12);
            // The projection is conformal, so the scale is the same in both directions and the two
            // factors are compared with one k.
            const auto [kp, hp] = point_scale_factors(tm, p, e, false);
            EXPECT_NEAR(kp, k, 1e-9);
            EXPECT_NEAR(hp, k, 1e-9);
            const auto [kn, hn] = map_projection::numeric_scale_factors(tm, *reverse, p, e, false);
            EXPECT_NEAR(kn, k, 5e-9);
            EXPECT_NEAR(hn, k, 5e-9);
        }
    }
}

TEST(GeodesyMath, LocalRotationAndCovariances) {
    const GeographicLib::Geocentric& earth = GeographicLib::Geocentric::WGS84();
    std::mt19937_64 random(12205);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int i = 0; i < 200; ++i) {
        // Stops short of the poles, where east and north lose their meaning. Two declarators in
        // one statement are evaluated in order, so the latitude gets the earlier draw.
        const double lat = 89.9 * unit(random), lon = 180 * unit(random);
        SCOPED_TRACE(testing::Message() << lat << " " << lon);
        // The rotation LocalCartesian is built on: geocentric = M · (east,
        // north, up).
        double x = 0, y = 0, z = 0;
        std::vector<double> m(9);
        earth.Forward(lat, lon, 0, x, y, z, m);
        const matrix3 r = local_rotation(lon * kDeg, lat * kDeg);
        for (std::size_t a = 0; a < 3; ++a) {
            for (std::size_t b = 0; b < 3; ++b) {
                // GeographicLib stores its matrix by rows, so element (a, b) is m[3 * a + b]. The
                // row is the geocentric axis and the column east, north or up.
                EXPECT_NEAR(r[a][b], m[3 * a + b], 1e-15);
                double dot = 0;
                // The dot product of columns a and b: 1 for a column with itself and 0 for two
                // different ones.
                for (std::size_t k = 0; k < 3; ++k) dot += r[k][a] * r[k][b];
                EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-15) << "orthonormal";
            }
        }

        const vertex<double> variances{1 + unit(random), 2 + unit(random), 3 + unit(random)};
        matrix4 c;
        c.m[0][0] = variances.x;
        c.m[1][1] = variances.y;
        c.m[2][2] = variances.z;
        c.m[3][3] = 7;
        // The input is diagonal, meaning uncorrelated axes. Only then can local_variances, which
        // gets three variances and no covariances, agree with the diagonal of the full rotation.
        const matrix4 enu = rotate_covariance_to_local(lon * kDeg, lat * kDeg, c);
        const vertex<double> diagonal = local_variances(lon * kDeg, lat * kDeg, variances);
        EXPECT_NEAR(enu.m[0][0], diagonal.x, 1e-14);
        EXPECT_NEAR(enu.m[1][1], diagonal.y, 1e-14);
        EXPECT_NEAR(enu.m[2][2], diagonal.z, 1e-14);
        EXPECT_EQ(enu.m[3][3], 7.0) << "the fourth component is not rotated";

        matrix4 s;
        // Fills the upper triangle and mirrors it, since the swap expects a symmetric matrix.
        for (int a = 0; a < 4; ++a)
            for (int b = a; b < 4; ++b) s.m[a][b] = s.m[b][a] = unit(random);
        const matrix4 swapped = swap_symmetric_xy(s);
        // Maps a new index to the old one. Element (0, 2) must come from (1, 2), while (0, 1)
        // comes from (1, 0), which symmetry makes its old value.
        const int axis[4] = {1, 0, 2, 3};
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 4; ++b) EXPECT_EQ(swapped.m[a][b], s.m[axis[a]][axis[b]]);
    }
    // A turn about the vertical keeps the total variance.
    matrix4 c;
    c.m[0][0] = 2;
    c.m[1][1] = 5;
    c.m[2][2] = 1;
    // This overload takes one angle and turns east and north only: 2 + 5 stays 7 for whatever
    // angle, and the vertical variance of 1 is untouched.
    const matrix4 turned = rotate_covariance_to_local(0.7, c);
    EXPECT_NEAR(turned.m[0][0] + turned.m[1][1], 7.0, 1e-14);
    EXPECT_NEAR(turned.m[2][2], 1.0, 1e-15);
}

}  // namespace
