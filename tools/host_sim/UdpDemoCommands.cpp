/*
 * Parses the command lines of the VLOC and MFAM demos and runs them. Both go through ParseCommon,
 * which fills either options type and differs between the two only in the name of the count option
 * and in --utc. A result other than 0 is returned at once as the exit code; after that, 0 stands
 * for a demo that went well and 1 for one that did not.
 */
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

// The options both demos share: 0, or 2 after a message for a bad one.
template <typename Options>
int ParseCommon(const char* command, const char* usage, int argc, char** argv, Options& options,
                std::string_view countOption, std::uint32_t& count) {
    // The first function answers for options without a value, the second for options with one. An
    // option that neither takes is an unknown one.
    return WalkDemoOptions(
        command, usage, argc, argv,
        [&](std::string_view arg) {
            // The assignment is also the answer: it stores true and returns true, meaning the
            // option was taken.
            if (arg == "--verbose") return options.verbose = true;
            // Decided at compile time: for an options type without useMessageTime the --utc test
            // does not exist, and the option is answered with false.
            if constexpr (requires { options.useMessageTime; }) {
                if (arg == "--utc") return options.useMessageTime = true;
            }
            return false;
        },
        [&](std::string_view arg, const char* value) {
            // countOption is "--sentences" or "--packets", and count refers to the matching member
            // of the same options object.
            if (arg == countOption) return Took(Number<std::uint32_t>(value, count, 1, 1000000));
            if (arg == "--rate") return Took(Number<double>(value, options.rate, 0.1, 100000.0));
            if (arg == "--malformed-every")
                return Took(Number<std::uint32_t>(value, options.malformedEvery, 0, 1000000));
            if (arg == "--port") return Took(Number<std::uint16_t>(value, options.port, 1024, 65535));
            return OptionAnswer::Unknown;
        });
}

}  // namespace

int RunVlocDemoCommand(int argc, char** argv) {
    UdpDevices::VlocDemoOptions options;
    // The executables are taken from argv[1] and argv[2] only after a result of 0; with too few
    // arguments those places may not exist.
    if (const int parsed = ParseCommon("vloc-demo", kVlocUsage, argc, argv, options, "--sentences", options.sentences))
        return parsed;
    options.driver = argv[1];
    options.deviceSim = argv[2];
    return UdpDevices::RunVlocDemo(options, stdout).ok ? 0 : 1;
}

int RunMfamDemoCommand(int argc, char** argv) {
    UdpDevices::MfamDemoOptions options;
    if (const int parsed = ParseCommon("mfam-demo", kMfamUsage, argc, argv, options, "--packets", options.packets))
        return parsed;
    options.driver = argv[1];
    options.deviceSim = argv[2];
    return UdpDevices::RunMfamDemo(options, stdout).ok ? 0 : 1;
}

}  // namespace Orv::HostSim
