/*
 * Read is an overload set picked by the static type of the sentence object, which it takes by
 * const reference and leaves unchanged. Each overload calls the getters, and Got or GotTime turns
 * an answer and its output into an optional Field. A refused value keeps its key and holds
 * nullopt, so it differs from a key that is absent altogether. The entries of a braced map are
 * evaluated from first to last, which lets one Outs serve many getters in turn. Getters whose
 * outputs must be combined or converted first run as statements ahead of the map.
 */
#pragma once
// Every getter of a sentence class read into one map, by key: a value when
// the getter answers true, none when it answers false. Numbers and characters
// (as their code) are doubles, times seconds of the day, dates yyyymmdd,
// names and texts strings. The tables of the sentence tests, the
// differential test and the fuzz target read the classes through these.

#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <ostream>
#include <type_traits>
#include <utility>

#include "nmea/NmeaDBT.h"
#include "nmea/NmeaDPT.h"
#include "nmea/NmeaHDG.h"
#include "nmea/NmeaHDM.h"
#include "nmea/NmeaHDT.h"
#include "nmea/NmeaMWD.h"
#include "nmea/NmeaMWV.h"
#include "nmea/NmeaRDID.h"
#include "nmea/NmeaROT.h"
#include "nmea/NmeaTID.h"
#include "nmea/NmeaTLL.h"
#include "nmea/NmeaTMQ.h"
#include "nmea/NmeaTTM.h"
#include "nmea/NmeaTXT.h"
#include "nmea/NmeaVBW.h"
#include "nmea/NmeaVHW.h"
#include "nmea/NmeaVTG.h"
#include "nmea/NmeaXDR.h"
// ---- quality, CBN, AIS, inertial-system and device report sentences ----
#include "nmea/NmeaADNavigationHeartBeat.h"
#include "nmea/NmeaAIS.h"
#include "nmea/NmeaCBN.h"
#include "nmea/NmeaNavicom.h"
#include "nmea/NmeaPhins.h"
#include "nmea/NmeaQUAL.h"
// ---- end of quality, CBN, AIS, inertial-system and device report sentences ----

namespace NmeaTest {

// A number or a text; implicit, so that tables write plain values.
struct Field {
    Field(double value) : number(value) {}
    // Sets isText and leaves number at 0.0, so two texts compare equal whenever their characters
    // do.
    Field(std::string value) : isText(true), text(std::move(value)) {}
    // Needed for literals: going from const char* to std::string to Field would take two
    // user-defined conversions, and an implicit conversion allows only one. The pointer must not
    // be null, since std::string is built from it.
    Field(const char* value) : Field(std::string(value)) {}
    // Compares isText, number and text exactly, with no tolerance. The text "7" is not the number
    // 7.0, and a NaN does not equal itself.
    bool operator==(const Field& other) const = default;
    // Gives test failures a readable value. The quotes tell the text "7" from the number 7.
    // Numbers use the stream's own precision, six digits by default, so 20241231 prints as
    // 2.02412e+07 and two neighbouring dates can look the same in a message although they compare
    // unequal.
    friend std::ostream& operator<<(std::ostream& os, const Field& f) {
        return f.isText ? os << '"' << f.text << '"' : os << f.number;
    }

