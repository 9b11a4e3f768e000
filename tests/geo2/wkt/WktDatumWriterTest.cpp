// Engineering CRSs, vertical datums and transformation definitions of the
// WKT writer as exact texts.

#include <gtest/gtest.h>

#include <cstdint>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "geo2/grids/GeoidGrids.h"
#include "geo2/wkt/WktWriter.h"
#include "tests/geo2/wkt/ManagerCorpus.h"

namespace Orv::geo2::wkt {
namespace {

namespace corpus = OrvTest::wkt_corpus;

// The signature as the definition has it, written apart from the writer:
// each text removed in turn, then 32-bit FNV-1a.
std::string expected_signature(std::string text) {
    // The passes run in this order over the whole text. PARAM_MT has to go before "_", since a
    // text already stripped of underscores would no longer match it. For example
    // PARAMETER["x_local",1000] becomes ["x_local",1000], then "x_local",1000, then "x_",1000, and
    // ends as x1000.
    const char* removals[] = {"PARAMETER", "PARAM_MT", "[", "]", "local", "global", "scale", "rotation", "_",
                              "engineering", "\"", ","};
    for (const char* removal : removals) {
        const std::string r(removal);
        std::string kept;
        // The header has no increment because a match skips the whole removal while a plain
        // character moves one step. Text that closes up around a cut is not rescanned for the same
        // removal, but the later removals do see it.
        for (std::size_t i = 0; i < text.size();) {
            // Near the end compare() takes just the characters that are left, so a shorter tail
            // counts as unequal and is kept.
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
    // The xor comes before the multiplication, which is what makes this FNV-1a rather than FNV-1.
    // Unsigned arithmetic wraps modulo 2^32, and reading bytes as unsigned char keeps those above
    // 0x7f from being sign-extended into the upper bits.
    for (const unsigned char c : text) h = (h ^ c) * 0x01000193u;
    char hex[16];
    // Padding to eight digits keeps leading zeros, so the result has a fixed length; with its
    // terminator it takes 9 of the 16 characters.
    std::snprintf(hex, sizeof hex, "%08x", h);
    return hex;
}

// Anchors the helper to known hashes first, because the signature tests below are no stronger than
// it is. "foobar" contains none of the removed texts either, so its plain hash applies.
TEST(WktDatumWriter, SignatureOracleKnownValues) {
    // Published FNV-1a 32-bit values: "" and "a" (nothing is removed from them).
    EXPECT_EQ(expected_signature(""), "811c9dc5");
    EXPECT_EQ(expected_signature("a"), "e40c292c");
    EXPECT_EQ(expected_signature("foobar"), "bf9cf968");
}

// Serves both as the base CRS inside the FITTED_CS and as the CRS expected for a height grid in
// metres. Comparisons are character by character, so parameter order and number formatting count.
const std::string utm_projcs =
    R"(PROJCS["ED50 / UTM zone 31N",GEOGCS["ED50",DATUM["European_Datum_1950",SPHEROID["International 1924",6378388,297,AUTHORITY["EPSG","7022"]],AUTHORITY["EPSG","6230"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","4230"]],PROJECTION["Transverse Mercator",AUTHORITY["EPSG","9807"]],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",3],PARAMETER["false_easting",500000],PARAMETER["false_northing",0],PARAMETER["scale_factor",0.9996],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","23031"]])";

