#pragma once
// The decoder objects of the KMALL translation: each one lays a driver-core
// decoder interface over one parsed datagram (or one #SKM sample) so that the
// input channels can read it. They are built on the stack for one listener
// call and refer to the datagram view without owning it: nothing of them may
// be kept once the call returns.
//
// Decoders that carry a time hold the framing time of the current datagram
// and a use-stored-time flag (the negation of the handler's use-message-time
// flag): with the flag set GetTime gives the framing time, otherwise the
// time carried in the datagram. Every decoder offers one channel (index 0)
// except RawMultibeam (two) and the navigation side of Motion (ten); other
// indexes are answered as for index 0 unless a table says otherwise.

#include "devices/kmall/decode/Datagrams.h"
#include "driver/channels/DecoderInterfaces.h"
#include "foundation/logging/LogText.h"
#include "foundation/time/OrvTime.h"
#include "nmea/NmeaGGA.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Orv::Decode::Kongsberg::KMALL::Translation {

// Manufacturer and packet codes of the raw-data tables.
inline constexpr int kManufacturerKongsberg = 2;
inline constexpr int kPacketTypeMrz = 10214;
inline constexpr int kPacketTypeMwc = 10215;

// Ping flag: the ping carries extra detections.
inline constexpr int kPingFlagExtraDetections = 0x20;

// KMBinaryData status bits.
inline constexpr std::uint32_t kStatusRollPitchInvalid = 0x2;
inline constexpr std::uint32_t kStatusHeadingInvalid = 0x4;
inline constexpr std::uint32_t kStatusHeaveInvalid = 0x8;
inline constexpr std::uint32_t kStatusDelayedHeaveInvalid = 0x40;
inline constexpr std::uint32_t kStatusRollPitchReduced = 0x20000;
inline constexpr std::uint32_t kStatusHeadingReduced = 0x40000;

// The pieces of the per-beam rules, for the decoders and their tests.
// Quality factor x 128, truncated, limited to 0..255.
std::uint8_t QualityFromFactor(double qualityFactor);
// The seabed image sample rate truncated to an unsigned number; 0 for a rate
// that no unsigned 32-bit number holds (negative, not a number, too large).
std::uint32_t SampleRateValue(double sampleRate);

// One #MRZ ping as a multibeam ping; every beam through GetBeamEx.
class Multibeam : public IMultibeamDecoderExtended {
public:
    // repeats (not owned, may be null: every line written) counts the beam
    // errors by kind over many pings, so that a stream of bad pings gives a
    // line at the 1st, 10th, 100th ... of a kind, not one per beam.
    Multibeam(const MRZDatagram& datagram, const CORVTime& storedTime, bool useStoredTime,
              Orv::Logging::CRepeatCounter* repeats = nullptr);
    ~Multibeam() override = default;

    int GetCount() override { return 1; }
    bool IsValid(int channel) override { return true; }
    // The receive transducer index + 1 ("1", "2"); the multibeam input finds
    // its system by this name.
    std::string GetName(int channel) override;
    SYSTEMTIME GetTime(int channel) override;
    std::int16_t GetPingValueShort1(int channel) override { return 0; }
    // Maximum main soundings + extra detections.
    int GetBeamCount(int channel) override;
    int GetPingNumber(int channel) override;
    // The seabed image sample rate (Hz), truncated.
    int GetPingValueInt1(int channel) override;
    std::int16_t GetBeamDataKind(int channel) override { return kBeamKindBeams0; }
    // The sound speed at the transmit depth (m/s).
    double GetSoundVelocity(int channel) override;
    int GetPingFlags(int channel) override;
    double GetPingValueFloat1(int channel) override { return 0.0; }
    double GetPingValueFloat2(int channel) override { return 0.0; }
    double GetOptionalValue1(int channel) override { return 0.0; }
    double GetOptionalValue2(int channel) override { return 0.0; }
    double GetOptionalValue3(int channel) override { return 0.0; }
    double GetOptionalValue4(int channel) override { return 0.0; }
    bool HasOptionalValue1() override { return false; }
    bool HasOptionalValue2() override { return false; }
    bool HasOptionalValue3() override { return false; }
    bool HasOptionalValue4() override { return false; }
    // Outputs: sounding index (v44), transmit delay (v0, s), range in samples
    // (v8), tilt angle re transmit (v16, degrees), beam angle re receiver with
    // its sign reversed (v24, degrees), reflectivity 1 (v32, dB), quality
    // (v40), extra-detection flag (v43), transmit sub-array (v42). A beam
    // index beyond the soundings or a sounding of a sector the ping lacks
    // logs an error and writes nothing.
    void GetBeamEx(int channel, int beam, std::int32_t& v44, double& v0, double& v8, double& v16, double& v24,
                   double& v32, std::uint8_t& v40, std::uint8_t& v43, std::uint8_t& v42) override;
    // Every beam in one call, the same values and error lines as GetBeamEx
    // beam by beam (a beam it writes nothing to is left zero).
    bool GetBeamsEx(int channel, MultibeamBeam* beams, int count) override;

private:
    void ReportBeamError(const char* kind, const std::string& text);
    double RangeInSamples(const SoundingDefinition& sounding) const;
    // One beam over the ping's sounding and sector lists into `e`; false,
    // with the error said and nothing written, for a beam past the
    // soundings or of a sector the ping lacks.
    bool ReadBeam(const ElementList<SoundingDefinition>& soundings, const ElementList<SectorInfo>& sectors, int beam,
                  MultibeamBeam& e);
    // Cold and never inlined: their formatting stays out of the beam loops,
    // which a good ping runs hundreds of times without calling them.
    [[gnu::noinline, gnu::cold]] void ReportBeamOutOfBounds(int beam, std::size_t soundings);
    [[gnu::noinline, gnu::cold]] void ReportMissingSector(int soundingIndex, std::size_t sectorNumber,
                                                          std::size_t sectors);
    [[gnu::noinline, gnu::cold]] void ReportDetectionClass(int soundingIndex, int detectionClass);

