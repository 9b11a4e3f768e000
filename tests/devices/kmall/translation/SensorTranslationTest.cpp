/*
 * Feeds #SKM, #SPO and #SCL datagrams through a Translation and checks the motion, navigation,
 * delayed-heave, position and time-tag updates they cause. The Copy overloads take down what a
 * decoder offers during its callback, and the assertions run on those copies. Much of it is about
 * time: without the message time, #SKM samples count back from the framing time and stay in order
 * across datagrams, so a Translation has memory and most tests start with a fresh one. The
 * remaining tests pin which values are marked doubtful, left out or offered as invalid.
 */
#include "devices/kmall/translation/Decoders.h"
#include "foundation/time/OrvTimeConversions.h"
#include "nmea/Nmea0183.h"
#include "tests/devices/kmall/translation/TranslationTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

using namespace KmallTranslationTest;
namespace B = Orv::Tools::KmallBuilder;
using KmallTest::Bytes;

// The framing time for most feeds here; the samples and headers that get a time of their own lie
// in 2023, so the two cannot be confused.
const CORVTime kFramed(2024, 3, 1, 12, 0, 0.5);

struct MotionCopy {
    int count = 0;
    std::string name;
    bool hasRoll = false, hasPitch = false, hasHeave = false, valid = false;
    double roll = 0, rollSd = 0, pitch = 0, pitchSd = 0, heave = 0, heaveSd = 0;
    SYSTEMTIME time{};
};

// The lists have one entry for each channel asked, with the two channels outside the range at
// either end, so the entry k belongs to channel k - 1. The flags begin at the value that one
// differing channel will turn over.
struct NavCopy {
    int count = 0;
    std::vector<std::string> names;
    std::vector<double> values, stdDevs;
    std::vector<SYSTEMTIME> times;
    bool allValid = true, anyCorrection = false, keyLookup = true;
};

// Reads index 0 alone; the #SKM test checks separately that the count is 1.
MotionCopy Copy(IVruObsDecoder& d)
{
    MotionCopy c;
    c.count = d.GetCount();
    c.name = d.GetName(0);
    c.hasRoll = d.HasRoll(0);
    c.hasPitch = d.HasPitch(0);
    c.hasHeave = d.HasHeave(0);
    c.valid = d.IsValid(0);
    c.roll = d.GetRoll(0);
    c.rollSd = d.GetRollStdDev(0);
    c.pitch = d.GetPitch(0);
    c.pitchSd = d.GetPitchStdDev(0);
    c.heave = d.GetHeave(0);
    c.heaveSd = d.GetHeaveStdDev(0);
    c.time = d.GetTime(0);
    return c;
}

// Channels -1 and 10 as well, which name nothing.
NavCopy Copy(INavObsDecoder& d)
{
    NavCopy c;
    c.count = d.GetCount();
    c.keyLookup = d.SupportsKeyLookup();
    // Both ends lie outside the channels: with a count of 10 this asks -1 to 10 and gives 12
    // entries. The two outer ones take part in allValid as well, so a test that expects it true
    // expects IsValid to be true for them too.
    for (int i = -1; i <= c.count; ++i) {
        c.names.push_back(d.GetName(i));
        c.values.push_back(d.GetValue(i));
        c.stdDevs.push_back(d.GetStdDev(i));
        c.times.push_back(d.GetTime(i));
        c.allValid = c.allValid && d.IsValid(i);
        c.anyCorrection = c.anyCorrection || d.HasAngleCorrection(i);
    }
    return c;
}

// ---- #SKM -----------------------------------------------------------------------------------

