#pragma once
// The work of the Admiralty tide handler, apart from the driver process so
// that it can be run on plain lists and a navigation channel:
//
//   - SetStationSlotTexts gives each navigation definition whose name is its
//     node's station name the station's slot texts (name, code), before the
//     navigation channel keys its records by them;
//   - CTideStationSet builds one station per tide definition (type 59) and
//     header record of its node ("Simplified ATT" and "Full Harmonics ATT"),
//     bound to the navigation record of that definition, and writes the
//     predicted heights into those records;
//   - CUpdateInterval says when the next prediction is due, on the steady
//     clock, so that a step of the wall clock neither stalls nor floods the
//     predictions.
//
// Heights are published in the station's own unit: international feet for a
// header record flagged as feet, metres otherwise.

#include "driver/channels/NavigationChannel.h"
#include "platform/SystemTime.h"
#include "project/definitions/ObsDef.h"
#include "tides/TideStation.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CHdrList;
class CNodeDefList;
class CObsDefList;

namespace Orv::TideAdmiralty {

// Observation type of a tide observation.
inline constexpr std::int32_t kObsTypeTide = 59;

// The code text a header record gives the second slot text: the station
// number, followed by the suffix letter unless the record's key is below the
// limit (1 for Simplified ATT, 0 for Full Harmonics ATT) or the suffix is '-'.
std::string SimplifiedSlotCode(const Orv::Tides::TideHeaderCommon& record);
std::string FullHarmonicsSlotCode(const Orv::Tides::TideHeaderCommon& record);

// For every navigation definition, in list order, whose node exists: when
// the node's Simplified ATT record names the definition exactly (case
// matters), slot text 1 becomes the station name and slot text 2 the code
// (at most 10 characters each); then the same with its Full Harmonics ATT
// record.
void SetStationSlotTexts(CObsDefList& definitions, const CNodeDefList& nodes, const CHdrList& headers);

class CUpdateInterval {
public:
    using Clock = std::chrono::steady_clock;

    // The interval that an interval of 0 (or one that is negative or not a
    // number) stands for.
    static constexpr double kDefaultSeconds = 1.0;

    explicit CUpdateInterval(Clock::time_point start = Clock::now()) : last_(start) {}

    void SetSeconds(double seconds);
    double Seconds() const { return std::chrono::duration<double>(interval_).count(); }
    // True once at least the interval has passed since the last update.
    bool Due(Clock::time_point now) const { return now - last_ >= interval_; }
    void Restart(Clock::time_point now) { last_ = now; }

private:
    Clock::duration interval_ = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1));
    Clock::time_point last_;
};

class CTideStationSet {
public:
    struct Station {
        Orv::Tides::CTideStation station;
        sObsDef definition{};              // the tide definition it serves (a copy)
        std::string key;                   // the navigation record it writes
        std::int32_t meanLevelOption = 0;  // of the header record
        std::int32_t unitFlag = 0;         // of the header record, 1 = feet
    };
    using LogSink = std::function<void(const std::string&)>;

    // Walks the tide definitions whose node exists, in list order. A
    // definition without a navigation record of its own (its key was taken
    // by an earlier definition) is logged and skipped; the later ones are
    // still looked at. A node with both record types gives two stations for
    // the same record; the later (full harmonics) one wins in each update.
    // A header record that cannot be read is logged and skipped. Returns the
    // number of stations added.
    std::size_t Create(const CObsDefList& definitions, const CNodeDefList& nodes, const CHdrList& headers,
                       const CDrvInputNavObs& channel, const LogSink& log);

    // Predicts every station at `mjd` (UTC) and stores the heights in their
    // records with the time `time` and a standard deviation of 0. True when a
    // record was filled.
    bool Update(CDrvInputNavObs& channel, double mjd, const SYSTEMTIME& time) const;

    // The height of one station at `mjd` (UTC) in the station's own unit;
    // a fresh calculator each time.
    static double Predict(const Station& station, double mjd);

    const std::vector<Station>& Stations() const { return stations_; }
    bool IsEmpty() const { return stations_.empty(); }
    void Clear() { stations_.clear(); }

private:
    std::vector<Station> stations_;
};

}  // namespace Orv::TideAdmiralty
