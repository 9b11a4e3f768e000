#pragma once
// The decoder interfaces: how a device handler's decoders and translators
// offer what they decoded to the input channels, which pull the values and
// publish them into the output buffer. One decoder object may implement
// several interfaces (a position datagram is a navigation, position, motion
// and time-tag decoder at once).
//
// Conventions of every interface:
//   - A decoder offers channels numbered from 0; most operations take the
//     channel index first.
//   - Times are UTC SYSTEMTIME values; year, month and day 0 is the invalid time.
//   - Names are 8-bit texts; floating-point values are doubles, narrowed by
//     the channel where its record keeps a float.
//   - Operations with a body here are defaults; the others are pure.
//
// The operations are declared in the order the host-side tools number them;
// keep that order when adding to an interface.

#include "foundation/time/OrvTime.h"
#include "platform/SystemTime.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

struct MultibeamBeam;  // driver/channels/MultibeamChannel.h

// Single-value navigation observations (heading, speeds, rates, accelerations,
// status values).
class INavObsDecoder {
public:
    virtual ~INavObsDecoder() = default;
    virtual int GetCount() = 0;
    // Matched against the channel keys.
    virtual std::string GetName(int channel) = 0;
    // The name of a channel as text that lives as long as the program, the
    // same pointer for the same name every time; null when the decoder has
    // none (GetName is then asked). Lets a channel that saw the name at this
    // index before skip building and comparing it.
    virtual const char* GetFixedName(int channel) { return nullptr; }
    virtual double GetValue(int channel) = 0;
    // A negative value marks the value invalid.
    virtual double GetStdDev(int channel) = 0;
    virtual SYSTEMTIME GetTime(int channel) = 0;
    virtual bool IsValid(int channel) = 0;
    // The value must be corrected by a grid angle.
    virtual bool HasAngleCorrection(int channel) { return false; }
    // `angle` is the grid convergence in degrees.
    virtual double ApplyAngleCorrection(int channel, double angle) { return GetValue(channel); }
    // Channels are found by key (FindIndex) rather than by name.
    virtual bool SupportsKeyLookup() { return false; }
    virtual bool FindIndex(const std::string& key, int& channel) { return false; }
};

// Motion: roll, pitch (degrees) and heave (metres).
class IVruObsDecoder {
public:
    virtual ~IVruObsDecoder() = default;
    virtual int GetCount() = 0;
    virtual std::string GetName(int channel) = 0;
    virtual bool HasRoll(int channel) = 0;
    virtual double GetRoll(int channel) = 0;
    virtual double GetRollStdDev(int channel) = 0;
    virtual bool HasPitch(int channel) = 0;
    virtual double GetPitch(int channel) = 0;
    virtual double GetPitchStdDev(int channel) = 0;
    virtual bool HasHeave(int channel) = 0;
    virtual double GetHeave(int channel) = 0;
    virtual double GetHeaveStdDev(int channel) = 0;
    virtual SYSTEMTIME GetTime(int channel) = 0;
    virtual bool IsValid(int channel) { return true; }
};

