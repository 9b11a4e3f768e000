#pragma once
// A POSIX time split into whole days since 1970 and the second of that day,
// shared by the calendar conversions that skip gmtime_r.

#include <cstdint>

namespace Orv::Platform {

struct UnixDay {
    std::int64_t day = 0;
    std::int64_t secondOfDay = 0;
};

// A time before 1970 falls on the day that holds it.
constexpr UnixDay SplitUnixDay(std::int64_t seconds) {
    constexpr std::int64_t kSecondsPerDay = 86400;
    UnixDay at{seconds / kSecondsPerDay, seconds % kSecondsPerDay};
    if (at.secondOfDay < 0) {
        at.secondOfDay += kSecondsPerDay;
        --at.day;
    }
    return at;
}

static_assert(SplitUnixDay(-1).day == -1 && SplitUnixDay(-1).secondOfDay == 86399);
static_assert(SplitUnixDay(86400).day == 1 && SplitUnixDay(86400).secondOfDay == 0);

}  // namespace Orv::Platform
