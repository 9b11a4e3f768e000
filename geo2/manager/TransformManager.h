#pragma once
// An ordered list of coordinate managers held by value, such as the
// systems read from several WKT texts. A manager's position is its index.

#include <cstdint>
#include <deque>

#include "geo2/manager/CoordinateManager.h"

namespace Orv::geo2 {

class transform_manager {
public:
    transform_manager() = default;
    // Copies every manager in order; copies of built managers rebuild.
    transform_manager(const transform_manager&) = default;
    transform_manager& operator=(const transform_manager&) = default;
    virtual ~transform_manager() = default;

    // Copies of the other's managers in order; nothing for this list itself.
    void append(const transform_manager& other);
    // Appends a copy; its index.
    std::int32_t add(const coordinate_manager& manager);
    // Null for a negative index or one out of range.
    coordinate_manager* get(std::int32_t index);
    const coordinate_manager* get(std::int32_t index) const;
    std::int32_t count() const { return static_cast<std::int32_t>(managers_.size()); }

    void rebuild_all();
    void refresh_all();
    void build_all();
    // Not empty, and every manager prepared.
    bool all_prepared() const;

private:
    // A deque never moves the managers it holds when it grows, so each
    // keeps the address its operations name as their owner.
    std::deque<coordinate_manager> managers_;
};

}  // namespace Orv::geo2
