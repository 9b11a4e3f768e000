#pragma once
// Regional settings for display texts: the date and time pictures, separators
// and names that the host platform's locale services give, rendered by our
// own code.
//
// A profile holds everything a text needs. The active profile is, by default,
// derived from the process's C locale (LC_TIME and LC_NUMERIC as set by
// setlocale; a program that wants the user's settings calls
// setlocale(LC_ALL, "") first). DefaultLocaleProfile() is a fixed English
// (United States) profile that tests select with SelectLocaleProfile so that
// their texts do not depend on the machine. The user-default and
// system-default locales of the platform are both this one active profile.
//
// Pictures use the platform's letters: d dd ddd dddd (day, weekday names),
// M MM MMM MMMM, y yy yyyy, g gg (era), h hh H HH m mm s ss t tt, and text in
// single quotes ('' is a quote). Every call is thread-safe.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/SystemTime.h"

namespace Orv::Platform {

// Flags of GetDateFormat.
inline constexpr unsigned DATE_SHORTDATE = 0x00000001;
inline constexpr unsigned DATE_LONGDATE = 0x00000002;
// Flags of GetTimeFormat.
inline constexpr unsigned TIME_NOMINUTESORSECONDS = 0x00000001;
inline constexpr unsigned TIME_NOSECONDS = 0x00000002;
inline constexpr unsigned TIME_NOTIMEMARKER = 0x00000004;
inline constexpr unsigned TIME_FORCE24HOURFORMAT = 0x00000008;

// The buffer size, in characters with the terminator, the callers pass.
inline constexpr std::size_t kLocaleBufferChars = 260;

enum class LocaleInfo {
    DecimalSeparator,   // LOCALE_SDECIMAL
    ThousandSeparator,  // LOCALE_STHOUSAND
    Grouping,           // LOCALE_SGROUPING, such as "3;0"
    FractionDigits,     // LOCALE_IDIGITS
    LeadingZero,        // LOCALE_ILZERO
    NegativeNumber,     // LOCALE_INEGNUMBER
    DateSeparator,      // LOCALE_SDATE
    TimeSeparator,      // LOCALE_STIME
    ShortDate,          // LOCALE_SSHORTDATE
    LongDate,           // LOCALE_SLONGDATE
    TimeFormat,         // LOCALE_STIMEFORMAT
    AmDesignator,       // LOCALE_S1159
    PmDesignator,       // LOCALE_S2359
};

struct LocaleProfile {
    std::string name;
    std::uint16_t languageId = 0x0409;
    std::string decimalSeparator = ".";
    std::string thousandSeparator = ",";
    std::string grouping = "3;0";
    int fractionDigits = 2;
    int leadingZero = 1;
    int negativeNumber = 1;   // 0 "(1.1)", 1 "-1.1", 2 "- 1.1", 3 "1.1-", 4 "1.1 -"
    std::string dateSeparator = "/";
    std::string timeSeparator = ":";
    std::string shortDate = "M/d/yyyy";
    std::string longDate = "dddd, MMMM d, yyyy";
    std::string timeFormat = "h:mm:ss tt";
    std::string am = "AM";
    std::string pm = "PM";
    std::array<std::string, 12> monthNames{};
    std::array<std::string, 12> abbreviatedMonthNames{};
    std::array<std::string, 7> dayNames{};              // Sunday first
    std::array<std::string, 7> abbreviatedDayNames{};   // Sunday first
};

// The fixed English (United States) profile.
const LocaleProfile& DefaultLocaleProfile();
// A profile built from the process's current C locale.
LocaleProfile ProcessLocaleProfile();
// Makes `profile` the active one until SelectProcessLocale is called.
void SelectLocaleProfile(const LocaleProfile& profile);
// Returns to the process locale (the initial state).
void SelectProcessLocale();
LocaleProfile ActiveLocaleProfile();

// Each of these fails (false, `out` empty) when the text with its terminator
// would not fit into bufferChars characters.
bool GetLocaleInfo(LocaleInfo what, std::string& out, std::size_t bufferChars = kLocaleBufferChars);

// The date of `time` for a picture, or with picture null the short date
// (flags 0 or DATE_SHORTDATE) or long date (DATE_LONGDATE). Fails for an
// invalid date, for flags other than 0 with a picture, and for both flags.
bool GetDateFormat(unsigned flags, const SYSTEMTIME& time, const char* picture, std::string& out,
                   std::size_t bufferChars = kLocaleBufferChars);

// The time of `time` for a picture, or with picture null the profile's time
// format; flags TIME_* drop parts or force 24 hours. Fails for an invalid time
// of day.
bool GetTimeFormat(unsigned flags, const SYSTEMTIME& time, const char* picture, std::string& out,
                   std::size_t bufferChars = kLocaleBufferChars);

// A number text ("-1234.5": optional '-', digits, optional '.' and digits)
// with the profile's fraction digits (rounded), grouping, separators, leading
// zero and negative form. Fails for any other text.
bool GetNumberFormat(const std::string& value, std::string& out, std::size_t bufferChars = kLocaleBufferChars);

std::uint16_t GetSystemDefaultLangID();
std::uint16_t GetUserDefaultLangID();

}  // namespace Orv::Platform
