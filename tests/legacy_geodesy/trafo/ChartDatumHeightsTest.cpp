// The chart datum's height conversions end to end against PROJ (the survey
// grid to geographic with EGM96 given on WGS 84), mode 2 undoing mode 1,
// and the chart heights of point definitions and position results.

#include "legacy_geodesy/trafo/ChartDatum.h"

#include "legacy_geodesy/trafo/PositionRecords.h"
#include "tests/legacy_geodesy/LegacyOracle.h"
#include "tests/legacy_geodesy/support/ResultRecordBuilder.h"
#include "tests/legacy_geodesy/trafo/ChartDatumFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace ChartTest;
using Point = std::array<double, 3>;
using RecordTest::ResultRecordBuilder;

// cct over rows of three values; the rows of its first three outputs, empty
// when it answered otherwise.
std::vector<Point> Cct(const std::string& operation, const std::vector<Point>& points) {
    std::string input;
    for (const Point& p : points)
        input += LegacyTest::Number(p[0]) + " " + LegacyTest::Number(p[1]) + " " + LegacyTest::Number(p[2]) + " 0\n";
    const auto rows = OrvTest::RunToolOnLines("PROJ_NETWORK=OFF cct -d 12 " + operation, input);
    std::vector<Point> out;
    if (rows.size() != points.size()) return out;
    for (const auto& r : rows) {
        if (r.size() < 3) return {};
        out.push_back({r[0], r[1], r[2]});
    }
    return out;
}

// The survey datum's UTM zone and the steps from its geographic positions
// to WGS 84 ones.
std::string Utm() { return TrafoTest::Utm31(TrafoTest::kEd50); }
std::string SurveyToWgs84Steps() {
    return "+step +proj=cart " + std::string(TrafoTest::kEd50) + " +step " + TrafoTest::Helmert() +
           " +step +inv +proj=cart " + TrafoTest::kWgs84;
}
std::string SurveyToWgs84() { return "+proj=pipeline " + SurveyToWgs84Steps(); }

// The chart datum's steps for a survey grid point, evaluated with PROJ: the
// survey geographic position, the WGS 84 position and its height change
// dRef, the geoid value there and the reference conversion repeated at the
// corrected height.
struct Expected {
    std::vector<Point> geographic;  // longitude, latitude, height on the survey datum
    std::vector<double> height;     // with the reference conversion repeated
    std::vector<double> once;       // with the first reference conversion only
};

Expected ProjSteps(const std::vector<Point>& grid, const std::string& egm96) {
    Expected e;
    e.geographic = Cct("-I " + Utm(), grid);
    const auto wgs84 = Cct("+proj=pipeline +step +inv " + Utm() + " " + SurveyToWgs84Steps(), grid);
    if (e.geographic.size() != grid.size() || wgs84.size() != grid.size()) return {};
    std::vector<Point> atWgs84;
    for (const Point& w : wgs84) atWgs84.push_back({w[0], w[1], 0.0});
    const auto geoid = Cct("+proj=vgridshift +grids=" + egm96 + " +multiplier=1", atWgs84);
    if (geoid.size() != grid.size()) return {};
    std::vector<Point> corrected;
    std::vector<double> dRef, N;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        const double h = grid[i][2];
        dRef.push_back(wgs84[i][2] - h);
        N.push_back(geoid[i][2]);
        corrected.push_back({e.geographic[i][0], e.geographic[i][1], N[i] + h - dRef[i]});
    }
    const auto again = Cct(SurveyToWgs84(), corrected);
    if (again.size() != grid.size()) return {};
    for (std::size_t i = 0; i < grid.size(); ++i) {
        const double h = grid[i][2];
        e.height.push_back(h + N[i] - (again[i][2] - corrected[i][2]));
        e.once.push_back(h + N[i] - dRef[i]);
    }
    return e;
}

class ChartDatumHeights : public ::testing::Test {
protected:
    World world_;
};

