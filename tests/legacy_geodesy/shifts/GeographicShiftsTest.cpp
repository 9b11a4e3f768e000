/*
 * Checks three datum shifts: the abridged Molodensky shift, the ED50 to WGS 84 shift for the North
 * Sea and the shift at fixed heights. A shift is given its two ellipsoids, a datum code and its
 * parameters, then Prepare is called, and after that it converts points. The direction follows
 * from which ellipsoid object a point refers to, so one shift serves both ways. Expected positions
 * come from PROJ's cct tool, from tables repeated here, or from a plain CDatumShift, and are
 * mostly compared as distances in metres. Angles are radians unless a name or comment says
 * degrees.
 */
#include "legacy_geodesy/shifts/GeographicShifts.h"

#include "legacy_geodesy/DatumShiftReversal.h"
#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/GeoPoint.h"
#include "platform/units/UnitLibrary.h"
#include "tests/legacy_geodesy/LegacyOracle.h"
#include "tests/legacy_geodesy/shifts/DatumShiftSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace geographic_shifts_test {

namespace Units = Orv::Platform::Units;
using LegacyTest::kDeg;
using LegacyTest::Number;
using ShiftTest::Distance;
using ShiftTest::GeoSample;
using ShiftTest::Xyz;
using ShiftTest::XyzOf;

// Distance in metres between two geographic positions on one ellipsoid, by
// their cartesian forms.
double Apart(const CEllipsoid& e, const GeoSample& a, const GeoSample& b) {
    // Going through cartesian coordinates makes the result a straight-line distance that includes
    // the height difference. It also makes longitudes of pi and -pi the same place, which a
    // comparison of angles would not.
    CGeographicPoint pa(&e), pb(&e);
    SetGeographicPoint(pa, a.latitude, a.longitude, a.height);
    SetGeographicPoint(pb, b.latitude, b.longitude, b.height);
    CCartesianPoint ca(&e), cb(&e);
    e.GeographicToCartesian(pa, ca);
    e.GeographicToCartesian(pb, cb);
    return Distance(XyzOf(ca), XyzOf(cb));
}

// Drops the ellipsoid, which is why the tests check GetEllipsoid separately before they compare
// positions.
GeoSample SampleOf(const CGeographicPoint& p) { return {p.Latitude(), p.Longitude(), p.Height()}; }

// The point refers to e itself, and the shifts tell their sides by that address. Pass the very
// object given to SetEllipsoids, not a copy, and keep it alive as long as the point is used.
CGeographicPoint PointOn(const CEllipsoid& e, const GeoSample& s) {
    CGeographicPoint p(&e);
    SetGeographicPoint(p, s.latitude, s.longitude, s.height);
    return p;
}

// The project unit is state shared by the whole process. It is reset before a test so that metres
// apply, and again afterwards so that a test that switched to feet does not change the ones that
// follow.
class UnitReset : public ::testing::Test {
protected:
    void SetUp() override { Units::ResetUnitLibrary(); }
    void TearDown() override { Units::ResetUnitLibrary(); }
};

// ---------------------------------------------------------------- Molodensky

class MolodenskyTest : public UnitReset {
protected:
    // Prepare comes last because it works on the ellipsoids, code and translation set before it.
    // The ellipsoids are handed over by address, so they have to outlive the shift.
    void Make(CMolodensky& shift, const CEllipsoid& from, const CEllipsoid& to, double dx, double dy, double dz) {
        shift.SetEllipsoids(&from, &to);
        EXPECT_EQ(shift.AcceptDatumCode(0), 1);
        shift.SetTranslation(dx, dy, dz);
        EXPECT_EQ(shift.Prepare(), 1);
    }
    CEllipsoid wgs_ = LegacyTest::MakeEllipsoid(LegacyTest::kWgs84);
    CEllipsoid intl_ = LegacyTest::MakeEllipsoid(LegacyTest::kInternational1924);
};

// Builds the PROJ definition that evaluates the increments on ellipsoid e. The differences da and
// df are passed in separately, so the same shift can also be evaluated on the target ellipsoid, as
// the second run below needs.
std::string Molodensky(const LegacyTest::EllipsoidCase& e, double da, double df) {
    return "+proj=molodensky +abridged +a=" + Number(e.a) + " +rf=" + Number(e.inverseFlattening) +
           " +da=" + Number(da) + " +df=" + Number(df) + " +dx=84.87 +dy=96.49 +dz=116.95";
}

