// kmall-demo's reading of the output buffer late in a long run:
//   KmallOutputRead/<seen>  one read that finds one new ping, position and
//                           attitude sample after <seen> pings were read; its
//                           cost should not grow with the run.

#include "driver/channels/MultibeamChannel.h"
#include "driver/channels/ObservationRecords.h"
#include "driver/channels/PositionChannel.h"
#include "driver/ipc/IpcBuffer.h"
#include "tools/host_sim/kmall/KmallOutput.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Orv::HostSim::Kmall::KmallOutput;

constexpr std::uint32_t kPingRecord = 128 + 48 * 8;

// Millisecond n of a day, as the driver stamps records.
SYSTEMTIME At(std::int64_t n) {
    SYSTEMTIME t{2026, 12, 2, 15, 0, 0, 0, 0};
    t.wMilliseconds = static_cast<std::uint16_t>(n % 1000);
    t.wSecond = static_cast<std::uint16_t>(n / 1000 % 60);
    t.wMinute = static_cast<std::uint16_t>(n / 60000 % 60);
    t.wHour = static_cast<std::uint16_t>(n / 3600000 % 24);
    return t;
}

class Output {
public:
    Output() : buffer_("orvbench_" + std::to_string(getpid()) + "_kmall_output", CIpcBuffer::kWriter) {
        buffer_.Lock();
        ping_ = buffer_.Buffer().AddRingBlock(55, 25 * kPingRecord, kPingRecord);
        position_ = buffer_.Buffer().AddBlock(35, 256, 256);
        motion_ = buffer_.Buffer().AddRingBlock(49, 500 * 120, 120);
    }
    ~Output() { buffer_.Unlock(); }

    // One ping, position and attitude sample at millisecond n.
    void Add(std::int64_t n) {
        std::vector<std::uint8_t> ping(kPingRecord, 0);
        MultibeamPingHeader h{};
        h.version = 1;
        h.time = At(n);
        h.obsId = 1;
        h.pingNumber = static_cast<std::int32_t>(n);
        h.beamCount = 8;
        std::memcpy(ping.data(), &h, sizeof h);
        buffer_.Buffer().AddRingRecord(ping_, ping.data(), ping.size());
        PosObsRecord p{};
        p.time = At(n);
        p.latitudeId = 2;
        buffer_.WriteRecord(position_ + 1, 1, &p, sizeof p);
        buffer_.Buffer().SetRecordCount(position_, 1);
        VruObsRecord m{};
        m.time = At(n);
        m.flags = kVruHasRoll;
        buffer_.Buffer().AddRingRecord(motion_, &m, sizeof m);
    }
    const CIpcBuffer& Buffer() const { return buffer_; }

private:
    CIpcBuffer buffer_;
    int ping_ = 0, position_ = 0, motion_ = 0;
};

void BM_KmallOutputRead(benchmark::State& state) {
    Output output;
    KmallOutput seen;
    std::int64_t n = 0;
    for (; n < state.range(0); ++n) {
        output.Add(n);
        seen.Read(output.Buffer());
    }
    for (auto _ : state) {
        output.Add(n++);
        benchmark::DoNotOptimize(seen.Read(output.Buffer()));
    }
}

}  // namespace

BENCHMARK(BM_KmallOutputRead)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
