#include "tools/host_sim/lib/DriverEnvironment.h"

#include "platform/Pps.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>
#include <vector>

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

RunFolder::RunFolder(const std::string& stem) {
    std::string pattern = "/tmp/" + stem + "_XXXXXX";
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    if (mkdtemp(text.data())) path_ = text.data();
}

RunFolder::~RunFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

CChildProcess::Environment RunFolder::Environment(const std::string& ppsControl) const {
    if (path_.empty()) {
        if (ppsControl.empty()) return {};
        return {{Orv::Platform::PpsControl::kEnvironmentVariable, ppsControl}};
    }
    return DriverEnvironment(path_, path_ + "/registry.db", ppsControl);
}

}  // namespace Orv::HostSim
