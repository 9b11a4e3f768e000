/*
 * Checks the reference ellipsoid class by building ellipsoids and comparing their axes,
 * conversions, shifts and identity grades with closed formulas, literals or outside programs. Most
 * tests go through one fixture, because an ellipsoid's axes can depend on a process-wide unit
 * setting that a test may change. The conversion tests feed the same points to our code and to the
 * cct and CartConvert command-line tools, then compare row by row. Other tests attach a prime
 * meridian or a datum grid and follow the longitude through its wrap at pi and the grid through
 * copies and release.
 */
#include "legacy_geodesy/Ellipsoid.h"

#include "legacy_geodesy/GeoPoint.h"
#include "legacy_geodesy/shifts/NadconGrid.h"
#include "legacy_geodesy/shifts/PrimeMeridian.h"
#include "platform/units/UnitLibrary.h"
#include "tests/legacy_geodesy/LegacyOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace LegacyTest;
namespace Units = Orv::Platform::Units;

constexpr double kPi = std::numbers::pi;
// About 0.3048006096 m, not the international foot of exactly 0.3048 m. On an axis of 6378388 m
// the two differ by about 42 feet, so they must not be exchanged in the expected values.
constexpr double kUsSurveyFoot = 1200.0 / 3937.0;

// The unit library is global state that the ellipsoid constructors read, so it is reset on both
// sides of each test: before, in case something earlier left a unit set, and after, so that
// nothing leaks out. The aliases that follow add no behaviour; they let TEST_F report the tests
// under separate suite names.
class EllipsoidTest : public ::testing::Test {
protected:
    void SetUp() override { Units::ResetUnitLibrary(); }
    void TearDown() override { Units::ResetUnitLibrary(); }
};

using EllipsoidConstruction = EllipsoidTest;
using EllipsoidCartesian = EllipsoidTest;
using EllipsoidIdentity = EllipsoidTest;
using EllipsoidAttachments = EllipsoidTest;

// After the reset the project unit has factor 1, so the first ellipsoid is held in metres. The
// last constructor argument of 0.0 means the axes are held in the project unit, which is why the
// same arguments give other numbers once SetUnit has run.
TEST_F(EllipsoidConstruction, InternationalInMetresAndInUsSurveyFeet) {
    const CEllipsoid metres("International 1924", 6378388.0, 0.0, 297.0, 1.0, 0.0);
    EXPECT_STREQ(metres.GetName(), "International 1924");
    EXPECT_EQ(metres.GetSemiMajorAxis(), 6378388.0);
    // With a zero semi-minor axis and 1/f = 297, b is derived as a - a/297 = 6378388 - 21476.054 =
    // 6356911.946.
    EXPECT_NEAR(metres.GetSemiMinorAxis(), 6356911.946127946, 1e-8);
    EXPECT_NEAR(metres.GetFirstEccentricitySquared(), 0.0067226700223333, 1e-15);
    EXPECT_NEAR(metres.GetSecondEccentricitySquared(), 0.00676817019722425, 1e-15);
    EXPECT_DOUBLE_EQ(metres.GetFlattening(), 1.0 / 297.0);
    EXPECT_EQ(metres.GetUnitFactor(), 1.0);

    // The project in US survey feet: the axes are held in feet.
    Units::SetUnit("US survey foot", kUsSurveyFoot, 0);
    // An ASSERT, since the checks after it mean nothing if the unit did not take effect.
    ASSERT_DOUBLE_EQ(Units::GetConvToMeters(), kUsSurveyFoot);
    const CEllipsoid feet("International 1924", 6378388.0, 0.0, 297.0, 1.0, 0.0);
    // 6378388 m * 3937 / 1200 gives about 20926427.96 survey feet. Flattening is a ratio, so it
    // stays 1/297.
    EXPECT_NEAR(feet.GetSemiMajorAxis(), 6378388.0 / kUsSurveyFoot, 1e-6);
    EXPECT_NEAR(feet.GetSemiMinorAxis(), 6356911.946127946 / kUsSurveyFoot, 1e-6);
    EXPECT_DOUBLE_EQ(feet.GetFlattening(), 1.0 / 297.0);
    // The factor reported is that of the unit the axes are held in, not the 1.0 passed in for the
    // input axis.
    EXPECT_DOUBLE_EQ(feet.GetUnitFactor(), kUsSurveyFoot);
    // Still International 1924 in metres, whatever the unit of its axes.
    EXPECT_EQ(feet.IsInternational1924(), 4);

    // Axes given by both values, in metres; and axes already in the survey unit.
    const CEllipsoid byAxes("Clarke 1866", 6378206.4, 6356583.8, 1.0);
    // This constructor has no target unit argument, and it too converts to the project unit.
    EXPECT_NEAR(byAxes.GetSemiMajorAxis(), 6378206.4 / kUsSurveyFoot, 1e-6);
    EXPECT_NEAR(byAxes.GetSemiMinorAxis(), 6356583.8 / kUsSurveyFoot, 1e-6);
    const CEllipsoid inFeet("Clarke 1866", 20925832.16, 20854892.01, kUsSurveyFoot);
    // Compared exactly: when the input unit equals the project unit the axes must come through
    // without a rounding error from multiplying and dividing by the factor.
    EXPECT_EQ(inFeet.GetSemiMajorAxis(), 20925832.16);
    EXPECT_EQ(inFeet.GetSemiMinorAxis(), 20854892.01);
}

