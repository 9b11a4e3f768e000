#include "legacy_geodesy/projections/ProjTM.h"

#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/GeoPoint.h"
#include "tests/legacy_geodesy/LegacyOracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace LegacyTest;

constexpr double kPi = std::numbers::pi;

template <class P>
std::unique_ptr<P> Make(const CEllipsoid& e, int mode, double lat0, double lon0, double fe, double fn, double k0) {
    auto p = std::make_unique<P>(&e);
    p->SetParameters(lat0 * kDeg, lon0 * kDeg, fe, fn, k0);
    if constexpr (std::is_same_v<P, ProjTM>) p->SetMode(mode);
    p->Init();
    return p;
}

CProjectedPoint Forward(const CProjection& p, double lat, double lon) {
    CProjectedPoint out(&p);
    p.GeographicToGrid(CGeographicPoint(lat * kDeg, lon * kDeg, 0.0), out);
    return out;
}

CGeographicPoint Inverse(const CProjection& p, double easting, double northing) {
    CProjectedPoint in(&p);
    SetProjectedPoint(in, easting, northing, 0.0, &p);
    CGeographicPoint out;
    p.GridToGeographic(in, out);
    return out;
}

// Distance in metres between two geographic positions close together.
double Apart(const EllipsoidCase& e, double lat1, double lon1, double lat2, double lon2) {
    return e.a * std::hypot(lat1 - lat2, std::remainder(lon1 - lon2, 2.0 * kPi) * std::cos(lat1));
}

struct GridPoint {
    double lat, lon;
};

// Up to 40 degrees from the central meridian and 80 degrees of latitude.
std::vector<GridPoint> TmGrid() {
    std::vector<GridPoint> points;
    for (double lat = -80.0; lat <= 80.0; lat += 5.0)
        for (double lon = -40.0; lon <= 40.0; lon += 2.5) points.push_back({lat + 0.123, lon + 0.0456});
    return points;
}

// The worst difference by distance from the central meridian: within 10,
// 20, 30 and 40 degrees.
struct Bands {
    double worst[4] = {};
    void Add(double lon, double error) {
        const int band = std::min(3, static_cast<int>(std::fabs(lon) / 10.0 - 1e-9));
        worst[band] = Worse(worst[band], error);
    }
};

class TransverseMercatorOracle : public ::testing::TestWithParam<EllipsoidCase> {};

// Krueger's series to third order in f against GeographicLib's exact
// Transverse Mercator: 0.08 mm within 10 degrees of the central meridian and
// 0.15 mm within 20, forward and back; beyond, the truncation grows
// (measured on WGS 84: 0.40 mm within 30 degrees and 2.8 mm within 40.05
// forward; 0.07 mm and 0.33 mm back).
TEST_P(TransverseMercatorOracle, MatchesGeographicLibExact) {
    if (!RequireTool("TransverseMercatorProj", "geographiclib-tools")) return;
    const EllipsoidCase& ec = GetParam();
    const CEllipsoid e = MakeEllipsoid(ec);
    const auto tm = Make<ProjTM>(e, ProjTM::kPlain, 0.0, 0.0, 0.0, 0.0, 1.0);
    const std::vector<GridPoint> grid = TmGrid();
    std::string forward, reverse;
    std::vector<CProjectedPoint> ours;
    for (const GridPoint& g : grid) {
        forward += Number(g.lat) + " " + Number(g.lon) + "\n";
        ours.push_back(Forward(*tm, g.lat, g.lon));
    }
    const std::string command = "TransverseMercatorProj -p 9 -l 0 -k 1" + GeographicLibEllipsoid(ec);
    const auto xy = OrvTest::RunToolOnLines(command, forward);
    ASSERT_EQ(xy.size(), grid.size());
    for (const auto& row : xy) reverse += Number(row[0]) + " " + Number(row[1]) + "\n";
    const auto geo = OrvTest::RunToolOnLines(command + " -r", reverse);
    ASSERT_EQ(geo.size(), grid.size());
    Bands forwardBands, inverseBands;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        forwardBands.Add(grid[i].lon, std::hypot(ours[i].Easting() - xy[i][0], ours[i].Northing() - xy[i][1]));
        const CGeographicPoint back = Inverse(*tm, xy[i][0], xy[i][1]);
        inverseBands.Add(grid[i].lon, Apart(ec, back.Latitude(), back.Longitude(), geo[i][0] * kDeg, geo[i][1] * kDeg));
    }
    const double limits[4] = {0.08e-3, 0.15e-3, 0.45e-3, 3.0e-3};
    for (int band = 0; band < 4; ++band) {
        EXPECT_LT(forwardBands.worst[band], limits[band]) << "forward within " << 10 * (band + 1) << " degrees";
        EXPECT_LT(inverseBands.worst[band], limits[band]) << "inverse within " << 10 * (band + 1) << " degrees";
        std::printf("%s within %d deg: forward %.3f mm, inverse %.3f mm\n", ec.name, 10 * (band + 1),
                    forwardBands.worst[band] * 1e3, inverseBands.worst[band] * 1e3);
    }
}

