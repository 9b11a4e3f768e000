// The geodetic settings file, the folder search and the grid tuning values,
// each test with settings files of its own and a current directory of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/xml/XmlReader.h"
#include "geo2/grids/GeoError.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/grids/SearchFolders.h"
#include "tests/support/TestFolder.h"

namespace {

using namespace Orv::geo2;
namespace fs = std::filesystem;

// Creates the missing parent folders first, because an ofstream does not make directories. The one
// byte of content does not matter to the searches, which go by the file's name and place.
void Touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

// A temporary root with the current directory in root/cwd; the settings
// state starts and ends empty, with the path back at "settings.xml".
class GeodeticSettings : public ::testing::Test {
protected:
    // The old current directory is read while the members are initialised, before the body changes
    // it. Forget runs last, so the relative path "settings.xml" is then looked for in the new,
    // empty root/cwd.
    GeodeticSettings() : root_("geodetic_settings"), saved_cwd_(fs::current_path()) {
        fs::create_directories(Cwd());
        fs::current_path(Cwd());
        Forget();
    }
    // Moves back to the saved directory in the body, because root_ is destroyed after the body and
    // the process must no longer stand inside it by then.
    ~GeodeticSettings() override {
        fs::current_path(saved_cwd_);
        Forget();
    }

    // Brings the shared settings state back to its start in either case: init succeeds when the
    // file exists, and throws geo_error when it does not. Folders and variables are cleared
    // separately, since the data folders outlive a reset.
    static void Forget() {
        try {
            settings::init("settings.xml");
        } catch (const geo_error&) {
            settings::reset();  // no file there: the path is set all the same
        }
        settings::clear_folders();
        settings::clear_variables();
    }

    fs::path Cwd() const { return root_.Path() / "cwd"; }
    // A folder below the root, in the normalised form the settings keep.
    std::string Dir(const std::string& name) const { return (root_.Path() / name).string() + "/"; }

    // Writes a settings file (every "@" in the text becomes the root) and
    // points the settings at it.
    void UseFile(std::string text, const std::string& name = "settings.xml") {
        // For example "@/custom" becomes the root path followed by "/custom", which the settings
        // later return as Dir("custom"), with the closing slash added.
        for (auto at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
            text.replace(at, 1, root_.Path().string());
        }
        const std::string path = root_.File(name);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before init looks for the file. Binary mode keeps bytes such as "\r\n" as the row wrote
        // them.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        settings::init(path);
    }

    // Gives the root element both a version and a date, which load demands. Rows that test a
    // missing or empty attribute write out the whole text instead.
    static std::string Document(const std::string& body) {
        return "<?xml version=\"1.0\"?>\n<geo_settings version=\"1.0\" date=\"2024-01-01\">\n" + body +
               "\n</geo_settings>\n";
    }

