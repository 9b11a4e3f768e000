/*
 * Grants shared and exclusive holds across processes through a one-place semaphore, the room,
 * which is held by one writer or by the readers as a group. Both kinds of lock pass the turnstile
 * mutex first: a reader releases it at once, a writer keeps it until it unlocks, so readers
 * arriving behind a waiting writer stop there. The first reader takes the room and the last gives
 * it back, with the reader mutex guarding the counts in shared memory. Long waits and abandoned
 * mutexes start a repair that recounts living readers and frees a room whose holder has ended.
 */
#include "driver/ipc/InterProcessRWLock.h"

#include "platform/KernelObjects.h"
#include "platform/ProcessToken.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <system_error>

namespace {

using Orv::Platform::INFINITE;
using Orv::Platform::WAIT_ABANDONED;
using Orv::Platform::WAIT_OBJECT_0;

constexpr int kReaderSlots = 30;
// The room's holder while readers have it; no process token looks like it.
constexpr std::uint64_t kReaderGroup = 0xFFFFFFFFFFFFFFFEull;

// An abandoned mutex is owned by the waiter all the same, so it counts as obtained and must be
// released; callers check for WAIT_ABANDONED separately to start a repair.
bool Obtained(std::uint32_t waitResult) { return waitResult == WAIT_OBJECT_0 || waitResult == WAIT_ABANDONED; }

}  // namespace

// Shared between processes, so all of them must agree on this layout; the asserts below pin its
// start and its size. RepairHolding can rebuild readers from the other fields: the slot counts of
// living processes plus untracked.
struct InterProcessRWLock::SharedState {
    struct ReaderSlot {
        std::uint64_t process;  // process token, 0 when free
        std::int32_t count;     // shared holds of that process
        std::int32_t reserved;
    };
    std::atomic<std::int32_t> readers;  // offset 0: the reader count
    std::int32_t untracked;             // holds of processes that found no free slot
    ReaderSlot slots[kReaderSlots];
};
static_assert(offsetof(InterProcessRWLock::SharedState, readers) == 0);
static_assert(sizeof(InterProcessRWLock::SharedState) == 8 + 16 * kReaderSlots);

namespace {

using ReaderSlot = InterProcessRWLock::SharedState::ReaderSlot;

template <typename Object, typename Make>
Object MakeLockObject(const std::string& name, Make make) {
    try {
        return make(name);
    } catch (const std::system_error&) {
        throw std::runtime_error("Could not create lock object: " + name);
    }
}

}  // namespace

InterProcessRWLock::InterProcessRWLock(const std::string& name)
    : name_(name),
      readerMutex_(MakeLockObject<Orv::Platform::NamedMutex>(
          name + "_MUX1", [](const std::string& n) { return Orv::Platform::NamedMutex::CreateOrOpen(n); })),
      roomSemaphore_(MakeLockObject<Orv::Platform::NamedSemaphore>(
          name + "_SEM1", [](const std::string& n) { return Orv::Platform::NamedSemaphore::CreateOrOpen(n, 1, 1); })),
      turnstileMutex_(MakeLockObject<Orv::Platform::NamedMutex>(
          name + "_MUX2", [](const std::string& n) { return Orv::Platform::NamedMutex::CreateOrOpen(n); })) {
    try {
        readerCountSegment_ = Orv::Platform::NamedFileMapping::CreateOrOpen(name + "_MEM1", sizeof(SharedState));
    } catch (const std::system_error&) {
        throw std::runtime_error("Could not create shared memory: " + name + "_MEM1");
    }
    shared_ = static_cast<SharedState*>(readerCountSegment_.Data());
}

InterProcessRWLock::~InterProcessRWLock() { Unlock(); }

std::int32_t InterProcessRWLock::GetReaderCount() const { return shared_->readers.load(); }

// Makes up to three waits, each with the whole time-out, so a call with 100 ms can take about 300
// ms before it fails.
bool InterProcessRWLock::LockShared(std::uint32_t timeoutMs) {
    if (state_ != kUnlocked) return false;
    // Readers only pass through the turnstile; a writer holding it stops them here.
    const std::uint32_t turnstile = turnstileMutex_.Wait(timeoutMs);
    if (!Obtained(turnstile)) return false;
    turnstileMutex_.Release();
    if (turnstile == WAIT_ABANDONED) RepairRoom(false);  // its writer died, maybe holding the room

    const std::uint32_t readerMutex = readerMutex_.Wait(timeoutMs);
    if (!Obtained(readerMutex)) return false;
    if (readerMutex == WAIT_ABANDONED) RepairHolding();
    // Only a reader that finds the count at 0 takes the room; later ones just join the count.
    // Waiting here with the reader mutex held cannot block the writer inside, because
    // UnlockExclusive does not need that mutex.
    if (shared_->readers.load() == 0 && !WaitForRoom(timeoutMs, kReaderGroup, true)) {
        readerMutex_.Release();
        return false;
    }
    CountReader(Orv::Platform::CurrentProcessToken(), +1);
    state_ = kShared;
    readerMutex_.Release();
    return true;
}

bool InterProcessRWLock::UnlockShared() {
    if (state_ != kShared) return false;
    const std::uint32_t readerMutex = readerMutex_.Wait(INFINITE);
    if (!Obtained(readerMutex)) return false;  // count and state left as they are
    if (readerMutex == WAIT_ABANDONED) RepairHolding();
    CountReader(Orv::Platform::CurrentProcessToken(), -1);
    // Released in the group's name, because the last reader to leave need not be the one that took
    // the room.
    if (shared_->readers.load() == 0) roomSemaphore_.Release(1, nullptr, kReaderGroup);
    state_ = kUnlocked;
    readerMutex_.Release();
    return true;
}

