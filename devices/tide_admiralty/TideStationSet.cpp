/*
 * Ties a project's tide definitions to the station constants in their nodes' header records and
 * turns those constants into heights in the navigation channel. The calls depend on their order:
 * the slot texts come first, then the channel's own set-up, then Create, which looks up each
 * definition's entry in the channel and copies its key. After that Update can run as often as
 * wanted, since it reads only the stored stations. It wraps their heights in a decoder, so that
 * the channel takes them in the same way as readings of a device.
 */
#include "devices/tide_admiralty/TideStationSet.h"

#include "project/common/FixedText.h"
#include "project/definitions/DefinitionPredicates.h"
#include "project/definitions/NodeDef.h"
#include "project/definitions/ObsDefList.h"
#include "project/header/HdrList.h"
#include "tides/TideCalculators.h"

#include <cmath>
#include <exception>
#include <memory>
#include <span>

using Orv::Project::FieldText;
using Orv::Project::SetFieldText;
using namespace Orv::Tides;

namespace Orv::TideAdmiralty {

namespace {

// The calculators' unit code of international feet.
constexpr int kRequestFeet = 2;
constexpr int kRequestMetres = 1;

std::string SlotCode(const TideHeaderCommon& record, std::int32_t keyLimit)
{
    std::string code = std::to_string(record.stationNumber);
    // The same record can give two codes. Station 123 with suffix 'A' and key 0 is "123" under the
    // limit 1 of Simplified ATT, but "123A" under the limit 0 of Full Harmonics ATT.
    if (record.key < keyLimit || record.suffix == '-') return code;
    // A NUL suffix ends the text where the number ends.
    if (record.suffix != '\0') code += record.suffix;
    return code;
}

template <class Record>
void ApplySlotTexts(sObsDef& definition, const Record& record, const std::string& code)
{
    // The comparison uses the definition's name, which is not changed here, so a second record of
    // the same node is tested against the same text as the first.
    if (FieldText(definition.name) != record.stationName) return;
    SetFieldText(definition.slotId1, record.stationName);
    SetFieldText(definition.slotId2, code);
}

// The header records of a node's header key; null when there is none.
const std::uint8_t* SimplifiedPayload(const CHdrList& headers, const sNodeDef& node)
{
    return headers.FindSimplifiedAttRecord(node.number, -1);
}
const std::uint8_t* FullHarmonicsPayload(const CHdrList& headers, const sNodeDef& node)
{
    return headers.FindFullHarmonicsAttRecord(node.number, -1);
}

const sNodeDef* NodeOf(const CNodeDefList& nodes, const sObsDef& definition)
{
    return nodes.FindById(definition.nodeId);
}

std::string DefinitionLabel(const sObsDef& definition)
{
    return "'" + std::string(FieldText(definition.name)) + "' (id " + std::to_string(definition.id) + ")";
}

}  // namespace

std::string SimplifiedSlotCode(const TideHeaderCommon& record)
{
    return SlotCode(record, 1);
}

std::string FullHarmonicsSlotCode(const TideHeaderCommon& record)
{
    return SlotCode(record, 0);
}

void SetStationSlotTexts(CObsDefList& definitions, const CNodeDefList& nodes, const CHdrList& headers)
{
    for (sObsDef& definition : definitions) {
        if (!IsNavObsType(&definition)) continue;
        const sNodeDef* node = NodeOf(nodes, definition);
        if (!node) continue;
        // The look-ups only hand out records that hold their whole layout.
        if (const std::uint8_t* p = SimplifiedPayload(headers, *node)) {
            const SimplifiedAttRecord record =
                ParseSimplifiedAttRecord(std::span<const std::uint8_t>(p, SimplifiedAttRecord::kSize));
            ApplySlotTexts(definition, record, SimplifiedSlotCode(record));
        }
        // Looked at after the simplified record and not instead of it: when both carry the
        // definition's name, the texts written here are the ones that stay.
        if (const std::uint8_t* p = FullHarmonicsPayload(headers, *node)) {
            const FullHarmonicsAttRecord record =
                ParseFullHarmonicsAttRecord(std::span<const std::uint8_t>(p, FullHarmonicsAttRecord::kSize));
            ApplySlotTexts(definition, record, FullHarmonicsSlotCode(record));
        }
    }
}

void CUpdateInterval::SetSeconds(double seconds)
{
    // NaN needs the finite test, because it would pass a plain comparison with 0. Infinity also
    // ends up at the default of 1 s, whereas a finite 2.0e9 is cut to the maximum below.
    if (!std::isfinite(seconds) || seconds <= 0.0) seconds = kDefaultSeconds;
    // Bounded so that the conversion to the clock's ticks cannot overflow.
    constexpr double kMaxSeconds = 1.0e9;
    if (seconds > kMaxSeconds) seconds = kMaxSeconds;
    interval_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

std::size_t CTideStationSet::Create(const CObsDefList& definitions, const CNodeDefList& nodes,
                                    const CHdrList& headers, const CDrvInputNavObs& channel, const LogSink& log)
{
    // Stations are appended and nothing here clears the list, so a second call without Clear()
    // would add them all again. The old size is kept so that the result counts this call's
    // stations only.
    const std::size_t before = stations_.size();
    auto report = [&](const std::string& text) {
        if (log) log(text);
    };
    for (const sObsDef& definition : definitions) {
        if (definition.type != kObsTypeTide) continue;
        const sNodeDef* node = NodeOf(nodes, definition);
        if (!node) continue;

        const CDrvInputNavObs::NavEntry* entry = nullptr;
        // Searched by definition id and not by key. When two definitions share a key, the key
        // would lead to the earlier one's entry, and this station would then write into a record
        // that belongs to another definition.
        for (const auto& candidate : channel.Entries()) {
            if (candidate->definition.id == definition.id) {
                entry = candidate.get();
                break;
            }
        }
        if (!entry) {
            report("Tide observation " + DefinitionLabel(definition) +
                   " has no navigation record of its own (its slot ids \"" + Orv::Channels::DefinitionKey(definition) +
                   "\" are taken): no tide station for it");
            continue;
        }

        // Generic in the parser because the two record types differ, while the fields used here
        // have the same names in both. A null payload means that the node has no record of that
        // kind, which is normal and not logged.
        auto add = [&](auto parse, const std::uint8_t* payload, std::size_t size, const char* what) {
            if (!payload) return;
            // Caught for each record, so that a Simplified ATT record that throws while it is
            // parsed or made into a station does not keep the Full Harmonics ATT record of the
            // same node, or the definitions after it, from being tried.
            try {
                const auto record = parse(std::span<const std::uint8_t>(payload, size));
                // The key is copied, so the station holds no pointer into the channel's entries
                // after Create returns.
                Station s{CTideStation(record), definition, entry->key, record.meanLevelOption, record.unitFlag};
                stations_.push_back(std::move(s));
            } catch (const std::exception& e) {
                report(std::string(what) + " record of tide observation " + DefinitionLabel(definition) +
                       " could not be read: " + e.what());
            }
        };
        add(&ParseSimplifiedAttRecord, SimplifiedPayload(headers, *node), SimplifiedAttRecord::kSize,
            "Simplified ATT");
        add(&ParseFullHarmonicsAttRecord, FullHarmonicsPayload(headers, *node), FullHarmonicsAttRecord::kSize,
            "Full Harmonics ATT");
    }
    return stations_.size() - before;
}

double CTideStationSet::Predict(const Station& s, double mjd)
{
    const CTideStation& station = s.station;
    // Only the flag value 1 asks for feet; any other value falls back to metres.
    const int unit = s.unitFlag == 1 ? kRequestFeet : kRequestMetres;
    std::unique_ptr<ITideCalculator> calculator;
    // The station itself decides the method, and each calculator takes the harmonics entry that
    // belongs to it; time zone and position are passed alike to both.
    if (station.UsesFullHarmonics()) {
        calculator = std::make_unique<CFullHarmonicTideCalculator>(
            station.GetHarmonicsEntry(), station.GetTimeZone(), station.GetLatitude(), station.GetLongitude());
    } else {
        calculator = std::make_unique<CSimplifiedTideCalculator>(
            station.GetAdmiraltyEntry(), station.GetTimeZone(), station.GetLatitude(), station.GetLongitude());
    }
    return calculator->Compute(mjd, s.meanLevelOption, unit);
}

namespace {

// The predictions of one update as the navigation channel reads a device.
class PredictionDecoder : public INavObsDecoder {
public:
    struct Channel {
        std::string key;
        double value;
    };

    PredictionDecoder(std::vector<Channel> channels, const SYSTEMTIME& time)
        : channels_(std::move(channels)), time_(time)
    {
    }

    // The channel number is the index in the prediction list, which has the order of the stations.
    // Valid numbers therefore run from 0 to GetCount() - 1.
    int GetCount() override { return static_cast<int>(channels_.size()); }
    std::string GetName(int channel) override { return At(channel).key; }
    double GetValue(int channel) override { return At(channel).value; }
    double GetStdDev(int) override { return 0.0; }
    SYSTEMTIME GetTime(int) override { return time_; }
    bool IsValid(int channel) override { return channel >= 0 && channel < GetCount(); }

private:
    // The checked access throws std::out_of_range for a number outside the list. A negative one is
    // caught as well, since it becomes a huge unsigned index. IsValid answers the same question
    // without throwing.
    const Channel& At(int channel) const { return channels_.at(static_cast<std::size_t>(channel)); }

    std::vector<Channel> channels_;
    SYSTEMTIME time_;
};

}  // namespace

// The two times have separate uses: `mjd` decides the height, while `time` is only the stamp
// handed on with it. Changing the stamp does not move the prediction.
bool CTideStationSet::Update(CDrvInputNavObs& channel, double mjd, const SYSTEMTIME& time) const
{
    // Without stations the channel is not called at all, so its records stay as they are.
    if (stations_.empty()) return false;
    std::vector<PredictionDecoder::Channel> predictions;
    predictions.reserve(stations_.size());
    // In station order, so that of two stations on one record the later wins.
    for (const Station& s : stations_) predictions.push_back({s.key, Predict(s, mjd)});
    // The decoder takes over the list by move and lives only for this one update.
    PredictionDecoder decoder(std::move(predictions), time);
    return channel.Update(decoder);
}

}  // namespace Orv::TideAdmiralty
