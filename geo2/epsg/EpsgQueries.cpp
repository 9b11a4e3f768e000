// The EPSG reader's small queries: row statements, single values, name
// look-ups in the caches, projection parameters and the text helpers.

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string_view>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/epsg/EpsgStatement.h"
#include "geo2/items/AngleText.h"

namespace Orv::geo2 {
namespace {

using epsg_detail::column_code;
using epsg_detail::statement_scope;

// Runs the reader's small queries against the dataset and answers name and code look-ups from its
// caches. SQL text is put together from tokens and numbers, and where one answer is expected an
// ambiguous result counts as none. The two methods that return a row statement hand it over
// already standing on its row, to be finalized by the caller; the other queries finish with their
// rows here. Projection parameters are read by conversion_parameters into a map keyed by WKT name,
// and normalize_projection_parameters brings such maps to one form so that they can be compared.
struct code_name {
    std::int32_t code;
    const char* name;
};

// Sorted by code.
constexpr auto wkt_parameter_names = std::to_array<code_name>({
    {1038, "scale_factor"},
    {8801, "latitude_of_origin"},
    {8802, "central_meridian"},
    {8805, "scale_factor"},
    {8806, "false_easting"},
    {8807, "false_northing"},
    {8811, "latitude_of_center"},
    {8812, "longitude_of_center"},
    {8813, "azimuth"},
    {8814, "rectified_grid_angle"},
    {8815, "scale_factor"},
    {8816, "false_easting"},
    {8817, "false_northing"},
    {8818, "pseudo_standard_parallel_1"},
    {8819, "scale_factor"},
    {8821, "latitude_of_origin"},
    {8822, "central_meridian"},
    {8823, "standard_parallel_1"},
    {8824, "standard_parallel_2"},
    {8826, "false_easting"},
    {8827, "false_northing"},
    {8828, "latitude_of_origin"},
    {8829, "longitude_of_origin"},
    {8830, "initial_longitude"},
    {8831, "zone_width"},
    {8832, "latitude_of_standard_parallel"},
    {8833, "longitude_of_origin"},
});

// Works in one direction only, as many codes share a keyword: 1033, 1037 and 9606 all give
// position_vector.
constexpr auto method_keywords = std::to_array<code_name>({
    {1031, "geocentric_translation"},
    {1032, "coordinate_frame"},
    {1033, "position_vector"},
    {1034, "molodensky_badekas_coordinate_frame"},
    {1035, "geocentric_translation"},
    {1037, "position_vector"},
    {1038, "coordinate_frame"},
    {1039, "molodensky_badekas_coordinate_frame"},
    {1053, "time_dependent_position_vector"},
    {1054, "time_dependent_position_vector"},
    {1055, "time_dependent_position_vector"},
    {1056, "time_dependent_coordinate_frame"},
    {1057, "time_dependent_coordinate_frame"},
    {1058, "time_dependent_coordinate_frame"},
    {1061, "molodensky_badekas_position_vector"},
    {1062, "molodensky_badekas_position_vector"},
    {1063, "molodensky_badekas_position_vector"},
    {1065, "time_specific_position_vector"},
    {1066, "time_specific_coordinate_frame"},
    {9603, "geocentric_translation"},
    {9604, "standard_molodensky"},
    {9605, "abridged_molodensky"},
    {9606, "position_vector"},
    {9607, "coordinate_frame"},
    {9613, "nadcon"},
    {9615, "ntv2"},
    {9619, "geographic_offset_2d"},
    {9620, "norway_offshore_interpolation"},
    {9636, "molodensky_badekas_coordinate_frame"},
    {9660, "geographic_offset_3d"},
});

// Scans the whole table, so the result does not depend on its order. An unknown code gives an
// empty text, which conversion_parameters uses to leave a parameter out.
template <std::size_t N>
std::string name_of_code(const std::array<code_name, N>& table, epsg_code code) {
    for (const code_name& entry : table) {
        if (entry.code == code) return entry.name;
    }
    return std::string();
}

// The sizes are compared first because std::equal is given no end for b and would read beyond a
// shorter one.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A text shorter than the prefix simply compares unequal, so no length test is needed.
bool has_prefix(const std::string& text, std::string_view prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

// Different parameters can share one WKT name: 8801, 8821 and 8828 all give latitude_of_origin. A
// map keyed by these names therefore holds one value for all of them.
std::string wkt_parameter_name_of_code(epsg_code code) { return name_of_code(wkt_parameter_names, code); }

std::string transformation_method_keyword_of_code(epsg_code code) { return name_of_code(method_keywords, code); }

// Brings this spelling to the name the table has for 8814, so that both count as the same
// parameter.
void rename_xy_plane_rotation(std::string& name) {
    if (name == "xy_plane_rotation") name = "rectified_grid_angle";
}

std::string epsg_authority_text(epsg_code code) { return "AUTHORITY[\"EPSG\",\"" + std::to_string(code) + "\"]"; }

std::string epsg_database::quoted(const std::string& text) {
    // A quote inside is doubled, so the text stays one WKT value.
    std::string out = "\"";
    for (char c : text) {
        out += c;
        if (c == '"') out += '"';
    }
    out += '"';
    return out;
}

std::string epsg_database::quoted_text(const std::string& text) { return quoted(text); }

// On success the statement stands on its row and belongs to the caller, who must finalize it. Null
// covers both a failed prepare and an unknown code. The columns come in the table's own order.
sqlite3_stmt* epsg_database::select_crs_row(epsg_code crs) {
    guard hold(mutex_);
    const std::string sql =
        "SELECT * FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_code=" + std::to_string(crs) + ";";
    sqlite3_stmt* statement = prepare(sql.c_str());
    if (statement == nullptr) return nullptr;
    if (sqlite3_step(statement) != SQLITE_ROW) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return statement;
}

// Gives name, ellipsoid, prime meridian and scope as columns 0 to 3, on a statement that the
// caller must finalize. Null means no usage row, no datum row or a failed statement.
sqlite3_stmt* epsg_database::select_datum_row(epsg_code datum) {
    guard hold(mutex_);
    // The scope is that of the datum's first usage row; a datum without one
    // has no row.
    if (!load_datum_scopes()) return nullptr;
    const auto scope = usages.datum_scopes.find(datum);
    if (scope == usages.datum_scopes.end()) return nullptr;
    // COALESCE lets an ensemble without its own ellipsoid or prime meridian take those of its
    // first member. The left joins keep the row of a plain datum, which has no member. The scope
    // is passed in as ?2 only to come back as a column beside the others.
    sqlite3_stmt* statement = prepare(
        "SELECT A.datum_name,COALESCE(A.ellipsoid_code,B.ellipsoid_code),"
        "COALESCE(A.prime_meridian_code,B.prime_meridian_code),?2 FROM epsg_datum A "
        "LEFT JOIN epsg_datumensemblemember MEMBER ON MEMBER.datum_ensemble_code = A.datum_code "
        "AND MEMBER.datum_sequence = 1 "
        "LEFT JOIN epsg_datum B ON B.datum_code = MEMBER.datum_code "
        "WHERE A.datum_code = ?1;");
    if (statement == nullptr) return nullptr;
    // Bound whole: the low 32 bits alone could name another datum.
    int bound = sqlite3_bind_int64(statement, 1, datum);
    if (bound == SQLITE_OK) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the returned statement does not depend
        // on the cached string. A usage whose scope text is null still has a row, with a null
        // column.
        bound = scope->second ? sqlite3_bind_text(statement, 2, scope->second->c_str(), -1, SQLITE_TRANSIENT)
                              : sqlite3_bind_null(statement, 2);
    }
    if (bound != SQLITE_OK) {
        set_error(bound, nullptr, std::string());
        sqlite3_finalize(statement);
        return nullptr;
    }
    if (sqlite3_step(statement) != SQLITE_ROW) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return statement;
}

// Fills the cache on first use and takes no lock itself, so the caller has to hold mutex_ as
// select_datum_row does.
bool epsg_database::load_datum_scopes() {
    if (usages.datum_scopes_loaded) return true;
    // The usage and scope tables both hold scope_code: every shared column is
    // qualified. Rows in table order, so that the first usage row wins.
    std::map<epsg_code, std::optional<std::string>> scopes;
    // Collected in a local map and moved over only after a complete read. A failed read thus
    // leaves the cache unloaded, and the next call tries again.
    const bool read = each_row(
        "SELECT epsg_usage.object_code,epsg_scope.scope FROM epsg_usage "
        "JOIN epsg_scope ON epsg_scope.scope_code = epsg_usage.scope_code "
        "WHERE epsg_usage.object_table_name = 'epsg_datum' ORDER BY epsg_usage.rowid,epsg_scope.rowid;",
        [&](sqlite3_stmt* statement) {
            std::optional<std::string> text;
            if (sqlite3_column_type(statement, 1) != SQLITE_NULL) text = column_string(statement, 1);
            // try_emplace keeps the entry already there, which together with the ORDER BY makes
            // the first usage row decide. Plain assignment would let the last one win.
            scopes.try_emplace(column_code(statement, 0), std::move(text));
        });
    if (!read) return false;
    usages.datum_scopes = std::move(scopes);
    usages.datum_scopes_loaded = true;
    return true;
}

// Each row overwrites the text, so the last one counts, and without a row the result is empty.
// Takes no lock; crs_name and crs_kind hold it around the call.
std::string epsg_database::last_row_text(const std::string& sql) {
    std::string text;
    each_row(sql.c_str(), [&](sqlite3_stmt* statement) { text = column_string(statement, 0); });
    return text;
}

std::string epsg_database::coordinate_system_name(epsg_code cs) {
    guard hold(mutex_);
    // The statement belongs to the cache and is used again by later calls, so it must not be
    // finalized here.
    sqlite3_stmt* statement = cached_statement("SELECT coord_sys_name FROM epsg_coordinatesystem WHERE coord_sys_code=?;");
    if (statement == nullptr) return std::string();
    const epsg_detail::cached_statement_use use{statement};
    sqlite3_bind_int64(statement, 1, cs);
    // The last row's name, as last_row_text gives it.
    std::string text;
    while (sqlite3_step(statement) == SQLITE_ROW) text = column_string(statement, 0);
    return text;
}

std::string epsg_database::crs_name(epsg_code crs) {
    guard hold(mutex_);
    return last_row_text("SELECT coord_ref_sys_name FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_code=" +
                         std::to_string(crs) + ";");
}

// Returns the value of the result column when exactly one row matches and 0 when none does.
// Several rows also give 0, except for CRS codes, where the base relation may still decide.
// Callers can pass on a 0 from an earlier look-up: it is answered without a query.
epsg_code epsg_database::select_unique_code(sql_token key, epsg_code code, sql_token result, sql_token table,
                                            sql_token condition) {
    guard hold(mutex_);
    if (code == 0) return 0;
    const std::string k = key.c_str();
    const std::string r = result.c_str();
    const std::string t = table.c_str();
    const bool crs_codes = r == "coord_ref_sys_code" && t == "epsg_coordinatereferencesystem";
    std::string sql;
    // Extents are not a column of the table itself but hang on its usage rows, so the query goes
    // through epsg_usage. The table name appears twice, as the table to read and as the value of
    // object_table_name.
    if (r == "extent_code") {
        // The key is qualified: the extent table has columns of its own.
        sql = "SELECT C.extent_code FROM " + t + " A JOIN epsg_usage C on C.object_code = A." + k +
              " JOIN epsg_extent B on B.extent_code = C.extent_code WHERE C.object_table_name = '" + t +
              "' AND A." + k + "=" + std::to_string(code);
    } else if (crs_codes) {
        // The base is fetched as a second column for the choice among several CRSs below.
        sql = "SELECT " + r + ", base_crs_code  FROM " + t + " WHERE " + k + "=" + std::to_string(code);
    } else {
        sql = "SELECT " + r + " FROM " + t + " WHERE " + k + "=" + std::to_string(code);
    }
    // Each of the three forms above already has a WHERE, so AND can follow. In the extent form a
    // column in the condition must be unambiguous among the three joined tables.
    if (!condition.empty()) sql += std::string(" AND ") + condition.c_str();
    sql += ";";
    sqlite3_stmt* statement = prepare(sql.c_str());
    if (statement == nullptr) return 0;
    statement_scope scope{statement};
    epsg_code value = 0;
    int rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        value = column_code(statement, 0);
        ++rows;
    }
    // Rows are counted, not values: two rows with the same value are still ambiguous.
    if (rows == 1) return value;
    if (rows == 0 || !crs_codes) return 0;
    // Among several CRSs, the one another of them is based on.
    sqlite3_reset(statement);
    // The second pass needs the reset before it, because the first loop has run the statement to
    // its end.
    std::map<epsg_code, epsg_code> base_of;
    while (sqlite3_step(statement) == SQLITE_ROW) base_of.try_emplace(column_code(statement, 0), column_code(statement, 1));
    for (const auto& [crs, base] : base_of) {
        // With rows 10 based on 5 and 20 based on 10, code 5 is not among the rows but 10 is, so
        // 10 is returned. A CRS given as its own base does not count. If several qualify, the map
        // order makes the row with the lowest code decide.
        if (base != crs && base_of.count(base) != 0) return base;
    }
    return 0;
}

std::string epsg_database::select_unique_text(sql_token key, epsg_code code, sql_token result, sql_token table,
                                              sql_token condition) {
    guard hold(mutex_);
    if (code == 0) return std::string();
    std::string sql = std::string("SELECT ") + result.c_str() + " FROM " + table.c_str() + " WHERE " + key.c_str() +
                      "=" + std::to_string(code);
    if (!condition.empty()) sql += std::string(" AND ") + condition.c_str();
    sql += ";";
    std::string text;
    int rows = 0;
    each_row(sql.c_str(), [&](sqlite3_stmt* statement) {
        text = column_string(statement, 0);
        ++rows;
    });
    // Unlike select_unique_code there is no choice among several rows: two or more give an empty
    // text, the same as none.
    return rows < 2 ? text : std::string();
}

// Both parts must match. If several compound CRSs combine the same two, the last row read is
// returned; without one the result is 0.
epsg_code epsg_database::compound_crs_of(epsg_code horizontal, epsg_code vertical) {
    guard hold(mutex_);
    const std::string sql =
        "SELECT coord_ref_sys_code FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_kind='compound' AND "
        "cmpd_horizcrs_code=" +
        std::to_string(horizontal) + " AND cmpd_vertcrs_code=" + std::to_string(vertical) + ";";
    epsg_code code = 0;
    each_row(sql.c_str(), [&](sqlite3_stmt* statement) { code = column_code(statement, 0); });
    return code;
}

// Narrows the CRSs of a datum by the coordinate system that unit and direction imply and accepts
// the result only if one row is left.
epsg_code epsg_database::vertical_crs_of_datum(epsg_code datum, const std::string& direction, epsg_code unit) {
    guard hold(mutex_);
    // WKT from elsewhere writes Up or up: the case must not drop the unit.
    const bool up = equals_ignoring_ascii_case(direction, "UP");
    const bool down = equals_ignoring_ascii_case(direction, "DOWN");
    epsg_code cs = 0;
    // Unit 9001 with direction "Up" gives coordinate system 6499, with "down" 6498. Any other
    // direction leaves cs at 0, except for 9095, which has a single system here whatever the
    // direction.
    switch (unit) {
        case 9001: cs = up ? 6499 : down ? 6498 : 0; break;
        case 9002: cs = up ? 1030 : down ? 6495 : 0; break;
        case 9003: cs = up ? 6497 : down ? 1043 : 0; break;
        case 9095: cs = 6496; break;
        default: break;
    }
    std::string sql = "SELECT coord_ref_sys_code,coord_sys_code FROM epsg_coordinatereferencesystem WHERE datum_code=" +
                      std::to_string(datum);
    // Without a known coordinate system the unit plays no part, and the datum must have exactly
    // one CRS to give a result.
    if (cs != 0) sql += " AND coord_sys_code=" + std::to_string(cs);
    sql += ";";
    epsg_code code = 0;
    int rows = 0;
    each_row(sql.c_str(), [&](sqlite3_stmt* statement) {
        code = column_code(statement, 0);
        ++rows;
    });
    // Guessing among several CRSs would attach a wrong unit or direction, so they count as not
    // found.
    return rows == 1 ? code : 0;
}

const epsg_name_map& epsg_database::name_map_of(name_map map) const {
    switch (map) {
        case name_map::geographic_crs: return geographic_crs_codes;
        case name_map::geocentric_crs: return geocentric_crs_codes;
        case name_map::projected_crs: return projected_crs_codes;
        case name_map::compound_crs: return compound_crs_codes;
        case name_map::vertical_crs: return vertical_crs_codes;
        case name_map::units: return unit_codes;
        case name_map::ellipsoids: return ellipsoid_codes;
        case name_map::prime_meridians: return prime_meridian_codes;
        case name_map::methods: return method_codes;
        case name_map::vertical_datums: return vertical_datum_codes;
        // Leaves the switch for the return at the end, which also serves a value outside the
        // enumeration. A new enumerator without a case of its own would silently get the geodetic
        // datums.
        case name_map::geodetic_datums: break;
    }
    return geodetic_datum_codes;
}

epsg_code epsg_database::code_by_name(name_map map, const std::string& name) {
    guard hold(mutex_);
    return code_by_name(name_map_of(map), name);
}

// Takes no lock, so callers hold mutex_ already. Returns 0 without a database even though the maps
// are in memory.
epsg_code epsg_database::code_by_name(const epsg_name_map& map, const std::string& name) const {
    if (name.empty() || db == nullptr) return 0;
    // The prefixes are cut from a copy, one after the other, so stacked ones go too: "BG_GCS_X"
    // becomes "GCS_X" and then "X". The length tests keep a name that consists of a prefix alone
    // from becoming empty.
    std::string key = name;
    // The reader's own flavour prefixes BG_, BP_, BV_, BC_, BD_.
    if (key.size() > 3 && key[0] == 'B' && key[2] == '_') key.erase(0, 3);
    if (key.size() > 2 && has_prefix(key, "D_")) key.erase(0, 2);
    if (key.size() > 4 && has_prefix(key, "GCS_")) key.erase(0, 4);
    // Cleaning comes last, since the prefix tests are written for the capitals of the uncleaned
    // name.
    clean_epsg_name(key, 2);
    const auto found = map.find(key);
    return found == map.end() ? 0 : found->second;
}

// Lists pairs of CRS and conversion for the projected CRSs on a base whose conversion uses one of
// the given methods. An empty method list gives no pairs.
std::vector<std::pair<epsg_code, epsg_code>> epsg_database::projected_crs_candidates(
    epsg_code base, const std::vector<epsg_code>& methods) {
    guard hold(mutex_);
    std::vector<std::pair<epsg_code, epsg_code>> pairs;
    const std::string sql =
        "SELECT coord_ref_sys_code,projection_conv_code,deprecated FROM epsg_coordinatereferencesystem WHERE "
        "coord_ref_sys_kind='projected' AND base_crs_code=" +
        std::to_string(base) + " AND coord_ref_sys_code<32767;";
    each_row(sql.c_str(), [&](sqlite3_stmt* statement) {
        const epsg_code crs = column_code(statement, 0);
        // Deprecated CRSs are skipped here rather than in the query, where only kind, base and
        // code range are tested.
        if (crs == 0 || column_code(statement, 2) == 1 || methods.empty()) return;
        const epsg_code conversion = column_code(statement, 1);
        const epsg_code method = conversion_methods[conversion];
        // The loop does not stop at a match, so a code listed twice in methods would give its pair
        // twice.
        for (const epsg_code m : methods) {
            if (m == method) pairs.emplace_back(crs, conversion);
        }
    });
    return pairs;
}

// Returns the parameters under their WKT names, angles in degrees and lengths in their own unit.
// The code of that unit is stored as the entry "UNIT", so it is a code such as 9001 and not a
// factor. An unknown conversion gives an empty map.
projection_parameter_map epsg_database::conversion_parameters(epsg_code conversion) {
    guard hold(mutex_);
    projection_parameter_map parameters;
    epsg_code linear_unit = 0;
    sqlite3_stmt* statement = cached_statement(
        "SELECT parameter_code,parameter_value,uom_code FROM epsg_coordoperationparamvalue WHERE coord_op_code=?");
    if (statement == nullptr) return parameters;
    const epsg_detail::cached_statement_use use{statement};
    sqlite3_bind_int64(statement, 1, conversion);
    // Type 1 is taken as length; a unit missing from the cache is not.
    const auto is_length_unit = [&](epsg_code unit) {
        const auto found = units.find(unit);
        return found != units.end() && found->second.type() == 1;
    };
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const epsg_code code = column_code(statement, 0);
        if (code == 0) continue;
        double value = sqlite3_column_double(statement, 1);
        const epsg_code unit = column_code(statement, 2);
        // 9110 packs minutes and seconds into the decimals: 30.3 means 30 degrees 30 minutes, that
        // is 30.5. The added 5e-16 of the value moves it a few units in the last place away from
        // zero, against decimals that binary stores slightly too small before their digits are
        // split.
        if (unit == 9110) {
            value = sexagesimal_dms_to_degrees(value + value * 5e-16);
        } else if (unit == 9121) {
            value = packed_dms_to_degrees(value + value * 5e-16);
        } else if ((unit >= 9001 && unit <= 9099) || is_length_unit(unit)) {
            // Lengths have codes beyond that range too (chains 9301, 93xx):
            // without their UNIT the values would read as metres.
            linear_unit = unit;
        } else if (unit >= 9101 && unit <= 9199 && unit != 9102) {
            // Angles are written in degrees: a value in grads or radians
            // would otherwise be read as degrees.
            const auto stored = units.find(unit);
            // For 50 grads the sum is 50 * 0.015707963 / 0.0174532925, which gives 45 degrees. If
            // either unit is missing or the degree has factor 0, the value is kept unconverted.
            const auto degree = units.find(9102);
            if (stored != units.end() && degree != units.end() && degree->second.factor() != 0.0) {
                value = value * stored->second.factor() / degree->second.factor();
            }
        }
        const std::string name = wkt_parameter_name_of_code(code);
        // Parameters without a WKT name in the table are dropped. If two codes of one conversion
        // share a name, the later row replaces the earlier.
        if (!name.empty()) parameters[name] = value;
    }
    // Written only if some parameter had a length unit. With different length units in one
    // conversion the last one read is stored.
    if (linear_unit != 0) parameters["UNIT"] = static_cast<double>(linear_unit);
    return parameters;
}

