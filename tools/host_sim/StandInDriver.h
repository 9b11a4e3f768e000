#pragma once
// "stub-driver": a stand-in for a driver process on the link named by
// "Prefix", for the demo: the driver's command loop with nothing behind it.

namespace Orv::HostSim {

int RunStandInDriver(int argc, char** argv);

}  // namespace Orv::HostSim
