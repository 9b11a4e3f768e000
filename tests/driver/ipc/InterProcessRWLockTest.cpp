// The cross-process reader/writer lock, across real processes.

#include "driver/ipc/InterProcessRWLock.h"
#include "driver/ipc/LockGuards.h"
#include "platform/NamedMutex.h"
#include "tests/platform/CrossProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Orv::Platform::INFINITE;
using Orv::Platform::NamedMutex;
using Orv::Platform::WAIT_OBJECT_0;
using OrvTest::ForkChild;
using OrvTest::UniqueName;
using OrvTest::WaitChild;
using OrvTest::WaitUntil;

constexpr std::uint32_t kLongWait = 20000;  // "must happen" waits
using Clock = std::chrono::steady_clock;

struct Shared {
    std::atomic<int> stage{0};
    std::atomic<int> order{0};
    std::atomic<int> writerTurn{0};
    std::atomic<int> readerTurn{0};
    std::atomic<int> readersSeen{0};
    std::atomic<bool> release{false};
};

// True while a new reader cannot get in at once: a writer is in or waits.
bool ReadersKeptOut(const std::string& name) {
    InterProcessRWLock probe(name);
    if (!probe.LockShared(0)) return true;
    probe.Unlock();
    return false;
}

// True when nobody holds the lock, and one exclusive hold keeps everyone else
// out (a repair that gave back too much would let a second one in).
bool IsFreeAndExclusive(const std::string& name) {
    InterProcessRWLock probe(name);
    InterProcessRWLock other(name);
    if (probe.GetReaderCount() != 0 || !probe.LockExclusive(0)) return false;
    const bool excludes = !other.LockShared(0) && !other.LockExclusive(0);
    return probe.Unlock() && excludes;
}

enum class Hold { Shared, Exclusive };

// A child that takes the lock, says so and waits to be killed.
pid_t StartHolder(const std::string& name, Hold hold, Shared& shared) {
    return ForkChild([&name, hold, &shared] {
        InterProcessRWLock lock(name);
        if (!(hold == Hold::Shared ? lock.LockShared(kLongWait) : lock.LockExclusive(kLongWait))) return 1;
        shared.stage = 1;
        pause();
        return 0;
    });
}

TEST(InterProcessRWLock, TwoProcessesHoldItSharedAtOnce) {
    OrvTest::Watchdog watchdog;
    const std::string name = UniqueName();
    InterProcessRWLock lock(name);
    OrvTest::Scratch<Shared> shared;
    ASSERT_TRUE(lock.LockShared(1000));
    EXPECT_TRUE(lock.IsShared());
    EXPECT_EQ(lock.GetReaderCount(), 1);
    const pid_t child = ForkChild([&] {
        InterProcessRWLock mine(name);
        if (!mine.LockShared(1000)) return 1;
        shared->readersSeen = mine.GetReaderCount();
        shared->stage = 1;
        while (!shared->release) std::this_thread::sleep_for(1ms);
        return mine.Unlock() ? 0 : 2;
    });
    ASSERT_TRUE(WaitUntil([&] { return shared->stage == 1; }));
    EXPECT_EQ(shared->readersSeen.load(), 2);
    EXPECT_EQ(lock.GetReaderCount(), 2);
    shared->release = true;
    EXPECT_EQ(WaitChild(child), 0);
    EXPECT_EQ(lock.GetReaderCount(), 1);
    EXPECT_TRUE(lock.Unlock());
    EXPECT_EQ(lock.GetReaderCount(), 0);
    EXPECT_TRUE(IsFreeAndExclusive(name));
}

