#include "tests/tides/TcdReader.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace OrvTest {

namespace {

[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error("TCD: " + what);
}

class BitReader {
public:
    BitReader(const std::vector<std::uint8_t>& bytes, std::uint64_t byteOffset)
        : m_bytes(bytes), m_bit(byteOffset * 8)
    {
    }

    std::uint32_t Read(int bits)
    {
        if (bits <= 0 || bits > 32) {
            Fail("bad field width");
        }
        if (m_bit + static_cast<std::uint64_t>(bits) > m_bytes.size() * 8ULL) {
            Fail("packed table runs past the end of the file");
        }
        std::uint32_t value = 0;
        for (int i = 0; i < bits; ++i, ++m_bit) {
            const std::uint8_t byte = m_bytes[static_cast<std::size_t>(m_bit >> 3)];
            value = (value << 1) | ((byte >> (7 - (m_bit & 7))) & 1U);
        }
        return value;
    }

    void Align() { m_bit = (m_bit + 7) / 8 * 8; }

private:
    const std::vector<std::uint8_t>& m_bytes;
    std::uint64_t m_bit;
};

using Header = std::map<std::string, std::string>;

Header ParseHeader(const std::vector<std::uint8_t>& bytes)
{
    Header header;
    std::size_t pos = 0;
    for (;;) {
        std::size_t end = pos;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != 0) {
            ++end;
        }
        if (end >= bytes.size() || bytes[end] == 0) {
            Fail("ASCII header not terminated");
        }
        const std::string line(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                               bytes.begin() + static_cast<std::ptrdiff_t>(end));
        pos = end + 1;
        if (line.rfind("[END OF ASCII HEADER DATA]", 0) == 0) {
            break;
        }
        const auto close = line.find(']');
        const auto eq = line.find('=', close == std::string::npos ? 0 : close);
        if (line.empty() || line[0] != '[' || close == std::string::npos || eq == std::string::npos) {
            continue;
        }
        std::string value = line.substr(eq + 1);
        while (!value.empty() && (value.front() == ' ')) {
            value.erase(value.begin());
        }
        while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) {
            value.pop_back();
        }
        header[line.substr(1, close - 1)] = value;
    }
    return header;
}

long long Number(const Header& header, const std::string& key)
{
    const auto it = header.find(key);
    if (it == header.end()) {
        Fail("missing header key " + key);
    }
    try {
        std::size_t used = 0;
        const long long v = std::stoll(it->second, &used);
        if (used != it->second.size()) {
            Fail("bad number for " + key);
        }
        return v;
    } catch (const std::logic_error&) {
        Fail("bad number for " + key);
    }
}

long long Bounded(const Header& header, const std::string& key, long long lo, long long hi)
{
    const long long v = Number(header, key);
    if (v < lo || v > hi) {
        Fail("value out of range for " + key);
    }
    return v;
}

// Size of a string table padded to 2^bits entries.
std::uint64_t PaddedTable(const Header& header, const std::string& bitsKey, const std::string& sizeKey)
{
    const long long bits = Bounded(header, bitsKey, 1, 20);
    const long long size = Bounded(header, sizeKey, 1, 1000);
    return (1ULL << bits) * static_cast<std::uint64_t>(size);
}

}  // namespace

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
    const auto headerSize = static_cast<std::uint64_t>(Bounded(header, "HEADER SIZE", 1, 1 << 24));
    const long long major = Bounded(header, "MAJOR REV", 0, 100);

    std::uint64_t offset = headerSize + 4;  // checksum after the padded header
    offset += static_cast<std::uint64_t>(Bounded(header, "LEVEL UNIT TYPES", 0, 1000) *
                                         Bounded(header, "LEVEL UNIT SIZE", 1, 1000));
    offset += static_cast<std::uint64_t>(Bounded(header, "DIRECTION UNIT TYPES", 0, 1000) *
                                         Bounded(header, "DIRECTION UNIT SIZE", 1, 1000));
    offset += PaddedTable(header, "RESTRICTION BITS", "RESTRICTION SIZE");
    offset += PaddedTable(header, "TZFILE BITS", "TZFILE SIZE");
    offset += PaddedTable(header, "COUNTRY BITS", "COUNTRY SIZE");
    offset += PaddedTable(header, "DATUM BITS", "DATUM SIZE");
    if (major >= 2) {
        offset += PaddedTable(header, "LEGALESE BITS", "LEGALESE SIZE");
    }

    TcdConstituents out;
    const auto count = static_cast<std::size_t>(Bounded(header, "CONSTITUENTS", 1, 10000));
    const auto nameSize = static_cast<std::size_t>(Bounded(header, "CONSTITUENT SIZE", 1, 1000));
    out.startYear = static_cast<int>(Bounded(header, "START YEAR", 0, 10000));
    out.yearCount = static_cast<int>(Bounded(header, "NUMBER OF YEARS", 1, 10000));
    if (offset + count * nameSize > bytes.size()) {
        Fail("constituent names run past the end of the file");
    }
    for (std::size_t i = 0; i < count; ++i) {
        const auto* p = bytes.data() + offset + i * nameSize;
        std::size_t n = 0;
        while (n < nameSize && p[n] != 0) {
            ++n;
        }
        out.names.emplace_back(reinterpret_cast<const char*>(p), n);
    }
    offset += count * nameSize;

    const int speedBits = static_cast<int>(Bounded(header, "SPEED BITS", 1, 32));
    const double speedScale = static_cast<double>(Bounded(header, "SPEED SCALE", 1, 1LL << 40));
    const double speedOffset = static_cast<double>(Number(header, "SPEED OFFSET"));
    const int eqBits = static_cast<int>(Bounded(header, "EQUILIBRIUM BITS", 1, 32));
    const double eqScale = static_cast<double>(Bounded(header, "EQUILIBRIUM SCALE", 1, 1LL << 40));
    const double eqOffset = static_cast<double>(Number(header, "EQUILIBRIUM OFFSET"));
    const int nodeBits = static_cast<int>(Bounded(header, "NODE BITS", 1, 32));
    const double nodeScale = static_cast<double>(Bounded(header, "NODE SCALE", 1, 1LL << 40));
    const double nodeOffset = static_cast<double>(Number(header, "NODE OFFSET"));

    BitReader bits(bytes, offset);
    for (std::size_t i = 0; i < count; ++i) {
        out.speedDegPerHour.push_back((bits.Read(speedBits) + speedOffset) / speedScale);
    }
    bits.Align();
    const auto years = static_cast<std::size_t>(out.yearCount);
    out.equilibrium.assign(count, std::vector<double>(years));
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t y = 0; y < years; ++y) {
            out.equilibrium[i][y] = (bits.Read(eqBits) + eqOffset) / eqScale;
        }
    }
    bits.Align();
    out.nodeFactor.assign(count, std::vector<double>(years));
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t y = 0; y < years; ++y) {
            out.nodeFactor[i][y] = (bits.Read(nodeBits) + nodeOffset) / nodeScale;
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
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseTcdConstituents(bytes);
}

}  // namespace OrvTest
