// KMALL decoding speed: framing 64 KiB TCP reads of about 200 #SKM each,
// reassembling an #MWC from four partitions, and parsing an #MRZ of 1,024
// soundings, each in bytes and datagrams per second. Then what the driver
// does per record with a decoded datagram: a 512-beam #MRZ read beam by beam
// into the multibeam input and written to its ring block
// (KmallPingToBlock, in cache and from memory), and one #SKM sample's ten navigation channels found by
// name, written to block 11 and to the heading ring, with their block times
// (KmallNavigationSampleToBlocks).
#include "devices/kmall/decode/Parser.h"
#include "devices/kmall/decode/PartitionAssembler.h"
#include "devices/kmall/decode/StreamFramer.h"
#include "devices/kmall/translation/Decoders.h"
#include "driver/channels/MultibeamChannel.h"
#include "driver/channels/NavigationChannel.h"
#include "driver/ipc/IpcBuffer.h"
#include "project/common/FixedText.h"
#include "project/definitions/ObsDefList.h"
#include "foundation/logging/ILogger.h"
#include "io/DataChunk.h"
#include "tools/kmall_builder/KmallBuilder.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Orv::Decode::Kongsberg::KMALL;
namespace B = Orv::Tools::KmallBuilder;

class DiscardingLogger : public Orv::Logging::ILogger {
public:
    void Log(int, const std::string& text) override { benchmark::DoNotOptimize(text.data()); }
};

// 64 KiB reads cut across datagram boundaries, as TCP delivers them.
void FrameSkmReads(benchmark::State& state, Orv::Logging::ILogger* logger)
{
    B::Skm skm;
    skm.samples = B::MakeSamples(2);
    const B::Bytes one = B::Build(skm);  // 300 bytes
    B::Bytes stream;
    while (stream.size() < 64 * 65536) stream.insert(stream.end(), one.begin(), one.end());
    constexpr std::size_t kRead = 65536;

    std::size_t datagrams = 0;
    StreamFramer framer([&](std::shared_ptr<Orv::IO::CDataChunk> d) { ++datagrams; benchmark::DoNotOptimize(d); },
                        logger);
    std::size_t at = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        if (at + kRead > stream.size()) at = 0;
        framer.OnNewData("10.0.0.1:4001", stream.data() + at, kRead);
        at += kRead;
        bytes += kRead;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(datagrams));
    state.counters["datagrams_per_read"] =
        benchmark::Counter(static_cast<double>(datagrams) / static_cast<double>(state.iterations()));
}

void BM_FrameSkmTcpReads(benchmark::State& state) { FrameSkmReads(state, nullptr); }
BENCHMARK(BM_FrameSkmTcpReads);

// The same with a logger: every datagram formats its Debug and Info lines.
void BM_FrameSkmTcpReadsWithLogger(benchmark::State& state)
{
    DiscardingLogger logger;
    FrameSkmReads(state, &logger);
}
BENCHMARK(BM_FrameSkmTcpReadsWithLogger);

void BM_ReassembleMwcFourPartitions(benchmark::State& state)
{
    B::Mwc mwc;
    mwc.phaseFlag = 1;
    mwc.beams = B::MakeBeams(256, 200);  // about 107 KB
    const B::Bytes whole = B::Build(mwc);
    std::vector<std::shared_ptr<Orv::IO::CDataChunk>> parts;
    std::size_t partBytes = 0;
    for (const B::Bytes& p : B::SplitIntoPartitions(whole, 4)) {
        parts.push_back(std::make_shared<Orv::IO::CDataChunk>(p.data(), p.size(), CORVTime(1.7e9), 0.0));
        partBytes += p.size();
    }

    std::size_t datagrams = 0;
    PartitionAssembler assembler([&](std::shared_ptr<Orv::IO::CDataChunk> d) {
        ++datagrams;
        benchmark::DoNotOptimize(d->bytes.data());
    });
    for (auto _ : state)
        for (const auto& p : parts) assembler.Add(p);
    if (datagrams != static_cast<std::size_t>(state.iterations())) state.SkipWithError("a datagram was lost");
    state.SetBytesProcessed(static_cast<std::int64_t>(partBytes * state.iterations()));
    state.SetItemsProcessed(static_cast<std::int64_t>(datagrams));
}
BENCHMARK(BM_ReassembleMwcFourPartitions);

