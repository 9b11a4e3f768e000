#pragma once
// Coordinate managers of the WKT writer's tests and benchmarks: one of each
// kind of CRS a project holds.

#include <memory>
#include <numbers>
#include <string>

#include "geo2/datums/EngineeringDatum.h"
#include "geo2/datums/GeodeticDatum.h"
#include "geo2/datums/VerticalDatum.h"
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

inline constexpr double deg = std::numbers::pi / 180.0;

inline geodetic_datum named_datum(const std::string& crs_name, std::int32_t crs_code, const datum_ellipsoid& e,
                                  const std::string& datum_name, std::int32_t datum_code) {
    geodetic_datum d(crs_name, e, datum_meridian::greenwich());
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
    m.set_projection(std::move(p));
    m.get_projection().set_name(name);
    if (code > 0) m.get_projection().set_authority(authority("EPSG", code));
}

// ED50 / UTM zone 31N with its Helmert to WGS 84.
inline coordinate_manager utm_towgs84() {
    coordinate_manager m = with_datums({ed50(), wgs84()});
    const transformation_matrix h = ed50_to_wgs84();
    m.add_transformation_definition("ED50", "WGS 84", &h, 1);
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
    p.set_model_unit(unit_of_measure::meter());
    const geoid g(p);
    vertical_datum v("EGM2008 height");
    v.datum().set_name("EGM2008 geoid");
    v.datum().set_authority(authority("EPSG", 1027));
    v.authorized_item::set_authority(authority("EPSG", 3855));
    v.set_unit(unit_of_measure::meter());
    v.set_reference_datum_name("WGS 84");
    v.entry(datums_item::entry_count - 1).set_name("WGS 84 to EGM2008 height");
    v.add_geoid_model(&g, "WGS 84", 0, model_geoid_height);
    m.add_vertical_datum(v);
    m.set_name(coordinate_manager::component_system, "WGS 84 / UTM zone 32N + EGM2008 height");
    return m;
}

}  // namespace OrvTest::wkt_corpus
