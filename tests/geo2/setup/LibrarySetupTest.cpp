// Set-up and shut-down of the library, each test in a process of its own with
// the known folders, the current directory and the registry pointed at
// temporary folders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstdint>
#include <string>

#include "geo2/grids/GeoError.h"
#include "geo2/grids/GridLoader.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/grids/TinLoader.h"
#include "geo2/grids/VerticalModels.h"
#include "geo2/predefined/GeodesySingletons.h"
#include "geo2/setup/LibrarySetup.h"
#include "platform/registry/Registry.h"
#include "tests/geo2/predefined/FreshProcess.h"
#include "tests/geo2/support/EpsgTestDataset.h"
#include "tests/platform/registry/RegistryTestStore.h"

namespace Orv::geo2 {
namespace {

namespace fs = std::filesystem;
namespace reg = Orv::Platform;

// Missing parent folders are made first, as the stream would not create them. The stream is a
// temporary that closes at the end of the statement, so the text is on disk before the next call
// reads it. An earlier file of the same name is replaced, which the tests use to change a file
// between two set-ups.
void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// The body goes directly below the root element, so a test passes only the elements it is about,
// such as a grid_mask_value.
std::string settings_document(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<geo_settings version=\"1.0\" date=\"2024-01-01\">\n" + body +
           "\n</geo_settings>\n";
}

// A shift model definition named after its ORV code.
std::string shift_model(int code) {
    // The code appears in the name, the grid file and the authority: 41 gives "S41", "s41.gsb" and
    // ORV 41. Different codes therefore give models that differ in all three. The tests write only
    // the definition, not the .gsb file it names.
    const std::string n = std::to_string(code);
    return R"(TRANSFORM["S)" + n +
           R"(",GEOGCS["NAD27",AUTHORITY["EPSG","4267"]],GEOGCS["NAD83",AUTHORITY["EPSG","4269"]],)"
           R"(PARAM_MT["NTv2",PARAMETER["latitude_and_longitude_difference_file","s)" +
           n + R"(.gsb"]],AUTHORITY["ORV",")" + n + "\"]]";
}

// Built like the shift model: 3 gives the name "G3", the file "g3.gtx" and the authority ORV 3.
std::string geoid_model(int code) {
    const std::string n = std::to_string(code);
    return R"(TRANSFORM["G)" + n + R"(",PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_name","G)" + n +
           R"("],PARAMETER["geoid_model_file","g)" + n +
           R"(.gtx"]],GEOGCS["NAD83",AUTHORITY["EPSG","4269"]],)"
           R"(VERT_CS["MSL height",AUTHORITY["EPSG","5714"]],AUTHORITY["ORV",")" + n + "\"]]";
}

// The machine of one child process: the three known folders below a
// temporary root, the current directory in root/program, and a registry
// store of its own. Lives inside the child only.
class machine {
public:
    // The environment variables and the current directory belong to the whole process, so a
    // machine must be made inside the child and before the first library call that looks at the
    // folders. Only these four folders are created; the project and support folders of the tests
    // exist as registry text alone.
    machine() : base_(root_.path()) {
        fs::create_directories(base_ / "program");
        fs::create_directories(base_ / "public");
        fs::create_directories(base_ / "common");
        fs::create_directories(base_ / "local");
        ::setenv("ORV_COMMON_DOCUMENTS", (base_ / "public").c_str(), 1);
        ::setenv("ORV_COMMON_PROGRAM_FILES", (base_ / "common").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (base_ / "local").c_str(), 1);
        // The program folder is read from the current directory, so this line is what makes it
        // root/program.
        fs::current_path(base_ / "program");
    }
    // A machine owns its temporary folder and its registry store, so it must stay the single owner
    // of both.
    machine(const machine&) = delete;
    machine& operator=(const machine&) = delete;

    const fs::path& base() const { return base_; }
    // The text is joined as it stands: a closing slash in the argument stays, and a backslash
    // remains an ordinary character. Tests rely on both when they compare folder names literally.
    std::string dir(const std::string& below) const { return (base_ / below).string(); }
    // Where set-up looks for the settings file.
    fs::path settings_file() const { return base_ / "common" / "ORV" / "GeodeticResources" / "settings.xml"; }