// Positions with their quality. The decoder sets `m_time` to the time stamp
// of the message being decoded; GetTime and GetFixTime answer it unless
// overridden.
class IPosObsDecoder {
public:
    virtual ~IPosObsDecoder() = default;
    virtual int GetCount() = 0;
    virtual bool IsValid(int channel) = 0;
    virtual std::string GetName(int channel) = 0;
    // GetLatitude, GetLongitude (degrees) and GetHeight (metres) hold values.
    virtual bool HasGeographic(int channel) = 0;
    virtual double GetLatitude(int channel) = 0;
    virtual double GetLongitude(int channel) = 0;
    virtual double GetHeight(int channel) = 0;
    // GetEasting and GetNorthing hold grid coordinates.
    virtual bool HasGrid(int channel) = 0;
    virtual double GetEasting(int channel) = 0;
    virtual double GetNorthing(int channel) = 0;
    // A third coordinate triple with its presence test; no channel reads it.
    virtual bool HasCoordinate3(int channel) = 0;
    virtual double GetCoordinate3X(int channel) = 0;
    virtual double GetCoordinate3Y(int channel) = 0;
    virtual double GetCoordinate3Z(int channel) = 0;
    virtual int GetQuality(int channel) = 0;
    // The following doubles are stored as floats.
    virtual double Get3dStdDev(int channel) = 0;
    virtual double GetAgeOfCorrections(int channel) = 0;
    virtual double GetLatitudeStdDev(int channel) = 0;
    virtual double GetLongitudeStdDev(int channel) = 0;
    virtual double GetHeightStdDev(int channel) = 0;
    virtual double GetSemiMajor(int channel) = 0;
    virtual double GetSemiMinor(int channel) = 0;
    virtual double GetOrientation(int channel) = 0;  // degrees
    virtual int GetSatelliteCount(int channel) = 0;
    // k from 0 to 11; values below 1 mean none.
    virtual int GetSatelliteId(int channel, int k) = 0;
    // k from 0 to 5; -1 none.
    virtual int GetDopType(int channel, int k) = 0;
    virtual double GetDopValue(int channel, int k) = 0;
    // k from 0 to 8.
    virtual int GetReferenceStationId(int channel, int k) = 0;
    virtual SYSTEMTIME GetTime(int channel) { return m_time; }
    // The second time of the position.
    virtual SYSTEMTIME GetFixTime(int channel) { return m_time; }
    virtual bool SupportsKeyLookup() { return false; }
    virtual bool FindIndex(const std::string& key, int& channel) { return false; }

protected:
    SYSTEMTIME m_time{};
};

// Relative target positions of a USBL system.
class IUsblTargetDecoder {
public:
    virtual ~IUsblTargetDecoder() = default;
    virtual int GetCount() = 0;
    virtual std::string GetName(int channel) = 0;  // target name
    virtual double GetDeltaX(int channel) = 0;
    virtual double GetDeltaY(int channel) = 0;
    virtual double GetDeltaZ(int channel) = 0;
    // Stored as floats.
    virtual double GetTargetQuality(int channel) = 0;
    virtual double GetTargetValue1(int channel) = 0;
    virtual double GetTargetValue2(int channel) = 0;
    virtual double GetTargetValue3(int channel) = 0;
    virtual SYSTEMTIME GetTime(int channel) = 0;
    virtual double GetDeltaXStdDev(int channel) { return 0.0; }
    virtual double GetDeltaYStdDev(int channel) { return 0.0; }
    virtual double GetDeltaZStdDev(int channel) { return 0.0; }
    virtual bool IsValid(int channel) = 0;
};

// One time tag per message. The interface has no destructor of its own:
// objects are never deleted through it.
class ITimetagDecoder {
public:
    virtual int GetCount() = 0;
    virtual std::string GetName(int channel) = 0;
    virtual bool IsValid(int channel) = 0;
    // The time the message carries.
    virtual SYSTEMTIME GetTime() = 0;
    // Text stored with the time tag.
    virtual std::string GetText() = 0;

protected:
    ~ITimetagDecoder() = default;
};

// Tracked targets (radar target sentences). No input channel reads it. Like
// ITimetagDecoder it has no destructor of its own: objects are never deleted
// through it.
class ITargetObsDecoder {
public:
    virtual int GetCount() = 0;
    virtual int GetTargetNumber(int channel) = 0;
    virtual std::string GetDescription(int channel) = 0;
    // 2: range and bearing.
    virtual int GetPositionKind(int channel) = 0;
    virtual double GetRange(int channel) = 0;    // metres
    virtual double GetBearing(int channel) = 0;  // degrees
    virtual double GetCoordinateA(int channel) = 0;
    virtual double GetCoordinateB(int channel) = 0;
    virtual double GetCourse(int channel) = 0;
    virtual double GetHeading(int channel) = 0;
    virtual double GetSpeed(int channel) = 0;
    virtual double GetQualityA(int channel) = 0;
    virtual double GetQualityB(int channel) = 0;
    virtual SYSTEMTIME GetTime(int channel) = 0;
    virtual bool IsBearingRelative(int channel) { return false; }
    virtual bool IsCourseRelative(int channel) { return false; }
    virtual bool IsValid(int channel) { return true; }

protected:
    ~ITargetObsDecoder() = default;
};