// The analytical convergence and point scale against the gamma and k that
// GeographicLib prints with each point, within the truncation of their series
// in L = cos(phi) dLambda (gamma to L^7, k to L^6): measured 4.5e-9 rad and
// 1.2e-7 within 10 degrees of the central meridian, 8.1e-7 rad and 1.4e-5
// within 20 degrees. The numerical base versions agree with them.
TEST_P(TransverseMercatorOracle, ConvergenceAndPointScale) {
    if (!RequireTool("TransverseMercatorProj", "geographiclib-tools")) return;
    const EllipsoidCase& ec = GetParam();
    const CEllipsoid e = MakeEllipsoid(ec);
    const auto tm = Make<ProjTM>(e, ProjTM::kPlain, 0.0, 0.0, 0.0, 0.0, 1.0);
    std::vector<GridPoint> grid;
    for (const GridPoint& g : TmGrid())
        if (std::fabs(g.lon) <= 20.0) grid.push_back(g);
    grid.push_back({45.0, 3.0});
    std::string input;
    for (const GridPoint& g : grid) input += Number(g.lat) + " " + Number(g.lon) + "\n";
    const auto rows = OrvTest::RunToolOnLines("TransverseMercatorProj -p 9 -l 0 -k 1" + GeographicLibEllipsoid(ec), input);
    ASSERT_EQ(rows.size(), grid.size());
    double worst[2][2] = {};
    for (std::size_t i = 0; i < grid.size(); ++i) {
        const CGeographicPoint p(grid[i].lat * kDeg, grid[i].lon * kDeg, 0.0);
        const int band = std::fabs(grid[i].lon) <= 10.0 ? 0 : 1;
        worst[band][0] = Worse(worst[band][0], std::fabs(tm->GetConvergence(p) - rows[i][2] * kDeg));
        worst[band][1] = Worse(worst[band][1], std::fabs(tm->GetPointScaleFactor(p) - rows[i][3]));
    }
    EXPECT_LT(worst[0][0], 5e-9);
    EXPECT_LT(worst[0][1], 1.5e-7);
    EXPECT_LT(worst[1][0], 1e-6);
    EXPECT_LT(worst[1][1], 1.5e-5);
    std::printf("%s: gamma %.2e rad, k %.2e within 10 deg; %.2e, %.2e within 20\n", ec.name, worst[0][0], worst[0][1],
                worst[1][0], worst[1][1]);
    // 45 N, 3 E with k0 = 1: gamma = +2.1223 deg, k = 1.000688.
    const CGeographicPoint p(45.0 * kDeg, 3.0 * kDeg, 0.0);
    if (ec.a == kInternational1924.a) {
        EXPECT_NEAR(tm->GetConvergence(p) / kDeg, 2.1223, 5e-5);
        EXPECT_NEAR(tm->GetPointScaleFactor(p), 1.000688, 5e-7);
    }
}

