#include "legacy_geodesy/Geodesic.h"

#include "legacy_geodesy/Ellipsoid.h"
#include "tests/legacy_geodesy/LegacyOracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace LegacyTest;

constexpr double kPi = std::numbers::pi;
constexpr double kDistanceTolerance = 1e-5;  // 0.01 mm
constexpr double kAzimuthTolerance = 1e-9;   // rad

struct Line {
    double lat1, lon1, lat2, lon2;  // degrees
    const char* kind;
};

// Latitudes and longitudes in radians carry a rounding of 1e-16 rad, which
// turns a line of s metres by about 1.4e-9 / s rad: the azimuths of lines of
// a few metres can be no closer than that.
double AzimuthTolerance(double distance) { return kAzimuthTolerance + 4e-9 / distance; }

// Azimuth difference the short way round, radians.
double AzimuthError(double ours, double oracleDegrees) {
    return std::fabs(std::remainder(ours - oracleDegrees * kDeg, 2.0 * kPi));
}

// Random lines of every length (end points uniform on the sphere, and
// short lines of 1 m to 100 km about random start points), with meridional,
// equatorial, trans-polar and nearly antipodal lines.
std::vector<Line> SampleLines() {
    std::mt19937 random(146);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto latitude = [&] { return std::asin(2.0 * unit(random) - 1.0) / kDeg; };
    auto longitude = [&] { return 360.0 * unit(random) - 180.0; };
    std::vector<Line> lines;
    for (int i = 0; i < 1200; ++i) lines.push_back({latitude(), longitude(), latitude(), longitude(), "random"});
    for (int i = 0; i < 600; ++i) {
        const double lat = latitude(), lon = longitude();
        const double span = std::pow(10.0, -5.0 + 4.0 * unit(random));  // about 1 m to 100 km
        const double bearing = 2.0 * kPi * unit(random);
        lines.push_back({lat, lon, std::clamp(lat + span * std::cos(bearing), -89.9, 89.9),
                         lon + span * std::sin(bearing), "short"});
    }
    for (int i = 0; i < 60; ++i) {
        const double lon = longitude();
        lines.push_back({latitude(), lon, latitude(), lon, "meridional"});
        lines.push_back({0.0, longitude() * 0.99, 0.0, longitude() * 0.99, "equatorial"});
        // Over a pole: the second point on the opposite meridian.
        const double lat = 45.0 + 44.0 * unit(random);
        lines.push_back({lat, lon, 45.0 + 44.0 * unit(random), lon + 180.0 - 1e-3 * unit(random), "trans-polar"});
        lines.push_back({-lat, lon, -(45.0 + 44.0 * unit(random)), lon - 180.0 + 1e-3 * unit(random), "trans-polar"});
        // Within a degree of the antipode.
        const double lat1 = 60.0 * unit(random) - 30.0;
        lines.push_back({lat1, lon, -lat1 + 2.0 * unit(random) - 1.0, lon + 179.0 + 0.99 * unit(random), "antipodal"});
    }
    // Lines the longitude iteration does not settle on, and lines ending
    // next to a pole, where the reduced latitude was once left unconverted.
    lines.push_back({0.0, 0.0, 0.0, 179.9, "antipodal"});
    lines.push_back({0.0, 0.0, 0.5, 179.5, "antipodal"});
    lines.push_back({0.0, 0.0, -0.5, -179.5, "antipodal"});
    lines.push_back({10.0, 20.0, -10.2, -160.3, "antipodal"});
    lines.push_back({89.9995, 10.0, 45.0, 30.0, "near pole"});
    lines.push_back({-30.0, 10.0, -89.99985, 130.0, "near pole"});
    return lines;
}

class GeodesicOracle : public ::testing::TestWithParam<EllipsoidCase> {};

