// Whole-grid reads of a synthetic grid of about a million nodes in float32
// and NTv2 records (one read into one buffer, one pass of decoding into the
// outputs), and window loads with a 1 MiB budget along a random and a
// coherent track; the header read, whole load and window track of EGM96
// in GTX.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/text/StringUtils.h"
#include "geo2/grids/GridFormats.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/grids/Ntv2Loader.h"
#include "tests/geo2/support/GridWriter.h"

namespace {

constexpr std::uint32_t kColumns = 1000, kRows = 1000;

// A file of the grid in each layout; removed at exit.
struct synthetic_grid {
    OrvTest::scratch_files files;
    std::string float_path, ntv2_path;
    synthetic_grid() {
        OrvTest::grid_nodes nodes{kColumns, kRows, {}};
        nodes.values.reserve(std::size_t(kColumns) * kRows);
        for (std::uint32_t r = 0; r < kRows; ++r) {
            for (std::uint32_t c = 0; c < kColumns; ++c) nodes.values.push_back({-0.001 * c, 0.001 * r});
        }
        OrvTest::grid_writer w;
        w.header = OrvTest::plain_header(nodes);
        w.values_per_node = 2;
        float_path = files.write("bench_float.bin", w.write(nodes));
        w.header = OrvTest::ntv2_headers(kColumns, kRows, 0, 0, 1);
        w.layout = OrvTest::record_layout::ntv2;
        w.x_ascending = false;
        w.trailer = OrvTest::ntv2_end();
        ntv2_path = files.write("bench_ntv2.gsb", w.write(nodes));
    }
};

const synthetic_grid& grid() {
    static const synthetic_grid g;
    return g;
}

void report(benchmark::State& state, const std::string& path) {
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(std::filesystem::file_size(path)));
    state.counters["nodes"] = double(kColumns) * kRows;
}

void FloatWholeGridSplit(benchmark::State& state) {
    OrvTest::plain_float_loader g;
    g.set_file_name(grid().float_path);
    if (!g.read_header_and_size(8)) state.SkipWithError("header refused");
    std::vector<double> xs, ys;
    for (auto _ : state) {
        if (!g.read_all_split(xs, ys)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(xs.data());
        benchmark::DoNotOptimize(ys.data());
    }
    report(state, grid().float_path);
}
BENCHMARK(FloatWholeGridSplit)->Unit(benchmark::kMillisecond);

void Ntv2WholeGridSplit(benchmark::State& state) {
    Orv::geo2::ntv2_loader g;
    g.set_file_name(grid().ntv2_path);
    g.columns = kColumns;
    g.rows = kRows;
    g.data_offset = 352;
    std::vector<double> lon, lat;
    for (auto _ : state) {
        if (!g.read_all_split(lon, lat)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(lon.data());
        benchmark::DoNotOptimize(lat.data());
    }
    report(state, grid().ntv2_path);
}
BENCHMARK(Ntv2WholeGridSplit)->Unit(benchmark::kMillisecond);

// Window loads of the float grid through 1 MiB windows: a new window only
// when the node asked for is not loaded with its margin. Argument 0: a
// random track (every node anywhere); 1: a coherent track (a survey line
// crossing the grid a node at a time).
void FloatWindowTrack(benchmark::State& state) {
    const std::u16string saved = Orv::geo2::settings::value("geoid_max_size_mb");
    Orv::geo2::settings::set_value("geoid_max_size_mb", u"1");
    OrvTest::plain_float_loader g;
    Orv::geo2::settings::set_value("geoid_max_size_mb", saved);
    g.set_file_name(grid().float_path);
    if (!g.read_header_and_size(8) || !g.windowed) state.SkipWithError("not windowed");
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> any(0, kColumns - 1);
    const bool coherent = state.range(0) == 1;
    std::vector<double> xs, ys;
    std::uint32_t column = 0, row = 0;
    std::int64_t loads = 0;
    for (auto _ : state) {
        if (coherent) {
            column = (column + 1) % kColumns;
            row = (column / 3 + 100) % kRows;
        } else {
            column = any(random);
            row = any(random);
        }
        if (!g.is_loaded_at(column, row)) {
            if (!g.read_split_around(std::int32_t(column), std::int32_t(row), xs, ys)) state.SkipWithError("load failed");
            ++loads;
        }
        benchmark::DoNotOptimize(xs.data());
    }
    state.counters["loads/s"] = benchmark::Counter(double(loads), benchmark::Counter::kIsRate);
    state.counters["requests/load"] = loads == 0 ? 0.0 : double(state.iterations()) / double(loads);
}
BENCHMARK(FloatWindowTrack)->Arg(0)->Arg(1);

}  // namespace

namespace {

// EGM96 on a 15' grid from PROJ's data (proj-data), when installed.
std::string egm96_path() {
    for (const char* folder : {"/usr/share/proj", "/usr/local/share/proj"}) {
        const auto path = std::filesystem::path(folder) / "egm96_15.gtx";
        if (std::filesystem::is_regular_file(path)) return path.string();
    }
    return {};
}

void Egm96HeaderAndWholeLoad(benchmark::State& state) {
    const std::string path = egm96_path();
    if (path.empty()) return state.SkipWithError("no egm96_15.gtx (package proj-data)");
    std::vector<double> values;
    for (auto _ : state) {
        Orv::geo2::gtx_loader g;
        g.set_file_name(path);
        g.set_unit_factor(0x00F0, 1.0, 0.0);
        if (!g.read_header_and_size() || !g.read_all_values(values)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(values.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(std::filesystem::file_size(path)));
}
BENCHMARK(Egm96HeaderAndWholeLoad)->Unit(benchmark::kMillisecond);

// Window loads along a track eastwards across the grid with a 1 MiB budget.
void Egm96WindowTrack(benchmark::State& state) {
    const std::string path = egm96_path();
    if (path.empty()) return state.SkipWithError("no egm96_15.gtx (package proj-data)");
    const std::u16string saved = Orv::geo2::settings::value("geoid_max_size_mb");
    Orv::geo2::settings::set_value("geoid_max_size_mb", u"1");
    Orv::geo2::gtx_loader g;
    Orv::geo2::settings::set_value("geoid_max_size_mb", saved);
    g.set_file_name(path);
    g.set_unit_factor(0x00F0, 1.0, 0.0);
    if (!g.read_header_and_size() || !g.windowed) return state.SkipWithError("not windowed");
    std::vector<double> values;
    std::uint32_t column = 0;
    std::int64_t loads = 0;
    for (auto _ : state) {
        column = (column + 1) % g.columns;
        const std::uint32_t row = 200 + column / 8;
        if (!g.is_loaded_at(column, row)) {
            if (!g.read_values_around(std::int32_t(column), std::int32_t(row), values)) state.SkipWithError("load failed");
            ++loads;
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.counters["loads/s"] = benchmark::Counter(double(loads), benchmark::Counter::kIsRate);
}
BENCHMARK(Egm96WindowTrack);

}  // namespace
