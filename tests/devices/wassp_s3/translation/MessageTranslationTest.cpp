// The S3 translators of bathymetry, sidescan and status messages, the
// translation hub's dispatch and the time-of-arrival wrappers.
#include "devices/wassp_s3/translation/TimeOfArrivalWrappers.h"
#include "devices/wassp_s3/translation/TranslationHub.h"
#include "tests/devices/wassp_s3/translation/TranslationTestSupport.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using namespace WasspTranslationTest;
namespace Toa = Orv::TimeOfArrivalWrappers;

// ---- BATHYRAW --------------------------------------------------------------------------------

struct BeamCopy {
    // The start values mark outputs that GetBeam did not write: a -77 found later means that the
    // call left the beam alone.
    std::int32_t number = -77;
    double v0 = -77, v8 = -77, v16 = -77, v24 = -77, v32 = -77;
    // An unsigned byte cannot hold -77, so its mark is 77.
    std::uint8_t byte = 77;
};

// Gathers the outputs of GetBeam for ping 0 into one value. With an index outside the beams the
// marks come back unchanged.
BeamCopy Beam(IMultibeamDecoder& d, int i)
{
    BeamCopy b;
    d.GetBeam(0, i, b.number, b.v0, b.v8, b.v16, b.v24, b.v32, b.byte);
    return b;
}

TEST(RawBathyTranslation, PingAndBeams)
{
    W::RawBathy m;
    // The stamp supplies the time of day; the date 15 December 2026 in the result comes from the
    // fixed clock.
    m.timeStamp = Nanoseconds(11, 0, 0.125);
    m.pingNumber = 4711;
    // Becomes a whole number by cutting, not rounding: 1234.9 is reported as 1234. The second
    // value below stays a fraction.
    m.firstPingValue = 1234.9f;
    m.secondPingValue = 1499.5f;
    // Bits 0 and 1 are set, and the result is 0x20: bit 0 alone produces it, as the next test
    // shows from the other side.
    m.pingFlags = 0x3;
    m.beams = {{0, 0.02f, 1.5f, 7, -2.5f}, {1, 10.0f, 0.0f, 255, 0.0f}, {2, 3.0f, -1.0f, 0, 1.0f}};
    Parsed<S3::RawBathyData> p(W::Build(m));
    RawBathyDataTranslator t(p.message, FixedClock(kNoon));
    IMultibeamDecoder& d = t;
    EXPECT_EQ(d.GetCount(), 1);
    EXPECT_TRUE(d.IsValid(0));
    EXPECT_EQ(d.GetName(0), "1");
    EXPECT_TRUE(IsTime(d.GetTime(0), 2026, 12, 15, 11, 0, 0, 125));
    EXPECT_EQ(d.GetPingValueShort1(0), 0);
    EXPECT_EQ(d.GetBeamCount(0), 3);
    EXPECT_EQ(d.GetPingNumber(0), 4711);
    EXPECT_EQ(d.GetPingValueInt1(0), 1234);
    EXPECT_EQ(d.GetBeamDataKind(0), kBeamKindBeams0);
    EXPECT_DOUBLE_EQ(d.GetSoundVelocity(0), 1499.5);
    EXPECT_EQ(d.GetPingFlags(0), 0x20);
    EXPECT_EQ(d.GetPingValueFloat1(0), 0.0);
    EXPECT_EQ(d.GetOptionalValue4(0), 0.0);
    EXPECT_FALSE(d.HasOptionalValue1() || d.HasOptionalValue2() || d.HasOptionalValue3() || d.HasOptionalValue4());
    // Beams are reported with numbers counted from one, while the index passed to GetBeam starts
    // at zero.
    const std::int32_t numbers[] = {1, 2, 3};
    for (int i = 0; i < 3; ++i) {
        const BeamCopy b = Beam(d, i);
        EXPECT_EQ(b.number, numbers[i]);
        EXPECT_EQ(b.v0, 0.0);
        EXPECT_EQ(b.v16, 0.0);
        // Half of the two-way value: 0.02 gives 0.01. Halving is exact in binary, so the
        // comparison needs no tolerance; the check against 0.01 below does, because 0.02 itself is
        // not exact as a float.
        EXPECT_EQ(b.v8, static_cast<double>(m.beams[i].twoWayValue) * 0.5);
        EXPECT_EQ(b.v24, m.beams[i].valueU);
        EXPECT_EQ(b.v32, m.beams[i].valueV);
        EXPECT_EQ(b.byte, m.beams[i].beamByte);
    }
    EXPECT_NEAR(Beam(d, 0).v8, 0.01, 1e-9);
    // Beyond the count nothing is written.
    EXPECT_EQ(Beam(d, 3).number, -77);
    EXPECT_EQ(Beam(d, -1).number, -77);
}

