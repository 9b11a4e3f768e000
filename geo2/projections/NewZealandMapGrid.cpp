#include "geo2/projections/NewZealandMapGrid.h"

#include <cmath>
#include <limits>

namespace Orv::geo2 {
namespace {

using cplx = std::complex<double>;

// Radians to units of 10^5 arc-seconds: degrees · 3600 / 10^5.
constexpr double degrees_per_radian = 57.29577951308232;
constexpr double units_per_degree = 0.036;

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

template <std::size_t N>
double real_series(const std::array<double, N>& k, double x) {
    double sum = k[N - 1];
    for (std::size_t i = N - 1; i-- > 0;) sum = sum * x + k[i];
    return sum * x;
}

}  // namespace

const std::array<double, 10> nzmg_coefficients::a = {0.6399175073, -0.1358797613, 0.063294409, -0.02526853, 0.0117879,
                                                     -0.0055161,   0.0026906,     -0.001333,   0.00067,     -0.00034};
const std::array<std::array<double, 2>, 6> nzmg_coefficients::b = {{{0.7557853228, 0.0},
                                                                   {0.249204646, 0.003371507},
                                                                   {-0.001541739, 0.041058560},
                                                                   {-0.10162907, 0.01727609},
                                                                   {-0.26623489, -0.36249218},
                                                                   {-0.6870983, -1.1651967}}};
const std::array<std::array<double, 2>, 6> nzmg_coefficients::c = {{{1.3231270439, 0.0},
                                                                   {-0.577245789, -0.007809598},
                                                                   {0.508307513, -0.112208952},
                                                                   {-0.15094762, 0.18200602},
                                                                   {1.01418179, 1.64497696},
                                                                   {1.9660549, 2.5127645}}};
const std::array<double, 9> nzmg_coefficients::d = {1.5627014243, 0.5185406398, -0.03333098, -0.1052906, -0.0368594,
                                                    0.007317,     0.01220,      0.00394,     -0.0013};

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

cplx guarded_complex_division(const cplx& n, const cplx& d) {
    const double dr = d.real(), di = d.imag();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    if (!std::isfinite(dr) || !std::isfinite(di) || (dr == 0.0 && di == 0.0)) return {nan, nan};
    if (std::fabs(dr) >= std::fabs(di)) {
        const double r = di / dr, den = dr + di * r;
        return {(n.real() + n.imag() * r) / den, (n.imag() - n.real() * r) / den};
    }
    const double r = dr / di, den = dr * r + di;
    return {(n.real() * r + n.imag()) / den, (n.imag() * r - n.real()) / den};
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

vertex<double>& new_zealand_map_grid::reverse_point(vertex<double>& out, const vertex<double>& in) const {
    const vertex<double> v = reverse_frame(in);
    const double a = ellipsoid().a();
    const cplx z{v.y / a, v.x / a};
    const auto& b = nzmg_coefficients::b;
    cplx zeta = complex_series(nzmg_coefficients::c, z);
    for (int round = 0; round < 2; ++round) {
        // Numerator z + Σ(n−1)·Bn·ζ^n and divisor Σ n·Bn·ζ^(n−1), by Horner.
        cplx num = 5.0 * coefficient(b[5]);
        cplx den = 6.0 * coefficient(b[5]);
        for (int n = 5; n >= 2; --n) {
            num = times(num, zeta) + double(n - 1) * coefficient(b[std::size_t(n - 1)]);
            den = times(den, zeta) + double(n) * coefficient(b[std::size_t(n - 1)]);
        }
        num = times(times(num, zeta), zeta) + z;
        den = times(den, zeta) + coefficient(b[0]);
        zeta = guarded_complex_division(num, den);
    }
    const double dphi = real_series(nzmg_coefficients::d, zeta.real());
    out = {origin().longitude + zeta.imag(), origin().latitude + dphi / units_per_degree / degrees_per_radian, v.z};
    return out;
}

}  // namespace Orv::geo2
