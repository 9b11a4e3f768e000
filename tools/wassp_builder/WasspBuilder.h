#pragma once
// Builds WASSP S3 messages for tests and the device simulator: every kind
// the driver parses, the two it sends ("PING_REQ" as command or status
// request, "MSG_REQ_" as subscription), any other id with a given body, and
// damaged forms on request.
//
// Every field is written byte by byte at its place in the layout, without
// the decoder's classes. Counts (beams, channels, samples, data and text
// lengths, ids) are written from the lists unless an override says
// otherwise, so a message can claim more than it holds; the total length at
// offset 4 always counts the bytes built.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Orv::Tools::WasspBuilder {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kStartWord = 0xD4C3B2A1;
inline constexpr std::uint32_t kEndWord = 0x2B3C4D5E;
inline constexpr std::size_t kHeaderSize = 32;
inline constexpr std::size_t kFrameSize = 36;  // header and end word

// Start word, total length, id (cut or zero-padded to eight characters),
// status word, body, end word: 36 + body bytes.
Bytes Build(const std::string& id, const Bytes& body, std::uint32_t statusWord = 0);

// ---- settings and subscription ---------------------------------------------------------------

struct PingRequest {
    std::uint32_t statusWord = 128;  // role in the low byte, change flags from bit 8
    std::int32_t pingState = 2;
    float range = 100.0f;
    std::int32_t rangeMode = 1;
    std::int32_t powerMode = 1;
    std::int32_t powerLevel = 10;
};

// Change flags of the PingRequest status word.
inline constexpr std::uint32_t kPingStateFlag = 0x100;
inline constexpr std::uint32_t kRangeFlag = 0x200;
inline constexpr std::uint32_t kRangeModeFlag = 0x400;
inline constexpr std::uint32_t kPowerModeFlag = 0x1000;
inline constexpr std::uint32_t kPowerLevelFlag = 0x2000;
inline constexpr std::uint32_t kAllPingRequestFlags =
    kPingStateFlag | kRangeFlag | kRangeModeFlag | kPowerModeFlag | kPowerLevelFlag;

// 96 bytes.
Bytes Build(const PingRequest& message);

struct MessageRequest {
    std::uint32_t statusWord = 0x0000A001;
    std::uint32_t requestWord = 1;
    std::vector<std::string> ids;
    std::optional<std::uint16_t> idCount;  // stated count; default ids.size()
};

// 76 + 8 x ids bytes; the request word at 66 and the count at 70.
Bytes Build(const MessageRequest& message);

// ---- status messages -------------------------------------------------------------------------

struct PpsStatus {
    std::uint64_t ppsTimeStamp = 0;  // nanoseconds
    std::uint64_t messageTimeStamp = 0;
    std::uint32_t ppsStatus = 6;
    float ppsJitter = 0.0f;
    float ppsFrequency = 1.0f;
};

// 92 bytes.
Bytes Build(const PpsStatus& message);

struct SonarStatus {
    float systemTemperature = 0.0f;
    float transducerTemperature = 0.0f;
    float pingRate = 0.0f;
    float centreFrequency = 0.0f;
    float bandwidth = 0.0f;
    std::uint32_t pingState = 0;
    float soundVelocity = 1500.0f;
    float tide = 0.0f;
    std::uint32_t linkSpeed = 0;
};

// 120 bytes.
Bytes Build(const SonarStatus& message);

struct SensorUpdates {};

// 108 bytes of zeros in the body.
Bytes Build(const SensorUpdates& message);

struct GeneralMessage {
    std::string text;
    std::optional<std::uint16_t> textLength;  // stated length; default text.size()
};

// 46 + text bytes.
Bytes Build(const GeneralMessage& message);

// ---- data messages ---------------------------------------------------------------------------

struct BathyBeam {
    std::uint32_t beamIndex = 0;
    float twoWayValue = 0.0f;
    float valueU = 0.0f;
    std::uint8_t beamByte = 0;
    float valueV = 0.0f;
};

struct RawBathy {
    std::uint64_t timeStamp = 0;
    std::int32_t pingNumber = 0;
    float firstPingValue = 0.0f;
    float secondPingValue = 0.0f;
    std::uint32_t pingFlags = 0;
    std::vector<BathyBeam> beams;
    std::optional<std::uint16_t> beamCount;  // stated count; default beams.size()
};

// 112 + 20 x beams bytes.
Bytes Build(const RawBathy& message);

// `count` beams with distinct, recognisable values.
std::vector<BathyBeam> MakeBeams(std::size_t count);

struct RawSensor {
    std::uint64_t timeStamp = 0;
    std::uint8_t sensorCode = 1;
    std::uint16_t dataFormat = 100;
    Bytes data;
    std::optional<std::uint32_t> dataLength;  // stated length; default data.size()
};

// 52 + data bytes; the data format at 41 (not aligned).
Bytes Build(const RawSensor& message);
Bytes ToBytes(const std::string& text);

struct Sidescan {
    std::uint64_t timeStamp = 0;
    std::uint32_t pingNumber = 0;
    float sampleRate = 10000.0f;
    float soundVelocity = 1500.0f;
    // Written as given, channel after channel; with channels of equal size
    // and no overrides that is the layout the counts describe.
    std::vector<std::vector<std::uint16_t>> channels;
    std::optional<std::uint32_t> channelCount;       // stated; default channels.size()
    std::optional<std::uint32_t> samplesPerChannel;  // stated; default the first channel's size
};

// 112 + 2 x (the samples given) bytes.
Bytes Build(const Sidescan& message);

// `channels` channels of `samples` samples with distinct values.
std::vector<std::vector<std::uint16_t>> MakeChannels(std::size_t channels, std::size_t samples);

// ---- damage ----------------------------------------------------------------------------------

// The message cut or padded with zeros (before the end word) to `size`
// bytes, the total length following it: a short or an oversized message. Below
// 36 bytes the end word is gone too; below 8 the length field.
Bytes Resize(Bytes message, std::size_t size);
// The total length field says `length` (below the frame, beyond any bound).
Bytes WithStatedLength(Bytes message, std::uint32_t length);
// The last four bytes hold `endWord`.
Bytes WithEndWord(Bytes message, std::uint32_t endWord);

void PatchU8(Bytes& bytes, std::size_t offset, std::uint8_t value);
void PatchU16(Bytes& bytes, std::size_t offset, std::uint16_t value);
void PatchU32(Bytes& bytes, std::size_t offset, std::uint32_t value);
std::uint32_t ReadU32(const Bytes& bytes, std::size_t offset);

// Concatenation, for streams of several messages.
Bytes Concat(const std::vector<Bytes>& parts);

}  // namespace Orv::Tools::WasspBuilder
