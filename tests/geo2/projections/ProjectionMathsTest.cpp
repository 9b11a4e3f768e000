// The shared latitude functions and meridian arcs against GeographicLib's
// exact Ellipsoid, the per-point forms against mpmath, the conformal
// sphere, and the spheres.

#include "geo2/projections/ProjectionMaths.h"

#include <GeographicLib/Ellipsoid.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "geo2/items/DatumEllipsoid.h"
#include "geo2/projections/Sphere.h"
#include "tests/support/MissingFixture.h"
#include "tests/support/ToolOracle.h"

namespace {

using namespace Orv::geo2;

// These tests check the shared projection functions against independent answers and hold each gap
// to a stated limit. Latitudes and meridian arcs are swept over a common set of latitudes on two
// ellipsoids and compared with GeographicLib, while the forms that are delicate near the poles go
// in one batch to a Python script using mpmath. The sweeps keep the worst difference, print it and
// only then compare it with the limit, so a failing run still shows how far off it was. Angles are
// radians here but degrees in GeographicLib, so the exact values are converted through kDeg. The
// later tests pin fixed numbers for the conformal sphere, edge inputs and the table of spheres.
constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;
// Radians: on the Earth's radius 1e-12 is about 6 micrometres along the ground.
constexpr double kForwardTolerance = 1e-12;
// Radians again, about 0.13 mm on the ground. It is wider than the forward limit because an
// iterated inverse stops at a finite step.
constexpr double kRoundTripTolerance = 2e-11;

// WGS 84 and the catalogue's most flattened ellipsoid.
std::vector<datum_ellipsoid> test_ellipsoids() {
    // WGS 84 seeds the search and the comparison is strict, so among equally flattened entries the
    // first one stays.
    datum_ellipsoid flattest = datum_ellipsoid::wgs_84();
    for (const datum_ellipsoid& e : datum_ellipsoid::predefined())
        if (e.f() > flattest.f()) flattest = e;
    return {datum_ellipsoid::wgs_84(), flattest};
}

// -89.99° to 89.99° in degrees, clear of the 1e-8 shortcut around 0.
std::vector<double> latitudes() {
    std::vector<double> out;
    // The step does not land on the upper end: 2442 steps reach 89.9854° and the next would pass
    // 90°, which is why 89.99 is added after the loop.
    for (double d = -89.99; d <= 89.99 + 1e-9; d += 0.0737) {
        if (std::fabs(d) > 1e-5) out.push_back(d);
    }
    out.push_back(89.99);
    // 1e-5° is 1.7e-7 rad, still above the shortcut, so the smallest samples exercise the real
    // computation with both signs.
    for (double d : {1e-5, 1e-4, 0.01, 45.0, 89.9, 89.999 - 0.009}) {
        out.push_back(d);
        out.push_back(-d);
    }
    return out;
}

// One row of the comparison: the library's forward and inverse beside GeographicLib's value. The
// units differ between the members, so callers convert around exact but not around forward.
struct aux {
    const char* what;
    std::function<double(double, double)> forward;           // radians, e
    // May be empty, and callers must test it before calling, because an empty std::function
    // throws.
    std::function<double(double, double)> inverse;           // radians, e
    std::function<double(const GeographicLib::Ellipsoid&, double)> exact;  // degrees in and out
    // Marks a value that grows without bound towards the poles, so that its error is weighted
    // before it meets the common tolerance.
    bool is_isometric = false;
};

// The rows are filled by position, so the order of the members in aux matters. The geocentric row
// passes nullptr for its inverse, which leaves that std::function empty.
std::vector<aux> auxiliary_latitudes() {
    using G = GeographicLib::Ellipsoid;
    return {
        {"conformal", conformal_latitude, latitude_from_conformal,
         [](const G& g, double d) { return g.ConformalLatitude(d); }},
        {"authalic", authalic_latitude, latitude_from_authalic,
         [](const G& g, double d) { return g.AuthalicLatitude(d); }},
        {"isometric", isometric_latitude, latitude_from_isometric,
         [](const G& g, double d) { return g.IsometricLatitude(d); }, true},
        {"geocentric", geocentric_latitude, nullptr, [](const G& g, double d) { return g.GeocentricLatitude(d); }},
    };
}

TEST(AuxiliaryLatitudes, MatchGeographicLibAndInvert) {
    for (const datum_ellipsoid& el : test_ellipsoids()) {
        // Built from the same a and f as the ellipsoid under test, so a difference comes from the
        // formulas and not from the parameters.
        const GeographicLib::Ellipsoid g(el.a(), el.f());
        for (const aux& f : auxiliary_latitudes()) {
            SCOPED_TRACE(el.name() + " " + f.what);
            double worst_forward = 0.0, worst_inverse = 0.0, worst_exact_inverse = 0.0;
            for (double d : latitudes()) {
                const double phi = d * kDeg;
                const double got = f.forward(phi, el.e());
                const double want = f.exact(g, d) * kDeg;
                // ψ grows as 1/cos φ towards the poles, so one unit in the
                // last place of φ moves it by 1e-12 at 89.99°: ψ is held to
                // the tolerance as the latitude step its error amounts to.
                const double weight = f.is_isometric ? std::cos(phi) : 1.0;
                worst_forward = std::max(worst_forward, std::fabs(got - want) * weight);
                // Without an inverse both inverse maxima stay at 0.0, so the two checks after the
                // loop hold trivially for that row.
                if (!f.inverse) continue;
                // The round trip shows that the pair agrees with itself, but an error shared by
                // both directions would cancel here.
                worst_inverse = std::max(worst_inverse, std::fabs(f.inverse(got, el.e()) - phi));
                // Starting from GeographicLib's value removes that cancellation and tests the
                // inverse on its own.
                worst_exact_inverse = std::max(worst_exact_inverse, std::fabs(f.inverse(want, el.e()) - phi));
            }
            EXPECT_LT(worst_forward, kForwardTolerance);
            EXPECT_LT(worst_inverse, kRoundTripTolerance);
            EXPECT_LT(worst_exact_inverse, kRoundTripTolerance);
            std::printf("%s %s: forward %.2e, inverse of forward %.2e\n", el.name().c_str(), f.what, worst_forward,
                        worst_inverse);
        }
    }
}

// Within 0.01° of a pole q(φ) is flat and a Newton step on it loses half
// the digits (the pole itself came back 3.6e-6° short): the inverse is held
// to rounding there, both poles included.
TEST(AuxiliaryLatitudes, AuthalicInverseNextToThePoles) {
    for (const datum_ellipsoid& el : test_ellipsoids()) {
        SCOPED_TRACE(el.name());
        double worst = 0.0;
        // The steps run from 89.99° at i = 0 to 90° at i = 20, in half-thousandths of a degree.
        for (int i = 0; i <= 20; ++i) {
            for (double sign : {1.0, -1.0}) {
                const double phi = sign * (89.99 + 0.0005 * i) * kDeg;
                worst = std::max(worst, std::fabs(latitude_from_authalic(authalic_latitude(phi, el.e()), el.e()) - phi));
            }
        }
        // Doubles near π/2 are 2.2e-16 apart, so this allows only four such steps.
        EXPECT_LT(worst, 1e-15);
        // The poles must come back bit for bit. They are given as π/2 directly because the degree
        // conversion in the loop may round to a neighbouring double.
        EXPECT_EQ(latitude_from_authalic(std::numbers::pi / 2, el.e()), std::numbers::pi / 2);
        EXPECT_EQ(latitude_from_authalic(-std::numbers::pi / 2, el.e()), -std::numbers::pi / 2);
    }
}

TEST(AuxiliaryLatitudes, SmallAngleShortcutStepIsBoundedByE2) {
    // Just above the shortcut the functions compute; the step across it is
    // at most e²·1e-8.
    const double e = datum_ellipsoid::wgs_84().e();
    // For WGS 84 e² is about 0.0067, which makes the bound about 6.8e-11 rad. The extra one
    // percent leaves room for rounding and for the slightly larger argument. The geocentric
    // latitude near zero is φ·(1 − e²), so its step comes right up to e²·φ.
    const double bound = e * e * small_angle * 1.01;
    for (auto f : {conformal_latitude, authalic_latitude, geocentric_latitude}) {
        // The limit itself still belongs to the shortcut: an argument equal to small_angle returns
        // unchanged.
        EXPECT_EQ(f(small_angle, e), small_angle);
        EXPECT_LT(std::fabs(f(small_angle * (1 + 1e-9), e) - small_angle), bound);
    }
}

TEST(AuxiliaryLatitudes, SphereLimitsOfTheAuthalicFunctions) {
    for (double d : {-90.0, -60.0, -0.5, 0.3, 30.0, 89.0, 90.0}) {
        SCOPED_TRACE(d);
        const double phi = d * kDeg;
        // The general formula for q contains atanh(e·s)/e, which is 0/0 on a sphere. Its limit is
        // s, which turns q into 2·sin φ, and the functions have to reach that value without
        // dividing by zero.
        EXPECT_NEAR(authalic_q(phi, 0.0), 2.0 * std::sin(phi), 1e-15);
        EXPECT_NEAR(authalic_q_of_sine(std::sin(phi), 0.0), 2.0 * std::sin(phi), 1e-15);
        EXPECT_NEAR(authalic_latitude(phi, 0.0), phi, 4e-15);
        EXPECT_NEAR(latitude_from_authalic(phi, 0.0), phi, 4e-15);
        // A tiny eccentricity is continuous with the sphere.
        EXPECT_NEAR(authalic_q(phi, 1e-9), 2.0 * std::sin(phi), 1e-15);
        EXPECT_NEAR(authalic_latitude(phi, 1e-9), phi, 4e-15);
    }
    EXPECT_EQ(authalic_q_pole(0.0), 2.0);
    EXPECT_NEAR(authalic_q_pole(1e-9), 2.0, 1e-15);
}

// The per-point forms of the equal-area and conformal forwards against
// mpmath at 50 digits from the same doubles: atanh(e·u)/e either side of
// where its series hands over to the library (x² = 0.007) and beyond,
// qP − q(φ) (a polar radius squared over a²) and t(φ) next to both poles,
// over the test ellipsoids, a sphere and eccentricities past the Earth's.
TEST(AuxiliaryLatitudes, PerPointFormsAgainstMpmath) {
    struct Case {
        int kind;  // 0 atanh_ratio(e, x), 1 authalic_q_to_pole at φ = x, 2 ts_function_sincos at φ = x
        double e;
        double x;
    };
    std::vector<double> eccentricities = {0.0, 0.2, 0.5};
    for (const datum_ellipsoid& el : test_ellipsoids()) eccentricities.push_back(el.e());
    std::vector<Case> cases;
    // The fixed seed repeats the same cases on each run, so a reported failure can be reproduced.
    std::mt19937_64 rng(184);
    std::uniform_real_distribution<double> unit(-1.0, 1.0), latitude(-90.0, 90.0);
    for (double e : eccentricities) {
        // A sphere has no handover point, and the division by e below would fail for it, so kind 0
        // is left to the positive eccentricities.
        if (e > 0.0) {
            // The argument u at which (e·u)² equals 0.007. For e = 0.2 it is 0.418; for WGS 84 it
            // is about 1.02, already beyond the range of a sine.
            const double handover = std::sqrt(0.007) / e;
            for (double u : {handover * (1 - 1e-6), handover * (1 + 1e-6), -handover * (1 - 1e-6), 1.0, -1.0, 1e-9})
                cases.push_back({0, e, u});
            // The far pole's u of qP − q, 2/(1 + e²).
            cases.push_back({0, e, 2.0 / (1.0 + e * e)});
            // Twice the handover on either side puts random arguments in both the series and the
            // library branch.
            for (int i = 0; i < 20; ++i) cases.push_back({0, e, unit(rng) * 2.0 * handover});
        }
        for (int kind : {1, 2}) {
            // Distances from 0.01° down to 1e-9° from each pole. At the smallest, qP − q is of the
            // order of 3e-22, while q and qP are both near 2, where doubles are 4.4e-16 apart, so
            // a plain subtraction would leave no correct digit.
            for (int k = 2; k <= 9; ++k) {
                cases.push_back({kind, e, (90.0 - std::pow(10.0, -k)) * kDeg});
                cases.push_back({kind, e, -(90.0 - std::pow(10.0, -k)) * kDeg});
            }
            for (double d : {0.0, 1e-12, -1e-12, 45.0, -45.0}) cases.push_back({kind, e, d * kDeg});
            for (int i = 0; i < 12; ++i) cases.push_back({kind, e, latitude(rng) * kDeg});
        }
    }
    // Every digit of each double: next to a pole 17 digits of φ leave 1e-5
    // of the colatitude, and of the value, undecided.
    const auto exact_decimal = [](double x) {
        char buffer[128];
        // Eighty significant digits are more than the 50 mpmath works with, so the text does not
        // limit the comparison. With sign, point and exponent the result still fits the buffer.
        std::snprintf(buffer, sizeof buffer, "%.80g", x);
        return std::string(buffer);
    };
    // One line per case in the order of cases; the answers are matched to the cases by index
    // alone.
    std::string input;
    for (const Case& c : cases)
        input += std::to_string(c.kind) + " " + exact_decimal(c.e) + " " + exact_decimal(c.x) + "\n";
    // The script is passed to the shell inside single quotes, so it may contain double quotes but
    // no single quote. The precision is set before the numbers are read, because mpf rounds its
    // text to the current precision.
    const std::string script =
        "import sys, mpmath as m\n"
        "m.mp.dps = 50\n"
        "def ar(e, u):\n"
        "    return u if e == 0 else m.atanh(e * u) / e\n"
        "def q(e, s):\n"
        "    return (1 - e * e) * (s / (1 - e * e * s * s) + ar(e, s))\n"
        "for line in sys.stdin:\n"
        "    k, e, x = line.split(); e = m.mpf(e); x = m.mpf(x)\n"
        "    if k == \"0\": v = ar(e, x)\n"
        "    elif k == \"1\": v = q(e, m.mpf(1)) - q(e, m.sin(x))\n"
        "    else: v = m.tan(m.pi / 4 - x / 2) * ((1 + e * m.sin(x)) / (1 - e * m.sin(x))) ** (e / 2)\n"
        "    print(m.nstr(v, 30))\n";
    const auto exact = OrvTest::RunToolOnLines("python3 -c '" + script + "'", input);
    // A missing interpreter or a failed import yields too few rows. Checking the count first also
    // keeps the indexing below within bounds.
    if (exact.size() != cases.size())
        return OrvTest::SkipOrFailUnderCi("no python3 with mpmath (Debian package python3-mpmath)");
    double worst[3] = {0.0, 0.0, 0.0};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        double got;
        if (c.kind == 0) {
            got = atanh_ratio(c.e, c.x);
        } else if (c.kind == 1) {
            // The cosine goes in beside the sine because next to a pole the sine rounds to 1 and
            // no longer tells how far away the pole is.
            double s, co;
            sin_cos(c.x, s, co);
            got = authalic_q_to_pole(s, co, c.e);
        } else {
            got = ts_function_sincos(c.x, c.e);
        }
        // The gap is relative because the values span many magnitudes, and an absolute limit would
        // accept anything next to a pole. The poles themselves are not among the cases, so the
        // divisor does not vanish there.
        const double gap = std::fabs(got - exact[i][0]) / std::fabs(exact[i][0]);
        worst[c.kind] = std::max(worst[c.kind], gap);
        // About nine times the double epsilon. The check sits inside the loop so that a failure
        // names its own kind, e and x.
        EXPECT_LT(gap, 2e-15) << "kind " << c.kind << " e " << c.e << " x " << c.x;
    }
    std::printf("[ per-point forms vs mpmath ] relative gaps: atanh ratio %.3g, qP - q %.3g, t %.3g\n", worst[0],
                worst[1], worst[2]);
}

