// Queries and WKT edits of CRS definitions over the fixture dataset: the
// WGS 84 equivalents, the datum transformation node, TOWGS84 turned into a
// TRANSFORM, replacing transformations, comparisons and metadata.

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/geo2/manager/CrsDefinitionFixture.h"

namespace Orv::geo2::test {
namespace {

using wkt::wkt_object;

// Checks what a CRS definition answers about itself and how its WKT tree changes under edits. Each
// suite test builds definitions from text over the shared reader, asks or edits, and then reads
// the tree, the text or the manager again. The edits build on each other: towgs84_to_transform
// moves a datum's shift into a TRANSFORM beside the CRS, transformations_text writes such nodes
// out, and replace_transformations puts a text of them in their place and rebuilds the manager. An
// edit that fails must leave the text as it was.
const std::string ed50_geogcs = R"(GEOGCS["ED50",)" + ed50_geogcs_body + "]";

// Needs no dataset, since the function works on the code alone; hence a plain TEST without the
// suite.
TEST(Wgs84EquivalentCodes, MembershipOfBothLists) {
    // Written out again from the published lists, apart from the library's table.
    const std::set<epsg_code> ten{4326, 4269, 4258, 6318, 4759, 6783, 6322, 6325, 4140, 4617};
    // Three codes, 4269, 4258 and 4617, stand in the short list too, which is why the union below
    // has 10 + 72 - 3 = 79 members. The size check would also catch a code typed twice within this
    // table.
    const std::vector<epsg_code> table{
        4130, 4176, 4764, 4172, 4190, 4694, 5340, 4667, 4283, 4762, 5264, 5354, 5246, 4617, 4558, 4640, 5489, 6135,
        5360, 4686, 4046, 5365, 4761, 5393, 4180, 4258, 5593, 4173, 4151, 4171, 4624, 4747, 4659, 5324, 4755, 3889,
        4670, 6706, 4758, 4612, 4737, 4166, 4674, 4661, 4669, 4702, 4470, 4483, 6365, 4023, 4749, 4167, 4269, 5371,
        5546, 5373, 4763, 5013, 4627, 4075, 4765, 4148, 4170, 4081, 4463, 4619, 3824, 5252, 5381, 4189, 4055, 4163};
    ASSERT_EQ(table.size(), 72u);
    std::set<epsg_code> all(ten);
    all.insert(table.begin(), table.end());
    EXPECT_EQ(all.size(), 10u + 72u - 3u);
    // Walks through all codes below 10000, so a code wrongly accepted is found as surely as one
    // left out; the listed codes all lie in this range.
    for (epsg_code code = 0; code < 10000; ++code)
        EXPECT_EQ(is_wgs84_equivalent_code(code), all.count(code) == 1) << code;
    // The first value equals 4326 in its low 32 bits and would pass if the code were cut to 32
    // bits on the way. The other two are a negative code and a projected CRS on WGS 84.
    for (epsg_code code : {epsg_code{4326} + (epsg_code{1} << 32), epsg_code{-4326}, epsg_code{32631}})
        EXPECT_FALSE(is_wgs84_equivalent_code(code)) << code;
}

// The node is chosen by rank: the last TRANSFORM of the list, else the TOWGS84 of the datum, else
// none. The flag turns false only when there was more than one TRANSFORM to choose from.
TEST_F(CrsDefinitionSuite, DatumTransformationNode) {
    // The two transforms differ in name and in dx (-87 and -89), and the name tells which one was
    // chosen.
    const std::string t1 = R"(TRANSFORM["ED50 to WGS 84 first",)" + ed50_geogcs + "," + wgs84_geogcs +
                           R"(,PARAM_MT["Geocentric_Translation",PARAMETER["dx",-87],PARAMETER["dy",-98],PARAMETER["dz",-121]]])";
    const std::string t2 = R"(TRANSFORM["ED50 to WGS 84 second",)" + ed50_geogcs + "," + wgs84_geogcs +
                           R"(,PARAM_MT["Geocentric_Translation",PARAMETER["dx",-89],PARAMETER["dy",-98],PARAMETER["dz",-121]]])";
    struct node_case {
        const char* label;
        std::string text;
        std::string node_name;  // empty: no node
        std::string keyword;
        bool single;
    };
    // ED50 has a TOWGS84 in the first three rows, and a TRANSFORM beside it wins. For 4258 the
    // answer is no node although a TOWGS84 is written: the code counts as equivalent to WGS 84.
    const std::vector<node_case> cases{
        {"two transforms", ed50_geogcs + "," + t1 + "," + t2, "ED50 to WGS 84 second", "TRANSFORM", false},
        {"one transform", ed50_geogcs + "," + t1, "ED50 to WGS 84 first", "TRANSFORM", true},
        {"TOWGS84 only", ed50_geogcs, "", "TOWGS84", true},
        {"4258 with TOWGS84",
         R"(GEOGCS["ETRS89",DATUM["European_Terrestrial_Reference_System_1989",SPHEROID["GRS 1980",6378137,298.257222101],)"
         R"(TOWGS84[0,0,0,0,0,0,0]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433],AUTHORITY["EPSG","4258"]])",
         "", "", true},
        {"4326", wgs84_geogcs, "", "", true},
    };
    for (const node_case& c : cases) {
        SCOPED_TRACE(c.label);
        const CrsDefinition d = Definition(c.text);
        // Starts as the opposite of what is expected, so a call that forgets to set the flag fails
        // the check.
        bool single = !c.single;
        const wkt_object* node = d.datum_transformation_node(single);
        EXPECT_EQ(single, c.single);
        if (c.keyword.empty()) {
            EXPECT_EQ(node, nullptr);
            continue;
        }
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->keyword(), c.keyword);
        // The TOWGS84 row leaves the name empty as well; there the keyword alone is compared.
        if (!c.node_name.empty()) {
            EXPECT_EQ(node->name(), c.node_name);
        }
    }
}

// The seven values leave the datum and return as a position_vector method, in a TRANSFORM from the
// definition's own GEOGCS to that of EPSG 4326.
TEST_F(CrsDefinitionSuite, Towgs84BecomesATransform) {
    CrsDefinition d = Definition(ed50_geogcs);
    ASSERT_NE(d.find_node("TOWGS84"), nullptr);
    // Taken before the edit, because the new node must come as one more child at the end of the
    // list, beside the CRS and not inside it.
    const std::size_t children = d.wkt()->child_count();
    const bool had_transformations = d.has_transformations();
    ASSERT_TRUE(d.towgs84_to_transform());
    EXPECT_EQ(d.find_node("TOWGS84"), nullptr);
    ASSERT_EQ(d.wkt()->child_count(), children + 1);
    const wkt_object& t = d.wkt()->children().back();
    EXPECT_EQ(t.keyword(), "TRANSFORM");
    // Source CRS, target CRS and method, in this order.
    ASSERT_EQ(t.child_count(), 3u);
    wkt_object bare(ed50_geogcs);
    bare.remove(bare.find("TOWGS84"));
    const wkt_object expected_source = *bare.find("GEOGCS");
    // Built from the name found in the definition after the edit rather than from a fixed text,
    // since reading may have renamed the GEOGCS.
    EXPECT_EQ(t.name(), d.find_node("GEOGCS")->name() + "_to_WGS84");
    EXPECT_EQ(t.children()[0].to_string(false), d.find_node("GEOGCS")->to_string(false));
    std::string note;
    // The target is the dataset's own text of 4326, asked for without TOWGS84, so that no shift is
    // nested in the transform.
    EXPECT_EQ(t.children()[1].to_string(false),
              wkt_object(reader().crs_wkt(4326, false, 0, note)).find("GEOGCS")->to_string(false));
    const wkt_object& method = t.children()[2];
    EXPECT_EQ(method.keyword(), "PARAM_MT");
    EXPECT_EQ(method.name(), "position_vector");
    // The order of the TOWGS84 values: three shifts, three rotations and the scale. ED50 gives
    // -87, -98, -121 and four zeros, and the zeros are written out too.
    const std::vector<std::pair<std::string, double>> parameters{{"dx", -87}, {"dy", -98}, {"dz", -121}, {"ex", 0},
                                                                 {"ey", 0},   {"ez", 0},   {"ppm", 0}};
    ASSERT_EQ(method.child_count(), parameters.size());
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        EXPECT_EQ(method.children()[i].keyword(), "PARAMETER");
        EXPECT_EQ(method.children()[i].name(), parameters[i].first);
        // Value 0 of a PARAMETER is its name, so the number is value 1. Whole numbers pass through
        // the text unchanged and can be compared exactly.
        EXPECT_EQ(method.children()[i].value_double(1), parameters[i].second);
    }
    EXPECT_EQ(d.has_transformations(), had_transformations);
    // The source GEOGCS is the definition's own, read as the dataset names it.
    EXPECT_EQ(t.children()[0].find("TOWGS84"), nullptr);
    EXPECT_EQ(expected_source.find("SPHEROID")->name(), t.children()[0].find("SPHEROID")->name());
}

