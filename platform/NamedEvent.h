#pragma once
// Named manual-reset events shared between processes.
//
//   auto ev = NamedEvent::CreateOrOpen("00001A2C_0003_NEW_SETTINGS");  // created unsignalled
//   ev.Set();                       // releases every waiter; stays set until Reset()
//   ev.Wait(5) == WAIT_OBJECT_0     // or WAIT_TIMEOUT (258); Wait(0) polls
//   WaitForMultipleEvents({&a, &b}, 100)  // WAIT_OBJECT_0 + lowest signalled index
//   WaitForMultipleObjects({WaitHandle::Of(a), WaitHandle::OfProcess(pidfd)}, 100)
//
// A Set() releases every process and thread waiting at that moment even when
// the event is reset again before they run. The state is one 32-bit futex word
// (signalled bit and a count of sets), so there is no lost wake-up between a
// waiter's check and its sleep. Naming, lifetime and errors: platform/KernelObjects.h.

#include "platform/KernelObjects.h"
#include "platform/detail/SharedObject.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace Orv::Platform {

class NamedEvent {
public:
    NamedEvent() = default;  // no event: every operation fails
    // Opens the event, creating it unsignalled when it does not exist.
    static NamedEvent CreateOrOpen(std::string_view name, bool* created = nullptr);
    // Opens an existing event; throws (no_such_file_or_directory) when there is none.
    static NamedEvent Open(std::string_view name);

    bool IsValid() const noexcept { return object_.IsOpen(); }
    explicit operator bool() const noexcept { return IsValid(); }
    const std::string& Name() const noexcept { return object_.Name(); }
    std::int32_t OpenCount() const noexcept { return object_.OpenCount(); }

    bool Set() noexcept;
    bool Reset() noexcept;
    // WAIT_OBJECT_0 when signalled (or set during the wait), WAIT_TIMEOUT, or
    // WAIT_FAILED for an invalid event.
    std::uint32_t Wait(std::uint32_t timeoutMs) const noexcept;
    void Close() noexcept { object_.Close(); }

    struct State;  // the shared state, defined in the .cpp

private:
    friend struct WaitSlots;
    State* state() const noexcept;
    detail::SharedObject object_;
};

// One object of a wait on several: an event, or a process (a pidfd as
// platform/Spawn.h gives it), which is signalled once the process has ended.
struct WaitHandle {
    const NamedEvent* event = nullptr;
    int process = -1;
    static WaitHandle Of(const NamedEvent& ev) noexcept { return {&ev, -1}; }
    static WaitHandle OfProcess(int pidfd) noexcept { return {nullptr, pidfd}; }
};

// Waits until any of the objects (at most 64) is signalled: WAIT_OBJECT_0 +
// the lowest index signalled, WAIT_TIMEOUT, or WAIT_FAILED (an invalid event
// or descriptor, none or too many). While processes are among the objects the
// events are watched in slices of a few milliseconds, so that an ending
// process is seen within one slice.
std::uint32_t WaitForMultipleObjects(std::span<const WaitHandle> objects, std::uint32_t timeoutMs) noexcept;
inline std::uint32_t WaitForMultipleObjects(std::initializer_list<WaitHandle> objects,
                                            std::uint32_t timeoutMs) noexcept {
    return WaitForMultipleObjects(std::span<const WaitHandle>(objects.begin(), objects.size()), timeoutMs);
}

// Waits until any of the events (at most 64) is signalled: WAIT_OBJECT_0 + the
// lowest index signalled, WAIT_TIMEOUT, or WAIT_FAILED (an invalid event, none
// or too many).
std::uint32_t WaitForMultipleEvents(std::span<const NamedEvent* const> events, std::uint32_t timeoutMs) noexcept;
inline std::uint32_t WaitForMultipleEvents(std::initializer_list<const NamedEvent*> events,
                                           std::uint32_t timeoutMs) noexcept {
    return WaitForMultipleEvents(std::span<const NamedEvent* const>(events.begin(), events.size()), timeoutMs);
}

}  // namespace Orv::Platform
