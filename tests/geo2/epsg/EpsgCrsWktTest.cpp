// CRS WKT composition over the fixture: golden texts for every kind and
// flavour, the edge list with its messages, and TOWGS84 in one convention.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/geo2/epsg/EpsgCrsWktDataset.h"

namespace Orv::geo2::test {
namespace {

// Runs a reader over the fixture data and compares the WKT it composes with expected text. Most
// tests call crs_wkt with a CRS code, a flag asking for TOWGS84, a name-cleaning flag and an error
// string; the others call the builders for axes, parameters, units and TOWGS84 directly. Two
// channels are checked side by side: the returned text, which is empty when nothing could be
// composed, and the error string, to which messages are appended. The naming flavour is different,
// being state set on the reader before a call, so a test that changes it affects the calls that
// follow.
class EpsgCrsWkt : public shared_reader_suite<crs_wkt_dataset> {
protected:
    // The flavour is held by the reader and not passed to crs_wkt, so it must be put back here.
    // The tests that never set it are written for flavour 0. gtest runs TearDown after failed
    // expectations too, so a failing test still restores it.
    void TearDown() override { reader().set_wkt_flavour(0); }
};

// One crs_wkt call and the exact text it must return. The same code appears under several
// flavours, so an entry is identified by flavour, clean and code together.
struct golden_case {
    // Given to set_wkt_flavour. It shows in the text only together with clean 1: the entries {1,
    // 0, 32631} and {2, 0, 7415} expect the same names as flavour 0.
    int flavour;
    // Passed straight to crs_wkt. With 1, names are rewritten in the style of the flavour: "WGS 84
    // / UTM zone 31N" becomes "BP_WGS_84_UTM_zone_31N" in flavour 1, and "NTF (Paris) / Lambert
    // zone II" becomes "NTF_Paris_Lambert_Zone_II" in flavour 2. Spheroid, prime meridian, unit,
    // axis and parameter names stay as they are.
    int clean;
    std::int64_t code;
    // Compared as a whole, so element order, number formatting and punctuation all count. A change
    // in how numbers are printed breaks many entries at once.
    const char* text;
};

// Checked by hand against the composition rules; 28992 is stored in
// sexagesimal degrees and 27572 in grads, both written in degrees.
const golden_case goldens[] = {
        {0, 0, 4258, R"w(GEOGCS["ETRS89",DATUM["European Terrestrial Reference System 1989 ensemble",SPHEROID["GRS 1980",6378137,298.257222101,AUTHORITY["EPSG","7019"]],AUTHORITY["EPSG","6258"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","4258"]])w"},
        {0, 0, 4937, R"w(GEOGCS["ETRS89",DATUM["European Terrestrial Reference System 1989 ensemble",SPHEROID["GRS 1980",6378137,298.257222101,AUTHORITY["EPSG","7019"]],AUTHORITY["EPSG","6258"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],AXIS["latitude",NORTH],AXIS["longitude",EAST],AXIS["ellipsoidal",UP],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","4937"]])w"},
        {0, 0, 4978, R"w(GEOGCS["WGS 84",DATUM["World Geodetic System 1984 ensemble",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","4978"]])w"},
        {0, 0, 32631, R"w(PROJCS["WGS 84 / UTM zone 31N",GEOGCS["WGS 84",DATUM["World Geodetic System 1984 ensemble",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","4326"]],PROJECTION["Transverse Mercator",AUTHORITY["EPSG","9807"]],PARAMETER["central_meridian",3],PARAMETER["false_easting",500000],PARAMETER["false_northing",0],PARAMETER["latitude_of_origin",0],PARAMETER["scale_factor",0.9996],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","32631"]])w"},
        {0, 0, 28992, R"w(PROJCS["Amersfoort / RD New",GEOGCS["Amersfoort",DATUM["Amersfoort",SPHEROID["Bessel 1841",6377397.155,299.1528128,AUTHORITY["EPSG","7004"]],AUTHORITY["EPSG","6289"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","4289"]],PROJECTION["Oblique Stereographic",AUTHORITY["EPSG","9809"]],PARAMETER["central_meridian",5.387638888889],PARAMETER["false_easting",155000],PARAMETER["false_northing",463000],PARAMETER["latitude_of_origin",52.156160555556],PARAMETER["scale_factor",0.9999079],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","28992"]])w"},
        {0, 0, 27572, R"w(PROJCS["NTF (Paris) / Lambert zone II",GEOGCS["NTF (Paris)",DATUM["Nouvelle Triangulation Francaise (Paris)",SPHEROID["Clarke 1880 (IGN)",6378249.2,293.4660212936,AUTHORITY["EPSG","7011"]],AUTHORITY["EPSG","6807"]],PRIMEM["Paris",2.33722917,AUTHORITY["EPSG","8903"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","4807"]],PROJECTION["Lambert Conformal Conic 1SP",AUTHORITY["EPSG","9801"]],PARAMETER["central_meridian",0],PARAMETER["false_easting",600000],PARAMETER["false_northing",2200000],PARAMETER["latitude_of_origin",46.8],PARAMETER["scale_factor",0.99987742],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","27572"]])w"},
        {0, 0, 5709, R"w(VERT_CS["NAP height",VERT_DATUM["Normaal Amsterdams Peil",2005,AUTHORITY["EPSG","5109"]],AXIS["height",UP],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","5709"]])w"},
        {0, 0, 7415, R"w(COMPD_CS["Amersfoort / RD New + NAP height",PROJCS["Amersfoort / RD New",GEOGCS["Amersfoort",DATUM["Amersfoort",SPHEROID["Bessel 1841",6377397.155,299.1528128,AUTHORITY["EPSG","7004"]],AUTHORITY["EPSG","6289"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","4289"]],PROJECTION["Oblique Stereographic",AUTHORITY["EPSG","9809"]],PARAMETER["central_meridian",5.387638888889],PARAMETER["false_easting",155000],PARAMETER["false_northing",463000],PARAMETER["latitude_of_origin",52.156160555556],PARAMETER["scale_factor",0.9999079],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","28992"]],VERT_CS["NAP height",VERT_DATUM["Normaal Amsterdams Peil",2005,AUTHORITY["EPSG","5109"]],AXIS["height",UP],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","5709"]],AUTHORITY["EPSG","7415"]])w"},
        {1, 1, 4258, R"w(GEOGCS["BG_ETRS89",DATUM["BD_European_Terrestrial_Reference_System_1989_ensemble",SPHEROID["GRS 1980",6378137,298.257222101,AUTHORITY["EPSG","7019"]],AUTHORITY["EPSG","6258"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","4258"]])w"},
        {1, 1, 32631, R"w(PROJCS["BP_WGS_84_UTM_zone_31N",GEOGCS["BG_WGS_84",DATUM["BD_World_Geodetic_System_1984_ensemble",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","4326"]],PROJECTION["Transverse_Mercator",AUTHORITY["EPSG","9807"]],PARAMETER["central_meridian",3],PARAMETER["false_easting",500000],PARAMETER["false_northing",0],PARAMETER["latitude_of_origin",0],PARAMETER["scale_factor",0.9996],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","32631"]])w"},
        {1, 1, 5709, R"w(VERT_CS["BV_NAP_height",VERT_DATUM["BV_Normaal_Amsterdams_Peil",2005,AUTHORITY["EPSG","5109"]],AXIS["height",UP],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","5709"]])w"},
        {1, 1, 7415, R"w(COMPD_CS["BC_Amersfoort_RD_New_+_NAP_height",PROJCS["BP_Amersfoort_RD_New",GEOGCS["BG_Amersfoort",DATUM["BD_Amersfoort",SPHEROID["Bessel 1841",6377397.155,299.1528128,AUTHORITY["EPSG","7004"]],AUTHORITY["EPSG","6289"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","4289"]],PROJECTION["Oblique_Stereographic",AUTHORITY["EPSG","9809"]],PARAMETER["central_meridian",5.387638888889],PARAMETER["false_easting",155000],PARAMETER["false_northing",463000],PARAMETER["latitude_of_origin",52.156160555556],PARAMETER["scale_factor",0.9999079],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","28992"]],VERT_CS["BV_NAP_height",VERT_DATUM["BV_Normaal_Amsterdams_Peil",2005,AUTHORITY["EPSG","5109"]],AXIS["height",UP],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","5709"]],AUTHORITY["EPSG","7415"]])w"},
        {2, 1, 4937, R"w(GEOGCS["GCS_Etrs89",DATUM["D_European_Terrestrial_Reference_System_1989_Ensemble",SPHEROID["GRS 1980",6378137,298.257222101,AUTHORITY["EPSG","7019"]],AUTHORITY["EPSG","6258"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],AXIS["latitude",NORTH],AXIS["longitude",EAST],AXIS["ellipsoidal",UP],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","4937"]])w"},
        {2, 1, 27572, R"w(PROJCS["NTF_Paris_Lambert_Zone_II",GEOGCS["GCS_NTF_Paris",DATUM["D_Nouvelle_Triangulation_Francaise_Paris",SPHEROID["Clarke 1880 (IGN)",6378249.2,293.4660212936,AUTHORITY["EPSG","7011"]],AUTHORITY["EPSG","6807"]],PRIMEM["Paris",2.33722917,AUTHORITY["EPSG","8903"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","4807"]],PROJECTION["Lambert_Conformal_Conic_1SP",AUTHORITY["EPSG","9801"]],PARAMETER["central_meridian",0],PARAMETER["false_easting",600000],PARAMETER["false_northing",2200000],PARAMETER["latitude_of_origin",46.8],PARAMETER["scale_factor",0.99987742],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","27572"]])w"},
        {2, 1, 5709, R"w(VERT_CS["NAP_Height",VERT_DATUM["Normaal_Amsterdams_Peil",2005,AUTHORITY["EPSG","5109"]],AXIS["height",UP],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","5709"]])w"},
        {2, 1, 7415, R"w(COMPD_CS["Amersfoort_RD_NEW_+_NAP_Height",PROJCS["Amersfoort_RD_NEW",GEOGCS["GCS_Amersfoort",DATUM["D_Amersfoort",SPHEROID["Bessel 1841",6377397.155,299.1528128,AUTHORITY["EPSG","7004"]],AUTHORITY["EPSG","6289"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","4289"]],PROJECTION["Oblique_Stereographic",AUTHORITY["EPSG","9809"]],PARAMETER["central_meridian",5.387638888889],PARAMETER["false_easting",155000],PARAMETER["false_northing",463000],PARAMETER["latitude_of_origin",52.156160555556],PARAMETER["scale_factor",0.9999079],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","28992"]],VERT_CS["NAP_Height",VERT_DATUM["Normaal_Amsterdams_Peil",2005,AUTHORITY["EPSG","5109"]],AXIS["height",UP],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","5709"]],AUTHORITY["EPSG","7415"]])w"},
        {1, 0, 32631, R"w(PROJCS["WGS 84 / UTM zone 31N",GEOGCS["WGS 84",DATUM["World Geodetic System 1984 ensemble",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","4326"]],PROJECTION["Transverse Mercator",AUTHORITY["EPSG","9807"]],PARAMETER["central_meridian",3],PARAMETER["false_easting",500000],PARAMETER["false_northing",0],PARAMETER["latitude_of_origin",0],PARAMETER["scale_factor",0.9996],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","32631"]])w"},
        {2, 0, 7415, R"w(COMPD_CS["Amersfoort / RD New + NAP height",PROJCS["Amersfoort / RD New",GEOGCS["Amersfoort",DATUM["Amersfoort",SPHEROID["Bessel 1841",6377397.155,299.1528128,AUTHORITY["EPSG","7004"]],AUTHORITY["EPSG","6289"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","4289"]],PROJECTION["Oblique Stereographic",AUTHORITY["EPSG","9809"]],PARAMETER["central_meridian",5.387638888889],PARAMETER["false_easting",155000],PARAMETER["false_northing",463000],PARAMETER["latitude_of_origin",52.156160555556],PARAMETER["scale_factor",0.9999079],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","28992"]],VERT_CS["NAP height",VERT_DATUM["Normaal Amsterdams Peil",2005,AUTHORITY["EPSG","5109"]],AXIS["height",UP],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","5709"]],AUTHORITY["EPSG","7415"]])w"},
};

