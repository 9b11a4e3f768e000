// Forward and reverse per point of the 2SP Lambert, Mercator variant A and
// the pseudo-Mercator beside PROJ's raw lcc, merc and webmerc operations
// (radians in): one proj_trans_generic call over all points and a
// proj_trans loop. The same 10^6 points in each projection's domain, one
// run each; our benchmarks report the largest difference from PROJ's
// result (metres forward, radians back) as max_diff.

#include <memory>
#include <numbers>

#include "bench/geo2/ProjectionBench.h"
#include "geo2/projections/LambertConicConformal.h"
#include "geo2/projections/Mercator.h"

namespace {

using namespace Orv::geo2;

constexpr double deg = std::numbers::pi / 180.0;

const datum_ellipsoid& wgs84() {
    static const datum_ellipsoid e("WGS 84", 6378137.0, 298.257223563);
    return e;
}

using setup = OrvBench::projection_setup;

enum which { lcc, merc, webmerc };

const setup& setup_of(which w) {
    static const setup lambert{std::make_unique<lambert_conic_conformal_2sp>(
                                   wgs84(), geographic_origin{-96 * deg, 23 * deg}, grid_origin{500000.0, 100000.0},
                                   1.0, 29.5 * deg, 45.5 * deg),
                               "+proj=lcc +lat_0=23 +lon_0=-96 +lat_1=29.5 +lat_2=45.5 +x_0=500000 +y_0=100000 "
                               "+ellps=WGS84",
                               -96.0, 30.0, 15.0, 60.0};
    static const setup mercator_a{std::make_unique<mercator>(wgs84(), geographic_origin{10 * deg, 0.0},
                                                             grid_origin{200000.0, 0.0}, 0.9996),
                                  "+proj=merc +lon_0=10 +k_0=0.9996 +x_0=200000 +ellps=WGS84", 10.0, 169.0, -80.0, 80.0};
    static const setup pseudo{std::make_unique<pseudo_mercator>(wgs84(), geographic_origin{}, grid_origin{}, 1.0),
                              "+proj=webmerc +ellps=WGS84", 0.0, 179.0, -85.0, 85.0};
    return w == lcc ? lambert : w == merc ? mercator_a : pseudo;
}

const OrvBench::projection_data& data_of(which w) {
    static OrvBench::projection_data all[3];
    return OrvBench::prepare(all[w], setup_of(w), 84 + w);
}

void ours(benchmark::State& state, which w, bool reverse) {
    OrvBench::run_ours(state, setup_of(w), data_of(w), reverse);
}
void proj_generic(benchmark::State& state, which w, bool reverse) {
    OrvBench::run_proj_generic(state, data_of(w), reverse);
}
void proj_loop(benchmark::State& state, which w, bool reverse) { OrvBench::run_proj_loop(state, data_of(w), reverse); }

ORV_PROJECTION_BENCH(lambert_2sp, lcc);
ORV_PROJECTION_BENCH(mercator_a, merc);
ORV_PROJECTION_BENCH(pseudo_mercator, webmerc);

}  // namespace
