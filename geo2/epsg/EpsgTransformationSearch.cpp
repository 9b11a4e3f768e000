// The choice of an EPSG transformation between two CRSs for an area, and the
// plausibility check of transformation parameter values.

#include <sqlite3.h>

#include <algorithm>
#include <span>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/epsg/EpsgStatement.h"

namespace Orv::geo2 {
namespace {

using epsg_detail::column_code;
using epsg_detail::statement_scope;

// The range test comes before the narrowing cast because the sets hold 32-bit codes. Without it
// 4294976899, which is 2^32 + 9603, would fold onto 9603 and count as a member.
template <std::size_t N>
bool in_set(const vocab::method_codes::code_set<N>& set, epsg_code code) {
    return code >= INT32_MIN && code <= INT32_MAX && vocab::method_codes::contains(set, static_cast<std::int32_t>(code));
}

// Selector 2 and selector 1 each have their own method set; every other value falls to the default
// set, so an unknown selector is not an error.
bool method_allowed(int selector, epsg_code method) {
    switch (selector) {
        case 2: return in_set(towgs84_methods, method);
        case 1: return in_set(supported_transformation_methods_with_grids, method);
        default: return in_set(supported_transformation_methods, method);
    }
}

}  // namespace

bool epsg_database::is_not_grid_method(epsg_code method) { return !in_set(grid_file_methods, method); }

// Makes one pass at a fixed overlap threshold. It returns 0 when the query fails or no row
// qualifies, and version is written only when a row takes the lead, so it keeps the caller's text
// otherwise.
epsg_code epsg_database::find_transformation_min_overlap(epsg_code source, epsg_code target, epsg_code area,
                                                         int selector, std::string& version, double min_overlap) {
    // find_transformation already holds this lock when it calls here, so the mutex must let the
    // same thread take it again.
    guard hold(mutex_);
    // A single zero leaves that side unrestricted, but two would leave the query with no CRS
    // condition at all.
    if (source == 0 && target == 0) return 0;
    std::string sql =
        "SELECT coord_op_code,coord_tfm_version,coord_op_accuracy,extent_code,coord_op_method_code,deprecated FROM "
        "epsg_coordoperation JOIN epsg_usage ON object_code = coord_op_code AND object_table_name = "
        "'epsg_coordoperation' WHERE coord_op_type='transformation'";
    const auto twin = source != 0 ? greenwich_crs_of.find(source) : greenwich_crs_of.end();
    if (twin != greenwich_crs_of.end()) {
        // The parentheses matter: AND binds tighter than OR, so without them the target condition
        // would apply to the twin source alone.
        sql += " AND (source_crs_code=" + std::to_string(source) + " OR source_crs_code=" +
               std::to_string(twin->second) + ") AND target_crs_code=" + std::to_string(target);
    } else {
        if (source != 0) sql += " AND source_crs_code=" + std::to_string(source);
        if (target != 0) sql += " AND target_crs_code=" + std::to_string(target);
    }
    sql += ";";
    sqlite3_stmt* statement = prepare(sql.c_str());
    if (statement == nullptr) return 0;
    statement_scope scope{statement};

    struct candidate {
        epsg_code code;
        std::string version;
        double accuracy;
        epsg_code extent;
        epsg_code method;
        bool deprecated;
    };
    std::vector<candidate> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        rows.push_back({column_code(statement, 0), column_string(statement, 1), sqlite3_column_double(statement, 2),
                        column_code(statement, 3), column_code(statement, 4), column_code(statement, 5) != 0});
    }
    epsg_code best = 0;
    double best_score = 1000000.0;
    for (const candidate& row : rows) {
        // A record the dataset has withdrawn is no candidate, so its
        // replacement is chosen even at the same accuracy.
        if (row.code == 0 || row.deprecated) continue;
        const double overlap = extent_overlap(area, row.extent);
        if (!(overlap > min_overlap) || !method_allowed(selector, row.method)) continue;
        // Lower scores win. An accuracy of 0, which is also how SQLite reads a NULL, counts as
        // unknown and scores 999. An exact extent match takes off 999, so accuracy 1 becomes -998
        // and unknown becomes 0, still ahead of an inexact match with accuracy 0.5. On a tie the
        // earlier row stays.
        double score = row.accuracy == 0.0 ? 999.0 : row.accuracy;
        if (row.extent == area && area != 0) score -= 999.0;
        if (score < best_score) {
            best_score = score;
            best = row.code;
            version = row.version;
        }
    }
    return best;
}

// Relaxes the overlap step by step, and the first pass with a result decides. A row with overlap
// 0.8 and accuracy 5 therefore beats one with overlap 0.3 and accuracy 1, which is not considered
// until the second pass. The last threshold, -1.0, admits an overlap of zero too.
epsg_code epsg_database::find_transformation(epsg_code source, epsg_code target, epsg_code area, int selector,
                                             std::string& version) {
    guard hold(mutex_);
    for (const double min_overlap : {0.75, 0.25, -1.0}) {
        const epsg_code code = find_transformation_min_overlap(source, target, area, selector, version, min_overlap);
        if (code != 0) return code;
    }
    return 0;
}

// Takes the normal range of each parameter from the values the dataset itself holds for the
// method. The result is empty when nothing was found; a failed query returns last_error through
// the same string. Entries in values that the method does not use are not reported.
std::string epsg_database::check_parameters(epsg_code method, const parameter_value_map& values, int label_mode) {
    guard hold(mutex_);
    const std::string sql =
        "SELECT PARAMETER_CODE, AVG(PARAMETER_VALUE), MIN(PARAMETER_VALUE), MAX(PARAMETER_VALUE) FROM "
        "epsg_coordoperationparamvalue WHERE COORD_OP_METHOD_CODE=" +
        std::to_string(method) + " GROUP BY PARAMETER_CODE;";
    sqlite3_stmt* statement = prepare(sql.c_str());
    if (statement == nullptr) return last_error;
    struct range_row {
        epsg_code parameter;
        double minimum;
        double maximum;
    };
    std::vector<range_row> rows;
    {
        // This block finalizes the statement before the loop below runs further queries for the
        // names.
        statement_scope scope{statement};
        while (sqlite3_step(statement) == SQLITE_ROW) {
            rows.push_back({column_code(statement, 0), sqlite3_column_double(statement, 2),
                            sqlite3_column_double(statement, 3)});
        }
    }
    std::string findings;
    for (const range_row& row : rows) {
        const std::string name = select_unique_text("parameter_code", row.parameter, "parameter_name",
                                                    "epsg_coordoperationparam");
        const std::string label = label_mode == 1 ? wkt_parameter_name_of_code(row.parameter) : name;
        // The test reads the dataset name, not the label, which may be a WKT name. Longitudes get
        // -180 to 360, so both the signed and the 0 to 360 convention pass; values equal to a
        // bound are accepted.
        const bool longitude = name.find("Longitude") != std::string::npos;
        const double low = longitude ? -180.0 : row.minimum;
        const double high = longitude ? 360.0 : row.maximum;
        const auto given = values.find(row.parameter);
        if (given == values.end()) {
            findings += parameter_wkt_name(row.parameter) + " parameter is missing. ";
        } else if (given->second < low) {
            findings += label + " is below the minimum normals. ";
        } else if (given->second > high) {
            findings += label + " is above the maximum normals. ";
        }
    }
    return findings;
}

}  // namespace Orv::geo2
