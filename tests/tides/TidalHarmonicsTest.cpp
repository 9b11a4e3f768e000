/*
 * Checks the tidal harmonics engine against fixed reference numbers and against sums rebuilt from
 * its own tables. The fixture tests work on the full constituent table: they update to a date,
 * then compare node factors f, phases Vu, combined tides and groups with values worked out in the
 * test. Later suites build their own objects for the reduced table, latitude handling, Doodson
 * arithmetic and orbital elements. Results are cached per date and order, so the sequence of
 * Update calls within a test is part of what it checks.
 */
#include "tides/TidalHarmonics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace {

using namespace Orv::Tides;

// Positions in the constituent table, used to index speeds, f and Vu alike; a reordered table
// breaks them.
constexpr int M2 = 41, S2 = 48, K1 = 25, O1 = 17, N2 = 37, K2 = 50, Sta = 3;

// Gives each test a fresh object with the full table, so no date, latitude or cached result
// carries over between tests.
class Harmonics : public ::testing::Test {
protected:
    void SetUp() override { h.Init(1); }
    CTidalHarmonics h;
};

TEST_F(Harmonics, J2000AnchorsOfArgumentsSpeedsAndCorrections)
{
    // MJD 51544.5 is J2000.0, where the time polynomials reduce to their constant terms.
    h.Update(51544.5, 1);
    const auto& orbit = h.GetOrbitalElements();
    const double arguments[] = {242.4081817, 218.3264340, 280.4671824, 83.3533259,
                                234.9554843, 282.9373410, 90.0};
    for (int i = 0; i < kArgumentCount; ++i) {
        EXPECT_NEAR(orbit.GetArguments()[static_cast<std::size_t>(i)], arguments[i], 1e-4) << "argument " << i;
    }
    const auto& lines = h.GetConstituents();
    // The M2 argument is twice the first one: 2 x 242.4081817 = 484.8163634, less 360 gives
    // 124.8163634.
    EXPECT_NEAR(orbit.GetArgument(lines[M2].doodson), 124.8163634, 1e-4);
    // Speeds are held in degrees per day: 695.6185018 / 24 is the familiar 28.9841 per hour, and
    // 720 is S2's 30 per hour.
    EXPECT_NEAR(lines[M2].speed, 695.6185018, 1e-4);
    EXPECT_NEAR(lines[S2].speed, 720.0, 1e-9);
    EXPECT_NEAR(lines[K1].speed, 360.9856474, 1e-4);
    EXPECT_NEAR(lines[O1].speed, 334.6328544, 1e-4);

    struct Expected {
        int index;
        double f;
        double vu;
    };
    // Here vu includes the nodal correction u: for M2, 123.1008 - 124.8164 is about -1.7156
    // degrees.
    for (const Expected& e : {Expected{M2, 1.0232, 123.1008}, Expected{S2, 0.9987, 0.6400},
                              Expected{K1, 0.9435, 182.8134}, Expected{O1, 0.9112, 304.1126},
                              Expected{N2, 1.0785, 348.8588}}) {
        EXPECT_NEAR(h.GetF()[static_cast<std::size_t>(e.index)], e.f, 1e-4) << e.index;
        EXPECT_NEAR(h.GetVu()[static_cast<std::size_t>(e.index)], e.vu, 1e-4) << e.index;
    }
}

