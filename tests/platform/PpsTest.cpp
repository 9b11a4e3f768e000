#include "platform/PerformanceCounter.h"
#include "platform/Pps.h"
#include "tests/platform/CrossProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

using namespace Orv::Platform;
using OrvTest::ForkChild;
using OrvTest::WaitChild;

std::chrono::sys_time<std::chrono::milliseconds> ToTimePoint(const SYSTEMTIME& st) {
    using namespace std::chrono;
    const sys_days date{year{st.wYear} / month{st.wMonth} / day{st.wDay}};
    return date + hours{st.wHour} + minutes{st.wMinute} + seconds{st.wSecond} + milliseconds{st.wMilliseconds};
}

bool Same(const SYSTEMTIME& a, const SYSTEMTIME& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Readers look the variable up once; each change here is followed by a
// fresh look-up, as a newly started process would make.
void PointAt(const std::string& name) {
    setenv(PpsControl::kEnvironmentVariable, name.c_str(), 1);
    ReadPpsEnvironmentAgain();
}

class PpsTest : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear() {
        unsetenv(PpsControl::kEnvironmentVariable);
        ReadPpsEnvironmentAgain();
    }
};

TEST_F(PpsTest, ByDefaultTheSystemClockIsAValidPpsTime) {
    const auto before = std::chrono::system_clock::now();
    const SYSTEMTIME pps = GetPpsTime();
    const auto after = std::chrono::system_clock::now();
    EXPECT_TRUE(IsPpsValid());
    EXPECT_GE(ToTimePoint(pps), std::chrono::floor<std::chrono::milliseconds>(before));
    EXPECT_LE(ToTimePoint(pps), after);

    SYSTEMTIME ex{}, second{};
    std::int64_t counter = 0, frequency = 0;
    const std::int64_t c0 = QueryPerformanceCounter();
    EXPECT_TRUE(GetPpsTimeEx(&ex, &counter, &frequency, &second));
    const std::int64_t c1 = QueryPerformanceCounter();
    EXPECT_EQ(frequency, 1000000000);
    EXPECT_EQ(QueryPerformanceFrequency(), 1000000000);
    EXPECT_GE(counter, c0);
    EXPECT_LE(counter, c1);
    EXPECT_NE(ex.wYear, 0);
    EXPECT_NE(second.wYear, 0);
}

TEST_F(PpsTest, AControlThatDoesNotExistLeavesTheDefault) {
    PointAt(OrvTest::UniqueName("nobody"));
    EXPECT_TRUE(IsPpsValid());
    EXPECT_NE(GetPpsTime().wYear, 0);
}

TEST_F(PpsTest, SwitchedAcrossProcessesToNoPpsToAGivenTimeAndBack) {
    OrvTest::Watchdog watchdog;
    PpsControl control(OrvTest::UniqueName("PPS"));
    PointAt(control.Name());
    const SYSTEMTIME given{2021, 6, 2, 15, 13, 45, 30, 250};

    control.SetNoPps();
    EXPECT_EQ(control.Mode(), PpsMode::NoPps);
    EXPECT_EQ(WaitChild(ForkChild([] {
                  SYSTEMTIME ex{1, 1, 1, 1, 1, 1, 1, 1};
                  std::int64_t counter = 0, frequency = 0;
                  const bool valid = GetPpsTimeEx(&ex, &counter, &frequency, nullptr);
                  return (GetPpsTime().wYear == 0 && !IsPpsValid() && !valid && ex.wYear == 0 && frequency != 0) ? 0 : 1;
              })),
              0);

    control.SetFixedTime(given);
    EXPECT_EQ(WaitChild(ForkChild([&] { return (Same(GetPpsTime(), given) && IsPpsValid()) ? 0 : 1; })), 0);
    EXPECT_TRUE(Same(GetPpsTime(), given));  // this process follows it as well

    control.UseSystemClock();
    EXPECT_EQ(WaitChild(ForkChild([&] {
                  const SYSTEMTIME now = GetPpsTime();
                  return (IsPpsValid() && now.wYear != 0 && !Same(now, given)) ? 0 : 1;
              })),
              0);
}

TEST_F(PpsTest, AControlAppliesWhileItLives) {
    {
        PpsControl control(OrvTest::UniqueName("PPS"));
        PointAt(control.Name());
        control.SetNoPps();
        EXPECT_FALSE(IsPpsValid());
    }
    EXPECT_TRUE(IsPpsValid());
}

}  // namespace