// A last argument of 1.0 asks for metres, so the input factor 0.3048 is applied once and the
// factor reported afterwards is 1.
TEST_F(EllipsoidConstruction, TargetUnitAndDatumEntry) {
    // Axis in international feet, held in metres.
    const CEllipsoid metres("Everest", 20922931.8, 0.0, 300.8017, 0.3048, 1.0);
    EXPECT_NEAR(metres.GetSemiMajorAxis(), 20922931.8 * 0.3048, 1e-6);
    EXPECT_EQ(metres.GetUnitFactor(), 1.0);

    // Value-initialised, so the fields not assigned here are zero and the semi-minor axis has to
    // come from the inverse flattening.
    DatumEntry entry{};
    entry.datumNumber = 1;
    std::strcpy(entry.datumName, "ED50");
    std::strcpy(entry.ellipsoidName, "International 1924  ");
    // About 20926469.8 international feet, which the entry's unit factor must bring back to
    // 6378388 m. The trailing blanks in the name must go as well, or the name would not match and
    // the identity grade would be below 4.
    entry.semiMajorAxis = 6378388.0 / 0.3048;
    entry.unitFactor = 0.3048;
    entry.inverseFlattening = 297.0;
    const CEllipsoid fromEntry(entry);
    EXPECT_STREQ(fromEntry.GetName(), "International 1924");
    EXPECT_NEAR(fromEntry.GetSemiMajorAxis(), 6378388.0, 1e-8);
    EXPECT_EQ(fromEntry.IsInternational1924(), 4);

    // A name of blanks keeps its first character; one filling the field is cut to 20.
    std::strcpy(entry.ellipsoidName, "   ");
    EXPECT_STREQ(CEllipsoid(entry).GetName(), " ");
    // Fills the whole field and leaves no terminating zero, so the constructor has to stop at a
    // fixed length instead of searching for the end of the string.
    std::memset(entry.ellipsoidName, 'x', sizeof entry.ellipsoidName);
    EXPECT_EQ(std::string(CEllipsoid(entry).GetName()), std::string(20, 'x'));
}

// An inverse flattening of 0 stands for a sphere. It must not be used as a divisor: b equals a,
// and the flattening and both eccentricities are exactly 0.
TEST_F(EllipsoidConstruction, SphereFromZeroInverseFlattening) {
    const CEllipsoid sphere("Sphere", 6371000.0, 0.0, 0.0, 1.0, 0.0);
    EXPECT_EQ(sphere.GetSemiMinorAxis(), 6371000.0);
    EXPECT_EQ(sphere.GetFirstEccentricitySquared(), 0.0);
    EXPECT_EQ(sphere.GetSecondEccentricitySquared(), 0.0);
    EXPECT_EQ(sphere.GetFlattening(), 0.0);
    EXPECT_EQ(sphere.IsWgs84(), 1);
}

