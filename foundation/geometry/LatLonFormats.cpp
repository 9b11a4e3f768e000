/*
 * Prints latitudes and longitudes in numbered layouts and reads them back from typed text. On the
 * way out, FormatDegrees splits the value with DegreesToDms, which carries seconds that would
 * print as 60, and FormatDms hands the parts to the layout's printf string. On the way in,
 * ParseDegrees reads one to three parts separated by semicolons, and ParseDms splits the result
 * into a record. In a record the parts are magnitudes and the hemisphere letter holds the sign.
 * The format table, ArgumentsOf and CarryLimit all go by the same type number, so a new or changed
 * layout has to be entered in all three.
 */
#include "foundation/geometry/LatLonFormats.h"

#include "foundation/geometry/AngleNumberHelpers.h"
#include "foundation/text/TextParsing.h"
#include "foundation/text/TextFields.h"
#include "foundation/text/Utf.h"

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Texts of one format: [latitude 0 / longitude 1][high 0 / normal 1].
struct FormatTexts {
    const char* label[2][2];
    const char* mask[2][2];
    // The conversions must match, in number, order and type, the arguments that FormatDms passes
    // for the kind ArgumentsOf returns; a mismatch is undefined behaviour in a variadic call.
    const char* printf[2][2];
};

// clang-format off
constexpr FormatTexts kFormats[kDmsFormatCount] = {
    {{{"dd;mm;ss.sssss H", "dd;mm;ss.sss H"}, {"ddd;mm;ss.sssss H", "ddd;mm;ss.sss H"}},
     {{"##;##;##.##### N", "##;##;##.### N"}, {"###;##;##.##### E", "###;##;##.### E"}},
     {{"%2d;%02.2d;%08.5lf %1c", "%2d;%02.2d;%06.3lf %1c"}, {"%3d;%02.2d;%08.5lf %1c", "%3d;%02.2d;%06.3lf %1c"}}},
    {{{"dd;mm.mmmmmmm H", "dd;mm.mmmmm H"}, {"ddd;mm.mmmmmmm H", "ddd;mm.mmmmm H"}},
     {{"##;##.####### N", "##;##.##### N"}, {"###;##.####### E", "###;##.##### E"}},
     {{"%2d;%010.7lf %1c", "%2d;%08.5lf %1c"}, {"%3d;%010.7lf %1c", "%3d;%08.5lf %1c"}}},
    {{{"+dd.ddddddddd", "+dd.ddddddd"}, {"+ddd.ddddddddd", "+ddd.ddddddd"}},
     {{"###.#########", "###.#######"}, {"####.#########", "####.#######"}},
     {{"%13.9lf", "%11.7lf"}, {"%14.9lf", "%12.7lf"}}},
    {{{"dddmmss.sssH", "dddmmss.sssH"}, {"dddmmss.sssH", "dddmmss.sssH"}},
     {{"#######.###N", "#######.###N"}, {"#######.###E", "#######.###E"}},
     {{"%3.3d%2.2d%06.3lf%1c", "%3.3d%2.2d%06.3lf%1c"}, {"%3.3d%2.2d%06.3lf%1c", "%3.3d%2.2d%06.3lf%1c"}}},
    {{{"dd;mm;ss.s H", "dd;mm;ss.s H"}, {"ddd;mm;ss.s H", "ddd;mm;ss.s H"}},
     {{"##;##;##.# N", "##;##;##.# N"}, {"###;##;##.# E", "###;##;##.# E"}},
     {{"%2d;%2.2d;%04.1lf %1c", "%2d;%2.2d;%04.1lf %1c"}, {"%3d;%2.2d;%04.1lf %1c", "%3d;%2.2d;%04.1lf %1c"}}},
    {{{"dd;mm;ss.sssssss H", "dd;mm;ss.sssss H"}, {"ddd;mm;ss.sssssss H", "ddd;mm;ss.sssss H"}},
     {{"##;##;##.####### N", "##;##;##.##### N"}, {"###;##;##.####### E", "###;##;##.##### E"}},
     {{"%2d;%02.2d;%010.7lf %1c", "%2d;%02.2d;%08.5lf %1c"}, {"%3d;%02.2d;%010.7lf %1c", "%3d;%02.2d;%08.5lf %1c"}}},
    {{{"dd;mm.mmmmmmmmm H", "dd;mm.mmmmmmm H"}, {"ddd;mm.mmmmmmmmm H", "ddd;mm.mmmmmmm H"}},
     {{"##;##.######### N", "##;##.####### N"}, {"###;##.######### E", "###;##.####### E"}},
     {{"%2d;%012.9lf %1c", "%2d;%010.7lf %1c"}, {"%3d;%012.9lf %1c", "%3d;%010.7lf %1c"}}},
    {{{"+dd.ddddddddddd", "+dd.ddddddddd"}, {"+ddd.ddddddddddd", "+ddd.ddddddddd"}},
     {{"###.###########", "###.#########"}, {"####.###########", "####.#########"}},
     {{"%15.11lf", "%13.9lf"}, {"%16.11lf", "%14.9lf"}}},
    {{{"+dd;mm;ss.sssss", "+dd;mm;ss.sss"}, {"+ddd;mm;ss.sssss", "+ddd;mm;ss.sss"}},
     {{"###;##;##.#####", "###;##;##.###"}, {"####;##;##.#####", "####;##;##.###"}},
     {{"%+3d;%02.2d;%08.5lf", "%+3d;%02.2d;%06.3lf"}, {"%+4d;%02.2d;%08.5lf", "%+4d;%02.2d;%06.3lf"}}},
    {{{"+dd;mm.mmmmmmm", "+dd;mm.mmmmm"}, {"+ddd;mm.mmmmmmm", "+ddd;mm.mmmmm"}},
     {{"###;##.#######", "###;##.#####"}, {"####;##.#######", "####;##.#####"}},
     {{"%+3d;%010.7lf", "%+3d;%08.5lf"}, {"%+4d;%010.7lf", "%+4d;%08.5lf"}}},
    {{{"dd;mm;ss.sssssH", "dd;mm;ss.sssH"}, {"ddd;mm;ss.sssssH", "ddd;mm;ss.sssH"}},
     {{"##;##;##.#####N", "##;##;##.###N"}, {"###;##;##.#####E", "###;##;##.###E"}},
     {{"%02d;%02.2d;%08.5lf%1c", "%02d;%02.2d;%06.3lf%1c"}, {"%03d;%02.2d;%08.5lf%1c", "%03d;%02.2d;%06.3lf%1c"}}},
    {{{"+dd;mm;ss.sssssss", "+dd;mm;ss.sssss"}, {"+ddd;mm;ss.sssssss", "+ddd;mm;ss.sssss"}},
     {{"###;##;##.#######", "###;##;##.#####"}, {"####;##;##.#######", "####;##;##.#####"}},
     {{"%+3d;%02.2d;%010.7lf", "%+3d;%02.2d;%08.5lf"}, {"%+4d;%02.2d;%010.7lf", "%+4d;%02.2d;%08.5lf"}}},
    {{{"ddmm.mmmmmm,H", "ddmm.mmmmmm,H"}, {"dddmm.mmmmmm,H", "dddmm.mmmmmm,H"}},
     {{"####.######,N", "####.######,N"}, {"#####.######,E", "#####.######,E"}},
     {{"%2d%09.6lf,%1c", "%2d%09.6lf,%1c"}, {"%3d%09.6lf,%1c", "%3d%09.6lf,%1c"}}},
    {{{"dd mm.mmmmH", "dd mm.mmmmH"}, {"ddd mm.mmmmH", "ddd mm.mmmmH"}},
     {{"## ##.####N", "## ##.####N"}, {"### ##.####E", "### ##.####E"}},
     {{"%2d %07.4lf%1c", "%2d %07.4lf%1c"}, {"%3d %07.4lf%1c", "%3d %07.4lf%1c"}}},
    {{{"+r.rrrrrrrrrrrr", "+r.rrrrrrrrrr"}, {"+r.rrrrrrrrrrrr", "+r.rrrrrrrrrr"}},
     {{"##.############", "##.##########"}, {"##.############", "##.##########"}},
     {{"%15.12lf", "%13.10lf"}, {"%15.12lf", "%13.10lf"}}},
};
// clang-format on

