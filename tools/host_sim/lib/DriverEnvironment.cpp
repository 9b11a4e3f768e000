#include "tools/host_sim/lib/DriverEnvironment.h"

#include "platform/Pps.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

extern char** environ;

namespace Orv::HostSim {

CChildProcess::Environment DriverEnvironment(const std::string& folder, const std::string& registryPath,
                                             const std::string& ppsControl) {
    CChildProcess::Environment environment;
    if (!ppsControl.empty()) environment.emplace_back(Orv::Platform::PpsControl::kEnvironmentVariable, ppsControl);
    environment.emplace_back("XDG_DATA_HOME", folder);
    environment.emplace_back("LOCALAPPDATA", folder);
    environment.emplace_back("ORV_REGISTRY_PATH", registryPath);
    return environment;
}

namespace {

// In the background, so that the shell started here ends at once and the
// cleaner belongs to no host: waits for the end of its input (file 3: the
// host's end, however it ends), then for the processes working in the folder
// (the driver, which ends with its host) for at most 10 s, and removes the
// folder. The folder is its first argument, never part of the script.
constexpr const char* kCleanerScript =
    "( cat <&3 >/dev/null; [ -d \"$1\" ] || exit 0; i=0; "
    "while [ $i -lt 100 ]; do busy=; "
    "for c in /proc/[0-9]*/cwd; do if [ \"$c\" -ef \"$1\" ]; then busy=1; break; fi; done; "
    "[ -z \"$busy\" ] && break; sleep 0.1; i=$((i+1)); done; rm -rf -- \"$1\" ) 3<&3 &";

// Starts the cleaner of a folder; the write end of its input pipe, -1 when
// it could not be started.
int StartCleaner(const std::string& folder) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 3);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Its own process group: a terminal's Ctrl-C to the host leaves it to do its work.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const char* argv[] = {"/bin/sh", "-c", kCleanerScript, "orv-run-folder-cleaner", folder.c_str(), nullptr};
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, &attributes, const_cast<char**>(argv), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (rc != 0) {
        ::close(fds[1]);
        return -1;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return fds[1];
}

}  // namespace

RunFolder::RunFolder(const std::string& stem) {
    std::string pattern = "/tmp/" + stem + "_XXXXXX";
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    if (!mkdtemp(text.data())) return;
    path_ = text.data();
    cleaner_ = StartCleaner(path_);
}

RunFolder::~RunFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    // The cleaner finds no folder and ends.
    if (cleaner_ >= 0) ::close(cleaner_);
}

CChildProcess::Environment RunFolder::Environment(const std::string& ppsControl) const {
    if (path_.empty()) {
        if (ppsControl.empty()) return {};
        return {{Orv::Platform::PpsControl::kEnvironmentVariable, ppsControl}};
    }
    return DriverEnvironment(path_, path_ + "/registry.db", ppsControl);
}

std::string RunFolder::Logs() const {
    std::string all;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file() || it->path().extension() != ".log") continue;
        std::ifstream in(it->path());
        std::ostringstream text;
        text << in.rdbuf();
        all += text.str();
    }
    return all;
}

HostOptions DeviceDriverOptions(const std::string& driver, const std::string& word, int linkIndex,
                                bool useMessageTime, const RunFolder& folder, const std::string& ppsControl) {
    HostOptions host;
    host.driverCommandLine = {std::filesystem::absolute(driver).string(), word};
    if (useMessageTime) host.driverCommandLine.push_back("UTC");
    host.linkIndex = linkIndex;
    host.currentFolder = folder.Path();
    host.environment = folder.Environment(ppsControl);
    return host;
}

std::string UniqueSystemName(const char* tag, int linkIndex) {
    char system[16];
    std::snprintf(system, sizeof system, "%.2s%08X%02d", tag, static_cast<unsigned>(getpid()), linkIndex % 100);
    return system;
}

}  // namespace Orv::HostSim