// Rates of tau, s, h, p, N' and p1 in degrees per mean solar hour, as the
// classical tables give them; each speed must be the sum of its Doodson
// multiples of these.
TEST_F(Harmonics, EverySpeedFollowsFromItsDoodsonNumbers)
{
    const double rates[6] = {14.492052111, 0.549016532, 0.041068640, 0.004641834, 0.002206413, 0.000001961};
    const auto& lines = h.GetConstituents();
    for (int k = 0; k < kConstituentCount; ++k) {
        const TidalConstituent& c = lines[static_cast<std::size_t>(k)];
        CDoodson absolute = c.doodson;
        // A satellite stores only its difference from the main line, so the main line's numbers
        // are added before the speed is formed.
        if (k >= kMainLineCount) {
            absolute.Add(lines[static_cast<std::size_t>(c.mainIndex)].doodson);  // held relative
        }
        double expected = 0.0;
        // The seventh number is left out because it counts quarter turns, a constant phase with no
        // rate. For M2 this gives 2 x 14.492052111 x 24 = 695.6185.
        for (int i = 0; i < 6; ++i) {
            expected += absolute[i] * rates[i];
        }
        EXPECT_NEAR(c.speed, expected * 24.0, 1e-5) << "line " << k;
    }
    // A combined tide runs at the multiplier-weighted sum of its components' speeds; a negative
    // multiplier subtracts.
    for (const CCombiTide& c : h.GetCombinedTides()) {
        double sum = 0.0;
        for (int k = 0; k < c.componentCount; ++k) {
            sum += c.multipliers[static_cast<std::size_t>(k)] *
                   lines[static_cast<std::size_t>(c.components[static_cast<std::size_t>(k)])].speed;
        }
        EXPECT_DOUBLE_EQ(c.speed, sum);
    }
    // Published speeds of named lines, degrees per hour.
    struct Named {
        int index;
        double speed;
    };
    for (const Named& n : {Named{M2, 28.9841042}, Named{S2, 30.0}, Named{N2, 28.4397295}, Named{K1, 15.0410686},
                           Named{O1, 13.9430356}, Named{K2, 30.0821373}, Named{23, 14.9589314},
                           Named{15, 13.3986609}, Named{7, 1.0980331}, Named{5, 0.5443747}, Named{2, 0.0821373},
                           Named{45, 29.5284789}, Named{54, 43.4761563}}) {
        // The table is per day and the published values per hour, hence the division by 24.
        EXPECT_NEAR(lines[static_cast<std::size_t>(n.index)].speed / 24.0, n.speed, 2e-7) << n.index;
    }
}

TEST_F(Harmonics, TableShapeSatelliteOrderCompoundsAndGroups)
{
    const auto& lines = h.GetConstituents();
    int previousMain = -1;
    for (int k = kMainLineCount; k < kConstituentCount; ++k) {
        const TidalConstituent& s = lines[static_cast<std::size_t>(k)];
        // Satellites must be sorted by main line, so those of one line form an unbroken run in the
        // table.
        ASSERT_GE(s.mainIndex, previousMain);
        previousMain = s.mainIndex;
        const TidalConstituent& main = lines[static_cast<std::size_t>(s.mainIndex)];
        EXPECT_EQ(s.group, main.group);
        EXPECT_EQ(s.species, main.species);
        EXPECT_GE(s.doodson[6], -1);
        EXPECT_LE(s.doodson[6], 2);
        // An odd number of quarter turns makes the satellite depend on latitude, with the main
        // line's first Doodson number as its kind; an even number gives -1, a factor of 1. The abs
        // is needed because -1 % 2 is -1 in C++.
        EXPECT_EQ(s.latitudeKind, std::abs(s.doodson[6]) % 2 == 1 ? main.doodson[0] : -1) << k;
    }
    for (int j = 0; j < kMainLineCount; ++j) {
        EXPECT_EQ(lines[static_cast<std::size_t>(j)].latitudeKind, -1);
        EXPECT_EQ(lines[static_cast<std::size_t>(j)].mainIndex, j);
    }
    // 2SM6 keeps its pairs in the written order: 2 x S2 then M2.
    const CCombiTide& sm6 = h.GetCombinedTides()[21];
    EXPECT_EQ(sm6.componentCount, 2);
    EXPECT_EQ(sm6.multipliers[0], 2);
    EXPECT_EQ(sm6.components[0], S2);
    EXPECT_EQ(sm6.components[1], M2);
    const CCombiTide& mks2 = h.GetCombinedTides()[0];
    // M2 + K2 - S2 in the first three numbers: (2,0,0) + (2,2,0) - (2,2,-2) = (2,0,2).
    EXPECT_EQ(mks2.doodson, CDoodson(2, 0, 2, 0, 0, 0, 0));
    // Component amplitudes add up by size, even for the component that is subtracted in phase.
    EXPECT_NEAR(mks2.amplitude, 0.908184 + 0.11486 + 0.422535, 1e-12);

    // The groups cover the main lines from 0 to 56 without gap or overlap, and each reference lies
    // inside its own group.
    const int first[kGroupCount] = {0, 12, 19, 33, 46, 53, 55, 56};
    const int last[kGroupCount] = {11, 18, 32, 45, 52, 54, 55, 56};
    const int reference[kGroupCount] = {0, O1, K1, M2, S2, 54, 55, 56};
    for (int g = 0; g < kGroupCount; ++g) {
        const CTideGroup& group = h.GetGroups()[static_cast<std::size_t>(g)];
        EXPECT_EQ(group.first, first[g]) << g;
        EXPECT_EQ(group.last, last[g]) << g;
        EXPECT_EQ(group.reference, reference[g]) << g;
        EXPECT_EQ(group.referenceSpeed, lines[static_cast<std::size_t>(reference[g])].speed);
    }
}

