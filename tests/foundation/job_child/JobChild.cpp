// Starts "sleep 60", assigns it to the kill-on-close job, writes "<pid of
// sleep> <assigned>\n" on standard output and waits to be killed. It ends
// itself after 60 s.

#include <unistd.h>

#include <cstdio>

#include "foundation/system/Processes.h"
#include "platform/Spawn.h"

int main() {
    alarm(60);
    const int sleeper = StartProcess("sleep", "60");
    if (sleeper < 0) return 2;
    const int assigned = AssignToKillOnCloseJob(sleeper);
    std::printf("%d %d\n", static_cast<int>(Orv::Platform::ProcessIdOfHandle(sleeper)), assigned);
    std::fflush(stdout);
    for (;;) pause();
}
