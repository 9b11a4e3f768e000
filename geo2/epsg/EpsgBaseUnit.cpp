/*
 * Finds the angular unit in which a coordinate system is written, and restates a conversion's
 * angles in it. geographic_unit yields the unit code that conversion_parameters_in takes as its
 * target. Angles arrive in degrees from the reader's own query, and a second query tells which
 * unit each was stored in.
 */
#include "geo2/epsg/EpsgBaseUnit.h"

#include <sqlite3.h>

#include <string>

#include "geo2/epsg/EpsgStatement.h"

namespace Orv::geo2::epsg_detail {
namespace {

// The factor of an angular unit with one; 0 for a sexagesimal one (the
// dataset gives it none) or an unknown code.
double angle_factor(const epsg_database& reader, epsg_code code) {
    unit_of_measure unit(1.0, 0);
    // A factor of exactly 1.0 counts as no factor, so 0 means "cannot convert with this".
    if (!reader.get_unit(code, unit) || unit.type() != 2 || unit.factor() == 1.0) return 0.0;
    return unit.factor();
}

}  // namespace

epsg_code geographic_unit(epsg_database& reader, epsg_code cs) {
    epsg_code unit = 0;
    std::string ignored;
    reader.axes_wkt(reader.coordinate_system_name(cs), unit, ignored);
    // Radians have the factor 1 too, and one.
    if (unit == 0 || (unit != 9101 && angle_factor(reader, unit) == 0.0)) return 9102;
    return unit;
}

projection_parameter_map conversion_parameters_in(epsg_database& reader, epsg_code conversion,
                                                  epsg_code angular_unit) {
    projection_parameter_map parameters = reader.conversion_parameters(conversion);
    const double degree = angle_factor(reader, 9102);
    const double target = angle_factor(reader, angular_unit);
    if (angular_unit == 9102 || degree == 0.0 || target == 0.0) return parameters;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(reader.handle(),
                           "SELECT parameter_code,parameter_value,uom_code FROM epsg_coordoperationparamvalue "
                           "WHERE coord_op_code=?;",
                           -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return parameters;
    }
    const statement_scope scope{statement};
    sqlite3_bind_int64(statement, 1, conversion);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        // The rows carry parameter codes while the map is keyed by WKT name; a row without an
        // entry in the map is passed over.
        const auto found = parameters.find(wkt_parameter_name_of_code(column_code(statement, 0)));
        if (found == parameters.end()) continue;
        const epsg_code unit = column_code(statement, 2);
        // Taking the stored number avoids the rounding of a trip through degrees. Otherwise the
        // ratio of the factors converts: 45 degrees become 50 grads. Lengths and scales have no
        // angular factor and stay unchanged.
        if (unit == angular_unit) {
            found->second = sqlite3_column_double(statement, 1);
        } else if (unit == 9110 || unit == 9121 || angle_factor(reader, unit) != 0.0) {
            // Read in degrees by the conversion's query.
            found->second = found->second * degree / target;
        }
    }
    return parameters;
}

}  // namespace Orv::geo2::epsg_detail
