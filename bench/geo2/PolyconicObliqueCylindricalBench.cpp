// Forward and reverse per point of the polyconic, the New Zealand map grid,
// the Hotine oblique Mercator (variant B) and the spherical equidistant
// cylindrical beside PROJ's raw poly, nzmg, omerc and eqc operations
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

#include "geo2/projections/AmericanPolyconic.h"
#include "geo2/projections/EquidistantCylindrical.h"
#include "geo2/projections/HotineObliqueMercator.h"
#include "geo2/projections/NewZealandMapGrid.h"

namespace {

using namespace Orv::geo2;

constexpr double deg = std::numbers::pi / 180.0;
constexpr std::size_t point_count = 1000000;

struct setup {
    std::unique_ptr<map_projection> forward;
    const char* proj;
    double lon0, lon_half, lat_low, lat_high;  // degrees
};

enum which { poly, nzmg, omerc, eqc, which_count };

const setup& setup_of(which w) {
    static const datum_ellipsoid wgs84("WGS 84", 6378137.0, 298.257223563);
    static const datum_ellipsoid international("International 1924", 6378388.0, 297.0);
    static const datum_ellipsoid everest("Everest 1830 (1967 Definition)", 6377298.556, 300.8017);
    static const setup all[which_count] = {
        {std::make_unique<american_polyconic>(wgs84, geographic_origin{-96 * deg, 40 * deg},
                                              grid_origin{500000.0, 200000.0}, 1.0),
         "+proj=poly +lat_0=40 +lon_0=-96 +x_0=500000 +y_0=200000 +ellps=WGS84", -96.0, 30.0, -70.0, 70.0},
        {std::make_unique<new_zealand_map_grid>(international, geographic_origin{173 * deg, -41 * deg},
                                                grid_origin{2510000.0, 6023150.0}, 1.0),
         "+proj=nzmg +lat_0=-41 +lon_0=173 +x_0=2510000 +y_0=6023150 +ellps=intl", 173.0, 7.0, -48.0, -34.0},
        {std::make_unique<hotine_oblique_mercator>(everest, geographic_origin{115 * deg, 4 * deg}, 590476.87,
                                                   442857.65, 0.99984, 53.315820472222 * deg,
                                                   53.130102361111 * deg),
         "+proj=omerc +lat_0=4 +lonc=115 +alpha=53.315820472222 +gamma=53.130102361111 +k=0.99984 "
         "+x_0=590476.87 +y_0=442857.65 +a=6377298.556 +rf=300.8017",
         115.0, 8.0, -2.0, 10.0},
        {std::make_unique<equidistant_cylindrical_spherical>(datum_sphere("Sphere", 6371007.0),
                                                             geographic_origin{}, 30 * deg, grid_origin{}, 1.0),
         "+proj=eqc +lat_ts=30 +R=6371007", 0.0, 179.0, -85.0, 85.0},
    };
    return all[w];
}

struct data {
    std::vector<PJ_COORD> geographic;  // radians
    std::vector<PJ_COORD> grid;        // PROJ's forward of them
    PJ* proj = nullptr;
};

const data& data_of(which w) {
    static data all[which_count];
    data& d = all[w];
    if (d.proj == nullptr) {
        const setup& s = setup_of(w);
        d.proj = proj_create(PJ_DEFAULT_CTX, s.proj);
        std::mt19937_64 rng(87 + w);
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
    for (auto _ : state) {
        Orv::vertex<double> out{};
        for (std::size_t i = 0; i < point_count; ++i) {
            t->apply(out, {in[i].xyzt.x, in[i].xyzt.y, 0.0});
            benchmark::DoNotOptimize(out);
        }
    }
    double worst = 0.0;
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
        for (std::size_t i = 0; i < point_count; ++i)
            benchmark::DoNotOptimize(proj_trans(d.proj, reverse ? PJ_INV : PJ_FWD, in[i]));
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

ORV_PROJECTION_BENCH(polyconic, poly);
ORV_PROJECTION_BENCH(new_zealand_map_grid, nzmg);
ORV_PROJECTION_BENCH(hotine_variant_b, omerc);
ORV_PROJECTION_BENCH(equidistant_cylindrical_spherical, eqc);

}  // namespace