// 0xFFFFFFFE has all bits set except bit 0 and must still give 0, so no other bit may reach the
// result.
TEST(RawBathyTranslation, PingFlagsOnlyFromBitZero)
{
    for (std::uint32_t flags : {0u, 2u, 0xFFFFFFFEu}) {
        W::RawBathy m;
        m.pingFlags = flags;
        Parsed<S3::RawBathyData> p(W::Build(m));
        EXPECT_EQ(RawBathyDataTranslator(p.message, FixedClock(kNoon)).GetPingFlags(0), 0) << flags;
    }
}

// Truncation of NaN, negative or too large floats is undefined; the
// sanitizer build would stop on it.
TEST(RawBathyTranslation, FirstPingValueSaturates)
{
    // The last two rows stand on either side of the limit. Floats just below 2^32 are 256 apart,
    // so 4294967040 is the largest that fits; 4294967296 is one too many and gives the maximum
    // 4294967295.
    struct Row {
        float value;
        std::uint32_t expected;
    } rows[] = {{std::numeric_limits<float>::quiet_NaN(), 0},
                {-1.0f, 0},
                {-0.5f, 0},
                {0.99f, 0},
                {5e9f, 4294967295u},
                {std::numeric_limits<float>::infinity(), 4294967295u},
                {-std::numeric_limits<float>::infinity(), 0},
                {4294967040.0f, 4294967040u},
                {4294967296.0f, 4294967295u}};
    for (const Row& r : rows) {
        // Tested twice: the conversion by itself here, then through a built and parsed message,
        // which shows that the translator uses it.
        EXPECT_EQ(TruncateToUnsigned(r.value), r.expected) << r.value;
        W::RawBathy m;
        m.firstPingValue = r.value;
        Parsed<S3::RawBathyData> p(W::Build(m));
        RawBathyDataTranslator t(p.message, FixedClock(kNoon));
        // The cast back to unsigned lets values above the signed range, such as 4294967295, be
        // compared.
        EXPECT_EQ(static_cast<std::uint32_t>(t.GetPingValueInt1(0)), r.expected) << r.value;
    }
}

// ---- SIDEDATA --------------------------------------------------------------------------------

