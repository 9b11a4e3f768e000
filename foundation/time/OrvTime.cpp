/*
 * Keeps an instant as a Modified Julian Day number plus seconds of that day, and converts it to
 * and from calendar dates, GPS weeks, Unix seconds, decimal years and text. Setters reduce their
 * input to that pair, and the getters expand it again through the same day-number helpers. Most
 * setters store the seconds as given, so a value outside one day stays until Normalise carries it
 * into the day; the += and -= operators do this themselves. The Resolve methods complete a partial
 * or ambiguous time by moving it next to a reference. Every day has the same length here, so no
 * leap seconds are applied, not even between GPS and UTC.
 */
#include "foundation/time/OrvTime.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <sys/time.h>

#include "foundation/time/FixedDecimalYear.h"
#include "platform/UnixDay.h"

namespace {

constexpr double kHalfDay = 43200.0;
constexpr double kHalfWeek = 302400.0;

// Truncating conversion that never overflows: garbage device values must not
// turn into undefined behaviour.
std::int64_t TruncToInt64(double value) {
    // NaN fails both range tests below, so it needs its own answer before the cast.
    if (std::isnan(value)) return 0;
    // Lies below the 64-bit maximum of about 9.22e18, which leaves callers room to add an epoch
    // offset to a saturated result without overflow.
    constexpr double kLimit = 9.0e18;
    if (value >= kLimit) return static_cast<std::int64_t>(kLimit);
    if (value <= -kLimit) return -static_cast<std::int64_t>(kLimit);
    return static_cast<std::int64_t>(value);
}

// Saturates at the int limits instead of wrapping: 1e12 gives the largest int.
int TruncToInt(double value) {
    const std::int64_t v = TruncToInt64(value);
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Lets the Resolve methods refuse a shifted day or week that would be cut when stored in 32 bits.
bool FitsInt32(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

// The % operator keeps the sign of its left operand, so -1 % 7 is -1; adding 7 and reducing again
// gives 6.
int PositiveMod7(std::int64_t value) { return static_cast<int>(((value % 7) + 7) % 7); }

// The attribute makes the compiler check the arguments against the format string.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return {};
    // vsnprintf returns the length the full text would have had, so the count is capped at the 255
    // characters the buffer can really hold.
    return std::string(buffer, static_cast<std::size_t>(std::min<int>(n, sizeof buffer - 1)));
}

// Steps needed to bring f(n) within the window, for f falling by `step` per
// n. The loop form walks one step per iteration; this computes the count and
// then settles the last step with the same comparison the loop uses.
template <typename F>
std::int64_t StepsDown(F f, double diff, double window, double step) {
    // First estimate by division: a diff of 100000 s with a window of 43200 and a step of 86400
    // gives ceil(0.66) = 1 step, leaving 13600. The two loops then correct an estimate that
    // rounding put slightly off. The callers must bound diff, because for a huge value one step
    // vanishes in rounding and the second loop would not end.
    std::int64_t n = TruncToInt64(std::ceil((diff - window) / step));
    if (n < 0) n = 0;
    while (n > 0 && f(n - 1) <= window) --n;
    while (f(n) > window) ++n;
    return n;
}

}  // namespace

// ---------------------------------------------------------------- free helpers

std::int32_t MjdFromDate(int year, int month, int day) {
    // Counts years from March, so that the leap day is the last day of its year and January and
    // February belong to the year before. For 1 January 2000, y is 1999 and monthTerm is 306; 1 +
    // 36159 + 306 + 693960 - 678882 gives 51544.
    std::int64_t y = year;
    std::int64_t monthTerm = 0;
    if (month < 3) {
        y = y - 1;
        monthTerm = (153 * static_cast<std::int64_t>(month) + 1379) / 5;
    } else {
        monthTerm = (153 * static_cast<std::int64_t>(month) - 457) / 5;
    }
    const std::int64_t mjd = day + ((y % 100) * 1461) / 4 + monthTerm + ((y / 100) * 146097) / 4 - 678882;
    return static_cast<std::int32_t>(mjd);
}

// Inverse of MjdFromDate, again with years that start in March. Day 51544 gives century 19, year
// 99 within it, m = 10 and day 1; m above 9 means January or February, hence 1 January 2000. The
// unsigned arithmetic holds from 1 March of year 0 (day -678881) onwards; earlier days wrap round.
void DateFromMjd(std::int32_t mjd, int& year, int& month, int& day) {
    std::uint32_t b = 4u * static_cast<std::uint32_t>(mjd) + 2715527u;
    const std::uint32_t century = b / 146097u;
    // b counts quarter days. Setting the two low bits moves to the last quarter of the day, so
    // that the division by 1461 quarter days per year puts the leap day in the right year.
    b = (b % 146097u) | 3u;
    const std::uint32_t c = ((b % 1461u) / 4u) * 5u + 2u;
    const std::uint32_t m = c / 153u;
    day = static_cast<int>((c % 153u) / 5u + 1u);
    year = static_cast<int>(b / 1461u + 100u * century);
    if (m > 9) {
        month = static_cast<int>(m - 9);
        year += 1;
    } else {
        month = static_cast<int>(m + 3);
    }
}

// Day number of the day before 1 January, so that adding a day of year counted from 1 gives the
// date directly: for 2000 it is 51543, and day 1 is 51544.
std::int32_t JanuaryZero(int year) {
    const std::int64_t y = static_cast<std::int64_t>(year) - 1;
    return static_cast<std::int32_t>((y / 100 * 146097) / 4 + (y % 100 * 1461) / 4 - 678576);
}

double SecondsOfDay(int hour, int minute, double second) { return hour * 3600.0 + minute * 60.0 + second; }

// The hour is not limited to 23: 90061.5 seconds split into 25 h, 1 min and 1.5 s. Callers that
// need a clock time must pass seconds within one day.
void SplitSecondsOfDay(double seconds, int& hour, int& minute, double& second) {
    hour = TruncToInt(seconds / 3600.0);
    seconds -= hour * 3600.0;
    minute = TruncToInt(seconds / 60.0);
    second = seconds - minute * 60.0;
}

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// Changes the argument in place and also returns a copy of it.
CORVTime NormaliseTime(CORVTime& time) {
    time.Normalise();
    return time;
}

namespace {
// Atomic, because one thread may set it while others ask for the date.
std::atomic<double> fixedDecimalYear{0.0};
}

double SetFixedDecimalYear(double year) { return fixedDecimalYear.exchange(year); }

double CurrentDecimalYear() {
    // A single load serves both the test and the result, so a change in between cannot make this
    // return 0.
    if (const double fixed = fixedDecimalYear.load(); fixed != 0.0) return fixed;
    CORVTime now;
    now.SetNowUtc();
    int year = 0, month = 0, day = 0;
    now.GetDate(year, month, day);
    const int dayOfYear = now.GetDayOfYear();
    // Uses noon of the day, so the result stays constant for a whole UTC day: 1 January 2023 gives
    // 2023 + 0.5/365.
    return year + (dayOfYear - 1 + 0.5) / (365 + (IsLeapYear(year) ? 1 : 0));
}

// Unlike CurrentDecimalYear, this includes the time of day and ignores the fixed year.
double GetUtcNowDecimalYear() {
    CORVTime now;
    now.SetNowUtc();
    return now.GetDecimalYear();
}

int CurrentUtcYear() {
    if (const double fixed = fixedDecimalYear.load(); fixed != 0.0) return static_cast<int>(std::floor(fixed));
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    if (now != static_cast<std::time_t>(-1) && gmtime_r(&now, &tm) != nullptr) return tm.tm_year + 1900;
    // The year of today's date: a decimal year past mid-year must not round up.
    return static_cast<int>(std::floor(CurrentDecimalYear()));
}

// ---------------------------------------------------------------- construction

CORVTime::CORVTime(const MjdTime& record) { Set(record); }
CORVTime::CORVTime(const GpsWeekTime& gps) { SetGps(gps); }
CORVTime::CORVTime(double unixSeconds) { SetUnixSeconds(unixSeconds); }
CORVTime::CORVTime(const std::tm& tm) { Set(tm); }
CORVTime::CORVTime(int year, int month, int day, int hour, int minute, double second) {
    Set(year, month, day, hour, minute, second);
}
CORVTime::CORVTime(int year, int dayOfYear, int hour, int minute, double second) {
    SetYearDay(year, dayOfYear, hour, minute, second);
}
CORVTime::CORVTime(int year, double fraction, bool meanYear) { SetDecimalYear(year, fraction, meanYear); }
// Day 0 marks a time of day without a date; ResolveDayNear later fills in the day from its
// reference.
CORVTime::CORVTime(int hour, int minute, double second) : day_(0), seconds_(SecondsOfDay(hour, minute, second)) {}

CORVTime CORVTime::TodayNoonUtc() {
    CORVTime t;
    t.SetNowUtc();
    t.seconds_ = kHalfDay;
    return t;
}

// ---------------------------------------------------------------- setters

void CORVTime::Set(const MjdTime& record) {
    // An all-zero record stands for no time, so it becomes the default value and not midnight of
    // day 0.
    if (record.day == 0 && record.seconds == 0.0) {
        *this = CORVTime();
        return;
    }
    day_ = record.day;
    seconds_ = record.seconds;
}

// Stores the seconds unchanged and returns the day number; seconds outside the day do not alter
// that number.
std::int32_t CORVTime::Set(int year, int month, int day, double secondsOfDay) {
    day_ = MjdFromDate(year, month, day);
    seconds_ = secondsOfDay;
    return day_;
}

std::int32_t CORVTime::Set(int year, int month, int day, int hour, int minute, double second) {
    return Set(year, month, day, SecondsOfDay(hour, minute, second));
}

std::int32_t CORVTime::Set(const std::tm& tm) {
    // std::tm counts years from 1900 and months from 0. Its time-zone and daylight-saving
    // information is not looked at.
    return Set(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
               SecondsOfDay(tm.tm_hour, tm.tm_min, static_cast<double>(tm.tm_sec)));
}

std::int32_t CORVTime::SetYearDay(int year, int dayOfYear, int hour, int minute, double second) {
    // Day 1 is 1 January, and a day beyond the end of the year runs on into the next: day 366 of
    // 2023 is 1 January 2024.
    day_ = static_cast<std::int32_t>(static_cast<std::int64_t>(JanuaryZero(year)) + dayOfYear);
    seconds_ = SecondsOfDay(hour, minute, second);
    return day_;
}

// Inverse of GetDecimalYear when meanYear is the same in both calls. For 2000 and 0.5, x is 366 *
// 0.5 + 1 = 184, which is midnight at the start of 2 July; the part of x after the point becomes
// the seconds.
void CORVTime::SetDecimalYear(int year, double fraction, bool meanYear) {
    const double daysInYear = meanYear ? 365.2425 : 365.0 + (IsLeapYear(year) ? 1.0 : 0.0);
    const double x = daysInYear * fraction + 1.0;
    const double whole = std::trunc(x);
    day_ = static_cast<std::int32_t>(JanuaryZero(year) + TruncToInt64(whole));
    seconds_ = (x - whole) * kSecondsPerDay;
}

void CORVTime::SetDecimalYear(double decimalYear) {
    const double year = std::floor(decimalYear);
    SetDecimalYear(TruncToInt(year), decimalYear - year, false);
}

std::int32_t CORVTime::SetUnixSeconds(double unixSeconds) {
    // Rounding down, not towards zero, keeps the seconds positive before 1970: -1 becomes the
    // previous day with 86399 seconds.
    const double days = std::floor(unixSeconds / kSecondsPerDay);
    day_ = static_cast<std::int32_t>(TruncToInt64(days) + kUnixEpochMjd);
    seconds_ = unixSeconds - days * kSecondsPerDay;
    return day_;
}

// Counts from day 0 of the Modified Julian Day scale, as GetTotalSeconds does, not from the Unix
// epoch.
void CORVTime::SetTotalSeconds(double totalSeconds) {
    const double days = std::floor(totalSeconds / kSecondsPerDay);
    day_ = static_cast<std::int32_t>(TruncToInt64(days));
    seconds_ = totalSeconds - days * kSecondsPerDay;
}

void CORVTime::SetGps(const GpsWeekTime& gps) {
    // The all-zero structure means no time. The start of the GPS epoch itself can only be set
    // through the overload with separate week and seconds.
    if (gps.week == 0 && gps.seconds == 0.0) {
        *this = CORVTime();
        return;
    }
    SetGps(gps.week, gps.seconds);
}

void CORVTime::SetGps(std::int32_t week, double secondsOfWeek) {
    // With the GPS epoch at day 44244, this pair works out to day 0 and -1 second: 7 * -6320 - 4 +
    // 44244 = 0. It is mapped to the default value explicitly.
    if (week == -6320 && secondsOfWeek == -345601.0) {
        *this = CORVTime();
        return;
    }
    // Whole days in the seconds move the day, so seconds beyond one week are accepted. Truncation
    // and fmod both work towards zero, so negative seconds leave a negative remainder that only
    // Normalise removes.
    const std::int64_t day =
        7 * static_cast<std::int64_t>(week) + TruncToInt64(secondsOfWeek / kSecondsPerDay) + kGpsEpochMjd;
    day_ = static_cast<std::int32_t>(day);
    seconds_ = std::fmod(secondsOfWeek, kSecondsPerDay);
}

std::int32_t CORVTime::SetTimeOfDayNear(const CORVTime& reference, int hour, int minute, double second) {
    return SetSecondsOfDayNear(reference, SecondsOfDay(hour, minute, second));
}

// Starts on the reference's day and lets ResolveDayNear cross midnight if that is closer. With the
// reference at 86000 s and a time of 100 s, the difference is -85900 s, so the day moves on by one
// and 1 is returned.
std::int32_t CORVTime::SetSecondsOfDayNear(const CORVTime& reference, double secondsOfDay) {
    day_ = reference.day_;
    seconds_ = secondsOfDay;
    return ResolveDayNear(reference);
}

namespace {

void SetNowLocalTime(CORVTime& time) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    // The clock is cut, not rounded, to whole microseconds, as in SetUtcFromPosix. The stored pair
    // holds local wall time, and nothing in it tells it apart from UTC.
    const long micro = ts.tv_nsec / 1000;
    time.Set(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
             tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + static_cast<double>(micro) * 1e-6);
}

}  // namespace

