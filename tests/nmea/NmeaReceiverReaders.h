/*
 * Extends the overload set of NmeaReaders.h in the same namespace, so callers go on using Read,
 * with Got, GotTime and Outs working as they do there. GotTimeMs and GotTriple add the forms made
 * of several integers. The ADX family is reached through its base class: MakeAdx builds the object
 * for a kind number, and once the caller has decoded into it, ReadAdx finds its real class and
 * forwards to the matching Read. The heart beat reader of the ADN family instead tries an integer
 * getter and then a double getter for each item.
 */
#pragma once
// NmeaReaders.h grown by the receiver position and attitude sentences and
// the ADX and ADN message families: every getter read into one map (times
// as seconds of the day, the millisecond forms under "timems", dates as
// yyyymmdd or the three numbers in the accessor's order, on/off values as 0
// and 1).

#include <cstdint>
#include <memory>
#include <string>

#include "nmea/NmeaADN.h"
#include "nmea/NmeaADNavATT.h"
#include "nmea/NmeaADX.h"
#include "nmea/NmeaBLM.h"
#include "nmea/NmeaGGK.h"
#include "nmea/NmeaJavadATT.h"
#include "nmea/NmeaJavadPPU.h"
#include "nmea/NmeaLLQ.h"
#include "nmea/NmeaSVI.h"
#include "nmea/NmeaVNYCM.h"
#include "tests/nmea/NmeaReaders.h"

