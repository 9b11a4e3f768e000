/*
 * Converts times between CORVTime, the SYSTEMTIME calendar form, MJD and GPS records, time_t and
 * text. Most paths go through two functions: SystemTimeToMjdTime on the way in and
 * CORVTimeToSystemTime on the way out, so those results have millisecond resolution. Time zone
 * changes go through the C library's std::tm and the process time zone. Failures do not throw
 * here: a time that cannot be converted comes back as an empty or invalid value, or as the text
 * "Invalid", and the next conversion passes that on. Partial times are completed from a reference
 * time that the caller supplies.
 */
#include "foundation/time/OrvTime.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "platform/PerformanceCounter.h"

namespace {

// The format attribute lets the compiler check the arguments against the format string, which a
// variadic function otherwise cannot do.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return {};
    // vsnprintf returns the length the full text would have had, so the count is capped at the 255
    // characters the buffer really holds; without the cap the string would read past its end.
    return std::string(buffer, static_cast<std::size_t>(std::min<int>(n, sizeof buffer - 1)));
}

bool HasNoDate(const SYSTEMTIME& t) { return t.wYear == 0 && t.wMonth == 0 && t.wDay == 0; }

bool HasNoTimeOfDay(const SYSTEMTIME& t) {
    return t.wHour == 0 && t.wMinute == 0 && t.wSecond == 0 && t.wMilliseconds == 0;
}

int DaysInMonthOf(int year, int month) {
    switch (month) {
        case 2: return IsLeapYear(year) ? 29 : 28;
        case 4: case 6: case 9: case 11: return 30;
        case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
        // Zero days for an unknown month means that no day of it can pass a range test.
        default: return 0;
    }
}

// The checks the platform's calendar conversions make.
bool IsCalendarTime(const SYSTEMTIME& t) {
    // The month is tested before DaysInMonthOf uses it. The day of the week is not tested, so a
    // wrong wDayOfWeek does not make a time fail.
    return t.wYear >= 1601 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
           t.wDay <= DaysInMonthOf(t.wYear, t.wMonth) && t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60 &&
           t.wMilliseconds < 1000;
}

std::tm ToTm(const SYSTEMTIME& t) {
    std::tm tm{};
    tm.tm_year = t.wYear - 1900;
    tm.tm_mon = t.wMonth - 1;
    tm.tm_mday = t.wDay;
    tm.tm_hour = t.wHour;
    tm.tm_min = t.wMinute;
    tm.tm_sec = t.wSecond;
    // -1 lets mktime work out from the zone rules whether summer time applies.
    tm.tm_isdst = -1;
    return tm;
}

SYSTEMTIME FromTm(const std::tm& tm, std::uint16_t millisecond) {
    SYSTEMTIME t;
    // The year is tested before the narrowing cast, as a negative or very large year would wrap
    // into a plausible 16-bit value.
    if (tm.tm_year + 1900 < 1 || tm.tm_year + 1900 > 30827) return t;
    t.wYear = static_cast<std::uint16_t>(tm.tm_year + 1900);
    t.wMonth = static_cast<std::uint16_t>(tm.tm_mon + 1);
    t.wDayOfWeek = static_cast<std::uint16_t>(tm.tm_wday);
    t.wDay = static_cast<std::uint16_t>(tm.tm_mday);
    t.wHour = static_cast<std::uint16_t>(tm.tm_hour);
    t.wMinute = static_cast<std::uint16_t>(tm.tm_min);
    // A std::tm may carry second 60 for a leap second, which IsCalendarTime would refuse, so it is
    // held at 59.
    t.wSecond = static_cast<std::uint16_t>(std::min(tm.tm_sec, 59));
    t.wMilliseconds = millisecond;
    return t;
}

void ApplySeparator(std::string& text, char separator) {
    if (separator == '\0') {
        text.erase(std::remove(text.begin(), text.end(), ':'), text.end());
    } else if (separator != ':') {
        std::replace(text.begin(), text.end(), ':', separator);
    }
}

CORVTime FromSystemTime(const SYSTEMTIME& t) { return CORVTime(SystemTimeToMjdTime(t)); }

}  // namespace

// ---------------------------------------------------------------- conversions

