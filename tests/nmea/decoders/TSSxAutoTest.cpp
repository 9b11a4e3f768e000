/*
 * Feeds single lines to a decoder that recognises three layouts and publishes the result through
 * two interfaces, one for motion and one for heading. A line goes through Reset, AppendData and
 * Decode; the detected format then decides which interface offers a channel. Values and statuses
 * live in one object and outlast a line unless Reset clears them, so later tests skip that Reset
 * to see what each format overwrites. Decode stores the given time whether or not it accepts the
 * line.
 */
#include "nmea/decoders/TSSxAuto.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// ':' then 24 characters: TSS1 has accelerations at 1-6 (position 6 not
// blank), heave 8-12, status 13, roll 14-18, pitch 20-24.
std::string Tss1(const std::string& heave = " 0123", char status = 'F', const std::string& roll = "-0250",
                 const std::string& pitch = " 0075")
{
    // Numbers are hundredths: " 0123" is 1.23 and "-0250" is -2.5. Each argument must keep its
    // width of five characters, or all later positions shift.
    return ":000A1B " + heave + status + roll + " " + pitch;
}

// Heading 1-5, blank at 6, heave 7-11, status 12, roll 13-17, pitch 19-23, status 24.
std::string HeadingString(char status1 = 'F', char status2 = 'F')
{
    // The blank at position 6 is what sets this layout apart from TSS1, as both begin with a colon
    // and have 25 characters before the line end.
    return std::string(":12345 -0123") + status1 + " 0150 -0020" + status2;
}

// One row: the line, the decode result, the format number, the channel counts of both interfaces,
// and the values read afterwards, also for refused lines.
struct Line {
    const char* name;
    std::string text;
    bool decoded;
    int format;
    int vruCount;
    int navCount;
    double heading, heave, roll, pitch;
    double firstStatus;   // the three motion standard deviations
    double secondStatus;  // the heading's
};

class TssLines : public testing::TestWithParam<Line> {};

TEST_P(TssLines, DecodeAsTheFormatSays)
{
    const Line& c = GetParam();
    CTSSxAuto tss;
    IVruObsDecoder& vru = tss;
    INavObsDecoder& nav = tss;
    tss.Reset();
    EXPECT_EQ(tss.AppendData(c.text.data(), static_cast<int>(c.text.size())), static_cast<int>(c.text.size()));
    SYSTEMTIME zero{};
    // The given time is all zero because the rows are about values; the stamp has its own test.
    EXPECT_EQ(tss.Decode(zero, true), c.decoded);
    EXPECT_EQ(tss.GetFormat(), c.format);
    EXPECT_EQ(vru.GetCount(), c.vruCount);
    // A count is 0 or 1 in this table, and channel 0 is valid exactly when it is 1.
    EXPECT_EQ(vru.IsValid(0), c.vruCount == 1);
    EXPECT_EQ(nav.GetCount(), c.navCount);
    EXPECT_EQ(nav.IsValid(0), c.navCount == 1);
    // These flags follow the decode result, not the motion channel: an accepted HDT line reports
    // roll, pitch and heave although its motion count is 0.
    EXPECT_EQ(vru.HasRoll(0), c.decoded);
    EXPECT_EQ(vru.HasPitch(0), c.decoded);
    EXPECT_EQ(vru.HasHeave(0), c.decoded);
    // A tolerance is used because a scaled value such as 12345 hundredths need not equal the
    // literal 123.45 exactly.
    EXPECT_NEAR(nav.GetValue(0), c.heading, 1e-9);
    EXPECT_NEAR(vru.GetHeave(0), c.heave, 1e-9);
    EXPECT_NEAR(vru.GetRoll(0), c.roll, 1e-9);
    EXPECT_NEAR(vru.GetPitch(0), c.pitch, 1e-9);
    EXPECT_EQ(vru.GetRollStdDev(0), c.firstStatus);
    EXPECT_EQ(vru.GetPitchStdDev(0), c.firstStatus);
    EXPECT_EQ(vru.GetHeaveStdDev(0), c.firstStatus);
    EXPECT_EQ(nav.GetStdDev(0), c.secondStatus);
    EXPECT_EQ(vru.GetName(0), "");
    EXPECT_EQ(nav.GetName(0), "");
}

