#pragma once
// A datum whose CRSs link the way the EPSG dataset links them: projected
// on geographic 2D on geographic 3D on geocentric, with compound CRSs over
// the geographic 2D and the projected CRS; on top of the fixture.

#include <cstdint>
#include <string>

#include "tests/geo2/epsg/EpsgTestReader.h"

namespace Orv::geo2::test {

namespace chain {
constexpr std::int64_t datum = 7900;
constexpr std::int64_t geocentric = 7970;
constexpr std::int64_t geographic_3d = 7971;
constexpr std::int64_t geographic_2d = 7972;
constexpr std::int64_t projected = 7973;
constexpr std::int64_t compound_on_geographic = 7974;
constexpr std::int64_t compound_on_projected = 7975;
constexpr std::int64_t conversion = 7953;
}  // namespace chain

inline void add_geodetic_datum(epsg_dataset_builder& b, std::int64_t code, const std::string& name) {
    b.add("epsg_datum", {{"datum_code", code},
                         {"datum_name", name},
                         {"datum_type", std::string("geodetic")},
                         {"ellipsoid_code", std::int64_t{7022}},
                         {"prime_meridian_code", std::int64_t{8901}},
                         {"deprecated", std::int64_t{0}}});
}

// A Transverse Mercator conversion: latitude of origin 0, the central
// meridian, scale 0.9996, false easting 500000, false northing 0.
inline void add_tm_conversion(epsg_dataset_builder& b, std::int64_t code, const std::string& name,
                              double central_meridian) {
    using i = std::int64_t;
    b.add("epsg_coordoperation", {{"coord_op_code", code},
                                  {"coord_op_name", name},
                                  {"coord_op_type", std::string("conversion")},
                                  {"coord_op_method_code", i{9807}},
                                  {"show_operation", i{1}},
                                  {"deprecated", i{0}}});
    // The reader knows a conversion's method only when it has a usage.
    add_usage(b, 10000 + code, "epsg_coordoperation", code, 1262);
    const struct {
        i parameter;
        double value;
        i unit;
    } values[] = {{8801, 0.0, 9102}, {8802, central_meridian, 9102}, {8805, 0.9996, 9201},
                  {8806, 500000.0, 9001}, {8807, 0.0, 9001}};
    for (const auto& v : values) {
        b.add("epsg_coordoperationparamvalue", {{"coord_op_code", code},
                                                {"coord_op_method_code", i{9807}},
                                                {"parameter_code", v.parameter},
                                                {"parameter_value", v.value},
                                                {"uom_code", v.unit}});
    }
}

inline epsg_dataset_builder crs_chain_dataset() {
    using i = std::int64_t;
    epsg_dataset_builder b = epsg_fixture();
    add_geodetic_datum(b, chain::datum, "Test Datum 1955");
    add_crs(b, chain::geocentric, "Test Geo (geocentric)", "geocentric", i{6500}, i{chain::datum});
    add_crs(b, chain::geographic_3d, "Test 3D", "geographic 3D", i{6423}, i{chain::datum}, i{chain::geocentric});
    add_crs(b, chain::geographic_2d, "Test GCS", "geographic 2D", i{6422}, i{chain::datum}, i{chain::geographic_3d});
    add_tm_conversion(b, chain::conversion, "Test TM zone 3", 3.0);
    add_crs(b, chain::projected, "Test / TM zone 3", "projected", i{4400}, sql_null, i{chain::geographic_2d},
            i{chain::conversion});
    add_crs(b, chain::compound_on_geographic, "Test GCS + MSL height", "compound", sql_null, sql_null, sql_null,
            sql_null, i{chain::geographic_2d}, i{5714});
    add_crs(b, chain::compound_on_projected, "Test / TM zone 3 + MSL height", "compound", sql_null, sql_null, sql_null,
            sql_null, i{chain::projected}, i{5714});
    return b;
}

}  // namespace Orv::geo2::test