// Covers values that are no shift, that cannot be read, or that are written oddly but can be read.
TEST_F(CrsDefinitionSuite, Towgs84EdgeCases) {
    struct edge_case {
        const char* label;
        std::string towgs84;
        const char* error;  // null: no error
        bool removed;
        std::size_t added;
    };
    // Seven zeros shift nothing, so the node goes and no TRANSFORM comes. Three values are too
    // few: the missing fourth fails like a text that is no number. 1e999 lies beyond the range of
    // a double. Hexadecimal and nan are refused although std::stod would take them, while blanks,
    // a tab and a single plus sign around a quoted number are accepted.
    const std::vector<edge_case> cases{
        {"all zero", "TOWGS84[0,0,0,0,0,0,0]", nullptr, true, 0},
        {"no number", R"(TOWGS84[0,"east",0,0,0,0,0])", "invalid stod argument", false, 0},
        {"too few values", "TOWGS84[1,2,3]", "invalid stod argument", false, 0},
        {"out of range", "TOWGS84[1e999,0,0,0,0,0,0]", "stod argument out of range", false, 0},
        {"hexadecimal", "TOWGS84[0x10,0,0,0,0,0,0]", "invalid stod argument", false, 0},
        {"sign twice", R"(TOWGS84["+-1",0,0,0,0,0,0])", "invalid stod argument", false, 0},
        {"not a finite number", R"(TOWGS84["nan",0,0,0,0,0,0])", "invalid stod argument", false, 0},
        {"blanks around quoted values", "TOWGS84[\" 1 \",\"+2\t\",3,0,0,0,0]", nullptr, true, 1},
    };
    for (const edge_case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string text = R"(GEOGCS["Mine",DATUM["Mine",SPHEROID["Mine",6378000,300],)" + c.towgs84 +
                                 R"(],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";
        CrsDefinition d = Definition(text);
        const std::string before = d.wkt_text();
        // Rows with an error use just the message; removed and added are not looked at for them.
        if (c.error != nullptr) {
            try {
                d.towgs84_to_transform();
                // Reached only when nothing was thrown. An exception of another type passes both
                // handlers and fails the test by itself.
                ADD_FAILURE() << "no exception";
            } catch (const std::invalid_argument& e) {
                EXPECT_STREQ(e.what(), c.error);
            } catch (const std::out_of_range& e) {
                EXPECT_STREQ(e.what(), c.error);
            }
            // All values must be read before the tree is touched: a throw halfway may not leave
            // the TOWGS84 gone with no TRANSFORM in its place.
            EXPECT_EQ(d.wkt_text(), before);
            continue;
        }
        EXPECT_TRUE(d.towgs84_to_transform());
        EXPECT_EQ(d.find_node("TOWGS84") == nullptr, c.removed);
        std::size_t transforms = 0;
        for (const wkt_object& child : d.wkt()->children()) transforms += child.keyword() == "TRANSFORM" ? 1 : 0;
        EXPECT_EQ(transforms, c.added);
    }
    // Nothing to do.
    CrsDefinition plain = Definition(wgs84_geogcs);
    const std::string before = plain.wkt_text();
    // True means that no TOWGS84 is left to convert, not that something was changed.
    EXPECT_TRUE(plain.towgs84_to_transform());
    EXPECT_EQ(plain.wkt_text(), before);
}

