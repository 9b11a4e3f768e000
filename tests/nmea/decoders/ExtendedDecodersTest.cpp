// The sentence classes joined with the decoder base and a decoder interface:
// GGA (with GST statistics) as a position, VTG and TID as navigation, TTM as
// a target.
#include "nmea/decoders/NmeaGGAEx.h"
#include "nmea/decoders/NmeaTIDEx.h"
#include "nmea/decoders/NmeaTTMEx.h"
#include "nmea/decoders/NmeaVTGEx.h"
#include "nmea/decoders/SentenceTime.h"
#include "tests/nmea/NmeaTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using NmeaTest::Framed;

// Sentence Decode from the framed text, as the raw-sensor translator does.
template <class Sentence>
int Load(Sentence& s, const std::string& body)
{
    CNmea0183 tokenizer(true);
    tokenizer.SetSentence(Framed(body));
    // The cast selects the Decode that takes a tokenizer; the joined classes also have a Decode
    // taking a time and a flag, which is the separate second step in these tests.
    return static_cast<CNmeaBase&>(s).Decode(tokenizer);
}

SYSTEMTIME Given()
{
    // Every time part differs from those in the test sentences, so a stamp of 01:02:03.004 can
    // only have come from here and 12:34:56.789 only from the message.
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 12;
    t.wDay = 15;
    t.wDayOfWeek = 2;
    t.wHour = 1;
    t.wMinute = 2;
    t.wSecond = 3;
    t.wMilliseconds = 4;
    return t;
}

// The day of the week is not compared.
void ExpectTime(const SYSTEMTIME& t, int y, int mo, int d, int h, int mi, int s, int ms)
{
    EXPECT_EQ(t.wYear, y);
    EXPECT_EQ(t.wMonth, mo);
    EXPECT_EQ(t.wDay, d);
    EXPECT_EQ(t.wHour, h);
    EXPECT_EQ(t.wMinute, mi);
    EXPECT_EQ(t.wSecond, s);
    EXPECT_EQ(t.wMilliseconds, ms);
}

// Latitude and longitude are degrees followed by minutes: 5230.500 is 52 + 30.5 / 60 = 52.50833,
// and 00415.250 with W is -(4 + 15.25 / 60) = -4.25417.
const std::string kGgaBody = "$GPGGA,123456.789,5230.500,N,00415.250,W,2,08,0.9,10.5,M,46.2,M,3.5,0123";

// ---- GGA -------------------------------------------------------------------------------------

TEST(NmeaGGAEx, PositionThroughTheInterface)
{
    CNmeaGGAEx gga;
    // Two steps are needed: the sentence fields are read first, then Decode with a time sets the
    // stamp that the interface returns.
    ASSERT_EQ(Load(gga, kGgaBody), 1);
    SYSTEMTIME given = Given();
    ASSERT_TRUE(gga.Decode(given, false));
    IPosObsDecoder& p = gga;
    EXPECT_EQ(p.GetCount(), 1);
    EXPECT_TRUE(p.IsValid(5));  // the channel index is ignored
    EXPECT_EQ(p.GetName(0), "0");
    EXPECT_TRUE(p.HasGeographic(0));
    EXPECT_DOUBLE_EQ(p.GetLatitude(0), 52.5083333333333333);
    EXPECT_DOUBLE_EQ(p.GetLongitude(0), -(4.0 + 15.25 / 60.0));
    // The height is the sum of the two metre fields, 10.5 + 46.2 = 56.7, not the first one alone.
    EXPECT_DOUBLE_EQ(p.GetHeight(0), 56.7);
    EXPECT_FALSE(p.HasGrid(0));
    EXPECT_EQ(p.GetEasting(0), 0.0);
    EXPECT_FALSE(p.HasCoordinate3(0));
    EXPECT_EQ(p.GetQuality(0), 2);
    EXPECT_DOUBLE_EQ(p.GetAgeOfCorrections(0), 3.5);
    EXPECT_EQ(p.GetDopType(0, 0), 2);
    EXPECT_EQ(p.GetDopType(0, 1), -1);
    // The value has float precision, and 0.9f widened to double is not equal to 0.9, so the exact
    // comparison needs the same conversion.
    EXPECT_EQ(p.GetDopValue(0, 0), static_cast<double>(0.9f));
    EXPECT_EQ(p.GetDopValue(0, 1), 0.0);
    // The leading zero does not make the field octal: 0123 reads as decimal 123.
    EXPECT_EQ(p.GetReferenceStationId(0, 0), 123);
    EXPECT_EQ(p.GetReferenceStationId(0, 1), 0);
    // Without use-message-time the stamp is the given time; the fix time is
    // the interface's own, all zero.
    ExpectTime(p.GetTime(0), 2026, 12, 15, 1, 2, 3, 4);
    ExpectTime(p.GetFixTime(0), 0, 0, 0, 0, 0, 0, 0);
    EXPECT_FALSE(p.SupportsKeyLookup());
    EXPECT_EQ(gga.GetTerminator(), 10);
    EXPECT_FALSE(gga.Query());
}

