/*
 * Checks the containers that hold side-scan amplitudes and the interpolation used with them. Most
 * tests build a float container with MakeFloat, change it in place and read it back as doubles
 * through GetValue. UnsignedAmplitude opens the same arithmetic for 32-bit unsigned samples, where
 * truncation and wrap-around show. The payload tests write a container as a type byte followed by
 * its samples and rebuild it through CreateSamplesContainer. There a bad payload gives null, while
 * the unsigned kind throws.
 */
#include "driver/sidescan/InterpolateMap.h"
#include "driver/sidescan/SidescanAmplitude.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace {

// Passes a half-open pointer range. The container needs its own copy of the samples, because v
// does not outlive the call.
C6041SidescanAmplitudeFloat MakeFloat(std::vector<float> v) { return {v.data(), v.data() + v.size()}; }

// The unsigned kind cannot be created through its own class; its arithmetic
// is reached through the generic container.
class UnsignedAmplitude : public C6041SidescanAmplitude<std::uint32_t> {
public:
    // Forwards a pointer range as MakeFloat does. Clone below gives null, so this class does not
    // suit code that needs a copy.
    explicit UnsignedAmplitude(std::vector<std::uint32_t> v) : C6041SidescanAmplitude(v.data(), v.data() + v.size()) {}
    std::unique_ptr<SamplesContainer> Clone() const override { return nullptr; }
    int GetTypeCode() const override { return 1; }
};

TEST(SidescanAmplitude, SerializedSizeAndOutOfRangeValues) {
    auto empty = MakeFloat({});
    // One type byte plus four bytes per sample: 1 for an empty container, 4001 for a thousand
    // samples. The raw data leaves out the type byte.
    EXPECT_EQ(empty.GetSerializedSize(), 1u);
    EXPECT_EQ(empty.GetValue(0), 0.0);
    auto five = MakeFloat({1, 2, 3, 4, 5});
    EXPECT_EQ(five.GetValue(4), 5.0);
    EXPECT_EQ(five.GetValue(5), 0.0);
    five.SetValue(5, 9.0);  // ignored, never written past the end
    EXPECT_EQ(five.GetSize(), 5u);
    auto thousand = MakeFloat(std::vector<float>(1000, 1.0f));
    EXPECT_EQ(thousand.GetSerializedSize(), 4001u);
    EXPECT_EQ(thousand.GetRawData().size(), 4000u);
    EXPECT_EQ(thousand.GetBytesPerSample(), 4);
    EXPECT_EQ(thousand.GetTypeCode(), 2);
}

TEST(SidescanAmplitude, RangeRule) {
    // 0..9 with the maximum placed at 7.
    auto c = MakeFloat({0, 1, 2, 3, 4, 5, 6, 90, 8, 9});
    // The two arguments are put in order as lo and hi. A hi of 0 means the whole container, equal
    // values mean that one sample, and otherwise the range runs from lo up to but not including
    // hi, cut at the end. So (0, 0) does not select sample 0 alone.
    struct Case {
        std::size_t first, second;
        double max, min, mean;
    };
    const Case cases[] = {
        {0, 0, 90, 0, (45.0 - 7 + 90) / 10},  // hi 0: whole container
        {3, 3, 3, 3, 3},                      // one sample
        {2, 5, 4, 2, 3},                      // 2, 3, 4
        {5, 2, 4, 2, 3},                      // order of the arguments does not matter
        {8, 10, 9, 8, 8.5},                   // hi past the end: lo to the end
        {8, 99, 9, 8, 8.5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.first << "," << k.second);
        EXPECT_EQ(c.GetMax(k.first, k.second), k.max);
        EXPECT_EQ(c.GetMin(k.first, k.second), k.min);
        EXPECT_DOUBLE_EQ(c.GetMean(k.first, k.second), k.mean);
    }
    // 123 is no valid index, so reading 7 afterwards proves that it was written. For the range (4,
    // 4) the index is 4, counted from the start of the container and not of the range.
    std::size_t index = 123;
    EXPECT_EQ(c.GetMaxWithIndex(index, 0, 0), 90.0);
    EXPECT_EQ(index, 7u);
    EXPECT_EQ(c.GetMaxWithIndex(index, 4, 4), 4.0);
    EXPECT_EQ(index, 4u);
    // Start past the end: empty.
    EXPECT_EQ(c.GetMin(20, 30), static_cast<double>(FLT_MAX));
    // An empty range leaves the minimum at its starting value, FLT_MAX, and gives a mean of 0
    // instead of dividing by 0.
    EXPECT_EQ(c.GetMean(20, 30), 0.0);
}

