/*
 * Solves map projection and geodesic equations the slow way, adding series one term at a time and
 * repeating latitude formulas until they settle. The Transverse Mercator struct prepares its
 * coefficients and origin arc once in the constructor, and its two directions then share them
 * without changing them. The latitude functions stand alone, taking an eccentricity and one
 * auxiliary value. Both geodesic problems work on a sphere of reduced latitudes, where two
 * integrals over the same binomial series turn spherical arc into ellipsoidal distance and
 * longitude.
 */
#pragma once
// The per-term series and the plain latitude iterations that the
// projections and geodesic problems used before their Clenshaw sums, close
// first guesses and recurrences on sines and cosines: the reference of the equality tests, which hold the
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
    // b is the radius that turns the series angle into metres along the meridian. m_origin is the
    // meridian distance from the equator to the latitude of origin, which forward subtracts and
    // reverse adds back.
    double e = 0.0, b = 0.0, m_origin = 0.0;
    // Entry i goes with the angle multiple 2(i + 1), so the four entries belong to 2, 4, 6 and 8
    // times the angle.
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
        // The isometric latitude comes first, and the arctangent of its hyperbolic sine is the
        // conformal latitude. On the central meridian eta is zero, so the sine terms alone give
        // the arc to the origin.
        const double psi0 = std::asinh(std::tan(phi0)) - e * std::atanh(e * std::sin(phi0));
        const double beta0 = std::atan(std::sinh(psi0));
        double xi = beta0;
        for (int i = 0; i < 4; ++i) xi += h[i] * std::sin(2.0 * (i + 1) * beta0);
        m_origin = b * xi;
    }

    // Mirrors a longitude difference about the ±90° meridian and keeps its sign: 100° becomes 80°
    // and −100° becomes −80°. Applied twice it gives the first value back, so forward and reverse
    // share it.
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
        // For xi = −0.1 on the far side, a northern projection continues over the north pole to
        // about 3.24, and a southern one goes over the south pole to about −3.04.
        if (far) xi = (north || xi >= 0.0) ? pi - xi : -pi - xi;
        x = b * eta;
        y = b * xi - m_origin;
    }

    // (Δλ, φ) from (x, y) before the scale and the false origin.
    void reverse(double x, double y, double& dl, double& phi) const {
        const double eta1 = x / b, xi1 = (y + m_origin) / b;
        // An angle past a quarter turn lies beyond the pole. The flag is taken before the series
        // corrections and used at the end to unfold the longitude.
        const bool far = std::fabs(xi1) > half_pi;
        double xi0 = xi1, eta0 = eta1;
        for (int i = 0; i < 4; ++i) {
            const double k = 2.0 * (i + 1);
            xi0 -= h_reverse[i] * std::sin(k * xi1) * std::cosh(k * eta1);
            eta0 -= h_reverse[i] * std::cos(k * xi1) * std::sinh(k * eta1);
        }
        const double sh = std::sinh(eta0), cx = std::cos(xi0);
        // The hypotenuse is the cosine part of the conformal latitude, so the arctangent needs no
        // division and stays accurate close to the pole.
        const double beta = std::atan2(std::sin(xi0), std::hypot(sh, cx));
        const double psi = std::asinh(std::tan(beta));
        double psi2 = psi + e * std::atanh(e * std::tanh(psi));
        double step = std::fabs(psi2 - psi);
        // The isometric latitude appears on both sides of its equation, so it is found by
        // substitution. One pass is done before the loop, hence the count from 1.
        for (int round = 1; round < max_latitude_rounds && step > 1e-11; ++round) {
            const double next = psi + e * std::atanh(e * std::tanh(psi2));
            step = std::fabs(next - psi2);
            psi2 = next;
        }
        phi = std::atan(std::sinh(psi2));
        // Taking the absolute cosine first puts the longitude within ±90°, and the fold then
        // carries a far point to its real side.
        dl = std::atan2(sh, std::fabs(cx));
        if (far) dl = fold(dl);
    }
};

// ---- the Lambert conic reverse's latitude from t ----

inline double lambert_latitude(double t, double e) {
    // The latitude on a sphere serves as the first guess; t = 1 gives the equator. The newest
    // value is returned, even when the round limit ends the loop.
    double phi = half_pi - 2.0 * std::atan(t);
    double next = phi;
    for (int i = 0; i < max_latitude_rounds; ++i) {
        next = phi_iteration_step(phi, e, t);
        if (std::fabs(phi - next) < latitude_step_tolerance) break;
        phi = next;
    }
    return next;
}

// ---- the latitude from the conformal latitude by the plain iteration ----

inline double latitude_from_conformal(double chi, double e) {
    // This t grows towards the north pole and is 1 at the equator. The conformal latitude itself
    // is a close first guess, since the two differ by a small amount that depends on e.
    const double t = std::tan(pi / 4 + chi / 2.0);
    double phi = chi;
    for (int round = 0; round < max_latitude_rounds; ++round) {
        const double s = std::sin(phi);
        const double next = 2.0 * std::atan(std::pow((1.0 + e * s) / (1.0 - e * s), e / 2.0) * t) - half_pi;
        const bool done = std::fabs(phi - next) < latitude_step_tolerance;
        phi = next;
        if (done) break;
    }
    return phi;
}

