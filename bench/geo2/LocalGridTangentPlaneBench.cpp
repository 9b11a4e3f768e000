// The engineering grid's apply per point, forward and reverse, with the heap
// allocations counted over the run (none expected); and the tangent plane
// forward and reverse beside PROJ's pipeline of the same steps (cart,
// topocentric, the false origin, the grid angle, k on three axes) over the
// same 10^6 points within 50 km of the origin (WGS 84), one proj_trans_generic
// call. PROJ reports its largest difference from our results (max_diff_m; a
// ground distance on the semi-major axis for the reverse).

#include <benchmark/benchmark.h>
#include <proj.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "bench/geo2/ProjOperation.h"
#include "geo2/items/DatumEllipsoid.h"
#include "geo2/operations/LocalGrid.h"
#include "geo2/projections/TangentPlane.h"

namespace {
std::atomic<std::size_t> g_allocations{0};
}

// Counting replacements of the global allocation functions (both sides use
// malloc and free).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using Orv::vertex;
using namespace Orv::geo2;

constexpr std::size_t kPoints = 1000000;
constexpr double kDeg = std::numbers::pi / 180.0;
constexpr double kLon0 = 5.0 * kDeg, kLat0 = 55.0 * kDeg, kH0 = 200.0;
constexpr double kFe = 1000.0, kFn = 2000.0, kK = 0.9996, kGamma = 15.0 * kDeg;

template <class F>
void run(benchmark::State& state, std::vector<vertex<double>>& out, const std::vector<vertex<double>>& in, F f) {
    out.resize(in.size());
    const std::size_t before = g_allocations.load();
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); ++i) f(out[i], in[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["allocations"] = static_cast<double>(g_allocations.load() - before);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
}

// ---- engineering grid ----

const engineering_grid& site() {
    static const engineering_grid g({100, 200, 0}, {512345.25, 6123456.5, 12}, {1.0002, 0.9998, 1},
                                    {0.9996, 0.9996, 1}, 0.1, 0.35);
    return g;
}
const reverse_engineering_grid& site_reverse() {
    static const reverse_engineering_grid g(site());
    return g;
}

const std::vector<vertex<double>>& map_points() {
    static const std::vector<vertex<double>> points = [] {
        std::mt19937_64 random(88);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        std::vector<vertex<double>> v(kPoints);
        for (auto& p : v) p = {512345.25 + unit(random) * 5000, 6123456.5 + unit(random) * 5000, unit(random) * 50};
        return v;
    }();
    return points;
}

void BM_EngineeringGrid(benchmark::State& state, bool reverse) {
    const transform& t = reverse ? static_cast<const transform&>(site_reverse()) : site();
    std::vector<vertex<double>> out;
    run(state, out, map_points(), [&t](vertex<double>& o, const vertex<double>& p) { t.apply(o, p); });
}

// ---- tangent plane ----

const datum_ellipsoid& wgs84() {
    static const datum_ellipsoid e = datum_ellipsoid::wgs_84();
    return e;
}
const tangent_plane& plane() {
    static const tangent_plane p(wgs84(), {kLon0, kLat0}, {kFe, kFn}, kK, kH0, kGamma);
    return p;
}
const reverse_tangent_plane& plane_reverse() {
    static const reverse_tangent_plane p(plane());
    return p;
}

std::string number(double x) {
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", x);
    return b;
}

const std::string& pipeline() {
    static const std::string s =
        "+proj=pipeline +step +proj=cart +ellps=WGS84 +step +proj=topocentric +ellps=WGS84 +lat_0=55 +lon_0=5 "
        "+h_0=200 +step +proj=affine +xoff=" + number(-kFe) + " +yoff=" + number(-kFn) +
        " +step +proj=affine +s11=" + number(std::cos(kGamma)) + " +s12=" + number(-std::sin(kGamma)) +
        " +s21=" + number(std::sin(kGamma)) + " +s22=" + number(std::cos(kGamma)) +
        " +step +proj=affine +s11=" + number(kK) + " +s22=" + number(kK) + " +s33=" + number(kK);
    return s;
}

// Within about 50 km of the origin, heights to 2 km.
const std::vector<vertex<double>>& geographic() {
    static const std::vector<vertex<double>> points = [] {
        std::mt19937_64 random(8837);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        std::vector<vertex<double>> v(kPoints);
        for (auto& p : v) p = {kLon0 + unit(random) * 0.75 * kDeg, kLat0 + unit(random) * 0.45 * kDeg,
                               1000 + unit(random) * 1000};
        return v;
    }();
    return points;
}

const std::vector<vertex<double>>& grid() {
    static const std::vector<vertex<double>> points = [] {
        std::vector<vertex<double>> v(kPoints);
        for (std::size_t i = 0; i < kPoints; ++i) plane().apply(v[i], geographic()[i]);
        return v;
    }();
    return points;
}

double max_diff(const std::vector<vertex<double>>& a, bool reverse) {
    const auto& b = reverse ? geographic() : grid();
    double m = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (reverse)
            m = std::max({m, wgs84().a() * std::hypot(a[i].y - b[i].y, (a[i].x - b[i].x) * std::cos(b[i].y)),
                          std::fabs(a[i].z - b[i].z)});
        else
            m = std::max({m, std::fabs(a[i].x - b[i].x), std::fabs(a[i].y - b[i].y), std::fabs(a[i].z - b[i].z)});
    }
    return m;
}

void BM_TangentPlane(benchmark::State& state, bool reverse) {
    const transform& t = reverse ? static_cast<const transform&>(plane_reverse()) : plane();
    std::vector<vertex<double>> out;
    run(state, out, reverse ? grid() : geographic(), [&t](vertex<double>& o, const vertex<double>& p) { t.apply(o, p); });
}

void BM_ProjPipeline(benchmark::State& state, bool reverse) {
    const OrvBench::proj_op p(pipeline().c_str());
    if (p.op == nullptr) {
        state.SkipWithError("PROJ pipeline not created");
        return;
    }
    const auto& in = reverse ? grid() : geographic();
    std::vector<vertex<double>> out;
    for (auto _ : state) {
        out = in;
        proj_trans_generic(p.op, reverse ? PJ_INV : PJ_FWD, &out[0].x, sizeof(vertex<double>), out.size(),
                           &out[0].y, sizeof(vertex<double>), out.size(), &out[0].z, sizeof(vertex<double>),
                           out.size(), nullptr, 0, 0);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
    state.counters["max_diff_m"] = max_diff(out, reverse);
}

}  // namespace

BENCHMARK_CAPTURE(BM_EngineeringGrid, forward, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineeringGrid, reverse, true)->Iterations(1)->Unit(benchmark::kMillisecond);
// One run each over the same points; ours first in each pair.
BENCHMARK_CAPTURE(BM_TangentPlane, forward, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProjPipeline, forward, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TangentPlane, reverse, true)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProjPipeline, reverse, true)->Iterations(1)->Unit(benchmark::kMillisecond);
