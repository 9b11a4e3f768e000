/*
 * Exercises the functions that build, match, validate and rewrite coordinate system WKT, fill in
 * geoid model ids and read the list of excluded transformations. The dataset tests run against a
 * reader over one extended fixture dataset and take many expected texts from that same reader, so
 * they check how pieces are chosen and joined rather than the wording of each piece. The tests of
 * text rewriting compare whole strings, or parse the result again and look at its nodes. Tests
 * that need files point the process-wide folder settings at a temporary folder and clear them when
 * done, because those settings would otherwise reach the next test.
 */
#include "geo2/wkt/WktServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "foundation/text/StringUtils.h"
#include "geo2/datums/GeodeticDatum.h"
#include "geo2/datums/VerticalDatum.h"
#include "geo2/grids/GeoidGrids.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/items/Uint128.h"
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
    // The added rows are linked by code: transformation 3858 leads from CRS 4326 to CRS 3855,
    // which rests on datum 1027, and the last row ties the file egm08_25.gtx to 3858 through
    // parameter 8666.
    epsg_dataset_builder b = test::epsg_fixture();
    b.add("epsg_datum", {{"datum_code", i{1027}},
                         {"datum_name", std::string("EGM2008 geoid")},
                         {"datum_type", std::string("vertical")},
                         {"deprecated", i{0}}});
    // Counted up with each row so that no usage code repeats: the six datums take 9500 to 9505 and
    // transformation 3858 takes 9506.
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
        // The error message is dropped, so a test that depends on the text has to check the text
        // itself.
        return reader().crs_wkt(code, false, 0, error);
    }
};

// WGS 84 without any AUTHORITY, so that its code 4326 has to be found from the definition and
// cannot be read off the text.
const std::string kWgs84NoAuthority =
    R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],)"
    R"(UNIT["degree",0.0174532925199433]])";

TEST_F(WktServices, CompoundCrs) {
    // A pair the dataset combines: its own compound CRS.
    const wkt_object combined = compound_crs_wkt(reader(), 4326, 5714);
    EXPECT_EQ(combined.to_string(), crs(9705));
    // Two empty texts would compare equal as well, so the comparison above only means something if
    // this one holds a definition.
    ASSERT_FALSE(crs(9705).empty());

    // A pair it does not: the two CRSs joined under both names.
    std::string error;
    const std::string vertical = reader().vertical_crs_wkt(5621, 0, error);
    ASSERT_FALSE(vertical.empty());
    const wkt_object joined = compound_crs_wkt(reader(), 4326, 5621);
    // The tree has a root above the definitions. One compound CRS is therefore one child of it,
    // and a failed join shows as a root with no children.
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
    // The 4258 definition comes first and has the wrong code for a WGS 84 search. The match lies
    // nested inside the PROJCS, so a search of the top level alone would miss it.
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
    // Each way of finding nothing gives an empty text. In the PROJCS row a GEOGCS of code 4326
    // lies inside the CRS text, and the candidates do hold that code, but only a GEOGCS that comes
    // first in the CRS text is looked up.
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
    // The expected text is made by swapping this exact substring. If it were absent, find would
    // return npos and the replace below would throw instead of reporting a readable failure.
    ASSERT_NE(transformation.find(crs(4275)), std::string::npos) << transformation;
    const std::string replaced = replace_transform_geogcs(reader(), crs(4326) + "," + transformation, 4258, 4275);
    std::string expected = transformation;
    expected.replace(expected.find(crs(4275)), crs(4275).size(), crs(4258));
    EXPECT_EQ(replaced, expected) << "only the TRANSFORM, its GEOGCS of the replaced code exchanged";
    // The edge cases differ in what comes back. When the old code does not occur, the TRANSFORM is
    // returned as it was; without a TRANSFORM, or with a new code that cannot be resolved, there
    // is nothing to return and the text is empty.
    EXPECT_EQ(replace_transform_geogcs(reader(), transformation, 4258, 4230), transformation) << "no GEOGCS of the code";
    EXPECT_EQ(replace_transform_geogcs(reader(), crs(4326), 4258, 4326), "") << "no TRANSFORM";
    EXPECT_EQ(replace_transform_geogcs(reader(), transformation, 9999, 4275), "") << "a new code the dataset lacks";
}

