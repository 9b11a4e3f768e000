#include "driver/channels/RingBuffer.h"

#include "foundation/time/OrvTimeConversions.h"
#include "project/definitions/ObsDef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

const CORVTime kBase(2024, 6, 1, 12, 0, 0.0);

CORVTime At(double seconds) { return kBase + seconds; }

sObsDef Definition(std::int32_t type, double scale = 0.0)
{
    sObsDef d;
    std::memset(&d, 0, sizeof d);
    d.id = 7;
    d.type = type;
    d.scale = scale;
    return d;
}

NavObsRecord Nav(double seconds, double value, float stdDev = 0.1F)
{
    NavObsRecord r{};
    r.time = CORVTimeToSystemTime(At(seconds));
    r.obsId = 7;
    r.value = value;
    r.stdDev = stdDev;
    return r;
}

VruObsRecord Vru(double seconds, double pitch, double roll, double heave, std::int32_t flags = 7)
{
    VruObsRecord r{};
    r.time = CORVTimeToSystemTime(At(seconds));
    r.pitchId = 46;
    r.rollId = 47;
    r.heaveId = 48;
    r.pitch = pitch;
    r.roll = roll;
    r.heave = heave;
    r.pitchStdDev = r.rollStdDev = r.heaveStdDev = 0.05F;
    r.flags = flags;
    return r;
}

bool Add(CVRURingBuffer& ring, VruObsRecord record) { return ring.Add(record); }

// A bearing ring with records at 10, 20 and 30 s.
CNavRingBuffer ThreeRecords(double lookupGap = 0.0, double cap = 0.0)
{
    const sObsDef d = Definition(11);
    CNavRingBuffer ring(&d, 10, lookupGap, cap);
    for (double t : {10.0, 20.0, 30.0}) EXPECT_TRUE(ring.Add(Nav(t, t)));
    return ring;
}

}  // namespace

