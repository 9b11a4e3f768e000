#include "geo2/grids/VerticalModels.h"

#include <cmath>
#include <map>
#include <mutex>

#include "geo2/grids/GeoError.h"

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

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

grid_model_item::grid_model_item(std::int32_t model_type, const std::string& name)
    : geodetic_model_item(name), parameter_item(grid_model_parameter_count), model_type_(model_type) {}

std::int32_t grid_model_item::orv_id() const {
    if (orv_id_ != 0) return orv_id_;
    if (authority_name() == "ORV") return authority_code();
    return 0;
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
    : vertical_model(model_fixed_height_offset, name, index), offset_(offset_m) {}

fixed_vertical_offset::fixed_vertical_offset(double value, const unit_of_measure& unit, const std::string& name,
                                             std::int32_t index)
    : fixed_vertical_offset(value * unit.factor(), name, index) {}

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

bool is_tin_model_file(const std::string& name) { return ends_with(name, ".kgfvom") || ends_with(name, ".pro"); }

}  // namespace Orv::geo2
