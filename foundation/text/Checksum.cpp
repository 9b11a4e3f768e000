/*
 * Computes the check digits that close a text sentence, appends them, and verifies the XOR form.
 * The type number selects the method: 2 is a byte sum modulo 256, 3 a 16-bit CRC, 4 a 32-bit CRC,
 * and other values an XOR. The same number sets the digit count and whether a '*' precedes the
 * digits, so a new type must be added to all three choices.
 */
#include "foundation/text/Checksum.h"

#include <array>
#include <cstdio>

#include "foundation/text/Utf.h"

namespace {

// Runs at compile time. Each entry is the effect of one byte on the CRC, lowest bit first, with
// 0x8408 as the reversed form of polynomial 0x1021.
constexpr std::array<std::uint16_t, 256> make_crc16_table()
{
    std::array<std::uint16_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t v = i;
        for (int k = 0; k < 8; ++k) v = (v & 1) ? (v >> 1) ^ 0x8408u : v >> 1;
        table[i] = static_cast<std::uint16_t>(v);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kCrc16Table = make_crc16_table();

std::size_t clamp_start(int start)
{
    return start <= 0 ? 0 : static_cast<std::size_t>(start);
}

std::uint32_t checksum_value(const std::string& text, int start, int type)
{
    // Both CRCs start at 0 and are not inverted at the end, so type 4 differs from the usual zip
    // CRC-32. A start past the end leaves 0.
    std::uint32_t crc = 0;
    for (std::size_t i = clamp_start(start); i < text.size(); ++i) {
        const std::uint32_t c = static_cast<unsigned char>(text[i]);
        switch (type) {
        case 2: crc = (crc + c) & 0xFFu; break;
        case 3: crc = (crc >> 8) ^ kCrc16Table[(crc ^ c) & 0xFFu]; break;
        case 4: crc = (crc >> 8) ^ Crc32Step((crc ^ c) & 0xFFu); break;
        default: crc ^= c; break;
        }
    }
    return crc;
}

// The digits of a type's checksum: "%02X", "%04X" or "%08X".
int hex_digits(int type)
{
    switch (type) {
    case 3: return 4;
    case 4: return 8;
    default: return 2;
    }
}

bool starred_suffix(int type) { return type != 2 && type != 3; }

}  // namespace

std::uint32_t Crc32Step(std::uint32_t value)
{
    for (int k = 0; k < 8; ++k) value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
    return value;
}

// Written digit by digit rather than through printf: sentences are checked
// and written with every datagram. The value always fits its digits.
std::string ComputeChecksum(const std::string& text, int start, int type)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const int digits = hex_digits(type);
    std::uint32_t value = checksum_value(text, start, type);
    std::string hex(static_cast<std::size_t>(digits), '0');
    // Fills from the right, lowest four bits first: 0x1F writes 'F', then '1'. Small values keep
    // their leading zeros.
    for (int k = digits - 1; k >= 0; --k, value >>= 4) hex[static_cast<std::size_t>(k)] = kDigits[value & 0xFu];
    return hex;
}

void AppendChecksum(std::string& text, int start, int type)
{
    // Computed before the '*' is added, which must not be counted. "$AB" with start 1 and type 0
    // becomes "$AB*03", as 0x41 ^ 0x42 is 3.
    const std::string hex = ComputeChecksum(text, start, type);
    if (starred_suffix(type)) text.push_back('*');
    text += hex;
}

bool VerifyNmeaChecksum(const std::string& sentence)
{
    if (sentence.empty() || sentence[0] != '$') return false;
    const std::size_t star = sentence.rfind('*');
    if (star == std::string::npos) return false;
    unsigned int given = 0;
    // Reading stops at the first character that is no hex digit, so a trailing line end does no
    // harm.
    if (std::sscanf(sentence.c_str() + star + 1, "%X", &given) != 1) given = 0;
    std::uint32_t sum = 0;
    for (std::size_t i = 1; i < star; ++i) sum ^= static_cast<unsigned char>(sentence[i]);
    return given == sum;
}


namespace Orv {

void append_checksum(std::string& text, int start, int type)
{
    std::string ansi = text;
    // The digits cover the single-byte text, so conversion to UTF-8 comes last.
    AppendChecksum(ansi, start, type);
    text = AnsiToUtf8(ansi);
}

}  // namespace Orv
