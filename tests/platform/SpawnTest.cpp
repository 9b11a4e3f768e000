#include "platform/Spawn.h"

#include "CrossProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Orv::Platform::SpawnOptions;
using Orv::Platform::SpawnProcess;
namespace fs = std::filesystem;

struct Outcome {
    bool started = false;
    std::string output;
    int exitCode = -1;
};

// Runs the child with standard output into a pipe, reads it to its end and reaps it.
Outcome RunToEnd(SpawnOptions options) {
    Outcome outcome;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return outcome;
    options.standardOutput = ends[1];
    const Orv::Platform::SpawnedProcess child = SpawnProcess(options);
    close(ends[1]);
    outcome.started = static_cast<bool>(child);
    char buffer[4096];
    ssize_t n = 0;
    while (child && (n = read(ends[0], buffer, sizeof buffer)) > 0) outcome.output.append(buffer, static_cast<std::size_t>(n));
    close(ends[0]);
    if (!child) return outcome;
    int status = 0;
    waitpid(child.pid, &status, 0);
    outcome.exitCode = Orv::Platform::ExitCodeOfStatus(status);
    if (child.handle >= 0) close(child.handle);
    return outcome;
}

SpawnOptions Child(std::vector<std::string> steps) {
    SpawnOptions options;
    options.program = ORV_SPAWN_CHILD;
    options.arguments = {options.program};
    options.arguments.insert(options.arguments.end(), steps.begin(), steps.end());
    return options;
}

TEST(Spawn, ArgumentsReachTheChildExactlyWithoutAShell) {
    OrvTest::Watchdog watchdog(60);
    const std::vector<std::string> arguments = {"plain", "with blanks", "", "\"quoted\"", "back\\slash\\\"",
                                                "$(touch /tmp/orv_never)", "a; exit 7", "*", "|&<>"};
    std::vector<std::string> steps{"args"};
    steps.insert(steps.end(), arguments.begin(), arguments.end());
    const Outcome outcome = RunToEnd(Child(steps));
    ASSERT_TRUE(outcome.started);
    std::string expected;
    for (const std::string& a : arguments) expected += a + std::string(1, '\0');
    EXPECT_EQ(outcome.output, expected);
    EXPECT_EQ(outcome.exitCode, 0);
}

TEST(Spawn, EnvironmentAndWorkingFolder) {
    OrvTest::Watchdog watchdog(60);
    setenv("ORV_SPAWN_KEPT", "ours", 1);
    setenv("ORV_SPAWN_SET", "old", 1);
    const fs::path folder = fs::temp_directory_path() / OrvTest::UniqueName();
    fs::create_directories(folder);

    SpawnOptions inherited = Child({"env", "ORV_SPAWN_KEPT", "cwd"});
    EXPECT_EQ(RunToEnd(inherited).output, "ours\n" + fs::current_path().string() + "\n");

    SpawnOptions given = Child({"env", "ORV_SPAWN_KEPT", "env", "ORV_SPAWN_SET", "cwd"});
    given.environment = Orv::Platform::EnvironmentWith({{"ORV_SPAWN_SET", "new"}});
    given.workingFolder = folder.string();
    EXPECT_EQ(RunToEnd(given).output, "ours\nnew\n" + fs::canonical(folder).string() + "\n");

    SpawnOptions only = Child({"env", "ORV_SPAWN_KEPT"});
    only.environment = std::vector<std::string>{"ONLY=1"};
    EXPECT_EQ(RunToEnd(only).output, "<unset>\n");

    // A relative program path is the caller's, not the working folder's.
    const fs::path here = fs::current_path();
    fs::current_path(fs::path(ORV_SPAWN_CHILD).parent_path());
    SpawnOptions relative = Child({"exit", "5"});
    relative.program = "./" + fs::path(ORV_SPAWN_CHILD).filename().string();
    relative.workingFolder = folder.string();
    const Outcome relativeOutcome = RunToEnd(relative);
    fs::current_path(here);
    EXPECT_TRUE(relativeOutcome.started);
    EXPECT_EQ(relativeOutcome.exitCode, 5);
    fs::remove_all(folder);
    unsetenv("ORV_SPAWN_KEPT");
    unsetenv("ORV_SPAWN_SET");
}