MjdTime SystemTimeToMjdTime(const SYSTEMTIME& time) {
    // Field ranges are not tested here. 12:30:15.250 gives 43200 + 1800 + 15 + 0.25 = 45015.25
    // seconds of day.
    MjdTime record;
    const double secondsOfDay =
        time.wHour * 3600.0 + time.wMinute * 60.0 + time.wSecond + time.wMilliseconds * 0.001;
    if (HasNoDate(time)) {
        record.day = 0;
        // With no date, an all-zero time is read as "no time". Midnight without a date therefore
        // cannot be told from an empty SYSTEMTIME and comes out invalid, while 00:00:00.001 is
        // kept as a time of day.
        record.seconds = HasNoTimeOfDay(time) ? -1.0 : secondsOfDay;
        return record;
    }
    record.day = MjdFromDate(time.wYear, time.wMonth, time.wDay);
    record.seconds = secondsOfDay;
    return record;
}

// The result is the local calendar time of the process's zone, not UTC. If localtime_r fails, the
// record keeps day 0 and -1 seconds.
MjdTime TimeTToMjdTime(std::int64_t timeValue) {
    MjdTime record;
    record.seconds = -1.0;
    const auto t = static_cast<std::time_t>(timeValue);
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr) return record;
    record.day = MjdFromDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    record.seconds = tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec;
    return record;
}

SYSTEMTIME CORVTimeToSystemTime(const CORVTime& time) {
    SYSTEMTIME t;
    // Day 0 marks a time of day without a date, which has no calendar form here, so it is treated
    // like an invalid time.
    if (!time.IsValid() || time.GetDay() == 0) return t;
    int year = 0, month = 0, day = 0, dayOfWeek = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    // Rounding to the millisecond can carry into the next day, so all fields must come from this
    // one call and not be mixed with those of GetDate.
    time.GetDateTimeMs(year, month, day, dayOfWeek, hour, minute, second, millisecond);
    // The ranges are tested before the casts to 16 bits, which would otherwise hide a negative or
    // oversized value.
    if (year < 1 || year > 30827 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 || millisecond > 999) {
        return t;
    }
    t.wYear = static_cast<std::uint16_t>(year);
    t.wMonth = static_cast<std::uint16_t>(month);
    t.wDayOfWeek = static_cast<std::uint16_t>(dayOfWeek);
    t.wDay = static_cast<std::uint16_t>(day);
    t.wHour = static_cast<std::uint16_t>(hour);
    t.wMinute = static_cast<std::uint16_t>(minute);
    t.wSecond = static_cast<std::uint16_t>(second);
    t.wMilliseconds = static_cast<std::uint16_t>(millisecond);
    return t;
}

MjdTime GpsToMjdTime(const GpsWeekTime& gps, double leapSeconds) {
    MjdTime record;
    // Week 0 counts as unset, so the first GPS week itself cannot be converted by this function.
    if (gps.week <= 0 || gps.seconds < 0.0) {
        record.seconds = -1.0;
        return record;
    }
    CORVTime t;
    t.SetGps(gps.week, gps.seconds);
    // GPS time runs ahead of UTC by the leap seconds, so they are subtracted here and added in
    // CORVTimeToGps; both calls need the same value for a round trip.
    if (leapSeconds != 0.0) t -= leapSeconds;
    t.GetMjdTime(record);
    return record;
}

GpsWeekTime CORVTimeToGps(const CORVTime& time, double leapSeconds) {
    GpsWeekTime gps;
    // The zero record returned here has week 0, which GpsToMjdTime turns back into an invalid
    // time.
    if (!time.IsValid() || time.GetDay() == 0) return gps;
    const CORVTime shifted = leapSeconds != 0.0 ? time + leapSeconds : time;
    shifted.GetGps(gps);
    return gps;
}

GpsWeekTime SystemTimeToGps(const SYSTEMTIME& time, double leapSeconds) {
    if (HasNoDate(time)) return GpsWeekTime{};
    return CORVTimeToGps(FromSystemTime(time), leapSeconds);
}

CORVTime GetUtcNow() { return FromSystemTime(Orv::Platform::GetSystemTime()); }
CORVTime GetLocalNow() { return FromSystemTime(Orv::Platform::GetLocalTime()); }

