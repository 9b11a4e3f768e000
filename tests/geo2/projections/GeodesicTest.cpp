// The geodesic problems against GeographicLib's GeodSolve and RhumbSolve,
// run once per batch over a fixed-seed sample of lines.

#include "geo2/projections/Geodesic.h"

#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/MissingFixture.h"
#include "tests/support/ToolOracle.h"

namespace Orv::geo2 {
namespace {

constexpr double deg = std::numbers::pi / 180.0;
constexpr double micrometre = 1e-6;
// 1e-5 arc seconds.
constexpr double azimuth_tolerance = 1e-5 / 3600.0 * deg;
// A point in radians carries about 1e-9 m of rounding, which turns the
// azimuth of a line of length s by up to that over s.
constexpr double position_rounding = 4e-9;

const ellipsoid wgs84(6378137.0, 298.257223563);
const ellipsoid earth_sphere = ellipsoid::from_axes(6371000.0, 6371000.0);

struct line_case {
    double lat1, lon1, lat2, lon2;  // degrees
};

std::string number(double x) {
    // Fixed notation: the tools read an 'e' as the east hemisphere.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17f", x);
    return buffer;
}

std::string ellipsoid_option(const ellipsoid& e) {
    return " -e " + number(e.a()) + " " + number(e.f());
}

double angle_difference(double a, double b) { return std::fabs(normalize_minus_pi_pi(a - b)); }

bool have_tool(const char* tool) {
    if (OrvTest::ToolAvailable(tool)) return true;
    OrvTest::SkipOrFailUnderCi(std::string("no ") + tool + " (Debian package geographiclib-tools)");
    return false;
}

std::vector<line_case> random_lines(unsigned seed, int count) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    auto lat = [&] { return std::asin(u(rng)) / deg; };
    auto lon = [&] { return 180.0 * u(rng); };
    std::vector<line_case> lines;
    for (int i = 0; i < count; ++i) {
        const double la1 = lat(), lo1 = lon();
        switch (i % 6) {
            case 0:
            case 1: lines.push_back({la1, lo1, lat(), lon()}); break;
            case 2: {  // meridional, over the pole or not
                const bool over = u(rng) > 0.0;
                lines.push_back({la1, lo1, lat(), over ? lo1 + 180.0 : lo1});
                break;
            }
            case 3: lines.push_back({0.0, lo1, 0.0, lon()}); break;  // equatorial
            case 4: {  // below 1 m
                const double r = 9e-6 * std::fabs(u(rng));
                const double t = std::numbers::pi * u(rng);
                lines.push_back({la1, lo1, la1 + r * std::cos(t), lo1 + r * std::sin(t)});
                break;
            }
            default:  // near-antipodal
                lines.push_back({la1, lo1, -la1 + 0.5 * u(rng), lo1 + 180.0 + 0.5 * u(rng)});
                break;
        }
        if (lines.back().lat2 > 90.0 || lines.back().lat2 < -90.0) lines.back().lat2 = la1;
    }
    return lines;
}

// GeodSolve -i: azi1 azi2 s12 per line.
std::vector<std::vector<double>> oracle_inverse(const ellipsoid& e, const std::vector<line_case>& lines) {
    std::string input;
    for (const line_case& l : lines)
        input += number(l.lat1) + " " + number(l.lon1) + " " + number(l.lat2) + " " + number(l.lon2) + "\n";
    return OrvTest::RunToolOnLines("GeodSolve -i -p 9" + ellipsoid_option(e), input);
}

bool exactly_antipodal(const line_case& l) {
    return l.lat1 == -l.lat2 && std::fabs(normalize_minus_pi_pi((l.lon2 - l.lon1) * deg)) == std::numbers::pi;
}

void check_inverse_and_direct(const ellipsoid& e, unsigned seed) {
    const std::vector<line_case> lines = random_lines(seed, 10000);
    const auto inv = oracle_inverse(e, lines);
    ASSERT_EQ(inv.size(), lines.size()) << "GeodSolve -i gave no answer";
    std::string direct_input;
    double worst_s = 0.0, worst_az = 0.0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const line_case& l = lines[i];
        const geodesic_line g =
            geodesic_inverse(e, {l.lon1 * deg, l.lat1 * deg}, {l.lon2 * deg, l.lat2 * deg});
        const double s = inv[i][2];
        EXPECT_TRUE(g.azimuth >= 0.0 && g.azimuth < 2.0 * std::numbers::pi) << i << ": " << g.azimuth;
        EXPECT_NEAR(g.distance, s, micrometre) << "kind " << i % 6 << ": " << l.lat1 << " " << l.lon1 << " " << l.lat2 << " " << l.lon2;
        worst_s = std::max(worst_s, std::fabs(g.distance - s));
        if (s > 0.0 && !exactly_antipodal(l)) {
            double d = angle_difference(g.azimuth, inv[i][0] * deg);
            // Between two equator points the line and its mirror image are
            // equally short.
            if (l.lat1 == 0.0 && l.lat2 == 0.0)
                d = std::min(d, angle_difference(g.azimuth, std::numbers::pi - inv[i][0] * deg));
            EXPECT_LE(d, azimuth_tolerance + position_rounding / s)
                << l.lat1 << " " << l.lon1 << " " << l.lat2 << " " << l.lon2 << " s " << s;
            if (s > 1000.0) worst_az = std::max(worst_az, d);
        }
        direct_input += number(l.lat1) + " " + number(l.lon1) + " " + number(inv[i][0]) + " " + number(s) + "\n";
    }
    const auto dir = OrvTest::RunToolOnLines("GeodSolve -p 9" + ellipsoid_option(e), direct_input);
    ASSERT_EQ(dir.size(), lines.size()) << "GeodSolve gave no answer";
    double worst_end = 0.0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const line_case& l = lines[i];
        const geodesic_point q = geodesic_direct(e, {l.lon1 * deg, l.lat1 * deg}, inv[i][2], inv[i][0] * deg);
        // Both end points to geocentric-free ground distance: the tool's
        // own line between them.
        const double dn = (q.latitude - dir[i][0] * deg) * e.a();
        const double de = angle_difference(q.longitude, dir[i][1] * deg) * e.a() * std::cos(q.latitude);
        const double miss = std::hypot(dn, de);
        EXPECT_LE(miss, micrometre) << l.lat1 << " " << l.lon1 << " az " << inv[i][0] << " s " << inv[i][2];
        worst_end = std::max(worst_end, miss);
    }
    ::testing::Test::RecordProperty("worst_distance_m", number(worst_s));
    ::testing::Test::RecordProperty("worst_azimuth_rad_above_1km", number(worst_az));
    ::testing::Test::RecordProperty("worst_direct_end_m", number(worst_end));
}

