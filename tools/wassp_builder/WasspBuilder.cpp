/*
 * Builds messages with a start word, a length, an eight-character id, a body and an end word, and
 * alters finished ones for tests. Each Build overload for a struct fills a Body at offsets counted
 * from the start of the message, converted by At, and passes it to Build(id, body, statusWord) for
 * the frame. Counts and lengths come from the lists unless the struct overrides them. Numbers are
 * written little-endian byte by byte, whatever the host's order. Resize, WithStatedLength and
 * WithEndWord return changed copies, while the Patch functions write in place.
 */
#include "tools/wassp_builder/WasspBuilder.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace Orv::Tools::WasspBuilder {

namespace {

// Little-endian, one byte at a time, into a body that grows as needed.
class Body {
public:
    // The size is a minimum that fixes the zeroed layout, including fields no one writes; a write
    // beyond it enlarges the body instead of being dropped.
    explicit Body(std::size_t size) : m_bytes(size, 0) {}

    void U8(std::size_t at, std::uint8_t v) { Put(at, v, 1); }
    void U16(std::size_t at, std::uint16_t v) { Put(at, v, 2); }
    void U32(std::size_t at, std::uint32_t v) { Put(at, v, 4); }
    void I32(std::size_t at, std::int32_t v) { Put(at, static_cast<std::uint32_t>(v), 4); }
    void U64(std::size_t at, std::uint64_t v) { Put(at, v, 8); }
    // Takes the bit pattern of the float, not its rounded value: 1.0f becomes the bytes 00 00 80
    // 3F.
    void F32(std::size_t at, float v) { Put(at, std::bit_cast<std::uint32_t>(v), 4); }
    // Writes the characters only, with no terminator and no length; callers that need either write
    // it themselves.
    void Text(std::size_t at, const std::string& text)
    {
        Grow(at + text.size());
        std::copy(text.begin(), text.end(), m_bytes.begin() + static_cast<std::ptrdiff_t>(at));
    }

    const Bytes& bytes() const { return m_bytes; }

private:
    void Grow(std::size_t size)
    {
        if (m_bytes.size() < size) m_bytes.resize(size, 0);
    }
    void Put(std::size_t at, std::uint64_t v, std::size_t n)
    {
        Grow(at + n);
        // The lowest byte goes first: 0x0102 with n = 2 is stored as 02 01.
        for (std::size_t i = 0; i < n; ++i) m_bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }

    Bytes m_bytes;
};

// Offsets below count from the first byte of the message; the body starts at 32.
constexpr std::size_t At(std::size_t messageOffset) { return messageOffset - kHeaderSize; }

}  // namespace

Bytes Build(const std::string& id, const Bytes& body, std::uint32_t statusWord)
{
    const std::size_t total = kFrameSize + body.size();
    Bytes out(kHeaderSize, 0);
    PatchU32(out, 0, kStartWord);
    PatchU32(out, 4, static_cast<std::uint32_t>(total));
    // Ids longer than eight characters are cut and shorter ones keep zeros behind them, so the
    // status word stays at 20.
    for (std::size_t i = 0; i < 8 && i < id.size(); ++i) out[8 + i] = static_cast<std::uint8_t>(id[i]);
    PatchU32(out, 20, statusWord);
    out.insert(out.end(), body.begin(), body.end());
    // Makes room for the end word behind the body; kFrameSize has to cover both the header and
    // these last 4 bytes.
    out.resize(total, 0);
    PatchU32(out, total - 4, kEndWord);
    return out;
}

Bytes Build(const PingRequest& m)
{
    Body b(At(92));
    b.I32(At(32), m.pingState);
    b.F32(At(36), m.range);
    b.I32(At(40), m.rangeMode);
    b.I32(At(48), m.powerMode);
    b.I32(At(52), m.powerLevel);
    return Build("PING_REQ", b.bytes(), m.statusWord);
}

