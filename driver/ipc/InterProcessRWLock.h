#pragma once
// The cross-process reader/writer lock of a shared-memory buffer.
//
// Any number of processes may hold it shared at once, one process holds it
// exclusive, and a writer that waits keeps newly arriving readers out, so it is
// not starved. Two named objects on the buffer's name make it up; a second
// process that uses the same name shares them:
//   name + "_MEM1"  shared state: one 64-bit state word at offset 0 that says
//                   who holds the lock, a futex word that sleepers wait on, and
//                   a holder record per lock object (its process token)
//   name + "_MUX1"  repair mutex: serialises the repairs after dead holders and
//                   the reuse of the records of ended processes
// The state word holds a bit per record for the shared holds, the writer's
// record and whether it is in or still waits for the readers to leave. Locking
// and unlocking are one atomic operation on it when nobody waits; a waiter
// spins a little, then sleeps on the futex word, and an unlock that leaves
// sleepers behind wakes them.
//
// Dead holders. A process killed inside the lock must not block the others for
// ever. Every hold in the state word names its lock object's record, and so the
// process (platform/ProcessToken.h), in the same atomic step that takes it: a
// process killed at any moment leaves either no hold or a hold that names it.
// A wait that is not granted within kRepairIntervalMs, and any lock operation
// before it gives up, takes the holds of ended processes out of the word (a dead
// writer's, waiting or in, and dead readers' shares), so a killed driver never
// hangs its host, nor the reverse, for longer than about kRepairIntervalMs
// beyond the death. There are kRecords records; a lock object that finds none
// free still works, but its holds cannot be repaired after its death.
//
// Time-outs are in milliseconds (Orv::Platform::INFINITE: no limit; 0 polls). A
// reader waits once; a writer waits for its turn among writers, then for the
// readers to leave, each wait with the whole time-out. A lock object is used by
// one thread at a time; it holds the lock at most once: a second Lock call while
// it holds the lock fails. An object inherited through fork() holds nothing in
// the child, which takes its own record when it locks.

#include "driver/ipc/ILockable.h"
#include "platform/FileMapping.h"
#include "platform/NamedMutex.h"
#include "platform/ProcessToken.h"

#include <cstdint>
#include <string>

class InterProcessRWLock : public Orv::ILockable {
public:
    static constexpr std::uint32_t kRepairIntervalMs = 25;
    static constexpr int kRecords = 48;

    // Creates or opens the two objects. Throws std::runtime_error:
    // "Could not create shared memory: <name>_MEM1" for the shared state,
    // "Could not create lock object: <name>_MUX1" for the mutex.
    explicit InterProcessRWLock(const std::string& name);
    // Releases what this object still holds and its record, then closes the objects.
    ~InterProcessRWLock() override;
    InterProcessRWLock(const InterProcessRWLock&) = delete;
    InterProcessRWLock& operator=(const InterProcessRWLock&) = delete;

    bool LockShared(std::uint32_t timeoutMs) override;
    bool LockExclusive(std::uint32_t timeoutMs) override;
    // Releases the shared or the exclusive lock by the state; false in state 0.
    bool Unlock() override;
    bool IsLocked() const override { return state_ != kUnlocked && HeldHere(); }

    // Each does nothing and returns false unless this object holds that kind.
    bool UnlockShared();
    bool UnlockExclusive();
    bool IsExclusive() const { return state_ == kExclusive && HeldHere(); }
    bool IsShared() const { return state_ == kShared && HeldHere(); }

    const std::string& GetName() const { return name_; }
    // How many lock objects, over all processes, hold the lock shared now.
    std::int32_t GetReaderCount() const;

    struct SharedState;  // layout of name + "_MEM1", in the .cpp

private:
    enum State { kUnlocked = 0, kExclusive = 1, kShared = 2 };
    struct Waiting;

    // False in a process that inherited this object through fork().
    bool HeldHere() const { return owner_ == Orv::Platform::CurrentProcessToken(); }
    void TakeRecord();
    bool LockSharedSlow(std::uint32_t timeoutMs);
    bool LockExclusiveSlow(std::uint32_t timeoutMs);
    void LeaveShared();
    bool Await(std::uint64_t word, std::uint32_t wake, Waiting& waiting);
    void WakeSleepers();
    // Takes the holds of ended processes out of the state word; true when there were any.
    bool Repair();
    bool RepairHeld();

    std::string name_;
    int state_ = kUnlocked;
    std::uint64_t owner_ = 0;       // the process that took the record; 0 before the first lock
    int record_ = -1;               // -1: none (all taken)
    std::uint64_t readerMark_ = 0;  // what a shared hold adds to the state word
    std::uint64_t writerMark_ = 0;  // the writer field that names this object
    Orv::Platform::NamedMutex repairMutex_;
    Orv::Platform::NamedFileMapping stateSegment_;
    SharedState* shared_ = nullptr;
};