TEST(GeodesicOracle, InverseAndDirectOnWgs84) {
    if (!have_tool("GeodSolve")) return;
    check_inverse_and_direct(wgs84, 81);
}

TEST(GeodesicOracle, InverseAndDirectOnSphere) {
    if (!have_tool("GeodSolve")) return;
    check_inverse_and_direct(earth_sphere, 82);
}

// Lines on which the longitude iteration does not settle in 20 rounds: off
// the equator by Newton on the azimuth, on it by aiming the direct problem;
// each meets the oracle.
TEST(GeodesicOracle, UnsettledLongitudeIterationIsSolved) {
    const std::vector<line_case> lines = {
        {0.0, 0.0, 0.01, 179.99}, {0.0, 0.0, 0.5, 179.5},  {0.0, 0.0, 0.0, 179.5}, {0.0, 0.0, 0.0, 179.7},
        {0.0, 0.0, 0.0, 179.9},   {0.0, 10.0, 0.0, -170.2}, {30.0, 0.0, -30.05, 179.8},
    };
    // GeodSolve -i -p 9 for the first line, kept so that it runs without the tool.
    const geodesic_line first = geodesic_inverse(wgs84, {0.0, 0.0}, {179.99 * deg, 0.01 * deg});
    EXPECT_NEAR(first.distance, 20002816.635, 1e-3);
    EXPECT_NEAR(first.azimuth / deg, 0.93482, 1e-5);
    if (!have_tool("GeodSolve")) return;
    const auto inv = oracle_inverse(wgs84, lines);
    ASSERT_EQ(inv.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const line_case& l = lines[i];
        const geodesic_line g =
            geodesic_inverse(wgs84, {l.lon1 * deg, l.lat1 * deg}, {l.lon2 * deg, l.lat2 * deg});
        EXPECT_NEAR(g.distance, inv[i][2], micrometre) << i;
        double d = angle_difference(g.azimuth, inv[i][0] * deg);
        if (l.lat1 == 0.0 && l.lat2 == 0.0)
            d = std::min(d, angle_difference(g.azimuth, std::numbers::pi - inv[i][0] * deg));
        EXPECT_LE(d, azimuth_tolerance) << i;
    }
}