// The base versions, by steps of 6 m and 100 m through the conversions.
class NumericalTM : public ProjTM {
public:
    using ProjTM::ProjTM;
    double Convergence(const CGeographicPoint& p) const { return NumericalConvergence(p); }
    double Scale(const CGeographicPoint& p) const { return NumericalPointScaleFactor(p); }
};

TEST(TransverseMercator, AnalyticalAndNumericalAgree) {
    const CEllipsoid e = MakeEllipsoid(kWgs84);
    NumericalTM tm(&e);
    tm.SetParameters(0.0, 3.0 * kDeg, 500000.0, 0.0, 0.9996);
    tm.SetMode(ProjTM::kUtmNorth);
    tm.Init();
    for (double lat : {-70.0, -30.0, 0.5, 45.0, 60.0})
        for (double lon : {-3.0, 0.0, 1.5, 6.0}) {
            const CGeographicPoint p(lat * kDeg, lon * kDeg, 0.0);
            // The base version's step of 6 m shows the change of the
            // convergence along it: 5e-8 rad here.
            EXPECT_NEAR(tm.GetConvergence(p), tm.Convergence(p), 1e-7) << lat << " " << lon;
            EXPECT_NEAR(tm.GetPointScaleFactor(p), tm.Scale(p), 1e-8) << lat << " " << lon;
        }
    // On the central meridian: no convergence, the scale is k0.
    const CGeographicPoint onMeridian(0.8, 3.0 * kDeg, 0.0);
    EXPECT_EQ(tm.GetConvergence(onMeridian), 0.0);
    EXPECT_DOUBLE_EQ(tm.GetPointScaleFactor(onMeridian), 0.9996);
    EXPECT_GT(tm.GetConvergence(CGeographicPoint(0.8, 4.0 * kDeg, 0.0)), 0.0);
    EXPECT_LT(tm.GetConvergence(CGeographicPoint(-0.8, 4.0 * kDeg, 0.0)), 0.0);
    // Beyond 90 degrees of longitude, folded over the pole.
    const CGeographicPoint far(0.5, 3.0 * kDeg + 2.5, 0.0);
    EXPECT_NEAR(tm.GetConvergence(far), kPi - tm.GetConvergence(CGeographicPoint(0.5, 3.0 * kDeg + kPi - 2.5, 0.0)), 1e-12);
}

