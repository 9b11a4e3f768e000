/*
 * Checks the defaults of each observation type in a table, the conversion of a default standard
 * deviation to another unit, and the test for a time inside a range. One test walks the table; the
 * conversion tests write out the expected arithmetic instead, starting from values of the same
 * table. That conversion reads the survey unit from the unit library, a state that outlasts a
 * single call, so those tests run in a fixture that resets it. The time test shares no state with
 * the others.
 */
#include "project/definitions/ObsTypeDefaults.h"

#include "platform/units/UnitLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// The two floats are compared without tolerance, so a row has to hold the very literal that the
// function returns.
struct DefaultsRow {
    int type;
    float stdDev;
    float timeout;
    int unit;
};

// Observation types -2 to 116: standard deviation, time-out, unit.
constexpr DefaultsRow kDefaults[] = {
    {-2, 1.0f, 10.0f, -1},
    {-1, 999.0f, 10.0f, -1},
    {0, 0.0f, 0.0f, -1},
    {1, 0.1f, 5.0f, 0},
    {2, 1.0f, 10.0f, 10},
    {3, 1.0f, 10.0f, 8},
    {4, 1.0f, 10.0f, 8},
    {5, 1.0f, 10.0f, 8},
    {6, 1.0f, 10.0f, 0},
    {7, 1.0f, 10.0f, 0},
    {8, 0.1f, 5.0f, 3},
    {9, 0.1f, 5.0f, 3},
    {10, 0.5f, 5.0f, 3},
    {11, 0.5f, 5.0f, 3},
    {12, 0.5f, 5.0f, 3},
    {13, 0.5f, 5.0f, 3},
    {14, 1.0f, 10.0f, -1},
    {15, 1.0f, 10.0f, -1},
    {16, 1.0f, 10.0f, -1},
    {17, 1.0f, 10.0f, -1},
    {18, 1.0f, 10.0f, -1},
    {19, 1.0f, 10.0f, -1},
    {20, 0.7f, 5.0f, 0},
    {21, 0.7f, 5.0f, 0},
    {22, 1.0f, 5.0f, 10},
    {23, 1.0f, 5.0f, 11},
    {24, 1.0f, 10.0f, -1},
    {25, 1.0f, 10.0f, -1},
    {26, 1.0f, 10.0f, -1},
    {27, 1.0f, 10.0f, -1},
    {28, 1.0f, 10.0f, -1},
    {29, 1.0f, 10.0f, -1},
    {30, 0.5f, 5.0f, 3},
    {31, 0.5f, 5.0f, 3},
    {32, 1.0f, 5.0f, 0},
    {33, 0.7f, 10.0f, 0},
    {34, 0.0f, 0.0f, 8},
    {35, 0.0f, 0.0f, -1},
    {36, 0.0f, 0.0f, 8},
    {37, 0.01f, 0.0f, 0},
    {38, 0.01f, 0.0f, 0},
    {39, 0.01f, 0.0f, 0},
    {40, 0.1f, 5.0f, 0},
    {41, 0.0f, 0.0f, -1},
    {42, 0.0f, 0.0f, -1},
    {43, 1.0f, 10.0f, 0},
    {44, 1.0f, 10.0f, 0},
    {45, 1.0f, 10.0f, 0},
    {46, 0.05f, 1.0f, 3},
    {47, 0.05f, 1.0f, 3},
    {48, 0.05f, 1.0f, 0},
    {49, 0.05f, 5.0f, 3},
    {50, 0.1f, 0.0f, 0},
    {51, 0.1f, 5.0f, 0},
    {52, 0.1f, 5.0f, 0},
    {53, 0.0f, 0.0f, -1},
    {54, 0.05f, 0.0f, 0},
    {55, 0.0f, 0.0f, -1},
    {56, 0.1f, 5.0f, 20},
    {57, 1.0f, 0.0f, 3},
    {58, 0.01f, 0.0f, 8},
    {59, 0.1f, 60.0f, 0},
    {60, 2.0f, 10.0f, 0},
    {61, 1.0f, 10.0f, 26},
    {62, 0.1f, 0.0f, 0},
    {63, 1.0f, 0.0f, -1},
    {64, 0.05f, 0.0f, 0},
    {65, 0.05f, 0.0f, 0},
    {66, 0.1f, 5.0f, 0},
    {67, 0.1f, 5.0f, 20},
    {68, 0.5f, 5.0f, 0},
    {69, 0.5f, 5.0f, 0},
    {70, 1.0f, 5.0f, 12},
    {71, 0.05f, 5.0f, 0},
    {72, 0.0f, 5.0f, -1},
    {73, 0.1f, 0.0f, 0},
    {74, 0.1f, 0.0f, 0},
    {75, 0.0f, 0.0f, -1},
    {76, 0.0f, 0.0f, -1},
    {77, 0.1f, 5.0f, 20},
    {78, 0.0f, 60.0f, -1},
    {79, 0.0f, 60.0f, -1},
    {80, 0.001f, 0.0f, 26},
    {81, 0.05f, 5.0f, 20},
    {82, 0.02f, 0.0f, 13},
    {83, 0.05f, 0.0f, 20},
    {84, 0.0f, 0.0f, -1},
    {85, 0.0f, 0.0f, -1},
    {86, 1.0f, 0.0f, 14},
    {87, 1.0f, 0.0f, 15},
    {88, 0.1f, 5.0f, 0},
    {89, 0.0f, 0.0f, -1},
    {90, 0.0f, 0.0f, -1},
    {91, 0.01f, 5.0f, 27},
    {92, 0.1f, 5.0f, 3},
    {93, 0.1f, 5.0f, 3},
    {94, 0.1f, 5.0f, 3},
    {95, 0.5f, 5.0f, 18},
    {96, 0.0f, 0.0f, -1},
    {97, 1.0f, 10.0f, 0},
    {98, 0.0f, 0.0f, -1},
    {99, 0.001f, 1.0f, 31},
    {100, 0.001f, 1.0f, 31},
    {101, 0.001f, 1.0f, 31},
    {102, 0.1f, 1.0f, 20},
    {103, 0.1f, 1.0f, 20},
    {104, 0.1f, 1.0f, 20},
    {105, 0.001f, 1.0f, 18},
    {106, 0.001f, 1.0f, 18},
    {107, 0.001f, 1.0f, 18},
    {108, 0.1f, 1.0f, 20},
    {109, 0.1f, 1.0f, 20},
    {110, 0.001f, 0.0f, -1},
    {111, 0.001f, 0.0f, -1},
    {112, 0.0f, 0.0f, -1},
    {113, 0.1f, 0.0f, 20},
    {114, 0.0f, 0.0f, -1},
    {115, 1.0f, 10.0f, -1},
    {116, 1.0f, 10.0f, -1},
};