// Day and seconds straight from the count, without gmtime_r, which takes
// the C library's time-zone lock: the framers stamp every datagram.
void CORVTime::SetUtcFromPosix(std::int64_t seconds, long nanoseconds) {
    const Orv::Platform::UnixDay split = Orv::Platform::SplitUnixDay(seconds);
    day_ = static_cast<std::int32_t>(split.day + kUnixEpochMjd);
    const long micro = nanoseconds / 1000;
    // The whole seconds are exact, so that this is the sum of hours,
    // minutes and seconds the calendar fields give.
    seconds_ = static_cast<double>(split.secondOfDay) + static_cast<double>(micro) * 1e-6;
}

void CORVTime::SetNowUtc() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    SetUtcFromPosix(ts.tv_sec, ts.tv_nsec);
}
void CORVTime::SetNowLocal() { SetNowLocalTime(*this); }

// Rounds the time of day down to a multiple of step: 3725.7 with a step of 60 gives 3720. Steps
// below one second count as one second.
void CORVTime::TruncateSeconds(double step) { seconds_ = seconds_ - std::fmod(seconds_, std::max(step, 1.0)); }

void CORVTime::AddHours(int hours) {
    // An invalid time stays as it is, since adding hours could otherwise turn it into one that
    // looks set.
    if (!IsValid() || hours == 0) return;
    seconds_ += hours * 3600.0;
    Normalise();
}

