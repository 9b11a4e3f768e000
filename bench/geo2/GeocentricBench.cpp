// Geographic to geocentric and back, and the Helmert affine, per point over
// the same 10^6 points, beside PROJ's raw cart and helmert operations (one
// proj_trans_generic call, and proj_trans point by point) and GeographicLib's
// Geocentric. Each peer reports its largest difference from our results over
// the run (max_diff in metres; for the reverse max_diff_rad and max_diff_m).
// The same conversion, heights 0, also through the projection benches'
// versus run beside PROJ (bench/geo2/ProjectionBench.h).

#include <GeographicLib/Geocentric.hpp>
#include <benchmark/benchmark.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "bench/geo2/ProjOperation.h"
#include "bench/geo2/ProjectionBench.h"
#include "geo2/items/DatumEllipsoid.h"
#include "geo2/operations/Affine.h"
#include "geo2/projections/Geocentric.h"

namespace {

using Orv::vertex;
using namespace Orv::geo2;

constexpr std::size_t kPoints = 1000000;
// Radians per arcsecond, about 4.848e-6, so the 1.5 arcsecond rotation in kR becomes about 7.27e-6
// rad.
constexpr double kArcsec = std::numbers::pi / (180.0 * 3600.0);
// Degrees per radian: multiply to get degrees, divide to get radians. The kDeg of
// GeocentricMethodsBench.cpp is the reciprocal, so code moved between the two must swap the
// operations.
constexpr double kDeg = 180.0 / std::numbers::pi;

const datum_ellipsoid& wgs84() {
    static const datum_ellipsoid e = datum_ellipsoid::wgs_84();
    return e;
}

// Longitude, latitude (radians) and heights from -100 m to 100 km.
const std::vector<vertex<double>>& geographic() {
    // Built on the first call and kept for the process. The callers take the reference before
    // their timing loop, so the construction isn't timed, and the fixed seed gives ours and the
    // peers identical input.
    static const std::vector<vertex<double>> points = [] {
        std::mt19937_64 random(1000000);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        std::vector<vertex<double>> v(kPoints);
        // Braced initialisers are evaluated left to right, so the draws go to longitude, latitude
        // and height in that order. The factor 1.57 stays just under π/2 (1.5708), which keeps the
        // points off the poles, where longitude has no meaning.
        for (auto& p : v)
            p = {unit(random) * std::numbers::pi, unit(random) * 1.57, 50050 + 50050 * unit(random)};
        return v;
    }();
    return points;
}

// Input of the reverse and Helmert runs, made by our own forward conversion of geographic(). Point
// i here belongs to point i there, and ours and the peers start from the same coordinates.
const std::vector<vertex<double>>& geocentric() {
    static const std::vector<vertex<double>> points = [] {
        const geographic_to_geocentric forward(wgs84());
        std::vector<vertex<double>> v(kPoints);
        for (std::size_t i = 0; i < kPoints; ++i) forward.apply(v[i], geographic()[i]);
        return v;
    }();
    return points;
}

// The same Helmert parameters stand as text in definition(), there in arcseconds and parts per
// million: kDs 3.1e-6 is +s=3.1. Change both together, or max_diff shows the difference in
// parameters rather than in arithmetic.
const vertex<double> kT{-87.0, -98.0, -121.0};
const vertex<double> kR{1.5 * kArcsec, -0.8 * kArcsec, 2.2 * kArcsec};
const double kDs = 3.1e-6;

// One result slot per operation: 0 forward, 1 reverse, 2 Helmert. A slot is empty until run_ours
// has filled it, and the index isn't checked.
const std::vector<vertex<double>>& ours(int which) {
    static std::vector<vertex<double>> results[3];
    return results[which];
}

// Writable access to the same slots for run_ours. The cast is well defined because the static
// array itself isn't const.
std::vector<vertex<double>>& results(int which) { return const_cast<std::vector<vertex<double>>&>(ours(which)); }

// Largest difference from our own results: of x and y (angles for the
// reverse, ±π being one longitude) or of z.
double max_diff(const std::vector<vertex<double>>& a, int which, bool heights) {
    const auto& b = ours(which);
    // Happens when a peer runs without our benchmark of its group, for example through a benchmark
    // filter: the slot is still empty against 10^6 points. NaN then marks the counter as having no
    // comparison, where 0 would read as perfect agreement.
    if (b.size() != a.size()) return std::nan("");
    double m = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (heights) {
            // Heights go in a pass of their own because in the reverse results z is in metres
            // while x and y are radians, and one maximum over both would mix units.
            m = std::max(m, std::fabs(a[i].z - b[i].z));
            continue;
        }
        double dx = std::fabs(a[i].x - b[i].x);
        // Longitudes on either side of the ±π seam are close together: 3.14 against -3.14 differs
        // by 6.28, which becomes about 0.0032. Slots 0 and 2 hold metres in x, where such folding
        // would be wrong.
        if (which == 1 && dx > std::numbers::pi) dx = std::fabs(dx - 2 * std::numbers::pi);
        m = std::max({m, dx, std::fabs(a[i].y - b[i].y)});
    }
    return m;
}

