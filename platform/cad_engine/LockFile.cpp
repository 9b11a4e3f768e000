/*
 * Records which process holds a project in a small text file beside it, and decides from that file
 * whether this process may have the project. TakeLock reads the present holder, compares it with
 * this user, host and pid, and writes a new lock only when there is none or the old one is this
 * user's on this host. ReleaseLock makes a like comparison before it removes anything.
 */
#include "platform/cad_engine/LockFile.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Orv::Platform::CadEngine {

namespace {

struct Holder {
    std::string user;
    std::string host;
    long pid = 0;
    std::string state;
};

// 0 read, 1 no file, 2 unreadable or not a lock file.
int ReadLock(const std::string& path, Holder& holder) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return ec ? 2 : 1;
    std::ifstream in(path, std::ios::binary);
    if (!in) return 2;
    std::string first, second;
    if (!std::getline(in, first) || !std::getline(in, second)) return 2;
    if (!first.empty() && first.back() == '\r') first.pop_back();
    if (!second.empty() && second.back() == '\r') second.pop_back();
    // "<user> <host> <pid>": the pid and the host are the last two words, so
    // the user may hold blanks.
    const auto pidAt = first.rfind(' ');
    // With "ann lee host1 42" the last blank is at 13 and the one before it at 7, giving user "ann
    // lee", host "host1" and pid 42. Two blanks side by side would give an empty host and are
    // refused.
    if (pidAt == std::string::npos || pidAt == 0) return 2;
    const auto hostAt = first.rfind(' ', pidAt - 1);
    if (hostAt == std::string::npos || hostAt == 0 || hostAt + 1 == pidAt) return 2;
    const std::string_view pidText = std::string_view(first).substr(pidAt + 1);
    long pid = 0;
    const auto [end, err] = std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
    if (err != std::errc() || end != pidText.data() + pidText.size() || pid <= 0) return 2;
    holder.user = first.substr(0, hostAt);
    holder.host = first.substr(hostAt + 1, pidAt - hostAt - 1);
    holder.pid = pid;
    holder.state = second;
    return 0;
}

// Signal 0 delivers nothing and only asks whether the process exists; EPERM means it does but
// belongs to somebody else.
bool Alive(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

}  // namespace

std::string LockPathOf(std::string_view projectPath) {
    // The extension of the file name only: a dot in a folder name is no
    // extension.
    std::filesystem::path path{std::string(projectPath)};
    path.replace_extension(".plk");
    return path.string();
}

std::string ThisUser() {
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name && *pw->pw_name) return pw->pw_name;
    return "uid" + std::to_string(::geteuid());
}

std::string ThisHost() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !*name) return "localhost";
    std::string host(name);
    // ReadLock splits at blanks from the right, so a host with a blank in it would lend part of
    // its name to the user.
    for (char& c : host)
        if (c == ' ') c = '_';
    return host;
}

bool WriteLock(const std::string& lockPath, std::string_view user, std::string_view host, long pid,
               std::string_view state) {
    // Written beside the lock and renamed over it, so that a reader never
    // sees half a lock.
    const std::string temporary = lockPath + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << user << ' ' << host << ' ' << pid << '\n' << state << '\n';
        out.flush();
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    // The end of the block above has closed the stream, so the rename moves a finished file.
    if (std::rename(temporary.c_str(), lockPath.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

int TakeLock(const std::string& lockPath, bool failCreation, bool& held) {
    held = false;
    const std::string user = ThisUser();
    const std::string host = ThisHost();
    const long self = static_cast<long>(::getpid());
    Holder holder;
    const int read = ReadLock(lockPath, holder);
    if (read == 2) return 2;
    if (read == 0 && holder.user == user && holder.host == host && holder.pid == self) {
        held = true;
        return 1;
    }
    int status = 1;
    if (read == 0) {
        // A pid means something on its own host only, so a foreign lock is not probed and ends in
        // status 4.
        const bool sameHost = holder.host == host;
        if (sameHost && holder.pid != self && Alive(holder.pid)) {
            if (holder.state == kLockedForRead) return 5;
            if (holder.state == kLockedForWrite) return 6;
        }
        if (holder.user != user || !sameHost) return 4;
        status = 3;
    }
    // Writing also replaces the left-over lock of status 3; held stays false when it fails.
    if (failCreation || !WriteLock(lockPath, user, host, self, kLockedState)) return 2;
    held = true;
    return status;
}

bool HeldByThisUser(const std::string& lockPath) {
    Holder holder;
    return ReadLock(lockPath, holder) == 0 && holder.user == ThisUser() && holder.host == ThisHost();
}

void ReleaseLock(const std::string& lockPath) {
    Holder holder;
    if (ReadLock(lockPath, holder) != 0) return;
    // All three must match: pids are reused in time, and another process may have taken the lock
    // over since.
    if (holder.pid == static_cast<long>(::getpid()) && holder.user == ThisUser() && holder.host == ThisHost())
        std::remove(lockPath.c_str());
}

}  // namespace Orv::Platform::CadEngine
