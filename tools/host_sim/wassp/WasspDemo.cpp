/*
 * Runs a WASSP S3 driver against a simulated sonar on loopback TCP and collects what the driver
 * writes to its output buffer. WasspHost prepares the command blocks, starts the driver, sends
 * commands and polls the output into a WasspOutput, which carries its counts from one read to the
 * next. RunWasspDemo drives the whole sequence: simulator first, then driver, one settings change,
 * reading until the last ping is in, driver exit, and only then the wait for the simulator. Start
 * has to come before any command, because it fills the blocks that later commands modify and write
 * again. After Finish the demo uses what was already collected, the logs and the stored outcome.
 */
#include "tools/host_sim/wassp/WasspDemo.h"

#include "driver/core/DriverRecords.h"
#include "driver/ipc/HostLinkNames.h"
#include "driver/ipc/IpcBuffer.h"
#include "project/common/FixedText.h"
#include "project/definitions/NodeDef.h"
#include "project/definitions/SysDef.h"
#include "tools/host_sim/kmall/KmallDemo.h"
#include "tools/host_sim/lib/BlockBuilders.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace Orv::HostSim::Wassp {
namespace {

using namespace Orv::HostLink;
using Clock = std::chrono::steady_clock;
using Orv::Project::SetFieldText;
using Kmall::ExitText;
using Kmall::Joined;
using Kmall::Print;

constexpr std::int32_t kNodeId = 1;
constexpr std::int32_t kSidescanBlockType = 84;
constexpr std::int32_t kHdrSidescanId = 155;

// Sets the fields that are the same in every row of WasspDefinitions on top of what ObsDefinition
// fills in. Both velocities get the same value, so a change to one normally concerns the other
// too.
sObsDef Definition(std::int32_t id, std::int32_t systemId, std::int32_t type, const char* name, const std::string& slot,
                   const std::string& system) {
    sObsDef d = ObsDefinition(id, systemId, type, slot, system);
    d.nodeId = kNodeId;
    d.velocity = 1500.0;
    d.nominalVelocity = 1500.0;
    d.stdDev = -1.0f;
    SetFieldText(d.name, name);
    return d;
}


}  // namespace

// Row 0 of system 1 gives "0|1|0". ChangeCommand leaves out the system id, so its rows address the
// multibeam system.
std::string SettingId(std::int32_t row, std::int32_t systemId) {
    return std::to_string(row) + "|" + std::to_string(systemId) + "|0";
}

// Ids run from 1 to 17 without repeats. Rows may share a type or a slot but not both: the two
// headings are both type 11 and differ by "HDT" and "PASHR", while pitch, roll and heave share
// "TSS1" and differ by type. The sidescan row alone belongs to the second system, whose name is
// the multibeam name with "S" appended.
std::vector<sObsDef> WasspDefinitions(const std::string& systemName) {
    const std::string& s = systemName;
    const std::string sidescan = systemName + "S";
    constexpr std::int32_t m = kMultibeamSystemId;
    return {
        Definition(1, m, 54, "Multibeam", "1", s),
        Definition(2, kSidescanSystemId, 74, "Sidescan", "", sidescan),
        Definition(3, m, 110, "PPS time tag", "", s),
        Definition(4, m, 11, "Heading", "HDT", s),
        Definition(5, m, 5, "PPS frequency", "PPS_FREQ", s),
        Definition(6, m, 6, "PPS status", "PPS_STATUS", s),
        Definition(7, m, 7, "Transducer temperature", "TD_TEMP", s),
        Definition(8, m, 81, "Sound velocity", "SOUND_VELO", s),
        Definition(9, m, 8, "System temperature", "SYS_TEMP", s),
        Definition(10, m, 46, "Pitch", "TSS1", s),
        Definition(11, m, 47, "Roll", "TSS1", s),
        Definition(12, m, 48, "Heave", "TSS1", s),
        Definition(13, m, 30, "Latitude", "GGA", s),
        Definition(14, m, 31, "Longitude", "GGA", s),
        Definition(15, m, 32, "Height", "GGA", s),
        Definition(16, m, 89, "Sonar control", "", s),
        Definition(17, m, 11, "Heading (PASHR)", "PASHR", s),
    };
}

