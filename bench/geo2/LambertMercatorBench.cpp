// Forward and reverse per point of the 2SP Lambert, Mercator variant A and
// the pseudo-Mercator beside PROJ's raw lcc, merc and webmerc operations
// (radians in): one proj_trans_generic call over all points and a
// proj_trans loop. The same 10^6 points in each projection's domain, one
// run each; our benchmarks report the largest difference from PROJ's
// result (metres forward, radians back) as max_diff.

#include <benchmark/benchmark.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "geo2/projections/LambertConicConformal.h"
#include "geo2/projections/Mercator.h"

namespace {

using namespace Orv::geo2;

constexpr double deg = std::numbers::pi / 180.0;
constexpr std::size_t point_count = 1000000;

const datum_ellipsoid& wgs84() {
    static const datum_ellipsoid e("WGS 84", 6378137.0, 298.257223563);
    return e;
}

struct setup {
    std::unique_ptr<map_projection> forward;
    const char* proj;
    double lon0, lon_half, lat_low, lat_high;  // degrees
};

enum which { lcc, merc, webmerc };

const setup& setup_of(which w) {
    static const setup lambert{std::make_unique<lambert_conic_conformal_2sp>(
                                   wgs84(), geographic_origin{-96 * deg, 23 * deg}, grid_origin{500000.0, 100000.0},
                                   1.0, 29.5 * deg, 45.5 * deg),
                               "+proj=lcc +lat_0=23 +lon_0=-96 +lat_1=29.5 +lat_2=45.5 +x_0=500000 +y_0=100000 "
                               "+ellps=WGS84",
                               -96.0, 30.0, 15.0, 60.0};
    static const setup mercator_a{std::make_unique<mercator>(wgs84(), geographic_origin{10 * deg, 0.0},
                                                             grid_origin{200000.0, 0.0}, 0.9996),
                                  "+proj=merc +lon_0=10 +k_0=0.9996 +x_0=200000 +ellps=WGS84", 10.0, 169.0, -80.0, 80.0};
    static const setup pseudo{std::make_unique<pseudo_mercator>(wgs84(), geographic_origin{}, grid_origin{}, 1.0),
                              "+proj=webmerc +ellps=WGS84", 0.0, 179.0, -85.0, 85.0};
    return w == lcc ? lambert : w == merc ? mercator_a : pseudo;
}

struct data {
    std::vector<PJ_COORD> geographic;  // radians
    std::vector<PJ_COORD> grid;        // PROJ's forward of them
    PJ* proj = nullptr;
};

const data& data_of(which w) {
    static data all[3];
    data& d = all[w];
    if (d.proj == nullptr) {
        const setup& s = setup_of(w);
        d.proj = proj_create(PJ_DEFAULT_CTX, s.proj);
        std::mt19937_64 rng(84 + w);
        std::uniform_real_distribution<double> lon(s.lon0 - s.lon_half, s.lon0 + s.lon_half);
        std::uniform_real_distribution<double> lat(s.lat_low, s.lat_high);
        d.geographic.resize(point_count);
        for (auto& c : d.geographic) c = proj_coord(lon(rng) * deg, lat(rng) * deg, 0.0, 0.0);
        d.grid = d.geographic;
        proj_trans_generic(d.proj, PJ_FWD, &d.grid[0].xyzt.x, sizeof(PJ_COORD), point_count, &d.grid[0].xyzt.y,
                           sizeof(PJ_COORD), point_count, nullptr, 0, 0, nullptr, 0, 0);
    }
    return d;
}

void ours(benchmark::State& state, which w, bool reverse) {
    const data& d = data_of(w);
    std::unique_ptr<transform> t;
    if (reverse) setup_of(w).forward->inverse(t);
    else setup_of(w).forward->clone(t);
    const auto& in = reverse ? d.grid : d.geographic;
    const auto& expected = reverse ? d.geographic : d.grid;
    double worst = 0.0;
    for (auto _ : state) {
        Orv::vertex<double> out{};
        for (std::size_t i = 0; i < point_count; ++i) {
            t->apply(out, {in[i].xyzt.x, in[i].xyzt.y, 0.0});
            benchmark::DoNotOptimize(out);
        }
    }
    Orv::vertex<double> out{};
    for (std::size_t i = 0; i < point_count; ++i) {
        t->apply(out, {in[i].xyzt.x, in[i].xyzt.y, 0.0});
        worst = std::max({worst, std::fabs(out.x - expected[i].xyzt.x), std::fabs(out.y - expected[i].xyzt.y)});
    }
    state.counters["max_diff"] = worst;
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(point_count));
}

void proj_generic(benchmark::State& state, which w, bool reverse) {
    const data& d = data_of(w);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<PJ_COORD> c = reverse ? d.grid : d.geographic;
        state.ResumeTiming();
        proj_trans_generic(d.proj, reverse ? PJ_INV : PJ_FWD, &c[0].xyzt.x, sizeof(PJ_COORD), point_count,
                           &c[0].xyzt.y, sizeof(PJ_COORD), point_count, nullptr, 0, 0, nullptr, 0, 0);
        benchmark::DoNotOptimize(c.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(point_count));
}

void proj_loop(benchmark::State& state, which w, bool reverse) {
    const data& d = data_of(w);
    const auto& in = reverse ? d.grid : d.geographic;
    for (auto _ : state) {
        for (std::size_t i = 0; i < point_count; ++i) benchmark::DoNotOptimize(proj_trans(d.proj, reverse ? PJ_INV : PJ_FWD, in[i]));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(point_count));
}

#define ORV_PROJECTION_BENCH(name, w)                                                                       \
    BENCHMARK_CAPTURE(ours, name##_forward, w, false)->Iterations(1)->Unit(benchmark::kMillisecond);        \
    BENCHMARK_CAPTURE(proj_generic, name##_forward, w, false)->Iterations(1)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(proj_loop, name##_forward, w, false)->Iterations(1)->Unit(benchmark::kMillisecond);    \
    BENCHMARK_CAPTURE(ours, name##_reverse, w, true)->Iterations(1)->Unit(benchmark::kMillisecond);         \
    BENCHMARK_CAPTURE(proj_generic, name##_reverse, w, true)->Iterations(1)->Unit(benchmark::kMillisecond);  \
    BENCHMARK_CAPTURE(proj_loop, name##_reverse, w, true)->Iterations(1)->Unit(benchmark::kMillisecond)

ORV_PROJECTION_BENCH(lambert_2sp, lcc);
ORV_PROJECTION_BENCH(mercator_a, merc);
ORV_PROJECTION_BENCH(pseudo_mercator, webmerc);

}  // namespace
