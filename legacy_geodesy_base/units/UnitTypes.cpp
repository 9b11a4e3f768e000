/*
 * Converts values between unit types and builds the texts that name them. Most conversions pass
 * through GetUnitTypeFactor, which turns a type code into a size in a base unit; a ratio of two
 * such factors then scales the value. Angle, length and speed helpers call the unit library
 * directly instead. Texts come from two tables indexed by code, except where the library supplies
 * the name of the metre, the foot or the current survey unit. Because length factors are asked of
 * the library on each call, results follow its current survey unit and should not be cached across
 * a change of it.
 */
#include "legacy_geodesy_base/units/UnitTypes.h"

#include "foundation/geometry/AngleNumberHelpers.h"
#include "foundation/text/StringUtils.h"
#include "foundation/text/Utf.h"
#include "platform/units/UnitLibrary.h"

#include <string>
#include <cmath>
#include <iterator>
#include <utility>

namespace U = Orv::Platform::Units;

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kRadiansToDegrees = 57.29577951308232;

// Only the types that need special treatment below have a name; the other codes appear as plain
// numbers and must match the row order of kUnitTypeTexts.
constexpr int kUnitTypeDegrees = 3;
constexpr int kUnitTypeRadians = 5;
constexpr int kUnitTypeUnitsPerSecond = 19;
constexpr int kUnitTypeSurveyUnit = 25;
constexpr int kUnitTypeOther = 26;
constexpr int kUnitTypeMicroradians = 32;

struct Texts {
    const char* name;
    const char* abbreviation;  // UTF-8
};

// Indexed by unit type.
constexpr Texts kUnitTypeTexts[] = {
    {"Meters", "m"},
    {"Feet", "ft"},
    {"Lanes", "ln"},
    {"Degrees", "\xC2\xB0"},
    {"Grads", "gon"},
    {"Radians", "rad"},
    {"Arc Minutes", "'"},
    {"Arc Seconds", "\""},
    {"Seconds", "s"},
    {"Milliseconds", "ms"},
    {"Cycles", " "},
    {"Hertz", "Hz"},
    {"RPM", "rpm"},
    {"Tons / Meter^3", "t/m\xC2\xB3"},
    {"Tons", "ton"},
    {"Meters^3", "m\xC2\xB3"},
    {"nanoTesla", "nT"},
    {"Degrees / Year", "\xC2\xB0/y"},
    {"Degrees / Second", "\xC2\xB0/s"},
    {"Units / Second", "su/s"},
    {"Meters / Second", "m/s"},
    {"Feet / Second", "ft/s"},
    {"Kilometers / Hour", "km/h"},
    {"Miles / Hour", "mi/h"},
    {"Knots", "kn"},
    {"Survey Unit", "su"},
    {"Other", " "},
    {"Bar", "bar"},
    {"Atm", "atm"},
    {"Psi", "psi"},
    {"Pascal", "Pa"},
    {"Meters / Second^2", "m/s\xC2\xB2"},
    {"Microradians", "\xC2\xB5rad"},
    {"Percent", "%"},
    {"Parts-Per-Million", "ppm"},
    {"Parts-Per-Billion", "ppb"},
};
// The row position is the unit type code, so a new type belongs at the end; inserting a row would
// shift the meaning of each stored code after it. The assertion catches a changed row count, but
// not swapped rows.
constexpr int kUnitTypeCount = static_cast<int>(std::size(kUnitTypeTexts));
static_assert(kUnitTypeCount == 36);
constexpr Texts kUnknownUnitType = {"???", "?"};

// One row of the prefix table. The factor is the multiple of the plain unit, so Kilo has 1000 and
// Milli 0.001.
struct Prefix {
    const char* name;
    const char* abbreviation;  // UTF-8
    double factor;
};

// Indexed by prefix code.
constexpr Prefix kPrefixes[] = {
    {"", "", 1.0},           {"Deci", "d", 0.1},     {"Centi", "c", 0.01},   {"Milli", "m", 0.001},
    {"Micro", "\xC2\xB5", 1e-6}, {"Nano", "n", 1e-9},    {"Pico", "p", 1e-12},   {"Deca", "da", 10.0},
    {"Hecto", "h", 100.0},   {"Kilo", "k", 1000.0},  {"Mega", "M", 1e6},     {"Giga", "G", 1e9},
    {"Tera", "T", 1e12},
};
// Prefix codes are row positions too, and FindPrefix uses this count as its upper bound.
constexpr int kPrefixCount = static_cast<int>(std::size(kPrefixes));
static_assert(kPrefixCount == 13);

