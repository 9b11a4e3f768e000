#pragma once
// Named recursive mutexes shared between processes, owned by a thread.
//
//   auto m = NamedMutex::CreateOrOpen("name_MUX1");  // created not owned
//   switch (m.Wait(1000)) {       // 0 polls, INFINITE waits without limit
//     case WAIT_OBJECT_0:  ...    // owned (once more, if this thread owned it already)
//     case WAIT_ABANDONED: ...    // owned; its previous owner ended while holding it
//     case WAIT_TIMEOUT:   ...
//   }
//   m.Release();                  // false when the calling thread does not own it
//
// A process-shared robust recursive pthread mutex: when the owning thread or its
// process ends while holding it, the next wait obtains it, makes it consistent
// and answers WAIT_ABANDONED; the data it guarded may need repair. Naming,
// lifetime and errors: platform/KernelObjects.h.

#include "platform/KernelObjects.h"
#include "platform/detail/SharedObject.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Orv::Platform {

class NamedMutex {
public:
    NamedMutex() = default;  // no mutex: every operation fails
    static NamedMutex CreateOrOpen(std::string_view name, bool* created = nullptr);
    static NamedMutex Open(std::string_view name);

    bool IsValid() const noexcept { return object_.IsOpen(); }
    explicit operator bool() const noexcept { return IsValid(); }
    const std::string& Name() const noexcept { return object_.Name(); }
    std::int32_t OpenCount() const noexcept { return object_.OpenCount(); }

    // WAIT_OBJECT_0, WAIT_ABANDONED, WAIT_TIMEOUT or WAIT_FAILED.
    std::uint32_t Wait(std::uint32_t timeoutMs) noexcept;
    bool Release() noexcept;
    // Closing gives back what the calling thread still owns through this
    // handle (the memory goes away, so it cannot stay on the thread's list of
    // robust mutexes).
    void Close() noexcept;

    NamedMutex(NamedMutex&& other) noexcept;
    NamedMutex& operator=(NamedMutex&& other) noexcept;
    ~NamedMutex() { Close(); }

    struct State;  // the shared state, defined in the .cpp

private:
    State* state() const noexcept;
    detail::SharedObject object_;
    int owned_ = 0;  // successful waits not yet released, through this handle
};

}  // namespace Orv::Platform