TEST(EllipsoidAxisFunctions, Table) {
    const double a = 6378137.0, rf = 298.257223563;
    const double b = a * (1.0 - 1.0 / rf);
    EXPECT_EQ(SemiMinorAxis(a, 0.0), a);
    EXPECT_DOUBLE_EQ(SemiMinorAxis(a, rf), b);
    EXPECT_NEAR(InverseFlattening(a, b), rf, 1e-7);
    // Equal axes give 0 rather than infinity, the same convention that lets SemiMinorAxis(a, 0.0)
    // return a.
    EXPECT_EQ(InverseFlattening(a, a), 0.0);
    EXPECT_NEAR(Flattening(a, b), 1.0 / rf, 1e-16);
    EXPECT_EQ(Flattening(a, a), 0.0);
    // The flag chooses the squared value or its root. With f = 0.00335281, e^2 = 2f - f^2 =
    // 0.00670562 - 0.00001124 = 0.00669438.
    EXPECT_NEAR(FirstEccentricity(rf, true), 0.00669437999014, 1e-14);
    EXPECT_NEAR(FirstEccentricity(rf, false), 0.0818191908426, 1e-13);
    EXPECT_EQ(FirstEccentricity(0.0, true), 1.0);
    // e'^2 = e^2 / (1 - e^2) = 0.00669438 / 0.99330562 = 0.00673950.
    EXPECT_NEAR(SecondEccentricity(rf, true), 0.00673949674228, 1e-14);
    EXPECT_NEAR(SecondEccentricity(rf, false), 0.0820944379497, 1e-13);
    // A sphere: e'^2 = 0, as the class holds it.
    EXPECT_EQ(SecondEccentricity(0.0, true), 0.0);
    EXPECT_EQ(SecondEccentricity(0.0, false), 0.0);
}

// Points on or very near the axis, where longitude is undefined and the general formula for height
// loses precision. They get a latitude of exactly plus or minus pi/2, longitude 0 and a height of
// |z| - b; near the centre the result is latitude 0 and height -a.
TEST_F(EllipsoidCartesian, PolarAxisAndCentre) {
    const CEllipsoid e = MakeEllipsoid(kWgs84);
    const double b = e.GetSemiMinorAxis();
    // The second row lies sqrt(0.01^2 + 0.02^2) = 0.022 m from the axis and still counts as on it,
    // so its height is exactly the 12.5 m above b. The last row shows that the centre case also
    // accepts a small offset.
    struct Row {
        double x, y, z;
        double latitude, height;
    } rows[] = {
        {0.0, 0.0, b, kPi / 2.0, 0.0},
        {0.01, -0.02, b + 12.5, kPi / 2.0, 12.5},
        {0.0, 0.0, -b - 100.0, -kPi / 2.0, 100.0},
        {0.0, 0.0, 0.0, 0.0, -kWgs84.a},
        {0.01, 0.0, 0.0005, 0.0, -kWgs84.a},
    };
    for (const Row& r : rows) {
        CCartesianPoint c(r.x, r.y, r.z);
        // Starts with values that match no expected row, so a field the conversion forgets to
        // write is noticed.
        CGeographicPoint g(0.3, 0.4, 5.0);
        e.CartesianToGeographic(c, g);
        EXPECT_EQ(g.Latitude(), r.latitude) << r.z;
        EXPECT_EQ(g.Longitude(), 0.0) << r.z;
        EXPECT_NEAR(g.Height(), r.height, 1e-9) << r.z;
        // The result refers to the ellipsoid by address, so the ellipsoid has to outlive the point
        // if that pointer is used later.
        EXPECT_EQ(g.GetEllipsoid(), &e);
    }
}

// One outside program, described by how to call it and how to lay out its columns, so that a
// single test loop can drive tools that disagree on coordinate order. The members are plain
// function pointers, so the lambdas that fill them must not capture anything.
struct CartesianOracle {
    const char* tool;
    const char* package;
    std::string (*command)(const EllipsoidCase&, bool reverse);
    std::string (*line)(double lat, double lon, double h);  // degrees, metres
    std::string (*reverseLine)(double x, double y, double z);
    // (latitude, longitude, height) of a reverse row.
    void (*read)(const std::vector<double>& row, double& lat, double& lon, double& h);
};

