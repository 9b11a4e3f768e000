#include "geo2/projections/Mercator.h"

#include <cmath>

#include "geo2/operations/ProjectionSupport.h"
#include "geo2/projections/ProjectionMaths.h"

namespace Orv::geo2 {
namespace {

constexpr double epsilon = 2.220446049250313e-16;

using id = projection_parameter_id_t;

bool is_one(double k) { return std::fabs(1.0 - k) <= epsilon; }

}  // namespace

// ---- mercator ----

mercator::mercator() { update(); }

mercator::mercator(const datum_ellipsoid& e, const geographic_origin& origin, const grid_origin& false_origin,
                   double k)
    : map_projection(e, origin, false_origin, k) {
    for (int i : {7, 8, 9, 10, 11}) mark_set(id(i));
    set_variant(1, false);
    update();
}

mercator::mercator(const datum_ellipsoid& e, double lambda0, double phi1, const grid_origin& false_origin)
    : map_projection(e, geographic_origin{lambda0, 0.0}, false_origin, 1.0) {
    for (int i : {8, 9, 10}) mark_set(id(i));
    set_variant(2, false);
    set_standard_parallel_1(phi1, false);
    update();
}

mercator::mercator(const datum_ellipsoid& e, double lambda0, double phi_f, double phi1,
                   const grid_origin& false_origin)
    : map_projection(e, geographic_origin{lambda0, phi_f}, false_origin, 1.0) {
    for (int i : {7, 8, 9, 10}) mark_set(id(i));
    set_variant(3, false);
    set_standard_parallel_1(phi1, false);
    update();
}

mercator::mercator(const datum_ellipsoid& e, double lambda0, double phi_f, const grid_origin& false_origin,
                   double k)
    : map_projection(e, geographic_origin{lambda0, phi_f}, false_origin, k) {
    for (int i : {7, 8, 9, 10}) mark_set(id(i));
    set_variant(3, false);
    set_standard_parallel_1(0.0, false);
    update();
}

void mercator::clone(std::unique_ptr<transform>& out) const { out = std::make_unique<mercator>(*this); }

void mercator::inverse(std::unique_ptr<transform>& out) const { out = std::make_unique<reverse_mercator>(*this); }

std::int32_t mercator::method_code() const {
    switch (variant()) {
    case 2: return 9805;
    case 3: return 1044;
    default: return 9804;
    }
}

std::string mercator::method_name() const {
    switch (variant()) {
    case 2: return "Mercator 2SP";
    case 3: return "Mercator (Variant C)";
    default: return "Mercator 1SP";
    }
}

void mercator::update() {
    conformal_inverse_ = conformal_latitude_inverse(ellipsoid().e());
    const double e = ellipsoid().e();
    const double k0 = scale_factor();
    m_ = 0.0;
    if (variant() != 2 && variant() != 3) {
        // A latitude of origin with k0 = 1 acts as the standard parallel.
        const double phi0 = origin().latitude;
        set_axis_scales(phi0 == 0.0 || !is_one(k0) ? k0 : m_function(phi0, e));
        return;
    }
    const double phi1 = standard_parallel_1();
    if (phi1 != 0.0 && is_one(k0)) {
        set_axis_scales(m_function(phi1, e));
    } else {
        if (phi1 == 0.0 && !is_one(k0))
            set_standard_parallel_1(standard_parallel_from_scale(k0, e, origin().latitude), false);
        set_axis_scales(k0);
    }
    if (variant() == 3) m_ = axis_scale().y * ellipsoid().a() * isometric_latitude(origin().latitude, e);
}

vertex<double>& mercator::forward_point(vertex<double>& out, const vertex<double>& in) const {
    const double a = ellipsoid().a();
    out = forward_frame(a * adjust_longitude(in.x - origin().longitude), a * isometric_latitude(in.y, ellipsoid().e()),
                        in.z);
    if (variant() == 3) out.y -= m_;
    return out;
}

vertex<double>& mercator::reverse_point(vertex<double>& out, const vertex<double>& in) const {
    vertex<double> grid = in;
    if (variant() == 3) grid.y += m_;
    const vertex<double> v = reverse_frame(grid);
    const double a = ellipsoid().a();
    out = {adjust_longitude_tolerant(origin().longitude + v.x / a), conformal_inverse_.from_isometric(v.y / a),
           v.z};
    return out;
}

std::pair<double, double> mercator::scale_factors(const vertex<double>& p) const {
    if (std::fabs(p.y) >= pole_limit) return {0.0, 0.0};
    const double s = std::sin(p.y);
    const double v = std::sqrt(1.0 - ellipsoid().e2() * s * s) / std::cos(p.y);
    return {axis_scale().x * v, axis_scale().y * v};
}

// ---- pseudo_mercator ----

pseudo_mercator::pseudo_mercator() { update(); }

pseudo_mercator::pseudo_mercator(const datum_ellipsoid& e, const geographic_origin& origin,
                                 const grid_origin& false_origin, double k)
    : map_projection(e, origin, false_origin, k) {
    set_up(1, origin.latitude, k);
}

pseudo_mercator::pseudo_mercator(const datum_sphere& s, const geographic_origin& origin,
                                 const grid_origin& false_origin, double k)
    : map_projection(s, origin, false_origin, k) {
    set_up(1, origin.latitude, k);
}

pseudo_mercator::pseudo_mercator(const datum_ellipsoid& e, const geographic_origin& origin, double phi1,
                                 const grid_origin& false_origin, double k)
    : map_projection(e, origin, false_origin, k) {
    set_up(2, phi1, k);
}

pseudo_mercator::pseudo_mercator(const datum_sphere& s, const geographic_origin& origin, double phi1,
                                 const grid_origin& false_origin, double k)
    : map_projection(s, origin, false_origin, k) {
    set_up(2, phi1, k);
}

// Parameters 12 and 17 are held for the catalogue but were not given, so
// their bits stay clear.
void pseudo_mercator::set_up(std::int32_t variant, double parallel, double k) {
    for (int i : {7, 8, 9, 10}) mark_set(id(i));
    if (k != 1.0) mark_set(id(11));
    set_variant(variant, false);
    set_standard_parallel_1(parallel, false);
    mark_set(id(12), false);
    update();
}

void pseudo_mercator::update() {
    const bool was_set = is_set(id(17));
    set_auxiliary_sphere_radius(ellipsoid().a(), false);
    mark_set(id(17), was_set);
}

void pseudo_mercator::clone(std::unique_ptr<transform>& out) const { out = std::make_unique<pseudo_mercator>(*this); }

void pseudo_mercator::inverse(std::unique_ptr<transform>& out) const {
    out = std::make_unique<reverse_pseudo_mercator>(*this);
}

vertex<double>& pseudo_mercator::forward_point(vertex<double>& out, const vertex<double>& in) const {
    const double r = radius();
    out = forward_frame(r * adjust_longitude(in.x - origin().longitude), r * spherical_isometric_latitude(in.y), in.z);
    return out;
}

vertex<double>& pseudo_mercator::reverse_point(vertex<double>& out, const vertex<double>& in) const {
    const vertex<double> v = reverse_frame(in);
    const double r = radius();
    out = {adjust_longitude_tolerant(origin().longitude + v.x / r), latitude_from_spherical_isometric(v.y / r), v.z};
    return out;
}

std::pair<double, double> pseudo_mercator::scale_factors(const vertex<double>& p) const {
    if (std::fabs(p.y) >= pole_limit) return {0.0, 0.0};
    const double s = std::sin(p.y);
    const double c = std::cos(p.y);
    const double nu = ellipsoid().prime_vertical_radius_sin(s);
    const double rho = ellipsoid().meridian_radius_sin(s);
    return {axis_scale().x * radius() / (nu * c), axis_scale().y * radius() / (rho * c)};
}

double pseudo_mercator::directional_scale_factor(const vertex<double>& p, double azimuth) const {
    if (std::fabs(p.y) >= pole_limit) return 0.0;
    const double s = std::sin(p.y);
    const double nu = ellipsoid().prime_vertical_radius_sin(s);
    const double rho = ellipsoid().meridian_radius_sin(s);
    // The map turns the ground step (ρ cos α, ν sin α) into
    // (R sin α / cos φ, R cos α / cos φ) over (ν, ρ): the length of that,
    // not the mean of the two axis scales weighted by cos²α and sin²α.
    const double r = radius() / std::cos(p.y);
    return std::hypot(r / rho * std::cos(azimuth), r / nu * std::sin(azimuth));
}

double pseudo_mercator::max_angular_distortion(const vertex<double>& p) const {
    if (std::fabs(p.y) >= pole_limit) return 0.0;
    const double s = std::sin(p.y);
    const double nu = ellipsoid().prime_vertical_radius_sin(s);
    const double rho = ellipsoid().meridian_radius_sin(s);
    return 2.0 * std::asin(std::fabs(nu - rho) / (nu + rho));
}

}  // namespace Orv::geo2
