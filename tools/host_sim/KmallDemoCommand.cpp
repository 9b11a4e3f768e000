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
    if (argc < 3) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    Kmall::DemoOptions options;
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
        } else if (arg == "--pings") {
            ok = Number<std::uint32_t>(value, options.play.pings, 1, 100000);
        } else if (arg == "--rate") {
            double rate = 0;
            ok = Number<double>(value, rate, 0.1, 10000.0);
            options.play.rate = rate;
        } else if (arg == "--beams") {
            ok = Number<std::uint32_t>(value, options.play.beams, 1, 1500);
        } else if (arg == "--port") {
            // The five ports up to p + 101 must fit in 16 bits.
            ok = Number<std::uint16_t>(value, options.host.port, 1024, 65535 - 101);
        } else {
            std::fprintf(stderr, "orv-host-sim kmall-demo: unknown option '%s'\n%s", arg.c_str(), kUsage);
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "orv-host-sim kmall-demo: bad value for %s\n%s", arg.c_str(), kUsage);
            return 2;
        }
        ++i;
    }
    return Kmall::RunKmallDemo(options, stdout).ok ? 0 : 1;
}

}  // namespace Orv::HostSim
