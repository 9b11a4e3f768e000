#pragma once
// Free conversions joining CORVTime and MjdTime to the platform's time: the
// SYSTEMTIME record, the system clock, the local time zone (TZ and tzdata),
// GPS week time with leap seconds, the performance counter, and texts for
// logs and displays. Stateless; nothing here throws: invalid input gives the
// invalid or zero forms, "Invalid", or an empty text.
//
// A SYSTEMTIME whose year, month and day are all 0 carries no date. With a
// time of day it converts to day 0 and those seconds (a decoder time of day
// that ResolveDayNear / ResolveSystemTimeDay then places); all fields 0 is no
// time at all. Midnight without a date therefore cannot be expressed.

#include <cstdint>
#include <string>

#include "platform/SystemTime.h"

class CORVTime;
struct MjdTime;
struct GpsWeekTime;

// --- conversions
MjdTime SystemTimeToMjdTime(const SYSTEMTIME& time);
// A C time value broken down as local time; day 0, seconds -1 when that fails.
MjdTime TimeTToMjdTime(std::int64_t timeValue);
// All 16 bytes 0 for an invalid time, a time without a date, or one whose
// fields a SYSTEMTIME cannot hold.
SYSTEMTIME CORVTimeToSystemTime(const CORVTime& time);
MjdTime GpsToMjdTime(const GpsWeekTime& gps, double leapSeconds);
GpsWeekTime CORVTimeToGps(const CORVTime& time, double leapSeconds);
GpsWeekTime SystemTimeToGps(const SYSTEMTIME& time, double leapSeconds);
CORVTime GetUtcNow();
CORVTime GetLocalNow();
// Conversions with the process's current time zone (TZ); all-zero SYSTEMTIME
// (the invalid CORVTime) for what cannot be converted.
SYSTEMTIME UtcToLocal(const SYSTEMTIME& utc);
CORVTime UtcToLocal(const CORVTime& utc);
SYSTEMTIME LocalToUtc(const SYSTEMTIME& local);
CORVTime LocalToUtc(const CORVTime& local);
// Hours such that local = UTC + offset, now.
double UtcOffsetHours();
void GetDateTime(const CORVTime& time, int& year, int& month, int& day, int& hour, int& minute, double& second);

// --- partial times
void ResolveSystemTimeDay(SYSTEMTIME& time, const SYSTEMTIME& reference);
// A GPS seconds-of-week value sent without its week, placed in the week of
// `date` or the one before or after when the two straddle a week's end.
CORVTime TimeFromTimeOfWeek(const CORVTime& date, double secondsOfWeek, bool subtractLeap, double leapSeconds);
// The reference's date and hour with the time's minute, second and
// millisecond, moved by whole minutes to within a minute of the reference.
void ResolveMinuteNear(CORVTime& time, const CORVTime& reference);

// --- calendar helpers
CORVTime MidTime(const CORVTime& a, const CORVTime& b);
double AbsTimeDifference(const CORVTime& a, const CORVTime& b);
int DayOfYear(const SYSTEMTIME& time);
int DayOfYear(const CORVTime& time);
int DaysInYear(const CORVTime& time);
int DaysInMonth(const CORVTime& time);
bool IsLeapYear(const CORVTime& time);
double SystemDecimalYear();
double SystemDecimalYear(SYSTEMTIME& noonUtc, CORVTime& noonTime);
bool IsAfterUnixEpoch(const CORVTime& time);
// a - b counted from 1601-01-01; all zero when a is before b or either is
// not a valid calendar time.
SYSTEMTIME SystemTimeDifference(const SYSTEMTIME& a, const SYSTEMTIME& b);
// Seconds between two readings of the platform's performance counter
// (platform/PerformanceCounter.h), to 10 microseconds.
double ElapsedSeconds(std::int64_t start, std::int64_t end);

// --- text forms ("Invalid" for an invalid time unless said otherwise)
std::string FormatTime(const CORVTime& time, const std::string& format);
std::string FormatTimeOfDay(const CORVTime& time, int precision, char separator = ':');
std::string FormatTimeOfDay(const SYSTEMTIME& time, int precision, char separator = ':');
std::string FormatMjd(const CORVTime& time, int precision);
std::string FormatMjd(const SYSTEMTIME& time, int precision);
std::string FormatDateTime(const CORVTime& time, int precision, char separator = ':');
std::string FormatDateTime(const SYSTEMTIME& time, int precision, char separator = ':');
std::string FormatCompactDateTime(const CORVTime& time, bool withDate, bool withTime);
// Locale texts through platform/locale (empty when the locale call fails).
// An empty picture stands for none: the locale's own short date or time form.
std::string FormatLocaleDate(const CORVTime& time, const std::string& picture);
std::string FormatLocaleTime(const CORVTime& time, const std::string& picture);
std::string FormatLocaleDate(const CORVTime& time, unsigned flags);
std::string FormatLocaleTime(const CORVTime& time, unsigned flags);
std::string FormatLocaleDateTime(const CORVTime& time, unsigned dateFlags, unsigned timeFlags);
// "[-][N d ]HH:MM:SS.s"; never "Invalid".
std::string FormatDuration(double seconds, bool wholeSeconds);
// The locale's time picture, optionally without its seconds; empty on failure.
std::string LocaleTimeFormat(bool withoutSeconds);
std::string LocaleShortDateFormat();