// PROJ's tmerc (its default algorithm) near the central meridian, UTM north
// and south against +proj=utm, and the south-orientated grid against tmerc
// with the axes west and south: one cct run per case, 0.08 mm.
TEST(TransverseMercator, MatchesCct) {
    if (!RequireTool("cct", "proj-bin")) return;
    const CEllipsoid wgs84 = MakeEllipsoid(kWgs84);
    const CEllipsoid hayford = MakeEllipsoid(kInternational1924);
    struct Case {
        const CEllipsoid* ellipsoid;
        int mode;
        double lat0, lon0, fe, fn, k0;
        std::string proj;
        double latFrom, latTo;
    } cases[] = {
        {&wgs84, ProjTM::kPlain, 49.0, -2.0, 400000.0, -100000.0, 0.9996012717,
         "+proj=tmerc +ellps=WGS84 +lat_0=49 +lon_0=-2 +x_0=400000 +y_0=-100000 +k_0=0.9996012717", 20.0, 80.0},
        {&hayford, ProjTM::kNorthOrientated, 0.0, 9.0, 500000.0, 0.0, 0.9996,
         "+proj=tmerc +ellps=intl +lon_0=9 +x_0=500000 +k_0=0.9996", -80.0, 80.0},
        {&wgs84, ProjTM::kUtmNorth, 0.0, 3.0, 500000.0, 0.0, 0.9996, "+proj=utm +zone=31 +ellps=WGS84", 0.0, 84.0},
        {&hayford, ProjTM::kUtmSouth, 0.0, -69.0, 500000.0, 10000000.0, 0.9996,
         "+proj=utm +zone=19 +south +ellps=intl", -80.0, 0.0},
        {&wgs84, ProjTM::kSouthOrientated, 0.0, 25.0, 0.0, 0.0, 1.0,
         "+proj=tmerc +axis=wsu +ellps=WGS84 +lon_0=25 +x_0=0 +y_0=0 +k_0=1", -35.0, -20.0},
        {&wgs84, ProjTM::kSouthOrientated, 0.0, 31.0, 50000.0, 2000000.0, 1.0,
         "+proj=tmerc +axis=wsu +ellps=WGS84 +lon_0=31 +x_0=-50000 +y_0=-2000000 +k_0=1", -35.0, -20.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proj);
        const auto tm = Make<ProjTM>(*c.ellipsoid, c.mode, c.lat0, c.lon0, c.fe, c.fn, c.k0);
        std::vector<GridPoint> grid;
        for (double lat = c.latFrom; lat <= c.latTo; lat += (c.latTo - c.latFrom) / 16.0)
            for (double d = -8.0; d <= 8.0; d += 1.0) grid.push_back({lat, c.lon0 + d + 0.01});
        std::string input;
        for (const GridPoint& g : grid) input += Number(g.lon) + " " + Number(g.lat) + " 0 0\n";
        const auto rows = OrvTest::RunToolOnLines("cct -d 9 " + c.proj, input);
        ASSERT_EQ(rows.size(), grid.size());
        for (std::size_t i = 0; i < grid.size(); ++i) {
            const CProjectedPoint p = Forward(*tm, grid[i].lat, grid[i].lon);
            EXPECT_LT(std::hypot(p.Easting() - rows[i][0], p.Northing() - rows[i][1]), 0.08e-3)
                << grid[i].lat << " " << grid[i].lon;
            const CGeographicPoint g = Inverse(*tm, rows[i][0], rows[i][1]);
            EXPECT_LT(Apart(kWgs84, g.Latitude(), g.Longitude(), grid[i].lat * kDeg, grid[i].lon * kDeg), 0.08e-3)
                << grid[i].lat << " " << grid[i].lon;
        }
    }
}

TEST(TransverseMercator, ModesNamesZonesAndTheFarSide) {
    const CEllipsoid e = MakeEllipsoid(kWgs84);
    struct ZoneRow {
        double lon0;
        int zone;
    } zones[] = {{3.0, 31}, {-177.0, 1}, {3.0005, 31}, {4.0, -999}, {177.0, 60}, {-183.0, -999}};
    for (const ZoneRow& z : zones)
        EXPECT_EQ(Make<ProjTM>(e, ProjTM::kUtmNorth, 0.0, z.lon0, 500000.0, 0.0, 0.9996)->GetZone(), z.zone) << z.lon0;
    EXPECT_EQ(Make<ProjCassini>(e, 0, 10.0, 3.0, 0.0, 0.0, 1.0)->GetZone(), 31);
    const char* names[] = {"Transverse Mercator", "Universal Transverse Mercator (North Hemisphere)",
                           "Universal Transverse Mercator (South Hemisphere)", "Transverse Mercator (North Orientated)",
                           "Transverse Mercator (South Orientated)", "Transverse Mercator"};
    for (int mode = 0; mode <= 5; ++mode)
        EXPECT_STREQ(Make<ProjTM>(e, mode, 0.0, 3.0, 0.0, 0.0, 1.0)->GetName(), names[mode]);
    EXPECT_STREQ(Make<ProjCassini>(e, 0, 0.0, 3.0, 0.0, 0.0, 1.0)->GetName(), "Cassini-Soldner");
    EXPECT_STREQ(Make<ProjPolyconic>(e, 0, 0.0, 3.0, 0.0, 0.0, 1.0)->GetName(), "American Polyconic");
    EXPECT_EQ(Make<ProjTM>(e, 0, 0.0, 3.0, 0.0, 0.0, 1.0)->IsConformal(), 1);
    EXPECT_EQ(Make<ProjCassini>(e, 0, 0.0, 3.0, 0.0, 0.0, 1.0)->IsConformal(), 0);

    // A south-orientated grid: east of the central meridian means a smaller easting.
    const auto south = Make<ProjTM>(e, ProjTM::kSouthOrientated, 0.0, 25.0, 100000.0, 0.0, 1.0);
    EXPECT_LT(Forward(*south, -30.0, 26.0).Easting(), 100000.0);

    // Beyond 90 degrees of longitude, folded over the pole and back.
    for (int mode : {ProjTM::kUtmNorth, ProjTM::kUtmSouth}) {
        const auto tm = Make<ProjTM>(e, mode, 0.0, 0.0, 500000.0, mode == ProjTM::kUtmSouth ? 1e7 : 0.0, 0.9996);
        for (double lat : {0.5, -0.5, 1.2})
            for (double dLambda : {2.5, -2.5, 2.9}) {
                const CProjectedPoint p = Forward(*tm, lat / kDeg, dLambda / kDeg);
                const CGeographicPoint g = Inverse(*tm, p.Easting(), p.Northing());
                EXPECT_NEAR(g.Latitude(), lat, 1e-9) << mode << " " << lat << " " << dLambda;
                EXPECT_NEAR(g.Longitude(), dLambda, 1e-9) << mode << " " << lat << " " << dLambda;
            }
    }
}

