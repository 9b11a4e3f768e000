// The catalogue's normalisation of texts it remembers: an input it has
// answered (one map look-up) and an answer handed back in, which is compared
// with every remembered answer. Both over 1,000 remembered texts, over the
// fixture dataset.

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/manager/CrsCatalogue.h"
#include "tests/geo2/support/EpsgTestDataset.h"

namespace {

namespace geo2 = Orv::geo2;
namespace test = geo2::test;

constexpr int kRemembered = 1000;

// A geographic system on a datum of its own; each flattening another one.
std::string local_geogcs(int n) {
    return "GEOGCS[\"Local " + std::to_string(n) + "\",DATUM[\"Local datum " + std::to_string(n) +
           "\",SPHEROID[\"Local spheroid\",6378000," + std::to_string(290.0 + n * 0.01) +
           "]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]";
}

struct remembered_catalogue {
    test::temp_folder folder;
    std::unique_ptr<geo2::epsg_database> reader;
    std::unique_ptr<geo2::CrsCatalogue> catalogue;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;

    remembered_catalogue() {
        const std::string dataset = folder.file("epsg.sqlite3");
        std::string error;
        if (!test::epsg_fixture().write_database(dataset, &error)) return;
        reader = std::make_unique<geo2::epsg_database>(dataset);
        std::ofstream(folder.file("ogc_names_directory"))
            << "<Brindlemox Coordinate System File Version - Version 2.0>\n";
        std::ofstream(folder.file("user_coords.dat"))
            << "<Brindlemox Coordinate System File Version - Version 1.000000>\n";
        catalogue = std::make_unique<geo2::CrsCatalogue>(reader.get(), nullptr, folder.file("ogc_names_directory"),
                                                         folder.file("user_coords.dat"), folder.file("bx.dat"));
        catalogue->ensure_setup();
        for (int n = 0; n < kRemembered; ++n) {
            inputs.push_back(local_geogcs(n));
            outputs.push_back(catalogue->normalise_wkt(inputs.back(), 0));
        }
    }
};

remembered_catalogue& remembered() {
    static remembered_catalogue data;
    return data;
}

// Normalises the remembered catalogue's texts of one kind in turn.
void normalise_each(benchmark::State& state, const std::vector<std::string> remembered_catalogue::*texts) {
    remembered_catalogue& r = remembered();
    if (!r.catalogue || r.catalogue->cached_count() != kRemembered) {
        state.SkipWithError("the catalogue was not set up");
        return;
    }
    const std::vector<std::string>& each = r.*texts;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(r.catalogue->normalise_wkt(each[i], 0));
        i = (i + 1) % each.size();
    }
}

void BM_NormaliseRememberedInput(benchmark::State& state) { normalise_each(state, &remembered_catalogue::inputs); }
BENCHMARK(BM_NormaliseRememberedInput);

// Each is compared with every remembered answer before it is known as one.
void BM_NormalisePreviousOutput(benchmark::State& state) { normalise_each(state, &remembered_catalogue::outputs); }
BENCHMARK(BM_NormalisePreviousOutput);

}  // namespace
