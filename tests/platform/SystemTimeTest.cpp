#include "platform/SystemTime.h"

#include <gtest/gtest.h>

#include <chrono>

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

}  // namespace
