/*
 * Checks how the beams of a CMBEImage become side-scan samples for port (side 0) and starboard
 * (side 1). AddBeam fills an image by hand, a channel builds its samples from it by slant
 * stacking, ground range or beam sequence, and Samples reads them back for comparison.
 * C6041SideScanLine runs such a build for both sides under a method number and is also taken
 * through a byte record and back. The geometry tests instead feed raw ping bytes, made by
 * PingHeader and PutBeam, into an image whose beams already exist. Sample rate and sound velocity
 * must be set on the image before a build, because duration and slant range are derived from them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "driver/sidescan/BeamImage.h"
#include "driver/sidescan/SidescanLine.h"

namespace {

void AddBeam(CMBEImage& image, float angle, float position, int reference, std::vector<std::uint16_t> samples,
             int reversed = 0, int number = 0) {
    auto beam = std::make_unique<CBeamImage>();
    beam->beamAngle = angle;
    beam->detectionPosition = position;
    beam->referenceSample = reference;
    beam->reversed = reversed;
    beam->beamNumber = number;
    // Has to be read before the move on the next line, which leaves the vector without its
    // samples.
    beam->sampleCount = static_cast<int>(samples.size());
    beam->samples = std::move(samples);
    image.beams.push_back(std::move(beam));
}

template <typename T>
void Put(std::vector<std::uint8_t>& bytes, std::size_t offset, T value) {
    // The type of value decides how many bytes are written, so callers pass fixed-width types. The
    // vector must already reach offset + sizeof value, as nothing is resized here. Copying bytes
    // also avoids a misaligned store.
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// A ping record as block 55 lays it out: the 128-byte header and 48-byte beams.
std::vector<std::uint8_t> PingHeader(std::int32_t pingNumber, std::uint32_t sampleRate, double soundVelocity,
                                     std::uint32_t beamCount) {
    // The last field, the beam count at 124, ends exactly at byte 128.
    std::vector<std::uint8_t> ping(128, 0);
    Put(ping, 32, soundVelocity);
    Put(ping, 116, sampleRate);
    Put(ping, 120, pingNumber);
    Put(ping, 124, beamCount);
    return ping;
}

void PutBeam(std::vector<std::uint8_t>& records, double position, double value, double angle, std::uint32_t number) {
    // The old size is the start of the new record, so it must be taken before the resize. Bytes
    // that are not set below stay 0.
    const std::size_t at = records.size();
    records.resize(at + 48, 0);
    Put(records, at + 8, position);
    Put(records, at + 16, value);
    Put(records, at + 24, angle);
    Put(records, at + 44, number);
}

std::vector<double> Samples(const C6041SideScanChannelData& c) {
    std::vector<double> v;
    // Goes by the stored samples, not by the sampleCount field, so a test can compare the two
    // separately.
    for (std::size_t i = 0; i < c.GetStoredSampleCount(); ++i) v.push_back(c.GetSample(static_cast<int>(i)));
    return v;
}

}  // namespace

TEST(BeamImage, AmplitudeExtentsAndInterpolation) {
    CMBEImage image;
    image.SetAmplitudeScale(0, 100, 0, 4095);
    EXPECT_NEAR(image.GetAmplitude(4095), 100.0, 1e-9);
    EXPECT_NEAR(image.GetAmplitude(0), 0.0, 1e-12);
    // Equal output limits would give a scale of 0 / 10 = 0; the scale becomes 1 instead.
    image.SetAmplitudeScale(5, 5, 0, 10);
    EXPECT_EQ(image.amplitudeScale, 1.0);
    image.amplitudeMode = 2;
    // Mode 2 measures against 65535, so full scale is 0 dB and a raw 0, counted as 1, is about
    // -96.3 dB. Mode 1 measures against 4095 and gives about -72.2 dB for the same input.
    EXPECT_NEAR(image.GetAmplitude(65535), 0.0, 1e-12);
    EXPECT_NEAR(image.GetAmplitude(0), 20 * std::log10(1.0 / 65535), 1e-12);
    image.amplitudeMode = 1;
    EXPECT_NEAR(image.GetAmplitude(0), 20 * std::log10(1.0 / 4095), 1e-12) << "a 0 counts as 1 in both decibel modes";
    EXPECT_FALSE(std::isinf(image.GetAmplitude(0)));

    // Starting at 9 shows that the extents are written even when the image has no beams.
    double a = 9, b = 9, c = 9, d = 9;
    image.GetBeamExtents(a, b, c, d);
    EXPECT_EQ(a + b + c + d, 0.0);
    EXPECT_FALSE(image.HasBeamGeometry());
    // Position 0 marks a beam without a detection. Beams 2 and 3 lie between 10 at beam 1 and 40
    // at beam 4, so they get 20 and 30, and their angles go from 0 to 2 and 3.
    for (const float p : {0.0f, 10.0f, 0.0f, 0.0f, 40.0f}) AddBeam(image, p / 10, p, 0, {});
    image.InterpolateMissingBeams();
    std::vector<float> positions, angles;
    for (const auto& beam : image.beams) positions.push_back(beam->detectionPosition), angles.push_back(beam->beamAngle);
    EXPECT_EQ(positions, (std::vector<float>{0, 10, 20, 30, 40}));
    EXPECT_EQ(angles, (std::vector<float>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(image.HasBeamGeometry());
    EXPECT_EQ(image.SetBeamCount(-1), 0);
    EXPECT_EQ(image.SetBeamCount(2), 1);
    EXPECT_EQ(image.GetBeamCount(), 2u);

    CMBEImage other;
    other.sampleRate = 0.0;  // unknown: positions are kept
    AddBeam(other, 0, 7.0f, 0, {1});
    image.sampleRate = 500;
    image.AppendBeams(other);
    EXPECT_EQ(image.beams.back()->detectionPosition, 7.0f);
    // Positions count samples, so they are rescaled to the rate of the receiving image: 7 * 500 /
    // 250 = 14.
    other.sampleRate = 250;
    image.AppendBeams(other);
    EXPECT_EQ(image.beams.back()->detectionPosition, 14.0f);
    CBeamImage beam;
    EXPECT_EQ(beam.SetSamples(-1, nullptr), 0);
    // A null source with a valid count still makes room for three samples, while a negative count
    // is refused with 0.
    EXPECT_EQ(beam.SetSamples(3, nullptr), 1);
    EXPECT_EQ(beam.samples.size(), 3u);
    EXPECT_EQ(beam.sampleCount, 0) << "the count field stays";
}

TEST(BeamImage, SlantStackingAndSides) {
    CMBEImage image;
    image.sampleRate = 1000;
    image.soundVelocity = 1500;
    // Sample k lands at 2 * position + k - reference, here 200 + k - 2. The five samples take
    // indices 198 to 202, which makes the channel 203 long with zeros in front.
    AddBeam(image, -30, 100.0f, 2, {1, 2, 3, 4, 5});
    C6041SideScanChannelData port;
    EXPECT_EQ(port.BuildSlantFromImage(0, &image), 0);
    const std::vector<double> s = Samples(port);
    ASSERT_EQ(s.size(), 203u);
    for (int i = 0; i < 198; ++i) ASSERT_EQ(s[i], 0.0) << i;
    EXPECT_EQ(std::vector<double>(s.begin() + 198, s.end()), (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_EQ(port.sampleCount, 203);
    // 203 samples at 1000 per second last 0.203 s, held as 203000 microseconds. The slant range
    // uses half the sound velocity, as the sound travels out and back: 0.203 * 750 = 152.25.
    EXPECT_EQ(port.duration, 203000u);
    EXPECT_NEAR(port.slantRange, 203.0 / 1000 * 750, 1e-3);

    // Without angles, the middle beam feeds both sides.
    CMBEImage flat;
    flat.sampleRate = 1000;
    flat.soundVelocity = 1500;
    // Each beam has its own value and its own index, 20 for beam 0 up to 100 for beam 4, so a
    // value found at its index tells which beam fed the channel.
    for (int b = 0; b < 5; ++b) AddBeam(flat, 0, 10.0f * (b + 1), 0, {static_cast<std::uint16_t>(b + 1)});
    C6041SideScanChannelData left, right;
    left.BuildSlantFromImage(0, &flat);
    right.BuildSlantFromImage(1, &flat);
    std::vector<int> leftBeams, rightBeams;
    for (int b = 0; b < 5; ++b) {
        if (left.GetSample(20 * (b + 1)) == b + 1) leftBeams.push_back(b);
        if (right.GetSample(20 * (b + 1)) == b + 1) rightBeams.push_back(b);
    }
    EXPECT_EQ(leftBeams, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(rightBeams, (std::vector<int>{2, 3, 4}));

    C6041SideScanChannelData untouched;
    untouched.SetSampleCount(3);
    // A successful build returns 0 too, so the return value cannot show that nothing was done; the
    // three samples set beforehand can.
    EXPECT_EQ(untouched.BuildSlantFromImage(2, &image), 0);
    EXPECT_EQ(untouched.BuildSlantFromImage(0, nullptr), 0);
    EXPECT_EQ(untouched.GetStoredSampleCount(), 3u) << "no change for another side or no image";
}

TEST(BeamImage, GroundRangeAndSequenceAgainstHandWorkedValues) {
    CMBEImage image;
    image.sampleRate = 1000;
    image.soundVelocity = 1500;
    // Angles of 90 degrees keep |sin| exact, so the indices can be worked out by hand.
    AddBeam(image, -90, 50.0f, 0, {10, 20});      // k + 100 + 0.5: indices 100, 101
    AddBeam(image, 0, 5.0f, 0, {0, 30});           // sin 0: index 0; the 0 is skipped
    AddBeam(image, 90, 20.0f, 1, {5, 7, 9}, 1);   // reversed, o = 1 - k: indices 41, 40, 39
    AddBeam(image, 90, 20.0f, 0, {11});            // index 40 again: the mean (7 + 11) / 2
    C6041SideScanChannelData port, starboard;
    port.BuildGroundRangeFromImage(0, &image);
    starboard.BuildGroundRangeFromImage(1, &image);
    // The highest index used is 101, hence 102 entries. The beam at angle 0 goes to port alone,
    // and its 30 lands at index 0 because the sine is 0.
    std::vector<double> expectedPort(102, 0.0);
    expectedPort[0] = 30;
    expectedPort[100] = 10;
    expectedPort[101] = 20;
    EXPECT_EQ(Samples(port), expectedPort);
    // Index 41 holds 5 and index 39 holds 9, as the reversed beam runs downwards. Index 40 was hit
    // twice and holds the mean of 7 and 11, which is also 9.
    std::vector<double> expectedStarboard(42, 0.0);
    expectedStarboard[39] = 9;
    expectedStarboard[40] = 9;
    expectedStarboard[41] = 5;
    EXPECT_EQ(Samples(starboard), expectedStarboard);
    EXPECT_EQ(starboard.channelNumber, 1);

    CMBEImage sequence;
    sequence.sampleRate = 1000;
    sequence.soundVelocity = 1500;
    AddBeam(sequence, 0, 1, 0, {1, 2});
    AddBeam(sequence, 0, 1, 0, {3, 4});
    AddBeam(sequence, 0, 1, 0, {5, 6});
    sequence.beams[2]->sampleCount = 40;  // the count promises more than the array holds
    C6041SideScanChannelData a, b;
    a.BuildFromBeamSequence(0, &sequence);
    b.BuildFromBeamSequence(1, &sequence);
    // Both sides start at the middle beam and work outwards: port takes beams 1 and 0, starboard
    // beams 1 and 2. Samples within a beam keep their order. Beam 2 gives just its two stored
    // samples despite its count of 40.
    EXPECT_EQ(Samples(a), (std::vector<double>{3, 4, 1, 2}));
    EXPECT_EQ(Samples(b), (std::vector<double>{3, 4, 5, 6}));
    EXPECT_EQ(a.sampleCount, 4);

    for (const int method : {0, 1, 2}) {
        C6041SideScanLine line;
        ASSERT_EQ(line.BuildFromImage(&image, method), 1);
        EXPECT_EQ(line.GetChannelCount(), 2u);
        EXPECT_EQ(line.GetFlag2(), method != 0) << method;
        EXPECT_EQ(line.soundVelocity, 1500);
        // The buffer is sized by the line itself, and a full write returns that same size. Reading
        // it back must restore samples and duration for each method.
        std::vector<std::uint8_t> record(line.GetRecordSize());
        ASSERT_EQ(line.WriteRecord(record), record.size());
        C6041SideScanLine back;
        ASSERT_EQ(back.ReadRecord(record), 1);
        for (std::size_t c = 0; c < 2; ++c) {
            EXPECT_EQ(Samples(*back.GetChannel(c)), Samples(*line.GetChannel(c))) << method << " " << c;
            EXPECT_EQ(back.GetChannel(c)->duration, line.GetChannel(c)->duration);
        }
    }
    C6041SideScanLine line;
    EXPECT_EQ(line.BuildFromImage(nullptr, 0), 0);
}

// Which side a beam feeds: slant stacking takes beams up to 5 degrees past
// nadir into both sides, ground range splits at 0.
TEST(BeamImage, TheSidesABeamFeedsByItsAngle) {
    // The pairs around 5 degrees fix the limits as inclusive: 5.0 still feeds port in slant
    // stacking and 5.5 does not, with the mirror image for starboard. In ground range an angle of
    // exactly 0 belongs to port.
    const struct {
        float angle;
        bool slantPort, slantStarboard, groundPort, groundStarboard;
    } cases[] = {
        {-30.0f, true, false, true, false}, {-5.5f, true, false, true, false}, {-5.0f, true, true, true, false},
        {-3.0f, true, true, true, false},   {0.0f, true, true, true, false},   {3.0f, true, true, false, true},
        {5.0f, true, true, false, true},    {5.5f, false, true, false, true},  {30.0f, false, true, false, true},
    };
    // Gaps are filled with 0 and the beam under test carries a 7, so one nonzero sample proves
    // that the beam reached this side.
    const auto fed = [](const C6041SideScanChannelData& c) {
        for (const double v : Samples(c))
            if (v != 0.0) return true;
        return false;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        CMBEImage image;
        image.sampleRate = 1000;
        image.soundVelocity = 1500;
        // Matters most in the 0.0 case, where the other beam has no angle either: an image without
        // angles would have its sides picked by beam index.
        AddBeam(image, -60, 0.0f, 0, {1});  // no detection: skipped, yet the image has angles
        AddBeam(image, c.angle, 100.0f, 0, {7});
        C6041SideScanChannelData slantPort, slantStarboard, groundPort, groundStarboard;
        slantPort.BuildSlantFromImage(0, &image);
        slantStarboard.BuildSlantFromImage(1, &image);
        groundPort.BuildGroundRangeFromImage(0, &image);
        groundStarboard.BuildGroundRangeFromImage(1, &image);
        EXPECT_EQ(fed(slantPort), c.slantPort);
        EXPECT_EQ(fed(slantStarboard), c.slantStarboard);
        EXPECT_EQ(fed(groundPort), c.groundPort);
        EXPECT_EQ(fed(groundStarboard), c.groundStarboard);
    }
}

// Ground-range indices are rounded to the nearest: 100.6 gives 101, 120.4 gives 120.
TEST(BeamImage, GroundRangeIndicesRoundToTheNearest) {
    CMBEImage image;
    image.sampleRate = 1000;
    image.soundVelocity = 1500;
    AddBeam(image, 90, 50.3f, 0, {7});
    AddBeam(image, 90, 60.2f, 0, {9});
    AddBeam(image, -90, 50.3f, 0, {5});
    C6041SideScanChannelData port, starboard;
    starboard.BuildGroundRangeFromImage(1, &image);
    port.BuildGroundRangeFromImage(0, &image);
    // The two values test rounding in both directions: cutting off would turn 100.6 into 100, and
    // rounding up would turn 120.4 into 121. The length is the highest index plus one.
    std::vector<double> expected(121, 0.0);
    expected[101] = 7;
    expected[120] = 9;
    EXPECT_EQ(Samples(starboard), expected);
    std::vector<double> expectedPort(102, 0.0);
    expectedPort[101] = 5;
    EXPECT_EQ(Samples(port), expectedPort);
}

TEST(BeamImage, GeometryFromAPing) {
    const auto makeImage = [] {
        auto image = std::make_unique<CMBEImage>();
        image->pingNumber = 42;
        image->sampleRate = 2000;
        // The beams are numbered 10 to 12, so a beam number can never pass for an index.
        for (int n = 10; n <= 12; ++n) AddBeam(*image, 0, 0, 0, {}, 0, n);
        return image;
    };
    // The equal-count path and the beam-number path give the same angles.
    std::vector<std::uint8_t> inOrder;
    PutBeam(inOrder, 10, 1.5, -40, 10);
    PutBeam(inOrder, 11, 2.5, 0, 11);
    PutBeam(inOrder, 12, 3.5, 40, 12);
    auto byIndex = makeImage();
    ASSERT_TRUE(byIndex->SetBeamGeometryFromPing(PingHeader(42, 1000, 1480, 3), inOrder, 2.0));
    std::vector<std::uint8_t> shuffled;
    PutBeam(shuffled, 12, 3.5, 40, 12);
    PutBeam(shuffled, 10, 1.5, -40, 10);
    PutBeam(shuffled, 11, 2.5, 0, 11);
    // Number 99 matches no beam. It also makes four records for three beams, which rules out
    // pairing by index and forces the lookup by number.
    PutBeam(shuffled, 99, 9, 9, 99);
    auto byNumber = makeImage();
    ASSERT_TRUE(byNumber->SetBeamGeometryFromPing(PingHeader(42, 1000, 1480, 4), shuffled, 2.0));
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(byIndex->beams[i]->beamAngle, byNumber->beams[i]->beamAngle) << i;
        EXPECT_EQ(byIndex->beams[i]->detectionPosition, byNumber->beams[i]->detectionPosition);
        EXPECT_EQ(byIndex->beams[i]->beamValue, byNumber->beams[i]->beamValue);
    }
    // The last argument is subtracted from the angle: -40 - 2 = -42.
    EXPECT_EQ(byIndex->beams[0]->beamAngle, -42.0f);
    EXPECT_EQ(byIndex->beams[0]->detectionPosition, 20.0f) << "scaled by 2000 / 1000";
    EXPECT_EQ(byIndex->soundVelocity, 1480);

    auto other = makeImage();
    // A ping is refused when its number is not the image's 42, when its rate of 0 would be the
    // divisor of the scaling, or when its header is shorter than 128 bytes. The sound velocity
    // staying at 0 shows that a refusal leaves it alone.
    EXPECT_FALSE(other->SetBeamGeometryFromPing(PingHeader(43, 1000, 1480, 3), inOrder, 0.0));
    EXPECT_FALSE(other->SetBeamGeometryFromPing(PingHeader(42, 0, 1480, 3), inOrder, 0.0)) << "no sample rate";
    EXPECT_EQ(other->soundVelocity, 0.0) << "unchanged";
    EXPECT_FALSE(other->SetBeamGeometryFromPing(std::vector<std::uint8_t>(100, 0), inOrder, 0.0));
    // A count far beyond the records given: only those are read (ASan).
    std::vector<std::uint8_t> two(inOrder.begin(), inOrder.begin() + 96);
    auto few = makeImage();
    EXPECT_TRUE(few->SetBeamGeometryFromPing(PingHeader(42, 1000, 1480, 1000000), two, 0.0));
    // The two records are numbers 10 and 11, so beam 1 gets 11 * 2000 / 1000 = 22. Number 12 has
    // no record and its beam stays at 0.
    EXPECT_EQ(few->beams[1]->detectionPosition, 22.0f);
    EXPECT_EQ(few->beams[2]->detectionPosition, 0.0f);

    CMBEImage geometry;
    geometry.soundVelocity = 1500;
    geometry.sampleRate = 3000;
    for (int n = 1; n <= 2; ++n) AddBeam(geometry, 0, 0, 0, {}, 0, n);
    const float angles[] = {-10, 10}, ranges[] = {5, 7};
    const std::uint32_t numbers[] = {2, 1};
    geometry.SetBeamGeometry(angles, ranges, numbers, 2);
    // A range becomes a position as range * rate / velocity, so 7 * 3000 / 1500 = 14. The numbers
    // are swapped on purpose: pairing by number would give this beam 5 and a position of 10.
    EXPECT_EQ(geometry.beams[1]->detectionPosition, 14.0f) << "by index when the counts agree";
    const float one[] = {4}, oneRange[] = {3};
    const std::uint32_t oneNumber[] = {2};
    geometry.SetBeamGeometry(one, oneRange, oneNumber, 1);
    EXPECT_EQ(geometry.beams[1]->beamAngle, 4.0f);
    // One entry for two beams is matched by number. Beam 0 held 10 after the first call and finds
    // no match now, so its position is reset to 0 instead of keeping the old value.
    EXPECT_EQ(geometry.beams[0]->detectionPosition, 0.0f);
}

TEST(BeamImage, HostileValuesRunClean) {
    CMBEImage image;
    image.sampleRate = 0;  // a rate of 0
    image.soundVelocity = 1500;
    // Converting NaN or 1e30 to an integer is undefined in C++, so such positions have to be
    // caught before the cast. The large references instead drive the sample offset to about minus
    // two billion, far below index 0.
    AddBeam(image, -10, std::numeric_limits<float>::quiet_NaN(), 0, {1, 2, 3});
    AddBeam(image, -10, 1e30f, 0, {1, 2, 3});
    AddBeam(image, -10, 10.0f, 2000000000, {1, 2, 3});
    AddBeam(image, -10, 10.0f, -2000000000, {1, 2, 3}, 1);
    AddBeam(image, 10, 1e30f, 0, {1, 2, 3});
    for (const int method : {0, 1, 2}) {
        C6041SideScanLine line;
        ASSERT_EQ(line.BuildFromImage(&image, method), 1);
        for (std::size_t c = 0; c < 2; ++c) {
            EXPECT_EQ(line.GetChannel(c)->duration, 0u) << "no rate, no duration";
            EXPECT_EQ(line.GetChannel(c)->slantRange, 0.0f);
        }
    }
    C6041SideScanChannelData c;
    // Negative timing values count as unknown and give a duration and a rate of 0. A NaN passed to
    // GetSampleIndex likewise ends at index 0.
    c.SetTiming(100, -5.0, -3.0, 1500);
    EXPECT_EQ(c.duration, 0u);
    EXPECT_EQ(c.GetSampleRate(), 0.0);
    EXPECT_EQ(c.GetSampleIndex(std::numeric_limits<double>::quiet_NaN()), 0);
}