TEST(KmallSensorTranslation, SkmOfFiveSamplesGivesFiveMotionAndNavigationUpdatesThenOneHeavePass)
{
    B::Skm skm;
    skm.samples = B::MakeSamples(5);
    Translation t;
    std::vector<MotionCopy> motions;
    std::vector<NavCopy> navs;
    int heavePasses = 0;
    // No real count is -1, so a heave pass that did not happen cannot look like one with no
    // samples.
    int heaveCount = -1;
    t.recorder.onMotion = [&](IVruObsDecoder& d) { motions.push_back(Copy(d)); };
    t.recorder.onNavigation = [&](INavObsDecoder& d) { navs.push_back(Copy(d)); };
    t.recorder.onDelayedHeave = [&](IDelayedHeaveDecoder& d) {
        ++heavePasses;
        heaveCount = d.GetCount();
    };
    t.Feed(B::Build(skm), kFramed);

    // Each sample gives its motion and then its navigation before the next sample begins; the
    // delayed heave of the whole datagram follows once at the end.
    std::vector<std::string> expected;
    for (int i = 0; i < 5; ++i) {
        expected.push_back("Motion");
        expected.push_back("Navigation");
    }
    expected.push_back("DelayedHeave");
    EXPECT_EQ(t.recorder.calls, expected);
    EXPECT_EQ(heavePasses, 1);
    EXPECT_EQ(heaveCount, 5);
    ASSERT_EQ(motions.size(), 5u);
    ASSERT_EQ(navs.size(), 5u);

    // The empty names at both ends are those of channels -1 and 10.
    const std::vector<std::string> names = {"",          "GYRO",      "ROLL_RATE", "PITCH_RATE", "YAW_RATE",
                                            "VELO_NORTH", "VELO_EAST", "VELO_VERT", "ACC_NORTH",  "ACC_EAST",
                                            "ACC_VERT",  ""};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // The last sample has the framing time, each one before it 10 ms less
        // (within the millisecond a SYSTEMTIME resolves).
        const CORVTime framed = kFramed - 0.01 * static_cast<double>(4 - i);
        // The tolerance is a little over one millisecond: cutting a time to whole milliseconds can
        // cost almost that much, and the conversions to and from days add some rounding.
        const auto near = [&](const SYSTEMTIME& t) {
            return std::fabs(CORVTime(SystemTimeToMjdTime(t)) - framed) < 0.0011;
        };
        const B::SkmSample& s = skm.samples[i];
        const MotionCopy& m = motions[i];
        EXPECT_EQ(m.count, 1);
        EXPECT_EQ(m.name, "");
        EXPECT_TRUE(m.hasRoll && m.hasPitch && m.hasHeave && m.valid);
        EXPECT_DOUBLE_EQ(m.roll, s.roll);
        EXPECT_DOUBLE_EQ(m.rollSd, s.rollError);
        EXPECT_DOUBLE_EQ(m.pitch, s.pitch);
        EXPECT_DOUBLE_EQ(m.pitchSd, s.pitchError);
        EXPECT_DOUBLE_EQ(m.heave, s.heave);
        EXPECT_DOUBLE_EQ(m.heaveSd, s.heaveError);
        EXPECT_TRUE(near(m.time));

        const NavCopy& n = navs[i];
        EXPECT_EQ(n.count, 10);
        EXPECT_EQ(n.names, names);
        EXPECT_TRUE(n.allValid);
        EXPECT_FALSE(n.anyCorrection);
        EXPECT_FALSE(n.keyLookup);
        // The datagram's velocity and acceleration count downwards as positive, the VELO_VERT and
        // ACC_VERT channels upwards, so these two change their sign while north and east do not.
        const std::vector<double> values = {0.0,
                                            s.heading,
                                            s.rollRate,
                                            s.pitchRate,
                                            s.yawRate,
                                            s.velocityNorth,
                                            s.velocityEast,
                                            -static_cast<double>(s.velocityDown),
                                            s.accelerationNorth,
                                            s.accelerationEast,
                                            -static_cast<double>(s.accelerationDown),
                                            0.0};
        // Only the heading has an error of its own in the sample. The three rates get a fixed 1.0,
        // whose sign and size change with the status bits, and the velocities and accelerations
        // get 0.
        const std::vector<double> stdDevs = {0.0, s.headingError, 1.0, 1.0, 1.0, 0, 0, 0, 0, 0, 0, 0.0};
        ASSERT_EQ(n.values.size(), values.size());
        for (std::size_t k = 0; k < values.size(); ++k) {
            EXPECT_DOUBLE_EQ(n.values[k], values[k]) << names[k];
            EXPECT_DOUBLE_EQ(n.stdDevs[k], stdDevs[k]) << names[k];
            EXPECT_TRUE(near(n.times[k]));
        }
    }
}

