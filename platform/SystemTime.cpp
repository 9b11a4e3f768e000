#include "platform/SystemTime.h"
#include "platform/UnixDay.h"

#include <sys/time.h>

#include <chrono>
#include <ctime>

namespace Orv::Platform {
namespace {

SYSTEMTIME FromTm(const std::tm& tm, long usec) {
    SYSTEMTIME st;
    st.wYear = static_cast<std::uint16_t>(tm.tm_year + 1900);
    st.wMonth = static_cast<std::uint16_t>(tm.tm_mon + 1);
    st.wDayOfWeek = static_cast<std::uint16_t>(tm.tm_wday);
    st.wDay = static_cast<std::uint16_t>(tm.tm_mday);
    st.wHour = static_cast<std::uint16_t>(tm.tm_hour);
    st.wMinute = static_cast<std::uint16_t>(tm.tm_min);
    // A leap second (tm_sec 60) is folded into the last second of the minute.
    st.wSecond = static_cast<std::uint16_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
    st.wMilliseconds = static_cast<std::uint16_t>(usec / 1000);
    return st;
}

// The calendar fields of one day.
struct CalendarDay {
    std::int64_t day = 0;  // since 1970-01-01
    std::uint16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t dayOfWeek = 0;
    std::uint16_t dayOfMonth = 0;
};

CalendarDay CalendarOf(std::int64_t day) {
    using namespace std::chrono;
    const sys_days at{days{day}};
    const year_month_day date{at};
    CalendarDay c;
    c.day = day;
    c.year = static_cast<std::uint16_t>(static_cast<int>(date.year()));
    c.month = static_cast<std::uint16_t>(static_cast<unsigned>(date.month()));
    c.dayOfWeek = static_cast<std::uint16_t>(weekday{at}.c_encoding());
    c.dayOfMonth = static_cast<std::uint16_t>(static_cast<unsigned>(date.day()));
    return c;
}

}  // namespace

// Calendar arithmetic rather than gmtime_r, which takes the C library's
// time-zone lock: the channels ask for the time with every sample. Those
// times mostly fall on one day, whose calendar each thread keeps.
SYSTEMTIME SystemTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds) {
    const UnixDay split = SplitUnixDay(seconds);
    const std::int64_t day = split.day;
    const std::int64_t ofDay = split.secondOfDay;
    thread_local CalendarDay last{0, 1970, 1, 4, 1};  // a Thursday
    if (last.day != day) last = CalendarOf(day);
    SYSTEMTIME st;
    st.wYear = last.year;
    st.wMonth = last.month;
    st.wDayOfWeek = last.dayOfWeek;
    st.wDay = last.dayOfMonth;
    st.wHour = static_cast<std::uint16_t>(ofDay / 3600);
    st.wMinute = static_cast<std::uint16_t>(ofDay / 60 % 60);
    st.wSecond = static_cast<std::uint16_t>(ofDay % 60);
    st.wMilliseconds = static_cast<std::uint16_t>(nanoseconds / 1000000);
    return st;
}

SYSTEMTIME GetSystemTime() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return SystemTimeFromUnix(ts.tv_sec, ts.tv_nsec);
}

SYSTEMTIME GetLocalTime() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    return FromTm(tm, ts.tv_nsec / 1000);
}

}  // namespace Orv::Platform
