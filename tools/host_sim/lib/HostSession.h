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
// A driver that dies is noticed at once by every wait of the session (its
// process is watched), the command it had not answered is abandoned, and
// the objects it left (those under the link's prefix that this host does
// not hold, its project settings' stop event) are removed. Objects of killed
// hosts are left; ReclaimLeftovers removes those that nobody holds any more.

#include "driver/ipc/ChildProcess.h"
#include "tools/host_sim/lib/BlockDescription.h"

#include <cstdint>
#include <functional>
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
    // Names of objects the driver makes outside the link's prefix (a KMALL
    // update event "EVT_MBE_UPDATE_<system>"): removed at its end when no
    // one holds them.
    std::vector<std::string> driverObjects;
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
    // Writes the command record and waits for the acknowledgement; false at
    // once when the driver has ended or ends meanwhile (the command is
    // abandoned), and, but for CMD_EXIT, when a stop was requested.
    bool Send(std::int32_t code, std::uint32_t timeoutMs);
    // Why Send(code, timeoutMs) failed, for a person: the driver's end, a
    // stop, or "CMD_PLAY not acknowledged within 5000 ms".
    std::string SendFailureText(std::int32_t code, std::uint32_t timeoutMs);
    // Writes the blocks and sends CMD_INIT and CMD_SETTINGS; false, with the
    // reason, when one is not acknowledged in time or the driver ends.
    bool Start(const BlockDescription& blocks, std::uint32_t timeoutMs, std::string& error);
    // Waits for "_UPDATE_READY" and then "_TRIGGER_DSP" and resets both;
    // false at once as Send.
    bool WaitForUpdate(std::uint32_t timeoutMs);

    static constexpr std::uint32_t kNoLimit = 0xFFFFFFFFu;
    // How ReadUntil ended.
    enum class ReadEnd { done, timedOut, driverEnded, stopped };
    // The reading loop of every demo: waits at most sliceMs for an update
    // ("_UPDATE_READY" and "_TRIGGER_DSP", reset), calls read(updated), and
    // goes on until done() holds or limitMs have passed; ends at once when the
    // driver ends or a stop is requested.
    ReadEnd ReadUntil(const std::function<bool()>& done, const std::function<void(bool updated)>& read,
                      std::uint32_t limitMs, std::uint32_t sliceMs = 50);
    // ReadUntil while playing() holds (a device simulator runs), then until
    // read, which says how much it found, has found nothing for half a
    // second (at most 5 s): what the device sent last may still be on its
    // way through the driver.
    ReadEnd ReadLine(const std::function<bool()>& playing, const std::function<std::size_t(bool updated)>& read,
                     std::uint32_t sliceMs = 100);
    // The line a demo prints when ReadUntil ended on the driver's end or a
    // stop ("driver process 7 was killed by signal 9 (SIGKILL)"); empty for
    // the other ends.
    std::string ReadEndText(ReadEnd end);

    // The driver's end, watched without waiting: true once it has ended.
    bool DriverEnded();
    // How it ended, for a person: "exited with code 3", "was killed by
    // signal 9 (SIGKILL)"; empty while it runs.
    std::string DriverEndText();
    // Whether CMD_EXIT was sent and acknowledged.
    bool ExitAcknowledged() const { return exitAcknowledged_; }

    // The output buffer's name from block 3 (empty when there is none).
    std::string OutputBufferName();
    // The output buffer's blocks as lines (DescribeBuffer), read under its
    // shared lock; one line saying so when it has no block yet.
    std::vector<std::string> DescribeOutput();
    // Calls f with the output buffer under its shared lock, opened on first
    // use; false when there is none yet or it cannot be locked.
    bool WithOutput(const std::function<void(CIpcBuffer&)>& f);

    // Sends CMD_EXIT (unless sent already, or the driver has ended) and waits
    // for the driver to end; kills it when it has not ended within the
    // time-out; the output buffer is let go first. The exit code, or none
    // when it had to be killed or never ran.
    std::optional<int> Finish(std::uint32_t timeoutMs);
    // What Finish came to, for a person: "CMD_EXIT acknowledged; driver exit
    // code 0" only when the driver acknowledged it.
    std::string FinishText(const std::optional<int>& code);

private:
    // Once the driver has ended: removes the objects it left.
    void ReclaimDriverObjects();
    std::unique_ptr<CChildProcess> link_;
    std::unique_ptr<CIpcBuffer> output_;
    bool exitSent_ = false;
    bool exitAcknowledged_ = false;
    std::vector<std::string> driverObjects_;
    bool driverObjectsReclaimed_ = false;
};

// What a finished session came to, kept after the session goes.
struct FinishedRun {
    std::optional<int> code;   // Finish's exit code
    std::string text;          // FinishText
    bool acknowledged = false; // CMD_EXIT was acknowledged
};
// Finishes the session and lets it go (its link's objects with it).
FinishedRun FinishAndRelease(std::unique_ptr<HostSession>& host, std::uint32_t timeoutMs);

// SIGTERM and SIGINT ask the host to stop: its waits for anything but CMD_EXIT
// give up, so that it sends CMD_EXIT to its driver and ends. Installed once.
void StopOnSignals();
// The signal that asked for the stop; 0 when none did.
int StopRequested();

// Removes the objects that ended runs left in /dev/shm: those that no live
// process holds, except those under a name that carries the id of a process
// still running (a link's "%08X_%04d" prefix, "orv_project_settings_stop_<pid>_",
// a KMALL update event "EVT_MBE_UPDATE_EM<host pid><index>", a test's
// "orvt_[<run>_]<pid>_"), which that process may still mean to use; an
// object last changed before that process started was left by an earlier
// process of the same id (a reused pid, the first process of every
// container) and is removed. Returns how many were removed.
std::size_t ReclaimLeftovers();

}  // namespace Orv::HostSim
