#pragma once
// What the test-only readers of xtide-data's TCD files share: the ASCII
// header, the bit-packed fields and the fixed tables that precede the
// constituents and the station records. Everything is checked against the
// file's size; a fault throws std::runtime_error("TCD: ...").

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace OrvTest::Tcd {

[[noreturn]] void Fail(const std::string& what);

// Big-endian bit fields from a byte offset on.
class Bits {
public:
    Bits(const std::vector<std::uint8_t>& bytes, std::uint64_t byteOffset) : m_bytes(bytes), m_bit(byteOffset * 8) {}

    std::uint32_t Unsigned(int bits);
    std::int64_t Signed(int bits);
    // A NUL-terminated text.
    std::string Text();
    void Align() { m_bit = (m_bit + 7) / 8 * 8; }
    std::uint64_t ByteOffset() const { return m_bit / 8; }

private:
    const std::vector<std::uint8_t>& m_bytes;
    std::uint64_t m_bit;
};

// "[KEY] = value" lines up to "[END OF ASCII HEADER DATA]", values trimmed.
using Header = std::map<std::string, std::string>;
Header ParseHeader(const std::vector<std::uint8_t>& bytes);

// A whole-number value; missing, malformed or outside [lo, hi] fails.
long long Number(const Header& header, const std::string& key);
long long Number(const Header& header, const std::string& key, long long lo, long long hi);
// A field width in bits (1 to 32).
int Width(const Header& header, const std::string& key);

// A fixed-width, NUL-padded text at a byte offset.
std::string FixedText(const std::vector<std::uint8_t>& bytes, std::uint64_t offset, std::uint64_t width);

// The tables before the packed constituent data.
struct Tables {
    std::uint64_t levelTable = 0;  // offset of the level-unit names
    std::uint64_t levelTypes = 0;
    std::uint64_t levelSize = 0;
    std::vector<std::string> constituentNames;
    std::uint64_t afterNames = 0;  // offset of the packed speeds
};
Tables ReadTables(const std::vector<std::uint8_t>& bytes, const Header& header);

}  // namespace OrvTest::Tcd