TEST(SidescanTranslation, SamplesBecomeSignedAndChannelsBeyondTheCountWriteNothing)
{
    W::Sidescan m;
    m.timeStamp = Nanoseconds(13, 14, 15.5);
    m.pingNumber = 99;
    m.sampleRate = 25000.0f;
    m.soundVelocity = 1480.0f;
    m.channels = {{0, 32768, 65535, 1}, {32767, 100, 40000, 2}};
    Parsed<S3::SidescanData> p(W::Build(m));
    Sidescan t(p.message, FixedClock(kNoon));
    ISidescanDecoder& d = t;
    EXPECT_EQ(d.GetName(), "");
    EXPECT_EQ(d.GetCount(), 2);
    EXPECT_EQ(d.GetChannelNumber(1), 1);
    EXPECT_TRUE(d.IsValid(1));
    EXPECT_EQ(d.GetChannelId(1), 1);
    EXPECT_EQ(d.GetSide(0), 0);
    EXPECT_TRUE(IsTime(d.GetTime(0), 2026, 12, 15, 13, 14, 15, 500));
    EXPECT_EQ(d.GetLineValue(0), 99);
    EXPECT_EQ(d.GetSampleDelay(0), 0.0);
    EXPECT_EQ(d.GetChannelValue1(0), 0.0);
    EXPECT_EQ(d.GetChannelValue2(0), 0.0);
    EXPECT_EQ(d.GetSampleRate(0), 25000.0);
    EXPECT_EQ(d.GetSoundVelocity(0), 1480.0);
    EXPECT_EQ(d.GetSampleCount(0), 4);

    std::uint16_t words[4];
    d.GetSamples(0, words, 4);
    std::int16_t signedSamples[4];
    // GetSamples fills unsigned words with the bits of signed samples. Copying the bytes reads
    // them as signed without a change of value on the way.
    std::memcpy(signedSamples, words, sizeof words);
    EXPECT_EQ(signedSamples[0], -32768);
    EXPECT_EQ(signedSamples[1], 0);
    EXPECT_EQ(signedSamples[2], 32767);
    EXPECT_EQ(signedSamples[3], -32767);
    // Asks for three of the four samples; the last word still holds the one from channel 0 and is
    // not looked at.
    d.GetSamples(1, words, 3);
    std::memcpy(signedSamples, words, sizeof words);
    // 32767 - 32768 = -1. The third sample, 40000, becomes 7232 in the same way.
    EXPECT_EQ(signedSamples[0], -1);
    EXPECT_EQ(signedSamples[2], 40000 - 32768);

    // The sevens show whether anything was written. With two channels, index 2 is the first beyond
    // the end and -1 lies before the start.
    std::uint16_t untouched[2] = {7, 7};
    d.GetSamples(2, untouched, 2);
    d.GetSamples(-1, untouched, 2);
    EXPECT_EQ(untouched[0], 7);
    EXPECT_EQ(untouched[1], 7);
}

// The count is two whatever the message holds, so a caller looping over it also asks for channel
// 1. That request leaves the buffer as it was, and the caller must not take the words for samples.
TEST(SidescanTranslation, OneChannelMessageStillCountsTwo)
{
    W::Sidescan m;
    m.channels = {{1, 2}};
    Parsed<S3::SidescanData> p(W::Build(m));
    Sidescan t(p.message, FixedClock(kNoon));
    EXPECT_EQ(t.GetCount(), 2);
    std::uint16_t words[2] = {7, 7};
    t.GetSamples(1, words, 2);
    EXPECT_EQ(words[0], 7);
}

// ---- PPSSTATS and SONASTAT -------------------------------------------------------------------

TEST(PpsStatusTranslation, TimeTagValidAboveStatusFiveWithBothTimeStampsInTheText)
{
    for (std::uint32_t status : {5u, 6u}) {
        W::PpsStatus m;
        // The PPS stamp appears in the text alone, as the plain number. The time of the tag is
        // taken from the message's own stamp, set on the next line.
        m.ppsTimeStamp = 1734264000123456789ull;
        m.messageTimeStamp = Nanoseconds(9, 8, 7.654);
        m.ppsStatus = status;
        Parsed<S3::PpsStatus> p(W::Build(m));
        TimeTagTranslator t(p.message, FixedClock(kNoon));
        ITimetagDecoder& d = t;
        EXPECT_EQ(d.GetCount(), 1);
        EXPECT_EQ(d.GetName(0), "");
        EXPECT_EQ(d.IsValid(0), status == 6);
        EXPECT_TRUE(IsTime(d.GetTime(), 2026, 12, 15, 9, 8, 7, 654));
        EXPECT_EQ(d.GetText(), "PPSSTATS message. PPS timestamp: 1734264000123456789. Time timestamp: " +
                                   std::to_string(m.messageTimeStamp) + ". PPS status " + std::to_string(status));
    }
}

