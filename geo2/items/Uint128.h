#pragma once
// The 128-bit identifier of the geodesy catalogues and its hexadecimal text.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Orv {

class hex_error : public std::runtime_error {
public:
    hex_error() : std::runtime_error("illegal character in hex conversion") {}
};

}  // namespace Orv

namespace Orv::geo2 {

struct uint128 {
    std::uint64_t low = 0;
    std::uint64_t high = 0;

    friend bool operator==(const uint128&, const uint128&) = default;
};
static_assert(sizeof(uint128) == 16, "uint128 is two 64-bit halves");

// 32 lower-case digits, the high half first.
std::string uint128_to_hex(const uint128& value);
// Digits in either case; bits shifted out at the top are lost. Throws
// Orv::hex_error at the first character that is not a digit.
uint128 uint128_from_hex(const std::string& text);
// The low 32 bits.
std::int32_t uint128_to_int(const uint128& value);
// Sign-extended into the low half; the high half 0.
uint128 uint128_from_int(std::int32_t value);

}  // namespace Orv::geo2
