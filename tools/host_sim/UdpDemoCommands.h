#pragma once
// "vloc-demo <driver> <device-sim> [options]" and "mfam-demo <driver>
// <device-sim> [options]": the host of the VLOC and MFAM drivers fed by the
// device simulator, printing what reaches the output buffer.

namespace Orv::HostSim {

int RunVlocDemoCommand(int argc, char** argv);
int RunMfamDemoCommand(int argc, char** argv);

}  // namespace Orv::HostSim
