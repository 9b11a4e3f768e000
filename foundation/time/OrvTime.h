#pragma once
// CORVTime: the time value of the whole system, a Modified Julian Day number
// (days since 1858-11-17) and the seconds of that day; seconds of -1 (or less)
// mark an invalid time. A time with day 0 and valid seconds is a time of day
// without a date, to be placed with ResolveDayNear.
//
// MjdTime and GpsWeekTime are the plain 16-byte records that shared-memory
// records carry. An invalid time is written there as all zero, and an
// all-zero record reads back as the invalid time (not 1858-11-17 00:00 or
// 1980-01-06 00:00), so that a never-filled record is never taken for a time.
//
// The free conversions to SYSTEMTIME, the clock, time zones, GPS with leap
// seconds and the text forms for logs and displays are in
// foundation/time/OrvTimeConversions.h, included at the end of this header.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <tuple>

#include "foundation/archive/Archive.h"

struct MjdTime {
    std::int32_t day = 0;       // Modified Julian Day
    std::int32_t padding = 0;   // always written as 0
    double seconds = 0.0;       // seconds of day; -1.0 when there is no time
};
static_assert(sizeof(MjdTime) == 16, "MjdTime is a 16-byte record");
static_assert(offsetof(MjdTime, day) == 0 && offsetof(MjdTime, seconds) == 8, "MjdTime layout");

struct GpsWeekTime {
    std::int32_t week = 0;      // weeks since 1980-01-06
    std::int32_t padding = 0;
    double seconds = 0.0;       // seconds of week
};
static_assert(sizeof(GpsWeekTime) == 16, "GpsWeekTime is a 16-byte record");
static_assert(offsetof(GpsWeekTime, week) == 0 && offsetof(GpsWeekTime, seconds) == 8, "GpsWeekTime layout");

class CORVTime : public Orv::ISerializable {
public:
    static constexpr double kSecondsPerDay = 86400.0;
    static constexpr double kSecondsPerWeek = 604800.0;
    static constexpr std::int32_t kUnixEpochMjd = 40587;   // 1970-01-01
    static constexpr std::int32_t kGpsEpochMjd = 44244;    // 1980-01-06
    static constexpr std::int32_t kSerialVersion = 1;

    CORVTime() = default;
    CORVTime(const CORVTime& other) = default;
    CORVTime& operator=(const CORVTime& other) = default;
    ~CORVTime() override = default;

    explicit CORVTime(const MjdTime& record);
    explicit CORVTime(const GpsWeekTime& gps);
    explicit CORVTime(double unixSeconds);
    explicit CORVTime(const std::tm& tm);
    CORVTime(int year, int month, int day, int hour, int minute, double second);
    CORVTime(int year, int dayOfYear, int hour, int minute, double second);
    CORVTime(int year, double fraction, bool meanYear);
    // A time of day without a date (day 0).
    CORVTime(int hour, int minute, double second);
    // "2002-01-20 23:59:59.000", "2002-01-20T23:59:59", "20020120T235959" or
    // a date alone ("2002-01-20", "2002/1/20" ...). A text that does not parse
    // throws the date-time library's exception (a std::exception).
    explicit CORVTime(const std::string& text);

    static CORVTime TodayNoonUtc();

    // --- raw members
    std::int32_t GetDay() const { return day_; }
    double GetSeconds() const { return seconds_; }
    bool IsValid() const { return seconds_ > -1.0; }

    // --- setters (none tests the validity of its input)
    void Set(const CORVTime& other) { *this = other; }
    void Set(const MjdTime& record);
    std::int32_t Set(int year, int month, int day, double secondsOfDay);
    std::int32_t Set(int year, int month, int day, int hour, int minute, double second);
    std::int32_t Set(const std::tm& tm);
    std::int32_t SetYearDay(int year, int dayOfYear, int hour, int minute, double second);
    void SetDecimalYear(int year, double fraction, bool meanYear);
    void SetDecimalYear(double decimalYear);
    std::int32_t SetUnixSeconds(double unixSeconds);
    void SetTotalSeconds(double totalSeconds);
    // An all-zero record is the invalid time.
    void SetGps(const GpsWeekTime& gps);
    // (-6320, -345601), the GPS form of the invalid time, gives the invalid time.
    void SetGps(std::int32_t week, double secondsOfWeek);
    std::int32_t SetTimeOfDayNear(const CORVTime& reference, int hour, int minute, double second);
    std::int32_t SetSecondsOfDayNear(const CORVTime& reference, double secondsOfDay);
    // The UTC time of a POSIX time (seconds since 1970 and the nanoseconds
    // of that second, taken to the microsecond), as SetNowUtc sets it from
    // the clock.
    void SetUtcFromPosix(std::int64_t seconds, long nanoseconds);
    void SetNowUtc();
    void SetNowLocal();
    void TruncateSeconds(double step);
    void AddHours(int hours);

