// What a settings store held by another process costs the driver's
// commands: another process holds a write transaction on the (write-ahead
// log) store while a host starts the driver and sends CMD_INIT, CMD_SETTINGS
// and CMD_EXIT. The store has no key of the driver yet, so every change it
// makes finds the store held.
//   HeldStoreCommands/<word>  per iteration one driver run; the counters are
//                             the mean of each command's answer time (ms),
//                             the iteration's time the slowest of them. The
//                             goal is a bound of 100 ms for each.

#include "platform/registry/Registry.h"
#include "tests/platform/registry/StoreHolder.h"
#include "tools/host_sim/kmall/KmallDemo.h"
#include "tools/host_sim/lib/DriverEnvironment.h"
#include "tools/host_sim/lib/HostSession.h"
#include "tools/host_sim/wassp/WasspDemo.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace Orv::HostSim;
using namespace Orv::HostLink;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kHostTimeoutMs = 5000;

// A store in use by others: made by this process, then left to the holder.
void MakeStore(const std::string& path) {
    ::setenv("ORV_REGISTRY_PATH", path.c_str(), 1);
    Orv::Platform::RegistryKey key;
    const std::uint32_t value = 1;
    if (Orv::Platform::RegistryKey::CurrentUser().CreateKey("Software\\ORV\\Other", Orv::Platform::KEY_ALL_ACCESS,
                                                            key) == Orv::Platform::ERROR_SUCCESS)
        key.SetValue("v", Orv::Platform::REG_DWORD, &value, sizeof value);
    key.Close();
    ::unsetenv("ORV_REGISTRY_PATH");
}

void HeldStoreCommands(benchmark::State& state, const char* word) {
    const bool wassp = std::string(word) == "WASSP_S3";
    double sums[3] = {};
    int index = 0;
    for (auto _ : state) {
        RunFolder folder("orv_bench_store");
        const std::string store = folder.Path() + "/registry.sqlite3";
        MakeStore(store);
        OrvTest::StoreHolder holder(store);
        if (!holder.Held()) {
            state.SkipWithError("the holder could not take the store");
            return;
        }
        const auto port = wassp ? Wassp::FindFreeTcpPort() : Kmall::FindFreeKmallPorts();
        HostOptions options;
        options.driverCommandLine = {ORV_DRIVER_EXE, word};
        options.linkIndex = index++ % 100;
        options.currentFolder = folder.Path();
        options.environment = DriverEnvironment(folder.Path(), store);
        HostSession host(options);
        const std::string output = DefaultOutputBufferName(host.Prefix());
        const std::string system = UniqueSystemName("EM", options.linkIndex);
        host.WriteBlocks(wassp ? Wassp::WasspBlocks(output, port.value_or(20000), Wassp::WasspDefinitions(system))
                               : Kmall::KmallBlocks(output, port.value_or(20000), Kmall::KmallDefinitions(system)));
        double times[3] = {};
        const std::int32_t codes[3] = {CMD_INIT, CMD_SETTINGS, CMD_EXIT};
        for (int i = 0; i < 3; ++i) {
            const auto start = Clock::now();
            if (!host.Send(codes[i], kHostTimeoutMs)) {
                state.SkipWithError(host.SendFailureText(codes[i], kHostTimeoutMs).c_str());
                return;
            }
            times[i] = std::chrono::duration<double>(Clock::now() - start).count();
            sums[i] += times[i] * 1000.0;
        }
        host.Finish(kHostTimeoutMs);
        state.SetIterationTime(*std::max_element(times, times + 3));
    }
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["CMD_INIT_ms"] = sums[0] / n;
    state.counters["CMD_SETTINGS_ms"] = sums[1] / n;
    state.counters["CMD_EXIT_ms"] = sums[2] / n;
}

BENCHMARK_CAPTURE(HeldStoreCommands, kmall_udp, "KONGSBERG_KMALL_UDP")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HeldStoreCommands, kmall_tcp, "KONGSBERG_KMALL_TCP")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HeldStoreCommands, wassp_s3, "WASSP_S3")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
