/*
 * Checks bit flags, angle conversion and wrapping, rounding, interpolation, small statistics and
 * the sinc function. Simple cases are compared with values worked out by hand, many of them in
 * tables whose label or input is printed on failure. Others are run over whole ranges or
 * fixed-seed random inputs and compared with the standard library, Boost or a numerical
 * derivative. The functions work on plain values, and the tests share no state apart from the seed
 * of the C random generator.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/geometry/AngleNumberHelpers.h"

TEST(AngleNumberHelpers, TestFlagAndSetFlag) {
    // All bits of the mask must be set: 7 contains 5, but 4 lacks bit 1. An empty mask matches
    // only the value 0, so (4, 0) is false.
    EXPECT_TRUE(TestFlag(0, 0));
    EXPECT_FALSE(TestFlag(0, 4));
    EXPECT_FALSE(TestFlag(4, 0));
    EXPECT_TRUE(TestFlag(0x7, 0x5));
    EXPECT_FALSE(TestFlag(0x4, 0x5));

    std::uint32_t u = 0x10;
    SetFlagUInt(u, 0x3, true);
    EXPECT_EQ(u, 0x13u);
    // Clearing ignores bits that are already off: 0x13 without 0x11 leaves 0x02.
    SetFlagUInt(u, 0x11, false);
    EXPECT_EQ(u, 0x2u);
    std::int32_t i = -1;
    SetFlagInt(i, 1, false);
    EXPECT_EQ(i, -2);
}

// The bound of a device's heading, roll, pitch or yaw: a full turn either
// way is still possible, anything beyond it or not finite is not.
TEST(AngleNumberHelpers, PossibleAnglesOfADevice) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double degrees, limit;
        bool possible;
    };
    // The limit itself is allowed in both directions, while the next double above 360 is not. NaN
    // needs its own row because ordinary comparisons with it are false, so a test written only as
    // "greater than the limit" would let it through.
    const Case cases[] = {
        {0.0, 360.0, true},          {359.99, 360.0, true},  {360.0, 360.0, true},    {-360.0, 360.0, true},
        {360.0000001, 360.0, false}, {-361.0, 360.0, false}, {1e307, 360.0, false},   {-1e307, 360.0, false},
        {inf, 360.0, false},         {-inf, 360.0, false},   {nan, 360.0, false},     {90.0, 90.0, true},
        {90.5, 90.0, false},         {-90.5, 90.0, false},   {std::nextafter(360.0, 361.0), 360.0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPossibleAngle(c.degrees, c.limit), c.possible) << c.degrees << " " << c.limit;
    EXPECT_EQ(kDeviceAngleLimitDeg, 360.0);
    EXPECT_TRUE(IsPossibleAngle(-360.0));
    EXPECT_FALSE(IsPossibleAngle(400.0));
}

TEST(AngleNumberHelpers, SplitDegreesDms) {
    int deg = -1, min = -1;
    double sec = -1;
    char hemi = 0;
    // The parts are magnitudes and the sign goes into the hemisphere letter; with 0 whole degrees
    // an integer could not carry it. The flag selects N/S for true and E/W for false.
    SplitDegreesDms(-0.5, true, deg, min, sec, hemi);
    EXPECT_EQ(deg, 0);
    EXPECT_EQ(min, 30);
    EXPECT_NEAR(sec, 0.0, 1e-9);
    EXPECT_EQ(hemi, 'S');

    // 0.5125 degrees are 30.75 minutes, and the remaining 0.75 minutes are 45 seconds.
    SplitDegreesDms(12.5125, false, deg, min, sec, hemi);
    EXPECT_EQ(deg, 12);
    EXPECT_EQ(min, 30);
    EXPECT_NEAR(sec, 45.0, 1e-8);
    EXPECT_EQ(hemi, 'E');

    SplitDegreesDms(-179.0, false, deg, min, sec, hemi);
    EXPECT_EQ(deg, 179);
    EXPECT_EQ(hemi, 'W');

    SplitDegreesDms(0.0, true, deg, min, sec, hemi);
    EXPECT_EQ(hemi, 'N');

    // Values no caller should pass still give defined parts.
    SplitDegreesDms(std::numeric_limits<double>::quiet_NaN(), true, deg, min, sec, hemi);
    EXPECT_EQ(deg, 0);
    EXPECT_EQ(min, 0);
    // Degrees beyond the range of int stop at its maximum, since converting such a double directly
    // is undefined.
    SplitDegreesDms(1e300, true, deg, min, sec, hemi);
    EXPECT_EQ(deg, std::numeric_limits<int>::max());
}

TEST(AngleNumberHelpers, Atan2Deg360) {
    EXPECT_EQ(Atan2Deg360(0, 0), 0.0);
    // The standard atan2 gives -pi for two negative zeros, which would come out as 180.
    EXPECT_EQ(Atan2Deg360(-0.0, -0.0), 0.0);
    EXPECT_NEAR(Atan2Deg360(0, -1), 180.0, 1e-12);
    EXPECT_NEAR(Atan2Deg360(-1, 0), 270.0, 1e-12);
    EXPECT_NEAR(Atan2Deg360(1, 1), 45.0, 1e-12);
    // The angle is about -5.7e-13 degrees; adding 360 lands so near a full turn that it is
    // returned as 0. The next case, about -5.7e-8 degrees, is far enough away to stay just below
    // 360.
    EXPECT_EQ(Atan2Deg360(-1e-14, 1), 0.0) << "within 1e-10 of a full turn";
    const double a = Atan2Deg360(-1e-9, 1);
    EXPECT_GT(a, 359.0);
    EXPECT_LT(a, 360.0);
}

#include <algorithm>
#include <bit>
#include <boost/math/special_functions/sinc.hpp>
#include <cstdint>
#include <random>
#include <vector>

#include "foundation/geometry/LatLonFormats.h"

namespace {
constexpr double kPi = 3.141592653589793;
}

TEST(AngleNumberHelpers, FlagWordsAndBitCountsOverEverySixteenBitValue) {
    // The counter is wider than 16 bits; a 16-bit one would wrap after 0xFFFF and the loop would
    // never end.
    for (std::uint32_t v = 0; v <= 0xFFFF; ++v) {
        ASSERT_EQ(CountBits16(v), std::popcount(v)) << v;
        ASSERT_EQ(CountBits8(v), std::popcount(v & 0xFFu)) << v;
        ASSERT_EQ(CountBits8(v | 0xFFFF0000u), std::popcount(v & 0xFFu)) << "only the low bits count";
        for (const std::uint32_t mask : {0x1u, 0x6u, 0x8001u, 0xFFFFu}) {
            std::uint32_t toggled = v;
            const bool set = ToggleFlag(toggled, mask);
            // A mask is toggled as a unit, not bit by bit: it is cleared only when all its bits
            // are set, otherwise it is completed. With mask 6 the value 2 becomes 6, where an
            // exclusive or would give 4, and 6 then becomes 0.
            const std::uint32_t expected = (v & mask) == mask ? v & ~mask : v | mask;
            ASSERT_EQ(toggled, expected) << v << " " << mask;
            ASSERT_EQ(set, (expected & mask) == mask);
            std::int32_t signedFlags = static_cast<std::int32_t>(v);
            ASSERT_EQ(ToggleFlag(signedFlags, static_cast<std::int32_t>(mask)), set);
            ASSERT_EQ(static_cast<std::uint32_t>(signedFlags), expected);
        }
        // Keeps the low eight bits of v. Setting 0x81 and clearing it again leaves bits 1 to 6 as
        // they were, hence the mask 0x7E.
        std::uint8_t byte = static_cast<std::uint8_t>(v);
        SetFlagByte(byte, 0x81, true);
        ASSERT_EQ(byte, static_cast<std::uint8_t>(v | 0x81));
        SetFlagByte(byte, 0x81, false);
        ASSERT_EQ(byte, static_cast<std::uint8_t>(v & 0x7E));
    }
}

TEST(AngleNumberHelpers, EdgeCaseTable) {
    // All results are computed while the array is being built, before the first comparison; the
    // label identifies a failing row.
    struct Row {
        const char* what;
        double got;
        double expected;
    };
    // Some rows worked out: -1e-20 + 360 rounds to 360, outside the half-open range, so 0 is
    // expected. DeltaAngleDeg takes off one turn only, 600 - 360 = 240. RoundToStep takes steps
    // per unit: 1.23456 * 1000 rounds to 1235, giving 1.235. From 350 to 10 the short way is +20,
    // so a quarter of it reaches 355, or -5 in the signed form. WrapIntoRange also shifts once:
    // 800 - 360 = 440 is still outside and gives the fallback -1. 10 degrees 30 minutes 36 seconds
    // is 10 + 0.5 + 0.01 = 10.51.
    const Row rows[] = {
        {"NormalizeDeg360(-1e-20) stays below a full turn", NormalizeDeg360(-1e-20), 0.0},
        {"NormalizeDeg360(360)", NormalizeDeg360(360.0), 0.0},
        {"NormalizeDeg360(7200.5)", NormalizeDeg360(7200.5), 0.5},
        {"NormalizeDeg360(-7199.5)", NormalizeDeg360(-7199.5), 0.5},
        {"NormalizeDeg180(180)", NormalizeDeg180(180.0), 180.0},
        {"NormalizeDeg180(-180)", NormalizeDeg180(-180.0), 180.0},
        {"NormalizeGrads400(-1e-20)", NormalizeGrads400(-1e-20), 0.0},
        {"NormalizeGrads200(300)", NormalizeGrads200(300.0), -100.0},
        {"NormalizeRad2Pi(-1e-20)", NormalizeRad2Pi(-1e-20), 0.0},
        {"NormalizeRadPi(4)", NormalizeRadPi(4.0), 4.0 - 2 * kPi},
        {"DeltaAngleDeg(190, 0)", DeltaAngleDeg(190.0, 0.0), -170.0},
        {"DeltaAngleDeg(600, 0) folds once", DeltaAngleDeg(600.0, 0.0), 240.0},
        {"RoundToInt(-2.5)", static_cast<double>(RoundToInt(-2.5)), -3.0},
        {"RoundToInt(2.5)", static_cast<double>(RoundToInt(2.5)), 3.0},
        {"RoundToInt(NaN)", static_cast<double>(RoundToInt(std::nan(""))), 0.0},
        {"RoundToInt(1e300) saturates", static_cast<double>(RoundToInt(1e300)), 2147483647.0},
        {"RoundToInt(-1e300) saturates", static_cast<double>(RoundToInt(-1e300)), -2147483648.0},
        {"RoundToStep(1e12, 10) unchanged", RoundToStep(1e12, 10.0), 1e12},
        {"RoundToStep(1.23456, 1000)", RoundToStep(1.23456, 1000.0), 1.235},
        {"RoundToMultiple(7.3, 0.5)", RoundToMultiple(7.3, 0.5), 7.5},
        {"RoundToMultiple(7.3, 0)", RoundToMultiple(7.3, 0.0), 0.0},
        {"RoundDecimals(-0.004, 2)", RoundDecimals(-0.004, 2), 0.0},
        {"RoundDecimals(-1.005001, 2)", RoundDecimals(-1.005001, 2), -1.01},
        {"RoundDecimalsExtended(2.675001, 2)", RoundDecimalsExtended(2.675001, 2), 2.68},
        {"MeanAngleDeg(350, 10)", MeanAngleDeg(350.0, 10.0), 0.0},
        {"MeanAngleDeg(170, -170)", MeanAngleDeg(170.0, -170.0), 180.0},
        {"MeanAngleDeg360(350, 20)", MeanAngleDeg360(350.0, 20.0), 5.0},
        {"AngleRateDeg(10, 350, 2)", AngleRateDeg(10.0, 350.0, 2.0), 10.0},
        {"AngleRateDeg(dt 0)", AngleRateDeg(10.0, 350.0, 0.0), 0.0},
        {"InterpolateAngleOrInvalid(-1, 20)", InterpolateAngleOrInvalid(0, 1, -1.0, 20.0, 0.3, 1.0), 20.0},
        {"InterpolateAngleOrInvalid(-1, -1)", InterpolateAngleOrInvalid(0, 1, -1.0, -1.0, 0.3, 1.0), 0.0},
        {"InterpolateAngleOrInvalid across north", InterpolateAngleOrInvalid(0, 1, 350.0, 10.0, 0.5, 1.0), 360.0},
        {"InterpolateAngleDeg across north", InterpolateAngleDeg(0, 1, 350.0, 10.0, 0.25), -5.0},
        {"InterpolateAngleDeg360 across north", InterpolateAngleDeg360(0, 1, 350.0, 10.0, 0.25), 355.0},
        {"InterpolateAngleFraction", InterpolateAngleFraction(0.5, 350.0, 30.0), 10.0},
        {"InterpolateLinear clamped", InterpolateLinear(0, 10, 0, 5, 20, false), 5.0},
        {"InterpolateLinear extrapolated", InterpolateLinear(0, 10, 0, 5, 20, true), 10.0},
        {"InterpolateLinear equal x gives the mean", InterpolateLinear(1, 1, 2, 4, 7, true), 3.0},
        {"InterpolateCosine middle", InterpolateCosine(0, 2, 0, 10, 1), 5.0},
        {"InterpolateCosine before the start", InterpolateCosine(0, 2, 0, 10, -1), 0.0},
        {"CosineTaper(0 width)", CosineTaper(0.0, 3.0), 0.5},
        {"CosineTaper half", CosineTaper(4.0, 2.0), 0.5},
        {"WrapIntoRange(-10, 0, 360)", WrapIntoRange(-10.0, 0.0, 360.0, -1.0), 350.0},
        {"WrapIntoRange(800, 0, 360) out of reach", WrapIntoRange(800.0, 0.0, 360.0, -1.0), -1.0},
        {"WrapIntoRange(-180, -180, 180) open start", WrapIntoRange(-180.0, -180.0, 180.0, 99.0), 180.0},
        {"WrapIntoRange(190, -180, 180)", WrapIntoRange(190.0, -180.0, 180.0, 99.0), -170.0},
        {"WrapOnce(-5, 360)", WrapOnce(-5.0, 360.0), 355.0},
        {"WrapOnce(period 0)", WrapOnce(-5.0, 0.0), -5.0},
        {"DirectionalSigma at 90", DirectionalSigma(90.0, 3.0, 4.0), 3.0},
        {"DirectionalSigma at 0", DirectionalSigma(0.0, 3.0, 4.0), 4.0},
        {"DirectionalSigma with a 0", DirectionalSigma(30.0, 0.0, 4.0), 1.0},
        {"SimpsonWeight", SimpsonWeight(1, 2, 3), 2.0},
        {"DmsToDegreesSigned S", DmsToDegreesSigned(10, 30, 36.0, 'S'), -10.51},
        {"DmsToDegreesSigned e", DmsToDegreesSigned(10, 30, 36.0, 'e'), 10.51},
        {"DmsToDegreesSigned w", DmsToDegreesSigned(1, 0, 0.0, 'w'), -1.0},
    };
    for (const Row& r : rows) EXPECT_NEAR(r.got, r.expected, 1e-12) << r.what;
    // The tolerance check above cannot tell -0 from 0, so the sign bit is tested separately.
    EXPECT_FALSE(std::signbit(RoundDecimals(-0.004, 2))) << "never -0";
    EXPECT_LT(NormalizeDeg360(-1e-20), 360.0);
    // 36 is exact as a float, so the two forms can be compared for equality.
    EXPECT_EQ(DmsPartsToDegrees(10, 30, 36.0F, 'S'), DmsToDegreesSigned(10, 30, 36.0, 'S'));
}

TEST(AngleNumberHelpers, NiceStepAndStatistics) {
    struct StepRow {
        double x, step;
        int minor;
    } steps[] = {{0.0, 0.0, 2}, {37.0, 50.0, 5}, {-870.0, -1000.0, 5}, {1.5, 2.0, 2}, {0.3, 2.0, 2}, {4.0, 5.0, 5}};
    for (const StepRow& r : steps) {
        double step = -1;
        int minor = -1;
        NiceStep(r.x, step, minor);
        EXPECT_DOUBLE_EQ(step, r.step) << r.x;
        EXPECT_EQ(minor, r.minor) << r.x;
    }
    double step = 0;
    int minor = 0;
    NiceStep(std::numeric_limits<double>::infinity(), step, minor);  // defined, no narrowing of inf
    EXPECT_EQ(minor, 2);

    const double v[] = {1.0, 2.0, 6.0};
    const double negative[] = {-1.0, -2.0, -5.0};
    const double w[] = {1.0, 0.0, 1.0};
    EXPECT_DOUBLE_EQ(Mean(3, v), 3.0);
    EXPECT_DOUBLE_EQ(Mean(0, v), 0.0);
    EXPECT_DOUBLE_EQ(WeightedMean(3, v, nullptr), 3.0);
    EXPECT_DOUBLE_EQ(WeightedMean(3, v, negative), 3.0) << "negative weights count as 1";
    // The zero weight removes the middle value: (1 + 6) / 2 = 3.5.
    EXPECT_DOUBLE_EQ(WeightedMean(3, v, w), 3.5);
    const double s[] = {1.0, 0.5, -1.0};
    double mean = 0, sd = 0;
    // Weights are 1 / s², so 0.5 counts 4 times; the entry with -1 has weight 1. The mean is (1 +
    // 8 + 6) / 6 = 2.5, and its deviation is 1 over the root of the weight sum 6.
    const double m = WeightedMeanByStdDev(3, v, s, &mean, &sd);
    EXPECT_DOUBLE_EQ(m, (1.0 + 4 * 2.0 + 6.0) / 6.0);
    EXPECT_DOUBLE_EQ(mean, m);
    EXPECT_DOUBLE_EQ(sd, 1.0 / std::sqrt(6.0));
    // Without values the mean is 0 and the deviation 1. A null pointer is accepted for the mean
    // output.
    EXPECT_DOUBLE_EQ(WeightedMeanByStdDev(0, v, s, nullptr, &sd), 0.0);
    EXPECT_DOUBLE_EQ(sd, 1.0);

    double vec[] = {3.0, 4.0};
    EXPECT_DOUBLE_EQ(NormalizeVector(vec, 2), 5.0);
    EXPECT_DOUBLE_EQ(vec[0], 0.6);
    // A length this small counts as zero: the result is 0 and the vector is left undivided.
    double tiny[] = {1e-7, 0.0};
    EXPECT_EQ(NormalizeVector(tiny, 2), 0.0);
    EXPECT_EQ(tiny[0], 1e-7);
    // With a single element the signed value is returned instead of the length, and the element
    // becomes 1.
    double one[] = {-4.0};
    EXPECT_EQ(NormalizeVector(one, 1), -4.0);
    EXPECT_EQ(one[0], 1.0);

    double y = -7;
    EXPECT_FALSE(InterpolateLinearInRange(0, 1, 0, 10, 2, y));
    EXPECT_EQ(y, -7) << "not written outside the range";
    // So near the start the end value is returned exactly; plain interpolation would give 1e-10.
    EXPECT_TRUE(InterpolateLinearInRange(0, 1, 0, 10, 1e-11, y));
    EXPECT_EQ(y, 0.0) << "exact end";
    // Unlike the range form above, this one writes the extrapolated value 20 even though it
    // returns false.
    EXPECT_FALSE(InterpolateLinearChecked(0, 1, 0, 10, 2, y));
    EXPECT_EQ(y, 20.0);

    std::srand(7);
    double sum = 0;
    for (int i = 0; i < 2000; ++i) sum += GaussianNoise(2.0);
    // The mean of 2000 draws with deviation 2 scatters by about 2 / sqrt(2000) = 0.045, so 0.3
    // leaves more than six times that.
    EXPECT_NEAR(sum / 2000, 0.0, 0.3);

    int deg = 0;
    double min = 0;
    char hemi = 0;
    // The hemisphere is returned as well as stored; 0.25 degrees are 15 minutes.
    EXPECT_EQ(SplitDegreesMinutes(-12.25, false, deg, min, hemi), 'W');
    EXPECT_EQ(deg, 12);
    EXPECT_DOUBLE_EQ(min, 15.0);
}

TEST(AngleNumberHelpers, RoundToIntMatchesStdRound) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> any(-3e9, 3e9);
    for (int i = 0; i < 20000; ++i) {
        // The divisor runs from 1 to 2^19, so the values range from beyond int's limits down to a
        // few thousand.
        const double x = any(rng) / (1 << (i % 20));
        // Clamped before the cast, because values up to 3e9 do not fit an int and converting them
        // would be undefined.
        const double expected = std::clamp(std::round(x), -2147483648.0, 2147483647.0);
        ASSERT_EQ(RoundToInt(x), static_cast<int>(expected)) << x;
    }
    for (int k = -1000; k <= 1000; ++k) {
        // Halves of this size are exact doubles, so these are true ties; they go away from zero,
        // as -2.5 to -3.
        const double half = k + 0.5;
        ASSERT_EQ(RoundToInt(half), static_cast<int>(std::round(half))) << half;
    }
}

TEST(AngleNumberHelpers, NormalisersStayInRangeForHugeInputs) {
    // closedTop tells which end belongs to the range: the signed forms use (lo, hi], so -180
    // becomes 180, and the others use [lo, hi).
    struct Form {
        const char* name;
        double (*f)(double);
        double lo, hi, period;
        bool closedTop;
    } forms[] = {
        {"deg360", NormalizeDeg360, 0, 360, 360, false},     {"deg180", NormalizeDeg180, -180, 180, 360, true},
        {"grads400", NormalizeGrads400, 0, 400, 400, false}, {"grads200", NormalizeGrads200, -200, 200, 400, true},
        {"rad2pi", NormalizeRad2Pi, 0, 2 * kPi, 2 * kPi, false}, {"radpi", NormalizeRadPi, -kPi, kPi, 2 * kPi, true},
    };
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> exponent(-20, 300);
    std::vector<double> inputs = {3e200, -3e200, 1e300, -1e300, 7200.5, -1e-20, 1e-20, 3600.0000001, -3600.0000001};
    for (int i = 0; i < 3000; ++i) {
        // The exponent is drawn evenly, not the value, so tiny and huge magnitudes from 1e-20 to
        // 1e300 are equally represented; the signs alternate.
        const double a = std::pow(10.0, exponent(rng));
        inputs.push_back(i % 2 ? a : -a);
    }
    for (const Form& form : forms) {
        for (const double a : inputs) {
            const double r = form.f(a);
            if (form.closedTop) {
                ASSERT_GT(r, form.lo) << form.name << " " << a;
                ASSERT_LE(r, form.hi) << form.name << " " << a;
            } else {
                ASSERT_GE(r, form.lo) << form.name << " " << a;
                ASSERT_LT(r, form.hi) << form.name << " " << a;
            }
            // The input and its result must differ by whole turns: 7200.5 gives 0.5, and 7200 /
            // 360 = 20. For much larger inputs the spacing between doubles is too coarse for this
            // tolerance, so only the range is checked there.
            if (std::fabs(a) < 1e6) {
                const double turns = (a - r) / form.period;
                ASSERT_NEAR(turns, std::round(turns), 1e-9) << form.name << " " << a;
            }
        }
    }
}

TEST(AngleNumberHelpers, SincAgainstBoostAndItsDerivativeAgainstACentralDifference) {
    // Many points lie close to zero, where sin(x) / x becomes 0 / 0 and direct formulas lose
    // digits.
    std::vector<double> xs = {0.0, 1e-300, 1e-17, 2e-16, 3e-16, 1e-12, 1e-9, 1.5e-8, 1e-6, 1e-5, 1.2e-4, 1.3e-4,
                              1e-3, 0.0109, 0.0111, 0.1, 0.5, 1.0, 3.0, 10.0, 100.0};
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> e(-18, 2);
    for (int i = 0; i < 500; ++i) xs.push_back(std::pow(10.0, e(rng)) * (i % 2 ? 1 : -1));
    for (const double x : xs) {
        ASSERT_NEAR(Sinc(x, false), boost::math::sinc_pi(x), 1e-15) << x;
        // The flag selects the form scaled by pi, sin(pi x) / (pi x), so Boost's unscaled function
        // is given pi * x.
        ASSERT_NEAR(Sinc(x, true), boost::math::sinc_pi(kPi * x), 1e-15) << x;
    }
    for (const double x : xs) {
        if (std::fabs(x) > 20) continue;
        // With this step both the truncation and the rounding error of the difference are around
        // 1e-11, well below the tolerance of 2e-8.
        const double h = 1e-5;
        const double central = (Sinc(x + h, false) - Sinc(x - h, false)) / (2 * h);
        ASSERT_NEAR(SincDerivative(x, false), central, 2e-8) << x;
        // The argument moves by h / pi, but the difference is divided by 2h. The scaled derivative
        // is therefore taken with respect to pi * x; with respect to x itself it would be pi times
        // as large.
        const double centralPi = (Sinc((x + h) / kPi, true) - Sinc((x - h) / kPi, true)) / (2 * h);
        ASSERT_NEAR(SincDerivative(x / kPi, true), centralPi, 2e-8) << x;
    }
}
