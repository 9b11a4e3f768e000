/*
 * Converts between numbers and text, formats printf style, and compares, cuts, replaces and splits
 * strings, partly in both 8-bit and UTF-16 form. The UTF-16 number functions go through the 8-bit
 * route by narrowing their input or widening their ASCII output, while endings, replacement and
 * paths share one template for both widths. Case folding and character classes know ASCII only.
 * Numbers are read in two ways: the string_to functions use the C library and return a fallback on
 * failure, whereas the read_decimal family uses from_chars, reports where the number stopped and
 * leaves the caller's value alone on failure. No state is kept between calls.
 */
#include "foundation/text/StringUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cerrno>
#include <climits>
#include <limits>
#include <type_traits>
#include <codecvt>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace Orv {

namespace {

// Classic-locale character classes, independent of whatever locale is global.
bool is_space(unsigned c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(unsigned c) { return c >= '0' && c <= '9'; }
bool is_alpha(unsigned c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Every printable ASCII character that is not a letter, digit or blank, so signs such as '$', '+'
// and '_' count as punctuation.
bool is_punct(unsigned c) { return c > ' ' && c < 0x7F && !is_alpha(c) && !is_digit(c); }
// Anything outside a to z passes unchanged. Accented letters are therefore not folded: 0xE9 and
// 0xC9, the two cases of one letter in Windows-1252, stay different.
unsigned to_upper_ascii(unsigned c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }
unsigned to_lower_ascii(unsigned c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

bool chars_equal(unsigned a, unsigned b, bool ignore_case)
{
    return ignore_case ? to_upper_ascii(a) == to_upper_ascii(b) : a == b;
}

template <class Str>
bool ends_with_impl(const Str& text, const Str& suffix, bool ignore_case)
{
    // Without this test the subtraction below would wrap around for a suffix longer than the text.
    // An empty suffix passes and matches any text.
    if (suffix.size() > text.size()) return false;
    const std::size_t off = text.size() - suffix.size();
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        using U = std::make_unsigned_t<typename Str::value_type>;
        if (!chars_equal(static_cast<U>(text[off + i]), static_cast<U>(suffix[i]), ignore_case)) return false;
    }
    return true;
}

// Copies each char into one UTF-16 unit, which is correct for ASCII only. The callers pass number
// texts, which hold nothing else.
std::u16string widen_ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Narrows wide text for the C number readers: ASCII units stay, any other
// unit becomes a byte that cannot be part of a number or white space.
std::string narrow_for_number(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char16_t u : text) {
        // Stops at a zero unit, just as the C readers stop at the end of a C string.
        if (u == 0) break;
        // A plain cast would keep the low byte and could invent digits: U+0131 would turn into
        // 0x31, the character '1'.
        out.push_back(u < 0x80 ? static_cast<char>(u) : '\x01');
    }
    return out;
}

// The precision means digits after the point for scientific and fixed, but significant digits for
// any other notation. With precision 2, 1234.5 prints as "1.23e+03", "1234.50" and "1.2e+03" in
// that order.
std::string format_stream(double value, int precision, int notation)
{
    std::ostringstream os;
    // A new stream takes over the global locale, which could bring a decimal comma or grouped
    // digits; the classic locale rules out both.
    os.imbue(std::locale::classic());
    if (notation == kNotationScientific)
        os.setf(std::ios_base::scientific, std::ios_base::floatfield);
    else if (notation == kNotationFixed)
        os.setf(std::ios_base::fixed, std::ios_base::floatfield);
    else
        os.unsetf(std::ios_base::floatfield);
    os.precision(precision);
    os << value;
    return os.str();
}

template <class T>
T read_integer(const char* p, T fallback)
{
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number look out of range.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(p, &end, 10);
    // An unmoved end pointer means there were no digits. Text after the number is ignored, so
    // "12abc" reads as 12.
    if (end == p || errno == ERANGE) return fallback;
    // The number is read at full width and then checked against T, so "3000000000" gives the
    // fallback for a 32-bit result instead of a wrapped value.
    if (v < static_cast<long long>(std::numeric_limits<T>::min()) ||
        v > static_cast<long long>(std::numeric_limits<T>::max()))
        return fallback;
    return static_cast<T>(v);
}

// Same contract as read_integer: leading blanks and trailing text are accepted, no number or
// ERANGE gives the fallback. strtod uses the decimal point of the C locale in force and takes
// "inf", "nan" and hexadecimal forms, all of which read_decimal refuses.
double read_double(const char* p, double fallback)
{
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    if (end == p || errno == ERANGE) return fallback;
    return v;
}

// Equivalent of a full match of ".*?([0-9]+)[^0-9]*": the capture is the last
// run of digits, and the lazy prefix cannot cross a line terminator. Done by
// hand because the library's backtracking matcher recurses per character.
template <class Str>
bool last_digit_run(const Str& text, std::string& digits)
{
    using U = std::make_unsigned_t<typename Str::value_type>;
    // Only the text before the first zero unit counts.
    std::size_t n = 0;
    while (n < text.size() && text[n] != 0) ++n;
    std::size_t last = n;
    // The decrement inside the condition lets an unsigned index run down to 0 without wrapping. In
    // "ab12cd345x" the loop stops at index 8, the step back below reaches 6 and the result is
    // "345".
    for (std::size_t i = n; i-- > 0;) {
        if (is_digit(static_cast<U>(text[i]))) { last = i; break; }
    }
    // n is one past the last usable index, so it can stand for "no digit found".
    if (last == n) return false;
    std::size_t first = last;
    while (first > 0 && is_digit(static_cast<U>(text[first - 1]))) --first;
    // Only terminators before the run spoil the match, because the part after the digits may
    // contain them. "a12\n" gives "12", while "a\n12" gives nothing.
    for (std::size_t i = 0; i < first; ++i) {
        const unsigned c = static_cast<U>(text[i]);
        if (c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029) return false;
    }
    digits.assign(text.begin() + static_cast<std::ptrdiff_t>(first),
                  text.begin() + static_cast<std::ptrdiff_t>(last + 1));
    return true;
}

template <class Str>
void replace_all_impl(Str& text, const Str& what, const Str& with)
{
    // An empty pattern is found at every position, so the loop below would not end.
    if (what.empty()) return;
    std::size_t pos = 0;
    while ((pos = text.find(what, pos)) != Str::npos) {
        text.replace(pos, what.size(), with);
        // Continues behind the inserted text, which is therefore not searched again. Replacing "a"
        // by "aa" in "aba" gives "aabaa" and ends, though the replacement contains the pattern.
        pos += with.size();
    }
}

// The old ending is matched without regard to ASCII case, so ".txt" replaced by ".bak" turns
// "MAP.TXT" into "MAP.bak". An empty old ending matches any text and the new one is simply
// appended. On false the text is unchanged.
template <class Str>
bool replace_ending_impl(Str& text, const Str& old_ending, const Str& new_ending)
{
    if (!ends_with_impl(text, old_ending, true)) return false;
    text.replace(text.size() - old_ending.size(), old_ending.size(), new_ending);
    return true;
}

template <class Str>
Str to_forward_slash_impl(const Str& path, bool with_trailing_slash)
{
    using U = std::make_unsigned_t<typename Str::value_type>;
    std::size_t b = 0, e = path.size();
    while (b < e && is_space(static_cast<U>(path[b]))) ++b;
    while (e > b && is_space(static_cast<U>(path[e - 1]))) --e;
    Str out = path.substr(b, e - b);
    // back() is undefined on an empty string, so a path of nothing but white space returns here
    // and gets no slash.
    if (out.empty()) return out;
    std::replace(out.begin(), out.end(), typename Str::value_type('\\'), typename Str::value_type('/'));
    if (with_trailing_slash) {
        // One slash at most is added or removed, after the backslashes have been turned, so a
        // trailing backslash counts as present.
        if (out.back() != '/') out.push_back('/');
    } else if (out.back() == '/') {
        out.pop_back();
    }
    return out;
}

template <class Str>
Str join_path_impl(const Str& folder, const Str& name)
{
    using C = typename Str::value_type;
    if (folder.empty()) return name;
    if (name.empty()) return folder;
    // Already joined only when the name matches whole trailing elements, so
    // "/srv/data" + "a" is not mistaken for a folder that ends in "a".
    if (ends_with_impl(folder, name, true)) {
        // For "/srv/data" and "a" this is 8, and the character before it is 't', so the name is
        // joined on. For "/srv/data" and "DATA" it is 5, behind a slash, and the folder comes back
        // unchanged because the match ignores case. An index of 0 means folder and name are the
        // same.
        const std::size_t at = folder.size() - name.size();
        if (at == 0 || folder[at - 1] == C('/') || folder[at - 1] == C('\\')) return folder;
    }
    const C last = folder.back();
    if (last == C('/') || last == C('\\')) return folder + name;
    // Follows the style of the folder: one backslash anywhere in it selects the backslash,
    // otherwise '/' is used.
    const C sep = folder.find(C('\\')) != Str::npos ? C('\\') : C('/');
    return folder + sep + name;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
using Ucs2Converter = std::wstring_convert<std::codecvt_utf8<char16_t>, char16_t>;
#pragma GCC diagnostic pop

}  // namespace

// ---- numbers to text ------------------------------------------------------
std::string double_to_string(double value, int decimals) { return format_stream(value, decimals, kNotationFixed); }
std::u16string double_to_wstring(double value, int decimals) { return widen_ascii(double_to_string(value, decimals)); }
// Widening is exact, so many decimals show the stored float and not the number as typed: 0.1f with
// 10 decimals prints as "0.1000000015".
std::string float_to_string(float value, int decimals) { return double_to_string(static_cast<double>(value), decimals); }
std::u16string float_to_wstring(float value, int decimals) { return widen_ascii(float_to_string(value, decimals)); }
std::string double_to_string_notation(double value, int precision, int notation)
{
    return format_stream(value, precision, notation);
}
std::u16string double_to_wstring_notation(double value, int precision, int notation)
{
    return widen_ascii(format_stream(value, precision, notation));
}
std::string float_to_string_notation(float value, int precision, int notation)
{
    return format_stream(static_cast<double>(value), precision, notation);
}
std::u16string float_to_wstring_notation(float value, int precision, int notation)
{
    return widen_ascii(format_stream(static_cast<double>(value), precision, notation));
}
std::string int_to_string(std::int32_t value) { return std::to_string(value); }
std::u16string int_to_wstring(std::int32_t value) { return widen_ascii(std::to_string(value)); }
std::string int64_to_string(std::int64_t value) { return std::to_string(value); }
std::u16string int64_to_wstring(std::int64_t value) { return widen_ascii(std::to_string(value)); }

// ---- text to numbers -------------------------------------------------------
std::int32_t string_to_int(const std::string& text, std::int32_t fallback)
{
    return read_integer<std::int32_t>(text.c_str(), fallback);
}
std::int32_t wstring_to_int(const std::u16string& text, std::int32_t fallback)
{
    return read_integer<std::int32_t>(narrow_for_number(text).c_str(), fallback);
}
std::int64_t string_to_int64(const std::string& text, std::int64_t fallback)
{
    return read_integer<std::int64_t>(text.c_str(), fallback);
}
std::int64_t wstring_to_int64(const std::u16string& text, std::int64_t fallback)
{
    return read_integer<std::int64_t>(narrow_for_number(text).c_str(), fallback);
}
// Reads a decimal number from first up to last, which need not be zero-terminated, and returns the
// position behind it or null. It first finds the extent of the number by hand and then has
// from_chars convert exactly that stretch. outOfRange tells a number that is too large from text
// that is no number.
const char* read_decimal(const char* first, const char* last, double& value, bool exponent, bool* outOfRange)
{
    if (outOfRange) *outOfRange = false;
    if (!first || first >= last) return nullptr;
    const char* p = first;
    while (p < last && is_space(static_cast<unsigned char>(*p))) ++p;
    // The sign is taken off here and put back at the end, because from_chars does not accept a
    // '+'. A second sign, as in "+-5", finds no digits and fails.
    const bool negative = p < last && *p == '-';
    if (p < last && (*p == '-' || *p == '+')) ++p;
    // A hexadecimal form would be read as its leading 0 and pass for zero.
    if (last - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return nullptr;
    const char* q = p;
    bool digits = false;
    // Digits on either side of the point are enough, so "5." and ".5" both pass, while a lone "."
    // does not.
    while (q < last && is_digit(static_cast<unsigned char>(*q))) { ++q; digits = true; }
    if (q < last && *q == '.') {
        ++q;
        while (q < last && is_digit(static_cast<unsigned char>(*q))) { ++q; digits = true; }
    }
    if (!digits) return nullptr;  // "inf" and "nan" end here too
    // The exponent belongs to the number only if a digit follows it. "3em" reads as 3 and the
    // returned pointer stands at the 'e'.
    if (exponent && q < last && (*q == 'e' || *q == 'E')) {
        const char* e = q + 1;
        if (e < last && (*e == '+' || *e == '-')) ++e;
        if (e < last && is_digit(static_cast<unsigned char>(*e))) {
            while (e < last && is_digit(static_cast<unsigned char>(*e))) ++e;
            q = e;
        }
    }
    double parsed = 0.0;
    const auto [next, ec] =
        std::from_chars(p, q, parsed, exponent ? std::chars_format::general : std::chars_format::fixed);
    if (ec == std::errc::result_out_of_range || (ec == std::errc() && !std::isfinite(parsed))) {
        if (outOfRange) *outOfRange = true;
        return nullptr;
    }
    // The conversion has to end exactly where the scan above ended; any disagreement counts as a
    // failure.
    if (ec != std::errc() || next != q) return nullptr;
    value = negative ? -parsed : parsed;
    return q;
}

// The integer counterpart of read_decimal, with the same rules for null, outOfRange and value.
// Text behind the digits is left to the caller: "12,5" gives 12 and a pointer to the comma.
const char* read_decimal_integer(const char* first, const char* last, std::int64_t& value, bool* outOfRange)
{
    if (outOfRange) *outOfRange = false;
    if (!first || first >= last) return nullptr;
    const char* p = first;
    while (p < last && is_space(static_cast<unsigned char>(*p))) ++p;
    // A '+' in front of '-' is left in place, so from_chars stops at it and "+-5" fails instead of
    // reading as -5.
    if (p < last && *p == '+' && last - p > 1 && p[1] != '-') ++p;  // from_chars takes '-' only
    // Looks behind a minus sign so that "-0x1F" is refused too, not read as 0 with the rest left
    // over.
    const char* digits = p < last && *p == '-' ? p + 1 : p;
    if (last - digits >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) return nullptr;
    std::int64_t parsed = 0;
    const auto [next, ec] = std::from_chars(p, last, parsed, 10);
    if (ec == std::errc::result_out_of_range) {
        if (outOfRange) *outOfRange = true;
        return nullptr;
    }
    if (ec != std::errc()) return nullptr;
    value = parsed;
    return next;
}

// Accepts the text only if it is a number from its first to its last character. Leading white
// space is refused here since read_decimal would skip it; trailing white space fails because the
// end is not reached. value is written on success only.
bool read_decimal_text(const std::string& text, double& value, bool exponent)
{
    const char* first = text.data();
    const char* last = first + text.size();
    if (first == last || is_space(static_cast<unsigned char>(*first))) return false;
    double parsed = 0.0;
    // One comparison covers both failures: null for no number, and an earlier position for text
    // left over.
    if (read_decimal(first, last, parsed, exponent) != last) return false;
    value = parsed;
    return true;
}

// Follows strtod in its use of end, but with '.' as the point whatever the locale. A number out of
// range returns 0.0 with end at the start of the text, not an infinity, so callers that must know
// the difference have to pass outOfRange.
double classic_strtod(const char* text, const char** end, bool* outOfRange)
{
    // Set before anything can fail, so an end equal to text tells the caller that nothing was
    // read.
    if (end) *end = text;
    if (!text) {
        if (outOfRange) *outOfRange = false;
        return 0.0;
    }
    double value = 0.0;
    const char* next = read_decimal(text, text + std::strlen(text), value, true, outOfRange);
    if (!next) return 0.0;
    if (end) *end = next;
    return value;
}

double string_to_double(const std::string& text, double fallback) { return read_double(text.c_str(), fallback); }
double wstring_to_double(const std::u16string& text, double fallback)
{
    return read_double(narrow_for_number(text).c_str(), fallback);
}

// A minus sign is not part of the run, so "A-12" gives 12, and "Track 07 of 12" gives 12 as well.
// A run too long for 32 bits gives the fallback.
std::int32_t extract_last_number(const std::string& text, std::int32_t fallback)
{
    std::string digits;
    return last_digit_run(text, digits) ? string_to_int(digits, fallback) : fallback;
}
std::int32_t extract_last_number_w(const std::u16string& text, std::int32_t fallback)
{
    std::string digits;
    return last_digit_run(text, digits) ? string_to_int(digits, fallback) : fallback;
}

// ---- substrings ------------------------------------------------------------
std::string left(const std::string& text, std::size_t count)
{
    return count >= text.size() ? text : text.substr(0, count);
}
std::string right(const std::string& text, std::size_t count)
{
    // The size test comes first because text.size() - count would wrap around for a larger count.
    return count >= text.size() ? text : text.substr(text.size() - count);
}
std::string mid(const std::string& text, std::size_t pos, std::size_t count)
{
    // substr throws std::out_of_range for a position beyond the end, so that case is answered with
    // an empty string. A count reaching past the end is cut by substr itself.
    return pos >= text.size() ? std::string() : text.substr(pos, count);
}
std::string mid_from(const std::string& text, std::size_t pos)
{
    return pos >= text.size() ? std::string() : text.substr(pos);
}

// ---- printf-style formatting -------------------------------------------------
std::string vprintf_to_string(const char* format, va_list args)
{
    if (format == nullptr) return {};
    // Formatting uses up a va_list, so the measuring pass and the writing pass each get a copy,
    // and the caller's args stay unread.
    va_list measure;
    va_copy(measure, args);
    const int len = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // A negative length reports a format error and zero an empty text; both return an empty
    // string.
    if (len <= 0) return {};
    // vsnprintf also writes a terminating zero, so the buffer needs one char more than the text;
    // the resize below removes it again.
    std::string out(static_cast<std::size_t>(len) + 1, '\0');
    va_list copy;
    va_copy(copy, args);
    std::vsnprintf(out.data(), out.size(), format, copy);
    va_end(copy);
    out.resize(static_cast<std::size_t>(len));
    return out;
}

// The arguments must match the format exactly, as nothing checks them at run time. A std::string
// has to be passed as its c_str().
std::string printf_to_string(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out = vprintf_to_string(format, args);
    va_end(args);
    return out;
}

std::u16string vprintf_to_wstring(const char16_t* format, va_list args)
{
    if (format == nullptr) return {};
    std::wstring wfmt;
    for (const char16_t* p = format; *p; ++p) {
        char32_t c = *p;
        // Joins a surrogate pair into one wide character, which presumes a 32-bit wchar_t. D83D
        // DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. Reading p[1] stays inside the format,
        // since at worst it is the terminating zero.
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        }
        wfmt.push_back(static_cast<wchar_t>(c));
    }
    if (wfmt.empty()) return {};
    // The wide formatter cannot measure, so the buffer grows until it fits; a
    // format it rejects fails at every size and ends with an empty result.
    std::wstring buf;
    int len = -1;
    // The sizes run 256, 1024, 4096 and so on up to 2^24 characters. Each attempt needs a new copy
    // of args, because the failed one has already consumed its own.
    for (std::size_t size = 256; size <= (std::size_t{1} << 24); size *= 4) {
        buf.assign(size, L'\0');
        va_list copy;
        va_copy(copy, args);
        len = std::vswprintf(buf.data(), buf.size(), wfmt.c_str(), copy);
        va_end(copy);
        if (len >= 0) break;
    }
    if (len <= 0) return {};
    std::u16string out;
    out.reserve(static_cast<std::size_t>(len));
    for (int i = 0; i < len; ++i) {
        const auto c = static_cast<std::uint32_t>(buf[static_cast<std::size_t>(i)]);
        // The reverse of the joining above: 0x1F600 less 0x10000 is 0xF600, whose upper bits give
        // D83D and whose lower ten bits give DE00.
        if (c >= 0x10000 && c <= 0x10FFFF) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::u16string printf_to_wstring(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::u16string out = vprintf_to_wstring(format, args);
    va_end(args);
    return out;
}

// ---- comparisons -----------------------------------------------------------
bool strings_equal(const std::string& a, const std::string& b, bool ignore_case)
{
    if (!ignore_case) return a == b;
    // ASCII folding replaces characters one for one, so texts of different length cannot be equal.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!chars_equal(static_cast<unsigned char>(a[i]), static_cast<unsigned char>(b[i]), true)) return false;
    return true;
}

// Removes the ignored characters from a copy of each text and compares what is left. With all
// three flags "AB-12" equals "ab 12". Two texts made up only of ignored characters are equal, as
// both end up empty.
bool strings_equal_filtered(const std::string& a, const std::string& b, bool ignore_case,
                            bool ignore_spaces, bool ignore_punctuation)
{
    auto filter = [&](std::string s) {
        if (ignore_spaces)
            s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return is_space(static_cast<unsigned char>(c)); }),
                    s.end());
        if (ignore_punctuation)
            s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return is_punct(static_cast<unsigned char>(c)); }),
                    s.end());
        return s;
    };
    return strings_equal(filter(a), filter(b), ignore_case);
}

