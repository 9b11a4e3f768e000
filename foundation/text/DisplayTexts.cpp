/*
 * Turns numbers, byte counts, dates, angles and distances into 8-bit display strings. The public
 * functions pick the unit, parts or precision and hand the printing to a few private helpers: the
 * locale services give dates, picture times and grouped sizes, while the printf forms build the
 * rest. Values that would be undefined or unreadable when printed (NaN, infinities, seconds or
 * minutes that round up) are dealt with before the final format call. A zero or null date or time
 * becomes a fixed text, whereas FormatTimeSpan throws on fields out of range. The one thing kept
 * between calls is the symbol table inside FormatBearing.
 */
#include "foundation/text/DisplayTexts.h"

#include <array>
#include <cmath>
#include <ctime>
#include <limits>
#include <stdexcept>

#include "foundation/text/StringUtils.h"
#include "foundation/text/TextParsers.h"
#include "foundation/text/TextParsing.h"
#include "platform/locale/Locale.h"
#include "platform/resources/ProductResources.h"

namespace {

namespace Locale = Orv::Platform;

// Works on its own copy and strips blanks and the control characters 0x09 to 0x0D. Bytes from 0x80
// up match neither test, whether char is signed or not, so accented endings survive.
std::string TrimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || (s.back() >= '\t' && s.back() <= '\r'))) s.pop_back();
    return s;
}

