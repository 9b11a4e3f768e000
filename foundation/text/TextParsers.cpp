/*
 * Reads dates, times, angles, hexadecimal numbers and first numbers out of plain text, and tests
 * or splits such text. Public functions are mostly thin fronts: the three date readers hand a
 * field order to ParseDate, the two angle readers hand their letters to ParseDegreesMinutes, and
 * TimeTextToSeconds adds up what ParseTimeText returns. Fields of a SYSTEMTIME are filled through
 * Field or FieldFromDouble, which saturate instead of wrapping. No state is kept between calls;
 * the one outside input is the user's decimal separator, which GuessDelimiter asks for.
 */
#include "foundation/text/TextParsers.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/text/StringUtils.h"
#include "foundation/text/TextFields.h"
#include "foundation/text/TextParsing.h"
#include "platform/locale/Locale.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The range '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return.
// Unlike isspace, this test depends on no locale and accepts negative char values.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Narrows the half-open range [b, e) from both ends. A text of blanks alone ends with b == e and
// gives an empty string.
std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// atoi of at most count characters at pos; 0 past the end of the text.
int AtoiAt(const std::string& s, std::size_t pos, std::size_t count) {
    // substr throws when pos is beyond the size, so short texts must be caught first. A count that
    // runs over the end is merely cut by substr.
    if (pos >= s.size()) return 0;
    return std::atoi(s.substr(pos, count).c_str());
}

double AtofAt(const std::string& s, std::size_t pos, std::size_t count) {
    if (pos >= s.size()) return 0.0;
    return Orv::classic_strtod(s.substr(pos, count).c_str(), nullptr);
}

// A whole number into a 16-bit field of the time record, saturated.
std::uint16_t Field(long long v) { return static_cast<std::uint16_t>(std::clamp<long long>(v, 0, 65535)); }
// The negated test sends NaN to 0 along with zero and negatives. The upper limit is checked before
// the cast because converting an out-of-range double to an integer is undefined.
std::uint16_t FieldFromDouble(double v) {
    if (!(v > 0.0)) return 0;
    return v >= 65535.0 ? 65535 : static_cast<std::uint16_t>(v);
}

// strtol from p, saturated to the int range; end past the digits read.
long long ReadLong(const char* p, const char** end) {
    char* e = nullptr;
    // strtoll already saturates at the 64-bit limits, so a digit run of any length arrives here as
    // a defined value and is then narrowed to the int range. When p stands on a '.', nothing is
    // read: the result is 0 and end equals p.
    const long long v = std::strtoll(p, &e, 10);
    *end = e;
    return std::clamp<long long>(v, INT_MIN, INT_MAX);
}

// Stops at the terminator when no digit is left, so callers must test for '\0' before they read a
// number.
const char* NextDigit(const char* p) {
    while (*p != '\0' && !IsDigit(*p)) ++p;
    return p;
}

const char* NextDigitOrPoint(const char* p) {
    while (*p != '\0' && !IsDigit(*p) && *p != '.') ++p;
    return p;
}

enum class DateOrder { YMD, DMY, MDY };

