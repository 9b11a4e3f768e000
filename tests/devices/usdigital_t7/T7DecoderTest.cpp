// CT7Decoder against the in-process scripted library: which units it keeps,
// what a reading makes valid, and the library calls in order.

#include "devices/usdigital_t7/T7Decoder.h"
#include "platform/T7Script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace Orv::Platform;

namespace {

constexpr std::uint8_t kPort = 3;

// Only the second varies between readings, so it tells which reading a time came from. The year
// must not be 0, because a year of 0 stands for no time.
SYSTEMTIME Time(std::uint16_t second) {
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 12;
    t.wDay = 15;
    t.wSecond = second;
    return t;
}

// Drops the arguments, for tests that care only about the order of the calls.
std::vector<std::int32_t> Ordinals(const std::vector<T7Call>& calls) {
    std::vector<std::int32_t> o;
    for (const T7Call& c : calls) o.push_back(c.ordinal);
    return o;
}

// The four supported rates count down from 4 to 1 as they get faster. Every other rate tried here,
// 0 included, gives code 0.
TEST(T7DecoderTest, BaudRatesGiveTheirCodes) {
    const std::pair<std::uint32_t, std::int32_t> cases[] = {
        {9600, 4}, {19200, 3}, {38400, 2}, {57600, 1}, {4800, 0}, {115200, 0}, {0, 0}};
    for (const auto& [rate, code] : cases) EXPECT_EQ(CT7Decoder::BaudCode(rate), code) << rate;
}

// The accepted addresses are 1 to 100, and 126 and 127. The check has to be made on the wide
// value: cut to one byte, 300 would become 44 and 382 would become 126, both of which would pass.
TEST(T7DecoderTest, OnlyValidUnitAddressesAreAddedAndOpened) {
    const std::pair<std::int64_t, bool> cases[] = {{1, true},    {100, true},  {126, true},  {127, true},
                                                   {0, false},   {101, false}, {125, false}, {128, false},
                                                   {300, false}, {382, false}, {999999999, false}, {-3, false}};
    for (const auto& [unit, valid] : cases) {
        ScriptedT7Library library;
        CT7Decoder decoder(library);
        decoder.AddSensor(kPort, 9600, 7, unit, 50, CT7Decoder::kModePitch);
        EXPECT_EQ(decoder.Units().size(), valid ? 1u : 0u) << unit;
        EXPECT_EQ(decoder.Channels().size(), valid ? 1u : 0u) << unit;
        // A refused address leaves no trace: no unit, no channel and no library call.
        if (!valid) {
            EXPECT_TRUE(library.Calls().empty()) << unit;
            continue;
        }
        // Opened at once: InitT7 with the baud code, then SetTimeOut.
        ASSERT_EQ(library.Calls().size(), 2u) << unit;
        // The opening calls carry the port with unit 0, so they concern the port and not a single
        // unit. The 4 is the code for 9600 baud.
        EXPECT_EQ(library.Calls()[0], (T7Call{kT7InitT7, kPort, 0, 4, 0.0}));
        EXPECT_EQ(library.Calls()[1], (T7Call{kT7SetTimeOut, kPort, 0, 50, 0.0}));
        const T7SensorEntry& e = decoder.Units().begin()->second;
        EXPECT_TRUE(e.open);
        EXPECT_EQ(e.unitAddress, unit);
        EXPECT_EQ(e.definition, 7);
        EXPECT_EQ(e.mode, CT7Decoder::kModePitch);
    }
}

// Both limits are excluded, so 359.9 passes and 360.0 does not. NaN has to fail as well, although
// it compares false with every limit; a check written as "reject if too large" would let it
// through.
TEST(T7DecoderTest, AnglesStrictlyWithinAFullTurnAreValid) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::pair<double, bool> cases[] = {{359.9, true}, {-359.9, true}, {0.0, true},     {360.0, false},
                                             {-360.0, false}, {720.5, false}, {nan, false}};
    for (const auto& [angle, valid] : cases) {
        T7Script script;
        // The script's second figure, 0.25, ends up in the unit's entry. It is not taken for an
        // accuracy: the standard deviation stays 0.
        script.SetUnit(kPort, 3, angle, 0.25);
        ScriptedT7Library library(script);
        CT7Decoder decoder(library);
        decoder.AddSensor(kPort, 9600, 7, 3, 50, CT7Decoder::kModePitch);
        EXPECT_EQ(decoder.Decode(Time(5)), valid) << angle;
        EXPECT_EQ(decoder.HasPitch(0), valid) << angle;
        EXPECT_EQ(decoder.IsValid(0), valid) << angle;
        EXPECT_FALSE(decoder.HasRoll(0));
        if (valid) {
            EXPECT_DOUBLE_EQ(decoder.GetPitch(0), angle);
            EXPECT_DOUBLE_EQ(decoder.Units().at(3).second, 0.25);
            EXPECT_EQ(decoder.GetTime(0).wSecond, 5);
        } else {
            EXPECT_EQ(decoder.GetTime(0).wYear, 0) << "no valid entry, no time";
        }
        EXPECT_EQ(decoder.GetPitchStdDev(0), 0.0);
    }
}

