// geodesic_inverse and geodesic_direct per line beside GeographicLib's
// Geodesic over the same 10^5 random lines (half below 1 km, half up to
// 10,000 km); each peer reports its largest distance (inverse) or end point
// (direct, metres) difference from our results over the run. The point
// convergence and scales of a test projection per call, also through the
// map projection's slots. The versus benchmarks time both sides over the
// same lines in one run (globally, under 100 km, and of 19,000 km to
// 20,003 km next to the antipode) and report ns per line
// of each (ours_ns, peer_ns) and GeographicLib's time over ours (ratio),
// in the thread's CPU time.

#include <GeographicLib/Geodesic.hpp>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "bench/geo2/ProjectionBench.h"
#include "geo2/operations/ProjectionSupport.h"
#include "geo2/projections/Geodesic.h"
#include "geo2/projections/MapProjection.h"

namespace {

using namespace Orv::geo2;

constexpr std::size_t kLines = 100000;
// Degrees per radian. Our geodesic functions work in radians and GeographicLib in degrees, so
// arguments to the peer are multiplied by it and its results divided.
constexpr double kDeg = 180.0 / std::numbers::pi;
// Takes 298.257223563 as it stands, while peer() passes its reciprocal to GeographicLib. The two
// must go on describing one ellipsoid, or max_diff measures the mismatch.
const ellipsoid wgs84(6378137.0, 298.257223563);

// p2 is the end point geodesic_direct gives for p1, s and azimuth. The inverse benchmarks read the
// two points and the direct ones p1, s and azimuth, so both problems run over the same lines.
struct bench_line {
    geodesic_point p1, p2;
    double s, azimuth;  // from the direct problem that made p2
};

const std::vector<bench_line>& lines() {
    static const std::vector<bench_line> v = [] {
        std::mt19937_64 random(100000);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::vector<bench_line> out(kLines);
        for (std::size_t i = 0; i < kLines; ++i) {
            // The arcsine makes the start points uniform over the sphere's area: a draw of 0.75
            // gives asin(0.5), 30 degrees. Without it they would crowd towards the poles.
            const geodesic_point p1{(2 * unit(random) - 1) * std::numbers::pi, std::asin(2 * unit(random) - 1)};
            // Even indices get a short line and odd ones a long line, so the split is exactly half
            // and the two kinds alternate within the timed loop.
            const double s = i % 2 == 0 ? 1000.0 * unit(random) : 1.0e7 * unit(random);
            const double azimuth = 2 * std::numbers::pi * unit(random);
            out[i] = {p1, geodesic_direct(wgs84, p1, s, azimuth), s, azimuth};
        }
        return out;
    }();
    return v;
}

const GeographicLib::Geodesic& peer() {
    static const GeographicLib::Geodesic g(6378137.0, 1.0 / 298.257223563);
    return g;
}

void BM_GeodesicInverse(benchmark::State& state) {
    const auto& v = lines();
    for (auto _ : state)
        for (const bench_line& l : v) benchmark::DoNotOptimize(geodesic_inverse(wgs84, l.p1, l.p2));
    // The comparison runs after the timing loop and computes our distances again, so it costs
    // nothing in the reported time.
    double worst = 0.0;
    for (const bench_line& l : v) {
        double s = 0.0;
        peer().Inverse(l.p1.latitude * kDeg, l.p1.longitude * kDeg, l.p2.latitude * kDeg, l.p2.longitude * kDeg, s);
        worst = std::max(worst, std::fabs(s - geodesic_inverse(wgs84, l.p1, l.p2).distance));
    }
    state.counters["max_diff"] = worst;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * v.size()));
}

void BM_GeographicLibInverse(benchmark::State& state) {
    const auto& v = lines();
    for (auto _ : state)
        for (const bench_line& l : v) {
            // This overload returns both azimuths besides the distance, so the peer does more here
            // than in the distance-only call that gives max_diff.
            double s = 0.0, a1 = 0.0, a2 = 0.0;
            peer().Inverse(l.p1.latitude * kDeg, l.p1.longitude * kDeg, l.p2.latitude * kDeg, l.p2.longitude * kDeg,
                           s, a1, a2);
            benchmark::DoNotOptimize(s);
        }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * v.size()));
}

