#include "platform/NamedEvent.h"
#include "platform/NamedSemaphore.h"
#include "platform/ProcessToken.h"
#include "tests/platform/CrossProcess.h"

#include <gtest/gtest.h>

#include <optional>
#include <system_error>
#include <vector>

namespace {

using namespace Orv::Platform;
using OrvTest::ForkChild;
using OrvTest::UniqueName;
using OrvTest::WaitChild;

constexpr std::uint32_t kLongWait = 20000;

TEST(NamedSemaphore, ReleasePastTheMaximumFailsInEveryProcess) {
    OrvTest::Watchdog watchdog;
    struct Case {
        std::int32_t initial, maximum, release;
        bool ok;
    };
    const Case cases[] = {{0, 1, 1, true}, {1, 1, 1, false}, {0, 3, 3, true}, {1, 3, 3, false},
                          {2, 5, 4, false}, {2, 5, 3, true}};
    int index = 0;
    for (const Case& c : cases) {
        const std::string name = UniqueName(std::to_string(index++));
        auto sem = NamedSemaphore::CreateOrOpen(name, c.initial, c.maximum);
        // Another process releases: the maximum holds for it as well.
        const pid_t child = ForkChild([&] {
            auto mine = NamedSemaphore::Open(name);
            std::int32_t previous = -1;
            const bool ok = mine.Release(c.release, &previous);
            return (ok == c.ok && previous == c.initial) ? 0 : 1;
        });
        EXPECT_EQ(WaitChild(child), 0) << c.initial << "/" << c.maximum << " +" << c.release;
        EXPECT_EQ(sem.Count(), c.ok ? c.initial + c.release : c.initial);
        EXPECT_EQ(sem.Maximum(), c.maximum);
    }
}

TEST(NamedSemaphore, WaitTakesUnitsAndTimesOutWhenNoneIsLeft) {
    auto sem = NamedSemaphore::CreateOrOpen(UniqueName(), 2, 2);
    EXPECT_EQ(sem.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(sem.Wait(10), WAIT_OBJECT_0);
    EXPECT_EQ(sem.Wait(0), WAIT_TIMEOUT);
    EXPECT_EQ(sem.Wait(20), WAIT_TIMEOUT);
    EXPECT_TRUE(sem.Release(2));
    EXPECT_FALSE(sem.Release());
    EXPECT_FALSE(sem.Release(0));
    bool created = true;
    auto again = NamedSemaphore::CreateOrOpen(UniqueName(), 0, 7, &created);  // existing: keeps its counts
    EXPECT_FALSE(created);
    EXPECT_EQ(again.Count(), 2);
    EXPECT_EQ(again.Maximum(), 2);
}

TEST(NamedSemaphore, CountsOutOfRangeAreRefused) {
    const std::pair<int, int> bad[] = {{0, 0}, {2, 1}, {-1, 1}};
    for (const auto& [initial, maximum] : bad)
        EXPECT_THROW(NamedSemaphore::CreateOrOpen(UniqueName(), initial, maximum), std::system_error);
}

TEST(NamedSemaphore, ReleaseWakesAWaiterInAnotherProcess) {
    OrvTest::Watchdog watchdog;
    const std::string name = UniqueName();
    auto sem = NamedSemaphore::CreateOrOpen(name, 0, 1);
    auto ready = NamedEvent::CreateOrOpen(name + "_ready");
    const pid_t child = ForkChild([&] {
        auto mine = NamedSemaphore::Open(name);
        NamedEvent::Open(name + "_ready").Set();
        return mine.Wait(kLongWait) == WAIT_OBJECT_0 ? 0 : 1;
    });
    ASSERT_EQ(ready.Wait(kLongWait), WAIT_OBJECT_0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(sem.Release());
    EXPECT_EQ(WaitChild(child), 0);
    EXPECT_EQ(sem.Count(), 0);
}

TEST(NamedSemaphore, AKilledHoldersUnitCanBeGivenBack) {
    OrvTest::Watchdog watchdog;
    const std::string name = UniqueName();
    auto sem = NamedSemaphore::CreateOrOpen(name, 1, 1);
    OrvTest::Scratch<std::uint64_t> childToken;
    auto held = NamedEvent::CreateOrOpen(name + "_held");
    const pid_t child = ForkChild([&] {
        auto mine = NamedSemaphore::Open(name);
        *childToken = CurrentProcessToken();
        if (mine.Wait(0, *childToken) != WAIT_OBJECT_0) return 1;
        NamedEvent::Open(name + "_held").Set();
        pause();
        return 0;
    });
    ASSERT_EQ(held.Wait(kLongWait), WAIT_OBJECT_0);
    EXPECT_TRUE(IsProcessAlive(*childToken));
    EXPECT_EQ(sem.Holders(), std::vector<std::uint64_t>{*childToken});
    OrvTest::KillChild(child, /*reap=*/false);  // a zombie counts as ended
    EXPECT_TRUE(OrvTest::WaitUntil([&] { return !IsProcessAlive(*childToken); }));
    EXPECT_EQ(sem.Count(), 0);
    EXPECT_FALSE(sem.ReleaseHeldBy(CurrentProcessToken()));
    EXPECT_TRUE(sem.ReleaseHeldBy(*childToken));
    EXPECT_FALSE(sem.ReleaseHeldBy(*childToken));
    EXPECT_EQ(sem.Count(), 1);
    EXPECT_TRUE(sem.Holders().empty());
    waitpid(child, nullptr, 0);
}

TEST(NamedSemaphore, ReleaseDropsTheReleasersRecordElseTheOldest) {
    auto sem = NamedSemaphore::CreateOrOpen(UniqueName(), 2, 2);
    ASSERT_EQ(sem.Wait(0, 11), WAIT_OBJECT_0);
    ASSERT_EQ(sem.Wait(0, 22), WAIT_OBJECT_0);
    EXPECT_TRUE(sem.Release(1, nullptr, 22));
    EXPECT_EQ(sem.Holders(), std::vector<std::uint64_t>{11});
    EXPECT_TRUE(sem.Release());  // anyone may release: the held unit's record goes
    EXPECT_TRUE(sem.Holders().empty());
}

TEST(ProcessToken, TellsALiveProcessFromAnEndedOne) {
    EXPECT_TRUE(IsProcessAlive(CurrentProcessToken()));
    EXPECT_EQ(ProcessIdOfToken(CurrentProcessToken()), getpid());
    OrvTest::Scratch<std::uint64_t> token;
    const pid_t child = ForkChild([&] {
        *token = CurrentProcessToken();  // its own, not the parent's cached one
        return 0;
    });
    ASSERT_EQ(WaitChild(child), 0);
    EXPECT_EQ(ProcessIdOfToken(*token), child);
    EXPECT_FALSE(IsProcessAlive(*token));
    // Same pid, another start time: a reused pid is not the recorded process.
    EXPECT_FALSE(IsProcessAlive(CurrentProcessToken() ^ (std::uint64_t{1} << 40)));
}

TEST(ProcessToken, StartTicksAreTheTokensAndGoWithTheProcess) {
    const std::optional<std::uint64_t> mine = ProcessStartTicks(getpid());
    ASSERT_TRUE(mine.has_value());
    EXPECT_EQ(static_cast<std::uint32_t>(*mine), static_cast<std::uint32_t>(CurrentProcessToken() >> 32));
    const pid_t child = ForkChild([] { return 0; });
    ASSERT_EQ(WaitChild(child), 0);  // reaped: nothing is left to read
    EXPECT_EQ(ProcessStartTicks(child), std::nullopt);
    EXPECT_EQ(ProcessStartTicks(0), std::nullopt);
}

}  // namespace
