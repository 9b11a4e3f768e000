// The American polyconic against PROJ's cct (poly), its own round trip,
// and the edge cases of the fold, the equator, the central meridian and
// the reverse iteration's stops.
#include "geo2/projections/AmericanPolyconic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "geo2/operations/Operation.h"
#include "geo2/projections/ProjectionMaths.h"
#include "tests/geo2/projections/ProjectionOracle.h"
#include "tests/support/MissingFixture.h"
#include "tests/support/ToolOracle.h"

namespace Orv::geo2 {
namespace {

using test::deg;
using test::forward;
using test::number;
using test::reverse_of;

using test::pi;

using test::wgs84;
const datum_ellipsoid clarke1866("Clarke 1866", 6378206.4, 294.9786982);

std::vector<vertex<double>> window(double lon0, unsigned seed, double max_lat, double max_dlon) {
    std::vector<vertex<double>> points;
    for (const auto& p : test::sample_points(seed, 300, max_lat, max_dlon))
        points.push_back({lon0 + p.dlon * deg, p.lat * deg, 0.0});
    return points;
}

// The e⁶ arc of the method against PROJ's longer one: the gap is the arc's
// truncation (about 0.96 mm near 70° on WGS 84), and with a latitude of
// origin the errors at φ and at φ0 add.
TEST(AmericanPolyconicOracle, ForwardAgainstProjPoly) {
    if (!test::HaveTool("cct", "proj-bin")) return;
    struct row {
        const char* label;
        american_polyconic p;
        std::string proj;
        double tolerance;
    };
    const std::vector<row> rows = {
        {"WGS 84, origin on the equator", american_polyconic(wgs84, {0.0, 0.0}, {}, 1.0),
         "+proj=poly +lat_0=0 +lon_0=0" + test::proj_ellipsoid(wgs84), 1e-3},
        {"WGS 84, origin 40°N 96°W, false origin",
         american_polyconic(wgs84, {-96 * deg, 40 * deg}, {500000.0, 200000.0}, 1.0),
         "+proj=poly +lat_0=40 +lon_0=-96 +x_0=500000 +y_0=200000" + test::proj_ellipsoid(wgs84), 2e-3},
        {"Clarke 1866, origin 30°S", american_polyconic(clarke1866, {150 * deg, -30 * deg}, {}, 1.0),
         "+proj=poly +lat_0=-30 +lon_0=150" + test::proj_ellipsoid(clarke1866), 2e-3},
    };
    for (const auto& r : rows) {
        const auto result = test::CompareWithCct(r.p, r.proj, window(r.p.origin().longitude, 111, 70.0, 30.0));
        ASSERT_TRUE(result.ran) << r.label << ": cct gave no answer";
        std::cout << "[ polyconic vs PROJ poly ] " << r.label << ": forward gap " << result.forward * 1e3 << " mm\n";
        EXPECT_LT(result.forward, r.tolerance) << r.label;
    }
}

// Next to the equator (from just above the equator limit to 0.1°) the
// northing's 1 − cos L term is p·L²/2 with p huge and L tiny: written as a
// cosine it cancelled to nothing, 15 mm at (−24°, −0.000001°) on an origin
// at 54°W on the equator (GRS 80, false origin 5,000,000 / 10,000,000) and
// 20 mm at 80° from the central meridian. PROJ's poly computes the same
// cosine form and loses the term too, so the oracle is the exact formula in
// mpmath (the meridian arc by quadrature; on the equator it is near zero,
// where the e⁶ series is exact to far below a micrometre).
TEST(AmericanPolyconicOracle, NextToTheEquatorAgainstMpmath) {
    const datum_ellipsoid grs80 = datum_ellipsoid::grs_1980();
    const double lon0 = -54 * deg, fe = 5000000.0, fn = 10000000.0;
    const american_polyconic p(grs80, {lon0, 0.0}, {fe, fn}, 1.0);
    std::vector<vertex<double>> points = {{-24 * deg, -0.000001 * deg, 0.0}};
    std::mt19937 rng(178);
    std::uniform_real_distribution<double> exponent(-6.0, -1.0), dlon(-80.0, 80.0), sign(-1.0, 1.0);
    for (int i = 0; i < 300; ++i)
        points.push_back(
            {lon0 + dlon(rng) * deg, (sign(rng) < 0 ? -1 : 1) * std::pow(10.0, exponent(rng)) * deg, 0.0});
    std::string input;
    for (const auto& g : points) input += number((g.x - lon0) / deg) + " " + number(g.y / deg) + "\n";
    const std::string script =
        "import sys, mpmath as m\n"
        "m.mp.dps = 40\n"
        "a = m.mpf(" + number(grs80.a()) + "); f = 1 / m.mpf(" + number(grs80.inverse_flattening()) + ")\n"
        "e2 = 2 * f - f * f\n"
        "for line in sys.stdin:\n"
        "    l, q = [m.mpf(w) * m.pi / 180 for w in line.split()]\n"
        "    M = m.quad(lambda t: a * (1 - e2) / (1 - e2 * m.sin(t) ** 2) ** 1.5, [0, q])\n"
        "    p = a / m.sqrt(1 - e2 * m.sin(q) ** 2) / m.tan(q); L = l * m.sin(q)\n"
        "    print(m.nstr(" + number(fe) + " + p * m.sin(L), 25), m.nstr(" + number(fn) +
        " + M + 2 * p * m.sin(L / 2) ** 2, 25))\n";
    const auto exact = OrvTest::RunToolOnLines("python3 -c '" + script + "'", input);
    if (exact.size() != points.size())
        return OrvTest::SkipOrFailUnderCi("no python3 with mpmath (Debian package python3-mpmath)");
    double worst = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const vertex<double> grid = forward(p, points[i]);
        worst = std::max({worst, std::fabs(grid.x - exact[i][0]), std::fabs(grid.y - exact[i][1])});
        EXPECT_NEAR(grid.y, exact[i][1], 1e-6) << points[i].x / deg << " " << points[i].y / deg;
    }
    std::cout << "[ polyconic vs mpmath ] next to the equator: forward gap " << worst * 1e3 << " mm\n";
    EXPECT_LT(worst, 1e-6);
}

// The reverse's Newton iteration from φ = A diverges at some latitudes
// beyond about 83.5° from the central meridian (PROJ's poly gives up there
// too) and near the poles its residual cancels badly; the reverse must still
// find every point inside 90°. A random window, then a dense table of the
// far band 83° to 89.9° at every latitude up to ±89.9°.
TEST(AmericanPolyconic, RoundTripInsideNinetyDegrees) {
    std::vector<std::pair<double, double>> band;  // (Δλ, φ) in degrees
    for (int i = 830; i <= 899; ++i) {
        for (int j = -899; j <= 899; j += (std::abs(j) >= 800 ? 1 : 10)) {
            band.push_back({i / 10.0, j / 10.0});
            band.push_back({-i / 10.0, j / 10.0});
        }
    }
    for (const auto& p : {american_polyconic(wgs84, {0.0, 0.0}, {}, 1.0),
                          american_polyconic(wgs84, {-96 * deg, 40 * deg}, {500000.0, 200000.0}, 0.9999),
                          american_polyconic(clarke1866, {150 * deg, -30 * deg}, {}, 1.0)}) {
        std::vector<vertex<double>> points = window(p.origin().longitude, 112, 89.9, 89.9);
        for (const auto& [dl, lat] : band) points.push_back({p.origin().longitude + dl * deg, lat * deg, 0.0});
        double worst = 0.0;
        vertex<double> worst_at{};
        for (const auto& g : points) {
            const vertex<double> back = reverse_of(p, forward(p, g));
            const double gap = std::max(std::fabs(std::remainder(back.x - g.x, 2 * pi)), std::fabs(back.y - g.y));
            if (!(gap <= worst)) {
                worst = gap;
                worst_at = g;
            }
        }
        std::cout << "[ polyconic round trip ] origin latitude " << p.origin().latitude / deg << ": " << worst
                  << " rad over " << points.size() << " points\n";
        EXPECT_LT(worst, 2e-11) << "origin latitude " << p.origin().latitude / deg << ", worst at Δλ "
                                << std::remainder(worst_at.x - p.origin().longitude, 2 * pi) / deg << "° φ "
                                << worst_at.y / deg << "°";
    }
}

// ---- edge cases ----

TEST(AmericanPolyconicEdges, EquatorBothWays) {
    const american_polyconic p(wgs84, {10 * deg, 35 * deg}, {1000.0, 2000.0}, 1.0);
    const double m0 = meridian_arc(wgs84, 35 * deg, 6);
    EXPECT_NEAR(p.meridian_arc_origin(), m0, 1e-6);
    for (double dl : {-80.0, -1.0, 0.0, 25.0, 89.0}) {
        const vertex<double> grid = forward(p, 10 * deg + dl * deg, 0.0);
        EXPECT_NEAR(grid.x, 1000.0 + wgs84.a() * dl * deg, 1e-6) << dl;
        EXPECT_NEAR(grid.y, 2000.0 - m0, 1e-6) << dl;
        // Within 1e-4 m of the equator's northing the reverse answers φ = 0.
        for (double off : {0.0, 0.9e-4, -0.9e-4}) {
            const vertex<double> back = reverse_of(p, {grid.x, grid.y + off, 0.0});
            EXPECT_EQ(back.y, 0.0) << dl << " " << off;
            EXPECT_NEAR(back.x, 10 * deg + dl * deg, 1e-15) << dl << " " << off;
        }
    }
}

TEST(AmericanPolyconicEdges, CentralMeridian) {
    const american_polyconic p(wgs84, {10 * deg, 35 * deg}, {}, 1.0);
    for (double lat : {-80.0, -20.0, 1.0, 35.0, 60.0}) {
        const vertex<double> grid = forward(p, 10 * deg, lat * deg);
        EXPECT_EQ(grid.x, 0.0) << lat;
        EXPECT_NEAR(grid.y, meridian_arc(wgs84, lat * deg, 6) - p.meridian_arc_origin(), 1e-6) << lat;
    }
}

// Δλ = 120° at 30° is computed as Δλ = 60° at 150°, and the reverse folds
// the longitude and the latitude back.
TEST(AmericanPolyconicEdges, FarSideFoldBothWays) {
    const american_polyconic p(wgs84, {0.0, 0.0}, {}, 1.0);
    for (const auto& [dl, lat] : {std::pair{120.0, 30.0}, {-120.0, 30.0}, {150.0, -45.0}, {-100.0, -10.0}}) {
        const double folded_dl = dl >= 0 ? 180.0 - dl : -180.0 - dl;
        const double folded_lat = lat >= 0 ? 180.0 - lat : -180.0 - lat;
        const vertex<double> grid = forward(p, dl * deg, lat * deg);
        const vertex<double> direct = forward(p, folded_dl * deg, folded_lat * deg);
        EXPECT_NEAR(grid.x, direct.x, 1e-8) << dl;
        EXPECT_NEAR(grid.y, direct.y, 1e-8) << dl;
        const vertex<double> back = reverse_of(p, grid);
        EXPECT_NEAR(back.x, dl * deg, 2e-11) << dl;
        EXPECT_NEAR(back.y, lat * deg, 2e-11) << dl;
    }
}

TEST(AmericanPolyconicEdges, QuarterTurnFromTheCentralMeridianThrows) {
    const american_polyconic p(wgs84, {20 * deg, 0.0}, {}, 1.0);
    for (double lon : {110 * deg, -70 * deg, 110 * deg + 0.9e-8}) {
        try {
            forward(p, lon, 30 * deg);
            ADD_FAILURE() << lon;
        } catch (const undefined_result& e) {
            EXPECT_STREQ(e.what(), "geo2::error: result not defined");
            EXPECT_EQ(e.point().x, lon);
        }
    }
    EXPECT_NO_THROW(forward(p, 110 * deg + 2e-8, 30 * deg));
}

// With 1e-4 m ≤ |y′| below about 1.0011e-4 m the starting latitude A is
// already below the stop tolerance; the longitude must still be the
// equator's x/a, not a value from an unset C.
TEST(AmericanPolyconicEdges, TinyNorthingJustAboveTheEquatorLimit) {
    const american_polyconic p(wgs84, {-60 * deg, 0.0}, {300.0, 0.0}, 1.0);
    for (double y : {1e-4, 1.0005e-4, 1.001e-4, -1e-4, -1.00105e-4}) {
        for (double x : {-4e6, -1.0, 0.0, 2.5e5, 9e6}) {
            const vertex<double> back = reverse_of(p, {300.0 + x, y, 0.0});
            ASSERT_TRUE(std::isfinite(back.x)) << x << " " << y;
            EXPECT_NEAR(back.x, adjust_longitude_tolerant(-60 * deg + x / wgs84.a()), 1e-11) << x << " " << y;
            EXPECT_NEAR(back.y, y / wgs84.a(), 1e-15) << x << " " << y;
        }
    }
}

// The iteration of the reverse written out from its equations, stopped
// after at most `cap` updates, for (x, y′) without the false origin.
double polyconic_latitude(const american_polyconic& p, double x, double y1, int cap) {
    const double a = p.ellipsoid().a(), e2 = p.ellipsoid().e2();
    const double aa = y1 / a, b = (x / a) * (x / a) + aa * aa;
    const auto& d = p.arc_derivative_coefficients();
    double phi = aa;
    for (int step = 0; step < cap; ++step) {
        if (std::fabs(phi) < latitude_step_tolerance) return phi;
        const double c = std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi)) * std::tan(phi);
        const double ma = p.meridian_arc(phi) / a;
        const double mp = d[0] + d[1] * std::cos(2 * phi) + d[2] * std::cos(4 * phi) + d[3] * std::cos(6 * phi);
        const double s2 = std::sin(2 * phi);
        const double j = ((ma * ma + b) / 2 - aa * ma) * (e2 * s2 / 2) / c + (mp * c - 2 / s2) * (aa - ma) - mp;
        if (std::fabs(j) < latitude_step_tolerance) return phi;
        const double next = phi - (aa * (c * ma + 1) - ma - (ma * ma + b) * c / 2) / j;
        if (std::fabs(phi - next) < latitude_step_tolerance) return next;
        phi = next;
    }
    return phi;
}