    // Tells which of the two members below counts. The other one keeps its default, which is what
    // lets the defaulted comparison cover the whole struct.
    bool isText = false;
    double number = 0.0;
    std::string text;
};
using Fields = std::map<std::string, std::optional<Field>>;

// The outputs are taken by reference so that they are read after the getter
// (the order in which arguments are evaluated is not fixed).
template <class T>
std::optional<Field> Got(bool ok, const T& value) {
    // The value is not looked at here, so whatever an earlier getter left in the scratch output
    // cannot leak into the map.
    if (!ok) return std::nullopt;
    // The choice has to be made at compile time: with a plain if, the cast to double below would
    // also be compiled for std::string and fail.
    if constexpr (std::is_same_v<T, std::string>) {
        return Field(value);
    } else {
        // An int32 fits a double exactly, a char becomes its code ('A' gives 65) and a bool 0 or
        // 1. A float is widened without rounding, so a value of 0.1f has to be expected as
        // static_cast<double>(0.1f) and not as 0.1.
        return Field(static_cast<double>(value));
    }
}

// Takes references for the same reason as Got. The seconds must be passed as a real double
// variable: an int would bind to a temporary that may be made before the getter has written it.
inline std::optional<Field> GotTime(bool ok, const std::int32_t& h, const std::int32_t& m, const double& s) {
    if (!ok) return std::nullopt;
    // The double factors keep the sum out of integer arithmetic and keep the fraction: 12:35:19.5
    // gives 43200 + 2100 + 19.5 = 45319.5.
    return Field(h * 3600.0 + m * 60.0 + s);
}

// A character as the tables hold it.
inline Field Letter(char c) { return static_cast<double>(c); }

// A reader's scratch outputs.
struct Outs {
    // One member per output type, reused from entry to entry. That works because Got copies the
    // value into a Field before the next getter runs. The value counts only together with the
    // getter's answer, since a refused read may leave an earlier entry's value here.
    double d = 0;
    std::int32_t i = 0, h = 0, m = 0;
    double s = 0;
    char c = 0;
    std::string text;
};

// The pattern of the simple readers: the getter writes o.d, and Got then reads it through its
// reference. The key strings are what expected tables are compared by, so a key renamed here must
// be renamed in those tables too.
inline Fields Read(const CNmeaDBT& x) {
    Outs o;
    return {{"feet", Got(x.GetDepthFeet(o.d), o.d)},
            {"metres", Got(x.GetDepthMetres(o.d), o.d)},
            {"fathoms", Got(x.GetDepthFathoms(o.d), o.d)}};
}

inline Fields Read(const CNmeaDPT& x) {
    Outs o;
    return {{"depth", Got(x.GetDepth(o.d), o.d)},
            {"offset", Got(x.GetOffset(o.d), o.d)},
            {"range", Got(x.GetMaxRange(o.d), o.d)}};
}

inline Fields Read(const CNmeaHDT& x) {
    Outs o;
    return {{"heading", Got(x.GetHeading(o.d), o.d)}};
}

inline Fields Read(const CNmeaHDM& x) {
    Outs o;
    return {{"heading", Got(x.GetHeading(o.d), o.d)}};
}

inline Fields Read(const CNmeaHDG& x) {
    Outs o;
    return {{"heading", Got(x.GetHeading(o.d), o.d)},
            {"deviation", Got(x.GetDeviation(o.d), o.d)},
            {"variation", Got(x.GetVariation(o.d), o.d)}};
}

// The status is a character and goes through o.c, so the map holds its code. A table states it
// with Letter.
inline Fields Read(const CNmeaROT& x) {
    Outs o;
    return {{"rate", Got(x.GetRate(o.d), o.d)}, {"status", Got(x.GetStatus(o.c), o.c)}};
}

inline Fields Read(const CNmeaMWD& x) {
    Outs o;
    return {{"dirtrue", Got(x.GetDirectionTrue(o.d), o.d)},
            {"dirmag", Got(x.GetDirectionMagnetic(o.d), o.d)},
            {"knots", Got(x.GetSpeedKnots(o.d), o.d)},
            {"mps", Got(x.GetSpeedMetresPerSecond(o.d), o.d)}};
}

inline Fields Read(const CNmeaMWV& x) {
    Outs o;
    return {{"angle", Got(x.GetAngle(o.d), o.d)},
            {"reference", Got(x.GetReference(o.c), o.c)},
            {"speed", Got(x.GetSpeed(o.d), o.d)},
            {"units", Got(x.GetSpeedUnits(o.c), o.c)},
            {"status", Got(x.GetStatus(o.c), o.c)}};
}

inline Fields Read(const CNmeaVBW& x) {
    Outs o;
    return {{"waterlon", Got(x.GetWaterSpeedLongitudinal(o.d), o.d)},
            {"watertrans", Got(x.GetWaterSpeedTransverse(o.d), o.d)},
            {"waterstatus", Got(x.GetWaterSpeedStatus(o.c), o.c)},
            {"groundlon", Got(x.GetGroundSpeedLongitudinal(o.d), o.d)},
            {"groundtrans", Got(x.GetGroundSpeedTransverse(o.d), o.d)},
            {"groundstatus", Got(x.GetGroundSpeedStatus(o.c), o.c)}};
}

inline Fields Read(const CNmeaVHW& x) {
    Outs o;
    return {{"headtrue", Got(x.GetHeadingTrue(o.d), o.d)},
            {"headmag", Got(x.GetHeadingMagnetic(o.d), o.d)},
            {"knots", Got(x.GetSpeedKnots(o.d), o.d)},
            {"kmh", Got(x.GetSpeedKmh(o.d), o.d)}};
}

inline Fields Read(const CNmeaVTG& x) {
    Outs o;
    return {{"coursetrue", Got(x.GetCourseTrue(o.d), o.d)},
            {"coursemag", Got(x.GetCourseMagnetic(o.d), o.d)},
            {"knots", Got(x.GetSpeedKnots(o.d), o.d)},
            {"kmh", Got(x.GetSpeedKmh(o.d), o.d)},
            {"mode", Got(x.GetMode(o.c), o.c)}};
}

inline Fields Read(const CNmeaTLL& x) {
    Outs o;
    // This getter fills a caller's array of kNameSize characters instead of a std::string, so it
    // cannot go through Got.
    char name[CNmeaTLL::kNameSize];
    // The fill makes the getter's own terminator visible: if it wrote none, the x characters would
    // show up in the name instead of a chance zero ending it.
    std::memset(name, 'x', sizeof name);
    // Called ahead of the map because the entry below needs both the answer and the finished
    // buffer.
    const bool hasName = x.GetName(name);
    // In the name entry, strnlen stops at the end of the array, so a name without a terminator
    // gives a string of kNameSize characters and no read beyond it.
    return {{"target", Got(x.GetTargetNumber(o.i), o.i)},
            {"lat", Got(x.GetLatitude(o.d), o.d)},
            {"lon", Got(x.GetLongitude(o.d), o.d)},
            {"name", hasName ? std::optional<Field>(std::string(name, strnlen(name, sizeof name))) : std::nullopt},
            {"time", GotTime(x.GetTime(o.h, o.m, o.s), o.h, o.m, o.s)},
            {"status", Got(x.GetStatus(o.c), o.c)},
            {"reference", Got(x.GetReference(o.c), o.c)}};
}

// The name comes as a std::string here, so it passes through Got as a text, unlike the character
// array of CNmeaTLL.
inline Fields Read(const CNmeaTTM& x) {
    Outs o;
    return {{"target", Got(x.GetTargetNumber(o.i), o.i)},
            {"distance", Got(x.GetDistance(o.d), o.d)},
            {"bearing", Got(x.GetBearing(o.d), o.d)},
            {"bearingunits", Got(x.GetBearingUnits(o.c), o.c)},
            {"speed", Got(x.GetSpeed(o.d), o.d)},
            {"course", Got(x.GetCourse(o.d), o.d)},
            {"courseunits", Got(x.GetCourseUnits(o.c), o.c)},
            {"cpadistance", Got(x.GetCpaDistance(o.d), o.d)},
            {"cpatime", Got(x.GetCpaTime(o.d), o.d)},
            {"speedunits", Got(x.GetSpeedUnits(o.c), o.c)},
            {"name", Got(x.GetName(o.text), o.text)},
            {"status", Got(x.GetStatus(o.c), o.c)},
            {"reference", Got(x.GetReference(o.c), o.c)},
            {"time", GotTime(x.GetTime(o.h, o.m, o.s), o.h, o.m, o.s)},
            {"acquisition", Got(x.GetAcquisition(o.c), o.c)}};
}

inline Fields Read(const CNmeaTMQ& x) {
    Outs o;
    return {{"number", Got(x.GetNumber(o.i), o.i)},
            {"lat", Got(x.GetLatitude(o.d), o.d)},
            {"lon", Got(x.GetLongitude(o.d), o.d)},
            {"time", GotTime(x.GetTime(o.h, o.m, o.s), o.h, o.m, o.s)},
            {"value1", Got(x.GetValue1(o.d), o.d)},
            {"value2", Got(x.GetValue2(o.d), o.d)},
            {"value3", Got(x.GetValue3(o.d), o.d)}};
}

inline Fields Read(const CNmeaTID& x) {
    Outs o;
    // The seconds are an integer in this class, so GotTime, which wants a double, is not used.
    std::int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Both getters must finish before the map is built. The sums handed to Got below are
    // temporaries; with the getter call in the same argument list, a sum could be computed from
    // the zeros before the getter had written anything.
    const bool date = x.GetDate(year, month, day);
    const bool time = x.GetTime(hour, minute, second);
    // The date is packed in decimal places: 2024, 12 and 31 give 20240000 + 1200 + 31 = 20241231.
    // After a refused read the sums are still computed, but Got drops them. The status is a number
    // in this class and uses o.i, not o.c.
    return {{"station", Got(x.GetStationNumber(o.i), o.i)},
            {"date", Got(date, year * 10000 + month * 100 + day)},
            {"time", Got(time, hour * 3600 + minute * 60 + second)},
            {"level", Got(x.GetWaterLevel(o.d), o.d)},
            {"status", Got(x.GetStatus(o.i), o.i)},
            {"voltage", Got(x.GetSupplyVoltage(o.d), o.d)},
            {"pressure", Got(x.GetAirPressure(o.d), o.d)}};
}

inline Fields Read(const CNmeaTXT& x) {
    Outs o;
    return {{"count", Got(x.GetMessageCount(o.i), o.i)},
            {"number", Got(x.GetMessageNumber(o.i), o.i)},
            {"text", Got(x.GetMessageText(o.text), o.text)}};
}

inline Fields Read(const CNmeaRDID& x) {
    Outs o;
    return {{"pitch", Got(x.GetPitch(o.d), o.d)},
            {"roll", Got(x.GetRoll(o.d), o.d)},
            {"heading", Got(x.GetHeading(o.d), o.d)}};
}

inline Fields Read(const CNmeaXDR& x) {
    Outs o;
    return {{"type", Got(x.GetType(o.c), o.c)},
            {"value", Got(x.GetValue(o.d), o.d)},
            {"unit", Got(x.GetUnit(o.c), o.c)},
            {"name", Got(x.GetName(o.text), o.text)}};
}

// ---- quality, CBN and AIS sentences ----
// Values that have no bit (the CP and PSAT kinds, the $PIXSE status word)
// are not read here; the heave reads by its own indicator.

inline Fields Read(const CNmeaQUAL& x) {
    // The values d and f are integers and go through o.i, the others are doubles. The keys follow
    // the getters' letters and not the order in the sentence: "$GQQUAL,4,0.5,1.5" is expected as d
    // 4, e 0.5 and a 1.5.
    Outs o;
    return {{"a", Got(x.GetValueA(o.d), o.d)}, {"b", Got(x.GetValueB(o.d), o.d)},
            {"c", Got(x.GetValueC(o.d), o.d)}, {"d", Got(x.GetValueD(o.i), o.i)},
            {"e", Got(x.GetValueE(o.d), o.d)}, {"f", Got(x.GetValueF(o.i), o.i)},
            {"g", Got(x.GetValueG(o.d), o.d)}};
}

// The f keys carry the field's number in the sentence. Fields 6 to 9 appear as lat and lon, where
// the hemisphere is already in the sign: 4807.038 with N is expected as 48 + 7.038 / 60, with S as
// its negative.
inline Fields Read(const CNmeaCBN& x) {
    Outs o;
    return {{"time", GotTime(x.GetTime(o.h, o.m, o.s), o.h, o.m, o.s)},
            {"f4", Got(x.GetField4(o.i), o.i)},
            {"f5", Got(x.GetField5(o.d), o.d)},
            {"lat", Got(x.GetLatitude(o.d), o.d)},
            {"lon", Got(x.GetLongitude(o.d), o.d)},
            {"f10", Got(x.GetField10(o.d), o.d)},
            {"f11", Got(x.GetField11(o.d), o.d)},
            {"f12", Got(x.GetField12(o.d), o.d)},
            {"f13", Got(x.GetField13(o.d), o.d)}};
}

inline Fields Read(const CNmeaAIS0x01& x) {
    // The map holds the scaled values and not the raw hexadecimal ones. Field 6 as 1C9C380 is
    // 30000000, and divided by 600000 it is expected as 50.0 under f6; field 7 as 64 is 100
    // tenths, so 10.0 under f7.
    Outs o;
    return {{"f2", Got(x.GetField2(o.i), o.i)},   {"f3", Got(x.GetField3(o.d), o.d)},
            {"f4", Got(x.GetField4(o.i), o.i)},   {"f5", Got(x.GetField5(o.d), o.d)},
            {"f6", Got(x.GetField6(o.d), o.d)},   {"f7", Got(x.GetField7(o.d), o.d)},
            {"f8", Got(x.GetField8(o.d), o.d)},   {"f9", Got(x.GetField9(o.d), o.d)},
            {"f10", Got(x.GetField10(o.i), o.i)}, {"f11", Got(x.GetField11(o.i), o.i)},
            {"f12", Got(x.GetField12(o.i), o.i)}, {"f13", Got(x.GetField13(o.i), o.i)},
            {"f14", Got(x.GetField14(o.c), o.c)}};
}

inline Fields Read(const CNmeaAIS0x09& x) {
    Outs o;
    // The getter fills a byte array, which Got cannot convert, so the answer is kept and the text
    // is built by hand below.
    CByteArray data;
    const bool hasData = x.GetData(data);
    // The data string is built from the iterator range, so a zero byte inside the data does not
    // cut it short.
    return {{"f2", Got(x.GetField2(o.i), o.i)},
            {"f3", Got(x.GetField3(o.c), o.c)},
            {"data", hasData ? std::optional<Field>(std::string(data.begin(), data.end())) : std::nullopt},
            {"f5", Got(x.GetField5(o.c), o.c)},
            {"f6", Got(x.GetField6(o.i), o.i)}};
}

// The date as yyyymmdd and the time as seconds of the day: "date" alone
// when GetDateTime wrote the date and answered false.
inline Fields Read(const CNmeaAIS0x0A& x) {
    // A marker no real year takes. GetDateTime has a single answer for date and time, so the
    // marker is the only way to see that it wrote the date and still answered false.
    constexpr std::int32_t kUnwritten = std::numeric_limits<std::int32_t>::min();
    // Only the year needs the marker, as it stands for the whole date.
    std::int32_t year = kUnwritten, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0;
    const bool both = x.GetDateTime(year, month, day, hours, minutes, seconds);
    // For "20241231,999999" the year has become 2024 while both is false: date is present and time
    // is not. For "00000000,235959" the year is still the marker, so neither is present.
    const bool date = year != kUnwritten;
    // The date depends on the marker, the time on the full answer. The double factors also turn
    // the sums into doubles before Got sees them.
    return {{"date", Got(date, date ? year * 10000.0 + month * 100 + day : 0.0)},
            {"time", Got(both, hours * 3600.0 + minutes * 60 + seconds)}};
}

inline Fields Read(const CNmeaAIS0x0B& x) {
    Outs o;
    // Fields 4 to 7 are floats and the getters take a float reference, so the double in Outs
    // cannot serve them. The raw value 1 arrives as 0.1f widened to double.
    float v = 0;
    return {{"f2", Got(x.GetField2(o.i), o.i)}, {"f3", Got(x.GetField3(o.i), o.i)},
            {"f4", Got(x.GetField4(v), v)},     {"f5", Got(x.GetField5(v), v)},
            {"f6", Got(x.GetField6(v), v)},     {"f7", Got(x.GetField7(v), v)},
            {"f8", Got(x.GetField8(o.i), o.i)}};
}

inline Fields Read(const CNmeaAIS0x0C& x) {
    Outs o;
    return {{"f2", Got(x.GetField2(o.c), o.c)},
            {"f3", Got(x.GetField3(o.i), o.i)},
            {"f4", Got(x.GetField4(o.i), o.i)},
            {"f5", Got(x.GetField5(o.i), o.i)}};
}

inline Fields Read(const CNmeaAIS0x0E& x) {
    // The call sign reuses o.text after the name has been copied out. A name of twenty fill
    // characters has a clear bit, so its key holds nullopt and not the fill.
    Outs o;
    return {{"f2", Got(x.GetField2(o.i), o.i)},     {"name", Got(x.GetName(o.text), o.text)},
            {"callsign", Got(x.GetCallSign(o.text), o.text)}, {"f5", Got(x.GetField5(o.i), o.i)},
            {"f6", Got(x.GetField6(o.i), o.i)},     {"f7", Got(x.GetField7(o.c), o.c)}};
}

// ---- inertial-system sentences ----

inline Fields Read(const CNmeaPhinsATT& x) {
    Outs o;
    return {{"roll", Got(x.GetRoll(o.d), o.d)},
            {"pitch", Got(x.GetPitch(o.d), o.d)},
            {"heave", Got(x.GetHeave(o.d), o.d)}};
}

inline Fields Read(const CNmeaPhinsPOS& x) {
    Outs o;
    return {{"lat", Got(x.GetLatitude(o.d), o.d)},
            {"lon", Got(x.GetLongitude(o.d), o.d)},
            {"alt", Got(x.GetAltitude(o.d), o.d)}};
}

inline Fields Read(const CNmeaPhinsSPD& x) {
    Outs o;
    return {{"v1", Got(x.GetSpeed1(o.d), o.d)}, {"v2", Got(x.GetSpeed2(o.d), o.d)}, {"v3", Got(x.GetSpeed3(o.d), o.d)}};
}

// The keys are those of the CNmeaPhinsPOS reader, but the values are the sigmas and not the
// position. The outputs are floats, hence the local v.
inline Fields Read(const CNmeaPhinsSTDPOS& x) {
    float v = 0;
    return {{"lat", Got(x.GetLatitudeSigma(v), v)},
            {"lon", Got(x.GetLongitudeSigma(v), v)},
            {"alt", Got(x.GetAltitudeSigma(v), v)}};
}

// Uses v1 to v3 like the CNmeaPhinsSPD reader, here for the speed sigmas.
inline Fields Read(const CNmeaPhinsSTDSPD& x) {
    float v = 0;
    return {{"v1", Got(x.GetSpeedSigma1(v), v)}, {"v2", Got(x.GetSpeedSigma2(v), v)}, {"v3", Got(x.GetSpeedSigma3(v), v)}};
}

inline Fields Read(const CNmeaPhinsSTDHRP& x) {
    float v = 0;
    return {{"heading", Got(x.GetHeadingSigma(v), v)},
            {"roll", Got(x.GetRollSigma(v), v)},
            {"pitch", Got(x.GetPitchSigma(v), v)}};
}

// ---- device report sentences ----

inline Fields Read(const CNmeaNavicomCPMMSI& x) {
    Outs o;
    return {{"mmsi", Got(x.GetMmsi(o.i), o.i)}};
}

inline Fields Read(const CNmeaNavicomCPBAT& x) {
    Outs o;
    return {{"battery", Got(x.GetBattery(o.d), o.d)}};
}

inline Fields Read(const CNmeaNavicomCPHTT& x) {
    Outs o;
    return {{"htt", Got(x.GetHtt(o.i), o.i)}};
}

inline Fields Read(const CNmeaNavicomPNDR& x) {
    Outs o;
    return {{"name", Got(x.GetName(o.text), o.text)}};
}

inline Fields Read(const CNmeaNavicomPitchRoll& x) {
    Outs o;
    return {{"time", GotTime(x.GetTime(o.h, o.m, o.s), o.h, o.m, o.s)},
            {"heading", Got(x.GetHeading(o.d), o.d)},
            {"pitch", Got(x.GetPitch(o.d), o.d)},
            {"roll", Got(x.GetRoll(o.d), o.d)},
            {"type", Got(x.GetType(o.c), o.c)}};
}

// The twelve ints of fields 9 to 20 as "m0" to "m11", those of 24 to 26 as "g0" to "g2".
inline Fields Read(const CNmeaNavicomDebug& x) {
    Outs o;
    // Kept in a named map because the numbered entries are added by the loops below. The time is a
    // single double of seconds, so it needs Got and not GotTime.
    Fields v = {{"time", Got(x.GetTimeSeconds(o.d), o.d)},
                {"f3", Got(x.GetField3(o.d), o.d)},
                {"f4", Got(x.GetField4(o.d), o.d)},
                {"f5", Got(x.GetField5(o.d), o.d)},
                {"f6", Got(x.GetField6(o.c), o.c)},
                {"f7", Got(x.GetField7(o.i), o.i)},
                {"f22", Got(x.GetField22(o.i), o.i)},
                {"f23", Got(x.GetField23(o.d), o.d)},
                {"f28", Got(x.GetField28(o.i), o.i)},
                {"f29", Got(x.GetField29(o.i), o.i)},
                {"f30", Got(x.GetField30(o.i), o.i)}};
    // The index starts at 0 while the sentence's fields start at 9: m0 is field 9 and m11 is field
    // 20.
    for (int n = 0; n < CNmeaNavicomDebug::kMiddleCount; ++n) {
        v["m" + std::to_string(n)] = Got(x.GetField9To20(n, o.i), o.i);
    }
    std::int32_t g[3] = {};
    // One answer covers the three numbers, so g0 to g2 are either all present or all nullopt.
    const bool group = x.GetFields24To26(g[0], g[1], g[2]);
    for (int n = 0; n < 3; ++n) v["g" + std::to_string(n)] = Got(group, g[n]);
    return v;
}

inline Fields Read(const CNmeaADNavigationADQ1HeartBeat& x) {
    Outs o;
    return {{"value", Got(x.GetValue(o.i), o.i)}};
}

inline Fields Read(const CNmeaADNavigationHeartBeat& x) {
    Outs o;
    return {{"value", Got(x.GetValue(o.i), o.i)}};
}

// ---- end of quality, CBN, AIS, inertial-system and device report sentences ----

}  // namespace NmeaTest
