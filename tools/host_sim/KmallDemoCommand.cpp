/*
 * Turns the command line of the KMALL demo into a DemoOptions record and runs the demo with it.
 * WalkDemoOptions walks the arguments and calls two handlers, one for plain switches and one for
 * options with a value; each value is range-checked while it is stored.
 */
#include "tools/host_sim/KmallDemoCommand.h"

#include "tools/host_sim/CommandNumber.h"

#include "tools/host_sim/kmall/KmallDemo.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

namespace Orv::HostSim {
namespace {

constexpr const char* kUsage =
    "usage: orv-host-sim kmall-demo <driver executable> <device-sim executable> [options]\n"
    "  --pings N     pings of the survey line (30)\n"
    "  --rate HZ     pings per second (10)\n"
    "  --beams N     soundings per ping (256)\n"
    "  --port P      the driver's base UDP port (a free one)\n"
    "  --utc         start the driver with \"UTC\" (decoders take the datagrams' times)\n"
    "  --verbose     the simulator's line per datagram on stderr\n";

}  // namespace

int RunKmallDemoCommand(int argc, char** argv) {
    Kmall::DemoOptions options;
    const int parsed = WalkDemoOptions(
        "kmall-demo", kUsage, argc, argv,
        [&](std::string_view arg) {
            // The assignment's own value, true, is returned, which marks the switch as recognised.
            if (arg == "--utc") return options.host.useMessageTime = true;
            if (arg == "--verbose") return options.play.verbose = true;
            return false;
        },
        [&](std::string_view arg, const char* value) {
            if (arg == "--pings") return Took(Number<std::uint32_t>(value, options.play.pings, 1, 100000));
            if (arg == "--rate") {
                // Parsed into a local first, so a rejected rate leaves the default in place.
                double rate = 0;
                const bool ok = Number<double>(value, rate, 0.1, 10000.0);
                if (ok) options.play.rate = rate;
                return Took(ok);
            }
            if (arg == "--beams") return Took(Number<std::uint32_t>(value, options.play.beams, 1, 1500));
            // The five ports up to p + 101 must fit in 16 bits.
            if (arg == "--port") return Took(Number<std::uint16_t>(value, options.host.port, 1024, 65535 - 101));
            return OptionAnswer::Unknown;
        });
    // The two paths are read only after a result of 0; any other value becomes the exit code.
    if (parsed != 0) return parsed;
    options.driver = argv[1];
    options.deviceSim = argv[2];
    return Kmall::RunKmallDemo(options, stdout).ok ? 0 : 1;
}

}  // namespace Orv::HostSim