// Grid points far outside the projection's image make the iteration wander;
// the reverse returns the 20th iterate, without an error.
TEST(AmericanPolyconicEdges, ReverseStopsAfterTwentyUpdates) {
    const american_polyconic p(wgs84, {0.0, 0.0}, {}, 1.0);
    int found = 0;
    for (double x = 1e7; x <= 6e7 && found < 3; x += 1.3e6) {
        for (double y = 1e6; y <= 3e7 && found < 3; y += 1.7e6) {
            const double twenty = polyconic_latitude(p, x, y, 20);
            if (twenty == polyconic_latitude(p, x, y, 21)) continue;  // converged in time
            ++found;
            const vertex<double> back = reverse_of(p, {x, y, 0.0});
            EXPECT_EQ(back.y, std::fabs(twenty) > pi / 2 ? (twenty >= 0 ? pi - twenty : -pi - twenty) : twenty)
                << x << " " << y;
        }
    }
    EXPECT_GT(found, 0) << "no grid point where the iteration runs past 20 updates";
}

TEST(AmericanPolyconic, IdentityAndConstants) {
    const american_polyconic p(clarke1866, {-96 * deg, 23 * deg}, {10.0, 20.0}, 1.0);
    std::unique_ptr<transform> r;
    p.inverse(r);
    const auto& rp = dynamic_cast<const reverse_american_polyconic&>(*r);
    EXPECT_EQ(p.method_code(), 9818);
    EXPECT_EQ(rp.method_code(), -9818);
    EXPECT_EQ(rp.method_name(), "Polyconic");
    EXPECT_EQ(p.tag(), make_tag('f', 'a', 'p', 'c'));
    EXPECT_EQ(rp.tag(), make_tag('r', 'a', 'p', 'c'));
    EXPECT_FALSE(p.is_conformal());
    EXPECT_EQ(rp.meridian_arc_origin(), p.meridian_arc_origin());
    EXPECT_TRUE(p.is_set(projection_parameter_id_t(10)));
    EXPECT_FALSE(p.is_set(projection_parameter_id_t(11)));
    // The latitude of origin is one of the constants' inputs.
    american_polyconic q = p;
    q.set_origin(-96 * deg, 40 * deg);
    EXPECT_NEAR(q.meridian_arc_origin(), meridian_arc(clarke1866, 40 * deg, 6), 1e-6);
}

}  // namespace
}  // namespace Orv::geo2
