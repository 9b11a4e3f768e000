// Point conversions of the datum transformation against PROJ pipelines, and
// the conversions that are not done.

#include "geo2/items/DatumEllipsoid.h"
#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/shifts/DatumShift.h"
#include "legacy_geodesy/shifts/ShiftList.h"
#include "legacy_geodesy/trafo/DatumTrafo.h"
#include "tests/geo2/support/GridWriter.h"
#include "tests/legacy_geodesy/support/FakeGeo2.h"
#include "tests/legacy_geodesy/support/SearchFolders.h"
#include "tests/legacy_geodesy/LegacyOracle.h"
#include "tests/legacy_geodesy/trafo/GeodeticProject.h"
#include "tests/legacy_geodesy/trafo/TrafoOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <numbers>
#include <string>

using namespace SetupTest;
using TrafoTest::Point;

namespace {

constexpr double kMetre = 1e-4;    // 0.1 mm
constexpr double kAngle = 2e-11;   // radians
constexpr double kDegree = 180.0 / std::numbers::pi;

struct Error {
    double length = 0.0, angle = 0.0, height = 0.0;
};

// How far a converted point is from the wanted one, in the units of `kind`.
void Compare(int kind, const Point& got, const Point& want, int radians, Error& worst) {
    if (kind == 0) {
        const double k = radians != 0 ? 1.0 : 1.0 / kDegree;
        const double dLat = (got[0] - want[0]) * k;
        const double dLon = std::remainder((got[1] - want[1]) * k, 2.0 * std::numbers::pi);
        worst.angle = LegacyTest::Worse(worst.angle, std::hypot(dLat, dLon));
        worst.height = LegacyTest::Worse(worst.height, std::fabs(got[2] - want[2]));
    } else {
        worst.length = LegacyTest::Worse(
            worst.length, std::hypot(got[0] - want[0], got[1] - want[1], got[2] - want[2]));
    }
}

Point InUnits(int kind, Point p, int radians) {
    if (kind == 0 && radians != 0) {
        p[0] /= kDegree;
        p[1] /= kDegree;
    }
    return p;
}

// Every kind pair, both ways on each side and across the sides, in degrees
// and radians: the point against the PROJ pipeline's, the result against
// its height change, every local grid switched back afterwards.
void ExpectEveryKindPair(CDatumTrafo& trafo, const std::vector<Point>& sample, const TrafoTest::SidePoints& all) {
    ASSERT_EQ(all.survey.size(), sample.size());
    const bool withLocalGrid = trafo.SurveyLocalGrid() != nullptr;
    for (const int from : {0, 1, 2, 9})
        for (const int to : {0, 1, 2, 9})
            for (const int fromDatum : {0, 1})
                for (const int toDatum : {0, 1})
                    for (const int radians : {0, 1}) {
                        SCOPED_TRACE("kinds " + std::to_string(from) + " to " + std::to_string(to) + ", datum " +
                                     std::to_string(fromDatum) + " to " + std::to_string(toDatum) +
                                     (radians != 0 ? ", radians" : ", degrees"));
                        const auto& in = fromDatum == 0 ? all.survey : all.target;
                        const auto& out = toDatum == 0 ? all.survey : all.target;
                        Error worst;
                        double worstChange = 0.0;
                        int notDone = 0;
                        for (std::size_t i = 0; i < sample.size(); ++i) {
                            Point p = InUnits(from, in[i].Of(from), radians);
                            const double before = p[2];
                            const double change = trafo.Convert(p.data(), from, to, fromDatum, toDatum, radians);
                            if (!trafo.LastConversionDone()) ++notDone;
                            Compare(to, p, InUnits(to, out[i].Of(to), radians), radians, worst);
                            worstChange = LegacyTest::Worse(worstChange, std::fabs(change - (p[2] - before)));
                        }
                        EXPECT_EQ(notDone, 0);
                        EXPECT_LT(worst.length, kMetre);
                        EXPECT_LT(worst.angle, kAngle);
                        EXPECT_LT(worst.height, kMetre);
                        EXPECT_LT(worstChange, 1e-9);
                        if (withLocalGrid) {
                            EXPECT_EQ(trafo.SurveyProjection(), trafo.SurveyLocalGrid());
                            EXPECT_EQ(trafo.TargetProjection(), trafo.TargetLocalGrid());
                        }
                    }
}

}  // namespace