const CartesianOracle kCartesianOracles[] = {
    {"cct", "proj-bin",
     [](const EllipsoidCase& e, bool reverse) {
         // The cart projection runs from geographic to cartesian, and -I inverts it. cct reads
         // four coordinates per line, the fourth being time, hence the trailing 0 in the input
         // lines.
         return std::string("cct -d 12 ") + (reverse ? "-I " : "") + "+proj=cart +a=" + Number(e.a) +
                " +rf=" + Number(e.inverseFlattening);
     },
     [](double lat, double lon, double h) { return Number(lon) + " " + Number(lat) + " " + Number(h) + " 0\n"; },
     [](double x, double y, double z) { return Number(x) + " " + Number(y) + " " + Number(z) + " 0\n"; },
     [](const std::vector<double>& r, double& lat, double& lon, double& h) {
         // cct puts longitude before latitude, in its output as in its input.
         lon = r[0];
         lat = r[1];
         h = r[2];
     }},
    {"CartConvert", "geographiclib-tools",
     [](const EllipsoidCase& e, bool reverse) {
         // CartConvert converts forward by default and -r reverses it. Its lines put latitude
         // first and carry no time column.
         return std::string("CartConvert -p 9") + (reverse ? " -r" : "") + GeographicLibEllipsoid(e);
     },
     [](double lat, double lon, double h) { return Number(lat) + " " + Number(lon) + " " + Number(h) + "\n"; },
     [](double x, double y, double z) { return Number(x) + " " + Number(y) + " " + Number(z) + "\n"; },
     [](const std::vector<double>& r, double& lat, double& lon, double& h) {
         lat = r[0];
         lon = r[1];
         h = r[2];
     }},
};

// Geographic to cartesian and back against both oracles on a global grid,
// heights from -10 km to +10 km, on three ellipsoids: within the stopping
// rule of the iteration (1e-4 m, 2e-11 rad), and the round trip too.
TEST_F(EllipsoidCartesian, MatchesCctAndCartConvert) {
    // In degrees and metres, the units the tools take; our own calls multiply the angles by kDeg
    // first.
    struct Point {
        double lat, lon, h;
    };
    std::vector<Point> points;
    // 13 latitudes, 13 longitudes (-179.5 to 177.5) and 5 heights make 845 points. At 89.99
    // degrees a point is still about 1.1 km from the axis, so the general conversion is exercised
    // and not the axis case.
    for (double lat : {-89.99, -80.0, -61.3, -45.0, -20.5, -1e-6, 0.0, 3.7, 30.0, 52.1, 70.0, 85.0, 89.99})
        for (double lon = -179.5; lon < 180.0; lon += 29.75)
            for (double h : {-10000.0, -12.5, 0.0, 345.6, 10000.0}) points.push_back({lat, lon, h});
    for (const CartesianOracle& oracle : kCartesianOracles) {
        // Returning here ends the whole test, so an oracle later in the table is not run either.
        if (!RequireTool(oracle.tool, oracle.package)) return;
        for (const EllipsoidCase& ec : {kWgs84, kInternational1924, kBessel1841}) {
            SCOPED_TRACE(std::string(oracle.tool) + " on " + ec.name);
            const CEllipsoid e = MakeEllipsoid(ec);
            std::string forward, reverse;
            std::vector<CCartesianPoint> ours;
            for (const Point& p : points) {
                forward += oracle.line(p.lat, p.lon, p.h);
                CCartesianPoint c;
                e.GeographicToCartesian(CGeographicPoint(p.lat * kDeg, p.lon * kDeg, p.h), c);
                ours.push_back(c);
                // The reverse input is our own cartesian result, so the tool and our code start
                // from the same point and a forward difference does not show up as a reverse one.
                reverse += oracle.reverseLine(c.X(), c.Y(), c.Z());
            }
            // All points go through a single run of the tool, and row i answers line i. The size
            // checks guard the indexing in the loop below.
            const auto xyz = OrvTest::RunToolOnLines(oracle.command(ec, false), forward);
            const auto geo = OrvTest::RunToolOnLines(oracle.command(ec, true), reverse);
            ASSERT_EQ(xyz.size(), points.size());
            ASSERT_EQ(geo.size(), points.size());
            for (std::size_t i = 0; i < points.size(); ++i) {
                const Point& p = points[i];
                SCOPED_TRACE(Number(p.lat) + " " + Number(p.lon) + " " + Number(p.h));
                EXPECT_NEAR(ours[i].X(), xyz[i][0], 1e-4);
                EXPECT_NEAR(ours[i].Y(), xyz[i][1], 1e-4);
                EXPECT_NEAR(ours[i].Z(), xyz[i][2], 1e-4);
                CGeographicPoint g;
                e.CartesianToGeographic(ours[i], g);
                double lat = 0, lon = 0, h = 0;
                oracle.read(geo[i], lat, lon, h);
                EXPECT_NEAR(g.Latitude(), lat * kDeg, 2e-11);
                // Longitudes that differ by a full turn are equal: pi against -pi differs by 2 pi,
                // and the remainder brings that to 0. A plain difference would fail near the
                // antimeridian. The tolerance of 2e-11 rad is about 0.13 mm on the ground.
                EXPECT_NEAR(std::remainder(g.Longitude() - lon * kDeg, 2.0 * kPi), 0.0, 2e-11);
                EXPECT_NEAR(g.Height(), h, 1e-4);
                // The round trip.
                EXPECT_NEAR(g.Latitude(), p.lat * kDeg, 2e-11);
                EXPECT_NEAR(std::remainder(g.Longitude() - p.lon * kDeg, 2.0 * kPi), 0.0, 2e-11);
                EXPECT_NEAR(g.Height(), p.h, 1e-4);
            }
        }
    }
}

