#include "legacy_geodesy/shifts/BritishIrishShifts.h"

#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/GeoPoint.h"
#include "legacy_geodesy/GeodeticSetup.h"
#include "legacy_geodesy/projections/Projection.h"
#include "legacy_geodesy/shifts/EnGrid.h"
#include "legacy_geodesy/trafo/DatumTrafo.h"
#include "project/header/HdrList.h"
#include "platform/units/UnitLibrary.h"
#include "tests/legacy_geodesy/LegacyOracle.h"
#include "tests/legacy_geodesy/shifts/DatumShiftSupport.h"
#include "tests/legacy_geodesy/support/EnGridFiles.h"
#include "tests/legacy_geodesy/support/SearchFolders.h"
#include "tests/project/header/HdrRecordBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace british_irish_test {

using LegacyTest::EnGridHeader;
using LegacyTest::EnGridNodes;
using LegacyTest::kDeg;
using LegacyTest::Number;
using ShiftTest::GeoSample;

constexpr double kArcSecondsPerRadian = 180.0 / 3.14159265358979323846 * 3600.0;

CEllipsoid Grs80() { return CEllipsoid("GRS 80", 6378137.0, 0.0, 298.257222101, 1.0, 1.0); }
CEllipsoid Airy1830() { return CEllipsoid("Airy 1830", 6377563.396, 0.0, 299.3249646, 1.0, 1.0); }
CEllipsoid Airy1849() { return CEllipsoid("Airy Modified 1849", 6377340.189, 0.0, 299.3249646, 1.0, 1.0); }

CGeographicPoint Geographic(const CEllipsoid* e, double latitude, double longitude, double height) {
    CGeographicPoint p(e);
    SetGeographicPoint(p, latitude, longitude, height);
    return p;
}

// ------------------------------------------------------------------ OSTN

// 41 x 51 nodes of 5 km over the Midlands and the North of England, with
// corrections of the size OSTN gives (easting about +95 m, northing -75 m).
constexpr EnGridHeader kHeader{300'000.0f, 500'000.0f, 5'000.0f, 200'000.0f, 450'000.0f, 5'000.0f};

