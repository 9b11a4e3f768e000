/*
 * Checks CDatumShift, a seven-parameter shift between two ellipsoids, against a worked example,
 * PROJ's cct and matrices multiplied out in the tests. The ellipsoid that an input point sits on
 * selects the direction: the first one given to SetEllipsoids runs the shift forwards, the second
 * backwards. The fixture owns the ellipsoids and hands out their addresses, and most round trips
 * go through its Configure and Shift helpers. Parameter sets and sample points come from fixed
 * seeds, so the tolerances are met or missed on the same data in each run. Later tests cover
 * setters, binary records, the text report, datum grids and the conversions built on the virtual
 * cartesian step.
 */
#include "legacy_geodesy/shifts/DatumShift.h"

#include "legacy_geodesy/DatumShiftReversal.h"
#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/GeoPoint.h"
#include "tests/legacy_geodesy/LegacyOracle.h"
#include "tests/legacy_geodesy/shifts/DatumShiftSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace datum_shift_test {

using LegacyTest::Number;
using ShiftTest::Distance;
using ShiftTest::Xyz;
using ShiftTest::XyzOf;

// One random shift in the units the setters take: metres for the translation and pivot,
// arc-seconds and ppm for the rest. Aggregate initialisation relies on this member order, as in
// the negated set built for the Rz Ry Rx pipeline.
struct Parameters {
    double t[3];
    double r[3];  // arc-seconds
    // Becomes the factor 1 + ppm * 1e-6, so 20 ppm is 1.00002.
    double ppm;
    double pivot[3];
};

// Translations up to 500 m, rotations up to 60", scales up to 20 ppm, the
// pivot a point near the surface.
std::vector<Parameters> ParameterSets(unsigned seed, int count) {
    // The same seed and count give the same sets. The draws share one generator, so adding or
    // reordering a draw changes each value that follows it.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> t(-500.0, 500.0), r(-60.0, 60.0), ppm(-20.0, 20.0);
    const CEllipsoid wgs = LegacyTest::MakeEllipsoid(LegacyTest::kWgs84);
    // The pivots use seed + 1 so that they do not replay the random stream that yields the
    // translations and angles.
    const std::vector<Xyz> pivots = ShiftTest::CartesianSamples(wgs, seed + 1, count);
    std::vector<Parameters> sets;
    for (int i = 0; i < count; ++i) {
        Parameters p{};
        for (double& v : p.t) v = t(rng);
        for (double& v : p.r) v = r(rng);
        p.ppm = ppm(rng);
        p.pivot[0] = pivots[i].x;
        p.pivot[1] = pivots[i].y;
        p.pivot[2] = pivots[i].z;
        sets.push_back(p);
    }
    return sets;
}

// Builds the numeric part of a PROJ definition. Each term starts with a space, so the result can
// be appended straight to "+proj=helmert". The scale goes with the translation flag, which lets a
// pipeline put the rotation in one step and translation plus scale in another. The caller adds the
// +convention itself, because these numbers carry no sign rule.
std::string HelmertArguments(const Parameters& p, bool rotations = true, bool translation = true) {
    std::string s;
    if (translation)
        s += " +x=" + Number(p.t[0]) + " +y=" + Number(p.t[1]) + " +z=" + Number(p.t[2]) + " +s=" + Number(p.ppm);
    if (rotations) s += " +rx=" + Number(p.r[0]) + " +ry=" + Number(p.r[1]) + " +rz=" + Number(p.r[2]);
    return s;
}

// The ellipsoids are members so that they outlive the shifts created inside a test, whose results
// are compared with their addresses.
class DatumShiftTest : public ::testing::Test {
protected:
    // Loads a parameter set with from_ as the forward side and to_ as the backward one. The angles
    // are passed unchanged for both frames, so the same set describes opposite rotations in frame
    // 0 and frame 1. With `pivot` false the origin is not touched; a reused shift would keep its
    // earlier one.
    void Configure(CDatumShift& shift, const Parameters& p, int convention, int frame, bool pivot) {
        shift.SetEllipsoids(&from_, &to_);
        shift.SetRotation(convention, frame, 0, p.r[0], p.r[1], p.r[2]);
        shift.SetTranslation(p.t[0], p.t[1], p.t[2]);
        shift.SetScalePpm(p.ppm);
        if (pivot) shift.SetOrigin(1, p.pivot[0], p.pivot[1], p.pivot[2]);
    }
    // Runs the cartesian step on a point labelled with `on`: from_ goes forwards, to_ backwards.
    // The output starts without an ellipsoid, so the label it ends up with can only come from the
    // shift.
    static Xyz Shift(CDatumShift& shift, const CEllipsoid& on, const Xyz& p) {
        CCartesianPoint in(&on);
        in.Set(p.x, p.y, p.z);
        CCartesianPoint out(static_cast<const CEllipsoid*>(nullptr));
        shift.CartesianToCartesian(in, out);
        return XyzOf(out);
    }

    // The names matter as well as the axes: the report test expects "WGS 72" and "WGS 84" in its
    // text.
    CEllipsoid from_ = LegacyTest::MakeEllipsoid({"WGS 72", 6378135.0, 298.26});
    CEllipsoid to_ = LegacyTest::MakeEllipsoid(LegacyTest::kWgs84);
    // Belongs to neither side of the shift. It serves as a wrong starting label on output points
    // and as an input the shift has to ignore.
    CEllipsoid other_ = LegacyTest::MakeEllipsoid(LegacyTest::kBessel1841);
};

}  // namespace datum_shift_test

