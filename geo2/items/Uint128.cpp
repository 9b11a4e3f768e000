/*
 * Converts the 128-bit identifier to and from hexadecimal text and 32-bit integers.
 */
#include "geo2/items/Uint128.h"

#include <cinttypes>
#include <cstdio>

namespace Orv::geo2 {

std::string uint128_to_hex(const uint128& value) {
    // Room for 32 digits and the terminating zero.
    char text[33];
    std::snprintf(text, sizeof text, "%016" PRIx64 "%016" PRIx64, value.high, value.low);
    return text;
}

uint128 uint128_from_hex(const std::string& text) {
    // Starts at zero, which is also the result for empty text.
    uint128 v;
    for (const char c : text) {
        std::uint64_t digit = 0;
        if (c >= '0' && c <= '9') digit = static_cast<std::uint64_t>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<std::uint64_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<std::uint64_t>(c - 'A' + 10);
        else throw hex_error();
        // The top four bits of low must move into high before low is shifted, or they would be
        // lost.
        v.high = (v.high << 4) | (v.low >> 60);
        v.low = (v.low << 4) | digit;
    }
    return v;
}

std::int32_t uint128_to_int(const uint128& value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value.low));
}

uint128 uint128_from_int(std::int32_t value) {
    return uint128{static_cast<std::uint64_t>(static_cast<std::int64_t>(value)), 0};
}

}  // namespace Orv::geo2
