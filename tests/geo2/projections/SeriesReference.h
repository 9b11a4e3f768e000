#pragma once
// The per-term series and the plain latitude iterations that the
// projections and geodesic problems used before their Clenshaw sums and
// close first guesses: the reference of the equality tests, which hold the
// faster forms to these results on many points.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "geo2/items/Ellipsoid.h"
#include "geo2/operations/ProjectionSupport.h"
#include "geo2/projections/Geodesic.h"
#include "geo2/projections/ProjectionMaths.h"

namespace Orv::geo2::reference {

inline constexpr double pi = std::numbers::pi;
inline constexpr double half_pi = pi / 2;

// ---- Transverse Mercator: the four-term series term by term ----

struct tm_series {
    double e = 0.0, b = 0.0, m_origin = 0.0;
    std::array<double, 4> h{}, h_reverse{};
    bool north = true;

    tm_series(const ellipsoid& el, double phi0, bool north_flag) : e(el.e()), north(north_flag) {
        const double f = el.f();
        const double n = f / (2.0 - f), n2 = n * n, n3 = n2 * n, n4 = n3 * n;
        b = el.a() / (1.0 + n) * (1.0 + n2 / 4.0 + n4 / 64.0);
        h = {n / 2.0 - 2.0 / 3.0 * n2 + 5.0 / 16.0 * n3 + 41.0 / 180.0 * n4,
             13.0 / 48.0 * n2 - 3.0 / 5.0 * n3 + 557.0 / 1440.0 * n4, 61.0 / 240.0 * n3 - 103.0 / 140.0 * n4,
             49561.0 / 161280.0 * n4};
        h_reverse = {n / 2.0 - 2.0 / 3.0 * n2 + 37.0 / 96.0 * n3 - 1.0 / 360.0 * n4,
                     1.0 / 48.0 * n2 + 1.0 / 15.0 * n3 - 437.0 / 1440.0 * n4, 17.0 / 480.0 * n3 - 37.0 / 840.0 * n4,
                     4397.0 / 161280.0 * n4};
        const double psi0 = std::asinh(std::tan(phi0)) - e * std::atanh(e * std::sin(phi0));
        const double beta0 = std::atan(std::sinh(psi0));
        double xi = beta0;
        for (int i = 0; i < 4; ++i) xi += h[i] * std::sin(2.0 * (i + 1) * beta0);
        m_origin = b * xi;
    }

    static double fold(double x) { return x >= 0.0 ? pi - x : -pi - x; }

    // dl = adjust_longitude(λ − λ0), not within 1e-8 of ±90°.
    void forward(double dl, double phi, double& x, double& y) const {
        const bool far = std::fabs(dl) > half_pi;
        if (far) dl = fold(dl);
        const double psi = std::asinh(std::tan(phi)) - e * std::atanh(e * std::sin(phi));
        const double beta = std::atan(std::sinh(psi));
        const double cb = std::cos(beta), sb = std::sin(beta);
        const double eta0 = std::atanh(cb * std::sin(dl));
        const double xi0 = std::atan2(sb, cb * std::cos(dl));
        double xi = xi0, eta = eta0;
        for (int i = 0; i < 4; ++i) {
            const double k = 2.0 * (i + 1);
            xi += h[i] * std::sin(k * xi0) * std::cosh(k * eta0);
            eta += h[i] * std::cos(k * xi0) * std::sinh(k * eta0);
        }
        if (far) xi = (north || xi >= 0.0) ? pi - xi : -pi - xi;
        x = b * eta;
        y = b * xi - m_origin;
    }