// The samples' calls come between OnSamplesBegin and OnSamplesEnd (which
// the handler holds its buffer's lock over), the heave pass after them;
// OnSamplesEnd comes also when a sample's call throws, or without samples.
TEST(KmallSensorTranslation, SkmSamplesComeBetweenBeginAndEndAlsoWhenACallThrows)
{
    struct Case {
        int samples;
        int throwingMotion;  // the OnMotion call (from 1) that throws; 0: none
        std::vector<std::string> calls;
    };
    // In the last case the second motion call throws: that sample's navigation, the third sample
    // and the heave pass are all dropped, and End is still reported.
    const std::vector<Case> cases = {
        {2, 0, {"Begin", "Motion", "Navigation", "Motion", "Navigation", "End", "DelayedHeave"}},
        {0, 0, {"Begin", "End", "DelayedHeave"}},
        {3, 2, {"Begin", "Motion", "Navigation", "Motion", "End"}},
    };
    for (const Case& c : cases) {
        // Samples and throwing call as two digits, so 32 stands for three samples with the second
        // motion call throwing.
        SCOPED_TRACE(c.samples * 10 + c.throwingMotion);
        B::Skm skm;
        skm.samples = B::MakeSamples(c.samples);
        Translation t;
        int motions = 0;
        // The recorder does not list these two calls by itself, so the hooks put them into the
        // same list, where their place among the other calls can be checked.
        t.recorder.onSamplesBegin = [&] { t.recorder.calls.push_back("Begin"); };
        t.recorder.onSamplesEnd = [&] { t.recorder.calls.push_back("End"); };
        t.recorder.onMotion = [&](IVruObsDecoder&) {
            // Counted before the comparison, so the first call is 1 and a throwingMotion of 0
            // never matches.
            if (++motions == c.throwingMotion) throw std::runtime_error("motion");
        };
        // The exception has to come out of Feed unchanged in type; ending the samples must not
        // swallow it.
        if (c.throwingMotion) EXPECT_THROW(t.Feed(B::Build(skm), kFramed), std::runtime_error);
        else t.Feed(B::Build(skm), kFramed);
        EXPECT_EQ(t.recorder.calls, c.calls);
    }
}

TEST(KmallSensorTranslation, SampleStatusBitsMarkTheValues)
{
    struct Case {
        // The bits are combined by or, and where two of them touch the same value the stronger
        // mark has to win.
        std::uint32_t status;
        bool rollPitch, heave;
        double gyro, rollRate, yawRate;  // second values; gyro as a factor of the heading error
    };
    // A negative value marks a doubt and -2 is stronger than -1. Bit 0x2 takes away roll and pitch
    // and sets the roll and pitch rates to -2, 0x20000 only sets them to -1, and both together
    // give -2. In the same way 0x4 and 0x40000 turn the heading's sign and set the yaw rate to -2
    // or -1, together -2.
    const std::vector<Case> cases = {
        {0x0, true, true, 1, 1, 1},
        {0x2, false, true, 1, -2, 1},
        {0x8, true, false, 1, 1, 1},
        {0x4, true, true, -1, 1, -2},
        {0x40000, true, true, -1, 1, -1},
        {0x20000, true, true, 1, -1, 1},
        {0x20002, false, true, 1, -2, 1},
        {0x40004, true, true, -1, 1, -2},
        {0x40, true, true, 1, 1, 1},  // the delayed heave's bit only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.status);
        B::Skm skm;
        skm.samples = B::MakeSamples(1);
        skm.samples[0].status = c.status;
        // Not 1, so the heading's second value shows that the error itself is kept and only its
        // sign turns: 0x4 must give -0.02.
        skm.samples[0].headingError = 0.02f;
        Translation t;
        MotionCopy m;
        NavCopy n;
        t.recorder.onMotion = [&](IVruObsDecoder& d) { m = Copy(d); };
        t.recorder.onNavigation = [&](INavObsDecoder& d) { n = Copy(d); };
        t.Feed(B::Build(skm), kFramed);
        EXPECT_EQ(m.hasRoll, c.rollPitch);
        EXPECT_EQ(m.hasPitch, c.rollPitch);
        EXPECT_EQ(m.hasHeave, c.heave);
        // Ten channels and one outside at each end, so the indices 1 to 4 below are channels 0 to
        // 3.
        ASSERT_EQ(n.stdDevs.size(), 12u);
        EXPECT_DOUBLE_EQ(n.stdDevs[1], c.gyro * static_cast<double>(0.02f));
        EXPECT_DOUBLE_EQ(n.stdDevs[2], c.rollRate);
        // The pitch rate has no column of its own, because the same bits mark it and the roll rate
        // alike.
        EXPECT_DOUBLE_EQ(n.stdDevs[3], c.rollRate);
        EXPECT_DOUBLE_EQ(n.stdDevs[4], c.yawRate);
    }
}

