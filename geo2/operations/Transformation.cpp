#include "geo2/operations/Transformation.h"

#include <cmath>

#include "foundation/text/StringUtils.h"
#include "geo2/grids/GeoError.h"

namespace Orv::geo2 {

namespace {
constexpr double unit_tolerance = 1.5696105811844188e-11;
constexpr double scale_epsilon = 2.220446049250313e-16;

double inverse_of(double scale) { return scale == 0.0 ? 0.0 : 1.0 / scale; }

// The unit that parameters 16 to 21 name.
unit_of_measure* unit_of(std::int32_t id, unit_of_measure& linear, unit_of_measure& angular,
                         unit_of_measure& scale) {
    if (id == 16 || id == 17) return &linear;
    if (id == 18 || id == 19) return &angular;
    if (id == 20 || id == 21) return &scale;
    return nullptr;
}

bool unit_given(const unit_of_measure& u) { return u.factor() > unit_tolerance && !u.name().empty(); }
}  // namespace

transformation_item::transformation_item()
    : geodetic_method_item(std::string()), parameter_item(transformation_parameter_count) {}

transformation_item::transformation_item(std::int32_t transformation_class, std::int32_t kind, double offset_x,
                                         double offset_y, double offset_z, double scale)
    : transformation_item() {
    transformation_class_ = transformation_class;
    coordinate_kind_ = kind;
    offsets_ = {offset_x, offset_y, offset_z};
    scale_factor_ = scale;
    inverse_scale_ = inverse_of(scale);
    for (auto id : {offset_x_id, offset_y_id, offset_z_id, scale_id}) mark_set(id);
}

transformation_item::transformation_item(std::int32_t transformation_class, std::int32_t kind,
                                         const datum_ellipsoid& source, const datum_ellipsoid& target,
                                         double offset_x, double offset_y, double offset_z, double scale)
    : transformation_item(transformation_class, kind, offset_x, offset_y, offset_z, scale) {
    hold(source_ellipsoid_, source);
    hold(target_ellipsoid_, target);
    mark_set(source_ellipsoid_id);
    mark_set(target_ellipsoid_id);
}

transformation_item::transformation_item(const transformation_item& other)
    : geodetic_method_item(other),
      parameter_item(other),
      source_ellipsoid_(other.source_ellipsoid_ ? std::make_unique<datum_ellipsoid>(*other.source_ellipsoid_)
                                                : nullptr),
      target_ellipsoid_(other.target_ellipsoid_ ? std::make_unique<datum_ellipsoid>(*other.target_ellipsoid_)
                                                : nullptr),
      transformation_class_(other.transformation_class_),
      coordinate_kind_(other.coordinate_kind_),
      offsets_(other.offsets_),
      scale_factor_(other.scale_factor_),
      inverse_scale_(inverse_of(other.scale_factor_)),
      accuracy_(other.accuracy_),
      variant_(other.variant_),
      option_(other.option_) {}

transformation_item& transformation_item::operator=(const transformation_item& other) {
    if (this == &other) return *this;
    geodetic_method_item::operator=(other);
    parameter_item::operator=(other);
    if (other.source_ellipsoid_)
        hold(source_ellipsoid_, *other.source_ellipsoid_);
    else
        source_ellipsoid_.reset();
    if (other.target_ellipsoid_)
        hold(target_ellipsoid_, *other.target_ellipsoid_);
    else
        target_ellipsoid_.reset();
    transformation_class_ = other.transformation_class_;
    coordinate_kind_ = other.coordinate_kind_;
    offsets_ = other.offsets_;
    store_scale(other.scale_factor_);
    accuracy_ = other.accuracy_;
    variant_ = other.variant_;
    option_ = other.option_;
    return *this;
}

bool transformation_item::operator==(const transformation_item& other) const {
    return status() == other.status() && name() == other.name() && item_authority() == other.item_authority() &&
           method_item::operator==(other) && linear_.equals(other.linear_, unit_tolerance) &&
           angular_.equals(other.angular_, unit_tolerance) && scale_.equals(other.scale_, unit_tolerance) &&
           area_equals(other.area()) && source_ellipsoid() == other.source_ellipsoid() &&
           target_ellipsoid() == other.target_ellipsoid() && transformation_class_ == other.transformation_class_ &&
           coordinate_kind_ == other.coordinate_kind_ && offsets_ == other.offsets_ &&
           scale_factor_ == other.scale_factor_ && accuracy_ == other.accuracy_ && variant_ == other.variant_ &&
           option_ == other.option_;
}

const datum_ellipsoid& transformation_item::held_or_default(const std::unique_ptr<datum_ellipsoid>& held) {
    static const datum_ellipsoid wgs84;
    return held ? *held : wgs84;
}

void transformation_item::hold(std::unique_ptr<datum_ellipsoid>& held, const datum_ellipsoid& e) {
    if (held)
        *held = e;
    else
        held = std::make_unique<datum_ellipsoid>(e);
}

void transformation_item::set_source_ellipsoid(const datum_ellipsoid& e, bool flag) {
    hold(source_ellipsoid_, e);
    mark_set(source_ellipsoid_id);
    notify(source_ellipsoid_id, flag);
}

void transformation_item::set_target_ellipsoid(const datum_ellipsoid& e, bool flag) {
    hold(target_ellipsoid_, e);
    mark_set(target_ellipsoid_id);
    notify(target_ellipsoid_id, flag);
}

void transformation_item::set_transformation_class(std::int32_t value, bool flag) {
    transformation_class_ = value;
    mark_set(class_id);
    notify(class_id, flag);
}

void transformation_item::set_coordinate_kind(std::int32_t value, bool flag) {
    coordinate_kind_ = value;
    mark_set(kind_id);
    notify(kind_id, flag);
}

void transformation_item::set_offsets(double x, double y, double z, bool flag) {
    offsets_ = {x, y, z};
    mark_set(offset_x_id);
    mark_set(offset_y_id);
    mark_set(offset_z_id);
    if (flag && (is_special(offset_x_id) || is_special(offset_y_id) || is_special(offset_z_id)))
        parameter_changed(offset_z_id);
}

void transformation_item::store_scale(double value) {
    if (scale_factor_ == 0.0 || std::fabs(value) <= scale_epsilon) return;
    scale_factor_ = value;
    inverse_scale_ = 1.0 / value;
}

void transformation_item::set_scale_factor(double value, bool flag) {
    store_scale(value);
    mark_set(scale_id);
    notify(scale_id, flag);
}

void transformation_item::set_accuracy(double value, bool flag) {
    accuracy_ = value;
    mark_set(accuracy_id);
    notify(accuracy_id, flag);
}

void transformation_item::set_variant(std::int32_t value, bool flag) {
    if (value == variant_) return;
    variant_ = value;
    mark_set(variant_id);
    notify(variant_id, flag);
}

void transformation_item::set_option(std::int32_t value, bool flag) {
    if (value == option_) return;
    option_ = value;
    mark_set(option_id);
    notify(option_id, flag);
}

double transformation_item::value(transformation_parameter_id_t id) const {
    switch (static_cast<std::int32_t>(id)) {
        case 12: return offsets_.x;
        case 13: return offsets_.y;
        case 14: return offsets_.z;
        case 15: return scale_factor_;
        case 22: return accuracy_;
        default: return 0.0;
    }
}

int transformation_item::set_value(transformation_parameter_id_t id, double value, int flag) {
    const bool n = flag != 0;
    switch (static_cast<std::int32_t>(id)) {
        case 12: set_offsets(value, offsets_.y, offsets_.z, n); return 1;
        case 13: set_offsets(offsets_.x, value, offsets_.z, n); return 1;
        case 14: set_offsets(offsets_.x, offsets_.y, value, n); return 1;
        case 15: set_scale_factor(value, n); return 1;
        case 22: set_accuracy(value, n); return 1;
        default: return 0;
    }
}

int transformation_item::set_text(transformation_parameter_id_t id, const std::string& text, int flag) {
    if (is_length(id) || is_angle(id)) return set_value(id, Orv::string_to_double(text, 0.0), flag);
    if (is_scale(id)) return set_value(id, Orv::string_to_double(text, 1.0), flag);
    const bool n = flag != 0;
    const std::int32_t i = static_cast<std::int32_t>(id);
    switch (i) {
        case 0: set_name(text); return 1;
        case 1: set_status(static_cast<status_type_t>(Orv::string_to_int(text, 0))); return 1;
        case 2: set_authority_name(text); return 1;
        case 3: set_authority(geo2::authority(authority_name(), Orv::string_to_int(text, -1))); return 1;
        case 4: {
            geo2::authority a = method_item::method_authority();
            set_method_authority(geo2::authority(text, a.code()));
            return 1;
        }
        case 5: {
            geo2::authority a = method_item::method_authority();
            set_method_authority(geo2::authority(a.name(), Orv::string_to_int(text, -1)));
            return 1;
        }
        case 10: set_transformation_class(Orv::string_to_int(text, 0), n); return 1;
        case 11: set_coordinate_kind(Orv::string_to_int(text, 0), n); return 1;
        case 16: case 18: case 20:
            unit_of(i, linear_, angular_, scale_)->set_name(text);
            return 1;
        case 17: case 19: case 21: {
            const double f = Orv::string_to_double(text, 1.0);
            if (std::fabs(f) <= unit_tolerance) return 0;
            unit_of(i, linear_, angular_, scale_)->set_factor(f);
            return 1;
        }
        default: return 0;
    }
}

bool transformation_item::is_set(transformation_parameter_id_t id) const {
    switch (static_cast<std::int32_t>(id)) {
        case 2: case 3: return authority_code() >= 0 && !authority_name().empty();
        case 4: case 5: {
            const geo2::authority a = method_item::method_authority();
            return a.code() >= 0 && !a.name().empty();
        }
        case 6: case 8: return true;
        case 16: case 17: return unit_given(linear_);
        case 18: case 19: return unit_given(angular_);
        case 20: case 21: return unit_given(scale_);
        default: return parameter_item::is_set(id);
    }
}

std::string transformation_item::text(transformation_parameter_id_t id) const {
    switch (static_cast<std::int32_t>(id)) {
        case 0: return name();
        case 1: return Orv::int_to_string(static_cast<std::int32_t>(status()));
        case 2: return authority_name();
        case 3: return Orv::int_to_string(authority_code());
        case 4: return method_item::method_authority().name();
        case 5: return Orv::int_to_string(method_item::method_authority().code());
        case 6: return source_ellipsoid().name();
        case 8: return target_ellipsoid().name();
        case 10: return Orv::int_to_string(transformation_class_);
        case 11: return Orv::int_to_string(coordinate_kind_);
        case 12: return Orv::double_to_string(offsets_.x, 4);
        case 13: return Orv::double_to_string(offsets_.y, 4);
        case 14: return Orv::double_to_string(offsets_.z, 4);
        case 15: return Orv::double_to_string(scale_factor_, 15);
        case 16: return linear_.name();
        case 17: return Orv::double_to_string(linear_.factor(), 15);
        case 18: return angular_.name();
        case 19: return Orv::double_to_string(angular_.factor(), 15);
        case 20: return scale_.name();
        case 21: return Orv::double_to_string(scale_.factor(), 15);
        case 22: return Orv::double_to_string(accuracy_, 4);
        case 23: return Orv::int_to_string(variant_);
        case 24: return Orv::int_to_string(option_);
        default: return "unknown parameter";
    }
}

std::int32_t transformation_item::kind(transformation_parameter_id_t id) const {
    switch (static_cast<std::int32_t>(id)) {
        case 12: case 13: return 2;
        case 14: case 22: return 1;
        case 15: return 3;
        default: return 0;
    }
}

void transformation_item::reset_area() {
    area_ = world_radian_area();
    area_.set_name("World");
    area_.set_authority(geo2::authority("EPSG", 1262));
    check_area();
}

void transformation_item::set_default_units() {
    switch (coordinate_kind_ & 0xFF00) {
        case 0x0100: angular_ = unit_of_measure::radian(); break;
        case 0x0200: angular_ = unit_of_measure::degree(); break;
        case 0x0400: angular_ = unit_of_measure::grad(); break;
        case 0x1000: linear_ = unit_of_measure::meter(); break;
        case 0x2000: linear_ = unit_of_measure::foot(); break;
        case 0x4000: linear_ = unit_of_measure::us_survey_foot(); break;
        case 0x8000: linear_ = make_survey_unit(); break;
        default: break;
    }
}

transformation& transformation::operator=(const transformation& other) {
    if (this == &other) return *this;
    transformation_item::operator=(other);
    source_datum_ = other.source_datum_;
    target_datum_ = other.target_datum_;
    return *this;
}

void transformation::swap_direction() {
    const datum_ellipsoid source = source_ellipsoid();
    set_source_ellipsoid(target_ellipsoid(), false);
    set_target_ellipsoid(source, false);
    source_datum_.swap(target_datum_);
}

void throw_not_computed(const char* what) {
    throw geo_error(std::string("geo2::error: ") + what + " is not computed yet");
}

std::string transformation::method_name() const {
    std::string stored = method_item::method_name();
    return stored.empty() ? own_method_name() : stored;
}

authority transformation::method_authority() const { return stored_method_authority_or_epsg(method_code()); }

}  // namespace Orv::geo2