bool string_contains(const std::string& text, const std::string& part, bool ignore_case)
{
    // An empty part is contained in every text, an empty one included, with either setting of
    // ignore_case.
    if (part.empty()) return true;
    if (!ignore_case) return text.find(part) != std::string::npos;
    const auto it = std::search(text.begin(), text.end(), part.begin(), part.end(), [](char x, char y) {
        return chars_equal(static_cast<unsigned char>(x), static_cast<unsigned char>(y), true);
    });
    return it != text.end();
}

// An empty list gives true with require_all and false without it, since the loop then finds
// nothing to fail or to match.
bool string_contains_list(const std::string& text, const StringList& parts, bool require_all, bool ignore_case)
{
    if (require_all) {
        for (const auto& p : parts)
            if (!string_contains(text, p, ignore_case)) return false;
        return true;
    }
    for (const auto& p : parts)
        if (string_contains(text, p, ignore_case)) return true;
    return false;
}

bool string_starts_with(const std::string& text, const std::string& prefix, bool ignore_case)
{
    // Also keeps text[i] in the loop within bounds. An empty prefix matches any text.
    if (prefix.size() > text.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (!chars_equal(static_cast<unsigned char>(text[i]), static_cast<unsigned char>(prefix[i]), ignore_case))
            return false;
    return true;
}

// False for an empty list, but true as soon as the list holds an empty prefix.
bool string_starts_with_any(const std::string& text, const StringList& prefixes, bool ignore_case)
{
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const std::string& p) { return string_starts_with(text, p, ignore_case); });
}

