/*
 * Bounded text conversions that can be chained, each continuing where the last one left p. The
 * number parsers work on a separate pointer and move p once the whole conversion has succeeded, so
 * a caller can join calls with && and stop at the first failure.
 */
#include "nmea/NmeaScan.h"

#include "foundation/text/StringUtils.h"

#include <limits>
#include <string>

namespace Orv::Nmea::Scan {
namespace {

// Spelled out instead of calling isspace, which depends on the locale and is undefined for
// negative char values.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// -1 marks a character that is no hexadecimal digit.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

const char* SkipSpace(const char* p, const char* end) {
    while (p < end && IsSpace(*p)) ++p;
    return p;
}

}  // namespace

bool Int(const char*& p, const char* end, std::int32_t& out, int width) {
    const char* q = SkipSpace(p, end);
    const char* limit = end;
    // The width counts from after the white space: " 1234" at width 2 gives 12 and leaves p at the
    // '3'.
    if (width > 0 && end - q > width) limit = q + width;
    bool negative = false;
    if (q < limit && (*q == '+' || *q == '-')) {
        negative = *q == '-';
        ++q;
    }
    // Refuses an empty or blank range and a sign with no digit after it.
    if (q >= limit || !IsDigit(*q)) return false;
    // "0x10" is no decimal number, not a 0 followed by other text.
    if (limit - q >= 2 && q[0] == '0' && (q[1] == 'x' || q[1] == 'X')) return false;
    std::int64_t value = 0;
    constexpr std::int64_t kCap = std::int64_t{1} << 40;  // far beyond int32, no overflow
    while (q < limit && IsDigit(*q)) {
        // Past the cap the digits are still consumed but no longer added. The last step stays
        // below 2^40 * 10 + 10, which fits 64 bits, and the clamp below brings it into range.
        if (value < kCap) value = value * 10 + (*q - '0');
        ++q;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max()) value = std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min()) value = std::numeric_limits<std::int32_t>::min();
    out = static_cast<std::int32_t>(value);
    p = q;
    return true;
}

bool Double(const char*& p, const char* end, double& out) {
    const char* next = Orv::read_decimal(p, end, out);
    if (!next) return false;
    p = next;
    return true;
}

bool Hex(const char*& p, const char* end, std::uint32_t& out) {
    const char* q = SkipSpace(p, end);
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) {
        negative = *q == '-';
        ++q;
    }
    // The prefix is taken only when a digit follows; a bare "0x" reads as 0 and leaves p at the
    // 'x'.
    if (end - q >= 3 && q[0] == '0' && (q[1] == 'x' || q[1] == 'X') && HexValue(q[2]) >= 0) q += 2;
    if (q >= end || HexValue(*q) < 0) return false;
    std::uint64_t value = 0;
    while (q < end && HexValue(*q) >= 0) {
        // The last growth starts from at most 0xFFFFFFFF, so the product stays within 64 bits.
        if (value <= 0xFFFFFFFFu) value = value * 16 + static_cast<unsigned>(HexValue(*q));
        ++q;
    }
    if (value > 0xFFFFFFFFu) value = 0xFFFFFFFFu;
    std::uint32_t v = static_cast<std::uint32_t>(value);
    // Negation wraps modulo 2^32: "-1" gives 0xFFFFFFFF.
    if (negative) v = 0u - v;
    out = v;
    p = q;
    return true;
}

bool Char(const char*& p, const char* end, char& out) {
    if (p >= end) return false;
    out = *p++;
    return true;
}

// On a mismatch p stays put, so the caller can try something else there.
bool Literal(const char*& p, const char* end, char c) {
    if (p >= end || *p != c) return false;
    ++p;
    return true;
}

}  // namespace Orv::Nmea::Scan