using namespace datum_shift_test;

// The worked example of the seven-parameter methods (WGS 72 to WGS 84), in
// both frames and every convention; cct gives the same result for both frames.
TEST_F(DatumShiftTest, WorkedExampleInEveryConventionAndFrame) {
    // Frame 1 takes the negated angle, so each row describes the same rotation. With only rz set,
    // the order of the three rotations makes no difference, and at 0.554" the exact and
    // small-angle forms differ by about 1e-5 m here, far inside the tolerance.
    struct Case {
        int convention, frame;
        double rz;
    } const cases[] = {{1, 0, 0.554}, {1, 1, -0.554}, {2, 0, 0.554}, {2, 1, -0.554},
                       {0, 0, 0.554}, {0, 1, -0.554}, {3, 0, 0.554}, {4, 1, -0.554}};
    // By hand: 0.554" is 2.68587e-6 rad. X gains 0.801 m from the scale and loses 255768.55 *
    // 2.68587e-6 = 0.687 m, giving +0.114. Y gains 0.056 + 9.824 = 9.880 m, and Z gains 1.139 +
    // 4.5 = 5.639 m.
    const Xyz expected{3657660.774, 255778.430, 5201387.749};
    for (const Case& c : cases) {
        CDatumShift shift;
        shift.SetEllipsoids(&from_, &to_);
        shift.SetRotation(c.convention, c.frame, 0, 0.0, 0.0, c.rz);
        shift.SetTranslation(0.0, 0.0, 4.5);
        shift.SetScalePpm(0.219);
        const Xyz out = Shift(shift, from_, {3657660.66, 255768.55, 5201382.11});
        EXPECT_LT(Distance(out, expected), 1e-3) << "convention " << c.convention << " frame " << c.frame;
    }
}

// Forward against PROJ on a global sample and random parameter sets: one cct
// run per definition.
TEST_F(DatumShiftTest, ConventionsAgreeWithProj) {
    if (!LegacyTest::RequireTool("cct", "proj-bin")) return;
    // `definition` is a plain function pointer, which works because the lambdas below capture
    // nothing. Each one has to describe in PROJ terms the same transformation that convention,
    // frame and pivot select in the shift.
    struct Case {
        const char* label;
        int convention, frame;
        bool pivot;
        std::string (*definition)(const Parameters&);
    } const cases[] = {
        {"small-angle", 1, 0, false,
         [](const Parameters& p) { return "+proj=helmert" + HelmertArguments(p) + " +convention=position_vector"; }},
        {"small-angle, linearised backward", 2, 0, false,
         [](const Parameters& p) { return "+proj=helmert" + HelmertArguments(p) + " +convention=position_vector"; }},
        {"coordinate frame", 1, 1, false,
         [](const Parameters& p) { return "+proj=helmert" + HelmertArguments(p) + " +convention=coordinate_frame"; }},
        {"exact Rx Ry Rz", 3, 0, false,
         [](const Parameters& p) {
             return "+proj=helmert +exact" + HelmertArguments(p) + " +convention=position_vector";
         }},
        // PROJ's exact coordinate frame transposes Rx Ry Rz: Rz Ry Rx of the negated angles.
        {"exact Rz Ry Rx, coordinate frame", 0, 1, false,
         [](const Parameters& p) {
             return "+proj=helmert +exact" + HelmertArguments(p) + " +convention=coordinate_frame";
         }},
        {"exact Rz Ry Rx", 0, 0, false,
         [](const Parameters& p) {
             // The transpose of Rx Ry Rz of the negated angles, then translation and scale.
             const Parameters negated{{0, 0, 0}, {-p.r[0], -p.r[1], -p.r[2]}, 0.0, {0, 0, 0}};
             // The first step holds only the negated rotation and is run with +inv, which
             // transposes Rx(-a) Ry(-b) Rz(-c) into Rz(c) Ry(b) Rx(a). The second step has no
             // rotation, so scale and translation follow the rotation in the same order as in the
             // shift.
             return "+proj=pipeline +step +proj=helmert +exact" + HelmertArguments(negated, true, false) +
                    " +convention=position_vector +inv +step +proj=helmert" + HelmertArguments(p, false, true) +
                    " +convention=position_vector";
         }},
        {"about an origin", 1, 0, true,
         [](const Parameters& p) {
             return "+proj=molobadekas" + HelmertArguments(p) + " +px=" + Number(p.pivot[0]) +
                    " +py=" + Number(p.pivot[1]) + " +pz=" + Number(p.pivot[2]) + " +convention=position_vector";
         }},
    };
    // One sample serves all 21 runs, seven definitions for each of three parameter sets.
    const std::vector<Xyz> points = ShiftTest::CartesianSamples(from_, 152, 300);
    for (const Parameters& p : ParameterSets(7, 3)) {
        for (const Case& c : cases) {
            const std::string definition = c.definition(p);
            const std::vector<Xyz> oracle = ShiftTest::CctCartesian(definition, points);
            // CctCartesian returns an empty list when a row is too short, so this check has to
            // come before oracle[i] is read.
            ASSERT_EQ(oracle.size(), points.size()) << "cct failed: " << definition;
            CDatumShift shift;
            Configure(shift, p, c.convention, c.frame, c.pivot);
            double worst = 0.0;
            for (std::size_t i = 0; i < points.size(); ++i)
                worst = LegacyTest::Worse(worst, Distance(Shift(shift, from_, points[i]), oracle[i]));
            EXPECT_LT(worst, 1e-6) << c.label << ": " << definition;
        }
    }
}

