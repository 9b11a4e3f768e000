#pragma once
// The functions of latitude the map projections share: longitude wrapping,
// the t, m and q functions, the isometric, conformal, authalic and
// geocentric latitudes with their inverses, the conformal sphere of Gauss,
// the meridian arc and its inverses, and helpers on a fixed sphere.
// Angles are radians, e the first eccentricity. Iterations stop when a
// round moves the latitude by less than latitude_step_tolerance or after
// max_latitude_rounds rounds, returning the last value either way.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "geo2/items/Ellipsoid.h"
#include "geo2/operations/Vertex.h"

namespace Orv::geo2 {

// π/2 − 2e-5: latitudes at or beyond are polar.
inline constexpr double pole_limit = 1.5707763267948966;
// Below this an auxiliary latitude is its argument.
inline constexpr double small_angle = 1e-8;
inline constexpr double latitude_step_tolerance = 1.5696105811844188e-11;
inline constexpr int max_latitude_rounds = 20;
// The radius of the sphere the spherical helpers work on.
inline constexpr double authalic_sphere_radius = 6371007.0;

// One correction by 2π when x lies beyond ±π. Inline: most projections
// take it on every point.
inline double adjust_longitude(double x) {
    constexpr double pi = std::numbers::pi;
    if (x > pi) return x - 2.0 * pi;
    if (x < -pi) return x + 2.0 * pi;
    return x;
}
// The same, keeping values within 1e-8 beyond ±π.
inline double adjust_longitude_tolerant(double x) {
    constexpr double pi = std::numbers::pi;
    constexpr double limit = 3.141592663589793;
    if (x > limit) return x - 2.0 * pi;
    if (x < -limit) return x + 2.0 * pi;
    return x;
}

double ts_function(double phi, double e);
double m_function(double phi, double e);

double isometric_latitude(double phi, double e);
double latitude_from_isometric(double psi, double e);
double conformal_latitude(double phi, double e);
double latitude_from_conformal(double chi, double e);
// The q functions hold for e = 0 as their limits (q = 2 sin φ, qP = 2), so
// the equal-area formulas work on a sphere.
double authalic_q(double phi, double e);
double authalic_q_of_sine(double s, double e);
double authalic_q_pole(double e);
double authalic_latitude(double phi, double e);
double latitude_from_authalic(double beta, double e);
double geocentric_latitude(double phi, double e);

// sin x and cos x in one call where the C library has one (glibc's gives
// the same values as its sin and cos).
inline void sin_cos(double x, double& s, double& c) {
#if defined(__GLIBC__)
    ::sincos(x, &s, &c);
#else
    s = std::sin(x);
    c = std::cos(x);
#endif
}

// The sine and cosine of the authalic latitude β of φ, with 1 − sin β and
// 1 + sin β formed without cancellation next to either pole, from qP
// (authalic_q_pole of e): the values authalic_latitude gives the angle of,
// without the arctangent and the trigonometry of β that follow it.
struct authalic_sines {
    double sin_beta;
    double cos_beta;
    double one_minus_sin;
    double one_plus_sin;
};
authalic_sines authalic_latitude_sines(double phi, double e, double q_pole);

// atanh(e·u)/e, u itself for e = 0. While (e·u)² < 0.007 (any |u| ≤ 1 on
// an ellipsoid of the Earth, e < 0.083) it is u·(1 + x²/3 + … + x¹⁶/17)
// with x = e·u, whose first omitted term is below 1e-20 of the value: a
// fraction of the library's atanh, which serves beyond.
inline double atanh_ratio(double e, double u) {
    const double x2 = e * e * u * u;
    if (x2 < 0.007) {
        const double x4 = x2 * x2;
        // Σ x^2k/(2k + 1), k = 0..8, in pairs on x⁴.
        const double high = (1.0 / 9.0 + x2 * (1.0 / 11.0)) + x4 * ((1.0 / 13.0 + x2 * (1.0 / 15.0)) + x4 * (1.0 / 17.0));
        const double low = (1.0 + x2 * (1.0 / 3.0)) + x4 * (1.0 / 5.0 + x2 * (1.0 / 7.0));
        return u * (low + x4 * x4 * high);
    }
    return std::atanh(e * u) / e;
}

// ts_function from one sine and cosine: tan(π/4 − φ/2) as cos φ/(1 + sin φ)
// (or (1 − sin φ)/cos φ south of the equator, neither cancelling), the
// eccentricity factor as exp(e·atanh(e·sin φ)), without tan and pow.
inline double ts_function_sincos(double phi, double e) {
    constexpr double half_pi = std::numbers::pi / 2.0;
    if (phi >= half_pi) return 0.0;
    phi = std::max(phi, -half_pi);
    double s, c;
    sin_cos(phi, s, c);
    const double t = s > 0.0 ? c / (1.0 + s) : (1.0 - s) / c;
    return t * std::exp(e * e * atanh_ratio(e, s));
}

// qP − q(φ) from sin φ and cos φ ≥ 0, without cancellation next to either
// pole: 1 − sin φ is cos²φ/(1 + sin φ) north of the equator, and
// qP − q = (1 − s)(1 + e²s)/(1 − e²s²) + (1 − e²)·(atanh e − atanh(e s))/e
// with s = sin φ, where the difference of the atanh is atanh(e u) for
// u = (1 − s)/(1 − e²s); one division serves the three quotients. For a
// sphere, 2(1 − sin φ).
inline double authalic_q_to_pole(double s, double c, double e) {
    const double e2 = e * e;
    const bool north = s > 0.0;
    const double gap = north ? c * c : 1.0 - s;  // (1 − s)·below
    const double below = north ? 1.0 + s : 1.0;
    const double w = 1.0 - e2 * s;
    const double v = 1.0 - e2 * s * s;
    const double inverse = 1.0 / (below * w * v);
    const double u = gap * v * inverse;
    return gap * w * inverse * (1.0 + e2 * s) + (1.0 - e2) * atanh_ratio(e, u);
}

// sin and cos (sinh and cosh) of an angle that is small as a rule, such as
// a series' correction: below 0.02 the Taylor sums to x⁷ and x⁶, whose
// first omitted term is below 1e-18 of the value, else the library's
// functions. The sums multiply by reciprocals: a division each would cost
// more than the library's call.
inline void small_sin_cos(double x, double& s, double& c) {
    if (x > -0.02 && x < 0.02) {
        const double x2 = x * x;
        s = x - x * x2 * (1.0 / 6.0) * (1.0 - x2 * (1.0 / 20.0) * (1.0 - x2 * (1.0 / 42.0)));
        c = 1.0 - x2 * 0.5 * (1.0 - x2 * (1.0 / 12.0) * (1.0 - x2 * (1.0 / 30.0)));
    } else {
        s = std::sin(x);
        c = std::cos(x);
    }
}

inline void small_sinh_cosh(double x, double& s, double& c) {
    if (x > -0.02 && x < 0.02) {
        const double x2 = x * x;
        s = x + x * x2 * (1.0 / 6.0) * (1.0 + x2 * (1.0 / 20.0) * (1.0 + x2 * (1.0 / 42.0)));
        c = 1.0 + x2 * 0.5 * (1.0 + x2 * (1.0 / 12.0) * (1.0 + x2 * (1.0 / 30.0)));
    } else {
        s = std::sinh(x);
        c = std::cosh(x);
    }
}

// The latitude from the conformal latitude χ on one ellipsoid: the series
// of the inverse in the third flattening n to n⁶, by Clenshaw summation on
// the sine and cosine of 2χ taken from tan χ. Up to n = 0.0035 (a
// flattening of 1/143) the series' truncation stays below 1.4e-15 rad, far
// inside what a further step of the iteration could change, so it is the
// result; beyond, it is the first guess of the step of
// latitude_from_conformal, repeated until it changes the latitude by less
// than latitude_step_tolerance. The step works on tan χ and tan φ:
// tan φ' = sinh(ψχ + σ), with σ = e·atanh(e·sin φ), is
// tan χ·cosh σ + sec χ·sinh σ.
class conformal_latitude_inverse {
public:
    conformal_latitude_inverse() = default;
    explicit conformal_latitude_inverse(double e);

