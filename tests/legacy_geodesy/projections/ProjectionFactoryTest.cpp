/*
 * Checks that a numeric type code and seven doubles become a projection of the expected class,
 * mode and name, and that unusable input gives a null pointer or a failed point. One table of type
 * codes drives two tests: the first compares what was built, the second feeds each projection NaN
 * and infinite coordinates. The remaining tests cover values peculiar to some types, the
 * correction grid and the local grids wrapped round a projection. Correction grids are looked up
 * on disk, so their files must be written before the projection that should find them is created.
 */
#include "legacy_geodesy/projections/ProjectionFactory.h"

#include "legacy_geodesy/GeodeticSetup.h"
#include "legacy_geodesy/projections/LocalGrid.h"
#include "legacy_geodesy/projections/ProjAzimuthal.h"
#include "legacy_geodesy/projections/ProjConic.h"
#include "legacy_geodesy/projections/ProjMercator.h"
#include "legacy_geodesy/projections/ProjStereo.h"
#include "legacy_geodesy/projections/ProjTM.h"
#include "legacy_geodesy/shifts/EnGrid.h"
#include "tests/legacy_geodesy/LegacyOracle.h"
#include "tests/legacy_geodesy/support/EnGridFiles.h"
#include "tests/legacy_geodesy/support/FakeGeo2.h"
#include "tests/legacy_geodesy/support/SearchFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <typeindex>
#include <vector>