TEST(MeridianArc, LongSeriesMatchGeographicLibWithinAMicrometre) {
    for (const datum_ellipsoid& el : test_ellipsoids()) {
        SCOPED_TRACE(el.name());
        const GeographicLib::Ellipsoid g(el.a(), el.f());
        double worst_e2 = 0.0, worst_n = 0.0, worst_rectifying = 0.0;
        for (double d : latitudes()) {
            // GeographicLib takes degrees and returns signed metres from the equator, so southern
            // latitudes are compared with their sign.
            const double exact = g.MeridianDistance(d);
            worst_e2 = std::max(worst_e2, std::fabs(meridian_arc(el, d * kDeg, 10) - exact));
            worst_n = std::max(worst_n, std::fabs(meridian_arc_third_flattening(el, d * kDeg, 10) - exact));
            // a·A0 is the rectifying radius: m/(a·A0) is the rectifying latitude.
            const double mu = meridian_arc(el, d * kDeg, 10) / meridian_arc(el, kPi / 2, 10) * (kPi / 2);
            worst_rectifying = std::max(worst_rectifying, std::fabs(mu - g.RectifyingLatitude(d) * kDeg));
        }
        EXPECT_LT(worst_e2, 1e-6);
        EXPECT_LT(worst_n, 1e-6);
        EXPECT_LT(worst_rectifying, kForwardTolerance);
        std::printf("%s long arcs: e2 %.2e m, third flattening %.2e m\n", el.name().c_str(), worst_e2, worst_n);
    }
}