TEST_F(Harmonics, JulianDateAndMjdGiveIdenticalResultsAndNonPositiveDatesKeepThePrevious)
{
    CTidalHarmonics other;
    other.Init(1);
    // The two dates differ by 2400000.5. Their fractions are exact in binary, so the conversion
    // loses nothing and the results can be compared for strict equality.
    h.UpdateWithGroups(2451545.0 + 1234.25, -1);
    other.UpdateWithGroups(51544.5 + 1234.25, -1);
    EXPECT_EQ(h.GetF(), other.GetF());
    EXPECT_EQ(h.GetVu(), other.GetVu());
    EXPECT_EQ(h.GetGroupPhase(), other.GetGroupPhase());

    // Plain auto makes a copy here, so the later comparisons are not of the object with itself.
    const auto before = h.GetVu();
    h.Update(0.0, -1);
    EXPECT_EQ(h.GetVu(), before);
    h.Update(-5.0, -3);
    EXPECT_EQ(h.GetVu(), before);

    // Right after Init a date of 0 belongs to J2000.0.
    CTidalHarmonics fresh;
    fresh.Init(1);
    fresh.Update(0.0, -1);
    other.Update(51544.5, 1);
    for (int j = 0; j < kMainLineCount; ++j) {
        EXPECT_NEAR(fresh.GetVu()[static_cast<std::size_t>(j)], other.GetVu()[static_cast<std::size_t>(j)], 1e-12);
    }
}

TEST_F(Harmonics, ResultFlagsAreIndependentAndRepeatedCallsReuse)
{
    // Asking for combined tides also computes the main lines they are built from, so both flags
    // are set.
    h.UpdateWithCombined(60000.0, -1);
    EXPECT_EQ(h.GetFlags(), CTidalHarmonics::kMainComputed | CTidalHarmonics::kCombinedComputed);
    const auto combined = h.GetCombinedVu();
    // The date is the same, so the group flag is added and the combined results stay valid.
    h.UpdateWithGroups(60000.0, -1);
    EXPECT_EQ(h.GetFlags(), CTidalHarmonics::kMainComputed | CTidalHarmonics::kCombinedComputed |
                                CTidalHarmonics::kGroupsComputed);
    EXPECT_EQ(h.GetCombinedVu(), combined);
    // A new date drops the combined and group flags, since those results belong to the old date.
    h.Update(60001.0, -1);
    EXPECT_EQ(h.GetFlags(), CTidalHarmonics::kMainComputed);
    EXPECT_EQ(h.GetCurrentMjd(), 60001.0);
}

