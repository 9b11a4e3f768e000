#pragma once
// Transformation method codes mapped to the datum-shift kinds of the legacy
// geodesy.

#include <string>

namespace Orv::geo2::db {

// The legacy shift type of an EPSG transformation method (legacy true), or
// the number of the legacy shift info that describes it (legacy false); -1
// when the method has none. The grid file name tells the NADCON grids from
// their HARN form and OSTN02 from OSTN15.
int shift_type_from_method(int method_code, const std::string& file_name, bool legacy);

}  // namespace Orv::geo2::db
