/*
 * Exercises the unit library and the numeric unit type codes that build on it. The survey unit and
 * the angular unit are state shared by these free functions: a test sets them with SetUnit or
 * SetAngUnit, and later factors, ratios and conversions follow. The fixture resets that state
 * around each test, so test order does not matter. Exact comparison is used where a stored or
 * untouched number must come back, a tolerance where arithmetic may round.
 */
#include "legacy_geodesy/units/UnitTypes.h"

#include "platform/units/UnitLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace U = Orv::Platform::Units;

namespace {

// Both suite names below are aliases of this class. The reset in TearDown keeps a foot or radian
// setting from leaking into tests that use another fixture.
class UnitTest : public ::testing::Test {
protected:
    void SetUp() override { U::ResetUnitLibrary(); }
    void TearDown() override { U::ResetUnitLibrary(); }
};

using UnitLibrary = UnitTest;
using UnitTypes = UnitTest;

TEST_F(UnitLibrary, DefaultsAndPredefinedUnits) {
    EXPECT_EQ(U::GetUnitConstant(), U::kMetre);
    EXPECT_EQ(U::GetConvToMeters(), 1.0);
    EXPECT_EQ(U::GetConvToMeters(2), 0.3048);
    // 14 has no length in metres; the lookup reports this as factor 0.
    EXPECT_EQ(U::GetConvToMeters(14), 0.0);
    EXPECT_EQ(U::GetUnitName(), "Meters");
    EXPECT_EQ(U::GetUnitName(2), "Feet");
    EXPECT_EQ(U::GetUnitShort(1), "m");
    EXPECT_EQ(U::GetUnitAbbr(2), "ft");
    EXPECT_EQ(U::GetUnitName(13), "");
    EXPECT_EQ(U::GetAngUnit(), U::kDegree);
}

TEST_F(UnitLibrary, SurveyUnitByNameAndFactor) {
    // Name and factor of the predefined foot select kFoot instead of creating a user unit.
    U::SetUnit("Feet", 0.3048, 1);
    EXPECT_EQ(U::GetUnitConstant(), U::kFoot);
    EXPECT_DOUBLE_EQ(U::MetersToUnits(0.3048), 1.0);
    EXPECT_DOUBLE_EQ(U::FeetToUnits(3.0), 3.0);

    // About 0.3048006 m, only 2 parts per million above the 0.3048 foot. The two must stay
    // distinct: over 1000 km they differ by about 2 m.
    const double usFoot = 1200.0 / 3937.0;
    U::SetUnit("US Survey Foot", usFoot, 1);
    EXPECT_EQ(U::GetUnitConstant(), U::kUserUnit);
    EXPECT_EQ(U::GetUnitName(), "US Survey Foot");
    EXPECT_EQ(U::GetConvToMeters(), usFoot);
    EXPECT_EQ(U::GetConvToMeters(U::kUserUnit), usFoot);
    EXPECT_EQ(U::GetUnitConstant(usFoot), U::kUserUnit);
    EXPECT_EQ(U::GetUnitConstant(0.3048), U::kFoot);
    EXPECT_EQ(U::GetUnitConstant(0.5), U::kNoUnit);
    EXPECT_DOUBLE_EQ(U::UnitsToMeters(U::MetersToUnits(12.5)), 12.5);

    U::SetUnit("broken", 0.0, 1);     // not a unit: ignored
    U::SetUnit("broken", -2.0, 1);
    // The rejected factors leave the US survey foot in force.
    EXPECT_EQ(U::GetConvToMeters(), usFoot);
    U::SetUnit(1);
    EXPECT_EQ(U::GetUnitConstant(), U::kMetre);
    U::SetUnit(7);  // not a linear unit: ignored
    EXPECT_EQ(U::GetUnitConstant(), U::kMetre);
    // A relative difference of 1e-12 counts as equal, one of 2e-6 does not. A tolerance of 1e-5
    // would merge the two feet.
    EXPECT_TRUE(U::CompareConvToMeters(0.3048, 0.3048 * (1 + 1e-12)));
    EXPECT_FALSE(U::CompareConvToMeters(0.3048, usFoot));
}

TEST_F(UnitLibrary, SpeedsAndAngles) {
    EXPECT_DOUBLE_EQ(U::KnotsToUnits(1.0), 1852.0 / 3600.0);
    EXPECT_DOUBLE_EQ(U::UnitsToKnots(U::KnotsToUnits(7.0)), 7.0);
    EXPECT_DOUBLE_EQ(U::KphToUnits(3.6), 1.0);
    EXPECT_DOUBLE_EQ(U::MphToUnits(1.0), 1609.344 / 3600.0);
    U::SetUnit(U::kFoot);
    // The same knot now counts feet: 0.5144 m/s / 0.3048 = 1.6878 units per second.
    EXPECT_DOUBLE_EQ(U::KnotsToUnits(1.0), 1852.0 / 3600.0 / 0.3048);
    EXPECT_DOUBLE_EQ(U::UnitsToMph(U::MphToUnits(2.0)), 2.0);
    EXPECT_DOUBLE_EQ(U::UnitsToKph(U::KphToUnits(2.0)), 2.0);

    EXPECT_DOUBLE_EQ(U::AngUnitsToDegrees(100.0, U::kGrad), 90.0);
    EXPECT_DOUBLE_EQ(U::AngUnitsToDegrees(std::numbers::pi, U::kRadian), 180.0);
    EXPECT_DOUBLE_EQ(U::AngUnitsToDegrees(30.0, U::kArcMinute), 0.5);
    EXPECT_DOUBLE_EQ(U::AngUnitsToDegrees(1800.0, U::kArcSecond), 0.5);
    EXPECT_DOUBLE_EQ(U::AngUnitsToDegrees(0.5, U::kRevolution), 180.0);
    EXPECT_DOUBLE_EQ(U::DegreesToAngUnits(90.0, U::kGrad), 100.0);
    EXPECT_DOUBLE_EQ(U::AngUnitsToRadians(180.0, U::kDegree), std::numbers::pi);
    EXPECT_DOUBLE_EQ(U::RadiansToAngUnits(std::numbers::pi, U::kGrad), 200.0);
    U::SetAngUnit(U::kRadian);
    EXPECT_EQ(U::GetAngUnit(), U::kRadian);
    // An unknown code keeps the radian set above; it does not fall back to the degree default.
    U::SetAngUnit(99);
    EXPECT_EQ(U::GetAngUnit(), U::kRadian);
}

TEST_F(UnitTypes, FactorsFollowTheSurveyUnit) {
    struct Row {
        int type;
        double metres;  // factor with the survey unit in metres
        double feet;    // factor with the survey unit in feet
    };
    // Feet per metre, about 3.2808. Volume (type 15) scales with its cube, 35.31, and density
    // (type 13) with the inverse, 0.0283.
    const double f = 1.0 / 0.3048;
    const Row rows[] = {
        {0, 1.0, f},
        {1, 0.3048, 1.0},
        {2, 1.0, 1.0},
        {3, 1.0, 1.0},
        {4, 0.9, 0.9},
        {5, 180.0 / std::numbers::pi, 180.0 / std::numbers::pi},
        {6, 1.0 / 60.0, 1.0 / 60.0},
        {7, 1.0 / 3600.0, 1.0 / 3600.0},
        {9, 0.001, 0.001},
        {12, 6.0, 6.0},
        {13, 1.0, 1.0 / (f * f * f)},
        {15, 1.0, f * f * f},
        {17, 3.168873850681143e-08, 3.168873850681143e-08},
        {19, 1.0, 1.0},
        {20, 1.0, f},
        {21, 0.3048, 1.0},
        {22, 1.0 / 3.6, f / 3.6},
        {23, 1609.344 / 3600.0, f * 1609.344 / 3600.0},
        {24, 1852.0 / 3600.0, f * 1852.0 / 3600.0},
        {25, 1.0, 1.0},
        {28, 1.01325, 1.01325},
        {29, 0.06894757, 0.06894757},
        {30, 0.00001, 0.00001},
        {31, 1.0, f},
        {32, 0.000001 * 180.0 / std::numbers::pi, 0.000001 * 180.0 / std::numbers::pi},
        {33, 0.01, 0.01},
        {34, 0.000001, 0.000001},
        {35, 0.000000001, 0.000000001},
        {36, 0.0, 0.0},
        {-1, 0.0, 0.0},
    };
    // The tolerance is relative because the factors span many magnitudes. For types 36 and -1 it
    // becomes 0, so their factor must be exactly 0.
    for (const Row& r : rows) EXPECT_NEAR(GetUnitTypeFactor(r.type), r.metres, 1e-12 * r.metres) << r.type;
    U::SetUnit(U::kFoot);
    for (const Row& r : rows) EXPECT_NEAR(GetUnitTypeFactor(r.type), r.feet, 1e-12 * r.feet) << r.type;
}

TEST_F(UnitTypes, UnitConstants) {
    // Angle types reuse the numbers of length units: type 3 gives 1 like the metre, type 4 gives 2
    // like the foot. A constant therefore has no meaning without knowing which kind it came from.
    const std::pair<int, int> rows[] = {{0, 1},  {3, 1},  {18, 1}, {20, 1}, {31, 1},  {1, 2},  {4, 2},
                                        {21, 2}, {5, 4},  {6, 5},  {7, 6},  {23, 11}, {24, 13}, {2, 14},
                                        {8, 14}, {22, 14}, {26, 14}, {32, 14}, {36, 14}, {-1, 14}, {19, 1},
                                        {25, 1}};
    for (auto [type, constant] : rows) EXPECT_EQ(UnitTypeToUnitConstant(type), constant) << type;
    U::SetUnit(U::kFoot);
    // Types 25 and 19 have no constant of their own and answer with the current survey unit.
    EXPECT_EQ(UnitTypeToUnitConstant(25), U::kFoot);
    EXPECT_EQ(UnitTypeToUnitConstant(19), U::kFoot);
}

TEST_F(UnitTypes, ConvertingValues) {
    U::SetUnit(U::kFoot);
    EXPECT_DOUBLE_EQ(ConvertUnitTypeValue(2.0, 0, 25), 2.0 * U::MetersToUnits(1.0));
    U::SetUnit(U::kMetre);
    EXPECT_DOUBLE_EQ(ConvertUnitTypeValue(2.0, 0, 25), 2.0);
    EXPECT_DOUBLE_EQ(ConvertUnitTypeValue(2.5, 9, 8), 0.0025);
    EXPECT_DOUBLE_EQ(ConvertUnitTypeValue(2.5, 33, 34), 25000.0);
    EXPECT_DOUBLE_EQ(ConvertUnitTypeValue(2.5, 99, 9), 2500.0);  // unknown factor skipped
    EXPECT_DOUBLE_EQ(ConvertUnitTypeValue(2.5, 9, 99), 0.0025);
    EXPECT_DOUBLE_EQ(GetUnitTypeRatio(33, 34), 10000.0);
    // Equal codes give 1 even though type 36 has factor 0. With different codes an unknown factor
    // makes the ratio 0, while ConvertUnitTypeValue still applies the factor it knows.
    EXPECT_EQ(GetUnitTypeRatio(36, 36), 1.0);
    EXPECT_EQ(GetUnitTypeRatio(36, 0), 0.0);
}

TEST_F(UnitTypes, InPlaceConversionsRoundOnlyWhenTheyConvert) {
    double v[3] = {1.23456, -2.5, 0.004};
    ConvertUnitTypeVector(v, 0, 20, 2);  // equal factors: untouched, not rounded
    EXPECT_EQ(v[0], 1.23456);
    ConvertUnitTypeVector(v, 0, 0, 2);
    EXPECT_EQ(v[0], 1.23456);
    ConvertUnitTypeVector(v, 0, 99, 2);  // unknown: untouched
    EXPECT_EQ(v[0], 1.23456);
    ConvertUnitTypeVector(v, 8, 9, 2);   // seconds to milliseconds
    EXPECT_DOUBLE_EQ(v[0], 1234.56);
    EXPECT_DOUBLE_EQ(v[1], -2500.0);
    EXPECT_DOUBLE_EQ(v[2], 4.0);
    double s = -0.000004;
    ConvertUnitTypeScalar(s, 8, 9, 2);   // -0.004 rounds to 0, not -0
    EXPECT_EQ(s, 0.0);
    // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign bit needs its own check.
    EXPECT_FALSE(std::signbit(s));
    double h = 0.0125;
    ConvertUnitTypeScalar(h, 8, 9, 0);   // 12.5 rounds half away from zero
    EXPECT_EQ(h, 13.0);
    double n = -0.0125;
    ConvertUnitTypeScalar(n, 8, 9, 0);
    EXPECT_EQ(n, -13.0);
    double u = 1.0 / 3.0;
    ConvertUnitTypeScalar(u, 8, 9, -1);  // no rounding
    EXPECT_DOUBLE_EQ(u, 1000.0 / 3.0);
}

TEST_F(UnitTypes, Positions) {
    U::SetUnit(U::kFoot);
    double geographic[3] = {10.0, 20.0, 3.0};
    // The 1 and 0 convert the height from feet to metres. The first two values arrive in degrees
    // and go to angle type 5, radians.
    ConvertPositionUnitType(geographic, kCoordinateKindGeographic, 1, 0, 5, -1);
    EXPECT_DOUBLE_EQ(geographic[0], 10.0 * std::numbers::pi / 180.0);
    EXPECT_DOUBLE_EQ(geographic[1], 20.0 * std::numbers::pi / 180.0);
    EXPECT_DOUBLE_EQ(geographic[2], 3.0 * 0.3048);
    double degrees[3] = {10.0, 20.0, 3.0};
    ConvertPositionUnitType(degrees, kCoordinateKindGeographic, 1, 0, 3, -1);
    EXPECT_EQ(degrees[0], 10.0);
    double grid[3] = {10.0, 20.0, 3.0};
    // For this kind the angle type is ignored and all three values are lengths. The height 3 ft is
    // 0.9144 m, cut to 0.914 by the 3 decimals.
    ConvertPositionUnitType(grid, 2, 1, 0, 5, 3);
    EXPECT_DOUBLE_EQ(grid[0], 3.048);
    EXPECT_DOUBLE_EQ(grid[1], 6.096);
    EXPECT_DOUBLE_EQ(grid[2], 0.914);
}

}  // namespace
