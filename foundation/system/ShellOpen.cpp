#include "foundation/system/ShellOpen.h"

#include "platform/Spawn.h"

#include <unistd.h>

bool ShellOpen(const std::string& target) {
    if (target.empty()) return false;
    Orv::Platform::SpawnOptions options;
    options.program = "xdg-open";
    options.arguments = {options.program, target};
    options.searchPath = true;
    const Orv::Platform::SpawnedProcess opener = Orv::Platform::SpawnProcess(options);
    if (!opener) return false;
    // The opener may linger until the application has started; reap it aside.
    Orv::Platform::ReapWhenEnded(opener.pid);
    if (opener.handle >= 0) close(opener.handle);
    return true;
}
