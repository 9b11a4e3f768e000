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
