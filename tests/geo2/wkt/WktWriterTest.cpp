#include "geo2/wkt/WktWriter.h"

#include <gtest/gtest.h>

#include <string>

#include "geo2/wkt/WktPredicates.h"

namespace {

using namespace Orv::geo2;
using namespace Orv::geo2::wkt;

unit_of_measure named_unit(const std::string& name, double factor, authority a = {}) {
    unit_of_measure unit(factor, 1);
    unit.set_name(name);
    unit.set_authority(a);
    return unit;
}

TEST(WktWriter, Elements) {
    const wkt_writer writer(0);
    struct element_case {
        std::string written;
        const char* expected;
    };
    const element_case cases[] = {
        {writer.unit_wkt(named_unit("metre", 1, {"EPSG", 9001})), R"(UNIT["meter",1,AUTHORITY["EPSG","9001"]])"},
        {writer.unit_wkt(named_unit("", 1)), ""},
        {writer.unit_wkt(named_unit("", 0.3048)), R"(UNIT["***UNKNOWN NAME***",0.3048])"},
        {writer.unit_wkt(unit_of_measure::degree()), R"(UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]])"},
        {writer.authority_wkt({"EPSG", 4326}), R"(AUTHORITY["EPSG","4326"])"},
        {writer.authority_wkt({"EPSG", 0}), ""},
        {writer.authority_wkt({"EPSG", -5}), ""},
        {writer.authority_wkt({"", 4326}), ""},
        {writer.ellipsoid_wkt(datum_ellipsoid::wgs_84()),
         R"(SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]])"},
        {writer.ellipsoid_wkt(datum_ellipsoid("sphere", 6371000.5, 0)), R"(SPHEROID["sphere",6371000.5,0])"},
        {writer.prime_meridian_wkt(datum_meridian::paris(), unit_of_measure::radian()),
         R"(PRIMEM["Paris",2.33722917,AUTHORITY["EPSG","8903"]])"},
    };
    for (const element_case& c : cases) EXPECT_EQ(c.written, c.expected);
}

TEST(WktWriter, OptionsAndParameters) {
    wkt_writer writer(1);
    EXPECT_EQ(writer.ellipsoid_wkt(datum_ellipsoid("s", 6371000.1234567, 300)),
              R"(SPHEROID["s",6371000.123457,300,UNIT["meter",1,AUTHORITY["EPSG","9001"]]])");

    EXPECT_EQ(writer.precision_level(), 3);
    writer.set_precision_level(-1);
    EXPECT_EQ(writer.precision_level(), 3);
    EXPECT_EQ(writer.format_number(1.23456789, 3), "1.235");
    EXPECT_EQ(writer.format_number(0.5, 4), "0.5");
    writer.set_indent(true);
    writer.set_precision_level(0);
    writer.reset_format();
    EXPECT_EQ(writer.precision_level(), 3);
    EXPECT_FALSE(writer.indent());

    wkt_object node("PROJECTION[\"p\"]");
    wkt_object& p = node.children()[0];
    writer.add_string_parameter("file", "a b.gsb", p);
    writer.add_number_parameter("scale_factor", 0.9996, p);
    writer.add_number_parameter("false_easting", 500000, p);
    EXPECT_EQ(node.to_string(), R"(PROJECTION["p",PARAMETER["file","a b.gsb"],PARAMETER["scale_factor",0.9996],)"
                                R"(PARAMETER["false_easting",500000]])");
    writer.set_indent(true);
    EXPECT_EQ(writer.authority_wkt({"ORV", 7}), R"(AUTHORITY["ORV","7"])");
}

TEST(WktPredicates, KindsAuthoritiesAndFileNames) {
    const wkt_object tree(R"(GEOGCS[1],PROJCS[1],COMPD_CS[1],GEOCCS[1],FITTED_CS[1],VERT_CS[1],LOCAL_CS[1],)"
                          R"(TRANSFORM[1],GEOGCSX[1])");
    const bool geodetic[] = {true, true, true, true, true, false, false, false, false};
    const bool crs[] = {true, true, true, true, true, true, true, false, false};
    ASSERT_EQ(tree.child_count(), std::size(geodetic));
    for (std::size_t i = 0; i < tree.child_count(); ++i) {
        EXPECT_EQ(wkt_is_geodetic_crs(tree.children()[i]), geodetic[i]) << i;
        EXPECT_EQ(wkt_is_crs(tree.children()[i]), crs[i]) << i;
    }

    EXPECT_TRUE(authority_is_method_1041({"EPSG", 1041}));
    EXPECT_TRUE(authority_is_method_1041({"ORV", 54}));
    EXPECT_FALSE(authority_is_method_1041({"epsg", 1041}));
    EXPECT_FALSE(authority_is_method_1041({"ORV", 1041}));
    EXPECT_TRUE(authority_is_method_9282({"ORV", 59}));
    EXPECT_TRUE(authority_is_method_9282({"EPSG", 9282}));
    EXPECT_FALSE(authority_is_method_9282({"EPSG", 9281}));

    EXPECT_TRUE(names_hpgn("/grids/FLHPGN.LAS"));
    EXPECT_FALSE(names_ostn02("/grids/OSTN15_NTv2_OSGBtoETRS.gsb"));
    EXPECT_TRUE(names_ostn15("/grids/OSTN15_NTv2_OSGBtoETRS.gsb"));
    EXPECT_TRUE(names_ostn02("ostn02_ntv2.gsb"));
}

}  // namespace
