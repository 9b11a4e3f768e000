#include "tools/device_sim/lib/DeviceSim.h"
#include "tools/device_sim/t7/T7Sim.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    using namespace Orv::Tools::DeviceSim;
    try {
        if (T7::Selected(argc, argv)) return T7::Main(argc, argv);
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
    } catch (const std::exception& e) {
        std::cerr << "orv-device-sim: " << e.what() << "\n";
        return 1;
    }
}
