#pragma once
// Named counting semaphores shared between processes, with a maximum count.
//
//   auto s = NamedSemaphore::CreateOrOpen("name_SEM1", 1, 1);  // initial, maximum
//   s.Wait(100) == WAIT_OBJECT_0     // took one unit; or WAIT_TIMEOUT; 0 polls
//   s.Release()                      // gives one back; false past the maximum
//
// Units have no owner, as on the host link's original platform, but a waiter
// may name a holder (any non-zero 64-bit tag, e.g. CurrentProcessToken()) for
// the unit it takes. The record is made in the same step as the count changes,
// so a process killed at any moment leaves either no unit taken or a unit with
// its holder recorded; Holders() lists them and ReleaseHeldBy() gives back a
// unit whose holder is known to be gone. At most kMaxRecordedHolders units are
// recorded; further units are counted but not recorded.
//
// The count and the records live under a small robust mutex (double-buffered,
// so the last committed state survives a holder killed mid-update); waiters
// sleep on a futex word that every release bumps. Naming, lifetime and errors:
// platform/KernelObjects.h.

#include "platform/KernelObjects.h"
#include "platform/detail/SharedObject.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Orv::Platform {

class NamedSemaphore {
public:
    static constexpr std::size_t kMaxRecordedHolders = 16;

    NamedSemaphore() = default;  // no semaphore: every operation fails
    // Creates the semaphore (0 <= initial <= maximum, maximum >= 1; throws
    // errc::invalid_argument otherwise) or opens it; an existing semaphore keeps
    // its count and maximum.
    static NamedSemaphore CreateOrOpen(std::string_view name, std::int32_t initialCount, std::int32_t maximumCount,
                                       bool* created = nullptr);
    static NamedSemaphore Open(std::string_view name);

    bool IsValid() const noexcept { return object_.IsOpen(); }
    explicit operator bool() const noexcept { return IsValid(); }
    const std::string& Name() const noexcept { return object_.Name(); }
    std::int32_t OpenCount() const noexcept { return object_.OpenCount(); }

    // Takes one unit: WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED. A non-zero
    // holder is recorded for the unit.
    std::uint32_t Wait(std::uint32_t timeoutMs, std::uint64_t holder = 0) noexcept;
    // Gives back count units (count >= 1). Fails, changing nothing, when the
    // count would pass the maximum. *previousCount receives the count before.
    // Each unit given back drops a record of `holder` when there is one (else,
    // when every held unit is recorded, the oldest record).
    bool Release(std::int32_t count = 1, std::int32_t* previousCount = nullptr, std::uint64_t holder = 0) noexcept;
    // Gives back one unit recorded for holder; false when there is none.
    bool ReleaseHeldBy(std::uint64_t holder) noexcept;
    std::vector<std::uint64_t> Holders() const;
    std::int32_t Count() const noexcept;
    std::int32_t Maximum() const noexcept;
    void Close() noexcept { object_.Close(); }

    struct State;  // the shared state, defined in the .cpp

private:
    State* state() const noexcept;
    detail::SharedObject object_;
};

}  // namespace Orv::Platform
