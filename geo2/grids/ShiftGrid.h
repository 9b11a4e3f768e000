#pragma once
// Grid shifts: corrections read from grid files. The shift base holds what
// every shift declares about its files and, as a builder, makes the grid
// operation that applies it; the interpolation comes with the grid readers.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "geo2/items/MethodItem.h"
#include "geo2/items/NamedItems.h"
#include "geo2/operations/Operation.h"

namespace Orv::geo2 {

class shift : public operation_builder, public authorized_status_item, public method_item {
public:
    shift(const std::string& name, std::int32_t method) : authorized_status_item(name), shift_method(method) {}
    shift(const shift&) = default;
    // Copies the items and fields; the operation made last stays.
    shift& operator=(const shift& other);
    ~shift() override = default;

    // Same method, mask, kind, format, interpolation, factors and data mask;
    // names, authority and files are not compared.
    virtual bool equals(const shift& other) const;
    // A new shift of the same fields.
    virtual void clone(std::unique_ptr<shift>& out) const = 0;
    virtual std::int32_t method_code() const { return 0; }
    // Hook for definitions that follow their fields.
    virtual void changed() {}
    // The stored method authority, else "EPSG" with method_code.
    geo2::authority method_authority() const override { return stored_method_authority_or_epsg(method_code()); }

    // The first file name; each variant keeps its own files.
    virtual void set_file_name(const std::string& name) = 0;

    std::int32_t shift_method = 0;     // 0 a grid shift, 1 a TIN shift
    std::uint16_t component_mask = 0;  // 0x0F a position shift, 0xF0 a height shift
    std::uint16_t coordinate_kind = 0;
    std::int32_t file_format = -1;    // index in the list of grid formats
    std::int32_t interpolation = -1;  // 0 bilinear, 1 spline
    std::array<double, 3> unit_factors{1.0, 1.0, 1.0};
    double data_mask = 0.0;  // the grid value of a missing cell; 0 none
};

class shift_grid : public shift {
public:
    shift_grid() : shift("grid shift", 0) {}
    // A grid shift with the fields of any shift, and its files when it is
    // a grid shift too.
    explicit shift_grid(const shift& s);
    shift_grid(const shift_grid&) = default;
    shift_grid& operator=(const shift_grid&) = default;

    // equals, and the three file names byte for byte.
    virtual bool equals_files(const shift& other) const;
    // Both the first and the second file name hold "RDNAPTRANS", in any case.
    virtual bool is_rdnaptrans() const;

    // A plain shift_grid, whatever family this is.
    void clone(std::unique_ptr<shift>& out) const override;
    std::unique_ptr<shift_grid> clone_grid() const { return std::make_unique<shift_grid>(*this); }
    // A grid position operation (type 9) for the mask 0x0F, a grid height
    // operation (type 10) for 0xF0, none otherwise. Errors reading the grid
    // files pass to the caller.
    void new_operation(std::unique_ptr<geo2::operation>& out) const override;
    std::int32_t operation_type() const override;
    void set_file_name(const std::string& name) override { first_file = name; }

    // A position shift reads the first file, and the second when its format
    // keeps the components apart; a height shift reads the third only.
    std::string first_file;
    std::string second_file;
    std::string third_file;
};

// The families differ only in the values their constructors set.
// Shifts in geographic coordinates (degrees).
class shift_geographic : public shift_grid {
public:
    shift_geographic();
};

// Shifts in projected coordinates (metres).
class shift_projected : public shift_grid {
public:
    shift_projected();
};

// The file-format code of NTv2 grids.
inline constexpr std::int32_t grid_format_ntv2 = 6;

// The file-format code of NADCON grids.
inline constexpr std::int32_t grid_format_nadcon = 8;

// A geographic shift from a pair of NADCON difference files (east, north),
// whose arc seconds the factors turn into degrees, north positive.
class shift_nadcon : public shift_geographic {
public:
    shift_nadcon();
};

// A geographic shift from an NTv2 grid file.
class shift_ntv2 : public shift_geographic {
public:
    shift_ntv2();
};

// The file-format code of the paired easting and northing grids.
inline constexpr std::int32_t grid_format_eednnd = 10;

// The British national grid shifts: two binary files of easting and
// northing differences added to the projected point; missing cells carry
// the process-wide grid mask value.
class shift_ostn02 : public shift_projected {
public:
    shift_ostn02();
};

class shift_ostn15 : public shift_projected {
public:
    shift_ostn15();
};

// The file-format code of the paired spline grids of the Dutch shift.
inline constexpr std::int32_t grid_format_dsbb = 7;

// The Dutch national grid shift: two spline-interpolated files of x and y
// differences in projected metres.
class shift_rdnaptrans : public shift_projected {
public:
    shift_rdnaptrans();
};

}  // namespace Orv::geo2
