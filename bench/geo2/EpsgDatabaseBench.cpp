// The EPSG reader's construction over the whole converted proj.db dataset,
// and the name clean-up every cache key goes through.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "geo2/epsg/EpsgDatabase.h"
#include "tests/geo2/support/EpsgTestDataset.h"

namespace {

namespace test = Orv::geo2::test;

// Converted once per run; empty without proj.db.
const std::string& converted_dataset() {
    static std::unique_ptr<test::temp_folder> folder;
    static const std::string path = [] {
        const std::string proj_db = test::find_proj_db();
        if (proj_db.empty()) return std::string();
        folder = std::make_unique<test::temp_folder>();
        std::string target = folder->file("proj_epsg.sqlite3"), error;
        return test::convert_proj_db(proj_db, target, error) ? target : std::string();
    }();
    return path;
}

void BM_EpsgConstruct(benchmark::State& state) {
    const std::string& path = converted_dataset();
    if (path.empty()) {
        state.SkipWithError("proj.db (package proj-data) not found");
        return;
    }
    for (auto _ : state) {
        Orv::geo2::epsg_database reader(path);
        benchmark::DoNotOptimize(reader.is_open());
    }
}
BENCHMARK(BM_EpsgConstruct)->Unit(benchmark::kMillisecond);

void BM_CleanEpsgName(benchmark::State& state) {
    const std::string names[] = {"NAD83(CSRS) / UTM zone 10N", "World Geodetic System 1984 ensemble",
                                 "Rate of change of X-axis translation", "ETRS89 + EVRF2007 height",
                                 "Hj\xC3\xB6rsey 1955"};
    const int mode = static_cast<int>(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& n : names) {
            std::string name = n;
            Orv::geo2::clean_epsg_name("", name, mode);
            bytes += n.size();
            benchmark::DoNotOptimize(name);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_CleanEpsgName)->Arg(0)->Arg(2)->Arg(4);

}  // namespace
