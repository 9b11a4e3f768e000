/*
 * Builds regional profiles, either from the C locale or from fixed English values, and renders
 * dates, times and numbers with them. strftime formats and C grouping bytes are first turned into
 * the platform's pictures. A formatting call then takes its own copy of the active profile; dates
 * and times split a picture into tokens and write one text per token, while numbers are handled as
 * digit strings. One mutex-guarded state holds the selected profile and a cached process profile,
 * which is rebuilt when the LC_TIME or LC_NUMERIC name changes. A last length check empties a
 * result that is too long.
 */
#include "platform/locale/Locale.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <string_view>
#include <climits>
#include <cstdint>
#include <langinfo.h>
#include <mutex>
#include <optional>
#include <vector>

namespace Orv::Platform {
namespace {

// Sets just the name and the calendar names; the separators, pictures, grouping and number
// settings come from the member initialisers of LocaleProfile. Changing an initialiser there
// therefore changes this fixed profile too.
LocaleProfile MakeDefaultProfile() {
    LocaleProfile p;
    p.name = "en-US";
    p.monthNames = {"January", "February", "March",     "April",   "May",      "June",
                    "July",    "August",   "September", "October", "November", "December"};
    p.abbreviatedMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    p.dayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    p.abbreviatedDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    return p;
}

// Tests ASCII letters by range, not with isalpha, whose answer depends on the current C locale.
// Bytes of UTF-8 characters outside ASCII count as plain text.
bool IsPictureLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// strftime directives to picture letters; letters of plain text are quoted.
// `dateOnly` drops the time directives (for the long date built from the
// locale's date-and-time format).
std::string StrftimeToPicture(const char* format, bool dateOnly) {
    // A null format gives an empty picture, because the loop condition tests the pointer first.
    // For example, "%d.%m.%Y" becomes "dd.MM.yyyy".
    std::string picture;
    for (const char* p = format; p != nullptr && *p != '\0'; ++p) {
        if (*p != '%') {
            if (*p == '\'') {
                // A quote in plain text is doubled, since a single one would open quoted text when
                // Tokenise reads the picture.
                picture += "''";
            } else if (IsPictureLetter(*p)) {
                picture += '\'';
                picture += *p;
                picture += '\'';
            } else {
                picture += *p;
            }
            continue;
        }
        // Steps over the '%' and then over glibc's flags and the E and O modifiers, so "%Od" is
        // handled like "%d".
        ++p;
        while (*p == 'E' || *p == 'O' || *p == '-' || *p == '_' || *p == '0' || *p == '^' || *p == '#') ++p;
        // A format that ends inside a directive must stop here: the loop's own ++p would otherwise
        // step past the terminator and read beyond the string.
        if (*p == '\0') break;
        const char* piece = "";
        // Time directives get their own variable so that dateOnly can blank them in one place
        // after the switch. An unlisted directive leaves both at their start values and adds
        // nothing.
        const char* timePiece = nullptr;
        switch (*p) {
            case 'd': piece = "dd"; break;
            case 'e': piece = "d"; break;
            case 'm': piece = "MM"; break;
            case 'y': piece = "yy"; break;
            case 'Y': piece = "yyyy"; break;
            case 'b': case 'h': piece = "MMM"; break;
            case 'B': piece = "MMMM"; break;
            case 'a': piece = "ddd"; break;
            case 'A': piece = "dddd"; break;
            case 'D': piece = "MM/dd/yy"; break;
            case 'F': piece = "yyyy-MM-dd"; break;
            case 'H': timePiece = "HH"; break;
            case 'k': timePiece = "H"; break;
            case 'I': timePiece = "hh"; break;
            case 'l': timePiece = "h"; break;
            case 'M': timePiece = "mm"; break;
            case 'S': timePiece = "ss"; break;
            case 'p': case 'P': timePiece = "tt"; break;
            case 'T': timePiece = "HH:mm:ss"; break;
            case 'R': timePiece = "HH:mm"; break;
            case 'r': timePiece = "hh:mm:ss tt"; break;
            case 'n': case 't': piece = " "; break;
            case '%': piece = "%"; break;
            default: break;   // zone names, week numbers ...: not in pictures
        }
        if (timePiece != nullptr) piece = dateOnly ? "" : timePiece;
        picture += piece;
    }
    return picture;
}

// Tidies what dropped time directives leave behind: leading blanks go, runs of blanks shrink to
// one, and blanks and colons are cut from the end. "%a %d %b %Y %H:%M:%S" arrives as "ddd dd MMM
// yyyy ::" and leaves as "ddd dd MMM yyyy".
std::string CollapseBlanks(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == ':')) out.pop_back();
    return out;
}

