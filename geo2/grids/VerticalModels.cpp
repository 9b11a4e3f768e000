#include "geo2/grids/VerticalModels.h"

#include <cmath>
#include <map>
#include <mutex>

#include "foundation/text/StringUtils.h"
#include "geo2/grids/GeoError.h"
#include "geo2/grids/GeoidModelProperties.h"
#include "geo2/grids/GridSettings.h"

namespace Orv::geo2 {

namespace {

constexpr double kLengthTolerance = 1e-4;  // metres

// The operation a height model builds: projected position to height.
class height_model_operation : public operation {
public:
    explicit height_model_operation(std::int32_t type) : operation(kind_projected, kind_height, {}, {}, type) {}
    void release() override {}
    void clone(std::unique_ptr<operation>& out) const override {
        out = std::make_unique<height_model_operation>(*this);
    }
    position_item& forward(const position_item&) override { throw undefined_result(); }
    position_item& reverse(const position_item&) override { throw undefined_result(); }
};

}  // namespace

grid_model_item::grid_model_item(std::int32_t model_type, const std::string& name)
    : geodetic_model_item(name), parameter_item(grid_model_parameter_count), model_type_(model_type) {}

std::int32_t grid_model_item::orv_id() const {
    if (orv_id_ != 0) return orv_id_;
    if (authority_name() == "ORV") return authority_code();
    return 0;
}

void grid_model_item::mark(std::int32_t id, bool notify) {
    const auto pid = static_cast<grid_model_parameter_id_t>(id);
    mark_set(pid);
    if (notify) parameter_changed(pid);
}

void grid_model_item::set_file_name(const std::string& name, bool notify) {
    file_name_ = name;
    mark(p_file_name, notify);
}

void grid_model_item::set_model_type(std::int32_t type, bool notify) {
    model_type_ = type;
    mark(p_model_type, notify);
}

void grid_model_item::set_orv_id(std::int32_t id, bool notify) {
    orv_id_ = id;
    if (authority_name().empty() || authority_code() <= 0) {
        authority_.set_name("ORV");
        authority_.set_code(id);
    }
    mark(p_orv_id, notify);
}

void grid_model_item::set_folder(const std::string& folder, bool notify) {
    folder_ = folder;
    mark(p_folder, notify);
}

void grid_model_item::set_file_format_by_name(const std::string& name, bool notify) {
    file_format_ = file_format_from_name(name);
    mark(p_file_format, false);
    const std::int32_t unit = default_file_unit(file_format_);
    if (unit >= 0) set_file_unit_by_name(file_unit_to_name(unit), false);
    if (notify) parameter_changed(static_cast<grid_model_parameter_id_t>(p_file_format));
}

std::string grid_model_item::file_format_name() const { return file_format_to_name(file_format_); }

std::string grid_model_item::interpolation_name() const { return interpolation_to_name(interpolation_); }

void grid_model_item::set_shift_method_by_name(const std::string& name, bool notify) {
    shift_method_ = shift_method_from_name(name);
    mark(p_shift_method, notify);
}

void grid_model_item::set_interpolation_by_name(const std::string& name, bool notify) {
    interpolation_ = interpolation_from_name(name);
    mark(p_interpolation, notify);
}

void grid_model_item::set_file_unit_by_name(const std::string& name, bool notify) {
    file_unit_ = file_unit_from_name(name);
    if (file_unit_ >= 0) {
        const unit_of_measure u = file_unit_to_measure(file_unit_);
        angular_ = u;
        linear_ = linear_unit_or_meter(u);
    }
    mark(p_file_unit, notify);
}

void grid_model_item::set_file_unit_from_measure(const unit_of_measure& unit, bool notify) {
    file_unit_ = file_unit_from_measure(unit);
    angular_ = unit;
    linear_ = linear_unit_or_meter(unit);
    mark(p_file_unit, false);
    mark(p_horizontal_unit_name, notify);
}

void grid_model_item::set_data_mask(double mask, bool notify) {
    data_mask_ = mask;
    mark(p_data_mask, notify);
}

void grid_model_item::set_accuracy(double accuracy, bool notify) {
    accuracy_ = accuracy;
    mark(p_accuracy, notify);
}

void grid_model_item::set_ellipsoid(const datum_ellipsoid& e, bool notify) {
    ellipsoid_ = e;
    mark(p_ellipsoid, notify);
}

void grid_model_item::set_target_ellipsoid(const datum_ellipsoid& e, bool notify) {
    target_ellipsoid_ = e;
    mark(p_target_ellipsoid, notify);
}

void grid_model_item::set_ellipsoid_by_name(const std::string& name, bool notify) {
    set_ellipsoid(datum_ellipsoid::from_name(name), notify);
}

void grid_model_item::set_source_ellipsoid_name(const std::string& name, bool notify) {
    source_name_ = name;
    mark(p_source_name, notify);
}

void grid_model_item::set_target_ellipsoid_name(const std::string& name, bool notify) {
    target_name_ = name;
    mark(p_target_name, notify);
}

void grid_model_item::set_model_datum_name(const std::string& name, bool notify) {
    model_datum_name_ = name;
    mark(p_model_datum_name, notify);
}

bool grid_model_item::set_parameter_text(std::int32_t id, const std::string& text, bool notify) {
    switch (id) {
        case p_orv_id: set_orv_id(Orv::string_to_int(text, 0), notify); return true;
        case p_name:
            set_name(text);
            mark(id, notify);
            return true;
        case p_authority_name:
            authority_.set_name(text);
            mark(id, notify);
            return true;
        case p_authority_code:
            authority_.set_code(Orv::string_to_int(text, 0));
            mark(id, notify);
            return true;
        case p_ellipsoid:
        case p_source_ellipsoid: set_ellipsoid_by_name(text, notify); return true;
        case p_target_ellipsoid: set_target_ellipsoid(datum_ellipsoid::from_name(text), notify); return true;
        case p_source_name: set_source_ellipsoid_name(text, notify); return true;
        case p_target_name: set_target_ellipsoid_name(text, notify); return true;
        case p_model_datum_name: set_model_datum_name(text, notify); return true;
        case p_folder: set_folder(text, notify); return true;
        case p_file_name: set_file_name(text, notify); return true;
        case p_file_format: set_file_format_by_name(text, notify); return true;
        case p_file_unit: set_file_unit_by_name(text, notify); return true;
        case p_shift_method: set_shift_method_by_name(text, notify); return true;
        case p_interpolation: set_interpolation_by_name(text, notify); return true;
        case p_data_mask: set_data_mask(Orv::string_to_double(text, 0.0), notify); return true;
        case p_accuracy: set_accuracy(Orv::string_to_double(text, 0.0), notify); return true;
        case p_model_type: set_model_type(model_type_from_name(text), notify); return true;
        default: return false;
    }
}

double grid_model_item::value(grid_model_parameter_id_t id) const {
    switch (static_cast<std::int32_t>(id)) {
        case p_data_mask: return data_mask_;
        case p_accuracy: return accuracy_;
        default: return 0.0;
    }
}

std::string grid_model_item::text(grid_model_parameter_id_t id) const {
    switch (static_cast<std::int32_t>(id)) {
        case p_orv_id: return std::to_string(orv_id_);
        case p_name: return name();
        case p_ellipsoid:
        case p_source_ellipsoid: return ellipsoid_.name();
        case p_target_ellipsoid: return target_ellipsoid_.name();
        case p_source_name: return source_name_;
        case p_target_name: return target_name_;
        case p_model_datum_name: return model_datum_name_;
        case p_folder: return folder_;
        case p_file_name: return file_name_;
        case p_file_format: return file_format_to_name(file_format_);
        case p_file_unit: return file_unit_to_name(file_unit_);
        case p_shift_method: return shift_method_to_name(shift_method_);
        case p_interpolation: return interpolation_to_name(interpolation_);
        case p_model_type: return model_type_to_name(model_type_);
        default: return std::string();
    }
}

void grid_model_item::set_model_unit(const unit_of_measure& unit) {
    linear_ = unit;
    check_units();
}

grid_model_parameters::grid_model_parameters(bool no_model) : grid_model_item(0, std::string()) {
    if (no_model) set_orv_id(-1);
}

grid_model_parameters::grid_model_parameters(const geoid_model_properties& properties)
    : grid_model_item(0, std::string()) {
    for (const auto& [id, text] : properties.pairs()) set_parameter_text(id, text, false);
}

void grid_model_item::set_default_units() {
    set_angular_unit(unit_of_measure::degree());
    set_linear_unit(unit_of_measure::meter());
}

void grid_model_item::reset_area() {
    area_ = world_radian_area();
    check_area();
}

vertical_model::vertical_model(std::int32_t model_type, const std::string& name, std::int32_t index)
    : grid_model_item(model_type, name) {
    reference_datum_.set_name(name);
    reference_datum_.set_index(index);
}

fixed_vertical_offset::fixed_vertical_offset(double offset_m, const std::string& name, std::int32_t index)
    : vertical_model(model_fixed_height_offset, name, index), offset_(offset_m) {
    set_model_unit(unit_of_measure::meter());
}

fixed_vertical_offset::fixed_vertical_offset(double value, const unit_of_measure& unit, const std::string& name,
                                             std::int32_t index)
    : fixed_vertical_offset(value * unit.factor(), name, index) {
    set_model_unit(unit);
}

double fixed_vertical_offset::value() const { return offset_ / value_unit().factor(); }

bool fixed_vertical_offset::equals(const vertical_model& other) const {
    const auto* o = dynamic_cast<const fixed_vertical_offset*>(&other);
    return o != nullptr && std::fabs(o->offset_ - offset_) < kLengthTolerance;
}

void fixed_vertical_offset::clone(std::unique_ptr<vertical_model>& out) const {
    out = std::make_unique<fixed_vertical_offset>(*this);
}

bool fixed_vertical_offset::is_valid() const { return std::isfinite(offset_); }

void fixed_vertical_offset::new_operation(std::unique_ptr<geo2::operation>& out) const {
    out = std::make_unique<height_model_operation>(operation_type());
}

std::shared_ptr<const geoid> geoid_cache::get(const geoid& g) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const geoid>> cache;
    std::lock_guard lock(mutex);
    auto& held = cache[g.name()];
    if (!held) held = g.clone();
    return held;
}