// Brings the seconds into the range from 0 up to, but not including, one day and carries the rest
// into the day: 90000 s becomes one day more and 3600 s, -1 s one day less and 86399 s. Infinite
// or NaN seconds are left alone, as no day can be derived from them.
void CORVTime::Normalise() {
    if (!std::isfinite(seconds_)) return;
    if (seconds_ < 0.0 || seconds_ >= kSecondsPerDay) {
        const double k = std::floor(seconds_ / kSecondsPerDay);
        day_ = static_cast<std::int32_t>(day_ + TruncToInt64(k));
        seconds_ -= k * kSecondsPerDay;
        // A tiny negative remainder can round up to a whole day.
        if (seconds_ >= kSecondsPerDay) {
            ++day_;
            seconds_ -= kSecondsPerDay;
        }
    }
}

// Moves the day, never the seconds, so that the time lies within half a day of the reference; a
// difference of exactly 12 hours stays. The result is the change from the day on entry, so a time
// that came in with day 0 returns its whole new day number.
std::int32_t CORVTime::ResolveDayNear(const CORVTime& reference) {
    const std::int32_t entryDay = day_;
    if (day_ == 0) day_ = reference.day_;
    const double ds = seconds_ - reference.seconds_;
    const std::int64_t dd = static_cast<std::int64_t>(day_) - reference.day_;
    const double diff = static_cast<double>(dd) * kSecondsPerDay + ds;
    // Two 32-bit days differ by less than 4e14 seconds, so only bad seconds can exceed this bound.
    // It also keeps StepsDown from looping on values too large for a day's step to register.
    if (!std::isfinite(diff) || std::fabs(diff) > 1.0e15) {
        // Nothing sensible to move to (garbage seconds); keep the day it has.
        return day_ - entryDay;
    }
    auto at = [&](std::int64_t shift) { return static_cast<double>(dd + shift) * kSecondsPerDay + ds; };
    std::int64_t shift = 0;
    if (diff > kHalfDay) {
        shift = -StepsDown([&](std::int64_t n) { return at(-n); }, diff, kHalfDay, kSecondsPerDay);
    } else if (diff < -kHalfDay) {
        // The difference is negated so that StepsDown again sees a value that falls with n.
        shift = StepsDown([&](std::int64_t n) { return -at(n); }, -diff, kHalfDay, kSecondsPerDay);
    }
    const std::int64_t newDay = static_cast<std::int64_t>(day_) + shift;
    if (!FitsInt32(newDay)) return day_ - entryDay;
    day_ = static_cast<std::int32_t>(newDay);
    return static_cast<std::int32_t>(static_cast<std::int64_t>(day_) - entryDay);
}

