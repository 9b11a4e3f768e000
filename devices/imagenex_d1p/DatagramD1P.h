#pragma once
// CDatagramD1P: decodes one Imagenex D1P datagram (one ping of the sonar)
// into the pending ping record of one multibeam system, keeps eight
// navigation channels from header fields and, when status byte 1 has bit 4
// set, reads the external sensor section: time-stamped text lines with a
// GGA position, a ZDA time tag, a motion line and an HDT heading.
//
// What it decoded is offered through four decoder interfaces (Navigation(),
// Position(), Motion(), Timetag()); each is a view of this object, valid for
// its life.
//
// Bounds: every offset and length is compared without wrapping against the
// datagram; the beam records must lie inside the profile section and their
// number must not exceed the block's maximum; an external section outside the
// datagram or shorter than its 256-byte header is skipped. NMEA lines of any
// talker are taken, and one whose checksum is present and wrong is skipped.
// A heading, roll or pitch that is no decimal number or lies beyond a full
// turn is not taken (Sensors().refusedAngle says which).
// Sentence times are placed on the day nearest the line's own stamp.

#include "driver/channels/DecoderInterfaces.h"
#include "driver/channels/MultibeamChannel.h"
#include "foundation/time/OrvTime.h"
#include "platform/SystemTime.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Orv::Devices::ImagenexD1P {

// Offsets of the header fields (bytes from the start of the datagram).
namespace Field {
inline constexpr std::size_t kSonarType = 3;
inline constexpr std::size_t kTotalBytes = 4;
inline constexpr std::size_t kFileVersion = 8;
inline constexpr std::size_t kTimeText = 10;
inline constexpr std::size_t kVersionText = 29;
inline constexpr std::size_t kVersionTextSize = 34;  // bytes 29 to 62
inline constexpr std::size_t kStatusBytes = 63;
inline constexpr std::size_t kDeviceList = 79;
inline constexpr std::size_t kProfile = 87;
inline constexpr std::size_t kInternalSensors = 95;
inline constexpr std::size_t kExternalSensors = 103;
inline constexpr std::size_t kSoundVelocityProfile = 111;
inline constexpr std::size_t kTideMeasurements = 119;
inline constexpr std::size_t kUpDownMode = 319;
inline constexpr std::size_t kStartGain = 320;
inline constexpr std::size_t kTiltAngle = 321;
inline constexpr std::size_t kRangeOffset = 325;
inline constexpr std::size_t kAbsorption = 329;
inline constexpr std::size_t kPingsAveraged = 333;
inline constexpr std::size_t kPulseLength = 334;
inline constexpr std::size_t kSoundVelo = 338;
inline constexpr std::size_t kFrequency = 342;
inline constexpr std::size_t kRepetitionRate = 346;
inline constexpr std::size_t kDisplayGain = 350;
inline constexpr std::size_t kBeamCount = 351;
inline constexpr std::size_t kSamplesPerBeam = 353;
inline constexpr std::size_t kSectorSize = 357;
inline constexpr std::size_t kStartAngle = 361;
inline constexpr std::size_t kAngleIncrement = 365;
inline constexpr std::size_t kOperatingRange = 369;
inline constexpr std::size_t kRangeResolution = 373;
inline constexpr std::size_t kPingNumber = 377;
inline constexpr std::size_t kAltitude = 381;
inline constexpr std::size_t kIntensityWidth = 385;
inline constexpr std::size_t kHeaderSize = 386;
}  // namespace Field

inline constexpr std::size_t kTimeTextSize = 18;      // DDMMYYYYHHMMSSmmmh
inline constexpr std::uint32_t kMinProfileOffset = 1024;
inline constexpr std::size_t kBeamRecordSize = 10;
inline constexpr std::size_t kSensorHeaderSize = 256;  // of the external section
inline constexpr std::uint8_t kExternalSectionFlag = 4;  // in status byte 1
inline constexpr int kNavigationChannels = 8;
inline constexpr double kDefaultSoundVelocity = 1500.0;

// Little-endian reads; the caller keeps them inside the datagram.
std::uint16_t ReadU16(const std::uint8_t* p);
std::uint32_t ReadU32(const std::uint8_t* p);
std::int32_t ReadI32(const std::uint8_t* p);
float ReadF32(const std::uint8_t* p);

