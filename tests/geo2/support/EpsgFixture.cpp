// The hand-written EPSG fixture: real dataset rows for the codes the suites
// name, and synthetic rows (codes 99xx and 79xx, 89xx) for the edge cases.

#include <cstdint>

#include "tests/geo2/support/EpsgTestDataset.h"

namespace Orv::geo2::test {
namespace {

using i = std::int64_t;

// Written out to 15 significant digits as a factor in the angle units; the degree is pi / 180
// radians.
constexpr double pi = 3.14159265358979;
constexpr double year = 31556925.445;

// A value is turned into the target unit by factor_b / factor_c. The foot is 0.3048 / 1 metres,
// the US survey foot 12 / 39.37, about 0.3048006. Base units name themselves as target with 1 / 1.
void add_units(epsg_dataset_builder& b) {
    struct row {
        i code;
        const char* name;
        const char* type;
        i target;
        sql_value factor_b, factor_c;
    };
    // Unit 9110 has null factors because degrees, minutes and seconds packed into one number
    // cannot be converted by a multiplication. The arc-second's divisor is 180 * 3600 = 648000,
    // and that of unit 1041 is the year times 1000000. Changing the year constant means changing
    // this last number by hand.
    const row rows[] = {
        {9001, "metre", "length", 9001, 1.0, 1.0},
        {9002, "foot", "length", 9001, 0.3048, 1.0},
        {9003, "US survey foot", "length", 9001, 12.0, 39.37},
        {9101, "radian", "angle", 9101, 1.0, 1.0},
        {9102, "degree", "angle", 9101, pi, 180.0},
        {9104, "arc-second", "angle", 9101, pi, 648000.0},
        {9105, "grad", "angle", 9101, pi, 200.0},
        {9110, "sexagesimal DMS", "angle", 9102, sql_null, sql_null},
        {9122, "degree (supplier to define representation)", "angle", 9101, pi, 180.0},
        {9201, "unity", "scale", 9201, 1.0, 1.0},
        {9202, "parts per million", "scale", 9201, 1.0, 1000000.0},
        {1040, "second", "time", 1040, 1.0, 1.0},
        {1029, "year", "time", 1040, year, 1.0},
        {1026, "metre per second", "length", 1026, 1.0, 1.0},
        {1035, "radian per second", "angle", 1035, 1.0, 1.0},
        {1036, "unity per second", "scale", 1036, 1.0, 1.0},
        {1042, "metres per year", "length", 1026, 1.0, year},
        {1043, "arc-seconds per year", "angle", 1035, 4.84813681109536e-06, year},
        {1041, "parts per million per year", "scale", 1036, 1.0, 31556925445000.0},
        {1027, "millimetres per year", "length", 1026, 0.001, year},
        // Synthetic: no usable divisor, and a kind the reader does not know.
        {9990, "Test unit, zero divisor", "length", 9001, 5.0, 0.0},
        {9991, "Test parametric unit", "parametric", 9991, 1.0, 1.0},
    };
    for (const auto& r : rows) add_unit(b, r.code, r.name, r.type, r.target, r.factor_b, r.factor_c);
}

void add_ellipsoids_and_meridians(epsg_dataset_builder& b) {
    struct ell {
        i code;
        const char* name;
        double a;
        i unit;
        // Every row gives exactly one of the two and leaves the other null, so a reader has to
        // derive the missing one. For 7011, a / (a - b) = 6378249.2 / 21734.2, about 293.466.
        sql_value inverse_flattening, b;
    };
    // In 7035 both axes are equal, so a - b is 0 and the quotient for the inverse flattening does
    // not exist. The axis of 7990 is in feet: 20925646 * 0.3048 is about 6378136.9 metres.
    const ell rows[] = {
        {7030, "WGS 84", 6378137.0, 9001, 298.257223563, sql_null},
        {7019, "GRS 1980", 6378137.0, 9001, 298.257222101, sql_null},
        {7001, "Airy 1830", 6377563.396, 9001, 299.3249646, sql_null},
        {7004, "Bessel 1841", 6377397.155, 9001, 299.1528128, sql_null},
        {7022, "International 1924", 6378388.0, 9001, 297.0, sql_null},
        {7011, "Clarke 1880 (IGN)", 6378249.2, 9001, sql_null, 6356515.0},
        {7035, "Sphere", 6371000.0, 9001, sql_null, 6371000.0},
        // Synthetic: an axis in feet, a unit that is not in the unit table,
        // and two names that clean to the same key.
        {7990, "Test ellipsoid in feet", 20925646.0, 9002, 294.9786982, sql_null},
        {7991, "Test ellipsoid, unknown unit", 6378000.0, 9999, 300.0, sql_null},
        {7992, "Test-Ellipsoid", 6378100.0, 9001, 299.0, sql_null},
        {7993, "test ellipsoid", 6378200.0, 9001, 298.0, sql_null},
    };
    // Names are passed as std::string so that the column holds text, and i{1} makes the flag a
    // 64-bit integer where a bare 1 would be an int.
    for (const ell& r : rows) {
        b.add("epsg_ellipsoid", {{"ellipsoid_code", r.code},
                                 {"ellipsoid_name", std::string(r.name)},
                                 {"semi_major_axis", r.a},
                                 {"uom_code", r.unit},
                                 {"inv_flattening", r.inverse_flattening},
                                 {"semi_minor_axis", r.b},
                                 {"ellipsoid_shape", i{1}},
                                 {"deprecated", i{0}}});
    }
    struct pm {
        i code;
        const char* name;
        // Counted in the unit of the same row, east positive, and not always in degrees.
        double longitude;
        i unit;
    };
    // Lisbon is packed as degrees, minutes and seconds: -9.0754862 means 9 degrees 07' 54.862"
    // west, about -9.131906 degrees. Paris is in grads: 2.5969213 * 0.9 = 2.33722917 degrees. Row
    // 8990 carries those same digits but in grads, about 2.103506 degrees, so mixing up the units
    // makes it collide with Paris.
    const pm meridians[] = {
        {8901, "Greenwich", 0.0, 9102},
        {8902, "Lisbon", -9.0754862, 9110},
        {8903, "Paris", 2.5969213, 9105},
        {8904, "Bogota", -74.04513, 9110},
        {8990, "Test grad meridian", 2.33722917, 9105},
    };
    for (const pm& r : meridians) {
        b.add("epsg_primemeridian", {{"prime_meridian_code", r.code},
                                     {"prime_meridian_name", std::string(r.name)},
                                     {"greenwich_longitude", r.longitude},
                                     {"uom_code", r.unit},
                                     {"deprecated", i{0}}});
    }
}

// The codes in the ellipsoid and meridian columns refer to the rows of
// add_ellipsoids_and_meridians. A code changed there has to be changed here too.
void add_datums(epsg_dataset_builder& b) {
    struct datum {
        i code;
        const char* name;
        const char* type;
        sql_value ellipsoid, meridian;
    };
    // 6275 and 6807 share an ellipsoid and differ in the meridian, Greenwich against Paris; 6207
    // and 6803 do the same with Lisbon. The longitude rotations in add_operations depend on these
    // pairs. Vertical and engineering datums have neither an ellipsoid nor a meridian, hence the
    // nulls.
    const datum rows[] = {
        {6326, "World Geodetic System 1984 ensemble", "ensemble", i{7030}, i{8901}},
        {1309, "World Geodetic System 1984 (G2139)", "geodetic", i{7030}, i{8901}},
        {6258, "European Terrestrial Reference System 1989 ensemble", "ensemble", i{7019}, i{8901}},
        {6269, "North American Datum 1983", "geodetic", i{7019}, i{8901}},
        {6275, "Nouvelle Triangulation Francaise", "geodetic", i{7011}, i{8901}},
        {6807, "Nouvelle Triangulation Francaise (Paris)", "geodetic", i{7011}, i{8903}},
        {6207, "Lisbon 1937", "geodetic", i{7022}, i{8901}},
        {6803, "Lisbon 1937 (Lisbon)", "geodetic", i{7022}, i{8902}},
        {6230, "European Datum 1950", "geodetic", i{7022}, i{8901}},
        {5100, "Mean Sea Level", "vertical", sql_null, sql_null},
        {5215, "European Vertical Reference Frame 2007", "vertical", sql_null, sql_null},
        {9315, "Seabed surface", "engineering", sql_null, sql_null},
    };
    for (const datum& r : rows) {
        b.add("epsg_datum", {{"datum_code", r.code},
                             {"datum_name", std::string(r.name)},
                             {"datum_type", std::string(r.type)},
                             {"ellipsoid_code", r.ellipsoid},
                             {"prime_meridian_code", r.meridian},
                             {"deprecated", i{0}}});
    }
    // The ensemble 6326 gets a record of its own with an accuracy and one member, the datum 1309.
    // 6258 is marked as an ensemble by its type alone.
    b.add("epsg_datumensemble", {{"datum_ensemble_code", i{6326}}, {"ensemble_accuracy", 2.0}, {"deprecated", i{0}}});
    b.add("epsg_datumensemblemember", {{"datum_ensemble_code", i{6326}}, {"datum_code", i{1309}}, {"datum_sequence", i{1}}});
}

// The CRS rows pick these by code: 6422 and 6423 for geographic 2D and 3D, 6500 for geocentric,
// 4400 for projected and 6499 for vertical ones. The dimension has to agree with the number of
// axes in the name.
void add_coordinate_systems(epsg_dataset_builder& b) {
    struct cs {
        i code;
        const char* name;
        const char* type;
        i dimension;
    };
    const cs rows[] = {
        {6422, "Ellipsoidal 2D CS. Axes: latitude, longitude. Orientations: north, east. UoM: degree", "ellipsoidal", 2},
        {6423,
         "Ellipsoidal 3D CS. Axes: latitude, longitude, ellipsoidal height. Orientations: north, east, up. UoM: "
         "degree, degree, metre",
         "ellipsoidal", 3},
        {6500, "Earth centred, earth fixed, righthanded 3D coordinate system, consisting of 3 orthogonal axes",
         "Cartesian", 3},
        {4400, "Cartesian 2D CS. Axes: easting, northing (E,N). Orientations: east, north. UoM: m.", "Cartesian", 2},
        {6499, "Vertical CS. Axis: height (H). Orientation: up. UoM: m.", "vertical", 1},
    };
    for (const cs& r : rows) {
        b.add("epsg_coordinatesystem", {{"coord_sys_code", r.code},
                                        {"coord_sys_name", std::string(r.name)},
                                        {"coord_sys_type", std::string(r.type)},
                                        {"dimension", r.dimension},
                                        {"deprecated", i{0}}});
    }
}

void add_crs(epsg_dataset_builder& b) {
    struct crs {
        i code;
        const char* name;
        i extent;
        const char* kind;
        // 0 stands for no coordinate system and is written to the table as null. Only the compound
        // CRS 9705 uses it.
        i cs;
        // Which links are filled depends on the kind. A projected CRS has a base and a conversion
        // but no datum of its own: 32631 reaches datum 6326 through its base 4326. A compound CRS
        // has only its horizontal and vertical parts.
        sql_value datum, base, conversion, horizontal, vertical;
        i deprecated;
    };
    const sql_value n = sql_null;
    // Rows go into the table in this order, and one case depends on it: 4328 stands before 4978,
    // both being geocentric CRSs on datum 6326. The three WGS 84 records form a chain of bases,
    // from 4979 to 4978 to 4326, and share a name, so the kind is needed to tell them apart.
    const crs rows[] = {
        {4326, "WGS 84", 1262, "geographic 2D", 6422, i{6326}, n, n, n, n, 0},
        {4979, "WGS 84", 1262, "geographic 3D", 6423, i{6326}, i{4978}, n, n, n, 0},
        // The old geocentric record, deprecated, before its successor.
        {4328, "WGS 84 (geocentric)", 1262, "geocentric", 6500, i{6326}, n, n, n, n, 1},
        {4978, "WGS 84", 1262, "geocentric", 6500, i{6326}, i{4326}, n, n, n, 0},
        {4258, "ETRS89", 1298, "geographic 2D", 6422, i{6258}, n, n, n, n, 0},
        {4269, "NAD83", 1350, "geographic 2D", 6422, i{6269}, n, n, n, n, 0},
        {4275, "NTF", 3694, "geographic 2D", 6422, i{6275}, n, n, n, n, 0},
        {4807, "NTF (Paris)", 3694, "geographic 2D", 6422, i{6807}, n, n, n, n, 0},
        {4207, "Lisbon", 1294, "geographic 2D", 6422, i{6207}, n, n, n, n, 0},
        {4803, "Lisbon (Lisbon)", 1294, "geographic 2D", 6422, i{6803}, n, n, n, n, 0},
        {4230, "ED50", 1296, "geographic 2D", 6422, i{6230}, n, n, n, n, 0},
        {32631, "WGS 84 / UTM zone 31N", 2060, "projected", 4400, n, i{4326}, i{16031}, n, n, 0},
        {25832, "ETRS89 / UTM zone 32N", 2862, "projected", 4400, n, i{4258}, i{16032}, n, n, 0},
        {3395, "WGS 84 / World Mercator", 3391, "projected", 4400, n, i{4326}, i{19883}, n, n, 0},
        // A code above 32767, deprecated.
        {900913, "Google Maps Global Mercator", 3544, "projected", 4400, n, i{4326}, i{3856}, n, n, 1},
        {5714, "MSL height", 1262, "vertical", 6499, i{5100}, n, n, n, n, 0},
        {5621, "EVRF2007 height", 3594, "vertical", 6499, i{5215}, n, n, n, n, 0},
        {9705, "WGS 84 + MSL height", 1262, "compound", 0, n, n, n, i{4326}, i{5714}, 0},
    };
    for (const crs& r : rows) {
        // The table's column names are spelled out here once; show_crs is 1 throughout, also for
        // the deprecated rows.
        b.add("epsg_coordinatereferencesystem", {{"coord_ref_sys_code", r.code},
                                                 {"coord_ref_sys_name", std::string(r.name)},
                                                 {"area_of_use_code", r.extent},
                                                 {"coord_ref_sys_kind", std::string(r.kind)},
                                                 {"coord_sys_code", r.cs == 0 ? n : sql_value(r.cs)},
                                                 {"datum_code", r.datum},
                                                 {"base_crs_code", r.base},
                                                 {"projection_conv_code", r.conversion},
                                                 {"cmpd_horizcrs_code", r.horizontal},
                                                 {"cmpd_vertcrs_code", r.vertical},
                                                 {"show_crs", i{1}},
                                                 {"deprecated", r.deprecated}});
    }
}

void add_extents_and_usages(epsg_dataset_builder& b) {
    struct extent {
        i code;
        const char* name;
        // Degrees, in the order south, north, west, east. West may be greater than east: 1350 runs
        // from 167.65 across the 180 degree meridian to -40.73, a width of 360 - 167.65 - 40.73 =
        // 151.62 degrees.
        double south, north, west, east;
    };
    // The bytes C2 B0 are the degree sign in UTF-8. Where an E follows, the literal is split,
    // because E is a hexadecimal digit and would be read as part of the escape. S and N are not,
    // so those names need no split.
    const extent extents[] = {
        {1262, "World", -90.0, 90.0, -180.0, 180.0},
        {1298, "Europe - ETRF by country", 32.88, 84.73, -16.1, 40.18},
        {1350, "North America - NAD83", 14.92, 86.45, 167.65, -40.73},
        {3694, "France - mainland onshore", 42.33, 51.14, -4.87, 8.23},
        {1294, "Portugal - mainland - onshore", 36.95, 42.16, -9.56, -6.19},
        {1296, "Europe - ED50 by country", 25.71, 84.73, -16.1, 48.61},
        {2060, "World - N hemisphere - 0\xC2\xB0" "E to 6\xC2\xB0" "E - by country", 0.0, 84.0, 0.0, 6.0},
        {2862, "Europe between 6\xC2\xB0" "E and 12\xC2\xB0" "E", 38.76, 84.33, 6.0, 12.0},
        {3544, "World between 85.06\xC2\xB0S and 85.06\xC2\xB0N", -85.06, 85.06, -180.0, 180.0},
        {3594, "Europe - EVRF2007", 35.95, 71.21, -9.56, 31.59},
        {3391, "World between 80\xC2\xB0S and 84\xC2\xB0N", -80.0, 84.0, -180.0, 180.0},
        {2420, "Europe - west (DMA ED50 mean)", 34.88, 71.21, -9.56, 31.59},
    };
    // add_extent takes west and east first, while the rows start with south and north. Passing the
    // fields in row order would compile and swap the axes unnoticed.
    for (const extent& e : extents) add_extent(b, e.code, e.name, e.west, e.east, e.south, e.north);
    // The three scopes are the ones the usages below refer to.
    b.add("epsg_scope", {{"scope_code", i{1024}}, {"scope", std::string("Not known.")}, {"deprecated", i{0}}});
    b.add("epsg_scope", {{"scope_code", i{1027}}, {"scope", std::string("Geodesy.")}, {"deprecated", i{0}}});
    b.add("epsg_scope",
          {{"scope_code", i{1136}}, {"scope", std::string("Oil and gas exploration and production.")}, {"deprecated", i{0}}});
    // A usage ties an object to an extent and a scope. The table name is part of the reference
    // because a code is unique only within its table: 1024 is both a scope and an operation method
    // in this fixture.
    struct usage {
        i code;
        const char* table;
        i object, extent, scope;
    };
    // Not every CRS has a usage: 4258, for one, states its extent only in the area_of_use_code of
    // its own row. Transformation 1311 has two, with the extents 1296 and 2420, so a lookup by
    // operation must cope with more than one row.
    const usage usages[] = {
        {2001, "epsg_coordinatereferencesystem", 4326, 1262, 1027},
        {2002, "epsg_coordinatereferencesystem", 32631, 2060, 1024},
        {2003, "epsg_coordinatereferencesystem", 4275, 3694, 1027},
        {2004, "epsg_coordinatereferencesystem", 5714, 1262, 1024},
        {2005, "epsg_coordinatereferencesystem", 3395, 3391, 1024},
        {2006, "epsg_datum", 6326, 1262, 1027},
        {2010, "epsg_coordoperation", 16031, 2060, 1024},
        {2011, "epsg_coordoperation", 16032, 2862, 1024},
        {2012, "epsg_coordoperation", 3856, 3544, 1024},
        {2019, "epsg_coordoperation", 19883, 3391, 1024},
        {2013, "epsg_coordoperation", 1193, 3694, 1027},
        // One transformation, two usages.
        {2014, "epsg_coordoperation", 1311, 1296, 1136},
        {2015, "epsg_coordoperation", 1311, 2420, 1027},
        {2016, "epsg_coordoperation", 1467, 3694, 1027},
        {2017, "epsg_coordoperation", 1763, 3694, 1027},
        {2018, "epsg_coordoperation", 1756, 1294, 1027},
    };
    for (const usage& u : usages) add_usage(b, u.code, u.table, u.object, u.extent, u.scope);
}

// Adds the operations and then the methods, parameters and parameter values they are made of. The
// four tables are tied together by codes only, so a new operation needs matching rows in several
// of the lists below.
void add_operations(epsg_dataset_builder& b) {
    struct op {
        i code;
        const char* name;
        const char* type;
        sql_value source, target;
        // Null and 0.0 differ: the conversions have no accuracy at all, while the longitude
        // rotations state an accuracy of 0.
        sql_value version, accuracy;
        i method;
    };
    const sql_value n = sql_null;
    // Conversions have no source and target, as the projected CRS that uses one supplies its base.
    // 1467 and 1763 agree in everything but code and name, so a search by CRS pair finds both and
    // needs a rule to choose.
    const op ops[] = {
        {16031, "UTM zone 31N", "conversion", n, n, n, n, 9807},
        {16032, "UTM zone 32N", "conversion", n, n, n, n, 9807},
        {3856, "Popular Visualisation Pseudo-Mercator", "conversion", n, n, n, n, 1024},
        {19883, "World Mercator", "conversion", n, n, n, n, 9804},
        {1193, "NTF to WGS 84 (1)", "transformation", i{4275}, i{4326}, std::string("IGN-Fra"), 2.0, 9603},
        {1311, "ED50 to WGS 84 (18)", "transformation", i{4230}, i{4326}, std::string("UKOOA-CO"), 1.0, 9606},
        // The rotation twins: two records of the same pair.
        {1467, "NTF (Paris) to NTF (Greenwich) (1)", "transformation", i{4807}, i{4275}, std::string("IGN-Fra"), 0.0,
         9601},
        {1763, "NTF (Paris) to NTF (1)", "transformation", i{4807}, i{4275}, std::string("IGN-Fra"), 0.0, 9601},
        {1756, "Lisbon (Lisbon) to Lisbon (1)", "transformation", i{4803}, i{4207}, std::string("IGP-Prt"), 0.0, 9601},
    };
    for (const op& o : ops) {
        b.add("epsg_coordoperation", {{"coord_op_code", o.code},
                                      {"coord_op_name", std::string(o.name)},
                                      {"coord_op_type", std::string(o.type)},
                                      {"source_crs_code", o.source},
                                      {"target_crs_code", o.target},
                                      {"coord_tfm_version", o.version},
                                      {"coord_op_variant", i{1}},
                                      {"coord_op_accuracy", o.accuracy},
                                      {"coord_op_method_code", o.method},
                                      {"show_operation", i{1}},
                                      {"deprecated", i{0}}});
    }
    struct method {
        i code;
        const char* name;
        i reverse;
    };
    // 9607 and 9615 are not used by an operation in this fixture; they are there for lookups of
    // the method itself.
    const method methods[] = {
        {9807, "Transverse Mercator", 1},
        {1024, "Popular Visualisation Pseudo Mercator", 1},
        {9804, "Mercator (variant A)", 1},
        {9601, "Longitude rotation", 1},
        {9603, "Geocentric translations (geog2D domain)", 1},
        {9606, "Position Vector transformation (geog2D domain)", 1},
        {9607, "Coordinate Frame rotation (geog2D domain)", 1},
        {9615, "NTv2", 1},
    };
    for (const auto& m : methods) add_method(b, m.code, m.name, m.reverse);
    struct param {
        i code;
        const char* name;
    };
    // 8656 and 1047 appear without a value row, so the names of parameters can be looked up even
    // where no operation uses them.
    const param params[] = {
        {8801, "Latitude of natural origin"}, {8802, "Longitude of natural origin"},
        {8805, "Scale factor at natural origin"}, {8806, "False easting"}, {8807, "False northing"},
        {8602, "Longitude offset"}, {8605, "X-axis translation"}, {8606, "Y-axis translation"},
        {8607, "Z-axis translation"}, {8608, "X-axis rotation"}, {8609, "Y-axis rotation"},
        {8610, "Z-axis rotation"}, {8611, "Scale difference"}, {8656, "Latitude and longitude difference file"},
        {1047, "Rate of change of X-axis translation"},
    };
    for (const param& p : params) {
        b.add("epsg_coordoperationparam",
              {{"parameter_code", p.code}, {"parameter_name", std::string(p.name)}, {"deprecated", i{0}}});
    }
    // The method is repeated beside the operation and must be the same as in the operation's own
    // row, such as 9807 for 16031.
    struct value {
        i op, method, parameter;
        // Counted in the unit of the row: for 1311 the Z rotation of -0.156 arc-seconds is about
        // -7.563e-07 radians, and the scale difference of 1.2 parts per million is 0.0000012.
        double v;
        i unit;
    };
    // The rotation offsets repeat the longitudes of the meridian table, 2.5969213 grads for Paris
    // and -9.0754862 in packed form for Lisbon, and have to be changed together with them.
    // Operation 3856 has a method but no values here.
    const value values[] = {
        {16031, 9807, 8801, 0.0, 9102},       {16031, 9807, 8802, 3.0, 9102},
        {16031, 9807, 8805, 0.9996, 9201},    {16031, 9807, 8806, 500000.0, 9001},
        {16031, 9807, 8807, 0.0, 9001},       {16032, 9807, 8801, 0.0, 9102},
        {16032, 9807, 8802, 9.0, 9102},       {16032, 9807, 8805, 0.9996, 9201},
        {16032, 9807, 8806, 500000.0, 9001},  {16032, 9807, 8807, 0.0, 9001},
        {1193, 9603, 8605, -168.0, 9001},     {1193, 9603, 8606, -60.0, 9001},
        {1193, 9603, 8607, 320.0, 9001},      {1311, 9606, 8605, -89.5, 9001},
        {1311, 9606, 8606, -93.8, 9001},      {1311, 9606, 8607, -123.1, 9001},
        {1311, 9606, 8608, 0.0, 9104},        {1311, 9606, 8609, 0.0, 9104},
        {1311, 9606, 8610, -0.156, 9104},     {1311, 9606, 8611, 1.2, 9202},
        {1467, 9601, 8602, 2.5969213, 9105},  {1763, 9601, 8602, 2.5969213, 9105},
        {1756, 9601, 8602, -9.0754862, 9110},
        {19883, 9804, 8801, 0.0, 9102},       {19883, 9804, 8802, 0.0, 9102},
        {19883, 9804, 8805, 1.0, 9201},       {19883, 9804, 8806, 0.0, 9001},
        {19883, 9804, 8807, 0.0, 9001},
    };
    for (const value& v : values) {
        b.add("epsg_coordoperationparamvalue", {{"coord_op_code", v.op},
                                                {"coord_op_method_code", v.method},
                                                {"parameter_code", v.parameter},
                                                {"parameter_value", v.v},
                                                {"uom_code", v.unit}});
    }
}

}  // namespace

// The builder is made anew on every call, so a test can add rows of its own to the result without
// changing what another test gets. The helpers all write to this one builder, and their rows refer
// to each other across the tables.
epsg_dataset_builder epsg_fixture() {
    epsg_dataset_builder b;
    add_units(b);
    add_ellipsoids_and_meridians(b);
    add_datums(b);
    add_coordinate_systems(b);
    add_crs(b);
    add_extents_and_usages(b);
    add_operations(b);
    // Two versions are listed, so a reader that reports the dataset's version has to choose. The
    // second row is the later one by code, date and number.
    b.add("epsg_versionhistory", {{"version_history_code", i{1201}},
                                  {"version_date", std::string("2022-06-07")},
                                  {"version_number", std::string("10.066")}});
    b.add("epsg_versionhistory", {{"version_history_code", i{1210}},
                                  {"version_date", std::string("2022-08-31")},
                                  {"version_number", std::string("10.076")}});
    return b;
}

}  // namespace Orv::geo2::test
