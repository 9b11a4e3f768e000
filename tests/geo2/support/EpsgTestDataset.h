#pragma once
// The EPSG test dataset: the tables and columns the EPSG reader reads, a
// builder that writes rows into a dataset file (prepared inserts) or into an
// SQL script, a hand-written fixture of real and edge-case rows, and a
// converter from PROJ's proj.db for the oracle and benchmark tiers.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Orv::geo2::test {

using sql_value = std::variant<std::monostate, std::int64_t, double, std::string>;
inline const sql_value sql_null{};

// 'i' integer, 'r' real, 't' text.
struct epsg_column {
    const char* name;
    char type;
};
struct epsg_table {
    const char* name;
    std::vector<epsg_column> columns;
};

// The tables in the dataset's own column order.
const std::vector<epsg_table>& epsg_test_tables();
const epsg_table* find_epsg_table(const std::string& name);
// CREATE TABLE statements for every table.
std::string epsg_schema_sql();

struct epsg_row {
    const epsg_table* table;
    std::vector<sql_value> values;  // one per column
};

class epsg_dataset_builder {
public:
    // Columns by name; the others NULL. Throws std::invalid_argument for an
    // unknown table or column (a fault of the test itself).
    epsg_dataset_builder& add(const std::string& table,
                              std::initializer_list<std::pair<const char*, sql_value>> fields);
    // Values by position; missing ones NULL, extra ones dropped.
    epsg_dataset_builder& add_values(const std::string& table, std::vector<sql_value> values);

    const std::vector<epsg_row>& rows() const { return rows_; }

    // A new dataset file (an existing file is replaced) with the schema and
    // every row; false and the SQLite message in error otherwise.
    bool write_database(const std::string& path, std::string* error = nullptr) const;
    // The schema and the rows as SQL text.
    std::string sql_script() const;
    bool write_script(const std::string& path) const;

private:
    std::vector<epsg_row> rows_;
};

// The SQL literal of a value: texts quoted with doubled quotes, NULL, and
// numbers written to round-trip.
std::string sql_literal(const sql_value& v);

// Real EPSG rows plus synthetic rows for the edge cases the suites test.
epsg_dataset_builder epsg_fixture();

// Rows of the tables most fixtures fill, with the columns the reader reads.
inline void add_unit(epsg_dataset_builder& b, std::int64_t code, const std::string& name, const std::string& type,
                     std::int64_t target, sql_value factor_b, sql_value factor_c) {
    b.add("epsg_unitofmeasure", {{"uom_code", code},
                                 {"unit_of_meas_name", name},
                                 {"unit_of_meas_type", type},
                                 {"target_uom_code", target},
                                 {"factor_b", factor_b},
                                 {"factor_c", factor_c},
                                 {"deprecated", std::int64_t{0}}});
}

inline void add_method(epsg_dataset_builder& b, std::int64_t code, const std::string& name, std::int64_t reverse = 1) {
    b.add("epsg_coordoperationmethod", {{"coord_op_method_code", code},
                                        {"coord_op_method_name", name},
                                        {"reverse_op", reverse},
                                        {"deprecated", std::int64_t{0}}});
}

// A shown transformation, version "Tst", variant 1.
inline void add_transformation(epsg_dataset_builder& b, std::int64_t code, const std::string& name,
                               std::int64_t method, std::int64_t source, std::int64_t target, double accuracy) {
    b.add("epsg_coordoperation", {{"coord_op_code", code},
                                  {"coord_op_name", name},
                                  {"coord_op_type", std::string("transformation")},
                                  {"source_crs_code", source},
                                  {"target_crs_code", target},
                                  {"coord_tfm_version", std::string("Tst")},
                                  {"coord_op_variant", std::int64_t{1}},
                                  {"coord_op_accuracy", accuracy},
                                  {"coord_op_method_code", method},
                                  {"show_operation", std::int64_t{1}},
                                  {"deprecated", std::int64_t{0}}});
}

// A CRS row with the columns the look-ups read.
inline void add_crs(epsg_dataset_builder& b, std::int64_t code, const std::string& name, const std::string& kind,
                    sql_value cs, sql_value datum, sql_value base = sql_null, sql_value conversion = sql_null,
                    sql_value horizontal = sql_null, sql_value vertical = sql_null, std::int64_t deprecated = 0) {
    b.add("epsg_coordinatereferencesystem", {{"coord_ref_sys_code", code},
                                             {"coord_ref_sys_name", name},
                                             {"coord_ref_sys_kind", kind},
                                             {"coord_sys_code", cs},
                                             {"datum_code", datum},
                                             {"base_crs_code", base},
                                             {"projection_conv_code", conversion},
                                             {"cmpd_horizcrs_code", horizontal},
                                             {"cmpd_vertcrs_code", vertical},
                                             {"show_crs", std::int64_t{1}},
                                             {"deprecated", deprecated}});
}

inline void add_extent(epsg_dataset_builder& b, std::int64_t code, const std::string& name, double west, double east,
                       double south, double north) {
    b.add("epsg_extent", {{"extent_code", code},
                          {"extent_name", name},
                          {"bbox_south_bound_lat", south},
                          {"bbox_north_bound_lat", north},
                          {"bbox_west_bound_lon", west},
                          {"bbox_east_bound_lon", east},
                          {"deprecated", std::int64_t{0}}});
}

inline void add_usage(epsg_dataset_builder& b, std::int64_t code, const std::string& table, std::int64_t object,
                      std::int64_t extent, std::int64_t scope = 1024) {
    b.add("epsg_usage", {{"usage_code", code},
                         {"object_table_name", table},
                         {"object_code", object},
                         {"extent_code", extent},
                         {"scope_code", scope}});
}


// A private folder under the system's temporary folder, removed with its
// contents.
class temp_folder {
public:
    temp_folder();
    ~temp_folder();
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The fixture written into a temporary dataset file.
struct fixture_dataset {
    temp_folder folder;
    std::string path;
    explicit fixture_dataset(const epsg_dataset_builder& builder = epsg_fixture());
};

// PROJ's proj.db: PROJ_DATA or PROJ_LIB, the package's data folder, then
// `projinfo --searchpaths`; empty when none is found.
std::string find_proj_db();
// The EPSG authority of proj.db in the test schema; false with a message.
bool convert_proj_db(const std::string& proj_db, const std::string& target, std::string& error);
// True when the suite runs in CI, where a missing oracle fails.
bool running_in_ci();
// DDD.MMSSsss (EPSG unit 9110) to degrees, written apart from the library's
// conversion for the oracles.
double packed_dms(double value);

// proj.db converted into a file of a private folder, for a suite's lifetime:
// proj_db empty when none is found, path empty (error set) when the
// conversion failed.
struct converted_proj_db {
    std::string proj_db;
    std::string path;
    std::string error;
    temp_folder folder;
    converted_proj_db();
};

}  // namespace Orv::geo2::test
