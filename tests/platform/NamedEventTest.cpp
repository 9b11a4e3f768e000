/*
 * Checks the named manual-reset event within one thread, between threads and between processes,
 * and the wait on several events at once. Children are forked and open the events by name; a
 * "_ready" event or a shared counter tells the other side how far they have come. Results travel
 * back as exit codes, where 0 means success. The waits that must succeed have a long limit, so a
 * lost wake-up ends as a failed check and not as a hang.
 */
#include "platform/NamedEvent.h"
#include "platform/detail/Futex.h"
#include "tests/platform/CrossProcess.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using namespace Orv::Platform;
using OrvTest::ForkChild;
using OrvTest::UniqueName;
using OrvTest::WaitChild;

constexpr std::uint32_t kLongWait = 20000;  // "must happen" waits, generous for a loaded CI machine

TEST(NamedEvent, ManualResetStaysSetUntilReset) {
    bool created = false;
    auto ev = NamedEvent::CreateOrOpen(UniqueName(), &created);
    EXPECT_TRUE(created);
    EXPECT_EQ(ev.Wait(0), WAIT_TIMEOUT);
    EXPECT_EQ(ev.Wait(20), WAIT_TIMEOUT);
    ASSERT_TRUE(ev.Set());
    EXPECT_EQ(ev.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(ev.Wait(0), WAIT_OBJECT_0);  // a wait does not consume it
    ASSERT_TRUE(ev.Reset());
    EXPECT_EQ(ev.Wait(0), WAIT_TIMEOUT);

    bool createdAgain = true;
    // UniqueName() gives the same name as before within a test, so this is a second handle to the
    // same event, and its Set must show through the first.
    auto second = NamedEvent::CreateOrOpen(UniqueName(), &createdAgain);
    EXPECT_FALSE(createdAgain);
    second.Set();
    EXPECT_EQ(ev.Wait(0), WAIT_OBJECT_0);
}

TEST(NamedEvent, InvalidOrMissingEventFails) {
    // An event without an object behind it reports failure by its return values; opening a missing
    // name throws instead.
    NamedEvent none;
    EXPECT_FALSE(none.Set());
    EXPECT_FALSE(none.Reset());
    EXPECT_EQ(none.Wait(0), WAIT_FAILED);
    try {
        NamedEvent::Open(UniqueName("missing"));
        FAIL() << "opened a missing event";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
    }
}

TEST(NamedEvent, SetInOneProcessWakesWaiterInAnother) {
    OrvTest::Watchdog watchdog;
    const std::string name = UniqueName();
    auto ev = NamedEvent::CreateOrOpen(name);
    auto ready = NamedEvent::CreateOrOpen(name + "_ready");
    const pid_t child = ForkChild([&] {
        // Opened before the ready signal, so the parent's Set is sure to find a child that already
        // holds the event.
        auto mine = NamedEvent::Open(name);
        NamedEvent::Open(name + "_ready").Set();
        return mine.Wait(kLongWait) == WAIT_OBJECT_0 ? 0 : 1;
    });
    ASSERT_EQ(ready.Wait(kLongWait), WAIT_OBJECT_0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it go to sleep
    ev.Set();
    EXPECT_EQ(WaitChild(child), 0);
}

TEST(NamedEvent, SetBeforeTheWaitIsNotLost) {
    OrvTest::Watchdog watchdog;
    const std::string name = UniqueName();
    auto ev = NamedEvent::CreateOrOpen(name);
    ev.Set();
    // The child opens the event after the Set and waits with a zero time-out, so the state itself
    // must be kept in the shared object, not just a wake-up for those asleep.
    const pid_t child = ForkChild([&] { return NamedEvent::Open(name).Wait(0) == WAIT_OBJECT_0 ? 0 : 1; });
    EXPECT_EQ(WaitChild(child), 0);
}

TEST(NamedEvent, OneSetReleasesEveryWaiter) {
    OrvTest::Watchdog watchdog;
    const std::string name = UniqueName();
    auto ev = NamedEvent::CreateOrOpen(name);
    // Counts the children from shared memory, since each forked child has its own copy of ordinary
    // variables.
    OrvTest::Scratch<std::atomic<int>> started;
    std::vector<pid_t> children;
    for (int i = 0; i < 3; ++i) {
        children.push_back(ForkChild([&] {
            auto mine = NamedEvent::Open(name);
            started->fetch_add(1);
            return mine.Wait(kLongWait) == WAIT_OBJECT_0 ? 0 : 1;
        }));
    }
    // Starts as a failure, so a thread that never stored its result cannot pass the check below.
    std::atomic<std::uint32_t> threadResult{WAIT_FAILED};
    std::thread waiter([&] { threadResult = ev.Wait(kLongWait); });
    // The counter rises just before each child's Wait, so the pause that follows gives them time
    // to fall asleep. A late one still passes, because nobody resets the event.
    ASSERT_TRUE(OrvTest::WaitUntil([&] { return started->load() == 3; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ev.Set();
    waiter.join();
    EXPECT_EQ(threadResult.load(), WAIT_OBJECT_0);
    for (const pid_t c : children) EXPECT_EQ(WaitChild(c), 0);
}

// Ping-pong between two processes: any lost wake-up would end in a time-out.
TEST(NamedEvent, TenThousandRoundsBetweenProcessesLoseNone) {
    OrvTest::Watchdog watchdog;
    constexpr int kRounds = 10000;
    const std::string ping = UniqueName("ping");
    const std::string pong = UniqueName("pong");
    auto pingEv = NamedEvent::CreateOrOpen(ping);
    auto pongEv = NamedEvent::CreateOrOpen(pong);
    OrvTest::Scratch<std::atomic<int>> received;
    const pid_t child = ForkChild([&] {
        auto in = NamedEvent::Open(ping);
        auto out = NamedEvent::Open(pong);
        for (int i = 0; i < kRounds; ++i) {
            if (in.Wait(kLongWait) != WAIT_OBJECT_0) return 1;
            // The reset must come before the answer. Once pong is set, the parent may set ping for
            // the next round, and a later reset would wipe out that signal and leave both sides
            // waiting.
            in.Reset();
            received->fetch_add(1);
            out.Set();
        }
        return 0;
    });
    int answered = 0;
    for (int i = 0; i < kRounds; ++i) {
        pingEv.Set();
        if (pongEv.Wait(kLongWait) != WAIT_OBJECT_0) break;
        // Reset before the next ping for the same reason: the child's next answer could otherwise
        // be erased.
        pongEv.Reset();
        ++answered;
    }
    // A time-out leaves the loop early, so the number of answered rounds falls short.
    EXPECT_EQ(answered, kRounds);
    EXPECT_EQ(WaitChild(child), 0);
    EXPECT_EQ(received->load(), kRounds);
}

TEST(NamedEvent, WaitForSeveralGivesTheLowestSignalledIndex) {
    auto a = NamedEvent::CreateOrOpen(UniqueName("a"));
    auto b = NamedEvent::CreateOrOpen(UniqueName("b"));
    auto c = NamedEvent::CreateOrOpen(UniqueName("c"));
    EXPECT_EQ(WaitForMultipleEvents({&a, &b, &c}, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForMultipleEvents({&a, &b, &c}, 20), WAIT_TIMEOUT);
    c.Set();
    EXPECT_EQ(WaitForMultipleEvents({&a, &b, &c}, 0), WAIT_OBJECT_0 + 2);
    // Now b and c are both set, and the lower index wins: 1 for b, not 2 for c.
    b.Set();
    EXPECT_EQ(WaitForMultipleEvents({&a, &b, &c}, 0), WAIT_OBJECT_0 + 1);
    NamedEvent none;
    // One invalid event makes the whole wait fail, as does an empty list.
    EXPECT_EQ(WaitForMultipleEvents({&a, &none}, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleEvents(std::span<const NamedEvent* const>{}, 0), WAIT_FAILED);
}

TEST(NamedEvent, WaitForSeveralWakesOnASetInAnotherProcess) {
    OrvTest::Watchdog watchdog;
    const std::string name = UniqueName();
    auto a = NamedEvent::CreateOrOpen(name + "_a");
    auto b = NamedEvent::CreateOrOpen(name + "_b");
    auto ready = NamedEvent::CreateOrOpen(name + "_ready");
    const pid_t child = ForkChild([&] {
        auto go = NamedEvent::Open(name + "_ready");
        if (go.Wait(kLongWait) != WAIT_OBJECT_0) return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return NamedEvent::Open(name + "_b").Set() ? 0 : 1;
    });
    ready.Set();
    // Only b is ever set, so the result must be index 1; the child delays its Set to let this wait
    // go to sleep first.
    EXPECT_EQ(WaitForMultipleEvents({&a, &b}, kLongWait), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitChild(child), 0);
}

// Kernels before 5.16 cannot sleep on several futex words (acted here in a
// child): a wait on several events there still sleeps until one is set, by
// another thread or another process, instead of looking every millisecond.
// Its context switches over a quiet 400 ms wait show which: one look a
// millisecond would be some 400.
TEST(NamedEvent, WaitForSeveralWithoutVectoredWaitsSleepsUntilASet) {
    OrvTest::Watchdog watchdog;
    const std::string name = UniqueName();
    auto a = NamedEvent::CreateOrOpen(name + "_a");
    auto b = NamedEvent::CreateOrOpen(name + "_b");
    auto ready = NamedEvent::CreateOrOpen(name + "_ready");
    const pid_t child = ForkChild([&] {
        // Done in the child, so that the parent goes on with its own way of waiting.
        Orv::Platform::detail::ActAsWithoutVectoredWaits();
        if (Orv::Platform::detail::VectoredWaitsSupported()) return 1;
        auto ca = NamedEvent::Open(name + "_a");
        auto cb = NamedEvent::Open(name + "_b");
        // Adds voluntary and involuntary switches of the whole process, so the difference of two
        // calls shows how often it was woken in between.
        const auto switches = [] {
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            return usage.ru_nvcsw + usage.ru_nivcsw;
        };
        const long before = switches();
        if (WaitForMultipleEvents({&ca, &cb}, 400) != WAIT_TIMEOUT) return 2;
        const long quiet = switches() - before;
        // The limit is a tenth of the 400 that one look per millisecond would cost, which leaves
        // room for unrelated switches.
        if (quiet > 40) return 3;
        // Set by a thread of this process.
        std::thread setter([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ca.Set();
        });
        const std::uint32_t own = WaitForMultipleEvents({&ca, &cb}, kLongWait);
        setter.join();
        if (own != WAIT_OBJECT_0) return 4;
        // Without this reset the next wait would return at once with index 0, and the parent's Set
        // of b would not be tested.
        ca.Reset();
        // Set by the parent.
        NamedEvent::Open(name + "_ready").Set();
        if (WaitForMultipleEvents({&ca, &cb}, kLongWait) != WAIT_OBJECT_0 + 1) return 5;
        return 0;
    });
    const char* const codes = "1: still vectored, 2: no time-out, 3: woken too often, 4, 5: a set missed";
    // Stays -1 as long as the child has not ended before its ready signal.
    int early = -1;
    // Looks by turns at the ready event and at the child, so a child that gives up early is
    // reported with its code and not only as a time-out.
    ASSERT_TRUE(OrvTest::WaitUntil([&] {
        if (ready.Wait(10) == WAIT_OBJECT_0) return true;
        int status = 0;
        // With WNOHANG the call returns 0 while the child still runs. Once it returns the child's
        // id, the child has been collected, so the test must stop before WaitChild.
        if (waitpid(child, &status, WNOHANG) != child) return false;
        // A death by signal is told apart from an exit code by adding 128: signal 9 gives 137.
        early = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }));
    ASSERT_EQ(early, -1) << "the child ended first: " << codes;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    b.Set();
    EXPECT_EQ(WaitChild(child), 0) << codes;
    // The child's doorbell (it ended without closing it).
    ReclaimAbandonedObjects("orv_event_doorbell");
}

}  // namespace
