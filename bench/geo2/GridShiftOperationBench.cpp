// Grid shift operations per point beside PROJ on the same 10,000 points:
// the BETA2007 position operation forward (its point cache defeated) and
// reverse against hgridshift forward and inverse, the EGM96 height
// operation against vgridshift, and the cost of a clone, which re-reads the
// file headers.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/geo2/ProjOperation.h"
#include "geo2/grids/GridShiftOperation.h"
#include "geo2/grids/ShiftGrid.h"
#include "tests/geo2/support/GridOperations.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;
using OrvBench::proj_file;

constexpr double kRadians = 0.017453292519943295;

std::vector<vertex<double>> random_points(double x0, double x1, double y0, double y1) {
    std::mt19937 random(20261216);
    std::uniform_real_distribution<double> ux(x0, x1), uy(y0, y1);
    std::vector<vertex<double>> points(10000);
    for (auto& p : points) p = {ux(random), uy(random), 0};
    return points;
}

using OrvTest::gtx_operation;
using OrvTest::ntv2_operation;

// Arg: 0 forward, 1 reverse.
void run_ours(benchmark::State& state, operation& op, const std::vector<vertex<double>>& points) {
    const bool forward = state.range(0) == 0;
    position_item in(std::string(), kind_geographic);
    // Warm: every window or whole grid read before timing.
    for (const vertex<double>& p : points) {
        in.point = p;
        op.clear_points();
        forward ? op.forward(in) : op.reverse(in);
    }
    for (auto _ : state) {
        for (const vertex<double>& p : points) {
            in.point = p;
            op.clear_points();  // no cached result
            benchmark::DoNotOptimize(forward ? op.forward(in).point : op.reverse(in).point);
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(points.size()));
    state.SetLabel(forward ? "forward" : "reverse");
}

void run_proj(benchmark::State& state, const std::string& definition, const std::vector<vertex<double>>& points,
              bool with_height) {
    setenv("PROJ_NETWORK", "OFF", 1);
    OrvBench::proj_op op(definition.c_str());
    if (op.op == nullptr) return state.SkipWithError("PROJ pipeline not made");
    const PJ_DIRECTION d = state.range(0) == 0 ? PJ_FWD : PJ_INV;
    std::vector<PJ_COORD> coords(points.size());
    const auto fill = [&] {
        for (std::size_t i = 0; i < points.size(); ++i)
            coords[i] = proj_coord(points[i].x, points[i].y, with_height ? 100.0 : 0.0, 0);
    };
    fill();
    proj_trans_array(op.op, d, coords.size(), coords.data());
    for (auto _ : state) {
        state.PauseTiming();
        fill();
        state.ResumeTiming();
        proj_trans_array(op.op, d, coords.size(), coords.data());
        benchmark::DoNotOptimize(coords.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(points.size()));
    state.SetLabel(d == PJ_FWD ? "forward" : "inverse");
}

const std::vector<vertex<double>>& beta_points() {
    static const auto points = random_points(6.0 * kRadians, 15.0 * kRadians, 47.5 * kRadians, 55.0 * kRadians);
    return points;
}

const std::vector<vertex<double>>& world_points() {
    static const auto points = random_points(-180.0 * kRadians, 180.0 * kRadians, -89.0 * kRadians, 89.0 * kRadians);
    return points;
}

void PositionOperationBeta2007(benchmark::State& state) {
    const std::string path = proj_file("BETA2007.gsb");
    if (path.empty()) return state.SkipWithError("no BETA2007.gsb (package proj-data)");
    auto op = ntv2_operation(path);
    run_ours(state, *op, beta_points());
}
BENCHMARK(PositionOperationBeta2007)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void ProjHgridshiftBeta2007(benchmark::State& state) {
    const std::string path = proj_file("BETA2007.gsb");
    if (path.empty()) return state.SkipWithError("no BETA2007.gsb (package proj-data)");
    run_proj(state, "+proj=hgridshift +grids=" + path, beta_points(), false);
}
BENCHMARK(ProjHgridshiftBeta2007)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void HeightOperationEgm96(benchmark::State& state) {
    const std::string path = proj_file("egm96_15.gtx");
    if (path.empty()) return state.SkipWithError("no egm96_15.gtx (package proj-data)");
    auto op = gtx_operation(path);
    run_ours(state, *op, world_points());
}
BENCHMARK(HeightOperationEgm96)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void ProjVgridshiftEgm96(benchmark::State& state) {
    const std::string path = proj_file("egm96_15.gtx");
    if (path.empty()) return state.SkipWithError("no egm96_15.gtx (package proj-data)");
    run_proj(state, "+proj=vgridshift +grids=" + path, world_points(), true);
}
BENCHMARK(ProjVgridshiftEgm96)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Arg: 0 the position operation on BETA2007, 1 the height operation on EGM96.
void GridOperationClone(benchmark::State& state) {
    const std::string path = proj_file(state.range(0) == 0 ? "BETA2007.gsb" : "egm96_15.gtx");
    if (path.empty()) return state.SkipWithError("grid file missing (package proj-data)");
    auto op = state.range(0) == 0 ? ntv2_operation(path) : gtx_operation(path);
    for (auto _ : state) {
        std::unique_ptr<operation> copy;
        op->clone(copy);
        benchmark::DoNotOptimize(copy.get());
    }
    state.SetLabel(state.range(0) == 0 ? "position" : "height");
}
BENCHMARK(GridOperationClone)->Arg(0)->Arg(1);

}  // namespace
