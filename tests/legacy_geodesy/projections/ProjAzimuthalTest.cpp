/*
 * Tests an azimuthal equal-area projection, a tangent plane and the New Zealand Map Grid. The
 * tests whose names start with Matches run external geodesy tools on a spread of points and bound
 * the largest forward and inverse differences; the others pin origins, aspects, factors, names and
 * dump text to fixed values. A Make helper builds each projection by calling its setters first and
 * Init last. Projections take radians and metres while the tools and case tables use degrees, so
 * kDeg appears wherever the two meet.
 */
#include "legacy_geodesy/projections/ProjAzimuthal.h"

#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/GeoPoint.h"
#include "tests/legacy_geodesy/projections/ProjectionOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <numbers>
#include <string>

namespace {

using namespace LegacyTest;

constexpr double kPi = std::numbers::pi;
// Semi-major axis in metres, then the inverse flattening.
constexpr EllipsoidCase kGrs80{"GRS 1980", 6378137.0, 298.257222101};

// As the factory makes it: the aspect first, then the common parameters.
std::unique_ptr<ProjLambert> MakeLaea(const CEllipsoid& e, double lat0, double lon0, double fe, double fn) {
    // The projection is given the address of the caller's ellipsoid, and each test declares that
    // ellipsoid before the projection so that it outlives it.
    auto p = std::make_unique<ProjLambert>(&e);
    p->SetPolarAspect(lat0);
    p->SetParameters(lat0, lon0, fe, fn, 1.0);
    p->Init();
    return p;
}

TEST(LambertAzimuthal, MatchesCct) {
    if (!RequireTool("cct", "proj-bin")) return;
    const CEllipsoid e = MakeEllipsoid(kGrs80);
    // Angles are in degrees. The proj string repeats the origin and false coordinates of its row,
    // so the two must be changed together or the comparison is between different grids. The polar
    // areas stop at 89.5 degrees, short of the pole, where longitude is undefined.
    struct Case {
        const char* what;
        double lat0, lon0, fe, fn;
        std::string proj;
        double latFrom, latTo, lonFrom, lonTo;
        int aspect;
    } cases[] = {
        {"EPSG:3035", 52.0, 10.0, 4321000.0, 3210000.0, "+proj=laea +lat_0=52 +lon_0=10 +x_0=4321000 +y_0=3210000",
         25.0, 75.0, -30.0, 50.0, ProjLambert::kOblique},
        {"north polar", 90.0, -40.0, 100000.0, 200000.0, "+proj=laea +lat_0=90 +lon_0=-40 +x_0=100000 +y_0=200000",
         40.0, 89.5, -179.0, 179.0, ProjLambert::kNorthPolar},
        {"south polar", -90.0, 0.0, 0.0, 0.0, "+proj=laea +lat_0=-90 +lon_0=0", -89.5, -40.0, -179.0, 179.0,
         ProjLambert::kSouthPolar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto p = MakeLaea(e, c.lat0 * kDeg, c.lon0 * kDeg, c.fe, c.fn);
        EXPECT_EQ(p->Aspect(), c.aspect);
        const Worst w =
            CompareWithCct(*p, c.proj + ProjEllipsoid(kGrs80), Area(c.latFrom, c.latTo, c.lonFrom, c.lonTo));
        EXPECT_LT(w.forward, 1e-6);
        // PROJ's inverse takes the latitude from the authalic one by its
        // series to e^6, 2.4e-10 rad from the iteration at most; back to the
        // points cct was given, ours is within the iteration's tolerance.
        EXPECT_LT(w.inverse, 3e-10);
        // On this ellipsoid 2e-11 rad is about 0.13 mm on the ground, against about 1.9 mm for the
        // 3e-10 allowed above.
        EXPECT_LT(w.roundTrip, 2e-11);
        std::printf("laea %s: forward %.2e m, inverse %.2e rad, round trip %.2e rad\n", c.what, w.forward, w.inverse,
                    w.roundTrip);
    }
}

TEST(LambertAzimuthal, AspectsOriginAndName) {
    const CEllipsoid e = MakeEllipsoid(kGrs80);
    // The rows bracket the switch to a polar aspect: 0.0001 degrees from the pole (1.7e-6 rad)
    // counts as polar, while 0.01 degrees (1.7e-4 rad) stays oblique and keeps its latitude
    // unchanged.
    struct Row {
        double lat0Deg;
        int aspect;
        double lat0After;
    } rows[] = {
        {89.9999, ProjLambert::kNorthPolar, kPi / 2.0},
        {-89.9999, ProjLambert::kSouthPolar, -kPi / 2.0},
        {89.99, ProjLambert::kOblique, 89.99 * kDeg},
        {-45.0, ProjLambert::kOblique, -45.0 * kDeg},
    };
    for (const Row& r : rows) {
        const auto p = MakeLaea(e, r.lat0Deg * kDeg, 0.2, 1000.0, 2000.0);
        EXPECT_EQ(p->Aspect(), r.aspect) << r.lat0Deg;
        // The factory copies the given latitude after SetPolarAspect; Init
        // puts a polar aspect back on its pole.
        EXPECT_EQ(p->LatitudeOfOrigin(), r.lat0After) << r.lat0Deg;
        // The origin is taken at the latitude after Init, so a row given as 89.9999 is checked at
        // the pole itself. The division by kDeg turns radians back into the degrees used in the
        // other calls of this helper.
        const CProjectedPoint origin = ToGrid(*p, r.lat0After / kDeg, 0.2 / kDeg);
        EXPECT_NEAR(origin.Easting(), 1000.0, 1e-6) << r.lat0Deg;
        EXPECT_NEAR(origin.Northing(), 2000.0, 1e-6) << r.lat0Deg;
        // The offset is 8.5e-5 m from the false origin, some 1.3e-11 rad. The checks below are for
        // equality, so the inverse must return the origin itself for a point this near, not a
        // latitude and longitude close to it.
        const CGeographicPoint back = ToGeographic(*p, 1000.0 + 6e-5, 2000.0 - 6e-5);
        EXPECT_EQ(back.Latitude(), r.lat0After) << r.lat0Deg;
        EXPECT_EQ(back.Longitude(), 0.2) << r.lat0Deg;
    }
    const auto p = MakeLaea(e, 0.5, 0.0, 0.0, 0.0);
    EXPECT_STREQ(p->GetName(), "Lambert Azimuthal Equal Area");
    EXPECT_EQ(p->IsConformal(), 0);
    EXPECT_EQ(p->GetZone(), -999);
}

// Takes lat0, lon0 and theta in radians, and the plane height h0 in metres.
std::unique_ptr<ProjTangent> MakeTangent(const CEllipsoid& e, double lat0, double lon0, double fe, double fn,
                                         double k0, double h0, double theta) {
    auto p = std::make_unique<ProjTangent>(&e);
    p->SetParameters(lat0, lon0, fe, fn, k0);
    p->SetPlaneHeight(h0);
    p->SetOrientation(theta);
    p->Init();
    return p;
}

// East, north and up from PROJ's cart and topocentric steps and from
// GeographicLib's CartConvert -l; the false origin, the turn and k0 applied
// here.
TEST(TangentPlane, MatchesCctTopocentricAndCartConvert) {
    if (!RequireTool("cct", "proj-bin") || !RequireTool("CartConvert", "geographiclib-tools")) return;
    const CEllipsoid e = MakeEllipsoid(kWgs84);
    struct Case {
        double lat0, lon0, fe, fn, k0, h0, theta;  // degrees, metres
    } cases[] = {{52.1, 4.3, 0.0, 0.0, 1.0, 0.0, 0.0}, {-33.9, 151.2, 1000.0, -2000.0, 0.9998, 45.0, 12.5},
                 {0.0, -179.9, 0.0, 0.0, 1.0002, -30.0, -80.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lat0);
        const auto p = MakeTangent(e, c.lat0 * kDeg, c.lon0 * kDeg, c.fe, c.fn, c.k0, c.h0, c.theta * kDeg);
        struct Sample {
            double lat, lon, h;
        };
        std::vector<Sample> samples;
        // Gives 9 by 9 = 81 points, up to 0.2 degrees of latitude and 0.28 of longitude from the
        // origin, with heights from -200 m to 200 m.
        for (int i = -4; i <= 4; ++i)
            for (int j = -4; j <= 4; ++j) samples.push_back({c.lat0 + 0.05 * i, c.lon0 + 0.07 * j, 25.0 * (i + j)});
        std::string input, latFirst;
        // The plane takes the input height times k0.
        for (const Sample& s : samples) {
            // The tools want opposite orders: cct reads longitude first, and CartConvert latitude
            // first. The closing 0 is cct's time column.
            input += Number(s.lon) + " " + Number(s.lat) + " " + Number(s.h * c.k0) + " 0\n";
            latFirst += Number(s.lat) + " " + Number(s.lon) + " " + Number(s.h * c.k0) + "\n";
        }
        const auto local = OrvTest::RunToolOnLines("CartConvert -p 9 -l " + Number(c.lat0) + " " + Number(c.lon0) + " " +
                                                       Number(c.h0) + GeographicLibEllipsoid(kWgs84),
                                                   latFirst);
        const std::string ell = ProjEllipsoid(kWgs84);
        // The cart step turns geodetic into geocentric coordinates, and the topocentric step turns
        // those into east, north and up at the origin.
        const auto enu = OrvTest::RunToolOnLines("cct -d 8 +proj=pipeline +step +proj=cart" + ell +
                                                     " +step +proj=topocentric +lat_0=" + Number(c.lat0) +
                                                     " +lon_0=" + Number(c.lon0) + " +h_0=" + Number(c.h0) + ell,
                                                 input);
        // Both counts are asserted before the loops below index the rows by sample number.
        ASSERT_EQ(enu.size(), samples.size());
        ASSERT_EQ(local.size(), samples.size());
        // The two tools must agree with each other first; after this only the cct rows serve as
        // the reference.
        for (std::size_t i = 0; i < samples.size(); ++i)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(enu[i][k], local[i][k], 1e-6);
        const double th = c.theta * kDeg;
        double worst = 0.0, worstBack = 0.0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // The false origin is subtracted, not added, and before the turn and the scaling. In
            // the second case a point with east and north 0 gives de = -1000 and dn = 2000; turned
            // by 12.5 degrees and divided by 0.9998, that is E = -1409.46 and N = 1736.50.
            const double de = enu[i][0] - c.fe, dn = enu[i][1] - c.fn;
            const double E = (std::cos(th) * de - std::sin(th) * dn) / c.k0;
            const double N = (std::cos(th) * dn + std::sin(th) * de) / c.k0;
            const double H = enu[i][2] / c.k0;
            CProjectedPoint out(p.get());
            // The forward call gets the height without the factor k0 that the tools' input
            // carried.
            p->GeographicToGrid(CGeographicPoint(samples[i].lat * kDeg, samples[i].lon * kDeg, samples[i].h), out);
            worst = Worse(worst, std::hypot(std::hypot(out.Easting() - E, out.Northing() - N), out.Height() - H));
            CProjectedPoint grid(p.get());
            // The inverse starts from the tool's coordinates rather than the forward result, so
            // matching errors in the two directions cannot cancel.
            SetProjectedPoint(grid, E, N, H, p.get());
            CGeographicPoint back;
            p->GridToGeographic(grid, back);
            worstBack = Worse(worstBack, AngleApart(back.Latitude(), back.Longitude(), samples[i].lat * kDeg,
                                                       samples[i].lon * kDeg));
            EXPECT_NEAR(back.Height(), samples[i].h, 1e-6);
        }
        EXPECT_LT(worst, 1e-6);
        EXPECT_LT(worstBack, 2e-11);
        std::printf("tangent plane at %g: forward %.2e m, inverse %.2e rad\n", c.lat0, worst, worstBack);
    }
}

TEST(TangentPlane, OriginFactorsAndDump) {
    const CEllipsoid e = MakeEllipsoid(kWgs84);
    const auto p = MakeTangent(e, 0.9, 0.1, 300.0, 400.0, 1.0, 12.0, 0.0);
    CProjectedPoint out(p.get());
    // The origin at the plane's own height lands on minus the false coordinates with height 0.
    // Raising it from 12 m to 112 m then gives 100, as k0 is 1.
    p->GeographicToGrid(CGeographicPoint(0.9, 0.1, 12.0), out);
    EXPECT_NEAR(out.Easting(), -300.0, 1e-8);
    EXPECT_NEAR(out.Northing(), -400.0, 1e-8);
    EXPECT_NEAR(out.Height(), 0.0, 1e-8);
    p->GeographicToGrid(CGeographicPoint(0.9, 0.1, 112.0), out);
    EXPECT_NEAR(out.Height(), 100.0, 1e-8);

    const auto turned = MakeTangent(e, 0.9, 0.1, 0.0, 0.0, 0.9996, 0.0, -0.25);
    // Far from the origin at 0.9, 0.1, yet the convergence must still be the orientation and the
    // scale k0: both are constant over the plane.
    const CGeographicPoint anywhere(0.3, 2.0, 0.0);
    EXPECT_EQ(turned->GetConvergence(anywhere), -0.25);
    EXPECT_EQ(turned->GetPointScaleFactor(anywhere), 0.9996);
    EXPECT_EQ(turned->GetLineScaleFactor(out, out), 0.9996);
    for (int flags : {0, kLineScaleAlong, 0xFF}) {
        // The starting values all differ from the expected ones, so an output left unwritten
        // fails. The results must be the same whichever flags are passed.
        double along = 0, across = 0, gA = 0, cA = 1, gB = 0, cB = 1;
        EXPECT_EQ(turned->ComputeLineFactors(flags, out, out, &along, &across, &gA, &cA, &gB, &cB), 0xF3);
        EXPECT_EQ(along, 0.9996);
        EXPECT_EQ(across, 0.9996);
        EXPECT_EQ(gA, -0.25);
        EXPECT_EQ(gB, -0.25);
        EXPECT_EQ(cA, 0.0);
        EXPECT_EQ(cB, 0.0);
    }
    EXPECT_STREQ(turned->GetName(), "Tangent Plane");
    std::ostringstream dump;
    turned->Dump(dump);
    // 0.25 rad = 14 deg 19 min 26.2016 s.
    EXPECT_NE(dump.str().find("\nMeanSeaLevel height:  0\nGrid orientation:     -14:19:26.2016\n"), std::string::npos)
        << dump.str();
    // A carry from the seconds: 59.99999 s rounds to the next minute.
    const auto carry = MakeTangent(e, 0.9, 0.1, 0.0, 0.0, 1.0, 2.5, (1.0 + 59.99999 / 3600.0) * kDeg);
    std::ostringstream dump2;
    carry->Dump(dump2);
    EXPECT_NE(dump2.str().find("\nMeanSeaLevel height:  2.5\nGrid orientation:      1:01:00.0000\n"), std::string::npos)
        << dump2.str();
}

std::unique_ptr<ProjNZMG> MakeNzmg(const CEllipsoid& e) {
    auto p = std::make_unique<ProjNZMG>(&e);
    p->SetParameters(-41.0 * kDeg, 173.0 * kDeg, 2510000.0, 6023150.0, 1.0);
    p->Init();
    return p;
}

// Forward the same series as PROJ; back, the two Newton steps land within
// 5e-16 rad of PROJ's inverse over the whole area.
TEST(NewZealandMapGrid, MatchesCct) {
    if (!RequireTool("cct", "proj-bin")) return;
    const CEllipsoid e = MakeEllipsoid(kInternational1924);
    const auto p = MakeNzmg(e);
    // The origin and false coordinates repeat those in MakeNzmg and have to stay equal to them.
    const std::string proj = "+proj=nzmg +lat_0=-41 +lon_0=173 +x_0=2510000 +y_0=6023150" + ProjEllipsoid(kInternational1924);
    const Worst w = CompareWithCct(*p, proj, Area(-47.5, -34.0, 166.0, 179.0));
    EXPECT_LT(w.forward, 1e-6);
    EXPECT_LT(w.inverse, 2e-11);
    std::printf("nzmg: forward %.2e m, inverse %.2e rad\n", w.forward, w.inverse);
}

TEST(NewZealandMapGrid, OriginUnreducedLongitudeAndHelpers) {
    const CEllipsoid e = MakeEllipsoid(kInternational1924);
    const auto p = MakeNzmg(e);
    const CProjectedPoint origin = ToGrid(*p, -41.0, 173.0);
    EXPECT_DOUBLE_EQ(origin.Easting(), 2510000.0);
    EXPECT_DOUBLE_EQ(origin.Northing(), 6023150.0);
    // Not reduced by 2 pi: far outside the grid.
    double easting = 0.0, northing = 0.0;
    // This is the origin's meridian one full turn on. An easting left at its initial 0 would be
    // only 2.51e6 from the false easting and fail the 1e7 check.
    p->GridPosition(-41.0 * kDeg, 173.0 * kDeg + 2.0 * kPi, easting, northing);
    EXPECT_GT(std::fabs(easting - 2510000.0), 1e7);
    EXPECT_STREQ(p->GetName(), "New Zealand Map Grid");
    EXPECT_EQ(p->IsConformal(), 1);

    const PlanePoint a{3.0, 4.0}, b{1.0, -2.0};
    PlanePoint out;
    // (3 + 4i)(1 - 2i) = 3 - 6i + 4i + 8 = 11 - 2i. One part is read from the return value and the
    // other from out, so both must carry the result.
    EXPECT_EQ(ComplexMultiply(a, b, out).x, 11.0);
    EXPECT_EQ(out.y, -2.0);
    ComplexDivide(a, b, out);  // (3 + 4i) / (1 - 2i) = -1 + 2i
    EXPECT_DOUBLE_EQ(out.x, -1.0);
    EXPECT_DOUBLE_EQ(out.y, 2.0);
    EXPECT_EQ(PointSubtract(a, b, out).y, 6.0);
    EXPECT_EQ(PointAdd(a, b, out).x, 4.0);
    EXPECT_EQ(PointScale(a, 0.5, out).y, 2.0);
}

}  // namespace
