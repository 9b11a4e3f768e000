/*
 * Works on wind and ship as vectors, cosine in x and sine in y, so speeds and angles combine by
 * plain subtraction.
 */
#include "foundation/geometry/TrueWind.h"

#include <cmath>

#include "foundation/geometry/AngleNumberHelpers.h"

void ComputeTrueWind(double shipSpeed, double shipCourse, double shipHeading, double offset, double windSpeed,
                     double windAngle, bool relative, double& trueSpeed, double& trueDirection) {
    constexpr double kRadians = 0.017453292519943295;  // pi / 180
    const double a = (relative ? shipHeading - offset + windAngle - offset : shipHeading + windAngle) * kRadians;
    const double c = (relative ? shipCourse : shipCourse + offset) * kRadians;
    // Relative, all angles 0, wind 15, ship 10: x = 5, y = 0, so trueSpeed is 5.
    const double x = std::cos(a) * windSpeed - std::cos(c) * shipSpeed;
    const double y = std::sin(a) * windSpeed - std::sin(c) * shipSpeed;
    trueSpeed = std::sqrt(x * x + y * y);
    trueDirection = Atan2Deg360(y, x);
}