// A Helmert project (through cartesian coordinates), with and without a
// local grid.
TEST(DatumTrafoConvert, EveryKindPairAgainstProjPipelines) {
    if (!LegacyTest::RequireTool("cct", "proj-bin")) return;
    const std::vector<Point> sample = TrafoTest::SurveySample(157, 240);
    for (const bool withLocalGrid : {false, true}) {
        SCOPED_TRACE(withLocalGrid ? "local grid" : "no local grid");
        CHdrList project = TrafoTest::Project(withLocalGrid);
        CDatumTrafo trafo(&project, nullptr, 0, 1, 0);
        ASSERT_EQ(trafo.GetSideState(), 2);
        ASSERT_EQ(trafo.SurveyLocalGrid() != nullptr, withLocalGrid);
        const TrafoTest::SidePoints all = TrafoTest::AllForms(sample, trafo);
        ASSERT_EQ(all.survey.size(), sample.size());
        if (withLocalGrid) { ASSERT_GT(std::fabs(all.survey[0].grid[0] - all.survey[0].mapGrid[0]), 1.0); }
        ExpectEveryKindPair(trafo, sample, all);
    }
}

namespace {

constexpr int kFranceCode = 5201;  // ntf_r93.gsb

// An NTv2 shift on proj-data's French grid: NTF (Clarke 1880 IGN) the
// survey datum, RGF93 (GRS 1980) the datum shifted to, UTM zone 31 on both.
class Ntv2Project : public ::testing::Test {
protected:
    Ntv2Project() {
        geo2 = std::make_unique<LegacyTest::FakeGeo2>(
            false, std::vector{LegacyTest::ShiftModel(kFranceCode, 9615, "ntf_r93.gsb",
                                                      Orv::geo2::datum_ellipsoid::clarke_1880_ign(),
                                                      Orv::geo2::datum_ellipsoid::grs_1980())});
        std::filesystem::create_directories(folders.SharedGeo() + "/Shift");
        GetShiftList().RemoveAll();
        grid = OrvTest::proj_data_file("ntf_r93.gsb");
        if (grid.empty()) return;
        std::error_code ec;
        std::filesystem::create_symlink(grid, folders.SharedGeo() + "/Shift/ntf_r93.gsb", ec);
    }
    ~Ntv2Project() override { GetShiftList().RemoveAll(); }

    static CHdrList Project() {
        CHdrList project;
        DatumEllipsoidRecord(1, "NTF", "Clarke 1880 (IGN)", 6378249.2, 6378249.2 / (6378249.2 - 6356515.0))
            .AddTo(project);
        DatumEllipsoidRecord(2, "RGF93", "GRS 1980", 6378137.0, 298.257222101).AddTo(project);
        AddUtm31(project);
        DatumShiftParameters(206, 2, 1, kR, kR, 0.0, kFranceCode, 12).AddTo(project);
        return project;
    }

    LegacyTest::SearchFolders folders;
    std::unique_ptr<LegacyTest::FakeGeo2> geo2;
    std::string grid;
};

}  // namespace

// The geographic-domain shift goes through the geographic records: every
// kind pair against cct with hgridshift on the same grid.
TEST_F(Ntv2Project, EveryKindPairAgainstHgridshift) {
    if (!LegacyTest::RequireTool("cct", "proj-bin")) return;
    if (grid.empty()) return OrvTest::SkipOrFailUnderCi("no ntf_r93.gsb in PROJ's search paths (package proj-data)");
    CHdrList project = Project();
    CDatumTrafo trafo(&project, nullptr, 0, 1, 0);
    ASSERT_EQ(trafo.GetSideState(), 2);
    ASSERT_NE(trafo.Shift(), nullptr);
    ASSERT_NE(trafo.Shift()->Domain(), 0);
    const std::string ntf = "+a=6378249.2 +b=6356515";
    const std::string grs80 = "+a=6378137 +rf=298.257222101";
    // Inside the grid, a cell away from its borders.
    const std::vector<Point> sample = TrafoTest::SurveySample(1575, 200, 43.5, 50.5, -1.5, 7.5);
    const TrafoTest::SidePoints all =
        TrafoTest::AllForms(sample, trafo, {ntf, grs80, "+step +proj=hgridshift +grids=" + grid});
    ASSERT_EQ(all.survey.size(), sample.size());
    // The grid moves points by tens of metres.
    ASSERT_GT(std::fabs(all.target[0].grid[0] - all.survey[0].grid[0]), 10.0);
    ExpectEveryKindPair(trafo, sample, all);
}

