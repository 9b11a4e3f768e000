// The PROJCS projection reader over every projected CRS that PROJ's
// database holds, written as WKT 1 (GDAL flavour) by PROJ: the parameter
// list, the factory's class choice and the name and authority look-ups of
// each PROJCS, on trees parsed beforehand.
#include <benchmark/benchmark.h>

#include <proj.h>

#include <string>
#include <vector>

#include "geo2/items/DatumEllipsoid.h"
#include "geo2/projections/MapProjection.h"
#include "geo2/wkt/WktObject.h"
#include "geo2/wkt/reader/WktReader.h"

namespace {

using namespace Orv::geo2;
using namespace Orv::geo2::wkt;

// One tree per projected CRS of the "EPSG" authority.
const std::vector<wkt_object>& projected_trees() {
    static const std::vector<wkt_object> trees = [] {
        std::vector<wkt_object> out;
        PJ_CONTEXT* context = proj_context_create();
        PJ_TYPE type = PJ_TYPE_PROJECTED_CRS;
        PROJ_CRS_LIST_PARAMETERS* filter = proj_get_crs_list_parameters_create();
        filter->types = &type;
        filter->typesCount = 1;
        int count = 0;
        PROJ_CRS_INFO** list = proj_get_crs_info_list_from_database(context, "EPSG", filter, &count);
        const char* const options[] = {"MULTILINE=NO", nullptr};
        for (int i = 0; i < count; ++i) {
            PJ* crs = proj_create_from_database(context, "EPSG", list[i]->code, PJ_CATEGORY_CRS, 0, nullptr);
            if (crs == nullptr) continue;
            if (const char* text = proj_as_wkt(context, crs, PJ_WKT1_GDAL, options)) {
                wkt_object tree(text);
                if (tree.is_root() && tree.children().front().keyword_is("PROJCS"))
                    out.push_back(tree.children().front());
            }
            proj_destroy(crs);
        }
        proj_crs_info_list_destroy(list);
        proj_get_crs_list_parameters_destroy(filter);
        proj_context_destroy(context);
        return out;
    }();
    return trees;
}

void BM_ReadMapProjection(benchmark::State& state) {
    const auto& trees = projected_trees();
    if (trees.empty()) {
        state.SkipWithError("PROJ's database gave no projected CRS");
        return;
    }
    const datum_ellipsoid wgs84 = datum_ellipsoid::wgs_84();
    std::size_t made = 0;
    for (auto _ : state) {
        wkt_reader reader;
        for (const wkt_object& projcs : trees) {
            auto p = reader.read_map_projection(projcs.children(), wgs84, unit_of_measure::degree());
            made += p != nullptr;
            benchmark::DoNotOptimize(p);
        }
        reader.message.clear();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * trees.size()));
    state.counters["crs"] = static_cast<double>(trees.size());
    state.counters["made"] = benchmark::Counter(static_cast<double>(made) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ReadMapProjection)->Unit(benchmark::kMillisecond);

}  // namespace