// Settles a week number that is off by whole cycles: week 1000 against a reference in week 2024 at
// the same second of the week moves by 1024. Day of week and time of day stay the same, and the
// result is the number of weeks moved, or 0 when nothing changed.
std::int32_t CORVTime::ResolveGpsWeekNear(const GpsWeekTime& reference) {
    if (!IsValid()) return 0;
    GpsWeekTime own;
    GetGps(own);
    const double ds = own.seconds - reference.seconds;
    const std::int64_t dw = static_cast<std::int64_t>(own.week) - reference.week;
    const double diff = static_cast<double>(dw) * kSecondsPerWeek + ds;
    if (!std::isfinite(diff) || std::fabs(diff) > 1.0e15) return 0;
    auto at = [&](std::int64_t shift) { return static_cast<double>(dw + shift) * kSecondsPerWeek + ds; };
    std::int64_t shift = 0;
    if (diff > kHalfWeek) {
        shift = -StepsDown([&](std::int64_t n) { return at(-n); }, diff, kHalfWeek, kSecondsPerWeek);
    } else if (diff < -kHalfWeek) {
        shift = StepsDown([&](std::int64_t n) { return -at(n); }, -diff, kHalfWeek, kSecondsPerWeek);
    }
    if (shift == 0) return 0;
    const std::int64_t week = static_cast<std::int64_t>(own.week) + shift;
    if (!FitsInt32(week)) return 0;
    SetGps(static_cast<std::int32_t>(week), own.seconds);
    return static_cast<std::int32_t>(shift);
}