TEST(NmeaGGAEx, AbsentValuesReadZero)
{
    CNmeaGGAEx gga;
    // The time is the one filled field, which is enough for both decoding steps to succeed; what
    // is absent then reads as zero rather than as an error.
    ASSERT_EQ(Load(gga, "$GPGGA,120000,,,,,,,,,,,,,"), 1);
    SYSTEMTIME given = Given();
    ASSERT_TRUE(gga.Decode(given, true));
    IPosObsDecoder& p = gga;
    EXPECT_EQ(p.GetLatitude(0), 0.0);
    EXPECT_EQ(p.GetHeight(0), 0.0);
    EXPECT_EQ(p.GetQuality(0), 0);
    EXPECT_EQ(p.GetSatelliteCount(0), 0);
    EXPECT_EQ(p.GetSatelliteId(0, 0), 0);
    EXPECT_EQ(p.GetDopValue(0, 0), 0.0);
}

TEST(NmeaGGAEx, WithoutTimeFieldDecodeFailsAndKeepsTheGivenTime)
{
    CNmeaGGAEx gga;
    // The result of Load is left unchecked, because the subject here is the second step, which
    // refuses a sentence whose time field is empty when message time is asked for.
    Load(gga, "$GPGGA,,5230.500,N,00415.250,W,2,08,0.9,10.5,M,46.2,M,,");
    SYSTEMTIME given = Given();
    EXPECT_FALSE(gga.Decode(given, true));
    ExpectTime(gga.GetTime(0), 2026, 12, 15, 1, 2, 3, 4);
}

// One row: the text of the time field, whether the message time is to be used, and the time of day
// expected in the stamp.
struct GgaTime {
    const char* field;
    bool useMessageTime;
    int h, mi, s, ms;
};

class GgaTimes : public testing::TestWithParam<GgaTime> {};

// Milliseconds are the field's decimal digits: 56.789 is 789, where
// (56.789 - 56) x 1000 truncated would give 788.
TEST_P(GgaTimes, StampedTime)
{
    const GgaTime& c = GetParam();
    CNmeaGGAEx gga;
    Load(gga, std::string("$GPGGA,") + c.field + ",5230.500,N,00415.250,W,2,08,0.9,10.5,M,46.2,M,,");
    SYSTEMTIME given = Given();
    ASSERT_TRUE(gga.Decode(given, c.useMessageTime));
    // The date stays that of the given time in every row, since a GGA sentence carries a time of
    // day without a date.
    ExpectTime(gga.GetTime(0), 2026, 12, 15, c.h, c.mi, c.s, c.ms);
}

// Digits after the third decimal are cut, not rounded: .0119 gives 11 ms. Shorter fractions are
// scaled up, so .1 gives 100 ms and .29 gives 290 ms, and a field without a fraction gives 0.
INSTANTIATE_TEST_SUITE_P(Table, GgaTimes,
                         testing::Values(GgaTime{"123456.789", true, 12, 34, 56, 789},
                                         GgaTime{"123456.789", false, 1, 2, 3, 4},
                                         GgaTime{"235959.999", true, 23, 59, 59, 999},
                                         GgaTime{"000000.29", true, 0, 0, 0, 290},
                                         GgaTime{"101010.1", true, 10, 10, 10, 100},
                                         GgaTime{"101010.0119", true, 10, 10, 10, 11},
                                         GgaTime{"101010", true, 10, 10, 10, 0}));

