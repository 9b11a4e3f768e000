#include "legacy_geodesy/projections/ProjMercator.h"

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

template <class P>
std::unique_ptr<P> Make(const CEllipsoid& e, double lat0, double lon0, double fe, double fn, double k0) {
    auto p = std::make_unique<P>(&e);
    p->SetParameters(lat0, lon0, fe, fn, k0);
    return p;
}

// Isometric latitude by the inverse hyperbolic form, apart from the
// logarithms of the library.
double IndependentPsi(double phi, double e) { return std::asinh(std::tan(phi)) - e * std::atanh(e * std::sin(phi)); }

TEST(Mercator, MatchesCct) {
    if (!RequireTool("cct", "proj-bin")) return;
    const CEllipsoid wgs84 = MakeEllipsoid(kWgs84);
    const double e = std::sqrt(wgs84.GetFirstEccentricitySquared());
    const double phiF = 30.0 * kDeg;
    // With a latitude of origin and k0 != 1 the false northing sits at that latitude.
    const double fnAtOrigin = 200000.0 - 0.9996 * kWgs84.a * IndependentPsi(phiF, e);
    struct Case {
        double lat0, lon0, fe, fn, k0;
        std::string proj;
    } cases[] = {
        {0.0, 110.0 * kDeg, 3900000.0, 900000.0, 0.997,
         "+proj=merc +k_0=0.997 +lon_0=110 +x_0=3900000 +y_0=900000"},
        {0.5, -20.0 * kDeg, 0.0, 0.0, 1.0, "+proj=merc +lat_ts=" + Number(0.5 / kDeg) + " +lon_0=-20"},
        {phiF, 3.0 * kDeg, 50000.0, 200000.0, 0.9996,
         "+proj=merc +k_0=0.9996 +lon_0=3 +x_0=50000 +y_0=" + Number(fnAtOrigin)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proj);
        auto merc = Make<ProjMercator>(wgs84, c.lat0, c.lon0, c.fe, c.fn, c.k0);
        merc->Init();
        const Worst w = CompareWithCct(*merc, c.proj + ProjEllipsoid(kWgs84),
                                       Area(-80.0, 80.0, c.lon0 / kDeg - 60.0, c.lon0 / kDeg + 60.0));
        EXPECT_LT(w.forward, 1e-6);
        EXPECT_LT(w.inverse, 2e-11);
        std::printf("merc %s: forward %.2e m, inverse %.2e rad\n", c.proj.c_str(), w.forward, w.inverse);
        // The analytical point scale against proj -V's.
        const std::vector<GridPoint> some = Area(-80.0, 80.0, c.lon0 / kDeg - 60.0, c.lon0 / kDeg + 60.0, 6);
        const std::vector<Factors> factors = ProjFactors(c.proj + ProjEllipsoid(kWgs84), some);
        ASSERT_EQ(factors.size(), some.size());
        for (std::size_t i = 0; i < some.size(); ++i) {
            const CGeographicPoint g(some[i].lat * kDeg, some[i].lon * kDeg, 0.0);
            // Relative: the scale reaches 5.8 at 80 degrees.
            EXPECT_NEAR(merc->GetPointScaleFactor(g) / factors[i].h, 1.0, 1e-8) << some[i].lat;
            EXPECT_NEAR(factors[i].gamma, 0.0, 1e-10);
        }
    }
}

