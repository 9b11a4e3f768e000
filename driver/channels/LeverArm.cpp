/*
 * Computes how far a point at a lever arm moves vertically under two tilts, and applies that to
 * heaves, heights and lengths. InducedHeave is the base: the heave functions use its difference
 * between two attitudes, and the reference pair removes or adds it together with the arm's z. The
 * tilt and slant functions need only the cosines of both angles.
 */
#include "driver/channels/LeverArm.h"

#include <cmath>

namespace {
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
}

double InducedHeave(const LeverArm& arm, double a1, double a2, int order)
{
    const double r = a1 * kDegToRad;
    const double p = a2 * kDegToRad;
    // Taking off z makes the level attitude give 0. With arm (0, 0, 10), a1 = 60 and a2 = 0 the
    // result is 10 * 0.5 - 10 = -5.
    if (order <= 0) return (-std::sin(p) * arm.x + std::cos(p) * arm.z) * std::cos(r) + std::sin(r) * arm.y - arm.z;
    if (order == 1) return (std::sin(r) * arm.y + std::cos(r) * arm.z) * std::cos(p) - std::sin(p) * arm.x - arm.z;
    return 0.0;
}

double HeaveChange(const LeverArm& arm, double a1, double a2, double b1, double b2, int order)
{
    return InducedHeave(arm, a1, a2, order) - InducedHeave(arm, b1, b2, order);
}

double CorrectedHeave(const LeverArm& arm, double a1, double a2, double heave, double b1, double b2,
                      double offset, int order)
{
    return heave - HeaveChange(arm, a1, a2, b1, b2, order) - offset;
}

double HeavePlusChange(const LeverArm& arm, double a1, double a2, double heave, double b1, double b2, int order)
{
    return HeaveChange(arm, a1, a2, b1, b2, order) + heave;
}

double ValueToReference(const LeverArm& arm, double value, bool signFlag, double a1, double a2, int order)
{
    const double s = signFlag ? 1.0 : -1.0;
    if (a1 != 0.0 || a2 != 0.0) value -= s * InducedHeave(arm, a1, a2, order);
    // Applied at level attitude too: value 10 with z = 2 becomes 8 with the flag set and 12 with
    // it clear.
    return value - s * arm.z;
}

double ValueFromReference(const LeverArm& arm, double value, bool signFlag, double a1, double a2, int order)
{
    const double s = signFlag ? 1.0 : -1.0;
    if (a1 != 0.0 || a2 != 0.0) value += s * InducedHeave(arm, a1, a2, order);
    return value + s * arm.z;
}

double TiltChange(double length, double a1, double a2)
{
    if (a1 == 0.0 && a2 == 0.0) return 0.0;
    return length * std::cos(a2 * kDegToRad) * std::cos(a1 * kDegToRad) - length;
}

double TiltChangeDifference(double length, double a1, double a2, double b1, double b2)
{
    return TiltChange(length, a1, a2) - TiltChange(length, b1, b2);
}

double SlantToVertical(double value, bool signFlag, double a1, double a2)
{
    // The sign is applied before the level shortcut, so a clear flag negates the value even when
    // both angles are 0.
    if (!signFlag) value = -value;
    if (a1 == 0.0 && a2 == 0.0) return value;
    return value / std::cos(a2 * kDegToRad) / std::cos(a1 * kDegToRad);
}

double VerticalToSlant(double value, bool signFlag, double a1, double a2)
{
    if (!signFlag) value = -value;
    if (a1 == 0.0 && a2 == 0.0) return value;
    return value * std::cos(a2 * kDegToRad) * std::cos(a1 * kDegToRad);
}
