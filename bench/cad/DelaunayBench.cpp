// The triangulation beside Qhull's Delaunay triangulation of the same
// random points, up to 10^6 of them.

#include <benchmark/benchmark.h>
extern "C" {
#include <libqhull_r/qhull_ra.h>
}

#include <cstdio>
#include <random>
#include <vector>

#include "platform/delaunay/Delaunay.h"

namespace {

// Returns n points as x, y pairs in one array of 2n values. The fixed seed gives both benchmarks
// the same points for a given n.
std::vector<double> RandomCoords(std::size_t n) {
    std::mt19937_64 rng(16);
    std::uniform_real_distribution<double> u(0.0, 10000.0);
    std::vector<double> c(2 * n);
    // Coordinates lie between 500,000 and 510,000, so the offset is large beside the spacing of
    // the points.
    for (double& v : c) v = 500000.0 + u(rng);
    return c;
}

void BM_Triangulate2d(benchmark::State& state) {
    const auto coords = RandomCoords(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // The result is created and destroyed in each iteration, so its memory is part of the
        // time.
        auto t = Orv::Platform::triangulate_2d(coords);
        benchmark::DoNotOptimize(t.data());
    }
    state.SetItemsProcessed(static_cast<long>(state.iterations() * state.range(0)));
}
BENCHMARK(BM_Triangulate2d)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

void BM_QhullDelaunay(benchmark::State& state) {
    const auto coords = RandomCoords(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // Qhull takes a pointer to non-const coordinates, so every iteration gives it a fresh
        // copy, which is timed too.
        std::vector<coordT> c(coords.begin(), coords.end());
        qhT qh_qh;
        qhT* qh = &qh_qh;
        // The structure on the stack is uninitialised and must be zeroed before qh_new_qhull uses
        // it.
        qh_zero(qh, stderr);
        char flags[] = "qhull d Qt Qbb Qc Qz";
        const int code = qh_new_qhull(qh, 2, static_cast<int>(state.range(0)), c.data(), False, flags, nullptr, stderr);
        if (code != 0) state.SkipWithError("qhull failed");
        benchmark::DoNotOptimize(qh->num_facets);
        // Frees Qhull's long memory; the short blocks are left to qh_memfreeshort, which must come
        // after it.
        qh_freeqhull(qh, !qh_ALL);
        int curlong = 0, totlong = 0;
        qh_memfreeshort(qh, &curlong, &totlong);
    }
    state.SetItemsProcessed(static_cast<long>(state.iterations() * state.range(0)));
}
BENCHMARK(BM_QhullDelaunay)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

}  // namespace
