#include "geo2/projections/ProjectionMaths.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Orv::geo2 {

namespace {

constexpr double pi = std::numbers::pi;
constexpr double half_pi = pi / 2;
constexpr double quarter_pi = pi / 4;

bool is_small(double x) { return std::fabs(x) <= small_angle; }

// ((1 + e s)/(1 − e s))^(e/2).
double eccentricity_factor(double e, double s) { return std::pow((1.0 + e * s) / (1.0 - e * s), e / 2.0); }

}  // namespace

double ts_function(double phi, double e) {
    if (phi >= half_pi) return 0.0;
    phi = std::max(phi, -half_pi);
    return std::tan(quarter_pi - phi / 2.0) * eccentricity_factor(e, std::sin(phi));
}

double m_function(double phi, double e) {
    if (std::fabs(phi) >= half_pi) return 0.0;
    const double s = std::sin(phi);
    return std::cos(phi) / std::sqrt(1.0 - e * e * s * s);
}

double isometric_latitude(double phi, double e) {
    if (is_small(phi)) return phi;
    return std::log(std::tan(quarter_pi + phi / 2.0)) - e * std::atanh(e * std::sin(phi));
}

double latitude_from_isometric(double psi, double e) {
    if (is_small(psi)) return psi;
    const double ex = std::exp(psi);
    double phi = 2.0 * std::atan(ex) - half_pi;
    for (int round = 0; round < max_latitude_rounds; ++round) {
        const double next = 2.0 * std::atan(eccentricity_factor(e, std::sin(phi)) * ex) - half_pi;
        const bool done = std::fabs(phi - next) < latitude_step_tolerance;
        phi = next;
        if (done) break;
    }
    return phi;
}

double conformal_latitude(double phi, double e) {
    if (is_small(phi)) return phi;
    return 2.0 * std::atan(std::tan(quarter_pi + phi / 2.0) / eccentricity_factor(e, std::sin(phi))) - half_pi;
}

double latitude_from_conformal(double chi, double e) {
    if (is_small(chi)) return chi;
    const double t = std::tan(quarter_pi + chi / 2.0);
    double phi = chi;
    for (int round = 0; round < max_latitude_rounds; ++round) {
        const double next = 2.0 * std::atan(eccentricity_factor(e, std::sin(phi)) * t) - half_pi;
        const bool done = std::fabs(phi - next) < latitude_step_tolerance;
        phi = next;
        if (done) break;
    }
    return phi;
}

double authalic_q(double phi, double e) { return authalic_q_of_sine(std::sin(phi), e); }

double authalic_q_of_sine(double s, double e) {
    const double e2 = e * e;
    return (1.0 - e2) * (s / (1.0 - e2 * s * s) + atanh_ratio(e, s));
}

double authalic_q_pole(double e) { return 1.0 + (1.0 - e * e) * atanh_ratio(e, 1.0); }

namespace {

// q of |φ| and the cosine of the authalic latitude times qP, that is
// sqrt((qP − q)(qP + q)), with qP − q formed without cancellation: asin(q/qP)
// loses up to 1e-12 rad within 0.01° of a pole, and rounding could carry
// q/qP beyond 1. From sin |φ| and cos φ, and qP.
struct authalic_of_abs {
    double q;
    double cos_times_qp;
    double to_pole;  // qP − q
};

authalic_of_abs authalic_parts(double s, double c, double e, double q_pole) {
    const double e2 = e * e;
    // 1 − sin φ as cos²φ/(1 + sin φ), which does not cancel.
    const double one_minus_s = c * c / (1.0 + s);
    // (atanh(e) − atanh(e·sin φ))/e as one atanh, exact next to the pole;
    // q takes atanh(e·sin φ) back from it and from qP, where the difference
    // costs nothing (q is near 2 there).
    const double to_pole_atanh = atanh_ratio(e, one_minus_s / (1.0 - e2 * s));
    const double q = (1.0 - e2) * (s / (1.0 - e2 * s * s) - to_pole_atanh) + (q_pole - 1.0);
    const double to_pole = one_minus_s * (1.0 + e2 * s) / (1.0 - e2 * s * s) + (1.0 - e2) * to_pole_atanh;
    const double across = std::sqrt(to_pole * (q_pole + q));
    return {q, across, to_pole};
}

}  // namespace

