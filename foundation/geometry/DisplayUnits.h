#pragma once
// Names, abbreviations and factors of the linear and angular units in which
// values are shown to the user, and Orv::DisplayUnits, one linear and one
// angular unit with the conversions into and out of them.
//
// Linear units 1 to 14: Meters, International Feet, International Yards, US
// Survey Feet, Links, Fathoms, Rods, Chains, Furlongs, Cables, International
// Miles, US Survey Miles, Nautical Miles, User Defined. Angular units 1 to 8:
// Degrees, Grads, Mils, Radians, Arc Minutes, Arc Seconds, Revolutions, User
// Defined. An index outside its table names "??" with the factor 1.0.

#include <string>

const char* LinearUnitName(int index);
const char* LinearUnitAbbreviation(int index);
const char* LinearUnitShortName(int index);
// Metres per unit for 1 to 13; 1.0 otherwise (User Defined included).
double LinearFactorOfIndex(int index);
// The first index 1 to 13 whose factor lies within 1e-9 (inclusive), else 14.
int LinearIndexOfFactor(double factor);

const char* AngularUnitName(int index);
const char* AngularUnitAbbreviation(int index);
const char* AngularUnitShortName(int index);
// Degrees per unit for 1 to 7; 1.0 otherwise.
double AngularFactorOfIndex(int index);
// The first index 1 to 7 whose factor lies within less than 1e-9, else 8.
int AngularIndexOfFactor(double factor);

// The degree sign in UTF-8 (C2 B0), "'" and "\"".
const char* DegreeSign();
const char* ArcMinuteSign();
const char* ArcSecondSign();

// Angles between a unit of the angular table and degrees or radians; the
// in-place forms do nothing for null.
double AngleToDegrees(double x, int index);
double AngleFromDegrees(double x, int index);
void AngleToDegrees(double* x, int index);
void AngleFromDegrees(double* x, int index);
double AngleToRadians(double x, int index);
double AngleFromRadians(double x, int index);
void AngleToRadians(double* x, int index);
void AngleFromRadians(double* x, int index);
double DegreesToRadians(double x);
double RadiansToDegrees(double x);
double* DegreesToRadians(double* x);
double* RadiansToDegrees(double* x);
double DegPerSecondToRpm(double x);
double RpmToDegPerSecond(double x);

namespace Orv {

// One linear and one angular display unit. A factor given without an index
// that matches no table entry makes the unit "User Defined" with that factor.
class DisplayUnits {
public:
    DisplayUnits();
    explicit DisplayUnits(int linearIndex, int angularIndex = 1);
    explicit DisplayUnits(double linearFactor, double angularFactor = 1.0);

    // For 14 the current factor stays; outside 1 to 13 it becomes 1.0. The
    // index is kept as given.
    void SetLinearUnit(int index);
    void SetUserLinearUnit(const std::string& name, double factor);
    // Outside 1 to 7 (User Defined too) the factor becomes 1.0.
    void SetAngularUnit(int index);
    void SetUserAngularUnit(const std::string& name, double factor);

    const std::string& GetLinearName() const { return m_linearName; }
    const char* GetLinearAbbreviation() const { return LinearUnitAbbreviation(m_linearIndex); }
    int GetLinearIndex() const { return m_linearIndex; }
    double GetLinearFactor() const { return m_linearFactor; }
    const std::string& GetAngularName() const { return m_angularName; }
    const char* GetAngularAbbreviation() const { return AngularUnitAbbreviation(m_angularIndex); }
    int GetAngularIndex() const { return m_angularIndex; }
    double GetAngularFactor() const { return m_angularFactor; }
    // The current factor for 14, 1.0 outside 1 to 13, else the table's.
    double GetLinearFactorOf(int index) const;

    // Lengths into the unit; the pointer forms ignore null and return the pointer.
    double FromMetres(double x) const;
    double FromInternationalFeet(double x) const;
    double FromUsSurveyFeet(double x) const;
    double FromNauticalMiles(double x) const;
    double* FromMetres(double* x) const;
    double* FromInternationalFeet(double* x) const;
    double* FromUsSurveyFeet(double* x) const;
    double* FromNauticalMiles(double* x) const;
    // Speeds into units per second.
    double FromKnots(double x) const;
    double FromMilesPerHour(double x) const;
    double FromKilometresPerHour(double x) const;

    double ToMetres(double x) const;
    double ToInternationalFeet(double x) const;
    double ToUsSurveyFeet(double x) const;
    double* ToMetres(double* x) const;
    double* ToInternationalFeet(double* x) const;
    double* ToUsSurveyFeet(double* x) const;
    // Speeds from units per second.
    double ToKnots(double x) const;
    double ToMilesPerHour(double x) const;
    double ToKilometresPerHour(double x) const;

    // "KP" or "MP" for metres, "ft", "ftUS", else "UP".
    std::string StationPrefix(bool kilometres) const;
    // Kilometres for metres when asked, else x.
    double StationValue(double x, bool kilometres) const;

private:
    std::string m_linearName;
    double m_linearFactor = 1.0;
    int m_linearIndex = 1;
    std::string m_angularName;
    double m_angularFactor = 1.0;
    int m_angularIndex = 1;
};

}  // namespace Orv
