#include "platform/SystemTime.h"

#include <ctime>
#include <sys/time.h>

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

SYSTEMTIME GetSystemTime() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    gmtime_r(&ts.tv_sec, &tm);
    return FromTm(tm, ts.tv_nsec / 1000);
}

SYSTEMTIME GetLocalTime() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    return FromTm(tm, ts.tv_nsec / 1000);
}

}  // namespace Orv::Platform
