/*
 * Checks waiting on several events and processes at once, and a job that ends its processes when
 * it is closed. Both parts use real child processes: StartSleeper starts one and hands back a
 * pidfd, which the wait accepts beside named events and the job accepts for assignment. The job
 * tests then use that same wait, through EndsWithin, to see which children have died. Pidfds
 * belong to the test that asked for them and are closed there.
 */
#include "platform/KillOnCloseJob.h"
#include "platform/NamedEvent.h"
#include "platform/Spawn.h"
#include "tests/platform/CrossProcess.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using namespace Orv::Platform;

// A spawn child that sleeps; reaped aside. Its pidfd, -1 when it did not start.
int StartSleeper(unsigned ms) {
    // The child is reaped elsewhere, so callers never wait for its pid; they watch the pidfd and
    // close it themselves.
    SpawnOptions options;
    options.program = ORV_SPAWN_CHILD;
    options.arguments = {options.program, "sleep", std::to_string(ms)};
    const SpawnedProcess child = SpawnProcess(options);
    if (!child) return -1;
    ReapWhenEnded(child.pid);
    return child.handle;
}

// False also covers a failed wait, so the handle must be valid for "still running" to be a fair
// reading.
bool EndsWithin(int handle, std::uint32_t ms) {
    return WaitForMultipleObjects({WaitHandle::OfProcess(handle)}, ms) == WAIT_OBJECT_0;
}

TEST(WaitObjects, EventsAndProcessesInOneWait) {
    OrvTest::Watchdog watchdog(60);
    const std::string name = OrvTest::UniqueName();
    NamedEvent a = NamedEvent::CreateOrOpen(name + "_a");
    NamedEvent b = NamedEvent::CreateOrOpen(name + "_b");
    const int sleeper = StartSleeper(200);
    ASSERT_GE(sleeper, 0);
    // The order fixes the results below: a is index 0, the process 1, b 2.
    const std::vector<WaitHandle> objects = {WaitHandle::Of(a), WaitHandle::OfProcess(sleeper), WaitHandle::Of(b)};

    EXPECT_EQ(WaitForMultipleObjects(objects, 0), WAIT_TIMEOUT);
    // An event set by another process while the process runs.
    const pid_t child = OrvTest::ForkChild([&] {
        usleep(50 * 1000);
        return NamedEvent::Open(name + "_b").Set() ? 0 : 1;
    });
    // b is set after about 50 ms while the sleeper runs for 200 ms, so index 2 comes first.
    EXPECT_EQ(WaitForMultipleObjects(objects, 20000), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(OrvTest::WaitChild(child), 0);
    // Without the reset b would still be signalled and the next wait would return at once with
    // index 2.
    b.Reset();
    // The process ends.
    EXPECT_EQ(WaitForMultipleObjects(objects, INFINITE), WAIT_OBJECT_0 + 1);
    a.Set();
    EXPECT_EQ(WaitForMultipleObjects(objects, 0), WAIT_OBJECT_0) << "the lowest index";
    // Processes alone.
    EXPECT_EQ(WaitForMultipleObjects({WaitHandle::OfProcess(sleeper)}, INFINITE), WAIT_OBJECT_0);
    close(sleeper);
}

TEST(WaitObjects, InvalidObjectsFail) {
    const NamedEvent none;
    EXPECT_EQ(WaitForMultipleObjects({WaitHandle::OfProcess(-1)}, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects({WaitHandle::Of(none)}, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(std::span<const WaitHandle>(), 0), WAIT_FAILED);
    NamedEvent ev = NamedEvent::CreateOrOpen(OrvTest::UniqueName());
    // One more than the 64 objects a wait accepts. The last check passes exactly 64, all the same
    // event, which is allowed.
    const std::vector<WaitHandle> tooMany(65, WaitHandle::Of(ev));
    EXPECT_EQ(WaitForMultipleObjects(tooMany, 0), WAIT_FAILED);
    ev.Set();
    EXPECT_EQ(WaitForMultipleObjects(std::span(tooMany).first(64), 0), WAIT_OBJECT_0);
}

// Names starting with a dot are the directory's own entries, not descriptors. The result is 0 if
// the directory cannot be opened.
int DescriptorsOf(pid_t pid) {
    int count = 0;
    if (DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
        while (const dirent* e = readdir(dir)) count += e->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

TEST(KillOnCloseJob, ClosingTheJobEndsOnlyItsProcesses) {
    OrvTest::Watchdog watchdog(60);
    int ends[2];
    // Had the guard inherited both ends, it would hold 7 descriptors instead of 5.
    ASSERT_EQ(pipe(ends), 0);  // the guard must not hold it
    auto job = KillOnCloseJob::Create();
    ASSERT_TRUE(job);
    // The standard ones, its channel and a pidfd of this process, once it has settled.
    EXPECT_TRUE(OrvTest::WaitUntil([&] { return DescriptorsOf(job->GuardProcessId()) == 5; }))
        << DescriptorsOf(job->GuardProcessId());
    close(ends[0]);
    close(ends[1]);

    const int first = StartSleeper(60000), second = StartSleeper(60000), outside = StartSleeper(60000);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    ASSERT_GE(outside, 0);
    EXPECT_TRUE(job->Assign(first));
    EXPECT_TRUE(job->Assign(second));
    EXPECT_TRUE(job->Assign(first)) << "again is harmless";
    // Assigning alone must not end a process; only closing the job does.
    EXPECT_FALSE(EndsWithin(first, 50));

    job.reset();
    EXPECT_TRUE(EndsWithin(first, 10000));
    EXPECT_TRUE(EndsWithin(second, 10000));
    EXPECT_FALSE(EndsWithin(outside, 200)) << "not assigned";
    // This one would otherwise sleep on for its full minute after the test.
    SignalProcess(outside, SIGKILL);
    for (const int h : {first, second, outside}) close(h);
}

TEST(KillOnCloseJob, Refusals) {
    OrvTest::Watchdog watchdog(60);
    auto job = KillOnCloseJob::Create();
    ASSERT_TRUE(job);
    EXPECT_FALSE(job->Assign(-1));
    const int sleeper = StartSleeper(60000);
    ASSERT_GE(sleeper, 0);
    // A forked child's copy of the job reaches nothing.
    const pid_t child = OrvTest::ForkChild([&] { return job->Assign(sleeper) ? 1 : 0; });
    EXPECT_EQ(OrvTest::WaitChild(child), 0);
    EXPECT_FALSE(EndsWithin(sleeper, 50));
    job.reset();
    EXPECT_FALSE(EndsWithin(sleeper, 100)) << "it was never assigned";
    SignalProcess(sleeper, SIGKILL);
    close(sleeper);
}

}  // namespace