    // (Δλ, φ) from (x, y) before the scale and the false origin.
    void reverse(double x, double y, double& dl, double& phi) const {
        const double eta1 = x / b, xi1 = (y + m_origin) / b;
        const bool far = std::fabs(xi1) > half_pi;
        double xi0 = xi1, eta0 = eta1;
        for (int i = 0; i < 4; ++i) {
            const double k = 2.0 * (i + 1);
            xi0 -= h_reverse[i] * std::sin(k * xi1) * std::cosh(k * eta1);
            eta0 -= h_reverse[i] * std::cos(k * xi1) * std::sinh(k * eta1);
        }
        const double sh = std::sinh(eta0), cx = std::cos(xi0);
        const double beta = std::atan2(std::sin(xi0), std::hypot(sh, cx));
        const double psi = std::asinh(std::tan(beta));
        double psi2 = psi + e * std::atanh(e * std::tanh(psi));
        double step = std::fabs(psi2 - psi);
        for (int round = 1; round < max_latitude_rounds && step > 1e-11; ++round) {
            const double next = psi + e * std::atanh(e * std::tanh(psi2));
            step = std::fabs(next - psi2);
            psi2 = next;
        }
        phi = std::atan(std::sinh(psi2));
        dl = std::atan2(sh, std::fabs(cx));
        if (far) dl = fold(dl);
    }
};

// ---- the Lambert conic reverse's latitude from t ----

inline double lambert_latitude(double t, double e) {
    double phi = half_pi - 2.0 * std::atan(t);
    double next = phi;
    for (int i = 0; i < max_latitude_rounds; ++i) {
        next = phi_iteration_step(phi, e, t);
        if (std::fabs(phi - next) < latitude_step_tolerance) break;
        phi = next;
    }
    return next;
}

// ---- the geodesic problems with the binomial series ----

inline double reduced_latitude(const ellipsoid& e, double phi) {
    return std::atan2(e.b() * std::sin(phi), e.a() * std::cos(phi));
}

inline bool heads_south(double azimuth) {
    const double a = normalize_zero_two_pi(azimuth);
    return a > half_pi && a < 1.5 * pi;
}

inline double node_arc(double sin_beta, double cos_alpha0) {
    return std::asin(std::clamp(sin_beta / cos_alpha0, -1.0, 1.0));
}

// The settled longitude iteration of the inverse; false when it did not
// settle in 20 rounds.
inline bool geodesic_inverse(const ellipsoid& e, geodesic_point p1, geodesic_point p2, geodesic_line& line) {
    const double b_over_a = e.b() / e.a();
    const double beta1 = reduced_latitude(e, p1.latitude);
    const double beta2 = reduced_latitude(e, p2.latitude);
    double omega = p2.longitude, sigma1 = p1.longitude, sigma2 = sigma1;
    double cos_alpha0 = 1.0, alpha1 = 0.0, sin_alpha0 = 0.0;
    auto evaluate = [&] {
        const geodesic_line g = great_circle_inverse({p1.longitude, beta1}, {omega, beta2});
        alpha1 = g.azimuth;
        sin_alpha0 = std::sin(alpha1) * std::cos(beta1);
        cos_alpha0 = std::sqrt(std::max(0.0, 1.0 - sin_alpha0 * sin_alpha0));
        if (std::fabs(cos_alpha0) > small_angle) sigma1 = node_arc(std::sin(beta1), cos_alpha0);
        sigma2 = heads_south(alpha1) ? sigma1 - g.distance : sigma1 + g.distance;
    };
    bool converged = false;
    for (int round = 0; round < geodesic_max_rounds; ++round) {
        evaluate();
        const double j = geodesic_longitude_integral(e.e_prime2(), 1.0 / b_over_a, cos_alpha0, sigma1, sigma2);
        const double r = (omega - p2.longitude) - std::fabs(j) * sin_alpha0 * b_over_a;
        omega -= r;
        if (std::fabs(r) < geodesic_tolerance) {
            converged = true;
            break;
        }
    }
    if (!converged) return false;
    evaluate();
    const double d = geodesic_distance_integral(e.e_prime2(), cos_alpha0, sigma1, sigma2);
    line = {std::fabs(d) * e.b(), normalize_zero_two_pi(alpha1)};
    return true;
}

inline geodesic_point geodesic_direct(const ellipsoid& e, geodesic_point p1, double s, double azimuth) {
    const double b_over_a = e.b() / e.a();
    const double beta1 = reduced_latitude(e, p1.latitude);
    const double sin_alpha0 = std::cos(beta1) * std::sin(azimuth);
    const double cos_alpha0 = std::sqrt(std::max(0.0, 1.0 - sin_alpha0 * sin_alpha0));
    const double sigma1 = std::fabs(cos_alpha0) <= small_angle ? p1.longitude : node_arc(std::sin(beta1), cos_alpha0);
    double d = s / e.b();
    if (heads_south(azimuth)) d = -d;
    double sigma2 = sigma1 + d;
    for (int round = 0; round < geodesic_max_rounds; ++round) {
        const double step = geodesic_distance_integral(e.e_prime2(), cos_alpha0, sigma1, sigma2) - d;
        sigma2 -= step;
        if (std::fabs(step) < geodesic_tolerance) break;
    }
    const double delta = std::fabs(sigma2 - sigma1);
    const double s1 = std::sin(beta1), c1 = std::cos(beta1);
    const double sd = std::sin(delta), cd = std::cos(delta);
    const double sa = std::sin(azimuth), ca = std::cos(azimuth);
    const double up = ca * sd * c1 + cd * s1;
    const double beta2 = std::atan2(up, std::hypot(sa * sd, c1 * cd - s1 * sd * ca));
    const double omega2 = normalize_minus_pi_pi(p1.longitude + std::atan2(sa * sd * c1, cd - s1 * up));
    const double phi2 = std::atan2(e.a() * std::sin(beta2), e.b() * std::cos(beta2));
    const double j = geodesic_longitude_integral(e.e_prime2(), 1.0 / b_over_a, cos_alpha0, sigma1, sigma2);
    return {normalize_minus_pi_pi(omega2 - std::fabs(j) * sin_alpha0 * b_over_a), phi2};
}

}  // namespace Orv::geo2::reference