TEST(RingBufferInit, LimitsWrapsAndLeverArm)
{
    sObsDef pitch = Definition(46);
    pitch.nominalVelocity = 75.0;  // window
    pitch.parameter = -1.0;        // latency
    pitch.reference = 1;           // rotation order
    CVRURingBuffer motion(&pitch);
    EXPECT_EQ(motion.Capacity(), 500);
    EXPECT_EQ(motion.Window(), 60.0);
    EXPECT_EQ(motion.Latency(), -0.2);
    EXPECT_EQ(motion.RotationOrder(), 1);
    EXPECT_EQ(motion.LookupGap(), 1.0);
    EXPECT_EQ(motion.ExtrapolationCap(), 0.0);
    EXPECT_EQ(motion.Flags(), 3);

    struct Case { std::int32_t type; double scale; double low; double high; double gap; };
    const Case cases[] = {
        {11, 0.0, 0.0, 360.0, 5.0},      // a bearing with scale 0 wraps in [0, 360]
        {11, 2.0, 0.0, 180.0, 5.0},
        {13, -1.0, -360.0, 0.0, 5.0},    // a negative scale turns the range round
        {49, 0.0, -180.0, 180.0, 5.0},   // rotation types
        {93, 0.5, -360.0, 360.0, 5.0},
        {59, 0.0, 0.0, 0.0, 60.0},       // no wrap
        {46, 0.0, 0.0, 0.0, 1.0},
        {2, 0.0, 0.0, 0.0, 10.0},
        {34, 0.0, 0.0, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        const sObsDef d = Definition(c.type, c.scale);
        CNavRingBuffer ring(&d);
        EXPECT_EQ(ring.WrapLow(), c.low) << c.type;
        EXPECT_EQ(ring.WrapHigh(), c.high) << c.type;
        EXPECT_EQ(ring.WrapWidth(), c.high - c.low) << c.type;
        EXPECT_EQ(ring.LookupGap(), c.gap) << c.type;
    }

    const sObsDef bearing = Definition(11);
    EXPECT_EQ(CNavRingBuffer(&bearing, 500, 0.0, 2.0).LookupGap(), 0.0);   // 0 given: no limit
    EXPECT_EQ(CNavRingBuffer(&bearing, 500, 3.5, -1.0).LookupGap(), 3.5);
    EXPECT_EQ(CNavRingBuffer(&bearing, 500, 3.5, 2.0).ExtrapolationCap(), 2.0);

    const LeverArm arm{1.0, 0.0, 0.0};
    EXPECT_NE(CVRURingBuffer(&pitch, 500, -1, -1, &arm).GetLeverArm(), nullptr);  // vertical sign 1
    EXPECT_EQ(CNavRingBuffer(&bearing, 500, -1, -1, &arm).GetLeverArm(), nullptr);  // bearings have none
    const LeverArm zero{};
    EXPECT_EQ(CVRURingBuffer(&pitch, 500, -1, -1, &zero).GetLeverArm(), nullptr);
}

TEST(RingBufferAdd, OrderRefusalsAndWrap)
{
    const sObsDef d = Definition(11);
    CNavRingBuffer ring(&d, 3);
    EXPECT_TRUE(ring.Add(Nav(1, 1)));
    EXPECT_FALSE(ring.Add(Nav(1, 1)));  // the same record again is not stored twice
    EXPECT_EQ(ring.Count(), 1);
    EXPECT_FALSE(ring.Add(Nav(0.5, 9)));  // not later than the newest
    for (double t : {2.0, 3.0, 4.0, 5.0}) EXPECT_TRUE(ring.Add(Nav(t, t)));
    EXPECT_EQ(ring.Count(), 3);
    EXPECT_EQ(ring.WriteIndex(), 2);
    EXPECT_EQ(ring.OldestTime(), At(3));
    EXPECT_EQ(ring.NewestTime(), At(5));
    const std::vector<NavObsRecord> all = ring.GetAll();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].value, 3.0);
    EXPECT_EQ(all[2].value, 5.0);
    // The storage is in slot order, as the ring block holds it: 4, 5, 3.
    ASSERT_EQ(ring.StorageBytes(), 3 * sizeof(NavObsRecord));
    NavObsRecord first;
    std::memcpy(&first, ring.StorageData(), sizeof first);
    EXPECT_EQ(first.value, 4.0);

    // A negative deviation is stored but reported.
    EXPECT_FALSE(ring.Add(Nav(6, 6, -1.0F)));
    EXPECT_EQ(ring.NewestTime(), At(6));
    // A record without a time is never stored.
    NavObsRecord empty = Nav(7, 7);
    empty.time = SYSTEMTIME{};
    EXPECT_FALSE(ring.Add(empty));
    EXPECT_EQ(ring.NewestTime(), At(6));

    // Without the refusal flag an older record empties the ring first.
    ring.SetFlags(CRingBuffer::kFlagCheckDeviations);
    EXPECT_TRUE(ring.Add(Nav(0, 42)));
    EXPECT_EQ(ring.Count(), 1);
    EXPECT_EQ(ring.OldestTime(), At(0));
    ring.SetFlags(0);
    EXPECT_TRUE(ring.Add(Nav(1, 1, -1.0F)));  // deviations not checked
}

