/*
 * Puts threads to sleep on 32-bit words and wakes them through raw Linux futex calls, with
 * timeouts kept as absolute monotonic times. A Deadline is computed once and passed to each wait,
 * so a caller that loops after an early return does not lengthen its total wait. The kernel sleeps
 * only if the word still holds the expected value, so a waker must change the word before it
 * wakes. Woken does not promise that the awaited condition holds: callers read their word again.
 */
#include "platform/detail/Futex.h"

#include "platform/KernelObjects.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace Orv::Platform::detail {
namespace {

constexpr long kNsPerSecond = 1000000000L;

bool Before(const timespec& a, const timespec& b) noexcept {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Example: 10.7 s plus 1500 ms gives 11 s and 1200000000 ns, which carries to 12.2 s. One carry is
// enough, since both nanosecond parts are below one second.
timespec AddMilliseconds(timespec t, std::uint32_t ms) noexcept {
    t.tv_sec += static_cast<time_t>(ms / 1000);
    t.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (t.tv_nsec >= kNsPerSecond) {
        t.tv_sec += 1;
        t.tv_nsec -= kNsPerSecond;
    }
    return t;
}

FutexResult FromErrno(long rc) noexcept {
    if (rc >= 0) return FutexResult::Woken;
    switch (errno) {
        case EAGAIN: return FutexResult::ValueChanged;
        case ETIMEDOUT: return FutexResult::TimedOut;
        case EINTR: return FutexResult::Interrupted;
        case ENOSYS: return FutexResult::Unsupported;
        default: return FutexResult::Interrupted;  // the caller re-checks its word and its deadline
    }
}

// The vectored-wait element of the kernel (linux/futex.h, 5.16).
struct WaitvElement {
    std::uint64_t val;
    std::uint64_t uaddr;
    std::uint32_t flags;
    std::uint32_t reserved;
};
constexpr std::uint32_t kFutex2SizeU32 = 0x02;
constexpr long kSysFutexWaitv = 449;

}  // namespace

timespec MonotonicNow() noexcept {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

Deadline Deadline::AfterMilliseconds(std::uint32_t timeoutMs) {
    Deadline d;
    if (timeoutMs == INFINITE) return d;
    d.infinite_ = false;
    d.at_ = AddMilliseconds(MonotonicNow(), timeoutMs);
    return d;
}

bool Deadline::HasPassed() const noexcept { return !infinite_ && !Before(MonotonicNow(), at_); }

// The result is finite even when this deadline is not: an infinite one capped at 50 ms becomes now
// + 50 ms.
Deadline Deadline::CappedAt(std::uint32_t ms) const noexcept {
    Deadline capped;
    capped.infinite_ = false;
    capped.at_ = AddMilliseconds(MonotonicNow(), ms);
    if (!infinite_ && Before(at_, capped.at_)) capped.at_ = at_;
    return capped;
}

FutexResult FutexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected, const Deadline& deadline) noexcept {
    // FUTEX_WAIT_BITSET takes an absolute CLOCK_MONOTONIC time; not private,
    // since the word is shared between processes.
    const long rc = syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_BITSET, expected,
                            deadline.Get(), nullptr, FUTEX_BITSET_MATCH_ANY);
    return FromErrno(rc);
}

void FutexWakeAll(std::atomic<std::uint32_t>& word) noexcept {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

// Pairs with FutexWakeAllPrivate. Wait and wake must both be private or both shared, or the wake
// misses the sleeper.
FutexResult FutexWaitPrivate(std::atomic<std::uint32_t>& word, std::uint32_t expected,
                             const Deadline& deadline) noexcept {
    const long rc = syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_BITSET_PRIVATE, expected,
                            deadline.Get(), nullptr, FUTEX_BITSET_MATCH_ANY);
    return FromErrno(rc);
}

void FutexWakeAllPrivate(std::atomic<std::uint32_t>& word) noexcept {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

FutexResult FutexWaitAny(std::atomic<std::uint32_t>* const* words, const std::uint32_t* expected,
                         std::size_t count, const Deadline& deadline) noexcept {
    WaitvElement elements[128];
    if (count == 0 || count > 128) {
        errno = EINVAL;
        return FutexResult::Interrupted;
    }
    for (std::size_t i = 0; i < count; ++i) {
        elements[i].val = expected[i];
        elements[i].uaddr = reinterpret_cast<std::uintptr_t>(words[i]);
        // Without the private flag, so the words may lie in memory shared between processes.
        elements[i].flags = kFutex2SizeU32;
        elements[i].reserved = 0;
    }
    const long rc = syscall(kSysFutexWaitv, elements, static_cast<unsigned>(count), 0u, deadline.Get(),
                            static_cast<int>(CLOCK_MONOTONIC));
    // The kernel returns the index of a woken word; FromErrno folds it into Woken, so the caller
    // has to look through its words itself.
    return FromErrno(rc);
}

namespace {
std::atomic<int> vectoredWaits{-1};  // -1 not asked yet, 0 no, 1 yes
}

bool VectoredWaitsSupported() noexcept {
    int known = vectoredWaits.load(std::memory_order_relaxed);
    if (known < 0) {
        // No words at all: EINVAL where the call exists, ENOSYS where not.
        const long rc = syscall(kSysFutexWaitv, nullptr, 0u, 0u, nullptr, static_cast<int>(CLOCK_MONOTONIC));
        known = rc < 0 && errno == ENOSYS ? 0 : 1;
        int expected = -1;
        // Stores the answer only while the flag is still -1. A 0 that ActAsWithoutVectoredWaits
        // put there meanwhile stays, and is what this call goes by.
        if (!vectoredWaits.compare_exchange_strong(expected, known)) known = expected;
    }
    return known == 1;
}

void ActAsWithoutVectoredWaits() noexcept { vectoredWaits.store(0); }

}  // namespace Orv::Platform::detail
