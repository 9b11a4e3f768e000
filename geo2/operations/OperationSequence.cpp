/*
 * Walks lists of operation pointers to carry a position between the kinds of one datum or along a
 * path from one datum to another. A conversion is built by add_operation, then prepare links the
 * neighbours and numbers the nodes before positions are sent through. Within a datum, the kind
 * bits that each operation adds decide which operations run and in which direction. Along a path,
 * every non-null operation converts in turn until one holds the wanted result. The position is
 * rewritten in place at each step, so its current kind is the state that steers the next one.
 */
#include "geo2/operations/OperationSequence.h"

#include <algorithm>

namespace Orv::geo2 {

// Bits set in the target but not in the source, cut down to 0x3c. A source kind of 0x12 and a
// target of 0x14 give 0x04; an operation that adds none of these bits gives 0 and is never chosen
// by the step tests below.
std::uint16_t added_kind_bits(const operation& op) {
    return static_cast<std::uint16_t>(op.target().kind & ~op.source().kind & 0x3c);
}

// A step up must add a bit that is wanted and not yet held: with current 0x12, wanted 0x14 and
// added bits 0x04 it is taken. Once the position holds 0x04 the same operation no longer
// qualifies.
bool can_step_up(std::uint16_t current, std::uint16_t wanted, const operation* op) {
    if (op == nullptr || current == wanted) return false;
    const std::uint16_t f = added_kind_bits(*op);
    return f != 0 && (f & current) == 0 && (f & wanted) != 0;
}

// The mirror case: the added bits must be held now and be absent from wanted, so that reversing
// the operation removes only what is not asked for.
bool can_step_down(std::uint16_t current, std::uint16_t wanted, const operation* op) {
    if (op == nullptr || current == wanted) return false;
    const std::uint16_t f = added_kind_bits(*op);
    return f != 0 && (f & current) != 0 && (f & wanted) == 0;
}

// From 0x12 to 0x14 the low bits differ and the result is 4 - 2 = 2; from 0x14 to 0x24 they agree
// and it is 0x20 - 0x10 = 16. The two cases have different scales, so compare signs rather than
// sizes.
int kind_level_difference(std::uint16_t a, std::uint16_t b) {
    const int mask = ((a ^ b) & 0x0f) != 0 ? 0x0f : 0xf0;
    return (b & mask) - (a & 0xff & mask);
}

namespace {

std::vector<operation*> without_nulls(const std::vector<operation*>& ops) {
    std::vector<operation*> out;
    out.reserve(ops.size());
    std::copy_if(ops.begin(), ops.end(), std::back_inserter(out), [](const operation* op) { return op != nullptr; });
    return out;
}

template <class Search>
operation* first_found(const std::vector<operation*>& ops, Search&& search) {
    for (operation* op : ops) {
        if (op == nullptr) continue;
        if (operation* found = search(*op)) return found;
    }
    return nullptr;
}

}  // namespace

operation_sequence_container::operation_sequence_container(const operation_sequence_container& other)
    : operations_(without_nulls(other.operations_)) {}

operation_sequence_container& operation_sequence_container::operator=(const operation_sequence_container& other) {
    // The filtered list is built in full before it replaces the old one. Self-assignment skips
    // this and so keeps null entries.
    if (this != &other) operations_ = without_nulls(other.operations_);
    return *this;
}

operation* operation_sequence_container::at(int index) const {
    // The negative test comes first because the cast would turn -1 into a huge index.
    if (index < 0 || static_cast<std::size_t>(index) >= operations_.size()) return nullptr;
    return operations_[static_cast<std::size_t>(index)];
}

operation* operation_sequence_container::find_operation(std::int32_t type, std::int32_t crs_id) const {
    return first_found(operations_, [&](operation& op) { return op.find_crs(type, crs_id); });
}

operation* operation_sequence_container::find(std::int32_t type, std::uint16_t kind, std::int32_t crs_id) const {
    return first_found(operations_, [&](operation& op) { return op.find(type, kind, crs_id); });
}

operation* operation_sequence_container::find(std::uint16_t kind, std::int32_t crs_id) const {
    return first_found(operations_, [&](operation& op) { return op.find(kind, crs_id); });
}

void operation_sequence_container::clear_points() {
    for (operation* op : operations_) {
        if (op != nullptr) op->clear_points();
    }
}

position_item datum_conversion::make_position(const vertex<double>& point, std::int32_t crs_id, std::uint16_t kind,
                                              std::uint16_t wanted_kind) {
    position_item p(std::string(), crs_id, kind, point);
    convert_to_kind(p, wanted_kind);
    return p;
}

void datum_conversion::convert_to_kind(position_item& p, std::uint16_t wanted_kind) {
    if ((p.kind & kind_bit_geocentric) || operations_.empty()) return;
    // Projection and engineering bits decide first; only when they agree do the 0x30 bits count.
    // From 0x14 to 0x24 both have 0x04, so the mask is 0x30 and d = 0x20 - 0x10 = 16, which means
    // up.
    const int mask = (p.kind & 0x0c) == (wanted_kind & 0x0c) ? 0x30 : 0x0c;
    // d is fixed before either walk, so one call goes in one direction only, and d = 0 leaves the
    // position untouched.
    const int d = (wanted_kind & mask) - (p.kind & mask);
    if (d > 0) convert_up(p, wanted_kind);
    if (d < 0) convert_down(p, wanted_kind);
}

void datum_conversion::convert_up(position_item& p, std::uint16_t wanted_kind) {
    for (operation* op : operations_) {
        if (op == nullptr || p.kind == wanted_kind) continue;
        // The test reads the kind left by the previous step, so list order matters: an operation
        // placed before the one that supplies its source is not revisited. If the list ends early,
        // p stays at the last kind reached and no error is raised.
        if (can_step_up(p.kind, wanted_kind, op)) p.assign_values(op->forward(p));
        if (reached(p, wanted_kind)) return;
    }
}

void datum_conversion::convert_down(position_item& p, std::uint16_t wanted_kind) {
    // Backwards, so the bits added last come off first: going from 0x24 to 0x12, an operation that
    // added 0x20 is reversed before an earlier one that added 0x04.
    for (auto it = operations_.rbegin(); it != operations_.rend(); ++it) {
        operation* op = *it;
        if (op == nullptr || p.kind == wanted_kind) continue;
        if (can_step_down(p.kind, wanted_kind, op)) p.assign_values(op->reverse(p));
        if (reached(p, wanted_kind)) return;
    }
}

void datum_conversion::set_point(const vertex<double>& point, std::int32_t crs_id, std::uint16_t kind) {
    if (crs_id == crs_id_) set_position(position_item(std::string(), crs_id, kind, point));
}

void datum_conversion::set_position(const position_item& p) {
    if (p.crs_id != crs_id_) return;
    for (operation* op : operations_) {
        if (op == nullptr) continue;
        // Clearing comes before the new position is set, so that results of an earlier point
        // cannot be taken for results of this one.
        op->clear_points();
        op->set_position(p);
    }
}

namespace {

// The type code of the operation that joins a target kind to a source
// kind, or -1 when the kinds allow none.
std::int32_t bridge_type(std::uint16_t target_kind, std::uint16_t source_kind) {
    if (source_kind & kind_bit_radians) {
        if (!(target_kind & kind_bit_metre)) return -1;
        if (target_kind & kind_bit_geocentric) return operation_geodetic_datum;
        if (target_kind & kind_bit_projected) return operation_map_projection;
        return -1;
    }
    // The target kind is not looked at in this half; link rejects a bridge that does not fit its
    // left neighbour.
    if (!(source_kind & kind_bit_metre)) return -1;
    if (source_kind & kind_bit_projected) return operation_map_projection;
    if (source_kind & kind_bit_geocentric) return operation_geodetic_datum;
    return -1;
}

}  // namespace

void datum_conversion::link() {
    // The loop calls a method on the previous entry, so a null first entry has to be stopped here.
    if (!operations_.empty() && operations_.front() == nullptr) throw invalid_sequence(nullptr, nullptr);
    // Each pair is repaired at most once, with a bridge that joins both
    // neighbours; the walk then goes on after the current operation.
    std::size_t i = 1;
    while (i < operations_.size()) {
        operation* previous = operations_[i - 1];
        operation* current = operations_[i];
        if (previous->is_linked_to(current)) {
            ++i;
            continue;
        }
        if (current == nullptr) throw invalid_sequence(previous, current);
        const std::uint16_t target_kind = previous->target().kind;
        const std::uint16_t source_kind = current->source().kind;
        if (target_kind == source_kind) {
            ++i;
            continue;
        }
        const std::int32_t type = bridge_type(target_kind, source_kind);
        // The bridge is looked up in this same list, so the insertion repeats a pointer already
        // held and later walks meet that operation more than once. No new operation is created.
        operation* bridge = type < 0 ? nullptr : find_operation(type, current->crs_id());
        if (bridge == nullptr || !previous->is_linked_to(bridge) || !bridge->is_linked_to(current))
            throw invalid_sequence(previous, current);
        operations_.insert(operations_.begin() + static_cast<std::ptrdiff_t>(i), bridge);
        // With A, C, D and a bridge B put in at i = 1, the list becomes A, B, C, D and i = 3
        // compares C with D next.
        i += 2;
    }
}

// Each operation gets the running number and returns the next free one. Entries are used without a
// null test, so the list must hold none.
std::int32_t datum_conversion::number_nodes() {
    std::int32_t n = 0;
    for (operation* op : operations_) n = op->assign_nodes(n);
    return n;
}

bool datum_conversion::prepare() {
    // Linking comes first because inserted bridges have to be numbered too.
    link();
    return number_nodes() > 0;
}

void datum_transformation::run(position_item& p, std::int32_t crs_id, std::uint16_t kind) {
    // The operations after a grid store clean points: the marks of every
    // step are gathered on the way and kept on the result.
    std::uint16_t marks = 0;
    for (operation* op : operations_) {
        if (op == nullptr) continue;
        const position_item& converted = op->convert(p);
        if (&converted != &p) p.assign_values(converted);
        // Gathered before the result tests, so the step that ends the walk contributes its marks
        // as well.
        marks = static_cast<std::uint16_t>(marks | (p.set_mask & mask_marks));
        if (op->has_result(crs_id, kind)) {
            p.assign_values(op->valid_result(crs_id, kind));
            break;
        }
        // The path may thus stop at the geographic result of the wanted CRS when another kind was
        // asked for; callers need to check p.kind and convert further. If no operation has a
        // result, p keeps the last conversion.
        if (!(kind & kind_bit_geocentric) && op->has_result(crs_id, kind_geographic)) {
            p.assign_values(op->valid_result(crs_id, kind_geographic));
            break;
        }
    }
    // assign_values overwrites set_mask, so the gathered marks have to be put back at the end.
    p.set_mask = static_cast<std::uint16_t>(p.set_mask | marks);
}

position_item datum_transformation::position_at(const vertex<double>& point, std::uint16_t kind,
                                                std::int32_t crs_id, std::uint16_t wanted_kind) {
    const auto first = std::find_if(operations_.begin(), operations_.end(), [](operation* op) { return op; });
    if (first == operations_.end()) throw undefined_result(point);
    // The first non-null operation supplies name and CRS id, while the kind is the caller's.
    const position_item& origin = (*first)->source();
    position_item p(origin.crs_name, origin.crs_id, kind, point);
    run(p, crs_id, wanted_kind);
    return p;
}

void datum_conversion_map::add_operation(std::int32_t crs_id, operation* op) {
    if (crs_id < 0 || op == nullptr) return;
    // A new entry starts with id -1; without set_crs_id it would turn away its own positions. Bad
    // input returns before this line, since an empty entry would make prepare fail.
    datum_conversion& c = conversions_[crs_id];
    c.set_crs_id(crs_id);
    c.push_back(op);
}

// Null for an unknown id. The pointer stays valid while other ids are added, until clear.
datum_conversion* datum_conversion_map::conversion(std::int32_t crs_id) {
    const auto it = conversions_.find(crs_id);
    return it == conversions_.end() ? nullptr : &it->second;
}

const datum_conversion* datum_conversion_map::conversion(std::int32_t crs_id) const {
    const auto it = conversions_.find(crs_id);
    return it == conversions_.end() ? nullptr : &it->second;
}

operation* datum_conversion_map::find(std::uint16_t kind, std::int32_t crs_id) const {
    const datum_conversion* c = conversion(crs_id);
    return c == nullptr ? nullptr : c->find(kind, crs_id);
}

operation* datum_conversion_map::find_operation(std::int32_t type, std::int32_t crs_id) const {
    const datum_conversion* c = conversion(crs_id);
    return c == nullptr ? nullptr : c->find_operation(type, crs_id);
}

operation* datum_conversion_map::find(std::int32_t type, std::uint16_t kind, std::int32_t crs_id) const {
    const datum_conversion* c = conversion(crs_id);
    return c == nullptr ? nullptr : c->find(type, kind, crs_id);
}

void datum_conversion_map::set_point(const vertex<double>& point, std::int32_t crs_id, std::uint16_t kind) {
    set_position(position_item(std::string(), crs_id, kind, point));
}

void datum_conversion_map::set_position(const position_item& p) {
    if (datum_conversion* c = conversion(p.crs_id)) c->set_position(p);
}

void datum_conversion_map::convert_to_kind(position_item& p, std::uint16_t wanted_kind) {
    if (datum_conversion* c = conversion(p.crs_id)) c->convert_to_kind(p, wanted_kind);
}

// Conversions after the failing one stay unlinked and unnumbered, and link may also throw midway.
bool datum_conversion_map::prepare() {
    for (auto& [id, c] : conversions_) {
        c.link();
        if (c.empty() || c.number_nodes() < 1) return false;
    }
    return true;
}

void datum_conversion_map::clear_points() {
    for (auto& [id, c] : conversions_) c.clear_points();
}

void datum_conversion_map::clear() {
    for (auto& [id, c] : conversions_) c.clear();
    conversions_.clear();
}

void datum_transformation_map::add(std::int32_t source_datum, const datum_transformation& path) {
    if (source_datum < 0) return;
    // Stores a copy without null entries; later changes to the caller's path do not reach it.
    paths_[source_datum].push_back(path);
}

// With duplicate targets the path added first wins. The pointer leads into a vector, so a later
// add for the same source can invalidate it.
datum_transformation* datum_transformation_map::find(std::int32_t source_datum, std::int32_t target_datum) {
    if (source_datum < 0 || target_datum < 0) return nullptr;
    const auto it = paths_.find(source_datum);
    if (it == paths_.end()) return nullptr;
    for (datum_transformation& path : it->second) {
        if (path.target_datum() == target_datum) return &path;
    }
    return nullptr;
}

void datum_transformation_map::clear() {
    for (auto& [source, list] : paths_) {
        for (datum_transformation& path : list) path.clear();
    }
    paths_.clear();
}

}  // namespace Orv::geo2