// Whole part of a double as an int, saturated, 0 for NaN.
int WholeInt(double v) {
    // NaN compares false with every bound, so it needs its own test before the two limits.
    if (std::isnan(v)) return 0;
    // Both limits are tested before the cast, because converting a double outside the int range is
    // undefined behaviour. In between, the cast cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

std::string ShortDate(const SYSTEMTIME& t) {
    std::string out;
    Locale::GetDateFormat(Locale::DATE_SHORTDATE, t, nullptr, out);
    return TrimRight(out);
}

std::string PictureTime(const SYSTEMTIME& t) {
    std::string out;
    Locale::GetTimeFormat(0, t, "HH:mm:ss", out);
    return TrimRight(out);
}

std::string FractionTime(const SYSTEMTIME& t, int fraction) {
    switch (fraction) {
        case 0: return Orv::printf_to_string("%02d:%02d:%02d", t.wHour, t.wMinute, t.wSecond);
        case 1: return Orv::printf_to_string("%02d:%02d:%02d.%01d", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds / 100);
        case 2: return Orv::printf_to_string("%02d:%02d:%02d.%02d", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds / 10);
        case 3: return Orv::printf_to_string("%02d:%02d:%02d.%03d", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
        default: return std::string();
    }
}

// Only year, month and day count here. A null pointer also answers true, so callers may
// dereference the time once this has returned false.
bool DateIsZero(const SYSTEMTIME* t) { return t == nullptr || (t->wYear == 0 && t->wMonth == 0 && t->wDay == 0); }
// Milliseconds are not looked at, so any instant within the first second of the day counts as
// zero.
bool TimeIsZero(const SYSTEMTIME* t) { return t == nullptr || (t->wHour == 0 && t->wMinute == 0 && t->wSecond == 0); }

const char* const kUnits[] = {"KB", "MB", "GB"};

// Kilobytes stepped up to MB and GB while at least 1024.
std::string ScaledKilobytes(double kb) {
    int unit = 0;
    // The bound on unit keeps the index inside kUnits, so sizes of 1024 GB and more stay in GB.
    // 1536 KB is divided once and prints as "1.5MB".
    while (kb >= 1024.0 && unit < 2) {
        kb /= 1024.0;
        ++unit;
    }
    return Orv::printf_to_string("%.1lf", kb) + kUnits[unit];
}

// Rounds up to whole kilobytes, lets the locale group the digits and then cuts off the decimals
// the locale added. With a value of 1233.4 the plain text is "1234.000000"; a locale that returns
// "1,234.00" ends as "1,234KB".
std::string GroupedKilobytes(double kb) {
    const std::string plain = Orv::printf_to_string("%lf", std::ceil(kb));
    std::string grouped;
    // When the locale service fails, the same rounded number is printed without grouping.
    if (!Locale::GetNumberFormat(plain, grouped)) return Orv::printf_to_string("%.0lf", std::ceil(kb)) + "KB";
    std::string separator;
    if (Locale::GetLocaleInfo(Locale::LocaleInfo::DecimalSeparator, separator) && !separator.empty()) {
        // The search runs from the end because the decimal separator follows all the grouped
        // digits. If it is not found, the text has no decimals to cut.
        const std::size_t at = grouped.rfind(separator);
        if (at != std::string::npos) grouped.erase(at);
    }
    return grouped + "KB";
}

bool IsWindows1252Language(std::uint16_t languageId) {
    // Only the low byte, the primary language, decides. 0x0409 and 0x0809 differ in the high byte
    // alone and so give the same answer.
    switch (languageId & 0xFF) {
        case 0x06: case 0x07: case 0x09: case 0x0A: case 0x0B:
        case 0x0C: case 0x10: case 0x13: case 0x16: case 0x1D: return true;
        default: return false;
    }
}

// Seconds since 1970 of a local calendar time, daylight saving by the C library.
long long LocalSeconds(const SYSTEMTIME& t, const char* which) {
    // This return comes before the range checks, so an all-zero time counts as the instant 0
    // instead of throwing for its month 0.
    if (t.wYear < 1900) return 0;
    const auto fail = [which](const char* field) {
        throw std::invalid_argument(std::string("FormatTimeSpan: ") + which + " time has " + field + " out of range");
    };
    if (t.wYear < 1970) fail("a year before 1970");
    if (t.wMonth < 1 || t.wMonth > 12) fail("the month");
    // The check does not know the length of the month. mktime normalises the date, so 31 April is
    // counted as 1 May.
    if (t.wDay < 1 || t.wDay > 31) fail("the day");
    if (t.wHour > 23) fail("the hour");
    if (t.wMinute > 59) fail("the minute");
    if (t.wSecond > 59) fail("the second");
    std::tm tm{};
    tm.tm_year = t.wYear - 1900;
    tm.tm_mon = t.wMonth - 1;
    tm.tm_mday = t.wDay;
    tm.tm_hour = t.wHour;
    tm.tm_min = t.wMinute;
    tm.tm_sec = t.wSecond;
    // A negative value makes mktime work out whether daylight saving applies on that date. With 0,
    // summer times would be taken as standard time and come out shifted.
    tm.tm_isdst = -1;
    const std::time_t s = std::mktime(&tm);
    if (s == static_cast<std::time_t>(-1)) fail("a date the calendar conversion refuses");
    return static_cast<long long>(s);
}

// Prints minutes (or seconds) to the decimals; true when that text would
// read 60, so that the caller carries into the next unit.
bool PrintsAsSixty(double value, int decimals) {
    // Prints and reads back rather than comparing the number, so the answer follows the very
    // rounding the final text will have. With 2 decimals 59.996 prints as "60.00" and is true,
    // 59.994 prints as "59.99" and is false.
    return Orv::classic_strtod(Orv::printf_to_string("%.*f", decimals, value).c_str(), nullptr) >= 60.0;
}

// Splits the absolute angle into whole degrees and minutes and shows the sign only as a letter.
// For -4.5 with 2 decimals, "%03d", 'W' and 'E', that is 4 degrees and 30 minutes, printed as "004
// 30.00 W". degreeFormat becomes part of the printf format and must consume exactly one int.
std::string FormatDegreesMinutes(double angle, int decimals, const char* degreeFormat, char negative, char positive) {
    const int d = decimals > 0 ? decimals : 0;
    // The width covers two digits, the point and the decimals: 5 for 2 decimals, as in "07.50".
    // Without decimals there is no point either, so 2 is enough.
    const int width = decimals > 0 ? decimals + 3 : 2;
    const double a = std::fabs(angle);
    const double whole = std::floor(a);
    int degrees = WholeInt(whole);
    // For an infinite angle the subtraction would give NaN, and beyond the int range the degrees
    // are saturated, so the minutes are set to zero in both cases.
    double minutes = std::isfinite(a) && whole < 2147483647.0 ? (a - whole) * 60.0 : 0.0;
    // Without the carry 10.99999 would print as "10 60.00"; with it the text is "11 00.00". The
    // inner test keeps saturated degrees from overflowing.
    if (PrintsAsSixty(minutes, d)) {
        minutes = 0.0;
        if (degrees < std::numeric_limits<int>::max()) ++degrees;
    }
    const std::string format = std::string(degreeFormat) + " %0*.*lf %c";
    return Orv::printf_to_string(format.c_str(), degrees, width, d, minutes, angle < 0.0 ? negative : positive);
}

}  // namespace

std::string LoadResourceText(unsigned id) {
    return Orv::Platform::HasResourceString(id) ? Orv::Platform::LoadResourceString(id) : std::string();
}

std::string FormatWithDetail(const std::string& text, const char* detail) {
    if (detail == nullptr) return text;
    return text + " (" + detail + ")";
}

char GetUserDecimalSeparator() {
    std::string separator;
    if (Locale::GetLocaleInfo(Locale::LocaleInfo::DecimalSeparator, separator) && !separator.empty())
        return separator[0];
    return '.';
}

std::string GetLanguageSymbol(std::uint16_t languageId, int index) {
    // The two tables run in parallel and must keep the same order and length, since one index
    // serves both. FormatBearing relies on the degree sign standing at index 3.
    static const char* const kBytes[] = {"\xA6", "\xA9", "\xAE", "\xB0", "\xB1", "\xDF",
                                         "\xDC", "\xFC", "\xD6", "\xF6", "\xB2"};
    static const char* const kSubstitutes[] = {"|", "(c)", "(r)", "deg", "+/-", "B", "UE", "ue", "OE", "oe", "2"};
    if (index < 0 || index > 10) return std::string();
    return IsWindows1252Language(languageId) ? kBytes[index] : kSubstitutes[index];
}

std::string FormatSizeKB(std::uint32_t bytes, bool scale) { return FormatSizeKB64(bytes, scale); }

std::string FormatSizeKB64(std::uint64_t bytes, bool scale) {
    const double kb = static_cast<double>(bytes) / 1024.0;
    return scale ? ScaledKilobytes(kb) : GroupedKilobytes(kb);
}

std::string FormatByteCount(double bytes) {
    if (bytes >= 1024.0) {
        double value = bytes / 1024.0;
        int unit = 0;
        while (value >= 1024.0 && unit < 2) {
            value /= 1024.0;
            ++unit;
        }
        return Orv::printf_to_string("%.1lf %s", value, kUnits[unit]);
    }
    // Negative counts and NaN end here as well. WholeInt cuts off any fraction and turns NaN into
    // 0.
    return Orv::printf_to_string("%d bytes", WholeInt(bytes));
}

std::string FormatMemorySize(std::int32_t bytes) {
    // The comparison is strict, so exactly 1048576 bytes still prints as "1024.00 KB" and one byte
    // more as "1.00 MB". Negative values fall through to the last line.
    if (bytes > 1048576) return Orv::printf_to_string("%.2f %s", bytes / 1048576.0, "MB");
    if (bytes >= 1024) return Orv::printf_to_string("%.2f %s", bytes / 1024.0, "KB");
    return Orv::printf_to_string("%.2f %s", static_cast<double>(bytes), "B");
}

std::string FormatLocaleDateTime(const SYSTEMTIME* time, bool withTime) {
    // This test must stay first, as it also catches the null pointer that the next line would
    // dereference.
    if (DateIsZero(time)) return "00:00:00";
    std::string text = ShortDate(*time);
    if (withTime) text += " " + PictureTime(*time);
    return text;
}

std::string FormatLocaleDateFractionTime(const SYSTEMTIME* time, int fraction, bool withTime) {
    if (DateIsZero(time)) return "00:00:00";
    std::string text = ShortDate(*time);
    if (withTime) text += " " + FractionTime(*time, fraction);
    return text;
}

std::string FormatLocaleTimeDate(const SYSTEMTIME* time, bool withDate) {
    if (TimeIsZero(time)) return "00:00:00";
    std::string text = PictureTime(*time);
    if (withDate) text += " " + ShortDate(*time);
    return text;
}

std::string FormatFractionTimeLocaleDate(const SYSTEMTIME* time, int fraction, bool withDate) {
    if (TimeIsZero(time)) return "00:00:00";
    std::string text = FractionTime(*time, fraction);
    if (withDate) text += " " + ShortDate(*time);
    return text;
}

std::string FormatCurrentTime(bool utc, int digits) {
    // The clock is read once, so hours, seconds and fraction belong to the same instant.
    const SYSTEMTIME now = utc ? Orv::Platform::GetSystemTime() : Orv::Platform::GetLocalTime();
    if (digits <= 0) return Orv::printf_to_string("%02d:%02d:%02d", now.wHour, now.wMinute, now.wSecond);
    if (digits > 3) digits = 3;
    // The divisor has to match the digits printed. 45 ms with 2 digits gives 4, which the zero
    // padding turns into ".04".
    const int fraction = digits == 1 ? now.wMilliseconds / 100 : digits == 2 ? now.wMilliseconds / 10 : now.wMilliseconds;
    return Orv::printf_to_string("%02d:%02d:%02d.%0*d", now.wHour, now.wMinute, now.wSecond, digits, fraction);
}

std::string FormatCurrentLocaleDate(bool utc) {
    const SYSTEMTIME now = utc ? Orv::Platform::GetSystemTime() : Orv::Platform::GetLocalTime();
    return FormatLocaleDateTime(&now, false);
}

std::string FormatIsoTimestamp(const SYSTEMTIME& t, int part, int zoneHours) {
    const std::string date = Orv::printf_to_string("%04d-%02d-%02d", t.wYear, t.wMonth, t.wDay);
    // The width 3 of the zone includes its sign, so 1 prints as "+01:00" and -5 as "-05:00". The
    // zone is only appended; the time itself is not shifted by it.
    const std::string time = Orv::printf_to_string("%02d:%02d:%02d.%03d%+03d:00", t.wHour, t.wMinute, t.wSecond,
                                                   t.wMilliseconds, zoneHours);
    switch (part) {
        case 0: return date + "T" + time;
        case 1: return date;
        case 2: return time;
        default: return std::string();
    }
}

std::string FormatTimeSpan(const SYSTEMTIME& start, const SYSTEMTIME& end, int style) {
    // The difference is taken between instants, not calendar fields. Midnight to midnight across a
    // daylight saving change therefore gives 23 or 25 hours where the clock moves by one.
    const long long span = LocalSeconds(end, "the end") - LocalSeconds(start, "the start");
    // The parts are split from the absolute value and the sign is printed once in front, so no
    // part can turn negative. 93784 seconds give 1 day, 2 hours, 3 minutes and 4 seconds.
    long long rest = span < 0 ? -span : span;
    const long long days = rest / 86400;
    rest %= 86400;
    const int hours = static_cast<int>(rest / 3600);
    rest %= 3600;
    const int minutes = static_cast<int>(rest / 60);
    const int seconds = static_cast<int>(rest % 60);

    // One row of printf pieces for each style. The noHours and noMinutes texts stand in when that
    // part is zero, which lets a style drop the part or keep a placeholder; days have none and are
    // left out at zero.
    struct Style {
        const char* days;
        const char* hours;
        const char* noHours;
        const char* minutes;
        const char* noMinutes;
        const char* seconds;
    };
    static const Style kStyles[] = {
        {"%lld d ", "%02dh", "00h", "%02d'", "00'", "%02d\""},
        {"%lldd ", "%dh ", "0h ", "%d' ", "0' ", "%d\""},
        {"%lldd ", "%dh ", "0h ", "%dm ", "0m ", "%ds"},
        {"%lld day ", "%dhr ", "", "%dmin ", "0min ", "%dsec"},
        {"%lld d ", "%02d:", "00:", "%02d:", "00:", "%02d"},
    };
    // Styles 1 to 4 use rows 0 to 3, and any other number, 0 and negatives included, uses the last
    // row.
    const Style& s = kStyles[style >= 1 && style <= 4 ? style - 1 : 4];
    std::string text = span < 0 ? "-" : "";
    if (days > 0) text += Orv::printf_to_string(s.days, days);
    text += hours > 0 ? Orv::printf_to_string(s.hours, hours) : std::string(s.noHours);
    text += minutes > 0 ? Orv::printf_to_string(s.minutes, minutes) : std::string(s.noMinutes);
    text += Orv::printf_to_string(s.seconds, seconds);
    return text;
}

// Picks enough decimals for the first significant digit to show: 0.05 gets 2 and 0.0005 gets 4.
// The scale stops at 6, so values below 0.000001 may still print as zeros. NaN fails each
// comparison and gets 0.
int GetAutoDecimals(double value) {
    if (value == 0.0) return 1;
    const double a = std::fabs(value);
    if (a < 0.00001) return 6;
    if (a < 0.0001) return 5;
    if (a < 0.001) return 4;
    if (a < 0.01) return 3;
    if (a < 0.1) return 2;
    if (a < 1.0) return 1;
    return 0;
}

std::string FormatDistance(double nauticalMiles, int decimals, int unit) {
    // The automatic precision comes from the nautical miles, before any conversion. 0.5 NM with
    // unit 3 gets 1 decimal and prints as "926.0 m".
    const int d = decimals == -1 ? GetAutoDecimals(nauticalMiles) : decimals;
    // 0.54 NM is about 1000 m, so the automatic unit changes from metres to miles near one
    // kilometre.
    if (unit == 3) unit = nauticalMiles < 0.54 ? 1 : 0;
    switch (unit) {
        case 0: return Orv::printf_to_string("%.*lf NM", d, nauticalMiles);
        case 1: return Orv::printf_to_string("%.*lf m", d, nauticalMiles * 1852.0);
        case 2: return Orv::printf_to_string("%.*lf km", d, nauticalMiles * 1.852);
        default: return std::string();
    }
}

std::string FormatValueWithUnit(double value, int decimals, const std::string& unitText) {
    const int d = decimals == -1 ? GetAutoDecimals(value) : decimals;
    return Orv::printf_to_string("%.*lf %s", d, value, unitText.c_str());
}

std::string FormatBearing(double angle, int decimals) {
    // Filled on the first call and kept for the life of the process, so a later change of the
    // system language has no effect on it.
    static const std::array<std::string, 11> symbols = [] {
        std::array<std::string, 11> table;
        const std::uint16_t language = Orv::Platform::GetSystemDefaultLangID();
        for (int i = 0; i < 11; ++i) table[i] = GetLanguageSymbol(language, i);
        return table;
    }();
    // Infinity must skip the folding, because subtracting 360 leaves it infinite and the loops
    // would not end. fmod keeps the sign, so -30 stays -30 and the last loop makes it 330; 725
    // becomes 5.
    if (std::isfinite(angle)) {
        // An exact remainder first: stepping by 360 never ends for a huge angle.
        if (angle >= 360.0 || angle < 0.0) angle = std::fmod(angle, 360.0);
        while (angle >= 360.0) angle -= 360.0;
        while (angle < 0.0) angle += 360.0;
    }
    return Orv::printf_to_string("%.*lf%s", decimals, angle, symbols[3].c_str());
}

std::string FormatLatitudeDM(double latitude, int decimals) {
    return FormatDegreesMinutes(latitude, decimals, "%02d", 'S', 'N');
}

std::string FormatLongitudeDM(double longitude, int decimals) {
    return FormatDegreesMinutes(longitude, decimals, "%03d", 'W', 'E');
}

std::string FormatPositionDM(double latitude, double longitude, int decimals) {
    return FormatLatitudeDM(latitude, decimals) + "  " + FormatLongitudeDM(longitude, decimals);
}

std::string FormatDmsSemicolon(double angle, int decimals, bool isLatitude) {
    return Orv::format_dms_text(angle, decimals, isLatitude);
}

// Finds the point, then moves the end back over zeros without passing the digits to keep. "1.500"
// with 1 digit stops at "1.5", while "2.000" with 0 digits loses the bare point too and becomes
// "2". If the text has fewer decimals than asked for, nothing is added.
void TrimTrailingZeros(std::string& text, int minDecimals) {
    const char user = GetUserDecimalSeparator();
    std::size_t point = text.find(user);
    if (point == std::string::npos) point = text.find('.');
    if (point == std::string::npos) return;
    const std::size_t keep = point + 1 + static_cast<std::size_t>(minDecimals > 0 ? minDecimals : 0);
    std::size_t end = text.size();
    while (end > keep && end > point + 1 && text[end - 1] == '0') --end;
    if (end == point + 1 && minDecimals <= 0) end = point;
    text.erase(end);
}

std::string FormatDoubleTrimmed(double value, int minDecimals) {
    std::string text = Orv::printf_to_string("%.10lf", value);
    TrimTrailingZeros(text, minDecimals);
    return text;
}

std::string FormatFloatTrimmed(float value, int minDecimals) {
    // Six decimals hide the noise of widening a float: 0.1f is about 0.1000000015 as a double,
    // prints as "0.100000" and ends as "0.1".
    std::string text = Orv::printf_to_string("%.6lf", static_cast<double>(value));
    TrimTrailingZeros(text, minDecimals);
    return text;
}

void RoundNumberText(std::string& text, int decimals) {
    if (!IsNumberText(text.c_str()) || decimals < 0 || text.find('.') == std::string::npos) return;
    // Single precision holds about seven digits, so longer numbers change here: 16777217 becomes
    // 16777216.
    const float value = static_cast<float>(Orv::classic_strtod(text.c_str(), nullptr));
    text = Orv::printf_to_string("%.*f", decimals, static_cast<double>(value));
}

std::string FormatBinary(std::uint32_t value) {
    if (value == 0) return "0";
    std::string text;
    // The lowest bit is taken first and each digit goes in front of the earlier ones: 5 builds
    // "1", "01", "101". Zero would leave the loop with an empty text, hence the return above.
    for (; value != 0; value >>= 1) text.insert(text.begin(), static_cast<char>('0' + (value & 1u)));
    return text;
}

std::string FormatChainage(double value, int decimals) {
    const int d = decimals > 0 ? decimals : 0;
    const int width = decimals > 0 ? decimals + 3 : 2;
    // Cuts toward zero, so that the absolute values below fit together for negative input too.
    // 1.2345 gives n = 12 and r = 1234.5 - 1200 = 34.5; -1.2345 gives "-12-34.50".
    const int n = WholeInt(std::trunc(value * 10.0));
    const double r = std::fabs(value) * 1000.0 - std::fabs(static_cast<double>(n)) * 100.0;
    // The sign character comes from the value, not from n, so -0.05 still shows its sign as
    // "0-50.00" although n is 0.
    return Orv::printf_to_string("%d%c%0*.*lf", n, value < 0.0 ? '-' : '+', width, d, r);
}