// Rz Rx Ry has no PROJ form: against the product written out here.
TEST_F(DatumShiftTest, ConventionFourIsRzRxRy) {
    using M = std::array<std::array<double, 3>, 3>;
    // Multiplies a by b, so the product applied to a vector turns it by b first. The result must
    // start at zero because the inner loop accumulates into it.
    const auto mul = [](const M& a, const M& b) {
        M c{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
        return c;
    };
    // The three lambdas give right-handed rotations of the vector itself, a positive rz turning +x
    // towards +y. This is the sign of frame 0, which the shift below is configured with.
    const auto rx = [](double a) {
        return M{{{1, 0, 0}, {0, std::cos(a), -std::sin(a)}, {0, std::sin(a), std::cos(a)}}};
    };
    const auto ry = [](double a) {
        return M{{{std::cos(a), 0, std::sin(a)}, {0, 1, 0}, {-std::sin(a), 0, std::cos(a)}}};
    };
    const auto rz = [](double a) {
        return M{{{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}}};
    };
    const std::vector<Xyz> points = ShiftTest::CartesianSamples(from_, 4, 100);
    for (const Parameters& p : ParameterSets(11, 5)) {
        CDatumShift shift;
        Configure(shift, p, 4, 0, false);
        // Radians per arc-second, pi / 648000.
        const double k = 4.84813681109536e-6;
        // Read from the right, the point is turned about y, then x, then z.
        const M r = mul(mul(rz(p.r[2] * k), rx(p.r[0] * k)), ry(p.r[1] * k));
        const double s = 1.0 + p.ppm * 1e-6;
        double worst = 0.0;
        for (const Xyz& q : points) {
            const double v[3] = {q.x, q.y, q.z};
            double e[3];
            // The scale multiplies the rotated vector only; the translation is added unscaled.
            for (int i = 0; i < 3; ++i) e[i] = s * (r[i][0] * v[0] + r[i][1] * v[1] + r[i][2] * v[2]) + p.t[i];
            worst = LegacyTest::Worse(worst, Distance(Shift(shift, from_, q), {e[0], e[1], e[2]}));
        }
        EXPECT_LT(worst, 1e-6);
    }
}

// Backward after forward: the exact inverse for every convention but the
// linearised one, whose round trip is off by its second-order terms.
TEST_F(DatumShiftTest, BackwardUndoesForward) {
    const std::vector<Xyz> points = ShiftTest::CartesianSamples(from_, 21, 300);
    const std::vector<Parameters> sets = ParameterSets(31, 4);
    for (const int convention : {0, 1, 3, 4})
        for (const int frame : {0, 1})
            for (const bool pivot : {false, true}) {
                // The worst error covers all four parameter sets, so a failure names the
                // combination of convention, frame and pivot but not the set.
                double worst = 0.0;
                for (const Parameters& p : sets) {
                    CDatumShift shift;
                    Configure(shift, p, convention, frame, pivot);
                    for (const Xyz& q : points) {
                        const Xyz forward = Shift(shift, from_, q);
                        // Labelling the forward result with to_ is what makes the second call run
                        // backwards.
                        worst = LegacyTest::Worse(worst, Distance(Shift(shift, to_, forward), q));
                    }
                }
                EXPECT_LT(worst, 1e-6) << "convention " << convention << " frame " << frame << " pivot " << pivot;
            }

    double worst = 0.0;
    // Starts below zero because the check after the loop wants a negative excess; from 0.0 the
    // running maximum could never pass it.
    double worstExcess = -1.0;
    for (const Parameters& p : sets) {
        CDatumShift shift;
        Configure(shift, p, 2, 0, false);
        // For small angles the length of the angle vector is close to the total rotation in
        // radians. Three angles of 60" give 103.9", or 5.04e-4 rad.
        const double r = std::hypot(p.r[0], p.r[1], p.r[2]) * 4.84813681109536e-6;
        const double ds = p.ppm * 1e-6;
        const double t = std::hypot(p.t[0], p.t[1], p.t[2]);
        for (const Xyz& q : points) {
            const double error = Distance(Shift(shift, to_, Shift(shift, from_, q)), q);
            // (2 - s) s R^T R = 1 - ds^2 - K^2 ..., and (2 - s) R^T t - t.
            const double bound = (r * r + ds * ds) * std::hypot(q.x, q.y, q.z) + (r + std::fabs(ds)) * t;
            worst = LegacyTest::Worse(worst, error);
            // One percent is left for terms of higher order and a micrometre for rounding.
            worstExcess = LegacyTest::Worse(worstExcess, error - 1.01 * bound - 1e-6);
        }
    }
    EXPECT_LT(worstExcess, 0.0);
    // The lower limit keeps the test meaningful: if convention 2 quietly used the exact inverse,
    // the upper bound alone would still pass.
    EXPECT_GT(worst, 1e-3) << "the linearised backward step should not be the exact inverse";
    std::printf("linearised backward step (rotations to 60\", 500 m, 20 ppm): round trip off by up to %.4f m\n", worst);
}

// The backward parameters follow a change of the forward ones.
TEST_F(DatumShiftTest, BackwardFollowsChangedParameters) {
    const std::vector<Parameters> sets = ParameterSets(3, 2);
    const Xyz q{3657660.66, 255768.55, 5201382.11};
    CDatumShift shift;
    Configure(shift, sets[0], 0, 0, false);
    // The result is dropped. A backward run is made only to have the inverse built, so that the
    // next setter has something to invalidate.
    Shift(shift, to_, q);
    EXPECT_TRUE(shift.InverseReady());
    shift.SetTranslation(sets[1].t[0], sets[1].t[1], sets[1].t[2]);
    EXPECT_FALSE(shift.InverseReady());
    // The backward call rebuilds the inverse on demand from the new translation, with no explicit
    // ComputeInverse in between. The origin and the scale are then changed in turn and checked by
    // the same round trip.
    EXPECT_LT(Distance(Shift(shift, to_, Shift(shift, from_, q)), q), 1e-6);
    shift.SetOrigin(1, sets[1].pivot[0], sets[1].pivot[1], sets[1].pivot[2]);
    EXPECT_LT(Distance(Shift(shift, to_, Shift(shift, from_, q)), q), 1e-6);
    shift.SetScalePpm(-7.0);
    EXPECT_LT(Distance(Shift(shift, to_, Shift(shift, from_, q)), q), 1e-6);

    // The linearised convention keeps its backward step, but built from the
    // parameters in force: a stale origin or translation would be off by
    // hundreds of metres, not by its second-order terms.
    CDatumShift linear;
    Configure(linear, sets[0], 2, 0, true);
    linear.SetTranslation(sets[1].t[0], sets[1].t[1], sets[1].t[2]);
    EXPECT_LT(Distance(Shift(linear, to_, Shift(linear, from_, q)), q), 1.0);
    // Passing through convention 0 and back shows that returning to the linearised form restores
    // its own inverse, not one left over from the exact form.
    linear.SetRotation(0, 0, 0, 10.0, 10.0, 10.0);
    linear.SetRotation(2, 0, 0, 10.0, 10.0, 10.0);
    EXPECT_TRUE(linear.InverseReady());
    // 2 - s stands in for 1 / s to first order: for s = 1.00002 it gives 0.99998, where the true
    // reciprocal is 0.9999800004.
    EXPECT_EQ(linear.InverseScale(), 2.0 - linear.Scale());
    EXPECT_LT(Distance(Shift(linear, to_, Shift(linear, from_, q)), q), 1.0);
}

TEST_F(DatumShiftTest, RotationUnitsAndFrames) {
    // Three ways to enter one rotation: arc-seconds (unit 0), microradians (unit 1), and
    // arc-seconds with opposite signs in frame 1. The stored angles are radians in the sense of
    // frame 0 whichever way they came in.
    CDatumShift seconds, micro, frame;
    seconds.SetRotation(1, 0, 0, 1.0, -2.0, 3.0);
    micro.SetRotation(1, 0, 1, 4.84813681109536, -2.0 * 4.84813681109536, 3.0 * 4.84813681109536);
    frame.SetRotation(1, 1, 0, -1.0, 2.0, -3.0);
    for (int i = 0; i < 3; ++i) {
        // The two units reach the value through different multiplications, so a few last-place
        // units are allowed. Flipping a sign is exact, hence the strict comparison for the frame.
        EXPECT_DOUBLE_EQ(micro.Rotation()[i], seconds.Rotation()[i]);
        EXPECT_EQ(frame.Rotation()[i], seconds.Rotation()[i]);
    }
    EXPECT_EQ(seconds.Rotation()[0], 4.84813681109536e-6);
    CDatumShift radians;
    // This overload has no frame or unit code and stores its angles as given, in radians.
    radians.SetRotation(0, 1e-5, 2e-5, 3e-5);
    EXPECT_EQ(radians.Rotation()[2], 3e-5);
}

// Out-of-range codes keep the stored ones; a zero scale keeps the previous scale.
TEST_F(DatumShiftTest, SettersKeepWhatTheyDoNotAccept) {
    CDatumShift shift;
    // Codes are chosen that differ from 0, so a rejected call that reset them to zero would be
    // noticed.
    shift.SetRotation(3, 1, 1, 0.0, 0.0, 1.0);
    struct Case {
        int convention, frame, unit;
    } const rejected[] = {{5, 2, 2}, {-1, -1, -1}, {7, 9, 3}};
    for (const Case& c : rejected) {
        // Only the codes are refused; the angles are still taken and read with the stored unit and
        // frame.
        shift.SetRotation(c.convention, c.frame, c.unit, 0.0, 0.0, 1.0);
        EXPECT_EQ(shift.Convention(), 3);
        EXPECT_EQ(shift.FrameRotation(), 1);
        EXPECT_EQ(shift.RotationUnit(), 1);
        // 1.0 microradian with the sign turned by frame 1. A unit that had fallen back to 0 would
        // give -4.848e-6, a lost frame flag +1e-6.
        EXPECT_EQ(shift.Rotation()[2], -1e-6);
    }
    shift.SetScalePpm(5.0);
    // -1e6 ppm makes the factor 1 - 1 = 0, so the 5 ppm set before has to survive.
    shift.SetScalePpm(-1e6);
    EXPECT_EQ(shift.Scale(), 1.0 + 5e-6);
    shift.SetScaleFactor(0.0);
    EXPECT_EQ(shift.Scale(), 1.0 + 5e-6);
    shift.SetOrigin(1, 1.0, 2.0, 3.0);
    shift.SetOrigin(2, 0.0, 0.0, 0.0);
    EXPECT_EQ(shift.OriginMode(), 1);
}

// The 88-byte parameter record and the 40-byte origin record.
TEST_F(DatumShiftTest, ParameterAndOriginRecords) {
    namespace R = DatumShiftRecord;
    namespace O = DatumShiftOrigin;
    // Fills a zeroed record field by field. One copy of seven doubles starting at the translation
    // covers three translations, three rotations and the ppm, so it depends on those fields lying
    // next to each other in that order.
    const auto record = [](std::int32_t frame, std::int32_t unit, std::int32_t convention, double ppm) {
        std::vector<std::uint8_t> bytes(R::kSize, 0);
        const double values[7] = {10.0, -20.0, 30.0, 1.5, -2.5, 0.75, ppm};
        std::memcpy(bytes.data() + R::kFrameFlag, &frame, 4);
        std::memcpy(bytes.data() + R::kRotationUnit, &unit, 4);
        std::memcpy(bytes.data() + R::kConvention, &convention, 4);
        std::memcpy(bytes.data() + R::kTranslation, values, sizeof values);
        return bytes;
    };
    CDatumShift fromRecord, bySetters;
    fromRecord.SetEllipsoids(&from_, &to_);
    bySetters.SetEllipsoids(&from_, &to_);
    // Set beforehand so that the clearing by SetParameters can be observed.
    fromRecord.SetOrigin(1, 1.0, 2.0, 3.0);
    // A flag of 3 has bits 0 and 1 set and must act like frame 1, which is what the setters are
    // given below.
    fromRecord.SetParameters(record(3, 1, 2, 4.0).data());  // frame flag bit 0 only
    bySetters.SetRotation(2, 1, 1, 1.5, -2.5, 0.75);
    bySetters.SetTranslation(10.0, -20.0, 30.0);
    bySetters.SetScalePpm(4.0);
    EXPECT_EQ(fromRecord.OriginMode(), 0) << "the parameters clear the origin";
    EXPECT_TRUE(fromRecord.InverseReady());
    EXPECT_EQ(fromRecord.InverseScale(), 2.0 - (1.0 + 4e-6));
    const Xyz q{3657660.66, 255768.55, 5201382.11};
    // Zero distance is demanded, not a tolerance: both routes have to store bit-identical
    // parameters, or the same arithmetic would give different results.
    EXPECT_EQ(Distance(Shift(fromRecord, from_, q), Shift(bySetters, from_, q)), 0.0);
    EXPECT_EQ(Distance(Shift(fromRecord, to_, q), Shift(bySetters, to_, q)), 0.0);

    fromRecord.SetParameters(record(0, 0, 3, -1e6).data());  // convention 3 is not read from a record
    // The 2 remains from the previous record, while the frame flag of this one is accepted.
    EXPECT_EQ(fromRecord.Convention(), 2);
    EXPECT_EQ(fromRecord.FrameRotation(), 0);
    EXPECT_EQ(fromRecord.Scale(), 1.0 + 4e-6) << "a zero scale keeps the previous one";
    fromRecord.SetParameters(record(0, 0, 0, 0.0).data());
    EXPECT_EQ(fromRecord.Convention(), 0);
    // Unlike the linearised convention, an exact one has no inverse until something computes it.
    EXPECT_FALSE(fromRecord.InverseReady());

    std::vector<std::uint8_t> origin(O::kSize, 0);
    // Rewrites the same buffer with another mode on each call and applies it to `fromRecord`, so
    // the modes below act on the state left by the previous one.
    const auto setOrigin = [&](std::int32_t mode) {
        const double xyz[3] = {100.0, 200.0, 300.0};
        std::memcpy(origin.data() + O::kOriginMode, &mode, 4);
        std::memcpy(origin.data() + O::kOrigin, xyz, sizeof xyz);
        fromRecord.SetOriginFromRecord(origin.data());
    };
    setOrigin(1);
    EXPECT_EQ(fromRecord.OriginMode(), 1);
    setOrigin(5);
    EXPECT_EQ(fromRecord.OriginMode(), 1) << "another mode keeps the current one";
    setOrigin(0);
    EXPECT_EQ(fromRecord.OriginMode(), 0);
}

TEST_F(DatumShiftTest, IdentityIsRelabelledToTheOtherSide) {
    CDatumShift shift;
    shift.SetEllipsoids(&from_, &to_);
    EXPECT_EQ(shift.IsIdentity(), 1);
    CCartesianPoint in(&from_);
    in.SetName("P1");
    in.Set(3657660.66, 255768.55, 5201382.11);
    // Starts on an unrelated ellipsoid, so the label checked below has to be written by the shift
    // even though no coordinate changes.
    CCartesianPoint out(&other_);
    shift.CartesianToCartesian(in, out);
    EXPECT_EQ(out.GetEllipsoid(), &to_);
    EXPECT_STREQ(out.GetName(), "P1");
    EXPECT_EQ(Distance(XyzOf(out), XyzOf(in)), 0.0);
    CCartesianPoint back(&other_);
    shift.CartesianToCartesian(out, back);
    EXPECT_EQ(back.GetEllipsoid(), &from_);
    EXPECT_EQ(Distance(XyzOf(back), XyzOf(in)), 0.0);

    // Geographic coordinates between two objects of one geometry come back as they were.
    const CEllipsoid twin = to_;
    // The copy has equal axes but its own address, so the side of a point and the label of the
    // result can still be told apart.
    shift.SetEllipsoids(&twin, &to_);
    CGeographicPoint g(&twin);
    SetGeographicPoint(g, 0.9, -0.3, 57.0);
    CGeographicPoint gOut(&other_);
    shift.GeographicToGeographic(g, gOut);
    EXPECT_EQ(gOut.GetEllipsoid(), &to_);
    EXPECT_NEAR(gOut.Latitude(), 0.9, 1e-12);
    EXPECT_NEAR(gOut.Longitude(), -0.3, 1e-12);
    EXPECT_NEAR(gOut.Height(), 57.0, 1e-4);

    // Any one parameter makes it a shift.
    const auto one = [](int which) {
        // `which` 0 to 2 sets one translation, 3 to 5 one rotation and 6 the scale. The values are
        // tiny, and one is negative, to show that the identity test neither rounds small
        // parameters away nor looks only for positive ones. Even 1e-6 ppm, a factor of 1 + 1e-12,
        // is distinct from 1 in a double.
        auto s = std::make_unique<CDatumShift>();
        if (which < 3)
            s->SetTranslation(which == 0 ? 1e-9 : 0, which == 1 ? -1e-9 : 0, which == 2 ? 1e-9 : 0);
        else if (which < 6)
            s->SetRotation(0, which == 3 ? 1e-12 : 0, which == 4 ? 1e-12 : 0, which == 5 ? 1e-12 : 0);
        else
            s->SetScalePpm(1e-6);
        return s;
    };
    for (int which = 0; which < 7; ++which) EXPECT_EQ(one(which)->IsIdentity(), 0) << which;
}

// A point on neither side, or on no ellipsoid, leaves the out record as it was.
TEST_F(DatumShiftTest, PointOnNeitherSideIsLeftAlone) {
    CDatumShift shift;
    Configure(shift, ParameterSets(5, 1)[0], 1, 0, false);
    // The casts give both list entries the same pointer type, which the braced list needs to
    // deduce its element type.
    for (const CEllipsoid* on : {static_cast<const CEllipsoid*>(&other_), static_cast<const CEllipsoid*>(nullptr)}) {
        CGeographicPoint g(on);
        SetGeographicPoint(g, 0.5, 0.5, 10.0);
        CCartesianPoint c(on);
        c.Set(4e6, 3e5, 4.9e6);
        CGeographicPoint gOut(&to_);
        // Name, label and coordinates are given recognisable values first, so a partial write by
        // any of the four conversions shows up.
        gOut.SetName("kept");
        SetGeographicPoint(gOut, 0.1, 0.2, 0.3);
        CCartesianPoint cOut(&to_);
        cOut.SetName("kept");
        cOut.Set(1.0, 2.0, 3.0);
        shift.GeographicToGeographic(g, gOut);
        shift.CartesianToGeographic(c, gOut);
        shift.GeographicToCartesian(g, cOut);
        shift.CartesianToCartesian(c, cOut);
        EXPECT_EQ(gOut.GetEllipsoid(), &to_);
        EXPECT_STREQ(gOut.GetName(), "kept");
        EXPECT_EQ(gOut.Latitude(), 0.1);
        EXPECT_EQ(gOut.Longitude(), 0.2);
        EXPECT_EQ(gOut.Height(), 0.3);
        EXPECT_EQ(cOut.GetEllipsoid(), &to_);
        EXPECT_EQ(cOut.X(), 1.0);
        EXPECT_EQ(cOut.Z(), 3.0);
    }
}

TEST_F(DatumShiftTest, OriginOnThePointOnlyTranslates) {
    const Xyz q{3657660.66, 255768.55, 5201382.11};
    CDatumShift shift;
    shift.SetEllipsoids(&from_, &to_);
    shift.SetRotation(0, 0, 0, 40.0, -50.0, 60.0);
    shift.SetTranslation(12.0, -34.0, 56.0);
    shift.SetScalePpm(15.0);
    // With the origin on the point itself, the difference that rotation and scale act on is zero,
    // however large they are. What remains is q plus the translation. The 1e-8 m tolerance leaves
    // room for rounding, as doubles near 5.2e6 are about 1e-9 apart.
    shift.SetOrigin(1, q.x, q.y, q.z);
    EXPECT_LT(Distance(Shift(shift, from_, q), {q.x + 12.0, q.y - 34.0, q.z + 56.0}), 1e-8);
}

// The translation in the backward system is the backward translation itself
// for a rotation about the geocentre; the plain negation otherwise.
TEST_F(DatumShiftTest, InverseTranslation) {
    const Parameters p = ParameterSets(9, 1)[0];
    // `rigorous` marks the cases that expect the computed backward translation: an exact inverse
    // and no pivot. Convention 2 and the pivoted case expect plain negation.
    struct Case {
        int convention;
        bool pivot;
        bool rigorous;
    } const cases[] = {{0, false, true}, {1, false, true}, {3, false, true}, {2, false, false}, {0, true, false}};
    for (const Case& c : cases) {
        CDatumShift shift;
        Configure(shift, p, c.convention, 0, c.pivot);
        // Has to run before BackwardTranslation is read below; 0 reports that the inverse was
        // computed.
        if (c.rigorous) { EXPECT_EQ(shift.ComputeInverse(), 0); }
        CCartesianPoint v(&from_);
        // The point carries the components of a translation, not a position. Its from_ label makes
        // to_ the expected label of the result.
        v.Set(p.t[0], p.t[1], p.t[2]);
        CCartesianPoint out(&other_);
        shift.InverseTranslation(v, out);
        EXPECT_EQ(out.GetEllipsoid(), &to_);
        const Xyz expected = c.rigorous ? Xyz{shift.BackwardTranslation()[0], shift.BackwardTranslation()[1],
                                              shift.BackwardTranslation()[2]}
                                        : Xyz{-p.t[0], -p.t[1], -p.t[2]};
        EXPECT_LT(Distance(XyzOf(out), expected), 1e-9) << c.convention << " " << c.pivot;
    }
    CDatumShift pivoted;
    Configure(pivoted, p, 0, 0, true);
    // With an origin in force the call answers 1 instead of 0, in line with the pivoted case
    // above, which expects the negated translation.
    EXPECT_EQ(pivoted.ComputeInverse(), 1);
}

TEST_F(DatumShiftTest, ReportIsByteExactInBothFrames) {
    // The report shows the angles as they were entered, so frame 1 must print -0.554 although the
    // stored angle has the opposite sign. The zero RX must come out as 0 in both frames, never as
    // -0.
    struct Case {
        int frame;
        double rz;
        const char* label;
    } const cases[] = {{0, 0.554, "Position Vector Rotation: "}, {1, -0.554, "Coordinate Frame Rotation: "}};
    for (const Case& c : cases) {
        CDatumShift shift;
        shift.SetEllipsoids(&from_, &to_);
        shift.SetRotation(1, c.frame, 0, 0.0, 1.25, c.rz);
        shift.SetTranslation(0.0, -3.5, 4.5);
        shift.SetScalePpm(0.219);
        std::ostringstream out;
        shift.WriteReport(out);
        EXPECT_EQ(out.str(), std::string("Datumshift From WGS 72 To WGS 84\n dX: 0 dY: -3.5 dZ: 4.5\n") + c.label +
                                 " RX: 0\" RY: 1.25\" RZ: " + (c.frame == 0 ? "0.554" : "-0.554") +
                                 "\"\nscale: 0.219 ppm\n");
    }
    // Without ellipsoids both names are empty, which leaves two spaces after "From" and one after
    // "To".
    CDatumShift unnamed;
    std::ostringstream out;
    unnamed.WriteReport(out);
    EXPECT_EQ(
        out.str(),
        "Datumshift From  To \n dX: 0 dY: 0 dZ: 0\nPosition Vector Rotation:  RX: 0\" RY: 0\" RZ: 0\"\nscale: 0 ppm\n");
}

namespace datum_shift_test {

// A shift that replaces only the cartesian step: the compositions must reach it.
class NudgedShift : public CDatumShift {
public:
    // Moves the shifted point 1 m along X, a change easy to recognise in the results of the
    // conversions that use this step. An output still without an ellipsoid was not shifted, so it
    // is left alone.
    void CartesianToCartesian(const CCartesianPoint& in, CCartesianPoint& out) override {
        CDatumShift::CartesianToCartesian(in, out);
        if (out.GetEllipsoid() != nullptr) out.Set(out.X() + 1.0, out.Y(), out.Z());
    }
};

}  // namespace datum_shift_test

TEST_F(DatumShiftTest, CompositionsGoThroughTheVirtualCartesianStep) {
    const Parameters p = ParameterSets(13, 1)[0];
    CDatumShift plain;
    NudgedShift nudged;
    Configure(plain, p, 1, 0, false);
    Configure(nudged, p, 1, 0, false);
    CGeographicPoint in(&from_);
    SetGeographicPoint(in, 0.7, 0.1, 20.0);
    CCartesianPoint a, b;
    plain.GeographicToCartesian(in, a);
    nudged.GeographicToCartesian(in, b);
    // Only X may differ. The small tolerance covers the rounding of adding 1 to a coordinate of
    // millions of metres, while Y has to match exactly.
    EXPECT_NEAR(b.X() - a.X(), 1.0, 1e-9);
    EXPECT_EQ(b.Y(), a.Y());
    CGeographicPoint ga, gb;
    plain.GeographicToGeographic(in, ga);
    nudged.GeographicToGeographic(in, gb);
    // At longitude 0.1 and latitude 0.7 one metre in X turns the longitude by about 0.0998 /
    // 4.885e6 = 2e-8 rad, far above the 1e-14 used below.
    EXPECT_NE(ga.Longitude(), gb.Longitude());
    CGeographicPoint fromNudged;
    // Converting the nudged cartesian point by hand must give the same position as the direct
    // geographic route, which shows that the route ends with the target ellipsoid's own
    // conversion.
    to_.CartesianToGeographic(b, fromNudged);
    EXPECT_NEAR(gb.Longitude(), fromNudged.Longitude(), 1e-14);
    EXPECT_NEAR(gb.Height(), fromNudged.Height(), 1e-8);
}

// An ellipsoid's kind-3 datum grid is removed from a geographic input and the
// other side's applied to a geographic result; a grid of another kind is not.
TEST_F(DatumShiftTest, DatumGridCorrectionAroundTheConversions) {
    const Parameters p = ParameterSets(17, 1)[0];
    struct Case {
        int kind;
        bool applied;
    } const cases[] = {{3, true}, {2, false}};
    for (const Case& c : cases) {
        CEllipsoid from = from_, to = to_;  // the grids go on these copies only
        // The two grids have different increments, so using the wrong grid or the wrong sign
        // changes the result. The test keeps its own pointers in order to read the call counters
        // at the end.
        auto gridFrom = std::make_shared<ShiftTest::OffsetGrid>(c.kind, 1e-5, 2e-5);
        auto gridTo = std::make_shared<ShiftTest::OffsetGrid>(c.kind, -3e-5, 4e-5);
        from.SetDatumGrid(gridFrom);
        to.SetDatumGrid(gridTo);
        CDatumShift gridded, plain;
        Configure(plain, p, 0, 0, false);
        Configure(gridded, p, 0, 0, false);
        // Replaces the ellipsoids that Configure set, so `gridded` works on the copies with grids
        // and `plain` on the fixture's without.
        gridded.SetEllipsoids(&from, &to);
        // Turns the expected corrections to zero for the kind that must be ignored, so both cases
        // share the checks below.
        const double f = c.applied ? 1.0 : 0.0;

        for (const int direction : {1, -1}) {
            const CEllipsoid& on = direction > 0 ? from : to;
            const CEllipsoid& plainOn = direction > 0 ? from_ : to_;
            // The grid on the input side is taken off and the one on the output side put on, so
            // the roles swap with the direction. Forwards, latitude 0.8 enters the plain shift as
            // 0.79999, and the result is expected 3e-5 lower than the plain one.
            const double removeLat = f * (direction > 0 ? 1e-5 : -3e-5), removeLon = f * (direction > 0 ? 2e-5 : 4e-5);
            const double applyLat = f * (direction > 0 ? -3e-5 : 1e-5), applyLon = f * (direction > 0 ? 4e-5 : 2e-5);
            CGeographicPoint in(&on), plainIn(&plainOn);
            SetGeographicPoint(in, 0.8, 0.2, 30.0);
            SetGeographicPoint(plainIn, 0.8 - removeLat, 0.2 - removeLon, 30.0);
            CGeographicPoint out, expected;
            gridded.GeographicToGeographic(in, out);
            plain.GeographicToGeographic(plainIn, expected);
            EXPECT_EQ(out.GetEllipsoid(), direction > 0 ? &to : &from);
            EXPECT_NEAR(out.Latitude(), expected.Latitude() + applyLat, 1e-13) << c.kind << " " << direction;
            EXPECT_NEAR(out.Longitude(), expected.Longitude() + applyLon, 1e-13);
            EXPECT_NEAR(out.Height(), expected.Height(), 1e-7);

            CCartesianPoint cartesian, expectedCartesian;
            // A cartesian result carries no grid correction; only the removal on the input side
            // counts here.
            gridded.GeographicToCartesian(in, cartesian);
            plain.GeographicToCartesian(plainIn, expectedCartesian);
            EXPECT_LT(Distance(XyzOf(cartesian), XyzOf(expectedCartesian)), 1e-7);

            CCartesianPoint cin(&on), plainCin(&plainOn);
            cin.Set(3.6e6, 2.5e5, 5.2e6);
            plainCin.Set(3.6e6, 2.5e5, 5.2e6);
            CGeographicPoint gout, gexpected;
            // Here the input is cartesian, so nothing is removed and only the output side's grid
            // is applied.
            gridded.CartesianToGeographic(cin, gout);
            plain.CartesianToGeographic(plainCin, gexpected);
            EXPECT_NEAR(gout.Latitude(), gexpected.Latitude() + applyLat, 1e-13);
            EXPECT_NEAR(gout.Longitude(), gexpected.Longitude() + applyLon, 1e-13);
        }
        // Each grid is used twice per direction: once in the geographic-to-geographic run and once
        // in whichever mixed conversion has its geographic end on that side. Two directions make
        // 4.
        EXPECT_EQ(gridFrom->backwardCalls + gridFrom->forwardCalls, c.applied ? 4 : 0);
        EXPECT_EQ(gridTo->backwardCalls + gridTo->forwardCalls, c.applied ? 4 : 0);
    }
}

// One record as both input and output.
TEST_F(DatumShiftTest, InputAndOutputMayBeOneRecord) {
    const Parameters p = ParameterSets(19, 1)[0];
    CDatumShift shift;
    Configure(shift, p, 0, 0, false);
    CGeographicPoint point(&from_);
    point.SetName("same");
    SetGeographicPoint(point, 0.6, -0.4, 5.0);
    CGeographicPoint separate;
    // The reference has to be computed first, because the next call overwrites its own input.
    shift.GeographicToGeographic(point, separate);
    shift.GeographicToGeographic(point, point);
    EXPECT_STREQ(point.GetName(), "same");
    // Exact equality: sharing the record must not alter a single bit, as it would if an input were
    // read after its field had been written.
    EXPECT_EQ(point.Latitude(), separate.Latitude());
    EXPECT_EQ(point.Longitude(), separate.Longitude());
    EXPECT_EQ(point.Height(), separate.Height());
    CCartesianPoint c(&from_);
    c.SetName("same");
    c.Set(3.6e6, 2.5e5, 5.2e6);
    shift.CartesianToCartesian(c, c);
    EXPECT_STREQ(c.GetName(), "same");
    // The label moves from from_ to to_ on the shared record, so a second call with it would run
    // backwards.
    EXPECT_EQ(c.GetEllipsoid(), &to_);
}