// ---- the latitude from the authalic latitude, the series term by term ----

inline double authalic_latitude_of_abs(double abs_phi, double e, double& cos_times_qp) {
    const double e2 = e * e;
    const double s = std::sin(abs_phi);
    const double h = std::sin(pi / 4 - abs_phi / 2.0);
    // Forming 1 − sin φ from a half angle avoids the cancellation of subtracting two nearly equal
    // numbers near the pole. The input must lie between 0 and 90°, and e must not be zero because
    // it divides below.
    const double one_minus_s = 2.0 * h * h;
    const double q = authalic_q_of_sine(s, e);
    const double to_pole = one_minus_s * (1.0 + e2 * s) / (1.0 - e2 * s * s) +
                           (1.0 - e2) * std::atanh(e * one_minus_s / (1.0 - e2 * s)) / e;
    // The product is (qp − q)(qp + q), with the first factor built without subtraction. Its root
    // is qp·cos β, so the arctangent of q over it gives β without an arcsine that loses digits
    // near 90°.
    cos_times_qp = std::sqrt(to_pole * (authalic_q_pole(e) + q));
    return std::atan2(q, cos_times_qp);
}

inline double latitude_from_authalic(double beta, double e) {
    if (std::fabs(beta) <= small_angle) return beta;
    const double e2 = e * e, e4 = e2 * e2, e6 = e4 * e2;
    const double b = std::fabs(beta);
    // Three series terms give the start, and Newton steps on β(φ) then remove what remains. The
    // work is done on |β|, and the sign is restored at the end.
    double phi = b + (e2 / 3.0 + 31.0 * e4 / 180.0 + 517.0 * e6 / 5040.0) * std::sin(2.0 * b) +
                 (23.0 * e4 / 360.0 + 251.0 * e6 / 3780.0) * std::sin(4.0 * b) + 761.0 * e6 / 45360.0 * std::sin(6.0 * b);
    for (int round = 0; round < max_latitude_rounds; ++round) {
        double cos_times_qp = 0.0;
        const double at = authalic_latitude_of_abs(phi, e, cos_times_qp);
        const double c = std::cos(phi);
        // At the pole both the slope and its divisor vanish, so the current latitude is kept
        // instead of dividing by zero.
        if (c <= 0.0 || cos_times_qp == 0.0) break;
        const double w = 1.0 - e2 * std::sin(phi) * std::sin(phi);
        const double delta = (b - at) * w * w * cos_times_qp / (2.0 * (1.0 - e2) * c);
        phi += delta;
        if (std::fabs(delta) < latitude_step_tolerance) break;
    }
    return std::copysign(phi, beta);
}

// ---- the geodesic problems with the binomial series ----

inline double reduced_latitude(const ellipsoid& e, double phi) {
    // Using sine and cosine in place of b/a·tan φ keeps the poles finite.
    return std::atan2(e.b() * std::sin(phi), e.a() * std::cos(phi));
}

// Due east and due west count as not southbound, as both bounds are strict.
inline bool heads_south(double azimuth) {
    const double a = normalize_zero_two_pi(azimuth);
    return a > half_pi && a < 1.5 * pi;
}

// The binomial series of the two integrals over [σ1, σ2], term by term:
// I_n of sin^(2n) by its recurrence, each coefficient by its own division.
template <class Weight>
double binomial_series(double sigma1, double sigma2, double first, Weight weight) {
    // The coefficients are those of √(1 + x): 1/2, −1/8, 1/16 and so on. The weight is called once
    // per term in rising order, which matters because both callers keep running powers inside it.
    const double s1 = std::sin(sigma1), c1 = std::cos(sigma1), s2 = std::sin(sigma2), c2 = std::cos(sigma2);
    double in = sigma2 - sigma1, sum = first * in, c = 0.5, p1 = s1, p2 = s2;
    for (int n = 1; n <= geodesic_max_rounds; ++n) {
        in = ((2.0 * n - 1.0) * in - (c2 * p2 - c1 * p1)) / (2.0 * n);
        const double term = weight(c) * in;
        sum += term;
        // The small term is added before stopping. Equal end points give a zero term and stop in
        // the first round.
        if (std::fabs(term) <= geodesic_tolerance) break;
        c *= (0.5 - n) / (n + 1.0);
        p1 *= s1 * s1;
        p2 *= s2 * s2;
    }
    return sum;
}

// Arc length on the ellipsoid in units of b, signed like sigma2 − sigma1. The inverse multiplies
// it by b to get metres.
inline double distance_integral(double ep2, double cos_alpha0, double sigma1, double sigma2) {
    const double u2 = ep2 * cos_alpha0 * cos_alpha0;
    double power = 1.0;
    return binomial_series(sigma1, sigma2, 1.0, [&](double c) { return c * (power *= u2); });
}

