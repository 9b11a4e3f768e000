#pragma once
// The host of a WASSP S3 driver ("WASSP_S3") fed by the device simulator's
// sonar over loopback TCP: the command buffer with the settings record (the
// sonar at 127.0.0.1 and its port) and the definitions the driver serves,
// the driver's start, CMD_INIT and CMD_SETTINGS, device-settings commands
// (block 30, CMD_DEVICE_SETTINGS), and what reaches the output buffer:
// pings, sidescan lines, time tags, navigation, motion, positions and the
// device-settings notifications of block 98.
//
//   WasspHost host(driverExe, {.linkIndex = 3});
//   Kmall::Subprocess sim(DeviceSimCommand(simExe, host.Port(), play), true);
//   host.Start(timeoutMs, error);              // CMD_INIT, CMD_SETTINGS
//   ... host.ReadOutput(output) ...
//   host.SendDeviceCommand(ChangeCommand({{kRangeRow, 250}}), timeoutMs);
//   host.Finish(timeoutMs);                    // CMD_EXIT, the exit code
//
// RunWasspDemo does all of it and prints what the host sees.

#include "project/definitions/ObsDef.h"
#include "tools/host_sim/kmall/KmallOutput.h"
#include "tools/host_sim/lib/BlockDescription.h"
#include "tools/host_sim/lib/DeviceControlBlocks.h"
#include "tools/host_sim/lib/DriverEnvironment.h"
#include "tools/host_sim/lib/HostSession.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CIpcBuffer;

namespace Orv::HostSim::Wassp {

inline constexpr const char* kDriverName = "WASSP S3";
inline constexpr std::int32_t kMultibeamSystemId = 1;
inline constexpr std::int32_t kSidescanSystemId = 2;

// The row numbers of the five settings (the first part of their Ids).
inline constexpr std::int32_t kPingModeRow = 1;
inline constexpr std::int32_t kRangeModeRow = 5;
inline constexpr std::int32_t kRangeRow = 0;
inline constexpr std::int32_t kPowerModeRow = 6;
inline constexpr std::int32_t kPowerLevelRow = 7;
// "<row>|<system id>|0"
std::string SettingId(std::int32_t row, std::int32_t systemId = kMultibeamSystemId);

// The definitions of a WASSP S3 driver, named as the translators name their
// channels: multibeam "1" (system `systemName`), sidescan (its own system),
// the time tag, navigation "HDT", "PASHR", "PPS_FREQ", "PPS_STATUS", "TD_TEMP",
// "SOUND_VELO" and "SYS_TEMP", motion "TSS1", position "GGA" and the device
// control observation.
std::vector<sObsDef> WasspDefinitions(const std::string& systemName);

// The command buffer: the fixed layout, the settings record (127.0.0.1,
// `port`, driver name "WASSP S3") and the definitions, with one node and the
// two systems.
BlockDescription WasspBlocks(const std::string& outputBufferName, std::uint16_t port,
                             const std::vector<sObsDef>& definitions);

// A TCP port of 127.0.0.1 that is free at this moment.
std::optional<std::uint16_t> FindFreeTcpPort();

struct PlayOptions {
    std::uint32_t ticks = 30;
    double rate = 10.0;
    std::uint32_t beams = 256;
    std::uint32_t samples = 200;
    std::string answers = "accept";
    std::uint32_t badEvery = 0;
    std::uint32_t dropAfter = 0;
    double linger = 3.0;      // seconds after the last tick
    std::string record;       // the simulator's record file; empty: none
    double seconds = 0.0;     // time limit; 0: room for the ticks and 30 s
    bool verbose = false;
};
std::vector<std::string> DeviceSimCommand(const std::string& deviceSim, std::uint16_t port, const PlayOptions& play);

struct HostOptionsWassp {
    int linkIndex = 0;
    std::uint16_t port = 0;        // the sonar's; 0: FindFreeTcpPort
    bool useMessageTime = false;   // the driver's "UTC" word
    std::string ppsControl;        // the PPS control the driver reads (none: the system clock)
};

// A notification as the host reads it from block 98.
struct NotificationSeen {
    std::uint16_t time[8] = {};
    std::int32_t code = 0;
    std::int32_t connectionState = 0;
    std::string text;
    std::vector<std::pair<std::string, std::int32_t>> rows;  // id, value
};

// Everything the host has read so far; records counted once.
class WasspOutput {
public:
    explicit WasspOutput(const std::vector<sObsDef>& definitions) : kmall_(definitions) {}
    std::size_t Read(const CIpcBuffer& buffer);