bool string_ends_with(const std::string& text, const std::string& suffix, bool ignore_case)
{
    return ends_with_impl(text, suffix, ignore_case);
}

bool string_ends_with_any(const std::string& text, const StringList& suffixes, bool ignore_case)
{
    return std::any_of(suffixes.begin(), suffixes.end(),
                       [&](const std::string& s) { return ends_with_impl(text, s, ignore_case); });
}

// ---- replacement -------------------------------------------------------------
void replace_all(std::string& text, const std::string& what, const std::string& with)
{
    replace_all_impl(text, what, with);
}
void replace_all_w(std::u16string& text, const std::u16string& what, const std::u16string& with)
{
    replace_all_impl(text, what, with);
}
bool replace_ending(std::string& text, const std::string& old_ending, const std::string& new_ending)
{
    return replace_ending_impl(text, old_ending, new_ending);
}
bool replace_ending_w(std::u16string& text, const std::u16string& old_ending, const std::u16string& new_ending)
{
    return replace_ending_impl(text, old_ending, new_ending);
}

// ---- paths -------------------------------------------------------------------
std::string to_forward_slash_path(const std::string& path, bool with_trailing_slash)
{
    return to_forward_slash_impl(path, with_trailing_slash);
}
std::u16string to_forward_slash_path_w(const std::u16string& path, bool with_trailing_slash)
{
    return to_forward_slash_impl(path, with_trailing_slash);
}
std::string join_path(const std::string& folder, const std::string& name) { return join_path_impl(folder, name); }
std::u16string join_path_w(const std::u16string& folder, const std::u16string& name)
{
    return join_path_impl(folder, name);
}