TEST(RepairProjectionName, FromTheMethodElseWithUnderscores) {
    test::test_reader data;
    int asked = 0;
    // The dataset is handed over as a callable, not as a reader, so that it is fetched only when
    // needed. Counting the calls lets each row check that as well as the text.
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
    // With an EPSG code the dataset's method name wins over the one in the text, so 1024 turns
    // Mercator into Popular_Visualisation_Pseudo_Mercator. Code 9999 has no name there, and the
    // text's own name is kept with underscores. Both rows ask once; the ESRI row has the same
    // number 1024 but must not ask at all.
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

// ---- validate_wkt -------------------------------------------------------------

const std::string kNad27 =
    R"(GEOGCS["NAD27",DATUM["North_American_Datum_1927",SPHEROID["Clarke 1866",6378206.4,294.9786982138982]],)"
    R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";
const std::string kNad83 =
    R"(GEOGCS["NAD83",DATUM["North_American_Datum_1983",SPHEROID["GRS 1980",6378137,298.257222101]],)"
    R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";

// A GEOGCS followed by a TRANSFORM from it to NAD83. The grid file is named only in the PARAMETER
// inside the PARAM_MT, so validation has to go down to that node to find it.
std::string ntv2_definition(const std::string& file) {
    return kNad27 + R"(,TRANSFORM["NAD27 to NAD83",)" + kNad27 + "," + kNad83 +
           R"(,PARAM_MT["ntv2",PARAMETER["latitude_and_longitude_difference_file",")" + file + R"("]]])";
}

// The grid files are looked for in a temporary shift folder.
class ValidateWkt : public ::testing::Test {
protected:
    // The settings are cleared before the shift folder is set, so that no folder from an earlier
    // test is searched too, and again in the destructor, so that later tests do not look in this
    // one.
    ValidateWkt() : folder_("validate_wkt") {
        settings::clear_folders();
        settings::set_data_folder(settings::shift, folder_.Path().string());
        // One byte is enough, since the row that uses this file expects no complaint about a file
        // that exists, whatever it holds.
        std::ofstream(folder_.File("present.gsb")) << "x";
    }
    ~ValidateWkt() override { settings::clear_folders(); }
    OrvTest::TestFolder folder_;
};

TEST_F(ValidateWkt, MissingFilesAndUnreadableDefinitions) {
    struct Row {
        const char* what;
        wkt_object definition;
        std::string expected;
    };
    // An empty message means usable. Text with open brackets gives the same message as empty text.
    // The node row holds the same NAD27 as the first row but is refused, because it passes the
    // GEOGCS itself instead of the root above it.
    const Row rows[] = {
        {"usable", wkt_object(kNad27), ""},
        {"its grid file present", wkt_object(ntv2_definition("present.gsb")), ""},
        {"its grid file missing", wkt_object(ntv2_definition("missing.gsb")), "missing.gsb not found. "},
        {"empty text: the reader's message", wkt_object(""), "WKT object is empty."},
        {"brackets left open", wkt_object("GEOGCS[\"x\","), "WKT object is empty."},
        {"a node, not a parsed text", wkt_object(kNad27).children().front(), "Incorrect root WKT object submitted."},
        {"a PROJCS without parts", wkt_object(R"(PROJCS["x"])"),
         "Not of type proj_cs.Creation of Projected Survey CRS failed."},
        {"no CRS at all, the reader silent", wkt_object(R"(METADATA["x"])"),
         "Error occurred creating coordinate manager"},
    };
    for (const Row& r : rows) EXPECT_EQ(validate_wkt(r.definition), r.expected) << r.what;
}

// ---- model and transformation WKT by code ----------------------------------------

std::string geoid_description(int transform_code, int orv_id, const std::string& file) {
    // The two AUTHORITY nodes serve different ends: the EPSG one gives the code by which the
    // registry finds the model, the ORV one gives the model's own identifier.
    return R"(TRANSFORM["Geoid )" + std::to_string(orv_id) +
           R"(",PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_file",")" + file +
           R"("]],GEOGCS["NAD83",AUTHORITY["EPSG","4269"]],VERT_CS["MSL height",AUTHORITY["EPSG","5714"]],)"
           R"(AUTHORITY["EPSG",")" + std::to_string(transform_code) + R"("],AUTHORITY["ORV",")" +
           std::to_string(orv_id) + R"("]])";
}