TEST(Mercator, LatitudeOfTrueScaleAndOrigin) {
    const CEllipsoid wgs84 = MakeEllipsoid(kWgs84);
    auto ts = Make<ProjMercator>(wgs84, 0.5, 0.0, 0.0, 0.0, 1.0);
    ts->Init();
    EXPECT_EQ(ts->LatitudeOfOrigin(), 0.0);
    for (double lat : {0.5, -0.5}) EXPECT_NEAR(ts->GetPointScaleFactor(CGeographicPoint(lat, 0.3, 0.0)), 1.0, 1e-15);
    EXPECT_NEAR(ToGrid(*ts, 0.0, 0.0).Northing(), 0.0, 1e-9);

    // k0 kept and the false origin moved to 0.5 rad.
    auto moved = Make<ProjMercator>(wgs84, 0.5, 0.1, 1000.0, 2000.0, 0.9996);
    moved->Init();
    EXPECT_EQ(moved->LatitudeOfOrigin(), 0.5);
    EXPECT_EQ(moved->ScaleFactor(), 0.9996);
    const CProjectedPoint origin = ToGrid(*moved, 0.5 / kDeg, 0.1 / kDeg);
    EXPECT_NEAR(origin.Easting(), 1000.0, 1e-9);
    EXPECT_NEAR(origin.Northing(), 2000.0, 1e-8);
    EXPECT_DOUBLE_EQ(moved->GetPointScaleFactor(CGeographicPoint(0.0, 0.0, 0.0)), 0.9996);
    EXPECT_EQ(moved->GetConvergence(CGeographicPoint(0.7, 0.9, 0.0)), 0.0);
    EXPECT_EQ(moved->IsConformal(), 1);
    EXPECT_STREQ(moved->GetName(), "Mercator");
    std::ostringstream dump;
    moved->Dump(dump);
    EXPECT_NE(dump.str().find("\nScale:                6.37559e+06\n"), std::string::npos) << dump.str();
}

// EPSG:29873 (Timbalai 1948 / RSO Borneo), variant B as PROJ gives it, and
// the same definition as variant A against +no_uoff.
TEST(ObliqueMercator, MatchesCct) {
    if (!RequireTool("cct", "proj-bin")) return;
    const EllipsoidCase everest{"Everest 1830 (1967 Definition)", 6377298.556, 300.8017};
    const CEllipsoid e = MakeEllipsoid(everest);
    const double alpha = 53.3158204722222 * kDeg, gamma = 53.1301023611111 * kDeg;
    const std::string base = "+proj=omerc +lat_0=4 +lonc=115 +alpha=53.3158204722222 +gamma=53.1301023611111 "
                             "+k=0.99984 +x_0=590476.87 +y_0=442857.65" +
                             ProjEllipsoid(everest);
    for (int mode : {ProjOblMercator::kVariantB, ProjOblMercator::kVariantA}) {
        auto hom = Make<ProjOblMercator>(e, 4.0 * kDeg, 115.0 * kDeg, 590476.87, 442857.65, 0.99984);
        hom->SetMode(mode);
        hom->SetAzimuth(alpha);
        hom->SetRectifiedSkew(gamma);
        hom->Init();
        const std::string proj = base + (mode == ProjOblMercator::kVariantA ? " +no_uoff" : "");
        SCOPED_TRACE(proj);
        const Worst w = CompareWithCct(*hom, proj, Area(0.0, 8.0, 108.0, 120.0));
        EXPECT_LT(w.forward, 1e-6);
        EXPECT_LT(w.inverse, 2e-11);
        std::printf("omerc variant %c: forward %.2e m, inverse %.2e rad\n", mode ? 'B' : 'A', w.forward, w.inverse);
    }
}

