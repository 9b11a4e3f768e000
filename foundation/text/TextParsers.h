#pragma once
// Readers of values in texts typed by users or found in files: ISO 8601
// stamps, times of day, dates in three field orders and packed digit forms,
// latitudes and longitudes in degrees and minutes, signed degree-minute-second
// texts, hexadecimal numbers, number tests, the first number of a text and a
// guess of the delimiter of a line of numbers.
//
// Numbers are read in the classic locale ('.' as the decimal point) whatever
// the process locale is. Failure is a false result or zero fields; nothing
// throws, and no reader passes the end of its text. Null texts read as empty.

#include <cstdint>
#include <string>

#include "platform/SystemTime.h"

// "2024-01-31T12:34:56.789+05:30", the date alone ("2024-01-31", '-' at index
// 4) or the time alone ("12:34:56-03:00", ':' at index 2). Writes only the
// fields it reads (and a day of week of 0); the fraction is scaled by its
// digits (".5" is 500 ms), and the zone in hours goes to zoneHours when given.
bool ParseIsoTimestamp(const std::string& text, SYSTEMTIME& time, double* zoneHours);

// "h:mm[:ss[.f]]": the outputs are 0 first; false without a ':' at index 1 or later.
bool ParseTimeOfDay(const std::string& text, int& hours, int& minutes, int& seconds, int& fraction);

// Degrees, or degrees and minutes after a blank, with an optional hemisphere
// letter or '-' and ',' as a decimal point; false (value untouched) outside
// [-90, 90] or [-180, 360], for minutes of 60 or more, or when no number is read.
bool ParseLatitudeDM(const std::string& text, double& value);
bool ParseLongitudeDM(const std::string& text, double& value);

// The first three numbers as degrees, minutes and seconds; the first of
// "nNeEsSwW+-" in the text gives the sign.
double ParseSignedDms(const char* text);

// Dates as year-month-day, day-month-year and month-day-year, or their packed
// forms of 6 and 8 digits; years below 100 are 20xx. Zero fields for no digits.
SYSTEMTIME ParseDateYMD(const char* text);
SYSTEMTIME ParseDateDMY(const char* text);
SYSTEMTIME ParseDateMDY(const char* text);

// "12:34:56.789" or packed "930", "0930", "12345", "123456", "123456.5":
// hour, minute, second and millisecond (which may reach 1000 by rounding).
SYSTEMTIME ParseTimeText(const char* text);
double TimeTextToSeconds(const char* text);

// "yyyy.mm.dd[.ss]" split at '.'.
SYSTEMTIME ParseDottedDate(const std::string& text);

// Hexadecimal digits, unvalidated and wrapping at 32 bits; the first upper-cases.
std::uint32_t HexTextToInt(const std::string& text);
std::uint32_t HexTextToIntRaw(const std::string& text);

// A trimmed text of signs, digits and at most one '.', each sign at most once
// and only first; a sign or point alone passes.
bool IsNumberText(const char* text);
// A trimmed text of signs and digits only.
bool IsIntegerText(const char* text);
// The first number (a digit, or '-' before a digit) and its digits and points.
bool ExtractFirstNumber(const char* text, double& value);

// The most frequent character (1 to 127, lowest code on a tie) of a line once
// the user's decimal separator, digits and signs are removed; 0 and false
// when nothing is left.
bool GuessDelimiter(char& delimiter, const std::string& text);