std::int32_t CORVTime::ResolveGpsWeekNear(const CORVTime& reference) {
    GpsWeekTime ref;
    reference.GetGps(ref);
    return ResolveGpsWeekNear(ref);
}

// ---------------------------------------------------------------- getters

void CORVTime::GetMjdTime(MjdTime& record) const {
    record = MjdTime{};
    if (IsValid()) {
        record.day = day_;
        record.seconds = seconds_;
    }
}

// The division truncates, so a day before the GPS epoch gives negative seconds: the day just
// before it is week 0 with seconds from -86400 up.
void CORVTime::GetGps(GpsWeekTime& gps) const {
    gps = GpsWeekTime{};
    if (!IsValid()) return;
    const std::int64_t d = static_cast<std::int64_t>(day_) - kGpsEpochMjd;
    gps.week = static_cast<std::int32_t>(d / 7);
    gps.seconds = static_cast<double>(d % 7) * kSecondsPerDay + seconds_;
}

// These getters return 0.0 for an invalid time, which a valid time can also give; callers that
// must tell them apart need IsValid.
double CORVTime::GetMjd() const { return IsValid() ? day_ + seconds_ / kSecondsPerDay : 0.0; }
double CORVTime::GetTotalSeconds() const { return IsValid() ? day_ * kSecondsPerDay + seconds_ : 0.0; }
double CORVTime::GetTotalMinutes() const { return IsValid() ? day_ * 1440.0 + seconds_ / 60.0 : 0.0; }
double CORVTime::GetTotalHours() const { return IsValid() ? day_ * 24.0 + seconds_ / 3600.0 : 0.0; }