TEST_F(Harmonics, PolynomialOrderChangesArgumentsAndStopsAtFour)
{
    // This is T = 0.8 centuries, so T^2 = 0.64 and the second-order terms are far above rounding.
    const double mjd = 51544.5 + 36525.0 * 0.8;  // 80 years on, where T^2 terms show
    h.Update(mjd, 1);
    const auto linear = h.GetVu();
    h.Update(mjd, 2);
    EXPECT_NE(h.GetVu(), linear);
    EXPECT_EQ(h.GetCurrentOrder(), 2);
    h.Update(mjd, 4);
    const auto quartic = h.GetVu();
    // Orders above 4 act as 4, so the result must be identical, not merely close.
    h.Update(mjd, 9);
    EXPECT_EQ(h.GetVu(), quartic);
    // A new order without a positive date falls back to the default MJD.
    h.Update(-1.0, 1);
    EXPECT_EQ(h.GetCurrentMjd(), 51544.5);
}

TEST_F(Harmonics, LineWithoutSatellitesAndCompoundOfOneComponent)
{
    h.UpdateWithCombined(58000.25, -1);
    // With no satellites the nodal sum is just 1, so f is 1, u is 0 and Vu is the bare
    // astronomical argument.
    EXPECT_EQ(h.GetF()[Sta], 1.0);
    EXPECT_NEAR(h.GetVu()[Sta], h.GetOrbitalElements().GetArgument(h.GetConstituents()[Sta].doodson), 1e-12);

    const double fM2 = h.GetF()[M2];
    // A component's f enters as a power of its multiplier: squared for 2 x M2, to the fourth for
    // the M8 check below.
    EXPECT_DOUBLE_EQ(h.GetCombinedF()[8], fM2 * fM2);  // M4
    double twice = 2.0 * h.GetVu()[M2];
    // Doubling can pass a full turn: 200 becomes 400, which must read as 40 to match the stored
    // phase.
    NormaliseDegrees(twice);
    EXPECT_NEAR(h.GetCombinedVu()[8], twice, 1e-9);
    EXPECT_NEAR(h.GetCombinedF()[25], std::pow(fM2, 4), 1e-12);  // M8
}

// The nodal sum of each main line over its own satellites, done here
// directly, must equal the stored resultant: f (cos u, sin u) = (a, b).
TEST_F(Harmonics, NodalCorrectionIsTheFullResultantOfEachLinesSatellites)
{
    // Both hemispheres are covered because the latitude factors of kinds 0 and 1 change sign with
    // latitude.
    for (const double latitude : {50.0, -20.0, 35.0, 70.0}) {
        h.SetLatitude(latitude, 0.0);
        for (const double mjd : {45000.0, 51544.5, 58849.75, 62000.0}) {
            h.Update(mjd, -1);
            const auto& lines = h.GetConstituents();
            const auto& orbit = h.GetOrbitalElements();
            for (int j = 0; j < kMainLineCount; ++j) {
                // The main line is the unit vector (1, 0); satellite amplitudes are relative to it
                // and are added as small vectors.
                double a = 1.0;
                double b = 0.0;
                for (int k = kMainLineCount; k < kConstituentCount; ++k) {
                    const TidalConstituent& s = lines[static_cast<std::size_t>(k)];
                    if (s.mainIndex != j) {
                        continue;
                    }
                    const double r = CTidalHarmonics::LatitudeFactor(s.latitudeKind, latitude) * s.amplitude;
                    const double theta = orbit.GetArgument(s.doodson) * M_PI / 180.0;
                    a += r * std::cos(theta);
                    b += r * std::sin(theta);
                }
                const double f = h.GetF()[static_cast<std::size_t>(j)];
                // Vu less the argument leaves u, possibly off by 360 degrees. Comparing cosine and
                // sine makes that harmless.
                const double u = (h.GetVu()[static_cast<std::size_t>(j)] -
                                  orbit.GetArgument(lines[static_cast<std::size_t>(j)].doodson)) *
                                 M_PI / 180.0;
                EXPECT_NEAR(f * std::cos(u), a, 1e-9) << j;
                EXPECT_NEAR(f * std::sin(u), b, 1e-9) << j;
                EXPECT_GT(f, 0.0);
            }
        }
    }
}

