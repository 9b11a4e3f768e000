#pragma once
// True wind from the relative wind that a ship's anemometer measures.

// Angles in degrees, speeds in one unit. With `relative`, the wind angle is
// taken against the heading corrected by the offset twice (a = heading -
// offset + angle - offset) and the ship moves along its course; without it,
// a = heading + angle and the ship moves along course + offset. The true wind
// is the wind vector (cos a, sin a) * windSpeed less the ship's vector:
// trueSpeed is its length, trueDirection its angle by Atan2Deg360 (y, x).
void ComputeTrueWind(double shipSpeed, double shipCourse, double shipHeading, double offset, double windSpeed,
                     double windAngle, bool relative, double& trueSpeed, double& trueDirection);