// The definitions refer to node 1 and to systems 1 and 2, so the node and both systems are set
// here as well; a definition for a further node or system needs its counterpart added below.
BlockDescription WasspBlocks(const std::string& outputBufferName, std::uint16_t port,
                             const std::vector<sObsDef>& definitions) {
    BlockDescription blocks;
    blocks.AddSkeleton(outputBufferName);
    DriverSettingsRecord settings{};
    const std::uint8_t address[4] = {127, 0, 0, 1};
    // The address is copied as single bytes in the order 127, 0, 0, 1, so the result does not
    // depend on the byte order of the machine. The port, by contrast, is stored as a plain number.
    std::memcpy(settings.device0 + 8, address, sizeof address);
    settings.devicePort = port;
    SetFieldText(settings.driverName, kDriverName);
    blocks.Block(Orv::Driver::kBlockDriverSettings).records[1] = Bytes(settings);

    SetObservations(blocks, definitions);

    SetSingleNode(blocks, kNodeId, 1, "Transducer");
    SetSystems(blocks, {SystemDefinition(kMultibeamSystemId, "WASSP S3"),
                        SystemDefinition(kSidescanSystemId, "WASSP S3 sidescan")});
    // The sidescan system's id record: the default port and starboard channels.
    std::vector<std::uint8_t> headers;
    // The header's content is the raw memory of this 32-bit id. The span only points at the local
    // variable, which therefore has to live until AppendHeader returns.
    const std::int32_t sidescanId = kSidescanSystemId;
    const auto* id = reinterpret_cast<const std::uint8_t*>(&sidescanId);
    AppendHeader(headers, kHdrSidescanId, std::span<const std::uint8_t>(id, sizeof sidescanId));
    // The size passed is that of the finished header bytes, so any further AppendHeader call
    // belongs above this line.
    SetRecords(blocks, Orv::Driver::kBlockHeaders, static_cast<std::uint32_t>(headers.size()), {headers});
    // A default command fills the device command block from the start;
    // WasspHost::SendDeviceCommand later replaces it with a real one.
    SetDeviceCommand(blocks, DeviceCommandDescription{});
    return blocks;
}

// Binds a socket to loopback with port 0, which makes the system pick a free port, and reads the
// choice back with getsockname. The socket is closed again before returning, so the port is not
// reserved for the caller. The result is empty if the socket, the bind or the lookup fails.
std::optional<std::uint16_t> FindFreeTcpPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    std::optional<std::uint16_t> port;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

std::vector<std::string> DeviceSimCommand(const std::string& deviceSim, std::uint16_t port, const PlayOptions& play) {
    char rate[32], seconds[32], linger[32];
    std::snprintf(rate, sizeof rate, "%g", play.rate);
    std::snprintf(linger, sizeof linger, "%g", play.linger);
    // The time limit is derived when none is given: 30 ticks at a rate of 10 take 3 s, and with a
    // linger of 3 s and 30 s of room the limit is 36 s. A rate of 0 would divide by zero, so 10 ms
    // per tick are assumed instead, which gives 33.3 s for the same play.
    const double line = play.rate > 0 ? play.ticks / play.rate : play.ticks * 0.01;
    std::snprintf(seconds, sizeof seconds, "%g", play.seconds > 0 ? play.seconds : line + play.linger + 30.0);
    std::vector<std::string> argv = {deviceSim, "--device", "wassp-s3", "--port", std::to_string(port),
                                     "--count", std::to_string(play.ticks), "--rate", rate,
                                     "--beams", std::to_string(play.beams), "--samples", std::to_string(play.samples),
                                     "--answers", play.answers, "--linger", linger, "--seconds", seconds};
    // The options from here on are passed only when set; at 0, empty or false the switch is left
    // out altogether.
    if (play.badEvery) argv.insert(argv.end(), {"--bad-every", std::to_string(play.badEvery)});
    if (play.dropAfter) argv.insert(argv.end(), {"--drop-after", std::to_string(play.dropAfter)});
    if (!play.record.empty()) argv.insert(argv.end(), {"--record", play.record});
    if (play.verbose) argv.push_back("--verbose");
    return argv;
}

