// ProjTM forward and inverse per point beside PROJ's tmerc (its default
// algorithm and +approx, proj_trans point by point, one context, warm) and
// GeographicLib's TransverseMercator, over the same points within 10 degrees
// of the central meridian; and the analytical convergence and point scale
// beside the numerical base versions. The peers report their largest
// difference from our results (max_diff_m).

#include <GeographicLib/TransverseMercator.hpp>
#include <benchmark/benchmark.h>

#include <numbers>
#include <random>
#include <vector>

#include "bench/legacy_geodesy/ProjectionBench.h"
#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/GeoPoint.h"
#include "legacy_geodesy/projections/ProjTM.h"

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
constexpr std::size_t kPoints = 100000;

const CEllipsoid& Wgs84() {
    static const CEllipsoid e("WGS 84", 6378137.0, 0.0, 298.257223563, 1.0, 1.0);
    return e;
}

// UTM zone 31 north.
class Utm31 : public ProjTM {
public:
    Utm31() : ProjTM(&Wgs84()) {
        SetParameters(0.0, 3.0 * kDeg, 500000.0, 0.0, 0.9996);
        SetMode(kUtmNorth);
        Init();
    }
    double NumericalGamma(const CGeographicPoint& p) const { return NumericalConvergence(p); }
    double NumericalK(const CGeographicPoint& p) const { return NumericalPointScaleFactor(p); }
};

const Utm31& Projection() {
    static const Utm31 utm;
    return utm;
}

const std::vector<CGeographicPoint>& Geographic() {
    static const std::vector<CGeographicPoint> points = [] {
        std::mt19937_64 random(1470);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        std::vector<CGeographicPoint> v;
        for (std::size_t i = 0; i < kPoints; ++i)
            v.emplace_back(80.0 * kDeg * unit(random), (3.0 + 10.0 * unit(random)) * kDeg, 0.0);
        return v;
    }();
    return points;
}

std::vector<CProjectedPoint>& OurGrid() {
    static std::vector<CProjectedPoint> points;
    return points;
}

std::vector<CGeographicPoint>& OurInverse() {
    static std::vector<CGeographicPoint> points;
    return points;
}

const std::vector<CProjectedPoint>& Grid() {
    static const std::vector<CProjectedPoint> points = [] {
        std::vector<CProjectedPoint> v(kPoints, CProjectedPoint(&Projection()));
        for (std::size_t i = 0; i < kPoints; ++i) Projection().GeographicToGrid(Geographic()[i], v[i]);
        return v;
    }();
    return points;
}

void BM_ProjTMForward(benchmark::State& state) {
    OrvBench::TimeGeographicToGrid(state, Projection(), Geographic(), OurGrid());
}

void BM_ProjTMInverse(benchmark::State& state) {
    OrvBench::TimeGridToGeographic(state, Projection(), Grid(), OurInverse());
}

void BM_ProjTmerc(benchmark::State& state, bool inverse, const char* definition) {
    std::vector<double> a, b;
    OrvBench::TimeProjTrans(state, definition, inverse, Geographic(), Grid(), a, b);
    state.counters["max_diff_m"] = inverse ? OrvBench::GeographicDifference(OurInverse(), b, a)
                                           : OrvBench::GridDifference(OurGrid(), a, b);
}

void BM_GeographicLibTM(benchmark::State& state, bool inverse) {
    const GeographicLib::TransverseMercator tm(6378137.0, 1.0 / 298.257223563, 0.9996);
    const std::size_t n = Geographic().size();
    std::vector<double> a(n), b(n);
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i) {
            if (inverse) {
                tm.Reverse(3.0, Grid()[i].Easting() - 500000.0, Grid()[i].Northing(), a[i], b[i]);
            } else {
                tm.Forward(3.0, Geographic()[i].Latitude() / kDeg, Geographic()[i].Longitude() / kDeg, a[i], b[i]);
                a[i] += 500000.0;
            }
        }
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
    if (inverse) {
        for (std::size_t i = 0; i < n; ++i) {
            a[i] *= kDeg;
            b[i] *= kDeg;
        }
    }
    state.counters["max_diff_m"] =
        inverse ? OrvBench::GeographicDifference(OurInverse(), a, b) : OrvBench::GridDifference(OurGrid(), a, b);
}

template <class F>
void RunPerPoint(benchmark::State& state, F f) {
    const auto& in = Geographic();
    double sum = 0.0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); i += 10) sum += f(in[i]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size() / 10));
}

void BM_ConvergenceAnalytical(benchmark::State& state) {
    RunPerPoint(state, [](const CGeographicPoint& p) { return Projection().GetConvergence(p); });
}
void BM_ConvergenceNumerical(benchmark::State& state) {
    RunPerPoint(state, [](const CGeographicPoint& p) { return Projection().NumericalGamma(p); });
}
void BM_PointScaleAnalytical(benchmark::State& state) {
    RunPerPoint(state, [](const CGeographicPoint& p) { return Projection().GetPointScaleFactor(p); });
}
void BM_PointScaleNumerical(benchmark::State& state) {
    RunPerPoint(state, [](const CGeographicPoint& p) { return Projection().NumericalK(p); });
}

constexpr const char* kTmerc = "+proj=utm +zone=31 +ellps=WGS84";
constexpr const char* kTmercApprox = "+proj=utm +zone=31 +ellps=WGS84 +approx";

// Ours first in each group, so that the peers can report their difference.
BENCHMARK(BM_ProjTMForward)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProjTmerc, forward_default, false, kTmerc)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProjTmerc, forward_approx, false, kTmercApprox)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GeographicLibTM, forward, false)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjTMInverse)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProjTmerc, inverse_default, true, kTmerc)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProjTmerc, inverse_approx, true, kTmercApprox)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GeographicLibTM, inverse, true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvergenceAnalytical)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvergenceNumerical)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointScaleAnalytical)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointScaleNumerical)->Unit(benchmark::kMillisecond);

}  // namespace
