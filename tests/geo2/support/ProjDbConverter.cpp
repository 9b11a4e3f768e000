// PROJ's proj.db in the test schema: the EPSG authority only, codes as
// integers, and what proj.db does not hold derived from what it does.

#include <sqlite3.h>

#include <cstdio>

#include "tests/geo2/support/EpsgTestDataset.h"

namespace Orv::geo2::test {
namespace {

// proj.db writes a unit's factor to the base unit; the dataset splits it in
// factor_b / factor_c (1) and links each unit to its base unit: for rates
// (" per year", " per second") the base rate unit of the kind.
constexpr const char* units_sql = R"(
INSERT INTO epsg_unitofmeasure (uom_code, unit_of_meas_name, unit_of_meas_type, target_uom_code, factor_b, factor_c, deprecated)
SELECT CAST(code AS INTEGER), name, type,
  CASE WHEN name LIKE '% per year' OR name LIKE '% per second'
       THEN CASE type WHEN 'length' THEN 1026 WHEN 'angle' THEN 1035 WHEN 'scale' THEN 1036 ELSE CAST(code AS INTEGER) END
       ELSE CASE type WHEN 'length' THEN 9001 WHEN 'angle' THEN 9101 WHEN 'scale' THEN 9201 WHEN 'time' THEN 1040 ELSE CAST(code AS INTEGER) END
  END,
  conv_factor, CASE WHEN conv_factor IS NULL THEN NULL ELSE 1.0 END, deprecated
FROM p.unit_of_measure WHERE auth_name = 'EPSG';)";

// The tables of plain objects and the links between them, each copied under its integer code. A
// datum with an ensemble accuracy is written twice under the same code: in epsg_datum with the
// type 'ensemble', and in epsg_datumensemble with the accuracy. Members are kept only when both
// ends of the link are EPSG. Usages name the dataset's tables, so the four CRS tables become one
// name, the two datum tables another, and what remains counts as an operation; their code is the
// rowid of p.usage.
constexpr const char* objects_sql = R"(
INSERT INTO epsg_ellipsoid (ellipsoid_code, ellipsoid_name, semi_major_axis, uom_code, inv_flattening, semi_minor_axis, ellipsoid_shape, deprecated)
SELECT CAST(code AS INTEGER), name, semi_major_axis, CAST(uom_code AS INTEGER), inv_flattening, semi_minor_axis, 1, deprecated
FROM p.ellipsoid WHERE auth_name = 'EPSG';

INSERT INTO epsg_primemeridian (prime_meridian_code, prime_meridian_name, greenwich_longitude, uom_code, deprecated)
SELECT CAST(code AS INTEGER), name, longitude, CAST(uom_code AS INTEGER), deprecated
FROM p.prime_meridian WHERE auth_name = 'EPSG';

INSERT INTO epsg_datum (datum_code, datum_name, datum_type, ellipsoid_code, prime_meridian_code, publication_date, frame_reference_epoch, deprecated)
SELECT CAST(code AS INTEGER), name, CASE WHEN ensemble_accuracy IS NULL THEN 'geodetic' ELSE 'ensemble' END,
  CAST(ellipsoid_code AS INTEGER), CAST(prime_meridian_code AS INTEGER), publication_date, frame_reference_epoch, deprecated
FROM p.geodetic_datum WHERE auth_name = 'EPSG';
INSERT INTO epsg_datum (datum_code, datum_name, datum_type, publication_date, frame_reference_epoch, deprecated)
SELECT CAST(code AS INTEGER), name, CASE WHEN ensemble_accuracy IS NULL THEN 'vertical' ELSE 'ensemble' END,
  publication_date, frame_reference_epoch, deprecated
FROM p.vertical_datum WHERE auth_name = 'EPSG';

INSERT INTO epsg_datumensemble (datum_ensemble_code, ensemble_accuracy, deprecated)
SELECT CAST(code AS INTEGER), ensemble_accuracy, deprecated FROM p.geodetic_datum WHERE auth_name = 'EPSG' AND ensemble_accuracy IS NOT NULL
UNION ALL
SELECT CAST(code AS INTEGER), ensemble_accuracy, deprecated FROM p.vertical_datum WHERE auth_name = 'EPSG' AND ensemble_accuracy IS NOT NULL;
INSERT INTO epsg_datumensemblemember (datum_ensemble_code, datum_code, datum_sequence)
SELECT CAST(ensemble_code AS INTEGER), CAST(member_code AS INTEGER), sequence FROM p.geodetic_datum_ensemble_member
WHERE ensemble_auth_name = 'EPSG' AND member_auth_name = 'EPSG'
UNION ALL
SELECT CAST(ensemble_code AS INTEGER), CAST(member_code AS INTEGER), sequence FROM p.vertical_datum_ensemble_member
WHERE ensemble_auth_name = 'EPSG' AND member_auth_name = 'EPSG';

INSERT INTO epsg_extent (extent_code, extent_name, extent_description, bbox_south_bound_lat, bbox_north_bound_lat, bbox_west_bound_lon, bbox_east_bound_lon, deprecated)
SELECT CAST(code AS INTEGER), name, description, south_lat, north_lat, west_lon, east_lon, deprecated
FROM p.extent WHERE auth_name = 'EPSG';
INSERT INTO epsg_scope (scope_code, scope, deprecated)
SELECT CAST(code AS INTEGER), scope, deprecated FROM p.scope WHERE auth_name = 'EPSG';

INSERT INTO epsg_usage (usage_code, object_table_name, object_code, extent_code, scope_code)
SELECT rowid,
  CASE WHEN object_table_name IN ('geodetic_crs', 'projected_crs', 'vertical_crs', 'compound_crs') THEN 'epsg_coordinatereferencesystem'
       WHEN object_table_name IN ('geodetic_datum', 'vertical_datum') THEN 'epsg_datum'
       ELSE 'epsg_coordoperation' END,
  CAST(object_code AS INTEGER), CAST(extent_code AS INTEGER), CAST(scope_code AS INTEGER)
FROM p.usage WHERE object_auth_name = 'EPSG' AND extent_auth_name = 'EPSG';
)";

