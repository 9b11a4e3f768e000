// "RAW_SENS" messages through RawSensorDataTranslator: which channels of its
// three interfaces a relayed line makes valid, the PASHR values (against
// pynmea2 as an independent reader), and where relayed times of day land.
#include "tests/devices/wassp_s3/translation/TranslationTestSupport.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

namespace {

using namespace WasspTranslationTest;

const std::string kGga = Framed("$GPGGA,123456.789,5230.500,N,00415.250,W,2,08,0.9,10.5,M,46.2,M,3.5,0123");
const std::string kHdt = Framed("$HEHDT,123.4,T");
// Twelve fields after the code: 14 tokens with the checksum.
std::string Pashr(const std::string& time = "123456.789", const std::string& heading = "234.56",
                  const std::string& mark = "T", const std::string& roll = "-1.25", const std::string& pitch = "2.50",
                  const std::string& heave = "0.12", const std::string& headingAccuracy = "0.5",
                  const std::string& rollAccuracy = "0.031")
{
    // The parameter order is not the field order. In the sentence roll accuracy comes first, then
    // a fixed pitch accuracy of 0.032, then heading accuracy, while the parameters take heading
    // accuracy before roll accuracy. Tests that pass "0.5" as the seventh argument therefore set
    // the third accuracy field.
    return Framed("$PASHR," + time + "," + heading + "," + mark + "," + roll + "," + pitch + "," + heave + "," +
                  rollAccuracy + ",0.032," + headingAccuracy + ",1,0,2");
}
// Numbers are in hundredths, in the order heading, heave, roll, pitch: 12345 reads as 123.45,
// -0123 as -1.23, 0150 as 1.5 and -0020 as -0.2.
const std::string kTssHeading = ":12345 -0123F 0150 -0020F\r\n";
// This form carries motion but no heading, so a valid line sets motion channel 0 and leaves
// navigation channel 0 invalid.
const std::string kTss1 = ":000A1B  0123F-0250  0075\r\n";

std::string BadChecksum(std::string s)
{
    // Replaces the first checksum digit after the last star: a '0' becomes '1' and anything else
    // becomes '0', so the digit is different in either case. The line must contain a star. Without
    // one rfind gives npos, npos + 1 wraps to 0, and the first character would be changed instead.
    const std::size_t star = s.rfind('*');
    s[star + 1] = s[star + 1] == '0' ? '1' : '0';
    return s;
}

// Channels: motion TSS1, PASHR; navigation TSS1, PASHR, HDT; position GGA.
struct Validity {
    // The digit is the channel index within its interface, so one relayed line can set flags in
    // two interfaces at once.
    bool vru0, vru1, nav0, nav1, nav2, pos0;
};

constexpr Validity kNone{false, false, false, false, false, false};
constexpr Validity kGgaOnly{false, false, false, false, false, true};
constexpr Validity kHdtOnly{false, false, false, false, true, false};
// One PASHR line supplies roll, pitch and heave as well as a heading, hence index 1 is valid for
// both motion and navigation.
constexpr Validity kPashrOnly{false, true, false, true, false, false};

// One relayed line with its expected outcome. The format and sensor code are what the message
// claims about the text. The decoded value is the same format when the line is accepted and 0 when
// it is refused.
struct Row {
    const char* name;
    std::string text;
    std::uint16_t format;
    std::uint8_t sensorCode;
    std::uint16_t decoded;
    Validity valid;
};

// Every operation of every channel (and one beyond), as the input channels
// and the fuzz target read them; none may throw.
void ReadEverything(RawSensorDataTranslator& t)
{
    // The same method names occur in several interfaces with different answers, so each call goes
    // through a reference to the interface meant. For the TSS1 motion line, IsValid(0) is true for
    // motion and false for navigation.
    IVruObsDecoder& vru = t;
    INavObsDecoder& nav = t;
    IPosObsDecoder& pos = t;
    // NaN survives addition, so summing the results lets the one check at the end notice a NaN
    // from any of these reads.
    double sink = 0.0;
    // The interfaces have 2, 3 and 1 channels, so -1 lies below each range and 3 lies just past
    // the largest. An index out of range has to give a plain value and not throw.
    for (int c = -1; c <= 3; ++c) {
        sink += vru.GetName(c).size() + vru.HasRoll(c) + vru.GetRoll(c) + vru.GetRollStdDev(c) + vru.HasPitch(c) +
                vru.GetPitch(c) + vru.GetPitchStdDev(c) + vru.HasHeave(c) + vru.GetHeave(c) + vru.GetHeaveStdDev(c) +
                vru.GetTime(c).wHour + vru.IsValid(c);
        sink += nav.GetName(c).size() + nav.GetValue(c) + nav.GetStdDev(c) + nav.GetTime(c).wHour + nav.IsValid(c) +
                nav.HasAngleCorrection(c) + nav.ApplyAngleCorrection(c, 1.0);
        sink += pos.IsValid(c) + pos.GetName(c).size() + pos.HasGeographic(c) + pos.GetLatitude(c) +
                pos.GetLongitude(c) + pos.GetHeight(c) + pos.HasGrid(c) + pos.GetEasting(c) + pos.GetNorthing(c) +
                pos.HasCoordinate3(c) + pos.GetCoordinate3X(c) + pos.GetCoordinate3Y(c) + pos.GetCoordinate3Z(c) +
                pos.GetQuality(c) + pos.Get3dStdDev(c) + pos.GetAgeOfCorrections(c) + pos.GetLatitudeStdDev(c) +
                pos.GetLongitudeStdDev(c) + pos.GetHeightStdDev(c) + pos.GetSemiMajor(c) + pos.GetSemiMinor(c) +
                pos.GetOrientation(c) + pos.GetSatelliteCount(c) + pos.GetTime(c).wHour + pos.GetFixTime(c).wHour;
        // The inner index is also driven out of range on both sides. The GGA line above reports 8
        // satellites, so indices 8 to 12 lie beyond its last one.
        for (int k = -1; k <= 12; ++k) {
            sink += pos.GetSatelliteId(c, k) + pos.GetDopType(c, k) + pos.GetDopValue(c, k) +
                    pos.GetReferenceStationId(c, k);
        }
    }
    sink += vru.GetCount() + nav.GetCount() + pos.GetCount();
    EXPECT_FALSE(std::isnan(sink));
}

class RawSensorRows : public testing::TestWithParam<Row> {};

TEST_P(RawSensorRows, ChannelValidity)
{
    const Row& r = GetParam();
    // The message holder is declared before the translator, so it is destroyed after it and the
    // message outlives the object built from it.
    Parsed<S3::RawSensorData> p(RawSensor(r.text, r.format, r.sensorCode));
    std::unique_ptr<RawSensorDataTranslator> t;
    // The pointer is declared outside the macro because an object declared inside it would be gone
    // when the macro's block ends. If the constructor throws, the assertion leaves the test before
    // the null pointer is used.
    ASSERT_NO_THROW(t = std::make_unique<RawSensorDataTranslator>(p.message, FixedClock(kNoon)));
    EXPECT_EQ(t->GetDecodedFormat(), r.decoded);
    IVruObsDecoder& vru = *t;
    INavObsDecoder& nav = *t;
    IPosObsDecoder& pos = *t;
    // The channel counts are the same for each row: a refused line makes channels invalid but does
    // not remove them.
    EXPECT_EQ(vru.GetCount(), 2);
    EXPECT_EQ(nav.GetCount(), 3);
    EXPECT_EQ(pos.GetCount(), 1);
    EXPECT_EQ(vru.IsValid(0), r.valid.vru0);
    EXPECT_EQ(vru.IsValid(1), r.valid.vru1);
    EXPECT_EQ(nav.IsValid(0), r.valid.nav0);
    EXPECT_EQ(nav.IsValid(1), r.valid.nav1);
    EXPECT_EQ(nav.IsValid(2), r.valid.nav2);
    EXPECT_EQ(pos.IsValid(0), r.valid.pos0);
    // These are the first indices past each count. They must read as invalid even when the last
    // real channel of the interface is valid.
    EXPECT_FALSE(vru.IsValid(2) || nav.IsValid(3) || pos.IsValid(1));
    // An invalid PASHR or GGA channel has no time.
    if (!r.valid.vru1) {
        EXPECT_TRUE(IsZero(vru.GetTime(1)));
    }
    if (!r.valid.pos0) {
        EXPECT_TRUE(IsZero(pos.GetTime(0)));
    }
    ASSERT_NO_THROW(ReadEverything(*t));
}

// Text must match the claimed format: an HDT line sent as 10 is refused, though it decodes as 21.
// Format 100 takes TSS strings and also HDT, and then the heading lands in navigation channel 0,
// not 2. The sensor code rows sit on range edges: 16, 33 and 80 pass while 0, 17, 32 and 81 are
// refused. The rows copy the sentence constants during start-up, so those constants must stay
// defined earlier in this file.
const Row kRows[] = {
    {"Gga", kGga, 10, 1, 10, kGgaOnly},
    {"GgaOtherTalker", Framed("$GNGGA,123456.789,5230.500,N,00415.250,W,2,08,0.9,10.5,M,46.2,M,,"), 10, 1, 10,
     kGgaOnly},
    {"GgaUnlistedTalker", Framed("$ZZGGA,123456.789,5230.500,N,00415.250,W,2,08,0.9,10.5,M,46.2,M,,"), 10, 1, 10,
     kGgaOnly},
    {"HdtUnlistedTalker", Framed("$ZZHDT,123.4,T"), 21, 1, 21, kHdtOnly},
    {"GgaWithoutChecksum", "$GPGGA,123456.789,5230.500,N,00415.250,W,2,08,0.9,10.5,M,46.2,M,,\r\n", 10, 1, 10,
     kGgaOnly},
    {"GgaBadChecksum", BadChecksum(kGga), 10, 1, 0, kNone},
    {"GgaWithoutTime", Framed("$GPGGA,,5230.500,N,00415.250,W,2,08,0.9,10.5,M,46.2,M,,"), 10, 1, 0, kNone},
    // A GGA without a fix is no position at 0/0, whatever its quality says.
    {"GgaWithoutPosition", Framed("$GPGGA,223202.28,,,,,4,14,0.8,12.345,M,47.250,M,,"), 10, 1, 0, kNone},
    {"GgaTimeAlone", Framed("$GPGGA,223202.28"), 10, 1, 0, kNone},
    {"GgaWithoutLongitude", Framed("$GPGGA,223202.28,5230.500,N,,,4,14,0.8,12.345,M,47.250,M,,"), 10, 1, 0, kNone},
    {"GgaWithoutLatitude", Framed("$GPGGA,223202.28,,,00415.250,W,4,14,0.8,12.345,M,47.250,M,,"), 10, 1, 0, kNone},
    {"GgaUnreadableLatitude", Framed("$GPGGA,223202.28,inf,N,00415.250,W,4,14,0.8,12.345,M,47.250,M,,"), 10, 1, 0,
     kNone},
    {"GgaTimeHour24", Framed("$GPGGA,240000.0,5230.500,N,00415.250,W,2,08,0.9,10.5,M,46.2,M,,"), 10, 1, 0, kNone},
    {"GgaTimeSecond60", Framed("$GPGGA,235960.0,5230.500,N,00415.250,W,2,08,0.9,10.5,M,46.2,M,,"), 10, 1, 0, kNone},
    {"HdtAsGga", kHdt, 10, 1, 0, kNone},
    {"Hdt", kHdt, 21, 1, 21, kHdtOnly},
    {"HdtBadChecksum", BadChecksum(kHdt), 21, 1, 0, kNone},
    // A heading that is no decimal number is refused, never 0, NaN or infinite.
    {"HdtEmptyHeading", Framed("$HEHDT,,T"), 21, 1, 0, kNone},
    {"HdtNanHeading", Framed("$HEHDT,nan,T"), 21, 1, 0, kNone},
    {"HdtInfHeading", Framed("$HEHDT,inf,T"), 21, 1, 0, kNone},
    {"HdtHexHeading", Framed("$HEHDT,0x10,T"), 21, 1, 0, kNone},
    {"TssHdtNanHeading", Framed("$HEHDT,nan,T"), 100, 1, 0, kNone},
    {"TssHdtOverflowingHeading", Framed("$HEHDT,0" + std::string(310, '9') + ",T"), 100, 1, 0, kNone},
    {"GgaAsHdt", kGga, 21, 1, 0, kNone},
    {"Pashr", Pashr(), 32, 1, 32, kPashrOnly},
    {"PashrBadChecksum", BadChecksum(Pashr()), 32, 1, 0, kNone},
    {"Pashr13Tokens", Framed("$PASHR,123456.789,234.56,T,-1.25,2.50,0.12,0.031,0.032,0.5,1,0"), 32, 1, 0, kNone},
    {"Pashr15Tokens", Framed("$PASHR,123456.789,234.56,T,-1.25,2.50,0.12,0.031,0.032,0.5,1,0,2,3"), 32, 1, 0,
     kNone},
    {"PashrOtherCode", Framed("$PASHX,123456.789,234.56,T,-1.25,2.50,0.12,0.031,0.032,0.5,1,0,2"), 32, 1, 0, kNone},
    {"PashrEmptyHeading", Pashr("123456.789", ""), 32, 1, 0, kNone},
    {"PashrEmptyRoll", Pashr("123456.789", "234.56", "T", ""), 32, 1, 0, kNone},
    {"PashrEmptyPitch", Pashr("123456.789", "234.56", "T", "-1.25", ""), 32, 1, 0, kNone},
    {"PashrUnreadableHeave", Pashr("123456.789", "234.56", "T", "-1.25", "2.50", "x1"), 32, 1, 0, kNone},
    {"PashrNanHeave", Pashr("123456.789", "234.56", "T", "-1.25", "2.50", "nan"), 32, 1, 0, kNone},
    {"PashrHugeRoll", Pashr("123456.789", "234.56", "T", "1" + std::string(400, '0')), 32, 1, 0, kNone},
    {"PashrPlusSigns", Pashr("123456.789", "+234.56", "T", "+1.25", "+2.50", "+0.12"), 32, 1, 32, kPashrOnly},
    {"PashrTwoSigns", Pashr("123456.789", "234.56", "T", "+-1.25"), 32, 1, 0, kNone},
    // Exponents are read as HDT reads them; angles beyond a full turn cannot be true.
    {"PashrExponent", Pashr("123456.789", "1.5e2", "T", "1e0", "-2.5E-1", "1.2e-1"), 32, 1, 32, kPashrOnly},
    {"PashrHeading1e307", Pashr("123456.789", "1e307"), 32, 1, 0, kNone},
    {"PashrHeading360", Pashr("123456.789", "360"), 32, 1, 32, kPashrOnly},
    {"PashrRoll400", Pashr("123456.789", "234.56", "T", "400"), 32, 1, 0, kNone},
    {"PashrPitchMinus360_5", Pashr("123456.789", "234.56", "T", "-1.25", "-360.5"), 32, 1, 0, kNone},
    {"HdtHeading1e307", Framed("$HEHDT,1e307,T"), 21, 1, 0, kNone},
    {"HdtHeading361", Framed("$HEHDT,361,T"), 21, 1, 0, kNone},
    {"HdtHeadingExponent", Framed("$HEHDT,1.5e2,T"), 21, 1, 21, kHdtOnly},
    {"PashrEmptyAccuracies", Pashr("123456.789", "234.56", "T", "-1.25", "2.50", "0.12", "", ""), 32, 1, 32,
     kPashrOnly},
    {"PashrEmptyTime", Pashr(""), 32, 1, 0, kNone},
    {"PashrTimeNotAllThree", Pashr("1234"), 32, 1, 0, kNone},
    {"PashrTime256199", Pashr("256199.0"), 32, 1, 0, kNone},
    {"PashrTimeMinute60", Pashr("126000.0"), 32, 1, 0, kNone},
    {"PashrTimeSecond60", Pashr("123460.0"), 32, 1, 0, kNone},
    {"PashrAsGga", Pashr(), 10, 1, 0, kNone},
    {"TssHeadingString", kTssHeading, 100, 1, 100, {true, false, true, false, false, false}},
    {"Tss1", kTss1, 100, 1, 100, {true, false, false, false, false, false}},
    {"TssHdt", kHdt, 100, 1, 100, {false, false, true, false, false, false}},
    {"TssUnreadable", "#garbage\r\n", 100, 1, 0, kNone},
    {"TssAsPashr", kTssHeading, 32, 1, 0, kNone},
    {"UnknownFormat", kGga, 11, 1, 0, kNone},
    {"EmptyData", "", 10, 1, 0, kNone},
    {"SensorCode0", kGga, 10, 0, 0, kNone},
    {"SensorCode16", kGga, 10, 16, 10, kGgaOnly},
    {"SensorCode17", kGga, 10, 17, 0, kNone},
    {"SensorCode32", kGga, 10, 32, 0, kNone},
    {"SensorCode33", kGga, 10, 33, 10, kGgaOnly},
    {"SensorCode80", kGga, 10, 80, 10, kGgaOnly},
    {"SensorCode81", kGga, 10, 81, 0, kNone},
};

// The row name becomes part of the test name. GoogleTest needs these names to be unique and free
// of characters such as dots and spaces, which is why a pitch of -360.5 is written with an
// underscore.
INSTANTIATE_TEST_SUITE_P(Table, RawSensorRows, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });

