#include "tests/tides/TcdStations.h"

#include <stdexcept>

namespace OrvTest {

namespace {

[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error("TCD stations: " + what);
}

class Bits {
public:
    Bits(const std::vector<std::uint8_t>& bytes, std::uint64_t byteOffset) : m_bytes(bytes), m_bit(byteOffset * 8) {}

    std::uint32_t Unsigned(int bits)
    {
        if (bits <= 0 || bits > 32) {
            Fail("bad field width");
        }
        if (m_bit + static_cast<std::uint64_t>(bits) > m_bytes.size() * 8ULL) {
            Fail("record runs past the end of the file");
        }
        std::uint32_t v = 0;
        for (int i = 0; i < bits; ++i, ++m_bit) {
            v = (v << 1) | ((m_bytes[static_cast<std::size_t>(m_bit >> 3)] >> (7 - (m_bit & 7))) & 1U);
        }
        return v;
    }

    std::int64_t Signed(int bits)
    {
        const std::uint32_t v = Unsigned(bits);
        const std::uint64_t sign = 1ULL << (bits - 1);
        return (v & sign) != 0 ? static_cast<std::int64_t>(v) - static_cast<std::int64_t>(sign << 1)
                               : static_cast<std::int64_t>(v);
    }

    std::string Text()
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

    void Align() { m_bit = (m_bit + 7) / 8 * 8; }
    std::uint64_t ByteOffset() const { return m_bit / 8; }

private:
    const std::vector<std::uint8_t>& m_bytes;
    std::uint64_t m_bit;
};

using Header = std::map<std::string, long long>;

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
            return header;
        }
        const auto close = line.find(']');
        const auto eq = line.find('=', close == std::string::npos ? 0 : close);
        if (line.empty() || line[0] != '[' || close == std::string::npos || eq == std::string::npos) {
            continue;
        }
        try {
            header[line.substr(1, close - 1)] = std::stoll(line.substr(eq + 1));
        } catch (const std::logic_error&) {
            // Text values (version, dates) are not needed here.
        }
    }
}

long long Get(const Header& header, const std::string& key, long long lo, long long hi)
{
    const auto it = header.find(key);
    if (it == header.end() || it->second < lo || it->second > hi) {
        Fail("missing or out-of-range header value " + key);
    }
    return it->second;
}

int Width(const Header& header, const std::string& key)
{
    return static_cast<int>(Get(header, key, 1, 32));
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

}  // namespace