// Cassini-Soldner and American Polyconic against PROJ's cass and poly over
// +-10 degrees of longitude and latitudes 0 to 70. Both carry the meridian
// distance to e^6; its e^8 terms (about 1e-11 of a per radian) and the
// origin's distance subtracted give the 0.8 mm measured forward, 1 mm
// tested. The Cassini-Soldner inverse series stop at D^5 and do not close
// on the forward ones far out: 3.5 mm within 3 degrees of the central
// meridian, 5.8 m at 10 degrees and 70 N (PROJ's inverse closes); the
// Polyconic inverse, Newton's method on the closed formulas, 2.3 mm at most.
TEST(CassiniAndPolyconic, MatchCct) {
    if (!RequireTool("cct", "proj-bin")) return;
    const CEllipsoid e = MakeEllipsoid(kWgs84);
    const auto cassini = Make<ProjCassini>(e, 0, 40.0, 1.0, 20000.0, 30000.0, 1.0);
    const auto polyconic = Make<ProjPolyconic>(e, 0, 40.0, 1.0, 20000.0, 30000.0, 1.0);
    struct Case {
        const CProjection* projection;
        const char* proj;
        double forward, inverseNear, inverseFar;  // metres
    } cases[] = {
        {cassini.get(), "+proj=cass +ellps=WGS84 +lat_0=40 +lon_0=1 +x_0=20000 +y_0=30000", 1e-3, 4e-3, 6.0},
        {polyconic.get(), "+proj=poly +ellps=WGS84 +lat_0=40 +lon_0=1 +x_0=20000 +y_0=30000", 1e-3, 2.5e-3, 2.5e-3},
    };
    std::vector<GridPoint> grid;
    for (double lat = 0.0; lat <= 70.0; lat += 5.0)
        for (double d = -10.0; d <= 10.0; d += 2.0) grid.push_back({lat + 0.2, 1.0 + d + 0.05});
    std::string input;
    for (const GridPoint& g : grid) input += Number(g.lon) + " " + Number(g.lat) + " 0 0\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proj);
        const auto rows = OrvTest::RunToolOnLines(std::string("cct -d 9 ") + c.proj, input);
        ASSERT_EQ(rows.size(), grid.size());
        // The inverse of the same grid coordinates by PROJ: Cassini-Soldner's
        // inverse series do not close on the forward ones 10 degrees out (5 m
        // there, in PROJ as here), so a round trip would not test them.
        std::string gridInput;
        for (const auto& row : rows) gridInput += Number(row[0]) + " " + Number(row[1]) + " 0 0\n";
        const auto back = OrvTest::RunToolOnLines(std::string("cct -d 12 -I ") + c.proj, gridInput);
        ASSERT_EQ(back.size(), grid.size());
        double worstForward = 0.0, worstInverse[2] = {};
        for (std::size_t i = 0; i < grid.size(); ++i) {
            const CProjectedPoint p = Forward(*c.projection, grid[i].lat, grid[i].lon);
            worstForward = Worse(worstForward, std::hypot(p.Easting() - rows[i][0], p.Northing() - rows[i][1]));
            const CGeographicPoint g = Inverse(*c.projection, rows[i][0], rows[i][1]);
            double& worst = worstInverse[std::fabs(grid[i].lon - 1.0) <= 3.1 ? 0 : 1];
            worst = Worse(worst, Apart(kWgs84, g.Latitude(), g.Longitude(), back[i][1] * kDeg, back[i][0] * kDeg));
        }
        std::printf("%s: forward %.3f mm, inverse %.3f mm within 3 degrees, %.3f mm within 10\n",
                    c.projection->GetName(), worstForward * 1e3, worstInverse[0] * 1e3, worstInverse[1] * 1e3);
        EXPECT_LT(worstForward, c.forward);
        EXPECT_LT(worstInverse[0], c.inverseNear);
        EXPECT_LT(worstInverse[1], c.inverseFar);
    }
}