TEST_F(EpsgCrsWkt, GoldenTextsByKindAndFlavour) {
    for (const golden_case& g : goldens) {
        // Set on each pass because the table is not grouped by flavour; its last two entries go
        // back to 1 and then 2.
        reader().set_wkt_flavour(g.flavour);
        std::string error;
        // The second argument is false, so no TOWGS84 is looked up and none of the golden texts
        // holds one. EXPECT_EQ lets the loop go on after a mismatch, so one run reports every
        // entry that differs.
        EXPECT_EQ(reader().crs_wkt(g.code, false, g.clean, error), g.text)
            << "code " << g.code << " flavour " << g.flavour << " clean " << g.clean;
        // A complete text must come with no message. The string is new for each entry, so a
        // message is reported against the code that caused it.
        EXPECT_EQ(error, "") << g.code;
    }
}

// Cleaning is tied to the exact value 1. The values 2 and -1 are here because they are non-zero:
// if the flag were tested for truth instead of equality with 1, they would start rewriting names.
TEST_F(EpsgCrsWkt, NamesAreKeptUnlessTheFlagIsOne) {
    for (const int flavour : {0, 1, 2}) {
        reader().set_wkt_flavour(flavour);
        for (const int clean : {0, 2, -1}) {
            std::string error;
            const std::string text = reader().crs_wkt(7415, false, clean, error);
            // rfind with start position 0 can match only at the beginning, so a result of 0 means
            // the text starts with this string. The prefix covers the compound, projected,
            // geographic and datum names, which are the ones that take a flavour prefix or new
            // casing when cleaned.
            EXPECT_EQ(text.rfind("COMPD_CS[\"Amersfoort / RD New + NAP height\",PROJCS[\"Amersfoort / RD New\","
                                 "GEOGCS[\"Amersfoort\",DATUM[\"Amersfoort\",",
                                 0),
                      0u)
                << flavour << " " << clean;
            // The method name lies beyond the prefix above and is also rewritten when clean is 1,
            // to "Oblique_Stereographic", so it needs its own check.
            EXPECT_NE(text.find("PROJECTION[\"Oblique Stereographic\""), std::string::npos);
        }
    }
}

