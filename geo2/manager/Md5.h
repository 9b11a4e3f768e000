#pragma once
// The MD5 block transform of RFC 1321: one 64-byte block folded into the
// 16-byte state (the four words A, B, C, D, each little-endian). The
// padding and length framing of a whole message are the caller's.

#include <cstdint>

namespace Orv::geo2 {

// out may be the same array as in; returns out.
std::uint8_t* md5_transform(std::uint8_t out[16], const std::uint8_t block[64], const std::uint8_t in[16]);

}  // namespace Orv::geo2