    const MRZDatagram& m_datagram;
    CORVTime m_storedTime;
    bool m_useStoredTime;
    // Read once per ping rather than once per beam.
    int m_pingCounter;
    double m_sampleRate;
    Orv::Logging::CRepeatCounter* m_repeats;
};

// The whole #MRZ datagram as a raw packet, on two channels (kind codes 2 and 1).
class RawMultibeam : public IRawDataDecoder {
public:
    // owner: what holds the datagram's bytes, if anything (then handed out
    // as GetDataOwner).
    RawMultibeam(const MRZDatagram& datagram, const CORVTime& storedTime, bool useStoredTime,
                 const std::vector<std::string>& rawSlotIds, std::shared_ptr<const void> owner = nullptr);
    ~RawMultibeam() override = default;

    int GetCount() override { return 2; }
    std::string GetName(int channel) override;
    bool IsValid(int channel) override { return true; }
    int GetCategory(int channel) override { return channel == 0 ? 2 : 1; }
    SYSTEMTIME GetTime(int channel) override;
    int GetManufacturerId(int channel) override { return kManufacturerKongsberg; }
    int GetDeviceId(int channel) override;
    int GetPacketType(int channel) override { return kPacketTypeMrz; }
    bool HasPingNumber() override { return true; }
    bool HasValue1() override { return true; }
    bool HasValue2() override { return false; }
    int GetPingNumber(int channel) override;
    // The sound speed at the transmit depth.
    double GetValue1(int channel) override;
    double GetValue2(int channel) override { return 0.0; }
    int GetDataSize(int channel) override;
    const std::uint8_t* GetData(int channel) override;
    std::shared_ptr<const void> GetDataOwner(int) override { return m_owner; }
    bool IsBigEndian() override { return false; }
    // Channel 0 when its name is one of the raw slot ids.
    bool IsPartial(int channel) override;

private:
    const MRZDatagram& m_datagram;
    CORVTime m_storedTime;
    bool m_useStoredTime;
    const std::vector<std::string>& m_rawSlotIds;
    std::shared_ptr<const void> m_owner;
};

// The whole #MWC datagram as a raw packet (kind code 3).
class RawWaterColumn : public IRawDataDecoder {
public:
    RawWaterColumn(const MWCDatagram& datagram, const CORVTime& storedTime, bool useStoredTime,
                   std::shared_ptr<const void> owner = nullptr);
    ~RawWaterColumn() override = default;

    int GetCount() override { return 1; }
    std::string GetName(int channel) override;
    bool IsValid(int channel) override { return true; }
    int GetCategory(int channel) override { return 3; }
    SYSTEMTIME GetTime(int channel) override;
    int GetManufacturerId(int channel) override { return kManufacturerKongsberg; }
    int GetDeviceId(int channel) override;
    int GetPacketType(int channel) override { return kPacketTypeMwc; }
    bool HasPingNumber() override { return true; }
    bool HasValue1() override { return true; }
    bool HasValue2() override { return true; }
    int GetPingNumber(int channel) override;
    // The receiver's sound velocity and sample frequency.
    double GetValue1(int channel) override;
    double GetValue2(int channel) override;
    int GetDataSize(int channel) override;
    const std::uint8_t* GetData(int channel) override;
    std::shared_ptr<const void> GetDataOwner(int) override { return m_owner; }
    bool IsBigEndian() override { return false; }
    bool IsPartial(int channel) override { return false; }

private:
    const MWCDatagram& m_datagram;
    CORVTime m_storedTime;
    bool m_useStoredTime;
    std::shared_ptr<const void> m_owner;
};

