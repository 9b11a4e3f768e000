/*
 * Runs one driver process from the host's side: starts it, writes its blocks, sends commands,
 * waits for output and ends it, with a text for the ways this can end. The usual order is the
 * constructor, Start, ReadUntil or ReadLine while WithOutput gives access to the output buffer,
 * then Finish and FinishText, which FinishAndRelease joins in one step. The waits keep polling for
 * the driver's end and for the stop signal that StopOnSignals catches. Once an exit is seen, the
 * names the driver left are reclaimed, one time per session. ReclaimLeftovers works without a
 * session and judges objects by the process id in their names.
 */
#include "tools/host_sim/lib/HostSession.h"

#include "platform/KernelObjects.h"
#include "platform/ProcessToken.h"
#include "tools/host_sim/lib/OutputPrinter.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string_view>

namespace Orv::HostSim {

using namespace Orv::HostLink;

HostSession::HostSession(const HostOptions& options) {
    const std::uint32_t pid = options.hostProcessId ? options.hostProcessId : static_cast<std::uint32_t>(getpid());
    link_ = std::make_unique<CChildProcess>(options.driverCommandLine, pid, options.linkIndex, 0, options.priorityClass,
                                            options.threadPriority, options.currentFolder, options.environment);
    if (!link_->IsStarted())
        throw std::runtime_error("cannot start the driver \"" + link_->GetCommandLine() + "\"");
    driverObjects_ = options.driverObjects;
}

HostSession::~HostSession() {
    // The reader goes first, so that this host no longer holds the output buffer when the driver's
    // objects are reclaimed.
    output_.reset();
    if (link_->IsStarted() && !link_->WaitForExit(0)) link_->Terminate();
    ReclaimDriverObjects();
}

void HostSession::ReclaimDriverObjects() {
    // Does nothing until the driver's exit can be seen, and sets the flag only then. So it may be
    // called at any point and as often as wanted; a call that comes too early does not use up the
    // one that counts.
    if (driverObjectsReclaimed_ || !link_->IsStarted() || !link_->WaitForExit(0)) return;
    driverObjectsReclaimed_ = true;
    // What the driver made under the link's prefix (its wake event, the output
    // buffer when this host does not hold it) and its project settings' stop
    // event; what this host holds is not touched.
    Platform::ReclaimAbandonedObjects(Prefix() + "_");
    Platform::ReclaimAbandonedObjects("orv_project_settings_stop_" + std::to_string(link_->GetProcessId()) + "_");
    for (const std::string& name : driverObjects_) Platform::ReclaimAbandonedObjects(name);
}

namespace {

// The handler does no more than store the number in the one kind of object a signal handler may
// portably write; the waits poll it. Nothing sets it back to 0, so a stop holds for every session
// of the process.
volatile std::sig_atomic_t stopSignal = 0;

void OnStopSignal(int signal) { stopSignal = signal; }

}  // namespace

void StopOnSignals() {
    // Zeroed flags mean no SA_RESTART: a blocking system call that can be interrupted returns with
    // EINTR instead of going on as if no signal had come.
    struct sigaction action {};
    action.sa_handler = &OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

int StopRequested() { return stopSignal; }

bool HostSession::Send(std::int32_t code, std::uint32_t timeoutMs) {
    // CMD_EXIT passes even after a stop signal, because the driver still has to be asked to end;
    // other commands are refused then.
    if (DriverEnded() || (code != CMD_EXIT && StopRequested())) return false;
    link_->WriteCommand(code);
    // Set before the wait, so that Finish does not send CMD_EXIT a second time when the first one
    // was not acknowledged.
    if (code == CMD_EXIT) exitSent_ = true;
    const bool acknowledged = link_->SendCommand(timeoutMs);
    if (code == CMD_EXIT) exitAcknowledged_ = acknowledged;
    return acknowledged;
}

bool HostSession::WaitForUpdate(std::uint32_t timeoutMs) {
    // In slices, so that a driver that ends or a stop is noticed at once.
    constexpr std::uint32_t kSliceMs = 10;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Both events must come, in this order and within one common deadline. Each is reset as soon
    // as it is seen, so a false result may mean that the first event came and was used up.
    for (const int ev : {kUpdateReady, kTriggerDsp}) {
        for (;;) {
            // Rounded up, so that a remaining 0.3 ms waits 1 ms and does not spin with waits of 0.
            // A time-out of 25 ms gives slices of about 10, 10 and 5 ms; one of 0 still tests the
            // event once.
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            const auto slice = static_cast<std::uint32_t>(std::clamp<long long>(left, 0, kSliceMs));
            if (link_->IsEventSignalled(ev, slice)) break;
            if (left <= 0 || DriverEnded() || StopRequested()) return false;
        }
        link_->ResetEvent(ev);
    }
    return true;
}

HostSession::ReadEnd HostSession::ReadUntil(const std::function<bool()>& done,
                                            const std::function<void(bool updated)>& read, std::uint32_t limitMs,
                                            std::uint32_t sliceMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        // The order of the tests decides the result: a driver that has ended is reported even when
        // done() would also hold. All four come before the read, so a condition that holds at the
        // start, or a limit of 0, reads nothing.
        if (DriverEnded()) return ReadEnd::driverEnded;
        if (StopRequested()) return ReadEnd::stopped;
        if (done()) return ReadEnd::done;
        if (std::chrono::steady_clock::now() >= end) return ReadEnd::timedOut;
        // Reads after a wait without an update too, with false as the argument. If the driver ends
        // during the wait, this gives one more read before the loop reports the end.
        read(WaitForUpdate(sliceMs));
    }
}

HostSession::ReadEnd HostSession::ReadLine(const std::function<bool()>& playing,
                                           const std::function<std::size_t(bool updated)>& read,
                                           std::uint32_t sliceMs) {
    std::size_t found = 0;
    const auto take = [&](bool updated) { found = read(updated); };
    // First reads for as long as playing() holds; any other end, such as a stop signal, is handed
    // on without the second phase below.
    const ReadEnd end = ReadUntil([&] { return !playing(); }, take, kNoLimit, sliceMs);
    if (end != ReadEnd::done) return end;
    auto quietSince = std::chrono::steady_clock::now();
    return ReadUntil(
        [&] {
            // Each find restarts the 500 ms of quiet, and clearing the count keeps one find from
            // counting twice. If the last output comes 200 ms after playing ends, the line is done
            // at about 700 ms; output that never pauses ends as timedOut after 5000 ms.
            if (found > 0) quietSince = std::chrono::steady_clock::now();
            found = 0;
            return std::chrono::steady_clock::now() - quietSince >= std::chrono::milliseconds(500);
        },
        take, 5000, sliceMs);
}

std::string HostSession::ReadEndText(ReadEnd end) {
    if (end == ReadEnd::driverEnded)
        return "driver process " + std::to_string(link_->GetProcessId()) + " " + DriverEndText();
    if (end == ReadEnd::stopped) return "stopped by signal " + std::to_string(StopRequested());
    return {};
}

// More than a query: the first call that sees the exit also reclaims the driver's objects. A
// driver that never started does not count as ended.
bool HostSession::DriverEnded() {
    if (!link_->IsStarted() || !link_->WaitForExit(0).has_value()) return false;
    ReclaimDriverObjects();
    return true;
}

std::string HostSession::DriverEndText() {
    const std::optional<int> code = link_->IsStarted() ? link_->WaitForExit(0) : std::nullopt;
    if (!code) return {};
    // Asked before the exit code is used, since a killed process has no code of its own to report.
    // Signal 9 gives "was killed by signal 9 (SIGKILL)"; a signal without a known name shows its
    // number only.
    if (const int signal = link_->ExitSignal()) {
        const char* name = sigabbrev_np(signal);
        return "was killed by signal " + std::to_string(signal) + (name ? " (SIG" + std::string(name) + ")" : "");
    }
    return "exited with code " + std::to_string(*code);
}

std::string HostSession::OutputBufferName() {
    CIpcBuffer& commands = CommandBuffer();
    char name[16] = {};
    if (!commands.Lock()) return {};
    const int ok = commands.ReadRecord(3, 1, name, sizeof name);
    commands.Unlock();
    if (!ok) return {};
    // A name that fills all 16 bytes has no zero behind it, so the length is bounded by the array.
    return std::string(name, strnlen(name, sizeof name));
}

std::vector<std::string> HostSession::DescribeOutput() {
    const std::string name = OutputBufferName();
    if (name.empty()) return {"no output buffer is named in block 3 of the command buffer"};
    // The name is looked up on each call and the reader replaced when it has changed. WithOutput
    // uses the same reader but keeps whichever one is already open.
    if (!output_ || output_->GetName() != name) output_ = std::make_unique<CIpcBuffer>(name, CIpcBuffer::kReader);
    if (!output_->Lock()) return {"buffer " + name + ": no block yet"};
    std::vector<std::string> lines;
    try {
        lines = DescribeBuffer(*output_);
    } catch (const std::exception& e) {
        lines.push_back("buffer " + name + ": " + e.what());
    }
    output_->Unlock();
    return lines;
}

// Works out the reason from the state at the time of the call, with the tests in the same order as
// in Send. It should therefore directly follow the failed Send and get the same time-out.
std::string HostSession::SendFailureText(std::int32_t code, std::uint32_t timeoutMs) {
    const std::string name = CChildProcess::CommandName(code);
    if (DriverEnded()) return name + " abandoned: " + ReadEndText(ReadEnd::driverEnded);
    if (code != CMD_EXIT && StopRequested()) return name + " not sent: stopped by signal " + std::to_string(StopRequested());
    return name + " not acknowledged within " + std::to_string(timeoutMs) + " ms";
}

// The blocks must be in place before the first command goes out. The time-out holds for each
// command, so 5000 ms can take 10 s in all. On failure the driver is left as it is, for Finish or
// the destructor to end.
bool HostSession::Start(const BlockDescription& blocks, std::uint32_t timeoutMs, std::string& error) {
    WriteBlocks(blocks);
    for (const std::int32_t code : {CMD_INIT, CMD_SETTINGS}) {
        if (!Send(code, timeoutMs)) {
            error = SendFailureText(code, timeoutMs);
            return false;
        }
    }
    return true;
}

// True means that f ran, under the buffer's lock; false means there is no buffer yet or no lock
// was had, and the caller may try again later. An exception from f releases the lock and travels
// on.
bool HostSession::WithOutput(const std::function<void(CIpcBuffer&)>& f) {
    if (!output_) {
        const std::string name = OutputBufferName();
        if (name.empty() || !CIpcBuffer::Exists(name)) return false;
        output_ = std::make_unique<CIpcBuffer>(name, CIpcBuffer::kReader);
    }
    if (!output_->Lock()) return false;
    try {
        f(*output_);
    } catch (...) {
        output_->Unlock();
        throw;
    }
    output_->Unlock();
    return true;
}

std::optional<int> HostSession::Finish(std::uint32_t timeoutMs) {
    output_.reset();
    if (!link_->IsStarted()) return std::nullopt;
    // The time-out applies to the acknowledgement here and again to the exit below, so the call
    // can take twice timeoutMs before the driver is killed.
    if (!exitSent_ && !DriverEnded()) Send(CMD_EXIT, timeoutMs);
    // Tests whether there is a code, not its value: exit code 0 is a result like any other, and no
    // code means the driver had to be killed.
    if (const auto code = link_->WaitForExit(timeoutMs)) {
        ReclaimDriverObjects();
        return code;
    }
    link_->Terminate();
    ReclaimDriverObjects();
    return std::nullopt;
}

// Meant for after Finish, whose flags and result it puts into words. A driver that ended by itself
// reads like "driver process 4250 exited with code 3 before CMD_EXIT".
std::string HostSession::FinishText(const std::optional<int>& code) {
    const std::string exit = code ? std::to_string(*code) : "none (killed)";
    if (exitAcknowledged_) return "CMD_EXIT acknowledged; driver exit code " + exit;
    const std::string end = DriverEndText();
    if (!exitSent_) {
        if (end.empty()) return "driver never ran";
        return "driver process " + std::to_string(link_->GetProcessId()) + " " + end + " before CMD_EXIT";
    }
    return "CMD_EXIT not acknowledged; driver " + (end.empty() ? "killed after the time-out" : end);
}

FinishedRun FinishAndRelease(std::unique_ptr<HostSession>& host, std::uint32_t timeoutMs) {
    FinishedRun run;
    if (!host) return run;
    run.code = host->Finish(timeoutMs);
    // Text and acknowledgement must be taken before the reset, as they come from the session. The
    // caller's pointer is null afterwards, so a second call returns an empty run.
    run.text = host->FinishText(run.code);
    run.acknowledged = host->ExitAcknowledged();
    host.reset();
    return run;
}

namespace {

bool IsHexDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'); }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// "%08X_%04d": eight upper-case hexadecimal digits, '_', four decimal digits.
bool IsLinkPrefix(std::string_view text) {
    if (text.size() != 13 || text[8] != '_') return false;
    for (std::size_t i = 0; i < 13; ++i)
        if (i != 8 && !(i < 8 ? IsHexDigit(text[i]) : IsDigit(text[i]))) return false;
    return true;
}

// Signal 0 only tests for the process. Any error but ESRCH, such as missing permission, means it
// exists. The range check keeps out 0 and values that would turn negative as pid_t, which kill
// takes as process groups.
bool Running(unsigned long pid) {
    return pid > 0 && pid <= 0x7FFFFFFF && (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH);
}

// The process a leftover's name carries, 0 for a name that carries none.
unsigned long ProcessOfName(std::string_view name) {
    const auto decimalAt = [&](std::size_t pos) -> unsigned long {
        std::size_t end = pos;
        while (end < name.size() && IsDigit(name[end])) ++end;
        if (end == pos || end - pos > 10) return 0;
        return std::strtoul(std::string(name.substr(pos, end - pos)).c_str(), nullptr, 10);
    };
    const auto hexAt = [&](std::size_t pos) -> unsigned long {
        if (name.size() < pos + 8) return 0;
        for (std::size_t i = pos; i < pos + 8; ++i)
            if (!IsHexDigit(name[i])) return 0;
        return std::strtoul(std::string(name.substr(pos, 8)).c_str(), nullptr, 16);
    };
    // The first eight digits of a link prefix are the process id in hexadecimal: "0000109A_0003_O"
    // gives 4250.
    if (name.size() > 13 && IsLinkPrefix(name.substr(0, 13)) && name[13] == '_') return hexAt(0);
    constexpr std::string_view kSettingsStop = "orv_project_settings_stop_";
    if (name.substr(0, kSettingsStop.size()) == kSettingsStop) return decimalAt(kSettingsStop.size());
    // The ten characters behind this start are eight hexadecimal digits of the process id and two
    // for the link, as UniqueSystemName makes them with the tag "EM".
    constexpr std::string_view kKmallUpdate = "EVT_MBE_UPDATE_EM";
    if (name.substr(0, kKmallUpdate.size()) == kKmallUpdate && name.size() == kKmallUpdate.size() + 10)
        return hexAt(kKmallUpdate.size());
    // A test's private names: "orvt_", an optional run id and '_', its pid,
    // then '_' and the test's name, which begins with a letter. A run id may
    // be all digits too: then the pid is the second number.
    constexpr std::string_view kTest = "orvt_";
    if (name.substr(0, kTest.size()) == kTest) {
        const auto digitsBetween = [&](std::size_t from, std::size_t to) {
            return to != std::string_view::npos && to > from &&
                   std::all_of(name.begin() + static_cast<std::ptrdiff_t>(from),
                               name.begin() + static_cast<std::ptrdiff_t>(to), IsDigit);
        };
        const std::size_t end = name.find('_', kTest.size());
        if (end == std::string_view::npos) return digitsBetween(kTest.size(), name.size()) ? decimalAt(kTest.size()) : 0;
        const std::size_t next = name.find('_', end + 1);
        const std::size_t secondEnd = next == std::string_view::npos ? name.size() : next;
        // "orvt_4250_name" takes the first number because a name follows it; "orvt_77_4250_name"
        // and "orvt_ab_4250_name" both take the second.
        if (digitsBetween(kTest.size(), end) && !digitsBetween(end + 1, secondEnd)) return decimalAt(kTest.size());
        return decimalAt(end + 1);
    }
    return 0;
}

// When the process started, in nanoseconds since 1970; none when that
// cannot be read (it has ended, or /proc is not there).
std::optional<std::int64_t> ProcessStartUnixNs(unsigned long pid) {
    // The cast relies on the caller having passed the id through Running, which limits it to the
    // positive int32 range.
    const std::optional<std::uint64_t> ticks = Platform::ProcessStartTicks(static_cast<std::int32_t>(pid));
    if (!ticks) return std::nullopt;
    const long hz = sysconf(_SC_CLK_TCK);
    timespec now{}, sinceBoot{};
    if (hz <= 0 || clock_gettime(CLOCK_REALTIME, &now) != 0 || clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0)
        return std::nullopt;
    const auto ns = [](const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; };
    const auto startAfterBoot = static_cast<std::int64_t>(*ticks * (1000000000ULL / static_cast<unsigned long long>(hz)));
    // Now less the time since boot is the moment of boot. With the clock at 2000 s, 300 s since
    // boot and 500 ticks at 100 Hz, the process started at 2000 - 300 + 5 = 1705 s.
    return ns(now) - ns(sinceBoot) + startAfterBoot;
}

}  // namespace

std::size_t ReclaimLeftovers() {
    return Platform::ReclaimAbandonedObjectsExcept([](std::string_view name, std::int64_t modifiedUnixNs) {
        const unsigned long pid = ProcessOfName(name);
        if (pid == 0 || !Running(pid)) return false;
        // An object last changed before its process started belongs to an
        // earlier process of that id (a pid reused, or the first process of
        // each container): no one means to open it again. A second of slack
        // for the clock ticks that the start is counted in.
        const std::optional<std::int64_t> started = ProcessStartUnixNs(pid);
        constexpr std::int64_t kSlackNs = 1000000000;
        // True keeps the object, also when the start time cannot be read. For a process started at
        // 100 s, an object changed at 99.5 s is kept (100.5 >= 100), while one changed at 98 s is
        // not.
        return !started || modifiedUnixNs + kSlackNs >= *started;
    });
}

}  // namespace Orv::HostSim
