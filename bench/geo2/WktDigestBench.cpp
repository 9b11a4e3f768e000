// Digests of WKT over PROJ-written WKT 1: the MD5 of a text by its length,
// a tree's digest with its names blanked, and validation of a definition
// into a coordinate manager.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/geo2/ProjWktSamples.h"
#include "geo2/wkt/WktDigest.h"
#include "geo2/wkt/WktServices.h"

namespace {

using namespace Orv::geo2::wkt;

using OrvBench::have_wkt_samples;
using OrvBench::wkt_samples;

void BM_WktDigestOfText(benchmark::State& state) {
    const std::string text(static_cast<std::size_t>(state.range(0)), 'w');
    for (auto _ : state) benchmark::DoNotOptimize(wkt_digest(text));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WktDigestOfText)->Arg(64)->Arg(1024)->Arg(16384);

void BM_WktDigestOfTree(benchmark::State& state) {
    if (!have_wkt_samples(state)) return;
    const std::vector<wkt_object> trees(wkt_samples().begin(), wkt_samples().end());
    for (auto _ : state)
        for (const wkt_object& tree : trees) benchmark::DoNotOptimize(wkt_digest(tree));
}
BENCHMARK(BM_WktDigestOfTree);

void BM_ValidateWkt(benchmark::State& state) {
    if (!have_wkt_samples(state)) return;
    const std::vector<wkt_object> trees(wkt_samples().begin(), wkt_samples().end());
    for (auto _ : state)
        for (const wkt_object& tree : trees) benchmark::DoNotOptimize(validate_wkt(tree));
}
BENCHMARK(BM_ValidateWkt);

}  // namespace
