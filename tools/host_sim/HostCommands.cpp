/*
 * Implements three host-side commands: one drives a given driver executable with commands and
 * blocks from the command line, one prints an existing buffer, and one runs a scripted session
 * against this same executable started as "stub-driver". The two that start a driver fill
 * HostOptions, build a HostSession from it, write the blocks, send commands, wait for updates,
 * print the output buffer and finish the session. They count failures instead of stopping at once
 * where they can, and turn the count into exit code 0 or 1. Bad arguments are reported by
 * exceptions that leave these functions, or by the usage text and exit code 2.
 */
#include "tools/host_sim/HostCommands.h"

#include "driver/ipc/HostLinkNames.h"
#include "driver/ipc/IpcBuffer.h"
#include "platform/Pps.h"
#include "platform/SystemTime.h"
#include "tools/host_sim/lib/HostSession.h"
#include "tools/host_sim/lib/OutputPrinter.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace Orv::HostSim {
namespace {

using namespace Orv::HostLink;

constexpr std::uint32_t kDefaultTimeoutMs = 5000;

std::string SelfExecutable() {
    char path[4096];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) throw std::system_error(errno, std::generic_category(), "cannot find the running executable");
    return std::string(path, static_cast<std::size_t>(n));
}

// Counts names that contain the text at any position. An unreadable folder gives 0, the same as no
// match.
std::size_t ObjectsInDevShm(const std::string& part) {
    std::size_t n = 0;
    if (DIR* dir = opendir("/dev/shm")) {
        while (const dirent* e = readdir(dir))
            if (std::strstr(e->d_name, part.c_str())) ++n;
        closedir(dir);
    }
    return n;
}

std::uint32_t ParseUnsigned(const std::string& text, const char* what) {
    char* end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(text.c_str(), &end, 10);
    // Each test catches something strtoul lets through: an empty text, trailing characters as in
    // "12x", overflow, values above 32 bits such as 4294967296, and a leading minus sign, which
    // strtoul would accept and wrap around.
    if (text.empty() || *end != '\0' || errno != 0 || v > 0xFFFFFFFFul || text[0] == '-')
        throw std::runtime_error(std::string(what) + ": '" + text + "' is not a number");
    return static_cast<std::uint32_t>(v);
}

std::uint32_t ParsePriority(const std::string& text) {
    const std::pair<const char*, std::uint32_t> classes[] = {
        {"idle", kIdlePriorityClass},   {"below", kBelowNormalPriorityClass}, {"normal", kNormalPriorityClass},
        {"above", kAboveNormalPriorityClass}, {"high", kHighPriorityClass},   {"realtime", kRealtimePriorityClass}};
    for (const auto& [name, value] : classes)
        if (text == name) return value;
    throw std::runtime_error("--priority: one of idle, below, normal, above, high, realtime");
}

// Names are tried first and numbers second, so "INIT,5" mixes both. Empty words are skipped:
// "INIT,,5" gives two codes and an empty list gives none, in which case no commands are sent
// before the updates.
std::vector<std::int32_t> ParseCommands(const std::string& list) {
    std::vector<std::int32_t> codes;
    std::stringstream in(list);
    std::string word;
    while (std::getline(in, word, ',')) {
        if (word.empty()) continue;
        std::int32_t code = CommandCodeOfName(word);
        if (code < 0) code = static_cast<std::int32_t>(ParseUnsigned(word, "--send"));
        codes.push_back(code);
    }
    return codes;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void PrintLines(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) std::printf("%s\n", l.c_str());
}

// Sends one command and says how it went; true when acknowledged.
bool SendAndReport(HostSession& host, std::int32_t code, std::uint32_t timeoutMs, const char* note = nullptr) {
    const auto start = std::chrono::steady_clock::now();
    const bool acknowledged = host.Send(code, timeoutMs);
    if (acknowledged)
        std::printf("host: %-20s acknowledged after %.2f ms%s%s%s\n", CommandName(code), MillisecondsSince(start),
                    note ? " (" : "", note ? note : "", note ? ")" : "");
    else
        std::printf("host: %s\n", host.SendFailureText(code, timeoutMs).c_str());
    return acknowledged;
}

// Why WaitForUpdate failed: the driver's end, a stop, or the time-out.
std::string UpdateFailureText(HostSession& host, std::uint32_t timeoutMs) {
    if (host.DriverEnded()) return "no update: " + host.ReadEndText(HostSession::ReadEnd::driverEnded);
    if (StopRequested()) return "no update: the host is stopping";
    return "no update within " + std::to_string(timeoutMs) + " ms";
}