// One unusual CRS with the text and messages expected for it. Where text is null, the loop in the
// test builds the expected string from the code, because it contains a shared GEOGCS that a
// literal in the table could not splice in.
struct edge_case {
    const char* what;
    std::int64_t code;
    const char* text;   // whole text, or its start when prefix_only
    // When set, the text after the expected start is left unchecked. Just the 7603 entry uses it.
    bool prefix_only;
    const char* error;  // the messages, in order
};

// The geographic part shared by several expected texts, identical to the GEOGCS nested in the
// 32631 golden. The test below edits it by position from the end, so it must keep ending in the
// four-digit code followed by a quote and two brackets.
const char* const wgs84_geogcs =
    R"w(GEOGCS["WGS 84",DATUM["World Geodetic System 1984 ensemble",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","4326"]])w";

// Separates three outcomes: no text and no message, no text with a message, and text that leaves
// out the part that could not be built. Compare 7606, where a missing datum code gives nothing at
// all, with 7609, where a datum code without a row drops just the VERT_DATUM element.
TEST_F(EpsgCrsWkt, EdgesAndMessagesInOrder) {
    const std::string wgs84 = wgs84_geogcs;
    // The last seven characters are 4326"]] so size() - 7 is where the code starts, and replacing
    // four characters turns 4326 into 4979. The edit is made on a temporary copy, which leaves
    // wgs84 unchanged for the other cases.
    const std::string over_3d = std::string(wgs84_geogcs).replace(wgs84.size() - 7, 4, "4979");
    // The messages are compared exactly, including whether they end in a space: "projection not
    // supported. " does, "Horizontal system not found." does not. 7612 shows that composing goes
    // on after a gap, since it reports the spheroid first and the prime meridian second and still
    // returns a GEOGCS without either.
    const edge_case cases[] = {
        {"absent code", 1, "", false, ""},
        {"engineering CRS", 7601, "", false, ""},
        {"method without a name", 7602,
         nullptr, false, ""},
        {"projected over a geographic 3D base", 7603, nullptr, true, ""},
        {"compound over geographic 3D", 7604, "", false,
         "No horizontal system added - may be an unsupported 3D CRS."},
        {"compound with an empty vertical part", 7605, nullptr, false, ""},
        {"vertical without a datum code", 7606, "", false, ""},
        {"failing projected part of a compound", 7607, "", false, "projection not supported. "},
        {"vertical datum without row", 7609,
         R"w(VERT_CS["Test vertical, datum without row",AXIS["height",UP],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","7609"]])w",
         false, ""},
        {"hydrographic vertical datum, downward axis", 7610,
         R"w(VERT_CS["Test depth",VERT_DATUM["Test chart datum",2006,AUTHORITY["EPSG","7650"]],AXIS["depth",DOWN],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","7610"]])w",
         false, ""},
        {"geographic unit from UoM", 7611,
         R"w(GEOGCS["Test unequal axes",DATUM["European Datum 1950",SPHEROID["International 1924",6378388,297,AUTHORITY["EPSG","7022"]],AUTHORITY["EPSG","6230"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["grad",0.0157079632679489,AUTHORITY["EPSG","9105"]],AUTHORITY["EPSG","7611"]])w",
         false, ""},
        {"geographic unit without a factor: degrees", 7617,
         R"w(GEOGCS["Test sexagesimal axes",DATUM["European Datum 1950",SPHEROID["International 1924",6378388,297,AUTHORITY["EPSG","7022"]],AUTHORITY["EPSG","6230"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","7617"]])w",
         false, ""},
        {"no spheroid, then no prime meridian", 7612,
         R"w(GEOGCS["Test no spheroid",DATUM["Test datum, no spheroid",AUTHORITY["EPSG","7651"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","7612"]])w",
         false, "No spheroid found. No prime m found. "},
        {"linear unit beyond 9099", 7618, nullptr, false, ""},
        {"projected without base row", 7613, "", false, "Geographic system not found."},
        {"conversion without method", 7614, "", false, "projection conversion has no matching method. "},
        {"compound without horizontal row", 7616, "", false, "Horizontal system not found."},
    };
    for (const edge_case& c : cases) {
        // Starting with text already in the string shows that crs_wkt appends to it. An
        // implementation that cleared or assigned the string would lose "earlier. " and fail in
        // every case.
        std::string error = "earlier. ";
        const std::string text = reader().crs_wkt(c.code, false, 0, error);
        // Building a std::string from a null pointer is undefined, so the null entries start out
        // empty and are filled in below. A new null entry needs its own branch here, or it will be
        // compared with an empty text.
        std::string expected = c.text != nullptr ? c.text : "";
        // Without a method name the PROJECTION element is gone, and so are the parameters and the
        // unit: the closing authority follows the GEOGCS directly.
        if (c.code == 7602) expected = "PROJCS[\"Test / unnamed method\"," + wgs84 + ",AUTHORITY[\"EPSG\",\"7602\"]]";
        // The unit code is 9301, and its factor is expected with all its digits,
        // 20.1167559999999987 and not 20.116756. The parameter list has just the two entries
        // shown.
        if (c.code == 7618) {
            expected = "PROJCS[\"Test / chains\"," + wgs84 +
                       R"w(,PROJECTION["Transverse Mercator",AUTHORITY["EPSG","9807"]],PARAMETER["false_easting",40000],)w"
                       R"w(PARAMETER["scale_factor",0.99984],UNIT["British chain (Sears 1922 truncated)",20.1167559999999987,)w"
                       R"w(AUTHORITY["EPSG","9301"]],AUTHORITY["EPSG","7618"]])w";
        }
        // The base keeps its own code 4979 but is written without AXIS elements, unlike the 3D
        // system 4937 when it is composed by itself. The expected start ends at PROJECTION[ so the
        // method and its parameters are not compared.
        if (c.code == 7603) expected = "PROJCS[\"Test / over 3D\"," + over_3d + ",PROJECTION[";
        // An empty vertical part is left out together with its comma and without a message, so the
        // compound still gets its name and authority. A failing projected part, as in 7607,
        // empties the whole text instead.
        if (c.code == 7605) {
            expected = "COMPD_CS[\"WGS 84 + empty vertical\"," + wgs84 + ",AUTHORITY[\"EPSG\",\"7605\"]]";
        }
        // substr stops at the end of a shorter text, so a text that is too short fails the
        // comparison without throwing.
        if (c.prefix_only) {
            EXPECT_EQ(text.substr(0, expected.size()), expected) << c.what;
        } else {
            EXPECT_EQ(text, expected) << c.what;
        }
        // The whole string is compared, so an extra message fails as well as a missing one. Where
        // c.error is empty, the starting text must come back untouched.
        EXPECT_EQ(error, std::string("earlier. ") + c.error) << c.what;
    }
}