// max_diff in metres; for the reverse max_diff_rad and max_diff_m.
void report(benchmark::State& state, const std::vector<vertex<double>>& out, int which) {
    // Only the reverse needs two counters. Elsewhere the three coordinates are metres, and the
    // larger of the two passes is the largest difference over x, y and z.
    if (which == 1) {
        state.counters["max_diff_rad"] = max_diff(out, which, false);
        state.counters["max_diff_m"] = max_diff(out, which, true);
    } else {
        state.counters["max_diff"] = std::max(max_diff(out, which, false), max_diff(out, which, true));
    }
}

// Times f over the whole input and leaves the last iteration's output in the slot, where report()
// later finds it for the peers. The callable's type is a template parameter, so the compiler can
// inline the lambda into the loop. The slot is sized before timing, so no allocation is measured.
template <class F>
void run_ours(benchmark::State& state, const std::vector<vertex<double>>& in, int which, F f) {
    auto& out = results(which);
    out.resize(in.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); ++i) f(out[i], in[i]);
        // Makes the buffer count as used, so the compiler can't drop the stores as never read.
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
}

void BM_GeographicToGeocentric(benchmark::State& state) {
    const geographic_to_geocentric t(wgs84());
    run_ours(state, geographic(), 0, [&](vertex<double>& o, const vertex<double>& p) { t.apply(o, p); });
}
void BM_GeocentricToGeographic(benchmark::State& state) {
    const geocentric_to_geographic t(wgs84());
    run_ours(state, geocentric(), 1, [&](vertex<double>& o, const vertex<double>& p) { t.apply(o, p); });
}
void BM_AffineApply(benchmark::State& state) {
    affine t;
    t.set_helmert(kT, kR, kDs, 1);
    run_ours(state, geocentric(), 2, [&](vertex<double>& o, const vertex<double>& p) { t.apply(o, p); });
}

using OrvBench::proj_op;

// Slots 0 and 1 share the cart definition, and the caller picks the direction with PJ_FWD or
// PJ_INV. The string is static because the returned pointer must outlive the call.
const char* definition(int which) {
    static const std::string helmert = "+proj=helmert +convention=coordinate_frame +x=-87 +y=-98 +z=-121 +rx=1.5 "
                                       "+ry=-0.8 +rz=2.2 +s=3.1";
    return which == 2 ? helmert.c_str() : "+proj=cart +ellps=WGS84";
}

