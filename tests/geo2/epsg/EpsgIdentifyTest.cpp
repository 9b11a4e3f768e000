// EPSG codes of WKT CRSs on the fixture: by AUTHORITY, by name, through
// the datum, by projection parameters with the best-match rule, compound
// and vertical parts, fitted CRSs and the trees that are not a CRS.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/wkt/WktObject.h"
#include "tests/geo2/epsg/EpsgCrsChainDataset.h"

namespace Orv::geo2 {
namespace {

using i = std::int64_t;
namespace chain = test::chain;

// Feeds WKT texts to the reader's code identification and compares the whole resulting record,
// zeros and false flags included. Small string builders assemble the GEOGCS and PROJCS texts, and
// identify_dataset extends the chain fixture with the CRSs, datums and usages that the cases need.
// The table in EdgeCases runs on one reader shared by the suite, each time starting from a record
// filled with stale values. The best-match and closed-reader tests build readers of their own,
// because they need other rows or change the reader's state.
std::string authority(i code) { return code == 0 ? std::string() : ",AUTHORITY[\"EPSG\",\"" + std::to_string(code) + "\"]"; }

// The spheroid is International 1924 whatever the name, even for "WGS 84", so a match in these
// tests comes from a name or a code and not from the ellipsoid. Mind the argument order: code
// belongs to the GEOGCS and comes first, datum_code goes inside the DATUM node. A 0 leaves that
// AUTHORITY out.
std::string geogcs(const std::string& name, const std::string& datum, i code = 0, i datum_code = 0) {
    return "GEOGCS[\"" + name + "\",DATUM[\"" + datum +
           "\",SPHEROID[\"International 1924\",6378388,297]" + authority(datum_code) +
           "],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]" + authority(code) + "]";
}

// The central meridian is the one value that varies, so it alone decides whether the parameters
// equal those of a conversion in the dataset. std::to_string writes six decimals: 3 becomes
// 3.000000.
std::string tm_parameters(double central_meridian) {
    return "PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\"," + std::to_string(central_meridian) +
           "],PARAMETER[\"scale_factor\",0.9996],PARAMETER[\"false_easting\",500000],"
           "PARAMETER[\"false_northing\",0]";
}

// The order of the parts is fixed: base, projection, parameters, unit, authority. An empty
// projection or parameter text drops that part along with its comma, which is how the case without
// PROJECTION is made. The default metre has no AUTHORITY, so its code 9001 has to be found from
// the name or the factor.
std::string projcs(const std::string& name, const std::string& base, const std::string& projection,
                   const std::string& parameters, const std::string& unit = "UNIT[\"metre\",1]", i code = 0) {
    std::string text = "PROJCS[\"" + name + "\"," + base;
    if (!projection.empty()) text += ",PROJECTION[\"" + projection + "\"]";
    if (!parameters.empty()) text += "," + parameters;
    return text + "," + unit + authority(code) + "]";
}

// Without an AUTHORITY node, 5714 has to be reached from the name "MSL height".
const std::string msl_vert_cs =
    "VERT_CS[\"MSL height\",VERT_DATUM[\"Mean Sea Level\",2005],UNIT[\"metre\",1],AXIS[\"Up\",UP]]";

// Hotine Oblique Mercator with an azimuth that differs from the grid angle.
void add_hotine(test::epsg_dataset_builder& b, i crs, i conversion, double grid_angle) {
    b.add("epsg_coordoperation", {{"coord_op_code", conversion},
                                  {"coord_op_name", std::string("Test Hotine")},
                                  {"coord_op_type", std::string("conversion")},
                                  {"coord_op_method_code", i{9812}},
                                  {"show_operation", i{1}},
                                  {"deprecated", i{0}}});
    // The values are those of the oblique WKT case in EdgeCases: 4, 115, 53.3, the grid angle,
    // 0.99984 and two zeros. Changing one of them here without the other makes that case miss
    // 7984.
    const struct {
        i parameter;
        double value;
        i unit;
    } values[] = {{8811, 4.0, 9102},      {8812, 115.0, 9102}, {8813, 53.3, 9102},     {8814, grid_angle, 9102},
                  {8815, 0.99984, 9201}, {8806, 0.0, 9001},    {8807, 0.0, 9001}};
    for (const auto& v : values) {
        b.add("epsg_coordoperationparamvalue", {{"coord_op_code", conversion},
                                                {"coord_op_method_code", i{9812}},
                                                {"parameter_code", v.parameter},
                                                {"parameter_value", v.value},
                                                {"uom_code", v.unit}});
    }
    // The usage is attached to the conversion, not to the CRS, and the case that finds 7984
    // expects extent 0. The usage id is derived from the conversion code, 17954 for 7954, to keep
    // it apart from the ids set by hand.
    test::add_usage(b, 10000 + conversion, "epsg_coordoperation", conversion, 1262);
    test::add_crs(b, crs, "Test Hotine grid", "projected", i{4400}, test::sql_null, i{chain::geographic_2d},
                  i{conversion});
}

test::epsg_dataset_builder identify_dataset() {
    test::epsg_dataset_builder b = test::crs_chain_dataset();
    // The angle 53.13010236 differs from the azimuth 53.3, so a comparison that mixes the two up
    // fails to find 7984.
    add_hotine(b, 7984, 7954, 53.13010236);
    // One geographic 2D CRS on its datum beside a deprecated one; two on
    // the next, neither based on the other.
    test::add_geodetic_datum(b, 7901, "Test Datum 1960");
    // The deprecated 7986 must not make the datum ambiguous: a GEOGCS known only by datum 7901
    // still resolves to 7985.
    test::add_crs(b, 7985, "Test 1960 GCS", "geographic 2D", i{6422}, i{7901});
    test::add_crs(b, 7986, "Test 1960 GCS old", "geographic 2D", i{6422}, i{7901}, test::sql_null, test::sql_null,
                  test::sql_null, test::sql_null, 1);
    // With two current CRSs on 7902 there is no single answer, so the case on this datum expects
    // the datum code but geographic 0 and identified false.
    test::add_geodetic_datum(b, 7902, "Test Datum 1970");
    test::add_crs(b, 7987, "Test 1970 GCS A", "geographic 2D", i{6422}, i{7902});
    test::add_crs(b, 7988, "Test 1970 GCS B", "geographic 2D", i{6422}, i{7902});
    // NTF's compound CRS: found from NTF (Paris) through its Greenwich twin.
    test::add_crs(b, 7991, "NTF + MSL height", "compound", test::sql_null, test::sql_null, test::sql_null,
                  test::sql_null, i{4275}, i{5714});
    // A deprecated namesake after the current CRS: the name stays with the
    // current one.
    test::add_crs(b, 7999, "Test / TM zone 3", "projected", i{4400}, test::sql_null, i{chain::geographic_2d},
                  i{chain::conversion}, test::sql_null, test::sql_null, 1);
    // One usage gives the projected CRS the extent 2060. The geographic CRS gets two, 1262 and
    // 1298, and then the expected extent is 0, as neither is preferred.
    test::add_usage(b, 3001, "epsg_coordinatereferencesystem", chain::projected, 2060);
    test::add_usage(b, 3002, "epsg_coordinatereferencesystem", chain::geographic_2d, 1262);
    test::add_usage(b, 3003, "epsg_coordinatereferencesystem", chain::geographic_2d, 1298);
    return b;
}

using EpsgIdentify = test::shared_reader_suite<identify_dataset>;

// The fields a case checks; the others must stay 0 or false.
struct expected_codes {
    // The cases fill this struct with designated initializers, which C++ requires in declaration
    // order. Moving a field therefore breaks the table, and a new one must default to 0 or false
    // to keep the existing rows valid.
    i geographic = 0, projected = 0, compound = 0, vertical = 0, geodetic_datum = 0, method = 0, horizontal_unit = 0,
      vertical_datum = 0, vertical_unit = 0, extent = 0, geocentric = 0;
    bool vertical_identified = false, horizontal_identified = false, identified = false, fitted = false;
};

// EXPECT rather than ASSERT lets one run report each wrong field of a case. The text in what is
// the only link from a failure back to its row in the table.
void expect_codes(const wkt_epsg_codes& c, const expected_codes& e, const std::string& what) {
    EXPECT_EQ(c.geographic_crs, e.geographic) << what;
    EXPECT_EQ(c.projected_crs, e.projected) << what;
    EXPECT_EQ(c.compound_crs, e.compound) << what;
    EXPECT_EQ(c.vertical_crs, e.vertical) << what;
    EXPECT_EQ(c.geodetic_datum, e.geodetic_datum) << what;
    EXPECT_EQ(c.projection_method, e.method) << what;
    EXPECT_EQ(c.horizontal_unit, e.horizontal_unit) << what;
    EXPECT_EQ(c.vertical_datum, e.vertical_datum) << what;
    EXPECT_EQ(c.vertical_unit, e.vertical_unit) << what;
    EXPECT_EQ(c.extent, e.extent) << what;
    EXPECT_EQ(c.geocentric_crs, e.geocentric) << what;
    EXPECT_EQ(c.vertical_identified, e.vertical_identified) << what;
    EXPECT_EQ(c.horizontal_identified, e.horizontal_identified) << what;
    EXPECT_EQ(c.identified, e.identified) << what;
    EXPECT_EQ(c.fitted, e.fitted) << what;
}

// A record full of codes, so that a field the call forgets to clear shows.
wkt_epsg_codes stale_codes() {
    wkt_epsg_codes c;
    // A leftover shows as 1 where a case expects 0, or as true where it expects false. A field
    // added to the record has to be added here and in expect_codes too, or it goes unchecked.
    c.geographic_crs = c.projected_crs = c.compound_crs = c.vertical_crs = c.geodetic_datum = 1;
    c.projection_method = c.horizontal_unit = c.vertical_datum = c.vertical_unit = c.extent = c.geocentric_crs = 1;
    c.vertical_identified = c.horizontal_identified = c.identified = c.fitted = true;
    return c;
}

struct identify_case {
    const char* what;
    std::string wkt;
    expected_codes expected;
};

TEST_F(EpsgIdentify, EdgeCases) {
    // Only the name leads to the CRS here. The cases using this text expect geodetic_datum 0
    // although the datum is named: that field is filled in the rows where the search had to go
    // through the datum.
    const std::string test_gcs = geogcs("Test GCS", "Test_Datum_1955");
    const std::string wgs84 = geogcs("WGS 84", "WGS_1984");
    // The name outranks the parameters: "Test / TM zone 3" with meridian 9 is still identified,
    // while "Unknown grid" with 9 keeps only its base, method and unit. A known compound name
    // supplies the codes of parts that are unknown themselves. The flags are separate: WGS 84 with
    // an EVRF2007 height has both parts identified, but no compound CRS joins them, so identified
    // stays false. With NTF (Paris) the compound 7991 is found through 4275, yet geographic
    // remains 4807. A GEOCCS yields codes but sets no flag.
    const std::vector<identify_case> cases = {
        // The method comes through the conversion, not from the projection
        // name; the unit from the direct UNIT child.
        {"PROJCS and GEOGCS with AUTHORITY",
         projcs("Any name", geogcs("Any", "Any", chain::geographic_2d), "Transverse_Mercator_South_Orientated",
                tm_parameters(3), "UNIT[\"US survey foot\",0.304800609601219,AUTHORITY[\"EPSG\",\"9003\"]]",
                chain::projected),
         {.geographic = chain::geographic_2d, .projected = chain::projected, .method = 9807, .horizontal_unit = 9003,
          .extent = 2060, .geocentric = chain::geocentric, .horizontal_identified = true, .identified = true}},
        {"PROJCS by parameters",
         projcs("Unknown grid", test_gcs, "Transverse_Mercator", tm_parameters(3)),
         {.geographic = chain::geographic_2d, .projected = chain::projected, .method = 9807, .horizontal_unit = 9001,
          .extent = 2060, .geocentric = chain::geocentric, .horizontal_identified = true, .identified = true}},
        {"PROJCS by parameters, none equal",
         projcs("Unknown grid", test_gcs, "Transverse_Mercator", tm_parameters(9)),
         {.geographic = chain::geographic_2d, .method = 9807, .horizontal_unit = 9001, .geocentric = chain::geocentric}},
        {"PROJCS by name", projcs("Test / TM zone 3", test_gcs, "Transverse_Mercator", tm_parameters(9)),
         {.geographic = chain::geographic_2d, .projected = chain::projected, .method = 9807, .horizontal_unit = 9001,
          .extent = 2060, .geocentric = chain::geocentric, .horizontal_identified = true, .identified = true}},
        {"xy_plane_rotation compared as rectified_grid_angle",
         projcs("Unknown oblique grid", test_gcs, "Hotine_Oblique_Mercator",
                "PARAMETER[\"latitude_of_center\",4],PARAMETER[\"longitude_of_center\",115],"
                "PARAMETER[\"azimuth\",53.3],PARAMETER[\"xy_plane_rotation\",53.13010236],"
                "PARAMETER[\"scale_factor\",0.99984],PARAMETER[\"false_easting\",0],PARAMETER[\"false_northing\",0]"),
         {.geographic = chain::geographic_2d, .projected = 7984, .method = 9812, .horizontal_unit = 9001,
          .geocentric = chain::geocentric, .horizontal_identified = true, .identified = true}},
        {"PROJCS without PROJECTION", projcs("Unknown grid", test_gcs, "", tm_parameters(3)),
         {.geographic = chain::geographic_2d, .horizontal_unit = 9001, .geocentric = chain::geocentric}},
        {"GEOGCS by name, two usages", test_gcs,
         {.geographic = chain::geographic_2d, .horizontal_unit = 9102, .geocentric = chain::geocentric,
          .horizontal_identified = true, .identified = true}},
        {"GEOGCS through its datum name", geogcs("Unknown GCS", "Test_Datum_1960"),
         {.geographic = 7985, .geodetic_datum = 7901, .horizontal_unit = 9102, .horizontal_identified = true,
          .identified = true}},
        {"GEOGCS through its rewritten datum name", geogcs("Unknown GCS", "Test Datum 60"),
         {.geographic = 7985, .geodetic_datum = 7901, .horizontal_unit = 9102, .horizontal_identified = true,
          .identified = true}},
        {"GEOGCS through its datum code", geogcs("Unknown GCS", "Unknown datum", 0, 7901),
         {.geographic = 7985, .geodetic_datum = 7901, .horizontal_unit = 9102, .horizontal_identified = true,
          .identified = true}},
        {"GEOGCS through a datum of two CRSs", geogcs("Unknown GCS", "Test_Datum_1970"),
         {.geodetic_datum = 7902, .horizontal_unit = 9102}},
        {"GEOGCS by the name of a geocentric CRS", geogcs("Test Geo", "Unknown datum"),
         {.geographic = chain::geographic_3d, .horizontal_unit = 9102, .geocentric = chain::geocentric,
          .horizontal_identified = true, .identified = true}},
        {"GEOCCS by name",
         "GEOCCS[\"Test Geo\",DATUM[\"Unknown\",SPHEROID[\"International 1924\",6378388,297]],"
         "PRIMEM[\"Greenwich\",0],UNIT[\"metre\",1]]",
         {.geographic = chain::geographic_3d, .geocentric = chain::geocentric}},
        {"GEOCCS through its datum",
         "GEOCCS[\"Unknown geocentric\",DATUM[\"Test_Datum_1955\",SPHEROID[\"International 1924\",6378388,297]],"
         "PRIMEM[\"Greenwich\",0],UNIT[\"metre\",1]]",
         {.geographic = chain::geographic_3d, .geodetic_datum = chain::datum, .geocentric = chain::geocentric}},
        {"COMPD_CS with a known code over a geographic CRS",
         "COMPD_CS[\"WGS 84 + MSL height\"," + wgs84 + "," + msl_vert_cs + "]",
         {.geographic = 4326, .compound = 9705, .vertical = 5714, .horizontal_unit = 9102, .vertical_unit = 9001,
          .vertical_identified = true, .horizontal_identified = true, .identified = true}},
        {"COMPD_CS with a known code over a projected CRS",
         "COMPD_CS[\"Test / TM zone 3 + MSL height\"," +
             projcs("Unknown grid", geogcs("Unknown GCS", "Unknown datum"), "Transverse_Mercator", tm_parameters(9)) +
             "," + msl_vert_cs + "]",
         {.geographic = chain::geographic_2d, .projected = chain::projected, .compound = chain::compound_on_projected,
          .vertical = 5714, .method = 9807, .horizontal_unit = 9001, .vertical_unit = 9001,
          .vertical_identified = true, .horizontal_identified = true, .identified = true}},
        {"COMPD_CS by its parts", "COMPD_CS[\"Unknown compound\"," + wgs84 + "," + msl_vert_cs + "]",
         {.geographic = 4326, .compound = 9705, .vertical = 5714, .horizontal_unit = 9102, .vertical_unit = 9001,
          .vertical_identified = true, .horizontal_identified = true, .identified = true}},
        {"COMPD_CS by its parts, Greenwich twin",
         "COMPD_CS[\"Unknown compound\"," + geogcs("NTF (Paris)", "Unknown datum") + "," + msl_vert_cs + "]",
         {.geographic = 4807, .compound = 7991, .vertical = 5714, .horizontal_unit = 9102, .vertical_unit = 9001,
          .vertical_identified = true, .horizontal_identified = true, .identified = true}},
        {"COMPD_CS whose vertical part is found through its datum",
         "COMPD_CS[\"Unknown compound\"," + wgs84 +
             ",VERT_CS[\"Unknown height\",VERT_DATUM[\"EVRF2007\",2005],UNIT[\"metre\",1],AXIS[\"Up\",UP]]]",
         {.geographic = 4326, .vertical = 5621, .horizontal_unit = 9102, .vertical_datum = 5215, .vertical_unit = 9001,
          .vertical_identified = true, .horizontal_identified = true}},
        {"COMPD_CS whose vertical part is found by keyword",
         "COMPD_CS[\"Unknown compound\"," + wgs84 + ",VERT_CS[\"EVRF2007 hoehe\",VERT_DATUM[\"Unknown\",2005]]]",
         {.geographic = 4326, .vertical = 5621, .horizontal_unit = 9102, .vertical_unit = 9001,
          .vertical_identified = true, .horizontal_identified = true}},
        {"lone VERT_CS", msl_vert_cs, {.vertical_unit = 0}},
        {"FITTED_CS",
         "FITTED_CS[\"Fitted\",PARAM_MT[\"Affine\",PARAMETER[\"num_row\",3]]," + geogcs("WGS 84", "WGS_1984", 4326) + "]",
         {.geographic = 4326, .horizontal_unit = 9102, .extent = 1262, .horizontal_identified = true, .fitted = true}},
        {"lone VERT_DATUM", "VERT_DATUM[\"Mean Sea Level\",2005]", {}},
        {"no CRS at all", "UNIT[\"metre\",1]", {}},
    };
    for (const identify_case& c : cases) {
        // A new stale record for each row, so that codes of the previous case can't pass for
        // results of this one.
        wkt_epsg_codes codes = stale_codes();
        // The return value must agree with the identified flag, hence the same expected field for
        // both.
        EXPECT_EQ(reader().identify_codes_in_text(c.wkt, codes), c.expected.identified) << c.what;
        expect_codes(codes, c.expected, c.what);
    }
}

TEST_F(EpsgIdentify, NameOfADeprecatedCrsOnlyWhenNoCurrentOneHoldsIt) {
    // Both chain::projected and the deprecated 7999 carry this name. The deprecated row was added
    // later, so a map that simply kept the last entry would answer 7999.
    EXPECT_EQ(reader().code_by_name(epsg_database::name_map::projected_crs, "Test / TM zone 3"), chain::projected);
    EXPECT_EQ(reader().code_by_name(epsg_database::name_map::projected_crs, "Google Maps Global Mercator"), 900913);
}

TEST_F(EpsgIdentify, TreeThatIsNotACrsAndHasNoChildren) {
    // EdgeCases passes the same text through identify_codes_in_text. Here the node itself goes to
    // identify_codes, which must clear the record as well before it returns false.
    const wkt::wkt_object tree("VERT_DATUM[\"Mean Sea Level\",2005]");
    // Has to be an ASSERT: front() on an empty list is undefined, so the test must stop if the
    // text gave no node.
    ASSERT_EQ(tree.children().size(), 1u);
    wkt_epsg_codes codes = stale_codes();
    EXPECT_FALSE(reader().identify_codes(tree.children().front(), codes));
    expect_codes(codes, {}, "lone VERT_DATUM node");
}

// Among projected CRSs with equal parameters: a name with "UTM" beats an
// earlier one without it, otherwise a strictly shorter name wins and a tie
// keeps the earlier.
TEST(EpsgIdentifyBestMatch, NameRule) {
    // The rule depends on the order. "Short" loses to a later UTM name despite its length, but a
    // UTM name that comes first is replaced by the later "Shorter", 7 characters against 19. "Test
    // grid A" and "Test grid B" are equally long, so index 0 stays.
    const struct {
        std::vector<const char*> names;  // in code order, all with equal parameters
        std::size_t best;
    } cases[] = {
        {{"Short", "Test / UTM zone 31N"}, 1},
        {{"Test / UTM zone 31N", "Test / UTM 31N"}, 1},
        {{"Test grid, long name", "Test grid"}, 1},
        {{"Test / UTM zone 31N", "Shorter"}, 1},
        {{"Test grid A", "Test grid B"}, 0},
    };
    for (const auto& c : cases) {
        // Each case needs its own dataset, since the codes from 7992 and 7960 up are used again
        // and candidates of an earlier case would compete.
        test::epsg_dataset_builder b = test::crs_chain_dataset();
        std::vector<i> codes;
        for (std::size_t k = 0; k < c.names.size(); ++k) {
            // Codes rise with the index, which makes the order of the names the code order the
            // rule refers to.
            const i crs = 7992 + static_cast<i>(k);
            const i conversion = 7960 + static_cast<i>(k);
            // Meridian 33 keeps the chain's own projected CRS out of the contest, as that one
            // matches meridian 3. Only the CRSs added in this loop have equal parameters.
            test::add_tm_conversion(b, conversion, "Test conversion", 33.0);
            test::add_crs(b, crs, c.names[k], "projected", i{4400}, test::sql_null, i{chain::geographic_2d},
                          i{conversion});
            codes.push_back(crs);
        }
        test::test_reader data(b);
        wkt_epsg_codes found;
        // "Unknown grid" is no CRS name in the dataset, so the search falls through to the
        // parameters. "Test GCS" supplies the base that the candidates were created on.
        data.reader.identify_codes_in_text(
            projcs("Unknown grid", geogcs("Test GCS", "Unknown"), "Transverse_Mercator", tm_parameters(33)), found);
        EXPECT_EQ(found.projected_crs, codes[c.best]) << c.names.front() << " / " << c.names.back();
    }
}

TEST(EpsgIdentifyClosed, OnlyTheShapeOfTheWktCounts) {
    // A private reader, because closing the shared one would take the dataset from the other tests
    // of the suite.
    test::test_reader data(identify_dataset());
    data.reader.close();
    wkt_epsg_codes codes = stale_codes();
    // The open reader finds unit 9102 and extent 1262 for a fitted WGS 84; closed, both stay 0 and
    // the stale values must still be cleared. The result is false in either state, since a fitted
    // CRS is not counted as identified even when its base is.
    EXPECT_FALSE(data.reader.identify_codes_in_text(
        "FITTED_CS[\"Fitted\"," + geogcs("WGS 84", "WGS_1984", 4326) + "]", codes));
    // The AUTHORITY node needs no dataset; the rest does.
    expect_codes(codes, {.geographic = 4326, .horizontal_unit = 0, .horizontal_identified = true, .fitted = true},
                 "closed");
}

}  // namespace
}  // namespace Orv::geo2
