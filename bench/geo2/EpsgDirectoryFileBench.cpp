// The coordinate-system directory file over the dataset converted from
// PROJ's proj.db (the fixture when proj.db is not found).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "geo2/epsg/EpsgDatabase.h"
#include "tests/geo2/support/EpsgTestDataset.h"

namespace {

namespace geo2 = Orv::geo2;
namespace test = geo2::test;

void BM_EpsgWriteDirectoryFile(benchmark::State& state) {
    static const test::converted_proj_db converted;
    static const std::unique_ptr<test::fixture_dataset> fixture =
        converted.path.empty() ? std::make_unique<test::fixture_dataset>() : nullptr;
    geo2::epsg_database reader(fixture != nullptr ? fixture->path : converted.path);
    if (!reader.is_open()) {
        state.SkipWithError("no dataset");
        return;
    }
    const std::string out = converted.folder.file("directory.txt");
    for (auto _ : state) {
        if (!reader.write_directory_file(out)) {
            state.SkipWithError("the directory file was not written");
            return;
        }
    }
    state.SetLabel(fixture == nullptr ? "proj.db" : "fixture");
}
BENCHMARK(BM_EpsgWriteDirectoryFile)->Unit(benchmark::kMillisecond);

}  // namespace
