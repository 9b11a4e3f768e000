#pragma once
// The type codes that operations store and builders report, with their
// names: the one table the type name function and the error messages read.

#include <array>
#include <cstdint>
#include <string_view>

namespace Orv::geo2 {

enum operation_type_code : std::int32_t {
    operation_null = 0,
    operation_geodetic_datum = 1,
    operation_vertical_datum = 2,
    operation_engineering_datum = 3,
    operation_transformation_matrix = 4,
    operation_transformation_poly = 5,
    operation_transformation_grid = 6,
    operation_transformation_geo = 7,
    operation_map_projection = 8,
    operation_grid_position = 9,
    operation_grid_height = 10,
    // No builder makes code 11; it is named for the messages only.
    operation_tin_position = 11,
    operation_tin_height = 12,
    operation_fixed_shift = 13,
    operation_norway_offshore = 14,
};

// Indexed by the code.
inline constexpr std::array<std::string_view, 15> operation_type_names = {
    "operation_null",
    "operation_geodetic_datum",
    "operation_vertical_datum",
    "operation_engineering_datum",
    "operation_transformation_matrix",
    "operation_transformation_poly",
    "operation_transformation_grid",
    "operation_transformation_geo",
    "operation_map_projection",
    "operation_grid_position",
    "operation_grid_height",
    "operation_tin_position",
    "operation_tin_height",
    "operation_fixed_shift",
    "operation_norway_offshore",
};

}  // namespace Orv::geo2
