#pragma once
// The seconds of an NMEA time field as the whole-second and millisecond
// fields of a SYSTEMTIME. The milliseconds are the field's first three
// decimal digits, taken from the shortest text that reads back as the same
// double (the text the sender wrote, for any field of up to 15 digits): a
// field 56.789 gives 56 and 789, where (56.789 - 56) x 1000 truncated would
// give 788.

#include <cstdint>

namespace Orv::Nmea {

// False, both 0, for seconds that no SYSTEMTIME field holds (negative, not
// finite, 65536 or more).
bool SplitSeconds(double seconds, std::uint16_t& second, std::uint16_t& millisecond);

}  // namespace Orv::Nmea
