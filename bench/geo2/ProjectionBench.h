#pragma once
// Forward and reverse per point of one of our map projections beside the
// raw PROJ operation of the same definition (radians in): one
// proj_trans_generic call over all points and a proj_trans loop. The same
// 10^6 points in the projection's domain, one run each; our benchmarks
// report the largest difference from PROJ's result (metres forward,
// radians back) as max_diff.

#include <benchmark/benchmark.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "geo2/projections/MapProjection.h"

namespace OrvBench {

inline constexpr double projection_deg = std::numbers::pi / 180.0;
inline constexpr std::size_t projection_point_count = 1000000;

struct projection_setup {
    std::unique_ptr<Orv::geo2::map_projection> forward;
    const char* proj;
    double lon0, lon_half, lat_low, lat_high;  // degrees
    unsigned seed;
};

using projection_setup_fn = const projection_setup& (*)();

struct projection_data {
    std::vector<PJ_COORD> geographic;  // radians
    std::vector<PJ_COORD> grid;        // PROJ's forward of them
    PJ* proj = nullptr;
    projection_data() = default;
    projection_data(const projection_data&) = delete;
    projection_data& operator=(const projection_data&) = delete;
    ~projection_data() { proj_destroy(proj); }
};

inline const projection_data& data_of(const projection_setup& s) {
    static std::map<const projection_setup*, projection_data> all;
    projection_data& d = all[&s];
    if (d.proj == nullptr) {
        d.proj = proj_create(PJ_DEFAULT_CTX, s.proj);
        if (d.proj == nullptr) return d;
        std::mt19937_64 rng(s.seed);
        std::uniform_real_distribution<double> lon(s.lon0 - s.lon_half, s.lon0 + s.lon_half);
        std::uniform_real_distribution<double> lat(s.lat_low, s.lat_high);
        d.geographic.resize(projection_point_count);
        for (auto& c : d.geographic) c = proj_coord(lon(rng) * projection_deg, lat(rng) * projection_deg, 0.0, 0.0);
        d.grid = d.geographic;
        proj_trans_generic(d.proj, PJ_FWD, &d.grid[0].xyzt.x, sizeof(PJ_COORD), projection_point_count,
                           &d.grid[0].xyzt.y, sizeof(PJ_COORD), projection_point_count, nullptr, 0, 0, nullptr, 0, 0);
    }
    return d;
}

inline void ours(benchmark::State& state, projection_setup_fn setup, bool reverse) {
    const projection_data& d = data_of(setup());
    if (d.proj == nullptr) {
        state.SkipWithError("PROJ does not take the definition");
        return;
    }
    std::unique_ptr<Orv::geo2::transform> t;
    if (reverse) setup().forward->inverse(t);
    else setup().forward->clone(t);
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

inline void proj_generic(benchmark::State& state, projection_setup_fn setup, bool reverse) {
    const projection_data& d = data_of(setup());
    if (d.proj == nullptr) {
        state.SkipWithError("PROJ does not take the definition");
        return;
    }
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

inline void proj_loop(benchmark::State& state, projection_setup_fn setup, bool reverse) {
    const projection_data& d = data_of(setup());
    if (d.proj == nullptr) {
        state.SkipWithError("PROJ does not take the definition");
        return;
    }
    const auto& in = reverse ? d.grid : d.geographic;
    for (auto _ : state) {
        for (std::size_t i = 0; i < projection_point_count; ++i)
            benchmark::DoNotOptimize(proj_trans(d.proj, reverse ? PJ_INV : PJ_FWD, in[i]));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(projection_point_count));
}

}  // namespace OrvBench

// The including file brings ours, proj_generic and proj_loop into scope
// (the benchmark macros paste the function's bare name).
#define ORV_PROJECTION_BENCH(name, setup)                                                                              \
    BENCHMARK_CAPTURE(ours, name##_forward, setup, false)->Iterations(1)->Unit(benchmark::kMillisecond);     \
    BENCHMARK_CAPTURE(proj_generic, name##_forward, setup, false)                                            \
        ->Iterations(1)                                                                                                \
        ->Unit(benchmark::kMillisecond);                                                                               \
    BENCHMARK_CAPTURE(proj_loop, name##_forward, setup, false)->Iterations(1)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(ours, name##_reverse, setup, true)->Iterations(1)->Unit(benchmark::kMillisecond);      \
    BENCHMARK_CAPTURE(proj_generic, name##_reverse, setup, true)                                             \
        ->Iterations(1)                                                                                                \
        ->Unit(benchmark::kMillisecond);                                                                               \
    BENCHMARK_CAPTURE(proj_loop, name##_reverse, setup, true)->Iterations(1)->Unit(benchmark::kMillisecond)