// Takes any integer: negative codes and codes from 36 up get the question-mark texts instead of
// reading outside the table.
const Texts& UnitTypeTexts(int unitType) {
    return unitType >= 0 && unitType < kUnitTypeCount ? kUnitTypeTexts[unitType] : kUnknownUnitType;
}

// Null marks an unknown prefix, and each caller turns it into its own neutral result: factor 0 or
// an empty text.
const Prefix* FindPrefix(int prefix) { return prefix >= 0 && prefix < kPrefixCount ? &kPrefixes[prefix] : nullptr; }

// The ANSI form of a text written in UTF-8 here.
std::string Narrow(const char* utf8) { return Utf8ToAnsi(utf8); }

// The angle unit of the library for an angle unit type (Microradians take
// the radian and scale by 1e-6 themselves); 0 for no library unit.
int AngleUnitOf(int unitType) {
    // Degrees are missing on purpose, because ThroughAngleUnit deals with them before it asks
    // here. A 0 tells it to return the value untouched.
    switch (unitType) {
        case 4: return U::kGrad;
        case 5: case kUnitTypeMicroradians: return U::kRadian;
        case 6: return U::kArcMinute;
        case 7: return U::kArcSecond;
        default: return 0;
    }
}

// An angle through the library's `convert` (degrees only when
// `convertDegrees` is set); microradians are then scaled by `micro`.
double ThroughAngleUnit(double x, int unitType, bool convertDegrees, double micro, double (*convert)(double, int)) {
    // The degree forms clear the flag, since degrees to degrees needs no work; the radian forms
    // set it.
    if (unitType == kUnitTypeDegrees) return convertDegrees ? convert(x, U::kDegree) : x;
    const int unit = AngleUnitOf(unitType);
    if (unit == 0) return x;
    const double r = convert(x, unit);
    // Scaling after the conversion is valid because it is linear. For 1000 microradians to
    // degrees, 1000 is converted as radians to about 57295.78, and times 1e-6 gives about 0.0573.
    // In the opposite direction the callers pass 1000000 as the scale.
    return unitType == kUnitTypeMicroradians ? r * micro : r;
}

// The one rule of the in-place conversions: the ratio to apply, or 0 when
// the values are to be left alone (and not rounded).
double InPlaceRatio(int fromType, int toType) {
    // Equal codes are caught before any factor is fetched.
    if (fromType == toType) return 0.0;
    const double r = GetFactorRatio(GetUnitTypeFactor(fromType), GetUnitTypeFactor(toType));
    // Different types can still have a ratio of 1, such as Seconds and Cycles with factor 1 each.
    // These count as nothing to do, so the caller skips the rounding as well.
    return r == 1.0 ? 0.0 : r;
}

double Scaled(double value, double ratio, int decimals) {
    value *= ratio;
    // A negative number of decimals means no rounding, while 0 rounds to whole numbers.
    return decimals >= 0 ? RoundDecimals(value, decimals) : value;
}

// Lower case without blanks.
std::string Compacted(std::string text) {
    // Only the space character is removed; tabs and other white space stay.
    std::erase(text, ' ');
    return Orv::to_lower(text);
}

// The names and the abbreviations shown for a unit type follow one rule.
std::string DisplayText(int unitType, bool useUnitNames, bool abbreviation) {
    const auto library = [abbreviation](int unitConstant) {
        return abbreviation ? U::GetUnitAbbr(unitConstant) : U::GetUnitName(unitConstant);
    };
    const auto surveyUnit = [abbreviation] { return abbreviation ? U::GetUnitAbbr() : U::GetUnitName(); };
    // Negative codes count as the survey unit here, whereas GetUnitTypeName gives question marks
    // for them. This test therefore has to come before the table look-up at the end.
    if (unitType < 0 || unitType == kUnitTypeSurveyUnit)
        return useUnitNames ? surveyUnit() : abbreviation ? "su" : "Survey Unit";
    if (unitType == kUnitTypeUnitsPerSecond) {
        if (!useUnitNames) return abbreviation ? "su/s" : "Units / Second";
        // The per-second ending is added to whatever the library calls the current survey unit, so
        // the text changes with that unit.
        return abbreviation ? AppendPerSecondAbbreviation(surveyUnit()) : AppendPerSecondName(surveyUnit());
    }
    // Metres and feet take the library's wording rather than the table's, whatever useUnitNames
    // says.
    if (unitType == 0) return library(U::kMetre);
    if (unitType == 1) return library(U::kFoot);
    if (unitType == kUnitTypeOther) return abbreviation ? " " : "   ";
    return abbreviation ? GetUnitTypeAbbreviation(unitType) : GetUnitTypeName(unitType);
}