TEST(RingBufferLocate, ModesAsOneTable)
{
    const CNavRingBuffer ring = ThreeRecords();
    struct Case { double t; int mode; int result; int position; };
    const Case cases[] = {
        // before the oldest
        {5, 0, 0, 0}, {5, 1, 3, 0}, {5, 2, 0, 0}, {5, 3, 3, 0},
        // exactly on the oldest
        {10, 0, 2, 0}, {10, 1, 2, 0}, {10, 2, 0, -1}, {10, 3, 2, 1},
        // between
        {15, 0, 2, 0}, {15, 1, 2, 1}, {15, 2, 2, 0}, {15, 3, 2, 1},
        // on a middle record
        {20, 0, 2, 1}, {20, 1, 2, 1}, {20, 2, 2, 0}, {20, 3, 2, 2},
        // on the newest
        {30, 0, 2, 2}, {30, 1, 2, 2}, {30, 2, 2, 1}, {30, 3, 0, -1},
        // after the newest
        {35, 0, 3, 2}, {35, 1, 0, 2}, {35, 2, 3, 2}, {35, 3, 0, 2},
    };
    for (const auto& c : cases) {
        int position = -1;
        EXPECT_EQ(ring.Locate(At(c.t), position, c.mode), c.result) << "t " << c.t << " mode " << c.mode;
        if (c.position >= 0) {
            EXPECT_EQ(position, c.position) << "t " << c.t << " mode " << c.mode;
        }
    }
    int position = 0;
    const sObsDef d = Definition(11);
    EXPECT_EQ(CNavRingBuffer(&d).Locate(At(1), position, 0), 0);  // empty
    EXPECT_EQ(ring.Locate(CORVTime(), position, 0), 0);           // invalid time
}

