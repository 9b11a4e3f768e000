#pragma once
// What the projection tests share when they compare against PROJ (its cct
// and its C API) and GeographicLib's projection tools: full-precision
// numbers, fixed-seed point samples in degrees, the ground distance between
// two nearby geographic points, and a projection against cct or PROJ's
// pipeline over a batch of points.

#include <gtest/gtest.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "geo2/items/DatumEllipsoid.h"
#include "geo2/items/Ellipsoid.h"
#include "geo2/operations/Transform.h"
#include "tests/support/MissingFixture.h"
#include "tests/support/ToolOracle.h"

namespace Orv::geo2::test {

inline constexpr double pi = std::numbers::pi;
inline constexpr double deg = pi / 180.0;
inline constexpr double arcsec = deg / 3600.0;

// The ellipsoids of the published examples.
inline const datum_ellipsoid wgs84("WGS 84", 6378137.0, 298.257223563);
inline const datum_ellipsoid bessel("Bessel 1841", 6377397.155, 299.1528128);

// Degrees, minutes and seconds in radians; the sign of d is the sign of all.
inline double dms(double d, double m, double s) {
    return (std::fabs(d) + m / 60.0 + s / 3600.0) * (d < 0 ? -deg : deg);
}

inline std::string number(double x) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", x);
    return buffer;
}

// GeographicLib's "-e a f".
inline std::string geographiclib_ellipsoid(const ellipsoid& e) { return " -e " + number(e.a()) + " " + number(e.f()); }
// PROJ's "+a +rf" (a sphere has no rf).
inline std::string proj_ellipsoid(const ellipsoid& e) {
    return " +a=" + number(e.a()) + (e.f() > 0.0 ? " +rf=" + number(1.0 / e.f()) : " +b=" + number(e.a()));
}

// A point in degrees: latitude and longitude difference from the central meridian.
struct degree_point {
    double lat;
    double dlon;
};

// count points with |lat| ≤ max_lat and |dlon| ≤ max_dlon, plus the corners
// and edges of that window.
inline std::vector<degree_point> sample_points(unsigned seed, int count, double max_lat, double max_dlon) {
    std::vector<degree_point> points;
    for (double lat : {-max_lat, -45.0, 0.0, 30.0, max_lat})
        for (double dlon : {-max_dlon, 0.0, 0.5 * max_dlon, max_dlon}) points.push_back({lat, dlon});
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> lat(-max_lat, max_lat), dlon(-max_dlon, max_dlon);
    for (int i = 0; i < count; ++i) points.push_back({lat(rng), dlon(rng)});
    return points;
}

// Metres between two nearby points (radians), on the ellipsoid's radii.
inline double ground_distance(const ellipsoid& e, double lon1, double lat1, double lon2, double lat2) {
    const double s = std::sin(lat1);
    double dl = lon2 - lon1;
    dl = std::remainder(dl, 2.0 * std::numbers::pi);
    return std::hypot((lat2 - lat1) * e.meridian_radius_sin(s),
                      dl * e.prime_vertical_radius_sin(s) * std::cos(lat1));
}

// The transform's result at p or (lon, lat, 0), and its inverse's at grid.
inline vertex<double> forward(const transform& t, const vertex<double>& p) {
    vertex<double> out{};
    return t.apply(out, p);
}
inline vertex<double> forward(const transform& t, double lon, double lat) { return forward(t, {lon, lat, 0.0}); }

inline vertex<double> reverse_of(const transform& t, const vertex<double>& grid) {
    std::unique_ptr<transform> r;
    t.inverse(r);
    vertex<double> out;
    return r->apply(out, grid);
}

// False, after skipping (or failing under CI), when the tool is missing.
inline bool HaveTool(const char* tool, const char* package) {
    if (OrvTest::ToolAvailable(tool)) return true;
    OrvTest::SkipOrFailUnderCi(std::string("no ") + tool + " (Debian package " + package + ")");
    return false;
}

// The largest difference of the forward from cct's grid coordinates
// (metres) and of the reverse of cct's coordinates from the points
// (radians); geographic points in radians.
struct cct_comparison {
    bool ran = false;
    double forward = 0.0;
    double reverse = 0.0;
};

inline cct_comparison CompareWithCct(const transform& projection, const std::string& definition,
                                     const std::vector<vertex<double>>& points) {
    std::string input;
    for (const auto& g : points) input += number(g.x / deg) + " " + number(g.y / deg) + " 0 0\n";
    const auto rows = OrvTest::RunToolOnLines("cct -d 10 " + definition, input);
    cct_comparison result;
    if (rows.size() != points.size()) return result;
    result.ran = true;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const vertex<double> grid = forward(projection, points[i]);
        result.forward = std::max({result.forward, std::fabs(grid.x - rows[i][0]), std::fabs(grid.y - rows[i][1])});
        const vertex<double> back = reverse_of(projection, {rows[i][0], rows[i][1], 0.0});
        result.reverse = std::max({result.reverse, std::fabs(back.x - points[i].x), std::fabs(back.y - points[i].y)});
    }
    return result;
}

// PROJ's answers through its C API for a batch of points: a pipeline of
// one projection step run forward (radians in, metres out) or backward.
// Empty when PROJ cannot build the pipeline; a point PROJ refuses comes
// back as HUGE_VAL.
inline std::vector<vertex<double>> ProjPipeline(const std::string& projection, PJ_DIRECTION direction,
                                                const std::vector<vertex<double>>& points) {
    PJ* pipeline = proj_create(PJ_DEFAULT_CTX, ("+proj=pipeline +step " + projection).c_str());
    if (pipeline == nullptr) return {};
    std::vector<vertex<double>> out;
    out.reserve(points.size());
    for (const auto& p : points) {
        const PJ_COORD c = proj_trans(pipeline, direction, proj_coord(p.x, p.y, p.z, 0.0));
        out.push_back({c.xyz.x, c.xyz.y, c.xyz.z});
    }
    proj_destroy(pipeline);
    return out;
}

// CompareWithCct through PROJ's C API: ran is false when PROJ cannot build
// the pipeline.
inline cct_comparison CompareWithProj(const transform& projection, const std::string& definition,
                                      const std::vector<vertex<double>>& points) {
    const auto grids = ProjPipeline(definition, PJ_FWD, points);
    cct_comparison result;
    if (grids.size() != points.size()) return result;
    result.ran = true;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const vertex<double> grid = forward(projection, points[i]);
        result.forward = std::max({result.forward, std::fabs(grid.x - grids[i].x), std::fabs(grid.y - grids[i].y)});
        const vertex<double> back = reverse_of(projection, grids[i]);
        result.reverse = std::max({result.reverse, std::fabs(back.x - points[i].x), std::fabs(back.y - points[i].y)});
    }
    return result;
}

}  // namespace Orv::geo2::test
