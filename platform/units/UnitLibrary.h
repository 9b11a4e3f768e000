#pragma once
// The unit library: the project's current linear unit (the survey unit) and
// current angular unit, conversions between them and metres, feet, km/h, mph
// and knots, and the names of the predefined units.
//
// The state is process-wide, as the shared library it replaces kept it; it is
// guarded by a mutex so that a stray call from another thread cannot tear it.
// Tests restore the defaults with ResetUnitLibrary().
//
// Unit constants (the library's own numbering):
//   1  metre (linear) or degree (angular)     2  international foot or grad
//   4  radian      5  arc minute      6  arc second
//   7  revolution (360 degrees; the angle unit of the RPM factor)
//   11 miles per hour     13 knot     14 no library unit
//   15 the user-defined linear unit last made current by SetUnit(name, ...)
// Defaults: the survey unit is the metre, the angular unit the degree.

#include <string>

namespace Orv::Platform::Units {

inline constexpr int kMetre = 1;
inline constexpr int kDegree = 1;
inline constexpr int kFoot = 2;
inline constexpr int kGrad = 2;
inline constexpr int kRadian = 4;
inline constexpr int kArcMinute = 5;
inline constexpr int kArcSecond = 6;
inline constexpr int kRevolution = 7;
inline constexpr int kMilesPerHour = 11;
inline constexpr int kKnot = 13;
inline constexpr int kNoUnit = 14;
inline constexpr int kUserUnit = 15;

// Back to the defaults (metre, degree, no user unit).
void ResetUnitLibrary();

// Makes the named unit with `metresPerUnit` the current linear unit. When the
// factor is that of a predefined unit, that unit (with its own name) becomes
// current; otherwise a user unit of that name. A factor that is not a finite
// positive number leaves the current unit unchanged. `flags` is accepted for
// the library's signature; no value changes the effect.
void SetUnit(const std::string& name, double metresPerUnit, int flags);
// Makes a predefined linear unit (1 or 2) current; other constants are ignored.
void SetUnit(int unitConstant);
// Sets the current angular unit (1, 2, 4, 5, 6 or 7); other constants are ignored.
void SetAngUnit(int unitConstant);
int GetAngUnit();

// Metres per current survey unit.
double GetConvToMeters();
// Metres per unit of a linear unit constant (1, 2 or 15); 0 for other constants.
double GetConvToMeters(int unitConstant);
// True when two metres-per-unit factors denote the same unit (relative 1e-9).
bool CompareConvToMeters(double a, double b);

// Constant of the current survey unit.
int GetUnitConstant();
// Constant of the linear unit with that factor: 1, 2, 15 for the current user
// unit, else 14.
int GetUnitConstant(double metresPerUnit);

// Name and abbreviation of the survey unit, and of a unit constant (linear
// units 1, 2 and 15; "" for other constants).
std::string GetUnitName();
std::string GetUnitName(int unitConstant);
std::string GetUnitAbbr();
std::string GetUnitAbbr(int unitConstant);
// The same abbreviation under the name some callers use.
inline std::string GetUnitShort(int unitConstant) { return GetUnitAbbr(unitConstant); }

// Lengths between metres or feet and survey units.
double MetersToUnits(double metres);
double UnitsToMeters(double units);
double FeetToUnits(double feet);
double UnitsToFeet(double units);

// Speeds between km/h, mph or knots and survey units per second.
double KphToUnits(double kph);
double UnitsToKph(double unitsPerSecond);
double MphToUnits(double mph);
double UnitsToMph(double unitsPerSecond);
double KnotsToUnits(double knots);
double UnitsToKnots(double unitsPerSecond);

// Angles in a given angle unit to degrees or radians and back. Unit 1 is the
// degree itself; an unknown unit leaves the value as if it were degrees.
double AngUnitsToDegrees(double value, int unitConstant);
double DegreesToAngUnits(double degrees, int unitConstant);
double AngUnitsToRadians(double value, int unitConstant);
double RadiansToAngUnits(double radians, int unitConstant);

}  // namespace Orv::Platform::Units
