// The grid interpolation primitives over 100,000 random positions in cells
// of random values: bilinear, bicubic (coefficients and evaluation),
// cubic convolution, and the spline through 4 values (closed form) beside 16
// (the general sweep with its work array).

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "legacy_geodesy/GridInterpolation.h"

namespace {

// Times each primitive on the same cached samples, so the results can be compared with one
// another. A benchmark sums its results over all samples and hands the sum to DoNotOptimize, which
// keeps the calls from being dropped. The set-up steps of the bicubic and the spline are repeated
// for each sample and are part of the time.
constexpr std::size_t kPositions = 100000;

// A block of 16 values, used as 4 x 4 or as one row for the spline, and a position as two
// fractions from 0 up to 1.
struct Sample {
    std::array<double, 16> block;
    double t, v;
};

const std::vector<Sample>& Samples() {
    static const std::vector<Sample> samples = [] {
        std::mt19937 random(11);
        std::uniform_real_distribution<double> value(-30.0, 60.0);
        std::uniform_real_distribution<double> fraction(0.0, 1.0);
        std::vector<Sample> out(kPositions);
        for (Sample& s : out) {
            for (double& z : s.block) z = value(random);
            s.t = fraction(random);
            s.v = fraction(random);
        }
        return out;
    }();
    return samples;
}

void BM_Bilinear(benchmark::State& state) {
    const auto& samples = Samples();
    for (auto _ : state) {
        double sum = 0.0;
        // Indices 5, 6, 9 and 10 are the middle cell of the 4 x 4 block. The offsets are in units
        // of the 30 by 30 cell, so t = 0.5 becomes 15.
        for (const Sample& s : samples)
            sum += GridInterpolateBilinear(s.block[5], s.block[6], s.block[9], s.block[10], s.t * 30.0, 30.0,
                                           s.v * 30.0, 30.0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * samples.size()));
}
BENCHMARK(BM_Bilinear);

void BM_Bicubic(benchmark::State& state) {
    const auto& samples = Samples();
    for (auto _ : state) {
        double sum = 0.0;
        // Reused for all samples, as each call writes the coefficients afresh.
        std::array<double, 16> c{};
        for (const Sample& s : samples) {
            BicubicCoefficients(30.0, 30.0, s.block.data(), c.data());
            sum += BicubicEvaluate(s.t, s.v, c.data());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * samples.size()));
}
BENCHMARK(BM_Bicubic);

void BM_CubicConvolution(benchmark::State& state) {
    const auto& samples = Samples();
    for (auto _ : state) {
        double sum = 0.0;
        for (const Sample& s : samples) sum += CubicConvolution4x4(s.t, s.v, s.block.data());
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * samples.size()));
}
BENCHMARK(BM_CubicConvolution);

// Range 4: the closed form; 16: the sweep.
void BM_Spline(benchmark::State& state) {
    const auto& samples = Samples();
    // Must not exceed 16, the size of both the block and the work array m.
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        double sum = 0.0;
        std::array<double, 16> m{};
        for (const Sample& s : samples) {
            SplineSecondDerivatives(n, s.block.data(), m.data());
            // Stretches t over the n - 1 intervals: t = 0.5 is position 1.5 among 4 values and 7.5
            // among 16.
            sum += SplineEvaluate(n, s.t * static_cast<double>(n - 1), s.block.data(), m.data());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * samples.size()));
}
BENCHMARK(BM_Spline)->Arg(4)->Arg(16);

}  // namespace
