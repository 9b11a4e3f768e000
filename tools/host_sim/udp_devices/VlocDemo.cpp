/*
 * Runs a target-tracking demo from end to end and judges it. RunVlocDemo starts a driver through
 * UdpDeviceHost with the twelve definitions of one target, launches the device simulator against
 * the driver's port, and lets ReadVloc collect fixes, navigation values and motion from the output
 * buffer into one VlocSeen. When the simulator has ended, the driver's log tells whether the last
 * sentences have arrived. FormatVloc then prints the finds, the driver is finished, and its log
 * lines and leftover shared objects are counted.
 */
#include "tools/host_sim/udp_devices/VlocDemo.h"

#include "driver/ipc/IpcBuffer.h"
#include "foundation/time/OrvTimeConversions.h"
#include "project/common/FixedText.h"
#include "tools/host_sim/kmall/KmallDemo.h"
#include "tools/host_sim/lib/BlockBuilders.h"
#include "tools/host_sim/udp_devices/UdpDeviceHost.h"

#include <chrono>
#include <cstdarg>
#include <cstring>
#include <thread>

namespace Orv::HostSim::UdpDevices {

namespace {

using Clock = std::chrono::steady_clock;
using Orv::Project::SetFieldText;

void Print(std::FILE* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// With a null stream the demo runs silently but still fills its result. The flush puts each line
// out before the next step, so the output shows how far a stalled run got.
void Print(std::FILE* out, const char* format, ...) {
    if (!out) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
    std::fflush(out);
}

// The node is set to 1 because the host describes a single node with that number. An empty slot2
// leaves the second slot id blank, as for the six measured values; the standard deviations are
// told apart by it.
sObsDef Definition(std::int32_t id, std::int32_t type, const char* name, const std::string& slot1,
                   const char* slot2) {
    sObsDef d = ObsDefinition(id, 1, type, slot1, "VLOC");
    d.nodeId = 1;
    d.stdDev = -1.0f;
    SetFieldText(d.name, name);
    SetFieldText(d.slotId2, slot2);
    return d;
}

std::string TimeText(const SYSTEMTIME& t) { return t.wYear == 0 ? "no time" : FormatDateTime(t, 3); }

std::string ExitText(const std::optional<int>& code) { return code ? std::to_string(*code) : "none (killed)"; }

// Copies the bytes instead of casting the pointer, so alignment does not matter and the result
// outlives the buffer's lock. T must be trivially copyable, and the caller must have checked that
// the block and the record exist.
template <typename T>
T RecordAt(const CIpcBuffer& output, int index, int record) {
    T r{};
    std::memcpy(&r, output.Buffer().GetRecordPointer(index, record), sizeof r);
    return r;
}

}  // namespace

// Ids 1 to 6 are the values and 7 to 12 their standard deviations in the same order. The
// deviations share type 61 and the target's slot text, so only the second slot id separates them.
std::vector<sObsDef> VlocDefinitions(const std::string& target) {
    return {
        Definition(1, 43, "Target dX", target, ""),    Definition(2, 44, "Target dY", target, ""),
        Definition(3, 45, "Target dZ", target, ""),    Definition(4, 46, "Target pitch", target, ""),
        Definition(5, 47, "Target roll", target, ""),  Definition(6, 11, "Target yaw", target, ""),
        Definition(7, 61, "SD X", target, "SDX"),      Definition(8, 61, "SD Y", target, "SDY"),
        Definition(9, 61, "SD Z", target, "SDZ"),      Definition(10, 61, "SD pitch", target, "SDPITCH"),
        Definition(11, 61, "SD roll", target, "SDROLL"), Definition(12, 61, "SD yaw", target, "SDYAW"),
    };
}

// Runs under the buffer's lock and keeps earlier finds when a block is missing or empty, so seen
// holds the latest value of each kind over the whole run.
void ReadVloc(const CIpcBuffer& output, VlocSeen& seen) {
    ++seen.reads;
    if (const int index = BlockIndex(output, CDrvInputUsblTarget::kBlockType);
        index >= 0 && output.Buffer().GetRecordCount(index) > 0) {
        const UsblObsRecord r = RecordAt<UsblObsRecord>(output, index, 0);
        seen.target = r;
        const SYSTEMTIME& t = r.time;
        // The full time down to the millisecond identifies a fix, so polling the same record again
        // does not raise the count. Two fixes with equal times count as one.
        seen.targetTimes.insert({t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds});
    }
    if (const int index = BlockIndex(output, 11); index >= 0) {
        for (int i = 0; i < output.Buffer().GetRecordCount(index); ++i) {
            const NavObsRecord r = RecordAt<NavObsRecord>(output, index, i);
            // Records without a time have not been filled yet and are passed over. Keying by
            // observation id makes a newer value replace the older one, so the map's size is the
            // number of different observations seen.
            if (r.time.wYear != 0) seen.navigation[r.obsId] = r;
        }
    }
    // Only record 0 is read, because roll and pitch are fields of one motion record.
    if (const int index = BlockIndex(output, 40); index >= 0 && output.Buffer().GetRecordCount(index) > 0) {
        const VruObsRecord r = RecordAt<VruObsRecord>(output, index, 0);
        if (r.time.wYear != 0) seen.motion = r;
    }
}

std::vector<std::string> FormatVloc(const VlocSeen& seen, const std::vector<sObsDef>& definitions) {
    std::vector<std::string> lines;
    char line[256];
    if (seen.target) {
        const UsblObsRecord& t = *seen.target;
        std::snprintf(line, sizeof line,
                      "target: %zu fixes in block 39, last at %s: dX %.3f dY %.3f dZ %.3f m (sd %.2f %.2f %.2f), "
                      "yaw %.2f roll %.2f pitch %.2f deg",
                      seen.targetTimes.size(), TimeText(t.time).c_str(), t.dx, t.dy, t.dz, t.dxStdDev, t.dyStdDev,
                      t.dzStdDev, t.targetValue1, t.targetValue2, t.targetValue3);
        lines.emplace_back(line);
    } else {
        lines.emplace_back("target: none in block 39");
    }
    std::string nav = "navigation: " + std::to_string(seen.navigation.size()) + " records in block 11:";
    for (const auto& [id, r] : seen.navigation) {
        // The id is the fallback label for a record that matches no definition. Otherwise the two
        // slot ids are joined: id 7 of target "3" becomes "3SDX".
        std::string key = std::to_string(id);
        for (const sObsDef& d : definitions)
            if (d.id == id)
                key = std::string(Orv::Project::FieldText(d.slotId1)) + std::string(Orv::Project::FieldText(d.slotId2));
        // The heading's slot id 2 is written by the driver.
        if (key == "3") key = "3YAW";
        // The line buffer is only scratch space here; the text grows in nav, so the number of
        // records is not bounded by the 256 bytes.
        std::snprintf(line, sizeof line, " %s %.3f", key.c_str(), r.value);
        nav += line;
    }
    lines.push_back(nav);
    if (seen.motion) {
        std::snprintf(line, sizeof line, "motion: block 40 at %s: roll %.3f pitch %.3f deg (sd %.2f %.2f)",
                      TimeText(seen.motion->time).c_str(), seen.motion->roll, seen.motion->pitch,
                      seen.motion->rollStdDev, seen.motion->pitchStdDev);
        lines.emplace_back(line);
    } else {
        lines.emplace_back("motion: none in block 40");
    }
    return lines;
}

VlocDemoResult RunVlocDemo(const VlocDemoOptions& options, std::FILE* out) {
    constexpr std::uint32_t kCommandMs = 10000;
    VlocDemoResult result;
    std::string prefix;
    {
        // The scope makes the host release its link before leftover objects are searched for by
        // prefix.
        UdpDeviceHostOptions hostOptions;
        hostOptions.word = "FORSSEA_VLOC";
        hostOptions.definitions = VlocDefinitions();
        hostOptions.useMessageTime = options.useMessageTime;
        hostOptions.port = options.port;
        hostOptions.driverName = "VLOC";
        hostOptions.folderStem = "orv_vloc_demo";
        UdpDeviceHost host(options.driver, hostOptions);
        prefix = host.Prefix();
        Print(out, "host: started %s on link %s (process %u), the VLOC sends to UDP port %u\n",
              host.Host().Link().GetCommandLine().c_str(), prefix.c_str(), host.Host().Link().GetProcessId(),
              host.Port());
        std::string error;
        // A failed start still goes through Finish to collect the driver's exit code. The early
        // return leaves the simulator unstarted and ok false.
        if (!host.Start(kCommandMs, error)) {
            Print(out, "host: %s\n", error.c_str());
            result.driverExit = host.Finish(kCommandMs);
            Print(out, "vloc demo FAILED\n");
            return result;
        }
        Print(out, "host: CMD_INIT and CMD_SETTINGS acknowledged; %zu definitions of target \"3\"\n",
              host.Definitions().size());

        char rate[32], seconds[32];
        std::snprintf(rate, sizeof rate, "%g", options.rate);
        // The allowance of 30 seconds on top of the nominal sending time covers the start delay
        // and slow machines: 100 sentences at 10 a second give 40. The floor of 0.1 guards against
        // a rate of zero.
        std::snprintf(seconds, sizeof seconds, "%g", options.sentences / std::max(options.rate, 0.1) + 30.0);
        // The target number must stay equal to the one VlocDefinitions uses by default, or the
        // sentences would not match the definitions.
        std::vector<std::string> command = {options.deviceSim, "--device", "vloc", "--host", "127.0.0.1", "--port",
                                            std::to_string(host.Port()), "--count", std::to_string(options.sentences),
                                            "--rate", rate, "--target", "3", "--seconds", seconds, "--delay", "0.3"};
        if (options.malformedEvery) {
            command.push_back("--malformed-every");
            command.push_back(std::to_string(options.malformedEvery));
        }
        if (options.verbose) command.push_back("--verbose");
        std::string joined;
        for (const std::string& w : command) joined += (joined.empty() ? "" : " ") + w;
        Print(out, "device: %s\n", joined.c_str());
        // The update flag is ignored, so the buffer is read at each call whether or not an update
        // was signalled. A buffer that cannot be opened yet just adds nothing to seen.
        const auto read = [&](bool) { host.WithOutput([&](const CIpcBuffer& output) { ReadVloc(output, result.seen); }); };
        HostSession& session = host.Host();
        {
            Kmall::Subprocess sim(command, !options.verbose);
            // Reading runs alongside the simulator because a later fix replaces the earlier one in
            // the buffer. The simulator's own count and --seconds limit end this loop.
            HostSession::ReadEnd end = session.ReadUntil([&] { return !sim.Running(); }, read, HostSession::kNoLimit);
            // After a normal end of the loop the process has already exited, so a zero wait is
            // enough to fetch its code.
            result.simulatorExit = sim.Wait(0);
            result.simulatorSummary = sim.Output();
            while (!result.simulatorSummary.empty() && result.simulatorSummary.back() == '\n')
                result.simulatorSummary.pop_back();
            // The last sentences may still be on their way through the driver.
            const std::size_t expected = result.simulatorSummary.empty() ? 0 : options.sentences;
            // The log is the measure of arrival here: for 50 sentences the loop runs until
            // "Received " occurs 50 times, or for 5 seconds. With an empty simulator summary
            // expected is 0 and the condition holds at once.
            if (end == HostSession::ReadEnd::done)
                end = session.ReadUntil([&] { return Occurrences(host.Logs(), "Received ") >= expected; }, read, 5000);
            // An abnormal end is reported but does not leave the function, so the driver is still
            // finished and the leftovers counted.
            if (!session.ReadEndText(end).empty())
                Print(out, "host: %s during the line; the line is abandoned\n", session.ReadEndText(end).c_str());
            // One more read picks up output written after the loop's last look, such as that of
            // the sentence whose log line ended the wait.
            read(false);
        }
        Print(out, "%s (exit code %s)\n", result.simulatorSummary.c_str(), ExitText(result.simulatorExit).c_str());
        Print(out, "host: %llu reads of the output buffer found:\n", static_cast<unsigned long long>(result.seen.reads));
        for (const std::string& line : FormatVloc(result.seen, host.Definitions())) Print(out, "  %s\n", line.c_str());

        // The log is read again after the driver has ended, so the counts below can exceed what
        // the wait loop saw.
        result.driverExit = host.Finish(kCommandMs);
        const std::string logs = host.Logs();
        result.receivedLines = Occurrences(logs, "Received ");
        result.failedLines = Occurrences(logs, "Failed to parse data: ");
        Print(out, "host: the driver log has %zu \"Received ... bytes of data.\" and %zu \"Failed to parse data: \" "
                   "lines\n",
              result.receivedLines, result.failedLines);
        result.exitAcknowledged = host.Finished().acknowledged;
        Print(out, "host: %s\n", host.Finished().text.c_str());
    }
    // The prefix alone is searched for, since this demo makes no named object of its own outside
    // the link.
    result.objectsLeft = Kmall::SharedObjectsNamed(prefix);
    Print(out, "host: shared objects left for link %s: %zu\n", prefix.c_str(), result.objectsLeft);
    // Seven navigation records are expected: the yaw definition and the six standard deviations.
    // Parse failures are reported but do not affect the verdict, since malformed sentences can be
    // requested.
    result.ok = result.exitAcknowledged && result.driverExit == 0 && result.simulatorExit == 0 &&
                result.objectsLeft == 0 && result.seen.target &&
                result.seen.navigation.size() == 7 && result.seen.motion;
    Print(out, "vloc demo %s\n", result.ok ? "finished" : "FAILED");
    return result;
}

}  // namespace Orv::HostSim::UdpDevices