TEST(RingBufferLocate, BracketingAsOneTable)
{
    const CNavRingBuffer unlimited = ThreeRecords(0.0);
    const CNavRingBuffer limited = ThreeRecords(4.0);
    struct Case { const CNavRingBuffer* ring; double t; int result; int a; int b; };
    const Case cases[] = {
        {&unlimited, 30, 1, 2, 2},   // the newest twice
        {&unlimited, 20, 1, 1, 1},   // an exact hit
        {&unlimited, 12.5, 2, 0, 1},
        {&unlimited, 25, 2, 1, 2},
        {&unlimited, 100, 3, 1, 2},  // beyond the newest: the last two
        {&unlimited, -50, 3, 0, 1},  // before the oldest: the first two
        {&limited, 34, 3, 1, 2},     // within the lookup gap
        {&limited, 34.5, 0, 0, 0},   // beyond it
        {&limited, 6, 3, 0, 1},
        {&limited, 5.5, 0, 0, 0},
    };
    for (const auto& c : cases) {
        int a = -1, b = -1;
        EXPECT_EQ(c.ring->Bracket(At(c.t), a, b), c.result) << c.t;
        if (c.result != 0) {
            EXPECT_EQ(a, c.a) << c.t;
            EXPECT_EQ(b, c.b) << c.t;
        }
    }
    int a = 0, b = 0;
    EXPECT_EQ(unlimited.Bracket(CORVTime(), a, b), 0);
    const sObsDef d = Definition(11);
    CNavRingBuffer one(&d, 10, 0.0, 0.0);
    one.Add(Nav(10, 1));
    EXPECT_EQ(one.Bracket(At(50), a, b), 1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
}

TEST(RingBufferWeights, InterpolationAndCappedExtrapolation)
{
    struct Case { double ta; double tb; double t; double cap; double wb; };
    const Case cases[] = {
        {0, 10, 2.5, 0, 0.25},
        {0, 10, 0, 0, 0.0},
        {0, 10, 10, 0, 1.0},
        {0, 10, 15, 0, 1.0},     // no extrapolation without a cap
        {0, 10, -5, 0, 0.0},
        {0, 10, 15, 2, 1.2},     // beyond b: at most the cap
        {0, 10, 11, 2, 1.1},
        {0, 10, -5, 2, -0.2},    // before a: likewise
        {0, 10, -1, 2, -0.1},
        {10, 10, 10, 2, 1.0},    // no span: b alone
        {10, 5, 7, 2, 1.0},
    };
    for (const auto& c : cases) {
        double wa = 9, wb = 9;
        CRingBuffer::InterpolationWeights(At(c.ta), At(c.tb), At(c.t), c.cap, wa, wb);
        EXPECT_NEAR(wb, c.wb, 1e-9) << c.t << " cap " << c.cap;
        EXPECT_NEAR(wa + wb, 1.0, 1e-12);
    }
}

TEST(RingBufferCovers, RangeAndCount)
{
    const CNavRingBuffer ring = ThreeRecords();
    EXPECT_TRUE(ring.Covers(At(10), 1));
    EXPECT_TRUE(ring.Covers(At(30), 1));
    EXPECT_FALSE(ring.Covers(At(31), 1));
    EXPECT_FALSE(ring.Covers(At(9), 1));
    EXPECT_TRUE(ring.Covers(At(20), 2));   // between the 2nd oldest and the 2nd newest
    EXPECT_FALSE(ring.Covers(At(15), 2));
    EXPECT_FALSE(ring.Covers(At(25), 2));
    EXPECT_TRUE(ring.Covers(At(15), 4));   // fewer records than asked: the range decides
}

TEST(RingBufferNavigation, BearingWrapAroundAndCorrections)
{
    struct Case { double v0; double v1; double t; double expected; };
    const Case cases[] = {
        {350, 10, 5, 0},       // across north the short way
        {350, 10, 2.5, 355},
        {350, 10, 7.5, 5},
        {10, 350, 7.5, 355},
        {90, 270, 5, 180},     // exactly half a turn apart: no move
        {100, 120, 5, 110},
    };
    const sObsDef d = Definition(11);
    for (const auto& c : cases) {
        CNavRingBuffer ring(&d, 10, 0.0, 0.0);
        ring.Add(Nav(0, c.v0));
        ring.Add(Nav(10, c.v1));
        double v = -1;
        ASSERT_TRUE(ring.Interpolate(At(c.t), v));
        EXPECT_NEAR(v, c.expected, 1e-9) << c.v0 << " -> " << c.v1 << " at " << c.t;
    }

    // The definition's corrections before the wrap, its scale after it.
    sObsDef corrected = Definition(11);
    corrected.offset = 15.0;
    corrected.offset2 = 1.0;
    CNavRingBuffer ring(&corrected, 10, 0.0, 0.0);
    ring.Add(Nav(0, 350));
    ring.Add(Nav(10, 350));
    double v = 0;
    ASSERT_TRUE(ring.Interpolate(At(5), v, &corrected));
    EXPECT_NEAR(v, 6.0, 1e-9);
    corrected.scale = 0.5;  // the range is [0, 720] in observation units
    CNavRingBuffer scaled(&corrected, 10, 0.0, 0.0);
    scaled.Add(Nav(0, 700));
    scaled.Add(Nav(10, 700));
    ASSERT_TRUE(scaled.Interpolate(At(5), v, &corrected));
    EXPECT_NEAR(v, 358.0, 1e-9);  // (700 + 16) wrapped in [0, 720), then scaled
    EXPECT_FALSE(ring.Interpolate(CORVTime(), v));
}

TEST(RingBufferLookups, RecordsBetweenTwoTimes)
{
    const sObsDef d = Definition(11);
    CNavRingBuffer ring(&d, 10, 0.0, 0.0);
    for (double t : {10.0, 20.0, 30.0, 40.0}) ring.Add(Nav(t, t));
    using R = CRingBuffer;
    struct Case { double t1; double t2; int flags; std::vector<double> values; };
    const Case cases[] = {
        {15, 35, R::kBetweenFromT1 | R::kBetweenToT2, {20, 30}},
        {20, 30, R::kBetweenFromT1 | R::kBetweenToT2, {20, 30}},
        {20, 30, 0, {}},                                  // strictly between: nothing
        {19, 31, 0, {20, 30}},
        {20, 30, R::kBetweenFromT1, {20}},
        {20, 30, 15, {10, 20, 30, 40}},                   // one more on each side
        {10, 40, 15, {}},                                 // no record outside
        {10, 40, 31, {10, 20, 30, 40}},                   // ... unless falling back
        {35, 15, R::kBetweenFromT1 | R::kBetweenToT2, {}},
        {45, 50, R::kBetweenFromT1 | R::kBetweenToT2, {}},
        {0, 5, R::kBetweenFromT1 | R::kBetweenToT2, {}},
        {0, 100, R::kBetweenFromT1 | R::kBetweenToT2, {10, 20, 30, 40}},
    };
    for (const auto& c : cases) {
        std::vector<double> values;
        for (const auto& r : ring.GetBetween(At(c.t1), At(c.t2), c.flags)) values.push_back(r.value);
        EXPECT_EQ(values, c.values) << c.t1 << ".." << c.t2 << " flags " << c.flags;
    }

    NavObsRecord r;
    ASSERT_TRUE(ring.GetNewestNotLaterThan(At(25), r));
    EXPECT_EQ(r.value, 20.0);
    ASSERT_TRUE(ring.GetNewestNotLaterThan(At(5), r));
    EXPECT_EQ(r.value, 10.0);  // none: the oldest
    ASSERT_TRUE(ring.GetNewestNotLaterThan(At(50), r));
    EXPECT_EQ(r.value, 40.0);
    ASSERT_TRUE(ring.GetOldest(r));
    EXPECT_EQ(r.value, 10.0);
    ASSERT_TRUE(ring.GetNewest(r));
    EXPECT_EQ(r.value, 40.0);
    EXPECT_FALSE(ring.GetAt(4, r));
    EXPECT_FALSE(ring.GetAt(-1, r));
}

TEST(RingBufferLoad, ReloadFromBlockStorageKeepsTheTimeOrder)
{
    const sObsDef d = Definition(11);
    CNavRingBuffer ring(&d, 3, 0.0, 0.0);
    for (double t : {1.0, 2.0, 3.0, 4.0, 5.0}) ring.Add(Nav(t, t));
    const std::vector<std::uint8_t> block(ring.StorageData(), ring.StorageData() + ring.StorageBytes());

    CNavRingBuffer copy(&d, 3, 0.0, 0.0);
    copy.LoadRecords(block.data(), 3);
    EXPECT_EQ(copy.WriteIndex(), 2);
    EXPECT_EQ(copy.OldestTime(), At(3));
    EXPECT_EQ(copy.NewestTime(), At(5));
    EXPECT_TRUE(copy.Add(Nav(6, 6)));
    EXPECT_EQ(copy.OldestTime(), At(4));

    // More records than the ring holds are cut to its capacity.
    CNavRingBuffer small(&d, 2, 0.0, 0.0);
    small.LoadRecords(block.data(), 3);
    EXPECT_EQ(small.Count(), 2);

    // The motion ring loads only valid records while it checks deviations.
    const sObsDef pitch = Definition(46);
    std::vector<VruObsRecord> records{Vru(1, 1, 1, 1), Vru(2, 2, 2, 2, 0), Vru(3, 3, 3, 3)};
    CVRURingBuffer motion(&pitch, 10);
    motion.LoadRecords(records.data(), 3);
    EXPECT_EQ(motion.Count(), 2);
    motion.SetFlags(CRingBuffer::kFlagRefuseNotLater);
    motion.LoadRecords(records.data(), 3);
    EXPECT_EQ(motion.Count(), 3);
}

TEST(RingBufferMotion, MeansOverTheWindowAsPublished)
{
    sObsDef pitch = Definition(46);
    pitch.nominalVelocity = 2.5;  // window, seconds
    const int capacity = 6;
    CVRURingBuffer ring(&pitch, capacity);
    for (int k = 0; k < 8; ++k) {
        VruObsRecord r = Vru(k, k, 2.0 * k, 0.1 * k);
        ASSERT_TRUE(ring.Add(r)) << k;

        // Written out: the records of the last 2.5 s, the heave mean faded by
        // how full the ring is.
        const int first = std::max(0, k - 2);
        double sumPitch = 0, sumRoll = 0, sumHeave = 0;
        for (int i = first; i <= k; ++i) {
            sumPitch += i;
            sumRoll += 2.0 * i;
            sumHeave += 0.1 * i;
        }
        const int n = k - first + 1;
        const int held = std::min(k + 1, capacity);
        const double fade = held == capacity ? 0.0 : 1.0 - (held - 1.0) / (capacity - 1.0);
        EXPECT_NEAR(r.meanPitch, sumPitch / n, 1e-12) << k;
        EXPECT_NEAR(r.meanRoll, sumRoll / n, 1e-12) << k;
        EXPECT_NEAR(r.meanHeave, sumHeave / n * fade, 1e-12) << k;
        EXPECT_EQ(r.window, 2.5);

        VruObsRecord newest;
        ASSERT_TRUE(ring.GetNewest(newest));
        EXPECT_EQ(newest.meanPitch, r.meanPitch);
        EXPECT_EQ(newest.meanHeave, r.meanHeave);
    }
    // An unchanged record is not added again and its means stay.
    VruObsRecord again = Vru(7, 7, 14, 0.7);
    again.meanPitch = 123.0;
    EXPECT_FALSE(ring.Add(again));
    EXPECT_EQ(again.meanPitch, 123.0);
    EXPECT_EQ(ring.Count(), capacity);

    // Without a window the means and the window are 0.
    CVRURingBuffer noWindow(&pitch, capacity);
    sObsDef plain = Definition(46);
    noWindow.Init(&plain, -1, -1, nullptr);
    VruObsRecord r = Vru(0, 5, 5, 5);
    r.meanPitch = 9;
    noWindow.Add(r);
    EXPECT_EQ(r.meanPitch, 0.0);
    EXPECT_EQ(r.window, 0.0);

    // A record with no valid value is stored but reported.
    VruObsRecord invalid = Vru(1, 1, 1, 1);
    invalid.pitchStdDev = invalid.rollStdDev = invalid.heaveStdDev = -1.0F;
    EXPECT_FALSE(noWindow.Add(invalid));
    EXPECT_EQ(noWindow.Count(), 2);
}

// The means as the ring's time order gives them, position by position from
// the newest back to the first record older than the window, summed in that
// order: the walk by slot must give them to the bit, also once the ring has
// wrapped and when a record comes earlier than the one before it.
TEST(RingBufferMotion, MeansSummedNewestFirstToTheBit)
{
    sObsDef pitch = Definition(46);
    pitch.nominalVelocity = 0.35;  // window, seconds
    const int capacity = 9;
    CVRURingBuffer ring(&pitch, capacity);
    ring.SetFlags(ring.Flags() & ~CRingBuffer::kFlagRefuseNotLater);
    std::uint32_t seed = 12345;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / 16777216.0;
    };
    double t = 0.0;
    for (int k = 0; k < 60; ++k) {
        t += k % 7 == 3 ? -0.015 : 0.01 + 0.09 * next();  // now and then earlier than the last
        VruObsRecord r = Vru(t, 100.0 * next() - 50.0, 1e-3 * next(), 3.0 * next() - 1.5);
        ASSERT_TRUE(ring.Add(r)) << k;

        const CORVTime from = ring.NewestTime() - ring.Window();
        double sumPitch = 0.0, sumRoll = 0.0, sumHeave = 0.0;
        int n = 0;
        for (int p = ring.Count() - 1; p >= 0 && !(ring.TimeAt(p) < from); --p) {
            VruObsRecord held;
            ASSERT_TRUE(ring.GetAt(p, held));
            sumPitch += held.pitch;
            sumRoll += held.roll;
            sumHeave += held.heave;
            ++n;
        }
        ASSERT_GT(n, 0);
        const bool full = ring.Count() >= capacity;
        const double heave =
            full ? 0.0 : sumHeave / n * (1.0 - static_cast<double>(ring.Count() - 1) / (capacity - 1));
        EXPECT_EQ(r.meanPitch, sumPitch / n) << k;
        EXPECT_EQ(r.meanRoll, sumRoll / n) << k;
        EXPECT_EQ(r.meanHeave, heave) << k;
        VruObsRecord newest;
        ASSERT_TRUE(ring.GetNewest(newest));
        EXPECT_EQ(std::memcmp(&newest.meanPitch, &r.meanPitch, sizeof r.meanPitch), 0) << k;
        EXPECT_EQ(std::memcmp(&newest.meanHeave, &r.meanHeave, sizeof r.meanHeave), 0) << k;
    }
}