TEST(CassiniAndPolyconic, EquatorAndTheFarSide) {
    const CEllipsoid e = MakeEllipsoid(kWgs84);
    const auto polyconic = Make<ProjPolyconic>(e, 0, 30.0, 0.0, 1000.0, 2000.0, 0.9999);
    const double m0 = Forward(*Make<ProjPolyconic>(e, 0, 0.0, 0.0, 0.0, 0.0, 1.0), 30.0, 0.0).Northing();
    // On the equator: northing FN - k0 M0, easting FE + k0 a dLambda.
    const CProjectedPoint p = Forward(*polyconic, 0.0, 2.0);
    EXPECT_NEAR(p.Northing(), 2000.0 - 0.9999 * m0, 1e-6);
    EXPECT_NEAR(p.Easting(), 1000.0 + 0.9999 * kWgs84.a * 2.0 * kDeg, 1e-6);
    const CGeographicPoint g = Inverse(*polyconic, p.Easting(), p.Northing());
    EXPECT_EQ(g.Latitude(), 0.0);
    EXPECT_NEAR(g.Longitude(), 2.0 * kDeg, 1e-12);
    // Within micrometres above the equator test of the inverse, the start
    // value is already below the iteration's limit: C comes from it, and the
    // longitude is x / a as on the equator.
    const auto atEquator = Make<ProjPolyconic>(e, 0, 0.0, 0.0, 0.0, 0.0, 1.0);
    const CGeographicPoint nearEquator = Inverse(*atEquator, 2500.0, 1.00005e-4);
    EXPECT_NEAR(nearEquator.Latitude(), 1.00005e-4 / kWgs84.a, 1e-20);
    EXPECT_NEAR(nearEquator.Longitude(), 2500.0 / kWgs84.a, 1e-15);

    // Cassini-Soldner beyond 90 degrees of longitude: folded over the pole and
    // back, the latitude with the longitude. The series hold only where the
    // folded point stays near the central meridian, i.e. near the opposite
    // meridian: 4e-5 degrees there at most.
    const auto cassini = Make<ProjCassini>(e, 0, 10.0, 0.0, 0.0, 0.0, 1.0);
    const GridPoint farSide[] = {{89.5, 170.0}, {85.0, -175.0}, {80.0, 178.0}, {60.0, -179.5}, {-70.0, 176.0}};
    for (const GridPoint& f : farSide) {
        const CProjectedPoint far = Forward(*cassini, f.lat, f.lon);
        const CGeographicPoint back = Inverse(*cassini, far.Easting(), far.Northing());
        EXPECT_NEAR(back.Latitude() / kDeg, f.lat, 5e-5) << f.lat << " " << f.lon;
        EXPECT_NEAR(back.Longitude() / kDeg, f.lon, 5e-5) << f.lat << " " << f.lon;
    }
}