std::string RateText(int unitType, bool useUnitNames, bool abbreviation) {
    const std::string text = DisplayText(unitType, useUnitNames, abbreviation);
    // Types 19 to 24 already carry their time part, so Knots stays as it is, while Bar becomes
    // "Bar / Second".
    if (IsSpeedUnitType(unitType)) return text;
    return abbreviation ? AppendPerSecondAbbreviation(text) : AppendPerSecondName(text);
}

std::string PrefixedText(int prefix, int unitType, bool compact, bool abbreviation) {
    // The prefix is joined without a separator: prefix 9 with type 27 gives "KiloBar", or
    // "kilobar" when compact. Unit names are switched off, so type 25 reads "Survey Unit" whatever
    // the library's current unit is. An unknown prefix adds nothing.
    std::string text = (abbreviation ? GetUnitPrefixAbbreviation(prefix) : GetUnitPrefixName(prefix)) +
                       DisplayText(unitType, false, abbreviation);
    return compact ? Compacted(std::move(text)) : text;
}

}  // namespace

// ---- factors and codes ------------------------------------------------------

double GetUnitTypeFactor(int unitType) {
    // The factors of one group share a base, which is what makes their ratios meaningful. Ratios
    // across groups can be computed too, but carry no physical sense, and nothing here prevents
    // them.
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
        // One revolution per minute is 1/60 revolution per second, which comes to 6 degrees per
        // second.
        case 12: return U::AngUnitsToDegrees(0.016666666666666666, U::kRevolution);
        // A density is per volume, hence the negative power: with k survey units to the metre, a
        // cubic metre holds k^3 cubic units and the factor is 1/k^3. Type 15 uses the positive
        // power for the volume itself.
        case 13: return std::pow(U::MetersToUnits(1.0), -3.0);
        case 14: return 1.0;
        case 15: return std::pow(U::MetersToUnits(1.0), 3.0);
        case 16: return 1.0;
        // One degree per year of 365.2425 days.
        case 17: return U::AngUnitsToDegrees(3.168873850681143e-08, U::kDegree);
        case 18: return U::AngUnitsToDegrees(1.0, U::kDegree);
        case 19: return 1.0;
        // Speeds can reuse the length factor because the second is the time base on both sides;
        // the same holds for the acceleration in type 31.
        case 20: return U::MetersToUnits(1.0);
        case 21: return U::FeetToUnits(1.0);
        case 22: return U::KphToUnits(1.0);
        case 23: return U::MphToUnits(1.0);
        case 24: return U::KnotsToUnits(1.0);
        case 25: return 1.0;
        case 26: return 1.0;
        case 27: return 1.0;
        // Pressures are expressed in bar: 1 atm is 1.01325 bar and 1 Pa is 0.00001 bar.
        case 28: return 1.01325;
        case 29: return 0.06894757;
        case 30: return 0.00001;
        case 31: return U::MetersToUnits(1.0);
        case 32: return U::AngUnitsToDegrees(0.000001, U::kRadian);
        case 33: return 0.01;
        case 34: return 0.000001;
        case 35: return 0.000000001;
        // Zero is the marker for an unknown type, and the conversions test for it before
        // multiplying or dividing.
        default: return 0.0;
    }
}

double GetUnitTypeRatio(int fromType, int toType) {
    // Equal codes give 1 even when the code is unknown, where the factors alone would give 0.
    if (fromType == toType) return 1.0;
    return GetFactorRatio(GetUnitTypeFactor(fromType), GetUnitTypeFactor(toType));
}

double GetFactorRatio(double a, double b) {
    // Written as negated comparisons so that NaN is rejected together with zero and negative
    // factors; a plain a <= 0 would let NaN through.
    if (!(a > 0.0) || !(b > 0.0)) return 0.0;
    return a / b;
}