// ---- output

std::size_t WasspOutput::Read(const CIpcBuffer& buffer) {
    // The return value starts with the count from the kmall reader and grows by the sidescan
    // changes and new notifications found below, so 0 means that this read brought nothing new.
    std::size_t added = kmall_.Read(buffer);
    const Orv::MultiIPCBuffer& b = buffer.Buffer();
    notificationBlocks_ = 0;
    for (int i = 0; i < b.GetBlockCount(); ++i) {
        const std::int32_t type = b.GetBlockType(i);
        if (type == kSidescanBlockType) {
            const std::int32_t changes = b.GetBlockChangeCount(i);
            // A block seen for the first time starts at 0, so changes made before the first read
            // count as well. If the block's count is 3 at the first read and 7 at the next, 3 and
            // then 4 lines are added. A count that has not grown adds nothing.
            auto [it, fresh] = sidescanChanges_.emplace(i, 0);
            if (changes > it->second) {
                sidescanLines_ += static_cast<std::uint64_t>(changes - it->second);
                added += static_cast<std::size_t>(changes - it->second);
                it->second = changes;
            }
        } else if (type == kNotificationBlockType) {
            ++notificationBlocks_;
            const std::uint8_t* data = b.GetBlockData(i);
            const std::size_t size = b.GetBlockSize(i);
            if (!data || size == 0) continue;
            // The block keeps its content between polls, so the whole content is compared with the
            // last one taken; otherwise each read would add the same notification again.
            const std::vector<std::uint8_t> bytes(data, data + size);
            if (bytes == lastNotification_) continue;
            // Stored before the content is parsed, so that a block that is invalid or has no text
            // is not parsed again at every read.
            lastNotification_ = bytes;
            const DeviceNotificationView v = ReadDeviceNotification(data, size);
            if (!v.valid || v.text.empty()) continue;
            NotificationSeen n;
            std::memcpy(n.time, v.time, sizeof n.time);
            n.code = v.code;
            n.connectionState = v.connectionState;
            n.text = v.text;
            for (const DeviceRowDescription& r : v.rows) n.rows.emplace_back(r.id, r.intValue);
            notifications_.push_back(std::move(n));
            ++added;
        }
    }
    return added;
}

// Searches from the back, so the newest match wins, and the text has to match exactly. The result
// is a copy and stays usable when later reads add to the list.
std::optional<NotificationSeen> WasspOutput::Last(const std::string& text) const {
    for (auto it = notifications_.rbegin(); it != notifications_.rend(); ++it)
        if (it->text == text) return *it;
    return std::nullopt;
}

// Gives one line, or two when the notification has rows; a row with id "0|1|0" and value 250
// appears as "0|1|0=250". The first line is cut at 159 characters, so a long text loses its end
// and the closing quote. Only connection state 2 is shown as connected.
std::vector<std::string> FormatNotification(const NotificationSeen& n) {
    char head[160];
    std::snprintf(head, sizeof head, "%02u:%02u:%02u code %d, %s: \"%s\"", n.time[4], n.time[5], n.time[6], n.code,
                  n.connectionState == 2 ? "connected" : "not connected", n.text.c_str());
    std::string rows;
    for (const auto& [id, value] : n.rows) rows += (rows.empty() ? "" : ", ") + id + "=" + std::to_string(value);
    std::vector<std::string> lines{head};
    if (!rows.empty()) lines.push_back("  rows " + rows);
    return lines;
}

