// EPSG code identification of an authority-free WGS 84 / UTM PROJCS whose
// name is not in the dataset: every projected CRS on WGS 84 with a
// Transverse Mercator method is a candidate. Beside it, PROJ's own
// identification of the same text against its own database.

#include <benchmark/benchmark.h>
#include <proj.h>

#include <memory>
#include <string>

#include "geo2/epsg/EpsgDatabase.h"
#include "tests/geo2/support/EpsgTestDataset.h"

namespace {

namespace geo2 = Orv::geo2;
namespace test = geo2::test;

// WGS 84 / UTM zone 31N as PROJ writes it in WKT1_GDAL, without AUTHORITY
// nodes and with a name of its own.
const char* const unnamed_utm =
    "PROJCS[\"Unnamed grid\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
    "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
    "PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",3],PARAMETER[\"scale_factor\",0.9996],"
    "PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1],AXIS[\"Easting\",EAST],"
    "AXIS[\"Northing\",NORTH]]";

struct proj_dataset {
    std::unique_ptr<test::temp_folder> folder = std::make_unique<test::temp_folder>();
    std::string path;
};

const proj_dataset& dataset() {
    static const proj_dataset data = [] {
        proj_dataset d;
        const std::string target = d.folder->file("identify.sqlite3");
        const std::string proj_db = test::find_proj_db();
        std::string error;
        if (!proj_db.empty() && test::convert_proj_db(proj_db, target, error)) d.path = target;
        return d;
    }();
    return data;
}

void BM_IdentifyCodesUnnamedUtm(benchmark::State& state) {
    if (dataset().path.empty()) {
        state.SkipWithError("proj.db not found");
        return;
    }
    geo2::epsg_database reader(dataset().path);
    geo2::wkt_epsg_codes codes;
    for (auto _ : state) {
        benchmark::DoNotOptimize(reader.identify_codes_in_text(unnamed_utm, codes));
    }
    if (codes.projected_crs != 32631) state.SkipWithError("not identified as EPSG:32631");
}
BENCHMARK(BM_IdentifyCodesUnnamedUtm)->Unit(benchmark::kMillisecond);

void BM_ProjIdentifyUnnamedUtm(benchmark::State& state) {
    PJ_CONTEXT* context = proj_context_create();
    proj_log_level(context, PJ_LOG_NONE);
    PJ* crs = proj_create(context, unnamed_utm);
    if (crs == nullptr) {
        proj_context_destroy(context);
        state.SkipWithError("PROJ did not read the text");
        return;
    }
    bool found = false;
    for (auto _ : state) {
        int* confidence = nullptr;
        PJ_OBJ_LIST* matches = proj_identify(context, crs, "EPSG", nullptr, &confidence);
        found = matches != nullptr && proj_list_get_count(matches) > 0;
        proj_int_list_destroy(confidence);
        proj_list_destroy(matches);
    }
    proj_destroy(crs);
    proj_context_destroy(context);
    if (!found) state.SkipWithError("PROJ found no match");
}
BENCHMARK(BM_ProjIdentifyUnnamedUtm)->Unit(benchmark::kMillisecond);

}  // namespace