TEST_F(ChartDatumHeights, SurveyGridToGeographicWithEgm96AgainstProj) {
    if (!LegacyTest::RequireTool("cct", "proj-bin") || !world_.LinkEgm96()) return;
    CChartDatum chart(&world_.project, nullptr, 0, 1, 0);
    ASSERT_EQ(chart.SetGeoid(kEgm96, 0.0, 0), CombineModelCodes(kEgm96, kNoLevelModel));
    ASSERT_EQ(chart.GetHeightReference().geoidSide, 1) << "EGM96 is queried on WGS 84";

    std::mt19937_64 random(162);
    std::uniform_real_distribution<double> easting(300000.0, 700000.0), northing(4.5e6, 6.8e6), height(-50.0, 200.0);
    std::vector<Point> grid;
    for (int i = 0; i < 300; ++i) grid.push_back({easting(random), northing(random), height(random)});
    const Expected want = ProjSteps(grid, Egm96Grid());
    ASSERT_EQ(want.height.size(), grid.size()) << "cct failed";

    double worstAngle = 0.0, worstHeight = 0.0, worstBack = 0.0, worstHeightBack = 0.0, repeatEffect = 0.0;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        double p[3] = {grid[i][0], grid[i][1], grid[i][2]};
        const double T = chart.ConvertWithFallback(p, 1, 0, 0, 0, 0);
        ASSERT_NE(T, -999.0);
        ASSERT_EQ(chart.Status(), 0u);
        worstAngle = LegacyTest::Worse(worstAngle, std::fabs(p[0] - want.geographic[i][1]));
        worstAngle = LegacyTest::Worse(worstAngle, std::fabs(p[1] - want.geographic[i][0]));
        worstHeight = LegacyTest::Worse(worstHeight, std::fabs(p[2] - want.height[i]));
        EXPECT_NEAR(T, p[2] - grid[i][2], 1e-9);
        repeatEffect = std::max(repeatEffect, std::fabs(want.height[i] - want.once[i]));

        // Mode 2 takes the chart height back to the ellipsoidal one.
        ASSERT_NE(chart.ConvertWithFallbackReverse(p, 0, 1, 0, 0, 0), -999.0);
        worstBack = LegacyTest::Worse(worstBack, std::hypot(p[0] - grid[i][0], p[1] - grid[i][1]));
        worstHeightBack = LegacyTest::Worse(worstHeightBack, std::fabs(p[2] - grid[i][2]));
    }
    EXPECT_LT(worstAngle, 1e-9) << "degrees";
    EXPECT_LT(worstHeight, 1e-4) << "metres";
    // The Transverse Mercator series there hold 0.1 mm both ways.
    EXPECT_LT(worstBack, 1e-4) << "metres";
    EXPECT_LT(worstHeightBack, 1e-4) << "metres";
    // The repetition matters at this accuracy: a single reference conversion
    // would miss by more than the worst error.
    EXPECT_GT(repeatEffect, 10.0 * worstHeight);
    std::printf("lat/lon %.3g deg, height %.3g m, back %.3g m / %.3g m, repeat effect %.3g m\n", worstAngle,
                worstHeight, worstBack, worstHeightBack, repeatEffect);
}

// ---------------------------------------------------------------- records

// The manual geoid model: its value is the offset, on the survey datum, so
// the correction is exactly the offset.
constexpr double kOffset = 2.5;

