/*
 * Exercises LoadNadconGrid, which selects a grid by definition code and by the axes of the side it
 * is offered for, and the CNadConShift that uses it. A kind-2 grid goes to the shift and takes the
 * place of its Helmert step; a kind-3 grid goes to the ellipsoid and corrects points leaving or
 * reaching it. The fixture provides the definitions, the spheroid table and two grid pairs.
 * Expected coordinates come from calling separately loaded copies of the grids in the order the
 * shift applies them, or from a plain CDatumShift where there is no grid.
 */
#include "legacy_geodesy/shifts/NadconShift.h"

#include "geo2/items/DatumEllipsoid.h"
#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/GeoPoint.h"
#include "legacy_geodesy_base/datum/DatumMatch.h"
#include "legacy_geodesy/shifts/ShiftList.h"
#include "tests/legacy_geodesy/LegacyOracle.h"
#include "tests/legacy_geodesy/support/FakeGeo2.h"
#include "tests/legacy_geodesy/support/NadconFiles.h"
#include "tests/legacy_geodesy/support/SearchFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using LegacyTest::kDeg;
using LegacyTest::ShiftModel;
using Orv::geo2::datum_ellipsoid;

constexpr int kNadconCode = 5101;  // Clarke 1866 to GRS 80, kind 2
constexpr int kHarnCode = 5102;    // GRS 80 datum grid, kind 3
// Its definition names absent.las, which the fixture never writes.
constexpr int kMissingFileCode = 5103;

constexpr double kClarkeA = 6378206.4, kClarkeInvF = 294.9786982138982;
constexpr double kGrsA = 6378137.0, kGrsInvF = 298.257222101;

// Covers lon -100 to -85.5 and lat 30 to 39.5 (29 and 19 steps of 0.5), which takes in the points
// used below. `scale` sets the size of the shifts: about an arc-second or two at 1.0 and a
// hundredth of that at 0.01, so the two grids cannot be mistaken for each other.
LegacyTest::NadconNodes Nodes(double scale) {
    return LegacyTest::NadconNodes(30, 20, -100.0, 0.5, 30.0, 0.5, [scale](double lon, double lat, float& las, float& los) {
        las = float(scale * (1.5 + 0.2 * std::sin(lon) + 0.1 * (lat - 30.0)));
        los = float(scale * (-2.0 + 0.3 * std::cos(lat) - 0.05 * (lon + 100.0)));
    });
}

class NadconShiftTest : public ::testing::Test {
protected:
    NadconShiftTest()
        : geo2(false, {ShiftModel(kNadconCode, 9613, "conus.las", datum_ellipsoid::clarke_1866(),
                                  datum_ellipsoid::grs_1980()),
                       ShiftModel(kHarnCode, 9613, "flhpgn.las", datum_ellipsoid::grs_1980(),
                                  datum_ellipsoid::grs_1980()),
                       ShiftModel(kMissingFileCode, 9613, "absent.las", datum_ellipsoid::clarke_1866(),
                                  datum_ellipsoid::grs_1980())}) {
        std::filesystem::create_directories(folders.Resources() + "/Shift");
        std::filesystem::copy_file(ORV_SHIPPED_SPHEROID_DAT, folders.Resources() + "/Shift/SPHEROID.DAT");
        const std::string nadcon = folders.SharedGeo() + "/NadCon";
        std::filesystem::create_directories(nadcon);
        LegacyTest::WriteNadconPair(nadcon + "/conus", Nodes(1.0));
        LegacyTest::WriteNadconPair(nadcon + "/flhpgn", Nodes(0.01));
        // The list is not a member of the fixture and could carry entries from one test to the
        // next, so it is emptied here and again in the destructor.
        GetShiftList().RemoveAll();
        conus.Load("conus", 2);
        harn.Load("flhpgn", 3);
    }
    // The destructor body runs before the members are destroyed, so the list is emptied while the
    // folders and geo2 still exist.
    ~NadconShiftTest() override { GetShiftList().RemoveAll(); }

    LegacyTest::SearchFolders folders;
    LegacyTest::FakeGeo2 geo2;
    NadconGrid conus;  // the grids as loaded on their own
    NadconGrid harn;
};