// The two-datum project is EPSG 1311: ED50 to WGS 84 geographic positions,
// and back, against PROJ's own definition of that operation (cct EPSG:1311,
// read from its database; a 2D operation, so heights are left to the
// every-kind-pair test and its 3D pipeline), over a fixed-seed sample of the
// project's area and the reported point (36 N, 0 E), where the project once
// ran the shift backwards, 217 m from PROJ.
TEST(DatumTrafoConvert, TwoDatumProjectIsEpsg1311) {
    if (!LegacyTest::RequireTool("cct", "proj-bin")) return;
    CHdrList project = TwoDatumProject();
    CDatumTrafo trafo(&project, nullptr, 0, 1, 0);
    ASSERT_EQ(trafo.GetSideState(), 2);
    std::vector<Point> sample = {{36.0, 0.0, 0.0}};
    // On the ellipsoid: the 2D operation runs its Helmert at height 0.
    for (const Point& p : TrafoTest::SurveySample(1311, 300)) sample.push_back({p[0], p[1], 0.0});
    std::string input;
    for (const Point& p : sample) input += LegacyTest::Number(p[0]) + " " + LegacyTest::Number(p[1]) + " 0 0\n";
    // EPSG:1311 takes latitude, longitude and answers the same way.
    const auto rows = OrvTest::RunToolOnLines("cct -d 12 EPSG:1311", input);
    ASSERT_EQ(rows.size(), sample.size());
    constexpr double kToRadians = std::numbers::pi / 180.0;
    const double metre = LegacyTest::kWgs84.a * kToRadians;  // per degree, near enough for errors
    auto apart = [&](const Point& a, double lat, double lon) {
        return std::hypot((a[0] - lat) * metre, (a[1] - lon) * metre * std::cos(lat * kToRadians));
    };
    double worst = 0.0, worstBack = 0.0;
    for (std::size_t i = 0; i < sample.size(); ++i) {
        Point p = sample[i];
        trafo.Convert(p.data(), 0, 0, 0, 1, 0);
        ASSERT_TRUE(trafo.LastConversionDone());
        worst = LegacyTest::Worse(worst, apart(p, rows[i][0], rows[i][1]));
        Point back = {rows[i][0], rows[i][1], p[2]};  // the height on WGS 84 of ED50's 0
        trafo.Convert(back.data(), 0, 0, 1, 0, 0);
        worstBack = LegacyTest::Worse(worstBack, apart(back, sample[i][0], sample[i][1]));
    }
    EXPECT_LT(worst, 1e-4);
    EXPECT_LT(worstBack, 1e-4);
    std::printf("ED50 to WGS 84 against EPSG:1311: %.4f mm, back %.4f mm\n", worst * 1e3, worstBack * 1e3);
}

