/*
 * Checks the conversion between geographic and geocentric coordinates in both directions. Point
 * builders supply the input, a table of function pointers turns it into command lines for cct or
 * CartConvert, and the tests compare the answers with geographic_to_geocentric and
 * geocentric_to_geographic. Further tests need no tool: they use points built at a known height,
 * the shortcuts near axis and equator, a published example, and clones and inverses. Geographic
 * points hold longitude in x, latitude in y and height in z. The grid and the tools use degrees
 * while the library uses radians, so kDeg is applied wherever the two meet.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "geo2/grids/GeocentricPoint.h"
#include "geo2/items/DatumEllipsoid.h"
#include "geo2/projections/Geocentric.h"
#include "tests/support/MissingFixture.h"
#include "tests/support/ToolOracle.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;

constexpr double kDeg = std::numbers::pi / 180.0;
// In radians, about 0.13 mm on the ground at the equator. The oracle tests use it for longitudes
// too.
constexpr double kLatitudeTolerance = 2e-11;
constexpr double kHeightTolerance = 1e-4;

std::string number(double v) {
    // The longest "%.17g" result, with sign, point and a three-digit exponent, has 24 characters,
    // so 40 is enough. Seventeen significant digits let the tool read back exactly the same
    // double.
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// Longitude, latitude (degrees) and height over the whole globe, from just
// inside the poles, 100 m below the ellipsoid to 100 km above it.
std::vector<vertex<double>> geographic_grid() {
    // With 15 longitudes this makes 16 · 15 · 4 = 960 points. The added 0.37° runs them from
    // -179.63° to 170.37°, clear of ±180°, where two right answers could differ by a full turn.
    // Latitude -1e-4° lies about 11 m from the equatorial plane, well outside the 1 mm shortcut.
    const double latitudes[] = {-89.9, -85, -70, -55, -40, -25, -10, -1e-4, 0.5, 15, 30, 45, 60, 75, 88, 89.9};
    const double heights[] = {-100, 0, 1234.5, 100000};
    std::vector<vertex<double>> points;
    for (double lat : latitudes)
        for (int lon = -180; lon < 180; lon += 25)
            for (double h : heights) points.push_back({lon + 0.37, lat, h});
    return points;
}

// Geocentric points 1 mm to 10 m from the polar axis, on both sides, at
// heights from -100 m to 100 km over the pole.
std::vector<vertex<double>> polar_points(const ellipsoid& e) {
    const double distances[] = {0.001, 0.003, 0.01, 0.1, 1, 3.3, 10};
    const double heights[] = {-100, 0, 50, 100000};
    std::vector<vertex<double>> points;
    int k = 0;
    for (double d : distances)
        for (double h : heights)
            for (double sign : {1.0, -1.0}) {
                // The azimuth moves on by 0.7 rad for each point, which spreads the points around
                // the axis instead of lining them up on one meridian.
                const double az = 0.7 * ++k;
                points.push_back({d * std::cos(az), d * std::sin(az), sign * (e.b() + h)});
            }
    return points;
}

// One external tool and how to talk to it. The members are plain function pointers, so the lambdas
// in the table cannot capture anything; whatever they need has to come in as an argument.
struct oracle {
    const char* tool;
    const char* package;
    // The command for the ellipsoid and direction; lines in, lines out.
    std::string (*command)(const ellipsoid&, bool reverse);
    // One input line per point: geographic (degrees) or geocentric.
    std::string (*line)(const vertex<double>&, bool reverse);
    // The output row as (X, Y, Z) or (lon, lat, h) in degrees.
    vertex<double> (*read)(const std::vector<double>&, bool reverse);
    // The reverse height tolerance above 10 km: PROJ's one-step reverse
    // drifts by 0.1 mm at 100 km; GeographicLib's stays exact.
    double high_height_tolerance;
};

// The order matters: ReverseAgainstCartConvertWhereTheMethodChangesItsWay takes entry 1 by its
// index. The 0 that ends each cct line is the time coordinate.
const oracle kOracles[] = {
    {"cct", "proj-bin",
     [](const ellipsoid& e, bool reverse) {
         return std::string("cct -d 12 ") + (reverse ? "-I " : "") + "+proj=cart +a=" + number(e.a()) +
                " +rf=" + number(e.inverse_flattening());
     },
     [](const vertex<double>& p, bool) { return number(p.x) + " " + number(p.y) + " " + number(p.z) + " 0\n"; },
     [](const std::vector<double>& r, bool) { return vertex<double>{r[0], r[1], r[2]}; }, 3e-4},
    {"CartConvert", "geographiclib-tools",
     [](const ellipsoid& e, bool reverse) {
         return std::string("CartConvert -p 12 ") + (reverse ? "-r " : "") + "-e " + number(e.a()) + " " +
                number(e.f());
     },
     // CartConvert reads and writes latitude before longitude.
     [](const vertex<double>& p, bool reverse) {
         return reverse ? number(p.x) + " " + number(p.y) + " " + number(p.z) + "\n"
                        : number(p.y) + " " + number(p.x) + " " + number(p.z) + "\n";
     },
     [](const std::vector<double>& r, bool reverse) {
         return reverse ? vertex<double>{r[1], r[0], r[2]} : vertex<double>{r[0], r[1], r[2]};
     },
     kHeightTolerance},
};

// The oracle's answers for the points, one run; false (with the test
// skipped or failed) when the tool is missing.
bool run_oracle(const oracle& o, const ellipsoid& e, bool reverse, const std::vector<vertex<double>>& in,
                std::vector<vertex<double>>& out) {
    // All points go through a single run of the tool, since starting a process for each would be
    // slow.
    std::string input;
    for (const auto& p : in) input += o.line(p, reverse);
    const auto rows = OrvTest::RunToolOnLines(o.command(e, reverse), input);
    out.clear();
    for (const auto& r : rows) {
        // The read functions index r[0] to r[2], so a shorter row, such as an error message, ends
        // the comparison here.
        if (r.size() < 3) return false;
        out.push_back(o.read(r, reverse));
    }
    // Callers pair answer i with point i, so one lost or extra row makes the whole run unusable.
    return out.size() == in.size();
}

class GeocentricOracle : public ::testing::TestWithParam<oracle> {
protected:
    // gtest does not run the test body after a skip or a fatal failure in SetUp(), so the bodies
    // can rely on the tool being there.
    void SetUp() override {
        if (!OrvTest::ToolAvailable(GetParam().tool))
            return OrvTest::SkipOrFailUnderCi(std::string("no ") + GetParam().tool + " (Debian package " +
                                              GetParam().package + ")");
    }
};

TEST_P(GeocentricOracle, ForwardOnEveryCatalogueEllipsoid) {
    const auto grid = geographic_grid();
    for (const datum_ellipsoid& e : datum_ellipsoid::predefined()) {
        SCOPED_TRACE(e.name());
        std::vector<vertex<double>> expected;
        // The assertion also protects the loop below, which reads expected[i] for every grid
        // point.
        ASSERT_TRUE(run_oracle(GetParam(), e, false, grid, expected));
        const geographic_to_geocentric g(e);
        for (std::size_t i = 0; i < grid.size(); ++i) {
            vertex<double> xyz;
            g.apply(xyz, {grid[i].x * kDeg, grid[i].y * kDeg, grid[i].z});
            ASSERT_NEAR(xyz.x, expected[i].x, 1e-6) << i;
            ASSERT_NEAR(xyz.y, expected[i].y, 1e-6) << i;
            ASSERT_NEAR(xyz.z, expected[i].z, 1e-6) << i;
        }
    }
}

TEST_P(GeocentricOracle, ReverseOnEveryCatalogueEllipsoidAndNextToTheAxis) {
    for (const datum_ellipsoid& e : datum_ellipsoid::predefined()) {
        SCOPED_TRACE(e.name());
        // The forward conversion only supplies input here. An error in it would move a point, but
        // the tool and the reverse would still get the same moved point.
        const geographic_to_geocentric forward(e);
        std::vector<vertex<double>> points;
        for (const auto& p : geographic_grid()) {
            vertex<double> xyz;
            points.push_back(forward.apply(xyz, {p.x * kDeg, p.y * kDeg, p.z}));
        }
        const auto polar = polar_points(e);
        points.insert(points.end(), polar.begin(), polar.end());
        std::vector<vertex<double>> expected;
        ASSERT_TRUE(run_oracle(GetParam(), e, true, points, expected));
        const geocentric_to_geographic reverse(e);
        for (std::size_t i = 0; i < points.size(); ++i) {
            vertex<double> llh;
            reverse.apply(llh, points[i]);
            // Longitudes are compared without removing full turns, which relies on the input
            // staying clear of ±180°.
            ASSERT_NEAR(llh.x, expected[i].x * kDeg, kLatitudeTolerance) << i;
            ASSERT_NEAR(llh.y, expected[i].y * kDeg, kLatitudeTolerance) << i;
            // The looser limit of the tool applies only above 10 km. For cct a point at 100 km may
            // be off by 3e-4 m, while one at 1234.5 m must still agree to 1e-4 m.
            const double tolerance = llh.z > 10000 ? GetParam().high_height_tolerance : kHeightTolerance;
            ASSERT_NEAR(llh.z, expected[i].z, tolerance) << i;
        }
    }
}

// The tool name ends the test name, as in
// Tools/GeocentricOracle.ForwardOnEveryCatalogueEllipsoid/cct. gtest wants such names unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tools, GeocentricOracle, ::testing::ValuesIn(kOracles),
                         [](const auto& info) { return std::string(info.param.tool); });

// Fixed-seed geocentric points on each side of where the reverse changes
// its way: from 10 km below to 100 km above the ellipsoid (one unchecked
// round), across both edges of that shell (b − a/64 and a + a/32 from the
// centre) and across a/2, 1.1 mm to 10 m from the polar axis and from the
// equatorial plane, 100 km to a/2 from the centre, and 10,000 to 42,000 km
// up. Nearer the centre than about 60 km the iteration knowingly does not
// settle (GeocentricMethods.EdgeCasesOfTheIteration).
std::vector<vertex<double>> reverse_sample(const ellipsoid& e) {
    // Every lambda and loop below draws from this one generator, so adding, removing or reordering
    // a draw changes all the points after it.
    std::mt19937_64 random(18305);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const auto between = [&](double low, double high) { return low + (high - low) * 0.5 * (1.0 + unit(random)); };
    // Uniform in the logarithm, so each power of ten gets an equal share. Drawn evenly, about 90 %
    // of the distances from 0.0011 to 10 m would lie above 1 m. The lower bound must be positive.
    const auto log_between = [&](double low, double high) {
        return std::exp(between(std::log(low), std::log(high)));
    };
    const geographic_to_geocentric forward(e);
    std::vector<vertex<double>> points;
    const auto at_height = [&](double low, double high) {
        vertex<double> xyz;
        // The asin of a uniform number spreads the points evenly over the sphere's area, where a
        // uniform latitude would crowd them at the poles. The braces fix the order of the draws:
        // longitude, latitude, height.
        points.push_back(forward.apply(
            xyz, {std::numbers::pi * unit(random), std::asin(unit(random)), between(low, high)}));
    };
    const auto at_radius = [&](double r) {
        // s is the sine of the angle above the equatorial plane as seen from the centre, so the
        // point lies at distance r whatever its direction.
        const double s = unit(random), c = std::sqrt(1.0 - s * s), lon = std::numbers::pi * unit(random);
        points.push_back({r * c * std::cos(lon), r * c * std::sin(lon), r * s});
    };
    for (int i = 0; i < 120; ++i) at_height(-10000, 100000);
    for (int i = 0; i < 40; ++i) at_height(1e7, 4.2e7);
    for (int i = 0; i < 40; ++i) {
        const double d = log_between(0.0011, 10), az = std::numbers::pi * unit(random);
        // Odd and even i alternate between the poles. The distance starts at 1.1 mm because below
        // 1 mm the reverse takes the pole shortcut, which ShortcutsAndTheirEdges covers.
        points.push_back({d * std::cos(az), d * std::sin(az), (i % 2 ? 1 : -1) * (e.b() + between(-10000, 100000))});
    }
    for (int i = 0; i < 40; ++i) {
        const double r = e.a() + between(-10000, 100000), lon = std::numbers::pi * unit(random);
        // The same idea at the equator: Z stays beyond 1 mm, where the latitude is no longer
        // snapped to 0.
        points.push_back({r * std::cos(lon), r * std::sin(lon), (i % 2 ? 1 : -1) * log_between(0.0011, 10)});
    }
    // On WGS 84 the three radii are about 6257094, 6577454 and 3189069 m. The factor moves each
    // point by up to some 3 to 7 m, so points fall on both sides of each edge.
    for (double edge : {e.b() - e.a() / 64, e.a() * (1 + 1.0 / 32), e.a() / 2})
        for (int i = 0; i < 40; ++i) at_radius(edge * (1 + 1e-6 * unit(random)));
    for (int i = 0; i < 40; ++i) at_radius(log_between(1e5, e.a() / 2));
    return points;
}

TEST(GeocentricOracleSample, ReverseAgainstCartConvertWhereTheMethodChangesItsWay) {
    const oracle& exact = kOracles[1];
    if (!OrvTest::ToolAvailable(exact.tool))
        return OrvTest::SkipOrFailUnderCi(std::string("no ") + exact.tool + " (Debian package " + exact.package + ")");
    const datum_ellipsoid e = datum_ellipsoid::wgs_84();
    const auto points = reverse_sample(e);
    std::vector<vertex<double>> expected;
    ASSERT_TRUE(run_oracle(exact, e, true, points, expected));
    const geocentric_to_geographic reverse(e);
    for (std::size_t i = 0; i < points.size(); ++i) {
        vertex<double> llh;
        reverse.apply(llh, points[i]);
        // The full digits in the trace let a failing point be run again exactly.
        SCOPED_TRACE(testing::Message() << i << ": " << number(points[i].x) << " " << number(points[i].y) << " "
                                        << number(points[i].z));
        // The sample can fall next to ±180°, where one side may answer π and the other -π.
        // remainder() turns that difference of 2π into 0.
        EXPECT_NEAR(std::remainder(llh.x - expected[i].x * kDeg, 2 * std::numbers::pi), 0.0, kLatitudeTolerance);
        EXPECT_NEAR(llh.y, expected[i].y * kDeg, kLatitudeTolerance);
        EXPECT_NEAR(llh.z, expected[i].z, kHeightTolerance);
    }
}

const datum_ellipsoid& wgs84() {
    // Built on first use and alive until the program ends, so references to it can be kept.
    static const datum_ellipsoid e = datum_ellipsoid::wgs_84();
    return e;
}

TEST(GeocentricPoint, HeightNextToThePolarAxisStaysExact) {
    // Points built forward at a known latitude and height: the reverse must
    // give the height back where p / cos(latitude) - N cancels badly.
    const geographic_to_geocentric forward(wgs84());
    // The smallest distance is just over 1 mm, so the points pass the pole shortcut and reach the
    // general method.
    for (double d : {0.0011, 0.01, 0.1, 1.0, 10.0}) {
        for (double h : {-100.0, 0.0, 2000.0}) {
            SCOPED_TRACE(testing::Message() << "d " << d << " h " << h);
            // cos(lat) (N + h) = d.
            const double lat = std::acos(d / (wgs84().prime_vertical_radius(std::numbers::pi / 2) + h));
            vertex<double> xyz;
            forward.apply(xyz, {0.3, lat, h});
            const vertex<double> back = geocentric_to_geographic_point(wgs84(), wgs84().e2(), xyz.x, xyz.y, xyz.z);
            // At d = 0.0011 the cosine is only about 1.7e-10, so a latitude error of 1e-16 rad
            // would change p / cos(latitude) by some 3.7 m. A height found that way could not meet
            // this limit.
            EXPECT_NEAR(back.z, h, 1e-6);
            EXPECT_NEAR(back.y, lat, 1e-12);
            EXPECT_NEAR(back.x, 0.3, 1e-9);
        }
    }
}

TEST(GeocentricPoint, ShortcutsAndTheirEdges) {
    const ellipsoid& e = wgs84();
    struct row {
        const char* what;
        vertex<double> xyz;
        vertex<double> llh;
    };
    // With |Z| under 1 mm the latitude is 0 and the height is the distance from the axis minus a.
    // This comes before the axis case, so the centre gives -a and not -b. Z of exactly 1 mm no
    // longer counts as the equator. Within 1 mm of the axis the longitude is 0 whatever the signs
    // of X and Y.
    const row rows[] = {
        {"centre of the ellipsoid", {0, 0, 0}, {0, 0, -e.a()}},
        {"equator, Z just under 1 mm", {6378000, 1000, 0.00099}, {std::atan2(1000.0, 6378000.0), 0, std::hypot(6378000.0, 1000.0) - e.a()}},
        {"equator, negative Z", {-6378137, 0, -0.0005}, {std::numbers::pi, 0, 0}},
        {"equatorial plane below the centre", {0, -5, 0}, {-std::numbers::pi / 2, 0, 5 - e.a()}},
        {"north pole axis", {0.0009, 0, 6356852.0}, {0, std::numbers::pi / 2, 6356852.0 - e.b()}},
        {"south pole axis", {0, -0.0009, -6356000.0}, {0, -std::numbers::pi / 2, 6356000.0 - e.b()}},
        {"on the axis at 1 mm in Z", {0, 0, 0.001}, {0, std::numbers::pi / 2, 0.001 - e.b()}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const vertex<double> out = geocentric_to_geographic_point(e, e.e2(), r.xyz.x, r.xyz.y, r.xyz.z);
        // The snapped angles are compared exactly, while the height may differ by a few units in
        // the last place, since its square root can round differently.
        EXPECT_EQ(out.x, r.llh.x);
        EXPECT_EQ(out.y, r.llh.y);
        EXPECT_DOUBLE_EQ(out.z, r.llh.z);
    }
}

TEST(Geocentric, OriginAndRoundTrips) {
    const geographic_to_geocentric forward(wgs84());
    const geocentric_to_geographic reverse(wgs84());
    vertex<double> xyz;
    forward.apply(xyz, {0, 0, 0});
    EXPECT_EQ(xyz, (vertex<double>{6378137.0, 0, 0}));
    vertex<double> back;
    reverse.apply(back, xyz);
    // Z is 0 here, so the reverse takes the equator shortcut and even exact equality holds.
    EXPECT_EQ(back, (vertex<double>{0, 0, 0}));

    for (const auto& p : geographic_grid()) {
        const vertex<double> llh{p.x * kDeg, p.y * kDeg, p.z};
        forward.apply(xyz, llh);
        reverse.apply(back, xyz);
        EXPECT_NEAR(back.x, llh.x, 1e-14);
        // About 0.1 mm on the ground, in line with the height limit below. An error shared by both
        // directions would cancel in this round trip; the comparisons with the tools are what
        // would show it.
        EXPECT_NEAR(back.y, llh.y, 1.5696105811844188e-11);
        EXPECT_NEAR(back.z, llh.z, 1e-4);
    }
}

TEST(Geocentric, EpsgGuidanceExample9602) {
    // 53°48'33.820"N 2°07'46.380"E, 73 m on WGS 84.
    const vertex<double> llh{(2 + 7 / 60.0 + 46.38 / 3600) * kDeg, (53 + 48 / 60.0 + 33.82 / 3600) * kDeg, 73.0};
    const vertex<double> xyz{3771793.968, 140253.342, 5124304.349};
    vertex<double> out;
    geographic_to_geocentric(wgs84()).apply(out, llh);
    // The published coordinates are given to 1 mm, so half a millimetre is the closest agreement
    // they can show.
    EXPECT_NEAR(out.x, xyz.x, 5e-4);
    EXPECT_NEAR(out.y, xyz.y, 5e-4);
    EXPECT_NEAR(out.z, xyz.z, 5e-4);
    geocentric_to_geographic(wgs84()).apply(out, xyz);
    // The input is now the rounded coordinates, so the angles can only be good to about that
    // rounding: 1e-10 rad is some 0.6 mm.
    EXPECT_NEAR(out.x, llh.x, 1e-10);
    EXPECT_NEAR(out.y, llh.y, 1e-10);
    EXPECT_NEAR(out.z, llh.z, 1e-3);
}

TEST(Geocentric, DescriptionsCloneAndInverse) {
    const datum_ellipsoid bessel = datum_ellipsoid::bessel_1841();
    const geographic_to_geocentric forward(bessel);
    const geocentric_to_geographic reverse(bessel);
    EXPECT_EQ(forward.source_kind(), 0x0112);
    EXPECT_EQ(forward.target_kind(), 0x1011);
    EXPECT_EQ(forward.method_code(), 9602);
    EXPECT_EQ(forward.method_name(), "Geographic to Geocentric");
    EXPECT_EQ(forward.tag(), make_tag('g', 't', 'o', 'c'));
    // The reverse swaps the source and target kinds of the forward and negates its method code.
    EXPECT_EQ(reverse.source_kind(), 0x1011);
    EXPECT_EQ(reverse.target_kind(), 0x0112);
    EXPECT_EQ(reverse.method_code(), -9602);
    EXPECT_EQ(reverse.method_name(), "Geocentric to Geographic");
    EXPECT_EQ(reverse.tag(), make_tag('c', 't', 'o', 'g'));

    const vertex<double> llh{0.2, 0.9, 321.0};
    vertex<double> xyz;
    forward.apply(xyz, llh);
    // inputs[k] is in the form that pair[k] accepts, so index 1 - k gives both the opposite
    // conversion and the input for it.
    const transform* pair[] = {&forward, &reverse};
    const vertex<double> inputs[] = {llh, xyz};
    for (int k = 0; k < 2; ++k) {
        std::unique_ptr<transform> copy;
        std::unique_ptr<transform> inverse;
        // clone() and inverse() hand their result over through the unique_ptr, which then owns it.
        pair[k]->clone(copy);
        pair[k]->inverse(inverse);
        EXPECT_EQ(copy->type_info(), pair[k]->type_info());
        EXPECT_EQ(inverse->type_info(), pair[1 - k]->type_info());
        vertex<double> a;
        vertex<double> b;
        // No tolerance is needed, since the same type with the same parameters must compute the
        // same doubles. A copy or inverse built on an ellipsoid other than Bessel would give
        // different numbers.
        EXPECT_EQ(copy->apply(a, inputs[k]), pair[k]->apply(b, inputs[k])) << "bit-identical";
        EXPECT_EQ(inverse->apply(a, inputs[1 - k]), pair[1 - k]->apply(b, inputs[1 - k])) << "same ellipsoid";
    }
}

}  // namespace