// Changes the map in place so that two descriptions of the same projection compare equal although
// they name or order their parameters differently. Both sides of a comparison need the same
// treatment.
void epsg_database::normalize_projection_parameters(const std::vector<epsg_code>& methods,
                                                    projection_parameter_map& parameters) {
    const auto first = parameters.find("standard_parallel_1");
    const auto second = parameters.find("standard_parallel_2");
    // Puts the smaller parallel first: 49 and 44 become 44 and 49. This happens for any method,
    // even when the method list is empty.
    if (first != parameters.end() && second != parameters.end() && first->second > second->second) {
        std::swap(first->second, second->second);
    }
    if (methods.empty()) return;
    const auto rename = [&](const char* from, const char* to) {
        const auto at = parameters.find(from);
        // An existing target is kept and the source then stays under its old name, so no value is
        // lost.
        if (at == parameters.end() || parameters.count(to) != 0) return;
        const double value = at->second;
        parameters.erase(at);
        parameters[to] = value;
    };
    const auto among = [&](epsg_code code) { return std::find(methods.begin(), methods.end(), code) != methods.end(); };
    // Looks at the whole list, while the cases further down go by its first code only.
    if (among(9829) || among(9830)) {
        // Polar stereographic B and C under their own names, the WKT 1 names
        // earlier texts gave them, and GDAL's latitude of origin off the pole
        // for the standard parallel: compared as one.
        rename("standard_parallel_1", "latitude_of_standard_parallel");
        rename("central_meridian", "longitude_of_origin");
        const auto origin = parameters.find("latitude_of_origin");
        // A latitude of 70 is 20 degrees off the pole and is taken as the standard parallel; 90 or
        // -90 is the true origin and keeps its name. Because standard_parallel_1 was renamed
        // before, it takes precedence where both are given.
        if (origin != parameters.end() && std::fabs(std::fabs(origin->second) - 90.0) > 1e-9)
            rename("latitude_of_origin", "latitude_of_standard_parallel");
    }
    const epsg_code m = methods.front();
    // These two methods work with a scale factor at the origin, so a standard parallel left in the
    // text would only make equal definitions differ.
    if (m == 9801 || m == 9804) parameters.erase("standard_parallel_1");
    if (m == 9820) {
        // Unlike rename above, this overwrites a target that is already there.
        const auto move = [&](const char* from, const char* to) {
            const auto at = parameters.find(from);
            if (at == parameters.end()) return;
            const double value = at->second;
            parameters.erase(at);
            parameters[to] = value;
        };
        move("central_meridian", "longitude_of_center");
        move("latitude_of_origin", "latitude_of_center");
    }
    // For these Mercator methods a definition with only zeros and metres is replaced by one fixed
    // set of five entries. A lone standard_parallel_1 of 0 then equals a text that spells out the
    // zeros. An empty map passes the test as well, whereas a scale_factor of 1 does not, as it is
    // not 0.
    if (m == 9804 || m == 9805 || m == 1024) {
        const bool all_default = std::all_of(parameters.begin(), parameters.end(), [](const auto& entry) {
            return entry.second == (entry.first == "UNIT" ? 9001.0 : 0.0);
        });
        if (all_default) {
            parameters = {{"UNIT", 9001.0},
                          {"central_meridian", 0.0},
                          {"false_easting", 0.0},
                          {"false_northing", 0.0},
                          {"latitude_of_origin", 0.0}};
        }
    }
    const auto azimuth = parameters.find("azimuth");
    // A text that gives only the azimuth is completed with the same angle for the grid, and a
    // given grid angle is left alone.
    if (azimuth != parameters.end() && parameters.count("rectified_grid_angle") == 0) {
        const double value = azimuth->second;
        parameters["rectified_grid_angle"] = value;
    }
}

