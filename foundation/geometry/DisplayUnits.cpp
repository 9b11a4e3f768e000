/*
 * Converts lengths, speeds and angles between display units through one base per kind, metres for
 * linear units and degrees for angular ones. Public indices start at 1 and are shifted by one at
 * each table access; the last index of each table stands for a user-defined factor. DisplayUnits
 * keeps a name, a factor and an index per kind, and its length and speed conversions read only the
 * stored linear factor. The angle conversions are free functions that take an index, so they do
 * not see the user-defined angular factor of a DisplayUnits object.
 */
#include "foundation/geometry/DisplayUnits.h"

#include <cmath>

namespace {

struct UnitRow {
    const char* name;
    const char* abbreviation;
    const char* shortName;
    // Metres per unit in kLinear, degrees per unit in kAngular.
    double factor;
};

// The row order is the public numbering, row 0 being index 1. A row inserted in the middle shifts
// the indices after it, so the counts below and the literal indices in StationPrefix and
// StationValue would have to follow. The user row stays last because the factor searches stop just
// before it.
const UnitRow kLinear[] = {
    {"Meters", "m", "meters", 1.0},
    {"International Feet", "ft", "feet", 0.3048},
    {"International Yards", "yd", "yards", 0.9144},
    {"US Survey Feet", "ftUS", "US feet", 0.304800609601219},
    {"Links", "lk", "links", 0.201168},
    {"Fathoms", "fm", "fathoms", 1.8288},
    {"Rods", "rd", "rods", 5.0292},
    {"Chains", "ch", "chains", 20.1168},
    {"Furlongs", "fur", "furlongs", 201.168},
    {"Cables", "cbl", "cables", 219.456},
    {"International Miles", "mi", "miles", 1609.344},
    {"US Survey Miles", "miUS", "US miles", 1609.347218694437},
    {"Nautical Miles", "NM", "N Miles", 1852.0},
    {"User Defined", "user", "user", 1.0},
};
constexpr int kLinearCount = 14;
// The searches run while i < kLinearUser, which keeps the placeholder factor 1.0 of the user row
// out of them.
constexpr int kLinearUser = 14;

const UnitRow kAngular[] = {
    {"Degrees", "\xC2\xB0", "degrees", 1.0},
    {"Grads", "gon", "grads", 0.9},
    {"Mils", "mil", "mils", 0.05625},
    {"Radians", "rad", "radians", 57.29577951308232},
    {"Arc Minutes", "'", "arcmins", 0.016666666666666666},
    {"Arc Seconds", "\"", "arcsecs", 0.0002777777777777778},
    {"Revolutions", "r", "rev", 360.0},
    {"User Defined", "user", "user", 1.0},
};
constexpr int kAngularCount = 8;
constexpr int kAngularUser = 8;

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kMetresPerFoot = 0.3048;
// Has to equal the factor of the US Survey Feet row, so that converting US survey feet into that
// unit gives the same number back.
constexpr double kMetresPerUsSurveyFoot = 0.304800609601219;
constexpr double kMetresPerNauticalMile = 1852.0;
constexpr double kMetresPerMile = 1609.344;

const char kUnknown[] = "??";
// The one name of every factor that matches no table entry.
const std::string kUserDefined = "User Defined";

const UnitRow* Linear(int index) { return index >= 1 && index <= kLinearCount ? &kLinear[index - 1] : nullptr; }
const UnitRow* Angular(int index) { return index >= 1 && index <= kAngularCount ? &kAngular[index - 1] : nullptr; }

}  // namespace

const char* LinearUnitName(int index) { return Linear(index) ? Linear(index)->name : kUnknown; }
const char* LinearUnitAbbreviation(int index) { return Linear(index) ? Linear(index)->abbreviation : kUnknown; }
const char* LinearUnitShortName(int index) { return Linear(index) ? Linear(index)->shortName : kUnknown; }

double LinearFactorOfIndex(int index) {
    return index >= 1 && index < kLinearUser ? kLinear[index - 1].factor : 1.0;
}

int LinearIndexOfFactor(double factor) {
    // International and US survey feet differ by about 6.1e-7, so a tolerance of 1e-9 absorbs
    // rounding yet keeps them apart. A NaN factor matches no row and ends as 14.
    for (int i = 1; i < kLinearUser; ++i)
        if (std::fabs(kLinear[i - 1].factor - factor) <= 1e-9) return i;
    return kLinearUser;
}

