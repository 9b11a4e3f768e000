// The triangle search of a TIN model of about 100,000 triangles, for random
// points and for points that walk along a line (consecutive points mostly
// in the triangle found last), and the building of the search grid. The
// triangulation itself runs beside Qhull's in bench/cad/DelaunayBench.cpp.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "geo2/grids/TinShift.h"

namespace {

using Orv::geo2::tin_shift;

// 50,000 random points: about 100,000 Delaunay triangles.
const tin_shift& Model() {
    static const tin_shift model = [] {
        std::mt19937_64 rng(100000);
        std::uniform_real_distribution<double> u(0.0, 10000.0);
        Orv::geo2::tin_mesh mesh;
        for (int i = 0; i < 50000; ++i) mesh.vertices.push_back({500000.0 + u(rng), 6000000.0 + u(rng), u(rng) / 1000});
        tin_shift m;
        m.set_model(mesh, {});
        m.prepare_model(false);
        return m;
    }();
    return model;
}

std::vector<Orv::vertex<double>> Points(bool coherent) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(0.0, 10000.0);
    std::vector<Orv::vertex<double>> points(4096);
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (coherent) {
            points[i] = {500000.0 + 100.0 + i * 2.0, 6000000.0 + 5000.0 + i * 0.5, 0.0};
        } else {
            points[i] = {500000.0 + u(rng), 6000000.0 + u(rng), 0.0};
        }
    }
    return points;
}

void BM_SelectTriangle(benchmark::State& state) {
    tin_shift m(Model());
    const auto points = Points(state.range(0) != 0);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.select_triangle(points[i++ % points.size()]));
    }
    state.SetLabel(state.range(0) != 0 ? "coherent" : "random");
    state.counters["triangles"] = double(m.triangles.size());
}
BENCHMARK(BM_SelectTriangle)->Arg(0)->Arg(1);

void BM_BuildSearchGrid(benchmark::State& state) {
    tin_shift m(Model());
    for (auto _ : state) {
        m.build_search_grid();
        benchmark::DoNotOptimize(m.search_grid.get());
    }
    state.counters["triangles"] = double(m.triangles.size());
}
BENCHMARK(BM_BuildSearchGrid)->Unit(benchmark::kMillisecond);

}  // namespace
