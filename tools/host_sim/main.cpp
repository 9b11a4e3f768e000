// orv-host-sim: plays the acquisition host against driver processes (a tool
// for tests and the demo).
//   orv-host-sim run [options] -- <driver> [args]   host of a driver executable
//   orv-host-sim print <buffer name>                the blocks of a buffer
//   orv-host-sim demo                               host of the stand-in driver
//   orv-host-sim driver-demo <driver>               host of the real driver
//   orv-host-sim tide-demo <driver>                 host of the tide driver
//   orv-host-sim kmall-demo <driver> <device-sim>   host of the KMALL driver fed by the device simulator
//   orv-host-sim d1p-demo <driver> <device-sim>     host of the Imagenex D1P driver fed by the device simulator
//   orv-host-sim wassp-demo <driver> <device-sim>   host of the WASSP S3 driver fed by the simulated sonar
//   orv-host-sim vloc-demo <driver> <device-sim>    host of the VLOC driver fed by the device simulator
//   orv-host-sim mfam-demo <driver> <device-sim>    host of the MFAM driver fed by the device simulator
//   orv-host-sim t7-demo <driver> <device-sim>      host of the T7 inclinometer driver fed by the device simulator
//   orv-host-sim stub-driver                        the stand-in driver (reads "Prefix")

#include "tools/host_sim/D1pDemoCommand.h"
#include "tools/host_sim/WasspDemoCommand.h"
#include "tools/host_sim/DriverDemo.h"
#include "tools/host_sim/HostCommands.h"
#include "tools/host_sim/KmallDemoCommand.h"
#include "tools/host_sim/StandInDriver.h"
#include "tools/host_sim/T7DemoCommand.h"
#include "tools/host_sim/TideDemo.h"
#include "tools/host_sim/UdpDemoCommands.h"
#include "tools/host_sim/lib/HostSession.h"
#include "tools/host_sim/lib/DeviceControlBlocks.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace {

struct SubCommand {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* help;
};

constexpr SubCommand kCommands[] = {
    {"run", &Orv::HostSim::RunHost, "start a driver on a new link, send commands, print its output buffer"},
    {"print", &Orv::HostSim::RunPrint, "print the blocks of a named buffer, one line per record"},
    {"demo", &Orv::HostSim::RunDemo, "run the host against the stand-in driver"},
    {"driver-demo", &Orv::HostSim::RunDriverDemo, "run the host against the real driver, showing its time block"},
    {"tide-demo", &Orv::HostSim::RunTideDemo, "run the host against the tide driver, showing its predicted heights"},
    {"kmall-demo", &Orv::HostSim::RunKmallDemoCommand, "run the host against the KMALL driver fed by the device simulator"},
    {"d1p-demo", &Orv::HostSim::RunD1pDemoCommand, "run the host against the Imagenex D1P driver fed by the device simulator"},
    {"wassp-demo", &Orv::HostSim::RunWasspDemoCommand, "run the host against the WASSP S3 driver fed by the simulated sonar"},
    {"vloc-demo", &Orv::HostSim::RunVlocDemoCommand, "run the host against the VLOC driver fed by the device simulator"},
    {"mfam-demo", &Orv::HostSim::RunMfamDemoCommand, "run the host against the MFAM driver fed by the device simulator"},
    {"t7-demo", &Orv::HostSim::RunT7DemoCommand, "run the host against the T7 inclinometer driver fed by the device simulator"},
    {"stub-driver", &Orv::HostSim::RunStandInDriver, "the stand-in driver (reads \"Prefix\")"},
};

int Usage(std::FILE* out) {
    std::fprintf(out, "usage: orv-host-sim <command> [options]\n");
    for (const SubCommand& c : kCommands) std::fprintf(out, "  %-12s %s\n", c.name, c.help);
    return out == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Line by line, so that a host that is killed keeps what it printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Orv::HostSim::RegisterDeviceControlFormatters();
    if (argc < 2) return Usage(stderr);
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) return Usage(stdout);
    for (const SubCommand& c : kCommands) {
        if (std::strcmp(argv[1], c.name) != 0) continue;
        try {
            if (std::strcmp(c.name, "stub-driver") != 0) {
                // A host: what ended runs left goes first, and a signal ends
                // it only after its driver was sent CMD_EXIT.
                Orv::HostSim::ReclaimLeftovers();
                Orv::HostSim::StopOnSignals();
            }
            const int code = c.run(argc - 1, argv + 1);
            if (const int signal = Orv::HostSim::StopRequested()) {
                std::printf("host: stopped by signal %d\n", signal);
                return 128 + signal;
            }
            return code;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "orv-host-sim %s: %s\n", c.name, e.what());
            return 1;
        }
    }
    std::fprintf(stderr, "orv-host-sim: unknown command '%s'\n", argv[1]);
    return Usage(stderr);
}