TEST_P(GeodesicOracle, InverseMatchesGeodSolve) {
    if (!RequireTool("GeodSolve", "geographiclib-tools")) return;
    const EllipsoidCase& e = GetParam();
    const CEllipsoid ellipsoid = MakeEllipsoid(e);
    const std::vector<Line> lines = SampleLines();
    std::string input;
    for (const Line& l : lines)
        input += Number(l.lat1) + " " + Number(l.lon1) + " " + Number(l.lat2) + " " + Number(l.lon2) + "\n";
    const auto rows = OrvTest::RunToolOnLines("GeodSolve -i -p 9" + GeographicLibEllipsoid(e), input);
    ASSERT_EQ(rows.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        ASSERT_EQ(rows[i].size(), 3u);
        double s = 0, az12 = 0, az21 = 0;
        GeodesicInverse(ellipsoid, l.lat1 * kDeg, l.lon1 * kDeg, l.lat2 * kDeg, l.lon2 * kDeg, kGeodesicTolerance, s,
                        az12, az21);
        SCOPED_TRACE(std::string(l.kind) + " line " + std::to_string(i) + ": " + Number(l.lat1) + " " +
                     Number(l.lon1) + " to " + Number(l.lat2) + " " + Number(l.lon2));
        EXPECT_NEAR(s, rows[i][2], kDistanceTolerance);
        // Azimuths of a line from or to a pole are a matter of convention. An
        // equatorial line beyond (1 - f) pi has two shortest lines, mirrored in
        // the equator.
        if (std::fabs(l.lat1) < 89.999 && std::fabs(l.lat2) < 89.999) {
            const bool mirrored = l.lat1 == 0.0 && l.lat2 == 0.0 && AzimuthError(az12, rows[i][0]) > 1e-3;
            const double tolerance = AzimuthTolerance(rows[i][2]);
            EXPECT_LT(AzimuthError(az12, mirrored ? 180.0 - rows[i][0] : rows[i][0]), tolerance);
            EXPECT_LT(AzimuthError(az21, mirrored ? -rows[i][1] : rows[i][1] + 180.0), tolerance);
        }
    }
}

TEST_P(GeodesicOracle, DirectMatchesGeodSolve) {
    if (!RequireTool("GeodSolve", "geographiclib-tools")) return;
    const EllipsoidCase& e = GetParam();
    const CEllipsoid ellipsoid = MakeEllipsoid(e);
    // Azimuths and distances of every kind of line, from random starts and
    // along and across the meridians and the equator, over the poles too.
    struct Start {
        double lat, lon, azimuth, distance;
    };
    std::mt19937 random(1460);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Start> starts;
    for (int i = 0; i < 1500; ++i)
        starts.push_back({std::asin(2.0 * unit(random) - 1.0) / kDeg, 360.0 * unit(random) - 180.0,
                          360.0 * unit(random), std::pow(10.0, 7.3 * unit(random))});
    for (double distance : {1.0, 1e3, 1e5, 5e6, 1.5e7, 1.99e7}) {
        for (double azimuth : {0.0, 90.0, 180.0, 270.0, 33.0}) starts.push_back({0.0, 12.0, azimuth, distance});
        starts.push_back({60.0, -45.0, 0.0, distance});
        starts.push_back({-60.0, 100.0, 180.0, distance});
    }
    std::string input;
    for (const Start& s : starts)
        input += Number(s.lat) + " " + Number(s.lon) + " " + Number(s.azimuth) + " " + Number(s.distance) + "\n";
    const auto rows = OrvTest::RunToolOnLines("GeodSolve -p 9" + GeographicLibEllipsoid(e), input);
    ASSERT_EQ(rows.size(), starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const Start& s = starts[i];
        ASSERT_EQ(rows[i].size(), 3u);
        double lat2 = 0, lon2 = 0, az21 = 0;
        GeodesicDirect(ellipsoid, s.lat * kDeg, s.lon * kDeg, s.azimuth * kDeg, s.distance, kGeodesicTolerance, lat2,
                       lon2, az21);
        SCOPED_TRACE("line " + std::to_string(i) + ": " + Number(s.lat) + " " + Number(s.lon) + " azimuth " +
                     Number(s.azimuth) + " over " + Number(s.distance) + " m");
        const double north = (lat2 - rows[i][0] * kDeg) * e.a;
        const double east = std::remainder(lon2 - rows[i][1] * kDeg, 2.0 * kPi) * e.a * std::cos(lat2);
        EXPECT_LT(std::hypot(north, east), kDistanceTolerance);
        if (std::fabs(rows[i][0]) < 89.999) {
            EXPECT_LT(AzimuthError(az21, rows[i][2] + 180.0), AzimuthTolerance(s.distance));
        }
        EXPECT_LE(std::fabs(lon2), kPi);
    }
}

INSTANTIATE_TEST_SUITE_P(Ellipsoids, GeodesicOracle, ::testing::Values(kWgs84, kInternational1924),
                         [](const auto& info) { return std::string(info.param.a == kWgs84.a ? "Wgs84" : "International1924"); });

