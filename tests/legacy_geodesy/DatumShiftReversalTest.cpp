/*
 * Checks the reversal of datum shifts, which rewrites raw byte records in place so that a shift
 * from one datum to another becomes the shift back. Helper structs build the records from named
 * fields and read them again, so the tests compare values instead of bytes. The tests cover fixed
 * rows for each convention, the origin and epoch records that go with a shift, and reversal
 * applied twice. One test applies a shift and its reversal to surface points with a separate
 * Helmert formula and measures the miss in metres.
 */
#include "legacy_geodesy/DatumShiftReversal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace reversal_test {

namespace R = DatumShiftRecord;
namespace O = DatumShiftOrigin;

using Vec = std::array<double, 3>;

// One arc-second is pi / (180 · 3600) radians.
constexpr double kRadiansPerArcSecond = 4.84813681109536e-6;

// The fields of an 88-byte parameter or rate record.
struct Fields {
    // The tests fill this struct by position, as in {2, 1, 0, 0, 0, {100, 0, 0}, {}, 10}, so the
    // order of the members must not change. Empty braces leave a vector at zero.
    std::int32_t a = 0, b = 0, frame = 0, unit = 0, convention = 0;
    Vec t{}, r{};
    double scale = 0.0;
};

// Copies bytes instead of casting the pointer, since a byte array need not be aligned for a
// double. The type of the value decides how many bytes are written, which is why constants are
// passed as std::int32_t{...}.
template <typename T>
void Put(std::uint8_t* p, std::size_t at, T v) {
    std::memcpy(p + at, &v, sizeof v);
}
// The type cannot be deduced here and must be named by the caller; it has to match the one that
// was written at this offset.
template <typename T>
T Get(const std::uint8_t* p, std::size_t at) {
    T v;
    std::memcpy(&v, p + at, sizeof v);
    return v;
}

struct Record {
    std::uint8_t bytes[R::kSize] = {};

    Record() = default;
    explicit Record(const Fields& f) {
        Put(bytes, R::kDatumA, f.a);
        Put(bytes, R::kDatumB, f.b);
        Put(bytes, R::kFrameFlag, f.frame);
        Put(bytes, R::kRotationUnit, f.unit);
        // The shift code and type get fixed marks, so a test can tell afterwards that the reversal
        // left them alone.
        Put(bytes, R::kShiftCode, std::int32_t{77});
        Put(bytes, R::kShiftType, std::int32_t{5});
        Put(bytes, R::kConvention, f.convention);
        Put(bytes, 28, std::int32_t{0x5a5a5a5a});  // unused word: must survive
        for (std::size_t i = 0; i < 3; ++i) {
            // The three components are doubles that lie 8 bytes apart.
            Put(bytes, R::kTranslation + 8 * i, f.t[i]);
            Put(bytes, R::kRotation + 8 * i, f.r[i]);
        }
        Put(bytes, R::kScale, f.scale);
    }
    // Gives back only what Fields holds; the marks and the unused word are read from the bytes
    // directly.
    Fields Read() const {
        Fields f;
        f.a = Get<std::int32_t>(bytes, R::kDatumA);
        f.b = Get<std::int32_t>(bytes, R::kDatumB);
        f.frame = Get<std::int32_t>(bytes, R::kFrameFlag);
        f.unit = Get<std::int32_t>(bytes, R::kRotationUnit);
        f.convention = Get<std::int32_t>(bytes, R::kConvention);
        for (std::size_t i = 0; i < 3; ++i) {
            f.t[i] = Get<double>(bytes, R::kTranslation + 8 * i);
            f.r[i] = Get<double>(bytes, R::kRotation + 8 * i);
        }
        f.scale = Get<double>(bytes, R::kScale);
        return f;
    }
};

