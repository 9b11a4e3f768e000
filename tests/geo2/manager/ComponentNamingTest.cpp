// Naming a coordinate manager's components over the fixture dataset: the
// dataset's names where an EPSG authority is known or found, cleaned
// written names otherwise, and the names composed from the parts.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "geo2/manager/ComponentNaming.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/wkt/WktObject.h"
#include "geo2/wkt/reader/WktReader.h"
#include "tests/geo2/manager/CrsDefinitionFixture.h"

namespace Orv::geo2::test {
namespace {

using cm = coordinate_manager;

// The table fixes three rules. A prefix goes only if it is one of the listed B codes in capitals
// with its underscore, so BX_, bg_ and a bare BG stay. Every remaining underscore becomes a space.
// A name that is nothing but prefix becomes empty.
TEST(ComponentNaming, CleanCrsName) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"BG_Assumed_Geographic", "Assumed Geographic"},
        {"BP_Site_Grid", "Site Grid"},
        {"BV_Site", "Site"},
        {"BC_x", "x"},
        {"BD_Unspecified_Feet", "Unspecified Feet"},
        {"B3_x_y", "x y"},
        {"BX_Other_Prefix", "BX Other Prefix"},
        {"GCS_WGS_1984", "GCS WGS 1984"},
        {"bg_lower_case", "bg lower case"},
        {"BG_", ""},
        {"BG", "BG"},
        {"", ""},
    };
    for (const auto& [name, cleaned] : cases) EXPECT_EQ(clean_crs_name(name), cleaned) << name;
}

// The names of PROJCS, PROJECTION and UNIT are cleaned, while those of PARAMETER and PARAM_MT keep
// their underscores. The expected text also goes through wkt_object and to_string(false), so both
// sides share the same number formatting and spacing and differ only if a name does.
TEST(ComponentNaming, CleanWktNames) {
    EXPECT_EQ(clean_wkt_names(R"(PROJCS["BP_Site_Grid",PROJECTION["Transverse_Mercator"],)"
                              R"(PARAMETER["false_easting",500000],PARAM_MT["position_vector"],UNIT["US_survey_foot",0.3048006096012192]])"),
              wkt::wkt_object(R"(PROJCS["Site Grid",PROJECTION["Transverse Mercator"],)"
                              R"(PARAMETER["false_easting",500000],PARAM_MT["position_vector"],UNIT["US survey foot",0.3048006096012192]])")
                  .to_string(false));
    EXPECT_EQ(clean_wkt_names(""), "");
}

class ComponentNamingSuite : public CrsDefinitionSuite {
protected:
    // Every test builds its manager through this one path, with the reader of the base suite.
    // Leaving out the authority passes a default one, so any identification then has to come from
    // the text or the dataset.
    static std::unique_ptr<cm> Read(const std::string& text, const authority& a = authority()) {
        return coordinate_manager_from_wkt(reader(), text, a);
    }
};

// Only the GEOGCS node carries an authority; the DATUM node has none. Code 6326 must therefore be
// reached through system 4326, and each written name ending in mine has to give way to the
// dataset's.
TEST_F(ComponentNamingSuite, DatumWithEpsgAuthorityTakesTheDatasetsNames) {
    const auto m = Read(R"(GEOGCS["GCS_WGS_84_mine",DATUM["D_WGS_1984_mine",SPHEROID["WGS_1984_mine",6378137,298.257223563]],)"
                        R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433],AUTHORITY["EPSG","4326"]])");
    ASSERT_EQ(m->datum_count(), 1);
    const geodetic_datum& d = *m->get_datum(0);
    EXPECT_EQ(d.name(), "WGS 84");
    EXPECT_EQ(d.datum().name(), "World Geodetic System 1984 ensemble");
    EXPECT_EQ(d.datum().authority_name(), "EPSG");
    EXPECT_EQ(d.datum().authority_code(), 6326);
    EXPECT_EQ(d.ellipsoid().name(), "WGS 84");
    EXPECT_EQ(m->get_name(cm::component_datum, true), "WGS 84");
    EXPECT_EQ(m->get_name(cm::component_system, true), "WGS 84");
}

TEST_F(ComponentNamingSuite, DatumFoundByItsDefinitionTakesTheDatasetsNames) {
    const auto m = Read(wgs84_geogcs);
    EXPECT_EQ(m->get_datum(0)->name(), "WGS 84");
    EXPECT_EQ(m->get_datum(0)->datum().authority_code(), 6326);
}

// An ellipsoid of 6378000 and 300 with invented names is not identified in the dataset, so the
// written names survive with prefix and underscores removed.
TEST_F(ComponentNamingSuite, UnidentifiedDatumIsOnlyCleaned) {
    const auto m = Read(R"(GEOGCS["BG_My_Site",DATUM["BD_My_Site_Datum",SPHEROID["Site",6378000,300]],)"
                        R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])");
    const geodetic_datum& d = *m->get_datum(0);
    EXPECT_EQ(d.name(), "My Site");
    EXPECT_EQ(d.datum().name(), "My Site Datum");
    EXPECT_EQ(d.ellipsoid().name(), "Site");
    // A negative code means no authority was assigned, so cleaning a name must not also claim an
    // identity.
    EXPECT_LT(d.datum().authority_code(), 0);
    EXPECT_EQ(m->get_name(cm::component_system, true), "My Site");
}

