#pragma once
// "d1p-demo <driver executable> <device-sim executable> [options]": the host
// of an Imagenex D1P driver fed by the device simulator's survey line,
// printing what reaches the output buffer.

namespace Orv::HostSim {

int RunD1pDemoCommand(int argc, char** argv);

}  // namespace Orv::HostSim