// In TSS1 a status of F or blank gives 1.0, and U or h gives 0.0; in the heading string a blank
// gives 0.0. A TSS1 line ending in LF alone has 26 characters and is too short. The field "1e300"
// reads up to the e, so 1 becomes 0.01. A refused line can keep its format and values: the heading
// string with 99999 still reads 999.99 but offers no channel.
const Line kLines[] = {
    {"Tss1CrLf", Tss1() + "\r\n", true, 1, 1, 0, 0.0, 1.23, -2.5, 0.75, 1.0, 0.0},
    {"Tss1LfOnlyIsTooShort", Tss1() + "\n", false, 0, 0, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {"Tss1StatusBlank", Tss1(" 0123", ' ') + "\r\n", true, 1, 1, 0, 0.0, 1.23, -2.5, 0.75, 1.0, 0.0},
    {"Tss1StatusU", Tss1(" 0123", 'U') + "\r\n", true, 1, 1, 0, 0.0, 1.23, -2.5, 0.75, 0.0, 0.0},
    {"Tss1StatusLowerH", Tss1(" 0123", 'h') + "\r\n", true, 1, 1, 0, 0.0, 1.23, -2.5, 0.75, 0.0, 0.0},
    {"Tss1NegativeHeave", Tss1("-0123") + "\r\n", true, 1, 1, 0, 0.0, -1.23, -2.5, 0.75, 1.0, 0.0},
    {"Tss1UnreadableFieldsAreZero", Tss1("abcde", 'F', "1e300", "nan  ") + "\r\n", true, 1, 1, 0, 0.0, 0.0, 0.01,
     0.0, 1.0, 0.0},
    {"HeadingString", HeadingString() + "\r\n", true, 2, 1, 1, 123.45, -1.23, 1.5, -0.2, 1.0, 1.0},
    {"HeadingStringStatusesNotF", HeadingString(' ', 'U') + "\r\n", true, 2, 1, 1, 123.45, -1.23, 1.5, -0.2, 0.0,
     0.0},
    {"Hdt", "$HEHDT,123.4,T*2B\r\n", true, 3, 0, 1, 123.4, 0.0, 0.0, 0.0, 0.0, 0.0},
    {"HdtWithoutSecondComma", "$HEHDT,123.4\n", false, 3, 0, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    // A heading that is no decimal number is refused, never published as 0,
    // NaN or infinity.
    {"HdtNanIsRefused", "$HEHDT,nan,T\r\n", false, 3, 0, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {"HdtInfIsRefused", "$HEHDT,-inf,T\r\n", false, 3, 0, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {"HdtHexIsRefused", "$HEHDT,0x10,T\r\n", false, 3, 0, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {"HdtBeyondADoubleIsRefused", "$HEHDT,0" + std::string(310, '9') + ",T\r\n", false, 3, 0, 0, 0.0, 0.0, 0.0,
     0.0, 0.0, 0.0},
    {"HdtEmptyIsRefused", "$HEHDT,,T\r\n", false, 3, 0, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    // Nor is one beyond a full turn, which cannot be true.
    {"HdtBeyondAFullTurnIsRefused", "$HEHDT,1e307,T\r\n", false, 3, 0, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {"HdtExponentIsRead", "$HEHDT,1.5e2,T\r\n", true, 3, 0, 1, 150.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {"HdtTrailingTextIsRefused", "$HEHDT,12x,T\r\n", false, 3, 0, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {"Hdt360IsKept", "$HEHDT,360.0,T\r\n", true, 3, 0, 1, 360.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {"HeadingStringBeyondAFullTurnIsRefused", ":99999 -0123F 0150 -0020F\r\n", false, 2, 0, 0, 999.99, -1.23, 1.5,
     -0.2, 1.0, 1.0},
    {"HdtLowerCaseIsOther", "$HEhdt,123.4,T\r\n", false, 0, 0, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {"Gga", "$GPGGA,120000.00,5000.0,N,00400.0,E,1,08,0.9,10.0,M,47.0,M,,*47\r\n", false, 0, 0, 0, 0.0, 0.0, 0.0,
     0.0, 0.0, 0.0},
    {"NoFinalLineFeed", Tss1() + "\r", false, 0, 0, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {"OtherFirstCharacter", "#" + Tss1().substr(1) + "\r\n", false, 0, 0, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {"ShortDollarLine", "$\n", false, 0, 0, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {"Empty", "", false, 0, 0, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
};

// The row name becomes part of the test name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(TSSxAuto, TssLines, testing::ValuesIn(kLines),
                         [](const testing::TestParamInfo<Line>& info) { return std::string(info.param.name); });

bool Feed(CTSSxAuto& tss, const std::string& line, SYSTEMTIME time = {})
{
    // Clears what an earlier line left in the same object, so the result depends on this line
    // alone.
    tss.Reset();
    tss.AppendData(line.data(), static_cast<int>(line.size()));
    return tss.Decode(time, true);
}

// The next line without Reset's clearing of the values: the buffer only.
bool Reload(CTSSxAuto& tss, const std::string& line)
{
    // The qualified call bypasses the Reset of CTSSxAuto, which would clear the values too; the
    // buffer must still be emptied, or the new line would be appended to the old one.
    tss.CBaseDecoder::Reset();
    tss.AppendData(line.data(), static_cast<int>(line.size()));
    SYSTEMTIME zero{};
    return tss.Decode(zero, true);
}

TEST(TSSxAuto, EachFormatKeepsWhatItDoesNotCarry)
{
    CTSSxAuto tss;
    IVruObsDecoder& vru = tss;
    INavObsDecoder& nav = tss;
    // The heading string comes first because it sets both statuses to 1.0, giving the following
    // lines something to keep or to clear.
    ASSERT_TRUE(Feed(tss, HeadingString() + "\r\n"));

    // A TSS1 line sets the heading to 0 and keeps the second status.
    ASSERT_TRUE(Reload(tss, Tss1(" 0123", 'U') + "\r\n"));
    EXPECT_EQ(nav.GetValue(0), 0.0);
    EXPECT_EQ(nav.GetStdDev(0), 1.0);
    EXPECT_EQ(vru.GetHeaveStdDev(0), 0.0);

    // An HDT sentence zeroes the motion and the second status, keeps the first status.
    ASSERT_TRUE(Reload(tss, Tss1() + "\r\n"));
    // The TSS1 line just before, with status F, puts the first status back to 1.0 after the U had
    // made it 0; otherwise keeping it could not be told from zeroing it.
    ASSERT_TRUE(Reload(tss, "$HEHDT,270.5,T\r\n"));
    EXPECT_EQ(nav.GetValue(0), 270.5);
    EXPECT_EQ(vru.GetRoll(0), 0.0);
    EXPECT_EQ(vru.GetHeave(0), 0.0);
    EXPECT_EQ(vru.GetRollStdDev(0), 1.0);
    EXPECT_EQ(nav.GetStdDev(0), 0.0);

    // An unrecognised line leaves the values but no channel on either side.
    EXPECT_FALSE(Reload(tss, "$GPGGA,1\r\n"));
    // Old values stay readable after a refusal, so a caller has to look at the counts, which drop
    // to 0, before using them.
    EXPECT_EQ(nav.GetValue(0), 270.5);
    EXPECT_EQ(vru.GetRollStdDev(0), 1.0);
    EXPECT_EQ(vru.GetCount(), 0);
    EXPECT_EQ(nav.GetCount(), 0);
}

TEST(TSSxAuto, ResetClearsEveryValue)
{
    CTSSxAuto tss;
    IVruObsDecoder& vru = tss;
    INavObsDecoder& nav = tss;
    // This format fills the heading, the motion and both statuses, so each zero below is the work
    // of Reset.
    ASSERT_TRUE(Feed(tss, HeadingString() + "\r\n"));
    tss.Reset();
    EXPECT_EQ(tss.GetFormat(), 0);
    EXPECT_FALSE(tss.IsDecoded());
    EXPECT_EQ(nav.GetValue(0), 0.0);
    EXPECT_EQ(vru.GetHeave(0), 0.0);
    EXPECT_EQ(vru.GetRollStdDev(0), 0.0);
    EXPECT_EQ(nav.GetStdDev(0), 0.0);
    EXPECT_EQ(vru.GetCount(), 0);
    EXPECT_EQ(nav.GetCount(), 0);
}

TEST(TSSxAuto, TimeIsTheGivenStampAlsoOnFailure)
{
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 2;
    t.wDay = 29;
    t.wHour = 23;
    t.wSecond = 59;
    t.wMilliseconds = 999;
    // The second line has neither a known first character nor a line feed, and covers the refused
    // case.
    for (const std::string& line : {HeadingString() + "\r\n", std::string("not a line")}) {
        CTSSxAuto tss;
        Feed(tss, line, t);
        // Index 3 is beyond any channel, yet the stamp is returned: the time belongs to the line,
        // not to a channel.
        const SYSTEMTIME a = static_cast<IVruObsDecoder&>(tss).GetTime(3);
        const SYSTEMTIME b = static_cast<INavObsDecoder&>(tss).GetTime(0);
        EXPECT_EQ(std::memcmp(&a, &t, sizeof t), 0) << line;
        EXPECT_EQ(std::memcmp(&b, &t, sizeof t), 0) << line;
    }
}

TEST(TSSxAuto, DecoderBasics)
{
    CTSSxAuto tss;
    INavObsDecoder& nav = tss;
    EXPECT_EQ(tss.GetTerminator(), 10);
    EXPECT_FALSE(tss.Query());
    EXPECT_FALSE(nav.HasAngleCorrection(0));
    EXPECT_FALSE(nav.SupportsKeyLookup());
    int channel = 7;
    EXPECT_FALSE(nav.FindIndex("HDT", channel));
    ASSERT_TRUE(Feed(tss, HeadingString() + "\r\n"));
    // The correction of 3.0 is not added to the heading.
    EXPECT_EQ(nav.ApplyAngleCorrection(0, 3.0), 123.45);
    tss.Dump();
}

}  // namespace
