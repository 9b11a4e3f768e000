// What the KMALL driver does on its own thread with one translated datagram,
// in process and without the simulator sharing the cores, so that the
// figures hold on a loaded machine:
//
// BM_KmallSkmToBlocks: an #SKM of ten attitude samples translated and
// published as the handler does, to the motion blocks (40, 49) and the ten
// navigation channels (block 11 and the heading ring), with the output
// buffer's lock taken per sample and channel (argument 0, twenty times a
// datagram), once for the datagram (1), or once with the blocks written once
// for the datagram, the samples added to their rings one by one (2, as the
// handler does).
//
// BM_KmallMwcToRing: an #MWC of 512 beams of 300 samples (about 160 KB)
// translated and added to the water-column ring (block 110), its bytes
// copied into the raw channel's packet first (0: parsed from other bytes
// than the current datagram's, so that no one owns them) or held by the
// datagram that owns them (1).
//
// Run pinned, e.g. taskset -c 6,7 orv_bench_kmall_publish --benchmark_repetitions=5

#include "devices/kmall/translation/Decoders.h"
#include "devices/kmall/translation/Translator.h"
#include "driver/channels/MotionChannel.h"
#include "driver/channels/NavigationChannel.h"
#include "driver/channels/RawDataChannel.h"
#include "driver/ipc/IpcBuffer.h"
#include "io/DataChunk.h"
#include "project/common/FixedText.h"
#include "project/definitions/ObsDefList.h"
#include "tools/kmall_builder/KmallBuilder.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <memory>
#include <set>
#include <string>

namespace {

using Orv::Decode::Kongsberg::KMALL::Translation::Translator;
using Orv::Decode::Kongsberg::KMALL::Translation::TranslatorListener;
namespace B = Orv::Tools::KmallBuilder;

constexpr SYSTEMTIME kBlockTime{2026, 12, 4, 17, 10, 0, 0, 0};

std::string OutputName(const char* what) { return "orvbench_" + std::to_string(getpid()) + "_publish_" + what; }

sObsDef Definition(std::int32_t id, std::int32_t type, const std::string& slot1, std::int32_t flag = -1)
{
    sObsDef d{};
    d.id = id;
    d.type = type;
    d.systemId = 1;
    d.toNodeId = flag;
    Orv::Project::SetFieldText(d.slotId1, slot1);
    return d;
}

// The handler's publication of attitude samples.
class AttitudePublisher : public TranslatorListener {
public:
    AttitudePublisher(CIpcBuffer& output, bool lockPerDatagram, bool batch)
        : m_output(output), m_lockPerDatagram(lockPerDatagram || batch), m_batch(batch)
    {
        CObsDefList definitions;
        definitions.AddTail(Definition(1, CDrvInputVruObs::kPitchType, ""));
        definitions.AddTail(Definition(2, CDrvInputVruObs::kRollType, ""));
        definitions.AddTail(Definition(3, CDrvInputVruObs::kHeaveType, ""));
        definitions.AddTail(Definition(4, 11, "GYRO", 0));  // heading, with its ring
        const char* const others[] = {"ROLL_RATE", "PITCH_RATE", "YAW_RATE", "VELO_NORTH", "VELO_EAST",
                                      "VELO_VERT", "ACC_NORTH",  "ACC_EAST", "ACC_VERT"};
        std::int32_t id = 5;
        for (const char* name : others) definitions.AddTail(Definition(id++, 2, name));
        m_ready = m_motion.OnCmdInit(definitions, &m_output) && m_navigation.OnCmdInit(definitions, &m_output);
    }
    bool Ready() const { return m_ready; }