namespace factory_test {

// Declared as a double, so it is cast to int wherever it stands for a mode. The value -100
// survives that cast exactly and equals none of the modes in the table.
constexpr double kNoMode = -100;  // the class has no mode, or Init chooses it

// The mode (or aspect) of the classes that have one.
int ModeOf(const CProjection& p) {
    if (const auto* tm = dynamic_cast<const ProjTM*>(&p)) return tm->Mode();
    // This cast also has to catch ProjLambert2: its rows expect modes 0, 4 and 5, and without a
    // match here they would fall through to kNoMode and fail.
    if (const auto* lambert = dynamic_cast<const ProjLambert1*>(&p)) return lambert->Mode();
    if (const auto* hotine = dynamic_cast<const ProjOblMercator*>(&p)) return hotine->Mode();
    // ProjRDNAPTRANS is read through this cast too, since its row expects the aspect kOblique.
    if (const auto* stereo = dynamic_cast<const ProjStereo*>(&p)) return stereo->Aspect();
    if (const auto* rectangular = dynamic_cast<const ProjRectangular*>(&p)) return rectangular->Mode();
    if (const auto* azimuthal = dynamic_cast<const ProjLambert*>(&p)) return azimuthal->Aspect();
    if (const auto* local = dynamic_cast<const CLocalGrid*>(&p)) return local->Mode();
    return static_cast<int>(kNoMode);
}

// On a reference to a polymorphic object typeid gives the dynamic type. The match is therefore
// exact, where the casts in ModeOf also accept derived classes.
std::type_index ClassOf(const CProjection& p) { return typeid(p); }

// One call of the factory and what it must give. p1 is the latitude of origin in radians; p6 and
// p7 land in the last two parameters, whose meaning depends on the type: standard parallels, a
// plane height and orientation, or a latitude and radius.
struct TypeRow {
    int code;
    double p1, p6, p7;
    std::type_index cls;
    int mode;  // kNoMode: not checked
    const char* name;
};

// In radians, about 51.6 degrees north.
constexpr double kP1 = 0.9;

// Two files of a small grid of constant corrections for the correction grid
// of a projection, in the shift folder.
void WriteCorrectionGrid(const LegacyTest::SearchFolders& folders, const std::string& base, int type) {
    const std::string folder = folders.Resources() + "/Shift";
    // An existing folder is no error here, so the function can be called once for each grid.
    std::filesystem::create_directories(folder);
    const LegacyTest::EnGridHeader h{0.0f, 1e6f, 1e5f, 0.0f, 1e7f, 1e5f};
    // The node's coordinates are ignored: each node gets the same pair of corrections. The tests
    // look only at whether a grid is attached and at its type, not at corrected coordinates.
    const LegacyTest::EnGridNodes nodes(h, [](double, double, float& de, float& dn) {
        de = 0.25f;
        dn = -0.5f;
    });
    // The type given here is the one the projection must be asked for later; the tests use 15 in
    // both places.
    LegacyTest::WriteEnGridPair(folder + "/" + base, nodes, type);
}

// Every type code with parameters that make a working projection.
const std::vector<TypeRow>& TypeTable() {
    // Built on the first call and then shared by reference. A code may have several rows where
    // parameters select the variant: code 10 is oblique with p6 = 0, north polar with 1.4 and
    // south polar with -1.4 and a southern origin; code 18 changes aspect when the origin is at
    // the pole. The literal for Plate Carrée is split after \xE9 because the following "e" is
    // itself a hexadecimal digit and would be read as part of the escape.
    static const std::vector<TypeRow> rows = {
        {1, kP1, 0, 0, typeid(ProjTM), ProjTM::kUtmNorth, "Universal Transverse Mercator (North Hemisphere)"},
        {2, kP1, 0, 0, typeid(ProjTM), ProjTM::kUtmSouth, "Universal Transverse Mercator (South Hemisphere)"},
        {3, kP1, 0, 0, typeid(ProjTM), ProjTM::kNorthOrientated, "Transverse Mercator (North Orientated)"},
        {4, kP1, 0, 0, typeid(ProjTM), ProjTM::kNorthOrientated, "Transverse Mercator (North Orientated)"},
        {23, kP1, 0, 0, typeid(ProjTM), ProjTM::kSouthOrientated, "Transverse Mercator (South Orientated)"},
        {5, kP1, 0.9, 0, typeid(ProjLambert1), 1, "Lambert Conic Conformal (One Standard Parallel)"},
        {20, kP1, 0.9, 0, typeid(ProjLambert1), 2, "Lambert Conic Conformal (1SP West Orientated)"},
        {6, kP1, 0.8, 1.0, typeid(ProjLambert2), 0, "Lambert Conic Conformal (Two Standard Parallels)"},
        {21, kP1, 0.8, 1.0, typeid(ProjLambert2), 4, "Lambert Conic Conformal (2SP Belgium)"},
        {22, kP1, 0.8, 1.0, typeid(ProjLambert2), 5, "Lambert Conic Conformal (2SP Michigan)"},
        {7, kP1, 0, 0, typeid(ProjMercator), static_cast<int>(kNoMode), "Mercator"},
        {8, kP1, 0, 0, typeid(ProjCassini), static_cast<int>(kNoMode), "Cassini-Soldner"},
        {9, kP1, 0.5, 0.45, typeid(ProjOblMercator), 1, "Hotine Oblique Mercator (Variant B)"},
        {13, kP1, 0.5, 0.45, typeid(ProjOblMercator), 0, "Hotine Oblique Mercator (Variant A)"},
        {10, kP1, 0, 0, typeid(ProjStereo), ProjStereo::kOblique, "Oblique Stereographic"},
        {10, kP1, 1.4, 0, typeid(ProjStereo), ProjStereo::kNorthPolar, "North Polar Stereographic"},
        {10, -kP1, -1.4, 0, typeid(ProjStereo), ProjStereo::kSouthPolar, "South Polar Stereographic"},
        {11, -0.7, 0, 0, typeid(ProjNZMG), static_cast<int>(kNoMode), "New Zealand Map Grid"},
        {12, kP1, 10.0, 0.1, typeid(ProjTangent), static_cast<int>(kNoMode), "Tangent Plane"},
        {14, 0.9104, 0, 0, typeid(ProjRDNAPTRANS), ProjStereo::kOblique, "Oblique Stereographic"},
        {15, kP1, 0, 0, typeid(ProjRectangular), 0, "Plate Carr\xE9" "e (Spherical Earth)"},
        {16, kP1, 0.5, 0, typeid(ProjRectangular), 1, "Equirectangular (Spherical Earth)"},
        {17, kP1, 0, 0, typeid(ProjPolyconic), static_cast<int>(kNoMode), "American Polyconic"},
        {18, kP1, 0, 0, typeid(ProjLambert), 0, "Lambert Azimuthal Equal Area"},
        {18, std::numbers::pi / 2, 0, 0, typeid(ProjLambert), 1, "Lambert Azimuthal Equal Area"},
        {19, kP1, 0.7, 1.0, typeid(ProjAlbers), static_cast<int>(kNoMode), "Albers Equal Area"},
    };
    return rows;
}

}  // namespace factory_test

