// The read-only WKT tree beside the mutable one on the same long texts, a
// compound CRS and a polynomial transformation: building a document and
// searching it. The read-only tree exists for descriptions that are read
// once and searched many times.
#include <benchmark/benchmark.h>

#include <string>

#include "geo2/wkt/ConstWktObject.h"
#include "geo2/wkt/WktObject.h"

namespace {

using Orv::geo2::wkt::const_wkt_object;
using Orv::geo2::wkt::wkt_object;

// Built at the first call and kept until the program ends, so callers can hold the reference and
// no timed loop pays for a copy of the text.
const std::string& compound_text() {
    static const std::string text =
        "COMPD_CS[\"ETRS89 / UTM zone 32N + DHHN2016 height\","
        "PROJCS[\"ETRS89 / UTM zone 32N\",GEOGCS[\"ETRS89\",DATUM[\"European_Terrestrial_Reference_System_1989\","
        "SPHEROID[\"GRS 1980\",6378137,298.257222101,AUTHORITY[\"EPSG\",\"7019\"]],"
        "TOWGS84[0,0,0,0,0,0,0],AUTHORITY[\"EPSG\",\"6258\"]],PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],"
        "UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],AUTHORITY[\"EPSG\",\"4258\"]],"
        "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],"
        "PARAMETER[\"central_meridian\",9],PARAMETER[\"scale_factor\",0.9996],"
        "PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0],"
        "UNIT[\"metre\",1,AUTHORITY[\"EPSG\",\"9001\"]],AXIS[\"Easting\",EAST],AXIS[\"Northing\",NORTH],"
        "AUTHORITY[\"EPSG\",\"25832\"]],"
        "VERT_CS[\"DHHN2016 height\",VERT_DATUM[\"Deutsches Haupthoehennetz 2016\",2005,"
        "AUTHORITY[\"EPSG\",\"1170\"]],UNIT[\"metre\",1,AUTHORITY[\"EPSG\",\"9001\"]],"
        "AXIS[\"Gravity-related height\",UP],AUTHORITY[\"EPSG\",\"7837\"]],"
        "AREA[\"Germany - onshore\",BBOX[5.86,15.04,47.27,55.09],AUTHORITY[\"EPSG\",\"3339\"]],"
        "METADATA[\"m\",PARAMETER[\"version\",2],PARAMETER[\"timestamp\",\"2024-05-01T10:20:30\"]],"
        "AUTHORITY[\"EPSG\",\"9897\"]]";
    return text;
}

const std::string& transform_text() {
    // The lambda runs once, at the first call, so the string assembly is not repeated by later
    // calls.
    static const std::string text = [] {
        std::string t = "TRANSFORM[\"OSGB36 to ETRS89 (polynomial)\",PARAM_MT[\"General_Polynomial\"";
        // The last parameter is A119, the name BM_Search looks for, so the two must change
        // together. std::to_string writes six decimals, hence the factor 1e-6: A0 becomes 0.000001
        // and A119 becomes 0.000120, where smaller steps would round to equal values.
        for (int i = 0; i < 120; ++i)
            t += ",PARAMETER[\"A" + std::to_string(i) + "\"," + std::to_string(1e-6 * (i + 1)) +
                 ",UNIT[\"unity\",1,AUTHORITY[\"EPSG\",\"9201\"]]]";
        // The first bracket closes PARAM_MT, so AREA becomes a child of TRANSFORM, behind all the
        // parameters.
        t += "],AREA[\"UK\",BBOX[-8.82,1.92,49.79,60.94],AUTHORITY[\"EPSG\",\"1264\"]],"
             "AUTHORITY[\"EPSG\",\"7710\"]]";
        return t;
    }();
    return text;
}

// Argument 0 picks the compound CRS, any other the transformation; label() makes the same choice
// and must stay in step.
const std::string& text_of(benchmark::State& state) { return state.range(0) == 0 ? compound_text() : transform_text(); }

// Called after the timed loop, when the iteration count is complete. The bytes are the text's size
// times the iterations, also for searches and copies, where they only scale the figure by the size
// of the description.
void label(benchmark::State& state) {
    state.SetLabel(state.range(0) == 0 ? "COMPD_CS" : "TRANSFORM");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text_of(state).size()));
}

// The tree is a temporary, so each iteration times its destruction along with the parsing. Both
// tree types run through the same template and need a constructor from the text.
template <class Tree>
void BM_Build(benchmark::State& state) {
    const std::string& text = text_of(state);
    for (auto _ : state) benchmark::DoNotOptimize(Tree(text));
    label(state);
}
BENCHMARK(BM_Build<const_wkt_object>)->Arg(0)->Arg(1);
BENCHMARK(BM_Build<wkt_object>)->Arg(0)->Arg(1);

// The searches a description answers: a node deep in the tree, a named
// parameter near the end, and a keyword that is absent.
template <class Tree>
void BM_Search(benchmark::State& state) {
    // Built once outside the loop, so that only the searches are timed.
    const Tree tree(text_of(state));
    for (auto _ : state) {
        benchmark::DoNotOptimize(tree.find("AREA"));
        // Found only in the transformation. The compound CRS has parameters but none of this name,
        // so with argument 0 this is a second search without a match.
        benchmark::DoNotOptimize(tree.find("PARAMETER", "A119"));
        benchmark::DoNotOptimize(tree.find("GEOIDMODEL"));
    }
    label(state);
}
BENCHMARK(BM_Search<const_wkt_object>)->Arg(0)->Arg(1);
BENCHMARK(BM_Search<wkt_object>)->Arg(0)->Arg(1);

// Times the copy constructor and the destruction of the copy; the source tree stays alive
// throughout the loop.
template <class Tree>
void BM_Copy(benchmark::State& state) {
    const Tree tree(text_of(state));
    for (auto _ : state) benchmark::DoNotOptimize(Tree(tree));
    label(state);
}
BENCHMARK(BM_Copy<const_wkt_object>)->Arg(0)->Arg(1);
BENCHMARK(BM_Copy<wkt_object>)->Arg(0)->Arg(1);

}  // namespace
