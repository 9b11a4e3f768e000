#pragma once
// Forward and reverse per point of one of our map projections beside the
// raw PROJ operation of the same definition (radians in): one
// proj_trans_generic call over all points and a proj_trans loop. The same
// 10^6 points in the projection's domain, one run each; our benchmarks
// report the largest difference from PROJ's result (metres forward,
// radians back) as max_diff. The versus benchmark times both sides on the
// same points in each run and reports their throughputs (ours_Mpts_s,
// proj_Mpts_s) and ours over PROJ's (ratio), all in the thread's CPU time:
// on a shared machine the wall clock also counts the other processes.
// Any forward transform fits, the geocentric one too: z (0 in) goes
// through both sides and counts in max_diff.

#include <benchmark/benchmark.h>
#include <proj.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "geo2/operations/Transform.h"
#include "geo2/projections/MapProjection.h"

namespace OrvBench {

inline constexpr double projection_deg = std::numbers::pi / 180.0;
inline constexpr std::size_t projection_point_count = 1000000;

// The calling thread's CPU time in seconds.
inline double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct projection_setup {
    std::unique_ptr<Orv::geo2::transform> forward;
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
                           &d.grid[0].xyzt.y, sizeof(PJ_COORD), projection_point_count, &d.grid[0].xyzt.z,
                           sizeof(PJ_COORD), projection_point_count, nullptr, 0, 0);
    }
    return d;
}

// `definition` followed by the +y_0 that takes (lon, lat) (degrees) to the
// northing fn in PROJ: the false origin of a method PROJ spells only as
// its plainer variant, such as Mercator C from B.
inline std::string with_false_northing_at(const char* definition, double lon, double lat, double fn) {
    PJ* p = proj_create(PJ_DEFAULT_CTX, definition);
    if (p == nullptr) return definition;
    const PJ_COORD c = proj_trans(p, PJ_FWD, proj_coord(lon * projection_deg, lat * projection_deg, 0.0, 0.0));
    proj_destroy(p);
    char tail[64];
    std::snprintf(tail, sizeof tail, " +y_0=%.17g", fn - c.xy.y);
    return std::string(definition) + tail;
}

// Our transform of the run's direction; null, the run skipped, when PROJ
// does not take the definition.
inline std::unique_ptr<Orv::geo2::transform> transform_of(benchmark::State& state, const projection_data& d,
                                                          projection_setup_fn setup, bool reverse) {
    std::unique_ptr<Orv::geo2::transform> t;
    if (d.proj == nullptr) {
        state.SkipWithError("PROJ does not take the definition");
        return t;
    }
    if (reverse) setup().forward->inverse(t);
    else setup().forward->clone(t);
    return t;
}

inline void ours(benchmark::State& state, projection_setup_fn setup, bool reverse) {
    const projection_data& d = data_of(setup());
    const std::unique_ptr<Orv::geo2::transform> t = transform_of(state, d, setup, reverse);
    if (!t) return;
    const auto& in = reverse ? d.grid : d.geographic;
    const auto& expected = reverse ? d.geographic : d.grid;
    for (auto _ : state) {
        Orv::vertex<double> out{};
        for (std::size_t i = 0; i < projection_point_count; ++i) {
            t->apply(out, {in[i].xyzt.x, in[i].xyzt.y, in[i].xyzt.z});
            benchmark::DoNotOptimize(out);
        }
    }
    double worst = 0.0;
    Orv::vertex<double> out{};
    for (std::size_t i = 0; i < projection_point_count; ++i) {
        t->apply(out, {in[i].xyzt.x, in[i].xyzt.y, in[i].xyzt.z});
        worst = std::max({worst, std::fabs(out.x - expected[i].xyzt.x), std::fabs(out.y - expected[i].xyzt.y),
                           std::fabs(out.z - expected[i].xyzt.z)});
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
                           &c[0].xyzt.y, sizeof(PJ_COORD), projection_point_count, &c[0].xyzt.z, sizeof(PJ_COORD),
                           projection_point_count, nullptr, 0, 0);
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

// Ours through transform::apply, then proj_trans_generic on a copy of the
// same points; the manual time is ours.
inline void versus_proj(benchmark::State& state, projection_setup_fn setup, bool reverse) {
    const projection_data& d = data_of(setup());
    const std::unique_ptr<Orv::geo2::transform> t = transform_of(state, d, setup, reverse);
    if (!t) return;
    const auto& in = reverse ? d.grid : d.geographic;
    std::vector<Orv::vertex<double>> points(projection_point_count), out(projection_point_count);
    for (std::size_t i = 0; i < projection_point_count; ++i) points[i] = {in[i].xyzt.x, in[i].xyzt.y, in[i].xyzt.z};
    std::vector<PJ_COORD> c;
    double ours_s = 0.0, proj_s = 0.0;
    for (auto _ : state) {
        const double t0 = thread_cpu_seconds();
        for (std::size_t i = 0; i < projection_point_count; ++i) t->apply(out[i], points[i]);
        benchmark::DoNotOptimize(out.data());
        const double t1 = thread_cpu_seconds();
        c = in;
        const double t2 = thread_cpu_seconds();
        proj_trans_generic(d.proj, reverse ? PJ_INV : PJ_FWD, &c[0].xyzt.x, sizeof(PJ_COORD), projection_point_count,
                           &c[0].xyzt.y, sizeof(PJ_COORD), projection_point_count, &c[0].xyzt.z, sizeof(PJ_COORD),
                           projection_point_count, nullptr, 0, 0);
        benchmark::DoNotOptimize(c.data());
        const double t3 = thread_cpu_seconds();
        ours_s += t1 - t0;
        proj_s += t3 - t2;
        state.SetIterationTime(t1 - t0);
    }
    const double points_run = static_cast<double>(projection_point_count) * static_cast<double>(state.iterations());
    state.counters["ours_Mpts_s"] = points_run / ours_s / 1e6;
    state.counters["proj_Mpts_s"] = points_run / proj_s / 1e6;
    state.counters["ratio"] = proj_s / ours_s;
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(projection_point_count));
}

}  // namespace OrvBench

// The including file brings ours, proj_generic, proj_loop and versus_proj into scope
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
    BENCHMARK_CAPTURE(proj_loop, name##_reverse, setup, true)->Iterations(1)->Unit(benchmark::kMillisecond);  \
    BENCHMARK_CAPTURE(versus_proj, name##_forward, setup, false)                                             \
        ->Iterations(1)                                                                                                \
        ->UseManualTime()                                                                                              \
        ->Unit(benchmark::kMillisecond);                                                                               \
    BENCHMARK_CAPTURE(versus_proj, name##_reverse, setup, true)                                              \
        ->Iterations(1)                                                                                                \
        ->UseManualTime()                                                                                              \
        ->Unit(benchmark::kMillisecond)
