#pragma once
// Display texts of values: byte counts, dates and times in the regional
// settings, durations, ISO 8601 stamps, distances, values with units,
// bearings, latitudes and longitudes, chainages and trimmed numbers.
//
// The texts are 8-bit ANSI (Windows-1252) strings: the degree sign of a
// bearing is the byte 0xB0 for the Windows-1252 languages; AnsiToUtf8 of
// foundation/text/Utf.h converts for callers that need UTF-8. Texts from the
// locale services follow the active profile of platform/locale/Locale.h; the
// printf forms always use '.' as the decimal point.

#include <cstdint>
#include <string>

#include "platform/SystemTime.h"

// The resource text of the running module, "" for an id it lacks.
std::string LoadResourceText(unsigned id);
// "text (detail)", or the text alone for a null detail.
std::string FormatWithDetail(const std::string& text, const char* detail);
// The first character of the user's decimal separator; '.' when unknown.
char GetUserDecimalSeparator();
// Index 0 to 10: broken bar, (c), (r), degree, plus-minus, sharp s, U and u
// with diaeresis, O and o with diaeresis, superscript two: single
// Windows-1252 bytes for the languages of that code page, ASCII substitutes
// for the others; "" for any other index.
std::string GetLanguageSymbol(std::uint16_t languageId, int index);

// "1.5MB" with scale; else the rounded-up kilobytes grouped by the locale, "1,234KB".
std::string FormatSizeKB(std::uint32_t bytes, bool scale);
std::string FormatSizeKB64(std::uint64_t bytes, bool scale);
// "1.0 KB", "512 bytes".
std::string FormatByteCount(double bytes);
// "1024.00 KB", "1.00 MB", "0.00 B".
std::string FormatMemorySize(std::int32_t bytes);

// Short date and "HH:mm:ss" time of the locale; "00:00:00" for a missing
// time or one whose date (or, time first, whose time of day) is all zero.
std::string FormatLocaleDateTime(const SYSTEMTIME* time, bool withTime);
// fraction 0 to 3 digits of the seconds; any other gives an empty time.
std::string FormatLocaleDateFractionTime(const SYSTEMTIME* time, int fraction, bool withTime);
std::string FormatLocaleTimeDate(const SYSTEMTIME* time, bool withDate);
std::string FormatFractionTimeLocaleDate(const SYSTEMTIME* time, int fraction, bool withDate);
// "hh:mm:ss" or with digits (at most 3) of a fraction, of the current time.
std::string FormatCurrentTime(bool utc, int digits);
std::string FormatCurrentLocaleDate(bool utc);

// part 0 "2024-01-31T12:34:56.789+01:00", 1 the date, 2 the time, else "".
std::string FormatIsoTimestamp(const SYSTEMTIME& time, int part, int zoneHours);

// The elapsed time from start to end, both local calendar times, in one of
// five styles (1 "1 d 02h03'04\"", 2 "1d 2h 3' 4\"", 3 "1d 2h 3m 4s",
// 4 "1 day 2hr 3min 4sec", other "1 d 02:03:04"); '-' in front of a negative
// span. Years below 1900 count as the instant 0; a year from 1900 to 1969 or
// a field out of range throws std::invalid_argument naming it.
std::string FormatTimeSpan(const SYSTEMTIME& start, const SYSTEMTIME& end, int style);

// Decimals for a value shown without a given precision.
int GetAutoDecimals(double value);
// unit 0 NM, 1 m, 2 km, 3 m below 0.54 NM else NM; decimals -1 automatic.
std::string FormatDistance(double nauticalMiles, int decimals, int unit);
std::string FormatValueWithUnit(double value, int decimals, const std::string& unitText);
// The angle in [0, 360) with the degree symbol of the system's language.
std::string FormatBearing(double angle, int decimals);

// "52 30.50 N", "004 30.50 W" and both with two blanks between; minutes that
// would print as 60 carry into the degrees.
std::string FormatLatitudeDM(double latitude, int decimals);
std::string FormatLongitudeDM(double longitude, int decimals);
std::string FormatPositionDM(double latitude, double longitude, int decimals);
// "53;00;00.0N": degrees, minutes and seconds with the seconds carried.
std::string FormatDmsSemicolon(double angle, int decimals, bool isLatitude);

// Trailing zeros after the user's decimal separator (or '.') removed, keeping
// at least minDecimals digits; a text without a point is left alone.
void TrimTrailingZeros(std::string& text, int minDecimals);
std::string FormatDoubleTrimmed(double value, int minDecimals);
std::string FormatFloatTrimmed(float value, int minDecimals);
// A number text with a '.' printed again with the decimals, through single precision.
void RoundNumberText(std::string& text, int decimals);
// Base 2 without leading zeros.
std::string FormatBinary(std::uint32_t value);
// Kilometres as hectometres and metres: 1.2345 with 2 decimals is "12+34.50".
std::string FormatChainage(double value, int decimals);
