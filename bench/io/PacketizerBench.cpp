// The packetizer framing many packets out of each chunk, and fed one byte at
// a time (the worst case of a serial line).

#include "foundation/time/OrvTime.h"
#include "io/DataChunk.h"
#include "io/Packetizer.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

const std::vector<uint8_t> kSync{0xA1, 0xB2, 0xC3, 0xD4};

std::vector<uint8_t> Stream(std::size_t packetSize, std::size_t bytes)
{
    std::vector<uint8_t> stream;
    while (stream.size() + packetSize <= bytes) {
        stream.insert(stream.end(), kSync.begin(), kSync.end());
        for (int i = 0; i < 4; ++i)
            stream.push_back(static_cast<uint8_t>(packetSize >> (8 * i)));
        stream.insert(stream.end(), packetSize - 8, 0x3C);
    }
    return stream;
}

void BM_PacketizerManyPacketsPerChunk(benchmark::State& state)
{
    const auto packetSize = static_cast<std::size_t>(state.range(0));
    const auto stream = Stream(packetSize, 64 * 1024);
    const CORVTime time(MjdTime{60000, 0, 1.0});
    Orv::IO::Packetizer::SizedPacketizer<uint32_t> packetizer(kSync, 4, 1, 0);
    int64_t packets = 0;
    auto s = packetizer.SubscribeToPacketEvent([&](std::shared_ptr<Orv::IO::CDataChunk>) { ++packets; });
    for (auto _ : state)
        packetizer.AddData(std::make_shared<Orv::IO::CDataChunk>(stream.data(), stream.size(), time));
    state.SetItemsProcessed(packets);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}

void BM_PacketizerOneByteFeeding(benchmark::State& state)
{
    const auto stream = Stream(static_cast<std::size_t>(state.range(0)), 16 * 1024);
    const CORVTime time(MjdTime{60000, 0, 1.0});
    Orv::IO::Packetizer::SizedPacketizer<uint32_t> packetizer(kSync, 4, 1, 0);
    int64_t packets = 0;
    auto s = packetizer.SubscribeToPacketEvent([&](std::shared_ptr<Orv::IO::CDataChunk>) { ++packets; });
    for (auto _ : state)
        for (uint8_t b : stream)
            packetizer.AddData(std::make_shared<Orv::IO::CDataChunk>(&b, 1, time));
    state.SetItemsProcessed(packets);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}

}  // namespace

BENCHMARK(BM_PacketizerManyPacketsPerChunk)->Arg(64)->Arg(256)->Arg(4096);
BENCHMARK(BM_PacketizerOneByteFeeding)->Arg(256);
