/*
 * Turns the arguments of t7-demo into demo options, runs the demo and reports through the exit
 * code: 0 when it went well, 1 when it did not, 2 for arguments it refuses. The two executables
 * have fixed places, so the options are read from index 3 on.
 */
#include "tools/host_sim/T7DemoCommand.h"

#include "tools/host_sim/t7/T7Demo.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

namespace Orv::HostSim {
namespace {

constexpr const char* kUsage =
    "usage: orv-host-sim t7-demo <driver executable> <device-sim executable> [options]\n"
    "  --updates N   updates to show (10)\n"
    "  --verbose     the simulator's line per library call on stderr\n";

}  // namespace

int RunT7DemoCommand(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    T7::DemoOptions options;
    options.driver = argv[1];
    options.deviceSim = argv[2];
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--verbose") {
            options.verbose = true;
            continue;
        }
        // An --updates without a value after it fails this test and ends in the unknown-option
        // message below.
        if (arg == "--updates" && i + 1 < argc) {
            const char* value = argv[++i];
            const char* end = value + std::strlen(value);
            const auto r = std::from_chars(value, end, options.updates);
            // The whole text has to be the number: with "12x" from_chars stops at the x, so r.ptr
            // differs from end and the value is refused, as are 0 and 1001.
            if (r.ec == std::errc() && r.ptr == end && options.updates >= 1 && options.updates <= 1000) continue;
            std::fprintf(stderr, "orv-host-sim t7-demo: bad value for --updates\n%s", kUsage);
            return 2;
        }
        std::fprintf(stderr, "orv-host-sim t7-demo: unknown option '%s'\n%s", arg.c_str(), kUsage);
        return 2;
    }
    return T7::RunT7Demo(options, stdout).ok ? 0 : 1;
}

}  // namespace Orv::HostSim
