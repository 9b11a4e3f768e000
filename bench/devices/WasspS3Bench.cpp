// WASSP S3 decoding speed: 64 KiB TCP reads of "BATHYRAW" messages of 512
// beams and of two-channel "SIDEDATA" lines through the packetizer, the
// parser and the field reads the translators make, in bytes and messages
// per second.
#include "devices/wassp_s3/decode/Parser.h"
#include "foundation/logging/ILogger.h"
#include "io/DataChunk.h"
#include "io/Packetizer.h"
#include "tools/wassp_builder/WasspBuilder.h"

#include <benchmark/benchmark.h>

namespace {

namespace S3 = Orv::Decode::WASSP::S3;
namespace W = Orv::Tools::WasspBuilder;

// Takes the parser's log lines without writing them, so that no output is timed.
class DiscardingLogger : public Orv::Logging::ILogger {
public:
    void Log(int, const std::string& text) override { benchmark::DoNotOptimize(text.data()); }
};

// The messages repeated into a stream cut in 64 KiB reads, as TCP delivers them.
void RunStream(benchmark::State& state, const W::Bytes& message, S3::Parser& parser, const std::size_t& messages)
{
    // Holds whole messages up to at least 4 MiB. With 10,352 bytes each that is 406 messages, or
    // 4,202,912 bytes.
    W::Bytes stream;
    while (stream.size() < 64 * 65536) stream.insert(stream.end(), message.begin(), message.end());
    constexpr std::size_t kRead = 65536;

    Orv::IO::Packetizer::SizedPacketizer<std::uint32_t> packetizer({0xA1, 0xB2, 0xC3, 0xD4}, 4, 1, 0);
    // The callback holds a reference to the parser, which must therefore outlive the packetizer;
    // the callers create it before calling this function.
    const auto subscription =
        packetizer.SubscribeToPacketEvent([&](std::shared_ptr<Orv::IO::CDataChunk> m) { parser.Parse(m); });
    std::size_t at = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        // For the 10,352-byte message, 64 reads fit in a pass. They end 1,744 bytes into message
        // 406, and joining that piece to the start of the stream would corrupt the framing.
        if (at + kRead > stream.size()) {
            // Start over on a message boundary with nothing left half-framed.
            packetizer.Reset();
            at = 0;
        }
        packetizer.AddData(
            std::make_shared<Orv::IO::CDataChunk>(stream.data() + at, kRead, CORVTime(1.7e9), 0.0));
        at += kRead;
        bytes += kRead;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    // The counter is a reference to the caller's variable, which the parser's callback raises
    // during the loop. Passed by value, it would still be zero here.
    state.SetItemsProcessed(static_cast<std::int64_t>(messages));
}

void BM_WasspBathyRaw512Beams(benchmark::State& state)
{
    W::RawBathy bathy;
    bathy.beams = W::MakeBeams(512);
    const W::Bytes message = W::Build(bathy);  // 10,352 bytes

    DiscardingLogger logger;
    S3::Parser parser(&logger);
    std::size_t messages = 0;
    // Adds up the fields so that every beam is really read.
    parser.SetRawBathyDataCallback([&](const S3::RawBathyData& m) {
        ++messages;
        // The remainder is below 8.64e13 and so under 2^53, which a double holds exactly.
        double sum = static_cast<double>(m.GetTimeStamp() % 86'400'000'000'000ull) + m.GetPingNumber() +
                     m.GetFirstPingValue() + m.GetSecondPingValue() + (m.GetPingFlags() & 1);
        for (std::size_t i = 0; i < m.GetBeamCount(); ++i) {
            // The result is dereferenced without a test, which relies on i being below the beam
            // count.
            const S3::BathyBeam beam = *m.GetBeam(i);
            sum += beam.GetBeamIndex() + beam.GetTwoWayValue() * 0.5 + beam.GetValueU() + beam.GetBeamByte() +
                   beam.GetValueV();
        }
        benchmark::DoNotOptimize(sum);
    });
    RunStream(state, message, parser, messages);
}
BENCHMARK(BM_WasspBathyRaw512Beams);

void BM_WasspSidescanTwoChannels(benchmark::State& state)
{
    W::Sidescan side;
    // Two channels of 4,000 two-byte samples make up 16,000 of the message's 16,112 bytes.
    side.channels = W::MakeChannels(2, 4000);
    const W::Bytes message = W::Build(side);  // 16,112 bytes

    DiscardingLogger logger;
    S3::Parser parser(&logger);
    std::size_t messages = 0;
    // Allocated once outside the callback and sized to the channels built above, so that copying
    // the samples allocates nothing here per message.
    std::vector<std::uint16_t> samples(4000);
    parser.SetSidescanDataCallback([&](const S3::SidescanData& m) {
        ++messages;
        double sum = m.GetSampleRate() + m.GetSoundVelocity() + m.GetPingNumber();
        for (std::size_t c = 0; c < m.GetChannelCount(); ++c) {
            const S3::SidescanChannel channel = *m.GetChannel(c);
            channel.CopyTo(samples.data(), samples.size());
            // Reads the first and last sample copied. A channel must have between 1 and 4,000
            // samples for both indices to lie in the buffer.
            sum += samples[0] + samples[channel.GetSampleCount() - 1];
        }
        benchmark::DoNotOptimize(sum);
    });
    RunStream(state, message, parser, messages);
}
BENCHMARK(BM_WasspSidescanTwoChannels);

}  // namespace