// The height change of a datum conversion is the pipeline's height
// difference, through ConvertComponents as through Convert.
TEST(DatumTrafoConvert, HeightChangeOfTheDatumShift) {
    if (!LegacyTest::RequireTool("cct", "proj-bin")) return;
    const std::vector<Point> sample = TrafoTest::SurveySample(1570, 40);
    CHdrList project = TrafoTest::Project(false);
    CDatumTrafo trafo(&project, nullptr, 0, 1, 0);
    const TrafoTest::SidePoints all = TrafoTest::AllForms(sample, trafo);
    ASSERT_EQ(all.target.size(), sample.size());
    double worst = 0.0;
    for (std::size_t i = 0; i < sample.size(); ++i) {
        double lat = sample[i][0], lon = sample[i][1], h = sample[i][2];
        const double change = trafo.ConvertComponents(&lat, &lon, &h, 0, 0, 0, 1, 0);
        worst = LegacyTest::Worse(worst, std::fabs(change - (all.target[i].geographic[2] - sample[i][2])));
        EXPECT_GT(std::fabs(change), 1.0);
    }
    EXPECT_LT(worst, kMetre);
    // Without a third value: read as 0, not written.
    double lat = sample[0][0], lon = sample[0][1];
    trafo.ConvertComponents(&lat, &lon, nullptr, 0, 0, 0, 1, 0);
    EXPECT_NEAR(lat, all.target[0].geographic[0], 1e-6);
    EXPECT_EQ(trafo.ConvertComponents(nullptr, &lon, nullptr, 0, 0, 0, 1, 0), 0.0);
    EXPECT_FALSE(trafo.LastConversionDone());
}

// The rows of the conversions on one datum.
TEST(DatumTrafoConvert, OneDatumRows) {
    CHdrList project = TwoDatumProject();
    CDatumTrafo trafo(&project, nullptr, 0, 1, 0);
    const double a = trafo.SurveyEllipsoid()->GetSemiMajorAxis();
    const double targetA = trafo.TargetEllipsoid()->GetSemiMajorAxis();

    double p[3] = {52.0, 200.0, 5.0};
    EXPECT_EQ(trafo.Convert(p, 0, 0, 0, 0, 0), 0.0);
    EXPECT_TRUE(trafo.LastConversionDone());
    EXPECT_NEAR(p[1], -160.0, 1e-12);
    EXPECT_EQ(p[0], 52.0);

    // The geocentre toward the survey side becomes (a, 0, 0); toward the
    // target side it is converted as it is.
    double centre[3] = {0.0, 0.05, -0.05};
    trafo.Convert(centre, 2, 2, 0, 0, 0);
    EXPECT_EQ(centre[0], a);
    EXPECT_EQ(centre[1], 0.0);
    EXPECT_EQ(centre[2], 0.0);
    double towardTarget[3] = {0.0, 0.0, 0.0};
    trafo.Convert(towardTarget, 2, 2, 1, 1, 0);
    EXPECT_EQ(towardTarget[0], 0.0);
    double shifted[3] = {0.0, 0.0, 0.0};
    trafo.Convert(shifted, 2, 2, 1, 0, 0);  // the target's geocentre onto the survey datum
    // Through the project's ED50 to WGS 84 Helmert backwards (the rotation
    // about the z axis moves X by a micrometre only).
    EXPECT_NEAR(shifted[0], (targetA - kHelmertT[0]) / (1.0 + kHelmertPpm * 1e-6), 1e-3);

    double grid[3] = {512345.5, 5812345.25, 7.5};
    EXPECT_EQ(trafo.Convert(grid, 1, 1, 0, 0, 0), 0.0);
    EXPECT_EQ(grid[0], 512345.5);
    EXPECT_EQ(grid[1], 5812345.25);
    EXPECT_EQ(grid[2], 7.5);

    double mapGrid[3] = {512345.5, 5812345.25, 7.5};
    EXPECT_EQ(trafo.Convert(mapGrid, 9, 9, 1, 1, 0), 0.0);
    EXPECT_EQ(mapGrid[0], 512345.5);

    // A selector naming neither side converts on the survey side.
    double bySurvey[3] = {52.0, 4.0, 0.0}, byNeither[3] = {52.0, 4.0, 0.0};
    trafo.Convert(bySurvey, 0, 1, 0, 0, 0);
    trafo.Convert(byNeither, 0, 1, 4, 4, 0);
    EXPECT_EQ(byNeither[0], bySurvey[0]);
    EXPECT_EQ(byNeither[1], bySurvey[1]);

    double deg[2] = {30.0, 45.0};
    CDatumTrafo::ToRadians(deg[0], deg[1]);
    EXPECT_DOUBLE_EQ(deg[1], std::numbers::pi / 4.0);
    CDatumTrafo::ToDegrees(deg[0], deg[1]);
    CDatumTrafo::SwapValues(deg[0], deg[1]);
    EXPECT_DOUBLE_EQ(deg[0], 45.0);
    EXPECT_DOUBLE_EQ(deg[1], 30.0);
}

