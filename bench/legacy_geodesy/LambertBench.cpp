// ProjLambert2 forward and inverse per point beside PROJ's lcc (proj_trans
// point by point, one context, warm) over the same points of a French
// two-parallel cone. PROJ reports its largest difference from our results
// (max_diff_m).

#include <benchmark/benchmark.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "bench/geo2/ProjOperation.h"
#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/GeoPoint.h"
#include "legacy_geodesy/projections/ProjConic.h"

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
constexpr std::size_t kPoints = 100000;
constexpr const char* kLcc =
    "+proj=lcc +lat_1=49 +lat_2=44 +lat_0=46.5 +lon_0=3 +x_0=700000 +y_0=6600000 +ellps=WGS84";

const CEllipsoid& Wgs84() {
    static const CEllipsoid e("WGS 84", 6378137.0, 0.0, 298.257223563, 1.0, 1.0);
    return e;
}

const ProjLambert2& Cone() {
    static ProjLambert2 lcc(&Wgs84());
    static const bool ready = [] {
        lcc.SetStandardParallel1(49.0 * kDeg);
        lcc.SetStandardParallel2(44.0 * kDeg);
        lcc.SetParameters(46.5 * kDeg, 3.0 * kDeg, 700000.0, 6600000.0, 1.0);
        lcc.Init();
        return true;
    }();
    (void)ready;
    return lcc;
}

const std::vector<CGeographicPoint>& Geographic() {
    static const std::vector<CGeographicPoint> points = [] {
        std::mt19937_64 random(1480);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        std::vector<CGeographicPoint> v;
        for (std::size_t i = 0; i < kPoints; ++i)
            v.emplace_back((46.5 + 8.0 * unit(random)) * kDeg, (3.0 + 10.0 * unit(random)) * kDeg, 0.0);
        return v;
    }();
    return points;
}

const std::vector<CProjectedPoint>& Grid() {
    static const std::vector<CProjectedPoint> points = [] {
        std::vector<CProjectedPoint> v(kPoints, CProjectedPoint(&Cone()));
        for (std::size_t i = 0; i < kPoints; ++i) Cone().GeographicToGrid(Geographic()[i], v[i]);
        return v;
    }();
    return points;
}

std::vector<CGeographicPoint>& OurInverse() {
    static std::vector<CGeographicPoint> points;
    return points;
}

void BM_ProjLambert2Forward(benchmark::State& state) {
    const auto& in = Geographic();
    std::vector<CProjectedPoint> out(in.size(), CProjectedPoint(&Cone()));
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); ++i) Cone().GeographicToGrid(in[i], out[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
}

void BM_ProjLambert2Inverse(benchmark::State& state) {
    const auto& in = Grid();
    auto& out = OurInverse();
    out.assign(in.size(), CGeographicPoint());
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); ++i) Cone().GridToGeographic(in[i], out[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
}

void BM_ProjLcc(benchmark::State& state, bool inverse) {
    const OrvBench::proj_op p(kLcc);
    const std::size_t n = Geographic().size();
    std::vector<double> a(n), b(n);
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i) {
            const PJ_COORD c =
                inverse ? proj_trans(p.op, PJ_INV, proj_coord(Grid()[i].Easting(), Grid()[i].Northing(), 0, 0))
                        : proj_trans(p.op, PJ_FWD,
                                     proj_coord(Geographic()[i].Longitude(), Geographic()[i].Latitude(), 0, 0));
            a[i] = c.v[0];
            b[i] = c.v[1];
        }
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
    double worst = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        if (inverse) {
            const auto& ours = OurInverse();
            if (ours.size() != n) break;
            worst = std::max(worst, 6378137.0 * std::hypot(ours[i].Latitude() - b[i],
                                                            (ours[i].Longitude() - a[i]) * std::cos(b[i])));
        } else {
            worst = std::max(worst, std::hypot(Grid()[i].Easting() - a[i], Grid()[i].Northing() - b[i]));
        }
    }
    state.counters["max_diff_m"] = worst;
}

// Ours first in each group, so that PROJ can report its difference.
BENCHMARK(BM_ProjLambert2Forward)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProjLcc, forward, false)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjLambert2Inverse)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProjLcc, inverse, true)->Unit(benchmark::kMillisecond);

}  // namespace
