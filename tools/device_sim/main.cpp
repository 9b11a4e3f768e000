#include "tools/device_sim/lib/DeviceSim.h"
#include "tools/device_sim/lib/UdpDevices.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using namespace Orv::Tools::DeviceSim;
    try {
        // --device selects the device; KMALL is the default.
        const std::string device = SelectedDevice(argc, argv);
        if (device == "vloc" || device == "mfam") return RunUdpDevice(argc, argv);
        if (device != "kmall") {
            std::cerr << "orv-device-sim: unknown device '" << device << "' (kmall, vloc, mfam)\n";
            return 2;
        }
        const std::vector<std::string> args = WithoutDeviceOption(argc, argv);
        std::vector<const char*> kmallArgv;
        for (const std::string& a : args) kmallArgv.push_back(a.c_str());
        std::string error;
        const std::optional<Options> options =
            ParseOptions(static_cast<int>(kmallArgv.size()), kmallArgv.data(), error);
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
    } catch (const std::exception& e) {
        std::cerr << "orv-device-sim: " << e.what() << "\n";
        return 1;
    }
}
