// Local time and time zones: the process's TZ, set per test and restored.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <unistd.h>
#include <string>

#include <gtest/gtest.h>

#include "foundation/time/OrvTime.h"
#include "tests/support/MissingFixture.h"

namespace {

// Leaves wDayOfWeek alone, so a weekday in a converted result must have been worked out by the
// conversion.
SYSTEMTIME St(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
    SYSTEMTIME t;
    t.wYear = static_cast<std::uint16_t>(y);
    t.wMonth = static_cast<std::uint16_t>(mo);
    t.wDay = static_cast<std::uint16_t>(d);
    t.wHour = static_cast<std::uint16_t>(h);
    t.wMinute = static_cast<std::uint16_t>(mi);
    t.wSecond = static_cast<std::uint16_t>(s);
    t.wMilliseconds = static_cast<std::uint16_t>(ms);
    return t;
}

// Comparing as text to the millisecond makes a failure readable and covers the date and time
// fields at once.
std::string Text(const SYSTEMTIME& t) { return FormatDateTime(t, 3); }

// TZ belongs to the whole process, so each test's zone has to be undone afterwards. The saved
// value is optional because an unset TZ and an empty one mean different things to the C library.
class LocalTime : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied into a string, since the pointer from getenv may become stale once setenv changes
        // the variable.
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
    }
    void TearDown() override {
        if (saved_) setenv("TZ", saved_->c_str(), 1);
        else unsetenv("TZ");
        // The C library keeps the zone it has worked out, so restoring the variable alone might
        // leave the test's zone in force.
        tzset();
    }
    static void UseZone(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

// Central European rules written out, so the test needs no zone files:
// summer time from the last Sunday of March 01:00 UTC to the last Sunday of
// October 01:00 UTC (2021: March 28 and October 31).
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

TEST_F(LocalTime, ZoneWithDaylightSavingChanges) {
    UseZone(kCentralEurope);
    // On March 28 one millisecond of UTC moves the local clock from 01:59:59.999 to 03:00. On
    // October 31 two UTC times an hour apart both read 02:30, which is why those rows cannot be
    // converted back.
    const struct { SYSTEMTIME utc; const char* local; } cases[] = {
        {St(2021, 1, 15, 11, 0, 0, 125), "2021-01-15 12:00:00.125"},
        {St(2021, 3, 28, 0, 59, 59, 999), "2021-03-28 01:59:59.999"},
        {St(2021, 3, 28, 1, 0), "2021-03-28 03:00:00.000"},
        {St(2021, 7, 1, 10, 0), "2021-07-01 12:00:00.000"},
        {St(2021, 10, 31, 0, 30), "2021-10-31 02:30:00.000"},   // summer time
        {St(2021, 10, 31, 1, 30), "2021-10-31 02:30:00.000"},   // winter time again
        {St(2021, 12, 31, 23, 30), "2022-01-01 00:30:00.000"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(UtcToLocal(c.utc)), c.local) << Text(c.utc);

    // Unambiguous local times go back to the same UTC.
    for (const SYSTEMTIME& utc : {St(2021, 1, 15, 11, 0, 0, 125), St(2021, 7, 1, 10, 0), St(2021, 3, 28, 1, 0)}) {
        EXPECT_EQ(Text(LocalToUtc(UtcToLocal(utc))), Text(utc));
    }
    EXPECT_EQ(Text(LocalToUtc(St(2021, 7, 1, 12, 0))), "2021-07-01 10:00:00.000");
    EXPECT_EQ(Text(LocalToUtc(St(2021, 1, 1, 0, 30))), "2020-12-31 23:30:00.000");
    // 1 July 2021 was a Thursday, 4 when Sunday is 0. The input had no weekday set.
    EXPECT_EQ(UtcToLocal(St(2021, 7, 1, 10, 0)).wDayOfWeek, 4);

    // The CORVTime forms go through SYSTEMTIME, to the millisecond.
    const CORVTime utc(2021, 7, 1, 10, 0, 0.5);
    EXPECT_EQ(UtcToLocal(utc), CORVTime(2021, 7, 1, 12, 0, 0.5));
    EXPECT_EQ(LocalToUtc(CORVTime(2021, 7, 1, 12, 0, 0.5)), utc);
    const double offset = UtcOffsetHours();
    // The offset is that of the present moment, so the right answer depends on the season in which
    // the test runs.
    EXPECT_TRUE(offset == 1.0 || offset == 2.0) << offset;
    // TimeTToMjdTime breaks a C time down as local time.
    const MjdTime r = TimeTToMjdTime(0);
    EXPECT_EQ(r.day, 40587);
    // 40587 is 1970-01-01, and January has the one hour of winter time: 3600 s.
    EXPECT_EQ(r.seconds, 3600.0);
}

TEST_F(LocalTime, FixedOffsetZone) {
    // POSIX zone strings count the offset westward, so -5:30 means five and a half hours ahead of
    // UTC.
    UseZone("IST-5:30");
    EXPECT_EQ(Text(UtcToLocal(St(2021, 6, 1, 0, 0))), "2021-06-01 05:30:00.000");
    EXPECT_EQ(Text(LocalToUtc(St(2021, 6, 1, 5, 0))), "2021-05-31 23:30:00.000");
    EXPECT_EQ(UtcOffsetHours(), 5.5);
    const MjdTime r = TimeTToMjdTime(0);
    EXPECT_EQ(r.day, 40587);
    EXPECT_EQ(r.seconds, 5.5 * 3600.0);
    // FormatTime writes the calendar fields as they went in.
    EXPECT_EQ(FormatTime(CORVTime(2021, 6, 1, 5, 30, 0.0), "%Y-%m-%d %H:%M:%S"), "2021-06-01 05:30:00");
}

TEST_F(LocalTime, ZoneFromTzdata) {
    // Without the zone file the C library would fall back to UTC, and the checks below would fail
    // for a reason that has nothing to do with the conversion.
    if (access("/usr/share/zoneinfo/Europe/Amsterdam", R_OK) != 0)
        return OrvTest::SkipOrFailUnderCi("no /usr/share/zoneinfo/Europe/Amsterdam (package tzdata)");
    UseZone("Europe/Amsterdam");
    EXPECT_EQ(Text(UtcToLocal(St(2021, 3, 28, 1, 0))), "2021-03-28 03:00:00.000");
    EXPECT_EQ(Text(UtcToLocal(St(2021, 10, 31, 1, 30))), "2021-10-31 02:30:00.000");
    EXPECT_EQ(Text(LocalToUtc(St(2021, 8, 15, 20, 0))), "2021-08-15 18:00:00.000");
}

TEST_F(LocalTime, WhatCannotBeConverted) {
    UseZone(kCentralEurope);
    // Declared without an initialiser: the byte comparisons below need a SYSTEMTIME to start out
    // as all zeros.
    SYSTEMTIME zero;
    // An empty record, 29 February in a common year, month 13 and hour 24. The conversions must
    // return the empty record for them rather than normalise them into a nearby date.
    for (const SYSTEMTIME& bad : {SYSTEMTIME{}, St(2021, 2, 29, 0, 0), St(2021, 13, 1, 0, 0), St(2021, 1, 1, 24, 0)}) {
        const SYSTEMTIME a = UtcToLocal(bad);
        const SYSTEMTIME b = LocalToUtc(bad);
        EXPECT_EQ(std::memcmp(&a, &zero, sizeof zero), 0);
        EXPECT_EQ(std::memcmp(&b, &zero, sizeof zero), 0);
    }
    EXPECT_FALSE(UtcToLocal(CORVTime()).IsValid());
    EXPECT_FALSE(LocalToUtc(CORVTime(10, 0, 0.0)).IsValid());   // a time of day has no zone offset
    EXPECT_EQ(FormatTime(CORVTime(1969, 12, 31, 23, 0, 0.0), "%Y"), "Invalid");
    EXPECT_EQ(FormatTime(CORVTime(3001, 1, 1, 0, 0, 0.0), "%Y"), "Invalid");
    EXPECT_EQ(FormatTime(CORVTime(), "%Y"), "Invalid");
    // The time is good but the 200 character result is refused. That gives an empty text;
    // "Invalid" is kept for the time itself.
    EXPECT_EQ(FormatTime(CORVTime(2021, 1, 1, 0, 0, 0.0), std::string(200, 'x')), "");
}

TEST_F(LocalTime, NowInLocalTime) {
    UseZone("IST-5:30");
    const CORVTime utc = GetUtcNow();
    const CORVTime local = GetLocalNow();
    // The two clock readings are taken one after the other, so the difference is 19800 s plus a
    // little, hence the slack.
    EXPECT_NEAR(local - utc, 5.5 * 3600.0, 5.0);
    CORVTime set;
    set.SetNowLocal();
    EXPECT_NEAR(set - utc, 5.5 * 3600.0, 5.0);
}

}  // namespace