EnGridNodes Nodes() {
    return EnGridNodes(kHeader, [](double e, double n, float& de, float& dn) {
        de = static_cast<float>(95.0 + 2e-5 * (e - 400'000.0) - 1e-5 * (n - 300'000.0) + 1.5 * std::sin(n / 40'000.0));
        dn = static_cast<float>(-75.0 - 1e-5 * (e - 400'000.0) + 3e-5 * (n - 300'000.0) + std::cos(e / 30'000.0));
    });
}

// The National Grid in the set-up, or UTM zone 30.
GeodeticSetup ProjectSetup(bool utm) {
    GeodeticSetup setup;
    ZeroGeodeticSetup(setup);
    if (utm) {
        setup.projectionType = 1;
        const double p[7] = {0.0, -3.0 * kDeg, 500000.0, 0.0, 0.9996, 0.0, 0.0};
        std::copy(p, p + 7, setup.projection);
    } else {
        setup.projectionType = 3;
        const double p[7] = {49.0 * kDeg, -2.0 * kDeg, 400000.0, -100000.0, 0.9996012717, 0.0, 0.0};
        std::copy(p, p + 7, setup.projection);
    }
    return setup;
}

class OstnShift : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = folders_.Resources() + "/Shift";
        std::filesystem::create_directories(folder_);
    }
    // A pair in the row layout of grid types 6 and 16 under the names the
    // shift codes select.
    void WritePair(const char* east, const char* north) {
        LegacyTest::WriteBytes(folder_ + "/" + east, LegacyTest::EnGridFileBytes(nodes_, nodes_.east, true));
        LegacyTest::WriteBytes(folder_ + "/" + north, LegacyTest::EnGridFileBytes(nodes_, nodes_.north, true));
    }
    void WriteBoth() {
        WritePair("OSTN02E.BIN", "OSTN02N.BIN");
        WritePair("OSTN15E.BIN", "OSTN15N.BIN");
    }
    // The factory's steps, from the GRS 80 side to the Airy side.
    struct Made {
        COSTNShift shift;
        int accepted = 0, initialised = 0, prepared = 0;
    };
    void Make(Made& m, int code, const GeodeticSetup& setup) {
        m.shift.SetEllipsoids(&grs_, &airy_);
        m.accepted = m.shift.AcceptDatumCode(code);
        m.initialised = m.shift.InitFromSetup(&setup);
        m.prepared = m.shift.Prepare();
    }

    LegacyTest::SearchFolders folders_;
    std::string folder_;
    EnGridNodes nodes_ = Nodes();
    CEllipsoid grs_ = Grs80();
    CEllipsoid airy_ = Airy1830();
};

std::vector<GeoSample> OstnSamples() { return ShiftTest::GeoSamples(154, 300, 52.0, 53.8, -2.8, -0.7); }

struct GridSample {
    double e, n, h;
};

std::vector<GridSample> CctGrid(const std::string& definition, const std::vector<GeoSample>& points) {
    std::string input;
    for (const GeoSample& p : points)
        input += Number(p.longitude / kDeg) + " " + Number(p.latitude / kDeg) + " " + Number(p.height) + " 0\n";
    std::vector<GridSample> out;
    for (const auto& row : OrvTest::RunToolOnLines("PROJ_NETWORK=OFF cct -d 9 " + definition, input)) {
        if (row.size() < 3) return {};
        out.push_back({row[0], row[1], row[2]});
    }
    return out;
}

// One vgridshift run of a GTX grid over pseudo-degrees: the value at each point.
std::vector<double> CctGridValues(const std::string& gtx, const std::vector<GridSample>& points) {
    std::string input;
    for (const GridSample& p : points)
        input += Number(p.e / LegacyTest::kPseudoDegree) + " " + Number(p.n / LegacyTest::kPseudoDegree) + " 0 0\n";
    std::vector<double> out;
    for (const auto& row :
         OrvTest::RunToolOnLines("PROJ_NETWORK=OFF cct -d 12 +proj=vgridshift +grids=" + gtx + " +multiplier=1", input)) {
        if (row.size() < 3) return {};
        out.push_back(row[2]);
    }
    return out;
}

std::vector<GeoSample> CctInverse(const std::string& definition, const std::vector<GridSample>& points) {
    std::string input;
    for (const GridSample& p : points) input += Number(p.e) + " " + Number(p.n) + " " + Number(p.h) + " 0\n";
    std::vector<GeoSample> out;
    for (const auto& row : OrvTest::RunToolOnLines("PROJ_NETWORK=OFF cct -d 12 " + definition, input)) {
        if (row.size() < 3) return {};
        out.push_back({row[1] * kDeg, row[0] * kDeg, row[2]});
    }
    return out;
}

const char* const kNationalGrid = "+lat_0=49 +lon_0=-2 +k_0=0.9996012717 +x_0=400000 +y_0=-100000";

}  // namespace british_irish_test

using namespace british_irish_test;

// ETRS89 to OSGB36 against PROJ: tmerc on GRS 80, the same nodes as GTX
// grids through vgridshift, tmerc inverse on Airy 1830; both grid types, the
// National Grid and a UTM set-up (the shift always works on the National
// Grid), and back again.
TEST_F(OstnShift, AgreesWithProjBothWaysWhateverTheProjectProjects) {
    if (!LegacyTest::RequireTool("cct", "proj-bin")) return;
    WriteBoth();
    LegacyTest::WriteGtx(folder_ + "/east.gtx", nodes_, nodes_.east, static_cast<float>(kEnGridNullValue));
    LegacyTest::WriteGtx(folder_ + "/north.gtx", nodes_, nodes_.north, static_cast<float>(kEnGridNullValue));

    const std::vector<GeoSample> samples = OstnSamples();
    const std::vector<GridSample> tm = CctGrid(std::string("+proj=tmerc +ellps=GRS80 ") + kNationalGrid, samples);
    ASSERT_EQ(tm.size(), samples.size());
    std::vector<GridSample> grid = tm;
    const std::vector<double> de = CctGridValues(folder_ + "/east.gtx", grid);
    const std::vector<double> dn = CctGridValues(folder_ + "/north.gtx", grid);
    ASSERT_EQ(de.size(), samples.size());
    ASSERT_EQ(dn.size(), samples.size());
    for (std::size_t i = 0; i < grid.size(); ++i) {
        grid[i].e += de[i];
        grid[i].n += dn[i];
    }
    const std::vector<GeoSample> osgb = CctInverse(std::string("+proj=tmerc +inv +ellps=airy ") + kNationalGrid, grid);
    ASSERT_EQ(osgb.size(), samples.size());

    const GeodeticSetup national = ProjectSetup(false);
    const GeodeticSetup utm = ProjectSetup(true);
    struct Case {
        int code;
        const GeodeticSetup* setup;
        int type;
    } cases[] = {{53, &national, 6}, {7708, &national, 16}, {1039, &utm, 6}, {55, &utm, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + (c.setup == &utm ? " in UTM 30" : " on the National Grid"));
        Made m;
        Make(m, c.code, *c.setup);
        ASSERT_EQ(m.accepted, 1);
        ASSERT_EQ(m.initialised, 1);
        ASSERT_EQ(m.prepared, 1);
        ASSERT_NE(m.shift.Grid(), nullptr);
        EXPECT_EQ(m.shift.Grid()->Type(), c.type);
        EXPECT_EQ(m.shift.Domain(), 2);
        double worstGrid = 0.0, worstProjection = 0.0, worstForward = 0.0, worstBack = 0.0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const CGeographicPoint etrs = Geographic(&grs_, samples[i].latitude, samples[i].longitude, samples[i].height);
            CProjectedPoint projected(&grs_);
            m.shift.GeographicToGrid(etrs, projected);
            EXPECT_EQ(projected.GetEllipsoid(), &airy_);
            // The correction the shift adds to its own projection's grid
            // position, and that position against PROJ's tmerc.
            CProjectedPoint plain(&grs_);
            m.shift.EtrsProjection()->GeographicToGrid(etrs, plain);
            worstGrid = LegacyTest::Worse(worstGrid, std::hypot(projected.Easting() - plain.Easting() - de[i],
                                                                projected.Northing() - plain.Northing() - dn[i]));
            worstProjection = LegacyTest::Worse(
                worstProjection, std::hypot(plain.Easting() - tm[i].e, plain.Northing() - tm[i].n));
            CGeographicPoint out(&grs_);
            m.shift.GeographicToGeographic(etrs, out);
            ASSERT_EQ(out.GetEllipsoid(), &airy_);
            EXPECT_EQ(out.Height(), samples[i].height);
            worstForward = LegacyTest::Worse(
                worstForward, std::max(std::fabs(out.Latitude() - osgb[i].latitude),
                                       std::fabs(out.Longitude() - osgb[i].longitude)));
            // Back from PROJ's OSGB36 point.
            const CGeographicPoint airyPoint = Geographic(&airy_, osgb[i].latitude, osgb[i].longitude, osgb[i].height);
            CGeographicPoint back(&airy_);
            m.shift.GeographicToGeographic(airyPoint, back);
            ASSERT_EQ(back.GetEllipsoid(), &grs_);
            worstBack = LegacyTest::Worse(worstBack, std::max(std::fabs(back.Latitude() - samples[i].latitude),
                                                              std::fabs(back.Longitude() - samples[i].longitude)));
        }
        EXPECT_LT(worstGrid, 1e-6);
        // The legacy Transverse Mercator's own agreement with tmerc.
        EXPECT_LT(worstProjection, 0.08e-3);
        EXPECT_LT(worstForward, 2e-11);
        // The grid's inverse stops within a millimetre of the target.
        EXPECT_LT(worstBack, 1.6e-10);
        std::printf("OSTN code %d: %zu points from PROJ: correction %.3g m, projection %.3g m, forward %.3g rad, "
                    "back %.3g rad\n",
                    c.code, samples.size(), worstGrid, worstProjection, worstForward, worstBack);
    }
}