// The first character of a picture that is neither a picture letter nor
// quoted text, after position `from`.
std::string FirstSeparator(const std::string& picture, std::size_t from, const std::string& fallback) {
    // Each quote flips the state, so a doubled quote flips it twice and changes nothing. Blanks
    // are passed over as well: "d. M. yyyy" gives ".".
    bool quoted = false;
    for (std::size_t i = from; i < picture.size(); ++i) {
        const char c = picture[i];
        if (c == '\'') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && !IsPictureLetter(c) && c != ' ') return std::string(1, c);
    }
    return fallback;
}

// Turns C's list of group sizes, one size per byte counted from the right, into the platform's
// text form. "\3" becomes "3;0" and "\3\2" becomes "3;2;0", while a list closed by CHAR_MAX after
// one 3 becomes plain "3", meaning one group and no repetition. A null or empty list gives "0",
// which GetNumberFormat reads as no grouping.
std::string GroupingToPicture(const char* grouping) {
    if (grouping == nullptr || *grouping == '\0' || *grouping == CHAR_MAX || *grouping <= 0) return "0";
    std::string out;
    const char* g = grouping;
    for (; *g != '\0' && *g != CHAR_MAX && *g > 0; ++g) {
        if (!out.empty()) out += ';';
        out += std::to_string(static_cast<int>(*g));
    }
    // In C the last size repeats unless CHAR_MAX ends the list; the platform
    // writes the repetition as a trailing 0.
    if (*g != CHAR_MAX) {
        // "\3\3" repeats 3: "3;0" is the same as "3;3;0".
        if (g - grouping >= 2 && g[-1] == g[-2]) out.erase(out.rfind(';'));
        out += ";0";
    }
    return out;
}

// Looks at the language part only, so the country makes no difference: "de_DE.UTF-8" and "de_AT"
// both give 0x0407, and "en_GB" gives 0x0409.
std::uint16_t LanguageIdFor(const std::string& localeName) {
    struct Entry {
        const char* prefix;
        std::uint16_t primary;
    };
    static const Entry kTable[] = {
        {"da", 0x06}, {"de", 0x07}, {"el", 0x08}, {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C},
        {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"nb", 0x14}, {"no", 0x14}, {"pl", 0x15},
        {"pt", 0x16}, {"ru", 0x19}, {"sv", 0x1D}, {"tr", 0x1F}, {"zh", 0x04},
    };
    for (const Entry& e : kTable) {
        // The character after the prefix must end the language code, or a three-letter code that
        // starts with the same two letters would match. The size test comes first because a bare
        // "de" has no third character.
        if (localeName.rfind(e.prefix, 0) == 0 &&
            (localeName.size() == 2 || localeName[2] == '_' || localeName[2] == '.' || localeName[2] == '@')) {
            return static_cast<std::uint16_t>(0x0400 | e.primary);   // default sub-language
        }
    }
    return 0x0409;   // C, POSIX and anything unknown: English (United States)
}