TEST(WktDatumWriter, LocalGrids) {
    const wkt_writer writer(0);
    const std::string degree = R"(UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]])";
    // With one point the grid is described by two azimuths and two scales. Each azimuth carries
    // its own UNIT inside the PARAMETER, while coordinates and scales are bare numbers.
    EXPECT_EQ(writer.local_grid_wkt(*corpus::one_point_grid()),
              R"(PARAM_MT["engineering",PARAMETER["x_local",1000],PARAMETER["y_local",2000],PARAMETER["z_local",0],PARAMETER["x_global",432100.5],PARAMETER["y_global",5765432.25],PARAMETER["z_global",0],PARAMETER["azimuth_local",2.5,)" +
                  degree + R"(],PARAMETER["azimuth_global",92.5,)" + degree +
                  R"(],PARAMETER["x_scale",1.0002],PARAMETER["y_scale",0.9998]])");
    // With two points the second pair, marked by the _to suffix, takes the place of azimuths and
    // scales.
    EXPECT_EQ(writer.local_grid_wkt(*corpus::two_point_grid()),
              R"(PARAM_MT["engineering",PARAMETER["x_local",0],PARAMETER["y_local",0],PARAMETER["z_local",0],PARAMETER["x_global",432100],PARAMETER["y_global",5765400],PARAMETER["z_global",0],PARAMETER["x_local_to",100],PARAMETER["y_local_to",0],PARAMETER["x_global_to",432199.9],PARAMETER["y_global_to",5765404]])");
    auto six = corpus::one_point_grid();
    // These methods have no engineering form. The node starts with content to show that a refusal
    // leaves it untouched, unlike write_vertical_datum, which empties its node when it fails.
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
    // Grid text and signature are taken before write_manager runs, while the datum is still
    // unnamed, so the expected name does not depend on what the writer stores.
    const std::string grid = writer.local_grid_wkt(*m.get_engineering_datum().local_grid());
    const std::string signature = expected_signature(grid);
    EXPECT_EQ(writer.local_grid_signature(m.get_engineering_datum()), signature);
    const std::string fitted = R"(FITTED_CS["Local Grid )" + signature + "\"," + grid + "," + utm_projcs + "]";
    wkt_object list;
    // Writing changes the manager: the generated name is stored in it, as the get_name check below
    // shows. That is why m is not const here.
    ASSERT_TRUE(writer.write_manager(m, list, false));
    ASSERT_EQ(list.children().size(), 3u);
    EXPECT_EQ(list.children()[0].to_string(), fitted);
    EXPECT_EQ(m.get_name(coordinate_manager::component_engineering, false), "Local Grid " + signature);
    // Only the current datum's CRS is fitted: WGS 84 stays plain.
    EXPECT_EQ(list.children()[1].keyword(), "GEOGCS");

    wkt_writer finer(0);
    finer.set_precision_level(6);
    // First shows that level 6 really gives another signature; otherwise the kept name in the next
    // check would prove nothing.
    EXPECT_NE(finer.local_grid_signature(m.get_engineering_datum()), signature);
    // rfind with position 0 can match at the start alone, so a result of 0 means "begins with".
    EXPECT_EQ(finer.manager_wkt(m, true).rfind(R"(FITTED_CS["Local Grid )" + signature + "\",", 0), 0u);
}

// The signature against the independent one, over both methods, layouts
// and precision levels; a datum without a grid has none.
TEST(WktDatumWriter, SignatureMatchesTheIndependentOne) {
    // Two grids, two layouts and three levels give 12 combinations, each with a fresh writer, grid
    // and datum.
    for (auto make : {corpus::one_point_grid, corpus::two_point_grid})
        for (const bool indent : {false, true})
            for (const std::int32_t level : {0, 3, 8}) {
                wkt_writer writer(1);
                writer.set_indent(indent);
                writer.set_precision_level(level);
                // The pointer returned by make() ends with this statement, yet the datum's grid is
                // read afterwards, so the test counts on the datum not depending on that
                // temporary.
                const engineering_datum datum(std::string(), make().get());
                ASSERT_NE(datum.local_grid(), nullptr);
                const std::string text = writer.local_grid_wkt(*datum.local_grid());
                // No removal strips white space, so the expected hash covers the text exactly as
                // this writer lays it out. The signature must therefore be made with the same
                // indent and precision settings.
                EXPECT_EQ(writer.local_grid_signature(datum), expected_signature(text)) << text;
            }
    const wkt_writer writer(0);
    // No grid gives an empty signature, whereas a grid whose method cannot be written gives the
    // hash of an empty text, 811c9dc5. The two cases stay distinguishable.
    EXPECT_EQ(writer.local_grid_signature(engineering_datum("No grid")), "");
    auto six = corpus::one_point_grid();
    six->set_calculation_method(11, false);
    EXPECT_EQ(writer.local_grid_signature(engineering_datum(std::string(), six.get())), expected_signature(""));
}