    // Places the time within half a day of the reference (a time without a
    // date takes the reference's day first); returns the days moved.
    std::int32_t ResolveDayNear(const CORVTime& reference);
    // Places the time within half a week of the reference; returns the weeks
    // moved. An invalid time stays invalid.
    std::int32_t ResolveGpsWeekNear(const GpsWeekTime& reference);
    std::int32_t ResolveGpsWeekNear(const CORVTime& reference);

    // --- getters (zeros for an invalid time)
    void GetMjdTime(MjdTime& record) const;
    void GetGps(GpsWeekTime& gps) const;
    double GetMjd() const;
    double GetTotalSeconds() const;
    double GetTotalMinutes() const;
    double GetTotalHours() const;
    // (day - 40587) x 86400 + seconds; 0 for an invalid time.
    double GetUnixSeconds() const;
    void GetDate(int& year, int& month, int& day) const;
    void GetDateTime(int& year, int& month, int& day, int& dayOfWeek, int& hour, int& minute, double& second) const;
    void GetDateTime(int& year, int& month, int& day, int& hour, int& minute, double& second) const;
    // Rounded to the millisecond; 23:59:59.9996 gives the next day 00:00:00.000.
    void GetDateTimeMs(int& year, int& month, int& day, int& dayOfWeek, int& hour, int& minute, int& second,
                       int& millisecond) const;
    void GetTimeOfDay(int& hour, int& minute, double& second) const;
    void GetTimeOfDayUs(int& hour, int& minute, int& second, int& microsecond) const;
    std::tuple<int, int, int> GetDateTuple() const;
    std::tuple<int, int, double> GetTimeTuple() const;
    std::tuple<int, int, int, int, int, double> GetDateTimeTuple() const;
    int GetDayOfYear() const;
    int GetDaysInYear() const;
    int GetDaysInMonth() const;
    double GetDecimalYear() const;
    void GetDecimalYear(int& year, double& fraction, bool meanYear) const;

    // --- arithmetic and comparison (raw pair, no validity test)
    double operator-(const CORVTime& other) const;
    CORVTime operator+(double seconds) const;
    CORVTime operator-(double seconds) const;
    CORVTime operator+=(double seconds);
    CORVTime operator-=(double seconds);
    bool operator==(const CORVTime& other) const { return day_ == other.day_ && seconds_ == other.seconds_; }
    bool operator!=(const CORVTime& other) const { return !(*this == other); }
    bool operator<(const CORVTime& other) const { return (*this - other) < 0.0; }
    bool operator<=(const CORVTime& other) const { return (*this - other) <= 0.0; }
    bool operator>(const CORVTime& other) const { return (*this - other) > 0.0; }
    bool operator>=(const CORVTime& other) const { return (*this - other) >= 0.0; }
    // -999 when this time is invalid, 1 when only the other is, else -1/0/1.
    int Compare(const CORVTime& other) const;
    // Brings the seconds into [0, 86400), moving the day.
    void Normalise();

    // --- text forms ("Invalid" for an invalid time)
    // precision 0..3 digits from the millisecond rounding, above 3 from the
    // microsecond split cut to 9 + precision characters; separator 0 removes
    // the ':', any other character replaces it.
    std::string ToTimeOfDayString(int precision = 3, char separator = ':') const;
    std::string ToMjdString(int precision = 3) const;
    std::string ToSimpleString() const;            // 2002-Jan-20 23:59:59
    std::string ToIsoString() const;               // 20020120T235959
    std::string ToIsoExtendedString() const;       // 2002-01-20T23:59:59
    std::string ToTimeOfDaySimpleString() const;   // 23:59:59
    std::string Format(const std::string& format) const;   // strftime-style

    // --- serialisation under "OrvTime": int32 version 1, int32 day, double seconds
    void serialize_to(Orv::IArchive& archive, int flags) const override;
    void serialize_from(Orv::IArchive& archive) override;

private:
    std::int32_t day_ = 0;
    double seconds_ = -1.0;
};

// --- free helpers of the class
std::int32_t MjdFromDate(int year, int month, int day);
void DateFromMjd(std::int32_t mjd, int& year, int& month, int& day);
// MJD of the day before 1 January of the year.
std::int32_t JanuaryZero(int year);
double SecondsOfDay(int hour, int minute, double second);
void SplitSecondsOfDay(double seconds, int& hour, int& minute, double& second);
bool IsLeapYear(int year);
CORVTime NormaliseTime(CORVTime& time);
double CurrentDecimalYear();
// The current UTC date and time (not the day's noon) as a decimal year.
double GetUtcNowDecimalYear();
int CurrentUtcYear();

#include "foundation/time/OrvTimeConversions.h"