void BM_GeodesicDirect(benchmark::State& state) {
    const auto& v = lines();
    for (auto _ : state)
        for (const bench_line& l : v) benchmark::DoNotOptimize(geodesic_direct(wgs84, l.p1, l.s, l.azimuth));
    double worst = 0.0;
    for (const bench_line& l : v) {
        double lat = 0.0, lon = 0.0;
        peer().Direct(l.p1.latitude * kDeg, l.p1.longitude * kDeg, l.azimuth * kDeg, l.s, lat, lon);
        const geodesic_point q = geodesic_direct(wgs84, l.p1, l.s, l.azimuth);
        // Turns the angular differences into metres north and east. The semi-major axis stands in
        // for the local radii of curvature, which is close enough for tiny differences: 1e-9 rad
        // is about 6.4 mm. The east part shrinks with the cosine of the latitude, as the parallels
        // do.
        const double dn = (q.latitude - lat / kDeg) * wgs84.a();
        // The normalisation matters when the two longitudes fall on opposite sides of ±π; without
        // it, equal end points there would seem a whole turn apart.
        const double de = normalize_minus_pi_pi(q.longitude - lon / kDeg) * wgs84.a() * std::cos(q.latitude);
        worst = std::max(worst, std::hypot(dn, de));
    }
    state.counters["max_diff"] = worst;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * v.size()));
}

void BM_GeographicLibDirect(benchmark::State& state) {
    const auto& v = lines();
    for (auto _ : state)
        for (const bench_line& l : v) {
            double lat = 0.0, lon = 0.0;
            peer().Direct(l.p1.latitude * kDeg, l.p1.longitude * kDeg, l.azimuth * kDeg, l.s, lat, lon);
            benchmark::DoNotOptimize(lat);
        }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * v.size()));
}

// Lines up to 100 km, for the versus benchmarks.
const std::vector<bench_line>& short_lines() {
    // A seed and a static set of its own, so changing these lines leaves the ones of lines() as
    // they are.
    static const std::vector<bench_line> v = [] {
        std::mt19937_64 random(100001);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::vector<bench_line> out(kLines);
        for (bench_line& l : out) {
            const geodesic_point p1{(2 * unit(random) - 1) * std::numbers::pi, std::asin(2 * unit(random) - 1)};
            const double s = 1.0e5 * unit(random);
            const double azimuth = 2 * std::numbers::pi * unit(random);
            l = {p1, geodesic_direct(wgs84, p1, s, azimuth), s, azimuth};
        }
        return out;
    }();
    return v;
}

// Lines of 19,000 km up to 20,003 km, next to the antipode, where the
// inverse's iteration may not settle and the inverse aims the direct
// problem instead; fewer of them, each costs more.
const std::vector<bench_line>& antipodal_lines() {
    static const std::vector<bench_line> v = [] {
        std::mt19937_64 random(100002);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::vector<bench_line> out(2000);
        for (bench_line& l : out) {
            const geodesic_point p1{(2 * unit(random) - 1) * std::numbers::pi, std::asin(2 * unit(random) - 1)};
            // The longest line is 20,003,000 m, just short of the 20,003.9 km from pole to pole
            // along a meridian. Raising either number can take lines past the antipode.
            const double s = 1.9e7 + 1.003e6 * unit(random);
            const double azimuth = 2 * std::numbers::pi * unit(random);
            l = {p1, geodesic_direct(wgs84, p1, s, azimuth), s, azimuth};
        }
        return out;
    }();
    return v;
}

enum line_set { global_lines, lines_under_100km, lines_next_to_antipode };