// Option 1 names the engineering datum inside the FITTED_CS; a name the
// manager or the datum has stands.
TEST(WktDatumWriter, EngineeringNamesAndDatum) {
    coordinate_manager m = corpus::engineering(corpus::two_point_grid());
    // A separate object is edited here, so the changes reach the manager through
    // set_engineering_datum below.
    engineering_datum site = m.get_engineering_datum();
    site.set_name("Site grid");
    site.datum().set_name("Site datum");
    site.datum().set_authority(authority("ORV", 77));
    m.set_engineering_datum(site);
    wkt_writer writer(1);
    const std::string text = writer.manager_wkt(m, true);
    // The compared prefix stops after "engineering": it fixes the given name, in place of a
    // generated one, and the DATUM between name and PARAM_MT. The grid values are left to the
    // LocalGrids test.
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
    // Success is still reported although one CRS is left out, so a caller cannot learn of the gap
    // from the return value. WGS 84 moves up to index 0, and the list has two children instead of
    // three.
    ASSERT_TRUE(writer.write_manager(m, node, false));
    ASSERT_EQ(node.children().size(), 2u);
    EXPECT_EQ(node.children()[0].name(), "WGS 84");
    EXPECT_EQ(node.children()[1].keyword(), "TRANSFORM");
    EXPECT_EQ(writer.manager_wkt(m, true), "");
}

const std::string metre = R"(UNIT["meter",1,AUTHORITY["EPSG","9001"]])";
const std::string foot = R"(UNIT["foot",0.3048,AUTHORITY["EPSG","9002"]])";

// The format name decides the file unit in the expected texts: "gtx" goes with degrees and
// "eednnd" with metres. It is passed in lower case and written in upper case. The file name is
// built from the model name, so "EGM" gives EGM.bin.
geoid_grid_bilinear grid_geoid(const std::string& name, const char* format) {
    grid_model_parameters p;
    p.set_name(name);
    p.set_file_name(name + ".bin");
    p.set_file_format_by_name(format);
    p.set_interpolation_by_name("bilinear");
    p.set_orv_id(5);
    p.use_vertical_unit(unit_of_measure::meter());
    return geoid_grid_bilinear(p);
}

vertical_datum heights(const std::string& reference) {
    vertical_datum v("H");
    v.datum().set_name("HD");
    v.set_unit(unit_of_measure::meter());
    v.set_reference_datum_name(reference);
    // The last entry supplies the name and the closing AUTHORITY of the TRANSFORM, which is where
    // "T" and ORV 9 turn up in the expected texts.
    v.entry(datums_item::entry_count - 1).set_name("T");
    v.entry(datums_item::entry_count - 1).set_authority(authority("ORV", 9));
    return v;
}

const std::string vert_cs = R"(VERT_CS["H",VERT_DATUM["HD",2005],AXIS["height",UP],)" + metre + "]";

// The two units are independent: file_unit follows the grid's format, while the closing UNIT is
// the metre set as vertical unit in grid_geoid.
std::string geoid_param_mt(const std::string& kind, const std::string& name, const std::string& datum,
                           const std::string& format, const std::string& file_unit) {
    return "PARAM_MT[\"" + kind + R"(",PARAMETER["geoid_model_name",")" + name +
           R"("],PARAMETER["geoid_model_file",")" + name + R"(.bin"],PARAMETER["model_datum_name",")" + datum +
           R"("],PARAMETER["file_format",")" + format +
           R"("],PARAMETER["file_type","binary"],PARAMETER["file_unit",)" + file_unit +
           R"(],PARAMETER["interpolation_method","bilinear"],PARAMETER["orv_id","5"],)" + metre + "]";
}

const std::string degree_unit = R"(UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]])";
// The same text as the GEOGCS nested in utm_projcs, expected alone when the models refer to ED50
// without a grid in metres.
const std::string ed50_geogcs =
    R"(GEOGCS["ED50",DATUM["European_Datum_1950",SPHEROID["International 1924",6378388,297,AUTHORITY["EPSG","7022"]],AUTHORITY["EPSG","6230"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","4230"]])";

