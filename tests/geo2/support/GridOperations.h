#pragma once
// Grid operations on one file, as the tests and the benchmarks make them:
// an NTv2 position shift, and geoid heights from a "gtx" grid, bilinear.
#include "geo2/grids/ShiftGrid.h"

#include <memory>
#include <string>

namespace OrvTest {

inline std::unique_ptr<Orv::geo2::operation> ntv2_operation(const std::string& path) {
    Orv::geo2::shift_ntv2 s;
    s.first_file = path;
    std::unique_ptr<Orv::geo2::operation> op;
    s.new_operation(op);
    return op;
}

inline std::unique_ptr<Orv::geo2::operation> gtx_operation(const std::string& path) {
    Orv::geo2::shift_grid s;
    s.component_mask = 0xF0;
    s.coordinate_kind = 0x0212;
    s.file_format = 9;  // "gtx"
    s.interpolation = 0;
    s.third_file = path;
    std::unique_ptr<Orv::geo2::operation> op;
    s.new_operation(op);
    return op;
}

}  // namespace OrvTest
