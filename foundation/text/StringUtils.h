#pragma once
// General string helpers on 8-bit strings and wide (UTF-16 unit) strings.
//
// Character classes and case folding are those of the classic locale: only
// ASCII letters change case, bytes from 0x80 upwards belong to no class.
// Text-to-number readers never throw; they return the caller's fallback.
// Nothing here keeps state, every function is safe from any thread.

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

namespace Orv {

using StringList = std::vector<std::string>;

// Float-field values accepted by the *_notation formatters.
inline constexpr int kNotationScientific = 0x1000;
inline constexpr int kNotationFixed = 0x2000;
inline constexpr int kNotationGeneral = 0;

// ---- numbers to text ------------------------------------------------------
std::string double_to_string(double value, int decimals);
std::u16string double_to_wstring(double value, int decimals);
std::string float_to_string(float value, int decimals);
std::u16string float_to_wstring(float value, int decimals);
// notation: kNotationScientific, kNotationFixed, anything else general (%g).
std::string double_to_string_notation(double value, int precision, int notation);
std::u16string double_to_wstring_notation(double value, int precision, int notation);
std::string float_to_string_notation(float value, int precision, int notation);
std::u16string float_to_wstring_notation(float value, int precision, int notation);
std::string int_to_string(std::int32_t value);
std::u16string int_to_wstring(std::int32_t value);
std::string int64_to_string(std::int64_t value);
std::u16string int64_to_wstring(std::int64_t value);

// ---- text to numbers (fallback when nothing is read or out of range) -------
std::int32_t string_to_int(const std::string& text, std::int32_t fallback);
std::int32_t wstring_to_int(const std::u16string& text, std::int32_t fallback);
std::int64_t string_to_int64(const std::string& text, std::int64_t fallback);
std::int64_t wstring_to_int64(const std::u16string& text, std::int64_t fallback);
double string_to_double(const std::string& text, double fallback);
// The reader of every number that device or file text holds: a decimal
// number at the start of [first, last) in the classic locale. White space, an
// optional sign, digits with at most one point and, with `exponent`, an
// exponent when it has digits. Hexadecimal forms ("0x10", "0x1p3"), "inf",
// "infinity" and "nan" are no decimal numbers, and a value beyond the range of
// a double (above or below it; *outOfRange, when given, is then set) is not
// read either: so the value is always finite. Returns the end of the number,
// or nullptr when nothing was read (value untouched).
const char* read_decimal(const char* first, const char* last, double& value, bool exponent = true,
                         bool* outOfRange = nullptr);
// The same for an integer (sign and digits only) within the 64-bit range.
const char* read_decimal_integer(const char* first, const char* last, std::int64_t& value,
                                 bool* outOfRange = nullptr);
// A whole text as one decimal number: nothing before or after it.
bool read_decimal_text(const std::string& text, double& value, bool exponent = true);
// strtod in the classic locale through read_decimal: white space, an optional
// sign, then a decimal number; *end (when given) past what was read, or at
// text when nothing was (0 is returned then). A number out of range is not
// read; *outOfRange (when given) tells it from text that holds no number.
double classic_strtod(const char* text, const char** end, bool* outOfRange = nullptr);
double wstring_to_double(const std::u16string& text, double fallback);

// The last run of decimal digits in the text, as a 32-bit number.
std::int32_t extract_last_number(const std::string& text, std::int32_t fallback);
std::int32_t extract_last_number_w(const std::u16string& text, std::int32_t fallback);

// ---- substrings ------------------------------------------------------------
std::string left(const std::string& text, std::size_t count);
std::string right(const std::string& text, std::size_t count);
std::string mid(const std::string& text, std::size_t pos, std::size_t count);
std::string mid_from(const std::string& text, std::size_t pos);

// ---- printf-style formatting (empty result for a rejected format) ---------
std::string printf_to_string(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string vprintf_to_string(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
// Wide formats follow the C library's wide printf rules: %s and %ls take
// const wchar_t* (32-bit), %hs takes const char*. The format and the result
// are UTF-16; surrogate pairs are combined for the formatter.
std::u16string printf_to_wstring(const char16_t* format, ...);
std::u16string vprintf_to_wstring(const char16_t* format, va_list args);

// ---- comparisons -----------------------------------------------------------
bool strings_equal(const std::string& a, const std::string& b, bool ignore_case);
bool strings_equal_filtered(const std::string& a, const std::string& b, bool ignore_case,
                            bool ignore_spaces, bool ignore_punctuation);
bool string_contains(const std::string& text, const std::string& part, bool ignore_case);
bool string_contains_list(const std::string& text, const StringList& parts, bool require_all,
                          bool ignore_case);
bool string_starts_with(const std::string& text, const std::string& prefix, bool ignore_case);
bool string_starts_with_any(const std::string& text, const StringList& prefixes, bool ignore_case);
bool string_ends_with(const std::string& text, const std::string& suffix, bool ignore_case);
bool string_ends_with_any(const std::string& text, const StringList& suffixes, bool ignore_case);

// ---- replacement -------------------------------------------------------------
// Replaced text is never searched again; an empty `what` changes nothing.
void replace_all(std::string& text, const std::string& what, const std::string& with);
void replace_all_w(std::u16string& text, const std::u16string& what, const std::u16string& with);
// Case-insensitive ending replacement; true when the ending was there.
bool replace_ending(std::string& text, const std::string& old_ending, const std::string& new_ending);
bool replace_ending_w(std::u16string& text, const std::u16string& old_ending,
                      const std::u16string& new_ending);

// ---- paths -------------------------------------------------------------------
std::string to_forward_slash_path(const std::string& path, bool with_trailing_slash);
std::u16string to_forward_slash_path_w(const std::u16string& path, bool with_trailing_slash);
// folder + separator + name. A folder whose last path element(s) already are
// `name` (case-insensitive) is returned unchanged.
std::string join_path(const std::string& folder, const std::string& name);
std::u16string join_path_w(const std::u16string& folder, const std::u16string& name);

// ---- UCS-2 <-> UTF-8 (no surrogate pairs); std::range_error("bad conversion")
std::string to_utf8(const std::u16string& wide);
std::u16string from_utf8(const std::string& text);

// ---- case and words ------------------------------------------------------------
std::string to_lower(const std::string& text);
std::u16string to_lower_w(const std::u16string& text);
// "ITRF2008" -> "ITRF 2008"
std::string separate_letters_and_digits(const std::string& text);
// Words split at ' ', '_' and '-', keeping empty pieces.
StringList split_words(const std::string& text);

}  // namespace Orv