    // Const because it changes the registry store and not the machine. A failed CreateKey leaves
    // the value unset, which then shows up in the folder checks of the test.
    void set_value(const std::string& name, const std::string& text) const {
        reg::RegistryKey key;
        if (reg::RegistryKey::CurrentUser().CreateKey("Software\\ORV", reg::KEY_READ | reg::KEY_WRITE, key) !=
            reg::ERROR_SUCCESS)
            return;
        // The size counts the closing null as well: "D:\Support" has 10 characters and is stored
        // with 11 bytes.
        key.SetValue(name, reg::REG_SZ, text.c_str(), static_cast<std::uint32_t>(text.size() + 1));
    }

private:
    // Must stay declared before base_, whose initialiser calls root_.path(). Members are destroyed
    // in reverse order, so the registry store goes before the folder does.
    test::temp_folder root_;
    fs::path base_;
    OrvTest::RegistryTestStore store_;
};

// The record from the known folders, the current directory and the registry,
// without a settings file: the scope folders and data folders come from it.
TEST(LibrarySetup, WithoutASettingsFileTheResourceFoldersAreTheScopes) {
    test::expect_in_fresh_process([] {
        // The checks record into p, and the text returned at the end carries their outcome out of
        // the child process.
        test::problems p;
        const machine m;
        // This value names a file, of which only the folder counts: ".../Settings/A.cfg" gives
        // ".../Settings". The support value in the next line is a folder already.
        m.set_value("ProjectSettingsFile 9", m.dir("Proj/A/Settings/A.cfg"));
        m.set_value("ProjectSupportFolder 9", m.dir("support"));

        // The record is not uniform about closing slashes: the public, settings, fallback and
        // appdata folders carry one, the program, project and support folders do not. The scope
        // folders checked further down all end in a slash.
        const resource_folders f = make_resource_folders();
        p.check(f.public_folder == m.dir("public") + "/ORV/Shared/Geo/", "public folder " + f.public_folder);
        p.check(f.settings_folder == m.dir("common") + "/ORV/GeodeticResources/", "settings " + f.settings_folder);
        p.check(f.fallback_folder == m.dir("common") + "/ORV/Geo/", "fallback folder " + f.fallback_folder);
        p.check(f.program_folder == m.dir("program"), "program folder " + f.program_folder);
        p.check(f.project_folder == m.dir("Proj/A/Settings"), "project folder " + f.project_folder);
        p.check(f.support_folder == m.dir("support"), "support folder " + f.support_folder);
        p.check(f.appdata_folder == m.dir("local") + "/ORV/", "appdata folder " + f.appdata_folder);

        initialize();
        p.check(is_initialised(), "set up");
        const struct {
            std::int32_t scope;
            std::string folder;
        } scopes[] = {{settings::project, m.dir("Proj/A/Settings/")},
                      {settings::support, m.dir("support/")},
                      {settings::public_scope, m.dir("public") + "/ORV/Shared/Geo/"},
                      {settings::settings_scope, m.dir("common") + "/ORV/GeodeticResources/"},
                      {settings::fallback, m.dir("common") + "/ORV/Geo/"},
                      {settings::program, m.dir("program/")},
                      {settings::appdata, m.dir("local") + "/ORV/"}};
        // The same seven folders as in the record, now as scopes. The program, project and support
        // folders have gained their closing slash on the way.
        for (const auto& s : scopes)
            p.check(settings::scope_folder(s.scope) == s.folder,
                    "scope " + std::to_string(s.scope) + ": " + settings::scope_folder(s.scope));
        // The names of the data folders also end in a slash, so scope folder, data folder and file
        // name can be joined without a separator.
        p.check(settings::data_folder(settings::geoid) == "Geoid/" && settings::data_folder(settings::shift) == "Shift/" &&
                    settings::data_folder(settings::nadcon) == "NadCon/" &&
                    settings::data_folder(settings::setup) == "Setup/",
                "the four data folders");
        // A variable that is not defined comes back as it was written, neither emptied nor
        // refused.
        p.check(settings::resolve_variables("$PUBLIC_PATH$") == "$PUBLIC_PATH$",
                "no path variable without a settings file");
        p.check(grid_loader_registry::find_model_loader(kgf::format_name) != nullptr, "the kgf reader registered");

        // Set up already: a second call looks at the folders and changes nothing.
        m.set_value("ProjectSupportFolder 9", m.dir("other"));
        // Two traces are laid for the second initialize(): a new registry value it must not pick
        // up, and a scope folder set by hand that it must not overwrite.
        settings::set_scope_folder(settings::public_scope, m.dir("moved"));
        initialize();
        p.check(settings::scope_folder(settings::support) == m.dir("support/"), "the support scope kept");
        p.check(settings::scope_folder(settings::public_scope) == m.dir("moved/"), "the public scope kept");

        // A project change reaches the two project scopes only.
        m.set_value("ProjectSettingsFile 9", m.dir("Proj/B/b.cfg"));
        // Reads the registry again, so the support folder "other", stored earlier but passed over
        // by the second initialize(), takes effect together with the new project. The hand-set
        // public folder shows that the reload does not rebuild the whole list.
        reload_resource_folders();
        p.check(settings::scope_folder(settings::support) == m.dir("other/"), "support scope reloaded");
        p.check(settings::scope_folder(settings::project) == m.dir("Proj/B/"), "project scope reloaded");
        p.check(settings::scope_folder(settings::public_scope) == m.dir("moved/"), "other scopes untouched");
        shutdown();
        p.check(!is_initialised(), "shut down");
        return p.text();
    });
}

