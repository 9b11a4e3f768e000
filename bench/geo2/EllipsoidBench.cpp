// The radii of curvature per call, in the latitude and the sine forms,
// beside GeographicLib's.

#include <GeographicLib/Ellipsoid.hpp>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "geo2/items/Ellipsoid.h"

namespace {

const std::vector<double>& latitudes() {
    static const std::vector<double> values = [] {
        std::vector<double> v;
        for (int i = 0; i < 1024; ++i) v.push_back(-1.5 + 3.0 * i / 1023.0);
        return v;
    }();
    return values;
}

const std::vector<double>& sines() {
    static const std::vector<double> values = [] {
        std::vector<double> v;
        for (double phi : latitudes()) v.push_back(std::sin(phi));
        return v;
    }();
    return values;
}

// GeographicLib takes degrees.
const std::vector<double>& degrees() {
    static const std::vector<double> values = [] {
        std::vector<double> v;
        for (double phi : latitudes()) v.push_back(phi * 57.29577951308232);
        return v;
    }();
    return values;
}

const Orv::geo2::ellipsoid& wgs84() {
    static const Orv::geo2::ellipsoid e(6378137.0, 298.257223563);
    return e;
}

template <class F>
void run(benchmark::State& state, const std::vector<double>& args, F f) {
    for (auto _ : state) {
        for (double x : args) benchmark::DoNotOptimize(f(x));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(args.size()));
}

void BM_MeridianRadius(benchmark::State& state) {
    run(state, latitudes(), [](double phi) { return wgs84().meridian_radius(phi); });
}
void BM_MeridianRadiusSin(benchmark::State& state) {
    run(state, sines(), [](double s) { return wgs84().meridian_radius_sin(s); });
}
void BM_PrimeVerticalRadius(benchmark::State& state) {
    run(state, latitudes(), [](double phi) { return wgs84().prime_vertical_radius(phi); });
}
void BM_PrimeVerticalRadiusSin(benchmark::State& state) {
    run(state, sines(), [](double s) { return wgs84().prime_vertical_radius_sin(s); });
}

void BM_GeographicLibMeridional(benchmark::State& state) {
    const GeographicLib::Ellipsoid& g = GeographicLib::Ellipsoid::WGS84();
    run(state, degrees(), [&g](double deg) { return g.MeridionalCurvatureRadius(deg); });
}
void BM_GeographicLibTransverse(benchmark::State& state) {
    const GeographicLib::Ellipsoid& g = GeographicLib::Ellipsoid::WGS84();
    run(state, degrees(), [&g](double deg) { return g.TransverseCurvatureRadius(deg); });
}

BENCHMARK(BM_MeridianRadius);
BENCHMARK(BM_MeridianRadiusSin);
BENCHMARK(BM_PrimeVerticalRadius);
BENCHMARK(BM_PrimeVerticalRadiusSin);
BENCHMARK(BM_GeographicLibMeridional);
BENCHMARK(BM_GeographicLibTransverse);

}  // namespace
