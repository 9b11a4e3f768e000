// Convergence, scale factors, line factors and geodesics of the datum
// transformation against proj -V (proj_factors) and GeodSolve.

#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/trafo/DatumTrafo.h"
#include "tests/legacy_geodesy/LegacyOracle.h"
#include "tests/legacy_geodesy/trafo/GeodeticProject.h"
#include "tests/legacy_geodesy/trafo/TrafoOracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

using namespace SetupTest;
using TrafoTest::Point;

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

struct ProjFactor {
    double h, k, gamma;  // meridian and parallel scale, convergence (degrees)
};

// proj -V over geographic points (latitude, longitude in degrees): one run.
std::vector<ProjFactor> Factors(const std::string& definition, const std::vector<Point>& points) {
    std::string input;
    for (const Point& p : points) input += LegacyTest::Number(p[1]) + " " + LegacyTest::Number(p[0]) + "\n";
    const auto rows = OrvTest::RunToolOnLines(
        "{ proj -V " + definition +
            " | sed -n -e 's/^Meridian scale (h) : *\\([-0-9.]*\\).*/\\1/p'"
            " -e 's/^Parallel scale (k) : *\\([-0-9.]*\\).*/\\1/p'"
            " -e 's/^Convergence.*\\[ *\\([-0-9.]*\\) *\\]/\\1/p'; }",
        input);
    std::vector<ProjFactor> out;
    if (rows.size() != 3 * points.size()) return out;
    for (std::size_t i = 0; i < points.size(); ++i)
        out.push_back({rows[3 * i][0], rows[3 * i + 1][0], rows[3 * i + 2][0]});
    return out;
}

// Cassini-Soldner on the survey datum (International 1924).
CHdrList CassiniProject() {
    CHdrList project;
    Ed50().AddTo(project);
    Wgs84(2).AddTo(project);
    ProjectionRecord(8, "Cassini").AddTo(project);
    HdrRecord cass(19);
    DmsAt(cass, 32, 50, 0, 0.0F, 'N');
    DmsAt(cass, 48, 3, 0, 0.0F, 'E');
    cass.Double(72, 100000.0).Double(64, 0.0).Double(80, 1.0).AddTo(project);
    DatumShiftParameters(206, 2, 1, kHelmertT, kHelmertR, kHelmertPpm).AddTo(project);
    return project;
}
constexpr const char* kCassini = "+proj=cass +lat_0=50 +lon_0=3 +x_0=100000 +y_0=0 +a=6378388 +rf=297";

std::vector<Point> NearSample(unsigned seed, int count) {
    std::vector<Point> points = TrafoTest::SurveySample(seed, count);
    // Cassini-Soldner's series hold within a few degrees of its meridian.
    for (Point& p : points) p[1] = 3.0 + (p[1] - 3.0) / 3.0;
    return points;
}

}  // namespace

// Convergence and scales of a conformal projection on both sides and of the
// projection inside a local grid, in degrees and radians: the computed and
// the stored convergence agree with proj -V, both stored scales are the
// point scale.
TEST(DatumTrafoFactors, TransverseMercatorAgainstProjFactors) {
    if (!LegacyTest::RequireTool("proj", "proj-bin")) return;
    const std::vector<Point> sample = TrafoTest::SurveySample(1571, 200);
    struct Side {
        int datum;
        const char* ellipsoid;
    };
    for (const bool withLocalGrid : {false, true})
        for (const Side side : {Side{0, TrafoTest::kEd50}, Side{1, TrafoTest::kWgs84}}) {
            SCOPED_TRACE(std::string(withLocalGrid ? "local grid, " : "") + "datum " + std::to_string(side.datum));
            const auto want = Factors(TrafoTest::Utm31(side.ellipsoid), sample);
            ASSERT_EQ(want.size(), sample.size());
            CHdrList project = TrafoTest::Project(withLocalGrid);
            CDatumTrafo trafo(&project, nullptr, 0, 1, 0);
            double worstGamma = 0.0, worstScale = 0.0;
            for (std::size_t i = 0; i < sample.size(); ++i) {
                for (const int radians : {0, 1}) {
                    const double unit = radians != 0 ? kDeg : 1.0;
                    Point p = sample[i];
                    p[0] *= unit;
                    p[1] *= unit;
                    const int gridKind = withLocalGrid ? 9 : 1;
                    const double gamma = trafo.ComputeConvergence(p.data(), 0, gridKind, side.datum, side.datum, radians);
                    worstGamma = LegacyTest::Worse(worstGamma, std::fabs(gamma / unit - want[i].gamma));
                    EXPECT_EQ(trafo.GetLastConvergence(side.datum, radians), gamma);
                    EXPECT_EQ(trafo.GetLastConvergence(1 - side.datum, radians), 0.0);
                    ASSERT_EQ(trafo.ComputeScaleAndConvergence(p.data(), 0, gridKind, side.datum, side.datum, radians), 1);
                    EXPECT_EQ(trafo.GetLastPointScale(side.datum), trafo.GetLastPointScale2(side.datum));
                    worstScale = LegacyTest::Worse(worstScale, std::fabs(trafo.GetLastPointScale(side.datum) - want[i].h));
                    if (!withLocalGrid) {
                        EXPECT_EQ(trafo.GetScaleFactor(p.data(), 0, side.datum, radians), trafo.GetLastPointScale(side.datum));
                        EXPECT_NEAR(trafo.GetConvergence(p.data(), 0, side.datum, radians), gamma, 1e-12);
                    }
                }
            }
            // The projection's series to the seventh and sixth power of the
            // longitude difference: 3.5e-8 degrees and 1.5e-8 at 9 degrees
            // out (a wrong side's ellipsoid is 2e-6 degrees off there).
            EXPECT_LT(worstGamma, 5e-8);
            EXPECT_LT(worstScale, 3e-8);
        }
}

