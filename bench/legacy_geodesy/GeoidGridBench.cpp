// Heights of the EGM96 grid of proj-data (egm96_15.gtx, found as PROJ finds
// it) at 10,000 random points: the bilinear and the 4 x 4 window height with
// the values read from the file and held in memory, beside PROJ's vgridshift
// (proj_trans, the operation created once and warmed before timing).

#include <benchmark/benchmark.h>

#include <proj.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "legacy_geodesy/geoid/GeoidGrid.h"
#include "legacy_geodesy/geoid/GeoidInfo.h"
#include "legacy_geodesy/geoid/ModelFileHeaders.h"

namespace {

// Finds the grid file once, then times heights from it in four variants of our grid class and in
// PROJ, all over one cached set of points. RunGrid does the work for our variants: OpenGrid fills
// a grid from the file's header and either leaves the file open or copies every node into memory.
// Opening and loading happen before the timing loop. When the file or grid is not available the
// benchmark is skipped with an error.
constexpr int kPoints = 10000;

// Degrees; the PROJ benchmark converts to radians as it goes.
struct Point {
    double latitude, longitude;
};

const std::vector<Point>& Points() {
    static const std::vector<Point> points = [] {
        std::mt19937_64 random(20240617);
        // Longitudes stop at 179.75, the last column of this quarter-degree grid, so no point
        // falls in the gap before the wrap to -180.
        std::uniform_real_distribution<double> latitudes(-90.0, 90.0), longitudes(-180.0, 179.75);
        std::vector<Point> out(kPoints);
        for (Point& p : out) p = {latitudes(random), longitudes(random)};
        return out;
    }();
    return points;
}

// The result is kept, an empty one too, so projinfo runs at most once in a process.
std::string Egm96Path() {
    static const std::string path = [] {
        std::string folders;
        if (std::FILE* pipe = ::popen("projinfo --searchpaths 2>/dev/null", "r")) {
            // A line longer than the buffer arrives in pieces, which the appending joins again.
            char buffer[4096];
            while (std::fgets(buffer, sizeof buffer, pipe)) folders += buffer;
            ::pclose(pipe);
        }
        // One folder a line, the first that has the file wins. With "/a\n/b\n", start 0 and end 2
        // give /a, start 3 and end 5 give /b, and start 6 ends the loop.
        std::size_t start = 0;
        while (start < folders.size()) {
            std::size_t end = folders.find('\n', start);
            // The last line may lack its newline.
            if (end == std::string::npos) end = folders.size();
            const std::string file = folders.substr(start, end - start) + "/egm96_15.gtx";
            if (std::ifstream(file).good()) return file;
            start = end + 1;
        }
        return std::string();
    }();
    return path;
}

// The grid from the file's header, as the model description reads it.
bool Describe(CGeoidGrid& grid, const std::string& path) {
    CGeoidInfo info;
    info.fileOption = 28;
    info.GeoidFile = path;
    if (info.ReadFileHeader() != 1) return false;
    // Copied only after ReadFileHeader has succeeded, since the layout, limits and steps come from
    // the header.
    grid.formatCode = info.fileOption;
    grid.storageOrder = info.storageOrder;
    grid.originCorner = info.originCorner;
    grid.valueType = info.valueType;
    grid.byteOrder = info.byteOrder;
    grid.noDataValue = info.Mask;
    // The node values begin right behind the header.
    grid.dataOffset = static_cast<std::int64_t>(sizeof(GtxGridHeader));
    grid.min1 = info.min1;
    grid.max1 = info.max1;
    grid.step1 = info.step1;
    grid.min2 = info.min2;
    grid.max2 = info.max2;
    grid.step2 = info.step2;
    // Comes after the limits and steps are set; a count of 0 or less means the grid is unusable.
    return grid.ComputeCounts() > 0;
}

// The grid with its values read on demand (fromFile) or loaded.
std::unique_ptr<CGeoidGrid> OpenGrid(bool fromFile) {
    const std::string path = Egm96Path();
    if (path.empty()) return nullptr;
    auto grid = std::make_unique<CGeoidGrid>(path);
    if (!Describe(*grid, path) || grid->OpenShared(nullptr, kGeoidOpenBinary) != 1) return nullptr;
    if (fromFile) return grid;
    CGeoidGrid* g = grid.get();
    std::vector<float> values(static_cast<std::size_t>(g->nodeCount));
    for (std::int64_t k = 0; k < g->nodeCount; ++k) values[static_cast<std::size_t>(k)] = g->GetValueAt(k);
    // All nodes are read out before the file is closed. They go back under the same index k, so
    // the storage order is kept.
    g->Close();
    g->Allocate(true, 0.0, 0.0);
    for (std::int64_t k = 0; k < g->nodeCount; ++k) g->SetValueAt(k, values[static_cast<std::size_t>(k)]);
    return grid;
}

// A window of 0 selects the bilinear GetHeight; another value is passed on as the window size.
void RunGrid(benchmark::State& state, bool fromFile, int window) {
    const std::unique_ptr<CGeoidGrid> grid = OpenGrid(fromFile);
    if (!grid) {
        state.SkipWithError("no egm96_15.gtx in PROJ's search paths (package proj-data)");
        return;
    }
    const std::vector<Point>& points = Points();
    for (auto _ : state) {
        double sum = 0.0;
        for (const Point& p : points)
            sum += window ? grid->GetHeightInterpolated(window, p.latitude, p.longitude, 0.0)
                          : grid->GetHeight(p.latitude, p.longitude, 0.0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    // The loaded grid had its file closed in OpenGrid already.
    if (fromFile) grid->Close();
}

void BM_GeoidGridHeightFromFile(benchmark::State& state) { RunGrid(state, true, 0); }
void BM_GeoidGridHeightInMemory(benchmark::State& state) { RunGrid(state, false, 0); }
void BM_GeoidGridWindow4FromFile(benchmark::State& state) { RunGrid(state, true, 4); }
void BM_GeoidGridWindow4InMemory(benchmark::State& state) { RunGrid(state, false, 4); }

void BM_ProjVgridshift(benchmark::State& state) {
    const std::string path = Egm96Path();
    if (path.empty()) {
        state.SkipWithError("no egm96_15.gtx in PROJ's search paths (package proj-data)");
        return;
    }
    PJ_CONTEXT* context = proj_context_create();
    // The forward step adds multiplier times the grid value to z, and the default multiplier is
    // -1. With 1 and an input z of 0, the output z is the geoid height itself.
    PJ* op = proj_create(context, ("+proj=vgridshift +grids=" + path + " +multiplier=1").c_str());
    if (!op) {
        proj_context_destroy(context);
        state.SkipWithError("PROJ cannot create vgridshift on the grid");
        return;
    }
    const std::vector<Point>& points = Points();
    constexpr double kRad = 3.14159265358979323846 / 180.0;
    const auto pass = [&] {
        double sum = 0.0;
        for (const Point& p : points) {
            // PROJ takes longitude first, in radians.
            const PJ_COORD out = proj_trans(op, PJ_FWD, proj_coord(p.longitude * kRad, p.latitude * kRad, 0.0, 0.0));
            sum += out.xyz.z;
        }
        return sum;
    };
    benchmark::DoNotOptimize(pass());  // warm: the grid is opened and cached
    for (auto _ : state) benchmark::DoNotOptimize(pass());
    state.SetItemsProcessed(state.iterations() * kPoints);
    // The operation belongs to the context, so it goes first.
    proj_destroy(op);
    proj_context_destroy(context);
}

}  // namespace

BENCHMARK(BM_GeoidGridHeightFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeoidGridHeightInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeoidGridWindow4FromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeoidGridWindow4InMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjVgridshift)->Unit(benchmark::kMillisecond);
