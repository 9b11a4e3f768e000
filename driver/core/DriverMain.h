#pragma once
// The driver process's entry: reads the command line, builds the handler of
// the device word through the factory, runs its command loop and deletes it.
//
//   int main(int argc, char** argv) { return DriverMain(argc, argv, CreateDeviceHandler); }
//
// Exit codes: 0 after CMD_EXIT, SIGTERM or SIGINT (the loop ends as on
// CMD_EXIT); 1 without a device word (the usage and the device words on
// stderr, then a 220 Hz, 250 ms beep) or when the factory builds no handler;
// CDrvFreeBase::kCrashExitCode after a crash.
//
// Unlike the host link's original platform, the driver asks the kernel for
// SIGTERM when the process that started it ends, and checks its parent once
// at the start for the race: a host that crashes leaves no orphan driver.

#include "driver/core/DeviceWords.h"

#include <functional>
#include <memory>

class CDrvFreeBase;

// Builds the handler of a device type (1..10); null when there is none.
using DeviceHandlerFactory = std::function<std::unique_ptr<CDrvFreeBase>(const DriverCommandLine&)>;

int DriverMain(int argc, const char* const* argv, const DeviceHandlerFactory& factory);

// Stand-in for the system beep: a bell on the terminal, if there is one, and
// the duration's wait.
void Beep(unsigned frequencyHz, unsigned durationMs);