    const Kmall::KmallSummary& Summary() const { return kmall_.Summary(); }
    // Changes of the sidescan blocks seen (a written line changes its block).
    std::uint64_t SidescanLines() const { return sidescanLines_; }
    const std::vector<NotificationSeen>& Notifications() const { return notifications_; }
    // The type-98 blocks of the last read.
    int NotificationBlocks() const { return notificationBlocks_; }
    // The newest notification whose text is `text`; none when never seen.
    std::optional<NotificationSeen> Last(const std::string& text) const;

private:
    Kmall::KmallOutput kmall_;
    std::uint64_t sidescanLines_ = 0;
    std::map<int, std::int32_t> sidescanChanges_;  // block index, change count
    std::vector<std::uint8_t> lastNotification_;
    std::vector<NotificationSeen> notifications_;
    int notificationBlocks_ = 0;
};

std::vector<std::string> FormatNotification(const NotificationSeen& n);

// A change command of kind 2 with the given rows (row number, value).
DeviceCommandDescription ChangeCommand(const std::vector<std::pair<std::int32_t, std::int32_t>>& rows);

class WasspHost {
public:
    WasspHost(const std::string& driver, const HostOptionsWassp& options);
    ~WasspHost();
    WasspHost(const WasspHost&) = delete;
    WasspHost& operator=(const WasspHost&) = delete;

    HostSession& Host() { return *host_; }
    std::uint16_t Port() const { return port_; }
    const std::string& Prefix() const { return prefix_; }
    const std::string& SystemName() const { return systemName_; }
    const std::vector<sObsDef>& Definitions() const { return definitions_; }
    const std::string& Folder() const { return folder_.Path(); }
    // Every log file the driver wrote below its folder, concatenated.
    std::string Logs() const;

    bool Start(std::uint32_t timeoutMs, std::string& error);
    // Writes the command into block 30 and sends CMD_DEVICE_SETTINGS.
    bool SendDeviceCommand(const DeviceCommandDescription& command, std::uint32_t timeoutMs);
    std::size_t ReadOutput(WasspOutput& output);
    // Reads until `done` holds for the output or the time runs out.
    template <typename Done>
    bool ReadUntil(WasspOutput& output, std::uint32_t timeoutMs, Done done);
    std::optional<int> Finish(std::uint32_t timeoutMs);
    // What Finish came to.
    const FinishedRun& Finished() const { return finished_; }
    // How the last ReadUntil ended.
    HostSession::ReadEnd LastEnd() const { return lastEnd_; }

private:
    bool ReadUntilImpl(WasspOutput& output, std::uint32_t timeoutMs, const std::function<bool(const WasspOutput&)>& done);

    RunFolder folder_{"orv_wassp_demo"};  // goes last, after the driver
    std::string prefix_;
    std::string systemName_;
    std::uint16_t port_ = 0;
    std::vector<sObsDef> definitions_;
    BlockDescription blocks_;
    std::unique_ptr<HostSession> host_;
    FinishedRun finished_;
    HostSession::ReadEnd lastEnd_ = HostSession::ReadEnd::done;
};

template <typename Done>
bool WasspHost::ReadUntil(WasspOutput& output, std::uint32_t timeoutMs, Done done) {
    return ReadUntilImpl(output, timeoutMs, [&](const WasspOutput& o) { return done(o); });
}

struct DemoOptions {
    std::string driver;
    std::string deviceSim;
    PlayOptions play;
    HostOptionsWassp host;
};

struct DemoResult {
    Kmall::KmallSummary summary;
    std::uint64_t sidescanLines = 0;
    std::vector<NotificationSeen> notifications;
    bool settingApplied = false;
    std::optional<int> simulatorExit;
    std::string simulatorSummary;
    std::optional<int> driverExit;
    std::string driverLogs;  // every log file the driver wrote
    bool exitAcknowledged = false;
    std::size_t objectsLeft = 0;
    bool ok = false;
};

DemoResult RunWasspDemo(const DemoOptions& options, std::FILE* out);

}  // namespace Orv::HostSim::Wassp
