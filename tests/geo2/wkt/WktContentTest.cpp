#include "geo2/wkt/WktContent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "geo2/items/UnitOfMeasure.h"
#include "geo2/wkt/WktPredicates.h"
#include "tests/support/TestFolder.h"

namespace {

using namespace Orv::geo2;
using namespace Orv::geo2::wkt;

TEST(WktContent, KindTests) {
    struct kind_case {
        const char* text;
        bool geodetic, vertical, geodetic_or_vertical, crs, transform;
    };
    const kind_case cases[] = {
        {"GEOGCS[\"g\"]", true, false, true, true, false},
        {"PROJCS[\"p\"]", true, false, true, true, false},
        {"COMPD_CS[\"c\"]", true, false, true, true, false},
        {"VERT_CS[\"v\"]", false, true, true, true, false},
        {"LOCAL_CS[\"l\"]", false, false, false, true, false},
        {"TRANSFORM[\"t\"]", false, false, false, false, true},
        {"PARAM_MT[\"m\"]", false, false, false, false, false},
    };
    for (const kind_case& c : cases) {
        const wkt_object root(c.text);
        ASSERT_EQ(root.child_count(), 1u) << c.text;
        const wkt_object& node = root.children()[0];
        EXPECT_EQ(wkt_is_geodetic_crs(node), c.geodetic) << c.text;
        EXPECT_EQ(wkt_is_vertical_crs(node), c.vertical) << c.text;
        EXPECT_EQ(wkt_is_geodetic_or_vertical_crs(node), c.geodetic_or_vertical) << c.text;
        EXPECT_EQ(wkt_is_crs(node), c.crs) << c.text;
        EXPECT_EQ(wkt_is_transform(node), c.transform) << c.text;
    }
}

TEST(WktContent, ContentTestsOnTreesAndText) {
    struct content_case {
        const char* text;
        bool time_dependent, height, grid;  // on the tree
        bool text_grid;                     // on the text
    };
    const content_case cases[] = {
        {R"(COMPD_CS["c",PROJCS["p",GEOGCS["g",DATUM["d",TRANSFORM["t",PARAM_MT["ntv2"]]]]]])", false, false, true,
         true},
        {R"(TRANSFORM["t",PARAM_MT["NTV2"]])", false, false, false, true},
        {R"(TRANSFORM["t",PARAM_MT["Horizontal_Offset_Model"]])", false, false, true, true},
        {R"(TRANSFORM["t",PARAM_MT["time_dependent_position_vector"]])", true, false, false, false},
        {R"(VERT_CS["v",TRANSFORM["h",PARAM_MT["Height_Correction_Model"]]])", false, true, false, false},
        {R"(VERT_CS["v",TRANSFORM["h",PARAM_MT["Geoid_Height_Model"]]])", false, true, false, false},
        // A name elsewhere than PARAM_MT does not count in the tree.
        {R"(GEOGCS["nadcon",PARAMETER["grid_shift",1]])", false, false, false, true},
    };
    for (const content_case& c : cases) {
        const wkt_object tree(c.text);
        EXPECT_EQ(wkt_has_time_dependent_helmert(tree), c.time_dependent) << c.text;
        EXPECT_EQ(wkt_has_height_model(tree), c.height) << c.text;
        EXPECT_EQ(wkt_has_grid_shift(tree), c.grid) << c.text;
        EXPECT_EQ(wkt_text_has_grid_shift(c.text), c.text_grid) << c.text;
        EXPECT_EQ(wkt_text_has_time_dependent_helmert(c.text), c.time_dependent) << c.text;
        EXPECT_EQ(wkt_text_has_height_model(c.text), c.height) << c.text;
    }
    EXPECT_TRUE(wkt_text_has_time_dependent_helmert("x TIME_DEPENDENT_COORDINATE_FRAME y"));
    EXPECT_TRUE(wkt_text_has_height_model("geoid_height_model"));
}

TEST(WktContent, Editing) {
    const std::string text = R"(PROJCS["p",GEOGCS["g",AUTHORITY["EPSG","4326"]],AUTHORITY["ORV","12"],)"
                             R"(AUTHORITY["EPSG","32631"],DATUM["bare"],DATUM["full",SPHEROID["s",1,2]]])";
    struct edit_case {
        const char* what;
        std::function<bool(wkt_object&)> edit;
        bool result;
        std::string expected;
    };
    const edit_case cases[] = {
        {"EPSG direct child only", wkt_remove_epsg_authority, true,
         R"(PROJCS["p",GEOGCS["g",AUTHORITY["EPSG","4326"]],AUTHORITY["ORV","12"],DATUM["bare"],)"
         R"(DATUM["full",SPHEROID["s",1,2]]])"},
        {"ORV", wkt_remove_orv_authority, true,
         R"(PROJCS["p",GEOGCS["g",AUTHORITY["EPSG","4326"]],AUTHORITY["EPSG","32631"],DATUM["bare"],)"
         R"(DATUM["full",SPHEROID["s",1,2]]])"},
        {"all authorities", wkt_remove_authorities, true,
         R"(PROJCS["p",GEOGCS["g"],DATUM["bare"],DATUM["full",SPHEROID["s",1,2]]])"},
        {"keyword", [](wkt_object& t) { return wkt_remove_keyword(t, "SPHEROID"); }, true,
         R"(PROJCS["p",GEOGCS["g",AUTHORITY["EPSG","4326"]],AUTHORITY["ORV","12"],AUTHORITY["EPSG","32631"],)"
         R"(DATUM["bare"],DATUM["full"]])"},
        {"name only", [](wkt_object& t) { return wkt_remove_name_only(t, "DATUM"); }, true,
         R"(PROJCS["p",GEOGCS["g",AUTHORITY["EPSG","4326"]],AUTHORITY["ORV","12"],AUTHORITY["EPSG","32631"],)"
         R"(DATUM["full",SPHEROID["s",1,2]]])"},
    };
    for (const edit_case& c : cases) {
        wkt_object tree(text);
        EXPECT_EQ(c.edit(tree), c.result) << c.what;
        EXPECT_EQ(tree.to_string(), c.expected) << c.what;
    }
    wkt_object nested(R"(PROJCS["p",GEOGCS["g",AUTHORITY["EPSG","4326"]]])");
    EXPECT_FALSE(wkt_remove_epsg_authority(nested));
    wkt_object empty;
    EXPECT_FALSE(wkt_remove_orv_authority(empty));
    EXPECT_FALSE(wkt_remove_authorities(empty));
    wkt_object leaf(R"(UNIT["m",1])");
    EXPECT_FALSE(wkt_remove_authorities(leaf.children()[0]));
    // Nothing to remove, yet the node has children.
    wkt_object plain(R"(GEOGCS["g"])");
    EXPECT_TRUE(wkt_remove_authorities(plain));
}

TEST(WktContent, Metadata) {
    const wkt_object meta(R"(METADATA["new"])");
    struct metadata_case {
        const char* text;
        bool strip;
        bool set;
        std::string after_set;
    };
    const metadata_case cases[] = {
        {R"(GEOGCS["g"],METADATA["old"])", true, true, R"(GEOGCS["g"],METADATA["new"])"},
        {R"(GEOGCS["g"])", false, true, R"(GEOGCS["g"],METADATA["new"])"},
        {R"(METADATA["old"])", true, false, ""},
        {R"(METADATA["old"],GEOGCS["g"])", false, true, R"(METADATA["old"],GEOGCS["g"],METADATA["new"])"},
        {"", false, false, ""},
    };
    for (const metadata_case& c : cases) {
        wkt_object a(c.text);
        EXPECT_EQ(wkt_strip_metadata(a), c.strip) << c.text;
        wkt_object b(c.text);
        wkt_object taken;
        EXPECT_EQ(wkt_take_metadata(b, taken), c.strip) << c.text;
        EXPECT_EQ(taken.to_string(), c.strip ? R"(METADATA["old"])" : "") << c.text;
        wkt_object d(c.text);
        EXPECT_EQ(wkt_set_metadata(d, meta), c.set) << c.text;
        EXPECT_EQ(d.to_string(), c.after_set) << c.text;
    }
    // A node with a keyword is not a container.
    wkt_object node(R"(GEOGCS["g",METADATA["m"]])");
    EXPECT_FALSE(wkt_strip_metadata(node.children()[0]));
    EXPECT_FALSE(wkt_set_metadata(node.children()[0], meta));
}

TEST(WktContent, Equivalent) {
    const std::string a = R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],)"
                          R"(UNIT["degree",0.0174532925199433]],METADATA["a",PARAMETER["version",2]])";
    const std::string renamed = R"(GEOGCS["mine",DATUM["d",SPHEROID["s",6378137.0000001,298.257223563]],)"
                                R"(UNIT["degree",0.0174532925199433]])";
    const std::string with_bare_datum = R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,)"
                                        R"(298.257223563]],UNIT["degree",0.0174532925199433],DATUM["only"]])";
    const std::string other_value = R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.3]],)"
                                    R"(UNIT["degree",0.0174532925199433]])";
    struct equivalent_case {
        std::string b;
        bool without_names, with_names;
    };
    const equivalent_case cases[] = {
        {a, true, true},
        {renamed, true, false},
        {with_bare_datum, true, false},
        {other_value, false, false},
    };
    for (const equivalent_case& c : cases) {
        EXPECT_EQ(wkt_equivalent(a, c.b, false), c.without_names) << c.b;
        EXPECT_EQ(wkt_equivalent(a, c.b, true), c.with_names) << c.b;
    }
}