// Takes degrees, while the point holds radians. The tests compare GetEllipsoid() by address, so
// the ellipsoid passed in has to outlive the point.
CGeographicPoint Point(const CEllipsoid* e, double latDeg, double lonDeg, double height) {
    CGeographicPoint p(e);
    SetGeographicPoint(p, latDeg * kDeg, lonDeg * kDeg, height);
    return p;
}

// The grid goes forward from the side whose spheroid the definition names
// and backward towards it, also when that side's ellipsoid is not named
// "Clarke 1866" and whichever of `from` and `to` it is.
TEST_F(NadconShiftTest, DirectedByTheSideTheGridWasLoadedFor) {
    const CEllipsoid clarke("Clarke66", kClarkeA, 0.0, kClarkeInvF, 1.0, 1.0);
    const CEllipsoid named("Clarke 1866", kClarkeA, 0.0, kClarkeInvF, 1.0, 1.0);
    const CEllipsoid grs("GRS 1980", kGrsA, 0.0, kGrsInvF, 1.0, 1.0);
    struct Case {
        const char* name;
        const CEllipsoid* clarkeSide;
        bool clarkeIsFrom;
    };
    // Clarke66 and Clarke 1866 have the same axes, so a different outcome between the first and
    // third case would mean that the name had been used for the choice.
    const Case cases[] = {
        {"Clarke66 to GRS 80", &clarke, true},
        {"GRS 80 to Clarke66", &clarke, false},
        {"Clarke 1866 to GRS 80", &named, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNadConShift shift;
        // Prepare gives 0 while the shift has no grid and 1 once one is loaded.
        EXPECT_EQ(shift.Prepare(), 0);
        // Both sides are offered; only the Clarke side's spheroid is the
        // definition's, and the grid loaded for it stays.
        ASSERT_TRUE(LoadNadconGrid(kNadconCode, kClarkeA, kClarkeInvF, &shift, nullptr));
        const NadconGrid* loaded = shift.Grid();
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->Kind(), 2);
        // The result is true although this call loads nothing: it tells that the definition and a
        // spheroid were found, not that a grid was taken.
        ASSERT_TRUE(LoadNadconGrid(kNadconCode, kGrsA, kGrsInvF, &shift, nullptr));
        EXPECT_EQ(shift.Grid(), loaded);
        EXPECT_EQ(shift.Prepare(), 1);
        if (c.clarkeIsFrom)
            shift.SetEllipsoids(c.clarkeSide, &grs);
        else
            shift.SetEllipsoids(&grs, c.clarkeSide);

        const CGeographicPoint start = Point(c.clarkeSide, 34.3, -95.2, 12.5);
        // Starts without an ellipsoid; the conversion sets it to the side opposite the input's.
        CGeographicPoint there(static_cast<const CEllipsoid*>(nullptr));
        // The direction follows the ellipsoid the point is on. With clarkeIsFrom false this runs
        // from `to` to `from`, and the grid is still applied forward.
        shift.GeographicToGeographic(start, there);
        ASSERT_EQ(there.GetEllipsoid(), &grs);
        double lat = start.Latitude(), lon = start.Longitude();
        ASSERT_TRUE(conus.Forward(lat, lon));
        EXPECT_NEAR(there.Latitude(), lat, 1e-15);
        EXPECT_NEAR(there.Longitude(), lon, 1e-15);
        // The grid shifts latitude and longitude only, so the height is carried over and can be
        // compared exactly.
        EXPECT_EQ(there.Height(), 12.5);

        CGeographicPoint back(static_cast<const CEllipsoid*>(nullptr));
        shift.GeographicToGeographic(there, back);
        ASSERT_EQ(back.GetEllipsoid(), c.clarkeSide);
        EXPECT_NEAR(back.Latitude() / kDeg, 34.3, 1e-10);
        EXPECT_NEAR(back.Longitude() / kDeg, -95.2, 1e-10);
        EXPECT_EQ(back.Height(), 12.5);

        // The cartesian forms go through the same grid step.
        CCartesianPoint cartesian(static_cast<const CEllipsoid*>(nullptr));
        // The height now passes through cartesian coordinates and back, so it is compared within a
        // tolerance and not exactly as above.
        shift.GeographicToCartesian(start, cartesian);
        ASSERT_EQ(cartesian.GetEllipsoid(), &grs);
        CGeographicPoint fromCartesian(static_cast<const CEllipsoid*>(nullptr));
        shift.CartesianToGeographic(cartesian, fromCartesian);
        ASSERT_EQ(fromCartesian.GetEllipsoid(), c.clarkeSide);
        EXPECT_NEAR(fromCartesian.Latitude() / kDeg, 34.3, 1e-9);
        EXPECT_NEAR(fromCartesian.Longitude() / kDeg, -95.2, 1e-9);
        EXPECT_NEAR(fromCartesian.Height(), 12.5, 1e-6);
    }
}

