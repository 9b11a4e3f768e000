// The transformation search as one scoring table over synthetic pairs of
// CRSs, and the parameter range check.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "geo2/epsg/EpsgDatabase.h"
#include "tests/geo2/epsg/EpsgTestReader.h"

namespace Orv::geo2 {
namespace {

using i = std::int64_t;
using test::sql_null;

struct transformation {
    i code;
    i source;
    test::sql_value accuracy;
    i extent;
    i method;
    i deprecated;
};

// Area 9201 is the box 0..10 by 0..10; 9202 covers it, 9203 covers half,
// 9204 a fifth.
const transformation transformations[] = {
    // 1.0 against 0.5 over the same extent.
    {8111, 7811, 1.0, 9202, 9603, 0},
    {8112, 7811, 0.5, 9202, 9603, 0},
    // 3.0 defined for exactly the area beats both.
    {8121, 7812, 1.0, 9202, 9603, 0},
    {8122, 7812, 0.5, 9202, 9603, 0},
    {8123, 7812, 3.0, 9201, 9603, 0},
    // An unknown accuracy scores 999.
    {8131, 7813, sql_null, 9202, 9603, 0},
    {8132, 7813, 998.0, 9202, 9603, 0},
    {8133, 7823, 0.0, 9202, 9603, 0},
    // Full cover wins the first level over better accuracies on less cover.
    {8141, 7814, 5.0, 9203, 9603, 0},
    {8142, 7814, 9.0, 9202, 9603, 0},
    {8143, 7814, 1.0, 9204, 9603, 0},
    // Defined from the Greenwich twin of 7815.
    {8151, 7816, 1.0, 9202, 9603, 0},
    // Method selectors.
    {8171, 7817, 0.1, 9202, 9604, 0},
    {8172, 7817, 0.05, 9202, 9615, 0},
    {8173, 7817, 0.5, 9202, 9606, 0},
    {8174, 7817, 0.01, 9202, 9601, 0},
    // A withdrawn record before its replacement, and a withdrawn better one.
    {8181, 7818, 1.0, 9202, 9603, 1},
    {8182, 7818, 1.0, 9202, 9603, 0},
    {8183, 7818, 0.1, 9202, 9603, 1},
};

test::epsg_dataset_builder search_dataset() {
    test::epsg_dataset_builder b = test::epsg_fixture();
    test::add_extent(b, 9201, "Test area", 0.0, 10.0, 0.0, 10.0);
    test::add_extent(b, 9202, "Test cover", -5.0, 15.0, -5.0, 15.0);
    test::add_extent(b, 9203, "Test half", 0.0, 5.0, 0.0, 10.0);
    test::add_extent(b, 9204, "Test fifth", 0.0, 2.0, 0.0, 10.0);
    i usage = 5000;
    for (const transformation& t : transformations) {
        b.add("epsg_coordoperation", {{"coord_op_code", t.code},
                                      {"coord_op_name", "Test " + std::to_string(t.code)},
                                      {"coord_op_type", std::string("transformation")},
                                      {"source_crs_code", t.source},
                                      {"target_crs_code", i{4326}},
                                      {"coord_tfm_version", "V" + std::to_string(t.code)},
                                      {"coord_op_accuracy", t.accuracy},
                                      {"coord_op_method_code", t.method},
                                      {"deprecated", t.deprecated}});
        test::add_usage(b, usage++, "epsg_coordoperation", t.code, t.extent);
    }
    // 7815 is 7816 with its longitudes counted from another meridian.
    b.add("epsg_coordoperation", {{"coord_op_code", i{8150}},
                                  {"coord_op_name", std::string("Test rotation")},
                                  {"coord_op_type", std::string("transformation")},
                                  {"source_crs_code", i{7815}},
                                  {"target_crs_code", i{7816}},
                                  {"coord_op_method_code", i{9601}},
                                  {"deprecated", i{0}}});
    return b;
}

TEST(EpsgTransformationSearch, ScoringTable) {
    test::test_reader data(search_dataset());
    epsg_database& reader = data.reader;
    struct row {
        const char* what;
        i source, target, area;
        int selector;
        double min_overlap;  // levels: find_transformation
        i expected;
    };
    constexpr double levels = -2.0;
    const row rows[] = {
        {"0.5 beats 1.0", 7811, 4326, 9201, 0, levels, 8112},
        {"exact area bonus", 7812, 4326, 9201, 0, levels, 8123},
        {"no bonus without area", 7812, 4326, 0, 0, levels, 8122},
        {"accuracy 0 scores 999", 7813, 4326, 9201, 0, levels, 8132},
        {"accuracy 0 alone", 7823, 4326, 9201, 0, levels, 8133},
        {"full cover at 0.75", 7814, 4326, 9201, 0, levels, 8142},
        {"level 0.75", 7814, 4326, 9201, 0, 0.75, 8142},
        {"level 0.25", 7814, 4326, 9201, 0, 0.25, 8141},
        {"any overlap", 7814, 4326, 9201, 0, -1.0, 8143},
        {"area 0 covers all", 7814, 4326, 0, 0, 0.75, 8143},
        {"unknown area: last level only", 7814, 4326, 424242, 0, 0.25, 0},
        {"unknown area", 7814, 4326, 424242, 0, levels, 8143},
        {"Greenwich twin", 7815, 4326, 9201, 0, levels, 8151},
        {"twin target must match", 7815, 0, 9201, 0, levels, 0},
        {"selector 2: Helmert only", 7817, 4326, 9201, 2, levels, 8173},
        {"selector 1: grids", 7817, 4326, 9201, 1, levels, 8172},
        {"selector 0: no grids", 7817, 4326, 9201, 0, levels, 8171},
        {"withdrawn records", 7818, 4326, 9201, 0, levels, 8182},
        {"reverse direction not searched", 4326, 7811, 9201, 0, levels, 0},
        {"no source, target only", 0, 4326, 9201, 2, levels, 8123},
        {"no source, no target", 0, 0, 9201, 0, levels, 0},
        {"fixture ED50", 4230, 4326, 1296, 0, levels, 1311},
        {"fixture NTF", 4275, 4326, 3694, 2, levels, 1193},
    };
    for (const row& r : rows) {
        std::string version = "unchanged";
        const epsg_code found =
            r.min_overlap == levels
                ? reader.find_transformation(r.source, r.target, r.area, r.selector, version)
                : reader.find_transformation_min_overlap(r.source, r.target, r.area, r.selector, version,
                                                         r.min_overlap);
        EXPECT_EQ(found, r.expected) << r.what;
        if (r.expected >= 8100) {
            EXPECT_EQ(version, "V" + std::to_string(r.expected)) << r.what;
        }
        if (r.expected == 0) {
            EXPECT_EQ(version, "unchanged") << r.what;
        }
    }
    EXPECT_TRUE(epsg_database::is_not_grid_method(9603));
    EXPECT_FALSE(epsg_database::is_not_grid_method(9614));
    EXPECT_TRUE(epsg_database::is_not_grid_method((i{1} << 32) + 9615));
}

TEST(EpsgTransformationSearch, CheckParameters) {
    test::test_reader data;
    epsg_database& reader = data.reader;
    struct row {
        const char* what;
        i method;
        parameter_value_map values;
        int label_mode;
        std::string findings;
    };
    const row rows[] = {
        {"longitude offset 200", 9601, {{8602, 200.0}}, 0, ""},
        {"longitude offset 360", 9601, {{8602, 360.0}}, 0, ""},
        {"longitude offset 400", 9601, {{8602, 400.0}}, 0, "Longitude offset is above the maximum normals. "},
        {"longitude offset -200", 9601, {{8602, -200.0}}, 0, "Longitude offset is below the minimum normals. "},
        {"WKT label", 9601, {{8602, 400.0}}, 1, " is above the maximum normals. "},
        {"missing", 9601, {}, 0, "Longitude_Offset parameter is missing. "},
        {"extra values ignored", 9601, {{8602, 0.0}, {8605, 1e9}}, 0, ""},
        // 1193 alone gives the range of 9603: single values, ends accepted.
        {"on the ends", 9603, {{8605, -168.0}, {8606, -60.0}, {8607, 320.0}}, 0, ""},
        {"in query order",
         9603,
         {{8605, -169.0}, {8607, 321.0}},
         0,
         "X-axis translation is below the minimum normals. Y_Axis_Translation parameter is missing. "
         "Z-axis translation is above the maximum normals. "},
        {"method without rows", 9999, {{8602, 1e9}}, 0, ""},
        {"method without rows, no values", 9999, {}, 1, ""},
    };
    for (const row& r : rows) EXPECT_EQ(reader.check_parameters(r.method, r.values, r.label_mode), r.findings) << r.what;

    reader.close();
    const std::string failed = reader.check_parameters(9601, {}, 0);
    EXPECT_FALSE(failed.empty());
    EXPECT_EQ(failed, reader.last_error_text());
    std::string version = "unchanged";
    EXPECT_EQ(reader.find_transformation(4230, 4326, 0, 0, version), 0);
    EXPECT_EQ(version, "unchanged");
}

}  // namespace
}  // namespace Orv::geo2
