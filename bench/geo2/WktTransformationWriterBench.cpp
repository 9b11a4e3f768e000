// The transformation writer on the elements a coordinate system carries: the
// TOWGS84 of a datum, a stand-alone seven-parameter PARAM_MT, a time-dependent
// one, the North Sea polynomial as its 5 × 5 table and an NTv2 grid; node
// building and rendering measured together, as the catalogue writes them.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "geo2/operations/TransformationGrid.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/operations/TransformationPolynomial.h"
#include "geo2/wkt/WktWriter.h"

namespace {

using namespace Orv::geo2;
using namespace Orv::geo2::wkt;

const transformation_matrix& helmert() {
    static const transformation_matrix m(446.448, -125.157, 542.06, 0.15, 0.247, 0.842, -20.489,
                                         unit_of_measure::meter(), unit_of_measure::arcsecond(),
                                         unit_of_measure::part_per_million(), 1, 0);
    return m;
}

void write(benchmark::State& state, const transformation& t, bool as_towgs84) {
    wkt_writer writer(0);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = writer.transformation_wkt(&t, as_towgs84);
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_WriteTowgs84(benchmark::State& state) { write(state, helmert(), true); }
BENCHMARK(BM_WriteTowgs84);

void BM_WriteHelmert(benchmark::State& state) { write(state, helmert(), false); }
BENCHMARK(BM_WriteHelmert);

void BM_WriteTimeDependentHelmert(benchmark::State& state) {
    const transformation_matrix_epoch m(1, 2010.0, 2020.5, {1, 2, 3}, {0.1, 0.2, 0.3}, 1.5, {0.01, 0.02, 0.03},
                                        {0.001, 0.002, 0.003}, 0.05, unit_of_measure::meter(),
                                        unit_of_measure::arcsecond(), unit_of_measure::part_per_million(), 1, 0);
    write(state, m, false);
}
BENCHMARK(BM_WriteTimeDependentHelmert);

void BM_WriteNorthSeaPolynomial(benchmark::State& state) {
    const auto p = transformation_polynomial::make_north_sea_polynomial();
    write(state, *p, false);
}
BENCHMARK(BM_WriteNorthSeaPolynomial);

void BM_WriteNtv2Grid(benchmark::State& state) {
    const auto g = make_ntv2_transformation("ntv2_0");
    write(state, *g, false);
}
BENCHMARK(BM_WriteNtv2Grid);

}  // namespace