// Near the polar axis, from just outside the 3 cm the axis case takes to
// 10 km, both poles, heights -5 km to +8 km, on three ellipsoids, against
// GeographicLib's exact reverse (CartConvert -r): heights within 0.1 mm
// (the height through p / cos(phi) was 145 mm off at 3 cm, 4.6 mm at 1 m).
TEST_F(EllipsoidCartesian, HeightNearThePolarAxisMatchesCartConvert) {
    if (!RequireTool("CartConvert", "geographiclib-tools")) return;
    struct Point {
        double x, y, z;
    };
    for (const EllipsoidCase& ec : {kWgs84, kInternational1924, kBessel1841}) {
        SCOPED_TRACE(ec.name);
        const CEllipsoid e = MakeEllipsoid(ec);
        std::vector<Point> points;
        std::string input;
        // Steps the azimuth by 0.7 rad per point, so the 64 points spread around the axis instead
        // of lying in one plane.
        int k = 0;
        for (double fromAxis : {0.0317, 0.05, 0.3, 1.0, 7.5, 100.0, 2500.0, 10000.0})
            for (double h : {-5000.0, 0.0, 12.5, 8000.0})
                for (double pole : {1.0, -1.0}) {
                    const double azimuth = 0.7 * ++k;
                    // Here h is the height above the pole's level, not the ellipsoidal height: 10
                    // km from the axis the surface has dropped about 7.8 m. The expected height
                    // therefore has to come from the tool.
                    points.push_back({fromAxis * std::cos(azimuth), fromAxis * std::sin(azimuth),
                                      pole * (e.GetSemiMinorAxis() + h)});
                    input += Number(points.back().x) + " " + Number(points.back().y) + " " + Number(points.back().z) + "\n";
                }
        const auto rows = OrvTest::RunToolOnLines("CartConvert -r -p 9" + GeographicLibEllipsoid(ec), input);
        ASSERT_EQ(rows.size(), points.size());
        double worst = 0.0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            CGeographicPoint g;
            e.CartesianToGeographic(CCartesianPoint(points[i].x, points[i].y, points[i].z), g);
            SCOPED_TRACE(Number(points[i].x) + " " + Number(points[i].y) + " " + Number(points[i].z));
            EXPECT_NEAR(g.Latitude(), rows[i][0] * kDeg, 2e-11);
            EXPECT_NEAR(g.Height(), rows[i][2], 1e-4);
            // Kept only for the printed summary; the limit itself is enforced by the check above.
            worst = Worse(worst, std::fabs(g.Height() - rows[i][2]));
        }
        std::printf("%s: height near the polar axis %.3f mm at worst\n", ec.name, worst * 1e3);
    }
}

