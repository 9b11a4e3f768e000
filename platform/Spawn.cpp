/*
 * Starts child processes through posix_spawn with chosen descriptors, folder, environment and a
 * fresh signal state, and has helpers to signal, identify and reap them. SpawnProcess prepares
 * every string and attribute in the parent, then returns either a pid with its pidfd handle or an
 * error number. A pidfd refers to the process itself rather than to its number, so a signal sent
 * through it cannot reach a later process with the same pid. Reaping is left to the caller, who
 * may hand it to ReapWhenEnded.
 */
#include "platform/Spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace Orv::Platform {

namespace {

// The result points into the strings of texts, which must outlive it and stay unchanged meanwhile.
// The final null ends the array, as exec expects.
std::vector<char*> PointersOf(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& t : texts) pointers.push_back(t.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The program path the child will run: a relative path holding '/' is made
// absolute here, since the working folder applies before the exec.
std::string ResolvedProgram(const SpawnOptions& options) {
    const std::string& program = options.program;
    if (program.empty() || program.front() == '/') return program;
    // A bare name is left as it is for the search through PATH. Without the search it counts as
    // relative too: "tool" with the current folder /srv becomes "/srv/tool".
    if (options.searchPath && program.find('/') == std::string::npos) return program;
    char folder[PATH_MAX];
    if (!getcwd(folder, sizeof folder)) return program;
    return std::string(folder) + "/" + program;
}

}  // namespace

SpawnedProcess SpawnProcess(const SpawnOptions& options) {
    SpawnedProcess result;
    if (options.program.empty()) {
        result.error = ENOENT;
        return result;
    }
    const std::string program = ResolvedProgram(options);
    const bool search = options.searchPath && program.find('/') == std::string::npos;

    std::vector<std::string> arguments = options.arguments;
    // By default argv[0] is the program as the caller wrote it, not the resolved path.
    if (arguments.empty()) arguments.push_back(options.program);
    std::vector<char*> argv = PointersOf(arguments);
    std::vector<std::string> environment;
    if (options.environment) {
        environment = *options.environment;
    } else {
        for (char** e = environ; e && *e; ++e) environment.emplace_back(*e);
    }
    std::vector<char*> envp = PointersOf(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int standard[3] = {options.standardInput, options.standardOutput, options.standardError};
    // A negative descriptor leaves that stream as inherited. The child carries out these actions
    // in the order they are added, so the copies must come before the close from 3 upwards, which
    // also closes their sources there.
    for (int target = 0; target < 3; ++target)
        if (standard[target] >= 0) posix_spawn_file_actions_adddup2(&actions, standard[target], target);
    if (!options.keepOtherDescriptors) posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!options.workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigset_t none;
    // Ignored signals and the signal mask survive an exec, so without this the child would inherit
    // whatever the parent ignores or blocks. It starts with default handling and nothing blocked.
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (options.newSession) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attributes, flags);

    pid_t pid = 0;
    const int rc = search ? posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data())
                          : posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (rc != 0) {
        result.error = rc;
        return result;
    }
    result.pid = pid;
    // A child that has ended but is not yet reaped still holds its pid, so the number cannot have
    // passed to another process by then. The handle is -1 when it cannot be opened, while the pid
    // remains usable.
    result.handle = OpenProcessHandle(pid);
    return result;
}

std::vector<std::string> EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& variables) {
    std::vector<std::string> environment;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        // The length check and the '=' compare whole names: a variable PATH replaces "PATH=/bin"
        // but leaves "PATHEXT=x" alone. Replaced entries are dropped here and the new values
        // appended after the loop.
        for (const auto& [name, value] : variables)
            if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=')
                replaced = true;
        if (!replaced) environment.push_back(entry);
    }
    for (const auto& [name, value] : variables) environment.push_back(name + "=" + value);
    return environment;
}

int OpenProcessHandle(pid_t pid) noexcept {
#ifdef SYS_pidfd_open
    if (pid <= 0) return -1;
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

bool SignalProcess(int handle, int signal) noexcept {
#ifdef SYS_pidfd_send_signal
    if (handle < 0) return false;
    return syscall(SYS_pidfd_send_signal, handle, signal, nullptr, 0) == 0;
#else
    (void)handle;
    (void)signal;
    return false;
#endif
}

pid_t ProcessIdOfHandle(int handle) noexcept {
    if (handle < 0) return -1;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fdinfo/%d", handle);
    FILE* file = std::fopen(path, "r");
    if (!file) return -1;
    char line[256];
    pid_t pid = -1;
    // The fdinfo of a pidfd has a "Pid:" line; a descriptor of another kind has none, so pid stays
    // -1.
    while (std::fgets(line, sizeof line, file))
        if (std::strncmp(line, "Pid:", 4) == 0) pid = static_cast<pid_t>(std::strtol(line + 4, nullptr, 10));
    std::fclose(file);
    return pid > 0 ? pid : -1;
}

int ExitCodeOfStatus(int status) noexcept {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // Follows the shell's convention: exit code 3 gives 3, and death by SIGKILL (9) gives 137. A
    // status that is neither, such as a stopped child, gives -1.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

void ReapWhenEnded(pid_t pid) {
    if (pid <= 0) return;
    // The detached thread blocks in waitpid in place of the caller and captures pid by value, as
    // it outlives this call. An interrupted wait is repeated; another error, such as no such
    // child, ends the thread. The exit status is consumed here, so nobody else should wait for
    // this pid.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace Orv::Platform
