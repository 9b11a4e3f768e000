#include "platform/SystemTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <random>
#include <vector>

namespace {

TEST(SystemTime, UtcMatchesTheSystemClock) {
    const auto before = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    const SYSTEMTIME st = Orv::Platform::GetSystemTime();
    const auto after = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    const std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::year{st.wYear} /
                                                                 std::chrono::month{st.wMonth} /
                                                                 std::chrono::day{st.wDay}}};
    const std::chrono::sys_days day{ymd};
    EXPECT_TRUE(day == before || day == after);
    EXPECT_EQ(std::chrono::weekday{day}.c_encoding(), st.wDayOfWeek);
    EXPECT_LT(st.wHour, 24);
    EXPECT_LT(st.wMinute, 60);
    EXPECT_LT(st.wSecond, 60);
    EXPECT_LT(st.wMilliseconds, 1000);
}

// The C library's gmtime_r is the reference: day boundaries, leap days
// (2000 is one, 1900 and 2100 are not), times before 1970, and a fixed-seed
// sample from 1900 to 2200.
TEST(SystemTime, CalendarOfAPosixTimeAsGmtime) {
    std::vector<std::int64_t> times = {0,          -1,         86399,      86400,      951782399,  951782400,
                                       951868800,  -2203891200, -2208988800, 4107542399, 4107542400, 1700000000};
    std::mt19937_64 random(20261218);
    std::uniform_int_distribution<std::int64_t> draw(-2208988800, 7258118399);
    for (int i = 0; i < 400; ++i) times.push_back(draw(random));
    for (const std::int64_t t : times) {
        SCOPED_TRACE(t);
        const std::time_t at = static_cast<std::time_t>(t);
        std::tm tm{};
        ASSERT_NE(gmtime_r(&at, &tm), nullptr);
        const SYSTEMTIME st = Orv::Platform::SystemTimeFromUnix(t, 987654321);
        EXPECT_EQ(st.wYear, tm.tm_year + 1900);
        EXPECT_EQ(st.wMonth, tm.tm_mon + 1);
        EXPECT_EQ(st.wDay, tm.tm_mday);
        EXPECT_EQ(st.wDayOfWeek, tm.tm_wday);
        EXPECT_EQ(st.wHour, tm.tm_hour);
        EXPECT_EQ(st.wMinute, tm.tm_min);
        EXPECT_EQ(st.wSecond, tm.tm_sec);
        EXPECT_EQ(st.wMilliseconds, 987);
    }
}

}  // namespace