// Long lines of 19,000 to 20,003 km from a fixed-seed sample, as the bench
// draws them (the end from a random start, length and azimuth), and ends
// within 0.5° and 0.01° of the antipode: the astroid's first azimuth and the
// bracketed Newton on it give the oracle's length and azimuth.
TEST(GeodesicOracle, NearAntipodalLinesMatch) {
    if (!have_tool("GeodSolve")) return;
    std::mt19937_64 rng(183);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<line_case> lines;
    for (int i = 0; i < 600; ++i) {
        const double lat1 = std::asin(2.0 * u(rng) - 1.0) / deg, lon1 = 360.0 * u(rng) - 180.0;
        if (i % 3 == 0) {
            const double s = 1.9e7 + 1.003e6 * u(rng), azimuth = 2.0 * std::numbers::pi * u(rng);
            const geodesic_point q = geodesic_direct(wgs84, {lon1 * deg, lat1 * deg}, s, azimuth);
            lines.push_back({lat1, lon1, q.latitude / deg, q.longitude / deg});
        } else {
            const double spread = i % 3 == 1 ? 0.5 : 0.01;
            const double lat2 = std::clamp(-lat1 + spread * (2.0 * u(rng) - 1.0), -90.0, 90.0);
            lines.push_back({lat1, lon1, lat2, lon1 + 180.0 + spread * (2.0 * u(rng) - 1.0)});
        }
    }
    const auto inv = oracle_inverse(wgs84, lines);
    ASSERT_EQ(inv.size(), lines.size()) << "GeodSolve -i gave no answer";
    double worst_s = 0.0, worst_az = 0.0, shortest = 1e9;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const line_case& l = lines[i];
        const geodesic_line g = geodesic_inverse(wgs84, {l.lon1 * deg, l.lat1 * deg}, {l.lon2 * deg, l.lat2 * deg});
        const double s = inv[i][2];
        shortest = std::min(shortest, s);
        EXPECT_TRUE(g.azimuth >= 0.0 && g.azimuth < 2.0 * std::numbers::pi) << i << ": " << g.azimuth;
        EXPECT_NEAR(g.distance, s, micrometre) << l.lat1 << " " << l.lon1 << " " << l.lat2 << " " << l.lon2;
        const double d = angle_difference(g.azimuth, inv[i][0] * deg);
        EXPECT_LE(d, azimuth_tolerance + position_rounding / s)
            << l.lat1 << " " << l.lon1 << " " << l.lat2 << " " << l.lon2 << " s " << s;
        worst_s = std::max(worst_s, std::fabs(g.distance - s));
        worst_az = std::max(worst_az, d);
    }
    EXPECT_GT(shortest, 1.9e7 - 1.0) << "the sample is of long lines";
    RecordProperty("worst_distance_m", number(worst_s));
    RecordProperty("worst_azimuth_rad", number(worst_az));
}

