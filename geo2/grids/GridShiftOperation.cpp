#include "geo2/grids/GridShiftOperation.h"

#include <string>

namespace Orv::geo2 {

namespace {
// Degree grids are read in radians.
std::uint16_t grid_side_kind(std::uint16_t kind) {
    return (kind & kind_bit_degrees) ? static_cast<std::uint16_t>((kind & ~kind_bit_degrees) | kind_bit_radians)
                                     : kind;
}
}  // namespace

grid_shift_operation::grid_shift_operation(const shift_grid& s, std::int32_t type)
    : operation(grid_side_kind(s.coordinate_kind), grid_side_kind(s.coordinate_kind), std::string(), std::string(),
                type),
      shift_(s) {}

position_item& grid_shift_operation::forward(const position_item& p) { throw undefined_result(p.point); }
position_item& grid_shift_operation::reverse(const position_item& p) { throw undefined_result(p.point); }

}  // namespace Orv::geo2
