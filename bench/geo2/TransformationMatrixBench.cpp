// The Helmert chain node forward per point over the same 10^6 geocentric
// points, with a new point each call and with one point repeated, beside
// the bare affine it evaluates and PROJ's raw helmert operation (point by
// point, and in one proj_trans_generic call). Every run reports max_diff,
// its largest coordinate difference in metres from PROJ's results.

#include <benchmark/benchmark.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "geo2/items/DatumEllipsoid.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/operations/TransformationMatrixOperation.h"
#include "geo2/projections/Geocentric.h"

namespace {

using Orv::vertex;
using namespace Orv::geo2;

constexpr std::size_t kCount = 1000000;

// ED50 to WGS 84 in the manner of the North Sea sets, Position Vector.
const char* const kProjHelmert =
    "+proj=helmert +convention=position_vector +x=-89.5 +y=-93.8 +z=-123.1 +rx=0.35 +ry=-0.12 +rz=0.96 +s=-1.2";

transformation_matrix helmert() {
    return transformation_matrix(-89.5, -93.8, -123.1, 0.35, -0.12, 0.96, -1.2, unit_of_measure::meter(),
                                 unit_of_measure::arcsecond(), unit_of_measure::part_per_million(), 1, 1);
}

const std::vector<vertex<double>>& points() {
    static const std::vector<vertex<double>> v = [] {
        std::mt19937_64 random(83);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        const geographic_to_geocentric surface(datum_ellipsoid::international_1924());
        std::vector<vertex<double>> out(kCount);
        for (auto& p : out) {
            vertex<double> llh{unit(random) * std::numbers::pi, std::asin(unit(random)), 2000 * unit(random)};
            surface.apply(p, llh);
        }
        return out;
    }();
    return v;
}

struct proj_helmert {
    PJ_CONTEXT* context = proj_context_create();
    PJ* op = proj_create(context, kProjHelmert);
    proj_helmert() = default;
    proj_helmert(const proj_helmert&) = delete;
    proj_helmert& operator=(const proj_helmert&) = delete;
    ~proj_helmert() {
        proj_destroy(op);
        proj_context_destroy(context);
    }
};

const std::vector<vertex<double>>& proj_results() {
    static const std::vector<vertex<double>> v = [] {
        const proj_helmert p;
        std::vector<vertex<double>> out(kCount);
        for (std::size_t i = 0; i < kCount; ++i) {
            const PJ_COORD c = proj_trans(p.op, PJ_FWD, proj_coord(points()[i].x, points()[i].y, points()[i].z, 0));
            out[i] = {c.v[0], c.v[1], c.v[2]};
        }
        return out;
    }();
    return v;
}

// Largest difference from PROJ at the points each result came from.
double max_diff(const std::vector<vertex<double>>& out, bool repeated) {
    const auto& ref = proj_results();
    if (out.size() != ref.size()) return std::nan("");
    double m = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const vertex<double>& r = ref[repeated ? 0 : i];
        m = std::max({m, std::fabs(out[i].x - r.x), std::fabs(out[i].y - r.y), std::fabs(out[i].z - r.z)});
    }
    return m;
}

void finish(benchmark::State& state, const std::vector<vertex<double>>& out, bool repeated = false) {
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kCount));
    state.counters["max_diff"] = max_diff(out, repeated);
}

void BM_MatrixOperationForward(benchmark::State& state, bool repeated) {
    const auto& in = points();
    (void)proj_results();
    transformation_matrix_operation op(helmert());
    position_item p(std::string(), kind_geocentric, in[0]);
    std::vector<vertex<double>> out(kCount);
    for (auto _ : state) {
        for (std::size_t i = 0; i < kCount; ++i) {
            if (!repeated) p.point = in[i];
            out[i] = op.forward(p).point;
        }
        benchmark::DoNotOptimize(out.data());
    }
    finish(state, out, repeated);
}

void BM_AffineApplyOfTheDefinition(benchmark::State& state) {
    const auto& in = points();
    (void)proj_results();
    std::unique_ptr<transform> t;
    helmert().make_transform(t);
    std::vector<vertex<double>> out(kCount);
    for (auto _ : state) {
        for (std::size_t i = 0; i < kCount; ++i) t->apply(out[i], in[i]);
        benchmark::DoNotOptimize(out.data());
    }
    finish(state, out);
}

void BM_ProjHelmertLoop(benchmark::State& state) {
    const auto& in = points();
    (void)proj_results();
    const proj_helmert p;
    std::vector<vertex<double>> out(kCount);
    for (auto _ : state) {
        for (std::size_t i = 0; i < kCount; ++i) {
            const PJ_COORD c = proj_trans(p.op, PJ_FWD, proj_coord(in[i].x, in[i].y, in[i].z, 0));
            out[i] = {c.v[0], c.v[1], c.v[2]};
        }
        benchmark::DoNotOptimize(out.data());
    }
    finish(state, out);
}

void BM_ProjHelmertGeneric(benchmark::State& state) {
    (void)proj_results();
    const proj_helmert p;
    std::vector<vertex<double>> out;
    for (auto _ : state) {
        out = points();
        proj_trans_generic(p.op, PJ_FWD, &out[0].x, sizeof(vertex<double>), out.size(), &out[0].y,
                           sizeof(vertex<double>), out.size(), &out[0].z, sizeof(vertex<double>), out.size(),
                           nullptr, 0, 0);
        benchmark::DoNotOptimize(out.data());
    }
    finish(state, out);
}

}  // namespace

BENCHMARK_CAPTURE(BM_MatrixOperationForward, new_point, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MatrixOperationForward, repeated_point, true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AffineApplyOfTheDefinition)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjHelmertLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjHelmertGeneric)->Unit(benchmark::kMillisecond);
