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

struct directory_dataset {
    std::unique_ptr<test::temp_folder> folder = std::make_unique<test::temp_folder>();
    std::string path;
    bool from_proj = false;
};

const directory_dataset& dataset() {
    static const directory_dataset data = [] {
        directory_dataset d;
        std::string target = d.folder->file("directory.sqlite3"), error;
        const std::string proj_db = test::find_proj_db();
        if (!proj_db.empty() && test::convert_proj_db(proj_db, target, error)) {
            d.from_proj = true;
        } else if (!test::epsg_fixture().write_database(target)) {
            target.clear();
        }
        d.path = target;
        return d;
    }();
    return data;
}

void BM_EpsgWriteDirectoryFile(benchmark::State& state) {
    const directory_dataset& data = dataset();
    geo2::epsg_database reader(data.path);
    if (!reader.is_open()) {
        state.SkipWithError("no dataset");
        return;
    }
    const std::string out = data.folder->file("directory.txt");
    for (auto _ : state) {
        if (!reader.write_directory_file(out)) {
            state.SkipWithError("the directory file was not written");
            return;
        }
    }
    state.SetLabel(data.from_proj ? "proj.db" : "fixture");
}
BENCHMARK(BM_EpsgWriteDirectoryFile)->Unit(benchmark::kMillisecond);

}  // namespace