// The short series stop at e⁶ (n³): a truncation, measured, not exact
// (WGS 84: 0.91 mm at 75°, 0.96 mm at worst; third flattening 0.15 mm).
TEST(MeridianArc, ShortSeriesTruncationIsMeasured) {
    const datum_ellipsoid el = datum_ellipsoid::wgs_84();
    const GeographicLib::Ellipsoid g(el.a(), el.f());
    // Kept signed so that the printed value shows on which side of the exact arc the short series
    // falls.
    const double at75 = meridian_arc(el, 75 * kDeg, 6) - g.MeridianDistance(75);
    double worst_e2 = 0.0, worst_n = 0.0;
    for (double d : latitudes()) {
        worst_e2 = std::max(worst_e2, std::fabs(meridian_arc(el, d * kDeg, 6) - g.MeridianDistance(d)));
        worst_n = std::max(worst_n, std::fabs(meridian_arc_third_flattening(el, d * kDeg, 6) - g.MeridianDistance(d)));
    }
    std::printf("WGS 84 short arcs: e2 %.3e m at 75 deg, worst %.3e m; third flattening worst %.3e m\n", at75,
                worst_e2, worst_n);
    // This is a window from 0.7 to 1.1 mm, not an upper bound: the test also fails if the short
    // series becomes more accurate, so a change in where it stops is noticed.
    EXPECT_NEAR(std::fabs(at75), 0.9e-3, 0.2e-3);
    EXPECT_LT(worst_e2, 2e-3);
    EXPECT_LT(worst_n, 2e-3);
}

