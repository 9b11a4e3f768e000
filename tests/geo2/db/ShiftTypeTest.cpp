/*
 * Checks the mapping from a method number and a grid file name to a shift type. Each row of one
 * table is run twice, with the legacy flag off and on, because the two modes return different
 * numbers.
 */
#include "geo2/db/ShiftType.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Orv::geo2::db::shift_type_from_method;

struct method_case {
    int method;
    const char* file;
    int info_number;  // legacy false
    int type;         // legacy true
};

// For 9633 the file name decides: ostn02 in either case, even behind a folder, gives 53 and 6, and
// other names give 55 and 16. For 9613, hpgn in the name matters only in legacy mode, giving 3
// instead of 2. Unknown methods give -1 in both modes.
const method_case kMethodCases[] = {
    {0, "", 0, 0},
    {1031, "", 0, 0},
    {1032, "", 0, 0},
    {1033, "", 0, 0},
    {1034, "", 100, 10},
    {1061, "", 100, 10},
    {1041, "", 54, 7},
    {9648, "", 54, 7},
    {1053, "", 60, 20},
    {1056, "", 60, 20},
    {1066, "", 51, 4},
    {15740, "", 52, 5},
    {4831, "", 58, 8},
    {9282, "", 59, 9},
    {9281, "", 159, 19},
    // The named OSTN methods do not look at the file.
    {7952, "OSTN15_NTv2.gsb", 53, 6},
    {7953, "OSTN02_NTv2.gsb", 55, 16},
    {9633, "OSTN02_NTv2.gsb", 53, 6},
    {9633, "grids/ostn02.txt", 53, 6},
    {9633, "OSTN15_NTv2.gsb", 55, 16},
    {9633, "", 55, 16},
    {1450, "", 1, 1},
    {8653, "", 101, 1},
    {1612, "", 201, 1},
    {9605, "", 61, 11},
    {9613, "conus", -1, 2},
    {9613, "", -1, 2},
    {9613, "HPGN.las", -1, 3},
    {9613, "flhpgn", -1, 3},
    {9613, "FlHpGn.los", -1, 3},
    {9615, "ntv2_0.gsb", -1, 12},
    {4326, "", -1, -1},
    {-1, "", -1, -1},
    {9603, "", -1, -1},
};

TEST(ShiftTypeFromMethod, BothModesOverTheTable) {
    for (const method_case& c : kMethodCases) {
        SCOPED_TRACE(std::to_string(c.method) + " \"" + c.file + "\"");
        EXPECT_EQ(shift_type_from_method(c.method, c.file, false), c.info_number);
        EXPECT_EQ(shift_type_from_method(c.method, c.file, true), c.type);
    }
}

}  // namespace
