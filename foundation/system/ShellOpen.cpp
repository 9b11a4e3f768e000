#include "foundation/system/ShellOpen.h"

#include <spawn.h>
#include <sys/wait.h>

#include <mutex>
#include <thread>
#include <utility>

extern char** environ;

namespace {

// Starts xdg-open with the target as its one argument.
bool SpawnOpener(const std::string& target, int* processId) {
    std::string program = "xdg-open";
    std::string argument = target;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    if (processId != nullptr) {
        *processId = pid;
        return true;
    }
    // The opener may linger until the application has started; reap it aside.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

bool IsVerb(const std::string& verb, const char* name) {
    std::size_t i = 0;
    for (; i < verb.size() && name[i] != '\0'; ++i) {
        char c = verb[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != name[i]) return false;
    }
    return i == verb.size() && name[i] == '\0';
}

bool DesktopExecute(const std::string& verb, const std::string& file, const std::string&, int, int* processId) {
    if (file.empty() || !(IsVerb(verb, "open") || IsVerb(verb, "explore"))) return false;
    return SpawnOpener(file, processId);
}

std::mutex& HandlerMutex() {
    static std::mutex mutex;
    return mutex;
}

ShellExecuteHandler& Handler() {
    static ShellExecuteHandler handler = DesktopExecute;
    return handler;
}

}  // namespace

bool ShellOpen(const std::string& target) {
    if (target.empty()) return false;
    return SpawnOpener(target, nullptr);
}

bool ShellExecute(const std::string& verb, const std::string& file, const std::string& parameters, int show,
                  int* processId) {
    ShellExecuteHandler handler;
    {
        std::lock_guard<std::mutex> lock(HandlerMutex());
        handler = Handler();
    }
    return handler(verb, file, parameters, show, processId);
}

ShellExecuteHandler SetShellExecuteHandler(ShellExecuteHandler handler) {
    std::lock_guard<std::mutex> lock(HandlerMutex());
    ShellExecuteHandler previous = std::move(Handler());
    Handler() = handler ? std::move(handler) : ShellExecuteHandler(DesktopExecute);
    return previous;
}