    // From tan χ (±infinity, or beyond 1e150, a pole).
    double from_tangent(double tan_chi) const;
    // From t = tan(π/4 − χ/2) (t ≤ 0 is the north pole, an infinite t the
    // south pole).
    double from_t(double t) const;
    // From the isometric latitude ψ = ln tan(π/4 + χ/2); ψ itself when
    // |ψ| ≤ 1e-8.
    double from_isometric(double psi) const;

private:
    double e_ = 0.0;
    bool iterate_ = false;
    std::array<double, 6> c_{};
};

// The latitude from the authalic latitude β on one ellipsoid: the series of
// the inverse in the third flattening n to n⁶ by Clenshaw summation. Up to
// n = 0.0055 (a flattening of 1/91) its truncation stays below 1.3e-15 rad
// and it is the result; beyond, it is the first guess of Newton's method on
// β(φ), stopped once a step is below latitude_step_tolerance. |β| ≤ 1e-8
// gives β itself.
class authalic_latitude_inverse {
public:
    authalic_latitude_inverse() = default;
    explicit authalic_latitude_inverse(double e);

    double from_angle(double beta) const;
    // The same with sin β and cos β known (cos β ≥ 0).
    double from_angle(double beta, double sin_beta, double cos_beta) const;
    // From sin β in [−1, 1], without the sine and cosine of β: the series
    // takes them from it, and the arcsine runs beside the sum.
    double from_sine(double sin_beta) const;

private:
    // From |β| and its sine and cosine.
    double solve(double b, double sb, double cb) const;

