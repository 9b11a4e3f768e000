/*
 * Checks the lever arm functions against formulas written out by hand, with angles in degrees.
 * Induced heave comes first because the later tests use it to build their expected values. Pairs
 * of opposite conversions are also run one after the other, which must give back the starting
 * value up to its sign convention.
 */
#include "driver/channels/LeverArm.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
const double kDeg = 3.14159265358979323846 / 180.0;
}

TEST(LeverArm, InducedHeaveByOrder)
{
    const LeverArm arm{1.5, -2.0, 3.0};
    // A level arm induces exactly no heave in any order, so this can compare without a tolerance.
    for (int order : {-1, 0, 1, 2}) EXPECT_EQ(InducedHeave(arm, 0.0, 0.0, order), 0.0) << order;
    EXPECT_EQ(InducedHeave(arm, 10.0, 5.0, 2), 0.0);

    // Written out from the two rotation orders with a1 = 10, a2 = 5 degrees.
    const double c1 = std::cos(10 * kDeg), s1 = std::sin(10 * kDeg);
    const double c2 = std::cos(5 * kDeg), s2 = std::sin(5 * kDeg);
    const double first = (-s2 * 1.5 + c2 * 3.0) * c1 + s1 * -2.0 - 3.0;
    // The two orders give about -0.5329 and -0.5335, a gap far above the 1e-12 tolerance, so a
    // swapped order cannot pass. Order -3 behaves as 0, while 2 yields zero even with tilt.
    const double second = (s1 * -2.0 + c1 * 3.0) * c2 - s2 * 1.5 - 3.0;
    EXPECT_NEAR(InducedHeave(arm, 10.0, 5.0, 0), first, 1e-12);
    EXPECT_NEAR(InducedHeave(arm, 10.0, 5.0, -3), first, 1e-12);
    EXPECT_NEAR(InducedHeave(arm, 10.0, 5.0, 1), second, 1e-12);
    EXPECT_GT(std::fabs(first - second), 1e-6);  // the orders really differ

    // A forward arm tilted by a2 alone: -x sin a2.
    EXPECT_NEAR(InducedHeave(LeverArm{10.0, 0.0, 0.0}, 0.0, 30.0, 0), -5.0, 1e-12);
}

TEST(LeverArm, HeaveCorrections)
{
    const LeverArm arm{2.0, 1.0, -0.5};
    const double h = InducedHeave(arm, 4.0, -3.0, 0) - InducedHeave(arm, 1.0, 0.5, 0);
    EXPECT_NEAR(HeaveChange(arm, 4.0, -3.0, 1.0, 0.5, 0), h, 1e-15);
    // The change since the reference angles and the reference heave 0.1 are both subtracted;
    // HeavePlusChange adds the change instead.
    EXPECT_NEAR(CorrectedHeave(arm, 4.0, -3.0, 0.7, 1.0, 0.5, 0.1, 0), 0.7 - h - 0.1, 1e-15);
    EXPECT_NEAR(HeavePlusChange(arm, 4.0, -3.0, 0.7, 1.0, 0.5, 0), h + 0.7, 1e-15);
    EXPECT_EQ(HeaveChange(arm, 4.0, -3.0, 4.0, -3.0, 0), 0.0);
}

TEST(LeverArm, ValuesToAndFromTheReference)
{
    const LeverArm arm{1.0, 2.0, 4.0};
    // Without angles only z is applied, with the sign of the flag.
    EXPECT_EQ(ValueToReference(arm, 10.0, true, 0.0, 0.0, 0), 6.0);
    // With z = 4, a true flag gives 10 - 4 = 6 and a false one 10 + 4 = 14.
    EXPECT_EQ(ValueToReference(arm, 10.0, false, 0.0, 0.0, 0), 14.0);
    EXPECT_EQ(ValueFromReference(arm, 6.0, true, 0.0, 0.0, 0), 10.0);
    const double h = InducedHeave(arm, 3.0, 7.0, 1);
    EXPECT_NEAR(ValueToReference(arm, 10.0, true, 3.0, 7.0, 1), 10.0 - h - 4.0, 1e-12);
    for (bool flag : {true, false})
        EXPECT_NEAR(ValueFromReference(arm, ValueToReference(arm, 10.0, flag, 3.0, 7.0, 1), flag, 3.0, 7.0, 1), 10.0,
                    1e-12);
}

TEST(LeverArm, TiltAndSlant)
{
    EXPECT_EQ(TiltChange(10.0, 0.0, 0.0), 0.0);
    EXPECT_NEAR(TiltChange(10.0, 60.0, 0.0), -5.0, 1e-12);
    EXPECT_NEAR(TiltChange(10.0, 0.0, 60.0), -5.0, 1e-12);
    EXPECT_NEAR(TiltChangeDifference(10.0, 60.0, 0.0, 0.0, 0.0), -5.0, 1e-12);
    // Both angle pairs shorten 10 by 5, since cos 60 is one half, so their difference vanishes.
    EXPECT_NEAR(TiltChangeDifference(10.0, 60.0, 0.0, 0.0, 60.0), 0.0, 1e-12);

    EXPECT_EQ(SlantToVertical(5.0, true, 0.0, 0.0), 5.0);
    EXPECT_EQ(SlantToVertical(5.0, false, 0.0, 0.0), -5.0);
    // Going to the vertical divides by the cosines, 5 / 0.5 = 10; going back multiplies. A false
    // flag flips the sign, hence -3 below.
    EXPECT_NEAR(SlantToVertical(5.0, true, 60.0, 0.0), 10.0, 1e-12);
    EXPECT_NEAR(VerticalToSlant(10.0, true, 60.0, 0.0), 5.0, 1e-12);
    EXPECT_NEAR(VerticalToSlant(SlantToVertical(3.0, false, 20.0, 10.0), true, 20.0, 10.0), -3.0, 1e-12);
}