// A level model on a datum other than the heights' is queried at the
// point taken to its datum; where that step fails the failure is in the
// status and the model is queried where the point is.
TEST_F(ChartDatumHeights, LevelModelOnAnotherDatum) {
    const Point inside = {568600.0, 5762000.0, 25.0};  // 52 N, 4 E in the survey grid
    const auto longitudeOn = [&](CChartDatum& chart, int datum) {
        double p[3] = {inside[0], inside[1], inside[2]};
        chart.Convert(p, 1, 0, 0, datum, 0);
        EXPECT_TRUE(chart.LastConversionDone());
        return p[1];
    };

    CChartDatum chart(&world_.project, nullptr, 0, 1, 0);
    ASSERT_EQ(chart.SetGeoidAndLevel(1, kSlopedLevel, 2.5, 1.0, 0), CombineModelCodes(1, kSlopedLevel));
    ASSERT_EQ(chart.GetHeightReference().levelSide, 1) << "the level model is queried on WGS 84";
    const double onWgs84 = SlopedLevel(longitudeOn(chart, 1)), onSurvey = SlopedLevel(longitudeOn(chart, 0));
    ASSERT_GT(std::fabs(onWgs84 - onSurvey), 0.5) << "the two datums' positions are told apart";
    double p[3] = {inside[0], inside[1], inside[2]};
    const double T = chart.ConvertWithHeights(p, 1, 0, 0, 0, 0, 1);
    EXPECT_EQ(chart.Status(), 0u);
    EXPECT_NEAR(chart.LevelHeight(), onWgs84, 1e-3);
    EXPECT_NEAR(T, 2.5 + onWgs84, 1e-3);
    EXPECT_NEAR(p[2], inside[2] + T, 1e-9);

    // A shift to WGS 84 that answers no finite position: the level's step
    // fails, the model is queried at the survey position and the height
    // still converted.
    CHdrList badShift;
    SetupTest::Ed50().AddTo(badShift);
    SetupTest::Wgs84(2).AddTo(badShift);
    SetupTest::AddUtm31(badShift);
    const double huge[3] = {1e308, 1e308, 1e308};
    DatumShiftParameters(206, 2, 1, huge, SetupTest::kHelmertR, SetupTest::kHelmertPpm).AddTo(badShift);
    CChartDatum unshifted(&badShift, nullptr, 0, 1, 0);
    ASSERT_EQ(unshifted.SetGeoidAndLevel(1, kSlopedLevel, 2.5, 1.0, 0), CombineModelCodes(1, kSlopedLevel));
    ASSERT_EQ(unshifted.GetHeightReference().levelSide, 1);
    double q[3] = {inside[0], inside[1], inside[2]};
    const double U = unshifted.ConvertWithHeights(q, 1, 0, 0, 0, 0, 1);
    EXPECT_EQ(unshifted.Status(), kChartDatumFailed);
    EXPECT_NEAR(unshifted.LevelHeight(), onSurvey, 1e-3);
    EXPECT_NEAR(U, 2.5 + onSurvey, 1e-3);
    EXPECT_NEAR(q[2], inside[2] + U, 1e-9);
}

class ChartRecords : public ChartDatumHeights {
protected:
    ChartRecords() : chart_(&world_.project, nullptr, 0, 1, 0) {
        EXPECT_EQ(chart_.SetGeoid(1, kOffset, 0), CombineModelCodes(1, kNoLevelModel));
    }
    CChartDatum chart_;
};

TEST_F(ChartRecords, ChartHeightOfPoint) {
    PointDefinition grid;
    grid.Set<std::int32_t>(PointDefinition::kKind, 1);
    grid.Set<std::int32_t>(PointDefinition::kDatum, 0);
    grid.Set<double>(PointDefinition::kEasting, 568600.0);
    grid.Set<double>(PointDefinition::kNorthing, 5762000.0);
    grid.Set<double>(PointDefinition::kHeight, 25.0);
    grid.Set<double>(PointDefinition::kFurtherHeight1, 1.0);
    grid.Set<double>(PointDefinition::kFurtherHeight2, 2.0);
    PointDefinition geographic = grid;
    geographic.Set<std::int32_t>(PointDefinition::kKind, 0);
    const double at[3] = {52.0, 4.0, 25.0};
    CDatumTrafo::SetPointDefinition(at, geographic, 0, false);

    for (PointDefinition* record : {&grid, &geographic}) {
        const PointDefinition before = *record;
        EXPECT_EQ(chart_.ChartHeightOfPoint(record, 0), kOffset);
        EXPECT_EQ(record->bytes, before.bytes) << "mode 0 changes nothing";
        EXPECT_EQ(chart_.ChartHeightOfPoint(record, 2), kOffset);
        EXPECT_EQ(record->Get<double>(PointDefinition::kHeight), 1.0 + 2.0 + kOffset);
        PointDefinition changed = before;
        changed.Set<double>(PointDefinition::kHeight, 1.0 + 2.0 + kOffset);
        EXPECT_EQ(record->bytes, changed.bytes) << "only the height";
    }
    grid.Set<std::int32_t>(PointDefinition::kDatum, -1);
    EXPECT_EQ(chart_.ChartHeightOfPoint(&grid, 2), -999.0);
    EXPECT_EQ(chart_.ChartHeightOfPoint(nullptr, 0), -999.0);
}