    OrvTest::TestFolder root_;
    fs::path saved_cwd_;
};

using folder_list = settings::folder_list;

// The text of the exception that f throws; empty when it throws none.
std::string ErrorOf(const std::function<void()>& f) {
    // Catching std::exception covers geo_error as well as the XML parse error. A call that wrongly
    // succeeds returns the empty string, which then fails the comparison with the expected
    // message.
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return std::string();
}

// Runs one table of settings files through the same steps: forget, prepare, write the file, load,
// check. The folders made at the top are shared by all rows; the settings state is not.
TEST_F(GeodeticSettings, SettingsFileEdgeCases) {
    // g.gtx exists both here and under public, so a search result shows which place was tried
    // first. only.gtx exists under public alone and proves that the search goes on after a miss
    // here.
    Touch(Cwd() / "Geoid/g.gtx");
    Touch(root_.Path() / "public/Geoid/g.gtx");
    Touch(root_.Path() / "public/Geoid/only.gtx");
    // The same name under custom and project makes the order of these two scopes visible in the
    // result of locate.
    Touch(root_.Path() / "custom/Geoid/c.gtx");
    Touch(root_.Path() / "project/Geoid/c.gtx");
    // An empty folder is enough here, because existing_data_folders asks for the folder and not
    // for a file in it.
    fs::create_directories(root_.Path() / "support/Geoid");
    struct Row {
        const char* what;
        std::string file;
        std::function<void()> check;
        std::function<void()> before = {};  // before the file is loaded
        bool load_first = true;              // false: the check loads it, by a value read or not at all
    };
    const Row rows[] = {
        {"a root without date is not loaded",
         "<geo_settings version=\"1\"><grid_mask_value>5</grid_mask_value><paths><public>/p</public></paths>"
         "</geo_settings>",
         [] {
             // The refused root leaves nothing behind: the 5 in the file is not seen, so the text
             // is empty, the number is the caller's fallback and the public path is not taken
             // over.
             EXPECT_FALSE(settings::load());
             EXPECT_EQ(settings::value("grid_mask_value"), u"");
             EXPECT_EQ(settings::double_value("grid_mask_value", -999.0), -999.0);
             EXPECT_TRUE(settings::scope_folders().empty());
         },
         {},
         false},
        {"an empty version is none",
         "<geo_settings version=\"\" date=\"d\"><a>1</a></geo_settings>",
         [] {
             EXPECT_FALSE(settings::load());
             // The element "a" holds 1, yet the fallback 7 comes back, because an empty version
             // counts the same as a missing one and the file is not loaded.
             EXPECT_EQ(settings::int_value("a", 7), 7);
         },
         {},
         false},
        {"values: UTF-8 text, the later of two elements, numbers by their decimal prefix",
         Document("<name>Z\xC3\xBCrich</name><n>1</n><n> 42 km</n><x>2.5e3</x><bad>0x10</bad><nan>nan</nan>"
                  "<inf>inf</inf><big>1e999</big><huge>99999999999</huge>"),
         [] {
             EXPECT_TRUE(settings::load());
             EXPECT_EQ(settings::value("name"), u"Z\u00fcrich");
             EXPECT_EQ(settings::value_utf8("name"), "Z\xC3\xBCrich");
             EXPECT_EQ(settings::string_value("missing", "dflt"), "dflt");
             EXPECT_EQ(settings::value_or("missing", u"w"), u"w");
             // The second "n" replaces the first. Its text is " 42 km": the leading blank is
             // skipped and reading stops at the unit, which leaves 42.
             EXPECT_EQ(settings::int_value("n", 0), 42);
             EXPECT_EQ(settings::double_value("x", 0.0), 2500.0);
             // Only decimal forms are numbers; the fallbacks are -1.5 and -3.
             const std::tuple<const char*, double, std::int32_t> numbers[] = {
                 {"bad", -1.5, -3},  {"nan", -1.5, -3},  {"inf", -1.5, -3},     {"big", -1.5, 1},
                 {"huge", 99999999999.0, -3}, {"name", -1.5, -3}, {"missing", -1.5, -3}};
             // "1e999" overflows a double and gives the fallback -1.5, but as an integer its
             // prefix ends at the "e" and gives 1. "99999999999" is the reverse case: exact as a
             // double, too large for 32 bits, so -3. "0x10" is refused outright and not read as
             // the prefix 0.
             for (const auto& [key, real, whole] : numbers) {
                 EXPECT_EQ(settings::double_value(key, -1.5), real) << key;
                 EXPECT_EQ(settings::int_value(key, -3), whole) << key;
             }
             // Changes the loaded value in memory and not in the file. The number is parsed from
             // the stored text on reading, so the text "7" is returned as 7.
             settings::set_value("n", u"7");
             EXPECT_EQ(settings::int_value("n", 0), 7) << "kept until the next load";
         }},
        {"public given twice keeps the second",
         Document("<paths><public>C:\\first</public><public> /second </public></paths>"),
         [] {
             // The blanks around " /second " are trimmed and a closing slash is added. The first
             // path leaves no trace in the list, where public has id 3.
             EXPECT_EQ(settings::scope_folder(settings::public_scope), "/second/");
             EXPECT_EQ(settings::scope_folders(), (folder_list{{3, "/second/"}}));
         }},
        {"a child named custom is scope 0, searched before the project folder",
         Document("<paths><project>@/project</project><custom>@/custom</custom></paths>"
                  "<directories><geoid>Geoid</geoid></directories>"),
         [this] {
             // An unknown element name gets id 0. Such a folder takes part in the list and in the
             // search, but asking for scope 0 directly gives an empty string. Sorting by id puts
             // it before project, id 1, although the file names project first.
             EXPECT_EQ(settings::scope_folder(0), "") << "scope 0 has no folder of its own";
             EXPECT_EQ(settings::scope_folders(), (folder_list{{0, Dir("custom")}, {1, Dir("project")}}));
             EXPECT_EQ(settings::locate("c.gtx", settings::geoid), Dir("custom") + "Geoid/");
         }},
        {"a variable read before it is defined, and a folder beginning with one",
         Document("<paths><public>$PUBLIC_PATH$</public><support>$PUBLIC_PATH$Geoid</support>"
                  "<settings>$UNDEFINED$</settings></paths>"),
         [] {
             // While the variable is undefined, a path that is nothing but the variable stays
             // without a closing slash and is left out of scope_folders. A path with text after
             // the variable gets its slash and is listed.
             EXPECT_EQ(settings::scope_folder(settings::public_scope), "$PUBLIC_PATH$") << "kept bare";
             EXPECT_EQ(settings::scope_folder(settings::support), "$PUBLIC_PATH$Geoid/") << "normalised";
             EXPECT_EQ(settings::scope_folders(), (folder_list{{2, "$PUBLIC_PATH$Geoid/"}}));
             settings::set_variable("PUBLIC_PATH", "/geo");  // no dollar signs: ignored
             EXPECT_EQ(settings::scope_folder(settings::public_scope), "$PUBLIC_PATH$");
             // The stored paths keep the variable and are resolved when read, so defining it now
             // changes both: "$PUBLIC_PATH$" gives "/geo/", and "$PUBLIC_PATH$Geoid/" gives
             // "/geo/Geoid/" without a doubled slash.
             settings::set_variable("$PUBLIC_PATH$", "/geo");
             EXPECT_EQ(settings::scope_folder(settings::public_scope), "/geo/");
             EXPECT_EQ(settings::scope_folder(settings::support), "/geo/Geoid/");
             EXPECT_EQ(settings::scope_folder(settings::settings_scope), "$UNDEFINED$");
             // Drops the settings scope, whose variable is still undefined. The other two can be
             // resolved by now, so they stay, listed by id with support (2) before public (3).
             settings::drop_unresolved_scope_folders();
             EXPECT_EQ(settings::scope_folders(), (folder_list{{2, "/geo/Geoid/"}, {3, "/geo/"}}));
         }},
        {"folder, file_path and existing_data_folders with present and absent kinds",
         Document("<paths><public>@/public</public><support>@/support</support><program>@/none</program>"
                  "</paths><directories><geoid>Geoid/</geoid></directories>"),
         [this] {
             // Scope folder and kind folder are joined. If either is unknown the result is empty,
             // not the part that is known: public has a folder, yet public with shift gives "".
             EXPECT_EQ(settings::folder(settings::public_scope, settings::geoid), Dir("public") + "Geoid/");
             EXPECT_EQ(settings::folder(settings::public_scope, settings::shift), "");
             EXPECT_EQ(settings::folder(settings::public_scope), Dir("public"));
             EXPECT_EQ(settings::folder(settings::project), "");
             EXPECT_EQ(settings::file_path("x.dat", settings::public_scope, settings::geoid),
                       Dir("public") + "Geoid/x.dat");
             // With no folder to put in front, file_path returns the bare file name and not an
             // empty string, so the caller gets a path relative to the current directory.
             EXPECT_EQ(settings::file_path("x.dat", settings::public_scope, settings::shift), "x.dat");
             EXPECT_EQ(settings::file_path("x.dat", settings::project), "x.dat");
             // The result follows the scope ids, so support (2) precedes public (3). The program
             // scope has a folder in the settings, but nothing exists on disk there, so it is left
             // out.
             EXPECT_EQ(settings::existing_data_folders(settings::geoid),
                       (std::vector<std::string>{Dir("support") + "Geoid/", Dir("public") + "Geoid/"}));
             EXPECT_TRUE(settings::existing_data_folders(settings::shift).empty());
         }},
        {"find_file tries Geoid/ of the current directory before any scope folder",
         Document("<paths><public>@/public</public></paths><directories><geoid>Geoid</geoid></directories>"),
         [this] {
             // The hit in the current directory is returned as a relative path, so it holds just
             // as long as the current directory stays the same.
             EXPECT_EQ(settings::find_file("g.gtx", settings::geoid), "Geoid/g.gtx");
             EXPECT_EQ(settings::find_file("only.gtx", settings::geoid), Dir("public") + "Geoid/only.gtx");
         }},
        {"comments inside the lists and among the values",
         Document("<!-- c --><a>1</a><directories><!-- geoid --><geoid>Geoid</geoid><!-- d --></directories>"
                  "<paths><public><!-- inside -->/p</public></paths>"),
         [] {
             // A comment before, between or after the elements of a list adds no entry, and one in
             // front of the text of a path does not become part of the path.
             EXPECT_EQ(settings::data_folders(), (folder_list{{1, "Geoid/"}}));
             EXPECT_EQ(settings::scope_folder(settings::public_scope), "/p/");
             EXPECT_EQ(settings::int_value("a", 0), 1);
         }},
        {"a blank-only value is a list, so it sets no value",
         Document("<grid_mask_value> \t\r\n </grid_mask_value>"),
         [] {
             // An element holding nothing but blanks is not stored as an empty or blank text, so a
             // number read from it gives the fallback, as for an absent key.
             EXPECT_EQ(settings::value("grid_mask_value"), u"");
             EXPECT_EQ(settings::double_value("grid_mask_value", -999.0), -999.0);
         }},
        {"empty lists replace the folders with nothing",
         Document("<paths></paths><directories/>"),
         [] {
             // The loop has already loaded the file; a further load on a loaded file also returns
             // true.
             EXPECT_TRUE(settings::load());
             EXPECT_TRUE(settings::scope_folders().empty());
             EXPECT_TRUE(settings::data_folders().empty());
         },
         [] {
             // These folders are set before the file is loaded, so that the check can tell lists
             // that were replaced from lists that were empty all along.
             settings::set_data_folder(settings::geoid, "Old");  // data folders survive a reset, not a list
             settings::set_scope_folder(settings::public_scope, "/old");
         }},
        {"a missing file on init: the error, the path kept, the loaded values kept",
         Document("<a>1</a>"),
         [this] {
             EXPECT_EQ(settings::int_value("a", 0), 1);
             const std::string missing = root_.File("missing.xml");
             // init reports a missing file by an exception that quotes the path as given, even an
             // empty one. It throws without discarding what was loaded before.
             EXPECT_EQ(ErrorOf([&] { settings::init(missing); }),
                       "settings::init - Cannot find geodetic settings file: '" + missing + "'");
             EXPECT_EQ(ErrorOf([] { settings::init(""); }),
                       "settings::init - Cannot find geodetic settings file: ''");
             EXPECT_EQ(settings::int_value("a", 0), 1) << "still loaded";
             // The old value had to be dropped first, because load would otherwise find the
             // settings still loaded. For a file that is absent, load returns false where init
             // throws.
             settings::reset();
             EXPECT_FALSE(settings::load()) << "the missing path is the one now";
         },
         {},
         false},
        {"malformed XML after the root's start tag",
         Document("<a>1</b>"),
         [] {
             // The folder is set by hand before the first read, so that its absence afterwards
             // shows that the failed load cleared the state.
             settings::set_scope_folder(settings::public_scope, "/old");
             // Reading a value loads the file on demand, so the parse error comes out of value
             // itself, not just out of load.
             EXPECT_EQ(ErrorOf([] { settings::value("a"); }), "xml parse error");
             EXPECT_TRUE(settings::scope_folders().empty()) << "reset";
             EXPECT_EQ(ErrorOf([] { settings::load(); }), "xml parse error") << "not loaded: tried again";
         },
         {},
         false},
        {"cut short before the root is complete, with or without the declaration",
         "<geo_settings version=\"1\" da",
         [this] {
             // A file that ends inside the root's start tag must raise an error. Returning false
             // would make it look like a document without settings, and the caller would go on
             // with defaults.
             EXPECT_EQ(ErrorOf([] { settings::load(); }), "xml parse error") << "refused, not read as no settings";
             UseFile("<?xml version=\"1.0\"?>\n<geo_se");
             EXPECT_EQ(ErrorOf([] { settings::load(); }), "xml parse error");
             // The counterpart: well-formed XML whose root has another name raises no error, and
             // load answers false.
             UseFile("<other version=\"1\" date=\"d\"/>");
             EXPECT_FALSE(settings::load()) << "a whole document of another root holds no settings";
         },
         {},
         false},
        {"one end tag too many",
         Document("<a>1</a>") + "</geo_settings>",
         [] {
             // The parser refuses the extra end tag before the tree could count it.
             settings::set_scope_folder(settings::public_scope, "/old");
             // The complete content before the surplus tag is not used either: the fallback 0 is
             // not returned, the read throws, and the folder set above is gone.
             EXPECT_EQ(ErrorOf([] { settings::int_value("a", 0); }), "xml parse error");
             EXPECT_TRUE(settings::scope_folders().empty()) << "reset";
         },
         {},
         false},
        {"a variable whose folder holds its own name",
         Document("<paths><public>$SELF$</public></paths>"),
         [] {
             settings::load();
             // The replacement text is not searched again for variables; otherwise a value that
             // holds its own name would expand without end. The closing backslash becomes a slash.
             settings::set_variable("$SELF$", "/x/$SELF$\\");
             EXPECT_EQ(settings::scope_folder(settings::public_scope), "/x/$SELF$/");
             // Each of the two occurrences is replaced once: "/x/$SELF$/", then the "a", then
             // "/x/$SELF$/" again.
             EXPECT_EQ(settings::resolve_variables("$SELF$a$SELF$"), "/x/$SELF$/a/x/$SELF$/");
             settings::set_variable("$SELF$", "\\geo\\");
             EXPECT_EQ(settings::resolve_variables("$SELF$Geoid/"), "/geo/Geoid/") << "backslashes are separators";
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Every row starts from empty state, because folders and variables of the previous row
        // would otherwise show up in the lists this row compares.
        Forget();
        // Runs after Forget, which would wipe its folders, and before the file is loaded, so that
        // loading meets the old state.
        if (r.before) r.before();
        UseFile(r.file);
        // Rows that expect load to fail or throw switch this off and trigger the load in their own
        // check.
        if (r.load_first) {
            EXPECT_TRUE(settings::load());
        }
        r.check();
    }
}

// The search order: the kind's own folder (here relative, so in the current
// directory), then every scope in id order joined with it; the first hit.
TEST_F(GeodeticSettings, LocateSearchOrder) {
    folder_list scopes;
    for (std::int32_t id = 0; id <= 7; ++id) scopes.emplace_back(id, Dir("s" + std::to_string(id)));
    settings::replace_scope_folders(scopes);
    // The kind folders are relative, so each is tried as it stands below the current directory and
    // then below every scope folder.
    settings::replace_data_folders({{1, "Geoid"}, {2, "Shift"}, {3, "Nadcon"}, {4, "Setup"}});
    const auto scope_dir = [this](int id, const char* kind) { return Dir("s" + std::to_string(id)) + kind + "/"; };
    // own.gtx is placed in the current directory and in scope 0, the first scope searched, so the
    // expected "Geoid/" shows that the kind's own folder comes before all scopes.
    Touch(Cwd() / "Geoid/own.gtx");
    Touch(root_.Path() / "s0/Geoid/own.gtx");
    // One file for each scope, found nowhere else, proves that the search reaches every id from 0
    // to 7 and does not stop early.
    for (int id = 0; id <= 7; ++id) Touch(root_.Path() / ("s" + std::to_string(id)) / "Geoid" / ("s" + std::to_string(id) + ".gtx"));
    // The file is in scopes 3, 5 and 7; the lowest id must win, so scope 3 is expected.
    for (const char* s : {"s3", "s5", "s7"}) Touch(root_.Path() / s / "Geoid/many.gtx");
    Touch(root_.Path() / "s2/Shift/sh.gsb");
    Touch(root_.Path() / "s1/Nadcon/nad.las");
    // The kind outweighs the scope: Nadcon (kind 3) in scope 6 must be found before Setup (kind 4)
    // in scope 4, although 4 is the lower scope id.
    Touch(root_.Path() / "s4/Setup/both.dat");
    Touch(root_.Path() / "s6/Nadcon/both.dat");
    // Both copies lie in the same scope, which leaves the order of the kinds, geoid (1) before
    // shift (2), to decide.
    Touch(root_.Path() / "s7/Shift/g2.gtx");
    Touch(root_.Path() / "s7/Geoid/g2.gtx");

    struct Row {
        std::string file;
        std::int32_t kind;
        std::string folder;  // empty: not found
    };
    std::vector<Row> rows{{"own.gtx", settings::geoid, "Geoid/"},
                          {"many.gtx", settings::geoid, scope_dir(3, "Geoid")},
                          {"none.gtx", settings::geoid, ""},
                          {"sh.gsb", settings::geoid, ""},
                          {"sh.gsb", settings::shift, scope_dir(2, "Shift")}};
    for (int id = 0; id <= 7; ++id) rows.push_back({"s" + std::to_string(id) + ".gtx", settings::geoid, scope_dir(id, "Geoid")});
    for (const Row& r : rows) {
        // locate gives the folder alone and find_file the folder with the name. Both give an empty
        // string when nothing is found; find_file does not fall back to the bare name.
        EXPECT_EQ(settings::locate(r.file, r.kind), r.folder) << r.file << " kind " << r.kind;
        EXPECT_EQ(settings::find_file(r.file, r.kind), r.folder.empty() ? "" : r.folder + r.file) << r.file;
    }

    // Over the four data kinds in id order, and the same through the grid loaders' search.
    const Row any[] = {{"sh.gsb", 0, scope_dir(2, "Shift")},
                       {"nad.las", 0, scope_dir(1, "Nadcon")},
                       {"both.dat", 0, scope_dir(6, "Nadcon")},  // nadcon before setup
                       {"g2.gtx", 0, scope_dir(7, "Geoid")},     // geoid before shift
                       {"own.gtx", 0, "Geoid/"},
                       {"none.gtx", 0, ""}};
    for (const Row& r : any) {
        EXPECT_EQ(settings::locate_any(r.file), r.folder) << r.file;
        EXPECT_EQ(find_in_search_folders(r.file), r.folder) << r.file;
    }
}

// The tuning values read from a settings file; absent keys and unreadable
// numbers keep what was there.
TEST_F(GeodeticSettings, GridTuningValues) {
    // The defaults written here are the built-in values the tests expect. The order of the members
    // matters: now and the last table row fill the struct by position, so a new member must be
    // added in the same place there.
    struct Values {
        double mask = -999.0, max = 1000000.0, accuracy = 0.0, tolerance = 0.01, distance = 1010.0, angle = 160.0;
        std::string points = "GEOIDPOINTS", area = "GEOIDAREA";
        std::int32_t quiet = 1, buffer = 2, size_mb = 10, cell_edge = 16;
    };
    // The first eight values are plain variables that read_grid_settings fills; the last four are
    // looked up through their setting objects at each call.
    const auto now = [] {
        return Values{grid_mask_value,
                      grid_max_value_m,
                      grid_default_accuracy_m,
                      boundary_tolerance_fraction,
                      tin_link_distance_m,
                      tin_link_angle_deg,
                      geoid_layer_name,
                      area_layer_name,
                      loader_quiet_fail_setting.read(),
                      grid_min_loaded_buffer_setting.read(),
                      geoid_max_size_mb_setting.read(),
                      grid_dynamic_cell_edge_setting.read()};
    };
    // The values that read_grid_settings refreshes.
    const auto set = [](const Values& v) {
        grid_mask_value = v.mask;
        grid_max_value_m = v.max;
        grid_default_accuracy_m = v.accuracy;
        boundary_tolerance_fraction = v.tolerance;
        tin_link_distance_m = v.distance;
        tin_link_angle_deg = v.angle;
        geoid_layer_name = v.points;
        area_layer_name = v.area;
    };
    // The tuning variables outlive the test and the fixture does not restore them, so they are
    // saved here and put back at the end. The checks in between are EXPECTs, which do not leave
    // the test early.
    const Values saved = now();
    struct Row {
        const char* what;
        std::string body;  // empty: no settings file
        Values expected;
    };
    // Starts from the defaults and lets each row state just the values that differ.
    const auto with = [](auto change) {
        Values v;
        change(v);
        return v;
    };
    const Row rows[] = {
        {"no settings file: the built-in defaults", "", Values{}},
        {"default_outside_factor alone", "<default_outside_factor>0.05</default_outside_factor>",
         with([](Values& v) { v.tolerance = 0.05; })},
        {"boundary_tolerance_fraction wins over default_outside_factor",
         "<boundary_tolerance_fraction>0.02</boundary_tolerance_fraction><default_outside_factor>0.05"
         "</default_outside_factor>",
         with([](Values& v) { v.tolerance = 0.02; })},
        {"a number with a unit after it", "<grid_mask_value>-9999 m</grid_mask_value>",
         with([](Values& v) { v.mask = -9999.0; })},
        {"no number", "<grid_mask_value>none</grid_mask_value><grid_max_value_m>0x10</grid_max_value_m>", Values{}},
        {"an empty layer name keeps the default", "<area_layer_name></area_layer_name><geoid_layer_name>PTS"
         "</geoid_layer_name>",
         with([](Values& v) { v.points = "PTS"; })},
        {"every key",
         "<grid_mask_value>-32767</grid_mask_value><grid_max_value_m>500</grid_max_value_m>"
         "<grid_default_accuracy_m>0.25</grid_default_accuracy_m><tin_link_distance_m>20</tin_link_distance_m>"
         "<tin_link_angle_deg>170</tin_link_angle_deg><area_layer_name>AREA</area_layer_name>"
         "<loader_quiet_fail>0</loader_quiet_fail><grid_min_loaded_buffer>4</grid_min_loaded_buffer>"
         "<geoid_max_size_mb>64</geoid_max_size_mb><grid_dynamic_cell_edge>8</grid_dynamic_cell_edge>",
         with([](Values& v) {
             // The tolerance 0.01 and the name GEOIDPOINTS are the defaults, since this body sets
             // neither of them.
             v = Values{-32767.0, 500.0, 0.25, 0.01, 20.0, 170.0, "GEOIDPOINTS", "AREA", 0, 4, 64, 8};
         })},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Absent keys keep the current values, so without this reset and the one on the variables
        // below it a row would inherit the numbers of the row before.
        Forget();
        set(Values{});
        // Without a body the path stays at "settings.xml" in the current directory, where no file
        // exists, and the defaults must survive the read.
        if (!r.body.empty()) UseFile(Document(r.body));
        read_grid_settings();
        const Values v = now();
        const Values& e = r.expected;
        EXPECT_EQ(v.mask, e.mask);
        EXPECT_EQ(v.max, e.max);
        EXPECT_EQ(v.accuracy, e.accuracy);
        EXPECT_EQ(v.tolerance, e.tolerance);
        EXPECT_EQ(v.distance, e.distance);
        EXPECT_EQ(v.angle, e.angle);
        EXPECT_EQ(v.points, e.points);
        EXPECT_EQ(v.area, e.area);
        EXPECT_EQ(v.quiet, e.quiet);
        EXPECT_EQ(v.buffer, e.buffer);
        EXPECT_EQ(v.size_mb, e.size_mb);
        EXPECT_EQ(v.cell_edge, e.cell_edge);
    }

    // A second read with the keys gone keeps the values of the first.
    UseFile(Document("<grid_mask_value>-1</grid_mask_value>"));
    read_grid_settings();
    UseFile(Document("<other>1</other>"));
    // The new file has no grid_mask_value. The expected -1 is the value from the first file, not
    // the default -999, so a read does not go back to the defaults by itself.
    read_grid_settings();
    EXPECT_EQ(grid_mask_value, -1.0);

    // A malformed file's error passes through.
    UseFile(Document("<a>"));
    // Unlike a missing file, a malformed one is not taken as "no settings"; the caller of
    // read_grid_settings has to expect this exception.
    EXPECT_THROW(read_grid_settings(), Orv::xml::reader::parse_error);

    set(saved);
}

// The element names of the scopes and data kinds both ways, and unresolved
// data folders dropped for good.
TEST_F(GeodeticSettings, ElementNamesAndUnresolvedDataFolders) {
    // The position in the array is the id, so the order of the names is what is tested, in both
    // directions.
    const char* const scopes[] = {"unspecified", "project",  "support", "public",
                                  "settings",    "fallback", "program", "appdata"};
    for (std::int32_t id = 0; id < 8; ++id) {
        EXPECT_EQ(settings::scope_name(id), scopes[id]) << id;
        EXPECT_EQ(settings::scope_from_name(scopes[id]), id) << id;
    }
    const char* const kinds[] = {"none", "geoid", "shift", "nadcon", "setup"};
    for (std::int32_t id = 0; id < 5; ++id) {
        EXPECT_EQ(settings::data_kind_name(id), kinds[id]) << id;
        EXPECT_EQ(settings::data_kind_from_name(kinds[id]), id) << id;
    }
    for (const std::int32_t id : {-1, 8}) EXPECT_EQ(settings::scope_name(id), "") << id;
    for (const std::int32_t id : {-1, 5}) EXPECT_EQ(settings::data_kind_name(id), "") << id;
    // Names are matched with their case, and an unknown name gives 0. That is also the id of
    // "unspecified" and "none", so the result cannot tell the two cases apart.
    for (const char* name : {"Public", "custom", ""}) EXPECT_EQ(settings::scope_from_name(name), 0) << name;
    for (const char* name : {"GEOID", "grid", ""}) EXPECT_EQ(settings::data_kind_from_name(name), 0) << name;

    // The unresolved geoid folder can still be read as bare text, but the list leaves it out, so a
    // search does not try a folder named "$GEOID$".
    settings::replace_data_folders({{1, "$GEOID$"}, {2, "Shift"}});
    EXPECT_EQ(settings::data_folder(settings::geoid), "$GEOID$");
    EXPECT_EQ(settings::data_folders(), (folder_list{{2, "Shift/"}}));
    // Removes the entry itself and not just its text, so defining the variable afterwards cannot
    // bring the folder back. The shift folder, which holds no variable, is untouched.
    settings::drop_unresolved_data_folders();
    EXPECT_EQ(settings::data_folder(settings::geoid), "");
    settings::set_variable("$GEOID$", "/g");
    EXPECT_EQ(settings::data_folder(settings::geoid), "") << "dropped, not waiting for the variable";
    EXPECT_EQ(settings::data_folder(settings::shift), "Shift/");
}

}  // namespace