SYSTEMTIME UtcToLocal(const SYSTEMTIME& utc) {
    if (!IsCalendarTime(utc)) return SYSTEMTIME{};
    // POSIX does not require localtime_r to read the zone setting, so tzset is called first to
    // pick up the current one.
    tzset();
    std::tm tm = ToTm(utc);
    tm.tm_isdst = 0;
    // timegm reads the fields as UTC, where mktime would read them as local time.
    const std::time_t t = timegm(&tm);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return SYSTEMTIME{};
    // time_t holds whole seconds, so the milliseconds are carried around the conversion; zone
    // offsets do not change them.
    return FromTm(local, utc.wMilliseconds);
}

// Going through SYSTEMTIME rounds to the millisecond. A time without a date, or one before 1601,
// fails IsCalendarTime and comes back invalid.
CORVTime UtcToLocal(const CORVTime& utc) { return FromSystemTime(UtcToLocal(CORVTimeToSystemTime(utc))); }

SYSTEMTIME LocalToUtc(const SYSTEMTIME& local) {
    if (!IsCalendarTime(local)) return SYSTEMTIME{};
    tzset();
    std::tm tm = ToTm(local);
    tm.tm_wday = -1;   // mktime sets it on success; -1 is also a valid result
    // In the hour that repeats when summer time ends, a local time has two UTC values, and mktime
    // chooses one of them.
    const std::time_t t = std::mktime(&tm);
    if (tm.tm_wday == -1) return SYSTEMTIME{};
    std::tm utc{};
    if (gmtime_r(&t, &utc) == nullptr) return SYSTEMTIME{};
    return FromTm(utc, local.wMilliseconds);
}

CORVTime LocalToUtc(const CORVTime& local) { return FromSystemTime(LocalToUtc(CORVTimeToSystemTime(local))); }

// Gives the offset in force now, summer time included, so it may not fit a date in another season.
// An offset of 19800 s gives 5.5. Failure gives 0.0, the same as a zone on UTC.
double UtcOffsetHours() {
    tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr) return 0.0;
    return static_cast<double>(local.tm_gmtoff) / 3600.0;
}

void GetDateTime(const CORVTime& time, int& year, int& month, int& day, int& hour, int& minute, double& second) {
    time.GetDateTime(year, month, day, hour, minute, second);
}

// ---------------------------------------------------------------- partial times

void ResolveSystemTimeDay(SYSTEMTIME& time, const SYSTEMTIME& reference) {
    const CORVTime ref = FromSystemTime(reference);
    // Without a dated reference there is nothing to resolve against; moving
    // the time towards day 0 would only destroy it.
    if (!ref.IsValid() || ref.GetDay() == 0) return;
    CORVTime t = FromSystemTime(time);
    // A dateless midnight also lands here, since FromSystemTime reads it as no time, and is left
    // unchanged.
    if (!t.IsValid()) return;
    t.ResolveDayNear(ref);
    time = CORVTimeToSystemTime(t);
}

CORVTime TimeFromTimeOfWeek(const CORVTime& date, double secondsOfWeek, bool subtractLeap, double leapSeconds) {
    if (!date.IsValid()) return CORVTime();
    // The leap seconds must come off before the week tests below, because they can move the value
    // across a week boundary, even below zero.
    if (subtractLeap) secondsOfWeek -= leapSeconds;
    GpsWeekTime gps;
    date.GetGps(gps);
    CORVTime t;
    t.SetGps(gps.week, 0.0);
    // Date and seconds of week may lie on either side of a week change, so 900 s at each end
    // (604800 - 900 = 603900) are checked. With the date at 100 s and secondsOfWeek at 604700, the
    // previous week is taken and the result lies 200 s before the date, not almost a week after
    // it.
    if (gps.seconds < 900.0 && secondsOfWeek > 603900.0) {
        t -= CORVTime::kSecondsPerWeek;
    } else if (secondsOfWeek < 900.0 && gps.seconds > 603900.0) {
        t += CORVTime::kSecondsPerWeek;
    }
    t += secondsOfWeek;
    return t;
}

