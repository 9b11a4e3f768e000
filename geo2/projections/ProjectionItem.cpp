#include "geo2/projections/ProjectionItem.h"

#include <cmath>

#include "foundation/text/StringUtils.h"
#include "geo2/items/AreaItem.h"
#include "geo2/items/Vocabulary.h"

namespace Orv::geo2 {

namespace {

using id_t = projection_parameter_id_t;

// Scale factors and axis scales at or below this magnitude are no scale.
constexpr double zero_scale = 2.220446049250313e-16;

std::string code_text(std::int32_t value, const char* one, const char* two, const char* three) {
    switch (value) {
    case 1: return one;
    case 2: return two;
    case 3: return three;
    default: return "default";
    }
}

bool has_authority(const authority& a) { return a.code() >= 0 && !a.name().empty(); }

bool has_unit(const unit_of_measure& u) { return u.factor() > factor_tolerance && !u.name().empty(); }

}  // namespace

std::string projection_parameter_wkt_name(id_t id) {
    namespace p = vocab::projection_parameter;
    switch (id) {
    case 7: return std::string(p::latitude_of_origin);
    case 8: return std::string(p::central_meridian);
    case 9: return std::string(p::false_easting);
    case 10: return std::string(p::false_northing);
    case 11: return std::string(p::scale_factor);
    case 12: return std::string(p::standard_parallel_1);
    case 13: return std::string(p::standard_parallel_2);
    case 14: return std::string(p::azimuth);
    case 15: return std::string(p::rectified_grid_angle);
    case 16: return std::string(p::zone_width);
    case 17: return std::string(p::radius_of_auxiliary_sphere);
    case 18: return std::string(p::vertical_offset);
    case 25: return std::string(p::accuracy);
    default: return std::string();
    }
}

projection_item::projection_item() : geodetic_method_item(std::string()), parameter_item(projection_parameter_count) {
    set_default_units();
    reset_area();
}

projection_item::projection_item(const datum_ellipsoid& e, const geographic_origin& origin,
                                 const grid_origin& false_origin, double k)
    : projection_item() {
    ellipsoid_ = e;
    origin_ = origin;
    false_origin_ = false_origin;
    scale_factor_ = k;
    set_axis_scales(k, k, 1.0);
}

projection_item::projection_item(const datum_sphere& s, const geographic_origin& origin,
                                 const grid_origin& false_origin, double k)
    : projection_item(datum_ellipsoid(s.name(), s.radius(), 0.0), origin, false_origin, k) {}

projection_item& projection_item::operator=(const projection_item& other) {
    if (this == &other) return *this;
    geodetic_method_item::operator=(other);
    parameter_item::operator=(other);
    ellipsoid_ = other.ellipsoid_;
    origin_ = other.origin_;
    false_origin_ = other.false_origin_;
    scale_factor_ = other.scale_factor_;
    axis_scale_ = other.axis_scale_;
    inverse_axis_scale_ = other.inverse_axis_scale_;
    standard_parallels_ = other.standard_parallels_;
    azimuth_ = other.azimuth_;
    rectified_grid_angle_ = other.rectified_grid_angle_;
    zone_width_ = other.zone_width_;
    auxiliary_sphere_radius_ = other.auxiliary_sphere_radius_;
    vertical_offset_ = other.vertical_offset_;
    accuracy_ = other.accuracy_;
    variant_ = other.variant_;
    axis_orientation_ = other.axis_orientation_;
    update();
    return *this;
}

double projection_item::value(id_t id) const {
    switch (id) {
    case 7: return origin_.latitude;
    case 8: return origin_.longitude;
    case 9: return false_origin_.easting;
    case 10: return false_origin_.northing;
    case 11: return scale_factor_;
    case 12: return standard_parallels_.first;
    case 13: return standard_parallels_.second;
    case 14: return azimuth_;
    case 15: return rectified_grid_angle_;
    case 16: return zone_width_;
    case 17: return auxiliary_sphere_radius_;
    case 18: return vertical_offset_;
    case 25: return accuracy_;
    default: return 0.0;
    }
}

int projection_item::set_value(id_t id, double v, int flag) {
    const bool notify = flag != 0;
    switch (id) {
    case 7: set_origin(origin_.longitude, v, notify); return 1;
    case 8: set_origin(v, origin_.latitude, notify); return 1;
    case 9: set_false_origin(v, false_origin_.northing, notify); return 1;
    case 10: set_false_origin(false_origin_.easting, v, notify); return 1;
    case 11:
        if (std::fabs(v) <= zero_scale) return 0;
        set_scale_factor(v, notify);
        return 1;
    case 12: set_standard_parallel_1(v, notify); return 1;
    case 13: set_standard_parallel_2(v, notify); return 1;
    case 14: set_azimuth(v, notify); return 1;
    case 15: set_rectified_grid_angle(v, notify); return 1;
    case 16: set_zone_width(v, notify); return 1;
    case 17: set_auxiliary_sphere_radius(v, notify); return 1;
    case 18: set_vertical_offset(v, notify); return 1;
    case 25: set_accuracy(v, notify); return 1;
    default: return 0;
    }
}

int projection_item::set_text(id_t id, const std::string& text, int flag) {
    switch (kind(id)) {
    case 1:
    case 2: return set_value(id, string_to_double(text, 0.0), flag);
    case 3: return set_value(id, string_to_double(text, 1.0), flag);
    default: break;
    }
    const auto factor = [&text](double& out) {
        out = string_to_double(text, 1.0);
        return out > factor_tolerance;
    };
    double f = 0.0;
    switch (id) {
    case 0: set_name(text); return 1;
    case 1: set_status(static_cast<status_type_t>(string_to_int(text, 0))); return 1;
    case 2: set_authority_name(text); return 1;
    case 3: authority_.set_code(string_to_int(text, 0)); return 1;
    case 4: set_method_authority(authority(text, stored_method().authority_code())); return 1;
    case 5: set_method_authority(authority(stored_method().authority_name(), string_to_int(text, 0))); return 1;
    case 19: set_linear_unit(text, linear_.factor()); return 1;
    case 20:
        if (!factor(f)) return 0;
        set_linear_unit(linear_.name(), f);
        return 1;
    case 21: set_angular_unit(text, angular_.factor()); return 1;
    case 22:
        if (!factor(f)) return 0;
        set_angular_unit(angular_.name(), f);
        return 1;
    case 23: set_scale_unit(text, scale_.factor()); return 1;
    case 24:
        if (!factor(f)) return 0;
        set_scale_unit(scale_.name(), f);
        return 1;
    default: return 0;
    }
}

bool projection_item::is_set(id_t id) const {
    switch (id) {
    case 2:
    case 3: return has_authority(item_authority());
    case 4:
    case 5: return has_authority(method_item::method_authority());
    case 19:
    case 20: return has_unit(linear_);
    case 21:
    case 22: return has_unit(angular_);
    case 23:
    case 24: return has_unit(scale_);
    default: return parameter_item::is_set(id);
    }
}

std::string projection_item::text(id_t id) const {
    switch (id) {
    case 0: return name();
    case 1: return int_to_string(status());
    case 2: return authority_name();
    case 3: return int_to_string(authority_code());
    case 4: return method_item::method_authority().name();
    case 5: return int_to_string(method_item::method_authority().code());
    case 6: return ellipsoid_.name();
    case 19: return linear_.name();
    case 20: return double_to_string(linear_.factor(), 15);
    case 21: return angular_.name();
    case 22: return double_to_string(angular_.factor(), 15);
    case 23: return scale_.name();
    case 24: return double_to_string(scale_.factor(), 15);
    case 26: return code_text(variant_, "A", "B", "C");
    case 27: return code_text(axis_orientation_, "E N", "W S", "W N");
    default: break;
    }
    switch (kind(id)) {
    case 1: return double_to_string(value(id), 4);
    case 2: return double_to_string(value(id), 16);
    case 3: return double_to_string(value(id), 15);
    default: return "unknown parameter";
    }
}

std::int32_t projection_item::kind(id_t id) const {
    switch (id) {
    case 7:
    case 8:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16: return 2;
    case 9:
    case 10:
    case 17:
    case 18:
    case 25: return 1;
    case 11: return 3;
    default: return 0;
    }
}

void projection_item::stored(id_t first, id_t second, id_t notified, bool notify) {
    mark_set(first);
    mark_set(second);
    if (notify && (is_special(first) || is_special(second))) parameter_changed(notified);
}

void projection_item::set_ellipsoid(const datum_ellipsoid& e, bool notify) {
    ellipsoid_ = e;
    stored(id_t(6), notify);
}

void projection_item::set_origin(double longitude, double latitude, bool notify) {
    origin_ = {longitude, latitude};
    stored(id_t(7), id_t(8), id_t(8), notify);
}

void projection_item::set_false_origin(double easting, double northing, bool notify) {
    false_origin_ = {easting, northing};
    stored(id_t(9), id_t(10), id_t(10), notify);
}

void projection_item::set_scale_factor(double k, bool notify) {
    if (std::fabs(k) <= zero_scale) return;
    set_axis_scales(k, k, 1.0);
    scale_factor_ = k;
    stored(id_t(11), notify);
}

void projection_item::set_standard_parallel_1(double v, bool notify) {
    standard_parallels_.first = v;
    stored(id_t(12), notify);
}

void projection_item::set_standard_parallel_2(double v, bool notify) {
    standard_parallels_.second = v;
    stored(id_t(13), notify);
}

void projection_item::set_standard_parallels(double first, double second, bool notify) {
    standard_parallels_ = {first, second};
    stored(id_t(12), id_t(13), id_t(13), notify);
}

void projection_item::set_angle_or_length(id_t id, double v, bool notify) {
    switch (id) {
    case 14: azimuth_ = v; break;
    case 15: rectified_grid_angle_ = v; break;
    case 16: zone_width_ = v; break;
    case 17: auxiliary_sphere_radius_ = v; break;
    case 18: vertical_offset_ = v; break;
    case 25: accuracy_ = v; break;
    default: return;
    }
    stored(id, notify);
}

void projection_item::set_azimuth(double v, bool notify) { set_angle_or_length(id_t(14), v, notify); }
void projection_item::set_rectified_grid_angle(double v, bool notify) { set_angle_or_length(id_t(15), v, notify); }
void projection_item::set_zone_width(double v, bool notify) { set_angle_or_length(id_t(16), v, notify); }
void projection_item::set_auxiliary_sphere_radius(double v, bool notify) {
    set_angle_or_length(id_t(17), v, notify);
}
void projection_item::set_vertical_offset(double v, bool notify) { set_angle_or_length(id_t(18), v, notify); }
void projection_item::set_accuracy(double v, bool notify) { set_angle_or_length(id_t(25), v, notify); }

void projection_item::set_variant(std::int32_t v, bool notify) {
    if (v == variant_) return;
    variant_ = v;
    stored(id_t(26), notify);
}

void projection_item::set_axis_orientation(std::int32_t v, bool notify) {
    if (v == axis_orientation_) return;
    axis_orientation_ = v;
    stored(id_t(27), notify);
}

void projection_item::set_axis_scales(const vertex<double>& k) {
    const auto zero = [](double x) { return std::fabs(x) <= zero_scale; };
    axis_scale_.x = zero(k.x) ? 1.0 : k.x;
    axis_scale_.y = zero(k.y) ? axis_scale_.x : k.y;
    axis_scale_.z = zero(k.z) ? 1.0 : k.z;
    inverse_axis_scale_ = {1.0 / axis_scale_.x, 1.0 / axis_scale_.y, 1.0 / axis_scale_.z};
}

void projection_item::set_axis_scales(double kx, double ky, double kz) { set_axis_scales(vertex<double>{kx, ky, kz}); }

void projection_item::set_axis_scales(double k) { set_axis_scales(k, k, 1.0); }

void projection_item::set_default_units() {
    set_linear_unit(unit_of_measure::meter());
    set_angular_unit(unit_of_measure::degree());
    set_scale_unit(unit_of_measure::unity());
}

void projection_item::reset_area() {
    area_ = epsg_world_radian_area();
    check_area();
}

bool projection_item::operator==(const projection_item& o) const {
    if (status() != o.status() || name() != o.name()) return false;
    if (authority_code() != o.authority_code() || authority_name() != o.authority_name()) return false;
    if (!method_item::operator==(o)) return false;
    if (!linear_.equals(o.linear_, factor_tolerance) || !angular_.equals(o.angular_, factor_tolerance) ||
        !scale_.equals(o.scale_, factor_tolerance))
        return false;
    if (!area_equals(o.area())) return false;
    if (ellipsoid_ != o.ellipsoid_) return false;
    if (origin_ != o.origin_ || false_origin_ != o.false_origin_ || scale_factor_ != o.scale_factor_) return false;
    for (int id : {12, 13, 14, 15, 16, 17, 18, 25})
        if (value(id_t(id)) != o.value(id_t(id))) return false;
    if (variant_ != o.variant_ || axis_orientation_ != o.axis_orientation_) return false;
    return axis_scale_ == o.axis_scale_ && inverse_axis_scale_ == o.inverse_axis_scale_;
}

}  // namespace Orv::geo2