TEST_F(NadconShiftTest, DatumEntryAxesInTheirUnit) {
    DatumEntry entry{};
    // The axis is held in units of unitFactor: 6378.2064 * 1000 = 6378206.4, the value the
    // definition's spheroid is matched with.
    entry.semiMajorAxis = kClarkeA / 1000.0;
    entry.unitFactor = 1000.0;
    entry.inverseFlattening = kClarkeInvF;
    CNadConShift shift;
    EXPECT_TRUE(LoadNadconGrid(kNadconCode, entry, &shift));
    ASSERT_NE(shift.Grid(), nullptr);
    CEllipsoid ellipsoid(entry);
    // With both targets offered, a kind-2 grid goes to the shift and the ellipsoid stays without a
    // datum grid.
    EXPECT_TRUE(LoadNadconGrid(kNadconCode, entry, &shift, &ellipsoid));
    EXPECT_EQ(ellipsoid.GetDatumGrid(), nullptr);
    // A kind-2 definition with no shift to load into.
    EXPECT_FALSE(LoadNadconGrid(kNadconCode, entry, &ellipsoid));
}

// Kind 3 belongs to the ellipsoid: every conversion through it removes the
// correction from its points and applies it to points arriving on it.
TEST_F(NadconShiftTest, DatumGridOfEachSideAroundTheShift) {
    CEllipsoid hpgn("GRS 1980", kGrsA, 0.0, kGrsInvF, 1.0, 1.0);
    CEllipsoid wgs("NAD83", kGrsA, 0.0, kGrsInvF, 1.0, 1.0);  // no datum grid
    CEllipsoid clarke("Clarke 1866", kClarkeA, 0.0, kClarkeInvF, 1.0, 1.0);
    // The Clarke axes are not those of this definition's spheroid, so the ellipsoid gets no grid,
    // though the call still returns true.
    EXPECT_TRUE(LoadNadconGrid(kHarnCode, kClarkeA, kClarkeInvF, nullptr, &clarke));
    EXPECT_EQ(clarke.GetDatumGrid(), nullptr);
    ASSERT_TRUE(LoadNadconGrid(kHarnCode, kGrsA, kGrsInvF, nullptr, &hpgn));
    ASSERT_NE(hpgn.GetDatumGrid(), nullptr);
    EXPECT_EQ(hpgn.GetDatumGrid()->Kind(), 3);

    // The Helmert fallback (no kind-2 grid, identity parameters).
    CNadConShift helmert;
    // Both sides have the same axes and the parameters are the identity, so the datum grid of hpgn
    // is all that can move the point. Its correction is about 0.02 arc-second, or 1e-7 radian, far
    // above the tolerance of 1e-13.
    helmert.SetEllipsoids(&hpgn, &wgs);
    const CGeographicPoint p = Point(&hpgn, 36.1, -92.4, 0.0);
    CGeographicPoint out(static_cast<const CEllipsoid*>(nullptr));
    helmert.GeographicToGeographic(p, out);
    ASSERT_EQ(out.GetEllipsoid(), &wgs);
    double lat = p.Latitude(), lon = p.Longitude();
    ASSERT_TRUE(harn.Backward(lat, lon));
    EXPECT_NEAR(out.Latitude(), lat, 1e-13);
    EXPECT_NEAR(out.Longitude(), lon, 1e-13);
    CGeographicPoint back(static_cast<const CEllipsoid*>(nullptr));
    // wgs has no correction to remove, so the way back applies that of hpgn alone and ends at the
    // start.
    helmert.GeographicToGeographic(out, back);
    EXPECT_NEAR(back.Latitude(), p.Latitude(), 1e-13);
    EXPECT_NEAR(back.Longitude(), p.Longitude(), 1e-13);

    // The NADCON grid step between the corrections of its sides.
    CNadConShift shift;
    ASSERT_TRUE(LoadNadconGrid(kNadconCode, kClarkeA, kClarkeInvF, &shift, nullptr));
    shift.SetEllipsoids(&clarke, &hpgn);
    const CGeographicPoint c = Point(&clarke, 36.1, -92.4, 3.0);
    shift.GeographicToGeographic(c, out);
    ASSERT_EQ(out.GetEllipsoid(), &hpgn);
    lat = c.Latitude();
    lon = c.Longitude();
    // The order matters: the NADCON step comes first, and the grid of hpgn then corrects the point
    // arriving on it. clarke has no datum grid, so nothing is removed before the NADCON step.
    ASSERT_TRUE(conus.Forward(lat, lon));
    ASSERT_TRUE(harn.Forward(lat, lon));
    EXPECT_NEAR(out.Latitude(), lat, 1e-15);
    EXPECT_NEAR(out.Longitude(), lon, 1e-15);
    // The way back undoes the two in the opposite order, first the correction of hpgn and then the
    // NADCON step.
    shift.GeographicToGeographic(out, back);
    EXPECT_NEAR(back.Latitude(), c.Latitude(), 1e-11);
    EXPECT_NEAR(back.Longitude(), c.Longitude(), 1e-11);
    EXPECT_EQ(back.Height(), 3.0);
}

