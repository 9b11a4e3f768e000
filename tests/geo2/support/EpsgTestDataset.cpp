#include "tests/geo2/support/EpsgTestDataset.h"

#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace Orv::geo2::test {

const std::vector<epsg_table>& epsg_test_tables() {
    static const std::vector<epsg_table> tables{
        {"epsg_unitofmeasure",
         {{"uom_code", 'i'}, {"unit_of_meas_name", 't'}, {"unit_of_meas_type", 't'}, {"target_uom_code", 'i'},
          {"factor_b", 'r'}, {"factor_c", 'r'}, {"remarks", 't'}, {"information_source", 't'},
          {"data_source", 't'}, {"revision_date", 't'}, {"change_id", 't'}, {"deprecated", 'i'}}},
        {"epsg_ellipsoid",
         {{"ellipsoid_code", 'i'}, {"ellipsoid_name", 't'}, {"semi_major_axis", 'r'}, {"uom_code", 'i'},
          {"inv_flattening", 'r'}, {"semi_minor_axis", 'r'}, {"ellipsoid_shape", 'i'}, {"remarks", 't'},
          {"information_source", 't'}, {"data_source", 't'}, {"revision_date", 't'}, {"change_id", 't'},
          {"deprecated", 'i'}}},
        {"epsg_primemeridian",
         {{"prime_meridian_code", 'i'}, {"prime_meridian_name", 't'}, {"greenwich_longitude", 'r'},
          {"uom_code", 'i'}, {"remarks", 't'}, {"information_source", 't'}, {"data_source", 't'},
          {"revision_date", 't'}, {"change_id", 't'}, {"deprecated", 'i'}}},
        {"epsg_datum",
         {{"datum_code", 'i'}, {"datum_name", 't'}, {"datum_type", 't'}, {"origin_description", 't'},
          {"realization_epoch", 't'}, {"ellipsoid_code", 'i'}, {"prime_meridian_code", 'i'},
          {"conventional_rs_code", 'i'}, {"publication_date", 't'}, {"frame_reference_epoch", 'r'},
          {"realization_method_code", 'i'}, {"remarks", 't'}, {"information_source", 't'}, {"data_source", 't'},
          {"revision_date", 't'}, {"change_id", 't'}, {"deprecated", 'i'}}},
        {"epsg_datumensemble", {{"datum_ensemble_code", 'i'}, {"ensemble_accuracy", 'r'}, {"deprecated", 'i'}}},
        {"epsg_datumensemblemember", {{"datum_ensemble_code", 'i'}, {"datum_code", 'i'}, {"datum_sequence", 'i'}}},
        {"epsg_scope", {{"scope_code", 'i'}, {"scope", 't'}, {"remarks", 't'}, {"deprecated", 'i'}}},
        {"epsg_extent",
         {{"extent_code", 'i'}, {"extent_name", 't'}, {"extent_description", 't'}, {"bbox_south_bound_lat", 'r'},
          {"bbox_north_bound_lat", 'r'}, {"bbox_west_bound_lon", 'r'}, {"bbox_east_bound_lon", 'r'},
          {"deprecated", 'i'}}},
        {"epsg_usage",
         {{"usage_code", 'i'}, {"object_table_name", 't'}, {"object_code", 'i'}, {"extent_code", 'i'},
          {"scope_code", 'i'}}},
        {"epsg_coordinatesystem",
         {{"coord_sys_code", 'i'}, {"coord_sys_name", 't'}, {"coord_sys_type", 't'}, {"dimension", 'i'},
          {"remarks", 't'}, {"deprecated", 'i'}}},
        {"epsg_coordinatereferencesystem",
         {{"coord_ref_sys_code", 'i'}, {"coord_ref_sys_name", 't'}, {"area_of_use_code", 'i'},
          {"coord_ref_sys_kind", 't'}, {"coord_sys_code", 'i'}, {"datum_code", 'i'}, {"base_crs_code", 'i'},
          {"projection_conv_code", 'i'}, {"cmpd_horizcrs_code", 'i'}, {"cmpd_vertcrs_code", 'i'},
          {"crs_scope", 't'}, {"remarks", 't'}, {"information_source", 't'}, {"data_source", 't'},
          {"revision_date", 't'}, {"change_id", 't'}, {"show_crs", 'i'}, {"deprecated", 'i'}}},
        {"epsg_coordoperation",
         {{"coord_op_code", 'i'}, {"coord_op_name", 't'}, {"coord_op_type", 't'}, {"source_crs_code", 'i'},
          {"target_crs_code", 'i'}, {"coord_tfm_version", 't'}, {"coord_op_variant", 'i'}, {"coord_op_scope", 't'},
          {"coord_op_accuracy", 'r'}, {"coord_op_method_code", 'i'}, {"uom_code_source_coord_diff", 'i'},
          {"uom_code_target_coord_diff", 'i'}, {"remarks", 't'}, {"information_source", 't'}, {"data_source", 't'},
          {"revision_date", 't'}, {"change_id", 't'}, {"show_operation", 'i'}, {"deprecated", 'i'}}},
        {"epsg_coordoperationmethod",
         {{"coord_op_method_code", 'i'}, {"coord_op_method_name", 't'}, {"reverse_op", 'i'}, {"formula", 't'},
          {"example", 't'}, {"remarks", 't'}, {"information_source", 't'}, {"data_source", 't'},
          {"revision_date", 't'}, {"change_id", 't'}, {"deprecated", 'i'}}},
        {"epsg_coordoperationparam",
         {{"parameter_code", 'i'}, {"parameter_name", 't'}, {"description", 't'}, {"information_source", 't'},
          {"data_source", 't'}, {"revision_date", 't'}, {"change_id", 't'}, {"deprecated", 'i'}}},
        {"epsg_coordoperationparamvalue",
         {{"coord_op_code", 'i'}, {"coord_op_method_code", 'i'}, {"parameter_code", 'i'}, {"parameter_value", 'r'},
          {"param_value_file_ref", 't'}, {"uom_code", 'i'}}},
        {"epsg_versionhistory",
         {{"version_history_code", 'i'}, {"version_date", 't'}, {"version_number", 't'}, {"version_remarks", 't'},
          {"superceded_by", 't'}, {"supercedes", 't'}}},
    };
    return tables;
}