// The longitude iteration on the auxiliary sphere swings without settling
// near the antipode; such a line must still get its true length (GeodSolve
// on WGS 84), not the last swing's.
TEST(GeodesicInverse, NearlyAntipodalLinesGetTheirTrueLength) {
    const CEllipsoid wgs84 = MakeEllipsoid(kWgs84);
    struct Row {
        double lat2, lon2, distance, azimuth1;
    } rows[] = {
        {0.0, 179.9, 20003008.421509411, 9.54567269473891},
        {0.5, 179.5, 19936288.578965314, 25.67187286829188},
    };
    for (const Row& r : rows) {
        double s = 0, az12 = 0, az21 = 0;
        GeodesicInverse(wgs84, 0.0, 0.0, r.lat2 * kDeg, r.lon2 * kDeg, kGeodesicTolerance, s, az12, az21);
        EXPECT_NEAR(s, r.distance, kDistanceTolerance) << r.lat2 << " " << r.lon2;
        // (0, 0) to (0, 179.9) has two shortest lines, mirrored in the equator.
        const double azimuth = az12 / kDeg;
        EXPECT_NEAR(std::min(std::fabs(azimuth - r.azimuth1), std::fabs(azimuth - (180.0 - r.azimuth1))), 0.0, 1e-7)
            << r.lat2 << " " << r.lon2;
    }
}

TEST(GeodesicInverse, EquatorAndMeridianArcs) {
    const CEllipsoid wgs84 = MakeEllipsoid(kWgs84);
    double s = 0, az12 = 0, az21 = 0;
    GeodesicInverse(wgs84, 0.0, 0.0, 0.0, 1.0 * kDeg, kGeodesicTolerance, s, az12, az21);
    EXPECT_NEAR(s, kWgs84.a * kPi / 180.0, 1e-6);
    EXPECT_NEAR(az12, kPi / 2.0, 1e-12);
    EXPECT_NEAR(az21, 3.0 * kPi / 2.0, 1e-12);
    // Northwards and southwards along one meridian: azimuths 0 and pi.
    GeodesicInverse(wgs84, 10.0 * kDeg, 5.0 * kDeg, 50.0 * kDeg, 5.0 * kDeg, kGeodesicTolerance, s, az12, az21);
    EXPECT_EQ(az12, 0.0);
    EXPECT_EQ(az21, kPi);
    GeodesicInverse(wgs84, 50.0 * kDeg, 5.0 * kDeg, 10.0 * kDeg, 5.0 * kDeg, kGeodesicTolerance, s, az12, az21);
    EXPECT_EQ(az12, kPi);
    EXPECT_EQ(az21, 0.0);
}

// A meridian line runs on over the pole onto the opposite meridian; one
// that stops short of the pole stays on its own meridian.
TEST(GeodesicDirect, MeridianLinesContinueOverThePole) {
    const CEllipsoid wgs84 = MakeEllipsoid(kWgs84);
    struct Row {
        double lat1, lon1, azimuth, distance;
        double lat2, lon2, back;  // degrees (GeodSolve: 89.99 0 0 5000)
    } rows[] = {
        {89.99, 0.0, 0.0, 5000.0, 89.96523482980312, 180.0, 0.0},
        {89.99, 30.0, 0.0, 1000.0, 89.99895303403157, 30.0, 180.0},
        {-89.99, -170.0, 180.0, 5000.0, -89.96523482980312, 10.0, 180.0},
    };
    for (const Row& r : rows) {
        double lat2 = 0, lon2 = 0, back = 0;
        GeodesicDirect(wgs84, r.lat1 * kDeg, r.lon1 * kDeg, r.azimuth * kDeg, r.distance, kGeodesicTolerance, lat2,
                       lon2, back);
        EXPECT_NEAR(lat2 / kDeg, r.lat2, 1e-10) << r.lat1 << " " << r.distance;
        EXPECT_NEAR(std::fabs(std::remainder(lon2 / kDeg - r.lon2, 360.0)), 0.0, 1e-9) << r.lat1 << " " << r.distance;
        EXPECT_NEAR(back / kDeg, r.back, 1e-9) << r.lat1 << " " << r.distance;
    }
}

TEST(GeodesicDirect, ThenInverseGivesTheDistanceBack) {
    const CEllipsoid e = MakeEllipsoid(kInternational1924);
    for (double azimuth : {0.3, 1.7, 3.0, 4.4, 6.1}) {
        double lat2 = 0, lon2 = 0, back = 0, s = 0, az12 = 0, az21 = 0;
        GeodesicDirect(e, 0.7, -1.1, azimuth, 1e6, kGeodesicTolerance, lat2, lon2, back);
        GeodesicInverse(e, 0.7, -1.1, lat2, lon2, kGeodesicTolerance, s, az12, az21);
        EXPECT_NEAR(s, 1e6, 1e-4);
        EXPECT_NEAR(az12, azimuth, 1e-11);
        EXPECT_NEAR(az21, back, 1e-11);
    }
}

