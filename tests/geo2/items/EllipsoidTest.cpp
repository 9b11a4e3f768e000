// Ellipsoid geometry: the WGS 84 values, spheres, comparisons, and the radii
// of every catalogue ellipsoid against GeographicLib's exact ones.

#include "geo2/items/Ellipsoid.h"

#include <GeographicLib/Ellipsoid.hpp>
#include <GeographicLib/Geocentric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "geo2/items/DatumEllipsoid.h"
#include "tests/support/MissingFixture.h"

namespace {

using namespace Orv::geo2;

constexpr double kDeg = std::numbers::pi / 180.0;

// Built on the first call and then shared by the tests; being const, it cannot be changed by one
// test for the next.
const ellipsoid& wgs84() {
    static const ellipsoid e(6378137.0, 298.257223563);
    return e;
}

// The expected values hang together: e'² = e² / (1 - e²), here 0.00669438 / 0.99330562 =
// 0.00673950, and the unsquared ones are their roots.
TEST(Ellipsoid, Wgs84DerivedValues) {
    const ellipsoid& e = wgs84();
    EXPECT_DOUBLE_EQ(e.b(), 6356752.314245179);
    EXPECT_DOUBLE_EQ(e.e2(), 0.006694379990141316);
    EXPECT_DOUBLE_EQ(e.e_prime2(), 0.006739496742276434);
    EXPECT_DOUBLE_EQ(e.e(), 0.08181919084262149);
    EXPECT_DOUBLE_EQ(e.e_prime(), 0.08209443794969568);
    EXPECT_DOUBLE_EQ(e.inverse_flattening(), 298.257223563);
}

TEST(Ellipsoid, Wgs84Radii) {
    const ellipsoid& e = wgs84();
    struct Case {
        const char* what;
        double got;
        double want;
    };
    // Some rows compare with fixed numbers, others with a second method that must agree: azimuth 0
    // gives the meridian radius M, azimuth 90° the prime vertical radius N, and both are equal at
    // the pole. V² equals N/M. The height scale is R / (R + h), with R the Gaussian radius and h =
    // 100 m. The sine forms take the sine of the latitude instead of the angle.
    const Case cases[] = {
        {"quarter meridian", e.quarter_meridian(), 10001965.729222992},
        {"mean radius", e.mean_radius(), 6371008.771415059},
        {"mean axis radius", e.mean_axis_radius(), 6367444.65712259},
        {"authalic radius", e.authalic_radius(), 6371007.180918476},
        {"volumetric radius", e.volumetric_radius(), 6371000.790009159},
        {"rectifying radius", e.rectifying_radius(), 6367449.145822619},
        {"M at 45", e.meridian_radius(45 * kDeg), 6367381.81561955},
        {"N at 45", e.prime_vertical_radius(45 * kDeg), 6388838.290121148},
        {"Gaussian at 45", e.gaussian_radius(45 * kDeg), 6378101.030201018},
        {"M at the equator", e.meridian_radius(0.0), 6335439.3272928195},
        {"M sine form", e.meridian_radius_sin(std::sin(45 * kDeg)), 6367381.81561955},
        {"N sine form", e.prime_vertical_radius_sin(std::sin(45 * kDeg)), 6388838.290121148},
        {"Gaussian sine form", e.gaussian_radius_sin(std::sin(45 * kDeg)), 6378101.030201018},
        {"azimuth 0 is M", e.azimuth_radius(45 * kDeg, 0.0), e.meridian_radius(45 * kDeg)},
        {"azimuth 90 is N", e.azimuth_radius(45 * kDeg, std::numbers::pi / 2), e.prime_vertical_radius(45 * kDeg)},
        {"M = N at the pole", e.meridian_radius(std::numbers::pi / 2), e.prime_vertical_radius(std::numbers::pi / 2)},
        {"ratio N/M", e.radius_ratio(45 * kDeg), 6388838.290121148 / 6367381.81561955},
        {"V squared", std::pow(e.v_of(std::cos(45 * kDeg)), 2), 6388838.290121148 / 6367381.81561955},
        {"height scale", e.height_scale(45 * kDeg, 100.0), 6378101.030201018 / 6378201.030201018},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The tolerance is relative, since the rows mix radii of millions of metres with ratios
        // near 1. For a radius it is about 6e-9 m, some seven steps of a double.
        EXPECT_NEAR(c.got, c.want, std::fabs(c.want) * 1e-15);
    }
}

TEST(Ellipsoid, SpheresGiveTheRadiusEverywhere) {
    const double a = 6378137.0;
    // Four ways to ask for a sphere: an inverse flattening of 0, a negative one, NaN, and two
    // equal axes. In each case b must equal a exactly, and 1/f reads 0 rather than infinity.
    const ellipsoid spheres[] = {ellipsoid(a, 0.0), ellipsoid(a, -1.0), ellipsoid::from_axes(a, a),
                                 ellipsoid(a, std::nan(""))};
    for (const ellipsoid& s : spheres) {
        EXPECT_EQ(s.b(), a);
        EXPECT_EQ(s.f(), 0.0);
        EXPECT_EQ(s.e(), 0.0);
        EXPECT_EQ(s.e2(), 0.0);
        EXPECT_EQ(s.e_prime(), 0.0);
        EXPECT_EQ(s.e_prime2(), 0.0);
        EXPECT_EQ(s.inverse_flattening(), 0.0);
        for (double phi : {0.0, 0.3, -1.2, std::numbers::pi / 2}) {
            EXPECT_DOUBLE_EQ(s.meridian_radius(phi), a);
            EXPECT_DOUBLE_EQ(s.prime_vertical_radius(phi), a);
            EXPECT_DOUBLE_EQ(s.gaussian_radius(phi), a);
            EXPECT_DOUBLE_EQ(s.geocentric_radius(phi), a);
            EXPECT_DOUBLE_EQ(s.azimuth_radius(phi, 0.7), a);
            // An absolute tolerance, because at the pole the cosine of the rounded π / 2 is about
            // 6e-17 and not 0. The radius there is some 4e-10 m, too small for a relative
            // comparison to mean much.
            EXPECT_NEAR(s.parallel_radius(phi), a * std::cos(phi), 1e-9);
        }
        EXPECT_DOUBLE_EQ(s.mean_axis_radius(), a);
        EXPECT_DOUBLE_EQ(s.mean_radius(), a);
        EXPECT_DOUBLE_EQ(s.authalic_radius(), a);
        // Their exponents are the doubles nearest 1/3 and 2/3.
        EXPECT_NEAR(s.volumetric_radius(), a, 1e-6);
        EXPECT_NEAR(s.rectifying_radius(), a, 1e-6);
        // On a sphere the quarter meridian is a quarter of the circumference, a · π / 2.
        EXPECT_DOUBLE_EQ(s.quarter_meridian(), a * std::numbers::pi / 2);
    }
}

TEST(Ellipsoid, ConstructionsAgree) {
    const ellipsoid clarke = ellipsoid::from_axes(6378206.4, 6356583.8);
    // Axes given directly are kept: b is not recomputed from the derived flattening, which could
    // change its last digits.
    EXPECT_EQ(clarke.b(), 6356583.8);
    EXPECT_DOUBLE_EQ(clarke.inverse_flattening(), 294.9786982139006);
    // Going through e² and back costs some digits, so these two are compared within 1e-6.
    const ellipsoid fromE2 = ellipsoid::from_eccentricity_squared(6378137.0, wgs84().e2());
    EXPECT_NEAR(fromE2.b(), wgs84().b(), 1e-6);
    EXPECT_NEAR(fromE2.inverse_flattening(), 298.257223563, 1e-6);
    // e² = 0 is a sphere, with b exactly equal to a.
    EXPECT_EQ(ellipsoid::from_eccentricity_squared(6378137.0, 0.0).b(), 6378137.0);
}

TEST(Ellipsoid, ComparisonIsStrictOnBothAxes) {
    const ellipsoid& e = wgs84();
    // Spheres from 0, so that the differences are exactly the literals.
    EXPECT_TRUE(ellipsoid(0.0, 0.0) != ellipsoid(0.0001, 0.0));
    // The default limit is 0.0001 m on each axis, and a difference of exactly that much already
    // counts as unequal.
    EXPECT_TRUE(ellipsoid(0.0, 0.0) == ellipsoid(0.00009, 0.0));
    EXPECT_TRUE(e == ellipsoid(6378137.00009, 298.257223563));
    // The same a, b 0.000105 m apart.
    EXPECT_TRUE(e != ellipsoid(6378137.0, 298.257222101));
    // A wider tolerance accepts the pair that the default limit has just rejected.
    EXPECT_TRUE(e.equals(ellipsoid(6378137.0, 298.257222101), 2e-4));
    // The difference must be smaller than the tolerance, and 0 < 0 is false, so with a tolerance
    // of 0 an ellipsoid does not even equal itself.
    EXPECT_FALSE(e.equals(e, 0.0));
    ellipsoid copy(1.0, 0.0);
    copy = e;
    // Assigning the object to itself through a reference must leave both the axes and the derived
    // values as they were.
    const ellipsoid& self = copy;
    copy = self;
    EXPECT_EQ(copy.b(), e.b());
    EXPECT_EQ(copy.e_prime2(), e.e_prime2());
}

TEST(Ellipsoid, FreeFunctions) {
    EXPECT_DOUBLE_EQ(semi_minor_axis(6378137.0, 298.257223563), wgs84().b());
    EXPECT_EQ(semi_minor_axis(6378137.0, 0.0), 6378137.0);
    // a / (a - b), rounded otherwise than the class's 1 / (1 - b/a).
    EXPECT_NEAR(inverse_flattening(6378206.4, 6356583.8), 294.9786982139006, 1e-9);
    // Equal axes would make a / (a - b) a division by zero; the function returns 0, the same mark
    // for a sphere that the class uses.
    EXPECT_EQ(inverse_flattening(5.0, 5.0), 0.0);
    // a - b loses leading digits, so the quotient is less exact than its inputs: 1e-15 here is
    // about 3e-13 of the value.
    EXPECT_NEAR(flattening(6378137.0, wgs84().b()), 1.0 / 298.257223563, 1e-15);
    EXPECT_EQ(flattening(5.0, 5.0), 0.0);
    // The input is 1/f, and the flag selects the squared value (true) or its root (false).
    EXPECT_DOUBLE_EQ(eccentricity(298.257223563, true), wgs84().e2());
    EXPECT_DOUBLE_EQ(eccentricity(298.257223563, false), wgs84().e());
    EXPECT_DOUBLE_EQ(second_eccentricity(298.257223563, true), wgs84().e_prime2());
    EXPECT_DOUBLE_EQ(second_eccentricity(298.257223563, false), wgs84().e_prime());
    // 0 is a sphere, as in the class.
    EXPECT_EQ(eccentricity(0.0, false), 0.0);
    EXPECT_EQ(second_eccentricity(0.0, true), 0.0);
}

// GeodSolve's distance from the equator to the pole, or NaN without it.
double geodsolve_quarter_meridian(double a, double f) {
    char command[160];
    // The input line is latitude and longitude of two points, (0, 0) and the pole. -i asks for the
    // distance between them, -p 6 prints it to the micrometre, and -e sets the axis and the
    // flattening. With %.17g both doubles reach the program unchanged, and even at their longest
    // the command fits the buffer.
    std::snprintf(command, sizeof command, "echo '0 0 90 0' | GeodSolve -i -p 6 -e %.17g %.17g 2>/dev/null", a, f);
    double azi1 = 0, azi2 = 0, s12 = std::nan("");
    if (FILE* pipe = popen(command, "r")) {
        // popen starts a shell, which succeeds even when GeodSolve is not installed. A missing
        // program therefore shows up as empty output, and fewer than three numbers become NaN. The
        // two azimuths are read just to reach the distance behind them.
        if (std::fscanf(pipe, "%lf %lf %lf", &azi1, &azi2, &s12) != 3) s12 = std::nan("");
        pclose(pipe);
    }
    return s12;
}

// Compares each catalogue ellipsoid at 37 latitudes, from pole to pole in steps of 5°. The library
// takes degrees while the methods under test take radians or a sine, so each latitude is kept in
// all three forms.
TEST(Ellipsoid, CatalogueAgainstGeographicLib) {
    for (const datum_ellipsoid& d : datum_ellipsoid::predefined()) {
        SCOPED_TRACE(d.name());
        // The second argument is the flattening f, not its inverse.
        const GeographicLib::Ellipsoid g(d.a(), d.f());
        const GeographicLib::Geocentric c(d.a(), d.f());
        for (int i = -18; i <= 18; ++i) {
            const double deg = i * 5.0;
            const double phi = deg * kDeg;
            const double s = std::sin(phi);
            SCOPED_TRACE(deg);
            const double m = g.MeridionalCurvatureRadius(deg);
            const double n = g.TransverseCurvatureRadius(deg);
            EXPECT_NEAR(d.meridian_radius(phi), m, 1e-6);
            EXPECT_NEAR(d.meridian_radius_sin(s), m, 1e-6);
            EXPECT_NEAR(d.prime_vertical_radius(phi), n, 1e-6);
            EXPECT_NEAR(d.prime_vertical_radius_sin(s), n, 1e-6);
            // The library value is built from its own M and N, as the Gaussian radius is the
            // geometric mean of the two.
            EXPECT_NEAR(d.gaussian_radius(phi), std::sqrt(m * n), 1e-6);
            EXPECT_NEAR(d.parallel_radius(phi), g.CircleRadius(deg), 1e-6);
            EXPECT_NEAR(d.parallel_radius_sin(s), g.CircleRadius(deg), 1e-6);
            EXPECT_NEAR(d.azimuth_radius(phi, 30 * kDeg), g.NormalCurvatureRadius(deg, 30.0), 1e-6);
            double x = 0, y = 0, z = 0;
            // A point at height 0 lies on the surface, so its distance from the centre is the
            // geocentric radius at that latitude.
            c.Forward(deg, 0.0, 0.0, x, y, z);
            EXPECT_NEAR(d.geocentric_radius(phi), std::hypot(x, y, z), 1e-6);
        }
        // The authalic radius belongs to the sphere of equal area, A = 4πR², and the volumetric
        // one to the sphere of equal volume, V = 4πR³ / 3; both are solved for R here.
        EXPECT_NEAR(d.authalic_radius(), std::sqrt(g.Area() / (4 * std::numbers::pi)), 1e-6);
        EXPECT_NEAR(d.volumetric_radius(), std::cbrt(3 * g.Volume() / (4 * std::numbers::pi)), 1e-6);
        // The series stops at e⁸: short by up to 0.1 mm on these ellipsoids.
        EXPECT_NEAR(d.quarter_meridian(), g.QuarterMeridian(), 1.5e-4);
        // The approximation is short of the exact rectifying radius by below 1 µm here.
        EXPECT_NEAR(d.rectifying_radius(), g.QuarterMeridian() / (std::numbers::pi / 2), 2e-6);
    }
}

// A second check that does not depend on the linked library's quarter meridian: along a meridian
// the shortest path from equator to pole is the quarter meridian itself, so the solver's distance
// must agree.
TEST(Ellipsoid, QuarterMeridianAgainstGeodSolve) {
    for (const datum_ellipsoid& d : datum_ellipsoid::predefined()) {
        SCOPED_TRACE(d.name());
        const double s = geodsolve_quarter_meridian(d.a(), d.f());
        // Tested before the comparison, because NaN would fail EXPECT_NEAR and a missing tool
        // would look like a wrong result.
        if (std::isnan(s)) return OrvTest::SkipOrFailUnderCi("no GeodSolve (Debian package geographiclib-tools)");
        // The same tolerance as against the library, since the truncated series is again what
        // limits the agreement.
        EXPECT_NEAR(d.quarter_meridian(), s, 1.5e-4);
    }
}

}  // namespace