// A settings file in the settings folder: its lists alone give the scope
// folders, the record serves through the path variables.
TEST(LibrarySetup, ASettingsFileTakesTheRecordAsPathVariables) {
    test::expect_in_fresh_process([] {
        test::problems p;
        const machine m;
        m.set_value("ProjectSettingsFile 9", m.dir("Proj/A/Settings/A.cfg"));
        m.set_value("ProjectSupportFolder 9", m.dir("support"));
        // The file sets a grid value and no folders, so a scope folder found after set-up could
        // only have come from the record.
        write(m.settings_file(), settings_document("<grid_mask_value>5</grid_mask_value>"));

        initialize();
        p.check(is_initialised(), "set up");
        // Walks the scopes as consecutive numbers from project to appdata. A scope added outside
        // that range would not be checked here.
        for (std::int32_t scope = settings::project; scope <= settings::appdata; ++scope)
            p.check(settings::scope_folder(scope).empty(), "scope " + std::to_string(scope) + " empty");
        p.check(settings::data_folder(settings::geoid).empty(), "no built-in data folders");
        // An exact comparison is right here, as 5 has an exact floating-point value.
        p.check(grid_mask_value == 5.0, "the grid values read");
        const struct {
            const char* name;
            std::string value;
        } variables[] = {{"$PROJECT_PATH$", m.dir("Proj/A/Settings/")},
                         {"$SUPPORT_PATH$", m.dir("support/")},
                         {"$PUBLIC_PATH$", m.dir("public") + "/ORV/Shared/Geo/"},
                         {"$SETTINGS_PATH$", m.dir("common") + "/ORV/GeodeticResources/"},
                         {"$FALLBACK_PATH$", m.dir("common") + "/ORV/Geo/"},
                         {"$PROGRAM_PATH$", m.dir("program/")},
                         {"$APPDATA_PATH$", m.dir("local") + "/ORV/"}};
        // The variables hold the folders with their closing slash, the same texts the scopes
        // receive when there is no settings file.
        for (const auto& v : variables)
            p.check(settings::resolve_variables(v.name) == v.value,
                    std::string(v.name) + ": " + settings::resolve_variables(v.name));

        // Only the scope folders follow a project change.
        m.set_value("ProjectSupportFolder 9", m.dir("new\\support"));
        // The reload fills the support scope although the settings file had left it empty. The
        // $SUPPORT_PATH$ variable keeps the folder it was given by initialize(), so the two differ
        // from here on.
        reload_resource_folders();
        p.check(settings::scope_folder(settings::support) == m.dir("new/support/"),
                "support scope " + settings::scope_folder(settings::support));
        p.check(settings::resolve_variables("$SUPPORT_PATH$") == m.dir("support/"), "the support variable kept");

        // After shut-down a new set-up finds "settings.xml" in the folder again.
        shutdown();
        // The value changes from 5 to 7 so that a number left over from the first set-up cannot
        // pass for a fresh read.
        write(m.settings_file(), settings_document("<grid_mask_value>7</grid_mask_value>"));
        initialize();
        p.check(grid_mask_value == 7.0, "the settings file read again");
        // An empty program scope shows that the second set-up went by the settings file too, and
        // not by the record.
        p.check(settings::scope_folder(settings::program).empty(), "no fall-back to the record's folders");
        shutdown();
        return p.text();
    });
}