// The beam data kinds of a multibeam ping (GetBeamDataKind).
inline constexpr std::int16_t kBeamKindBeams0 = 0;
inline constexpr std::int16_t kBeamKindAlternative = 1;
inline constexpr std::int16_t kBeamKindBeams2 = 2;
inline constexpr std::int16_t kBeamKindBeams3 = 3;
inline constexpr std::int16_t kBeamKindSectors = 21;

// One multibeam ping per channel. The comments name the ping-header field
// (byte offset) each value fills; the beam outputs fill a 48-byte beam entry
// (doubles at 0, 8, 16, 24, 32; bytes at 40, 42, 43; int32 at 44).
class IMultibeamDecoder {
public:
    virtual int GetCount() = 0;
    virtual bool IsValid(int channel) { return true; }
    // The ping source's slot name.
    virtual std::string GetName(int channel) = 0;
    virtual SYSTEMTIME GetTime(int channel) = 0;           // +2
    virtual std::int16_t GetPingValueShort1(int channel) = 0;  // +24
    virtual int GetBeamCount(int channel) = 0;             // +124
    virtual int GetPingNumber(int channel) = 0;            // +120
    virtual int GetPingValueInt1(int channel) = 0;         // +116
    // kBeamKind*: selects GetBeam, GetBeamAlt or GetSectorValues.
    virtual std::int16_t GetBeamDataKind(int channel) = 0;  // +26
    virtual double GetSoundVelocity(int channel) = 0;      // +32, m/s
    virtual int GetPingFlags(int channel) = 0;             // +44
    virtual double GetPingValueFloat1(int channel) { return 0.0; }  // +40
    virtual double GetPingValueFloat2(int channel) { return 0.0; }  // +48
    virtual double GetOptionalValue1(int channel) { return 0.0; }   // +56
    virtual double GetOptionalValue2(int channel) { return 0.0; }   // +60
    virtual double GetOptionalValue3(int channel) { return 0.0; }   // +64
    virtual double GetOptionalValue4(int channel) { return 0.0; }   // +68
    // Presence bits 1, 2, 4, 8 of +94.
    virtual bool HasOptionalValue1() { return false; }
    virtual bool HasOptionalValue2() { return false; }
    virtual bool HasOptionalValue3() { return false; }
    virtual bool HasOptionalValue4() { return false; }
    // Kinds 0, 2, 3: beam `beam`.
    virtual void GetBeam(int channel, int beam, std::int32_t& v44, double& v0, double& v8, double& v16,
                         double& v24, double& v32, std::uint8_t& v40) {}
    // Kind 1.
    virtual void GetBeamAlt(int channel, int beam, std::int32_t& v44, double& v0, double& v8, double& v16,
                            double& v24, double& v32, std::uint8_t& v40) {}
    // Kind 21: sector entry `entry`.
    virtual void GetSectorValues(int channel, int entry, std::int32_t& v44, double& v0, double& v8, double& v32,
                                 std::uint8_t& v40) {}

protected:
    ~IMultibeamDecoder() = default;
};

// A multibeam decoder that also fills the bytes at 43 and 42 of a beam entry.
// The channel finds it by dynamic_cast and then calls GetBeamEx / GetBeamAltEx
// instead of GetBeam / GetBeamAlt.
class IMultibeamDecoderExtended : public IMultibeamDecoder {
public:
    virtual void GetBeamEx(int channel, int beam, std::int32_t& v44, double& v0, double& v8, double& v16,
                           double& v24, double& v32, std::uint8_t& v40, std::uint8_t& v43, std::uint8_t& v42) {}
    virtual void GetBeamAltEx(int channel, int beam, std::int32_t& v44, double& v0, double& v8, double& v16,
                              double& v24, double& v32, std::uint8_t& v40, std::uint8_t& v43,
                              std::uint8_t& v42) {}
    // Beams 0 .. count-1 of a channel at once, each as GetBeamEx gives it
    // into a zeroed entry, so that a ping costs one call rather than one a
    // beam. False (the default) when the decoder has no such batch; the
    // channel then asks GetBeamEx beam by beam.
    virtual bool GetBeamsEx(int channel, MultibeamBeam* beams, int count) { return false; }
    virtual ~IMultibeamDecoderExtended() = default;
};

