// Survey-line projects on the in-memory engine: a SET line of n points made
// in batches and a DXF drawing of n points imported (every point a new point
// number), and the chainage fit of a route section by section as a
// Profil2000 import does it.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/cad_engine/CadEngineTesting.h"
#include "platform/cad_engine/Dxf.h"
#include "survey_lines/project/ModuleFolder.h"
#include "survey_lines/project/TMProjectFile.h"
#include "tests/survey_lines/project/SixSetsAdf.h"

namespace {

namespace fs = std::filesystem;

// A folder of the run's own with the attribute definitions (so that points
// carry their chainage) and a registry store.
struct Folder {
    Folder() {
        path = fs::temp_directory_path() / ("orv-bench-lines-" + std::to_string(::getpid()));
        fs::create_directories(path);
        std::ofstream(path / "LineDatabaseManager.adf", std::ios::binary) << OrvTest::kSixSets;
        ::setenv("ORV_REGISTRY_PATH", (path / "registry.sqlite3").c_str(), 1);
        Orv::SurveyLines::SetModuleFolder(path.string());
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

std::unique_ptr<CTMProjectFile> NewProject() {
    static Folder folder;
    Orv::Platform::CadEngine::Testing::Reset();
    return std::make_unique<CTMProjectFile>((folder.path / "bench.pro").c_str(), true, false, true);
}

// A winding route of n vertices 10 m apart.
struct Route {
    explicit Route(int n) : x(n), y(n), z(n, 0.0), km(n) {
        double px = 0, py = 0;
        for (int i = 0; i < n; ++i) {
            const double heading = 0.6 * std::sin(i / 7.0);
            px += 10 * std::sin(heading);
            py += 10 * std::cos(heading);
            x[i] = px, y[i] = py;
            km[i] = 12.0 + 0.0105 * i;  // a little off the plan distance
        }
    }
    std::vector<double> x, y, z, km;
};

void BM_CreateSetLine(benchmark::State& state) {
    const Route route(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto project = NewProject();
        state.ResumeTiming();
        const int set = project->CreateSetLine(route.x.data(), route.y.data(), route.z.data(),
                                               static_cast<int>(route.x.size()), "ROUTE", -1, -1);
        benchmark::DoNotOptimize(set);
        state.PauseTiming();
        project.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RouteChainageFit(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const Route route(n);
    for (auto _ : state) {
        state.PauseTiming();
        auto project = NewProject();
        const int set = project->CreateSetLine(route.x.data(), route.y.data(), route.z.data(), n, "ROUTE", -1, -1);
        state.ResumeTiming();
        for (int i = 1; i < n; ++i) project->FitChainage(set, route.km[i - 1], route.km[i], i, i + 1, false);
        state.PauseTiming();
        project.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DxfPointImport(benchmark::State& state) {
    const Route route(static_cast<int>(state.range(0)));
    std::vector<Orv::Platform::CadEngine::DxfEntity> points(route.x.size());
    for (std::size_t i = 0; i < points.size(); ++i) points[i].points = {{route.x[i], route.y[i], route.z[i]}};
    const fs::path path = fs::temp_directory_path() / ("orv-bench-points-" + std::to_string(::getpid()) + ".dxf");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << Orv::Platform::CadEngine::WriteDxf(points);
    for (auto _ : state) {
        state.PauseTiming();
        auto project = NewProject();
        state.ResumeTiming();
        benchmark::DoNotOptimize(project->ImportDwg(true, path.string()));
        state.PauseTiming();
        project.reset();
        state.ResumeTiming();
    }
    fs::remove(path);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_CreateSetLine)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RouteChainageFit)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DxfPointImport)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