TEST(RingBufferMotion, InterpolationLatencyAndLeverArm)
{
    sObsDef pitch = Definition(46, 2.0);
    pitch.offset = 0.5;
    sObsDef roll = Definition(47);
    sObsDef heave = Definition(48);

    CVRURingBuffer ring(&heave, 10, 0.0, 0.0);
    Add(ring, Vru(0, 1, 2, 0.5));
    Add(ring, Vru(10, 3, 4, 1.5, kVruHasPitch | kVruHasHeave));
    VruInterpolation r;
    ASSERT_TRUE(ring.Interpolate(At(5), &pitch, &roll, &heave, r));
    EXPECT_NEAR(r.pitch, (2.0 + 0.5) * 2.0, 1e-12);         // corrected by its definition
    EXPECT_NEAR(r.pitchStdDev, 0.05 * 2.0, 1e-7);           // scaled by |scale|
    EXPECT_NEAR(r.heave, 1.0, 1e-12);
    EXPECT_NEAR(r.heaveStdDev, 0.05, 1e-7);                 // scale 0 leaves it
    EXPECT_EQ(r.bits, kVruHasPitch | kVruHasHeave);        // the second record has no roll
    EXPECT_EQ(r.roll, 0.0);

    double p = 0, q = 0, h = 0;
    int order = -5, bits = 0;
    ASSERT_TRUE(ring.Interpolate(At(5), nullptr, &roll, &heave, p, q, h, order, bits));
    EXPECT_EQ(bits, kVruHasHeave);
    EXPECT_EQ(order, 0);
    CVRURingBuffer gapped(&heave);  // the 1 s lookup gap of motion types
    Add(gapped, Vru(0, 1, 2, 0.5));
    Add(gapped, Vru(10, 3, 4, 1.5));
    EXPECT_TRUE(gapped.Interpolate(At(11), &pitch, &roll, &heave, r));
    EXPECT_FALSE(gapped.Interpolate(At(11.5), &pitch, &roll, &heave, r));
    EXPECT_FALSE(ring.Interpolate(CORVTime(), &pitch, &roll, &heave, r));

    // Heave is taken at t - latency.
    sObsDef late = Definition(48);
    late.parameter = 2.0;
    CVRURingBuffer delayed(&late, 10, 0.0, 0.0);
    Add(delayed, Vru(0, 0, 0, 0.5));
    Add(delayed, Vru(10, 0, 0, 1.5));
    ASSERT_TRUE(delayed.Interpolate(At(5), &pitch, &roll, &late, r));
    EXPECT_NEAR(r.heave, 0.8, 1e-12);

    // With a lever arm the heave is corrected for what the tilt induces.
    const LeverArm arm{2.0, -1.0, 0.5};
    CVRURingBuffer levered(&heave, 10, 0.0, 0.0, &arm);
    ASSERT_NE(levered.GetLeverArm(), nullptr);
    Add(levered, Vru(0, 1, 2, 0.5));
    Add(levered, Vru(10, 3, 4, 1.5));
    const sObsDef plainPitch = Definition(46);
    ASSERT_TRUE(levered.Interpolate(At(5), &plainPitch, &roll, &heave, r));
    EXPECT_EQ(r.bits, 7);
    EXPECT_NEAR(r.heave, 1.0 - InducedHeave(arm, 2.0, 3.0, -1), 1e-12);
}