// Holds the datum pair, a mode and three coordinates. The mode decides whether a reversal clears
// the origin, moves it or leaves it.
struct Origin {
    std::uint8_t bytes[O::kSize] = {};
    Origin(std::int32_t a, std::int32_t b, std::int32_t mode, Vec o) {
        Put(bytes, O::kDatumA, a);
        Put(bytes, O::kDatumB, b);
        Put(bytes, O::kOriginMode, mode);
        for (std::size_t i = 0; i < 3; ++i) Put(bytes, O::kOrigin + 8 * i, o[i]);
    }
    Vec Xyz() const {
        return {Get<double>(bytes, O::kOrigin), Get<double>(bytes, O::kOrigin + 8), Get<double>(bytes, O::kOrigin + 16)};
    }
};

// Whole numbers must agree exactly. With a tolerance of 0.0 the doubles must be equal too, but a
// negated zero still passes, since -0.0 and 0.0 differ by nothing.
void ExpectFields(const Fields& got, const Fields& want, double tolerance, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(got.a, want.a);
    EXPECT_EQ(got.b, want.b);
    EXPECT_EQ(got.frame, want.frame);
    EXPECT_EQ(got.unit, want.unit);
    EXPECT_EQ(got.convention, want.convention);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(got.t[i], want.t[i], tolerance) << "translation " << i;
        EXPECT_NEAR(got.r[i], want.r[i], tolerance) << "rotation " << i;
    }
    EXPECT_NEAR(got.scale, want.scale, tolerance) << "scale";
}

// The seven-parameter shift as the Helmert shift applies it about the
// geocentre: out = T + (1 + ppm·1e-6)·Rz·Ry·Rx·P, with active axis rotations
// and the record's angles in radians, negated for coordinate-frame rotation.
Vec ApplyHelmert(const Fields& f, const Vec& p) {
    // Unit 1 means micro-radians; other values are taken as arc-seconds.
    double unit = f.unit == 1 ? 1e-6 : kRadiansPerArcSecond;
    if (f.frame == 1) unit = -unit;
    const double x = f.r[0] * unit, y = f.r[1] * unit, z = f.r[2] * unit;
    // Rx, then Ry, then Rz.
    Vec q{p[0], std::cos(x) * p[1] - std::sin(x) * p[2], std::sin(x) * p[1] + std::cos(x) * p[2]};
    // The braces build a complete new vector before it is assigned, so each component still uses q
    // from the step before.
    q = {std::cos(y) * q[0] + std::sin(y) * q[2], q[1], -std::sin(y) * q[0] + std::cos(y) * q[2]};
    q = {std::cos(z) * q[0] - std::sin(z) * q[1], std::sin(z) * q[0] + std::cos(z) * q[1], q[2]};
    const double s = 1.0 + f.scale * 1e-6;
    return {f.t[0] + s * q[0], f.t[1] + s * q[1], f.t[2] + s * q[2]};
}

double Distance(const Vec& a, const Vec& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

}  // namespace reversal_test

using namespace reversal_test;

