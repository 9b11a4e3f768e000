#pragma once
// Test-only reader of the constituent tables of a Tide Constituent Database
// (TCD) file, the format of the public harmonics data sets: an ASCII header of
// "[KEY] = VALUE" lines padded to [HEADER SIZE] bytes, a 4-byte checksum,
// fixed-width string tables, the constituent names, then three bit-packed
// tables (most significant bit first, each starting on a byte boundary):
// speeds, equilibrium arguments per year and node factors per year. A packed
// value v stands for (v + offset) / scale. Station records are not read.
//
// The data's convention (from its generator): the equilibrium argument of a
// year is V at 1 January 00:00 UTC plus u at the middle of the year, the node
// factor f is taken at the middle of the year.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace OrvTest {

struct TcdConstituents {
    int startYear = 0;
    int yearCount = 0;
    std::vector<std::string> names;
    std::vector<double> speedDegPerHour;
    std::vector<std::vector<double>> equilibrium;  // [constituent][year], degrees
    std::vector<std::vector<double>> nodeFactor;   // [constituent][year]

    int Find(const std::string& name) const;
};

// Reads the file; throws std::runtime_error on any malformed or short data.
TcdConstituents ReadTcdConstituents(const std::string& path);
TcdConstituents ParseTcdConstituents(const std::vector<std::uint8_t>& bytes);

}  // namespace OrvTest
