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

    // The first file name; the grid and the TIN shifts alike.
    void set_file_name(const std::string& name) { file_names[0] = name; }

    std::uint16_t component_mask = 0;  // 0x0F a position shift, 0xF0 a height shift
    std::uint16_t coordinate_kind = 0;
    std::int32_t file_format = -1;  // index in the list of grid formats
    std::int32_t interpolation = -1;  // 0 bilinear, 1 spline, 2 tin
    std::int32_t unit_code = -1;
    std::array<double, 3> unit_factors{1.0, 1.0, 1.0};
    std::array<std::string, 3> file_names;
};

class shift_grid : public shift {
public:
    shift_grid() : shift("grid shift") {}
    // A grid shift with the fields of any shift.
    explicit shift_grid(const shift& s) : shift(s) {}

    // Both the first and the second file name hold "RDNAPTRANS", in any case.
    bool is_rdnaptrans() const;
};

// The file-format code of NTv2 grids.
inline constexpr std::int32_t grid_format_ntv2 = 6;

// The file-format code of NADCON grids.
inline constexpr std::int32_t grid_format_nadcon = 8;

// A geographic shift from a pair of NADCON difference files (east, north),
// whose arc seconds the factors turn into degrees, north positive.
class shift_nadcon : public shift_grid {
public:
    shift_nadcon();
};

// A geographic shift from an NTv2 grid file.
class shift_ntv2 : public shift_grid {
public:
    shift_ntv2();
};

}  // namespace Orv::geo2