// Points outside the grid and on the cells around a node without data have
// no correction: the shift refuses them and leaves the out record alone
// (they were relabelled to the other datum with their uncorrected
// coordinates, 100 m off). Which points lie outside the grid is PROJ's
// answer: vgridshift over the same nodes as a GTX grid fails for them. A
// fixed-seed sample over twice the grid's area, with points put on the
// cells around the no-data node; both directions.
TEST_F(OstnShift, RefusesPointsOutsideTheGridAndAroundANodeWithoutData) {
    if (!LegacyTest::RequireTool("cct", "proj-bin")) return;
    // The node at (400 km, 325 km) without data in the east file.
    const EnGridHeader& h = nodes_.header;
    const std::int64_t column = std::llround((400'000.0 - h.minE) / h.dE), row = std::llround((325'000.0 - h.minN) / h.dN);
    nodes_.east[nodes_.At(column, row)] = static_cast<float>(kEnGridNullValue);
    WriteBoth();
    LegacyTest::WriteGtx(folder_ + "/east.gtx", nodes_, nodes_.east, static_cast<float>(kEnGridNullValue));
    Made m;
    Make(m, 55, ProjectSetup(false));
    ASSERT_EQ(m.initialised, 1);
    ASSERT_EQ(m.prepared, 1);

    std::vector<GeoSample> samples = ShiftTest::GeoSamples(178, 400, 50.9, 54.7, -4.6, 0.6);
    std::mt19937 random(1780);
    std::uniform_real_distribution<double> nearNode(-4'900.0, 4'900.0);
    for (int i = 0; i < 40; ++i) {
        CProjectedPoint grid(&grs_);
        SetProjectedPoint(grid, 400'000.0 + nearNode(random), 325'000.0 + nearNode(random), 50.0, m.shift.EtrsProjection());
        CGeographicPoint g(&grs_);
        m.shift.EtrsProjection()->GridToGeographic(grid, g);
        samples.push_back({g.Latitude(), g.Longitude(), 50.0});
    }
    const std::vector<GridSample> tm = CctGrid(std::string("+proj=tmerc +ellps=GRS80 ") + kNationalGrid, samples);
    ASSERT_EQ(tm.size(), samples.size());
    // vgridshift's failures as NaN rows.
    std::string input;
    for (const GridSample& p : tm)
        input += Number(p.e / LegacyTest::kPseudoDegree) + " " + Number(p.n / LegacyTest::kPseudoDegree) + " 0 0\n";
    const auto shifted = OrvTest::RunToolOnLines(
        "(PROJ_NETWORK=OFF cct -d 12 +proj=vgridshift +grids=" + folder_ +
            "/east.gtx +multiplier=1 | sed -e 's/^#.*/nan nan nan nan/' -e '/^ (/d')",
        input);
    ASSERT_EQ(shifted.size(), samples.size());

    int outside = 0, aroundNoData = 0, corrected = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const bool projRefuses = std::isnan(shifted[i][2]);
        const bool nearNoData = std::fabs(tm[i].e - 400'000.0) < 5'000.0 && std::fabs(tm[i].n - 325'000.0) < 5'000.0;
        const CGeographicPoint etrs = Geographic(&grs_, samples[i].latitude, samples[i].longitude, samples[i].height);
        CGeographicPoint out = Geographic(nullptr, 0.25, 0.5, 7.0);
        m.shift.GeographicToGeographic(etrs, out);
        const bool refused = out.GetEllipsoid() == nullptr;
        SCOPED_TRACE(Number(tm[i].e) + " " + Number(tm[i].n));
        EXPECT_EQ(refused, projRefuses || nearNoData);
        if (refused) {
            EXPECT_EQ(out.Latitude(), 0.25);
            EXPECT_EQ(out.Height(), 7.0);
            CProjectedPoint grid(&grs_);
            m.shift.GeographicToGrid(etrs, grid);
            EXPECT_TRUE(std::isnan(grid.Easting()) && std::isnan(grid.Northing()));
        }
        // The way back: a point well outside the grid, or on the cells around
        // the node, is refused on the Airy side too.
        const bool wellOutside = tm[i].e < h.minE - 1'000.0 || tm[i].e > h.maxE + 1'000.0 ||
                                 tm[i].n < h.minN - 1'000.0 || tm[i].n > h.maxN + 1'000.0;
        const bool wellAround = std::fabs(tm[i].e - 400'000.0) < 4'000.0 && std::fabs(tm[i].n - 325'000.0) < 4'000.0;
        if (wellOutside || wellAround) {
            const CGeographicPoint airyPoint = Geographic(&airy_, samples[i].latitude, samples[i].longitude, 0.0);
            CGeographicPoint back = Geographic(nullptr, 0.25, 0.5, 7.0);
            m.shift.GeographicToGeographic(airyPoint, back);
            EXPECT_EQ(back.GetEllipsoid(), nullptr);
            CCartesianPoint cartesian(&airy_);
            airy_.GeographicToCartesian(airyPoint, cartesian);
            CCartesianPoint backCartesian(static_cast<const CEllipsoid*>(nullptr));
            m.shift.CartesianToCartesian(cartesian, backCartesian);
            EXPECT_EQ(backCartesian.GetEllipsoid(), nullptr);
        }
        outside += projRefuses ? 1 : 0;
        aroundNoData += nearNoData && !projRefuses ? 1 : 0;
        corrected += refused ? 0 : 1;
    }
    // The sample holds all three kinds.
    EXPECT_GT(outside, 50);
    EXPECT_GT(aroundNoData, 20);
    EXPECT_GT(corrected, 50);
    std::printf("OSTN refusals: %d outside the grid (PROJ), %d around the node without data, %d corrected\n", outside,
                aroundNoData, corrected);
}

// The datum transformation of a project on the National Grid with the
// OSTN15 shift: a point the grid corrects is done, one outside it is not
// done and left as it came, also right after a done one (it was converted
// with the other datum's label and reported done).
TEST_F(OstnShift, DatumTransformationReportsARefusedPointNotDone) {
    WriteBoth();
    CHdrList project;
    DatumEllipsoidRecord(1, "OSGB36", "Airy 1830", 6377563.396, 299.3249646).AddTo(project);
    DatumEllipsoidRecord(2, "ETRS89", "GRS 1980", 6378137.0, 298.257222101).AddTo(project);
    ProjectionRecord(3, "British National Grid").AddTo(project);
    HdrRecord tm(17);
    DmsAt(tm, 4, 49, 0, 0.0F, 'N');
    DmsAt(tm, 20, 2, 0, 0.0F, 'W');
    tm.Double(48, 400000.0).Double(40, -100000.0).Double(56, 0.9996012717).AddTo(project);
    const double zero[3] = {0.0, 0.0, 0.0};
    DatumShiftParameters(206, 2, 1, zero, zero, 0.0, 55).AddTo(project);
    CDatumTrafo trafo(&project, nullptr, 0, 1, 0);
    ASSERT_EQ(trafo.GetSideState(), 2);
    ASSERT_NE(dynamic_cast<const COSTNShift*>(trafo.Shift()), nullptr);
    struct Case {
        double lat, lon;  // ETRS89, degrees
        bool inside;
    } cases[] = {{52.6, -1.5, true}, {50.2, -5.0, false}, {53.0, -1.2, true}, {55.5, -1.5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Number(c.lat) + " " + Number(c.lon));
        for (const int to : {0, 1, 2}) {
            double point[3] = {c.lat, c.lon, 50.0};
            trafo.Convert(point, 0, to, 1, 0, 0);
            EXPECT_EQ(trafo.LastConversionDone(), c.inside) << to;
            if (!c.inside) {
                EXPECT_EQ(point[0], c.lat);
                EXPECT_EQ(point[1], c.lon);
            }
        }
        // And the way back from the uncorrected grid position.
        double grid[3] = {c.lat, c.lon, 50.0};
        trafo.Convert(grid, 0, 1, 0, 0, 0);
        ASSERT_TRUE(trafo.LastConversionDone());
        const double given[3] = {grid[0], grid[1], grid[2]};
        trafo.Convert(grid, 1, 0, 0, 1, 0);
        EXPECT_EQ(trafo.LastConversionDone(), c.inside);
        if (!c.inside) {
            EXPECT_EQ(grid[0], given[0]);
        }
    }
}

// The project's projection does not enter: a UTM set-up gives results equal
// to the National Grid set-up's, bit for bit, in all four operations.
TEST_F(OstnShift, UtmProjectGivesTheNationalGridResults) {
    WriteBoth();
    Made onGrid, onUtm;
    Make(onGrid, 55, ProjectSetup(false));
    Make(onUtm, 55, ProjectSetup(true));
    ASSERT_EQ(onUtm.initialised, 1);
    for (const CProjection* p : {onUtm.shift.GridProjection(), onUtm.shift.EtrsProjection()}) {
        ASSERT_NE(p, nullptr);
        EXPECT_DOUBLE_EQ(p->LatitudeOfOrigin(), 49.0 * kDeg);
        EXPECT_DOUBLE_EQ(p->CentralMeridian(), -2.0 * kDeg);
        EXPECT_EQ(p->FalseEasting(), 400000.0);
        EXPECT_EQ(p->FalseNorthing(), -100000.0);
        EXPECT_EQ(p->ScaleFactor(), 0.9996012717);
    }
    EXPECT_EQ(onUtm.shift.GridProjection()->GetEllipsoid(), &airy_);
    EXPECT_EQ(onUtm.shift.EtrsProjection()->GetEllipsoid(), &grs_);
    for (const GeoSample& s : OstnSamples()) {
        for (const CEllipsoid* side : {&grs_, &airy_}) {
            const CGeographicPoint in = Geographic(side, s.latitude, s.longitude, s.height);
            CGeographicPoint a(side), b(side);
            onGrid.shift.GeographicToGeographic(in, a);
            onUtm.shift.GeographicToGeographic(in, b);
            EXPECT_EQ(a.Latitude(), b.Latitude());
            EXPECT_EQ(a.Longitude(), b.Longitude());
            EXPECT_NE(a.Latitude(), in.Latitude());
            // The cartesian operations wrap the same geographic core.
            CCartesianPoint c(side);
            onUtm.shift.GeographicToCartesian(in, c);
            CCartesianPoint expected(b.GetEllipsoid());
            b.GetEllipsoid()->GeographicToCartesian(b, expected);
            EXPECT_EQ(c.GetEllipsoid(), b.GetEllipsoid());
            EXPECT_NEAR(ShiftTest::Distance(ShiftTest::XyzOf(c), ShiftTest::XyzOf(expected)), 0.0, 1e-6);
        }
    }
}

// The National Grid's false origin is in the project's length unit.
TEST_F(OstnShift, NationalGridInTheProjectUnit) {
    WriteBoth();
    struct Reset {
        ~Reset() { Orv::Platform::Units::ResetUnitLibrary(); }
    } reset;
    Orv::Platform::Units::SetUnit("Feet", 0.3048, 1);
    CEllipsoid grsFeet("GRS 80", 6378137.0, 0.0, 298.257222101, 1.0, 0.0);
    CEllipsoid airyFeet("Airy 1830", 6377563.396, 0.0, 299.3249646, 1.0, 0.0);
    COSTNShift shift;
    shift.SetEllipsoids(&grsFeet, &airyFeet);
    shift.AcceptDatumCode(55);
    const GeodeticSetup setup = ProjectSetup(false);
    ASSERT_EQ(shift.InitFromSetup(&setup), 1);
    for (const CProjection* p : {shift.GridProjection(), shift.EtrsProjection()}) {
        EXPECT_DOUBLE_EQ(p->FalseEasting(), 400000.0 / 0.3048);
        EXPECT_DOUBLE_EQ(p->FalseNorthing(), -100000.0 / 0.3048);
    }
}

// Which grid a code opens, and what a shift without its grid does: the
// coordinates stay and the point is only relabelled; a point on neither side
// is left alone.
TEST_F(OstnShift, CodesOpenTheirGridsAndWithoutOneOnlyRelabel) {
    WritePair("OSTN15E.BIN", "OSTN15N.BIN");
    struct Case {
        int code;
        int accepted;
        int mode;
        const char* east;
        const char* north;
        bool grid;
    } cases[] = {
        {7708, 1, 2, "OSTN15E.BIN", "OSTN15N.BIN", true}, {55, 1, 2, "OSTN15E.BIN", "OSTN15N.BIN", true},
        {53, 1, 1, "OSTN02E.BIN", "OSTN02N.BIN", false},   // its files are missing
        {1039, 1, 1, "OSTN02E.BIN", "OSTN02N.BIN", false}, {54, 0, 0, "", "", false},
        {0, 0, 0, "", "", false},
    };
    const GeoSample s{52.6 * kDeg, -1.5 * kDeg, 120.0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Made m;
        Make(m, c.code, ProjectSetup(false));
        EXPECT_EQ(m.accepted, c.accepted);
        EXPECT_EQ(m.shift.Mode(), c.mode);
        EXPECT_EQ(m.shift.EastFile(), c.east);
        EXPECT_EQ(m.shift.NorthFile(), c.north);
        EXPECT_EQ(m.shift.Grid() != nullptr, c.grid);
        EXPECT_EQ(m.initialised, c.grid ? 1 : 0);
        EXPECT_EQ(m.prepared, 1);
        for (const CEllipsoid* side : {&grs_, &airy_}) {
            CGeographicPoint in = Geographic(side, s.latitude, s.longitude, s.height);
            in.SetName("P1");
            CGeographicPoint out(static_cast<const CEllipsoid*>(nullptr));
            m.shift.GeographicToGeographic(in, out);
            EXPECT_EQ(out.GetEllipsoid(), side == &grs_ ? &airy_ : &grs_);
            EXPECT_STREQ(out.GetName(), "P1");
            if (c.grid) {
                EXPECT_GT(std::fabs(out.Latitude() - in.Latitude()), 1e-7);
            } else {
                EXPECT_EQ(out.Latitude(), in.Latitude());
                EXPECT_EQ(out.Longitude(), in.Longitude());
                EXPECT_EQ(out.Height(), in.Height());
            }
        }
        const CEllipsoid stranger = Grs80();
        const CGeographicPoint in = Geographic(&stranger, s.latitude, s.longitude, s.height);
        CGeographicPoint out = Geographic(nullptr, 0.1, 0.2, 3.0);
        m.shift.GeographicToGeographic(in, out);
        EXPECT_EQ(out.GetEllipsoid(), nullptr);
        EXPECT_EQ(out.Latitude(), 0.1);
    }
}

// Sides that are not Airy 1830 and GRS 80 give no projections: unchanged
// coordinates, relabelled; cartesian inputs the same.
TEST_F(OstnShift, UnrecognisedSidesOnlyRelabel) {
    WriteBoth();
    const CEllipsoid wgs = LegacyTest::MakeEllipsoid(LegacyTest::kWgs84);
    COSTNShift shift;
    shift.SetEllipsoids(&wgs, &airy_);
    shift.AcceptDatumCode(55);
    const GeodeticSetup setup = ProjectSetup(false);
    EXPECT_EQ(shift.InitFromSetup(&setup), 0);
    EXPECT_EQ(shift.EtrsProjection(), nullptr);
    EXPECT_NE(shift.Grid(), nullptr);
    EXPECT_EQ(shift.Prepare(), 0);
    const CGeographicPoint in = Geographic(&wgs, 52.6 * kDeg, -1.5 * kDeg, 120.0);
    CCartesianPoint cartesian(&wgs);
    wgs.GeographicToCartesian(in, cartesian);
    CCartesianPoint out(static_cast<const CEllipsoid*>(nullptr));
    shift.CartesianToCartesian(cartesian, out);
    EXPECT_EQ(out.GetEllipsoid(), &airy_);
    EXPECT_EQ(out.X(), cartesian.X());
    EXPECT_EQ(out.Y(), cartesian.Y());
    EXPECT_EQ(out.Z(), cartesian.Z());
    CGeographicPoint geographic(static_cast<const CEllipsoid*>(nullptr));
    shift.CartesianToGeographic(cartesian, geographic);
    EXPECT_EQ(geographic.GetEllipsoid(), &airy_);
    EXPECT_NEAR(geographic.Latitude(), in.Latitude(), 1e-15);
    EXPECT_NEAR(geographic.Longitude(), in.Longitude(), 1e-15);
}

// ------------------------------------------------------ Irish polynomial

namespace british_irish_test {

// The tables as written, each coefficient a cubic in V.
double Cubic(double a, double b, double c, double d, double v) { return a + b * v + c * v * v + d * v * v * v; }

// The polynomial's increments in arc-seconds at (degrees) inside the box.
void Tables(double latitude, double longitude, double& dPhi, double& dLambda) {
    const double u = 0.1 * (latitude - 53.5);
    const double v = 0.1 * (longitude + 7.7);
    const double c0 = Cubic(0.763, 0.123, 0.183, -0.374, v);
    const double c1 = Cubic(-4.487, -0.515, 0.414, 13.11, v);
    const double c2 = Cubic(0.215, -0.57, 5.703, 113.743, v);
    const double c3 = Cubic(-0.265, 2.852, -61.678, -265.898, v);
    const double d0 = Cubic(-2.81, -4.68, 0.17, 2.163, v);
    const double d1 = Cubic(-0.341, -0.119, 3.913, 18.867, v);
    const double d2 = Cubic(1.196, 4.877, -27.795, -284.294, v);
    const double d3 = Cubic(-0.887, -46.666, -95.377, -853.95, v);
    dPhi = c0 + u * (c1 + u * (c2 + u * c3));
    dLambda = d0 + u * (d1 + u * (d2 + u * d3));
}

// Increments of the shift object in arc-seconds, from the Airy 1849 side.
struct Increment {
    double dPhi, dLambda;
};

}  // namespace british_irish_test

class IrishShift : public ::testing::Test {
protected:
    void SetUp() override { Prepare(shift_); }
    void Prepare(COSIOSNIShift& s) {
        s.SetEllipsoids(&airy_, &grs_);
        s.AcceptDatumCode(0);
        prepared_ = s.Prepare();
    }
    Increment Forward(double latDeg, double lonDeg) {
        const CGeographicPoint in = Geographic(&airy_, latDeg * kDeg, lonDeg * kDeg, 55.0);
        CGeographicPoint out(static_cast<const CEllipsoid*>(nullptr));
        shift_.GeographicToGeographic(in, out);
        EXPECT_EQ(out.GetEllipsoid(), &grs_);
        return {(out.Latitude() - in.Latitude()) * kArcSecondsPerRadian,
                (out.Longitude() - in.Longitude()) * kArcSecondsPerRadian};
    }

    CEllipsoid airy_ = Airy1849();
    CEllipsoid grs_ = Grs80();
    COSIOSNIShift shift_;
    int prepared_ = 0;
};

// At the polynomial's centre the increments are its constant terms; outside
// its box the polynomial takes the values at the nearest edge (the shift
// refuses such points: RefusesPointsOutsideThePolynomialArea).
TEST_F(IrishShift, CentreAndClampedEdges) {
    EXPECT_EQ(prepared_, 1);
    EXPECT_EQ(shift_.Mode(), 0);
    EXPECT_EQ(shift_.Domain(), 1);
    const Increment centre = Forward(53.5, -7.7);
    EXPECT_NEAR(centre.dPhi, 0.763, 1e-9);
    EXPECT_NEAR(centre.dLambda, -2.81, 1e-9);
    struct Case {
        double lat, lon;        // the point
        double edgeLat, edgeLon;  // where its increments are taken
    } cases[] = {
        {57.0, -7.7, 55.416666666666664, -7.7},         {57.0, -6.0, 55.416666666666664, -6.0},
        {50.0, -9.0, 51.38333333333333, -9.0},          {53.0, -12.0, 53.0, -10.55},
        {53.0, -3.0, 53.0, -5.333333333333333},         {58.0, -13.0, 55.416666666666664, -10.55},
        {55.416666666666664, -7.7, 55.416666666666664, -7.7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lat) + " " + std::to_string(c.lon));
        double dLat = 0.0, dLon = 0.0;
        IrishPolynomial(c.lat * kDeg, c.lon * kDeg, dLat, dLon);
        const Increment at{dLat * kArcSecondsPerRadian, dLon * kArcSecondsPerRadian};
        double dPhi = 0.0, dLambda = 0.0;
        Tables(c.edgeLat, c.edgeLon, dPhi, dLambda);
        EXPECT_NEAR(at.dPhi, dPhi, 1e-8);
        EXPECT_NEAR(at.dLambda, dLambda, 1e-8);
    }
}

// The built-in coefficients against the tables transcribed here over the
// box, and the general evaluator term by term.
TEST_F(IrishShift, CoefficientsMatchTheTables) {
    std::mt19937 random(154);
    std::uniform_real_distribution<double> lat(51.38333333333333, 55.416666666666664), lon(-10.55, -5.333333333333333);
    double worst = 0.0;
    for (int i = 0; i < 400; ++i) {
        const double phi = lat(random), lambda = lon(random);
        double dLat = 0.0, dLon = 0.0;
        IrishPolynomial(phi * kDeg, lambda * kDeg, dLat, dLon);
        double dPhi = 0.0, dLambda = 0.0;
        Tables(phi, lambda, dPhi, dLambda);
        worst = LegacyTest::Worse(worst, std::fabs(dLat * kArcSecondsPerRadian - dPhi));
        worst = LegacyTest::Worse(worst, std::fabs(dLon * kArcSecondsPerRadian - dLambda));
    }
    EXPECT_LT(worst, 1e-9);
    std::printf("Irish polynomial: worst difference from the tables %.3g arc-seconds\n", worst);

    const double powersU[4] = {1.0, 2.0, 4.0, 8.0};
    const double powersV[4] = {1.0, 3.0, 9.0, 27.0};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double c[16] = {};
            c[4 * i + j] = 3600.0;
            EXPECT_EQ(EvaluateCubic(c, powersU, powersV), powersU[i] * powersV[j]) << i << " " << j;
        }
}

// Backward then forward lands on the target, inside the box, on its edges
// and beyond them; points that are not finite are refused unchanged.
TEST_F(IrishShift, BackwardThenForwardReturnsTheTarget) {
    std::mt19937 random(1540);
    std::uniform_real_distribution<double> lat(50.0, 57.0), lon(-12.0, -4.0);
    double worst = 0.0;
    for (int i = 0; i < 400; ++i) {
        const double targetLat = lat(random) * kDeg, targetLon = lon(random) * kDeg;
        double x = targetLat, y = targetLon;
        ASSERT_TRUE(IrishPolynomialBackward(x, y));
        double dx = 0.0, dy = 0.0;
        IrishPolynomial(x, y, dx, dy);
        worst = LegacyTest::Worse(worst, std::max(std::fabs(x + dx - targetLat), std::fabs(y + dy - targetLon)));
    }
    EXPECT_LE(worst, 1e-10);
    std::printf("Irish polynomial: backward then forward within %.3g rad\n", worst);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const auto& [a, b] : {std::pair{nan, -0.1}, std::pair{0.9, inf}, std::pair{-inf, nan}}) {
        double x = a, y = b;
        EXPECT_FALSE(IrishPolynomialBackward(x, y));
        EXPECT_EQ(std::isnan(x), std::isnan(a));
        EXPECT_EQ(y == b || (std::isnan(y) && std::isnan(b)), true);
    }
}