TEST(DatumShiftReversal, RowsOfEachConvention) {
    // The inverse of a scale of 10 ppm is 1 / 1.00001. Written as ppm again it is (k10 - 1)·1e6 =
    // -9.9999000009999, not simply -10.
    const double k10 = 1.0 / (1.0 + 1e-5);
    // A translation of 10 m turned by one arc-second moves sideways by about 4.85e-5 m. The
    // inverse translation is the negated one turned back, so Y becomes +dy for position vector and
    // -dy for coordinate frame.
    const double dy = 10.0 * kRadiansPerArcSecond;
    struct Row {
        const char* what;
        Fields in;
        Fields want;
        double tolerance;
    };
    // Convention 0 divides by the scale, so 100 m with 10 ppm becomes -99.999 m. Conventions 1 and
    // 2 only flip signs, hence their tolerance of 0.0. Convention -1 keeps a second-order term in
    // the scale: 10 ppm becomes -10 + 10²·1e-6 = -10 + 1e-4. The last row shows the cut-offs: a
    // translation of 5e-7 and a rotation or scale of 5e-10 become 0, while 2e-6 and 2e-9 are kept.
    const Row rows[] = {
        {"rigorous, dX 100", {2, 1, 0, 0, 0, {100, 0, 0}, {}, 0}, {1, 2, 0, 0, 0, {-100, 0, 0}, {}, 0}, 0.0},
        {"rigorous, dX 100 and 10 ppm",
         {2, 1, 0, 0, 0, {100, 0, 0}, {}, 10},
         {1, 2, 0, 0, 0, {-100 * k10, 0, 0}, {}, (k10 - 1) * 1e6},
         1e-9},
        {"rigorous value of 10 ppm", {2, 1, 0, 0, 0, {100, 0, 0}, {}, 10},
         {1, 2, 0, 0, 0, {-99.99900001, 0, 0}, {}, -9.9999000009999}, 1e-8},
        {"convention 2 negates", {3, 1, 0, 0, 2, {1, 0, 0}, {0.5, -0.25, 2}, 2},
         {1, 3, 0, 0, 2, {-1, 0, 0}, {-0.5, 0.25, -2}, -2}, 0.0},
        {"convention 1 negates", {3, 1, 1, 1, 1, {1, -2, 3}, {4, 5, 6}, -7},
         {1, 3, 1, 1, 1, {-1, 2, -3}, {-4, -5, -6}, 7}, 0.0},
        {"small-angle inverse, RZ 1 arc-second, position vector", {2, 1, 0, 0, -1, {10, 0, 0}, {0, 0, 1}, 0},
         {1, 2, 0, 0, -1, {-10, dy, 0}, {0, 0, -1}, 0}, 1e-15},
        {"small-angle inverse, RZ 1 arc-second, coordinate frame", {2, 1, 1, 0, -1, {10, 0, 0}, {0, 0, 1}, 0},
         {1, 2, 1, 0, -1, {-10, -dy, 0}, {0, 0, -1}, 0}, 1e-15},
        {"small-angle inverse, RZ in micro-radians", {2, 1, 0, 1, -1, {10, 0, 0}, {0, 0, 4.84813681109536}, 0},
         {1, 2, 0, 1, -1, {-10, dy, 0}, {0, 0, -4.84813681109536}, 0}, 1e-15},
        {"small-angle scale", {2, 1, 0, 0, -1, {}, {}, 10}, {1, 2, 0, 0, -1, {}, {}, -10 + 1e-4}, 1e-15},
        {"translation below 1e-6 cleared", {2, 1, 0, 0, 2, {5e-7, 2e-6, 0}, {5e-10, 2e-9, 0}, 5e-10},
         {1, 2, 0, 0, 2, {0, -2e-6, 0}, {0, -2e-9, 0}, 0}, 0.0},
    };
    for (const Row& row : rows) {
        Record parameters(row.in);
        Record rates(row.in);
        // Both records start with the same fields, so each row checks the parameters and the rates
        // at once. The null arguments are the origin and epoch records, which a shift need not
        // have.
        ReverseDatumShift(parameters.bytes, nullptr, rates.bytes, nullptr);
        ExpectFields(parameters.Read(), row.want, row.tolerance, row.what);
        ExpectFields(rates.Read(), row.want, row.tolerance, row.what);
        // The words the reversal does not own are left as they were.
        EXPECT_EQ(Get<std::int32_t>(parameters.bytes, R::kShiftCode), 77) << row.what;
        EXPECT_EQ(Get<std::int32_t>(parameters.bytes, R::kShiftType), 5) << row.what;
        EXPECT_EQ(Get<std::int32_t>(parameters.bytes, 28), 0x5a5a5a5a) << row.what;
    }
}

