// The EPSG reader's small queries over the fixture plus synthetic rows:
// single codes and texts, vertical CRSs by unit and direction, names,
// projection parameters and the text helpers.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "geo2/epsg/EpsgDatabase.h"
#include "tests/geo2/epsg/EpsgTestReader.h"

namespace Orv::geo2 {
namespace {

using i = std::int64_t;
using test::sql_null;

// Adds rows to the common fixture for the cases it lacks. The suite alias below hands the result
// to one shared reader, so a new row can change answers in several tests: a second vertical CRS on
// datum 5991, for instance, would turn its unique matches into 0.
test::epsg_dataset_builder query_dataset() {
    test::epsg_dataset_builder b = test::epsg_fixture();
    // A geographic 3D CRS based on the 2D one of the same datum.
    test::add_crs(b, 7901, "Test 2D", "geographic 2D", i{6422}, i{6901});
    // Names 7901 as its base and shares its datum, so a search by datum 6901 meets both and has to
    // prefer the base.
    test::add_crs(b, 7902, "Test 3D", "geographic 3D", i{6423}, i{6901}, i{7901});
    // Vertical datums: 5990 in metres and feet, 5991 in feet only, 5992 in
    // every other coordinate system of the unit table.
    test::add_crs(b, 7910, "Test height m", "vertical", i{6499}, i{5990});
    // A second CRS on 5990 makes the datum alone ambiguous; only the unit, through its coordinate
    // system, tells 7910 and 7911 apart.
    test::add_crs(b, 7911, "Test height ft", "vertical", i{1030}, i{5990});
    test::add_crs(b, 7912, "Test height ft only", "vertical", i{1030}, i{5991});
    test::add_crs(b, 7913, "Test depth m", "vertical", i{6498}, i{5992});
    test::add_crs(b, 7914, "Test depth ft", "vertical", i{6495}, i{5992});
    test::add_crs(b, 7915, "Test height ftUS", "vertical", i{6497}, i{5992});
    test::add_crs(b, 7916, "Test depth ftUS", "vertical", i{1043}, i{5992});
    test::add_crs(b, 7917, "Test height British ft", "vertical", i{6496}, i{5992});
    // A geographic CRS whose name is the bare prefix letter.
    test::add_crs(b, 7920, "D", "geographic 2D", i{6422}, i{6901});
    // A deprecated projected CRS below 32767 on the UTM conversion.
    test::add_crs(b, 7940, "Test deprecated UTM", "projected", i{4400}, sql_null, i{4326}, i{16031}, sql_null, sql_null, 1);
    // A conversion in sexagesimal units and feet; 8803 is a parameter the
    // WKT names do not list, in metres.
    const struct {
        // Values are stored in the packed form of their unit: 52.3030 in 9110 stands for 52
        // degrees 30 minutes 30 seconds, and 53000.0 in 9121 for 5 degrees 30 minutes.
        i parameter;
        double value;
        i unit;
    } values[] = {{8801, 52.3030, 9110}, {8802, 53000.0, 9121}, {8806, 1000.0, 9002}, {8803, 7.0, 9001}};
    for (const auto& v : values) {
        b.add("epsg_coordoperationparamvalue", {{"coord_op_code", i{7930}},
                                                {"coord_op_method_code", i{9807}},
                                                {"parameter_code", v.parameter},
                                                {"parameter_value", v.value},
                                                {"uom_code", v.unit}});
    }
    // An ensemble without its own ellipsoid and meridian; its first member
    // gives them.
    for (const auto& [code, ellipsoid, meridian] :
         {std::tuple<i, test::sql_value, test::sql_value>{6990, sql_null, sql_null}, {6991, i{7019}, i{8903}},
          {6992, i{7022}, i{8901}}}) {
        b.add("epsg_datum", {{"datum_code", code},
                             {"datum_name", "Test datum " + std::to_string(code)},
                             {"datum_type", std::string(code == 6990 ? "ensemble" : "geodetic")},
                             {"ellipsoid_code", ellipsoid},
                             {"prime_meridian_code", meridian},
                             {"deprecated", i{0}}});
        // select_datum_row finds only datums that have a usage. Adding the datum code to 3000
        // gives each usage its own key, such as 9990 for datum 6990.
        test::add_usage(b, 3000 + code, "epsg_datum", code, 1262, 1027);
    }
    // The member with sequence 2 is inserted first, so that taking the first inserted row would
    // give 6992 and only ordering by datum_sequence gives 6991.
    b.add("epsg_datumensemblemember", {{"datum_ensemble_code", i{6990}}, {"datum_code", i{6992}}, {"datum_sequence", i{2}}});
    b.add("epsg_datumensemblemember", {{"datum_ensemble_code", i{6990}}, {"datum_code", i{6991}}, {"datum_sequence", i{1}}});
    return b;
}

using EpsgQueries = test::shared_reader_suite<query_dataset>;

// A query with several matches answers 0 unless it asks for the CRS code and one match is the base
// of the other. The filter below 7910 is needed because 7920 lies on datum 6901 as well and would
// be a third match.
TEST_F(EpsgQueries, SelectUniqueCode) {
    EXPECT_EQ(reader().select_unique_code("coord_ref_sys_code", 4326, "coord_sys_code", "epsg_coordinatereferencesystem"),
              6422);
    // Four CRSs on the WGS 84 ensemble: an ordinary column gives 0.
    EXPECT_EQ(reader().select_unique_code("datum_code", 6326, "coord_sys_code", "epsg_coordinatereferencesystem"), 0);
    // The 3D CRS and its 2D base both match: the base.
    EXPECT_EQ(reader().select_unique_code("datum_code", 6901, "coord_ref_sys_code", "epsg_coordinatereferencesystem",
                                          "COORD_REF_SYS_KIND LIKE 'geographic%' AND coord_ref_sys_code<7910"),
              7901);
    EXPECT_EQ(reader().geographic_crs_of_datum(6230), 4230);
    // The usage form of extent_code.
    EXPECT_EQ(reader().crs_extent_code(32631), 2060);
    EXPECT_EQ(reader().crs_extent_code(4230), 0);
    // Looks for SQLITE_ERROR alone instead of demanding an empty text, so the test rules out a
    // malformed query and not every note the reader may leave.
    EXPECT_EQ(reader().last_error_text().find("SQLITE_ERROR"), std::string::npos) << reader().last_error_text();
}

// The return value cannot show whether a query ran, since a closed connection gives 0 or an empty
// text as well. The error text shows it: a query on the closed connection replaces the marker.
TEST_F(EpsgQueries, CodeZeroRunsNoQuery) {
    // A reader of its own, because closing the shared one would break the other tests of the
    // suite.
    test::test_reader closed;
    closed.reader.close();
    closed.reader.set_error(0, nullptr, "marker");
    EXPECT_EQ(closed.reader.select_unique_code("coord_ref_sys_code", 0, "datum_code", "epsg_coordinatereferencesystem"),
              0);
    EXPECT_EQ(closed.reader.select_unique_text("coord_ref_sys_code", 0, "coord_ref_sys_name",
                                               "epsg_coordinatereferencesystem"),
              "");
    EXPECT_EQ(closed.reader.last_error_text(), "SQLITE_OK : marker");
    // A code that asks something reaches the missing connection.
    EXPECT_EQ(closed.reader.select_unique_code("coord_ref_sys_code", 4326, "datum_code", "epsg_coordinatereferencesystem"),
              0);
    // The counter-check: a nonzero code does overwrite the marker, which proves that the marker
    // would have revealed a query above.
    EXPECT_NE(closed.reader.last_error_text(), "SQLITE_OK : marker");
}

// Several CRSs share datum 6326, so its name is ambiguous and comes back empty until the extra
// condition leaves a single row. A code without a row gives the same empty text.
TEST_F(EpsgQueries, SelectUniqueText) {
    EXPECT_EQ(reader().select_unique_text("coord_ref_sys_code", 4230, "coord_ref_sys_name",
                                          "epsg_coordinatereferencesystem"),
              "ED50");
    EXPECT_EQ(reader().select_unique_text("datum_code", 6326, "coord_ref_sys_name", "epsg_coordinatereferencesystem"),
              "");
    EXPECT_EQ(reader().select_unique_text("datum_code", 6326, "coord_ref_sys_name", "epsg_coordinatereferencesystem",
                                          "coord_ref_sys_kind='geographic 2D'"),
              "WGS 84");
    EXPECT_EQ(reader().select_unique_text("coord_ref_sys_code", 1, "coord_ref_sys_name",
                                          "epsg_coordinatereferencesystem"),
              "");
}

TEST_F(EpsgQueries, SingleValues) {
    EXPECT_EQ(reader().crs_name(25832), "ETRS89 / UTM zone 32N");
    EXPECT_EQ(reader().crs_name(1), "");
    EXPECT_EQ(reader().coordinate_system_name(6499), "Vertical CS. Axis: height (H). Orientation: up. UoM: m.");
    // The pair of horizontal and vertical code must match as a whole: 5714 has a compound CRS with
    // 4326 but none with 4230, hence 0 below.
    EXPECT_EQ(reader().compound_crs_of(4326, 5714), 9705);
    EXPECT_EQ(reader().compound_crs_of(4230, 5714), 0);
}

TEST_F(EpsgQueries, VerticalCrsOfDatum) {
    struct row {
        i datum;
        const char* direction;
        i unit;
        i expected;
    };
    // Unit and direction first choose a coordinate system, then the datum must have exactly one
    // CRS in it. 5991 UP in 9001 asks for 6499 and gets 0, although 7912 exists in feet. Unit 9095
    // has one system for all directions, so DOWN and sideways still find 7917. With no system
    // chosen the datum decides alone: 5991 has one CRS and gives 7912, while 5992 has five and
    // gives 0.
    const row rows[] = {
        {5990, "UP", 9001, 7910},       {5990, "UP", 9002, 7911},      {5990, "UP", 9003, 0},
        {5992, "DOWN", 9001, 7913},     {5992, "DOWN", 9002, 7914},    {5992, "UP", 9003, 7915},
        {5992, "DOWN", 9003, 7916},     {5992, "UP", 9095, 7917},      {5992, "DOWN", 9095, 7917},
        {5992, "sideways", 9095, 7917},
        // Any case of the direction keeps the unit's coordinate system.
        {5990, "up", 9001, 7910},       {5990, "Up", 9001, 7910},      {5992, "down", 9002, 7914},
        {5991, "up", 9001, 0},          {5991, "Up", 9002, 7912},      {5991, "UP", 9001, 0},
        // Neither direction: the datum alone decides.
        {5990, "sideways", 9001, 0},    {5991, "sideways", 9001, 7912}, {5991, "", 9002, 7912},
        // A unit outside the table asks for no coordinate system.
        {5991, "UP", 9102, 7912},       {5992, "UP", 9102, 0},
    };
    for (const row& r : rows) {
        EXPECT_EQ(reader().vertical_crs_of_datum(r.datum, r.direction, r.unit), r.expected)
            << r.datum << " " << r.direction << " " << r.unit;
    }
    // The flag replaces the direction text: true finds what UP finds and false what DOWN finds.
    EXPECT_EQ(reader().vertical_crs_code(5990, 9002, true), 7911);
    EXPECT_EQ(reader().vertical_crs_code(5992, 9001, false), 7913);
}

TEST_F(EpsgQueries, CodeByName) {
    using m = epsg_database::name_map;
    struct row {
        // The map decides what a name means: WGS 84 is 4326 among the geographic CRSs, 4978 among
        // the geocentric ones and 7030 among the ellipsoids.
        m map;
        const char* name;
        i expected;
    };
    // Underscores match spaces, letter case is ignored, and prefixes such as GCS_, BG_ or D_ are
    // dropped. D_ alone must still find the CRS named D and not shrink to an empty name, which has
    // no match and gives 0.
    const row rows[] = {
        {m::geographic_crs, "WGS_84", 4326},   {m::geographic_crs, "BG_WGS_84", 4326},
        {m::geographic_crs, "GCS_WGS_84", 4326}, {m::geographic_crs, "D_WGS_84", 4326},
        {m::geographic_crs, "wgs 84", 4326},   {m::geographic_crs, "D_", 7920},
        {m::geographic_crs, "", 0},            {m::projected_crs, "BP_WGS_84_UTM_zone_31N", 32631},
        {m::geocentric_crs, "WGS 84", 4978},   {m::vertical_crs, "BV_MSL_height", 5714},
        {m::units, "metre", 9001},             {m::ellipsoids, "WGS_84", 7030},
        {m::geodetic_datums, "D_European_Datum_1950", 6230}, {m::vertical_datums, "Mean Sea Level", 5100},
        {m::methods, "Transverse Mercator", 9807},          {m::compound_crs, "WGS 84 + MSL height", 9705},
        {m::prime_meridians, "Paris", 8903},
    };
    for (const row& r : rows) EXPECT_EQ(reader().code_by_name(r.map, r.name), r.expected) << r.name;
}

TEST_F(EpsgQueries, ConversionParameters) {
    const projection_parameter_map utm = reader().conversion_parameters(16031);
    // Compares the whole map, so an additional or missing entry fails too. UNIT holds a unit code
    // stored as a double, not a conversion factor.
    EXPECT_EQ(utm, (projection_parameter_map{{"UNIT", 9001.0},
                                             {"central_meridian", 3.0},
                                             {"false_easting", 500000.0},
                                             {"false_northing", 0.0},
                                             {"latitude_of_origin", 0.0},
                                             {"scale_factor", 0.9996}}));
    const projection_parameter_map sexagesimal = reader().conversion_parameters(7930);
    // Three named parameters and UNIT. 8803 has no WKT name and therefore adds no entry of its
    // own.
    ASSERT_EQ(sexagesimal.size(), 4u);
    // The packed 52.3030 unpacks to 52 + 30/60 + 30/3600, about 52.508333 degrees. Reading it as
    // plain decimal degrees would be wrong by more than 0.2.
    EXPECT_NEAR(sexagesimal.at("latitude_of_origin"), 52.0 + 30.0 / 60.0 + 30.0 / 3600.0, 1e-12);
    EXPECT_NEAR(sexagesimal.at("central_meridian"), 5.5, 1e-12);
    // Lengths are not converted: the 1000.0 stored in unit 9002 comes back as the same number.
    EXPECT_EQ(sexagesimal.at("false_easting"), 1000.0);
    // The unlisted parameter in metres comes last and still sets the unit.
    EXPECT_EQ(sexagesimal.at("UNIT"), 9001.0);
    EXPECT_TRUE(reader().conversion_parameters(1).empty());
}

// The function edits the map in place according to the method codes. Each row below gives a map
// before and after, and the equality check also catches leftover entries.
TEST(EpsgQueryHelpers, NormalizeProjectionParameters) {
    using map = projection_parameter_map;
    // The full set expected when a Lambert-type method has nothing but default values; UNIT 9001
    // is one of them.
    const map defaults{{"UNIT", 9001.0},
                       {"central_meridian", 0.0},
                       {"false_easting", 0.0},
                       {"false_northing", 0.0},
                       {"latitude_of_origin", 0.0}};
    struct row {
        const char* what;
        // Only the first code selects the rules: 9820 alone renames central_meridian, but 9807
        // followed by 9820 leaves it. The list may be empty, and the parallels are still put in
        // order.
        std::vector<epsg_code> methods;
        map in;
        map out;
    };
    // The first four rows mark when defaults are filled in. For 9804 a scale factor of 0.0 counts
    // as absent, so it is removed and the defaults are written; a scale of 1.0 or a unit of 9002
    // differs from the defaults and leaves the map as it was. The parallels 60 and 30 are swapped
    // to 30 and 60, and an azimuth is copied to rectified_grid_angle only if that is not yet set.
    const row rows[] = {
        {"9804 at defaults", {9804}, {{"UNIT", 9001.0}, {"scale_factor", 0.0}}, defaults},
        {"9804 scale 1", {9804}, {{"UNIT", 9001.0}, {"scale_factor", 1.0}}, {{"UNIT", 9001.0}, {"scale_factor", 1.0}}},
        {"1024 empty", {1024}, {}, defaults},
        {"9805 in feet", {9805}, {{"UNIT", 9002.0}}, {{"UNIT", 9002.0}}},
        {"swap without methods",
         {},
         {{"standard_parallel_1", 60.0}, {"standard_parallel_2", 30.0}},
         {{"standard_parallel_1", 30.0}, {"standard_parallel_2", 60.0}}},
        {"ordered parallels kept",
         {9802},
         {{"standard_parallel_1", 30.0}, {"standard_parallel_2", 60.0}},
         {{"standard_parallel_1", 30.0}, {"standard_parallel_2", 60.0}}},
        {"9801 drops parallel 1", {9801}, {{"standard_parallel_1", 45.0}, {"scale_factor", 1.0}}, {{"scale_factor", 1.0}}},
        {"9820 moves",
         {9820},
         {{"central_meridian", 10.0}, {"latitude_of_origin", 52.0}},
         {{"longitude_of_center", 10.0}, {"latitude_of_center", 52.0}}},
        {"only the first method counts", {9807, 9820}, {{"central_meridian", 10.0}}, {{"central_meridian", 10.0}}},
        {"azimuth copied", {9812}, {{"azimuth", 30.0}}, {{"azimuth", 30.0}, {"rectified_grid_angle", 30.0}}},
        {"angle kept",
         {9812},
         {{"azimuth", 30.0}, {"rectified_grid_angle", 29.0}},
         {{"azimuth", 30.0}, {"rectified_grid_angle", 29.0}}},
    };
    for (const row& r : rows) {
        // Works on a copy because the call changes its argument and the table is const.
        map parameters = r.in;
        epsg_database::normalize_projection_parameters(r.methods, parameters);
        EXPECT_EQ(parameters, r.out) << r.what;
    }
}

TEST_F(EpsgQueries, ProjectedCrsCandidates) {
    using pairs = std::vector<std::pair<epsg_code, epsg_code>>;
    // The deprecated 7940 and the code above 32767 are left out.
    EXPECT_EQ(reader().projected_crs_candidates(4326, {9807}), (pairs{{32631, 16031}}));
    // Each listed method is searched by itself and the results are appended, so naming 9807 twice
    // yields the same pair twice. 1024 has no candidate here and adds nothing.
    EXPECT_EQ(reader().projected_crs_candidates(4326, {9807, 1024, 9807}), (pairs{{32631, 16031}, {32631, 16031}}));
    EXPECT_EQ(reader().projected_crs_candidates(4326, {}), pairs{});
    EXPECT_EQ(reader().projected_crs_candidates(4258, {9807}), (pairs{{25832, 16032}}));
    EXPECT_EQ(reader().projected_crs_candidates(4230, {9807}), pairs{});
}

TEST_F(EpsgQueries, DatumRow) {
    // The statement comes back already standing on its row, so columns are read without another
    // step. The caller owns it and has to finalize it; a null pointer means that there is no row.
    sqlite3_stmt* row = reader().select_datum_row(6990);
    ASSERT_NE(row, nullptr) << reader().last_error_text();
    EXPECT_EQ(column_string(row, 0), "Test datum 6990");
    // Datum 6990 has no ellipsoid or meridian itself; 7019 and 8903 come from member 6991, which
    // has sequence 1.
    EXPECT_EQ(sqlite3_column_int64(row, 1), 7019);
    EXPECT_EQ(sqlite3_column_int64(row, 2), 8903);
    EXPECT_EQ(column_string(row, 3), "Geodesy.");
    sqlite3_finalize(row);
    EXPECT_EQ(reader().ellipsoid_code_of_datum(6992), 7022);
    // This shorter query has to fall back to the first member in the same way as the full row
    // does, while 6992 above answers from its own column.
    EXPECT_EQ(reader().ellipsoid_code_of_datum(6990), 7019);
    // No usage, no row.
    EXPECT_EQ(reader().select_datum_row(6230), nullptr);
    // A code beyond 32 bits is not folded onto a small one.
    EXPECT_EQ(reader().select_datum_row((i{1} << 32) + 6990), nullptr);

    sqlite3_stmt* crs = reader().select_crs_row(4230);
    ASSERT_NE(crs, nullptr);
    // The name is column 1 in a CRS row but column 0 in a datum row, so the two layouts are not
    // interchangeable.
    EXPECT_EQ(column_string(crs, 1), "ED50");
    sqlite3_finalize(crs);
    EXPECT_EQ(reader().select_crs_row(1), nullptr);
}

// Several parameter codes share one WKT name, and a code without a name gives an empty text
// instead of an error.
TEST(EpsgQueryHelpers, WktParameterNames) {
    struct row {
        std::vector<epsg_code> codes;
        const char* name;
    };
    // The last row guards the look-up key: -8801 must not lose its sign, and 2^32 + 8801 =
    // 4294976097 would become 8801 if it were cut to 32 bits.
    const row rows[] = {
        {{8801, 8821, 8828}, "latitude_of_origin"},
        {{8802, 8822}, "central_meridian"},
        {{1038, 8805, 8815, 8819}, "scale_factor"},
        {{8806, 8816, 8826}, "false_easting"},
        {{8807, 8817, 8827}, "false_northing"},
        {{8811}, "latitude_of_center"},
        {{8812}, "longitude_of_center"},
        {{8813}, "azimuth"},
        {{8814}, "rectified_grid_angle"},
        {{8818}, "pseudo_standard_parallel_1"},
        {{8823}, "standard_parallel_1"},
        // Polar stereographic B and C under their own names: other readers take
        // standard_parallel_1 there for none.
        {{8832}, "latitude_of_standard_parallel"},
        {{8824}, "standard_parallel_2"},
        {{8829, 8833}, "longitude_of_origin"},
        {{8830}, "initial_longitude"},
        {{8831}, "zone_width"},
        {{8803, 8804, 8808, 8809, 8810, 8820, 8825, 0, 1037, 8834, -8801, (i{1} << 32) + 8801}, ""},
    };
    for (const row& r : rows) {
        for (const epsg_code code : r.codes) EXPECT_EQ(wkt_parameter_name_of_code(code), r.name) << code;
    }
}

// Method codes are numbered apart from parameter codes: 1038 is coordinate_frame here but
// scale_factor in the parameter table, so the two look-ups must not be exchanged.
TEST(EpsgQueryHelpers, TransformationMethodKeywords) {
    struct row {
        std::vector<epsg_code> codes;
        const char* keyword;
    };
    // Most keywords gather three variants of one method under a single text. Unsupported codes
    // give an empty text, as does 2^32 + 9603, which checks that the code is not truncated.
    const row rows[] = {
        {{1031, 1035, 9603}, "geocentric_translation"},
        {{1032, 1038, 9607}, "coordinate_frame"},
        {{1033, 1037, 9606}, "position_vector"},
        {{1034, 1039, 9636}, "molodensky_badekas_coordinate_frame"},
        {{1053, 1054, 1055}, "time_dependent_position_vector"},
        {{1056, 1057, 1058}, "time_dependent_coordinate_frame"},
        {{1061, 1062, 1063}, "molodensky_badekas_position_vector"},
        {{1065}, "time_specific_position_vector"},
        {{1066}, "time_specific_coordinate_frame"},
        {{9604}, "standard_molodensky"},
        {{9605}, "abridged_molodensky"},
        {{9613}, "nadcon"},
        {{9615}, "ntv2"},
        {{9619}, "geographic_offset_2d"},
        {{9620}, "norway_offshore_interpolation"},
        {{9660}, "geographic_offset_3d"},
        {{9614, 9601, 1036, 0, (i{1} << 32) + 9603}, ""},
    };
    for (const row& r : rows) {
        for (const epsg_code code : r.codes) EXPECT_EQ(transformation_method_keyword_of_code(code), r.keyword) << code;
    }
}

TEST_F(EpsgQueries, TextHelpersAndParameterNames) {
    EXPECT_EQ(epsg_authority_text(4326), "AUTHORITY[\"EPSG\",\"4326\"]");
    // A negative code keeps its minus sign inside the quotes.
    EXPECT_EQ(epsg_authority_text(-1311), "AUTHORITY[\"EPSG\",\"-1311\"]");
    EXPECT_EQ(epsg_database::quoted("WGS 84"), "\"WGS 84\"");
    // A quote inside is doubled, so the value reads back whole.
    EXPECT_EQ(epsg_database::quoted("Mean \"low\" water"), "\"Mean \"\"low\"\" water\"");
    // The two quoting functions must agree, also on text that contains a quote.
    EXPECT_EQ(epsg_database::quoted_text("a\"b"), epsg_database::quoted("a\"b"));
    EXPECT_EQ(epsg_database::quoted(""), "\"\"");
    // The rename changes the string in place and only on an exact match: with a capital XY the
    // name stays as it is.
    std::string name = "xy_plane_rotation";
    rename_xy_plane_rotation(name);
    EXPECT_EQ(name, "rectified_grid_angle");
    name = "XY_plane_rotation";
    rename_xy_plane_rotation(name);
    EXPECT_EQ(name, "XY_plane_rotation");

    // One parameter has two spellings: the name as stored in the dataset, and the WKT form with
    // underscores and capitals.
    EXPECT_EQ(reader().parameter_name(8605), "X-axis translation");
    EXPECT_EQ(reader().parameter_wkt_name(8605), "X_Axis_Translation");
    EXPECT_EQ(reader().parameter_name(1), "");
    // A name without a known keyword is returned in lower case with its space kept, whereas an
    // unknown code on the next line gives an empty text.
    EXPECT_EQ(reader().parameter_keyword("Unknown Name"), "unknown name");
    EXPECT_EQ(reader().parameter_keyword_of_code(1), "");
    // The set holds grid methods such as 9615 together with plain ones such as 9603; 9601 checks
    // that it does not accept every code.
    const epsg_code_set with_grids = epsg_database::supported_methods_with_grids();
    EXPECT_EQ(with_grids.count(9615), 1u);
    EXPECT_EQ(with_grids.count(9603), 1u);
    EXPECT_EQ(with_grids.count(9601), 0u);
}

}  // namespace
}  // namespace Orv::geo2
