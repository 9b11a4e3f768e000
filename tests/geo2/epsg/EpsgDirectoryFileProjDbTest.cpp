// The directory file over PROJ's proj.db converted into the dataset schema:
// the codes each section lists are exactly the CRSs of its kind that proj.db
// itself holds with an area of use, not deprecated, below 32767 and (for
// projected CRSs) with a method the catalogue supports.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "geo2/epsg/EpsgDatabase.h"
#include "tests/geo2/support/EpsgTestDataset.h"

namespace Orv::geo2 {
namespace {

using code_set = std::set<long long>;

// Section title -> the codes of its entries.
std::map<std::string, code_set> listed_codes(const std::string& path) {
    std::map<std::string, code_set> sections;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::string section;
    while (std::getline(in, line)) {
        if (line.rfind("<dir=\"", 0) == 0) section = line.substr(6, line.find('"', 6) - 6);
        const std::size_t authority = line.rfind("AUTHORITY[\"EPSG\",\"");
        if (line.rfind("\t\t", 0) == 0 && authority != std::string::npos) {
            sections[section].insert(std::stoll(line.substr(authority + 18)));
        }
    }
    return sections;
}

code_set oracle_codes(sqlite3* db, const std::string& sql) {
    code_set codes;
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (s != nullptr && sqlite3_step(s) == SQLITE_ROW) codes.insert(sqlite3_column_int64(s, 0));
    sqlite3_finalize(s);
    return codes;
}

// The EPSG CRSs of a proj.db table listed by the file's rules.
std::string crs_query(const std::string& table, const std::string& condition) {
    return "SELECT DISTINCT CAST(c.code AS INTEGER) FROM " + table +
           " c JOIN usage u ON u.object_table_name='" + table +
           "' AND u.object_auth_name='EPSG' AND u.object_code=c.code "
           "JOIN extent e ON e.auth_name=u.extent_auth_name AND e.code=u.extent_code "
           "WHERE c.auth_name='EPSG' AND u.extent_auth_name='EPSG' AND c.deprecated=0 AND "
           "CAST(c.code AS INTEGER)<32767" + condition + ";";
}

TEST(EpsgDirectoryFileProjDb, SectionsListTheCrsOfTheirKind) {
    const test::converted_proj_db converted;
    if (converted.proj_db.empty()) {
        if (test::running_in_ci()) FAIL() << "proj.db (package proj-data) is missing";
        GTEST_SKIP() << "proj.db (package proj-data) not found: the proj.db oracle is not run";
    }
    ASSERT_FALSE(converted.path.empty()) << converted.error;
    epsg_database reader(converted.path);
    const test::temp_folder out;
    ASSERT_TRUE(reader.write_directory_file(out.file("directory.txt"))) << reader.last_error_text();
    const auto sections = listed_codes(out.file("directory.txt"));

    sqlite3* oracle = nullptr;
    ASSERT_EQ(sqlite3_open_v2(converted.proj_db.c_str(), &oracle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const std::string unsupported =
        " AND NOT EXISTS (SELECT 1 FROM conversion_table v WHERE v.auth_name=c.conversion_auth_name AND "
        "v.code=c.conversion_code AND v.method_auth_name='EPSG' AND v.method_code IN "
        "(1041,1042,1043,1052,9816,9819,9827,9831,9832,9834,9835,9836,9837,9838))";
    struct row {
        const char* section;
        std::string sql;
    };
    const row rows[] = {
        {"Geographic Coordinate Systems", crs_query("geodetic_crs", " AND c.type='geographic 2D'")},
        {"Projected Coordinate Systems", crs_query("projected_crs", unsupported)},
        {"Compound Coordinate Systems", crs_query("compound_crs", "")},
        {"Vertical Coordinate Systems", crs_query("vertical_crs", "")},
    };
    for (const row& r : rows) {
        const code_set expected = oracle_codes(oracle, r.sql);
        const auto found = sections.find(r.section);
        ASSERT_NE(found, sections.end()) << r.section;
        EXPECT_GT(expected.size(), 10U) << r.section;
        EXPECT_EQ(found->second, expected) << r.section;
    }
    sqlite3_close(oracle);
}

}  // namespace
}  // namespace Orv::geo2