int UnitTypeToUnitConstant(int unitType) {
    switch (unitType) {
        // Lengths and angles share numbers in the library: degrees come out as the metre's
        // constant and grads as the foot's. The result alone cannot tell the two groups apart.
        case 0: case 3: case 18: case 20: case 31: return U::kMetre;
        case 1: case 4: case 21: return U::kFoot;
        case 5: return U::kRadian;
        case 6: return U::kArcMinute;
        case 7: return U::kArcSecond;
        case 23: return U::kMilesPerHour;
        case 24: return U::kKnot;
        // This result depends on the library's current unit, so it can differ between two calls
        // with the same type.
        case 19: case 25: return U::GetUnitConstant();
        default: return U::kNoUnit;
    }
}

bool IsLengthUnitType(int unitType) { return unitType == 0 || unitType == 1 || unitType == kUnitTypeSurveyUnit; }
// Units / Second is included, although the speed conversions below leave it unchanged because it
// is already in survey units per second.
bool IsSpeedUnitType(int unitType) { return unitType >= 19 && unitType <= 24; }
bool IsAngleUnitType(int unitType) {
    return (unitType >= 3 && unitType <= 7) || unitType == kUnitTypeMicroradians;
}
bool IsPressureUnitType(int unitType) { return unitType >= 27 && unitType <= 30; }
bool IsRatioUnitType(int unitType) { return unitType >= 33 && unitType <= 35; }

double GetUnitPrefixFactor(int prefix) {
    const Prefix* p = FindPrefix(prefix);
    return p ? p->factor : 0.0;
}

int GetUnitPrefixFromFactor(double factor) {
    // The comparison is exact. The literal 0.001 finds Milli, but a computed factor that is off in
    // its last bit finds nothing and gives 0, the same answer as for a factor of 1.
    for (int i = 0; i < kPrefixCount; ++i)
        if (kPrefixes[i].factor == factor) return i;
    return 0;
}

int UnitConstantToLengthUnitType(int unitConstant) {
    if (unitConstant == U::kMetre) return 0;
    if (unitConstant == U::kFoot) return 1;
    return kUnitTypeSurveyUnit;
}

int LengthUnitTypeFromFactor(double metresPerUnit) {
    // Also an exact comparison: a factor that differs from the library's foot in the last bit is
    // reported as Survey Unit.
    if (metresPerUnit == U::GetConvToMeters(U::kMetre)) return 0;
    if (metresPerUnit == U::GetConvToMeters(U::kFoot)) return 1;
    return kUnitTypeSurveyUnit;
}

// The caller must say whether the constant is an angle, because the same number can mean a metre
// or a degree.
int UnitConstantToUnitType(int unitConstant, bool angular) {
    if (!angular) {
        if (unitConstant == U::kMetre) return 0;
        if (unitConstant == U::kFoot) return 1;
        // Other lengths become Other here, while UnitConstantToLengthUnitType reports them as
        // Survey Unit; the two are not interchangeable.
        return kUnitTypeOther;
    }
    switch (unitConstant) {
        case U::kDegree: return kUnitTypeDegrees;
        case U::kGrad: return 4;
        case U::kRadian: return kUnitTypeRadians;
        case U::kArcMinute: return 6;
        case U::kArcSecond: return 7;
        default: return kUnitTypeOther;
    }
}

bool SameLengthUnitFactor(double a, double b) { return U::CompareConvToMeters(a, b); }
int UnitConstantFromFactor(double metresPerUnit) { return U::GetUnitConstant(metresPerUnit); }
// Goes from factor to constant to name, so the text is that of whichever unit the library matches
// to the factor.
std::string UnitNameFromFactor(double metresPerUnit) { return U::GetUnitName(U::GetUnitConstant(metresPerUnit)); }
std::string UnitAbbreviationFromFactor(double metresPerUnit) {
    return U::GetUnitAbbr(U::GetUnitConstant(metresPerUnit));
}

// ---- conversions of single values ----------------------------------------

double ConvertUnitTypeValue(double x, int fromType, int toType) {
    // Returning early keeps the value bit for bit; multiplying and dividing by the same factor
    // could change its last digit.
    if (fromType == toType) return x;
    const double from = GetUnitTypeFactor(fromType);
    // Each factor is checked on its own, so one unknown type does not stop the other step. With
    // both known, 2 atm to pascal is 2 * 1.01325 / 0.00001 = 202650.
    if (from != 0.0) x *= from;
    const double to = GetUnitTypeFactor(toType);
    if (to != 0.0) x /= to;
    return x;
}