// Putting a definition's own transformations back must keep them, and an empty text must take them
// all out, from the tree and from the manager alike.
TEST_F(CrsDefinitionSuite, ReplaceTransformations) {
    CrsDefinition d = Definition(ed50_geogcs);
    // Comes first because transformations_text has a TRANSFORM to write only after the shift has
    // become one.
    ASSERT_TRUE(d.towgs84_to_transform());
    ASSERT_TRUE(d.replace_transformations(d.transformations_text()));
    ASSERT_TRUE(d.has_transformations());
    ASSERT_EQ(d.manager()->transformation_definitions().size(), 1u);

    // Empty text: the list and the rebuilt manager hold no datum transformation.
    EXPECT_TRUE(d.replace_transformations(""));
    EXPECT_FALSE(d.has_transformations());
    // The one child left is the CRS itself.
    EXPECT_EQ(d.wkt()->child_count(), 1u);
    EXPECT_EQ(d.transformations_text(), "");
    ASSERT_NE(d.manager(), nullptr);
    EXPECT_TRUE(d.manager()->transformation_definitions().empty());

    // The first TOWGS84 goes as well.
    CrsDefinition t = Definition(ed50_geogcs);
    // No conversion beforehand here: the shift still sits inside the datum and must go from there,
    // or it would survive the removal.
    EXPECT_TRUE(t.replace_transformations(""));
    EXPECT_EQ(t.find_node("TOWGS84"), nullptr);
}

