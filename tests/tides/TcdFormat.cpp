/*
 * Decodes the leading part of a TCD file from bytes already in memory. ParseHeader turns the ASCII
 * lines into a key/value map, and ReadTables uses the sizes in that map to step an offset over the
 * fixed tables, ending where the packed data begins. A Bits reader started at such an offset then
 * takes fields one after another, each read moving its position on. Bits only refers to the byte
 * vector, so the vector must outlive it.
 */
#include "tests/tides/TcdFormat.h"

#include <stdexcept>

namespace OrvTest::Tcd {

void Fail(const std::string& what)
{
    throw std::runtime_error("TCD: " + what);
}

std::uint32_t Bits::Unsigned(int bits)
{
    if (bits <= 0 || bits > 32) {
        Fail("bad field width");
    }
    // Checked before the loop, so a failing read leaves the position where it was.
    if (m_bit + static_cast<std::uint64_t>(bits) > m_bytes.size() * 8ULL) {
        Fail("packed data runs past the end of the file");
    }
    std::uint32_t value = 0;
    for (int i = 0; i < bits; ++i, ++m_bit) {
        const std::uint8_t byte = m_bytes[static_cast<std::size_t>(m_bit >> 3)];
        // Most significant bit first: a 3-bit read at the start of byte 0xA0 takes 1, 0, 1 and
        // gives 5.
        value = (value << 1) | ((byte >> (7 - (m_bit & 7))) & 1U);
    }
    return value;
}

std::int64_t Bits::Signed(int bits)
{
    // Unsigned rejects widths outside 1 to 32, so it must run before the shift below. Two's
    // complement: the 4 bits 1101 read as 13, the sign bit 8 is set, and 13 - 16 gives -3.
    const std::uint32_t v = Unsigned(bits);
    const std::uint64_t sign = 1ULL << (bits - 1);
    return (v & sign) != 0 ? static_cast<std::int64_t>(v) - static_cast<std::int64_t>(sign << 1)
                           : static_cast<std::int64_t>(v);
}

std::string Bits::Text()
{
    std::string s;
    for (;;) {
        const auto c = static_cast<char>(Unsigned(8));
        if (c == 0) {
            return s;
        }
        if (s.size() > 100000) {
            Fail("unterminated text");
        }
        s.push_back(c);
    }
}

Header ParseHeader(const std::vector<std::uint8_t>& bytes)
{
    Header header;
    std::size_t pos = 0;
    for (;;) {
        std::size_t end = pos;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != 0) {
            ++end;
        }
        // The end marker itself needs a newline after it; a NUL or the end of the data first is a
        // failure.
        if (end >= bytes.size() || bytes[end] == 0) {
            Fail("ASCII header not terminated");
        }
        const std::string line(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                               bytes.begin() + static_cast<std::ptrdiff_t>(end));
        pos = end + 1;
        if (line.rfind("[END OF ASCII HEADER DATA]", 0) == 0) {
            return header;
        }
        const auto close = line.find(']');
        // Searching from the bracket on lets a key contain '='. Lines without this shape are
        // skipped, and a repeated key keeps its last value.
        const auto eq = line.find('=', close == std::string::npos ? 0 : close);
        if (line.empty() || line[0] != '[' || close == std::string::npos || eq == std::string::npos) {
            continue;
        }
        std::string value = line.substr(eq + 1);
        while (!value.empty() && value.front() == ' ') {
            value.erase(value.begin());
        }
        while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) {
            value.pop_back();
        }
        header[line.substr(1, close - 1)] = value;
    }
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
        // stoll stops at the first character it can't use, so "64x" converts 2 of 3 characters and
        // is refused here.
        if (used != it->second.size()) {
            Fail("bad number for " + key);
        }
        return v;
    } catch (const std::logic_error&) {
        Fail("bad number for " + key);
    }
}

long long Number(const Header& header, const std::string& key, long long lo, long long hi)
{
    const long long v = Number(header, key);
    if (v < lo || v > hi) {
        Fail("value out of range for " + key);
    }
    return v;
}

int Width(const Header& header, const std::string& key)
{
    return static_cast<int>(Number(header, key, 1, 32));
}

std::string FixedText(const std::vector<std::uint8_t>& bytes, std::uint64_t offset, std::uint64_t width)
{
    if (offset + width > bytes.size()) {
        Fail("string table runs past the end of the file");
    }
    std::string s;
    for (std::uint64_t i = 0; i < width && bytes[offset + i] != 0; ++i) {
        s.push_back(static_cast<char>(bytes[offset + i]));
    }
    return s;
}

Tables ReadTables(const std::vector<std::uint8_t>& bytes, const Header& h)
{
    // A string table padded to 2^bits entries.
    const auto padded = [&](const char* bitsKey, const char* sizeKey) {
        // With 4 bits and a size of 30 the table takes 16 * 30 = 480 bytes, however many entries
        // are in use. The limits keep the product far below 64-bit overflow.
        return (1ULL << Number(h, bitsKey, 1, 20)) * static_cast<std::uint64_t>(Number(h, sizeKey, 1, 1000));
    };
    Tables t;
    // The tables follow in file order, so each addition to the offset relies on those before it.
    std::uint64_t offset = static_cast<std::uint64_t>(Number(h, "HEADER SIZE", 1, 1 << 24)) + 4;  // then a checksum
    t.levelTable = offset;
    t.levelTypes = static_cast<std::uint64_t>(Number(h, "LEVEL UNIT TYPES", 0, 1000));
    t.levelSize = static_cast<std::uint64_t>(Number(h, "LEVEL UNIT SIZE", 1, 1000));
    offset += t.levelTypes * t.levelSize;
    offset += static_cast<std::uint64_t>(Number(h, "DIRECTION UNIT TYPES", 0, 1000) *
                                         Number(h, "DIRECTION UNIT SIZE", 1, 1000));
    offset += padded("RESTRICTION BITS", "RESTRICTION SIZE");
    offset += padded("TZFILE BITS", "TZFILE SIZE");
    offset += padded("COUNTRY BITS", "COUNTRY SIZE");
    offset += padded("DATUM BITS", "DATUM SIZE");
    if (Number(h, "MAJOR REV", 0, 100) >= 2) {
        offset += padded("LEGALESE BITS", "LEGALESE SIZE");
    }
    const auto count = static_cast<std::uint64_t>(Number(h, "CONSTITUENTS", 1, 10000));
    const auto nameSize = static_cast<std::uint64_t>(Number(h, "CONSTITUENT SIZE", 1, 1000));
    for (std::uint64_t i = 0; i < count; ++i) {
        // At least one name is read, so FixedText's bounds check also catches skipped tables that
        // reach past the end of the file.
        t.constituentNames.push_back(FixedText(bytes, offset + i * nameSize, nameSize));
    }
    t.afterNames = offset + count * nameSize;
    return t;
}

}  // namespace OrvTest::Tcd