// A writer that asks while a reader holds the lock waits; a reader that asks
// after it waits behind it, although the room is held by readers.
TEST(InterProcessRWLock, AWaitingWriterKeepsLaterReadersBehindIt) {
    OrvTest::Watchdog watchdog;
    const std::string name = UniqueName();
    InterProcessRWLock lock(name);
    OrvTest::Scratch<Shared> shared;
    ASSERT_TRUE(lock.LockShared(1000));

    const pid_t writer = ForkChild([&] {
        InterProcessRWLock mine(name);
        if (!mine.LockExclusive(kLongWait)) return 1;
        shared->writerTurn = ++shared->order;
        std::this_thread::sleep_for(100ms);
        return mine.Unlock() ? 0 : 2;
    });
    ASSERT_TRUE(WaitUntil([&] { return ReadersKeptOut(name); }));  // it waits for the reader to leave
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(shared->writerTurn.load(), 0);

    const pid_t reader = ForkChild([&] {
        InterProcessRWLock mine(name);
        shared->stage = 1;
        if (!mine.LockShared(kLongWait)) return 1;
        shared->readerTurn = ++shared->order;
        return mine.Unlock() ? 0 : 2;
    });
    ASSERT_TRUE(WaitUntil([&] { return shared->stage == 1; }));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(shared->readerTurn.load(), 0);  // kept out by the waiting writer
    EXPECT_EQ(lock.GetReaderCount(), 1);

    EXPECT_TRUE(lock.Unlock());
    EXPECT_EQ(WaitChild(writer), 0);
    EXPECT_EQ(WaitChild(reader), 0);
    EXPECT_EQ(shared->writerTurn.load(), 1);
    EXPECT_EQ(shared->readerTurn.load(), 2);
    EXPECT_EQ(lock.GetReaderCount(), 0);
    EXPECT_TRUE(IsFreeAndExclusive(name));
}

TEST(InterProcessRWLock, ATimedExclusiveLockOnASharedLockFailsAndLeavesTheTurnstileFree) {
    OrvTest::Watchdog watchdog;
    const std::string name = UniqueName();
    InterProcessRWLock lock(name);
    ASSERT_TRUE(lock.LockShared(1000));
    const pid_t child = ForkChild([&] {
        InterProcessRWLock mine(name);
        auto start = Clock::now();
        if (mine.LockExclusive(0)) return 1;
        if (Clock::now() - start > 5s) return 2;
        start = Clock::now();
        if (mine.LockExclusive(200)) return 3;
        const auto took = Clock::now() - start;
        if (took < 190ms || took > 10s) return 4;
        if (mine.IsLocked() || ReadersKeptOut(name)) return 5;
        // A reader still gets in at once.
        if (!mine.LockShared(0) || mine.GetReaderCount() != 2) return 6;
        return mine.Unlock() ? 0 : 7;
    });
    EXPECT_EQ(WaitChild(child), 0);
    EXPECT_EQ(lock.GetReaderCount(), 1);
    EXPECT_TRUE(lock.Unlock());
    EXPECT_TRUE(IsFreeAndExclusive(name));
}

TEST(InterProcessRWLock, TheFirstReadersTimeOutOnABusyRoomLeavesTheCountAtZero) {
    OrvTest::Watchdog watchdog;
    const std::string name = UniqueName();
    InterProcessRWLock lock(name);
    OrvTest::Scratch<Shared> shared;
    // A live process holds the lock exclusive.
    const pid_t holder = ForkChild([&] {
        InterProcessRWLock mine(name);
        if (!mine.LockExclusive(0)) return 1;
        shared->stage = 1;
        while (!shared->release) std::this_thread::sleep_for(1ms);
        return mine.Unlock() ? 0 : 2;
    });
    ASSERT_TRUE(WaitUntil([&] { return shared->stage == 1; }));
    const auto start = Clock::now();
    EXPECT_FALSE(lock.LockShared(150));
    EXPECT_GE(Clock::now() - start, 140ms);
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_EQ(lock.GetReaderCount(), 0);
    EXPECT_FALSE(lock.LockShared(0));
    EXPECT_EQ(lock.GetReaderCount(), 0);
    shared->release = true;
    EXPECT_EQ(WaitChild(holder), 0);
    EXPECT_TRUE(lock.LockShared(kLongWait));
    EXPECT_EQ(lock.GetReaderCount(), 1);
    EXPECT_TRUE(lock.Unlock());
}