    double e_ = 0.0;
    double q_pole_ = 2.0;
    bool iterate_ = false;
    std::array<double, 6> c_{};
};

// The Gauss conformal sphere of an ellipsoid at an origin.
class conformal_sphere {
public:
    conformal_sphere(const ellipsoid& e, double phi0, double lambda0);

    double radius() const { return r_; }
    double e() const { return e_; }
    double n() const { return n_; }
    double c() const { return c_; }
    double lambda_c() const { return lambda_c_; }

    // (λ, φ, h) on the ellipsoid to (Λ, χ, h) on the sphere and back.
    vertex<double> to_sphere(double lambda, double phi, double h) const;
    vertex<double> from_sphere(double lambda, double chi, double h) const;

private:
    double r_;
    double e_;
    double n_;
    double c_;
    double lambda_c_;
    conformal_latitude_inverse latitude_;
};

// The series are in e² (or the third flattening); an order above 6 takes
// the long series to the tenth power, else the short one to the sixth.
double meridian_arc(const ellipsoid& e, double phi, std::int32_t order);
// The coefficients A0, A2, A4, A6 of the short (e⁶) series of meridian_arc:
// M = a·(A0·φ + A2·sin 2φ + A4·sin 4φ + A6·sin 6φ).
std::array<double, 4> meridian_arc_coefficients(const ellipsoid& e);
double meridian_arc_third_flattening(const ellipsoid& e, double phi, std::int32_t order);
double latitude_from_meridian_arc(const ellipsoid& e, double m, std::int32_t order);
double footpoint_latitude(const ellipsoid& e, double m, std::int32_t order);
double footpoint_latitude_third_flattening(const ellipsoid& e, double m, std::int32_t order);
double parallel_arc_length(const ellipsoid& e, double phi, double delta_lambda);

double spherical_isometric_latitude(double phi);
double latitude_from_spherical_isometric(double psi);
double authalic_sphere_length(double angle);
double authalic_sphere_angle(double length);
double authalic_sphere_parallel_length(double angle, double phi);
// 0 at and beyond the pole limit.
double authalic_sphere_parallel_angle(double length, double phi);

}  // namespace Orv::geo2
