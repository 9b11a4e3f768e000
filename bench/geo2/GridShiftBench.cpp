// Grid shifts per point: the offset transform alone (bilinear and spline),
// the EGM96 height shift beside PROJ's vgridshift and the BETA2007 position
// shift beside PROJ's hgridshift on the same 10,000 points, and windowed
// height shifts with a 1 MiB budget along tracks (random, coherent, and
// along the north edge), reporting the window loads.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/geo2/ProjOperation.h"
#include "geo2/grids/GeoError.h"
#include "geo2/grids/Grid2dLoader.h"
#include "geo2/grids/GridFormats.h"
#include "geo2/grids/GridHeightShift.h"
#include "geo2/grids/GridPositionShift.h"
#include "geo2/grids/GridSettings.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;
using OrvBench::proj_file;

constexpr double kRadians = 0.017453292519943295;

// Budget in MiB for the loaders made in its scope.
struct budget_scope {
    std::u16string saved = settings::value("geoid_max_size_mb");
    explicit budget_scope(const char16_t* megabytes) { settings::set_value("geoid_max_size_mb", megabytes); }
    ~budget_scope() { settings::set_value("geoid_max_size_mb", saved); }
};

void OffsetGridApply(benchmark::State& state) {
    auto g = std::make_shared<height_grid>();
    g->resize(200, 200);
    for (std::size_t i = 0; i < g->cells.size(); ++i) g->cells[i].value = std::sin(i * 0.001);
    g->method = int(state.range(0));
    g->fallback = 0;
    const offset_grid<height_grid> t(g);
    std::mt19937 random(1);
    std::uniform_real_distribution<double> u(0, 199);
    std::vector<vertex<double>> points(4096);
    for (auto& p : points) p = {u(random), u(random), 0};
    std::size_t i = 0;
    vertex<double> out;
    for (auto _ : state) {
        t.apply(out, points[i++ & 4095]);
        benchmark::DoNotOptimize(out);
    }
    state.SetLabel(state.range(0) == 0 ? "bilinear" : "spline");
}
BENCHMARK(OffsetGridApply)->Arg(0)->Arg(1);

std::vector<vertex<double>> random_points(double x0, double x1, double y0, double y1) {
    std::mt19937 random(20261216);
    std::uniform_real_distribution<double> ux(x0, x1), uy(y0, y1);
    std::vector<vertex<double>> points(10000);
    for (auto& p : points) p = {ux(random), uy(random), 0};
    return points;
}

template <class S>
void run_shift(benchmark::State& state, S& s, const std::vector<vertex<double>>& points) {
    vertex<double> out, first = points.front();
    // The whole grid is read on the first prepared point, before timing.
    if (!s.prepare(first)) return state.SkipWithError("grid not read");
    for (auto _ : state) {
        for (vertex<double> p : points) {
            if (s.prepare(p)) s.apply(out, p);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(points.size()));
}

void run_proj(benchmark::State& state, const std::string& definition, const std::vector<vertex<double>>& points) {
    const OrvBench::proj_op op(definition.c_str());
    if (op.op == nullptr) return state.SkipWithError("PROJ refused the grid");
    std::vector<PJ_COORD> coords(points.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < points.size(); ++i) coords[i] = proj_coord(points[i].x, points[i].y, 0, 0);
        proj_trans_array(op.op, PJ_FWD, coords.size(), coords.data());
        benchmark::DoNotOptimize(coords.data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(points.size()));
}

// 0: our height shift, 1: PROJ.
void Egm96HeightShift(benchmark::State& state) {
    const std::string path = proj_file("egm96_15.gtx");
    if (path.empty()) return state.SkipWithError("no egm96_15.gtx (package proj-data)");
    const auto points = random_points(-M_PI, M_PI, -M_PI / 2, M_PI / 2);
    if (state.range(0) == 1) return run_proj(state, "+proj=vgridshift +grids=" + path, points);
    gtx_loader l;
    l.set_file_name(path);
    l.set_unit_factor(0x02F0, 1.0, 0.0);
    grid_height_shift s(l);
    run_shift(state, s, points);
}
BENCHMARK(Egm96HeightShift)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void Beta2007PositionShift(benchmark::State& state) {
    const std::string path = proj_file("BETA2007.gsb");
    if (path.empty()) return state.SkipWithError("no BETA2007.gsb (package proj-data)");
    grid_2d_loader a;
    a.create("ntv2", path);
    const double factors[3] = {1.0, 1.0, 1.0};
    if (!a.initialize(0x20F, factors, 0.0)) return state.SkipWithError("header refused");
    const grid_limits x = a.x_limits(), y = a.y_limits();
    const auto points = random_points(x.min, x.max, y.min, y.max);
    if (state.range(0) == 1) return run_proj(state, "+proj=hgridshift +grids=" + path, points);
    grid_position_shift s(a);
    run_shift(state, s, points);
}
BENCHMARK(Beta2007PositionShift)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// EGM96 through 1 MiB windows. 0: random points, 1: a coherent track
// eastwards over the seam, 2: along the north edge.
void Egm96WindowedTrack(benchmark::State& state) {
    const std::string path = proj_file("egm96_15.gtx");
    if (path.empty()) return state.SkipWithError("no egm96_15.gtx (package proj-data)");
    std::unique_ptr<grid_height_shift> s;
    {
        const budget_scope budget(u"1");
        gtx_loader l;
        l.set_file_name(path);
        l.set_unit_factor(0x02F0, 1.0, 0.0);
        s = std::make_unique<grid_height_shift>(l);
    }
    if (!s->is_dynamic()) return state.SkipWithError("not windowed");
    s->offsets.values().method = grid_method_spline;
    s->offsets.values().fallback = 0;
    std::vector<vertex<double>> points;
    if (state.range(0) == 0) {
        points = random_points(-M_PI, M_PI, -M_PI / 2, M_PI / 2);
    } else {
        for (int i = 0; i < 10000; ++i) {
            const double lon = (-170 + i * 0.05) * kRadians;
            points.push_back({lon, state.range(0) == 1 ? (30 + i * 0.001) * kRadians : M_PI / 2, 0});
        }
    }
    std::int64_t loads = 0;
    double last_x = NAN, last_y = NAN;
    vertex<double> out;
    for (auto _ : state) {
        for (vertex<double> p : points) {
            if (s->prepare(p)) s->apply(out, p);
            // Every load moves the window, and the area with it.
            if (s->area.x_min != last_x || s->area.y_min != last_y) {
                last_x = s->area.x_min;
                last_y = s->area.y_min;
                ++loads;
            }
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(points.size()));
    state.counters["loads/pass"] = double(loads) / double(state.iterations());
}
BENCHMARK(Egm96WindowedTrack)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
