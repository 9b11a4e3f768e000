/*
 * Follows a predefined definition from a line of text to the WKT composed from it. The first tests
 * cover the line format and its number fields. The composition tests then turn single lines into
 * WKT through a shared test dataset and registries holding one geoid and one shift model, and
 * compare the top-level nodes, the lock and the flavour of the reader. The catalogue tests write a
 * definitions file, load it, and look records up by code, name and position. As with the shift
 * registry, nothing is found before load is called.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "geo2/grids/GridSettings.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/predefined/DefinitionFiles.h"
#include "geo2/predefined/PredefinedInfo.h"
#include "geo2/wkt/WktContent.h"
#include "geo2/wkt/WktObject.h"
#include "geo2/wkt/reader/WktReader.h"
#include "tests/geo2/epsg/EpsgTestReader.h"
#include "tests/geo2/predefined/PredefinedFileFixture.h"
#include "tests/geo2/epsg/EpsgTransformationWktDataset.h"

namespace Orv::geo2 {
namespace {

using wkt::predefined_info;
using wkt::wkt_object;

// A line needs at least eight fields, separated by bars or tabs alike. Only the name is trimmed;
// the WKT keeps its blanks.
TEST(PredefinedInfo, ParseLine) {
    struct Row {
        const char* what;
        std::string line;
        bool accepted;
        predefined_info expected;  // the record when accepted
    };
    // Takes its arguments in the order of the fields in a line, so a row's text and its expected
    // record can be compared from left to right.
    auto record = [](int code, int crs, int aux, int transformation, const char* name, const char* wkt, int shift,
                     int geoid) {
        predefined_info r;
        r.code = code;
        r.crs_code = crs;
        r.aux_code = aux;
        r.transformation_code = transformation;
        r.name = name;
        r.wkt = wkt;
        r.shift_model_id = shift;
        r.geoid_model_id = geoid;
        return r;
    };
    const Row rows[] = {
        {"seven fields", "1|4326|0|0|Seven|GEOGCS[\"x\"]|0", false, {}},
        {"one field", "no separators at all", false, {}},
        {"eight fields, name padded", "12|4326|0|1234|  WGS 84 to ED50  |GEOGCS[\"a\",UNIT[\"degree\",1]]|0|0", true,
         record(12, 4326, 0, 1234, "WGS 84 to ED50", "GEOGCS[\"a\",UNIT[\"degree\",1]]", 0, 0)},
        {"nine fields: the ninth ignored", "1|2|3|4|n|w|5|6|9", true, record(1, 2, 3, 4, "n", "w", 5, 6)},
        {"tabs separate", "1\t2|3\t4|n|w|5\t6", true, record(1, 2, 3, 4, "n", "w", 5, 6)},
        {"separators in a row give empty fields", "|||||||", true, record(0, 0, 0, 0, "", "", 0, 0)},
        {"WKT keeps its blanks and commas", "7|0|0|0|n| GEOGCS[\"a b\", UNIT[\"d\",1]] |0|0", true,
         record(7, 0, 0, 0, "n", " GEOGCS[\"a b\", UNIT[\"d\",1]] ", 0, 0)},
    };
    for (const Row& row : rows) {
        // The record starts with values that occur in no row. A rejected line must leave all of
        // them in place, and an accepted one must replace them all.
        predefined_info r = record(99, 98, 97, 96, "old", "old wkt", 95, 94);
        const predefined_info before = r;
        EXPECT_EQ(r.parse_line(row.line), row.accepted) << row.what;
        const predefined_info& want = row.accepted ? row.expected : before;
        EXPECT_EQ(r.code, want.code) << row.what;
        EXPECT_EQ(r.crs_code, want.crs_code) << row.what;
        EXPECT_EQ(r.aux_code, want.aux_code) << row.what;
        EXPECT_EQ(r.transformation_code, want.transformation_code) << row.what;
        EXPECT_EQ(r.name, want.name) << row.what;
        EXPECT_EQ(r.wkt, want.wkt) << row.what;
        EXPECT_EQ(r.shift_model_id, want.shift_model_id) << row.what;
        EXPECT_EQ(r.geoid_model_id, want.geoid_model_id) << row.what;
    }
}

// A number is read from the front: blanks are skipped, a sign directly before the digits is taken,
// and reading stops at the first other character. So "12abc" gives 12, "0x10" gives 0 and "- 5"
// gives 0. A value outside the int range gives 0 and is not clamped: 2147483647 is kept,
// 2147483648 becomes 0.
TEST(PredefinedInfo, NumberFields) {
    const std::pair<const char*, int> rows[] = {
        {"12abc", 12},        {"  -7", -7},          {"+5", 5},   {"abc", 0},  {"", 0},
        {"2147483647", INT_MAX}, {"-2147483648", INT_MIN}, {"2147483648", 0}, {"-2147483649", 0},
        {"99999999999999999999", 0}, {" 4326 ", 4326},      {"- 5", 0},  {"0x10", 0},
    };
    for (const auto& [text, value] : rows) {
        EXPECT_EQ(wkt::string_to_int_or_zero(text), value) << '"' << text << '"';
        predefined_info r;
        // The same text goes into all six number fields, which shows that each of them follows the
        // rule of string_to_int_or_zero.
        ASSERT_TRUE(r.parse_line(std::string(text) + "|" + text + "|" + text + "|" + text + "|n|w|" + text + "|" + text));
        for (int field : {r.code, r.crs_code, r.aux_code, r.transformation_code, r.shift_model_id, r.geoid_model_id})
            EXPECT_EQ(field, value) << "as a field: \"" << text << '"';
    }
}

TEST(PredefinedInfo, ClearMakesANewRecord) {
    predefined_info r;
    // Every field gets a value other than its default, so a field that clear forgot would show
    // below.
    ASSERT_TRUE(r.parse_line("1|2|3|4|n|w|5|6"));
    r.clear();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.crs_code + r.aux_code + r.transformation_code + r.shift_model_id + r.geoid_model_id, 0);
    EXPECT_TRUE(r.name.empty());
    EXPECT_TRUE(r.wkt.empty());
}

// ---- composition -------------------------------------------------------------

const std::string kNad27 =
    R"(GEOGCS["NAD27",DATUM["North_American_Datum_1927",SPHEROID["Clarke 1866",6378206.4,294.9786982138982,)"
    R"(AUTHORITY["EPSG","7008"]]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433],AUTHORITY["EPSG","4267"]])";
// These strings are built at start-up in the order in which they stand, so both GEOGCS texts must
// stay above the models that are joined from them.
const std::string kNad83 =
    R"(GEOGCS["NAD83",DATUM["North_American_Datum_1983",SPHEROID["GRS 1980",6378137,298.257222101,)"
    R"(AUTHORITY["EPSG","7019"]]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433],AUTHORITY["EPSG","4269"]])";

// A NADCON shift model with ORV id 41: NAD27 to NAD83.
const std::string kShiftModel =
    "TRANSFORM[\"NAD27 to NAD83 (1)\"," + kNad27 + "," + kNad83 +
    R"(,PARAM_MT["NADCON",PARAMETER["latitude_difference_file","conus.las"],)"
    R"(PARAMETER["longitude_difference_file","conus.los"],PARAMETER["transformation_accuracy",0.15]],)"
    R"(AUTHORITY["ORV","41"]])";

// A geoid model with ORV id 7 on NAD83 to MSL height.
const std::string kGeoidModel =
    R"(TRANSFORM["Test_Geoid",PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_name","Test_Geoid"],)"
    R"(PARAMETER["geoid_model_file","test.gtx"],PARAMETER["interpolation_method","bilinear"]],)" +
    kNad83 + R"(,VERT_CS["MSL height",AUTHORITY["EPSG","5714"]],AUTHORITY["ORV","7"]])";

// Builds a registry record from a TRANSFORM text. The check is an EXPECT because an ASSERT cannot
// be used in a function that returns a value; after a failed read the record is still returned,
// and the test goes on with the failure reported.
template <typename Record>
std::shared_ptr<Record> parsed(const std::string& text) {
    auto record = std::make_shared<Record>();
    EXPECT_TRUE(record->read(text)) << text;
    return record;
}

// The fixture dataset, model registries filled by the test, and a list of
// definitions from the lines the test gives.
class PredefinedComposition : public ::testing::Test {
protected:
    // One reader serves the whole suite, so a test that changes its state, such as the WKT
    // flavour, must put it back for the tests that follow.
    static void SetUpTestSuite() { data_ = new test::test_reader(test::transformation_wkt_dataset()); }
    static void TearDownTestSuite() {
        delete data_;
        data_ = nullptr;
    }

    epsg_database& database() { return data_->reader; }

    // Parses a line that is expected to be valid; if it is not, the failure names the line and an
    // unfilled record is returned.
    predefined_info definition(const std::string& line) {
        predefined_info r;
        EXPECT_TRUE(r.parse_line(line)) << line;
        return r;
    }
    // Runs the whole path from line to WKT with the fixture's registries, which know geoid model 7
    // and shift model 41 and no others.
    std::string compose(const std::string& line) {
        return definition(line).to_wkt(database(), geoid_registry_, shift_registry_);
    }
    // The reader's error text is dropped, so a caller that depends on the result has to check it.
    // The text follows the flavour the reader holds at the time of the call.
    static std::string crs_text(epsg_code code, int clean_names = 0) {
        std::string error;
        return data_->reader.crs_wkt(code, false, clean_names, error);
    }
    // The composed text without its METADATA, which holds the time of day.
    static std::vector<wkt_object> nodes(const std::string& text) { return wkt_object(text).children(); }

    // The registry members below hold pointers to these lists, so the lists must be declared
    // first.
    geoid_model_list wkt_geoids_{[] { return geoid_model_list::list_type{parsed<wkt::geoid_model_info>(kGeoidModel)}; }};
    geoid_model_list xml_geoids_{[] { return geoid_model_list::list_type{}; }};
    shift_model_list shifts_{[] { return shift_model_list::list_type{parsed<wkt::shift_model_info>(kShiftModel)}; }};
    geoid_model_registry geoid_registry_{&wkt_geoids_, &xml_geoids_};
    shift_model_registry shift_registry_{&shifts_};

    // The composition looks models up by id, and shift registry queries do not load. Without these
    // calls, id 41 would count as unknown and add nothing.
    void SetUp() override {
        geoid_registry_.load();
        shift_registry_.load();
    }

private:
    static inline test::test_reader* data_ = nullptr;
};

// Shortens each node to "KEYWORD:name", so that one comparison checks the number, order and names
// of the nodes.
std::vector<std::string> keywords(const std::vector<wkt_object>& nodes) {
    std::vector<std::string> out;
    for (const wkt_object& n : nodes) out.push_back(n.keyword() + ":" + n.name());
    return out;
}

// The CRS, transformation and model ids of this line would all add nodes under another code, so
// the empty text comes from the zero code alone.
TEST_F(PredefinedComposition, CodeZeroComposesNothing) {
    EXPECT_EQ(compose("0|4326|0|1311|Nothing|w|41|7"), "");
}

// The composed text holds the CRS of the definition, then the geographic CRS at the other end of
// the transformation, then the TRANSFORM and the METADATA. Which end is the other one depends on
// the CRS: for UTM zone 31N its base, WGS 84 (4326), is compared, so ED50 (4230) is added.
TEST_F(PredefinedComposition, TransformationOtherSideAndTransform) {
    struct Row {
        const char* what;
        const char* line;
        std::vector<std::string> expected;  // keyword:name of the top-level nodes
        std::string other_side_code;
    };
    const Row rows[] = {
        // ED50 to WGS 84 (18) goes 4230 -> 4326: with ED50 as the CRS the
        // other side is the second GEOGCS, with WGS 84 the first.
        {"CRS is the source", "5|4230|0|1311|ED50 setup|w|0|0",
         {"GEOGCS:ED50", "GEOGCS:WGS 84", "TRANSFORM:ED50 to WGS 84 (18)", "METADATA:ED50 setup"}, "4326"},
        {"CRS is the target (second GEOGCS its own)", "6|4326|0|1311|WGS 84 setup|w|0|0",
         {"GEOGCS:WGS 84", "GEOGCS:ED50", "TRANSFORM:ED50 to WGS 84 (18)", "METADATA:WGS 84 setup"}, "4230"},
        {"projected CRS: its GEOGCS decides", "8|32631|0|1311|UTM setup|w|0|0",
         {"PROJCS:WGS 84 / UTM zone 31N", "GEOGCS:ED50", "TRANSFORM:ED50 to WGS 84 (18)", "METADATA:UTM setup"},
         "4230"},
        {"the transformation code wins over the shift model", "9|4230|0|1311|Both|w|41|0",
         {"GEOGCS:ED50", "GEOGCS:WGS 84", "TRANSFORM:ED50 to WGS 84 (18)", "METADATA:Both"}, "4326"},
    };
    for (const Row& row : rows) {
        const std::vector<wkt_object> top = nodes(compose(row.line));
        // An ASSERT, because the lines below index into the list and need the expected number of
        // nodes.
        ASSERT_EQ(keywords(top), row.expected) << row.what;
        // Value 1 of an AUTHORITY node is the code; the authority's name comes before it.
        EXPECT_EQ(top[1].child("AUTHORITY")->value_string(1), row.other_side_code) << row.what;
        // The TRANSFORM: its two GEOGCS first, then its other children in order.
        const wkt_object& transform = top[2];
        ASSERT_GE(transform.children().size(), 4u) << row.what;
        // The TRANSFORM keeps its own direction, 4230 to 4326, in every row, also where the
        // definition's CRS is the target.
        EXPECT_EQ(transform.children()[0].child("AUTHORITY")->value_string(1), "4230") << row.what;
        EXPECT_EQ(transform.children()[1].child("AUTHORITY")->value_string(1), "4326") << row.what;
        EXPECT_EQ(transform.children()[2].keyword(), "PARAM_MT") << row.what;
        EXPECT_EQ(transform.children().back().keyword(), "AUTHORITY") << row.what;
        EXPECT_EQ(transform.count("GEOGCS"), 2u) << row.what;
    }
}

TEST_F(PredefinedComposition, CrsWithoutTransformationAndGeoidModel) {
    const std::string crs = crs_text(4326);
    ASSERT_FALSE(crs.empty());
    // Names lose their underscores, except those of PARAMETER, PARAM_MT and TRANSFORM.
    wkt_object expected_crs(crs);
    // The dataset's names hold underscores and the composed ones blanks, so the expected text goes
    // through the same replacement before it is compared.
    expected_crs.underscores_to_blanks();
    {
        const std::vector<wkt_object> top = nodes(compose("3|4326|0|0|Plain|w|0|0"));
        ASSERT_EQ(keywords(top), (std::vector<std::string>{"GEOGCS:WGS 84", "METADATA:Plain"}));
        // Compared as text, which covers the whole CRS node with its children and not just the
        // name.
        EXPECT_EQ(top[0].to_string(), expected_crs.children().front().to_string());
    }
    {
        const std::string text = compose("4|4326|0|0|With geoid|w|0|7");
        const std::vector<wkt_object> top = nodes(text);
        ASSERT_EQ(keywords(top), (std::vector<std::string>{"GEOGCS:WGS 84", "TRANSFORM:Test_Geoid", "METADATA:With geoid"}));
        ASSERT_TRUE(top[1].child("PARAM_MT") && top[1].child("GEOGCS")) << text;
        EXPECT_EQ(top[1].child("PARAM_MT")->name(), "Geoid_Height_Model");
        // The datum is "North_American_Datum_1983" in the model's text: names inside the GEOGCS of
        // a TRANSFORM are changed too, while "Geoid_Height_Model" above keeps its underscores.
        EXPECT_EQ(top[1].child("GEOGCS")->find("DATUM")->name(), "North American Datum 1983");
    }
    // An unknown geoid model id adds nothing.
    EXPECT_EQ(keywords(nodes(compose("4|4326|0|0|Unknown geoid|w|0|8"))),
              (std::vector<std::string>{"GEOGCS:WGS 84", "METADATA:Unknown geoid"}));
}

TEST_F(PredefinedComposition, ShiftModelFromTheRegistry) {
    // The CRS as WKT text: NAD83 is the shift's second GEOGCS, so NAD27 is the other side.
    const std::vector<wkt_object> top = nodes(compose("20|0|0|0|NAD83 grid|" + kNad83 + "|41|7"));
    ASSERT_EQ(keywords(top), (std::vector<std::string>{"GEOGCS:NAD83", "GEOGCS:NAD27", "TRANSFORM:NAD27 to NAD83 (1)",
                                                       "TRANSFORM:Test_Geoid", "METADATA:NAD83 grid"}));
    // Children 0 and 1 are the two GEOGCS nodes, so PARAM_MT comes third, as it does for a
    // transformation taken from the dataset.
    EXPECT_EQ(top[2].children()[2].keyword(), "PARAM_MT");
    EXPECT_EQ(top[2].children()[2].name(), "NADCON");
    EXPECT_EQ(top[2].child("AUTHORITY", "ORV")->value_string(1), "41");
    // With NAD27 as the CRS, NAD83 is the other side; an unknown shift id adds nothing.
    EXPECT_EQ(keywords(nodes(compose("21|0|0|0|NAD27 grid|" + kNad27 + "|41|0")))[1], "GEOGCS:NAD83");
    // Id 42 is not in the registry, and the definition still composes with its CRS and METADATA.
    EXPECT_EQ(keywords(nodes(compose("22|0|0|0|No model|" + kNad27 + "|42|0"))),
              (std::vector<std::string>{"GEOGCS:NAD27", "METADATA:No model"}));
}

// With a single GEOGCS there is no other side to name, so the model is left out as a whole,
// TRANSFORM included.
TEST_F(PredefinedComposition, SingleGeogcsTransformationAddsNothing) {
    // A shift model whose TRANSFORM holds one GEOGCS only.
    shift_model_list one{[] {
        return shift_model_list::list_type{parsed<wkt::shift_model_info>(
            "TRANSFORM[\"One\"," + kNad27 +
            R"(,PROJCS["p",AUTHORITY["EPSG","3"]],PARAM_MT["NTv2",PARAMETER["latitude_and_longitude_difference_file","a.gsb"]],AUTHORITY["ORV","43"]])")};
    }};
    shift_model_registry registry(&one);
    registry.load();
    // Makes sure the model was read and is found by its id. Otherwise the short result below could
    // just as well come from an unknown id.
    ASSERT_TRUE(registry.find_by_id(uint128{43, 0}));
    // Calls to_wkt directly because compose would pass the fixture's shift registry, which does
    // not hold model 43.
    const std::string text = definition("23|4326|0|0|One GEOGCS|w|43|0").to_wkt(database(), geoid_registry_, registry);
    EXPECT_EQ(keywords(nodes(text)), (std::vector<std::string>{"GEOGCS:WGS 84", "METADATA:One GEOGCS"}));
}

TEST_F(PredefinedComposition, MetadataNode) {
    const std::vector<wkt_object> top = nodes(compose("31|4326|0|0|  Survey setup  |w|0|0"));
    ASSERT_EQ(top.size(), 2u);
    const wkt_object& metadata = top[1];
    EXPECT_EQ(metadata.keyword(), "METADATA");
    EXPECT_EQ(metadata.name(), "Survey setup");
    std::vector<std::string> parameters;
    // For a PARAMETER node the name is value 0 and its setting value 1, joined here as
    // "name=value".
    for (const wkt_object& p : metadata.children()) parameters.push_back(p.name() + "=" + p.value_string(1));
    ASSERT_EQ(parameters.size(), 4u);
    EXPECT_EQ(parameters[0], "version=2");
    EXPECT_EQ(parameters[1], "source=ORV");
    EXPECT_EQ(parameters[2], "code=31");
    EXPECT_EQ(parameters[3].rfind("timestamp=", 0), 0u);
    // The time changes with every run, so only its length is checked: 19 characters after
    // "timestamp=".
    EXPECT_EQ(parameters[3].size(), std::string("timestamp=2026-01-01T00:00:00").size());
}

TEST_F(PredefinedComposition, CrsCodeTheDatasetLacksStillEndsWithMetadata) {
    const std::string text = compose("40|999999|0|0|Missing|w|0|0");
    // The CRS adds no text, so the result begins with the comma that stands before METADATA.
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test.
    EXPECT_EQ(text.rfind(",METADATA[\"Missing\"", 0), 0u) << text;
}

// Mended: the definition's name comes from a file and may hold a quote; it
// is doubled so that the METADATA node keeps one name.
TEST_F(PredefinedComposition, QuoteInTheNameIsDoubled) {
    const std::string text = compose("41|4326|0|0|The \"best\" setup|w|0|0");
    EXPECT_NE(text.find("METADATA[\"The \"\"best\"\" setup\","), std::string::npos) << text;
    const std::vector<wkt_object> top = nodes(text);
    // The reader hands the name back with its quotes still doubled, so the expected text holds
    // them twice as well.
    ASSERT_EQ(keywords(top), (std::vector<std::string>{"GEOGCS:WGS 84", "METADATA:The \"\"best\"\" setup"}));
    // All four parameters are still children of METADATA, so the quotes did not end the node's
    // name early.
    EXPECT_EQ(top[1].children().size(), 4u);
}

// The composition switches the reader to flavour 0 for its own work and puts the caller's flavour
// back, which is checked for each starting value.
TEST_F(PredefinedComposition, FlavourRestored) {
    for (int before : {0, 1, 2, 3}) {
        database().set_wkt_flavour(before);
        const std::string text = compose("50|4230|0|1311|Flavours|w|0|0");
        EXPECT_EQ(database().current_wkt_flavour(), before);
        // Composed under flavour 0 whatever the reader held.
        database().set_wkt_flavour(0);
        wkt_object expected(crs_text(4230));
        expected.underscores_to_blanks();
        EXPECT_EQ(nodes(text)[0].to_string(), expected.children().front().to_string()) << "flavour " << before;
    }
    // The reader is shared by the suite, and later tests compare texts made under flavour 0.
    database().set_wkt_flavour(0);
}

// The composition holds the reader's lock: a thread that holds it itself
// and composes cleaned names under flavour 2 never sees the flavour change
// beneath it.
TEST_F(PredefinedComposition, FlavourChangeHoldsTheReadersLock) {
    database().set_wkt_flavour(2);
    const std::string flavour2 = crs_text(4230, 1);
    database().set_wkt_flavour(0);
    const std::string flavour0 = nodes(compose("51|4230|0|0|Lock|w|0|0"))[0].to_string();
    // If both flavours gave the same text, a change of flavour in mid-composition would not show,
    // and the loops below would prove nothing.
    ASSERT_NE(flavour2, crs_text(4230, 1)) << "flavour 2 must show in cleaned names";

    std::atomic<int> wrong_composed{0};
    std::atomic<int> wrong_held{0};
    // Composes while the main thread keeps switching to flavour 2. A result other than the flavour
    // 0 text means that the switch got into a composition.
    std::thread composer([&] {
        for (int i = 0; i < 100; ++i)
            if (nodes(compose("51|4230|0|0|Lock|w|0|0"))[0].to_string() != flavour0) ++wrong_composed;
    });
    for (int i = 0; i < 100; ++i) {
        // The guard lives to the end of the loop body, so reading the flavour, switching it,
        // composing and switching back form one step for the other thread.
        const epsg_database::guard hold = database().lock();
        const int before = database().current_wkt_flavour();
        database().set_wkt_flavour(2);
        if (crs_text(4230, 1) != flavour2) ++wrong_held;
        // Restored while the lock is still held, so that flavour 2 cannot be seen outside this
        // block.
        database().set_wkt_flavour(before);
    }
    composer.join();
    EXPECT_EQ(wrong_composed.load(), 0);
    EXPECT_EQ(wrong_held.load(), 0);
    EXPECT_EQ(database().current_wkt_flavour(), 0);
}

TEST_F(PredefinedComposition, ComposedTextReadsBack) {
    const char* lines[] = {
        "5|4230|0|1311|ED50 setup|w|0|0",
        "6|4326|0|1311|WGS 84 setup|w|0|7",
        "8|32631|0|1311|UTM setup|w|0|0",
        "41|4326|0|0|The \"best\" setup|w|0|0",
    };
    for (const char* line : lines) {
        const std::string text = compose(line);
        // A new reader for each line, so that messages left by one text cannot count against the
        // next.
        wkt::wkt_reader reader;
        coordinate_manager manager;
        EXPECT_TRUE(reader.read_coordinate_manager(text, manager, true)) << line << "\n" << reader.message;
        // True in two cases: there is no message at all, or there is one that contains "Warning:".
        // A message without that word fails, even though the read succeeded.
        EXPECT_EQ(reader.message.find("Warning:") == std::string::npos, reader.message.empty())
            << "only warnings: " << reader.message;
    }
    // Covered on its own because here both the CRS and the TRANSFORM come from WKT text and not
    // from dataset codes.
    const std::string shifted = compose("20|0|0|0|NAD83 grid|" + kNad83 + "|41|0");
    wkt::wkt_reader reader;
    coordinate_manager manager;
    EXPECT_TRUE(reader.read_coordinate_manager(shifted, manager, true)) << shifted << "\n" << reader.message;
}

// ---- catalogue ---------------------------------------------------------------

class PredefinedCatalogue : public test::predefined_file_test {
protected:
    test::test_reader data_;
    // The model lists stay empty since the definitions in these tests have 0 for both model ids.
    geoid_model_list wkt_geoids_{[] { return geoid_model_list::list_type{}; }};
    geoid_model_list xml_geoids_{[] { return geoid_model_list::list_type{}; }};
    shift_model_list shifts_{[] { return shift_model_list::list_type{}; }};
    geoid_model_registry geoid_registry_{&wkt_geoids_, &xml_geoids_};
    shift_model_registry shift_registry_{&shifts_};
    // The file is read when the list is loaded, not when the fixture is built. Each test can
    // therefore write its definitions first, into the folder that the base fixture sets up.
    predefined_list definitions_{[] { return read_predefined_info_file(); }};
    // Refers to all the members above by pointer and must stay the last of them.
    predefined_catalogue catalogue_{&data_.reader, &geoid_registry_, &shift_registry_, &definitions_};
};

TEST_F(PredefinedCatalogue, LookUpsAfterLoadOnly) {
    // Codes 2 and 3 share the name "Twice", which separates the look-up by name from the one by
    // code.
    write("1|4326|0|0|First|w|0|0\n2|4230|0|0|Twice|w|0|0\n3|4326|0|0|Twice|w|0|0\n");
    EXPECT_FALSE(catalogue_.find_by_code(1)) << "before load";
    EXPECT_FALSE(catalogue_.find_by_name("First"));
    EXPECT_EQ(catalogue_.wkt_by_code(1), "");
    EXPECT_TRUE(catalogue_.empty());
    // The queries above ran against an unloaded list, and none of them read the file although it
    // was already there.
    EXPECT_FALSE(definitions_.loaded()) << "look-ups never load";

    catalogue_.load();
    EXPECT_EQ(catalogue_.size(), 3u);
    ASSERT_TRUE(catalogue_.find_by_code(1));
    EXPECT_EQ(catalogue_.find_by_code(1)->name, "First");
    ASSERT_TRUE(catalogue_.find_by_name("Twice"));
    // The later record takes over the name, but the earlier one is not lost: code 2 still finds
    // it, as the next line shows.
    EXPECT_EQ(catalogue_.find_by_name("Twice")->code, 3) << "the later record of a name";
    EXPECT_EQ(catalogue_.find_by_code(2)->name, "Twice");
    EXPECT_FALSE(catalogue_.find_by_code(4));
    EXPECT_FALSE(catalogue_.find_by_name("twice")) << "names compare exactly";
    EXPECT_EQ(keywords(wkt_object(catalogue_.wkt_by_name("First")).children()),
              (std::vector<std::string>{"GEOGCS:WGS 84", "METADATA:First"}));
    // Code 2 is the ED50 record. Had the text been looked up through the shared name, it would
    // have been WGS 84 from code 3.
    EXPECT_EQ(keywords(wkt_object(catalogue_.wkt_by_code(2)).children()),
              (std::vector<std::string>{"GEOGCS:ED50", "METADATA:Twice"}));
    EXPECT_EQ(catalogue_.wkt_by_name("nobody"), "");
    EXPECT_EQ(catalogue_.entries().size(), 3u);
}

TEST_F(PredefinedCatalogue, AtPastTheEndThrows) {
    write("1|4326|0|0|A|w|0|0\n2|4326|0|0|B|w|0|0\n");
    EXPECT_THROW(catalogue_.at(0), std::out_of_range) << "empty before load";
    catalogue_.load();
    EXPECT_EQ(catalogue_.at(1)->name, "B");
    EXPECT_THROW(catalogue_.at(2), std::out_of_range);
    // The largest possible index must be refused as well: an end check that adds 1 to the index
    // would wrap to 0 and let it through.
    EXPECT_THROW(catalogue_.at(static_cast<std::size_t>(-1)), std::out_of_range);
}

// The catalogue finds records through indexes by code and name, which have to be emptied and
// rebuilt together with the list. A stale index would still find code 1 after the clear.
TEST_F(PredefinedCatalogue, ClearEmptiesListAndIndexesRecordsStayValid) {
    write("1|4326|0|0|A|w|0|0\n");
    catalogue_.load();
    // Holds a share in the record, which keeps it alive once the catalogue has let go of it.
    const predefined_ptr kept = catalogue_.find_by_code(1);
    ASSERT_TRUE(kept);
    catalogue_.clear();
    EXPECT_TRUE(catalogue_.empty());
    EXPECT_FALSE(definitions_.loaded());
    EXPECT_FALSE(catalogue_.find_by_code(1));
    EXPECT_FALSE(catalogue_.find_by_name("A"));
    EXPECT_EQ(kept->name, "A") << "a record handed out stays valid";

    // Writing replaces the whole file, so after the reload code 1 must be gone and only code 7 is
    // found.
    write("7|4326|0|0|B|w|0|0\n");
    catalogue_.load();
    EXPECT_FALSE(catalogue_.find_by_code(1));
    ASSERT_TRUE(catalogue_.find_by_code(7));
    EXPECT_EQ(catalogue_.find_by_code(7)->name, "B");
}

}  // namespace
}  // namespace Orv::geo2
