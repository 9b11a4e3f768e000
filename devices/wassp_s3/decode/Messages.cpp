/*
 * Checks that a received chunk is long enough for its message class, then reads the fields
 * straight from the chunk's bytes. Each message constructor first runs the base check on a fixed
 * minimum; classes with a variable tail then read their count and check the full size, in that
 * order, because the count itself must lie inside the chunk. The fixed-offset accessors do no
 * check of their own and rely on the constructors. Beams and sidescan channels are handed out as
 * small views that point into the chunk and own nothing.
 */
#include "devices/wassp_s3/decode/Messages.h"

#include "devices/wassp_s3/decode/ByteOrder.h"
#include "devices/wassp_s3/decode/ParseException.h"

#include <algorithm>
#include <cstring>

namespace Orv::Decode::WASSP::S3 {

namespace LE = LittleEndian;

namespace {

// A null chunk counts as zero bytes, so it fails the size check in the Message constructor before
// anything dereferences it.
std::size_t SizeOf(const std::shared_ptr<IO::CDataChunk>& chunk) { return chunk ? chunk->bytes.size() : 0; }

// The count-dependent minimums are computed in 64 bits: the counts are
// 32-bit wire values, and a 32-bit sum or product wraps and would pass.
void Require(bool fits, const char* name)
{
    if (!fits) throw ParseException(name);
}

}  // namespace

// ---- Message ---------------------------------------------------------------------------------

Message::Message(std::shared_ptr<IO::CDataChunk> chunk, std::size_t minimum, const char* name)
    : m_chunk(std::move(chunk)), m_data(nullptr)
{
    // Has to precede the dereference below. Taking the larger limit keeps the id and status word
    // in range even for a class that passes a minimum under 32.
    Require(SizeOf(m_chunk) >= std::max(minimum, kHeaderSize), name);
    // The pointer is taken once and kept, so the chunk's bytes must not be resized while the
    // message exists; m_chunk keeps the chunk itself alive.
    m_data = m_chunk->bytes.data();
}

std::uint32_t Message::GetTotalLength() const { return LE::Read<std::uint32_t>(m_data + kLengthOffset); }

// Takes exactly eight bytes, with no search for a terminator, so a zero byte in the id stays in
// the string.
std::string Message::GetId() const { return std::string(reinterpret_cast<const char*>(m_data + kIdOffset), kIdSize); }

std::uint32_t Message::GetStatusWord() const { return LE::Read<std::uint32_t>(m_data + kStatusWordOffset); }

// ---- PingRequest -----------------------------------------------------------------------------

PingRequest::PingRequest(std::shared_ptr<IO::CDataChunk> chunk) : Message(std::move(chunk), kMinimumSize, "PingRequest")
{
}

std::int32_t PingRequest::GetPingState() const { return LE::Read<std::int32_t>(m_data + 32); }
// The field setters write into the shared chunk, so every holder of the chunk sees the new value.
// They leave the change flags alone; those are set separately through SetFlag.
void PingRequest::SetPingState(std::int32_t value) { LE::Write(m_data + 32, value); }
float PingRequest::GetRange() const { return LE::Read<float>(m_data + 36); }
void PingRequest::SetRange(float value) { LE::Write(m_data + 36, value); }
std::int32_t PingRequest::GetRangeMode() const { return LE::Read<std::int32_t>(m_data + 40); }
void PingRequest::SetRangeMode(std::int32_t value) { LE::Write(m_data + 40, value); }
std::int32_t PingRequest::GetPowerMode() const { return LE::Read<std::int32_t>(m_data + 48); }
void PingRequest::SetPowerMode(std::int32_t value) { LE::Write(m_data + 48, value); }
std::int32_t PingRequest::GetPowerLevel() const { return LE::Read<std::int32_t>(m_data + 52); }
void PingRequest::SetPowerLevel(std::int32_t value) { LE::Write(m_data + 52, value); }
// Replaces the role byte and the change flags together, so flags set earlier are lost unless the
// value carries them.
void PingRequest::SetStatusWord(std::uint32_t value) { LE::Write(m_data + kStatusWordOffset, value); }

void PingRequest::SetFlag(std::uint32_t bit, bool on)
{
    const std::uint32_t word = GetStatusWord();
    // Going through the current word keeps the role in the low byte. From 0x101 (command, ping
    // state flag), switching 0x200 on gives 0x301, and switching it off again gives 0x101.
    SetStatusWord(on ? (word | bit) : (word & ~bit));
}

// ---- the received-only messages ----------------------------------------------------------------

MessageRequest::MessageRequest(std::shared_ptr<IO::CDataChunk> chunk)
    : Message(std::move(chunk), kMinimumSize, "MessageRequest")
{
}

PpsStatus::PpsStatus(std::shared_ptr<IO::CDataChunk> chunk) : Message(std::move(chunk), kMinimumSize, "PpsStatus") {}

std::uint64_t PpsStatus::GetPpsTimeStamp() const { return LE::Read<std::uint64_t>(m_data + 32); }
std::uint64_t PpsStatus::GetMessageTimeStamp() const { return LE::Read<std::uint64_t>(m_data + 40); }
std::uint32_t PpsStatus::GetPpsStatus() const { return LE::Read<std::uint32_t>(m_data + 52); }
float PpsStatus::GetPpsJitter() const { return LE::Read<float>(m_data + 56); }
float PpsStatus::GetPpsFrequency() const { return LE::Read<float>(m_data + 60); }

SonarStatus::SonarStatus(std::shared_ptr<IO::CDataChunk> chunk) : Message(std::move(chunk), kMinimumSize, "SonarStatus")
{
}

// The fields read here end at byte 67, inside the class's 120-byte minimum, so the constructor
// needs no further check.
float SonarStatus::GetSystemTemperature() const { return LE::Read<float>(m_data + 32); }
float SonarStatus::GetTransducerTemperature() const { return LE::Read<float>(m_data + 36); }
float SonarStatus::GetPingRate() const { return LE::Read<float>(m_data + 40); }
float SonarStatus::GetCentreFrequency() const { return LE::Read<float>(m_data + 44); }
float SonarStatus::GetBandwidth() const { return LE::Read<float>(m_data + 48); }
std::uint32_t SonarStatus::GetPingState() const { return LE::Read<std::uint32_t>(m_data + 52); }
float SonarStatus::GetSoundVelocity() const { return LE::Read<float>(m_data + 56); }
float SonarStatus::GetTide() const { return LE::Read<float>(m_data + 60); }
std::uint32_t SonarStatus::GetLinkSpeed() const { return LE::Read<std::uint32_t>(m_data + 64); }

SensorUpdates::SensorUpdates(std::shared_ptr<IO::CDataChunk> chunk)
    : Message(std::move(chunk), kMinimumSize, "SensorUpdates")
{
}

GeneralMessage::GeneralMessage(std::shared_ptr<IO::CDataChunk> chunk)
    : Message(std::move(chunk), kMinimumSize, "GeneralMessages")
{
    // 46 is the 42 bytes before the text plus the four-byte end word: a text of 10 bytes needs 56.
    // The base check has already covered the length field at 40 and 41.
    Require(GetSize() >= 46 + std::uint64_t{GetTextLength()}, "GeneralMessages");
}

std::uint16_t GeneralMessage::GetTextLength() const { return LE::Read<std::uint16_t>(m_data + 40); }

// ---- RawBathyData ----------------------------------------------------------------------------

std::uint32_t BathyBeam::GetBeamIndex() const { return LE::Read<std::uint32_t>(m_record); }
float BathyBeam::GetTwoWayValue() const { return LE::Read<float>(m_record + 4); }
float BathyBeam::GetValueU() const { return LE::Read<float>(m_record + 8); }
std::uint8_t BathyBeam::GetBeamByte() const { return m_record[15]; }
float BathyBeam::GetValueV() const { return LE::Read<float>(m_record + 16); }

RawBathyData::RawBathyData(std::shared_ptr<IO::CDataChunk> chunk)
    : Message(std::move(chunk), kMinimumSize, "RawBathyData")
{
    // Three beams need 108 + 3 x 20 + 4 = 172 bytes. Even a count of 0 needs 112, more than
    // kMinimumSize, because of the end word. A longer chunk passes.
    Require(GetSize() >= kBeamsOffset + kEndWordSize + BathyBeam::kSize * std::uint64_t{GetBeamCount()},
            "RawBathyData");
}

std::uint64_t RawBathyData::GetTimeStamp() const { return LE::Read<std::uint64_t>(m_data + 32); }
std::uint16_t RawBathyData::GetBeamCount() const { return LE::Read<std::uint16_t>(m_data + 42); }
std::int32_t RawBathyData::GetPingNumber() const { return LE::Read<std::int32_t>(m_data + 44); }
float RawBathyData::GetFirstPingValue() const { return LE::Read<float>(m_data + 52); }
float RawBathyData::GetSecondPingValue() const { return LE::Read<float>(m_data + 56); }
std::uint32_t RawBathyData::GetPingFlags() const { return LE::Read<std::uint32_t>(m_data + 80); }

std::optional<BathyBeam> RawBathyData::GetBeam(std::size_t i) const
{
    if (i >= GetBeamCount()) return std::nullopt;
    // Beam 2 starts at 108 + 40 = 148. The view holds no share of the chunk, so it must not
    // outlive the chunk's last owner.
    return BathyBeam(m_data + kBeamsOffset + BathyBeam::kSize * i);
}

// ---- RawSensorData ---------------------------------------------------------------------------

RawSensorData::RawSensorData(std::shared_ptr<IO::CDataChunk> chunk)
    : Message(std::move(chunk), kMinimumSize, "RawSensorData")
{
    // In 32 bits a length of 0xFFFFFFFF plus 52 would wrap to 51 and let a short message pass; in
    // 64 bits it stays 4294967347.
    Require(GetSize() >= kDataOffset + kEndWordSize + std::uint64_t{GetDataLength()}, "RawSensorData");
}

std::uint64_t RawSensorData::GetTimeStamp() const { return LE::Read<std::uint64_t>(m_data + 32); }
std::uint8_t RawSensorData::GetSensorCode() const { return m_data[40]; }
std::uint16_t RawSensorData::GetDataFormat() const { return LE::Read<std::uint16_t>(m_data + 41); }
std::uint32_t RawSensorData::GetDataLength() const { return LE::Read<std::uint32_t>(m_data + 44); }

const std::vector<std::uint8_t>& RawSensorData::GetData() const
{
    // The first call copies the bytes out of the chunk and later calls return the same vector, so
    // later changes to the chunk do not show in it. The reference is valid only as long as this
    // message. Nothing locks the cache, so first calls from two threads must not overlap.
    if (!m_sensorData) {
        const std::uint8_t* first = m_data + kDataOffset;
        m_sensorData.emplace(first, first + GetDataLength());
    }
    return *m_sensorData;
}

// ---- SidescanData ----------------------------------------------------------------------------

std::uint16_t SidescanChannel::GetSample(std::size_t k) const
{
    // A caller can't tell the 0 for an index past the end from a real zero sample; GetSampleCount
    // gives the bound.
    return k < m_count ? LE::Read<std::uint16_t>(m_first + 2 * k) : 0;
}

std::size_t SidescanChannel::CopyTo(std::uint16_t* out, std::size_t n) const
{
    const std::size_t count = std::min<std::size_t>(n, m_count);
    // memcpy wants valid pointers even for zero bytes, so the guard lets a caller pass a null out
    // when n is 0.
    if (count > 0) std::memcpy(out, m_first, 2 * count);
    return count;
}

SidescanData::SidescanData(std::shared_ptr<IO::CDataChunk> chunk)
    : Message(std::move(chunk), kMinimumSize, "SidescanData")
{
    // 112 + 2 x C x S: C x S fits 64 bits, twice it may not, so the room
    // is halved instead of the product doubled.
    constexpr std::size_t kFixed = kSamplesOffset + kEndWordSize;
    // Widening one factor makes the whole product 64-bit; in 32 bits, 65536 x 65536 would wrap to
    // 0.
    const std::uint64_t samples = std::uint64_t{GetChannelCount()} * GetSamplesPerChannel();
    // The first test guards the unsigned subtraction, which would wrap for a chunk under 112
    // bytes. Two channels of 500 samples need 1000 <= (size - 112) / 2, so at least 2112 bytes.
    Require(GetSize() >= kFixed && samples <= (GetSize() - kFixed) / 2, "SidescanData");
}

std::uint64_t SidescanData::GetTimeStamp() const { return LE::Read<std::uint64_t>(m_data + 32); }
std::uint32_t SidescanData::GetPingNumber() const { return LE::Read<std::uint32_t>(m_data + 40); }
float SidescanData::GetSampleRate() const { return LE::Read<float>(m_data + 64); }
float SidescanData::GetSoundVelocity() const { return LE::Read<float>(m_data + 68); }
std::uint32_t SidescanData::GetChannelCount() const { return LE::Read<std::uint32_t>(m_data + 80); }
std::uint32_t SidescanData::GetSamplesPerChannel() const { return LE::Read<std::uint32_t>(m_data + 84); }

std::optional<SidescanChannel> SidescanData::GetChannel(std::size_t c) const
{
    if (c >= GetChannelCount()) return std::nullopt;
    const std::uint32_t samples = GetSamplesPerChannel();
    // With 500 samples per channel, channel 1 starts at 108 + 2 x 500 = 1108. Like a beam, the
    // channel only points into the chunk.
    return SidescanChannel(m_data + kSamplesOffset + 2 * (std::uint64_t{c} * samples), samples);
}

}  // namespace Orv::Decode::WASSP::S3