// Channels are made per definition number and units per address, so two units with definition 12
// fill the pitch and the roll of one channel, whose name is that number as text.
TEST(T7DecoderTest, PitchAndRollUnitsOfOneDefinitionShareItsChannel) {
    T7Script script;
    script.SetUnit(kPort, 3, 1.5);
    script.SetUnit(kPort, 4, -2.5);
    ScriptedT7Library library(script);
    CT7Decoder decoder(library);
    decoder.AddSensor(kPort, 19200, 12, 3, 50, CT7Decoder::kModePitch);
    decoder.AddSensor(kPort, 19200, 12, 4, 50, CT7Decoder::kModeRoll);
    ASSERT_EQ(decoder.GetCount(), 1);
    EXPECT_EQ(decoder.GetName(0), "12");
    ASSERT_TRUE(decoder.Decode(Time(1)));
    EXPECT_DOUBLE_EQ(decoder.GetPitch(0), 1.5);
    EXPECT_DOUBLE_EQ(decoder.GetRoll(0), -2.5);
    EXPECT_EQ(decoder.GetRollStdDev(0), 0.0);
    EXPECT_FALSE(decoder.HasHeave(0));
    // An index past the last channel is allowed and gives an empty name and no validity.
    EXPECT_EQ(decoder.GetName(1), "");
    EXPECT_FALSE(decoder.IsValid(1));
}

