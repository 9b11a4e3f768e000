/*
 * Runs a KMALL driver under a host session, plays a simulated survey line to it and reports what
 * reached the output buffer. RunKmallDemo drives the whole path: KmallHost picks the ports and
 * sends the command buffer made by KmallBlocks, then a Subprocess runs the simulator against the
 * same base port while the buffer is read into a KmallOutput. Start has to succeed before the
 * simulator is launched, and Finish comes once the simulator is gone. The link prefix and the
 * system name are shared by the session, the definitions, the update event and the final count of
 * leftover shared objects.
 */
#include "tools/host_sim/kmall/KmallDemo.h"

#include "driver/core/DriverRecords.h"
#include "driver/ipc/HostLinkNames.h"
#include "driver/ipc/IpcBuffer.h"
#include "foundation/system/Processes.h"
#include "platform/Spawn.h"
#include "project/common/FixedText.h"
#include "project/definitions/NodeDef.h"
#include "project/definitions/SysDef.h"
#include "tools/host_sim/lib/BlockBuilders.h"
#include "tools/host_sim/lib/DriverEnvironment.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace Orv::HostSim::Kmall {
namespace {

using namespace Orv::HostLink;
using Clock = std::chrono::steady_clock;
using Orv::Project::SetFieldText;

// Every definition carries these two ids, and KmallBlocks gives the same ones to its single system
// and node, so the references inside the command buffer match.
constexpr std::int32_t kSystemId = 1;
constexpr std::int32_t kNodeId = 1;
// Added to the base port. A base of 25000 stands for 25000, 25001, 25002, 25100 and 25101.
constexpr std::uint16_t kPortOffsets[] = {0, 1, 2, 100, 101};

sObsDef Definition(std::int32_t id, std::int32_t type, const char* name, const char* slot,
                   const std::string& system) {
    sObsDef d = ObsDefinition(id, kSystemId, type, slot, system);
    d.nodeId = kNodeId;
    d.velocity = 1500.0;
    d.nominalVelocity = 1500.0;
    d.stdDev = -1.0f;
    SetFieldText(d.name, name);
    return d;
}

// True when a UDP socket can be bound to the port on every local address.
bool UdpPortFree(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    // Without a socket nothing can be tested, so the port counts as taken.
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(port);
    // No address reuse is set, so the bind fails if another socket holds the port. The probe
    // socket is closed again, which means the answer holds only for this moment.
    const bool ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    // The blank depends on the text so far, not on the position: {"a", "b"} gives "a b", and an
    // empty first word adds no leading blank.
    for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
    return text;
}

void Print(std::FILE* out, const char* format, ...) {
    if (!out) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
    // The child processes write to standard error on their own. Flushing keeps these lines in
    // order with theirs when both go to the same terminal.
    std::fflush(out);
}

std::string ExitText(const std::optional<int>& code) { return code ? std::to_string(*code) : "none (killed)"; }


std::vector<sObsDef> KmallDefinitions(const std::string& systemName) {
    const std::string& s = systemName;
    // The ids run from 1 to 20 without gaps or repeats; a new entry needs an id of its own.
    return {
        Definition(1, 54, "Multibeam", "1", s),
        Definition(2, 30, "Latitude", "0", s),
        Definition(3, 31, "Longitude", "0", s),
        Definition(4, 32, "Height", "0", s),
        Definition(5, 46, "Pitch", "", s),
        Definition(6, 47, "Roll", "", s),
        Definition(7, 48, "Heave", "", s),
        // The driver writes the navigation slot ids by type.
        Definition(8, 11, "Heading", "", s),
        Definition(9, 105, "Pitch rate", "", s),
        Definition(10, 106, "Roll rate", "", s),
        Definition(11, 107, "Yaw rate", "", s),
        Definition(12, 108, "Easting speed", "", s),
        Definition(13, 109, "Northing speed", "", s),
        Definition(14, 77, "Vertical speed", "", s),
        Definition(15, 99, "Acceleration X", "", s),
        Definition(16, 100, "Acceleration Y", "", s),
        Definition(17, 101, "Acceleration Z", "", s),
        Definition(18, 110, "PPS time tag", "", s),
        Definition(19, 63, "Raw data", "1", s),
        Definition(20, 96, "Water column", "1", s),
    };
}

BlockDescription KmallBlocks(const std::string& outputBufferName, std::uint16_t port,
                             const std::vector<sObsDef>& definitions) {
    BlockDescription blocks;
    blocks.AddSkeleton(outputBufferName);
    // Value-initialised, so each field not set below goes into the record as zero.
    DriverSettingsRecord settings{};
    const std::uint8_t address[4] = {127, 0, 0, 1};
    // The four octets go to bytes 8 to 11 of the field, in the order in which the address is
    // written.
    std::memcpy(settings.device0 + 8, address, sizeof address);
    settings.devicePort = port;
    SetFieldText(settings.driverName, "EM 2040");
    // Bytes takes the record as it stands here, so the fields must be filled in before this line.
    blocks.Block(Orv::Driver::kBlockDriverSettings).records[1] = Bytes(settings);

    SetObservations(blocks, definitions);

    SetSingleNode(blocks, kNodeId, 1, "Transducer");
    SetSystems(blocks, {SystemDefinition(kSystemId, "EM 2040")});
    return blocks;
}

std::optional<std::uint16_t> FindFreeKmallPorts() {
    // Process id and clock are mixed so that hosts started at the same time are unlikely to try
    // the same ports in the same order.
    std::mt19937 random(static_cast<std::uint32_t>(getpid()) ^
                        static_cast<std::uint32_t>(Clock::now().time_since_epoch().count()));
    // Below the usual ephemeral range, so that no socket of another program
    // takes one of the five in the moment between this test and the bind.
    std::uniform_int_distribution<int> pick(20000, 32000);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto base = static_cast<std::uint16_t>(pick(random));
        bool free = true;
        // Once one port is taken, the && skips the probes for the rest. The highest port tested is
        // 32000 + 101 = 32101, so the cast cannot overflow.
        for (const std::uint16_t offset : kPortOffsets) free = free && UdpPortFree(static_cast<std::uint16_t>(base + offset));
        if (free) return base;
    }
    return std::nullopt;
}

double ProcessCpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The name in parentheses may hold blanks: count the fields after it.
    const auto close = text.rfind(')');
    // An unreadable file, for instance of a process that has ended, leaves the text empty and ends
    // here.
    if (close == std::string::npos) return 0.0;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Fields 3 (state) to 13, then utime (14) and stime (15).
    for (int i = 3; i <= 13 && fields >> field; ++i) {
    }
    fields >> utime >> stime;
    // The kernel counts in clock ticks: with 100 ticks a second, utime 150 and stime 50 give 2.0
    // seconds.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::size_t SharedObjectsNamed(const std::string& text) {
    std::size_t n = 0;
    if (DIR* dir = opendir("/dev/shm")) {
        // The text may stand anywhere in the name. It must not be empty, as an empty text would
        // match every entry, "." and ".." included.
        while (const dirent* e = readdir(dir))
            if (std::strstr(e->d_name, text.c_str())) ++n;
        closedir(dir);
    }
    return n;
}

// --- Subprocess

Subprocess::Subprocess(const std::vector<std::string>& argv, bool quiet, bool withStderr) {
    if (argv.empty()) throw std::invalid_argument("no program to start");
    int pipeFds[2];
    // O_CLOEXEC keeps both ends out of other programs started by this process; a stray copy of the
    // write end would hold the pipe open after the child's end.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    // Stays -1 unless the standard error is to be discarded; withStderr takes precedence over
    // quiet.
    const int null = !withStderr && quiet ? ::open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
    Platform::SpawnOptions options;
    options.program = argv[0];
    options.arguments = argv;
    options.standardOutput = pipeFds[1];
    options.standardError = withStderr ? pipeFds[1] : null;
    // The child has its own copies of the descriptors from here on. Ours are closed so that the
    // pipe can report its end when the child's side closes.
    const Platform::SpawnedProcess child = Platform::SpawnProcess(options);
    ::close(pipeFds[1]);
    if (null >= 0) ::close(null);
    // The destructor does not run when a constructor throws, so the read end is closed by hand.
    // The message uses the error stored in child, since the close calls may have changed errno.
    if (!child) {
        ::close(pipeFds[0]);
        pid_ = -1;
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(child.error));
    }
    pid_ = child.pid;
    // A program a host starts ends with the host, however the host ends (a kill -9 too).
    if (child.handle >= 0) {
        AssignToKillOnCloseJob(child.handle);
        ::close(child.handle);
    }
    // Made non-blocking because Drain reads until nothing is left; otherwise it would hang on a
    // child that is running but silent.
    out_ = pipeFds[0];
    ::fcntl(out_, F_SETFL, ::fcntl(out_, F_GETFL) | O_NONBLOCK);
}