// Registries over lists that hold the given descriptions.
struct registries {
    // The lists must stay declared before the registries, which take their addresses. Members are
    // built in this order and destroyed in reverse, so the lists exist for as long as the
    // registries do.
    geoid_model_list geoid_files;
    // Left empty, so that the geoid models a test finds are those passed to the constructor.
    geoid_model_list geoid_listed{[] { return geoid_model_list::list_type(); }};
    shift_model_list shift_files;
    geoid_model_registry geoids{&geoid_files, &geoid_listed};
    shift_model_registry shifts{&shift_files};

    // The lists are given functions that supply the models. These capture the vectors by value,
    // because the parameters g and s are gone once the constructor returns, while the functions
    // live on in the lists.
    explicit registries(std::vector<std::shared_ptr<geoid_model_info>> g = {},
                        std::vector<std::shared_ptr<shift_model_info>> s = {})
        : geoid_files([g] { return geoid_model_list::list_type(g.begin(), g.end()); }),
          shift_files([s] { return shift_model_list::list_type(s.begin(), s.end()); }) {
        geoids.load();
        shifts.load();
    }
};

std::shared_ptr<geoid_model_info> geoid_record(int transform_code, int orv_id, const std::string& file) {
    auto record = std::make_shared<geoid_model_info>();
    // EXPECT_TRUE and not ASSERT_TRUE, because a fatal assertion returns without a value and does
    // not compile in a function that returns one.
    EXPECT_TRUE(record->read(geoid_description(transform_code, orv_id, file)));
    return record;
}