// The abridged example (WGS 84 to ED50) over a grid of Europe. PROJ evaluates
// the increments once, at the point; this shift takes their mean with the
// increments at the first estimate on the target ellipsoid, which PROJ gives
// when run on that ellipsoid from its own first result.
TEST_F(MolodenskyTest, AgreesWithProjAbridged) {
    // Without the cct program there is nothing to compare with, and the test ends here.
    if (!LegacyTest::RequireTool("cct", "proj-bin")) return;
    CMolodensky shift;
    Make(shift, wgs_, intl_, 84.87, 96.49, 116.95);
    EXPECT_EQ(shift.Mode(), 3);
    // The differences are target minus source: 6378388 - 6378137 = 251 m for the semi-major axis,
    // and 1/297 - 1/298.257223563 = 1.41927e-5 for the flattening.
    EXPECT_EQ(shift.DeltaA(), 251.0);
    EXPECT_NEAR(shift.DeltaF(), 1.41927e-5, 1e-10);

    // The first point is 53 degrees 48' 33.82" north, 2 degrees 7' 46.38" east, at 73 m. The loops
    // add ten latitudes by nine longitudes, which makes 91 points. The steps are whole numbers and
    // exact in a double, so the end values 71 and 30 are included.
    std::vector<GeoSample> points{{(53 + 48 / 60.0 + 33.82 / 3600) * kDeg, (2 + 7 / 60.0 + 46.38 / 3600) * kDeg, 73.0}};
    for (double lat = 35.0; lat <= 71.0; lat += 4.0)
        for (double lon = -10.0; lon <= 30.0; lon += 5.0) points.push_back({lat * kDeg, lon * kDeg, 50.0 + lat});
    const double da = shift.DeltaA(), df = shift.DeltaF();
    const std::vector<GeoSample> first = ShiftTest::CctGeographic(Molodensky(LegacyTest::kWgs84, da, df), points);
    ASSERT_EQ(first.size(), points.size());
    // The second run starts from the first result but keeps the same da and df, so second minus
    // first is the increment as evaluated at the estimate on the target ellipsoid.
    const std::vector<GeoSample> second =
        ShiftTest::CctGeographic(Molodensky(LegacyTest::kInternational1924, da, df), first);
    ASSERT_EQ(second.size(), points.size());

    double worstMean = 0.0, worstSingle = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        CGeographicPoint out;
        shift.GeographicToGeographic(PointOn(wgs_, points[i]), out);
        ASSERT_EQ(out.GetEllipsoid(), &intl_);
        const GeoSample& p = points[i];
        // The start plus half the sum of the two increments. If the first run moves a latitude by
        // 10 units and the second by 12, the expected move is 11.
        const GeoSample mean{
            p.latitude + (first[i].latitude - p.latitude + second[i].latitude - first[i].latitude) / 2,
            p.longitude + (first[i].longitude - p.longitude + second[i].longitude - first[i].longitude) / 2,
            p.height + (first[i].height - p.height + second[i].height - first[i].height) / 2};
        worstMean = LegacyTest::Worse(worstMean, Apart(intl_, SampleOf(out), mean));
        worstSingle = LegacyTest::Worse(worstSingle, Apart(intl_, SampleOf(out), first[i]));
    }
    // The tight limit applies to the two-point mean, which is the method under test. The looser 2
    // cm limit bounds how far that method may stray from PROJ's single evaluation.
    EXPECT_LT(worstMean, 1e-6);
    EXPECT_LT(worstSingle, 0.02);
    std::printf("Molodensky over Europe: %zu points, from PROJ's abridged %.4f m, from its two-point mean %.2g m\n",
                points.size(), worstSingle, worstMean);
}

TEST_F(MolodenskyTest, BackwardUndoesForwardToTheLinearisation) {
    CMolodensky shift;
    Make(shift, wgs_, intl_, 84.87, 96.49, 116.95);
    double worst = 0.0;
    // The latitudes stop at 80 degrees because the longitude increment is divided by the cosine of
    // the latitude and grows without bound towards the poles.
    for (const GeoSample& s : ShiftTest::GeoSamples(3, 300, -80.0, 80.0, -180.0, 180.0)) {
        CGeographicPoint there, back;
        shift.GeographicToGeographic(PointOn(wgs_, s), there);
        // The same call runs backward here, because the first one left its result on intl_, the
        // target side. No other switch selects the direction.
        shift.GeographicToGeographic(there, back);
        ASSERT_EQ(back.GetEllipsoid(), &wgs_);
        worst = LegacyTest::Worse(worst, Apart(wgs_, SampleOf(back), s));
    }
    EXPECT_LT(worst, 1e-6);
    std::printf("Molodensky forward then backward: off by up to %.2g m\n", worst);
}

TEST_F(MolodenskyTest, CartesianFormsAndIdentity) {
    CMolodensky shift;
    Make(shift, wgs_, intl_, 84.87, 96.49, 116.95);
    const CGeographicPoint p = PointOn(wgs_, {0.9, 0.05, 120.0});
    CGeographicPoint g;
    shift.GeographicToGeographic(p, g);
    // The two result points start without an ellipsoid; the shift has to set it, which is checked
    // below for viaCartesian.
    CCartesianPoint c(&wgs_), viaCartesian, fromGeographic;
    wgs_.GeographicToCartesian(p, c);
    shift.CartesianToCartesian(c, viaCartesian);
    shift.GeographicToCartesian(p, fromGeographic);
    CCartesianPoint expected(&intl_);
    // The geographic result turned into cartesian form on the target ellipsoid is the yardstick:
    // the other three forms have to lead to the same position within a micrometre.
    intl_.GeographicToCartesian(g, expected);
    EXPECT_EQ(viaCartesian.GetEllipsoid(), &intl_);
    EXPECT_LT(Distance(XyzOf(viaCartesian), XyzOf(expected)), 1e-6);
    EXPECT_LT(Distance(XyzOf(fromGeographic), XyzOf(expected)), 1e-6);
    CGeographicPoint g2;
    shift.CartesianToGeographic(c, g2);
    EXPECT_LT(Apart(intl_, SampleOf(g2), SampleOf(g)), 1e-6);

    // Two ellipsoids of one geometry and no translation: nothing moves.
    const CEllipsoid twin = wgs_;
    // The twin is a copy with its own address, so the shift can still tell its two sides apart
    // although their geometry is equal. With da, df and the translation all zero the increments
    // vanish, so the comparison is exact and latitudes up to 89 degrees do no harm.
    CMolodensky none;
    Make(none, wgs_, twin, 0.0, 0.0, 0.0);
    for (const GeoSample& s : ShiftTest::GeoSamples(5, 50, -89.0, 89.0, -180.0, 180.0)) {
        CGeographicPoint out;
        none.GeographicToGeographic(PointOn(wgs_, s), out);
        EXPECT_EQ(out.GetEllipsoid(), &twin);
        EXPECT_EQ(out.Latitude(), s.latitude);
        EXPECT_EQ(out.Longitude(), s.longitude);
        EXPECT_EQ(out.Height(), s.height);
    }

    // A point on neither side is left alone.
    CGeographicPoint kept(&intl_);
    // Values that no shift of the point below would produce, so that an untouched result can be
    // recognised.
    SetGeographicPoint(kept, 0.1, 0.2, 0.3);
    CEllipsoid bessel = LegacyTest::MakeEllipsoid(LegacyTest::kBessel1841);
    shift.GeographicToGeographic(PointOn(bessel, {0.9, 0.1, 0.0}), kept);
    EXPECT_EQ(kept.Latitude(), 0.1);
    EXPECT_EQ(kept.GetEllipsoid(), &intl_);
}