Subprocess::~Subprocess() {
    // With exit_ set the child has already been reaped and its pid may belong to another process,
    // so it must not be signalled. The waitpid after the kill leaves no zombie.
    if (pid_ > 0 && !exit_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
}

void Subprocess::Drain() {
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(out_, chunk, sizeof chunk);
        if (n > 0) {
            output_.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        // A signal interrupted the read before it got any data; the pipe may still hold some.
        if (n < 0 && errno == EINTR) continue;
        return;  // nothing more now, or the end
    }
}

bool Subprocess::Running() {
    // Draining on each call also keeps the pipe from filling up, which would block the child in
    // its write. A caller that waits for the child has to keep calling this.
    Drain();
    if (exit_) return false;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == 0) return true;
    // An exit with 3 gives 3, a death by SIGKILL (9) gives 137, and a failed waitpid gives -1,
    // which Wait turns into none.
    exit_ = r == pid_ ? (WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) : -1;
    // Picks up what the child wrote between the first Drain and its end.
    Drain();
    return false;
}

std::optional<int> Subprocess::Wait(std::uint32_t timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The state is checked before the deadline, so a timeout of 0 still returns the code of a
    // child that has ended and kills one that has not.
    while (Running()) {
        if (Clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            // Marks the child as reaped, so that neither the destructor nor a later Running
            // touches the pid again.
            exit_ = -1;
            Drain();
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (exit_ && *exit_ < 0) return std::nullopt;
    return exit_;
}

std::vector<std::string> DeviceSimCommand(const std::string& deviceSim, std::uint16_t port, const PlayOptions& play) {
    char rate[32], seconds[32], delay[32];
    std::snprintf(rate, sizeof rate, "%g", play.rate);
    std::snprintf(delay, sizeof delay, "%g", play.delay);
    // The line at its rate, plus room for a slow start on a loaded machine.
    const double line = play.rate > 0 ? play.pings / play.rate : play.pings * 0.01;
    // 30 pings at 10 per second with a delay of 0.3 give 0.3 + 3 + 30 = 33.3 seconds. At rate 0 a
    // ping is reckoned as 10 ms, which gives 30.6.
    std::snprintf(seconds, sizeof seconds, "%g", play.delay + line + 30.0);
    std::vector<std::string> argv = {deviceSim,    "--transport",   "udp",
                                     "--host",     "127.0.0.1",     "--source",
                                     "127.0.0.1",  "--port",        std::to_string(port),
                                     "--count",    std::to_string(play.pings),
                                     "--rate",     rate,            "--beams",
                                     std::to_string(play.beams),    "--skm-samples",
                                     std::to_string(play.skmSamples), "--seconds",
                                     seconds,      "--delay",       delay};
    if (play.mwcSamples > 0) {
        argv.push_back("--mwc-samples");
        argv.push_back(std::to_string(play.mwcSamples));
    }
    if (play.verbose) argv.push_back("--verbose");
    return argv;
}

// --- KmallHost

KmallHost::KmallHost(const std::string& driver, const HostOptionsKmall& options) {
    const std::optional<std::uint16_t> port = options.port ? std::optional<std::uint16_t>(options.port)
                                                           : FindFreeKmallPorts();
    if (!port) throw std::runtime_error("no free UDP ports for the driver");
    port_ = *port;
    if (folder_.Path().empty()) throw std::runtime_error("cannot make a folder for the driver below /tmp");
    // Made from the process id and the link index, so links of one process need different indices.
    prefix_ = FormatPrefix(static_cast<std::uint32_t>(getpid()), options.linkIndex);
    systemName_ = UniqueSystemName("EM", options.linkIndex);
    definitions_ = KmallDefinitions(systemName_);
    HostOptions hostOptions =
        DeviceDriverOptions(driver, "KONGSBERG_KMALL_UDP", options.linkIndex, options.useMessageTime, folder_);
    // The name must be built from the same system name that the definitions carry, as that names
    // the update event.
    hostOptions.driverObjects = {"EVT_MBE_UPDATE_" + systemName_};
    host_ = std::make_unique<HostSession>(hostOptions);
}

// Ends the session before any other member is destroyed. If the pointer is already empty, this
// does nothing.
KmallHost::~KmallHost() { host_.reset(); }

bool KmallHost::Start(std::uint32_t timeoutMs, std::string& error) {
    // The output buffer's name comes from the same prefix as the link, and the port is the one
    // that Port() hands to the simulator.
    return host_->Start(KmallBlocks(DefaultOutputBufferName(prefix_), port_, definitions_), timeoutMs, error);
}

std::size_t KmallHost::ReadOutput(KmallOutput& output) {
    // Stays 0 when WithOutput does not get to call the lambda.
    std::size_t added = 0;
    host_->WithOutput([&](CIpcBuffer& buffer) { added = output.Read(buffer); });
    return added;
}

std::optional<int> KmallHost::Finish(std::uint32_t timeoutMs) {
    // The outcome is stored here because the session is released with this call; Host() and
    // ReadOutput belong before it.
    finished_ = FinishAndRelease(host_, timeoutMs);
    return finished_.code;
}

// --- the demo

DemoResult RunKmallDemo(const DemoOptions& options, std::FILE* out) {
    constexpr std::uint32_t kCommandMs = 10000;
    DemoResult result;
    // Copied out of the host, because the shared objects are counted after it has been destroyed.
    std::string prefix, system;
    {
        // An exception from this constructor, or from the simulator's below, is not caught here
        // and reaches the caller.
        KmallHost host(options.driver, options.host);
        prefix = host.Prefix();
        system = host.SystemName();
        Print(out, "host: started %s on link %s (process %u), the processing unit at 127.0.0.1, UDP ports %u, %u, %u, "
                   "%u, %u\n",
              host.Host().Link().GetCommandLine().c_str(), prefix.c_str(), host.Host().Link().GetProcessId(),
              host.Port(), host.Port() + 1u, host.Port() + 2u, host.Port() + 100u, host.Port() + 101u);
        std::string error;
        if (!host.Start(kCommandMs, error)) {
            Print(out, "host: %s\n", error.c_str());
            // A driver that did not acknowledge is still ended and its leftovers counted; ok stays
            // false.
            result.driverExit = host.Finish(kCommandMs);
            result.objectsLeft = SharedObjectsNamed(prefix) + SharedObjectsNamed(system);
            Print(out, "kmall demo FAILED\n");
            return result;
        }
        Print(out, "host: CMD_INIT and CMD_SETTINGS acknowledged; %zu definitions (multibeam system \"1\" named %s)\n",
              host.Definitions().size(), system.c_str());

        const std::vector<std::string> command = DeviceSimCommand(options.deviceSim, host.Port(), options.play);
        Print(out, "device: %s\n", Joined(command).c_str());
        KmallOutput output(host.Definitions());
        {
            Subprocess sim(command, !options.play.verbose);
            // Read after every pass that reports new data (a position), and
            // now and then without one, until the line is played.
            HostSession& session = host.Host();
            // The first callback tells whether the line is still playing and, through Running,
            // empties the simulator's pipe. The second reads the output buffer on each call but
            // counts only the passes that reported new data.
            const HostSession::ReadEnd end = session.ReadLine([&] { return sim.Running(); }, [&](bool updated) {
                if (updated) ++result.updates;
                return host.ReadOutput(output);
            });
            if (end == HostSession::ReadEnd::driverEnded) {
                result.driverEnd = session.DriverEndText();
                Print(out, "host: %s during the line; the line is abandoned\n", session.ReadEndText(end).c_str());
            }
            // With a timeout of 0, a simulator still running because the driver ended early is
            // killed at once. Its exit code is then none, which rules out ok.
            result.simulatorExit = sim.Wait(0);
            // Taken after Wait, which has drained the last of the pipe.
            result.simulatorSummary = sim.Output();
            while (!result.simulatorSummary.empty() && result.simulatorSummary.back() == '\n')
                result.simulatorSummary.pop_back();
        }
        Print(out, "%s (exit code %s)\n",
              result.simulatorSummary.empty() ? "orv-device-sim: stopped before its summary"
                                              : result.simulatorSummary.c_str(),
              ExitText(result.simulatorExit).c_str());
        result.summary = output.Summary();
        Print(out, "host: %llu passes reported new data; %llu reads of the output buffer found:\n",
              static_cast<unsigned long long>(result.updates),
              static_cast<unsigned long long>(result.summary.reads));
        for (const std::string& line : FormatSummary(result.summary)) Print(out, "  %s\n", line.c_str());

        result.driverExit = host.Finish(kCommandMs);
        result.exitAcknowledged = host.Finished().acknowledged;
        Print(out, "host: %s\n", host.Finished().text.c_str());
    }
    // The host is gone at this point, so whatever still carries either name was left behind.
    result.objectsLeft = SharedObjectsNamed(prefix) + SharedObjectsNamed(system);
    Print(out, "host: shared objects left for link %s: %zu\n", prefix.c_str(), result.objectsLeft);
    const KmallSummary& s = result.summary;
    // An empty optional never equals 0, so a process that had to be killed fails the demo just as
    // a non-zero exit code does.
    result.ok = result.exitAcknowledged && result.driverExit == 0 && result.simulatorExit == 0 &&
                result.objectsLeft == 0 && !s.pings.empty() && !s.positions.empty() && !s.motion.empty();
    // Names only the first kind that is missing, in the order pings, positions, motion.
    if (!result.ok && (s.pings.empty() || s.positions.empty() || s.motion.empty()))
        Print(out, "host: the driver published no %s\n",
              s.pings.empty() ? "pings" : s.positions.empty() ? "positions" : "motion");
    Print(out, "kmall demo %s\n", result.ok ? "finished" : "FAILED");
    return result;
}

}  // namespace Orv::HostSim::Kmall
