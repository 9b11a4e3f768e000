#pragma once
// CChildProcess: one host link, on either side.
//
// Host side: forms the prefix "%08X_%04d" of (host process id, link index),
// opens the command buffer prefix + "_SETTINGS" as writer, creates the six
// events and starts the driver process with "Prefix" in its environment.
// Driver side: creates or opens the six events of the prefix and opens the
// command buffer as reader.
//
// The command hand-shake: the host writes the command's blocks and the code
// (WriteCommand), then SendCommand resets "_SETTINGS_READ", sets
// "_NEW_SETTINGS" and waits for the driver's "_SETTINGS_READ". The data
// hand-shake: the driver sets "_UPDATE_READY" and "_TRIGGER_DSP" after a pass
// with new data; the host waits on them and resets them. Each side sets only
// its own events: "_NEW_SETTINGS" (index 2) is the host's, the others the
// driver's; the side that does not set an event waits on it and resets it.
//
// Starting the driver (host side): the command line is the program and its
// arguments; the child gets this process's environment with "Prefix" (and
// any extra variables) set, the given current folder, and the nice value that
// NiceValueOf gives for the priority class and thread priority (raising the
// priority above this process's needs the privilege for it; without it the
// child keeps this process's priority). There are no console windows here:
// the show-window value is kept but has no effect, and FindMainWindow finds
// nothing. The priority is set just after the start (a process cannot be
// started suspended here), so the child's first instants run at ours.
// Terminate kills the child (SIGKILL, so its exit status is that signal's,
// not 0) and reaps it.

#include "driver/ipc/HostLinkNames.h"
#include "driver/ipc/IpcBuffer.h"
#include "driver/ipc/IpcEvent.h"

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Orv::HostLink {

// Priority classes and thread priorities as the host passes them.
inline constexpr std::uint32_t kIdlePriorityClass = 0x00000040;
inline constexpr std::uint32_t kBelowNormalPriorityClass = 0x00004000;
inline constexpr std::uint32_t kNormalPriorityClass = 0x00000020;
inline constexpr std::uint32_t kAboveNormalPriorityClass = 0x00008000;
inline constexpr std::uint32_t kHighPriorityClass = 0x00000080;
inline constexpr std::uint32_t kRealtimePriorityClass = 0x00000100;
inline constexpr int kThreadPriorityIdle = -15;
inline constexpr int kThreadPriorityNormal = 0;
inline constexpr int kThreadPriorityTimeCritical = 15;

// The nice value of a priority class (idle 19, below normal 10, normal 0,
// above normal -5, high -10, realtime -20; others as normal) moved by the
// thread priority (-2..2, two steps each; idle gives 19, time-critical -20),
// within -20..19.
int NiceValueOf(std::uint32_t priorityClass, int threadPriority);

}  // namespace Orv::HostLink

class CChildProcess {
public:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    // Host side. The link is usable for its events and buffer even when the
    // start fails (IsStarted() false).
    CChildProcess(const std::vector<std::string>& commandLine, std::uint32_t hostProcessId, int linkIndex,
                  int showWindow, std::uint32_t priorityClass, int threadPriority, const std::string& currentFolder,
                  const Environment& extraEnvironment = {});
    // Driver side.
    explicit CChildProcess(const std::string& prefix);
    // Closes the events, the buffer and the process handle; a child that has
    // ended is reaped, a running one is left running.
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // Index 2 on the host side only, the others on the driver side only; then
    // yields the processor. False outside 0..5, on the wrong side, or when the
    // event is invalid.
    bool SetEvent(int index);
    // Index 2 on the driver side only, the others on the host side only.
    bool ResetEvent(int index);
    // Side as ResetEvent. Waits at most ms and stores WAIT_OBJECT_0 (0),
    // WAIT_TIMEOUT (258) or WAIT_FAILED in result; false on the wrong side.
    // An index outside 0..5 throws std::invalid_argument.
    bool WaitEvent(int index, std::uint32_t ms, std::uint32_t& result);
    bool IsEventSignalled(int index, std::uint32_t ms);
    // Side as ResetEvent; null on the wrong side or outside 0..5.
    Orv::Platform::NamedEvent* GetEventHandle(int index);

    // Host: writes the command record (the code and 36 zero bytes) as record 1
    // of block 1 under the lock; nothing when the lock fails or on the driver side.
    void WriteCommand(std::int32_t code);
    // Reads record 1 of block 1 under the lock; its first int32, 0 when the
    // lock fails (an empty buffer) or the record is missing.
    std::int32_t ReadCommand();
    // Host: the hand-shake with a time-out in ms; true when acknowledged.
    // False at once when the child this link started ends meanwhile without
    // answering. Driver side: true only for ms 0.
    bool SendCommand(std::uint32_t ms);

    // Host: kills the child and reaps it; false when there is none running.
    bool Terminate();
    // Host: the child's exit code (128 + signal when a signal ended it) once it
    // has ended, waiting at most ms (the same code on every later call); none
    // while it runs, when never started or when Terminate ended it.
    std::optional<int> WaitForExit(std::uint32_t ms);
    // The signal that ended the child (0 when it exited, runs or was never
    // started), known once WaitForExit has seen the end.
    int ExitSignal() const noexcept { return exitSignal_; }

    std::uint32_t GetProcessId() const noexcept { return host_ ? processId_ : 0; }
    // The main thread of a process has the process's id.
    std::uint32_t GetThreadId() const noexcept { return host_ ? processId_ : 0; }
    // A process file descriptor (pidfd) of the child, -1 when none.
    int GetProcessHandle() const noexcept { return host_ ? processHandle_ : -1; }
    // A new pidfd of the child for the caller to close; -1 when none.
    int OpenProcess() const;
    // No windows here: always null.
    void* FindMainWindow() const noexcept { return nullptr; }

    static const char* EventName(int index) { return Orv::HostLink::EventName(index); }
    static const char* CommandName(std::int32_t code) { return Orv::HostLink::CommandName(code); }

    bool IsHostSide() const noexcept { return host_; }
    bool IsStarted() const noexcept { return started_; }
    const std::string& GetPrefix() const noexcept { return prefix_; }
    const std::string& GetCommandLine() const noexcept { return commandLine_; }
    int GetShowWindow() const noexcept { return showWindow_; }
    CIpcBuffer& GetCommandBuffer() noexcept { return *commandBuffer_; }
    CIpcEvent& Event(int index) { return *events_.at(static_cast<std::size_t>(index)); }

private:
    bool IsOwnSetter(int index) const { return index == Orv::HostLink::kNewSettings ? host_ : !host_; }
    void CreateEvents();
    void Start(const std::vector<std::string>& commandLine, std::uint32_t hostProcessId, std::uint32_t priorityClass,
               int threadPriority, const std::string& currentFolder, const Environment& extraEnvironment);

    std::unique_ptr<CIpcBuffer> commandBuffer_;
    std::array<std::unique_ptr<CIpcEvent>, Orv::HostLink::kEventCount> events_;
    std::string commandLine_;
    std::string prefix_;
    bool host_ = false;
    int showWindow_ = 0;
    std::uint32_t processId_ = 0;
    int processHandle_ = -1;
    bool started_ = false;
    bool reaped_ = false;
    std::optional<int> exitCode_;  // once reaped by WaitForExit
    int exitSignal_ = 0;
};
