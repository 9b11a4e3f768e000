/*
 * Turns the command line of the d1p-demo sub-command into DemoOptions and runs the demo with them.
 * WalkDemoOptions does the walking and the error messages, and the two lambdas decide which names
 * exist and store their values.
 */
#include "tools/host_sim/D1pDemoCommand.h"

#include "tools/host_sim/CommandNumber.h"

#include "tools/host_sim/d1p/D1pDemo.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

namespace Orv::HostSim {
namespace {

// The numbers in brackets and the limit of 720 are plain text, so keep them in step with the
// defaults and the ranges checked below.
constexpr const char* kUsage =
    "usage: orv-host-sim d1p-demo <driver executable> <device-sim executable> [options]\n"
    "  --pings N      pings of the survey line (20)\n"
    "  --rate HZ      pings per second (10)\n"
    "  --beams N      beams per ping, at most 720 (256)\n"
    "  --bad-every N  a bad datagram before every N-th ping (0: none)\n"
    "  --port P       the driver's UDP port (a free one)\n"
    "  --utc          start the driver with \"UTC\" (the decoder takes the datagrams' times)\n"
    "  --verbose      the simulator's line per datagram on stderr\n";

}  // namespace

int RunD1pDemoCommand(int argc, char** argv) {
    D1p::DemoOptions options;
    const int parsed = WalkDemoOptions(
        "d1p-demo", kUsage, argc, argv,
        [&](std::string_view arg) {
            // The assignment itself yields true, which tells the walk that the option was taken.
            if (arg == "--utc") return options.host.useMessageTime = true;
            if (arg == "--verbose") return options.play.verbose = true;
            return false;
        },
        [&](std::string_view arg, const char* value) {
            if (arg == "--pings") return Took(Number<std::uint32_t>(value, options.play.pings, 1, 100000));
            if (arg == "--rate") return Took(Number<double>(value, options.play.rate, 0.1, 1000.0));
            if (arg == "--beams") return Took(Number<std::uint32_t>(value, options.play.beams, 1, 720));
            if (arg == "--bad-every") return Took(Number<std::uint32_t>(value, options.play.badEvery, 0, 100000));
            // Zero is out of range here, so a free port is had only by leaving the option out.
            if (arg == "--port") return Took(Number<std::uint16_t>(value, options.host.port, 1024, 65535));
            return OptionAnswer::Unknown;
        });
    // Must come before argv is read: a result of 0 also means that both executables were given.
    if (parsed != 0) return parsed;
    options.driver = argv[1];
    options.deviceSim = argv[2];
    return D1p::RunD1pDemo(options, stdout).ok ? 0 : 1;
}

}  // namespace Orv::HostSim