using namespace factory_test;

TEST(ProjectionFactory, TypeCodeTable) {
    const CEllipsoid wgs84 = LegacyTest::MakeEllipsoid(LegacyTest::kWgs84);
    for (const TypeRow& row : TypeTable()) {
        SCOPED_TRACE(row.code);
        // Order of the seven values: latitude of origin, central meridian, false easting, false
        // northing, scale factor, then the two that depend on the type.
        const double p[7] = {row.p1, 0.1, 500000.0, 100000.0, 0.9996, row.p6, row.p7};
        const auto projection = CreateProjectionNoCorrection(row.code, 0, p, nullptr, &wgs84);
        ASSERT_NE(projection, nullptr);
        EXPECT_EQ(ClassOf(*projection), row.cls);
        if (row.mode != static_cast<int>(kNoMode)) { EXPECT_EQ(ModeOf(*projection), row.mode); }
        EXPECT_STREQ(projection->GetName(), row.name);
        // Compares addresses: the projection refers to the caller's ellipsoid, which must
        // therefore outlive it.
        EXPECT_EQ(projection->GetEllipsoid(), &wgs84);
        EXPECT_EQ(projection->CentralMeridian(), 0.1);
        EXPECT_EQ(projection->GetCorrectionGrid(), nullptr);
    }

    // The last two values are the parallels 0.5 and -0.5 for the Albers case below. Both parallels
    // have the same radius, so the cone constant, which is proportional to the difference of the
    // squared radii, is zero.
    const double p[7] = {kP1, 0.1, 0, 0, 1.0, 0.5, -0.5};
    // Covers zero, the code just above the table's highest (23), a large one and negative ones
    // down to one above the smallest int.
    for (const int code : {0, 24, 1000, -1, -2147483647}) EXPECT_EQ(CreateProjectionNoCorrection(code, 0, p, nullptr, &wgs84), nullptr) << code;
    // Parallels symmetric about the equator leave an Albers projection no cone.
    EXPECT_EQ(CreateProjectionNoCorrection(19, 0, p, nullptr, &wgs84), nullptr);
}

