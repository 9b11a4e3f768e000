// The WKT reader over one text of many definitions (a whole catalogue read
// at once): the tree alone, then the coordinate manager built from it, of
// plain and of compound definitions (each with a vertical datum of its
// own). The cost should grow with the text, not with its square.

#include <benchmark/benchmark.h>

#include <string>

#include "geo2/manager/CoordinateManager.h"
#include "geo2/wkt/WktObject.h"
#include "geo2/wkt/reader/WktReader.h"

namespace {

namespace geo2 = Orv::geo2;

// Definitions of distinct datums, each with its shift to WGS 84, and a
// projected CRS on every tenth; compound, each also has a height system
// of a vertical datum of its own.
std::string definitions(int count, bool compound = false) {
    std::string text;
    text.reserve(static_cast<std::size_t>(count) * 330);
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        const std::string geogcs =
            "GEOGCS[\"Datum " + n + "\",DATUM[\"D_" + n + "\",SPHEROID[\"International 1924\",6378388,297]," +
            "TOWGS84[-87," + n + ",-120,0,0,0,0]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]";
        const std::string horizontal =
            i % 10 == 0 ? "PROJCS[\"Grid " + n + "\"," + geogcs +
                              ",PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"central_meridian\",3],"
                              "PARAMETER[\"scale_factor\",0.9996],PARAMETER[\"false_easting\",500000],"
                              "UNIT[\"metre\",1]]"
                        : geogcs;
        if (compound)
            text += "COMPD_CS[\"Grid " + n + " + Height " + n + "\"," + horizontal + ",VERT_CS[\"Height " + n +
                    "\",VERT_DATUM[\"Vertical " + n + "\",2005],UNIT[\"metre\",1]]]\n";
        else
            text += horizontal + "\n";
    }
    return text;
}

void BM_WktTreeOfDefinitions(benchmark::State& state) {
    const std::string text = definitions(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const geo2::wkt::wkt_object tree(text);
        benchmark::DoNotOptimize(tree.children().size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_WktTreeOfDefinitions)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_ReadManagerOfDefinitions(benchmark::State& state) {
    const std::string text = definitions(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        geo2::coordinate_manager manager;
        geo2::wkt::wkt_reader reader;
        benchmark::DoNotOptimize(reader.read_coordinate_manager(text, manager, false));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadManagerOfDefinitions)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_ReadManagerOfCompoundDefinitions(benchmark::State& state) {
    const std::string text = definitions(static_cast<int>(state.range(0)), true);
    for (auto _ : state) {
        geo2::coordinate_manager manager;
        geo2::wkt::wkt_reader reader;
        benchmark::DoNotOptimize(reader.read_coordinate_manager(text, manager, false));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadManagerOfCompoundDefinitions)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The goal as stated: 10 MB of text, tree and manager; compound when the
// argument is 1.
void BM_ReadManagerOfTenMegabytes(benchmark::State& state) {
    const bool compound = state.range(0) != 0;
    int count = compound ? 20000 : 40000;
    std::string text = definitions(count, compound);
    while (text.size() < 10'000'000) text = definitions(count += 5000, compound);
    for (auto _ : state) {
        geo2::coordinate_manager manager;
        geo2::wkt::wkt_reader reader;
        benchmark::DoNotOptimize(reader.read_coordinate_manager(text, manager, false));
    }
    state.counters["definitions"] = count;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadManagerOfTenMegabytes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
