// The chart datum's ConvertWithFallback from survey grid (ED50, UTM zone 31)
// to geographic with proj-data's EGM96 grid as the WGS 84 geoid model, read
// from its file, beside the plain Convert to WGS 84 and a PROJ pipeline of
// the same steps (tmerc +inv, cart, helmert, cart +inv, vgridshift) run
// point by point with proj_trans, the grid warm; the same 10,000 points.

#include <benchmark/benchmark.h>
#include <proj.h>

#include "bench/geo2/ProjOperation.h"
#include "bench/legacy_geodesy/TrafoBenchProject.h"
#include "legacy_geodesy/geoid/GeoidInfo.h"
#include "legacy_geodesy/trafo/ChartDatum.h"
#include "project/settings/ProjectSettings.h"
#include "tests/geo2/support/GridWriter.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kPoints = 10000;
constexpr int kEgm96 = 40;

// The search folders, the settings store and the model catalogue in a
// folder of this process; the chart datum with EGM96 on WGS 84.
struct ChartSetting {
    std::filesystem::path root;
    std::string grid;
    CHdrList project;
    std::unique_ptr<CProjectSettings> settings;
    std::unique_ptr<CChartDatum> chart;

    ChartSetting() {
        grid = OrvTest::proj_data_file("egm96_15.gtx");
        if (grid.empty()) return;
        namespace fs = std::filesystem;
        root = fs::temp_directory_path() / ("orv_bench_chart_datum_" + std::to_string(::getpid()));
        ::setenv("ORV_REGISTRY_PATH", (root / "registry.sqlite3").c_str(), 1);
        ::setenv("ORV_COMMON_DOCUMENTS", (root / "docs").c_str(), 1);
        ::setenv("ORV_COMMON_PROGRAM_FILES", (root / "common").c_str(), 1);
        const fs::path catalogue = root / "docs" / "ORV" / "Shared" / "Geo" / "Geoid";
        const fs::path models = root / "common" / "ORV" / "Geo" / "Geoid";
        fs::create_directories(catalogue);
        fs::create_directories(models);
        std::error_code ec;
        fs::create_symlink(grid, models / "egm96_15.gtx", ec);
        std::ofstream(catalogue / kGeoidCatalogueName, std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<GEOIDMODELS version=\"2.0\">\r\n"
               "\t<GeoidModel id=\"40\" status=\"enabled\"><GeoidName>EGM96</GeoidName>"
               "<CalcOption>bilinear</CalcOption><GeoidFile>egm96_15.gtx</GeoidFile><FileOption>gtx</FileOption>"
               "<FileDatum>WGS84</FileDatum></GeoidModel>\r\n</GEOIDMODELS>\r\n";
        SetGeoidModelSource(0);
        settings = std::make_unique<CProjectSettings>(0, 1);
        project = TrafoBench::Project(false);
        chart = std::make_unique<CChartDatum>(&project, nullptr, 0, 1, 0);
        chart->SetProjectSettings(settings.get());
        if (chart->SetGeoid(kEgm96, 0.0, 0) == -999) chart.reset();
    }
    ~ChartSetting() {
        chart.reset();
        std::error_code ec;
        if (!root.empty()) std::filesystem::remove_all(root, ec);
    }
};
ChartSetting& Setting() {
    static ChartSetting setting;
    return setting;
}

// Survey grid points of the zone, heights -50 to 200 m.
const std::vector<std::array<double, 3>>& Points() {
    static const std::vector<std::array<double, 3>> points = [] {
        std::mt19937_64 random(162);
        std::uniform_real_distribution<double> e(300000.0, 700000.0), n(4.5e6, 6.8e6), h(-50.0, 200.0);
        std::vector<std::array<double, 3>> out;
        for (std::size_t i = 0; i < kPoints; ++i) out.push_back({e(random), n(random), h(random)});
        return out;
    }();
    return points;
}

std::vector<std::array<double, 3>>& Ours() {
    static std::vector<std::array<double, 3>> out;
    return out;
}

void ChartConvertWithFallback(benchmark::State& state) {
    CChartDatum* chart = Setting().chart.get();
    if (chart == nullptr) return state.SkipWithError("no egm96_15.gtx (package proj-data), or no model made");
    const auto& in = Points();
    auto& out = Ours();
    for (auto _ : state) {
        out = in;
        for (auto& p : out) chart->ConvertWithFallback(p.data(), 1, 0, 0, 0, 1);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
    state.counters["status"] = static_cast<double>(chart->Status());
}
BENCHMARK(ChartConvertWithFallback)->Unit(benchmark::kMillisecond);

void ChartPlainConvertToWgs84(benchmark::State& state) {
    CChartDatum* chart = Setting().chart.get();
    if (chart == nullptr) return state.SkipWithError("no egm96_15.gtx (package proj-data), or no model made");
    const auto& in = Points();
    std::vector<std::array<double, 3>> out;
    for (auto _ : state) {
        out = in;
        for (auto& p : out) chart->Convert(p.data(), 1, 0, 0, 1, 1);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
}
BENCHMARK(ChartPlainConvertToWgs84)->Unit(benchmark::kMillisecond);

void ProjPipelineWithVgridshift(benchmark::State& state) {
    const std::string grid = Setting().grid;
    if (grid.empty()) return state.SkipWithError("no egm96_15.gtx (package proj-data)");
    ::setenv("PROJ_NETWORK", "OFF", 1);
    const std::string pipeline = TrafoBench::kPipeline + " +step +proj=vgridshift +grids=" + grid + " +multiplier=1";
    const OrvBench::proj_op p(pipeline.c_str());
    if (p.op == nullptr) return state.SkipWithError("PROJ pipeline not made");
    const auto& in = Points();
    std::vector<PJ_COORD> out(in.size());
    proj_trans(p.op, PJ_FWD, proj_coord(in[0][0], in[0][1], in[0][2], 0.0));  // the grid warm
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); ++i)
            out[i] = proj_trans(p.op, PJ_FWD, proj_coord(in[i][0], in[i][1], in[i][2], 0.0));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
    // The chart datum's latitude and longitude are those of the survey
    // datum, PROJ's of WGS 84: the difference shows the points agree in
    // place (a few seconds of arc), not the accuracy.
    const auto& ours = Ours();
    if (ours.size() != out.size()) return;
    double rad = 0.0;
    for (std::size_t i = 0; i < ours.size(); ++i)
        rad = std::max({rad, std::fabs(ours[i][0] - out[i].lpz.phi), std::fabs(ours[i][1] - out[i].lpz.lam)});
    state.counters["max_diff_rad"] = rad;
}
BENCHMARK(ProjPipelineWithVgridshift)->Unit(benchmark::kMillisecond);

}  // namespace