// The height models of a vertical datum: one model stands alone, several go
// into a CONCAT_MT; then the CRS of the models' datum, the VERT_CS and the
// transformation's AUTHORITY.
TEST(WktDatumWriter, VerticalDatums) {
    const geoid_grid_bilinear egm = grid_geoid("EGM", "gtx");
    const std::string offset_mt = R"(PARAM_MT["Vertical_Offset",PARAMETER["vertical_offset",-12.5,)" + foot + "]," +
                                  foot + R"(,AUTHORITY["EPSG","9616"]])";
    const std::string tail = "," + vert_cs + R"(,AUTHORITY["ORV","9"]])";
    const struct {
        const char* what;
        std::function<void(vertical_datum&)> fill;
        std::string expected;
    } cases[] = {
        {"one geoid model",
         [&](vertical_datum& v) { v.add_geoid_model(&egm, "ED50", 0, model_geoid_height); },
         R"(TRANSFORM["T",)" + geoid_param_mt("Geoid_Height_Model", "EGM", "ED50", "GTX", degree_unit) + "," +
             ed50_geogcs + tail},
        {"a geoid model and an offset",
         [&](vertical_datum& v) {
             v.add_geoid_model(&egm, "ED50", 0, model_geoid);
             // The offset names WGS 84, but the geoid model was added first, so the TRANSFORM
             // still carries the CRS of ED50. The next case swaps the two calls and gets WGS 84,
             // with the CONCAT_MT members in the new order.
             v.add_fixed_vertical_offset(-12.5, unit_of_measure::foot(), "WGS 84", 1);
         },
         R"(TRANSFORM["T",CONCAT_MT[)" + geoid_param_mt("Geoid_Height_Model", "EGM", "ED50", "GTX", degree_unit) +
             "," + offset_mt + "]," + ed50_geogcs + tail},
        {"the first model names the datum",
         [&](vertical_datum& v) {
             v.add_fixed_vertical_offset(-12.5, unit_of_measure::foot(), "WGS 84", 1);
             v.add_geoid_model(&egm, "ED50", 0, model_height_correction);
         },
         R"(TRANSFORM["T",CONCAT_MT[)" + offset_mt + "," +
             geoid_param_mt("Height_Correction_Model", "EGM", "ED50", "GTX", degree_unit) + "]," +
             R"(GEOGCS["WGS 84",DATUM["World Geodetic System 1984 ensemble",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","4326"]])" +
             tail},
        {"a datum the manager lacks: its first datum",
         [&](vertical_datum& v) { v.add_fixed_vertical_offset(-12.5, unit_of_measure::foot(), "Elsewhere", -1); },
         R"(TRANSFORM["T",)" + offset_mt + "," + ed50_geogcs + tail},
        {"a grid in metres lies on the projected plane",
         [&](vertical_datum& v) {
             // This grid ends when the lambda returns, before the writer runs, so the case also
             // relies on the vertical datum not needing the original object.
             const geoid_grid_bilinear local = grid_geoid("Local", "eednnd");
             v.add_geoid_model(&local, "ED50", 0, model_geoid_height);
         },
         R"(TRANSFORM["T",)" + geoid_param_mt("Geoid_Height_Model", "Local", "ED50", "EEDNND", metre) + "," +
             utm_projcs + tail},
    };
    for (const auto& c : cases) {
        // Manager and datum are built anew for each case, so models added by one case cannot show
        // up in the next.
        coordinate_manager m = corpus::utm_towgs84();
        vertical_datum v = heights("ED50");
        c.fill(v);
        wkt_writer writer(0);
        EXPECT_EQ(writer.vertical_datum_wkt(v, m), c.expected) << c.what;
    }
}

TEST(WktDatumWriter, VerticalDatumsNotWritten) {
    coordinate_manager m = corpus::utm_towgs84();
    wkt_writer writer(0);
    // Old content shows that a failed write clears the node instead of leaving a stale definition
    // in it.
    wkt_object node("TRANSFORM[\"old\"]");
    EXPECT_FALSE(writer.write_vertical_datum(heights("ED50"), m, node)) << "no models";
    EXPECT_EQ(node.to_string(), "");
    // A model of a kind without a WKT form: nothing at all.
    vertical_datum v = heights("ED50");
    v.add_fixed_vertical_offset(1.0, "ED50", 0);
    fixed_vertical_offset shift(2.0, "ED50", 0);
    // The first model could be written by itself. Putting an unsupported kind after it shows that
    // the whole definition is dropped, not shortened to the part that works.
    shift.set_model_type(model_grid_shift);
    v.add_vertical_model(shift);
    ASSERT_EQ(v.models().size(), 2u);
    EXPECT_FALSE(writer.write_vertical_datum(v, m, node));
    EXPECT_EQ(node.to_string(), "");
}

