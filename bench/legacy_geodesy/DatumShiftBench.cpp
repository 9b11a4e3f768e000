// The Helmert shift's GeographicToGeographic per point (geographic to
// cartesian, the shift, cartesian to geographic) beside the same PROJ
// pipeline (cart, helmert, cart +inv) run point by point with proj_trans:
// WGS 72 to WGS 84 with seven parameters, 10,000 points over the globe.

#include <benchmark/benchmark.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "bench/legacy_geodesy/ProjectionBench.h"
#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/GeoPoint.h"
#include "legacy_geodesy/shifts/DatumShift.h"

namespace {

constexpr std::size_t kPoints = 10000;

// A function static keeps one address for the whole run, which matters because the sample points
// and the shift are given pointers to it.
const CEllipsoid& Wgs72() {
    static const CEllipsoid e("WGS 72", 6378135.0, 0.0, 298.26, 1.0, 1.0);
    return e;
}

const CEllipsoid& Wgs84() {
    static const CEllipsoid e("WGS 84", 6378137.0, 0.0, 298.257223563, 1.0, 1.0);
    return e;
}

// The fixed seed repeats the sequence of draws from run to run. Latitudes stay within 1.5 radians,
// about 86 degrees, and so off the poles; heights run from 1500 - 1500 = 0 to 1500 + 1500 = 3000
// m.
const std::vector<CGeographicPoint>& Points() {
    static const std::vector<CGeographicPoint> points = [] {
        std::mt19937_64 random(152);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        std::vector<CGeographicPoint> v(kPoints, CGeographicPoint(&Wgs72()));
        for (auto& p : v)
            SetGeographicPoint(p, unit(random) * 1.5, unit(random) * std::numbers::pi, 1500.0 + 1500.0 * unit(random));
        return v;
    }();
    return points;
}

// Carries the results of the first benchmark to the second, which compares its own with them point
// by point.
std::vector<CGeographicPoint>& Ours() {
    static std::vector<CGeographicPoint> points;
    return points;
}

void BM_HelmertGeographicToGeographic(benchmark::State& state) {
    // The ellipsoids, rotations, translations and scale appear again as text in
    // BM_ProjHelmertPipeline. Change both together, or the reported difference no longer compares
    // the same shift.
    CDatumShift shift;
    shift.SetEllipsoids(&Wgs72(), &Wgs84());
    shift.SetRotation(1, 0, 0, 0.12, -0.31, 0.554);
    shift.SetTranslation(1.5, -2.25, 4.5);
    shift.SetScalePpm(0.219);
    const auto& in = Points();
    auto& out = Ours();
    // Sized before the loop so that no allocation is timed. The cast gives the null a type, which
    // selects the constructor taking an ellipsoid pointer.
    out.assign(in.size(), CGeographicPoint(static_cast<const CEllipsoid*>(nullptr)));
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); ++i) shift.GeographicToGeographic(in[i], out[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
}

// PROJ's cart step takes longitude before latitude, both in radians, hence the swapped order in
// the lambda.
void BM_ProjHelmertPipeline(benchmark::State& state) {
    std::vector<PJ_COORD> out;
    OrvBench::TimeProjTransCoords(
        state,
        "+proj=pipeline +step +proj=cart +a=6378135 +rf=298.26 +step +proj=helmert +x=1.5 +y=-2.25 +z=4.5 "
        "+rx=0.12 +ry=-0.31 +rz=0.554 +s=0.219 +convention=position_vector +step +inv +proj=cart +ellps=WGS84",
        PJ_FWD, Points(),
        [](const CGeographicPoint& p) { return proj_coord(p.Longitude(), p.Latitude(), p.Height(), 0.0); }, out);
    // Ours() is still empty here if a filter left out the first benchmark.
    OrvBench::GeographicCounters(state, Ours(), out);
}

}  // namespace

// Ours first, so that PROJ's run can report its difference.
BENCHMARK(BM_HelmertGeographicToGeographic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjHelmertPipeline)->Unit(benchmark::kMillisecond);