TEST(ObsTypeDefaults, EveryTypeFromMinusTwoTo116) {
    // The types run without a gap, so there are 116 - (-2) + 1 = 119 rows; a row added or dropped
    // by mistake stops the build.
    static_assert(std::size(kDefaults) == 119);
    for (const DefaultsRow& row : kDefaults) {
        // All rows share the same check lines, so the trace is what tells which type failed.
        SCOPED_TRACE(row.type);
        EXPECT_EQ(GetDefaultObsStdDev(row.type), row.stdDev);
        EXPECT_EQ(GetDefaultObsTimeout(row.type), row.timeout);
        // The second time is 0 for each type of the table and therefore has no column.
        EXPECT_EQ(GetDefaultObsSecondTime(row.type), 0.0f);
        EXPECT_EQ(GetDefaultObsUnit(row.type), row.unit);
    }
    // Types outside the table still get an answer: 200 lies above it, -1000 below it. The latter
    // gives 1.0 and not the 999.0 of type -1.
    EXPECT_EQ(GetDefaultObsTimeout(200), 10.0f);
    EXPECT_EQ(GetDefaultObsStdDev(-1000), 1.0f);
}

// Resets the unit library on both sides of a test: before it, against a unit left behind by
// earlier code, and after it, so that a survey unit set here does not reach later tests.
class StdDevInUnit : public ::testing::Test {
protected:
    void SetUp() override { Orv::Platform::Units::ResetUnitLibrary(); }
    void TearDown() override { Orv::Platform::Units::ResetUnitLibrary(); }
};

