#include "tools/host_sim/UdpDemoCommands.h"

#include "tools/host_sim/CommandNumber.h"

#include "tools/host_sim/udp_devices/MfamDemo.h"
#include "tools/host_sim/udp_devices/VlocDemo.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

namespace Orv::HostSim {
namespace {

constexpr const char* kVlocUsage =
    "usage: orv-host-sim vloc-demo <driver executable> <device-sim executable> [options]\n"
    "  --sentences N        VLOC sentences ($VLOC_ABS and $VLOC in turn) (20)\n"
    "  --rate HZ            sentences per second (10)\n"
    "  --malformed-every N  every N-th sentence is preceded by a malformed one (0: never)\n"
    "  --port P             the driver's UDP port (a free one)\n"
    "  --utc                start the driver with \"UTC\" (fixes carry the sentences' own times)\n"
    "  --verbose            the simulator's line per datagram on stderr\n";

constexpr const char* kMfamUsage =
    "usage: orv-host-sim mfam-demo <driver executable> <device-sim executable> [options]\n"
    "  --packets N          MFAM packets of 40 samples (50)\n"
    "  --rate HZ            packets per second (25: 1000 samples a second)\n"
    "  --malformed-every N  every N-th packet is preceded by a malformed datagram (0: never)\n"
    "  --port P             the driver's UDP port (a free one)\n"
    "  --verbose            the simulator's line per datagram on stderr\n";

// The options both demos share; false with a message for a bad one.
template <typename Options>
bool ParseCommon(const char* command, const char* usage, int argc, char** argv, Options& options, bool vloc) {
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--verbose") {
            options.verbose = true;
            continue;
        }
        bool ok = value != nullptr;
        if (!ok) {
        } else if (arg == (vloc ? "--sentences" : "--packets")) {
            if constexpr (requires { options.sentences; })
                ok = Number<std::uint32_t>(value, options.sentences, 1, 1000000);
            else
                ok = Number<std::uint32_t>(value, options.packets, 1, 1000000);
        } else if (arg == "--rate") {
            ok = Number<double>(value, options.rate, 0.1, 100000.0);
        } else if (arg == "--malformed-every") {
            ok = Number<std::uint32_t>(value, options.malformedEvery, 0, 1000000);
        } else if (arg == "--port") {
            ok = Number<std::uint16_t>(value, options.port, 1024, 65535);
        } else {
            if constexpr (requires { options.useMessageTime; }) {
                if (arg == "--utc") {
                    options.useMessageTime = true;
                    continue;
                }
            }
            std::fprintf(stderr, "orv-host-sim %s: unknown option '%s'\n%s", command, arg.c_str(), usage);
            return false;
        }
        if (!ok) {
            std::fprintf(stderr, "orv-host-sim %s: bad value for %s\n%s", command, arg.c_str(), usage);
            return false;
        }
        ++i;
    }
    return true;
}

}  // namespace

int RunVlocDemoCommand(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "%s", kVlocUsage);
        return 2;
    }
    UdpDevices::VlocDemoOptions options;
    options.driver = argv[1];
    options.deviceSim = argv[2];
    if (!ParseCommon("vloc-demo", kVlocUsage, argc, argv, options, true)) return 2;
    return UdpDevices::RunVlocDemo(options, stdout).ok ? 0 : 1;
}

int RunMfamDemoCommand(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "%s", kMfamUsage);
        return 2;
    }
    UdpDevices::MfamDemoOptions options;
    options.driver = argv[1];
    options.deviceSim = argv[2];
    if (!ParseCommon("mfam-demo", kMfamUsage, argc, argv, options, false)) return 2;
    return UdpDevices::RunMfamDemo(options, stdout).ok ? 0 : 1;
}

}  // namespace Orv::HostSim
