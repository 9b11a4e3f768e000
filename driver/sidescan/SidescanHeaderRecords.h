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

// The payload `found` points at (a CHdrList look-up's result) with its
// record's size; empty for null. The look-ups pass records shorter than their
// type's size by in silence: each record of the type whose int32 at +4 is
// `storedKey` (or that is too short to hold it) passed by before the result,
// or before the list's end when there is none, is logged as skipped.
Payload LookedUpPayload(const CHdrList& headers, std::int32_t type, std::int32_t storedKey,
                        const std::uint8_t* found);

// Fields of the type-220 multibeam header read for beam-time-series devices.
inline constexpr std::size_t kMb220Reference = 32;
inline constexpr std::size_t kMb220Offset1 = 40;
inline constexpr std::size_t kMb220Offset2 = 48;
inline constexpr std::size_t kMb220Offset3 = 56;
inline constexpr std::size_t kMb220FixedSoundVelocity = 76;
inline constexpr std::size_t kMb220SoundVelocity = 80;
// The bytes those fields take: the multibeam look-up's floor (a whole record)
// must cover them.
inline constexpr std::size_t kMb220Needed = 84;

}  // namespace Orv::Sidescan
