/*
 * Starts and watches a child process and passes it command codes through a shared buffer and a set
 * of named events. Both ends use the same class: the host constructor spawns the child, and the
 * other attaches by the prefix that the child receives in its environment. For one exchange the
 * host calls WriteCommand, then SendCommand, which raises kNewSettings and waits for
 * kSettingsRead. Each event belongs to one side, which sets it; the other side waits for it and
 * resets it. Once the child is reaped, its process id is no longer used.
 */
#include "driver/ipc/ChildProcess.h"

#include "platform/KernelObjects.h"
#include "platform/Spawn.h"

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace Orv::HostLink {

// Maps the priority class to a base nice value and lowers it by 2 for each thread priority step:
// the high class with +1 gives -10 - 2 = -12. Results are held within -20 to 19, and thread
// priorities at either extreme override the class.
int NiceValueOf(std::uint32_t priorityClass, int threadPriority) {
    int base = 0;
    switch (priorityClass) {
        case kIdlePriorityClass: base = 19; break;
        case kBelowNormalPriorityClass: base = 10; break;
        case kAboveNormalPriorityClass: base = -5; break;
        case kHighPriorityClass: base = -10; break;
        case kRealtimePriorityClass: base = -20; break;
        default: base = 0; break;
    }
    if (threadPriority <= kThreadPriorityIdle) return 19;
    if (threadPriority >= kThreadPriorityTimeCritical) return -20;
    return std::clamp(base - 2 * std::clamp(threadPriority, -2, 2), -20, 19);
}

}  // namespace Orv::HostLink

namespace {

using namespace Orv::HostLink;

// Builds a readable line for commandLine_; Start passes the separate words to the spawn instead.
// Empty words appear as "" so that they stay visible.
std::string JoinCommandLine(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& w : words) {
        if (!line.empty()) line += ' ';
        const bool quote = w.empty() || w.find_first_of(" \t\"") != std::string::npos;
        if (!quote) {
            line += w;
            continue;
        }
        line += '"';
        for (char c : w) {
            if (c == '"') line += '\\';
            line += c;
        }
        line += '"';
    }
    return line;
}

}  // namespace

CChildProcess::CChildProcess(const std::vector<std::string>& commandLine, std::uint32_t hostProcessId, int linkIndex,
                             int showWindow, std::uint32_t priorityClass, int threadPriority,
                             const std::string& currentFolder, const Environment& extraEnvironment)
    : commandLine_(JoinCommandLine(commandLine)),
      prefix_(FormatPrefix(hostProcessId, linkIndex)),
      host_(true),
      showWindow_(showWindow) {
    // The buffer and events must exist before Start, because the child attaches to them by name as
    // soon as it runs.
    commandBuffer_ = std::make_unique<CIpcBuffer>(prefix_ + kCommandBufferSuffix, CIpcBuffer::kWriter);
    CreateEvents();
    Start(commandLine, hostProcessId, priorityClass, threadPriority, currentFolder, extraEnvironment);
}

CChildProcess::CChildProcess(const std::string& prefix) : prefix_(prefix), host_(false) {
    CreateEvents();
    commandBuffer_ = std::make_unique<CIpcBuffer>(prefix_ + kCommandBufferSuffix, CIpcBuffer::kReader);
    started_ = true;
}

// Neither kills the child nor waits for it: a running child goes on. The non-blocking waitpid only
// collects one that has already ended, so that it does not remain a zombie.
CChildProcess::~CChildProcess() {
    for (auto& e : events_) e.reset();
    commandBuffer_.reset();
    if (host_ && processId_ != 0 && !reaped_) {
        int status = 0;
        if (waitpid(static_cast<pid_t>(processId_), &status, WNOHANG) == static_cast<pid_t>(processId_))
            reaped_ = true;
    }
    if (processHandle_ >= 0) close(processHandle_);
}