TEST(DatumShiftReversal, OriginAndEpochRecords) {
    // Origin mode 1: the origin moves by the translation, which is negated.
    Record parameters(Fields{2, 1, 0, 0, 0, {10, 20, 30}, {1, 2, 3}, 4});
    Record rates(Fields{2, 1, 0, 0, 0, {0.1, 0.2, 0.3}, {0.01, 0, 0}, 0.5});
    Origin origin(2, 1, 1, {1, 2, 3});
    std::uint8_t epoch[DatumEpochRecord::kSize];
    // Every byte gets a value of its own, so any change shows. The datum numbers then overwrite
    // the first eight bytes, and the comparison below starts behind them.
    for (std::size_t i = 0; i < sizeof epoch; ++i) epoch[i] = static_cast<std::uint8_t>(i + 1);
    Put(epoch, DatumEpochRecord::kDatumA, std::int32_t{2});
    Put(epoch, DatumEpochRecord::kDatumB, std::int32_t{1});
    std::uint8_t epochBefore[sizeof epoch];
    std::memcpy(epochBefore, epoch, sizeof epoch);

    ReverseDatumShift(parameters.bytes, origin.bytes, rates.bytes, epoch);
    // With an origin of mode 1 the reversal is plain negation, even for convention 0 with three
    // rotations and a scale of 4 ppm.
    ExpectFields(parameters.Read(), {1, 2, 0, 0, 0, {-10, -20, -30}, {-1, -2, -3}, -4}, 0.0, "parameters");
    ExpectFields(rates.Read(), {1, 2, 0, 0, 0, {-0.1, -0.2, -0.3}, {-0.01, 0, 0}, -0.5}, 0.0, "rates");
    // The old origin plus the old translation: 1 + 10, 2 + 20 and 3 + 30.
    EXPECT_EQ(origin.Xyz(), (Vec{11, 22, 33}));
    EXPECT_EQ(Get<std::int32_t>(origin.bytes, O::kDatumA), 1);
    EXPECT_EQ(Get<std::int32_t>(origin.bytes, O::kDatumB), 2);
    EXPECT_EQ(Get<std::int32_t>(epoch, DatumEpochRecord::kDatumA), 1);
    EXPECT_EQ(Get<std::int32_t>(epoch, DatumEpochRecord::kDatumB), 2);
    EXPECT_EQ(std::memcmp(epoch + 8, epochBefore + 8, sizeof epoch - 8), 0) << "epoch values untouched";

    // Origin mode 0: the origin is cleared; another mode keeps translations,
    // scale and origin and negates only the rotations.
    Record geocentric(Fields{2, 1, 0, 0, 2, {10, 20, 30}, {}, 4});
    Record geocentricRates(Fields{2, 1, 0, 0, 2, {}, {}, 0});
    Origin cleared(2, 1, 0, {1, 2, 3});
    ReverseDatumShift(geocentric.bytes, cleared.bytes, geocentricRates.bytes, nullptr);
    EXPECT_EQ(cleared.Xyz(), (Vec{0, 0, 0}));
    EXPECT_EQ(geocentric.Read().t, (Vec{-10, -20, -30}));

    Record kept(Fields{2, 1, 0, 0, 0, {10, 20, 30}, {1, 0, 0}, 4});
    Record keptRates(Fields{2, 1, 0, 0, 0, {}, {}, 0});
    // Mode 7 is neither 0 nor 1. The datum numbers are still swapped, as the expected fields show.
    Origin other(2, 1, 7, {1, 2, 3});
    ReverseDatumShift(kept.bytes, other.bytes, keptRates.bytes, nullptr);
    ExpectFields(kept.Read(), {1, 2, 0, 0, 0, {10, 20, 30}, {-1, 0, 0}, 4}, 0.0, "other origin mode");
    EXPECT_EQ(other.Xyz(), (Vec{1, 2, 3}));
    // A coordinate below 1e-6 of a moved origin is stored as 0.
    Record tiny(Fields{2, 1, 0, 0, 0, {-1.0 + 4e-7, 0, 0}, {}, 0});
    Record tinyRates(Fields{2, 1, 0, 0, 0, {}, {}, 0});
    Origin moved(2, 1, 1, {1.0, 5, 6});
    ReverseDatumShift(tiny.bytes, moved.bytes, tinyRates.bytes, nullptr);
    EXPECT_EQ(moved.Xyz(), (Vec{0, 5, 6}));
}

