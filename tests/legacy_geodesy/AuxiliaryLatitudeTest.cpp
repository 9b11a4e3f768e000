#include "legacy_geodesy/AuxiliaryLatitude.h"

#include "legacy_geodesy/ConformalSphere.h"
#include "legacy_geodesy/Ellipsoid.h"
#include "tests/legacy_geodesy/LegacyOracle.h"

#include <GeographicLib/Ellipsoid.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace LegacyTest;

constexpr double kPi = std::numbers::pi;
constexpr double kRoundTrip = 1.6e-11;

// Near the poles the isometric and authalic latitudes are ill-conditioned
// (tan(pi/4 + phi/2) and asin near 1): 2e-16 / cos(phi) is what rounding
// alone gives.
double PolarRounding(double degrees) { return 2e-16 / std::cos(degrees * kDeg); }

std::vector<double> LatitudeGrid() {
    std::vector<double> grid;
    for (double d = -89.5; d <= 89.5; d += 2.75) grid.push_back(d);
    for (double d : {-89.99, -1e-5, 1e-5, 0.37, 89.99}) grid.push_back(d);
    return grid;
}

class AuxiliaryLatitudeOracle : public ::testing::TestWithParam<EllipsoidCase> {};

// Radii and auxiliary latitudes against GeographicLib's Ellipsoid class.
TEST_P(AuxiliaryLatitudeOracle, MatchesGeographicLib) {
    const EllipsoidCase& ec = GetParam();
    const CEllipsoid e = MakeEllipsoid(ec);
    const double ecc = std::sqrt(e.GetFirstEccentricitySquared());
    const GeographicLib::Ellipsoid oracle(ec.a, 1.0 / ec.inverseFlattening);
    for (double d : LatitudeGrid()) {
        SCOPED_TRACE(Number(d));
        const double phi = d * kDeg;
        const double s = std::sin(phi);
        EXPECT_NEAR(e.MeridianRadius(s), oracle.MeridionalCurvatureRadius(d), 1e-6);
        EXPECT_NEAR(e.PrimeVerticalRadius(s), oracle.TransverseCurvatureRadius(d), 1e-6);
        // V = N / (a^2 / b) scaled: N = (a^2 / b) / V.
        EXPECT_NEAR(ec.a * ec.a / e.GetSemiMinorAxis() / e.LatitudeFunctionV(std::cos(phi)),
                    oracle.TransverseCurvatureRadius(d), 1e-6);
        EXPECT_NEAR(ec.a / e.LatitudeFunctionW(s), oracle.TransverseCurvatureRadius(d), 1e-6);
        EXPECT_NEAR(IsometricLatitude(phi, ecc), oracle.IsometricLatitude(d) * kDeg, 1e-12 + PolarRounding(d));
        EXPECT_NEAR(ConformalLatitude(phi, ecc), oracle.ConformalLatitude(d) * kDeg, 1e-13);
        EXPECT_NEAR(AuthalicLatitude(phi, ecc, 0), oracle.AuthalicLatitude(d) * kDeg, 1e-13 + PolarRounding(d));
        // t = exp(-psi) of |phi|, continuous through the equator.
        EXPECT_NEAR(ConformalT(phi, ecc), std::exp(-std::fabs(oracle.IsometricLatitude(d) * kDeg)), 1e-12);
        EXPECT_NEAR(AuthalicQ(phi, ecc) / AuthalicQ(kPi / 2.0, ecc), std::sin(oracle.AuthalicLatitude(d) * kDeg),
                    1e-13);
    }
}

// The isometric latitude is the northing of a Mercator projection of scale 1
// over the semi-major axis: cct with +proj=merc.
TEST_P(AuxiliaryLatitudeOracle, IsometricLatitudeIsMercatorNorthing) {
    if (!RequireTool("cct", "proj-bin")) return;
    const EllipsoidCase& ec = GetParam();
    const double ecc = std::sqrt(FirstEccentricity(ec.inverseFlattening, true));
    std::string input;
    const std::vector<double> grid = LatitudeGrid();
    for (double d : grid) input += "7.5 " + Number(d) + " 0 0\n";
    const auto rows = OrvTest::RunToolOnLines(
        "cct -d 9 +proj=merc +k_0=1 +a=" + Number(ec.a) + " +rf=" + Number(ec.inverseFlattening), input);
    ASSERT_EQ(rows.size(), grid.size());
    for (std::size_t i = 0; i < grid.size(); ++i)
        EXPECT_NEAR(IsometricLatitude(grid[i] * kDeg, ecc), rows[i][1] / ec.a, 1e-12 + PolarRounding(grid[i])) << grid[i];
}

TEST_P(AuxiliaryLatitudeOracle, InversesReturnTheLatitude) {
    const double ecc = std::sqrt(FirstEccentricity(GetParam().inverseFlattening, true));
    for (double d : LatitudeGrid()) {
        const double phi = d * kDeg;
        EXPECT_NEAR(LatitudeFromConformal(ConformalLatitude(phi, ecc), ecc), phi, kRoundTrip) << d;
        EXPECT_NEAR(InverseIsometricLatitude(IsometricLatitude(phi, ecc), ecc), phi, kRoundTrip) << d;
        EXPECT_NEAR(LatitudeFromAuthalic(AuthalicLatitude(phi, ecc, 0), ecc, 0), phi, kRoundTrip) << d;
        EXPECT_NEAR(InverseIsometricLatitudeSphere(IsometricLatitudeSphere(phi)), phi, 1e-14) << d;
    }
    EXPECT_NEAR(LatitudeFromConformal(ConformalLatitude(1.2, ecc), ecc), 1.2, kRoundTrip);
}