// A result across the antimeridian comes back into [-pi, pi].
TEST_F(MolodenskyTest, LongitudeIsNormalised) {
    // With dy = -500 m the longitude increment near 180 degrees east is about 500 / (6.38e6 * cos
    // 0.3) = 8.2e-5 radians. Starting 1e-9 short of pi, the sum passes pi and has to come back as
    // roughly -pi + 8.2e-5, which lies between the two limits checked.
    CMolodensky shift;
    Make(shift, wgs_, intl_, 0.0, -500.0, 0.0);  // westward at 180 degrees east: positive increment
    CGeographicPoint out;
    shift.GeographicToGeographic(PointOn(wgs_, {0.3, std::numbers::pi - 1e-9, 0.0}), out);
    EXPECT_LT(out.Longitude(), -std::numbers::pi + 1e-4);
    EXPECT_GT(out.Longitude(), -std::numbers::pi);
}

// ---------------------------------------------------------- ED50 North Sea

// The polynomial's coefficients, each with the powers of A (latitude - 55
// degrees) and B (longitude degrees) it multiplies.
struct Term {
    // The increments are in degrees, as are A and B.
    int a, b;
    double dLat, dLon;
};
// The order counts: the total power rises from 0 to 4, and within one total the power of A falls.
// The evaluator test matches EvaluateQuartic's coefficients to these entries by index, so moving
// an entry breaks it.
constexpr Term kTerms[] = {
    {0, 0, 5.56098e-6, -1.48944e-5}, {1, 0, 1.55391e-6, -2.68191e-6}, {0, 1, 4.0262e-7, -2.4529e-6},
    {2, 0, 5.09693e-7, -2.944e-7},   {1, 1, 8.19775e-7, -1.5226e-6},  {0, 2, 2.47592e-7, -9.10592e-7},
    {3, 0, -1.36682e-7, 3.68241e-7}, {2, 1, -1.86198e-7, 8.51732e-7}, {1, 2, -1.2335e-7, 5.66713e-7},
    {0, 3, -5.68797e-8, 1.85188e-7}, {4, 0, 2.32217e-9, -2.84312e-8}, {3, 1, 7.69931e-9, -6.84853e-8},
    {2, 2, 7.86953e-9, -5.00828e-8}, {1, 3, 6.12216e-9, -4.15937e-8}, {0, 4, 4.01382e-9, -7.62236e-9},
};

// Latitude and longitude increments in degrees.
void Polynomial(double latDeg, double lonDeg, double& dLat, double& dLon) {
    dLat = dLon = 0.0;
    for (const Term& t : kTerms) {
        // pow(0, 0) is 1, so at 55 degrees north and longitude 0 the constant term alone remains:
        // a latitude increment of 5.56098e-6 degrees.
        const double m = std::pow(latDeg - 55.0, t.a) * std::pow(lonDeg, t.b);
        dLat += t.dLat * m;
        dLon += t.dLon * m;
    }
}

// The built-in sets as published, in metres and radians.
struct Set {
    double t[3], r[3], scale;
};
// This set and the next describe the same step in opposite directions, but they are rounded
// separately and are not exact inverses. Which one applies depends on the side that WGS 84 is on,
// and the tests keep them apart for that reason.
constexpr Set kEd87ToWgs{{-82.981, -99.719, -110.709}, {-5.076e-7, 1.503e-7, 3.898e-7}, 0.9999996857};
constexpr Set kWgsToEd87{{82.981048, 99.718943, 110.709098}, {5.076e-7, -1.503e-7, -3.898e-7}, 1.0000003143};
constexpr Set kNorth{{-1.51, -0.84, -3.5}, {-1.893e-6, -6.87e-7, -2.764e-6}, 1.000000609};
constexpr Set kNorthAlt{{-33.66, 42.788, 0.15}, {4.837e-6, 4.3148e-6, -4.8355e-6}, 0.9999967943};

std::string SetArguments(const Set& s, bool rotations, bool translation) {
    std::string a;
    // PROJ takes the scale as parts per million away from 1, so the factor 0.9999996857 becomes
    // -0.3143.
    if (translation)
        a += " +x=" + Number(s.t[0]) + " +y=" + Number(s.t[1]) + " +z=" + Number(s.t[2]) +
             " +s=" + Number((s.scale - 1.0) * 1e6);
    if (rotations)  // negated, for the exact Rz Ry Rx form below
        a += " +rx=" + Number(-s.r[0] / kArcSecond) + " +ry=" + Number(-s.r[1] / kArcSecond) +
             " +rz=" + Number(-s.r[2] / kArcSecond);
    return a;
}

// The set as PROJ steps: Rz Ry Rx is the inverse of helmert +exact with the
// negated angles, followed by the translation and scale.
std::string HelmertSteps(const Set& s, bool inverse) {
    const std::string rotate =
        " +step +proj=helmert +exact" + SetArguments(s, true, false) + " +convention=position_vector";
    const std::string move = " +step +proj=helmert" + SetArguments(s, false, true) + " +convention=position_vector";
    // Backward, the steps change places as well as sense: the translation and scale are undone
    // first, then the rotation. The rotation step is written as the inverse already, so it carries
    // +inv going forward and none going backward.
    return inverse ? move + " +inv" + rotate : rotate + " +inv" + move;
}