bool InterProcessRWLock::LockExclusive(std::uint32_t timeoutMs) {
    if (state_ != kUnlocked) return false;
    const std::uint32_t turnstile = turnstileMutex_.Wait(timeoutMs);
    if (!Obtained(turnstile)) return false;
    if (turnstile == WAIT_ABANDONED) RepairRoom(false);
    if (!WaitForRoom(timeoutMs, Orv::Platform::CurrentProcessToken(), false)) {
        // The turnstile is kept on success only; keeping it after a failure would shut out later
        // readers and writers.
        turnstileMutex_.Release();
        return false;
    }
    state_ = kExclusive;
    return true;
}

bool InterProcessRWLock::UnlockExclusive() {
    if (state_ != kExclusive) return false;
    // The room is given back before the turnstile, so the next one through does not find this hold
    // still in its way.
    roomSemaphore_.Release(1, nullptr, Orv::Platform::CurrentProcessToken());
    turnstileMutex_.Release();
    state_ = kUnlocked;
    return true;
}

bool InterProcessRWLock::Unlock() {
    switch (state_) {
        case kShared: return UnlockShared();
        case kExclusive: return UnlockExclusive();
        default: return false;
    }
}

// Waits in slices of at most kRepairIntervalMs with a repair after each: a time-out of 60 ms runs
// as about 25, 25 and 10. A time-out of 0 polls, repairs, and polls again only if the repair freed
// the room. The flag says whether the caller already holds the reader mutex that the repair needs.
bool InterProcessRWLock::WaitForRoom(std::uint32_t timeoutMs, std::uint64_t holder, bool holdingReaderMutex) {
    if (roomSemaphore_.Wait(0, holder) == WAIT_OBJECT_0) return true;  // free: no clock needed
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (;;) {
        std::uint32_t slice = kRepairIntervalMs;
        if (timeoutMs != INFINITE) {
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            const auto left = elapsed >= timeoutMs ? 0u : static_cast<std::uint32_t>(timeoutMs - elapsed);
            slice = std::min(slice, left);
        }
        if (roomSemaphore_.Wait(slice, holder) == WAIT_OBJECT_0) return true;
        // Busy for a while: give back a room whose holder is gone, then go on
        // waiting (once more at once if that freed it, even for a poll).
        const bool freed = RepairRoom(holdingReaderMutex);
        if (slice == 0 || (timeoutMs != INFINITE && Clock::now() - start >= std::chrono::milliseconds(timeoutMs)))
            return freed && roomSemaphore_.Wait(0, holder) == WAIT_OBJECT_0;
    }
}

// False also when the reader mutex was busy and nothing was checked; WaitForRoom then carries on
// with its next slice, if time is left.
bool InterProcessRWLock::RepairRoom(bool holdingReaderMutex) {
    if (holdingReaderMutex) return RepairHolding();
    // The reader mutex's holder, if any, repairs by itself while it waits.
    if (!Obtained(readerMutex_.Wait(0))) return false;
    const bool freed = RepairHolding();
    readerMutex_.Release();
    return freed;
}

// The caller must hold the reader mutex. With slots of 2 holds (alive) and 1 hold (ended), readers
// goes from 3 to 2 and the group keeps the room; with the ended slot alone it goes to 0 and the
// room is released.
bool InterProcessRWLock::RepairHolding() {
    // The reader count from the live slots: a killed reader no longer counts.
    std::int32_t readers = std::max(shared_->untracked, 0);
    for (ReaderSlot& slot : shared_->slots) {
        if (slot.count > 0 && Orv::Platform::IsProcessAlive(slot.process)) {
            readers += slot.count;
        } else {
            slot = ReaderSlot{};
        }
    }
    shared_->readers.store(readers);
    bool freed = false;
    for (const std::uint64_t holder : roomSemaphore_.Holders()) {
        // A reader takes the room and is counted under the reader mutex, which is held here, so a
        // group hold with no readers counted is a leftover and not a reader just entering.
        const bool gone = holder == kReaderGroup ? readers == 0 : !Orv::Platform::IsProcessAlive(holder);
        // The release stands first in the expression so that it still runs once freed is true.
        if (gone) freed = roomSemaphore_.ReleaseHeldBy(holder) || freed;
    }
    return freed;
}

// The caller must hold the reader mutex. Lock objects of one process share a slot, so two shared
// holds there make one slot with count 2. The whole table is searched before a free slot is used,
// since the process's own slot may lie behind it.
void InterProcessRWLock::CountReader(std::uint64_t process, int delta) {
    ReaderSlot* mine = nullptr;
    ReaderSlot* free = nullptr;
    for (ReaderSlot& slot : shared_->slots) {
        if (slot.count > 0 && slot.process == process) mine = &slot;
        else if (slot.count <= 0 && !free) free = &slot;
    }
    if (delta > 0 && !mine && free) {
        *free = ReaderSlot{process, 0, 0};
        mine = free;
    }
    if (mine) {
        mine->count += delta;
        if (mine->count <= 0) *mine = ReaderSlot{};
    } else if (delta > 0 || shared_->untracked > 0) {
        shared_->untracked += delta;
    }
    // The sum is the new count. It is kept from going below 0 because LockShared takes the room
    // only when it reads exactly 0.
    if (shared_->readers.fetch_add(delta) + delta < 0) shared_->readers.store(0);
}