// Coordinate-system names in the dataset's form, from the axis table:
// "<Type> <n>D CS. Axes: a, b. Orientations: x, y. UoM: u."
constexpr const char* coordinate_systems_sql = R"(
INSERT INTO epsg_coordinatesystem (coord_sys_code, coord_sys_name, coord_sys_type, dimension, deprecated)
SELECT CAST(cs.code AS INTEGER),
  CASE cs.type WHEN 'ellipsoidal' THEN 'Ellipsoidal' WHEN 'vertical' THEN 'Vertical' ELSE cs.type END
    || CASE WHEN cs.dimension > 1 THEN ' ' || cs.dimension || 'D' ELSE '' END || ' CS. '
    || CASE WHEN cs.dimension > 1 THEN 'Axes: ' ELSE 'Axis: ' END
    || (SELECT group_concat(n, ', ') FROM (SELECT lower(replace(a.name, 'Geodetic ', '')) AS n FROM p.axis a
        WHERE a.coordinate_system_auth_name = cs.auth_name AND a.coordinate_system_code = cs.code ORDER BY a.coordinate_system_order))
    || '. ' || CASE WHEN cs.dimension > 1 THEN 'Orientations: ' ELSE 'Orientation: ' END
    || (SELECT group_concat(o, ', ') FROM (SELECT a.orientation AS o FROM p.axis a
        WHERE a.coordinate_system_auth_name = cs.auth_name AND a.coordinate_system_code = cs.code ORDER BY a.coordinate_system_order))
    || '. UoM: ' || coalesce((SELECT u.name FROM p.axis a JOIN p.unit_of_measure u ON u.auth_name = a.uom_auth_name AND u.code = a.uom_code
        WHERE a.coordinate_system_auth_name = cs.auth_name AND a.coordinate_system_code = cs.code ORDER BY a.coordinate_system_order LIMIT 1), '') || '.',
  cs.type, cs.dimension, 0
FROM p.coordinate_system cs WHERE cs.auth_name = 'EPSG';
)";