// A central line due east with the grid rectified to it (alpha = gamma =
// 90 degrees), both variants, against the EPSG formulas at 40 digits
// (mpmath): variant B puts the centre on the false origin. Both asin
// arguments of the set-up are 1 exactly there and round just below it in
// doubles, which moved every point by up to 0.13 m here, depending on the
// centre (PROJ's omerc keeps that fault: 0.135 m at the third centre).
// Centres north and south, a fixed-seed sample of 200 points within 6
// degrees of each centre, the centre first; the inverse of the exact grid
// coordinates must give the point back.
TEST(ObliqueMercator, DueEastCentralLineMatchesExactFormulas) {
    const EllipsoidCase grs80{"GRS 1980", 6378137.0, 298.257222101};
    struct Case {
        EllipsoidCase ellipsoid;
        double lat0, lonc, fe, fn, k0;
    } cases[] = {
        {grs80, 45.0, 5.0, 1000.0, 2000.0, 1.0},
        {kInternational1924, -30.0, 25.0, 500000.0, 10000000.0, 0.9996},
        {kWgs84, 62.5, -150.0, 0.0, 0.0, 0.9999},
    };
    unsigned seed = 90;
    for (const Case& c : cases) {
        const CEllipsoid e = MakeEllipsoid(c.ellipsoid);
        std::vector<GridPoint> grid = {{c.lat0, c.lonc}};
        for (const GridPoint& g : Sample(++seed, 200, c.lat0 - 6.0, c.lat0 + 6.0, c.lonc - 6.0, c.lonc + 6.0))
            grid.push_back(g);
        for (int mode : {ProjOblMercator::kVariantB, ProjOblMercator::kVariantA}) {
            auto hom = Make<ProjOblMercator>(e, c.lat0 * kDeg, c.lonc * kDeg, c.fe, c.fn, c.k0);
            hom->SetMode(mode);
            hom->SetAzimuth(kPi / 2.0);
            hom->SetRectifiedSkew(kPi / 2.0);
            hom->Init();
            std::string input = Number(c.ellipsoid.a) + " " + Number(c.ellipsoid.inverseFlattening) + " " +
                                Number(c.lat0) + " " + Number(c.lonc) + " 90 90 " + Number(c.k0) + " " +
                                Number(c.fe) + " " + Number(c.fn) +
                                (mode == ProjOblMercator::kVariantB ? " B\n" : " A\n");
            for (const GridPoint& g : grid) input += Number(g.lat) + " " + Number(g.lon) + "\n";
            const auto rows = OrvTest::RunToolOnLines(std::string("python3 ") + ORV_HOTINE_EXACT, input);
            if (rows.size() != grid.size())
                return OrvTest::SkipOrFailUnderCi("no python3 with mpmath (Debian package python3-mpmath)");
            SCOPED_TRACE(input.substr(0, input.find('\n')));
            double forward = 0.0, inverse = 0.0;
            for (std::size_t i = 0; i < grid.size(); ++i) {
                const CProjectedPoint p = ToGrid(*hom, grid[i].lat, grid[i].lon);
                forward = Worse(forward, std::hypot(p.Easting() - rows[i][0], p.Northing() - rows[i][1]));
                const CGeographicPoint g = ToGeographic(*hom, rows[i][0], rows[i][1]);
                inverse = Worse(inverse, AngleApart(g.Latitude(), g.Longitude(), grid[i].lat * kDeg, grid[i].lon * kDeg));
            }
            EXPECT_LT(forward, 1e-6);
            EXPECT_LT(inverse, 2e-11);
            if (mode == ProjOblMercator::kVariantB) {
                EXPECT_NEAR(rows[0][0], c.fe, 1e-9);
                EXPECT_NEAR(rows[0][1], c.fn, 1e-9);
            }
            std::printf("omerc alpha = gamma = 90, variant %c, centre %g: forward %.2e m, inverse %.2e rad\n",
                        mode ? 'B' : 'A', c.lat0, forward, inverse);
        }
    }
}

TEST(ObliqueMercator, CentreAndNames) {
    const CEllipsoid e = MakeEllipsoid(kWgs84);
    const double e2 = e.GetFirstEccentricitySquared();
    for (double lat0 : {0.7, -0.7}) {
        auto hom = Make<ProjOblMercator>(e, lat0, 0.3, 0.0, 0.0, 0.9999);
        hom->SetAzimuth(kPi / 2.0);
        hom->Init();
        const double aOverB = kWgs84.a * 0.9999 * std::sqrt(1.0 - e2) / (1.0 - e2 * std::pow(std::sin(lat0), 2));
        EXPECT_NEAR(hom->CentreU(), std::copysign(aOverB * kPi / 2.0, lat0), 1e-6) << lat0;
        EXPECT_STREQ(hom->GetName(), "Hotine Oblique Mercator (Variant B)");
    }
    auto a = Make<ProjOblMercator>(e, 2.0, 0.3, 0.0, 0.0, 1.0);
    a->SetMode(ProjOblMercator::kVariantA);
    a->SetAzimuth(0.5);
    a->Init();
    EXPECT_EQ(a->LatitudeOfOrigin(), 1.5707763267948966);
    EXPECT_EQ(a->CentreU(), 0.0);
    EXPECT_STREQ(a->GetName(), "Hotine Oblique Mercator (Variant A)");
    EXPECT_EQ(a->IsConformal(), 1);
    std::ostringstream dump;
    a->Dump(dump);
    EXPECT_NE(dump.str().find("\nAzimuth central line:  28:38:52.4031\n"), std::string::npos) << dump.str();
    EXPECT_NE(dump.str().find("\nRectified skew angle:  0:00:00.0000\n"), std::string::npos) << dump.str();
}

