/*
 * Runs a magnetometer demo from end to end and judges it. RunMfamDemo starts a driver through
 * UdpDeviceHost, launches the device simulator against the driver's UDP port, and polls the output
 * buffer until the simulator's last sample shows up there. The polling callback hands the buffer
 * to ReadMfam, which gathers its finds in one MfamSeen, and FormatMfam turns that into text
 * afterwards. The driver is finished before its logs are read, and the host object is destroyed
 * before the shared objects are counted, so both results describe a run that is over.
 */
#include "tools/host_sim/udp_devices/MfamDemo.h"

#include "driver/ipc/HostLinkNames.h"
#include "driver/ipc/IpcBuffer.h"
#include "driver/ipc/IpcEvent.h"
#include "foundation/time/OrvTimeConversions.h"
#include "project/common/FixedText.h"
#include "tools/host_sim/kmall/KmallDemo.h"
#include "tools/host_sim/lib/BlockBuilders.h"
#include "tools/host_sim/udp_devices/UdpDeviceHost.h"

#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstring>
#include <thread>

namespace Orv::HostSim::UdpDevices {

namespace {

using Orv::Devices::Mfam::MfamSensorRecord;
using Orv::Project::SetFieldText;

constexpr std::int32_t kTimeBlockType = 26;

void Print(std::FILE* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A null stream silences the demo without changing its course. Flushing after each call keeps
// these lines in order with what the child processes write to the same terminal.
void Print(std::FILE* out, const char* format, ...) {
    if (!out) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
    std::fflush(out);
}

// Year 0 stands for a time that was not filled in; ReadMfam uses the same test.
std::string TimeText(const SYSTEMTIME& t) { return t.wYear == 0 ? "no time" : FormatDateTime(t, 3); }
std::string ExitText(const std::optional<int>& code) { return code ? std::to_string(*code) : "none (killed)"; }

}  // namespace

std::vector<sObsDef> MfamDefinitions(const std::string& systemName) {
    std::vector<sObsDef> definitions;
    // The sensor number serves three times: as observation id, as slot text and in the name, so
    // sensor 2 gives id 2, slot "2" and "Magnetometer 2".
    for (const std::int32_t sensor : {1, 2}) {
        sObsDef d = ObsDefinition(sensor, 1, Orv::Devices::Mfam::kMagnetometerType, std::to_string(sensor), systemName);
        d.nodeId = 1;
        SetFieldText(d.name, "Magnetometer " + std::to_string(sensor));
        definitions.push_back(d);
    }
    return definitions;
}

// Expects the caller to hold the buffer's lock, and copies the records out so that seen stays
// valid after the lock is released. A block that is missing leaves the finds of earlier reads as
// they were, while reads counts the call either way.
void ReadMfam(const CIpcBuffer& output, MfamSeen& seen) {
    ++seen.reads;
    if (const int index = BlockIndex(output, Orv::Devices::Mfam::kSensorBlockType); index >= 0) {
        // The list mirrors the block as it is now, so the old records go first; without this the
        // two-record check at the end of the demo would fail after the second read.
        seen.last.clear();
        for (int i = 0; i < output.Buffer().GetRecordCount(index); ++i) {
            MfamSensorRecord r;
            std::memcpy(&r, output.Buffer().GetRecordPointer(index, i), sizeof r);
            seen.last.push_back(r);
            // Record 0 alone stands for the sample, so a sample is not counted once per sensor.
            // The set drops repeats, which are normal when polling finds the same record twice,
            // and a record without a PPS time is not counted.
            if (i == 0 && r.ppsTime.wYear != 0)
                seen.samples.insert({r.counter, r.ppsTime.wMinute, r.ppsTime.wSecond, r.ppsTime.wMilliseconds});
        }
    }
    // The record count is tested as well, since the block can be present without holding record 0.
    if (const int index = BlockIndex(output, kTimeBlockType); index >= 0 && output.Buffer().GetRecordCount(index) > 0) {
        TimeRecord t{};
        std::memcpy(&t, output.Buffer().GetRecordPointer(index, 0), sizeof t);
        seen.time = t;
    }
}

std::vector<std::string> FormatMfam(const MfamSeen& seen, const std::string& updateEvent) {
    std::vector<std::string> lines;
    char line[256];
    std::snprintf(line, sizeof line, "block 48: %zu sensor records, %zu distinct samples seen", seen.last.size(),
                  seen.samples.size());
    lines.emplace_back(line);
    for (std::size_t i = 0; i < seen.last.size(); ++i) {
        const MfamSensorRecord& r = seen.last[i];
        std::snprintf(line, sizeof line,
                      "  record %zu (observation %d): field %.6f, status 0x%04X, counter %d, PPS time %s", i + 1,
                      r.definitionId, r.field, static_cast<unsigned>(r.status), r.counter, TimeText(r.ppsTime).c_str());
        lines.emplace_back(line);
    }
    // Both branches write into the same buffer, and the push below takes whichever text was made.
    if (seen.time)
        std::snprintf(line, sizeof line, "time block: %s, value %d", TimeText(seen.time->time).c_str(), seen.time->value);
    else
        std::snprintf(line, sizeof line, "time block: not written");
    lines.emplace_back(line);
    std::snprintf(line, sizeof line, "events: \"_TRIGGER_DSP\" %s, \"%s\" %s", seen.trigger ? "set" : "never set",
                  updateEvent.c_str(), seen.update ? "set" : "never set");
    lines.emplace_back(line);
    return lines;
}

MfamDemoResult RunMfamDemo(const MfamDemoOptions& options, std::FILE* out) {
    constexpr std::uint32_t kCommandMs = 10000;
    MfamDemoResult result;
    // 13 characters at most; the update event is not under the link's
    // prefix, so the name is made unique here.
    char system[16];
    // The process id makes the name differ between demos running at once: process 4660 (hex 1234)
    // gives "MF0000123400", which fits the 16 bytes with its terminator. The same text is searched
    // for again when leftover objects are counted.
    std::snprintf(system, sizeof system, "MF%08X%02d", static_cast<unsigned>(getpid()), 0);
    const std::string updateName = std::string("EVT_MBE_UPDATE_") + system;
    std::string prefix;
    {
        // This scope ends the host's life before the count of shared objects below; prefix is
        // declared outside because it is still needed then.
        UdpDeviceHostOptions hostOptions;
        hostOptions.word = "GEOMETRICS_MFAM";
        hostOptions.definitions = MfamDefinitions(system);
        hostOptions.port = options.port;
        hostOptions.driverName = "MFAM";
        hostOptions.folderStem = "orv_mfam_demo";
        UdpDeviceHost host(options.driver, hostOptions);
        prefix = host.Prefix();
        CIpcEvent update(updateName);
        // Clears the event before the driver gets its commands, so that a later set state comes
        // from this run.
        update.Reset();
        Print(out, "host: started %s on link %s (process %u), the MFAM sends to UDP port %u\n",
              host.Host().Link().GetCommandLine().c_str(), prefix.c_str(), host.Host().Link().GetProcessId(),
              host.Port());
        std::string error;
        // The driver is still finished when the start fails, so its exit code is reported, but the
        // simulator is not launched and ok keeps its initial false.
        if (!host.Start(kCommandMs, error)) {
            Print(out, "host: %s\n", error.c_str());
            result.driverExit = host.Finish(kCommandMs);
            Print(out, "mfam demo FAILED\n");
            return result;
        }
        Print(out, "host: CMD_INIT and CMD_SETTINGS acknowledged; sensors \"1\" and \"2\" of system %s\n", system);

        char rate[32], seconds[32];
        std::snprintf(rate, sizeof rate, "%g", options.rate);
        // The simulator's time limit is the nominal sending time plus 30 seconds: 50 packets at 25
        // a second give 2 + 30 = 32. The floor of 0.1 keeps a rate of zero from dividing by zero;
        // 50 packets then give 530.
        std::snprintf(seconds, sizeof seconds, "%g", options.packets / std::max(options.rate, 0.1) + 30.0);
        // The port comes from the host and not from the options, where 0 means that a free one was
        // picked. The loopback address matches the default device address in the driver's
        // settings.
        std::vector<std::string> command = {options.deviceSim, "--device", "mfam", "--host", "127.0.0.1", "--port",
                                            std::to_string(host.Port()), "--count", std::to_string(options.packets),
                                            "--rate", rate, "--seconds", seconds, "--delay", "0.3"};
        if (options.malformedEvery) {
            command.push_back("--malformed-every");
            command.push_back(std::to_string(options.malformedEvery));
        }
        if (options.verbose) command.push_back("--verbose");
        std::string joined;
        for (const std::string& w : command) joined += (joined.empty() ? "" : " ") + w;
        Print(out, "device: %s\n", joined.c_str());
        // An update the loop took had "_TRIGGER_DSP" set; it may be set alone too.
        const auto look = [&](bool updated) {
            // The flag is latched in seen, and the event is reset so that the next look can notice
            // a new signal.
            if (updated || host.Host().Link().IsEventSignalled(Orv::HostLink::kTriggerDsp, 0)) {
                result.seen.trigger = true;
                host.Host().Link().ResetEvent(Orv::HostLink::kTriggerDsp);
            }
            // This event is outside the session's link, so it is polled here separately. The zero
            // time-out keeps the reading loop from stalling.
            if (update.Wait(0) == 0) {
                result.seen.update = true;
                update.Reset();
            }
            // A false return, for a buffer that does not exist yet, is ignored: nothing is read
            // and the next look tries again.
            host.WithOutput([&](const CIpcBuffer& output) { ReadMfam(output, result.seen); });
        };
        HostSession& session = host.Host();
        {
            Kmall::Subprocess sim(command, !options.verbose);
            // No time limit is set here because the simulator ends by its own count or its
            // --seconds value. Reading goes on while it sends, since the buffer shows only the
            // current records.
            HostSession::ReadEnd end = session.ReadUntil([&] { return !sim.Running(); }, look, HostSession::kNoLimit, 5);
            result.simulatorExit = sim.Wait(0);
            result.simulatorSummary = sim.Output();
            while (!result.simulatorSummary.empty() && result.simulatorSummary.back() == '\n')
                result.simulatorSummary.pop_back();
            // The last packet's samples: the counter of its last sample.
            const std::int32_t lastCounter = static_cast<std::int32_t>((options.packets * 40u - 1u) % 2048u);
            // Datagrams may still be on their way when the simulator exits, so reading continues
            // for up to 5 seconds until record 0 carries the last counter. Counters wrap at 2048:
            // 50 packets end at 1999, and 100 packets end at 3999 % 2048 = 1951. A first loop that
            // ended for another reason skips this wait.
            if (end == HostSession::ReadEnd::done)
                end = session.ReadUntil(
                    [&] { return !result.seen.last.empty() && result.seen.last.front().counter == lastCounter; }, look,
                    5000, 5);
            if (!session.ReadEndText(end).empty())
                Print(out, "host: %s during the line; the line is abandoned\n", session.ReadEndText(end).c_str());
        }
        Print(out, "%s (exit code %s)\n", result.simulatorSummary.c_str(), ExitText(result.simulatorExit).c_str());
        Print(out, "host: %llu reads of the output buffer found:\n", static_cast<unsigned long long>(result.seen.reads));
        for (const std::string& line : FormatMfam(result.seen, updateName)) Print(out, "  %s\n", line.c_str());

        // Finish comes before Logs so that the log text includes what the driver wrote while
        // shutting down; Finished below is also only filled in by this call.
        result.driverExit = host.Finish(kCommandMs);
        const std::string logs = host.Logs();
        result.droppedLines = Occurrences(logs, "not an MFAM packet");
        if (options.malformedEvery)
            Print(out, "host: the driver log has %zu lines on dropped datagrams\n", result.droppedLines);
        result.exitAcknowledged = host.Finished().acknowledged;
        Print(out, "host: %s\n", host.Finished().text.c_str());
    }
    // Two searches are needed because the update event carries the system name and not the link
    // prefix. They run after the host is gone, so whatever they find was left behind.
    result.objectsLeft = Kmall::SharedObjectsNamed(prefix) + Kmall::SharedObjectsNamed(system);
    Print(out, "host: shared objects left for link %s: %zu\n", prefix.c_str(), result.objectsLeft);
    // Success needs a clean exit of both processes, one record for each of the two sensors, a time
    // record and both events. Dropped datagrams do not count against it, as malformed packets may
    // have been asked for.
    result.ok = result.exitAcknowledged && result.driverExit == 0 && result.simulatorExit == 0 &&
                result.objectsLeft == 0 && result.seen.last.size() == 2 && result.seen.time && result.seen.trigger && result.seen.update;
    Print(out, "mfam demo %s\n", result.ok ? "finished" : "FAILED");
    return result;
}

}  // namespace Orv::HostSim::UdpDevices
