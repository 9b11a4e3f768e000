// The datum transformation's Convert from survey grid (UTM zone 31) to
// geographic on the other datum: ED50 to WGS 84 through its cartesian
// Helmert, and NTF to RGF93 through proj-data's NTv2 grid ntf_r93.gsb,
// each beside the same PROJ pipeline (tmerc +inv, cart, helmert, cart +inv;
// tmerc +inv, hgridshift) run point by point with proj_trans and on arrays
// with proj_trans_generic, one context, the grid warm; and GetConvergence
// per point beside proj_factors, on the same 10,000 points.

#include <benchmark/benchmark.h>
#include <proj.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "bench/geo2/ProjOperation.h"
#include "foundation/geometry/LatLonFormats.h"
#include "geo2/items/DatumEllipsoid.h"
#include "legacy_geodesy/shifts/ShiftList.h"
#include "legacy_geodesy/trafo/DatumTrafo.h"
#include "bench/legacy_geodesy/TrafoBenchProject.h"
#include "project/header/HdrList.h"
#include "tests/geo2/support/GridWriter.h"
#include "tests/legacy_geodesy/support/FakeGeo2.h"

#include <unistd.h>

#include <filesystem>
#include <memory>

namespace {

using namespace TrafoBench;

constexpr std::size_t kPoints = 10000;
// MakeSample draws degrees, while the stored geographic points are radians: 60 degrees becomes
// about 1.0472.
constexpr double kDeg = std::numbers::pi / 180.0;
// The project is declared before the transformation that is given its address, so it is built
// first and destroyed last.
CDatumTrafo& Trafo() {
    static CHdrList project = Project(false);
    static CDatumTrafo trafo(&project, nullptr, 0, 1, 0);
    return trafo;
}

// The grid linked into a shift folder of this process and the geo2
// definition behind its code; null when proj-data has no ntf_r93.gsb.
struct Ntv2Setting {
    std::filesystem::path root;
    std::string grid;
    std::unique_ptr<LegacyTest::FakeGeo2> geo2;
    CHdrList project;
    // Declared after the project it points to, so that it would go first even without the explicit
    // reset in the destructor.
    std::unique_ptr<CDatumTrafo> trafo;
    Ntv2Setting() {
        grid = OrvTest::proj_data_file("ntf_r93.gsb");
        // With no grid file, root stays empty and trafo null; the destructor and the benchmarks
        // test for these.
        if (grid.empty()) return;
        root = std::filesystem::temp_directory_path() / ("orv_bench_datum_trafo_" + std::to_string(::getpid()));
        ::setenv("ORV_COMMON_DOCUMENTS", root.c_str(), 1);
        // This path lies below the folder just put in the environment, and both must be in place
        // before the transformation is built.
        const auto shifts = root / "ORV" / "Shared" / "Geo" / "Shift";
        std::filesystem::create_directories(shifts);
        std::error_code ec;
        // A link avoids copying the grid. The error_code overload keeps a failure from throwing.
        std::filesystem::create_symlink(grid, shifts / "ntf_r93.gsb", ec);
        geo2 = std::make_unique<LegacyTest::FakeGeo2>(
            false, std::vector{LegacyTest::ShiftModel(kFranceCode, 9615, "ntf_r93.gsb",
                                                      Orv::geo2::datum_ellipsoid::clarke_1880_ign(),
                                                      Orv::geo2::datum_ellipsoid::grs_1980())});
        // The shift list is shared by the whole process, so it is emptied before this project is
        // set up, lest entries from earlier work remain.
        GetShiftList().RemoveAll();
        project = Project(true);
        trafo = std::make_unique<CDatumTrafo>(&project, nullptr, 0, 1, 0);
        // Without a shift the benchmark would time something else, so the transformation is
        // dropped. FrancePoints is then empty and the NTv2 benchmarks skip themselves.
        if (trafo->Shift() == nullptr) trafo.reset();
    }
    // Takes things down in reverse: the transformation, then the list of shifts, and last the
    // folder the grid was linked into.
    ~Ntv2Setting() {
        trafo.reset();
        GetShiftList().RemoveAll();
        std::error_code ec;
        if (!root.empty()) std::filesystem::remove_all(root, ec);
    }
};
Ntv2Setting& Ntv2() {
    static Ntv2Setting setting;
    return setting;
}

// Survey geographic points (radians) within 9 degrees of the central
// meridian, and their grid points.
struct Sample {
    std::vector<std::array<double, 3>> geographic, grid;
};
// Draws geographic points in degrees and has the transformation itself project them to the grid.
// Entry i of both vectors is the same place, which the convergence comparison relies on. The fixed
// seed makes the draws repeatable.
Sample MakeSample(CDatumTrafo& trafo, double south, double north, double west, double east) {
    std::mt19937_64 random(157);
    std::uniform_real_distribution<double> lat(south, north), lon(west, east), h(-50.0, 200.0);
    Sample s;
    for (std::size_t i = 0; i < kPoints; ++i) {
        // Braces evaluate from left to right, so latitude, longitude and height are drawn in that
        // order with every compiler. Parentheses of a call would not promise this.
        std::array<double, 3> p{lat(random), lon(random), h(random)};
        // Convert overwrites its argument, so it works on a copy and p keeps the geographic
        // values.
        std::array<double, 3> g = p;
        trafo.Convert(g.data(), 0, 1, 0, 0, 0);
        s.geographic.push_back({p[0] * kDeg, p[1] * kDeg, p[2]});
        s.grid.push_back(g);
    }
    return s;
}
// Longitudes -6 to 12 are the zone's central meridian, 3 degrees east, less and plus 9.
const Sample& Points() {
    static const Sample sample = MakeSample(Trafo(), 40.0, 60.0, -6.0, 12.0);
    return sample;
}
// Inside the French grid.
const Sample& FrancePoints() {
    // Testing the pointer first avoids dereferencing null; the empty sample tells the benchmarks
    // to skip.
    static const Sample sample = Ntv2().trafo ? MakeSample(*Ntv2().trafo, 43.5, 50.5, -1.5, 7.5) : Sample{};
    return sample;
}
// The axes are those of the Clarke 1880 IGN ellipsoid given to the shift model and must stay in
// step with it. An empty grid name does no harm, because FrancePoints is then empty too and no
// operation is made from the string.
std::string Ntv2Pipeline() {
    return "+proj=pipeline +step +inv +proj=tmerc +lat_0=0 +lon_0=3 +k=0.9996 +x_0=500000 +y_0=0 +a=6378249.2 "
           "+b=6356515 +step +proj=hgridshift +grids=" +
           Ntv2().grid;
}

// Holds the results of whichever ConvertGridAcross ran last. Both samples have 10,000 points, so
// Report's size test cannot tell them apart; each group of PROJ runs must follow its own
// conversion.
std::vector<std::array<double, 3>>& Ours() {
    static std::vector<std::array<double, 3>> out;
    return out;
}
std::vector<double>& OurConvergence() {
    static std::vector<double> out;
    return out;
}

// Latitude and longitude apart (radians) and height apart (metres).
void Report(benchmark::State& state, const std::vector<PJ_COORD>& theirs) {
    const auto& ours = Ours();
    // Sizes differ when our conversion did not run; no counters are then set.
    if (ours.size() != theirs.size()) return;
    double rad = 0.0, m = 0.0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        // Our points hold latitude first, PROJ's longitude first. The remainder takes longitudes
        // around the circle: 3.14 against -3.14 differ by about 0.003, not 6.28.
        rad = std::max({rad, std::fabs(ours[i][0] - theirs[i].lpz.phi),
                        std::fabs(std::remainder(ours[i][1] - theirs[i].lpz.lam, 2.0 * std::numbers::pi))});
        m = std::max(m, std::fabs(ours[i][2] - theirs[i].lpz.z));
    }
    state.counters["max_diff_rad"] = rad;
    state.counters["max_diff_m"] = m;
}

