#include "legacy_geodesy/shifts/ShiftList.h"

#include "geo2/db/ShiftType.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct shift_entry {
    int number;
    int type;
    const char* description;
};

const shift_entry kPredefined[] = {
    {0, 0, "Helmert 7-Parameter Transformation"},
    {1, 1, "WGS84 to ED50 via ED87 (Interpolation)"},
    {51, 4, "ETRS89 to RD (RDNAPTRANS 2000)"},
    {52, 5, "ETRS89 to RD (RDNAPTRANS 2004)"},
    {53, 6, "ETRS89 to OSGB36 Grid (OSTN02)"},
    {54, 7, "ETRS89 to Irish Grid (OSi/OSNI)"},
    {55, 16, "ETRS89 to OSGB36 Grid (OSTN15)"},
    {58, 8, "ETRS89 to RD (RDNAPTRANS 2008)"},
    {59, 9, "ETRS89 to RD (RDNAPTRANS 2018)"},
    {60, 20, "Time-dependent Helmert Transformation"},
    {61, 11, "Abridged Molodensky Transformation"},
    {100, 10, "Molodensky 10-Parameter Transformation"},
    {101, 1, "WGS84 to ED50 via ED87 (South of 62N)"},
    {157, 15, "BD72/LB72 correctiegrid (Belgium)"},
    {158, 15, "RDNAPTRANS correctiegrid"},
    {159, 19, "ETRS89 to Pseudo-RD (2018)"},
    {201, 1, "WGS84 to ED50 via ED87 (OGP S&P 10)"},
};

TEST(ShiftList, HoldsThePredefinedShiftInfos) {
    const CShiftList list;
    ASSERT_EQ(list.GetEntries().size(), std::size(kPredefined));
    for (std::size_t i = 0; i < std::size(kPredefined); ++i) {
        const shift_entry& e = kPredefined[i];
        SCOPED_TRACE(e.number);
        const CShiftInfo& info = list.GetEntries()[i];
        EXPECT_EQ(info.GetNumber(), e.number);
        EXPECT_EQ(info.GetType(), e.type);
        EXPECT_EQ(info.GetDescription(), e.description);
        EXPECT_EQ(list.Find(e.number), &info);
    }
}

TEST(ShiftList, UnknownNumbersFindNothing) {
    const CShiftList list;
    for (int number : {-1, 2, 50, 56, 57, 102, 160, 200, 8901}) {
        EXPECT_EQ(list.Find(number), nullptr) << number;
    }
    const CShiftInfo empty;
    EXPECT_EQ(empty.GetNumber(), -1);
    EXPECT_EQ(empty.GetType(), -1);
    EXPECT_EQ(empty.GetDescription(), "");
}

// A method that names a shift info maps to the type that shift info has.
TEST(ShiftList, MethodMappingAgreesWithTheListTypes) {
    const CShiftList list;
    struct method_file {
        int method;
        const char* file;
    };
    const method_file methods[] = {
        {0, ""},    {1031, ""},  {1032, ""},  {1033, ""},        {1034, ""},        {1061, ""},
        {1041, ""}, {9648, ""},  {1053, ""},  {1056, ""},        {1066, ""},        {15740, ""},
        {4831, ""}, {9282, ""},  {9281, ""},  {7952, ""},        {7953, ""},        {9633, "OSTN02"},
        {9633, ""}, {1450, ""},  {8653, ""},  {1612, ""},        {9605, ""},
    };
    for (const method_file& m : methods) {
        SCOPED_TRACE(std::to_string(m.method) + " \"" + m.file + "\"");
        const int number = Orv::geo2::db::shift_type_from_method(m.method, m.file, false);
        const CShiftInfo* info = list.Find(number);
        ASSERT_NE(info, nullptr) << number;
        EXPECT_EQ(Orv::geo2::db::shift_type_from_method(m.method, m.file, true), info->GetType());
    }
}

}  // namespace