// The Polyconic within 0.1 degree of the equator, origin on it, against the
// closed formulas with the exact meridian arc at 40 digits (mpmath): there
// nu cot(phi) is huge and the arc E = dLambda sin(phi) tiny, so the forward
// northing needs 1 - cos E without cancellation, and the inverse longitude
// the C of the latitude it ends on (C is about tan phi, and the last Newton
// step still moves a latitude of 1e-6 degrees by much of itself). Latitudes
// from 1e-7 to 0.1 degree, both hemispheres, up to 30 degrees of longitude,
// fixed seed; the first points are the reported ones.
TEST(CassiniAndPolyconic, PolyconicNearTheEquatorMatchesExactFormulas) {
    const EllipsoidCase grs80{"GRS 1980", 6378137.0, 298.257222101};
    const CEllipsoid e = MakeEllipsoid(grs80);
    const auto polyconic = Make<ProjPolyconic>(e, 0, 0.0, -54.0, 5000000.0, 10000000.0, 1.0);
    struct Point {
        double lat, dLon;  // degrees, longitude from the central meridian
    };
    std::vector<Point> points = {{-1.0735899364601862e-6, 13.843839168846790}, {-1e-6, 30.0}};
    std::mt19937_64 random(178);
    std::uniform_real_distribution<double> exponent(-7.0, -1.0), dLon(-30.0, 30.0);
    for (int i = 0; i < 300; ++i) points.push_back({(i % 2 ? -1.0 : 1.0) * std::pow(10.0, exponent(random)), dLon(random)});
    std::string input = Number(grs80.a) + " " + Number(grs80.inverseFlattening) + " 0\n";
    for (const Point& p : points) input += "f " + Number(p.lat) + " " + Number(p.dLon) + "\n";
    // The reported grid point, relative to the false origin.
    const double reported[2] = {6541089.1269, 9999999.8778};
    input += "i " + Number(reported[0] - 5000000.0) + " " + Number(reported[1] - 10000000.0) + "\n";
    const auto rows = OrvTest::RunToolOnLines(std::string("python3 ") + ORV_POLYCONIC_EXACT, input);
    if (rows.size() != points.size() + 1)
        return OrvTest::SkipOrFailUnderCi("no python3 with mpmath (Debian package python3-mpmath)");

    // The reported point: (-0.000001074, -40.156160831) by the exact
    // formulas (PROJ's poly inverse agrees); 787 m off with the C of the
    // step before.
    const CGeographicPoint g = Inverse(*polyconic, reported[0], reported[1]);
    const std::vector<double>& exact = rows.back();
    EXPECT_LT(Apart(grs80, g.Latitude(), g.Longitude(), exact[0] * kDeg, (exact[1] - 54.0) * kDeg), 1e-5);

    double worstForward = 0.0, worstInverse = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double easting = 5000000.0 + rows[i][0], northing = 10000000.0 + rows[i][1];
        const CProjectedPoint p = Forward(*polyconic, points[i].lat, points[i].dLon - 54.0);
        const double forward = std::hypot(p.Easting() - easting, p.Northing() - northing);
        const CGeographicPoint back = Inverse(*polyconic, easting, northing);
        const double inverse =
            Apart(grs80, back.Latitude(), back.Longitude(), points[i].lat * kDeg, (points[i].dLon - 54.0) * kDeg);
        EXPECT_LT(forward, 1e-4) << points[i].lat << " " << points[i].dLon;
        EXPECT_LT(inverse, 1e-4) << points[i].lat << " " << points[i].dLon;
        worstForward = Worse(worstForward, forward);
        worstInverse = Worse(worstInverse, inverse);
    }
    std::printf("Polyconic within 0.1 degree of the equator: forward %.4f mm, inverse %.4f mm\n",
                worstForward * 1e3, worstInverse * 1e3);
}

INSTANTIATE_TEST_SUITE_P(Ellipsoids, TransverseMercatorOracle, ::testing::Values(kWgs84, kInternational1924),
                         [](const auto& info) { return std::string(info.param.a == kWgs84.a ? "Wgs84" : "International1924"); });

}  // namespace