// CRSs in the dataset's column order. As the dataset links them, a
// geographic 2D CRS is based on the geographic 3D CRS of its datum and that
// on the geocentric CRS (each the lowest non-deprecated code of its kind).
// A deprecated CRS is based on none: WGS 84 (3D) on 4978 beside 4979 would
// leave the geocentric CRS no single geographic 3D CRS.
constexpr const char* crs_sql = R"(
INSERT INTO epsg_coordinatereferencesystem (coord_ref_sys_code, coord_ref_sys_name, area_of_use_code, coord_ref_sys_kind, coord_sys_code, datum_code, base_crs_code, projection_conv_code, cmpd_horizcrs_code, cmpd_vertcrs_code, show_crs, deprecated)
SELECT CAST(g.code AS INTEGER), g.name,
  (SELECT CAST(u.extent_code AS INTEGER) FROM p.usage u WHERE u.object_table_name = 'geodetic_crs' AND u.object_auth_name = 'EPSG' AND u.object_code = g.code LIMIT 1),
  g.type, CAST(g.coordinate_system_code AS INTEGER), CAST(g.datum_code AS INTEGER),
  CASE WHEN g.type = 'geocentric' OR g.deprecated = 1 THEN NULL ELSE
    (SELECT MIN(CAST(b.code AS INTEGER)) FROM p.geodetic_crs b WHERE b.auth_name = 'EPSG'
     AND b.type = CASE g.type WHEN 'geographic 2D' THEN 'geographic 3D' ELSE 'geocentric' END
     AND b.datum_auth_name = g.datum_auth_name AND b.datum_code = g.datum_code AND b.deprecated = 0) END,
  NULL, NULL, NULL, 1, g.deprecated
FROM p.geodetic_crs g WHERE g.auth_name = 'EPSG';
INSERT INTO epsg_coordinatereferencesystem (coord_ref_sys_code, coord_ref_sys_name, area_of_use_code, coord_ref_sys_kind, coord_sys_code, datum_code, base_crs_code, projection_conv_code, cmpd_horizcrs_code, cmpd_vertcrs_code, show_crs, deprecated)
SELECT CAST(c.code AS INTEGER), c.name,
  (SELECT CAST(u.extent_code AS INTEGER) FROM p.usage u WHERE u.object_table_name = 'projected_crs' AND u.object_auth_name = 'EPSG' AND u.object_code = c.code LIMIT 1),
  'projected', CAST(c.coordinate_system_code AS INTEGER), NULL, CAST(c.geodetic_crs_code AS INTEGER), CAST(c.conversion_code AS INTEGER),
  NULL, NULL, 1, c.deprecated
FROM p.projected_crs c WHERE c.auth_name = 'EPSG' AND c.geodetic_crs_auth_name = 'EPSG';
INSERT INTO epsg_coordinatereferencesystem (coord_ref_sys_code, coord_ref_sys_name, area_of_use_code, coord_ref_sys_kind, coord_sys_code, datum_code, base_crs_code, projection_conv_code, cmpd_horizcrs_code, cmpd_vertcrs_code, show_crs, deprecated)
SELECT CAST(v.code AS INTEGER), v.name,
  (SELECT CAST(u.extent_code AS INTEGER) FROM p.usage u WHERE u.object_table_name = 'vertical_crs' AND u.object_auth_name = 'EPSG' AND u.object_code = v.code LIMIT 1),
  'vertical', CAST(v.coordinate_system_code AS INTEGER), CAST(v.datum_code AS INTEGER), NULL, NULL, NULL, NULL, 1, v.deprecated
FROM p.vertical_crs v WHERE v.auth_name = 'EPSG';
INSERT INTO epsg_coordinatereferencesystem (coord_ref_sys_code, coord_ref_sys_name, area_of_use_code, coord_ref_sys_kind, coord_sys_code, datum_code, base_crs_code, projection_conv_code, cmpd_horizcrs_code, cmpd_vertcrs_code, show_crs, deprecated)
SELECT CAST(k.code AS INTEGER), k.name,
  (SELECT CAST(u.extent_code AS INTEGER) FROM p.usage u WHERE u.object_table_name = 'compound_crs' AND u.object_auth_name = 'EPSG' AND u.object_code = k.code LIMIT 1),
  'compound', NULL, NULL, NULL, NULL, CAST(k.horiz_crs_code AS INTEGER), CAST(k.vertical_crs_code AS INTEGER), 1, k.deprecated