// Footpoints and the iterated inverse against the latitude whose exact arc is m.
TEST(MeridianArc, InversesAgainstTheExactArc) {
    struct Case {
        const char* what;
        // The inverses share this signature, which lets one loop run them all; the order selects
        // the long or the short series.
        double (*f)(const ellipsoid&, double, std::int32_t);
        std::int32_t order;
        double limit;  // radians
    };
    // Measured on WGS 84 / Clarke 1880 (RGS): long 1.0e-13 / 9.4e-14 (the
    // stop rule bounds it at 2e-11), 9.4e-15 / 1.0e-14, 8.9e-16 / 1.1e-15;
    // short 1.5e-10 / 1.6e-10, 2.9e-10 / 3.1e-10, 3.3e-11 / 3.5e-11.
    const Case cases[] = {
        {"latitude_from_meridian_arc long", latitude_from_meridian_arc, 10, 2e-11},
        {"footpoint long", footpoint_latitude, 10, 1e-13},
        {"footpoint third flattening long", footpoint_latitude_third_flattening, 10, 1e-14},
        {"latitude_from_meridian_arc short", latitude_from_meridian_arc, 6, 3e-10},
        {"footpoint short", footpoint_latitude, 6, 5e-10},
        {"footpoint third flattening short", footpoint_latitude_third_flattening, 6, 1e-10},
    };
    for (const datum_ellipsoid& el : test_ellipsoids()) {
        const GeographicLib::Ellipsoid g(el.a(), el.f());
        for (const Case& c : cases) {
            SCOPED_TRACE(el.name() + " " + c.what);
            double worst = 0.0;
            // The input is the exact arc, so a short series shows its own truncation: 0.96 mm over
            // a radius of 6.4e6 m is 1.5e-10 rad, the size measured for the short iterated
            // inverse.
            for (double d : latitudes()) worst = std::max(worst, std::fabs(c.f(el, g.MeridianDistance(d), c.order) - d * kDeg));
            std::printf("%s %s: %.2e rad\n", el.name().c_str(), c.what, worst);
            EXPECT_LT(worst, c.limit);
        }
    }
}

