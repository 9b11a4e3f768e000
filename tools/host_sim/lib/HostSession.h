#pragma once
// The acquisition host, reduced to what a test or the demo needs of it: one
// link to one driver process.
//
//   HostOptions options;
//   options.driverCommandLine = {"/path/to/orv-driver", "KONGSBERG_KMALL_UDP"};
//   HostSession host(options);                 // prefix "%08X_%04d" of our pid and the index
//   BlockDescription blocks;
//   blocks.AddSkeleton(DefaultOutputBufferName(host.Prefix()));
//   host.WriteBlocks(blocks);
//   host.Send(CMD_INIT, 5000);                 // false when not acknowledged in time
//   host.WaitForUpdate(5000);                  // "_UPDATE_READY" and "_TRIGGER_DSP"
//   for (auto& line : host.DescribeOutput()) puts(line.c_str());
//   host.Finish(5000);                         // CMD_EXIT, then the exit code (killed after the time-out)
//
// Killed runs leave their link objects behind; ReclaimLinksOfEndedHosts
// removes those of hosts that have ended and that nobody holds.

#include "driver/ipc/ChildProcess.h"
#include "tools/host_sim/lib/BlockDescription.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Orv::HostSim {

struct HostOptions {
    std::vector<std::string> driverCommandLine;  // program, then its arguments
    int linkIndex = 0;
    std::uint32_t hostProcessId = 0;  // 0: this process
    std::uint32_t priorityClass = Orv::HostLink::kNormalPriorityClass;
    int threadPriority = Orv::HostLink::kThreadPriorityNormal;
    std::string currentFolder;
    CChildProcess::Environment environment;  // further variables for the driver
};

class HostSession {
public:
    // Creates the command buffer and the six events and starts the driver.
    // Throws std::runtime_error when the driver cannot be started.
    explicit HostSession(const HostOptions& options);
    // A driver still running is killed.
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    CChildProcess& Link() { return *link_; }
    const std::string& Prefix() const { return link_->GetPrefix(); }
    CIpcBuffer& CommandBuffer() { return link_->GetCommandBuffer(); }

    void WriteBlocks(const BlockDescription& blocks) { blocks.WriteTo(CommandBuffer()); }
    // Writes the command record and waits for the acknowledgement.
    bool Send(std::int32_t code, std::uint32_t timeoutMs);
    // Waits for "_UPDATE_READY" and then "_TRIGGER_DSP" and resets both.
    bool WaitForUpdate(std::uint32_t timeoutMs);

    // The output buffer's name from block 3 (empty when there is none).
    std::string OutputBufferName();
    // The output buffer's blocks as lines (DescribeBuffer), read under its
    // shared lock; one line saying so when it has no block yet.
    std::vector<std::string> DescribeOutput();

    // Sends CMD_EXIT (unless sent already) and waits for the driver to end;
    // kills it when it has not ended within the time-out. The exit code, or
    // none when it had to be killed or never ran.
    std::optional<int> Finish(std::uint32_t timeoutMs);

private:
    std::unique_ptr<CChildProcess> link_;
    std::unique_ptr<CIpcBuffer> output_;
    bool exitSent_ = false;
};

// Removes the objects of links whose host process has ended and that no live
// process holds; returns how many were removed.
std::size_t ReclaimLinksOfEndedHosts();

}  // namespace Orv::HostSim
