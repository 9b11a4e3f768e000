#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/wkt/WktObject.h"
#include "tests/geo2/epsg/EpsgTestReader.h"

namespace Orv::geo2 {
namespace {

using wkt::wkt_object;
using rename_table = std::map<std::string, std::string>;

// The first top-level node of the text.
wkt_object parsed(const std::string& text) {
    wkt_object root;
    EXPECT_TRUE(root.parse(text)) << text;
    EXPECT_EQ(root.child_count(), 1U) << text;
    return root.child_count() == 1 ? root.children().front() : wkt_object();
}

// A projected CRS and a transformation from its geographic CRS, both naming
// that CRS the same way, and a height model recording it as its datum.
const char* const projected_and_transformation =
    "PROJCS[\"my utm\",GEOGCS[\"my wgs\",DATUM[\"my wgs\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
    "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
    "UNIT[\"metre\",1]]"
    "TRANSFORM[\"to wgs\",PARAM_MT[\"Geoid_Height_Model\",PARAMETER[\"model_datum_name\",\"my wgs\"]],"
    "GEOGCS[\"my wgs\",DATUM[\"my wgs\",SPHEROID[\"WGS 84\",6378137,298.257223563]]],"
    "VERT_CS[\"my height\",VERT_DATUM[\"msl\",2005]]]";

class EpsgRenamingTest : public test::shared_reader_suite<test::epsg_fixture> {};

TEST_F(EpsgRenamingTest, SetEpsgAuthority) {
    struct row {
        const char* node;
        epsg_code code;
        bool result;
        const char* after;
    };
    const row rows[] = {
        // Already carrying a code: kept, whatever code is asked for.
        {"GEOGCS[\"a\",AUTHORITY[\"EPSG\",\"4326\"]]", 4258, true, "GEOGCS[\"a\",AUTHORITY[\"EPSG\",\"4326\"]]"},
        {"GEOGCS[\"a\",AUTHORITY[\"EPSG\",\"4326\"]]", 0, true, "GEOGCS[\"a\",AUTHORITY[\"EPSG\",\"4326\"]]"},
        // Another authority only: an EPSG one is appended.
        {"GEOGCS[\"a\",AUTHORITY[\"ORV\",\"12\"]]", 4326, true,
         "GEOGCS[\"a\",AUTHORITY[\"ORV\",\"12\"],AUTHORITY[\"EPSG\",\"4326\"]]"},
        // An EPSG authority of code 0 takes the code: still one child, read
        // first as before.
        {"GEOGCS[\"a\",AUTHORITY[\"EPSG\",\"0\"],UNIT[\"degree\",0.0174532925199433]]", 4326, true,
         "GEOGCS[\"a\",AUTHORITY[\"EPSG\",\"4326\"],UNIT[\"degree\",0.0174532925199433]]"},
        {"GEOGCS[\"a\",AUTHORITY[\"EPSG\",\"x\"]]", 4326, true, "GEOGCS[\"a\",AUTHORITY[\"EPSG\",\"4326\"]]"},
        {"GEOGCS[\"a\",AUTHORITY[\"EPSG\"]]", 4326, true, "GEOGCS[\"a\",AUTHORITY[\"EPSG\",\"4326\"]]"},
        {"GEOGCS[\"a\",AUTHORITY[\"EPSG\",\"0\"]]", 0, false, "GEOGCS[\"a\",AUTHORITY[\"EPSG\",\"0\"]]"},
        {"GEOGCS[\"a\"]", 0, false, "GEOGCS[\"a\"]"},
        {"GEOGCS[\"a\"]", 4326, true, "GEOGCS[\"a\",AUTHORITY[\"EPSG\",\"4326\"]]"},
    };
    for (const row& r : rows) {
        wkt_object node = parsed(r.node);
        EXPECT_EQ(epsg_database::set_epsg_authority(&node, r.code), r.result) << r.node;
        EXPECT_EQ(node.to_string(), r.after) << r.node;
        EXPECT_EQ(epsg_database::authority_code(&node), std::string(r.after).find("4326") != std::string::npos ? 4326 : 0)
            << r.node;
    }
    EXPECT_FALSE(epsg_database::set_epsg_authority(nullptr, 4326));
}

TEST_F(EpsgRenamingTest, NameOfIsTheStoredName) {
    EXPECT_EQ(reader().name_of(4326), "WGS 84");
    EXPECT_EQ(reader().name_of(32631), "WGS 84 / UTM zone 31N");
    EXPECT_EQ(reader().name_of(1), "");

    wkt_object root;
    ASSERT_TRUE(root.parse("GEOGCS[\"wgs_84\",AUTHORITY[\"EPSG\",\"4326\"]]"));
    std::string old_name;
    std::string new_name;
    EXPECT_TRUE(reader().rename_to_epsg_name(&root, "GEOGCS", old_name, new_name));
    EXPECT_EQ(old_name, "wgs_84");
    EXPECT_EQ(new_name, "WGS 84");
    EXPECT_EQ(root.children().front().name(), "WGS 84");
}

TEST_F(EpsgRenamingTest, RenameToEpsgNameRefusals) {
    struct row {
        const char* text;
        const char* keyword;
    };
    const row rows[] = {
        {"GEOGCS[\"a\"]", "GEOGCS"},                                  // no authority
        {"GEOGCS[\"a\",AUTHORITY[\"EPSG\",\"0\"]]", "GEOGCS"},        // code 0
        {"GEOGCS[\"a\",AUTHORITY[\"ORV\",\"4326\"]]", "GEOGCS"},      // not EPSG
        {"GEOGCS[\"a\",AUTHORITY[\"EPSG\",\"12345\"]]", "GEOGCS"},    // no stored name
        {"GEOGCS[\"a\",AUTHORITY[\"EPSG\",\"4326\"]]", "PROJCS"},     // no such node
    };
    for (const row& r : rows) {
        wkt_object root;
        ASSERT_TRUE(root.parse(r.text));
        const std::string before = root.to_string();
        std::string old_name;
        std::string new_name;
        EXPECT_FALSE(reader().rename_to_epsg_name(&root, r.keyword, old_name, new_name)) << r.text;
        EXPECT_EQ(root.to_string(), before);
    }
    std::string old_name;
    std::string new_name;
    EXPECT_FALSE(reader().rename_to_epsg_name(nullptr, "GEOGCS", old_name, new_name));
}

TEST_F(EpsgRenamingTest, CatalogueCallingOrderEndToEnd) {
    wkt_object root;
    ASSERT_TRUE(root.parse(projected_and_transformation));
    wkt_epsg_codes codes;
    codes.geographic_crs = 4326;
    codes.projected_crs = 32631;
    codes.vertical_crs = 5714;
    ASSERT_TRUE(epsg_database::set_epsg_authorities(&root, codes));
    epsg_renames renames;
    renames.by_kind[2] = {{"stale", "entry"}};
    ASSERT_TRUE(reader().collect_epsg_renames(&root, renames));
    EXPECT_EQ(renames.by_kind, (std::array<rename_table, 4>{rename_table{{"my wgs", "WGS 84"}},
                                                            rename_table{{"my utm", "WGS 84 / UTM zone 31N"}},
                                                            rename_table{},
                                                            rename_table{{"my height", "MSL height"}}}));
    ASSERT_TRUE(epsg_database::add_authorities(&root, renames));

    const wkt_object& projected = root.children()[0];
    const wkt_object& transformation = root.children()[1];
    EXPECT_EQ(projected.name(), "WGS 84 / UTM zone 31N");
    EXPECT_EQ(epsg_database::authority_code(&projected), 32631);
    for (const wkt_object* geographic : {projected.child("GEOGCS"), transformation.child("GEOGCS")}) {
        ASSERT_NE(geographic, nullptr);
        EXPECT_EQ(geographic->name(), "WGS 84");
        EXPECT_EQ(epsg_database::authority_code(geographic), 4326);
        // Datums of the same name are no CRS nodes and keep theirs.
        EXPECT_EQ(geographic->child("DATUM")->name(), "my wgs");
    }
    // The height model's datum name follows its CRS.
    EXPECT_EQ(transformation.find("PARAMETER")->value_string(1), "WGS 84");
    EXPECT_EQ(transformation.child("VERT_CS")->name(), "MSL height");
    EXPECT_EQ(epsg_database::authority_code(transformation.child("VERT_CS")), 5714);
}

// A projected CRS and its base named alike, the base copied into a
// transformation and recorded by a height model: each kind's nodes take the
// name of their own kind's code, or keep theirs when that kind has none.
TEST_F(EpsgRenamingTest, TwoKindsSharingAnOldName) {
    const std::string projected =
        "PROJCS[\"same\",GEOGCS[\"same\",DATUM[\"d\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
        "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
        "UNIT[\"metre\",1]]";
    const std::string transformation =
        "TRANSFORM[\"to wgs\",PARAM_MT[\"Geoid_Height_Model\",PARAMETER[\"model_datum_name\",\"same\"]],"
        "GEOGCS[\"same\",DATUM[\"d\",SPHEROID[\"WGS 84\",6378137,298.257223563]]],"
        "VERT_CS[\"h\",VERT_DATUM[\"msl\",2005]]]";
    struct row {
        bool with_transformation;
        epsg_code geographic;
        epsg_code projected;
        const char* projected_name;
        const char* geographic_name;  // in the PROJCS and, when there, in the TRANSFORM
        const char* model_datum_name;
    };
    const row rows[] = {
        {false, 4326, 32631, "WGS 84 / UTM zone 31N", "WGS 84", nullptr},
        {true, 4326, 32631, "WGS 84 / UTM zone 31N", "WGS 84", "WGS 84"},
        // One kind identified: the other kind's nodes keep the shared name.
        {true, 0, 32631, "WGS 84 / UTM zone 31N", "same", "same"},
        {true, 4326, 0, "same", "WGS 84", "WGS 84"},
    };
    for (const row& r : rows) {
        const std::string text = r.with_transformation ? projected + transformation : projected;
        SCOPED_TRACE(text + " " + std::to_string(r.geographic) + " " + std::to_string(r.projected));
        wkt_object root;
        ASSERT_TRUE(root.parse(text));
        wkt_epsg_codes codes;
        codes.geographic_crs = r.geographic;
        codes.projected_crs = r.projected;
        ASSERT_TRUE(epsg_database::set_epsg_authorities(&root, codes));
        epsg_renames renames;
        ASSERT_TRUE(reader().collect_epsg_renames(&root, renames));
        ASSERT_TRUE(epsg_database::add_authorities(&root, renames));

        const wkt_object& projcs = root.children()[0];
        EXPECT_EQ(projcs.name(), r.projected_name);
        std::vector<const wkt_object*> geographic = {projcs.child("GEOGCS")};
        if (r.with_transformation) geographic.push_back(root.children()[1].child("GEOGCS"));
        for (const wkt_object* g : geographic) {
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->name(), r.geographic_name);
            EXPECT_EQ(epsg_database::authority_code(g), r.geographic);
            EXPECT_EQ(g->child("DATUM")->name(), "d");
        }
        if (r.model_datum_name != nullptr) {
            EXPECT_EQ(root.children()[1].find("PARAMETER")->value_string(1), r.model_datum_name);
        }
    }
}

TEST_F(EpsgRenamingTest, ProjectedCodeZeroLeavesProjectedNodes) {
    wkt_object root;
    ASSERT_TRUE(root.parse(projected_and_transformation));
    wkt_epsg_codes codes;
    codes.geographic_crs = 4326;
    ASSERT_TRUE(epsg_database::set_epsg_authorities(&root, codes));
    const wkt_object& projected = root.children()[0];
    EXPECT_EQ(projected.child("AUTHORITY"), nullptr);
    EXPECT_EQ(epsg_database::authority_code(projected.child("GEOGCS")), 4326);
    EXPECT_EQ(epsg_database::authority_code(root.children()[1].child("GEOGCS")), 4326);
    EXPECT_EQ(root.children()[1].child("VERT_CS")->child("AUTHORITY"), nullptr);

    epsg_renames renames;
    ASSERT_TRUE(reader().collect_epsg_renames(&root, renames));
    EXPECT_EQ(renames.merged(), (rename_table{{"my wgs", "WGS 84"}}));
    ASSERT_TRUE(epsg_database::add_authorities(&root, renames));
    EXPECT_EQ(projected.name(), "my utm");
    EXPECT_EQ(root.children()[1].child("GEOGCS")->name(), "WGS 84");
}

TEST_F(EpsgRenamingTest, RenameNode) {
    const rename_table renames = {{"my wgs", "WGS 84"}};
    struct row {
        const char* node;
        bool result;
        const char* after;
    };
    const row rows[] = {
        {"GEOGCS[\"my wgs\"]", true, "GEOGCS[\"WGS 84\"]"},
        {"VERT_CS[\"my wgs\"]", true, "VERT_CS[\"WGS 84\"]"},
        {"GEOGCS[\"other\"]", false, "GEOGCS[\"other\"]"},
        // Neither a CRS nor the model's datum parameter: untouched.
        {"DATUM[\"my wgs\"]", false, "DATUM[\"my wgs\"]"},
        {"PARAMETER[\"my wgs\",1]", false, "PARAMETER[\"my wgs\",1]"},
        {"PARAMETER[\"model_datum_name\",\"my wgs\"]", true, "PARAMETER[\"model_datum_name\",\"WGS 84\"]"},
        {"PARAMETER[\"model_datum_name\",\"other\"]", false, "PARAMETER[\"model_datum_name\",\"other\"]"},
        {"PARAMETER[\"other_name\",\"my wgs\"]", false, "PARAMETER[\"other_name\",\"my wgs\"]"},
    };
    for (const row& r : rows) {
        wkt_object node = parsed(r.node);
        EXPECT_EQ(rename_node(&node, renames), r.result) << r.node;
        EXPECT_EQ(node.to_string(), r.after) << r.node;
    }
    EXPECT_FALSE(rename_node(nullptr, renames));
}

TEST_F(EpsgRenamingTest, AddAuthoritiesEdges) {
    EXPECT_FALSE(epsg_database::add_authorities(nullptr, rename_table{{"a", "b"}}));
    EXPECT_FALSE(epsg_database::add_authorities(nullptr, epsg_renames{}));
    wkt_object root;
    ASSERT_TRUE(root.parse(projected_and_transformation));
    const std::string before = root.to_string();
    EXPECT_TRUE(epsg_database::add_authorities(&root, rename_table{}));
    EXPECT_TRUE(epsg_database::add_authorities(&root, epsg_renames{}));
    EXPECT_EQ(root.to_string(), before);
    // Renaming adds no AUTHORITY element.
    EXPECT_TRUE(epsg_database::add_authorities(&root, rename_table{{"my utm", "x"}}));
    EXPECT_EQ(root.children()[0].name(), "x");
    EXPECT_EQ(root.count("AUTHORITY"), 0U);
}

TEST_F(EpsgRenamingTest, EverywhereRefusals) {
    wkt_object root;
    ASSERT_TRUE(root.parse(projected_and_transformation));
    const std::string before = root.to_string();
    EXPECT_FALSE(epsg_database::set_epsg_authority_everywhere(nullptr, "GEOGCS", 4326));
    EXPECT_FALSE(epsg_database::set_epsg_authority_everywhere(&root, "GEOGCS", 0));
    EXPECT_FALSE(epsg_database::set_epsg_authority_everywhere(&root, "COMPD_CS", 9705));
    EXPECT_EQ(root.to_string(), before);
}

}  // namespace
}  // namespace Orv::geo2