// which: 0 inverse, 1 direct, over one set of lines; the inverse also
// reports its largest distance difference from GeographicLib (max_diff).
void BM_GeodesicVersusGeographicLib(benchmark::State& state, int which, line_set set) {
    // Fetched before the loop, so the first use of a set builds it outside the clock readings.
    // Whatever isn't one of the two named sets falls through to the global lines.
    const auto& v = set == lines_under_100km ? short_lines() : set == lines_next_to_antipode ? antipodal_lines() : lines();
    double ours_s = 0.0, peer_s = 0.0;
    for (auto _ : state) {
        // Three clock readings split an iteration in two: t0 to t1 is ours, t1 to t2 the peer's.
        // Running both sides in the same iteration exposes them to the same machine conditions,
        // which makes the ratio steadier than two separate benchmarks would.
        const double t0 = OrvBench::thread_cpu_seconds();
        if (which == 0)
            for (const bench_line& l : v) benchmark::DoNotOptimize(geodesic_inverse(wgs84, l.p1, l.p2));
        else
            for (const bench_line& l : v) benchmark::DoNotOptimize(geodesic_direct(wgs84, l.p1, l.s, l.azimuth));
        const double t1 = OrvBench::thread_cpu_seconds();
        for (const bench_line& l : v) {
            // For the inverse these are the distance and the two azimuths; for the direct problem
            // a and b are latitude and longitude and c stays unused.
            double a = 0.0, b = 0.0, c = 0.0;
            if (which == 0)
                peer().Inverse(l.p1.latitude * kDeg, l.p1.longitude * kDeg, l.p2.latitude * kDeg,
                               l.p2.longitude * kDeg, a, b, c);
            else
                peer().Direct(l.p1.latitude * kDeg, l.p1.longitude * kDeg, l.azimuth * kDeg, l.s, a, b);
            benchmark::DoNotOptimize(a);
        }
        const double t2 = OrvBench::thread_cpu_seconds();
        ours_s += t1 - t0;
        peer_s += t2 - t1;
        // Reports our part alone as the iteration's time, so the benchmark's own time column and
        // its choice of iteration count follow ours. The peer's time shows in the counters.
        state.SetIterationTime(t1 - t0);
    }
    if (which == 0) {
        double worst = 0.0;
        for (const bench_line& l : v) {
            // The measure is GeographicLib's distance, not the stored s. Near the antipode s need
            // not be the shortest distance: along the equator a geodesic stops being shortest
            // after π times the semi-minor axis, about 19,970 km, while these lines reach 20,003
            // km.
            double d = 0.0;
            peer().Inverse(l.p1.latitude * kDeg, l.p1.longitude * kDeg, l.p2.latitude * kDeg, l.p2.longitude * kDeg,
                           d);
            worst = std::max(worst, std::fabs(d - geodesic_inverse(wgs84, l.p1, l.p2).distance));
        }
        state.counters["max_diff"] = worst;
    }
    // Lines timed on each side over the whole run. With 100,000 lines and 10 iterations, 0.2 s in
    // total comes to 200 ns per line.
    const double n = static_cast<double>(v.size()) * static_cast<double>(state.iterations());
    state.counters["ours_ns"] = ours_s / n * 1e9;
    state.counters["peer_ns"] = peer_s / n * 1e9;
    // Above 1 means ours took less time than GeographicLib.
    state.counters["ratio"] = peer_s / ours_s;
    state.SetItemsProcessed(static_cast<std::int64_t>(n));
}