// The registry's two values: missing key, missing value, a path without a
// folder, a value longer than the other platform's 260-character buffer.
TEST(LibrarySetup, ProjectFoldersFromTheRegistry) {
    test::expect_in_fresh_process([] {
        test::problems p;
        const machine m;
        // The first of the pair is the folder of the project's settings file, the second the
        // support folder. No value has been set yet, so the key itself is missing.
        auto folders = read_project_folders();
        p.check(folders.first.empty() && folders.second.empty(), "no key: both empty");

        // With one value present and the other missing, each half of the pair is read by itself.
        // The support folder comes back with its backslash unchanged.
        m.set_value("ProjectSupportFolder 9", "D:\\Support");
        folders = read_project_folders();
        p.check(folders.first.empty() && folders.second == "D:\\Support", "the support folder as stored");

        // 1 + 300 + 7 characters make 308, and the settings file value adds "/s.cfg" for 314, so
        // both values are longer than 260.
        const std::string longer = "/" + std::string(300, 'x') + "/folder";
        m.set_value("ProjectSettingsFile 9", longer + "/s.cfg");
        m.set_value("ProjectSupportFolder 9", longer);
        folders = read_project_folders();
        p.check(folders.first == longer && folders.second == longer, "long values read whole");

        // The folder ends at the last separator, here a backslash; the values above used a slash.
        // The separator itself is dropped from the result.
        m.set_value("ProjectSettingsFile 9", "D:\\Proj\\A\\Settings\\A.cfg");
        p.check(read_project_folders().first == "D:\\Proj\\A\\Settings", "either separator ends the folder");
        // Without a separator there is nothing to cut at, and the result is empty rather than the
        // file name.
        m.set_value("ProjectSettingsFile 9", "A.cfg");
        p.check(read_project_folders().first.empty(), "a bare file name has no folder");
        return p.text();
    });
}

// Shut-down without set-up releases the geoid prototypes and the loader
// registry, and leaves the catalogues and the settings alone.
TEST(LibrarySetup, ShutdownWithoutSetUpReleasesTheCachesOnly) {
    test::expect_in_fresh_process([] {
        test::problems p;
        const machine m;
        write(m.base() / "program" / "Shift" / "s.wkt", shift_model(41));
        // No initialize() runs in this test, so the two folder settings are made by hand. They
        // must come before load(), which finds s.wkt through them in program/Shift.
        settings::set_scope_folder(settings::program, m.dir("program"));
        settings::set_data_folder(settings::shift, "Shift");
        shift_model_registry_instance()->load();
        geoid_cache::clear();
        // "probe" is a name that only this test registers. If it is gone after shutdown(), the
        // loader registry was really released and not just kept.
        grid_loader_registry::add_model_loader("probe", kgf::kgf_loader());

        shutdown();
        // Asking for a prototype after the release is allowed: the cache fills itself again on
        // demand.
        p.check(geoid_cache::find("bilinear") != nullptr, "the geoid prototypes made anew");
        p.check(grid_loader_registry::find_model_loader("probe") == nullptr, "the loader registry made anew");
        // The one model is s.wkt from the load() above. It stays because shutdown() without a
        // set-up does not touch the catalogues, unlike the shutdown() of the next test.
        p.check(shift_model_registry_instance()->all_models().size() == 1, "the shift models kept");
        p.check(settings::scope_folder(settings::program) == m.dir("program/"), "the settings kept");
        p.check(!is_initialised(), "still not set up");
        return p.text();
    });
}

