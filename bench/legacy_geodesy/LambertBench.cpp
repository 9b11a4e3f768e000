// ProjLambert2 forward and inverse per point beside PROJ's lcc (proj_trans
// point by point, one context, warm) over the same points of a French
// two-parallel cone. PROJ reports its largest difference from our results
// (max_diff_m).

#include <benchmark/benchmark.h>

#include <numbers>
#include <random>
#include <vector>

#include "bench/legacy_geodesy/ProjectionBench.h"
#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/GeoPoint.h"
#include "legacy_geodesy/projections/ProjConic.h"

namespace {

// Sets up one cone twice, as our projection object and as a PROJ definition, and times both ways
// through each. The geographic points are random; the grid points are our own forward results for
// them, and serve as input to both inverses and as the reference for PROJ's forward. PROJ's
// inverse is compared with what our inverse benchmark stored, so that one has to run first.
constexpr double kDeg = std::numbers::pi / 180.0;
constexpr std::size_t kPoints = 100000;
// Has to describe the same cone as Cone(), here in degrees and there in radians; otherwise
// max_diff_m measures the mismatch.
constexpr const char* kLcc =
    "+proj=lcc +lat_1=49 +lat_2=44 +lat_0=46.5 +lon_0=3 +x_0=700000 +y_0=6600000 +ellps=WGS84";

const CEllipsoid& Wgs84() {
    static const CEllipsoid e("WGS 84", 6378137.0, 0.0, 298.257223563, 1.0, 1.0);
    return e;
}

const ProjLambert2& Cone() {
    static ProjLambert2 lcc(&Wgs84());
    // Initialising this static runs the set-up exactly once. Init comes after the setters because
    // it works from the values they store.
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
        // Latitudes from 38.5 to 54.5 and longitudes from -7 to 13 degrees, centred on the cone's
        // origin.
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
    // Dropped after timing; the reference for PROJ's forward comes from Grid().
    std::vector<CProjectedPoint> out;
    OrvBench::TimeGeographicToGrid(state, Cone(), Geographic(), out);
}

void BM_ProjLambert2Inverse(benchmark::State& state) {
    OrvBench::TimeGridToGeographic(state, Cone(), Grid(), OurInverse());
}

void BM_ProjLcc(benchmark::State& state, bool inverse) {
    std::vector<double> a, b;
    // Forward gives easting in a and northing in b, but inverse gives longitude in a and latitude
    // in b. GeographicDifference wants latitude first, hence b before a below.
    OrvBench::TimeProjTrans(state, kLcc, inverse, Geographic(), Grid(), a, b);
    state.counters["max_diff_m"] =
        inverse ? OrvBench::GeographicDifference(OurInverse(), b, a) : OrvBench::GridDifference(Grid(), a, b);
}

// Ours first in each group, so that PROJ can report its difference.
BENCHMARK(BM_ProjLambert2Forward)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProjLcc, forward, false)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjLambert2Inverse)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProjLcc, inverse, true)->Unit(benchmark::kMillisecond);

}  // namespace