TEST_F(WktServices, ShiftAndHeightModelWkt) {
    std::string error;
    const std::string ed50 = crs(4230);
    const std::string shift_text = R"(TRANSFORM["ED50 to WGS 84 by grid",)" + ed50 + "," + crs(4326) +
                                   R"(,PARAM_MT["ntv2",PARAMETER["latitude_and_longitude_difference_file","ed.gsb"]],)"
                                   R"(AUTHORITY["EPSG","8409"],AUTHORITY["ORV","41"]])";
    auto shift = std::make_shared<shift_model_info>();
    ASSERT_TRUE(shift->read(shift_text));
    registries held({geoid_record(9020, 20, "g20.gtx")}, {shift});

    // Exporting drops the ORV identifier that the model was read with, so the expected texts are
    // derived from this export and not from shift_text.
    const std::string exported = shift->export_wkt();
    EXPECT_EQ(exported.find(R"(AUTHORITY["ORV")"), std::string::npos);
    std::string moved = exported;
    moved.replace(moved.find(ed50), ed50.size(), crs(4258));
    const std::string transformation = reader().transformation_wkt(1193, 0, 0, error, 4275);
    ASSERT_FALSE(transformation.empty());
    struct Row {
        const char* what;
        int code, new_crs, replaced_crs;
        std::string expected;
    };
    // A model held in the registries answers to its EPSG code, 8409 or 9020, and the dataset
    // supplies 1193, which neither of them holds. A shift model changes its CRS only when both CRS
    // codes are given: 4258 with 0 returns the export as it is, 4258 with 4230 swaps the ED50
    // definition. The geoid model is returned unchanged even with both codes.
    const Row rows[] = {
        {"a shift model as held", 8409, 0, 0, exported},
        {"a shift model, one code 0", 8409, 4258, 0, exported},
        {"a shift model on another CRS", 8409, 4258, 4230, moved},
        {"a geoid model", 9020, 4258, 4230, held.geoids.find_by_transform_code(9020)->export_wkt()},
        {"neither: the dataset's transformation", 1193, 0, 4275, transformation},
        {"none anywhere", 9999, 0, 0, ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(shift_model_wkt(reader(), held.geoids, held.shifts, r.code, r.new_crs, r.replaced_crs), r.expected)
            << r.what;

    EXPECT_EQ(height_model_wkt(reader(), held.geoids, 9020), held.geoids.find_by_transform_code(9020)->export_wkt());
    // The registry does not hold 3858, so the text comes from the dataset. The file name checked
    // below is the parameter value added in services_dataset.
    const std::string height = height_model_wkt(reader(), held.geoids, 3858);
    EXPECT_EQ(height, reader().height_transformation_wkt(3858, 0, true, 0, error));
    EXPECT_NE(height.find(R"(PARAMETER["geoid_model_file","egm08_25.gtx"])"), std::string::npos) << height;
    EXPECT_EQ(height_model_wkt(reader(), held.geoids, 9999), "");
}

// ---- time-dependent Helmert transformations ------------------------------------

// Values at t_0 and rates per year of a time-dependent Helmert PARAM_MT.
struct helmert_rates {
    // Shifts are in metres, rotations in arcseconds, scale in parts per million and t0 in years.
    // One value of each kind is enough; the y and z entries are written as 0.
    double dx, ex, ppm, rate_dx, rate_ex, rate_ppm, t0;
};

std::string time_dependent(const char* name, const helmert_rates& h) {
    // Only rate_dx, rate_ex and rate_ppm are written. The other axes have no rate parameter at
    // all, so freezing also has to cope with missing rates, and the check on dy shows that it then
    // keeps its value.
    const std::string m = R"(UNIT["meter",1])", s = R"(UNIT["arcsecond",4.84813681109536e-06])",
                      p = R"(UNIT["part per million",1e-06])";
    const auto param = [](const char* n, double v, const std::string& unit) {
        return std::string(",PARAMETER[\"") + n + "\"," + Orv::double_to_string(v, 12) + "," + unit + "]";
    };
    return std::string("PARAM_MT[\"") + name + "\"" + param("dx", h.dx, m) + param("dy", 0, m) + param("dz", 0, m) +
           param("ex", h.ex, s) + param("ey", 0, s) + param("ez", 0, s) + param("ppm", h.ppm, p) +
           param("rate_dx", h.rate_dx, m) + param("rate_ex", h.rate_ex, s) + param("rate_ppm", h.rate_ppm, p) +
           param("t_0", h.t0, R"(UNIT["year",31556925.445])") + "]";
}

std::string td_transform(const std::string& source, const std::string& target, const std::string& param_mt,
                         int code) {
    // The AUTHORITY is written last. The freezing test relies on this when it checks that the node
    // still closes the TRANSFORM afterwards.
    return R"(TRANSFORM["td )" + std::to_string(code) + "\"," + source + "," + target + "," + param_mt +
           R"(,AUTHORITY["EPSG",")" + std::to_string(code) + R"("]])";
}

double parameter_value(const wkt_object& param_mt, const char* name) {
    // Value 0 of a PARAMETER is its name and value 1 its number. A missing parameter gives NaN,
    // which fails any EXPECT_NEAR, while a 0 would pass unnoticed where 0 is expected.
    const wkt_object* p = param_mt.find("PARAMETER", name);
    return p == nullptr ? std::nan("") : p->value_double(1);
}

TEST(FreezeTimeDependentHelmert, StaticHelmertAtTheEpoch) {
    const helmert_rates first{1.0, 0.1, 1.5, 0.01, 0.001, 0.05, 2010.0};
    // Differs from the first set in every value and in t_0, so that taking a parameter or the
    // reference year from the wrong TRANSFORM changes the result.
    const helmert_rates second{5.0, 0.5, 2.0, 0.1, 0.01, 0.1, 2000.0};
    const std::string kEtrs = R"(GEOGCS["ETRS",DATUM["ETRS_1989",SPHEROID["GRS 1980",6378137,298.257222101]],)"
                              R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";
    // A position vector first and a coordinate frame after it: the first is
    // frozen, the second left as it is.
    const std::string later = td_transform(kNad83, kEtrs, time_dependent("time_dependent_coordinate_frame", second), 8406);
    std::string text = kNad27 + "," +
                       td_transform(kNad27, kNad83, time_dependent("time_dependent_position_vector", first), 8405) +
                       "," + later;
    const double epoch = 2020.5;
    ASSERT_TRUE(freeze_time_dependent_helmert(text, epoch)) << text;

    const wkt_object tree(text);
    // The nodes are the NAD27 definition, the TRANSFORM to be frozen and the later one. The outer
    // two are compared as parsed and written again, so that formatting does not count as a change.
    ASSERT_EQ(tree.child_count(), 3u);
    EXPECT_EQ(tree.children()[0].to_string(), wkt_object(kNad27).to_string());
    EXPECT_EQ(tree.children()[2].to_string(), wkt_object(later).to_string());
    const wkt_object& frozen = tree.children()[1];
    EXPECT_EQ(frozen.find("PARAM_MT", "time_dependent_position_vector"), nullptr);
    const wkt_object* helmert = frozen.find("PARAM_MT", "position_vector");
    ASSERT_NE(helmert, nullptr) << text;
    // Each parameter is its value at t_0 plus its rate times (t - t_0).
    const double dt = epoch - first.t0;
    // Here dt is 2020.5 - 2010 = 10.5, so dx becomes 1.0 + 0.01 * 10.5 = 1.105, ex becomes 0.1 +
    // 0.001 * 10.5 = 0.1105 and ppm becomes 1.5 + 0.05 * 10.5 = 2.025.
    EXPECT_NEAR(parameter_value(*helmert, "dx"), first.dx + first.rate_dx * dt, 1e-9);
    EXPECT_NEAR(parameter_value(*helmert, "dy"), 0.0, 1e-12);
    EXPECT_NEAR(parameter_value(*helmert, "ex"), first.ex + first.rate_ex * dt, 1e-9);
    EXPECT_NEAR(parameter_value(*helmert, "ppm"), first.ppm + first.rate_ppm * dt, 1e-9);
    // The rates and t_0 must go, since their effect is already in the values and leaving them
    // would invite applying it twice.
    EXPECT_EQ(helmert->find("PARAMETER", "rate_dx"), nullptr);
    EXPECT_EQ(helmert->find("PARAMETER", "t_0"), nullptr);
    ASSERT_NE(helmert->child("AUTHORITY"), nullptr);
    // This code belongs to the new PARAM_MT and is separate from 8405, the code of the TRANSFORM
    // around it.
    EXPECT_EQ(helmert->child("AUTHORITY")->value_int(1), 1033);
    // The definition's own AUTHORITY stays its last child.
    EXPECT_EQ(frozen.children().back().to_string(), R"(AUTHORITY["EPSG","8405"])");

    // What is frozen reads back as a plain Helmert with those values.
    coordinate_manager manager;
    wkt_reader reader;
    ASSERT_TRUE(reader.read_coordinate_manager(text, manager, true)) << reader.message;
    const auto* m = dynamic_cast<const transformation_matrix*>(manager.transformation_definitions()[0].transformation());
    ASSERT_NE(m, nullptr);
    // The first cast shows that the reader made a Helmert matrix, this one that it is not the kind
    // with an epoch. Together they prove that nothing depending on time survived the round trip.
    EXPECT_EQ(dynamic_cast<const transformation_matrix_epoch*>(m), nullptr);
    // Multiplying by the factor of the matrix's own linear unit brings the shift to metres, so the
    // check holds in whatever unit the reader keeps it.
    EXPECT_NEAR(m->translations().x * m->linear_unit().factor(), first.dx + first.rate_dx * dt, 1e-9);
}

TEST(FreezeTimeDependentHelmert, NothingTimeDependent) {
    const std::string helmert = R"(TRANSFORM["t",)" + kNad27 + "," + kNad83 +
                                R"(,PARAM_MT["position_vector",PARAMETER["dx",1]],AUTHORITY["EPSG","1"]])";
    // False promises that the text was not touched, not even reformatted. That covers a CRS alone,
    // a static Helmert, text that is not WKT and an empty text.
    for (const std::string& original : {kNad27, kNad27 + "," + helmert, std::string("not WKT"), std::string()}) {
        std::string text = original;
        EXPECT_FALSE(freeze_time_dependent_helmert(text, 2020.0)) << original;
        EXPECT_EQ(text, original);
    }
}

// The frozen definition written back in its WGS 84 form: the projected CRS
// with the frozen Helmert as its TOWGS84.
TEST(FreezeAndRewrite, TheFrozenDefinitionWrittenBack) {
    const helmert_rates h{1.0, 0.1, 1.5, 0.01, 0.001, 0.05, 2010.0};
    const std::string wgs84 = R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],)"
                              R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";
    const std::string utm = R"(PROJCS["NAD83 / UTM 31",)" + kNad83 +
                            R"(,PROJECTION["Transverse Mercator"],PARAMETER["latitude_of_origin",0],)"
                            R"(PARAMETER["central_meridian",3],PARAMETER["scale_factor",0.9996],)"
                            R"(PARAMETER["false_easting",500000],PARAMETER["false_northing",0],UNIT["metre",1]])";
    // The TRANSFORM starts at the datum of the PROJCS and ends at WGS 84, which is the relation a
    // TOWGS84 node expresses.
    std::string text =
        utm + "," + td_transform(kNad83, wgs84, time_dependent("time_dependent_position_vector", h), 8405);
    const double epoch = 2021.0;
    ASSERT_TRUE(freeze_and_rewrite(text, epoch)) << text;

    const wkt_object tree(text);
    // The TRANSFORM no longer stands beside the PROJCS: a single definition is left, and the
    // Helmert values live on in its TOWGS84.
    ASSERT_EQ(tree.child_count(), 1u) << text;
    const wkt_object& projcs = tree.children().front();
    EXPECT_EQ(projcs.keyword(), "PROJCS") << text;
    ASSERT_NE(projcs.find("PROJECTION"), nullptr);
    // The input spells the name with a blank, so the underscore shows that the rewriting
    // normalises the projection name too.
    EXPECT_EQ(projcs.find("PROJECTION")->name(), "Transverse_Mercator");
    const wkt_object* towgs84 = projcs.find("TOWGS84");
    ASSERT_NE(towgs84, nullptr) << text;
    ASSERT_EQ(towgs84->value_count(), 7u);
    const double dt = epoch - h.t0;
    // TOWGS84 holds dx, dy, dz, ex, ey, ez and ppm in this order, so 0, 3 and 6 are the values
    // that have a rate. With dt = 2021 - 2010 = 11 they become 1.11, 0.111 and 2.05.
    EXPECT_NEAR(towgs84->value_double(0), h.dx + h.rate_dx * dt, 1e-6);
    EXPECT_NEAR(towgs84->value_double(3), h.ex + h.rate_ex * dt, 1e-6);
    EXPECT_NEAR(towgs84->value_double(6), h.ppm + h.rate_ppm * dt, 1e-6);
    EXPECT_EQ(text.find("time_dependent"), std::string::npos);

    // With nothing to freeze, or with text that breaks off, the input stays exactly as it was. For
    // the UTM text this means that even the blank in its projection name remains.
    for (const std::string& original : {utm, std::string("PROJCS[")}) {
        std::string unchanged = original;
        EXPECT_FALSE(freeze_and_rewrite(unchanged, epoch)) << original;
        EXPECT_EQ(unchanged, original);
    }
}