// Longitude 0 counted from Paris is the same place as 2.337229167 degrees counted from Greenwich,
// so both ellipsoids must give the same cartesian point, and the way back must subtract the
// meridian again.
TEST_F(EllipsoidCartesian, PrimeMeridianCountsLongitudesFromIt) {
    CEllipsoid paris = MakeEllipsoid(kWgs84);
    paris.SetPrimeMeridian(std::make_shared<PrimeMeridian>("Paris", 2.337229167, 8900));
    const CEllipsoid greenwich = MakeEllipsoid(kWgs84);
    CCartesianPoint fromParis, fromGreenwich;
    paris.GeographicToCartesian(CGeographicPoint(0.8, 0.0, 50.0), fromParis);
    greenwich.GeographicToCartesian(CGeographicPoint(0.8, 2.337229167 * kDeg, 50.0), fromGreenwich);
    EXPECT_NEAR(fromParis.X(), fromGreenwich.X(), 1e-8);
    EXPECT_NEAR(fromParis.Y(), fromGreenwich.Y(), 1e-8);
    EXPECT_NEAR(fromParis.Z(), fromGreenwich.Z(), 1e-8);
    CGeographicPoint back;
    paris.CartesianToGeographic(fromParis, back);
    EXPECT_NEAR(back.Longitude(), 0.0, 1e-14);
    EXPECT_NEAR(back.Latitude(), 0.8, 1e-14);

    // Just west of the antimeridian as counted from Paris, the result is
    // normalised rather than left beyond pi.
    paris.GeographicToCartesian(CGeographicPoint(0.2, -kPi + 0.01, 0.0), fromParis);
    paris.CartesianToGeographic(fromParis, back);
    EXPECT_NEAR(back.Longitude(), -kPi + 0.01, 1e-13);

    // True adds the meridian: 3.13 + 0.0408 = 3.1708 exceeds pi and wraps to -3.1124. False
    // subtracts it: -3.1532 lies below -pi and wraps back to 3.13.
    CGeographicPoint moved(0.5, 3.13, 0.0);
    paris.ApplyPrimeMeridian(moved, true);
    EXPECT_NEAR(moved.Longitude(), 3.13 + 2.337229167 * kDeg - 2.0 * kPi, 1e-15);
    paris.ApplyPrimeMeridian(moved, false);
    EXPECT_NEAR(moved.Longitude(), 3.13, 1e-15);
    // Without a prime meridian attached the call leaves the longitude alone.
    greenwich.ApplyPrimeMeridian(moved, true);
    EXPECT_NEAR(moved.Longitude(), 3.13, 1e-15);
}

// A grid that moves every point it covers (latitudes above 0) by fixed steps.
class ShiftGrid : public NadconGrid {
public:
    // The counter belongs to the test and is written by the destructor, so it must outlive the
    // last ellipsoid that holds the grid.
    explicit ShiftGrid(int kind, int* deleted) : NadconGrid(kind), deleted_(deleted) {}
    ~ShiftGrid() override { ++*deleted_; }
    bool Forward(double& latitude, double& longitude) const override {
        if (latitude <= 0.0) return false;
        latitude += 1e-5;
        // Half a radian is far more than a real datum shift; it is there to push a longitude past
        // pi and show that the caller normalises it.
        longitude += 0.5;
        return true;
    }
    bool Backward(double& latitude, double& longitude) const override {
        if (latitude <= 0.0) return false;
        latitude -= 1e-5;
        longitude -= 0.5;
        return true;
    }

private:
    int* deleted_;
};