// A non-conformal projection: the scale along the easting axis is 1 on
// Cassini-Soldner, the one along the northing axis follows from proj's
// meridian scale and convergence, GetScaleFactor is their mean.
TEST(DatumTrafoFactors, CassiniAgainstProjFactors) {
    if (!LegacyTest::RequireTool("proj", "proj-bin")) return;
    const std::vector<Point> sample = NearSample(1572, 200);
    const auto want = Factors(kCassini, sample);
    ASSERT_EQ(want.size(), sample.size());
    CHdrList project = CassiniProject();
    CDatumTrafo trafo(&project, nullptr, 0, 1, 0);
    ASSERT_NE(trafo.SurveyProjection(), nullptr);
    ASSERT_EQ(trafo.SurveyProjection()->IsConformal(), 0);
    double worstGamma = 0.0, worstAlong = 0.0, worstAcross = 0.0, worstMean = 0.0;
    for (std::size_t i = 0; i < sample.size(); ++i) {
        const double g = want[i].gamma * kDeg;
        const double northScale =
            std::sqrt((want[i].h * want[i].h - std::sin(g) * std::sin(g)) / (std::cos(g) * std::cos(g)));
        const double scale = trafo.GetScaleFactor(sample[i].data(), 0, 0, 0);
        worstMean = LegacyTest::Worse(worstMean, std::fabs(scale - MeanScaleFactor(1.0, northScale)));
        worstAlong = LegacyTest::Worse(worstAlong, std::fabs(trafo.GetLastPointScale(0) - 1.0));
        worstAcross = LegacyTest::Worse(worstAcross, std::fabs(trafo.GetLastPointScale2(0) - northScale));
        EXPECT_EQ(trafo.GetLastScaleFactor(0), scale);
        worstGamma = LegacyTest::Worse(worstGamma, std::fabs(trafo.GetLastConvergence(0, 0) - want[i].gamma));
    }
    // PROJ differentiates Cassini-Soldner numerically, as the projection
    // here does: 1.1e-6 degrees apart at most.
    EXPECT_LT(worstGamma, 2e-6);
    EXPECT_LT(worstAlong, 1e-7);
    EXPECT_LT(worstAcross, 1e-7);
    EXPECT_LT(worstMean, 1e-7);
}

