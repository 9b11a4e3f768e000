#pragma once
// The host of an MFAM driver (orv-driver GEOMETRICS_MFAM) fed by the device
// simulator's magnetometer: two type-50 definitions (sensors "1" and "2",
// system name `systemName`, which names the update event), the simulator's
// packets of 40 samples, and what reaches the output buffer: the field
// values, counters and PPS times of block 48, the time block, and whether
// "_TRIGGER_DSP" and "EVT_MBE_UPDATE_<name>" were set.

#include "devices/geometrics_mfam/MfamPacket.h"
#include "devices/geometrics_mfam/MfamSensors.h"
#include "driver/core/DriverRecords.h"
#include "project/definitions/ObsDef.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

class CIpcBuffer;

namespace Orv::HostSim::UdpDevices {

std::vector<sObsDef> MfamDefinitions(const std::string& systemName);

struct MfamSeen {
    std::vector<Orv::Devices::Mfam::MfamSensorRecord> last;  // block 48's records
    std::set<std::tuple<std::int32_t, int, int, int>> samples;  // distinct (counter, PPS s, ms, minute) seen
    std::optional<TimeRecord> time;                              // the time block's record
    bool trigger = false;                                        // "_TRIGGER_DSP" seen set
    bool update = false;                                         // the update event seen set
    std::uint64_t reads = 0;
};
void ReadMfam(const CIpcBuffer& output, MfamSeen& seen);
std::vector<std::string> FormatMfam(const MfamSeen& seen, const std::string& updateEvent);

struct MfamDemoOptions {
    std::string driver;
    std::string deviceSim;
    std::uint32_t packets = 50;
    double rate = 25.0;  // packets per second: 1000 samples a second
    std::uint32_t malformedEvery = 0;
    bool verbose = false;
    std::uint16_t port = 0;
};

struct MfamDemoResult {
    MfamSeen seen;
    std::optional<int> simulatorExit;
    std::string simulatorSummary;
    std::size_t droppedLines = 0;  // the driver's dropped-datagram lines
    std::optional<int> driverExit;
    bool exitAcknowledged = false;
    std::size_t objectsLeft = 0;
    bool ok = false;
};

MfamDemoResult RunMfamDemo(const MfamDemoOptions& options, std::FILE* out);

}  // namespace Orv::HostSim::UdpDevices