FROM p.compound_crs k WHERE k.auth_name = 'EPSG';
)";

// Operations of four source tables go into one, told apart by coord_op_type; conversions get no
// source or target CRS. The second insert of methods has to follow the first, because its NOT IN
// looks at the codes already there. A method used by forty grid transformations appears forty
// times in the inner SELECT, and GROUP BY with MIN(name) makes one row of it.
constexpr const char* operations_sql = R"(
INSERT INTO epsg_coordoperation (coord_op_code, coord_op_name, coord_op_type, coord_op_method_code, show_operation, deprecated)
SELECT CAST(code AS INTEGER), name, 'conversion', CAST(method_code AS INTEGER), 1, deprecated
FROM p.conversion_table WHERE auth_name = 'EPSG' AND method_auth_name = 'EPSG';
INSERT INTO epsg_coordoperation (coord_op_code, coord_op_name, coord_op_type, source_crs_code, target_crs_code, coord_tfm_version, coord_op_accuracy, coord_op_method_code, show_operation, deprecated)
SELECT CAST(code AS INTEGER), name, 'transformation', CAST(source_crs_code AS INTEGER), CAST(target_crs_code AS INTEGER), operation_version, accuracy, CAST(method_code AS INTEGER), 1, deprecated
FROM p.helmert_transformation_table WHERE auth_name = 'EPSG' AND method_auth_name = 'EPSG';
INSERT INTO epsg_coordoperation (coord_op_code, coord_op_name, coord_op_type, source_crs_code, target_crs_code, coord_tfm_version, coord_op_accuracy, coord_op_method_code, show_operation, deprecated)
SELECT CAST(code AS INTEGER), name, 'transformation', CAST(source_crs_code AS INTEGER), CAST(target_crs_code AS INTEGER), operation_version, accuracy, CAST(method_code AS INTEGER), 1, deprecated
FROM p.grid_transformation WHERE auth_name = 'EPSG' AND method_auth_name = 'EPSG';
INSERT INTO epsg_coordoperation (coord_op_code, coord_op_name, coord_op_type, source_crs_code, target_crs_code, coord_tfm_version, coord_op_accuracy, coord_op_method_code, show_operation, deprecated)
SELECT CAST(code AS INTEGER), name, 'transformation', CAST(source_crs_code AS INTEGER), CAST(target_crs_code AS INTEGER), operation_version, accuracy, CAST(method_code AS INTEGER), 1, deprecated
FROM p.other_transformation WHERE auth_name = 'EPSG' AND method_auth_name = 'EPSG';

INSERT INTO epsg_coordoperationmethod (coord_op_method_code, coord_op_method_name, deprecated)
SELECT CAST(code AS INTEGER), name, 0 FROM p.coordinate_operation_method WHERE auth_name = 'EPSG';
-- proj.db keeps most method names apart from that table: the conversion
-- methods in a table of their own, some others with their operations.
INSERT INTO epsg_coordoperationmethod (coord_op_method_code, coord_op_method_name, deprecated)
SELECT CAST(code AS INTEGER), MIN(name), 0 FROM (
  SELECT code, name FROM p.conversion_method WHERE auth_name = 'EPSG'
  UNION ALL SELECT method_code, method_name FROM p.grid_transformation WHERE method_auth_name = 'EPSG'
  UNION ALL SELECT method_code, method_name FROM p.other_transformation WHERE method_auth_name = 'EPSG')
WHERE CAST(code AS INTEGER) NOT IN (SELECT coord_op_method_code FROM epsg_coordoperationmethod)
GROUP BY CAST(code AS INTEGER);
)";

