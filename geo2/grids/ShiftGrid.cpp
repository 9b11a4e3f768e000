#include "geo2/grids/ShiftGrid.h"

#include "foundation/text/StringUtils.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/grids/GridShiftOperation.h"

namespace Orv::geo2 {

shift& shift::operator=(const shift& other) {
    if (this == &other) return *this;
    authorized_status_item::operator=(other);
    method_item::operator=(other);
    shift_method = other.shift_method;
    component_mask = other.component_mask;
    coordinate_kind = other.coordinate_kind;
    file_format = other.file_format;
    interpolation = other.interpolation;
    unit_factors = other.unit_factors;
    data_mask = other.data_mask;
    return *this;
}

bool shift::equals(const shift& other) const {
    return shift_method == other.shift_method && component_mask == other.component_mask &&
           coordinate_kind == other.coordinate_kind && file_format == other.file_format &&
           interpolation == other.interpolation && unit_factors == other.unit_factors && data_mask == other.data_mask;
}

shift_grid::shift_grid(const shift& s) : shift(s) {
    if (const auto* grid = dynamic_cast<const shift_grid*>(&s)) {
        first_file = grid->first_file;
        second_file = grid->second_file;
        third_file = grid->third_file;
    }
}

bool shift_grid::equals_files(const shift& other) const {
    const auto* grid = dynamic_cast<const shift_grid*>(&other);
    return grid != nullptr && equals(other) && first_file == grid->first_file && second_file == grid->second_file &&
           third_file == grid->third_file;
}

bool shift_grid::is_rdnaptrans() const {
    return Orv::string_contains(first_file, "RDNAPTRANS", true) &&
           Orv::string_contains(second_file, "RDNAPTRANS", true);
}

void shift_grid::clone(std::unique_ptr<shift>& out) const { out = clone_grid(); }

std::int32_t shift_grid::operation_type() const {
    if (component_mask == 0x0F) return grid_position_operation_type;
    if (component_mask == 0xF0) return grid_height_operation_type;
    return 0;
}

void shift_grid::new_operation(std::unique_ptr<geo2::operation>& out) const {
    out.reset();
    const std::string format = file_format_to_name(file_format);
    // A spline grid falls back to bilinear.
    const std::int32_t fallback = interpolation == 1 ? 0 : -1;
    if (component_mask == 0x0F) {
        out = std::make_unique<grid_position_operation>(coordinate_kind, interpolation, fallback, format, unit_factors,
                                                        data_mask, first_file, second_file);
    } else if (component_mask == 0xF0) {
        out = std::make_unique<grid_height_operation>(coordinate_kind, interpolation, fallback, format, unit_factors,
                                                      data_mask, third_file);
    }
}

shift_geographic::shift_geographic() {
    component_mask = 0x0F;
    coordinate_kind = 0x0212;
    file_format = 0;  // "lldlld"
    interpolation = 0;
}

shift_projected::shift_projected() {
    component_mask = 0x0F;
    coordinate_kind = 0x1014;
    file_format = grid_format_eednnd;
    interpolation = 0;
}

shift_ntv2::shift_ntv2() {
    file_format = grid_format_ntv2;
}

shift_nadcon::shift_nadcon() {
    file_format = grid_format_nadcon;
    unit_factors = {1.0 / 3600.0, -1.0 / 3600.0, 1.0};
}

shift_ostn02::shift_ostn02() {
    unit_factors = {-1.0, -1.0, -1.0};
    data_mask = grid_mask_value;
    first_file = "OSTN02E.BIN";
    second_file = "OSTN02N.BIN";
}

shift_ostn15::shift_ostn15() {
    unit_factors = {-1.0, -1.0, -1.0};
    data_mask = grid_mask_value;
    first_file = "OSTN15E.BIN";
    second_file = "OSTN15N.BIN";
}

}  // namespace Orv::geo2

namespace Orv::geo2 {

shift_rdnaptrans::shift_rdnaptrans() {
    file_format = grid_format_dsbb;
    interpolation = 1;
    first_file = "RDNAPTRANSX2C.grd";
    second_file = "RDNAPTRANSY2C.grd";
}

}  // namespace Orv::geo2