// Called with the state's mutex held, so it must not call anything that takes that mutex. The
// number of fraction digits, the leading zero and the negative form are not read from the C locale
// and keep the LocaleProfile defaults of 2, 1 and 1.
LocaleProfile BuildProcessProfile() {
    LocaleProfile p;
    // With a null second argument setlocale only reports the current name and changes nothing.
    const char* timeName = std::setlocale(LC_TIME, nullptr);
    p.name = timeName != nullptr ? timeName : "C";
    p.languageId = LanguageIdFor(p.name);
    static const nl_item kMonths[] = {MON_1, MON_2, MON_3, MON_4, MON_5, MON_6,
                                      MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
    static const nl_item kAbMonths[] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4, ABMON_5, ABMON_6,
                                        ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
    static const nl_item kDays[] = {DAY_1, DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7};
    static const nl_item kAbDays[] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4, ABDAY_5, ABDAY_6, ABDAY_7};
    for (int i = 0; i < 12; ++i) {
        // Each nl_langinfo result is copied into a string at once, because a later nl_langinfo or
        // setlocale call may overwrite the returned text.
        p.monthNames[i] = nl_langinfo(kMonths[i]);
        p.abbreviatedMonthNames[i] = nl_langinfo(kAbMonths[i]);
    }
    for (int i = 0; i < 7; ++i) {
        p.dayNames[i] = nl_langinfo(kDays[i]);
        p.abbreviatedDayNames[i] = nl_langinfo(kAbDays[i]);
    }
    p.am = nl_langinfo(AM_STR);
    p.pm = nl_langinfo(PM_STR);
    p.shortDate = StrftimeToPicture(nl_langinfo(D_FMT), true);
    p.timeFormat = StrftimeToPicture(nl_langinfo(T_FMT), false);
    // The date-and-time format serves as the source since it is the one that usually carries the
    // weekday; its time part is dropped and the gaps closed.
    p.longDate = CollapseBlanks(StrftimeToPicture(nl_langinfo(D_T_FMT), true));
    // The long form spells the names out.
    {
        // Walks the picture in runs of equal characters and lengthens only runs of exactly three d
        // or M. "ddd dd MMM yyyy" becomes "dddd dd MMMM yyyy"; the two-letter "dd" is a day number
        // and must stay as it is.
        std::string expanded;
        const std::string& s = p.longDate;
        for (std::size_t i = 0; i < s.size();) {
            std::size_t j = i;
            while (j < s.size() && s[j] == s[i]) ++j;
            const std::size_t run = j - i;
            if ((s[i] == 'd' || s[i] == 'M') && run == 3) {
                expanded.append(4, s[i]);
            } else {
                expanded.append(s, i, run);
            }
            i = j;
        }
        p.longDate = expanded;
    }
    p.dateSeparator = FirstSeparator(p.shortDate, 0, "/");
    // The search for the time separator starts at the hour, so that punctuation before it, such as
    // that of a leading day-half marker, is not taken. A picture without an hour is searched from
    // its start.
    const std::size_t hour = p.timeFormat.find_first_of("hH");
    p.timeSeparator = FirstSeparator(p.timeFormat, hour == std::string::npos ? 0 : hour, ":");
    const char* radix = nl_langinfo(RADIXCHAR);
    // An empty radix would run whole and fraction digits together, so it falls back to ".". An
    // empty thousands separator is legitimate and is kept.
    p.decimalSeparator = (radix != nullptr && *radix != '\0') ? radix : ".";
    const char* thousands = nl_langinfo(THOUSEP);
    p.thousandSeparator = thousands != nullptr ? thousands : "";
    p.grouping = GroupingToPicture(nl_langinfo(GROUPING));
    return p;
}

// The mutex guards the three other members. An empty `selected` means that the process locale is
// active, and cachedKey has a meaning only while cachedProcess holds a value.
struct State {
    std::mutex mutex;
    std::optional<LocaleProfile> selected;
    std::string cachedKey;
    std::optional<LocaleProfile> cachedProcess;
};

// A function-local static is built on first use, with thread-safe initialisation, so the state is
// ready even for calls made during static initialisation elsewhere.
State& GetState() {
    static State state;
    return state;
}

// The last step of every formatting call. The extra 1 is the terminator: "12/31/2024" has 10
// characters and needs bufferChars of at least 11. A bufferChars of 0 means no limit. Sizes are
// counted in bytes, so a non-ASCII letter in UTF-8 takes more than one.
bool Fits(std::string& out, std::size_t bufferChars) {
    if (bufferChars != 0 && out.size() + 1 > bufferChars) {
        out.clear();
        return false;
    }
    return true;
}