void CChildProcess::CreateEvents() {
    for (int i = 0; i < kEventCount; ++i)
        events_[static_cast<std::size_t>(i)] = std::make_unique<CIpcEvent>(prefix_ + EventSuffix(i));
}

void CChildProcess::Start(const std::vector<std::string>& commandLine, std::uint32_t hostProcessId,
                          std::uint32_t priorityClass, int threadPriority, const std::string& currentFolder,
                          const Environment& extraEnvironment) {
    // Stays false through the early returns below. Signal 0 delivers nothing and only tests the
    // host's id; EPERM still proves that the process exists.
    started_ = false;
    // The host must be a live process (its id names the link).
    if (hostProcessId == 0 || (kill(static_cast<pid_t>(hostProcessId), 0) != 0 && errno != EPERM)) return;
    if (commandLine.empty()) return;

    // The child's environment: ours, with "Prefix" and the extra variables
    // set. Ours is left unchanged.
    Environment set = extraEnvironment;
    set.emplace_back(kPrefixVariable, prefix_);
    Orv::Platform::SpawnOptions options;
    options.program = commandLine.front();
    options.arguments = commandLine;
    options.environment = Orv::Platform::EnvironmentWith(set);
    options.workingFolder = currentFolder;
    options.searchPath = true;
    const Orv::Platform::SpawnedProcess child = Orv::Platform::SpawnProcess(options);
    if (!child) {
        // With id 0, Terminate, WaitForExit and OpenProcess all return without touching a process.
        processId_ = 0;
        processHandle_ = -1;
        return;
    }
    const pid_t pid = child.pid;
    processHandle_ = child.handle;
    processId_ = static_cast<std::uint32_t>(pid);
    started_ = true;
    reaped_ = false;
    // Not privileged to raise it: the child keeps our priority.
    setpriority(PRIO_PROCESS, static_cast<id_t>(pid), NiceValueOf(priorityClass, threadPriority));
}

// Refuses events that the other side sets. The yield gives the other process a chance to run and
// notice the event promptly.
bool CChildProcess::SetEvent(int index) {
    if (index < 0 || index >= kEventCount || !IsOwnSetter(index)) return false;
    const bool ok = events_[static_cast<std::size_t>(index)]->Set();
    sched_yield();
    return ok;
}

bool CChildProcess::ResetEvent(int index) {
    if (index < 0 || index >= kEventCount || IsOwnSetter(index)) return false;
    return events_[static_cast<std::size_t>(index)]->Reset();
}

// An invalid index throws, while an event this side sets itself gives false and leaves result
// untouched. True means only that the wait ran; result tells how it ended.
bool CChildProcess::WaitEvent(int index, std::uint32_t ms, std::uint32_t& result) {
    if (index < 0 || index >= kEventCount) throw std::invalid_argument("CChildProcess: invalid event index");
    if (IsOwnSetter(index)) return false;
    result = events_[static_cast<std::size_t>(index)]->Wait(ms);
    return true;
}

bool CChildProcess::IsEventSignalled(int index, std::uint32_t ms) {
    std::uint32_t result = Orv::Platform::WAIT_FAILED;
    return WaitEvent(index, ms, result) && result == Orv::Platform::WAIT_OBJECT_0;
}

// The events stay owned by this object, so the pointer must not outlive it.
Orv::Platform::NamedEvent* CChildProcess::GetEventHandle(int index) {
    if (index < 0 || index >= kEventCount || IsOwnSetter(index)) return nullptr;
    return &events_[static_cast<std::size_t>(index)]->Handle();
}

// Must come before SendCommand, which only signals that a code is waiting. Without the lock
// nothing is written, and the caller is not told.
void CChildProcess::WriteCommand(std::int32_t code) {
    if (!host_ || !commandBuffer_->Lock()) return;
    std::uint8_t record[kCommandRecordSize] = {};
    std::memcpy(record, &code, sizeof code);
    commandBuffer_->WriteRecord(1, 1, record, sizeof record);
    commandBuffer_->Unlock();
}