// Group results are the full phase of the resultant in any quadrant: its
// length over the reference amplitude and its angle rebuild the sum.
TEST_F(Harmonics, GroupPhaseIsTheFullPhaseOfTheResultant)
{
    std::set<int> quadrants;
    // Steps of 0.37 days turn M2 by about 257 degrees each, so the phases are spread round the
    // circle.
    for (double mjd = 50000.0; mjd < 50030.0; mjd += 0.37) {
        h.UpdateWithGroups(mjd, -1);
        for (int g = 0; g < kGroupCount; ++g) {
            const CTideGroup& group = h.GetGroups()[static_cast<std::size_t>(g)];
            double x = 0.0;
            double y = 0.0;
            for (int i = group.first; i <= group.last; ++i) {
                // Each member counts with its own amplitude corrected by f, at its own phase Vu.
                const double amp = h.GetF()[static_cast<std::size_t>(i)] *
                                   h.GetConstituents()[static_cast<std::size_t>(i)].amplitude;
                x += amp * std::cos(h.GetVu()[static_cast<std::size_t>(i)] * M_PI / 180.0);
                y += amp * std::sin(h.GetVu()[static_cast<std::size_t>(i)] * M_PI / 180.0);
            }
            const double phase = h.GetGroupPhase()[static_cast<std::size_t>(g)];
            // The range is asserted first because the quadrant number below relies on it: 200 / 90
            // is cut to 2, and 360 would give a fifth value.
            ASSERT_GE(phase, 0.0);
            ASSERT_LT(phase, 360.0);
            // Without a reference amplitude the length cannot be rebuilt from the group's factor.
            if (group.referenceAmplitude == 0.0) {
                continue;  // group 7 has no amplitude
            }
            const double length = h.GetGroupF()[static_cast<std::size_t>(g)] * group.referenceAmplitude;
            EXPECT_NEAR(length * std::cos(phase * M_PI / 180.0), x, 1e-9) << g;
            EXPECT_NEAR(length * std::sin(phase * M_PI / 180.0), y, 1e-9) << g;
            quadrants.insert(static_cast<int>(phase / 90.0));
        }
    }
    // All four quadrants must turn up, otherwise a phase limited to half the circle could pass
    // unnoticed.
    EXPECT_EQ(quadrants.size(), 4U);
}

TEST(HarmonicsReducedSet, UnlistedLinesAreZeroAndAnEmptyGroupIsNeutral)
{
    CTidalHarmonics h;
    h.Init(0);
    const std::set<int> kept = {13, 14, 15, 16, 17, 22, 23, 25, 27, 29, 35, 36, 37, 38, 41, 44, 45, 47, 48, 50};
    for (int j = 0; j < kMainLineCount; ++j) {
        // Compares two booleans, so it fails both when a kept line is zero and when a dropped line
        // is not.
        EXPECT_EQ(h.GetConstituents()[static_cast<std::size_t>(j)].amplitude == 0.0, kept.count(j) == 0) << j;
    }
    // Satellites of a zeroed main line stay unscaled.
    EXPECT_DOUBLE_EQ(h.GetConstituents()[57].amplitude, 0.065547);
    h.UpdateWithGroups(55000.0, -1);
    EXPECT_EQ(h.GetGroupF()[0], 1.0);
    EXPECT_EQ(h.GetGroupPhase()[0], 0.0);
    EXPECT_EQ(h.GetGroups()[0].reference, 0);  // all zero: the first member
    // Group 3 still holds M2 and other kept lines, so it must have a real resultant.
    EXPECT_GT(h.GetGroupF()[3], 0.5);
}

