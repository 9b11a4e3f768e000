// Walks along the dataset's links between the CRSs of one datum: a
// projected CRS is based on a geographic 2D CRS, that on a geographic 3D
// CRS, that on a geocentric CRS; a compound CRS names its horizontal part.

#include <sqlite3.h>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/epsg/EpsgStatement.h"

namespace Orv::geo2 {
namespace {

// Finds the relatives of a CRS by following the base-CRS link: upward from a row to its base, or
// downward by searching for the row that names a given code as its base. The kind passed by the
// caller decides how many links are walked, and 0 means that a link did not resolve. Some walks
// also append code pairs for the caller. The lookups run under mutex_, which geocentric_crs_of
// takes again when it calls itself.
constexpr sql_token geographic_3d_below_32767("COORD_REF_SYS_KIND='geographic 3D' AND COORD_REF_SYS_CODE<32767");

}  // namespace

// Walks one link from a geographic 3D CRS, two from a 2D one and three from a projected one; a
// failed link or another kind gives 0. Only walks that pass a geographic 2D CRS add to pairs.
epsg_code epsg_database::geocentric_crs_of(epsg_code code, const std::string& kind, epsg_code_pairs& pairs) {
    guard hold(mutex_);
    const auto base_of = [this](epsg_code crs) {
        return select_unique_code("coord_ref_sys_code", crs, "base_crs_code", "epsg_coordinatereferencesystem");
    };
    if (kind == "geocentric") return code;
    if (kind == "geographic 3D") return base_of(code);
    if (kind == "geographic 2D") {
        const epsg_code three_d = base_of(code);
        const epsg_code geocentric = three_d == 0 ? 0 : base_of(three_d);
        if (geocentric != 0) pairs.emplace_back(code, geocentric);
        return geocentric;
    }
    epsg_code projected = code;
    if (kind == "compound") {
        // The horizontal part decides the walk: a geographic 2D one is one
        // base link nearer the geocentric CRS than a projected one.
        const epsg_code horizontal =
            select_unique_code("coord_ref_sys_code", code, "cmpd_horizcrs_code", "epsg_coordinatereferencesystem");
        const std::string horizontal_kind = horizontal == 0 ? std::string() : crs_kind(horizontal);
        // The call adds the pair under the horizontal CRS's code, not under the compound one.
        if (horizontal_kind == "geographic 2D") return geocentric_crs_of(horizontal, horizontal_kind, pairs);
        if (horizontal_kind != "projected") return 0;
        projected = horizontal;
    } else if (kind != "projected") {
        return 0;
    }
    const epsg_code geographic = base_of(projected);
    const epsg_code three_d = geographic == 0 ? 0 : base_of(geographic);
    const epsg_code geocentric = three_d == 0 ? 0 : base_of(three_d);
    // The pair starts at the geographic base, so the projected code itself does not enter the
    // list.
    if (geocentric != 0) pairs.emplace_back(geographic, geocentric);
    return geocentric;
}

// Only a geocentric or geographic 3D kind is looked up; other non-empty kinds get their own code
// back.
epsg_code epsg_database::base_crs_code(epsg_code code, const std::string& kind) {
    if (kind.empty()) return 0;
    if (kind != "geocentric" && kind != "geographic 3D") return code;
    guard hold(mutex_);
    return select_unique_code("coord_ref_sys_code", code, "base_crs_code", "epsg_coordinatereferencesystem");
}

epsg_code epsg_database::geographic_3d_crs_of(epsg_code code, const std::string& kind, epsg_code_pairs& pairs) {
    guard hold(mutex_);
    if (kind == "geocentric") {
        return select_unique_code("base_crs_code", code, "coord_ref_sys_code", "epsg_coordinatereferencesystem",
                                  geographic_3d_below_32767);
    }
    if (kind == "geographic 3D") return code;
    if (kind == "geographic 2D") {
        const epsg_code base =
            select_unique_code("coord_ref_sys_code", code, "base_crs_code", "epsg_coordinatereferencesystem");
        // Here the pair joins the 2D code to its 3D base, where geocentric_crs_of joins it to the
        // geocentric one.
        if (base != 0) pairs.emplace_back(code, base);
        return base;
    }
    return 0;
}

epsg_code epsg_database::geographic_2d_crs_of(epsg_code code, const std::string& kind) {
    guard hold(mutex_);
    const auto derived_of = [this](epsg_code crs) {
        return select_unique_code("base_crs_code", crs, "coord_ref_sys_code", "epsg_coordinatereferencesystem");
    };
    if (kind == "geocentric") {
        const epsg_code three_d = derived_of(code);
        // Two links down: geocentric to 3D, then 3D to 2D, stopping if the first gives 0.
        return three_d == 0 ? 0 : derived_of(three_d);
    }
    if (kind == "geographic 2D") return code;
    if (kind == "geographic 3D") return derived_of(code);
    return 0;
}

epsg_code epsg_database::projection_conversion_of_crs(epsg_code projected) {
    guard hold(mutex_);
    if (db == nullptr) return 0;
    const std::string sql =
        "SELECT B.coord_op_code,B.coord_op_name FROM epsg_coordinatereferencesystem A JOIN epsg_coordoperation B ON "
        "A.projection_conv_code = B.coord_op_code WHERE A.coord_ref_sys_code=" +
        std::to_string(projected) + ";";
    // A statement that does not prepare gives 0 and leaves no error text.
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return 0;
    }
    epsg_detail::statement_scope scope{statement};
    // Stays 0 when the join finds no row.
    epsg_code conversion = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) conversion = sqlite3_column_int(statement, 0);
    return conversion;
}

}  // namespace Orv::geo2