TEST(SentenceTime, SplitSecondsTakesTheDigitsAndRefusesWhatNoFieldHolds)
{
    // The bound is what the 16-bit result can hold, not 59: 65535.5 passes, while -1.0 and 1e300
    // are refused. 59.9999 stays 59 s and 999 ms, so rounding never carries into a second 60.
    struct Row {
        double seconds;
        bool ok;
        int s, ms;
    } rows[] = {{56.789, true, 56, 789}, {0.001, true, 0, 1}, {59.9999, true, 59, 999}, {0.0, true, 0, 0},
                {-1.0, false, 0, 0},     {1e300, false, 0, 0}, {65535.5, true, 65535, 500}};
    for (const Row& r : rows) {
        // Starting both at 7 proves that they are written even on refusal, where the rows expect 0
        // and 0.
        std::uint16_t s = 7, ms = 7;
        EXPECT_EQ(Orv::Nmea::SplitSeconds(r.seconds, s, ms), r.ok) << r.seconds;
        EXPECT_EQ(s, r.s) << r.seconds;
        EXPECT_EQ(ms, r.ms) << r.seconds;
    }
}

TEST(NmeaGGAEx, EightSatellitesAreNumberedOneToEightAndTheRestZero)
{
    CNmeaGGAEx gga;
    Load(gga, kGgaBody);
    IPosObsDecoder& p = gga;
    EXPECT_EQ(p.GetSatelliteCount(0), 8);
    // The sentence gives a count, 08, and no satellite identities, so the numbers are derived from
    // the index: k = 0 gives 1, k = 7 gives 8, and k = 8 to 11 give 0.
    for (int k = 0; k < 12; ++k) EXPECT_EQ(p.GetSatelliteId(0, k), k < 8 ? k + 1 : 0) << k;
    // A negative index must also give 0, not the 0 + 1 style numbering applied below the count.
    EXPECT_EQ(p.GetSatelliteId(0, -1), 0);
}

// ---- GGA with GST ----------------------------------------------------------------------------

struct Statistics {
    // The order follows the GST fields after the time. The brace initialisers in the table and in
    // Read rely on it, so a member moved here would silently swap values of the same type.
    double rms, major, minor, orientation, lat, lon, height;
};

Statistics Read(CNmeaGGAEx& gga)
{
    IPosObsDecoder& p = gga;
    return {p.Get3dStdDev(0),   p.GetSemiMajor(0),       p.GetSemiMinor(0),   p.GetOrientation(0),
            p.GetLatitudeStdDev(0), p.GetLongitudeStdDev(0), p.GetHeightStdDev(0)};
}

void ExpectStatistics(const Statistics& a, const Statistics& b)
{
    EXPECT_DOUBLE_EQ(a.rms, b.rms);
    EXPECT_DOUBLE_EQ(a.major, b.major);
    EXPECT_DOUBLE_EQ(a.minor, b.minor);
    EXPECT_DOUBLE_EQ(a.orientation, b.orientation);
    EXPECT_DOUBLE_EQ(a.lat, b.lat);
    EXPECT_DOUBLE_EQ(a.lon, b.lon);
    EXPECT_DOUBLE_EQ(a.height, b.height);
}

// These are the values of the first GST sentence in StatisticsAfterDecodeWithGst; the two must be
// changed together.
const Statistics kFull{0.5, 1.1, 0.9, 45.0, 0.7, 0.8, 1.3};

// One row: a second GST sentence applied to a position that already holds kFull, the result
// expected from that call, and the statistics that remain afterwards.
struct GstCase {
    const char* name;
    std::string body;
    bool result;
    Statistics after;  // starting from kFull
};

class GstCases : public testing::TestWithParam<GstCase> {};

TEST_P(GstCases, StatisticsAfterDecodeWithGst)
{
    const GstCase& c = GetParam();
    CNmeaGGAEx gga;
    Load(gga, kGgaBody);
    CNmeaGST full;
    ASSERT_EQ(Load(full, "$GPGST,123456.789,0.5,1.1,0.9,45.0,0.7,0.8,1.3"), 1);
    SYSTEMTIME given = Given();
    // The first GST fills all seven statistics, so that afterwards a value that was kept can be
    // told from one that was overwritten or zeroed.
    ASSERT_TRUE(gga.DecodeWithGst(given, true, full));
    ExpectStatistics(Read(gga), kFull);

    CNmeaGST gst;
    Load(gst, c.body);
    // The same GGA object is decoded again with the second GST, without Reset in between; the old
    // statistics are therefore still present.
    EXPECT_EQ(gga.DecodeWithGst(given, true, gst), c.result);
    ExpectStatistics(Read(gga), c.after);
    // The stamp comes from the GGA message time in every row, also where the GST is refused.
    ExpectTime(gga.GetTime(0), 2026, 12, 15, 12, 34, 56, 789);
}