// The catalogues below the program folder: set-up loads the three, the
// catalogue reload takes the two model registries and not the predefined
// definitions, shut-down empties them all.
TEST(LibrarySetup, InitializeLoadsTheCataloguesAndShutdownEmptiesThem) {
    test::expect_in_fresh_process([] {
        test::problems p;
        const machine m;
        const fs::path program = m.base() / "program";
        write(program / "Geoid" / "g.wkt", geoid_model(3));
        // This model comes from the list file and not from a .wkt file, so it is missing from
        // file_models() and counted by all_models() only.
        write(program / "Geoid" / "GEOIDMODELS.xml",
              "<?xml version=\"1.0\"?>\n<GEOIDMODELS>\n<GeoidModel id=\"12\"><GeoidName>L</GeoidName>"
              "<GeoidFile>l.gtx</GeoidFile><FileDatum>NAD83</FileDatum><CalcOption>bilinear</CalcOption>"
              "</GeoidModel>\n</GEOIDMODELS>\n");
        write(program / "Shift" / "s.wkt", shift_model(41));
        // One definition per line, with the code in the first field and the name in the fifth: 5
        // is "Five", 6 is "Six". The last two fields of the first line are 41 and 3, the codes
        // given to the shift and geoid models above.
        write(program / "Setup" / "predefined_info.wkt", "5|4326|0|0|Five|w|41|3\n6|4326|0|0|Six|w|0|0\n");
        // The list file's models take their CRSs from the dataset.
        const test::fixture_dataset dataset;
        // The dataset is copied under the file name the library looks for in the Setup folder. It
        // has to be there before the first query for the list file's models, further down.
        fs::copy_file(dataset.path, program / "Setup" / epsg_dataset_file_name);
        // A reader registered under the kgf name before set-up stays.
        grid_loader_registry::add_model_loader(kgf::format_name, kgf::kgf_loader());
        // The pointer is kept to compare identity later: a second registration under the same name
        // would show as a different loader, which a mere null check would miss.
        const loader* first_kgf = grid_loader_registry::find_model_loader(kgf::format_name);

        initialize();
        p.check(wkt_geoid_list_instance()->loaded() && geoid_model_registry_instance()->file_models().size() == 1,
                "the .wkt geoid models loaded");
        // This check must stay ahead of any call to all_models(), since that query is what loads
        // the list file.
        p.check(!xml_geoid_list_instance()->loaded(), "the list file's models wait for their first query");
        p.check(shift_model_registry_instance()->all_models().size() == 1, "the shift models loaded");
        // The pointer is taken once and used up to the end, also after shutdown(), which empties
        // the catalogue but leaves the object in place.
        predefined_catalogue* catalogue = predefined_catalogue_instance();
        p.check(catalogue->size() == 2, "both definitions listed");
        p.check(catalogue->find_by_code(5) && catalogue->find_by_name("Six"), "the catalogue indexed");
        p.check(grid_loader_registry::find_model_loader(kgf::format_name) == first_kgf,
                "the kgf reader registered once");

        // A second start-up reads nothing again and keeps the indexes.
        initialize();
        p.check(catalogue->size() == 2 && catalogue->find_by_code(6), "a second start-up changes nothing");
        // The order of the two operands matters: all_models() triggers the loading of the list
        // file, and only then does loaded() return true. The 2 is one .wkt model plus one from the
        // list.
        p.check(geoid_model_registry_instance()->all_models().size() == 2 && xml_geoid_list_instance()->loaded(),
                "the list file's model after the .wkt one");

        // The model files are added beside the old ones, so a reload counts 2 of each. The
        // predefined file is replaced instead: a reload of it would leave code 7 alone and lose 5
        // and 6.
        write(program / "Geoid" / "h.wkt", geoid_model(4));
        write(program / "Shift" / "t.wkt", shift_model(42));
        write(program / "Setup" / "predefined_info.wkt", "7|4326|0|0|Seven|w|0|0\n");
        reload_catalogues();
        p.check(geoid_model_registry_instance()->file_models().size() == 2, "the geoid models reloaded");
        p.check(shift_model_registry_instance()->all_models().size() == 2, "the shift models reloaded");
        // The old contents, codes 5 and 6, are still there and 7 is unknown, though the file on
        // disk now says otherwise.
        p.check(catalogue->size() == 2 && catalogue->find_by_code(5) && !catalogue->find_by_code(7),
                "the predefined definitions not reloaded");

        shutdown();
        p.check(!is_initialised(), "shut down");
        p.check(catalogue->size() == 0, "the predefined definitions cleared");
        p.check(shift_model_registry_instance()->all_models().empty(), "the shift models cleared");
        p.check(!wkt_geoid_list_instance()->loaded(), "the geoid models cleared");
        // The reader is gone although this test had registered it before set-up: shutdown()
        // releases the registry as a whole, whoever filled it.
        p.check(grid_loader_registry::find_model_loader(kgf::format_name) == nullptr, "the loader registry released");
        return p.text();
    });
}

