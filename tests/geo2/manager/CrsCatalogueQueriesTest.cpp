// The catalogue's read side: entries by name, code and identifier, the
// user-defined definition queries, the presentation helpers and the word
// search, over a catalogue set up from the fixture dataset's common systems.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geo2/items/NamedItems.h"
#include "geo2/manager/CrsCatalogue.h"
#include "geo2/wkt/WktObject.h"
#include "tests/geo2/manager/CatalogueFixture.h"

namespace Orv::geo2 {
namespace {

const std::string kWgs84Geogcs =
    R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],)"
    R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";

std::string local_geogcs(const std::string& name, double flattening = 298.0) {
    return R"(GEOGCS[")" + name + R"(",DATUM["Local datum",SPHEROID["Local spheroid",6378000,)" +
           std::to_string(flattening) + R"(]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";
}

class CatalogueQueries : public test::shared_reader_suite<test::catalogue_dataset> {
protected:
    test::temp_folder folder;
    std::string user = folder.file("user_coords.dat");
    // Set up over an empty directory file and an empty user file: the
    // common systems of the dataset, the sections and the vertical datums.
    std::unique_ptr<CrsCatalogue> make() { return test::make_set_up_catalogue(&reader(), nullptr, folder); }
};

TEST_F(CatalogueQueries, FindByNameStripsOnlyTheKnownPrefixes) {
    auto c = make();
    struct row {
        std::string name;
        std::int32_t id;  // 0: none
    };
    const row rows[] = {
        {"WGS 84", 4326},
        {"BG_WGS 84", 4326},  // looks for WGS 84
        {"BP_WGS 84 / UTM zone 31N", 32631},
        {"BD_Undefined", 50000},  // "BD_" is no known prefix: the vertical datum by its own name
        {"Undefined", 0},
        {"BG_", 0},             // shorter than four characters: kept, and unknown
        {"ETRS89", 4258},       // not an entry name: by the dataset's code of the name
        {"NTF", 0},             // a dataset name whose system the catalogue does not hold
        {"wgs 84", 4326},       // not an entry name; the dataset's look-up folds the case
        {"", 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const CrsEntry* e = c->find_by_name(r.name);
        if (r.id == 0) {
            EXPECT_EQ(e, nullptr);
            continue;
        }
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->id, r.id);
        EXPECT_TRUE(e->complete);
        EXPECT_EQ(c->wkt_by_name(r.name), e->wkt);
    }
    EXPECT_EQ(c->wkt_by_name("NTF"), "");
}

TEST_F(CatalogueQueries, LookupsByCodeIdentifierAndAuthority) {
    auto c = make();
    const CrsEntry* utm = c->find_by_code(32631);
    ASSERT_NE(utm, nullptr);
    EXPECT_EQ(utm->id, 32631);
    EXPECT_EQ(c->find_by_code(4326)->west, -180.0);  // completed: the area of use is read
    EXPECT_EQ(c->find_by_code(32631, c->user_defined()), nullptr);
    EXPECT_EQ(c->find_by_code(4275), nullptr);
    EXPECT_EQ(c->wkt_by_code(32631), utm->wkt);
    EXPECT_EQ(c->wkt_by_code(4275), "");
    // Only the code of the authority counts.
    EXPECT_EQ(c->wkt_of_authority(authority("anything", 32631)), utm->wkt);
    EXPECT_EQ(c->wkt_of_authority(authority("EPSG", 4275)), "");

    std::vector<CrsEntry*> found{nullptr, nullptr};
    EXPECT_TRUE(c->find_by_id(4326, found));
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0]->id, 4326);
    EXPECT_FALSE(c->find_by_id(12345, found));
    EXPECT_TRUE(found.empty());

    // The EPSG composition first, the catalogue second.
    std::string notes;
    EXPECT_EQ(c->epsg_or_catalogue_wkt(4275), reader().crs_wkt(4275, false, 0, notes));
    const std::string own_text = local_geogcs("Own");
    const CrsEntry* own = c->add_user_wkt(own_text.substr(0, own_text.size() - 1) + R"(,AUTHORITY["ORV","777"]])");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(c->epsg_or_catalogue_wkt(777), own->wkt);
    EXPECT_EQ(c->epsg_or_catalogue_wkt(1), "");
}

