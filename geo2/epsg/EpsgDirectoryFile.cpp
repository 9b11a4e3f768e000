// The coordinate-system directory file: the dataset's CRSs in five kind
// sections, each by folders named after the areas of use, one short WKT
// entry per CRS carrying its EPSG authority.

#include <sqlite3.h>

#include <array>
#include <cctype>
#include <fstream>
#include <locale>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <boost/algorithm/string/trim.hpp>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/epsg/EpsgStatement.h"

namespace Orv::geo2 {
namespace {

using epsg_detail::column_code;
using epsg_detail::statement_scope;

// The format fixes CR LF whatever the platform; the file is written binary.
constexpr const char* line_end = "\r\n";
constexpr int file_error = 1000;

enum class section_kind { geographic_2d, projected, compound, vertical, geographic_3d };

struct section {
    section_kind kind;
    const char* title;
    // The CRSs of the kind with each of their extents, in one statement per
    // section: the kind is a constant of the code. Rows come in table order,
    // the order a query per extent meets them in.
    const char* crs_query;
};

#define ORV_DIRECTORY_CRS_QUERY(kind)                                                                           \
    "SELECT epsg_coordinatereferencesystem.coord_ref_sys_code,epsg_coordinatereferencesystem.coord_ref_sys_name," \
    "epsg_coordinatereferencesystem.base_crs_code,epsg_coordinatereferencesystem.projection_conv_code,"          \
    "epsg_usage.extent_code FROM epsg_coordinatereferencesystem JOIN epsg_usage ON object_code = "              \
    "coord_ref_sys_code AND object_table_name = 'epsg_coordinatereferencesystem' WHERE coord_ref_sys_kind='" kind \
    "' AND coord_ref_sys_code<32767 AND deprecated=0 "                                                          \
    "ORDER BY epsg_coordinatereferencesystem.rowid,epsg_usage.rowid;"

constexpr std::array<section, 5> sections = {{
    {section_kind::geographic_2d, "Geographic Coordinate Systems", ORV_DIRECTORY_CRS_QUERY("geographic 2D")},
    {section_kind::projected, "Projected Coordinate Systems", ORV_DIRECTORY_CRS_QUERY("projected")},
    {section_kind::compound, "Compound Coordinate Systems", ORV_DIRECTORY_CRS_QUERY("compound")},
    {section_kind::vertical, "Vertical Coordinate Systems", ORV_DIRECTORY_CRS_QUERY("vertical")},
    {section_kind::geographic_3d, "Geographic 3D Coordinate Systems", ORV_DIRECTORY_CRS_QUERY("geographic 3D")},
}};

#undef ORV_DIRECTORY_CRS_QUERY

struct crs_entry_row {
    epsg_code code = 0;
    std::string name;
    epsg_code base = 0;
    epsg_code conversion = 0;
};

// The section's CRS rows by extent code; false when the query does not
// prepare (unreported: the extents then contribute nothing).
bool crs_rows_by_extent(sqlite3* db, const char* sql, std::map<epsg_code, std::vector<crs_entry_row>>& rows) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return false;
    }
    const statement_scope scope{statement};
    while (sqlite3_step(statement) == SQLITE_ROW) {
        rows[column_code(statement, 4)].push_back({column_code(statement, 0), column_string(statement, 1),
                                                   column_code(statement, 2), column_code(statement, 3)});
    }
    return true;
}

// The extent name up to its first '-' or '('; US extents keep their state.
std::string folder_of_extent(const std::string& extent_name) {
    std::vector<std::string> pieces(1);
    for (char c : extent_name) {
        if (c == '-' || c == '(') {
            pieces.emplace_back();
        } else {
            pieces.back() += c;
        }
    }
    std::string folder = boost::algorithm::trim_copy(pieces[0], std::locale::classic());
    if (folder == "USA" && pieces.size() >= 2) {
        const std::string state = boost::algorithm::trim_copy(pieces[1], std::locale::classic());
        if (!state.empty() && state[0] >= 'A' && state[0] <= 'Z') folder = "USA - " + state;
    }
    return folder;
}

}  // namespace

bool epsg_database::write_directory_file(const std::string& path) {
    guard hold(mutex_);
    if (db == nullptr) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.is_open()) {
        set_error(file_error, nullptr, std::string());
        return false;
    }
    out << "<Brindlemox Coordinate System File Version - Version 2.0>" << line_end;

    // One set for the whole file: a name met again, in any section, is made
    // unique.
    std::set<std::string> written;
    for (const section& s : sections) {
        out << "<dir=\"" << s.title << "\">" << line_end;
        std::map<std::string, std::vector<std::string>> folders;
        sqlite3_stmt* extents_statement = prepare("SELECT extent_code,extent_name FROM epsg_extent ORDER BY extent_name;");
        const statement_scope extents_scope{extents_statement};
        std::map<epsg_code, std::vector<crs_entry_row>> rows_by_extent;
        if (extents_statement != nullptr) crs_rows_by_extent(db, s.crs_query, rows_by_extent);
        while (extents_statement != nullptr && sqlite3_step(extents_statement) == SQLITE_ROW) {
            const epsg_code extent = column_code(extents_statement, 0);
            std::vector<std::string>& entries = folders[folder_of_extent(column_string(extents_statement, 1))];
            const auto rows = rows_by_extent.find(extent);
            if (rows == rows_by_extent.end()) continue;
            for (const crs_entry_row& row : rows->second) {
                const auto method = conversion_methods.find(row.conversion);
                if (method != conversion_methods.end() && unsupported_methods.count(method->second) != 0) continue;
                std::string name = row.name;
                if (written.count(name) != 0) {
                    name += s.kind == section_kind::geographic_3d ? "_3D" : "_" + std::to_string(row.code);
                }
                written.insert(name);
                if (row.code == 0) continue;
                std::string keyword = "GEOGCS[";
                const std::string* prefix = &geographic_name_prefix;
                const std::string no_prefix;
                switch (s.kind) {
                    case section_kind::geographic_2d: break;
                    case section_kind::projected: keyword = "PROJCS["; prefix = &projected_name_prefix; break;
                    case section_kind::compound: keyword = "COMPD_CS["; prefix = &compound_name_prefix; break;
                    case section_kind::vertical: keyword = "VERT_CS["; prefix = &vertical_name_prefix; break;
                    case section_kind::geographic_3d: prefix = &no_prefix; break;
                }
                // A geographic 3D CRS is listed under its geocentric base.
                const bool three_d = s.kind == section_kind::geographic_3d;
                if (three_d && row.base == 0) continue;
                if (!clean_epsg_name(*prefix, name, 0)) continue;
                entries.push_back(keyword + quoted(name) + "," + epsg_authority_text(three_d ? row.base : row.code) + "]");
            }
        }
        for (const auto& [folder, entries] : folders) {
            if (entries.empty()) continue;
            out << "\t<dir=\"" << folder << "\">" << line_end;
            for (const std::string& entry : entries) out << "\t\t" << entry << line_end;
            out << "\t</dir>" << line_end;
        }
        out << "</dir>" << line_end;
    }
    out.close();
    if (out.fail()) {
        set_error(file_error, nullptr, std::string());
        return false;
    }
    return true;
}

}  // namespace Orv::geo2
