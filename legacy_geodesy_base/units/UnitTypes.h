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
// 35 Parts-Per-Billion. Any other code is unknown: factor 0 (so conversions
// through it leave values unchanged), name "???", abbreviation "?".
//
// Prefixes: 0 none, 1 Deci, 2 Centi, 3 Milli, 4 Micro, 5 Nano, 6 Pico,
// 7 Deca, 8 Hecto, 9 Kilo, 10 Mega, 11 Giga, 12 Tera; any other code has
// empty texts and factor 0.
//
// Texts are narrow text in the ANSI code page (Windows-1252): "°", "²", "³"
// and "µ" are the single bytes 0xB0, 0xB2, 0xB3 and 0xB5.
//
// Nothing here keeps state of its own; the unit library holds the current
// units.

#include <string>

// Coordinate kind of a position handed to ConvertPositionUnitType.
inline constexpr int kCoordinateKindGeographic = 0;

// ---- factors and codes ------------------------------------------------------

// Factor of a unit type; 0 for an unknown code.
double GetUnitTypeFactor(int unitType);

// 1 when the codes are equal; 0 when either factor is not positive; else
// factor(from) / factor(to).
double GetUnitTypeRatio(int fromType, int toType);

// a / b, or 0 when either is not positive.
double GetFactorRatio(double a, double b);

// The unit library's constant for a unit type (metres, degrees and the
// metric per-second units 1; feet, grads and feet per second 2; radians 4;
// arc minutes 5; arc seconds 6; miles per hour 11; knots 13; units per
// second and the survey unit the library's current constant; others 14).
int UnitTypeToUnitConstant(int unitType);

// The groups of unit types: lengths 0, 1, 25; speeds 19 to 24; angles 3 to 7
// and 32; pressures 27 to 30; ratios 33 to 35.
bool IsLengthUnitType(int unitType);
bool IsSpeedUnitType(int unitType);
bool IsAngleUnitType(int unitType);
bool IsPressureUnitType(int unitType);
bool IsRatioUnitType(int unitType);

// Factor of a prefix (0 for an unknown code), and the prefix whose factor
// equals `factor` exactly (0 when none does).
double GetUnitPrefixFactor(int prefix);
int GetUnitPrefixFromFactor(double factor);

// Length unit types of the library's linear units: metre 0, foot 1, any
// other unit 25 (Survey Unit). The factor form compares exactly with the
// library's metres per metre and per foot.
int UnitConstantToLengthUnitType(int unitConstant);
int LengthUnitTypeFromFactor(double metresPerUnit);

// The unit type of a library constant: lengths 1 -> 0, 2 -> 1; angles (with
// `angular`) 1 -> 3, 2 -> 4, 4 -> 5, 5 -> 6, 6 -> 7; every other constant 26
// (Other).
int UnitConstantToUnitType(int unitConstant, bool angular);

// The unit library by metres-per-unit factor.
bool SameLengthUnitFactor(double a, double b);
int UnitConstantFromFactor(double metresPerUnit);
std::string UnitNameFromFactor(double metresPerUnit);
std::string UnitAbbreviationFromFactor(double metresPerUnit);

// ---- conversions of single values ----------------------------------------

// x converted through the two factors: unchanged when the codes are equal;
// multiplied by factor(from) unless that is 0, then divided by factor(to)
// unless that is 0. Nothing checks that both measure the same quantity.
double ConvertUnitTypeValue(double x, int fromType, int toType);

// x times (divided by) the type's factor; unchanged for a factor of 0.
double ToBaseUnits(double x, int unitType);
double FromBaseUnits(double x, int unitType);

// Metres (0) or feet (1) to survey units and back; other types unchanged.
double LengthToSurveyUnits(double x, int unitType);
double LengthFromSurveyUnits(double x, int unitType);

