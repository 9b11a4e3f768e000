#pragma once
// Starting child processes without a shell: the program and an argument
// vector go straight to posix_spawn, so no text is ever interpreted as shell
// syntax. One helper for every child this code base starts (the host link's
// driver, redirected children, shell openers, process starts).
//
// The child gets:
//   - the arguments as given (argv[0] included; {program} when empty);
//   - the environment as given ("NAME=value" entries), or this process's;
//   - the working folder when one is given (a relative program path is taken
//     from the caller's current folder all the same);
//   - standard input, output and error from the given descriptors, or this
//     process's when -1;
//   - no other descriptor of this process (unless keepOtherDescriptors);
//   - default handling for every signal and an empty signal mask, whatever
//     this process has set up;
//   - with newSession, a session of its own: no controlling terminal, so a
//     terminal's Ctrl-C does not reach it (a detached process).
//
// Handles are pidfds: a descriptor that names the process for good, so that
// signalling or waiting through it never reaches a later process that got
// the same pid. -1 where the kernel has none.

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Orv::Platform {

struct SpawnOptions {
    std::string program;
    std::vector<std::string> arguments;
    std::optional<std::vector<std::string>> environment;
    std::string workingFolder;
    int standardInput = -1;
    int standardOutput = -1;
    int standardError = -1;
    // A program without '/' is looked up in PATH (else taken from the current folder).
    bool searchPath = false;
    bool newSession = false;
    bool keepOtherDescriptors = false;
};

struct SpawnedProcess {
    pid_t pid = 0;    // 0 when the start failed
    int handle = -1;  // pidfd, owned by the caller; -1 when none
    int error = 0;    // errno of a failed start
    explicit operator bool() const noexcept { return pid > 0; }
};

SpawnedProcess SpawnProcess(const SpawnOptions& options);

// This process's environment with the given variables set (replacing the
// ones of the same name), for SpawnOptions::environment.
std::vector<std::string> EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& variables);

// A pidfd of a process; -1 when it cannot be opened.
int OpenProcessHandle(pid_t pid) noexcept;
// Sends a signal through a pidfd; false when the process has ended.
bool SignalProcess(int handle, int signal) noexcept;
// The id of a pidfd's process, -1 once it has ended or when unknown.
pid_t ProcessIdOfHandle(int handle) noexcept;

// A waitpid status as an exit code: the exit status, or 128 + the signal
// that ended the process.
int ExitCodeOfStatus(int status) noexcept;

// Reaps an own child aside once it ends, so that no zombie stays behind when
// nobody waits for it any more.
void ReapWhenEnded(pid_t pid);

}  // namespace Orv::Platform