std::string epsg_database::parameter_name(epsg_code parameter) const {
    guard hold(mutex_);
    const auto found = parameter_names.find(parameter);
    return found == parameter_names.end() ? std::string() : found->second;
}

std::string epsg_database::parameter_wkt_name(epsg_code parameter) const {
    guard hold(mutex_);
    const auto found = parameter_wkt_names.find(parameter);
    return found == parameter_wkt_names.end() ? std::string() : found->second;
}

// Names without an entry are their own keyword in lower case, so the result cannot be used to tell
// known names from unknown ones.
std::string epsg_database::parameter_keyword(const std::string& name) const {
    guard hold(mutex_);
    const auto found = parameter_keywords.find(name);
    if (found != parameter_keywords.end()) return found->second;
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Goes from the code to the WKT name and from there to the keyword; both steps lock mutex_ again
// under this guard.
std::string epsg_database::parameter_keyword_of_code(epsg_code parameter) const {
    guard hold(mutex_);
    return parameter_keyword(parameter_wkt_name(parameter));
}

// Builds a new set on each call, so a caller that tests many codes should keep the result.
epsg_code_set epsg_database::supported_methods_with_grids() {
    return epsg_code_set(supported_transformation_methods_with_grids.begin(),
                         supported_transformation_methods_with_grids.end());
}

}  // namespace Orv::geo2