void ResolveMinuteNear(CORVTime& time, const CORVTime& reference) {
    if (!time.IsValid() || !reference.IsValid()) return;
    const SYSTEMTIME ref = CORVTimeToSystemTime(reference);
    if (ref.wYear == 0) return;
    int year = 0, month = 0, day = 0, dayOfWeek = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    time.GetDateTimeMs(year, month, day, dayOfWeek, hour, minute, second, millisecond);
    // Only the minute, second and millisecond are taken from the time; its own date and hour are
    // dropped in favour of the reference's.
    CORVTime result(ref.wYear, ref.wMonth, ref.wDay, ref.wHour, minute, second + millisecond * 0.001);
    // Within the reference's hour, so at most a minute's worth of steps.
    while (result - reference >= 60.0) result -= 60.0;
    while (result - reference <= -60.0) result += 60.0;
    time = result;
}

// ---------------------------------------------------------------- calendar helpers

CORVTime MidTime(const CORVTime& a, const CORVTime& b) {
    if (!a.IsValid() || !b.IsValid()) return CORVTime();
    return CORVTime((a.GetUnixSeconds() + b.GetUnixSeconds()) / 2.0);
}

double AbsTimeDifference(const CORVTime& a, const CORVTime& b) {
    // Zero is also the answer for two equal times, so a caller who must tell the cases apart has
    // to test validity first.
    if (!a.IsValid() || !b.IsValid()) return 0.0;
    return std::fabs(a - b);
}

int DayOfYear(const SYSTEMTIME& time) { return FromSystemTime(time).GetDayOfYear(); }
int DayOfYear(const CORVTime& time) { return time.GetDayOfYear(); }
int DaysInYear(const CORVTime& time) { return time.GetDaysInYear(); }

int DaysInMonth(const CORVTime& time) {
    if (!time.IsValid()) return 0;
    // The month follows the millisecond rounding: 31 January 23:59:59.9996 already counts as
    // February.
    const SYSTEMTIME t = CORVTimeToSystemTime(time);
    return DaysInMonthOf(t.wYear, t.wMonth);
}

bool IsLeapYear(const CORVTime& time) {
    if (!time.IsValid()) return false;
    const SYSTEMTIME t = CORVTimeToSystemTime(time);
    // Year 0 stands for a time that could not be converted; the Gregorian rule would call it a
    // leap year, so it is excluded first.
    return t.wYear != 0 && IsLeapYear(static_cast<int>(t.wYear));
}

// Setting the clock to noon makes the result the same throughout a UTC day. Both output arguments
// are overwritten with that noon.
double SystemDecimalYear(SYSTEMTIME& noonUtc, CORVTime& noonTime) {
    noonUtc = Orv::Platform::GetSystemTime();
    noonUtc.wHour = 12;
    noonUtc.wMinute = 0;
    noonUtc.wSecond = 0;
    noonUtc.wMilliseconds = 0;
    noonTime = FromSystemTime(noonUtc);
    return noonTime.GetDecimalYear();
}

double SystemDecimalYear() {
    SYSTEMTIME t;
    CORVTime c;
    return SystemDecimalYear(t, c);
}

// The test is strict: day 40587 with 0 seconds gives false. Times without a date fail too, as day
// 0 lies far before 1970.
bool IsAfterUnixEpoch(const CORVTime& time) {
    return time.IsValid() &&
           (static_cast<double>(time.GetDay()) - CORVTime::kUnixEpochMjd) * CORVTime::kSecondsPerDay +
                   time.GetSeconds() >
               0.0;
}

