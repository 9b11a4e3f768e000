// Beam-image stacking and resampling of sidescan channels. The stacking
// cases count the heap allocations per conversion: after the first call
// only the channel's own storage is allocated. The memset of the two
// accumulation arrays (what every call must clear) is the baseline.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "driver/sidescan/BeamImage.h"
#include "driver/sidescan/SidescanLine.h"

namespace {
std::atomic<std::size_t> g_allocations{0};
}

// Counting replacements of the global allocation functions (GCC cannot see
// that both sides use malloc and free).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

std::unique_ptr<CMBEImage> Image() {
    auto image = std::make_unique<CMBEImage>();
    image->sampleRate = 20000;
    image->soundVelocity = 1500;
    for (int b = 0; b < 512; ++b) {
        auto beam = std::make_unique<CBeamImage>();
        beam->beamAngle = -65.0f + 130.0f * b / 511.0f;
        beam->detectionPosition = 800.0f + 6.0f * std::abs(b - 256);
        beam->referenceSample = 32;
        beam->sampleCount = 64;
        beam->samples.resize(64);
        for (int k = 0; k < 64; ++k) beam->samples[k] = static_cast<std::uint16_t>(1000 + 30 * k + b);
        image->beams.push_back(std::move(beam));
    }
    return image;
}

void BM_ClearBaseline(benchmark::State& state) {
    std::vector<std::uint32_t> sums(65535), counts(65535);
    for (auto _ : state) {
        std::memset(sums.data(), 0, sums.size() * 4);
        std::memset(counts.data(), 0, counts.size() * 4);
        benchmark::DoNotOptimize(sums.data());
        benchmark::DoNotOptimize(counts.data());
    }
}
BENCHMARK(BM_ClearBaseline);

void Stack(benchmark::State& state, bool groundRange) {
    const auto image = Image();
    C6041SideScanChannelData channel;
    // The first call allocates the accumulation arrays.
    groundRange ? channel.BuildGroundRangeFromImage(0, image.get()) : channel.BuildSlantFromImage(0, image.get());
    std::size_t allocations = 0;
    for (auto _ : state) {
        const std::size_t before = g_allocations.load(std::memory_order_relaxed);
        groundRange ? channel.BuildGroundRangeFromImage(0, image.get()) : channel.BuildSlantFromImage(0, image.get());
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(channel.samples.data());
    }
    state.counters["allocations_per_call"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["samples"] = static_cast<double>(channel.GetStoredSampleCount());
}

void BM_SlantStacking512Beams(benchmark::State& state) { Stack(state, false); }
void BM_GroundRangeStacking512Beams(benchmark::State& state) { Stack(state, true); }
BENCHMARK(BM_SlantStacking512Beams);
BENCHMARK(BM_GroundRangeStacking512Beams);

void BM_Resample(benchmark::State& state) {
    const int from = static_cast<int>(state.range(0)), to = static_cast<int>(state.range(1));
    std::vector<std::uint16_t> ramp(static_cast<std::size_t>(from));
    for (int i = 0; i < from; ++i) ramp[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(i * 7);
    C6041SideScanChannelData channel;
    for (auto _ : state) {
        state.PauseTiming();
        channel.samples = ramp;
        channel.sampleCount = static_cast<std::uint16_t>(from);
        state.ResumeTiming();
        channel.Resample(to);
        benchmark::DoNotOptimize(channel.samples.data());
    }
    state.SetItemsProcessed(state.iterations() * to);
}
BENCHMARK(BM_Resample)->Args({1000, 2000})->Args({2000, 1000});

}  // namespace

BENCHMARK_MAIN();
