// The Helmert chain node by translations alone over the same 10,000
// geocentric ED50 points, a new point every call so that no result is
// reused: the plain forward beside PROJ's proj_trans of the same helmert,
// and the fixed-height forward (through the owner's ED50 and WGS 84 datum
// operations) beside the same computation by PROJ: inverse cart, the fixed
// height, the cart-helmert-inverse cart pipeline, the height carried over,
// cart. Every run reports max_diff, its largest coordinate difference in
// metres from PROJ's results.

#include <benchmark/benchmark.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "bench/geo2/ProjOperation.h"
#include "geo2/items/DatumEllipsoid.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/operations/TransformationMatrixOperation.h"
#include "geo2/projections/Geocentric.h"
#include "tests/geo2/support/TestOwner.h"

namespace {

using Orv::vertex;
using namespace Orv::geo2;

constexpr std::size_t kCount = 10000;
constexpr double kSourceHeight = 0.0;
constexpr double kTargetHeight = 43.0;
const char* const kHelmert = "+proj=helmert +x=-87 +y=-98 +z=-121";

transformation_matrix three(bool heights) {
    transformation_matrix m(-87.0, -98.0, -121.0, unit_of_measure::meter());
    if (heights) m.set_heights(kSourceHeight, kTargetHeight);
    return m;
}

const std::vector<vertex<double>>& points() {
    static const std::vector<vertex<double>> v = [] {
        std::mt19937_64 random(12202);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        const geographic_to_geocentric surface(datum_ellipsoid::international_1924());
        std::vector<vertex<double>> out(kCount);
        for (auto& p : out) {
            const vertex<double> llh{unit(random) * std::numbers::pi, std::asin(unit(random)), 3000 * unit(random)};
            surface.apply(p, llh);
        }
        return out;
    }();
    return v;
}

vertex<double> run(const OrvBench::proj_op& p, PJ_DIRECTION direction, const vertex<double>& v) {
    const PJ_COORD c = proj_trans(p.op, direction, proj_coord(v.x, v.y, v.z, 0));
    return {c.v[0], c.v[1], c.v[2]};
}

// PROJ's steps of the fixed-height procedure.
struct proj_fixed_height {
    OrvBench::proj_op cart_ed50{"+proj=cart +ellps=intl"};
    OrvBench::proj_op shift{(std::string("+proj=pipeline +step +proj=cart +ellps=intl +step ") + kHelmert +
                             " +step +inv +proj=cart +ellps=WGS84")
                                .c_str()};
    OrvBench::proj_op cart_wgs84{"+proj=cart +ellps=WGS84"};

    bool usable() const { return cart_ed50.op && shift.op && cart_wgs84.op; }
    vertex<double> forward(const vertex<double>& p) const {
        vertex<double> llh = run(cart_ed50, PJ_INV, p);
        const double above = llh.z - kSourceHeight;
        llh.z = kSourceHeight;
        vertex<double> moved = run(shift, PJ_FWD, llh);
        moved.z += above;
        return run(cart_wgs84, PJ_FWD, moved);
    }
};

const std::vector<vertex<double>>& proj_results(bool heights) {
    static const auto make = [](bool fixed) {
        std::vector<vertex<double>> out(kCount);
        const OrvBench::proj_op helmert(kHelmert);
        const proj_fixed_height procedure;
        if (!helmert.op || !procedure.usable()) return std::vector<vertex<double>>();
        for (std::size_t i = 0; i < kCount; ++i)
            out[i] = fixed ? procedure.forward(points()[i]) : run(helmert, PJ_FWD, points()[i]);
        return out;
    };
    static const std::vector<vertex<double>> plain = make(false);
    static const std::vector<vertex<double>> fixed = make(true);
    return heights ? fixed : plain;
}

void finish(benchmark::State& state, const std::vector<vertex<double>>& out, bool heights) {
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kCount));
    const auto& ref = proj_results(heights);
    if (ref.size() != out.size()) {
        state.SkipWithError("PROJ refuses the helmert or cart definitions");
        return;
    }
    double m = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i)
        m = std::max({m, std::fabs(out[i].x - ref[i].x), std::fabs(out[i].y - ref[i].y),
                      std::fabs(out[i].z - ref[i].z)});
    state.counters["max_diff"] = m;
}

void BM_MatrixOperation(benchmark::State& state, bool heights) {
    const auto& in = points();
    OrvTest::test_owner owner;
    owner.add_datum("ED50", 4230, datum_ellipsoid::international_1924());
    owner.add_datum("WGS 84", 4326, datum_ellipsoid::wgs_84());
    transformation_matrix_operation op(three(heights));
    op.set_owner(&owner);
    op.set_crs_names("ED50", "WGS 84", false);
    op.set_crs_ids(4230, 4326, false);
    position_item p("ED50", 4230, kind_geocentric, in[0]);
    std::vector<vertex<double>> out(kCount);
    for (auto _ : state) {
        // The last point of a round would be reused by the next one.
        op.clear_points();
        for (std::size_t i = 0; i < kCount; ++i) {
            p.point = in[i];
            out[i] = op.forward(p).point;
        }
        benchmark::DoNotOptimize(out.data());
    }
    finish(state, out, heights);
}

void BM_Proj(benchmark::State& state, bool heights) {
    const auto& in = points();
    const OrvBench::proj_op helmert(kHelmert);
    const proj_fixed_height procedure;
    std::vector<vertex<double>> out(kCount);
    if (helmert.op && procedure.usable()) {
        for (auto _ : state) {
            for (std::size_t i = 0; i < kCount; ++i)
                out[i] = heights ? procedure.forward(in[i]) : run(helmert, PJ_FWD, in[i]);
            benchmark::DoNotOptimize(out.data());
        }
    } else {
        for (auto _ : state) {
        }
    }
    finish(state, out, heights);
}

}  // namespace

BENCHMARK_CAPTURE(BM_MatrixOperation, translations, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Proj, helmert, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MatrixOperation, fixed_heights, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Proj, fixed_height_steps, true)->Unit(benchmark::kMicrosecond);
