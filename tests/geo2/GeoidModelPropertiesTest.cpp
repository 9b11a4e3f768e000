#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "foundation/xml/XmlReader.h"
#include "geo2/grids/GeoidModelProperties.h"

namespace {

using Orv::geo2::geoid_model_properties;
using Pairs = std::vector<geoid_model_properties::pair_type>;

// Every model of a catalogue body read through the reader.
std::vector<Pairs> models_of(const std::string& body) {
    std::istringstream in("<GEOIDMODELS>" + body + "</GEOIDMODELS>");
    Orv::xml::reader r(in);
    EXPECT_TRUE(read_to_element(r, "GEOIDMODELS"));
    std::vector<Pairs> out;
    geoid_model_properties p;
    while (read_geoid_model_properties(r, p)) out.push_back(p.pairs());
    EXPECT_TRUE(p.pairs().empty());
    return out;
}

TEST(GeoidModelProperties, ModelElements) {
    const std::string geoid = "Geoid_Height_Model";
    const std::string level = "Height_Correction_Model";
    struct Case {
        const char* body;
        std::vector<Pairs> expected;
    };
    const Case cases[] = {
        {"<m id=\"0\"/><m id=\"1\"/><m id=\"999\"/><m id=\"1000\"/><m id=\"1999\"/>", {}},
        {"<m id=\"2\"/>", {{{27, geoid}, {0, "2"}}}},
        {"<m id=\"1001\"/><m id=\"1998\"/>", {{{27, level}, {0, "1001"}}, {{27, level}, {0, "1998"}}}},
        {"<m id=\"25\"></m>", {{{27, geoid}, {0, "25"}}}},
        {"<m id=\"25\"><GeoidFile></GeoidFile><GeoidName>N</GeoidName></m>", {{{27, geoid}, {0, "25"}, {1, "N"}}}},
        {"<m id=\"25\" status=\"1\" epsg=\"5773\"><status>2</status></m>",
         {{{27, geoid}, {0, "25"}, {4, "5773"}, {2, "2"}}}},
        {"<m id=\"25\"><geoidname>n</geoidname><ShortName>s</ShortName></m>", {{{27, geoid}, {0, "25"}}}},
        {"<m><x id=\"3\"><Mask>k</Mask></x></m>", {{{27, geoid}, {0, "3"}, {20, "k"}}}},
        {"<m id=\"4\"><Group><StDev>0.1</StDev></Group><FileUnit>m</FileUnit></m>",
         {{{27, geoid}, {0, "4"}, {26, "0.1"}, {16, "m"}}}},
        {"<m id=\" 12abc\"/>", {{{27, geoid}, {0, " 12abc"}}}},
        {"<m id=\"\"/><m id=\"x\"/>", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(models_of(c.body), c.expected) << c.body;
}

TEST(GeoidModelProperties, ListOperations) {
    geoid_model_properties p;
    EXPECT_EQ(p.id(), 0);
    EXPECT_EQ(p.get(14), "");
    p.set(0, "12abc");
    p.set(2, "1");
    p.set(2, "2");
    EXPECT_EQ(p.id(), 12);
    EXPECT_EQ(p.pairs(), (Pairs{{0, "12abc"}, {2, "2"}}));
    p.clear();
    EXPECT_TRUE(p.pairs().empty());
    EXPECT_EQ(Orv::geo2::geoid_model_property_id("GeoidFile"), 14);
    EXPECT_EQ(Orv::geo2::geoid_model_property_id("geoidfile"), -1);
}

TEST(GeoidModelProperties, TruncatedCatalogueKeepsWhatWasRead) {
    std::istringstream in("<GEOIDMODELS><m id=\"5\"><GeoidName>a</GeoidName></m><m id=\"6\"><Geoid");
    Orv::xml::reader r(in);
    ASSERT_TRUE(read_to_element(r, "GEOIDMODELS"));
    geoid_model_properties p;
    ASSERT_TRUE(read_geoid_model_properties(r, p));
    EXPECT_EQ(p.get(1), "a");
    // The broken model is still taken up to the failure, then the end comes.
    if (read_geoid_model_properties(r, p)) {
        EXPECT_EQ(p.id(), 6);
    }
    EXPECT_FALSE(read_geoid_model_properties(r, p));
}

TEST(GeoidModelProperties, ReadListFromFile) {
    const auto path = std::filesystem::temp_directory_path() / ("geoid_models_" + std::to_string(getpid()) + ".xml");
    {
        std::ofstream out(path);
        out << "<?xml version=\"1.0\"?>\n<!-- list -->\n<Catalogue><Header id=\"7\"/>\n<GEOIDMODELS>\n"
               "  <Info><Note>skipped</Note></Info>\n"
               "  <GEOID id=\"10\" epsg=\"1\"><GeoidName>Ten</GeoidName><Factor>2</Factor>\n"
               "    <Files><GeoidFile>ten.gri</GeoidFile></Files></GEOID>\n"
               "  <GEOID id=\"0\"><GeoidName>none</GeoidName></GEOID>\n"
               "  <LEVEL id=\"1005\"><DatumName>D</DatumName></LEVEL>\n"
               "</GEOIDMODELS></Catalogue>\n";
    }
    const auto list = Orv::geo2::read_geoid_model_list(path.string());
    std::filesystem::remove(path);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].pairs(),
              (Pairs{{27, "Geoid_Height_Model"}, {0, "10"}, {4, "1"}, {1, "Ten"}, {14, "ten.gri"}}));
    EXPECT_EQ(list[1].pairs(), (Pairs{{27, "Height_Correction_Model"}, {0, "1005"}, {11, "D"}}));
    EXPECT_TRUE(Orv::geo2::read_geoid_model_list("").empty());
    EXPECT_TRUE(Orv::geo2::read_geoid_model_list("/nonexistent/GEOIDMODELS.xml").empty());
}

}  // namespace
