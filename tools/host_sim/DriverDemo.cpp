/*
 * Runs a real driver process through a fixed series of commands and prints the time block after
 * each one, then starts the driver a second time without a device word and expects it to end with
 * 1. The session takes its driver command line and environment from HostOptions, so both are
 * filled in before it is built, and the command blocks are written before the first command is
 * sent. Failures are counted along the way, and the count decides the exit code.
 */
#include "tools/host_sim/DriverDemo.h"

#include "driver/ipc/HostLinkNames.h"
#include "platform/Pps.h"
#include "platform/SystemTime.h"
#include "tools/host_sim/lib/DriverEnvironment.h"
#include "tools/host_sim/lib/HostSession.h"

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace Orv::HostSim {
namespace {

using namespace Orv::HostLink;

constexpr std::uint32_t kTimeoutMs = 5000;

std::size_t ObjectsOfLink(const std::string& prefix) {
    std::size_t n = 0;
    if (DIR* dir = opendir("/dev/shm")) {
        while (const dirent* e = readdir(dir))
            if (std::strstr(e->d_name, prefix.c_str())) ++n;
        closedir(dir);
    }
    return n;
}

// The buffer line and the time block's lines of the output buffer.
void PrintTimeBlock(HostSession& host) {
    for (const std::string& line : host.DescribeOutput()) {
        // Keeps lines that start with "buffer " and lines that contain " type 26" anywhere; the
        // rest of the description is dropped to keep the output of each pass short.
        if (line.rfind("buffer ", 0) == 0 || line.find(" type 26") != std::string::npos)
            std::printf("    %s\n", line.c_str());
    }
}

}  // namespace

int RunDriverDemo(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orv-host-sim driver-demo <driver executable>\n");
        return 2;
    }
    const std::string driver = argv[1];
    int failures = 0;

    // A device word whose handler has no device to talk to, so the passes
    // show the command loop and the time block alone; the driver's settings
    // and any log stay in a folder of the run.
    const RunFolder folder("orv_driver_demo");
    HostOptions options;
    options.driverCommandLine = {driver, "PIPE_RESULTS", "UTC"};
    const std::string prefix = FormatPrefix(static_cast<std::uint32_t>(getpid()), options.linkIndex);
    {
        // Created before the session because the driver learns the name through its environment at
        // start. It is also declared first, so it outlives the session when the scope closes.
        Platform::PpsControl pps(prefix + "_PPS");
        SYSTEMTIME given = Platform::GetSystemTime();
        given.wMilliseconds = 0;
        pps.SetFixedTime(given);
        options.environment = folder.Environment(pps.Name());

        HostSession host(options);
        BlockDescription blocks;
        blocks.AddSkeleton(DefaultOutputBufferName(prefix));
        const std::int32_t settingsValue = 250;  // the time record carries it negated
        // Copies the four bytes to offset 64 of the record, which avoids a cast to an integer
        // pointer and its alignment demands. AddSkeleton has to come first, since it supplies the
        // block and record addressed here.
        std::memcpy(blocks.Block(2).Record(1).data() + 64, &settingsValue, sizeof settingsValue);
        host.WriteBlocks(blocks);
        std::printf("host: started %s on link %s (process %u), PPS time fixed at %04u-%02u-%02u %02u:%02u:%02u\n",
                    host.Link().GetCommandLine().c_str(), prefix.c_str(), host.Link().GetProcessId(), given.wYear,
                    given.wMonth, given.wDay, given.wHour, given.wMinute, given.wSecond);

        const std::int32_t commands[] = {CMD_INIT, CMD_SETTINGS, CMD_PLAY, CMD_RESET, CMD_INIT};
        for (const std::int32_t code : commands) {
            const auto start = std::chrono::steady_clock::now();
            // The first command without an acknowledgement ends the series, but Finish below still
            // runs and its result is reported too.
            if (!host.Send(code, kTimeoutMs)) {
                std::printf("host: %s\n", host.SendFailureText(code, kTimeoutMs).c_str());
                ++failures;
                break;
            }
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            std::printf("host: %-13s acknowledged after %.2f ms\n", CommandName(code), ms);
            // Let the driver run some passes (5 ms each at most), then look.
            const bool update = host.WaitForUpdate(50);
            std::printf("  pass: %s; the time block:\n",
                        update ? "new data (\"_UPDATE_READY\", \"_TRIGGER_DSP\")"
                               : "no new data (the pipe results handler has no device and reports none), "
                                 "the time record stays unwritten");
            PrintTimeBlock(host);
        }
        const auto code = host.Finish(kTimeoutMs);
        std::printf("host: %s\n", host.FinishText(code).c_str());
        // Passes only if the exit command was acknowledged, the driver ended in time and its code
        // was 0. The test of code before *code matters, as there is no value after a time-out.
        if (!host.ExitAcknowledged() || !code || *code != 0) ++failures;
    }

    // Without a device word the driver beeps and ends with 1.
    {
        HostOptions bare;
        bare.driverCommandLine = {driver};
        // Another index gives this session a prefix of its own within the same process id, apart
        // from the first link.
        bare.linkIndex = 1;
        bare.environment = folder.Environment();
        HostSession host(bare);
        // No blocks are written and no command is sent; the driver has to end by itself. Exit code
        // 1 is the success case, while 0 or no code at all counts as a failure.
        const auto code = host.Link().WaitForExit(kTimeoutMs);
        std::printf("host: %s without a device word: exit code %s\n", driver.c_str(),
                    code ? std::to_string(*code).c_str() : "none");
        if (!code || *code != 1) ++failures;
    }
    // Runs after both sessions are destroyed, so objects that still carry the first link's prefix
    // were left behind.
    const std::size_t left = ObjectsOfLink(prefix);
    std::printf("host: shared objects left for link %s: %zu\n", prefix.c_str(), left);
    if (left != 0) ++failures;
    std::printf("driver demo %s\n", failures == 0 ? "finished" : "FAILED");
    return failures == 0 ? 0 : 1;
}

}  // namespace Orv::HostSim
