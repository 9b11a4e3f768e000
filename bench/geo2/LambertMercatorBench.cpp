// Forward and reverse per point of the Transverse Mercator of UTM zone 32N,
// the 2SP Lambert (a wide cone and Lambert-93), Mercator variant A and the
// pseudo-Mercator beside PROJ's raw utm, lcc, merc and webmerc operations
// (bench/geo2/ProjectionBench.h).

#include "bench/geo2/ProjectionBench.h"
#include "geo2/projections/LambertConicConformal.h"
#include "geo2/projections/Mercator.h"
#include "geo2/projections/TransverseMercator.h"

namespace {

using namespace Orv::geo2;
using OrvBench::proj_generic;
using OrvBench::proj_loop;
using OrvBench::projection_setup;
using OrvBench::ours;
using OrvBench::versus_proj;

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

// Within the zone, from the equator to 84° N.
const projection_setup& utm32() {
    static const projection_setup s{std::make_unique<transverse_mercator>(wgs84(), geographic_origin{9 * deg, 0.0},
                                                                          grid_origin{500000.0, 0.0}, 0.9996),
                                    "+proj=utm +zone=32 +ellps=WGS84", 9.0, 3.0, 0.0, 84.0, 9807};
    return s;
}

const projection_setup& lambert93() {
    static const datum_ellipsoid grs80("GRS 1980", 6378137.0, 298.257222101);
    static const projection_setup s{std::make_unique<lambert_conic_conformal_2sp>(
                                        grs80, geographic_origin{3 * deg, 46.5 * deg},
                                        grid_origin{700000.0, 6600000.0}, 1.0, 49 * deg, 44 * deg),
                                    "+proj=lcc +lat_0=46.5 +lon_0=3 +lat_1=49 +lat_2=44 +x_0=700000 +y_0=6600000 "
                                    "+ellps=GRS80",
                                    3.0, 8.0, 41.0, 52.0, 9802};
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

ORV_PROJECTION_BENCH(utm_32n, utm32);
ORV_PROJECTION_BENCH(lambert_2sp, lcc);
ORV_PROJECTION_BENCH(lambert_93, lambert93);
ORV_PROJECTION_BENCH(mercator_a, merc);
ORV_PROJECTION_BENCH(pseudo_mercator, webmerc);

}  // namespace