// Builds each row in full, with name, type and options or limits, rather than just id and value.
// The pair {0, 250} becomes id "0|1|0", "Manual range", limits 1 to 12000 and value 250. The value
// is not checked against the limits here.
DeviceCommandDescription ChangeCommand(const std::vector<std::pair<std::int32_t, std::int32_t>>& rows) {
    DeviceCommandDescription command;
    command.kind = 2;
    for (const auto& [row, value] : rows) {
        DeviceRowDescription r;
        r.id = SettingId(row);
        switch (row) {
        case kPingModeRow:
            r.type = 3;
            r.name = "Ping mode";
            r.options = {{"Auto pinging", 1}, {"Stop pinging", 0}};
            break;
        case kRangeModeRow:
            r.type = 3;
            r.name = "Range mode";
            r.options = {{"Auto range", 1}, {"Manual range", 0}};
            break;
        case kPowerModeRow:
            r.type = 3;
            r.name = "Power mode";
            r.options = {{"No transmission", 0}, {"Manual", 1}, {"Auto", 2}};
            break;
        case kRangeRow:
            r.name = "Manual range";
            r.intMin = 1;
            r.intMax = 12000;
            break;
        // kPowerLevelRow has no case of its own and is handled here, and so is any row number not
        // listed above. A new setting therefore needs its own case, or it goes out as a power
        // level.
        default:
            r.name = "Manual power level";
            r.intMin = 0;
            r.intMax = 100;
            break;
        }
        r.intValue = r.intDefault = value;
        command.rows.push_back(r);
    }
    return command;
}

// ---- host

WasspHost::WasspHost(const std::string& driver, const HostOptionsWassp& options) {
    const std::optional<std::uint16_t> port =
        options.port ? std::optional<std::uint16_t>(options.port) : FindFreeTcpPort();
    if (!port) throw std::runtime_error("no free TCP port for the sonar");
    port_ = *port;
    // The folder is a member and so was created before this body ran; an empty path is how its
    // failure shows. The check has to precede the driver options below, which take the folder.
    if (folder_.Path().empty()) throw std::runtime_error("cannot make a folder for the driver below /tmp");
    prefix_ = FormatPrefix(static_cast<std::uint32_t>(getpid()), options.linkIndex);
    systemName_ = UniqueSystemName("WS", options.linkIndex);
    // The definitions carry the system name, so the name has to be made first.
    definitions_ = WasspDefinitions(systemName_);
    host_ = std::make_unique<HostSession>(
        DeviceDriverOptions(driver, "WASSP_S3", options.linkIndex, options.useMessageTime, folder_, options.ppsControl));
}

// Ends the session while all other members still exist. The folder in particular has to outlive
// the driver that writes its logs there.
WasspHost::~WasspHost() { host_.reset(); }

std::string WasspHost::Logs() const { return folder_.Logs(); }

// The blocks are kept as a member because SendDeviceCommand changes one of them and writes the
// whole set again.
bool WasspHost::Start(std::uint32_t timeoutMs, std::string& error) {
    blocks_ = WasspBlocks(DefaultOutputBufferName(prefix_), port_, definitions_);
    return host_->Start(blocks_, timeoutMs, error);
}

// The command is written before the signal is sent, so that the driver finds it in the buffer when
// it reacts. The result tells only how the sending went; whether the setting took effect shows in
// a later notification.
bool WasspHost::SendDeviceCommand(const DeviceCommandDescription& command, std::uint32_t timeoutMs) {
    SetDeviceCommand(blocks_, command);
    host_->WriteBlocks(blocks_);
    return host_->Send(CMD_DEVICE_SETTINGS, timeoutMs);
}

std::size_t WasspHost::ReadOutput(WasspOutput& output) {
    std::size_t added = 0;
    host_->WithOutput([&](CIpcBuffer& buffer) { added = output.Read(buffer); });
    return added;
}

// Each round reads the output first and then asks `done`, so the decision rests on the newest
// data. The reason for the end is kept in lastEnd_, because false alone does not tell a timeout
// from a driver that has ended.
bool WasspHost::ReadUntilImpl(WasspOutput& output, std::uint32_t timeoutMs,
                              const std::function<bool(const WasspOutput&)>& done) {
    lastEnd_ = host_->ReadUntil(
        [&] {
            ReadOutput(output);
            return done(output);
        },
        [](bool) {}, timeoutMs, 10);
    return lastEnd_ == HostSession::ReadEnd::done;
}

