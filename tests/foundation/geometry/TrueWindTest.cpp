#include <gtest/gtest.h>

#include "foundation/geometry/TrueWind.h"

TEST(TrueWind, ComputeTrueWind) {
    struct Case {
        double shipSpeed, course, heading, offset, windSpeed, angle;
        bool relative;
        double speed, direction;
    };
    const Case cases[] = {
        // A ship making 10 knots into a 10-knot head wind of its own making: calm.
        {10, 0, 0, 0, 10, 0, true, 0, 0},
        // At rest the true wind is the measured wind, turned by the heading.
        {0, 0, 90, 0, 12, 45, false, 12, 135},
        {0, 0, 90, 0, 12, 45, true, 12, 135},
        // Offsets: twice on the angle with the flag, once on the course without.
        {0, 0, 90, 10, 12, 45, true, 12, 115},
        {5, 0, 90, 90, 0, 0, false, 5, 270},
        // Beam wind while moving north: the wind vector less the ship's.
        {3, 0, 0, 0, 4, 90, false, 5, 126.86989764584402},
    };
    for (const Case& c : cases) {
        double speed = -1, direction = -1;
        ComputeTrueWind(c.shipSpeed, c.course, c.heading, c.offset, c.windSpeed, c.angle, c.relative, speed,
                        direction);
        EXPECT_NEAR(speed, c.speed, 1e-9) << c.heading << " " << c.angle;
        EXPECT_NEAR(direction, c.direction, 1e-9) << c.heading << " " << c.angle;
    }
}