// A projected CRS and the geographic CRS it is based on are different horizontally, asked from
// either side. Null never equals anything, and the self-comparisons guard against a query that
// always says no.
TEST_F(CrsDefinitionSuite, Comparisons) {
    const CrsDefinition projected = Definition(utm31_projcs("WGS 84 / UTM zone 31N"));
    const CrsDefinition geographic = Definition(wgs84_geogcs);
    const CrsDefinition other_geographic = Definition(ed50_geogcs);
    EXPECT_FALSE(projected.same_horizontal(&geographic));
    EXPECT_FALSE(geographic.same_horizontal(&projected));
    EXPECT_TRUE(projected.same_horizontal(&projected));
    EXPECT_FALSE(geographic.same_horizontal(&other_geographic));
    EXPECT_FALSE(projected.same_horizontal(nullptr));
    EXPECT_FALSE(projected.same_wkt(nullptr));
    EXPECT_TRUE(projected.same_wkt(&projected));
    EXPECT_FALSE(projected.same_wkt(&geographic));
    // Neither has a vertical part.
    EXPECT_TRUE(projected.same_vertical(&geographic));
}

TEST_F(CrsDefinitionSuite, TextQueries) {
    // The method has no parameters; the text queries read the node without needing a usable
    // transformation.
    const std::string t1 = R"(TRANSFORM["T1",)" + ed50_geogcs + "," + wgs84_geogcs + R"(,PARAM_MT["x"]])";
    const CrsDefinition d = Definition(R"(PROJCS["South polar",GEOGCS["Mine",DATUM["Mine",SPHEROID["Mine",6378000,300]],)"
                                       R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],)"
                                       R"(PROJECTION["Polar_Stereographic"],PARAMETER["latitude_of_origin",-71],)"
                                       R"(UNIT["metre",1]],)" + t1);
    // The polar projection with its latitude of origin at -71 gives both answers; the UTM zone
    // further down must give neither.
    EXPECT_TRUE(d.is_polar());
    EXPECT_TRUE(d.is_southern());
    EXPECT_TRUE(d.has_transformations());
    EXPECT_EQ(d.transformations_text(), wkt_object(t1).to_string(false));
    // The projection is dropped, but the transformations stay, joined to the GEOGCS by a comma so
    // that the result reads as a list again.
    EXPECT_EQ(d.geographic_wkt(), d.find_node("GEOGCS")->to_string(false) + "," + wkt_object(t1).to_string(false));
    EXPECT_EQ(d.crs_node()->keyword(), "PROJCS");
    EXPECT_EQ(d.engineering_node(), nullptr);

    const CrsDefinition north = Definition(utm31_projcs("WGS 84 / UTM zone 31N"));
    EXPECT_FALSE(north.is_polar());
    EXPECT_FALSE(north.is_southern());
    EXPECT_EQ(north.grid_file_count(), 0u);
    // Equivalence is asked of the CRS, not of its datum: UTM on WGS 84 is not equivalent, plain
    // WGS 84 is.
    EXPECT_FALSE(north.is_wgs84_equivalent());
    EXPECT_TRUE(Definition(wgs84_geogcs).is_wgs84_equivalent());
}

TEST_F(CrsDefinitionSuite, MetadataAndAuthorities) {
    CrsDefinition d = Definition(wgs84_geogcs);
    // A parsed text is a nameless list holding the top-level nodes, so the METADATA node itself is
    // its first child.
    d.set_metadata(wkt_object(R"(METADATA["m"])").children().front());
    ASSERT_NE(d.metadata(), nullptr);
    // An empty object takes the metadata away, and the query goes back to null.
    d.set_metadata(wkt_object());
    EXPECT_EQ(d.metadata(), nullptr);

    CrsDefinition mine = Definition(
        R"(GEOGCS["Mine",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])");
    // An empty name changes nothing and gives false; a name that is given becomes the name of the
    // CRS.
    EXPECT_FALSE(mine.fill_authorities(""));
    EXPECT_TRUE(mine.fill_authorities("Renamed"));
    EXPECT_EQ(mine.name(), "Renamed");
    // Made with a reader but no text, so there is no CRS to edit: both calls must say false and
    // not fail on the absent tree.
    CrsDefinition none(&reader());
    EXPECT_FALSE(none.fill_authorities("x"));
    EXPECT_FALSE(none.replace_transformations(""));
}

}  // namespace
}  // namespace Orv::geo2::test