TEST(DatumShiftReversal, EpochAloneTakesAStandInParameterRecord) {
    // Only the rates and the epoch are passed in this test. The expected rates keep their frame
    // flag and convention, and their values change sign.
    Record rates(Fields{3, 1, 1, 0, 2, {0.01, -0.02, 0.03}, {0.001, 0, 0}, 0.002});
    std::uint8_t epoch[DatumEpochRecord::kSize] = {};
    Put(epoch, DatumEpochRecord::kDatumA, std::int32_t{3});
    Put(epoch, DatumEpochRecord::kDatumB, std::int32_t{1});
    Put(epoch, DatumEpochRecord::kEpochs, 2010.5);
    ReverseDatumEpoch(rates.bytes, epoch);
    ExpectFields(rates.Read(), {1, 3, 1, 0, 2, {-0.01, 0.02, -0.03}, {-0.001, 0, 0}, -0.002}, 0.0, "rates");
    EXPECT_EQ(Get<std::int32_t>(epoch, DatumEpochRecord::kDatumA), 1);
    EXPECT_EQ(Get<std::int32_t>(epoch, DatumEpochRecord::kDatumB), 3);
    // The epoch itself stays the same, since the reversal changes the direction of a shift and not
    // its date.
    EXPECT_EQ(Get<double>(epoch, DatumEpochRecord::kEpochs), 2010.5);
}