// The grid and the meridian are shared among copies. The inner block copies, assigns and
// self-assigns, then drops the earlier holders one by one; the grid must survive until the last
// holder goes and be destroyed exactly once.
TEST_F(EllipsoidAttachments, DatumGridOfKindThreeAndSharedOwnership) {
    int deleted = 0;
    {
        CEllipsoid nad = MakeEllipsoid(kWgs84);
        nad.SetDatumGrid(std::make_shared<ShiftGrid>(3, &deleted));
        nad.SetPrimeMeridian(std::make_shared<PrimeMeridian>("Paris", 2.337229167, 8900));
        CEllipsoid copy = MakeEllipsoid(kInternational1924);
        {
            const CEllipsoid original = nad;
            copy = original;
            const auto& self = copy;  // self-assignment, through a name the compiler does not flag
            copy = self;
        }
        nad = MakeEllipsoid(kWgs84);  // the first holder lets go
        EXPECT_EQ(deleted, 0);
        ASSERT_NE(copy.GetPrimeMeridian(), nullptr);
        EXPECT_EQ(copy.GetPrimeMeridian()->Name(), "Paris");
        // Assignment also replaced the International 1924 name and axes, not just the attachments.
        EXPECT_EQ(copy.IsWgs84(), 4);

        CGeographicPoint p(0.5, 2.9, 0.0);
        // 2.9 + 0.5 = 3.4 wraps to -2.8832. Going back, -3.3832 wraps to 2.9.
        copy.ApplyDatumGrid(p, true);
        EXPECT_DOUBLE_EQ(p.Latitude(), 0.5 + 1e-5);
        EXPECT_NEAR(p.Longitude(), 3.4 - 2.0 * kPi, 1e-15);  // normalised
        copy.ApplyDatumGrid(p, false);
        EXPECT_NEAR(p.Longitude(), 2.9, 1e-15);
        // Outside the grid the point stays.
        CGeographicPoint south(-0.5, 1.0, 0.0);
        copy.ApplyDatumGrid(south, true);
        EXPECT_EQ(south.Latitude(), -0.5);
        EXPECT_EQ(south.Longitude(), 1.0);
    }
    EXPECT_EQ(deleted, 1);

    // A grid of another kind corrects only through the entry point that does
    // not ask the kind.
    CEllipsoid other = MakeEllipsoid(kWgs84);
    // The kind is 2 here, so ApplyDatumGrid leaves the point as it is, while ApplyAnyDatumGrid
    // moves it.
    other.SetDatumGrid(std::make_shared<ShiftGrid>(2, &deleted));
    CGeographicPoint p(0.5, 1.0, 0.0);
    other.ApplyDatumGrid(p, true);
    EXPECT_EQ(p.Latitude(), 0.5);
    other.ApplyAnyDatumGrid(p, true);
    EXPECT_DOUBLE_EQ(p.Latitude(), 0.5 + 1e-5);
    // An unloaded grid changes nothing.
    other.SetDatumGrid(std::make_shared<NadconGrid>());
    other.ApplyAnyDatumGrid(p, false);
    EXPECT_DOUBLE_EQ(p.Latitude(), 0.5 + 1e-5);
}

// IsValid does not stop at the first failure: it prints one line for each to standard output, in a
// fixed order. The tests compare the whole text, so wording and order are both part of the
// contract.
TEST_F(EllipsoidTest, IsValidWritesEachFailureInOrder) {
    CEllipsoid unnamed = MakeEllipsoid(kWgs84);
    unnamed.SetName(nullptr);
    EXPECT_EQ(unnamed.GetName(), nullptr);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(unnamed.IsValid());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid Name\n");

    const CEllipsoid sphere("Sphere", 6371000.0, 0.0, 0.0, 1.0, 0.0);
    testing::internal::CaptureStdout();
    // A sphere can be built and used, but its zero eccentricities make it fail this check.
    EXPECT_FALSE(sphere.IsValid());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid First Eccentricity\nInvalid Second Eccentricity\n");

    const CEllipsoid empty(nullptr, 0.0, 0.0, 1.0);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Invalid Name\nInvalid SemiMajor Axis\nInvalid SemiMinor Axis\nInvalid First Eccentricity\n"
              "Invalid Second Eccentricity\n");

    testing::internal::CaptureStdout();
    EXPECT_TRUE(MakeEllipsoid(kWgs84).IsValid());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The grade combines dimensions and name: 4 when both match, 3 when only the dimensions do, 1 when
