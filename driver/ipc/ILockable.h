#pragma once
// The lock operations of a shared-memory buffer or of its cross-process lock.
// Time-outs are in milliseconds; Orv::Platform::INFINITE waits without limit.

#include <cstdint>

namespace Orv {

class ILockable {
public:
    virtual ~ILockable() = default;
    // True when the exclusive lock was obtained within the time-out.
    virtual bool LockExclusive(std::uint32_t timeoutMs) = 0;
    // True when the shared lock was obtained within the time-out.
    virtual bool LockShared(std::uint32_t timeoutMs) = 0;
    // Releases whatever this object holds; false when it held nothing.
    virtual bool Unlock() = 0;
    // True while this object holds the lock, shared or exclusive.
    virtual bool IsLocked() const = 0;
};

}  // namespace Orv