// A Mercator on the sphere stands for any projection taking its
// convergence and scales numerically; declared not conformal, its scales
// take the 200 m grid steps mapped back through the reverse.
class sphere_mercator : public map_projection {
public:
    // The conformal flag changes what is_conformal() answers, not the formulas in apply(). The
    // reverse flag picks the direction, and with it the source and target kinds.
    explicit sphere_mercator(bool conformal, bool reverse = false)
        : map_projection(datum_ellipsoid("sphere", 6371000.0, 0.0), geographic_origin{}, grid_origin{}, 1.0),
          conformal_(conformal),
          reverse_(reverse) {}
    // Forward gives x as R times longitude and y as R asinh(tan(latitude)); reverse undoes this
    // with atan(sinh(y / R)). At latitude 0.7, asinh(tan 0.7) is about 0.7654, so y is about 4,876
    // km before forward_frame, and atan(sinh(0.7654)) returns 0.7. Height goes through the frame
    // calls without a change here.
    Orv::vertex<double>& apply(Orv::vertex<double>& out, const Orv::vertex<double>& in) const override {
        if (!reverse_)
            out = forward_frame(6371000.0 * in.x, 6371000.0 * std::asinh(std::tan(in.y)), in.z);
        else {
            // A copy taken before out is written, so out and in may be the same object.
            const Orv::vertex<double> g = reverse_frame(in);
            out = {g.x / 6371000.0, std::atan(std::sinh(g.y / 6371000.0)), g.z};
        }
        return out;
    }
    void clone(std::unique_ptr<transform>& out) const override { out = std::make_unique<sphere_mercator>(*this); }
    // Flips the direction and keeps the conformal flag, so the inverse of an inverse runs the
    // original way again and takes its scales by the same route.
    void inverse(std::unique_ptr<transform>& out) const override {
        out = std::make_unique<sphere_mercator>(conformal_, !reverse_);
    }
    std::uint16_t source_kind() const override { return reverse_ ? kind_projected : kind_geographic; }
    std::uint16_t target_kind() const override { return reverse_ ? kind_geographic : kind_projected; }
    const std::type_info& type_info() const override { return typeid(*this); }
    bool is_conformal() const override { return conformal_; }
    // Nothing to recompute: the radius is a literal in apply() and the object caches no derived
    // values.
    void update() override {}

private:
    bool conformal_, reverse_;
};

void BM_PointConvergence(benchmark::State& state) {
    const sphere_mercator m(true);
    // Longitude and latitude in radians, about 5.7 and 40.1 degrees. Meridians of a Mercator run
    // parallel to the y axis, so the true convergence is 0 there.
    const Orv::vertex<double> p{0.1, 0.7, 0.0};
    for (auto _ : state) benchmark::DoNotOptimize(point_convergence(m, p));
}

void BM_PointScaleFactors(benchmark::State& state) {
    const sphere_mercator m(true);
    const Orv::vertex<double> p{0.1, 0.7, 0.0};
    for (auto _ : state) benchmark::DoNotOptimize(point_scale_factors(m, p, wgs84, false));
}

// The slot of a reverse object, which makes its forward twin each call.
void BM_ReverseObjectConvergence(benchmark::State& state) {
    // The second flag makes this the reverse direction, so its inverse() yields the forward one.
    const sphere_mercator m(true, true);
    const Orv::vertex<double> p{0.1, 0.7, 0.0};
    for (auto _ : state) benchmark::DoNotOptimize(m.convergence(p));
}

void BM_GridStepScaleFactors(benchmark::State& state) {
    // Same formulas and point as in BM_PointScaleFactors, but declared not conformal and called
    // through the object's own scale_factors().
    const sphere_mercator m(false);
    const Orv::vertex<double> p{0.1, 0.7, 0.0};
    for (auto _ : state) benchmark::DoNotOptimize(m.scale_factors(p));
}

}  // namespace

BENCHMARK(BM_GeodesicInverse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeographicLibInverse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeodesicDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeographicLibDirect)->Unit(benchmark::kMillisecond);
// The captured pair is the problem (0 inverse, 1 direct) and the line set. UseManualTime is needed
// for SetIterationTime to count; without it the peer's half would be in the reported time too.
BENCHMARK_CAPTURE(BM_GeodesicVersusGeographicLib, inverse_global, 0, global_lines)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GeodesicVersusGeographicLib, inverse_100km, 0, lines_under_100km)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GeodesicVersusGeographicLib, inverse_antipodal, 0, lines_next_to_antipode)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GeodesicVersusGeographicLib, direct_global, 1, global_lines)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GeodesicVersusGeographicLib, direct_100km, 1, lines_under_100km)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GeodesicVersusGeographicLib, direct_antipodal, 1, lines_next_to_antipode)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// One call per iteration, so these keep the default unit of nanoseconds.
BENCHMARK(BM_PointConvergence);
BENCHMARK(BM_PointScaleFactors);
BENCHMARK(BM_ReverseObjectConvergence);
BENCHMARK(BM_GridStepScaleFactors);
