// crs_wkt of every projected CRS of the converted dataset beside PROJ's
// WKT1_GDAL export of the same codes, each from its own database; and the
// composed texts read back by the WKT reader beside PROJ's proj_create.

#include <benchmark/benchmark.h>
#include <proj.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/wkt/reader/WktReader.h"
#include "tests/geo2/support/EpsgTestDataset.h"

namespace {

namespace geo2 = Orv::geo2;
namespace test = geo2::test;

struct wkt_dataset {
    std::unique_ptr<test::temp_folder> folder = std::make_unique<test::temp_folder>();
    std::string path;
    bool from_proj = false;
};

const wkt_dataset& dataset() {
    static const wkt_dataset data = [] {
        wkt_dataset d;
        std::string target = d.folder->file("crs_wkt.sqlite3"), error;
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

std::vector<geo2::epsg_code> projected_codes(geo2::epsg_database& reader) {
    std::vector<geo2::epsg_code> codes;
    sqlite3_stmt* statement = nullptr;
    if (reader.handle() == nullptr ||
        sqlite3_prepare_v2(reader.handle(),
                           "SELECT coord_ref_sys_code FROM epsg_coordinatereferencesystem WHERE "
                           "coord_ref_sys_kind='projected' ORDER BY coord_ref_sys_code;",
                           -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return codes;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) codes.push_back(sqlite3_column_int64(statement, 0));
    sqlite3_finalize(statement);
    return codes;
}

void BM_CrsWktProjected(benchmark::State& state) {
    geo2::epsg_database reader(dataset().path);
    const std::vector<geo2::epsg_code> codes = projected_codes(reader);
    for (auto _ : state) {
        for (const geo2::epsg_code code : codes) {
            std::string error;
            benchmark::DoNotOptimize(reader.crs_wkt(code, false, 0, error));
        }
    }
    state.counters["crs"] = static_cast<double>(codes.size());
}
BENCHMARK(BM_CrsWktProjected)->Unit(benchmark::kMillisecond);

void BM_ProjWkt1GdalProjected(benchmark::State& state) {
    if (!dataset().from_proj) {
        state.SkipWithError("proj.db not found");
        return;
    }
    geo2::epsg_database reader(dataset().path);
    const std::vector<geo2::epsg_code> codes = projected_codes(reader);
    PJ_CONTEXT* context = proj_context_create();
    // Codes PROJ cannot write in WKT1 would log one line each.
    proj_log_level(context, PJ_LOG_NONE);
    for (auto _ : state) {
        for (const geo2::epsg_code code : codes) {
            const std::string text = std::to_string(code);
            PJ* crs = proj_create_from_database(context, "EPSG", text.c_str(), PJ_CATEGORY_CRS, 0, nullptr);
            if (crs == nullptr) continue;
            benchmark::DoNotOptimize(proj_as_wkt(context, crs, PJ_WKT1_GDAL, nullptr));
            proj_destroy(crs);
        }
    }
    proj_context_destroy(context);
    state.counters["crs"] = static_cast<double>(codes.size());
}
BENCHMARK(BM_ProjWkt1GdalProjected)->Unit(benchmark::kMillisecond);

// The composed text of every projected CRS, made once: the reader's entry
// and PROJ's proj_create read the same texts.
const std::vector<std::string>& composed_projected_texts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> out;
        geo2::epsg_database reader(dataset().path);
        for (const geo2::epsg_code code : projected_codes(reader)) {
            std::string error;
            std::string text = reader.crs_wkt(code, false, 0, error);
            if (!text.empty()) out.push_back(std::move(text));
        }
        return out;
    }();
    return texts;
}

void BM_ReadCoordinateManagerProjected(benchmark::State& state) {
    const std::vector<std::string>& texts = composed_projected_texts();
    for (auto _ : state) {
        for (const std::string& text : texts) {
            geo2::wkt::wkt_reader reader;
            geo2::coordinate_manager manager;
            benchmark::DoNotOptimize(reader.read_coordinate_manager(text, manager, false));
        }
    }
    state.counters["crs"] = static_cast<double>(texts.size());
}
BENCHMARK(BM_ReadCoordinateManagerProjected)->Unit(benchmark::kMillisecond);

void BM_ProjCreateComposedProjected(benchmark::State& state) {
    const std::vector<std::string>& texts = composed_projected_texts();
    PJ_CONTEXT* context = proj_context_create();
    proj_log_level(context, PJ_LOG_NONE);
    for (auto _ : state) {
        for (const std::string& text : texts) {
            PJ* crs = proj_create(context, text.c_str());
            benchmark::DoNotOptimize(crs);
            proj_destroy(crs);
        }
    }
    proj_context_destroy(context);
    state.counters["crs"] = static_cast<double>(texts.size());
}
BENCHMARK(BM_ProjCreateComposedProjected)->Unit(benchmark::kMillisecond);

}  // namespace
