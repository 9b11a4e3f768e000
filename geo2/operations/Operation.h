#pragma once
// One link of a conversion chain: a source and a target position with the
// last point and result of each side, the chain's owner, and the builders
// that make operations for the catalogue objects.

#include <cstdint>
#include <memory>
#include <string>

#include "geo2/operations/Transform.h"

namespace Orv::geo2 {

inline constexpr std::uint16_t kind_geocentric = 0x1011;
inline constexpr std::uint16_t kind_geographic = 0x0112;
inline constexpr std::uint16_t kind_projected = 0x1014;
inline constexpr std::uint16_t kind_local_grid = 0x1018;
inline constexpr std::uint16_t kind_height = 0x1024;

// A coordinate with the identity of its reference system.
class position_item {
public:
    position_item() = default;
    position_item(const std::string& name, std::uint16_t kind) : crs_name(name), kind(kind) {}
    position_item(const position_item&) = default;
    position_item& operator=(const position_item&) = default;
    virtual ~position_item() = default;

    // Each coordinate strictly within the tolerance of the stored point.
    bool is_near(const vertex<double>& p) const;
    // A stored point; status flags in the high byte void it.
    bool holds_point() const { return set_mask >= 1 && set_mask <= 255; }

    std::string crs_name;
    std::int32_t crs_id = -1;
    std::uint16_t kind = 0;
    vertex<double> point;
    vertex<double> extra;
    std::uint16_t set_mask = 0;  // validity word
    double tolerance = 0.0;
};

// The chain that owns the operations (the coordinate manager).
class operation_owner {
public:
    virtual ~operation_owner() = default;
};

class operation {
public:
    operation(std::uint16_t source_kind, std::uint16_t target_kind, const std::string& source_name,
              const std::string& target_name, std::int32_t type);
    operation(const operation&) = default;
    operation& operator=(const operation&) = default;
    virtual ~operation() = default;

    virtual void clone(std::unique_ptr<operation>& out) const = 0;
    virtual void set_owner(operation_owner* owner) { owner_ = owner; }
    // The other side for a position of this one.
    virtual position_item& forward(const position_item& p) = 0;
    virtual position_item& reverse(const position_item& p) = 0;
    // Releases the transforms an operation holds; nothing by default.
    virtual void clear() {}

    // The chain reuses the last result when the same point comes again:
    // false while the other side holds a result and the point lies within
    // this side's tolerance of the one stored.
    virtual bool forward_needed(const vertex<double>& p) const;
    virtual bool reverse_needed(const vertex<double>& p) const;
    // The grid operations answer these from their grid bounds.
    virtual bool within_bounds(const vertex<double>&) const { return true; }
    virtual bool beyond_bounds(const vertex<double>&) const { return false; }
    // A CRS code >= 0 and a name.
    virtual bool has_source_crs() const;
    virtual bool has_target_crs() const;

    std::int32_t type() const { return type_; }
    operation_owner* owner() const { return owner_; }
    const position_item& source() const { return source_; }
    const position_item& target() const { return target_; }

protected:
    std::int32_t type_;
    operation_owner* owner_ = nullptr;  // not owned
    position_item source_;
    position_item target_;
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

    virtual void new_operation(std::unique_ptr<geo2::operation>& out) const = 0;
    // 0 "operation_null" to 14 "norway_offshore".
    virtual std::int32_t operation_type() const = 0;

    // A new operation replaces and deletes the cached one.
    geo2::operation* operation();
    geo2::operation* cached_operation() const { return cached_.get(); }

protected:
    // Exchanges the cached operations (a datum's move assignment).
    void swap_cached_operation(operation_builder& other) noexcept { cached_.swap(other.cached_); }

private:
    std::unique_ptr<geo2::operation> cached_;
};

}  // namespace Orv::geo2