TEST(SidescanAmplitude, MaxOfNegativeFloatsIsZeroAndLeavesTheIndex) {
    auto c = MakeFloat({-3, -1, -2});
    std::size_t index = 77;
    // The search starts from 0 and takes larger values, so with -3, -1 and -2 nothing replaces the
    // 0 and the index is never set.
    EXPECT_EQ(c.GetMaxWithIndex(index, 0, 0), 0.0);
    EXPECT_EQ(index, 77u);
    EXPECT_EQ(c.GetMin(0, 0), -3.0);
}

TEST(SidescanAmplitude, FloatScaleAndOffsetSaturate) {
    auto c = MakeFloat({2e38f, 1.5f});
    // 2e38 * 2 = 4e38 is beyond FLT_MAX, about 3.4e38, and is held there instead of turning into
    // infinity. The offset below does the same with 3e38 + 1e38.
    c.Scale(2.0);
    EXPECT_EQ(c.GetValue(0), static_cast<double>(FLT_MAX));
    EXPECT_EQ(c.GetValue(1), 3.0);
    auto d = MakeFloat({3e38f, 2.5f});
    d.Offset(1e38);
    EXPECT_EQ(d.GetValue(0), static_cast<double>(FLT_MAX));
    auto e = MakeFloat({2.5f});
    e.Offset(1.0);
    EXPECT_EQ(e.GetValue(0), 3.5);
}

TEST(SidescanAmplitude, UnsignedArithmetic) {
    UnsignedAmplitude c({4000000000u, 10u, 3u});
    // 8000000000 does not fit in 32 bits and stops at 4294967295.
    c.Scale(2.0);
    EXPECT_EQ(c.GetValue(0), 4294967295.0);
    EXPECT_EQ(c.GetValue(1), 20.0);
    c.Offset(1.9);  // truncated, not rounded
    EXPECT_EQ(c.GetValue(1), 21.0);
    c.SetValue(2, -5.0);  // below the range: 0, never undefined
    EXPECT_EQ(c.GetValue(2), 0.0);
    c.Fill(7.8);
    EXPECT_EQ(c.GetValue(0), 7.0);

    // The mean's sum wraps at 32 bits.
    UnsignedAmplitude w({4294967295u, 2u});
    // 4294967295 + 2 wraps to 1, and 1 / 2 samples = 0.5.
    EXPECT_DOUBLE_EQ(w.GetMean(0, 0), 0.5);
    // The unsigned counterpart of FLT_MAX: the minimum of an empty range is the largest value of
    // the type.
    EXPECT_EQ(w.GetMin(5, 6), 4294967295.0);
}

TEST(SidescanAmplitude, ReverseInsertResizeAndClone) {
    auto c = MakeFloat({1, 2, 3});
    c.Reverse();
    c.InsertAtFront(9.0, 2);
    EXPECT_EQ((std::vector<float>(c.Samples())), (std::vector<float>{9, 9, 3, 2, 1}));
    c.Resize(2);
    // The two new places read 0, not the 3 and 2 that stood there before the container was cut to
    // two samples.
    c.ResizeZeroed(4);
    EXPECT_EQ((std::vector<float>(c.Samples())), (std::vector<float>{9, 9, 0, 0}));
    auto clone = c.Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetTypeCode(), 2);
    EXPECT_EQ(clone->GetSize(), 4u);
    EXPECT_EQ(clone->GetValue(1), 9.0);
}

