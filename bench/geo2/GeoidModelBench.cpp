// The EGM96 geoid model of a vertical datum per point, bilinear and spline
// (each point's result cache defeated), beside PROJ's vgridshift on the same
// 10,000 points.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/geo2/ProjOperation.h"
#include "geo2/grids/GeoidGrids.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;
using OrvBench::proj_file;

// Radians per degree, for the points drawn in degrees below.
constexpr double kRadians = 0.017453292519943295;
const std::string wgs = "WGS 84";

const std::vector<vertex<double>>& points() {
    static const std::vector<vertex<double>> all = [] {
        // The fixed seed gives our model and PROJ the same positions on every run. Latitude stops
        // at 89 degrees, short of the poles.
        std::mt19937 random(20261219);
        std::uniform_real_distribution<double> lon(-180, 180), lat(-89, 89), h(-100, 3000);
        std::vector<vertex<double>> out(10000);
        for (auto& p : out) p = {lon(random) * kRadians, lat(random) * kRadians, h(random)};
        return out;
    }();
    return all;
}

// Describes the grid file to a geoid_model and returns the operation made from it. The parameters
// take folder and file name separately, so the path is split. The result is null if new_operation
// leaves op unset, and the caller must check for that.
std::unique_ptr<operation> egm96_model(const std::string& path, const char* interpolation) {
    grid_model_parameters p;
    p.set_orv_id(96);
    p.set_name("EGM96");
    p.set_file_format_by_name("gtx");
    p.set_file_unit_by_name("degrees");
    p.set_interpolation_by_name(interpolation);
    p.set_folder(std::filesystem::path(path).parent_path().string());
    p.set_file_name(std::filesystem::path(path).filename().string());
    const geoid_model model(p, wgs, 0, model_geoid_height);
    std::unique_ptr<operation> op;
    model.new_operation(op);
    return op;
}

// Arg: 0 bilinear, 1 spline.
void GeoidModelEgm96(benchmark::State& state) {
    const std::string path = proj_file("egm96_15.gtx");
    // A missing grid skips the benchmark with a message, so a machine without the data can still
    // run the others.
    if (path.empty()) return state.SkipWithError("no egm96_15.gtx (package proj-data)");
    const bool spline = state.range(0) == 1;
    const std::unique_ptr<operation> op = egm96_model(path, spline ? "spline" : "bilinear");
    if (op == nullptr) return state.SkipWithError("no operation");
    position_item in(wgs, 0, kind_geographic);
    for (const vertex<double>& p : points()) {  // the grid read before timing
        in.point = p;
        // Has to come before each forward(), here and in the timed loop, or a kept result could be
        // returned instead of a fresh interpolation. Its cost is therefore part of the time per
        // point.
        op->clear_points();
        op->forward(in);
    }
    for (auto _ : state) {
        for (const vertex<double>& p : points()) {
            in.point = p;
            op->clear_points();
            // Consumes the resulting point, so the call can't be removed as unused.
            benchmark::DoNotOptimize(op->forward(in).point);
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(points().size()));
    state.SetLabel(spline ? "spline" : "bilinear");
}
// The two arguments reach the function as state.range(0) and give one run per interpolation.
BENCHMARK(GeoidModelEgm96)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Passes the same points() to the shared PROJ helper, so both benchmarks interpolate at identical
// positions.
void ProjVgridshiftEgm96Model(benchmark::State& state) { OrvBench::proj_vgridshift_egm96(state, points()); }
BENCHMARK(ProjVgridshiftEgm96Model)->Unit(benchmark::kMillisecond);

}  // namespace
