#include "geo2/wkt/WktServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "geo2/grids/GridSettings.h"
#include "geo2/grids/VerticalModels.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/predefined/ModelRegistries.h"
#include "geo2/wkt/reader/WktReader.h"
#include "tests/geo2/epsg/EpsgTestReader.h"
#include "tests/support/TestFolder.h"

namespace Orv::geo2::wkt {
namespace {

using test::epsg_dataset_builder;
using test::sql_null;
using test::sql_value;
using i = std::int64_t;

// The fixture's geographic (4326, 4258), projected (32631), vertical (5714,
// 5621) and compound (9705 = 4326 + 5714) CRSs and its transformations, with
// one geoid height model beside them.
epsg_dataset_builder services_dataset() {
    epsg_dataset_builder b = test::epsg_fixture();
    b.add("epsg_datum", {{"datum_code", i{1027}},
                         {"datum_name", std::string("EGM2008 geoid")},
                         {"datum_type", std::string("vertical")},
                         {"deprecated", i{0}}});
    i usage = 9500;
    for (const i datum : {6326, 6258, 6230, 5100, 5215, 1027}) test::add_usage(b, usage++, "epsg_datum", datum, 1262, 1027);
    test::add_crs(b, 3855, "EGM2008 height", "vertical", i{6499}, i{1027});
    test::add_method(b, 1025, "Geographic3D to GravityRelatedHeight (EGM2008)");
    b.add("epsg_coordoperationparam", {{"parameter_code", i{8666}},
                                       {"parameter_name", std::string("Geoid (height correction) model file")},
                                       {"deprecated", i{0}}});
    test::add_transformation(b, 3858, "WGS 84 to EGM2008 height (1)", 1025, 4326, 3855, 1.0);
    test::add_usage(b, usage++, "epsg_coordoperation", 3858, 1262, 1027);
    b.add("epsg_coordoperationparamvalue", {{"coord_op_code", i{3858}},
                                            {"parameter_code", i{8666}},
                                            {"param_value_file_ref", std::string("egm08_25.gtx")}});
    return b;
}

class WktServices : public test::shared_reader_suite<services_dataset> {
protected:
    std::string crs(i code) {
        std::string error;
        return reader().crs_wkt(code, false, 0, error);
    }
};

const std::string kWgs84NoAuthority =
    R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],)"
    R"(UNIT["degree",0.0174532925199433]])";

TEST_F(WktServices, CompoundCrs) {
    // A pair the dataset combines: its own compound CRS.
    const wkt_object combined = compound_crs_wkt(reader(), 4326, 5714);
    EXPECT_EQ(combined.to_string(), crs(9705));
    ASSERT_FALSE(crs(9705).empty());

    // A pair it does not: the two CRSs joined under both names.
    std::string error;
    const std::string vertical = reader().vertical_crs_wkt(5621, 0, error);
    ASSERT_FALSE(vertical.empty());
    const wkt_object joined = compound_crs_wkt(reader(), 4326, 5621);
    ASSERT_EQ(joined.child_count(), 1u);
    EXPECT_EQ(joined.children().front().keyword(), "COMPD_CS");
    EXPECT_EQ(joined.children().front().name(), "WGS 84 + EVRF2007 height");
    EXPECT_EQ(joined.to_string(), R"(COMPD_CS["WGS 84 + EVRF2007 height",)" + crs(4326) + "," + vertical + "]");

    // Either code unknown: an empty tree.
    EXPECT_EQ(compound_crs_wkt(reader(), 4326, 9999).child_count(), 0u);
    EXPECT_EQ(compound_crs_wkt(reader(), 9999, 5714).child_count(), 0u);
}

