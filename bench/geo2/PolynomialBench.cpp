// The polynomial transforms per point (the triangular degree 4 of the
// North Sea definition, the tensor degree 3 of the Irish one) and the
// polynomial operation's reverse iteration per point over the Irish area.
// Absolute figures: no outside library has these definitions.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "geo2/operations/Polynomial.h"
#include "geo2/operations/TransformationPolyOperation.h"
#include "geo2/operations/TransformationPolynomial.h"

namespace {

using Orv::vertex;
using namespace Orv::geo2;

constexpr std::size_t kCount = 4096;

std::vector<vertex<double>> random_points(double x0, double x1, double y0, double y1) {
    std::mt19937_64 rng(4242);
    std::uniform_real_distribution<double> x(x0, x1), y(y0, y1);
    std::vector<vertex<double>> v(kCount);
    for (auto& p : v) p = {x(rng), y(rng), 0.0};
    return v;
}

template <class P>
void run_transform(benchmark::State& state, const transformation_polynomial& definition) {
    const P p(definition.a_coefficients().data(), definition.b_coefficients().data());
    const auto pts = random_points(-0.3, 0.3, -0.3, 0.3);
    std::size_t k = 0;
    vertex<double> out;
    for (auto _ : state) {
        p.apply(out, pts[k++ % kCount]);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Polynomial4Apply(benchmark::State& state) {
    run_transform<polynomial_4>(state, *transformation_polynomial::make_north_sea_polynomial());
}
BENCHMARK(BM_Polynomial4Apply);

void BM_PolynomialTensor3Apply(benchmark::State& state) {
    run_transform<polynomial<3>>(state, *transformation_polynomial::make_osi_osni_polynomial(nullptr));
}
BENCHMARK(BM_PolynomialTensor3Apply);

void BM_PolyOperationReverse(benchmark::State& state) {
    std::unique_ptr<operation> op;
    transformation_polynomial::make_osi_osni_polynomial(nullptr)->new_operation(op);
    const auto& poly = static_cast<const transformation_poly_operation&>(*op);
    std::vector<vertex<double>> targets = random_points(-10.0, -5.6, 51.6, 55.2);
    for (auto& t : targets) t = poly.apply_shift(t);
    std::size_t k = 0;
    int rounds = 0;
    std::int64_t total_rounds = 0;
    for (auto _ : state) {
        const vertex<double> s = poly.reverse_point(targets[k++ % kCount], &rounds);
        benchmark::DoNotOptimize(s);
        total_rounds += rounds;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["rounds"] = benchmark::Counter(double(total_rounds) / double(state.iterations()));
}
BENCHMARK(BM_PolyOperationReverse);

}  // namespace