// Through the shift: GRS 80 points go back to Airy 1849 and on again; the
// heights stay without Helmert parameters; a point that is not finite, or on
// neither side, leaves the out record as it was.
TEST_F(IrishShift, ObjectDirectionsHeightsAndRefusals) {
    const CGeographicPoint grsPoint = Geographic(&grs_, 53.9 * kDeg, -8.4 * kDeg, 87.5);
    CGeographicPoint airyPoint(static_cast<const CEllipsoid*>(nullptr));
    shift_.GeographicToGeographic(grsPoint, airyPoint);
    ASSERT_EQ(airyPoint.GetEllipsoid(), &airy_);
    EXPECT_EQ(airyPoint.Height(), 87.5);
    CGeographicPoint again(static_cast<const CEllipsoid*>(nullptr));
    shift_.GeographicToGeographic(airyPoint, again);
    ASSERT_EQ(again.GetEllipsoid(), &grs_);
    EXPECT_NEAR(again.Latitude(), grsPoint.Latitude(), 1e-10);
    EXPECT_NEAR(again.Longitude(), grsPoint.Longitude(), 1e-10);
    EXPECT_EQ(again.Height(), 87.5);

    // Cartesian in and out wrap the same core.
    CCartesianPoint cartesian(&grs_);
    grs_.GeographicToCartesian(grsPoint, cartesian);
    CCartesianPoint shifted(static_cast<const CEllipsoid*>(nullptr));
    shift_.CartesianToCartesian(cartesian, shifted);
    ASSERT_EQ(shifted.GetEllipsoid(), &airy_);
    CCartesianPoint expected(&airy_);
    airy_.GeographicToCartesian(airyPoint, expected);
    EXPECT_LT(ShiftTest::Distance(ShiftTest::XyzOf(shifted), ShiftTest::XyzOf(expected)), 1e-6);

    // ApplyForward labels its result GRS 80.
    CGeographicPoint forward(static_cast<const CEllipsoid*>(nullptr));
    shift_.ApplyForward(airyPoint, forward);
    EXPECT_EQ(forward.GetEllipsoid(), &grs_);
    EXPECT_NEAR(forward.Latitude(), grsPoint.Latitude(), 1e-10);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const CEllipsoid stranger = Airy1849();
    for (const CGeographicPoint& bad :
         {Geographic(&grs_, nan, -0.14, 1.0), Geographic(&airy_, std::numeric_limits<double>::infinity(), -0.14, 1.0), Geographic(&stranger, 0.93, -0.14, 1.0)}) {
        CGeographicPoint out = Geographic(nullptr, 0.25, 0.5, 7.0);
        shift_.GeographicToGeographic(bad, out);
        EXPECT_EQ(out.GetEllipsoid(), nullptr);
        EXPECT_EQ(out.Latitude(), 0.25);
        EXPECT_EQ(out.Height(), 7.0);
    }
}