double CORVTime::GetUnixSeconds() const {
    return IsValid() ? (static_cast<double>(day_) - kUnixEpochMjd) * kSecondsPerDay + seconds_ : 0.0;
}

void CORVTime::GetDate(int& year, int& month, int& day) const {
    if (!IsValid()) {
        year = month = day = 0;
        return;
    }
    DateFromMjd(day_, year, month, day);
}

void CORVTime::GetDateTime(int& year, int& month, int& day, int& dayOfWeek, int& hour, int& minute,
                           double& second) const {
    if (!IsValid()) {
        year = month = day = dayOfWeek = hour = minute = 0;
        second = 0.0;
        return;
    }
    DateFromMjd(day_, year, month, day);
    // Sunday is 0: day 51544, 1 January 2000, gives 51547 mod 7 = 6, a Saturday.
    dayOfWeek = PositiveMod7(static_cast<std::int64_t>(day_) + 3);
    SplitSecondsOfDay(seconds_, hour, minute, second);
}

void CORVTime::GetDateTime(int& year, int& month, int& day, int& hour, int& minute, double& second) const {
    int dayOfWeek = 0;
    GetDateTime(year, month, day, dayOfWeek, hour, minute, second);
}

void CORVTime::GetDateTimeMs(int& year, int& month, int& day, int& dayOfWeek, int& hour, int& minute, int& second,
                             int& millisecond) const {
    year = month = day = dayOfWeek = hour = minute = second = millisecond = 0;
    if (!IsValid()) return;
    // Rounds the whole time of day to milliseconds before splitting it, so a carry reaches the
    // minutes, the hours and even the date.
    const double r = std::floor(seconds_ * 1000.0 + 0.5) * 0.001;
    // 86399.9996 s rounds up to a full day: the date and weekday are those of the next day, and
    // the time fields keep the zeros set above.
    if (r >= kSecondsPerDay) {
        DateFromMjd(static_cast<std::int32_t>(static_cast<std::int64_t>(day_) + 1), year, month, day);
        dayOfWeek = PositiveMod7(static_cast<std::int64_t>(day_) + 4);
        return;
    }
    DateFromMjd(day_, year, month, day);
    dayOfWeek = PositiveMod7(static_cast<std::int64_t>(day_) + 3);
    hour = TruncToInt(r / 3600.0);
    minute = TruncToInt((r - hour * 3600.0) / 60.0);
    const double g = r - hour * 3600.0 - minute * 60.0;
    const double whole = std::floor(g);
    second = TruncToInt(whole);
    millisecond = TruncToInt((g - whole) * 1000.0 + 0.5);
}

