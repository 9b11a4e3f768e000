#include "driver/core/DriverMain.h"

#include "driver/core/DrvFreeBase.h"
#include "foundation/system/FreedMemory.h"
#include "foundation/system/SystemInfo.h"
#include "platform/registry/Registry.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

namespace {

constexpr std::chrono::milliseconds kStoreLockWait{40};

void OnEndSignal(int signal) { CDrvFreeBase::RequestEnd(signal); }

// SIGTERM and SIGINT end the driver as CMD_EXIT does; the handler only sets
// the flag that the command loop reads. A host that dies without CMD_EXIT
// (crashed, killed) sends SIGTERM through the kernel, so that no orphan keeps
// the device's ports and the link's objects. The parent-death signal follows
// the thread that started us: hosts start drivers from a thread that lives
// as long as the link.
void WatchForTheEnd() {
    struct sigaction action {};
    action.sa_handler = &OnEndSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have ended before the request was made.
    if (parent == 1 || getppid() != parent) CDrvFreeBase::RequestEnd(SIGTERM);
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void PrintUsage(int argc, const char* const* argv) {
    const std::string exe = GetExeFileName();
    const char* program = exe.c_str();
    std::fprintf(stderr, "%s: no device word on the command line\n", program);
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) continue;
        const std::string_view word(argv[i]);
        if (word == "UTC" || word == "ACTIVE") continue;
        std::string known;
        for (int type = kDeviceTideAdmiralty; type <= kDeviceForsseaVloc; ++type)
            if (SameIgnoringCase(word, DeviceWordOf(type))) known = DeviceWordOf(type);
        if (!known.empty())
            std::fprintf(stderr, "  \"%s\": device words are upper case: %s\n", argv[i], known.c_str());
        else
            std::fprintf(stderr, "  \"%s\": not a device word\n", argv[i]);
    }
    std::fprintf(stderr,
                 "usage: %s <device word> [UTC] [ACTIVE]   (\"Prefix\" in the environment names the host link)\n",
                 program);
    std::fprintf(stderr, "device words:");
    for (int type = kDeviceTideAdmiralty; type <= kDeviceForsseaVloc; ++type)
        std::fprintf(stderr, " %s", DeviceWordOf(type));
    std::fprintf(stderr, "\n");
}

}  // namespace

void Beep(unsigned frequencyHz, unsigned durationMs) {
    if (isatty(STDERR_FILENO)) {
        const char bell = '\a';
        [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, &bell, 1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(durationMs));
}

int DriverMain(int argc, const char* const* argv, const DeviceHandlerFactory& factory) {
    WatchForTheEnd();
    // A host gives a command 5 s, and the device's data keep coming meanwhile:
    // the settings store is waited for at most this long; changes that find
    // it held by another process are made later, off the command path.
    Orv::Platform::KeepBusyRegistryChanges(kStoreLockWait);
    // Days of pings: their buffers are reused, not faulted in anew each time.
    KeepFreedMemoryForReuse();
    const DriverCommandLine line = ParseDriverCommandLine(argc, argv);
    std::unique_ptr<CDrvFreeBase> handler;
    if (line.type >= kDeviceTideAdmiralty && line.type <= kDeviceForsseaVloc && factory) handler = factory(line);
    if (!handler) {
        if (line.type == kDeviceNone)
            PrintUsage(argc, argv);
        else
            std::fprintf(stderr, "%s: no handler for %s\n", GetExeFileName().c_str(), DeviceWordOf(line.type));
        Beep(220, 250);
        return 1;
    }
    handler->Run();
    handler.reset();
    // (Handlers with a log have said what was dropped there already.)
    Orv::Platform::FlushKeptRegistryChanges(kStoreLockWait);
    return 0;
}
