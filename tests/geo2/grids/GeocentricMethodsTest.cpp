// The four geocentric to geographic methods against GeographicLib's exact
// Geocentric reverse over random points from 10 km below the ellipsoid to
// satellite heights, polar and equatorial ones included, on WGS 84 and
// International 1924; the edge cases of the iteration and the NaN tests.

#include <GeographicLib/Geocentric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "geo2/grids/GeocentricPoint.h"
#include "geo2/items/DatumEllipsoid.h"
#include "geo2/projections/Geocentric.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;

constexpr double kDeg = std::numbers::pi / 180.0;
constexpr double kLatitudeLimit = 1.5696105811844188e-11;
constexpr double kHeightLimit = 1e-4;

struct sample_point {
    vertex<double> xyz;
    vertex<double> llh;  // GeographicLib's, radians
};

// Fixed-seed points; every tenth on the polar axis's neighbourhood or the
// equatorial plane.
std::vector<sample_point> sample(const ellipsoid& e, double min_height, double max_height, unsigned seed) {
    const GeographicLib::Geocentric exact(e.a(), e.f());
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0), height(min_height, max_height);
    std::vector<sample_point> v;
    for (int i = 0; i < 10000; ++i) {
        double lat = std::asin(unit(random)) / kDeg;
        // 1 m to 10 m from the polar axis, 0.1 m to 1 m from the equatorial
        // plane: near both, outside the 1 mm where the iteration does not run.
        if (i % 20 == 1) lat = (lat > 0 ? 1 : -1) * (90 - 1e-5 * (1 + 9 * std::fabs(unit(random))));
        if (i % 20 == 11) lat = (lat > 0 ? 1 : -1) * 1e-6 * (1 + 9 * std::fabs(unit(random)));
        const double lon = 180 * unit(random);
        sample_point s;
        exact.Forward(lat, lon, height(random), s.xyz.x, s.xyz.y, s.xyz.z);
        double la = 0, lo = 0, h = 0;
        exact.Reverse(s.xyz.x, s.xyz.y, s.xyz.z, la, lo, h);
        s.llh = {lo * kDeg, la * kDeg, h};
        v.push_back(s);
    }
    return v;
}

// The largest differences, in metres: along the parallel, the meridian and
// the normal.
struct worst {
    double east = 0, north = 0, up = 0;
    void add(const vertex<double>& got, const sample_point& s) {
        const double p = std::hypot(s.xyz.x, s.xyz.y), r = std::hypot(p, s.xyz.z);
        east = std::max(east, std::fabs(std::remainder(got.x - s.llh.x, 2 * std::numbers::pi)) * p);
        north = std::max(north, std::fabs(got.y - s.llh.y) * r);
        up = std::max(up, std::fabs(got.z - s.llh.z));
    }
};

TEST(GeocentricMethods, AgainstGeographicLib) {
    for (const datum_ellipsoid& e : {datum_ellipsoid::wgs_84(), datum_ellipsoid::international_1924()}) {
        SCOPED_TRACE(e.name());
        const geographic_to_geocentric conversion(e);
        worst iteration, fixed_point, vermeille, bowring;
        for (const sample_point& s : sample(e, -10000, 4.2e7, 13115)) {
            iteration.add(conversion.to_geographic(s.xyz), s);
            fixed_point.add(conversion.to_geographic_fixed_point(s.xyz), s);
            vermeille.add(conversion.to_geographic_vermeille(s.xyz), s);
        }
        for (const sample_point& s : sample(e, -10000, 10000, 13116)) bowring.add(conversion.to_geographic_bowring(s.xyz), s);

        // The iterations within their stopping limits (0.1 mm on the Earth),
        // the longitude to rounding.
        for (const worst* w : {&iteration, &fixed_point}) {
            EXPECT_LT(w->east, 1e-7);
            EXPECT_LT(w->north, kLatitudeLimit * 6.4e6);
            EXPECT_LT(w->up, kHeightLimit);
        }
        // The closed form to rounding: 1e-7 m at heights up to 42,000 km
        // (2e-8 m measured).
        EXPECT_LT(vermeille.east, 1e-7);
        EXPECT_LT(vermeille.north, 1e-7);
        EXPECT_LT(vermeille.up, 1e-7);
        // One step of Bowring's series within ±10 km of the ellipsoid: about
        // 1 µm along the meridian (9e-7 m measured); it is not exact.
        EXPECT_LT(bowring.east, 1e-7);
        EXPECT_LT(bowring.north, 2e-6);
        EXPECT_LT(bowring.up, 1e-6);
    }
}

TEST(GeocentricMethods, EdgeCasesOfTheIteration) {
    const datum_ellipsoid e = datum_ellipsoid::wgs_84();
    const geographic_to_geocentric conversion(e);
    struct Case {
        const char* what;
        vertex<double> xyz;
        vertex<double> llh;
    };
    const Case cases[] = {
        {"on the equator at the semi-major axis", {e.a(), 0, 0}, {0, 0, 0}},
        {"10 m over the pole", {0, 0, e.b() + 10}, {0, std::numbers::pi / 2, 10}},
        {"|Z| = 0.0005: on the equator without iterating", {6378137, 0, 0.0005}, {0, 0, 6378137 - e.a()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const vertex<double> out = conversion.to_geographic(c.xyz);
        EXPECT_EQ(out.x, c.llh.x);
        EXPECT_EQ(out.y, c.llh.y);
        EXPECT_NEAR(out.z, c.llh.z, 1e-9);
    }

    // Near the centre the iteration does not settle: what it returns is the
    // 20th step of the formula, taken here as written.
    const vertex<double> inside{3.0, 0.0, 2.0};
    const double p = 3.0, e2 = e.e2();
    double lat = std::atan(inside.z / p / (1 - e2)), h = 0, next = lat;
    for (int i = 0; i < 20; ++i) {
        const double n = e.prime_vertical_radius_sin(std::sin(lat));
        h = p * std::cos(lat) + inside.z * std::sin(lat) - e.a() * e.a() / n;
        next = std::atan(inside.z / p / (1 - e2 * n / (n + h)));
        lat = next;
    }
    const vertex<double> capped = conversion.to_geographic(inside);
    EXPECT_DOUBLE_EQ(capped.y, next);
    EXPECT_DOUBLE_EQ(capped.z, h);
}

TEST(GeocentricMethods, IsNan) {
    const double quiet = std::numeric_limits<double>::quiet_NaN();
    const double signalling = std::numeric_limits<double>::signaling_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double v;
        bool nan;
    };
    for (const Case c : {Case{quiet, true}, Case{signalling, true}, Case{-quiet, true}, Case{inf, false},
                         Case{-inf, false}, Case{0.0, false}, Case{std::numeric_limits<double>::denorm_min(), false}}) {
        EXPECT_EQ(is_nan(c.v), c.nan) << c.v;
        EXPECT_EQ(is_nan(vertex<double>{1, 2, c.v}), c.nan);
        EXPECT_EQ(is_nan(vertex<double>{c.v, 2, 3}), c.nan);
        EXPECT_EQ(is_nan(geodesic_point{1, c.v}), c.nan);
        EXPECT_EQ(is_nan(geodesic_point{c.v, 1}), c.nan);
    }
    EXPECT_FALSE(is_nan(vertex<double>{inf, -inf, 1e308}));
}

}  // namespace