// A NaN or infinite coordinate gives a failed point (NaN) in every type,
// whatever the record held before: the longitude setter keeps the previous
// longitude, so an inverse that handed it a NaN returned the previous
// point's longitude beside a valid latitude (Mercator: (NaN, 1000) gave a
// position).
TEST(ProjectionFactory, EveryTypeFailsANonFiniteInput) {
    const CEllipsoid wgs84 = LegacyTest::MakeEllipsoid(LegacyTest::kWgs84);
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    for (const TypeRow& row : TypeTable()) {
        SCOPED_TRACE(row.name);
        const double p[7] = {row.p1, 0.1, 500000.0, 100000.0, 0.9996, row.p6, row.p7};
        const auto projection = CreateProjectionNoCorrection(row.code, 0, p, nullptr, &wgs84);
        ASSERT_NE(projection, nullptr);
        // The point lies 0.01 rad from the origin in latitude and 0.02 rad from the central
        // meridian, so its grid coordinates are not merely the false origin.
        const CGeographicPoint good(row.p1 + 0.01, 0.12, 5.0);
        CProjectedPoint goodGrid(projection.get());
        projection->GeographicToGrid(good, goodGrid);
        // Without a finite result for the good point, the failures expected below would prove
        // nothing.
        ASSERT_TRUE(std::isfinite(goodGrid.Easting()) && std::isfinite(goodGrid.Northing()));
        const double e = goodGrid.Easting(), n = goodGrid.Northing();
        const double grids[][2] = {{kNaN, n}, {e, kNaN}, {kInf, n}, {e, -kInf}, {kNaN, kNaN}};
        for (const auto& g : grids) {
            CGeographicPoint out;
            // Fills the output with a valid position first, so that a coordinate left over from it
            // shows up after the failing call.
            projection->GridToGeographic(goodGrid, out);
            ASSERT_TRUE(std::isfinite(out.Latitude()) && std::isfinite(out.Longitude()));
            CProjectedPoint bad(projection.get());
            SetProjectedPoint(bad, g[0], g[1], 5.0, projection.get());
            projection->GridToGeographic(bad, out);
            // Both must be NaN: a valid latitude beside a failed longitude, or the reverse, does
            // not pass.
            EXPECT_TRUE(std::isnan(out.Latitude()) && std::isnan(out.Longitude()))
                << g[0] << " " << g[1] << ": " << out.Latitude() << " " << out.Longitude();
        }
        // The record takes no infinite longitude: a NaN one stands for it.
        const double geographics[][2] = {{kNaN, 0.12}, {row.p1, kNaN}, {kInf, 0.12}, {-kInf, 0.12}};
        for (const auto& g : geographics) {
            CProjectedPoint out(projection.get());
            // The same priming as for the inverse, here with a valid grid point.
            projection->GeographicToGrid(good, out);
            CGeographicPoint bad(row.p1, 0.12, 5.0);
            // Must come before the setters. The longitude setter ignores a NaN, so the NaN
            // longitude case depends on the failed state set here, while the other cases overwrite
            // it with 0.12.
            bad.SetFailed();
            bad.SetLatitude(g[0]);
            if (!std::isnan(g[1])) bad.SetLongitude(g[1]);
            projection->GeographicToGrid(bad, out);
            // Weaker than the inverse check: one non-finite coordinate is enough, and an infinity
            // counts as well as a NaN.
            EXPECT_FALSE(std::isfinite(out.Easting()) && std::isfinite(out.Northing())) << g[0] << " " << g[1];
        }
    }
}

TEST(ProjectionFactory, TypeSpecificValues) {
    const CEllipsoid wgs84 = LegacyTest::MakeEllipsoid(LegacyTest::kWgs84);
    // Michigan: Init replaces the scale factor.
    const double lambert[7] = {0.76, -1.47, 2e6, 0, 0.5, 0.78, 0.81};
    // The 0.5 passed in differs from the expected factor, so a value merely copied through would
    // fail.
    EXPECT_EQ(CreateProjectionNoCorrection(22, 0, lambert, nullptr, &wgs84)->ScaleFactor(), 1.0000382);

    struct Rectangular {
        double p6, p7;
        int mode;
        double latitude, radius;
    };
    // A non-zero p6 within the range of a latitude gives mode 1 and becomes the reference
    // latitude. Zero gives mode 0, and so does 90.0, which is far out of range in radians and
    // leaves the latitude at 0. A p7 of 0 or -5 gives the radius 6371000, while 6378137 is taken
    // as it is.
    const Rectangular cases[] = {{0.5, 0, 1, 0.5, 6371000.0},  {0, 0, 0, 0, 6371000.0},
                                 {-0.5, 6378137.0, 1, -0.5, 6378137.0}, {90.0, 0, 0, 0, 6371000.0},
                                 {1.2, -5, 1, 1.2, 6371000.0}};
    for (const Rectangular& c : cases) {
        const double p[7] = {0, 0, 0, 0, 1, c.p6, c.p7};
        const auto projection = CreateProjectionNoCorrection(15, 0, p, nullptr, &wgs84);
        // A cast to a reference throws std::bad_cast if the class is another one, which fails the
        // test without a null check.
        const auto& r = dynamic_cast<const ProjRectangular&>(*projection);
        EXPECT_EQ(r.Mode(), c.mode) << c.p6;
        EXPECT_EQ(r.ReferenceLatitude(), c.latitude) << c.p6;
        EXPECT_EQ(r.Radius(), c.radius) << c.p6;
    }

    const double tangent[7] = {0.9, 0.1, 0, 0, 1, 12.5, 0.25};
    const auto plane = CreateProjectionNoCorrection(12, 0, tangent, nullptr, &wgs84);
    EXPECT_EQ(dynamic_cast<const ProjTangent&>(*plane).PlaneHeight(), 12.5);
    EXPECT_EQ(dynamic_cast<const ProjTangent&>(*plane).Orientation(), 0.25);
    // p1 to p5 are copied after the type's own values (Init of some classes
    // moves the false origin; this one keeps them).
    const double tm[7] = {0.3, 0.05, 400000, -100000, 0.9996012717, 0, 0};
    // The comparisons below are exact, so the five values must arrive without any arithmetic on
    // them.
    const auto transverse = CreateProjectionNoCorrection(3, 0, tm, nullptr, &wgs84);
    EXPECT_EQ(transverse->LatitudeOfOrigin(), 0.3);
    EXPECT_EQ(transverse->CentralMeridian(), 0.05);
    EXPECT_EQ(transverse->FalseEasting(), 400000);
    EXPECT_EQ(transverse->FalseNorthing(), -100000);
    EXPECT_EQ(transverse->ScaleFactor(), 0.9996012717);
}

