/*
 * Turns the sidescan systems recorded in a header list into named entries, each with a system id
 * and up to two channel numbers. BuildSidescanSelections collects the ids, loads a device for each
 * and looks up its name; AppendDeviceSelections then decides which channels belong together and
 * hands them to the smaller append functions. The caller's list is the state they share: the
 * append functions add only at its end, and only the build step empties it first.
 */
#include "driver/sidescan/SidescanSelection.h"

#include "driver/sidescan/SidescanBytes.h"
#include "driver/sidescan/SidescanDevice.h"
#include "driver/sidescan/SidescanHeaderRecords.h"
#include "driver/sidescan/SidescanNames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

using namespace Orv::Sidescan;

namespace {

// Text beyond 511 characters is cut by snprintf, not written past the buffer. All three values are
// passed for each format; a format without the last %s ignores the side, as printf permits surplus
// arguments.
std::string Format(const char* format, const std::string& name, double frequency, const std::string& side) {
    char text[512];
    std::snprintf(text, sizeof text, format, name.c_str(), frequency, side.c_str());
    return text;
}

// Frequencies as exact keys; NaN sorts last, as one key, so that a corrupt
// descriptor cannot break the ordering.
struct FrequencyLess {
    // With a plain a < b, NaN would count as equivalent to both 100 and 400 although those two
    // differ, which the strict weak ordering of std::map forbids.
    bool operator()(float a, float b) const {
        if (std::isnan(a)) return false;
        if (std::isnan(b)) return true;
        return a < b;
    }
};

}  // namespace

void AppendChannelSelection(std::vector<SidescanSelection>& list, const std::string& systemName,
                            const sH920n& channel, bool showFrequency) {
    SidescanSelection s;
    const std::string side = GetSidescanSideName(channel.side, true);
    s.name = showFrequency ? Format("%s %.0fkHz %s", systemName, channel.frequency, side)
                           : systemName + " " + side;
    s.systemId = channel.systemId;
    // A single channel fills one slot and leaves the other at -1. Forward shares the port slot;
    // any side value other than port or forward lands in the starboard slot.
    if (channel.side == kSidePort || channel.side == kSideForward) {
        s.portChannel = channel.channelNumber;
        s.starboardChannel = -1;
    } else {
        s.portChannel = -1;
        s.starboardChannel = channel.channelNumber;
    }
    list.push_back(std::move(s));
}

// Argument order decides the slots: first becomes port and second starboard, whatever their side
// fields say. Id and frequency come from first alone, so both channels must belong to the same
// system and frequency group.
void AppendChannelPairSelection(std::vector<SidescanSelection>& list, const std::string& systemName,
                                const sH920n& first, const sH920n& second, bool showFrequency) {
    SidescanSelection s;
    s.name = showFrequency ? Format("%s %.0fkHz", systemName, first.frequency, {}) : systemName;
    s.systemId = first.systemId;
    s.portChannel = first.channelNumber;
    s.starboardChannel = second.channelNumber;
    list.push_back(std::move(s));
}

void AppendBeamTimeSeriesSelection(std::vector<SidescanSelection>& list, const std::string& systemName,
                                   const C6041SideScanDevice& device) {
    SidescanSelection s;
    s.name = systemName + " (Intensity Beam Time Series)";
    s.systemId = device.GetSystemId();
    // Both slots start at 0 here instead of -1, so a side without a matching channel still refers
    // to channel 0. The loop does not stop at a match, so the last channel of a side wins, whereas
    // the pairing by frequency takes the first.
    s.portChannel = 0;
    s.starboardChannel = 0;
    for (const sH920n& c : device.GetChannels()) {
        if (c.side == kSidePort || c.side == kSideForward) s.portChannel = c.channelNumber;
        if (c.side == kSideStarboard || c.side == kSideBackward) s.starboardChannel = c.channelNumber;
    }
    list.push_back(std::move(s));
}

void AppendDeviceSelections(std::vector<SidescanSelection>& list, const std::string& systemName,
                            const C6041SideScanDevice& device) {
    if (device.IsBeamTimeSeries()) {
        AppendBeamTimeSeriesSelection(list, systemName, device);
        return;
    }
    std::map<float, std::vector<const sH920n*>, FrequencyLess> groups;
    for (const sH920n& c : device.GetChannels()) groups[c.frequency].push_back(&c);
    // Counted over the whole device before any group is handled, so its names are uniform: with
    // 100 and 400 present the pairs read "X 100kHz" and "X 400kHz", with 100 alone just "X".
    const bool showFrequency = groups.size() > 1;

    for (auto& group : groups) {
        // A named reference, not a structured binding: clang before 16 cannot capture those in a lambda.
        std::vector<const sH920n*>& members = group.second;
        // Takes the first descriptor of each of two sides out of the group
        // when both are there.
        auto takePair = [&](std::int32_t sideA, std::int32_t sideB) {
            auto a = std::find_if(members.begin(), members.end(), [&](const sH920n* c) { return c->side == sideA; });
            auto b = std::find_if(members.begin(), members.end(), [&](const sH920n* c) { return c->side == sideB; });
            if (a == members.end() || b == members.end()) return;
            AppendChannelPairSelection(list, systemName, **a, **b, showFrequency);
            // The pointers are copied out of the iterators because erase_if shifts the elements
            // the iterators refer to. Comparing addresses removes exactly these two descriptors;
            // another with the same side and frequency stays in the group.
            const sH920n* first = *a;
            const sH920n* second = *b;
            std::erase_if(members, [&](const sH920n* c) { return c == first || c == second; });
        };
        // Each pair is tried once per group. Port 0, starboard 1 and port 2 at one frequency give
        // the pair 0/1, and port 2 is left for the loop over singles.
        takePair(kSidePort, kSideStarboard);
        takePair(kSideForward, kSideBackward);
        for (const sH920n* c : members) AppendChannelSelection(list, systemName, *c, showFrequency);
    }
}

void BuildSidescanSelections(std::vector<SidescanSelection>& list, const CHdrList& headers,
                             const SidescanSystemNameLookup& systemName) {
    list.clear();
    std::vector<std::int32_t> systems;
    for (const Payload& p : CollectPayloads(headers, kHdrSidescanHeader, sSidescanHeader::kSize)) systems.push_back(Bytes::LoadI32LE(p.data()));
    // The id sits at byte 4 in this record type, so the four bytes loaded end at byte 8, the size
    // given to the call. Ids are not merged with those above: one found in two records is handled
    // twice.
    for (const Payload& p : CollectPayloads(headers, kHdrMultibeamSystem, 8))
        systems.push_back(Bytes::LoadI32LE(p.data() + 4));
    for (const std::int32_t id : systems) {
        C6041SideScanDevice device;
        // A result of 0 from the records leads to the id list, whose own result is not tested. A
        // device that ends up without channels and is no beam time series adds no entry.
        if (device.LoadFromSidescanRecords(0, id, &headers) == 0) device.LoadFromIdList(0, id, &headers);
        // Calling an empty std::function would throw, so an unset look-up is treated as knowing no
        // names and the list stays empty.
        const std::optional<std::string> name = systemName ? systemName(id) : std::nullopt;
        if (!name) continue;
        AppendDeviceSelections(list, *name, device);
    }
}