// The same field is read in two ways: 0xFFFFFFFF counts as a large unsigned number above 5 and so
// as valid, yet the text shows it as -1.
TEST(PpsStatusTranslation, StatusIsSignedInTheText)
{
    W::PpsStatus m;
    m.ppsStatus = 0xFFFFFFFFu;
    Parsed<S3::PpsStatus> p(W::Build(m));
    TimeTagTranslator t(p.message, FixedClock(kNoon));
    EXPECT_TRUE(t.IsValid(0));
    EXPECT_NE(t.GetText().find("PPS status -1"), std::string::npos) << t.GetText();
}

// Three lists in step: entry i of each belongs to channel i.
struct NavCopy {
    std::vector<std::string> names;
    std::vector<double> values;
    std::vector<bool> valid;
};

// Reads "extra" channels beyond the count, so that the answers to an index too large are compared
// together with the real ones. The deviation of 0 and the common time are checked on the way for
// all of them.
NavCopy Copy(INavObsDecoder& d, int extra)
{
    NavCopy c;
    for (int i = 0; i < d.GetCount() + extra; ++i) {
        c.names.push_back(d.GetName(i));
        c.values.push_back(d.GetValue(i));
        c.valid.push_back(d.IsValid(i));
        EXPECT_EQ(d.GetStdDev(i), 0.0);
        // The stamp is the arrival time of the parsed message, 10:00:00.250, and is given even for
        // an index beyond the channels.
        EXPECT_TRUE(IsTime(d.GetTime(i), 2026, 12, 15, 10, 0, 0, 250)) << i;
    }
    return c;
}

TEST(StatusTranslation, PpsChannelsStampedWithTheArrivalTime)
{
    W::PpsStatus m;
    m.ppsTimeStamp = 1000;
    // A stamp of 2000 nanoseconds lies just after midnight. It shows up as the value of MSG_TIME
    // and has no part in the time of the channels.
    m.messageTimeStamp = 2000;
    m.ppsStatus = 6;
    m.ppsJitter = 0.25f;
    m.ppsFrequency = 1.5f;
    Parsed<S3::PpsStatus> p(W::Build(m));
    MiscellaneousPpsStatusTranslator t(p.message);
    ASSERT_EQ(t.GetCount(), 5);
    // The sixth entry lies beyond the five channels: an empty name, the value 0 and not valid.
    const NavCopy c = Copy(t, 1);
    EXPECT_EQ(c.names,
              (std::vector<std::string>{"PPS_FREQ", "PPS_JITTER", "PPS_STATUS", "PULSE_TIME", "MSG_TIME", ""}));
    EXPECT_EQ(c.values, (std::vector<double>{1.5, 0.25, 6.0, 1000.0, 2000.0, 0.0}));
    EXPECT_EQ(c.valid, (std::vector<bool>{true, true, true, true, true, false}));
    EXPECT_FALSE(t.IsValid(-1));
    EXPECT_EQ(t.GetName(-1), "");
}

TEST(StatusTranslation, NineSonarChannelsWithSystemTemperatureLast)
{
    // The first value of the message, 41.0, is the system temperature and comes out as the last
    // channel. The others keep their order, so a channel's index is one less than the place of its
    // value in the message.
    W::SonarStatus m{41.0f, 12.5f, 10.0f, 160000.0f, 20000.0f, 2, 1490.0f, 0.75f, 1000};
    Parsed<S3::SonarStatus> p(W::Build(m));
    MiscellaneousSonarStatusTranslator t(p.message);
    ASSERT_EQ(t.GetCount(), 9);
    const NavCopy c = Copy(t, 1);
    EXPECT_EQ(c.names, (std::vector<std::string>{"TD_TEMP", "PING_RATE", "CNTR_FREQ", "BANDWIDTH", "PING_STATE",
                                                 "SOUND_VELO", "TIDE", "LINK_SPEED", "SYS_TEMP", ""}));
    EXPECT_EQ(c.values,
              (std::vector<double>{12.5, 10.0, 160000.0, 20000.0, 2.0, 1490.0, 0.75, 1000.0, 41.0, 0.0}));
    EXPECT_EQ(c.valid.back(), false);
}