std::unique_ptr<geoid> geoid_cache::get(const grid_model_parameters& p) {
    if (!p.has_orv_id()) return nullptr;
    std::string key = interpolation_to_name(p.interpolation());
    if (key.empty() && p.has_parameter(grid_model_item::p_file_format)) {
        const std::string format = Orv::to_lower(file_format_to_name(p.file_format()));
        if (Orv::string_contains(format, "kgf", false) || Orv::string_contains(format, "pro", false)) key = "tin";
    }
    if (key.empty() && p.has_parameter(grid_model_item::p_file_name)) {
        const std::string file = Orv::to_lower(p.file_name());
        if (Orv::string_contains(file, ".kgfvom", false) || Orv::string_contains(file, ".kgf", false) ||
            Orv::string_contains(file, ".pro", false))
            key = "tin";
    }
    key = Orv::to_lower(key);
    if (key == "pro") key = "tin";
    // The prototypes of the geoid kinds: grids read bilinear or by spline, and TINs.
    if (key != "bilinear" && key != "spline" && key != "tin") return nullptr;
    auto g = std::make_unique<geoid>(p);
    auto& q = g->parameters();
    if (Orv::string_contains(q.file_name(), ".pro", true)) {
        const auto dot = q.file_name().rfind('.');
        q.set_file_name(q.file_name().substr(0, dot) + ".kgfvom");
        q.set_folder(std::string());
    }
    if (q.has_parameter(grid_model_item::p_file_name) && q.folder().empty()) {
        const std::string folder = settings::locate(q.file_name(), settings::geoid);
        if (!folder.empty()) q.set_folder(folder);
    }
    return g;
}

