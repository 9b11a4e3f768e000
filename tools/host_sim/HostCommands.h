#pragma once
// The sub-commands of orv-host-sim that play the host.

namespace Orv::HostSim {

int RunHost(int argc, char** argv);    // "run": a host against a driver executable
int RunPrint(int argc, char** argv);   // "print": the blocks of a named buffer
int RunDemo(int argc, char** argv);    // "demo": a host against the stand-in driver

}  // namespace Orv::HostSim
