// The WKT tree on PROJ-written WKT 1 (COMPD_CS among it): reading, writing
// on one line and the definition match, beside PROJ's own import of the
// same texts.
#include <benchmark/benchmark.h>

#include <proj.h>

#include <string>
#include <vector>

#include "geo2/wkt/WktObject.h"
#include "tests/support/ProjWkt.h"

namespace {

using Orv::geo2::wkt::wkt_object;

const std::vector<std::string>& texts() {
    static const std::vector<std::string> samples = [] {
        std::vector<std::string> out;
        for (const char* code : {"EPSG:4326", "EPSG:27700", "EPSG:7405", "EPSG:32631", "EPSG:2056"}) {
            std::string text = OrvTest::ProjWkt1Of(code, true).gdal;
            if (!text.empty()) out.push_back(std::move(text));
        }
        return out;
    }();
    return samples;
}

bool have_texts(benchmark::State& state) {
    if (!texts().empty()) return true;
    state.SkipWithError("no WKT from projinfo (package proj-bin)");
    return false;
}

void count_bytes(benchmark::State& state) {
    std::size_t bytes = 0;
    for (const std::string& t : texts()) bytes += t.size();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_WktObjectRead(benchmark::State& state) {
    if (!have_texts(state)) return;
    for (auto _ : state)
        for (const std::string& t : texts()) benchmark::DoNotOptimize(wkt_object(t));
    count_bytes(state);
}
BENCHMARK(BM_WktObjectRead);

void BM_WktObjectWrite(benchmark::State& state) {
    if (!have_texts(state)) return;
    std::vector<wkt_object> trees(texts().begin(), texts().end());
    for (auto _ : state)
        for (const wkt_object& tree : trees) benchmark::DoNotOptimize(tree.to_string(false));
    count_bytes(state);
}
BENCHMARK(BM_WktObjectWrite);

void BM_WktObjectEquals(benchmark::State& state) {
    if (!have_texts(state)) return;
    std::vector<wkt_object> trees(texts().begin(), texts().end());
    const std::vector<wkt_object> copies = trees;
    for (auto _ : state)
        for (std::size_t i = 0; i < trees.size(); ++i) benchmark::DoNotOptimize(trees[i].equals(copies[i], false));
}
BENCHMARK(BM_WktObjectEquals);

// PROJ builds a full CRS object, so this is the cost of real import beside
// the tree's syntax-only reading.
void BM_ProjCreateFromWkt(benchmark::State& state) {
    if (!have_texts(state)) return;
    PJ_CONTEXT* context = proj_context_create();
    for (auto _ : state)
        for (const std::string& t : texts()) {
            PJ* crs = proj_create(context, t.c_str());
            benchmark::DoNotOptimize(crs);
            proj_destroy(crs);
        }
    proj_context_destroy(context);
    count_bytes(state);
}
BENCHMARK(BM_ProjCreateFromWkt);

}  // namespace
