// Point-in-area tests of 10^6 random points against an area whose boundary
// has 10^4 vertices: ours beside Boost.Geometry's within and GEOS's
// prepared contains (which includes making each point geometry).

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "cad/areas/Areas.h"

namespace {

namespace bg = boost::geometry;
using BgPoint = bg::model::d2::point_xy<double>;
using BgPolygon = bg::model::polygon<BgPoint>;
using P = Orv::vertex2d<double>;

// Also the length at which the benchmarks wrap their index into the points.
constexpr std::size_t kPoints = 1000000;

// A star-shaped outer of 9,000 vertices and ten holes of 100.
struct Fixture {
    Orv::cg::area area;
    std::vector<P> points;

    Fixture() {
        std::mt19937_64 rng(104);
        std::uniform_real_distribution<double> radius(800.0, 1000.0), u(-1000.0, 1000.0);
        // All rings draw from the one generator, so changing the order of the calls or a vertex
        // count changes every later ring and the test points as well.
        const auto ring = [&](double cx, double cy, double r0, double r1, int n, bool hole) {
            std::uniform_real_distribution<double> r(r0, r1);
            Orv::cg::contour c;
            c.hole = hole;
            for (int i = 0; i < n; ++i) {
                // Holes run clockwise and the outer ring counterclockwise. As i stops at n - 1,
                // the first point is not repeated at the end.
                const double t = 2 * 3.141592653589793 * i / n * (hole ? -1 : 1);
                const double rr = r(rng);
                c.points.push_back({cx + rr * std::cos(t), cy + rr * std::sin(t)});
            }
            return c;
        };
        // The outer ring must come first: the Boost and GEOS benchmarks take index 0 as the outer
        // ring and everything from 1 on as holes.
        area.push_back(ring(0, 0, 800, 1000, 9000, false));
        for (int k = 0; k < 10; ++k) {
            const double t = 2 * 3.141592653589793 * k / 10;
            // A hole reaches from 420 to 580 at most from the centre, inside the outer ring's
            // minimum of 800. Neighbouring centres are about 309 apart, more than twice the
            // largest radius of 80, so holes do not overlap.
            area.push_back(ring(500 * std::cos(t), 500 * std::sin(t), 60, 80, 100, true));
        }
        points.reserve(kPoints);
        // The points fill a square of side 2000 around the centre, so some fall outside the outer
        // ring, some in holes and some in the area itself.
        for (std::size_t i = 0; i < kPoints; ++i) points.push_back({u(rng), u(rng)});
    }
};

const Fixture& Data() {
    // Built on the first call and shared by the three benchmarks, which thus test the same points
    // in the same order.
    static const Fixture f;
    return f;
}

void BM_AreaContains(benchmark::State& state) {
    const Fixture& f = Data();
    std::size_t i = 0, inside = 0;
    for (auto _ : state) {
        inside += Orv::cg::area_contains(f.points[i], f.area) ? 1 : 0;
        // The library chooses the number of iterations and may go past the last point, so index
        // 999,999 is followed by 0.
        i = i + 1 == kPoints ? 0 : i + 1;
    }
    // Using the count after the loop keeps the compiler from dropping the tests as having no
    // effect.
    benchmark::DoNotOptimize(inside);
    state.SetItemsProcessed(static_cast<long>(state.iterations()));
}
BENCHMARK(BM_AreaContains);

void BM_BoostGeometryWithin(benchmark::State& state) {
    const Fixture& f = Data();
    BgPolygon polygon;
    for (const auto& p : f.area[0].points) polygon.outer().emplace_back(p.x, p.y);
    for (std::size_t k = 1; k < f.area.size(); ++k) {
        polygon.inners().emplace_back();
        for (const auto& p : f.area[k].points) polygon.inners().back().emplace_back(p.x, p.y);
    }
    // Boost's default polygon is clockwise and closed, while the outer ring copied here is
    // counterclockwise and open. This call reverses and closes rings as needed; without it within
    // could give wrong answers.
    bg::correct(polygon);
    std::size_t i = 0, inside = 0;
    for (auto _ : state) {
        inside += bg::within(BgPoint(f.points[i].x, f.points[i].y), polygon) ? 1 : 0;
        i = i + 1 == kPoints ? 0 : i + 1;
    }
    benchmark::DoNotOptimize(inside);
    state.SetItemsProcessed(static_cast<long>(state.iterations()));
}
BENCHMARK(BM_BoostGeometryWithin);

GEOSGeometry* Ring(GEOSContextHandle_t h, const Orv::cg::contour& c) {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(c.points.size() + 1), 2);
    // Runs one past the last point so that the modulo repeats the first and closes the ring, as
    // GEOS requires. An empty contour is not allowed.
    for (std::size_t i = 0; i <= c.points.size(); ++i) {
        const P& p = c.points[i % c.points.size()];
        GEOSCoordSeq_setXY_r(h, seq, static_cast<unsigned>(i), p.x, p.y);
    }
    return GEOSGeom_createLinearRing_r(h, seq);
}

void BM_GeosPreparedContains(benchmark::State& state) {
    const Fixture& f = Data();
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> holes;
    for (std::size_t k = 1; k < f.area.size(); ++k) holes.push_back(Ring(h, f.area[k]));
    // The polygon takes ownership of the rings but not of the vector's array, so destroying the
    // polygon later frees the holes too.
    GEOSGeometry* polygon =
        GEOSGeom_createPolygon_r(h, Ring(h, f.area[0]), holes.data(), static_cast<unsigned>(holes.size()));
    // The prepared geometry refers to the polygon rather than copying it, so the polygon must
    // outlive it. This is why the prepared one is destroyed first below.
    const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, polygon);
    std::size_t i = 0, inside = 0;
    for (auto _ : state) {
        GEOSGeometry* point = GEOSGeom_createPointFromXY_r(h, f.points[i].x, f.points[i].y);
        // The call returns 1 for true, 0 for false and 2 on an exception, so comparing with 1
        // keeps an error from counting as inside.
        inside += GEOSPreparedContains_r(h, prepared, point) == 1 ? 1 : 0;
        GEOSGeom_destroy_r(h, point);
        i = i + 1 == kPoints ? 0 : i + 1;
    }
    benchmark::DoNotOptimize(inside);
    state.SetItemsProcessed(static_cast<long>(state.iterations()));
    GEOSPreparedGeom_destroy_r(h, prepared);
    GEOSGeom_destroy_r(h, polygon);
    GEOS_finish_r(h);
}
BENCHMARK(BM_GeosPreparedContains);

}  // namespace