// A writer that gives up waiting for a reader lets in at once the readers it
// kept out, long before their own time-outs.
TEST(InterProcessRWLock, AWriterThatGivesUpLetsTheReadersItKeptOutIn) {
    OrvTest::Watchdog watchdog;
    const std::string name = UniqueName();
    InterProcessRWLock lock(name);
    OrvTest::Scratch<Shared> shared;
    ASSERT_TRUE(lock.LockShared(1000));
    const pid_t writer = ForkChild([&] {
        InterProcessRWLock mine(name);
        return mine.LockExclusive(300) ? 1 : 0;
    });
    ASSERT_TRUE(WaitUntil([&] { return ReadersKeptOut(name); }));
    const pid_t reader = ForkChild([&] {
        InterProcessRWLock mine(name);
        if (!mine.LockShared(kLongWait)) return 1;
        shared->readersSeen = mine.GetReaderCount();
        return mine.Unlock() ? 0 : 2;
    });
    const auto start = Clock::now();
    EXPECT_EQ(WaitChild(writer), 0);  // timed out
    EXPECT_EQ(WaitChild(reader), 0);
    EXPECT_LT(Clock::now() - start, 10s);
    EXPECT_EQ(shared->readersSeen.load(), 2);
    EXPECT_TRUE(lock.Unlock());
    EXPECT_TRUE(IsFreeAndExclusive(name));
}

TEST(InterProcessRWLock, UnlockWithoutAHoldAndSecondLocksChangeNothing) {
    const std::string name = UniqueName();
    InterProcessRWLock lock(name);
    EXPECT_FALSE(lock.Unlock());
    EXPECT_FALSE(lock.UnlockShared());
    EXPECT_FALSE(lock.UnlockExclusive());
    ASSERT_TRUE(lock.LockExclusive(0));
    EXPECT_TRUE(lock.IsExclusive());
    EXPECT_FALSE(lock.LockShared(0));     // holds it already
    EXPECT_FALSE(lock.LockExclusive(0));
    EXPECT_FALSE(lock.UnlockShared());    // not what it holds
    EXPECT_TRUE(lock.IsExclusive());
    EXPECT_TRUE(lock.Unlock());
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_TRUE(IsFreeAndExclusive(name));
    EXPECT_EQ(lock.GetReaderCount(), 0);
}

TEST(LockGuards, ReleaseWhatTheyGotAndNothingWhenTheyFailed) {
    const std::string name = UniqueName();
    InterProcessRWLock lock(name);
    {
        Orv::ExclusiveLockGuard guard(lock, 0);
        ASSERT_TRUE(guard.IsAcquired());
        EXPECT_TRUE(lock.IsExclusive());
        // Another thread (the mutexes are per thread) cannot get it: its guards fail.
        std::thread other([&] {
            InterProcessRWLock mine(name);
            {
                Orv::SharedLockGuard shared(mine, 50);
                EXPECT_FALSE(shared.IsAcquired());
                Orv::ExclusiveLockGuard exclusive(mine, 0);
                EXPECT_FALSE(exclusive.IsAcquired());
            }
            EXPECT_FALSE(mine.IsLocked());
        });
        other.join();
        EXPECT_TRUE(lock.IsExclusive());  // untouched by the failed guards
    }
    EXPECT_FALSE(lock.IsLocked());
    {
        Orv::SharedLockGuard guard(lock);
        EXPECT_TRUE(guard.IsAcquired());
        EXPECT_EQ(lock.GetReaderCount(), 1);
    }
    EXPECT_EQ(lock.GetReaderCount(), 0);
    EXPECT_TRUE(IsFreeAndExclusive(name));
}

// kill -9 of a holder: the other process's next lock succeeds within a bounded time.
struct KillCase {
    const char* label;
    Hold killed;
    Hold next;
    bool reap;  // a killed child not yet reaped is a zombie
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.label; }

class KilledHolder : public ::testing::TestWithParam<KillCase> {};

TEST_P(KilledHolder, DoesNotBlockTheNextLock) {
    OrvTest::Watchdog watchdog;
    const KillCase& c = GetParam();
    const std::string name = UniqueName();
    InterProcessRWLock lock(name);
    OrvTest::Scratch<Shared> shared;
    const pid_t holder = StartHolder(name, c.killed, *shared);
    ASSERT_TRUE(WaitUntil([&] { return shared->stage == 1; }));
    OrvTest::KillChild(holder, c.reap);

    const auto start = Clock::now();
    const bool got = c.next == Hold::Shared ? lock.LockShared(kLongWait) : lock.LockExclusive(kLongWait);
    EXPECT_TRUE(got);
    EXPECT_LT(Clock::now() - start, 10s);
    EXPECT_EQ(lock.GetReaderCount(), c.next == Hold::Shared ? 1 : 0);
    EXPECT_TRUE(lock.Unlock());
    // Repaired, not over-released: the lock works both ways and the room has one unit.
    EXPECT_TRUE(lock.LockExclusive(1000));
    EXPECT_TRUE(lock.Unlock());
    EXPECT_TRUE(lock.LockShared(1000));
    EXPECT_TRUE(lock.Unlock());
    EXPECT_TRUE(IsFreeAndExclusive(name));
    EXPECT_EQ(lock.GetReaderCount(), 0);
    if (!c.reap) waitpid(holder, nullptr, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kill9, KilledHolder,
    ::testing::Values(KillCase{"WriterThenWriter", Hold::Exclusive, Hold::Exclusive, true},
                      KillCase{"WriterThenReader", Hold::Exclusive, Hold::Shared, true},
                      KillCase{"ReaderThenWriter", Hold::Shared, Hold::Exclusive, true},
                      KillCase{"ZombieWriterThenReader", Hold::Exclusive, Hold::Shared, false},
                      KillCase{"ZombieReaderThenWriter", Hold::Shared, Hold::Exclusive, false}),
    [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.label); });

