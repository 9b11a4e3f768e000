#include "platform/SystemTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <random>
#include <thread>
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

void ExpectAsGmtime(std::int64_t t, std::int64_t nanoseconds) {
    const std::time_t at = static_cast<std::time_t>(t);
    std::tm tm{};
    ASSERT_NE(gmtime_r(&at, &tm), nullptr);
    const SYSTEMTIME st = Orv::Platform::SystemTimeFromUnix(t, nanoseconds);
    EXPECT_EQ(st.wYear, tm.tm_year + 1900) << t;
    EXPECT_EQ(st.wMonth, tm.tm_mon + 1) << t;
    EXPECT_EQ(st.wDay, tm.tm_mday) << t;
    EXPECT_EQ(st.wDayOfWeek, tm.tm_wday) << t;
    EXPECT_EQ(st.wHour, tm.tm_hour) << t;
    EXPECT_EQ(st.wMinute, tm.tm_min) << t;
    EXPECT_EQ(st.wSecond, tm.tm_sec) << t;
    EXPECT_EQ(st.wMilliseconds, nanoseconds / 1000000) << t;
}

// Each thread keeps the calendar of the last day it converted: runs of
// times that stay on a day, step over midnight and back, and jump between
// days far apart, at the ends of months and years, on leap days and around
// 1970, every one as gmtime_r gives it; and a second thread doing the same
// meanwhile.
TEST(SystemTime, RunsOfTimesOverDayEdgesAsGmtime) {
    const std::int64_t midnights[] = {
        0,           // 1970-01-01
        951782400,   // 2000-02-29
        951868800,   // 2000-03-01
        4107456000,  // 2100-02-28
        4107542400,  // 2100-03-01
        1735689600,  // 2025-01-01
        1709164800,  // 2024-02-29
        1714521600,  // 2024-05-01
        -86400,      // 1969-12-31
        -2208988800, // 1900-01-01
    };
    const auto walk = [&](std::int64_t nanoseconds) {
        for (const std::int64_t m : midnights) {
            for (std::int64_t t = m - 3; t <= m + 3; ++t) ExpectAsGmtime(t, nanoseconds);
            for (std::int64_t t = m + 3; t >= m - 3; --t) ExpectAsGmtime(t, nanoseconds);
            for (std::int64_t k = 0; k < 25; ++k) ExpectAsGmtime(m + k * 3599, nanoseconds);  // the day and the next
            for (const std::int64_t other : midnights) {
                ExpectAsGmtime(m + 43200, nanoseconds);
                ExpectAsGmtime(other + 43200, nanoseconds);
            }
        }
    };
    std::thread other([&] { walk(1000000); });
    walk(999999999);
    other.join();
}

}  // namespace
