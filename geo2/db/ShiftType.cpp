/*
 * Looks up a transformation method code in one switch that holds both numberings of a datum shift,
 * and returns the one the caller asks for.
 */
#include "geo2/db/ShiftType.h"

#include "geo2/wkt/WktPredicates.h"

namespace Orv::geo2::db {

namespace {

// Both numbers stay side by side so that a method cannot be added to one numbering and forgotten
// in the other.
struct shift_kind {
    int info_number;
    int type;
};

shift_kind shift_kind_of_method(int method_code, const std::string& file_name) {
    switch (method_code) {
    case 0:
    case 1031:
    case 1032:
    case 1033: return {0, 0};
    case 1034:
    case 1061: return {100, 10};
    case 1041:
    case 9648: return {54, 7};
    case 1053:
    case 1056: return {60, 20};
    case 1066: return {51, 4};
    case 15740: return {52, 5};
    case 4831: return {58, 8};
    case 9282: return {59, 9};
    case 9281: return {159, 19};
    case 7952: return {53, 6};
    case 7953: return {55, 16};
    case 9633: return wkt::names_ostn02(file_name) ? shift_kind{53, 6} : shift_kind{55, 16};
    case 1450: return {1, 1};
    case 8653: return {101, 1};
    case 1612: return {201, 1};
    case 9605: return {61, 11};
    // Grid shifts have no shift info of their own.
    case 9613: return {-1, wkt::names_hpgn(file_name) ? 3 : 2};
    case 9615: return {-1, 12};
    // An unknown method is -1 in both numberings, distinct from the 0 of the first cases.
    default: return {-1, -1};
    }
}

}  // namespace

int shift_type_from_method(int method_code, const std::string& file_name, bool legacy) {
    const shift_kind kind = shift_kind_of_method(method_code, file_name);
    // Method 9605 gives 11 with legacy set and 61 without.
    return legacy ? kind.type : kind.info_number;
}

}  // namespace Orv::geo2::db
