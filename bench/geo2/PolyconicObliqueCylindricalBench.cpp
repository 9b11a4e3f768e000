// Forward and reverse per point of the polyconic, the New Zealand map grid,
// the Hotine oblique Mercator (variants A and B), Cassini-Soldner and the
// spherical equidistant cylindrical beside PROJ's raw poly, nzmg, omerc,
// cass and eqc operations (bench/geo2/ProjectionBench.h).

#include <memory>

#include "bench/geo2/ProjectionBench.h"
#include "geo2/projections/AmericanPolyconic.h"
#include "geo2/projections/CassiniSoldner.h"
#include "geo2/projections/EquidistantCylindrical.h"
#include "geo2/projections/HotineObliqueMercator.h"
#include "geo2/projections/NewZealandMapGrid.h"

namespace {

using namespace Orv::geo2;

constexpr double deg = OrvBench::projection_deg;

using OrvBench::proj_generic;
using OrvBench::proj_loop;
using OrvBench::projection_setup;
using OrvBench::ours;
using OrvBench::versus_proj;

const projection_setup& poly() {
    static const datum_ellipsoid wgs84("WGS 84", 6378137.0, 298.257223563);
    static const projection_setup s{
        std::make_unique<american_polyconic>(wgs84, geographic_origin{-96 * deg, 40 * deg},
                                             grid_origin{500000.0, 200000.0}, 1.0),
        "+proj=poly +lat_0=40 +lon_0=-96 +x_0=500000 +y_0=200000 +ellps=WGS84", -96.0, 30.0, -70.0, 70.0, 87};
    return s;
}

const projection_setup& nzmg() {
    static const datum_ellipsoid international("International 1924", 6378388.0, 297.0);
    static const projection_setup s{
        std::make_unique<new_zealand_map_grid>(international, geographic_origin{173 * deg, -41 * deg},
                                               grid_origin{2510000.0, 6023150.0}, 1.0),
        "+proj=nzmg +lat_0=-41 +lon_0=173 +x_0=2510000 +y_0=6023150 +ellps=intl", 173.0, 7.0, -48.0, -34.0, 88};
    return s;
}

const projection_setup& omerc() {
    static const datum_ellipsoid everest("Everest 1830 (1967 Definition)", 6377298.556, 300.8017);
    static const projection_setup s{
        std::make_unique<hotine_oblique_mercator>(everest, geographic_origin{115 * deg, 4 * deg}, 590476.87,
                                                  442857.65, 0.99984, 53.315820472222 * deg, 53.130102361111 * deg),
        "+proj=omerc +lat_0=4 +lonc=115 +alpha=53.315820472222 +gamma=53.130102361111 +k=0.99984 "
        "+x_0=590476.87 +y_0=442857.65 +a=6377298.556 +rf=300.8017",
        115.0, 8.0, -2.0, 10.0, 89};
    return s;
}

const projection_setup& eqc() {
    static const projection_setup s{
        std::make_unique<equidistant_cylindrical_spherical>(datum_sphere("Sphere", 6371007.0), geographic_origin{},
                                                            30 * deg, grid_origin{}, 1.0),
        "+proj=eqc +lat_ts=30 +R=6371007", 0.0, 179.0, -85.0, 85.0, 90};
    return s;
}

const projection_setup& omerc_a() {
    static const datum_ellipsoid grs80("GRS 1980", 6378137.0, 298.257222101);
    static const projection_setup s{
        std::make_unique<hotine_oblique_mercator>(grs80, geographic_origin{-86 * deg, 45.3091666666667 * deg},
                                                  grid_origin{2546731.496, -4354009.816}, 0.9996, 337.25556 * deg,
                                                  337.25556 * deg),
        "+proj=omerc +no_uoff +lat_0=45.3091666666667 +lonc=-86 +alpha=337.25556 +gamma=337.25556 +k=0.9996 "
        "+x_0=2546731.496 +y_0=-4354009.816 +ellps=GRS80",
        -86.0, 5.0, 41.0, 48.0, 9812};
    return s;
}

const projection_setup& cass() {
    static const datum_ellipsoid clarke("Clarke 1858", 6378293.645208759, 294.26067636926064);
    static const projection_setup s{
        std::make_unique<cassini_soldner>(clarke, geographic_origin{-61.3333333333333 * deg, 10.4416666666667 * deg},
                                          grid_origin{86501.46392052, 65379.0134283}, 1.0),
        "+proj=cass +lat_0=10.4416666666667 +lon_0=-61.3333333333333 +x_0=86501.46392052 +y_0=65379.0134283 "
        "+a=6378293.645208759 +rf=294.26067636926064",
        -61.3, 3.0, 7.0, 14.0, 9806};
    return s;
}

ORV_PROJECTION_BENCH(polyconic, poly);
ORV_PROJECTION_BENCH(hotine_variant_a, omerc_a);
ORV_PROJECTION_BENCH(cassini_soldner, cass);
ORV_PROJECTION_BENCH(new_zealand_map_grid, nzmg);
ORV_PROJECTION_BENCH(hotine_variant_b, omerc);
ORV_PROJECTION_BENCH(equidistant_cylindrical_spherical, eqc);

}  // namespace
