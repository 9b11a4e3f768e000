/*
 * Parses the command line of wassp-demo and runs the demo. The options fall into two groups: those
 * under host shape the driver's side, those under play what the simulated sonar sends. The exit
 * code is the parser's when it is not 0, otherwise 0 or 1 by the outcome of the demo.
 */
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
    Wassp::DemoOptions options;
    const int parsed = WalkDemoOptions(
        "wassp-demo", kUsage, argc, argv,
        [&](std::string_view arg) {
            // Stores true and returns it in one step, which tells WalkDemoOptions that the option
            // was taken.
            if (arg == "--utc") return options.host.useMessageTime = true;
            if (arg == "--verbose") return options.play.verbose = true;
            return false;
        },
        [&](std::string_view arg, const char* value) {
            if (arg == "--ticks") return Took(Number<std::uint32_t>(value, options.play.ticks, 1, 100000));
            if (arg == "--rate") return Took(Number<double>(value, options.play.rate, 0.1, 10000.0));
            if (arg == "--beams") return Took(Number<std::uint32_t>(value, options.play.beams, 1, 512));
            // 0 is allowed and means that no damaged message is sent.
            if (arg == "--bad-every") return Took(Number<std::uint32_t>(value, options.play.badEvery, 0, 100000));
            // Kept with the host options although it is the sonar's port, since the driver's
            // settings need it as well.
            if (arg == "--port") return Took(Number<std::uint16_t>(value, options.host.port, 1024, 65535));
            return OptionAnswer::Unknown;
        });
    // Has to precede the use of argv[1] and argv[2], which are only known to be there once parsing
    // succeeded.
    if (parsed != 0) return parsed;
    options.driver = argv[1];
    options.deviceSim = argv[2];
    return Wassp::RunWasspDemo(options, stdout).ok ? 0 : 1;
}

}  // namespace Orv::HostSim