// ---- UCS-2 <-> UTF-8 -----------------------------------------------------------
std::string to_utf8(const std::u16string& wide)
{
    try {
        // This converter handles UCS-2, not UTF-16: a surrogate in the input is an error, so
        // characters above U+FFFF raise std::range_error instead of being encoded.
        Ucs2Converter conv;
        return conv.to_bytes(wide);
    } catch (const std::range_error&) {
        throw std::range_error("bad conversion");
    }
}

// Malformed UTF-8 and characters above U+FFFF, which do not fit one UCS-2 unit, raise
// std::range_error. Both directions throw the same fixed message, whatever the library's own says.
std::u16string from_utf8(const std::string& text)
{
    try {
        Ucs2Converter conv;
        return conv.from_bytes(text);
    } catch (const std::range_error&) {
        throw std::range_error("bad conversion");
    }
}

// ---- case and words ------------------------------------------------------------
std::string to_lower(const std::string& text)
{
    std::string out(text);
    // Bytes from 0x80 up are left alone, so UTF-8 sequences come through intact.
    for (auto& c : out) c = static_cast<char>(to_lower_ascii(static_cast<unsigned char>(c)));
    return out;
}

std::u16string to_lower_w(const std::u16string& text)
{
    std::u16string out(text);
    for (auto& c : out) c = static_cast<char16_t>(to_lower_ascii(c));
    return out;
}