class Ed50SeaTest : public UnitReset {
protected:
    // As the factory makes it: the survey datum (ED50) on `to`.
    void Make(CED50WGS84Sea& shift, int code, bool wgsOnFrom = true) {
        // The flag just swaps the sides. Points on ed50_ have to reach wgs_ either way, but the
        // built-in ED87 set in use differs.
        if (wgsOnFrom)
            shift.SetEllipsoids(&wgs_, &ed50_);
        else
            shift.SetEllipsoids(&ed50_, &wgs_);
        EXPECT_EQ(shift.AcceptDatumCode(code), 1);
        EXPECT_EQ(shift.Prepare(), 1);
    }
    // A plain Helmert shift of a published set between two ellipsoids.
    static std::unique_ptr<CDatumShift> Plain(const Set& s, const CEllipsoid& from, const CEllipsoid& to) {
        // Rotations go in as radians and the scale as a factor, the way Set holds them. The shift
        // keeps the addresses of both ellipsoids, so they have to outlive the returned object.
        auto shift = std::make_unique<CDatumShift>();
        shift->SetEllipsoids(&from, &to);
        shift->SetRotation(0, s.r[0], s.r[1], s.r[2]);
        shift->SetTranslation(s.t[0], s.t[1], s.t[2]);
        shift->SetScaleFactor(s.scale);
        return shift;
    }
    // ED87 geographic to WGS 84 cartesian by the published ED87 set of the
    // orientation: forward, or the WGS 84 to ED87 set backward.
    Xyz Ed87ToWgs(const CEllipsoid& ed87, const GeoSample& p, bool wgsOnFrom) {
        // The point is on ed87, which is the target side when wgsOnFrom is true. The single call
        // below then runs the shift backward by itself and ends on wgs_ in both cases.
        const auto leg = wgsOnFrom ? Plain(kWgsToEd87, wgs_, ed87) : Plain(kEd87ToWgs, ed87, wgs_);
        CCartesianPoint out;
        leg->GeographicToCartesian(PointOn(ed87, p), out);
        return XyzOf(out);
    }
    GeoSample PolynomialEd87(const GeoSample& p) {
        double dLat, dLon;
        // The polynomial wants degrees and gives degrees, so the position is divided by kDeg going
        // in and the increments are multiplied by it coming out. They are subtracted to get from
        // ED50 to ED87, and the height stays as it is.
        Polynomial(p.latitude / kDeg, p.longitude / kDeg, dLat, dLon);
        return {p.latitude - dLat * kDeg, p.longitude - dLon * kDeg, p.height};
    }
    GeoSample NorthernEd87(const Set& set, const CEllipsoid& ed87, const GeoSample& p) {
        const auto north = Plain(set, ed50_, ed87);
        CGeographicPoint out;
        north->GeographicToGeographic(PointOn(ed50_, p), out);
        return SampleOf(out);
    }
    // Takes a point on ED50 to WGS 84 cartesian coordinates. The ellipsoid check holds for both
    // orientations of the shift.
    Xyz Forward(CED50WGS84Sea& shift, const GeoSample& p) {
        CCartesianPoint out;
        shift.GeographicToCartesian(PointOn(ed50_, p), out);
        EXPECT_EQ(out.GetEllipsoid(), &wgs_);
        return XyzOf(out);
    }

    // The shifts know these two members by address. Assigning new values to them, as the foot test
    // does, changes the geometry but not their identity.
    CEllipsoid wgs_ = LegacyTest::MakeEllipsoid(LegacyTest::kWgs84);
    CEllipsoid ed50_ = LegacyTest::MakeEllipsoid(LegacyTest::kInternational1924);
};

TEST_F(Ed50SeaTest, CodesSelectTheMode) {
    struct Case {
        int code, mode;
    } const cases[] = {{0, 1}, {1, 1}, {-5, 1}, {101, 2}, {2, 3}, {102, 3}, {100, 3}};
    // Codes up to 1, the negative one included, give mode 1, and 101 gives mode 2. The other codes
    // tried, 2, 100 and 102, give mode 3. The code is accepted in each of these cases, so the
    // return value does not tell the modes apart.
    for (const Case& c : cases) {
        CED50WGS84Sea shift;
        EXPECT_EQ(shift.Domain(), 1);
        EXPECT_EQ(shift.AcceptDatumCode(c.code), 1);
        EXPECT_EQ(shift.Mode(), c.mode) << c.code;
    }
}

TEST_F(Ed50SeaTest, PolynomialAgainstTheTable) {
    const double powers[][2] = {{55.0, 0.0}, {51.5, 3.2}, {61.9, -4.0}, {57.25, 10.5}, {68.0, 14.0}};
    for (const auto& at : powers) {
        double dLat, dLon, eLat, eLon;
        Ed50Ed87Polynomial(at[0] * kDeg, at[1] * kDeg, dLat, dLon);
        Polynomial(at[0], at[1], eLat, eLon);
        // A tolerance of 1e-17 degrees is far below a nanometre on the ground; it allows for
        // rounding in the sum and for nothing else.
        EXPECT_NEAR(dLat / kDeg, eLat, 1e-17) << at[0] << " " << at[1];
        EXPECT_NEAR(dLon / kDeg, eLon, 1e-17) << at[0] << " " << at[1];
    }
    // The general evaluator picks each coefficient with its own monomial.
    const double a = 1.7, b = -2.3;
    const double pa[5] = {1.0, a, a * a, a * a * a, a * a * a * a};
    const double pb[5] = {1.0, b, b * b, b * b * b, b * b * b * b};
    // With one coefficient set to 1 and the rest 0 the result is that coefficient's monomial
    // alone. For k = 7, the entry {2, 1}, it is 1.7 * 1.7 * -2.3 = -6.647. As a and b differ in
    // size and sign, a mix-up of the two powers would show.
    for (int k = 0; k < 15; ++k) {
        double unit[15] = {};
        unit[k] = 1.0;
        EXPECT_DOUBLE_EQ(EvaluateQuartic(unit, pa, pb), std::pow(a, kTerms[k].a) * std::pow(b, kTerms[k].b)) << k;
    }
}