// Beyond its area the polynomial has no correction (its clamped value is the
// edge's carried on): a point outside is refused on either side and the out
// record left alone, in geographic and cartesian form; one just inside each
// edge is shifted. For the GRS 80 side the test is on the Airy 1849
// position the backward polynomial finds.
TEST_F(IrishShift, RefusesPointsOutsideThePolynomialArea) {
    struct Case {
        double lat, lon;  // degrees, of the Airy 1849 position
        bool inside;
    } cases[] = {
        {53.5, -7.7, true},
        {kIrishNorth - 1e-6, -7.7, true},  {kIrishNorth + 1e-6, -7.7, false},
        {kIrishSouth + 1e-6, -8.0, true},  {kIrishSouth - 1e-6, -8.0, false},
        {54.0, kIrishWest + 1e-6, true},   {54.0, kIrishWest - 1e-6, false},
        {52.0, kIrishEast - 1e-6, true},   {52.0, kIrishEast + 1e-6, false},
        {57.0, -7.7, false},               {53.0, -3.0, false},
        {58.0, -13.0, false},              {51.0, -4.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Number(c.lat) + " " + Number(c.lon));
        EXPECT_EQ(InIrishPolynomialArea(c.lat * kDeg, c.lon * kDeg), c.inside);
        const CGeographicPoint airyPoint = Geographic(&airy_, c.lat * kDeg, c.lon * kDeg, 25.0);
        CGeographicPoint forward = Geographic(nullptr, 0.25, 0.5, 7.0);
        shift_.GeographicToGeographic(airyPoint, forward);
        EXPECT_EQ(forward.GetEllipsoid(), c.inside ? &grs_ : nullptr);
        // The GRS 80 point of that Airy position: its forward shift, which is
        // the polynomial's edge value carried on outside the area.
        double dLat = 0.0, dLon = 0.0;
        IrishPolynomial(c.lat * kDeg, c.lon * kDeg, dLat, dLon);
        const CGeographicPoint grsPoint = Geographic(&grs_, c.lat * kDeg + dLat, c.lon * kDeg + dLon, 25.0);
        CGeographicPoint back = Geographic(nullptr, 0.25, 0.5, 7.0);
        shift_.GeographicToGeographic(grsPoint, back);
        EXPECT_EQ(back.GetEllipsoid(), c.inside ? &airy_ : nullptr);
        if (c.inside) {
            EXPECT_NEAR(back.Latitude(), c.lat * kDeg, 1e-10);
            EXPECT_NEAR(back.Longitude(), c.lon * kDeg, 1e-10);
        } else {
            EXPECT_EQ(forward.Latitude(), 0.25);
            EXPECT_EQ(back.Latitude(), 0.25);
        }
        CCartesianPoint cartesian(&grs_);
        grs_.GeographicToCartesian(grsPoint, cartesian);
        CCartesianPoint shifted(static_cast<const CEllipsoid*>(nullptr));
        shift_.CartesianToCartesian(cartesian, shifted);
        EXPECT_EQ(shifted.GetEllipsoid(), c.inside ? &airy_ : nullptr);
    }
}