enum class Arguments { DegMinSecHemi, DegDecMinHemi, SignedDegrees, DegMinSecSigned, DegDecMinSigned, Radians };

Arguments ArgumentsOf(int type)
{
    switch (type) {
    case 1: case 6: case 12: case 13: return Arguments::DegDecMinHemi;
    case 2: case 7: return Arguments::SignedDegrees;
    case 8: case 11: return Arguments::DegMinSecSigned;
    case 9: return Arguments::DegDecMinSigned;
    case 14: return Arguments::Radians;
    // Types 0, 3, 4, 5 and 10: three parts followed by the hemisphere letter.
    default: return Arguments::DegMinSecHemi;
    }
}

// Seconds at or above the limit carry into the minutes: 60 less half a unit
// of the last printed digit. Types 2 and 7 print decimal degrees and never
// reach their limits. Type 14 prints radians and must not carry either; a
// limit below one second would move every value with more than a second to
// the next minute, so it gets a limit beyond any seconds value as well.
float CarryLimit(int type, bool high)
{
    switch (type) {
    // With three decimals, half a unit of the last digit is 0.0005, so 59.9995 is the first value
    // that would print as 60.000.
    case 0: case 8: case 10: return high ? 59.999995F : 59.9995F;
    case 3: return 59.9995F;
    // The last digit belongs to the minutes here: half of 0.00001 minute is 0.0003 seconds, which
    // gives 59.9997. Types 12 and 13 follow the same rule with six and four decimals.
    case 1: case 9: return high ? 59.999997F : 59.9997F;
    case 2: return high ? 3599.9999982F : 3599.99982F;
    case 4: return 59.95F;
    // As a float the high limit is stored as 60. It still works because the seconds are narrowed
    // to float too, so a value this close to 60 has itself become 60 by the time it is compared.
    case 5: case 11: return high ? 59.99999995F : 59.999995F;
    case 6: return high ? 59.99999997F : 59.999997F;
    case 7: return high ? 3599.999999982F : 3599.9999982F;
    case 12: return 59.99997F;
    case 13: return 59.997F;
    case 14: return 3600.0F;
    default: return 59.999995F;
    }
}