TEST(HarmonicsLatitude, RangeSmallLatitudesAndTheLongPeriodPole)
{
    CTidalHarmonics h;
    EXPECT_EQ(h.GetLatitude(), 50.0);
    // A false result does not always mean the value was refused: 91 leaves the old latitude in
    // place, while 4 is stored and still reported as false.
    EXPECT_FALSE(h.SetLatitude(91.0, 3.0));
    EXPECT_EQ(h.GetLatitude(), 50.0);
    EXPECT_FALSE(h.SetLatitude(4.0, 3.0));
    EXPECT_EQ(h.GetLatitude(), 4.0);
    EXPECT_EQ(h.GetLongitude(), 3.0);
    EXPECT_TRUE(h.SetLatitude(5.0, 0.0));
    EXPECT_FALSE(h.SetLatitude(-90.0, 0.0));

    // Latitudes within 5 degrees of the equator use the value at 5 degrees on their own side; the
    // equator itself counts as north.
    for (int kind : {0, 1, 2}) {
        EXPECT_EQ(CTidalHarmonics::LatitudeFactor(kind, 0.0), CTidalHarmonics::LatitudeFactor(kind, 5.0));
        EXPECT_EQ(CTidalHarmonics::LatitudeFactor(kind, -3.0), CTidalHarmonics::LatitudeFactor(kind, -5.0));
    }
    // Kinds outside 0 to 2 have no latitude dependence and give 1.
    EXPECT_EQ(CTidalHarmonics::LatitudeFactor(-1, 40.0), 1.0);
    EXPECT_EQ(CTidalHarmonics::LatitudeFactor(3, 40.0), 1.0);
    EXPECT_NEAR(CTidalHarmonics::LatitudeFactor(2, 30.0), 2.598076212 * 0.5, 1e-12);
    // At 30 degrees the sine is 0.5, so this is 0.363092189 x (-0.25) / 0.5, about -0.1815: the
    // factor may be negative.
    EXPECT_NEAR(CTidalHarmonics::LatitudeFactor(1, 30.0), 0.363092189 * (1 - 5 * 0.25) / 0.5, 1e-12);

    // Kind 0 would divide by zero at asin(1/sqrt(3)) = 35.264 degrees: it must
    // stay finite, change smoothly through that latitude and keep the plain
    // ratio away from it.
    const double pole = std::asin(1.0 / std::sqrt(3.0)) * 180.0 / M_PI;
    // Starting from the value at the first latitude makes the first difference zero; after that
    // each 0.001 degree step must change the factor by less than 0.2.
    double previous = CTidalHarmonics::LatitudeFactor(0, pole - 2.0);
    for (double phi = pole - 2.0; phi <= pole + 2.0; phi += 0.001) {
        const double l = CTidalHarmonics::LatitudeFactor(0, phi);
        ASSERT_TRUE(std::isfinite(l));
        ASSERT_LT(std::fabs(l), 20.0);
        ASSERT_LT(std::fabs(l - previous), 0.2) << phi;
        previous = l;
    }
    // The stepped loop may pass over the exact pole, so it is tested by itself.
    EXPECT_TRUE(std::isfinite(CTidalHarmonics::LatitudeFactor(0, pole)));
    for (double phi : {10.0, 20.0, 50.0, 70.0, -60.0}) {
        const double x = std::sin(phi * M_PI / 180.0);
        const double plain = 2.236067978 * x * (3 - 5 * x * x) / (1 - 3 * x * x);
        // The tolerance is 1 % of the plain ratio, so whatever tames the pole must have almost no
        // effect at these latitudes.
        EXPECT_NEAR(CTidalHarmonics::LatitudeFactor(0, phi), plain, std::fabs(plain) * 0.01) << phi;
    }

    // Full corrections near the pole stay finite.
    CTidalHarmonics near;
    near.Init(1);
    near.SetLatitude(pole, 0.0);
    near.UpdateWithGroups(57000.0, -1);
    for (double f : near.GetF()) {
        EXPECT_TRUE(std::isfinite(f));
    }
}

