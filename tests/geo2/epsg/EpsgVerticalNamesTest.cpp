// Height system names to EPSG codes: every keyword group and refinement of
// both tables, the unit and direction of a vertical CRS picked on its datum,
// the name-cache fallbacks, and what a closed dataset still gives.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "geo2/epsg/EpsgDatabase.h"
#include "tests/geo2/epsg/EpsgTestReader.h"

namespace Orv::geo2 {
namespace {

using i = std::int64_t;

void add_vertical_datum(test::epsg_dataset_builder& b, i code, const std::string& name) {
    b.add("epsg_datum", {{"datum_code", code},
                         {"datum_name", name},
                         {"datum_type", std::string("vertical")},
                         {"deprecated", i{0}}});
}

void add_vertical_crs(test::epsg_dataset_builder& b, i code, const std::string& name, i cs, i datum) {
    test::add_crs(b, code, name, "vertical", cs, datum);
}

// The fixture, the vertical datums that the variant results start from, and
// CRSs whose names differ from the ones looked up, so that a code found by
// unit and direction cannot come from the name cache.
test::epsg_dataset_builder vertical_dataset() {
    test::epsg_dataset_builder b = test::epsg_fixture();
    add_vertical_datum(b, 5102, "National Geodetic Vertical Datum 1929");
    add_vertical_datum(b, 5103, "North American Vertical Datum 1988");
    add_vertical_datum(b, 5152, "Poolbeg");
    add_vertical_datum(b, 5132, "Dansk Normal Nul");
    add_vertical_crs(b, 7965, "NGVD29 depth in feet", 6495, 5102);
    add_vertical_crs(b, 7966, "NGVD29 depth in metres", 6498, 5102);
    add_vertical_crs(b, 5754, "Poolbeg height (ft(Br36))", 6496, 5152);
    add_vertical_crs(b, 7967, "Poolbeg height in metres", 6499, 5152);
    add_vertical_crs(b, 5733, "DNN height", 6499, 5132);
    // Reached only through the CRS name cache.
    add_vertical_crs(b, 7963, "EGM height", 1030, 5100);
    add_vertical_crs(b, 7968, "Tunnel level", 1030, 5100);
    return b;
}

struct name_case {
    const char* name;
    i crs;    // vertical_crs_code_from_name
    i datum;  // vertical_datum_code_from_name
};

// Group by group in table order; 0 where the generic look-up finds nothing.
const name_case keyword_cases[] = {
    {"EGM2008 height", 3855, 1027},
    {"EGM96 geoid", 5773, 5171},
    {"EGM84 height", 5798, 5203},
    {"Earth Gravitational Model", 0, 0},
    {"EGM height", 7963, 0},
    {"EGM08 above Ordnance Datum", 3855, 1027},
    {"ODN height", 5701, 5101},
    {"Ordnance Datum Newlyn (Orkney Isles)", 5740, 5138},
    {"Ordnance Datum Newlyn (Offshore)", 7707, 1164},
    {"OSGM15 geoid", 5701, 5101},
    {"Poolbeg", 7967, 5152},
    {"Belfast height", 5732, 5131},
    {"Lough datum", 0, 5131},
    {"DNG-TAW height", 5710, 5110},
    {"TAW", 0, 0},
    {"NAVD88", 0, 5103},
    {"National Geodetic Vertical Datum 1929", 0, 5102},
    {"NGVD", 0, 0},
    {"CGVD28 height", 5713, 5114},
    {"CGVD2013 height", 6647, 1127},
    {"NGF-Lallemand height", 5719, 5118},
    {"NGF-IGN69 height", 5720, 5119},
    {"NGF-IGN78 height", 5721, 5120},
    {"Nivellement General de la France - IGN69", 0, 5119},  // the CRS table knows "ngf" only
    {"NGF IGN", 0, 0},
    {"RAF09", 5720, 5119},
    {"Reference des Altitudes Francaises", 5720, 5119},
    {"R\xEF\xBF\xBD"
     "f\xEF\xBF\xBD"
     "rence des Altitudes Fran\xEF\xBF\xBD"
     "aises",
     5720, 5119},
    {"RAC09", 5721, 5120},
    {"EVRF2007 height", 5621, 5215},
    {"European Vertical Reference Frame 2000", 5730, 5129},
    {"EVRF", 0, 0},
    {"AHD height", 5711, 5111},
    {"Australian Height Datum (Tasmania)", 5712, 5112},
    {"DVR90 height", 5799, 5206},
    {"Danish Vertical Reference 1990", 5799, 5206},
    {"Dansk Normal Nul", 5733, 5132},
    {"DVR90", 5799, 5206},
    {"JSLD69 height", 5723, 5122},
    {"JSLD72 height", 6693, 1129},
    {"JGD2000 (vertical) height", 6694, 1130},
    {"JGD2011 (vertical) height", 6695, 1131},
    {"Japan", 0, 0},
    {"SHD height", 6916, 1140},
    {"N60 height", 5717, 5116},
    {"height N60", 5717, 0},
    {"Finnish height 1960", 5717, 0},
    {"Helsinki 1960", 0, 5116},
    {"NAP", 5709, 5109},
    {"NAP height", 5709, 5109},
    {"Snap height", 0, 0},
    {"Amsterdam height", 5709, 5109},
    {"DHHN92 height", 5783, 5181},
    {"DHHN85 height", 5784, 5182},
    {"DHHN2016 height", 0, 1170},
    {"DHHN12 height", 0, 1161},
    {"RH2000 height", 5613, 0},
    {"RH70 height", 5718, 0},
    {"RH00 height", 5615, 0},
    {"NN2000 height", 5941, 0},
    {"NN54 height", 5776, 0},
    {"Tunnel level", 7968, 0},
    {"FVR09 height", 5317, 0},
    {"Faroe height", 5317, 0},
    {"PRVD02 height", 0, 1123},
    {"Puerto Rico Vertical Datum of 2002", 0, 1123},
    {"Rikets hojdsystem 2000", 0, 5208},
    {"Rikets hojdsystem 1970", 0, 5117},
    {"Rikets hojdsystem 1900", 0, 5209},
    {"NZVD2016 height", 0, 1169},
    {"New Zealand Vertical Datum 2009", 0, 1039},
    {"MSL height", 5714, 0},
    {"Mean Sea Level", 5714, 5100},
    {"", 0, 0},
};

using EpsgVerticalNames = test::shared_reader_suite<vertical_dataset>;

TEST_F(EpsgVerticalNames, KeywordTablesNameToCode) {
    for (const name_case& c : keyword_cases) {
        EXPECT_EQ(reader().vertical_crs_code_from_name(c.name), c.crs) << "CRS of '" << c.name << "'";
        EXPECT_EQ(reader().vertical_datum_code_from_name(c.name), c.datum) << "datum of '" << c.name << "'";
    }
}

// The unit and direction of the name pick the coordinate system of the CRS
// on the datum the keywords give.
TEST_F(EpsgVerticalNames, UnitAndDirectionPickTheCrsOfTheDatum) {
    const struct {
        const char* name;
        i crs;
    } cases[] = {
        {"NGVD29 depth (ft)", 7965},          // DOWN, foot: 6495
        {"NGVD29 depth (m)", 7966},           // DOWN, metre: 6498
        {"NGVD29 depth", 7966},               // no unit: metre
        {"Poolbeg height (ft(Br36))", 5754},  // British foot: 6496 in any direction
        {"Poolbeg depth (ft(Br36))", 5754},
        {"Poolbeg height", 7967},
        {"NGVD29 height (ft)", 0},  // no CRS on 5102 in 1030, none by that name
    };
    for (const auto& c : cases) EXPECT_EQ(reader().vertical_crs_code_from_name(c.name), c.crs) << c.name;
}

// NAVD88 height (ftUS) asks for datum 5103 in coordinate system 6497; the
// name cache decides when not exactly one CRS is there.
TEST(EpsgVerticalNamesNavd88, OneNoneOrSeveralCrsOnTheDatum) {
    const struct {
        const char* what;
        std::vector<i> on_6497;
        i expected;
    } cases[] = {
        {"one", {6360}, 6360},
        {"none", {}, 7960},
        {"two", {6360, 7962}, 7960},
    };
    for (const auto& c : cases) {
        test::epsg_dataset_builder b = test::epsg_fixture();
        add_vertical_datum(b, 5103, "North American Vertical Datum 1988");
        // Found by name only: its coordinate system is in metres.
        add_vertical_crs(b, 7960, "NAVD88 height (ftUS)", 6499, 5103);
        for (const i code : c.on_6497) add_vertical_crs(b, code, "NAVD88 in US feet " + std::to_string(code), 6497, 5103);
        test::test_reader data(b);
        EXPECT_EQ(data.reader.vertical_crs_code_from_name("NAVD88 height (ftUS)"), c.expected) << c.what;
        EXPECT_EQ(data.reader.vertical_datum_code_from_name("NAVD88 height (ftUS)"), 5103) << c.what;
    }
}

TEST(EpsgVerticalNamesClosed, FixedCodesOnlyWithTheDatasetClosed) {
    test::test_reader data(vertical_dataset());
    data.reader.close();
    for (const name_case& c : keyword_cases) {
        const std::string name = c.name;
        // Names whose codes come from the dataset give 0 now.
        const bool from_dataset =
            name == "EGM height" || name == "Dansk Normal Nul" || name == "Tunnel level" || name == "MSL height" ||
            name == "Mean Sea Level" || name == "Poolbeg";
        EXPECT_EQ(data.reader.vertical_crs_code_from_name(name), from_dataset ? 0 : c.crs) << name;
        EXPECT_EQ(data.reader.vertical_datum_code_from_name(name), name == "Mean Sea Level" ? 0 : c.datum) << name;
    }
    EXPECT_EQ(data.reader.vertical_crs_code_from_name("NGVD29 depth (ft)"), 0);
    EXPECT_FALSE(data.reader.last_error_text().empty()) << "the failed query leaves its error";
}

}  // namespace
}  // namespace Orv::geo2