// Has to come before each access to kFormats, which has no row for other numbers.
bool ValidType(int type) { return type >= 0 && type < kDmsFormatCount; }

bool IsNegativeHemisphere(char h) { return h == 'S' || h == 'W' || h == 's' || h == 'w'; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string TrimBlanks(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    // A text of blanks alone ends with b equal to e and gives an empty string.
    return s.substr(b, e - b);
}

// A whole text as a number: an optional '+', then what from_chars reads,
// nothing left over, finite.
bool ReadWholeDouble(const std::string& text, double& value)
{
    // from_chars takes no leading '+', so one is skipped here and a second one is refused. It
    // ignores the locale, so the decimal separator is always a point.
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    if (first == last || *first == '+') return false;
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // from_chars also accepts "inf" and "nan", hence the test for a finite value. On a false
    // return value may already have been written, as with "12x", so callers must not use it then.
    return ec == std::errc() && ptr == last && std::isfinite(value);
}

bool ReadWholeInt(const std::string& text, long long& value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    if (first == last || *first == '+') return false;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // A fraction such as "12.5" leaves text over and fails, as does a number too large for long
    // long.
    return ec == std::errc() && ptr == last;
}

// The attribute has the compiler check the format of calls that pass a literal.
std::string Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Print(const char* format, ...)
{
    char buffer[128];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would need, which can exceed the buffer, so the
    // count is cut to the 127 characters it can hold. A failed conversion gives an empty text.
    return n < 0 ? std::string() : std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
}

}  // namespace

void GetDmsFormatLabel(std::string& text, int type, bool latitude, bool high)
{
    text = ValidType(type) ? kFormats[type].label[latitude ? 0 : 1][high ? 0 : 1] : "";
}

void GetDmsFormatMask(std::string& text, int type, bool latitude, bool high)
{
    text = ValidType(type) ? kFormats[type].mask[latitude ? 0 : 1][high ? 0 : 1] : "";
}

void GetDmsFormatPrintf(std::string& text, int type, bool latitude, bool high)
{
    text = ValidType(type) ? kFormats[type].printf[latitude ? 0 : 1][high ? 0 : 1] : "";
}

void FillDmsFormatCombo(Orv::Platform::IComboBox& combo, int mode)
{
    static constexpr int kShort[] = {0, 1, 2};
    static constexpr int kLong[] = {5, 0, 6, 1, 7, 2};
    combo.ResetContent();
    const int* types = mode == 0 ? kShort : kLong;
    const int count = mode == 0 ? 3 : 6;
    for (int i = 0; i < count; ++i) {
        std::string label;
        // Labels use the longitude layout. Modes above 1 show the high-precision variant, mode 1
        // the same six types in normal precision.
        GetDmsFormatLabel(label, types[i], false, mode > 1);
        const int index = combo.AddString(label);
        // The type is stored with the entry because its position in the list differs from the type
        // number. An entry the combo refused, with a negative index, gets no data.
        if (index >= 0) combo.SetItemData(index, types[i]);
    }
}

