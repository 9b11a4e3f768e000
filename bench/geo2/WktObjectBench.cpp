// The WKT tree on PROJ-written WKT 1 (COMPD_CS among it): reading, writing
// on one line and the definition match, beside PROJ's own import of the
// same texts.
#include <benchmark/benchmark.h>

#include <proj.h>

#include <string>
#include <vector>

#include "bench/geo2/ProjWktSamples.h"
#include "geo2/wkt/WktObject.h"

namespace {

using Orv::geo2::wkt::wkt_object;

using OrvBench::have_wkt_samples;
using OrvBench::wkt_samples;

void count_bytes(benchmark::State& state) {
    std::size_t bytes = 0;
    for (const std::string& t : wkt_samples()) bytes += t.size();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_WktObjectRead(benchmark::State& state) {
    if (!have_wkt_samples(state)) return;
    for (auto _ : state)
        for (const std::string& t : wkt_samples()) benchmark::DoNotOptimize(wkt_object(t));
    count_bytes(state);
}
BENCHMARK(BM_WktObjectRead);

void BM_WktObjectWrite(benchmark::State& state) {
    if (!have_wkt_samples(state)) return;
    std::vector<wkt_object> trees(wkt_samples().begin(), wkt_samples().end());
    for (auto _ : state)
        for (const wkt_object& tree : trees) benchmark::DoNotOptimize(tree.to_string(false));
    count_bytes(state);
}
BENCHMARK(BM_WktObjectWrite);

void BM_WktObjectEquals(benchmark::State& state) {
    if (!have_wkt_samples(state)) return;
    std::vector<wkt_object> trees(wkt_samples().begin(), wkt_samples().end());
    const std::vector<wkt_object> copies = trees;
    for (auto _ : state)
        for (std::size_t i = 0; i < trees.size(); ++i) benchmark::DoNotOptimize(trees[i].equals(copies[i], false));
}
BENCHMARK(BM_WktObjectEquals);

// PROJ builds a full CRS object, so this is the cost of real import beside
// the tree's syntax-only reading.
void BM_ProjCreateFromWkt(benchmark::State& state) {
    if (!have_wkt_samples(state)) return;
    PJ_CONTEXT* context = proj_context_create();
    for (auto _ : state)
        for (const std::string& t : wkt_samples()) {
            PJ* crs = proj_create(context, t.c_str());
            benchmark::DoNotOptimize(crs);
            proj_destroy(crs);
        }
    proj_context_destroy(context);
    count_bytes(state);
}
BENCHMARK(BM_ProjCreateFromWkt);

}  // namespace
