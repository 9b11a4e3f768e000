#pragma once
// Small tests of the WKT builder: what kind of definition a node is, which
// transformation method an authority names, which grid a file name holds;
// and the text helpers the builder shares.

#include <string>

#include "geo2/items/NamedItems.h"
#include "geo2/wkt/WktObject.h"

namespace Orv::geo2::wkt {

// COMPD_CS, FITTED_CS, GEOCCS, GEOGCS or PROJCS.
bool wkt_is_geodetic_crs(const wkt_object& node);
// A geodetic CRS, VERT_CS or LOCAL_CS.
bool wkt_is_crs(const wkt_object& node);
bool wkt_is_vertical_crs(const wkt_object& node);
bool wkt_is_geodetic_or_vertical_crs(const wkt_object& node);
bool wkt_is_transform(const wkt_object& node);

// The polynomial method: ("ORV", 54) or ("EPSG", 1041); names are case-sensitive.
bool authority_is_method_1041(authority a);
// NTv2: ("ORV", 59) or ("EPSG", 9282).
bool authority_is_method_9282(authority a);

// ("ORV", 59), ("ORV", 159), ("EPSG", 9281) or ("EPSG", 9282).
bool authority_is_method_9281_or_9282(authority a);

// A value in [first, last) equals the code.
bool contains_code(const int* first, const int* last, int code);

// Whether the file name holds the grid's name, letter case ignored.
bool names_ostn15(const std::string& file_name);
bool names_ostn02(const std::string& file_name);
bool names_hpgn(const std::string& file_name);

// Removes trailing white space (blanks, tabs, line ends, vertical tabs and
// form feeds) in place.
void trim_right(std::string& text);

// Appends the message to the error text, no separator; false, so that a
// builder reports and returns in one statement.
inline bool add_error_message(std::string& errors, std::string message) {
    errors += message;
    return false;
}

}  // namespace Orv::geo2::wkt
