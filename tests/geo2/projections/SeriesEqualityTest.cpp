// The Clenshaw sums and the series of the inverse latitudes (alone, or as
// first guesses of the latitude iterations on large flattenings) give the
// results of the per-term series and the plain iterations
// (tests/geo2/projections/SeriesReference.h) on 10^6 fixed-seed points per
// method: grid coordinates within 6e-9 m (the per-term series is itself up
// to 3.5e-9 m from a 40-digit evaluation of the same series, the Clenshaw
// sum 2.2e-9 m); latitudes within what the plain
// iterations leave unconverged themselves (1.1e-13 rad); the latitude from
// the authalic latitude within the rounding of longitudes; geodesic lengths
// within 1e-8 m or 32 units in the last place and end points within 5e-14
// rad, what the arcsine of the node arc and the plain iteration on σ2 leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <string>

#include "geo2/projections/AlbersEqualArea.h"
#include "geo2/projections/LambertConicConformal.h"
#include "geo2/projections/Mercator.h"
#include "geo2/projections/Stereographic.h"
#include "geo2/projections/TransverseMercator.h"
#include "tests/geo2/projections/ProjectionOracle.h"
#include "tests/geo2/projections/SeriesReference.h"

namespace Orv::geo2 {
namespace {

using test::deg;
using test::pi;
constexpr int kPoints = 1000000;

// The frame steps of a projection class, for the reference computations.
template <class P>
struct framed : P {
    using P::P;
    using P::forward_frame;
    using P::reverse_frame;
};

// floor metres, or ulps units in the last place of a value that large.
double grid_tolerance(double v, double floor = 6e-9, double ulps = 10.0) {
    return std::max(floor, ulps * std::fabs(v) * std::numeric_limits<double>::epsilon());
}

// A plain latitude iteration stops once a step is below 1.57e-11 rad and
// keeps e²/(1 − e²) of that step unconverged: up to 1.1e-13 rad.
constexpr double kIterationResidual = 1.2e-13;
// The longitude's last bits.
constexpr double kAngleRounding = 4e-15;

struct worst {
    double grid = 0.0, latitude = 0.0, longitude = 0.0;
    void grid_point(const vertex<double>& a, const vertex<double>& b) {
        grid = std::max({grid, std::fabs(a.x - b.x) / grid_tolerance(b.x), std::fabs(a.y - b.y) / grid_tolerance(b.y)});
    }
    void geographic(const vertex<double>& a, const vertex<double>& b) {
        latitude = std::max(latitude, std::fabs(a.y - b.y));
        longitude = std::max(longitude, std::fabs(std::remainder(a.x - b.x, 2 * pi)));
    }
};

// Uniform points in a window (degrees), the same on every run.
template <class F>
void for_points(unsigned seed, double lon_low, double lon_high, double lat_low, double lat_high, F f) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> lon(lon_low * deg, lon_high * deg), lat(lat_low * deg, lat_high * deg);
    for (int i = 0; i < kPoints; ++i) {
        const double x = lon(rng);
        f(vertex<double>{x, lat(rng), 0.0});
    }
}

void expect_within(const worst& w, const char* label) {
    std::printf("%s: grid %.2g of the tolerance, latitude %.2g rad, longitude %.2g rad\n", label, w.grid, w.latitude,
                w.longitude);
    EXPECT_LE(w.grid, 1.0) << label;
    EXPECT_LE(w.latitude, kIterationResidual) << label;
    EXPECT_LE(w.longitude, kAngleRounding) << label;
}

TEST(SeriesEquality, TransverseMercatorBothWays) {
    const framed<transverse_mercator> tm(test::wgs84, geographic_origin{9 * deg, 0.0}, grid_origin{500000.0, 0.0},
                                         0.9996);
    const reference::tm_series series(tm.ellipsoid(), tm.origin().latitude, tm.north());
    std::unique_ptr<transform> reverse;
    tm.inverse(reverse);
    worst w;
    for_points(166, -31.0, 49.0, -85.0, 85.0, [&](const vertex<double>& g) {
        double x = 0.0, y = 0.0;
        series.forward(adjust_longitude(g.x - tm.origin().longitude), g.y, x, y);
        const vertex<double> expected = tm.forward_frame(x, y, 0.0);
        vertex<double> got{};
        tm.apply(got, g);
        w.grid_point(got, expected);
        const vertex<double> v = tm.reverse_frame(expected);
        double dl = 0.0, phi = 0.0;
        series.reverse(v.x, v.y, dl, phi);
        reverse->apply(got, expected);
        w.geographic(got, {adjust_longitude_tolerant(tm.origin().longitude + dl), phi, 0.0});
    });
    expect_within(w, "Transverse Mercator (UTM 32N)");
}

TEST(SeriesEquality, LambertConicReverse) {
    const datum_ellipsoid grs80("GRS 1980", 6378137.0, 298.257222101);
    const framed<lambert_conic_conformal_2sp> north(grs80, geographic_origin{3 * deg, 46.5 * deg},
                                                    grid_origin{700000.0, 6600000.0}, 1.0, 49 * deg, 44 * deg);
    const framed<lambert_conic_conformal_2sp> south(grs80, geographic_origin{-60 * deg, -32 * deg},
                                                    grid_origin{500000.0, 1e7}, 1.0, -20 * deg, -40 * deg);
    for (const auto* p : {&north, &south}) {
        std::unique_ptr<transform> reverse;
        p->inverse(reverse);
        const double n = p->cone_constant();
        worst w;
        const double s = n > 0 ? 1.0 : -1.0;
        for_points(9802, p->origin().longitude / deg - 60.0, p->origin().longitude / deg + 60.0, s > 0 ? 0.0 : -89.0,
                   s > 0 ? 89.0 : 0.0, [&](const vertex<double>& g) {
                       vertex<double> grid{}, got{};
                       p->apply(grid, g);
                       const vertex<double> v = p->reverse_frame(grid);
                       double x = v.x, dy = p->rho_origin() - v.y, r = std::hypot(x, dy);
                       if (n < 0.0) {
                           r = -r;
                           x = -x;
                           dy = -dy;
                       }
                       const double t = std::pow(r / p->radius_scale(), 1.0 / n);
                       const double lambda = adjust_longitude_tolerant(
                           p->origin().longitude + (std::atan2(x, dy) + p->theta_adjustment()) / n);
                       reverse->apply(got, grid);
                       w.geographic(got, {lambda, reference::lambert_latitude(t, p->ellipsoid().e()), 0.0});
                   });
        expect_within(w, s > 0 ? "Lambert 2SP (Lambert-93)" : "Lambert 2SP, southern cone");
    }
}

TEST(SeriesEquality, MercatorReverse) {
    const framed<mercator> m(test::wgs84, geographic_origin{10 * deg, 0.0}, grid_origin{200000.0, 0.0}, 0.9996);
    std::unique_ptr<transform> reverse;
    m.inverse(reverse);
    worst w;
    for_points(9804, -169.0, 179.0, -85.0, 85.0, [&](const vertex<double>& g) {
        vertex<double> grid{}, got{};
        m.apply(grid, g);
        const vertex<double> v = m.reverse_frame(grid);
        const double a = m.ellipsoid().a();
        reverse->apply(got, grid);
        w.geographic(got, {adjust_longitude_tolerant(m.origin().longitude + v.x / a),
                           latitude_from_isometric(v.y / a, m.ellipsoid().e()), 0.0});
    });
    expect_within(w, "Mercator variant A");
}

TEST(SeriesEquality, ObliqueStereographicReverse) {
    const framed<stereographic> p(test::bessel, geographic_origin{5.38763888888889 * deg, 52.15616055555555 * deg},
                                  grid_origin{155000.0, 463000.0}, 0.9999079);
    std::unique_ptr<transform> reverse;
    p.inverse(reverse);
    const conformal_sphere& sphere = p.origin_sphere();
    worst w;
    for_points(9809, -15.0, 25.0, 35.0, 70.0, [&](const vertex<double>& g) {
        vertex<double> grid{}, got{};
        p.apply(grid, g);
        const vertex<double> v = p.reverse_frame(grid);
        const double rho = std::hypot(v.x, v.y);
        if (rho < 1e-4) return;
        const double c = 2.0 * std::atan(rho / p.sphere_diameter());
        const double chi =
            std::asin(std::cos(c) * p.sin_chi_origin() + v.y * std::sin(c) * p.cos_chi_origin() / rho);
        const double big_lambda = std::atan2(v.x * std::sin(c), rho * p.cos_chi_origin() * std::cos(c) -
                                                                      v.y * p.sin_chi_origin() * std::sin(c));
        double phi = chi;
        if (std::fabs(chi) < pole_limit)
            phi = latitude_from_isometric((std::log(std::tan(pi / 4 + chi / 2.0)) - sphere.c()) / sphere.n(),
                                          sphere.e());
        reverse->apply(got, grid);
        w.geographic(got, {adjust_longitude_tolerant(p.origin().longitude + big_lambda / sphere.n()), phi, 0.0});
    });
    expect_within(w, "oblique stereographic (RD New)");
}

// The polar stereographic reverse (UPS north and a southern variant B) from
// t by the conformal inverse's series; the former reverse took χ from t and
// the plain iteration from χ.
TEST(SeriesEquality, PolarStereographicReverse) {
    const framed<polar_stereographic> north(test::wgs84, geographic_origin{0.0, 90 * deg},
                                            grid_origin{2000000.0, 2000000.0}, 0.994);
    const framed<polar_stereographic> south(test::wgs84, -20 * deg, -71 * deg, grid_origin{6000000.0, 6000000.0});
    for (const auto* p : {&north, &south}) {
        std::unique_ptr<transform> reverse;
        p->inverse(reverse);
        const double s = p->hemisphere_sign(), e = p->ellipsoid().e();
        worst w;
        for_points(9810, -180.0, 180.0, s > 0 ? 50.0 : -89.99, s > 0 ? 89.99 : -50.0, [&](const vertex<double>& g) {
            vertex<double> grid{}, got{};
            p->apply(grid, g);
            const vertex<double> v = p->reverse_frame(grid);
            const double t = std::hypot(v.x, v.y) / p->rho_factor();
            const double chi = s * (pi / 2 - 2.0 * std::atan(t));
            reverse->apply(got, grid);
            w.geographic(got, {got.x, reference::latitude_from_conformal(chi, e), 0.0});
        });
        expect_within(w, s > 0 ? "polar stereographic (UPS north)" : "polar stereographic B, south");
    }
}

// What a plain iteration with the contraction r = e²/(1 − e²) leaves when
// its last step is below the step tolerance.
double iteration_residual(double e) {
    const double r = e * e / (1.0 - e * e);
    return r / (1.0 - r) * latitude_step_tolerance;
}

// The conformal latitude's inverse on flattenings from a sphere's neighbour
// to twice WGS 84's, where the series alone is the result (its truncation
// below 1.5e-15 rad), and on 1/60, where the series starts the iteration
// (which leaves what the reference's does). A tenth of the points within
// 1e-3 rad of a pole.
TEST(SeriesEquality, LatitudeFromConformal) {
    struct case_t {
        double inverse_flattening;
        bool iterates;
    };
    for (const case_t c : {case_t{298.257223563, false}, {149.0, false}, {1e6, false}, {60.0, true}}) {
        const double f = 1.0 / c.inverse_flattening, e = std::sqrt(f * (2.0 - f));
        const conformal_latitude_inverse inverse(e);
        std::mt19937_64 rng(11115);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        double worst_phi = 0.0;
        for (int i = 0; i < kPoints; ++i) {
            const double u = unit(rng);
            const double chi = i % 10 == 0 ? std::copysign(pi / 2 - 1e-3 * std::fabs(u), u) : u * pi / 2;
            worst_phi = std::max(worst_phi, std::fabs(inverse.from_tangent(std::tan(chi)) -
                                                      reference::latitude_from_conformal(chi, e)));
        }
        std::printf("latitude from conformal, 1/f %.9g: %.2g rad\n", c.inverse_flattening, worst_phi);
        const double own = c.iterates ? iteration_residual(e) : 1.5e-15;
        EXPECT_LE(worst_phi, iteration_residual(e) + own + kAngleRounding) << c.inverse_flattening;
    }
}

// The Albers reverse takes the latitude from the sine of the authalic
// latitude; the former reverse took its arcsine and the series from that.
TEST(SeriesEquality, AlbersReverse) {
    const datum_ellipsoid grs80("GRS 1980", 6378137.0, 298.257222101);
    const framed<albers_equal_area> p(grs80, geographic_origin{-96 * deg, 23 * deg}, grid_origin{}, 1.0, 29.5 * deg,
                                      45.5 * deg);
    std::unique_ptr<transform> reverse;
    p.inverse(reverse);
    const double e = p.ellipsoid().e();
    worst w;
    for_points(9822, -176.0, -16.0, -89.0, 90.0, [&](const vertex<double>& g) {
        vertex<double> grid{}, got{};
        p.apply(grid, g);
        reverse->apply(got, grid);
        // The sine of β back from the grid, as the reverse forms it.
        const vertex<double> v = p.reverse_frame(grid);
        const double rho = std::hypot(v.x, p.rho_origin() - v.y) / (p.ellipsoid().a() / p.cone_constant());
        const double sin_beta = std::clamp((p.albers_c() - rho * rho) / p.cone_constant() / authalic_q_pole(e),
                                           -1.0, 1.0);
        w.geographic(got, {got.x, reference::latitude_from_authalic(std::asin(sin_beta), e), 0.0});
    });
    expect_within(w, "Albers (CONUS)");
}

// The Albers and Lambert azimuthal reverses' latitude, over the whole range
// and on flattenings from a sphere's neighbour to twice WGS 84's, where the
// series alone is the result, and on 1/60, where it starts Newton's method.
TEST(SeriesEquality, LatitudeFromAuthalic) {
    for (const double inverse_flattening : {298.257223563, 149.0, 1e6, 60.0}) {
        const double f = 1.0 / inverse_flattening, e = std::sqrt(f * (2.0 - f));
        std::mt19937_64 rng(9822);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        double worst_phi = 0.0;
        for (int i = 0; i < kPoints; ++i) {
            // A tenth of the points within 1e-3 rad of a pole.
            const double u = unit(rng);
            const double beta = i % 10 == 0 ? std::copysign(pi / 2 - 1e-3 * std::fabs(u), u) : u * pi / 2;
            worst_phi = std::max(worst_phi, std::fabs(latitude_from_authalic(beta, e) -
                                                      reference::latitude_from_authalic(beta, e)));
        }
        std::printf("latitude from authalic, 1/f %.9g: %.2g rad\n", inverse_flattening, worst_phi);
        EXPECT_LE(worst_phi, kAngleRounding) << inverse_flattening;
    }
}

// Lines from 1 m to 10,000 km from points all over the globe; the inverse on
// the lines whose longitude iteration settles short of the antipodal region
// (the rest are aimed by the direct problem, which the direct case covers).
TEST(SeriesEquality, GeodesicProblems) {
    const ellipsoid wgs84(6378137.0, 298.257223563);
    std::mt19937_64 rng(11107);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    double worst_s = 0.0, worst_azimuth = 0.0, worst_end = 0.0, worst_s_metres = 0.0, worst_s_line = 0.0;
    int compared = 0;
    for (int i = 0; i < kPoints; ++i) {
        const geodesic_point p1{(2 * unit(rng) - 1) * pi, std::asin(2 * unit(rng) - 1)};
        const double s = std::pow(10.0, 7.0 * unit(rng));
        const double azimuth = 2 * pi * unit(rng);
        const geodesic_point expected_end = reference::geodesic_direct(wgs84, p1, s, azimuth);
        const geodesic_point end = geodesic_direct(wgs84, p1, s, azimuth);
        worst_end = std::max({worst_end, std::fabs(end.latitude - expected_end.latitude),
                              std::fabs(std::remainder(end.longitude - expected_end.longitude, 2 * pi))});
        geodesic_line expected;
        if (!reference::geodesic_inverse(wgs84, p1, expected_end, expected) ||
            expected.distance > 0.75 * pi * wgs84.b())
            continue;
        ++compared;
        const geodesic_line line = geodesic_inverse(wgs84, p1, expected_end);
        const double ds = std::fabs(line.distance - expected.distance);
        if (ds / grid_tolerance(expected.distance, 1e-8, 32.0) > worst_s) {
            worst_s = ds / grid_tolerance(expected.distance, 1e-8, 32.0);
            worst_s_metres = ds;
            worst_s_line = expected.distance;
        }
        // A point carries 1e-9 m of rounding, which turns a short line by that
        // over its length.
        const double turn = std::fabs(std::remainder(line.azimuth - expected.azimuth, 2 * pi));
        worst_azimuth = std::max(worst_azimuth, turn / (1e-12 * deg + 4e-9 / expected.distance));
    }
    std::printf("geodesics: %d inverse lines compared; distance %.2g of the tolerance (%.2g m on a line of %.0f m), "
                "azimuth %.2g of the tolerance, direct end %.2g rad\n",
                compared, worst_s, worst_s_metres, worst_s_line, worst_azimuth, worst_end);
    EXPECT_GT(compared, kPoints / 2);
    EXPECT_LE(worst_s, 1.0);
    EXPECT_LE(worst_azimuth, 1.0);
    EXPECT_LE(worst_end, 5e-14);
}

}  // namespace
}  // namespace Orv::geo2
