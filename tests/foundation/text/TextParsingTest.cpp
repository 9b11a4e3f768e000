/*
 * Checks the text parsers and formatters with tables that pair an input with its expected result.
 * Date and time texts are parsed into a CORVTime and compared as an MJD day and seconds, so a
 * swapped field shows up as a wrong day. Angles are formatted, parsed, and then sent through both
 * directions in a round trip. Wildcards are checked twice: first as the regex text produced, then
 * by what boost matches with that text.
 */
#include "foundation/text/TextParsing.h"

#include <gtest/gtest.h>

#include <boost/regex.hpp>

#include "foundation/time/OrvTime.h"

using namespace Orv;

namespace {

struct Ymd { int y, m, d; };

Ymd date_of(const CORVTime& t)
{
    Ymd r{};
    t.GetDate(r.y, r.m, r.d);
    return r;
}

}  // namespace

TEST(TextParsingDate, Table)
{
    struct Case { const char* text; int y, m, d; };
    const Case cases[] = {
        {"24.12.2021", 2021, 12, 24},
        {"2021-12-24", 2021, 12, 24},
        {"241221", 2021, 12, 24},
        {"24122021", 2021, 12, 24},
        {"1/2/3", 2003, 2, 1},
        {"date: 5 3 1999", 1999, 3, 5},
        {"2021/7", 2021, 7, 0 /* missing day stays 0 */},
    };
    for (const auto& c : cases) {
        const CORVTime t = parse_date(c.text);
        // ASSERT stops the test here, because the day of an invalid time says nothing about the
        // parser. The EXPECTs after it let the remaining rows run.
        ASSERT_TRUE(t.IsValid()) << c.text;
        // Fields are read day first unless the text starts with a four-digit year: "1/2/3" is 1
        // February, and the one-digit year 3 becomes 2003.
        EXPECT_EQ(t.GetDay(), MjdFromDate(c.y, c.m, c.d)) << c.text;
        EXPECT_EQ(t.GetSeconds(), 0.0) << c.text;
    }
    const Ymd d = date_of(parse_date("24.12.2021"));
    EXPECT_EQ(d.y, 2021);
    EXPECT_EQ(d.m, 12);
    EXPECT_EQ(d.d, 24);
    // Seven packed digits: day, month and year 0, so year 2000.
    EXPECT_EQ(parse_date("2412202").GetDay(), MjdFromDate(2000, 0, 0));
    EXPECT_FALSE(parse_date("").IsValid());
    EXPECT_FALSE(parse_date("no digits").IsValid());
}

TEST(TextParsingTimeOfDay, Table)
{
    struct Case { const char* text; double seconds; };
    const Case cases[] = {
        {"12:30:15.5", 12 * 3600 + 30 * 60 + 15.5},
        {"123015", 12 * 3600 + 30 * 60 + 15},
        {"123015.25", 12 * 3600 + 30 * 60 + 15.25},
        {"930", 9 * 3600 + 30 * 60},
        {"0930", 9 * 3600 + 30 * 60},
        {"93015", 9 * 3600 + 30 * 60 + 15},
        {"t=7h 5m 3s", 7 * 3600 + 5 * 60 + 3},
        {"8:5", 8 * 3600 + 5 * 60},
    };
    for (const auto& c : cases) {
        // The digit count decides the split of packed times: with three or five digits the hour
        // has one digit, so "930" is 9:30 and "93015" is 9:30:15.
        EXPECT_DOUBLE_EQ(parse_seconds_of_day(c.text), c.seconds) << c.text;
        EXPECT_DOUBLE_EQ(parse_time_of_day(c.text).GetSeconds(), c.seconds) << c.text;
        EXPECT_EQ(parse_time_of_day(c.text).GetDay(), MjdFromDate(0, 0, 0)) << c.text;
    }
    EXPECT_FALSE(parse_time_of_day("").IsValid());
    EXPECT_FALSE(parse_time_of_day("none").IsValid());
    // Failure is -1.0 because 0.0 is a real result, midnight.
    EXPECT_EQ(parse_seconds_of_day(""), -1.0);
}