const char* kRunUsage =
    "usage: orv-host-sim run [options] [--] <driver> [driver arguments...]\n"
    "  --index N         link index (default 0); the prefix is \"%08X_%04d\" of our pid and N\n"
    "  --blocks FILE     command-buffer description (default: the skeleton)\n"
    "  --send LIST       commands to send in order, names or codes (default INIT,SETTINGS)\n"
    "  --updates N       data updates to wait for after the commands (default 1)\n"
    "  --timeout MS      time-out of each acknowledgement and update (default 5000)\n"
    "  --priority CLASS  idle, below, normal, above, high or realtime (default normal)\n"
    "  --folder DIR      the driver's current folder\n"
    "CMD_EXIT is sent at the end; the output buffer is printed before it.\n";

}  // namespace

int RunHost(int argc, char** argv) {
    HostOptions options;
    std::string blocksFile;
    std::vector<std::int32_t> commands = {CMD_INIT, CMD_SETTINGS};
    std::uint32_t updates = 1, timeoutMs = kDefaultTimeoutMs;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read the value as an
        // option. As it throws when nothing follows, it may be called only by options that need a
        // value.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
            return argv[++i];
        };
        // Ends the options explicitly, which allows a driver path that itself begins with "--".
        if (a == "--") {
            ++i;
            break;
        }
        if (a == "--help" || a == "-h") {
            std::printf("%s", kRunUsage);
            return 0;
        }
        // The remainder keeps the index within the four digits of the prefix: 12345 becomes 2345.
        if (a == "--index") options.linkIndex = static_cast<int>(ParseUnsigned(value(), "--index") % 10000);
        else if (a == "--blocks") blocksFile = value();
        else if (a == "--send") commands = ParseCommands(value());
        else if (a == "--updates") updates = ParseUnsigned(value(), "--updates");
        else if (a == "--timeout") timeoutMs = ParseUnsigned(value(), "--timeout");
        else if (a == "--priority") options.priorityClass = ParsePriority(value());
        else if (a == "--folder") options.currentFolder = value();
        else if (a.rfind("--", 0) == 0) throw std::runtime_error("unknown option " + a + "\n" + kRunUsage);
        else break;
    }
    // Everything from the first word that is not an option belongs to the driver, including later
    // words that begin with "--". Options for the host must therefore stand before the driver.
    for (; i < argc; ++i) options.driverCommandLine.emplace_back(argv[i]);
    if (options.driverCommandLine.empty()) {
        std::fprintf(stderr, "%s", kRunUsage);
        return 2;
    }

    // Worked out before the session exists, because the skeleton's output buffer name and the
    // parsed block file both depend on it. It has to use the same index as the session.
    const std::string prefix = FormatPrefix(static_cast<std::uint32_t>(getpid()), options.linkIndex);
    BlockDescription blocks;
    if (blocksFile.empty())
        blocks.AddSkeleton(DefaultOutputBufferName(prefix));
    else
        blocks.Parse(ReadFile(blocksFile), prefix);

    int failures = 0;
    HostSession host(options);
    host.WriteBlocks(blocks);
    std::printf("host: link %s, driver process %u: %s\n", host.Prefix().c_str(), host.Link().GetProcessId(),
                host.Link().GetCommandLine().c_str());
    // A command that fails is counted, and the remaining ones are still tried.
    for (const std::int32_t code : commands)
        if (!SendAndReport(host, code, timeoutMs)) ++failures;
    // With --updates 0 the loop is skipped. It also stops quietly once the driver has ended; the
    // checks after Finish then judge the exit code.
    for (std::uint32_t u = 1; u <= updates && !host.DriverEnded(); ++u) {
        if (host.WaitForUpdate(timeoutMs)) {
            std::printf("host: update %u ready (\"_UPDATE_READY\", \"_TRIGGER_DSP\")\n", u);
        } else {
            std::printf("host: %s\n", UpdateFailureText(host, timeoutMs).c_str());
            ++failures;
            break;
        }
    }
    // The output is read while the session is still open, before Finish ends it.
    PrintLines(host.DescribeOutput());
    const auto code = host.Finish(timeoutMs);
    std::printf("host: %s\n", host.FinishText(code).c_str());
    // All three must hold: the exit command acknowledged, an exit code obtained, and that code 0.
    if (!host.ExitAcknowledged() || !code || *code != 0) ++failures;
    return failures == 0 ? 0 : 1;
}

