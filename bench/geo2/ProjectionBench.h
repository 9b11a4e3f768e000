#pragma once
// What the map projection benchmarks share: a projection with its PROJ
// string and a point window, the same 10^6 points (radians) and PROJ's
// forward of them, and the three runs beside one another: ours (with the
// largest difference from PROJ's result, metres forward and radians back,
// as max_diff), one proj_trans_generic call over all points and a
// proj_trans loop. A file names its set and defines ours, proj_generic and
// proj_loop over it for ORV_PROJECTION_BENCH.

#include <benchmark/benchmark.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "geo2/projections/MapProjection.h"

namespace OrvBench {

inline constexpr std::size_t projection_point_count = 1000000;

struct projection_setup {
    std::unique_ptr<Orv::geo2::map_projection> forward;
    const char* proj;
    double lon0, lon_half, lat_low, lat_high;  // degrees
};

struct projection_data {
    std::vector<PJ_COORD> geographic;  // radians
    std::vector<PJ_COORD> grid;        // PROJ's forward of them
    PJ* proj = nullptr;
};

// Made on first use, from the seed and the setup's window.
inline const projection_data& prepare(projection_data& d, const projection_setup& s, std::uint64_t seed) {
    if (d.proj != nullptr) return d;
    constexpr double deg = std::numbers::pi / 180.0;
    d.proj = proj_create(PJ_DEFAULT_CTX, s.proj);
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> lon(s.lon0 - s.lon_half, s.lon0 + s.lon_half);
    std::uniform_real_distribution<double> lat(s.lat_low, s.lat_high);
    d.geographic.resize(projection_point_count);
    for (auto& c : d.geographic) c = proj_coord(lon(rng) * deg, lat(rng) * deg, 0.0, 0.0);
    d.grid = d.geographic;
    proj_trans_generic(d.proj, PJ_FWD, &d.grid[0].xyzt.x, sizeof(PJ_COORD), projection_point_count,
                       &d.grid[0].xyzt.y, sizeof(PJ_COORD), projection_point_count, nullptr, 0, 0, nullptr, 0, 0);
    return d;
}

inline void run_ours(benchmark::State& state, const projection_setup& s, const projection_data& d, bool reverse) {
    std::unique_ptr<Orv::geo2::transform> t;
    if (reverse) s.forward->inverse(t);
    else s.forward->clone(t);
    const auto& in = reverse ? d.grid : d.geographic;
    const auto& expected = reverse ? d.geographic : d.grid;
    for (auto _ : state) {
        Orv::vertex<double> out{};
        for (std::size_t i = 0; i < projection_point_count; ++i) {
            t->apply(out, {in[i].xyzt.x, in[i].xyzt.y, 0.0});
            benchmark::DoNotOptimize(out);
        }
    }
    double worst = 0.0;
    Orv::vertex<double> out{};
    for (std::size_t i = 0; i < projection_point_count; ++i) {
        t->apply(out, {in[i].xyzt.x, in[i].xyzt.y, 0.0});
        worst = std::max({worst, std::fabs(out.x - expected[i].xyzt.x), std::fabs(out.y - expected[i].xyzt.y)});
    }
    state.counters["max_diff"] = worst;
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(projection_point_count));
}

inline void run_proj_generic(benchmark::State& state, const projection_data& d, bool reverse) {
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<PJ_COORD> c = reverse ? d.grid : d.geographic;
        state.ResumeTiming();
        proj_trans_generic(d.proj, reverse ? PJ_INV : PJ_FWD, &c[0].xyzt.x, sizeof(PJ_COORD), projection_point_count,
                           &c[0].xyzt.y, sizeof(PJ_COORD), projection_point_count, nullptr, 0, 0, nullptr, 0, 0);
        benchmark::DoNotOptimize(c.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(projection_point_count));
}

inline void run_proj_loop(benchmark::State& state, const projection_data& d, bool reverse) {
    const auto& in = reverse ? d.grid : d.geographic;
    for (auto _ : state) {
        for (std::size_t i = 0; i < projection_point_count; ++i)
            benchmark::DoNotOptimize(proj_trans(d.proj, reverse ? PJ_INV : PJ_FWD, in[i]));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(projection_point_count));
}

}  // namespace OrvBench

// The six runs of one projection, each once, in milliseconds.
#define ORV_PROJECTION_BENCH(name, w)                                                                       \
    BENCHMARK_CAPTURE(ours, name##_forward, w, false)->Iterations(1)->Unit(benchmark::kMillisecond);        \
    BENCHMARK_CAPTURE(proj_generic, name##_forward, w, false)->Iterations(1)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(proj_loop, name##_forward, w, false)->Iterations(1)->Unit(benchmark::kMillisecond);    \
    BENCHMARK_CAPTURE(ours, name##_reverse, w, true)->Iterations(1)->Unit(benchmark::kMillisecond);         \
    BENCHMARK_CAPTURE(proj_generic, name##_reverse, w, true)->Iterations(1)->Unit(benchmark::kMillisecond);  \
    BENCHMARK_CAPTURE(proj_loop, name##_reverse, w, true)->Iterations(1)->Unit(benchmark::kMillisecond)
