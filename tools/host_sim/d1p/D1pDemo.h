#pragma once
// The host of an Imagenex D1P driver ("IMAGENEX_D1P") fed by the device
// simulator: the command buffer with the settings record (the driver's UDP
// port) and the definitions it serves, the driver's start, CMD_INIT and
// CMD_SETTINGS, and the simulator playing a survey line to the port.
//
//   D1pHost host(driverExe, {.linkIndex = 3});
//   host.Start(timeoutMs, error);              // CMD_INIT, CMD_SETTINGS
//   Kmall::Subprocess sim(DeviceSimCommand(simExe, host.Port(), play), true);
//   ... host.ReadOutput(output) after each update ...
//   host.Finish(timeoutMs);                    // CMD_EXIT, the exit code
//
// RunD1pDemo does all of it and prints what reached the output buffer.

#include "project/definitions/ObsDef.h"
#include "tools/host_sim/kmall/KmallOutput.h"
#include "tools/host_sim/lib/BlockDescription.h"
#include "tools/host_sim/lib/DriverEnvironment.h"
#include "tools/host_sim/lib/HostSession.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CIpcBuffer;

namespace Orv::HostSim::D1p {

inline constexpr const char* kDriverName = "D1P";

// The definitions of a D1P driver: one multibeam system per head (slot ids
// "1", "2", ...; the first named `systemName`, which names the update
// event), latitude, longitude and height, pitch, roll and heave, heading,
// altitude, sound velocity and the time tag. The driver writes the slot ids
// of heading, positions, altitude and sound velocity.
std::vector<sObsDef> D1pDefinitions(const std::string& systemName, int heads = 1);

// The command buffer: the fixed layout, the settings record (`port`, driver
// name "D1P", update interval 0.1 s) and the definitions, with one node, one
// system and one object.
BlockDescription D1pBlocks(const std::string& outputBufferName, std::uint16_t port,
                           const std::vector<sObsDef>& definitions);

// A UDP port free on every local address at this moment.
std::optional<std::uint16_t> FindFreeUdpPort();

struct PlayOptions {
    std::uint32_t pings = 20;
    double rate = 10.0;
    std::uint32_t beams = 256;
    std::uint32_t badEvery = 0;
    std::uint8_t head = 0;
    bool noExternal = false;
    double delay = 0.3;
    bool verbose = false;
};
// The simulator's command line for the driver's port.
std::vector<std::string> DeviceSimCommand(const std::string& deviceSim, std::uint16_t port, const PlayOptions& play);

struct HostOptionsD1p {
    int linkIndex = 0;
    std::uint16_t port = 0;        // 0: FindFreeUdpPort
    bool useMessageTime = false;   // the driver's "UTC" word
    int heads = 1;                 // multibeam definitions
    std::string ppsControl;        // the PPS control the driver reads (none: the system clock)
};

// One D1P driver process with its logs, registry and crash files in a run
// folder of its own, removed at the end.
class D1pHost {
public:
    // Starts the driver; throws std::runtime_error when it cannot be started
    // or no free port is found.
    D1pHost(const std::string& driver, const HostOptionsD1p& options);
    ~D1pHost();
    D1pHost(const D1pHost&) = delete;
    D1pHost& operator=(const D1pHost&) = delete;

    HostSession& Host() { return *host_; }
    std::uint16_t Port() const { return port_; }
    const std::string& Prefix() const { return prefix_; }
    const std::string& SystemName() const { return systemName_; }
    const std::vector<sObsDef>& Definitions() const { return definitions_; }
    const std::string& Folder() const { return folder_.Path(); }
    // The settings store the driver reads ("<folder>/registry.db").
    std::string RegistryPath() const { return folder_.Path() + "/registry.db"; }
    // Every log file the driver wrote below its folder, concatenated.
    std::string Logs() const;

    // Writes the command buffer and sends CMD_INIT and CMD_SETTINGS.
    bool Start(std::uint32_t timeoutMs, std::string& error);
    // Reads the output buffer under its shared lock; the number of new records.
    std::size_t ReadOutput(Kmall::KmallOutput& output);
    // Calls f with the output buffer under its shared lock; false when there is none.
    template <typename F>
    bool WithOutput(F f) {
        return host_->WithOutput([&](CIpcBuffer& output) { f(output); });
    }
    // CMD_EXIT and the exit code (none when it had to be killed).
    std::optional<int> Finish(std::uint32_t timeoutMs);
    // What Finish came to.
    const FinishedRun& Finished() const { return finished_; }

private:
    RunFolder folder_{"orv_d1p_demo"};  // goes last, after the driver
    std::string prefix_;
    std::string systemName_;
    std::uint16_t port_ = 0;
    std::vector<sObsDef> definitions_;
    std::unique_ptr<HostSession> host_;
    FinishedRun finished_;
};

struct DemoOptions {
    std::string driver;
    std::string deviceSim;
    PlayOptions play;
    HostOptionsD1p host;
};

struct DemoResult {
    Kmall::KmallSummary summary;
    std::uint64_t updates = 0;
    std::optional<int> simulatorExit;
    std::string simulatorSummary;
    std::optional<int> driverExit;
    bool exitAcknowledged = false;
    std::size_t objectsLeft = 0;
    bool ok = false;  // ran, pings and positions arrived, clean exit, nothing left
};

DemoResult RunD1pDemo(const DemoOptions& options, std::FILE* out);

}  // namespace Orv::HostSim::D1p
