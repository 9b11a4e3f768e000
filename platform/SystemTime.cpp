#include "platform/SystemTime.h"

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

}  // namespace

// Calendar arithmetic rather than gmtime_r, which takes the C library's
// time-zone lock: the channels ask for the time with every sample.
SYSTEMTIME SystemTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds) {
    using namespace std::chrono;
    const sys_seconds at{std::chrono::seconds{seconds}};
    const sys_days day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss<std::chrono::seconds> time{at - day};
    SYSTEMTIME st;
    st.wYear = static_cast<std::uint16_t>(static_cast<int>(date.year()));
    st.wMonth = static_cast<std::uint16_t>(static_cast<unsigned>(date.month()));
    st.wDayOfWeek = static_cast<std::uint16_t>(weekday{day}.c_encoding());
    st.wDay = static_cast<std::uint16_t>(static_cast<unsigned>(date.day()));
    st.wHour = static_cast<std::uint16_t>(time.hours().count());
    st.wMinute = static_cast<std::uint16_t>(time.minutes().count());
    st.wSecond = static_cast<std::uint16_t>(time.seconds().count());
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
