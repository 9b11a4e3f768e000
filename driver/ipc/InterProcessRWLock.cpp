#include "driver/ipc/InterProcessRWLock.h"

#include "platform/KernelObjects.h"
#include "platform/detail/Futex.h"

#include <atomic>
#include <bit>
#include <cstddef>
#include <stdexcept>
#include <system_error>

namespace {

using Orv::Platform::INFINITE;
using Orv::Platform::WAIT_ABANDONED;
using Orv::Platform::WAIT_OBJECT_0;
namespace detail = Orv::Platform::detail;

constexpr int kRecords = InterProcessRWLock::kRecords;

// The state word:
//   bits 0-47   one per record: that record's lock object holds the lock shared
//   bits 48-53  the writer: its record + 1, kUnrecordedWriter for an object
//               without a record, 0 for none
//   bit 54      the writer is in; without it the writer waits for the readers
//               to leave and keeps new ones out
//   bit 55      someone sleeps on the wake word (may be left over: an unlock
//               that sees it wakes once too often, never too rarely)
//   bits 56-63  shared holds of objects without a record
constexpr std::uint64_t kRecordReaders = (std::uint64_t{1} << kRecords) - 1;
constexpr int kWriterShift = 48;
constexpr std::uint64_t kWriterMask = std::uint64_t{0x3F} << kWriterShift;
constexpr std::uint64_t kUnrecordedWriter = 0x3F;
constexpr std::uint64_t kWriterIn = std::uint64_t{1} << 54;
constexpr std::uint64_t kSleepers = std::uint64_t{1} << 55;
constexpr int kUnrecordedShift = 56;
constexpr std::uint64_t kUnrecordedReader = std::uint64_t{1} << kUnrecordedShift;
constexpr std::uint64_t kUnrecordedMask = std::uint64_t{0xFF} << kUnrecordedShift;
constexpr std::uint64_t kReaders = kRecordReaders | kUnrecordedMask;
static_assert(kRecords == kWriterShift && kRecords + 1 < static_cast<int>(kUnrecordedWriter));

// Looks at the word this many times before sleeping: most holds last less than
// a system call.
constexpr int kSpins = 100;

bool Obtained(std::uint32_t waitResult) { return waitResult == WAIT_OBJECT_0 || waitResult == WAIT_ABANDONED; }

// A record's process has ended (a free record, 0, has no holds to take back).
bool Gone(std::uint64_t token) { return token != 0 && !Orv::Platform::IsProcessAlive(token); }

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

}  // namespace

struct InterProcessRWLock::SharedState {
    std::atomic<std::uint64_t> word;   // offset 0: the state word
    std::atomic<std::uint32_t> wake;   // futex word, bumped by every wake
    std::uint32_t reserved[13];
    // Offset 64, away from the word: the process token of each record's lock
    // object, 0 when free. Taken and given back by the object itself; the record
    // of an ended process is reused under the repair mutex only.
    std::atomic<std::uint64_t> holders[kRecords];
};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "the state word is a plain 64-bit word");
static_assert(offsetof(InterProcessRWLock::SharedState, word) == 0);
static_assert(offsetof(InterProcessRWLock::SharedState, wake) == 8);
static_assert(offsetof(InterProcessRWLock::SharedState, holders) == 64);
static_assert(sizeof(InterProcessRWLock::SharedState) == 64 + 8 * kRecords);

// One wait of a lock operation: a few looks at the word, then sleeps of at most
// kRepairIntervalMs, with a look for dead holders after each interval and once
// more before giving up.
struct InterProcessRWLock::Waiting {
    explicit Waiting(std::uint32_t ms) : timeoutMs(ms), deadline(detail::Deadline::AfterMilliseconds(ms)) {}
    std::uint32_t timeoutMs;
    detail::Deadline deadline;
    detail::Deadline repairAt;
    int spins = 0;
    bool sleeping = false;
    bool lastRepair = false;
};

InterProcessRWLock::InterProcessRWLock(const std::string& name) : name_(name) {
    try {
        repairMutex_ = Orv::Platform::NamedMutex::CreateOrOpen(name + "_MUX1");
    } catch (const std::system_error&) {
        throw std::runtime_error("Could not create lock object: " + name + "_MUX1");
    }
    try {
        stateSegment_ = Orv::Platform::NamedFileMapping::CreateOrOpen(name + "_MEM1", sizeof(SharedState));
    } catch (const std::system_error&) {
        throw std::runtime_error("Could not create shared memory: " + name + "_MEM1");
    }
    shared_ = static_cast<SharedState*>(stateSegment_.Data());
}

