#pragma once
// The S3 translators: each lays driver-core decoder interfaces over one
// parsed message. They are built on the stack for one output callback and
// refer to the message without owning it; nothing of them may be kept once
// the callback returns.
//
// The sonar's time stamps are nanosecond counts of which only the time of
// day is used; it is placed on the day nearest to the UTC clock's now. The
// clock is read when a time is asked and can be replaced (tests fix "now").
// Invalid times are the all-zero SYSTEMTIME.

#include "devices/wassp_s3/decode/Messages.h"
#include "driver/channels/DecoderInterfaces.h"
#include "foundation/time/OrvTime.h"
#include "nmea/NmeaHDT.h"
#include "nmea/decoders/NmeaGGAEx.h"
#include "nmea/decoders/TSSxAuto.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Orv::Decode::WASSP::S3::Translation {

using Clock = std::function<CORVTime()>;
// GetUtcNow.
Clock DefaultClock();

// The time of day of a nanosecond time stamp on the day within 12 hours of
// `now`; all zero when now is invalid.
SYSTEMTIME NanosecondsToSystemTime(std::uint64_t timeStamp, const CORVTime& now);
// The same for seconds of day (from 0 up to 86400; more carries into the
// next day before the day is placed).
SYSTEMTIME SecondsOfDayToSystemTime(double secondsOfDay, const CORVTime& now);
// A float truncated to an unsigned 32-bit number, saturating: NaN and
// negative values give 0, values of 2^32 or more 4294967295.
std::uint32_t TruncateToUnsigned(float value);

// Bit 0 of the BATHYRAW ping flags, as the ping flag the channel publishes.
inline constexpr int kPingFlagBit0 = 0x20;

// "BATHYRAW": one ping in channel "1", every beam through GetBeam.
class RawBathyDataTranslator final : public IMultibeamDecoder {
public:
    explicit RawBathyDataTranslator(const RawBathyData& message, Clock clock = DefaultClock());

    int GetCount() override { return 1; }
    bool IsValid(int) override { return true; }
    std::string GetName(int) override { return "1"; }
    SYSTEMTIME GetTime(int) override;
    std::int16_t GetPingValueShort1(int) override { return 0; }
    int GetBeamCount(int) override { return m_message.GetBeamCount(); }
    int GetPingNumber(int) override { return m_message.GetPingNumber(); }
    // The first ping value, TruncateToUnsigned (the bit pattern as an int).
    int GetPingValueInt1(int) override;
    std::int16_t GetBeamDataKind(int) override { return kBeamKindBeams0; }
    // The second ping value.
    double GetSoundVelocity(int) override { return m_message.GetSecondPingValue(); }
    int GetPingFlags(int) override { return (m_message.GetPingFlags() & 1u) != 0 ? kPingFlagBit0 : 0; }
    // Beam number (index + 1) at 44, half the two-way value at 8, U at 24,
    // V at 32, the beam byte at 40, 0.0 at 0 and 16. A beam beyond the count
    // writes nothing.
    void GetBeam(int channel, int beam, std::int32_t& v44, double& v0, double& v8, double& v16, double& v24,
                 double& v32, std::uint8_t& v40) override;

private:
    const RawBathyData& m_message;
    Clock m_clock;
};

// "SIDEDATA": two channels, whose ids and sides are their indices.
class Sidescan final : public ISidescanDecoder {
public:
    explicit Sidescan(const SidescanData& message, Clock clock = DefaultClock());

    std::string GetName() override { return {}; }
    int GetCount() override { return 2; }
    int GetChannelNumber(int) override { return 1; }
    bool IsValid(int) override { return true; }
    int GetChannelId(int channel) override { return channel; }
    int GetSide(int channel) override { return channel; }
    SYSTEMTIME GetTime(int) override;
    // The ping number.
    int GetLineValue(int) override { return static_cast<int>(m_message.GetPingNumber()); }
    double GetSampleDelay(int) override { return 0.0; }
    double GetChannelValue1(int) override { return 0.0; }
    double GetChannelValue2(int) override { return 0.0; }
    double GetSampleRate(int) override { return m_message.GetSampleRate(); }
    double GetSoundVelocity(int) override { return m_message.GetSoundVelocity(); }
    int GetSampleCount(int) override { return static_cast<int>(m_message.GetSamplesPerChannel()); }
    // Each sample minus 32768, so that the words hold signed samples; for a
    // channel beyond the message's channel count nothing is written.
    void GetSamples(int channel, std::uint16_t* samples, int count) override;

private:
    const SidescanData& m_message;
    Clock m_clock;
};

// "PPSSTATS" as a time tag, valid for a PPS status above 5.
class TimeTagTranslator final : public ITimetagDecoder {
public:
    explicit TimeTagTranslator(const PpsStatus& message, Clock clock = DefaultClock());