TEST_F(Ed50SeaTest, PrepareFindsTheSidesInEitherOrder) {
    for (const bool wgsOnFrom : {true, false}) {
        CED50WGS84Sea shift;
        // The project's parameters, set before Prepare as the factory does, give way to the built-in ones.
        std::uint8_t record[DatumShiftRecord::kSize] = {};
        const double project[7] = {1000.0, 2000.0, 3000.0, 50.0, 60.0, 70.0, 80.0};
        const std::int32_t coordinateFrame = 1;
        // The record is raw bytes, so the fields are copied in at their offsets instead of through
        // a typed pointer. The second copy fills the translation and the values behind it with
        // seven doubles in one go.
        std::memcpy(record + DatumShiftRecord::kFrameFlag, &coordinateFrame, 4);
        std::memcpy(record + DatumShiftRecord::kTranslation, project, sizeof project);
        shift.SetParameters(record);
        // Prepare runs in here, after the record was read, so the checks that follow see the
        // built-in set and not the 1000, 2000, 3000 of the project.
        Make(shift, 1, wgsOnFrom);
        EXPECT_EQ(shift.Rotation()[0], wgsOnFrom ? 5.076e-7 : -5.076e-7);
        EXPECT_EQ(shift.Scale(), wgsOnFrom ? 1.0000003143 : 0.9999996857);
        EXPECT_EQ(shift.WgsSide(), &wgs_);
        EXPECT_EQ(shift.Ed50Side(), &ed50_);
        // After Prepare the shift's own two sides are WGS 84 and its internal ED87 ellipsoid; ED50
        // is no longer one of them and is reached through Ed50Side. Code that reads From or To
        // after Prepare must expect this.
        EXPECT_EQ(shift.From(), wgsOnFrom ? &wgs_ : &shift.Ed87Ellipsoid());
        EXPECT_EQ(shift.To(), wgsOnFrom ? &shift.Ed87Ellipsoid() : &wgs_);
        EXPECT_EQ(shift.FrameRotation(), 0);
        EXPECT_EQ(shift.Translation()[0], wgsOnFrom ? 82.981048 : -82.981);
        // The northern shifts run from ED50 to ED87 whichever side WGS 84 was given on.
        EXPECT_EQ(shift.NorthShift().From(), &ed50_);
        EXPECT_EQ(shift.NorthShiftAlt().To(), &shift.Ed87Ellipsoid());
    }
    // Without a WGS 84 side.
    CEllipsoid bessel = LegacyTest::MakeEllipsoid(LegacyTest::kBessel1841);
    CED50WGS84Sea shift;
    shift.SetEllipsoids(&bessel, &ed50_);
    shift.AcceptDatumCode(1);
    // Prepare reports the missing side with 0. A conversion may still be called afterwards: it
    // leaves its result point alone, ellipsoid included.
    EXPECT_EQ(shift.Prepare(), 0);
    CGeographicPoint kept(&bessel);
    SetGeographicPoint(kept, 0.1, 0.2, 0.3);
    shift.GeographicToGeographic(PointOn(ed50_, {1.0, 0.05, 0.0}), kept);
    EXPECT_EQ(kept.GetEllipsoid(), &bessel) << "no WGS 84 side: nothing to shift to";
    EXPECT_EQ(kept.Latitude(), 0.1);
}

// The direction is by the point's ellipsoid object: one of equal geometry, or
// a third ellipsoid, is on neither side.
TEST_F(Ed50SeaTest, PointsOffBothSidesAreLeftAlone) {
    CED50WGS84Sea shift;
    Make(shift, 1);
    // Copies with equal geometry but other addresses. A comparison by axis and flattening would
    // accept them.
    const CEllipsoid wgsTwin = wgs_, ed50Twin = ed50_;
    CEllipsoid bessel = LegacyTest::MakeEllipsoid(LegacyTest::kBessel1841);
    // The internal ED87 ellipsoid is in the list too: although the shift passes through it, points
    // on it are not converted.
    for (const CEllipsoid* on :
         {&wgsTwin, &ed50Twin, static_cast<const CEllipsoid*>(&bessel), &shift.Ed87Ellipsoid()}) {
        CGeographicPoint kept(&bessel);
        SetGeographicPoint(kept, 0.1, 0.2, 0.3);
        CCartesianPoint keptCartesian(&bessel);
        keptCartesian.Set(1.0, 2.0, 3.0);
        const CGeographicPoint g = PointOn(*on, {56.0 * kDeg, 3.0 * kDeg, 0.0});
        CCartesianPoint c(on);
        on->GeographicToCartesian(g, c);
        shift.GeographicToGeographic(g, kept);
        shift.CartesianToGeographic(c, kept);
        shift.GeographicToCartesian(g, keptCartesian);
        shift.CartesianToCartesian(c, keptCartesian);
        EXPECT_EQ(kept.GetEllipsoid(), &bessel);
        EXPECT_EQ(kept.Latitude(), 0.1);
        EXPECT_EQ(keptCartesian.GetEllipsoid(), &bessel);
        EXPECT_EQ(keptCartesian.X(), 1.0);
    }
}

// The ED50 to ED87 step by latitude and mode, against the published pieces:
// the polynomial, the northern sets, and their blend between 62 and 65
// degrees; then the ED87 set.
TEST_F(Ed50SeaTest, LatitudeLimitsAndBlend) {
    // The piece that should produce the ED87 position. In the rows below, code 1 uses the
    // polynomial up to and including the lower limit, the northern set from the upper limit on,
    // and the blend in between. Code 101 keeps to the polynomial throughout, and code 2 changes to
    // the other northern set without a blend.
    enum Kind { kPolynomial, kNorthern, kAlt, kBlend };
    struct Case {
        int code;
        double latitude;
        Kind kind;
    } const cases[] = {
        {1, 61.0 * kDeg, kPolynomial},
        {1, kNorthSeaPolynomialLimit, kPolynomial},
        {1, 63.5 * kDeg, kBlend},
        {1, 62.7 * kDeg, kBlend},
        {1, kNorthSeaNorthernLimit, kNorthern},
        {1, 68.0 * kDeg, kNorthern},
        {101, 63.5 * kDeg, kPolynomial},
        {101, 67.0 * kDeg, kPolynomial},
        {2, 62.5 * kDeg, kAlt},
        {2, 66.0 * kDeg, kAlt},
        {2, 60.0 * kDeg, kPolynomial},
    };
    for (const bool wgsOnFrom : {true, false}) {
        for (const Case& c : cases) {
            CED50WGS84Sea shift;
            Make(shift, c.code, wgsOnFrom);
            const CEllipsoid& ed87 = shift.Ed87Ellipsoid();
            const GeoSample p{c.latitude, 4.5 * kDeg, 35.0};
            GeoSample e87{};
            if (c.kind == kPolynomial) e87 = PolynomialEd87(p);
            if (c.kind == kNorthern) e87 = NorthernEd87(kNorth, ed87, p);
            if (c.kind == kAlt) e87 = NorthernEd87(kNorthAlt, ed87, p);
            if (c.kind == kBlend) {
                // The weight runs from 0 at 62 degrees to 1 at 65, so 62.7 degrees gives 0.7 / 3 =
                // 0.233. The two pieces are evaluated at the limits and not at the point's own
                // latitude. Weighting whole positions still lands in the right place: at 63.5
                // degrees, half of 62 plus half of 65 is 63.5 again, plus the blended shift.
                const double w2 = (c.latitude - 62.0 * kDeg) / (3.0 * kDeg);
                const GeoSample u = PolynomialEd87({62.0 * kDeg, p.longitude, p.height});
                const GeoSample v = NorthernEd87(kNorth, ed87, {65.0 * kDeg, p.longitude, p.height});
                e87 = {(1 - w2) * u.latitude + w2 * v.latitude, (1 - w2) * u.longitude + w2 * v.longitude,
                       (1 - w2) * u.height + w2 * v.height};
            }
            // The ED87 position is taken on to WGS 84 with the set that belongs to the
            // orientation, so a wrong piece and a wrong set would both show up here.
            EXPECT_LT(Distance(Forward(shift, p), Ed87ToWgs(ed87, e87, wgsOnFrom)), 1e-6)
                << "code " << c.code << " at " << c.latitude / kDeg << " wgs on from " << wgsOnFrom;
        }
    }
    // The blend weighs the two ends 1/2 each at 63.5 degrees, and is
    // continuous at both limits.
    CED50WGS84Sea shift;
    Make(shift, 1);
    const double lon = 4.5 * kDeg;
    const auto at = [&](double lat) { return Forward(shift, {lat, lon, 35.0}); };
    // A step of 1e-12 radians moves the point itself by about 6e-6 m, so a difference above 1e-4 m
    // would mean a jump between the pieces.
    EXPECT_LT(Distance(at(kNorthSeaPolynomialLimit + 1e-12), at(kNorthSeaPolynomialLimit)), 1e-4);
    EXPECT_LT(Distance(at(kNorthSeaNorthernLimit - 1e-12), at(kNorthSeaNorthernLimit)), 1e-4);
}

