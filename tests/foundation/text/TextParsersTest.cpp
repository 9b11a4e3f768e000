/*
 * Checks the parsers for timestamps, times of day, coordinates, dates, hexadecimal and plain
 * numbers in three ways: tables of edge cases, comparison with a regular expression, and round
 * trips through the matching formatters. Tables go through ExpectFields, which compares a
 * SYSTEMTIME field by field and names the text that failed. The random tests use fixed seeds, so a
 * failing input comes back on the next run with the same library.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <regex>
#include <string>

#include "foundation/text/DisplayTexts.h"
#include "foundation/text/TextParsers.h"
#include "platform/locale/Locale.h"

namespace {

namespace loc = Orv::Platform;

// Runs each test under the default locale profile and selects the process locale again afterwards,
// so the profile does not carry over into tests that run later in the same process.
class TextParsers : public ::testing::Test {
protected:
    void SetUp() override { loc::SelectLocaleProfile(loc::DefaultLocaleProfile()); }
    void TearDown() override { loc::SelectProcessLocale(); }
};

// Expected values in the order of the date and time fields; the weekday has no place here and must
// be checked separately.
struct Fields {
    int y, mo, d, h, mi, s, ms;
};

void ExpectFields(const SYSTEMTIME& t, const Fields& f, const std::string& what) {
    EXPECT_EQ(t.wYear, f.y) << what;
    EXPECT_EQ(t.wMonth, f.mo) << what;
    EXPECT_EQ(t.wDay, f.d) << what;
    EXPECT_EQ(t.wHour, f.h) << what;
    EXPECT_EQ(t.wMinute, f.mi) << what;
    EXPECT_EQ(t.wSecond, f.s) << what;
    EXPECT_EQ(t.wMilliseconds, f.ms) << what;
}

TEST_F(TextParsers, IsoTimestampTable) {
    // Dates need full widths, so "2024-1-31T1" fails, while an X in place of the T leaves the date
    // valid and the time unread. True means that the layout fitted, not that digits were found:
    // "ab:cdefghij" succeeds with all fields zero. The zone's sign also applies when its hours are
    // zero, so -00:30 gives -0.5.
    struct Row {
        const char* text;
        bool ok;
        Fields fields;
        double zone;  // 99: no zone read
    } rows[] = {
        {"2024-01-31T12:34:56.789+05:30", true, {2024, 1, 31, 12, 34, 56, 789}, 5.5},
        {"2024-01-31", true, {2024, 1, 31, 0, 0, 0, 0}, 99},
        {"12:34:56-03:00", true, {0, 0, 0, 12, 34, 56, 0}, -3.0},
        {"2024-01-31X12:34", true, {2024, 1, 31, 0, 0, 0, 0}, 99},
        {"2024-1-31T1", false, {0, 0, 0, 0, 0, 0, 0}, 99},
        {"12345678", false, {0, 0, 0, 0, 0, 0, 0}, 99},
        {"12:34:56.5", true, {0, 0, 0, 12, 34, 56, 500}, 99},   // one digit is tenths
        {"12:34:56.05", true, {0, 0, 0, 12, 34, 56, 50}, 99},
        {"12:34:56.123456", true, {0, 0, 0, 12, 34, 56, 123}, 99},  // digits past the third dropped
        {"2024-01-31T1", true, {2024, 1, 31, 1, 0, 0, 0}, 99},     // ends before the minute: 0
        {"2024-01-31T12:34:56-00:30", true, {2024, 1, 31, 12, 34, 56, 0}, -0.5},
        {"ab:cdefghij", true, {0, 0, 0, 0, 0, 0, 0}, 99},
    };
    for (const Row& r : rows) {
        SYSTEMTIME t{};
        // No row has a zone of 99, so finding it again shows that none was written.
        double zone = 99;
        EXPECT_EQ(ParseIsoTimestamp(r.text, t, &zone), r.ok) << r.text;
        ExpectFields(t, r.fields, r.text);
        EXPECT_DOUBLE_EQ(zone, r.zone) << r.text;
    }
    // Only the fields read are written.
    SYSTEMTIME t{};
    t.wHour = 7;
    t.wDayOfWeek = 3;
    ASSERT_TRUE(ParseIsoTimestamp("2024-05-06", t, nullptr));
    EXPECT_EQ(t.wHour, 7);
    // Reading a date sets the weekday to 0 instead of working it out; 6 May 2024 was a Monday,
    // which would be 1.
    EXPECT_EQ(t.wDayOfWeek, 0);
}

TEST_F(TextParsers, TimeOfDayAndTimeTexts) {
    // Starting at -1 exposes an output that is not set, because it would shift the packed sums
    // below.
    int h = -1, m = -1, s = -1, f = -1;
    EXPECT_TRUE(ParseTimeOfDay("12:34", h, m, s, f));
    EXPECT_EQ(h * 1000000 + m * 10000 + s * 100 + f, 12340000);
    EXPECT_TRUE(ParseTimeOfDay("12:34:56.7", h, m, s, f));
    // The fraction comes back as the plain number 7, not scaled to 70 or 700; scaling is left to
    // the caller.
    EXPECT_EQ(h * 1000000 + m * 10000 + s * 100 + f, 12345607);
    EXPECT_FALSE(ParseTimeOfDay(":12", h, m, s, f));
    // A failed parse still overwrites the hour, so callers cannot rely on their old values.
    EXPECT_EQ(h, 0);
    EXPECT_TRUE(ParseTimeOfDay("7:5", h, m, s, f));
    EXPECT_EQ(m, 0) << "one character after the colon is no minute";

    // Digits without colons are taken in pairs, with a one-digit hour when their count is odd:
    // "93015" is 9:30:15. The fraction .9996 rounds to 1000 milliseconds and is not carried into
    // the seconds, so callers must expect that value. Numbers too large for a field stop at 65535.
    struct Row {
        const char* text;
        Fields fields;
    } rows[] = {
        {"12:34:56.789", {0, 0, 0, 12, 34, 56, 789}}, {"123456", {0, 0, 0, 12, 34, 56, 0}},
        {"930", {0, 0, 0, 9, 30, 0, 0}},             {"0930", {0, 0, 0, 9, 30, 0, 0}},
        {"93015", {0, 0, 0, 9, 30, 15, 0}},          {"123456.5", {0, 0, 0, 12, 34, 56, 500}},
        {"12:34:56.9996", {0, 0, 0, 12, 34, 56, 1000}}, {"at 8.15", {0, 0, 0, 8, 0, 0, 0}},
        {"", {0, 0, 0, 0, 0, 0, 0}},                 {"no time", {0, 0, 0, 0, 0, 0, 0}},
        {"12:99999999999999:1e300", {0, 0, 0, 12, 65535, 65535, 0}},
    };
    for (const Row& r : rows) ExpectFields(ParseTimeText(r.text), r.fields, r.text);
    ExpectFields(ParseTimeText(nullptr), {0, 0, 0, 0, 0, 0, 0}, "null");
    // 3600 + 2 * 60 + 3.5 seconds.
    EXPECT_DOUBLE_EQ(TimeTextToSeconds("01:02:03.5"), 3723.5);
}

TEST_F(TextParsers, LatitudeAndLongitudeInDegreesAndMinutes) {
    // Minutes must stay below 60, S and W negate, and a comma works as a decimal point. Longitude
    // accepts 200 but not 400, so a caller that needs at most 180 must check for itself.
    struct Row {
        bool latitude;
        const char* text;
        bool ok;
        double value;
    } rows[] = {
        {true, "52 30.5 N", true, 52.0 + 30.5 / 60},
        {true, "52 60 N", false, 0},
        {true, "95", false, 0},
        {true, "-45,5", true, -45.5},
        {true, "45 30 S", true, -45.5},
        {true, "52 N", true, 52.0},
        {true, "abc", false, 0},         // no number read
        {true, "", false, 0},
        {true, "52 abc", false, 0},      // no minutes after the blank
        {true, "nan", false, 0},
        {false, "200 W", true, -200.0},
        {false, "400 E", false, 0},
        {false, "004 30.25 E", true, 4.0 + 30.25 / 60},
        {false, "-181", true, -181.0},  // the range applies before the sign
        {false, "W", false, 0},
    };
    for (const Row& r : rows) {
        // No valid coordinate is 1234.5, so a failed parse that wrote something would be seen.
        double v = 1234.5;
        EXPECT_EQ(r.latitude ? ParseLatitudeDM(r.text, v) : ParseLongitudeDM(r.text, v), r.ok) << r.text;
        EXPECT_NEAR(v, r.ok ? r.value : 1234.5, 1e-12) << r.text << (r.ok ? "" : ": untouched on failure");
    }
    EXPECT_DOUBLE_EQ(ParseSignedDms("W 4 30 0"), -4.5);
    EXPECT_DOUBLE_EQ(ParseSignedDms("52"), 52.0);
    EXPECT_DOUBLE_EQ(ParseSignedDms(nullptr), 0.0);
}

TEST_F(TextParsers, DatesHexAndNumbers) {
    // The order letter picks the parser. Unseparated digits are cut by the field order, so
    // "31052024" and "053124" both give 31 May 2024, and the two-digit year 24 becomes 2024. A
    // year too large for the field stops at 65535.
    struct Row {
        char order;
        const char* text;
        Fields fields;
    } rows[] = {
        {'Y', "2024-05-31", {2024, 5, 31, 0, 0, 0, 0}}, {'Y', "240531", {2024, 5, 31, 0, 0, 0, 0}},
        {'Y', "20240531", {2024, 5, 31, 0, 0, 0, 0}},   {'Y', "2024", {2000, 0, 0, 0, 0, 0, 0}},
        {'Y', "abc", {0, 0, 0, 0, 0, 0, 0}},            {'Y', "", {0, 0, 0, 0, 0, 0, 0}},
        {'D', "31.05.24", {2024, 5, 31, 0, 0, 0, 0}},   {'D', "31052024", {2024, 5, 31, 0, 0, 0, 0}},
        {'M', "05/31/2024", {2024, 5, 31, 0, 0, 0, 0}}, {'M', "053124", {2024, 5, 31, 0, 0, 0, 0}},
        {'Y', "on 2024-7", {2024, 7, 0, 0, 0, 0, 0}},   {'Y', "99999999999999999999-1-1", {65535, 1, 1, 0, 0, 0, 0}},
    };
    for (const Row& r : rows) {
        const SYSTEMTIME t = r.order == 'Y' ? ParseDateYMD(r.text) : r.order == 'D' ? ParseDateDMY(r.text) : ParseDateMDY(r.text);
        ExpectFields(t, r.fields, r.text);
    }
    ExpectFields(ParseDateYMD(nullptr), {0, 0, 0, 0, 0, 0, 0}, "null");
    // The fourth piece lands in the seconds, not the hours.
    ExpectFields(ParseDottedDate("2024.5.31.17"), {2024, 5, 31, 0, 0, 17, 0}, "dotted");
    // Fewer than three pieces give nothing at all, whereas an empty piece counts and reads as 0.
    ExpectFields(ParseDottedDate("2024.5"), {0, 0, 0, 0, 0, 0, 0}, "two pieces");
    ExpectFields(ParseDottedDate("2024..31"), {2024, 0, 31, 0, 0, 0, 0}, "empty piece kept");

    EXPECT_EQ(HexTextToInt("1aF"), 0x1AFu);
    EXPECT_EQ(HexTextToIntRaw("1AF"), 0x1AFu);
    // The raw form does not fold case: 'a' is 97, and 97 - 55 gives 42 instead of 10. Its callers
    // must pass upper-case digits.
    EXPECT_EQ(HexTextToIntRaw("a"), static_cast<std::uint32_t>(static_cast<std::uint8_t>('a' - 55)));
    // Nine digits need 36 bits, so the leading 1 is shifted out.
    EXPECT_EQ(HexTextToInt("123456789"), 0x23456789u) << "wraps at 32 bits";

    double v = 0;
    EXPECT_TRUE(ExtractFirstNumber("abc -12.5xyz", v));
    EXPECT_DOUBLE_EQ(v, -12.5);
    EXPECT_FALSE(ExtractFirstNumber("ab", v));
    EXPECT_TRUE(ExtractFirstNumber("x5", v));
    EXPECT_DOUBLE_EQ(v, 5.0);
    EXPECT_TRUE(ExtractFirstNumber("7", v));
    EXPECT_FALSE(ExtractFirstNumber("-", v));
    EXPECT_FALSE(ExtractFirstNumber("", v));
    EXPECT_FALSE(ExtractFirstNumber("-340282346638528860000000000000000000000", v)) << "the float minimum is no number";

    EXPECT_TRUE(IsNumberText("  -12.5 "));
    EXPECT_FALSE(IsNumberText("1-2"));
    EXPECT_FALSE(IsNumberText("+-1"));
    EXPECT_FALSE(IsNumberText("1.2.3"));
    // The integer test only looks at which characters occur, so passing it does not prove that the
    // text converts to one integer.
    EXPECT_TRUE(IsIntegerText("1-2"));
    EXPECT_FALSE(IsNumberText(nullptr));
    EXPECT_FALSE(IsIntegerText("   "));
}

TEST_F(TextParsers, NumberTestsAgainstARegularExpression) {
    // Every part of this pattern is optional, so a lone "+" or "." counts as a number. The empty
    // string would match too, which is why it is excluded separately below.
    const std::regex number("[+-]?[0-9]*\\.?[0-9]*");
    const std::regex integer("[-+0-9]+");
    // The blank exercises trimming and the letter gives texts that both tests must refuse.
    const std::string alphabet = "+-.0123456789 a";
    std::mt19937_64 rng(99);
    std::uniform_int_distribution<int> length(0, 6), pick(0, static_cast<int>(alphabet.size()) - 1);
    for (int i = 0; i < 20000; ++i) {
        std::string s;
        for (int n = length(rng); n > 0; --n) s += alphabet[pick(rng)];
        std::string trimmed = s;
        // Safe for blank-only text: find_first_not_of returns npos and everything is erased. On
        // the next line npos + 1 wraps to 0, and erase(0) on an empty string does nothing.
        trimmed.erase(0, trimmed.find_first_not_of(' '));
        trimmed.erase(trimmed.find_last_not_of(' ') + 1);
        const bool expectedNumber = !trimmed.empty() && std::regex_match(trimmed, number);
        const bool expectedInteger = !trimmed.empty() && std::regex_match(trimmed, integer);
        ASSERT_EQ(IsNumberText(s.c_str()), expectedNumber) << "'" << s << "'";
        ASSERT_EQ(IsIntegerText(s.c_str()), expectedInteger) << "'" << s << "'";
    }
}

TEST_F(TextParsers, DelimiterGuess) {
    char d = 'x';
    // The point occurs three times and the semicolon twice, yet the semicolon wins, so points do
    // not count as delimiters.
    EXPECT_TRUE(GuessDelimiter(d, "1.5;2.5;3.5"));
    EXPECT_EQ(d, ';');
    EXPECT_TRUE(GuessDelimiter(d, "1 2,3 4"));
    EXPECT_EQ(d, ' ');
    EXPECT_FALSE(GuessDelimiter(d, "12345"));
    // On failure the output is set to 0 and the previous guess is lost.
    EXPECT_EQ(d, 0);
    EXPECT_TRUE(GuessDelimiter(d, "1\t2;3\xE9;4\t"));
    EXPECT_EQ(d, '\t') << "the lowest code wins a tie; bytes from 0x80 are not counted";
}

TEST_F(TextParsers, RoundTripsOfTheFormatters) {
    std::mt19937_64 rng(5);
    // Days stop at 28 so that each drawn date exists in every month.
    std::uniform_int_distribution<int> year(1970, 2099), month(1, 12), day(1, 28), hour(0, 23), minute(0, 59),
        ms(0, 999), zone(-12, 14);
    for (int i = 0; i < 2000; ++i) {
        SYSTEMTIME t{};
        t.wYear = static_cast<std::uint16_t>(year(rng));
        t.wMonth = static_cast<std::uint16_t>(month(rng));
        t.wDay = static_cast<std::uint16_t>(day(rng));
        t.wHour = static_cast<std::uint16_t>(hour(rng));
        t.wMinute = static_cast<std::uint16_t>(minute(rng));
        t.wSecond = static_cast<std::uint16_t>(minute(rng));
        t.wMilliseconds = static_cast<std::uint16_t>(ms(rng));
        const int z = zone(rng);
        SYSTEMTIME back{};
        double zoneBack = 99;
        ASSERT_TRUE(ParseIsoTimestamp(FormatIsoTimestamp(t, 0, z), back, &zoneBack));
        // Comparing bytes also covers the weekday, which is 0 in t and which the parser sets to 0.
        ASSERT_EQ(std::memcmp(&back, &t, sizeof t), 0) << FormatIsoTimestamp(t, 0, z);
        ASSERT_EQ(zoneBack, z);
    }
    std::uniform_real_distribution<double> lat(-90.0, 90.0), lon(-180.0, 180.0);
    std::uniform_int_distribution<int> decimals(0, 5);
    for (int i = 0; i < 5000; ++i) {
        const int dec = decimals(rng);
        // Every fifth value sits just below a whole degree, where the minutes carry.
        double la = lat(rng), lo = lon(rng);
        if (i % 5 == 0) {
            // For 12.3 this gives 12.999999999, whose minutes are 59.99999994. At five decimals or
            // fewer they round to 60, and the formatter must write 13 degrees instead, because the
            // parser refuses 60 minutes.
            la = std::copysign(std::floor(std::fabs(la)) + 1 - 1e-9, la);
            lo = std::copysign(std::floor(std::fabs(lo)) + 1 - 1e-9, lo);
            // Needed only when exactly -90 is drawn: the line above would make it -90.999999999,
            // outside the latitude range.
            if (std::fabs(la) > 90) la = std::copysign(89.9999999999, la);
        }
        // Rounding loses at most half a unit of the last printed decimal. With two decimals that
        // is 0.005 minutes, or about 0.000083 degrees; the 1e-12 added below allows for
        // floating-point error.
        const double halfMinute = 0.5 * std::pow(10.0, -dec) / 60.0;
        double back = 0;
        ASSERT_TRUE(ParseLatitudeDM(FormatLatitudeDM(la, dec), back)) << FormatLatitudeDM(la, dec);
        ASSERT_NEAR(back, la, halfMinute + 1e-12) << FormatLatitudeDM(la, dec);
        ASSERT_TRUE(ParseLongitudeDM(FormatLongitudeDM(lo, dec), back)) << FormatLongitudeDM(lo, dec);
        ASSERT_NEAR(back, lo, halfMinute + 1e-12) << FormatLongitudeDM(lo, dec);
        // This format goes down to seconds, so the same half unit is divided by 3600.
        const double halfSecond = 0.5 * std::pow(10.0, -dec) / 3600.0;
        ASSERT_NEAR(ParseSignedDms(FormatDmsSemicolon(lo, dec, false).c_str()), lo, halfSecond + 1e-12)
            << FormatDmsSemicolon(lo, dec, false);
    }
}

}  // namespace