// Lines over a pole start due north or due south: the azimuth comes out of
// atan2 as a tiny negative angle, which must fold to 0, not to 2π.
TEST(GeodesicOracle, AzimuthOverThePoleIsInRange) {
    const std::vector<line_case> lines = {
        {45.0, 0.0, 45.0, 180.0},   {89.0, 0.0, 89.0, 180.0},    {-45.0, 0.0, -45.0, 180.0},
        {60.0, -30.0, 60.0, 150.0}, {-89.0, 10.0, -89.0, -170.0}, {1.0, 0.0, 1.0, 180.0},
        {45.0, 180.0, 45.0, 0.0},   {30.0, 90.0, 30.0, -90.0},
    };
    const auto check = [](const line_case& l, double oracle_azimuth_deg) {
        const geodesic_line g = geodesic_inverse(wgs84, {l.lon1 * deg, l.lat1 * deg}, {l.lon2 * deg, l.lat2 * deg});
        EXPECT_GE(g.azimuth, 0.0) << l.lat1 << " " << l.lon1;
        EXPECT_LT(g.azimuth, 2.0 * std::numbers::pi) << l.lat1 << " " << l.lon1;
        EXPECT_LE(angle_difference(g.azimuth, oracle_azimuth_deg * deg), azimuth_tolerance) << l.lat1 << " " << l.lon1;
    };
    // GeodSolve -i -p 9 for the first two, kept so that they run without the tool.
    check(lines[0], 0.0);
    check(lines[1], 0.0);
    if (!have_tool("GeodSolve")) return;
    const auto inv = oracle_inverse(wgs84, lines);
    ASSERT_EQ(inv.size(), lines.size()) << "GeodSolve -i gave no answer";
    for (std::size_t i = 0; i < lines.size(); ++i) check(lines[i], inv[i][0]);
    EXPECT_EQ(normalize_zero_two_pi(-1e-17), 0.0);
    EXPECT_EQ(normalize_zero_two_pi(-0.0), 0.0);
    EXPECT_TRUE(std::isnan(normalize_zero_two_pi(std::nan(""))));
}

// Ends within 2e-5 rad of a pole: each is converted to the auxiliary sphere
// and back as it is (not taken as its own reduced latitude, which moved it
// 0.37 m), and a meridional direct line that ends short of the pole ends
// there, not on it.
TEST(GeodesicOracle, NextToThePoles) {
    const std::vector<line_case> lines = {
        {89.999, 0.0, 89.999, 180.0},   {89.9995, 10.0, 89.9999, -100.0}, {-89.99999, 30.0, -89.9991, 31.0},
        {89.9999, 0.0, 45.0, 20.0},     {90.0, 0.0, 89.9995, 50.0},       {-89.9995, 0.0, 10.0, 170.0},
        {-90.0, 0.0, 89.99999, 120.0},
    };
    // GeodSolve -i -p 9 for the first line, kept so that it runs without the tool.
    EXPECT_NEAR(geodesic_inverse(wgs84, {0.0, 89.999 * deg}, {std::numbers::pi, 89.999 * deg}).distance, 223.388,
                1e-3);
    struct direct_case {
        double lat1, lon1, azimuth, s;  // degrees, metres
    };
    // From 89.99° the pole is 1116.9 m north: ends 126 m and 1 m short of it,
    // and beyond it.
    const std::vector<direct_case> directs = {
        {89.99, 5.0, 0.0, 990.9}, {89.99, 5.0, 0.0, 1115.9}, {-89.99, -40.0, 180.0, 990.9},
        {89.9999, 0.0, 180.0, 5.0}, {89.99, 5.0, 0.0, 1300.0},
    };
    if (!have_tool("GeodSolve")) return;
    const auto inv = oracle_inverse(wgs84, lines);
    ASSERT_EQ(inv.size(), lines.size()) << "GeodSolve -i gave no answer";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const line_case& l = lines[i];
        const geodesic_line g = geodesic_inverse(wgs84, {l.lon1 * deg, l.lat1 * deg}, {l.lon2 * deg, l.lat2 * deg});
        EXPECT_NEAR(g.distance, inv[i][2], micrometre) << i;
    }
    std::string input;
    for (const direct_case& d : directs)
        input += number(d.lat1) + " " + number(d.lon1) + " " + number(d.azimuth) + " " + number(d.s) + "\n";
    const auto dir = OrvTest::RunToolOnLines("GeodSolve -p 9" + ellipsoid_option(wgs84), input);
    ASSERT_EQ(dir.size(), directs.size()) << "GeodSolve gave no answer";
    for (std::size_t i = 0; i < directs.size(); ++i) {
        const direct_case& d = directs[i];
        const geodesic_point q = geodesic_direct(wgs84, {d.lon1 * deg, d.lat1 * deg}, d.s, d.azimuth * deg);
        const double dn = (q.latitude - dir[i][0] * deg) * wgs84.a();
        const double de = angle_difference(q.longitude, dir[i][1] * deg) * wgs84.a() * std::cos(q.latitude);
        EXPECT_LE(std::hypot(dn, de), micrometre) << i;
    }
}

