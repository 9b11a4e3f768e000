// The coordinate manager's construction, copying, lifecycle and names; its
// units, datums and definitions are in CoordinateManagerDatums.cpp.
#include "geo2/manager/CoordinateManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "foundation/text/StringUtils.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/grids/VerticalModels.h"
#include "geo2/manager/CoordinateManagerHelpers.h"
#include "geo2/operations/TransformationGrid.h"
#include "geo2/operations/TransformationMatrix.h"

namespace Orv::geo2 {

using namespace manager_detail;

// ---- construction and copying ------------------------------------------------

coordinate_manager::coordinate_manager() { invalidate_convergence(); }

coordinate_manager::coordinate_manager(const coordinate_manager& other)
    : authorized_alias_item(other),
      operation_owner(other),
      linear_unit(other.linear_unit),
      angular_unit(other.angular_unit),
      current_item_(other.current_item_),
      horizontal_item_(other.horizontal_item_),
      link_mode_(other.link_mode_),
      input_policy_(other.input_policy_),
      coverage_policy_(other.coverage_policy_) {
    invalidate_convergence();
    copy_contents(other);
}

coordinate_manager& coordinate_manager::operator=(const coordinate_manager& other) {
    if (this == &other) return *this;
    clear();
    copy_settings(other);
    copy_contents(other);
    return *this;
}

coordinate_manager& coordinate_manager::operator=(coordinate_manager&& other) {
    if (this == &other) return *this;
    authorized_alias_item::operator=(std::move(other));
    prepared_ = other.prepared_;
    linear_unit = std::move(other.linear_unit);
    angular_unit = std::move(other.angular_unit);
    // The lists are moved whole: the entries, and the operations they own,
    // keep their addresses, so the pointers of the operation lists, paths and
    // conversions stay good.
    datums_ = std::move(other.datums_);
    links_ = std::move(other.links_);
    vertical_datums_ = std::move(other.vertical_datums_);
    vertical_datums_changed();
    other.vertical_datums_changed();
    {
        // The target's projection goes with the temporary.
        projection taken(std::move(other.projection_));
        projection_.swap(taken);
    }
    {
        engineering_datum taken(std::move(other.engineering_));
        engineering_ = std::move(taken);
    }
    name_index_ = std::move(other.name_index_);
    folded_index_ = std::move(other.folded_index_);
    link_index_ = std::move(other.link_index_);
    pair_index_ = std::move(other.pair_index_);
    pair_index_stale_ = other.pair_index_stale_;
    datum_operations_ = std::move(other.datum_operations_);
    transformation_operations_ = std::move(other.transformation_operations_);
    datum_paths_ = std::move(other.datum_paths_);
    datum_conversions_ = std::move(other.datum_conversions_);
    source_position_ = other.source_position_;
    result_position_ = other.result_position_;
    convergence_cache_ = other.convergence_cache_;
    current_item_ = std::move(other.current_item_);
    horizontal_item_ = std::move(other.horizontal_item_);
    current_index_ = other.current_index_;
    secondary_index_ = other.secondary_index_;
    wgs84_index_ = other.wgs84_index_;
    link_mode_ = other.link_mode_;
    link_datum_index_ = other.link_datum_index_;
    input_policy_.set_mode(other.input_policy_.mode());
    input_policy_.set_message(other.input_policy_.message());
    other.input_policy_.set_message(std::string());
    coverage_policy_.set_mode(other.coverage_policy_.mode());
    coverage_policy_.set_message(other.coverage_policy_.message());
    other.coverage_policy_.set_message(std::string());
    files_ = std::move(other.files_);
    adopt_operations();
    // The source keeps no list that points at what it gave away.
    other.drop_operations();
    other.prepared_ = false;
    other.current_index_ = -1;
    other.secondary_index_ = -1;
    other.wgs84_index_ = -1;
    other.link_datum_index_ = -1;
    other.name_index_.clear();
    other.folded_index_.clear();
    other.link_index_.clear();
    other.pair_index_.clear();
    other.pair_index_stale_ = true;
    return *this;
}

void coordinate_manager::adopt_operations() {
    const auto adopt = [this](operation* op) {
        if (op != nullptr) op->set_owner(this);
    };
    for (const geodetic_datum& d : datums_) adopt(d.cached_operation());
    for (const transformation_definition& l : links_) adopt(l.cached_operation());
    for (const vertical_datum& v : vertical_datums_) adopt(v.cached_operation());
    adopt(projection_.cached_operation());
    adopt(engineering_.cached_operation());
    for (operation* op : datum_operations_) adopt(op);
    for (operation* op : transformation_operations_) adopt(op);
}

void coordinate_manager::copy_settings(const coordinate_manager& other) {
    authorized_alias_item::operator=(other);
    linear_unit = other.linear_unit;
    angular_unit = other.angular_unit;
    current_item_ = other.current_item_;
    horizontal_item_ = other.horizontal_item_;
    link_mode_ = other.link_mode_;
    input_policy_ = other.input_policy_;
    coverage_policy_ = other.coverage_policy_;
}

void coordinate_manager::copy_contents(const coordinate_manager& other) {
    if (&other == this) return;
    // Into an empty manager (a copy or an assignment) the other's choice of
    // WGS 84 and of the linked datum comes along: found afresh, a WGS 84 the
    // other only added for reference would become a link it never had.
    const bool fresh = datums_.empty();
    std::int32_t wgs84 = -1, linked = -1;
    reserve_more(other.datums_.size() + other.links_.size());
    for (std::size_t i = 0; i < other.datums_.size(); ++i) {
        const geodetic_datum& d = other.datums_[i];
        std::int32_t added = add_datum(d);
        // A name dropped for clashing ignoring case means the entry kept for it.
        if (added < 0) added = find_datum_index(d.name());
        const auto source_index = static_cast<std::int32_t>(i);
        if (source_index == other.current_index_) select_current_datum(added);
        if (source_index == other.secondary_index_)
            secondary_index_ = get_datum(added) != nullptr && added != current_index_ ? added : -1;
        if (source_index == other.wgs84_index_) wgs84 = added;
        if (source_index == other.link_datum_index_) linked = added;
    }
    if (fresh) {
        wgs84_index_ = wgs84;
        link_datum_index_ = linked;
        link_mode_ = other.link_mode_;
    }
    if (!other.links_.empty()) transformation_operations_.clear();
    links_.insert(links_.end(), other.links_.begin(), other.links_.end());
    reindex_links();
    vertical_datums_.insert(vertical_datums_.end(), other.vertical_datums_.begin(), other.vertical_datums_.end());
    projection_ = other.projection_;
    engineering_ = other.engineering_;
    for (const model_file_record& r : other.files_.records()) files_.add_or_replace(r);
    if (other.built())
        rebuild();
    else
        prepare();
}

void coordinate_manager::clear() {
    linear_unit = unit_of_measure(1.0, 0);
    angular_unit = unit_of_measure(1.0, 0);
    invalidate_convergence();
    input_policy_.set_mode(error_policy::policy_unset);
    coverage_policy_.set_mode(error_policy::policy_unset);
    files_.clear();
    wgs84_index_ = -1;
    link_datum_index_ = -1;
    link_mode_ = -1;
    current_item_ = authorized_alias_item();
    current_index_ = -1;
    secondary_index_ = -1;
    drop_operations();
    datums_.clear();
    name_index_.clear();
    folded_index_.clear();
    links_.clear();
    link_index_.clear();
    definition_indices_changed();
    vertical_datums_.clear();
    vertical_datums_changed();
    prepared_ = false;
    horizontal_item_ = authorized_alias_item();
    projection_.reset();
    engineering_.clear_local_grid();
}

void coordinate_manager::clear_datums() {
    wgs84_index_ = -1;
    link_datum_index_ = -1;
    link_mode_ = -1;
    current_item_ = authorized_alias_item();
    current_index_ = -1;
    secondary_index_ = -1;
    // The operations of the entries go with them.
    drop_operations();
    datums_.clear();
    name_index_.clear();
    folded_index_.clear();
    links_.clear();
    link_index_.clear();
    definition_indices_changed();
    prepared_ = false;
}

void coordinate_manager::clear_vertical_datums() {
    // The datum conversions hold the vertical datums' operations.
    drop_operations();
    vertical_datums_.clear();
    vertical_datums_changed();
}

void coordinate_manager::clear_operation_lists() {
    datum_operations_.clear();
    transformation_operations_.clear();
}

void coordinate_manager::drop_operations() {
    clear_operation_lists();
    datum_paths_.clear();
    datum_conversions_.clear();
}

void coordinate_manager::reset_operations() {
    for (operation* op : datum_operations_)
        if (op != nullptr) op->clear_points();
    for (operation* op : transformation_operations_)
        if (op != nullptr) op->clear_points();
    datum_conversions_.clear_points();
    source_position_.clear();
    result_position_.clear();
    invalidate_convergence();
}

void coordinate_manager::invalidate_convergence() { convergence_cache_.fill(std::numeric_limits<double>::quiet_NaN()); }

std::int32_t coordinate_manager::rebuild_name_map() {
    refill_name_index();
    current_index_ = index_of_current_item();
    return current_index_;
}

void coordinate_manager::refill_name_index() {
    name_index_.clear();
    name_index_.reserve(datums_.size());
    for (std::size_t i = 0; i < datums_.size(); ++i) name_index_[datums_[i].name()] = static_cast<std::int32_t>(i);
    reindex_datums();
}

void coordinate_manager::reindex_datums() {
    folded_index_.clear();
    folded_index_.reserve(datums_.size());
    for (std::size_t i = 0; i < datums_.size(); ++i)
        folded_index_.emplace(Orv::to_lower(datums_[i].name()), static_cast<std::int32_t>(i));
}

void coordinate_manager::reindex_links() {
    definition_indices_changed();
    link_index_.clear();
    link_index_.reserve(links_.size());
    for (std::size_t i = 0; i < links_.size(); ++i)
        link_index_.emplace(std::make_pair(links_[i].source_datum().name(), links_[i].target_datum().name()), i);
}

// ---- lifecycle ------------------------------------------------------------------

bool coordinate_manager::prepare() {
    if (prepared_ || datums_.empty()) return prepared_;
    prepared_ = true;
    const bool current = ensure_current_datum();
    const bool linked = link_transformation_definitions();
    if (!current || !linked) prepared_ = false;
    for (auto& v : vertical_datums_) link_vertical_datum(v);
    vertical_datums_changed();
    adopt_linear_unit();
    const geodetic_datum* d = get_datum(current_index_);
    if (!defined(angular_unit) && d != nullptr && valid(d->unit().item_authority()))
        angular_unit = unit_of_measure::resolve(d->unit(), 2);
    return prepared_;
}

void coordinate_manager::rebuild_if_built() {
    if (built()) rebuild();
}

void coordinate_manager::build_if_needed() {
    if (!built()) rebuild();
}

bool coordinate_manager::link_transformation_definitions() {
    bool resolved = true;
    for (auto& l : links_) {
        const std::int32_t source = find_datum_index(l.source_datum().name());
        const std::int32_t target = find_datum_index(l.target_datum().name());
        if (source == -1 || target == -1)
            resolved = false;
        else
            l.set_datum_indices(source, target);
        if (const auto* grid = dynamic_cast<const transformation_grid*>(l.transformation()))
            add_shift_files(grid->grid_shift());
    }
    definition_indices_changed();
    add_shift_files(projection_.grid_shift());
    collect_geoid_files(files_);
    return resolved;
}

void coordinate_manager::add_shift_files(const shift_grid* shift) {
    if (shift == nullptr) return;
    const std::string* files[] = {&shift->first_file, &shift->second_file, &shift->third_file};
    for (std::int32_t i = 0; i < 3; ++i)
        if (!files[i]->empty()) files_.add_file(*files[i], i + 1);
}

void coordinate_manager::collect_geoid_files(model_file_list& list) const {
    for (const auto& v : vertical_datums_)
        for (const auto& model : v.models()) {
            const auto* g = dynamic_cast<const geoid_model*>(model.get());
            if (g == nullptr || g->held_geoid() == nullptr) continue;
            const std::int32_t type = g->model_type();
            if (type != model_geoid && type != model_geoid_height && type != model_height_correction) continue;
            const std::string file = g->held_geoid()->parameters().file_name();
            if (!file.empty()) list.add_file(file, model_file_record::height_file);
        }
}

void coordinate_manager::link_vertical_datum(vertical_datum& datum) const {
    datum.set_reference_datum_index(datum_index(datum.reference_datum_name()));
    const geodetic_datum* current = current_datum();
    for (const auto& model : datum.models()) {
        authorized_index_item& reference = model->reference_datum();
        if (reference.name().empty() && current != nullptr) reference.set_name(current->name());
        reference.set_index(datum_index(reference.name()));
    }
}

vertical_datum* coordinate_manager::add_vertical_datum(const std::string& name, const std::string& datum_name) {
    const std::int32_t index = datum_index(datum_name);
    if (vertical_datum* held = vertical_datum_entry(index)) return held;
    // The chains refer to the operations of the vertical datums, which a
    // growing list moves: they are built again.
    const bool was_built = built();
    if (was_built) drop_operations();
    vertical_datum& added = vertical_datums_.emplace_back(name);
    added.set_reference_datum_name(datum_name);
    added.set_reference_datum_index(index);
    const map_projection* map = projection_.get_map_projection();
    if (index >= 0 && index == current_index_ && map != nullptr) added.set_unit(map->linear_unit());
    if (was_built) rebuild();
    return &vertical_datums_.back();
}

vertical_datum* coordinate_manager::add_vertical_datum(const vertical_datum& datum) {
    vertical_datum* r = add_vertical_datum(datum.name(), datum.reference_datum_name());
    // The assignment replaces the cached operation that the chains hold.
    const bool was_built = built();
    if (was_built) drop_operations();
    r->clear();
    *r = datum;
    link_vertical_datum(*r);
    key_vertical_datum(static_cast<std::size_t>(r - vertical_datums_.data()));
    if (was_built) rebuild();
    return r;
}

const vertical_datum::model_list* coordinate_manager::vertical_models(const std::string& datum_name) const {
    return vertical_models(datum_index(datum_name));
}

const vertical_datum::model_list* coordinate_manager::vertical_models(std::int32_t index) const {
    const vertical_datum* v = find_vertical_datum(index);
    return v == nullptr || v->models().empty() ? nullptr : &v->models();
}

double coordinate_manager::fixed_height_offset(std::int32_t index, int i) const {
    const vertical_datum* v = find_vertical_datum(index == -1 ? current_index_ : index);
    return v == nullptr || v->models().empty() ? 0.0 : v->fixed_vertical_offset(i);
}

double coordinate_manager::fixed_height_offset_in_unit(std::int32_t index, int i, const unit_of_measure& unit) const {
    return fixed_height_offset(index, i) / unit.factor();
}

vertical_model* coordinate_manager::find_vertical_model(const std::string& datum_name, std::int32_t type,
                                                        const std::string& model_name,
                                                        const std::string& model_datum_name) {
    const vertical_datum* v = find_vertical_datum(datum_index(datum_name));
    const std::int32_t model_datum = find_datum_index(model_datum_name);
    if (v == nullptr || model_datum == -1) return nullptr;
    const std::string& reference = datums_[static_cast<std::size_t>(model_datum)].name();
    // A TIN model by its file, any other by its model type; both of the
    // model datum. (The datum's own search compares ORV ids, which a type
    // never matches.)
    for (const auto& m : v->models()) {
        if (!m) continue;
        const auto* g = dynamic_cast<const geoid_model*>(m.get());
        const std::string file = g != nullptr ? g->file_name() : m->file_name();
        const bool same = is_tin_model_file(file) ? file == model_name : m->model_type() == type;
        if (same && m->reference_datum().index() == model_datum && m->reference_datum().name() == reference)
            return m.get();
    }
    return nullptr;
}

vertical_model* coordinate_manager::find_vertical_model(const std::string& datum_name, std::int32_t type,
                                                        const std::string& model_name, std::int32_t model_datum_code) {
    const std::int32_t model_datum = resolve_datum_index(model_datum_code);
    if (get_datum(model_datum) == nullptr) return nullptr;
    return find_vertical_model(datum_name, type, model_name, this->datum_name(model_datum));
}

vertical_model* coordinate_manager::find_fixed_height_offset(const std::string& datum_name, double offset_m) {
    if (offset_m == 0.0) return nullptr;
    const std::int32_t index = find_datum_index(datum_name);
    const vertical_datum* v = find_vertical_datum(index);
    return v == nullptr ? nullptr : v->find_fixed_vertical_offset(offset_m, this->datum_name(index), index);
}

vertical_model* coordinate_manager::find_fixed_height_offset(const std::string& datum_name, double value,
                                                             const unit_of_measure& unit) {
    if (std::fabs(value) <= std::numeric_limits<double>::epsilon()) return nullptr;
    const std::int32_t index = find_datum_index(datum_name);
    const vertical_datum* v = find_vertical_datum(index);
    return v == nullptr ? nullptr : v->find_fixed_vertical_offset(value, unit, this->datum_name(index), index);
}

vertical_model* coordinate_manager::add_geoid_model(const std::string& datum_name, const geoid* g,
                                                    const std::string& model_datum_name, std::int32_t model_type) {
    // Checked first, so that a refused model leaves no empty vertical datum.
    const std::int32_t model_datum = find_datum_index(model_datum_name);
    if (model_datum == -1) return nullptr;
    vertical_datum* v = add_vertical_datum(std::string(), datum_name);
    return v->add_geoid_model(g, this->datum_name(model_datum), model_datum, model_type);
}

vertical_model* coordinate_manager::add_geoid_model(const std::string& datum_name, const geoid* g,
                                                    std::int32_t model_datum_code, std::int32_t model_type) {
    const std::int32_t model_datum = resolve_datum_index(model_datum_code);
    if (get_datum(model_datum) == nullptr) return nullptr;
    return add_geoid_model(datum_name, g, this->datum_name(model_datum), model_type);
}

vertical_datum* coordinate_manager::add_fixed_height_offset(const std::string& datum_name, double offset_m) {
    const std::int32_t index = find_datum_index(datum_name);
    if (offset_m == 0.0 || index == -1) return nullptr;
    vertical_datum* v = add_vertical_datum(std::string(), datum_name);
    v->add_fixed_vertical_offset(offset_m, this->datum_name(index), index);
    return v;
}

vertical_datum* coordinate_manager::add_fixed_height_offset(const std::string& datum_name, double value,
                                                            const unit_of_measure& unit) {
    const std::int32_t index = find_datum_index(datum_name);
    if (std::fabs(value) <= std::numeric_limits<double>::epsilon() || index == -1) return nullptr;
    vertical_datum* v = add_vertical_datum(std::string(), datum_name);
    v->add_fixed_vertical_offset(value, unit, this->datum_name(index), index);
    return v;
}

bool coordinate_manager::replace_fixed_height_offset(const std::string& datum_name, double new_offset_m,
                                                     double old_offset_m) {
    const std::int32_t index = find_datum_index(datum_name);
    vertical_datum* v = vertical_datum_entry(index);
    if (v == nullptr) return false;
    return v->replace_fixed_vertical_offset(new_offset_m, old_offset_m, this->datum_name(index), index) != nullptr ||
           new_offset_m == 0.0;
}

bool coordinate_manager::replace_fixed_height_offset(const std::string& datum_name, double new_value,
                                                     double old_value, const unit_of_measure& unit) {
    const std::int32_t index = find_datum_index(datum_name);
    vertical_datum* v = vertical_datum_entry(index);
    if (v == nullptr) return false;
    return v->replace_fixed_vertical_offset(new_value, old_value, unit, this->datum_name(index), index) != nullptr ||
           new_value == 0.0;
}

bool coordinate_manager::set_fixed_height_offset(const std::string& datum_name, double offset_m) {
    const std::int32_t index = find_datum_index(datum_name);
    vertical_datum* v = vertical_datum_entry(index);
    if (v == nullptr) return false;
    return v->set_fixed_vertical_offset(offset_m, this->datum_name(index), index) != nullptr || offset_m == 0.0;
}

bool coordinate_manager::set_fixed_height_offset(const std::string& datum_name, double value,
                                                 const unit_of_measure& unit) {
    const std::int32_t index = find_datum_index(datum_name);
    vertical_datum* v = vertical_datum_entry(index);
    if (v == nullptr) return false;
    return v->set_fixed_vertical_offset(value, unit, this->datum_name(index), index) != nullptr || value == 0.0;
}

double coordinate_manager::height_separation(const vertex<double>& point, const std::string& datum_name,
                                             std::uint16_t kind, bool flag) {
    const std::int32_t index = datum_index(datum_name);
    if (index < 0) return 0.0;
    return height_separation(position_item(datum_name, index, kind, point), flag);
}

double coordinate_manager::height_separation(const position_item& position, bool flag) {
    build_if_needed();
    operation* op = find_operation_of_type(operation_vertical_datum, position.crs_id);
    if (op == nullptr) return 0.0;
    position_item q = position;
    q.kind = adjust_kind(position.crs_id, position.kind);
    q.tolerance = position_item::default_tolerance(q.kind);
    q.kind = to_internal_units(q.kind, q.point);
    q.tolerance = position_item::default_tolerance(q.kind);
    position_item result = op->convert(q);
    // A height the models could not give has no separation: the input
    // height kept would read as none.
    if (!result.holds_point()) return std::numeric_limits<double>::quiet_NaN();
    from_internal_units(position.kind, result.point);
    if (flag && (position.kind & kind_bit_height) != 0) return result.point.z - position.point.z;
    return position.point.z - result.point.z;
}

bool coordinate_manager::last_model_corrections(const std::string& datum_name, double& geoid, double& correction,
                                                double& offset) const {
    return last_model_corrections(datum_index(datum_name), geoid, correction, offset);
}

bool coordinate_manager::last_model_corrections(std::int32_t index, double& geoid, double& correction,
                                                double& offset) const {
    geoid = correction = offset = 0.0;
    const vertical_datum* v = find_vertical_datum(index);
    if (v == nullptr) return false;
    bool any = false;
    for (const auto& model : v->models()) {
        const operation* op = model ? model->cached_operation() : nullptr;
        if (op == nullptr) continue;
        any = true;
        const double d = op->source().point.z - op->target().point.z;
        switch (model->model_type()) {
            case model_geoid_height: geoid += d; break;
            case model_height_correction: correction += d; break;
            case model_fixed_height_offset: offset += d; break;
            default: break;
        }
    }
    return any;
}

bool coordinate_manager::geoid_model_names(const std::string& datum_name, std::string& geoid,
                                           std::string& correction) const {
    return geoid_model_names(datum_index(datum_name), geoid, correction);
}

bool coordinate_manager::geoid_model_names(std::int32_t index, std::string& geoid, std::string& correction) const {
    const vertical_datum* v = find_vertical_datum(index);
    if (v == nullptr) return false;
    bool written = false;
    for (const auto& model : v->models()) {
        if (!model) continue;
        // A geoid model unnamed itself goes by its geoid's name.
        std::string name = model->name();
        if (const auto* g = dynamic_cast<const geoid_model*>(model.get()); name.empty() && g != nullptr)
            name = g->held_geoid() != nullptr ? g->held_geoid()->name() : std::string();
        if (name.empty()) continue;
        if (model->model_type() == model_geoid_height) {
            geoid = name;
            written = true;
        } else if (model->model_type() == model_height_correction) {
            correction = name;
            written = true;
        }
    }
    return written;
}

// ---- names and authorities ------------------------------------------------------

void coordinate_manager::set_name(std::int32_t code, const std::string& name) {
    switch (code) {
        case component_datum: {
            std::int32_t i = current_index_;
            if (get_datum(i) == nullptr && !current_item_.name().empty()) i = find_datum_index(current_item_.name());
            if (geodetic_datum* entry = get_datum(i)) {
                // An entry found by the item's name stays named by it.
                if (name != current_item_.name() && rename_datum(entry, name) >= 0 && current_index_ == -1)
                    current_item_.set_name(name);
            } else if (!name.empty()) {
                select_current_datum(datum_index(name));
            }
            break;
        }
        case component_projection: projection_.set_name(name); break;
        case component_engineering: engineering_.set_name(name); break;
        case component_horizontal: horizontal_item_.set_name(name); break;
        case component_vertical:
            if (vertical_datum* v = current_vertical_datum_entry()) v->set_name(name);
            break;
        case component_system: named_item::set_name(name); break;
        default: break;
    }
}

std::string coordinate_manager::get_name(std::int32_t code, bool allow_fallback) const {
    const map_projection* map = projection_.get_map_projection();
    const local_grid_base* grid = engineering_.local_grid();
    switch (code) {
        case component_datum: return current_item_.name();
        case component_projection:
            if (projection_.name().empty() && allow_fallback && map != nullptr) return map->name();
            return projection_.name();
        case component_engineering:
            if (engineering_.name().empty() && allow_fallback && grid != nullptr) return grid->name();
            return engineering_.name();
        case component_horizontal: {
            if (!horizontal_item_.name().empty() || !allow_fallback) return horizontal_item_.name();
            for (const std::string* n : {&engineering_.name(), grid != nullptr ? &grid->name() : nullptr,
                                         &projection_.name(), map != nullptr ? &map->name() : nullptr})
                if (n != nullptr && !n->empty()) return *n;
            return std::string();
        }
        case component_vertical: {
            const vertical_datum* v = current_vertical_datum();
            if ((v == nullptr || v->name().empty()) && allow_fallback) return current_item_.name();
            return v != nullptr ? v->name() : std::string();
        }
        case component_system: return name();
        default: return std::string();
    }
}

void coordinate_manager::set_authority(std::int32_t code, const geo2::authority& a) {
    switch (code) {
        case component_datum: set_current_datum_authority(a); break;
        case component_projection: projection_.set_authority(a); break;
        case component_engineering: engineering_.authorized_item::set_authority(a); break;
        case component_horizontal: horizontal_item_.set_authority(a); break;
        case component_vertical:
            if (vertical_datum* v = current_vertical_datum_entry()) v->authorized_item::set_authority(a);
            break;
        case component_system: authorized_item::set_authority(a); break;
        default: break;
    }
}

void coordinate_manager::set_authority(std::int32_t code, const std::string& name, std::int32_t authority_code) {
    set_authority(code, geo2::authority(name, authority_code));
}

void coordinate_manager::set_authority(std::int32_t code, const std::string& name, const std::string& authority_code) {
    set_authority(code, geo2::authority(name, Orv::string_to_int(authority_code, -1)));
}

geo2::authority coordinate_manager::get_authority(std::int32_t code, bool allow_fallback) const {
    const map_projection* map = projection_.get_map_projection();
    const local_grid_base* grid = engineering_.local_grid();
    const auto first_valid = [](std::initializer_list<const geo2::authority*> list) {
        for (const geo2::authority* a : list)
            if (a != nullptr && valid(*a)) return *a;
        return geo2::authority();
    };
    switch (code) {
        case component_datum: return current_item_.item_authority();
        case component_projection:
            if (!valid(projection_.item_authority()) && allow_fallback && map != nullptr &&
                valid(map->item_authority()))
                return map->item_authority();
            return projection_.item_authority();
        case component_engineering:
            if (!valid(engineering_.item_authority()) && allow_fallback && grid != nullptr &&
                valid(grid->item_authority()))
                return grid->item_authority();
            return engineering_.item_authority();
        case component_horizontal:
            if (valid(horizontal_item_.item_authority()) || !allow_fallback) return horizontal_item_.item_authority();
            return first_valid({&engineering_.item_authority(), grid != nullptr ? &grid->item_authority() : nullptr,
                                &projection_.item_authority(), map != nullptr ? &map->item_authority() : nullptr});
        case component_vertical: {
            const vertical_datum* v = current_vertical_datum();
            if (v != nullptr && valid(v->item_authority())) return v->item_authority();
            if (allow_fallback) return current_item_.item_authority();
            return v != nullptr ? v->item_authority() : geo2::authority();
        }
        case component_system: return item_authority();
        default: return geo2::authority();
    }
}

bool coordinate_manager::get_authority(std::int32_t code, bool allow_fallback, std::string& name,
                                       std::int32_t& authority_code) const {
    const geo2::authority a = get_authority(code, allow_fallback);
    name = a.name();
    authority_code = a.code();
    return valid(a);
}

bool coordinate_manager::get_authority(std::int32_t code, bool allow_fallback, std::string& name,
                                       std::string& authority_code) const {
    std::int32_t number = -1;
    const bool result = get_authority(code, allow_fallback, name, number);
    authority_code = std::to_string(number);
    return result;
}

}  // namespace Orv::geo2