TEST_F(StdDevInUnit, RangesInTimeUnitsDivideByTheVelocity) {
    // The arguments are type, target unit and velocity. A velocity of 0.0 falls back to 1485 m/s:
    // 0.1 / 1485 s, times 1000 for unit 9, gives 0.0673.
    EXPECT_FLOAT_EQ(GetDefaultObsStdDevInUnit(1, 9, 0.0), 0.1f / 1485.0f * 1000.0f);
    EXPECT_NEAR(GetDefaultObsStdDevInUnit(1, 9, 0.0), 0.0673, 1e-4);
    EXPECT_FLOAT_EQ(GetDefaultObsStdDevInUnit(1, 8, 1500.0), 0.1f / 1500.0f);
    // The velocity is in the survey unit per second.
    Orv::Platform::Units::SetUnit(Orv::Platform::Units::kFoot);
    // 1500 ft/s are 457.2 m/s, so 0.1 m take about 0.000219 s instead of the 0.0000667 s above.
    EXPECT_FLOAT_EQ(GetDefaultObsStdDevInUnit(1, 8, 1500.0), 0.1f / static_cast<float>(1500.0 * 0.3048));
    // Another type in seconds keeps its default.
    EXPECT_EQ(GetDefaultObsStdDevInUnit(3, 8, 1500.0), 1.0f);
}

// The default is divided by the size of the target unit in the base unit: 0.1 m become 0.328 ft
// and 0.01 bar become 1000 Pa. None of these results depends on the velocity, which stays 0.0.
TEST_F(StdDevInUnit, GroupsConvertFromTheirBaseUnit) {
    // Pitch, 0.05 degrees: in radians converted, in metres unchanged.
    EXPECT_FLOAT_EQ(GetDefaultObsStdDevInUnit(46, 5, 0.0), 0.05f / static_cast<float>(180.0 / std::numbers::pi));
    // Unit 0 does not belong to the angles, so there is no factor to apply and the comparison can
    // be exact.
    EXPECT_EQ(GetDefaultObsStdDevInUnit(46, 0, 0.0), 0.05f);
    // A range of 0.1 m in feet.
    EXPECT_FLOAT_EQ(GetDefaultObsStdDevInUnit(1, 1, 0.0), 0.1f / 0.3048f);
    // A pressure of 0.01 bar in Pascal.
    EXPECT_FLOAT_EQ(GetDefaultObsStdDevInUnit(91, 30, 0.0), 0.01f / 0.00001f);
    // Arc seconds.
    EXPECT_FLOAT_EQ(GetDefaultObsStdDevInUnit(8, 7, 0.0), 0.1f * 3600.0f);
    // Knots, for a speed of 0.1 m/s.
    EXPECT_NEAR(GetDefaultObsStdDevInUnit(56, 24, 0.0), 0.1 * 3600.0 / 1852.0, 1e-6);
}

TEST(ObsTimeRange, StrictlyBetweenAndNeverWithoutADay) {
    const MjdTime first{60000, 0, 100.0};
    const MjdTime second{60001, 0, 50.0};
    // The day has to be compared before the seconds: 86399 is more than the 50 of the end, and 49
    // in the next check is less than the 100 of the start, yet both times lie inside.
    EXPECT_TRUE(IsTimeInsideRange(first, second, MjdTime{60000, 0, 86399.0}));
    EXPECT_TRUE(IsTimeInsideRange(first, second, MjdTime{60001, 0, 49.0}));
    EXPECT_FALSE(IsTimeInsideRange(first, second, first));
    EXPECT_FALSE(IsTimeInsideRange(first, second, second));
    EXPECT_FALSE(IsTimeInsideRange(first, second, MjdTime{59999, 0, 200.0}));
    // A plain comparison would accept this time, as it comes after day 0; a start without a day
    // makes the answer false.
    EXPECT_FALSE(IsTimeInsideRange(MjdTime{0, 0, 0.0}, second, MjdTime{60000, 0, 200.0}));
    EXPECT_FALSE(IsTimeInsideRange(first, second, MjdTime{0, 0, 200.0}));
}

}  // namespace