int RunPrint(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orv-host-sim print <buffer name>\n");
        return 2;
    }
    const std::string name = argv[1];
    // Asked before the reader is built, so a mistyped name is answered with a message and exit
    // code 1.
    if (!CIpcBuffer::Exists(name)) {
        std::printf("buffer %s: none with blocks\n", name.c_str());
        return 1;
    }
    CIpcBuffer buffer(name, CIpcBuffer::kReader);
    if (!buffer.Lock()) {
        std::printf("buffer %s: no block\n", name.c_str());
        return 1;
    }
    // The description is collected as strings under the lock and printed after Unlock, so a slow
    // terminal does not keep the buffer locked for its other users.
    const std::vector<std::string> lines = DescribeBuffer(buffer);
    buffer.Unlock();
    PrintLines(lines);
    return 0;
}

int RunDemo(int argc, char** argv) {
    if (argc > 1) {
        std::fprintf(stderr, "usage: orv-host-sim demo\n");
        return 2;
    }
    std::printf("host: process %d\n", static_cast<int>(getpid()));

    HostOptions options;
    // Starts this executable again under another sub-command, so the demo needs no separate
    // driver.
    options.driverCommandLine = {SelfExecutable(), "stub-driver"};
    const std::string prefix = FormatPrefix(static_cast<std::uint32_t>(getpid()), options.linkIndex);
    int failures = 0;
    {
        // The PPS control comes before the session, whose driver receives its name in the
        // environment. The enclosing scope destroys both before the leftover objects are counted.
        Platform::PpsControl pps(prefix + "_PPS");
        options.environment = {{Platform::PpsControl::kEnvironmentVariable, pps.Name()}};
        HostSession host(options);
        BlockDescription blocks;
        blocks.AddSkeleton(DefaultOutputBufferName(prefix));
        const std::int32_t settingsValue = 250;  // the time record carries it negated
        std::memcpy(blocks.Block(2).Record(1).data() + 64, &settingsValue, sizeof settingsValue);
        host.WriteBlocks(blocks);
        std::printf("host: link %s: command buffer %s_SETTINGS (%d blocks), events %s%s ... %s%s\n", prefix.c_str(),
                    prefix.c_str(), 36, prefix.c_str(), EventSuffix(0), prefix.c_str(), EventSuffix(kEventCount - 1));
        std::printf("host: started driver process %u with Prefix=%s\n", host.Link().GetProcessId(), prefix.c_str());

        SYSTEMTIME given = Platform::GetSystemTime();
        given.wMilliseconds = 0;
        struct Step {
            std::int32_t command;
            const char* ppsNote;
        };
        const Step steps[] = {{CMD_INIT, "PPS set to a given time"},
                              {CMD_SETTINGS, "PPS switched off"},
                              {CMD_RESET, "PPS back to the system clock"}};
        for (const Step& step : steps) {
            // Each PPS change precedes its command, so the update that follows the command can
            // already reflect it.
            if (step.command == CMD_INIT) pps.SetFixedTime(given);
            if (step.command == CMD_SETTINGS) pps.SetNoPps();
            if (step.command == CMD_RESET) pps.UseSystemClock();
            if (!SendAndReport(host, step.command, kDefaultTimeoutMs, step.ppsNote)) {
                ++failures;
                break;
            }
            if (!host.WaitForUpdate(kDefaultTimeoutMs)) {
                std::printf("host: %s after %s\n", UpdateFailureText(host, kDefaultTimeoutMs).c_str(),
                            CommandName(step.command));
                ++failures;
                break;
            }
            std::printf("host: update ready (\"_UPDATE_READY\", \"_TRIGGER_DSP\")\n");
            PrintLines(host.DescribeOutput());
        }
        // Sent even when a step above broke out of the loop, so the driver still gets a chance to
        // end by itself.
        if (!SendAndReport(host, CMD_EXIT, kDefaultTimeoutMs)) ++failures;
        const auto code = host.Finish(kDefaultTimeoutMs);
        if (code) {
            std::printf("host: driver exited with %d\n", *code);
            if (*code != 0) ++failures;
        } else {
            std::printf("host: driver did not exit; killed\n");
            ++failures;
        }
    }
    // The session and PPS control are gone by now; a count above 0 fails the demo.
    const std::size_t left = ObjectsInDevShm(prefix);
    std::printf("host: shared objects left in /dev/shm for link %s: %zu\n", prefix.c_str(), left);
    if (left != 0) ++failures;
    std::printf("demo %s\n", failures == 0 ? "finished" : "FAILED");
    return failures == 0 ? 0 : 1;
}

}  // namespace Orv::HostSim
