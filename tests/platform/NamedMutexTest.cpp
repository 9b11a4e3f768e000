/*
 * Checks the named mutex: recursive locking, ownership by thread, time-outs, and what the next
 * waiter learns when an owner ends without releasing. A second thread or a forked child plays the
 * other party and opens the mutex by name. Events announce when a child holds the lock, so the
 * parent does not start its own wait too early. An abandoned mutex is still handed to the waiter,
 * who must release it as usual.
 */
#include "platform/NamedEvent.h"
#include "platform/NamedMutex.h"
#include "tests/platform/CrossProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace Orv::Platform;
using OrvTest::ForkChild;
using OrvTest::UniqueName;
using OrvTest::WaitChild;

constexpr std::uint32_t kLongWait = 20000;

TEST(NamedMutex, RecursiveAndOwnedByTheLockingThread) {
    auto m = NamedMutex::CreateOrOpen(UniqueName());
    ASSERT_EQ(m.Wait(0), WAIT_OBJECT_0);
    ASSERT_EQ(m.Wait(INFINITE), WAIT_OBJECT_0);  // the owner may take it again

    // Both start with the opposite of what is expected, so a thread that stored nothing would fail
    // the checks.
    std::atomic<std::uint32_t> other{WAIT_FAILED};
    std::atomic<bool> otherReleased{true};
    std::thread t([&] {
        auto mine = NamedMutex::Open(UniqueName());
        // Same process but another thread: the wait must time out, because the thread owns the
        // mutex and not the process.
        other = mine.Wait(30);
        otherReleased = mine.Release();  // not its owner
    });
    t.join();
    EXPECT_EQ(other.load(), WAIT_TIMEOUT);
    EXPECT_FALSE(otherReleased.load());

    EXPECT_TRUE(m.Release());
    EXPECT_TRUE(m.Release());
    EXPECT_FALSE(m.Release());  // released as often as taken

    // Taken from a fresh thread, since the main thread could lock it again even if it were still
    // the owner.
    std::thread u([&] {
        auto mine = NamedMutex::Open(UniqueName());
        other = mine.Wait(0);
        mine.Release();
    });
    u.join();
    EXPECT_EQ(other.load(), WAIT_OBJECT_0);
}

TEST(NamedMutex, HeldInAnotherProcessTimesOut) {
    OrvTest::Watchdog watchdog;
    const std::string name = UniqueName();
    auto m = NamedMutex::CreateOrOpen(name);
    auto held = NamedEvent::CreateOrOpen(name + "_held");
    auto done = NamedEvent::CreateOrOpen(name + "_done");
    const pid_t child = ForkChild([&] {
        auto mine = NamedMutex::Open(name);
        if (mine.Wait(0) != WAIT_OBJECT_0) return 1;
        NamedEvent::Open(name + "_held").Set();
        // Keeps the mutex held while the parent measures its time-outs.
        NamedEvent::Open(name + "_done").Wait(kLongWait);
        return mine.Release() ? 0 : 2;
    });
    ASSERT_EQ(held.Wait(kLongWait), WAIT_OBJECT_0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(m.Wait(100), WAIT_TIMEOUT);
    // Allows 10 ms less than the requested 100, so small differences in timing do not fail the
    // test.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
    EXPECT_EQ(m.Wait(0), WAIT_TIMEOUT);
    done.Set();
    EXPECT_EQ(m.Wait(kLongWait), WAIT_OBJECT_0);  // released by its owner: not abandoned
    m.Release();
    EXPECT_EQ(WaitChild(child), 0);
}

TEST(NamedMutex, OwnerKilledLeavesItAbandonedToTheNextWaiter) {
    OrvTest::Watchdog watchdog;
    const std::string name = UniqueName();
    auto m = NamedMutex::CreateOrOpen(name);
    auto held = NamedEvent::CreateOrOpen(name + "_held");
    const pid_t child = ForkChild([&] {
        auto mine = NamedMutex::Open(name);
        if (mine.Wait(0) != WAIT_OBJECT_0) return 1;
        NamedEvent::Open(name + "_held").Set();
        // Stays here holding the mutex until it is killed, so Release is never called.
        pause();
        return 0;
    });
    ASSERT_EQ(held.Wait(kLongWait), WAIT_OBJECT_0);
    std::atomic<std::uint32_t> waited{WAIT_FAILED};
    std::thread waiter([&] {  // asleep on it when the owner dies
        waited = m.Wait(kLongWait);
        // The abandoned result also made this thread the owner; without the release the next
        // waiter would find the mutex taken.
        m.Release();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    OrvTest::KillChild(child);
    waiter.join();
    // The waiter was given the mutex because its owner died, and is told so.
    EXPECT_EQ(waited.load(), WAIT_ABANDONED);

    // Consistent again: the next owner gets it plainly.
    std::thread again([&] {
        auto mine = NamedMutex::Open(name);
        waited = mine.Wait(kLongWait);
        mine.Release();
    });
    again.join();
    EXPECT_EQ(waited.load(), WAIT_OBJECT_0);
}

TEST(NamedMutex, OwnerThreadThatEndsAbandonsIt) {
    const std::string name = UniqueName();
    auto m = NamedMutex::CreateOrOpen(name);
    NamedMutex keep;  // the owner's handle, kept open after the thread ends
    std::thread owner([&] {
        auto mine = NamedMutex::Open(name);
        mine.Wait(0);
        // Moving the handle out keeps it from being closed with the thread, so the abandonment
        // comes from the thread's end alone.
        keep = std::move(mine);  // ends without releasing it
    });
    owner.join();
    EXPECT_EQ(m.Wait(kLongWait), WAIT_ABANDONED);
    EXPECT_TRUE(m.Release());
    // Abandonment is reported once: after a normal release, the next wait gets the plain result.
    EXPECT_EQ(m.Wait(0), WAIT_OBJECT_0);
    EXPECT_TRUE(m.Release());
}

}  // namespace
