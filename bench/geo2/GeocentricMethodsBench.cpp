// The four geocentric to geographic methods over the same 10,000 WGS 84
// points (10 km below the ellipsoid to 100 km above it) beside
// GeographicLib's Geocentric::Reverse. Each of ours reports max_diff_m, its
// largest difference from GeographicLib in metres (along the parallel, the
// meridian or the normal).

#include <GeographicLib/Geocentric.hpp>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "geo2/items/DatumEllipsoid.h"
#include "geo2/projections/Geocentric.h"

namespace {

using Orv::vertex;
using namespace Orv::geo2;

constexpr std::size_t kCount = 10000;
// Radians per degree: multiply to get radians, divide to get degrees.
constexpr double kDeg = std::numbers::pi / 180.0;

const datum_ellipsoid& wgs84() {
    static const datum_ellipsoid e = datum_ellipsoid::wgs_84();
    return e;
}

// The one GeographicLib object makes the points, the reference and the timed peer results, so all
// three rest on the same a and f.
const GeographicLib::Geocentric& exact() {
    static const GeographicLib::Geocentric g(wgs84().a(), wgs84().f());
    return g;
}

const std::vector<vertex<double>>& points() {
    static const std::vector<vertex<double>> v = [] {
        // The arcsine of a uniform number spreads points evenly over the sphere's area instead of
        // crowding them at the poles: 0.5 gives 30 degrees. The heights are 45,000 ± 55,000 m, so
        // from -10,000 to 100,000 m.
        std::mt19937_64 random(13115);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        std::vector<vertex<double>> out(kCount);
        for (auto& p : out)
            exact().Forward(std::asin(unit(random)) / kDeg, 180 * unit(random), 45000 + 55000 * unit(random), p.x,
                            p.y, p.z);
        return out;
    }();
    return v;
}

// Returns longitude, latitude and height in radians and metres, the order our methods are compared
// in. The timed peer goes through it too, so its time includes the two unit conversions.
vertex<double> reverse(const vertex<double>& p) {
    double lat = 0, lon = 0, h = 0;
    exact().Reverse(p.x, p.y, p.z, lat, lon, h);
    return {lon * kDeg, lat * kDeg, h};
}

const std::vector<vertex<double>>& reference() {
    static const std::vector<vertex<double>> v = [] {
        std::vector<vertex<double>> out(kCount);
        for (std::size_t i = 0; i < kCount; ++i) out[i] = reverse(points()[i]);
        return out;
    }();
    return v;
}

void finish(benchmark::State& state, const std::vector<vertex<double>>& out) {
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kCount));
    double m = 0.0;
    for (std::size_t i = 0; i < kCount; ++i) {
        const vertex<double>& p = points()[i];
        const vertex<double>& r = reference()[i];
        const double h = std::hypot(p.x, p.y);
        // Angles become metres before the maximum is taken: longitude times the distance from the
        // axis (h, not a height), latitude times the distance from the centre. An error of 1e-9
        // rad at 6,378 km is about 6.4 mm. The remainder folds longitudes across ±π, and near the
        // poles h shrinks, so a poorly determined longitude weighs little.
        m = std::max({m, std::fabs(std::remainder(out[i].x - r.x, 2 * std::numbers::pi)) * h,
                      std::fabs(out[i].y - r.y) * std::hypot(h, p.z), std::fabs(out[i].z - r.z)});
    }
    state.counters["max_diff_m"] = m;
}

// The method is a template argument, so each instantiation calls one method known at compile time.
// Calling reference() first also builds points(), which keeps both out of the timing.
template <vertex<double> (geographic_to_geocentric::*Method)(const vertex<double>&) const>
void BM_Ours(benchmark::State& state) {
    (void)reference();
    // The four reverse methods are members of the forward class, so one forward object serves
    // them.
    const geographic_to_geocentric conversion(wgs84());
    std::vector<vertex<double>> out(kCount);
    for (auto _ : state) {
        for (std::size_t i = 0; i < kCount; ++i) out[i] = (conversion.*Method)(points()[i]);
        benchmark::DoNotOptimize(out.data());
    }
    finish(state, out);
}

void BM_GeographicLibReverse(benchmark::State& state) {
    (void)reference();
    std::vector<vertex<double>> out(kCount);
    for (auto _ : state) {
        for (std::size_t i = 0; i < kCount; ++i) out[i] = reverse(points()[i]);
        benchmark::DoNotOptimize(out.data());
    }
    // Here the output and the reference both come from reverse() on the same points, so max_diff_m
    // should be 0.
    finish(state, out);
}

}  // namespace

// The names are set by hand because the default would be the template expression with its member
// pointer.
BENCHMARK(BM_Ours<&geographic_to_geocentric::to_geographic>)->Name("to_geographic")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ours<&geographic_to_geocentric::to_geographic_fixed_point>)
    ->Name("to_geographic_fixed_point")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ours<&geographic_to_geocentric::to_geographic_bowring>)
    ->Name("to_geographic_bowring")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ours<&geographic_to_geocentric::to_geographic_vermeille>)
    ->Name("to_geographic_vermeille")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GeographicLibReverse)->Unit(benchmark::kMicrosecond);