// Helmert parameters that are not the identity give the height: the Helmert
// of the point, corrected by half of what the way back through the Helmert
// leaves; latitude and longitude still come from the polynomial.
TEST_F(IrishShift, HelmertParametersGiveTheHeight) {
    COSIOSNIShift shift;
    shift.SetEllipsoids(&airy_, &grs_);
    shift.SetTranslation(482.5, -130.6, 564.6);
    shift.SetRotation(0, 0, -1.042, -0.214, -0.631);
    shift.SetScalePpm(8.15);
    EXPECT_EQ(shift.Prepare(), 1);
    EXPECT_EQ(shift.Mode(), 1);
    CDatumShift helmert;
    helmert.SetEllipsoids(&airy_, &grs_);
    helmert.SetTranslation(482.5, -130.6, 564.6);
    helmert.SetRotation(0, 0, -1.042, -0.214, -0.631);
    helmert.SetScalePpm(8.15);

    const auto viaHelmert = [&](const CGeographicPoint& p) {
        CCartesianPoint c(p.GetEllipsoid());
        p.GetEllipsoid()->GeographicToCartesian(p, c);
        CCartesianPoint s(static_cast<const CEllipsoid*>(nullptr));
        helmert.CartesianToCartesian(c, s);
        CGeographicPoint g(s.GetEllipsoid());
        s.GetEllipsoid()->CartesianToGeographic(s, g);
        return g;
    };
    for (const CEllipsoid* side : {&airy_, &grs_}) {
        SCOPED_TRACE(side->GetName());
        const CGeographicPoint q = Geographic(side, 52.7 * kDeg, -7.1 * kDeg, 140.0);
        CGeographicPoint out(static_cast<const CEllipsoid*>(nullptr));
        shift.GeographicToGeographic(q, out);
        // The position as with no parameters.
        CGeographicPoint plain(static_cast<const CEllipsoid*>(nullptr));
        shift_.GeographicToGeographic(q, plain);
        ASSERT_EQ(out.GetEllipsoid(), plain.GetEllipsoid());
        EXPECT_EQ(out.Latitude(), plain.Latitude());
        EXPECT_EQ(out.Longitude(), plain.Longitude());
        const double h1 = viaHelmert(q).Height();
        const double h2 = viaHelmert(Geographic(out.GetEllipsoid(), out.Latitude(), out.Longitude(), h1)).Height();
        EXPECT_NEAR(out.Height(), h1 + (140.0 - h2) / 2.0, 1e-6);
        EXPECT_GT(std::fabs(out.Height() - 140.0), 1.0);
    }
}