// Metres (20), feet (21), km (22) or miles (23) per hour, or knots (24), to
// survey units per second and back; other types unchanged.
double SpeedToSurveyUnits(double x, int unitType);
double SpeedFromSurveyUnits(double x, int unitType);

// Angles of types 3 to 7 and 32 to degrees or radians and back: degrees (3)
// pass the degree forms as they are and are converted by the radian forms;
// every type outside the angle group is returned unchanged.
double AngleUnitTypeToDegrees(double x, int unitType);
double DegreesToAngleUnitType(double x, int unitType);
double AngleUnitTypeToRadians(double x, int unitType);
double RadiansToAngleUnitType(double x, int unitType);

// In place, by multiplying with 0.017453292519943295 or 57.29577951308232:
// one value, two values, or two stored together. (The value-returning forms
// live with the display units of foundation/geometry/DisplayUnits.h.)
void DegreesToRadians(double& x);
void DegreesToRadians(double& x, double& y);
void DegreesToRadians(double (&pair)[2]);
void RadiansToDegrees(double& x);
void RadiansToDegrees(double& x, double& y);
void RadiansToDegrees(double (&pair)[2]);

// ---- in-place conversions with rounding -----------------------------------

// Multiply the value(s) by factor(from) / factor(to) and, when `decimals` is
// 0 or more, round them to that many decimals (half away from zero, never
// -0). Nothing happens when the codes are equal, a factor is not positive,
// or the ratio is exactly 0 or 1: the values are then not rounded either.
// The float form computes in double and stores the result back.
void ConvertUnitTypeFloat(float& value, int fromType, int toType, int decimals);
void ConvertUnitTypeInPlace(double& value, int fromType, int toType, int decimals);
void ConvertUnitTypePair(double& first, double& second, int fromType, int toType, int decimals);
void ConvertUnitTypeTriple(double values[3], int fromType, int toType, int decimals);

// A position (x, y, height) of the given coordinate kind. Geographic
// positions (kind 0) keep degrees in x and y, turned into radians when
// `angularType` is 5 (Radians); only the height changes unit. Any other
// (projected) kind converts all three as ConvertUnitTypeTriple.
void ConvertPositionUnitType(double position[3], int coordinateKind, int fromType, int toType,
                             int angularType, int decimals);

// ---- texts ----------------------------------------------------------------

std::string GetUnitTypeName(int unitType);
std::string GetUnitTypeAbbreviation(int unitType);
std::string GetUnitPrefixName(int prefix);
std::string GetUnitPrefixAbbreviation(int prefix);

// The text shown for a unit type. With `useUnitNames` a negative code or 25
// gives the survey unit's own name (abbreviation) and 19 that text per
// second; without, "Survey Unit" ("su") and "Units / Second" ("su/s"). In
// both modes 0 and 1 give the library's metre and foot, 26 blanks ("   ",
// " "), every other code its table text.
std::string GetUnitTypeDisplayName(int unitType, bool useUnitNames);
std::string GetUnitTypeDisplayAbbreviation(int unitType, bool useUnitNames);

// The display text per second, unless the type is already a speed.
std::string GetUnitTypeRateName(int unitType, bool useUnitNames);
std::string GetUnitTypeRateAbbreviation(int unitType, bool useUnitNames);

// Prefix and display text (without unit names); `compact` turns the result
// to lower case and drops every blank.
std::string GetPrefixedUnitName(int prefix, int unitType, bool compact);
std::string GetPrefixedUnitAbbreviation(int prefix, int unitType, bool compact);

// `text` followed by " / Second", "/s", " Squared", "²", " Cubed" or "³".
std::string AppendPerSecondName(const std::string& text);
std::string AppendPerSecondAbbreviation(const std::string& text);
std::string AppendSquaredName(const std::string& text);
std::string AppendSquaredAbbreviation(const std::string& text);
std::string AppendCubedName(const std::string& text);
std::string AppendCubedAbbreviation(const std::string& text);
