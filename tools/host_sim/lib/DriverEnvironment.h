#pragma once
// The environment a host gives a driver it starts for a test or a demo, so
// that the run leaves nothing outside its own folder.

#include "driver/ipc/ChildProcess.h"

#include <string>

namespace Orv::HostSim {

// Crash files and logs (XDG_DATA_HOME, LOCALAPPDATA) in `folder`, the
// settings store at `registryPath` and, when `ppsControl` names one, the PPS
// control the driver reads its time from.
CChildProcess::Environment DriverEnvironment(const std::string& folder, const std::string& registryPath,
                                             const std::string& ppsControl = {});

}  // namespace Orv::HostSim