TEST(Rectangular, MatchesCct) {
    if (!RequireTool("cct", "proj-bin")) return;
    const CEllipsoid e = MakeEllipsoid(kWgs84);
    struct Case {
        double referenceLatitude;  // radians
        int mode;
        std::string proj;
    } cases[] = {
        {0.6, ProjRectangular::kEquirectangular, "+proj=eqc +lat_ts=" + Number(0.6 / kDeg)},
        {-0.6, ProjRectangular::kEquirectangular, "+proj=eqc +lat_ts=" + Number(-0.6 / kDeg)},
        {0.0, ProjRectangular::kPlateCarree, "+proj=eqc +lat_ts=0"},
        // A pole would leave no easting factor: the Plate Carree.
        {kPi / 2.0, ProjRectangular::kPlateCarree, "+proj=eqc +lat_ts=0"},
        {-kPi / 2.0, ProjRectangular::kPlateCarree, "+proj=eqc +lat_ts=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proj);
        auto eqc = Make<ProjRectangular>(e, 12.0 * kDeg, -30.0 * kDeg, 100000.0, -50000.0, 1.0);
        eqc->SetRadius(6371000.0);
        eqc->SetReferenceLatitude(c.referenceLatitude);
        eqc->Init();
        EXPECT_EQ(eqc->Mode(), c.mode);
        const Worst w = CompareWithCct(
            *eqc, c.proj + " +R=6371000 +lat_0=12 +lon_0=-30 +x_0=100000 +y_0=-50000", Area(-85.0, 85.0, -200.0, 140.0));
        EXPECT_LT(w.forward, 1e-6);
        EXPECT_LT(w.inverse, 2e-11);
        const CGeographicPoint back = ToGeographic(*eqc, 100000.0, -50000.0);
        EXPECT_TRUE(std::isfinite(back.Longitude()));
    }
}

TEST(Rectangular, SettersNamesAndDump) {
    const CEllipsoid e = MakeEllipsoid(kWgs84);
    auto eqc = Make<ProjRectangular>(e, 0.0, 0.0, 500.0, 0.0, 1.0);
    eqc->SetRadius(-1.0);
    EXPECT_EQ(eqc->Radius(), 6371000.0);
    eqc->SetReferenceLatitude(0.6);
    eqc->Init();
    EXPECT_STREQ(eqc->GetName(), "Equirectangular (Spherical Earth)");
    EXPECT_DOUBLE_EQ(ToGrid(*eqc, 0.0, 10.0).Easting(), 6371000.0 * std::cos(0.6) * 10.0 * kDeg + 500.0);
    EXPECT_EQ(eqc->IsConformal(), 0);
    EXPECT_EQ(eqc->GetConvergence(CGeographicPoint(0.3, 0.3, 0.0)), 0.0);
    std::ostringstream dump;
    eqc->Dump(dump);
    EXPECT_NE(dump.str().find("\nReference latitude:   34"), std::string::npos) << dump.str();
    EXPECT_NE(dump.str().find("\nRadius earth sphere:  6.371e+06\n"), std::string::npos) << dump.str();
    for (double phi1 : {0.0, 2.0, -kPi / 2.0}) {
        eqc->SetReferenceLatitude(phi1);
        EXPECT_EQ(eqc->ReferenceLatitude(), 0.0);
        EXPECT_STREQ(eqc->GetName(), "Plate Carr\xE9" "e (Spherical Earth)");
    }
    eqc->SetRadius(1000.0);
    eqc->Init();
    EXPECT_DOUBLE_EQ(ToGrid(*eqc, 0.0, 1.0 / kDeg).Easting(), 1500.0);
}

}  // namespace