// the dimensions differ even if the name is right, and -1 for a zero axis. Names are compared with
// case, so "bessel 1841" gets 3. An axis 0.09 mm off still matches, while 1.46e-6 in 1/f does not.
TEST_F(EllipsoidIdentity, Table) {
    struct Row {
        const char* name;
        double a, rf, unitFactor;
        int (CEllipsoid::*predicate)() const;
        int grade;
    } rows[] = {
        {"WGS 84", 6378137.0, 298.257223563, 1.0, &CEllipsoid::IsWgs84, 4},
        {"World Geodetic System 1984", 6378137.0, 298.257223563, 1.0, &CEllipsoid::IsWgs84, 3},
        // GRS 80 and WGS 84 differ by 1.46e-6 in 1/f.
        {"WGS 84", 6378137.0, 298.257222101, 1.0, &CEllipsoid::IsWgs84, 1},
        {"GRS 1980", 6378137.0, 298.257222101, 1.0, &CEllipsoid::IsGrs80, 4},
        {"GRS 1980", 6378137.0, 298.257223563, 1.0, &CEllipsoid::IsGrs80, 1},
        {"GRS80", 6378137.00009, 298.257222101, 1.0, &CEllipsoid::IsGrs80, 4},
        {"International 1924", 6378388.0, 297.0, 1.0, &CEllipsoid::IsInternational1924, 4},
        {"Hayford 1909", 6378388.0, 297.0, 1.0, &CEllipsoid::IsInternational1924, 3},
        {"International 1924", 6378388.0 / 0.3048, 297.0, 0.3048, &CEllipsoid::IsInternational1924, 4},
        {"Clarke 1866", 6378206.4, 294.9786982139, 1.0, &CEllipsoid::IsClarke1866, 4},
        {"Bessel 1841", 6377397.155, 299.1528128, 1.0, &CEllipsoid::IsBessel1841, 4},
        {"bessel 1841", 6377397.155, 299.1528128, 1.0, &CEllipsoid::IsBessel1841, 3},
        {"Airy 1830", 6377563.396, 299.3249646, 1.0, &CEllipsoid::IsAiry1830, 4},
        {"Airy 1830", 6377340.189, 299.3249646, 1.0, &CEllipsoid::IsAiry1830, 1},
        {"Airy Modified 1849", 6377340.189, 299.3249646, 1.0, &CEllipsoid::IsAiryModified1849, 4},
        {"Airy Modified", 6377340.189, 299.3249646, 1.0, &CEllipsoid::IsAiryModified1849, 3},
        {"WGS 84", 0.0, 298.257223563, 1.0, &CEllipsoid::IsWgs84, -1},
        {"Sphere", 6378137.0, 0.0, 1.0, &CEllipsoid::IsWgs84, 1},
    };
    for (const Row& r : rows) {
        // Axes held in the unit given: the survey unit is that unit.
        Units::SetUnit("unit", r.unitFactor, 0);
        const CEllipsoid e(r.name, r.a, 0.0, r.rf, r.unitFactor, 0.0);
        EXPECT_EQ((e.*r.predicate)(), r.grade) << r.name << " " << r.a << " " << r.rf;
        // The fixture resets only around the whole test, so each row puts the unit back before the
        // next ellipsoid is built.
        Units::ResetUnitLibrary();
    }
    CEllipsoid unnamed = MakeEllipsoid(kWgs84);
    unnamed.SetName(nullptr);
    // A null name counts as a name that does not match, so the dimensions alone still give 3.
    EXPECT_EQ(unnamed.IsWgs84(), 3);
}

TEST_F(EllipsoidTest, RadiiAndStreamText) {
    const CEllipsoid e = MakeEllipsoid(kWgs84);
    // At the equator M = a (1 - e^2) and N = a; at the pole both are a^2 / b.
    EXPECT_NEAR(e.MeridianRadius(0.0), kWgs84.a * (1.0 - e.GetFirstEccentricitySquared()), 1e-8);
    EXPECT_EQ(e.PrimeVerticalRadius(0.0), kWgs84.a);
    const double polar = kWgs84.a * kWgs84.a / e.GetSemiMinorAxis();
    // The radius functions do not take an angle: 1.0 stands for the pole, as the sine of the
    // latitude would. Both radii come to about 6399593.6 m there.
    EXPECT_NEAR(e.MeridianRadius(1.0), polar, 1e-8);
    EXPECT_NEAR(e.PrimeVerticalRadius(1.0), polar, 1e-8);
    // W(1) = sqrt(1 - e^2) = b/a, about 0.99664719, and V(1) = sqrt(1 + e'^2) = a/b, about
    // 1.00336409.
    EXPECT_NEAR(e.LatitudeFunctionW(1.0), e.GetSemiMinorAxis() / kWgs84.a, 1e-15);
    EXPECT_NEAR(e.LatitudeFunctionV(1.0), kWgs84.a / e.GetSemiMinorAxis(), 1e-15);

    std::ostringstream out;
    // The output operator follows the precision of the stream. Ten significant digits turn
    // 6356911.946127946 into 6356911.946; the default of six would give exponent notation.
    out.precision(10);
    out << CEllipsoid("International 1924", 6378388.0, 0.0, 297.0, 1.0, 1.0);
    EXPECT_EQ(out.str(), "Datum ellipsoid: International 1924\nSemi-major axis: 6378388\nSemi-minor axis: 6356911.946\n");
}

}  // namespace