// A reader killed inside its section while a writer waits: the writer gets in,
// and so do the readers queued behind it.
TEST(InterProcessRWLock, AReaderKilledWhileAWriterWaitsReleasesBoth) {
    OrvTest::Watchdog watchdog;
    const std::string name = UniqueName();
    InterProcessRWLock lock(name);
    OrvTest::Scratch<Shared> shared;
    const pid_t reader = StartHolder(name, Hold::Shared, *shared);
    ASSERT_TRUE(WaitUntil([&] { return shared->stage == 1; }));
    const pid_t writer = ForkChild([&] {
        InterProcessRWLock mine(name);
        if (!mine.LockExclusive(kLongWait)) return 1;
        shared->writerTurn = ++shared->order;
        return mine.Unlock() ? 0 : 2;
    });
    ASSERT_TRUE(WaitUntil([&] { return ReadersKeptOut(name); }));
    std::atomic<bool> got{false};
    std::thread later([&] { got = lock.LockShared(kLongWait); });  // queues behind the writer
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(shared->writerTurn.load(), 0);
    OrvTest::KillChild(reader);
    EXPECT_EQ(WaitChild(writer), 0);
    later.join();
    EXPECT_TRUE(got.load());
    EXPECT_EQ(shared->writerTurn.load(), 1);
    EXPECT_EQ(lock.GetReaderCount(), 1);
    EXPECT_TRUE(lock.Unlock());
    EXPECT_EQ(lock.GetReaderCount(), 0);
    EXPECT_TRUE(IsFreeAndExclusive(name));
}

// A writer killed while it waited for a reader to leave keeps no reader out
// for long; the lock works both ways afterwards.
TEST(InterProcessRWLock, AWriterKilledWhileItWaitsLetsReadersIn) {
    OrvTest::Watchdog watchdog;
    const std::string name = UniqueName();
    InterProcessRWLock lock(name);
    ASSERT_TRUE(lock.LockShared(1000));
    const pid_t writer = ForkChild([&] {
        InterProcessRWLock mine(name);
        mine.LockExclusive(INFINITE);
        return 1;
    });
    ASSERT_TRUE(WaitUntil([&] { return ReadersKeptOut(name); }));
    OrvTest::KillChild(writer);
    InterProcessRWLock reader(name);
    const auto start = Clock::now();
    EXPECT_TRUE(reader.LockShared(kLongWait));
    EXPECT_LT(Clock::now() - start, 10s);
    EXPECT_EQ(lock.GetReaderCount(), 2);
    EXPECT_TRUE(reader.Unlock());
    EXPECT_TRUE(lock.Unlock());
    EXPECT_TRUE(IsFreeAndExclusive(name));
}

