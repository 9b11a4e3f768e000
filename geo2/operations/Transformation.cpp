#include "geo2/operations/Transformation.h"

#include "foundation/text/StringUtils.h"
#include "geo2/grids/GeoError.h"

namespace Orv::geo2 {

void transformation_item::set_accuracy(double value, bool) {
    accuracy_ = value;
    mark_set(accuracy_id);
}

void transformation_item::set_variant(std::int32_t value, bool) {
    if (value == variant_) return;
    variant_ = value;
    mark_set(variant_id);
}

double transformation_item::value(transformation_parameter_id_t id) const {
    return id == accuracy_id ? accuracy_ : 0.0;
}

int transformation_item::set_value(transformation_parameter_id_t id, double value, int flag) {
    if (id != accuracy_id) return 0;
    set_accuracy(value, flag != 0);
    return 1;
}

int transformation_item::set_text(transformation_parameter_id_t id, const std::string& text, int flag) {
    if (id != accuracy_id) return 0;
    return set_value(id, Orv::string_to_double(text, 0.0), flag);
}

std::string transformation_item::text(transformation_parameter_id_t id) const {
    if (id == accuracy_id) return Orv::double_to_string(accuracy_, 4);
    if (id == variant_id) return Orv::int_to_string(variant_);
    return "unknown parameter";
}

void throw_not_computed(const char* what) {
    throw geo_error(std::string("geo2::error: ") + what + " is not computed yet");
}

std::string transformation::method_name() const {
    std::string stored = method_item::method_name();
    return stored.empty() ? own_method_name() : stored;
}

authority transformation::method_authority() const {
    authority stored = method_item::method_authority();
    if (stored.code() >= 0 && !stored.name().empty()) return stored;
    return authority("EPSG", method_code());
}

void transformation::set_default_units() {
    reset_linear_unit();
    reset_angular_unit();
    reset_scale_unit();
}

void transformation::reset_area() {
    area_ = world_radian_area();
    area_.set_name("World");
    area_.set_authority(geo2::authority("EPSG", 1262));
    check_area();
}

}  // namespace Orv::geo2