TEST_F(WktServices, MatchingGeogcs) {
    // The first GEOGCS of the candidates with the same code, wherever it lies.
    const std::string projected = crs(32631);
    ASSERT_NE(projected.find(R"(AUTHORITY["EPSG","4326"])"), std::string::npos);
    const std::string candidates = crs(4258) + "," + projected;
    const wkt_object tree(projected);
    const std::string expected = tree.find("GEOGCS")->to_string();
    EXPECT_EQ(find_matching_geogcs(reader(), kWgs84NoAuthority, candidates), expected);
    EXPECT_EQ(find_matching_geogcs(reader(), crs(4326), candidates), expected);
    EXPECT_EQ(find_matching_geogcs(reader(), crs(4258), candidates), crs(4258));

    struct Row {
        const char* what;
        std::string crs, candidates;
    };
    const Row none[] = {
        {"no candidate of the code", crs(4326), crs(4258)},
        {"a GEOGCS the dataset does not know",
         R"(GEOGCS["Nowhere",DATUM["Nowhere",SPHEROID["x",6000000,300]],PRIMEM["Greenwich",0]])", candidates},
        {"the first definition is no GEOGCS", projected, candidates},
        {"empty CRS text", "", candidates},
        {"empty candidates", kWgs84NoAuthority, ""},
    };
    for (const Row& r : none) EXPECT_EQ(find_matching_geogcs(reader(), r.crs, r.candidates), "") << r.what;
}

TEST_F(WktServices, ReplaceTransformGeogcs) {
    std::string error;
    const std::string transformation = reader().transformation_wkt(1193, 0, 0, error);
    ASSERT_NE(transformation.find(crs(4275)), std::string::npos) << transformation;
    const std::string replaced = replace_transform_geogcs(reader(), crs(4326) + "," + transformation, 4258, 4275);
    std::string expected = transformation;
    expected.replace(expected.find(crs(4275)), crs(4275).size(), crs(4258));
    EXPECT_EQ(replaced, expected) << "only the TRANSFORM, its GEOGCS of the replaced code exchanged";
    EXPECT_EQ(replace_transform_geogcs(reader(), transformation, 4258, 4230), transformation) << "no GEOGCS of the code";
    EXPECT_EQ(replace_transform_geogcs(reader(), crs(4326), 4258, 4326), "") << "no TRANSFORM";
    EXPECT_EQ(replace_transform_geogcs(reader(), transformation, 9999, 4275), "") << "a new code the dataset lacks";
}

TEST(RepairProjectionName, FromTheMethodElseWithUnderscores) {
    test::test_reader data;
    int asked = 0;
    const auto database = [&] {
        ++asked;
        return &data.reader;
    };
    struct Row {
        const char* what;
        std::string text, expected;
        int asks;
    };
    const std::string tail = R"(,PARAMETER["scale_factor",0.9996]])";
    const Row rows[] = {
        {"blanks become underscores", R"(PROJCS["p",PROJECTION["Transverse Mercator"])" + tail,
         R"(PROJCS["p",PROJECTION["Transverse_Mercator"])" + tail, 0},
        {"the dataset's name for the EPSG method",
         R"(PROJCS["p",PROJECTION["Mercator",AUTHORITY["EPSG","1024"]])" + tail,
         R"(PROJCS["p",PROJECTION["Popular_Visualisation_Pseudo_Mercator",AUTHORITY["EPSG","1024"]])" + tail, 1},
        {"an EPSG method without a name", R"(PROJCS["p",PROJECTION["My projection",AUTHORITY["EPSG","9999"]]])",
         R"(PROJCS["p",PROJECTION["My_projection",AUTHORITY["EPSG","9999"]]])", 1},
        {"another authority", R"(PROJCS["p",PROJECTION["A b",AUTHORITY["ESRI","1024"]]])",
         R"(PROJCS["p",PROJECTION["A_b",AUTHORITY["ESRI","1024"]]])", 0},
        {"only the first PROJECTION", R"(PROJCS["p",PROJECTION["a b"]],PROJCS["q",PROJECTION["c d"]])",
         R"(PROJCS["p",PROJECTION["a_b"]],PROJCS["q",PROJECTION["c d"]])", 0},
        {"no PROJECTION: the text on one line", "GEOGCS[\"g\",\n    PRIMEM[\"Greenwich\", 0]]",
         R"(GEOGCS["g",PRIMEM["Greenwich",0]])", 0},
    };
    for (const Row& r : rows) {
        asked = 0;
        EXPECT_EQ(repair_projection_name(r.text, database), r.expected) << r.what;
        EXPECT_EQ(asked, r.asks) << r.what;
    }
    // Without an EPSG AUTHORITY the process-wide dataset is never needed.
    EXPECT_EQ(repair_projection_name(R"(PROJECTION["Transverse Mercator"])"), R"(PROJECTION["Transverse_Mercator"])");
}

}  // namespace
}  // namespace Orv::geo2::wkt
