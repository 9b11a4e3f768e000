#include "geo2/grids/ShiftGrid.h"

#include "foundation/text/StringUtils.h"

namespace Orv::geo2 {

bool shift_grid::is_rdnaptrans() const {
    return Orv::string_contains(file_names[0], "RDNAPTRANS", true) &&
           Orv::string_contains(file_names[1], "RDNAPTRANS", true);
}

shift_ntv2::shift_ntv2() {
    component_mask = 0x0F;
    coordinate_kind = 0x0212;
    file_format = grid_format_ntv2;
    interpolation = 0;
    unit_code = 0;
}

shift_nadcon::shift_nadcon() {
    component_mask = 0x0F;
    coordinate_kind = 0x0212;
    file_format = grid_format_nadcon;
    interpolation = 0;
    unit_factors = {1.0 / 3600.0, -1.0 / 3600.0, 1.0};
}

}  // namespace Orv::geo2