    int GetCount() override { return 1; }
    std::string GetName(int) override { return {}; }
    bool IsValid(int) override { return m_message.GetPpsStatus() > 5; }
    // The message time stamp (not the PPS time stamp).
    SYSTEMTIME GetTime() override;
    std::string GetText() override;

private:
    const PpsStatus& m_message;
    Clock m_clock;
};

// The status messages as navigation values, stamped with the arrival time of
// the message's chunk.
class MiscellaneousPpsStatusTranslator final : public INavObsDecoder {
public:
    explicit MiscellaneousPpsStatusTranslator(const PpsStatus& message) : m_message(message) {}

    int GetCount() override { return 5; }
    // "PPS_FREQ", "PPS_JITTER", "PPS_STATUS", "PULSE_TIME", "MSG_TIME".
    std::string GetName(int channel) override;
    double GetValue(int channel) override;
    double GetStdDev(int) override { return 0.0; }
    SYSTEMTIME GetTime(int) override;
    bool IsValid(int channel) override { return channel >= 0 && channel < GetCount(); }

private:
    const PpsStatus& m_message;
};

class MiscellaneousSonarStatusTranslator final : public INavObsDecoder {
public:
    explicit MiscellaneousSonarStatusTranslator(const SonarStatus& message) : m_message(message) {}

    int GetCount() override { return 9; }
    // "TD_TEMP", "PING_RATE", "CNTR_FREQ", "BANDWIDTH", "PING_STATE",
    // "SOUND_VELO", "TIDE", "LINK_SPEED", "SYS_TEMP".
    std::string GetName(int channel) override;
    double GetValue(int channel) override;
    double GetStdDev(int) override { return 0.0; }
    SYSTEMTIME GetTime(int) override;
    bool IsValid(int channel) override { return channel >= 0 && channel < GetCount(); }

private:
    const SonarStatus& m_message;
};

namespace Detail {

// The three interfaces of the raw-sensor translator share GetCount, GetName,
// GetTime and IsValid but answer them differently; these layers give each
// interface its own overriders.
class VruPart : public IVruObsDecoder {
public:
    int GetCount() final { return VruCount(); }
    std::string GetName(int channel) final { return VruName(channel); }
    SYSTEMTIME GetTime(int channel) final { return VruTime(channel); }
    bool IsValid(int channel) final { return VruIsValid(channel); }

protected:
    virtual int VruCount() = 0;
    virtual std::string VruName(int channel) = 0;
    virtual SYSTEMTIME VruTime(int channel) = 0;
    virtual bool VruIsValid(int channel) = 0;
};

class NavPart : public INavObsDecoder {
public:
    int GetCount() final { return NavCount(); }
    std::string GetName(int channel) final { return NavName(channel); }
    SYSTEMTIME GetTime(int channel) final { return NavTime(channel); }
    bool IsValid(int channel) final { return NavIsValid(channel); }

protected:
    virtual int NavCount() = 0;
    virtual std::string NavName(int channel) = 0;
    virtual SYSTEMTIME NavTime(int channel) = 0;
    virtual bool NavIsValid(int channel) = 0;
};

class PosPart : public IPosObsDecoder {
public:
    int GetCount() final { return PosCount(); }
    std::string GetName(int channel) final { return PosName(channel); }
    SYSTEMTIME GetTime(int channel) final { return PosTime(channel); }
    bool IsValid(int channel) final { return PosIsValid(channel); }

protected:
    virtual int PosCount() = 0;
    virtual std::string PosName(int channel) = 0;
    virtual SYSTEMTIME PosTime(int channel) = 0;
    virtual bool PosIsValid(int channel) = 0;
};

}  // namespace Detail

// The values of one PASHR sentence (the true-heading mark is token 3 being "T").
struct PashrValues {
    // The time of day, milliseconds rounded (59.9996 s counts as the next second).
    double secondsOfDay = 0.0;
    double heading = 0.0;
    bool trueHeading = false;
    double roll = 0.0;
    double pitch = 0.0;
    double heave = 0.0;
    double rollAccuracy = 0.0;
    double pitchAccuracy = 0.0;
    double headingAccuracy = 0.0;
};

// The 14 tokens of a PASHR sentence ("$PASHR" first, the checksum last), or
// an empty list.
using PashrTokens = std::vector<std::string>;

// Splits a PASHR sentence at every ',' and '*'; false, tokens empty, unless
// its checksum holds and there are exactly 14 tokens starting with "$PASHR".
bool ParsePashr(const std::string& text, PashrTokens& tokens);
// The values of the tokens. False when the time of day does not scan into a
// time (hours 0 to 23, minutes 0 to 59, seconds from 0 below 60) or when the
// heading, roll, pitch or heave token is not a finite decimal number; an
// unreadable accuracy reads 0.0. Never throws.
bool ReadPashr(const PashrTokens& tokens, PashrValues& values);

