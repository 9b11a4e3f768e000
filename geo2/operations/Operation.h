#pragma once
// One link of a conversion chain: a source and a target position with the
// last point and result of each side, the chain's owner, and the builders
// that make operations for the catalogue objects.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "geo2/grids/ErrorPolicy.h"
#include "geo2/grids/GeoError.h"
#include "geo2/grids/OperationType.h"
#include "geo2/manager/OperationOwner.h"
#include "geo2/operations/PositionItem.h"
#include "geo2/operations/Transform.h"

namespace Orv::geo2 {

// The name of a type code (OperationType.h); "??" for any other code.
std::string operation_type_name(std::int32_t type);

class geodetic_datum;

class operation {
public:
    operation(std::uint16_t source_kind, std::uint16_t target_kind, const std::string& source_name,
              const std::string& target_name, std::int32_t type);
    // The working positions start afresh.
    operation(const operation& other);
    operation& operator=(const operation& other);
    virtual ~operation();

    void swap(operation& other) noexcept;

    // The virtual operations in slot order.
    // Drops what the operation built: transforms, grids, caches.
    virtual void release() = 0;
    virtual void clone(std::unique_ptr<operation>& out) const = 0;
    // Stores p on each side it matches; true when it matched the target.
    virtual bool set_position(const position_item& p);
    virtual bool set_position(const vertex<double>& point, std::int32_t crs_id, std::uint16_t kind);
    virtual bool set_position(const vertex<double>& point, const std::string& name, std::uint16_t kind);
    // The point of the matching side, computed from the other when needed.
    virtual const vertex<double>& result(std::int32_t crs_id, std::uint16_t kind);
    virtual const vertex<double>& result(const std::string& name, std::uint16_t kind);
    virtual void set_owner(operation_owner* owner) { owner_ = owner; }
    virtual operation* find(std::int32_t type, std::uint16_t kind, std::int32_t crs_id);
    virtual operation* find(std::int32_t type, std::uint16_t kind, const std::string& name);
    virtual operation* find(std::uint16_t kind, std::int32_t crs_id);
    virtual operation* find(std::uint16_t kind, const std::string& name);
    virtual operation* find_node(std::int32_t index);
    virtual operation* find_crs(std::int32_t type, std::int32_t crs_id);
    virtual bool is_linked_to(const operation* other) const;
    // Numbers the sides first and first + 1; returns the next free index.
    virtual std::int32_t assign_nodes(std::int32_t first);
    virtual std::int32_t collect_nodes(std::int32_t crs_id, std::uint16_t kind, std::vector<std::int32_t>& out) const;
    virtual std::int32_t collect_nodes(const std::string& name, std::uint16_t kind,
                                       std::vector<std::int32_t>& out) const;
    // Forward or reverse by the side p matches; p itself when neither.
    virtual const position_item& convert(const position_item& p);
    virtual bool convert_after(position_item& p, std::int32_t node, std::int32_t crs_id, std::uint16_t kind);
    virtual bool convert_after(position_item& p, std::int32_t node, const std::string& name, std::uint16_t kind);
    // The target for a source position p; returns the target side.
    virtual position_item& forward(const position_item& p) = 0;
    virtual bool convert_before(position_item& p, std::int32_t node, std::int32_t crs_id, std::uint16_t kind);
    virtual bool convert_before(position_item& p, std::int32_t node, const std::string& name, std::uint16_t kind);
    // The source for a target position p; returns the source side.
    virtual position_item& reverse(const position_item& p) = 0;
    virtual bool has_result(std::int32_t crs_id, std::uint16_t kind) const;
    virtual bool has_result(const std::string& name, std::uint16_t kind) const;
    virtual bool has_any_result() const;
    virtual bool has_position(std::int32_t crs_id, std::uint16_t kind) const;
    virtual bool has_position(const std::string& name, std::uint16_t kind) const;
    virtual void clear_points();
    // Appends the node of each side holding a valid point; returns how many.
    virtual std::int32_t valid_nodes(std::vector<std::int32_t>& out) const;
    virtual const position_item& valid_result(std::int32_t crs_id, std::uint16_t kind) const;
    // False while the other side holds a result and p lies within this
    // side's tolerance of the point stored.
    virtual bool forward_needed(const vertex<double>& p) const;
    virtual bool reverse_needed(const vertex<double>& p) const;
    // Whether the datums' ellipsoids differ from (fit) those the operation
    // was made for; answered by the grid operations from their grid files.
    virtual bool differs_from_datums(const geodetic_datum& source, const geodetic_datum& target) const;
    virtual bool fits_datums(const geodetic_datum& source, const geodetic_datum& target) const;
    virtual void set_crs_name(const std::string& name);
    virtual void set_crs_id(std::int32_t id);
    virtual void set_crs_names(const std::string& source, const std::string& target, bool swap);
    virtual void set_crs_ids(std::int32_t source, std::int32_t target, bool swap);
    // A CRS code >= 0 and a name.
    virtual bool source_defined() const;
    virtual bool target_defined() const;
    virtual bool matches_source(const position_item& p) const { return source_.matches(p); }
    virtual bool matches_target(const position_item& p) const { return target_.matches(p); }
    virtual bool position_matches(const position_item& p, const position_item& wanted) const;
    virtual bool bring_to(position_item& p, const position_item& wanted);
    virtual bool bring_to_kind(position_item& p, const position_item& wanted);
    // Through the owner's geodetic datum operation of the wanted system.
    virtual bool to_geographic(position_item& p, const position_item& wanted);
    virtual bool to_geocentric(position_item& p, const position_item& wanted);

