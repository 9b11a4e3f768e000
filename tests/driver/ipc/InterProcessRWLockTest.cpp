// The cross-process reader/writer lock, across real processes.

#include "driver/ipc/InterProcessRWLock.h"
#include "driver/ipc/LockGuards.h"
#include "platform/NamedMutex.h"
#include "platform/NamedSemaphore.h"
#include "platform/ProcessToken.h"
#include "tests/platform/CrossProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Orv::Platform::INFINITE;
using Orv::Platform::NamedMutex;
using Orv::Platform::NamedSemaphore;
using Orv::Platform::WAIT_OBJECT_0;
using Orv::Platform::WAIT_TIMEOUT;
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

// True while some thread of some process holds the turnstile (a writer is in
// or waiting for the room).
bool TurnstileTaken(const std::string& name) {
    auto turnstile = NamedMutex::Open(name + "_MUX2");
    const std::uint32_t r = turnstile.Wait(0);
    if (r == WAIT_OBJECT_0) turnstile.Release();
    return r == WAIT_TIMEOUT;
}

std::int32_t RoomCount(const std::string& name) { return NamedSemaphore::Open(name + "_SEM1").Count(); }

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
    EXPECT_EQ(RoomCount(name), 1);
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
    ASSERT_TRUE(WaitUntil([&] { return TurnstileTaken(name); }));  // it waits for the room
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
    EXPECT_EQ(RoomCount(name), 1);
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
        if (mine.IsLocked() || TurnstileTaken(name)) return 5;
        // A reader still gets in at once.
        if (!mine.LockShared(0) || mine.GetReaderCount() != 2) return 6;
        return mine.Unlock() ? 0 : 7;
    });
    EXPECT_EQ(WaitChild(child), 0);
    EXPECT_EQ(lock.GetReaderCount(), 1);
    EXPECT_TRUE(lock.Unlock());
    EXPECT_EQ(RoomCount(name), 1);
}

TEST(InterProcessRWLock, TheFirstReadersTimeOutOnABusyRoomLeavesTheCountAtZero) {
    OrvTest::Watchdog watchdog;
    const std::string name = UniqueName();
    InterProcessRWLock lock(name);
    OrvTest::Scratch<Shared> shared;
    // A live process holds the room itself (as a writer would, past the turnstile).
    const pid_t holder = ForkChild([&] {
        auto room = NamedSemaphore::Open(name + "_SEM1");
        if (room.Wait(0, Orv::Platform::CurrentProcessToken()) != WAIT_OBJECT_0) return 1;
        shared->stage = 1;
        while (!shared->release) std::this_thread::sleep_for(1ms);
        return room.Release(1, nullptr, Orv::Platform::CurrentProcessToken()) ? 0 : 2;
    });
    ASSERT_TRUE(WaitUntil([&] { return shared->stage == 1; }));
    const auto start = Clock::now();
    EXPECT_FALSE(lock.LockShared(150));
    EXPECT_GE(Clock::now() - start, 140ms);
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_EQ(lock.GetReaderCount(), 0);
    shared->release = true;
    EXPECT_EQ(WaitChild(holder), 0);
    EXPECT_TRUE(lock.LockShared(kLongWait));
    EXPECT_TRUE(lock.Unlock());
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
    EXPECT_EQ(RoomCount(name), 1);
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
    EXPECT_EQ(RoomCount(name), 1);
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
    EXPECT_EQ(RoomCount(name), 1);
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
    ASSERT_TRUE(WaitUntil([&] { return TurnstileTaken(name); }));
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
    EXPECT_EQ(RoomCount(name), 1);
}

// The reader mutex abandoned by a reader killed while it waited for the room,
// and the room held by another killed process: the next writer repairs both.
TEST(InterProcessRWLock, AnAbandonedReaderMutexAndADeadRoomHolderAreRepaired) {
    OrvTest::Watchdog watchdog;
    const std::string name = UniqueName();
    InterProcessRWLock lock(name);
    OrvTest::Scratch<Shared> shared;
    const pid_t roomHolder = ForkChild([&] {
        auto room = NamedSemaphore::Open(name + "_SEM1");
        if (room.Wait(0, Orv::Platform::CurrentProcessToken()) != WAIT_OBJECT_0) return 1;
        shared->stage = 1;
        pause();
        return 0;
    });
    ASSERT_TRUE(WaitUntil([&] { return shared->stage == 1; }));
    const pid_t reader = ForkChild([&] {
        InterProcessRWLock mine(name);
        shared->stage = 2;
        mine.LockShared(INFINITE);  // the first reader: waits for the room holding the reader mutex
        return 1;
    });
    ASSERT_TRUE(WaitUntil([&] {
        auto m = NamedMutex::Open(name + "_MUX1");
        const std::uint32_t r = m.Wait(0);
        if (r == WAIT_OBJECT_0) m.Release();
        return shared->stage == 2 && r == WAIT_TIMEOUT;
    }));
    OrvTest::KillChild(reader);
    OrvTest::KillChild(roomHolder);
    EXPECT_TRUE(lock.LockExclusive(kLongWait));
    EXPECT_TRUE(lock.Unlock());
    EXPECT_TRUE(lock.LockShared(1000));
    EXPECT_TRUE(lock.Unlock());
    EXPECT_EQ(RoomCount(name), 1);
}

TEST(InterProcessRWLock, NothingIsLeftInDevShmOnceEveryProcessClosedIt) {
    OrvTest::Watchdog watchdog;
    const std::string name = UniqueName();
    {
        InterProcessRWLock lock(name);
        EXPECT_EQ(OrvTest::ShmEntriesContaining(name).size(), 4u);  // _MUX1, _SEM1, _MUX2, _MEM1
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
