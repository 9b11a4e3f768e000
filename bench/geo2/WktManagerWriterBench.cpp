// A whole coordinate manager written as WKT per call: UTM with its TOWGS84
// (the WGS 84 form) and a projected compound with a geoid model (the list
// form), each on one line and indented.
#include <benchmark/benchmark.h>

#include <string>

#include "geo2/wkt/WktWriter.h"
#include "tests/geo2/wkt/ManagerCorpus.h"

namespace {

using namespace Orv::geo2;
using namespace Orv::geo2::wkt;

void write(benchmark::State& state, coordinate_manager manager, bool to_wgs84) {
    wkt_writer writer(0);
    writer.set_indent(state.range(0) != 0);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = writer.manager_wkt(manager, to_wgs84);
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_ManagerWktUtmTowgs84(benchmark::State& state) { write(state, OrvTest::wkt_corpus::utm_towgs84(), true); }
BENCHMARK(BM_ManagerWktUtmTowgs84)->ArgName("indent")->Arg(0)->Arg(1);

void BM_ManagerWktCompoundWithGeoid(benchmark::State& state) {
    write(state, OrvTest::wkt_corpus::projected_with_geoid(), false);
}
BENCHMARK(BM_ManagerWktCompoundWithGeoid)->ArgName("indent")->Arg(0)->Arg(1);

}  // namespace