const char* AngularUnitName(int index) { return Angular(index) ? Angular(index)->name : kUnknown; }
const char* AngularUnitAbbreviation(int index) { return Angular(index) ? Angular(index)->abbreviation : kUnknown; }
const char* AngularUnitShortName(int index) { return Angular(index) ? Angular(index)->shortName : kUnknown; }

double AngularFactorOfIndex(int index) {
    return index >= 1 && index < kAngularUser ? kAngular[index - 1].factor : 1.0;
}

// The tolerance is absolute, but even the smallest factor, 0.000278 for arc seconds, lies far
// above it, so a factor of 0 matches no row.
int AngularIndexOfFactor(double factor) {
    for (int i = 1; i < kAngularUser; ++i)
        if (std::fabs(kAngular[i - 1].factor - factor) < 1e-9) return i;
    return kAngularUser;
}

const char* DegreeSign() { return kAngular[0].abbreviation; }
const char* ArcMinuteSign() { return "'"; }
const char* ArcSecondSign() { return "\""; }

double AngleToDegrees(double x, int index) { return x * AngularFactorOfIndex(index); }
double AngleFromDegrees(double x, int index) { return x / AngularFactorOfIndex(index); }
void AngleToDegrees(double* x, int index) {
    if (x) *x = AngleToDegrees(*x, index);
}
void AngleFromDegrees(double* x, int index) {
    if (x) *x = AngleFromDegrees(*x, index);
}
// Goes through degrees: 200 grads * 0.9 = 180 degrees, and 180 / 57.29578 = pi.
double AngleToRadians(double x, int index) { return x * AngularFactorOfIndex(index) / kDegreesPerRadian; }
double AngleFromRadians(double x, int index) { return kDegreesPerRadian * x / AngularFactorOfIndex(index); }
void AngleToRadians(double* x, int index) {
    if (x) *x = AngleToRadians(*x, index);
}
void AngleFromRadians(double* x, int index) {
    if (x) *x = AngleFromRadians(*x, index);
}
double DegreesToRadians(double x) { return x / kDegreesPerRadian; }
double RadiansToDegrees(double x) { return x * kDegreesPerRadian; }
double* DegreesToRadians(double* x) {
    if (x) *x = DegreesToRadians(*x);
    return x;
}
double* RadiansToDegrees(double* x) {
    if (x) *x = RadiansToDegrees(*x);
    return x;
}
// One turn a minute is 360 degrees in 60 seconds, so 6 degrees per second give 1 rpm.
double DegPerSecondToRpm(double x) { return x * 60.0 / 360.0; }
double RpmToDegPerSecond(double x) { return 360.0 * x / 60.0; }

