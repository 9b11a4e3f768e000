/*
 * Checks how an XML list of geoid and level models turns into WKT TRANSFORM nodes and into
 * one-line texts that can be read back. One table, entry_cases(), drives the fixture: SetUp writes
 * it as a list file in a temporary folder and registers that folder in the settings, and the tests
 * compare what the readers return with the same table. CRS nodes come from the test dataset the
 * fixture holds, so one test closes it to see which nodes depend on it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/grids/GeoidModelProperties.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/grids/VerticalModels.h"
#include "geo2/wkt/GeoidModelInfo.h"
#include "geo2/wkt/GeoidModelList.h"
#include "geo2/wkt/WktWriter.h"
#include "tests/geo2/epsg/EpsgTestReader.h"

namespace Orv::geo2::wkt {
namespace {

// One model element of a list file.
std::string model_element(const char* element, int id, const std::string& name, const std::string& datum,
                          const std::string& interpolation) {
    // The file name is the entry name plus ".gtx", which the model_file check relies on. Values go
    // in unescaped, so table names must not hold XML markup characters.
    return "<" + std::string(element) + " id=\"" + std::to_string(id) + "\"><GeoidName>" + name +
           "</GeoidName><GeoidFile>" + name + ".gtx</GeoidFile><FileOption>gtx</FileOption><FileUnit>metres</FileUnit>"
           "<FileDatum>" + datum + "</FileDatum><CalcOption>" + interpolation + "</CalcOption></" + element + ">\n";
}

// The list file below: one row per entry.
struct entry_case {
    const char* element;
    int id;
    const char* name;
    const char* datum;
    const char* interpolation;
    // Keyword and EPSG code (or name) of each TRANSFORM child; empty for none.
    std::vector<std::string> children;
};

const std::vector<entry_case>& entry_cases() {
    // Position matters: later tests take [1] as the level model and pair text i with row i. The
    // pairing holds because the row that yields no text, 16, comes last; placed earlier, it would
    // shift the rows after it.
    static const std::vector<entry_case> cases{
        {"GeoidModel", 12, "Geoid Twelve", "nad83", "bilinear",
         {"PARAM_MT Geoid_Height_Model", "GEOGCS 4269", "VERT_CS 5714"}},
        {"LevelModel", 1001, "Level One", "ETRS89", "spline",
         {"PARAM_MT Height_Correction_Model", "GEOGCS 4258", "VERT_CS Local Height Level", "VERT_CS 5714"}},
        // Realisations the table does not name fall back to WGS 84.
        {"GeoidModel", 13, "Itrf Later", "ITRF2014", "bilinear",
         {"PARAM_MT Geoid_Height_Model", "GEOGCS 4326", "VERT_CS 5714"}},
        // 7911 is not in the dataset: its CRS node is empty.
        {"GeoidModel", 14, "Itrf Plain", "ITRF", "tin", {"PARAM_MT Geoid_Height_Model", "", "VERT_CS 5714"}},
        {"GeoidModel", 15, "Unknown Datum", "", "bilinear",
         {"PARAM_MT Geoid_Height_Model", "GEOGCS 4326", "VERT_CS 5714"}},
        // No geoid kind reads this interpolation: no text.
        {"GeoidModel", 16, "Cubic", "nad83", "cubic", {}},
    };
    return cases;
}

// An empty node gives an empty string, matching the "" in the table, so a CRS that was not found
// still counts as a child. A node whose code is 0 is shown by name, as in "VERT_CS Local Height
// Level".
std::string describe(const wkt_object& node) {
    if (node.keyword().empty()) return std::string();
    const std::int32_t code = wkt_epsg_code(node);
    return node.keyword() + " " + (code != 0 ? std::to_string(code) : node.name_ref());
}

std::vector<std::string> describe_children(const wkt_object& transform) {
    std::vector<std::string> out;
    for (const wkt_object& child : transform.children()) out.push_back(describe(child));
    return out;
}

class GeoidModelList : public ::testing::Test {
protected:
    void SetUp() override {
        geoid_folder_ = folder_.file("geoid");
        std::filesystem::create_directories(geoid_folder_);
        std::string body = "<?xml version=\"1.0\"?>\n<GEOIDMODELS>\n";
        for (const entry_case& c : entry_cases())
            body += model_element(c.element, c.id, c.name, c.datum, c.interpolation);
        body += "</GEOIDMODELS>\n";
        list_path_ = geoid_folder_ + "/GEOIDMODELS.xml";
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before a test reads it.
        std::ofstream(list_path_) << body;
        settings::clear_folders();
        settings::set_data_folder(settings::geoid, geoid_folder_);
    }
    void TearDown() override { settings::clear_folders(); }

    geoid_model_properties entry_of(const entry_case& c) const {
        for (const geoid_model_properties& p : read_geoid_model_list(list_path_))
            if (p.id() == c.id) return p;
        // A fatal ASSERT needs a function returning void, so a missing id is recorded as a failure
        // and a default entry lets the test go on.
        ADD_FAILURE() << "entry " << c.id << " not read";
        return {};
    }

    test::temp_folder folder_;
    std::string geoid_folder_;
    std::string list_path_;
    test::test_reader data_;
};

TEST_F(GeoidModelList, EachEntryGivesItsTransformChildrenInOrder) {
    for (const entry_case& c : entry_cases()) {
        const wkt_object transform = geoid_model_transform_wkt(data_.reader, entry_of(c));
        if (c.children.empty()) {
            EXPECT_TRUE(transform.keyword().empty()) << c.id;
            continue;
        }
        EXPECT_EQ(transform.keyword(), "TRANSFORM") << c.id;
        EXPECT_EQ(transform.name_ref(), c.name) << c.id;
        EXPECT_EQ(describe_children(transform), c.children) << c.id;
    }
}

TEST_F(GeoidModelList, TextsParseAsModelDescriptions) {
    std::vector<int> asked;
    // No path is passed: the list is found through the folder registered in SetUp. The callback
    // sees the ids in file order, 16 included, and returning false keeps an entry.
    const auto texts = read_geoid_models_file(data_.reader, [&asked](int id) {
        asked.push_back(id);
        return false;
    });
    EXPECT_EQ(asked, (std::vector<int>{12, 1001, 13, 14, 15, 16}));
    // Every entry but the one without a geoid; in file order.
    ASSERT_EQ(texts.size(), 5u);
    // Cutting at ",GEOGCS" leaves the name and the PARAM_MT part. On the way "metres" becomes a
    // UNIT of meter and "gtx" becomes GTX with type binary, while the entry's datum "nad83" leaves
    // model_datum_name empty.
    EXPECT_EQ(texts[0].substr(0, texts[0].find(",GEOGCS")),
              "TRANSFORM[\"Geoid Twelve\",PARAM_MT[\"Geoid_Height_Model\",PARAMETER[\"geoid_model_name\",\"Geoid Twelve\"],"
              "PARAMETER[\"geoid_model_file\",\"Geoid Twelve.gtx\"],PARAMETER[\"model_datum_name\",\"\"],"
              "PARAMETER[\"file_format\",\"GTX\"],PARAMETER[\"file_type\",\"binary\"],"
              "PARAMETER[\"file_unit\",UNIT[\"meter\",1,AUTHORITY[\"EPSG\",\"9001\"]]],"
              "PARAMETER[\"interpolation_method\",\"bilinear\"],PARAMETER[\"orv_id\",\"12\"],"
              "UNIT[\"meter\",1,AUTHORITY[\"EPSG\",\"9001\"]]]");
    const std::vector<int> ids{12, 1001, 13, 14, 15};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i].find('\n'), std::string::npos);
        geoid_model_info info;
        const bool parsed = info.read(texts[i]);
        // The empty GEOGCS of 7911 leaves that description without its CRS.
        EXPECT_EQ(parsed, ids[i] != 14) << texts[i];
        if (!parsed) continue;
        EXPECT_EQ(info.orv_id, uint128_from_int(ids[i]));
        EXPECT_EQ(info.display_name, entry_cases()[i].name);
        EXPECT_EQ(info.model_file, std::string(entry_cases()[i].name) + ".gtx");
        // Entry 1001 has two VERT_CS children; the code expected is that of the second, 5714, not
        // the local height node.
        EXPECT_EQ(info.vertical_crs_code, 5714);
        EXPECT_EQ(info.file_format, "GTX");
        EXPECT_EQ(info.interpolation_method, entry_cases()[i].interpolation);
    }
}

TEST_F(GeoidModelList, SkippedEntriesAndMissingFiles) {
    const auto none = geoid_models_wkt(data_.reader, list_path_, [](int) { return true; });
    EXPECT_TRUE(none.empty());
    const auto some = geoid_models_wkt(data_.reader, list_path_, [](int id) { return id != 1001; });
    ASSERT_EQ(some.size(), 1u);
    EXPECT_NE(some[0].find("Height_Correction_Model"), std::string::npos);

    // Nothing is skipped here, so an empty result comes from the source: an empty path, an absent
    // file or no registered folder.
    const auto never = [](int) { return false; };
    EXPECT_TRUE(geoid_models_wkt(data_.reader, "", never).empty());
    EXPECT_TRUE(geoid_models_wkt(data_.reader, folder_.file("absent.xml"), never).empty());
    settings::clear_folders();
    EXPECT_TRUE(read_geoid_models_file(data_.reader, never).empty());
}

TEST_F(GeoidModelList, ClosedDatasetGivesEmptyCrsNodes) {
    // The entry itself comes from the XML file and stays readable. Nodes looked up in the dataset
    // turn empty but keep their places, whereas the local height node does not need the dataset
    // and survives.
    data_.reader.close();
    const wkt_object transform = geoid_model_transform_wkt(data_.reader, entry_of(entry_cases()[1]));
    EXPECT_EQ(describe_children(transform),
              (std::vector<std::string>{"PARAM_MT Height_Correction_Model", "", "VERT_CS Local Height Level", ""}));
    for (const wkt_object& child : transform.children())
        if (child.keyword().empty()) {
            EXPECT_TRUE(child.values().empty());
            EXPECT_TRUE(child.children().empty());
        }
}

TEST(GeoidModelListTables, DatumFamilies) {
    // Names match in full and without regard to case: "nad83" gives 4269, but a leading space or
    // the suffix "(CSRS)" misses and gives the fallback 4326.
    const std::vector<std::pair<std::string, int>> cases{
        {"NAD83", 4269},    {"nad83", 4269},   {"NZGD2000", 4167}, {"ITRF", 7911},     {"itrf2008", 7911},
        {"ITRF2005", 7910}, {"ITRF2000", 7909}, {"ETRS89", 4258},  {"GDA94", 4283},    {"ITRF2014", 4326},
        {"ITRF97", 4326},   {"", 4326},         {" NAD83", 4326},  {"NAD83(CSRS)", 4326}, {"WGS84", 4326},
    };
    for (const auto& [datum, code] : cases) EXPECT_EQ(datum_family_crs_code(datum), code) << datum;
}

TEST(GeoidModelListTables, LocalHeightLevelTemplate) {
    // The one AUTHORITY belongs to the UNIT, not to the node itself, so describe() shows this node
    // by name.
    const wkt_object& node = local_height_level_vert_cs();
    EXPECT_EQ(node.to_string(false),
              "VERT_CS[\"Local Height Level\",VERT_DATUM[\"Local Height Level Model\",2005],AXIS[\"height\",UP],"
              "UNIT[\"meter\",1,AUTHORITY[\"EPSG\",\"9001\"]]]");
}

}  // namespace
}  // namespace Orv::geo2::wkt