TEST_F(ChartRecords, ChartHeightOfFixAndHasPosition) {
    PositionResultRecord fix = ResultRecordBuilder(0).Geographic(52.0, 4.0, 30.0).Build();
    fix.Set<std::int16_t>(32, 1);
    fix.Set<double>(PositionResultRecord::kGridHeightCopy, 20.0);
    fix.Set<double>(PositionResultRecord::kGridHeight, 18.0);
    const PositionResultRecord before = fix;
    EXPECT_EQ(chart_.ChartHeightOfFix(&fix, 0), kOffset);
    EXPECT_EQ(fix.bytes, before.bytes);
    EXPECT_EQ(chart_.ChartHeightOfFix(&fix, 2), kOffset);
    EXPECT_EQ(fix.Get<double>(PositionResultRecord::kGridHeightCopy), 30.0 - kOffset);
    EXPECT_EQ(fix.Get<double>(PositionResultRecord::kGridHeight), 30.0 - kOffset - 2.0) << "2 m below, as before";
    EXPECT_TRUE(RecordTest::ChangedOutside(before, fix, {{PositionResultRecord::kGridHeightCopy, 8},
                                                         {PositionResultRecord::kGridHeight, 8}})
                    .empty());
    EXPECT_EQ(chart_.ChartHeightOfFix(nullptr, 2), -999.0);

    const struct {
        const char* name;
        std::int16_t flag;
        std::size_t field;  // the one position field set
        bool has;
    } rows[] = {
        {"latitude", 1, PositionResultRecord::kLatitude, true},
        {"longitude", 1, PositionResultRecord::kLongitude, true},
        {"easting", -1, PositionResultRecord::kEasting, true},
        {"northing", 1, PositionResultRecord::kNorthing, true},
        {"no flag", 0, PositionResultRecord::kLatitude, false},
        {"all zero", 1, PositionResultRecord::kScale, false},
    };
    for (const auto& row : rows) {
        PositionResultRecord r = ResultRecordBuilder(0).Build();
        r.Set<std::int16_t>(32, row.flag);
        r.Set<double>(row.field, 1.0);
        EXPECT_EQ(CChartDatum::HasPosition(&r), row.has) << row.name;
    }
    EXPECT_FALSE(CChartDatum::HasPosition(nullptr));
}

