// The rebuild of a coordinate manager (operations, datum conversions and a
// breadth-first search from every datum) for 2, 5 and 20 datums joined in a
// chain with a few cross links, and the copy of a built manager, which
// rebuilds the copy.
#include <benchmark/benchmark.h>

#include <string>

#include "geo2/manager/CoordinateManager.h"
#include "geo2/operations/TransformationMatrix.h"

namespace {

using namespace Orv::geo2;

coordinate_manager Chain(int datums) {
    coordinate_manager m;
    for (int i = 0; i < datums; ++i)
        m.add_datum(geodetic_datum("D" + std::to_string(i), datum_ellipsoid::international_1924(), datum_meridian()));
    m.select_current_datum(0);
    const transformation_matrix h(1, 2, 3, unit_of_measure::meter());
    const auto name = [](int i) { return "D" + std::to_string(i); };
    for (int i = 1; i < datums; ++i) {
        m.add_transformation_definition(name(i - 1), name(i), &h, 0);
        if (i % 3 == 0) m.add_transformation_definition(name(i - 3), name(i), &h, 0);
    }
    return m;
}

void BM_Rebuild(benchmark::State& state) {
    coordinate_manager m = Chain(static_cast<int>(state.range(0)));
    m.rebuild();
    for (auto _ : state) benchmark::DoNotOptimize(m.rebuild());
    state.counters["datums"] = static_cast<double>(m.datum_count());
}
BENCHMARK(BM_Rebuild)->Arg(2)->Arg(5)->Arg(20);

void BM_CopyBuilt(benchmark::State& state) {
    coordinate_manager m = Chain(static_cast<int>(state.range(0)));
    m.rebuild();
    for (auto _ : state) {
        coordinate_manager copy = m;
        benchmark::DoNotOptimize(copy.datum_operations().data());
    }
}
BENCHMARK(BM_CopyBuilt)->Arg(2)->Arg(5)->Arg(20);

}  // namespace