namespace Orv {

namespace {
// The in-place forms of the conversions.
template <typename F>
double* InPlace(double* x, F convert) {
    // Null passes straight through to the caller.
    if (x) *x = convert(*x);
    return x;
}
}  // namespace

DisplayUnits::DisplayUnits() : DisplayUnits(1, 1) {}

DisplayUnits::DisplayUnits(int linearIndex, int angularIndex) {
    // With index 14 the setter leaves the factor alone, so it keeps the 1.0 of the member
    // initialiser.
    SetLinearUnit(linearIndex);
    SetAngularUnit(angularIndex);
}

// A factor of 0.3048 finds index 2 and takes that row's name and factor; 0.5 finds no row and
// becomes "User Defined" with 0.5. The linear factor must not be 0, because the From conversions
// divide by it.
DisplayUnits::DisplayUnits(double linearFactor, double angularFactor) {
    const int linear = LinearIndexOfFactor(linearFactor);
    if (linear == kLinearUser) SetUserLinearUnit(kUserDefined, linearFactor);
    else SetLinearUnit(linear);
    const int angular = AngularIndexOfFactor(angularFactor);
    if (angular == kAngularUser) SetUserAngularUnit(kUserDefined, angularFactor);
    else SetAngularUnit(angular);
}

void DisplayUnits::SetLinearUnit(int index) {
    m_linearName = LinearUnitName(index);
    // Choosing 14 while feet are set therefore keeps 0.3048 under the name "User Defined".
    if (index != kLinearUser) m_linearFactor = LinearFactorOfIndex(index);
    m_linearIndex = index;
}

void DisplayUnits::SetUserLinearUnit(const std::string& name, double factor) {
    m_linearName = name;
    m_linearFactor = factor;
    // The index follows the factor and not the name: a custom name with 0.3048 gets index 2, so
    // the abbreviation is "ft" while the given name stays.
    m_linearIndex = LinearIndexOfFactor(factor);
}

void DisplayUnits::SetAngularUnit(int index) {
    m_angularName = AngularUnitName(index);
    // Unlike the linear setter, index 8 resets the factor to 1.0; a user factor has to come in
    // through SetUserAngularUnit.
    m_angularFactor = AngularFactorOfIndex(index);
    m_angularIndex = index;
}

void DisplayUnits::SetUserAngularUnit(const std::string& name, double factor) {
    m_angularName = name;
    m_angularFactor = factor;
    m_angularIndex = AngularIndexOfFactor(factor);
}

double DisplayUnits::GetLinearFactorOf(int index) const {
    // Index 14 answers with the current factor even while a table unit is selected.
    return index == kLinearUser ? m_linearFactor : LinearFactorOfIndex(index);
}

double DisplayUnits::FromMetres(double x) const { return x / m_linearFactor; }
// Through metres: with yards selected, 10 feet are 3.048 m, and 3.048 / 0.9144 = 3.333 yards.
double DisplayUnits::FromInternationalFeet(double x) const { return x * kMetresPerFoot / m_linearFactor; }
double DisplayUnits::FromUsSurveyFeet(double x) const { return x * kMetresPerUsSurveyFoot / m_linearFactor; }
double DisplayUnits::FromNauticalMiles(double x) const { return x * kMetresPerNauticalMile / m_linearFactor; }
// The lambda's double parameter picks the scalar overload; the overloaded member name could not be
// passed to InPlace by itself.
double* DisplayUnits::FromMetres(double* x) const { return InPlace(x, [this](double v) { return FromMetres(v); }); }
double* DisplayUnits::FromInternationalFeet(double* x) const {
    return InPlace(x, [this](double v) { return FromInternationalFeet(v); });
}
double* DisplayUnits::FromUsSurveyFeet(double* x) const {
    return InPlace(x, [this](double v) { return FromUsSurveyFeet(v); });
}
double* DisplayUnits::FromNauticalMiles(double* x) const {
    return InPlace(x, [this](double v) { return FromNauticalMiles(v); });
}
// The hour becomes seconds here: with metres selected, 10 knots are 18520 / 3600 = 5.144 metres
// per second.
double DisplayUnits::FromKnots(double x) const { return kMetresPerNauticalMile * x / 3600.0 / m_linearFactor; }
double DisplayUnits::FromMilesPerHour(double x) const { return kMetresPerMile * x / 3600.0 / m_linearFactor; }
double DisplayUnits::FromKilometresPerHour(double x) const { return x / 3.6 / m_linearFactor; }

double DisplayUnits::ToMetres(double x) const { return m_linearFactor * x; }
double DisplayUnits::ToInternationalFeet(double x) const { return m_linearFactor * x / kMetresPerFoot; }
double DisplayUnits::ToUsSurveyFeet(double x) const { return m_linearFactor * x / kMetresPerUsSurveyFoot; }
double* DisplayUnits::ToMetres(double* x) const { return InPlace(x, [this](double v) { return ToMetres(v); }); }
double* DisplayUnits::ToInternationalFeet(double* x) const {
    return InPlace(x, [this](double v) { return ToInternationalFeet(v); });
}
double* DisplayUnits::ToUsSurveyFeet(double* x) const {
    return InPlace(x, [this](double v) { return ToUsSurveyFeet(v); });
}
double DisplayUnits::ToKnots(double x) const { return m_linearFactor * x * 3600.0 / kMetresPerNauticalMile; }
double DisplayUnits::ToMilesPerHour(double x) const { return m_linearFactor * x * 3600.0 / kMetresPerMile; }
double DisplayUnits::ToKilometresPerHour(double x) const { return m_linearFactor * x * 3.6; }

std::string DisplayUnits::StationPrefix(bool kilometres) const {
    switch (m_linearIndex) {
        case 1: return kilometres ? "KP" : "MP";
        case 2: return "ft";
        case 4: return "ftUS";
        default: return "UP";
    }
}

double DisplayUnits::StationValue(double x, bool kilometres) const {
    // Tests the same condition that gives "KP" in StationPrefix, so label and number agree: 2500
    // metres become 2.5 with "KP" and stay 2500 with "MP".
    return m_linearIndex == 1 && kilometres ? x * 0.001 : x;
}

}  // namespace Orv
