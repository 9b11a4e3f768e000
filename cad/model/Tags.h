#pragma once
// Attribute keys: four ASCII characters packed with the first in the most
// significant byte, or plain numbers such as the next id key.

#include <cstdint>

namespace Orv::cad {

using tag = std::uint32_t;

constexpr tag make_tag(const char (&s)[5]) {
    return (tag(std::uint8_t(s[0])) << 24) | (tag(std::uint8_t(s[1])) << 16) | (tag(std::uint8_t(s[2])) << 8) |
           tag(std::uint8_t(s[3]));
}

// The element's name (a layer's name on a group).
inline constexpr tag name_tag = make_tag("name");
static_assert(name_tag == 0x6E616D65u);

// Integer attribute of a root group: the id the next new element gets.
inline constexpr tag next_id_key = 1500;

}  // namespace Orv::cad
