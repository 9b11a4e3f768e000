#include "foundation/system/FreedMemory.h"
#include "tools/device_sim/d1p/D1pSim.h"
#include "tools/device_sim/lib/DeviceSim.h"
#include "tools/device_sim/lib/UdpDevices.h"
#include "tools/device_sim/t7/T7Sim.h"
#include "tools/device_sim/wassp/WasspSim.h"

#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

int RunKmall(int argc, char** argv)
{
    using namespace Orv::Tools::DeviceSim;
    std::string error;
    const std::optional<Options> options = ParseOptions(argc, argv, error);
    if (!options) {
        if (error.empty()) {
            std::cout << Usage();
            return 0;
        }
        std::cerr << "orv-device-sim: " << error << "\n" << Usage();
        return 2;
    }
    const Stats stats = Play(*options, std::cerr);
    std::cout << Summary(stats) << std::endl;
    return stats.failed ? 1 : 0;
}

// The devices `--device NAME` selects; the first is the default.
struct Device {
    const char* name;
    int (*run)(int argc, char** argv);
};
// VLOC and MFAM read their device from the command line: it goes back in.
int RunUdpDeviceNamed(const char* device, int argc, char** argv)
{
    std::vector<const char*> args(argv, argv + argc);
    args.push_back("--device");
    args.push_back(device);
    return Orv::Tools::DeviceSim::RunUdpDevice(static_cast<int>(args.size()), args.data());
}

int RunVloc(int argc, char** argv) { return RunUdpDeviceNamed("vloc", argc, argv); }
int RunMfam(int argc, char** argv) { return RunUdpDeviceNamed("mfam", argc, argv); }

constexpr Device kDevices[] = {
    {"kmall", &RunKmall},
    {"d1p", &Orv::Tools::DeviceSim::D1p::Main},
    {"vloc", &RunVloc},
    {"mfam", &RunMfam},
    {"t7", &Orv::Tools::DeviceSim::T7::Main},
    {"wassp-s3", &Orv::Tools::DeviceSim::Wassp::Main},
};

}  // namespace

int main(int argc, char** argv)
{
    // Every ping is built anew: its buffers are reused, not faulted in each time.
    KeepFreedMemoryForReuse();
    // The selector is taken out; the device's own options follow as they were.
    std::vector<char*> args;
    const char* name = kDevices[0].name;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], "--device") == 0 && i + 1 < argc) {
            name = argv[++i];
            continue;
        }
        args.push_back(argv[i]);
    }
    args.push_back(nullptr);
    try {
        for (const Device& device : kDevices)
            if (std::strcmp(device.name, name) == 0) return device.run(static_cast<int>(args.size() - 1), args.data());
        std::cerr << "orv-device-sim: unknown device '" << name << "'; devices:";
        for (const Device& device : kDevices) std::cerr << " " << device.name;
        std::cerr << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "orv-device-sim: " << e.what() << "\n";
        return 1;
    }
}
