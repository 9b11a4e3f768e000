// The grid datum shifts per point: CNTv2Shift forward and backward on
// proj-data's ntf_r93.gsb beside PROJ's hgridshift (proj_trans, the grid
// opened once), and the NADCON grid's Forward and Backward on a synthetic
// pair the size of the conterminous US grid (273 x 121 nodes at 0.25
// degrees). 10,000 random points inside each grid.

#include <benchmark/benchmark.h>
#include <proj.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/GeoPoint.h"
#include "legacy_geodesy/shifts/NadconGrid.h"
#include "legacy_geodesy/shifts/Ntv2Shift.h"
#include "tests/geo2/support/GridWriter.h"
#include "tests/legacy_geodesy/support/NadconFiles.h"

namespace {

// Prepares a private folder tree with the grid files, points the library's search at it, and times
// shifts through both kinds of grid. TheFolders() builds the tree on first use and removes it at
// exit, and it must have run before a grid is loaded, because grids are loaded by bare name. Each
// benchmark opens its grid before the timing loop and is skipped with an error if that fails. PROJ
// finds ntf_r93.gsb by its own search paths, not through this tree.
constexpr std::size_t kPoints = 10000;
constexpr double kDeg = 3.14159265358979323846 / 180.0;

// The search folders of this process: ntf_r93.gsb linked into the shift
// folder, the NADCON pair written into its own.
struct Folders {
    std::filesystem::path root;
    bool hasNtv2 = false;
    Folders() {
        // The process id keeps two runs at the same time from sharing, and deleting, one folder.
        root = std::filesystem::temp_directory_path() / ("orv_bench_shift_grids_" + std::to_string(::getpid()));
        ::setenv("ORV_COMMON_DOCUMENTS", root.c_str(), 1);
        const auto geo = root / "ORV" / "Shared" / "Geo";
        std::filesystem::create_directories(geo / "Shift");
        std::filesystem::create_directories(geo / "NadCon");
        const std::string gsb = OrvTest::proj_data_file("ntf_r93.gsb");
        std::error_code ec;
        // The comma expression makes the link and then tests ec, so hasNtv2 is true only if the
        // link was really made. A failure does not throw; the NTv2 benchmarks are then skipped.
        if (!gsb.empty()) hasNtv2 = (std::filesystem::create_symlink(gsb, geo / "Shift" / "ntf_r93.gsb", ec), !ec);
        // 273 nodes from -131 reach -131 + 272 * 0.25 = -63 degrees of longitude, and 121 nodes
        // from 20 reach 50 degrees of latitude.
        const LegacyTest::NadconNodes nodes(273, 121, -131.0, 0.25, 20.0, 0.25,
                                            [](double lon, double lat, float& las, float& los) {
                                                las = float(0.5 + 0.2 * std::sin(lon * 0.1) + 0.01 * lat);
                                                los = float(-2.0 + 0.3 * std::cos(lat * 0.1) + 0.01 * lon);
                                            });
        LegacyTest::WriteNadconPair((geo / "NadCon" / "bench").string(), nodes);
    }
    // The error_code form does not throw on a failed removal. The link is removed, not the grid
    // file it leads to.
    ~Folders() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

const Folders& TheFolders() {
    static const Folders folders;
    return folders;
}

// Pairs of latitude and longitude in degrees, the same in each run because the seed is fixed.
std::vector<std::pair<double, double>> Points(double south, double north, double west, double east) {
    std::mt19937 random(153);
    std::uniform_real_distribution<double> lat(south, north), lon(west, east);
    std::vector<std::pair<double, double>> out(kPoints);
    for (auto& p : out) p = {lat(random), lon(random)};
    return out;
}

const std::vector<std::pair<double, double>>& FrancePoints() {
    static const auto points = Points(41.2, 51.8, -5.3, 9.8);
    return points;
}

// NTF (Clarke 1880 IGN) to RGF93 (GRS 80), the grid's own direction.
struct FranceShift {
    // Both ellipsoids are declared before the shift, which is given pointers to them, so they are
    // destroyed after it.
    CEllipsoid ntf{"Clarke 1880 (IGN)", 6378249.2, 6356515.0, 1.0};
    CEllipsoid rgf{"GRS 1980", 6378137.0, 0.0, 298.257222101, 1.0, 1.0};
    CNTv2Shift shift;
    // Stays false if the link is missing, the grid does not load or Prepare returns anything but
    // 1.
    bool ready = false;
    FranceShift() {
        if (!TheFolders().hasNtv2) return;
        auto grid = std::make_unique<Ntv2Grid>();
        if (!grid->Load("ntf_r93.gsb")) return;
        shift.SetGrid(std::move(grid));
        shift.SetEllipsoids(&ntf, &rgf);
        ready = shift.Prepare() == 1;
    }
};

void Ntv2Shift(benchmark::State& state, bool backward) {
    FranceShift france;
    if (!france.ready) return state.SkipWithError("no ntf_r93.gsb in PROJ's search paths");
    // The call below is the same in both directions; what differs is the ellipsoid the point is
    // on. An NTF point is shifted forward, an RGF93 point backward.
    const CEllipsoid* side = backward ? &france.rgf : &france.ntf;
    for (auto _ : state) {
        double sum = 0.0;
        for (const auto& [lat, lon] : FrancePoints()) {
            CGeographicPoint p(side);
            SetGeographicPoint(p, lat * kDeg, lon * kDeg, 0.0);
            // The output starts without an ellipsoid; the cast gives the null its pointer type,
            // which selects the constructor.
            CGeographicPoint out(static_cast<const CEllipsoid*>(nullptr));
            france.shift.GeographicToGeographic(p, out);
            sum += out.Latitude() + out.Longitude();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}

void BM_Ntv2ShiftForward(benchmark::State& state) { Ntv2Shift(state, false); }
void BM_Ntv2ShiftBackward(benchmark::State& state) { Ntv2Shift(state, true); }
BENCHMARK(BM_Ntv2ShiftForward);
BENCHMARK(BM_Ntv2ShiftBackward);

void ProjHgridshift(benchmark::State& state, PJ_DIRECTION direction) {
    PJ_CONTEXT* context = proj_context_create();
    PJ* op = proj_create(context, "+proj=hgridshift +grids=ntf_r93.gsb");
    if (op == nullptr) {
        proj_context_destroy(context);
        return state.SkipWithError("PROJ cannot open ntf_r93.gsb");
    }
    // Warm: the grid is read on the first point.
    proj_trans(op, direction, proj_coord(2.0 * kDeg, 47.0 * kDeg, 0.0, 0.0));
    for (auto _ : state) {
        double sum = 0.0;
        for (const auto& [lat, lon] : FrancePoints()) {
            // Longitude first and in radians, while the pairs hold latitude first in degrees.
            const PJ_COORD r = proj_trans(op, direction, proj_coord(lon * kDeg, lat * kDeg, 0.0, 0.0));
            sum += r.lp.lam + r.lp.phi;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
    proj_destroy(op);
    proj_context_destroy(context);
}

void BM_ProjHgridshiftForward(benchmark::State& state) { ProjHgridshift(state, PJ_FWD); }
void BM_ProjHgridshiftInverse(benchmark::State& state) { ProjHgridshift(state, PJ_INV); }
BENCHMARK(BM_ProjHgridshiftForward);
BENCHMARK(BM_ProjHgridshiftInverse);

void Nadcon(benchmark::State& state, bool backward) {
    // Called for its side effect: the NADCON pair must be written and the search folder set before
    // Load.
    TheFolders();
    NadconGrid grid;
    if (!grid.Load("bench", 2)) return state.SkipWithError("the NADCON pair did not load");
    // Keeps 0.1 degree inside the grid's limits of 20 to 50 and -131 to -63. Being static, the
    // points are shared by both directions.
    static const auto points = Points(20.1, 49.9, -130.9, -63.1);
    for (auto _ : state) {
        double sum = 0.0;
        for (const auto& [lat, lon] : points) {
            // Forward and Backward change their arguments in place, so each point is copied and
            // the next iteration starts from the same values.
            double latitude = lat * kDeg, longitude = lon * kDeg;
            if (backward)
                grid.Backward(latitude, longitude);
            else
                grid.Forward(latitude, longitude);
            sum += latitude + longitude;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}

void BM_NadconForward(benchmark::State& state) { Nadcon(state, false); }
void BM_NadconBackward(benchmark::State& state) { Nadcon(state, true); }
BENCHMARK(BM_NadconForward);
BENCHMARK(BM_NadconBackward);

}  // namespace