TEST(ReplaceTimeDependentParameters, InTheFirstTransformHoldingOne) {
    const wkt_object replacement(R"(PARAM_MT["position_vector",PARAMETER["dx",1]])");
    const std::string param = R"(PARAM_MT["time_dependent_coordinate_frame",PARAMETER["dx",1]])";
    struct Row {
        const char* what;
        std::string text, expected;
        bool replaced;
    };
    // The new PARAM_MT does not take the place of the old one but goes to the end of the
    // TRANSFORM, in front of its AUTHORITY if it has one. In the first row PARAMETER x, which
    // stood behind the AUTHORITY, therefore ends up first. In the CONCAT_MT row the old node
    // leaves the CONCAT_MT and the new one follows it as a sibling.
    const Row rows[] = {
        {"the AUTHORITY kept last", R"(TRANSFORM["a",)" + param + R"(,AUTHORITY["EPSG","8406"],PARAMETER["x",1]])",
         R"(TRANSFORM["a",PARAMETER["x",1],PARAM_MT["position_vector",PARAMETER["dx",1]],AUTHORITY["EPSG","8406"]])",
         true},
        {"no AUTHORITY", R"(TRANSFORM["a",)" + param + "]",
         R"(TRANSFORM["a",PARAM_MT["position_vector",PARAMETER["dx",1]]])", true},
        {"inside a CONCAT_MT", R"(TRANSFORM["a",CONCAT_MT[PARAM_MT["x"],)" + param + "]]",
         R"(TRANSFORM["a",CONCAT_MT[PARAM_MT["x"]],PARAM_MT["position_vector",PARAMETER["dx",1]]])", true},
        {"the first of two kinds in text order",
         R"(TRANSFORM["a",PARAM_MT["time_dependent_position_vector"]],TRANSFORM["b",)" + param + "]",
         R"(TRANSFORM["a",PARAM_MT["position_vector",PARAMETER["dx",1]]],TRANSFORM["b",)" + param + "]", true},
        {"a PARAM_MT outside any TRANSFORM", param, param, false},
        {"time-specific only", R"(TRANSFORM["a",PARAM_MT["time_specific_position_vector"]])",
         R"(TRANSFORM["a",PARAM_MT["time_specific_position_vector"]])", false},
    };
    for (const Row& r : rows) {
        // The replacement works on the tree in place, so the rows that report false compare the
        // text as well, to show that the tree was left alone.
        wkt_object root(r.text);
        EXPECT_EQ(replace_time_dependent_parameters(root, replacement), r.replaced) << r.what;
        EXPECT_EQ(root.to_string(), r.expected) << r.what;
    }
}