// A GST without a time is accepted but its values are not taken, while one with another time is
// refused, even when it differs by a single millisecond (.788 against .789). With equal times each
// filled field replaces its statistic and an empty one keeps the old: in SomeValuesMissing the
// first becomes 0.1 and the second stays 1.1.
INSTANTIATE_TEST_SUITE_P(
    Table, GstCases,
    testing::Values(GstCase{"NoTime", "$GPGST,,0.1,0.2,0.3,0.4,0.5,0.6,0.7", true, kFull},
                    GstCase{"SecondsDifferByAFraction", "$GPGST,123456.788,0.1,0.2,0.3,0.4,0.5,0.6,0.7", false,
                            kFull},
                    GstCase{"MinutesDiffer", "$GPGST,123556.789,0.1,0.2,0.3,0.4,0.5,0.6,0.7", false, kFull},
                    GstCase{"AllValues", "$GPGST,123456.789,0.1,0.2,0.3,0.4,0.5,0.6,0.7", true,
                            {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7}},
                    GstCase{"SomeValuesMissing", "$GPGST,123456.789,0.1,,0.3,,0.5,,", true,
                            {0.1, 1.1, 0.3, 45.0, 0.5, 0.8, 1.3}}),
    [](const testing::TestParamInfo<GstCase>& i) { return i.param.name; });

TEST(NmeaGGAEx, GstRefusedWithoutGgaTimeAndResetClearsTheStatistics)
{
    CNmeaGGAEx gga;
    Load(gga, kGgaBody);
    CNmeaGST gst;
    Load(gst, "$GPGST,123456.789,0.5,1.1,0.9,45.0,0.7,0.8,1.3");
    SYSTEMTIME given = Given();
    // Message time is switched off here, so the stamp is 01:02:03.004, yet the statistics of the
    // 12:34:56.789 GST are still taken.
    ASSERT_TRUE(gga.DecodeWithGst(given, false, gst));
    ExpectStatistics(Read(gga), kFull);
    gga.Reset();
    ExpectStatistics(Read(gga), {0, 0, 0, 0, 0, 0, 0});

    // Loaded after Reset, so zeros at the end prove that the refused call copied nothing from gst,
    // which still holds its full set.
    Load(gga, "$GPGGA,,5230.500,N,00415.250,W,2,08,0.9,10.5,M,46.2,M,,");
    EXPECT_FALSE(gga.DecodeWithGst(given, true, gst));
    ExpectStatistics(Read(gga), {0, 0, 0, 0, 0, 0, 0});
}

// ---- TTM -------------------------------------------------------------------------------------

std::string Ttm(const std::string& distance, const std::string& unit, const std::string& bearingRef = "T",
                const std::string& courseRef = "T", const std::string& status = "T",
                const std::string& time = "123519.25")
{
    // Target number 11, bearing 45.0, speed 12.3 and course 270.0 are fixed, and the tests below
    // expect these numbers; the arguments fill the fields whose letters or values change the
    // outcome.
    return "$RATTM,11," + distance + ",45.0," + bearingRef + ",12.3,270.0," + courseRef + ",0.8,-3.5," + unit +
           ",TARGET1," + status + ",R," + time + ",A";
}

TEST(NmeaTTMEx, RangeByUnitLetter)
{
    // The distance is converted to metres by its unit: N gives 1.5 x 1852 = 2778, K gives 1.5 x
    // 1000 = 1500. An empty unit counts as K, while S leaves the number as it is.
    struct Row {
        const char* unit;
        double range;
    } rows[] = {{"N", 2778.0}, {"K", 1500.0}, {"", 1500.0}, {"S", 1.5}};
    for (const Row& r : rows) {
        CNmeaTTMEx ttm;
        ASSERT_EQ(Load(ttm, Ttm("1.5", r.unit)), 1);
        EXPECT_DOUBLE_EQ(static_cast<ITargetObsDecoder&>(ttm).GetRange(0), r.range) << r.unit;
    }
}