double ToBaseUnits(double x, int unitType) {
    const double f = GetUnitTypeFactor(unitType);
    return f != 0.0 ? x * f : x;
}

double FromBaseUnits(double x, int unitType) {
    const double f = GetUnitTypeFactor(unitType);
    // The check avoids a division by zero for unknown types, which would give infinity or NaN.
    return f != 0.0 ? x / f : x;
}

double LengthToSurveyUnits(double x, int unitType) {
    switch (unitType) {
        case 0: return U::MetersToUnits(x);
        case 1: return U::FeetToUnits(x);
        // Survey Unit values arrive here and are already in the target unit. Unlike ToBaseUnits,
        // this also leaves angles and other quantities alone.
        default: return x;
    }
}

double LengthFromSurveyUnits(double x, int unitType) {
    switch (unitType) {
        case 0: return U::UnitsToMeters(x);
        case 1: return U::UnitsToFeet(x);
        default: return x;
    }
}

double SpeedToSurveyUnits(double x, int unitType) {
    switch (unitType) {
        // Metres and feet per second use the plain length conversions because the time part is
        // already seconds; the other speeds need calls that also change the time unit.
        case 20: return U::MetersToUnits(x);
        case 21: return U::FeetToUnits(x);
        case 22: return U::KphToUnits(x);
        case 23: return U::MphToUnits(x);
        case 24: return U::KnotsToUnits(x);
        default: return x;
    }
}

double SpeedFromSurveyUnits(double x, int unitType) {
    // Each case calls the inverse of the one in SpeedToSurveyUnits, so a new speed type has to be
    // added to both.
    switch (unitType) {
        case 20: return U::UnitsToMeters(x);
        case 21: return U::UnitsToFeet(x);
        case 22: return U::UnitsToKph(x);
        case 23: return U::UnitsToMph(x);
        case 24: return U::UnitsToKnots(x);
        default: return x;
    }
}

double AngleUnitTypeToDegrees(double x, int unitType) {
    return ThroughAngleUnit(x, unitType, false, 1e-6, U::AngUnitsToDegrees);
}

double DegreesToAngleUnitType(double x, int unitType) {
    // The scale is the inverse of the one in AngleUnitTypeToDegrees: the library gives radians,
    // and each radian is a million microradians.
    return ThroughAngleUnit(x, unitType, false, 1000000.0, U::DegreesToAngUnits);
}

// Degrees are an angle unit like the others here: returning them unchanged
// would hand back degrees as radians.
double AngleUnitTypeToRadians(double x, int unitType) {
    return ThroughAngleUnit(x, unitType, true, 1e-6, U::AngUnitsToRadians);
}

double RadiansToAngleUnitType(double x, int unitType) {
    // Degrees are converted here as well, so for type 3 this returns degrees, not the radians
    // passed in.
    return ThroughAngleUnit(x, unitType, true, 1000000.0, U::RadiansToAngUnits);
}

void DegreesToRadians(double& x) { x *= kDegreesToRadians; }
void DegreesToRadians(double& x, double& y) {
    x *= kDegreesToRadians;
    y *= kDegreesToRadians;
}
// The parameter is a reference to an array of exactly two, so longer arrays and bare pointers do
// not match this overload.
void DegreesToRadians(double (&pair)[2]) { DegreesToRadians(pair[0], pair[1]); }

void RadiansToDegrees(double& x) { x *= kRadiansToDegrees; }
void RadiansToDegrees(double& x, double& y) {
    x *= kRadiansToDegrees;
    y *= kRadiansToDegrees;
}
void RadiansToDegrees(double (&pair)[2]) { RadiansToDegrees(pair[0], pair[1]); }

// ---- in-place conversions with rounding -----------------------------------

void ConvertUnitTypeFloat(float& value, int fromType, int toType, int decimals) {
    const double r = InPlaceRatio(fromType, toType);
    // Zero means leave alone, not multiply by zero; without this return, equal or unknown types
    // would wipe the value.
    if (r == 0.0) return;
    // Rounding happens in double before the narrowing, so the stored float is the nearest one to
    // the rounded value and may not hold the decimals exactly.
    value = static_cast<float>(Scaled(value, r, decimals));
}