// ---- geoid model ids ---------------------------------------------------------------

TEST(AssignGeoidModelIds, FromTheRegistryByFile) {
    coordinate_manager manager;
    // The vertical datum below names its reference datum as A, so the manager is first given a
    // datum of that name.
    geodetic_datum datum = geodetic_datum::grs_1980();
    datum.set_name("A");
    manager.add_datum(datum);
    manager.select_current_datum(0);

    const auto model_of = [](const std::string& file, std::int32_t id) {
        grid_model_parameters p;
        p.set_name(file);
        p.set_file_name(file);
        // An id of 0 stands for none and is not set at all; such a model still reads back as 0, as
        // the third result below shows.
        if (id != 0) p.set_orv_id(id);
        return geoid_grid_bilinear(p);
    };
    vertical_datum heights("Heights");
    heights.set_reference_datum_name("A");
    // One model for each outcome: a registered file without an id, the same file in capitals with
    // the id 33 already set, and a file that the registry does not list.
    const geoid_grid_bilinear known = model_of("egm08_25.gtx", 0), numbered = model_of("EGM08_25.GTX", 33),
                unknown = model_of("other.gtx", 0);
    for (const geoid* g : {&known, &numbered, &unknown})
        ASSERT_NE(heights.add_geoid_model(g, g->name(), 0, model_geoid), nullptr);
    manager.add_vertical_datum(heights);
    ASSERT_NE(manager.find_vertical_datum(0), nullptr);

    // Only the low 32 bits of the registry's identifier are the id.
    auto record = geoid_record(9020, 20, "egm08_25.gtx");
    record->orv_id = uint128{0xabcdef0000000007ull, 0x5ull};
    registries held({record});
    // Just the first model is filled in, hence the count of 1. The low 32 bits of
    // 0xabcdef0000000007 are 7, the existing 33 is not overwritten, and other.gtx stays at 0.
    EXPECT_EQ(assign_geoid_model_ids(manager, held.geoids), 1);

    const auto ids = [&] {
        std::vector<std::int32_t> out;
        for (const auto& model : manager.find_vertical_datum(0)->models())
            out.push_back(dynamic_cast<const geoid_model&>(*model).held_geoid()->parameters().orv_id());
        return out;
    };
    EXPECT_EQ(ids(), (std::vector<std::int32_t>{7, 33, 0}));
    EXPECT_EQ(known.parameters().orv_id(), 0) << "the model's own geoid is replaced, not changed";

    coordinate_manager without;
    EXPECT_EQ(assign_geoid_model_ids(without, held.geoids), 0);
}

