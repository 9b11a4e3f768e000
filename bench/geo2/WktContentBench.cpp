// The WKT facade over PROJ-written WKT 1: the text and tree content tests,
// the definition comparison of two texts, and the writer's shared elements
// (METADATA with its area, a Helmert-sized set of PARAMETERs).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/geo2/ProjWktSamples.h"
#include "geo2/wkt/WktContent.h"
#include "geo2/wkt/WktWriter.h"

namespace {

using namespace Orv::geo2;
using namespace Orv::geo2::wkt;

using OrvBench::have_wkt_samples;
using OrvBench::wkt_samples;

void BM_WktTextContentTests(benchmark::State& state) {
    if (!have_wkt_samples(state)) return;
    for (auto _ : state)
        for (const std::string& t : wkt_samples()) {
            benchmark::DoNotOptimize(wkt_text_has_grid_shift(t));
            benchmark::DoNotOptimize(wkt_text_has_height_model(t));
            benchmark::DoNotOptimize(wkt_text_has_time_dependent_helmert(t));
        }
}
BENCHMARK(BM_WktTextContentTests);

void BM_WktTreeContentTests(benchmark::State& state) {
    if (!have_wkt_samples(state)) return;
    const std::vector<wkt_object> trees(wkt_samples().begin(), wkt_samples().end());
    for (auto _ : state)
        for (const wkt_object& tree : trees) {
            benchmark::DoNotOptimize(wkt_has_grid_shift(tree));
            benchmark::DoNotOptimize(wkt_has_height_model(tree));
            benchmark::DoNotOptimize(wkt_has_time_dependent_helmert(tree));
        }
}
BENCHMARK(BM_WktTreeContentTests);

void BM_WktEquivalent(benchmark::State& state) {
    if (!have_wkt_samples(state)) return;
    const bool names = state.range(0) != 0;
    for (auto _ : state)
        for (const std::string& t : wkt_samples()) benchmark::DoNotOptimize(wkt_equivalent(t, t, names));
}
BENCHMARK(BM_WktEquivalent)->Arg(0)->Arg(1);

void BM_WktWriterMetadata(benchmark::State& state) {
    wkt_writer writer(0);
    writer.clock = wkt_clock::fixed(981173106, 0);
    wkt_settings s;
    s.name = "bench";
    s.source = "EPSG";
    s.code = 4326;
    s.t = 2010.5;
    s.area_of_use = degree_area("North Sea", -5, 10, 50, 62);
    s.area_of_use.set_authority(authority("EPSG", 1298));
    s.comment = "c";
    for (auto _ : state) benchmark::DoNotOptimize(writer.metadata_wkt(s));
}
BENCHMARK(BM_WktWriterMetadata);

void BM_WktWriterParameters(benchmark::State& state) {
    const wkt_writer writer(1);
    const unit_of_measure m = unit_of_measure::meter(), arc = unit_of_measure::arcsecond(),
                          ppm = unit_of_measure::part_per_million();
    for (auto _ : state) {
        wkt_object node;
        node.set_keyword("PARAM_MT");
        node.add_string("time_dependent_position_vector");
        for (const char* n : {"dx", "dy", "dz"}) writer.add_unit_parameter(n, 0.0123456, m, node);
        for (const char* n : {"rx", "ry", "rz"}) writer.add_unit_parameter(n, -0.000123, arc, node);
        writer.add_unit_parameter("ds", 0.00123, ppm, node);
        for (const char* n : {"ddx", "ddy", "ddz"}) writer.add_rate_parameter(n, 0.0001, m, node);
        writer.add_accuracy_parameter(0.05, m, node);
        benchmark::DoNotOptimize(node.to_string(false));
    }
}
BENCHMARK(BM_WktWriterParameters);

}  // namespace