TEST_F(CatalogueQueries, EpsgFactsAndEntryKinds) {
    auto c = make();
    std::string messages;
    EXPECT_EQ(c->unit_wkt(9001), reader().unit_wkt(9001, messages));
    EXPECT_NE(c->unit_wkt(9001), "");
    EXPECT_EQ(c->unit_wkt(1), "");
    std::string version;
    reader().version(version);
    EXPECT_EQ(c->epsg_version_text(), version);

    struct row {
        std::string name;
        std::int32_t epsg_code;
        bool geographic;
        bool projected;
    };
    const row rows[] = {
        {"WGS 84", 4326, true, false},
        {"WGS 84 / UTM zone 31N", 32631, false, true},
        {"BG_Own", 0, true, false},
        {"BP_Own", 0, false, true},
        {"Bx", 0, false, false},
        {"MSL height", 5714, false, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        CrsEntry e;
        e.name = r.name;
        e.epsg_code = r.epsg_code;
        EXPECT_EQ(c->is_geographic_entry(&e), r.geographic);
        EXPECT_EQ(c->is_projected_entry(&e), r.projected);
    }
    EXPECT_FALSE(c->is_geographic_entry(nullptr));
    EXPECT_FALSE(c->is_projected_entry(nullptr));
}

TEST_F(CatalogueQueries, UserDefinedDefinitionQueries) {
    auto c = make();
    const std::string text = local_geogcs("Mine");
    CrsEntry* stored = c->add_user_wkt(text);
    ASSERT_NE(stored, nullptr);
    // By structure: other names and a trailing METADATA do not matter.
    EXPECT_EQ(c->find_user_defined_by_wkt(local_geogcs("Renamed")), stored);
    EXPECT_EQ(c->find_user_defined_by_wkt(text + R"(,METADATA["m",PARAMETER["version",2]])"), stored);
    EXPECT_EQ(c->find_user_defined_by_wkt(local_geogcs("Mine", 299.0)), nullptr);
    EXPECT_EQ(c->find_user_defined_by_wkt(""), nullptr);
    // By the canonical one-line text: the names count.
    EXPECT_EQ(c->find_user_defined_by_text(text), stored);
    EXPECT_EQ(c->find_user_defined_by_text(local_geogcs("Renamed")), nullptr);
    EXPECT_EQ(c->find_user_defined_by_text(""), nullptr);
    // Common systems are no user-defined definitions.
    EXPECT_EQ(c->find_user_defined_by_wkt(c->wkt_by_code(4326)), nullptr);
}

TEST_F(CatalogueQueries, AddUserDefinedStoresOnce) {
    auto c = make();
    EXPECT_EQ(c->add_user_defined(""), 1);
    const std::string before = test::read_bytes(user);
    const std::int32_t id = c->add_user_defined(local_geogcs("Added"));
    EXPECT_GE(id, CrsCatalogue::first_generated_id);
    const std::string written = test::read_bytes(user);
    EXPECT_NE(written, before);
    EXPECT_NE(written.find(R"(GEOGCS["Added")"), std::string::npos);
    // The same text again: its identifier, nothing written.
    test::write_bytes(user, "marker");
    EXPECT_EQ(c->add_user_defined(local_geogcs("Added")), id);
    EXPECT_EQ(test::read_bytes(user), "marker");
    EXPECT_EQ(c->user_defined_count(), 1);
    // Unparsable text gives no entry.
    EXPECT_EQ(c->add_user_defined("no wkt"), 1);
    EXPECT_EQ(test::read_bytes(user), "marker");
}

TEST_F(CatalogueQueries, NamesAndPaths) {
    struct utm_row {
        std::string base;
        int zone;
        int hemisphere;
        std::string name;
    };
    for (const utm_row& r : {utm_row{"WGS_84", 31, 1, "WGS_84_UTM_zone_31N"}, utm_row{"WGS_84", 31, 2, "WGS_84_UTM_zone_31S"},
                             utm_row{"ED50", 7, 0, "ED50_UTM_zone_7S"}}) {
        EXPECT_EQ(CrsCatalogue::utm_zone_name(r.base, r.zone, r.hemisphere), r.name);
    }

    auto c = make();
    c->add_user_wkt(local_geogcs("Local"));
    c->add_user_wkt(local_geogcs("Local 2", 299.0));
    EXPECT_EQ(c->unique_name("Local", true), "Local 3");
    EXPECT_EQ(c->unique_name("Local", false), "Local");
    EXPECT_EQ(c->unique_name("Fresh", true), "Fresh");
    EXPECT_EQ(c->unique_name("WGS 84", true), "WGS 84 2");

    const CrsEntry* wgs84 = c->find_by_code(4326);
    ASSERT_NE(wgs84, nullptr);
    EXPECT_EQ(CrsCatalogue::folder_path(wgs84->folders, '/'), "Common Coordinate Systems");
    EXPECT_EQ(CrsCatalogue::folder_path({}, '/'), "");
    // At most ten levels, counted from the folder up; the root is unnamed.
    CrsFolder* f = c->root();
    for (int level = 1; level <= 12; ++level) f = c->create_folder("L" + std::to_string(level), f);
    EXPECT_EQ(CrsCatalogue::folder_path({f}, '|'), "L3|L4|L5|L6|L7|L8|L9|L10|L11|L12");
    EXPECT_EQ(CrsCatalogue::folder_path({c->root()->children.front().get()}, '/'),
              c->root()->children.front()->name);
}

TEST_F(CatalogueQueries, TextHelpers) {
    const std::string projected = R"(PROJCS["P",)" + kWgs84Geogcs +
                                  R"(,PROJECTION["Transverse_Mercator"],UNIT["metre",1,AUTHORITY["EPSG","9001"]]])";
    EXPECT_EQ(CrsCatalogue::units_wkt_of_text(projected), R"(UNIT["metre",1,AUTHORITY["EPSG","9001"]])");
    EXPECT_EQ(CrsCatalogue::units_wkt_of_text(kWgs84Geogcs), R"(UNIT["degree",0.0174532925199433])");
    EXPECT_EQ(CrsCatalogue::units_wkt_of_text(R"(VERT_CS["V",UNIT["metre",1]])"), "");
    EXPECT_EQ(CrsCatalogue::datum_name_of_text(projected), "WGS_1984");
    EXPECT_EQ(CrsCatalogue::datum_name_of_text("garbage"), "");

    wkt::wkt_object tree(projected);
    EXPECT_EQ(CrsCatalogue::crs_name_of_tree(tree), "P");
    EXPECT_EQ(CrsCatalogue::crs_name_of_tree(tree.children().front()), "P");
    EXPECT_EQ(CrsCatalogue::crs_name_of_tree(wkt::wkt_object()), "");

    const std::string engineering =
        kWgs84Geogcs + R"(,TRANSFORM["T",PARAM_MT["engineering",PARAMETER["a",1]]])";
    const std::string other = kWgs84Geogcs + R"(,TRANSFORM["T",PARAM_MT["affine",PARAMETER["a",1]]])";
    EXPECT_TRUE(CrsCatalogue::has_engineering_transform(wkt::wkt_object(engineering)));
    EXPECT_FALSE(CrsCatalogue::has_engineering_transform(wkt::wkt_object(other)));
    EXPECT_TRUE(CrsCatalogue::has_engineering_transform(wkt::wkt_object(R"(FITTED_CS["F",PARAM_MT["x"]])")));
    EXPECT_FALSE(CrsCatalogue::has_engineering_transform(wkt::wkt_object(kWgs84Geogcs)));
}

TEST_F(CatalogueQueries, TransformQuestionsThroughRealDefinitions) {
    auto c = make();
    const std::string feet = kWgs84Geogcs + R"(,VDATUM["Height in feet",UNIT["foot",0.3048,AUTHORITY["EPSG","9002"]]])";
    const std::string metres = kWgs84Geogcs + R"(,VDATUM["Height in metres",UNIT["metre",1,AUTHORITY["EPSG","9001"]]])";
    const std::string utm = c->wkt_by_code(32631);
    const std::string ed50 = R"(GEOGCS["ED50",DATUM["European_Datum_1950",SPHEROID["International 1924",6378388,297]],)"
                             R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";
    struct can_row {
        std::string a, b;
        bool by_code;
        bool can;
    };
    const can_row can_rows[] = {
        {kWgs84Geogcs, utm, false, true},
        {kWgs84Geogcs, utm, true, true},  // 4326 and 32631: other horizontal codes
        {ed50, kWgs84Geogcs, false, true},
        {kWgs84Geogcs, kWgs84Geogcs, false, false},  // the same system
        {utm, utm, true, false},
        {"no wkt", kWgs84Geogcs, false, false},  // no transform is set up
    };
    for (const can_row& r : can_rows) {
        SCOPED_TRACE(r.a + " -> " + r.b);
        EXPECT_EQ(c->can_transform(r.a, r.b, r.by_code), r.can);
    }
    struct scale_row {
        std::string a, b;
        double scale;
    };
    // The target's vertical factor over the source's.
    const scale_row scale_rows[] = {
        {feet, metres, 1.0 / 0.3048},
        {metres, feet, 0.3048},
        {feet, utm, 1.0 / 0.3048},
        {kWgs84Geogcs, utm, 1.0},
        {"no wkt", metres, 1.0},  // no transform
    };
    for (const scale_row& r : scale_rows) {
        SCOPED_TRACE(r.a + " -> " + r.b);
        EXPECT_DOUBLE_EQ(c->vertical_scale_between(r.a, r.b), r.scale);
    }
}

TEST_F(CatalogueQueries, WordScores) {
    struct row {
        std::vector<std::string> words;
        std::string name;
        std::int32_t score;
    };
    const row rows[] = {
        {{"utm", "31n"}, "wgs_84_utm_zone_31n", 287},
        {{"31n"}, "wgs 84 / utm zone 31n", 182},
        {{"32n"}, "wgs 84 / utm zone 31n", 0},
        {{""}, "abc", 197},            // the empty word is in every name
        {{"a", "a"}, "a", 300},        // both found in the name, one removed
        {{"utm"}, "UTM", 0},           // case-sensitive
        {{}, "anything", 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(CrsCatalogue::word_score(r.words, r.name), r.score);
    }
}

TEST_F(CatalogueQueries, SearchRanksEntryNames) {
    auto c = make();
    std::size_t all = 0;
    {
        std::vector<const CrsFolder*> pending{c->root()};
        while (!pending.empty()) {
            const CrsFolder* f = pending.back();
            pending.pop_back();
            all += f->entries.size();
            for (const auto& child : f->children) pending.push_back(child.get());
        }
    }
    std::vector<CrsEntry*> results{nullptr};
    struct row {
        std::string query;
        std::size_t count;  // 0 with all: every entry
        std::string first;
        std::int32_t first_score;
    };
    const row rows[] = {
        {"31n", 1, "WGS 84 / UTM zone 31N", 182},
        {"BP_31n", 1, "WGS 84 / UTM zone 31N", 182},  // a known prefix is dropped
        // Lower-cased, blanks as one separator; "zone" is in every UTM name.
        {"ZONE  31N", 120, "WGS 84 / UTM zone 31N", 300 - 14},
        {"unspecified_feet", 1, "BD_Unspecified_Feet", 200 - 3},
        {"xyzzy", 0, "", 0},
        {"", 0, "", 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.query);
        EXPECT_EQ(c->search(r.query, results), static_cast<int>(r.count));
        ASSERT_EQ(results.size(), r.count);
        if (r.count == 0) continue;
        EXPECT_EQ(results[0]->name, r.first);
        EXPECT_EQ(results[0]->score, r.first_score);
    }
    // A leading blank gives an empty word: every name matches, shortest first.
    EXPECT_EQ(c->search(" utm", results), static_cast<int>(all));
    ASSERT_EQ(results.size(), all);
    for (std::size_t i = 1; i < results.size(); ++i) EXPECT_GE(results[i - 1]->score, results[i]->score);
    EXPECT_EQ(results.front()->name.find("UTM") != std::string::npos, true);
    // Equal scores keep the order of the walk: zone 1N before 1S before 2N.
    std::vector<std::string> names;
    for (const CrsEntry* e : results)
        if (e->score == results.front()->score) names.push_back(e->name);
    ASSERT_GE(names.size(), 3U);
    EXPECT_EQ(names[0], "WGS 84 / UTM zone 1N");
    EXPECT_EQ(names[1], "WGS 84 / UTM zone 1S");
    EXPECT_EQ(names[2], "WGS 84 / UTM zone 2N");
}

}  // namespace
}  // namespace Orv::geo2