TEST(Doodson, ArithmeticAndNormalisation)
{
    CDoodson d(2, 0, 0, 0, 0, 0, 1);
    // Scaling multiplies all seven numbers, the quarter turns too.
    d.Scale(3);
    EXPECT_EQ(d, CDoodson(6, 0, 0, 0, 0, 0, 3));
    NormaliseQuarterTurns(d);
    // Three quarter turns are 270 degrees, the same as -90, hence -1.
    EXPECT_EQ(d[6], -1);
    d.Add(CDoodson(1, 1, 1, 1, 1, 1, 7));
    // Add does not normalise: -1 + 7 stays 6 until NormaliseQuarterTurns is called, and 6 - 14
    // below stays -8.
    EXPECT_EQ(d, CDoodson(7, 1, 1, 1, 1, 1, 6));
    d.Subtract(CDoodson(7, 1, 1, 1, 1, 1, 14));
    EXPECT_EQ(d, CDoodson(0, 0, 0, 0, 0, 0, -8));
    NormaliseQuarterTurns(d);
    EXPECT_EQ(d[6], 0);
    d.Reset();
    EXPECT_EQ(d, CDoodson());

    // The pairs are copied, so in can be changed in place. Whole turns of either sign must give 0,
    // not 360, and 1e9 + 10 reduces to 290.
    for (auto [in, out] : std::vector<std::pair<double, double>>{
             {0.0, 0.0}, {360.0, 0.0}, {-0.5, 359.5}, {725.0, 5.0}, {-1080.0, 0.0}, {1e9 + 10.0, std::fmod(1e9 + 10.0, 360.0)}}) {
        NormaliseDegrees(in);
        EXPECT_NEAR(in, out, 1e-9);
    }
    // A full Julian date loses 2400000.5, while a value as small as 99998 is taken as an MJD
    // already.
    EXPECT_EQ(DateToMjd(2451545.0), 51544.5);
    EXPECT_EQ(DateToMjd(99998.0), 99998.0);
}

TEST(OrbitalElements, SpeedUnitsAndReset)
{
    COrbitalElements o;
    o.SetTime(51544.5, 1);
    const CDoodson m2(2, 0, 0, 0, 0, 0, 0);
    // Unit codes: 7 is per century, 2 per year, 1 per day and 0 per hour, with a year of 365.25
    // days.
    const double perCentury = o.GetSpeed(m2, 7);
    EXPECT_DOUBLE_EQ(o.GetSpeed(m2, 2), perCentury / 100.0);
    EXPECT_DOUBLE_EQ(o.GetSpeed(m2, 1), perCentury / 365.25 / 100.0);
    EXPECT_DOUBLE_EQ(o.GetSpeed(m2, 0), perCentury / 24.0 / 365.25 / 100.0);
    EXPECT_EQ(o.GetFlags(), COrbitalElements::kArgumentsEvaluated);
    // Resetting clears the date, the flag and the evaluated arguments, so an argument reads 0
    // until SetTime is called again.
    o.ResetTime();
    EXPECT_EQ(o.GetFlags(), 0U);
    EXPECT_EQ(o.GetCurrentMjd(), 0.0);
    EXPECT_EQ(o.GetArgument(m2), 0.0);
    // Derived set: each c0 brought into [0, 360).
    for (const CAstro& a : o.GetDoodsonSet()) {
        EXPECT_GE(a.c[0], 0.0);
        EXPECT_LT(a.c[0], 360.0);
    }
    // Degrees per century: divided by 36525 x 24 hours this is 0.0022064, the N' rate used in the
    // speed test. It is positive because N' runs against the node.
    EXPECT_DOUBLE_EQ(o.GetDoodsonSet()[4].c[1], 1934.1362619722224);  // N' = -Omega
}

}  // namespace