// One row with code 1. The leading v goes, so that a value 'v11.0' is stored as '11.0'. Without an
// EPSG.VERSION row nothing is inserted; without EPSG.DATE only the date is NULL.
constexpr const char* version_sql = R"(
INSERT INTO epsg_versionhistory (version_history_code, version_date, version_number)
SELECT 1, (SELECT value FROM p.metadata WHERE key = 'EPSG.DATE'), ltrim(value, 'v') FROM p.metadata WHERE key = 'EPSG.VERSION';
)";

// The dataset's tables are keyed by their codes: the copy gets the same
// look-up paths, so that a query by code searches instead of scanning.
constexpr const char* key_indexes_sql = R"(
CREATE INDEX epsg_uom_key ON epsg_unitofmeasure (uom_code);
CREATE INDEX epsg_ellipsoid_key ON epsg_ellipsoid (ellipsoid_code);
CREATE INDEX epsg_primemeridian_key ON epsg_primemeridian (prime_meridian_code);
CREATE INDEX epsg_datum_key ON epsg_datum (datum_code);
CREATE INDEX epsg_ensemble_member_key ON epsg_datumensemblemember (datum_ensemble_code, datum_code);
CREATE INDEX epsg_scope_key ON epsg_scope (scope_code);
CREATE INDEX epsg_extent_key ON epsg_extent (extent_code);
CREATE INDEX epsg_usage_key ON epsg_usage (usage_code);
CREATE INDEX epsg_cs_key ON epsg_coordinatesystem (coord_sys_code);
CREATE INDEX epsg_crs_key ON epsg_coordinatereferencesystem (coord_ref_sys_code);
CREATE INDEX epsg_coordoperation_key ON epsg_coordoperation (coord_op_code);
CREATE INDEX epsg_method_key ON epsg_coordoperationmethod (coord_op_method_code);
CREATE INDEX epsg_paramvalue_key ON epsg_coordoperationparamvalue (coord_op_code, coord_op_method_code, parameter_code);
)";