Bytes Build(const MessageRequest& m)
{
    Body b(At(72) + 8 * m.ids.size());
    b.U32(At(66), m.requestWord);
    // The override changes only the stated number. All ids in the list are still written, so a
    // message can claim more or fewer than it holds.
    b.U16(At(70), m.idCount ? *m.idCount : static_cast<std::uint16_t>(m.ids.size()));
    for (std::size_t i = 0; i < m.ids.size(); ++i) {
        std::string id = m.ids[i];
        // Each id takes exactly 8 bytes, cut or padded with zeros, so that entry i starts at 72 +
        // 8 * i; the third is at 88.
        id.resize(8, '\0');
        b.Text(At(72) + 8 * i, id);
    }
    return Build("MSG_REQ_", b.bytes(), m.statusWord);
}

Bytes Build(const PpsStatus& m)
{
    Body b(At(88));
    b.U64(At(32), m.ppsTimeStamp);
    b.U64(At(40), m.messageTimeStamp);
    b.U32(At(52), m.ppsStatus);
    b.F32(At(56), m.ppsJitter);
    b.F32(At(60), m.ppsFrequency);
    return Build("PPSSTATS", b.bytes());
}

Bytes Build(const SonarStatus& m)
{
    Body b(At(116));
    b.F32(At(32), m.systemTemperature);
    b.F32(At(36), m.transducerTemperature);
    b.F32(At(40), m.pingRate);
    b.F32(At(44), m.centreFrequency);
    b.F32(At(48), m.bandwidth);
    b.U32(At(52), m.pingState);
    b.F32(At(56), m.soundVelocity);
    b.F32(At(60), m.tide);
    b.U32(At(64), m.linkSpeed);
    return Build("SONASTAT", b.bytes());
}

// The argument only selects the overload; the body is all zeros up to offset 104.
Bytes Build(const SensorUpdates&) { return Build("SENUPDAT", Bytes(At(104), 0)); }

Bytes Build(const GeneralMessage& m)
{
    Body b(At(42) + m.text.size());
    b.U16(At(40), m.textLength ? *m.textLength : static_cast<std::uint16_t>(m.text.size()));
    b.Text(At(42), m.text);
    return Build("GEN_MESG", b.bytes());
}

Bytes Build(const RawBathy& m)
{
    Body b(At(108) + 20 * m.beams.size());
    b.U64(At(32), m.timeStamp);
    b.U16(At(42), m.beamCount ? *m.beamCount : static_cast<std::uint16_t>(m.beams.size()));
    b.I32(At(44), m.pingNumber);
    b.F32(At(52), m.firstPingValue);
    b.F32(At(56), m.secondPingValue);
    b.U32(At(80), m.pingFlags);
    for (std::size_t i = 0; i < m.beams.size(); ++i) {
        const BathyBeam& beam = m.beams[i];
        // Already an offset within the body, so the fields below add to it without At. Records are
        // 20 bytes apart: beam 2 starts at message offset 148. Bytes 12 to 14 of a record stay
        // zero.
        const std::size_t r = At(108) + 20 * i;
        b.U32(r, beam.beamIndex);
        b.F32(r + 4, beam.twoWayValue);
        b.F32(r + 8, beam.valueU);
        b.U8(r + 15, beam.beamByte);
        b.F32(r + 16, beam.valueV);
    }
    return Build("BATHYRAW", b.bytes());
}

std::vector<BathyBeam> MakeBeams(std::size_t count)
{
    std::vector<BathyBeam> beams(count);
    for (std::size_t i = 0; i < count; ++i) {
        const float f = static_cast<float>(i);
        // The byte value wraps at 256: beam 36 gets 252 and beam 37 gets 3.
        beams[i] = {static_cast<std::uint32_t>(i), 0.02f + 0.001f * f, -60.0f + 0.25f * f,
                    static_cast<std::uint8_t>(i * 7), 10.0f + 0.5f * f};
    }
    return beams;
}

