// The operations of a coordinate manager and the paths between its datums:
// datums are the vertices, transformation definitions the edges, and a
// breadth-first search from every datum stores one path to each datum it
// reaches.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "foundation/text/StringUtils.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/operations/DatumOperations.h"

namespace Orv::geo2 {

namespace {

// Names and ids on both sides, and the owner.
void attach(operation* op, const std::string& name, std::int32_t id, operation_owner* owner) {
    op->set_crs_name(name);
    op->set_crs_id(id);
    op->set_owner(owner);
}

}  // namespace

std::int32_t coordinate_manager::definition_end_index(const std::string& name) const {
    if (const auto it = name_index_.find(name); it != name_index_.end()) return it->second;
    // By its words, but never the current datum for a name the manager
    // does not hold: the definition would then run for another datum.
    if (name.empty()) return -1;
    StringList words;
    for (auto& w : Orv::split_words(Orv::separate_letters_and_digits(name)))
        if (!w.empty()) words.push_back(std::move(w));
    return words.empty() ? -1 : find_datum_index_by_words(words);
}

bool coordinate_manager::rebuild() {
    resolve_wgs84(true);
    prepare();
    drop_operations();
    source_position_.clear();
    result_position_.clear();
    invalidate_convergence();
    rebuild_name_map();
    if (datums_.empty()) return false;

    for (std::size_t i = 0; i < datums_.size(); ++i)
        if (operation* op = datums_[i].operation()) attach(op, datums_[i].name(), static_cast<std::int32_t>(i), this);

    std::vector<bool> attached(links_.size(), false);
    definition_indices_changed();
    for (std::size_t k = 0; k < links_.size(); ++k) {
        transformation_definition& l = links_[k];
        const std::int32_t s = definition_end_index(l.source_datum().name());
        const std::int32_t t = definition_end_index(l.target_datum().name());
        if (s < 0 || t < 0) {
            // Unattached: no edge, and no stale indices for the edge search.
            l.set_datum_indices(-1, -1);
            continue;
        }
        operation* op = l.operation();
        if (op == nullptr) continue;
        l.set_datum_indices(s, t);
        const geodetic_datum& source = datums_[static_cast<std::size_t>(s)];
        const geodetic_datum& target = datums_[static_cast<std::size_t>(t)];
        const bool swap = op->fits_datums(source, target);
        op->set_crs_names(source.name(), target.name(), swap);
        op->set_crs_ids(s, t, swap);
        op->set_owner(this);
        attached[k] = true;
    }

    if (current_index_ == -1) current_index_ = index_of_current_item();
    if (current_index_ < 0) {
        prepared_ = false;
        return false;
    }
    const std::int32_t c = current_index_;
    const std::string current_name = datums_[static_cast<std::size_t>(c)].name();

    if (projection_.get_map_projection() != nullptr)
        if (operation* op = projection_.operation()) {
            attach(op, current_name, c, this);
            datum_conversions_.add_operation(c, op);
        }
    if (engineering_.local_grid() != nullptr && !engineering_.flag())
        if (operation* op = engineering_.operation()) {
            attach(op, current_name, c, this);
            datum_conversions_.add_operation(c, op);
        }
    for (vertical_datum& v : vertical_datums_) {
        const std::int32_t r = datum_index(v.reference_datum_name());
        v.set_reference_datum_index(r);
        if (operation* op = v.operation()) {
            attach(op, v.reference_datum_name(), r, this);
            datum_conversions_.add_operation(r, op);
        }
    }
    vertical_datums_changed();
    if (engineering_.local_grid() != nullptr && engineering_.flag()) {
        const bool vertical = std::any_of(vertical_datums_.begin(), vertical_datums_.end(),
                                          [c](const vertical_datum& v) { return v.reference_datum_index() == c; });
        if (operation* op = engineering_.operation()) {
            if (auto* e = dynamic_cast<engineering_datum_operation*>(op)) e->set_height_bits(vertical ? 0x20 : 0x10);
            attach(op, current_name, c, this);
            datum_conversions_.add_operation(c, op);
        }
    }

    datum_operations_.clear();
    for (geodetic_datum& d : datums_) datum_operations_.push_back(d.cached_operation());
    transformation_operations_.clear();
    for (std::size_t k = 0; k < links_.size(); ++k)
        transformation_operations_.push_back(attached[k] ? links_[k].cached_operation() : nullptr);

    build_transformation_paths();
    try {
        return datum_conversions_.prepare();
    } catch (const invalid_sequence&) {
        return false;
    }
}

std::int32_t coordinate_manager::first_operational_definition(std::int32_t a, std::int32_t b) const {
    for (std::size_t k = 0; k < links_.size() && k < transformation_operations_.size(); ++k) {
        if (transformation_operations_[k] == nullptr) continue;
        const std::int32_t s = links_[k].source_datum().index();
        const std::int32_t t = links_[k].target_datum().index();
        if ((s == a && t == b) || (s == b && t == a)) return static_cast<std::int32_t>(k);
    }
    return -1;
}

void coordinate_manager::build_transformation_paths() {
    const auto n = static_cast<std::int32_t>(datums_.size());
    const auto is_datum = [n](std::int32_t i) { return i >= 0 && i < n; };
    // Out-edges in definition order, each definition listed at both ends;
    // only definitions that hold an operation join two datums.
    std::vector<std::vector<std::int32_t>> neighbours(static_cast<std::size_t>(n));
    for (std::size_t k = 0; k < links_.size() && k < transformation_operations_.size(); ++k) {
        if (transformation_operations_[k] == nullptr) continue;
        const std::int32_t s = links_[k].source_datum().index();
        const std::int32_t t = links_[k].target_datum().index();
        if (!is_datum(s) || !is_datum(t)) continue;
        neighbours[static_cast<std::size_t>(s)].push_back(t);
        neighbours[static_cast<std::size_t>(t)].push_back(s);
    }
    const auto datum_operation = [this](std::int32_t i) {
        return static_cast<std::size_t>(i) < datum_operations_.size() ? datum_operations_[static_cast<std::size_t>(i)]
                                                                      : nullptr;
    };

    datum_paths_.clear();
    std::vector<std::int32_t> parent(static_cast<std::size_t>(n));
    std::vector<std::int32_t> queue;
    std::vector<std::int32_t> chain;
    for (std::int32_t a = 0; a < n; ++a) {
        std::fill(parent.begin(), parent.end(), -2);  // -2: not reached
        parent[static_cast<std::size_t>(a)] = -1;
        queue.assign(1, a);
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const std::int32_t u = queue[head];
            for (const std::int32_t v : neighbours[static_cast<std::size_t>(u)])
                if (parent[static_cast<std::size_t>(v)] == -2) {
                    parent[static_cast<std::size_t>(v)] = u;
                    queue.push_back(v);
                }
        }
        for (std::int32_t v = 0; v < n; ++v) {
            chain.clear();
            if (parent[static_cast<std::size_t>(v)] != -2)
                for (std::int32_t x = v; x != a; x = parent[static_cast<std::size_t>(x)]) chain.push_back(x);
            std::reverse(chain.begin(), chain.end());
            std::vector<operation*> ops{datum_operation(a)};
            std::int32_t from = a;
            std::int32_t target = a;
            for (const std::int32_t to : chain) {
                const std::int32_t k = first_operational_definition(from, to);
                if (k >= 0) {
                    ops.push_back(transformation_operations_[static_cast<std::size_t>(k)]);
                    ops.push_back(datum_operation(to));
                    target = to;
                }
                from = to;
            }
            datum_transformation path(a, target);
            for (operation* op : ops) path.push_back(op);
            datum_paths_.add(a, path);
        }
    }
}

datum_transformation* coordinate_manager::find_datum_path(std::int32_t from, std::int32_t to) {
    return datum_paths_.find(from, to);
}

const datum_transformation* coordinate_manager::find_datum_path(std::int32_t from, std::int32_t to) const {
    return const_cast<datum_transformation_map&>(datum_paths_).find(from, to);
}

}  // namespace Orv::geo2