// Makes the script for the parameter values and then the parameter names. proj.db holds an
// operation's parameters side by side in columns while the dataset wants a row for each, so one
// INSERT is made per column or slot. The script reads only from p and relies on the unique index
// on parameter_code, which has to exist before it runs: the INSERT OR IGNORE statements at its end
// find duplicates through it.
std::string param_values_sql() {
    std::string sql;
    // Conversions and other transformations: seven parameter slots.
    for (const char* table : {"conversion_table", "other_transformation"}) {
        // Slots are numbered from 1 in the column names. Two tables with seven slots give fourteen
        // statements.
        for (int k = 1; k <= 7; ++k) {
            const std::string n = std::to_string(k);
            // For k = 3 this reads param3_code, param3_value and param3_uom_code. An empty slot
            // has a NULL authority, and NULL = 'EPSG' is not true, so it gives no row. The table
            // name and the slot number can be joined in as text because both come from the
            // constants above.
            sql += "INSERT INTO epsg_coordoperationparamvalue (coord_op_code, coord_op_method_code, parameter_code, "
                   "parameter_value, uom_code) SELECT CAST(code AS INTEGER), CAST(method_code AS INTEGER), CAST(param" +
                   n + "_code AS INTEGER), param" + n + "_value, CAST(param" + n + "_uom_code AS INTEGER) FROM p." +
                   table + " WHERE auth_name = 'EPSG' AND param" + n + "_auth_name = 'EPSG';\n";
        }
    }
    // Helmert transformations: the named columns, EPSG parameter codes.
    struct helmert {
        // Column of p.helmert_transformation_table with the value; it becomes part of the SQL
        // text, so it has to be a plain identifier.
        const char* column;
        // Column of the same table with the unit's code, shared by the parameters of a group: tx,
        // ty and tz are all read with translation_uom_code.
        const char* unit;
        // EPSG parameter code, or 0 where the code depends on the operation's method and is chosen
        // in SQL.
        int code;
    };
    // The table has no parameter codes of its own, so the link from column to code is made here. A
    // code added here also needs a name in the lists at the end of the function.
    const helmert columns[] = {
        {"tx", "translation_uom_code", 8605},  {"ty", "translation_uom_code", 8606},
        {"tz", "translation_uom_code", 8607},  {"rx", "rotation_uom_code", 8608},
        {"ry", "rotation_uom_code", 8609},     {"rz", "rotation_uom_code", 8610},
        {"scale_difference", "scale_difference_uom_code", 8611},
    };
    for (const helmert& h : columns) {
        // The row for tx selects 8605, tx and the translation unit from every EPSG operation of
        // the table. The NOT NULL test leaves out what an operation does not have: one with only
        // translations gets the three rows 8605 to 8607. A value of 0 is not NULL and is kept.
        sql += std::string("INSERT INTO epsg_coordoperationparamvalue (coord_op_code, coord_op_method_code, "
                           "parameter_code, parameter_value, uom_code) SELECT CAST(code AS INTEGER), "
                           "CAST(method_code AS INTEGER), ") +
               std::to_string(h.code) + ", " + h.column + ", CAST(" + h.unit + " AS INTEGER) FROM p.helmert_transformation_table "
               "WHERE auth_name = 'EPSG' AND " + h.column + " IS NOT NULL;\n";
    }
    // Their rates, epoch and evaluation point; a time-specific method's
    // epoch is the transformation reference epoch.
    const helmert time_columns[] = {
        {"rate_tx", "rate_translation_uom_code", 1040}, {"rate_ty", "rate_translation_uom_code", 1041},
        {"rate_tz", "rate_translation_uom_code", 1042}, {"rate_rx", "rate_rotation_uom_code", 1043},
        {"rate_ry", "rate_rotation_uom_code", 1044},    {"rate_rz", "rate_rotation_uom_code", 1045},
        {"rate_scale_difference", "rate_scale_difference_uom_code", 1046}, {"epoch", "epoch_uom_code", 0},
        {"px", "pivot_uom_code", 8617},                 {"py", "pivot_uom_code", 8618},
        {"pz", "pivot_uom_code", 8667},
    };
    // Same statement as for the seven columns above. An operation without rates has NULL in these
    // columns and so adds no rows here.
    for (const helmert& h : time_columns) {
        // The text placed in the SELECT list is either a number or an expression that SQLite works
        // out for each row. Only the epoch takes the expression: with method 1065 its value is
        // stored under 1049, with method 1053 under 1047.
        const std::string code = h.code != 0 ? std::to_string(h.code)
                                             : std::string("CASE WHEN method_code IN (1065, 1066) THEN 1049 ELSE 1047 END");
        sql += std::string("INSERT INTO epsg_coordoperationparamvalue (coord_op_code, coord_op_method_code, "
                           "parameter_code, parameter_value, uom_code) SELECT CAST(code AS INTEGER), "
                           "CAST(method_code AS INTEGER), ") +
               code + ", " + h.column + ", CAST(" + h.unit + " AS INTEGER) FROM p.helmert_transformation_table "
               "WHERE auth_name = 'EPSG' AND " + h.column + " IS NOT NULL;\n";
    }
    // A grid parameter's value is a file name, so it goes into param_value_file_ref, and the
    // numeric value and unit are left out of the insert.
    sql += "INSERT INTO epsg_coordoperationparamvalue (coord_op_code, coord_op_method_code, parameter_code, "
           "param_value_file_ref) SELECT CAST(code AS INTEGER), CAST(method_code AS INTEGER), "
           "CAST(grid_param_code AS INTEGER), grid_name FROM p.grid_transformation WHERE auth_name = 'EPSG' AND "
           "grid_param_auth_name = 'EPSG';\n";
    // The second file of a pair (NADCON's longitude differences).
    sql += "INSERT INTO epsg_coordoperationparamvalue (coord_op_code, coord_op_method_code, parameter_code, "
           "param_value_file_ref) SELECT CAST(code AS INTEGER), CAST(method_code AS INTEGER), "
           "CAST(grid2_param_code AS INTEGER), grid2_name FROM p.grid_transformation WHERE auth_name = 'EPSG' AND "
           "grid2_param_auth_name = 'EPSG';\n";
    // Parameter names: proj.db keeps them with the operations.
    sql += "INSERT INTO epsg_coordoperationparam (parameter_code, parameter_name, deprecated) SELECT code, MIN(name), 0 "
           "FROM (";
    // The inner SELECT gathers code and name pairs from each place that has them. Duplicates do
    // not matter at this stage, since the outer GROUP BY removes them.
    for (int k = 1; k <= 7; ++k) {
        const std::string n = std::to_string(k);
        // The first SELECT comes straight after the opening bracket and must have no UNION ALL
        // before it.
        if (k != 1) sql += " UNION ALL ";
        // A compound SELECT takes its column names from its first part. The aliases code and name
        // given here for k = 1 are what the outer query refers to, so the parts added below can do
        // without them.
        sql += "SELECT CAST(param" + n + "_code AS INTEGER) AS code, param" + n +
               "_name AS name FROM p.other_transformation WHERE param" + n + "_auth_name = 'EPSG'";
    }
    sql += " UNION ALL SELECT CAST(grid_param_code AS INTEGER), grid_param_name FROM p.grid_transformation WHERE "
           "grid_param_auth_name = 'EPSG'";
    // An operation with a single file has no authority for a second grid parameter and drops out
    // here.
    sql += " UNION ALL SELECT CAST(grid2_param_code AS INTEGER), grid2_param_name FROM p.grid_transformation WHERE "
           "grid2_param_auth_name = 'EPSG'";
    // The values of conversions were read from p.conversion_table, but the names are taken from
    // p.conversion. Each part passes its slot's authority up as a third column, so that one WHERE
    // at the end can filter all seven slots; the names param_code, param_name and a again come
    // from the first part.
    sql += " UNION ALL SELECT CAST(param_code AS INTEGER), param_name FROM ("
           "SELECT param1_code AS param_code, param1_name AS param_name, param1_auth_name AS a FROM p.conversion "
           "UNION ALL SELECT param2_code, param2_name, param2_auth_name FROM p.conversion "
           "UNION ALL SELECT param3_code, param3_name, param3_auth_name FROM p.conversion "
           "UNION ALL SELECT param4_code, param4_name, param4_auth_name FROM p.conversion "
           "UNION ALL SELECT param5_code, param5_name, param5_auth_name FROM p.conversion "
           "UNION ALL SELECT param6_code, param6_name, param6_auth_name FROM p.conversion "
           "UNION ALL SELECT param7_code, param7_name, param7_auth_name FROM p.conversion) WHERE a = 'EPSG'";
    // One row for each code is required by the unique index: a second row with the same code would
    // fail the insert and with it the whole conversion. Where a code occurs with several
    // spellings, MIN keeps the first in sort order.
    sql += ") WHERE code IS NOT NULL GROUP BY code;\n";
    // The Helmert codes were written as numbers from the table in this function, so no source row
    // need name them. OR IGNORE lets a name already taken from proj.db stand: if another
    // transformation uses 8605, its name stays and this row is skipped.
    sql += "INSERT OR IGNORE INTO epsg_coordoperationparam (parameter_code, parameter_name, deprecated) VALUES "
           "(8605, 'X-axis translation', 0), (8606, 'Y-axis translation', 0), (8607, 'Z-axis translation', 0), "
           "(8608, 'X-axis rotation', 0), (8609, 'Y-axis rotation', 0), (8610, 'Z-axis rotation', 0), "
           "(8611, 'Scale difference', 0);\n";
    // Covers the codes of the time columns, including both codes the epoch can get, 1047 and 1049.
    sql += "INSERT OR IGNORE INTO epsg_coordoperationparam (parameter_code, parameter_name, deprecated) VALUES "
           "(1040, 'Rate of change of X-axis translation', 0), (1041, 'Rate of change of Y-axis translation', 0), "
           "(1042, 'Rate of change of Z-axis translation', 0), (1043, 'Rate of change of X-axis rotation', 0), "
           "(1044, 'Rate of change of Y-axis rotation', 0), (1045, 'Rate of change of Z-axis rotation', 0), "
           "(1046, 'Rate of change of Scale difference', 0), (1047, 'Parameter reference epoch', 0), "
           "(1049, 'Transformation reference epoch', 0), (8617, 'Ordinate 1 of evaluation point', 0), "
           "(8618, 'Ordinate 2 of evaluation point', 0), (8667, 'Ordinate 3 of evaluation point', 0);\n";
    return sql;
}

}  // namespace

