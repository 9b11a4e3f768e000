/*
 * Builds #MRZ and #MWC datagrams in memory, feeds them through a Translation and checks the
 * multibeam and raw-data updates that come out. The recorder's callbacks copy what the decoder
 * offers while the call runs, and the assertions compare those values with ones worked out again
 * from the built structure. Error lines are read back from the Translation that took the feed; it
 * also carries the error counts from ping to ping, so two routes can be compared only with a
 * Translation each. Two tests hand bytes straight to the parser, to see what changes when they are
 * not the current datagram's.
 */
#include "devices/kmall/translation/Decoders.h"
#include "driver/channels/MultibeamChannel.h"
#include "tests/devices/kmall/translation/TranslationTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>

namespace {

using namespace KmallTranslationTest;
namespace B = Orv::Tools::KmallBuilder;
using KmallTest::Bytes;

// Lies months away from the 2023 header times set further down, so a result shows which of the two
// clocks it came from. The half second has an exact binary value.
const CORVTime kFramed(2024, 3, 1, 12, 0, 0.5);

// The common ping of these tests: 256 main soundings followed by 2 extra detections, spread over
// three sectors. The per-beam checks look the sector up as b % 3, so the number of sectors here
// and that expression have to change together.
B::Mrz Ping258()
{
    B::Mrz mrz;
    mrz.common.pingCounter = 4321;
    mrz.soundSpeedAtTxDepth = 1498.5f;
    mrz.sectors = {{0, 0, 1, 0.001f, -2.5f}, {1, 0, 2, 0.002f, 0.0f}, {2, 0, 3, 0.003f, 2.5f}};
    // The fraction tells truncation from rounding: 12345.9 must become 12345, not 12346.
    mrz.seabedImageSampleRate = 12345.9f;
    mrz.soundings = B::MakeSoundings(258, 2, 3);
    mrz.numExtraDetections = 2;
    mrz.numExtraDetectionClasses = 2;
    // The quality clamp table, a rejected sounding, extra detections of a
    // class whose range counts and of one whose range does not.
    mrz.soundings[0].qualityFactor = 0.5f;
    // 2.5 * 128 = 320 lies above what a byte holds and the -1.0 below lies under zero, so these
    // two reach both ends of the clamp; 0.5 and 1.0 scale to 64 and 128 without it.
    mrz.soundings[1].qualityFactor = 2.5f;
    mrz.soundings[2].qualityFactor = -1.0f;
    mrz.soundings[3].qualityFactor = 1.0f;
    mrz.soundings[4].detectionType = 2;
    mrz.soundings[256].detectionClass = 3;
    mrz.soundings[257].detectionClass = 100;
    return mrz;
}

TEST(KmallMultibeamTranslation, PingOf256MainSoundingsAndTwoExtraDetections)
{
    const B::Mrz built = Ping258();
    const Bytes bytes = B::Build(built);
    Translation t;
    MultibeamCopy ping;
    // Copied while the callback runs, so the assertions after Feed do not lean on the decoder
    // still being there.
    t.recorder.onMultibeam = [&](IMultibeamDecoderExtended& d) { ping = Copy(d); };
    t.Feed(bytes, kFramed);

    // One #MRZ causes both calls, the multibeam update before the raw one. The comparison is of
    // the whole list, so an additional call or another order fails too.
    ASSERT_EQ(t.recorder.calls, (std::vector<std::string>{"Multibeam", "RawData"}));
    EXPECT_TRUE(t.Errors().empty());
    EXPECT_EQ(ping.count, 1);
    EXPECT_EQ(ping.name, "1");
    EXPECT_EQ(ping.beamCount, 258);
    EXPECT_EQ(ping.flags, 0x20);
    EXPECT_EQ(ping.pingNumber, 4321);
    EXPECT_EQ(ping.sampleRate, 12345);  // 12345.9 Hz truncated
    EXPECT_EQ(ping.kind, 0);
    EXPECT_DOUBLE_EQ(ping.soundVelocity, 1498.5);
    // Fatal on purpose: the loop and the fixed indices up to 256 below read from this vector.
    ASSERT_EQ(ping.beams.size(), 258u);

    for (std::size_t b = 0; b < ping.beams.size(); ++b) {
        SCOPED_TRACE(b);
        const Beam& beam = ping.beams[b];
        const B::MrzSounding& s = built.soundings[b];
        const B::MrzSector& sector = built.sectors[b % 3];
        EXPECT_EQ(beam.soundingIndex, static_cast<std::int32_t>(b));
        EXPECT_DOUBLE_EQ(beam.transmitDelay, static_cast<double>(sector.sectorTransmitDelay));
        EXPECT_DOUBLE_EQ(beam.tilt, static_cast<double>(sector.tiltAngleReTx));
        // The angle changes its sign on the way through. The float is widened to double without
        // loss, so both sides start from the same number.
        EXPECT_DOUBLE_EQ(beam.beamAngle, -static_cast<double>(s.beamAngleReRx));
        EXPECT_DOUBLE_EQ(beam.reflectivity, static_cast<double>(s.reflectivity1));
        EXPECT_EQ(beam.subArray, sector.txSubArray);
        EXPECT_EQ(beam.extra, b >= 256 ? 1 : 0);
        const bool noRange = b == 4 || b == 257;  // rejected; extra detection of class 100
        // The range is in samples of the one-way path: half the two-way time multiplied by the
        // truncated rate. A travel time of 0.2 s would give 0.2 * 0.5 * 12345 = 1234.5; using
        // 12345.9 here would miss.
        EXPECT_DOUBLE_EQ(beam.range, noRange ? 0.0 : static_cast<double>(s.twoWayTravelTime) * 0.5 * 12345.0);
        // The formula has no clamp, so it cannot serve for the first four soundings with their
        // hand-set factors; those are compared with fixed numbers after the loop.
        if (b >= 4) {
            EXPECT_EQ(beam.quality, static_cast<int>(static_cast<double>(s.qualityFactor) * 128.0));
        }
    }
    EXPECT_EQ(ping.beams[0].quality, 64);   // 0.5
    EXPECT_EQ(ping.beams[1].quality, 255);  // 2.5
    EXPECT_EQ(ping.beams[2].quality, 0);    // -1.0
    EXPECT_EQ(ping.beams[3].quality, 128);  // 1.0
    EXPECT_GT(ping.beams[4].quality, 0);  // the rejected sounding keeps its other values
    // Extra detection 256 has class 3 and keeps its range, unlike its neighbour 257 of class 100.
    EXPECT_GT(ping.beams[256].range, 0.0);
}

// The class decides about the range only for type 1; type 0 with class 50 is ranged without
// complaint, and type 2 has no range. For type 1 the table steps over the edges: up to 6 ranged, 7
// to 99 no range and an error, 100 to 107 no range but silent, 108 an error again.
TEST(KmallMultibeamTranslation, RangeByDetectionTypeAndClass)
{
    struct Case {
        std::uint8_t type;
        std::uint8_t detectionClass;
        bool ranged;
        // True where exactly one error line is expected; a missing range alone is no error, as
        // classes 100 and 107 show.
        bool error;
    };
    const std::vector<Case> cases = {
        {0, 0, true, false},   {0, 50, true, false},  {2, 0, false, false},  {1, 0, true, false},
        {1, 3, true, false},   {1, 6, true, false},   {1, 7, false, true},   {1, 50, false, true},
        {1, 99, false, true},  {1, 100, false, false}, {1, 107, false, false}, {1, 108, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " class " << int(c.detectionClass));
        B::Mrz mrz;
        mrz.common.pingCounter = 77;
        mrz.seabedImageSampleRate = 20000.0f;
        mrz.soundings = B::MakeSoundings(1);
        // Differs from the beam's position 0, so the error line has to take its number from the
        // sounding itself.
        mrz.soundings[0].soundingIndex = 9;
        mrz.soundings[0].detectionType = c.type;
        mrz.soundings[0].detectionClass = c.detectionClass;
        // 0.25 s * 0.5 * 20000 Hz = 2500 samples, with no rounding in any step.
        mrz.soundings[0].twoWayTravelTime = 0.25f;
        mrz.soundings[0].qualityFactor = 0.5f;
        Translation t;
        MultibeamCopy ping;
        t.recorder.onMultibeam = [&](IMultibeamDecoderExtended& d) { ping = Copy(d); };
        t.Feed(B::Build(mrz), kFramed);
        ASSERT_EQ(ping.beams.size(), 1u);
        EXPECT_DOUBLE_EQ(ping.beams[0].range, c.ranged ? 2500.0 : 0.0);
        // Being an extra detection follows from the type alone, also when the class is one that
        // raises an error.
        EXPECT_EQ(ping.beams[0].extra, c.type == 1 ? 1 : 0);
        EXPECT_EQ(ping.beams[0].quality, 64);
        EXPECT_EQ(ping.beams[0].soundingIndex, 9);
        const auto errors = t.Errors();
        ASSERT_EQ(errors.size(), c.error ? 1u : 0u);
        if (c.error) {
            // The blanks on both sides make this match the number 9 standing alone, not a digit
            // within a longer number.
            EXPECT_NE(errors[0].find(" 9 "), std::string::npos) << errors[0];
            EXPECT_NE(errors[0].find("ping number 77"), std::string::npos) << errors[0];
            EXPECT_NE(errors[0].find(std::to_string(c.detectionClass)), std::string::npos) << errors[0];
        }
    }
}

// Two ways for a beam to be unreadable: an index past the soundings and a sector the ping lacks.
// In both cases the outputs must keep the -77 and 77 they held before the call, and one error line
// must come of each.
TEST(KmallMultibeamTranslation, BeamOutsideThePingOrItsSectorsWritesNothing)
{
    B::Mrz mrz;
    mrz.common.pingCounter = 12;
    mrz.sectors.resize(2);
    mrz.soundings = B::MakeSoundings(3);
    // Position 1 carries index 41, and the sector error names 41, whereas the out-of-bounds error
    // names the index that was asked for.
    mrz.soundings[1].soundingIndex = 41;
    mrz.soundings[1].txSectorNumber = 2;  // only sectors 0 and 1 exist
    Translation t;
    std::vector<Beam> beams(2);
    t.recorder.onMultibeam = [&](IMultibeamDecoderExtended& d) {
        Beam& e = beams[0];
        // Three soundings have the indices 0 to 2, so 3 is the first one out of bounds.
        d.GetBeamEx(0, 3, e.soundingIndex, e.transmitDelay, e.range, e.tilt, e.beamAngle, e.reflectivity, e.quality,
                    e.extra, e.subArray);
        Beam& f = beams[1];
        d.GetBeamEx(0, 1, f.soundingIndex, f.transmitDelay, f.range, f.tilt, f.beamAngle, f.reflectivity, f.quality,
                    f.extra, f.subArray);
    };
    t.Feed(B::Build(mrz), kFramed);
    for (const Beam& e : beams) {
        EXPECT_EQ(e.soundingIndex, -77);
        EXPECT_EQ(e.range, -77.0);
        EXPECT_EQ(e.quality, 77);
        EXPECT_EQ(e.subArray, 77);
    }
    const auto errors = t.Errors();
    ASSERT_EQ(errors.size(), 2u);
    // The first line has some text before a colon, so only its tail is looked for; the second line
    // is compared whole.
    EXPECT_NE(errors[0].find(":"), std::string::npos);
    EXPECT_NE(errors[0].find(
                  " requested beam index (3) is out of bounds for MRZ message with ping number 12 which has 3 soundings"),
              std::string::npos)
        << errors[0];
    EXPECT_EQ(errors[1], "Beam 41 in MRZ with ping number 12 has tx sector number 2 while the sector count is only 2");
}

// Hostile pings whose every beam names a sector they lack: the errors of a
// kind are counted over the pings, not written once a beam.
TEST(KmallMultibeamTranslation, BeamErrorsOfManyPingsAreCountedByKind)
{
    B::Mrz mrz;
    mrz.common.pingCounter = 12;
    mrz.sectors.resize(1);
    mrz.soundings = B::MakeSoundings(60);
    // With a single sector only number 0 exists, so each of the 60 beams fails in the same way.
    for (auto& s : mrz.soundings) s.txSectorNumber = 5;
    const Bytes bytes = B::Build(mrz);
    Translation t;
    int read = 0;
    t.recorder.onMultibeam = [&](IMultibeamDecoderExtended& d) {
        for (int b = 0; b < d.GetBeamCount(0); ++b) {
            std::int32_t v44 = 0;
            double v0 = 0, v8 = 0, v16 = 0, v24 = 0, v32 = 0;
            std::uint8_t v40 = 0, v43 = 0, v42 = 0;
            d.GetBeamEx(0, b, v44, v0, v8, v16, v24, v32, v40, v43, v42);
            ++read;
        }
    };
    // All pings go through one Translation, because the count has to run on across them: 20 pings
    // of 60 beams make 1200 errors, which passes 1, 10, 100 and 1000 but not 10000.
    for (int ping = 0; ping < 20; ++ping) t.Feed(bytes, kFramed);
    EXPECT_EQ(read, 1200);
    const auto errors = t.Errors();
    ASSERT_EQ(errors.size(), 4u);  // the 1st, 10th, 100th and 1000th
    // The first occurrence is written without a count; the count in brackets begins with the
    // tenth.
    EXPECT_EQ(errors[0].find("(1"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("while the sector count is only 1 (10 times)"), std::string::npos) << errors[1];
    EXPECT_NE(errors[3].find(" (1000 times)"), std::string::npos) << errors[3];
}

// The channel reads a ping through the batch: it must give every entry,
// and every error line, that GetBeamEx beam by beam into zeroed entries
// gives, also for beams past the soundings, of missing sectors and of
// unexpected classes.
TEST(KmallMultibeamTranslation, BeamBatchMatchesBeamByBeam)
{
    B::Mrz sectorless = Ping258();
    // Sector 9 of three, and below it a class 50 on an extra detection: one beam for each of the
    // two kinds of error a sounding can raise.
    sectorless.soundings[7].txSectorNumber = 9;
    sectorless.soundings[256].detectionClass = 50;
    // More sectors than the batch keeps a table of, one beam past them.
    B::Mrz manySectors = Ping258();
    manySectors.sectors.resize(40);
    for (std::size_t n = 0; n < manySectors.sectors.size(); ++n)
        manySectors.sectors[n] = {static_cast<std::uint8_t>(n), 0, static_cast<std::uint8_t>(n % 4),
                                  0.0005f * static_cast<float>(n), -10.0f + 0.5f * static_cast<float>(n)};
    // b % 41 runs from 0 to 40 while the sectors end at 39, so beams 40, 81, 122 and so on name
    // the first sector that does not exist.
    for (std::size_t b = 0; b < manySectors.soundings.size(); ++b)
        manySectors.soundings[b].txSectorNumber = static_cast<std::uint8_t>(b % 41);
    // Travel times and a sample rate that no sounder sends: the ranges'
    // not-a-number, infinities and extremes as they fall.
    B::Mrz oddRanges = Ping258();
    // The largest float below 2 to the power of 32, so the rate still fits 32 unsigned bits and
    // the ranges grow as large as they can.
    oddRanges.seabedImageSampleRate = 4294967040.0f;
    // 3.4e38 * 0.5 * 4294967040 is about 7.3e47, which a double holds and a float does not, so
    // arithmetic of lower precision would show. The tiny values and the negative zero show lost
    // subnormals and a lost sign.
    const float oddTimes[] = {std::nanf(""), INFINITY, -INFINITY, 3.4e38f, -1e-45f, 1e-45f, -0.0f};
    // Fills soundings 10 to 16, clear of the ones Ping258 has already set to special values.
    for (std::size_t k = 0; k < std::size(oddTimes); ++k) oddRanges.soundings[10 + k].twoWayTravelTime = oddTimes[k];
    std::vector<B::Mrz> pings = {Ping258(), sectorless, manySectors, oddRanges};
    // Pings of no sounding, of one, of 16 and 17 (a bad sector and class
    // near the end of those), a full ping, and each with entries longer
    // than the fields read.
    for (const std::size_t soundings : {0, 1, 16, 17, 512}) {
        B::Mrz m = Ping258();
        m.soundings = B::MakeSoundings(soundings, 0, 3);
        m.numExtraDetections = 0;
        // Also keeps the index soundings - 2 from wrapping around for pings of 0 or 1 soundings.
        if (soundings >= 16) {
            m.soundings[soundings - 1].txSectorNumber = 5;
            m.soundings[soundings - 2].detectionType = 1;
            m.soundings[soundings - 2].detectionClass = 120;
        }
        pings.push_back(m);
        // The same ping once more with only the entry length changed, so a reader that steps by
        // its own structure's size instead of the length in the datagram would go astray from the
        // second sounding on.
        m.bytesPerSounding = 200;
        pings.push_back(m);
    }
    for (std::size_t k = 0; k < pings.size(); ++k) {
        SCOPED_TRACE(k);
        const Bytes bytes = B::Build(pings[k]);
        const int count = static_cast<int>(pings[k].soundings.size()) + 4;  // four past the soundings
        std::vector<MultibeamBeam> single(count, MultibeamBeam{});
        std::vector<MultibeamBeam> batch(count);
        // A byte the batch leaves alone keeps 0x5a and differs from the zeroed entry of the other
        // route.
        for (MultibeamBeam& e : batch) std::memset(&e, 0x5a, sizeof e);  // the batch writes every byte
        std::vector<std::string> singleErrors;
        {
            // Each route has its own Translation; with a shared one the second would go on with
            // the first one's error counts and write other lines.
            Translation one;
            one.recorder.onMultibeam = [&](IMultibeamDecoderExtended& d) {
                for (int b = 0; b < count; ++b) {
                    MultibeamBeam& e = single[static_cast<std::size_t>(b)];
                    d.GetBeamEx(0, b, e.v44, e.v0, e.v8, e.v16, e.v24, e.v32, e.v40, e.v43, e.v42);
                }
            };
            one.Feed(bytes, kFramed);
            singleErrors = one.Errors();
        }
        Translation all;
        bool batched = false;
        all.recorder.onMultibeam = [&](IMultibeamDecoderExtended& d) { batched = d.GetBeamsEx(0, batch.data(), count); };
        all.Feed(bytes, kFramed);
        ASSERT_TRUE(batched);
        // Bytes are compared, not values: two equal not-a-numbers would fail as doubles, and 0.0
        // would pass for -0.0.
        for (int b = 0; b < count; ++b)
            EXPECT_EQ(std::memcmp(&single[static_cast<std::size_t>(b)], &batch[static_cast<std::size_t>(b)],
                                  sizeof(MultibeamBeam)),
                      0)
                << "beam " << b;
        EXPECT_EQ(all.Errors(), singleErrors);
        EXPECT_FALSE(singleErrors.empty());  // the beams past the soundings at least
    }
}

// Values out of range are treated in two ways: a sample rate that is negative, too large or not a
// number becomes 0, while a quality is clamped to the nearer end, so 1e30 gives 255. Not a number
// gives 0 for both.
TEST(KmallMultibeamTranslation, PingValuesOfOddSampleRates)
{
    EXPECT_EQ(SampleRateValue(12345.9), 12345u);
    EXPECT_EQ(SampleRateValue(0.0), 0u);
    EXPECT_EQ(SampleRateValue(-5.0), 0u);
    EXPECT_EQ(SampleRateValue(1e12), 0u);
    EXPECT_EQ(SampleRateValue(std::nan("")), 0u);
    EXPECT_EQ(QualityFromFactor(0.5), 64);
    EXPECT_EQ(QualityFromFactor(2.5), 255);
    EXPECT_EQ(QualityFromFactor(-1.0), 0);
    EXPECT_EQ(QualityFromFactor(1.9921875), 255);  // exactly 255
    EXPECT_EQ(QualityFromFactor(std::nan("")), 0);
    EXPECT_EQ(QualityFromFactor(1e30), 255);
}

TEST(KmallMultibeamTranslation, RawMrzOnTwoChannelsAndTheSecondTransducer)
{
    B::Mrz mrz;
    mrz.header.echoSounderId = 2040;
    mrz.common.pingCounter = 99;
    // The transducer index counts from 0 and the name from 1, so index 1 must come out as "2" for
    // the ping and for both raw channels.
    mrz.common.rxTransducerIndex = 1;
    mrz.soundSpeedAtTxDepth = 1490.25f;
    mrz.soundings = B::MakeSoundings(4, 1);
    mrz.numExtraDetections = 1;
    const Bytes bytes = B::Build(mrz);

    // The flag needs an id equal to the name "2": it may stand at any place in the list, as after
    // "x", but "2 " with a trailing blank does not match.
    for (const auto& [ids, flagged] : std::vector<std::pair<std::vector<std::string>, bool>>{
             {{}, false}, {{"1"}, false}, {{"x", "2"}, true}, {{"2 "}, false}}) {
        Translation t;
        t.translator.SetRawSlotIds(ids);
        RawCopy raw;
        std::string name;
        t.recorder.onMultibeam = [&](IMultibeamDecoderExtended& d) { name = d.GetName(0); };
        t.recorder.onRawData = [&](IRawDataDecoder& d) { raw = Copy(d); };
        t.Feed(bytes, kFramed);
        EXPECT_EQ(name, "2");
        ASSERT_EQ(raw.count, 2);
        EXPECT_TRUE(raw.hasPing);
        EXPECT_TRUE(raw.hasValue1);
        EXPECT_FALSE(raw.hasValue2);
        EXPECT_FALSE(raw.flag80);
        for (int ch = 0; ch < 2; ++ch) {
            const RawChannel& c = raw.channels[static_cast<std::size_t>(ch)];
            EXPECT_EQ(c.name, "2");
            EXPECT_TRUE(c.valid);
            EXPECT_EQ(c.kind, ch == 0 ? 2 : 1);
            EXPECT_EQ(c.manufacturer, 2);
            EXPECT_EQ(c.device, 2040);
            EXPECT_EQ(c.packetType, 10214);
            EXPECT_EQ(c.pingNumber, 99);
            EXPECT_DOUBLE_EQ(c.value1, 1490.25);
            EXPECT_EQ(c.value2, 0.0);
            EXPECT_EQ(c.data, bytes);
            // Both channels carry the same bytes, and only the first of them gets the flag.
            EXPECT_EQ(c.flag100, ch == 0 && flagged);
        }
    }
}

TEST(KmallMultibeamTranslation, RawWaterColumn)
{
    B::Mwc mwc;
    mwc.header.echoSounderId = 712;
    mwc.common.pingCounter = 5;
    mwc.common.rxTransducerIndex = 0;
    mwc.sampleFrequency = 21000.5f;
    mwc.soundVelocity = 1480.75f;
    mwc.beams = B::MakeBeams(3, 10);
    const Bytes bytes = B::Build(mwc);
    Translation t;
    // The id matches the channel's name, yet flag100 must stay false: a water column packet is not
    // flagged the way the first #MRZ channel is.
    t.translator.SetRawSlotIds({"1"});
    RawCopy raw;
    t.recorder.onRawData = [&](IRawDataDecoder& d) { raw = Copy(d); };
    t.Feed(bytes, kFramed);
    ASSERT_EQ(t.recorder.calls, std::vector<std::string>{"RawData"});
    ASSERT_EQ(raw.count, 1);
    EXPECT_TRUE(raw.hasPing && raw.hasValue1 && raw.hasValue2);
    EXPECT_FALSE(raw.flag80);
    const RawChannel& c = raw.channels[0];
    EXPECT_EQ(c.name, "1");
    EXPECT_EQ(c.kind, 3);
    EXPECT_EQ(c.manufacturer, 2);
    EXPECT_EQ(c.device, 712);
    EXPECT_EQ(c.packetType, 10215);
    EXPECT_EQ(c.pingNumber, 5);
    EXPECT_DOUBLE_EQ(c.value1, 1480.75);
    // The frequency keeps its half hertz here, whereas the multibeam ping truncates its sample
    // rate.
    EXPECT_DOUBLE_EQ(c.value2, 21000.5);
    EXPECT_EQ(c.data, bytes);
    EXPECT_FALSE(c.flag100);
}

// The raw packets of #MRZ and #MWC name the current datagram as the owner
// of their bytes (the raw channels then hold them instead of copying), but
// only when they view that datagram's bytes.
TEST(KmallMultibeamTranslation, RawPacketsNameTheCurrentDatagramAsTheOwnerOfTheirBytes)
{
    B::Mrz mrz;
    mrz.soundings = B::MakeSoundings(2);
    B::Mwc mwc;
    mwc.beams = B::MakeBeams(2, 4);
    for (const Bytes& bytes : {B::Build(mrz), B::Build(mwc)}) {
        Translation t;
        std::vector<std::shared_ptr<const void>> owners;
        std::vector<const std::uint8_t*> data;
        t.recorder.onRawData = [&](IRawDataDecoder& d) {
            for (int i = 0; i < d.GetCount(); ++i) {
                owners.push_back(d.GetDataOwner(i));
                data.push_back(d.GetData(i));
            }
        };
        t.Feed(bytes, kFramed);
        // Without this the loops over the owners would pass on an empty list.
        ASSERT_FALSE(owners.empty());
        const auto& current = t.translator.GetCurrentDatagram();
        for (std::size_t i = 0; i < owners.size(); ++i) {
            EXPECT_EQ(owners[i], current);
            EXPECT_EQ(data[i], current->bytes.data());
        }

        // Other bytes than the current datagram's: nothing owns them.
        owners.clear();
        // Same content at another address. The parser is called directly, so the translator's
        // current datagram stays the one fed before, and ownership has to be decided by where the
        // bytes lie, not by what they hold.
        const Bytes copy = bytes;
        t.translator.GetParser().Parse(copy.data(), copy.size());
        ASSERT_FALSE(owners.empty());
        for (const auto& owner : owners) EXPECT_EQ(owner, nullptr);
    }
}

// Framing time unless the handler asks for the datagram's own time.
TEST(KmallMultibeamTranslation, TimesFollowTheUseMessageTimeFlag)
{
    B::Mrz mrz;
    mrz.header.seconds = 1700000000;  // 2023-11-14 22:13:20
    mrz.header.nanoseconds = 250000000;
    mrz.soundings = B::MakeSoundings(2);
    B::Mwc mwc;
    mwc.header.seconds = 1700000000;
    mwc.header.nanoseconds = 250000000;
    const SYSTEMTIME framed = CORVTimeToSystemTime(kFramed);
    const SYSTEMTIME own = CORVTimeToSystemTime(CORVTime(2023, 11, 14, 22, 13, 20.25));
    // The nanoseconds of the headers are a quarter second, hence the 20.25 in the expected own
    // time.
    for (const bool useMessageTime : {false, true}) {
        SCOPED_TRACE(useMessageTime);
        Translation t;
        std::vector<SYSTEMTIME> times;
        t.recorder.onMultibeam = [&](IMultibeamDecoderExtended& d) { times.push_back(d.GetTime(0)); };
        t.recorder.onRawData = [&](IRawDataDecoder& d) {
            for (int i = 0; i < d.GetCount(); ++i) times.push_back(d.GetTime(i));
        };
        t.Feed(B::Build(mrz), kFramed, useMessageTime);
        t.Feed(B::Build(mwc), kFramed, useMessageTime);
        // The #MRZ gives one multibeam time and two raw channel times, the #MWC one raw channel
        // time.
        ASSERT_EQ(times.size(), 4u);
        for (const SYSTEMTIME& time : times) EXPECT_TRUE(SameTime(time, useMessageTime ? own : framed));
    }
}

TEST(KmallMultibeamTranslation, NoCurrentDatagramGivesNoFramingTime)
{
    B::Mrz mrz;
    mrz.soundings = B::MakeSoundings(1);
    const Bytes bytes = B::Build(mrz);
    Translation t;
    SYSTEMTIME time{};
    // Starts from a year that is not zero, so the zero checked below must have come from the
    // decoder.
    time.wYear = 1;
    t.recorder.onMultibeam = [&](IMultibeamDecoderExtended& d) { time = d.GetTime(0); };
    t.translator.GetParser().Parse(bytes.data(), bytes.size());
    EXPECT_EQ(time.wYear, 0);
    EXPECT_EQ(time.wMonth, 0);
}

}  // namespace
