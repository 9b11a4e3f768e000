#include "geo2/operations/Operation.h"

#include <utility>

namespace Orv::geo2 {

std::string operation_type_name(std::int32_t type) {
    if (type < 0 || type >= static_cast<std::int32_t>(operation_type_names.size())) return "??";
    return std::string(operation_type_names[static_cast<std::size_t>(type)]);
}

operation::operation(std::uint16_t source_kind, std::uint16_t target_kind, const std::string& source_name,
                     const std::string& target_name, std::int32_t type)
    : type_(type), source_(source_name, source_kind), target_(target_name, target_kind) {}

operation::operation(const operation& other)
    : type_(other.type_),
      owner_(other.owner_),
      source_node_(other.source_node_),
      target_node_(other.target_node_),
      source_(other.source_),
      target_(other.target_),
      failure_policy_(other.failure_policy_),
      input_policy_(other.input_policy_) {}

operation& operation::operator=(const operation& other) {
    if (this == &other) return *this;
    type_ = other.type_;
    owner_ = other.owner_;
    source_node_ = other.source_node_;
    target_node_ = other.target_node_;
    source_ = other.source_;
    target_ = other.target_;
    failure_policy_ = other.failure_policy_;
    input_policy_ = other.input_policy_;
    return *this;
}

operation::~operation() {
    owner_ = nullptr;
    source_node_ = target_node_ = -1;
}

void operation::swap(operation& other) noexcept {
    using std::swap;
    swap(type_, other.type_);
    swap(owner_, other.owner_);
    swap(source_node_, other.source_node_);
    swap(target_node_, other.target_node_);
    swap(source_, other.source_);
    swap(target_, other.target_);
    swap(failure_policy_, other.failure_policy_);
    swap(input_policy_, other.input_policy_);
}

bool operation::set_position(const position_item& p) {
    if (matches_source(p)) {
        source_.point = p.point;
        source_.set_mask |= mask_point;
    }
    if (!matches_target(p)) return false;
    target_.point = p.point;
    target_.set_mask |= mask_point;
    return true;
}

bool operation::set_position(const vertex<double>& point, std::int32_t crs_id, std::uint16_t kind) {
    return set_position(position_item(std::string(), crs_id, kind, point));
}

bool operation::set_position(const vertex<double>& point, const std::string& name, std::uint16_t kind) {
    return set_position(position_item(name, kind, point));
}

namespace {

// The side asked for, computed from the other when it holds no point.
template <class Match>
const vertex<double>& lazy_result(operation& op, const position_item& source, const position_item& target,
                                  Match&& matches) {
    if (matches(source)) {
        if (!source.holds_point()) {
            if (!target.holds_point()) throw undefined_result();
            op.reverse(target);
        }
        return source.point;
    }
    if (matches(target)) {
        if (!target.holds_point()) {
            if (!source.holds_point()) throw undefined_result();
            op.forward(source);
        }
        return target.point;
    }
    throw undefined_result();
}

}  // namespace

const vertex<double>& operation::result(std::int32_t crs_id, std::uint16_t kind) {
    return lazy_result(*this, source_, target_, [&](const position_item& side) { return side.matches(crs_id, kind); });
}

const vertex<double>& operation::result(const std::string& name, std::uint16_t kind) {
    return lazy_result(*this, source_, target_, [&](const position_item& side) { return side.matches(name, kind); });
}

operation* operation::find(std::int32_t type, std::uint16_t kind, std::int32_t crs_id) {
    return type == type_ && has_position(crs_id, kind) ? this : nullptr;
}

operation* operation::find(std::int32_t type, std::uint16_t kind, const std::string& name) {
    return type == type_ && has_position(name, kind) ? this : nullptr;
}

operation* operation::find(std::uint16_t kind, std::int32_t crs_id) {
    return has_position(crs_id, kind) ? this : nullptr;
}

operation* operation::find(std::uint16_t kind, const std::string& name) {
    return has_position(name, kind) ? this : nullptr;
}

operation* operation::find_node(std::int32_t index) {
    return index == source_node_ || index == target_node_ ? this : nullptr;
}

operation* operation::find_crs(std::int32_t type, std::int32_t id) {
    return type == type_ && id == crs_id() ? this : nullptr;
}

bool operation::is_linked_to(const operation* other) const {
    if (other == nullptr) return false;
    return target_.matches(other->source_) || target_.matches(other->target_) || source_.matches(other->source_) ||
           source_.matches(other->target_);
}

std::int32_t operation::assign_nodes(std::int32_t first) {
    source_node_ = first;
    target_node_ = first + 1;
    return first + 2;
}

std::int32_t operation::collect_nodes(std::int32_t crs_id, std::uint16_t kind, std::vector<std::int32_t>& out) const {
    if (source_.matches(crs_id, kind)) out.push_back(source_node_);
    if (target_.matches(crs_id, kind)) out.push_back(target_node_);
    return static_cast<std::int32_t>(out.size());
}

std::int32_t operation::collect_nodes(const std::string& name, std::uint16_t kind,
                                      std::vector<std::int32_t>& out) const {
    if (source_.matches(name, kind)) out.push_back(source_node_);
    if (target_.matches(name, kind)) out.push_back(target_node_);
    return static_cast<std::int32_t>(out.size());
}

const position_item& operation::convert(const position_item& p) {
    if (source_.matches(p)) return forward(p);
    if (target_.matches(p)) return reverse(p);
    return p;
}

void operation::convert_in_place(position_item& p, bool full_copy) {
    const position_item& converted = convert(p);
    if (&converted == &p) return;
    if (full_copy) {
        p = converted;
    } else {
        p.assign_values(converted);
    }
}

bool operation::convert_after(position_item& p, std::int32_t node, std::int32_t crs_id, std::uint16_t kind) {
    if (source_node_ < node && target_node_ < node) return false;
    convert_in_place(p, false);
    return p.matches(crs_id, kind);
}

bool operation::convert_after(position_item& p, std::int32_t node, const std::string& name, std::uint16_t kind) {
    if (source_node_ < node && target_node_ < node) return false;
    convert_in_place(p, true);
    return p.matches(name, kind);
}

bool operation::convert_before(position_item& p, std::int32_t node, std::int32_t crs_id, std::uint16_t kind) {
    if (node < source_node_ && node < target_node_) return false;
    convert_in_place(p, false);
    return p.matches(crs_id, kind);
}

bool operation::convert_before(position_item& p, std::int32_t node, const std::string& name, std::uint16_t kind) {
    if (node < source_node_ && node < target_node_) return false;
    convert_in_place(p, true);
    return p.matches(name, kind);
}

bool operation::has_result(std::int32_t crs_id, std::uint16_t kind) const {
    return (source_.holds_point() && source_.matches(crs_id, kind)) ||
           (target_.holds_point() && target_.matches(crs_id, kind));
}

bool operation::has_result(const std::string& name, std::uint16_t kind) const {
    return (source_.holds_point() && source_.matches(name, kind)) ||
           (target_.holds_point() && target_.matches(name, kind));
}

bool operation::has_any_result() const { return source_.holds_point() || target_.holds_point(); }

bool operation::has_position(std::int32_t crs_id, std::uint16_t kind) const {
    return source_.matches(crs_id, kind) || target_.matches(crs_id, kind);
}

bool operation::has_position(const std::string& name, std::uint16_t kind) const {
    return source_.matches(name, kind) || target_.matches(name, kind);
}

void operation::clear_points() {
    source_.clear();
    target_.clear();
}

std::int32_t operation::valid_nodes(std::vector<std::int32_t>& out) const {
    std::int32_t added = 0;
    for (const position_item* side : {&source_, &target_}) {
        if (!side->holds_point()) continue;
        out.push_back(side == &source_ ? source_node_ : target_node_);
        ++added;
    }
    return added;
}

const position_item& operation::valid_result(std::int32_t crs_id, std::uint16_t kind) const {
    if (source_.holds_point() && source_.matches(crs_id, kind)) return source_;
    if (target_.holds_point() && target_.matches(crs_id, kind)) return target_;
    throw undefined_result();
}

bool operation::forward_needed(const vertex<double>& p) const {
    return !(target_.holds_point() && source_.is_near(p));
}

bool operation::reverse_needed(const vertex<double>& p) const {
    return !(source_.holds_point() && target_.is_near(p));
}

bool operation::differs_from_datums(const geodetic_datum&, const geodetic_datum&) const { return true; }
bool operation::fits_datums(const geodetic_datum&, const geodetic_datum&) const { return false; }

void operation::set_crs_name(const std::string& name) { source_.crs_name = target_.crs_name = name; }
void operation::set_crs_id(std::int32_t id) { source_.crs_id = target_.crs_id = id; }

void operation::set_crs_names(const std::string& source, const std::string& target, bool swap) {
    source_.crs_name = swap ? target : source;
    target_.crs_name = swap ? source : target;
}

void operation::set_crs_ids(std::int32_t source, std::int32_t target, bool swap) {
    source_.crs_id = swap ? target : source;
    target_.crs_id = swap ? source : target;
}

namespace {

bool identified(const position_item& p) { return p.crs_id >= 0 && !p.crs_name.empty(); }

}  // namespace

bool operation::source_defined() const { return identified(source_); }
bool operation::target_defined() const { return identified(target_); }

bool operation::position_matches(const position_item& p, const position_item& wanted) const {
    return wanted.matches(p);
}

bool operation::bring_to(position_item& p, const position_item& wanted) {
    if (wanted.matches(p)) return true;
    if (wanted.kind & kind_bit_geographic) return to_geographic(p, wanted);
    if (wanted.kind & kind_bit_geocentric) return to_geocentric(p, wanted);
    return false;
}

bool operation::bring_to_kind(position_item& p, const position_item& wanted) {
    if (p.kind == wanted.kind) return true;
    if (wanted.kind & kind_bit_geographic) return to_geographic(p, wanted);
    if (wanted.kind & kind_bit_geocentric) return to_geocentric(p, wanted);
    return true;
}

namespace {

operation* datum_operation_of(const operation& op, const position_item& wanted) {
    return wanted.crs_id >= 0 ? op.find_operation(operation_geodetic_datum, wanted.kind, wanted.crs_id)
                              : op.find_operation(operation_geodetic_datum, wanted.kind, wanted.crs_name);
}

}  // namespace

bool operation::to_geographic(position_item& p, const position_item& wanted) {
    if (wanted.matches(p) || !(wanted.kind & kind_bit_geographic)) return true;
    operation* datum = datum_operation_of(*this, wanted);
    if (datum == nullptr) return false;
    p.assign_values(datum->reverse(p));
    return true;
}

bool operation::to_geocentric(position_item& p, const position_item& wanted) {
    if (wanted.matches(p) || !(wanted.kind & kind_bit_geocentric)) return true;
    operation* datum = datum_operation_of(*this, wanted);
    if (datum == nullptr) return false;
    p.assign_values(datum->forward(p));
    return true;
}

std::string operation::crs_name() const { return !source_.crs_name.empty() ? source_.crs_name : target_.crs_name; }

std::int32_t operation::crs_id() const {
    if (source_.crs_id >= 0) return source_.crs_id;
    return target_.crs_id >= 0 ? target_.crs_id : -1;
}

const position_item& operation::source_result() const {
    if (!source_.holds_point()) throw undefined_result();
    return source_;
}

const position_item& operation::target_result() const {
    if (!target_.holds_point()) throw undefined_result();
    return target_;
}

vertex<double>& operation::apply_failure_policy(vertex<double>& out, const vertex<double>& point,
                                                bool height_only) const {
    const bool owners = owner_ != nullptr && owner_->coverage_policy().mode() != 0;
    return (owners ? owner_->coverage_policy() : failure_policy_).apply(out, point, height_only);
}

vertex<double>& operation::apply_input_policy(vertex<double>& out, const vertex<double>& point,
                                              bool height_only) const {
    const bool owners = owner_ != nullptr && owner_->input_policy().mode() != 0;
    return (owners ? owner_->input_policy() : input_policy_).apply(out, point, height_only);
}

operation* operation::find_operation(std::int32_t type, std::uint16_t kind, std::int32_t datum_index) const {
    return owner_ == nullptr ? nullptr : owner_->find_operation(type, kind, datum_index);
}

operation* operation::find_operation(std::int32_t type, std::uint16_t kind, const std::string& datum_name) const {
    return owner_ == nullptr ? nullptr : owner_->find_operation(type, kind, datum_name);
}

operation* operation::find_operation(std::uint16_t kind, std::int32_t datum_index) const {
    return owner_ == nullptr ? nullptr : owner_->find_operation(kind, datum_index);
}

operation* operation::find_operation(std::uint16_t kind, const std::string& datum_name) const {
    return owner_ == nullptr ? nullptr : owner_->find_operation(kind, datum_name);
}

operation* operation::find_operation_of_type(std::int32_t type, std::int32_t datum_index) const {
    return owner_ == nullptr ? nullptr : owner_->find_operation_of_type(type, datum_index);
}

operation* operation::find_operation_of_type(std::int32_t type, const std::string& datum_name) const {
    return owner_ == nullptr ? nullptr : owner_->find_operation_of_type(type, datum_name);
}

position_item& operation::refuse_input(const position_item& p, position_item& out) {
    // The target is the expected position in both directions.
    input_policy_.set_invalid_input(p, target_, *this);
    // Into a copy: a policy that throws leaves the stored result as it was.
    vertex<double> passed;
    input_policy_.apply(passed, p.point, false);
    out.point = passed;
    out.set_mask = mask_point | mask_doubtful;
    return out;
}

const position_item& transformation_operation::convert(const position_item& p) {
    if (p.kind & kind_bit_geographic) return convert_via_geocentric(p.crs_id);
    return operation::convert(p);
}

const position_item& transformation_operation::convert_via(std::int32_t crs_id, std::uint16_t kind) {
    operation* datum = find_operation(operation_geodetic_datum, kind, crs_id);
    if (datum == nullptr) throw undefined_result();
    return operation::convert(datum->valid_result(crs_id, kind));
}

const position_item& transformation_operation::convert_via_geocentric(std::int32_t crs_id) {
    return convert_via(crs_id, kind_geocentric);
}

const position_item& transformation_operation::convert_via_geographic(std::int32_t crs_id) {
    return convert_via(crs_id, kind_geographic);
}

operation_builder& operation_builder::operator=(const operation_builder& other) {
    if (this == &other) return *this;
    cached_.reset();
    if (other.cached_) other.cached_->clone(cached_);
    return *this;
}

geo2::operation* operation_builder::operation() {
    std::unique_ptr<geo2::operation> made;
    new_operation(made);
    cached_ = std::move(made);
    return cached_.get();
}

}  // namespace Orv::geo2