// A reader killed while it waited behind a writer, the writer killed inside,
// and a process killed while it held the repair mutex: the next writer gets in,
// and the lock works both ways afterwards.
TEST(InterProcessRWLock, AnAbandonedRepairMutexAndADeadWriterAreRepaired) {
    OrvTest::Watchdog watchdog;
    const std::string name = UniqueName();
    InterProcessRWLock lock(name);
    OrvTest::Scratch<Shared> shared;
    const pid_t writer = StartHolder(name, Hold::Exclusive, *shared);
    ASSERT_TRUE(WaitUntil([&] { return shared->stage == 1; }));
    const pid_t reader = ForkChild([&] {
        InterProcessRWLock mine(name);
        shared->stage = 2;
        mine.LockShared(INFINITE);
        return 1;
    });
    ASSERT_TRUE(WaitUntil([&] { return shared->stage == 2; }));
    std::this_thread::sleep_for(50ms);  // asleep behind the writer by now
    const pid_t repairer = ForkChild([&] {
        auto m = NamedMutex::Open(name + "_MUX1");
        if (m.Wait(0) != WAIT_OBJECT_0) return 1;
        shared->stage = 3;
        pause();
        return 0;
    });
    ASSERT_TRUE(WaitUntil([&] { return shared->stage == 3; }));
    OrvTest::KillChild(reader);
    OrvTest::KillChild(writer);
    OrvTest::KillChild(repairer);
    const auto start = Clock::now();
    EXPECT_TRUE(lock.LockExclusive(kLongWait));
    EXPECT_LT(Clock::now() - start, 10s);
    EXPECT_TRUE(lock.Unlock());
    EXPECT_TRUE(lock.LockShared(1000));
    EXPECT_EQ(lock.GetReaderCount(), 1);
    EXPECT_TRUE(lock.Unlock());
    EXPECT_TRUE(IsFreeAndExclusive(name));
}

// Readers and writers in several processes, each hold checked from inside:
// no writer ever shares the lock, readers do share it.
TEST(InterProcessRWLock, ProcessesThatMixReadsAndWritesNeverOverlap) {
    OrvTest::Watchdog watchdog;
    const std::string name = UniqueName();
    struct Inside {
        std::atomic<int> readers{0};
        std::atomic<int> writers{0};
        std::atomic<int> overlaps{0};
        std::atomic<int> sharedAtOnce{0};
        std::atomic<long> writes{0};
    };
    OrvTest::Scratch<Inside> inside;
    constexpr int kProcesses = 4;
    constexpr int kRounds = 20000;
    pid_t children[kProcesses];
    for (int p = 0; p < kProcesses; ++p) {
        children[p] = ForkChild([&, p] {
            InterProcessRWLock mine(name);
            for (int i = 0; i < kRounds; ++i) {
                if ((i + p) % 4 == 0) {
                    // Short time-outs too: a writer that gives up must leave everything as it was.
                    if (!mine.LockExclusive(i % 3 == 0 ? 1 : INFINITE)) continue;
                    if (inside->writers.fetch_add(1) != 0 || inside->readers.load() != 0) ++inside->overlaps;
                    inside->writes.fetch_add(1);
                    inside->writers.fetch_sub(1);
                } else {
                    if (!mine.LockShared(INFINITE)) return 1;
                    const int others = inside->readers.fetch_add(1);
                    if (inside->writers.load() != 0) ++inside->overlaps;
                    if (others > 0) ++inside->sharedAtOnce;
                    for (int spin = 0; spin < 50; ++spin) std::atomic_signal_fence(std::memory_order_seq_cst);
                    inside->readers.fetch_sub(1);
                }
                if (!mine.Unlock()) return 2;
            }
            return 0;
        });
    }
    for (const pid_t child : children) EXPECT_EQ(WaitChild(child), 0);
    EXPECT_EQ(inside->overlaps.load(), 0);
    EXPECT_GT(inside->writes.load(), 0);
    EXPECT_TRUE(IsFreeAndExclusive(name));
}

// A process killed with -9 at any moment of its lock traffic (inside a hold,
// between the steps of taking or leaving one, waiting, asleep) leaves the
// others going on, and the lock free once they are done.
TEST(InterProcessRWLock, AProcessKilledAtAnyMomentOfItsTrafficLeavesTheOthersGoingOn) {
    OrvTest::Watchdog watchdog;
    const std::string name = UniqueName();
    OrvTest::Scratch<std::atomic<bool>> killed;
    // Until told of the kill, then on for a while: writers among them meet
    // whatever the dead process left.
    auto traffic = [&](int seed) {
        InterProcessRWLock mine(name);
        int after = 0;
        for (int i = 0; after < 2000; ++i) {
            const bool write = (i * 7 + seed) % 5 == 0;
            if (!(write ? mine.LockExclusive(kLongWait) : mine.LockShared(kLongWait))) return 1;
            if (!mine.Unlock()) return 2;
            if (killed->load()) ++after;
        }
        return 0;
    };
    for (const int delayUs : {300, 1000, 2500, 5000, 9000, 15000}) {
        SCOPED_TRACE(delayUs);
        *killed = false;
        const pid_t victim = ForkChild([&] { return traffic(3); });
        const pid_t first = ForkChild([&] { return traffic(1); });
        const pid_t second = ForkChild([&] { return traffic(2); });
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        OrvTest::KillChild(victim);
        *killed = true;
        EXPECT_EQ(WaitChild(first), 0);
        EXPECT_EQ(WaitChild(second), 0);
        EXPECT_TRUE(IsFreeAndExclusive(name));
    }
}