const epsg_table* find_epsg_table(const std::string& name) {
    for (const epsg_table& t : epsg_test_tables()) {
        if (name == t.name) return &t;
    }
    return nullptr;
}

std::string epsg_schema_sql() {
    std::string sql;
    for (const epsg_table& t : epsg_test_tables()) {
        sql += "CREATE TABLE ";
        sql += t.name;
        sql += " (";
        for (std::size_t i = 0; i < t.columns.size(); ++i) {
            if (i != 0) sql += ", ";
            sql += t.columns[i].name;
            sql += t.columns[i].type == 'i' ? " INTEGER" : t.columns[i].type == 'r' ? " DOUBLE" : " TEXT";
        }
        sql += ");\n";
    }
    return sql;
}

epsg_dataset_builder& epsg_dataset_builder::add(const std::string& table,
                                                std::initializer_list<std::pair<const char*, sql_value>> fields) {
    const epsg_table* t = find_epsg_table(table);
    if (t == nullptr) throw std::invalid_argument("no test table " + table);
    epsg_row row{t, std::vector<sql_value>(t->columns.size())};
    for (const auto& [name, value] : fields) {
        std::size_t i = 0;
        while (i < t->columns.size() && std::string(t->columns[i].name) != name) ++i;
        if (i == t->columns.size()) throw std::invalid_argument("no column " + std::string(name) + " in " + table);
        row.values[i] = value;
    }
    rows_.push_back(std::move(row));
    return *this;
}

epsg_dataset_builder& epsg_dataset_builder::add_values(const std::string& table, std::vector<sql_value> values) {
    const epsg_table* t = find_epsg_table(table);
    if (t == nullptr) throw std::invalid_argument("no test table " + table);
    values.resize(t->columns.size());
    rows_.push_back(epsg_row{t, std::move(values)});
    return *this;
}

std::string sql_literal(const sql_value& v) {
    if (std::holds_alternative<std::int64_t>(v)) return std::to_string(std::get<std::int64_t>(v));
    if (std::holds_alternative<double>(v)) {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out.precision(17);
        out << std::get<double>(v);
        const std::string text = out.str();
        // inf and nan have no SQL literal; SQLite reads 9e999 as infinity.
        if (text == "inf") return "9e999";
        if (text == "-inf") return "-9e999";
        if (text == "nan" || text == "-nan") return "NULL";
        return text;
    }
    if (std::holds_alternative<std::string>(v)) {
        std::string out = "'";
        for (char c : std::get<std::string>(v)) {
            if (c == '\'') out += '\'';
            out += c;
        }
        return out + "'";
    }
    return "NULL";
}