// Collects three numbers in text order first and gives them their meaning only in the final
// switch. Text after the first digit run means separated fields; a run that reaches the end means
// the packed form.
SYSTEMTIME ParseDate(const char* text, DateOrder order) {
    SYSTEMTIME t{};
    if (text == nullptr || *text == '\0') return t;
    const char* p = NextDigit(text);
    if (*p == '\0') return t;
    const char* end = nullptr;
    long long fields[3] = {ReadLong(p, &end), 0, 0};
    if (*end != '\0') {
        for (int i = 1; i < 3; ++i) {
            // Searching for a digit steps over '-' as a separator, so "2024-01-31" gives month 1
            // and not -1. Fields that are not found stay 0.
            const char* q = NextDigit(end);
            if (*q == '\0') break;
            fields[i] = ReadLong(q, &end);
        }
    } else {
        // Packed digits, read by their count.
        const std::size_t digits = static_cast<std::size_t>(end - p);
        const std::string packed(p, digits);
        int a = 0, b = 0, c = 0;
        const char* format = nullptr;
        // With six digits the year has two digits in each order, so one format serves all three.
        // With eight, the place of the four-digit year matters: "20240131" splits as 2024, 1, 31
        // for YMD, and "31012024" as 31, 1, 2024 for DMY.
        if (digits == 6) format = "%2d%2d%2d";
        else if (digits == 8) format = order == DateOrder::YMD ? "%4d%2d%2d" : "%2d%2d%4d";
        if (format && std::sscanf(packed.c_str(), format, &a, &b, &c) == 3) {
            fields[0] = a;
            fields[1] = b;
            fields[2] = c;
        } else {
            fields[0] = fields[1] = fields[2] = 0;
        }
    }
    long long year = 0, month = 0, day = 0;
    switch (order) {
        case DateOrder::YMD: year = fields[0], month = fields[1], day = fields[2]; break;
        case DateOrder::DMY: day = fields[0], month = fields[1], year = fields[2]; break;
        case DateOrder::MDY: month = fields[0], day = fields[1], year = fields[2]; break;
    }
    // Applies to a missing year as well: "31.12" read as DMY leaves the year at 0 and gives 31
    // December 2000.
    if (year < 100) year += 2000;
    t.wYear = Field(year);
    t.wMonth = Field(month);
    t.wDay = Field(day);
    return t;
}

// Degrees, or degrees and minutes; the hemisphere letters of the axis.
bool ParseDegreesMinutes(const std::string& text, char negativeLetter, char positiveLetter, bool latitude,
                         double& value) {
    std::string s = Trim(text);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    double sign = 1.0;
    const std::size_t neg = s.find(negativeLetter);
    // A hemisphere letter counts only after the first character. The sign is kept apart from the
    // digits and applied at the very end.
    if (neg != std::string::npos && neg >= 1) {
        s.erase(std::remove(s.begin(), s.end(), negativeLetter), s.end());
        sign = -1.0;
    } else if (s.find('-') == std::string::npos) {
        const std::size_t pos = s.find(positiveLetter);
        if (pos != std::string::npos && pos >= 1) s.erase(std::remove(s.begin(), s.end(), positiveLetter), s.end());
    } else {
        // The '-' is taken out so that degrees and minutes add up as magnitudes. "-12 30" becomes
        // 12 + 30/60 = 12.5 and then -12.5; with the sign left in place the sum would be -11.5.
        s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
        sign = -1.0;
    }
    std::replace(s.begin(), s.end(), ',', '.');
    // The blank before a removed letter separates nothing.
    s = Trim(s);

    const char* p = s.c_str();
    const char* end = nullptr;
    double result = Orv::classic_strtod(p, &end);
    if (end == p) return false;
    // The text is trimmed by now, so a blank left inside it announces minutes, and minutes that
    // can't be read fail the whole text. "45 30,5" gives 45 + 30.5/60, about 45.5083.
    if (s.find(' ') != std::string::npos) {
        const std::string rest = Trim(end);
        const char* m = rest.c_str();
        const char* mEnd = nullptr;
        const double minutes = Orv::classic_strtod(m, &mEnd);
        if (mEnd == m) return false;
        if (!(minutes < 60.0)) return false;
        result += minutes / 60.0;
    }
    if (latitude) {
        // Both range tests are negated comparisons, so a NaN fails them too. value is written only
        // after they pass, which keeps the caller's old value on failure.
        if (!(sign * result >= -90.0 && sign * result <= 90.0)) return false;
    } else if (!(result >= -180.0 && result <= 360.0)) {
        return false;
    }
    value = sign * result;
    return true;
}

// Each character shifts the result left by four bits, so with more than eight digits only the last
// eight remain in effect. "1F" gives 1 * 16 + 15 = 31.
std::uint32_t HexDigits(const std::string& text) {
    std::uint32_t result = 0;
    for (const char c : text) {
        // 'A' is code 65, so subtracting 55 maps 'A' to 'F' onto 10 to 15. Other characters are
        // not refused and add whatever the subtraction yields.
        const std::uint8_t v = IsDigit(c) ? static_cast<std::uint8_t>(c - '0') : static_cast<std::uint8_t>(c - 55);
        result = result * 16u + v;
    }
    return result;
}