TEST(ProjectionFactory, CorrectionGridOnlyWhenItsFilesExist) {
    LegacyTest::SearchFolders folders;
    LegacyTest::FakeGeo2 geo2(true);
    const CEllipsoid international = LegacyTest::MakeEllipsoid(LegacyTest::kInternational1924);
    // For type 6 the last two values are the standard parallels, about 49.8 and 51.2 degrees. The
    // same array serves the other types below.
    const double p[7] = {1.57, 0.076, 150000, 5400000, 1, 0.8697, 0.8930};
    // Code 157: the grid "BD72LB72"; 158: "RDNAPTRANS".
    EXPECT_EQ(CreateProjection(6, 0, 157, 15, p, nullptr, &international)->GetCorrectionGrid(), nullptr);
    // Written only after the check above, which needs the folder without them. From here on the
    // same call finds its grid.
    WriteCorrectionGrid(folders, "BD72LB72", 15);
    WriteCorrectionGrid(folders, "RDNAPTRANS", 15);

    struct Case {
        const char* what;
        int type, shiftCode, gridType;
        bool attached;
    };
    // Each row that expects no grid lacks one condition. The last two rows share shift code 158:
    // the grid attached to type 1 shows that its files are found, so type 14 goes without because
    // of its type.
    const Case cases[] = {
        {"files found", 6, 157, 15, true},
        {"no grid type", 6, 157, 0, false},
        {"no shift code", 6, 0, 15, false},
        {"unknown shift code", 6, 99999, 15, false},
        {"shift without a file", 6, 53, 15, false},
        {"the RD projection never", 14, 158, 15, false},
        {"another projection", 1, 158, 15, true},
    };
    for (const Case& c : cases) {
        const auto projection = CreateProjection(c.type, 0, c.shiftCode, c.gridType, p, nullptr, &international);
        ASSERT_NE(projection, nullptr) << c.what;
        const EnGrid* grid = projection->GetCorrectionGrid();
        EXPECT_EQ(grid != nullptr, c.attached) << c.what;
        if (grid) { EXPECT_EQ(grid->Type(), c.gridType) << c.what; }
    }

    // From a set-up record: its two correction words; without correction none.
    GeodeticSetup setup{};
    setup.projectionType = 6;
    std::copy(std::begin(p), std::end(p), setup.projection);
    // The first word is the shift code and the second the grid type, the same 157 and 15 that
    // CreateProjection takes as arguments.
    setup.correctionCode = 157;
    setup.correctionCode2 = 15;
    const auto fromSetup = CreateProjectionFromSetup(setup, &international);
    ASSERT_NE(fromSetup, nullptr);
    ASSERT_NE(fromSetup->GetCorrectionGrid(), nullptr);
    EXPECT_EQ(fromSetup->GetCorrectionGrid()->Type(), 15);
    // The files are still in place, so the missing grid comes from the function called.
    EXPECT_EQ(CreateProjectionNoCorrection(6, 0, p, nullptr, &international)->GetCorrectionGrid(), nullptr);

    // Files that exist but do not hold a grid: a grid that corrects nothing.
    LegacyTest::WriteBytes(folders.Resources() + "/Shift/BD72LB72N.bin", {1, 2, 3});
    // Three bytes have just replaced one file of the pair. The grid is still attached, because the
    // files exist, but its type is -1. This has to stay last, as it spoils the grid the cases
    // above rely on.
    const auto unreadable = CreateProjection(6, 0, 157, 15, p, nullptr, &international);
    ASSERT_NE(unreadable->GetCorrectionGrid(), nullptr);
    EXPECT_EQ(unreadable->GetCorrectionGrid()->Type(), -1);
}