InterProcessRWLock::~InterProcessRWLock() {
    Unlock();
    if (record_ >= 0 && HeldHere()) shared_->holders[record_].store(0);
}

std::int32_t InterProcessRWLock::GetReaderCount() const {
    const std::uint64_t word = shared_->word.load();
    return std::popcount(word & kRecordReaders) + static_cast<std::int32_t>(word >> kUnrecordedShift);
}

void InterProcessRWLock::TakeRecord() {
    // In a child of fork() the state and the record are the parent's.
    state_ = kUnlocked;
    owner_ = Orv::Platform::CurrentProcessToken();
    record_ = -1;
    readerMark_ = kUnrecordedReader;
    writerMark_ = kUnrecordedWriter << kWriterShift;
    auto use = [this](int record) {
        record_ = record;
        readerMark_ = std::uint64_t{1} << record;
        writerMark_ = static_cast<std::uint64_t>(record + 1) << kWriterShift;
    };
    std::atomic<std::uint64_t>* holders = shared_->holders;
    for (int i = 0; i < kRecords; ++i) {
        std::uint64_t free = 0;
        if (holders[i].compare_exchange_strong(free, owner_)) return use(i);
    }
    // All taken: reuse the record of an ended process, once its holds are out.
    if (!Obtained(repairMutex_.Wait(kRepairIntervalMs))) return;
    const bool freed = RepairHeld();
    const std::uint64_t word = shared_->word.load();
    for (int i = 0; i < kRecords && record_ < 0; ++i) {
        std::uint64_t token = holders[i].load();
        const bool held = (word & (std::uint64_t{1} << i)) != 0 ||
                          (word & kWriterMask) == static_cast<std::uint64_t>(i + 1) << kWriterShift;
        if (!held && Gone(token) && holders[i].compare_exchange_strong(token, owner_)) use(i);
    }
    repairMutex_.Release();
    if (freed) WakeSleepers();
}

bool InterProcessRWLock::LockShared(std::uint32_t timeoutMs) {
    if (!HeldHere()) TakeRecord();
    if (state_ != kUnlocked) return false;
    if (record_ >= 0) {
        // The record's bit is clear while this object holds nothing: adding sets it.
        const std::uint64_t before = shared_->word.fetch_add(readerMark_, std::memory_order_acquire);
        if ((before & kWriterMask) == 0) {
            state_ = kShared;
            return true;
        }
        LeaveShared();  // a writer is in or waits: step back out
    }
    return LockSharedSlow(timeoutMs);
}

bool InterProcessRWLock::LockSharedSlow(std::uint32_t timeoutMs) {
    std::atomic<std::uint64_t>& word = shared_->word;
    Waiting waiting(timeoutMs);
    for (;;) {
        const std::uint32_t wake = shared_->wake.load();
        std::uint64_t w = word.load();
        const bool room = record_ >= 0 || (w & kUnrecordedMask) != kUnrecordedMask;
        if ((w & kWriterMask) == 0 && room) {
            if (word.compare_exchange_weak(w, w + readerMark_)) {
                state_ = kShared;
                return true;
            }
            continue;
        }
        if (!Await(w, wake, waiting)) return false;
    }
}

void InterProcessRWLock::LeaveShared() {
    const std::uint64_t before = shared_->word.fetch_sub(readerMark_, std::memory_order_release);
    // The last reader out lets a waiting writer in; nobody else waits for
    // readers to leave (readers and other writers wait for the writer).
    const bool writerWaits = (before & kWriterMask) != 0 && (before & kWriterIn) == 0;
    if (writerWaits && (before & kSleepers) != 0 && ((before - readerMark_) & kReaders) == 0) WakeSleepers();
}

bool InterProcessRWLock::UnlockShared() {
    if (state_ != kShared) return false;
    if (!HeldHere()) {
        state_ = kUnlocked;  // the parent's hold, not this child's
        return false;
    }
    LeaveShared();
    state_ = kUnlocked;
    return true;
}

bool InterProcessRWLock::LockExclusive(std::uint32_t timeoutMs) {
    if (!HeldHere()) TakeRecord();
    if (state_ != kUnlocked) return false;
    std::atomic<std::uint64_t>& word = shared_->word;
    std::uint64_t w = word.load(std::memory_order_relaxed);
    if ((w & (kReaders | kWriterMask)) == 0 &&
        word.compare_exchange_strong(w, w | writerMark_ | kWriterIn, std::memory_order_acquire,
                                     std::memory_order_relaxed)) {
        state_ = kExclusive;
        return true;
    }
    return LockExclusiveSlow(timeoutMs);
}