void ConvertUnitTypeInPlace(double& value, int fromType, int toType, int decimals) {
    const double r = InPlaceRatio(fromType, toType);
    if (r == 0.0) return;
    value = Scaled(value, r, decimals);
}

void ConvertUnitTypePair(double& first, double& second, int fromType, int toType, int decimals) {
    const double r = InPlaceRatio(fromType, toType);
    if (r == 0.0) return;
    // Both values use a ratio fetched once, so they are scaled alike and the library is not asked
    // again in between.
    first = Scaled(first, r, decimals);
    second = Scaled(second, r, decimals);
}

void ConvertUnitTypeTriple(double values[3], int fromType, int toType, int decimals) {
    const double r = InPlaceRatio(fromType, toType);
    // Either all three values are converted or none is, so the triple never ends up in mixed
    // units.
    if (r == 0.0) return;
    for (int i = 0; i < 3; ++i) values[i] = Scaled(values[i], r, decimals);
}

void ConvertPositionUnitType(double position[3], int coordinateKind, int fromType, int toType,
                             int angularType, int decimals) {
    if (coordinateKind == kCoordinateKindGeographic) {
        // x and y are taken to be in degrees on entry, whatever fromType says, and are not
        // rounded. This runs even when the height needs no change, so a second call would convert
        // them again: 52 becomes about 0.9076 and then about 0.0158.
        if (angularType == kUnitTypeRadians) DegreesToRadians(position[0], position[1]);
        // The two unit types and the decimals apply to the height only.
        ConvertUnitTypeInPlace(position[2], fromType, toType, decimals);
        return;
    }
    ConvertUnitTypeTriple(position, fromType, toType, decimals);
}

// ---- texts ----------------------------------------------------------------

std::string GetUnitTypeName(int unitType) { return UnitTypeTexts(unitType).name; }
// The table holds UTF-8, so the text is converted on the way out; returning it directly would
// leave the degree sign as two bytes. The names need no such step because they are plain ASCII.
std::string GetUnitTypeAbbreviation(int unitType) { return Narrow(UnitTypeTexts(unitType).abbreviation); }

std::string GetUnitPrefixName(int prefix) {
    const Prefix* p = FindPrefix(prefix);
    return p ? p->name : "";
}

std::string GetUnitPrefixAbbreviation(int prefix) {
    const Prefix* p = FindPrefix(prefix);
    // The Micro sign is the one prefix abbreviation outside ASCII and the reason for the
    // conversion.
    return p ? Narrow(p->abbreviation) : "";
}

std::string GetUnitTypeDisplayName(int unitType, bool useUnitNames) {
    return DisplayText(unitType, useUnitNames, false);
}
std::string GetUnitTypeDisplayAbbreviation(int unitType, bool useUnitNames) {
    return DisplayText(unitType, useUnitNames, true);
}

// A negative type is not a speed, so it gives the survey unit's text with the per-second ending.
std::string GetUnitTypeRateName(int unitType, bool useUnitNames) { return RateText(unitType, useUnitNames, false); }
std::string GetUnitTypeRateAbbreviation(int unitType, bool useUnitNames) {
    return RateText(unitType, useUnitNames, true);
}

std::string GetPrefixedUnitName(int prefix, int unitType, bool compact) {
    return PrefixedText(prefix, unitType, compact, false);
}
std::string GetPrefixedUnitAbbreviation(int prefix, int unitType, bool compact) {
    return PrefixedText(prefix, unitType, compact, true);
}

std::string AppendPerSecondName(const std::string& text) { return text + " / Second"; }
// Appends without checking, so a text that is already a rate gets a second ending; RateText makes
// that check for speeds.
std::string AppendPerSecondAbbreviation(const std::string& text) { return text + "/s"; }
std::string AppendSquaredName(const std::string& text) { return text + " Squared"; }
// The superscript is converted before it is joined, since the incoming text is expected to be in
// the ANSI code page already and mixing in UTF-8 bytes would garble the result.
std::string AppendSquaredAbbreviation(const std::string& text) { return text + Narrow("\xC2\xB2"); }
std::string AppendCubedName(const std::string& text) { return text + " Cubed"; }
std::string AppendCubedAbbreviation(const std::string& text) { return text + Narrow("\xC2\xB3"); }