// States by itself the rule that the 4978 golden contains within its full text: a geocentric
// system is written as GEOGCS with a degree unit, not as GEOCCS. If that mapping is changed, both
// tests have to change with it.
TEST_F(EpsgCrsWkt, GeocentricIsAThreeDimensionalGeogcs) {
    std::string error;
    const std::string text = reader().crs_wkt(4978, false, 0, error);
    EXPECT_EQ(text.rfind("GEOGCS[\"WGS 84\",", 0), 0u);
    // The unit is directly followed by the authority of the CRS, so this also shows that no AXIS
    // element stands between them.
    EXPECT_NE(text.find("UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9102\"]],AUTHORITY[\"EPSG\",\"4978\"]]"),
              std::string::npos);
    EXPECT_EQ(text.find("GEOCCS"), std::string::npos);
}

// axes_wkt works from the descriptive name of a coordinate system. It pairs the entries of the
// axis list with those of the orientation list and returns a unit code through its second
// argument. Both "Axes:" and "Axis:" introduce the list.
TEST_F(EpsgCrsWkt, AxesFromCoordinateSystemNames) {
    struct axes_case {
        const char* name;
        const char* axes;
        // The code expected for the UoM part. It is 0 when that part is missing and also when it
        // lists different units, as in "degree, degree, metre".
        std::int64_t unit;
    };
    // An axis keeps just the first word of its name, in its original case: "ellipsoidal height"
    // gives "ellipsoidal" and "gravity-related height (H)" gives "gravity-related". The comma
    // inside "(E,N)" must not start another axis. Each element ends in a comma so that the next
    // WKT element can follow it directly.
    const axes_case cases[] = {
        {"Ellipsoidal 3D CS. Axes: latitude, longitude, ellipsoidal height. Orientations: north, east, up. UoM: "
         "degree, degree, metre",
         R"w(AXIS["latitude",NORTH],AXIS["longitude",EAST],AXIS["ellipsoidal",UP],)w", 0},
        {"Cartesian 2D CS. Axes: easting, northing (E,N). Orientations: east, north. UoM: m.",
         R"w(AXIS["easting",EAST],AXIS["northing",NORTH],)w", 9001},
        {"Vertical CS. Axis: gravity-related height (H). Orientation: up. UoM: m.", R"w(AXIS["gravity-related",UP],)w",
         9001},
        // Lists of unequal length are cut to the shorter.
        {"Ellipsoidal 2D CS. Axes: latitude, longitude. Orientations: north. UoM: degree.", R"w(AXIS["latitude",NORTH],)w",
         9102},
        {"X. Axes: a. Orientations: up, down. UoM: degrees.", R"w(AXIS["a",UP],)w", 9102},
        {"Cartesian 2D CS. Axes: Easting, Northing. Orientations: east, north. UoM: US survey feet.",
         R"w(AXIS["Easting",EAST],AXIS["Northing",NORTH],)w", 9003},
        {"Vertical CS. Axis: depth (D). Orientation: down.", R"w(AXIS["depth",DOWN],)w", 0},
        {"No: axes: here: at all", "", 0},
        {"", "", 0},
    };
    for (const axes_case& c : cases) {
        std::string error;
        // No case expects -1, so the check below also shows that axes_wkt writes the unit itself,
        // down to the 0 for an empty name.
        std::int64_t unit = -1;
        EXPECT_EQ(reader().axes_wkt(c.name, unit, error), c.axes) << c.name;
        EXPECT_EQ(unit, c.unit) << c.name;
        // A name that cannot be parsed is not an error: "No: axes: here: at all" gives no axes,
        // unit 0 and no message.
        EXPECT_EQ(error, "");
    }
}

