// Locale texts of times, through the platform's locale layer with its fixed
// English (United States) profile or profiles built from it.
#include <clocale>

#include <gtest/gtest.h>

#include "foundation/time/OrvTime.h"
#include "platform/locale/Locale.h"

namespace {

namespace loc = Orv::Platform;

// The selected profile is shared by the whole process. Each test starts from the default one and
// may replace it freely, because TearDown goes back to the process locale for whatever runs next.
class LocaleText : public ::testing::Test {
protected:
    void SetUp() override { loc::SelectLocaleProfile(loc::DefaultLocaleProfile()); }
    void TearDown() override { loc::SelectProcessLocale(); }

    // One-digit day, month, minute and second show whether a picture pads with zeros, and hour 13
    // separates the 12 and 24 hour clocks. The morning value has hour 0, which a 12 hour clock
    // must print as 12.
    const CORVTime afternoon_ = CORVTime(2021, 3, 4, 13, 5, 9.25);
    const CORVTime morning_ = CORVTime(2021, 3, 4, 0, 7, 0.0);
};

TEST_F(LocaleText, DatePictures) {
    // The number of letters picks the form: d is 4, dd is 04, ddd is Thu and dddd is Thursday. A
    // doubled quote stands for one apostrophe both outside and inside a quoted stretch.
    const struct { const char* picture; const char* text; } cases[] = {
        {"yyyy-MM-dd", "2021-03-04"},
        {"d/M/yy", "4/3/21"},
        {"dddd, MMMM d, yyyy", "Thursday, March 4, 2021"},
        {"ddd dd MMM y", "Thu 04 Mar 21"},
        {"'Day' d 'of' MMMM", "Day 4 of March"},
        {"d''M", "4'3"},
        {"'o''clock' d", "o'clock 4"},
        {"hh:mm d", "hh:mm 4"},   // time letters are plain text in a date
        {"gg yyyy", "A.D. 2021"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatLocaleDate(afternoon_, std::string(c.picture)), c.text) << c.picture;
    EXPECT_EQ(FormatLocaleDate(afternoon_, loc::DATE_SHORTDATE), "3/4/2021");
    // No flag means the short date.
    EXPECT_EQ(FormatLocaleDate(afternoon_, 0u), "3/4/2021");
    EXPECT_EQ(FormatLocaleDate(afternoon_, loc::DATE_LONGDATE), "Thursday, March 4, 2021");
    // The two styles exclude each other, so the call fails and the wrapper gives an empty text.
    EXPECT_EQ(FormatLocaleDate(afternoon_, loc::DATE_SHORTDATE | loc::DATE_LONGDATE), "");
}

TEST_F(LocaleText, TimePicturesAndFlags) {
    // A null picture takes the profile's own time format. Flags also trim a picture that is given,
    // and the neighbouring separator goes with the removed part: "tt h.mm.ss" without seconds is
    // "PM 1.05", and "tt h.mm" without the marker is "1.05" with no leading space.
    const struct { const CORVTime* time; unsigned flags; const char* picture; const char* text; } cases[] = {
        {&afternoon_, 0, "HH:mm:ss", "13:05:09"},
        {&afternoon_, 0, nullptr, "1:05:09 PM"},
        {&morning_, 0, nullptr, "12:07:00 AM"},
        {&morning_, 0, "hh:mm t", "12:07 A"},
        {&afternoon_, loc::TIME_NOSECONDS, nullptr, "1:05 PM"},
        {&afternoon_, loc::TIME_NOMINUTESORSECONDS, nullptr, "1 PM"},
        {&afternoon_, loc::TIME_NOTIMEMARKER, nullptr, "1:05:09"},
        {&afternoon_, loc::TIME_FORCE24HOURFORMAT | loc::TIME_NOTIMEMARKER, nullptr, "13:05:09"},
        {&afternoon_, loc::TIME_NOSECONDS, "tt h.mm.ss", "PM 1.05"},
        {&afternoon_, loc::TIME_NOTIMEMARKER, "tt h.mm", "1.05"},
    };
    for (const auto& c : cases) {
        std::string text;
        // Calls the locale layer directly, because flags and a picture are combined here.
        EXPECT_TRUE(loc::GetTimeFormat(c.flags, CORVTimeToSystemTime(*c.time), c.picture, text));
        EXPECT_EQ(text, c.text) << (c.picture ? c.picture : "(none)") << " " << c.flags;
    }
    EXPECT_EQ(FormatLocaleTime(afternoon_, std::string("HH:mm:ss")), "13:05:09");
    EXPECT_EQ(FormatLocaleTime(afternoon_, loc::TIME_NOSECONDS), "1:05 PM");
    EXPECT_EQ(FormatLocaleDateTime(afternoon_, 0, 0), "3/4/2021 1:05:09 PM");
}

TEST_F(LocaleText, InvalidAndUndatedTimes) {
    EXPECT_EQ(FormatLocaleDate(CORVTime(), std::string("yyyy")), "Invalid");
    EXPECT_EQ(FormatLocaleTime(CORVTime(), 0u), "Invalid");
    EXPECT_EQ(FormatLocaleDateTime(CORVTime(), 0, 0), "Invalid");
    // A time without a date has no SYSTEMTIME: the date call fails, the text is empty.
    EXPECT_EQ(FormatLocaleDate(CORVTime(10, 0, 0.0), std::string("yyyy")), "");
    SYSTEMTIME bad;
    bad.wYear = 2021;
    bad.wMonth = 2;
    bad.wDay = 29;
    // Filled beforehand, so that the empty text checked below proves that a failed call clears its
    // output.
    std::string out = "x";
    EXPECT_FALSE(loc::GetDateFormat(0, bad, "yyyy", out));
    EXPECT_EQ(out, "");
    // The date is valid from here on; only hour 24 is left to make the time call fail.
    bad.wDay = 1;
    bad.wHour = 24;
    EXPECT_FALSE(loc::GetTimeFormat(0, bad, "HH", out));
    // A style flag and an explicit picture contradict each other and are refused, although the
    // time is good.
    EXPECT_FALSE(loc::GetDateFormat(loc::DATE_SHORTDATE, CORVTimeToSystemTime(afternoon_), "yyyy", out));
}

TEST_F(LocaleText, BufferLimit) {
    std::string out;
    const SYSTEMTIME st = CORVTimeToSystemTime(afternoon_);
    // The limit counts the terminator: ten characters need 11, and with 10 the call fails instead
    // of cutting the text.
    EXPECT_TRUE(loc::GetDateFormat(0, st, "yyyy-MM-dd", out, 11));
    EXPECT_FALSE(loc::GetDateFormat(0, st, "yyyy-MM-dd", out, 10));
    EXPECT_EQ(out, "");
    // One 'd' and 270 dashes would give 271 characters. That is too long for the wrapper, which
    // returns an empty text and not a shortened one.
    EXPECT_EQ(FormatLocaleDate(afternoon_, std::string(300, 'd').substr(0, 1) + std::string(270, '-')), "");
}

TEST_F(LocaleText, PicturesOfTheLocale) {
    EXPECT_EQ(LocaleTimeFormat(false), "h:mm:ss tt");
    EXPECT_EQ(LocaleTimeFormat(true), "h:mm tt");
    EXPECT_EQ(LocaleShortDateFormat(), "M/d/yyyy");
    loc::LocaleProfile p = loc::DefaultLocaleProfile();
    // The form without seconds is derived from the full picture by removing the seconds and the
    // separator before them, so "H.m.s" becomes "H.m". The separator of the profile is changed
    // along with the picture.
    p.timeFormat = "H.m.s";
    p.timeSeparator = ".";
    loc::SelectLocaleProfile(p);
    EXPECT_EQ(LocaleTimeFormat(true), "H.m");
    p.timeFormat = "HH:mm";
    loc::SelectLocaleProfile(p);
    // A picture without seconds has nothing to remove, and the answer is then empty, not the
    // picture unchanged.
    EXPECT_EQ(LocaleTimeFormat(true), "");
}

TEST_F(LocaleText, NumberFormats) {
    // Turns a failed call into a text of its own, so that a row cannot mistake failure for an
    // empty result.
    const auto format = [](const std::string& value) {
        std::string out;
        return loc::GetNumberFormat(value, out) ? out : std::string("<fail>");
    };
    EXPECT_EQ(format("1234567.891"), "1,234,567.89");
    // Rounding to two decimals happens before grouping: 999.995 becomes 1000.00, which then needs
    // a separator.
    EXPECT_EQ(format("999.995"), "1,000.00");
    EXPECT_EQ(format("-0.5"), "-0.50");
    // Rounds to zero, and the sign is dropped with it.
    EXPECT_EQ(format("-0.001"), "0.00");
    EXPECT_EQ(format("12"), "12.00");
    EXPECT_EQ(format("abc"), "<fail>");
    EXPECT_EQ(format("1.2.3"), "<fail>");
    loc::LocaleProfile p = loc::DefaultLocaleProfile();
    p.decimalSeparator = ",";
    p.thousandSeparator = ".";
    // Groups count from the right: first three digits, then two, with the closing 0 repeating the
    // last size, so 1234567 reads 12.34.567.
    p.grouping = "3;2;0";
    p.negativeNumber = 0;
    // With no leading zero and negative style 0, -0.25 is written as ",25" in parentheses.
    p.leadingZero = 0;
    loc::SelectLocaleProfile(p);
    EXPECT_EQ(format("1234567"), "12.34.567,00");
    EXPECT_EQ(format("-0.25"), "(,25)");
    // Without the closing 0 the group of three is used once, and the digits left of it stay
    // together as 1234.
    p.grouping = "3";
    loc::SelectLocaleProfile(p);
    EXPECT_EQ(format("1234567"), "1234.567,00");
    EXPECT_EQ(loc::GetSystemDefaultLangID(), 0x0409);
}

TEST(LocaleProcess, ClassicLocaleProfile) {
    // The suites run in the classic "C" locale unless a program changes it.
    ASSERT_STREQ(std::setlocale(LC_TIME, nullptr), "C");
    loc::SelectProcessLocale();
    const loc::LocaleProfile p = loc::ActiveLocaleProfile();
    EXPECT_EQ(p.shortDate, "MM/dd/yy");
    EXPECT_EQ(p.timeFormat, "HH:mm:ss");
    EXPECT_EQ(p.dateSeparator, "/");
    EXPECT_EQ(p.timeSeparator, ":");
    EXPECT_EQ(p.decimalSeparator, ".");
    EXPECT_EQ(p.monthNames[0], "January");
    // Index 6 is Saturday, so the day names start with Sunday.
    EXPECT_EQ(p.abbreviatedDayNames[6], "Sat");
    EXPECT_EQ(p.am, "AM");
    EXPECT_EQ(FormatLocaleDate(CORVTime(2021, 3, 4, 13, 5, 9.0), 0u), "03/04/21");
    EXPECT_EQ(FormatLocaleTime(CORVTime(2021, 3, 4, 13, 5, 9.0), 0u), "13:05:09");
}

}  // namespace