// The ED87 to WGS 84 leg against PROJ: mode 2 (the polynomial everywhere)
// over the North Sea, the ED87 positions from the table above, one cct run
// per orientation of the built-in set.
TEST_F(Ed50SeaTest, Ed87LegAgreesWithProj) {
    if (!LegacyTest::RequireTool("cct", "proj-bin")) return;
    const std::vector<GeoSample> points = ShiftTest::GeoSamples(87, 300, 50.0, 72.0, -6.0, 14.0);
    std::vector<GeoSample> ed87;
    // The ED87 positions are computed here and not by cct, so PROJ checks the Helmert leg and the
    // table checks the polynomial.
    for (const GeoSample& p : points) ed87.push_back(PolynomialEd87(p));
    for (const bool wgsOnFrom : {true, false}) {
        // Geographic to cartesian on the ED87 figure, then the Helmert steps, then back to
        // geographic on WGS 84. With WGS 84 on the from side the set runs from WGS 84 to ED87 and
        // has to be inverted.
        const std::string definition = "+proj=pipeline +step +proj=cart +a=6378388 +b=6356911.946" +
                                       (wgsOnFrom ? HelmertSteps(kWgsToEd87, true) : HelmertSteps(kEd87ToWgs, false)) +
                                       " +step +inv +proj=cart +ellps=WGS84";
        const std::vector<GeoSample> oracle = ShiftTest::CctGeographic(definition, ed87);
        ASSERT_EQ(oracle.size(), points.size()) << definition;
        CED50WGS84Sea shift;
        // Code 101 is needed because the samples reach 72 degrees north; code 1 would leave the
        // polynomial above 62 degrees, and the oracle's input would no longer fit.
        Make(shift, 101, wgsOnFrom);
        double worst = 0.0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            CGeographicPoint out;
            shift.GeographicToGeographic(PointOn(ed50_, points[i]), out);
            ASSERT_EQ(out.GetEllipsoid(), &wgs_);
            worst = LegacyTest::Worse(worst, Apart(wgs_, SampleOf(out), oracle[i]));
        }
        EXPECT_LT(worst, 1e-6) << definition;
    }
}

TEST_F(Ed50SeaTest, RoundTripsThroughWgs84) {
    // The polynomial is evaluated at the point it is applied to, on ED50 going
    // out and on ED87 coming back: its round trip is off by its change over
    // the shift, which grows to the north.
    struct Case {
        int code;
        double latitude, tolerance;
    } const cases[] = {{1, 55.0, 1e-4},   {1, 63.5, 1e-3}, {1, 66.0, 1e-6}, {101, 63.5, 5e-3},
                       {101, 66.0, 1e-2}, {2, 63.5, 1e-6}, {1, 62.0, 1e-3}, {1, 65.0, 1e-6}};
    // The tolerances are metres. Where a Helmert set makes the ED50 to ED87 step, as for code 1 at
    // 66 degrees or code 2 at 63.5, the way back is its inverse and a micrometre is enough. The
    // polynomial rows need more room, up to 1 cm for code 101 at 66 degrees.
    for (const Case& c : cases) {
        CED50WGS84Sea shift;
        Make(shift, c.code);
        double worst = 0.0;
        for (const double lon : {-3.0, 2.0, 7.5, 12.0}) {
            const GeoSample p{c.latitude * kDeg, lon * kDeg, 40.0};
            CGeographicPoint wgs, back;
            shift.GeographicToGeographic(PointOn(ed50_, p), wgs);
            ASSERT_EQ(wgs.GetEllipsoid(), &wgs_);
            // Both positions are read on one ellipsoid here, just to see that the numbers moved.
            // Without this check a shift that did nothing would pass the round trip.
            EXPECT_GT(Apart(wgs_, SampleOf(wgs), p), 50.0) << "a real shift";
            shift.GeographicToGeographic(wgs, back);
            ASSERT_EQ(back.GetEllipsoid(), &ed50_);
            worst = LegacyTest::Worse(worst, Apart(ed50_, SampleOf(back), p));

            // The cartesian forms agree with the geographic ones.
            CCartesianPoint c1, c2;
            shift.GeographicToCartesian(PointOn(ed50_, p), c1);
            CCartesianPoint wc(&wgs_);
            wgs_.GeographicToCartesian(wgs, wc);
            EXPECT_LT(Distance(XyzOf(c1), XyzOf(wc)), 1e-6);
            // Starts from the WGS 84 position and so covers the backward direction, as the call
            // above covered the forward one.
            shift.CartesianToCartesian(wc, c2);
            EXPECT_EQ(c2.GetEllipsoid(), &ed50_);
            CCartesianPoint bc(&ed50_);
            ed50_.GeographicToCartesian(back, bc);
            EXPECT_LT(Distance(XyzOf(c2), XyzOf(bc)), 1e-6);
        }
        EXPECT_LT(worst, c.tolerance) << "code " << c.code << " at " << c.latitude;
        std::printf("ED50 to WGS 84 and back, code %d at %.1f degrees: off by up to %.2g m\n", c.code, c.latitude,
                    worst);
    }
}

