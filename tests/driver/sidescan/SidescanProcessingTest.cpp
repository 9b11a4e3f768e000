/*
 * Checks the sample operations, timing geometry and count limits of a side-scan channel, and the
 * line-level operations that run over several channels. The parameterised tests run once for each
 * storage kind: they build a channel with Channel(), call one operation after another on it, and
 * read the result back through Values(). Later expectations in a test therefore often depend on
 * the state that earlier calls left. Where the 16-bit array and the float container give different
 * results, the test branches on the parameter. The last test covers whole lines and picks its
 * storage itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "driver/sidescan/SidescanAmplitude.h"
#include "driver/sidescan/SidescanLine.h"

namespace {

// Every operation is checked on a channel with a sample array and on one
// whose samples live in a float container.
enum class Storage { Array, Container };

// Fills the storage directly, so sampleCount has to be set by hand to match. Array values are
// converted to 16-bit integers here, so callers pass whole numbers from 0 to 65535, and at most
// 65535 of them because the count is cast to 16 bits too.
std::unique_ptr<C6041SideScanChannelData> Channel(Storage storage, const std::vector<double>& values) {
    auto c = std::make_unique<C6041SideScanChannelData>();
    if (storage == Storage::Container) {
        std::vector<float> f(values.begin(), values.end());
        c->container = std::make_unique<C6041SidescanAmplitudeFloat>(f.data(), f.data() + f.size());
    } else {
        c->samples.assign(values.begin(), values.end());
    }
    c->sampleCount = static_cast<std::uint16_t>(values.size());
    return c;
}

// Walks the stored sample count, not the sampleCount field, so the result shows what the storage
// really holds even if the two disagree.
std::vector<double> Values(const C6041SideScanChannelData& c) {
    std::vector<double> v;
    for (std::size_t i = 0; i < c.GetStoredSampleCount(); ++i) v.push_back(c.GetSample(static_cast<int>(i)));
    return v;
}

class SidescanProcessing : public ::testing::TestWithParam<Storage> {};

INSTANTIATE_TEST_SUITE_P(BothStorages, SidescanProcessing, ::testing::Values(Storage::Array, Storage::Container),
                         [](const auto& info) { return info.param == Storage::Array ? "Array" : "Container"; });

TEST_P(SidescanProcessing, ScaleOffsetAndFill) {
    const bool array = GetParam() == Storage::Array;
    auto c = Channel(GetParam(), {40000, 100});
    EXPECT_EQ(c->ScaleSamples(2.0), 2u);
    // The array clips at 16 bits; the float container keeps the value.
    EXPECT_EQ(Values(*c), (std::vector<double>{array ? 65535.0 : 80000.0, 200}));
    // 3 * 0.5 is 1.5, which the array can only hold as a whole number. The expected 2 shows that
    // scaling rounds where a plain cast would give 1.
    c = Channel(GetParam(), {3});
    c->ScaleSamples(0.5);
    EXPECT_EQ(Values(*c)[0], array ? 2.0 : 1.5);
    // 150 - 200 is -50: the unsigned array stops at 0 instead of wrapping to a large value, while
    // the container keeps the negative number.
    c = Channel(GetParam(), {150, 500});
    EXPECT_EQ(c->OffsetSamples(-200), 2u);
    EXPECT_EQ(Values(*c), (std::vector<double>{array ? 0.0 : -50.0, 300}));
    c->FillSamples(7);
    EXPECT_EQ(Values(*c), (std::vector<double>{7, 7}));
    auto empty = Channel(GetParam(), {});
    EXPECT_EQ(empty->ScaleSamples(2.0), 0u);
}

// 1000 samples in 10000 microseconds give 100000 per second, so the 1000 microsecond delay is
// worth 100 samples. The slant range of 110 spans delay and samples together, 1100 steps of 0.1.
// Sample 0 ends step 101, at 10.1, and sample 999 ends step 1100, at 110.
TEST_P(SidescanProcessing, TimingAndRangeGeometry) {
    auto c = Channel(GetParam(), std::vector<double>(1000, 1.0));
    c->duration = 10000;
    c->startDelay = 1000;
    c->slantRange = 110.0f;
    EXPECT_DOUBLE_EQ(c->GetSampleRate(), 100000.0);
    EXPECT_EQ(c->GetDelaySampleCount(), 100);
    EXPECT_NEAR(c->GetSampleRange(999), 110.0, 1e-9);
    EXPECT_NEAR(c->GetSampleRange(0), 10.1, 1e-9);
    EXPECT_EQ(c->GetSampleRange(1000), 0.0);
    // 55 / 110 * 1100 is step 550, and taking off the 100 delay samples leaves 450.
    EXPECT_EQ(c->GetSampleIndex(55), 450);
    EXPECT_EQ(c->GetSampleIndex(1e9), 999) << "clipped to the last sample";
    EXPECT_EQ(c->GetSampleIndex(-5), 0);
    EXPECT_EQ(c->GetHorizontalRange(0, 20.0), 0.0) << "the height beyond the slant range";
    // Pythagoras with the slant range as hypotenuse: sqrt(110² - 66²) = sqrt(7744) = 88.
    EXPECT_NEAR(c->GetMaxHorizontalRange(66.0), 88.0, 1e-6);
    EXPECT_NEAR(c->GetHorizontalRangeAtFraction(1.0, 66.0), 88.0, 1e-6);
    // From here the divisors are zeroed one at a time. Each query must answer 0 instead of
    // dividing, and the order matters because the range checks above need both fields set.
    c->slantRange = 0.0f;
    EXPECT_EQ(c->GetSampleIndex(55), 0) << "no range to divide by";
    c->duration = 0;
    EXPECT_EQ(c->GetSampleRate(), 0.0);
    EXPECT_EQ(c->GetDelaySampleCount(), 0);
}

TEST_P(SidescanProcessing, FirstReturnAndStatistics) {
    auto c = Channel(GetParam(), {0, 0, 10, 100, 20});
    c->duration = 50;
    c->slantRange = 5.0f;  // sample i at range i + 1
    EXPECT_NEAR(c->FindFirstReturnRange(0, 4), 4.0, 1e-9) << "threshold 40: index 3";
    // A negative start and an empty span, where start equals end, both mean nothing was found,
    // reported as range 0.
    EXPECT_EQ(c->FindFirstReturnRange(-1, 4), 0.0);
    EXPECT_EQ(c->FindFirstReturnRange(4, 4), 0.0);
    // Starts at a value no sample has, so an index left unset would show.
    int index = -1;
    EXPECT_EQ(c->GetMaxSampleWithIndex(index, 0, 4), 100.0);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(c->GetMaxSample(0, 4), 100.0);
    // The bounds come in descending order and still select samples 2 to 4, whose minimum is 10.
    EXPECT_EQ(c->GetMinSample(4, 2), 10.0);
    if (GetParam() == Storage::Array) {
        EXPECT_EQ(c->GetMeanSample(1, 3), 36.0) << "integer mean of 0, 10, 100";
    } else {
        EXPECT_NEAR(c->GetMeanSample(1, 3), 5.0, 1e-9) << "the container's [1, 3): 0 and 10";
    }
}

TEST_P(SidescanProcessing, FillGapsAndExpandDelays) {
    C6041SideScanLine line;
    line.SetChannelCount(1, 0);
    auto* c = line.GetChannel(0);
    auto filled = Channel(GetParam(), {10, 2, 2, 40, 1, 1, 1, 1, 50});
    // FillGaps and ExpandDelays belong to the line, so the prepared channel is copied into the
    // line's own channel, and c then shows the outcome.
    c->CopyFrom(*filled);
    // The two samples below 5 between 10 and 40 are interpolated to 20 and 30. The run of four 1s
    // is longer than the limit of 3 and stays as it is.
    EXPECT_EQ(line.FillGaps(3, 5), 1);
    EXPECT_EQ(Values(*c), (std::vector<double>{10, 20, 30, 40, 1, 1, 1, 1, 50}));
    EXPECT_EQ(line.FillGaps(0, 5), 0);

    // Same timing as in the geometry test: the delay is worth 100 samples. Expanding puts 100
    // zeros in front, so the old first sample moves to index 100, and startDelay drops to 0 so
    // that the delay is not counted twice.
    auto delayed = Channel(GetParam(), std::vector<double>(1000, 9.0));
    delayed->duration = 10000;
    delayed->startDelay = 1000;
    c->CopyFrom(*delayed);
    line.ExpandDelays();
    ASSERT_EQ(c->GetStoredSampleCount(), 1100u);
    EXPECT_EQ(c->sampleCount, 1100);
    EXPECT_EQ(c->startDelay, 0u);
    EXPECT_EQ(c->GetSample(99), 0.0);
    EXPECT_EQ(c->GetSample(100), 9.0);

    // Never past the 16-bit count.
    auto near = Channel(GetParam(), std::vector<double>(65500, 1.0));
    near->duration = 655000;
    near->startDelay = 1000;  // 100 delay samples
    c->CopyFrom(*near);
    // 65500 + 100 would be 65600, so the result is held at 65535.
    line.ExpandDelays();
    EXPECT_EQ(c->sampleCount, 65535);
    EXPECT_EQ(c->GetStoredSampleCount(), 65535u);
}

TEST_P(SidescanProcessing, Resample) {
    auto c = Channel(GetParam(), std::vector<double>(1000, 5.0));
    EXPECT_EQ(c->Resample(1000), 1);
    EXPECT_EQ(c->GetStoredSampleCount(), 1000u);
    // Targets of 0 and above 65535 are refused with 0, while asking for the present count
    // succeeds.
    EXPECT_EQ(c->Resample(0), 0);
    EXPECT_EQ(c->Resample(70000), 0);
    EXPECT_EQ(c->Resample(300), 1);
    EXPECT_EQ(c->GetStoredSampleCount(), 300u);
    EXPECT_EQ(c->sampleCount, 300);

    auto two = Channel(GetParam(), {100, 200});
    ASSERT_EQ(two->Resample(4), 1);
    const std::vector<double> four = Values(*two);
    ASSERT_EQ(four.size(), 4u);
    EXPECT_EQ(four.front(), 100.0);
    EXPECT_EQ(four.back(), 200.0) << "the tail the walk does not reach is the last input, not 0";

    // The targets cover strong shrinking, growth just short of double, and growth by 2.5. A rising
    // ramp must stay non-decreasing, so a zero left inside the output or a step back would be
    // caught.
    for (const int target : {37, 1999, 2500, 9}) {
        std::vector<double> ramp(1000);
        std::iota(ramp.begin(), ramp.end(), 0.0);
        auto r = Channel(GetParam(), ramp);
        ASSERT_EQ(r->Resample(target), 1);
        const std::vector<double> out = Values(*r);
        ASSERT_EQ(out.size(), static_cast<std::size_t>(target));
        for (std::size_t i = 1; i < out.size(); ++i) ASSERT_GE(out[i], out[i - 1]) << target << " at " << i;
    }
}

TEST_P(SidescanProcessing, CountsKeepToSixteenBits) {
    auto c = Channel(GetParam(), std::vector<double>(10, 1.0));
    c->duration = 1000;
    c->slantRange = 10.0f;
    // The time per sample stays at 100 microseconds, so doubling the count doubles both duration
    // and slant range. Asking for the same count again returns 0 because nothing changes.
    EXPECT_EQ(c->SetSampleCountKeepInterval(20), 1);
    EXPECT_EQ(c->duration, 2000u);
    EXPECT_FLOAT_EQ(c->slantRange, 20.0f);
    EXPECT_EQ(c->SetSampleCountKeepInterval(20), 0);
    EXPECT_EQ(c->SetSampleCountKeepInterval(70000), 1);
    EXPECT_EQ(c->sampleCount, 65535);
    EXPECT_EQ(c->GetStoredSampleCount(), 65535u);

    EXPECT_EQ(c->SetTiming(100000, 0.0, -1.0, 1500), 1500) << "a rate of 0 and a negative delay";
    EXPECT_EQ(c->sampleCount, 65535);
    EXPECT_EQ(c->GetStoredSampleCount(), 65535u);
    EXPECT_EQ(c->duration, 0u);
    EXPECT_EQ(c->startDelay, 0u);
    // 1000 samples at 100000 per second last 10000 microseconds, and 0.001 s of delay is 1000. The
    // slant range is half the sound path, since the pulse travels out and back: 0.011 s * 1500 / 2
    // = 8.25.
    c->SetTiming(1000, 100000.0, 0.001, 1500);
    EXPECT_EQ(c->duration, 10000u);
    EXPECT_EQ(c->startDelay, 1000u);
    EXPECT_NEAR(c->slantRange, (10000 + 1000) * 1e-6 * 1500 * 0.5, 1e-4);
    c->SetTiming(10, 1e-300, 1e300, 1500);
    EXPECT_EQ(c->duration, 4294967295u) << "clamped into the field";
}

TEST(SidescanProcessingLine, CountsReverseAndRanges) {
    C6041SideScanLine line;
    line.SetChannelCount(2, 0);
    line.GetChannel(0)->SetSampleCount(100);
    line.GetChannel(1)->SetSampleCount(40);
    EXPECT_EQ(line.GetTotalSampleCount(), 140u);
    EXPECT_EQ(line.GetMaxSampleCount(), 100u);
    // The shorter channel grows to the longest one's count, 40 to 100. The line without channels
    // below has nothing to equalise and returns 0.
    EXPECT_EQ(line.EqualiseSampleCounts(), 1);
    EXPECT_EQ(line.GetChannel(1)->GetStoredSampleCount(), 100u);
    EXPECT_EQ(line.SetAllSampleCounts(0), 0);
    EXPECT_EQ(line.SetAllSampleCounts(50), 1);
    EXPECT_EQ(line.GetTotalSampleCount(), 100u);
    EXPECT_EQ(line.ResampleChannels(25), 1);
    EXPECT_EQ(line.ResampleChannels(0), 0);
    line.soundVelocity = 1500;
    line.GetChannel(0)->slantRange = 100.0f;
    // The factor applies to the sound velocity as well as to the ranges: 1500 * 1.01 = 1515.
    line.ScaleRanges(1.01);
    EXPECT_EQ(line.soundVelocity, 1515);
    EXPECT_FLOAT_EQ(line.GetChannel(0)->slantRange, 101.0f);
    C6041SideScanLine none;
    EXPECT_EQ(none.EqualiseSampleCounts(), 0);
    EXPECT_EQ(none.FindFirstReturnRange(true, 10.0), 0.0);

    auto c = Channel(Storage::Array, {1, 2, 3});
    // The secondary samples must turn round together with the main array, or the two would no
    // longer match index by index.
    c->hasSecondary = 1;
    c->secondarySamples = {-1, -2, -3};
    EXPECT_EQ(c->Reverse(), 1);
    EXPECT_EQ(Values(*c), (std::vector<double>{3, 2, 1}));
    EXPECT_EQ(c->secondarySamples, (std::vector<std::int16_t>{-3, -2, -1}));
    EXPECT_EQ(c->reversed, 1);
    auto f = Channel(Storage::Container, {1, 2, 3});
    f->Reverse();
    EXPECT_EQ(Values(*f), (std::vector<double>{3, 2, 1}));
    EXPECT_EQ(f->reversed, 0) << "a container reverses alone";

    // First return over both channels: the mean of the two.
    C6041SideScanLine two;
    two.SetChannelCount(2, 0);
    for (std::size_t i = 0; i < 2; ++i) {
        auto* ch = two.GetChannel(i);
        ch->samples = i == 0 ? std::vector<std::uint16_t>{0, 0, 100, 0, 0} : std::vector<std::uint16_t>{0, 100, 0, 0, 0};
        ch->sampleCount = 5;
        ch->duration = 50;
        ch->slantRange = 5.0f;
    }
    // Sample i lies at range i + 1, so the peaks at index 2 and index 1 are at 3 and 2, mean 2.5.
    // With false the result is 3, the first channel's own value.
    EXPECT_NEAR(two.FindFirstReturnRange(true, 0.0), 2.5, 1e-9);
    EXPECT_NEAR(two.FindFirstReturnRange(false, 0.0), 3.0, 1e-9);
}

}  // namespace
