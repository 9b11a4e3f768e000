#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/geometry/AngleNumberHelpers.h"

TEST(AngleNumberHelpers, TestFlagAndSetFlag) {
    EXPECT_TRUE(TestFlag(0, 0));
    EXPECT_FALSE(TestFlag(0, 4));
    EXPECT_FALSE(TestFlag(4, 0));
    EXPECT_TRUE(TestFlag(0x7, 0x5));
    EXPECT_FALSE(TestFlag(0x4, 0x5));

    std::uint32_t u = 0x10;
    SetFlagUInt(u, 0x3, true);
    EXPECT_EQ(u, 0x13u);
    SetFlagUInt(u, 0x11, false);
    EXPECT_EQ(u, 0x2u);
    std::int32_t i = -1;
    SetFlagInt(i, 1, false);
    EXPECT_EQ(i, -2);
}

TEST(AngleNumberHelpers, SplitDegreesDms) {
    int deg = -1, min = -1;
    double sec = -1;
    char hemi = 0;
    SplitDegreesDms(-0.5, true, deg, min, sec, hemi);
    EXPECT_EQ(deg, 0);
    EXPECT_EQ(min, 30);
    EXPECT_NEAR(sec, 0.0, 1e-9);
    EXPECT_EQ(hemi, 'S');

    SplitDegreesDms(12.5125, false, deg, min, sec, hemi);
    EXPECT_EQ(deg, 12);
    EXPECT_EQ(min, 30);
    EXPECT_NEAR(sec, 45.0, 1e-8);
    EXPECT_EQ(hemi, 'E');

    SplitDegreesDms(-179.0, false, deg, min, sec, hemi);
    EXPECT_EQ(deg, 179);
    EXPECT_EQ(hemi, 'W');

    SplitDegreesDms(0.0, true, deg, min, sec, hemi);
    EXPECT_EQ(hemi, 'N');

    // Values no caller should pass still give defined parts.
    SplitDegreesDms(std::numeric_limits<double>::quiet_NaN(), true, deg, min, sec, hemi);
    EXPECT_EQ(deg, 0);
    EXPECT_EQ(min, 0);
    SplitDegreesDms(1e300, true, deg, min, sec, hemi);
    EXPECT_EQ(deg, std::numeric_limits<int>::max());
}

TEST(AngleNumberHelpers, Atan2Deg360) {
    EXPECT_EQ(Atan2Deg360(0, 0), 0.0);
    EXPECT_EQ(Atan2Deg360(-0.0, -0.0), 0.0);
    EXPECT_NEAR(Atan2Deg360(0, -1), 180.0, 1e-12);
    EXPECT_NEAR(Atan2Deg360(-1, 0), 270.0, 1e-12);
    EXPECT_NEAR(Atan2Deg360(1, 1), 45.0, 1e-12);
    EXPECT_EQ(Atan2Deg360(-1e-14, 1), 0.0) << "within 1e-10 of a full turn";
    const double a = Atan2Deg360(-1e-9, 1);
    EXPECT_GT(a, 359.0);
    EXPECT_LT(a, 360.0);
}
