/*
 * Starts a program with posix_spawn, waits for it with a time-out and ends it when needed. The
 * constructor merges the environment and leaves the pid in pid_. WaitForExit and Kill both collect
 * the child and note that in reaped_, after which neither Kill nor the destructor signals the pid,
 * which the system may have given to another process.
 */
#include "tools/host_sim/ProcessLauncher.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

extern char** environ;

namespace Orv::HostSim {

std::string SelfExecutable() {
    char path[4096];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) throw std::system_error(errno, std::generic_category(), "cannot find the running executable");
    return std::string(path, static_cast<std::size_t>(n));
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::pair<std::string, std::string>>& extraEnvironment) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        // The "=" is part of the comparison: for the key "Prefix" the entry "Prefix=A" is dropped,
        // while "Prefix2=A" is kept.
        for (const auto& [key, value] : extraEnvironment)
            if (entry.compare(0, key.size() + 1, key + "=") == 0) replaced = true;
        if (!replaced) env.push_back(entry);
    }
    for (const auto& [key, value] : extraEnvironment) env.push_back(key + "=" + value);

    // Both pointer arrays point into args and env, which must stay unchanged until the spawn, and
    // each has to end with a null pointer.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    // posix_spawn returns the error number itself, so rc goes into the exception instead of errno.
    const int rc = posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), envp.data());
    if (rc != 0) throw std::system_error(rc, std::generic_category(), "cannot start " + program);
}

ChildProcess::~ChildProcess() {
    if (!reaped_) Kill();
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            // A child ended by SIGKILL (9) gives 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        // A failing waitpid gives none at once, as when the child has already been collected: the
        // exit code is handed out once.
        if (r < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void ChildProcess::Kill() {
    if (reaped_) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    reaped_ = true;
}

}  // namespace Orv::HostSim