// ---- values ----------------------------------------------------------------------------------

// The translator names the angle that made a line refused, with its field as
// sent, so the handler can say why; other refusals name none.
TEST(RawSensorTranslation, ARefusedAngleIsNamedWithItsField)
{
    struct Case {
        std::string text;
        std::uint16_t format;
        std::string refused;
    };
    // The quotes belong to the expected text, so an empty heading field gives '' after its label,
    // while a wholly empty string means that no angle was the cause. The value 1e307 is a readable
    // number but lies beyond a full turn, so it is named just like the unreadable ones.
    const std::vector<Case> cases = {
        {Framed("$HEHDT,1e307,T"), 21, "HDT heading '1e307'"},
        {Framed("$HEHDT,nan,T"), 21, "HDT heading 'nan'"},
        {Framed("$HEHDT,,T"), 21, "HDT heading ''"},
        {Pashr("123456.789", "1e307"), 32, "PASHR heading '1e307'"},
        {Pashr("123456.789", "234.56", "T", "400"), 32, "PASHR roll '400'"},
        {Pashr("123456.789", "234.56", "T", "-1.25", "0x10"), 32, "PASHR pitch '0x10'"},
        // Refused for what is no angle: nothing named.
        {Pashr("123456.789", "234.56", "T", "-1.25", "2.50", "nan"), 32, ""},
        {Pashr(""), 32, ""},
        {BadChecksum(kHdt), 21, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Parsed<S3::RawSensorData> p(RawSensor(c.text, c.format));
        const RawSensorDataTranslator t(p.message, FixedClock(kNoon));
        EXPECT_EQ(t.GetDecodedFormat(), 0);
        EXPECT_EQ(t.GetRefusedAngle(), c.refused);
    }
    // The accepted counterparts: decoding succeeds and no angle is named. The pairs share one
    // type, string and int, as the braced list requires, so the format is narrowed to 16 bits at
    // the call.
    for (const auto& [text, format] : {std::pair{kHdt, 21}, std::pair{Pashr(), 32}, std::pair{kGga, 10}}) {
        Parsed<S3::RawSensorData> p(RawSensor(text, static_cast<std::uint16_t>(format)));
        const RawSensorDataTranslator t(p.message, FixedClock(kNoon));
        EXPECT_EQ(t.GetDecodedFormat(), format);
        EXPECT_EQ(t.GetRefusedAngle(), "");
    }
}

// Fields that are no decimal number read like empty ones: nothing NaN or
// infinite reaches a channel.
TEST(RawSensorTranslation, GgaNumbersThatAreNotDecimalReadAsEmptyFields)
{
    // The C library's strtod accepts inf, nan and hexadecimal forms such as 0x10, so a reader
    // built on it alone would let them through. Here they stand in latitude, longitude and both
    // height fields, and the getters must still give 0.
    Parsed<S3::RawSensorData> p(
        RawSensor(Framed("$GPGGA,123456.789,inf,N,nan,W,2,08,0.9,0x10,M,-infinity,M,0x1p3,0123"), 10));
    RawSensorDataTranslator t(p.message, FixedClock(kNoon));
    IPosObsDecoder& pos = t;
    for (const double v : {pos.GetLatitude(0), pos.GetLongitude(0), pos.GetHeight(0)}) EXPECT_EQ(v, 0.0);
}

TEST(RawSensorTranslation, GgaPositionForwardedForChannelZeroOnly)
{
    Parsed<S3::RawSensorData> p(RawSensor(kGga, 10));
    RawSensorDataTranslator t(p.message, FixedClock(kNoon));
    IPosObsDecoder& pos = t;
    // Index 0 gives the position and index 1 gives empty or zero values. The line supplies only
    // the time of day; the date in the expected time comes from the fixed clock.
    EXPECT_EQ(pos.GetName(0), "GGA");
    EXPECT_EQ(pos.GetName(1), "");
    EXPECT_DOUBLE_EQ(pos.GetLatitude(0), 52.5083333333333333);
    EXPECT_DOUBLE_EQ(pos.GetLongitude(0), -(4.0 + 15.25 / 60.0));
    EXPECT_DOUBLE_EQ(pos.GetHeight(0), 56.7);
    EXPECT_EQ(pos.GetQuality(0), 2);
    EXPECT_EQ(pos.GetSatelliteId(0, 7), 8);
    EXPECT_EQ(pos.GetDopType(0, 0), 2);
    // The station field is sent as 0123 and must be read as decimal. Taken as octal, because of
    // the leading zero, it would give 83.
    EXPECT_EQ(pos.GetReferenceStationId(0, 0), 123);
    EXPECT_TRUE(IsTime(pos.GetTime(0), 2026, 12, 15, 12, 34, 56, 789));
    EXPECT_TRUE(IsZero(pos.GetFixTime(0)));
    EXPECT_EQ(pos.GetLatitude(1), 0.0);
    EXPECT_EQ(pos.GetSatelliteId(1, 0), 0);
    EXPECT_FALSE(pos.HasGeographic(1));
    EXPECT_TRUE(IsZero(pos.GetTime(1)));
    EXPECT_FALSE(pos.SupportsKeyLookup());
}

TEST(RawSensorTranslation, HdtHeadingAndItsPresenceAsAuxiliaryValue)
{
    // An HDT sentence carries no time of its own, so the channel time comes from the message's
    // time stamp: 11:30 and 0.5 seconds must read back as 500 milliseconds.
    Parsed<S3::RawSensorData> p(RawSensor(kHdt, 21, 1, Nanoseconds(11, 30, 0.5)));
    RawSensorDataTranslator t(p.message, FixedClock(kNoon));
    INavObsDecoder& nav = t;
    EXPECT_EQ(nav.GetName(0), "TSS1");
    EXPECT_EQ(nav.GetName(1), "PASHR");
    EXPECT_EQ(nav.GetName(2), "HDT");
    EXPECT_EQ(nav.GetName(3), "");
    EXPECT_DOUBLE_EQ(nav.GetValue(2), 123.4);
    // The sentence has no accuracy field. The 1.0 returned here tells that a heading is present
    // and is not a standard deviation.
    EXPECT_EQ(nav.GetStdDev(2), 1.0);
    EXPECT_TRUE(IsTime(nav.GetTime(2), 2026, 12, 15, 11, 30, 0, 500));
    EXPECT_FALSE(nav.HasAngleCorrection(2));
}

TEST(RawSensorTranslation, TssHeadingStringGivesHeadingAndMotion)
{
    Parsed<S3::RawSensorData> p(RawSensor(kTssHeading, 100, 5, Nanoseconds(8, 0, 1.25)));
    RawSensorDataTranslator t(p.message, FixedClock(kNoon));
    INavObsDecoder& nav = t;
    IVruObsDecoder& vru = t;
    EXPECT_TRUE(nav.IsValid(0));
    EXPECT_DOUBLE_EQ(nav.GetValue(0), 123.45);
    EXPECT_EQ(nav.GetStdDev(0), 1.0);
    EXPECT_TRUE(vru.IsValid(0));
    EXPECT_EQ(vru.GetName(0), "TSS1");
    EXPECT_TRUE(vru.HasRoll(0) && vru.HasPitch(0) && vru.HasHeave(0));
    EXPECT_DOUBLE_EQ(vru.GetRoll(0), 1.5);
    EXPECT_DOUBLE_EQ(vru.GetPitch(0), -0.2);
    EXPECT_DOUBLE_EQ(vru.GetHeave(0), -1.23);
    EXPECT_TRUE(IsTime(vru.GetTime(0), 2026, 12, 15, 8, 0, 1, 250));
    EXPECT_TRUE(IsTime(nav.GetTime(0), 2026, 12, 15, 8, 0, 1, 250));
}

TEST(RawSensorTranslation, PashrValuesAndTheTrueHeadingMark)
{
    struct MarkRow {
        const char* mark;
        double aux;
    } rows[] = {{"T", 0.5}, {"", -0.5}, {"t", -0.5}};
    // Only a capital T keeps the heading accuracy positive. An empty mark or a lower-case t still
    // gives a valid heading, but the accuracy is returned negated, so 0.5 becomes -0.5 and a
    // caller can tell the cases apart by the sign.
    for (const MarkRow& m : rows) {
        Parsed<S3::RawSensorData> p(
            RawSensor(Pashr("123456.789", "234.56", m.mark, "-1.25", "2.50", "0.12", "0.5"), 32));
        RawSensorDataTranslator t(p.message, FixedClock(kNoon));
        INavObsDecoder& nav = t;
        IVruObsDecoder& vru = t;
        // The count is the code, twelve fields and the checksum. It is asserted rather than
        // expected because the next line indexes the list.
        ASSERT_EQ(t.GetPashrTokens().size(), 14u);
        EXPECT_EQ(t.GetPashrTokens()[0], "$PASHR");
        EXPECT_DOUBLE_EQ(nav.GetValue(1), 234.56);
        EXPECT_DOUBLE_EQ(nav.GetStdDev(1), m.aux) << m.mark;
        EXPECT_EQ(vru.GetName(1), "PASHR");
        EXPECT_TRUE(vru.HasRoll(1) && vru.HasPitch(1) && vru.HasHeave(1));
        EXPECT_DOUBLE_EQ(vru.GetRoll(1), -1.25);
        EXPECT_DOUBLE_EQ(vru.GetPitch(1), 2.5);
        EXPECT_DOUBLE_EQ(vru.GetHeave(1), 0.12);
        EXPECT_DOUBLE_EQ(vru.GetRollStdDev(1), 0.031);
        EXPECT_DOUBLE_EQ(vru.GetPitchStdDev(1), 0.032);
        // The sentence has accuracies for roll, pitch and heading but none for heave, so this one
        // reads 0.
        EXPECT_EQ(vru.GetHeaveStdDev(1), 0.0);
        EXPECT_TRUE(IsTime(vru.GetTime(1), 2026, 12, 15, 12, 34, 56, 789));
        EXPECT_TRUE(IsTime(nav.GetTime(1), 2026, 12, 15, 12, 34, 56, 789));
    }
}

TEST(RawSensorTranslation, PashrUnreadableAccuracyReadsZero)
{
    // Accuracies are treated more leniently than angles: an "x" for heading accuracy and an empty
    // roll accuracy each read as 0, and the line is still accepted.
    Parsed<S3::RawSensorData> p(RawSensor(Pashr("123456.789", "234.56", "T", "-1.25", "2.50", "0.12", "x", ""), 32));
    RawSensorDataTranslator t(p.message, FixedClock(kNoon));
    EXPECT_EQ(t.GetDecodedFormat(), 32);
    EXPECT_EQ(static_cast<INavObsDecoder&>(t).GetStdDev(1), 0.0);
    EXPECT_EQ(static_cast<IVruObsDecoder&>(t).GetRollStdDev(1), 0.0);
}

// ---- relayed times against the clock -----------------------------------------------------

struct ClockRow {
    const char* name;
    // An empty GGA time means that the row is checked with PASHR only.
    std::string pashrTime, ggaTime;
    CORVTime now;
    int y, mo, d, h, mi, s, ms;
};

class RelayedTimes : public testing::TestWithParam<ClockRow> {};

TEST_P(RelayedTimes, LandOnTheDayNearestToNow)
{
    const ClockRow& c = GetParam();
    // The sentence gives no date, so the day is chosen to bring the time closest to the clock. For
    // 23:59:59.8 read at 00:00:00.3 on the 16th, that day would put it almost 24 hours ahead,
    // while the 15th puts it half a second ago.
    Parsed<S3::RawSensorData> pashr(RawSensor(Pashr(c.pashrTime), 32));
    RawSensorDataTranslator pt(pashr.message, FixedClock(c.now));
    EXPECT_TRUE(IsTime(static_cast<IVruObsDecoder&>(pt).GetTime(1), c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms));
    EXPECT_TRUE(IsTime(static_cast<INavObsDecoder&>(pt).GetTime(1), c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms));

    if (c.ggaTime.empty()) return;
    Parsed<S3::RawSensorData> gga(
        RawSensor(Framed("$GPGGA," + c.ggaTime + ",5230.500,N,00415.250,W,2,08,0.9,10.5,M,46.2,M,,"), 10));
    RawSensorDataTranslator gt(gga.message, FixedClock(c.now));
    EXPECT_TRUE(IsTime(static_cast<IPosObsDecoder&>(gt).GetTime(0), c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms));
}

// In the carry rows 59.9996 seconds rounds to 60.000, so 12:34:59.9996 becomes 12:35:00.000.
// Likewise 23:59:59.9996 on the 15th must come out as 00:00:00.000 on the 16th, so the carry has
// to reach the date too.
INSTANTIATE_TEST_SUITE_P(
    Table, RelayedTimes,
    testing::Values(
        ClockRow{"BeforeMidnightReadAfter", "235959.8", "235959.8", CORVTime(2026, 12, 16, 0, 0, 0.3), 2026, 12, 15,
                 23, 59, 59, 800},
        ClockRow{"AfterMidnightReadBefore", "000000.2", "000000.2", CORVTime(2026, 12, 15, 23, 59, 59.9), 2026, 12,
                 16, 0, 0, 0, 200},
        ClockRow{"YearEnd", "235959.8", "235959.8", CORVTime(2027, 1, 1, 0, 0, 0.3), 2026, 12, 31, 23, 59, 59, 800},
        ClockRow{"Midday", "123456.789", "123456.789", kNoon, 2026, 12, 15, 12, 34, 56, 789},
        // The rounded milliseconds carry into the second and on.
        ClockRow{"MillisecondsCarry", "123459.9996", "", kNoon, 2026, 12, 15, 12, 35, 0, 0},
        ClockRow{"CarryOverMidnight", "235959.9996", "", CORVTime(2026, 12, 16, 0, 0, 0.3), 2026, 12, 16, 0, 0, 0,
                 0},
        ClockRow{"RoundedUp", "123456.7896", "", kNoon, 2026, 12, 15, 12, 34, 56, 790}),
    [](const testing::TestParamInfo<ClockRow>& i) { return std::string(i.param.name); });

TEST(RawSensorTranslation, MessageTimeStampBeforeMidnightReadAfterIsThePreviousDay)
{
    const CORVTime now(2026, 12, 16, 0, 0, 5.0);
    // The conversion is checked by itself first and then through the translator, so a failure
    // shows which of the two is wrong. The stamp lies 5.1 seconds before the clock, across
    // midnight.
    EXPECT_TRUE(IsTime(NanosecondsToSystemTime(Nanoseconds(23, 59, 59.9), now), 2026, 12, 15, 23, 59, 59, 900));
    Parsed<S3::RawSensorData> p(RawSensor(kTss1, 100, 1, Nanoseconds(23, 59, 59.9)));
    RawSensorDataTranslator t(p.message, FixedClock(now));
    EXPECT_TRUE(IsTime(static_cast<IVruObsDecoder&>(t).GetTime(0), 2026, 12, 15, 23, 59, 59, 900));
}

// ---- pynmea2 as the reference reader of PASHR --------------------------------------------

std::string FindPython()
{
    std::vector<std::string> candidates;
    // A std::string must not be built from a null pointer, so the variable is added only when set.
    // It comes first and thus wins over the two default interpreters.
    if (const char* env = std::getenv("ORV_PYTHON")) candidates.emplace_back(env);
    candidates.emplace_back("python3");
    candidates.emplace_back("/usr/bin/python3");
    for (const std::string& python : candidates) {
        // The path is placed between single quotes in a shell command, and a quote inside it would
        // end the quoting early.
        if (python.empty() || python.find('\'') != std::string::npos) continue;
        // The exit status is 0 only if the interpreter starts and can import the module, so one
        // without pynmea2 is passed over for the next candidate.
        const std::string probe = "'" + python + "' -c 'import pynmea2' >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0) return python;
    }
    return {};
}

std::string Number(double v, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

TEST(RawSensorTranslation, PashrValuesAgreeWithPynmea2)
{
    const std::string python = FindPython();
    if (python.empty()) {
        // With CI set in the environment a missing reference reader fails the test; elsewhere the
        // test is skipped. Both macros return from the test, so the code below can rely on a
        // usable interpreter.
        if (std::getenv("CI") != nullptr) FAIL() << "pynmea2 (python3-nmea2) is missing";
        GTEST_SKIP() << "pynmea2 not installed";
    }
    // pynmea2 takes the attitude form only for a time of hhmmss.sss.
    std::vector<std::string> sentences;
    unsigned seed = 12345;
    auto next = [&seed](int range) {
        // The fixed seed makes each run of a build use the same sentences. Unsigned arithmetic
        // wraps without undefined behaviour. The shift drops the lowest bits, which repeat quickly
        // in this kind of generator, and the result lies between 0 and range - 1.
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<unsigned>(range));
    };
    for (int i = 0; i < 40; ++i) {
        char time[16];
        std::snprintf(time, sizeof time, "%02d%02d%02d.%03d", next(24), next(60), next(60), next(1000));
        // Every fourth heading, roll and pitch written with an exponent.
        const auto number = [&](double v, int decimals) {
            if (i % 4 != 1) return Number(v, decimals);
            char text[32];
            // The exponent form has one digit before the point, so two more decimals are needed to
            // keep the value: 234.56 becomes 2.3456e+02.
            std::snprintf(text, sizeof text, "%.*e", decimals + 2, v);
            return std::string(text);
        };
        // The ranges keep the angles within a full turn, so no sentence is refused for its values:
        // heading 0 to 359.99, roll -100 to 99.99, pitch -90 to 89.99. Every third sentence has no
        // mark, which brings the negated heading accuracy into the comparison.
        sentences.push_back(Pashr(time, number(next(36000) / 100.0, 2), i % 3 == 0 ? "" : "T",
                                  number((next(20000) - 10000) / 100.0, 2), number((next(18000) - 9000) / 100.0, 2),
                                  Number((next(2000) - 1000) / 100.0, 2), Number(next(1000) / 1000.0, 3),
                                  Number(next(1000) / 1000.0, 3)));
    }
    const std::string templ = std::filesystem::temp_directory_path().string() + "/orv_pashr_reference_XXXXXX";
    // mkdtemp writes the chosen name over the six X characters, so it needs a writable,
    // null-terminated buffer, not the string's constant text. The pointer it returns points into
    // this buffer.
    std::vector<char> dirBuffer(templ.begin(), templ.end());
    dirBuffer.push_back('\0');
    const char* dir = ::mkdtemp(dirBuffer.data());
    ASSERT_NE(dir, nullptr);
    const std::filesystem::path folder(dir), input = folder / "in.txt", output = folder / "out.txt";
    {
        // The inner block closes the file, and so flushes it, before the script is started. Binary
        // mode keeps the line endings as they were built.
        std::ofstream out(input, std::ios::binary);
        for (const std::string& s : sentences) out << s;
    }
    const std::string command = "'" + python + "' '" + ORV_PASHR_REFERENCE_SCRIPT + "' '" + input.string() + "' '" +
                                output.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(output);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::filesystem::remove_all(folder);
    // The results are matched to the sentences by position, so the counts must agree before the
    // loop indexes both lists.
    ASSERT_EQ(lines.size(), sentences.size());

    for (std::size_t n = 0; n < sentences.size(); ++n) {
        SCOPED_TRACE(sentences[n]);
        // A search with rfind from position 0 can match only at the start, so this tests whether
        // the line begins with "error".
        ASSERT_NE(lines[n].rfind("error", 0), 0u) << lines[n];
        std::istringstream values(lines[n]);
        double seconds, heading, mark, roll, pitch, heave, rollAcc, pitchAcc, headingAcc;
        values >> seconds >> heading >> mark >> roll >> pitch >> heave >> rollAcc >> pitchAcc >> headingAcc;
        // The stream turns false if any of the nine numbers is missing or unreadable, which stops
        // the test before unset values are compared.
        ASSERT_TRUE(values) << lines[n];

        Parsed<S3::RawSensorData> p(RawSensor(sentences[n], 32));
        RawSensorDataTranslator t(p.message, FixedClock(kNoon));
        ASSERT_EQ(t.GetDecodedFormat(), 32);
        INavObsDecoder& nav = t;
        IVruObsDecoder& vru = t;
        EXPECT_DOUBLE_EQ(nav.GetValue(1), heading);
        // The script reports the mark as a number, where nonzero stands for a true heading. The
        // sign rule is the same as in the test of the mark.
        EXPECT_DOUBLE_EQ(nav.GetStdDev(1), mark != 0.0 ? headingAcc : -headingAcc);
        EXPECT_DOUBLE_EQ(vru.GetRoll(1), roll);
        EXPECT_DOUBLE_EQ(vru.GetPitch(1), pitch);
        EXPECT_DOUBLE_EQ(vru.GetHeave(1), heave);
        EXPECT_DOUBLE_EQ(vru.GetRollStdDev(1), rollAcc);
        EXPECT_DOUBLE_EQ(vru.GetPitchStdDev(1), pitchAcc);
        const SYSTEMTIME st = vru.GetTime(1);
        // Only the time of day is compared, as the sentence has no date. The times were written
        // with three decimals, so whole milliseconds lose nothing and the tolerance only has to
        // cover floating-point error in the sum.
        const double ours = st.wHour * 3600.0 + st.wMinute * 60.0 + st.wSecond + st.wMilliseconds / 1000.0;
        EXPECT_NEAR(ours, seconds, 1e-6);
    }
}

}  // namespace