int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A bad month yields 0 days, which makes GetDateFormat's check reject any day of it without a
    // separate month test.
    if (month < 1 || month > 12) return 0;
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Day of week (0 = Sunday) from the calendar date.
int DayOfWeek(int year, int month, int day) {
    static const int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count as the end of the previous year, so that a leap day falls last.
    // For 29 February 2024 the year becomes 2023 and the sum 2023 + 505 - 20 + 5 + 3 + 29 = 2545,
    // which leaves 4, a Thursday. The month must already be valid, as it indexes the table.
    if (month < 3) year -= 1;
    return (year + year / 4 - year / 100 + year / 400 + kOffsets[month - 1] + day) % 7;
}

// Pads to at least two digits and never cuts: 7 gives "07", 12 stays "12".
std::string TwoDigits(int value) {
    std::string s = std::to_string(value);
    return s.size() < 2 ? "0" + s : s;
}

struct Token {
    char letter = 0;        // 0 for literal text
    std::size_t count = 0;  // run length of the letter
    std::string text;       // literal text
};

// Splits a picture into runs of the given letters and literal text.
std::vector<Token> Tokenise(const std::string& picture, const char* letters) {
    std::vector<Token> tokens;
    // Adjacent literal pieces are merged into one token. DropFields depends on this, because it
    // removes a single literal token along with a field.
    auto literal = [&tokens](const std::string& s) {
        if (s.empty()) return;
        if (tokens.empty() || tokens.back().letter != 0) tokens.push_back(Token{});
        tokens.back().text += s;
    };
    for (std::size_t i = 0; i < picture.size();) {
        const char c = picture[i];
        if (c == '\'') {
            std::string quoted;
            ++i;
            // Inside quotes a doubled quote stands for one quote character and a single one ends
            // the text. A quote that is never closed takes the rest of the picture as literal
            // text.
            while (i < picture.size()) {
                if (picture[i] == '\'') {
                    if (i + 1 < picture.size() && picture[i + 1] == '\'') {
                        quoted += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                quoted += picture[i++];
            }
            // '' outside quoted text is one quote character
            literal(quoted.empty() && i >= 2 && picture[i - 2] == '\'' ? std::string("'") : quoted);
            continue;
        }
        // Letters outside the given set, and letters in the other case, fall through to literal
        // text. With the set "hHmst", "h:mm tt" gives h×1, ":", m×2, " ", t×2.
        if (std::string_view(letters).find(c) != std::string_view::npos) {
            std::size_t j = i;
            while (j < picture.size() && picture[j] == c) ++j;
            tokens.push_back(Token{c, j - i, {}});
            i = j;
            continue;
        }
        literal(std::string(1, c));
        ++i;
    }
    return tokens;
}

// Drops the tokens of the given letters and the literal text before each
// (or after it, when it comes first).
void DropFields(std::vector<Token>& tokens, const std::string& letters) {
    for (std::size_t i = 0; i < tokens.size();) {
        if (tokens[i].letter == 0 || letters.find(tokens[i].letter) == std::string::npos) {
            ++i;
            continue;
        }
        tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i));
        if (i > 0 && tokens[i - 1].letter == 0) {
            tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i - 1));
            // Erasing the earlier literal moves the remaining tokens down by one, so the index
            // follows; otherwise the next token would be skipped.
            --i;
        } else if (i < tokens.size() && tokens[i].letter == 0) {
            tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

}  // namespace

// The profile is built once and lives until the program ends, so callers may keep the reference.
const LocaleProfile& DefaultLocaleProfile() {
    static const LocaleProfile profile = MakeDefaultProfile();
    return profile;
}