// "RAW_SENS": the relayed sensor text decoded by its data format (10 GGA, 21
// HDT, 32 PASHR, 100 TSS motion string) when the sensor code is 1 to 16 or
// 33 to 80. The decoded format is 0 when nothing was decoded, and then every
// channel of the three interfaces is invalid. NMEA sentences of any talker
// are taken; a checksum, when present, must hold. A GGA or PASHR time of day
// out of range (hour 24, minute or second 60) is not decoded either; a valid
// one is placed on the day nearest to the clock's now.
//
// Motion: "TSS1" (format 100) and "PASHR" (32). Navigation: "TSS1" (100),
// "PASHR" (32) and "HDT" (21); GetStdDev is the TSS decoder's status, the
// PASHR heading accuracy (negated without the true-heading mark) and 1.0 for
// an HDT with its heading. Position: "GGA" (10).
class RawSensorDataTranslator final : public Detail::VruPart, public Detail::NavPart, public Detail::PosPart {
public:
    explicit RawSensorDataTranslator(const RawSensorData& message, Clock clock = DefaultClock());

    std::uint16_t GetDecodedFormat() const { return m_decodedFormat; }
    const PashrTokens& GetPashrTokens() const { return m_pashr; }
    // The angle that made an HDT or PASHR line refused, with its field as
    // sent ("HDT heading '1e307'"): not a number, or beyond a full turn.
    // Empty when none was.
    const std::string& GetRefusedAngle() const { return m_refusedAngle; }

    // IVruObsDecoder.
    bool HasRoll(int channel) override;
    double GetRoll(int channel) override;
    double GetRollStdDev(int channel) override;
    bool HasPitch(int channel) override;
    double GetPitch(int channel) override;
    double GetPitchStdDev(int channel) override;
    bool HasHeave(int channel) override;
    double GetHeave(int channel) override;
    double GetHeaveStdDev(int channel) override;

    // INavObsDecoder.
    double GetValue(int channel) override;
    double GetStdDev(int channel) override;

    // IPosObsDecoder: channel 0 forwards to the GGA decoder, others answer 0.
    bool HasGeographic(int channel) override;
    double GetLatitude(int channel) override;
    double GetLongitude(int channel) override;
    double GetHeight(int channel) override;
    bool HasGrid(int channel) override;
    double GetEasting(int channel) override;
    double GetNorthing(int channel) override;
    bool HasCoordinate3(int channel) override;
    double GetCoordinate3X(int channel) override;
    double GetCoordinate3Y(int channel) override;
    double GetCoordinate3Z(int channel) override;
    int GetQuality(int channel) override;
    double Get3dStdDev(int channel) override;
    double GetAgeOfCorrections(int channel) override;
    double GetLatitudeStdDev(int channel) override;
    double GetLongitudeStdDev(int channel) override;
    double GetHeightStdDev(int channel) override;
    double GetSemiMajor(int channel) override;
    double GetSemiMinor(int channel) override;
    double GetOrientation(int channel) override;
    int GetSatelliteCount(int channel) override;
    int GetSatelliteId(int channel, int k) override;
    int GetDopType(int channel, int k) override;
    double GetDopValue(int channel, int k) override;
    int GetReferenceStationId(int channel, int k) override;
    SYSTEMTIME GetFixTime(int channel) override;

private:
    int VruCount() override { return 2; }
    std::string VruName(int channel) override;
    SYSTEMTIME VruTime(int channel) override;
    bool VruIsValid(int channel) override;
    int NavCount() override { return 3; }
    std::string NavName(int channel) override;
    SYSTEMTIME NavTime(int channel) override;
    bool NavIsValid(int channel) override;
    int PosCount() override { return 1; }
    std::string PosName(int channel) override { return channel == 0 ? "GGA" : std::string(); }
    SYSTEMTIME PosTime(int channel) override;
    bool PosIsValid(int channel) override;

    bool Decode();
    bool DecodeSentence(int sentenceId);
    SYSTEMTIME MessageTime();
    SYSTEMTIME PashrTime();
    IVruObsDecoder& TssMotion() { return m_tss; }
    INavObsDecoder& TssHeading() { return m_tss; }
    IPosObsDecoder& Gga() { return m_gga; }

    const RawSensorData& m_message;
    Clock m_clock;
    std::uint16_t m_decodedFormat = 0;
    CTSSxAuto m_tss;
    PashrTokens m_pashr;
    PashrValues m_pashrValues;
    CNmeaGGAEx m_gga;
    CNmeaHDT m_hdt;
    std::string m_refusedAngle;
};

}  // namespace Orv::Decode::WASSP::S3::Translation
