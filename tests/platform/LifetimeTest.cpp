// Lifetime of named objects: the last closer removes them, opening survives a
// removal, and the objects of a killed run are reclaimed.

#include "platform/FileMapping.h"
#include "platform/NamedEvent.h"
#include "platform/NamedMutex.h"
#include "platform/NamedSemaphore.h"
#include "tests/platform/CrossProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <system_error>
#include <vector>

namespace {

using namespace Orv::Platform;
using OrvTest::ForkChild;
using OrvTest::ShmEntriesContaining;
using OrvTest::UniqueName;
using OrvTest::WaitChild;

// Upper limit in milliseconds for waits that are expected to succeed; a passing test does not use
// it up.
constexpr std::uint32_t kLongWait = 20000;

// Holds one open object of each kind under a common base name, so a search for the base finds all
// four entries. The members close their handles when the struct goes out of scope, which the tests
// use to end the life of the whole set at once.
struct AllKinds {
    explicit AllKinds(const std::string& base)
        : event(NamedEvent::CreateOrOpen(base + "_evt")),
          mutex(NamedMutex::CreateOrOpen(base + "_mtx")),
          semaphore(NamedSemaphore::CreateOrOpen(base + "_sem", 1, 1)),
          mapping(NamedFileMapping::CreateOrOpen(base + "_map", 1000)) {}
    NamedEvent event;
    NamedMutex mutex;
    NamedSemaphore semaphore;
    NamedFileMapping mapping;
};

TEST(ObjectLifetime, NothingIsLeftOnceEveryHandleIsClosed) {
    OrvTest::Watchdog watchdog;
    const std::string base = UniqueName();
    {
        AllKinds objects(base);
        EXPECT_EQ(ShmEntriesContaining(base).size(), 4u);
        // A second process opens and closes them all.
        const pid_t child = ForkChild([&] {
            AllKinds mine(base);
            // One handle here and one in the parent make a count of 2; a count of 1 would mean the
            // child had made objects of its own.
            const bool shared = mine.event.OpenCount() == 2 && mine.mapping.OpenCount() == 2;
            return shared ? 0 : 1;
        });
        EXPECT_EQ(WaitChild(child), 0);
        // The child's handles are gone, but its closing must not have removed entries that the
        // parent still holds.
        EXPECT_EQ(objects.event.OpenCount(), 1);
        EXPECT_EQ(ShmEntriesContaining(base).size(), 4u);
    }
    EXPECT_TRUE(ShmEntriesContaining(base).empty());
}

TEST(ObjectLifetime, TheLastCloserInAnyProcessRemovesTheObject) {
    OrvTest::Watchdog watchdog;
    const std::string name = UniqueName();
    // The two events order the steps: the child signals "_opened" once it holds the mapping, and
    // keeps it until the parent sets "_release".
    auto opened = NamedEvent::CreateOrOpen(name + "_opened");
    auto release = NamedEvent::CreateOrOpen(name + "_release");
    {
        auto m = NamedFileMapping::CreateOrOpen(name, 64);
        std::memcpy(m.Data(), "kept", 4);
        const pid_t child = ForkChild([&] {
            // Must come before the signal: if the parent closed first, it would be the last closer
            // and there would be nothing left to open.
            auto mine = NamedFileMapping::Open(name);
            NamedEvent::Open(name + "_opened").Set();
            NamedEvent::Open(name + "_release").Wait(kLongWait);
            return std::memcmp(mine.Data(), "kept", 4) == 0 ? 0 : 1;
        });
        ASSERT_EQ(opened.Wait(kLongWait), WAIT_OBJECT_0);
        m.Close();
        // Still held by the child: it lives on, contents and all.
        EXPECT_EQ(ShmEntriesContaining(name).size(), 3u);  // the mapping and the two events
        release.Set();
        EXPECT_EQ(WaitChild(child), 0);
    }
    // The events contain the same base name, so they must be closed before the search below can
    // come back empty.
    opened.Close();
    release.Close();
    EXPECT_TRUE(ShmEntriesContaining(name).empty());
}

TEST(ObjectLifetime, ObjectsOfAKilledRunAreReinitialisedWhenOpenedAgain) {
    OrvTest::Watchdog watchdog;
    const std::string base = UniqueName();
    // Lives in memory shared across the fork; an ordinary variable set by the child would stay
    // unchanged in the parent.
    OrvTest::Scratch<std::atomic<bool>> ready;
    const pid_t child = ForkChild([&] {
        // Puts each object into a state that a new one does not have: event set, mutex held,
        // semaphore at 0, bytes at 0x5A. Old state that survived would then show in the checks
        // after reopening.
        AllKinds objects(base);
        objects.event.Set();
        objects.mutex.Wait(0);
        objects.semaphore.Wait(0);
        std::memset(objects.mapping.Data(), 0x5A, objects.mapping.Size());
        *ready = true;
        // Keeps the handles open until the kill, so that no destructor runs and the entries stay
        // behind.
        pause();
        return 0;
    });
    ASSERT_TRUE(OrvTest::WaitUntil([&] { return ready->load(); }));
    OrvTest::KillChild(child);
    ASSERT_EQ(ShmEntriesContaining(base).size(), 4u);  // left behind by the killed run

    // To Open, a leftover is no object at all (and it goes away).
    try {
        NamedEvent::Open(base + "_evt");
        ADD_FAILURE() << "opened the leftover of a killed run";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
    }
    // The failed Open removed the event's entry, which takes the four down to three.
    EXPECT_EQ(ShmEntriesContaining(base).size(), 3u);

    bool created[4] = {};
    auto event = NamedEvent::CreateOrOpen(base + "_evt", &created[0]);
    auto mutex = NamedMutex::CreateOrOpen(base + "_mtx", &created[1]);
    auto semaphore = NamedSemaphore::CreateOrOpen(base + "_sem", 1, 1, &created[2]);
    // Asks for 500 where the leftover had 1000. An existing mapping would keep its larger size, so
    // a size of 500 shows that it was really made anew.
    auto mapping = NamedFileMapping::CreateOrOpen(base + "_map", 500, &created[3]);
    for (bool c : created) EXPECT_TRUE(c);
    EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT);
    EXPECT_EQ(mutex.Wait(0), WAIT_OBJECT_0);  // fresh, not abandoned
    mutex.Release();
    // The killed run had taken the count down to 0; the initial count of 1 must be back.
    EXPECT_EQ(semaphore.Count(), 1);
    EXPECT_EQ(mapping.Size(), 500u);
    const auto* p = static_cast<const unsigned char*>(mapping.Data());
    EXPECT_TRUE(std::all_of(p, p + mapping.Size(), [](unsigned char c) { return c == 0; }));
    EXPECT_EQ(mutex.OpenCount(), 1);
}

