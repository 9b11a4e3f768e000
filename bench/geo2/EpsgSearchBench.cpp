// The transformation search from ED50 to WGS 84 for an area, with the
// extents read on first use and from the loaded cache, and the name look-up
// on the CRS name maps.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "geo2/epsg/EpsgDatabase.h"
#include "tests/geo2/support/EpsgTestDataset.h"

namespace {

namespace geo2 = Orv::geo2;
namespace test = geo2::test;

// The converted proj.db when there is one, else the fixture; made once.
const std::string& search_dataset() {
    static std::unique_ptr<test::temp_folder> folder = std::make_unique<test::temp_folder>();
    static const std::string path = [] {
        std::string target = folder->file("search.sqlite3"), error;
        const std::string proj_db = test::find_proj_db();
        if (!proj_db.empty() && test::convert_proj_db(proj_db, target, error)) return target;
        return test::epsg_fixture().write_database(target) ? target : std::string();
    }();
    return path;
}

constexpr geo2::epsg_code ed50 = 4230;
constexpr geo2::epsg_code wgs84 = 4326;
constexpr geo2::epsg_code europe_ed50 = 1296;

// Each search on a new reader: the first overlap loads the extents.
void BM_FindTransformationFirstUse(benchmark::State& state) {
    const std::string& path = search_dataset();
    for (auto _ : state) {
        state.PauseTiming();
        auto reader = std::make_unique<geo2::epsg_database>(path);
        state.ResumeTiming();
        std::string version;
        benchmark::DoNotOptimize(reader->find_transformation(ed50, wgs84, europe_ed50, 0, version));
        state.PauseTiming();
        reader.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FindTransformationFirstUse)->Unit(benchmark::kMillisecond);

void BM_FindTransformationCached(benchmark::State& state) {
    geo2::epsg_database reader(search_dataset());
    reader.load_extents();
    for (auto _ : state) {
        std::string version;
        benchmark::DoNotOptimize(reader.find_transformation(ed50, wgs84, europe_ed50, 0, version));
    }
}
BENCHMARK(BM_FindTransformationCached)->Unit(benchmark::kMicrosecond);

void BM_CodeByName(benchmark::State& state) {
    geo2::epsg_database reader(search_dataset());
    using m = geo2::epsg_database::name_map;
    const struct {
        m map;
        const char* name;
    } names[] = {{m::geographic_crs, "GCS_WGS_84"},
                 {m::geographic_crs, "BG_ED50"},
                 {m::projected_crs, "WGS 84 / UTM zone 31N"},
                 {m::projected_crs, "ETRS89_UTM_zone_32N"},
                 {m::vertical_crs, "MSL height"},
                 {m::compound_crs, "No such CRS"}};
    for (auto _ : state) {
        for (const auto& n : names) benchmark::DoNotOptimize(reader.code_by_name(n.map, n.name));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 6);
}
BENCHMARK(BM_CodeByName);

}  // namespace
