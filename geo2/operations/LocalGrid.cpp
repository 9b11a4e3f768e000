#include "geo2/operations/LocalGrid.h"

#include <cmath>

namespace Orv::geo2 {

// ---- local_grid_base ----

void local_grid_base::update() {
    stored_scale() = zero_rule(stored_scale());
    const double theta = rotation();
    sin_rotation_ = std::sin(theta);
    cos_rotation_ = std::cos(theta);
}

void local_grid_base::set_two_points(const vertex<double>& local_from, const vertex<double>& local_to,
                                     const vertex<double>& global_from, const vertex<double>& global_to) {
    set_calculation_method(local_grid_two_points, false);
    set_local_origin(local_from, false);
    set_local_to(local_to, false);
    set_global_origin(global_from, false);
    set_global_to(global_to, false);
    calculate(0);
}

void local_grid_base::set_origin_scale_azimuth(const vertex<double>& local_origin, const vertex<double>& global_origin,
                                               const vertex<double>& local_scale, const vertex<double>& global_scale,
                                               double local_azimuth, double global_azimuth) {
    set_calculation_method(local_grid_one_point, false);
    set_local_origin(local_origin, false);
    set_global_origin(global_origin, false);
    set_local_scale(local_scale, false);
    set_global_scale(global_scale, false);
    set_local_azimuth(local_azimuth, false);
    set_global_azimuth(global_azimuth, false);
    calculate(0);
}

void local_grid_base::set_origin_scales_azimuth(const vertex<double>& global_origin, const vertex<double>& scale,
                                                double global_azimuth) {
    set_global_origin(global_origin, false);
    set_scale(scale, false);
    set_global_azimuth(global_azimuth, false);
    const axis_pair g = global_azimuths();
    const axis_pair l = local_azimuths();
    store_rotations({azimuth_difference(g.first, l.first), azimuth_difference(g.second, l.second)});
    store_height_offset(global_origin.z - this->scale().z * local_origin().z);
    update();
}

void local_grid_base::set_origin_scale_rotation(const vertex<double>& global_origin, double scale, double rotation) {
    set_global_origin(global_origin, false);
    set_scale(scale, false);
    set_rotation(rotation, false);
    store_height_offset(global_origin.z - this->scale().z * local_origin().z);
    update();
}

vertex<double>& local_grid_base::forward_point(vertex<double>& out, const vertex<double>& in) const {
    const vertex<double>& l = stored_local_origin();
    const vertex<double>& g = stored_global_origin();
    const vertex<double> s = scale();
    const double dx = in.x - g.x;
    const double dy = in.y - g.y;
    const double z = (in.z - g.z) * s.z + l.z;
    out.x = (cos_rotation_ * dx - sin_rotation_ * dy) * s.x + l.x;
    out.y = (cos_rotation_ * dy + sin_rotation_ * dx) * s.y + l.y;
    out.z = z;
    return out;
}

vertex<double>& local_grid_base::reverse_point(vertex<double>& out, const vertex<double>& in) const {
    const vertex<double>& l = stored_local_origin();
    const vertex<double>& g = stored_global_origin();
    const vertex<double> s = scale();
    const double u = (in.x - l.x) / s.x;
    const double v = (in.y - l.y) / s.y;
    const double z = (in.z - l.z) / s.z + g.z;
    out.x = cos_rotation_ * u + sin_rotation_ * v + g.x;
    out.y = cos_rotation_ * v - sin_rotation_ * u + g.y;
    out.z = z;
    return out;
}

// ---- the four classes ----

local_grid::local_grid() { set_method_name("Local Grid"); }
local_grid::local_grid(const local_grid_base& other) : local_grid_base(other) { update(); }
local_grid::local_grid(const vertex<double>& global_origin, double scale, double rotation) : local_grid() {
    set_origin_scale_rotation(global_origin, scale, rotation);
}
local_grid::local_grid(const vertex<double>& global_origin, const vertex<double>& scale, double global_azimuth)
    : local_grid() {
    set_origin_scales_azimuth(global_origin, scale, global_azimuth);
}
void local_grid::clone(std::unique_ptr<transform>& out) const { out = std::make_unique<local_grid>(*this); }
void local_grid::inverse(std::unique_ptr<transform>& out) const { out = std::make_unique<reverse_local_grid>(*this); }

reverse_local_grid::reverse_local_grid() { set_method_name("Local Grid"); }
reverse_local_grid::reverse_local_grid(const local_grid_base& other) : local_grid_base(other) { update(); }
reverse_local_grid::reverse_local_grid(const vertex<double>& global_origin, double scale, double rotation)
    : reverse_local_grid() {
    set_origin_scale_rotation(global_origin, scale, rotation);
}
reverse_local_grid::reverse_local_grid(const vertex<double>& global_origin, const vertex<double>& scale,
                                       double global_azimuth)
    : reverse_local_grid() {
    set_origin_scales_azimuth(global_origin, scale, global_azimuth);
}
void reverse_local_grid::clone(std::unique_ptr<transform>& out) const {
    out = std::make_unique<reverse_local_grid>(*this);
}
void reverse_local_grid::inverse(std::unique_ptr<transform>& out) const { out = std::make_unique<local_grid>(*this); }

engineering_grid::engineering_grid() { set_method_name("Engineering Grid"); }
engineering_grid::engineering_grid(const local_grid_base& other) : local_grid_base(other) { update(); }
engineering_grid::engineering_grid(const vertex<double>& local_origin, const vertex<double>& global_origin,
                                   const vertex<double>& local_scale, const vertex<double>& global_scale,
                                   double local_azimuth, double global_azimuth)
    : engineering_grid() {
    set_origin_scale_azimuth(local_origin, global_origin, local_scale, global_scale, local_azimuth, global_azimuth);
}
engineering_grid::engineering_grid(const vertex<double>& local_from, const vertex<double>& local_to,
                                   const vertex<double>& global_from, const vertex<double>& global_to)
    : engineering_grid() {
    set_two_points(local_from, local_to, global_from, global_to);
}
void engineering_grid::clone(std::unique_ptr<transform>& out) const { out = std::make_unique<engineering_grid>(*this); }
void engineering_grid::inverse(std::unique_ptr<transform>& out) const {
    out = std::make_unique<reverse_engineering_grid>(*this);
}

reverse_engineering_grid::reverse_engineering_grid() { set_method_name("Engineering Grid"); }
reverse_engineering_grid::reverse_engineering_grid(const local_grid_base& other) : local_grid_base(other) {
    update();
}
reverse_engineering_grid::reverse_engineering_grid(const vertex<double>& local_origin,
                                                   const vertex<double>& global_origin,
                                                   const vertex<double>& local_scale,
                                                   const vertex<double>& global_scale, double local_azimuth,
                                                   double global_azimuth)
    : reverse_engineering_grid() {
    set_origin_scale_azimuth(local_origin, global_origin, local_scale, global_scale, local_azimuth, global_azimuth);
}
reverse_engineering_grid::reverse_engineering_grid(const vertex<double>& local_from, const vertex<double>& local_to,
                                                   const vertex<double>& global_from,
                                                   const vertex<double>& global_to)
    : reverse_engineering_grid() {
    set_two_points(local_from, local_to, global_from, global_to);
}
void reverse_engineering_grid::clone(std::unique_ptr<transform>& out) const {
    out = std::make_unique<reverse_engineering_grid>(*this);
}
void reverse_engineering_grid::inverse(std::unique_ptr<transform>& out) const {
    out = std::make_unique<engineering_grid>(*this);
}

}  // namespace Orv::geo2
