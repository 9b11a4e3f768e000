#pragma once
// Bounded access to the sidescan-related records of the project's header
// list. A record shorter than the fields taken from it is a malformed record:
// it is skipped and a warning is logged.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class CHdrList;

namespace Orv::Sidescan {

using Payload = std::span<const std::uint8_t>;

// The payloads of every record of the type that holds at least `needed`
// bytes, in list order.
std::vector<Payload> CollectPayloads(const CHdrList& headers, std::int32_t type, std::size_t needed);

// The first record of the type whose int32 at `keyOffset` equals the key and
// that holds at least `needed` bytes; empty when there is none.
Payload FindPayloadByKey(const CHdrList& headers, std::int32_t type, std::size_t keyOffset, std::int32_t key,
                         std::size_t needed);

// The first type-201 record whose int32 at +4 equals the id (ids of 10000
// and more are taken modulo 10000); empty when there is none.
Payload FindRecord201(const CHdrList& headers, std::int32_t id);
// The first type-220 (multibeam header) / type-243 record with the system id
// at +4, long enough for the fields the sidescan device reads.
Payload FindRecord220(const CHdrList& headers, std::int32_t systemId);
Payload FindRecord243(const CHdrList& headers, std::int32_t systemId);

// Fields of the type-220 multibeam header read for beam-time-series devices.
inline constexpr std::size_t kMb220Reference = 32;
inline constexpr std::size_t kMb220Offset1 = 40;
inline constexpr std::size_t kMb220Offset2 = 48;
inline constexpr std::size_t kMb220Offset3 = 56;
inline constexpr std::size_t kMb220FixedSoundVelocity = 76;
inline constexpr std::size_t kMb220SoundVelocity = 80;
inline constexpr std::size_t kMb220Needed = 84;

}  // namespace Orv::Sidescan
