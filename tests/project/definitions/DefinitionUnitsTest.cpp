/*
 * Checks how gaps in observation and node definitions are filled and how both are converted
 * between units. The fixture makes a foot-based survey unit current before each test and sets
 * another one afterwards, so the expected figures rest on process-wide state. Two helpers build
 * definitions with known numbers, and the tests compare the results with constants or with ratios
 * from the unit library. Lengths, angles and travel times follow different rules, which the cases
 * keep apart.
 */
#include "project/definitions/DefinitionUnits.h"

#include "legacy_geodesy_base/units/UnitTypes.h"
#include "platform/units/UnitLibrary.h"
#include "project/definitions/ObsTypeDefaults.h"

#include <gtest/gtest.h>

#include <cmath>

namespace U = Orv::Platform::Units;

namespace {

constexpr int kMeters = 0, kFeet = 1, kDegrees = 3, kRadians = 5, kSeconds = 8, kMilliseconds = 9, kSurvey = 25;

// A survey unit other than metres, so that the survey unit is a unit of its own.
class DefinitionUnitsTest : public ::testing::Test {
protected:
    // The factor is about 0.3048006 metres, so a value left in metres by mistake cannot pass for a
    // converted one.
    void SetUp() override { U::SetUnit("US Survey Foot", 1200.0 / 3937.0, 1); }
    // The current unit outlives the fixture, so leaving the survey foot set would change the
    // results of later tests.
    void TearDown() override { U::SetUnit(1); }
};

// The velocity of 1500 differs on purpose from the default of 1485, so a result shows which of the
// two was used.
sObsDef Obs(std::int32_t type, std::int32_t unit) {
    sObsDef d{};
    d.id = 1;
    d.type = type;
    d.unit = unit;
    d.nodeId = 11;
    d.velocity = 1500.0;
    return d;
}

// With unitsSet at 1 the unit and kind count as chosen. The three sigmas differ, so a mix-up
// between axes would show.
sNodeDef Node(std::uint8_t kind, std::uint8_t unit) {
    sNodeDef n{};
    n.id = 11;
    n.unitsSet = 1;
    n.unit = unit;
    n.coordinateKind = kind;
    n.x = 5.25;
    n.y = 52.5;
    n.z = 10.0;
    n.sigmaX = 1.0F;
    n.sigmaY = 2.0F;
    n.sigmaZ = 3.0F;
    return n;
}

TEST_F(DefinitionUnitsTest, CompletingAnObservationDefinition) {
    EXPECT_EQ(CompleteObsDefinitionDefaults(nullptr, true), 0);
    sObsDef set = Obs(1, kFeet);
    set.stdDev = 0.7F;
    set.scale = 2.0;
    set.refNodeId = 12;
    ASSERT_EQ(CompleteObsDefinitionDefaults(&set, true), 1);
    EXPECT_EQ(set.stdDev, 0.7F);
    EXPECT_EQ(set.scale, 2.0);
    EXPECT_EQ(set.refNodeId, 12);

    sObsDef empty = Obs(1, kFeet);
    ASSERT_EQ(CompleteObsDefinitionDefaults(&empty, false), 1);
    EXPECT_EQ(empty.stdDev, 0.0F);  // not asked for
    // A zero scale or reference node counts as not given: the scale becomes the unit's factor and
    // the reference becomes the definition's own node, 11.
    EXPECT_EQ(empty.scale, GetUnitTypeFactor(kFeet));
    EXPECT_EQ(empty.refNodeId, 11);
    CompleteObsDefinitionDefaults(&empty, true);
    EXPECT_EQ(empty.stdDev, GetDefaultObsStdDevInUnit(1, kFeet, empty.velocity));

    // A range in time: the default sound velocity for the deviation, the
    // definition's own for the scale.
    for (int unit : {kSeconds, kMilliseconds}) {
        sObsDef r = Obs(1, unit);
        CompleteObsDefinitionDefaults(&r, true);
        const float b = GetDefaultObsStdDev(1);
        EXPECT_FLOAT_EQ(r.stdDev, unit == kSeconds ? b / 1485.0F : b / 1485.0F * 1000.0F);
        EXPECT_DOUBLE_EQ(r.scale, GetUnitTypeFactor(unit) * 1500.0);
    }
}

TEST_F(DefinitionUnitsTest, ObservationUnitFactor) {
    EXPECT_DOUBLE_EQ(GetObsUnitFactor(Obs(1, kSeconds), false, false), 1500.0);
    // One millisecond at 1500 metres per second is 0.001 * 1500 = 1.5 metres.
    EXPECT_DOUBLE_EQ(GetObsUnitFactor(Obs(1, kMilliseconds), false, false), 1.5);
    EXPECT_DOUBLE_EQ(GetObsUnitFactor(Obs(3, kSeconds), false, false), 1.0);  // not a range
    // The first flag multiplies the unit's own factor by the size of the survey unit in metres.
    // For the survey unit itself, below, that size is the whole factor.
    EXPECT_DOUBLE_EQ(GetObsUnitFactor(Obs(1, kFeet), true, false), GetUnitTypeFactor(kFeet) * U::UnitsToMeters(1.0));
    EXPECT_DOUBLE_EQ(GetObsUnitFactor(Obs(1, kSurvey), true, false), U::UnitsToMeters(1.0));
    EXPECT_DOUBLE_EQ(GetObsUnitFactor(Obs(8, kDegrees), false, true), 0.017453292519943295);
    EXPECT_DOUBLE_EQ(GetObsUnitFactor(Obs(8, kDegrees), true, false), 1.0);  // an angle is no length
}

TEST_F(DefinitionUnitsTest, ObservationDefinitionInTheWantedUnit) {
    sObsDef fields = Obs(1, kMeters);
    fields.scale = 1.0;
    fields.offset = 2.0;
    fields.offset2 = 3.0;
    fields.quadratic = 4.0;
    fields.stdDev = 0.5F;
    for (int wanted : {kFeet, kSurvey}) {
        SCOPED_TRACE(wanted);
        // For the survey foot r is 3937 / 1200, about 3.28083, so the offset of 2 becomes about
        // 6.56. The quadratic term takes r twice, and 4 becomes about 43.06.
        const double r = ConvertUnitTypeValue(1.0, kMeters, wanted);
        const sObsDef d = InitObsDefinition(fields, wanted);
        EXPECT_EQ(d.unit, wanted);
        EXPECT_DOUBLE_EQ(d.scale, r);
        EXPECT_DOUBLE_EQ(d.offset, 2.0 * r);
        EXPECT_DOUBLE_EQ(d.offset2, 3.0 * r);
        EXPECT_DOUBLE_EQ(d.quadratic, 4.0 * r * r);
        // The comparison is exact, so the ratio must be narrowed to float before it multiplies the
        // deviation. Narrowing the product instead could change the last bit.
        EXPECT_EQ(d.stdDev, 0.5F * static_cast<float>(r));
    }
    EXPECT_EQ(InitObsDefinition(fields, kMeters).offset, 2.0);
    // These two types keep their unit and values even when feet are asked for.
    for (std::int32_t type : {89, 110}) {
        sObsDef never = fields;
        never.type = type;
        const sObsDef d = InitObsDefinition(never, kFeet);
        EXPECT_EQ(d.unit, kMeters);
        EXPECT_EQ(d.offset, 2.0);
    }
}

TEST_F(DefinitionUnitsTest, NodeUnitsAndCoordinates) {
    EXPECT_EQ(SetDefaultNodeUnits(nullptr), 0);
    sNodeDef bare{};
    ASSERT_EQ(SetDefaultNodeUnits(&bare), 1);
    EXPECT_EQ(bare.unitsSet, 1);
    EXPECT_EQ(bare.unit, kSurvey);
    EXPECT_EQ(bare.coordinateKind, 2);
    sNodeDef set = Node(0, kFeet);
    SetDefaultNodeUnits(&set);
    EXPECT_EQ(set.unit, kFeet);
    EXPECT_EQ(set.coordinateKind, 0);

    const double r = ConvertUnitTypeValue(1.0, kMeters, kFeet);
    // Kind 0 holds angles in x and y, which must not be scaled as lengths. The height and the
    // sigmas are lengths and take the ratio, sigmaX included.
    const sNodeDef geographic = InitNodeDefinition(Node(0, kMeters), kFeet);
    EXPECT_EQ(geographic.unit, kFeet);
    EXPECT_EQ(geographic.x, 5.25);
    EXPECT_EQ(geographic.y, 52.5);
    EXPECT_DOUBLE_EQ(geographic.z, 10.0 * r);
    EXPECT_FLOAT_EQ(geographic.sigmaX, static_cast<float>(r));
    EXPECT_FLOAT_EQ(geographic.sigmaZ, static_cast<float>(3.0 * r));
    // In kind 1 all three axes are lengths, so x and y are converted too.
    const sNodeDef grid = InitNodeDefinition(Node(1, kMeters), kFeet);
    EXPECT_DOUBLE_EQ(grid.x, 5.25 * r);
    EXPECT_DOUBLE_EQ(grid.y, 52.5 * r);

    for (int unit : {kMeters, kFeet, kSurvey}) {
        SCOPED_TRACE(unit);
        double xyz[3];
        GetNodeCoordinatesInSurveyUnit(xyz, Node(1, static_cast<std::uint8_t>(unit)));
        const double s = ConvertUnitTypeValue(1.0, unit, kSurvey);
        EXPECT_DOUBLE_EQ(xyz[0], 5.25 * s);
        EXPECT_DOUBLE_EQ(xyz[2], 10.0 * s);
        for (int wanted : {kMeters, kFeet, kSurvey}) {
            const double w = ConvertUnitTypeValue(1.0, unit, wanted);
            GetNodeCoordinatesInUnit(xyz, Node(1, static_cast<std::uint8_t>(unit)), wanted, kDegrees);
            EXPECT_DOUBLE_EQ(xyz[1], 52.5 * w);
            // In radians 5.25 degrees is about 0.09163, while z still follows the length unit.
            GetNodeCoordinatesInUnit(xyz, Node(0, static_cast<std::uint8_t>(unit)), wanted, kRadians);
            EXPECT_DOUBLE_EQ(xyz[2], 10.0 * w);
            // Geographic: the stored degrees stay unless another unit is asked for.
            EXPECT_DOUBLE_EQ(xyz[0], wanted == unit ? 5.25 : 5.25 * 0.017453292519943295);
        }
    }
}

}  // namespace
