/*
 * Reads dates, times of day and angles from loosely formatted text, writes angles back as text and
 * turns file wildcards into regular expressions. The date and time readers look for the first
 * number and then take one of two paths: separated fields, picked up one after another by
 * next_number, or a packed digit run cut by its length. Their results are handed to CORVTime::Set
 * in one call. The angle functions and the wildcard translation stand alone, and no function keeps
 * state between calls.
 */
#include "foundation/text/TextParsing.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/time/OrvTime.h"
#include "foundation/text/StringUtils.h"

namespace Orv {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The next number read with `read` from the first character at or after p
// that `starts` accepts; 0 when there is none. p moves past what was read.
template <class T, class Starts, class Read>
T next_number(const char*& p, Starts starts, Read read)
{
    while (*p != '\0' && !starts(*p)) ++p;
    // Leaves p on the terminator, so further calls on the same text also give 0 and missing
    // trailing fields need no special case.
    if (*p == '\0') return T{};
    char* end = nullptr;
    const T v = read(p, &end);
    p = end;
    return v;
}

int next_int(const char*& p)
{
    // Reading begins on a digit, so a '-' before it acts as a separator and never as a sign.
    return next_number<int>(p, is_digit, [](const char* s, char** e) { return static_cast<int>(std::strtol(s, e, 10)); });
}

bool digit_or_point(char c) { return is_digit(c) || c == '.'; }

}  // namespace

CORVTime parse_date(const std::string& text)
{
    CORVTime result;
    const char* const s = text.c_str();
    const char* p = s;
    while (*p != '\0' && !is_digit(*p)) ++p;
    if (*p == '\0') return result;

    char* end = nullptr;
    const auto v = static_cast<std::uint16_t>(std::strtoul(p, &end, 10));
    int day = 0, month = 0, year = 0;
    if (*end == '\0') {
        const std::size_t digits = static_cast<std::size_t>(end - p);
        // A packed date is day first in both lengths: "241221" and "24122021" both give 24, 12 and
        // 2021 once the century is added. For another digit count the day and month stay 0.
        if (digits == 6) {
            if (std::sscanf(p, "%2d%2d%2d", &day, &month, &year) != 3) day = month = year = 0;
        } else if (digits == 8) {
            if (std::sscanf(p, "%2d%2d%4d", &day, &month, &year) != 3) day = month = year = 0;
        }
    } else {
        const char* q = end;
        // Each next_int call moves q past what it read, so the order of the two calls in each
        // branch is the order of the fields in the text.
        if (v <= 1000) {
            day = v;
            month = next_int(q);
            year = next_int(q);
        } else {
            year = v;
            month = next_int(q);
            day = next_int(q);
        }
    }
    // A missing year is 0 and becomes 2000 as well, so "24.12" is 24 December 2000.
    if (year < 100) year += 2000;
    result.Set(year, month, day, 0, 0, 0.0);
    return result;
}

CORVTime parse_time_of_day(const std::string& text)
{
    CORVTime result;
    const char* p = text.c_str();
    while (*p != '\0' && !digit_or_point(*p)) ++p;
    if (*p == '\0') return result;

    char* end = nullptr;
    int hours = static_cast<int>(std::strtol(p, &end, 10));
    int minutes = 0;
    int whole_seconds = 0;
    double seconds = 0.0;
    if (*end != '\0' && *end != '.') {
        const char* q = end;
        // Minutes and seconds share q, so the minutes must be read first.
        minutes = next_number<int>(q, digit_or_point,
                                   [](const char* s, char** e) { return static_cast<int>(std::strtol(s, e, 10)); });
        seconds = next_number<double>(q, digit_or_point, [](const char* s, char** e) {
            // classic_strtod reports its end through a const pointer, while next_number expects
            // the strtol form, so the end is passed on by a cast.
            const char* end = nullptr;
            const double v = classic_strtod(s, &end);
            *e = const_cast<char*>(end);
            return v;
        });
    } else {
        // The first strtol may have taken the whole run, such as 123015, as hours. It's cleared
        // before the columns are read again.
        hours = 0;
        switch (std::strlen(p)) {
        case 3: std::sscanf(p, "%1d%2d", &hours, &minutes); break;
        case 4: std::sscanf(p, "%2d%2d", &hours, &minutes); break;
        case 5: std::sscanf(p, "%1d%2d%2d", &hours, &minutes, &whole_seconds); break;
        case 6: std::sscanf(p, "%2d%2d%2d", &hours, &minutes, &whole_seconds); break;
        default: {
            int used = 0;
            // %n stores the count of characters consumed and is not included in sscanf's result,
            // hence the comparison with 2. For "123015.25" used is 4 and "15.25" is left for the
            // seconds.
            if (std::sscanf(p, "%2d%2d%n", &hours, &minutes, &used) == 2) seconds = classic_strtod(p + used, nullptr);
            break;
        }
        }
    }
    // Only the packed forms of 5 and 6 characters set whole_seconds; elsewhere it is 0 and this
    // line changes nothing.
    if (seconds == 0.0) seconds = whole_seconds;
    result.Set(0, 0, 0, hours, minutes, seconds);
    return result;
}