// The built-in sets are in metres; a project in feet gets the same positions.
TEST_F(Ed50SeaTest, SameShiftInAFootProject) {
    const GeoSample points[] = {
        {55.0 * kDeg, 3.0 * kDeg, 10.0}, {63.5 * kDeg, 3.0 * kDeg, 10.0}, {66.0 * kDeg, 3.0 * kDeg, 10.0}};
    std::vector<Xyz> metres;
    {
        // The metre results are taken in a block of their own, so this shift is gone before the
        // unit and the ellipsoids it refers to change.
        CED50WGS84Sea shift;
        Make(shift, 1);
        for (const GeoSample& p : points) metres.push_back(Forward(shift, p));
    }
    // The unit has to be set before the ellipsoids are made again, since those of the fixture were
    // built while metres applied.
    Units::SetUnit("Feet", 0.3048, 1);
    const auto feet = [](const LegacyTest::EllipsoidCase& e) {
        return CEllipsoid(e.name, e.a, 0.0, e.inverseFlattening, 1.0, 0.0);
    };
    wgs_ = feet(LegacyTest::kWgs84);
    ed50_ = feet(LegacyTest::kInternational1924);
    CED50WGS84Sea shift;
    Make(shift, 1);
    // The internal ED87 ellipsoid has to follow the project unit as well: 6378388 / 0.3048 is
    // about 20926469.8 feet.
    EXPECT_NEAR(shift.Ed87Ellipsoid().GetSemiMajorAxis(), 6378388.0 / 0.3048, 1e-6);
    for (std::size_t i = 0; i < std::size(points); ++i) {
        // Just the height depends on the unit, 10 m going in as 32.8084 feet; the angles stay. The
        // resulting coordinates are in feet and are turned back into metres for the comparison.
        const Xyz f = Forward(shift, {points[i].latitude, points[i].longitude, points[i].height / 0.3048});
        EXPECT_LT(Distance({f.x * 0.3048, f.y * 0.3048, f.z * 0.3048}, metres[i]), 1e-6) << i;
    }
}

// ------------------------------------------------------- fixed heights

struct UnitCase {
    const char* name;
    // Metres in one unit.
    double factor;
};
constexpr UnitCase kUnits[] = {{"Meters", 1.0}, {"Feet", 0.3048}};

class FixedHeightTest : public UnitReset {
protected:
    void UseUnit(const UnitCase& unit) {
        // The ellipsoids are rebuilt after the unit is set, as in the foot test above. The
        // assignments keep the members' addresses, so this has to happen before a shift is
        // configured with them.
        Units::SetUnit(unit.name, unit.factor, 1);
        const auto in = [](const LegacyTest::EllipsoidCase& e) {
            return CEllipsoid(e.name, e.a, 0.0, e.inverseFlattening, 1.0, 0.0);
        };
        wgs_ = in(LegacyTest::kWgs84);
        bessel_ = in(LegacyTest::kBessel1841);
    }
    // Survey datum (Bessel) on `to`, as the factory has it; parameters in the unit.
    void Configure(CDatumShift& shift, const CEllipsoid& from, const CEllipsoid& to) {
        shift.SetEllipsoids(&from, &to);
        shift.SetRotation(0, 0, 0, 1.04, 0.35, -3.08);
        // Units in one metre, 3.28084 for feet, so the -582 m become about -1909.45 feet.
        // Rotations and the ppm scale do not depend on the unit and go in unchanged.
        const double m = Units::MetersToUnits(1.0);
        shift.SetTranslation(-582.0 * m, -105.0 * m, -414.0 * m);
        shift.SetScalePpm(-8.3);
    }
    CEllipsoid wgs_ = LegacyTest::MakeEllipsoid(LegacyTest::kWgs84);
    CEllipsoid bessel_ = LegacyTest::MakeEllipsoid(LegacyTest::kBessel1841);
};

TEST_F(FixedHeightTest, CodesAccepted) {
    struct Case {
        int first, second, result, mode;
    } const cases[] = {{159, 7, 1, 1}, {9281, 0, 1, 1}, {0, 158, 0, 0}, {160, 9280, 0, 0}};
    // Two codes are offered in turn to show that acceptance lasts: after 159 or 9281, a later code
    // such as 7 or 0 still gives 1 and mode 1. The neighbours 158, 160 and 9280 are refused, so
    // the match is exact.
    for (const Case& c : cases) {
        CFixedHeightShift shift;
        EXPECT_EQ(shift.Domain(), 1);
        shift.AcceptDatumCode(c.first);
        EXPECT_EQ(shift.AcceptDatumCode(c.second), c.result) << c.first << " then " << c.second;
        EXPECT_EQ(shift.Mode(), c.mode);
    }
}