TEST(MeridianArc, ParallelArcLength) {
    const datum_ellipsoid el = datum_ellipsoid::wgs_84();
    // On the equator the parallel's radius is a, so one radian of longitude is exactly a metres
    // long.
    EXPECT_NEAR(parallel_arc_length(el, 0.0, 1.0), el.a(), 1e-9);
    EXPECT_NEAR(parallel_arc_length(el, 45 * kDeg, kDeg), el.parallel_radius(45 * kDeg) * kDeg, 1e-9);
}

TEST(ConformalSphere, BesselAtAmersfoort) {
    const datum_ellipsoid bessel = datum_ellipsoid::bessel_1841();
    const double phi0 = (52.0 + 9.0 / 60.0 + 22.178 / 3600.0) * kDeg;
    const double lambda0 = (5.0 + 23.0 / 60.0 + 15.5 / 3600.0) * kDeg;
    const conformal_sphere s(bessel, phi0, lambda0);
    // The tolerance is half a unit of the last printed decimal, so the computed n has to round to
    // the quoted figure.
    EXPECT_NEAR(s.n(), 1.000475857, 0.5e-9);
    // Finds χ0 from sin χ0 = sin φ0 / n, without using the sphere's own mapping, which is checked
    // against the same figure next.
    EXPECT_NEAR(std::asin(std::sin(phi0) / s.n()) / kDeg, 52.121097, 0.5e-6);
    // The origin maps to χ0.
    EXPECT_NEAR(s.to_sphere(lambda0, phi0, 0.0).y / kDeg, 52.121097, 0.5e-6);
    // The geometric mean of the two principal radii of curvature at the origin.
    EXPECT_NEAR(s.radius(), std::sqrt(bessel.meridian_radius(phi0) * bessel.prime_vertical_radius(phi0)), 1e-6);
    // With this constant n·λ0 + λc gives λ0 again, so the origin keeps its longitude on the
    // sphere.
    EXPECT_DOUBLE_EQ(s.lambda_c(), lambda0 - s.n() * lambda0);

    double worst = 0.0;
    for (double d : latitudes()) {
        for (double lon : {-170.0, 0.0, 5.4, 60.0}) {
            const Orv::vertex<double> on = s.to_sphere(lon * kDeg, d * kDeg, 12.5);
            const Orv::vertex<double> back = s.from_sphere(on.x, on.y, on.z);
            // Longitude and latitude share one maximum, so the tolerance holds for both.
            worst = std::max({worst, std::fabs(back.y - d * kDeg), std::fabs(back.x - lon * kDeg)});
            // The height takes no part in the mapping and must come back unaltered, hence the
            // exact comparison.
            EXPECT_EQ(back.z, 12.5);
        }
    }
    EXPECT_LT(worst, kRoundTripTolerance);
    // Polar latitudes pass unchanged both ways.
    EXPECT_EQ(s.to_sphere(0.0, pole_limit, 0.0).y, pole_limit);
    EXPECT_EQ(s.from_sphere(0.0, -pole_limit, 0.0).y, -pole_limit);
}