// The whole outcome is stored, so that Finished can still give the acknowledgement and the text
// after the session is over.
std::optional<int> WasspHost::Finish(std::uint32_t timeoutMs) {
    finished_ = FinishAndRelease(host_, timeoutMs);
    return finished_.code;
}

// ---- the demo

DemoResult RunWasspDemo(const DemoOptions& options, std::FILE* out) {
    constexpr std::uint32_t kCommandMs = 10000;
    DemoResult result;
    // Declared outside the inner block because they are needed after the host and the simulator
    // have been destroyed, to count the shared objects left under these names.
    std::string prefix, system;
    {
        // The sonar listens before the driver starts, so that the driver's
        // first connection is taken.
        HostOptionsWassp hostOptions = options.host;
        // The port is settled here and not left to WasspHost, since the simulator needs the same
        // number before the host exists.
        if (!hostOptions.port) hostOptions.port = FindFreeTcpPort().value_or(0);
        if (!hostOptions.port) throw std::runtime_error("no free TCP port for the sonar");
        const std::vector<std::string> command = DeviceSimCommand(options.deviceSim, hostOptions.port, options.play);
        Print(out, "device: %s\n", Joined(command).c_str());
        Kmall::Subprocess sim(command, !options.play.verbose);
        // The wait ends when the simulator reports that it is listening, when it exits or after 10
        // s. The demo goes on in each case, and a missing sonar then shows in the later steps.
        const auto listening = Clock::now() + std::chrono::milliseconds(kCommandMs);
        while (sim.Running() && sim.Output().find("listening on") == std::string::npos && Clock::now() < listening)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        WasspHost host(options.driver, hostOptions);
        prefix = host.Prefix();
        system = host.SystemName();
        Print(out, "host: started %s on link %s (process %u), the sonar at 127.0.0.1:%u\n",
              host.Host().Link().GetCommandLine().c_str(), prefix.c_str(), host.Host().Link().GetProcessId(),
              host.Port());
        std::string error;
        if (!host.Start(kCommandMs, error)) {
            Print(out, "host: %s\n", error.c_str());
            // The driver is shut down after a failed start too, so that its exit code can be
            // reported.
            result.driverExit = host.Finish(kCommandMs);
            Print(out, "wassp demo FAILED\n");
            return result;
        }
        Print(out, "host: CMD_INIT and CMD_SETTINGS acknowledged; %zu definitions (multibeam system \"1\" named %s)\n",
              host.Definitions().size(), system.c_str());

        WasspOutput output(host.Definitions());
        // Index of the first notification not yet printed; it lets showNotifications run after
        // every stage without repeating a line.
        std::size_t shown = 0;
        const auto showNotifications = [&] {
            for (; shown < output.Notifications().size(); ++shown)
                for (const std::string& line : FormatNotification(output.Notifications()[shown]))
                    Print(out, "block 98: %s\n", line.c_str());
        };
        // The settings as the sonar has them, then one change.
        const bool settings = host.ReadUntil(output, kCommandMs, [](const WasspOutput& o) {
            const auto n = o.Last("Updated settings");
            // All five settings have to be present; a newest "Updated settings" with fewer rows
            // keeps the wait going.
            return n && n->rows.size() == 5;
        });
        showNotifications();
        if (settings) {
            Print(out, "host: change \"Manual range\" to 250 (block 30, CMD_DEVICE_SETTINGS)\n");
            host.SendDeviceCommand(ChangeCommand({{kRangeRow, 250}}), kCommandMs);
            // Either code ends the wait early. Success is judged afterwards by the text "Applied
            // new settings", so a reply without it is reported as failed.
            const auto applied = [](const WasspOutput& o) {
                for (const NotificationSeen& n : o.Notifications())
                    if (n.code == 2 || n.code == 3) return true;
                return false;
            };
            host.ReadUntil(output, kCommandMs, applied);
            showNotifications();
            const auto outcome = output.Last("Applied new settings");
            result.settingApplied = outcome.has_value();
            Print(out, "host: the change %s\n", result.settingApplied ? "was applied" : "FAILED");
        } else {
            Print(out, "host: no settings arrived in block 98\n");
        }
        // The line is over once its last ping is in: the driver is told to
        // exit while the sonar lingers, so that it never sees the sonar go.
        const auto lineOver = [&](const WasspOutput& o) {
            // Without a simulator no more pings can come, so waiting on would be pointless.
            if (!sim.Running()) return true;
            const std::set<std::int32_t> numbers = o.Summary().PingNumbers();
            // The set is sorted, so its last element is the highest ping number. With 30 ticks,
            // ping 30 ends the line even if earlier pings are missing.
            return !numbers.empty() && *numbers.rbegin() >= static_cast<std::int32_t>(options.play.ticks);
        };
        // Looks at how the latest ReadUntil ended, whichever stage it belonged to. A timeout does
        // not count as an end, so the demo continues after one.
        const auto ended = [&] {
            return host.LastEnd() == HostSession::ReadEnd::driverEnded || host.LastEnd() == HostSession::ReadEnd::stopped;
        };
        // Skipped if the driver already ended in an earlier stage. The read has no time limit of
        // its own; it is bounded by the simulator's "--seconds" limit, since lineOver holds once
        // the simulator stops running.
        if (!ended()) host.ReadUntil(output, HostSession::kNoLimit, lineOver);
        const bool abandoned = ended();
        // On a normal end, a condition that never holds keeps the reading going for another 300
        // ms, to pick up records written after the last ping.
        if (abandoned)
            Print(out, "host: %s; the line is abandoned\n", host.Host().ReadEndText(host.LastEnd()).c_str());
        else
            host.ReadUntil(output, 300, [](const WasspOutput&) { return false; });
        showNotifications();
        result.summary = output.Summary();
        result.sidescanLines = output.SidescanLines();
        result.notifications = output.Notifications();
        result.driverExit = host.Finish(kCommandMs);
        result.exitAcknowledged = host.Finished().acknowledged;
        result.driverLogs = host.Logs();

        // The simulator stays for its linger time after the last tick, so the wait has to be
        // longer: a linger of 3 s gives 13000 ms. For an abandoned line the wait is 0.
        result.simulatorExit =
            sim.Wait(abandoned ? 0u : static_cast<std::uint32_t>((options.play.linger + 10.0) * 1000.0));
        result.simulatorSummary = sim.Output();
        // Trailing newlines are removed so that the exit code is printed on the same line as the
        // summary.
        while (!result.simulatorSummary.empty() && result.simulatorSummary.back() == '\n')
            result.simulatorSummary.pop_back();
        Print(out, "%s (exit code %s)\n", result.simulatorSummary.c_str(), ExitText(result.simulatorExit).c_str());
        Print(out, "host: %llu reads of the output buffer found:\n",
              static_cast<unsigned long long>(result.summary.reads));
        // A result of 0 from rfind means that the line begins with "raw data"; such lines are left
        // out.
        for (const std::string& line : Kmall::FormatSummary(result.summary, Kmall::BeamRange::Seconds))
            if (line.rfind("raw data", 0) != 0) Print(out, "  %s\n", line.c_str());
        Print(out, "  sidescan: block 84 changed %llu times\n", static_cast<unsigned long long>(result.sidescanLines));
        Print(out, "host: %s\n", host.Finished().text.c_str());
    }
    // Counted only after the block above has closed, when the host's destructor has run; counting
    // earlier could include objects still in use.
    result.objectsLeft = Kmall::SharedObjectsNamed(prefix) + Kmall::SharedObjectsNamed(system);
    Print(out, "host: shared objects left for link %s: %zu\n", prefix.c_str(), result.objectsLeft);
    const Kmall::KmallSummary& s = result.summary;
    // The exit codes are optional, and an empty one does not equal 0, so a process without an exit
    // code also fails the demo. At least one ping and the applied setting are required as well.
    result.ok = result.exitAcknowledged && result.driverExit == 0 && result.simulatorExit == 0 &&
                result.objectsLeft == 0 && !s.pings.empty() && result.settingApplied;
    Print(out, "wassp demo %s\n", result.ok ? "finished" : "FAILED");
    return result;
}

}  // namespace Orv::HostSim::Wassp
