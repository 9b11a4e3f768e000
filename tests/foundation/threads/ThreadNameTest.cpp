/*
 * Checks the two names a thread carries: a full description looked up by thread id, and the short
 * name held by the kernel, which has room for 15 bytes. The tests name threads they start
 * themselves, and an entry must vanish when its thread ends or is renamed by other means. The last
 * test covers the shortening rule by itself, without any thread.
 */
#include "foundation/threads/ThreadName.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

std::string KernelName() {
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

TEST(ThreadName, DescriptionKeptWholeKernelNameShortened) {
    std::string description, kernel;
    std::thread t([&] {
        EXPECT_TRUE(NameDriverThread());
        description = GetThreadDescriptionUtf8(GetCurrentThreadIdValue());
        kernel = KernelName();
    });
    // The join also orders the memory: the two strings are written by the thread and may be read
    // only after it.
    t.join();
    EXPECT_EQ(description, "ORV.Kavex.orv_tests_foundation.Driver");
    // ".Driver" takes 7 of the 15 bytes, which leaves 8 for the program name: "orv_test".
    EXPECT_EQ(kernel, "orv_test.Driver");
}

TEST(ThreadName, OtherThreadsCanBeNamedAndRead) {
    // The first promise publishes the id; the second keeps the thread alive while it is named from
    // outside. Without it the id could already be dead.
    std::promise<std::uint32_t> idPromise;
    std::promise<void> done;
    std::thread t([&] {
        idPromise.set_value(GetCurrentThreadIdValue());
        done.get_future().wait();
    });
    const std::uint32_t id = idPromise.get_future().get();
    EXPECT_EQ(GetThreadDescriptionUtf8(id), "");  // never named
    const std::string text = "Empfänger \xE2\x80\x94 Kanal 1";
    EXPECT_TRUE(SetThreadDescriptionUtf8(id, text));
    EXPECT_EQ(GetThreadDescriptionUtf8(id), text);
    done.set_value();
    t.join();
    EXPECT_EQ(GetThreadDescriptionUtf8(id), "");  // gone with its thread
    EXPECT_FALSE(SetThreadDescriptionUtf8(id, "late"));
}

TEST(ThreadName, MissingThreadsAndRenames) {
    EXPECT_EQ(GetThreadDescriptionUtf8(0), "");
    EXPECT_EQ(GetThreadDescriptionUtf8(0x7FFFFFF0u), "");
    EXPECT_FALSE(SetThreadDescriptionUtf8(0x7FFFFFF0u, "x"));
    std::string after;
    std::thread t([&] {
        NameWorkerThread();
        pthread_setname_np(pthread_self(), "renamed");
        after = GetThreadDescriptionUtf8(GetCurrentThreadIdValue());
    });
    t.join();
    EXPECT_EQ(after, "");  // the table entry no longer describes this thread
}

TEST(ThreadName, ShortForms) {
    struct Case {
        const char* description;
        const char* kernel;
    };
    // The part before the role is cut first: ".Application" needs 12 bytes, so 3 remain. A role
    // that is too long is itself cut at 15 bytes. Cuts keep UTF-8 characters whole.
    const Case cases[] = {
        {"ORV.Kavex.DrvA.Driver", "DrvA.Driver"},
        {"ORV.Kavex.orv_tests_foundation.Application", "orv.Application"},
        {"ORV.Kavex.DrvA.AVeryLongRoleName", "DrvA.AVeryLongR"},
        {"short", "short"},
        {"ORV.Kavex.\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4.Worker", "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4.Worker"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(ShortThreadName(c.description), c.kernel);
        EXPECT_LE(ShortThreadName(c.description).size(), 15u);
    }
}

}  // namespace