TEST(ProjectionMaths, EdgeCases) {
    const double e = datum_ellipsoid::wgs_84().e();
    struct Case {
        const char* what;
        double got;
        double want;
    };
    // adjust_longitude takes a single step of 2π: 5π comes back as 3π, so callers must not expect
    // a distant angle to end within ±π. The tolerant form keeps an overshoot of 5e-9 beyond π but
    // wraps one of 2e-8. Latitudes beyond a pole give the pole's own value in the ts and m rows.
    const Case cases[] = {
        {"adjust 3pi/2", adjust_longitude(3 * kPi / 2), -kPi / 2},
        {"adjust -3pi/2", adjust_longitude(-3 * kPi / 2), kPi / 2},
        {"adjust 5pi once", adjust_longitude(5 * kPi), 3 * kPi},
        {"adjust pi kept", adjust_longitude(kPi), kPi},
        {"adjust pi+5e-9 wraps", adjust_longitude(kPi + 5e-9), kPi + 5e-9 - 2 * kPi},
        {"tolerant pi+5e-9 kept", adjust_longitude_tolerant(kPi + 5e-9), kPi + 5e-9},
        {"tolerant -pi-5e-9 kept", adjust_longitude_tolerant(-kPi - 5e-9), -kPi - 5e-9},
        {"tolerant pi+2e-8 wraps", adjust_longitude_tolerant(kPi + 2e-8), 2e-8 - kPi},
        {"ts at the north pole", ts_function(kPi / 2, e), 0.0},
        {"ts beyond the north pole", ts_function(2.0, e), 0.0},
        {"ts below the south pole", ts_function(-2.0, e), ts_function(-kPi / 2, e)},
        {"m at the north pole", m_function(kPi / 2, e), 0.0},
        {"m beyond the south pole", m_function(-2.0, e), 0.0},
        {"m at the equator", m_function(0.0, e), 1.0},
        {"parallel angle at the pole", authalic_sphere_parallel_angle(100, kPi / 2), 0.0},
        {"parallel angle at 60", authalic_sphere_parallel_angle(100, kPi / 3), 200 / 6371007.0},
                {"sphere length", authalic_sphere_length(2.0), 2 * 6371007.0},
        {"sphere angle", authalic_sphere_angle(6371007.0), 1.0},
        {"spherical isometric round trip", latitude_from_spherical_isometric(spherical_isometric_latitude(1.0)), 1.0},
    };
    // For the larger values this amounts to exact equality: doubles near the 1.27e7 m sphere
    // length are 1.9e-9 apart, far more than the limit.
    for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, 1e-15) << c.what;
    // Kept out of the table because the rounding of cos 60° is magnified by the radius;
    // neighbouring doubles near 3.2e6 are 4.7e-10 apart.
    EXPECT_NEAR(authalic_sphere_parallel_length(1.0, kPi / 3), 0.5 * 6371007.0, 1e-8);
    // The function diverges at the south pole, but π/2 as a double falls just short of the true
    // angle, so a huge finite number is expected.
    EXPECT_GT(ts_function(-kPi / 2, e), 1e15);

    // Every auxiliary latitude and inverse returns 0.0 and 5e-9 unchanged.
    for (const aux& f : auxiliary_latitudes()) {
        // 5e-9 lies below small_angle, so the identity branch must answer, and with no rounding at
        // all.
        for (double x : {0.0, 5e-9, -5e-9}) {
            EXPECT_EQ(f.forward(x, e), x) << f.what;
            if (f.inverse) {
                EXPECT_EQ(f.inverse(x, e), x) << f.what;
            }
        }
    }
}