TEST(WktContent, GeoidFilesNumbersAndFiles) {
    const std::string text =
        R"(COMPD_CS["c",VERT_CS["v",TRANSFORM["t1",PARAM_MT["Geoid_Height_Model",)"
        R"(PARAMETER["geoid_model_file","a.gtx"],PARAMETER["other","x.gtx"]]],)"
        R"(TRANSFORM["t2",PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_file","b.gtx"]]]],)"
        R"(PARAMETER["geoid_model_file","c.gtx"]])";
    EXPECT_EQ(wkt_geoid_model_files(text), (std::vector<std::string>{"a.gtx", "b.gtx", "c.gtx"}));
    EXPECT_TRUE(wkt_geoid_model_files("GEOGCS[\"g\"]").empty());
    EXPECT_TRUE(wkt_geoid_model_files("PARAMETER[\"geoid_model_file\"]").empty());

    struct int_case {
        const char* text;
        int expected;
    };
    const int_case ints[] = {{"42abc", 42}, {"abc", 0}, {"99999999999", 0}, {"  -17 x", -17},
                             {"", 0},       {"+8", 8},  {"2147483647", 2147483647}, {"-2147483649", 0}};
    for (const int_case& c : ints) EXPECT_EQ(string_to_int_or_zero(c.text), c.expected) << c.text;

    const OrvTest::TestFolder folder("wkt_write_text");
    const std::filesystem::path path = folder.Path() / "out.txt";
    ASSERT_TRUE(write_text_file("first, longer content\n", path.string()));
    ASSERT_TRUE(write_text_file("two\r\nlines", path.string()));
    std::ifstream in(path, std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    EXPECT_EQ(read.str(), "two\r\nlines");
    EXPECT_FALSE(write_text_file("x", (folder.Path() / "no_such_folder" / "f.txt").string()));

    const unit_of_measure survey = make_survey_unit();
    EXPECT_EQ(survey.name(), "survey unit");
    EXPECT_EQ(survey.authority_name(), "ORV");
    EXPECT_EQ(survey.authority_code(), 9000);
    const unit_of_measure year = unit_of_measure::year();
    EXPECT_EQ(year.alias(), "yr");
    EXPECT_EQ(year.factor(), 31556925.445);
    EXPECT_EQ(year.type(), 4);
}

}  // namespace
