// D1P decoding speed: DecodePing of a 720-beam datagram with its external
// sensor section (GGA, ZDA, motion and HDT lines), in pings and bytes per
// second.
#include "devices/imagenex_d1p/DatagramD1P.h"
#include "tools/d1p_builder/D1pBuilder.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Orv::Devices::ImagenexD1P;
namespace D1p = Orv::Tools::D1pBuilder;

void BM_DecodePing720BeamsWithSensors(benchmark::State& state) {
    D1p::Datagram d;
    // The first value rises from 20.00 for beam 0 to 27.19 for beam 719, and the second is the
    // beam's index, so neighbouring beams differ.
    for (int i = 0; i < 720; ++i) d.beams.push_back({20.0f + i * 0.01f, static_cast<std::uint32_t>(i), 1, 0});
    // All four sensor lines carry this one time text.
    const std::string stamp = D1p::TimeText(2026, 12, 15, 12, 0, 0, 500);
    d.external = D1p::SensorSection(
        {D1p::SensorLine(stamp, D1p::GgaSentence("GN", "120000.400", 52.5, 4.9, 4, 12, 1.0, 45.0)),
         D1p::SensorLine(stamp, D1p::ZdaSentence("GP", "120000.00", 15, 12, 2026))},
        {D1p::SensorLine(stamp, D1p::MotionString(0.1, 1.0, -0.5))}, {D1p::SensorLine(stamp, D1p::HdtSentence("HE", 45.0))});
    // The datagram is encoded once before the loop, so that decoding alone is measured.
    const D1p::Bytes bytes = D1p::Build(d);
    CDatagramD1P decoder;
    decoder.useMessageTime = true;
    // Decoder and ping are kept across iterations, so the time does not include constructing them.
    CDrvInputMultibeamX::PingEntry ping;
    for (auto _ : state) {
        const bool ok = decoder.DecodePing(bytes.data(), bytes.size(), SYSTEMTIME{}, ping, 0);
        benchmark::DoNotOptimize(ok);
        // Marking the beam data as used keeps the decoded beams from being optimised away.
        benchmark::DoNotOptimize(ping.beams.data());
    }
    state.SetItemsProcessed(state.iterations());
    // Every iteration decodes the whole datagram, so the total is its size times the iterations.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodePing720BeamsWithSensors);

}  // namespace
