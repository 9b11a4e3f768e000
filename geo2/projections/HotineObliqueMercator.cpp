#include "geo2/projections/HotineObliqueMercator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geo2/operations/Operation.h"
#include "geo2/projections/ProjectionMaths.h"

namespace Orv::geo2 {
namespace {

constexpr double pi = std::numbers::pi;
constexpr double swiss_azimuth_tolerance = 1e-9;

using id = projection_parameter_id_t;

// Only a latitude at or beyond a pole is moved 2e-5 rad short of it: the
// formulas hold up to there, and a point between is projected as it is.
double clamp_latitude(double phi) {
    if (phi >= pi / 2) return pole_limit;
    if (phi <= -pi / 2) return -pole_limit;
    return phi;
}

double sign(double x) { return x > 0.0 ? 1.0 : x < 0.0 ? -1.0 : 0.0; }

}  // namespace

hotine_oblique_mercator::hotine_oblique_mercator(const datum_ellipsoid& e, const geographic_origin& centre,
                                                 const grid_origin& false_origin, double kc, double azimuth,
                                                 double rectified_angle)
    : map_projection(e, centre, false_origin, kc) {
    for (int i : {7, 8, 9, 10, 11, 14, 15}) mark_set(id(i));
    set_variant(1, false);
    set_azimuth(azimuth, false);
    set_rectified_grid_angle(rectified_angle, false);
    update();
}

hotine_oblique_mercator::hotine_oblique_mercator(const datum_ellipsoid& e, const geographic_origin& centre,
                                                 double easting_centre, double northing_centre, double kc,
                                                 double azimuth, double rectified_angle)
    : map_projection(e, centre, grid_origin{easting_centre, northing_centre}, kc) {
    for (int i : {7, 8, 9, 10, 11, 14, 15}) mark_set(id(i));
    set_variant(std::fabs(azimuth - pi / 2) < swiss_azimuth_tolerance ? 3 : 2, false);
    set_azimuth(azimuth, false);
    set_rectified_grid_angle(rectified_angle, false);
    update();
}

void hotine_oblique_mercator::clone(std::unique_ptr<transform>& out) const {
    out = std::make_unique<hotine_oblique_mercator>(*this);
}

void hotine_oblique_mercator::inverse(std::unique_ptr<transform>& out) const {
    out = std::make_unique<reverse_hotine_oblique_mercator>(*this);
}

std::int32_t hotine_oblique_mercator::method_code() const {
    switch (variant()) {
    case 2: return 9815;
    case 3: return 9814;
    default: return 9812;
    }
}

std::string hotine_oblique_mercator::method_name() const {
    switch (variant()) {
    case 2: return "Oblique Mercator";
    case 3: return "Swiss Oblique Cylindrical";
    default: return "Hotine Oblique Mercator";
    }
}

void hotine_oblique_mercator::update() {
    const double a = ellipsoid().a(), e = ellipsoid().e(), e2 = ellipsoid().e2();
    const double phic = clamp_latitude(origin().latitude);
    const double alpha = azimuth();
    const double s = std::sin(phic), c = std::cos(phic);
    latitude_ = conformal_latitude_inverse(e);
    b_ = std::sqrt(1.0 + e2 * c * c * c * c / (1.0 - e2));
    a_ = a * std::sqrt(1.0 - e2) / (1.0 - e2 * s * s);
    const double t0 = ts_function(phic, e);
    const double d = b_ * std::sqrt(1.0 - e2) / (std::sqrt(1.0 - e2 * s * s) * c);
    const double r = std::sqrt(std::max(d * d, 1.0) - 1.0);
    const double f = d + sign(phic) * r;
    h_ = f * std::pow(t0, b_);
    inverse_h_ = 1.0 / h_;
    const double g = (f - 1.0 / f) / 2.0;
    // D is at least 1 in exact arithmetic; rounding must not push the sine
    // of γ0 beyond 1 for an azimuth of 90° on the equator.
    const double gamma0 = std::asin(std::clamp(std::sin(alpha) / d, -1.0, 1.0));
    sin_gamma0_ = std::sin(gamma0);
    cos_gamma0_ = std::cos(gamma0);
    // asin(G·tan γ0) is atan2(G·sin αc, D·|cos αc|) when D ≥ 1 (then G² =
    // D² − 1): the same angle without the arcsine's loss next to 1, where
    // an argument 1 − 1e-16 at αc = 90° would move λ0 by 1.4e-8 rad.
    const double turn = d >= 1.0 ? std::atan2(g * std::sin(alpha), d * std::fabs(std::cos(alpha)))
                                 : std::asin(std::clamp(g * std::tan(gamma0), -1.0, 1.0));
    lambda0_ = origin().longitude - turn / b_;
    sin_gammac_ = std::sin(rectified_grid_angle());
    cos_gammac_ = std::cos(rectified_grid_angle());
    switch (variant()) {
    case 2: uc_ = std::fabs(a_ * std::atan2(r, std::cos(alpha))); break;
    case 3: uc_ = std::fabs(a_ * alpha); break;
    default: uc_ = 0.0;
    }
    if (phic < 0.0) uc_ = -uc_;
}

vertex<double>& hotine_oblique_mercator::forward_point(vertex<double>& out, const vertex<double>& in) const {
    const double dl = adjust_longitude(in.x - lambda0_);
    const double phi = clamp_latitude(in.y);
    const double t = ts_function_sincos(phi, ellipsoid().e());
    // Q = H/t^B and 1/Q from one power; U = N/T is kept as its numerator
    // and divisor, so that ln((1 − U)/(1 + U)) takes one division.
    const double power = std::pow(t, b_);
    const double k = h_ / power;
    const double inverse_k = power * inverse_h_;
    const double s = (k - inverse_k) / 2.0, t2 = (k + inverse_k) / 2.0;
    double v, cos_bdl;
    sin_cos(b_ * dl, v, cos_bdl);
    const double u_top = s * sin_gamma0_ - v * cos_gamma0_;
    // A pole of the oblique cylinder (|U| = 1): v would be infinite.
    if (!(std::fabs(u_top) < t2)) throw undefined_result(in);
    const double vv = a_ * std::log((t2 - u_top) / (t2 + u_top)) / 2.0;
    const double uu = a_ * std::atan2(s * cos_gamma0_ + v * sin_gamma0_, cos_bdl) - uc_;
    out = forward_frame(vv * cos_gammac_ + uu * sin_gammac_, uu * cos_gammac_ - vv * sin_gammac_, in.z);
    return out;
}

vertex<double>& hotine_oblique_mercator::reverse_point(vertex<double>& out, const vertex<double>& in) const {
    const vertex<double> p = reverse_frame(in);
    const double v = p.x * cos_gammac_ - p.y * sin_gammac_;
    const double u = p.x * sin_gammac_ + p.y * cos_gammac_ + uc_;
    const double k = std::exp(-v / a_);
    const double s = (k - 1.0 / k) / 2.0, t = (k + 1.0 / k) / 2.0;
    double vv, cos_u;
    sin_cos(u / a_, vv, cos_u);
    const double u_big = (vv * cos_gamma0_ + s * sin_gamma0_) / t;
    // t1 = tan(π/4 − χ/2): the series inverse takes it as it is, without
    // χ's arctangent and the fixed-point rounds on it.
    const double t1 = std::pow(h_ / std::sqrt((1.0 + u_big) / (1.0 - u_big)), 1.0 / b_);
    const double phi = latitude_.from_t(t1);
    const double lambda =
        adjust_longitude_tolerant(lambda0_ - std::atan2(s * cos_gamma0_ - vv * sin_gamma0_, cos_u) / b_);
    out = {lambda, phi, p.z};
    return out;
}

std::pair<double, double> hotine_oblique_mercator::scale_factors(const vertex<double>& p) const {
    const auto [k, h] = map_projection::scale_factors(p);
    const double mean = (k + h) / 2.0;
    return {mean, mean};
}

}  // namespace Orv::geo2