    std::int32_t type() const { return type_; }
    operation_owner* owner() const { return owner_; }
    std::int32_t source_node() const { return source_node_; }
    std::int32_t target_node() const { return target_node_; }
    const position_item& source() const { return source_; }
    const position_item& target() const { return target_; }
    error_policy& failure_policy() { return failure_policy_; }
    const error_policy& failure_policy() const { return failure_policy_; }
    error_policy& input_policy() { return input_policy_; }
    const error_policy& input_policy() const { return input_policy_; }

    // Source name, else target name.
    std::string crs_name() const;
    // Source id when >= 0, else target id, else -1.
    std::int32_t crs_id() const;
    const position_item& source_result() const;
    const position_item& target_result() const;
    // The owner's policy when its mode is not 0, else the operation's own.
    vertex<double>& apply_failure_policy(vertex<double>& out, const vertex<double>& point, bool height_only) const;
    vertex<double>& apply_input_policy(vertex<double>& out, const vertex<double>& point, bool height_only) const;

    // The owner's searches; null without an owner.
    operation* find_operation(std::int32_t type, std::uint16_t kind, std::int32_t datum_index) const;
    operation* find_operation(std::int32_t type, std::uint16_t kind, const std::string& datum_name) const;
    operation* find_operation(std::uint16_t kind, std::int32_t datum_index) const;
    operation* find_operation(std::uint16_t kind, const std::string& datum_name) const;
    operation* find_operation_of_type(std::int32_t type, std::int32_t datum_index) const;
    operation* find_operation_of_type(std::int32_t type, const std::string& datum_name) const;

protected:
    // The forward (reverse) step of every derived operation. ready() tells
    // whether the direction can run at all (else invalid_transformation,
    // nothing changed). An input of this side: the cached result while p
    // stays within the tolerance box, else compute(out, in) and both points
    // stored; a compute that throws leaves the sides as they were. The
    // result is valid, or with work_flags carries the work position's
    // flags, so that the marks a computation set there survive. Any other
    // input goes to the operation's input policy, whose outcome is stored
    // marked doubtful so that it is neither a result nor reused.
    template <class Ready, class Compute>
    position_item& step(const position_item& p, bool forward, Ready&& ready, Compute&& compute,
                        bool work_flags = false) {
        if (!ready()) throw invalid_transformation(p.point);
        position_item& in = forward ? source_ : target_;
        position_item& out = forward ? target_ : source_;
        if (!in.matches(p)) return refuse_input(p, out);
        if (!(forward ? forward_needed(p.point) : reverse_needed(p.point))) return out;
        vertex<double> result;
        compute(result, p.point);
        store_point(in, p.point);
        store_point(out, result);
        if (work_flags) out.set_mask = work_b_.set_mask;
        return out;
    }
    // The step of an operation that can always run.
    template <class Compute>
    position_item& step(const position_item& p, bool forward, Compute&& compute) {
        return step(p, forward, [] { return true; }, std::forward<Compute>(compute));
    }
    // A point stored on a side: valid, whatever marks the side carried.
    static void store_point(position_item& side, const vertex<double>& point) {
        side.point = point;
        side.set_mask = static_cast<std::uint16_t>((side.set_mask & ~mask_marks) | mask_point);
    }
    // Sends an input of the wrong side to the input policy; the outcome is
    // stored as out with mask 0x010F.
    position_item& refuse_input(const position_item& p, position_item& out);

    std::int32_t type_;
    operation_owner* owner_ = nullptr;  // not owned
    std::int32_t source_node_ = -1;
    std::int32_t target_node_ = -1;
    position_item source_;
    position_item target_;
    position_item work_a_;  // the auxiliary position
    position_item work_b_;  // the work position
    error_policy failure_policy_{1};
    error_policy input_policy_{1};

private:
    void convert_in_place(position_item& p, bool full_copy);
};

// The operation of a transformation: the same kind on both sides. A
// geographic position goes through the geocentric result of its datum.
class transformation_operation : public operation {
public:
    transformation_operation(std::int32_t type, std::uint16_t kind, const std::string& source_name,
                             const std::string& target_name)
        : operation(kind, kind, source_name, target_name, type) {}
    transformation_operation(const transformation_operation&) = default;

    const position_item& convert(const position_item& p) override;
    virtual const position_item& convert_via_geocentric(std::int32_t crs_id);
    virtual const position_item& convert_via_geographic(std::int32_t crs_id);

private:
    const position_item& convert_via(std::int32_t crs_id, std::uint16_t kind);
};

// The base of every definition that creates an operation; owns the one it
// made last.
class operation_builder {
public:
    operation_builder() = default;
    // A copy starts without an operation.
    operation_builder(const operation_builder&) {}
    operation_builder(operation_builder&& other) noexcept : cached_(std::move(other.cached_)) {}
    // Deletes its own operation and holds a clone of the source's.
    operation_builder& operator=(const operation_builder& other);
    virtual ~operation_builder() = default;
    // Exchanges the held operations.
    void swap(operation_builder& other) noexcept { cached_.swap(other.cached_); }

    virtual void new_operation(std::unique_ptr<geo2::operation>& out) const = 0;
    // The type code of what new_operation makes; 0 when it makes none.
    virtual std::int32_t operation_type() const = 0;

    // A new operation replaces and deletes the cached one.
    geo2::operation* operation();
    geo2::operation* cached_operation() const { return cached_.get(); }
    // Deletes the held operation.
    void reset_operation() { cached_.reset(); }

protected:
    // Exchanges the cached operations (a datum's move assignment).
    void swap_cached_operation(operation_builder& other) noexcept { cached_.swap(other.cached_); }

private:
    std::unique_ptr<geo2::operation> cached_;
};

}  // namespace Orv::geo2
