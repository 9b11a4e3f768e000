/*
 * Hands targets to xdg-open in a process of its own. ShellOpen starts the opener directly, while
 * ShellExecute goes through a replaceable handler whose default checks the verb and ends in the
 * same SpawnOpener. A handler set by SetShellExecuteHandler therefore has no effect on ShellOpen.
 */
#include "foundation/system/ShellOpen.h"

#include <unistd.h>

#include <utility>

#include "platform/ReplaceableHandler.h"
#include "platform/Spawn.h"

namespace {

// Starts xdg-open with the target as its one argument, without a shell.
bool SpawnOpener(const std::string& target, int* processId) {
    Orv::Platform::SpawnOptions options;
    options.program = "xdg-open";
    options.arguments = {options.program, target};
    options.searchPath = true;
    const Orv::Platform::SpawnedProcess opener = Orv::Platform::SpawnProcess(options);
    if (!opener) return false;
    // The process id is enough from here on; left open, the handle would cost a descriptor per
    // call.
    if (opener.handle >= 0) close(opener.handle);
    if (processId != nullptr) {
        *processId = opener.pid;
        return true;
    }
    // The opener may linger until the application has started; reap it aside.
    Orv::Platform::ReapWhenEnded(opener.pid);
    return true;
}

// Only the verb is folded, so name must be given in lower case. "OPEN" matches "open"; "opened"
// stops at index 4 and fails the length test.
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

using Executor = Orv::Platform::ReplaceableHandler<bool(const std::string&, const std::string&, const std::string&,
                                                         int, int*)>;

// Built on first use, so it is ready even for calls made during static initialisation.
Executor& Handler() {
    static Executor handler(DesktopExecute);
    return handler;
}

}  // namespace

bool ShellOpen(const std::string& target) {
    if (target.empty()) return false;
    return SpawnOpener(target, nullptr);
}

bool ShellExecute(const std::string& verb, const std::string& file, const std::string& parameters, int show,
                  int* processId) {
    return Handler()(verb, file, parameters, show, processId);
}

ShellExecuteHandler SetShellExecuteHandler(ShellExecuteHandler handler) { return Handler().Replace(std::move(handler)); }
