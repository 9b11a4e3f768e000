#include "geo2/projections/Stereographic.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Orv::geo2 {
namespace {

constexpr double pi = std::numbers::pi;
constexpr double half_pi = pi / 2.0;
constexpr double near_origin = 1e-4;
constexpr double degree_tolerance = 8.993206178094346e-10;
constexpr double linear_tolerance = 1e-4;
constexpr double scale_tolerance = 1.5696105811844188e-11;

using id = projection_parameter_id_t;

// Into [−π, π) when outside it.
double wrap_angle(double a) {
    if (a >= -pi && a < pi) return a;
    return a + pi - 2.0 * pi * std::floor((a + pi) / (2.0 * pi)) - pi;
}

constexpr double to_degrees = 180.0 / pi;

}  // namespace

// ---- stereographic ----

stereographic::stereographic() = default;

stereographic::stereographic(const datum_ellipsoid& e, const geographic_origin& origin,
                             const grid_origin& false_origin, double k)
    : map_projection(e, origin, false_origin, k), origin_sphere_(e, origin.latitude, 0.0) {
    for (int i : {7, 8, 9, 10, 11}) mark_set(id(i));
    update();
}

void stereographic::clone(std::unique_ptr<transform>& out) const { out = std::make_unique<stereographic>(*this); }

void stereographic::inverse(std::unique_ptr<transform>& out) const {
    out = std::make_unique<reverse_stereographic>(*this);
}

void stereographic::update() {
    origin_sphere_ = conformal_sphere(ellipsoid(), origin().latitude, 0.0);
    sphere_diameter_ = 2.0 * origin_sphere_.radius();
    // λ0 − λ0: the origin lies on the sphere's central meridian.
    const double chi0 = origin_sphere_.to_sphere(0.0, origin().latitude, 0.0).y;
    sin_chi_origin_ = std::sin(chi0);
    cos_chi_origin_ = std::cos(chi0);
}

vertex<double>& stereographic::forward_point(vertex<double>& out, const vertex<double>& in) const {
    const vertex<double> s = origin_sphere_.to_sphere(adjust_longitude(in.x - origin().longitude), in.y, 0.0);
    const double sin_chi = std::sin(s.y);
    const double cos_chi = std::cos(s.y);
    const double cos_l = std::cos(s.x);
    const double f = sphere_diameter_ / (1.0 + sin_chi_origin_ * sin_chi + cos_chi_origin_ * cos_chi * cos_l);
    out = forward_frame(f * cos_chi * std::sin(s.x), f * (cos_chi_origin_ * sin_chi - sin_chi_origin_ * cos_chi * cos_l),
                        in.z);
    return out;
}

vertex<double>& stereographic::reverse_point(vertex<double>& out, const vertex<double>& in) const {
    const vertex<double> v = reverse_frame(in);
    const double rho = std::hypot(v.x, v.y);
    if (rho < near_origin) {
        out = {origin().longitude, origin().latitude, v.z};
        return out;
    }
    const double c = 2.0 * std::atan(rho / sphere_diameter_);
    const double sin_c = std::sin(c);
    const double cos_c = std::cos(c);
    const double chi = std::asin(cos_c * sin_chi_origin_ + v.y * sin_c * cos_chi_origin_ / rho);
    // The quadrant from both signs: beyond 90° of longitude on the sphere
    // the denominator turns negative.
    const double lambda =
        std::atan2(v.x * sin_c, rho * cos_chi_origin_ * cos_c - v.y * sin_chi_origin_ * sin_c);
    const vertex<double> g = origin_sphere_.from_sphere(lambda, chi, v.z);
    out = {adjust_longitude_tolerant(origin().longitude + g.x), g.y, v.z};
    return out;
}

vertex<double> stereographic::sphere_point(const vertex<double>& p) const {
    return origin_sphere_.to_sphere(wrap_angle(p.x - origin().longitude), p.y, 0.0);
}

