#pragma once
// Helpers for tests that run across real processes: forked children that end
// themselves when they hang, a watchdog for the test process, names unique per
// test (so that ctest -j runs tests side by side), scratch memory shared with
// children, and a look into /dev/shm.

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace OrvTest {

// A name for named objects, unique to this test run, process and test.
inline std::string UniqueName(std::string_view tag = {}) {
    std::string name = "orvt_";
    if (const char* run = std::getenv("ORV_TEST_RUN_ID"); run && *run) {
        name += run;
        name += '_';
    }
    name += std::to_string(getpid());
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
        name += '_';
        name += info->test_suite_name();
        name += '_';
        name += info->name();
    }
    if (!tag.empty()) {
        name += '_';
        name += tag;
    }
    return name;
}

// Ends the test process (SIGALRM) when the test is still running after the
// limit, so that a hang fails instead of blocking CI.
class Watchdog {
public:
    explicit Watchdog(unsigned seconds = 120) { alarm(seconds); }
    ~Watchdog() { alarm(0); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
};

// Runs body in a child process that ends with _exit(body()) (98 when it threw).
// A child still running after limitSeconds is ended by its own alarm.
inline pid_t ForkChild(const std::function<int()>& body, unsigned limitSeconds = 60) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(limitSeconds);
        int rc = 98;
        try {
            rc = body();
        } catch (...) {
        }
        _exit(rc);
    }
    return pid;
}

// The child's exit code, 128 + signal when a signal ended it, or -1 when it was
// still running after the limit (it is killed then).
inline int WaitChild(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (r < 0) return -2;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// kill -9, and reap unless asked not to (a zombie is left for the caller).
inline void KillChild(pid_t pid, bool reap = true) {
    kill(pid, SIGKILL);
    if (reap) waitpid(pid, nullptr, 0);
}

// Polls until pred() holds; false after the limit.
inline bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A T in anonymous shared memory, made before fork() and seen by parent and
// children: the tests' own plumbing, apart from the code under test.
template <typename T>
class Scratch {
public:
    Scratch() {
        void* p = mmap(nullptr, sizeof(T), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        value_ = new (p) T{};
    }
    ~Scratch() { munmap(value_, sizeof(T)); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    T* operator->() const { return value_; }
    T& operator*() const { return *value_; }

private:
    T* value_;
};

// Files in /dev/shm whose names contain `part`.
inline std::vector<std::string> ShmEntriesContaining(std::string_view part) {
    std::vector<std::string> found;
    if (DIR* dir = opendir("/dev/shm")) {
        while (const dirent* e = readdir(dir))
            if (std::string_view(e->d_name).find(part) != std::string_view::npos) found.emplace_back(e->d_name);
        closedir(dir);
    }
    return found;
}

}  // namespace OrvTest