inline double longitude_integral(double ep2, double a_over_b, double cos_alpha0, double sigma1, double sigma2) {
    const double c2 = cos_alpha0 * cos_alpha0;
    // The running sum o shrinks towards zero, because 1 plus the whole coefficient series is √(1 +
    // e'²) = a/b. The weight must therefore update o before using it.
    double o = 1.0 - a_over_b, ep_power = 1.0, c_power = 1.0;
    return binomial_series(sigma1, sigma2, o, [&](double c) {
        o += c * (ep_power *= ep2);
        return o * (c_power *= c2);
    });
}

// Arc from the equator crossing to the point. Rounding at the northernmost or southernmost point
// can push the ratio just past 1, where the arcsine would give NaN. Callers must rule out a zero
// cos_alpha0 first.
inline double node_arc(double sin_beta, double cos_alpha0) {
    return std::asin(std::clamp(sin_beta / cos_alpha0, -1.0, 1.0));
}

// The settled longitude iteration of the inverse; false when it did not
// settle in 20 rounds.
inline bool geodesic_inverse(const ellipsoid& e, geodesic_point p1, geodesic_point p2, geodesic_line& line) {
    const double b_over_a = e.b() / e.a();
    const double beta1 = reduced_latitude(e, p1.latitude);
    const double beta2 = reduced_latitude(e, p2.latitude);
    // Omega is the longitude on the auxiliary sphere and starts from the true one. Sigma1 keeps
    // this start value along the equator, where no crossing exists and the difference of the arcs
    // is what counts.
    double omega = p2.longitude, sigma1 = p1.longitude, sigma2 = sigma1;
    double cos_alpha0 = 1.0, alpha1 = 0.0, sin_alpha0 = 0.0;
    auto evaluate = [&] {
        const geodesic_line g = great_circle_inverse({p1.longitude, beta1}, {omega, beta2});
        alpha1 = g.azimuth;
        sin_alpha0 = std::sin(alpha1) * std::cos(beta1);
        cos_alpha0 = std::sqrt(std::max(0.0, 1.0 - sin_alpha0 * sin_alpha0));
        if (std::fabs(cos_alpha0) > small_angle) sigma1 = node_arc(std::sin(beta1), cos_alpha0);
        // The arc is measured so that it grows northwards, so a southbound line has to run it
        // backwards.
        sigma2 = heads_south(alpha1) ? sigma1 - g.distance : sigma1 + g.distance;
    };
    bool converged = false;
    for (int round = 0; round < geodesic_max_rounds; ++round) {
        evaluate();
        const double j = longitude_integral(e.e_prime2(), 1.0 / b_over_a, cos_alpha0, sigma1, sigma2);
        // The residual of the longitude equation. The sign of sin_alpha0 tells east from west,
        // which is why the integral enters by its absolute value.
        const double r = (omega - p2.longitude) - std::fabs(j) * sin_alpha0 * b_over_a;
        omega -= r;
        if (std::fabs(r) < geodesic_tolerance) {
            converged = true;
            break;
        }
    }
    if (!converged) return false;
    // Omega moved after the last evaluation, so azimuth and arc are computed again to match it. On
    // failure the caller's line is left untouched.
    evaluate();
    const double d = distance_integral(e.e_prime2(), cos_alpha0, sigma1, sigma2);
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
        // The integrand stays close to 1, so subtracting the plain error from sigma2 converges
        // quickly without a derivative.
        const double step = distance_integral(e.e_prime2(), cos_alpha0, sigma1, sigma2) - d;
        sigma2 -= step;
        if (std::fabs(step) < geodesic_tolerance) break;
    }
    // The direction is already carried by the azimuth's sine and cosine, so the arc enters the
    // spherical triangle as a positive length.
    const double delta = std::fabs(sigma2 - sigma1);
    const double s1 = std::sin(beta1), c1 = std::cos(beta1);
    const double sd = std::sin(delta), cd = std::cos(delta);
    const double sa = std::sin(azimuth), ca = std::cos(azimuth);
    const double up = ca * sd * c1 + cd * s1;
    const double beta2 = std::atan2(up, std::hypot(sa * sd, c1 * cd - s1 * sd * ca));
    const double omega2 = normalize_minus_pi_pi(p1.longitude + std::atan2(sa * sd * c1, cd - s1 * up));
    const double phi2 = std::atan2(e.a() * std::sin(beta2), e.b() * std::cos(beta2));
    const double j = longitude_integral(e.e_prime2(), 1.0 / b_over_a, cos_alpha0, sigma1, sigma2);
    // The longitude correction is the one the inverse adds to reach the sphere, here subtracted to
    // return to the ellipsoid.
    return {normalize_minus_pi_pi(omega2 - std::fabs(j) * sin_alpha0 * b_over_a), phi2};
}

}  // namespace Orv::geo2::reference