geoid_model::geoid_model(const geoid& g, const std::string& name, const wkt::const_wkt_object_interface*,
                         std::int32_t kind)
    : vertical_model(kind, name, -1) {
    geoid_ = g.clone();
}

geoid_model::geoid_model(std::unique_ptr<geoid> g, const std::string& name, std::int32_t index,
                         std::int32_t model_type)
    : vertical_model(model_type, name, index) {
    if (g) geoid_ = geoid_cache::get(*g);
}

geoid_model::geoid_model(const geoid* g, const std::string& name, std::int32_t index, std::int32_t model_type)
    : vertical_model(model_type, name, index) {
    if (g != nullptr) geoid_ = g->clone();
}

bool geoid_model::equals(const vertical_model& other) const {
    const auto* o = dynamic_cast<const geoid_model*>(&other);
    if (o == nullptr) return false;
    if (!geoid_ || !o->geoid_) return !geoid_ && !o->geoid_;
    return geoid_->name() == o->geoid_->name();
}

void geoid_model::clone(std::unique_ptr<vertical_model>& out) const { out = std::make_unique<geoid_model>(*this); }

void geoid_model::new_operation(std::unique_ptr<geo2::operation>& out) const {
    out = std::make_unique<height_model_operation>(operation_type());
}

}  // namespace Orv::geo2
