#include "tools/host_sim/lib/DriverEnvironment.h"

#include "platform/Pps.h"

namespace Orv::HostSim {

CChildProcess::Environment DriverEnvironment(const std::string& folder, const std::string& registryPath,
                                             const std::string& ppsControl) {
    CChildProcess::Environment environment;
    if (!ppsControl.empty()) environment.emplace_back(Orv::Platform::PpsControl::kEnvironmentVariable, ppsControl);
    environment.emplace_back("XDG_DATA_HOME", folder);
    environment.emplace_back("LOCALAPPDATA", folder);
    environment.emplace_back("ORV_REGISTRY_PATH", registryPath);
    return environment;
}

}  // namespace Orv::HostSim