double authalic_latitude(double phi, double e) {
    if (is_small(phi)) return phi;
    const double a = std::fabs(phi);
    const authalic_of_abs at = authalic_parts(std::sin(a), std::cos(a), e, authalic_q_pole(e));
    return std::copysign(std::atan2(at.q, at.cos_times_qp), phi);
}

authalic_sines authalic_latitude_sines(double phi, double e, double q_pole) {
    if (is_small(phi)) return {phi, 1.0, 1.0 - phi, 1.0 + phi};
    double s, c;
    sin_cos(std::fabs(phi), s, c);
    const authalic_of_abs at = authalic_parts(s, c, e, q_pole);
    const double inverse = 1.0 / q_pole;
    const double toward = at.to_pole * inverse, away = (q_pole + at.q) * inverse;
    if (phi < 0.0) return {-at.q * inverse, at.cos_times_qp * inverse, away, toward};
    return {at.q * inverse, at.cos_times_qp * inverse, toward, away};
}

double latitude_from_authalic(double beta, double e) { return authalic_latitude_inverse(e).from_angle(beta); }

namespace {

// The third flattening from the eccentricity, without the cancellation of
// (1 − √(1 − e²))/(1 + √(1 − e²)).
double third_flattening_of(double e) {
    const double r = 1.0 + std::sqrt((1.0 - e) * (1.0 + e));
    return e * e / (r * r);
}

// Σ c_k sin 2kx, k = 1..6, by Clenshaw's recurrence on 2 cos 2x.
double clenshaw_sin_sum(const std::array<double, 6>& c, double sin_2x, double two_cos_2x) {
    double b1 = 0.0, b2 = 0.0;
    for (int k = 5; k >= 0; --k) {
        const double b0 = two_cos_2x * b1 - b2 + c[k];
        b2 = b1;
        b1 = b0;
    }
    return b1 * sin_2x;
}

// Where the series to n⁶ leaves below 1.5e-15 rad.
constexpr double conformal_series_reach = 0.0035;
constexpr double authalic_series_reach = 0.0055;

}  // namespace

authalic_latitude_inverse::authalic_latitude_inverse(double e)
    : e_(e), q_pole_(authalic_q_pole(e)) {
    const double n = third_flattening_of(e);
    iterate_ = n > authalic_series_reach;
    c_ = {n * (4.0 / 3.0 + n * (4.0 / 45.0 + n * (-16.0 / 35.0 + n * (-2582.0 / 14175.0 +
                                                  n * (60136.0 / 467775.0 + n * (28112932.0 / 212837625.0)))))),
          n * n * (46.0 / 45.0 + n * (152.0 / 945.0 + n * (-11966.0 / 14175.0 +
                                                          n * (-21016.0 / 51975.0 + n * (251310128.0 / 638512875.0))))),
          n * n * n * (3044.0 / 2835.0 + n * (3802.0 / 14175.0 + n * (-94388.0 / 66825.0 + n * (-8797648.0 / 10945935.0)))),
          n * n * n * n * (6059.0 / 4725.0 + n * (41072.0 / 93555.0 + n * (-1472637812.0 / 638512875.0))),
          n * n * n * n * n * (768272.0 / 467775.0 + n * (455935736.0 / 638512875.0)),
          n * n * n * n * n * n * (4210684958.0 / 1915538625.0)};
}

double authalic_latitude_inverse::from_angle(double beta) const {
    if (is_small(beta)) return beta;
    const double b = std::fabs(beta);
    return std::copysign(solve(b, std::sin(b), std::cos(b)), beta);
}

double authalic_latitude_inverse::from_angle(double beta, double sin_beta, double cos_beta) const {
    if (is_small(beta)) return beta;
    return std::copysign(solve(std::fabs(beta), std::fabs(sin_beta), cos_beta), beta);
}

double authalic_latitude_inverse::from_sine(double sin_beta) const {
    const double sb = std::fabs(sin_beta);
    const double b = std::asin(sb);
    if (b <= small_angle) return std::copysign(b, sin_beta);
    return std::copysign(solve(b, sb, std::sqrt((1.0 - sb) * (1.0 + sb))), sin_beta);
}

