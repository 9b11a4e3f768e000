#pragma once
// "driver-demo <driver executable>": the host against the real driver process.

namespace Orv::HostSim {

int RunDriverDemo(int argc, char** argv);

}  // namespace Orv::HostSim
