#include "tools/host_sim/D1pDemoCommand.h"

#include "tools/host_sim/CommandNumber.h"

#include "tools/host_sim/d1p/D1pDemo.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

namespace Orv::HostSim {
namespace {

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
    if (argc < 3) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    D1p::DemoOptions options;
    options.driver = argv[1];
    options.deviceSim = argv[2];
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--utc") {
            options.host.useMessageTime = true;
            continue;
        }
        if (arg == "--verbose") {
            options.play.verbose = true;
            continue;
        }
        bool ok = value != nullptr;
        if (!ok) {
        } else if (arg == "--pings") {
            ok = Number<std::uint32_t>(value, options.play.pings, 1, 100000);
        } else if (arg == "--rate") {
            ok = Number<double>(value, options.play.rate, 0.1, 1000.0);
        } else if (arg == "--beams") {
            ok = Number<std::uint32_t>(value, options.play.beams, 1, 720);
        } else if (arg == "--bad-every") {
            ok = Number<std::uint32_t>(value, options.play.badEvery, 0, 100000);
        } else if (arg == "--port") {
            ok = Number<std::uint16_t>(value, options.host.port, 1024, 65535);
        } else {
            std::fprintf(stderr, "orv-host-sim d1p-demo: unknown option '%s'\n%s", arg.c_str(), kUsage);
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "orv-host-sim d1p-demo: bad value for %s\n%s", arg.c_str(), kUsage);
            return 2;
        }
        ++i;
    }
    return D1p::RunD1pDemo(options, stdout).ok ? 0 : 1;
}

}  // namespace Orv::HostSim
