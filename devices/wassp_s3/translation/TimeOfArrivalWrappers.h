/*
 * Puts a thin layer between a decoder and its reader that can swap one answer, the time. Each
 * wrapper implements the same interface as the decoder it holds by reference and takes the choice
 * between the two times from a shared private base. A call goes straight through with its
 * arguments unchanged, and nothing is cached, so the wrapped decoder must outlive the wrapper and
 * its current state shows in every forwarded answer.
 */
#pragma once
// Orv::TimeOfArrivalWrappers: decoders that pass every operation to the
// decoder they wrap (not owned), except GetTime, which with use-arrival-time
// set answers the arrival time of the message instead, without asking the
// wrapped decoder (all zero for an invalid arrival time). They let the
// handler publish when a message arrived rather than the time the sonar
// wrote into it. PosObs forwards GetFixTime like everything else.

#include "driver/channels/DecoderInterfaces.h"
#include "foundation/time/OrvTime.h"

#include <cstdint>
#include <string>

namespace Orv::TimeOfArrivalWrappers {

// The wrapped decoder's time, or the arrival time when it is to be used.
class ArrivalTime {
public:
    // Both values are fixed for the life of the wrapper. The arrival time is kept by value, so the
    // caller's object may go away afterwards, and a message with another arrival time needs a new
    // wrapper.
    ArrivalTime(bool useArrivalTime, const CORVTime& arrivalTime)
        : m_useArrivalTime(useArrivalTime), m_arrivalTime(arrivalTime)
    {
    }

protected:
    // Takes a callable rather than a finished time, so the wrapped decoder is called only when its
    // answer is wanted. The callable runs before Select returns, which is why the callers' lambdas
    // can capture their arguments by reference.
    template <class Ask>
    SYSTEMTIME Select(Ask ask) const
    {
        return m_useArrivalTime ? Arrival() : ask();
    }
    // Converts the stored time anew on each call. It takes no index, so every item of a message
    // gets the same arrival time.
    SYSTEMTIME Arrival() const;

private:
    bool m_useArrivalTime;
    CORVTime m_arrivalTime;
};

// The base is private, so code outside sees only the decoder interface and can't treat the wrapper
// as an ArrivalTime.
class NavObs final : public INavObsDecoder, private ArrivalTime {
public:
    NavObs(INavObsDecoder& wrapped, bool useArrivalTime, const CORVTime& arrivalTime)
        : ArrivalTime(useArrivalTime, arrivalTime), m_wrapped(wrapped)
    {
    }

    int GetCount() override { return m_wrapped.GetCount(); }
    std::string GetName(int c) override { return m_wrapped.GetName(c); }
    double GetValue(int c) override { return m_wrapped.GetValue(c); }
    double GetStdDev(int c) override { return m_wrapped.GetStdDev(c); }
    // With the arrival time in use the index isn't looked at, so an index the wrapped decoder
    // would call invalid still gets a time. Callers have to ask IsValid themselves.
    SYSTEMTIME GetTime(int c) override { return Select([&] { return m_wrapped.GetTime(c); }); }
    bool IsValid(int c) override { return m_wrapped.IsValid(c); }
    bool HasAngleCorrection(int c) override { return m_wrapped.HasAngleCorrection(c); }
    double ApplyAngleCorrection(int c, double angle) override { return m_wrapped.ApplyAngleCorrection(c, angle); }
    bool SupportsKeyLookup() override { return m_wrapped.SupportsKeyLookup(); }
    // The index is passed on by reference, so the wrapped decoder writes straight into the
    // caller's variable. What it holds after a failed lookup is up to that decoder.
    bool FindIndex(const std::string& key, int& c) override { return m_wrapped.FindIndex(key, c); }

private:
    // Not owned. Being a reference, it can't be null or be pointed at another decoder later, and
    // it makes the wrapper unassignable.
    INavObsDecoder& m_wrapped;
};

// Has no key lookup, unlike the navigation and position wrappers. Whether roll, pitch or heave is
// present is answered by the wrapped decoder, so a caller's checks work the same with or without
// the wrapper.
class VruObs final : public IVruObsDecoder, private ArrivalTime {
public:
    VruObs(IVruObsDecoder& wrapped, bool useArrivalTime, const CORVTime& arrivalTime)
        : ArrivalTime(useArrivalTime, arrivalTime), m_wrapped(wrapped)
    {
    }