// Set-up and shut-down again and again leave nothing behind (LeakSanitizer
// checks the child at its exit) and set up every time, each set-up with a
// number of its own (0 while there is none).
TEST(LibrarySetup, InitializeAndShutdownInALoop) {
    test::expect_in_fresh_process([] {
        test::problems p;
        const machine m;
        write(m.base() / "program" / "Shift" / "s.wkt", shift_model(41));
        p.check(initialisation_number() == 0, "no set-up, no number");
        // Starts at 0, the number that stands for no set-up, so the first round needs no special
        // case.
        std::uint64_t previous = 0;
        for (int i = 0; i < 4; ++i) {
            initialize();
            // The count must be 1 in every round. It would be 0 if a later set-up no longer loaded
            // the file, and more if models of an earlier round had stayed.
            p.check(is_initialised() && shift_model_registry_instance()->all_models().size() == 1,
                    "round " + std::to_string(i) + " set up");
            p.check(grid_loader_registry::find_model_loader(kgf::format_name) != nullptr, "kgf reader registered");
            const std::uint64_t number = initialisation_number();
            p.check(number != 0 && number != previous, "round " + std::to_string(i) + " numbered afresh");
            // Set-ups are not counted: initialize() runs twice in a round, yet the single
            // shutdown() below ends the set-up.
            initialize();
            p.check(initialisation_number() == number, "a further call keeps the set-up's number");
            previous = number;
            shutdown();
            p.check(!is_initialised() && initialisation_number() == 0, "round " + std::to_string(i) + " shut down");
        }
        return p.text();
    });
}

// A malformed settings file, with or without its XML declaration: its
// error passes out and leaves the library not set up; a later set-up with
// the file mended, or removed, succeeds.
TEST(LibrarySetup, AMalformedSettingsFileIsRefusedAndSetUpWorksOnceMended) {
    // The rows break the document at different depths: inside an element, at an end tag, within an
    // attribute and within the root's name. The last ones could be mistaken for a file that is not
    // a settings file at all, and must still raise an error.
    const struct {
        const char* what;
        const char* text;
    } malformed[] = {
        {"truncated after the declaration", "<?xml version=\"1.0\"?>\n<geo_settings version=\"1\" date=\"d\"><paths>"},
        {"truncated, no declaration", "<geo_settings version=\"1\" date=\"d\"><paths>"},
        {"a wrong end tag", "<geo_settings version=\"1\" date=\"d\"><a>1</b></geo_settings>"},
        {"truncated in the root's start tag", "<geo_settings version=\"1\" da"},
        {"truncated in the root's name", "<geo_se"},
        {"truncated in the root's name after the declaration", "<?xml version=\"1.0\"?>\n<geo_se"},
    };
    for (const auto& row : malformed) {
        // Every text is tried with both ways back to a good state, so the 6 rows make 12 child
        // processes.
        for (const bool remove : {false, true}) {
            // The row is captured by reference, which is sound because the table outlives the
            // call; the flag is copied.
            test::expect_in_fresh_process([&row, remove] {
                test::problems p;
                const machine m;
                write(m.settings_file(), row.text);
                bool raised = false;
                try {
                    // The error is caught here so that the child goes on and can check the state
                    // the failed call left behind.
                    initialize();
                } catch (const std::exception&) {
                    raised = true;
                }
                const std::string what = std::string(row.what) + (remove ? ", then removed" : ", then mended");
                p.check(raised, what + ": the settings error passes out");
                p.check(!is_initialised(), what + ": not set up");
                if (remove)
                    fs::remove(m.settings_file());
                else
                    write(m.settings_file(), settings_document("<grid_mask_value>5</grid_mask_value>"));
                // No shutdown() in between: a failed initialize() has to leave the library so that
                // it can simply be called again.
                initialize();
                p.check(is_initialised(), what + ": set up by the next call");
                // After removal there is no file to supply the value, so the comparison applies
                // only to the mended one.
                p.check(remove || grid_mask_value == 5.0, what + ": the mended file read");
                p.check(grid_loader_registry::find_model_loader(kgf::format_name) != nullptr,
                        what + ": kgf reader registered");
                shutdown();
                p.check(!is_initialised(), what + ": shut down");
                return p.text();
            });
        }
    }
}

}  // namespace
}  // namespace Orv::geo2