// The offset's value in its own unit; the method authority when it has one,
// else EPSG 9616; the accuracy when set.
TEST(WktDatumWriter, VerticalOffsetModels) {
    const wkt_writer writer(0);
    fixed_vertical_offset plain(2.25, "ED50", 0);
    EXPECT_EQ(writer.vertical_offset_model_wkt(plain),
              R"(PARAM_MT["Vertical_Offset",PARAMETER["vertical_offset",2.25,)" + metre + "]," + metre +
                  R"(,AUTHORITY["EPSG","9616"]])");
    EXPECT_EQ(plain.datum_name(), "ED50");
    fixed_vertical_offset feet(-3, unit_of_measure::foot(), "ED50", 0);
    // offset() answers in metres, here -3 * 0.3048 = -0.9144, while the writer puts out -3 with
    // the foot unit. The accuracy of 0.5 is likewise written unconverted beside the foot.
    EXPECT_DOUBLE_EQ(feet.offset(), -3 * 0.3048);
    feet.set_accuracy(0.5);
    // Same code as the default but another authority name, so the expected text can tell the
    // model's own authority from the fallback.
    feet.set_method_authority(authority("ORV", 9616));
    EXPECT_EQ(writer.vertical_offset_model_wkt(feet),
              R"(PARAM_MT["Vertical_Offset",PARAMETER["vertical_offset",-3,)" + foot +
                  R"(],PARAMETER["transformation_accuracy",0.5,)" + foot + "]," + foot + R"(,AUTHORITY["ORV","9616"]])");
    // A NaN offset can be constructed; it is the writer that refuses it, with an empty text.
    const fixed_vertical_offset invalid(std::nan(""), "ED50", 0);
    EXPECT_EQ(writer.vertical_offset_model_wkt(invalid), "");
}

// A definition between two datums of the manager; one whose target datum
// is not there writes nothing, in the list or alone.
TEST(WktDatumWriter, TransformationDefinitions) {
    coordinate_manager m = corpus::utm_towgs84();
    // Held by value because the manager's list grows below, and because the two altered
    // definitions start from it.
    const transformation_definition link = m.transformation_definitions().front();
    wkt_writer writer(0);
    EXPECT_EQ(writer.transformation_definition_wkt(m, link),
              R"(TRANSFORM["ED50 to WGS 84",)" + ed50_geogcs +
                  R"(,GEOGCS["WGS 84",DATUM["World Geodetic System 1984 ensemble",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","4326"]],PARAM_MT["geocentric_translation",PARAMETER["dx",-87,)" +
                  metre + R"(],PARAMETER["dy",-98,)" + metre + R"(],PARAMETER["dz",-121,)" + metre +
                  R"(],AUTHORITY["EPSG","9603"]]])");

    // Prepared first: a definition that does not resolve fails preparation.
    ASSERT_TRUE(m.prepare());
    transformation_definition dangling(link);
    dangling.set_datum_names("ED50", "Nowhere", false);
    m.add_transformation_definition(dangling);
    ASSERT_EQ(m.transformation_definitions().size(), 2u);
    wkt_object node;
    EXPECT_FALSE(writer.write_transformation_definition(m, m.transformation_definitions()[1], node));
    EXPECT_EQ(writer.transformation_definition_wkt(m, m.transformation_definitions()[1]), "");
    wkt_object list;
    ASSERT_TRUE(writer.write_manager(m, list, false));
    // Two CRSs and the resolvable definition: the dangling one is skipped without making
    // write_manager fail.
    ASSERT_EQ(list.children().size(), 3u);
    EXPECT_EQ(list.children()[2].name(), "ED50 to WGS 84");

    transformation_definition empty(link);
    // Both datums still resolve here, so the missing transformation alone is what leaves the text
    // empty.
    empty.set_transformation(nullptr);
    EXPECT_EQ(writer.transformation_definition_wkt(m, empty), "");
}

}  // namespace
}  // namespace Orv::geo2::wkt
