// Engineering CRSs, vertical datums and transformation definitions of the
// WKT writer as exact texts.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "geo2/wkt/WktWriter.h"
#include "tests/geo2/wkt/ManagerCorpus.h"

namespace Orv::geo2::wkt {
namespace {

namespace corpus = OrvTest::wkt_corpus;

// The signature as the definition has it, written apart from the writer:
// each text removed in turn, then 32-bit FNV-1a.
std::string expected_signature(std::string text) {
    const char* removals[] = {"PARAMETER", "PARAM_MT", "[", "]", "local", "global", "scale", "rotation", "_",
                              "engineering", "\"", ","};
    for (const char* removal : removals) {
        const std::string r(removal);
        std::string kept;
        for (std::size_t i = 0; i < text.size();) {
            if (text.compare(i, r.size(), r) == 0) {
                i += r.size();
            } else {
                kept += text[i];
                ++i;
            }
        }
        text = kept;
    }
    std::uint32_t h = 0x811c9dc5u;
    for (const unsigned char c : text) h = (h ^ c) * 0x01000193u;
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", h);
    return hex;
}

TEST(WktDatumWriter, SignatureOracleKnownValues) {
    // Published FNV-1a 32-bit values: "" and "a" (nothing is removed from them).
    EXPECT_EQ(expected_signature(""), "811c9dc5");
    EXPECT_EQ(expected_signature("a"), "e40c292c");
    EXPECT_EQ(expected_signature("foobar"), "bf9cf968");
}

const std::string utm_projcs =
    R"(PROJCS["ED50 / UTM zone 31N",GEOGCS["ED50",DATUM["European_Datum_1950",SPHEROID["International 1924",6378388,297,AUTHORITY["EPSG","7022"]],AUTHORITY["EPSG","6230"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","4230"]],PROJECTION["Transverse Mercator",AUTHORITY["EPSG","9807"]],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",3],PARAMETER["false_easting",500000],PARAMETER["false_northing",0],PARAMETER["scale_factor",0.9996],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","23031"]])";

TEST(WktDatumWriter, LocalGrids) {
    const wkt_writer writer(0);
    const std::string degree = R"(UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]])";
    EXPECT_EQ(writer.local_grid_wkt(*corpus::one_point_grid()),
              R"(PARAM_MT["engineering",PARAMETER["x_local",1000],PARAMETER["y_local",2000],PARAMETER["z_local",0],PARAMETER["x_global",432100.5],PARAMETER["y_global",5765432.25],PARAMETER["z_global",0],PARAMETER["azimuth_local",2.5,)" +
                  degree + R"(],PARAMETER["azimuth_global",92.5,)" + degree +
                  R"(],PARAMETER["x_scale",1.0002],PARAMETER["y_scale",0.9998]])");
    EXPECT_EQ(writer.local_grid_wkt(*corpus::two_point_grid()),
              R"(PARAM_MT["engineering",PARAMETER["x_local",0],PARAMETER["y_local",0],PARAMETER["z_local",0],PARAMETER["x_global",432100],PARAMETER["y_global",5765400],PARAMETER["z_global",0],PARAMETER["x_local_to",100],PARAMETER["y_local_to",0],PARAMETER["x_global_to",432199.9],PARAMETER["y_global_to",5765404]])");
    auto six = corpus::one_point_grid();
    for (const std::int32_t method : {11, 12, 0}) {
        six->set_calculation_method(method, false);
        wkt_object node("PARAM_MT[\"kept\"]");
        EXPECT_FALSE(writer.write_local_grid(*six, node)) << method;
        EXPECT_EQ(node.to_string(), R"(PARAM_MT["kept"])") << method;
    }
}

