#pragma once
// Shared pieces of the datum shift tests: a fixed-seed sample of points on
// and near the earth, cct runs over it, a grid's shifts against PROJ's
// hgridshift, and a kind-3 datum grid double.

#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/GeoPoint.h"
#include "legacy_geodesy/shifts/NadconGrid.h"
#include "tests/legacy_geodesy/LegacyOracle.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace ShiftTest {

struct Xyz {
    double x, y, z;
};

inline double Distance(const Xyz& a, const Xyz& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Xyz XyzOf(const CCartesianPoint& p) { return {p.X(), p.Y(), p.Z()}; }

// Geographic points (radians) over the given box, heights -100 m to 3 km.
struct GeoSample {
    double latitude, longitude, height;
};
inline std::vector<GeoSample> GeoSamples(unsigned seed, int count, double latMin, double latMax, double lonMin,
                                         double lonMax) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> lat(latMin, latMax), lon(lonMin, lonMax), h(-100.0, 3000.0);
    std::vector<GeoSample> out;
    for (int i = 0; i < count; ++i) out.push_back({lat(rng) * LegacyTest::kDeg, lon(rng) * LegacyTest::kDeg, h(rng)});
    return out;
}

// Cartesian points on `ellipsoid` from a global geographic sample.
inline std::vector<Xyz> CartesianSamples(const CEllipsoid& ellipsoid, unsigned seed, int count) {
    std::vector<Xyz> out;
    for (const GeoSample& g : GeoSamples(seed, count, -85.0, 85.0, -180.0, 180.0)) {
        CGeographicPoint p(&ellipsoid);
        SetGeographicPoint(p, g.latitude, g.longitude, g.height);
        CCartesianPoint c(&ellipsoid);
        ellipsoid.GeographicToCartesian(p, c);
        out.push_back(XyzOf(c));
    }
    return out;
}

// One cct run of a definition over cartesian points: the x, y, z of every line.
inline std::vector<Xyz> CctCartesian(const std::string& definition, const std::vector<Xyz>& points) {
    std::string input;
    for (const Xyz& p : points)
        input += LegacyTest::Number(p.x) + " " + LegacyTest::Number(p.y) + " " + LegacyTest::Number(p.z) + " 0\n";
    std::vector<Xyz> out;
    for (const auto& row : OrvTest::RunToolOnLines("PROJ_NETWORK=OFF cct -d 9 " + definition, input)) {
        if (row.size() < 3) return {};
        out.push_back({row[0], row[1], row[2]});
    }
    return out;
}

// One cct run over geographic points in degrees (longitude first): latitude,
// longitude (radians) and height of every line.
inline std::vector<GeoSample> CctGeographic(const std::string& definition, const std::vector<GeoSample>& points) {
    std::string input;
    for (const GeoSample& p : points)
        input += LegacyTest::Number(p.longitude / LegacyTest::kDeg) + " " +
                 LegacyTest::Number(p.latitude / LegacyTest::kDeg) + " " + LegacyTest::Number(p.height) + " 0\n";
    std::vector<GeoSample> out;
    for (const auto& row : OrvTest::RunToolOnLines("PROJ_NETWORK=OFF cct -d 12 " + definition, input)) {
        if (row.size() < 3) return {};
        out.push_back({row[1] * LegacyTest::kDeg, row[0] * LegacyTest::kDeg, row[2]});
    }
    return out;
}

// PROJ's hgridshift forward (or inverse) over the points (longitude and
// latitude in degrees), one run.
inline std::vector<std::vector<double>> Hgridshift(const std::string& grid, bool inverse,
                                                   const std::vector<std::array<double, 2>>& lonLat) {
    std::ostringstream input;
    for (const auto& p : lonLat) input << LegacyTest::Number(p[0]) << ' ' << LegacyTest::Number(p[1]) << " 0 0\n";
    return OrvTest::RunToolOnLines(std::string("cct -d 12 ") + (inverse ? "-I " : "") + "+proj=hgridshift +grids=" + grid,
                                   input.str());
}

// The largest difference (degrees) of the grid's Forward, or Backward when
// `inverse`, at each point from hgridshift's row for it; each shift must
// succeed. `wrapLongitude` first takes a longitude to the row's side of the
// antimeridian. Call it under ASSERT_NO_FATAL_FAILURE.
template <class Grid>
void WorstAgainstHgridshift(const Grid& grid, bool inverse, const std::vector<std::array<double, 2>>& points,
                            const std::vector<std::vector<double>>& rows, bool wrapLongitude, double& worst) {
    worst = 0.0;
    ASSERT_EQ(rows.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        double latitude = points[i][1] * LegacyTest::kDeg, longitude = points[i][0] * LegacyTest::kDeg;
        ASSERT_TRUE(inverse ? grid.Backward(latitude, longitude) : grid.Forward(latitude, longitude));
        ASSERT_GE(rows[i].size(), 2u);
        double lonDeg = longitude / LegacyTest::kDeg;
        if (wrapLongitude) {
            if (lonDeg - rows[i][0] > 180.0) lonDeg -= 360.0;
            if (rows[i][0] - lonDeg > 180.0) lonDeg += 360.0;
        }
        worst = LegacyTest::Worse(worst, std::fabs(lonDeg - rows[i][0]));
        worst = LegacyTest::Worse(worst, std::fabs(latitude / LegacyTest::kDeg - rows[i][1]));
    }
}

// A datum grid that adds fixed increments (radians) forwards and subtracts
// them backwards, counting its calls.
class OffsetGrid : public NadconGrid {
public:
    OffsetGrid(int kind, double dLatitude, double dLongitude) : NadconGrid(kind), dLat_(dLatitude), dLon_(dLongitude) {}
    bool Forward(double& latitude, double& longitude) const override {
        ++forwardCalls;
        latitude += dLat_;
        longitude += dLon_;
        return true;
    }
    bool Backward(double& latitude, double& longitude) const override {
        ++backwardCalls;
        latitude -= dLat_;
        longitude -= dLon_;
        return true;
    }
    mutable int forwardCalls = 0;
    mutable int backwardCalls = 0;

private:
    double dLat_, dLon_;
};

}  // namespace ShiftTest
