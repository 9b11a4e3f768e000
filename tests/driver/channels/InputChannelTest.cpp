#include "driver/channels/InputChannel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <tuple>

namespace {

using Orv::Channels::CompareSystemTime;
using Orv::Channels::RaiseLatestTime;

constexpr SYSTEMTIME kBase{2024, 6, 3, 15, 12, 30, 45, 500};

// The fields that order a time, from the year down to the millisecond.
std::uint16_t SYSTEMTIME::* const kOrdered[] = {&SYSTEMTIME::wYear,   &SYSTEMTIME::wMonth,  &SYSTEMTIME::wDay,
                                                &SYSTEMTIME::wHour,   &SYSTEMTIME::wMinute, &SYSTEMTIME::wSecond,
                                                &SYSTEMTIME::wMilliseconds};

// One field later decides, whatever the fields below it hold (their whole
// 16-bit range, so that no field spills into its neighbour); the day of the
// week decides nothing.
TEST(CompareSystemTime, FieldsOrderFromTheYearToTheMillisecond) {
    for (std::size_t k = 0; k < std::size(kOrdered); ++k) {
        SCOPED_TRACE(k);
        SYSTEMTIME earlier = kBase, later = kBase;
        later.*kOrdered[k] += 1;
        EXPECT_EQ(CompareSystemTime(earlier, later), -1);
        EXPECT_EQ(CompareSystemTime(later, earlier), 1);
        for (std::size_t below = k + 1; below < std::size(kOrdered); ++below) {
            earlier.*kOrdered[below] = 0xffff;
            later.*kOrdered[below] = 0;
        }
        earlier.wDayOfWeek = 6;
        later.wDayOfWeek = 0;
        EXPECT_EQ(CompareSystemTime(earlier, later), -1);
        EXPECT_EQ(CompareSystemTime(later, earlier), 1);
        // A field's extremes.
        SYSTEMTIME low = kBase, high = kBase;
        low.*kOrdered[k] = 0;
        high.*kOrdered[k] = 0xffff;
        EXPECT_EQ(CompareSystemTime(low, high), -1);
        EXPECT_EQ(CompareSystemTime(high, low), 1);
    }
    SYSTEMTIME otherWeekday = kBase;
    otherWeekday.wDayOfWeek = 0xffff;
    EXPECT_EQ(CompareSystemTime(kBase, otherWeekday), 0);
    EXPECT_EQ(CompareSystemTime(kBase, kBase), 0);
    EXPECT_EQ(CompareSystemTime(SYSTEMTIME{}, SYSTEMTIME{}), 0);
}

// Times of few values per field, so that most pairs share some fields:
// the answer is that of comparing the fields one after the other.
TEST(CompareSystemTime, AgreesWithTheFieldsOneAfterTheOther) {
    std::mt19937 random(187);
    std::uniform_int_distribution<int> value(0, 2);
    const auto draw = [&] {
        SYSTEMTIME t;
        for (std::uint16_t SYSTEMTIME::* field : kOrdered) t.*field = static_cast<std::uint16_t>(value(random) * 0x7fff);
        t.wDayOfWeek = static_cast<std::uint16_t>(value(random));
        return t;
    };
    const auto fields = [](const SYSTEMTIME& t) {
        return std::tie(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
    };
    for (int n = 0; n < 20000; ++n) {
        const SYSTEMTIME a = draw(), b = draw();
        const int expected = fields(a) < fields(b) ? -1 : fields(b) < fields(a) ? 1 : 0;
        ASSERT_EQ(CompareSystemTime(a, b), expected) << n;
    }
}

TEST(RaiseLatestTime, OnlyALaterValidTimeRaises) {
    SYSTEMTIME later = kBase;
    later.wMilliseconds += 1;
    SYSTEMTIME sameOtherWeekday = kBase;
    sameOtherWeekday.wDayOfWeek = 1;
    SYSTEMTIME yearZero = later;
    yearZero.wYear = 0;
    SYSTEMTIME earlier = kBase;
    earlier.wYear -= 1;
    struct Case {
        SYSTEMTIME time;
        SYSTEMTIME expected;
    } const cases[] = {
        {later, later},
        {earlier, kBase},
        {sameOtherWeekday, kBase},  // equal: the latest keeps its own fields
        {yearZero, kBase},
    };
    for (const Case& c : cases) {
        SYSTEMTIME latest = kBase;
        RaiseLatestTime(latest, c.time);
        EXPECT_EQ(std::memcmp(&latest, &c.expected, sizeof latest), 0) << c.time.wYear << " " << c.time.wDayOfWeek;
    }
    // An empty latest takes the first valid time, and only that.
    SYSTEMTIME latest{};
    RaiseLatestTime(latest, yearZero);
    EXPECT_EQ(latest.wYear, 0);
    RaiseLatestTime(latest, kBase);
    EXPECT_EQ(std::memcmp(&latest, &kBase, sizeof latest), 0);
}

}  // namespace