// The same next to the poles over a fixed-seed sample, against
// GeographicLib's own Geodesic: lines from within 2e-5 rad of a pole to a
// point far off, next to it or on it, and meridional direct lines that end up to 200 m
// short of it (the 126 m of (89.99°, 5°) north over 990.9 m among them).
TEST(GeodesicOracle, NextToThePolesAgainstGeographicLib) {
    const GeographicLib::Geodesic oracle(wgs84.a(), wgs84.f());
    std::mt19937_64 rng(11107);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double band = 2e-5 / deg;
    auto near_pole = [&](double s) { return s * (90.0 - band * u(rng)); };
    double worst_inverse = 0.0, worst_direct = 0.0;
    for (int i = 0; i < 300; ++i) {
        const double s = i % 2 == 0 ? 1.0 : -1.0;
        const double lon1 = 360.0 * u(rng) - 180.0, lon2 = 360.0 * u(rng) - 180.0;
        const double lat1 = near_pole(s);
        // Far from the other pole: nearly antipodal lines are not treated specially.
        const double lat2 = i % 3 == 0 ? s * (150.0 * u(rng) - 60.0) : i % 3 == 1 ? near_pole(s) : s * 90.0;
        double s12 = 0.0, azi1 = 0.0, azi2 = 0.0;
        oracle.Inverse(lat1, lon1, lat2, lon2, s12, azi1, azi2);
        const geodesic_line g = geodesic_inverse(wgs84, {lon1 * deg, lat1 * deg}, {lon2 * deg, lat2 * deg});
        worst_inverse = std::max(worst_inverse, std::fabs(g.distance - s12));
        // Northwards (southwards) from up to 1° off the pole to short of it.
        const double start = s * (89.0 + 0.999 * u(rng));
        double to_pole = 0.0;
        oracle.Inverse(start, lon1, s * 90.0, lon1, to_pole, azi1, azi2);
        const double length = i == 0 ? 990.9 : to_pole - 200.0 * u(rng);
        const double azimuth = s > 0 ? 0.0 : 180.0;
        const double start_lat = i == 0 ? 89.99 : start, start_lon = i == 0 ? 5.0 : lon1;
        double lat_end = 0.0, lon_end = 0.0;
        oracle.Direct(start_lat, start_lon, azimuth, length, lat_end, lon_end);
        const geodesic_point q = geodesic_direct(wgs84, {start_lon * deg, start_lat * deg}, length, azimuth * deg);
        const double dn = (q.latitude - lat_end * deg) * wgs84.a();
        const double de = angle_difference(q.longitude, lon_end * deg) * wgs84.a() * std::cos(q.latitude);
        worst_direct = std::max(worst_direct, std::hypot(dn, de));
        if (i == 0) {
            RecordProperty("direct_990_9_latitude_deg", number(q.latitude / deg));
            EXPECT_LT(q.latitude, 90 * deg) << "the line ends 126 m short of the pole";
        }
    }
    RecordProperty("worst_inverse_m", number(worst_inverse));
    RecordProperty("worst_direct_m", number(worst_direct));
    EXPECT_LT(worst_inverse, micrometre);
    EXPECT_LT(worst_direct, micrometre);
    double s12 = 0.0;
    oracle.Inverse(89.999, 0.0, 89.999, 180.0, s12);
    const double ours = geodesic_inverse(wgs84, {0.0, 89.999 * deg}, {std::numbers::pi, 89.999 * deg}).distance;
    RecordProperty("inverse_89_999_m", number(ours));
    EXPECT_NEAR(ours, s12, micrometre);
}

