/*
 * Fixes the rules of CORVTime and the functions around it, where a time is an MJD day plus seconds
 * of that day and "invalid" is a state of its own. Calendar results are compared with std::chrono
 * and the C library, and day resolution with a plain loop. Text, GPS, SYSTEMTIME and archive forms
 * are checked against worked values. Several tests follow an invalid or undated time through a
 * conversion, since each form marks it differently. The tests that read the real clock allow for
 * time passing between two readings.
 */
#include "foundation/time/OrvTime.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <ostream>
#include <random>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/archive/ByteVectorArchive.h"
#include "tests/support/FixedDecimalYear.h"

// Readable failures.
std::ostream& operator<<(std::ostream& os, const CORVTime& t) {
    // Prints the raw day and microseconds, so that two times less than a millisecond apart do not
    // look the same in a failure.
    return os << t.GetDay() << " " << t.ToTimeOfDayString(6, ':');
}

namespace {

using namespace std::chrono;

// sys_days counts from 1970-01-01, which is MJD 40587: 2000-01-01 is day 10957 there, and 10957 +
// 40587 = 51544.
std::int32_t ChronoMjd(const year_month_day& ymd) {
    return static_cast<std::int32_t>(sys_days{ymd}.time_since_epoch().count()) + 40587;
}

CORVTime At(int y, int mo, int d, int h = 0, int mi = 0, double s = 0.0) { return CORVTime(y, mo, d, h, mi, s); }

// Sets the fields directly, so tests can hand in pairs that no calendar date would give, such as
// day 2000000000 or 1.0e12 seconds.
MjdTime Record(std::int32_t day, double seconds) {
    MjdTime r;
    r.day = day;
    r.seconds = seconds;
    return r;
}

// ---------------------------------------------------------------- calendar

TEST(OrvTimeCalendar, MjdAgreesWithChronoForEveryDayOfYears1To9999) {
    const sys_days first{year{1} / January / 1};
    const sys_days last{year{9999} / December / 31};
    std::int64_t mismatches = 0;
    for (sys_days d = first; d <= last; d += days{1}) {
        const year_month_day ymd{d};
        const int y = static_cast<int>(ymd.year());
        const int m = static_cast<int>(static_cast<unsigned>(ymd.month()));
        const int dd = static_cast<int>(static_cast<unsigned>(ymd.day()));
        const std::int32_t mjd = static_cast<std::int32_t>(d.time_since_epoch().count()) + 40587;
        int ry = 0, rm = 0, rd = 0;
        DateFromMjd(mjd, ry, rm, rd);
        // Both directions are checked for each day against the same chrono date, so two errors
        // that cancel in a round trip are still seen.
        if (MjdFromDate(y, m, dd) != mjd || ry != y || rm != m || rd != dd) {
            // Only the first four mismatches are reported one by one. A wrong leap rule would
            // otherwise print a line for a large share of over three million days; the total is
            // checked after the loop.
            if (++mismatches < 5) ADD_FAILURE() << y << "-" << m << "-" << dd << " mjd " << mjd;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The clock's UTC time, day and seconds bit for bit as the calendar fields
// of gmtime_r give them: day edges, leap days (2000, not 1900 or 2100),
// times before 1970, the microsecond's truncation, and a fixed-seed sample
// from 1900 to 2200.
TEST(OrvTimeCalendar, UtcFromPosixAsGmtime) {
    std::vector<std::int64_t> times = {0,         -1,          86399,       86400,      951782399, 951782400,
                                       951868800, -2203891200, -2208988800, 4107542399, 4107542400, 1766016000};
    std::mt19937_64 random(187);
    std::uniform_int_distribution<std::int64_t> draw(-2208988800, 7258118399);
    for (int i = 0; i < 2000; ++i) times.push_back(draw(random));
    // Chosen around the microsecond: 999 ns truncates to 0, 1000 ns is exactly 1 microsecond, and
    // 999999999 ns must give 999999 microseconds and not round up to the next second.
    const long nanoseconds[] = {0, 999, 1000, 123456789, 999999999};
    for (const std::int64_t t : times) {
        for (const long ns : nanoseconds) {
            const std::time_t at = static_cast<std::time_t>(t);
            std::tm tm{};
            ASSERT_NE(gmtime_r(&at, &tm), nullptr);
            CORVTime expected;
            // The integer division drops what lies below a microsecond before the scaling. The
            // order of the additions matters as well, since the result is compared bit by bit.
            expected.Set(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                         tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + static_cast<double>(ns / 1000) * 1e-6);
            CORVTime got;
            got.SetUtcFromPosix(t, ns);
            ASSERT_EQ(got.GetDay(), expected.GetDay()) << t;
            const double a = got.GetSeconds(), b = expected.GetSeconds();
            // Compares bytes because == would accept -0.0 for 0.0, and a tolerance would hide a
            // difference in the last bit.
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << t << " " << ns;
        }
    }
}

TEST(OrvTimeCalendar, DayOfWeekAndDayOfYearAgreeWithChrono) {
    for (sys_days d = sys_days{year{1600} / January / 1}; d <= sys_days{year{2400} / December / 31}; d += days{1}) {
        const year_month_day ymd{d};
        // The middle field is the record's padding. An hour past midnight shows that the seconds
        // do not disturb the weekday or the day of the year.
        const CORVTime t(MjdTime{ChronoMjd(ymd), 0, 3600.0});
        int y, m, dd, dow, h, mi;
        double s;
        t.GetDateTime(y, m, dd, dow, h, mi, s);
        // c_encoding counts from Sunday as 0, the same convention as the weekday returned by
        // GetDateTime.
        ASSERT_EQ(static_cast<unsigned>(dow), weekday{d}.c_encoding()) << ChronoMjd(ymd);
        const auto jan1 = sys_days{ymd.year() / January / 1};
        // The day of the year starts at 1, while the difference from January 1 starts at 0.
        ASSERT_EQ(t.GetDayOfYear(), (d - jan1).count() + 1);
    }
}

TEST(OrvTimeCalendar, KnownDaysAndMonthLengths) {
    EXPECT_EQ(MjdFromDate(2000, 1, 1), 51544);
    EXPECT_EQ(MjdFromDate(1970, 1, 1), 40587);
    EXPECT_EQ(MjdFromDate(1980, 1, 6), 44244);
    EXPECT_EQ(MjdFromDate(1858, 11, 17), 0);
    // January zero is the day before January 1, so adding a day of the year gives its MJD
    // directly: 51543 + 60 = 51603, which is 29 February 2000.
    EXPECT_EQ(JanuaryZero(2000), 51543);
    // 1900 is divisible by 100 but not by 400, so it has no leap day; 2000 has one.
    EXPECT_EQ(At(1900, 2, 10).GetDaysInMonth(), 28);
    EXPECT_EQ(At(2000, 2, 10).GetDaysInMonth(), 29);
    EXPECT_EQ(At(2001, 4, 10).GetDaysInMonth(), 30);
    EXPECT_EQ(At(2001, 12, 10).GetDaysInMonth(), 31);
    EXPECT_EQ(At(2000, 6, 1).GetDaysInYear(), 366);
    EXPECT_EQ(At(2100, 6, 1).GetDaysInYear(), 365);
    EXPECT_EQ(DaysInMonth(At(2000, 2, 1)), 29);
    EXPECT_EQ(DaysInMonth(CORVTime()), 0);
    EXPECT_TRUE(IsLeapYear(At(2000, 2, 1)));
    EXPECT_FALSE(IsLeapYear(CORVTime()));
    EXPECT_FALSE(IsLeapYear(CORVTime(1, 0, 0.0)));   // no date
}

TEST(OrvTimeCalendar, NoonOf2000IsDay51544AndSaturday) {
    const CORVTime t = At(2000, 1, 1, 12, 0, 0);
    EXPECT_EQ(t.GetDay(), 51544);
    EXPECT_EQ(t.GetSeconds(), 43200.0);
    EXPECT_EQ(t.ToMjdString(3), "51544 43200.000");
    int y, m, d, dow, h, mi;
    double s;
    t.GetDateTime(y, m, d, dow, h, mi, s);
    EXPECT_EQ(dow, 6);
    EXPECT_EQ(std::make_tuple(y, m, d, h, mi), std::make_tuple(2000, 1, 1, 12, 0));
    // The seconds become a fraction of the day: 43200 / 86400 = 0.5.
    EXPECT_DOUBLE_EQ(t.GetMjd(), 51544.5);
}

TEST(OrvTimeCalendar, DecimalYearAndYearDay) {
    const CORVTime t = At(2001, 7, 2, 12);
    // 2 July 2001 is day 183, so 182 whole days have passed, and noon adds half a day: 182.5 / 365
    // is 0.5, giving 2001.5.
    EXPECT_DOUBLE_EQ(t.GetDecimalYear(), 2001.0 + (182.0 + 0.5) / 365.0);
    CORVTime back;
    back.SetDecimalYear(t.GetDecimalYear());
    EXPECT_EQ(back.GetDay(), t.GetDay());
    // Near 2001 a double resolves about 2.3e-13 of a year, some 7 microseconds, so the time of day
    // cannot come back exactly.
    EXPECT_NEAR(back.GetSeconds(), t.GetSeconds(), 1e-3);
    // With five arguments the second is the day of the year, not the month: 60 is 31 days of
    // January plus 29 of February.
    EXPECT_EQ(CORVTime(2000, 60, 1, 2, 3.0), At(2000, 2, 29, 1, 2, 3.0));
    EXPECT_EQ(CORVTime().GetDecimalYear(), 0.0);
}

// ---------------------------------------------------------------- validity and records

TEST(OrvTimeRecord, InvalidTimeWritesAllZeroAndAllZeroReadsInvalid) {
    // Four bytes of day, four of padding and eight of seconds. With no hidden gaps the whole
    // record can be compared as 16 bytes below.
    static_assert(sizeof(MjdTime) == 16 && sizeof(GpsWeekTime) == 16);
    const CORVTime invalid;
    EXPECT_FALSE(invalid.IsValid());
    // Filled with other values first, the padding included, to prove that writing an invalid time
    // overwrites the whole record.
    MjdTime record = Record(123, 4.0);
    record.padding = 77;
    invalid.GetMjdTime(record);
    unsigned char zero[16] = {};
    EXPECT_EQ(std::memcmp(&record, zero, 16), 0);
    // Zeros in all fields mean "no time" in a record. Day 0 with other seconds, as in the next
    // check, is a valid time of day.
    EXPECT_FALSE(CORVTime(record).IsValid());

    // A time of day without a date is still carried.
    const CORVTime timeOfDay(Record(0, 3600.0));
    EXPECT_TRUE(timeOfDay.IsValid());
    EXPECT_EQ(timeOfDay.GetDay(), 0);

    MjdTime valid;
    At(2000, 1, 1, 12).GetMjdTime(valid);
    EXPECT_EQ(valid.day, 51544);
    EXPECT_EQ(valid.padding, 0);
    EXPECT_EQ(valid.seconds, 43200.0);
    EXPECT_EQ(CORVTime(valid), At(2000, 1, 1, 12));
}

TEST(OrvTimeRecord, InvalidGettersGiveZeros) {
    const CORVTime t;
    // Starts from 9 so that the zeros must come from the call.
    int y = 9, m = 9, d = 9;
    t.GetDate(y, m, d);
    EXPECT_EQ(y + m + d, 0);
    EXPECT_EQ(t.GetMjd(), 0.0);
    EXPECT_EQ(t.GetTotalSeconds(), 0.0);
    EXPECT_EQ(t.GetDayOfYear(), 0);
    EXPECT_EQ(t.ToTimeOfDayString(3, ':'), "Invalid");
    EXPECT_EQ(t.ToMjdString(3), "Invalid");
    EXPECT_EQ(t.ToSimpleString(), "Invalid");
}

TEST(OrvTimeCompare, Table) {
    const CORVTime a = At(2000, 1, 1, 12);
    const CORVTime b = At(2000, 1, 1, 13);
    const CORVTime invalid;
    // -999 marks an invalid left side, even against another invalid time. A valid time against an
    // invalid one gives 1, so Compare is no ordering once an invalid time is involved.
    EXPECT_EQ(invalid.Compare(a), -999);
    EXPECT_EQ(invalid.Compare(invalid), -999);
    EXPECT_EQ(a.Compare(invalid), 1);
    EXPECT_EQ(a.Compare(a), 0);
    EXPECT_EQ(a.Compare(b), -1);
    EXPECT_EQ(b.Compare(a), 1);
    // The day decides before the seconds: midnight of January 2 is later than 23:00 on January 1.
    EXPECT_EQ(At(2000, 1, 2).Compare(At(2000, 1, 1, 23)), 1);
    EXPECT_TRUE(a < b && a <= b && b > a && b >= a && a != b && a == At(2000, 1, 1, 12));
}

// ---------------------------------------------------------------- arithmetic

TEST(OrvTimeArithmetic, ShiftsNormalise) {
    const CORVTime noon = At(2000, 1, 1, 12);
    // 43200 + 90000 = 133200 s; one day is carried and 46800 s remain, which is 13:00 on the next
    // day.
    const CORVTime later = noon + 90000.0;
    EXPECT_EQ(later.GetDay(), 51545);
    EXPECT_EQ(later.GetSeconds(), 13 * 3600.0);
    // 43200 - 43201 = -1 s, which borrows a day and leaves 86399 s.
    const CORVTime earlier = noon - 43201.0;
    EXPECT_EQ(earlier.GetDay(), 51543);
    EXPECT_EQ(earlier.GetSeconds(), 86399.0);
    EXPECT_EQ(later - noon, 90000.0);
    CORVTime t = noon;
    t += 86400.0 * 3;
    EXPECT_EQ(t.GetDay(), 51547);
    // Arithmetic does not test validity: callers do.
    EXPECT_EQ((CORVTime() + 0.0).GetDay(), -1);
    // An invalid time acts in arithmetic as day 0 with -1 s, so normalising makes it a plausible
    // looking 86399 s on day -1.
    EXPECT_EQ((CORVTime() + 0.0).GetSeconds(), 86399.0);
    CORVTime h = At(2000, 1, 1, 23);
    h.AddHours(2);
    EXPECT_EQ(h, At(2000, 1, 2, 1));
    CORVTime inv;
    // Unlike the + operator, AddHours leaves an invalid time invalid.
    inv.AddHours(2);
    EXPECT_FALSE(inv.IsValid());
    CORVTime trunc = At(2000, 1, 1, 12, 34, 56.7);
    // Cuts down to a multiple of the step: 45296.7 s goes to 45240 s, which is 12:34:00.
    trunc.TruncateSeconds(60);
    EXPECT_EQ(trunc, At(2000, 1, 1, 12, 34, 0));
}

// The step-per-iteration resolution the direct computation replaces.
std::int32_t LoopResolveDayNear(CORVTime& t, const CORVTime& ref) {
    MjdTime r;
    // Day 0 means that no date is known, so the search starts at the reference's day. The returned
    // shift still counts from the original 0.
    std::int32_t day = t.GetDay() == 0 ? ref.GetDay() : t.GetDay();
    const std::int32_t entry = t.GetDay();
    for (;;) {
        // Both limits are strict, so a time exactly twelve hours away stays where it is.
        const double diff = (static_cast<double>(day) - ref.GetDay()) * 86400.0 + (t.GetSeconds() - ref.GetSeconds());
        if (diff > 43200.0) --day;
        else if (diff < -43200.0) ++day;
        else break;
    }
    r.day = day;
    // Only the day moves; the time of day is left as it was.
    r.seconds = t.GetSeconds();
    t = CORVTime(r);
    return day - entry;
}

TEST(OrvTimeResolve, DayNearMatchesTheStepwiseRule) {
    const CORVTime ref(Record(51544, 1800.0));
    CORVTime t(23, 50, 0.0);
    // On the reference's day 23:50 would lie 23 h 20 min after 00:30. One day earlier it is only
    // 40 minutes before, so day 51543 wins, and the return value is the full step from day 0.
    EXPECT_EQ(t.ResolveDayNear(ref), 51543);
    EXPECT_EQ(t.GetDay(), 51543);
    EXPECT_EQ(t.GetSeconds(), 23 * 3600.0 + 50 * 60.0);

    // The first two rows sit on either side of the twelve hour limit. The second is 1e-9 s more
    // than twelve hours before the reference and moves forward one day; the others start far away
    // or, with day 0, without a date.
    const struct { std::int32_t day; double seconds; } cases[] = {
        {51544, 43200.0 + 1800.0},  // exactly +12 h: accepted
        {51543, 1800.0 + 43200.0 - 1e-9},
        {51600, 100.0},
        {41000, 86399.999},
        {60000, 0.5},
        {0, 86399.0},
        {51544 - 9000, 5.0},
    };
    for (const auto& c : cases) {
        CORVTime a(Record(c.day, c.seconds));
        CORVTime b = a;
        EXPECT_EQ(a.ResolveDayNear(ref), LoopResolveDayNear(b, ref)) << c.day << " " << c.seconds;
        EXPECT_EQ(a, b);
    }
}

TEST(OrvTimeResolve, GarbageDatesResolveInOneStep) {
    const CORVTime ref = At(2024, 5, 1, 6);
    // A stepwise search would need about two billion rounds from here, so this case is not
    // compared with the loop.
    CORVTime t(Record(2000000000, 12 * 3600.0));
    const std::int32_t moved = t.ResolveDayNear(ref);
    EXPECT_EQ(t.GetDay(), ref.GetDay());
    // At 12:00 against a reference of 06:00 the time is six hours off on the same day, so the
    // shift is the plain difference of the days.
    EXPECT_EQ(moved, ref.GetDay() - 2000000000);

    CORVTime farSeconds(Record(ref.GetDay(), 1.0e12));   // a counter sent as seconds of day
    farSeconds.ResolveDayNear(ref);
    EXPECT_LE(std::fabs(farSeconds - ref), 43200.0);

    // Five million whole weeks ahead with a different time of day; the shift comes back in weeks,
    // and the remaining distance may be at most half a week, 302400 s.
    CORVTime week(Record(ref.GetDay() + 7 * 5000000, 100.0));
    const std::int32_t weeks = week.ResolveGpsWeekNear(ref);
    EXPECT_EQ(weeks, -5000000);
    EXPECT_LE(std::fabs(week - ref), 302400.0);
}

TEST(OrvTimeResolve, GpsWeekNear) {
    const CORVTime ref = At(2020, 6, 10, 12);
    // Whole weeks are removed and the rest is kept, so 100 s must remain after three weeks are
    // taken off.
    CORVTime t = ref + 3 * 604800.0 + 100.0;
    EXPECT_EQ(t.ResolveGpsWeekNear(ref), -3);
    EXPECT_EQ(t, ref + 100.0);
    CORVTime invalid;
    EXPECT_EQ(invalid.ResolveGpsWeekNear(ref), 0);
    EXPECT_FALSE(invalid.IsValid());
}

TEST(OrvTimeResolve, TimeOfDayNearReference) {
    const CORVTime ref = At(2000, 1, 1, 0, 30);
    CORVTime t;
    // The return value is the day shift from the reference's date: 23:50 is nearer to 00:30 when
    // it belongs to the evening before, hence -1.
    EXPECT_EQ(t.SetTimeOfDayNear(ref, 23, 50, 0.0), -1);
    EXPECT_EQ(t, At(1999, 12, 31, 23, 50));
}

// ---------------------------------------------------------------- millisecond rounding and text

TEST(OrvTimeText, RoundingIntoTheNextDay) {
    // 59.9996 s rounds to 60.000 at milliseconds, and the carry must run through minute, hour and
    // day. The checks below make sure that fields, texts and SYSTEMTIME agree on January 2, a
    // Sunday.
    const CORVTime t = At(2000, 1, 1, 23, 59, 59.9996);
    int y, m, d, dow, h, mi, s, ms;
    t.GetDateTimeMs(y, m, d, dow, h, mi, s, ms);
    EXPECT_EQ(std::make_tuple(y, m, d, dow, h, mi, s, ms), std::make_tuple(2000, 1, 2, 0, 0, 0, 0, 0));
    EXPECT_EQ(t.ToTimeOfDayString(3, ':'), "00:00:00.000");
    EXPECT_EQ(FormatCompactDateTime(t, true, true), "20000102000000");
    EXPECT_EQ(FormatDateTime(t, 3), "2000-01-02 00:00:00.000");
    const SYSTEMTIME st = CORVTimeToSystemTime(t);
    EXPECT_EQ(std::make_tuple(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMilliseconds),
              std::make_tuple(2000, 1, 2, 0, 0));
}

TEST(OrvTimeText, TimeOfDayForms) {
    const CORVTime t = At(2000, 1, 1, 12, 34, 56.123456);
    // The fraction is cut, not rounded: .123456 gives .1234 at four places and .12345 at five.
    // Precisions below 0 act as 0 and 9 acts as 6, and a '\0' separator leaves the fields joined.
    const struct { int precision; char separator; const char* text; } cases[] = {
        {0, ':', "12:34:56"},          {-3, ':', "12:34:56"},       {1, ':', "12:34:56.1"},
        {2, ':', "12:34:56.12"},       {3, ':', "12:34:56.123"},    {4, ':', "12:34:56.1234"},
        {5, '\0', "123456.12345"},     {6, ':', "12:34:56.123456"}, {9, ':', "12:34:56.123456"},
        {0, '-', "12-34-56"},
    };
    for (const auto& c : cases) EXPECT_EQ(t.ToTimeOfDayString(c.precision, c.separator), c.text) << c.precision;
    EXPECT_EQ(FormatTimeOfDay(t, 1), "12:34:56.1");
    EXPECT_EQ(FormatDateTime(t, 0, '\0'), "2000-01-01 123456");
    EXPECT_EQ(FormatMjd(t, 1), "51544 45296.1");
}

TEST(OrvTimeText, LibraryForms) {
    const CORVTime t = At(2002, 1, 20, 23, 59, 59.0);
    EXPECT_EQ(t.ToSimpleString(), "2002-Jan-20 23:59:59");
    EXPECT_EQ(t.ToIsoString(), "20020120T235959");
    EXPECT_EQ(t.ToIsoExtendedString(), "2002-01-20T23:59:59");
    EXPECT_EQ(t.ToTimeOfDaySimpleString(), "23:59:59");
    EXPECT_EQ(t.Format("%d/%m/%Y"), "20/01/2002");
    EXPECT_EQ(t.Format("_%Y%m%d_%H%M%S"), "_20020120_235959");
    // A whole second prints without a fraction, and any other with six digits.
    EXPECT_EQ((t + 0.25).ToSimpleString(), "2002-Jan-20 23:59:59.250000");
    // Sub-millisecond fractions are dropped.
    EXPECT_EQ((t + 0.0004).ToIsoString(), "20020120T235959");
    EXPECT_EQ(CORVTime(Record(9000000, 0.5)).ToSimpleString(), "Invalid");   // beyond the calendar
}

TEST(OrvTimeText, Parsing) {
    const CORVTime expected = At(2002, 1, 20, 23, 59, 59.0);
    EXPECT_EQ(CORVTime(std::string("2002-01-20 23:59:59.000")), expected);
    EXPECT_EQ(CORVTime(std::string("2002-01-20T23:59:59")), expected);
    EXPECT_EQ(CORVTime(std::string("20020120T235959")), expected);
    EXPECT_EQ(CORVTime(std::string("2002-01-20 23:59:59.250")), expected + 0.25);
    // A date alone is taken as midnight.
    EXPECT_EQ(CORVTime(std::string("2002/01/20")), At(2002, 1, 20));
    EXPECT_EQ(CORVTime(std::string("2002.1.20")), At(2002, 1, 20));
    // Unlike the parsers that return an invalid time, this constructor throws on text it cannot
    // read.
    EXPECT_THROW(CORVTime(std::string("yesterday")), std::exception);
    EXPECT_THROW(CORVTime(std::string("2002-13-45")), std::exception);
}

TEST(OrvTimeText, Durations) {
    // Whole days are split off first: 90061 = 86400 + 3600 + 60 + 1. The sign goes in front of the
    // complete text.
    const struct { double seconds; bool whole; const char* text; } cases[] = {
        {3723.4, false, "01:02:03.4"}, {90061.0, true, "1 d 01:01:01"}, {59.96, false, "00:00:60.0"},
        {-5.0, true, "-00:00:05"},     {0.0, true, "00:00:00"},         {86400.0, false, "1 d 00:00:00.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDuration(c.seconds, c.whole), c.text) << c.seconds;
}

// ---------------------------------------------------------------- GPS

TEST(OrvTimeGps, WeekAndSecondsAgainstDaysFromTheGpsOrigin) {
    const sys_days origin{year{1980} / January / 6};
    // Some dates sit at week edges: 1999-08-21 is the last day of week 1023 and 2019-04-07 the
    // first day of week 2048.
    for (const year_month_day ymd : {year{1980} / January / 6, year{1999} / August / 21, year{2000} / January / 1,
                                     year{2019} / April / 7, year{2024} / February / 29, year{2038} / January / 19}) {
        const std::int64_t days = (sys_days{ymd} - origin).count();
        // Half a second is exact in binary, so the sums below can be compared without a tolerance.
        const double secondsOfDay = 12345.5;
        const CORVTime t(MjdTime{ChronoMjd(ymd), 0, secondsOfDay});
        GpsWeekTime gps;
        t.GetGps(gps);
        EXPECT_EQ(gps.week, days / 7);
        EXPECT_EQ(gps.seconds, static_cast<double>(days % 7) * 86400.0 + secondsOfDay);
        CORVTime back;
        back.SetGps(gps);
        EXPECT_EQ(back, t);
    }
    CORVTime invalid;
    // Works back to the stored form of an invalid time: 44244 - 6320 * 7 is day 4, and -345601 s
    // is four days and one second less, which ends at day 0 with -1 s.
    invalid.SetGps(-6320, -345601.0);
    EXPECT_FALSE(invalid.IsValid());
    GpsWeekTime zeros{5, 0, 5.0};
    CORVTime().GetGps(zeros);
    EXPECT_EQ(zeros.week, 0);
    EXPECT_EQ(zeros.seconds, 0.0);
    // The all-zero record is no time, not 1980-01-06.
    EXPECT_FALSE(CORVTime(GpsWeekTime{}).IsValid());
    CORVTime origin0;
    // Given as numbers, week 0 and second 0 do mean the GPS origin. Only the record constructor
    // reads zeros as "no time".
    origin0.SetGps(0, 0.0);
    EXPECT_EQ(origin0, At(1980, 1, 6));
}

TEST(OrvTimeGps, LeapSecondConversionsAgainstChrono) {
    // libstdc++ 12 has no gps_clock; with a fixed leap count GPS time is
    // the UTC time on the system clock plus that count from the origin.
    const double leap = 18.0;
    const sys_seconds origin{sys_days{year{1980} / January / 6}};
    const sys_seconds utc = sys_days{year{2021} / March / 14} + hours{23} + minutes{59} + seconds{50};
    // The eighteen seconds push the time over midnight: Sunday 23:59:50 becomes 86390 + 18 = 86408
    // s of the week, eight seconds into Monday.
    const std::int64_t gpsSeconds = (utc - origin).count() + static_cast<std::int64_t>(leap);
    // A single number is taken as seconds since 1970.
    const CORVTime t(static_cast<double>(utc.time_since_epoch().count()));
    const GpsWeekTime gps = CORVTimeToGps(t, leap);
    EXPECT_EQ(gps.week, gpsSeconds / 604800);
    EXPECT_EQ(gps.seconds, static_cast<double>(gpsSeconds % 604800));
    const MjdTime back = GpsToMjdTime(gps, leap);
    EXPECT_EQ(CORVTime(back), t);
    const GpsWeekTime fromSt = SystemTimeToGps(CORVTimeToSystemTime(t), leap);
    EXPECT_EQ(fromSt.week, gps.week);
    EXPECT_EQ(fromSt.seconds, gps.seconds);

    // Failure comes back as -1 seconds. Week 0 is refused here even with a positive second count,
    // and so is a negative second in a good week.
    EXPECT_EQ(GpsToMjdTime(GpsWeekTime{0, 0, 100.0}, leap).seconds, -1.0);
    EXPECT_EQ(GpsToMjdTime(GpsWeekTime{2000, 0, -1.0}, leap).seconds, -1.0);
    EXPECT_EQ(CORVTimeToGps(CORVTime(), leap).week, 0);
    EXPECT_EQ(CORVTimeToGps(CORVTime(1, 0, 0.0), leap).week, 0);
    EXPECT_EQ(SystemTimeToGps(SYSTEMTIME{}, leap).week, 0);
}

TEST(OrvTimeGps, TimeOfWeekAcrossAWeekBoundary) {
    CORVTime weekStart;
    weekStart.SetGps(2150, 0.0);
    const CORVTime date = weekStart + 100.0;
    // In the date's own week this would lie 603900 s ahead; in the week before it lies only 900 s
    // back, so week 2149 is chosen.
    const CORVTime t = TimeFromTimeOfWeek(date, 604000.0, false, 0.0);
    GpsWeekTime gps;
    t.GetGps(gps);
    EXPECT_EQ(gps.week, 2149);
    EXPECT_EQ(gps.seconds, 604000.0);
    // The flag makes the leap count come off first, 68 - 18 = 50 s. That is 150 s after the date
    // when placed in the following week.
    const CORVTime next = TimeFromTimeOfWeek(weekStart + 604700.0, 50.0 + 18.0, true, 18.0);
    next.GetGps(gps);
    EXPECT_EQ(gps.week, 2151);
    EXPECT_EQ(gps.seconds, 50.0);
    EXPECT_EQ(TimeFromTimeOfWeek(date, 3600.0, false, 0.0), weekStart + 3600.0);
    EXPECT_FALSE(TimeFromTimeOfWeek(CORVTime(), 3600.0, false, 0.0).IsValid());
}

// ---------------------------------------------------------------- SYSTEMTIME

TEST(OrvTimeSystemTime, Conversions) {
    SYSTEMTIME st;
    // An all-zero SYSTEMTIME means "no time" and is marked by -1 seconds. One that has only a time
    // of day converts to day 0 with its real seconds.
    MjdTime r = SystemTimeToMjdTime(st);
    EXPECT_EQ(r.day, 0);
    EXPECT_EQ(r.seconds, -1.0);
    EXPECT_EQ(CORVTime(r).ToTimeOfDayString(3, ':'), "Invalid");
    EXPECT_EQ(FormatDateTime(st, 3), "Invalid");
    EXPECT_EQ(FormatMjd(st, 3), "Invalid");

    st.wYear = 2000;
    st.wMonth = 1;
    st.wDay = 1;
    st.wDayOfWeek = 3;   // ignored
    st.wHour = 12;
    st.wMilliseconds = 250;
    r = SystemTimeToMjdTime(st);
    EXPECT_EQ(r.day, 51544);
    EXPECT_EQ(r.seconds, 43200.25);
    EXPECT_EQ(FormatDateTime(st, 3), "2000-01-01 12:00:00.250");
    EXPECT_EQ(FormatTimeOfDay(st, 5, ':'), "12:00:00.25000");
    const SYSTEMTIME back = CORVTimeToSystemTime(CORVTime(r));
    // Computed from the date: 1 January 2000 was a Saturday, whatever the input's weekday field
    // said.
    EXPECT_EQ(back.wDayOfWeek, 6);
    EXPECT_EQ(back.wMilliseconds, 250);

    // A time of day without a date converts to day 0 and back to no SYSTEMTIME.
    const SYSTEMTIME none = CORVTimeToSystemTime(CORVTime(10, 0, 0.0));
    SYSTEMTIME zero;
    EXPECT_EQ(std::memcmp(&none, &zero, sizeof zero), 0);
    EXPECT_EQ(std::memcmp(&zero, &zero, sizeof zero), 0);
    const SYSTEMTIME noTime = CORVTimeToSystemTime(CORVTime());
    EXPECT_EQ(std::memcmp(&noTime, &zero, sizeof zero), 0);
}

TEST(OrvTimeSystemTime, DecoderTimeOfDayIsPlacedNearTheReference) {
    SYSTEMTIME decoded;   // a device gave 23:59:58.500 without a date
    decoded.wHour = 23;
    decoded.wMinute = 59;
    decoded.wSecond = 58;
    decoded.wMilliseconds = 500;
    const MjdTime r = SystemTimeToMjdTime(decoded);
    EXPECT_EQ(r.day, 0);
    EXPECT_EQ(r.seconds, 86398.5);
    const SYSTEMTIME reference = CORVTimeToSystemTime(At(2021, 5, 2, 0, 0, 1.0));
    // Placed on May 1 the decoded time is 2.5 s before the reference; on May 2 it would be almost
    // a day after it.
    ResolveSystemTimeDay(decoded, reference);
    EXPECT_EQ(std::make_tuple(decoded.wYear, decoded.wMonth, decoded.wDay, decoded.wHour, decoded.wMilliseconds),
              std::make_tuple(2021, 5, 1, 23, 500));
    // Without a reference date nothing is destroyed.
    SYSTEMTIME dated = reference;
    ResolveSystemTimeDay(dated, SYSTEMTIME{});
    EXPECT_EQ(dated.wDay, 2);
}

TEST(OrvTimeSystemTime, MinuteNearAndCalendarHelpers) {
    CORVTime t = At(2000, 1, 1, 7, 59, 30.0);
    // The reference's hour with the time's minute, then whole minutes to
    // within a minute of the reference: the second of the minute is kept.
    ResolveMinuteNear(t, At(2021, 5, 2, 10, 0, 10.0));
    // 07:59:30 first becomes 10:59:30 with the reference's hour, then goes back 59 whole minutes
    // to 10:00:30, which is 20 s from the reference.
    EXPECT_EQ(t, At(2021, 5, 2, 10, 0, 30.0));
    CORVTime u = At(2000, 1, 1, 7, 15, 5.0);
    ResolveMinuteNear(u, At(2021, 5, 2, 10, 40, 10.0));
    EXPECT_EQ(u, At(2021, 5, 2, 10, 40, 5.0));
    EXPECT_EQ(MidTime(At(2000, 1, 1, 0), At(2000, 1, 2, 0)), At(2000, 1, 1, 12));
    EXPECT_FALSE(MidTime(CORVTime(), At(2000, 1, 1)).IsValid());
    EXPECT_EQ(AbsTimeDifference(At(2000, 1, 1), At(2000, 1, 1, 1)), 3600.0);
    // 0.0 is returned for an invalid operand as well as for equal times, so a caller who needs to
    // tell them apart must test validity first.
    EXPECT_EQ(AbsTimeDifference(CORVTime(), At(2000, 1, 1)), 0.0);
    EXPECT_TRUE(IsAfterUnixEpoch(At(1970, 1, 1, 0, 0, 0.001)));
    EXPECT_FALSE(IsAfterUnixEpoch(At(1970, 1, 1)));
    EXPECT_EQ(DayOfYear(CORVTimeToSystemTime(At(2000, 12, 31))), 366);

    // The difference is written as a date counted from 1601-01-01, so one day and some hours reads
    // as January 2. Subtract one from the day to get elapsed days.
    const SYSTEMTIME diff = SystemTimeDifference(CORVTimeToSystemTime(At(2000, 1, 2, 1, 2, 3.004)),
                                                 CORVTimeToSystemTime(At(2000, 1, 1)));
    EXPECT_EQ(std::make_tuple(diff.wYear, diff.wMonth, diff.wDay, diff.wHour, diff.wMinute, diff.wSecond,
                              diff.wMilliseconds),
              std::make_tuple(1601, 1, 2, 1, 2, 3, 4));
    const SYSTEMTIME negative = SystemTimeDifference(CORVTimeToSystemTime(At(2000, 1, 1)),
                                                     CORVTimeToSystemTime(At(2000, 1, 2)));
    // A negative difference has no such date and leaves the year at 0.
    EXPECT_EQ(negative.wYear, 0);
    EXPECT_EQ(ElapsedSeconds(12345, 12345), 0.0);
    EXPECT_DOUBLE_EQ(ElapsedSeconds(0, 1500000000), 1.5);
}

TEST(OrvTimeClock, NowFunctions) {
    CORVTime now;
    now.SetNowUtc();
    const CORVTime utc = GetUtcNow();
    EXPECT_TRUE(now.IsValid() && utc.IsValid());
    EXPECT_LT(std::fabs(utc - now), 5.0);
    const CORVTime noon = CORVTime::TodayNoonUtc();
    EXPECT_EQ(noon.GetSeconds(), 43200.0);
    // Midnight may pass between the readings, so the days may differ by one.
    EXPECT_LE(std::abs(noon.GetDay() - now.GetDay()), 1);
    int y, m, d;
    utc.GetDate(y, m, d);
    EXPECT_LE(std::abs(CurrentUtcYear() - y), 1);
    // CurrentDecimalYear stands for noon of today, so it can be half a day from the clock; one day
    // of a year is the allowance.
    EXPECT_NEAR(CurrentDecimalYear(), SystemDecimalYear(), 1.0 / 365.0);
    // The time of day counts, not the day's noon: between the whole seconds
    // of the C library's clock taken before and after.
    auto decimalYear = [](std::time_t t) {
        std::tm tm{};
        gmtime_r(&t, &tm);
        const int y = tm.tm_year + 1900;
        const double days = (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 366.0 : 365.0;
        // tm_yday starts at 0 and so is already the number of whole days passed.
        return y + (tm.tm_yday + (tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec) / 86400.0) / days;
    };
    const std::time_t before = std::time(nullptr);
    const double year = GetUtcNowDecimalYear();
    // The C clock gives whole seconds, so one is added to make this an upper bound for a reading
    // taken within the same second.
    const std::time_t after = std::time(nullptr) + 1;
    EXPECT_GE(year, decimalYear(before));
    EXPECT_LE(year, decimalYear(after));
}

// ---------------------------------------------------------------- serialisation

TEST(OrvTimeClock, FixedDecimalYearHoldsUntilReleased) {
    const double clock = CurrentDecimalYear();
    {
        // The year is held for the life of the object. The inner blocks end before this one does,
        // and each must restore the value it found.
        const OrvTest::FixedDecimalYear fixed(2010.25);
        EXPECT_EQ(CurrentDecimalYear(), 2010.25);
        EXPECT_EQ(CurrentUtcYear(), 2010) << "the calendar year of the date held";
        {
            const OrvTest::FixedDecimalYear inner(1999.5);
            EXPECT_EQ(CurrentDecimalYear(), 1999.5);
            EXPECT_EQ(CurrentUtcYear(), 1999);
        }
        {
            const OrvTest::FixedDecimalYear late(2010.999);
            EXPECT_EQ(CurrentUtcYear(), 2010) << "late in the year is still that year";
        }
        EXPECT_EQ(CurrentDecimalYear(), 2010.25) << "the outer date comes back";
        EXPECT_NEAR(GetUtcNowDecimalYear(), clock, 1.0 / 365.0) << "only the noon-of-today form is fixed";
    }
    EXPECT_NEAR(CurrentDecimalYear(), clock, 1.0 / 365.0) << "the clock again";
    EXPECT_EQ(CurrentUtcYear(), static_cast<int>(std::floor(clock)));
}

TEST(OrvTimeSerialise, RoundTripAndLayout) {
    std::vector<std::uint8_t> bytes;
    const CORVTime t = At(2000, 1, 1, 12, 0, 0.5);
    ASSERT_TRUE(Orv::save_to_bytes(bytes, t, 16));
    ASSERT_EQ(bytes.size(), 16u);
    // The archive layout: 1, 0, 0, 0 in the first four bytes, then the day at offset 4 and the
    // seconds at offset 8, 16 bytes in all.
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1] | bytes[2] | bytes[3], 0);
    std::int32_t day;
    std::memcpy(&day, bytes.data() + 4, 4);
    EXPECT_EQ(day, 51544);
    double seconds;
    std::memcpy(&seconds, bytes.data() + 8, 8);
    EXPECT_EQ(seconds, 43200.5);
    CORVTime back;
    ASSERT_TRUE(Orv::load_from_bytes(back, bytes));
    EXPECT_EQ(back, t);
}

TEST(OrvTimeSerialise, UnknownVersionAndTruncatedStream) {
    std::vector<std::uint8_t> bytes;
    Orv::save_to_bytes(bytes, At(2000, 1, 1), 16);
    bytes[0] = 2;
    CORVTime kept = At(1999, 1, 1);
    // Written as try and catch because the code and message of the exception are checked too,
    // which EXPECT_THROW does not offer.
    try {
        Orv::load_from_bytes(kept, bytes);
        ADD_FAILURE() << "no exception";
    } catch (const Orv::IArchiveException& e) {
        EXPECT_EQ(e.code(), 7);
        EXPECT_STREQ(e.what(), "Orv archive exception: OrvTime - code: \"7\"");
    }
    // A failed load must leave the target as it was, not half filled.
    EXPECT_EQ(kept, At(1999, 1, 1));

    bytes[0] = 1;
    // The cuts fall inside the version, before the day, between day and seconds, and one byte
    // short of the end.
    for (std::size_t size : {1u, 4u, 8u, 15u}) {
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        CORVTime t = At(1999, 1, 1);
        EXPECT_THROW(Orv::load_from_bytes(t, cut), Orv::IArchiveException) << size;
        EXPECT_EQ(t, At(1999, 1, 1));
    }
}

}  // namespace
