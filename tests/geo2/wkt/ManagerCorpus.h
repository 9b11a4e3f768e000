/*
 * Builds ready-made coordinate_manager objects, a new one on each call. with_datums() is the base:
 * it adds the datums, makes the first current and fixes the units; set_projection() then installs
 * a projection where one is wanted. Further builders add a datum transformation, a vertical datum
 * or a site grid, and utm_towgs84() is the starting point for both engineering() and
 * vertical_offset(). Transformations and vertical models refer to datums by CRS name, so a name
 * changed in one place must change in the others.
 */
#pragma once
// Coordinate managers of the WKT writer's tests and benchmarks: one of each
// kind of CRS a project holds.

#include <memory>
#include <numbers>
#include <string>

#include "geo2/datums/EngineeringDatum.h"
#include "geo2/datums/GeodeticDatum.h"
#include "geo2/datums/VerticalDatum.h"
#include "geo2/grids/GeoidGrids.h"
#include "geo2/grids/VerticalModels.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/operations/LocalGrid.h"
#include "geo2/operations/TransformationGrid.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/projections/LambertConicConformal.h"
#include "geo2/projections/Mercator.h"
#include "geo2/projections/TransverseMercator.h"

namespace OrvTest::wkt_corpus {

using namespace Orv::geo2;
using Orv::vertex;

// Projection origins are given in radians, so 3 * deg is about 0.0524, although the managers' own
// angular unit is the degree.
inline constexpr double deg = std::numbers::pi / 180.0;

inline geodetic_datum named_datum(const std::string& crs_name, std::int32_t crs_code, const datum_ellipsoid& e,
                                  const std::string& datum_name, std::int32_t datum_code) {
    geodetic_datum d(crs_name, e, datum_meridian::greenwich());
    // Two identities are set: the qualified call puts one code on the CRS, 4230 for ED50, and the
    // calls through datum() put the other, 6230, on the datum inside it.
    d.authorized_item::set_authority(authority("EPSG", crs_code));
    d.datum().set_name(datum_name);
    d.datum().set_authority(authority("EPSG", datum_code));
    return d;
}

inline geodetic_datum ed50() {
    return named_datum("ED50", 4230, datum_ellipsoid::international_1924(), "European_Datum_1950", 6230);
}

inline geodetic_datum wgs84() { return geodetic_datum::wgs_84(); }

// The datums given, the first current, in degrees and metres.
inline coordinate_manager with_datums(std::initializer_list<geodetic_datum> datums) {
    coordinate_manager m;
    for (const geodetic_datum& d : datums) m.add_datum(d);
    // Index 0 is the first datum added, so this comes after the loop and the list needs at least
    // one datum.
    m.select_current_datum(0);
    m.angular_unit = unit_of_measure::degree();
    m.linear_unit = unit_of_measure::meter();
    return m;
}

inline coordinate_manager geographic() { return with_datums({wgs84()}); }

inline transformation_matrix ed50_to_wgs84() {
    return transformation_matrix(-87, -98, -121, 0, 0, 0, 0, unit_of_measure::meter(), unit_of_measure::arcsecond(),
                                 unit_of_measure::part_per_million(), 1, 0);
}

inline void set_projection(coordinate_manager& m, std::unique_ptr<map_projection> p, const std::string& name,
                           std::int32_t code) {
    // The manager takes ownership and p is null after the move, so name and code are set through
    // get_projection(). A code of 0 sets no authority, as in the Lambert and Mercator builders.
    m.set_projection(std::move(p));
    m.get_projection().set_name(name);
    if (code > 0) m.get_projection().set_authority(authority("EPSG", code));
}

// ED50 / UTM zone 31N with its Helmert to WGS 84.
inline coordinate_manager utm_towgs84() {
    coordinate_manager m = with_datums({ed50(), wgs84()});
    const transformation_matrix h = ed50_to_wgs84();
    m.add_transformation_definition("ED50", "WGS 84", &h, 1);
    // The central meridian of UTM zone n is 6n - 183 degrees: 31 gives 3 here, and 32 gives the 9
    // of the next builder. The zone name goes on before the move, which leaves tm null.
    auto tm = std::make_unique<transverse_mercator>(datum_ellipsoid::international_1924(),
                                                    geographic_origin{3 * deg, 0}, grid_origin{500000, 0}, 0.9996);
    tm->set_name("UTM zone 31N");
    set_projection(m, std::move(tm), "ED50 / UTM zone 31N", 23031);
    return m;
}

// A compound of UTM on WGS 84 and heights above a geoid.
inline coordinate_manager projected_with_geoid() {
    coordinate_manager m = with_datums({wgs84()});
    auto tm = std::make_unique<transverse_mercator>(datum_ellipsoid::wgs_84(), geographic_origin{9 * deg, 0},
                                                    grid_origin{500000, 0}, 0.9996);
    tm->set_name("UTM zone 32N");
    set_projection(m, std::move(tm), "WGS 84 / UTM zone 32N", 32632);
    grid_model_parameters p;
    p.set_name("EGM2008");
    p.set_file_name("egm08_25.gtx");
    p.set_file_format_by_name("gtx");
    p.set_interpolation_by_name("bilinear");
    p.set_orv_id(2008);
    p.use_vertical_unit(unit_of_measure::meter());
    // The grid is built from p, so the name, file, format, interpolation and unit must be in p by
    // now.
    const geoid_grid_bilinear g(p);
    vertical_datum v("EGM2008 height");
    v.datum().set_name("EGM2008 geoid");
    v.datum().set_authority(authority("EPSG", 1027));
    v.authorized_item::set_authority(authority("EPSG", 3855));
    v.set_unit(unit_of_measure::meter());
    v.set_reference_datum_name("WGS 84");
    v.entry(datums_item::entry_count - 1).set_name("WGS 84 to EGM2008 height");
    vertical_model* model = v.add_geoid_model(&g, "WGS 84", 0, model_geoid_height);
    // Method code and accuracy go on the model that v returned, before v is handed to the manager.
    model->set_method_authority(authority("EPSG", 9665));
    model->set_accuracy(0.15);
    m.add_vertical_datum(v);
    m.set_name(coordinate_manager::component_system, "WGS 84 / UTM zone 32N + EGM2008 height");
    return m;
}

// A site grid by one point: origins, scales and azimuths.
inline std::unique_ptr<engineering_grid> one_point_grid() {
    // The azimuths 2.5 and 92.5 differ by 90 degrees, so the axes are perpendicular. The scales
    // 1.0002 and 0.9998 are unequal, so swapping the axes would give a different grid.
    return std::make_unique<engineering_grid>(vertex<double>{1000, 2000, 0}, vertex<double>{432100.5, 5765432.25, 0},
                                              vertex<double>{1.0002, 0.9998, 1}, vertex<double>{1, 1, 1},
                                              2.5 * deg, 92.5 * deg);
}

// A site grid by two points in both planes.
inline std::unique_ptr<engineering_grid> two_point_grid() {
    // The first two points are local, the last two their projected counterparts. The baseline of
    // 100 maps to offsets of 99.9 and 4, a length of about 99.98, which means a scale near 0.9998
    // and a turn of about 2.3 degrees.
    return std::make_unique<engineering_grid>(vertex<double>{0, 0, 0}, vertex<double>{100, 0, 0},
                                              vertex<double>{432100, 5765400, 0}, vertex<double>{432199.9, 5765404, 0});
}

// UTM with a site grid whose engineering datum has no name.
inline coordinate_manager engineering(std::unique_ptr<engineering_grid> grid) {
    coordinate_manager m = utm_towgs84();
    m.set_local_grid(std::move(grid));
    return m;
}

// Heights of a vertical datum that is a fixed offset from the ellipsoid.
inline coordinate_manager vertical_offset() {
    coordinate_manager m = utm_towgs84();
    vertical_datum v("Chart datum depth");
    v.datum().set_name("Chart depth datum");
    v.set_unit(unit_of_measure::meter());
    v.set_reference_datum_name("ED50");
    v.entry(datums_item::entry_count - 1).set_name("ED50 to Chart datum depth");
    // The offset is in feet while the datum's unit is the metre: -12.5 ft is about -3.81 m. "ED50"
    // is one of the datums that utm_towgs84() adds.
    v.add_fixed_vertical_offset(-12.5, unit_of_measure::foot(), "ED50", 0);
    m.add_vertical_datum(v);
    m.set_name(coordinate_manager::component_system, "ED50 / UTM zone 31N + Chart datum depth");
    return m;
}

// Hartebeesthoek94 / Lo29 style: westing and southing, a non-zero false
// origin in the definition.
inline coordinate_manager south_orientated() {
    // Lo zones are named by their central meridian, so Lo29 has its origin at 29 degrees east.
    coordinate_manager m = with_datums({named_datum("Hartebeesthoek94", 4148, datum_ellipsoid::wgs_84(),
                                                    "Hartebeesthoek94", 6148)});
    set_projection(m,
                   std::make_unique<transverse_mercator_south>(datum_ellipsoid::wgs_84(), geographic_origin{29 * deg, 0},
                                                               grid_origin{50000, 20000}, 1.0),
                   "Hartebeesthoek94 / Lo29", 2053);
    return m;
}

// Lambert 1SP with the false easting to the west.
inline coordinate_manager west_lambert() {
    coordinate_manager m = with_datums({named_datum("JAD69", 4242, datum_ellipsoid::clarke_1866(), "Jamaica_1969", 6242)});
    // The origin is longitude first, then latitude: 77 degrees west, hence negative, and 18
    // degrees north.
    set_projection(m,
                   std::make_unique<lambert_conic_conformal_1sp_west>(datum_ellipsoid::clarke_1866(),
                                                                      geographic_origin{-77 * deg, 18 * deg},
                                                                      grid_origin{250000, 150000}, 1.0),
                   "JAD69 / Jamaica West", 0);
    return m;
}

// Mercator of variant 1 (A), 2 (B) or 3 (C); variant A on WGS 84 with a zero
// central meridian and false origin.
inline coordinate_manager mercator_variant(int variant) {
    coordinate_manager m = with_datums({wgs84()});
    const datum_ellipsoid e = datum_ellipsoid::wgs_84();
    // Any value other than 1 or 2 builds variant C, yet the number passed still ends up in the
    // name. Variant A takes an origin and a scale of 1; the others take angles and no scale.
    std::unique_ptr<mercator> p;
    if (variant == 1)
        p = std::make_unique<mercator>(e, geographic_origin{0, 0}, grid_origin{0, 0}, 1.0);
    else if (variant == 2)
        p = std::make_unique<mercator>(e, 51 * deg, 42 * deg, grid_origin{0, 0});
    else
        p = std::make_unique<mercator>(e, 51 * deg, 42 * deg, 42 * deg, grid_origin{500000, 1000000});
    set_projection(m, std::move(p), "WGS 84 / Mercator " + std::to_string(variant), 0);
    return m;
}

inline coordinate_manager time_dependent_helmert() {
    coordinate_manager m = with_datums({named_datum("ETRS89", 4258, datum_ellipsoid::grs_1980(),
                                                    "European_Terrestrial_Reference_System_1989", 6258),
                                        wgs84()});
    const vertex<double> d{0.0521, 0.0493, -0.0585}, r{0.000891, 0.00539, -0.008712}, rd{0.0001, 0.0001, -0.0019},
        rr{0.000081, 0.00049, -0.000792};
    // The epochs 2010.0 and 2020.5 are 10.5 years apart. At a yearly rate of -0.0019 m, the third
    // translation, -0.0585 m, changes by about -0.02 m over that span, to about -0.0785.
    const transformation_matrix_epoch h(1, 2010.0, 2020.5, d, r, 0.00134, rd, rr, 0.00011, unit_of_measure::meter(),
                                        unit_of_measure::arcsecond(), unit_of_measure::part_per_million(), 1, 0);
    m.add_transformation_definition("ETRS89", "WGS 84", &h, 1);
    return m;
}

inline coordinate_manager ntv2_grid() {
    coordinate_manager m = with_datums({named_datum("NAD27", 4267, datum_ellipsoid::clarke_1866(),
                                                    "North_American_Datum_1927", 6267),
                                        named_datum("NAD83", 4269, datum_ellipsoid::grs_1980(),
                                                    "North_American_Datum_1983", 6269)});
    // The owner returned by make_ntv2_transformation() is a temporary that lives until the end of
    // the statement, so the raw pointer holds through the call.
    m.add_transformation_definition("NAD27", "NAD83", make_ntv2_transformation("ntv2_0").get(), 1);
    return m;
}

}  // namespace OrvTest::wkt_corpus
