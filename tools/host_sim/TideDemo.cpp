#include "tools/host_sim/TideDemo.h"

#include <cstdio>

namespace Orv::HostSim {

int RunTideDemo(int, char**) {
    std::printf("tide demo: the tide driver is not built yet\n");
    return 0;
}

}  // namespace Orv::HostSim
