/*
 * Compares display texts for sizes, times, distances, positions, time spans and language symbols
 * with exact expected strings. The formatters depend on a process-wide locale profile, so the
 * fixture selects the default one before each test and returns to the process locale afterwards.
 * Tests that need other conventions select their own profile inside the body. The daylight saving
 * test also changes the time zone, through a scoped object that restores it. Degree signs and
 * similar symbols are single Windows-1252 bytes here, not UTF-8.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "foundation/text/DisplayTexts.h"
#include "foundation/text/TextParsers.h"
#include "platform/locale/Locale.h"
#include "tests/support/MissingFixture.h"

namespace {

namespace loc = Orv::Platform;

// Nothing is validated: month 13 or hour 24 goes into the structure unchanged, which the tests for
// rejected times rely on. The weekday stays 0.
SYSTEMTIME Time(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    SYSTEMTIME t{};
    t.wYear = static_cast<std::uint16_t>(y);
    t.wMonth = static_cast<std::uint16_t>(mo);
    t.wDay = static_cast<std::uint16_t>(d);
    t.wHour = static_cast<std::uint16_t>(h);
    t.wMinute = static_cast<std::uint16_t>(mi);
    t.wSecond = static_cast<std::uint16_t>(s);
    t.wMilliseconds = static_cast<std::uint16_t>(ms);
    return t;
}

// Starts from the default profile, so fields not set here keep their default values.
loc::LocaleProfile German() {
    loc::LocaleProfile p = loc::DefaultLocaleProfile();
    p.name = "German (Germany)";
    p.languageId = 0x0407;
    p.decimalSeparator = ",";
    p.thousandSeparator = ".";
    p.dateSeparator = ".";
    p.shortDate = "dd.MM.yyyy";
    p.timeFormat = "HH:mm:ss";
    return p;
}

// Runs with TZ set to a zone of its own, restoring the previous one after.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone) {
        // The value is copied because setenv may invalidate the pointer. The flag separates a
        // variable that was unset from one that was empty, so the destructor can restore either
        // state.
        if (const char* old = std::getenv("TZ")) m_old = old, m_had = true;
        setenv("TZ", zone, 1);
        // The C library keeps the zone it last read, so changing TZ must be followed by tzset,
        // here and in the destructor.
        tzset();
    }
    ~ScopedZone() {
        if (m_had) setenv("TZ", m_old.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::string m_old;
    bool m_had = false;
};

class DisplayTexts : public ::testing::Test {
protected:
    // Fixes separators and date order, so the expected texts don't depend on the machine's locale.
    void SetUp() override { loc::SelectLocaleProfile(loc::DefaultLocaleProfile()); }
    // Runs after each test, also after a failed one, so a test may select another profile without
    // undoing it.
    void TearDown() override { loc::SelectProcessLocale(); }
};

TEST_F(DisplayTexts, EdgeCaseTable) {
    // The 789 milliseconds show that fractions are cut, not rounded: two digits give .78 and one
    // gives .7, where rounding would give .79 and .8.
    const SYSTEMTIME t = Time(2024, 1, 31, 12, 34, 56, 789);
    const SYSTEMTIME midnight = Time(2024, 1, 31, 0, 0, 0);
    // The size formatters change unit at different points: 1048576 is "1.0 MB" as a byte count but
    // still "1024.00 KB" as a memory size, which moves to MB one byte later. Distances go in as
    // nautical miles: 0.5 x 1852 is 926.0 m, and 1.5 gives 2.778 km.
    struct Row {
        // The longitude row -4.999999 leaves 59.99994 minutes, which rounds to 60 and must carry
        // into the degrees, giving "005 00 W". Chainage splits metres into hundreds and rest:
        // 1.2345 km is 1234.5 m, so "12+34.50".
        std::string got, expected;
    } rows[] = {
        {FormatByteCount(1023), "1023 bytes"},
        {FormatByteCount(1024), "1.0 KB"},
        {FormatByteCount(1048576), "1.0 MB"},
        {FormatByteCount(1099511627776.0), "1024.0 GB"},
        {FormatMemorySize(1048576), "1024.00 KB"},
        {FormatMemorySize(1048577), "1.00 MB"},
        {FormatMemorySize(0), "0.00 B"},
        {FormatSizeKB(1536, true), "1.5KB"},
        {FormatSizeKB(1536u * 1024u, true), "1.5MB"},
        {FormatSizeKB64(3ull << 40, true), "3072.0GB"},
        {FormatSizeKB(1234u * 1024u, false), "1,234KB"},
        {FormatSizeKB64(2000000000ull * 1024ull, false), "2,000,000,000KB"},  // shown whole
        {FormatLocaleTimeDate(&midnight, true), "00:00:00"},
        {FormatLocaleTimeDate(nullptr, true), "00:00:00"},
        {FormatLocaleDateTime(&t, true), "1/31/2024 12:34:56"},
        {FormatLocaleDateFractionTime(&t, 2, true), "1/31/2024 12:34:56.78"},
        {FormatLocaleDateFractionTime(&t, 7, true), "1/31/2024 "},
        {FormatFractionTimeLocaleDate(&t, 1, true), "12:34:56.7 1/31/2024"},
        {FormatLocaleTimeDate(&t, false), "12:34:56"},
        {FormatIsoTimestamp(t, 2, -5), "12:34:56.789-05:00"},
        {FormatIsoTimestamp(t, 0, 1), "2024-01-31T12:34:56.789+01:00"},
        {FormatIsoTimestamp(t, 1, 1), "2024-01-31"},
        {FormatIsoTimestamp(t, 3, 1), ""},
        {FormatDistance(0.5, -1, 3), "926.0 m"},
        {FormatDistance(0.6, 2, 3), "0.60 NM"},
        {FormatDistance(1.5, 3, 2), "2.778 km"},
        {FormatDistance(0.5, 1, 7), ""},
        {FormatValueWithUnit(0.05, -1, "m/s"), "0.05 m/s"},
        {FormatBearing(-90, 1), "270.0\xB0"},
        {FormatBearing(720, 0), "0\xB0"},
        {FormatDmsSemicolon(52.99999, 1, true), "53;00;00.0N"},
        {FormatDmsSemicolon(-4.5, 0, false), " 4;30;00W"},
        {FormatLatitudeDM(52.5, 2), "52 30.00 N"},
        {FormatLatitudeDM(52.99999, 2), "53 00.00 N"},  // the minutes carry
        {FormatLongitudeDM(-4.999999, 0), "005 00 W"},
        {FormatPositionDM(-1.25, 2.5, 1), "01 15.0 S  002 30.0 E"},
        {FormatChainage(1.2345, 2), "12+34.50"},
        {FormatChainage(-1.2345, 2), "-12-34.50"},
        {FormatBinary(0), "0"},
        {FormatBinary(5), "101"},
        {FormatBinary(0xFFFFFFFFu), std::string(32, '1')},
        {FormatDoubleTrimmed(12.34, 0), "12.34"},
        {FormatFloatTrimmed(2.5f, 3), "2.500"},
        {FormatWithDetail("Port", "busy"), "Port (busy)"},
        {FormatWithDetail("Port", nullptr), "Port"},
        {LoadResourceText(20000), "Quality type 0"},
        {LoadResourceText(4000000), ""},
    };
    for (const Row& r : rows) EXPECT_EQ(r.got, r.expected);

    // The number is the least count of decimals to keep, not a width to fill: "1.5" with 3 stays
    // as it is. When no decimals remain the point goes too, and "1200" keeps its zeros because it
    // has no point.
    struct Trim {
        const char* text;
        int min;
        const char* expected;
    } trims[] = {{"12.3400000000", 0, "12.34"}, {"12.0000", 0, "12"}, {"12.0000", 2, "12.00"}, {"1.5", 3, "1.5"},
                 {"1200", 0, "1200"}};
    for (const Trim& t2 : trims) {
        std::string s = t2.text;
        TrimTrailingZeros(s, t2.min);
        EXPECT_EQ(s, t2.expected) << t2.text;
    }
    std::string r = "3.14159";
    RoundNumberText(r, 2);
    EXPECT_EQ(r, "3.14");
    r = "314";
    RoundNumberText(r, 2);
    EXPECT_EQ(r, "314") << "no point, no change";
    EXPECT_EQ(GetAutoDecimals(0), 1);
    // The sign is ignored, and six decimals are the fewest that show the 2 in 0.000002.
    EXPECT_EQ(GetAutoDecimals(-0.000002), 6);
    EXPECT_EQ(GetAutoDecimals(123), 0);
    EXPECT_EQ(GetUserDecimalSeparator(), '.');
    // Only the length can be checked, as the clock moves on. Asking for 5 fraction digits still
    // yields 3, for milliseconds.
    EXPECT_EQ(FormatCurrentTime(true, 5).size(), std::string("hh:mm:ss.fff").size());
}

TEST_F(DisplayTexts, BearingOfGarbageAnglesEnds) {
    // Near 1e20 adjacent doubles lie 16384 apart, so subtracting 360 changes nothing and a loop
    // doing so would never end.
    EXPECT_EQ(FormatBearing(1e20, 1).back(), '\xB0');
    // strtod stops at the degree byte, leaving just the number.
    const double reduced = std::strtod(FormatBearing(1e20, 6).c_str(), nullptr);
    EXPECT_GE(reduced, 0.0);
    EXPECT_LT(reduced, 360.0);
    // This sum is exact in a double, so the reduction must give exactly 45.
    EXPECT_EQ(FormatBearing(360.0 * 1e9 + 45, 0), "45\xB0");
    EXPECT_EQ(FormatBearing(INFINITY, 0), "inf\xB0");
    EXPECT_EQ(FormatBearing(NAN, 0).substr(0, 3), "nan");
}

TEST_F(DisplayTexts, TimeSpanInAllStyles) {
    const SYSTEMTIME start = Time(2024, 6, 10, 10, 0, 0);
    // One day, 2 hours, 3 minutes and 4 seconds after the start, so each unit has its own digit in
    // the texts. Style 9 prints like style 0, the form for unknown styles.
    const SYSTEMTIME end = Time(2024, 6, 11, 12, 3, 4);
    struct Row {
        int style;
        const char* expected;
    } rows[] = {{1, "1 d 02h03'04\""}, {2, "1d 2h 3' 4\""}, {3, "1d 2h 3m 4s"}, {4, "1 day 2hr 3min 4sec"},
                {0, "1 d 02:03:04"},   {9, "1 d 02:03:04"}};
    for (const Row& r : rows) EXPECT_EQ(FormatTimeSpan(start, end, r.style), r.expected) << r.style;
    // An end 90 seconds before the start gives a leading minus, not an error.
    EXPECT_EQ(FormatTimeSpan(Time(2024, 6, 10, 10, 0, 0), Time(2024, 6, 10, 9, 58, 30), 0), "-00:01:30");
    // Style 4 leaves out zero days and hours but keeps zero minutes.
    EXPECT_EQ(FormatTimeSpan(Time(2024, 6, 10, 10, 0, 0), Time(2024, 6, 10, 10, 0, 59), 4), "0min 59sec");
    EXPECT_EQ(FormatTimeSpan(Time(2024, 6, 10, 10, 0, 0), Time(2024, 6, 10, 11, 0, 0), 1), "01h00'00\"");

    // These times are rejected instead of being normalised, as mktime would do by turning month 13
    // into January of the next year.
    EXPECT_THROW(FormatTimeSpan(Time(1950, 1, 1, 0, 0, 0), end, 0), std::invalid_argument);
    EXPECT_THROW(FormatTimeSpan(start, Time(2024, 13, 1, 0, 0, 0), 0), std::invalid_argument);
    EXPECT_THROW(FormatTimeSpan(start, Time(2024, 1, 1, 24, 0, 0), 0), std::invalid_argument);
    // A year below 1900 is the instant 0.
    EXPECT_EQ(FormatTimeSpan(Time(1800, 1, 1, 0, 0, 0), Time(1801, 5, 5, 5, 5, 5), 3), "0h 0m 0s");
}

TEST_F(DisplayTexts, TimeSpanAcrossADaylightSavingChangeIsTheElapsedTime) {
    // Without the zone file the C library would fall back to UTC, and the spans below would come
    // out as plain clock differences.
    if (access("/usr/share/zoneinfo/Europe/Amsterdam", R_OK) != 0)
        return OrvTest::SkipOrFailUnderCi("no tzdata (Debian package tzdata)");
    // The second span below runs from noon to noon across the repeated hour: 24 hours on the clock
    // plus one is 25, hence "1d 1h".
    const ScopedZone zone("Europe/Amsterdam");
    // Clocks went from 02:00 to 03:00 on 31 March 2024: two hours on the
    // clock, one elapsed.
    EXPECT_EQ(FormatTimeSpan(Time(2024, 3, 31, 1, 30, 0), Time(2024, 3, 31, 3, 30, 0), 0), "01:00:00");
    // And back on 27 October: one hour on the clock, two elapsed.
    EXPECT_EQ(FormatTimeSpan(Time(2024, 10, 26, 12, 0, 0), Time(2024, 10, 27, 12, 0, 0), 3), "1d 1h 0m 0s");
}

TEST_F(DisplayTexts, GermanProfile) {
    loc::SelectLocaleProfile(German());
    // One byte more than 1234 KB rounds up to 1235, and the dot is the thousand separator.
    EXPECT_EQ(FormatSizeKB(1234u * 1024u + 1u, false), "1.235KB");
    const SYSTEMTIME t = Time(2024, 5, 31, 8, 9, 10);
    EXPECT_EQ(FormatLocaleDateTime(&t, true), "31.05.2024 08:09:10");
    std::string s = "12,5000";
    TrimTrailingZeros(s, 0);
    EXPECT_EQ(s, "12,5");
    s = "12.5000";
    TrimTrailingZeros(s, 0);
    EXPECT_EQ(s, "12.5") << "'.' when the text lacks the user's separator";
    char d = 0;
    // Commas outnumber semicolons three to two, but the comma is this profile's decimal separator,
    // so it must not win.
    EXPECT_TRUE(GuessDelimiter(d, "1,5;2,5;3,5"));
    EXPECT_EQ(d, ';');
    EXPECT_EQ(GetUserDecimalSeparator(), ',');
    EXPECT_EQ(GetLanguageSymbol(0x0407, 5), "\xDF");
}

TEST_F(DisplayTexts, LanguageSymbols) {
    // Both arrays are indexed by symbol number and must stay in the same order.
    const std::string bytes[] = {"\xA6", "\xA9", "\xAE", "\xB0", "\xB1", "\xDF", "\xDC", "\xFC", "\xD6", "\xF6", "\xB2"};
    const std::string ascii[] = {"|", "(c)", "(r)", "deg", "+/-", "B", "UE", "ue", "OE", "oe", "2"};
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(GetLanguageSymbol(0x0409, i), bytes[i]) << i;
        // The low ten bits of a language identifier hold the primary language, so 0x0C0C reduces
        // to 0x0C.
        EXPECT_EQ(GetLanguageSymbol(0x0C0C, i), bytes[i]) << "French (Canada) shares the primary language";
        EXPECT_EQ(GetLanguageSymbol(0x0419, i), ascii[i]) << "Russian is outside Windows-1252";
    }
    // Numbers just outside 0 to 10 give empty text.
    EXPECT_EQ(GetLanguageSymbol(0x0409, 11), "");
    EXPECT_EQ(GetLanguageSymbol(0x0409, -1), "");
    // A profile outside the code page, as a user of such a system has it.
    loc::LocaleProfile russian = loc::DefaultLocaleProfile();
    russian.languageId = 0x0419;
    loc::SelectLocaleProfile(russian);
    // The system language comes from the selected profile, so the result doesn't depend on the
    // machine.
    EXPECT_EQ(GetLanguageSymbol(loc::GetSystemDefaultLangID(), 3), "deg");
}

}  // namespace