// The difference a - b is expressed as a date counted from 1601-01-01, not as plain fields: equal
// times give 1601-01-01 00:00, and 26 hours give 1601-01-02 02:00. If a is earlier than b, the
// result is empty.
SYSTEMTIME SystemTimeDifference(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    if (!IsCalendarTime(a) || !IsCalendarTime(b)) return SYSTEMTIME{};
    static const std::int32_t kMjd1601 = MjdFromDate(1601, 1, 1);
    constexpr std::int64_t kTicksPerMs = 10000;
    constexpr std::int64_t kMsPerDay = 86400000;
    auto ticks = [](const SYSTEMTIME& t) {
        const std::int64_t days = static_cast<std::int64_t>(MjdFromDate(t.wYear, t.wMonth, t.wDay)) - kMjd1601;
        const std::int64_t ms = ((t.wHour * 60LL + t.wMinute) * 60LL + t.wSecond) * 1000LL + t.wMilliseconds;
        return (days * kMsPerDay + ms) * kTicksPerMs;
    };
    const std::int64_t diff = ticks(a) - ticks(b);
    if (diff < 0) return SYSTEMTIME{};
    const std::int64_t totalMs = diff / kTicksPerMs;
    const std::int64_t days = totalMs / kMsPerDay;
    std::int64_t ms = totalMs % kMsPerDay;
    SYSTEMTIME r;
    int year = 0, month = 0, day = 0;
    DateFromMjd(static_cast<std::int32_t>(kMjd1601 + days), year, month, day);
    r.wYear = static_cast<std::uint16_t>(year);
    r.wMonth = static_cast<std::uint16_t>(month);
    r.wDay = static_cast<std::uint16_t>(day);
    // Adding 3 makes 0 a Sunday: for 1970-01-01, (40587 + 3) % 7 = 4, a Thursday.
    r.wDayOfWeek = static_cast<std::uint16_t>((kMjd1601 + days + 3) % 7);
    r.wHour = static_cast<std::uint16_t>(ms / 3600000);
    ms %= 3600000;
    r.wMinute = static_cast<std::uint16_t>(ms / 60000);
    ms %= 60000;
    r.wSecond = static_cast<std::uint16_t>(ms / 1000);
    r.wMilliseconds = static_cast<std::uint16_t>(ms % 1000);
    return r;
}

double ElapsedSeconds(std::int64_t start, std::int64_t end) {
    const std::int64_t frequency = Orv::Platform::QueryPerformanceFrequency();
    if (frequency <= 0) return 0.0;
    // Cuts to steps of 10 microseconds towards zero without rounding: 1234567 counts at 1000000
    // per second give 1.23456. An end before the start gives a negative value.
    return std::trunc(static_cast<double>(end - start) * 100000.0 / static_cast<double>(frequency)) / 100000.0;
}

// ---------------------------------------------------------------- text forms

std::string FormatTime(const CORVTime& time, const std::string& format) {
    if (!time.IsValid() || !IsAfterUnixEpoch(time)) return "Invalid";
    const SYSTEMTIME t = CORVTimeToSystemTime(time);
    // The calendar class takes years 1900..3000 and fields in range only.
    if (t.wYear < 1900 || t.wYear > 3000 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 || t.wDay > 31 ||
        t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59) {
        return "Invalid";
    }
    tzset();
    std::tm tm = ToTm(t);
    tm.tm_wday = -1;
    // The fields are read as local time and turned back into local time, so the clock reading
    // normally stays the same. The round trip fills in the weekday, day of the year and summer
    // time flag that format codes such as %a and %j need.
    const std::time_t value = std::mktime(&tm);
    if (tm.tm_wday == -1) return "Invalid";
    std::tm local{};
    if (localtime_r(&value, &local) == nullptr) return "Invalid";
    char buffer[128];
    // strftime returns 0 when the text and its terminator do not fit into 128 bytes, so an
    // overlong result comes back as an empty string, not a shortened one.
    const std::size_t n = std::strftime(buffer, sizeof buffer, format.c_str(), &local);
    return std::string(buffer, n);
}

std::string FormatTimeOfDay(const CORVTime& time, int precision, char separator) {
    return time.ToTimeOfDayString(precision, separator);
}

std::string FormatTimeOfDay(const SYSTEMTIME& time, int precision, char separator) {
    // A SYSTEMTIME without a year is refused even if it holds a time of day, unlike a dateless
    // CORVTime, which is passed to ToTimeOfDayString.
    if (time.wYear == 0) return "Invalid";
    const int h = time.wHour, m = time.wMinute, s = time.wSecond, ms = time.wMilliseconds;
    std::string text;
    if (precision <= 0) {
        text = Printf("%02d:%02d:%02d", h, m, s);
    } else if (precision == 1) {
        // Digits are cut, not rounded: 987 ms shows as .9 here and as .98 with precision 2, so the
        // seconds never need a carry.
        text = Printf("%02d:%02d:%02d.%01d", h, m, s, ms / 100);
    } else if (precision == 2) {
        text = Printf("%02d:%02d:%02d.%02d", h, m, s, ms / 10);
    } else if (precision == 3) {
        text = Printf("%02d:%02d:%02d.%03d", h, m, s, ms);
    } else {
        text = Printf("%02d:%02d:%02d.%06d", h, m, s, ms * 1000);
        // "23:59:59." takes 9 characters, so precision 4 keeps 13. Above 6 nothing is cut and six
        // digits remain, the last three of them zeros.
        const std::size_t keep = 9u + static_cast<std::size_t>(precision);
        if (text.size() > keep) text.resize(keep);
    }
    // This must follow the cut, since removing the colons first would shorten the text and make
    // the count of 9 wrong.
    ApplySeparator(text, separator);
    return text;
}