// More lock objects than records: those without one are still counted and
// still exclude writers (only their repair after a death is lost).
TEST(InterProcessRWLock, MoreLockObjectsThanRecordsStillCountAndExclude) {
    const std::string name = UniqueName();
    constexpr int kObjects = InterProcessRWLock::kRecords + 12;
    std::vector<std::unique_ptr<InterProcessRWLock>> locks;
    for (int i = 0; i < kObjects; ++i) locks.push_back(std::make_unique<InterProcessRWLock>(name));
    for (auto& l : locks) ASSERT_TRUE(l->LockShared(0));
    EXPECT_EQ(locks.front()->GetReaderCount(), kObjects);
    InterProcessRWLock writer(name);  // past the records
    EXPECT_FALSE(writer.LockExclusive(0));
    for (auto& l : locks) EXPECT_TRUE(l->Unlock());
    EXPECT_EQ(writer.GetReaderCount(), 0);
    // An object without a record as the writer, and as the last reader out.
    ASSERT_TRUE(writer.LockExclusive(0));
    EXPECT_FALSE(locks.front()->LockShared(0));
    EXPECT_FALSE(locks.back()->LockShared(0));
    EXPECT_FALSE(locks.back()->LockExclusive(0));
    EXPECT_TRUE(writer.Unlock());
    ASSERT_TRUE(locks.back()->LockShared(0));
    EXPECT_FALSE(locks.front()->LockExclusive(0));
    EXPECT_TRUE(locks.back()->Unlock());
    EXPECT_TRUE(locks.front()->LockExclusive(0));
    EXPECT_TRUE(locks.front()->Unlock());
    // Records given back by destroyed objects are taken again.
    locks.clear();
    EXPECT_TRUE(IsFreeAndExclusive(name));
}

// A child of fork() does not inherit its parent's hold through a copied lock
// object: it holds nothing, and locking takes a hold of its own.
TEST(InterProcessRWLock, AnObjectInheritedThroughForkHoldsNothingInTheChild) {
    OrvTest::Watchdog watchdog;
    const std::string name = UniqueName();
    InterProcessRWLock lock(name);
    ASSERT_TRUE(lock.LockShared(1000));
    const pid_t child = ForkChild([&] {
        if (lock.IsLocked() || lock.Unlock()) return 1;
        if (lock.GetReaderCount() != 1) return 2;
        if (!lock.LockShared(0) || lock.GetReaderCount() != 2) return 3;
        if (!lock.Unlock() || lock.GetReaderCount() != 1) return 4;
        return lock.LockExclusive(0) ? 5 : 0;
    });
    EXPECT_EQ(WaitChild(child), 0);
    EXPECT_TRUE(lock.IsShared());
    EXPECT_EQ(lock.GetReaderCount(), 1);
    EXPECT_TRUE(lock.Unlock());
    EXPECT_TRUE(IsFreeAndExclusive(name));
}

TEST(InterProcessRWLock, NothingIsLeftInDevShmOnceEveryProcessClosedIt) {
    OrvTest::Watchdog watchdog;
    const std::string name = UniqueName();
    {
        InterProcessRWLock lock(name);
        EXPECT_EQ(OrvTest::ShmEntriesContaining(name).size(), 2u);  // _MUX1, _MEM1
        const pid_t child = ForkChild([&] {
            InterProcessRWLock mine(name);
            return mine.LockExclusive(1000) && mine.Unlock() ? 0 : 1;
        });
        EXPECT_EQ(WaitChild(child), 0);
        EXPECT_TRUE(lock.LockShared(1000));  // destroyed while held: released first
    }
    EXPECT_TRUE(OrvTest::ShmEntriesContaining(name).empty());
}

}  // namespace