TEST(RhumbOracle, InverseAndDirectOnSphere) {
    if (!have_tool("RhumbSolve")) return;
    const sphere s(6371000.0);
    std::mt19937_64 rng(83);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<line_case> lines;
    for (int i = 0; i < 400; ++i)
        lines.push_back({85.0 * u(rng), 180.0 * u(rng), 85.0 * u(rng), i % 8 == 0 ? 0.0 : 180.0 * u(rng)});
    for (line_case& l : lines)
        if (l.lon2 == 0.0) l.lon2 = l.lon1;  // along a meridian
    lines.push_back({40.0, 10.0, 40.0, 50.0});  // along a parallel
    std::string input, direct_input;
    for (const line_case& l : lines)
        input += number(l.lat1) + " " + number(l.lon1) + " " + number(l.lat2) + " " + number(l.lon2) + "\n";
    const auto inv = OrvTest::RunToolOnLines("RhumbSolve -i -p 9 -e 6371000 0", input);
    ASSERT_EQ(inv.size(), lines.size()) << "RhumbSolve -i gave no answer";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const line_case& l = lines[i];
        const geodesic_line g = rhumb_line_inverse(s, {l.lon1 * deg, l.lat1 * deg}, {l.lon2 * deg, l.lat2 * deg});
        // Off the parallels the length goes with Δφ/Δψ, which carries the
        // rounding of the two latitudes in radians.
        const double dphi = std::fabs(l.lat2 - l.lat1) * deg;
        const double rounding = dphi > 0.0 ? 4e-16 / dphi * inv[i][1] : 0.0;
        EXPECT_NEAR(g.distance, inv[i][1], micrometre + rounding) << i;
        EXPECT_LE(angle_difference(g.azimuth, inv[i][0] * deg), azimuth_tolerance) << i;
        direct_input += number(l.lat1) + " " + number(l.lon1) + " " + number(inv[i][0]) + " " + number(inv[i][1]) + "\n";
    }
    const auto dir = OrvTest::RunToolOnLines("RhumbSolve -p 9 -e 6371000 0", direct_input);
    ASSERT_EQ(dir.size(), lines.size()) << "RhumbSolve gave no answer";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const line_case& l = lines[i];
        const geodesic_point q = rhumb_line_direct(s, {l.lon1 * deg, l.lat1 * deg}, inv[i][1], inv[i][0] * deg);
        const double miss = std::hypot((q.latitude - dir[i][0] * deg) * s.radius(),
                                       angle_difference(q.longitude, dir[i][1] * deg) * s.radius() * std::cos(q.latitude));
        EXPECT_LE(miss, micrometre) << i;
    }
}

struct edge_case {
    const char* what;
    double got;
    double expected;
    double tolerance;
};