// Reads every sounding, as the translation does.
class SoundingReader : public ParserListener {
public:
    void OnMRZ(const MRZDatagram& d) override
    {
        double sum = d.GetPingInfo().GetSoundSpeedAtTxDepth();
        const auto& sectors = d.GetSectors();
        for (const SoundingDefinition s : d.GetSoundings()) {
            const SectorInfo sector = sectors[s.GetTxSectorNumber() % sectors.size()];
            sum += s.GetTwoWayTravelTime() + s.GetBeamAngleReRx() + s.GetReflectivity1() + s.GetQualityFactor() +
                   sector.GetSectorTransmitDelay() + sector.GetTiltAngleReTx() + s.GetSoundingIndex();
        }
        benchmark::DoNotOptimize(sum);
    }
    void OnMWC(const MWCDatagram&) override {}
    void OnSPO(const SPODatagram&) override {}
    void OnSKM(const SKMDatagram&) override {}
    void OnSCL(const SCLDatagram&) override {}
};

void BM_ParseMrz1024Soundings(benchmark::State& state)
{
    B::Mrz mrz;
    mrz.sectors.resize(3);
    mrz.soundings = B::MakeSoundings(1024, 24, 3);
    mrz.numExtraDetections = 24;
    mrz.seabedImage.assign(20000, 0);
    const B::Bytes bytes = B::Build(mrz);  // about 143 KB
    const auto chunk = std::make_shared<Orv::IO::CDataChunk>(bytes.data(), bytes.size(), CORVTime(1.7e9), 0.0);

    SoundingReader reader;
    Parser parser(&reader);
    for (auto _ : state) parser.Parse(chunk);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes.size() * state.iterations()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ParseMrz1024Soundings);

