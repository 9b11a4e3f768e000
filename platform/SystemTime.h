#pragma once
// The calendar time record exchanged with the host and stored in fixed
// observation records: eight little-endian uint16 fields in this order.

#include <cstdint>

namespace Orv::Platform {

struct SYSTEMTIME {
    std::uint16_t wYear = 0;
    std::uint16_t wMonth = 0;      // 1..12
    std::uint16_t wDayOfWeek = 0;  // 0 = Sunday
    std::uint16_t wDay = 0;        // 1..31
    std::uint16_t wHour = 0;
    std::uint16_t wMinute = 0;
    std::uint16_t wSecond = 0;
    std::uint16_t wMilliseconds = 0;
};
static_assert(sizeof(SYSTEMTIME) == 16, "SYSTEMTIME is a 16-byte record");

// Current time in UTC, to the millisecond.
SYSTEMTIME GetSystemTime();
// The UTC calendar time of a POSIX time (seconds since 1970, and the
// nanoseconds of that second, 0..999,999,999).
SYSTEMTIME SystemTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds);
// Current time in the process's local time zone (TZ and tzdata).
SYSTEMTIME GetLocalTime();

}  // namespace Orv::Platform

// Records and call sites use the bare name, as the host's layouts do.
using Orv::Platform::SYSTEMTIME;