namespace Detail {

// The motion and navigation interfaces share the names GetCount, GetName,
// GetTime and IsValid with different answers; these two bases give each
// side's operations names of their own so that one object can offer both.
class MotionSide : public IVruObsDecoder {
public:
    int GetCount() override { return MotionCount(); }
    std::string GetName(int channel) override { return MotionName(channel); }
    SYSTEMTIME GetTime(int channel) override { return MotionTime(channel); }
    bool IsValid(int channel) override { return MotionValid(channel); }

protected:
    virtual int MotionCount() = 0;
    virtual std::string MotionName(int channel) = 0;
    virtual SYSTEMTIME MotionTime(int channel) = 0;
    virtual bool MotionValid(int channel) = 0;
};

class NavigationSide : public INavObsDecoder {
public:
    int GetCount() override { return NavigationCount(); }
    std::string GetName(int channel) override { return NavigationName(channel); }
    const char* GetFixedName(int channel) override { return NavigationFixedName(channel); }
    SYSTEMTIME GetTime(int channel) override { return NavigationTime(channel); }
    bool IsValid(int channel) override { return NavigationValid(channel); }

protected:
    virtual int NavigationCount() = 0;
    virtual std::string NavigationName(int channel) = 0;
    virtual const char* NavigationFixedName(int) { return nullptr; }
    virtual SYSTEMTIME NavigationTime(int channel) = 0;
    virtual bool NavigationValid(int channel) = 0;
};

}  // namespace Detail

// One #SKM sample: roll, pitch and heave on the motion side; heading, rates,
// velocities and accelerations on ten navigation channels:
//   0 "GYRO"        heading; heading error, negated when the heading is
//                   invalid or of reduced quality
//   1 "ROLL_RATE"   roll rate; -2 roll/pitch invalid, -1 reduced, else 1
//   2 "PITCH_RATE"  pitch rate; as channel 1
//   3 "YAW_RATE"    yaw rate; -2 heading invalid, -1 reduced, else 1
//   4..6 "VELO_NORTH", "VELO_EAST", "VELO_VERT" (upward positive); 0
//   7..9 "ACC_NORTH", "ACC_EAST", "ACC_VERT" (upward positive); 0
// (the second column is GetStdDev); any other channel: empty name, 0, 0.
class Motion : public Detail::MotionSide, public Detail::NavigationSide {
public:
    Motion(const SKMSample& sample, const CORVTime& storedTime, bool useStoredTime);
    ~Motion() override = default;

    IVruObsDecoder& AsMotion() { return *this; }
    INavObsDecoder& AsNavigation() { return *this; }

    // ---- motion
    bool HasRoll(int channel) override;
    double GetRoll(int channel) override;
    double GetRollStdDev(int channel) override;
    bool HasPitch(int channel) override;
    double GetPitch(int channel) override;
    double GetPitchStdDev(int channel) override;
    bool HasHeave(int channel) override;
    double GetHeave(int channel) override;
    double GetHeaveStdDev(int channel) override;

    // ---- navigation
    double GetValue(int channel) override;
    double GetStdDev(int channel) override;
    bool HasAngleCorrection(int channel) override { return false; }
    double ApplyAngleCorrection(int channel, double angle) override { return GetValue(channel); }
    bool SupportsKeyLookup() override { return false; }
    bool FindIndex(const std::string& key, int& channel) override { return false; }

    static constexpr int kNavigationChannels = 10;
    // The channel names, "" for an index outside 0..9.
    static const char* NavigationChannelName(int channel);

protected:
    int MotionCount() override { return 1; }
    std::string MotionName(int channel) override { return {}; }
    SYSTEMTIME MotionTime(int channel) override { return SampleTime(); }
    bool MotionValid(int channel) override { return true; }
    int NavigationCount() override { return kNavigationChannels; }
    std::string NavigationName(int channel) override { return NavigationChannelName(channel); }
    const char* NavigationFixedName(int channel) override { return NavigationChannelName(channel); }
    SYSTEMTIME NavigationTime(int channel) override { return SampleTime(); }
    // Channel 0, the heading, only when it can be true.
    bool NavigationValid(int channel) override;

private:
    SYSTEMTIME SampleTime() const { return m_time; }
    bool StatusSet(std::uint32_t mask) const { return (m_status & mask) != 0; }