double stereographic::convergence(const vertex<double>& p) const {
    const vertex<double> s = sphere_point(p);
    const double sin_chi = std::sin(s.y);
    return std::atan2(std::sin(s.x) * (sin_chi_origin_ + sin_chi),
                      std::cos(s.x) * (1.0 + sin_chi_origin_ * sin_chi) + std::cos(s.y) * cos_chi_origin_);
}

std::pair<double, double> stereographic::scale_factors(const vertex<double>& p) const {
    const vertex<double> s = sphere_point(p);
    const double cos_chi = std::cos(s.y);
    const double b = 1.0 + sin_chi_origin_ * std::sin(s.y) + cos_chi_origin_ * cos_chi * std::cos(s.x);
    const double nu = ellipsoid().prime_vertical_radius(p.y);
    const double k = scale_factor() * sphere_diameter_ * origin_sphere_.n() * cos_chi / (nu * std::cos(p.y) * b);
    return {k, k};
}

// ---- polar_stereographic ----

polar_stereographic::polar_stereographic() { update(); }

polar_stereographic::polar_stereographic(const datum_ellipsoid& e, const geographic_origin& origin,
                                         const grid_origin& false_origin, double k)
    : map_projection(e, origin, false_origin, k), hemisphere_sign_(origin.latitude >= 0.0 ? 1.0 : -1.0) {
    for (int i : {7, 8, 9, 10, 11}) mark_set(id(i));
    set_variant(1, false);
    update();
}

polar_stereographic::polar_stereographic(const datum_ellipsoid& e, double lambda0, double phi_f,
                                         const grid_origin& false_origin)
    : map_projection(e, geographic_origin{lambda0, phi_f < 0.0 ? -half_pi : half_pi}, false_origin, 1.0) {
    set_up_parallel(phi_f, 2);
}

polar_stereographic::polar_stereographic(const datum_ellipsoid& e, double lambda0, double phi_f,
                                         const grid_origin& false_origin, polar_stereographic_variant_c_t)
    : map_projection(e, geographic_origin{lambda0, phi_f < 0.0 ? -half_pi : half_pi}, false_origin, 1.0) {
    set_up_parallel(phi_f, 3);
}

void polar_stereographic::set_up_parallel(double phi_f, std::int32_t variant) {
    hemisphere_sign_ = phi_f < 0.0 ? -1.0 : 1.0;
    for (int i : {8, 9, 10}) mark_set(id(i));
    set_variant(variant, false);
    set_standard_parallel_1(phi_f, false);
    update();
}

void polar_stereographic::clone(std::unique_ptr<transform>& out) const {
    out = std::make_unique<polar_stereographic>(*this);
}

void polar_stereographic::inverse(std::unique_ptr<transform>& out) const {
    out = std::make_unique<reverse_polar_stereographic>(*this);
}

std::int32_t polar_stereographic::method_code() const {
    switch (variant()) {
    case 2: return 9829;
    case 3: return 9830;
    default: return 9810;
    }
}

std::string polar_stereographic::method_name() const {
    switch (variant()) {
    case 2: return "Polar Stereographic (Variant B)";
    case 3: return "Polar Stereographic (Variant C)";
    default: return "Polar Stereographic (Variant A)";
    }
}