std::int32_t CChildProcess::ReadCommand() {
    if (!commandBuffer_->Lock()) return CMD_UNDEFINED;
    std::uint8_t record[kCommandRecordSize] = {};
    const int ok = commandBuffer_->ReadRecord(1, 1, record, sizeof record);
    // Unlocks before the result is examined, so a failed read does not leave the buffer locked.
    commandBuffer_->Unlock();
    if (!ok) return CMD_UNDEFINED;
    std::int32_t code = 0;
    std::memcpy(&code, record, sizeof code);
    return code;
}

bool CChildProcess::SendCommand(std::uint32_t ms) {
    if (!host_) return ms == 0;
    // Clears an answer left from an earlier exchange; otherwise the wait below could end before
    // the child has read the new code.
    ResetEvent(kSettingsRead);
    SetEvent(kNewSettings);
    // A driver of ours that ends never answers: the wait watches it in short
    // slices and gives up as soon as it has ended.
    constexpr std::uint32_t kSliceMs = 10;
    const bool watch = processId_ != 0 && !reaped_;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        std::uint32_t slice = ms;
        if (watch && ms != Orv::Platform::INFINITE) {
            // Rounds up so that a remainder of 0.4 ms still waits 1 ms instead of spinning with a
            // zero slice. A timeout of 25 ms is waited in slices of about 10, 10 and 5 ms.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            slice = static_cast<std::uint32_t>(std::clamp<long long>(left.count(), 0, kSliceMs));
        } else if (watch) {
            slice = kSliceMs;
        }
        std::uint32_t result = Orv::Platform::WAIT_FAILED;
        if (!WaitEvent(kSettingsRead, slice, result) || result == Orv::Platform::WAIT_FAILED) return false;
        if (result == Orv::Platform::WAIT_OBJECT_0) break;
        // Without a child to watch, the slice was the whole timeout, so running out of time is
        // final.
        if (!watch) return false;
        if (WaitForExit(0)) {
            // It may have answered just before it ended (CMD_EXIT).
            if (!IsEventSignalled(kSettingsRead, 0)) return false;
            break;
        }
        if (ms != Orv::Platform::INFINITE && std::chrono::steady_clock::now() >= deadline) return false;
    }
    ResetEvent(kSettingsRead);
    return true;
}

// SIGKILL cannot be caught or ignored, so the blocking waitpid follows it without a timeout.
// Marking the child reaped prevents a later signal to an id the system may have reused.
bool CChildProcess::Terminate() {
    if (!host_ || processId_ == 0 || reaped_) return false;
    const pid_t pid = static_cast<pid_t>(processId_);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    reaped_ = true;
    return true;
}

std::optional<int> CChildProcess::WaitForExit(std::uint32_t ms) {
    if (!host_ || processId_ == 0) return std::nullopt;
    // waitpid reports an ended child only once, so later calls answer from the stored code.
    if (reaped_) return exitCode_;
    const pid_t pid = static_cast<pid_t>(processId_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            reaped_ = true;
            exitSignal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            exitCode_ = Orv::Platform::ExitCodeOfStatus(status);
            return exitCode_;
        }
        // A failed waitpid, for instance when the child was already collected elsewhere, ends the
        // wait without an exit code.
        if (r < 0) return std::nullopt;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return std::nullopt;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        // Polling the handle can end the pause early, and the 100 ms cap makes waitpid run again
        // regardless: with 250 ms left, one pause lasts at most 100 ms. Without a handle, the loop
        // sleeps at most 2 ms between checks.
        if (processHandle_ >= 0) {
            pollfd p{processHandle_, POLLIN, 0};
            poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, 2)));
        }
    }
}

// Refuses a reaped child, since its id may by then name another process.
int CChildProcess::OpenProcess() const {
    if (!host_ || processId_ == 0 || reaped_) return -1;
    return Orv::Platform::OpenProcessHandle(static_cast<pid_t>(processId_));
}