// A record of the rigorous convention and its reversal, applied one after the
// other, bring a surface point back; negating the angles, as a first-order
// inverse does, misses it by the second-order terms of the rotation.
TEST(DatumShiftReversal, RigorousInverseReturnsThePoint) {
    // Surface points in several directions: the miss of a first-order inverse
    // depends on where the point lies.
    const Vec points[] = {{6'378'137.0, 0, 0},         {0, 6'378'137.0, 0},          {0, 0, 6'356'752.3},
                          {3'900'000.0, 300'000.0, 5'000'000.0}, {-2'700'000.0, -4'300'000.0, 3'850'000.0},
                          {4'500'000.0, 4'500'000.0, 0}};
    struct Case {
        double arcSeconds;
        // In metres, for the worst of the points above.
        double literalAtLeast;  // the worst miss of the first-order inverse exceeds it
    };
    // The miss of negated angles grows with the square of the rotation: from 1 to 20 arc-seconds
    // the bound rises 400-fold, from 2e-4 to 8e-2 m.
    const Case cases[] = {{1, 2e-4}, {5, 5e-3}, {20, 8e-2}, {60, 0.8}};
    for (const Case& c : cases) {
        for (const std::int32_t frame : {0, 1}) {
            for (const std::int32_t unit : {0, 1}) {
                // Gives the same rotation in either unit: one arc-second is about 4.848
                // micro-radians.
                const double angle = unit == 1 ? c.arcSeconds * kRadiansPerArcSecond * 1e6 : c.arcSeconds;
                const Fields forward{2, 1, frame, unit, 0, {-87.5, 98.4, 121.3}, {angle, -angle, angle}, 3.5};
                Record parameters(forward);
                // The call takes a rate record as well; zeros keep it out of the result.
                Record rates(Fields{2, 1, frame, unit, 0, {}, {}, 0});
                ReverseDatumShift(parameters.bytes, nullptr, rates.bytes, nullptr);
                const Fields exact = parameters.Read();
                // Takes translation and scale from the exact inverse and replaces only the
                // rotations, so the difference in the misses comes from the angles alone.
                Fields literal = exact;
                literal.r = {-angle, angle, -angle};

                double exactMiss = 0.0, literalMiss = 0.0;
                for (const Vec& point : points) {
                    const Vec there = ApplyHelmert(forward, point);
                    // Each point goes forward with the original record and back with the reversed
                    // one; the largest distance from its start counts.
                    exactMiss = std::max(exactMiss, Distance(ApplyHelmert(exact, there), point));
                    literalMiss = std::max(literalMiss, Distance(ApplyHelmert(literal, there), point));
                }
                // The exact inverse must return within a micrometre, for every rotation size,
                // frame and unit in the loops.
                EXPECT_LT(exactMiss, 1e-6) << c.arcSeconds << "\" frame " << frame << " unit " << unit;
                EXPECT_GT(literalMiss, c.literalAtLeast) << c.arcSeconds << "\" frame " << frame << " unit " << unit;
                // Prints one line for each angle rather than one for each of the four frame and
                // unit combinations.
                if (frame == 0 && unit == 0)
                    std::printf("rotations %g\": exact inverse misses %.3g m, negated angles %.3g m\n", c.arcSeconds,
                                exactMiss, literalMiss);
            }
        }
    }
}

TEST(DatumShiftReversal, TwiceRestoresTheRecord) {
    struct Case {
        const char* what;
        std::int32_t convention;
        std::int32_t originMode;
        // False for the small-angle inverse, which does not undo itself completely. A scale of
        // -12.5 ppm becomes 12.5 + 1.5625e-4 and then about -12.4999999961, which is 3.9e-9 off
        // and outside the 1e-9 used below.
        bool everyValue;  // else only the datum numbers and rotations
    };
    // Convention 3 is expected to come back within the same tolerance as 0. An origin is passed in
    // every case, so mode 0 also runs with a record present.
    const Case cases[] = {
        {"rigorous", 0, 0, true},       {"another rigorous code", 3, 0, true},
        {"convention 1", 1, 0, true},   {"convention 2", 2, 0, true},
        {"origin mode 1", 0, 1, true},  {"small-angle inverse", -1, 0, false},
    };
    for (const Case& c : cases) {
        for (const std::int32_t frame : {0, 1}) {
            const Fields in{4, 1, frame, 0, c.convention, {-87.5, 98.4, 121.3}, {20.0, -35.0, 60.0}, -12.5};
            Record parameters(in);
            // The rates use unit 1 while the parameters use unit 0, so each record must be
            // reversed by its own unit.
            Record rates(Fields{4, 1, frame, 1, c.convention, {0.001, -0.002, 0.003}, {0.01, 0.02, -0.03}, 0.004});
            const Record ratesIn = rates;
            Origin origin(4, 1, c.originMode, {1000.5, -2000.25, 3000.0});
            const Vec originIn = origin.Xyz();
            // The first pass turns the datum pair 4, 1 into 1, 4 and the second turns it back.
            for (int pass = 0; pass < 2; ++pass)
                ReverseDatumShift(parameters.bytes, origin.bytes, rates.bytes, nullptr);
            const Fields out = parameters.Read();
            SCOPED_TRACE(c.what);
            if (c.everyValue) {
                ExpectFields(out, in, 1e-9, "parameters");
                ExpectFields(rates.Read(), ratesIn.Read(), 1e-9, "rates");
                // Only a moved origin can return: 1000.5 - 87.5 = 913, and the second pass adds
                // 87.5 again. Mode 0 clears the origin, so nothing is left to compare.
                if (c.originMode == 1) { EXPECT_EQ(origin.Xyz(), originIn); }
            } else {
                EXPECT_EQ(out.a, in.a);
                EXPECT_EQ(out.b, in.b);
                // Compared exactly, because the small-angle inverse only flips the sign of the
                // rotations and two flips restore every bit.
                EXPECT_EQ(out.r, in.r);
            }
        }
    }
}
