#pragma once
// "tide-demo <driver executable>": the host against the tide-prediction
// driver, printing the predicted heights it publishes.

namespace Orv::HostSim {

int RunTideDemo(int argc, char** argv);

}  // namespace Orv::HostSim