namespace {

struct connection_closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct statement_finalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

bool fail(sqlite3* db, std::string* error) {
    if (error != nullptr) *error = db != nullptr ? sqlite3_errmsg(db) : "cannot open";
    return false;
}

}  // namespace

bool epsg_dataset_builder::write_database(const std::string& path, std::string* error) const {
    std::remove(path.c_str());
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<sqlite3, connection_closer> db(raw);
    if (opened != SQLITE_OK) return fail(raw, error);
    // A scratch file: no journal and no syncs, so that fuzzing stays fast.
    const std::string schema = "PRAGMA journal_mode=OFF;PRAGMA synchronous=OFF;BEGIN;" + epsg_schema_sql();
    if (sqlite3_exec(raw, schema.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return fail(raw, error);
    for (const epsg_row& row : rows_) {
        std::string sql = std::string("INSERT INTO ") + row.table->name + " VALUES (";
        for (std::size_t i = 0; i < row.values.size(); ++i) sql += i == 0 ? "?" : ",?";
        sql += ");";
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return fail(raw, error);
        std::unique_ptr<sqlite3_stmt, statement_finalizer> statement(s);
        for (std::size_t i = 0; i < row.values.size(); ++i) {
            const int at = static_cast<int>(i) + 1;
            const sql_value& v = row.values[i];
            if (std::holds_alternative<std::int64_t>(v)) {
                sqlite3_bind_int64(s, at, std::get<std::int64_t>(v));
            } else if (std::holds_alternative<double>(v)) {
                sqlite3_bind_double(s, at, std::get<double>(v));
            } else if (std::holds_alternative<std::string>(v)) {
                const std::string& text = std::get<std::string>(v);
                sqlite3_bind_text(s, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_null(s, at);
            }
        }
        if (sqlite3_step(s) != SQLITE_DONE) return fail(raw, error);
    }
    if (sqlite3_exec(raw, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) return fail(raw, error);
    return true;
}

std::string epsg_dataset_builder::sql_script() const {
    std::string sql = epsg_schema_sql();
    for (const epsg_row& row : rows_) {
        sql += std::string("INSERT INTO ") + row.table->name + " VALUES (";
        for (std::size_t i = 0; i < row.values.size(); ++i) {
            if (i != 0) sql += ",";
            sql += sql_literal(row.values[i]);
        }
        sql += ");\n";
    }
    return sql;
}

bool epsg_dataset_builder::write_script(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << sql_script();
    return static_cast<bool>(out);
}

temp_folder::temp_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orv_epsg_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

temp_folder::~temp_folder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

fixture_dataset::fixture_dataset(const epsg_dataset_builder& builder) : path(folder.file("epsg.sqlite3")) {
    std::string error;
    if (!builder.write_database(path, &error)) throw std::runtime_error("fixture dataset: " + error);
}

bool running_in_ci() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

std::string find_proj_db() {
    namespace fs = std::filesystem;
    std::vector<std::string> folders;
    for (const char* variable : {"PROJ_DATA", "PROJ_LIB"}) {
        if (const char* value = std::getenv(variable)) folders.emplace_back(value);
    }
    folders.emplace_back("/usr/share/proj");
    for (const std::string& folder : folders) {
        std::error_code ec;
        if (fs::is_regular_file(fs::path(folder) / "proj.db", ec)) return (fs::path(folder) / "proj.db").string();
    }
    // Fixed command, no outside text in it.
    if (FILE* pipe = popen("projinfo --searchpaths 2>/dev/null", "r")) {
        std::array<char, 4096> line{};
        std::string found;
        while (found.empty() && std::fgets(line.data(), static_cast<int>(line.size()), pipe) != nullptr) {
            std::string folder(line.data());
            while (!folder.empty() && (folder.back() == '\n' || folder.back() == '\r')) folder.pop_back();
            std::error_code ec;
            if (!folder.empty() && fs::is_regular_file(fs::path(folder) / "proj.db", ec)) {
                found = (fs::path(folder) / "proj.db").string();
            }
        }
        pclose(pipe);
        if (!found.empty()) return found;
    }
    return std::string();
}

double packed_dms(double value) {
    const double sign = value < 0 ? -1.0 : 1.0;
    const double v = std::fabs(value);
    const double degrees = std::floor(v + 1e-12);
    const double minutes_seconds = (v - degrees) * 100.0;
    const double minutes = std::floor(minutes_seconds + 1e-9);
    const double seconds = (minutes_seconds - minutes) * 100.0;
    return sign * (degrees + minutes / 60.0 + seconds / 3600.0);
}

}  // namespace Orv::geo2::test
