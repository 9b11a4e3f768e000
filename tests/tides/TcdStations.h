#pragma once
// Test-only reader of the reference-station records of a Tide Constituent
// Database (TCD) file, next to TcdReader's constituent tables. After the node
// factor table (on a byte boundary) come the station records, each starting
// on a byte boundary with its own size in bytes; fields are bit-packed, most
// significant bit first, strings zero-terminated. A reference station (record
// type 1) ends with its harmonic constants: a count, then (constituent index,
// amplitude in the station's level unit, epoch in degrees) per constituent.
// The public data set gives epochs relative to UTC (zone offset 0).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace OrvTest {

struct TcdStation {
    std::string name;
    int recordType = 0;  // 1 reference, 2 subordinate
    double latitude = 0.0;
    double longitude = 0.0;
    std::string levelUnits;  // "feet", "meters", ...
    double datumOffset = 0.0;  // Z0 in level units
    int zoneOffset = 0;        // +-HHMM, the zone of the epochs
    // Constituent name -> (amplitude, epoch in degrees).
    std::map<std::string, std::pair<double, double>> constituents;
};

// The first reference station whose name starts with the prefix; throws
// std::runtime_error on malformed data.
std::optional<TcdStation> FindTcdReferenceStation(const std::vector<std::uint8_t>& bytes,
                                                  const std::string& namePrefix);

}  // namespace OrvTest