void FormatDms(std::string& text, int type, const sDmsAngle& angle, bool latitude, bool high)
{
    // Cleared first, so an unknown type leaves an empty text and not the previous one.
    text.clear();
    if (!ValidType(type)) return;
    // The format comes from the table above, never from outside.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const char* format = kFormats[type].printf[latitude ? 0 : 1][high ? 0 : 1];
    const double seconds = angle.seconds;
    // Layouts without a seconds field show the seconds as a fraction of the minute: 30 minutes 15
    // seconds become 30.25.
    const double decimalMinutes = angle.minutes + seconds / 60.0;
    switch (ArgumentsOf(type)) {
    case Arguments::DegMinSecHemi:
        text = Print(format, angle.degrees, angle.minutes, seconds, angle.hemisphere);
        break;
    case Arguments::DegDecMinHemi:
        text = Print(format, angle.degrees, decimalMinutes, angle.hemisphere);
        break;
    case Arguments::SignedDegrees:
        // The sign comes from the hemisphere letter through DmsToDegrees, so this kind needs no
        // sign repair below.
        text = Print(format, DmsToDegrees(angle));
        break;
    case Arguments::DegMinSecSigned:
        text = Print(format, angle.degrees, angle.minutes, seconds);
        break;
    case Arguments::DegDecMinSigned:
        text = Print(format, angle.degrees, decimalMinutes);
        break;
    case Arguments::Radians:
        text = Print(format, DmsToRadians(angle));
        break;
    }
#pragma GCC diagnostic pop
    const Arguments kind = ArgumentsOf(type);
    // The signed layouts print the magnitude with %+d and so always start with '+'. Swapping the
    // character afterwards keeps the sign even for 0 degrees, where an int cannot hold a minus: 0
    // degrees 30 minutes south in type 8 reads -0;30;00.000.
    if ((kind == Arguments::DegMinSecSigned || kind == Arguments::DegDecMinSigned) &&
        IsNegativeHemisphere(angle.hemisphere)) {
        for (char& c : text)
            if (c == '+') c = '-';
    }
}

void FormatDmsAuto(std::string& text, int type, const sDmsAngle& angle, bool high)
{
    const char h = angle.hemisphere;
    // A letter other than N or S in either case selects the longitude layout.
    FormatDms(text, type, angle, h == 'N' || h == 'S' || h == 'n' || h == 's', high);
}

void FormatDegrees(std::string& text, int type, double degrees, bool latitude, bool high)
{
    text.clear();
    if (!ValidType(type)) return;
    sDmsAngle angle;
    // Type 0 in normal precision with -12.99999999 splits into 12, 59 and about 59.99996. That is
    // above 59.9995, so the carry makes it 13;00;00.000 S and not 12;59;60.000 S.
    DegreesToDms(degrees, latitude, angle, CarryLimit(type, high));
    FormatDms(text, type, angle, latitude, high);
}

int ParseDegrees(const std::string& text, double& degrees)
{
    // Set before any test, so a failed parse leaves 0.
    degrees = 0.0;
    std::string s = TrimBlanks(text);
    // Capitals let the hemisphere test below compare four letters only; an exponent 'e' becomes
    // 'E', which from_chars reads as well.
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    s = AnsiToUtf8(s);

    bool negative = false;
    if (!s.empty() && s.front() == '-') {
        negative = true;
        s.erase(0, 1);
    }
    if (!s.empty()) {
        const char last = s.back();
        if (last == 'N' || last == 'S' || last == 'E' || last == 'W') {
            // The letter flips the sign and does not set it, so "-10 S" gives +10. An 'E' at the
            // very end is always taken as east.
            if (last == 'S' || last == 'W') negative = !negative;
            s.pop_back();
        }
    }

    Orv::StringList parts = Orv::split(s, ';');
    // Ensures that parts[0] exists; an empty text then fails in ReadWholeDouble.
    if (parts.empty()) parts.emplace_back();
    for (auto& p : parts) p = TrimBlanks(p);

    double value = 0.0;
    if (parts.size() == 1) {
        // The leading minus is already gone, so a negative number here means a second sign, as in
        // "--5", and is refused.
        if (!ReadWholeDouble(parts[0], value) || value < 0) return 0;
    } else if (parts.size() == 2) {
        long long deg = 0;
        double min = 0;
        // Only the last part may have a fraction. Minutes have no upper limit: "12;75" is read as
        // 12 + 75 / 60 = 13.25.
        if (!ReadWholeInt(parts[0], deg) || !ReadWholeDouble(parts[1], min) || deg < 0 || min < 0) return 0;
        value = static_cast<double>(deg) + min / 60.0;
    } else if (parts.size() == 3) {
        long long deg = 0, min = 0;
        double sec = 0;
        if (!ReadWholeInt(parts[0], deg) || !ReadWholeInt(parts[1], min) || !ReadWholeDouble(parts[2], sec) ||
            deg < 0 || min < 0 || sec < 0)
            return 0;
        value = static_cast<double>(deg) + static_cast<double>(min) / 60.0 + sec / 3600.0;
    } else {
        return 0;
    }
    // The sign is applied to the finished sum, so the minutes and seconds count away from zero:
    // "-12;30" gives -12.5.
    degrees = negative ? -value : value;
    return 1;
}