namespace NmeaTest {

// The counterpart of GotTime for getters with whole seconds and separate milliseconds. The
// references again delay the reading until the getter has written.
inline std::optional<Field> GotTimeMs(bool ok, const std::int32_t& h, const std::int32_t& m, const std::int32_t& s,
                                      const std::int32_t& ms) {
    if (!ok) return std::nullopt;
    // Dividing by 1000.0 keeps the fraction, which an integer division would lose: 12:35:19 with
    // 500 ms gives 45319.5, as GotTime gives for 19.5 seconds.
    return Field(h * 3600.0 + m * 60.0 + s + ms / 1000.0);
}

// Three numbers as one: a * 10000 + b * 100 + c.
inline std::optional<Field> GotTriple(bool ok, const std::int32_t& a, const std::int32_t& b, const std::int32_t& c) {
    if (!ok) return std::nullopt;
    // With year, month and day in that order this is yyyymmdd. Other orders still give a number to
    // compare, but b or c of 100 and more run into the next place: 31, 12, 2024 gives 310000 +
    // 1200 + 2024 = 313224.
    return Field(a * 10000.0 + b * 100.0 + c);
}

// The whole seconds go through o.i, which the quality and satellite entries reuse once the time
// has been stored. The date is packed in the order GetDate returns it, without rearranging.
inline Fields Read(const CNmeaLLQ& x) {
    Outs o;
    std::int32_t a = 0, b = 0, c = 0, ms = 0;
    float q = 0;
    return {{"timems", GotTimeMs(x.GetTime(o.h, o.m, o.i, ms), o.h, o.m, o.i, ms)},
            {"date", GotTriple(x.GetDate(a, b, c), a, b, c)},
            {"easting", Got(x.GetEasting(o.d), o.d)},
            {"northing", Got(x.GetNorthing(o.d), o.d)},
            {"gpsquality", Got(x.GetGpsQuality(o.i), o.i)},
            {"satellites", Got(x.GetSatellites(o.i), o.i)},
            {"posquality", Got(x.GetPositionQuality(q), q)},
            {"height", Got(x.GetHeight(o.d), o.d)}};
}

// GetDate returns day, month, year, and GotTriple gets them reversed, so that the key holds
// yyyymmdd. Swapping the two argument lists into the same order would change the number the tables
// expect.
inline Fields Read(const CNmeaGGK& x) {
    Outs o;
    std::int32_t day = 0, month = 0, year = 0;
    return {{"time", GotTime(x.GetTime(o.h, o.m, o.s), o.h, o.m, o.s)},
            {"date", GotTriple(x.GetDate(day, month, year), year, month, day)},
            {"lat", Got(x.GetLatitude(o.d), o.d)},
            {"lon", Got(x.GetLongitude(o.d), o.d)},
            {"quality", Got(x.GetQuality(o.i), o.i)},
            {"satellites", Got(x.GetSatellites(o.i), o.i)},
            {"dop", Got(x.GetDop(o.d), o.d)},
            {"height", Got(x.GetHeight(o.d), o.d)}};
}

inline Fields Read(const CNmeaBLM& x) {
    Outs o;
    std::int32_t ms = 0;
    double first = 0, second = 0;
    // One call delivers both values under one answer, so value1 and value2 are present or missing
    // together. It runs first because two entries use its result.
    const bool values = x.GetValues(first, second);
    return {{"timems", GotTimeMs(x.GetTime(o.h, o.m, o.i, ms), o.h, o.m, o.i, ms)},
            {"value1", Got(values, first)},
            {"value2", Got(values, second)},
            {"count1", Got(x.GetFirstCount(o.i), o.i)},
            {"count2", Got(x.GetSecondCount(o.i), o.i)}};
}

inline Fields Read(const CNmeaSVI& x) {
    Outs o;
    Fields f = {{"text1", Got(x.GetFirstText(o.text), o.text)},
                {"text2", Got(x.GetSecondText(o.text), o.text)},
                {"count", Got(x.GetCount(o.i), o.i)}};
    // GetValue counts from 1, so the loop includes kValueCount itself and the keys run from
    // value1.
    for (int n = 1; n <= CNmeaSVI::kValueCount; ++n) f["value" + std::to_string(n)] = Got(x.GetValue(n, o.d), o.d);
    return f;
}

inline Fields Read(const CNmeaJavadATT& x) {
    Outs o;
    // The number of arguments selects the GetTime overload: three with seconds as a double, four
    // with whole seconds and milliseconds. The second form needs integer seconds, hence s beside
    // o.s. Both entries share o.h and o.m, which is fine because the first is stored before the
    // second call.
    std::int32_t s = 0, ms = 0;
    return {{"time", GotTime(x.GetTime(o.h, o.m, o.s), o.h, o.m, o.s)},
            {"timems", GotTimeMs(x.GetTime(o.h, o.m, s, ms), o.h, o.m, s, ms)},
            {"value1", Got(x.GetFirstValue(o.d), o.d)},
            {"value2", Got(x.GetSecondValue(o.d), o.d)},
            {"mode", Got(x.GetModeLetter(o.c), o.c)},
            {"modecode", Got(x.GetModeCode(o.i), o.i)}};
}

inline Fields Read(const CNmeaADNavATT& x) {
    Outs o;
    // Integer seconds and milliseconds for the four-argument GetTime, as in the reader above.
    std::int32_t s = 0, ms = 0;
    Fields f = {{"time", GotTime(x.GetTime(o.h, o.m, o.s), o.h, o.m, o.s)},
                {"timems", GotTimeMs(x.GetTime(o.h, o.m, s, ms), o.h, o.m, s, ms)},
                {"value1", Got(x.GetFirstValue(o.d), o.d)},
                {"value2", Got(x.GetSecondValue(o.d), o.d)},
                {"value3", Got(x.GetThirdValue(o.d), o.d)}};
    // The accuracy kinds count from 0 to 3 inclusive, and the key carries the kind passed to the
    // getter.
    for (int kind = 0; kind <= 3; ++kind) f["accuracy" + std::to_string(kind)] = Got(x.GetAccuracy(kind, o.d), o.d);
    return f;
}

inline Fields Read(const CNmeaVNYCM& x) {
    Outs o;
    return {{"value1", Got(x.GetFirstValue(o.d), o.d)},
            {"value2", Got(x.GetSecondValue(o.d), o.d)},
            {"value3", Got(x.GetThirdValue(o.d), o.d)},
            {"value4", Got(x.GetFourthValue(o.d), o.d)}};
}

// The status pair as first * 100 + second; the combined status under
// "combined" only when the second operation answers true.
inline Fields Read(const CNmeaJavadPPU& x) {
    Outs o;
    std::int32_t s = 0, ms = 0, a = 0, b = 0;
    // Must run ahead of the map: the packed sum below is a temporary and could otherwise be
    // computed before a and b are written.
    const bool pair = x.GetStatusPair(a, b);
    // A pair of 3 and 7 is stored as 307. The mode letters are kept as character codes, with the
    // numeric codes under keys of their own, so a test can check each form separately.
    Fields f = {{"number", Got(x.GetNumber(o.i), o.i)},
                {"time", GotTime(x.GetTime(o.h, o.m, o.s), o.h, o.m, o.s)},
                {"timems", GotTimeMs(x.GetTime(o.h, o.m, s, ms), o.h, o.m, s, ms)},
                {"lat", Got(x.GetLatitude(o.d), o.d)},
                {"lon", Got(x.GetLongitude(o.d), o.d)},
                {"value7", Got(x.GetValue7(o.d), o.d)},
                {"value8", Got(x.GetValue8(o.d), o.d)},
                {"mode", Got(x.GetModeLetter(o.c), o.c)},
                {"modecode", Got(x.GetModeCode(o.i), o.i)},
                {"sats1", Got(x.GetFirstSatellites(o.i), o.i)},
                {"sats2", Got(x.GetSecondSatellites(o.i), o.i)},
                {"satstotal", Got(x.GetTotalSatellites(o.i), o.i)},
                {"mode2", Got(x.GetSecondModeLetter(o.c), o.c)},
                {"mode2code", Got(x.GetSecondModeCode(o.i), o.i)},
                {"value19", Got(x.GetValue19(o.d), o.d)},
                {"codenumber", Got(x.GetTwoLetterCodeNumber(o.i), o.i)},
                {"pair", Got(pair, a * 100 + b)},
                {"int21", Got(x.GetInt21(o.i), o.i)},
                {"letter22", Got(x.GetLetter22(o.c), o.c)},
                {"letter22code", Got(x.GetLetter22Code(o.i), o.i)},
                {"int23", Got(x.GetInt23(o.i), o.i)},
                {"int24", Got(x.GetInt24(o.i), o.i)},
                {"angle25", Got(x.GetFirstAngle(o.d), o.d)},
                {"angle26", Got(x.GetSecondAngle(o.d), o.d)},
                {"combined", Got(x.GetCombinedStatus(o.i), o.i)}};
    // These keys carry the field number, 12 to 17, and so do not collide with value7, value8 and
    // value19 set above.
    for (int field = 12; field <= 17; ++field) f["value" + std::to_string(field)] = Got(x.GetValue(field, o.d), o.d);
    // The status kinds run from 0 to 3 and are stored apart from the pair and the combined status.
    for (int kind = 0; kind <= 3; ++kind) f["status" + std::to_string(kind)] = Got(x.GetStatus(kind, o.i), o.i);
    return f;
}

// ---- ADX kinds: the values; the base members are read by the tests ----------------

inline Fields Read(const CNmeaADXPower& x) {
    // Outs has no bool, so a local one serves both getters in turn.
    bool on = false;
    return {{"on1", Got(x.GetFirstOn(on), on)}, {"on2", Got(x.GetSecondOn(on), on)}};
}

inline Fields Read(const CNmeaADXUnitID& x) {
    Outs o;
    return {{"unitid", Got(x.GetUnitId(o.i), o.i)}};
}

inline Fields Read(const CNmeaADXAPN& x) {
    Outs o;
    return {{"index", Got(x.GetIndex(o.i), o.i)},
            {"text1", Got(x.GetFirstText(o.text), o.text)},
            {"text2", Got(x.GetSecondText(o.text), o.text)},
            {"text3", Got(x.GetThirdText(o.text), o.text)}};
}

inline Fields Read(const CNmeaADXFirmware& x) {
    Outs o;
    return {{"text1", Got(x.GetFirstText(o.text), o.text)},
            {"text2", Got(x.GetSecondText(o.text), o.text)},
            {"text3", Got(x.GetThirdText(o.text), o.text)}};
}

inline Fields Read(const CNmeaADXLinQup& x) {
    Outs o;
    return {{"text", Got(x.GetLinkText(o.text), o.text)}, {"value", Got(x.GetValue(o.i), o.i)}};
}

inline Fields Read(const CNmeaADXDataServer& x) {
    // The four texts share o.text; each is copied into its Field before the next getter overwrites
    // it.
    Outs o;
    return {{"text1", Got(x.GetFirstText(o.text), o.text)},
            {"value", Got(x.GetValue(o.i), o.i)},
            {"text2", Got(x.GetSecondText(o.text), o.text)},
            {"text3", Got(x.GetThirdText(o.text), o.text)},
            {"text4", Got(x.GetFourthText(o.text), o.text)}};
}

inline Fields Read(const CNmeaADXModemStatus& x) {
    Outs o;
    bool on = false;
    return {{"value1", Got(x.GetFirstValue(o.i), o.i)},
            {"on", Got(x.GetOn(on), on)},
            {"signal", Got(x.GetSignalValue(o.i), o.i)},
            {"value2", Got(x.GetSecondValue(o.i), o.i)},
            {"value3", Got(x.GetThirdValue(o.i), o.i)},
            {"dbm", Got(x.GetSignalStrength(o.i), o.i)}};
}

inline Fields Read(const CNmeaADXBatteryStatus& x) {
    Outs o;
    Fields f = {{"state", Got(x.GetState(o.i), o.i)}};
    // The state has its own key, and the numbered values start at 1 and include kValueCount.
    for (int n = 1; n <= CNmeaADXBatteryStatus::kValueCount; ++n) f["value" + std::to_string(n)] = Got(x.GetValue(n, o.i), o.i);
    return f;
}

// The kind object an identified ADX sentence asks for (null for kind 0).
inline std::unique_ptr<CNmeaADXMessage> MakeAdx(std::int32_t kind, std::int32_t command) {
    // The command goes unchanged to the constructor, and the caller owns the result. A new kind
    // needs a case here and a line in ReadAdx.
    switch (kind) {
        case NMEA_ADX_PWR: return std::make_unique<CNmeaADXPower>(command);
        case NMEA_ADX_UID: return std::make_unique<CNmeaADXUnitID>(command);
        case NMEA_ADX_APN: return std::make_unique<CNmeaADXAPN>(command);
        case NMEA_ADX_FWV: return std::make_unique<CNmeaADXFirmware>(command);
        case NMEA_ADX_LNK: return std::make_unique<CNmeaADXLinQup>(command);
        case NMEA_ADX_DAT: return std::make_unique<CNmeaADXDataServer>(command);
        case NMEA_ADX_MST: return std::make_unique<CNmeaADXModemStatus>(command);
        case NMEA_ADX_BSTAT: return std::make_unique<CNmeaADXBatteryStatus>(command);
        // Any number not listed above ends here as well as 0, so the result must be checked for
        // null before it is dereferenced for ReadAdx.
        default: return nullptr;
    }
}

// The values of any kind.
inline Fields ReadAdx(const CNmeaADXMessage& x) {
    // The pointer form of dynamic_cast gives null for another class, so the tests fall through
    // until one fits. Read(*k) then resolves to the overload for that class. If one listed class
    // were ever derived from another, the derived one would have to be tested first.
    if (auto* k = dynamic_cast<const CNmeaADXPower*>(&x)) return Read(*k);
    if (auto* k = dynamic_cast<const CNmeaADXUnitID*>(&x)) return Read(*k);
    if (auto* k = dynamic_cast<const CNmeaADXAPN*>(&x)) return Read(*k);
    if (auto* k = dynamic_cast<const CNmeaADXFirmware*>(&x)) return Read(*k);
    if (auto* k = dynamic_cast<const CNmeaADXLinQup*>(&x)) return Read(*k);
    if (auto* k = dynamic_cast<const CNmeaADXDataServer*>(&x)) return Read(*k);
    if (auto* k = dynamic_cast<const CNmeaADXModemStatus*>(&x)) return Read(*k);
    if (auto* k = dynamic_cast<const CNmeaADXBatteryStatus*>(&x)) return Read(*k);
    // An unlisted class gives a map without keys, which is different from a known class with no
    // values, whose keys are there and hold nullopt.
    return {};
}

// ---- ADN ---------------------------------------------------------------------------

inline Fields Read(const CNmeaADNBatteryStatus& x) {
    Outs o;
    Fields f;
    // The numbering starts at 1, as in the ADX battery reader, but there is no state entry.
    for (int n = 1; n <= CNmeaADNBatteryStatus::kValueCount; ++n) f["value" + std::to_string(n)] = Got(x.GetValue(n, o.i), o.i);
    return f;
}

// "item<n>" for each item, "class8" and "class11" for the fix classes.
inline Fields Read(const CNmeaADNHeartBeat& x) {
    Outs o;
    Fields f;
    for (int n = 1; n <= CNmeaADNHeartBeat::kItemCount; ++n) {
        const std::string key = "item" + std::to_string(n);
        // The integer getter is asked first and wins if it answers true; the double getter is
        // asked only after a refusal. The map does not keep which of them answered, so an integer
        // 4 and a double 4.0 look the same.
        if (x.GetIntItem(n, o.i)) {
            f[key] = Field(static_cast<double>(o.i));
        } else if (x.GetDoubleItem(n, o.d)) {
            f[key] = Field(o.d);
        } else {
            // Stored explicitly so that the key exists for each item number, also when neither
            // getter has a value.
            f[key] = std::nullopt;
        }
    }
    // The number passed to GetFixClass is the one in the key. These entries stand beside item8 and
    // item11 and do not replace them.
    f["class8"] = Got(x.GetFixClass(8, o.i), o.i);
    f["class11"] = Got(x.GetFixClass(11, o.i), o.i);
    return f;
}

}  // namespace NmeaTest
