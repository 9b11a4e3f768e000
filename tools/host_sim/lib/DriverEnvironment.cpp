#include "tools/host_sim/lib/DriverEnvironment.h"

#include "platform/Pps.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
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

std::string RunFolder::Logs() const {
    std::string all;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file() || it->path().extension() != ".log") continue;
        std::ifstream in(it->path());
        std::ostringstream text;
        text << in.rdbuf();
        all += text.str();
    }
    return all;
}

HostOptions DeviceDriverOptions(const std::string& driver, const std::string& word, int linkIndex,
                                bool useMessageTime, const RunFolder& folder, const std::string& ppsControl) {
    HostOptions host;
    host.driverCommandLine = {std::filesystem::absolute(driver).string(), word};
    if (useMessageTime) host.driverCommandLine.push_back("UTC");
    host.linkIndex = linkIndex;
    host.currentFolder = folder.Path();
    host.environment = folder.Environment(ppsControl);
    return host;
}

std::string UniqueSystemName(const char* tag, int linkIndex) {
    char system[16];
    std::snprintf(system, sizeof system, "%.2s%08X%02d", tag, static_cast<unsigned>(getpid()), linkIndex % 100);
    return system;
}

}  // namespace Orv::HostSim
