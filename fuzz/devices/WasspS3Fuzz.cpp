// WASSP S3 framing and parsing on arbitrary bytes. Each input is used three
// ways: as one message for the parser; as a raw stream through the
// packetizer the handler configures, cut into fragments; and as a recipe for
// a stream of well-formed messages with chosen counts, damaged at chosen
// bytes. Every accessor of every message built is read; a read outside the
// chunk is an ASan error. A refused message is caught around Parse, as the
// handler does.
#include "devices/wassp_s3/decode/ParseException.h"
#include "devices/wassp_s3/decode/Parser.h"
#include "foundation/logging/ILogger.h"
#include "io/DataChunk.h"
#include "io/Packetizer.h"
#include "tools/wassp_builder/WasspBuilder.h"

#include <cstdlib>
#include <string>

namespace {

namespace S3 = Orv::Decode::WASSP::S3;
namespace W = Orv::Tools::WasspBuilder;

// Volatile keeps the additions in place, so the optimizer cannot drop the accessor calls whose
// results end up here.
volatile double g_sink = 0.0;

void Sink(double v) { g_sink = g_sink + v; }

// Reads the fields shared by the message types. The callbacks below call it first and then read
// what is particular to their type.
void Frame(const S3::Message& m)
{
    Sink(m.GetTotalLength() + m.GetStatusWord() + m.GetRole() + static_cast<double>(m.GetId().size()));
}

class DiscardingLogger : public Orv::Logging::ILogger {
public:
    // Taking the size makes use of the finished text, so a bad string built for a log line has a
    // chance to show.
    void Log(int, const std::string& text) override { Sink(static_cast<double>(text.size())); }
};

// Parse hands a decoded message to the callback for its type, so the reads happen while SafeParse
// is running. An abort here means that a message contradicts its own counts.
void SetTouchingCallbacks(S3::Parser& parser)
{
    parser.SetMessageRequestCallback([](const S3::MessageRequest& m) { Frame(m); });
    parser.SetSensorUpdatesCallback([](const S3::SensorUpdates& m) { Frame(m); });
    parser.SetGeneralMessageCallback([](const S3::GeneralMessage& m) {
        Frame(m);
        Sink(m.GetTextLength() + static_cast<double>(m.GetText().size()));
    });
    parser.SetSonarStatusCallback([](const S3::SonarStatus& m) {
        Frame(m);
        Sink(m.GetSystemTemperature() + m.GetTransducerTemperature() + m.GetPingRate() + m.GetCentreFrequency() +
             m.GetBandwidth() + m.GetPingState() + m.GetSoundVelocity() + m.GetTide() + m.GetLinkSpeed());
    });
    parser.SetPpsStatusCallback([](const S3::PpsStatus& m) {
        Frame(m);
        Sink(static_cast<double>(m.GetPpsTimeStamp() % 86'400'000'000'000ull) +
             static_cast<double>(m.GetMessageTimeStamp() % 1000) + m.GetPpsStatus() + m.GetPpsJitter() +
             m.GetPpsFrequency());
    });
    // This callback takes its message by non-const reference, so the setters are exercised too,
    // writing into the message just parsed.
    parser.SetPingRequestCallback([](S3::PingRequest& m) {
        Frame(m);
        Sink(m.GetPingState() + m.GetRange() + m.GetRangeMode() + (m.GetPowerMode() & 0xFF) + m.GetPowerLevel());
        m.SetRangeFlag(m.GetRangeMode() == 1);
        // The sum is done unsigned because the level comes from the input: 2147483647 plus 1 would
        // overflow as a signed value, which is undefined.
        m.SetPowerLevel(static_cast<std::int32_t>(static_cast<std::uint32_t>(m.GetPowerLevel()) + 1));
    });
    parser.SetSidescanDataCallback([](const S3::SidescanData& m) {
        Frame(m);
        Sink(static_cast<double>(m.GetTimeStamp() % 1000) + m.GetPingNumber() + m.GetSampleRate() +
             m.GetSoundVelocity() + m.GetSamplesPerChannel());
        std::uint16_t copy[64];
        // Runs one index past the stated count. With two channels, 0 and 1 must exist or the run
        // aborts, while index 2 may come back empty and ends the loop. The limit of 64 keeps a
        // huge stated count from stalling the fuzzer.
        for (std::size_t c = 0; c <= m.GetChannelCount() && c < 64; ++c) {
            const auto channel = m.GetChannel(c);
            if (!channel) {
                if (c < m.GetChannelCount()) std::abort();
                break;
            }
            const std::uint32_t count = channel->GetSampleCount();
            // The guard keeps count - 1 from wrapping when the channel is empty. The last read, at
            // count, is deliberately one past the end, to exercise the accessor's own range check.
            if (count > 0) Sink(channel->GetSample(0) + channel->GetSample(count - 1) + channel->GetSample(count));
            Sink(static_cast<double>(channel->CopyTo(copy, 64)));
        }
    });
    parser.SetRawSensorDataCallback([](const S3::RawSensorData& m) {
        Frame(m);
        Sink(static_cast<double>(m.GetTimeStamp() % 1000) + m.GetSensorCode() + m.GetDataFormat());
        const auto& data = m.GetData();
        // The data handed out must be as long as the length the message reports, even when the
        // sender's length was false.
        if (data.size() != m.GetDataLength()) std::abort();
        if (!data.empty()) Sink(data.front() + data.back());
    });
    parser.SetRawBathyDataCallback([](const S3::RawBathyData& m) {
        Frame(m);
        Sink(static_cast<double>(m.GetTimeStamp() % 1000) + m.GetPingNumber() + m.GetFirstPingValue() +
             m.GetSecondPingValue() + (m.GetPingFlags() & 1));
        // As with the channels, one index past the count is tried and a missing beam below the
        // count aborts. There is no cap here, so the loop follows the reported beam count.
        for (std::size_t i = 0; i <= m.GetBeamCount(); ++i) {
            const auto beam = m.GetBeam(i);
            if (!beam) {
                if (i < m.GetBeamCount()) std::abort();
                break;
            }
            Sink(beam->GetBeamIndex() + beam->GetTwoWayValue() + beam->GetValueU() + beam->GetBeamByte() +
                 beam->GetValueV());
        }
    });
}

// Catches just the parser's refusal. Another exception type passes through and ends the run as a
// finding.
void SafeParse(S3::Parser& parser, const std::shared_ptr<Orv::IO::CDataChunk>& chunk)
{
    try {
        parser.Parse(chunk);
    } catch (const S3::ParseException&) {
        Sink(1.0);
    }
}

// Reads the input front to back; zeros once it is used up.
class Consumer {
public:
    Consumer(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint8_t U8() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    std::uint16_t U16() { return static_cast<std::uint16_t>(U8() | (U8() << 8)); }
    std::uint32_t U32() { return U16() | (std::uint32_t{U16()} << 16); }
    bool Empty() const { return m_pos >= m_size; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// Builds one message from the recipe: a kind, its shape, then possibly damage to the finished
// bytes. Once the input is used up the zeros select kind 0 with no beams and then a cut to length
// 0.
W::Bytes MakeMessage(Consumer& c)
{
    const std::uint8_t kind = c.U8() % 11;
    W::Bytes m;
    switch (kind) {
    case 0: {
        W::RawBathy b;
        b.beams = W::MakeBeams(c.U8() % 40);
        // Overrides the stated count without touching the beams, so the message can claim far more
        // beams than it carries.
        if (c.U8() & 1) b.beamCount = c.U16();
        m = W::Build(b);
        break;
    }
    case 1: {
        W::Sidescan s;
        s.channels = W::MakeChannels(c.U8() % 4, c.U8() % 30);
        if (c.U8() & 1) s.channelCount = c.U32();
        if (c.U8() & 1) s.samplesPerChannel = c.U32();
        m = W::Build(s);
        break;
    }
    case 2: {
        W::RawSensor r;
        r.data = W::ToBytes(":000A1B  0123F-0250  0075\r\n");
        // The line has 27 characters; a size of 0 to 39 either cuts it or pads it with zeros.
        r.data.resize(c.U8() % 40);
        if (c.U8() & 1) r.dataLength = c.U32();
        m = W::Build(r);
        break;
    }
    case 3: m = W::Build(W::PpsStatus{}); break;
    case 4: m = W::Build(W::SonarStatus{}); break;
    case 5: m = W::Build(W::SensorUpdates{}); break;
    case 6: m = W::Build(W::PingRequest{}); break;
    case 7: {
        W::GeneralMessage g;
        g.text = std::string(c.U8() % 30, 't');
        if (c.U8() & 1) g.textLength = c.U16();
        m = W::Build(g);
        break;
    }
    case 8: {
        W::MessageRequest r;
        r.ids.resize(c.U8() % 5, "BATHYRAW");
        m = W::Build(r);
        break;
    }
    case 9: m = W::Build("FISHDATA", W::Bytes(c.U8(), 0x33)); break;
    default: m = W::Build("NOTKNOWN", W::Bytes(c.U8(), 0x44)); break;
    }
    // Values 4 to 7 leave the message as built, so about half of the choices stay undamaged.
    switch (c.U8() % 8) {
    // The + 1 lets the full length be chosen and keeps the divisor from being zero.
    case 0: m = W::Resize(m, c.U8() % (m.size() + 1)); break;      // short
    case 1: m = W::Resize(m, m.size() + c.U8()); break;             // oversized
    case 2: m = W::WithStatedLength(m, c.U8() % 36); break;         // below the frame
    case 3: m = W::WithEndWord(m, c.U32()); break;                  // wrong end word
    default: break;
    }
    return m;
}

std::shared_ptr<Orv::IO::CDataChunk> Chunk(const std::uint8_t* data, std::size_t size)
{
    auto chunk = std::make_shared<Orv::IO::CDataChunk>(data, size, CORVTime(), 0.0);
    // Spare vector capacity would hide a short overrun from ASan; trimming it puts the end of the
    // allocation at the end of the data.
    chunk->bytes.shrink_to_fit();
    return chunk;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    DiscardingLogger logger;
    S3::Parser parser(&logger);
    SetTouchingCallbacks(parser);

    // 1. One message.
    SafeParse(parser, Chunk(data, size));

    Orv::IO::Packetizer::SizedPacketizer<std::uint32_t> packetizer({0xA1, 0xB2, 0xC3, 0xD4}, 4, 1, 0,
                                                                    Orv::IO::Packetizer::Packetizer_imp::kDefaultMaxPacketLength,
                                                                    &logger);
    // Packets cut from a stream take the same path as single messages, trimmed first for the same
    // reason as in Chunk.
    const auto subscription = packetizer.SubscribeToPacketEvent([&](std::shared_ptr<Orv::IO::CDataChunk> m) {
        m->bytes.shrink_to_fit();
        SafeParse(parser, m);
    });

    // 2. The raw input as a stream, in fragments of 1 to 64 bytes.
    for (std::size_t at = 0; at < size;) {
        // The fragment's first byte also sets its length: 0x41 is 65, 65 % 64 is 1, so two bytes
        // are sent. The length is at least 1, so the loop ends.
        const std::size_t n = std::min<std::size_t>(size - at, 1 + (data[at] % 64));
        packetizer.AddData(Chunk(data + at, n));
        at += n;
    }
    // Keeps an unfinished packet of the raw stream from swallowing the start of the built one.
    packetizer.Reset();

    // 3. Well-formed messages with chosen counts and shapes, damaged where the input says.
    Consumer c(data, size);
    W::Bytes stream;
    const std::size_t count = 1 + c.U8() % 6;
    for (std::size_t i = 0; i < count; ++i) {
        const W::Bytes m = MakeMessage(c);
        // Parsed directly as well, so the parser sees the message whatever the packetizer later
        // makes of the joined stream.
        SafeParse(parser, Chunk(m.data(), m.size()));
        stream.insert(stream.end(), m.begin(), m.end());
    }
    const std::size_t damage = c.U8() % 6;
    // The stream can be empty if the messages were cut to nothing, and the modulo would then
    // divide by zero.
    for (std::size_t i = 0; i < damage && !stream.empty(); ++i) stream[c.U16() % stream.size()] = c.U8();
    for (std::size_t at = 0; at < stream.size();) {
        // With the recipe used up, the zeros would give one-byte fragments, so the rest goes in
        // one piece instead.
        const std::size_t n =
            c.Empty() ? stream.size() - at : std::min<std::size_t>(stream.size() - at, 1 + c.U16() % 700);
        packetizer.AddData(Chunk(stream.data() + at, n));
        at += n;
    }
    return 0;
}