TEST_F(ComponentNamingSuite, TransformationDefinitionNamedAfterItsDatums) {
    // The text below holds a system followed by a TRANSFORM with its own source and target. The
    // name is composed from those two, so BT_written name does not survive even in cleaned form.
    const std::string a = R"(GEOGCS["Site A",DATUM["Datum A",SPHEROID["SA",6378000,300]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";
    const std::string b = R"(GEOGCS["Site B",DATUM["Datum B",SPHEROID["SB",6378100,299]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";
    const auto m = Read(a + R"(,TRANSFORM["BT_written name",)" + a + "," + b +
                        R"(,PARAM_MT["Geocentric_Translation",PARAMETER["dx",1],PARAMETER["dy",2],PARAMETER["dz",3]]])");
    ASSERT_EQ(m->transformation_definitions().size(), 1u);
    EXPECT_EQ(m->transformation_definitions()[0].name(), "Site A to Site B");
}

TEST_F(ComponentNamingSuite, ProjectionAndVerticalDatumComposeTheName) {
    const auto m = Read(
        R"(COMPD_CS["BC_Site",PROJCS["BP_Site_Grid",GEOGCS["BG_Site",DATUM["BD_Site",SPHEROID["Site",6378000,300]],)"
        R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],)"
        R"(PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",3],PARAMETER["scale_factor",1],)"
        R"(PARAMETER["false_easting",0],PARAMETER["false_northing",0],UNIT["metre",1]],)"
        R"(VERT_CS["BV_Site_Height",VERT_DATUM["BV_Site_Level",2005],UNIT["metre",1]]])");
    // These stop the test on null, because the projection is dereferenced at the end.
    ASSERT_NE(m->get_map_projection(), nullptr);
    ASSERT_NE(m->current_vertical_datum(), nullptr);
    const std::string projected = m->get_name(cm::component_projection, true);
    const std::string vertical = m->get_name(cm::component_vertical, true);
    // Checks the form of the name instead of its exact text: no underscore is left, and rfind at
    // position 0 shows that the BV prefix is gone.
    EXPECT_EQ(vertical.find('_'), std::string::npos) << vertical;
    EXPECT_EQ(vertical.rfind("BV", 0), std::string::npos) << vertical;
    // The system name is put together from its two parts, so the written BC_Site is not used once
    // both a projection and a vertical datum are present.
    EXPECT_EQ(m->get_name(cm::component_system, true), projected + " + " + vertical);
    EXPECT_EQ(m->get_map_projection()->name().find('_'), std::string::npos);
}

TEST_F(ComponentNamingSuite, CrsAuthorityNamesTheWhole) {
    // The authority is passed beside the text and not written in it. It selects the dataset's name
    // for the whole system, replacing BP_Written.
    const auto m = Read(utm31_projcs("BP_Written"), authority("EPSG", 32631));
    EXPECT_EQ(m->get_name(cm::component_system, true), "WGS 84 / UTM zone 31N");
    EXPECT_EQ(m->get_authority(cm::component_system, true), authority("EPSG", 32631));
    // A manager's own authority is not overwritten.
    const auto own = Read(utm31_projcs("BP_Written") , authority("ORV", 7));
    // The same definition could be identified as an EPSG system, so this shows that an authority
    // already given wins over one that could be found.
    EXPECT_EQ(own->get_authority(cm::component_system, true).name(), "ORV");
}

TEST_F(ComponentNamingSuite, ProjectionFromCodes) {
    // One manager goes through all the steps below, so their order matters: each check relies on
    // the state the previous step left.
    auto m = Read(utm31_projcs("WGS 84 / UTM zone 31N"));
    ASSERT_NE(m->get_map_projection(), nullptr);
    // Names and method authority are copied out before any change, so later comparisons are
    // against the original state and not against the live object.
    const std::string system = m->get_name(cm::component_system, true);
    const std::string projected = m->get_name(cm::component_projection, true);
    const std::string map_name = m->get_map_projection()->name();
    const authority method = m->get_map_projection()->method_authority();

    // A geographic code has no projection conversion: nothing changes.
    EXPECT_FALSE(set_projection_from_crs_code(reader(), *m, 4326));
    EXPECT_EQ(m->get_map_projection()->name(), map_name);
    EXPECT_EQ(m->get_map_projection()->method_authority(), method);
    EXPECT_EQ(m->get_name(cm::component_system, true), system);
    EXPECT_EQ(m->get_name(cm::component_projection, true), projected);

    // The conversion's authority; the dataset has no projection name for
    // the conversion code, so the name stays.
    EXPECT_TRUE(set_projection_from_crs_code(reader(), *m, 32631));
    // System 32631 leads to its conversion 16031, and that code is what ends up in the method
    // authority.
    EXPECT_EQ(m->get_map_projection()->method_authority(), authority("EPSG", 16031));
    EXPECT_EQ(m->get_map_projection()->name(), map_name);
    EXPECT_EQ(m->get_name(cm::component_projection, true), projected);

    // An unknown code is refused, while 1024 has a projection name in the dataset and replaces the
    // current one.
    EXPECT_FALSE(name_projection_from_code(reader(), *m, 123456));
    EXPECT_TRUE(name_projection_from_code(reader(), *m, 1024));
    EXPECT_EQ(m->get_map_projection()->name(), reader().projection_wkt_name(1024));

    // Renaming stores the text as given; the separate cleaning step then takes off BP_ and turns
    // the underscore into a space.
    rename_projection(*m, "BP_Under_Score");
    clean_projection_name(*m);
    EXPECT_EQ(m->get_map_projection()->name(), "Under Score");

    // A default-constructed manager has no projection. Naming by code must report false even for
    // 9807, a method code the fixtures use, and renaming must neither fail nor create a
    // projection.
    cm geographic;
    EXPECT_FALSE(name_projection_from_code(reader(), geographic, 9807));
    rename_projection(geographic, "x");
    EXPECT_EQ(geographic.get_map_projection(), nullptr);
}

}  // namespace
}  // namespace Orv::geo2::test
