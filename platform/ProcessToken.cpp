/*
 * Builds a 64-bit identity from a pid and its start time in /proc, and later tells whether that
 * same process still runs. ReadProcStat does the parsing for the three public calls that need it.
 * The token of this process is kept in an atomic after the first call and cleared in a forked
 * child, which has another pid and start time.
 */
#include "platform/ProcessToken.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Orv::Platform {
namespace {

enum class ProcState { Running, Ended, Unknown };

struct ProcInfo {
    ProcState state = ProcState::Unknown;
    std::uint64_t startTicks = 0;
    bool startRead = false;  // startTicks was read (a zombie's too)
};

// Reads the state (field 3) and start time (field 22) of /proc/<pid>/stat.
ProcInfo ReadProcStat(std::int32_t pid) noexcept {
    char path[40];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    // A missing entry means the process is gone. Other failures, such as a refused open, stay
    // Unknown so that IsProcessAlive can probe the pid in another way.
    if (fd < 0) return {errno == ENOENT || errno == ESRCH ? ProcState::Ended : ProcState::Unknown, 0};
    char buf[1024];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return {ProcState::Ended, 0};  // a process that is going away
    buf[n] = '\0';
    // The command name in parentheses may hold spaces and ')': fields follow the last ')'.
    const char* p = std::strrchr(buf, ')');
    if (!p || p[1] != ' ') return {};
    p += 2;
    ProcInfo info;
    info.state = (*p == 'Z' || *p == 'X' || *p == 'x') ? ProcState::Ended : ProcState::Running;
    // p starts on the state, field 3, and each space passed moves one field on, so after 19 spaces
    // it stands on the first digit of field 22.
    for (int field = 3; field < 22 && *p; ++p)
        if (*p == ' ') ++field;
    unsigned long long start = 0;
    if (std::sscanf(p, "%llu", &start) != 1) return {};
    info.startTicks = start;
    info.startRead = true;
    return info;
}

std::uint64_t MakeToken(std::int32_t pid, std::uint32_t start) noexcept {
    // Pid 1234 started at tick 5 gives 0x5000004D2. The pid goes through an unsigned type so that
    // no sign bits can spill into the start half.
    return (static_cast<std::uint64_t>(start) << 32) | static_cast<std::uint32_t>(pid);
}

// Cached for the lock paths; a forked child computes its own (atfork handler).
std::atomic<std::uint64_t> g_cachedToken{0};

void ForgetTokenInChild() { g_cachedToken.store(0, std::memory_order_relaxed); }

}  // namespace

std::uint64_t CurrentProcessToken() noexcept {
    const std::uint64_t cached = g_cachedToken.load(std::memory_order_relaxed);
    if (cached != 0) return cached;
    // The static registers the handler once, and before the token is cached below, so a fork after
    // that point finds the handler in place.
    static const bool registered = pthread_atfork(nullptr, nullptr, &ForgetTokenInChild) == 0;
    (void)registered;
    const auto pid = static_cast<std::int32_t>(getpid());
    const std::uint64_t token = MakeToken(pid, static_cast<std::uint32_t>(ReadProcStat(pid).startTicks));
    g_cachedToken.store(token, std::memory_order_relaxed);
    return token;
}

std::optional<std::uint64_t> ProcessStartTicks(std::int32_t pid) noexcept {
    if (pid <= 0) return std::nullopt;
    const ProcInfo info = ReadProcStat(pid);
    if (!info.startRead) return std::nullopt;
    return info.startTicks;
}

bool IsProcessAlive(std::uint64_t token) noexcept {
    const std::int32_t pid = ProcessIdOfToken(token);
    if (pid <= 0) return false;
    const ProcInfo info = ReadProcStat(pid);
    switch (info.state) {
        case ProcState::Ended: return false;
        case ProcState::Running:
            // A start half of 0 matches on the pid alone, as CurrentProcessToken leaves it 0 when
            // the start time could not be read. Otherwise only the low 32 bits are compared, since
            // the token keeps no more.
            return (token >> 32) == 0 ||
                   static_cast<std::uint32_t>(info.startTicks) == static_cast<std::uint32_t>(token >> 32);
        case ProcState::Unknown: break;
    }
    // Signal 0 delivers nothing and only checks the pid; EPERM still proves that a process is
    // there.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace Orv::Platform
