#include "geo2/grids/DmsAngle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Orv::geo2::dms_angle;
using Orv::geo2::dms_pair;

TEST(DmsAngle, FromDegrees) {
    struct Case {
        double angle;
        dms_angle expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        // 12 + 33/64 degrees, exact in binary: 12° 30' 56.25"
        {12.515625, {12, 12.515625, 30, 30.9375, 56, 56.25, false}},
        {-12.515625, {12, 12.515625, 30, 30.9375, 56, 56.25, true}},
        // 12.5125 is 12.51249999... as a double: truncated, not rounded, to 44.999999"
        {12.5125, {12, 12.5125, 30, 30.74999998333333, 44, 44.999999, false}},
        {0.0, {0, 0.0, 0, 0.0, 0, 0.0, false}},
        // Near zero: negative only below -1e-10.
        {-1e-11, {0, 1e-11, 0, 0.0, 0, 0.0, false}},
        {-2e-10, {0, 2e-10, 0, 0.0, 0, 0.0, true}},
        // Truncated to the microsecond of arc: 1 µas is 1/3600e6 degree.
        {1.0 / 3600.0, {0, 1.0 / 3600.0, 0, 1.0 / 60.0, 1, 1.0, false}},
        {-2147483647.5, {2147483647, 2147483647.5, 30, 30.0, 0, 0.0, true}},
        // Angles a file may bring that have no split form: the all-zero angle.
        {std::nan(""), {}},
        {inf, {}},
        {-inf, {}},
        {1e12, {}},
        {-1e12, {}},
        {2147483648.0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle);
        const dms_angle d = dms_angle::from_degrees(c.angle);
        EXPECT_EQ(d.degrees, c.expected.degrees);
        EXPECT_DOUBLE_EQ(d.decimal_degrees, c.expected.decimal_degrees);
        EXPECT_EQ(d.minutes, c.expected.minutes);
        EXPECT_NEAR(d.decimal_minutes, c.expected.decimal_minutes, 1e-9);
        EXPECT_EQ(d.seconds, c.expected.seconds);
        EXPECT_NEAR(d.decimal_seconds, c.expected.decimal_seconds, 1e-9);
        EXPECT_EQ(d.negative, c.expected.negative);
    }
}

TEST(DmsAngle, PairIsLongitudeThenLatitude) {
    const dms_pair p(-3.5, 51.25);
    EXPECT_EQ(p.longitude, dms_angle::from_degrees(-3.5));
    EXPECT_EQ(p.latitude, dms_angle::from_degrees(51.25));
    const dms_pair q(Orv::vertex<double>{-3.5, 51.25, 99.0});
    EXPECT_EQ(q.longitude, p.longitude);
    EXPECT_EQ(q.latitude, p.latitude);
    EXPECT_TRUE(q.longitude.negative);
    EXPECT_EQ(q.latitude.minutes, 15);
}

}  // namespace
