/*
 * Turns the bytes of a TCD file into constituent names, speeds and yearly tables.
 * ReadTcdConstituents loads the whole file and passes it to ParseTcdConstituents, which takes
 * widths, scales and offsets from the header and then reads the packed values with a single bit
 * cursor. That cursor fixes the read order: speeds, equilibrium arguments, node factors.
 */
#include "tests/tides/TcdReader.h"

#include "tests/tides/TcdFormat.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace OrvTest {

using namespace Tcd;

// Exact, case-sensitive linear search; gives the first match, or -1, which callers must test
// before indexing the tables.
int TcdConstituents::Find(const std::string& name) const
{
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

TcdConstituents ParseTcdConstituents(const std::vector<std::uint8_t>& bytes)
{
    const Header header = ParseHeader(bytes);
    const Tables tables = ReadTables(bytes, header);

    TcdConstituents out;
    out.names = tables.constituentNames;
    const std::size_t count = out.names.size();
    out.startYear = static_cast<int>(Number(header, "START YEAR", 0, 10000));
    out.yearCount = static_cast<int>(Number(header, "NUMBER OF YEARS", 1, 10000));
    const std::uint64_t offset = tables.afterNames;

    const int speedBits = Width(header, "SPEED BITS");
    const double speedScale = static_cast<double>(Number(header, "SPEED SCALE", 1, 1LL << 40));
    const double speedOffset = static_cast<double>(Number(header, "SPEED OFFSET"));
    const int eqBits = Width(header, "EQUILIBRIUM BITS");
    const double eqScale = static_cast<double>(Number(header, "EQUILIBRIUM SCALE", 1, 1LL << 40));
    const double eqOffset = static_cast<double>(Number(header, "EQUILIBRIUM OFFSET"));
    const int nodeBits = Width(header, "NODE BITS");
    const double nodeScale = static_cast<double>(Number(header, "NODE SCALE", 1, 1LL << 40));
    const double nodeOffset = static_cast<double>(Number(header, "NODE OFFSET"));

    Bits bits(bytes, offset);
    for (std::size_t i = 0; i < count; ++i) {
        // The offset is a double, so a negative one cannot wrap the unsigned packed value: 5 with
        // offset -10 and scale 100 gives -0.05.
        out.speedDegPerHour.push_back((bits.Unsigned(speedBits) + speedOffset) / speedScale);
    }
    // Skips the padding: 37 speeds of 31 bits fill 1147 bits, so 5 more are passed to reach byte
    // 144 of the table.
    bits.Align();
    const auto years = static_cast<std::size_t>(out.yearCount);
    out.equilibrium.assign(count, std::vector<double>(years));
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t y = 0; y < years; ++y) {
            out.equilibrium[i][y] = (bits.Unsigned(eqBits) + eqOffset) / eqScale;
        }
    }
    bits.Align();
    out.nodeFactor.assign(count, std::vector<double>(years));
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t y = 0; y < years; ++y) {
            out.nodeFactor[i][y] = (bits.Unsigned(nodeBits) + nodeOffset) / nodeScale;
        }
    }
    return out;
}

TcdConstituents ReadTcdConstituents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Fail("cannot open " + path);
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseTcdConstituents(bytes);
}

}  // namespace OrvTest
