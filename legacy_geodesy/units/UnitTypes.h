#pragma once
// Unit types: the small integer stored beside every measured value of the
// project's definition records, naming the unit the value is held in.
//
// A unit type's factor is the size of one unit in the base of its quantity:
// survey units for lengths (per second for speeds, per second squared for
// accelerations), degrees for angles (per second for angular rates), bar for
// pressures, seconds for times and 1 for ratios and counts. Lengths and
// angles are taken relative to the unit library's current units, so the same
// stored value converts differently once the survey unit changes.
//
// Codes: 0 Meters, 1 Feet, 2 Lanes, 3 Degrees, 4 Grads, 5 Radians,
// 6 Arc Minutes, 7 Arc Seconds, 8 Seconds, 9 Milliseconds, 10 Cycles,
// 11 Hertz, 12 RPM, 13 Tons / Meter^3, 14 Tons, 15 Meters^3, 16 nanoTesla,
// 17 Degrees / Year, 18 Degrees / Second, 19 Units / Second,
// 20 Meters / Second, 21 Feet / Second, 22 Kilometers / Hour, 23 Miles / Hour,
// 24 Knots, 25 Survey Unit, 26 Other, 27 Bar, 28 Atm, 29 Psi, 30 Pascal,
// 31 Meters / Second^2, 32 Microradians, 33 Percent, 34 Parts-Per-Million,
// 35 Parts-Per-Billion. Any other code is unknown: factor 0, so conversions
// through it leave values unchanged.

#include <cstdint>

// Coordinate kind of a position handed to ConvertPositionUnitType.
inline constexpr int kCoordinateKindGeographic = 0;

// Factor of a unit type; 0 for an unknown code.
double GetUnitTypeFactor(int unitType);

// 1 when the codes are equal; 0 when either factor is not positive; else
// factor(from) / factor(to).
double GetUnitTypeRatio(int fromType, int toType);

// The unit library's constant for a unit type (metres, degrees and the
// metric per-second units 1; feet, grads and feet per second 2; radians 4;
// arc minutes 5; arc seconds 6; miles per hour 11; knots 13; units per
// second and the survey unit the library's current constant; others 14).
int UnitTypeToUnitConstant(int unitType);

// x converted through the two factors: unchanged when the codes are equal;
// multiplied by factor(from) unless that is 0, then divided by factor(to)
// unless that is 0. Nothing checks that both measure the same quantity.
double ConvertUnitTypeValue(double x, int fromType, int toType);

// In place: multiplies the values by factor(from) / factor(to) and, when
// `decimals` is 0 or more, rounds them to that many decimals (half away from
// zero). Nothing happens when the codes are equal, a factor is not positive,
// or the ratio is exactly 0 or 1 (the values are then not rounded either).
void ConvertUnitTypeVector(double values[3], int fromType, int toType, int decimals);
void ConvertUnitTypeScalar(double& value, int fromType, int toType, int decimals);

// A position (x, y, height) of the given coordinate kind. Geographic
// positions (kind 0) keep degrees in x and y, turned into radians when
// `angularType` is 5 (Radians); only the height changes unit. Any other kind
// converts all three as ConvertUnitTypeVector.
void ConvertPositionUnitType(double position[3], int coordinateKind, int fromType, int toType,
                             int angularType, int decimals);
