// The whole-grid 2-D load of an NTv2 grid of about a million nodes: one read
// into one buffer, one pass of conversion into the two outputs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "geo2/grids/Ntv2Loader.h"

namespace {

constexpr std::uint32_t kColumns = 1000, kRows = 1000;
constexpr std::int32_t kHeaders = 352;

// Two headers' worth of bytes, then the nodes; removed at exit.
struct synthetic_grid {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("orv_bench_ntv2_" + std::to_string(getpid()) + ".gsb");
    std::uintmax_t bytes = 0;
    synthetic_grid() {
        std::ofstream out(path, std::ios::binary);
        const std::vector<char> headers(kHeaders, 0);
        out.write(headers.data(), kHeaders);
        std::vector<float> row(4 * kColumns);
        for (std::uint32_t r = 0; r < kRows; ++r) {
            for (std::uint32_t c = 0; c < kColumns; ++c) {
                row[4 * c] = 0.001f * float(r);
                row[4 * c + 1] = -0.001f * float(c);
            }
            out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size() * sizeof(float)));
        }
        out.close();
        bytes = std::filesystem::file_size(path);
    }
    ~synthetic_grid() { std::filesystem::remove(path); }
};

void Ntv2WholeGridLoad2d(benchmark::State& state) {
    static const synthetic_grid grid;
    Orv::geo2::ntv2_loader g;
    g.set_file_name(grid.path.string());
    g.columns = kColumns;
    g.rows = kRows;
    g.data_offset = kHeaders;
    std::vector<double> lon, lat;
    for (auto _ : state) {
        if (!g.load_2d(lon, lat)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(lon.data());
        benchmark::DoNotOptimize(lat.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(grid.bytes));
    state.counters["nodes"] = double(kColumns) * kRows;
}
BENCHMARK(Ntv2WholeGridLoad2d)->Unit(benchmark::kMillisecond);

}  // namespace
