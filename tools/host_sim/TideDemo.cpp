/*
 * Runs a tide driver on one made-up station and prints the heights it publishes. DemoBlocks builds
 * the driver's input as blocks of raw records that refer to each other by number, and RunTideDemo
 * writes them before it sends CMD_INIT and CMD_SETTINGS. It then reads the output buffer through
 * ReadPrediction until enough different predictions were shown, or too much time passed without
 * one. Problems on the way are added to a failure count, and the driver is still asked to finish
 * before that count decides the exit code.
 */
#include "tools/host_sim/TideDemo.h"

#include "driver/channels/ObservationRecords.h"
#include "driver/core/DriverRecords.h"
#include "driver/ipc/HostLinkNames.h"
#include "driver/ipc/IpcBuffer.h"
#include "driver/ipc/MultiIPCBuffer.h"
#include "project/definitions/NodeDef.h"
#include "project/definitions/ObsDef.h"
#include "project/header/HdrList.h"
#include "tools/host_sim/lib/BlockBuilders.h"
#include "tools/host_sim/lib/DriverEnvironment.h"
#include "tools/host_sim/lib/HostSession.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace Orv::HostSim {
namespace {

using namespace Orv::HostLink;
using namespace Orv::Driver;

// Serves both as the limit for each command and as the longest gap allowed between two
// predictions.
constexpr std::uint32_t kTimeoutMs = 5000;
constexpr int kPredictions = 4;
constexpr std::int32_t kTideObservation = 59;
constexpr std::int32_t kNavigationBlock = 11;
constexpr std::int32_t kSimplifiedAtt = 244;
constexpr std::size_t kSimplifiedAttSize = 376;
// Written both into the node record and into the station record at byte 12; the two must agree for
// the station to belong to the node.
constexpr std::int32_t kNodeNumber = 7;
constexpr std::int32_t kObservationId = 1;
const char* const kStation = "DEMO HARBOUR";

// Copies the value with memcpy, so the offset needs no alignment. The caller has to keep offset +
// sizeof(T) within the vector, which is not resized here.
template <typename T>
void Put(std::vector<std::uint8_t>& bytes, std::size_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// A made-up semidiurnal station at 50 N 1 W, UTC phases, metres, mean level
// 2.4 m added, as the "Simplified ATT" header record of node kNodeNumber.
std::vector<std::uint8_t> StationRecord() {
    // Bytes not set below stay zero, which also ends the station text copied to byte 20 without
    // its terminator.
    std::vector<std::uint8_t> p(kSimplifiedAttSize, 0);
    Put<std::int32_t>(p, 0, 1);            // record key
    Put<std::int32_t>(p, 4, 1);            // add the mean level
    Put<std::int32_t>(p, 12, kNodeNumber);  // the node's header key
    std::memcpy(p.data() + 20, kStation, std::strlen(kStation));
    Put<std::int32_t>(p, 100, 50);         // latitude 50 00 00 N
    p[112] = 'N';
    Put<std::int32_t>(p, 116, 1);          // longitude 1 00 00 W
    p[128] = 'W';
    Put<std::int32_t>(p, 132, 2024);
    Put<std::int32_t>(p, 136, 1);
    Put<std::int32_t>(p, 140, 1);
    Put<std::int32_t>(p, 144, 0);          // zone: UTC
    Put<std::int32_t>(p, 148, 0);          // metres
    Put<std::int32_t>(p, 152, 42);         // station number
    p[156] = '-';
    Put<double>(p, 160, 2.4);              // mean level
    const double phases[4] = {110.0, 150.0, 210.0, 190.0};   // M2, S2, K1, O1
    const double amplitudes[4] = {1.6, 0.55, 0.08, 0.06};
    // The phases fill bytes 168 to 199 and the amplitudes 200 to 231: the last pass (i = 3) writes
    // at 192 and 224, just before the term at 232.
    for (std::size_t i = 0; i < 4; ++i) {
        Put<double>(p, 168 + 8 * i, phases[i]);
        Put<double>(p, 200 + 8 * i, amplitudes[i]);
    }
    Put<double>(p, 232, 40.0);             // quarter-diurnal shallow-water term
    Put<double>(p, 248, 0.02);
    return p;
}

// Builds the complete input of the driver. The records form a chain: observation 1 names node id
// 1, that node carries number 7, and the station record names 7 as its node. Changing one of these
// numbers alone breaks the link between observation and station.
BlockDescription DemoBlocks(const std::string& prefix) {
    BlockDescription blocks;
    blocks.AddSkeleton(DefaultOutputBufferName(prefix));

    DriverSettingsRecord settings{};
    const float interval = 1.0F;  // seconds, at byte 40
    // The interval is placed by its byte offset, not through a member, so it depends on the layout
    // of DriverSettingsRecord.
    std::memcpy(reinterpret_cast<std::uint8_t*>(&settings) + 40, &interval, sizeof interval);
    std::strcpy(settings.driverName, "Tide");
    blocks.Block(kBlockDriverSettings).records[1] = Bytes(settings);

    // Makes a block of exactly one record, with the record size taken from the bytes given.
    auto single = [&](int number, const std::vector<std::uint8_t>& record) {
        SetRecords(blocks, number, static_cast<std::uint32_t>(record.size()), {record});
    };
    sObsDef tide{};
    tide.id = kObservationId;
    tide.systemId = 1;
    tide.type = kTideObservation;
    tide.nodeId = 1;
    std::strcpy(tide.name, kStation);  // named as the station: its slot ids become name and number
    single(kBlockObservations, Bytes(tide));

    sNodeDef node{};
    node.id = 1;
    node.number = kNodeNumber;
    std::strcpy(node.name, "Tide gauge");
    single(kBlockNodes, Bytes(node));

    std::vector<std::uint8_t> header;
    // The type number passed here is what marks the bytes as a "Simplified ATT" record.
    AppendHeader(header, kSimplifiedAtt, StationRecord());
    single(kBlockHeaders, header);
    return blocks;
}

// The navigation record of the tide observation; false when there is none.
bool ReadPrediction(const std::string& outputName, NavObsRecord& record) {
    // Without an output buffer there is nothing to read yet; the caller simply tries again at a
    // later update.
    if (!CIpcBuffer::Exists(outputName)) return false;
    CIpcBuffer output(outputName, CIpcBuffer::kReader);
    if (!output.Lock()) return false;
    bool found = false;
    const MultiIPCBuffer& buffer = output.Buffer();
    // Block indexes count from 0 here but from 1 in ReadRecord, hence i + 1 below; records count
    // from 1 in both. The loops end through found instead of a return, so that Unlock is reached
    // either way.
    for (int i = 0; i < buffer.GetBlockCount() && !found; ++i) {
        if (buffer.GetBlockType(i) != kNavigationBlock) continue;
        for (int r = 1; r <= buffer.GetRecordCount(i) && !found; ++r) {
            // Read into a local first, so the caller's record stays untouched unless the
            // observation id matches.
            NavObsRecord candidate{};
            if (output.ReadRecord(i + 1, r, &candidate, sizeof candidate) == 1 && candidate.obsId == kObservationId) {
                record = candidate;
                found = true;
            }
        }
    }
    output.Unlock();
    return found;
}

}  // namespace

int RunTideDemo(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orv-host-sim tide-demo <driver executable>\n");
        return 2;
    }
    // The driver's settings and logs stay in a folder of this run.
    const RunFolder folder("orv_tide_demo");
    // Started in the run folder, as every device demo's driver.
    const HostOptions options = DeviceDriverOptions(argv[1], "TIDE_ADMIRALTY", 0, false, folder);
    // Uses the link index of the options that also start the session, because DemoBlocks derives
    // the output buffer's name from this prefix.
    const std::string prefix = FormatPrefix(static_cast<std::uint32_t>(getpid()), options.linkIndex);
    int failures = 0;
    {
        // The session lives in its own block and so ends before the final message, while the run
        // folder, declared outside, is still there.
        HostSession host(options);
        // Has to come before CMD_INIT, the command on which a driver looks up its output buffer in
        // these blocks, as RunStandInDriver shows.
        host.WriteBlocks(DemoBlocks(prefix));
        std::printf("host: started %s on link %s; station \"%s\" (Simplified ATT) on node %d, one tide "
                    "observation, update interval 1 s\n",
                    host.Link().GetCommandLine().c_str(), prefix.c_str(), kStation, kNodeNumber);
        // CMD_SETTINGS is skipped when CMD_INIT failed.
        for (const std::int32_t code : {CMD_INIT, CMD_SETTINGS}) {
            if (failures == 0 && !host.Send(code, kTimeoutMs)) {
                std::printf("host: %s\n", host.SendFailureText(code, kTimeoutMs).c_str());
                ++failures;
            }
        }
        const std::string outputName = host.OutputBufferName();
        int shown = 0;
        SYSTEMTIME last{};
        // A prediction a second: one not seen within the host's time-out is a failure.
        auto lastShown = std::chrono::steady_clock::now();
        const HostSession::ReadEnd end = host.ReadUntil(
            [&] {
                // An earlier failure makes this true from the start, so no time is spent waiting
                // for predictions before the driver is finished.
                return failures > 0 || shown >= kPredictions ||
                       std::chrono::steady_clock::now() - lastShown > std::chrono::milliseconds(kTimeoutMs);
            },
            [&](bool updated) {
                NavObsRecord r{};
                // An update may show the same prediction again. Only a changed time counts, and
                // lastShown is left alone otherwise, so a driver that keeps repeating one record
                // still runs into the time-out. As last starts as zeros, a record with an all-zero
                // time is not shown either.
                if (!updated || !ReadPrediction(outputName, r) || std::memcmp(&r.time, &last, sizeof last) == 0)
                    return;
                last = r.time;
                ++shown;
                lastShown = std::chrono::steady_clock::now();
                std::printf("  block 11, observation %d: %04u-%02u-%02u %02u:%02u:%02u.%03u UTC  height %.4f m\n",
                            r.obsId, r.time.wYear, r.time.wMonth, r.time.wDay, r.time.wHour, r.time.wMinute,
                            r.time.wSecond, r.time.wMilliseconds, r.value);
            },
            HostSession::kNoLimit, 100);
        // A read that ended for a reason of its own is reported with that reason; only otherwise
        // is a shortfall put down to the time-out, so one problem is counted once.
        if (!host.ReadEndText(end).empty()) {
            std::printf("host: %s\n", host.ReadEndText(end).c_str());
            ++failures;
        } else if (failures == 0 && shown < kPredictions) {
            std::printf("host: no prediction within %u ms\n", kTimeoutMs);
            ++failures;
        }
        const auto code = host.Finish(kTimeoutMs);
        std::printf("host: %s\n", host.FinishText(code).c_str());
        // Success takes an acknowledged CMD_EXIT and an exit code of 0; a missing code, when the
        // driver did not end in time, is a failure too.
        if (!host.ExitAcknowledged() || !code || *code != 0) ++failures;
    }
    std::printf("tide demo %s\n", failures == 0 ? "finished" : "FAILED");
    return failures == 0 ? 0 : 1;
}

}  // namespace Orv::HostSim