TEST(Sphere, NamesCodesAndEquality) {
    struct Case {
        std::string given;
        double radius;
        std::string name;
    };
    // The recognised texts show that case, word order and surrounding words do not matter. WGS 72
    // shows that the letters WGS alone are not enough. An unrecognised name is kept as given, with
    // −1 as the radius to mark it undefined.
    const Case names[] = {
        {"", -1.0, ""},
        {"wgs 84 sphere", 6378137.0, "WGS 1984"},
        {"84 (WGS)", 6378137.0, "WGS 1984"},
        {"grs80 based", 6371007.0, "GRS 1980"},
        {"ITRF2014", 6371007.0, "GRS 1980"},
        {"the earth sphere", 6371000.0, "Earth"},
        {"NAUTICAL", 6366707.0, "Nautical"},
        {"WGS 72", -1.0, "WGS 72"},
        {"Airy", -1.0, "Airy"},
    };
    for (const Case& c : names) {
        SCOPED_TRACE(c.given);
        const datum_sphere s = datum_sphere::from_name(c.given);
        EXPECT_EQ(s.radius(), c.radius);
        EXPECT_EQ(s.name(), c.name);
        EXPECT_EQ(s.unit().name(), c.name == "Nautical" ? "nautical mile" : "meter");
    }
    EXPECT_EQ(datum_sphere::from_code(7059).name(), "WGS 1984");
    EXPECT_EQ(datum_sphere::from_code(9999).name(), "Nautical");
    // Unknown codes do not throw: they give the undefined radius and an empty name. The negative
    // of a valid code counts as unknown too.
    for (int code : {0, -7059, 1234}) {
        const datum_sphere s = datum_sphere::from_code(code);
        EXPECT_EQ(s.radius(), -1.0) << code;
        EXPECT_EQ(s.name(), "") << code;
    }
    // Equality has a tolerance: radii 0.09 mm apart are equal and 0.2 mm apart are not. Both
    // operators are tried on both pairs so that they stay each other's negation.
    EXPECT_TRUE(sphere(6371000.0) == sphere(6371000.00009));
    EXPECT_FALSE(sphere(6371000.0) != sphere(6371000.00009));
    EXPECT_FALSE(sphere(6371000.0) == sphere(6371000.0002));
    EXPECT_TRUE(sphere(6371000.0) != sphere(6371000.0002));
}

