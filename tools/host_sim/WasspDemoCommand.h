#pragma once
// "wassp-demo <driver executable> <device-sim executable> [options]": the
// host of a WASSP S3 driver fed by the device simulator's sonar over
// loopback TCP, printing what reaches the output buffer and the outcome of
// one settings change.

namespace Orv::HostSim {

int RunWasspDemoCommand(int argc, char** argv);

}  // namespace Orv::HostSim