TEST(ProjectionFactory, LocalGrids) {
    const CEllipsoid wgs84 = LegacyTest::MakeEllipsoid(LegacyTest::kWgs84);
    const double p[7] = {0, 0.05, 500000, 0, 0.9996, 0, 0};

    // Point and azimuth: the site's group, then the projection's.
    const double azimuth[12] = {1000, 2000, 10, 0.3, 1.0002, 0.9998, 500000, 6000000, 5, 0.1, 1, 1};
    // The second argument, 1001, selects the point and azimuth form and makes the factory read the
    // twelve values as two groups of six.
    const auto pointAndAzimuth = CreateProjectionNoCorrection(1, 1001, p, azimuth, &wgs84);
    const auto* local = dynamic_cast<const CLocalGrid*>(pointAndAzimuth.get());
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->Mode(), CLocalGrid::kPointAndAzimuth);
    EXPECT_STREQ(local->GetName(), "Local Grid (Point and Azimuth)");
    ASSERT_NE(local->GetProjection(), nullptr);
    // The local grid wraps the projection that type code 1 and p would give on their own.
    EXPECT_EQ(ClassOf(*local->GetProjection()), std::type_index(typeid(ProjTM)));
    EXPECT_EQ(local->GetLocalDefinition().e1, 1000);
    EXPECT_EQ(local->GetLocalDefinition().n1, 2000);
    EXPECT_EQ(local->GetGlobalDefinition().n1, 6000000);
    // The projection's azimuth less the site's, the fourth value of each group: 0.1 - 0.3 = -0.2
    // rad.
    EXPECT_NEAR(local->Rotation(), 0.1 - 0.3, 1e-12);
    EXPECT_EQ(local->ScaleHeight(), 1.0);

    // Two common points: 100 m in the site grid, 200 m in the projection's,
    // bearing 90 degrees there and 0 here; the sixth values are not read.
    const double twoPoints[12] = {0, 0, 5, 100, 0, 99, 500000, 6000000, 7, 500000, 6000200, 1234};
    const auto common = CreateProjectionNoCorrection(1, 1002, p, twoPoints, &wgs84);
    const auto* two = dynamic_cast<const CLocalGrid*>(common.get());
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->Mode(), CLocalGrid::kTwoCommonPoints);
    EXPECT_STREQ(two->GetName(), "Local Grid (Two Common Points)");
    // Site distance over projection distance, 100 / 200 = 0.5, the same for both axes.
    EXPECT_NEAR(two->ScaleEasting(), 0.5, 1e-12);
    EXPECT_NEAR(two->ScaleNorthing(), 0.5, 1e-12);
    // Bearing in the projection less bearing in the site grid: 0 - 90 degrees.
    EXPECT_NEAR(two->Rotation(), -std::numbers::pi / 2, 1e-12);
    EXPECT_EQ(two->ScaleHeight(), 1.0);
    // The site's origin maps onto the projection grid's first point.
    double e = 0, n = 0, h = 5;
    // Converts in place: e and n go in as the site's origin (0, 0) and come out as projection
    // coordinates.
    two->GridFromLocal(e, n, h);
    EXPECT_NEAR(e, 500000, 1e-6);
    EXPECT_NEAR(n, 6000000, 1e-6);

    // Any other local grid type: the plain projection.
    const auto plain = CreateProjectionNoCorrection(1, 1003, p, twoPoints, &wgs84);
    EXPECT_EQ(ClassOf(*plain), std::type_index(typeid(ProjTM)));
    // Without the twelve values, type 1002 also falls back to the plain projection. The temporary
    // lives until the end of the full expression, long enough for ClassOf to read its type.
    EXPECT_EQ(ClassOf(*CreateProjectionNoCorrection(1, 1002, p, nullptr, &wgs84)),
              std::type_index(typeid(ProjTM)));
}