// Builds the target file from nothing and returns true only when every step succeeded. On failure
// error holds the message of the first step that failed; on success it is left as it was.
bool convert_proj_db(const std::string& proj_db, const std::string& target, std::string& error) {
    // Rows and tables of an earlier run would clash with the schema and the inserts. The result is
    // ignored because usually there is no such file. An earlier copy is gone even when the new
    // conversion fails.
    std::remove(target.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(target.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // SQLite normally hands back a handle even when opening fails, and the message belongs to
        // that handle, so it is copied before the close. The handle is null only when SQLite could
        // not allocate it.
        error = db != nullptr ? sqlite3_errmsg(db) : "cannot create " + target;
        // A failed open still leaves a handle to release; closing a null one does nothing.
        sqlite3_close_v2(db);
        return false;
    }
    bool ok = true;
    // Runs a script of one or more statements. After the first failure each later call returns at
    // once, which keeps the first message and also skips the COMMIT, so the steps below need no
    // checks of their own.
    auto run = [&](const std::string& sql) {
        if (!ok) return;
        char* message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            error = message != nullptr ? message : "SQL error";
            ok = false;
        }
        // SQLite allocated the message, so SQLite has to free it, after the copy into error.
        // Freeing null is harmless.
        sqlite3_free(message);
    };
    // The path goes in as a bound parameter, not as SQL text.
    sqlite3_stmt* attach = nullptr;
    // The scripts read the source under the schema name p. A database without the expected tables
    // can still be attached; it then fails at the first script that reads from it.
    if (sqlite3_prepare_v2(db, "ATTACH DATABASE ? AS p;", -1, &attach, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(attach, 1, proj_db.c_str(), -1, SQLITE_TRANSIENT);
        // ATTACH returns no rows, so success is DONE and not ROW.
        if (sqlite3_step(attach) != SQLITE_DONE) {
            error = sqlite3_errmsg(db);
            ok = false;
        }
    } else {
        error = sqlite3_errmsg(db);
        ok = false;
    }
    // Also reached when the prepare failed; the statement is then null and finalizing it does
    // nothing.
    sqlite3_finalize(attach);
    // A single transaction for schema, rows and indexes. Without it SQLite would commit after each
    // statement, which is much slower for this many inserts.
    run("BEGIN;");
    // Has to come first: the new file is empty, and the scripts below only insert into tables and
    // index them.
    run(epsg_schema_sql());
    // Parameter codes are unique in the dataset.
    run("CREATE UNIQUE INDEX epsg_param_code ON epsg_coordoperationparam (parameter_code);");
    run(units_sql);
    run(objects_sql);
    run(coordinate_systems_sql);
    run(crs_sql);
    run(operations_sql);
    // Needs the unique parameter index made above, both to refuse duplicate codes and for its
    // INSERT OR IGNORE statements.
    run(param_values_sql());
    run(version_sql);
    // Comes after the rows, so that each index is built once over a full table and not updated at
    // every insert.
    run(key_indexes_sql);
    run("COMMIT;");
    // Closing rolls back a transaction that a failed step left open, and it releases the file
    // before the removal below.
    sqlite3_close_v2(db);
    // Leaves no empty or partial database behind that could be taken for a converted one.
    if (!ok) std::remove(target.c_str());
    return ok;
}

// A non-empty path is the sign of success. It stays empty when no proj.db was found, with error
// untouched, and it is cleared when the conversion failed, with error giving the reason.
converted_proj_db::converted_proj_db() : proj_db(find_proj_db()) {
    if (proj_db.empty()) return;
    path = folder.file("proj_epsg.sqlite3");
    if (!convert_proj_db(proj_db, path, error)) path.clear();
}

}  // namespace Orv::geo2::test
