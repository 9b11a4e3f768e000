#include "driver/ipc/ChildProcess.h"

#include "platform/KernelObjects.h"

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace Orv::HostLink {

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

int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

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
    commandBuffer_ = std::make_unique<CIpcBuffer>(prefix_ + kCommandBufferSuffix, CIpcBuffer::kWriter);
    CreateEvents();
    Start(commandLine, hostProcessId, priorityClass, threadPriority, currentFolder, extraEnvironment);
}

CChildProcess::CChildProcess(const std::string& prefix) : prefix_(prefix), host_(false) {
    CreateEvents();
    commandBuffer_ = std::make_unique<CIpcBuffer>(prefix_ + kCommandBufferSuffix, CIpcBuffer::kReader);
    started_ = true;
}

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
    started_ = false;
    // The host must be a live process (its id names the link).
    if (hostProcessId == 0 || (kill(static_cast<pid_t>(hostProcessId), 0) != 0 && errno != EPERM)) return;
    if (commandLine.empty()) return;

    // The child's environment: ours, with "Prefix" and the extra variables
    // set. Ours is left unchanged.
    Environment set = extraEnvironment;
    set.emplace_back(kPrefixVariable, prefix_);
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry(*e);
        const bool replaced = std::any_of(set.begin(), set.end(), [&](const auto& kv) {
            return entry.size() > kv.first.size() && entry.compare(0, kv.first.size(), kv.first) == 0 &&
                   entry[kv.first.size()] == '=';
        });
        if (!replaced) env.push_back(entry);
    }
    for (const auto& [key, value] : set) env.push_back(key + "=" + value);

    std::vector<char*> argv;
    for (const std::string& a : commandLine) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!currentFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, currentFolder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child starts with default signal handling and an empty mask, not
    // with whatever this process has set up.
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = 0;
    const std::string& program = commandLine.front();
    const int rc = program.find('/') == std::string::npos
                       ? posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data())
                       : posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        processId_ = 0;
        processHandle_ = -1;
        return;
    }
    processId_ = static_cast<std::uint32_t>(pid);
    processHandle_ = OpenPidFd(pid);
    started_ = true;
    reaped_ = false;
    // Not privileged to raise it: the child keeps our priority.
    setpriority(PRIO_PROCESS, static_cast<id_t>(pid), NiceValueOf(priorityClass, threadPriority));
}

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

Orv::Platform::NamedEvent* CChildProcess::GetEventHandle(int index) {
    if (index < 0 || index >= kEventCount || IsOwnSetter(index)) return nullptr;
    return &events_[static_cast<std::size_t>(index)]->Handle();
}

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
    commandBuffer_->Unlock();
    if (!ok) return CMD_UNDEFINED;
    std::int32_t code = 0;
    std::memcpy(&code, record, sizeof code);
    return code;
}

bool CChildProcess::SendCommand(std::uint32_t ms) {
    if (!host_) return ms == 0;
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
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            slice = static_cast<std::uint32_t>(std::clamp<long long>(left.count(), 0, kSliceMs));
        } else if (watch) {
            slice = kSliceMs;
        }
        std::uint32_t result = Orv::Platform::WAIT_FAILED;
        if (!WaitEvent(kSettingsRead, slice, result) || result == Orv::Platform::WAIT_FAILED) return false;
        if (result == Orv::Platform::WAIT_OBJECT_0) break;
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
    if (reaped_) return exitCode_;
    const pid_t pid = static_cast<pid_t>(processId_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            reaped_ = true;
            exitSignal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exitCode_;
        }
        if (r < 0) return std::nullopt;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return std::nullopt;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        if (processHandle_ >= 0) {
            pollfd p{processHandle_, POLLIN, 0};
            poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, 2)));
        }
    }
}

int CChildProcess::OpenProcess() const {
    if (!host_ || processId_ == 0 || reaped_) return -1;
    return OpenPidFd(static_cast<pid_t>(processId_));
}
