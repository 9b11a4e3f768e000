#pragma once
// The S3 message classes. Each shares the received chunk and reads (the
// PingRequest also writes) its fields in place at fixed offsets from the
// message's first byte; nothing is copied. The constructor checks the byte
// count against the class's minimum and throws ParseException when it is
// smaller; counts read from the message are part of that check, so every
// accessor stays inside the chunk.
//
// Frame shared by every message (little-endian): start word at 0, total
// length at 4, eight-character id at 8, status word at 20 (low byte the
// role, bits 8 to 31 change flags), body from 32, end word in the last four
// bytes.

#include "io/DataChunk.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Orv::Decode::WASSP::S3 {

inline constexpr std::uint32_t kStartWord = 0xD4C3B2A1;  // bytes A1 B2 C3 D4
inline constexpr std::uint32_t kEndWord = 0x2B3C4D5E;    // bytes 5E 4D 3C 2B
inline constexpr std::size_t kLengthOffset = 4;
inline constexpr std::size_t kIdOffset = 8;
inline constexpr std::size_t kIdSize = 8;
inline constexpr std::size_t kStatusWordOffset = 20;
inline constexpr std::size_t kHeaderSize = 32;  // start word to the body
inline constexpr std::size_t kEndWordSize = 4;

// Roles in the low byte of the status word.
inline constexpr std::uint8_t kRoleCommand = 1;
inline constexpr std::uint8_t kRoleStatusRequest = 2;
inline constexpr std::uint8_t kRoleAccept = 128;
inline constexpr std::uint8_t kRoleRefuse = 129;

// The two members every class holds, and the frame fields.
class Message {
public:
    const std::shared_ptr<IO::CDataChunk>& GetChunk() const { return m_chunk; }
    const std::uint8_t* GetData() const { return m_data; }
    std::size_t GetSize() const { return m_chunk->bytes.size(); }

    std::uint32_t GetTotalLength() const;
    std::string GetId() const;
    std::uint32_t GetStatusWord() const;
    std::uint8_t GetRole() const { return static_cast<std::uint8_t>(GetStatusWord() & 0xFF); }

protected:
    // Throws ParseException(name) when the chunk is null or holds fewer than
    // `minimum` bytes (never less than the frame's header).
    Message(std::shared_ptr<IO::CDataChunk> chunk, std::size_t minimum, const char* name);

    std::shared_ptr<IO::CDataChunk> m_chunk;
    std::uint8_t* m_data;
};

// "PING_REQ": the sonar's settings, its status and the reply to a command;
// also the command and the status request the system sends.
class PingRequest : public Message {
public:
    static constexpr std::size_t kMinimumSize = 96;
    // Change flags of the status word.
    static constexpr std::uint32_t kPingStateFlag = 0x100;
    static constexpr std::uint32_t kRangeFlag = 0x200;
    static constexpr std::uint32_t kRangeModeFlag = 0x400;
    static constexpr std::uint32_t kPowerModeFlag = 0x1000;
    static constexpr std::uint32_t kPowerLevelFlag = 0x2000;

    explicit PingRequest(std::shared_ptr<IO::CDataChunk> chunk);

    // 0 and 3: not pinging; the system writes 2 (pinging) or 3 (stopped).
    std::int32_t GetPingState() const;
    void SetPingState(std::int32_t value);
    float GetRange() const;
    void SetRange(float value);
    // 1 manual, any other value automatic.
    std::int32_t GetRangeMode() const;
    void SetRangeMode(std::int32_t value);
    // Of which the low byte counts: 0 no transmission, 1 manual, else automatic.
    std::int32_t GetPowerMode() const;
    void SetPowerMode(std::int32_t value);
    std::int32_t GetPowerLevel() const;
    void SetPowerLevel(std::int32_t value);
    void SetStatusWord(std::uint32_t value);

    // Each sets its bit for true and clears it for false; other bits stay.
    void SetPingStateFlag(bool on) { SetFlag(kPingStateFlag, on); }
    void SetRangeFlag(bool on) { SetFlag(kRangeFlag, on); }
    void SetRangeModeFlag(bool on) { SetFlag(kRangeModeFlag, on); }
    void SetPowerModeFlag(bool on) { SetFlag(kPowerModeFlag, on); }
    void SetPowerLevelFlag(bool on) { SetFlag(kPowerLevelFlag, on); }

private:
    void SetFlag(std::uint32_t bit, bool on);
};

// "MSG_REQ_": received only as the acknowledgement of a subscription.
class MessageRequest : public Message {
public:
    static constexpr std::size_t kMinimumSize = 72;
    explicit MessageRequest(std::shared_ptr<IO::CDataChunk> chunk);
};

// "PPSSTATS". Time stamps are nanosecond counts of which only the time of day is used.
class PpsStatus : public Message {
public:
    static constexpr std::size_t kMinimumSize = 92;
    explicit PpsStatus(std::shared_ptr<IO::CDataChunk> chunk);

    std::uint64_t GetPpsTimeStamp() const;
    std::uint64_t GetMessageTimeStamp() const;
    // Above 5: a valid time tag.
    std::uint32_t GetPpsStatus() const;
    float GetPpsJitter() const;
    float GetPpsFrequency() const;
};