void CORVTime::GetTimeOfDay(int& hour, int& minute, double& second) const {
    if (!IsValid()) {
        hour = minute = 0;
        second = 0.0;
        return;
    }
    SplitSecondsOfDay(seconds_, hour, minute, second);
}

void CORVTime::GetTimeOfDayUs(int& hour, int& minute, int& second, int& microsecond) const {
    hour = minute = second = microsecond = 0;
    if (!IsValid()) return;
    double rest = 0.0;
    SplitSecondsOfDay(seconds_, hour, minute, rest);
    const double whole = std::floor(rest);
    second = TruncToInt(whole);
    // The cap stops rounding from producing 1000000 microseconds: a rest of 0.9999997 gives 999999
    // and does not carry into the second.
    const double f = std::min(rest - whole, 0.999999);
    microsecond = TruncToInt(f * 1000000.0 + 0.5);
}

std::tuple<int, int, int> CORVTime::GetDateTuple() const {
    int y = 0, m = 0, d = 0, h = 0, mi = 0;
    double s = 0.0;
    GetDateTime(y, m, d, h, mi, s);
    return {y, m, d};
}

std::tuple<int, int, double> CORVTime::GetTimeTuple() const {
    int y = 0, m = 0, d = 0, h = 0, mi = 0;
    double s = 0.0;
    GetDateTime(y, m, d, h, mi, s);
    return {h, mi, s};
}

std::tuple<int, int, int, int, int, double> CORVTime::GetDateTimeTuple() const {
    int y = 0, m = 0, d = 0, h = 0, mi = 0;
    double s = 0.0;
    GetDateTime(y, m, d, h, mi, s);
    return {y, m, d, h, mi, s};
}

int CORVTime::GetDayOfYear() const {
    if (!IsValid()) return 0;
    int y = 0, m = 0, d = 0;
    DateFromMjd(day_, y, m, d);
    // JanuaryZero is the day before 1 January, so the count starts at 1; 0 is left to mean an
    // invalid time.
    return static_cast<int>(static_cast<std::int64_t>(day_) - JanuaryZero(y));
}

int CORVTime::GetDaysInYear() const {
    if (!IsValid()) return 0;
    int y = 0, m = 0, d = 0;
    DateFromMjd(day_, y, m, d);
    return 365 + (IsLeapYear(y) ? 1 : 0);
}

int CORVTime::GetDaysInMonth() const {
    if (!IsValid()) return 0;
    int y = 0, m = 0, d = 0;
    DateFromMjd(day_, y, m, d);
    switch (m) {
        case 2: return 28 + (IsLeapYear(y) ? 1 : 0);
        case 4: case 6: case 9: case 11: return 30;
        case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
        default: return 0;
    }
}

double CORVTime::GetDecimalYear() const {
    if (!IsValid()) return 0.0;
    int year = 0;
    double fraction = 0.0;
    GetDecimalYear(year, fraction, false);
    return year + fraction;
}

// Midnight on 1 January gives fraction 0. With meanYear the divisor is the average Gregorian year,
// so the last day of a leap year can give slightly more than 1.
void CORVTime::GetDecimalYear(int& year, double& fraction, bool meanYear) const {
    year = 0;
    fraction = 0.0;
    if (!IsValid()) return;
    int m = 0, d = 0;
    DateFromMjd(day_, year, m, d);
    const double daysInYear = meanYear ? 365.2425 : 365.0 + (IsLeapYear(year) ? 1.0 : 0.0);
    fraction = (GetDayOfYear() - 1 + seconds_ / kSecondsPerDay) / daysInYear;
}

// ---------------------------------------------------------------- operators

double CORVTime::operator-(const CORVTime& other) const {
    // Days and seconds are subtracted separately. Two totals of about 5e9 seconds would each be
    // rounded to roughly a microsecond before the subtraction.
    return static_cast<double>(static_cast<std::int64_t>(day_) - other.day_) * kSecondsPerDay +
           (seconds_ - other.seconds_);
}

CORVTime CORVTime::operator+(double seconds) const {
    CORVTime t(*this);
    t += seconds;
    return t;
}

CORVTime CORVTime::operator-(double seconds) const {
    CORVTime t(*this);
    t -= seconds;
    return t;
}