TEST(ObjectLifetime, ReclaimRemovesTheLeftoversOfKilledRunsOnly) {
    OrvTest::Watchdog watchdog;
    const std::string base = UniqueName();
    // Held open by this process throughout, so it shares the base name with the leftovers but must
    // not be reclaimed.
    auto live = NamedEvent::CreateOrOpen(base + "_live");
    OrvTest::Scratch<std::atomic<bool>> ready;
    const pid_t child = ForkChild([&] {
        AllKinds objects(base + "_dead");
        *ready = true;
        pause();
        return 0;
    });
    ASSERT_TRUE(OrvTest::WaitUntil([&] { return ready->load(); }));
    OrvTest::KillChild(child);
    // Four objects of the killed child and the one live event.
    ASSERT_EQ(ShmEntriesContaining(base).size(), 5u);
    EXPECT_EQ(ReclaimAbandonedObjects(base + "_dead"), 4u);
    EXPECT_EQ(ReclaimAbandonedObjects(base), 0u);  // the live one stays
    EXPECT_EQ(ShmEntriesContaining(base).size(), 1u);
    EXPECT_TRUE(live.Set());
    // A new opening by name must reach the same event and see it set, so neither the entry nor the
    // state was disturbed.
    EXPECT_EQ(NamedEvent::Open(base + "_live").Wait(0), WAIT_OBJECT_0);
}

// Processes open and close one name over and over, so that opens meet the
// removal by a last closer: every open must succeed, and nothing is left.
TEST(ObjectLifetime, OpeningSurvivesARaceWithTheRemoval) {
    OrvTest::Watchdog watchdog;
    const std::string name = UniqueName();
    constexpr int kProcesses = 4;
    constexpr int kRounds = 300;
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i) {
        children.push_back(ForkChild([&] {
            for (int round = 0; round < kRounds; ++round) {
                // The event and the mapping use the same name on purpose: the kinds are kept apart
                // and must not clash.
                auto ev = NamedEvent::CreateOrOpen(name);
                auto m = NamedFileMapping::CreateOrOpen(name, 128);
                // No process resets the event, so a Wait(0) after Set cannot be spoiled by the
                // others. The number of openers changes all the time, so the count can only be
                // checked for at least 1.
                if (!ev.Set() || ev.Wait(0) != WAIT_OBJECT_0 || m.Size() != 128 || ev.OpenCount() < 1) return 1;
            }
            return 0;
        }));
    }
    // Each child must be finished before the search for leftovers, or a handle still open would
    // count as one.
    for (const pid_t c : children) EXPECT_EQ(WaitChild(c), 0);
    EXPECT_TRUE(ShmEntriesContaining(name).empty());
}

}  // namespace
