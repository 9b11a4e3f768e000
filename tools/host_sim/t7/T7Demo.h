#pragma once
// The host of a T7 inclinometer driver ("USDIGITAL_T7") fed by the device
// simulator playing the units (orv-device-sim --device t7):
//
//   T7Run run(driverExe, simExe, options);   // the simulator, then the driver pointed at it
//   run.Start(10000, error);                 // CMD_INIT, CMD_SETTINGS
//   run.Host().WaitForUpdate(5000);
//   run.ReadMotion();                        // the records of block 40
//   run.Calls();                             // the simulator's record of the library calls
//   run.Finish(10000);                       // CMD_EXIT, the driver's exit code
//
// The driver's registry store, logs and crash files and the simulator's
// record stay in a run folder of their own, removed at the end.
// RunT7Demo does all of it and prints the angles that reach block 40.

#include "driver/channels/ObservationRecords.h"
#include "platform/T7Script.h"
#include "project/definitions/ObsDef.h"
#include "tools/host_sim/kmall/KmallDemo.h"
#include "tools/host_sim/lib/BlockDescription.h"
#include "tools/host_sim/lib/DriverEnvironment.h"
#include "tools/host_sim/lib/HostSession.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Orv::HostSim::T7 {

inline constexpr std::int32_t kSystemId = 7;  // the number ConfigureSensors writes into the slot ids
inline constexpr std::uint16_t kComPort = 1;

// Pitch (id 1, type 46) and roll (id 2, type 47) of system kSystemId, both
// with the slot id P3R4: unit 3 gives pitch, unit 4 roll.
std::vector<sObsDef> T7Definitions();

struct T7RunOptions {
    std::vector<std::string> script;  // the simulator's statements (platform/T7Script.h)
    std::vector<sObsDef> definitions = T7Definitions();
    bool active = false;         // the driver's "ACTIVE" word
    float updateInterval = 0.1f;  // seconds between readings (settings record, byte 40)
    std::uint32_t baudRate = 9600;
    int linkIndex = 0;
    bool verbose = false;        // the simulator's line per call on stderr
};

// The command buffer: the settings record (COM port kComPort, the baud rate,
// the interval, driver name "T7") and the definitions with one node, system
// and object.
BlockDescription T7Blocks(const std::string& outputBufferName, const T7RunOptions& options);

class T7Run {
public:
    // Starts the simulator and, once it listens, the driver; throws
    // std::runtime_error when either cannot be started.
    T7Run(const std::string& driver, const std::string& deviceSim, const T7RunOptions& options);
    ~T7Run();
    T7Run(const T7Run&) = delete;
    T7Run& operator=(const T7Run&) = delete;

    HostSession& Host() { return *host_; }
    const std::string& Folder() const { return folder_.Path(); }
    std::string RegistryPath() const { return folder_.Path() + "/registry.db"; }
    std::uint16_t SimulatorPort() const { return simPort_; }

    // Writes the command buffer and sends CMD_INIT and CMD_SETTINGS; false
    // (with the reason) when one is not acknowledged in time.
    bool Start(std::uint32_t timeoutMs, std::string& error);
    // The records of block 40 (none while it is missing).
    std::vector<VruObsRecord> ReadMotion();
    // The simulator's record so far.
    std::vector<Orv::Platform::T7Call> Calls() const;
    // Every log file of the run folder.
    std::string Logs() const;
    // CMD_EXIT and the driver's exit code (none when it had to be killed).
    std::optional<int> Finish(std::uint32_t timeoutMs);
    // Ends the simulator (SIGTERM) and gives its exit code and output.
    std::optional<int> StopSimulator(std::string& output);

private:
    RunFolder folder_{"orv_t7_run"};  // goes last
    std::unique_ptr<Kmall::Subprocess> sim_;
    std::uint16_t simPort_ = 0;
    T7RunOptions options_;
    std::unique_ptr<HostSession> host_;
};

struct DemoOptions {
    std::string driver;     // orv-driver
    std::string deviceSim;  // orv-device-sim
    std::uint32_t updates = 10;
    int linkIndex = 0;
    bool verbose = false;
};

struct DemoResult {
    std::uint32_t updates = 0;  // updates whose angles were printed
    std::optional<int> driverExit;
    bool exitAcknowledged = false;
    std::optional<int> simulatorExit;
    bool ok = false;
};

// The demo: two simulated units (3 pitch, 4 roll), the angles of block 40
// after each update, then CMD_EXIT and the exit code. Lines go to `out`.
DemoResult RunT7Demo(const DemoOptions& options, std::FILE* out);

}  // namespace Orv::HostSim::T7
