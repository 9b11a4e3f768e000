// Forward and reverse per point of the oblique and polar (variants A, B
// and C) stereographic, Albers and Lambert azimuthal equal-area (oblique
// and north polar) projections beside PROJ's raw
// sterea, stere, aea and laea operations (bench/geo2/ProjectionBench.h).

#include "bench/geo2/ProjectionBench.h"
#include "geo2/projections/AlbersEqualArea.h"
#include "geo2/projections/LambertAzimuthalEqualArea.h"
#include "geo2/projections/Stereographic.h"

namespace {

using namespace Orv::geo2;
using OrvBench::proj_generic;
using OrvBench::proj_loop;
using OrvBench::projection_setup;
using OrvBench::ours;
using OrvBench::versus_proj;

constexpr double deg = OrvBench::projection_deg;

const datum_ellipsoid& grs80() {
    static const datum_ellipsoid e("GRS 1980", 6378137.0, 298.257222101);
    return e;
}

const projection_setup& sterea() {
    static const datum_ellipsoid bessel("Bessel 1841", 6377397.155, 299.1528128);
    static const projection_setup s{
        std::make_unique<stereographic>(bessel, geographic_origin{5.38763888888889 * deg, 52.15616055555555 * deg},
                                        grid_origin{155000.0, 463000.0}, 0.9999079),
        "+proj=sterea +lat_0=52.15616055555555 +lon_0=5.38763888888889 +k=0.9999079 +x_0=155000 +y_0=463000 "
        "+ellps=bessel",
        5.4, 20.0, 35.0, 70.0, 9809};
    return s;
}

const projection_setup& stere() {
    static const projection_setup s{
        std::make_unique<polar_stereographic>(grs80(), geographic_origin{0.0, 90 * deg},
                                              grid_origin{2000000.0, 2000000.0}, 0.994),
        "+proj=stere +lat_0=90 +k_0=0.994 +x_0=2000000 +y_0=2000000 +ellps=GRS80", 0.0, 180.0, 60.0, 89.9, 9810};
    return s;
}

const projection_setup& aea() {
    static const projection_setup s{
        std::make_unique<albers_equal_area>(grs80(), geographic_origin{-96 * deg, 23 * deg}, grid_origin{}, 1.0,
                                            29.5 * deg, 45.5 * deg),
        "+proj=aea +lat_0=23 +lon_0=-96 +lat_1=29.5 +lat_2=45.5 +ellps=GRS80", -96.0, 40.0, 15.0, 60.0, 9822};
    return s;
}

const projection_setup& laea() {
    static const projection_setup s{
        std::make_unique<lambert_azimuthal_equal_area>(grs80(), geographic_origin{10 * deg, 52 * deg},
                                                       grid_origin{4321000.0, 3210000.0}, 1.0),
        "+proj=laea +lat_0=52 +lon_0=10 +x_0=4321000 +y_0=3210000 +ellps=GRS80", 10.0, 40.0, 25.0, 80.0, 9820};
    return s;
}

const datum_ellipsoid& stere_wgs84() {
    static const datum_ellipsoid e("WGS 84", 6378137.0, 298.257223563);
    return e;
}

const projection_setup& stere_b() {
    static const projection_setup s{
        std::make_unique<polar_stereographic>(stere_wgs84(), 70 * deg, -71 * deg, grid_origin{6000000.0, 6000000.0}),
        "+proj=stere +lat_0=-90 +lat_ts=-71 +lon_0=70 +x_0=6000000 +y_0=6000000 +ellps=WGS84", 70.0, 180.0, -89.9,
        -60.0, 9829};
    return s;
}

// The false origin on the standard parallel, PROJ's y_0 moved there.
const projection_setup& stere_c() {
    static const datum_ellipsoid international("International 1924", 6378388.0, 297.0);
    static const std::string definition = OrvBench::with_false_northing_at(
        "+proj=stere +lat_0=-90 +lat_ts=-67 +lon_0=140 +x_0=300000 +ellps=intl", 140.0, -67.0, 200000.0);
    static const projection_setup s{
        std::make_unique<polar_stereographic>(international, 140 * deg, -67 * deg, grid_origin{300000.0, 200000.0},
                                              polar_stereographic_variant_c),
        definition.c_str(), 140.0, 180.0, -89.9, -60.0, 9830};
    return s;
}

// The north polar aspect, from 45° N to next to the pole.
const projection_setup& laea_polar() {
    static const projection_setup s{
        std::make_unique<lambert_azimuthal_equal_area>(stere_wgs84(), geographic_origin{-40 * deg, 90 * deg},
                                                       grid_origin{}, 1.0),
        "+proj=laea +lat_0=90 +lon_0=-40 +ellps=WGS84", -40.0, 180.0, 45.0, 89.99, 3574};
    return s;
}

ORV_PROJECTION_BENCH(oblique_stereographic, sterea);
ORV_PROJECTION_BENCH(polar_stereographic_b, stere_b);
ORV_PROJECTION_BENCH(polar_stereographic_c, stere_c);
ORV_PROJECTION_BENCH(polar_stereographic_a, stere);
ORV_PROJECTION_BENCH(albers_equal_area, aea);
ORV_PROJECTION_BENCH(lambert_azimuthal_equal_area, laea);
ORV_PROJECTION_BENCH(lambert_azimuthal_equal_area_polar, laea_polar);

}  // namespace