// ---- message time stamps ---------------------------------------------------------------------

TEST(NanosecondsToSystemTime, TimeOfDayPlacedWithinHalfADayOfNow)
{
    struct Row {
        double seconds;  // of the stamp's time of day
        CORVTime now;
        int y, mo, d, h, mi, s, ms;
    } rows[] = {
        {23 * 3600 + 59 * 60 + 59.9, CORVTime(2026, 12, 16, 0, 0, 5.0), 2026, 12, 15, 23, 59, 59, 900},
        {5.0, CORVTime(2026, 12, 15, 23, 59, 50.0), 2026, 12, 16, 0, 0, 5, 0},
        {6 * 3600.0, kNoon, 2026, 12, 15, 6, 0, 0, 0},
        {18 * 3600.0 + 0.001, kNoon, 2026, 12, 15, 18, 0, 0, 1},
        // Rounded to the millisecond: the next midnight.
        {86399.9996, kNoon, 2026, 12, 16, 0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        // Seven whole days are added to the time of day, and none of them may be seen in the
        // result.
        const std::uint64_t stamp = 7ull * 86'400'000'000'000ull + static_cast<std::uint64_t>(r.seconds * 1e9);
        EXPECT_TRUE(IsTime(NanosecondsToSystemTime(stamp, r.now), r.y, r.mo, r.d, r.h, r.mi, r.s, r.ms)) << r.seconds;
    }
    // Without a valid present time there is no date to place the stamp on, so the result is all
    // zero.
    EXPECT_TRUE(IsZero(NanosecondsToSystemTime(123, CORVTime())));
    // The largest stamp is 213503 whole days and 84873.7096 seconds, which is 23:34:33.710. That
    // is less than twelve hours after noon, so the date stays the 15th.
    EXPECT_TRUE(IsTime(NanosecondsToSystemTime(std::numeric_limits<std::uint64_t>::max(), kNoon), 2026, 12, 15, 23,
                       34, 33, 710));
}

// ---- hub -------------------------------------------------------------------------------------

struct HubFixture : testing::Test {
    // The order of these members matters: the parser takes the log's address and the hub refers to
    // the parser, and members are built from top to bottom.
    KmallTest::RecordingLogger log;
    S3::Parser parser{&log};
    TranslationHub hub{parser, FixedClock(kNoon)};
    // The callbacks add a line each as they run, so the list shows both which were called and in
    // what order.
    std::vector<std::string> calls;

    // Each entry carries a value read from the decoder, which proves that the callback got a
    // usable one and tells the sources apart.
    void SetAll()
    {
        hub.SetMultibeamCallback([this](IMultibeamDecoder& d) { calls.push_back("multibeam " + d.GetName(0)); });
        hub.SetSidescanCallback(
            [this](ISidescanDecoder& d) { calls.push_back("sidescan " + std::to_string(d.GetLineValue(0))); });
        hub.SetTimetagCallback(
            [this](ITimetagDecoder& d) { calls.push_back("timetag " + std::to_string(d.IsValid(0))); });
        // Three translators share this callback. The name of their last channel tells them apart:
        // MSG_TIME for the PPS status, SYS_TEMP for the sonar status and HDT for a raw sensor
        // message.
        hub.SetNavObsCallback([this](INavObsDecoder& d) { calls.push_back("nav " + d.GetName(d.GetCount() - 1)); });
        hub.SetVruObsCallback([this](IVruObsDecoder& d) { calls.push_back("vru " + d.GetName(1)); });
        hub.SetPosObsCallback([this](IPosObsDecoder& d) {
            calls.push_back("pos " + d.GetName(0) + " " + std::to_string(d.IsValid(0)));
        });
    }
    // The callbacks run within this call, so the tests may look at the list as soon as it returns.
    void Parse(const W::Bytes& bytes) { parser.Parse(KmallTest::Chunk(bytes)); }
};

// Six messages make eight calls. The PPS status goes to the time tag callback before navigation,
// and the raw sensor data to motion, navigation and position in that order.
TEST_F(HubFixture, EachMessageKindReachesItsCallbacksInOrder)
{
    SetAll();
    W::RawBathy bathy;
    bathy.beams = W::MakeBeams(2);
    Parse(W::Build(bathy));
    W::Sidescan side;
    side.pingNumber = 5;
    side.channels = W::MakeChannels(2, 3);
    Parse(W::Build(side));
    Parse(W::Build(W::PpsStatus{}));
    Parse(W::Build(W::SonarStatus{}));
    Parse(RawSensor(Framed("$GPGGA,123456.789,5230.500,N,00415.250,W,2,08,0.9,10.5,M,46.2,M,,"), 10));
    // A text message has no callback in the hub, so it must add nothing to the list.
    W::GeneralMessage text;
    text.text = "hello";
    Parse(W::Build(text));
    EXPECT_EQ(calls, (std::vector<std::string>{"multibeam 1", "sidescan 5", "timetag 1", "nav MSG_TIME",
                                               "nav SYS_TEMP", "vru PASHR", "nav HDT", "pos GGA 1"}));
}

// With just the navigation callback set, the ping goes nowhere and the PPS status skips its time
// tag but still delivers its channels.
TEST_F(HubFixture, EmptyCallbacksAreSkipped)
{
    hub.SetNavObsCallback([this](INavObsDecoder& d) { calls.push_back("nav " + d.GetName(d.GetCount() - 1)); });
    W::RawBathy bathy;
    Parse(W::Build(bathy));
    Parse(W::Build(W::PpsStatus{}));
    // Even a line that cannot be read reaches the callback; whether a channel holds anything is
    // told by IsValid, not by the call.
    Parse(RawSensor("$garbage\r\n", 10));
    EXPECT_EQ(calls, (std::vector<std::string>{"nav MSG_TIME", "nav HDT"}));
    // A setter replaces the callback held.
    hub.SetNavObsCallback([this](INavObsDecoder&) { calls.push_back("replaced"); });
    Parse(W::Build(W::SonarStatus{}));
    EXPECT_EQ(calls.back(), "replaced");
}

// ---- time-of-arrival wrappers ----------------------------------------------------------------

const CORVTime kArrival(2026, 12, 15, 10, 20, 30.5);

// Three clocks are kept apart: the messages are stamped 11:00:00, the GGA sentence says
// 12:34:56.789 and the arrival is 10:20:30.5. The time returned therefore names its source.
TEST(TimeOfArrivalWrappers, ArrivalTimeReplacesOnlyGetTime)
{
    W::RawSensor m;
    m.timeStamp = Nanoseconds(11, 0, 0.0);
    m.dataFormat = 10;
    m.data = W::ToBytes(Framed("$GPGGA,123456.789,5230.500,N,00415.250,W,2,08,0.9,10.5,M,46.2,M,,"));
    Parsed<S3::RawSensorData> sensor(W::Build(m));
    // One translator serves as position, navigation and motion decoder, so three of the wrappers
    // below hold the same object.
    RawSensorDataTranslator t(sensor.message, FixedClock(kNoon));
    W::RawBathy bathy;
    bathy.timeStamp = Nanoseconds(11, 0, 0.0);
    bathy.beams = W::MakeBeams(2);
    Parsed<S3::RawBathyData> ping(W::Build(bathy));
    RawBathyDataTranslator mb(ping.message, FixedClock(kNoon));
    W::Sidescan side;
    side.timeStamp = Nanoseconds(11, 0, 0.0);
    side.channels = W::MakeChannels(2, 3);
    Parsed<S3::SidescanData> line(W::Build(side));
    Sidescan ss(line.message, FixedClock(kNoon));

    for (bool use : {true, false}) {
        SCOPED_TRACE(use);
        Toa::PosObs pos(t, use, kArrival);
        Toa::NavObs nav(t, use, kArrival);
        Toa::VruObs vru(t, use, kArrival);
        Toa::Multibeam multibeam(mb, use, kArrival);
        Toa::Sidescan sidescan(ss, use, kArrival);
        if (use) {
            EXPECT_TRUE(IsTime(pos.GetTime(0), 2026, 12, 15, 10, 20, 30, 500));
            EXPECT_TRUE(IsTime(nav.GetTime(2), 2026, 12, 15, 10, 20, 30, 500));
            // The message has no PASHR line, yet the arrival time is given: the wrapper does not
            // ask whether the channel holds data.
            EXPECT_TRUE(IsTime(vru.GetTime(1), 2026, 12, 15, 10, 20, 30, 500));
            EXPECT_TRUE(IsTime(multibeam.GetTime(0), 2026, 12, 15, 10, 20, 30, 500));
            EXPECT_TRUE(IsTime(sidescan.GetTime(0), 2026, 12, 15, 10, 20, 30, 500));
        } else {
            // Without the arrival time a position keeps the time of its own sentence, while the
            // heading channel falls back on the stamp of the message.
            EXPECT_TRUE(IsTime(pos.GetTime(0), 2026, 12, 15, 12, 34, 56, 789));
            EXPECT_TRUE(IsTime(nav.GetTime(2), 2026, 12, 15, 11, 0, 0, 0));
            EXPECT_TRUE(IsZero(vru.GetTime(1)));  // no PASHR
            EXPECT_TRUE(IsTime(multibeam.GetTime(0), 2026, 12, 15, 11, 0, 0, 0));
            EXPECT_TRUE(IsTime(sidescan.GetTime(0), 2026, 12, 15, 11, 0, 0, 0));
        }
        // Everything else, GetFixTime included, is the wrapped decoder's.
        EXPECT_TRUE(IsZero(pos.GetFixTime(0)));
        EXPECT_EQ(pos.GetName(0), "GGA");
        EXPECT_TRUE(pos.IsValid(0));
        EXPECT_EQ(pos.GetLatitude(0), t.GetLatitude(0));
        EXPECT_EQ(pos.GetSatelliteId(0, 7), 8);
        EXPECT_EQ(nav.GetCount(), 3);
        EXPECT_EQ(nav.GetName(2), "HDT");
        // The message carries a GGA sentence and no heading, and the wrapper must pass that on as
        // not valid.
        EXPECT_FALSE(nav.IsValid(2));
        EXPECT_EQ(vru.GetCount(), 2);
        EXPECT_EQ(vru.GetName(0), "TSS1");
        EXPECT_EQ(multibeam.GetBeamCount(0), 2);
        EXPECT_EQ(multibeam.GetName(0), "1");
        // The same beam is read with and without the wrapper, so all that could differ is the
        // wrapper's doing.
        BeamCopy direct = Beam(mb, 1), wrapped = Beam(multibeam, 1);
        EXPECT_EQ(direct.number, wrapped.number);
        EXPECT_EQ(direct.v8, wrapped.v8);
        EXPECT_EQ(sidescan.GetCount(), 2);
        std::uint16_t a[3], b[3];
        ss.GetSamples(1, a, 3);
        sidescan.GetSamples(1, b, 3);
        // Compares the three samples of both buffers in one go, byte by byte.
        EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
    }
}

// An arrival time that is not valid gives zeros and does not fall back on the decoder's own time.
// With the flag off it is not looked at, and the decoder's 10:00:00.250 comes through.
TEST(TimeOfArrivalWrappers, InvalidArrivalTimeIsAllZero)
{
    W::PpsStatus m;
    Parsed<S3::PpsStatus> p(W::Build(m));
    MiscellaneousPpsStatusTranslator t(p.message);
    Toa::NavObs used(t, true, CORVTime());
    EXPECT_TRUE(IsZero(used.GetTime(0)));
    Toa::NavObs unused(t, false, CORVTime());
    EXPECT_TRUE(IsTime(unused.GetTime(0), 2026, 12, 15, 10, 0, 0, 250));
}

}  // namespace