// Byte order puts capitals before small letters, so "Zeta" comes ahead of "a". An order that
// ignored case would place it last and change the text.
TEST_F(EpsgCrsWkt, ParameterListInByteOrder) {
    std::string error;
    // Two entries get special treatment. "UNIT" holds a unit code, which becomes the closing UNIT
    // element and not a PARAMETER, and "grid file" is written with an empty quoted value in place
    // of its number 7.
    const projection_parameter_map parameters = {
        {"scale_factor", 0.9996}, {"UNIT", 9001.0}, {"Zeta", 1.5}, {"central_meridian", 3.0},
        {"grid file", 7.0},       {"a", -0.125}};
    EXPECT_EQ(reader().parameters_wkt(0, parameters, error, true),
              R"w(PARAMETER["Zeta",1.5],PARAMETER["a",-0.125],PARAMETER["central_meridian",3],PARAMETER["grid file",""],PARAMETER["scale_factor",0.9996],UNIT["meter",1,AUTHORITY["EPSG","9001"]],)w");
    // With the last argument false the unit is left out, even though the map has a UNIT entry.
    EXPECT_EQ(reader().parameters_wkt(0, parameters, error, false).find("UNIT["), std::string::npos);
    EXPECT_EQ(error, "");
    // A unit code the table does not hold writes no UNIT and no message.
    EXPECT_EQ(reader().parameters_wkt(0, {{"UNIT", 12345.0}, {"k", 1.0}}, error, true), R"w(PARAMETER["k",1],)w");
    // An empty map does give a message. The error string has been carried through all the calls
    // above, so the exact comparison that follows also shows that the unknown unit code added
    // nothing to it.
    EXPECT_EQ(reader().parameters_wkt(0, {}, error, true), "");
    EXPECT_EQ(error, "No parameters. ");
}

