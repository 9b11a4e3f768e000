// The Transverse Mercator and Cassini-Soldner forward and reverse per point
// over the same 10^6 points within 5° of the central meridian (WGS 84),
// beside PROJ's raw tmerc (Poder/Engsager) and cass operations, radians in
// (one proj_trans_generic call, and proj_trans point by point), and
// GeographicLib's TransverseMercator (the sixth-order series, degrees).
// Each peer reports its largest difference from our results (max_diff_m,
// a ground distance for the reverse).

#include <GeographicLib/TransverseMercator.hpp>
#include <benchmark/benchmark.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "bench/geo2/ProjOperation.h"
#include "geo2/items/DatumEllipsoid.h"
#include "geo2/projections/CassiniSoldner.h"
#include "geo2/projections/TransverseMercator.h"

namespace {

using Orv::vertex;
using namespace Orv::geo2;

constexpr std::size_t kPoints = 1000000;
constexpr double kDeg = 180.0 / std::numbers::pi;
constexpr double kLon0 = 9.0 / kDeg;

const datum_ellipsoid& wgs84() {
    static const datum_ellipsoid e = datum_ellipsoid::wgs_84();
    return e;
}

const transverse_mercator& tm() {
    static const transverse_mercator p(wgs84(), {kLon0, 0.0}, {500000.0, 0.0}, 0.9996);
    return p;
}
const reverse_transverse_mercator& tm_reverse() {
    static const reverse_transverse_mercator p(tm());
    return p;
}
const cassini_soldner& cass() {
    static const cassini_soldner p(wgs84(), {kLon0, 0.0}, {500000.0, 0.0}, 1.0);
    return p;
}
const reverse_cassini_soldner& cass_reverse() {
    static const reverse_cassini_soldner p(cass());
    return p;
}

// Longitude within 5° of the central meridian, latitude within ±80°.
const std::vector<vertex<double>>& geographic() {
    static const std::vector<vertex<double>> points = [] {
        std::mt19937_64 random(82);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        std::vector<vertex<double>> v(kPoints);
        for (auto& p : v) p = {kLon0 + unit(random) * 5.0 / kDeg, unit(random) * 80.0 / kDeg, 0.0};
        return v;
    }();
    return points;
}

std::vector<vertex<double>> apply_all(const transform& t, const std::vector<vertex<double>>& in) {
    std::vector<vertex<double>> out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) t.apply(out[i], in[i]);
    return out;
}

// Our grid results, the reverses' input; 0 Transverse Mercator, 1 Cassini.
const std::vector<vertex<double>>& grid(int which) {
    static const std::vector<vertex<double>> results[2] = {apply_all(tm(), geographic()),
                                                           apply_all(cass(), geographic())};
    return results[which];
}

double max_grid_diff(const std::vector<vertex<double>>& a, int which) {
    const auto& b = grid(which);
    double m = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) m = std::max(m, std::hypot(a[i].x - b[i].x, a[i].y - b[i].y));
    return m;
}

// Against the input points, as a ground distance on the semi-major axis.
double max_geographic_diff(const std::vector<vertex<double>>& a) {
    const auto& b = geographic();
    double m = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        m = std::max(m, wgs84().a() * std::hypot(a[i].y - b[i].y, (a[i].x - b[i].x) * std::cos(b[i].y)));
    return m;
}

template <class F>
void run(benchmark::State& state, std::vector<vertex<double>>& out, const std::vector<vertex<double>>& in, F f) {
    out.resize(in.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); ++i) f(out[i], in[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
}

// which: 0 TM forward, 1 TM reverse, 2 Cassini forward, 3 Cassini reverse.
const transform& ours(int which) {
    switch (which) {
        case 0: return tm();
        case 1: return tm_reverse();
        case 2: return cass();
        default: return cass_reverse();
    }
}
const std::vector<vertex<double>>& input(int which) { return which % 2 == 0 ? geographic() : grid(which / 2); }
void report(benchmark::State& state, const std::vector<vertex<double>>& out, int which) {
    state.counters["max_diff_m"] = which % 2 == 0 ? max_grid_diff(out, which / 2) : max_geographic_diff(out);
}

void BM_Ours(benchmark::State& state, int which) {
    const transform& t = ours(which);
    std::vector<vertex<double>> out;
    run(state, out, input(which), [&](vertex<double>& o, const vertex<double>& p) { t.apply(o, p); });
    report(state, out, which);
}

using OrvBench::proj_op;

const char* definition(int which) {
    return which < 2 ? "+proj=tmerc +algo=poder_engsager +ellps=WGS84 +lon_0=9 +k=0.9996 +x_0=500000"
                     : "+proj=cass +ellps=WGS84 +lon_0=9 +x_0=500000";
}

void BM_ProjGeneric(benchmark::State& state, int which) {
    const proj_op p(definition(which));
    const auto& in = input(which);
    std::vector<vertex<double>> out;
    for (auto _ : state) {
        out = in;
        proj_trans_generic(p.op, which % 2 == 1 ? PJ_INV : PJ_FWD, &out[0].x, sizeof(vertex<double>), out.size(),
                           &out[0].y, sizeof(vertex<double>), out.size(), nullptr, 0, 0, nullptr, 0, 0);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
    report(state, out, which);
}

void BM_ProjLoop(benchmark::State& state, int which) {
    const proj_op p(definition(which));
    const PJ_DIRECTION direction = which % 2 == 1 ? PJ_INV : PJ_FWD;
    std::vector<vertex<double>> out;
    run(state, out, input(which), [&](vertex<double>& o, const vertex<double>& q) {
        const PJ_COORD c = proj_trans(p.op, direction, proj_coord(q.x, q.y, 0, 0));
        o = {c.v[0], c.v[1], 0.0};
    });
    report(state, out, which);
}

const GeographicLib::TransverseMercator& peer() {
    static const GeographicLib::TransverseMercator t(wgs84().a(), wgs84().f(), 0.9996);
    return t;
}

void BM_GeographicLibTmForward(benchmark::State& state) {
    std::vector<vertex<double>> out;
    run(state, out, geographic(), [](vertex<double>& o, const vertex<double>& p) {
        peer().Forward(kLon0 * kDeg, p.y * kDeg, p.x * kDeg, o.x, o.y);
        o.x += 500000.0;
    });
    report(state, out, 0);
}

void BM_GeographicLibTmReverse(benchmark::State& state) {
    std::vector<vertex<double>> out;
    run(state, out, grid(0), [](vertex<double>& o, const vertex<double>& p) {
        double lat = 0.0, lon = 0.0;
        peer().Reverse(kLon0 * kDeg, p.x - 500000.0, p.y, lat, lon);
        o = {lon / kDeg, lat / kDeg, 0.0};
    });
    report(state, out, 1);
}

}  // namespace

// One run each over the same points; ours first in each group.
BENCHMARK_CAPTURE(BM_Ours, tm_forward, 0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProjGeneric, tmerc_forward, 0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProjLoop, tmerc_forward, 0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeographicLibTmForward)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ours, tm_reverse, 1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProjGeneric, tmerc_reverse, 1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProjLoop, tmerc_reverse, 1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeographicLibTmReverse)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ours, cass_forward, 2)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProjGeneric, cass_forward, 2)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProjLoop, cass_forward, 2)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ours, cass_reverse, 3)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProjGeneric, cass_reverse, 3)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProjLoop, cass_reverse, 3)->Iterations(1)->Unit(benchmark::kMillisecond);