LocaleProfile ProcessLocaleProfile() {
    State& state = GetState();
    const char* t = std::setlocale(LC_TIME, nullptr);
    const char* n = std::setlocale(LC_NUMERIC, nullptr);
    // The key joins both locale names because the profile mixes date texts from LC_TIME with
    // separators from LC_NUMERIC. A change of either one, say from "C|C" to "C|de_DE.UTF-8",
    // forces a rebuild.
    const std::string key = std::string(t != nullptr ? t : "") + '|' + (n != nullptr ? n : "");
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.cachedProcess || state.cachedKey != key) {
        state.cachedProcess = BuildProcessProfile();
        state.cachedKey = key;
    }
    // Returned by value: another thread may replace the cached profile as soon as the lock is
    // released.
    return *state.cachedProcess;
}

void SelectLocaleProfile(const LocaleProfile& profile) {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.selected = profile;
}

// Clears only the selection; the cached process profile stays and is reused if the locale names
// are unchanged.
void SelectProcessLocale() {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.selected.reset();
}

LocaleProfile ActiveLocaleProfile() {
    {
        // This scope releases the lock before ProcessLocaleProfile takes the same mutex.
        // std::mutex is not recursive, so holding it across that call would deadlock.
        State& state = GetState();
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.selected) return *state.selected;
    }
    return ProcessLocaleProfile();
}

bool GetLocaleInfo(LocaleInfo what, std::string& out, std::size_t bufferChars) {
    // Works on a snapshot, so a profile selected by another thread in the meantime does not affect
    // this call. Numeric settings are returned as decimal text, such as "2".
    const LocaleProfile p = ActiveLocaleProfile();
    switch (what) {
        case LocaleInfo::DecimalSeparator: out = p.decimalSeparator; break;
        case LocaleInfo::ThousandSeparator: out = p.thousandSeparator; break;
        case LocaleInfo::Grouping: out = p.grouping; break;
        case LocaleInfo::FractionDigits: out = std::to_string(p.fractionDigits); break;
        case LocaleInfo::LeadingZero: out = std::to_string(p.leadingZero); break;
        case LocaleInfo::NegativeNumber: out = std::to_string(p.negativeNumber); break;
        case LocaleInfo::DateSeparator: out = p.dateSeparator; break;
        case LocaleInfo::TimeSeparator: out = p.timeSeparator; break;
        case LocaleInfo::ShortDate: out = p.shortDate; break;
        case LocaleInfo::LongDate: out = p.longDate; break;
        case LocaleInfo::TimeFormat: out = p.timeFormat; break;
        case LocaleInfo::AmDesignator: out = p.am; break;
        case LocaleInfo::PmDesignator: out = p.pm; break;
        default: out.clear(); return false;
    }
    return Fits(out, bufferChars);
}

bool GetDateFormat(unsigned flags, const SYSTEMTIME& time, const char* picture, std::string& out,
                   std::size_t bufferChars) {
    // The output is cleared before anything is checked, so each early return leaves it empty. For
    // the same reason `picture` must not point into `out`.
    out.clear();
    if (picture != nullptr && flags != 0) return false;
    if (flags != 0 && flags != DATE_SHORTDATE && flags != DATE_LONGDATE) return false;
    const int year = time.wYear, month = time.wMonth, day = time.wDay;
    // This check must come before DayOfWeek and the name lookups, which index their tables by
    // month without testing it. 29 February passes for 2000 and 2024 but not for 1900.
    if (year < 1 || year > 9999 || day < 1 || day > DaysInMonth(year, month)) return false;
    const LocaleProfile p = ActiveLocaleProfile();
    const std::string pictureText =
        picture != nullptr ? std::string(picture) : (flags == DATE_LONGDATE ? p.longDate : p.shortDate);
    // The weekday is computed from the date, so the caller's SYSTEMTIME does not need a correct
    // day-of-week field.
    const int weekday = DayOfWeek(year, month, day);
    for (const Token& t : Tokenise(pictureText, "dMyg")) {
        switch (t.letter) {
            case 0: out += t.text; break;
            case 'd':
                if (t.count == 1) out += std::to_string(day);
                else if (t.count == 2) out += TwoDigits(day);
                else if (t.count == 3) out += p.abbreviatedDayNames[weekday];
                else out += p.dayNames[weekday];
                break;
            case 'M':
                if (t.count == 1) out += std::to_string(month);
                else if (t.count == 2) out += TwoDigits(month);
                else if (t.count == 3) out += p.abbreviatedMonthNames[month - 1];
                else out += p.monthNames[month - 1];
                break;
            case 'y':
                // One or two y give the year within the century, so 2005 becomes "5" or "05".
                // Three or more give the full year without padding.
                if (t.count == 1) out += std::to_string(year % 100);
                else if (t.count == 2) out += TwoDigits(year % 100);
                else out += std::to_string(year);
                break;
            case 'g': out += "A.D."; break;
            default: break;
        }
    }
    return Fits(out, bufferChars);
}

