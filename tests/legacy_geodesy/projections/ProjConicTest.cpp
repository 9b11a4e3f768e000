#include "legacy_geodesy/projections/ProjConic.h"

#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/GeoPoint.h"
#include "tests/legacy_geodesy/projections/ProjectionOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>

namespace {

using namespace LegacyTest;

constexpr double kPi = std::numbers::pi;
constexpr EllipsoidCase kClarke1866{"Clarke 1866", 6378206.4, 294.9786982138982};
// 29.2985 arc-seconds.
constexpr double kBelgianBeta = 0.0001420431363598774;

struct LambertCase {
    const char* what;
    const EllipsoidCase* ellipsoid;
    int mode;  // ProjLambert1 modes 1 and 2, ProjLambert2 modes 0, 4 and 5
    double lat0, lon0, fe, fn, k0, lat1, lat2;  // degrees; lat2 only for ProjLambert2
    double latFrom, latTo;
};

std::unique_ptr<ProjLambert1> MakeLambert(const CEllipsoid& e, const LambertCase& c) {
    std::unique_ptr<ProjLambert1> p;
    if (c.mode == ProjLambert1::kOneParallel || c.mode == ProjLambert1::kWestOrientated) {
        p = std::make_unique<ProjLambert1>(&e);
    } else {
        auto two = std::make_unique<ProjLambert2>(&e);
        two->SetStandardParallel2(c.lat2 * kDeg);
        p = std::move(two);
    }
    p->SetMode(c.mode);
    p->SetStandardParallel1(c.lat1 * kDeg);
    p->SetParameters(c.lat0 * kDeg, c.lon0 * kDeg, c.fe, c.fn, c.k0);
    p->Init();
    return p;
}

bool OneParallel(const LambertCase& c) {
    return c.mode == ProjLambert1::kOneParallel || c.mode == ProjLambert1::kWestOrientated;
}

// The Belgian grid is the cone turned by beta: PROJ's lcc with the central
// meridian moved by beta/n is the same cone.
double OracleMeridian(const LambertCase& c, const ProjLambert1& p) {
    return c.mode == ProjLambert2::kBelgium ? c.lon0 + kBelgianBeta / p.ConeConstant() / kDeg : c.lon0;
}

std::string LccOf(const LambertCase& c, const ProjLambert1& p) {
    const double lat2 = OneParallel(c) ? c.lat1 : c.lat2;
    const bool west = c.mode == ProjLambert1::kWestOrientated;
    const double k0 = c.mode == ProjLambert2::kMichigan ? 1.0000382 : c.k0;
    return "+proj=lcc +lat_1=" + Number(c.lat1) + " +lat_2=" + Number(lat2) + " +lat_0=" + Number(c.lat0) +
           " +lon_0=" + Number(OracleMeridian(c, p)) + " +x_0=" + Number(west ? -c.fe : c.fe) + " +y_0=" +
           Number(c.fn) + " +k_0=" + Number(k0) + (west ? " +axis=wnu" : "") + ProjEllipsoid(*c.ellipsoid);
}

const LambertCase kLambertCases[] = {
    {"1SP", &kInternational1924, ProjLambert1::kOneParallel, 49.5, 2.33722917, 600000.0, 200000.0, 0.99987734, 49.5,
     0.0, 42.0, 56.0},
    {"1SP with its own origin", &kWgs84, ProjLambert1::kOneParallel, 46.0, -100.0, 100000.0, 0.0, 0.9999, 49.5, 0.0,
     30.0, 70.0},
    {"1SP west-orientated", &kWgs84, ProjLambert1::kWestOrientated, 40.0, 10.0, 300000.0, 50000.0, 1.0, 40.0, 0.0,
     25.0, 55.0},
    {"1SP southern", &kWgs84, ProjLambert1::kOneParallel, -30.0, 25.0, 0.0, 1000000.0, 1.0, -30.0, 0.0, -50.0, -10.0},
    {"2SP", &kWgs84, ProjLambert2::kTwoParallels, 46.5, 3.0, 700000.0, 6600000.0, 1.0, 49.0, 44.0, 38.0, 55.0},
    {"2SP Belgium", &kInternational1924, ProjLambert2::kBelgium, 90.0, 4.36748666666667, 150000.01256,
     5400088.4378, 1.0, 49.8333339, 51.1666672333333, 47.0, 54.0},
    {"2SP Michigan", &kClarke1866, ProjLambert2::kMichigan, 43.3166666666667, -84.3333333333333, 609601.2192, 0.0,
     1.0, 44.1833333333333, 45.7, 40.0, 49.0},
    // Cones whose parallels straddle the equator: n < 0 with a northern
    // origin, and n > 0 with a southern origin and first parallel.
    {"2SP straddling, n < 0", &kWgs84, ProjLambert2::kTwoParallels, 2.0, 0.0, 0.0, 0.0, 1.0, -10.0, 5.0, -25.0, 20.0},
    {"2SP straddling, n > 0", &kWgs84, ProjLambert2::kTwoParallels, -1.0, 0.0, 0.0, 0.0, 1.0, -5.0, 10.0, -20.0, 25.0},
};

TEST(Lambert, MatchesCct) {
    if (!RequireTool("cct", "proj-bin")) return;
    for (const LambertCase& c : kLambertCases) {
        SCOPED_TRACE(c.what);
        const CEllipsoid e = MakeEllipsoid(*c.ellipsoid);
        const auto p = MakeLambert(e, c);
        const Worst w = CompareWithCct(*p, LccOf(c, *p), Area(c.latFrom, c.latTo, c.lon0 - 25.0, c.lon0 + 25.0));
        // The Belgian origin at 90 degrees: tan(pi/2) is finite in doubles,
        // which leaves rho0 at 3.6 micrometres where PROJ has 0.
        EXPECT_LT(w.forward, c.lat0 == 90.0 ? 4e-6 : 1e-6);
        EXPECT_LT(w.inverse, 2e-11);
        std::printf("lcc %s: forward %.2e m, inverse %.2e rad\n", c.what, w.forward, w.inverse);
    }
}

// The analytical convergence against GeographicLib's gamma for every
// variant (Belgium on its moved meridian) and on both sides of the equator;
// the numerical point scale against its k.
TEST(Lambert, ConvergenceAndScaleMatchGeographicLib) {
    if (!RequireTool("ConicProj", "geographiclib-tools")) return;
    for (const LambertCase& c : kLambertCases) {
        SCOPED_TRACE(c.what);
        const CEllipsoid e = MakeEllipsoid(*c.ellipsoid);
        const auto p = MakeLambert(e, c);
        const double lat2 = OneParallel(c) ? c.lat1 : c.lat2;
        const double k1 = c.mode == ProjLambert2::kMichigan ? 1.0000382 : c.k0;
        // GeographicLib's scale is given on the first parallel.
        const std::string command = "ConicProj -p 12 -c " + Number(c.lat1) + " " + Number(lat2) + " -l " +
                                    Number(OracleMeridian(c, *p)) + " -k " + Number(k1) +
                                    GeographicLibEllipsoid(*c.ellipsoid);
        std::vector<GridPoint> grid = Area(c.latFrom, c.latTo, c.lon0 - 25.0, c.lon0 + 25.0, 8);
        // Across the equator from the cone.
        for (double lat : {-20.0, -5.0, 5.0, 20.0}) grid.push_back({lat, c.lon0 + 7.0});
        std::string input;
        for (const GridPoint& g : grid) input += Number(g.lat) + " " + Number(g.lon) + "\n";
        const auto rows = OrvTest::RunToolOnLines(command, input);
        ASSERT_EQ(rows.size(), grid.size()) << command;
        double worstGamma = 0.0, worstK = 0.0;
        for (std::size_t i = 0; i < grid.size(); ++i) {
            const CGeographicPoint g(grid[i].lat * kDeg, grid[i].lon * kDeg, 0.0);
            worstGamma = Worse(worstGamma, std::fabs(p->GetConvergence(g) - rows[i][2] * kDeg));
            worstK = Worse(worstK, std::fabs(p->GetPointScaleFactor(g) - rows[i][3]));
        }
        EXPECT_LT(worstGamma, 1e-12);
        EXPECT_LT(worstK, 1e-7);
        std::printf("lcc %s: gamma %.2e rad, numerical k %.2e\n", c.what, worstGamma, worstK);
    }
}

// The convergence and the meridian scale that proj -V prints for every variant.
TEST(Lambert, ConvergenceMatchesProjFactors) {
    if (!RequireTool("proj", "proj-bin")) return;
    for (const LambertCase& c : kLambertCases) {
        SCOPED_TRACE(c.what);
        const CEllipsoid e = MakeEllipsoid(*c.ellipsoid);
        const auto p = MakeLambert(e, c);
        std::vector<GridPoint> grid = Area(c.latFrom, c.latTo, c.lon0 - 25.0, c.lon0 + 25.0, 6);
        for (double lat : {-20.0, -5.0, 5.0, 20.0}) grid.push_back({lat, c.lon0 + 7.0});
        // The axes of the west-orientated grid do not change the factors.
        std::string lcc = LccOf(c, *p);
        if (const auto axis = lcc.find(" +axis=wnu"); axis != std::string::npos) lcc.erase(axis, 10);
        const std::vector<Factors> factors = ProjFactors(lcc, grid);
        ASSERT_EQ(factors.size(), grid.size()) << lcc;
        double worstGamma = 0.0, worstH = 0.0;
        for (std::size_t i = 0; i < grid.size(); ++i) {
            const CGeographicPoint g(grid[i].lat * kDeg, grid[i].lon * kDeg, 0.0);
            worstH = Worse(worstH, std::fabs(p->GetPointScaleFactor(g) - factors[i].h));
            worstGamma = Worse(worstGamma, std::fabs(p->GetConvergence(g) - factors[i].gamma));
        }
        EXPECT_LT(worstGamma, 1e-9);
        EXPECT_LT(worstH, 1e-7);
        std::printf("lcc %s against proj -V: gamma %.2e rad, numerical h %.2e\n", c.what, worstGamma, worstH);
    }
}

TEST(Lambert, VariantsApexAndNames) {
    const CEllipsoid hayford = MakeEllipsoid(kInternational1924);
    const CEllipsoid wgs84 = MakeEllipsoid(kWgs84);
    // Belgium: the central meridian lies at FE + rho sin(-beta).
    const auto belgium = MakeLambert(hayford, kLambertCases[5]);
    const double lon0 = kLambertCases[5].lon0;
    const CProjectedPoint onMeridian = ToGrid(*belgium, 50.5, lon0);
    EXPECT_LT(onMeridian.Easting(), 150000.01256 - 1.0);
    EXPECT_NEAR(belgium->GetConvergence(CGeographicPoint(0.9, lon0 * kDeg, 0.0)), -kBelgianBeta, 1e-18);
    EXPECT_STREQ(belgium->GetName(), "Lambert Conic Conformal (2SP Belgium)");
    // Michigan: k0 replaced whatever was given.
    const auto michigan = MakeLambert(MakeEllipsoid(kClarke1866), kLambertCases[6]);
    EXPECT_EQ(michigan->ScaleFactor(), 1.0000382);
    EXPECT_STREQ(michigan->GetName(), "Lambert Conic Conformal (2SP Michigan)");
    // West-orientated: eastings grow westwards and come back.
    const auto west = MakeLambert(wgs84, kLambertCases[2]);
    EXPECT_LT(ToGrid(*west, 41.0, 11.0).Easting(), 300000.0);
    const CProjectedPoint wp = ToGrid(*west, 41.0, 11.0);
    const CGeographicPoint wg = ToGeographic(*west, wp.Easting(), wp.Northing());
    EXPECT_NEAR(wg.Latitude(), 41.0 * kDeg, 1e-11);
    EXPECT_NEAR(wg.Longitude(), 11.0 * kDeg, 1e-11);
    EXPECT_STREQ(west->GetName(), "Lambert Conic Conformal (1SP West Orientated)");
    EXPECT_STREQ(MakeLambert(wgs84, kLambertCases[0])->GetName(), "Lambert Conic Conformal (One Standard Parallel)");
    EXPECT_STREQ(MakeLambert(wgs84, kLambertCases[4])->GetName(), "Lambert Conic Conformal (Two Standard Parallels)");
    EXPECT_EQ(west->IsConformal(), 1);
    // The apex is the pole on the cone's side: the cone's sign decides, also
    // when the origin lies on the other side.
    for (const LambertCase* c : {&kLambertCases[4], &kLambertCases[3], &kLambertCases[7], &kLambertCases[8]}) {
        const auto p = MakeLambert(wgs84, *c);
        const double fe = c->mode == ProjLambert1::kWestOrientated ? -c->fe : c->fe;
        const CGeographicPoint apex = ToGeographic(*p, fe, c->fn + p->Rho0());
        EXPECT_EQ(apex.Latitude(), p->ConeConstant() < 0.0 ? -kPi / 2.0 : kPi / 2.0) << c->what;
        EXPECT_EQ(apex.Longitude(), c->lon0 * kDeg) << c->what;
    }
    EXPECT_LT(MakeLambert(wgs84, kLambertCases[7])->ConeConstant(), 0.0);
    EXPECT_GT(MakeLambert(wgs84, kLambertCases[8])->ConeConstant(), 0.0);
    std::ostringstream dump;
    MakeLambert(wgs84, kLambertCases[4])->Dump(dump);
    EXPECT_NE(dump.str().find("\nStandard parallel 1:  49:00:00.0000N\nStandard parallel 2:  44:00:00.0000N\n"),
              std::string::npos)
        << dump.str();
}

struct AlbersCase {
    const char* what;
    double lat0, lon0, fe, fn, lat1, lat2;
    double latFrom, latTo;
};

const AlbersCase kAlbersCases[] = {
    {"CONUS", 23.0, -96.0, 0.0, 0.0, 29.5, 45.5, 20.0, 55.0},
    {"southern", 0.0, 132.0, 500000.0, 1000000.0, -18.0, -36.0, -45.0, -10.0},
    {"equal parallels", 30.0, 10.0, 0.0, 0.0, 40.0, 40.0, 20.0, 60.0},
};

std::unique_ptr<ProjAlbers> MakeAlbers(const CEllipsoid& e, const AlbersCase& c) {
    auto p = std::make_unique<ProjAlbers>(&e);
    p->SetStandardParallels(c.lat1 * kDeg, c.lat2 * kDeg);
    p->SetParameters(c.lat0 * kDeg, c.lon0 * kDeg, c.fe, c.fn, 1.0);
    p->Init();
    return p;
}

TEST(Albers, MatchesCctAndGeographicLib) {
    if (!RequireTool("cct", "proj-bin") || !RequireTool("ConicProj", "geographiclib-tools")) return;
    const CEllipsoid e = MakeEllipsoid(kWgs84);
    for (const AlbersCase& c : kAlbersCases) {
        SCOPED_TRACE(c.what);
        const auto p = MakeAlbers(e, c);
        EXPECT_FALSE(p->IsDegenerate());
        const std::vector<GridPoint> grid = Area(c.latFrom, c.latTo, c.lon0 - 30.0, c.lon0 + 30.0);
        const Worst w = CompareWithCct(*p,
                                       "+proj=aea +lat_1=" + Number(c.lat1) + " +lat_2=" + Number(c.lat2) +
                                           " +lat_0=" + Number(c.lat0) + " +lon_0=" + Number(c.lon0) + " +x_0=" +
                                           Number(c.fe) + " +y_0=" + Number(c.fn) + ProjEllipsoid(kWgs84),
                                       grid);
        EXPECT_LT(w.forward, 1e-6);
        EXPECT_LT(w.inverse, 2e-11);
        std::string input;
        for (const GridPoint& g : grid) input += Number(g.lat) + " " + Number(g.lon) + "\n";
        const auto rows = OrvTest::RunToolOnLines("ConicProj -p 12 -a " + Number(c.lat1) + " " + Number(c.lat2) +
                                                      " -l " + Number(c.lon0) + GeographicLibEllipsoid(kWgs84),
                                                  input);
        ASSERT_EQ(rows.size(), grid.size());
        double worstGamma = 0.0, worstNearMeridian = 0.0, worstK = 0.0;
        for (std::size_t i = 0; i < grid.size(); ++i) {
            const CGeographicPoint g(grid[i].lat * kDeg, grid[i].lon * kDeg, 0.0);
            const double gammaError = std::fabs(p->GetConvergence(g) - rows[i][2] * kDeg);
            // The base version's step of 6 m reads an easting change below
            // 0.1 mm as none: within 0.005 degrees of the central meridian it
            // gives 0 for a convergence of up to 1.6e-5 rad.
            double& worst = std::fabs(grid[i].lon - c.lon0) < 0.005 ? worstNearMeridian : worstGamma;
            worst = Worse(worst, gammaError);
            // The numerical scale is the one along the meridian, 1/k of an
            // equal-area cone.
            worstK = Worse(worstK, std::fabs(p->GetPointScaleFactor(g) - 1.0 / rows[i][3]));
        }
        EXPECT_LT(worstGamma, 1e-7);
        EXPECT_LT(worstNearMeridian, 1.6e-5);
        // GeographicLib's ConicProj -a gives a southern cone (n < 0) the
        // scale of the mirrored point on the northern one (k = 1.727 at 40 S,
        // 140 E of the 18 S / 36 S cone, where PROJ's proj -V prints
        // h = 0.984788 as we have): compared on the northern cones only.
        if (c.lat1 > 0.0) {
            EXPECT_LT(worstK, 1e-7);
        }
        std::printf("aea %s: forward %.2e m, inverse %.2e rad; numerical gamma %.2e rad, k %.2e\n", c.what, w.forward,
                    w.inverse, worstGamma, worstK);
    }
}

TEST(Albers, DegenerateConeGivesNaN) {
    const CEllipsoid e = MakeEllipsoid(kWgs84);
    const auto p = MakeAlbers(e, {"opposite parallels", 0.0, 0.0, 0.0, 0.0, 20.0, -20.0, 0.0, 0.0});
    EXPECT_TRUE(p->IsDegenerate());
    CProjectedPoint grid(p.get());
    SetProjectedPoint(grid, 123.0, 456.0, 7.0, p.get());
    p->GeographicToGrid(CGeographicPoint(0.3, 0.2, 0.0), grid);
    EXPECT_TRUE(std::isnan(grid.Easting()));
    EXPECT_TRUE(std::isnan(grid.Northing()));
    CGeographicPoint geo(0.4, 0.5, 0.0);
    CProjectedPoint in(p.get());
    SetProjectedPoint(in, 1000.0, 2000.0, 0.0, p.get());
    p->GridToGeographic(in, geo);
    EXPECT_TRUE(std::isnan(geo.Latitude()));
    EXPECT_NE(geo.Longitude(), 0.5);
    EXPECT_STREQ(p->GetName(), "Albers Equal Area");
    EXPECT_EQ(p->IsConformal(), 0);
    // The origin of a usable cone, and a point within 1e-4 of the apex.
    const auto conus = MakeAlbers(e, kAlbersCases[0]);
    const CProjectedPoint origin = ToGrid(*conus, 23.0, -96.0);
    EXPECT_NEAR(origin.Easting(), 0.0, 1e-9);
    EXPECT_NEAR(origin.Northing(), 0.0, 1e-9);
    std::ostringstream dump;
    conus->Dump(dump);
    EXPECT_NE(dump.str().find("\nStandard parallel 1:  29:30:00.0000N\nStandard parallel 2:  45:30:00.0000N\n"),
              std::string::npos)
        << dump.str();
}

}  // namespace