std::optional<TcdStation> FindTcdReferenceStation(const std::vector<std::uint8_t>& bytes,
                                                  const std::string& namePrefix)
{
    const Header h = ParseHeader(bytes);
    const auto table = [&](const char* bitsKey, const char* sizeKey) {
        return (1ULL << Get(h, bitsKey, 1, 20)) * static_cast<std::uint64_t>(Get(h, sizeKey, 1, 1000));
    };

    std::uint64_t offset = static_cast<std::uint64_t>(Get(h, "HEADER SIZE", 1, 1 << 24)) + 4;
    const auto levelTypes = static_cast<std::uint64_t>(Get(h, "LEVEL UNIT TYPES", 0, 1000));
    const auto levelSize = static_cast<std::uint64_t>(Get(h, "LEVEL UNIT SIZE", 1, 1000));
    const std::uint64_t levelTable = offset;
    offset += levelTypes * levelSize;
    offset += static_cast<std::uint64_t>(Get(h, "DIRECTION UNIT TYPES", 0, 1000) * Get(h, "DIRECTION UNIT SIZE", 1, 1000));
    offset += table("RESTRICTION BITS", "RESTRICTION SIZE");
    offset += table("TZFILE BITS", "TZFILE SIZE");
    offset += table("COUNTRY BITS", "COUNTRY SIZE");
    offset += table("DATUM BITS", "DATUM SIZE");
    if (Get(h, "MAJOR REV", 0, 100) >= 2) {
        offset += table("LEGALESE BITS", "LEGALESE SIZE");
    }
    const auto count = static_cast<std::uint64_t>(Get(h, "CONSTITUENTS", 1, 10000));
    const auto nameSize = static_cast<std::uint64_t>(Get(h, "CONSTITUENT SIZE", 1, 1000));
    std::vector<std::string> names;
    for (std::uint64_t i = 0; i < count; ++i) {
        names.push_back(FixedText(bytes, offset + i * nameSize, nameSize));
    }
    offset += count * nameSize;

    // Skip the three packed constituent tables, each ending on a byte boundary.
    const auto years = static_cast<std::uint64_t>(Get(h, "NUMBER OF YEARS", 1, 10000));
    const auto packed = [](std::uint64_t values, int bits) { return (values * static_cast<std::uint64_t>(bits) + 7) / 8; };
    offset += packed(count, Width(h, "SPEED BITS"));
    offset += packed(count * years, Width(h, "EQUILIBRIUM BITS"));
    offset += packed(count * years, Width(h, "NODE BITS"));

    const auto records = Get(h, "NUMBER OF RECORDS", 0, 10000000);
    const double latScale = static_cast<double>(Get(h, "LATITUDE SCALE", 1, 1LL << 40));
    const double lonScale = static_cast<double>(Get(h, "LONGITUDE SCALE", 1, 1LL << 40));
    const double datumScale = static_cast<double>(Get(h, "DATUM OFFSET SCALE", 1, 1LL << 40));
    const double ampScale = static_cast<double>(Get(h, "AMPLITUDE SCALE", 1, 1LL << 40));
    const double epochScale = static_cast<double>(Get(h, "EPOCH SCALE", 1, 1LL << 40));
    for (long long r = 0; r < records; ++r) {
        Bits b(bytes, offset);
        const std::uint32_t size = b.Unsigned(Width(h, "RECORD SIZE BITS"));
        if (size == 0) {
            Fail("empty station record");
        }
        TcdStation s;
        s.recordType = static_cast<int>(b.Unsigned(Width(h, "RECORD TYPE BITS")));
        s.latitude = static_cast<double>(b.Signed(Width(h, "LATITUDE BITS"))) / latScale;
        s.longitude = static_cast<double>(b.Signed(Width(h, "LONGITUDE BITS"))) / lonScale;
        b.Unsigned(Width(h, "TZFILE BITS"));
        s.name = b.Text();
        b.Signed(Width(h, "STATION BITS"));  // reference station
        b.Unsigned(Width(h, "COUNTRY BITS"));
        b.Text();  // source
        b.Unsigned(Width(h, "RESTRICTION BITS"));
        b.Text();  // comments
        b.Text();  // notes
        b.Unsigned(Width(h, "LEGALESE BITS"));
        b.Text();  // station id context
        b.Text();  // station id
        b.Unsigned(Width(h, "DATE BITS"));
        b.Text();  // extra fields
        b.Unsigned(Width(h, "DIRECTION UNIT BITS"));
        b.Unsigned(Width(h, "DIRECTION BITS"));
        b.Unsigned(Width(h, "DIRECTION BITS"));
        const std::uint32_t level = b.Unsigned(Width(h, "LEVEL UNIT BITS"));
        if (level < levelTypes) {
            s.levelUnits = FixedText(bytes, levelTable + level * levelSize, levelSize);
        }
        if (s.recordType == 1 && s.name.rfind(namePrefix, 0) == 0) {
            s.datumOffset = static_cast<double>(b.Signed(Width(h, "DATUM OFFSET BITS"))) / datumScale;
            b.Unsigned(Width(h, "DATUM BITS"));
            s.zoneOffset = static_cast<int>(b.Signed(Width(h, "TIME BITS")));
            b.Unsigned(Width(h, "DATE BITS"));  // expiration
            b.Unsigned(Width(h, "MONTHS ON STATION BITS"));
            b.Unsigned(Width(h, "DATE BITS"));  // last date on station
            b.Unsigned(Width(h, "CONFIDENCE VALUE BITS"));
            const int constituentBits = Width(h, "CONSTITUENT BITS");
            const std::uint32_t n = b.Unsigned(constituentBits);
            for (std::uint32_t k = 0; k < n; ++k) {
                const std::uint32_t index = b.Unsigned(constituentBits);
                const double amplitude = b.Unsigned(Width(h, "AMPLITUDE BITS")) / ampScale;
                const double epoch = b.Unsigned(Width(h, "EPOCH BITS")) / epochScale;
                if (index >= names.size()) {
                    Fail("constituent index out of range in " + s.name);
                }
                s.constituents[names[index]] = {amplitude, epoch};
            }
            if (b.ByteOffset() > offset + size) {
                Fail("station record longer than its size: " + s.name);
            }
            return s;
        }
        offset += size;
    }
    return std::nullopt;
}

}  // namespace OrvTest