TEST(Spawn, TheChildGetsOnlyItsStandardDescriptorsAndDefaultSignals) {
    OrvTest::Watchdog watchdog(60);
    const int leaked = open("/dev/null", O_RDONLY);  // no close-on-exec
    ASSERT_GE(leaked, 0);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    sigaction(SIGPIPE, &ignore, &previous);
    sigset_t block;
    sigset_t oldMask;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &block, &oldMask);

    EXPECT_EQ(RunToEnd(Child({"fds", "signals"})).output, "fds 0\ndefault\n");
    SpawnOptions keeping = Child({"fds"});
    keeping.keepOtherDescriptors = true;
    EXPECT_NE(RunToEnd(keeping).output, "fds 0\n");

    pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    sigaction(SIGPIPE, &previous, nullptr);
    close(leaked);
}

TEST(Spawn, FailuresExitCodesAndHandles) {
    OrvTest::Watchdog watchdog(60);
    SpawnOptions missing;
    missing.program = "/nonexistent/orv_program";
    const Orv::Platform::SpawnedProcess none = SpawnProcess(missing);
    EXPECT_FALSE(none);
    EXPECT_EQ(none.error, ENOENT);
    EXPECT_EQ(none.handle, -1);
    EXPECT_FALSE(SpawnProcess(SpawnOptions{}));

    EXPECT_EQ(RunToEnd(Child({"exit", "42"})).exitCode, 42);
    EXPECT_EQ(RunToEnd(Child({"raise", "15"})).exitCode, 128 + SIGTERM);

    SpawnOptions searched;
    searched.program = fs::path(ORV_SPAWN_CHILD).filename().string();
    searched.arguments = {searched.program, "exit", "3"};
    searched.searchPath = true;
    // PATH is looked up in this process's environment.
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", fs::path(ORV_SPAWN_CHILD).parent_path().c_str(), 1);
    const Outcome searchedOutcome = RunToEnd(searched);
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(searchedOutcome.exitCode, 3);

    // The handle names the process while it lives, and no other after it.
    const Orv::Platform::SpawnedProcess sleeper = SpawnProcess(Child({"sleep", "30000"}));
    ASSERT_TRUE(sleeper);
    ASSERT_GE(sleeper.handle, 0);
    EXPECT_EQ(Orv::Platform::ProcessIdOfHandle(sleeper.handle), sleeper.pid);
    EXPECT_TRUE(Orv::Platform::SignalProcess(sleeper.handle, SIGKILL));
    int status = 0;
    waitpid(sleeper.pid, &status, 0);
    EXPECT_EQ(Orv::Platform::ExitCodeOfStatus(status), 128 + SIGKILL);
    EXPECT_FALSE(Orv::Platform::SignalProcess(sleeper.handle, 0));
    EXPECT_EQ(Orv::Platform::ProcessIdOfHandle(sleeper.handle), -1);
    close(sleeper.handle);
}

bool IsZombieOrGone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return true;
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

bool IsGone(pid_t pid) { return !fs::exists("/proc/" + std::to_string(pid)); }

TEST(Spawn, AChildHandedToTheReaperLeavesNoZombie) {
    OrvTest::Watchdog watchdog(60);
    const Orv::Platform::SpawnedProcess child = SpawnProcess(Child({"sleep", "100"}));
    ASSERT_TRUE(child);
    Orv::Platform::ReapWhenEnded(child.pid);
    EXPECT_TRUE(OrvTest::WaitUntil([&] { return IsGone(child.pid); }));
    EXPECT_TRUE(IsZombieOrGone(child.pid));
    close(child.handle);
}

}  // namespace
