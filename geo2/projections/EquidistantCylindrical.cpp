#include "geo2/projections/EquidistantCylindrical.h"

#include <cmath>

#include "geo2/projections/ProjectionMaths.h"

namespace Orv::geo2 {
namespace {

using id = projection_parameter_id_t;
// The short series of the meridian arc and the footpoint latitude.
constexpr std::int32_t series_order = 6;

}  // namespace

// ---- equidistant_cylindrical ----

equidistant_cylindrical::equidistant_cylindrical(const datum_ellipsoid& e, const geographic_origin& origin,
                                                 const grid_origin& false_origin, double k)
    : map_projection(e, origin, false_origin, k) {
    for (int i : {7, 8, 9, 10}) mark_set(id(i));
    if (k != 1.0) mark_set(id(11));
    set_standard_parallel_1(origin.latitude, false);
    mark_set(id(12), false);
    update();
}

equidistant_cylindrical::equidistant_cylindrical(const datum_ellipsoid& e, double lambda0, double phi1,
                                                 const grid_origin& false_origin)
    : map_projection(e, geographic_origin{lambda0, 0.0}, false_origin, 1.0) {
    for (int i : {8, 9, 10}) mark_set(id(i));
    set_standard_parallel_1(phi1, false);
    update();
}

void equidistant_cylindrical::update() {
    const double phi0 = origin().latitude;
    c1_ = ellipsoid().parallel_radius(phi0 != 0.0 ? phi0 : standard_parallel_1());
}

void equidistant_cylindrical::clone(std::unique_ptr<transform>& out) const {
    out = std::make_unique<equidistant_cylindrical>(*this);
}

void equidistant_cylindrical::inverse(std::unique_ptr<transform>& out) const {
    out = std::make_unique<reverse_equidistant_cylindrical>(*this);
}

// The northing is the arc from the equator, not from the latitude of origin.
vertex<double>& equidistant_cylindrical::forward_point(vertex<double>& out, const vertex<double>& in) const {
    out = forward_frame(c1_ * adjust_longitude(in.x - origin().longitude),
                        meridian_arc(ellipsoid(), in.y, series_order), in.z);
    return out;
}

vertex<double>& equidistant_cylindrical::reverse_point(vertex<double>& out, const vertex<double>& in) const {
    const vertex<double> v = reverse_frame(in);
    out = {adjust_longitude_tolerant(origin().longitude + v.x / c1_),
           footpoint_latitude(ellipsoid(), v.y, series_order), v.z};
    return out;
}

// ---- equidistant_cylindrical_spherical ----

equidistant_cylindrical_spherical::equidistant_cylindrical_spherical(const datum_ellipsoid& e,
                                                                     const geographic_origin& origin,
                                                                     const grid_origin& false_origin, double k)
    : map_projection(e, origin, false_origin, k) {
    set_up(1, origin.latitude, false, k);
}

equidistant_cylindrical_spherical::equidistant_cylindrical_spherical(const datum_sphere& s,
                                                                     const geographic_origin& origin,
                                                                     const grid_origin& false_origin, double k)
    : map_projection(s, origin, false_origin, k) {
    set_up(1, origin.latitude, false, k);
}

equidistant_cylindrical_spherical::equidistant_cylindrical_spherical(const datum_ellipsoid& e,
                                                                     const geographic_origin& origin, double phi1,
                                                                     const grid_origin& false_origin, double k)
    : map_projection(e, origin, false_origin, k) {
    set_up(2, phi1, true, k);
}

equidistant_cylindrical_spherical::equidistant_cylindrical_spherical(const datum_sphere& s,
                                                                     const geographic_origin& origin, double phi1,
                                                                     const grid_origin& false_origin, double k)
    : map_projection(s, origin, false_origin, k) {
    set_up(2, phi1, true, k);
}

void equidistant_cylindrical_spherical::set_up(std::int32_t variant, double parallel, bool parallel_given, double k) {
    for (int i : {7, 8, 9, 10}) mark_set(id(i));
    if (k != 1.0) mark_set(id(11));
    set_variant(variant, false);
    set_standard_parallel_1(parallel, false);
    mark_set(id(12), parallel_given);
    update();
}

void equidistant_cylindrical_spherical::update() {
    const double phi1 = standard_parallel_1();
    if (!(auxiliary_sphere_radius() > 0.0)) {
        const bool was_set = is_set(id(17));
        set_auxiliary_sphere_radius(ellipsoid().gaussian_radius(phi1), false);
        mark_set(id(17), was_set);
    }
    const double k0 = scale_factor();
    set_axis_scales(k0 * (phi1 == 0.0 ? 1.0 : std::cos(phi1)), k0, 1.0);
}

void equidistant_cylindrical_spherical::clone(std::unique_ptr<transform>& out) const {
    out = std::make_unique<equidistant_cylindrical_spherical>(*this);
}

void equidistant_cylindrical_spherical::inverse(std::unique_ptr<transform>& out) const {
    out = std::make_unique<reverse_equidistant_cylindrical_spherical>(*this);
}

vertex<double>& equidistant_cylindrical_spherical::forward_point(vertex<double>& out, const vertex<double>& in) const {
    const double r = radius();
    out = forward_frame(r * adjust_longitude(in.x - origin().longitude), r * (in.y - origin().latitude), in.z);
    return out;
}

// The latitude is not limited: northings beyond the pole give |φ| > π/2.
vertex<double>& equidistant_cylindrical_spherical::reverse_point(vertex<double>& out, const vertex<double>& in) const {
    const vertex<double> v = reverse_frame(in);
    const double r = radius();
    out = {adjust_longitude_tolerant(origin().longitude + v.x / r), origin().latitude + v.y / r, v.z};
    return out;
}

std::pair<double, double> equidistant_cylindrical_spherical::scale_factors(const vertex<double>& p) const {
    if (std::fabs(p.y) >= pole_limit) return {0.0, 0.0};
    const double b = p.y == 0.0 ? 1.0 : 1.0 / std::cos(p.y);
    return {axis_scale().x * b, axis_scale().y};
}

// ---- plate_carree ----

void plate_carree::clone(std::unique_ptr<transform>& out) const { out = std::make_unique<plate_carree>(*this); }

void plate_carree::inverse(std::unique_ptr<transform>& out) const {
    out = std::make_unique<reverse_plate_carree>(*this);
}

}  // namespace Orv::geo2
