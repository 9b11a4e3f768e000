/*
 * Carries a point between two geocentric sides through a grid shift, optionally wrapped in a pair
 * of projections and backed by a Helmert part. Both directions go through run, which swaps the
 * roles of source_ and target_ and of the two projections, and leaves its result in the member it
 * returns by reference, so a later run overwrites it. The searches, node numbering and
 * step-by-step walks treat the node as a small chain: itself first, then the entries of parts().
 * The Helmert part is not in parts(), so each method that concerns it has to address it
 * separately. A shift must be set before a point can be run.
 */
#include "geo2/operations/TransformationGridOperation.h"

#include <utility>

namespace Orv::geo2 {

namespace {
constexpr std::int32_t grid_operation_type = 6;  // "operation_transformation_grid"

// Copies through the virtual clone, which hands back a base pointer. The downcast is unchecked: it
// relies on each clone producing the same class as the object it was called on.
template <class Op>
std::unique_ptr<Op> cloned(const Op* op) {
    if (!op) return nullptr;
    std::unique_ptr<geo2::operation> copy;
    op->clone(copy);
    return std::unique_ptr<Op>(static_cast<Op*>(copy.release()));
}

// The first non-null answer of the parts.
template <class Parts, class Ask>
operation* first_answer(const Parts& parts, Ask&& ask) {
    // The order of the parts decides which one answers when several could. Entries may be null,
    // since the projections are optional and the shift can be released.
    for (operation* part : parts)
        if (part != nullptr)
            if (operation* found = ask(*part)) return found;
    return nullptr;
}

template <class Parts, class Ask>
bool any_part(const Parts& parts, Ask&& ask) {
    for (const operation* part : parts)
        if (part != nullptr && ask(*part)) return true;
    return false;
}

}  // namespace

transformation_grid_operation::transformation_grid_operation(std::unique_ptr<geo2::operation> shift,
                                                             std::unique_ptr<transformation_matrix_operation> matrix)
    : datum_cached_operation(grid_operation_type, kind_geocentric, std::string(), std::string()),
      shift_(std::move(shift)) {
    // The setter is used instead of an initializer because it also passes owner_ on to the shift,
    // which is already in place by now. The virtual set_owner called from there resolves to this
    // class during construction.
    set_matrix_operation(std::move(matrix));
}

transformation_grid_operation::transformation_grid_operation(std::unique_ptr<projection_operation> first,
                                                             std::unique_ptr<geo2::operation> shift,
                                                             std::unique_ptr<projection_operation> second,
                                                             std::unique_ptr<transformation_matrix_operation> matrix)
    : transformation_grid_operation(std::move(shift), std::move(matrix)) {
    // Runs after the delegated constructor, so the shift and the Helmert part are already in
    // place. If only one projection is given, the node ends up with none and works like one built
    // without projections.
    set_projection_operations(std::move(first), std::move(second));
}

transformation_grid_operation::transformation_grid_operation(const transformation_grid_operation& other)
    : datum_cached_operation(other), shift_(cloned(other.shift_.get())), matrix_(cloned(other.matrix_.get())) {
    // The two come together or not at all.
    if (other.first_ && other.second_) {
        first_ = cloned(other.first_.get());
        second_ = cloned(other.second_.get());
    }
}

transformation_grid_operation::~transformation_grid_operation() = default;

// A null shift is accepted and leaves the node unable to run: run then throws
// invalid_transformation and fits_datums answers false.
void transformation_grid_operation::set_shift_operation(std::unique_ptr<geo2::operation> shift) {
    shift_ = std::move(shift);
}

void transformation_grid_operation::set_projection_operations(std::unique_ptr<projection_operation> first,
                                                              std::unique_ptr<projection_operation> second) {
    if (first && second) {
        first_ = std::move(first);
        second_ = std::move(second);
        first_->set_owner(owner_);
        second_->set_owner(owner_);
        return;
    }
    // A half pair cannot run: the held pair goes too.
    first_.reset();
    second_.reset();
}

void transformation_grid_operation::set_matrix_operation(std::unique_ptr<transformation_matrix_operation> matrix) {
    matrix_ = std::move(matrix);
    // Goes through this class's set_owner, so the base and the parts receive the same owner again
    // along with the new Helmert part. That method checks for null, so clearing the Helmert part
    // is fine.
    set_owner(owner_);
}

// After this the node still exists but holds no shift, so forward and reverse throw until a new
// one is set.
void transformation_grid_operation::release() {
    shift_.reset();
    first_.reset();
    second_.reset();
    matrix_.reset();
    release_datum_operations();
}

void transformation_grid_operation::clone(std::unique_ptr<geo2::operation>& out) const {
    out = std::make_unique<transformation_grid_operation>(*this);
}

// Every part sees the position, but only the node's own answer is returned; what the parts answer
// is dropped.
bool transformation_grid_operation::set_position(const position_item& p) {
    const bool own = operation::set_position(p);
    for (operation* part : parts())
        if (part != nullptr) part->set_position(p);
    return own;
}

void transformation_grid_operation::set_owner(operation_owner* owner) {
    operation::set_owner(owner);
    for (operation* part : parts())
        if (part != nullptr) part->set_owner(owner);
    // parts() leaves the Helmert part out, so it needs its own call here.
    if (matrix_) matrix_->set_owner(owner);
}

// The base version is called by its qualified name, since a plain call would come back to this
// override. The same pattern holds for the other searches below.
operation* transformation_grid_operation::find(std::int32_t type, std::uint16_t kind, std::int32_t crs_id) {
    if (operation* own = operation::find(type, kind, crs_id)) return own;
    return first_answer(parts(), [&](operation& op) { return op.find(type, kind, crs_id); });
}

operation* transformation_grid_operation::find(std::int32_t type, std::uint16_t kind, const std::string& name) {
    if (operation* own = operation::find(type, kind, name)) return own;
    return first_answer(parts(), [&](operation& op) { return op.find(type, kind, name); });
}

operation* transformation_grid_operation::find(std::uint16_t kind, std::int32_t crs_id) {
    if (operation* own = operation::find(kind, crs_id)) return own;
    return first_answer(parts(), [&](operation& op) { return op.find(kind, crs_id); });
}

operation* transformation_grid_operation::find(std::uint16_t kind, const std::string& name) {
    if (operation* own = operation::find(kind, name)) return own;
    return first_answer(parts(), [&](operation& op) { return op.find(kind, name); });
}

operation* transformation_grid_operation::find_node(std::int32_t index) {
    if (operation* own = operation::find_node(index)) return own;
    return first_answer(parts(), [&](operation& op) { return op.find_node(index); });
}

operation* transformation_grid_operation::find_crs(std::int32_t type, std::int32_t crs_id) {
    if (operation* own = operation::find_crs(type, crs_id)) return own;
    return first_answer(parts(), [&](operation& op) { return op.find_crs(type, crs_id); });
}

// Numbers rise along the chain, and the walks rely on this when they compare node indexes. With
// first = 4 and a shift alone that uses two numbers, the source is 4, the shift takes 5 and 6, the
// target is 7 and 8 is returned as the next free number.
std::int32_t transformation_grid_operation::assign_nodes(std::int32_t first) {
    source_node_ = first;
    std::int32_t next = first + 1;
    for (operation* part : parts())
        if (part != nullptr) next = part->assign_nodes(next);
    if (matrix_) next = matrix_->assign_nodes(next);
    target_node_ = next;
    return next + 1;
}

// Walks p towards the target, skipping the stages that lie before node, and stops as soon as p
// matches. With source 1, shift 2 to 3 and target 4, node 2 still runs the shift, node 3 goes
// straight to the target side, and node 5 only tests p as it is. p is changed in place, also when
// the answer is false. The Helmert part is not applied here.
template <class Matches>
bool transformation_grid_operation::step_after(position_item& p, std::int32_t node, Matches&& matches) {
    if (target_node_ < node) return matches(p);
    if (first_ && first_->source_node() >= node) {
        to_geographic(p, first_->source());
        p = first_->forward(p);
        if (matches(p)) return true;
    }
    if (shift_ && shift_->source_node() >= node) {
        bring_to(p, shift_->source());
        p = shift_->forward(p);
        if (matches(p)) return true;
    }
    // The second projection is entered from its projected side, so it runs in reverse and its
    // target node is the one compared. The geographic point in between is not tested; the next
    // test is on the geocentric target.
    if (second_ && second_->target_node() >= node) {
        p = second_->reverse(p);
        to_geocentric(p, second_->source());
    }
    bring_to_kind(p, target_);
    // The arrival is stored as the node's own target point, even when the walk began partway along
    // the chain.
    target_.point = p.point;
    target_.set_mask |= mask_point;
    return matches(p);
}

// The mirror of step_after, towards the source, with the comparisons turned round. With source 1,
// shift 2 to 3 and target 4, node 3 runs the shift in reverse, node 2 skips it, and node 0 only
// tests p.
template <class Matches>
bool transformation_grid_operation::step_before(position_item& p, std::int32_t node, Matches&& matches) {
    if (node < source_node_) return matches(p);
    if (second_ && node >= second_->source_node()) {
        to_geographic(p, second_->source());
        p = second_->forward(p);
        if (matches(p)) return true;
    }
    if (shift_ && node >= shift_->target_node()) {
        bring_to(p, shift_->target());
        p = shift_->reverse(p);
        if (matches(p)) return true;
    }
    // Here it is the first projection that is undone, so it is entered from its target and leaves
    // geographic coordinates to be made geocentric.
    if (first_ && node >= first_->target_node()) {
        p = first_->reverse(p);
        to_geocentric(p, first_->source());
    }
    bring_to_kind(p, source_);
    source_.point = p.point;
    source_.set_mask |= mask_point;
    return matches(p);
}

bool transformation_grid_operation::convert_after(position_item& p, std::int32_t node, std::int32_t crs_id,
                                                  std::uint16_t kind) {
    return step_after(p, node, [&](const position_item& q) { return q.matches(crs_id, kind); });
}

bool transformation_grid_operation::convert_after(position_item& p, std::int32_t node, const std::string& name,
                                                  std::uint16_t kind) {
    return step_after(p, node, [&](const position_item& q) { return q.matches(name, kind); });
}

bool transformation_grid_operation::convert_before(position_item& p, std::int32_t node, std::int32_t crs_id,
                                                   std::uint16_t kind) {
    return step_before(p, node, [&](const position_item& q) { return q.matches(crs_id, kind); });
}

bool transformation_grid_operation::convert_before(position_item& p, std::int32_t node, const std::string& name,
                                                   std::uint16_t kind) {
    return step_before(p, node, [&](const position_item& q) { return q.matches(name, kind); });
}

position_item& transformation_grid_operation::run(const position_item& p, bool forward) {
    if (!shift_) throw invalid_transformation(p.point);
    position_item& in = forward ? source_ : target_;
    position_item& out = forward ? target_ : source_;
    if (!(forward ? matches_source(p) : matches_target(p))) return refuse_input(p, out);
    // A point that needs no new run gets the result still held in out, without touching the grid.
    if (!(forward ? forward_needed(p.point) : reverse_needed(p.point))) return out;
    // Must come before the Helmert step, which reads its input from in; by then work has already
    // been moved through the shift.
    store_point(in, p.point);

    position_item& work = work_b_;
    work = p;
    // The working copy takes the name and id of the side it entered by, whatever p carried.
    work.crs_name = in.crs_name;
    work.crs_id = in.crs_id;
    // In either direction the projection on the entry side runs forward and the other one in
    // reverse. Without projections the point is brought directly to the side of the shift it
    // enters by.
    projection_operation* before = forward ? first_.get() : second_.get();
    projection_operation* after = forward ? second_.get() : first_.get();
    const position_item& shift_side = forward ? shift_->source() : shift_->target();
    if (!bring_to(work, before ? before->source() : shift_side)) throw invalid_transformation(p.point);
    if (before) work = before->forward(work);
    work = forward ? shift_->forward(work) : shift_->reverse(work);
    // The completions store clean points: the shift's marks are carried apart.
    auto marks = static_cast<std::uint16_t>(work.set_mask & mask_marks);
    if (after) work = after->reverse(work);

    bool complete = true;
    if (matrix_) {
        // Starts from the untouched input, not from the shifted point, so the Helmert result is
        // independent of the grid.
        work_a_ = matrix_->convert(in);
        if (marks != 0) {
            // Outside the grid the Helmert result stands for the whole point.
            work = work_a_;
            marks = 0;
            // The conversion to geocentric below is skipped, because the Helmert result is taken
            // as it comes.
            complete = false;
        } else if (to_geographic(work_a_, work) && work_a_.holds_point()) {
            // Inside the grid only the height comes from the Helmert part; the horizontal position
            // stays that of the shift. If the Helmert result cannot be made geographic or holds no
            // point, the shift's own height remains.
            work.point.z = work_a_.point.z;
            set_position(work);
        }
    }
    if (complete && !to_geocentric(work, out)) throw invalid_transformation(p.point);
    out.point = work.point;
    // Marks still in work are cleared and those saved from the shift put back. With a Helmert part
    // the saved marks are zero by now, so a point outside the grid leaves unmarked; without one it
    // keeps them.
    out.set_mask = static_cast<std::uint16_t>((work.set_mask & ~mask_marks) | marks | mask_point);
    return out;
}

position_item& transformation_grid_operation::forward(const position_item& p) { return run(p, true); }
position_item& transformation_grid_operation::reverse(const position_item& p) { return run(p, false); }

bool transformation_grid_operation::has_result(std::int32_t crs_id, std::uint16_t kind) const {
    return operation::has_result(crs_id, kind) ||
           any_part(parts(), [&](const operation& op) { return op.has_result(crs_id, kind); });
}

bool transformation_grid_operation::has_result(const std::string& name, std::uint16_t kind) const {
    return operation::has_result(name, kind) ||
           any_part(parts(), [&](const operation& op) { return op.has_result(name, kind); });
}

bool transformation_grid_operation::has_position(std::int32_t crs_id, std::uint16_t kind) const {
    return operation::has_position(crs_id, kind) ||
           any_part(parts(), [&](const operation& op) { return op.has_position(crs_id, kind); });
}

bool transformation_grid_operation::has_position(const std::string& name, std::uint16_t kind) const {
    return operation::has_position(name, kind) ||
           any_part(parts(), [&](const operation& op) { return op.has_position(name, kind); });
}

void transformation_grid_operation::clear_points() {
    datum_cached_operation::clear_points();
    for (operation* part : parts())
        if (part != nullptr) part->clear_points();
    // The Helmert part keeps points of its own and is not reached by the loop.
    if (matrix_) matrix_->clear_points();
}

// All parts write into the same vector, and the returned count is the sum of their counts and the
// node's own. Nodes of the Helmert part are not included.
std::int32_t transformation_grid_operation::valid_nodes(std::vector<std::int32_t>& out) const {
    std::int32_t count = operation::valid_nodes(out);
    for (const operation* part : parts())
        if (part != nullptr) count += part->valid_nodes(out);
    return count;
}

const position_item& transformation_grid_operation::valid_result(std::int32_t crs_id, std::uint16_t kind) const {
    if (operation::has_result(crs_id, kind)) return operation::valid_result(crs_id, kind);
    // Each part is asked has_result first, so a part without the result is passed over and the
    // exception comes only when none has it.
    for (const operation* part : parts())
        if (part != nullptr && part->has_result(crs_id, kind)) return part->valid_result(crs_id, kind);
    throw undefined_result();
}

void transformation_grid_operation::set_crs_names(const std::string& source, const std::string& target, bool swap) {
    // The base call has to come first: it settles source_ and target_, swap included, and the
    // parts read their names from there. They get false for swap so that it is not applied a
    // second time.
    datum_cached_operation::set_crs_names(source, target, swap);
    if (first_) first_->set_crs_name(source_.crs_name);
    if (shift_) shift_->set_crs_names(source_.crs_name, target_.crs_name, false);
    if (second_) second_->set_crs_name(target_.crs_name);
    if (matrix_) matrix_->set_crs_names(source, target, false);
}

void transformation_grid_operation::set_crs_ids(std::int32_t source, std::int32_t target, bool swap) {
    // Same order as for the names: the ids handed to the parts are the ones the base call has
    // settled.
    datum_cached_operation::set_crs_ids(source, target, swap);
    if (first_) first_->set_crs_id(source_.crs_id);
    if (shift_) shift_->set_crs_ids(source_.crs_id, target_.crs_id, false);
    if (second_) second_->set_crs_id(target_.crs_id);
    if (matrix_) matrix_->set_crs_ids(source, target, false);
}

// Without a shift the node counts as differing from any pair of datums, in line with fits_datums,
// which then accepts none.
bool transformation_grid_operation::differs_from_datums(const geodetic_datum& source,
                                                        const geodetic_datum& target) const {
    return shift_ == nullptr || shift_->differs_from_datums(source, target);
}

bool transformation_grid_operation::fits_datums(const geodetic_datum& source, const geodetic_datum& target) const {
    return shift_ != nullptr && shift_->fits_datums(source, target);
}

}  // namespace Orv::geo2