// ---- the exclusion list --------------------------------------------------------------

TEST(TransformationExclusionList, ReadFromThePublicSettingsFolder) {
    OrvTest::TestFolder folder("exclusion_list");
    settings::clear_folders();
    settings::set_scope_folder(settings::public_scope, folder.Path().string());
    // The set starts with a leftover 99, so that the checks below show it being emptied even when
    // there is no file to read.
    std::set<int> codes{99};
    EXPECT_FALSE(load_transformation_exclusion_list(codes)) << "no file";
    EXPECT_TRUE(codes.empty());

    // Written in binary mode so that the line ends stay as spelled here, and both \n and \r\n are
    // tested on every platform.
    std::ofstream(folder.File("transformation_exclusion_list.dat"), std::ios::binary)
        << "# excluded transformations\n"
           "#1193\n"
           "\n"
           "1234,text\n"
           "1311\r\n"
           "\r\n"
           "  8402 , spaced\n"
           "not a code\n"
           "99999999999,beyond int\n"
           "-5\n"
           "1234,again";
    EXPECT_TRUE(load_transformation_exclusion_list(codes));
    // The number before the comma counts, with blanks around it ignored, and a repeated 1234 is
    // held once by the set. The line #1193 is a comment and adds nothing. No line spells 0, yet it
    // is expected, so text without a usable int can end up as code 0.
    EXPECT_EQ(codes, (std::set<int>{-5, 0, 1234, 1311, 8402}));
    // Reached even when a check above has failed, since EXPECT does not leave the test.
    settings::clear_folders();
}

}  // namespace
}  // namespace Orv::geo2::wkt
