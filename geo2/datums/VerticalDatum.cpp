#include "geo2/datums/VerticalDatum.h"

#include <algorithm>

#include "foundation/text/StringUtils.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/items/AreaItem.h"
#include "geo2/operations/DatumOperations.h"

namespace Orv::geo2 {

namespace {

bool is_geoid_type(std::int32_t type) {
    return type == model_geoid || type == model_geoid_height || type == model_height_correction;
}

void drop_all(vertical_datum_operation& op) {
    const std::vector<geo2::operation*> held = op.operations();
    for (geo2::operation* o : held) op.remove_operation(o);
}

void append(std::string& list, const std::string& entry) {
    if (!list.empty()) list += " + ";
    list += entry;
}

}  // namespace

vertical_datum::vertical_datum() : geodetic_item(std::string()) { reset_unit(); }

vertical_datum::vertical_datum(const std::string& name) : geodetic_item(name), datum_item(name) { reset_unit(); }

vertical_datum::vertical_datum(const vertical_datum& other)
    : operation_builder(other),
      geodetic_item(other),
      datum_item(other),
      datums_item(other),
      reference_datum_(other.reference_datum_),
      depth_axis_(other.depth_axis_) {
    assign_models(other.models_);
}

vertical_datum& vertical_datum::operator=(const vertical_datum& other) {
    if (this == &other) return *this;
    operation_builder::operator=(other);
    // The cloned operation refers to the source's models: drop them, the
    // own clones are added by assign_models.
    if (vertical_datum_operation* op = cached_vertical_operation()) drop_all(*op);
    geodetic_item::operator=(other);
    datum_item::operator=(other);
    datums_item::operator=(other);
    reference_datum_ = other.reference_datum_;
    depth_axis_ = other.depth_axis_;
    assign_models(other.models_);
    return *this;
}

vertical_datum::~vertical_datum() { delete_models(); }

vertical_datum_operation* vertical_datum::cached_vertical_operation() const {
    return dynamic_cast<vertical_datum_operation*>(cached_operation());
}

void vertical_datum::new_operation(std::unique_ptr<geo2::operation>& out) const {
    // The models' operations are made afresh and replace the ones a cached
    // operation refers to: it follows them.
    vertical_datum_operation* cached = cached_vertical_operation();
    if (cached != nullptr) drop_all(*cached);
    out = std::make_unique<vertical_datum_operation>(*this);
    if (cached == nullptr) return;
    for (const auto& m : models_) {
        if (m) cached->add_operation(m->cached_operation());
    }
}

void vertical_datum::set_status(status_type_t status) {
    geodetic_item::set_status(status);
    for (const auto& m : models_) {
        if (m) m->set_status(status);
    }
}

void vertical_datum::reset_unit() {
    unit_ = unit_of_measure::meter();
    check_unit();
}

void vertical_datum::reset_area() {
    area_ = epsg_world_radian_area();
    check_area();
}

void vertical_datum::rename_reference_datum(const std::string& old_name, const std::string& new_name) {
    if (old_name == new_name) return;
    if (reference_datum_.name() == old_name) reference_datum_.set_name(new_name);
    for (const auto& m : models_) {
        if (m && m->reference_datum().name() == old_name) m->reference_datum().set_name(new_name);
    }
}

vertical_model* vertical_datum::add_vertical_model(const vertical_model& model) {
    if (!model.is_valid()) return nullptr;
    if (model.model_type() != model_fixed_height_offset && find_vertical_model(model) != nullptr) return nullptr;
    std::unique_ptr<vertical_model> clone;
    model.clone(clone);
    vertical_model* stored = clone.get();
    models_.push_back(std::move(clone));
    if (vertical_datum_operation* op = cached_vertical_operation()) op->add_operation(stored->operation());
    return stored;
}

vertical_model* vertical_datum::add_geoid_model(std::unique_ptr<geoid> g, const std::string& name,
                                                std::int32_t index, std::int32_t model_type) {
    return add_vertical_model(geoid_model(std::move(g), name, index, model_type));
}

vertical_model* vertical_datum::add_geoid_model(const geoid* g, const std::string& name, std::int32_t index,
                                                std::int32_t model_type) {
    return add_vertical_model(geoid_model(g, name, index, model_type));
}

vertical_model* vertical_datum::add_fixed_vertical_offset(double offset_m, const std::string& name,
                                                          std::int32_t index) {
    return add_vertical_model(geo2::fixed_vertical_offset(offset_m, name, index));
}

vertical_model* vertical_datum::add_fixed_vertical_offset(double value, const unit_of_measure& unit,
                                                          const std::string& name, std::int32_t index) {
    return add_vertical_model(geo2::fixed_vertical_offset(value, unit, name, index));
}

vertical_model* vertical_datum::set_fixed_vertical_offset(double offset_m, const std::string& name,
                                                          std::int32_t index) {
    remove_models_of_type(model_fixed_height_offset);
    return add_fixed_vertical_offset(offset_m, name, index);
}

vertical_model* vertical_datum::set_fixed_vertical_offset(double value, const unit_of_measure& unit,
                                                          const std::string& name, std::int32_t index) {
    remove_models_of_type(model_fixed_height_offset);
    return add_fixed_vertical_offset(value, unit, name, index);
}

vertical_model* vertical_datum::replace_fixed_vertical_offset(double new_offset_m, double old_offset_m,
                                                              const std::string& name, std::int32_t index) {
    remove_vertical_model(find_fixed_vertical_offset(old_offset_m, name, index));
    return add_fixed_vertical_offset(new_offset_m, name, index);
}

vertical_model* vertical_datum::replace_fixed_vertical_offset(double new_value, double old_value,
                                                              const unit_of_measure& unit, const std::string& name,
                                                              std::int32_t index) {
    remove_vertical_model(find_fixed_vertical_offset(old_value, unit, name, index));
    return add_fixed_vertical_offset(new_value, unit, name, index);
}

vertical_model* vertical_datum::find_vertical_model(const vertical_model& model) const {
    for (const auto& m : models_) {
        if (m && m->equals(model)) return m.get();
    }
    return nullptr;
}

vertical_model* vertical_datum::find_fixed_vertical_offset(double offset_m, const std::string& name,
                                                           std::int32_t index) const {
    return find_vertical_model(geo2::fixed_vertical_offset(offset_m, name, index));
}

vertical_model* vertical_datum::find_fixed_vertical_offset(double value, const unit_of_measure& unit,
                                                           const std::string& name, std::int32_t index) const {
    return find_vertical_model(geo2::fixed_vertical_offset(value, unit, name, index));
}

vertical_model* vertical_datum::find_model(std::int32_t model_id, const std::string& file_name,
                                           const std::string& reference_name, std::int32_t reference_index) const {
    for (const auto& m : models_) {
        if (!m) continue;
        const std::string own_file = m->file_name();
        const bool same = is_tin_model_file(own_file) ? own_file == file_name : m->orv_id() == model_id;
        if (same && m->reference_datum().index() == reference_index &&
            m->reference_datum().name() == reference_name)
            return m.get();
    }
    return nullptr;
}

double vertical_datum::fixed_vertical_offset(int i) const {
    double sum = 0.0;
    int n = 0;
    for (const auto& m : models_) {
        const auto* offset = dynamic_cast<const geo2::fixed_vertical_offset*>(m.get());
        if (offset == nullptr || offset->model_type() != model_fixed_height_offset) continue;
        if (i == n) return offset->offset();
        sum += offset->offset();
        ++n;
    }
    return i == -1 ? sum : 0.0;
}

double vertical_datum::fixed_vertical_offset_in(int i, const unit_of_measure& unit) const {
    return fixed_vertical_offset(i) / unit.factor();
}

void vertical_datum::delete_model(std::unique_ptr<vertical_model>& model) {
    if (!model) return;
    if (vertical_datum_operation* op = cached_vertical_operation()) op->remove_operation(model->cached_operation());
    model.reset();
}

void vertical_datum::delete_models() {
    for (auto& m : models_) delete_model(m);
    models_.clear();
}

void vertical_datum::remove_vertical_model(const vertical_model* model) {
    if (model == nullptr) return;
    for (auto& m : models_) {
        if (m.get() == model) delete_model(m);
    }
    std::erase_if(models_, [](const auto& m) { return !m; });
    models_.shrink_to_fit();
}

void vertical_datum::remove_models_of_type(std::int32_t model_type) {
    for (auto& m : models_) {
        if (m && m->model_type() == model_type) delete_model(m);
    }
    std::erase_if(models_, [](const auto& m) { return !m; });
}

std::size_t vertical_datum::erase_model(std::size_t position) {
    if (position >= models_.size()) return position;
    delete_model(models_[position]);
    models_.erase(models_.begin() + static_cast<std::ptrdiff_t>(position));
    return position;
}

void vertical_datum::assign_models(const model_list& models) {
    if (&models == &models_) return;
    delete_models();
    for (const auto& m : models) {
        if (m) add_vertical_model(*m);
    }
}

void vertical_datum::clear() {
    reference_datum_ = authorized_index_item();
    datum_item::operator=(datum_item());
    datums_item::operator=(datums_item());
    delete_models();
}

void vertical_datum::make_names() {
    authorized_index_item& third = entry(entry_count - 1);
    if (!name().empty() && !datum().name().empty() && !third.name().empty()) return;
    const bool fill_name = name().empty();
    const bool fill_datum = datum().name().empty();
    std::string description;
    std::string reference;
    for (const auto& m : models_) {
        if (!m) continue;
        const std::int32_t type = m->model_type();
        if (is_geoid_type(type)) {
            const auto* gm = dynamic_cast<const geoid_model*>(m.get());
            if (gm != nullptr && gm->held_geoid() != nullptr) {
                const std::string& g = gm->held_geoid()->name();
                const std::string separator = " - ";
                const std::size_t cut = g.find(separator);
                if (cut != std::string::npos) {
                    const std::string first = g.substr(0, cut);
                    std::string second = g.substr(cut + separator.size());
                    second = second.substr(0, second.find(separator));
                    if (fill_name) set_name(first);
                    if (fill_datum) datum().set_name(second);
                    append(description, first);
                } else if (!g.empty()) {
                    if (fill_name) set_name(g);
                    if (fill_datum) datum().set_name(g);
                    append(description, g);
                }
            }
            if (reference.empty()) reference = m->reference_datum().name();
        } else if (type == model_fixed_height_offset) {
            append(description, "offset");
        }
    }
    if (!third.name().empty()) return;
    if (reference.empty()) reference = reference_datum_.name();
    std::string text = reference + " to " + name();
    if (!Orv::string_ends_with(text, "height", true)) text += " height";
    if (!description.empty()) text += " (" + description + ")";
    third.set_name(text);
}

}  // namespace Orv::geo2
