#pragma once
// The host of a driver whose device sends UDP to one port (the VLOC and MFAM
// drivers): a free port, the command buffer with the settings record (the
// device at 127.0.0.1 on that port) and the given definitions, the driver's
// start in a run folder of its own (registry store with "Log level" 2, logs,
// crash files; removed at the end), a PPS control named for the link, then
// CMD_INIT and CMD_SETTINGS.
//
//   UdpDeviceHost host(driverExe, {.word = "FORSSEA_VLOC", .definitions = defs});
//   host.Start(10000, error);
//   host.WithOutput([](const CIpcBuffer& output) { ... });   // under its shared lock
//   host.Logs();                                              // the driver's log files
//   host.Finish(10000);                                       // CMD_EXIT, the exit code

#include "platform/Pps.h"
#include "project/definitions/ObsDef.h"
#include "tools/host_sim/lib/DriverEnvironment.h"
#include "tools/host_sim/lib/HostSession.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CIpcBuffer;

namespace Orv::HostSim::UdpDevices {

// A UDP port free on every local address at this moment; none when no free
// port was found.
std::optional<std::uint16_t> FindFreeUdpPort();

// The command buffer of such a driver on the link `prefix`: the settings
// record (the device at `address`, `port`, the driver name) and the
// definitions, with one node and one system of that name.
BlockDescription UdpDeviceBlocks(const std::string& prefix, std::uint16_t port,
                                 const std::array<std::uint8_t, 4>& address, const std::string& driverName,
                                 const std::vector<sObsDef>& definitions);

struct UdpDeviceHostOptions {
    std::string word;                 // the device word
    std::vector<sObsDef> definitions;
    std::array<std::uint8_t, 4> address{127, 0, 0, 1};
    std::uint16_t port = 0;           // 0: FindFreeUdpPort
    int linkIndex = 0;
    bool useMessageTime = false;      // "UTC"
    std::string driverName = "DEVICE";
    std::string folderStem = "orv_udp_device";
};

class UdpDeviceHost {
public:
    // Starts the driver; throws std::runtime_error when it cannot be started
    // or no free port is found.
    UdpDeviceHost(const std::string& driver, const UdpDeviceHostOptions& options);
    ~UdpDeviceHost();
    UdpDeviceHost(const UdpDeviceHost&) = delete;
    UdpDeviceHost& operator=(const UdpDeviceHost&) = delete;

    HostSession& Host() { return *host_; }
    std::uint16_t Port() const { return port_; }
    const std::string& Prefix() const { return prefix_; }
    const std::string& Folder() const { return folder_.Path(); }
    Orv::Platform::PpsControl& Pps() { return *pps_; }
    const std::vector<sObsDef>& Definitions() const { return definitions_; }

    // Writes the command buffer: the settings record and the definitions.
    void WriteBlocks();
    // WriteBlocks, then CMD_INIT and CMD_SETTINGS; false (with the reason)
    // when one is not acknowledged in time.
    bool Start(std::uint32_t timeoutMs, std::string& error);
    // Sends one command; false when not acknowledged in time.
    bool Send(std::int32_t code, std::uint32_t timeoutMs);
    // Calls f with the output buffer under its shared lock; false when the
    // buffer does not exist (yet) or cannot be locked.
    bool WithOutput(const std::function<void(const CIpcBuffer&)>& f);
    // Every log file the driver wrote below the run folder, joined.
    std::string Logs() const;
    // CMD_EXIT and the exit code (none when it had to be killed); then
    // releases the link.
    std::optional<int> Finish(std::uint32_t timeoutMs);
    // What Finish came to.
    const FinishedRun& Finished() const { return finished_; }

private:
    BlockDescription Blocks() const {
        return UdpDeviceBlocks(prefix_, port_, address_, driverName_, definitions_);
    }

    RunFolder folder_;  // goes last, after the driver
    std::string prefix_;
    std::uint16_t port_ = 0;
    std::array<std::uint8_t, 4> address_{};
    std::string driverName_;
    std::vector<sObsDef> definitions_;
    std::unique_ptr<Orv::Platform::PpsControl> pps_;
    std::unique_ptr<HostSession> host_;
    FinishedRun finished_;
};

// The number of times `part` occurs in `text` (a driver log).
std::size_t Occurrences(const std::string& text, const std::string& part);

// Waits until pred() holds, checking every 20 ms; false at the time-out.
bool WaitUntil(const std::function<bool()>& pred, std::uint32_t timeoutMs);

}  // namespace Orv::HostSim::UdpDevices
