// The inverse geodesic on lines of 1 km, 100 km and 5,000 km beside
// GeographicLib's Geodesic::Inverse, and the cartesian-to-geographic
// conversion beside PROJ's cart (proj_trans point by point, one context,
// warm), over the same points. Each peer reports its largest difference from
// our results (max_diff_m; for the conversion also max_diff_rad).

#include <GeographicLib/Geodesic.hpp>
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
#include "legacy_geodesy/Geodesic.h"

namespace {

// Runs two comparisons, each as our benchmark followed by its peer. Inputs are built on first use
// and kept in function-local statics, so both sides of a pair see the same lines or points. Our
// benchmark leaves its results in a static vector that the peer reads once its own timing loop is
// over, which is why ours has to run first. If it did not, the vector's size does not match and
// the peer reports NaN.
constexpr double kA = 6378137.0;
constexpr double kRf = 298.257223563;
constexpr double kDeg = std::numbers::pi / 180.0;
constexpr std::size_t kLines = 10000;
constexpr std::size_t kPoints = 100000;

const CEllipsoid& Wgs84() {
    static const CEllipsoid e("WGS 84", kA, 0.0, kRf, 1.0, 1.0);
    return e;
}

struct Line {
    double lat1, lon1, lat2, lon2;  // radians
};

// Lines of about `length` metres from random starts in random directions.
const std::vector<Line>& Lines(double length) {
    // One slot per order of length: 1000 goes to slot 0, 100000 to slot 1 and 5000000 to slot 2. A
    // new length has to get a slot of its own: 150 km after 100 km would land in slot 1, find it
    // filled and be timed on the 100 km lines.
    static std::vector<Line> cache[3];
    std::vector<Line>& lines = cache[length < 2e3 ? 0 : length < 2e5 ? 1 : 2];
    if (lines.empty()) {
        // Seeded by the length, so each run of the program gets the same lines.
        std::mt19937_64 random(static_cast<std::uint64_t>(length));
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
        for (std::size_t i = 0; i < kLines; ++i) {
            // Drawing the sine of the latitude evenly spreads the starts evenly by area. The sine
            // stays within 0.9 either way, so starts lie within about 64.2 degrees of the equator.
            // Degrees here, because GeographicLib takes them.
            const double lat1 = std::asin(1.8 * unit(random) - 0.9) / kDeg, lon1 = 360.0 * unit(random) - 180.0;
            double lat2 = 0, lon2 = 0;
            g.Direct(lat1, lon1, 360.0 * unit(random), length, lat2, lon2);
            lines.push_back({lat1 * kDeg, lon1 * kDeg, lat2 * kDeg, lon2 * kDeg});
        }
    }
    return lines;
}

// Must pick its slot by the same thresholds as Lines, or a peer would compare distances of
// different lines.
std::vector<double>& OurDistances(double length) {
    static std::vector<double> cache[3];
    return cache[length < 2e3 ? 0 : length < 2e5 ? 1 : 2];
}

void BM_GeodesicInverse(benchmark::State& state) {
    const double length = static_cast<double>(state.range(0));
    const auto& lines = Lines(length);
    std::vector<double>& out = OurDistances(length);
    // Sized before the loop so that nothing is allocated while timing; the size also tells the
    // peer that results exist.
    out.resize(lines.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            double az12 = 0, az21 = 0;
            GeodesicInverse(Wgs84(), lines[i].lat1, lines[i].lon1, lines[i].lat2, lines[i].lon2, kGeodesicTolerance,
                            out[i], az12, az21);
            benchmark::DoNotOptimize(az12);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}

void BM_GeographicLibInverse(benchmark::State& state) {
    const double length = static_cast<double>(state.range(0));
    const auto& lines = Lines(length);
    const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
    std::vector<double> out(lines.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            double az1 = 0, az2 = 0;
            // The lines are kept in radians for our function, so the conversion to degrees is part
            // of this loop.
            g.Inverse(lines[i].lat1 / kDeg, lines[i].lon1 / kDeg, lines[i].lat2 / kDeg, lines[i].lon2 / kDeg, out[i],
                      az1, az2);
            benchmark::DoNotOptimize(az1);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
    const std::vector<double>& ours = OurDistances(length);
    double worst = 0.0;
    // Unequal sizes end the loop at once, and the counter below then becomes NaN instead of a
    // misleading 0.
    for (std::size_t i = 0; i < ours.size() && ours.size() == out.size(); ++i)
        worst = std::max(worst, std::fabs(ours[i] - out[i]));
    state.counters["max_diff_m"] = ours.size() == out.size() ? worst : std::nan("");
}

// Geocentric points over the globe, heights from -100 m to 10 km.
const std::vector<CCartesianPoint>& Geocentric() {
    static const std::vector<CCartesianPoint> points = [] {
        std::mt19937_64 random(146);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        std::vector<CCartesianPoint> v(kPoints);
        // Latitudes reach 1.57, just short of a right angle (1.5708), so no point sits on a pole.
        // Heights are 4950 plus or minus 5050.
        for (auto& p : v)
            Wgs84().GeographicToCartesian(
                CGeographicPoint(unit(random) * 1.57, unit(random) * std::numbers::pi, 4950.0 + 5050.0 * unit(random)), p);
        return v;
    }();
    return points;
}

// Filled by BM_CartesianToGeographic and read by BM_ProjCartInverse; empty until the former has
// run.
std::vector<CGeographicPoint>& OurGeographic() {
    static std::vector<CGeographicPoint> points;
    return points;
}

void BM_CartesianToGeographic(benchmark::State& state) {
    const auto& in = Geocentric();
    auto& out = OurGeographic();
    out.resize(in.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); ++i) Wgs84().CartesianToGeographic(in[i], out[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
}

void BM_ProjCartInverse(benchmark::State& state) {
    std::vector<PJ_COORD> out;
    // PROJ's cart goes from geographic to geocentric, so the wanted direction is its inverse.
    OrvBench::TimeProjTransCoords(state, "+proj=cart +ellps=WGS84", PJ_INV, Geocentric(),
                                  [](const CCartesianPoint& p) { return proj_coord(p.X(), p.Y(), p.Z(), 0.0); }, out);
    OrvBench::GeographicCounters(state, OurGeographic(), out);
}

// Ours first in each pair, so that the peer can report its difference.
BENCHMARK(BM_GeodesicInverse)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GeographicLibInverse)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GeodesicInverse)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GeographicLibInverse)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GeodesicInverse)->Arg(5000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GeographicLibInverse)->Arg(5000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CartesianToGeographic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjCartInverse)->Unit(benchmark::kMillisecond);

}  // namespace
