#include "nmea/NmeaScan.h"

#include <charconv>
#include <limits>
#include <string>
#include <system_error>

namespace Orv::Nmea::Scan {
namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

const char* SkipSpace(const char* p, const char* end) {
    while (p < end && IsSpace(*p)) ++p;
    return p;
}

// Case-insensitive match of a lower-case word at p.
bool MatchWord(const char* p, const char* end, const char* word) {
    for (; *word; ++word, ++p) {
        if (p >= end || Lower(*p) != *word) return false;
    }
    return true;
}

}  // namespace

bool Int(const char*& p, const char* end, std::int32_t& out, int width) {
    const char* q = SkipSpace(p, end);
    const char* limit = end;
    if (width > 0 && end - q > width) limit = q + width;
    bool negative = false;
    if (q < limit && (*q == '+' || *q == '-')) {
        negative = *q == '-';
        ++q;
    }
    if (q >= limit || !IsDigit(*q)) return false;
    std::int64_t value = 0;
    constexpr std::int64_t kCap = std::int64_t{1} << 40;  // far beyond int32, no overflow
    while (q < limit && IsDigit(*q)) {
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
    const char* q = SkipSpace(p, end);
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) {
        negative = *q == '-';
        ++q;
    }
    const char* body = q;
    double value = 0.0;

    if (MatchWord(q, end, "nan")) {
        q += 3;
        // An optional "(n-char-sequence)" belongs to the number.
        if (q < end && *q == '(') {
            const char* r = q + 1;
            while (r < end && (IsDigit(*r) || (Lower(*r) >= 'a' && Lower(*r) <= 'z') || *r == '_')) ++r;
            if (r < end && *r == ')') q = r + 1;
        }
        value = std::numeric_limits<double>::quiet_NaN();
    } else if (MatchWord(q, end, "inf")) {
        q += MatchWord(q, end, "infinity") ? 8 : 3;
        value = std::numeric_limits<double>::infinity();
    } else {
        const bool hex = (end - q >= 2) && q[0] == '0' && (q[1] == 'x' || q[1] == 'X') &&
                         ((end - q > 2 && HexValue(q[2]) >= 0) ||
                          (end - q > 3 && q[2] == '.' && HexValue(q[3]) >= 0));
        const char* start = hex ? q + 2 : q;
        const char* r = start;
        auto digit = [hex](char c) { return hex ? HexValue(c) >= 0 : IsDigit(c); };
        bool any = false;
        while (r < end && digit(*r)) { ++r; any = true; }
        if (r < end && *r == '.') {
            ++r;
            while (r < end && digit(*r)) { ++r; any = true; }
        }
        if (!any) {
            // "0x" without digits reads as the number 0 followed by 'x'.
            if (hex) {
                value = 0.0;
                q = body + 1;
                out = negative ? -value : value;
                p = q;
                return true;
            }
            return false;
        }
        // Exponent, only when it has digits.
        const char e = hex ? 'p' : 'e';
        if (r < end && Lower(*r) == e) {
            const char* s = r + 1;
            if (s < end && (*s == '+' || *s == '-')) ++s;
            if (s < end && IsDigit(*s)) {
                while (s < end && IsDigit(*s)) ++s;
                r = s;
            }
        }
        const auto format = hex ? std::chars_format::hex : std::chars_format::general;
        const auto result = std::from_chars(start, r, value, format);
        if (result.ec != std::errc() || result.ptr != r) return false;
        q = r;
    }
    out = negative ? -value : value;
    p = q;
    return true;
}

bool Hex(const char*& p, const char* end, std::uint32_t& out) {
    const char* q = SkipSpace(p, end);
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) {
        negative = *q == '-';
        ++q;
    }
    if (end - q >= 3 && q[0] == '0' && (q[1] == 'x' || q[1] == 'X') && HexValue(q[2]) >= 0) q += 2;
    if (q >= end || HexValue(*q) < 0) return false;
    std::uint64_t value = 0;
    while (q < end && HexValue(*q) >= 0) {
        if (value <= 0xFFFFFFFFu) value = value * 16 + static_cast<unsigned>(HexValue(*q));
        ++q;
    }
    if (value > 0xFFFFFFFFu) value = 0xFFFFFFFFu;
    std::uint32_t v = static_cast<std::uint32_t>(value);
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

bool Literal(const char*& p, const char* end, char c) {
    if (p >= end || *p != c) return false;
    ++p;
    return true;
}

}  // namespace Orv::Nmea::Scan
