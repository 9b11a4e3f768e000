// Forward and reverse per point of the Transverse Mercator of UTM zone 32N
// and south-orientated, the Lambert conic conformal (2SP on a wide cone and
// Lambert-93, 1SP, 1SP west, Belgium, Michigan), Mercator variants A, B and
// C and the pseudo-Mercator beside PROJ's raw utm, tmerc, lcc, merc and
// webmerc operations (bench/geo2/ProjectionBench.h). PROJ spells Belgium
// as the plain 2SP, so its max_diff shows the adjustment.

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

// Westing and southing from the false origin (0, 0).
const projection_setup& tm_south() {
    static const datum_ellipsoid clarke("Clarke 1880 (Arc)", 6378249.145, 293.4663077);
    static const projection_setup s{std::make_unique<transverse_mercator_south>(
                                        clarke, geographic_origin{15 * deg, 0.0}, grid_origin{0.0, 0.0}, 1.0),
                                    "+proj=tmerc +axis=wsu +lat_0=0 +lon_0=15 +k=1 +x_0=0 +y_0=0 +a=6378249.145 "
                                    "+rf=293.4663077",
                                    15.0, 3.0, -35.0, -17.0, 9808};
    return s;
}

const datum_ellipsoid& lcc_clarke1866() {
    static const datum_ellipsoid e("Clarke 1866", 6378206.4, 294.9786982138982);
    return e;
}

const projection_setup& lcc_1sp() {
    static const datum_ellipsoid clarke("Clarke 1880 (IGN)", 6378249.2, 293.4660212936269);
    static const projection_setup s{std::make_unique<lambert_conic_conformal_1sp>(
                                        clarke, geographic_origin{2.337229166667 * deg, 46.8 * deg},
                                        grid_origin{600000.0, 2200000.0}, 0.99987742),
                                    "+proj=lcc +lat_1=46.8 +lat_0=46.8 +lon_0=2.337229166667 +k_0=0.99987742 "
                                    "+x_0=600000 +y_0=2200000 +a=6378249.2 +rf=293.4660212936269",
                                    2.3, 7.0, 41.0, 52.0, 9801};
    return s;
}

// W = FE − x: PROJ adds x_0 before turning the axis, hence x_0 = −FE.
const projection_setup& lcc_1sp_west() {
    static const projection_setup s{std::make_unique<lambert_conic_conformal_1sp_west>(
                                        lcc_clarke1866(), geographic_origin{-77 * deg, 18 * deg},
                                        grid_origin{250000.0, 150000.0}, 1.0),
                                    "+proj=lcc +lat_1=18 +lat_0=18 +lon_0=-77 +k_0=1 +x_0=-250000 +y_0=150000 "
                                    "+a=6378206.4 +rf=294.9786982138982 +axis=wnu",
                                    -77.0, 4.0, 15.0, 21.0, 9826};
    return s;
}

const projection_setup& lcc_belgium() {
    static const datum_ellipsoid international("International 1924", 6378388.0, 297.0);
    static const projection_setup s{std::make_unique<lambert_conic_conformal_2sp_belgium>(
                                        international, geographic_origin{4.36748666666667 * deg, 90 * deg},
                                        grid_origin{150000.013, 5400088.438}, 1.0, 51.1666672333333 * deg,
                                        49.8333339 * deg),
                                    "+proj=lcc +lat_0=90 +lon_0=4.36748666666667 +lat_1=51.1666672333333 "
                                    "+lat_2=49.8333339 +x_0=150000.013 +y_0=5400088.438 +ellps=intl",
                                    4.4, 2.5, 49.0, 52.0, 9803};
    return s;
}

const projection_setup& lcc_michigan() {
    static const projection_setup s{std::make_unique<lambert_conic_conformal_2sp_michigan>(
                                        lcc_clarke1866(), geographic_origin{-84.3333333333333 * deg, 43.3166666666667 * deg},
                                        grid_origin{609601.219202438, 0.0}, 1.0, 44.1833333333333 * deg,
                                        45.7 * deg),
                                    "+proj=lcc +lat_0=43.3166666666667 +lon_0=-84.3333333333333 "
                                    "+lat_1=44.1833333333333 +lat_2=45.7 +x_0=609601.219202438 +y_0=0 "
                                    "+k_0=1.0000382 +a=6378206.4 +rf=294.9786982138982",
                                    -84.3, 3.5, 41.0, 47.5, 1051};
    return s;
}

const projection_setup& merc_b() {
    static const datum_ellipsoid grs80("GRS 1980", 6378137.0, 298.257222101);
    static const projection_setup s{std::make_unique<mercator>(grs80, -43 * deg, -2 * deg,
                                                               grid_origin{5000000.0, 10000000.0}),
                                    "+proj=merc +lat_ts=-2 +lon_0=-43 +x_0=5000000 +y_0=10000000 +ellps=GRS80",
                                    -43.0, 40.0, -60.0, 60.0, 9805};
    return s;
}

// The false origin at 42° N on the standard parallel.
const projection_setup& merc_c() {
    static const datum_ellipsoid krassowsky("Krassowsky 1940", 6378245.0, 298.3);
    static const std::string definition = OrvBench::with_false_northing_at(
        "+proj=merc +lat_ts=42 +lon_0=51 +x_0=0 +a=6378245 +rf=298.3", 51.0, 42.0, 0.0);
    static const projection_setup s{
        std::make_unique<mercator>(krassowsky, 51 * deg, 42 * deg, 42 * deg, grid_origin{0.0, 0.0}),
        definition.c_str(), 51.0, 10.0, 35.0, 48.0, 1044};
    return s;
}

ORV_PROJECTION_BENCH(utm_32n, utm32);
ORV_PROJECTION_BENCH(transverse_mercator_south, tm_south);
ORV_PROJECTION_BENCH(lambert_1sp, lcc_1sp);
ORV_PROJECTION_BENCH(lambert_1sp_west, lcc_1sp_west);
ORV_PROJECTION_BENCH(lambert_belgium, lcc_belgium);
ORV_PROJECTION_BENCH(lambert_michigan, lcc_michigan);
ORV_PROJECTION_BENCH(mercator_b, merc_b);
ORV_PROJECTION_BENCH(mercator_c, merc_c);
ORV_PROJECTION_BENCH(lambert_2sp, lcc);
ORV_PROJECTION_BENCH(lambert_93, lambert93);
ORV_PROJECTION_BENCH(mercator_a, merc);
ORV_PROJECTION_BENCH(pseudo_mercator, webmerc);

}  // namespace