// Normalises at once, so the sum may cross midnight in either direction. It does not test for
// validity, and it returns a copy, not a reference.
CORVTime CORVTime::operator+=(double seconds) {
    seconds_ += seconds;
    Normalise();
    return *this;
}

CORVTime CORVTime::operator-=(double seconds) {
    seconds_ -= seconds;
    Normalise();
    return *this;
}

// Two invalid times do not compare as equal: an invalid left side gives -999 whatever the right
// side is. The day decides first, so both sides must be normalised; day 10 with 86400 s would sort
// before day 11 with 0 s, although they are the same instant.
int CORVTime::Compare(const CORVTime& other) const {
    if (!IsValid()) return -999;
    if (!other.IsValid()) return 1;
    if (day_ != other.day_) return day_ < other.day_ ? -1 : 1;
    if (seconds_ != other.seconds_) return seconds_ < other.seconds_ ? -1 : 1;
    return 0;
}

// ---------------------------------------------------------------- text forms

std::string CORVTime::ToTimeOfDayString(int precision, char separator) const {
    if (!IsValid()) return "Invalid";
    std::string text;
    // Up to three digits come from the time rounded to milliseconds, so 23:59:59.9996 prints as
    // 00:00:00 with no sign of the day change. For one or two digits, the rounded milliseconds are
    // then cut: 567 gives .5 or .56.
    if (precision <= 3) {
        int y = 0, mo = 0, d = 0, dow = 0, h = 0, mi = 0, s = 0, ms = 0;
        GetDateTimeMs(y, mo, d, dow, h, mi, s, ms);
        switch (precision) {
            case 1: text = Printf("%02d:%02d:%02d.%01d", h, mi, s, ms / 100); break;
            case 2: text = Printf("%02d:%02d:%02d.%02d", h, mi, s, ms / 10); break;
            case 3: text = Printf("%02d:%02d:%02d.%03d", h, mi, s, ms); break;
            default: text = Printf("%02d:%02d:%02d", h, mi, s); break;
        }
    } else {
        int h = 0, mi = 0, s = 0, us = 0;
        GetTimeOfDayUs(h, mi, s, us);
        text = Printf("%02d:%02d:%02d.%06d", h, mi, s, us);
        // The text up to and including the point takes 9 characters, so precision 4 keeps 13 of
        // them, as in 12:34:56.1234. Above 6, the six microsecond digits are all there is.
        const std::size_t keep = 9u + static_cast<std::size_t>(precision);
        if (text.size() > keep) text.resize(keep);
    }
    // A null separator removes the colons, giving a form like 123456.789.
    if (separator == '\0') {
        text.erase(std::remove(text.begin(), text.end(), ':'), text.end());
    } else if (separator != ':') {
        std::replace(text.begin(), text.end(), ':', separator);
    }
    return text;
}

std::string CORVTime::ToMjdString(int precision) const {
    if (!IsValid()) return "Invalid";
    const int digits = std::clamp(precision, 0, 17);
    // The width of 5 covers the whole seconds text, point and decimals included: day 51544 with 42
    // s and precision 0 gives "51544 00042".
    return Printf("%05d %05.*f", day_, digits, seconds_);
}

// ---------------------------------------------------------------- serialisation

void CORVTime::serialize_to(Orv::IArchive& archive, int /*flags*/) const {
    // serialize_from must read the same fields in this order. The pair is written as it stands,
    // without normalising, so an unset time also survives the round trip.
    archive.WriteInt32(kSerialVersion);
    archive.WriteInt32(day_);
    archive.WriteDouble(seconds_);
}

void CORVTime::serialize_from(Orv::IArchive& archive) {
    std::int32_t version = 0;
    archive.ReadInt32(version);
    if (version != kSerialVersion) archive.Error(Orv::kArchiveErrorCode, "OrvTime");
    std::int32_t day = 0;
    double seconds = 0.0;
    archive.ReadInt32(day);
    archive.ReadDouble(seconds);
    // The members are assigned only after all the reads, so an archive call that throws leaves the
    // object as it was.
    day_ = day;
    seconds_ = seconds;
}
