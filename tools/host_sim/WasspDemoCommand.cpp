#include "tools/host_sim/WasspDemoCommand.h"

#include "tools/host_sim/CommandNumber.h"

#include "tools/host_sim/wassp/WasspDemo.h"

#include <cstdio>
#include <string>

namespace Orv::HostSim {
namespace {

constexpr const char* kUsage =
    "usage: orv-host-sim wassp-demo <driver executable> <device-sim executable> [options]\n"
    "  --ticks N     message rounds the sonar sends (30)\n"
    "  --rate HZ     rounds per second (10)\n"
    "  --beams N     beams per BATHYRAW (256)\n"
    "  --bad-every N every N-th round one damaged message first (0: never)\n"
    "  --port P      the sonar's TCP port (a free one)\n"
    "  --utc         start the driver with \"UTC\" (pings take the sonar's times)\n"
    "  --verbose     the simulator's line per message on stderr\n";

}  // namespace

int RunWasspDemoCommand(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    Wassp::DemoOptions options;
    options.driver = argv[1];
    options.deviceSim = argv[2];
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = true;
        if (arg == "--utc") {
            options.host.useMessageTime = true;
            continue;
        }
        if (arg == "--verbose") {
            options.play.verbose = true;
            continue;
        }
        if (!value) {
            ok = false;
        } else if (arg == "--ticks") {
            ok = Number<std::uint32_t>(value, options.play.ticks, 1, 100000);
        } else if (arg == "--rate") {
            ok = Number<double>(value, options.play.rate, 0.1, 10000.0);
        } else if (arg == "--beams") {
            ok = Number<std::uint32_t>(value, options.play.beams, 1, 512);
        } else if (arg == "--bad-every") {
            ok = Number<std::uint32_t>(value, options.play.badEvery, 0, 100000);
        } else if (arg == "--port") {
            ok = Number<std::uint16_t>(value, options.host.port, 1024, 65535);
        } else {
            std::fprintf(stderr, "orv-host-sim wassp-demo: unknown option '%s'\n%s", arg.c_str(), kUsage);
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "orv-host-sim wassp-demo: bad value for %s\n%s", arg.c_str(), kUsage);
            return 2;
        }
        ++i;
    }
    return Wassp::RunWasspDemo(options, stdout).ok ? 0 : 1;
}

}  // namespace Orv::HostSim