TEST(NmeaTTMEx, TargetThroughTheInterface)
{
    CNmeaTTMEx ttm;
    ASSERT_EQ(Load(ttm, Ttm("1.5", "N")), 1);
    SYSTEMTIME given = Given();
    EXPECT_TRUE(ttm.Decode(given, true));
    ITargetObsDecoder& t = ttm;
    EXPECT_EQ(t.GetCount(), 1);
    EXPECT_EQ(t.GetTargetNumber(0), 11);
    EXPECT_EQ(t.GetDescription(0), "ARPA Target 11\nStatus : Tracking");
    EXPECT_EQ(t.GetPositionKind(0), 2);
    EXPECT_DOUBLE_EQ(t.GetBearing(0), 45.0);
    EXPECT_EQ(t.GetCoordinateA(0), 0.0);
    EXPECT_EQ(t.GetCoordinateB(0), 0.0);
    EXPECT_DOUBLE_EQ(t.GetCourse(0), 270.0);
    // The sentence has one course field, and the heading returns the same 270.0.
    EXPECT_DOUBLE_EQ(t.GetHeading(0), 270.0);
    EXPECT_DOUBLE_EQ(t.GetSpeed(0), 12.3);
    EXPECT_EQ(t.GetQualityA(0), 999.0);
    EXPECT_EQ(t.GetQualityB(0), 999.0);
    // The date is zero although Decode was given 15 December 2026: the target's time is built from
    // the sentence field alone, where 19.25 gives 19 s and 250 ms.
    ExpectTime(t.GetTime(0), 0, 0, 0, 12, 35, 19, 250);
    EXPECT_TRUE(t.IsValid(0));
}

TEST(NmeaTTMEx, DescriptionAndRelativeFlagsFromTheSentence)
{
    // T makes a bearing or course not relative, while both R and an empty field make it relative.
    // An empty status leaves the text after the colon empty, but the letter X gives Unknown. The
    // number is left-justified in two columns, hence the blank after 7.
    struct Row {
        std::string body;
        const char* description;
        bool bearingRelative, courseRelative;
    } rows[] = {
        {Ttm("1.5", "N", "T", "T", "L"), "ARPA Target 11\nStatus : Lost", false, false},
        {Ttm("1.5", "N", "R", "T", "Q"), "ARPA Target 11\nStatus : Querying", true, false},
        {Ttm("1.5", "N", "T", "R", "X"), "ARPA Target 11\nStatus : Unknown", false, true},
        {Ttm("1.5", "N", "", "", ""), "ARPA Target 11\nStatus : ", true, true},
        {"$RATTM,7,,,,,,,,,,,,,,", "ARPA Target 7 \nStatus : ", true, true},
        // %-2.0i prints no digit for 0: an absent number gives two blanks.
        {"$RATTM,,,,,,,,,,,,,,,", "ARPA Target   \nStatus : ", true, true},
    };
    for (const Row& r : rows) {
        CNmeaTTMEx ttm;
        Load(ttm, r.body);
        ITargetObsDecoder& t = ttm;
        EXPECT_EQ(t.GetDescription(0), r.description) << r.body;
        EXPECT_EQ(t.IsBearingRelative(0), r.bearingRelative) << r.body;
        EXPECT_EQ(t.IsCourseRelative(0), r.courseRelative) << r.body;
    }
}

TEST(NmeaTTMEx, AbsentFieldsReadZeroAndNoTimeIsAllZero)
{
    CNmeaTTMEx ttm;
    Load(ttm, "$RATTM,,,,,,,,,,,,,,,");
    // No Decode with a time is called, so these values come straight from the loaded sentence.
    ITargetObsDecoder& t = ttm;
    EXPECT_EQ(t.GetTargetNumber(0), 0);
    EXPECT_EQ(t.GetRange(0), 0.0);
    EXPECT_EQ(t.GetBearing(0), 0.0);
    EXPECT_EQ(t.GetSpeed(0), 0.0);
    ExpectTime(t.GetTime(0), 0, 0, 0, 0, 0, 0, 0);
}

// ---- VTG and TID -----------------------------------------------------------------------------

