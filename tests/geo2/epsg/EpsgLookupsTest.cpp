// The EPSG reader's look-ups by code, by name and from WKT nodes.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/wkt/WktObject.h"
#include "tests/geo2/epsg/EpsgTestReader.h"

namespace Orv::geo2 {
namespace {

using i = std::int64_t;
using test::sql_null;

// Checks the reader's single look-ups, each against a table of inputs and expected codes: CRSs by
// name or by code, units, ellipsoids, meridians, projection methods and datums. The dataset is the
// common fixture plus two projected CRSs with nearly the same name and two compound ones, one of
// which refers to a horizontal part that does not exist. One reader on it serves the whole suite,
// and the tests only read from it. Look-ups that start from WKT get their node from the small tree
// helper, which must stay alive while the node is in use.
test::epsg_dataset_builder lookup_dataset() {
    test::epsg_dataset_builder b = test::epsg_fixture();
    // The names differ only in "(ftUS)", with the same base and conversion, so the unit text alone
    // must choose: "ftUS" gives 7950 and "us-ft" gives 7951, whereas "FT" gives nothing.
    test::add_crs(b, 7950, "NAD83 / Test zone 5 (ftUS)", "projected", i{4400}, sql_null, i{4269}, i{16031});
    test::add_crs(b, 7951, "NAD83 / Test zone 5", "projected", i{4400}, sql_null, i{4269}, i{16031});
    // Compound CRSs over a projected part and over a missing one.
    test::add_crs(b, 7960, "WGS 84 / UTM zone 31N + MSL height", "compound", sql_null, sql_null, sql_null, sql_null,
                  i{32631}, i{5714});
    // The vertical part 5714 has datum 5100, yet the datum of this compound is expected to be 0:
    // the look-up follows the horizontal part and does not fall back to the vertical one.
    test::add_crs(b, 7961, "Test compound without parts", "compound", sql_null, sql_null, sql_null, sql_null, i{7999},
                  i{5714});
    return b;
}

using EpsgLookups = test::shared_reader_suite<lookup_dataset>;

// The first node of a parsed text.
struct tree {
    wkt::wkt_object root;
    explicit tree(const std::string& text) : root(text) {}
    // Points into root, so the tree has to outlive the pointer. A text without a node gives null,
    // which the look-ups tested here accept.
    const wkt::wkt_object* node() const { return root.children().empty() ? nullptr : &root.children().front(); }
};

TEST_F(EpsgLookups, CrsCodesByName) {
    struct names_row {
        const char* zone;
        i base;
        const char* system;
        const char* unit;
        i expected;
    };
    // Case is ignored in zone and system, but a missing system gives 0 rather than a guess, and so
    // does a base code without a matching CRS.
    const names_row by_names[] = {
        {"31N", 4326, "UTM", "", 32631},  {"31n", 4326, "utm", "m", 32631}, {"5", 4269, "Test", "ftUS", 7950},
        {"5", 4269, "Test", "us-ft", 7951}, {"5", 4269, "Test", "FT", 0},    {"5", 4269, "", "", 0},
        {"31N", 7999, "UTM", "", 0},
    };
    for (const names_row& r : by_names) {
        EXPECT_EQ(reader().find_crs_code_by_names(r.zone, r.base, r.system, r.unit), r.expected)
            << r.zone << " " << r.base << " " << r.system << " " << r.unit;
    }
    struct name_row {
        const char* name;
        i expected;
    };
    // The second name shows how loose the comparison is: the prefix, the underscores and the
    // missing slash still lead to "WGS 84 / UTM zone 31N".
    const name_row by_name[] = {
        {"WGS 84", 4326},     {"BP_WGS_84_UTM_zone_31N", 32631}, {"WGS 84 + MSL height", 9705},
        {"MSL height", 5714}, {"No such CRS", 0},
    };
    for (const name_row& r : by_name) EXPECT_EQ(reader().find_crs_code_by_name(r.name), r.expected) << r.name;
}

TEST_F(EpsgLookups, KindsAndSets) {
    EXPECT_EQ(reader().crs_kind(4979), "geographic 3D");
    EXPECT_EQ(reader().crs_kind(9705), "compound");
    // An unknown code gives an empty kind, not an error.
    EXPECT_EQ(reader().crs_kind(1), "");
    // The 3D kind counts as geographic too; the neighbouring code 4978 does not.
    EXPECT_TRUE(reader().is_geographic_crs(4979));
    EXPECT_FALSE(reader().is_geographic_crs(4978));
    EXPECT_TRUE(reader().is_projected_crs(900913));
    EXPECT_FALSE(reader().is_projected_crs(4326));
}

TEST_F(EpsgLookups, UnitsEllipsoidsAndMeridians) {
    unit_of_measure unit;
    ASSERT_TRUE(reader().get_unit(9003, unit));
    EXPECT_EQ(unit.name(), "US survey foot");
    EXPECT_EQ(unit.authority_code(), 9003);
    EXPECT_NEAR(unit.factor(), 12.0 / 39.37, 1e-15);
    EXPECT_EQ(unit.type(), 1);
    // Starts as a metre so that a failed look-up is seen to change it: get_unit leaves authority
    // "EPSG" with code 0 behind, not the old unit.
    unit_of_measure absent = unit_of_measure::meter();
    EXPECT_FALSE(reader().get_unit(4242, absent));
    EXPECT_EQ(absent.item_authority().name(), "EPSG");
    EXPECT_EQ(absent.authority_code(), 0);

    datum_ellipsoid ellipsoid;
    // Code 0 means search by name, and the underscore in the name does not matter. With a code
    // other than 0, as in the next call, the name is not consulted.
    ASSERT_TRUE(reader().get_ellipsoid(0, "WGS_84", ellipsoid));
    EXPECT_EQ(ellipsoid.authority_code(), 7030);
    ASSERT_TRUE(reader().get_ellipsoid(7001, "ignored", ellipsoid));
    EXPECT_EQ(ellipsoid.authority_code(), 7001);
    EXPECT_FALSE(reader().get_ellipsoid(0, "No such ellipsoid", ellipsoid));
    EXPECT_FALSE(reader().get_ellipsoid(7991, "", ellipsoid));  // its unit is not cached
    // Unlike get_unit, a failed get_ellipsoid leaves its output alone: 7001 is still there from
    // the last success, after two failures.
    EXPECT_EQ(ellipsoid.authority_code(), 7001);

    datum_meridian meridian;
    ASSERT_TRUE(reader().get_prime_meridian(0, "paris", meridian));
    EXPECT_EQ(meridian.authority_code(), 8903);
    EXPECT_FALSE(reader().get_prime_meridian(8999, "", meridian));
    EXPECT_EQ(reader().prime_meridian_code("Greenwich"), 8901);
    EXPECT_EQ(reader().ellipsoid_code("GRS 1980"), 7019);
    EXPECT_EQ(reader().ellipsoid_code(""), 0);
}

TEST_F(EpsgLookups, ProjectionMethodCodes) {
    using codes = std::vector<epsg_code>;
    struct row {
        const char* name;
        codes expected;
    };
    // The lists are compared as vectors, so the order of the codes counts as well as the set. A
    // more specific wording narrows the answer: "Mercator" gives three codes, "Mercator_2SP" only
    // 9805. Part of a known name need not be enough, as "Gauss" alone gives none while "Gauss
    // Boaga" gives two.
    const row rows[] = {
        {"Hotine Oblique Mercator (Variant B)", {9812, 9813, 9814, 9815}},
        {"Transverse Mercator (South Orientated)", {9808}},
        {"Transverse Mercator South", {9807, 9824}},
        {"Transverse_Mercator", {9807, 9824}},
        {"Popular Visualisation Pseudo Mercator", {1024, 1026}},
        {"Mercator (variant A)", {9804, 1024}},
        {"Mercator_1SP", {9804, 1024}},
        {"Mercator_2SP", {9805}},
        {"Mercator", {9805, 9804, 1044}},
        {"Lambert Azimuthal Equal Area", {9820, 1027}},
        {"Lambert_Conformal_Conic_1SP", {9801, 9826, 9841}},
        {"Lambert Conic Conformal (2SP Belgium)", {9803}},
        {"Lambert_Conformal_Conic_2SP", {9802}},
        {"Lambert Conic Near-Conformal", {9801, 9802, 9826, 9841, 9803}},
        {"Lambert Cylindrical Equal Area", {}},
        {"Polar Stereographic (variant A)", {9810, 9829, 9830}},
        {"Oblique Stereographic", {9809}},
        {"Cassini-Soldner", {9806}},
        {"American Polyconic", {9818}},
        {"Plate Carree", {9825}},
        {"Tangent Plane", {9602, 9836, 9621}},
        {"Albers Equal Area", {9822}},
        {"Equal Area Cylindrical (Spherical)", {1029, 9823}},
        {"Cylindrical Equal Area", {1028, 9842}},
        {"Gauss-Kruger", {9807, 9824}},
        {"Gauss Boaga", {9807, 9824}},
        {"Gauss", {}},
        {"Longitude rotation", {9601}},
        {"Unknown projection", {}},
        {"", {}},
    };
    for (const row& r : rows) EXPECT_EQ(reader().projection_method_codes(r.name), r.expected) << r.name;
}

TEST_F(EpsgLookups, UnitCodes) {
    struct name_row {
        const char* name;
        i expected;
    };
    // This static look-up has a fixed list, needs no dataset and expects lower case: "foot" is
    // found, "Foot" is not. "metre" and "degree" are absent from the list and are left to the
    // dataset's unit names.
    const name_row by_name[] = {
        {"meter", 9001},     {"m", 9001},         {"meters", 9001},        {"metres", 9001},
        {"metre", 0},        {"feet", 9002},      {"ft", 9002},            {"foot", 9002},
        {"us survey foot", 9003}, {"us-ft", 9003}, {"british foot", 0},    {"Foot", 0},
        {"degrees", 9102},   {"deg", 9102},       {"degs", 9102},          {"degree", 0},
        {"grads", 9105},     {"grad", 9105},      {"", 0},
    };
    for (const name_row& r : by_name) EXPECT_EQ(epsg_database::unit_code_by_name(r.name), r.expected) << r.name;

    struct node_row {
        const char* wkt;
        i expected;
    };
    // The rows follow the order of the search. The factor 7 is deliberately wrong for its unit,
    // proving that a name settles the matter before the factor is looked at. An authority other
    // than EPSG is passed over, so the second row ends at 9001 through its factor 1.
    const node_row by_node[] = {
        // The authority decides, whatever the name.
        {"PROJCS[\"x\",UNIT[\"whatever\",1,AUTHORITY[\"EPSG\",\"9002\"]]]", 9002},
        {"PROJCS[\"x\",UNIT[\"whatever\",1,AUTHORITY[\"ORV\",\"9002\"]]]", 9001},
        // A fixed name, lower-cased first.
        {"PROJCS[\"x\",UNIT[\"Meters\",7]]", 9001},
        {"PROJCS[\"x\",UNIT[\"US survey foot\",7]]", 9003},
        // The dataset's unit names.
        {"PROJCS[\"x\",UNIT[\"metre\",7]]", 9001},
        {"GEOGCS[\"x\",UNIT[\"Arc-second\",7]]", 9104},
        // The factor within the family of the node.
        {"PROJCS[\"x\",UNIT[\"Test\",0.3048]]", 9002},
        {"GEOGCS[\"x\",UNIT[\"Test\",0.0174532925199433]]", 9102},
        {"PROJCS[\"x\",UNIT[\"Test\",0.0174532925199433]]", 0},
        {"GEOGCS[\"x\",UNIT[\"Test\",0.3048]]", 0},
        {"UNIT[\"Test\",0.3048]", 9002},
        {"PROJCS[\"x\",AXIS[\"Easting\",EAST]]", 0},
    };
    for (const node_row& r : by_node) {
        const tree t(r.wkt);
        EXPECT_EQ(reader().unit_code_of(t.node()), r.expected) << r.wkt;
    }
    EXPECT_EQ(reader().unit_code_of(nullptr), 0);

    // The nodes have no UNIT child; only their keyword matters, as it selects angular or linear
    // units. Without a node the factor is taken as linear.
    const tree projected("PROJCS[\"x\"]");
    const tree geographic("GEOGCS[\"x\"]");
    EXPECT_EQ(reader().unit_code_by_factor(0.3048, projected.node()), 9002);
    EXPECT_EQ(reader().unit_code_by_factor(0.3048, nullptr), 9002);
    EXPECT_EQ(reader().unit_code_by_factor(3.14159265358979 / 180.0, geographic.node()), 9102);
    // The same factor 1 means 9001 under a PROJCS, so the family must be chosen before factors are
    // compared. The next line limits the tolerance: 1e-8 off is no match.
    EXPECT_EQ(reader().unit_code_by_factor(1.0, geographic.node()), 9101);
    EXPECT_EQ(reader().unit_code_by_factor(1.0 + 1e-8, projected.node()), 0);
}

TEST_F(EpsgLookups, NodeCodesAndAxes) {
    struct row {
        const char* wkt;
        i authority;
        const char* axis;
    };
    // The two functions search differently. authority_code looks only at the node's own children,
    // so the code of a nested GEOGCS is not taken for that of the PROJCS. first_axis_direction
    // descends, and the axis of the nested GEOGCS comes before the PROJCS's own; the direction is
    // returned in upper case.
    const row rows[] = {
        {"PROJCS[\"x\",GEOGCS[\"y\",AXIS[\"Lat\",NORTH]],AXIS[\"Easting\",East],AXIS[\"Northing\",North],"
         "AUTHORITY[\"EPSG\",\"32631\"]]",
         32631, "NORTH"},
        {"PROJCS[\"x\",AXIS[\"Easting\",East],AXIS[\"Northing\",North],AUTHORITY[\"EPSG\",\"32631\"]]", 32631, "EAST"},
        {"GEOGCS[\"x\",AUTHORITY[\"ORV\",\"5\"],AUTHORITY[\"EPSG\",\"4326\"]]", 4326, ""},
        {"PROJCS[\"x\",GEOGCS[\"y\",AUTHORITY[\"EPSG\",\"4326\"]]]", 0, ""},
        {"GEOGCS[\"x\",AUTHORITY[\"EPSG\",\"-5\"]]", -5, ""},
        {"AXIS[\"Up\",up]", 0, "UP"},
    };
    for (const row& r : rows) {
        const tree t(r.wkt);
        EXPECT_EQ(epsg_database::authority_code(t.node()), r.authority) << r.wkt;
        EXPECT_EQ(epsg_database::first_axis_direction(t.node()), r.axis) << r.wkt;
    }
    EXPECT_EQ(epsg_database::authority_code(nullptr), 0);
    EXPECT_EQ(epsg_database::first_axis_direction(nullptr), "");
}

TEST_F(EpsgLookups, DatumCodeOfCrs) {
    struct row {
        i crs;
        i datum;
    };
    // 5714 shows that a vertical CRS answers with its vertical datum. Unknown codes, 0 included,
    // give 0.
    const row rows[] = {
        {4326, 6326}, {4230, 6230}, {32631, 6326}, {25832, 6258}, {5714, 5100},
        // A geographic horizontal part carries its datum itself.
        {9705, 6326},
        // A projected one through its base.
        {7960, 6326},
        {7961, 0},    {1, 0},       {0, 0},
    };
    for (const row& r : rows) EXPECT_EQ(reader().datum_code_of_crs(r.crs), r.datum) << r.crs;
}

}  // namespace
}  // namespace Orv::geo2