// One #MRZ per UDP datagram through framing, reassembly and parsing.
void BM_FrameAssembleParseMrz(benchmark::State& state)
{
    B::Mrz mrz;
    mrz.soundings = B::MakeSoundings(1024);
    const B::Bytes bytes = B::Build(mrz);
    SoundingReader reader;
    Parser parser(&reader);
    PartitionAssembler assembler([&](std::shared_ptr<Orv::IO::CDataChunk> d) { parser.Parse(d); });
    StreamFramer framer([&](std::shared_ptr<Orv::IO::CDataChunk> d) { assembler.Add(std::move(d)); }, nullptr);
    for (auto _ : state) framer.OnNewData("10.0.0.1:4001", bytes.data(), bytes.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes.size() * state.iterations()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_FrameAssembleParseMrz);

std::string OutputName(const char* what) { return "orvbench_" + std::to_string(getpid()) + "_" + what; }

sObsDef Definition(std::int32_t id, std::int32_t type, const std::string& slot1, std::int32_t flag = -1)
{
    sObsDef d{};
    d.id = id;
    d.type = type;
    d.toNodeId = flag;
    Orv::Project::SetFieldText(d.slotId1, slot1);
    return d;
}

// Keeps the first datagram of each kind the parser hands over, with its bytes.
class Keep : public ParserListener {
public:
    explicit Keep(const B::Bytes& bytes) : m_chunk(std::make_shared<Orv::IO::CDataChunk>(bytes.data(), bytes.size(), CORVTime(1.7e9), 0.0))
    {
        Parser parser(this);
        parser.Parse(m_chunk);
    }
    void OnMRZ(const MRZDatagram& d) override { mrz.emplace(d); }
    void OnSKM(const SKMDatagram& d) override { skm.emplace(d); }
    void OnMWC(const MWCDatagram&) override {}
    void OnSPO(const SPODatagram&) override {}
    void OnSCL(const SCLDatagram&) override {}

    std::shared_ptr<Orv::IO::CDataChunk> m_chunk;
    std::optional<MRZDatagram> mrz;
    std::optional<SKMDatagram> skm;
};

// Argument 0: the same datagram every time, in cache; 1: one of 128 copies
// in turn (8 MB), so that a ping's bytes come from memory as those of a
// datagram the io thread received a while ago do.
void BM_KmallPingToBlock(benchmark::State& state)
{
    B::Mrz build;
    build.sectors.resize(3);
    build.soundings = B::MakeSoundings(512, 0, 3);
    const B::Bytes bytes = B::Build(build);
    std::vector<std::unique_ptr<Keep>> copies;
    for (int k = 0; k < (state.range(0) == 0 ? 1 : 128); ++k) copies.push_back(std::make_unique<Keep>(bytes));
    std::size_t next = 0;
    CIpcBuffer output(OutputName("ping"), CIpcBuffer::kWriter);
    CDrvInputMultibeamX channel;
    CObsDefList definitions;
    definitions.AddTail(Definition(1, kObsTypeMultibeam, "1"));
    if (!channel.OnCmdInit(definitions, &output, 512)) {
        state.SkipWithError("no multibeam block");
        return;
    }
    const SYSTEMTIME blockTime{2026, 12, 4, 17, 10, 0, 0, 0};
    output.Lock();
    for (auto _ : state) {
        const Keep& kept = *copies[next];
        next = next + 1 == copies.size() ? 0 : next + 1;
        Orv::Decode::Kongsberg::KMALL::Translation::Multibeam decoder(*kept.mrz, CORVTime(), false);
        const std::set<std::string> names = channel.Update(decoder);
        benchmark::DoNotOptimize(channel.UpdateIpcBlock(output, blockTime, &names));
    }
    output.Unlock();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["beams_per_s"] = benchmark::Counter(512.0 * static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KmallPingToBlock)->Arg(0)->Arg(1);

void BM_KmallNavigationSampleToBlocks(benchmark::State& state)
{
    B::Skm build;
    build.samples = B::MakeSamples(1);
    const Keep kept(B::Build(build));
    CIpcBuffer output(OutputName("nav"), CIpcBuffer::kWriter);
    CDrvInputNavObs channel;
    CObsDefList definitions;
    definitions.AddTail(Definition(1, 11, "GYRO", 0));  // heading, with its ring
    const char* const others[] = {"ROLL_RATE", "PITCH_RATE", "YAW_RATE", "VELO_NORTH", "VELO_EAST",
                                  "VELO_VERT", "ACC_NORTH",  "ACC_EAST", "ACC_VERT"};
    std::int32_t id = 2;
    for (const char* name : others) definitions.AddTail(Definition(id++, 2, name));
    if (!channel.OnCmdInit(definitions, &output)) {
        state.SkipWithError("no navigation block");
        return;
    }
    const SYSTEMTIME blockTime{2026, 12, 4, 17, 10, 0, 0, 0};
    const SKMSample sample = kept.skm->GetSamples()[0];
    CORVTime stamp(2026, 12, 17, 10, 0, 0.0);
    output.Lock();
    for (auto _ : state) {
        stamp = stamp + 0.01;  // a new time each sample, so that the ring takes it
        Orv::Decode::Kongsberg::KMALL::Translation::Motion motion(sample, stamp, true);
        channel.Update(motion.AsNavigation());
        SYSTEMTIME latest{};
        benchmark::DoNotOptimize(channel.UpdateIpcBlock(output, blockTime, latest));
    }
    output.Unlock();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_KmallNavigationSampleToBlocks);

}  // namespace

BENCHMARK_MAIN();
