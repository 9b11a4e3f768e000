#pragma once
// The selection list that pairs the port and starboard channels of the
// project's sidescan systems for the user to choose from.
//
// The system definitions are reached through a look-up from system id to
// system name; a system it does not know (no name) is left out.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CHdrList;
class C6041SideScanDevice;
struct sH920n;

struct SidescanSelection {
    std::string name;
    std::int32_t systemId = 0;
    std::int32_t portChannel = -1;       // -1: none
    std::int32_t starboardChannel = -1;  // -1: none
    bool operator==(const SidescanSelection&) const = default;
};

using SidescanSystemNameLookup = std::function<std::optional<std::string>(std::int32_t systemId)>;

// Empties the list, then appends the selections of every sidescan system of
// the header list: each type-173 record, then each type-243 record, in list
// order, loaded as a device (records first, else the id list).
void BuildSidescanSelections(std::vector<SidescanSelection>& list, const CHdrList& headers,
                             const SidescanSystemNameLookup& systemName);

// A beam-time-series device gives one selection; otherwise channels are
// grouped by frequency, and in each group the first port and starboard, then
// the first forward and backward channel, become pairs and the rest singles.
// Frequencies appear in the names only when there is more than one.
void AppendDeviceSelections(std::vector<SidescanSelection>& list, const std::string& systemName,
                            const C6041SideScanDevice& device);
void AppendChannelSelection(std::vector<SidescanSelection>& list, const std::string& systemName,
                            const sH920n& channel, bool showFrequency);
void AppendChannelPairSelection(std::vector<SidescanSelection>& list, const std::string& systemName,
                                const sH920n& first, const sH920n& second, bool showFrequency);
void AppendBeamTimeSeriesSelection(std::vector<SidescanSelection>& list, const std::string& systemName,
                                   const C6041SideScanDevice& device);
