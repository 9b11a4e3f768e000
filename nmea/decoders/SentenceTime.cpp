/*
 * Writes the number as fixed decimal text and walks its digits: those before the point make the
 * second, up to three after it the milliseconds, and the rest are dropped, not rounded.
 */
#include "nmea/decoders/SentenceTime.h"

#include <charconv>
#include <cmath>

namespace Orv::Nmea {

bool SplitSeconds(double seconds, std::uint16_t& second, std::uint16_t& millisecond)
{
    second = 0;
    millisecond = 0;
    if (!std::isfinite(seconds) || seconds < 0.0 || seconds >= 65536.0) return false;
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed);
    if (error != std::errc()) return false;
    const char* p = text;
    unsigned whole = 0;
    for (; p != end && *p >= '0' && *p <= '9'; ++p) whole = whole * 10 + static_cast<unsigned>(*p - '0');
    unsigned ms = 0;
    int digits = 0;
    if (p != end && *p == '.') {
        for (++p; p != end && digits < 3 && *p >= '0' && *p <= '9'; ++p, ++digits) {
            ms = ms * 10 + static_cast<unsigned>(*p - '0');
        }
    }
    // Pads missing digits: 5.07 reads 0 and 7, so 7 becomes 70; 12 without a point stays 0.
    for (; digits < 3; ++digits) ms *= 10;
    second = static_cast<std::uint16_t>(whole);
    millisecond = static_cast<std::uint16_t>(ms);
    return true;
}

}  // namespace Orv::Nmea
