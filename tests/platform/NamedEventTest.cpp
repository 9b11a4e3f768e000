#include "platform/NamedEvent.h"
#include "tests/platform/CrossProcess.h"

#include <gtest/gtest.h>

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
    auto second = NamedEvent::CreateOrOpen(UniqueName(), &createdAgain);
    EXPECT_FALSE(createdAgain);
    second.Set();
    EXPECT_EQ(ev.Wait(0), WAIT_OBJECT_0);
}

TEST(NamedEvent, InvalidOrMissingEventFails) {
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
    const pid_t child = ForkChild([&] { return NamedEvent::Open(name).Wait(0) == WAIT_OBJECT_0 ? 0 : 1; });
    EXPECT_EQ(WaitChild(child), 0);
}

TEST(NamedEvent, OneSetReleasesEveryWaiter) {
    OrvTest::Watchdog watchdog;
    const std::string name = UniqueName();
    auto ev = NamedEvent::CreateOrOpen(name);
    OrvTest::Scratch<std::atomic<int>> started;
    std::vector<pid_t> children;
    for (int i = 0; i < 3; ++i) {
        children.push_back(ForkChild([&] {
            auto mine = NamedEvent::Open(name);
            started->fetch_add(1);
            return mine.Wait(kLongWait) == WAIT_OBJECT_0 ? 0 : 1;
        }));
    }
    std::atomic<std::uint32_t> threadResult{WAIT_FAILED};
    std::thread waiter([&] { threadResult = ev.Wait(kLongWait); });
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
        pongEv.Reset();
        ++answered;
    }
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
    b.Set();
    EXPECT_EQ(WaitForMultipleEvents({&a, &b, &c}, 0), WAIT_OBJECT_0 + 1);
    NamedEvent none;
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
    EXPECT_EQ(WaitForMultipleEvents({&a, &b}, kLongWait), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitChild(child), 0);
}

}  // namespace
