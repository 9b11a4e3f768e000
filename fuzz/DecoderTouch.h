/*
 * Drives a decoder through one of its interfaces and folds the answers into a single number. The
 * static type of the argument picks the Touch overload; each one starts from GetCount, walks the
 * channels, then the satellites, beams or bytes below them, and hands its local sum to Sink once
 * at the end. Getters are called whatever the Has and IsValid queries answer, so a decoder must
 * cope with being asked for a value it does not hold. The multibeam and raw data overloads stay
 * within 0 to count - 1; the others also pass -1 and count.
 */
#pragma once
// Calls every operation of the driver core's decoder interfaces, for each
// channel a decoder offers and one on either side of them, as the input
// channels would; what they return is summed into a sink so that nothing is
// optimised away. A byte a decoder offers must lie inside what it says it
// offers (AddressSanitizer sees the reads).

#include "driver/channels/DecoderInterfaces.h"

#include <cstddef>
#include <cstdint>

namespace OrvFuzz {

// Volatile makes each write an observable effect, which keeps the sums feeding it alive. The
// number itself means nothing and may turn into NaN or infinity.
inline volatile double g_sink = 0.0;

inline void Sink(double v) { g_sink = g_sink + v; }

// Adds the fields as plain integers, not as a point in time: 2024-03-05 10:20:30.500 gives
// 2024+3+5+10+20+30+500 = 2592. wDayOfWeek is not read.
inline double TimeValue(const SYSTEMTIME& t) {
    return t.wYear + t.wMonth + t.wDay + t.wHour + t.wMinute + t.wSecond + t.wMilliseconds;
}

inline void Touch(INavObsDecoder& d) {
    double sum = d.GetCount();
    // With two channels i takes -1, 0, 1 and 2; with none it still takes -1 and 0, so the bounds
    // handling of every getter is exercised even on an empty decoder.
    for (int i = -1; i <= d.GetCount(); ++i)
        sum += d.GetValue(i) + d.GetStdDev(i) + d.IsValid(i) + static_cast<double>(d.GetName(i).size()) +
               TimeValue(d.GetTime(i)) + d.HasAngleCorrection(i) + d.ApplyAngleCorrection(i, 1.0);
    int channel = 0;
    // The lookup is made whether or not key lookup is supported, and what it leaves in channel is
    // not added.
    sum += d.SupportsKeyLookup() + d.FindIndex("0", channel);
    Sink(sum);
}

inline void Touch(IVruObsDecoder& d) {
    double sum = d.GetCount();
    // C++ does not fix the order in which the operands of a sum are evaluated, so no getter here
    // can count on its Has query having run first.
    for (int i = -1; i <= d.GetCount(); ++i)
        sum += d.HasRoll(i) + d.GetRoll(i) + d.GetRollStdDev(i) + d.HasPitch(i) + d.GetPitch(i) + d.GetPitchStdDev(i) +
               d.HasHeave(i) + d.GetHeave(i) + d.GetHeaveStdDev(i) + TimeValue(d.GetTime(i)) + d.IsValid(i) +
               static_cast<double>(d.GetName(i).size());
    Sink(sum);
}

inline void Touch(IPosObsDecoder& d) {
    double sum = d.GetCount();
    for (int i = -1; i <= d.GetCount(); ++i) {
        sum += d.IsValid(i) + static_cast<double>(d.GetName(i).size()) + d.HasGeographic(i) + d.GetLatitude(i) +
               d.GetLongitude(i) + d.GetHeight(i) + d.HasGrid(i) + d.GetEasting(i) + d.GetNorthing(i) +
               d.HasCoordinate3(i) + d.GetCoordinate3X(i) + d.GetCoordinate3Y(i) + d.GetCoordinate3Z(i) +
               d.GetQuality(i) + d.Get3dStdDev(i) + d.GetAgeOfCorrections(i) + d.GetLatitudeStdDev(i) +
               d.GetLongitudeStdDev(i) + d.GetHeightStdDev(i) + d.GetSemiMajor(i) + d.GetSemiMinor(i) +
               d.GetOrientation(i) + TimeValue(d.GetTime(i)) + TimeValue(d.GetFixTime(i));
        const int satellites = d.GetSatelliteCount(i);
        // A count from 1 to 255 is used as it is: 12 gives k from -1 to 12. Zero, a negative count
        // or 256 and more fall back to k from -1 to 2, so a huge count taken from the input cannot
        // stall the run.
        for (int k = -1; k <= (satellites > 0 && satellites < 256 ? satellites : 2); ++k)
            sum += d.GetSatelliteId(i, k) + d.GetDopType(i, k) + d.GetDopValue(i, k) + d.GetReferenceStationId(i, k);
    }
    Sink(sum);
}

inline void Touch(ITimetagDecoder& d) {
    // Time and text belong to the decoder as a whole here, so they are read once, outside the
    // channel loop.
    double sum = d.GetCount() + TimeValue(d.GetTime()) + static_cast<double>(d.GetText().size());
    for (int i = -1; i <= d.GetCount(); ++i) sum += d.IsValid(i) + static_cast<double>(d.GetName(i).size());
    Sink(sum);
}

inline void Touch(ITargetObsDecoder& d) {
    double sum = d.GetCount();
    for (int i = -1; i <= d.GetCount(); ++i)
        sum += d.GetTargetNumber(i) + static_cast<double>(d.GetDescription(i).size()) + d.GetPositionKind(i) +
               d.GetRange(i) + d.GetBearing(i) + d.GetCoordinateA(i) + d.GetCoordinateB(i) + d.GetCourse(i) +
               d.GetHeading(i) + d.GetSpeed(i) + d.GetQualityA(i) + d.GetQualityB(i) + TimeValue(d.GetTime(i)) +
               d.IsBearingRelative(i) + d.IsCourseRelative(i) + d.IsValid(i);
    Sink(sum);
}

inline void Touch(IMultibeamDecoderExtended& d) {
    double sum = d.GetCount() + d.HasOptionalValue1() + d.HasOptionalValue2() + d.HasOptionalValue3() +
                 d.HasOptionalValue4();
    for (int i = 0; i < d.GetCount(); ++i) {
        sum += d.IsValid(i) + static_cast<double>(d.GetName(i).size()) + TimeValue(d.GetTime(i)) +
               d.GetPingValueShort1(i) + d.GetPingNumber(i) + d.GetPingValueInt1(i) + d.GetBeamDataKind(i) +
               d.GetSoundVelocity(i) + d.GetPingFlags(i) + d.GetPingValueFloat1(i) + d.GetPingValueFloat2(i) +
               d.GetOptionalValue1(i) + d.GetOptionalValue2(i) + d.GetOptionalValue3(i) + d.GetOptionalValue4(i);
        const int beams = d.GetBeamCount(i);
        for (int b = 0; b < beams; ++b) {
            // Fresh zeros for each beam: a call that returns without filling its outputs then adds
            // a defined value, not an indeterminate one or the previous beam's.
            std::int32_t v44 = 0;
            double v0 = 0, v8 = 0, v16 = 0, v24 = 0, v32 = 0;
            std::uint8_t v40 = 0, v43 = 0, v42 = 0;
            d.GetBeamEx(i, b, v44, v0, v8, v16, v24, v32, v40, v43, v42);
            d.GetBeamAltEx(i, b, v44, v0, v8, v16, v24, v32, v40, v43, v42);
            // All three calls share these variables, so the sum sees what they leave behind
            // together, not each call's own result.
            d.GetSectorValues(i, b, v44, v0, v8, v32, v40);
            sum += v44 + v0 + v8 + v16 + v24 + v32 + v40 + v43 + v42;
        }
    }
    Sink(sum);
}

inline void Touch(IRawDataDecoder& d) {
    double sum = d.GetCount() + d.HasPingNumber() + d.HasValue1() + d.HasValue2() + d.IsBigEndian();
    for (int i = 0; i < d.GetCount(); ++i) {
        sum += static_cast<double>(d.GetName(i).size()) + d.IsValid(i) + d.GetCategory(i) + TimeValue(d.GetTime(i)) +
               d.GetManufacturerId(i) + d.GetDeviceId(i) + d.GetPacketType(i) + d.GetPingNumber(i) +
               d.GetValue1(i) + d.GetValue2(i) + d.IsPartial(i);
        const std::uint8_t* bytes = d.GetData(i);
        const int size = d.GetDataSize(i);
        // Every byte up to size - 1 is really read, which is what exposes a size larger than the
        // buffer. A null pointer or a size of zero or less adds nothing.
        for (int k = 0; bytes && k < size; ++k) sum += bytes[k];
    }
    Sink(sum);
}

inline void Touch(IDelayedHeaveDecoder& d) {
    double sum = d.GetCount();
    for (int i = -1; i <= d.GetCount(); ++i) {
        sum += d.IsValid(i) + d.GetHeave(i) + d.HasHeave(i) + d.HasValue1(i) + d.GetValue1(i) + d.HasValue2(i) +
               d.GetValue2(i) + d.HasValue3(i) + d.GetValue3(i) + d.GetTime(i).GetSeconds();
        // Starts at 0 so that the loop below reads nothing if the call leaves the length unset.
        std::size_t length = 0;
        const std::uint8_t* bytes = d.GetRawSample(i, length);
        for (std::size_t k = 0; bytes && k < length; ++k) sum += bytes[k];
    }
    Sink(sum);
}

}  // namespace OrvFuzz