// A roll, pitch or heading beyond a full turn or not a number cannot be true:
// it is left out like one the status marks invalid; the rest of the sample stays.
TEST(KmallSensorTranslation, SampleAnglesThatCannotBeTrueAreLeftOut)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float roll, pitch, heading;
        bool hasRoll, hasPitch, heading0Valid;
    };
    // A full turn itself is still allowed in both directions; 360.5 and -361 are not. Each angle
    // is judged alone, so a bad roll leaves pitch and heading as they are.
    const std::vector<Case> cases = {
        {1.5f, -2.5f, 123.0f, true, true, true},   {360.0f, -360.0f, 360.0f, true, true, true},
        {360.5f, 0.0f, 0.0f, false, true, true},   {0.0f, -361.0f, 0.0f, true, false, true},
        {0.0f, 0.0f, 1e30f, true, true, false},    {inf, nan, -inf, false, false, false},
        {0.0f, 0.0f, nan, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.roll << " " << c.pitch << " " << c.heading);
        B::Skm skm;
        skm.samples = B::MakeSamples(1);
        skm.samples[0].roll = c.roll;
        skm.samples[0].pitch = c.pitch;
        skm.samples[0].heading = c.heading;
        Translation t;
        MotionCopy m;
        bool headingValid = false, rateValid = false;
        t.recorder.onMotion = [&](IVruObsDecoder& d) { m = Copy(d); };
        t.recorder.onNavigation = [&](INavObsDecoder& d) {
            // Channel 0 is the heading and channel 1 the roll rate, which must stay valid when the
            // heading is left out.
            headingValid = d.IsValid(0);
            rateValid = d.IsValid(1);
        };
        t.Feed(B::Build(skm), kFramed);
        EXPECT_EQ(m.hasRoll, c.hasRoll);
        EXPECT_EQ(m.hasPitch, c.hasPitch);
        EXPECT_TRUE(m.hasHeave);
        EXPECT_EQ(headingValid, c.heading0Valid);
        EXPECT_TRUE(rateValid);
        // The log says why, once for each angle left out.
        const std::size_t leftOut = !c.hasRoll + !c.hasPitch + !c.heading0Valid;
        // The sum counts the angles left out: the case with the infinities and the not-a-number
        // expects three lines, a good sample none.
        const auto errors = t.Errors();
        ASSERT_EQ(errors.size(), leftOut);
        for (const std::string& e : errors) EXPECT_NE(e.find("is no angle within +-360 degrees: left out"), std::string::npos) << e;
    }
}

TEST(KmallSensorTranslation, SampleTimesWithMessageTime)
{
    B::Skm skm;
    skm.samples = B::MakeSamples(2, 1700000000);  // 2023-11-14 22:13:20 and 10 ms later
    Translation t;
    std::vector<SYSTEMTIME> times;
    t.recorder.onMotion = [&](IVruObsDecoder& d) { times.push_back(d.GetTime(0)); };
    // Channel 3 stands for the others: a navigation update has one time for its channels, that of
    // its sample.
    t.recorder.onNavigation = [&](INavObsDecoder& d) { times.push_back(d.GetTime(3)); };
    t.Feed(B::Build(skm), kFramed, true);
    // Two samples with a motion and a navigation call each, in that order, so entries 0 and 1
    // belong to the first sample and 2 and 3 to the second.
    ASSERT_EQ(times.size(), 4u);
    const SYSTEMTIME first = CORVTimeToSystemTime(CORVTime(2023, 11, 14, 22, 13, 20.0));
    const SYSTEMTIME second = CORVTimeToSystemTime(CORVTime(2023, 11, 14, 22, 13, 20.01));
    EXPECT_TRUE(SameTime(times[0], first));
    EXPECT_TRUE(SameTime(times[1], first));
    EXPECT_TRUE(SameTime(times[2], second));
    EXPECT_TRUE(SameTime(times[3], second));
}

