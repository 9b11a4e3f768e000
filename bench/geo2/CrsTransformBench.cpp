// A CRS transform from UTM zone 31N on WGS 84 to WGS 84 over a million
// points: the arrays (the lock taken per point) beside PROJ's
// proj_trans_generic on the same points, and single points through the
// public operation, to show what the process-wide lock costs.

#include <benchmark/benchmark.h>
#include <proj.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/manager/CrsDefinition.h"
#include "geo2/manager/CrsTransform.h"
#include "tests/geo2/support/EpsgTestDataset.h"

namespace {

namespace geo2 = Orv::geo2;
namespace test = geo2::test;

constexpr std::size_t point_count = 1000000;

// The fixture's 32631 and 4326; made once.
struct utm_transform {
    test::fixture_dataset dataset;
    geo2::epsg_database reader{dataset.path};
    geo2::CrsDefinition utm{&reader}, wgs84{&reader};
    std::unique_ptr<geo2::CrsTransform> transform;
    std::vector<double> xs, ys;
    utm_transform() {
        utm.set_from_epsg_code(32631);
        wgs84.set_from_epsg_code(4326);
        transform = std::make_unique<geo2::CrsTransform>(&reader, nullptr, &utm, &wgs84, 0);
        std::mt19937 random(32631);
        std::uniform_real_distribution<double> e(200000.0, 800000.0), n(100000.0, 9000000.0);
        for (std::size_t i = 0; i < point_count; ++i) {
            xs.push_back(e(random));
            ys.push_back(n(random));
        }
    }
};

utm_transform& fixture() {
    static utm_transform f;
    return f;
}

void BM_CrsTransformArrays(benchmark::State& state) {
    utm_transform& f = fixture();
    if (!f.transform->valid()) {
        state.SkipWithError("no transform");
        return;
    }
    std::vector<double> xs, ys;
    for (auto _ : state) {
        state.PauseTiming();
        xs = f.xs;
        ys = f.ys;
        state.ResumeTiming();
        benchmark::DoNotOptimize(f.transform->transform_arrays(xs.size(), xs.data(), ys.data(), nullptr));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(point_count));
}
BENCHMARK(BM_CrsTransformArrays)->Unit(benchmark::kMillisecond);

void BM_ProjTransGeneric(benchmark::State& state) {
    utm_transform& f = fixture();
    setenv("PROJ_NETWORK", "OFF", 1);
    PJ* op = proj_create_crs_to_crs(PJ_DEFAULT_CTX, "EPSG:32631", "EPSG:4326", nullptr);
    PJ* normalized = op != nullptr ? proj_normalize_for_visualization(PJ_DEFAULT_CTX, op) : nullptr;
    proj_destroy(op);
    if (normalized == nullptr) {
        state.SkipWithError("PROJ has no operation for EPSG:32631 to EPSG:4326 (package proj-data)");
        return;
    }
    std::vector<double> xs, ys;
    for (auto _ : state) {
        state.PauseTiming();
        xs = f.xs;
        ys = f.ys;
        state.ResumeTiming();
        benchmark::DoNotOptimize(proj_trans_generic(normalized, PJ_FWD, xs.data(),
                                                    sizeof(double), xs.size(), ys.data(), sizeof(double),
                                                    ys.size(), nullptr, 0, 0, nullptr, 0, 0));
    }
    proj_destroy(normalized);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(point_count));
}
BENCHMARK(BM_ProjTransGeneric)->Unit(benchmark::kMillisecond);

// One point per call, the lock taken and released each time.
void BM_CrsTransformPointWithLock(benchmark::State& state) {
    utm_transform& f = fixture();
    std::size_t i = 0;
    for (auto _ : state) {
        double x = f.xs[i], y = f.ys[i];
        f.transform->transform_2d(x, y);
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
        i = (i + 1) % point_count;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_CrsTransformPointWithLock);

// The same core step without the lock, for the difference.
void BM_CrsTransformPointCore(benchmark::State& state) {
    utm_transform& f = fixture();
    std::size_t i = 0;
    for (auto _ : state) {
        double x = f.xs[i], y = f.ys[i];
        f.transform->apply_2d(x, y);
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
        i = (i + 1) % point_count;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_CrsTransformPointCore);

}  // namespace
