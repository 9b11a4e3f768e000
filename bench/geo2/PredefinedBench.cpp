// Predefined definitions: reading a file of a thousand lines, composing one
// definition's whole text (CRS, other side, TRANSFORM, METADATA) and a local
// height model description, over the shared test dataset.

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/predefined/DefinitionFiles.h"
#include "geo2/predefined/LocalHeightModels.h"
#include "geo2/predefined/PredefinedInfo.h"
#include "tests/geo2/epsg/EpsgTransformationWktDataset.h"
#include "tests/geo2/support/EpsgTestDataset.h"

namespace {

namespace geo2 = Orv::geo2;
namespace test = geo2::test;

struct composition {
    test::fixture_dataset dataset{test::transformation_wkt_dataset()};
    geo2::epsg_database reader{dataset.path};
    geo2::geoid_model_list wkt_models{[] { return geo2::geoid_model_list::list_type{}; }};
    geo2::geoid_model_list xml_models{[] { return geo2::geoid_model_list::list_type{}; }};
    geo2::shift_model_list shift_models{[] { return geo2::shift_model_list::list_type{}; }};
    geo2::geoid_model_registry geoids{&wkt_models, &xml_models};
    geo2::shift_model_registry shifts{&shift_models};
};

composition& shared() {
    static std::unique_ptr<composition> c = std::make_unique<composition>();
    return *c;
}

void BM_ReadPredefinedInfoFile(benchmark::State& state) {
    test::temp_folder folder;
    {
        std::ofstream out(folder.file("predefined_info.wkt"));
        for (int i = 0; i < 1000; ++i) {
            if (i % 50 == 0) out << "# block " << i / 50 << "\n";
            out << i + 1 << "|4326|0|1311|  Definition " << i << "  |GEOGCS[\"WGS 84\",AUTHORITY[\"EPSG\",\"4326\"]]|0|"
                << i % 7 << "\n";
        }
    }
    geo2::settings::clear_folders();
    geo2::settings::set_data_folder(geo2::settings::setup, folder.path());
    for (auto _ : state) benchmark::DoNotOptimize(geo2::read_predefined_info_file());
    geo2::settings::clear_folders();
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ReadPredefinedInfoFile)->Unit(benchmark::kMillisecond);

void BM_PredefinedToWkt(benchmark::State& state) {
    composition& c = shared();
    geo2::wkt::predefined_info definition;
    definition.parse_line("5|4230|0|1311|ED50 setup|w|0|0");
    for (auto _ : state) benchmark::DoNotOptimize(definition.to_wkt(c.reader, c.geoids, c.shifts));
}
BENCHMARK(BM_PredefinedToWkt)->Unit(benchmark::kMicrosecond);

void BM_LocalHeightModelWkt(benchmark::State& state) {
    composition& c = shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(geo2::local_height_model_wkt("harbour.kgf", 1900, c.reader, 4326, 5714));
}
BENCHMARK(BM_LocalHeightModelWkt)->Unit(benchmark::kMicrosecond);

}  // namespace
