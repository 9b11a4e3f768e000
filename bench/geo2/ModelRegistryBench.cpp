// The best geoid model for a vertical CRS at a position over about a
// hundred models with named extents: the extents looked up in the dataset
// per model, and from the reader's loaded extents cache.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/predefined/ModelRegistries.h"
#include "tests/geo2/support/EpsgTestDataset.h"

namespace {

namespace geo2 = Orv::geo2;
namespace test = geo2::test;

const std::string& registry_dataset() {
    static std::unique_ptr<test::fixture_dataset> dataset = std::make_unique<test::fixture_dataset>();
    return dataset->path;
}

// 96 models on four extents and three vertical CRSs, years 2000 to 2023.
geo2::geoid_model_list::list_type hundred_models() {
    const char* const areas[] = {"Europe - EVRF2007", "North America - NAD83", "France - mainland onshore",
                                 "Portugal - mainland - onshore"};
    const int vertical[] = {5714, 5703, 5730};
    geo2::geoid_model_list::list_type out;
    for (int i = 0; i < 96; ++i) {
        auto m = std::make_shared<geo2::wkt::geoid_model_info>();
        m->display_name = "model " + std::to_string(i);
        m->vertical_crs_code = vertical[i % 3];
        m->reference_year = 2000 + i % 24;
        m->area_name = areas[i % 4];
        out.push_back(m);
    }
    return out;
}

void run_best(benchmark::State& state, bool extents_cached) {
    geo2::epsg_database reader(registry_dataset());
    if (extents_cached) reader.load_extents();
    const auto models = hundred_models();
    geo2::geoid_model_list wkt_models([models] { return models; });
    geo2::geoid_model_list xml_models([] { return geo2::geoid_model_list::list_type{}; });
    geo2::geoid_model_registry registry(&wkt_models, &xml_models);
    registry.load();
    for (auto _ : state) benchmark::DoNotOptimize(registry.best_for_vertical_crs(reader, 5714, 2.35, 48.85));
}

void BM_BestForVerticalCrsDatasetLookUps(benchmark::State& state) { run_best(state, false); }
BENCHMARK(BM_BestForVerticalCrsDatasetLookUps)->Unit(benchmark::kMicrosecond);

void BM_BestForVerticalCrsExtentsCached(benchmark::State& state) { run_best(state, true); }
BENCHMARK(BM_BestForVerticalCrsExtentsCached)->Unit(benchmark::kMicrosecond);

}  // namespace
