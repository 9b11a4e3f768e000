/*
 * Plays both ends of a host link between two processes. The host creates the link, starts a child
 * that finds it through the environment variable "Prefix", and sends four commands in turn, ending
 * with CMD_EXIT. Each command goes into the shared block under the exclusive lock and is announced
 * by an event; the child writes its reply into the block before it acknowledges, so the host can
 * print the reply once the events have come. The PPS source is switched before a command is sent,
 * which makes the replies differ. Any missed step, a bad exit code or a leftover shared object
 * makes the run fail.
 */
#include "tools/host_sim/DemoCommand.h"

#include "driver/ipc/LockGuards.h"
#include "platform/KernelObjects.h"
#include "platform/Pps.h"
#include "tools/host_sim/DemoLink.h"
#include "tools/host_sim/ProcessLauncher.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <set>
#include <string_view>

namespace Orv::HostSim {
namespace {

using Platform::WAIT_OBJECT_0;

constexpr std::uint32_t kAckTimeoutMs = 5000;
constexpr int kChildIdleLimitMs = 30000;  // a child whose host went quiet gives up
constexpr int kCmdInit = 1, kCmdReset = 4, kCmdSettings = 5, kCmdExit = 8;

const char* CommandName(int code) {
    switch (code) {
        case kCmdInit: return "CMD_INIT";
        case kCmdReset: return "CMD_RESET";
        case kCmdSettings: return "CMD_SETTINGS";
        case kCmdExit: return "CMD_EXIT";
        default: return "CMD unknown";
    }
}

std::string FormatTime(const SYSTEMTIME& st) {
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", st.wYear, st.wMonth, st.wDay, st.wHour,
                  st.wMinute, st.wSecond, st.wMilliseconds);
    return text;
}

// Matches the text anywhere in the file name, so one link prefix finds all objects that carry it,
// whatever stands around it. A folder that cannot be opened counts as 0 objects.
std::size_t ObjectsInDevShm(const std::string& part) {
    std::size_t n = 0;
    if (DIR* dir = opendir("/dev/shm")) {
        while (const dirent* e = readdir(dir))
            if (std::strstr(e->d_name, part.c_str())) ++n;
        closedir(dir);
    }
    return n;
}

// "%08X_%04d": eight upper-case hexadecimal digits, '_', four decimal digits.
bool IsLinkPrefix(std::string_view text) {
    // The length is tested first, which keeps text[8] in range. Lower-case hexadecimal digits are
    // refused, since the prefixes are written with %08X: 00001A2C_0000 passes, 00001a2c_0000 does
    // not.
    if (text.size() != 13 || text[8] != '_') return false;
    for (std::size_t i = 0; i < 13; ++i) {
        const char c = text[i];
        const bool ok = i < 8 ? (std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'))
                              : (i == 8 || std::isdigit(static_cast<unsigned char>(c)));
        if (!ok) return false;
    }
    return true;
}

// Killed runs leave their link objects behind. A link is named after its
// host's process id: the objects of links whose host has ended, and that no
// live process holds, are removed.
std::size_t ReclaimLinksOfEndedHosts() {
    // One link leaves several files with the same prefix; the set reduces them to one reclaim call
    // per link.
    std::set<std::string> prefixes;
    if (DIR* dir = opendir("/dev/shm")) {
        while (const dirent* e = readdir(dir)) {
            // orv.<tag>.<prefix>_...
            const std::string_view file(e->d_name);
            // The offsets assume a three-character tag: "orv." fills 0 to 3, the tag 4 to 6 and a
            // dot 7, so the prefix covers 8 to 20 and the next '_' stands at 21. The test for at
            // least 22 characters has to come first to keep these accesses in range.
            if (file.size() < 8 + 14 || file.substr(0, 4) != "orv." || file[7] != '.' || file[8 + 13] != '_') continue;
            const std::string_view prefix = file.substr(8, 13);
            if (!IsLinkPrefix(prefix)) continue;
            const auto hostPid = static_cast<pid_t>(std::strtoul(std::string(prefix.substr(0, 8)).c_str(), nullptr, 16));
            // Signal 0 only probes for the process. Just ESRCH marks a host as ended; a live
            // process of another user gives EPERM and keeps its objects. The id must be positive
            // because kill takes 0 and negative values as process groups.
            if (hostPid > 0 && kill(hostPid, 0) != 0 && errno == ESRCH) prefixes.emplace(prefix);
        }
        closedir(dir);
    }
    std::size_t reclaimed = 0;
    for (const std::string& prefix : prefixes) reclaimed += Platform::ReclaimAbandonedObjects(prefix + "_");
    return reclaimed;
}

// The host's half of the command hand-shake: reset "_SETTINGS_READ", set
// "_NEW_SETTINGS", wait for the child's "_SETTINGS_READ".
bool SendCommand(DemoLink& link, std::uint32_t timeoutMs) {
    // The old acknowledgement is cleared before the command is announced. In the reverse order a
    // quick child could answer in between, and its answer would be wiped.
    link.Event(kSettingsRead).Reset();
    link.Event(kNewSettings).Set();
    if (link.Event(kSettingsRead).Wait(timeoutMs) != WAIT_OBJECT_0) return false;
    link.Event(kSettingsRead).Reset();
    return true;
}

// Waits for the child's data hand-shake, "_UPDATE_READY" then "_TRIGGER_DSP",
// and resets both.
bool WaitForUpdate(DemoLink& link, std::uint32_t timeoutMs) {
    // Each event gets the full time-out of its own, so with 5000 ms this can take up to 10 s.
    for (const int ev : {kUpdateReady, kTriggerDsp}) {
        if (link.Event(ev).Wait(timeoutMs) != WAIT_OBJECT_0) return false;
        link.Event(ev).Reset();
    }
    return true;
}

}  // namespace

int RunDemo(int argc, char** argv) {
    if (argc > 1) {
        std::fprintf(stderr, "usage: orv-host-sim demo\n");
        return 2;
    }
    std::printf("host: process %d\n", static_cast<int>(getpid()));
    // Runs before this process creates its own link, so the count covers earlier runs only.
    if (const std::size_t reclaimed = ReclaimLinksOfEndedHosts())
        std::printf("host: reclaimed %zu shared objects left by killed runs\n", reclaimed);

    // Process id 6700 with link index 0 gives 00001A2C_0000.
    const std::string prefix = FormatLinkPrefix(static_cast<std::uint32_t>(getpid()), 0);
    int failures = 0;
    {
        DemoLink link(prefix);
        std::printf("host: link %s: events %s ... %s and block %s_DEMO (%s)\n", prefix.c_str(),
                    (prefix + LinkEventSuffix(0)).c_str(), (prefix + LinkEventSuffix(kEventCount - 1)).c_str(),
                    prefix.c_str(), link.CreatedBlock() ? "created" : "opened");
        Platform::PpsControl pps(prefix + "_PPS");

        ChildProcess child(SelfExecutable(), {"orv-host-sim", "demo-child"},
                           {{"Prefix", prefix}, {Platform::PpsControl::kEnvironmentVariable, pps.Name()}});
        std::printf("host: started child process %d with Prefix=%s\n", static_cast<int>(child.Pid()),
                    prefix.c_str());

        SYSTEMTIME given = Platform::GetSystemTime();
        given.wMilliseconds = 0;
        struct Step {
            int command;
            const char* ppsNote;
        };
        const Step steps[] = {{kCmdInit, "PPS set to a given time"},
                              {kCmdSettings, "PPS switched off"},
                              {kCmdReset, "PPS back to the system clock"},
                              {kCmdExit, nullptr}};
        for (const Step& step : steps) {
            // The PPS source must change before the command goes out, as the child samples it
            // while handling that command.
            if (step.command == kCmdInit) pps.SetFixedTime(given);
            if (step.command == kCmdSettings) pps.SetNoPps();
            if (step.command == kCmdReset) pps.UseSystemClock();
            {
                // The lock covers only the write of the command and is released before
                // SendCommand. The child needs the shared lock to read the command, so holding it
                // any longer would keep the acknowledgement from coming.
                Orv::ExclusiveLockGuard guard(link.Lock(), kAckTimeoutMs);
                if (!guard.IsAcquired()) {
                    std::printf("host: %s not sent: the block stayed locked\n", CommandName(step.command));
                    ++failures;
                    break;
                }
                link.Block().command = step.command;
            }
            const auto start = std::chrono::steady_clock::now();
            const bool acknowledged = SendCommand(link, kAckTimeoutMs);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (!acknowledged) {
                std::printf("host: %-12s not acknowledged within %u ms\n", CommandName(step.command), kAckTimeoutMs);
                ++failures;
                break;
            }
            const bool updated = WaitForUpdate(link, kAckTimeoutMs);
            // Starts zeroed, so if the shared lock is not acquired the lines below show process 0
            // and an empty reply instead of stale memory.
            DemoBlock seen{};
            {
                Orv::SharedLockGuard guard(link.Lock(), kAckTimeoutMs);
                if (guard.IsAcquired()) seen = link.Block();
            }
            // The reply comes from memory another process writes; forcing the last byte to zero
            // bounds the %s below.
            seen.reply[sizeof seen.reply - 1] = '\0';
            std::printf("host: %-12s acknowledged after %.2f ms%s%s%s\n", CommandName(step.command), ms,
                        step.ppsNote ? " (" : "", step.ppsNote ? step.ppsNote : "", step.ppsNote ? ")" : "");
            std::printf("child %d: %s\n", seen.childPid, seen.reply);
            // A missing update counts as a failure but does not end the loop, unlike a missing
            // acknowledgement, so CMD_EXIT can still reach the child.
            if (!updated) {
                std::printf("host: no update events after %s\n", CommandName(step.command));
                ++failures;
            } else {
                std::printf("host: update %d ready (\"_UPDATE_READY\", \"_TRIGGER_DSP\")\n", seen.updates);
            }
        }
        // After an early break CMD_EXIT was never sent. A child that is still polling then
        // outlasts this 5 s wait, its own idle limit being 30 s, and is killed.
        const auto code = child.WaitForExit(std::chrono::milliseconds(kAckTimeoutMs));
        if (code) {
            std::printf("host: child exited with %d\n", *code);
            if (*code != 0) ++failures;
        } else {
            std::printf("host: child did not exit; killing it\n");
            child.Kill();
            ++failures;
        }
    }
    // Counted after the scope above has closed, when the host's link, PPS control and child object
    // are gone; anything found now was left behind.
    const std::size_t left = ObjectsInDevShm(prefix);
    std::printf("host: shared objects left in /dev/shm for link %s: %zu\n", prefix.c_str(), left);
    if (left != 0) ++failures;
    std::printf("demo %s\n", failures == 0 ? "finished" : "FAILED");
    return failures == 0 ? 0 : 1;
}

// Returns 0 after CMD_EXIT, 2 without a prefix and 3 when no command came for the idle limit. The
// host counts any code but 0 as a failure.
int RunDemoChild(int, char**) {
    const char* prefix = std::getenv("Prefix");
    if (!prefix || !*prefix) {
        std::fprintf(stderr, "orv-host-sim demo-child: no \"Prefix\" in the environment\n");
        return 2;
    }
    DemoLink link(prefix);
    {
        Orv::ExclusiveLockGuard guard(link.Lock());
        link.Block().childPid = static_cast<int>(getpid());
    }
    int idleMs = 0;
    for (;;) {
        // As the driver's loop: wait at most 5 ms for the host's new-settings event.
        if (link.Event(kNewSettings).Wait(5) != WAIT_OBJECT_0) {
            // Counts time-outs, not clock time: 6000 waits of 5 ms in a row reach the limit of
            // 30000, and a command sets the count back to 0.
            idleMs += 5;
            if (idleMs >= kChildIdleLimitMs) return 3;
            continue;
        }
        idleMs = 0;
        int command = 0;
        {
            Orv::SharedLockGuard guard(link.Lock());
            command = link.Block().command;
        }
        const SYSTEMTIME pps = Platform::GetPpsTime();
        const bool valid = Platform::IsPpsValid();
        {
            Orv::ExclusiveLockGuard guard(link.Lock());
            DemoBlock& block = link.Block();
            ++block.commandsSeen;
            ++block.updates;
            block.ppsTime = pps;
            block.ppsValid = valid ? 1 : 0;
            std::snprintf(block.reply, sizeof block.reply, "read %s (command %d) under the shared lock; PPS %s",
                          CommandName(command), block.commandsSeen,
                          valid ? FormatTime(pps).c_str() : "none (year 0)");
        }
        // The request is cleared before the acknowledgement is given, so that a host which sends
        // again at once does not lose its new event here. The block was filled earlier, so whoever
        // sees these events finds the finished reply.
        link.Event(kNewSettings).Reset();
        link.Event(kSettingsRead).Set();
        link.Event(kUpdateReady).Set();
        link.Event(kTriggerDsp).Set();
        // Leaves only after all events are set; the host waits for the acknowledgement and the
        // update of CMD_EXIT as well.
        if (command == kCmdExit) return 0;
    }
}

}  // namespace Orv::HostSim