// Takes only the first char of the separator text, and falls back to '.' when the platform gives
// none.
char UserDecimalSeparator() {
    std::string separator;
    if (Orv::Platform::GetLocaleInfo(Orv::Platform::LocaleInfo::DecimalSeparator, separator) && !separator.empty())
        return separator[0];
    return '.';
}

}  // namespace

bool ParseIsoTimestamp(const std::string& text, SYSTEMTIME& time, double* zoneHours) {
    // This length also makes the fixed indexes 4 and 2 below valid. A bare "12:34:56" has 8
    // characters and is refused; a time alone needs a fraction or zone to be long enough.
    if (text.size() <= 9) return false;
    bool hasDate = false, hasTime = false;
    std::size_t timeStart = 0;
    const std::size_t t = text.find('T');
    if (t == std::string::npos) {
        if (text[4] == '-') hasDate = true;
        else if (text[2] == ':') hasTime = true;
        else return false;
    } else {
        // The 'T' must directly follow a ten-character date, because the fields below are read at
        // fixed columns.
        if (t != 10) return false;
        hasDate = hasTime = true;
        timeStart = 11;
    }
    if (hasDate) {
        time.wYear = Field(AtoiAt(text, 0, 4));
        time.wMonth = Field(AtoiAt(text, 5, 2));
        time.wDay = Field(AtoiAt(text, 8, 2));
    }
    if (hasTime) {
        time.wHour = Field(AtoiAt(text, timeStart, 2));
        time.wMinute = Field(AtoiAt(text, timeStart + 3, 2));
        time.wSecond = Field(AtoiAt(text, timeStart + 6, 2));
        // The search starts at the time part, so the hyphens of the date are not taken for a zone
        // sign.
        std::size_t sign = text.find('+', timeStart);
        if (sign == std::string::npos) sign = text.find('-', timeStart);
        const std::size_t dot = text.find('.', timeStart);
        // A point behind the zone sign does not belong to the seconds.
        if (dot != std::string::npos && (sign == std::string::npos || dot < sign)) {
            // Scaled by its digits: ".5" is 500 ms, digits past the third dropped.
            std::size_t digits = 0;
            int ms = 0;
            for (std::size_t i = dot + 1; i < text.size() && i != sign && IsDigit(text[i]); ++i, ++digits)
                if (digits < 3) ms = ms * 10 + (text[i] - '0');
            // Short fractions are filled up to three digits: ".05" reads as 5 with two digits
            // used, and one multiplication makes it 50 ms.
            const std::size_t used = std::min<std::size_t>(digits, 3);
            for (std::size_t k = used; k < 3 && digits > 0; ++k) ms *= 10;
            time.wMilliseconds = Field(ms);
        }
        // Without a sign, as with a trailing 'Z', zoneHours keeps the value the caller put there.
        if (sign != std::string::npos && zoneHours != nullptr) {
            // The offset 4 skips two hour digits and the colon. The sign is applied to the sum, so
            // "-03:30" gives -3.5.
            double zone = AtofAt(text, sign + 1, 2) + AtofAt(text, sign + 4, 2) / 60.0;
            if (text[sign] == '-') zone = -zone;
            *zoneHours = zone;
        }
    }
    time.wDayOfWeek = 0;
    return true;
}

bool ParseTimeOfDay(const std::string& text, int& hours, int& minutes, int& seconds, int& fraction) {
    hours = minutes = seconds = fraction = 0;
    const std::size_t c1 = text.find(':');
    if (c1 == std::string::npos || c1 < 1) return false;
    hours = std::atoi(text.substr(0, c1).c_str());
    // c1 is an index inside the text, so this unsigned subtraction can't wrap. Fewer than two
    // characters after the colon leave the minutes at 0; the seconds follow the same rule.
    if (text.size() - (c1 + 1) >= 2) minutes = AtoiAt(text, c1 + 1, 2);
    const std::size_t c2 = text.find(':', c1 + 1);
    if (c2 != std::string::npos && text.size() - (c2 + 1) >= 2) seconds = AtoiAt(text, c2 + 1, 2);
    const std::size_t dot = text.find('.', c2 == std::string::npos ? 0 : c2);
    // The fraction is returned as the plain integer behind the point, not scaled as in
    // ParseIsoTimestamp: ".5" and ".05" both give 5.
    if (dot != std::string::npos) fraction = std::atoi(text.c_str() + dot + 1);
    return true;
}

