/*
 * Converts measured values between the project's unit codes by way of a factor table.
 * GetUnitTypeFactor is the single source of unit sizes, and the conversions combine two of its
 * results as from divided by to. Lengths, speeds and angles go through the unit library, so a
 * factor holds only while the library's current units stay the same and should not be cached
 * across a change. The in-place forms share InPlaceRatio and Scale, which keeps their skip and
 * rounding rules identical; ConvertUnitTypeValue applies each factor separately and never rounds.
 */
#include "legacy_geodesy/units/UnitTypes.h"

#include "platform/units/UnitLibrary.h"

#include <cmath>

namespace U = Orv::Platform::Units;

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;

// Half away from zero; 2 decimals use the exact factor 100; never gives -0.
double RoundToDecimals(double x, int decimals) {
    // Works on the magnitude so that negative values round like positive ones: -0.125 at 2
    // decimals gives 12.5 + 0.5, floor 13, then -0.13. A value such as -0.004 floors to 0 and
    // returns early, before copysign could produce -0.
    const double f = decimals == 2 ? 100.0 : std::pow(10.0, decimals);
    const double r = std::floor(std::fabs(x) * f + 0.5);
    if (r == 0.0) return 0.0;
    return std::copysign(r / f, x);
}

// The conversion step shared by the in-place forms: the ratio to apply, or 0
// when the values are to be left alone.
double InPlaceRatio(int fromType, int toType) {
    if (fromType == toType) return 0.0;
    const double from = GetUnitTypeFactor(fromType);
    const double to = GetUnitTypeFactor(toType);
    // The negated comparisons also reject a NaN factor, which a plain test for <= 0 would let
    // through.
    if (!(from > 0.0) || !(to > 0.0)) return 0.0;
    const double r = from / to;
    return r == 1.0 ? 0.0 : r;
}

void Scale(double& value, double ratio, int decimals) {
    value *= ratio;
    // A negative count of decimals keeps full precision.
    if (decimals >= 0) value = RoundToDecimals(value, decimals);
}

}  // namespace

double GetUnitTypeFactor(int unitType) {
    switch (unitType) {
        case 0: return U::MetersToUnits(1.0);
        case 1: return U::FeetToUnits(1.0);
        case 2: return 1.0;
        case 3: return U::AngUnitsToDegrees(1.0, U::kDegree);
        case 4: return U::AngUnitsToDegrees(1.0, U::kGrad);
        case 5: return U::AngUnitsToDegrees(1.0, U::kRadian);
        case 6: return U::AngUnitsToDegrees(1.0, U::kArcMinute);
        case 7: return U::AngUnitsToDegrees(1.0, U::kArcSecond);
        case 8: return 1.0;
        case 9: return 0.001;
        case 10: return 1.0;
        case 11: return 1.0;
        // One turn per minute is 1/60 revolution per second, that is 6 degrees per second.
        case 12: return U::AngUnitsToDegrees(0.016666666666666666, U::kRevolution);
        // A cubic metre holds the cube of the survey units in a metre, so a density scales with
        // the inverse cube and the volume of code 15 with the cube itself.
        case 13: return std::pow(U::MetersToUnits(1.0), -3.0);
        case 14: return 1.0;
        case 15: return std::pow(U::MetersToUnits(1.0), 3.0);
        case 16: return 1.0;
        // One degree per year of 365.2425 days.
        case 17: return U::AngUnitsToDegrees(3.168873850681143e-08, U::kDegree);
        case 18: return U::AngUnitsToDegrees(1.0, U::kDegree);
        case 19: return 1.0;
        case 20: return U::MetersToUnits(1.0);
        case 21: return U::FeetToUnits(1.0);
        case 22: return U::KphToUnits(1.0);
        case 23: return U::MphToUnits(1.0);
        case 24: return U::KnotsToUnits(1.0);
        case 25: return 1.0;
        case 26: return 1.0;
        case 27: return 1.0;
        case 28: return 1.01325;
        case 29: return 0.06894757;
        case 30: return 0.00001;
        case 31: return U::MetersToUnits(1.0);
        case 32: return U::AngUnitsToDegrees(0.000001, U::kRadian);
        case 33: return 0.01;
        case 34: return 0.000001;
        case 35: return 0.000000001;
        default: return 0.0;
    }
}

double GetUnitTypeRatio(int fromType, int toType) {
    // Equal codes give 1 even when the code is unknown, so a result of 1 does not prove that the
    // code is valid.
    if (fromType == toType) return 1.0;
    const double from = GetUnitTypeFactor(fromType);
    const double to = GetUnitTypeFactor(toType);
    if (!(from > 0.0) || !(to > 0.0)) return 0.0;
    return from / to;
}

int UnitTypeToUnitConstant(int unitType) {
    switch (unitType) {
        case 0: case 3: case 18: case 20: case 31: return U::kMetre;
        case 1: case 4: case 21: return U::kFoot;
        case 5: return U::kRadian;
        case 6: return U::kArcMinute;
        case 7: return U::kArcSecond;
        case 23: return U::kMilesPerHour;
        case 24: return U::kKnot;
        // These two follow the library's current unit at the time of the call.
        case 19: case 25: return U::GetUnitConstant();
        default: return U::kNoUnit;
    }
}

double ConvertUnitTypeValue(double x, int fromType, int toType) {
    if (fromType == toType) return x;
    const double from = GetUnitTypeFactor(fromType);
    // Each factor is skipped on its own, so one unknown code still leaves the other applied: 5
    // from code 99 to code 9 becomes 5 / 0.001 = 5000, where the in-place forms would leave 5.
    if (from != 0.0) x *= from;
    const double to = GetUnitTypeFactor(toType);
    if (to != 0.0) x /= to;
    return x;
}

void ConvertUnitTypeVector(double values[3], int fromType, int toType, int decimals) {
    const double r = InPlaceRatio(fromType, toType);
    if (r == 0.0) return;
    for (int i = 0; i < 3; ++i) Scale(values[i], r, decimals);
}

void ConvertUnitTypeScalar(double& value, int fromType, int toType, int decimals) {
    const double r = InPlaceRatio(fromType, toType);
    if (r == 0.0) return;
    Scale(value, r, decimals);
}

void ConvertPositionUnitType(double position[3], int coordinateKind, int fromType, int toType,
                             int angularType, int decimals) {
    if (coordinateKind == kCoordinateKindGeographic) {
        // Latitude and longitude are never rounded; `decimals` reaches only the height. The input
        // must be in degrees, because a second call would scale the angles again.
        if (angularType == 5) {
            position[0] *= kDegreesToRadians;
            position[1] *= kDegreesToRadians;
        }
        ConvertUnitTypeScalar(position[2], fromType, toType, decimals);
        return;
    }
    ConvertUnitTypeVector(position, fromType, toType, decimals);
}