// Puts a blank wherever a letter meets a digit, in either order: "Area51B" becomes "Area 51 B".
// Any other character resets the state, so "A-1" gains nothing.
std::string separate_letters_and_digits(const std::string& text)
{
    std::string out;
    // The half extra is only a first guess and the string grows if needed: "a1b2" has 4 characters
    // and becomes "a 1 b 2" with 7.
    out.reserve(text.size() + text.size() / 2);
    int prev = 0;  // 0 none/other, 1 letter, 2 digit
    for (char ch : text) {
        const unsigned c = static_cast<unsigned char>(ch);
        if ((prev == 1 && is_digit(c)) || (prev == 2 && is_alpha(c))) out.push_back(' ');
        out.push_back(ch);
        prev = is_digit(c) ? 2 : is_alpha(c) ? 1 : 0;
    }
    return out;
}

// Cuts at blanks, underscores and hyphens after letters and digits have been separated:
// "wp12_north" gives "wp", "12" and "north". Empty words are kept, so "a__b" has three entries and
// an empty text gives a list with one empty string.
StringList split_words(const std::string& text)
{
    const std::string s = separate_letters_and_digits(text);
    StringList out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t pos = s.find_first_of(" _-", start);
        // The rest behind the last separator is added even when it is empty, so "a_" ends with an
        // empty word. start can equal the size here, which substr allows.
        if (pos == std::string::npos) {
            out.push_back(s.substr(start));
            return out;
        }
        out.push_back(s.substr(start, pos - start));
        start = pos + 1;
    }
}

}  // namespace Orv
