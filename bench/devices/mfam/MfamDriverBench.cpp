// The MFAM driver process at speed, with the pause between samples on:
// orv-device-sim plays packets of 40 samples over loopback UDP to orv-driver
// GEOMETRICS_MFAM; after CMD_EXIT the driver's log tells how many packets it
// wrote. A rate is taken without a dropped packet when every packet played
// was written. Reported per trial as counters: the rate asked for, the
// packets sent and written, the pauses the driver skipped to keep up, and
// the reference of 25 packets a second (1000 samples a second).
//
// Build it without sanitizers for figures worth comparing:
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_BUILD_TESTS=OFF
//   cmake --build build-rel --target orv_bench_mfam_driver orv-driver orv-device-sim
//   build-rel/bench/devices/mfam/orv_bench_mfam_driver

#include "tools/host_sim/kmall/KmallDemo.h"
#include "tools/host_sim/udp_devices/MfamDemo.h"
#include "tools/host_sim/udp_devices/UdpDeviceHost.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

using namespace Orv::HostSim::UdpDevices;

constexpr std::uint32_t kCommandMs = 10000;
constexpr double kTrialSeconds = 2.0;  // of playing, per trial
constexpr double kReferenceRate = 25.0;

struct Trial {
    double rate = 0.0;
    std::uint64_t sent = 0;
    std::uint64_t written = 0;
    std::uint64_t skipped = 0;
    bool ok = false;
    std::string error;
    bool Lossless() const { return ok && written == sent; }
};

// The decimal number that ends right before the last `marker` in `text`; 0 when none.
std::uint64_t NumberBefore(const std::string& text, const std::string& marker) {
    const std::size_t at = text.rfind(marker);
    if (at == std::string::npos) return 0;
    std::size_t start = at;
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
    return start == at ? 0 : std::stoull(text.substr(start, at - start));
}

Trial RunTrial(double rate) {
    Trial t;
    t.rate = rate;
    const auto packets = static_cast<std::uint32_t>(std::max(10.0, std::round(rate * kTrialSeconds)));
    try {
        UdpDeviceHostOptions options;
        options.word = "GEOMETRICS_MFAM";
        char system[16];
        std::snprintf(system, sizeof system, "MB%08X", static_cast<unsigned>(getpid()));
        options.definitions = MfamDefinitions(system);
        options.driverName = "MFAM";
        options.folderStem = "orv_mfam_bench";
        UdpDeviceHost host(ORV_DRIVER_EXE, options);
        if (!host.Start(kCommandMs, t.error)) return t;
        char rateText[32];
        std::snprintf(rateText, sizeof rateText, "%g", rate);
        {
            Orv::HostSim::Kmall::Subprocess sim(
                {ORV_DEVICE_SIM_EXE, "--device", "mfam", "--port", std::to_string(host.Port()), "--count",
                 std::to_string(packets), "--rate", rateText, "--delay", "0.3", "--seconds", "120"},
                true);
            if (sim.Wait(130000) != 0) {
                t.error = "the simulator failed";
                return t;
            }
            t.sent = packets;
        }
        // The queue drains at the pace of the driver: wait until the last
        // packet is in block 48 (or give up after a while).
        const std::int32_t last = static_cast<std::int32_t>((packets * 40u - 1u) % 2048u);
        WaitUntil(
            [&] {
                MfamSeen seen;
                host.WithOutput([&](const CIpcBuffer& output) { ReadMfam(output, seen); });
                return !seen.last.empty() && seen.last.front().counter == last;
            },
            10000);
        const auto code = host.Finish(kCommandMs);
        const std::string logs = host.Logs();
        t.written = NumberBefore(logs, " packets written, ");
        t.skipped = NumberBefore(logs, " pauses skipped while behind");
        t.ok = code == 0;
        if (!t.ok) t.error = "the driver did not end cleanly";
    } catch (const std::exception& e) {
        t.error = e.what();
    }
    return t;
}

void Report(benchmark::State& state, const Trial& t) {
    state.counters["rate_asked"] = t.rate;
    state.counters["packets_sent"] = static_cast<double>(t.sent);
    state.counters["packets_written"] = static_cast<double>(t.written);
    state.counters["pauses_skipped"] = static_cast<double>(t.skipped);
    state.counters["reference_rate"] = kReferenceRate;
    if (!t.error.empty()) state.SkipWithError(t.error.c_str());
}

// One trial at the rate of the argument (packets a second).
void BM_MfamPacketsAtRate(benchmark::State& state) {
    Trial t;
    for (auto _ : state) t = RunTrial(static_cast<double>(state.range(0)));
    Report(state, t);
}
BENCHMARK(BM_MfamPacketsAtRate)->Arg(25)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

// The highest rate without a dropped packet: doubling from 25 a second until
// a trial drops one, then halving the step three times.
void BM_MfamHighestLosslessRate(benchmark::State& state) {
    Trial best;
    int trials = 0;
    for (auto _ : state) {
        double good = 0.0, bad = 0.0;
        for (double rate = kReferenceRate; rate <= 6400.0; rate *= 2.0) {
            const Trial t = RunTrial(rate);
            ++trials;
            if (!t.error.empty()) {
                best = t;
                break;
            }
            if (!t.Lossless()) {
                bad = rate;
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
        state.counters["highest_lossless_rate"] = good;
        state.counters["first_lossy_rate"] = bad;
    }
    state.counters["trials"] = trials;
    Report(state, best);
}
BENCHMARK(BM_MfamHighestLosslessRate)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
