// The coordinate-system directory file: the dataset's CRSs in five kind
// sections, each by folders named after the areas of use, one short WKT
// entry per CRS carrying its EPSG authority.

#include <sqlite3.h>

#include <array>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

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
    // The whole statement per kind: the kind is a constant of the code, the
    // extent code the one bound value.
    const char* crs_query;
};

#define ORV_DIRECTORY_CRS_QUERY(kind)                                                                       \
    "SELECT epsg_coordinatereferencesystem.coord_ref_sys_code,epsg_coordinatereferencesystem.coord_ref_sys_name," \
    "epsg_coordinatereferencesystem.base_crs_code,epsg_coordinatereferencesystem.projection_conv_code "        \
    "FROM epsg_coordinatereferencesystem JOIN epsg_usage ON object_code = coord_ref_sys_code AND "             \
    "object_table_name = 'epsg_coordinatereferencesystem' WHERE coord_ref_sys_kind='" kind                     \
    "' AND extent_code=? AND coord_ref_sys_code<32767 AND deprecated=0;"

constexpr std::array<section, 5> sections = {{
    {section_kind::geographic_2d, "Geographic Coordinate Systems", ORV_DIRECTORY_CRS_QUERY("geographic 2D")},
    {section_kind::projected, "Projected Coordinate Systems", ORV_DIRECTORY_CRS_QUERY("projected")},
    {section_kind::compound, "Compound Coordinate Systems", ORV_DIRECTORY_CRS_QUERY("compound")},
    {section_kind::vertical, "Vertical Coordinate Systems", ORV_DIRECTORY_CRS_QUERY("vertical")},
    {section_kind::geographic_3d, "Geographic 3D Coordinate Systems", ORV_DIRECTORY_CRS_QUERY("geographic 3D")},
}};

#undef ORV_DIRECTORY_CRS_QUERY

std::string trimmed(const std::string& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
    return text.substr(first, last - first);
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
    std::string folder = trimmed(pieces[0]);
    if (folder == "USA" && pieces.size() >= 2) {
        const std::string state = trimmed(pieces[1]);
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
        sqlite3_stmt* crs_statement = nullptr;
        // A CRS query that does not prepare leaves every extent empty, unreported.
        if (extents_statement != nullptr && sqlite3_prepare_v2(db, s.crs_query, -1, &crs_statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(crs_statement);
            crs_statement = nullptr;
        }
        const statement_scope extents_scope{extents_statement};
        const statement_scope crs_scope{crs_statement};
        while (extents_statement != nullptr && sqlite3_step(extents_statement) == SQLITE_ROW) {
            const epsg_code extent = column_code(extents_statement, 0);
            std::vector<std::string>& entries = folders[folder_of_extent(column_string(extents_statement, 1))];
            if (crs_statement == nullptr) continue;
            sqlite3_reset(crs_statement);
            sqlite3_bind_int64(crs_statement, 1, extent);
            while (sqlite3_step(crs_statement) == SQLITE_ROW) {
                const epsg_code code = column_code(crs_statement, 0);
                std::string name = column_string(crs_statement, 1);
                const epsg_code base = column_code(crs_statement, 2);
                const auto method = conversion_methods.find(column_code(crs_statement, 3));
                if (method != conversion_methods.end() && unsupported_methods.count(method->second) != 0) continue;
                if (written.count(name) != 0) {
                    name += s.kind == section_kind::geographic_3d ? "_3D" : "_" + std::to_string(code);
                }
                written.insert(name);
                if (code == 0) continue;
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
                if (three_d && base == 0) continue;
                if (!clean_epsg_name(*prefix, name, 0)) continue;
                entries.push_back(keyword + quoted(name) + "," + epsg_authority_text(three_d ? base : code) + "]");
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