// A grad is pi/200 radians, which gives the factor 0.0157079632679489. Asked directly for an
// unknown code, unit_wkt returns nothing and adds a message, whereas parameters_wkt skips an
// unknown unit silently.
TEST_F(EpsgCrsWkt, UnitsByCode) {
    std::string error;
    EXPECT_EQ(reader().unit_wkt(9105, error), R"w(UNIT["grad",0.0157079632679489,AUTHORITY["EPSG","9105"]])w");
    EXPECT_EQ(reader().unit_wkt(4242, error), "");
    EXPECT_EQ(error, "Could not find units code. ");
}

// Stored values in several units and conventions; the element is always
// metres, arc-seconds and parts per million, position vector.
TEST_F(EpsgCrsWkt, Towgs84InOneUnitAndConvention) {
    struct towgs84_expectation {
        std::int64_t crs;
        const char* what;
        const char* element;
    };
    // Where a label says negated, the sign change applies to the three rotations; translations and
    // scale keep theirs. The unit cases can be checked by hand: one arc-second is about 4.848
    // microradians, 1.5 parts per million is 1500 parts per billion, and 0.25 arc-seconds is 250
    // milli-arc-seconds. The 9603 case has translations alone, so its last four values are zeros.
    const towgs84_expectation cases[] = {
        {7620, "9603: four zeros", "TOWGS84[598.1,73.7,418.2,0,0,0,0]"},
        {7621, "9606 as stored, every digit", "TOWGS84[565.2369,50.0087,465.658,-0.406857,0.350733,-1.87035,4.0812]"},
        {7622, "9607 negated", "TOWGS84[-89.5,-93.8,-123.1,-0.1,0.2,-0.156,1.2]"},
        {7623, "1032 negated", "TOWGS84[1,2,3,-0.5,0.25,-2,0]"},
        {7624, "1038 negated", "TOWGS84[1,2,3,-0.5,0.25,-2,0]"},
        {7625, "rotations in microradians", "TOWGS84[1,2,3,1,0,-2,0]"},
        {7626, "rotations in radians, scale in parts per billion", "TOWGS84[1,2,3,1,0,0,1.5]"},
        {7627, "rotations in milli-arc-seconds", "TOWGS84[1,2,3,0.25,0,0,0]"},
    };
    for (const towgs84_expectation& c : cases) {
        std::string error;
        const std::string text = reader().crs_wkt(c.crs, true, 0, error);
        // The search string includes the neighbours of the element, so it also fixes the position:
        // after the datum name and before SPHEROID.
        EXPECT_NE(text.find(std::string("DATUM[\"European Datum 1950\",") + c.element + ",SPHEROID["),
                  std::string::npos)
            << c.what << ": " << text;
        EXPECT_EQ(error, "") << c.what;
        // Without the flag no search runs and no element is written.
        error.clear();
        EXPECT_EQ(reader().crs_wkt(c.crs, false, 0, error).find("TOWGS84["), std::string::npos);
        EXPECT_EQ(error, "");
    }
    std::string error;
    // 4258 yields no transformation, so the direct call returns an empty string and leaves a
    // message for the caller.
    EXPECT_EQ(reader().towgs84_wkt(4258, 0, error), "");
    EXPECT_EQ(error, "No TOWGS84 found. ");
}

// The datum keeps its Paris name while carrying the shift -168, -60, 320, filled up with four
// zeros. A search limited to transformations stored for the Paris system itself could miss these
// values.
TEST_F(EpsgCrsWkt, Towgs84OfAParisCrsComesFromItsGreenwichTwin) {
    std::string error;
    const std::string text = reader().crs_wkt(27572, true, 0, error);
    EXPECT_NE(text.find("DATUM[\"Nouvelle Triangulation Francaise (Paris)\",TOWGS84[-168,-60,320,0,0,0,0],SPHEROID["),
              std::string::npos)
        << text;
    EXPECT_EQ(error, "");
    // Needed because messages are appended: anything left from the first call would break the
    // exact comparison below.
    error.clear();
    // The text is ignored here, since the message is what matters. It must appear exactly once,
    // although the compound is put together from a horizontal and a vertical part.
    reader().crs_wkt(7415, true, 0, error);
    EXPECT_EQ(error, "No TOWGS84 found. ");
}

}  // namespace
}  // namespace Orv::geo2::test