Bytes Build(const RawSensor& m)
{
    Body b(At(48) + m.data.size());
    b.U64(At(32), m.timeStamp);
    b.U8(At(40), m.sensorCode);
    // This 16-bit field starts at the odd offset 41, directly after the sensor code; writing byte
    // by byte needs no alignment.
    b.U16(At(41), m.dataFormat);
    b.U32(At(44), m.dataLength ? *m.dataLength : static_cast<std::uint32_t>(m.data.size()));
    for (std::size_t i = 0; i < m.data.size(); ++i) b.U8(At(48) + i, m.data[i]);
    return Build("RAW_SENS", b.bytes());
}

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Build(const Sidescan& m)
{
    std::size_t total = 0;
    // Adds up the real channel sizes, so channels of different lengths are all written in full, at
    // 2 bytes a sample.
    for (const auto& channel : m.channels) total += channel.size();
    Body b(At(108) + 2 * total);
    b.U64(At(32), m.timeStamp);
    b.U32(At(40), m.pingNumber);
    b.F32(At(64), m.sampleRate);
    b.F32(At(68), m.soundVelocity);
    b.U32(At(80), m.channelCount ? *m.channelCount : static_cast<std::uint32_t>(m.channels.size()));
    // The first channel speaks for all of them; the test for an empty list keeps channels[0] from
    // being read when there is none.
    b.U32(At(84), m.samplesPerChannel ? *m.samplesPerChannel
                                      : static_cast<std::uint32_t>(m.channels.empty() ? 0 : m.channels[0].size()));
    // Channels follow one another without padding, so a reader can locate the second only if the
    // stated samples per channel match the first.
    std::size_t at = At(108);
    for (const auto& channel : m.channels)
        for (const std::uint16_t sample : channel) {
            b.U16(at, sample);
            at += 2;
        }
    return Build("SIDEDATA", b.bytes());
}

std::vector<std::vector<std::uint16_t>> MakeChannels(std::size_t channels, std::size_t samples)
{
    std::vector<std::vector<std::uint16_t>> out(channels, std::vector<std::uint16_t>(samples));
    // Sample 5 is 1005 in channel 0 and 2005 in channel 1. The values of neighbouring channels
    // stay apart for up to 1000 samples.
    for (std::size_t c = 0; c < channels; ++c)
        for (std::size_t k = 0; k < samples; ++k) out[c][k] = static_cast<std::uint16_t>(1000 * (c + 1) + k);
    return out;
}

Bytes Resize(Bytes message, std::size_t size)
{
    // When either size is too small for a whole frame, the bytes are simply cut or padded and no
    // end word is placed.
    if (size < kFrameSize || message.size() < kFrameSize) {
        message.resize(size, 0);
    } else {
        // Removing it first keeps the old end word from being left inside the body when the
        // message grows.
        message.resize(message.size() - 4);  // the end word moves to the new end
        message.resize(size - 4, 0);
        message.resize(size, 0);
        PatchU32(message, size - 4, kEndWord);
    }
    // The stated length follows the new size, unless the message is too short to hold that field
    // at 4 to 7.
    if (message.size() >= 8) PatchU32(message, 4, static_cast<std::uint32_t>(message.size()));
    return message;
}

// Changes the length field only; the real size and the end word stay as they are.
Bytes WithStatedLength(Bytes message, std::uint32_t length)
{
    PatchU32(message, 4, length);
    return message;
}

Bytes WithEndWord(Bytes message, std::uint32_t endWord)
{
    // The offset below is unsigned and would wrap for a shorter message.
    if (message.size() < 4) throw std::invalid_argument("WithEndWord: no end word");
    PatchU32(message, message.size() - 4, endWord);
    return message;
}

void PatchU8(Bytes& bytes, std::size_t offset, std::uint8_t value) { bytes.at(offset) = value; }

void PatchU16(Bytes& bytes, std::size_t offset, std::uint16_t value)
{
    for (std::size_t i = 0; i < 2; ++i) bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

// at() throws std::out_of_range at the first byte outside; bytes before it have then already been
// changed.
void PatchU32(Bytes& bytes, std::size_t offset, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t ReadU32(const Bytes& bytes, std::size_t offset)
{
    std::uint32_t v = 0;
    // Each byte is widened to 32 bits unsigned before the shift, as a shift by 24 in int could
    // reach the sign bit.
    for (std::size_t i = 0; i < 4; ++i) v |= std::uint32_t{bytes.at(offset + i)} << (8 * i);
    return v;
}

Bytes Concat(const std::vector<Bytes>& parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace Orv::Tools::WasspBuilder
