#pragma once
// Scope guards over an Orv::ILockable: take the lock on construction and, when
// they got it, release it on destruction. A guard whose attempt failed (time-out)
// releases nothing.
//
//   Orv::SharedLockGuard guard(buffer, 1000);
//   if (!guard.IsAcquired()) return false;

#include "driver/ipc/ILockable.h"
#include "platform/KernelObjects.h"

#include <cstdint>

namespace Orv {

class SharedLockGuard {
public:
    explicit SharedLockGuard(ILockable& lock, std::uint32_t timeoutMs = Platform::INFINITE)
        : lock_(lock), acquired_(lock.LockShared(timeoutMs)) {}
    virtual ~SharedLockGuard() {
        if (acquired_) lock_.Unlock();
    }
    SharedLockGuard(const SharedLockGuard&) = delete;
    SharedLockGuard& operator=(const SharedLockGuard&) = delete;
    bool IsAcquired() const noexcept { return acquired_; }

private:
    ILockable& lock_;
    bool acquired_;
};

class ExclusiveLockGuard {
public:
    explicit ExclusiveLockGuard(ILockable& lock, std::uint32_t timeoutMs = Platform::INFINITE)
        : lock_(lock), acquired_(lock.LockExclusive(timeoutMs)) {}
    virtual ~ExclusiveLockGuard() {
        if (acquired_) lock_.Unlock();
    }
    ExclusiveLockGuard(const ExclusiveLockGuard&) = delete;
    ExclusiveLockGuard& operator=(const ExclusiveLockGuard&) = delete;
    bool IsAcquired() const noexcept { return acquired_; }

private:
    ILockable& lock_;
    bool acquired_;
};

}  // namespace Orv
