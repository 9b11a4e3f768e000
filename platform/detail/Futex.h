#pragma once
// Futex waits on 32-bit words in shared memory, and millisecond deadlines on
// CLOCK_MONOTONIC: the named events and semaphores here, and the host-link
// lock of driver/ipc, which keeps its state in its own shared segment.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>

namespace Orv::Platform::detail {

static_assert(sizeof(std::atomic<std::uint32_t>) == 4 && std::atomic<std::uint32_t>::is_always_lock_free,
              "futex words are plain 32-bit words");

// An absolute CLOCK_MONOTONIC time, or none (INFINITE).
class Deadline {
public:
    static Deadline AfterMilliseconds(std::uint32_t timeoutMs);
    bool IsInfinite() const noexcept { return infinite_; }
    bool HasPassed() const noexcept;
    // For the system calls: null when infinite.
    const timespec* Get() const noexcept { return infinite_ ? nullptr : &at_; }
    // The earlier of this deadline and now + ms.
    Deadline CappedAt(std::uint32_t ms) const noexcept;

private:
    bool infinite_ = true;
    timespec at_{};
};

timespec MonotonicNow() noexcept;

enum class FutexResult { Woken, ValueChanged, TimedOut, Interrupted, Unsupported };

// Sleeps while *word == expected, until woken or the deadline passes.
FutexResult FutexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected, const Deadline& deadline) noexcept;
void FutexWakeAll(std::atomic<std::uint32_t>& word) noexcept;
// The same for a word that only this process uses: the kernel then finds
// its waiters without looking the page up.
FutexResult FutexWaitPrivate(std::atomic<std::uint32_t>& word, std::uint32_t expected,
                             const Deadline& deadline) noexcept;
void FutexWakeAllPrivate(std::atomic<std::uint32_t>& word) noexcept;
// Sleeps while every words[i] == expected[i] (at most 128), until one is woken or
// the deadline passes. Unsupported on kernels before 5.16.
FutexResult FutexWaitAny(std::atomic<std::uint32_t>* const* words, const std::uint32_t* expected,
                         std::size_t count, const Deadline& deadline) noexcept;
// Whether the kernel has the wait on several words (5.16 and later); asked
// once per process.
bool VectoredWaitsSupported() noexcept;
// From now on this process behaves as on a kernel without them (for tests
// of that path on newer kernels).
void ActAsWithoutVectoredWaits() noexcept;

}  // namespace Orv::Platform::detail