    int GetCount() override { return m_wrapped.GetCount(); }
    std::string GetName(int c) override { return m_wrapped.GetName(c); }
    bool HasRoll(int c) override { return m_wrapped.HasRoll(c); }
    double GetRoll(int c) override { return m_wrapped.GetRoll(c); }
    double GetRollStdDev(int c) override { return m_wrapped.GetRollStdDev(c); }
    bool HasPitch(int c) override { return m_wrapped.HasPitch(c); }
    double GetPitch(int c) override { return m_wrapped.GetPitch(c); }
    double GetPitchStdDev(int c) override { return m_wrapped.GetPitchStdDev(c); }
    bool HasHeave(int c) override { return m_wrapped.HasHeave(c); }
    double GetHeave(int c) override { return m_wrapped.GetHeave(c); }
    double GetHeaveStdDev(int c) override { return m_wrapped.GetHeaveStdDev(c); }
    // One time serves roll, pitch and heave of an item, so the arrival time replaces it for all
    // three at once.
    SYSTEMTIME GetTime(int c) override { return Select([&] { return m_wrapped.GetTime(c); }); }
    bool IsValid(int c) override { return m_wrapped.IsValid(c); }

private:
    IVruObsDecoder& m_wrapped;
};

// The forwarders share a few signatures, so a call to the wrong one, such as latitude for
// longitude, would still compile. Each body has to name the same operation as its own line.
class PosObs final : public IPosObsDecoder, private ArrivalTime {
public:
    PosObs(IPosObsDecoder& wrapped, bool useArrivalTime, const CORVTime& arrivalTime)
        : ArrivalTime(useArrivalTime, arrivalTime), m_wrapped(wrapped)
    {
    }

    int GetCount() override { return m_wrapped.GetCount(); }
    bool IsValid(int c) override { return m_wrapped.IsValid(c); }
    std::string GetName(int c) override { return m_wrapped.GetName(c); }
    bool HasGeographic(int c) override { return m_wrapped.HasGeographic(c); }
    double GetLatitude(int c) override { return m_wrapped.GetLatitude(c); }
    double GetLongitude(int c) override { return m_wrapped.GetLongitude(c); }
    double GetHeight(int c) override { return m_wrapped.GetHeight(c); }
    bool HasGrid(int c) override { return m_wrapped.HasGrid(c); }
    double GetEasting(int c) override { return m_wrapped.GetEasting(c); }
    double GetNorthing(int c) override { return m_wrapped.GetNorthing(c); }
    bool HasCoordinate3(int c) override { return m_wrapped.HasCoordinate3(c); }
    double GetCoordinate3X(int c) override { return m_wrapped.GetCoordinate3X(c); }
    double GetCoordinate3Y(int c) override { return m_wrapped.GetCoordinate3Y(c); }
    double GetCoordinate3Z(int c) override { return m_wrapped.GetCoordinate3Z(c); }
    int GetQuality(int c) override { return m_wrapped.GetQuality(c); }
    double Get3dStdDev(int c) override { return m_wrapped.Get3dStdDev(c); }
    double GetAgeOfCorrections(int c) override { return m_wrapped.GetAgeOfCorrections(c); }
    double GetLatitudeStdDev(int c) override { return m_wrapped.GetLatitudeStdDev(c); }
    double GetLongitudeStdDev(int c) override { return m_wrapped.GetLongitudeStdDev(c); }
    double GetHeightStdDev(int c) override { return m_wrapped.GetHeightStdDev(c); }
    double GetSemiMajor(int c) override { return m_wrapped.GetSemiMajor(c); }
    double GetSemiMinor(int c) override { return m_wrapped.GetSemiMinor(c); }
    double GetOrientation(int c) override { return m_wrapped.GetOrientation(c); }
    int GetSatelliteCount(int c) override { return m_wrapped.GetSatelliteCount(c); }
    // The second index goes through unchecked as well, so its limits are those of the wrapped
    // decoder.
    int GetSatelliteId(int c, int k) override { return m_wrapped.GetSatelliteId(c, k); }
    int GetDopType(int c, int k) override { return m_wrapped.GetDopType(c, k); }
    double GetDopValue(int c, int k) override { return m_wrapped.GetDopValue(c, k); }
    int GetReferenceStationId(int c, int k) override { return m_wrapped.GetReferenceStationId(c, k); }
    SYSTEMTIME GetTime(int c) override { return Select([&] { return m_wrapped.GetTime(c); }); }
    // Stays the wrapped decoder's answer even with the arrival time in use, so the two times can
    // differ. A fix at 12:00:00.000 that arrived at 12:00:00.150 gives the later time from GetTime
    // and the earlier one here.
    SYSTEMTIME GetFixTime(int c) override { return m_wrapped.GetFixTime(c); }
    bool SupportsKeyLookup() override { return m_wrapped.SupportsKeyLookup(); }
    bool FindIndex(const std::string& key, int& c) override { return m_wrapped.FindIndex(key, c); }

private:
    IPosObsDecoder& m_wrapped;
};

// The name belongs to the decoder as a whole here, so GetName takes no index, unlike in the other
// wrappers.
class Sidescan final : public ISidescanDecoder, private ArrivalTime {
public:
    Sidescan(ISidescanDecoder& wrapped, bool useArrivalTime, const CORVTime& arrivalTime)
        : ArrivalTime(useArrivalTime, arrivalTime), m_wrapped(wrapped)
    {
    }