TEST(Sphere, PredefinedListAndParameterTexts) {
    const std::vector<datum_sphere> list = datum_sphere::predefined();
    // An assertion rather than an expectation, because the code below indexes up to the fourth
    // entry.
    ASSERT_EQ(list.size(), 4u);
    const char* names[] = {"Earth", "GRS 1980", "WGS 1984", "Nautical"};
    const int codes[] = {7035, 7048, 7059, 9999};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(list[i].name(), names[i]);
        EXPECT_EQ(list[i].authority_code(), codes[i]);
        EXPECT_EQ(list[i].authority_name(), i == 3 ? "ORV" : "EPSG");
    }
    // Refers into list, so it is valid only while that vector lives and is not resized.
    const datum_sphere& nautical = list[3];
    EXPECT_EQ(nautical.unit().alias(), "NM");
    EXPECT_EQ(nautical.unit().authority_code(), 9030);
    struct Case {
        int id;
        const char* text;
    };
    // Radii are written with four decimals and the unit's factor with fifteen, so a change of
    // formatting fails here. An id with no text gives a fixed phrase instead of an error.
    const Case texts[] = {{2, "ORV"},     {3, "9999"},          {4, "Nautical"},
                          {6, "6366707.0000"}, {7, "6366707.0000"}, {8, "0.0"},
                          {11, "0.0"},    {14, "nautical mile"}, {15, "1852.000000000000000"},
                          {0, "unknown parameter"}, {5, "unknown parameter"}, {12, "unknown parameter"},
                          {16, "unknown parameter"}};
    for (const Case& c : texts) EXPECT_EQ(nautical.parameter_text(c.id), c.text) << c.id;

    const datum_sphere u = datum_sphere::undefined("mine");
    EXPECT_EQ(u.radius(), -1.0);
    EXPECT_EQ(u.name(), "mine");
    EXPECT_EQ(u.unit().name(), "meter");
    // The copy must carry the name and authority code along with the radius, not just the sphere's
    // geometry.
    const datum_sphere copy(list[1]);
    EXPECT_EQ(copy.name(), "GRS 1980");
    EXPECT_EQ(copy.authority_code(), 7048);
    EXPECT_EQ(datum_sphere("s", sphere(10.0)).radius(), 10.0);
}

}  // namespace
