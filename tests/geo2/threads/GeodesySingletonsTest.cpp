/*
 * Checks the shared instances of the geodesy library, which are created on first use: how often
 * and in which order their factories run, what a throwing factory leaves behind, and how the
 * dataset path is cleaned and found. The tests that look at creation run their body through
 * expect_in_fresh_process, because an instance once created is returned again by later calls; the
 * body gathers failures in a problems object and returns their text. Most of them install
 * record_creation as the factory hook, which logs into a shared list that creations() reads back.
 * The last two tests call the path function and the factory directly.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/predefined/GeodesySingletons.h"
#include "geo2/wkt/TidalDatumTable.h"
#include "tests/geo2/predefined/FreshProcess.h"
#include "tests/geo2/support/EpsgTestDataset.h"

namespace Orv::geo2 {
namespace {

// What the factories were asked for, in order.
std::mutex created_mutex;
// Guarded by created_mutex: the hook appends from whichever thread runs a factory.
std::vector<std::string> created;
// Throws still due for the accessor named by failing. It drops below zero once they are used up,
// which the > 0 test tolerates.
std::atomic<int> failures_left{0};
// Read by the hook without a lock, so set it before calling the accessor under test.
const char* failing = "";

// Logs the name before it may throw, so a failed creation attempt is counted as well.
void record_creation(const char* accessor) {
    {
        // The inner block releases the lock before the pause and the throw, so other threads can
        // log meanwhile.
        const std::lock_guard lock(created_mutex);
        created.emplace_back(accessor);
    }
    // Widens the window in which a second thread could start a creation.
    if (std::strcmp(accessor, "xml_geoid_list_instance") == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // fetch_sub returns the value before the subtraction: with failures_left at 2, the first two
    // runs see 2 and 1 and throw, the third sees 0 and passes. The name is tested first, so other
    // accessors leave the counter alone.
    if (std::strcmp(accessor, failing) == 0 && failures_left.fetch_sub(1) > 0)
        throw std::runtime_error(std::string("no ") + accessor + " today");
}

// Returns a copy taken under the lock, so callers can compare and print it without holding the
// mutex.
std::vector<std::string> creations() {
    const std::lock_guard lock(created_mutex);
    return created;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += n + " ";
    return out;
}

// Both threads wait on go so that their first calls fall close together, and the pause in the hook
// keeps the creation running while the second call arrives.
TEST(GeodesySingletons, TwoThreadsShareOneGeoidRegistry) {
    test::expect_in_fresh_process([] {
        test::problems p;
        // The hook has to be in place before the first accessor call, or that creation would not
        // be logged.
        detail::set_singleton_factory_hook(record_creation);
        std::atomic<bool> go{false};
        // Each thread writes its own slot and the slots are read after the joins, so plain
        // pointers are enough.
        geoid_model_registry* got[2] = {nullptr, nullptr};
        std::thread threads[2];
        for (int i = 0; i < 2; ++i) {
            threads[i] = std::thread([&go, &got, i] {
                while (!go.load()) std::this_thread::yield();
                got[i] = geoid_model_registry_instance();
            });
        }
        go = true;
        for (std::thread& t : threads) t.join();
        p.check(got[0] != nullptr && got[0] == got[1], "one registry for both threads");
        p.check(geoid_model_registry_instance() == got[0], "the same registry afterwards");
        p.check(creations() == std::vector<std::string>{"xml_geoid_list_instance", "wkt_geoid_list_instance",
                                                        "geoid_model_registry_instance"},
                "each list and the registry created once, lists first: " + joined(creations()));
        p.check(!wkt_geoid_list_instance()->loaded() && !xml_geoid_list_instance()->loaded(),
                "creation reads nothing");
        return p.text();
    });
}

// With all folders cleared the accessor still returns a reader rather than null; callers have to
// ask is_open() before using it.
TEST(GeodesySingletons, WithoutDatasetAnUnopenedReader) {
    test::expect_in_fresh_process([] {
        test::problems p;
        settings::clear_folders();
        epsg_database* first = epsg_database_instance();
        p.check(first != nullptr, "a reader");
        p.check(first != nullptr && !first->is_open(), "unopened");
        p.check(first != nullptr && first->dataset_file().empty(), "no path");
        p.check(epsg_database_instance() == first, "the same reader on the second call");
        p.check(!first->is_open(), "still unopened");
        return p.text();
    });
}

// A factory that throws publishes nothing: the exception reaches the caller and the next call runs
// the factory again. Of the two failures, the direct call uses one and the tidal datum table,
// which needs the reader, uses the other.
TEST(GeodesySingletons, CreationThatThrowsIsRethrownAndRetried) {
    test::expect_in_fresh_process([] {
        test::problems p;
        detail::set_singleton_factory_hook(record_creation);
        failing = "epsg_database_instance";
        failures_left = 2;
        std::string message;
        try {
            epsg_database_instance();
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
        p.check(message == "no epsg_database_instance today", "rethrown: '" + message + "'");
        // A dependent creation fails with it and is retried as well.
        message.clear();
        try {
            tidal_datum_table_instance();
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
        // The message names the reader, not the table: the dependency is created first, and the
        // table's own factory run is not logged for this attempt.
        p.check(message == "no epsg_database_instance today", "dependent rethrown: '" + message + "'");
        epsg_database* database = epsg_database_instance();
        p.check(database != nullptr, "the next call creates it");
        wkt::tidal_datum_table* table = tidal_datum_table_instance();
        p.check(table != nullptr && table->find_by_text("MLLW") != nullptr, "the dependent too");
        // Three runs for the reader, two that threw and one that succeeded, but a single one for
        // the table.
        p.check(creations() == std::vector<std::string>{"epsg_database_instance", "epsg_database_instance",
                                                        "epsg_database_instance", "tidal_datum_table_instance"},
                "factory runs: " + joined(creations()));
        p.check(epsg_database_instance() == database && tidal_datum_table_instance() == table, "published once");
        return p.text();
    });
}

// An instance is logged after those it depends on, so the two geoid lists precede their registry
// and the catalogue comes last.
TEST(GeodesySingletons, CatalogueCreatesItsDependenciesInOrder) {
    test::expect_in_fresh_process([] {
        test::problems p;
        detail::set_singleton_factory_hook(record_creation);
        predefined_catalogue* catalogue = predefined_catalogue_instance();
        p.check(catalogue != nullptr, "a catalogue");
        p.check(creations() ==
                    std::vector<std::string>{"predefined_list_instance", "shift_list_instance",
                                             "shift_model_registry_instance", "xml_geoid_list_instance",
                                             "wkt_geoid_list_instance", "geoid_model_registry_instance",
                                             "epsg_database_instance", "predefined_catalogue_instance"},
                "order: " + joined(creations()));
        p.check(predefined_catalogue_instance() == catalogue, "the same catalogue");
        p.check(!predefined_list_instance()->loaded() && !shift_list_instance()->loaded(), "nothing loaded");
        // The reader already exists, so this adds one entry to the eight above.
        tidal_datum_table_instance();
        p.check(creations().size() == 9 && creations().back() == "tidal_datum_table_instance",
                "the table reuses the reader: " + joined(creations()));
        return p.text();
    });
}

// Backslashes count as slashes, and pairs are then joined in one pass from left to right: three
// slashes become two (a pair and a single), four also become two. A leading double slash gets no
// special treatment.
TEST(GeodesySingletons, DatasetPathSeparators) {
    const std::pair<const char*, const char*> rows[] = {
        {R"(C:\Data\\Setup\EPSGGeodeticDatasetV10.sqlite3)", "C:/Data/Setup/EPSGGeodeticDatasetV10.sqlite3"},
        {R"(\\server\share\setup\x.sqlite3)", "/server/share/setup/x.sqlite3"},
        {"//server/share/x.sqlite3", "/server/share/x.sqlite3"},
        {"/a///b", "/a//b"},
        {"/a////b", "/a//b"},
        {R"(/a\/b)", "/a/b"},
        {"/plain/path.sqlite3", "/plain/path.sqlite3"},
        {"", ""},
    };
    for (const auto& [path, expected] : rows) EXPECT_EQ(normalize_dataset_path(path), expected) << path;
}

// make_epsg_database returns a reader owned by the test, so the shared instance is not involved.
TEST(GeodesySingletons, FactoryFindsTheDatasetAmongTheSetupFolders) {
    const test::fixture_dataset data;
    const std::filesystem::path setup = std::filesystem::path(data.folder.path()) / "setup";
    std::filesystem::create_directories(setup);
    std::filesystem::copy_file(data.path, setup / epsg_dataset_file_name);
    settings::clear_folders();
    // Found through the program scope folder, written with a doubled separator.
    settings::set_scope_folder(settings::program, data.folder.path() + "//");
    settings::set_data_folder(settings::setup, "setup");
    // Look up the file while the folder settings are still in place; the factory below depends on
    // the same settings.
    const std::string found = settings::find_file(epsg_dataset_file_name, settings::setup);
    const std::unique_ptr<epsg_database> database = make_epsg_database();
    // Cleared before the assertions, because a failing ASSERT leaves the test and the folders
    // would stay set for later tests.
    settings::clear_folders();
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(database->dataset_file(), normalize_dataset_path(found));
    EXPECT_EQ(database->dataset_file().find("//"), std::string::npos) << database->dataset_file();
    EXPECT_EQ(std::filesystem::path(database->dataset_file()), setup / epsg_dataset_file_name);
    EXPECT_TRUE(database->is_open());
}

}  // namespace
}  // namespace Orv::geo2
