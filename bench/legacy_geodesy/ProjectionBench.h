#pragma once
// What the legacy geodesy benchmarks share: our conversions and PROJ's
// proj_trans timed point by point over the same points, and the largest
// difference of a peer's results from ours.

#include <benchmark/benchmark.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "bench/geo2/ProjOperation.h"
#include "legacy_geodesy/GeoPoint.h"

namespace OrvBench {

// Every point through the projection's forward conversion once an iteration.
template <class P>
void TimeGeographicToGrid(benchmark::State& state, const P& projection, const std::vector<CGeographicPoint>& in,
                          std::vector<CProjectedPoint>& out) {
    out.assign(in.size(), CProjectedPoint(&projection));
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); ++i) projection.GeographicToGrid(in[i], out[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
}

template <class P>
void TimeGridToGeographic(benchmark::State& state, const P& projection, const std::vector<CProjectedPoint>& in,
                          std::vector<CGeographicPoint>& out) {
    out.assign(in.size(), CGeographicPoint());
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); ++i) projection.GridToGeographic(in[i], out[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
}

// PROJ's `definition` (one context, warm) from the geographic points to the
// grid, or back from the grid points; the two coordinates of each result go
// to `a` and `b` (easting and northing, or longitude and latitude in radians).
inline void TimeProjTrans(benchmark::State& state, const char* definition, bool inverse,
                          const std::vector<CGeographicPoint>& geographic, const std::vector<CProjectedPoint>& grid,
                          std::vector<double>& a, std::vector<double>& b) {
    const proj_op p(definition);
    const std::size_t n = inverse ? grid.size() : geographic.size();
    a.assign(n, 0.0);
    b.assign(n, 0.0);
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i) {
            const PJ_COORD c = inverse ? proj_trans(p.op, PJ_INV, proj_coord(grid[i].Easting(), grid[i].Northing(), 0, 0))
                                       : proj_trans(p.op, PJ_FWD,
                                                    proj_coord(geographic[i].Longitude(), geographic[i].Latitude(), 0, 0));
            a[i] = c.v[0];
            b[i] = c.v[1];
        }
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}

// PROJ's `definition` (one context, warm) in `direction` over the points,
// one proj_trans a point on the coordinate `coordOf` makes of it; the
// results go to `out`.
template <class Point, class CoordOf>
void TimeProjTransCoords(benchmark::State& state, const char* definition, PJ_DIRECTION direction,
                         const std::vector<Point>& in, CoordOf coordOf, std::vector<PJ_COORD>& out) {
    const proj_op p(definition);
    out.assign(in.size(), PJ_COORD{});
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); ++i) out[i] = proj_trans(p.op, direction, coordOf(in[i]));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
}

// The largest latitude or longitude difference (radians, max_diff_rad) and
// height difference (metres, max_diff_m) of PROJ's geographic results from
// ours, as counters; NaN when ours were not computed.
inline void GeographicCounters(benchmark::State& state, const std::vector<CGeographicPoint>& ours,
                               const std::vector<PJ_COORD>& peer) {
    double rad = 0.0, m = 0.0;
    for (std::size_t i = 0; i < ours.size() && ours.size() == peer.size(); ++i) {
        rad = std::max({rad, std::fabs(ours[i].Latitude() - peer[i].lpz.phi),
                        std::fabs(std::remainder(ours[i].Longitude() - peer[i].lpz.lam, 2.0 * std::numbers::pi))});
        m = std::max(m, std::fabs(ours[i].Height() - peer[i].lpz.z));
    }
    state.counters["max_diff_rad"] = ours.size() == peer.size() ? rad : std::nan("");
    state.counters["max_diff_m"] = ours.size() == peer.size() ? m : std::nan("");
}

// Largest distance of the peer's grid points from ours; NaN when ours were
// not computed (their benchmark filtered out).
inline double GridDifference(const std::vector<CProjectedPoint>& ours, const std::vector<double>& e,
                             const std::vector<double>& n) {
    if (ours.size() != e.size()) return std::nan("");
    double worst = 0.0;
    for (std::size_t i = 0; i < e.size(); ++i)
        worst = std::max(worst, std::hypot(ours[i].Easting() - e[i], ours[i].Northing() - n[i]));
    return worst;
}

// Largest distance (metres on the sphere of WGS 84's a) of the peer's
// positions from ours; NaN when ours were not computed.
inline double GeographicDifference(const std::vector<CGeographicPoint>& ours, const std::vector<double>& lat,
                                   const std::vector<double>& lon) {
    if (ours.size() != lat.size()) return std::nan("");
    double worst = 0.0;
    for (std::size_t i = 0; i < lat.size(); ++i)
        worst = std::max(worst, 6378137.0 * std::hypot(ours[i].Latitude() - lat[i],
                                                        (ours[i].Longitude() - lon[i]) * std::cos(lat[i])));
    return worst;
}

}  // namespace OrvBench