    KMBinaryData m_data;
    std::uint32_t m_status;
    SYSTEMTIME m_time;  // converted once: eleven channels ask for it
};

// The GGA sentence of an #SPO as a position; offered whether or not the text
// decoded (IsValid then false). A GGA without a latitude or a longitude is no
// position: its other fields alone would publish a fix at 0/0.
class Position : public IPosObsDecoder {
public:
    // Decodes the position text with checksum checking on.
    Position(const SPODatagram& datagram, const CORVTime& storedTime, bool useStoredTime);
    ~Position() override = default;

    int GetCount() override { return 1; }
    bool IsValid(int channel) override { return m_valid; }
    std::string GetName(int channel) override { return "0"; }
    bool HasGeographic(int channel) override { return true; }
    double GetLatitude(int channel) override;
    double GetLongitude(int channel) override;
    // Altitude plus geoid separation (a missing separation counts as 0); 0
    // without an altitude. Missing fields read as 0.
    double GetHeight(int channel) override;
    bool HasGrid(int channel) override { return false; }
    double GetEasting(int channel) override { return 0.0; }
    double GetNorthing(int channel) override { return 0.0; }
    bool HasCoordinate3(int channel) override { return false; }
    double GetCoordinate3X(int channel) override { return 0.0; }
    double GetCoordinate3Y(int channel) override { return 0.0; }
    double GetCoordinate3Z(int channel) override { return 0.0; }
    int GetQuality(int channel) override;
    double Get3dStdDev(int channel) override { return 0.0; }
    double GetAgeOfCorrections(int channel) override { return 0.0; }
    double GetLatitudeStdDev(int channel) override { return 0.0; }
    double GetLongitudeStdDev(int channel) override { return 0.0; }
    double GetHeightStdDev(int channel) override { return 0.0; }
    double GetSemiMajor(int channel) override { return 0.0; }
    double GetSemiMinor(int channel) override { return 0.0; }
    double GetOrientation(int channel) override { return 0.0; }
    int GetSatelliteCount(int channel) override { return 0; }
    int GetSatelliteId(int channel, int k) override { return 0; }
    // Every DOP pair is the HDOP.
    int GetDopType(int channel, int k) override { return 2; }
    double GetDopValue(int channel, int k) override;
    int GetReferenceStationId(int channel, int k) override { return 0; }
    // The framing time, or the GGA time of day placed on the day within 12
    // hours of it (the framing time when the sentence had no time).
    SYSTEMTIME GetTime(int channel) override;
    // None: the position input derives it.
    SYSTEMTIME GetFixTime(int channel) override { return SYSTEMTIME{}; }
    bool SupportsKeyLookup() override { return false; }
    bool FindIndex(const std::string& key, int& channel) override { return false; }

    // The sentence as handed to the tokenizer: the position text as it
    // stands, then CR LF.
    static std::string SentenceText(const SPODatagram& datagram);

private:
    CNmeaGGA m_gga;
    bool m_valid = false;
    CORVTime m_storedTime;
    bool m_useStoredTime;
};

// The #SCL clock text with the datagram time.
class Time : public ITimetagDecoder {
public:
    explicit Time(const SCLDatagram& datagram) : m_datagram(datagram) {}
    virtual ~Time() = default;

    int GetCount() override { return 1; }
    std::string GetName(int channel) override { return {}; }
    bool IsValid(int channel) override { return true; }
    // The datagram's own time, whatever the use-message-time flag says.
    SYSTEMTIME GetTime() override;
    // The sensor's clock text up to its first NUL, without the datagram's
    // final length copy.
    std::string GetText() override;

    static std::string_view ClockText(const SCLDatagram& datagram);

private:
    const SCLDatagram& m_datagram;
};

// The delayed heave of every #SKM sample, for the heave log.
class DelayedHeave : public IDelayedHeaveDecoder {
public:
    explicit DelayedHeave(const SKMDatagram& datagram) : m_datagram(datagram) {}
    ~DelayedHeave() override = default;

    int GetCount() override;
    // In range and the sample's delayed heave not marked invalid.
    bool IsValid(int sample) override;
    // Metres; 0.0 out of range.
    double GetHeave(int sample) override;
    // The delayed heave's own time; invalid when both its numbers are 0 or
    // out of range.
    CORVTime GetTime(int sample) override;
    bool HasHeave(int sample) override { return IsValid(sample); }
    // The 12 bytes of the sample's delayed-heave record.
    const std::uint8_t* GetRawSample(int sample, std::size_t& length) override;

private:
    bool InRange(int sample) const;

    const SKMDatagram& m_datagram;
};

}  // namespace Orv::Decode::Kongsberg::KMALL::Translation