int ParseDms(const std::string& text, sDmsAngle& angle, bool latitude)
{
    angle = sDmsAngle{};
    // After a failed parse the record keeps its default parts with this positive hemisphere.
    angle.hemisphere = latitude ? 'N' : 'E';
    double degrees = 0.0;
    if (!ParseDegrees(text, degrees)) return 0;
    // The hemisphere is chosen again from the sign and the latitude flag; the letter typed is not
    // kept.
    DegreesToDms(degrees, latitude, angle, kDmsRecordCarryLimit);
    return 1;
}

// Null gives 0.0, which the caller cannot tell from a real zero angle.
double ParseDmsTextToDegrees(const char* text) { return text ? Orv::parse_dms_text(text) : 0.0; }

double ParseDmsTextToRadians(const char* text) { return ParseDmsTextToDegrees(text) * kDegreesToRadians; }

char SplitDms(double degrees, bool latitude, int& deg, int& min, float& sec, char& hemisphere)
{
    double seconds = 0.0;
    SplitDegreesDms(degrees, latitude, deg, min, seconds, hemisphere);
    // Narrowing can round seconds just below 60, such as 59.999999, up to exactly 60. Nothing is
    // carried here; DegreesToDms does that.
    sec = static_cast<float>(seconds);
    return hemisphere;
}

char DegreesToDms(double degrees, bool latitude, sDmsAngle& angle, float limit)
{
    int deg = 0, min = 0;
    float sec = 0.0F;
    char hemisphere = 'N';
    SplitDms(degrees, latitude, deg, min, sec, hemisphere);
    // The seconds go first, because their carry can bring the minutes to 60, which the next test
    // then moves into the degrees. The degrees are not wrapped, so a value just under 360 can
    // become 360.
    if (sec >= limit) {
        sec = 0.0F;
        ++min;
    }
    if (min >= 60) {
        min = 0;
        ++deg;
    }
    angle.degrees = deg;
    angle.minutes = min;
    angle.seconds = sec;
    angle.hemisphere = hemisphere;
    return hemisphere;
}

double DmsToDegrees(const sDmsAngle& angle)
{
    return DmsPartsToDegrees(angle.degrees, angle.minutes, angle.seconds, angle.hemisphere);
}

double DmsToSignedDegrees(const sDmsAngle& angle) { return DmsToDegrees(angle); }

double DmsToRadians(const sDmsAngle& angle) { return DmsToDegrees(angle) * kDegreesToRadians; }

double DmsPartsToDegrees(int deg, int min, float sec, char hemisphere)
{
    return DmsToDegreesSigned(deg, min, static_cast<double>(sec), hemisphere);
}

double DmsPartsToRadians(double deg, double min, double sec, char sign)
{
    // Nested from the seconds up: 12, 30, 0 gives 12.5 degrees before the factor. The parts have
    // to be magnitudes, since a deg of -12 with 30 minutes would add up to -11.5.
    const double value = ((sec / 60.0 + min) / 60.0 + deg) * kDegreesToRadians;
    return (sign == '-' || IsNegativeHemisphere(sign)) ? -value : value;
}

int IsValidLatitudeDms(const sDmsAngle& angle)
{
    const char h = angle.hemisphere;
    if (h != 'N' && h != 'S' && h != 'n' && h != 's') return 0;
    // Only the sum is tested, not each part: 10 degrees 75 minutes count as 11.25 and pass.
    return IsLatitudeInRange(DmsToDegrees(angle));
}

int IsValidLongitudeDms(const sDmsAngle& angle)
{
    const char h = angle.hemisphere;
    if (h != 'E' && h != 'W' && h != 'e' && h != 'w') return 0;
    return IsLongitudeInRange(DmsToDegrees(angle));
}

// Both ends are inclusive. NaN fails both comparisons and gives 0.
int IsLatitudeInRange(double degrees) { return degrees >= -90.0 && degrees <= 90.0 ? 1 : 0; }

int IsLongitudeInRange(double degrees) { return degrees >= -180.0 && degrees <= 180.0 ? 1 : 0; }

int IsValidDateRecord(const sDateRecord& date)
{
    // Each field is tested by itself, so day 31 passes in every month.
    return date.day >= 1 && date.day <= 31 && date.month >= 1 && date.month <= 12 && date.year >= 1980 ? 1 : 0;
}