// Without a grid the shift is the Helmert of its parameters.
TEST_F(NadconShiftTest, WithoutAGridTheHelmertApplies) {
    const CEllipsoid clarke("Clarke 1866", kClarkeA, 0.0, kClarkeInvF, 1.0, 1.0);
    const CEllipsoid grs("GRS 1980", kGrsA, 0.0, kGrsInvF, 1.0, 1.0);
    struct Case {
        const char* name;
        int code;
        double a, invF;
        bool found;
    };
    // `found` is the expected result of LoadNadconGrid. It is true for the missing files because
    // the definition and its spheroid are known, but the grid left in the shift is then of kind
    // -1.
    const Case cases[] = {
        {"no definition", 4242, kClarkeA, kClarkeInvF, false},
        {"no spheroid of the axes", kNadconCode, 6400000.0, 300.0, false},
        {"the grid files missing", kMissingFileCode, kClarkeA, kClarkeInvF, true},
    };
    // A plain shift with the same ellipsoids and translation is the yardstick for the cases that
    // end without a grid.
    CDatumShift reference;
    reference.SetEllipsoids(&clarke, &grs);
    reference.SetTranslation(-8.0, 160.0, 176.0);
    const CGeographicPoint p = Point(&clarke, 35.0, -97.0, 20.0);
    CGeographicPoint expected(static_cast<const CEllipsoid*>(nullptr));
    reference.GeographicToGeographic(p, expected);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNadConShift shift;
        EXPECT_EQ(LoadNadconGrid(c.code, c.a, c.invF, &shift, nullptr), c.found);
        shift.SetEllipsoids(&clarke, &grs);
        // Set in all three cases, but not applied in the last: a grid that is attached takes the
        // place of the Helmert even when it can shift nothing.
        shift.SetTranslation(-8.0, 160.0, 176.0);
        CGeographicPoint out(static_cast<const CEllipsoid*>(nullptr));
        shift.GeographicToGeographic(p, out);
        if (shift.Grid() != nullptr) {
            // An unusable grid relabels the point and leaves it where it was.
            EXPECT_EQ(shift.Grid()->Kind(), -1);
            EXPECT_EQ(out.GetEllipsoid(), &grs);
            EXPECT_EQ(out.Latitude(), p.Latitude());
            EXPECT_EQ(out.Longitude(), p.Longitude());
            continue;
        }
        ASSERT_EQ(out.GetEllipsoid(), &grs);
        // Compared exactly, because without a grid the result must be that of the plain shift and
        // not just close to it.
        EXPECT_EQ(out.Latitude(), expected.Latitude());
        EXPECT_EQ(out.Longitude(), expected.Longitude());
        EXPECT_EQ(out.Height(), expected.Height());
    }
}

}  // namespace
