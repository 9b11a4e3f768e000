// The four boolean operations on two overlapping star-shaped areas of 10^3,
// 10^4 and 10^5 vertices in all: ours beside GEOS's overlay and Clipper
// (even-odd fill, coordinates scaled to its integers) on the same inputs.

#include <benchmark/benchmark.h>
#include <geos_c.h>
#include <polyclipping/clipper.hpp>

#include <cmath>
#include <cstddef>
#include <map>
#include <random>
#include <vector>

#include "cad/areas/AreaBoolean.h"

namespace {

using Orv::cg::area;
using Orv::cg::area_operation;

// A wavy ring of n vertices with a little noise, and a hole of a tenth of
// them: a horizontal line crosses few edges, as with surveyed boundaries.
area Star(std::mt19937_64& rng, double cx, std::size_t n) {
    std::uniform_real_distribution<double> noise(-0.5, 0.5);
    // The result lies between 819.5 and 980.5, since the two sines add at most 80 either way and
    // the noise 0.5. Every call draws from rng, so the order of the calls fixes the shape.
    const auto radius = [&](double t) { return 900 + 60 * std::sin(7 * t) + 20 * std::sin(23 * t + 1) + noise(rng); };
    area a(2);
    // Integer division: of 500 vertices 50 go to the hole and 450 to the outer ring. Below n = 30
    // the hole would have fewer than three points.
    const std::size_t hole = n / 10;
    for (std::size_t i = 0; i < n - hole; ++i) {
        // Dividing by the number of points stops one step short of the full turn, so the last
        // point does not repeat the first. The ring's closing edge is implied.
        const double t = 2 * 3.141592653589793 * static_cast<double>(i) / static_cast<double>(n - hole);
        const double r = radius(t);
        a[0].points.push_back({cx + r * std::cos(t), r * std::sin(t)});
    }
    a[1].hole = true;
    for (std::size_t i = 0; i < hole; ++i) {
        // The negative angle runs the hole clockwise, against the counterclockwise outer ring.
        const double t = -2 * 3.141592653589793 * static_cast<double>(i) / static_cast<double>(hole);
        // Scaled by 0.3, the hole's radius stays between about 246 and 294, well inside the outer
        // ring's minimum of 819.5, so the two rings cannot touch.
        const double r = radius(t) * 0.3;
        a[1].points.push_back({cx + r * std::cos(t), r * std::sin(t)});
    }
    return a;
}

struct Inputs {
    area subject, clip;
};

// Builds the inputs for a size on first use and then hands out the same pair, so all three
// libraries work on identical areas. The reference stays valid because later insertions into a
// std::map do not move its elements.
const Inputs& Data(std::size_t vertices) {
    static std::map<std::size_t, Inputs> cache;
    auto it = cache.find(vertices);
    if (it == cache.end()) {
        // The seed depends on the size alone, which makes the inputs the same in every run.
        std::mt19937_64 rng(105 + vertices);
        // A braced list is evaluated from left to right, so the subject always takes its noise
        // from rng before the clip. With centres 600 apart and radii of about 900, the outer rings
        // cross and neither contains the other.
        Inputs in{Star(rng, 0, vertices / 2), Star(rng, 600, vertices / 2)};
        it = cache.emplace(vertices, std::move(in)).first;
    }
    return it->second;
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

template <area_operation Op>
void BM_Ours(benchmark::State& state) {
    const Inputs& in = Data(static_cast<std::size_t>(state.range(0)));
    // One result object serves all iterations, so constructing and destroying it is not timed.
    area result;
    for (auto _ : state) {
        Orv::cg::area_binary_operation(Op, in.subject, in.clip, result);
        benchmark::DoNotOptimize(result.data());
    }
}

// GEOS wants a ring closed explicitly, so this writes one coordinate more than the contour has
// points. The contour must not be empty, because the index is taken modulo its size.
GEOSGeometry* Ring(GEOSContextHandle_t h, const Orv::cg::contour& c) {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(c.points.size() + 1), 2);
    for (std::size_t i = 0; i <= c.points.size(); ++i) {
        // For 450 points, i = 450 wraps to 0 and repeats the first point as the last.
        const auto& p = c.points[i % c.points.size()];
        GEOSCoordSeq_setXY_r(h, seq, static_cast<unsigned>(i), p.x, p.y);
    }
    // The new ring takes ownership of the sequence, which therefore must not be destroyed here.
    return GEOSGeom_createLinearRing_r(h, seq);
}

// Expects an outer ring at index 0 and a hole at index 1, as Star builds them. The polygon takes
// over both rings, so destroying it frees them too; the array of holes stays the caller's, which
// is why the address of a local will do.
GEOSGeometry* Polygon(GEOSContextHandle_t h, const area& a) {
    GEOSGeometry* hole = Ring(h, a[1]);
    return GEOSGeom_createPolygon_r(h, Ring(h, a[0]), &hole, 1);
}

template <area_operation Op>
void BM_Geos(benchmark::State& state) {
    const Inputs& in = Data(static_cast<std::size_t>(state.range(0)));
    GEOSContextHandle_t h = GEOS_init_r();
    // The conversion to GEOS geometries happens before the loop and is not part of the measured
    // time.
    GEOSGeometry* a = Polygon(h, in.subject);
    GEOSGeometry* b = Polygon(h, in.clip);
    for (auto _ : state) {
        GEOSGeometry* r = nullptr;
        // Op is a template argument, so the case is known at compile time and the choice need not
        // cost anything in the loop.
        switch (Op) {
            case area_operation::intersection:
                r = GEOSIntersection_r(h, a, b);
                break;
            case area_operation::difference:
                r = GEOSDifference_r(h, a, b);
                break;
            case area_operation::exclusive_or:
                r = GEOSSymDifference_r(h, a, b);
                break;
            case area_operation::union_of:
                r = GEOSUnion_r(h, a, b);
                break;
        }
        benchmark::DoNotOptimize(r);
        // Each operation returns a new geometry owned by the caller. Freeing it here keeps memory
        // level over many iterations and counts towards the time.
        GEOSGeom_destroy_r(h, r);
    }
    // The geometries go before the context handle, which is needed to destroy them.
    GEOSGeom_destroy_r(h, a);
    GEOSGeom_destroy_r(h, b);
    GEOS_finish_r(h);
}

ClipperLib::Paths Paths(const area& a) {
    ClipperLib::Paths out;
    for (const auto& c : a) {
        ClipperLib::Path p;
        // Scaling by 1e6 before rounding keeps six decimals: x = 1580.5 becomes 1,580,500,000. The
        // first point is not repeated, as Clipper closes the path itself.
        for (const auto& v : c.points)
            p.emplace_back(static_cast<ClipperLib::cInt>(std::llround(v.x * 1e6)),
                           static_cast<ClipperLib::cInt>(std::llround(v.y * 1e6)));
        out.push_back(std::move(p));
    }
    return out;
}

template <area_operation Op>
void BM_Clipper(benchmark::State& state) {
    const Inputs& in = Data(static_cast<std::size_t>(state.range(0)));
    const ClipperLib::Paths a = Paths(in.subject), b = Paths(in.clip);
    // Whatever is not one of the three operations tested falls through to union.
    const ClipperLib::ClipType type = Op == area_operation::intersection ? ClipperLib::ctIntersection
                                      : Op == area_operation::difference ? ClipperLib::ctDifference
                                      : Op == area_operation::exclusive_or ? ClipperLib::ctXor
                                                                           : ClipperLib::ctUnion;
    for (auto _ : state) {
        // A Clipper object accumulates the paths added to it, so each iteration needs a new one.
        // Loading the paths is thus timed along with the operation.
        ClipperLib::Clipper clipper;
        clipper.AddPaths(a, ClipperLib::ptSubject, true);
        clipper.AddPaths(b, ClipperLib::ptClip, true);
        ClipperLib::Paths r;
        // With even-odd fill the direction of the rings does not matter: a point in the hole is
        // enclosed by two rings and so counts as outside.
        clipper.Execute(type, r, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
        benchmark::DoNotOptimize(r.data());
    }
}

// Takes the bare enumerator name and registers one operation for all three libraries at the three
// sizes. The last line has no semicolon because the use supplies it.
#define ORV_AREA_BENCH(op)                                   \
    BENCHMARK_TEMPLATE(BM_Ours, area_operation::op)->Apply(Sizes); \
    BENCHMARK_TEMPLATE(BM_Geos, area_operation::op)->Apply(Sizes); \
    BENCHMARK_TEMPLATE(BM_Clipper, area_operation::op)->Apply(Sizes)

ORV_AREA_BENCH(intersection);
ORV_AREA_BENCH(difference);
ORV_AREA_BENCH(exclusive_or);
ORV_AREA_BENCH(union_of);

}  // namespace