TEST_F(ChartRecords, ApplyAndCopyChartHeight) {
    PositionResultRecord fix = ResultRecordBuilder(0).Geographic(52.0, 4.0, 30.0).Build();
    fix.Set<std::int16_t>(32, 1);
    PositionResultRecord none = fix;
    none.Set<std::int16_t>(32, 0);
    EXPECT_EQ(chart_.ApplyChartHeight(&none), -999.0);
    EXPECT_EQ(chart_.CopyChartHeight(&fix, &none), -999.0);

    // The grid and WGS 84 positions are brought up to date first.
    double grid[3] = {52.0, 4.0, 30.0}, wgs84[3] = {52.0, 4.0, 30.0};
    chart_.Convert(grid, 0, 1, 0, 0, 0);
    chart_.Convert(wgs84, 0, 0, 0, -2, 0);
    ASSERT_EQ(chart_.ApplyChartHeight(&fix), kOffset);
    EXPECT_NEAR(fix.Get<double>(PositionResultRecord::kEasting), grid[0], 1e-6);
    EXPECT_NEAR(fix.Get<double>(PositionResultRecord::kNorthing), grid[1], 1e-6);
    EXPECT_NEAR(fix.Get<double>(PositionResultRecord::kWgs84Latitude), wgs84[0], 1e-10);
    EXPECT_NEAR(fix.Get<double>(PositionResultRecord::kWgs84Longitude), wgs84[1], 1e-10);
    EXPECT_NEAR(fix.Get<double>(PositionResultRecord::kWgs84Height), wgs84[2], 1e-6);
    EXPECT_EQ(fix.Get<double>(PositionResultRecord::kGridHeightCopy), 30.0 - kOffset);

    // Another fix takes this one's chart height difference and spacing.
    PositionResultRecord from = fix;
    from.Set<double>(PositionResultRecord::kGridHeight, 30.0 - kOffset - 2.0);
    PositionResultRecord other = ResultRecordBuilder(0).Geographic(52.5, 4.5, 40.0).Build();
    other.Set<std::int16_t>(32, 1);
    ASSERT_EQ(chart_.CopyChartHeight(&other, &from), kOffset);
    EXPECT_EQ(other.Get<double>(PositionResultRecord::kGridHeightCopy), 40.0 - kOffset);
    EXPECT_EQ(other.Get<double>(PositionResultRecord::kGridHeight), 40.0 - kOffset - 2.0);
    EXPECT_NE(other.Get<double>(PositionResultRecord::kEasting), 0.0);
    EXPECT_NE(other.Get<double>(PositionResultRecord::kWgs84Latitude), 0.0);

    // The free form: the heights alone, in mode 2 only.
    PositionResultRecord bare = ResultRecordBuilder(0).Geographic(53.0, 5.0, 50.0).Build();
    const PositionResultRecord bareBefore = bare;
    EXPECT_EQ(CChartDatum::CopyChartHeight(&bare, &from, 0), kOffset);
    EXPECT_EQ(bare.bytes, bareBefore.bytes);
    EXPECT_EQ(CChartDatum::CopyChartHeight(&bare, &from, 2), kOffset);
    EXPECT_EQ(bare.Get<double>(PositionResultRecord::kGridHeightCopy), 50.0 - kOffset);
    EXPECT_EQ(bare.Get<double>(PositionResultRecord::kGridHeight), 50.0 - kOffset - 2.0);
    EXPECT_TRUE(RecordTest::ChangedOutside(bareBefore, bare, {{PositionResultRecord::kGridHeightCopy, 8},
                                                              {PositionResultRecord::kGridHeight, 8}})
                    .empty());
    EXPECT_EQ(CChartDatum::CopyChartHeight(&bare, nullptr, 2), -999.0);
}

// The components form writes back only in modes 1 and 2.
TEST_F(ChartRecords, ComponentsForm) {
    for (int mode : {0, 1, 2}) {
        double e = 568600.0, n = 5762000.0, h = 25.0;
        EXPECT_EQ(chart_.ConvertWithHeights(&e, &n, &h, 1, 0, 0, 0, 0, mode), kOffset) << mode;
        EXPECT_EQ(e == 568600.0, mode == 0) << mode;
        EXPECT_EQ(h, mode == 0 ? 25.0 : mode == 1 ? 25.0 + kOffset : 25.0 - kOffset) << mode;
    }
    double e = 568600.0, n = 5762000.0;
    EXPECT_EQ(chart_.ConvertWithHeights(&e, &n, nullptr, 1, 0, 0, 0, 0, 1), kOffset) << "a missing height is 0";
    double plain[3] = {568600.0, 5762000.0, 25.0};
    double e2 = 568600.0, n2 = 5762000.0, h2 = 25.0;
    EXPECT_EQ(chart_.ConvertPlain(&e2, &n2, &h2, 1, 0, 0, 0, 0), chart_.ConvertPlain(plain, 1, 0, 0, 0, 0));
    EXPECT_EQ(e2, plain[0]);
    EXPECT_EQ(h2, 25.0) << "no chart height";
}

}  // namespace
