// The east/north correction grid per point over a national-sized pair of
// files (701 x 1251 nodes at 1 km, as the OSTN grids): Apply reads up to
// eight values from the two open files, Inverse repeats it until it
// converges. 10,000 random points; the files are written once to a
// temporary folder.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "legacy_geodesy/shifts/EnGrid.h"
#include "project/file/BinaryFile.h"
#include "tests/legacy_geodesy/support/EnGridFiles.h"

namespace {

constexpr std::size_t kPoints = 10000;
constexpr LegacyTest::EnGridHeader kHeader{0.0f, 700'000.0f, 1000.0f, 0.0f, 1'250'000.0f, 1000.0f};

struct Files {
    std::filesystem::path folder;
    std::string east, north;
    Files() {
        folder = std::filesystem::temp_directory_path() / ("orv_bench_engrid_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const LegacyTest::EnGridNodes nodes(kHeader, [](double e, double n, float& de, float& dn) {
            de = static_cast<float>(95.0 + 1e-5 * e + 0.5 * std::sin(n / 40'000.0));
            dn = static_cast<float>(-80.0 + 1e-5 * n + 0.5 * std::cos(e / 30'000.0));
        });
        LegacyTest::WriteEnGridPair((folder / "bench").string(), nodes, 16);
        east = (folder / "benchE.bin").string();
        north = (folder / "benchN.bin").string();
    }
    ~Files() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

const Files& TheFiles() {
    static const Files files;
    return files;
}

std::unique_ptr<EnGrid> OpenGrid() {
    using Orv::Project::DiskFile;
    auto grid = std::make_unique<EnGrid>();
    grid->Open(std::make_unique<DiskFile>(TheFiles().east, DiskFile::Mode::Read),
               std::make_unique<DiskFile>(TheFiles().north, DiskFile::Mode::Read), kEnGridNullValue, 16);
    return grid;
}

std::vector<std::pair<double, double>> Points() {
    std::mt19937 random(136);
    std::uniform_real_distribution<double> e(1000.0, 699'000.0), n(1000.0, 1'249'000.0);
    std::vector<std::pair<double, double>> out(kPoints);
    for (auto& p : out) p = {e(random), n(random)};
    return out;
}

// Apply over the random points, or Inverse over the points Apply made of them.
template <bool kInverse>
void TimeEnGrid(benchmark::State& state) {
    const auto grid = OpenGrid();
    auto points = Points();
    if constexpr (kInverse)
        for (auto& p : points) grid->Apply(p.first, p.second);
    for (auto _ : state) {
        double sum = 0.0;
        for (const auto& p : points) {
            double e = p.first, n = p.second;
            if constexpr (kInverse)
                grid->Inverse(e, n);
            else
                grid->Apply(e, n);
            sum += e + n;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * points.size()));
}

void BM_EnGridApply(benchmark::State& state) { TimeEnGrid<false>(state); }
BENCHMARK(BM_EnGridApply)->Unit(benchmark::kMicrosecond);

void BM_EnGridInverse(benchmark::State& state) { TimeEnGrid<true>(state); }
BENCHMARK(BM_EnGridInverse)->Unit(benchmark::kMicrosecond);

}  // namespace