// "SONASTAT", in the device's units.
class SonarStatus : public Message {
public:
    static constexpr std::size_t kMinimumSize = 120;
    explicit SonarStatus(std::shared_ptr<IO::CDataChunk> chunk);

    float GetSystemTemperature() const;
    float GetTransducerTemperature() const;
    float GetPingRate() const;
    float GetCentreFrequency() const;
    float GetBandwidth() const;
    std::uint32_t GetPingState() const;
    float GetSoundVelocity() const;
    float GetTide() const;
    std::uint32_t GetLinkSpeed() const;
};

// "SENUPDAT": no body field is read.
class SensorUpdates : public Message {
public:
    static constexpr std::size_t kMinimumSize = 108;
    explicit SensorUpdates(std::shared_ptr<IO::CDataChunk> chunk);
};

// "GEN_MESG": a text of GetTextLength bytes at 42. The text member stays
// empty; nothing reads the text.
class GeneralMessage : public Message {
public:
    static constexpr std::size_t kMinimumSize = 42;
    explicit GeneralMessage(std::shared_ptr<IO::CDataChunk> chunk);

    std::uint16_t GetTextLength() const;
    const std::string& GetText() const { return m_text; }

private:
    std::string m_text;
};

// One 20-byte beam record of a RawBathyData message.
class BathyBeam {
public:
    static constexpr std::size_t kSize = 20;
    explicit BathyBeam(const std::uint8_t* record) : m_record(record) {}

    std::uint32_t GetBeamIndex() const;
    // Published halved.
    float GetTwoWayValue() const;
    float GetValueU() const;
    std::uint8_t GetBeamByte() const;
    float GetValueV() const;

private:
    const std::uint8_t* m_record;
};

// "BATHYRAW": one ping of bottom detections, GetBeamCount records from 108.
class RawBathyData : public Message {
public:
    static constexpr std::size_t kMinimumSize = 108;
    static constexpr std::size_t kBeamsOffset = 108;
    explicit RawBathyData(std::shared_ptr<IO::CDataChunk> chunk);

    std::uint64_t GetTimeStamp() const;
    std::uint16_t GetBeamCount() const;
    std::int32_t GetPingNumber() const;
    float GetFirstPingValue() const;
    float GetSecondPingValue() const;
    // Only bit 0 is used.
    std::uint32_t GetPingFlags() const;
    // None when i is not below the beam count.
    std::optional<BathyBeam> GetBeam(std::size_t i) const;
};

// "RAW_SENS": a sensor's text or record as the sonar relays it.
class RawSensorData : public Message {
public:
    static constexpr std::size_t kMinimumSize = 48;
    static constexpr std::size_t kDataOffset = 48;
    // Data formats that are decoded.
    static constexpr std::uint16_t kFormatGga = 10;
    static constexpr std::uint16_t kFormatHdt = 21;
    static constexpr std::uint16_t kFormatPashr = 32;
    static constexpr std::uint16_t kFormatTss = 100;

    explicit RawSensorData(std::shared_ptr<IO::CDataChunk> chunk);

    std::uint64_t GetTimeStamp() const;
    // Only 1 to 16 and 33 to 80 are decoded.
    std::uint8_t GetSensorCode() const;
    std::uint16_t GetDataFormat() const;
    std::uint32_t GetDataLength() const;
    // The data bytes, built on first request and kept.
    const std::vector<std::uint8_t>& GetData() const;

private:
    mutable std::optional<std::vector<std::uint8_t>> m_sensorData;
};

// The samples of one sidescan channel, unsigned 16 bits each.
class SidescanChannel {
public:
    SidescanChannel(const std::uint8_t* first, std::uint32_t count) : m_first(first), m_count(count) {}

    const std::uint8_t* GetFirstSample() const { return m_first; }
    std::uint32_t GetSampleCount() const { return m_count; }
    // 0 when k is not below the sample count.
    std::uint16_t GetSample(std::size_t k) const;
    // The first min(n, sample count) samples into out; returns how many.
    std::size_t CopyTo(std::uint16_t* out, std::size_t n) const;

private:
    const std::uint8_t* m_first;
    std::uint32_t m_count;
};

// "SIDEDATA": one line of GetChannelCount channels of GetSamplesPerChannel
// samples, channel after channel from 108.
class SidescanData : public Message {
public:
    static constexpr std::size_t kMinimumSize = 108;
    static constexpr std::size_t kSamplesOffset = 108;
    explicit SidescanData(std::shared_ptr<IO::CDataChunk> chunk);

    std::uint64_t GetTimeStamp() const;
    std::uint32_t GetPingNumber() const;
    float GetSampleRate() const;     // samples per second
    float GetSoundVelocity() const;  // m/s
    std::uint32_t GetChannelCount() const;
    std::uint32_t GetSamplesPerChannel() const;
    // None when c is not below the channel count.
    std::optional<SidescanChannel> GetChannel(std::size_t c) const;
};

}  // namespace Orv::Decode::WASSP::S3