bool GetTimeFormat(unsigned flags, const SYSTEMTIME& time, const char* picture, std::string& out,
                   std::size_t bufferChars) {
    out.clear();
    constexpr unsigned kKnown = TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT;
    // Unknown bits are refused, not ignored. Unlike in GetDateFormat, flags may be combined with
    // an explicit picture.
    if ((flags & ~kKnown) != 0) return false;
    if (time.wHour > 23 || time.wMinute > 59 || time.wSecond > 59 || time.wMilliseconds > 999) return false;
    const LocaleProfile p = ActiveLocaleProfile();
    std::vector<Token> tokens = Tokenise(picture != nullptr ? std::string(picture) : p.timeFormat, "hHmst");
    // Dropping minutes drops seconds as well, so the second flag matters only without the first.
    // "h:mm:ss tt" is reduced to "h tt" by the first and to "h:mm tt" by the second.
    if (flags & TIME_NOMINUTESORSECONDS) DropFields(tokens, "ms");
    else if (flags & TIME_NOSECONDS) DropFields(tokens, "s");
    if (flags & TIME_NOTIMEMARKER) DropFields(tokens, "t");
    const bool force24 = (flags & TIME_FORCE24HOURFORMAT) != 0;
    const int hour24 = time.wHour;
    // Midnight and noon both show as 12 on the 12-hour clock: 0 gives 12, 12 gives 12 and 13 gives
    // 1. The marker below tells them apart.
    const int hour12 = hour24 % 12 == 0 ? 12 : hour24 % 12;
    const std::string& marker = hour24 < 12 ? p.am : p.pm;
    for (const Token& t : tokens) {
        switch (t.letter) {
            case 0: out += t.text; break;
            case 'h':
            case 'H': {
                const int h = (t.letter == 'H' || force24) ? hour24 : hour12;
                out += t.count == 1 ? std::to_string(h) : TwoDigits(h);
                break;
            }
            case 'm': out += t.count == 1 ? std::to_string(time.wMinute) : TwoDigits(time.wMinute); break;
            case 's': out += t.count == 1 ? std::to_string(time.wSecond) : TwoDigits(time.wSecond); break;
            case 't':
                if (t.count == 1) {
                    // Locales that use the 24-hour clock often have empty markers, hence the test
                    // before the first character is read.
                    if (!marker.empty()) out += marker[0];
                } else {
                    out += marker;
                }
                break;
            default: break;
        }
    }
    return Fits(out, bufferChars);
}