TEST(GeodesicEdges, TheListedEdges) {
    const geodesic_line north = great_circle_inverse({0.3, 0.1}, {0.3, 0.4});
    const geodesic_line south = great_circle_inverse({0.3, 0.4}, {0.3, 0.1});
    const geodesic_line same = geodesic_inverse(wgs84, {0.2, 0.7}, {0.2, 0.7});
    const geodesic_line on_sphere = geodesic_inverse(earth_sphere, {0.1, 0.2}, {1.1, -0.4});
    const geodesic_line unit = great_circle_inverse({0.1, 0.2}, {1.1, -0.4});
    const geodesic_point sphere_end = geodesic_direct(earth_sphere, {0.1, 0.2}, 1e6, 0.7);
    const geodesic_point unit_end = great_circle_direct({0.1, 0.2}, 1e6 / 6371000.0, 0.7);
    const geodesic_point pole = great_circle_direct({0.4, 89.9 * deg}, 0.1 * deg, 0.0);
    const geodesic_point beyond = great_circle_direct({0.4, 89.9 * deg}, 0.01, 0.0);
    const geodesic_point there = geodesic_direct(wgs84, {0.1, 0.5}, 4.0e6, 2.0);
    const geodesic_line back = geodesic_inverse(wgs84, {0.1, 0.5}, there);
    const geodesic_point along_equator = geodesic_direct(wgs84, {0.2, 0.0}, 1.0e6, std::numbers::pi / 2);
    const geodesic_line east = rhumb_line_inverse(sphere(6371000.0), {0.1, 0.6}, {0.3, 0.6});
    const geodesic_line west = rhumb_line_inverse(sphere(6371000.0), {0.3, 0.6}, {0.1, 0.6});
    const edge_case cases[] = {
        {"meridian northwards σ", north.distance, 0.3, 1e-15},
        {"meridian northwards α", north.azimuth, 0.0, 0.0},
        {"meridian southwards α", south.azimuth, std::numbers::pi, 0.0},
        {"identical points", same.distance, 0.0, 0.0},
        {"sphere distance", on_sphere.distance, 6371000.0 * unit.distance, 1e-9},
        {"sphere azimuth", on_sphere.azimuth, unit.azimuth, 0.0},
        {"sphere direct latitude", sphere_end.latitude, unit_end.latitude, 0.0},
        {"sphere direct longitude", sphere_end.longitude, unit_end.longitude, 0.0},
        {"pole latitude", pole.latitude, std::numbers::pi / 2, 0.0},
        {"pole longitude", pole.longitude, 0.4, 0.0},
        // Past the pole the line goes on down the opposite meridian.
        {"beyond the pole latitude", beyond.latitude, std::numbers::pi - 89.9 * deg - 0.01, 4e-15},
        {"beyond the pole longitude", beyond.longitude, 0.4 - std::numbers::pi, 1e-15},
        {"over the pole", geodesic_direct(wgs84, {0.4, 80.0 * deg}, 3.0e6, 0.0).latitude, 1.3, 0.2},
        {"direct then inverse distance", back.distance, 4.0e6, 1e-6},
        {"direct then inverse azimuth", back.azimuth, 2.0, azimuth_tolerance},
        // σ1 stays the start longitude: 1000 km of equator is 1e6/a rad of it
        // scaled by the series, and the latitude stays 0.
        {"equator latitude", along_equator.latitude, 0.0, 1e-15},
        {"equator longitude", along_equator.longitude, 0.2 + 1.0e6 / 6378137.0, 1e-15},
        {"parallel eastwards", east.azimuth, std::numbers::pi / 2, 0.0},
        {"parallel westwards", west.azimuth, 1.5 * std::numbers::pi, 0.0},
        {"isometric difference", isometric_latitude_difference(0.0, 0.5), std::asinh(std::tan(0.5)), 1e-15},
    };
    for (const edge_case& c : cases) EXPECT_NEAR(c.got, c.expected, c.tolerance) << c.what;
}

}  // namespace
}  // namespace Orv::geo2
