#include "geo2/wkt/TidalDatumTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/wkt/WktObject.h"
#include "tests/geo2/epsg/EpsgTestReader.h"

namespace Orv::geo2::wkt {
namespace {

using test::epsg_dataset_builder;
using i = std::int64_t;

// The fixture plus two tidal vertical datums with a hydrographic scope; no
// vertical CRS refers to them.
epsg_dataset_builder tidal_dataset() {
    epsg_dataset_builder b = test::epsg_fixture();
    b.add("epsg_scope", {{"scope_code", i{1199}},
                         {"scope", std::string("Hydrography, drilling, marine engineering.")},
                         {"deprecated", i{0}}});
    for (const auto& [code, name] : {std::pair<i, const char*>{1080, "Lowest Astronomical Tide"},
                                     {1089, "Mean Lower Low Water"}}) {
        b.add("epsg_datum", {{"datum_code", code},
                             {"datum_name", std::string(name)},
                             {"datum_type", std::string("vertical")},
                             {"deprecated", i{0}}});
        test::add_usage(b, 3000 + code, "epsg_datum", code, 1262, 1199);
    }
    return b;
}

class TidalDatumTableTest : public test::shared_reader_suite<tidal_dataset> {
protected:
    tidal_datum_table table{&reader()};
};

TEST_F(TidalDatumTableTest, EntriesInOrderWithTheirCodes) {
    ASSERT_EQ(table.size(), 38U);
    struct row {
        std::size_t index;
        std::int64_t code;
        const char* name;
        const char* abbreviation;
        bool epsg;
    };
    const row rows[] = {
        {0, 2, "Approximate Lowest Astronomical Tide", "ALAT", false},
        {5, 7, "Equinoctial Spring Low Water", "ESLW", false},
        {6, 1082, "Highest Astronomical Tide", "HAT", true},
        {15, 1080, "Lowest Astronomical Tide", "LAT", true},
        {30, 32, "Mean Low Water Neaps", "MLWN", false},
        {32, 5100, "Mean Sea", "MSL", true},
        {36, 38, "Spring Tide", "ST", false},
        {37, 5113, "Instantaneous Water Level", "UNCORRECTED", true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.index);
        const tidal_datum* entry = table.at(r.index);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->code, r.code);
        EXPECT_EQ(entry->name, r.name);
        EXPECT_EQ(entry->abbreviation, r.abbreviation);
        EXPECT_EQ(entry->epsg, r.epsg);
    }
    // Own codes are the position plus 2 throughout, EPSG ones 1024 and above.
    for (std::size_t k = 0; k < table.size(); ++k) {
        const tidal_datum* entry = table.at(k);
        EXPECT_EQ(entry->epsg, entry->code >= 1024) << k;
        if (!entry->epsg) {
            EXPECT_EQ(entry->code, static_cast<std::int64_t>(k) + 2) << k;
        }
    }
    EXPECT_EQ(table.at(38), nullptr);
}

TEST_F(TidalDatumTableTest, FindByTextAndCode) {
    struct row {
        const char* text;
        std::int64_t code;  // 0: nothing found
    };
    const row rows[] = {
        {"MLLW", 1089}, {"Mean Lower Low Water", 1089}, {"mllw", 0}, {"mean lower low water", 0},
        {"UNCORRECTED", 5113}, {"Mean Sea", 5100}, {"MSL", 5100}, {"", 0}, {"MLLW ", 0},
    };
    for (const row& r : rows) {
        const tidal_datum* entry = table.find_by_text(r.text);
        if (r.code == 0) {
            EXPECT_EQ(entry, nullptr) << r.text;
        } else {
            ASSERT_NE(entry, nullptr) << r.text;
            EXPECT_EQ(entry->code, r.code) << r.text;
        }
    }
    ASSERT_NE(table.find_by_code(1089), nullptr);
    EXPECT_EQ(table.find_by_code(1089)->abbreviation, "MLLW");
    ASSERT_NE(table.find_by_code(2), nullptr);
    EXPECT_EQ(table.find_by_code(2)->abbreviation, "ALAT");
    EXPECT_EQ(table.find_by_code(-2), nullptr);
    EXPECT_EQ(table.find_by_code(0), nullptr);
    EXPECT_EQ(table.find_by_code(1), nullptr);
    EXPECT_EQ(table.find_by_code(1081), nullptr);
}

TEST_F(TidalDatumTableTest, NamesAndAbbreviationsBySelection) {
    const std::vector<std::string> epsg_names = {
        "Highest Astronomical Tide", "Higher High Water Large Tide", "High Water", "Indian Spring Low Water",
        "Lowest Astronomical Tide", "Lower Low Water Large Tide", "Low Water", "Mean Higher High Water",
        "Mean High Water", "Mean High Water Springs", "Mean Lower Low Water Springs", "Mean Lower Low Water",
        "Mean Low Water", "Mean Low Water Springs", "Mean Sea", "Instantaneous Water Level"};
    EXPECT_EQ(table.names(1), epsg_names);
    EXPECT_EQ(table.names(2), epsg_names);
    const std::vector<std::string> all = table.names(0);
    ASSERT_EQ(all.size(), 38U);
    EXPECT_EQ(all.front(), "Approximate Lowest Astronomical Tide");
    EXPECT_EQ(all.back(), "Instantaneous Water Level");
    EXPECT_TRUE(table.names(3).empty());
    EXPECT_TRUE(table.names(-1).empty());

    const std::vector<std::string> abbreviations = table.abbreviations(2);
    ASSERT_EQ(abbreviations.size(), 16U);
    EXPECT_EQ(abbreviations.front(), "HAT");
    EXPECT_EQ(abbreviations.back(), "UNCORRECTED");
    EXPECT_EQ(table.abbreviations(0).size(), 38U);
    EXPECT_TRUE(table.abbreviations(3).empty());
}

TEST_F(TidalDatumTableTest, ComposedVerticalCrsTexts) {
    struct row {
        const char* level;
        std::int64_t unit;
        bool up;
        const char* location;
        int first_year, year_count;
        const char* name;
        const char* wkt;
    };
    const row rows[] = {
        // An EPSG datum without a dataset CRS: the dataset's VERT_DATUM.
        {"LAT", 9001, true, "", 0, 0, "Lowest Astronomical Tide height",
         "VERT_CS[\"Lowest Astronomical Tide height\","
         "VERT_DATUM[\"Lowest Astronomical Tide\",2006,AUTHORITY[\"EPSG\",\"1080\"]],"
         "UNIT[\"meter\",1,AUTHORITY[\"EPSG\",\"9001\"]],AXIS[\"height\",UP]]"},
        // The library's own datum, location and years, US feet.
        {"ESLW", 9003, false, "L", 1983, 19, "Equinoctial Spring Low Water depth at L1983-2001 (ftUS)",
         "VERT_CS[\"Equinoctial Spring Low Water depth at L1983-2001 (ftUS)\","
         "VERT_DATUM[\"Equinoctial Spring Low Water\",2006,AUTHORITY[\"ORV\",\"7\"]],"
         "UNIT[\"US survey foot\",0.3048006096012192,AUTHORITY[\"EPSG\",\"9003\"]],AXIS[\"depth\",DOWN]]"},
        {"Mean Lower Low Water", 9002, false, "", 0, 0, "Mean Lower Low Water depth (ft)",
         "VERT_CS[\"Mean Lower Low Water depth (ft)\","
         "VERT_DATUM[\"Mean Lower Low Water\",2006,AUTHORITY[\"EPSG\",\"1089\"]],"
         "UNIT[\"foot\",0.3048,AUTHORITY[\"EPSG\",\"9002\"]],AXIS[\"depth\",DOWN]]"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.level);
        const tidal_datum* entry = table.find_by_text(r.level);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(table.vertical_crs_name(entry->name, r.unit, r.up, 0, r.location, r.first_year, r.year_count),
                  r.name);
        EXPECT_EQ(table.vertical_crs_wkt(r.level, r.unit, r.up, 0, r.location, r.first_year, r.year_count), r.wkt);
    }
}

TEST_F(TidalDatumTableTest, DatasetCrsWinsWhenItHoldsOne) {
    // Mean sea level in metres upwards is EPSG 5714 in the fixture.
    std::string error;
    const std::string dataset = reader().vertical_crs_wkt(5714, 0, error);
    ASSERT_FALSE(dataset.empty());
    EXPECT_EQ(table.vertical_crs_wkt("MSL", 9001, true, 0, "", 0, 0), dataset);
    // Downwards the dataset has none: composed from its datum.
    EXPECT_EQ(table.vertical_crs_wkt("MSL", 9001, false, 0, "", 0, 0).rfind("VERT_CS[\"Mean Sea depth\",", 0), 0U);
}

TEST_F(TidalDatumTableTest, NameUnitsAndCleaning) {
    const std::string level = "Mean Sea";
    EXPECT_EQ(table.vertical_crs_name(level, 9001, true, 0, "", 0, 0), "Mean Sea height");
    // A unit the dataset holds by its name; one it does not hold adds nothing.
    EXPECT_EQ(table.vertical_crs_name(level, 9104, true, 0, "", 0, 0), "Mean Sea height (arc-second)");
    EXPECT_EQ(table.vertical_crs_name(level, 4242, true, 0, "", 0, 0), "Mean Sea height");
    // Cleaning is the dataset's one name rule, here over the whole name.
    EXPECT_EQ(table.vertical_crs_name(level, 9002, false, 1, "Port (A)", 0, 0), "Mean_Sea_depth_at_Port_A_ft");
    EXPECT_EQ(table.vertical_crs_wkt("NOT A LEVEL", 9001, true, 0, "", 0, 0), "");
}

TEST_F(TidalDatumTableTest, QuotedLocationReadsBackAsOneVerticalCrs) {
    const std::string location = "Pier \"B\", [north]";
    const std::string text = table.vertical_crs_wkt("ESLW", 9001, false, 0, location, 0, 0);
    wkt_object tree;
    ASSERT_TRUE(tree.parse(text)) << text;
    ASSERT_EQ(tree.child_count(), 1U) << text;
    const wkt_object& crs = tree.children().front();
    EXPECT_EQ(crs.keyword(), "VERT_CS");
    // The tree keeps the quote doubled, as it was written.
    EXPECT_EQ(crs.name(), "Equinoctial Spring Low Water depth at Pier \"\"B\"\", [north]");
    EXPECT_NE(crs.child("VERT_DATUM"), nullptr);
    EXPECT_NE(crs.child("AXIS"), nullptr);
}

TEST(TidalDatumTableNoDataset, ComposesWithoutTheReader) {
    const tidal_datum_table table(nullptr);
    EXPECT_EQ(table.vertical_crs_name("Spring Tide", 9001, true, 0, "", 0, 0), "Spring Tide height");
    const std::string text = table.vertical_crs_wkt("ST", 9001, true, 0, "", 0, 0);
    EXPECT_EQ(text.rfind("VERT_CS[\"Spring Tide height\",VERT_DATUM[\"Spring Tide\",2006,AUTHORITY[\"ORV\",\"38\"]],", 0),
              0U);
}

}  // namespace
}  // namespace Orv::geo2::wkt