bool ParseLatitudeDM(const std::string& text, double& value) { return ParseDegreesMinutes(text, 'S', 'N', true, value); }

bool ParseLongitudeDM(const std::string& text, double& value) { return ParseDegreesMinutes(text, 'W', 'E', false, value); }

double ParseSignedDms(const char* text) { return text ? Orv::parse_dms_text(text) : 0.0; }

SYSTEMTIME ParseDateYMD(const char* text) { return ParseDate(text, DateOrder::YMD); }
SYSTEMTIME ParseDateDMY(const char* text) { return ParseDate(text, DateOrder::DMY); }
SYSTEMTIME ParseDateMDY(const char* text) { return ParseDate(text, DateOrder::MDY); }

SYSTEMTIME ParseTimeText(const char* text) {
    SYSTEMTIME t{};
    if (text == nullptr || *text == '\0') return t;
    const char* p = NextDigitOrPoint(text);
    if (*p == '\0') return t;
    const char* end = nullptr;
    long long hour = ReadLong(p, &end), minute = 0;
    double seconds = 0.0;
    bool fractional = false;
    // A separator other than '.' after the first number means separate fields. Otherwise the text
    // is packed, and the hour just read is discarded because it may hold the whole run.
    if (*end != '\0' && *end != '.') {
        const char* q = NextDigitOrPoint(end);
        if (*q != '\0') {
            minute = ReadLong(q, &end);
            const char* r = NextDigitOrPoint(end);
            if (*r != '\0') {
                seconds = Orv::classic_strtod(r, nullptr);
                fractional = true;
            }
        }
    } else {
        const std::string run(p);
        int h = 0, m = 0, s = 0;
        // The length decides the columns: an odd count of 3 or 5 has a one-digit hour, so "930" is
        // 9:30 and "12345" is 1:23:45.
        switch (run.size()) {
            case 3: std::sscanf(run.c_str(), "%1d%2d", &h, &m); break;
            case 4: std::sscanf(run.c_str(), "%2d%2d", &h, &m); break;
            case 5: std::sscanf(run.c_str(), "%1d%2d%2d", &h, &m, &s); break;
            case 6: std::sscanf(run.c_str(), "%2d%2d%2d", &h, &m, &s); break;
            // One or two digits fill only the hour, since the second conversion finds nothing. In
            // "123456.5" the first four characters give 12 and 34, and "56.5" is read as the
            // seconds.
            default: {
                // The seconds with a fraction, read in the classic locale.
                if (std::sscanf(run.c_str(), "%2d%2d", &h, &m) == 2 && run.size() > 4) {
                    seconds = Orv::classic_strtod(run.c_str() + 4, nullptr);
                    fractional = true;
                }
                break;
            }
        }
        hour = h;
        minute = m;
        if (!fractional) seconds = s;
    }
    t.wHour = Field(hour);
    t.wMinute = Field(minute);
    if (fractional && seconds > 0.0) {
        const double whole = std::floor(seconds);
        t.wSecond = FieldFromDouble(whole);
        // Rounded to the nearest millisecond, because a decimal fraction held in binary can lie
        // just below its true value and would lose one if cut off.
        t.wMilliseconds = FieldFromDouble(std::floor((seconds - whole) * 1000.0 + 0.5));
    } else if (!fractional) {
        t.wSecond = FieldFromDouble(seconds);
    }
    return t;
}

double TimeTextToSeconds(const char* text) {
    const SYSTEMTIME t = ParseTimeText(text);
    // A millisecond field of 1000 still sums correctly: seconds of 59.9996 are stored as 59 and
    // 1000 ms and count as 60.0 here.
    return t.wHour * 3600.0 + t.wMinute * 60.0 + t.wSecond + t.wMilliseconds / 1000.0;
}

