// Datum and CRS name rewriting, projection names and WKT flavours.

#include <gtest/gtest.h>

#include <string>

#include "tests/geo2/epsg/EpsgCrsWktDataset.h"

namespace Orv::geo2::test {
namespace {

// Checks the text side of the reader: datum names rewritten to the dataset's spelling, CRS
// aliases, projection names by method code and the prefixes that a WKT flavour adds. The rewriting
// functions edit a string in place, so each case works on a copy. The flavour is state kept in the
// reader that the suite shares, so it is set back to 0 after each test.
class EpsgNameTables : public shared_reader_suite<crs_wkt_dataset> {
protected:
    // WktFlavours ends with flavour 1; without the reset its prefixes would show up in the names
    // of whichever test ran next.
    void TearDown() override { reader().set_wkt_flavour(0); }
};

TEST_F(EpsgNameTables, NormalizeDatumName) {
    struct name_case {
        const char* from;
        const char* to;
    };
    // A name is either replaced as a whole or rewritten piece by piece. "NAD83" alone becomes the
    // full datum name, but in "NAD83(HARN)w" only the year and the abbreviation are expanded, and
    // the blank before the bracket comes from the replacement.
    const name_case cases[] = {
        {"ED50", "European Datum 1950"},
        {"ED 50", "European Datum 1950"},
        // The whole-name test sees collapsed blanks: all three spellings
        // reach the ensemble.
        {"WGS84", "World Geodetic System 1984 ensemble"},
        {"WGS 84", "World Geodetic System 1984 ensemble"},
        {"WGS_1984", "World Geodetic System 1984 ensemble"},
        {"NAD83", "North American Datum 1983"},
        {"NAD83(HARN)w", "NAD1983(High Accuracy Reference Network )w"},
        {"NAD 83 (CSRS)w", "NAD1983 (Canadian Spatial Reference System )w"},
        {"NZGD2000", "New Zealand Geodetic Datum 2000"},
        {"D_Sample_Datum_1955", "Sample Datum 1955"},
        {"BD_Sample_Datum", "Sample Datum"},
        {"Ireland TM 1965", "Geodetic Datum of 1965"},
        // The year goes with the search text: the replacement names it.
        {"ETRS89", "European Terrestrial Reference System 1989 ensemble"},
        {"ETRS 89", "European Terrestrial Reference System 1989 ensemble"},
        {"ETRS_1989", "European Terrestrial Reference System 1989 ensemble"},
        {"ETRF2000", "European Terrestrial Reference System 1989 ensemble"},
        {"RGF93", "Reseau Geodesique Francais 1993 v1"},
        {"OSGB36", "OSGB1936"},
        // A replacement's trailing blank stays, single.
        {"D_DHDN", "Deutsches Hauptdreiecksnetz "},
        {"S-JTSK", "System Jednotne Trigonometricke Site Katastralni "},
        {"NAD27 Michigan", "NAD1927 Michigan"},
        {"", ""},
    };
    for (const name_case& c : cases) {
        std::string name = c.from;
        reader().normalize_datum_name(name);
        EXPECT_EQ(name, c.to) << c.from;
    }
}

TEST_F(EpsgNameTables, CrsNameAlias) {
    // The alias applies to the whole name, ignoring case. "RGF93 v1" must stay as it is; replacing
    // "RGF93" inside it would give "RGF93 v1 v1".
    const std::pair<const char*, const char*> cases[] = {
        {"rgf93", "RGF93 v1"}, {"RGF93", "RGF93 v1"}, {"osgb 1936", "OSGB36"}, {"OSGB36", "OSGB36"},
        {"Belge 1950", "BD50"}, {"BELGE 1972", "BD72"},   {"RGF93 v1", "RGF93 v1"},
    };
    for (const auto& [from, to] : cases) {
        std::string name = from;
        epsg_database::apply_crs_name_alias(name);
        EXPECT_EQ(name, to) << from;
    }
}

TEST_F(EpsgNameTables, ProjectionNames) {
    struct projection_case {
        std::int64_t method;
        const char* underscored;
        const char* spaced;
    };
    // The last row guards against narrowing: cut to 32 bits, its code would be 9807 and return
    // Transverse Mercator. The two spellings come from separate look-ups, so 1044 can have one and
    // lack the other.
    const projection_case cases[] = {
        {9829, "Polar_Stereographic", "Polar Stereographic Variant B"},
        {9807, "Transverse_Mercator", "Transverse Mercator"},
        {9826, "Lambert_Conformal_Conic_1SP_West", "Lambert Conformal Conic 1SP WEST"},
        // In the dataset's method names only: the default path.
        {1024, "Popular_Visualisation_Pseudo_Mercator", "Popular Visualisation Pseudo Mercator"},
        {9615, "Ntv2", "Ntv2"},
        {9603, "Geocentric_Translations_Geog2d_Domain", "Geocentric Translations Geog2d Domain"},
        // Absent everywhere.
        {1044, "", "Mercator Variant C"},
        {1025, "", ""},
        {9814, "", ""},
        {9831, "", ""},
        {-9807, "", ""},
        {(std::int64_t{1} << 32) + 9807, "", ""},
    };
    for (const projection_case& c : cases) {
        EXPECT_EQ(reader().projection_wkt_name_underscored(c.method), c.underscored) << c.method;
        EXPECT_EQ(reader().projection_wkt_name(c.method), c.spaced) << c.method;
    }
}

TEST_F(EpsgNameTables, WktFlavours) {
    struct flavour_case {
        int flavour;
        const char* geogcs;  // the start of crs_wkt(4326) with cleaning
    };
    // The order of the rows matters: flavour 3 is reported as current but keeps the prefixes set
    // by 2, so its expected text holds only straight after that row.
    const flavour_case cases[] = {
        {0, R"w(GEOGCS["WGS_84",DATUM["World_Geodetic_System_1984_ensemble",)w"},
        {1, R"w(GEOGCS["BG_WGS_84",DATUM["BD_World_Geodetic_System_1984_ensemble",)w"},
        {2, R"w(GEOGCS["GCS_WGS_84",DATUM["D_World_Geodetic_System_1984_Ensemble",)w"},
        // Stored, the earlier prefixes kept.
        {3, R"w(GEOGCS["GCS_WGS_84",DATUM["D_World_Geodetic_System_1984_Ensemble",)w"},
    };
    for (const flavour_case& c : cases) {
        reader().set_wkt_flavour(c.flavour);
        EXPECT_EQ(reader().current_wkt_flavour(), c.flavour);
        std::string error;
        const std::string text = reader().crs_wkt(4326, false, 1, error);
        // Only the start is compared, up to the datum name, as the flavour shows there.
        EXPECT_EQ(text.substr(0, std::string(c.geogcs).size()), c.geogcs) << c.flavour;
    }
    reader().set_wkt_flavour(1);
    std::string error;
    // 53 is the length of the expected text, which ends before the closing quote of the datum
    // name. Vertical names take BV_ for both the CRS and the datum, where the geographic ones use
    // BG_ and BD_.
    EXPECT_EQ(reader().crs_wkt(5714, false, 1, error).substr(0, 53),
              R"w(VERT_CS["BV_MSL_height",VERT_DATUM["BV_Mean_Sea_Level)w");
}

}  // namespace
}  // namespace Orv::geo2::test