// Without the message time the samples count back from the framing time by
// their own distance from the last sample; a distance that is negative or
// beyond a minute leaves that sample the framing time, and a time not later
// than the sample before becomes that one's plus a millisecond.
TEST(KmallSensorTranslation, SampleTimesWithoutMessageTimeCountBackFromTheFramingTime)
{
    struct Case {
        const char* name;
        std::vector<double> sampleSeconds;  // after 1700000000
        // A negative number means a time after the framing time.
        std::vector<double> expectedBefore; // seconds before the framing time
    };
    // In the third case the last sample is at 0.2: the first lies 0.2 before it, the second would
    // lie 0.3 after it and takes the framing time, and the last would have that same time and goes
    // a millisecond later, hence -0.001. In the fourth the first sample is 100.01 s away and takes
    // the framing time, which pushes both that follow behind it, by one and two milliseconds.
    const std::vector<Case> cases = {
        {"10 ms apart", {0.00, 0.01, 0.02}, {0.02, 0.01, 0.0}},
        {"irregular", {0.0, 0.003, 0.25, 0.251}, {0.251, 0.248, 0.001, 0.0}},
        {"one later than the last", {0.0, 0.5, 0.2}, {0.2, 0.0, -0.001}},
        {"one more than a minute before the last", {0.0, 100.0, 100.01}, {0.0, -0.001, -0.002}},
        {"one sample", {0.3}, {0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        B::Skm skm;
        for (double t : c.sampleSeconds) {
            B::SkmSample sample;
            sample.seconds = 1700000000u + static_cast<std::uint32_t>(t);
            // Rounded, not cut, since a fraction such as 0.003 has no exact binary value and could
            // lose a nanosecond in the cast.
            sample.nanoseconds = static_cast<std::uint32_t>(std::lround((t - std::floor(t)) * 1e9));
            skm.samples.push_back(sample);
        }
        // Fresh for each case: the time of the last sample is remembered from datagram to datagram
        // and would otherwise push the next case's samples back.
        Translation t;
        std::vector<SYSTEMTIME> motion, navigation;
        t.recorder.onMotion = [&](IVruObsDecoder& d) { motion.push_back(d.GetTime(0)); };
        t.recorder.onNavigation = [&](INavObsDecoder& d) { navigation.push_back(d.GetTime(1)); };
        t.Feed(B::Build(skm), kFramed);
        ASSERT_EQ(motion.size(), c.expectedBefore.size());
        for (std::size_t i = 0; i < motion.size(); ++i) {
            // Within the millisecond a SYSTEMTIME resolves.
            const CORVTime expected = kFramed - c.expectedBefore[i];
            // The motion and the navigation of a sample must carry the same time, so both are held
            // against one expected value.
            EXPECT_NEAR(CORVTime(SystemTimeToMjdTime(motion[i])) - expected, 0.0, 0.0011) << i;
            EXPECT_NEAR(CORVTime(SystemTimeToMjdTime(navigation[i])) - expected, 0.0, 0.0011) << i;
        }
    }
}

// A datagram framed early after one framed late would start at or before
// the previous datagram's last sample: those samples go a millisecond after
// the sample before them, and the order holds over both datagrams.
TEST(KmallSensorTranslation, SampleTimesStayLaterThanThePreviousDatagramsWithoutMessageTime)
{
    // One Translation for both feeds, because the order across datagrams rests on the last sample
    // time it remembers.
    Translation t;
    std::vector<CORVTime> times;
    t.recorder.onMotion = [&](IVruObsDecoder& d) { times.emplace_back(SystemTimeToMjdTime(d.GetTime(0))); };
    B::Skm skm;
    skm.samples = B::MakeSamples(3, 1700000000);  // 10 ms apart
    t.Feed(B::Build(skm), kFramed);
    t.Feed(B::Build(skm), kFramed + 0.015);  // its first sample would lie 5 ms before the last one
    ASSERT_EQ(times.size(), 6u);
    // The second datagram alone would give -0.005, 0.005 and 0.015. The first of these is not
    // later than the 0.0 before it and becomes 0.001; the other two are already later than their
    // predecessors and stay.
    const double expected[] = {-0.020, -0.010, 0.0, 0.001, 0.005, 0.015};
    for (std::size_t i = 0; i < times.size(); ++i) {
        EXPECT_NEAR(times[i] - kFramed, expected[i], 0.0011) << i;
        // The tolerance above is wider than the one millisecond step, so it would let two equal
        // times pass; the order needs its own strict check.
        if (i > 0) {
            EXPECT_GT(times[i] - times[i - 1], 0.0) << i;
        }
    }
}

TEST(KmallSensorTranslation, DelayedHeaveOfEverySample)
{
    B::Skm skm;
    skm.samples = B::MakeSamples(4, 1700000000);
    skm.samples[1].status = 0x40;          // delayed heave invalid
    skm.samples[2].status = 0x2 | 0x8;     // real-time values invalid: the delayed heave is not
    skm.samples[3].delayedHeaveSeconds = 0;  // no time of its own
    skm.samples[3].delayedHeaveNanoseconds = 0;
    // Half a second on top of the whole seconds, which lie three before the sample's own
    // 1700000000, so the heave's time is 22:13:17.5 and not 22:13:20.
    skm.samples[0].delayedHeaveNanoseconds = 500000000;
    // An exact float, so it can be compared for equality after its way through the bytes.
    skm.samples[0].delayedHeave = -0.375f;
    for (const bool useMessageTime : {false, true}) {
        Translation t;
        bool seen = false;
        t.recorder.onDelayedHeave = [&](IDelayedHeaveDecoder& d) {
            // Set before the first assertion, since a fatal one leaves only this lambda; the check
            // after Feed then still tells a failed pass from one that never came.
            seen = true;
            ASSERT_EQ(d.GetCount(), 4);
            EXPECT_EQ((std::vector<bool>{d.IsValid(0), d.IsValid(1), d.IsValid(2), d.IsValid(3)}),
                      (std::vector<bool>{true, false, true, true}));
            EXPECT_EQ((std::vector<bool>{d.HasHeave(0), d.HasHeave(1), d.HasHeave(2), d.HasHeave(3)}),
                      (std::vector<bool>{true, false, true, true}));
            EXPECT_DOUBLE_EQ(d.GetHeave(0), -0.375);
            EXPECT_DOUBLE_EQ(d.GetHeave(2), static_cast<double>(skm.samples[2].delayedHeave));
            EXPECT_FALSE(d.HasValue1(0) || d.HasValue2(0) || d.HasValue3(0));
            // Its own time whatever the flag says.
            EXPECT_EQ(d.GetTime(0), CORVTime(2023, 11, 14, 22, 13, 17.5));
            // A delayed heave without a time gets an invalid time, not the framing time, while the
            // heave itself stays valid.
            EXPECT_FALSE(d.GetTime(3).IsValid());
            std::size_t length = 0;
            const std::uint8_t* raw = d.GetRawSample(0, length);
            ASSERT_EQ(length, 12u);
            ASSERT_NE(raw, nullptr);
            std::uint32_t seconds = 0, nanoseconds = 0;
            float heave = 0.0f;
            // The raw sample is 12 bytes: seconds, nanoseconds and the heave as a float, 4 bytes
            // each. They are copied out because a pointer into a datagram need not be aligned for
            // these types.
            std::memcpy(&seconds, raw, 4);
            std::memcpy(&nanoseconds, raw + 4, 4);
            std::memcpy(&heave, raw + 8, 4);
            EXPECT_EQ(seconds, 1700000000u - 3u);
            EXPECT_EQ(nanoseconds, 500000000u);
            EXPECT_EQ(heave, -0.375f);
            // One before the first sample, the first past the last, and one far beyond.
            for (const int out : {-1, 4, 1000}) {
                SCOPED_TRACE(out);
                EXPECT_FALSE(d.IsValid(out));
                EXPECT_FALSE(d.HasHeave(out));
                EXPECT_EQ(d.GetHeave(out), 0.0);
                EXPECT_FALSE(d.GetTime(out).IsValid());
                // Set to a wrong number first, so the 0 expected below must have been written by
                // the call.
                length = 99;
                EXPECT_EQ(d.GetRawSample(out, length), nullptr);
                EXPECT_EQ(length, 0u);
            }
        };
        t.Feed(B::Build(skm), kFramed, useMessageTime);
        EXPECT_TRUE(seen);
    }
}

TEST(KmallSensorTranslation, SkmWithoutSamplesStillGivesTheHeavePass)
{
    B::Skm skm;
    Translation t;
    // Starts at -1 so that the expected 0 can only come from the callback.
    int count = -1;
    t.recorder.onDelayedHeave = [&](IDelayedHeaveDecoder& d) { count = d.GetCount(); };
    t.Feed(B::Build(skm), kFramed);
    EXPECT_EQ(t.recorder.calls, std::vector<std::string>{"DelayedHeave"});
    EXPECT_EQ(count, 0);
}

// ---- #SPO -----------------------------------------------------------------------------------

std::string Gga(const std::string& body)
{
    std::string sentence = body;
    CNmea0183::AppendChecksum(sentence);  // "*hh" and CR LF
    return sentence;
}

// Several members start opposite to what a good fix gives, such as valid, grid and quality, so an
// update that never arrived does not look like a translated position.
struct PositionCopy {
    int count = 0;
    bool valid = false;
    std::string name;
    bool geographic = false, grid = true;
    double latitude = 0, longitude = 0, height = 0;
    int quality = -1;
    std::vector<int> dopTypes;
    std::vector<double> dopValues;
    SYSTEMTIME time{}, fixTime{};
};

PositionCopy Copy(IPosObsDecoder& d)
{
    PositionCopy c;
    c.count = d.GetCount();
    c.valid = d.IsValid(0);
    c.name = d.GetName(0);
    c.geographic = d.HasGeographic(0);
    c.grid = d.HasGrid(0);
    c.latitude = d.GetLatitude(0);
    c.longitude = d.GetLongitude(0);
    c.height = d.GetHeight(0);
    c.quality = d.GetQuality(0);
    // Six DOP entries are read although a GGA sentence has a single dilution value, which is
    // expected to fill them all.
    for (int k = 0; k < 6; ++k) {
        c.dopTypes.push_back(d.GetDopType(0, k));
        c.dopValues.push_back(d.GetDopValue(0, k));
    }
    c.time = d.GetTime(0);
    c.fixTime = d.GetFixTime(0);
    return c;
}

// Builds a #SPO around the text, feeds it to a fresh Translation and returns the copy. If no
// position update comes, the result is a PositionCopy with its starting values, which also reads
// as invalid; calls is there to tell the two apart and may be left null.
PositionCopy TranslateSpo(const std::string& text, const CORVTime& framed, bool useMessageTime,
                          std::vector<std::string>* calls = nullptr)
{
    B::Spo spo;
    spo.positionText = text;
    Translation t;
    PositionCopy c;
    t.recorder.onPosition = [&](IPosObsDecoder& d) { c = Copy(d); };
    t.Feed(B::Build(spo), framed, useMessageTime);
    if (calls) *calls = t.recorder.calls;
    return c;
}

// South and west make both coordinates negative: 5030.5000 is 50 degrees 30.5 minutes, so
// -50.50833, and 00415.2500 is 4 degrees 15.25 minutes, so -4.25417. The height is 12.5 plus the
// separation of 47.25, so 59.75.
const std::string kGgaBody = "$GPGGA,101530.12,5030.5000,S,00415.2500,W,4,12,1.3,12.5,M,47.25,M,1.0,0123";

TEST(KmallSensorTranslation, SpoWithAGgaSentence)
{
    const std::string withEnd = Gga(kGgaBody);
    // Cuts the CR and LF that Gga appended; a sentence must translate the same with and without
    // its line end.
    const std::string withoutEnd = withEnd.substr(0, withEnd.size() - 2);
    for (const std::string& text : {withEnd, withoutEnd}) {
        std::vector<std::string> calls;
        const PositionCopy c = TranslateSpo(text, kFramed, false, &calls);
        EXPECT_EQ(calls, std::vector<std::string>{"Position"});
        EXPECT_EQ(c.count, 1);
        EXPECT_TRUE(c.valid);
        EXPECT_EQ(c.name, "0");
        EXPECT_TRUE(c.geographic);
        EXPECT_FALSE(c.grid);
        EXPECT_NEAR(c.latitude, -(50.0 + 30.5 / 60.0), 1e-12);
        EXPECT_NEAR(c.longitude, -(4.0 + 15.25 / 60.0), 1e-12);
        EXPECT_DOUBLE_EQ(c.height, 12.5 + 47.25);
        EXPECT_EQ(c.quality, 4);
        EXPECT_EQ(c.dopTypes, std::vector<int>(6, 2));
        // 1.3 is not the same number as a float and as a double, and the expected value is the
        // float widened.
        EXPECT_EQ(c.dopValues, std::vector<double>(6, static_cast<double>(1.3f)));
        EXPECT_TRUE(SameTime(c.time, CORVTimeToSystemTime(kFramed)));
        // The sentence has a time of day, yet the fix time stays zero here, where the message time
        // is not asked for.
        EXPECT_EQ(c.fixTime.wYear, 0);
        EXPECT_EQ(c.fixTime.wHour, 0);
    }
}

TEST(KmallSensorTranslation, SpoTimeOfDayPlacedNearTheFramingTime)
{
    const std::string text = Gga(kGgaBody);
    // The sentence gives only the time of day, 10:15:30.12; the date comes from the framing time.
    EXPECT_TRUE(SameTime(TranslateSpo(text, kFramed, true).time,
                         CORVTimeToSystemTime(CORVTime(2024, 3, 1, 10, 15, 30.12))));
    // Framed just after midnight: the fix belongs to the day before.
    const std::string late = Gga("$GPGGA,235500.00,5030.5000,N,00415.2500,E,1,12,1.3,12.5,M,,M,,");
    // At 00:10 the time 23:55 is 15 minutes back on the day before but almost a day ahead on the
    // same date, so the nearer one is taken. As 2024 is a leap year, that day is 29 February.
    const PositionCopy c = TranslateSpo(late, CORVTime(2024, 3, 1, 0, 10, 0.0), true);
    EXPECT_TRUE(c.valid);
    EXPECT_TRUE(SameTime(c.time, CORVTimeToSystemTime(CORVTime(2024, 2, 29, 23, 55, 0.0))));
    EXPECT_DOUBLE_EQ(c.height, 12.5);  // no geoid separation
    // Without a time the framing time stands.
    const std::string timeless = Gga("$GPGGA,,5030.5000,N,00415.2500,E,1,12,1.3,12.5,M,,M,,");
    // An empty time field leaves nothing to place, so the framing time is used even though the
    // message time was asked for.
    EXPECT_TRUE(SameTime(TranslateSpo(timeless, kFramed, true).time, CORVTimeToSystemTime(kFramed)));
}

TEST(KmallSensorTranslation, SpoWithoutAValidGgaIsOfferedInvalid)
{
    std::string badChecksum = Gga(kGgaBody);
    // The third character from the end is the last checksum digit, in front of CR and LF. It is
    // exchanged for a digit it cannot already be, so the checksum is wrong whatever the sentence.
    badChecksum[badChecksum.size() - 3] = badChecksum[badChecksum.size() - 3] == '0' ? '1' : '0';
    // Besides the wrong checksum there is a sentence of another kind with a correct one, text that
    // is no sentence, and GGA sentences lacking one or both coordinates: one coordinate alone is
    // not enough.
    const std::vector<std::string> texts = {
        badChecksum,
        Gga("$GPRMC,101530.12,A,5030.5000,S,00415.2500,W,0.0,0.0,010324,,"),
        "",
        "garbage without a dollar",
        // A GGA without a fix: the quality and height alone are no position.
        Gga("$GPGGA,223202.28,,,,,4,14,0.8,12.345,M,47.250,M,,"),
        Gga("$GPGGA,223202.28"),
        Gga("$GPGGA,223202.28,5030.5000,N,,,4,14,0.8,12.345,M,47.250,M,,"),
        Gga("$GPGGA,223202.28,,,00415.2500,W,4,14,0.8,12.345,M,47.250,M,,"),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        std::vector<std::string> calls;
        const PositionCopy c = TranslateSpo(text, kFramed, false, &calls);
        // Even an unusable text gives exactly one position update; it is the validity that tells
        // the receiver not to use it.
        EXPECT_EQ(calls, std::vector<std::string>{"Position"});
        EXPECT_FALSE(c.valid);
    }
}

TEST(KmallSensorTranslation, SpoSentenceIsTheTextAsItStandsWithCrLf)
{
    B::Spo spo;
    // The 00 is not this sentence's checksum, which would be 4B, and there is no line end. The
    // text has to come back with the 00 untouched and only CR and LF added.
    spo.positionText = "$GPGGA,1*00";
    const Bytes bytes = B::Build(spo);
    const Orv::Decode::Kongsberg::KMALL::SPODatagram datagram(bytes.data(), bytes.size());
    EXPECT_EQ(Position::SentenceText(datagram), "$GPGGA,1*00\r\n");
}

// ---- #SCL -----------------------------------------------------------------------------------

TEST(KmallSensorTranslation, SclClockTextStopsAtItsFirstNulAndBeforeTheTail)
{
    struct Case {
        std::string text;
        // The size the text field is filled up to; 0 leaves the field as long as the text, so
        // there may be no NUL to stop at.
        std::size_t padTo;
        std::string expected;
    };
    // The third text is built with its length of 7, since a plain literal would end at the NUL and
    // the DEF behind it would never reach the datagram.
    const std::vector<Case> cases = {
        {"$ZDA,120000.00,01,03,2024,,", 40, "$ZDA,120000.00,01,03,2024,,"},
        {"$ZDA,120000.00,01,03,2024,,", 0, "$ZDA,120000.00,01,03,2024,,"},
        {std::string("ABC\0DEF", 7), 0, "ABC"},
        {"", 8, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        B::Scl scl;
        scl.header.seconds = 1700000000;
        // 5000000 nanoseconds are the 5 ms in the expected 20.005.
        scl.header.nanoseconds = 5000000;
        scl.clockText = c.text;
        scl.clockTextBytes = c.padTo;
        // Unlike the position and the samples, the clock keeps the header's own time for both
        // values of the flag.
        for (const bool useMessageTime : {false, true}) {
            Translation t;
            int count = 0;
            // Starts as "x" because the expected name is empty, so an empty name must have come
            // from the decoder.
            std::string name = "x", text;
            bool valid = false;
            SYSTEMTIME time{};
            t.recorder.onTimetag = [&](ITimetagDecoder& d) {
                count = d.GetCount();
                name = d.GetName(0);
                valid = d.IsValid(0);
                time = d.GetTime();
                text = d.GetText();
            };
            t.Feed(B::Build(scl), kFramed, useMessageTime);
            EXPECT_EQ(t.recorder.calls, std::vector<std::string>{"Timetag"});
            EXPECT_EQ(count, 1);
            EXPECT_EQ(name, "");
            EXPECT_TRUE(valid);
            EXPECT_EQ(text, c.expected);
            EXPECT_TRUE(SameTime(time, CORVTimeToSystemTime(CORVTime(2023, 11, 14, 22, 13, 20.005))));
        }
    }
}

}  // namespace
