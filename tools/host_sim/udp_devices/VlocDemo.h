#pragma once
// The host of a VLOC driver (orv-driver FORSSEA_VLOC) fed by the device
// simulator's moving target: the definitions of target "3" (USBL dX, dY, dZ,
// pitch and roll, the heading whose slot id 2 the driver makes "YAW", and the
// six standard deviations), the simulator's sentences, and what reaches the
// output buffer: the target of block 39, its navigation records (block 11)
// and the motion of the absolute form (block 40).

#include "driver/channels/ObservationRecords.h"
#include "driver/channels/UsblTargetChannel.h"
#include "project/definitions/ObsDef.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

class CIpcBuffer;

namespace Orv::HostSim::UdpDevices {

// Ids: 1 to 3 USBL dX, dY, dZ, 4 pitch, 5 roll, 6 the heading ("YAW"),
// 7 to 12 the standard deviations "SDX", "SDY", "SDZ", "SDPITCH", "SDROLL",
// "SDYAW" (generic, type 61); every slot id 1 is the target id.
std::vector<sObsDef> VlocDefinitions(const std::string& target = "3");

// What the host saw, read again and again under the buffer's shared lock.
struct VlocSeen {
    std::optional<UsblObsRecord> target;                // the newest record of block 39
    std::set<std::tuple<int, int, int, int, int, int, int>> targetTimes;  // distinct target times
    std::map<std::int32_t, NavObsRecord> navigation;    // block 11 by observation id
    std::optional<VruObsRecord> motion;                 // block 40
    std::uint64_t reads = 0;
};
void ReadVloc(const CIpcBuffer& output, VlocSeen& seen);
std::vector<std::string> FormatVloc(const VlocSeen& seen, const std::vector<sObsDef>& definitions);

struct VlocDemoOptions {
    std::string driver;
    std::string deviceSim;
    std::uint32_t sentences = 20;
    double rate = 10.0;
    std::uint32_t malformedEvery = 0;
    bool useMessageTime = false;
    bool verbose = false;
    std::uint16_t port = 0;
};

struct VlocDemoResult {
    VlocSeen seen;
    std::optional<int> simulatorExit;
    std::string simulatorSummary;
    std::size_t receivedLines = 0;  // "Received ... bytes of data." in the driver log
    std::size_t failedLines = 0;    // "Failed to parse data: "
    std::optional<int> driverExit;
    bool exitAcknowledged = false;
    std::size_t objectsLeft = 0;
    bool ok = false;
};

VlocDemoResult RunVlocDemo(const VlocDemoOptions& options, std::FILE* out);

}  // namespace Orv::HostSim::UdpDevices