// The pieces of a DDMMYYYYHHMMSSmmmh text, each a leading decimal number (no
// digits give 0).
struct TimeTextParts {
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0, milliseconds = 0, tenths = 0;
};
TimeTextParts ReadTimeTextParts(const char* text);
// The text as a time; invalid when a piece is out of its calendar range.
CORVTime ParseTimeText(const char* text);
// The same as a SYSTEMTIME (all zero when invalid).
SYSTEMTIME ParseTimeTextSystem(const char* text);

// Why DecodePing refused a datagram.
enum class Rejection {
    None,
    TooShort,          // shorter than the header
    HeadIndex,         // byte 3 is not the head index
    NoBeams,           // nBeamCount 0
    NoProfile,         // profile length 0
    ProfileOffset,     // profile before byte 1024
    ProfileOutside,    // profile section beyond the datagram
    BeamsOutside,      // the beam records do not fit the profile section
    TooManyBeams,      // more beams than the block holds
};
const char* RejectionText(Rejection reason);

class CDatagramD1P {
public:
    static constexpr int kDefaultMaxBeams = 720;

    CDatagramD1P();
    ~CDatagramD1P();
    CDatagramD1P(const CDatagramD1P&) = delete;
    CDatagramD1P& operator=(const CDatagramD1P&) = delete;

    // Decodes datagram d (n bytes) for head `head` into `ping`. False (with
    // LastRejection() saying why) leaves the ping and the channels untouched.
    bool DecodePing(const std::uint8_t* d, std::size_t n, const SYSTEMTIME& receiveTime,
                    CDrvInputMultibeamX::PingEntry& ping, int head);
    Rejection LastRejection() const { return rejection_; }

    // The ZDA line's stamp minus the ZDA time, seconds; 0 without a ZDA.
    double GetTimetagDelay() const;

    bool useMessageTime = false;
    void SetMaxBeams(int beams) { maxBeams_ = beams; }
    int MaxBeams() const { return maxBeams_; }

    INavObsDecoder& Navigation();
    IPosObsDecoder& Position();
    IVruObsDecoder& Motion();
    ITimetagDecoder& Timetag();

    // ---- what was decoded, for the views and tests
    struct Channel {
        double value = 0.0;
        bool valid = false;
    };
    struct SensorState {
        SYSTEMTIME ggaStamp{}, zdaStamp{}, motionStamp{}, hdtStamp{};
        SYSTEMTIME positionTime{};
        double latitude = 0.0, longitude = 0.0, height = 0.0;
        std::int32_t fixQuality = 0, satellites = 0;
        SYSTEMTIME zdaTime{};
        std::string zdaText;  // below 256 characters
        SYSTEMTIME motionTime{};
        double pitch = 0.0, roll = 0.0, heave = 0.0;
        SYSTEMTIME headingTime{};
        double heading = 0.0;
        bool hasPosition = false, hasZda = false, hasMotion = false, hasHeading = false;
        // The angle a line held that could not be read or cannot be true
        // (IsPossibleAngle), with its field as sent: "heading 1e307";
        // empty when none was refused.
        std::string refusedAngle;
    };
    const SYSTEMTIME& PingTime() const { return pingTime_; }
    const SYSTEMTIME& FixTime() const { return fixTime_; }
    const Channel& NavigationChannel(int i) const { return channels_[static_cast<std::size_t>(i)]; }
    const SensorState& Sensors() const { return sensors_; }
    const std::vector<MultibeamBeam>& BeamBuffer() const { return beams_; }

private:
    class NavView;
    class PosView;
    class VruView;
    class TimetagView;

    void DecodeExternalSensors(const std::uint8_t* d, std::size_t n);
    void ReadPositionLine(const SYSTEMTIME& stamp, std::string_view sentence);
    void ReadMotionLine(const SYSTEMTIME& stamp, std::string_view sentence);
    void ReadHeadingLine(const SYSTEMTIME& stamp, std::string_view sentence);

    const SYSTEMTIME fixTime_{};
    SYSTEMTIME pingTime_{};
    int maxBeams_ = kDefaultMaxBeams;
    Rejection rejection_ = Rejection::None;
    std::vector<MultibeamBeam> beams_;
    std::array<Channel, kNavigationChannels> channels_{};
    SensorState sensors_;
    std::unique_ptr<NavView> nav_;
    std::unique_ptr<PosView> pos_;
    std::unique_ptr<VruView> vru_;
    std::unique_ptr<TimetagView> timetag_;
};

}  // namespace Orv::Devices::ImagenexD1P
