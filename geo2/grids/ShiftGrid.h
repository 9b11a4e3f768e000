#pragma once
// Grid shifts: corrections read from grid files. The shift base holds what
// every shift declares about its files; the interpolation comes with the
// grid readers.

#include <array>
#include <cstdint>
#include <string>

#include "geo2/items/NamedItems.h"

namespace Orv::geo2 {

class shift : public named_item {
public:
    explicit shift(const std::string& name) : named_item(name) {}

    std::uint16_t component_mask = 0;
    std::uint16_t coordinate_kind = 0;
    std::int32_t file_format = -1;
    std::int32_t unit_code = -1;
    std::array<double, 3> unit_factors{1.0, 1.0, 1.0};
};

class shift_grid : public shift {
public:
    shift_grid() : shift("grid shift") {}

    std::array<std::string, 3> file_names;
};

}  // namespace Orv::geo2