    std::string GetName() override { return m_wrapped.GetName(); }
    int GetCount() override { return m_wrapped.GetCount(); }
    int GetChannelNumber(int c) override { return m_wrapped.GetChannelNumber(c); }
    bool IsValid(int c) override { return m_wrapped.IsValid(c); }
    int GetChannelId(int c) override { return m_wrapped.GetChannelId(c); }
    int GetSide(int c) override { return m_wrapped.GetSide(c); }
    // All channels of a message get an identical time when the arrival time is used, even if the
    // wrapped decoder would give each its own.
    SYSTEMTIME GetTime(int c) override { return Select([&] { return m_wrapped.GetTime(c); }); }
    int GetLineValue(int c) override { return m_wrapped.GetLineValue(c); }
    double GetSampleDelay(int c) override { return m_wrapped.GetSampleDelay(c); }
    double GetChannelValue1(int c) override { return m_wrapped.GetChannelValue1(c); }
    double GetChannelValue2(int c) override { return m_wrapped.GetChannelValue2(c); }
    double GetSampleRate(int c) override { return m_wrapped.GetSampleRate(c); }
    double GetSoundVelocity(int c) override { return m_wrapped.GetSoundVelocity(c); }
    int GetSampleCount(int c) override { return m_wrapped.GetSampleCount(c); }
    // The buffer and the count are handed on as given: the samples land directly in the caller's
    // memory, with no copy or size check in between.
    void GetSamples(int c, std::uint16_t* samples, int count) override { m_wrapped.GetSamples(c, samples, count); }

private:
    ISidescanDecoder& m_wrapped;
};

// Only the time of an item can be replaced. Values for beams and sectors come from the wrapped
// decoder in either mode.
class Multibeam final : public IMultibeamDecoder, private ArrivalTime {
public:
    Multibeam(IMultibeamDecoder& wrapped, bool useArrivalTime, const CORVTime& arrivalTime)
        : ArrivalTime(useArrivalTime, arrivalTime), m_wrapped(wrapped)
    {
    }

    int GetCount() override { return m_wrapped.GetCount(); }
    bool IsValid(int c) override { return m_wrapped.IsValid(c); }
    std::string GetName(int c) override { return m_wrapped.GetName(c); }
    SYSTEMTIME GetTime(int c) override { return Select([&] { return m_wrapped.GetTime(c); }); }
    std::int16_t GetPingValueShort1(int c) override { return m_wrapped.GetPingValueShort1(c); }
    int GetBeamCount(int c) override { return m_wrapped.GetBeamCount(c); }
    int GetPingNumber(int c) override { return m_wrapped.GetPingNumber(c); }
    int GetPingValueInt1(int c) override { return m_wrapped.GetPingValueInt1(c); }
    std::int16_t GetBeamDataKind(int c) override { return m_wrapped.GetBeamDataKind(c); }
    double GetSoundVelocity(int c) override { return m_wrapped.GetSoundVelocity(c); }
    int GetPingFlags(int c) override { return m_wrapped.GetPingFlags(c); }
    double GetPingValueFloat1(int c) override { return m_wrapped.GetPingValueFloat1(c); }
    double GetPingValueFloat2(int c) override { return m_wrapped.GetPingValueFloat2(c); }
    double GetOptionalValue1(int c) override { return m_wrapped.GetOptionalValue1(c); }
    double GetOptionalValue2(int c) override { return m_wrapped.GetOptionalValue2(c); }
    double GetOptionalValue3(int c) override { return m_wrapped.GetOptionalValue3(c); }
    double GetOptionalValue4(int c) override { return m_wrapped.GetOptionalValue4(c); }
    // The four presence queries take no index, so their answer holds for the decoder as a whole,
    // while the values themselves are read per item.
    bool HasOptionalValue1() override { return m_wrapped.HasOptionalValue1(); }
    bool HasOptionalValue2() override { return m_wrapped.HasOptionalValue2(); }
    bool HasOptionalValue3() override { return m_wrapped.HasOptionalValue3(); }
    bool HasOptionalValue4() override { return m_wrapped.HasOptionalValue4(); }
    // The results come back through references to the caller's variables. Five of them are
    // doubles, so two swapped in the call below would compile and silently exchange values; the
    // order must match the interface.
    void GetBeam(int c, int beam, std::int32_t& v44, double& v0, double& v8, double& v16, double& v24, double& v32,
                 std::uint8_t& v40) override
    {
        m_wrapped.GetBeam(c, beam, v44, v0, v8, v16, v24, v32, v40);
    }
    // Same parameters as GetBeam but a separate operation of the wrapped decoder, so the two must
    // not be forwarded to one another.
    void GetBeamAlt(int c, int beam, std::int32_t& v44, double& v0, double& v8, double& v16, double& v24,
                    double& v32, std::uint8_t& v40) override
    {
        m_wrapped.GetBeamAlt(c, beam, v44, v0, v8, v16, v24, v32, v40);
    }
    // Has no v16 and v24, so the argument list can't be copied from the beam calls: v32 follows v8
    // directly.
    void GetSectorValues(int c, int entry, std::int32_t& v44, double& v0, double& v8, double& v32,
                         std::uint8_t& v40) override
    {
        m_wrapped.GetSectorValues(c, entry, v44, v0, v8, v32, v40);
    }

private:
    // Must stay valid as long as the wrapper is in use, since every operation except a replaced
    // GetTime reaches through it.
    IMultibeamDecoder& m_wrapped;
};

}  // namespace Orv::TimeOfArrivalWrappers