SYSTEMTIME ParseDottedDate(const std::string& text) {
    SYSTEMTIME t{};
    StringArray pieces;
    SplitString(text, pieces, '.', false);
    // Fewer than three pieces give an all-zero record. Unlike ParseDate, years below 100 are kept
    // as they are.
    if (pieces.size() < 3) return t;
    t.wYear = Field(std::atoi(pieces[0].c_str()));
    t.wMonth = Field(std::atoi(pieces[1].c_str()));
    t.wDay = Field(std::atoi(pieces[2].c_str()));
    if (pieces.size() >= 4) t.wSecond = Field(std::atoi(pieces[3].c_str()));
    return t;
}

std::uint32_t HexTextToInt(const std::string& text) {
    std::string upper = text;
    // toupper is undefined for negative values, hence the cast through unsigned char.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return HexDigits(upper);
}

// Without the upper-casing step a lower-case digit gets a different value: "a" gives 97 - 55 = 42
// instead of 10.
std::uint32_t HexTextToIntRaw(const std::string& text) { return HexDigits(text); }

bool IsNumberText(const char* text) {
    if (text == nullptr) return false;
    const std::string s = Trim(text);
    if (s.empty()) return false;
    int points = 0, plus = 0, minus = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '.') ++points;
        else if (c == '+') {
            if (++plus > 1 || i != 0) return false;
        } else if (c == '-') {
            if (++minus > 1 || i != 0) return false;
        } else if (!IsDigit(c)) return false;
    }
    return points <= 1;
}

bool IsIntegerText(const char* text) {
    if (text == nullptr) return false;
    const std::string s = Trim(text);
    if (s.empty()) return false;
    // Neither the place nor the number of signs is tested, so "1-2" and "+" pass. A true result
    // doesn't promise that the whole text converts to one integer.
    return std::all_of(s.begin(), s.end(), [](char c) { return IsDigit(c) || c == '+' || c == '-'; });
}

bool ExtractFirstNumber(const char* text, double& value) {
    if (text == nullptr || *text == '\0') return false;
    const std::size_t n = std::strlen(text);
    if (n == 1) {
        if (!IsDigit(text[0])) return false;
        value = text[0] - '0';
        return true;
    }
    std::size_t start = n;
    for (std::size_t i = 0; i < n; ++i) {
        // A '-' counts only directly before a digit: "a-b-5" gives -5, while "10-5" stops at 10.
        if (IsDigit(text[i]) || (text[i] == '-' && i + 1 < n && IsDigit(text[i + 1]))) {
            start = i;
            break;
        }
    }
    if (start == n) return false;
    std::size_t stop = start + 1;
    while (stop < n && (IsDigit(text[stop]) || text[stop] == '.')) ++stop;
    // The piece may hold several points, and the conversion ends at the second one: "1.2.3" gives
    // 1.2. Exponents are not part of the piece, so "1e5" gives 1.
    const double v = Orv::classic_strtod(std::string(text + start, stop - start).c_str(), nullptr);
    if (v == -3.4028234663852886e38) return false;
    value = v;
    return true;
}

bool GuessDelimiter(char& delimiter, const std::string& text) {
    delimiter = 0;
    if (text.empty()) return false;
    const char separator = UserDecimalSeparator();
    int counts[128] = {};
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == separator || IsDigit(c) || c == '-' || c == '+') continue;
        // Slot 0 is never counted, so best == 0 below can stand for "nothing found". Letters and
        // blanks compete like punctuation.
        if (u >= 1 && u <= 127) ++counts[u];
    }
    int best = 0;
    for (int c = 1; c < 128; ++c)
        if (counts[c] > counts[best]) best = c;
    // With ',' as the decimal separator, "1,5;2,5;3" leaves two ';' and returns that. With '.',
    // ',' and ';' tie at two, and the strict comparison above keeps ',' for its lower code.
    if (counts[best] == 0) return false;
    delimiter = static_cast<char>(best);
    return true;
}