// Works on digit characters throughout, so there is no binary rounding error and no limit on the
// number's length. `value` must not be the same string as `out`, which is cleared first.
bool GetNumberFormat(const std::string& value, std::string& out, std::size_t bufferChars) {
    out.clear();
    std::size_t i = 0;
    const bool negative = !value.empty() && value[0] == '-';
    if (negative) ++i;
    std::string whole, fraction;
    while (i < value.size() && value[i] >= '0' && value[i] <= '9') whole += value[i++];
    if (i < value.size() && value[i] == '.') {
        ++i;
        while (i < value.size() && value[i] >= '0' && value[i] <= '9') fraction += value[i++];
    }
    // The whole text must have been consumed and at least one digit seen. ".5" and "5." pass; "",
    // "-", ".", "+1" and "1e5" fail.
    if (i != value.size() || (whole.empty() && fraction.empty())) return false;
    const LocaleProfile p = ActiveLocaleProfile();
    const std::size_t digits = static_cast<std::size_t>(p.fractionDigits < 0 ? 0 : p.fractionDigits);
    // Round half away from zero at the profile's number of fraction digits.
    const bool roundUp = fraction.size() > digits && fraction[digits] >= '5';
    fraction.resize(digits, '0');
    if (whole.empty()) whole = "0";
    if (roundUp) {
        // Adds one to whole and fraction as a single digit string, so a carry crosses the decimal
        // point unaided. For "9.996" with two digits, "999" turns into "000", gains a leading 1 to
        // become "1000", and is split again into "10" and "00".
        std::string all = whole + fraction;
        std::size_t k = all.size();
        while (k > 0) {
            --k;
            if (all[k] == '9') {
                all[k] = '0';
                continue;
            }
            ++all[k];
            break;
        }
        // A digit raised by one cannot be '0', so a '0' in first place means that the carry ran
        // out at the front.
        if (k == 0 && all[0] == '0') all.insert(all.begin(), '1');   // carried through every digit
        whole = all.substr(0, all.size() - digits);
        fraction = all.substr(all.size() - digits);
    }
    // Strips leading zeros but keeps the last digit: "007" becomes "7" and "000" becomes "0".
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    // Groups from the right: sizes in order, a trailing 0 repeats the last.
    std::vector<int> groups;
    bool repeat = false;
    for (std::size_t k = 0; k < p.grouping.size();) {
        std::size_t end = p.grouping.find(';', k);
        if (end == std::string::npos) end = p.grouping.size();
        const int size = std::atoi(p.grouping.substr(k, end - k).c_str());
        // A 0 ends the list. After a size it means repetition, but a lone "0" leaves the list
        // empty and so turns grouping off. Stored sizes are therefore never 0, which the loop
        // below needs in order to finish.
        if (size == 0) {
            repeat = !groups.empty();
            break;
        }
        groups.push_back(size);
        k = end + 1;
    }
    std::string grouped;
    {
        std::size_t remaining = whole.size();
        std::size_t g = 0;
        std::vector<std::string> parts;
        while (remaining > 0) {
            std::size_t size = remaining;
            if (g < groups.size()) size = static_cast<std::size_t>(groups[g]);
            else if (repeat && !groups.empty()) size = static_cast<std::size_t>(groups.back());
            // Once the sizes are used up without repetition, the rest forms one group. "3" turns
            // 1234567 into 1234,567, "3;0" gives 1,234,567 and "3;2;0" gives 12,34,567.
            if (size >= remaining || (g >= groups.size() && !repeat)) size = remaining;
            parts.insert(parts.begin(), whole.substr(remaining - size, size));
            remaining -= size;
            ++g;
        }
        for (std::size_t k = 0; k < parts.size(); ++k) {
            if (k != 0) grouped += p.thousandSeparator;
            grouped += parts[k];
        }
    }
    // Turns "0.50" into ".50" when the profile wants no leading zero. Without fraction digits the
    // zero stays, as the text would otherwise be empty.
    if (grouped == "0" && p.leadingZero == 0 && digits > 0) grouped.clear();
    std::string number = grouped;
    if (digits > 0) number += p.decimalSeparator + fraction;
    // Tested after rounding, so "-0.001" with two digits becomes "0.00" and not "-0.00".
    const bool isZero = (whole + fraction).find_first_not_of('0') == std::string::npos;
    if (negative && !isZero) {
        // Applied last, so that brackets or signs enclose the finished number. Form 1 and any
        // unlisted value take the plain leading minus.
        switch (p.negativeNumber) {
            case 0: number = "(" + number + ")"; break;
            case 2: number = "- " + number; break;
            case 3: number = number + "-"; break;
            case 4: number = number + " -"; break;
            default: number = "-" + number; break;
        }
    }
    out = number;
    return Fits(out, bufferChars);
}

// Follows a newly selected profile at once, since nothing is kept between calls.
std::uint16_t GetSystemDefaultLangID() { return ActiveLocaleProfile().languageId; }
std::uint16_t GetUserDefaultLangID() { return ActiveLocaleProfile().languageId; }

}  // namespace Orv::Platform
