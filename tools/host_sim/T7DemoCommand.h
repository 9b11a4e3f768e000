#pragma once
// "t7-demo <driver executable> <device-sim executable> [options]": the host of
// a T7 inclinometer driver fed by the device simulator's two units, printing
// the angles that reach block 40 after each update.

namespace Orv::HostSim {

int RunT7DemoCommand(int argc, char** argv);

}  // namespace Orv::HostSim