TEST(DatumTrafoConvert, GeographicModeTakesGridValuesAsGeographic) {
    CHdrList project = TwoDatumProject();
    CDatumTrafo trafo(&project, nullptr, 0, 1, 0);
    GeodeticSetup none = trafo.LoadedSetup();
    none.projectionType = 1000;
    trafo.SetSetup(&none, 0, 0);
    ASSERT_EQ(trafo.Flags() & 1u, 1u);
    double p[3] = {52.0, 4.9, 10.0};
    EXPECT_EQ(trafo.Convert(p, 1, 0, 0, 0, 0), 0.0);
    EXPECT_TRUE(trafo.LastConversionDone());
    EXPECT_NEAR(p[0], 52.0, 1e-12);
    EXPECT_NEAR(p[1], 4.9, 1e-12);
    EXPECT_EQ(p[2], 10.0);
    DatumTrafoPoint point{52.0, 4.9, 10.0};
    EXPECT_EQ(trafo.ConvertGridToGeographic(point, kConvertToGeographic), 0);
    EXPECT_NEAR(point.first, 52.0, 1e-12);
}

// A NaN or infinite coordinate, right after a good point, is not done and
// leaves the point as it came, for every plain kind pair on one side and
// across the sides: the records of the good point must not answer for it
// (the Mercator and Transverse Mercator inverses kept the previous
// longitude, and a shift that refuses a point leaves its out record alone).
TEST(DatumTrafoConvert, NonFiniteInputAfterAGoodPointIsNotDone) {
    // The project's datums and shift on UTM 31 and on a Mercator grid, whose
    // latitude comes from the northing alone.
    CHdrList utm = TwoDatumProject();
    CHdrList mercator;
    Ed50().AddTo(mercator);
    Wgs84(2).AddTo(mercator);
    ProjectionRecord(7, "Mercator").AddTo(mercator);
    HdrRecord merc(18);
    DmsAt(merc, 0, 0, 0, 0.0F, 'N');
    DmsAt(merc, 16, 3, 0, 0.0F, 'E');
    merc.Double(40, 500000.0).Double(32, 0.0).Double(48, 1.0).AddTo(mercator);
    DatumShiftParameters(206, 1, 2, kHelmertT, kHelmertR, kHelmertPpm).Int(24, 0).AddTo(mercator);
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const auto expectNotDone = [&](CDatumTrafo& trafo, int from, int to, int fromDatum, int toDatum) {
        // The good point in the input kind, on the input datum.
        Point good = {49.6, 3.1, 10.0};
        trafo.Convert(good.data(), 0, from, fromDatum, fromDatum, 0);
        ASSERT_TRUE(trafo.LastConversionDone());
        for (const int component : {0, 1})
            for (const double bad : {kNaN, kInf, -kInf}) {
                Point p = good;
                trafo.Convert(p.data(), from, to, fromDatum, toDatum, 0);
                ASSERT_TRUE(trafo.LastConversionDone());
                Point q = good;
                q[component] = bad;
                const Point given = q;
                EXPECT_EQ(trafo.Convert(q.data(), from, to, fromDatum, toDatum, 0), 0.0);
                EXPECT_FALSE(trafo.LastConversionDone()) << component << " " << bad;
                for (int i = 0; i < 3; ++i)
                    EXPECT_TRUE(q[i] == given[i] || (std::isnan(q[i]) && std::isnan(given[i])))
                        << component << " " << bad << ": " << q[0] << " " << q[1] << " " << q[2];
            }
    };
    for (CHdrList* project : {&utm, &mercator}) {
        CDatumTrafo trafo(project, nullptr, 0, 1, 0);
        ASSERT_EQ(trafo.GetSideState(), 2);
        SCOPED_TRACE(trafo.SurveyProjection()->GetName());
        for (const int from : {0, 1, 2})
            for (const int to : {0, 1, 2})
                for (const int fromDatum : {0, 1})
                    for (const int toDatum : {0, 1}) {
                        SCOPED_TRACE("kinds " + std::to_string(from) + " to " + std::to_string(to) + ", datum " +
                                     std::to_string(fromDatum) + " to " + std::to_string(toDatum));
                        expectNotDone(trafo, from, to, fromDatum, toDatum);
                    }
    }
}

