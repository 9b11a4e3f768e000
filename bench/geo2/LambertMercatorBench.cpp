// Forward and reverse per point of the 2SP Lambert, Mercator variant A and
// the pseudo-Mercator beside PROJ's raw lcc, merc and webmerc operations
// (bench/geo2/ProjectionBench.h).

#include "bench/geo2/ProjectionBench.h"
#include "geo2/projections/LambertConicConformal.h"
#include "geo2/projections/Mercator.h"

namespace {

using namespace Orv::geo2;
using OrvBench::proj_generic;
using OrvBench::proj_loop;
using OrvBench::projection_setup;
using OrvBench::ours;

constexpr double deg = OrvBench::projection_deg;

const datum_ellipsoid& wgs84() {
    static const datum_ellipsoid e("WGS 84", 6378137.0, 298.257223563);
    return e;
}

const projection_setup& lcc() {
    static const projection_setup s{std::make_unique<lambert_conic_conformal_2sp>(
                                        wgs84(), geographic_origin{-96 * deg, 23 * deg},
                                        grid_origin{500000.0, 100000.0}, 1.0, 29.5 * deg, 45.5 * deg),
                                    "+proj=lcc +lat_0=23 +lon_0=-96 +lat_1=29.5 +lat_2=45.5 +x_0=500000 +y_0=100000 "
                                    "+ellps=WGS84",
                                    -96.0, 30.0, 15.0, 60.0, 84};
    return s;
}

const projection_setup& merc() {
    static const projection_setup s{std::make_unique<mercator>(wgs84(), geographic_origin{10 * deg, 0.0},
                                                               grid_origin{200000.0, 0.0}, 0.9996),
                                    "+proj=merc +lon_0=10 +k_0=0.9996 +x_0=200000 +ellps=WGS84", 10.0, 169.0, -80.0,
                                    80.0, 85};
    return s;
}

const projection_setup& webmerc() {
    static const projection_setup s{std::make_unique<pseudo_mercator>(wgs84(), geographic_origin{}, grid_origin{}, 1.0),
                                    "+proj=webmerc +ellps=WGS84", 0.0, 179.0, -85.0, 85.0, 86};
    return s;
}

ORV_PROJECTION_BENCH(lambert_2sp, lcc);
ORV_PROJECTION_BENCH(mercator_a, merc);
ORV_PROJECTION_BENCH(pseudo_mercator, webmerc);

}  // namespace