// Newton on β(φ), not on q(φ): q is flat at the poles, so a step on q there
// is ill-conditioned and converges slowly (the pole came back 3.6e-6°
// short). The misfit β − β(φ) is taken as the arcsine of its sine, from the
// sines and cosines of both, which saves an atan2 a round.
double authalic_latitude_inverse::solve(double b, double sb, double cb) const {
    double phi = b + clenshaw_sin_sum(c_, 2.0 * sb * cb, 2.0 * (cb - sb) * (cb + sb));
    if (!iterate_) return phi;
    const double e2 = e_ * e_;
    for (int round = 0; round < max_latitude_rounds; ++round) {
        const double s = std::sin(phi), c = std::cos(phi);
        const authalic_of_abs at = authalic_parts(s, c, e_, q_pole_);
        if (c <= 0.0 || at.cos_times_qp == 0.0) break;  // on the pole
        // sin(β − β(φ)), with qP sin β(φ) = q and qP cos β(φ) = across.
        const double x = (sb * at.cos_times_qp - cb * at.q) / q_pole_;
        const double misfit = std::fabs(x) < 1e-4 ? x * (1.0 + x * x / 6.0) : std::asin(std::clamp(x, -1.0, 1.0));
        const double w = 1.0 - e2 * s * s;
        // dβ/dφ = 2(1 − e²) cos φ / (w² qP cos β).
        const double delta = misfit * w * w * at.cos_times_qp / (2.0 * (1.0 - e2) * c);
        phi += delta;
        if (std::fabs(delta) < latitude_step_tolerance) break;
    }
    return phi;
}

double geocentric_latitude(double phi, double e) {
    if (is_small(phi)) return phi;
    return std::atan((1.0 - e * e) * std::tan(phi));
}

conformal_latitude_inverse::conformal_latitude_inverse(double e) : e_(e) {
    const double n = third_flattening_of(e);
    iterate_ = n > conformal_series_reach;
    c_ = {n * (2.0 + n * (-2.0 / 3.0 + n * (-2.0 + n * (116.0 / 45.0 + n * (26.0 / 45.0 + n * (-2854.0 / 675.0)))))),
          n * n * (7.0 / 3.0 + n * (-8.0 / 5.0 + n * (-227.0 / 45.0 + n * (2704.0 / 315.0 + n * (2323.0 / 945.0))))),
          n * n * n * (56.0 / 15.0 + n * (-136.0 / 35.0 + n * (-1262.0 / 105.0 + n * (73814.0 / 2835.0)))),
          n * n * n * n * (4279.0 / 630.0 + n * (-332.0 / 35.0 + n * (-399572.0 / 14175.0))),
          n * n * n * n * n * (4174.0 / 315.0 + n * (-144838.0 / 6237.0)),
          n * n * n * n * n * n * (601676.0 / 22275.0)};
}

double conformal_latitude_inverse::from_tangent(double tan_chi) const {
    if (std::fabs(tan_chi) > 1e150) return std::copysign(half_pi, tan_chi);
    const double q = 1.0 + tan_chi * tan_chi, rq = 1.0 / q;
    // The sine and twice the cosine of 2χ from tan χ; the arctangent runs
    // beside the sum.
    const double s2 = 2.0 * tan_chi * rq, a = 2.0 * (1.0 - tan_chi * tan_chi) * rq;
    const double delta = clenshaw_sin_sum(c_, s2, a);
    if (!iterate_) return std::atan(tan_chi) + delta;
    const double sec_chi = std::sqrt(q), c_chi = std::sqrt(rq), s_chi = tan_chi * c_chi;
    // The guess φ = χ + δ by its sine and cosine.
    double sd = 0.0, cd = 0.0;
    small_sin_cos(delta, sd, cd);
    double s = s_chi * cd + c_chi * sd, c = c_chi * cd - s_chi * sd;
    double tau = 0.0;
    for (int round = 0; round < max_latitude_rounds; ++round) {
        double sh = 0.0, ch = 0.0;
        small_sinh_cosh(e_ * std::atanh(e_ * s), sh, ch);
        tau = tan_chi * ch + sec_chi * sh;
        const double c_next = 1.0 / std::sqrt(1.0 + tau * tau), s_next = tau * c_next;
        // |sin(φ' − φ)|, the step to within its cube.
        const bool done = std::fabs(s_next * c - c_next * s) < latitude_step_tolerance;
        s = s_next;
        c = c_next;
        if (done) break;
    }
    return std::atan(tau);
}

double conformal_latitude_inverse::from_t(double t) const {
    if (t <= 0.0) return half_pi;
    if (std::isinf(t)) return -half_pi;
    // tan χ = (1/t − t)/2.
    return from_tangent((1.0 / t - t) / 2.0);
}

