#pragma once
// What a KMALL driver publishes, gathered from its output buffer by a host
// that reads it again and again: pings (block 55, a ring of 25), positions
// (block 35), motion (block 40 with its rings 49), heading and the other
// navigation values (block 11), time tags (block 115) and raw packets
// (blocks 73 and 110). Every read adds what it has not seen yet, so a record
// that stays in its block over several reads counts once; a ring that wrapped
// between two reads loses the records it overwrote, as it does for the host.
//
//   KmallOutput output(definitions);       // to tell the navigation records apart
//   output.Read(buffer);                   // under the buffer's shared lock
//   for (auto& line : FormatSummary(output.Summary())) puts(line.c_str());

#include "platform/SystemTime.h"
#include "project/definitions/ObsDef.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

class CIpcBuffer;

namespace Orv::HostSim::Kmall {

struct PingSeen {
    std::int32_t pingNumber = 0;
    SYSTEMTIME time{};
    std::int32_t beams = 0;
    std::int32_t obsId = 0;
    double soundVelocity = 0.0;
    // The first beam: number, range (samples or seconds, BeamRange) and angle (degrees).
    std::int32_t firstBeamNumber = 0;
    double firstRange = 0.0;
    double firstAngle = 0.0;
};

struct PositionSeen {
    SYSTEMTIME time{};
    double latitude = 0.0;
    double longitude = 0.0;
    double height = 0.0;
    std::int32_t fixQuality = 0;
};

struct MotionSeen {
    SYSTEMTIME time{};
    double roll = 0.0;
    double pitch = 0.0;
    double heave = 0.0;
    std::int32_t flags = 0;  // kVruHas*
};

struct NavigationSeen {
    SYSTEMTIME time{};
    std::int32_t obsId = 0;
    std::int32_t type = 0;  // of the definition with that id; 0 when unknown
    double value = 0.0;
};

struct TimetagSeen {
    SYSTEMTIME messageTime{};
    SYSTEMTIME ppsTime{};
    std::string text;
};

struct KmallSummary {
    // Ordered by time, then ping number.
    std::vector<PingSeen> pings;
    std::vector<PositionSeen> positions;
    std::vector<MotionSeen> motion;
    // The newest value of each navigation definition, by observation id.
    std::map<std::int32_t, NavigationSeen> navigation;
    std::vector<TimetagSeen> timetags;
    std::uint64_t rawPackets = 0;
    std::uint64_t reads = 0;

    // The ping numbers seen.
    std::set<std::int32_t> PingNumbers() const;
    // The distinct beam counts of the pings.
    std::set<std::int32_t> BeamCounts() const;
    // The newest heading (a navigation value of type 11), if any.
    std::optional<NavigationSeen> Heading() const;
};

class KmallOutput {
public:
    explicit KmallOutput(const std::vector<sObsDef>& definitions = {});

    // Adds what the buffer holds and was not seen before. The buffer must be
    // held under its lock; blocks of other types are passed by. Returns the
    // number of records that were new.
    std::size_t Read(const CIpcBuffer& buffer);

    const KmallSummary& Summary() const { return summary_; }

private:
    using TimeKey = std::tuple<int, int, int, int, int, int, int>;
    static TimeKey KeyOf(const SYSTEMTIME& t);

    std::map<std::int32_t, std::int32_t> typeOfId_;
    std::set<std::tuple<TimeKey, std::int32_t, std::int32_t>> pingKeys_;  // time, ping number, observation id
    std::set<std::tuple<TimeKey, std::int32_t>> positionKeys_;           // time, latitude id
    std::set<TimeKey> motionKeys_;
    std::set<std::tuple<TimeKey, std::string>> timetagKeys_;
    std::set<std::tuple<TimeKey, std::int32_t, std::int32_t, std::int32_t>> rawKeys_;  // time, id, ping, size
    KmallSummary summary_;
};

// What a beam's range value is: KMALL gives samples, the sonars that halve
// a two-way time (D1P, WASSP S3) a one-way travel time in seconds.
enum class BeamRange { Samples, Seconds };

// The summary as lines for a person: pings and beams per ping, positions,
// attitude (roll, pitch, heave, heading) and time tags.
std::vector<std::string> FormatSummary(const KmallSummary& summary, BeamRange range = BeamRange::Samples);

}  // namespace Orv::HostSim::Kmall