bool InterProcessRWLock::LockExclusiveSlow(std::uint32_t timeoutMs) {
    std::atomic<std::uint64_t>& word = shared_->word;
    // First the writer's place, in or waiting for the readers to leave; a poll
    // does not wait for readers, so it never takes the place without getting in.
    {
        Waiting waiting(timeoutMs);
        for (;;) {
            const std::uint32_t wake = shared_->wake.load();
            std::uint64_t w = word.load();
            if ((w & kWriterMask) == 0 && ((w & kReaders) == 0 || timeoutMs != 0)) {
                const std::uint64_t in = (w & kReaders) == 0 ? kWriterIn : 0;
                if (word.compare_exchange_weak(w, w | writerMark_ | in)) {
                    if (in == 0) break;
                    state_ = kExclusive;
                    return true;
                }
                continue;
            }
            if (!Await(w, wake, waiting)) return false;
        }
    }
    // Then the readers' leaving, the time-out afresh.
    Waiting waiting(timeoutMs);
    for (;;) {
        const std::uint32_t wake = shared_->wake.load();
        std::uint64_t w = word.load();
        if ((w & kReaders) == 0) {
            if (word.compare_exchange_weak(w, w | kWriterIn)) {
                state_ = kExclusive;
                return true;
            }
            continue;
        }
        if (!Await(w, wake, waiting)) {
            // Give the place up: the readers it kept out go on.
            if ((word.fetch_sub(writerMark_) & kSleepers) != 0) WakeSleepers();
            return false;
        }
    }
}

bool InterProcessRWLock::UnlockExclusive() {
    if (state_ != kExclusive) return false;
    if (!HeldHere()) {
        state_ = kUnlocked;
        return false;
    }
    const std::uint64_t before = shared_->word.fetch_sub(writerMark_ | kWriterIn, std::memory_order_release);
    state_ = kUnlocked;
    if ((before & kSleepers) != 0) WakeSleepers();
    return true;
}

bool InterProcessRWLock::Unlock() {
    switch (state_) {
        case kShared: return UnlockShared();
        case kExclusive: return UnlockExclusive();
        default: return false;
    }
}

bool InterProcessRWLock::Await(std::uint64_t w, std::uint32_t wake, Waiting& waiting) {
    if (waiting.timeoutMs != 0 && waiting.spins < kSpins) {
        ++waiting.spins;
        CpuRelax();
        return true;
    }
    if (waiting.deadline.HasPassed()) {
        // Before giving up, once: holders that are gone may be what is in the way.
        if (waiting.lastRepair) return false;
        waiting.lastRepair = true;
        return Repair();
    }
    // Say that someone sleeps, in the state the decision to sleep was made on.
    if ((w & kSleepers) == 0 && !shared_->word.compare_exchange_strong(w, w | kSleepers)) return true;
    if (!waiting.sleeping) {
        waiting.sleeping = true;
        waiting.repairAt = detail::Deadline::AfterMilliseconds(kRepairIntervalMs);
    }
    // An unlock after the word was read has bumped `wake` already, or wakes us.
    detail::FutexWait(shared_->wake, wake, waiting.deadline.CappedAt(kRepairIntervalMs));
    if (waiting.repairAt.HasPassed()) {
        Repair();
        waiting.repairAt = detail::Deadline::AfterMilliseconds(kRepairIntervalMs);
    }
    return true;
}

void InterProcessRWLock::WakeSleepers() {
    shared_->word.fetch_and(~kSleepers);
    shared_->wake.fetch_add(1);
    detail::FutexWakeAll(shared_->wake);
}

bool InterProcessRWLock::Repair() {
    // Another process that repairs now does it for us.
    if (!Obtained(repairMutex_.Wait(0))) return false;
    const bool freed = RepairHeld();
    repairMutex_.Release();
    if (freed) WakeSleepers();
    return freed;
}

bool InterProcessRWLock::RepairHeld() {
    // Only a record's own object sets or clears its holds, and a record of an
    // ended process is reused only under the repair mutex, which we hold: a
    // hold that names an ended process stays exactly as it is until we take it.
    std::atomic<std::uint64_t>& word = shared_->word;
    const std::uint64_t w = word.load();
    std::uint64_t dead = 0;
    for (std::uint64_t bits = w & kRecordReaders; bits != 0; bits &= bits - 1) {
        const int record = std::countr_zero(bits);
        if (Gone(shared_->holders[record].load())) dead |= std::uint64_t{1} << record;
    }
    const std::uint64_t writer = (w & kWriterMask) >> kWriterShift;
    if (writer != 0 && writer != kUnrecordedWriter && Gone(shared_->holders[writer - 1].load()))
        dead |= kWriterMask | kWriterIn;
    if (dead == 0) return false;
    word.fetch_and(~dead);
    return true;
}