std::string FormatMjd(const CORVTime& time, int precision) { return time.ToMjdString(precision); }

std::string FormatMjd(const SYSTEMTIME& time, int precision) {
    if (time.wYear == 0) return "Invalid";
    return FromSystemTime(time).ToMjdString(precision);
}

std::string FormatDateTime(const CORVTime& time, int precision, char separator) {
    if (!time.IsValid()) return "Invalid";
    int year = 0, month = 0, day = 0;
    if (precision <= 3) {
        // The time of day is rounded to the millisecond; the date must follow
        // it into the next day when it rounds up to midnight.
        int dayOfWeek = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
        time.GetDateTimeMs(year, month, day, dayOfWeek, hour, minute, second, millisecond);
    } else {
        // Above precision 3 the time text is not rounded to the millisecond, so the unrounded date
        // is the one that matches it.
        time.GetDate(year, month, day);
    }
    return Printf("%04d-%02d-%02d ", year, month, day) + time.ToTimeOfDayString(precision, separator);
}

std::string FormatDateTime(const SYSTEMTIME& time, int precision, char separator) {
    if (time.wYear == 0) return "Invalid";
    return Printf("%04d-%02d-%02d ", time.wYear, time.wMonth, time.wDay) +
           FormatTimeOfDay(time, precision, separator);
}

std::string FormatCompactDateTime(const CORVTime& time, bool withDate, bool withTime) {
    if (!time.IsValid() || (!withDate && !withTime)) return "Invalid";
    int year = 0, month = 0, day = 0, dayOfWeek = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    // The fields are rounded to the millisecond, then the milliseconds are dropped: 10:00:00.700
    // gives 100000, but 23:59:59.9996 gives 000000 of the next day.
    time.GetDateTimeMs(year, month, day, dayOfWeek, hour, minute, second, millisecond);
    if (withDate && withTime) return Printf("%04d%02d%02d%02d%02d%02d", year, month, day, hour, minute, second);
    if (withDate) return Printf("%04d%02d%02d", year, month, day);
    return Printf("%02d%02d%02d", hour, minute, second);
}

std::string FormatDuration(double seconds, bool wholeSeconds) {
    std::string text = seconds < 0.0 ? "-" : "";
    // Not a number of seconds at all: shown as no time rather than garbage.
    double x = std::isfinite(seconds) ? std::fabs(seconds) : 0.0;
    // Rounding comes before the split so that a carry reaches the larger units: 3599.6 becomes
    // 3600 and prints as 01:00:00.
    if (wholeSeconds) x = std::floor(x + 0.5);
    if (x >= 86400.0) {
        // The day count is printed from a double, which avoids an int overflow for very long
        // durations. The days appear only when there are some: 90061 s in whole seconds gives "1 d
        // 01:01:01".
        text += Printf("%.0f d ", std::floor(x / 86400.0));
        x = std::fmod(x, 86400.0);
    }
    if (x >= 3600.0) {
        text += Printf("%02d:", static_cast<int>(std::floor(x / 3600.0)));
        x = std::fmod(x, 3600.0);
    } else {
        // Hours and minutes are written even when zero, so the text keeps its hh:mm:ss shape.
        text += "00:";
    }
    if (x >= 60.0) {
        text += Printf("%02d:", static_cast<int>(std::floor(x / 60.0)));
        x = std::fmod(x, 60.0);
    } else {
        text += "00:";
    }
    if (wholeSeconds) {
        text += Printf("%02d", static_cast<int>(std::floor(x + 0.5)));
    } else {
        text += Printf("%04.1f", x);
    }
    return text;
}