void polar_stereographic::update() {
    // The orientation follows the pole; it was not given, so its bit stays.
    const bool was_set = is_set(id(27));
    set_axis_orientation(hemisphere_sign_ >= 0.0 ? 1 : 2, false);
    mark_set(id(27), was_set);
    conformal_inverse_ = conformal_latitude_inverse(ellipsoid().e());

    const double a = ellipsoid().a();
    const double e = ellipsoid().e();
    const double c = std::sqrt(std::pow(1.0 + e, 1.0 + e) * std::pow(1.0 - e, 1.0 - e));
    rho_factor_ = 2.0 * a / c;
    false_origin_offset_ = 0.0;
    const double phi_f = standard_parallel_1();
    switch (variant()) {
    case 1: set_axis_scales(scale_factor()); break;
    case 2:
        // The scale at the pole that puts scale 1 on φF; the stored scale
        // factor stays as given.
        set_axis_scales(m_function(phi_f, e) * c / (2.0 * ts_function(hemisphere_sign_ * phi_f, e)));
        break;
    case 3: {
        const double m_f = m_function(phi_f, e);
        set_axis_scales(1.0);
        false_origin_offset_ = hemisphere_sign_ * a * m_f;
        rho_factor_ = a * m_f / ts_function(hemisphere_sign_ * phi_f, e);
        break;
    }
    default: break;
    }
}

vertex<double>& polar_stereographic::forward_point(vertex<double>& out, const vertex<double>& in) const {
    const double dl = adjust_longitude(in.x - origin().longitude);
    const double rho = rho_factor_ * ts_function_sincos(hemisphere_sign_ * in.y, ellipsoid().e());
    double sin_dl, cos_dl;
    sin_cos(dl, sin_dl, cos_dl);
    out = forward_frame(rho * sin_dl, -hemisphere_sign_ * rho * cos_dl, in.z);
    if (variant() == 3) out.y += false_origin_offset_;
    return out;
}

vertex<double>& polar_stereographic::reverse_point(vertex<double>& out, const vertex<double>& in) const {
    vertex<double> grid = in;
    if (variant() == 3) grid.y -= false_origin_offset_;
    const vertex<double> v = reverse_frame(grid);
    const double t = std::hypot(v.x, v.y) / rho_factor_;
    // t = tan(π/4 − χ/2) of the pole's hemisphere; the latitude is odd in χ.
    const double dl = std::atan2(v.x, -hemisphere_sign_ * v.y);
    out = {adjust_longitude_tolerant(origin().longitude + dl), hemisphere_sign_ * conformal_inverse_.from_t(t), v.z};
    return out;
}

double polar_stereographic::convergence(const vertex<double>& p) const {
    return wrap_angle(hemisphere_sign_ * (p.x - origin().longitude));
}

std::pair<double, double> polar_stereographic::scale_factors(const vertex<double>& p) const {
    const double kx = axis_scale().x;
    const double e = ellipsoid().e();
    double k;
    if (hemisphere_sign_ * p.y >= half_pi) {
        // t / cos φ tends to c′/(2a) at the pole, where both vanish.
        const double c = std::sqrt(std::pow(1.0 + e, 1.0 + e) * std::pow(1.0 - e, 1.0 - e));
        k = kx * rho_factor_ * c / (2.0 * ellipsoid().a());
    } else {
        k = kx * rho_factor_ * ts_function(hemisphere_sign_ * p.y, e) /
            (ellipsoid().prime_vertical_radius(p.y) * std::cos(p.y));
    }
    return {k, k};
}

bool polar_stereographic::is_ups_at(double latitude_degrees) const {
    return std::fabs(origin().latitude * to_degrees - latitude_degrees) <= degree_tolerance &&
           std::fabs(origin().longitude * to_degrees) <= degree_tolerance &&
           std::fabs(false_origin().easting - 2000000.0) <= linear_tolerance &&
           std::fabs(false_origin().northing - 2000000.0) <= linear_tolerance &&
           std::fabs(scale_factor() - 0.994) <= scale_tolerance;
}

bool polar_stereographic::is_ups_north() const { return is_ups_at(90.0); }

bool polar_stereographic::is_ups_south() const { return is_ups_at(-90.0); }

double ups_parameter_default(projection_parameter_id_t parameter, bool north) {
    switch (static_cast<int>(parameter)) {
    case 7: return north ? 90.0 : -90.0;
    case 9:
    case 10: return 2000000.0;
    case 11: return 0.994;
    default: return 0.0;
    }
}

}  // namespace Orv::geo2
