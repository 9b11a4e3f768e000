#pragma once
// CIpcEvent: a named manual-reset event, created (non-signalled) or opened by
// name. A failed creation is not reported: the event is then invalid and its
// Set, Reset and Wait fail (false, WAIT_FAILED).

#include "platform/NamedEvent.h"

#include <cstdint>
#include <string>

class CIpcEvent {
public:
    explicit CIpcEvent(const std::string& name);
    CIpcEvent(const CIpcEvent&) = delete;
    CIpcEvent& operator=(const CIpcEvent&) = delete;

    const std::string& GetName() const noexcept { return name_; }
    bool IsValid() const noexcept { return event_.IsValid(); }
    // The event itself (an invalid one when creation failed).
    Orv::Platform::NamedEvent& Handle() noexcept { return event_; }

    bool Set() noexcept { return event_.Set(); }
    bool Reset() noexcept { return event_.Reset(); }
    // WAIT_OBJECT_0 (0) when signalled, WAIT_TIMEOUT (258), WAIT_FAILED.
    std::uint32_t Wait(std::uint32_t timeoutMs) const noexcept { return event_.Wait(timeoutMs); }

private:
    std::string name_;
    Orv::Platform::NamedEvent event_;
};
