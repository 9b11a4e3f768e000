// Transformation WKT of every Helmert-family and geographic-offset
// transformation of PROJ's proj.db (converted into the dataset schema),
// read back through the WKT tree: each value is proj.db's own, converted
// here from proj.db's unit factors.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/wkt/WktObject.h"
#include "tests/geo2/support/EpsgTestDataset.h"

namespace Orv::geo2 {
namespace {

using value_map = std::map<std::string, double>;

// Differences that a reverse transformation negates; the evaluation point
// and the epochs stay.
bool is_fixed_point(const std::string& name) {
    return name == "cx" || name == "cy" || name == "cz" || name == "t_0" || name == "t_trans";
}

bool is_geocentric_method(epsg_code method) {
    return std::find(geocentric_transformation_methods.begin(), geocentric_transformation_methods.end(), method) !=
           geocentric_transformation_methods.end();
}

// The PARAMETER values of the PARAM_MT, and the authority codes of the
// GEOGCS elements in their order.
value_map read_back(const std::string& text, std::vector<epsg_code>& crs_order) {
    value_map values;
    const wkt::wkt_object root(text);
    const wkt::wkt_object* transform = root.find("TRANSFORM");
    if (transform == nullptr) return values;
    for (const wkt::wkt_object& child : transform->children()) {
        if (child.keyword() == "GEOGCS") {
            const wkt::wkt_object* authority = child.child("AUTHORITY");
            crs_order.push_back(authority != nullptr ? std::strtoll(authority->value_string(1).c_str(), nullptr, 10) : 0);
        }
        if (child.keyword() != "PARAM_MT") continue;
        for (const wkt::wkt_object& parameter : child.children()) {
            if (parameter.keyword() != "PARAMETER" || parameter.value_string(0) == "transformation_accuracy") continue;
            values[parameter.value_string(0)] = parameter.value_double(1);
        }
    }
    return values;
}

class EpsgTransformationProjDb : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        proj_db = test::find_proj_db();
        if (proj_db.empty()) return;
        folder = std::make_unique<test::temp_folder>();
        dataset = folder->file("proj_transformations.sqlite3");
        if (!test::convert_proj_db(proj_db, dataset, error)) dataset.clear();
    }
    static void TearDownTestSuite() { folder.reset(); }