double conformal_latitude_inverse::from_isometric(double psi) const {
    if (is_small(psi)) return psi;
    return from_tangent(std::sinh(psi));
}

conformal_sphere::conformal_sphere(const ellipsoid& el, double phi0, double lambda0) : e_(el.e()), latitude_(el.e()) {
    const double s0 = std::sin(phi0);
    const double c0 = std::cos(phi0);
    r_ = std::sqrt(el.meridian_radius_sin(s0) * el.prime_vertical_radius_sin(s0));
    n_ = std::sqrt(1.0 + el.e_prime2() * c0 * c0 * c0 * c0);
    const double chi0 = std::asin(s0 / n_);
    const double psi_chi = std::fabs(chi0) >= pole_limit ? chi0 : std::log(std::tan(quarter_pi + chi0 / 2.0));
    const double abs_phi0 = std::fabs(phi0);
    if (abs_phi0 >= pole_limit) {
        // ψχ − n·ψφ as the origin goes to a pole (n → 1, χ0 → φ0): both
        // isometric latitudes grow without bound, their difference tends to
        // ±e·atanh(e). Taking 0 there put a 0.67 % error on the scale.
        c_ = std::copysign(e_ * std::atanh(e_), phi0);
    } else {
        const double psi_phi = abs_phi0 > small_angle ? isometric_latitude(phi0, e_) : phi0;
        c_ = psi_chi - n_ * psi_phi;
    }
    lambda_c_ = lambda0 - n_ * lambda0;
}

vertex<double> conformal_sphere::to_sphere(double lambda, double phi, double h) const {
    double chi = phi;
    if (std::fabs(phi) < pole_limit) {
        const double w = n_ * isometric_latitude(phi, e_) + c_;
        chi = 2.0 * std::atan(std::exp(w)) - half_pi;
    }
    return {n_ * lambda, chi, h};
}

vertex<double> conformal_sphere::from_sphere(double lambda, double chi, double h) const {
    double phi = chi;
    if (std::fabs(chi) < pole_limit) {
        const double psi = (std::log(std::tan(quarter_pi + chi / 2.0)) - c_) / n_;
        phi = latitude_.from_isometric(psi);
    }
    return {lambda / n_, phi, h};
}

namespace {

struct arc_series {
    double a0, a2, a4, a6, a8, a10;

    double at(double a, double phi) const {
        return a * (a0 * phi + a2 * std::sin(2 * phi) + a4 * std::sin(4 * phi) + a6 * std::sin(6 * phi) +
                    a8 * std::sin(8 * phi) + a10 * std::sin(10 * phi));
    }
};

struct footpoint_series {
    double b2, b4, b6, b8, b10;

    double at(double mu) const {
        return mu + b2 * std::sin(2 * mu) + b4 * std::sin(4 * mu) + b6 * std::sin(6 * mu) + b8 * std::sin(8 * mu) +
               b10 * std::sin(10 * mu);
    }
};

bool is_long(std::int32_t order) { return order > 6; }

arc_series eccentricity_arc(const ellipsoid& el, std::int32_t order) {
    const double e2 = el.e2(), e4 = e2 * e2, e6 = e4 * e2;
    arc_series s{1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256, -3 * e2 / 8 - 3 * e4 / 32 - 45 * e6 / 1024,
                 15 * e4 / 256 + 45 * e6 / 1024,         -35 * e6 / 3072,
                 0.0,                                    0.0};
    if (is_long(order)) {
        const double e8 = e6 * e2, e10 = e8 * e2;
        s.a0 += -175 * e8 / 16384 - 441 * e10 / 65536;
        s.a2 += -105 * e8 / 4096 - 2205 * e10 / 131072;
        s.a4 += 525 * e8 / 16384 + 1575 * e10 / 65536;
        s.a6 += -175 * e8 / 12288 - 3675 * e10 / 262144;
        s.a8 = 315 * e8 / 131072 + 2205 * e10 / 524288;
        s.a10 = -693 * e10 / 1310720;
    }
    return s;
}

double third_flattening(const ellipsoid& el) { return el.f() / (2.0 - el.f()); }

arc_series third_flattening_arc(const ellipsoid& el, std::int32_t order) {
    const double n = third_flattening(el), n2 = n * n, n3 = n2 * n;
    arc_series s{1 - n + 5 * n2 / 4 - 5 * n3 / 4, -3 * n / 2 + 3 * n2 / 2 - 21 * n3 / 16, 15 * n2 / 16 - 15 * n3 / 16,
                 -35 * n3 / 48, 0.0, 0.0};
    if (is_long(order)) {
        const double n4 = n3 * n, n5 = n4 * n;
        s.a0 += 81 * n4 / 64 - 81 * n5 / 64;
        s.a2 += 21 * n4 / 16 - 165 * n5 / 128;
        s.a4 += 45 * n4 / 64 - 45 * n5 / 64;
        s.a6 += 35 * n4 / 48 - 385 * n5 / 768;
        s.a8 = 315 * n4 / 512 - 315 * n5 / 512;
        s.a10 = -693 * n5 / 1280;
    }
    return s;
}

}  // namespace