TEST(SidescanAmplitude, ResampleValues) {
    struct Case {
        std::vector<float> in;
        std::size_t count;
        std::vector<float> out;
    };
    // The first and last values are kept and the rest are read at even steps of (size - 1) /
    // (count - 1). Six values to three gives a step of 2.5, so the middle one lies between 20 and
    // 30 at 25. A count of 1 would make that divisor 0 and yields the first value.
    const Case cases[] = {
        {{0, 10, 20}, 5, {0, 5, 10, 15, 20}},
        {{0, 10, 20, 30}, 3, {0, 15, 30}},
        {{0, 10, 20, 30}, 2, {0, 30}},
        {{0, 10, 20, 30}, 4, {0, 10, 20, 30}},
        {{}, 3, {}},
        {{0, 10, 20, 30, 40, 50}, 3, {0, 25, 50}},  // size a multiple of the count
        {{5, 6}, 1, {5}},
        {{5, 6}, 0, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.in.size() << " -> " << k.count);
        EXPECT_EQ(ResampleValues(k.in, k.count), k.out);
    }
    // The fourth value lies halfway between 10 and 21; 15.5 is truncated to 15.
    EXPECT_EQ(ResampleValues(std::vector<std::uint32_t>{0, 10, 21}, 5), (std::vector<std::uint32_t>{0, 5, 10, 15, 21}));
    auto c = MakeFloat({0, 10, 20});
    c.Resample(5);
    EXPECT_EQ(c.GetSize(), 5u);
    EXPECT_EQ(c.GetValue(3), 15.0);
}

TEST(SidescanAmplitude, InterpolateMapQueries) {
    Orv::interpolate_map<float> empty;
    try {
        empty.query(1.0f);
        FAIL() << "no throw";
    } catch (const Orv::interpolate_map<float>::empty_error& e) {
        EXPECT_STREQ(e.what(), "cannot query empty interpolate_map");
    }
    Orv::interpolate_map<float> m;
    // Between two keys the result is linear, so 2.0 gives 20; outside them the nearest end value
    // is returned.
    m.insert(1.0f, 10.0f);
    m.insert(3.0f, 30.0f);
    EXPECT_EQ(m.query(0.0f), 10.0f);  // before the first key
    EXPECT_EQ(m.query(2.0f), 20.0f);
    EXPECT_EQ(m.query(9.0f), 30.0f);  // past the last key
}

TEST(SidescanAmplitude, PayloadRoundTripAndCreation) {
    auto c = MakeFloat({1.5f, -2.25f, 1e30f});
    std::vector<std::uint8_t> bytes(c.GetSerializedSize());
    EXPECT_EQ(c.WriteTo(bytes), 13u);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[1 + 0], 0x00);  // 1.5f = 0x3FC00000, little endian
    EXPECT_EQ(bytes[1 + 3], 0x3F);
    // One byte less than the 13 needed (1 + 3 * 4), so the write reports 0.
    std::vector<std::uint8_t> small(12);
    EXPECT_EQ(c.WriteTo(small), 0u);

    auto made = CreateSamplesContainer(bytes, 3);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetTypeCode(), 2);
    EXPECT_EQ(made->GetValue(1), -2.25);
    EXPECT_EQ(made->GetValue(2), static_cast<double>(1e30f));

    EXPECT_EQ(CreateSamplesContainer(bytes, 4), nullptr);  // payload too short for 4 values
    // Type codes 3 and 0 are unknown and give null although the payload is long enough. An empty
    // payload has no type byte at all.
    bytes[0] = 3;
    EXPECT_EQ(CreateSamplesContainer(bytes, 3), nullptr);
    bytes[0] = 0;
    EXPECT_EQ(CreateSamplesContainer(bytes, 3), nullptr);
    EXPECT_EQ(CreateSamplesContainer({}, 0), nullptr);
}

TEST(SidescanAmplitude, UnsignedKindIsNotAvailable) {
    // Type byte 1 and one four-byte sample: the length is right for a count of 1, so the throw
    // comes from the kind and not from the size.
    const std::vector<std::uint8_t> payload = {1, 1, 0, 0, 0};
    EXPECT_THROW(CreateSamplesContainer(payload, 1), std::logic_error);
    const std::uint32_t v[] = {1, 2};
    try {
        C6041SidescanAmplitudeInt32 c(v, v + 2);
        FAIL() << "no throw";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "NOT IMPLEMENTED");
    }
}

}  // namespace
