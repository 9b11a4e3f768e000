#pragma once
// The chain nodes of grid shifts: a grid position operation (type 9)
// corrects horizontal positions, a grid height operation (type 10)
// heights, each from the files of its shift definition, of which it keeps
// a copy. Both sides are in the shift's coordinate kind, degrees read as
// radians. They throw undefined_result when asked to convert until the
// grid readers and their interpolation join them.

#include <cstdint>
#include <memory>

#include "geo2/grids/ShiftGrid.h"
#include "geo2/operations/Operation.h"

namespace Orv::geo2 {

inline constexpr std::int32_t grid_position_operation_type = 9;
inline constexpr std::int32_t grid_height_operation_type = 10;

class grid_shift_operation : public operation {
public:
    const shift_grid& definition() const { return shift_; }

    void release() override {}
    position_item& forward(const position_item& p) override;
    position_item& reverse(const position_item& p) override;

protected:
    grid_shift_operation(const shift_grid& s, std::int32_t type);
    grid_shift_operation(const grid_shift_operation&) = default;

private:
    shift_grid shift_;
};

class grid_position_operation : public grid_shift_operation {
public:
    explicit grid_position_operation(const shift_grid& s) : grid_shift_operation(s, grid_position_operation_type) {}
    void clone(std::unique_ptr<geo2::operation>& out) const override {
        out = std::make_unique<grid_position_operation>(*this);
    }
};

class grid_height_operation : public grid_shift_operation {
public:
    explicit grid_height_operation(const shift_grid& s) : grid_shift_operation(s, grid_height_operation_type) {}
    void clone(std::unique_ptr<geo2::operation>& out) const override {
        out = std::make_unique<grid_height_operation>(*this);
    }
};

}  // namespace Orv::geo2
