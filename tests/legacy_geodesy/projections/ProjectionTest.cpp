#include "legacy_geodesy/projections/Projection.h"

#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/GeoPoint.h"
#include "legacy_geodesy/Geodesic.h"
#include "legacy_geodesy/shifts/EnGrid.h"
#include "tests/legacy_geodesy/LegacyOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <sstream>

namespace {

using namespace LegacyTest;

constexpr double kPi = std::numbers::pi;
constexpr double kR = 6371007.0;

// A grid about (phi0, lambda0): x east and y north in metres on a sphere of
// radius kR, with a cubic stretch of y (the scale along the meridian grows
// with the square of the distance from phi0), turned by `rotation` so that
// the grid convergence is `rotation` everywhere.
class RotatedGrid : public CProjection {
public:
    RotatedGrid(const CEllipsoid* e, double rotation, double stretch)
        : CProjection(e), rotation_(rotation), stretch_(stretch) {
        SetParameters(0.9, 0.1, 0.0, 0.0, 1.0);
    }
    const char* GetName() const override { return "Rotated grid"; }
    CProjectedPoint& GeographicToGrid(const CGeographicPoint& in, CProjectedPoint& out) const override {
        const double x = kR * (in.Longitude() - centralMeridian_) * std::cos(latitudeOfOrigin_);
        const double d = in.Latitude() - latitudeOfOrigin_;
        const double y = kR * (d + stretch_ * d * d * d);
        out.SetEasting(x * std::cos(rotation_) - y * std::sin(rotation_));
        out.SetNorthing(x * std::sin(rotation_) + y * std::cos(rotation_));
        out.SetHeight(in.Height());
        out.SetProjection(this);
        ApplyCorrectionGrid(out, true);
        return out;
    }
    CGeographicPoint& GridToGeographic(const CProjectedPoint& in, CGeographicPoint& out) const override {
        CProjectedPoint p = in;
        ApplyCorrectionGrid(p, false);
        const double x = p.Easting() * std::cos(rotation_) + p.Northing() * std::sin(rotation_);
        const double y = -p.Easting() * std::sin(rotation_) + p.Northing() * std::cos(rotation_);
        // Newton on the cubic.
        double d = y / kR;
        for (int i = 0; i < 20; ++i) d -= (d + stretch_ * d * d * d - y / kR) / (1.0 + 3.0 * stretch_ * d * d);
        out.SetLatitude(latitudeOfOrigin_ + d);
        out.SetLongitude(centralMeridian_ + x / (kR * std::cos(latitudeOfOrigin_)));
        out.SetHeight(p.Height());
        return out;
    }

private:
    double rotation_;
    double stretch_;
};

CProjectedPoint GridPoint(const CProjection& p, double easting, double northing) {
    CProjectedPoint point(&p);
    SetProjectedPoint(point, easting, northing, 0.0, &p);
    point.SetEllipsoid(p.GetEllipsoid());
    return point;
}

double GeodesicBetween(const CProjection& p, const CProjectedPoint& a, const CProjectedPoint& b) {
    CGeographicPoint ga(p.GetEllipsoid()), gb(p.GetEllipsoid());
    p.GridToGeographic(a, ga);
    p.GridToGeographic(b, gb);
    double s = 0, az1 = 0, az2 = 0;
    GeodesicInverse(*p.GetEllipsoid(), ga.Latitude(), ga.Longitude(), gb.Latitude(), gb.Longitude(),
                    kGeodesicTolerance, s, az1, az2);
    return s;
}

TEST(ProjectionBase, NumericalConvergenceIsTheGridRotation) {
    const CEllipsoid e = MakeEllipsoid(kWgs84);
    for (double rotation : {0.0, 0.02, -0.3, 1.2}) {
        const RotatedGrid grid(&e, rotation, 0.0);
        const CGeographicPoint p(0.9005, 0.1003, 0.0);
        EXPECT_NEAR(grid.GetConvergence(p), rotation, 1e-9) << rotation;
    }
    // A step pointing south gives pi.
    const RotatedGrid turned(&e, kPi, 0.0);
    EXPECT_NEAR(std::fabs(turned.GetConvergence(CGeographicPoint(0.9, 0.1, 0.0))), kPi, 1e-9);
    EXPECT_EQ(turned.GetZone(), -999);
    EXPECT_EQ(turned.IsConformal(), 0);
    EXPECT_EQ(turned.IsLocalGrid(), 0);
}

TEST(ProjectionBase, LineFactorFlagsAndResults) {
    const CEllipsoid e = MakeEllipsoid(kWgs84);
    const RotatedGrid grid(&e, 0.05, 0.0);
    const CProjectedPoint a = GridPoint(grid, 1000.0, 2000.0);
    const CProjectedPoint b = GridPoint(grid, 4000.0, 6000.0);
    constexpr double kUnset = -12345.0;
    double along = kUnset, across = kUnset, convA = kUnset, corrA = kUnset, convB = kUnset, corrB = kUnset;
    // Convergence at A alone.
    EXPECT_EQ(grid.ComputeLineFactors(0x10, a, b, &along, &across, &convA, &corrA, &convB, &corrB), 0x30);
    EXPECT_NEAR(convA, 0.05, 1e-9);
    EXPECT_EQ(along, kUnset);
    EXPECT_EQ(across, kUnset);
    EXPECT_EQ(corrA, kUnset);
    EXPECT_EQ(convB, kUnset);
    EXPECT_EQ(corrB, kUnset);
    // No flags, or A equal to B: nothing.
    EXPECT_EQ(grid.ComputeLineFactors(0, a, b, &along, &across, &convA, &corrA, &convB, &corrB), 0);
    convA = kUnset;
    EXPECT_EQ(grid.ComputeLineFactors(0xB3, a, a, &along, &across, &convA, &corrA, &convB, &corrB), 0);
    EXPECT_EQ(convA, kUnset);
    EXPECT_EQ(along, kUnset);
    // Everything: the bits of what was computed; other bits are ignored.
    EXPECT_EQ(grid.ComputeLineFactors(0xFF, a, b, &along, &across, &convA, &corrA, &convB, &corrB), 0xF3);
    // The arc-to-chord corrections do not depend on how the grid is turned:
    // the bearing turns one way and the convergence the other.
    const RotatedGrid unturned(&e, 0.0, 0.0);
    double corrA0 = kUnset, corrB0 = kUnset;
    const auto turnBack = [&](const CProjectedPoint& p) {
        return GridPoint(unturned, p.Easting() * std::cos(0.05) + p.Northing() * std::sin(0.05),
                         -p.Easting() * std::sin(0.05) + p.Northing() * std::cos(0.05));
    };
    EXPECT_EQ(unturned.ComputeLineFactors(0xA0, turnBack(a), turnBack(b), nullptr, nullptr, nullptr, &corrA0, nullptr,
                                          &corrB0),
              0xF0);
    EXPECT_NEAR(corrA, corrA0, 1e-9);
    EXPECT_NEAR(corrB, corrB0, 1e-9);
    EXPECT_GT(std::fabs(corrA), 1e-4);  // the grid is not conformal: far from 0
    EXPECT_NEAR(convB, 0.05, 1e-9);
    EXPECT_NEAR(along, 5000.0 / GeodesicBetween(grid, a, b), 1e-12);
    EXPECT_NEAR(grid.GetLineScaleFactor(a, b), along, 1e-15);
}

// A line shorter than 198 m takes its scale from 200 m about its midpoint, a
// longer one from its end points; on a grid whose scale grows with the
// square of the distance from the origin the two differ.
TEST(ProjectionBase, ShortLinesTakeTheScaleOfTwoHundredMetres) {
    const CEllipsoid e = MakeEllipsoid(kWgs84);
    const RotatedGrid grid(&e, 0.0, 4e6);
    const double mE = 300.0, mN = 800.0;
    for (double length : {150.0, 250.0}) {
        const CProjectedPoint a = GridPoint(grid, mE, mN - length / 2.0);
        const CProjectedPoint b = GridPoint(grid, mE, mN + length / 2.0);
        const double fromEnds = length / GeodesicBetween(grid, a, b);
        const double fromSegment =
            200.0 / GeodesicBetween(grid, GridPoint(grid, mE, mN - 100.0), GridPoint(grid, mE, mN + 100.0));
        ASSERT_GT(std::fabs(fromEnds - fromSegment), 1e-6);
        double along = 0.0;
        EXPECT_EQ(grid.ComputeLineFactors(0x01, a, b, &along, nullptr, nullptr, nullptr, nullptr, nullptr), 0x01);
        EXPECT_NEAR(along, length < 198.0 ? fromSegment : fromEnds, 1e-12) << length;
    }
    // Across the line at its midpoint: the east-west scale of the grid.
    double across = 0.0;
    EXPECT_EQ(grid.ComputeLineFactors(0x02, GridPoint(grid, mE, 0.0), GridPoint(grid, mE, 1600.0), nullptr, &across,
                                      nullptr, nullptr, nullptr, nullptr),
              0x02);
    EXPECT_NEAR(across,
                200.0 / GeodesicBetween(grid, GridPoint(grid, mE - 100.0, mN), GridPoint(grid, mE + 100.0, mN)), 1e-12);
    // The point scale factor: 200 m along the meridian about the point.
    const CGeographicPoint p(0.9, 0.1, 0.0);
    CProjectedPoint s(&grid), n(&grid);
    grid.GeographicToGrid(CGeographicPoint(0.9 - 1.5696105811844187e-5, 0.1, 0.0), s);
    grid.GeographicToGrid(CGeographicPoint(0.9 + 1.5696105811844187e-5, 0.1, 0.0), n);
    EXPECT_NEAR(grid.GetPointScaleFactor(p), (n.Northing() - s.Northing()) / GeodesicBetween(grid, s, n), 1e-12);
}

// Shifts every point of the grid by (+1, -2).
class ShiftedGrid : public EnGrid {
public:
    ShiftedGrid() : EnGrid(1) {}
    bool Apply(double& e, double& n) const override {
        e += 1.0;
        n -= 2.0;
        return true;
    }
    bool Inverse(double& e, double& n) const override {
        e -= 1.0;
        n += 2.0;
        return true;
    }
};

TEST(ProjectionBase, CorrectionGrid) {
    const CEllipsoid e = MakeEllipsoid(kWgs84);
    RotatedGrid grid(&e, 0.0, 0.0);
    CProjectedPoint plain(&grid), corrected(&grid);
    grid.GeographicToGrid(CGeographicPoint(0.91, 0.11, 0.0), plain);
    grid.SetCorrectionGrid(std::make_unique<ShiftedGrid>());
    grid.GeographicToGrid(CGeographicPoint(0.91, 0.11, 0.0), corrected);
    EXPECT_NEAR(corrected.Easting(), plain.Easting() + 1.0, 1e-9);
    EXPECT_NEAR(corrected.Northing(), plain.Northing() - 2.0, 1e-9);
    CGeographicPoint back;
    grid.GridToGeographic(corrected, back);
    EXPECT_NEAR(back.Latitude(), 0.91, 1e-14);
    // A grid whose files did not open corrects nothing.
    grid.SetCorrectionGrid(std::make_unique<EnGrid>());
    grid.GeographicToGrid(CGeographicPoint(0.91, 0.11, 0.0), corrected);
    EXPECT_NEAR(corrected.Easting(), plain.Easting(), 1e-9);
    CProjectedPoint same = plain;
    EXPECT_EQ(&grid.ToLocalGrid(same), &same);
    EXPECT_EQ(grid.FromLocalGrid(same).Easting(), plain.Easting());
}

TEST(ProjectionBase, Dump) {
    const CEllipsoid e = MakeEllipsoid(kWgs84);
    RotatedGrid grid(&e, 0.0, 0.0);
    grid.SetParameters((52.0 + 9.0 / 60.0 + 22.178 / 3600.0) * kDeg, (5.0 + 23.0 / 60.0 + 15.5 / 3600.0) * kDeg,
                       155000.0, 463000.0, 0.9999079);
    std::ostringstream out;
    out.precision(10);
    out << grid;
    EXPECT_EQ(out.str(),
              "Projection:           Rotated grid\n"
              "Ellipsoid:            WGS 84\n"
              "Latitude of origin:   52:09:22.1780N\n"
              "Longitude of origin:    5:23:15.5000E\n"
              "False Easting:        155000\n"
              "False Northing:       463000\n"
              "Scale factor:         0.9999079\n");
}

}  // namespace