void ConvertGridAcross(benchmark::State& state, CDatumTrafo* trafo, const Sample& sample) {
    if (trafo == nullptr || sample.grid.empty()) return state.SkipWithError("no ntf_r93.gsb (package proj-data)");
    const auto& in = sample.grid;
    auto& out = Ours();
    for (auto _ : state) {
        // Convert works in place, so each round starts from a fresh copy. That copy, 10,000 times
        // 24 bytes, is part of the measured time.
        out = in;
        for (auto& p : out) trafo->Convert(p.data(), 1, 0, 0, 1, 1);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
}

void ProjPerPoint(benchmark::State& state, const std::string& pipeline, const Sample& sample) {
    // Checked before the operation is made, since a missing grid leaves the pipeline without a
    // file name.
    if (sample.grid.empty()) return state.SkipWithError("no ntf_r93.gsb (package proj-data)");
    const OrvBench::proj_op p(pipeline.c_str());
    const auto& in = sample.grid;
    std::vector<PJ_COORD> out(in.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); ++i)
            out[i] = proj_trans(p.op, PJ_FWD, proj_coord(in[i][0], in[i][1], in[i][2], 0.0));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
    Report(state, out);
}

void ProjArrays(benchmark::State& state, const std::string& pipeline, const Sample& sample) {
    if (sample.grid.empty()) return state.SkipWithError("no ntf_r93.gsb (package proj-data)");
    const OrvBench::proj_op p(pipeline.c_str());
    const auto& in = sample.grid;
    std::vector<double> x(in.size()), y(in.size()), z(in.size());
    std::vector<PJ_COORD> out(in.size());
    for (auto _ : state) {
        // proj_trans_generic overwrites the arrays, so they must be refilled each round or the
        // next would transform its own output. The refill is kept out of the time, unlike the copy
        // in ConvertGridAcross.
        state.PauseTiming();
        for (std::size_t i = 0; i < in.size(); ++i) {
            x[i] = in[i][0];
            y[i] = in[i][1];
            z[i] = in[i][2];
        }
        state.ResumeTiming();
        // Each stride is one double because the coordinates lie in separate, densely packed
        // arrays. The time coordinate is left out with a null pointer and a count of 0.
        proj_trans_generic(p.op, PJ_FWD, x.data(), sizeof(double), x.size(), y.data(), sizeof(double), y.size(),
                           z.data(), sizeof(double), z.size(), nullptr, 0, 0);
        benchmark::DoNotOptimize(x.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
    // Packs the arrays of the last round into coordinates for Report, after the timing.
    for (std::size_t i = 0; i < in.size(); ++i) out[i] = proj_coord(x[i], y[i], z[i], 0.0);
    Report(state, out);
}

// The sample is made while the arguments are evaluated, before the timed loop starts.
void BM_ConvertGridToWgs84Helmert(benchmark::State& state) { ConvertGridAcross(state, &Trafo(), Points()); }
void BM_ProjHelmertPipelinePerPoint(benchmark::State& state) { ProjPerPoint(state, kPipeline, Points()); }
void BM_ProjHelmertPipelineArrays(benchmark::State& state) { ProjArrays(state, kPipeline, Points()); }
void BM_ConvertGridToRgf93Ntv2(benchmark::State& state) {
    ConvertGridAcross(state, Ntv2().trafo.get(), FrancePoints());
}
void BM_ProjNtv2PipelinePerPoint(benchmark::State& state) { ProjPerPoint(state, Ntv2Pipeline(), FrancePoints()); }
void BM_ProjNtv2PipelineArrays(benchmark::State& state) { ProjArrays(state, Ntv2Pipeline(), FrancePoints()); }

void BM_GetConvergence(benchmark::State& state) {
    CDatumTrafo& trafo = Trafo();
    const auto& in = Points().grid;
    auto& out = OurConvergence();
    out.assign(in.size(), 0.0);
    for (auto _ : state) {
        // Starts from grid points, while BM_ProjFactors starts from the geographic points with the
        // same indices, so the angles can be compared one to one.
        for (std::size_t i = 0; i < in.size(); ++i) out[i] = trafo.GetConvergence(in[i].data(), 1, 0, 1);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
}

// proj_factors wants longitude and latitude in radians, so the geographic half of the sample is
// used with its first two values swapped.
void BM_ProjFactors(benchmark::State& state) {
    const OrvBench::proj_op p(kUtm.c_str());
    const auto& in = Points().geographic;
    std::vector<double> gamma(in.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); ++i)
            gamma[i] = proj_factors(p.op, proj_coord(in[i][1], in[i][0], 0.0, 0.0)).meridian_convergence;
        benchmark::DoNotOptimize(gamma.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
    const auto& ours = OurConvergence();
    double worst = 0.0;
    // The size test in the condition keeps the loop from running when BM_GetConvergence was left
    // out. The counter is then NaN, since 0 would look like perfect agreement.
    for (std::size_t i = 0; i < ours.size() && ours.size() == gamma.size(); ++i)
        worst = std::max(worst, std::fabs(ours[i] - gamma[i]));
    state.counters["max_diff_rad"] = ours.size() == gamma.size() ? worst : std::nan("");
}

}  // namespace

// Ours first, so that PROJ's runs can report their differences.
BENCHMARK(BM_ConvertGridToWgs84Helmert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjHelmertPipelinePerPoint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjHelmertPipelineArrays)->Unit(benchmark::kMillisecond);
// Replaces the Helmert results in Ours(), so the two Helmert comparisons have to be registered
// above it and the NTv2 ones below.
BENCHMARK(BM_ConvertGridToRgf93Ntv2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjNtv2PipelinePerPoint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjNtv2PipelineArrays)->Unit(benchmark::kMillisecond);
// Keeps its results in a vector of its own and must come before BM_ProjFactors, which reads them.
BENCHMARK(BM_GetConvergence)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjFactors)->Unit(benchmark::kMillisecond);
