#pragma once
// The "demo" sub-command: the host side of a link and a child process that
// attaches to it by "Prefix", exchanging commands and events through shared
// memory; and "demo-child", the child's side.

namespace Orv::HostSim {

int RunDemo(int argc, char** argv);
int RunDemoChild(int argc, char** argv);

}  // namespace Orv::HostSim