TEST(NmeaVTGEx, TwoValidChannelsWithOrWithoutTheirFields)
{
    // Of the two courses the true one, 54.7, is expected and not the magnetic 34.4; of the two
    // speeds the one in knots, 5.5, and not the 10.2 in km/h.
    struct Row {
        const char* body;
        double cog, sog;
    } rows[] = {{"$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K,A", 54.7, 5.5}, {"$GPVTG,,,,,,,,,", 0.0, 0.0}};
    for (const Row& r : rows) {
        CNmeaVTGEx vtg;
        Load(vtg, r.body);
        SYSTEMTIME given = Given();
        EXPECT_TRUE(vtg.Decode(given, true));
        INavObsDecoder& n = vtg;
        EXPECT_EQ(n.GetCount(), 2);
        EXPECT_EQ(n.GetName(0), "COG");
        EXPECT_EQ(n.GetName(1), "SOG");
        // An index past the last channel gives an empty name and the value 0, with no fallback to
        // another channel.
        EXPECT_EQ(n.GetName(2), "");
        EXPECT_DOUBLE_EQ(n.GetValue(0), r.cog);
        EXPECT_DOUBLE_EQ(n.GetValue(1), r.sog);
        EXPECT_EQ(n.GetValue(2), 0.0);
        EXPECT_EQ(n.GetStdDev(0), 0.0);
        // Validity does not depend on the fields: the row with all of them empty still has two
        // valid channels that read 0.
        EXPECT_TRUE(n.IsValid(0) && n.IsValid(1));
        // VTG has no time field, so the given time is used even though message time was asked for.
        ExpectTime(n.GetTime(0), 2026, 12, 15, 1, 2, 3, 4);
        EXPECT_FALSE(n.HasAngleCorrection(0));
        // The correction of 3.0 is not added; the value comes back unchanged.
        EXPECT_EQ(n.ApplyAngleCorrection(0, 3.0), r.cog);
    }
}

TEST(NmeaTIDEx, ChannelsNamedByStationWithLevelPressureAndVoltage)
{
    CNmeaTIDEx tid;
    ASSERT_EQ(Load(tid, "$SPTID,012,15122026,123456,1.234,M,0,12.6,V,1013.2,hPA"), 1);
    INavObsDecoder& n = tid;
    EXPECT_EQ(n.GetCount(), 3);
    // The station field is read as a number, so 012 loses its leading zero in the channel names.
    EXPECT_EQ(n.GetName(0), "12CH1");
    EXPECT_EQ(n.GetName(1), "12CH2");
    EXPECT_EQ(n.GetName(2), "12BAT");
    // Indexes outside 0 to 2 fall back to the first channel, here 7 and below -1, unlike in the
    // VTG decoder.
    EXPECT_EQ(n.GetName(7), "12CH1");
    EXPECT_DOUBLE_EQ(n.GetValue(0), 1.234);
    // Channel order differs from field order: the pressure is channel 1 and the voltage channel 2,
    // though the voltage comes first in the sentence.
    EXPECT_DOUBLE_EQ(n.GetValue(1), 1013.2);
    EXPECT_DOUBLE_EQ(n.GetValue(2), 12.6);
    EXPECT_DOUBLE_EQ(n.GetValue(-1), 1.234);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(n.IsValid(i));
}

TEST(NmeaTIDEx, AbsentFieldsAndTheStatusAsAuxiliaryValue)
{
    // The status field is mapped to the auxiliary value: 0 gives 1.0, 1 gives -1.0 and 2 gives
    // 0.0. An empty status counts as 0, and an empty station gives the name prefix 0.
    struct Row {
        const char* body;
        const char* name;
        double level, aux;
    } rows[] = {
        {"$SPTID,,,,,,,,,,", "0CH1", 0.0, 1.0},
        {"$SPTID,005,,,2.5,M,0,,,,", "5CH1", 2.5, 1.0},
        {"$SPTID,005,,,2.5,M,1,,,,", "5CH1", 2.5, -1.0},
        {"$SPTID,005,,,2.5,M,2,,,,", "5CH1", 2.5, 0.0},
    };
    for (const Row& r : rows) {
        CNmeaTIDEx tid;
        Load(tid, r.body);
        INavObsDecoder& n = tid;
        EXPECT_EQ(n.GetName(0), r.name) << r.body;
        EXPECT_EQ(n.GetValue(0), r.level) << r.body;
        EXPECT_EQ(n.GetValue(1), 0.0) << r.body;
        EXPECT_EQ(n.GetValue(2), 0.0) << r.body;
        // The auxiliary value is delivered through the standard deviation accessor and does not
        // affect validity: all three channels stay valid even at -1.0.
        EXPECT_EQ(n.GetStdDev(0), r.aux) << r.body;
        EXPECT_TRUE(n.IsValid(0) && n.IsValid(1) && n.IsValid(2)) << r.body;
    }
}

}  // namespace