double parse_seconds_of_day(const std::string& text) { return parse_time_of_day(text).GetSeconds(); }

std::string format_dms_text(double degrees, int decimals, bool latitude)
{
    const char letter = degrees >= 0.0 ? (latitude ? 'N' : 'E') : (latitude ? 'S' : 'W');
    const double x = std::fabs(degrees);
    // Saturated, so that a garbage angle prints instead of overflowing the cast.
    const double whole = std::floor(x);
    int deg = whole < 2147483647.0 ? static_cast<int>(whole) : 2147483647;
    const double m = whole < 2147483647.0 ? (x - whole) * 60.0 : 0.0;
    int min = m >= 0.0 && m < 60.0 ? static_cast<int>(std::floor(m)) : 0;
    double sec = (m - min) * 60.0;

    const int p = decimals > 0 ? decimals : 0;
    const float half_unit = 0.5f * std::pow(10.0f, static_cast<float>(-p));
    // Carries when the seconds would round up to 60 in print. 12.9999999 with no decimals has 59
    // minutes and 59.99964 seconds, over the limit of 59.5, so the minutes become 60, the degrees
    // 13, and the text "13;00;00N".
    if (sec >= static_cast<double>(60.0f - half_unit)) {
        sec -= 60.0;
        ++min;
    }
    // The carry can't overflow deg: a saturated deg comes with zero minutes, and other values are
    // below 2147483647.
    if (min >= 60) {
        min -= 60;
        ++deg;
    }
    // A carried second is a hair below zero and would print as "-0.000".
    if (sec < 0.0) sec = 0.0;
    // The width holds two digits, the point and p decimals, so 7.5 seconds with two decimals print
    // as "07.50".
    const int width = p > 0 ? p + 3 : 2;
    return printf_to_string("%2d;%02d;%0*.*lf%c", deg, min, width, p, sec, letter);
}

double parse_dms_text(const std::string& text)
{
    double sign = 1.0;
    const std::size_t s = text.find_first_of("nNeEsSwW+-");
    if (s != std::string::npos) {
        const char c = text[s];
        sign = (c == 's' || c == 'S' || c == 'w' || c == 'W' || c == '-') ? -1.0 : 1.0;
    }
    // Each number from the next digit on, in the classic locale.
    double parts[3] = {0.0, 0.0, 0.0};
    const char* p = text.data();
    const char* const end = p + text.size();
    for (double& part : parts) {
        while (p < end && (*p < '0' || *p > '9')) ++p;
        if (p == end) break;
        const char* next = read_decimal(p, end, part);
        if (!next) {
            // Beyond a double's range: no number, and none of its digits
            // make the next part.
            next = p;
            while (next < end && ((*next >= '0' && *next <= '9') || *next == '.' || *next == 'e' || *next == 'E'))
                ++next;
        }
        // Moves on by at least one character, so the loop can't stall on the same digit.
        p = next > p ? next : p + 1;
    }
    // The sign applies to the whole sum: "12 30 36 S" gives 12 + 0.5 + 0.01 and so -12.51. Parts
    // not found count as 0.
    return (parts[0] + parts[1] / 60.0 + parts[2] / 3600.0) * sign;
}

std::string wildcard_to_regex(const std::string& pattern)
{
    std::string re = pattern.empty() ? std::string("*") : pattern;
    // Braces too, so that a name such as "a{1}" is not read as a repetition.
    static const char* const kSpecial[] = {"\\", "^", ".", "$", "|", "(", ")", "[", "]",
                                           "*", "+", "?", "/", "{", "}"};
    // The backslash has to come first in the list; later it would double the backslashes already
    // put before other characters.
    for (const char* c : kSpecial) replace_all(re, c, std::string("\\") + c);
    // Both wildcards were escaped above, so their escaped forms are what is replaced here:
    // "a?.txt" becomes "a\?\.txt" and then "a.\.txt". A real point stays escaped.
    replace_all(re, "\\?", ".");
    replace_all(re, "\\*", ".*");
    return re;
}

}  // namespace Orv