TEST(DatumTrafoFactors, RowsOfTheStoredResults) {
    CDatumTrafo none;
    const double p[3] = {52.0, 4.0, 0.0};
    EXPECT_EQ(none.GetScaleFactor(p, 0, 0, 0), 1.0);
    EXPECT_EQ(none.GetConvergence(p, 0, 0, 0), 0.0);
    EXPECT_EQ(none.GetLastConvergence(0, 0), 0.0);
    EXPECT_EQ(none.ComputeScaleAndConvergence(p, 0, 0, 0), 0);

    // ((0.9996^1.5 + 1.0004^1.5) / 2)^(2/3) to 30 digits: not the plain mean.
    EXPECT_NEAR(MeanScaleFactor(0.9996, 1.0004), 1.00000004000000000000002, 1e-15);
    EXPECT_EQ(CDatumTrafo::MeanScaleFactor(1.0, 1.0), 1.0);

    // A projection that scales to nothing stores 1.0.
    CHdrList degenerate;
    Ed50().AddTo(degenerate);
    ProjectionRecord(1, "Degenerate").AddTo(degenerate);
    HdrRecord tm(17);
    DmsAt(tm, 20, 3, 0, 0.0F, 'E');
    tm.Double(48, 500000.0).Double(56, 1e-9).AddTo(degenerate);
    CDatumTrafo flat(&degenerate, nullptr, 0, 0, 0);
    ASSERT_NE(flat.SurveyProjection(), nullptr);
    ASSERT_EQ(flat.ComputeScaleAndConvergence(p, 0, 0, 0), 1);
    EXPECT_EQ(flat.GetLastPointScale(0), 1.0);
    EXPECT_EQ(flat.GetLastPointScale2(0), 1.0);

    // Line factors on a datum whose side has no projection.
    CHdrList two = TwoDatumProject();
    CDatumTrafo trafo(&two, nullptr, 0, 1, 0);
    GeodeticSetup broken = trafo.LoadedSetup();
    broken.projectionType = 7777;
    trafo.SetSetup(&broken, 0, 1);
    double out[6] = {7, 7, 7, 7, 7, 7};
    const double q[3] = {52.1, 4.1, 0.0};
    const double want[6] = {1.0, 1.0, 0.0, 0.0, 0.0, 0.0};
    for (CDatumTrafo* t : {&trafo, &none}) {
        std::fill(std::begin(out), std::end(out), 7.0);
        EXPECT_EQ(t->GetLineFactors(p, q, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5], 0, 0, 0), 0);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], want[i]) << i;
    }
    EXPECT_EQ(trafo.GetLineScaleFactor(p, q, 0, 0, 0), 1.0);
    EXPECT_EQ(trafo.GetLineScaleFactor(nullptr, q, 0, 0, 0), 0.0);

    // The authalic radius of a sphere is its radius (the formula divides by 0
    // there), and for WGS 84 GeographicLib's.
    EXPECT_EQ(AuthalicRadius(6371000.0, 6371000.0), 6371000.0);
    EXPECT_NEAR(AuthalicRadius(6378137.0, 6356752.314245179), 6371007.180918, 1e-6);
}

// Line factors of the side's projection through the transformation: from
// geographic points in degrees the same as from their grid points, the
// angles in degrees, and the scale along a short line the point scale there.
TEST(DatumTrafoFactors, LineFactorsFromEveryKind) {
    CHdrList project = TrafoTest::Project(true);
    CDatumTrafo trafo(&project, nullptr, 0, 1, 0);
    const double a[3] = {52.0, 4.0, 0.0}, b[3] = {52.3, 4.6, 0.0};
    double fromGeo[6], fromRad[6], fromMap[6];
    ASSERT_EQ(trafo.GetLineFactors(a, b, &fromGeo[0], &fromGeo[1], &fromGeo[2], &fromGeo[3], &fromGeo[4], &fromGeo[5],
                                   0, 0, 0),
              1);
    const double ar[3] = {a[0] * kDeg, a[1] * kDeg, 0.0}, br[3] = {b[0] * kDeg, b[1] * kDeg, 0.0};
    ASSERT_EQ(trafo.GetLineFactors(ar, br, &fromRad[0], &fromRad[1], &fromRad[2], &fromRad[3], &fromRad[4], &fromRad[5],
                                   0, 0, 1),
              1);
    double am[3] = {a[0], a[1], 0.0}, bm[3] = {b[0], b[1], 0.0};
    trafo.Convert(am, 0, 9, 0, 0, 0);
    trafo.Convert(bm, 0, 9, 0, 0, 0);
    ASSERT_EQ(trafo.GetLineFactors(am, bm, &fromMap[0], &fromMap[1], &fromMap[2], &fromMap[3], &fromMap[4], &fromMap[5],
                                   9, 0, 0),
              1);
    EXPECT_EQ(trafo.SurveyProjection(), trafo.SurveyLocalGrid());
    EXPECT_NEAR(fromGeo[0], fromRad[0], 1e-12);
    for (int i = 2; i < 6; ++i) EXPECT_NEAR(fromGeo[i] * kDeg, fromRad[i], 1e-12) << i;
    // The map grid is the projection inside the local grid, whose scale
    // the local grid's own scale divides.
    EXPECT_NE(fromMap[0], fromGeo[0]);
    double scale = 0.0, c1 = 0.0, c2 = 0.0;
    ASSERT_EQ(trafo.GetLineScaleAndConvergences(am, bm, &scale, &c1, &c2, 9, 0, 0), 1);
    EXPECT_EQ(scale, fromMap[0]);
    EXPECT_EQ(c1, fromMap[2]);
    EXPECT_NEAR(trafo.GetLineScaleFactor(am, bm, 9, 0, 0), fromMap[0], 1e-9);

    // A 100 m line in the map grid: its scale is the point scale there.
    const double c[3] = {52.0, 4.0, 0.0};
    const double k = trafo.GetScaleFactor(c, 0, 9, 0, 0, 0);
    double cm[3] = {c[0], c[1], 0.0};
    trafo.Convert(cm, 0, 9, 0, 0, 0);
    const double west[3] = {cm[0] - 50.0, cm[1], 0.0}, east[3] = {cm[0] + 50.0, cm[1], 0.0};
    double s = 0.0;
    ASSERT_EQ(trafo.GetLineScale(west, east, &s, 9, 0, 0), 1);
    EXPECT_NEAR(s, k, 1e-8);
}