TEST(TextParsingDms, FormatAndParse)
{
    // The last argument picks the letter pair, true for N/S and false for E/W. The sign moves into
    // the letter: -4.25 gives 4 degrees, 0.25 * 60 = 15 minutes and W, with the degrees padded to
    // two places by a space.
    EXPECT_EQ(format_dms_text(52.5, 3, true), "52;30;00.000N");
    EXPECT_EQ(format_dms_text(-4.25, 0, false), " 4;15;00W");
    EXPECT_EQ(format_dms_text(-33.0, 1, true), "33;00;00.0S");
    EXPECT_EQ(format_dms_text(1.0 + 59.7 / 3600.0, -2, false), " 1;01;00E");  // negative decimals act as 0
    // 59.9996 seconds carry into the next minute (and here the next degree);
    // 59.9994 print as 59.999.
    EXPECT_EQ(format_dms_text(10.0 + 59.0 / 60.0 + 59.9996 / 3600.0, 3, true), "11;00;00.000N");
    EXPECT_EQ(format_dms_text(10.0 + 58.0 / 60.0 + 59.9996 / 3600.0, 3, true), "10;59;00.000N");
    EXPECT_EQ(format_dms_text(10.0 + 58.0 / 60.0 + 59.9994 / 3600.0, 3, true), "10;58;59.999N");

    EXPECT_DOUBLE_EQ(parse_dms_text("52;30;00.000N"), 52.5);
    EXPECT_DOUBLE_EQ(parse_dms_text("4;15;00W"), -4.25);
    EXPECT_DOUBLE_EQ(parse_dms_text("S 12 30"), -12.5);
    // The minus sign covers the whole angle: -(1 + 30/60) is -1.5, not -0.5.
    EXPECT_DOUBLE_EQ(parse_dms_text("-1 30"), -1.5);
    EXPECT_DOUBLE_EQ(parse_dms_text("12"), 12.0);
    EXPECT_DOUBLE_EQ(parse_dms_text(""), 0.0);
    for (double a : {0.0, 1.2345, -179.999, 89.5}) {
        // Four decimals of a second round by at most 0.00005 / 3600, about 1.4e-8 degrees, which
        // stays well inside the tolerance.
        EXPECT_NEAR(parse_dms_text(format_dms_text(a, 4, false)), a, 1e-7) << a;
    }
}

TEST(TextParsingWildcard, Table)
{
    struct Case { const char* pattern; const char* regex; };
    const Case cases[] = {
        {"*.ini", ".*\\.ini"},
        {"", ".*"},
        {"a?b", "a.b"},
        {"a+b(1)", "a\\+b\\(1\\)"},
        {"x/y", "x\\/y"},
        {"a\\b", "a\\\\b"},
        {"[v]^$|", "\\[v\\]\\^\\$\\|"},
        {"a{1}", "a\\{1\\}"},
    };
    for (const auto& c : cases) EXPECT_EQ(wildcard_to_regex(c.pattern), c.regex) << c.pattern;

    struct Match { const char* pattern; const char* text; bool matches; };
    const Match matches[] = {
        {"*.ini", "A.INI", true},   {"*.ini", "a.ini.bak", false}, {"*.ini", "aXini", false},
        {"a?b", "acb", true},       {"a?b", "ab", false},         {"a{1}", "a{1}", true},
        {"*/DRIVERS.IO", "/x/y/drivers.io", true},                 {"", "anything", true},
    };
    for (const auto& m : matches) {
        const boost::regex re(wildcard_to_regex(m.pattern), boost::regex::perl | boost::regex::icase);
        // regex_match must consume the whole text, so "*.ini" rejects "a.ini.bak" although the
        // generated regex carries no anchors.
        EXPECT_EQ(boost::regex_match(std::string(m.text), re), m.matches) << m.pattern << " ~ " << m.text;
    }
}