// Sidescan channels of one message; the derived interfaces add the samples.
class ISidescanDecoderBase {
public:
    // Key of the sidescan system.
    virtual std::string GetName() { return {}; }
    virtual int GetCount() = 0;
    // 1-based line (channel) number.
    virtual int GetChannelNumber(int channel) { return 1; }
    virtual bool IsValid(int channel) { return true; }
    // Matched against the channel descriptors of the sidescan device.
    virtual int GetChannelId(int channel) = 0;
    virtual int GetSide(int channel) = 0;
    virtual SYSTEMTIME GetTime(int channel) = 0;
    // Stored in the line record beside the channel number.
    virtual int GetLineValue(int channel) = 0;
    // Seconds from transmission to the first sample.
    virtual double GetSampleDelay(int channel) = 0;
    virtual double GetChannelValue1(int channel) = 0;
    virtual double GetChannelValue2(int channel) = 0;
    virtual double GetSampleRate(int channel) = 0;  // samples per second
    // Used when the device descriptor gives none.
    virtual double GetSoundVelocity(int channel) = 0;
    virtual int GetSampleCount(int channel) = 0;

protected:
    ~ISidescanDecoderBase() = default;
};

// Unsigned 16-bit samples.
class ISidescanDecoder : public ISidescanDecoderBase {
public:
    // Fills `count` words.
    virtual void GetSamples(int channel, std::uint16_t* samples, int count) = 0;

protected:
    ~ISidescanDecoder() = default;
};

class ISidescanDecoderInt32 : public ISidescanDecoderBase {
public:
    virtual void GetSamples(std::list<std::int32_t>& samples, int channel) = 0;

protected:
    ~ISidescanDecoderInt32() = default;
};

class ISidescanDecoderFloat : public ISidescanDecoderBase {
public:
    virtual void GetSamples(std::list<float>& samples, int channel) = 0;

protected:
    ~ISidescanDecoderFloat() = default;
};

// Raw device packets. No defaults: every implementer supplies everything.
class IRawDataDecoder {
public:
    virtual int GetCount() = 0;
    virtual std::string GetName(int channel) = 0;  // slot name
    virtual bool IsValid(int channel) = 0;
    // The format category, which selects the kind of raw entry.
    virtual int GetCategory(int channel) = 0;
    virtual SYSTEMTIME GetTime(int channel) = 0;
    virtual int GetManufacturerId(int channel) = 0;
    virtual int GetDeviceId(int channel) = 0;
    virtual int GetPacketType(int channel) = 0;
    virtual bool HasPingNumber() = 0;
    virtual bool HasValue1() = 0;
    virtual bool HasValue2() = 0;
    virtual int GetPingNumber(int channel) = 0;
    virtual double GetValue1(int channel) = 0;
    virtual double GetValue2(int channel) = 0;
    // Bytes of GetData.
    virtual int GetDataSize(int channel) = 0;
    virtual const std::uint8_t* GetData(int channel) = 0;
    // What keeps GetData's bytes unchanged and alive past the call, so that
    // a channel may hold on to them instead of copying them; none: copied.
    virtual std::shared_ptr<const void> GetDataOwner(int channel) { return nullptr; }
    virtual bool IsBigEndian() = 0;
    virtual bool IsPartial(int channel) = 0;
    virtual ~IRawDataDecoder() = default;
};

// Delayed (post-processed) heave samples for the heave log; no input channel
// reads it.
class IDelayedHeaveDecoder {
public:
    virtual ~IDelayedHeaveDecoder() = default;
    virtual int GetCount() = 0;
    // Index in range and the sample's status marks it valid.
    virtual bool IsValid(int sample) = 0;
    // Metres; 0.0 out of range.
    virtual double GetHeave(int sample) = 0;
    virtual bool HasValue1(int sample) { return false; }
    virtual double GetValue1(int sample) { return 0.0; }
    virtual bool HasValue2(int sample) { return false; }
    virtual double GetValue2(int sample) { return 0.0; }
    virtual bool HasValue3(int sample) { return false; }
    virtual double GetValue3(int sample) { return 0.0; }
    virtual CORVTime GetTime(int sample) = 0;
    virtual bool HasHeave(int sample) = 0;
    // The sample's bytes and their length (12); null and 0 out of range.
    virtual const std::uint8_t* GetRawSample(int sample, std::size_t& length) = 0;
};