// Geodesics on a side's ellipsoid and their grid forms against GeodSolve,
// the grid legs against cct.
TEST(DatumTrafoFactors, GeodesicsAgainstGeodSolve) {
    if (!LegacyTest::RequireTool("GeodSolve", "geographiclib-tools")) return;
    if (!LegacyTest::RequireTool("cct", "proj-bin")) return;
    CHdrList project = TrafoTest::Project(false);
    CDatumTrafo trafo(&project, nullptr, 0, 1, 0);
    const std::vector<Point> starts = TrafoTest::SurveySample(1573, 200);
    const std::vector<Point> ends = TrafoTest::SurveySample(1574, 200);
    struct Side {
        int datum;
        LegacyTest::EllipsoidCase e;
    };
    for (const Side side : {Side{0, LegacyTest::kInternational1924}, Side{1, LegacyTest::kWgs84}}) {
        SCOPED_TRACE("datum " + std::to_string(side.datum));
        std::string inverse, direct;
        for (std::size_t i = 0; i < starts.size(); ++i) {
            inverse += LegacyTest::Number(starts[i][0]) + " " + LegacyTest::Number(starts[i][1]) + " " +
                       LegacyTest::Number(ends[i][0]) + " " + LegacyTest::Number(ends[i][1]) + "\n";
            direct += LegacyTest::Number(starts[i][0]) + " " + LegacyTest::Number(starts[i][1]) + " " +
                      LegacyTest::Number(360.0 * i / starts.size() + 0.3) + " " +
                      LegacyTest::Number(1000.0 + 3000.0 * i) + "\n";
        }
        const std::string tool = "GeodSolve -p 9" + LegacyTest::GeographicLibEllipsoid(side.e);
        const auto inv = OrvTest::RunToolOnLines(tool + " -i", inverse);
        const auto dir = OrvTest::RunToolOnLines(tool, direct);
        ASSERT_EQ(inv.size(), starts.size());
        ASSERT_EQ(dir.size(), starts.size());
        double worstDistance = 0.0, worstAzimuth = 0.0, worstPosition = 0.0;
        for (std::size_t i = 0; i < starts.size(); ++i) {
            double s = 0.0, az1 = 0.0, back = 0.0;
            trafo.InverseGeodesic(starts[i][0], starts[i][1], ends[i][0], ends[i][1], &s, &az1, &back, side.datum, 0);
            worstDistance = LegacyTest::Worse(worstDistance, std::fabs(s - inv[i][2]));
            worstAzimuth = LegacyTest::Worse(worstAzimuth, std::fabs(std::remainder(az1 - inv[i][0], 360.0)));
            worstAzimuth = LegacyTest::Worse(worstAzimuth, std::fabs(std::remainder(back - inv[i][1] - 180.0, 360.0)));
            double lat = 0.0, lon = 0.0, backAz = 0.0;
            const double azimuth = 360.0 * i / starts.size() + 0.3;
            trafo.DirectGeodesic(starts[i][0], starts[i][1], azimuth, 1000.0 + 3000.0 * i, &lat, &lon, &backAz,
                                 side.datum, 0);
            worstPosition = LegacyTest::Worse(
                worstPosition, std::hypot(lat - dir[i][0], std::remainder(lon - dir[i][1], 360.0) *
                                                               std::cos(lat * kDeg)) * kDeg * side.e.a);
            worstAzimuth = LegacyTest::Worse(worstAzimuth, std::fabs(std::remainder(backAz - dir[i][2] - 180.0, 360.0)));
            double rlat = 0.0, rlon = 0.0, rback = 0.0;
            trafo.DirectGeodesic(starts[i][0] * kDeg, starts[i][1] * kDeg, azimuth * kDeg, 1000.0 + 3000.0 * i, &rlat,
                                 &rlon, &rback, side.datum, 1);
            EXPECT_NEAR(rlat, lat * kDeg, 1e-13);
        }
        EXPECT_LT(worstDistance, 1e-5);
        EXPECT_LT(worstPosition, 1e-5);
        EXPECT_LT(worstAzimuth, 1e-9);

        // The grid forms from cct's grid points, against GeodSolve and cct's
        // grid point of its end. The side's projection holds to cct within
        // 0.1 mm (its own suite): what the legs add is measured here, and
        // the geodesic between them must add no more than 0.01 mm.
        const std::string utm = TrafoTest::Utm31(side.datum == 0 ? TrafoTest::kEd50 : TrafoTest::kWgs84);
        const auto gridStarts = TrafoTest::Cct(utm, starts);
        const auto gridEnds = TrafoTest::Cct(utm, ends);
        std::vector<Point> reached;
        for (std::size_t i = 0; i < starts.size(); ++i) reached.push_back({dir[i][0], dir[i][1], starts[i][2]});
        const auto gridReached = TrafoTest::Cct(utm, reached);
        ASSERT_EQ(gridStarts.size(), starts.size());
        ASSERT_EQ(gridEnds.size(), starts.size());
        ASSERT_EQ(gridReached.size(), starts.size());
        double inverseLeg = 0.0, forwardLeg = 0.0;
        for (std::size_t i = 0; i < starts.size(); ++i) {
            for (const auto* leg : {&gridStarts[i], &gridEnds[i]}) {
                Point g = *leg;
                trafo.Convert(g.data(), 1, 0, side.datum, side.datum, 0);
                const Point& want = leg == &gridStarts[i] ? starts[i] : ends[i];
                inverseLeg = LegacyTest::Worse(
                    inverseLeg, std::hypot(g[0] - want[0], std::remainder(g[1] - want[1], 360.0) * std::cos(g[0] * kDeg)) *
                                    kDeg * side.e.a);
            }
            Point r = reached[i];
            trafo.Convert(r.data(), 0, 1, side.datum, side.datum, 0);
            forwardLeg = LegacyTest::Worse(forwardLeg, std::hypot(r[0] - gridReached[i][0], r[1] - gridReached[i][1]));
        }
        EXPECT_LT(inverseLeg, 1e-4);
        EXPECT_LT(forwardLeg, 1e-4);
        double worstGridDistance = 0.0, worstGridAzimuth = 0.0, worstGridPosition = 0.0;
        int gridCases = 0;
        for (std::size_t i = 0; i < starts.size(); ++i) {
            if (std::fabs(dir[i][1] - 3.0) > 10.0) continue;
            ++gridCases;
            double s = 0.0, az = 0.0;
            trafo.InverseGeodesicFromGrid(gridStarts[i].data(), gridEnds[i].data(), &s, &az, side.datum, 0);
            worstGridDistance = LegacyTest::Worse(worstGridDistance, std::fabs(s - inv[i][2]));
            worstGridAzimuth = LegacyTest::Worse(worstGridAzimuth, std::fabs(std::remainder(az - inv[i][0], 360.0)));
            double e = 0.0, n = 0.0, h = 0.0;
            trafo.DirectGeodesicFromGrid(gridStarts[i][0], gridStarts[i][1], gridStarts[i][2],
                                         360.0 * i / starts.size() + 0.3, 1000.0 + 3000.0 * i, &e, &n, &h, side.datum, 0);
            worstGridPosition = LegacyTest::Worse(
                worstGridPosition, std::hypot(e - gridReached[i][0], n - gridReached[i][1], h - starts[i][2]));
        }
        EXPECT_GT(gridCases, 150);
        std::printf("datum %d: geodesics %.2e m, %.2e m; grid forms %.2e m, %.2e m over %d, legs %.2e m, %.2e m\n",
                    side.datum, worstDistance, worstPosition, worstGridDistance, worstGridPosition, gridCases,
                    inverseLeg, forwardLeg);
        EXPECT_LT(worstGridDistance, 2.0 * inverseLeg + 1e-5);
        EXPECT_LT(worstGridPosition, inverseLeg + forwardLeg + 1e-5);
        EXPECT_LT(worstGridAzimuth, 1e-8);
    }
}