TEST(GeodesicSeries, OtherModesGiveZero) {
    EXPECT_EQ(GeodesicSeries(2, 0.0067, 1.0034, 0.5, 0.1, 0.9, kGeodesicTolerance), 0.0);
    EXPECT_EQ(GeodesicSeries(-1, 0.0067, 1.0034, 0.5, 0.1, 0.9, kGeodesicTolerance), 0.0);
}

// The intersection of two lines: from each line's start, the azimuth to the
// result is the line's own azimuth (GeodSolve -i for both).
TEST(GeodesicIntersection, LiesOnBothLines) {
    if (!RequireTool("GeodSolve", "geographiclib-tools")) return;
    const CEllipsoid wgs84 = MakeEllipsoid(kWgs84);
    struct Case {
        double a[2], b[2], c[2], d[2];  // degrees
        int f1, f2;
        double guess[2];
    } cases[] = {
        {{52.0, 4.0}, {53.0, 6.0}, {52.0, 6.0}, {53.5, 4.5}, 1, 1, {52.5, 5.0}},
        // A line heading north, its azimuth next to both 0 and 2 pi.
        {{50.0, 3.0}, {56.0, 3.0001}, {53.0, 1.0}, {52.0, 6.0}, 1, 1, {52.8, 2.9}},
        {{-33.0, 150.0}, {-35.0, 152.0}, {-36.0, 149.0}, {-32.0, 153.0}, -1, 1, {-34.0, 151.0}},
        {{10.0, -60.0}, {20.0, -40.0}, {25.0, -60.0}, {5.0, -45.0}, 1, -1, {14.0, -52.0}},
    };
    std::string input;
    std::vector<std::array<double, 2>> results;
    for (const Case& c : cases) {
        double lat = c.guess[0] * kDeg, lon = c.guess[1] * kDeg;
        EXPECT_EQ(GeodesicIntersection(wgs84, c.a[0] * kDeg, c.a[1] * kDeg, c.b[0] * kDeg, c.b[1] * kDeg,
                                       c.c[0] * kDeg, c.c[1] * kDeg, c.d[0] * kDeg, c.d[1] * kDeg, lat, lon, c.f1, c.f2),
                  0);
        results.push_back({lat / kDeg, lon / kDeg});
        const double* s1 = c.f1 > 0 ? c.a : c.b;
        const double* e1 = c.f1 > 0 ? c.b : c.a;
        const double* s2 = c.f2 > 0 ? c.c : c.d;
        const double* e2 = c.f2 > 0 ? c.d : c.c;
        auto line = [&](const double* from, double toLat, double toLon) {
            input += Number(from[0]) + " " + Number(from[1]) + " " + Number(toLat) + " " + Number(toLon) + "\n";
        };
        line(s1, e1[0], e1[1]);
        line(s1, lat / kDeg, lon / kDeg);
        line(s2, e2[0], e2[1]);
        line(s2, lat / kDeg, lon / kDeg);
    }
    const auto rows = OrvTest::RunToolOnLines("GeodSolve -i -p 9", input);
    ASSERT_EQ(rows.size(), 4 * std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        EXPECT_LT(AzimuthError(rows[4 * i + 1][0] * kDeg, rows[4 * i][0]), kAzimuthTolerance);
        EXPECT_LT(AzimuthError(rows[4 * i + 3][0] * kDeg, rows[4 * i + 2][0]), kAzimuthTolerance);
    }
}

TEST(SphericalInverse, SameMeridianAndGeneralCase) {
    double sigma = 0, az12 = 0, az21 = 0;
    SphericalInverse(0.2, 1.0, 0.5, 1.0, sigma, az12, az21);
    EXPECT_DOUBLE_EQ(sigma, 0.3);
    EXPECT_EQ(az12, 0.0);
    EXPECT_EQ(az21, kPi);
    // A quarter of the equator eastwards.
    SphericalInverse(0.0, 0.0, 0.0, kPi / 2.0, sigma, az12, az21);
    EXPECT_NEAR(sigma, kPi / 2.0, 1e-15);
    EXPECT_NEAR(az12, kPi / 2.0, 1e-15);
    EXPECT_NEAR(az21, 3.0 * kPi / 2.0, 1e-15);
}

}  // namespace
