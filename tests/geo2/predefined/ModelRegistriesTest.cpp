/*
 * Checks the geoid and shift model registries against model lists whose loaders the tests supply,
 * so that a test can count loader runs and choose the records. A geoid registry searches two
 * lists, the one built from ".wkt" files before the one built from the list file; a shift registry
 * has a single list. The tests fix when a list gets loaded, which record wins by code, position,
 * year or rank, and what remains after a clear or a throwing loader. Most geoid tests go through
 * real files in a temporary folder, while the ranking tests build records in memory. The threaded
 * tests run clears, loads and queries against each other.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "geo2/grids/GridSettings.h"
#include "geo2/predefined/ModelRegistries.h"
#include "tests/geo2/epsg/EpsgTestReader.h"

namespace Orv::geo2 {
namespace {

using wkt::geoid_model_info;
using wkt::shift_model_info;

// A file that cannot be opened gives an empty string here, not an error, so a wrong path shows up
// only later, when the text fails to parse.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A ".wkt" description of a geoid model on NAD83 to MSL height.
std::string geoid_description(const std::string& name, int id, const std::string& file) {
    // The EPSG code of the transformation is derived as 9000 + id, while the ORV authority holds
    // the id itself: id 12 is found by id 12 and by transform code 9012.
    return "TRANSFORM[\"" + name + "\",PARAM_MT[\"Geoid_Height_Model\",PARAMETER[\"geoid_model_name\",\"" + name +
           "\"],PARAMETER[\"geoid_model_file\",\"" + file +
           "\"]],GEOGCS[\"NAD83\",AUTHORITY[\"EPSG\",\"4269\"]],VERT_CS[\"MSL height\",AUTHORITY[\"EPSG\",\"5714\"]],"
           "AUTHORITY[\"EPSG\",\"" + std::to_string(9000 + id) + "\"],AUTHORITY[\"ORV\",\"" + std::to_string(id) +
           "\"]]";
}

// Builds one element of the list file. The grid file is always the name plus ".gtx", which the
// look-ups by model file rely on: "Listed" gives "Listed.gtx".
std::string list_entry(int id, const std::string& name) {
    // The id alone picks the element name: 1001 is written as a LevelModel, 21 as a GeoidModel.
    const char* element = id >= 1000 ? "LevelModel" : "GeoidModel";
    return "<" + std::string(element) + " id=\"" + std::to_string(id) + "\"><GeoidName>" + name +
           "</GeoidName><GeoidFile>" + name + ".gtx</GeoidFile><FileDatum>NAD83</FileDatum>"
           "<CalcOption>bilinear</CalcOption></" + element + ">";
}

// The record's display name is expected; null expects no record.
template <typename Ptr>
void expect_found(const Ptr& found, const char* expected, const std::string& context = std::string()) {
    // A null must be handled before the string comparison below, because a std::string cannot be
    // compared with a null pointer.
    if (expected == nullptr) {
        EXPECT_FALSE(found) << context;
    } else {
        // The assertion leaves only this helper, not the calling test, so the remaining rows of a
        // table are still checked. It also guards the dereference on the next line.
        ASSERT_TRUE(found) << expected << " " << context;
        EXPECT_EQ(found->display_name, expected) << context;
    }
}

// Geoid data folders in a temporary tree: ".wkt" files and the list file,
// with loaders that count their runs.
class GeoidRegistryData : public ::testing::Test {
protected:
    // The folder settings are shared by the whole process, so they are emptied before and after
    // each test. The lists are built earlier, with the fixture, but their loaders run no sooner
    // than the first load, when the folder is already set.
    void SetUp() override {
        folder_ = std::filesystem::path(temp_.file("geoid"));
        std::filesystem::create_directories(folder_);
        settings::clear_folders();
        settings::set_data_folder(settings::geoid, folder_.string());
    }
    void TearDown() override { settings::clear_folders(); }

    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before a loader can look for it.
    void write_wkt(const std::string& file, const std::string& text) { std::ofstream(folder_ / file) << text; }
    // Entries are written in the order given, which the tests use to tell file order from id
    // order.
    void write_list(const std::vector<std::pair<int, std::string>>& entries) {
        std::string body = "<?xml version=\"1.0\"?>\n<GEOIDMODELS>\n";
        for (const auto& [id, name] : entries) body += list_entry(id, name) + "\n";
        std::ofstream(folder_ / "GEOIDMODELS.xml") << body << "</GEOIDMODELS>\n";
    }
    // The ".wkt" files of the folder, each read as one description.
    geoid_model_list::list_type read_wkt_files() {
        // Counted on entry, so the counter gives the number of runs started, whatever the run
        // finds.
        ++wkt_runs_;
        geoid_model_list::list_type out;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            // The list file lies in the same folder and must not be read as a description.
            if (entry.path().extension() != ".wkt") continue;
            auto record = std::make_shared<geoid_model_info>();
            // A file that does not read as a model is dropped without an error. The directory
            // order is unspecified, so tests with several ".wkt" files must not depend on the
            // order of the records.
            if (record->read(read_file(entry.path()))) out.push_back(record);
        }
        return out;
    }

    // The declaration order matters: the registry points to both lists and the loaders use the
    // folder and the reader, so each member stands after the ones it needs and is destroyed before
    // them.
    test::temp_folder temp_;
    std::filesystem::path folder_;
    test::test_reader data_;
    // Atomic because the deadlock test runs the loaders on more than one thread.
    std::atomic<int> wkt_runs_{0};
    std::atomic<int> xml_runs_{0};
    geoid_model_list wkt_models_{[this] { return read_wkt_files(); }};
    geoid_model_list xml_models_{[this] {
        ++xml_runs_;
        // The ".wkt" list is passed in so that models it already holds can be left out of the list
        // file's result.
        return load_xml_geoid_models(data_.reader, wkt_models_);
    }};
    // The pointer order sets the search order: ".wkt" models first, then those of the list file.
    geoid_model_registry registry_{&wkt_models_, &xml_models_};
};

std::vector<std::string> names_of(const geoid_model_list::list_type& models) {
    std::vector<std::string> out;
    for (const auto& m : models) out.push_back(m->display_name);
    return out;
}

// The two lists load differently: a query fills the list file's list on demand, but leaves an
// unloaded ".wkt" list alone. Id 30 exists only in a.wkt, so it stays unfound until someone calls
// load.
TEST_F(GeoidRegistryData, FindByIdBeforeLoadSearchesTheListFile) {
    write_wkt("a.wkt", geoid_description("File A", 30, "a.gtx"));
    write_list({{20, "Listed"}});
    const geoid_model_ptr found = registry_.find_by_id(uint128_from_int(20));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->display_name, "Listed");
    // The code comes from the FileDatum text "NAD83" in the list entry, which holds no code
    // itself.
    EXPECT_EQ(found->geographic_crs_code, 4269);
    // The query loads the list file's models, never the ".wkt" ones.
    EXPECT_FALSE(wkt_models_.loaded());
    EXPECT_EQ(wkt_runs_, 0);
    EXPECT_EQ(xml_runs_, 1);
    EXPECT_FALSE(registry_.find_by_id(uint128_from_int(30)));
    // The failed search for id 30 did not run the loader again, since the list was already loaded.
    EXPECT_EQ(xml_runs_, 1);
}

// Id 12 stands in both sources, under different names and files, so the result shows which source
// supplied the record.
TEST_F(GeoidRegistryData, ModelInFileAndListIsListedOnceFromTheFile) {
    write_wkt("twelve.wkt", geoid_description("File Twelve", 12, "f12.gtx"));
    write_list({{12, "Listed Twelve"}, {1001, "Level"}, {21, "Other"}});
    registry_.load();
    EXPECT_FALSE(registry_.empty());
    // "Level" (1001) comes before "Other" (21): the list file's models follow the ".wkt" ones in
    // file order and are not sorted by id.
    EXPECT_EQ(names_of(registry_.all_models()), (std::vector<std::string>{"File Twelve", "Level", "Other"}));
    EXPECT_EQ(registry_.find_by_id(uint128_from_int(12))->model_file, "f12.gtx");
    EXPECT_EQ(registry_.find_by_id(uint128_from_int(12))->display_name, "File Twelve");
    EXPECT_EQ(names_of(registry_.file_models()), (std::vector<std::string>{"File Twelve"}));
}

// The list file supplies one model and the folder no ".wkt" file, so the registry counts as empty
// although all_models returns a record.
TEST_F(GeoidRegistryData, EmptyCountsOnlyTheWktModels) {
    write_list({{12, "Listed Twelve"}});
    registry_.load();
    EXPECT_TRUE(registry_.empty());
    EXPECT_EQ(names_of(registry_.all_models()), (std::vector<std::string>{"Listed Twelve"}));
    // Asked again because listing the models in between must not change the answer.
    EXPECT_TRUE(registry_.empty());
}

// Display names compare exactly, so "listed" finds nothing, whereas model files compare without
// regard to case, so "SHARED.GTX" finds "Shared.gtx".
TEST_F(GeoidRegistryData, LookUpsSearchBothListsWktFirst) {
    write_wkt("twelve.wkt", geoid_description("Twelve", 12, "Shared.gtx"));
    // The name "Shared" gives the file "Shared.gtx", the same file as the ".wkt" model. The ids
    // differ (22 and 12), so the entry is no duplicate by id and both compete in the search by
    // file.
    write_list({{22, "Shared"}, {23, "Listed"}});
    registry_.load();
    struct row {
        geoid_model_ptr found;
        const char* expected;  // display name; null for none
    };
    // The look-ups run while the table is built, so the registry has to be loaded by now.
    const row rows[] = {
        {registry_.find_by_display_name("Listed"), "Listed"},
        {registry_.find_by_display_name("listed"), nullptr},
        {registry_.find_by_transform_code(9012), "Twelve"},
        {registry_.find_by_transform_code(1), nullptr},
        // Both lists hold this file; the ".wkt" model comes first.
        {registry_.find_by_model_file("SHARED.GTX"), "Twelve"},
        {registry_.find_by_model_file("listed.gtx"), "Listed"},
        {registry_.find_by_id(uint128_from_int(99)), nullptr},
    };
    for (const row& r : rows) expect_found(r.found, r.expected);
    EXPECT_EQ(registry_.model_file_of(uint128_from_int(23)), "Listed.gtx");
    // An unknown id gives an empty file name instead of an error.
    EXPECT_EQ(registry_.model_file_of(uint128_from_int(99)), "");
}

// Records are handed out as shared pointers, so a caller's copy keeps its record alive and
// unchanged while the list is emptied and filled again.
TEST_F(GeoidRegistryData, RecordsOutliveClearAndLoad) {
    write_wkt("twelve.wkt", geoid_description("Twelve", 12, "f12.gtx"));
    registry_.load();
    const geoid_model_ptr before = registry_.find_by_id(uint128_from_int(12));
    ASSERT_TRUE(before);
    registry_.clear();
    EXPECT_FALSE(wkt_models_.loaded());
    EXPECT_FALSE(xml_models_.loaded());
    registry_.load();
    const geoid_model_ptr after = registry_.find_by_id(uint128_from_int(12));
    EXPECT_EQ(wkt_runs_, 2);
    // The old record is still held here, so its address cannot have been reused: differing
    // pointers prove that the reload built a new record.
    EXPECT_NE(before, after);
    EXPECT_EQ(before->display_name, "Twelve");
    EXPECT_EQ(before->model_file, "f12.gtx");
}

TEST_F(GeoidRegistryData, ThrowingLoaderIsRunAgain) {
    int runs = 0;
    geoid_model_list failing([&runs]() -> geoid_model_list::list_type {
        // Only the exception's type is tested, so a default error code is enough. The counter goes
        // up before the throw and therefore counts the failed run too.
        if (++runs == 1) throw std::filesystem::filesystem_error("unreadable", std::error_code());
        auto record = std::make_shared<geoid_model_info>();
        record->display_name = "second";
        return {record};
    });
    // The failing list takes the second place, that of the list file, because only that list is
    // loaded by a query.
    geoid_model_registry registry(&wkt_models_, &failing);
    // The list file's list loads from a query, so the query sees the error.
    EXPECT_THROW(registry.find_by_display_name("second"), std::filesystem::filesystem_error);
    // A loader that throws must leave its list unloaded. Were it marked as loaded, the next query
    // would search an empty list and the error would become permanent.
    EXPECT_FALSE(failing.loaded());
    ASSERT_TRUE(registry.find_by_display_name("second"));
    EXPECT_EQ(runs, 2);
    // The third query finds the list loaded, so the count stays at 2.
    registry.find_by_display_name("second");
    EXPECT_EQ(runs, 2);
}

// Records held in memory, for the ranking and position rules.
geoid_model_ptr geoid_record(const std::string& name, int vertical_crs, int year, const std::string& area) {
    auto m = std::make_shared<geoid_model_info>();
    m->display_name = name;
    m->vertical_crs_code = vertical_crs;
    m->reference_year = year;
    m->area_name = area;
    return m;
}

// Years compare as signed numbers: as an unsigned value, the -1 of an unknown year would beat
// 2015. On equal years the earlier record stays, and ".wkt" records come before those of the list
// file.
TEST(GeoidRegistryBest, ReferenceYearsRankSignedFirstOfEqualsKept) {
    test::test_reader data;
    struct row {
        std::vector<int> wkt_years;
        std::vector<int> xml_years;
        const char* best;  // "w0", "x1", ...; null for none
    };
    const row rows[] = {
        {{2008, 2015}, {}, "w1"},
        {{2015, 2008}, {}, "w0"},
        {{2015}, {2015}, "w0"},
        {{2008}, {2015}, "x0"},
        // Unknown year: below every real year, also listed first.
        {{-1, 2008}, {}, "w1"},
        {{2008, 2015}, {-1}, "w1"},
        {{-1}, {-1}, "w0"},
        {{}, {}, nullptr},
    };
    for (const row& r : rows) {
        geoid_model_list::list_type wkt_list, xml_list;
        for (std::size_t i = 0; i < r.wkt_years.size(); ++i)
            wkt_list.push_back(geoid_record("w" + std::to_string(i), 5714, r.wkt_years[i], "World"));
        for (std::size_t i = 0; i < r.xml_years.size(); ++i)
            xml_list.push_back(geoid_record("x" + std::to_string(i), 5714, r.xml_years[i], "World"));
        // A model of another vertical CRS never competes.
        wkt_list.push_back(geoid_record("other", 5703, 2100, "World"));
        // The loader holds its own copy of the list, so it can return the same records on every
        // run.
        geoid_model_list wkt_models([wkt_list] { return wkt_list; });
        geoid_model_list xml_models([xml_list] { return xml_list; });
        geoid_model_registry registry(&wkt_models, &xml_models);
        registry.load();
        // The second pair lacks its latitude, which drops the position test. The areas are all
        // "World", so both pairs must give the same model.
        for (const auto& [lon, lat] : {std::pair{10.0, 50.0}, std::pair{10.0, no_position}}) {
            expect_found(registry.best_for_vertical_crs(data.reader, 5714, lon, lat), r.best);
        }
    }
}

// The area is tested before the year counts. At (10, 50) "nowhere" has the latest year, 2020, but
// its area is unknown and contains no position, so "europe" with 2015 wins. Without a full
// position the area is not tested, and 2020 wins.
TEST(GeoidRegistryBest, PositionDecidesAmongTheCodeMatches) {
    test::test_reader data;
    const geoid_model_list::list_type models{
        geoid_record("europe", 5714, 2015, "Europe - EVRF2007"),
        geoid_record("america", 5714, 2012, "North America - NAD83"),
        geoid_record("nowhere", 5714, 2020, "Atlantis"),
    };
    geoid_model_list wkt_models([models] { return models; });
    geoid_model_list xml_models([] { return geoid_model_list::list_type{}; });
    geoid_model_registry registry(&wkt_models, &xml_models);
    registry.load();
    const struct {
        double lon, lat;
        const char* best;
    } rows[] = {
        {10.0, 50.0, "europe"},
        {-100.0, 45.0, "america"},
        {170.0, 60.0, "america"},   // the NAD83 extent runs across 180
        {0.0, -60.0, nullptr},
        {no_position, 50.0, "nowhere"},  // no position: only the codes decide
        {10.0, no_position, "nowhere"},
    };
    for (const auto& r : rows)
        expect_found(registry.best_for_vertical_crs(data.reader, 5714, r.lon, r.lat), r.best,
                     std::to_string(r.lon) + " " + std::to_string(r.lat));
}

// Longitudes are taken modulo 360: 190 is tested as -170 and 370 as 10. An unknown or empty area
// name contains no position, but as soon as one coordinate is missing the answer is true, even for
// an unknown area.
TEST(ModelPosition, AreaContains) {
    test::test_reader data;
    const struct {
        const char* area;
        double lon, lat;
        bool inside;
    } rows[] = {
        {"North America - NAD83", 170.0, 60.0, true},
        {"North America - NAD83", -170.0, 60.0, true},
        {"North America - NAD83", -100.0, 45.0, true},
        {"North America - NAD83", 0.0, 45.0, false},
        {"North America - NAD83", 190.0, 60.0, true},
        {"Europe - EVRF2007", 370.0, 50.0, true},
        {"Europe - EVRF2007", 10.0, 80.0, false},
        {"Atlantis", 0.0, 0.0, false},
        {"", 0.0, 0.0, false},
        {"Atlantis", no_position, 0.0, true},
        {"Atlantis", 0.0, no_position, true},
    };
    for (const auto& r : rows)
        EXPECT_EQ(model_area_contains(data.reader, r.area, r.lon, r.lat), r.inside)
            << r.area << " " << r.lon << " " << r.lat;
}

shift_model_ptr shift_record(const std::string& name, int source, int target, int projected, int second,
                             const std::string& area, int rank = 0) {
    auto m = std::make_shared<shift_model_info>();
    m->display_name = name;
    m->source_crs_code = source;
    m->target_crs_code = target;
    m->projected_crs_code = projected;
    m->second_projected_crs_code = second;
    m->area_name = area;
    // The field reserved_int carries the rank that the best-record queries compare; a higher one
    // wins.
    m->reserved_int = rank;
    m->grid_file = name + ".gsb";
    return m;
}

// Unlike the geoid registry, whose queries may load the list file, this registry answers from
// whatever is loaded and leaves loading to the caller.
TEST(ShiftRegistry, QueriesNeverLoadAndBestRecords) {
    test::test_reader data;
    int runs = 0;
    shift_model_list models([&runs] {
        ++runs;
        // This record matches the same CRS pair as "pair", with rank -1 against 0 there and 3 for
        // "later". It alone gets an ORV id and a transform code, for the look-ups further down.
        auto ranked = shift_record("ranked", 4258, 4326, 0, 0, "World", -1);
        ranked->orv_id = uint128_from_int(5);
        ranked->transform_code = 1149;
        return shift_model_list::list_type{
            shift_record("pair", 4258, 4326, 0, 0, "Europe - EVRF2007"),
            ranked,
            shift_record("projected", 4258, 4269, 25832, 0, "World"),
            shift_record("second", 4258, 4269, 0, 25832, "World"),
            shift_record("later", 4326, 4258, 0, 0, "World", 3),
        };
    });
    shift_model_registry registry(&models);
    EXPECT_TRUE(registry.empty());
    EXPECT_FALSE(registry.find_by_display_name("pair"));
    EXPECT_FALSE(registry.best_for_crs_pair(data.reader, 4326, 4258, no_position, no_position));
    // All the queries so far found nothing and did not start the loader.
    EXPECT_EQ(runs, 0);
    registry.load();
    // A second load of a loaded list does nothing, so the count below stays at 1.
    registry.load();
    EXPECT_EQ(runs, 1);

    // For the pair 4258 and 4326 the ranks are 0, -1 and 3, so "later" wins in either query
    // direction. For 25832 both "projected" and "second" hold the code with rank 0, and the
    // earlier one stays.
    const struct {
        shift_model_ptr found;
        const char* expected;
    } rows[] = {
        // (4326, 4258) matches (4258, 4326); the first of equal ranks stays, a
        // negative rank loses, a higher one wins.
        {registry.best_for_crs_pair(data.reader, 4326, 4258, 10.0, 50.0), "later"},
        {registry.best_for_crs_pair(data.reader, 4258, 4326, 10.0, no_position), "later"},
        {registry.best_for_crs_pair(data.reader, 4258, 4269, 10.0, 50.0), "projected"},
        {registry.best_for_crs_pair(data.reader, 4258, 4230, 10.0, 50.0), nullptr},
        {registry.best_for_crs(data.reader, 25832, 10.0, 50.0), "projected"},
        {registry.best_for_crs(data.reader, 25833, 10.0, 50.0), nullptr},
        {registry.find_by_id(uint128_from_int(5)), "ranked"},
        {registry.find_by_transform_code(1149), "ranked"},
        {registry.find_by_display_name("Pair"), nullptr},
        {registry.find_by_grid_file("SECOND.GSB"), "second"},
    };
    for (const auto& r : rows) expect_found(r.found, r.expected);
    EXPECT_EQ(registry.grid_file_of(uint128_from_int(5)), "ranked.gsb");
    EXPECT_EQ(registry.grid_file_of(uint128_from_int(6)), "");
    EXPECT_EQ(registry.all_models().size(), 5u);

    // Ranks equal: the first match stays.
    shift_model_list same([] {
        return shift_model_list::list_type{shift_record("one", 4258, 4326, 0, 0, "World"),
                                           shift_record("two", 4326, 4258, 0, 0, "World")};
    });
    shift_model_registry equal(&same);
    equal.load();
    // The query runs from 4326 to 4258, exactly as "two" is stored, yet "one" wins: a match in the
    // stored direction gets no preference over a reversed one.
    EXPECT_EQ(equal.best_for_crs_pair(data.reader, 4326, 4258, 10.0, 50.0)->display_name, "one");
}

TEST(ShiftRegistry, ThrowingLoaderRunsAgainOnTheNextLoad) {
    int runs = 0;
    shift_model_list models([&runs]() -> shift_model_list::list_type {
        if (++runs == 1) throw std::runtime_error("folder unreadable");
        return {shift_record("grid", 4258, 4326, 0, 0, "World")};
    });
    shift_model_registry registry(&models);
    // Here the error comes out of load itself, since queries of this registry do not load.
    EXPECT_THROW(registry.load(), std::runtime_error);
    EXPECT_FALSE(models.loaded());
    EXPECT_TRUE(registry.empty());
    registry.load();
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(models.loaded());
    EXPECT_TRUE(registry.find_by_display_name("grid"));
}

// Concurrency: under ThreadSanitizer these show the locking sound.
TEST(ModelRegistriesThreads, QueriesWhileOthersClearAndLoad) {
    // One reader serves all the querying threads, so the test covers its shared use as well as the
    // registry's.
    test::test_reader data;
    std::atomic<int> wkt_runs{0};
    std::atomic<int> xml_runs{0};
    std::atomic<int> clears{0};
    geoid_model_list wkt_models([&wkt_runs] {
        ++wkt_runs;
        return geoid_model_list::list_type{geoid_record("w", 5714, 2015, "World")};
    });
    geoid_model_list xml_models([&xml_runs] {
        ++xml_runs;
        return geoid_model_list::list_type{geoid_record("x", 5714, 2020, "Europe - EVRF2007")};
    });
    geoid_model_registry registry(&wkt_models, &xml_models);

    // Many first loads at once: the loader runs once.
    {
        std::vector<std::thread> loaders;
        // Eight threads may all find the list unloaded. Those that had to wait must check again
        // before running the loader, or the count would exceed 1.
        for (int i = 0; i < 8; ++i) loaders.emplace_back([&registry] { registry.load(); });
        for (auto& t : loaders) t.join();
        EXPECT_EQ(wkt_runs, 1);
    }

    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i)
        threads.emplace_back([&, i] {
            while (!stop) {
                // Each thread iterates over its own list of shared pointers, so a clear on another
                // thread cannot pull the records away.
                const auto all = registry.all_models();
                for (const auto& m : all)
                    if (m->display_name != "w" && m->display_name != "x") ++bad;
                // Between a clear and the next load a query may find nothing. That is allowed, so
                // only a wrong record counts as bad.
                if (auto found = registry.find_by_display_name("x"); found && found->display_name != "x") ++bad;
                if (i % 2 == 0) {
                    const geoid_model_ptr best = registry.best_for_vertical_crs(data.reader, 5714, 10.0, 50.0);
                    if (best && best->display_name != "w" && best->display_name != "x") ++bad;
                } else {
                    // The result is not used: the call is here to run the path without a position
                    // against the clears.
                    registry.best_for_vertical_crs(data.reader, 5714, no_position, no_position);
                }
            }
        });
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&] {
            for (int n = 0; n < 200; ++n) {
                registry.clear();
                ++clears;
                registry.load();
            }
        });
    // Threads 0 to 5 query until they are stopped, and the ones from 6 on clear and load a fixed
    // number of times. The latter must be joined first: a querying thread joined before stop is
    // set would never end.
    for (std::size_t i = 6; i < threads.size(); ++i) threads[i].join();
    stop = true;
    for (std::size_t i = 0; i < 6; ++i) threads[i].join();
    EXPECT_EQ(bad, 0);
    // A load runs the loader only on an unloaded list, and only a clear
    // unloads it.
    EXPECT_LE(wkt_runs, clears + 1);
    // Two threads with 200 clears each give 400 clears, hence at most 401 runs with the first
    // load. Fewer are possible when both threads clear before either loads.
    EXPECT_LE(xml_runs, clears + 1);
    // Every clear is followed by a load on the same thread, so at least one run comes after the
    // initial one.
    EXPECT_GE(wkt_runs, 2);
}

// Ids 2 to 11 stand in both sources, 12 and 13 only in the list file. The search for 13 therefore
// succeeds whatever state the ".wkt" list is in.
TEST_F(GeoidRegistryData, NestedSharedLockWithConcurrentLoadDoesNotDeadlock) {
    for (int id = 2; id < 12; ++id) write_wkt("m" + std::to_string(id) + ".wkt", geoid_description("F", id, "f.gtx"));
    std::vector<std::pair<int, std::string>> entries;
    for (int id = 2; id < 14; ++id) entries.emplace_back(id, "L" + std::to_string(id));
    write_list(entries);

    // The work runs as a task so that the test thread can watch it with a time limit.
    auto run = std::async(std::launch::async, [this] {
        std::thread reloader([this] {
            for (int n = 0; n < 10; ++n) {
                wkt_models_.clear();
                wkt_models_.load();
            }
        });
        for (int n = 0; n < 10; ++n) {
            // Emptying the list makes the next query run its loader again, which gives one run per
            // pass and 10 in all.
            xml_models_.clear();
            // Loads the list file's models: their skip predicate searches
            // the ".wkt" list under its shared lock while it reloads.
            registry_.find_by_id(uint128_from_int(13));
        }
        reloader.join();
    });
    if (run.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
        ADD_FAILURE() << "the registry locks deadlocked";
        // The future returned by std::async waits for its task when it is destroyed, so leaving
        // the test would hang on the deadlocked threads. Ending the process is the way to report
        // the failure.
        std::abort();
    }
    // Passes on an exception thrown inside the task, which would otherwise go unnoticed.
    run.get();
    EXPECT_EQ(xml_runs_, 10);
    EXPECT_TRUE(registry_.find_by_id(uint128_from_int(13)));
}

}  // namespace
}  // namespace Orv::geo2
