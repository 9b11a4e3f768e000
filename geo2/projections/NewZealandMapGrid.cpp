#include "geo2/projections/NewZealandMapGrid.h"

#include <cmath>
#include <complex>

namespace Orv::geo2 {
namespace {

using cplx = std::complex<double>;

// Radians to units of 10^5 arc-seconds: degrees · 3600 / 10^5, and back.
constexpr double degrees_per_radian = 57.29577951308232;
constexpr double units_per_degree = 0.036;
constexpr double radians_per_unit = 1.0 / (units_per_degree * degrees_per_radian);

cplx coefficient(const std::array<double, 2>& c) { return {c[0], c[1]}; }

// The product of two finite complex numbers by the plain formula: the
// operator's NaN and infinity recovery costs a test and a branch each time,
// and the series never meet those values.
cplx times(const cplx& x, const cplx& y) {
    return {x.real() * y.real() - x.imag() * y.imag(), x.real() * y.imag() + x.imag() * y.real()};
}

// Σ(n = 1..6) kn·z^n by Horner's rule.
cplx complex_series(const std::array<std::array<double, 2>, 6>& k, const cplx& z) {
    cplx sum = coefficient(k[5]);
    for (int n = 4; n >= 0; --n) sum = times(sum, z) + coefficient(k[std::size_t(n)]);
    return times(sum, z);
}

// k1 + k2·x + … + k6·x⁵ by Estrin's scheme, from x, x² and x⁴.
cplx estrin(const std::array<cplx, 6>& k, const cplx& x, const cplx& x2, const cplx& x4) {
    return (k[0] + times(k[1], x)) + times(x2, k[2] + times(k[3], x)) + times(x4, k[4] + times(k[5], x));
}

constexpr std::array<cplx, 6> complex_table(const std::array<std::array<double, 2>, 6>& k, bool slope) {
    const auto at = [&](std::size_t n) {
        const double f = slope ? double(n + 1) : 1.0;
        return cplx{k[n][0] * f, k[n][1] * f};
    };
    return {at(0), at(1), at(2), at(3), at(4), at(5)};
}

template <std::size_t N>
double real_series(const std::array<double, N>& k, double x) {
    double sum = k[N - 1];
    for (std::size_t i = N - 1; i-- > 0;) sum = sum * x + k[i];
    return sum * x;
}

constexpr std::array<cplx, 6> series_b = complex_table(nzmg_coefficients::b, false);
constexpr std::array<cplx, 6> series_b_slope = complex_table(nzmg_coefficients::b, true);
constexpr std::array<cplx, 6> series_c = complex_table(nzmg_coefficients::c, false);

}  // namespace

double nzmg_parameter_default(std::int32_t id) {
    switch (id) {
    case 7: return -41.0;
    case 8: return 173.0;
    case 9: return 2510000.0;
    case 10: return 6023150.0;
    case 11: return 1.0;
    default: return 0.0;
    }
}

new_zealand_map_grid::new_zealand_map_grid(const datum_ellipsoid& e, const geographic_origin& origin,
                                           const grid_origin& false_origin, double k)
    : map_projection(e, origin, false_origin, k) {
    for (int id = 7; id <= 10; ++id) mark_set(id_t(id));
    if (k != 1.0) mark_set(id_t(11));
}

void new_zealand_map_grid::clone(std::unique_ptr<transform>& out) const {
    out = std::make_unique<new_zealand_map_grid>(*this);
}

void new_zealand_map_grid::inverse(std::unique_ptr<transform>& out) const {
    out = std::make_unique<reverse_new_zealand_map_grid>(*this);
}

vertex<double>& new_zealand_map_grid::forward_point(vertex<double>& out, const vertex<double>& in) const {
    const double dphi = (in.y - origin().latitude) * degrees_per_radian * units_per_degree;
    const cplx zeta{real_series(nzmg_coefficients::a, dphi), in.x - origin().longitude};
    const cplx z = complex_series(nzmg_coefficients::b, zeta);
    const double a = ellipsoid().a();
    out = forward_frame(a * z.imag(), a * z.real(), in.z);
    return out;
}

// ζ0 from the inverse series, then two Newton steps on the forward
// series, ζ ← ζ − (f(ζ) − z)/f′(ζ): the method's steps
// (z + Σ(n−1)·Bn·ζ^n)/Σ n·Bn·ζ^(n−1) in the form whose numerator is a
// small correction. Each series is summed by Estrin's scheme on ζ² and ζ⁴,
// whose short chains of products overlap where Horner's rule waits on each
// one. f′ stays near B1 = 0.756 over the grid, so its reciprocal is the
// conjugate over |f′|², and a point that is not a number answers
// not-a-number.
vertex<double>& new_zealand_map_grid::reverse_point(vertex<double>& out, const vertex<double>& in) const {
    const vertex<double> v = reverse_frame(in);
    const double inverse_a = 1.0 / ellipsoid().a();
    const cplx z{v.y * inverse_a, v.x * inverse_a};
    const cplx z2 = times(z, z);
    const cplx z4 = times(z2, z2);
    cplx zeta = times(z, estrin(series_c, z, z2, z4));
    for (int round = 0; round < 2; ++round) {
        const cplx zeta2 = times(zeta, zeta);
        const cplx zeta4 = times(zeta2, zeta2);
        const cplx miss = times(zeta, estrin(series_b, zeta, zeta2, zeta4)) - z;
        const cplx slope = estrin(series_b_slope, zeta, zeta2, zeta4);
        const double inverse_norm = 1.0 / (slope.real() * slope.real() + slope.imag() * slope.imag());
        zeta -= times(miss, cplx{slope.real() * inverse_norm, -slope.imag() * inverse_norm});
    }
    const double dpsi = zeta.real();
    const double dpsi2 = dpsi * dpsi;
    const double dpsi4 = dpsi2 * dpsi2;
    const auto& d = nzmg_coefficients::d;
    const double dphi =
        dpsi * ((d[0] + d[1] * dpsi) + dpsi2 * (d[2] + d[3] * dpsi) +
                dpsi4 * ((d[4] + d[5] * dpsi) + dpsi2 * (d[6] + d[7] * dpsi) + dpsi4 * d[8]));
    out = {origin().longitude + zeta.imag(), origin().latitude + dphi * radians_per_unit, v.z};
    return out;
}

}  // namespace Orv::geo2