// Unit 5 has a single entry, which keeps definition 1. The second call finds the address taken and
// adds only channel 2, so the unit isn't opened again and its angle isn't shared.
TEST(T7DecoderTest, TheFirstDefinitionNamingAUnitDecidesItAndTheSecondOnlyAddsItsChannel) {
    T7Script script;
    script.SetUnit(kPort, 5, 3.0);
    ScriptedT7Library library(script);
    CT7Decoder decoder(library);
    decoder.AddSensor(kPort, 9600, 1, 5, 50, CT7Decoder::kModePitch);
    decoder.AddSensor(kPort, 9600, 2, 5, 50, CT7Decoder::kModePitch);
    EXPECT_EQ(decoder.Channels(), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(decoder.Units().size(), 1u);
    EXPECT_EQ(library.Calls().size(), 2u) << "opened once";
    ASSERT_TRUE(decoder.Decode(Time(1)));
    EXPECT_TRUE(decoder.IsValid(0));
    EXPECT_FALSE(decoder.IsValid(1)) << "the second channel never finds a valid entry";
    EXPECT_FALSE(decoder.HasPitch(1));
}

TEST(T7DecoderTest, AnOpenThatFailsIsTriedAgainAtTheNextReadingAndSetTimeOutFollowsTheFirstSuccess) {
    T7Script script;
    script.SetUnit(kPort, 3, 1.0);
    // The failure is declared for unit 0 because InitT7 is called with that unit. The first two
    // opens return status 5: one inside AddSensor and one at the first Decode. The third open, at
    // the second Decode, succeeds and is followed by SetTimeOut and the read.
    script.FailFirst(kPort, 0, kT7InitT7, 2, 5);
    ScriptedT7Library library(script);
    CT7Decoder decoder(library);
    decoder.AddSensor(kPort, 9600, 7, 3, 50, CT7Decoder::kModePitch);
    EXPECT_FALSE(decoder.Units().at(3).open);
    EXPECT_EQ(decoder.Units().at(3).status, 5);
    EXPECT_FALSE(decoder.Decode(Time(1))) << "second open fails: the unit is skipped";
    EXPECT_TRUE(decoder.Decode(Time(2)));
    EXPECT_EQ(Ordinals(library.Calls()),
              (std::vector<std::int32_t>{kT7InitT7, kT7InitT7, kT7InitT7, kT7SetTimeOut, kT7ReadAngle}));
    // Open now: the next reading only reads.
    library.ClearCalls();
    EXPECT_TRUE(decoder.Decode(Time(3)));
    EXPECT_EQ(Ordinals(library.Calls()), (std::vector<std::int32_t>{kT7ReadAngle}));
}

// Decode succeeds as soon as one unit gives a valid angle. The failed unit keeps the library's
// status 6 in its entry, so the cause can still be looked up.
TEST(T7DecoderTest, AUnitWhoseReadsFailGivesNoAngleWhileTheOtherGoesOn) {
    T7Script script;
    script.SetUnit(kPort, 3, 1.0);
    script.SetUnit(kPort, 4, 2.0);
    script.SetStatus(kPort, 4, kT7ReadAngle, 6);
    ScriptedT7Library library(script);
    CT7Decoder decoder(library);
    decoder.AddSensor(kPort, 9600, 7, 3, 50, CT7Decoder::kModePitch);
    decoder.AddSensor(kPort, 9600, 7, 4, 50, CT7Decoder::kModeRoll);
    EXPECT_TRUE(decoder.Decode(Time(1)));
    EXPECT_TRUE(decoder.HasPitch(0));
    EXPECT_FALSE(decoder.HasRoll(0));
    EXPECT_EQ(decoder.Units().at(4).status, 6);
    // Reads go in ascending address order.
    std::vector<std::int32_t> reads;
    for (const T7Call& c : library.Calls())
        if (c.ordinal == kT7ReadAngle) reads.push_back(c.unit);
    EXPECT_EQ(reads, (std::vector<std::int32_t>{3, 4}));
}

TEST(T7DecoderTest, AFailedDecodeKeepsTheTimeAndResetClosesAndDiscardsTheUnits) {
    // Opening still works without a declared unit, as the two closes after Reset show; only the
    // reads fail.
    T7Script script;  // no unit declared: every read fails
    ScriptedT7Library library(script);
    CT7Decoder decoder(library);
    decoder.AddSensor(kPort, 9600, 7, 3, 50, CT7Decoder::kModePitch);
    decoder.AddSensor(kPort, 9600, 7, 4, 50, CT7Decoder::kModeRoll);
    EXPECT_FALSE(decoder.Decode(Time(9)));
    // The time stamp belongs to the attempt and is kept even though nothing was decoded, unlike
    // GetTime, which needs a valid entry.
    EXPECT_EQ(decoder.GetTimeStamp().wSecond, 9);
    EXPECT_FALSE(decoder.IsDecoded());
    library.ClearCalls();
    decoder.Reset();
    EXPECT_TRUE(decoder.Units().empty());
    // There is one close per unit. The two look alike because the call carries the port and unit
    // 0, not the unit's address.
    EXPECT_EQ(library.Calls(), (std::vector<T7Call>{{kT7Close, kPort, 0, 0, 0.0}, {kT7Close, kPort, 0, 0, 0.0}}));
    // With the units gone there is nothing left to ask, so a query reports failure until sensors
    // are added again.
    EXPECT_FALSE(decoder.Query());
}

}  // namespace