// Conversions that cannot be done leave the point as it was, return 0 and
// say so; the channel's conversion answers -999 for them.
TEST(DatumTrafoConvert, NotDoneIsReported) {
    CHdrList two = TwoDatumProject();
    CHdrList three = TwoDatumProject();
    Etrs89(3).AddTo(three);
    DatumShiftParameters(206, 3, 1, kT, kR, 0.0).AddTo(three);
    CHdrList degenerate;
    Ed50().AddTo(degenerate);
    ProjectionRecord(1, "Degenerate").AddTo(degenerate);
    HdrRecord tm(17);
    DmsAt(tm, 4, 0, 0, 0.0F, 'N');
    DmsAt(tm, 20, 3, 0, 0.0F, 'E');
    tm.Double(48, 500000.0).Double(40, 0.0).Double(56, 0.0).AddTo(degenerate);  // scale factor 0

    CDatumTrafo none;
    CDatumTrafo helmert(&two, nullptr, 0, 1, 0);
    CDatumTrafo noShift(&three, nullptr, 0, 1, 0);
    noShift.SetSetup(nullptr, 1, 2);
    ASSERT_EQ(noShift.Shift(), nullptr);
    CDatumTrafo noProjection(&two, nullptr, 0, 1, 0);
    GeodeticSetup broken = noProjection.LoadedSetup();
    broken.projectionType = 7777;
    noProjection.SetSetup(&broken, 0, 1);
    ASSERT_EQ(noProjection.SurveyProjection(), nullptr);
    ASSERT_EQ(noProjection.Flags() & 1u, 0u);
    CDatumTrafo flat(&degenerate, nullptr, 0, 0, 0);
    ASSERT_NE(flat.SurveyProjection(), nullptr);

    struct Case {
        const char* what;
        CDatumTrafo* trafo;
        int from, to, fromDatum, toDatum;
        Point point;
    };
    const Case cases[] = {
        {"no sides", &none, 0, 1, 0, 0, {52.0, 4.0, 1.0}},
        {"unhandled kind pair", &helmert, 3, 0, 0, 0, {52.0, 4.0, 1.0}},
        {"unhandled target kind", &helmert, 0, 5, 0, 1, {52.0, 4.0, 1.0}},
        {"grid on a side without a projection", &noProjection, 1, 0, 0, 0, {512345.5, 5812345.25, 1.0}},
        {"geographic to grid without a projection", &noProjection, 0, 1, 1, 0, {52.0, 4.0, 1.0}},
        {"neither side on datum 1", &noShift, 0, 0, 1, 2, {52.0, 4.0, 1.0}},
        {"longitude beyond 3 pi", &helmert, 0, 1, 0, 0, {52.0, 600.0, 1.0}},
        {"degenerate projection", &flat, 1, 0, 0, 0, {512345.5, 5812345.25, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Point p = c.point;
        EXPECT_EQ(c.trafo->Convert(p.data(), c.from, c.to, c.fromDatum, c.toDatum, 0), 0.0);
        EXPECT_FALSE(c.trafo->LastConversionDone());
        EXPECT_EQ(p, c.point);
        if (c.from == 1 && c.to == 0 && c.fromDatum == 0 && c.toDatum == 0) {
            DatumTrafoPoint channel{c.point[0], c.point[1], c.point[2]};
            EXPECT_EQ(c.trafo->ConvertGridToGeographic(channel, kConvertToGeographic), kGeodesyFailure);
            EXPECT_EQ(channel.first, c.point[0]);
            EXPECT_EQ(channel.second, c.point[1]);
        }
    }
    // A done conversion after a failed one is reported as done.
    double p[3] = {52.0, 4.0, 1.0};
    helmert.Convert(p, 0, 1, 0, 0, 0);
    EXPECT_TRUE(helmert.LastConversionDone());
}
