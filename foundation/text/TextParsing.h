#pragma once
// Tolerant readers of dates, times of day and degree-minute-second angles
// typed by users or found in text files, and wildcard-to-regex translation.

#include <string>

class CORVTime;

namespace Orv {

// "24.12.2021", "2021-12-24", "1/2/3" (day first unless the first number is
// above 1000) or packed "241221" / "24122021"; two-digit years are 20xx.
// The time is 00:00:00 of that date; an empty text or a text without digits
// gives the default (invalid) time.
CORVTime parse_date(const std::string& text);
// "12:30:15.5" or packed "930", "0930", "123015", "123015.25"; the time is set
// from year 0, month 0, day 0 and the time read. An empty text or a text
// without a digit or point gives the default (invalid) time.
CORVTime parse_time_of_day(const std::string& text);
// The seconds of day of parse_time_of_day (-1 for the invalid time).
double parse_seconds_of_day(const std::string& text);

// Degrees, minutes and seconds as "%2d;%02d;%0*.*lf%c" with the hemisphere
// letter N/S (latitude) or E/W.
std::string format_dms_text(double degrees, int decimals, bool latitude);
// The first three numbers of the text as degrees, minutes, seconds; the first
// of "nNeEsSwW+-" in the text gives the sign.
double parse_dms_text(const std::string& text);

// A file wildcard ('*', '?') as regular-expression text, meant to match a
// whole text case-insensitively. An empty pattern matches everything.
std::string wildcard_to_regex(const std::string& pattern);

}  // namespace Orv
