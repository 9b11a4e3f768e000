#pragma once
// Starting and ending the child processes of the host simulator.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Orv::HostSim {

// The running executable, for starting the simulator itself in another mode.
std::string SelfExecutable();

class ChildProcess {
public:
    // Starts program with args (argv[0] is program) and the environment of
    // this process plus the given variables. Throws std::system_error.
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::pair<std::string, std::string>>& extraEnvironment);
    // A child still running is killed.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // The exit code (128 + signal when a signal ended it), or none while it
    // still runs after the time-out.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
    void Kill();

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

}  // namespace Orv::HostSim
