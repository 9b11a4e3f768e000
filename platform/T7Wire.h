#pragma once
// The records of the T7 stand-in's loopback link: one request datagram per
// library call, one answer datagram per request. Little-endian, fixed size.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Orv::Platform {

static_assert(std::endian::native == std::endian::little, "the link's records are little-endian");

inline constexpr std::uint32_t kT7RequestMagic = 0x31513754;  // "T7Q1"
inline constexpr std::uint32_t kT7ReplyMagic = 0x31523754;    // "T7R1"

struct T7Request {
    std::uint32_t magic;
    std::uint32_t sequence;  // the caller's, repeated in the answer
    std::int32_t ordinal;
    std::int32_t port;
    std::int32_t unit;       // 0 for the port's operations
    std::int32_t value;      // baud code, time-out, or the value passed with an angle
    double angle;            // the angle or offset written
};
static_assert(sizeof(T7Request) == 32, "the T7 request is 32 bytes");
static_assert(offsetof(T7Request, angle) == 24);

struct T7Reply {
    std::uint32_t magic;
    std::uint32_t sequence;
    std::int32_t ordinal;
    std::int32_t status;
    double out[4];           // the read's outputs; zero for the other operations
};
static_assert(sizeof(T7Reply) == 48, "the T7 reply is 48 bytes");
static_assert(offsetof(T7Reply, out) == 16);

enum class T7ReplyCheck { Ok, Short, Oversized, Garbled };

// Reads an answer datagram of `size` bytes. Ok fills `reply`; anything else
// leaves it alone. Which call it answers (sequence, ordinal) is the caller's
// to compare.
T7ReplyCheck ReadT7Reply(const std::uint8_t* data, std::size_t size, T7Reply& reply);
// Reads a request datagram; false for any other size or magic.
bool ReadT7Request(const std::uint8_t* data, std::size_t size, T7Request& request);

const char* T7ReplyCheckText(T7ReplyCheck check);

}  // namespace Orv::Platform