    void OnSamplesBegin() override
    {
        if (m_lockPerDatagram) m_locked = m_output.Lock();
    }
    void OnSamplesEnd() override
    {
        if (m_locked && m_batch) {
            SYSTEMTIME latest{};
            benchmark::DoNotOptimize(m_motion.WriteBatch(m_output, kBlockTime, latest));
            benchmark::DoNotOptimize(m_navigation.WriteBatch(m_output, kBlockTime, latest));
        }
        if (m_locked) m_output.Unlock();
        m_locked = false;
    }
    void OnMotion(IVruObsDecoder& decoder) override
    {
        if (!m_motion.Update(decoder)) return;
        Publish([&] {
            if (m_locked && m_batch) return m_motion.AddToBatch(m_output);
            SYSTEMTIME latest{};
            return m_motion.UpdateIpcBlock(m_output, kBlockTime, latest);
        });
    }
    void OnNavigation(INavObsDecoder& decoder) override
    {
        if (!m_navigation.Update(decoder)) return;
        Publish([&] {
            if (m_locked && m_batch) return m_navigation.AddToBatch(m_output);
            SYSTEMTIME latest{};
            return m_navigation.UpdateIpcBlock(m_output, kBlockTime, latest);
        });
    }

private:
    template <typename Write>
    void Publish(Write write)
    {
        if (m_locked) {
            benchmark::DoNotOptimize(write());
            return;
        }
        if (!m_output.Lock()) return;
        benchmark::DoNotOptimize(write());
        m_output.Unlock();
    }

    CIpcBuffer& m_output;
    bool m_lockPerDatagram;
    bool m_batch;
    bool m_locked = false;
    bool m_ready = false;
    CDrvInputVruObs m_motion;
    CDrvInputNavObs m_navigation;
};

void BM_KmallSkmToBlocks(benchmark::State& state)
{
    B::Skm build;
    build.samples = B::MakeSamples(10);
    const B::Bytes bytes = B::Build(build);
    CIpcBuffer output(OutputName("skm"), CIpcBuffer::kWriter);
    AttitudePublisher publisher(output, state.range(0) == 1, state.range(0) == 2);
    if (!publisher.Ready()) {
        state.SkipWithError("no motion or navigation block");
        return;
    }
    Translator translator(&publisher);
    translator.SetUseMessageTime(false);
    CORVTime framed(2026, 12, 17, 10, 0, 0.0);
    for (auto _ : state) {
        framed = framed + 0.1;  // later samples each datagram, so that the rings take them
        translator.SetCurrentDatagram(std::make_shared<Orv::IO::CDataChunk>(bytes.data(), bytes.size(), framed));
        translator.GetParser().Parse(translator.GetCurrentDatagram());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["samples_per_s"] =
        benchmark::Counter(10.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KmallSkmToBlocks)->Arg(0)->Arg(1)->Arg(2);

// The handler's publication of raw packets.
class RawPublisher : public TranslatorListener {
public:
    explicit RawPublisher(CIpcBuffer& output) : m_output(output)
    {
        CObsDefList definitions;
        definitions.AddTail(Definition(1, 96, "1"));  // water column of the first receiver
        m_ready = m_raw.OnCmdInit(definitions, &m_output, 65535, false);
    }
    bool Ready() const { return m_ready; }
    void OnRawData(IRawDataDecoder& decoder) override
    {
        const std::set<CDrvInputRaw::Key> keys = m_raw.Update(decoder);
        if (keys.empty() || !m_output.Lock()) return;
        benchmark::DoNotOptimize(m_raw.UpdateIpcBlock(m_output, kBlockTime, keys));
        m_output.Unlock();
    }

private:
    CIpcBuffer& m_output;
    bool m_ready = false;
    CDrvInputRaw m_raw;
};

void BM_KmallMwcToRing(benchmark::State& state)
{
    B::Mwc build;
    build.beams = B::MakeBeams(512, 300);
    const B::Bytes bytes = B::Build(build);
    const B::Bytes other = bytes;
    CIpcBuffer output(OutputName("mwc"), CIpcBuffer::kWriter);
    RawPublisher publisher(output);
    if (!publisher.Ready()) {
        state.SkipWithError("no water-column block");
        return;
    }
    Translator translator(&publisher);
    const bool owned = state.range(0) != 0;
    translator.SetCurrentDatagram(
        std::make_shared<Orv::IO::CDataChunk>(bytes.data(), bytes.size(), CORVTime(2026, 12, 17, 10, 0, 0.0)));
    for (auto _ : state) {
        if (owned) translator.GetParser().Parse(translator.GetCurrentDatagram());
        else translator.GetParser().Parse(other.data(), other.size());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes.size()) * static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_KmallMwcToRing)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
