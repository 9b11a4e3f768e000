#pragma once
// Vertical displacement of a point at a lever arm (x, y, z in metres) caused
// by two tilt angles, and the heave and height corrections built from it.
//
// Angles are degrees. Every function takes its two angles a1 and a2 in this
// order; the motion rings pass pitch as a1 and roll as a2. `order` selects
// the rotation order of the formulas: 0 or negative the first, 1 the second,
// any other gives no displacement.

struct LeverArm {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    bool IsZero() const { return x == 0.0 && y == 0.0 && z == 0.0; }
};

// Order <= 0: (-sin a2 x + cos a2 z) cos a1 + sin a1 y - z;
// order 1:    (sin a1 y + cos a1 z) cos a2 - sin a2 x - z.
double InducedHeave(const LeverArm& arm, double a1, double a2, int order);
// InducedHeave at (a1, a2) less InducedHeave at (b1, b2).
double HeaveChange(const LeverArm& arm, double a1, double a2, double b1, double b2, int order);
// heave - HeaveChange - offset.
double CorrectedHeave(const LeverArm& arm, double a1, double a2, double heave, double b1, double b2,
                      double offset, int order);
// HeaveChange + heave.
double HeavePlusChange(const LeverArm& arm, double a1, double a2, double heave, double b1, double b2, int order);
// With s = +1 for a set sign flag, else -1: the induced heave times s is
// taken off (when an angle is not 0), then z times s.
double ValueToReference(const LeverArm& arm, double value, bool signFlag, double a1, double a2, int order);
// The inverse: both added.
double ValueFromReference(const LeverArm& arm, double value, bool signFlag, double a1, double a2, int order);
// length cos a2 cos a1 - length; 0 when both angles are 0.
double TiltChange(double length, double a1, double a2);
double TiltChangeDifference(double length, double a1, double a2, double b1, double b2);
// Negated when the flag is clear; divided (multiplied) by cos a2 and cos a1
// unless both angles are 0.
double SlantToVertical(double value, bool signFlag, double a1, double a2);
double VerticalToSlant(double value, bool signFlag, double a1, double a2);
