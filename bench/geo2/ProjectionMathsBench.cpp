// The latitude functions and meridian arcs per call on WGS 84, beside
// GeographicLib's exact Ellipsoid (which takes and gives degrees).

#include <GeographicLib/Ellipsoid.hpp>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "geo2/items/Ellipsoid.h"
#include "geo2/projections/ProjectionMaths.h"

namespace {

using namespace Orv::geo2;

constexpr double kToDegrees = 57.29577951308232;

const std::vector<double>& latitudes() {
    static const std::vector<double> values = [] {
        std::vector<double> v;
        for (int i = 0; i < 1024; ++i) v.push_back(-1.55 + 3.1 * i / 1023.0);
        return v;
    }();
    return values;
}

template <class F>
void run(benchmark::State& state, F f) {
    for (auto _ : state) {
        for (double x : latitudes()) benchmark::DoNotOptimize(f(x));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(latitudes().size()));
}

const ellipsoid& wgs84() {
    static const ellipsoid e(6378137.0, 298.257223563);
    return e;
}

const GeographicLib::Ellipsoid& exact() { return GeographicLib::Ellipsoid::WGS84(); }

void BM_ConformalLatitude(benchmark::State& s) {
    run(s, [](double p) { return conformal_latitude(p, wgs84().e()); });
}
void BM_LatitudeFromConformal(benchmark::State& s) {
    run(s, [](double p) { return latitude_from_conformal(p, wgs84().e()); });
}
void BM_AuthalicLatitude(benchmark::State& s) {
    run(s, [](double p) { return authalic_latitude(p, wgs84().e()); });
}
void BM_LatitudeFromAuthalic(benchmark::State& s) {
    run(s, [](double p) { return latitude_from_authalic(p, wgs84().e()); });
}
void BM_IsometricLatitude(benchmark::State& s) {
    run(s, [](double p) { return isometric_latitude(p, wgs84().e()); });
}
void BM_MeridianArcShort(benchmark::State& s) {
    run(s, [](double p) { return meridian_arc(wgs84(), p, 6); });
}
void BM_MeridianArcLong(benchmark::State& s) {
    run(s, [](double p) { return meridian_arc(wgs84(), p, 10); });
}
void BM_FootpointLatitudeLong(benchmark::State& s) {
    run(s, [](double p) { return footpoint_latitude(wgs84(), p * 6.4e6, 10); });
}
void BM_LatitudeFromMeridianArcLong(benchmark::State& s) {
    run(s, [](double p) { return latitude_from_meridian_arc(wgs84(), p * 6.4e6, 10); });
}

void BM_GeographicLibConformal(benchmark::State& s) {
    run(s, [](double p) { return exact().ConformalLatitude(p * kToDegrees); });
}
void BM_GeographicLibInverseConformal(benchmark::State& s) {
    run(s, [](double p) { return exact().InverseConformalLatitude(p * kToDegrees); });
}
void BM_GeographicLibAuthalic(benchmark::State& s) {
    run(s, [](double p) { return exact().AuthalicLatitude(p * kToDegrees); });
}
void BM_GeographicLibInverseAuthalic(benchmark::State& s) {
    run(s, [](double p) { return exact().InverseAuthalicLatitude(p * kToDegrees); });
}
void BM_GeographicLibMeridianDistance(benchmark::State& s) {
    run(s, [](double p) { return exact().MeridianDistance(p * kToDegrees); });
}

BENCHMARK(BM_ConformalLatitude);
BENCHMARK(BM_LatitudeFromConformal);
BENCHMARK(BM_AuthalicLatitude);
BENCHMARK(BM_LatitudeFromAuthalic);
BENCHMARK(BM_IsometricLatitude);
BENCHMARK(BM_MeridianArcShort);
BENCHMARK(BM_MeridianArcLong);
BENCHMARK(BM_FootpointLatitudeLong);
BENCHMARK(BM_LatitudeFromMeridianArcLong);
BENCHMARK(BM_GeographicLibConformal);
BENCHMARK(BM_GeographicLibInverseConformal);
BENCHMARK(BM_GeographicLibAuthalic);
BENCHMARK(BM_GeographicLibInverseAuthalic);
BENCHMARK(BM_GeographicLibMeridianDistance);

}  // namespace