std::array<double, 4> meridian_arc_coefficients(const ellipsoid& e) {
    const arc_series s = eccentricity_arc(e, 6);
    return {s.a0, s.a2, s.a4, s.a6};
}

double meridian_arc(const ellipsoid& el, double phi, std::int32_t order) {
    return eccentricity_arc(el, order).at(el.a(), phi);
}

double meridian_arc_third_flattening(const ellipsoid& el, double phi, std::int32_t order) {
    return third_flattening_arc(el, order).at(el.a(), phi);
}

double latitude_from_meridian_arc(const ellipsoid& el, double m, std::int32_t order) {
    const arc_series series = eccentricity_arc(el, order);
    double phi = m / el.a();
    for (int round = 0; round < max_latitude_rounds; ++round) {
        const double delta = (series.at(el.a(), phi) - m) / el.a();
        phi -= delta;
        if (std::fabs(delta) < latitude_step_tolerance) break;
    }
    return phi;
}

double footpoint_latitude(const ellipsoid& el, double m, std::int32_t order) {
    const double e2 = el.e2(), e4 = e2 * e2, e6 = e4 * e2;
    footpoint_series b{3 * e2 / 8 + 3 * e4 / 16 + 213 * e6 / 2048, 21 * e4 / 256 + 21 * e6 / 256, 151 * e6 / 6144, 0.0,
                       0.0};
    if (is_long(order)) {
        const double e8 = e6 * e2, e10 = e8 * e2;
        b.b2 += 255 * e8 / 4096 + 20861 * e10 / 524288;
        b.b4 += 533 * e8 / 8192 + 197 * e10 / 4096;
        b.b6 += 151 * e8 / 4096 + 5019 * e10 / 131072;
        b.b8 = 1097 * e8 / 131072 + 1097 * e10 / 65536;
        b.b10 = 8011 * e10 / 2621440;
    }
    return b.at(m / (el.a() * eccentricity_arc(el, order).a0));
}

double footpoint_latitude_third_flattening(const ellipsoid& el, double m, std::int32_t order) {
    const double n = third_flattening(el), n2 = n * n, n3 = n2 * n;
    footpoint_series b{3 * n / 2 - 27 * n3 / 32, 21 * n2 / 16, 151 * n3 / 96, 0.0, 0.0};
    if (is_long(order)) {
        const double n4 = n3 * n, n5 = n4 * n;
        b.b2 += 269 * n5 / 512;
        b.b4 += -55 * n4 / 32;
        b.b6 += -417 * n5 / 128;
        b.b8 = 1097 * n4 / 512;
        b.b10 = 8011 * n5 / 2560;
    }
    return b.at(m / (el.a() * third_flattening_arc(el, order).a0));
}

double parallel_arc_length(const ellipsoid& el, double phi, double delta_lambda) {
    return el.prime_vertical_radius(phi) * std::cos(phi) * delta_lambda;
}

double spherical_isometric_latitude(double phi) { return std::log(std::tan(phi / 2.0 + quarter_pi)); }

double latitude_from_spherical_isometric(double psi) { return 2.0 * std::atan(std::exp(psi)) - half_pi; }

double authalic_sphere_length(double angle) { return angle * authalic_sphere_radius; }

double authalic_sphere_angle(double length) { return length / authalic_sphere_radius; }

double authalic_sphere_parallel_length(double angle, double phi) {
    return std::cos(phi) * angle * authalic_sphere_radius;
}

double authalic_sphere_parallel_angle(double length, double phi) {
    if (std::fabs(phi) >= pole_limit) return 0.0;
    return length / authalic_sphere_radius / std::cos(phi);
}

}  // namespace Orv::geo2