// An engineering datum without a name is named "Local Grid " and the
// signature of its grid; the manager keeps the name, so another precision
// level, which changes the signature, does not change it.
TEST(WktDatumWriter, GeneratedEngineeringName) {
    coordinate_manager m = corpus::engineering(corpus::one_point_grid());
    wkt_writer writer(0);
    const std::string grid = writer.local_grid_wkt(*m.get_engineering_datum().local_grid());
    const std::string signature = expected_signature(grid);
    EXPECT_EQ(writer.local_grid_signature(m.get_engineering_datum()), signature);
    const std::string fitted = R"(FITTED_CS["Local Grid )" + signature + "\"," + grid + "," + utm_projcs + "]";
    wkt_object list;
    ASSERT_TRUE(writer.write_manager(m, list, false));
    ASSERT_EQ(list.children().size(), 3u);
    EXPECT_EQ(list.children()[0].to_string(), fitted);
    EXPECT_EQ(m.get_name(coordinate_manager::component_engineering, false), "Local Grid " + signature);
    // Only the current datum's CRS is fitted: WGS 84 stays plain.
    EXPECT_EQ(list.children()[1].keyword(), "GEOGCS");

    wkt_writer finer(0);
    finer.set_precision_level(6);
    EXPECT_NE(finer.local_grid_signature(m.get_engineering_datum()), signature);
    EXPECT_EQ(finer.manager_wkt(m, true).rfind(R"(FITTED_CS["Local Grid )" + signature + "\",", 0), 0u);
}

// The signature against the independent one, over both methods, layouts
// and precision levels; a datum without a grid has none.
TEST(WktDatumWriter, SignatureMatchesTheIndependentOne) {
    for (auto make : {corpus::one_point_grid, corpus::two_point_grid})
        for (const bool indent : {false, true})
            for (const std::int32_t level : {0, 3, 8}) {
                wkt_writer writer(1);
                writer.set_indent(indent);
                writer.set_precision_level(level);
                const engineering_datum datum(std::string(), make().get());
                ASSERT_NE(datum.local_grid(), nullptr);
                const std::string text = writer.local_grid_wkt(*datum.local_grid());
                EXPECT_EQ(writer.local_grid_signature(datum), expected_signature(text)) << text;
            }
    const wkt_writer writer(0);
    EXPECT_EQ(writer.local_grid_signature(engineering_datum("No grid")), "");
    auto six = corpus::one_point_grid();
    six->set_calculation_method(11, false);
    EXPECT_EQ(writer.local_grid_signature(engineering_datum(std::string(), six.get())), expected_signature(""));
}

// Option 1 names the engineering datum inside the FITTED_CS; a name the
// manager or the datum has stands.
TEST(WktDatumWriter, EngineeringNamesAndDatum) {
    coordinate_manager m = corpus::engineering(corpus::two_point_grid());
    engineering_datum site = m.get_engineering_datum();
    site.set_name("Site grid");
    site.datum().set_name("Site datum");
    site.datum().set_authority(authority("ORV", 77));
    m.set_engineering_datum(site);
    wkt_writer writer(1);
    const std::string text = writer.manager_wkt(m, true);
    EXPECT_EQ(text.rfind(R"(FITTED_CS["Site grid",DATUM["Site datum",AUTHORITY["ORV","77"]],PARAM_MT["engineering",)", 0), 0u) << text;
}

// A grid of another method writes no FITTED_CS, and the current datum's CRS
// is then missing from the manager's text.
TEST(WktDatumWriter, SixParameterGridLeavesTheCurrentCrsOut) {
    auto six = corpus::one_point_grid();
    six->set_calculation_method(11, false);
    coordinate_manager m = corpus::engineering(std::move(six));
    wkt_writer writer(0);
    wkt_object node;
    ASSERT_TRUE(writer.write_manager(m, node, false));
    ASSERT_EQ(node.children().size(), 2u);
    EXPECT_EQ(node.children()[0].name(), "WGS 84");
    EXPECT_EQ(node.children()[1].keyword(), "TRANSFORM");
    EXPECT_EQ(writer.manager_wkt(m, true), "");
}

}  // namespace
}  // namespace Orv::geo2::wkt
