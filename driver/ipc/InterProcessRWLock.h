#pragma once
// The cross-process reader/writer lock of a shared-memory buffer.
//
// Any number of processes may hold it shared at once, one process holds it
// exclusive, and a writer that waits keeps newly arriving readers out, so it is
// not starved. Four named objects on the buffer's name make it up; a second
// process that uses the same name shares them:
//   name + "_MUX1"  reader mutex: guards the reader count and the holder records
//   name + "_SEM1"  room semaphore (initial 1, maximum 1): held by the writer, or
//                   on behalf of every reader from the first one's arrival to
//                   the last one's departure
//   name + "_MUX2"  turnstile mutex: a writer holds it for the whole write;
//                   readers only pass through it
//   name + "_MEM1"  shared state: the int32 reader count at offset 0, then a
//                   slot per process that holds the lock shared (its process
//                   token and how many holds)
//
// Dead holders. A process killed inside the lock must not block the others for
// ever. Mutexes whose owner died count as obtained (robust mutexes). The room
// records its holder in the same step that takes it: the writer's process token
// (platform/ProcessToken.h) or the reader group. A wait for the room that is not
// granted within kRepairIntervalMs looks at the holders: a dead writer's room is
// given back; dead readers are taken out of the count, and when no live reader
// is left the group's room is given back. A reader mutex left by a dead process
// triggers the same repair. So a killed driver never hangs its host, nor the
// reverse, for longer than about kRepairIntervalMs beyond the death.
//
// Time-outs are in milliseconds (Orv::Platform::INFINITE: no limit) and apply to
// every wait of an operation separately. A lock object is used by one thread
// (the mutexes are owned by the thread that locks); it holds the lock at most
// once: a second Lock call while it holds the lock fails.

#include "driver/ipc/ILockable.h"
#include "platform/FileMapping.h"
#include "platform/NamedMutex.h"
#include "platform/NamedSemaphore.h"

#include <cstdint>
#include <string>

class InterProcessRWLock : public Orv::ILockable {
public:
    static constexpr std::uint32_t kRepairIntervalMs = 25;

    // Creates or opens the four objects. Throws std::runtime_error:
    // "Could not create shared memory: <name>_MEM1" for the shared state,
    // "Could not create lock object: <object name>" for a mutex or the semaphore.
    explicit InterProcessRWLock(const std::string& name);
    // Releases what this object still holds, then closes the objects.
    ~InterProcessRWLock() override;
    InterProcessRWLock(const InterProcessRWLock&) = delete;
    InterProcessRWLock& operator=(const InterProcessRWLock&) = delete;

    bool LockShared(std::uint32_t timeoutMs) override;
    bool LockExclusive(std::uint32_t timeoutMs) override;
    // Releases the shared or the exclusive lock by the state; false in state 0.
    bool Unlock() override;
    bool IsLocked() const override { return state_ != kUnlocked; }

    // Each does nothing and returns false unless this object holds that kind.
    bool UnlockShared();
    bool UnlockExclusive();
    bool IsExclusive() const { return state_ == kExclusive; }
    bool IsShared() const { return state_ == kShared; }

    const std::string& GetName() const { return name_; }
    // The shared reader count (processes' shared holds), as last recorded.
    std::int32_t GetReaderCount() const;

    struct SharedState;  // layout of name + "_MEM1", in the .cpp

private:
    enum State { kUnlocked = 0, kExclusive = 1, kShared = 2 };

    bool WaitForRoom(std::uint32_t timeoutMs, std::uint64_t holder, bool holdingReaderMutex);
    // Repairs after dead holders; true when the room was given back.
    bool RepairRoom(bool holdingReaderMutex);
    bool RepairHolding();
    void CountReader(std::uint64_t process, int delta);

    std::string name_;
    int state_ = kUnlocked;
    Orv::Platform::NamedMutex readerMutex_;
    Orv::Platform::NamedSemaphore roomSemaphore_;
    Orv::Platform::NamedMutex turnstileMutex_;
    Orv::Platform::NamedFileMapping readerCountSegment_;
    SharedState* shared_ = nullptr;
};