// Code 159: the point on the non-Bessel side is shifted as if at 43 m and keeps
// its difference from it; on the Bessel side at 0. Heights are in the
// project's unit, so in feet the fixed height is 43 m in feet.
TEST_F(FixedHeightTest, FixedHeightsInEveryUnit) {
    for (const UnitCase& unit : kUnits) {
        UseUnit(unit);
        const double m = Units::MetersToUnits(1.0);
        // The fixed height belongs to the ellipsoid and not to the from or to side, so it has to
        // change sides when the ellipsoids do.
        for (const bool besselOnTo : {true, false}) {
            const CEllipsoid& from = besselOnTo ? wgs_ : bessel_;
            const CEllipsoid& to = besselOnTo ? bessel_ : wgs_;
            CFixedHeightShift shift;
            CDatumShift plain;
            Configure(shift, from, to);
            Configure(plain, from, to);
            EXPECT_EQ(shift.AcceptDatumCode(159), 1);
            EXPECT_EQ(shift.Prepare(), 1);
            EXPECT_TRUE(shift.Active());
            EXPECT_NEAR(besselOnTo ? shift.FromHeight() : shift.ToHeight(), 43.0 * m, 1e-9) << unit.name;
            EXPECT_EQ(besselOnTo ? shift.ToHeight() : shift.FromHeight(), 0.0);

            for (const CEllipsoid* on : {&wgs_, &bessel_}) {
                // The height at which the plain shift is run for comparison; it depends on the
                // side the point starts from.
                const double fixed = on == &wgs_ ? 43.0 * m : 0.0;
                const double height = 100.0 * m;
                CGeographicPoint out, atFixed;
                shift.GeographicToGeographic(PointOn(*on, {52.0 * kDeg, 5.0 * kDeg, height}), out);
                plain.GeographicToGeographic(PointOn(*on, {52.0 * kDeg, 5.0 * kDeg, fixed}), atFixed);
                EXPECT_EQ(out.GetEllipsoid(), on == &wgs_ ? &bessel_ : &wgs_);
                EXPECT_NEAR(out.Latitude(), atFixed.Latitude(), 1e-14) << unit.name;
                EXPECT_NEAR(out.Longitude(), atFixed.Longitude(), 1e-14);
                // What is left over the fixed height is carried across unchanged: from WGS 84 it
                // is 100 - 43 = 57 m, or about 187 feet in the foot project, and from the Bessel
                // side the full 100 m. Latitude and longitude are those of the point at the fixed
                // height.
                EXPECT_NEAR(out.Height() - atFixed.Height(), height - fixed, 1e-6) << unit.name;

                // The cartesian forms carry the same difference.
                CCartesianPoint c(on), cOut;
                on->GeographicToCartesian(PointOn(*on, {52.0 * kDeg, 5.0 * kDeg, height}), c);
                shift.CartesianToCartesian(c, cOut);
                CCartesianPoint expected;
                const CEllipsoid* target = out.GetEllipsoid();
                // The geographic result, already checked above, serves as the reference for the
                // cartesian form.
                target->GeographicToCartesian(out, expected);
                EXPECT_LT(Distance(XyzOf(cOut), XyzOf(expected)), 1e-6) << unit.name;
            }
        }
    }
}

// Bessel 1841 is recognised by its geometry under any name.
TEST_F(FixedHeightTest, BesselByGeometry) {
    CEllipsoid renamed("DHDN", LegacyTest::kBessel1841.a, 0.0, LegacyTest::kBessel1841.inverseFlattening, 1.0, 1.0);
    ASSERT_EQ(renamed.IsBessel1841(), 3);
    CFixedHeightShift shift;
    Configure(shift, wgs_, renamed);
    shift.AcceptDatumCode(9281);
    shift.Prepare();
    EXPECT_EQ(shift.FromHeight(), 43.0);
    // The code alone makes the shift active. Without a Bessel side neither height is set and both
    // stay at 0.
    CFixedHeightShift neither;
    CEllipsoid intl = LegacyTest::MakeEllipsoid(LegacyTest::kInternational1924);
    Configure(neither, wgs_, intl);
    neither.AcceptDatumCode(159);
    neither.Prepare();
    EXPECT_TRUE(neither.Active());
    EXPECT_EQ(neither.FromHeight(), 0.0);
    EXPECT_EQ(neither.ToHeight(), 0.0);
}

// Any other code is the plain Helmert through geographic coordinates, datum
// grids included, in all four forms.
TEST_F(FixedHeightTest, OtherCodesArePlainHelmert) {
    // Copies, so that the grids do not alter the fixture's ellipsoids. These copies are the
    // shift's two sides, and the points below have to be on them and not on wgs_ or bessel_.
    CEllipsoid from = wgs_, to = bessel_;
    // The two grids have different offsets of opposite sign, so using the wrong grid, or applying
    // one in the wrong sense, changes the result.
    from.SetDatumGrid(std::make_shared<ShiftTest::OffsetGrid>(3, 2e-6, -1e-6));
    to.SetDatumGrid(std::make_shared<ShiftTest::OffsetGrid>(3, -4e-6, 3e-6));
    CFixedHeightShift shift;
    CDatumShift plain;
    Configure(shift, from, to);
    Configure(plain, from, to);
    // The return value 0 says that the code has no fixed heights, not that the shift failed:
    // Prepare still succeeds and the conversions work.
    EXPECT_EQ(shift.AcceptDatumCode(0), 0);
    EXPECT_EQ(shift.Prepare(), 1);
    EXPECT_FALSE(shift.Active());
    // One pass per side, so both directions are compared in the four forms.
    for (const CEllipsoid* on : {&from, &to}) {
        const CGeographicPoint g = PointOn(*on, {51.0 * kDeg, 6.0 * kDeg, 250.0});
        CCartesianPoint c(on);
        on->GeographicToCartesian(g, c);
        CGeographicPoint a, b;
        shift.GeographicToGeographic(g, a);
        plain.GeographicToGeographic(g, b);
        EXPECT_EQ(a.GetEllipsoid(), b.GetEllipsoid());
        EXPECT_NEAR(a.Latitude(), b.Latitude(), 1e-14);
        EXPECT_NEAR(a.Longitude(), b.Longitude(), 1e-14);
        EXPECT_NEAR(a.Height(), b.Height(), 1e-6);
        // The points a and b are used again here; each call has to overwrite the geographic result
        // left by the pair before it.
        shift.CartesianToGeographic(c, a);
        plain.CartesianToGeographic(c, b);
        EXPECT_NEAR(a.Latitude(), b.Latitude(), 1e-14);
        EXPECT_NEAR(a.Longitude(), b.Longitude(), 1e-14);
        EXPECT_NEAR(a.Height(), b.Height(), 1e-6);
        CCartesianPoint ca, cb;
        shift.GeographicToCartesian(g, ca);
        plain.GeographicToCartesian(g, cb);
        EXPECT_LT(Distance(XyzOf(ca), XyzOf(cb)), 1e-6);
        shift.CartesianToCartesian(c, ca);
        plain.CartesianToCartesian(c, cb);
        EXPECT_LT(Distance(XyzOf(ca), XyzOf(cb)), 1e-6);
    }
}

}  // namespace geographic_shifts_test