    void SetUp() override {
        if (proj_db.empty()) {
            if (test::running_in_ci()) FAIL() << "proj.db (package proj-data) is missing";
            GTEST_SKIP() << "proj.db (package proj-data) not found: the transformation oracle is not run";
        }
        ASSERT_FALSE(dataset.empty()) << "converting " << proj_db << ": " << error;
        ASSERT_EQ(sqlite3_open_v2(proj_db.c_str(), &oracle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        query("SELECT CAST(code AS INTEGER), conv_factor FROM unit_of_measure WHERE auth_name = 'EPSG' AND "
              "conv_factor IS NOT NULL;",
              [&](sqlite3_stmt* s) { factors[sqlite3_column_int64(s, 0)] = sqlite3_column_double(s, 1); });
    }
    void TearDown() override { sqlite3_close(oracle); }

    template <class F>
    int query(const char* sql, F&& row) {
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(oracle, sql, -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(oracle);
        int rows = 0;
        while (s != nullptr && sqlite3_step(s) == SQLITE_ROW) {
            row(s);
            ++rows;
        }
        sqlite3_finalize(s);
        return rows;
    }

    // Column value of a stored unit in the target unit; false for NULL.
    bool converted(sqlite3_stmt* s, int value_column, int unit_column, epsg_code target, double& value) {
        if (sqlite3_column_type(s, value_column) == SQLITE_NULL) return false;
        value = sqlite3_column_double(s, value_column);
        const epsg_code unit = sqlite3_column_int64(s, unit_column);
        if (unit != target) value = value * factors.at(unit) / factors.at(target);
        return true;
    }

    // Composes both directions and compares with the expected forward values.
    void check(epsg_database& reader, epsg_code code, epsg_code method, epsg_code source, epsg_code target,
               const value_map& expected) {
        for (const int sign : {1, -1}) {
            std::string messages;
            const std::string text = reader.transformation_wkt(sign * code, 0, 0, messages);
            std::vector<epsg_code> order;
            const value_map actual = read_back(text, order);
            const bool stored_sense = sign > 0 || is_geocentric_method(method);
            std::set<std::string> names;
            for (const auto& entry : expected) names.insert(entry.first);
            std::set<std::string> written;
            for (const auto& entry : actual) written.insert(entry.first);
            if (names != written) {
                report(code * sign, "parameter names differ: " + text + " " + messages);
                continue;
            }
            for (const auto& [name, value] : expected) {
                const double wanted = stored_sense || is_fixed_point(name) ? value : -value;
                const double got = actual.at(name);
                // Relative 1e-12, or half the last of the 14 decimals the
                // writer gives a value below 1.
                const double bound = std::max(std::fabs(wanted) * 1e-12, std::fabs(wanted) < 1.0 ? 5.000001e-15 : 0.0);
                if (wanted == 0.0 ? got != 0.0 : std::fabs(got - wanted) > bound) {
                    report(code * sign, name + " " + std::to_string(got) + " vs " + std::to_string(wanted) + " in " +
                                            text.substr(text.find("PARAM_MT")));
                }
            }
            const std::vector<epsg_code> sense = stored_sense ? std::vector<epsg_code>{source, target}
                                                              : std::vector<epsg_code>{target, source};
            if (order.size() == 2 && order != sense) report(code * sign, "CRS order");
            ++composed;
        }
    }

    void report(epsg_code code, const std::string& what) {
        if (++failures <= 20) ADD_FAILURE() << "transformation " << code << ": " << what;
    }

    static std::string proj_db, dataset, error;
    static std::unique_ptr<test::temp_folder> folder;
    sqlite3* oracle = nullptr;
    std::map<epsg_code, double> factors;
    int failures = 0;
    int composed = 0;
};
std::string EpsgTransformationProjDb::proj_db, EpsgTransformationProjDb::dataset, EpsgTransformationProjDb::error;
std::unique_ptr<test::temp_folder> EpsgTransformationProjDb::folder;

TEST_F(EpsgTransformationProjDb, HelmertFamilyValuesInWrittenUnits) {
    epsg_database reader(dataset);
    ASSERT_TRUE(reader.is_open()) << reader.last_error_text();
    const int rows = query(
        "SELECT CAST(code AS INTEGER), CAST(method_code AS INTEGER), CAST(source_crs_code AS INTEGER), "
        "CAST(target_crs_code AS INTEGER), "
        "tx, ty, tz, CAST(translation_uom_code AS INTEGER), rx, ry, rz, CAST(rotation_uom_code AS INTEGER), "
        "scale_difference, CAST(scale_difference_uom_code AS INTEGER), "
        "rate_tx, rate_ty, rate_tz, CAST(rate_translation_uom_code AS INTEGER), "
        "rate_rx, rate_ry, rate_rz, CAST(rate_rotation_uom_code AS INTEGER), "
        "rate_scale_difference, CAST(rate_scale_difference_uom_code AS INTEGER), epoch, CAST(epoch_uom_code AS INTEGER), "
        "px, py, pz, CAST(pivot_uom_code AS INTEGER) FROM helmert_transformation_table WHERE auth_name = 'EPSG';",
        [&](sqlite3_stmt* s) {
            const epsg_code method = sqlite3_column_int64(s, 1);
            struct column {
                int value, unit;
                epsg_code target;
                const char* name;
            };
            const char* epoch = method == 1065 || method == 1066 ? "t_trans" : "t_0";
            const column columns[] = {
                {4, 7, 9001, "dx"},       {5, 7, 9001, "dy"},       {6, 7, 9001, "dz"},
                {8, 11, 9104, "ex"},      {9, 11, 9104, "ey"},      {10, 11, 9104, "ez"},
                {12, 13, 9202, "ppm"},    {14, 17, 1042, "rate_dx"}, {15, 17, 1042, "rate_dy"},
                {16, 17, 1042, "rate_dz"}, {18, 21, 1043, "rate_ex"}, {19, 21, 1043, "rate_ey"},
                {20, 21, 1043, "rate_ez"}, {22, 23, 1041, "rate_ppm"}, {24, 25, 1029, epoch},
                {26, 29, 9001, "cx"},     {27, 29, 9001, "cy"},     {28, 29, 9001, "cz"},
            };
            value_map expected;
            for (const column& c : columns) {
                double value = 0;
                if (converted(s, c.value, c.unit, c.target, value)) expected[c.name] = value;
            }
            check(reader, sqlite3_column_int64(s, 0), method, sqlite3_column_int64(s, 2), sqlite3_column_int64(s, 3),
                  expected);
        });
    EXPECT_GT(rows, 1000);
    EXPECT_EQ(composed, 2 * rows);
    EXPECT_EQ(failures, 0);
}

TEST_F(EpsgTransformationProjDb, GeographicOffsetsInDegreesAndMetres) {
    epsg_database reader(dataset);
    ASSERT_TRUE(reader.is_open()) << reader.last_error_text();
    std::string sql =
        "SELECT CAST(code AS INTEGER), CAST(method_code AS INTEGER), CAST(source_crs_code AS INTEGER), "
        "CAST(target_crs_code AS INTEGER)";
    for (int k = 1; k <= 7; ++k) {
        const std::string n = std::to_string(k);
        sql += ", CAST(param" + n + "_code AS INTEGER), param" + n + "_value, CAST(param" + n + "_uom_code AS INTEGER)";
    }
    sql += " FROM other_transformation WHERE auth_name = 'EPSG' AND method_code IN ('9619', '9660');";
    const int rows = query(sql.c_str(), [&](sqlite3_stmt* s) {
        value_map expected;
        for (int k = 0; k < 7; ++k) {
            const int column = 4 + 3 * k;
            const epsg_code parameter = sqlite3_column_int64(s, column);
            const char* name = parameter == 8601 ? "ey" : parameter == 8602 ? "ex" : parameter == 8603 ? "dz" : nullptr;
            double value = 0;
            if (name != nullptr && converted(s, column + 1, column + 2, parameter == 8603 ? 9001 : 9102, value)) {
                expected[name] = value;
            }
        }
        check(reader, sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1), sqlite3_column_int64(s, 2),
              sqlite3_column_int64(s, 3), expected);
    });
    EXPECT_GT(rows, 0);
    EXPECT_EQ(composed, 2 * rows);
    EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace Orv::geo2
