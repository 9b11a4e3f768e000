#pragma once
// GEOS (its C API) as the oracle of the area tests: plain areas converted to
// GEOS geometries, owned by a small handle.

#include <geos_c.h>

#include <memory>
#include <random>
#include <vector>

#include "cad/model/PlainGeometry.h"

namespace OrvTest {

struct GeosContext {
    GEOSContextHandle_t h = GEOS_init_r();
    GeosContext() = default;
    GeosContext(const GeosContext&) = delete;
    GeosContext& operator=(const GeosContext&) = delete;
    ~GeosContext() { GEOS_finish_r(h); }
};

struct GeomDeleter {
    GEOSContextHandle_t h;
    void operator()(GEOSGeometry* g) const { GEOSGeom_destroy_r(h, g); }
};
using Geom = std::unique_ptr<GEOSGeometry, GeomDeleter>;

inline Geom Own(GEOSContextHandle_t h, GEOSGeometry* g) { return Geom(g, GeomDeleter{h}); }

inline GEOSGeometry* LinearRing(GEOSContextHandle_t h, const Orv::cg::contour& c) {
    const auto n = static_cast<unsigned>(c.points.size());
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, n + 1, 2);
    for (unsigned i = 0; i <= n; ++i) {
        const auto& p = c.points[i % n];
        GEOSCoordSeq_setXY_r(h, seq, i, p.x, p.y);
    }
    return GEOSGeom_createLinearRing_r(h, seq);
}

// One outer contour and its holes.
inline Geom Polygon(GEOSContextHandle_t h, const Orv::cg::contour& outer, const std::vector<Orv::cg::contour>& holes) {
    std::vector<GEOSGeometry*> rings;
    for (const auto& c : holes) rings.push_back(LinearRing(h, c));
    return Own(h, GEOSGeom_createPolygon_r(h, LinearRing(h, outer), rings.data(), static_cast<unsigned>(rings.size())));
}

// An area whose holes each lie inside the outer contour before them.
inline Geom MultiPolygon(GEOSContextHandle_t h, const Orv::cg::area& a) {
    std::vector<GEOSGeometry*> polygons;
    for (std::size_t i = 0; i < a.size();) {
        std::vector<Orv::cg::contour> holes;
        std::size_t j = i + 1;
        for (; j < a.size() && a[j].hole; ++j) holes.push_back(a[j]);
        polygons.push_back(Polygon(h, a[i], holes).release());
        i = j;
    }
    return Own(h, GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, polygons.data(),
                                              static_cast<unsigned>(polygons.size())));
}

inline double Area(GEOSContextHandle_t h, const GEOSGeometry* g) {
    double a = 0;
    GEOSArea_r(h, g, &a);
    return a;
}

inline Geom Point(GEOSContextHandle_t h, double x, double y) { return Own(h, GEOSGeom_createPointFromXY_r(h, x, y)); }

// A star-shaped ring around (cx, cy): radii in [r_min, r_max] at sorted
// angles no more than pi/4 apart, in either orientation.
inline Orv::cg::contour StarRing(std::mt19937_64& rng, double cx, double cy, double r_min, double r_max,
                                 std::size_t n, bool clockwise, bool hole) {
    std::uniform_real_distribution<double> jitter(0.0, 0.9);
    std::uniform_real_distribution<double> radius(r_min, r_max);
    Orv::cg::contour c;
    c.hole = hole;
    const double step = 2.0 * 3.141592653589793 / static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = (static_cast<double>(i) + jitter(rng)) * step * (clockwise ? -1.0 : 1.0);
        const double r = radius(rng);
        c.points.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
    }
    return c;
}

}  // namespace OrvTest