INSTANTIATE_TEST_SUITE_P(Ellipsoids, AuxiliaryLatitudeOracle, ::testing::Values(kWgs84, kInternational1924),
                         [](const auto& info) { return std::string(info.param.a == kWgs84.a ? "Wgs84" : "International1924"); });

// The e^6 series of the authalic latitude against the exact form and the
// iteration on GRS 80: the terms left out are of order e^8, measured at most
// 2.1e-10 rad forward (near 65 degrees) and 2.5e-10 rad back (near 20
// degrees). Within 0.1 degree of a pole the exact forms themselves lose
// precision (q is flat there: 1e-16 in q is 1e-8 rad in latitude), so the
// comparison stops short of it.
TEST(AuthalicSeries, WithinItsTruncationOfTheExactForms) {
    const double ecc = std::sqrt(FirstEccentricity(298.257222101, true));
    double worstForward = 0.0, worstInverse = 0.0;
    for (double d = -89.9; d <= 89.9; d += 0.1) {
        const double phi = d * kDeg;
        worstForward = Worse(worstForward, std::fabs(AuthalicLatitude(phi, ecc, 6) - AuthalicLatitude(phi, ecc, 0)));
        worstInverse =
            Worse(worstInverse, std::fabs(LatitudeFromAuthalic(phi, ecc, 6) - LatitudeFromAuthalic(phi, ecc, 0)));
    }
    EXPECT_LT(worstForward, 2.2e-10);
    EXPECT_LT(worstInverse, 2.6e-10);
    // The series do differ: the method is not ignored.
    EXPECT_GT(worstForward, 1e-10);
    EXPECT_GT(worstInverse, 1e-10);
}

TEST(AuxiliaryLatitude, SmallArgumentsAndTheSphere) {
    const double ecc = 0.08181919;
    for (auto f : {IsometricLatitude, ConformalLatitude, InverseIsometricLatitude, LatitudeFromConformal})
        EXPECT_EQ(f(5e-9, ecc), 5e-9);
    EXPECT_EQ(IsometricLatitudeSphere(-5e-9), -5e-9);
    EXPECT_EQ(AuthalicLatitude(5e-9, ecc, 0), 5e-9);
    EXPECT_EQ(LatitudeFromAuthalic(-5e-9, ecc, 6), -5e-9);
    EXPECT_NEAR(ConformalT(0.0, ecc), 1.0, 1e-15);
    EXPECT_NEAR(ConformalT(-1e-12, ecc), 1.0, 1e-11);
    // On a sphere q is 2 sin(phi) and the authalic latitude is the latitude.
    EXPECT_DOUBLE_EQ(AuthalicQ(0.6, 0.0), 2.0 * std::sin(0.6));
    EXPECT_DOUBLE_EQ(AuthalicLatitude(0.6, 0.0, 0), 0.6);
    EXPECT_EQ(LatitudeFromAuthalic(0.6, 0.0, 0), 0.6);
}

TEST(ConformalSphere, ConstantsAndRoundTrip) {
    const CEllipsoid bessel = MakeEllipsoid(kBessel1841);
    const double phi0 = 52.15616055555555 * kDeg;
    const CConformalSphere sphere(&bessel, phi0, 0.0);
    const double s = std::sin(phi0);
    EXPECT_DOUBLE_EQ(sphere.Radius(), std::sqrt(bessel.MeridianRadius(s) * bessel.PrimeVerticalRadius(s)));
    EXPECT_DOUBLE_EQ(sphere.Exponent(),
                     std::sqrt(1.0 + bessel.GetSecondEccentricitySquared() * std::pow(std::cos(phi0), 4)));
    EXPECT_EQ(sphere.LongitudeConstant(), 0.0);
    EXPECT_DOUBLE_EQ(sphere.PrimeVerticalRadius(phi0), bessel.PrimeVerticalRadius(s));
    // The origin goes to the conformal origin latitude asin(sin(phi0) / n).
    double chi = 0, lambda = 0;
    sphere.ToSphere(phi0, 0.01, chi, lambda);
    EXPECT_NEAR(chi, std::asin(s / sphere.Exponent()), 1e-14);
    EXPECT_DOUBLE_EQ(lambda, 0.01 * sphere.Exponent());
    for (double d : {-60.0, -10.0, 0.5, 30.0, 50.0, 52.2, 53.0, 75.0, 89.0}) {
        double phi = 0, dLambda = 0;
        sphere.ToSphere(d * kDeg, -0.03, chi, lambda);
        sphere.FromSphere(chi, lambda, phi, dLambda);
        EXPECT_NEAR(phi, d * kDeg, kRoundTrip) << d;
        EXPECT_NEAR(dLambda, -0.03, 1e-15) << d;
    }
    // At the pole the latitude passes unchanged.
    sphere.ToSphere(kPi / 2.0, 0.0, chi, lambda);
    EXPECT_EQ(chi, kPi / 2.0);
}

}  // namespace