// which: 0 forward cart, 1 reverse cart, 2 helmert. Outputs as ours.
void BM_ProjGeneric(benchmark::State& state, int which) {
    const proj_op p(definition(which));
    const auto& in = which == 0 ? geographic() : geocentric();
    std::vector<vertex<double>> out;
    for (auto _ : state) {
        // proj_trans_generic works in place, so the input is copied afresh in each iteration;
        // otherwise the second would transform results of the first. The copy is part of the
        // measured time, but its storage is allocated in the first iteration alone.
        out = in;
        // The coordinates are interleaved, so each of the three arrays starts at its own member of
        // the first vertex and steps by a whole vertex. The null pointer with count 0 means no
        // time coordinate.
        proj_trans_generic(p.op, which == 1 ? PJ_INV : PJ_FWD, &out[0].x, sizeof(vertex<double>), out.size(),
                           &out[0].y, sizeof(vertex<double>), out.size(), &out[0].z, sizeof(vertex<double>),
                           out.size(), nullptr, 0, 0);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
    report(state, out, which);
}

void BM_ProjLoop(benchmark::State& state, int which) {
    const proj_op p(definition(which));
    const auto& in = which == 0 ? geographic() : geocentric();
    std::vector<vertex<double>> out(in.size());
    for (auto _ : state) {
        // Writes to a separate buffer, so the input stays intact and needs no copy per iteration,
        // unlike BM_ProjGeneric.
        for (std::size_t i = 0; i < in.size(); ++i) {
            const PJ_COORD c = proj_trans(p.op, which == 1 ? PJ_INV : PJ_FWD,
                                          proj_coord(in[i].x, in[i].y, in[i].z, 0));
            out[i] = {c.v[0], c.v[1], c.v[2]};
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
    report(state, out, which);
}

// GeographicLib takes and gives degrees, latitude first.
void BM_GeographicLibForward(benchmark::State& state) {
    // Built from the a and f of our own ellipsoid, so max_diff doesn't include a difference of
    // ellipsoids.
    const GeographicLib::Geocentric g(wgs84().a(), wgs84().f());
    const auto& in = geographic();
    std::vector<vertex<double>> out(in.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); ++i)
            g.Forward(in[i].y * kDeg, in[i].x * kDeg, in[i].z, out[i].x, out[i].y, out[i].z);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
    report(state, out, 0);
}

void BM_GeographicLibReverse(benchmark::State& state) {
    const GeographicLib::Geocentric g(wgs84().a(), wgs84().f());
    const auto& in = geocentric();
    std::vector<vertex<double>> out(in.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); ++i) {
            double lat = 0, lon = 0, h = 0;
            g.Reverse(in[i].x, in[i].y, in[i].z, lat, lon, h);
            // Back to the layout of our results, longitude first and in radians, because report()
            // compares member by member. A longitude of 90 degrees becomes 1.5708.
            out[i] = {lon / kDeg, lat / kDeg, h};
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
    report(state, out, 1);
}

}  // namespace

// Ours first in each group: the peers compare with its results.
using OrvBench::ours;
using OrvBench::proj_generic;
using OrvBench::proj_loop;
using OrvBench::projection_setup;
using OrvBench::versus_proj;

// The setup owns the conversion object. It is static because callers get a reference to it.
const projection_setup& cart() {
    static const projection_setup s{std::make_unique<geographic_to_geocentric>(wgs84()), "+proj=cart +ellps=WGS84",
                                    0.0, 180.0, -89.0, 89.0, 9602};
    return s;
}

ORV_PROJECTION_BENCH(geocentric, cart);

BENCHMARK(BM_GeographicToGeocentric)->Unit(benchmark::kMillisecond);
// The captured number picks the definition, the direction, the input and the slot compared
// against, so it must be that of the group's first benchmark: 0 forward, 1 reverse, 2 Helmert.
BENCHMARK_CAPTURE(BM_ProjGeneric, cart_forward, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProjLoop, cart_forward, 0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeographicLibForward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeocentricToGeographic)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProjGeneric, cart_reverse, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProjLoop, cart_reverse, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeographicLibReverse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AffineApply)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProjGeneric, helmert, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProjLoop, helmert, 2)->Unit(benchmark::kMillisecond);
