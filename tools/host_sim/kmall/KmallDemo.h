#pragma once
// The host of a KMALL driver fed by the device simulator: the command buffer
// with the settings record (UDP, the processing unit at 127.0.0.1) and the
// definitions that the driver serves, the driver's start, CMD_INIT and
// CMD_SETTINGS, and the simulator playing a survey line to the driver's ports.
//
//   KmallHost host(driverExe, {.linkIndex = 3});
//   host.Start();                              // CMD_INIT, CMD_SETTINGS
//   Subprocess sim(DeviceSimCommand(simExe, host.Port(), play));
//   ... host.ReadOutput(output) after each update ...
//   host.Finish();                             // CMD_EXIT, the exit code
//
// RunKmallDemo does all of it and prints what reached the output buffer.

#include "project/definitions/ObsDef.h"
#include "tools/host_sim/kmall/KmallOutput.h"
#include "tools/host_sim/lib/BlockDescription.h"
#include "tools/host_sim/lib/DriverEnvironment.h"
#include "tools/host_sim/lib/HostSession.h"

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Orv::HostSim::Kmall {

// The definitions a KMALL driver serves, named as its decoders name their
// channels: the multibeam system "1" (system name `systemName`, which also
// names its update event), the position "0", the motion without a name, the
// navigation values by type (the driver names them), the time tag, raw
// data and water column of system "1".
std::vector<sObsDef> KmallDefinitions(const std::string& systemName);

// The command buffer: the fixed layout, the settings record (address
// 127.0.0.1, `port`, driver name "EM 2040") and the definitions, with one
// node, one system and one object.
BlockDescription KmallBlocks(const std::string& outputBufferName, std::uint16_t port,
                             const std::vector<sObsDef>& definitions);

// A base port p whose UDP ports p, p + 1, p + 2, p + 100 and p + 101 are free
// on every local address at this moment; none when no such port was found.
std::optional<std::uint16_t> FindFreeKmallPorts();

// Shared objects (/dev/shm) whose name holds the text.
std::size_t SharedObjectsNamed(const std::string& text);

// User plus system time of a process, in seconds; 0 when it cannot be read.
double ProcessCpuSeconds(pid_t pid);

// The demos' printing: printf to `out` (nothing when null), flushed at once;
// an exit code or "none (killed)"; words joined by blanks.
void Print(std::FILE* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
std::string ExitText(const std::optional<int>& code);
std::string Joined(const std::vector<std::string>& words);

// A child process with its standard output read through a pipe.
class Subprocess {
public:
    // Starts the program (argv[0] the path); its standard error goes to ours,
    // to /dev/null when `quiet`, or into Output() with `withStderr`. Throws
    // std::runtime_error when it cannot be started. The child is in the
    // process's kill-on-close job (AssignToKillOnCloseJob): it is killed when
    // this process ends, so that a host killed with -9 leaves no simulator
    // running.
    Subprocess(const std::vector<std::string>& argv, bool quiet, bool withStderr = false);
    // A child still running is killed.
    ~Subprocess();
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;

    pid_t Pid() const { return pid_; }
    // Reads what the child wrote so far; true while it runs.
    bool Running();
    // Waits at most timeoutMs for the end, then kills it; the exit code (128 +
    // signal when a signal ended it), none when it had to be killed.
    std::optional<int> Wait(std::uint32_t timeoutMs);
    const std::string& Output() const { return output_; }

private:
    void Drain();
    pid_t pid_ = -1;
    int out_ = -1;
    std::optional<int> exit_;
    std::string output_;
};

// What the simulator plays.
struct PlayOptions {
    std::uint32_t pings = 30;
    double rate = 10.0;  // pings per second; 0 as fast as it can
    std::uint32_t beams = 256;
    std::uint32_t skmSamples = 10;
    std::uint32_t mwcSamples = 0;  // per #MWC beam; 0: no #MWC
    double delay = 0.3;  // seconds before the first datagram
    bool verbose = false;
};
// The simulator's command line for the driver's UDP ports: from 127.0.0.1 to
// 127.0.0.1, with a time limit that leaves the line room to be played.
std::vector<std::string> DeviceSimCommand(const std::string& deviceSim, std::uint16_t port,
                                          const PlayOptions& play);

struct HostOptionsKmall {
    int linkIndex = 0;
    std::uint16_t port = 0;  // 0: FindFreeKmallPorts
    bool useMessageTime = false;  // the driver's "UTC" word
};

// The host of one KMALL driver process ("KONGSBERG_KMALL_UDP") with its logs,
// registry and crash files kept in a folder of its own, removed at the end.
class KmallHost {
public:
    // Starts the driver; throws std::runtime_error when it cannot be started
    // or no free port is found.
    KmallHost(const std::string& driver, const HostOptionsKmall& options);
    ~KmallHost();
    KmallHost(const KmallHost&) = delete;
    KmallHost& operator=(const KmallHost&) = delete;

    HostSession& Host() { return *host_; }
    std::uint16_t Port() const { return port_; }
    const std::string& Prefix() const { return prefix_; }
    const std::string& SystemName() const { return systemName_; }
    const std::vector<sObsDef>& Definitions() const { return definitions_; }
    const std::string& Folder() const { return folder_.Path(); }

    // Writes the command buffer and sends CMD_INIT and CMD_SETTINGS; false
    // (with the reason) when one is not acknowledged in time.
    bool Start(std::uint32_t timeoutMs, std::string& error);
    // Reads the output buffer under its shared lock into `output`; the number
    // of new records, 0 when the buffer cannot be read.
    std::size_t ReadOutput(KmallOutput& output);
    // CMD_EXIT and the driver's exit code (none when it had to be killed);
    // then releases the link, so that nothing of it is left open here.
    std::optional<int> Finish(std::uint32_t timeoutMs);
    // What Finish came to.
    const FinishedRun& Finished() const { return finished_; }

private:
    RunFolder folder_{"orv_kmall_demo"};  // goes last, after the driver
    std::string prefix_;
    std::string systemName_;
    std::uint16_t port_ = 0;
    std::vector<sObsDef> definitions_;
    std::unique_ptr<HostSession> host_;
    FinishedRun finished_;
};

struct DemoOptions {
    std::string driver;     // orv-driver
    std::string deviceSim;  // orv-device-sim
    PlayOptions play;
    HostOptionsKmall host;
};

struct DemoResult {
    KmallSummary summary;
    std::uint64_t updates = 0;  // passes that reported new data
    std::optional<int> simulatorExit;
    std::string simulatorSummary;
    std::optional<int> driverExit;
    std::string driverEnd;  // how the driver ended during the line; empty when it did not
    bool exitAcknowledged = false;
    std::size_t objectsLeft = 0;
    bool ok = false;  // ran, data arrived, clean exit, nothing left
};

// The whole demo; prints its lines to `out` (none when null).
DemoResult RunKmallDemo(const DemoOptions& options, std::FILE* out);

}  // namespace Orv::HostSim::Kmall
