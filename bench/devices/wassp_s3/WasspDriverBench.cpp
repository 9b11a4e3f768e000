// The WASSP S3 driver process at speed: orv-device-sim plays a sonar whose
// every round is a "BATHYRAW" of 512 beams with its sidescan, PPS, status and
// sensor messages, over loopback TCP to orv-driver WASSP_S3, and a host reads
// block 55 after every multibeam update event. Block 55 holds the newest ping
// only, so a rate is taken without loss when every ping played was read
// there. Reported per trial: the rate asked for, the rate the pings reached
// block 55 at, the pings lost, and the driver's CPU use (/proc/<pid>/stat) in
// per cent of one core and in microseconds per ping.
//
// Build it without sanitizers for figures worth comparing:
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_BUILD_TESTS=OFF
//   cmake --build build-rel --target orv_bench_wassp_s3_driver orv-driver orv-device-sim
//   build-rel/bench/devices/wassp_s3/orv_bench_wassp_s3_driver

#include "driver/channels/MultibeamChannel.h"
#include "driver/ipc/IpcBuffer.h"
#include "driver/ipc/IpcEvent.h"
#include "tools/host_sim/kmall/KmallDemo.h"
#include "tools/host_sim/wassp/WasspDemo.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

namespace {

namespace HW = Orv::HostSim::Wassp;
using Orv::HostSim::Kmall::ProcessCpuSeconds;
using Orv::HostSim::Kmall::Subprocess;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kBeams = 512;
constexpr std::uint32_t kCommandMs = 10000;
constexpr double kTrialSeconds = 1.5;
constexpr std::uint32_t kMinPings = 30;
constexpr std::uint32_t kMaxPings = 6000;

struct Trial {
    double rateAsked = 0.0;
    std::uint32_t pings = 0;
    std::uint32_t received = 0;
    double reachedRate = 0.0;
    double cpuSeconds = 0.0;
    double playSeconds = 0.0;
    bool simulatorOk = false;
    bool driverOk = false;
    std::string error;
    bool Lossless() const { return error.empty() && simulatorOk && driverOk && received == pings; }
};

Trial RunTrial(double rate) {
    Trial trial;
    trial.rateAsked = rate;
    trial.pings = std::clamp<std::uint32_t>(static_cast<std::uint32_t>(rate * kTrialSeconds), kMinPings, kMaxPings);
    try {
        HW::HostOptionsWassp options;
        options.linkIndex = 91;
        HW::WasspHost host(ORV_DRIVER_EXE, options);
        HW::PlayOptions play;
        play.ticks = trial.pings;
        play.rate = rate;
        play.beams = kBeams;
        play.linger = 0.5;
        Subprocess sim(HW::DeviceSimCommand(ORV_DEVICE_SIM_EXE, host.Port(), play), true);
        if (!host.Start(kCommandMs, trial.error)) return trial;
        CIpcEvent update("EVT_MBE_UPDATE_" + host.SystemName());
        CIpcBuffer output(host.Host().OutputBufferName(), CIpcBuffer::kReader);
        const pid_t driver = static_cast<pid_t>(host.Host().Link().GetProcessId());
        std::set<std::int32_t> seen;
        double first = 1e30, last = -1e30;
        const auto read = [&] {
            if (!output.Lock()) return;
            const Orv::MultiIPCBuffer& b = output.Buffer();
            const int index = b.FindBlock(CDrvInputMultibeamX::kBlockType);
            if (index < b.GetBlockCount() && b.GetRecordCount(index) > 0) {
                MultibeamPingHeader h{};
                std::memcpy(&h, b.GetRecordPointer(index, 0), sizeof h);
                if (h.time.wYear != 0 && seen.insert(h.pingNumber).second) {
                    const double t = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
                    first = std::min(first, t);
                    last = std::max(last, t);
                }
            }
            output.Unlock();
        };
        const double cpuBefore = ProcessCpuSeconds(driver);
        const auto start = Clock::now();
        while (sim.Running()) {
            if (update.Wait(50) == 0) {
                update.Reset();
                read();
            }
        }
        trial.simulatorOk = sim.Wait(0) == 0;
        read();
        trial.playSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        trial.cpuSeconds = ProcessCpuSeconds(driver) - cpuBefore;
        trial.received = static_cast<std::uint32_t>(seen.size());
        trial.reachedRate = seen.size() > 1 ? (seen.size() - 1) / (last - first) : 0.0;
        trial.driverOk = host.Finish(kCommandMs) == 0;
    } catch (const std::exception& e) {
        trial.error = e.what();
    }
    return trial;
}

void Report(benchmark::State& state, const Trial& t) {
    state.counters["rate_asked"] = t.rateAsked;
    state.counters["rate_reached"] = t.reachedRate;
    state.counters["pings"] = t.pings;
    state.counters["lost"] = static_cast<double>(t.pings) - t.received;
    state.counters["driver_cpu_percent"] = t.playSeconds > 0 ? 100.0 * t.cpuSeconds / t.playSeconds : 0.0;
    state.counters["driver_cpu_us_per_ping"] = t.received ? 1e6 * t.cpuSeconds / t.received : 0.0;
    if (!t.error.empty()) state.SkipWithError(t.error.c_str());
    else if (!t.simulatorOk) state.SkipWithError("orv-device-sim did not end with 0");
    else if (!t.driverOk) state.SkipWithError("orv-driver did not end with 0");
}

void BM_WasspPingsAtRate(benchmark::State& state) {
    Trial t;
    for (auto _ : state) t = RunTrial(static_cast<double>(state.range(0)));
    Report(state, t);
}
BENCHMARK(BM_WasspPingsAtRate)->Arg(10)->Arg(50)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);

// Doubling from 20 rounds per second until a trial loses pings, then three
// halvings of the step between the last lossless rate and the first lossy
// one; the counters are those of the best trial.
void BM_WasspHighestLosslessRate(benchmark::State& state) {
    Trial best;
    int trials = 0;
    for (auto _ : state) {
        double good = 0.0, bad = 0.0;
        for (double rate = 20.0; rate <= 5120.0; rate *= 2.0) {
            const Trial t = RunTrial(rate);
            ++trials;
            if (!t.Lossless()) {
                bad = rate;
                if (!t.error.empty() || !t.driverOk) best = t;
                break;
            }
            good = rate;
            best = t;
        }
        for (int step = 0; step < 3 && good > 0.0 && bad > 0.0; ++step) {
            const double rate = std::round((good + bad) / 2.0);
            const Trial t = RunTrial(rate);
            ++trials;
            if (t.Lossless()) {
                good = rate;
                best = t;
            } else {
                bad = rate;
            }
        }
        state.counters["highest_lossless_rate"] = best.Lossless() ? best.rateAsked : 0.0;
        state.counters["first_lossy_rate_asked"] = bad;
    }
    state.counters["trials"] = trials;
    Report(state, best);
}
BENCHMARK(BM_WasspHighestLosslessRate)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
