#pragma once
// "kmall-demo <driver executable> <device-sim executable> [options]": the
// host of a KMALL driver over UDP fed by the device simulator's survey line,
// printing what reaches the output buffer.

namespace Orv::HostSim {

int RunKmallDemoCommand(int argc, char** argv);

}  // namespace Orv::HostSim
