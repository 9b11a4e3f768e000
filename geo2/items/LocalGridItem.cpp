#include "geo2/items/LocalGridItem.h"

#include <algorithm>
#include <cmath>

#include "foundation/text/StringUtils.h"
#include "geo2/items/AreaItem.h"

namespace Orv::geo2 {

namespace {

using id_t = local_grid_parameter_id_t;

constexpr double zero_scale = 2.220446049250313e-16;
constexpr double degrees_per_radian = 57.29577951308232;
constexpr double half_pi = 1.5707963267948966;

// The sums and differences of azimuths go through the degree factor and
// back, as the stored definitions were computed.
double through_degrees(double a) { return a * degrees_per_radian / degrees_per_radian; }

double combined_scale(const vertex<double>& s) { return std::sqrt((s.x * s.x + s.y * s.y) / 2.0); }

bool has_authority(const authority& a) { return a.code() >= 0 && !a.name().empty(); }

bool has_unit(const unit_of_measure& u) { return u.factor() > factor_tolerance && !u.name().empty(); }

std::string method_text(std::int32_t method) {
    switch (method) {
    case local_grid_one_point: return "ONE POINT";
    case local_grid_two_points: return "TWO POINTS";
    case local_grid_p6_right: return "P6 RIGHT";
    case local_grid_p6_left: return "P6 LEFT";
    default: return "default";
    }
}

double component(const vertex<double>& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

vertex<double> with_component(vertex<double> v, int i, double value) {
    (i == 0 ? v.x : i == 1 ? v.y : v.z) = value;
    return v;
}

local_grid_item::axis_pair with_component(local_grid_item::axis_pair p, int i, double value) {
    (i == 0 ? p.first : p.second) = value;
    return p;
}

}  // namespace

local_grid_item::local_grid_item()
    : geodetic_method_item(std::string()), parameter_item(local_grid_parameter_count) {
    set_default_units();
    reset_area();
}

local_grid_item& local_grid_item::operator=(const local_grid_item& other) {
    if (this == &other) return *this;
    geodetic_method_item::operator=(other);
    parameter_item::operator=(other);
    local_origin_ = other.local_origin_;
    local_to_ = other.local_to_;
    global_origin_ = other.global_origin_;
    global_to_ = other.global_to_;
    local_scale_ = other.local_scale_;
    global_scale_ = other.global_scale_;
    derived_scale_ = other.derived_scale_;
    local_azimuths_ = other.local_azimuths_;
    global_azimuths_ = other.global_azimuths_;
    rotations_ = other.rotations_;
    axis_factors_ = other.axis_factors_;
    height_offset_ = other.height_offset_;
    length_value_ = other.length_value_;
    calculation_method_ = other.calculation_method_;
    update();
    return *this;
}

bool local_grid_item::operator==(const local_grid_item& o) const {
    if (status() != o.status() || name() != o.name()) return false;
    if (authority_code() != o.authority_code() || authority_name() != o.authority_name()) return false;
    if (!method_item::operator==(o)) return false;
    if (!linear_.equals(o.linear_, factor_tolerance) || !angular_.equals(o.angular_, factor_tolerance) ||
        !scale_.equals(o.scale_, factor_tolerance))
        return false;
    if (!area_equals(o.area())) return false;
    return local_origin_ == o.local_origin_ && local_to_ == o.local_to_ && global_origin_ == o.global_origin_ &&
           global_to_ == o.global_to_ && local_scale_ == o.local_scale_ && global_scale_ == o.global_scale_ &&
           derived_scale_ == o.derived_scale_ && local_azimuths_ == o.local_azimuths_ && global_azimuths_ == o.global_azimuths_ &&
           rotations_ == o.rotations_ && axis_factors_ == o.axis_factors_ && height_offset_ == o.height_offset_ &&
           length_value_ == o.length_value_ && calculation_method_ == o.calculation_method_;
}

double local_grid_item::azimuth_difference(double global, double local) { return global - through_degrees(local); }

vertex<double> local_grid_item::zero_rule(const vertex<double>& s) {
    vertex<double> r = s;
    if (std::fabs(r.x) <= zero_scale) r.x = 1.0;
    if (std::fabs(r.y) <= zero_scale) r.y = r.x;
    if (std::fabs(r.z) <= zero_scale) r.z = 1.0;
    return r;
}

void local_grid_item::calculate(std::int32_t method) {
    if (method != 0 && method != calculation_method_) {
        calculation_method_ = method;
        mark_set(local_grid_parameter::calculation_method);
    }
    if (calculation_method_ == local_grid_one_point) {
        // A global scale given as 0 through the single-value setter reads as
        // 1 here, as everywhere else, rather than dividing by zero.
        const vertex<double> l = zero_rule(local_scale_);
        const vertex<double> g = zero_rule(global_scale_);
        derived_scale_ = {l.x / g.x, l.y / g.y, l.z / g.z};
        rotations_.first = azimuth_difference(global_azimuths_.first, local_azimuths_.first);
        rotations_.second = azimuth_difference(global_azimuths_.second, local_azimuths_.second);
        height_offset_ = global_origin_.z - derived_scale_.z * local_origin_.z;
    } else if (calculation_method_ == local_grid_two_points) {
        const double ldx = local_to_.x - local_origin_.x;
        const double ldy = local_to_.y - local_origin_.y;
        const double gdx = global_to_.x - global_origin_.x;
        const double gdy = global_to_.y - global_origin_.y;
        const double local_distance = std::hypot(ldx, ldy);
        const double global_distance = std::hypot(gdx, gdy);
        if (std::fabs(local_distance) < 1e-4 || std::fabs(global_distance) < 1e-4) {
            derived_scale_.x = derived_scale_.y = 1.0;
            rotations_ = {0.0, 0.0};
        } else {
            derived_scale_.x = derived_scale_.y = local_distance / global_distance;
            const double r = azimuth_difference(std::atan2(gdx, gdy), std::atan2(ldx, ldy));
            rotations_ = {r, r};
        }
        const double dzl = local_to_.z - local_origin_.z;
        const double dzg = global_to_.z - global_origin_.z;
        derived_scale_.z = (std::fabs(dzl) < 1e-4 || std::fabs(dzg) < 1e-4) ? 1.0 : dzl / dzg;
        height_offset_ = global_origin_.z - local_origin_.z * derived_scale_.z;
    }
    update();
}

double local_grid_item::value(id_t id) const {
    const int i = static_cast<int>(id);
    switch (i) {
    case 1: return static_cast<double>(static_cast<std::int32_t>(status()));
    case 3: return authority_code();
    case 5: return method_authority().code();
    case 8: case 9: case 10: return component(local_origin_, i - 8);
    case 11: case 12: case 13: return component(local_to_, i - 11);
    case 14: case 15: return component(local_scale_, i - 14);
    case 16: return local_scale_factor();
    case 17: return local_azimuths_.first;
    case 18: return local_azimuths_.second;
    case 19: return local_azimuth();
    case 20: case 21: case 22: return component(global_origin_, i - 20);
    case 23: case 24: case 25: return component(global_to_, i - 23);
    case 26: case 27: return component(global_scale_, i - 26);
    case 28: return global_scale_factor();
    case 29: return global_azimuths_.first;
    case 30: return global_azimuths_.second;
    case 31: return global_azimuth();
    case 32: case 33: return component(scale(), i - 32);
    case 34: return scale_factor();
    case 35: return rotations_.first;
    case 36: return rotations_.second;
    case 37: return rotation();
    case 38: return axis_factors_.first;
    case 39: return axis_factors_.second;
    case 40: return axis_factor();
    case 41: return height_offset_;
    case 43: return linear_.factor();
    case 45: return angular_.factor();
    case 47: return scale_.factor();
    case 48: return length_value_;
    case 49: return calculation_method_;
    default: return 0.0;
    }
}

int local_grid_item::set_value(id_t id, double v, int flag) {
    const bool n = flag != 0;
    const int i = static_cast<int>(id);
    switch (i) {
    case 8: case 9: case 10: set_local_origin(with_component(local_origin_, i - 8, v), n); return 1;
    case 11: case 12: case 13: set_local_to(with_component(local_to_, i - 11, v), n); return 1;
    case 14: case 15: set_local_scale(with_component(local_scale_, i - 14, v), n); return 1;
    case 16: set_local_scale(v, n); return 1;
    case 17: case 18: set_local_azimuths(with_component(local_azimuths_, i - 17, v), n); return 1;
    case 19: set_local_azimuth(v, n); return 1;
    case 20: case 21: case 22: set_global_origin(with_component(global_origin_, i - 20, v), n); return 1;
    case 23: case 24: case 25: set_global_to(with_component(global_to_, i - 23, v), n); return 1;
    case 26: case 27: set_global_scale(with_component(global_scale_, i - 26, v), n); return 1;
    case 28: set_global_scale(v, n); return 1;
    case 29: case 30: set_global_azimuths(with_component(global_azimuths_, i - 29, v), n); return 1;
    case 31: set_global_azimuth(v, n); return 1;
    case 32: case 33: set_scale(with_component(derived_scale_, i - 32, v), n); return 1;
    case 34: set_scale(v, n); return 1;
    case 35: case 36: set_rotations(with_component(rotations_, i - 35, v), n); return 1;
    case 37: set_rotation(v, n); return 1;
    case 38: case 39: set_axis_factors(with_component(axis_factors_, i - 38, v), n); return 1;
    case 40: set_axis_factor(v, n); return 1;
    case 41: set_height_offset(v, n); return 1;
    case 48: set_length_value(v, n); return 1;
    default: return 0;
    }
}

int local_grid_item::set_text(id_t id, const std::string& text, int flag) {
    switch (kind(id)) {
    case 1:
    case 2: return set_value(id, string_to_double(text, 0.0), flag);
    case 3: return set_value(id, string_to_double(text, 1.0), flag);
    default: break;
    }
    double f = string_to_double(text, 1.0);
    const bool factor_ok = f > factor_tolerance;
    switch (static_cast<int>(id)) {
    case 0: set_name(text); return 1;
    case 1: set_status(static_cast<status_type_t>(string_to_int(text, 0))); return 1;
    case 2: set_authority_name(text); return 1;
    case 3: authority_.set_code(string_to_int(text, 0)); return 1;
    case 4: set_method_authority(authority(text, stored_method().authority_code())); return 1;
    case 5: set_method_authority(authority(stored_method().authority_name(), string_to_int(text, 0))); return 1;
    case 42: set_linear_unit(text, linear_.factor()); return 1;
    case 43:
        if (!factor_ok) return 0;
        set_linear_unit(linear_.name(), f);
        return 1;
    case 44: set_angular_unit(text, angular_.factor()); return 1;
    case 45:
        if (!factor_ok) return 0;
        set_angular_unit(angular_.name(), f);
        return 1;
    case 46: set_scale_unit(text, scale_.factor()); return 1;
    case 47:
        if (!factor_ok) return 0;
        set_scale_unit(scale_.name(), f);
        return 1;
    default: return 0;
    }
}

bool local_grid_item::is_set(id_t id) const {
    switch (static_cast<int>(id)) {
    case 8:
    case 9:
    case 20:
    case 21: return true;
    case 2:
    case 3: return has_authority(item_authority());
    case 4:
    case 5: return has_authority(method_authority());
    case 42:
    case 43: return has_unit(linear_);
    case 44:
    case 45: return has_unit(angular_);
    case 46:
    case 47: return has_unit(scale_);
    default: return parameter_item::is_set(id);
    }
}

std::string local_grid_item::text(id_t id) const {
    const int i = static_cast<int>(id);
    switch (i) {
    case 0: return name();
    case 1: return int_to_string(static_cast<std::int32_t>(status()));
    case 2: return authority_name();
    case 3: return int_to_string(authority_code());
    case 4: return method_authority().name();
    case 5: return int_to_string(method_authority().code());
    case 38:
    case 39:
    case 40: return double_to_string(value(id), 4);
    case 42: return linear_.name();
    case 43: return double_to_string(linear_.factor(), 15);
    case 44: return angular_.name();
    case 45: return double_to_string(angular_.factor(), 15);
    case 46: return scale_.name();
    case 47: return double_to_string(scale_.factor(), 15);
    case 49: return method_text(calculation_method_);
    default: break;
    }
    switch (kind(id)) {
    case 1: return double_to_string(value(id), 4);
    case 2: return double_to_string(value(id), 10);
    case 3: return double_to_string(value(id), 15);
    default: return "unknown parameter";
    }
}

std::int32_t local_grid_item::kind(id_t id) const {
    const int i = static_cast<int>(id);
    if ((i >= 8 && i <= 13) || (i >= 20 && i <= 25) || i == 41 || i == 48) return 1;
    if ((i >= 17 && i <= 19) || (i >= 29 && i <= 31) || (i >= 35 && i <= 37)) return 2;
    if ((i >= 14 && i <= 16) || (i >= 26 && i <= 28) || (i >= 32 && i <= 34) || (i >= 38 && i <= 40)) return 3;
    return 0;
}

void local_grid_item::given(std::initializer_list<int> ids, bool notify) {
    bool special = false;
    int highest = -1;
    for (int i : ids) {
        mark_set(id_t(i));
        special = special || is_special(id_t(i));
        highest = std::max(highest, i);
    }
    if (notify && special) parameter_changed(id_t(highest));
}

void local_grid_item::set_local_origin(const vertex<double>& v, bool notify) {
    local_origin_ = v;
    given({8, 9, 10}, notify);
}

void local_grid_item::set_local_to(const vertex<double>& v, bool notify) {
    local_to_ = v;
    given({11, 12, 13}, notify);
}

void local_grid_item::set_global_origin(const vertex<double>& v, bool notify) {
    global_origin_ = v;
    given({20, 21, 22}, notify);
}

void local_grid_item::set_global_to(const vertex<double>& v, bool notify) {
    global_to_ = v;
    given({23, 24, 25}, notify);
}

void local_grid_item::set_local_scale(const vertex<double>& s, bool notify) {
    local_scale_ = zero_rule(s);
    given({14, 15}, notify);
}

double local_grid_item::local_scale_factor() const { return combined_scale(zero_rule(local_scale_)); }

void local_grid_item::set_local_scale(double s, bool notify) {
    local_scale_ = {s, s, 1.0};
    given({16}, notify);
}

void local_grid_item::set_global_scale(const vertex<double>& s, bool notify) {
    global_scale_ = zero_rule(s);
    given({26, 27}, notify);
}

double local_grid_item::global_scale_factor() const { return combined_scale(zero_rule(global_scale_)); }

void local_grid_item::set_global_scale(double s, bool notify) {
    global_scale_ = {s, s, 1.0};
    given({28}, notify);
}

vertex<double> local_grid_item::scale() const { return zero_rule(derived_scale_); }

void local_grid_item::set_scale(const vertex<double>& s, bool notify) {
    local_scale_ = derived_scale_ = s;
    global_scale_ = {1.0, 1.0, 1.0};
    given({32, 33}, notify);
}

double local_grid_item::scale_factor() const { return combined_scale(zero_rule(derived_scale_)); }

void local_grid_item::set_scale(double s, bool notify) {
    local_scale_ = derived_scale_ = {s, s, 1.0};
    global_scale_ = {1.0, 1.0, 1.0};
    given({34}, notify);
}

void local_grid_item::set_local_azimuths(const axis_pair& a, bool notify) {
    local_azimuths_ = a;
    given({17, 18}, notify);
}

double local_grid_item::local_azimuth() const { return std::min(local_azimuths_.first, local_azimuths_.second); }

void local_grid_item::set_local_azimuth(double a, bool notify) {
    local_azimuths_ = {through_degrees(a) + half_pi, a};
    given({19}, notify);
}

void local_grid_item::set_global_azimuths(const axis_pair& a, bool notify) {
    global_azimuths_ = a;
    given({29, 30}, notify);
}

double local_grid_item::global_azimuth() const { return std::min(global_azimuths_.first, global_azimuths_.second); }

void local_grid_item::set_global_azimuth(double a, bool notify) {
    global_azimuths_ = {through_degrees(a) + half_pi, a};
    given({31}, notify);
}

void local_grid_item::set_rotations(const axis_pair& r, bool notify) {
    rotations_ = r;
    given({35, 36}, notify);
}

double local_grid_item::rotation() const { return std::min(rotations_.first, rotations_.second); }

void local_grid_item::set_rotation(double r, bool notify) {
    local_azimuths_ = {half_pi, 0.0};
    global_azimuths_ = {through_degrees(r) + half_pi, r};
    rotations_ = {r, r};
    given({37}, notify);
}

void local_grid_item::set_axis_factors(const axis_pair& f, bool notify) {
    axis_factors_ = f;
    given({38, 39}, notify);
}

double local_grid_item::axis_factor() const { return std::min(axis_factors_.first, axis_factors_.second); }

void local_grid_item::set_axis_factor(double f, bool notify) {
    axis_factors_ = {f, f};
    given({40}, notify);
}

void local_grid_item::set_height_offset(double h, bool notify) {
    local_origin_.z = h;
    global_origin_.z = 0.0;
    height_offset_ = h;
    given({10, 22}, notify);
}

void local_grid_item::set_length_value(double v, bool notify) {
    length_value_ = v;
    given({48}, notify);
}

void local_grid_item::set_calculation_method(std::int32_t method, bool notify) {
    if (method == calculation_method_) return;
    calculation_method_ = method;
    given({49}, notify);
}

void local_grid_item::set_default_units() {
    set_linear_unit(unit_of_measure::meter());
    set_angular_unit(unit_of_measure::degree());
    set_scale_unit(unit_of_measure::unity());
}

void local_grid_item::reset_area() {
    area_ = epsg_world_radian_area();
    check_area();
}

}  // namespace Orv::geo2
