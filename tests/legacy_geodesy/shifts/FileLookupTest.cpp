/*
 * Checks how file names are cut out of paths, in which order folders are searched for geoid, shift
 * and plug-in files, and which default extensions and message texts come back. The search tests
 * are tables: a row names the files that exist, the test creates them below the folders of a
 * SearchFolders object, runs the lookup and compares the returned path and the report. The report
 * is a string that a search appends to, one tried path per line, so its order shows the order of
 * the search. Expected paths are built from the same SearchFolders object that placed the files,
 * so it has to live through the lookup.
 */
#include "legacy_geodesy/shifts/FileLookup.h"

#include "foundation/settings/OrvRegistry.h"
#include "project/settings/ProjectSettings.h"
#include "tests/legacy_geodesy/support/SearchFolders.h"
#include "tests/platform/registry/RegistryTestStore.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using LegacyTest::SearchFolders;

// Splits a report into its lines without the newline characters. An empty report gives an empty
// vector, and a newline at the very end adds no empty entry, so "a\nb\n" and "a\nb" both give two
// lines.
std::vector<std::string> Lines(const std::string& report) {
    std::vector<std::string> lines;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(FileNameFromPath, PartsOfPaths) {
    struct Case {
        const char* path;
        bool withoutExtension;
        const char* expected;
    };
    // A dot in a folder name does not start an extension, so "C:\\a.b\\file" keeps "file". Just
    // the last extension is cut, "file.tar.gz" becoming "file.tar", and a dot at the start of the
    // name belongs to the name, so ".hidden" stays whole. A path that ends in a separator has no
    // file name and gives an empty text.
    const Case cases[] = {
        {"C:\\a.b\\file", true, "file"},
        {"C:\\a.b\\file.ext", true, "file"},
        {"C:\\a\\file.tar.gz", true, "file.tar"},
        {"C:\\a\\file.tar.gz", false, "file.tar.gz"},
        {"plain.bin", false, "plain.bin"},
        {".hidden", true, ".hidden"},
        {"D:\\old\\", false, ""},
        // Either separator ends a folder, and no dot folder is a file name.
        {"../../etc/geoid.bin", false, "geoid.bin"},
        {"a/b\\c/d.gsb", true, "d"},
        {"..", false, ""},
        {"x\\.", false, ""},
        {"x/..", true, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(GetFileNameFromPath(c.path, c.withoutExtension), c.expected) << c.path;

    struct Replace {
        const char* path;
        const char* extension;
        const char* expected;
    };
    // The result is the bare name, with the folder dropped. The new extension may come with or
    // without its dot, an empty one leaves the old extension in place, and a name without an
    // extension gets one appended.
    const Replace replacements[] = {
        {"C:\\m\\model.pro", "kgfvom", "model.kgfvom"},
        {"C:\\m\\model.pro", ".kgfvom", "model.kgfvom"},
        {"C:\\m\\model.pro", "", "model.pro"},
        {"C:\\m\\model", "gsb", "model.gsb"},
        {"../up/model.old.pro", "x", "model.old.x"},
    };
    for (const Replace& r : replacements) EXPECT_EQ(ReplaceFileNameExtension(r.path, r.extension), r.expected) << r.path;
}

TEST(FileLookup, SubFoldersByExtension) {
    // The extension is compared without regard to case, and both .las and .los lead to the NADCON
    // folder.
    for (const char* nadcon : {"conus.LAS", "conus.los", "C:\\g\\alaska.Las"})
        EXPECT_EQ(ShiftSubFolderForExtension(nadcon), "NadCon") << nadcon;
    // The whole extension has to match: ".lasx" does not count as ".las", and "las" without a dot
    // is a name with no extension. Whatever is not a NADCON extension falls back to "Shift".
    for (const char* shift : {"grid.gs", "grid", "grid.gsb", "conus.lasx", "las"})
        EXPECT_EQ(ShiftSubFolderForExtension(shift), "Shift") << shift;
    // The geoid default does not look at a NADCON extension; "conus.las" would go to "NadCon" as a
    // shift file.
    EXPECT_EQ(DefaultGeoidSubFolder("conus.las"), "Geoid");
}

// Where a file lies: one of the four search folders (0 to 3, in search
// order), the plug-in folder (4), or nowhere (-1).
struct Placed {
    int folder;
    const char* path;  // below that folder, as spelled on disk
};

// Selects the function under test: Search runs SearchFileInSearchPaths, which writes a report, and
// Shift runs FindShiftFileInSearchPaths, which takes none.
enum class Lookup { Search, Shift };

struct SearchCase {
    const char* what;
    Lookup lookup;
    const char* name;
    // Empty means the default: "Geoid" for Search, the folder chosen by the extension for Shift.
    // Separators are taken out of a given text, so "\\Shift/" becomes "Shift" and "../Shift"
    // becomes the single folder name "..Shift", which cannot lead upwards.
    const char* subfolder;
    std::vector<Placed> files;
    Placed expected;       // folder -1: the bare text in path
    int reportFolders;     // how many folders the report lists ...
    const char* reported;  // ... each with this sub path
};

TEST(FileLookup, SearchesTheFourFoldersInOrder) {
    // A hit found under another letter case is returned as spelled on disk, while the report keeps
    // the spelling that was asked for. A name that comes out empty is not searched for, so its
    // report gains nothing. A name ending in .dll skips the four folders and adds no report lines
    // even when it is missing, and then the name comes back with its own extension, not as ".so".
    const SearchCase cases[] = {
        {"missing everywhere", Lookup::Search, "D:\\old\\geoid.bin", "", {}, {-1, "geoid.bin"}, 4, "Geoid/geoid.bin"},
        {"found in the third folder", Lookup::Search, "D:\\old\\geoid.bin", "", {{2, "Geoid/geoid.bin"}, {3, "Geoid/geoid.bin"}},
         {2, "Geoid/geoid.bin"}, 2, "Geoid/geoid.bin"},
        {"first folder wins", Lookup::Search, "geoid.bin", "", {{0, "Geoid/geoid.bin"}, {1, "Geoid/geoid.bin"}},
         {0, "Geoid/geoid.bin"}, 0, ""},
        {"given sub-folder, separators removed", Lookup::Search, "grid.gsb", "\\Shift/", {{1, "Shift/grid.gsb"}},
         {1, "Shift/grid.gsb"}, 1, "Shift/grid.gsb"},
        {"found under another letter case", Lookup::Search, "GEOIDMODELS.xml", "", {{1, "geoid/GeoidModels.XML"}},
         {1, "geoid/GeoidModels.XML"}, 1, "Geoid/GEOIDMODELS.xml"},
        {"exact spelling before another case", Lookup::Search, "m.bin", "", {{0, "Geoid/M.BIN"}, {0, "Geoid/m.bin"}},
         {0, "Geoid/m.bin"}, 0, ""},
        // A name never climbs out of the folder searched.
        {"\"../\" components dropped", Lookup::Search, "../Shift/grid.gsb", "", {{0, "Shift/grid.gsb"}},
         {-1, "grid.gsb"}, 4, "Geoid/grid.gsb"},
        {"forward slashes separate", Lookup::Search, "/usr/share/geoid.bin", "", {{3, "Geoid/geoid.bin"}},
         {3, "Geoid/geoid.bin"}, 3, "Geoid/geoid.bin"},
        {"a climbing sub-folder stays below", Lookup::Search, "grid.gsb", "../Shift", {{0, "Shift/grid.gsb"}},
         {-1, "grid.gsb"}, 4, "..Shift/grid.gsb"},
        {"a dot folder is no name", Lookup::Search, "C:\\x\\..", "", {}, {-1, ""}, 0, ""},
        // Plug-in libraries: the plug-in folder only, a Windows name as ".so".
        {"plug-in found", Lookup::Search, "C:\\x\\plugin.DLL", "", {{4, "plugin.so"}, {0, "Geoid/plugin.DLL"}},
         {4, "plugin.so"}, 0, ""},
        {"plug-in not in the current directory", Lookup::Search, "C:\\x\\plugin.DLL", "",
         {{3, "plugin.DLL"}, {3, "plugin.so"}, {3, "Geoid/plugin.so"}}, {-1, "plugin.DLL"}, 0, ""},
        {"plug-in named otherwise on disk", Lookup::Search, "height.dll", "", {{4, "Height.SO"}}, {4, "Height.SO"}, 0,
         ""},
        // Shift files: the sub-folder by the extension, no report.
        {"NADCON grid", Lookup::Shift, "C:\\grids\\conus.LAS", "", {{1, "NadCon/conus.las"}}, {1, "NadCon/conus.las"}, 0,
         ""},
        {"short extension", Lookup::Shift, "grid.gs", "", {{2, "Shift/grid.gs"}}, {2, "Shift/grid.gs"}, 0, ""},
        {"no extension", Lookup::Shift, "OSTN15", "", {{3, "Shift/OSTN15"}}, {3, "Shift/OSTN15"}, 0, ""},
        {"not the geoid folder", Lookup::Shift, "grid.gsb", "", {{0, "Geoid/grid.gsb"}}, {-1, "grid.gsb"}, 0, ""},
        {"no library rule", Lookup::Shift, "x.dll", "", {{0, "Shift/x.dll"}, {4, "x.so"}}, {0, "Shift/x.dll"}, 0, ""},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.what);
        SearchFolders folders;
        const std::vector<std::string> roots = folders.InOrder();
        // Index 4 has to be caught here because roots holds just the four search folders. An index
        // of -1 must not reach this lambda: at() would throw on it, so the expected path below
        // tests for a negative folder first.
        const auto folderOf = [&](int index) { return index == 4 ? folders.PlugIns() : roots.at(index); };
        for (const Placed& file : c.files) SearchFolders::Touch(folderOf(file.folder) + "/" + file.path);

        // The report starts with a line of its own to show that a search appends and does not
        // clear it. The shift lookup is not given the report, so in those rows this one line has
        // to be what remains.
        std::string report = "earlier\n";
        const std::string found = c.lookup == Lookup::Search ? SearchFileInSearchPaths(c.name, report, c.subfolder)
                                                             : FindShiftFileInSearchPaths(c.name, c.subfolder);
        // With folder -1 nothing was found, and the lookup hands back the bare file name instead
        // of an empty text: "D:\\old\\geoid.bin" gives "geoid.bin".
        const std::string expected =
            c.expected.folder < 0 ? c.expected.path : folderOf(c.expected.folder) + "/" + c.expected.path;
        EXPECT_EQ(found, expected);

        // The report lists the folders tried before the hit, not the one with the hit. A file in
        // folder 2 therefore gives "earlier" and two paths, for folders 0 and 1; a missing file
        // gives "earlier" and four.
        std::vector<std::string> lines{"earlier"};
        for (int i = 0; i < c.reportFolders; ++i) lines.push_back(roots.at(i) + "/" + c.reported);
        EXPECT_EQ(Lines(report), lines);
    }
}

// Unlike FindShiftFileInSearchPaths, which returns the bare name for a missing file, FindShiftFile
// returns an empty text, so a caller can take a non-empty result as a path that was found. The
// folder part of the request, here "..\\..\\", plays no part in the search.
TEST(FileLookup, FindShiftFileGivesOnlyExistingPaths) {
    SearchFolders folders;
    const std::string path = SearchFolders::Touch(folders.Resources() + "/NadCon/conus.las");
    EXPECT_EQ(FindShiftFile("..\\..\\conus.las"), path);
    EXPECT_EQ(FindShiftFile("alaska.las"), "");
    EXPECT_EQ(FindShiftFile(""), "");
    // The same file is reached when the sub-folder is named outright instead of being derived from
    // the extension.
    EXPECT_EQ(FindFileInSearchPaths("conus.las", "NadCon"), path);
}

struct ProjectCase {
    const char* what;
    bool withProject;
    std::uint32_t mask;
    bool withAlternateRoot;
    // The numbers here and in expected index the array where[] in the test. The numbers in
    // reported use that array for 1 and 2 but have their own meaning for 0 and 9.
    std::vector<int> placed;  // 0 search folder, 1 alternate root, 2 project
    int expected;             // where it is found; -1 nowhere
    std::vector<int> reported;
};

// After the search folders come the alternate root and then the project folder. With kFolderGeoid
// set in the mask the alternate root is passed over, so a file lying just there is not found and
// the report does not mention that folder. An empty alternate root is passed over in the same way,
// and without a project both steps fall away.
TEST(FileLookup, ProjectFoldersAfterTheSearchFolders) {
    // Report entries: 0 the four search folders, 9 the bare name, 1 the
    // alternate root's and 2 the project's geoid folder.
    const ProjectCase cases[] = {
        {"in a search folder", true, 0, true, {0, 1, 2}, 0, {}},
        {"below the alternate root", true, 0, true, {1, 2}, 1, {0, 9}},
        {"mask keeps it in the project", true, kFolderGeoid, true, {1, 2}, 2, {0, 9}},
        {"mask keeps it, only there", true, kFolderGeoid, true, {1}, -1, {0, 9, 2}},
        {"no alternate root", true, 0, false, {2}, 2, {0, 9}},
        {"nowhere", true, 0, true, {}, -1, {0, 9, 1, 2}},
        {"no project", false, 0, true, {1, 2}, -1, {0, 9}},
    };
    for (const ProjectCase& c : cases) {
        SCOPED_TRACE(c.what);
        OrvTest::RegistryTestStore store;
        SearchFolders folders;
        CProjectSettings project(0, 0);
        const std::string projectFolder = folders.Other("project");
        const std::string alternateRoot = folders.Other("alternate");
        project.projectFolder = projectFolder;
        project.ProjectFolderMask = c.mask;
        project.alternateRoot = c.withAlternateRoot ? alternateRoot : std::string();
        // The order of these three paths is fixed by the numbers in the table: search folder,
        // alternate root, project.
        const std::string where[] = {folders.SharedGeo() + "/Geoid/model.kgfvom",
                                     alternateRoot + "/Geoid/model.kgfvom", projectFolder + "/Geoid/model.kgfvom"};
        for (int i : c.placed) SearchFolders::Touch(where[i]);

        std::string report;
        const std::string found =
            SearchFileInProjectAndSearchPaths("P:\\models\\model.kgfvom", report, c.withProject ? &project : nullptr);
        // A missing file gives an empty text here, where SearchFileInSearchPaths would give the
        // bare name. The bare name shows up in the report instead, after the four search folders.
        EXPECT_EQ(found, c.expected < 0 ? std::string() : where[c.expected]);
        std::vector<std::string> lines;
        // Entry 0 expands to four lines, so {0, 9, 1, 2} stands for seven lines in all.
        for (int entry : c.reported) {
            if (entry == 0)
                for (const std::string& root : folders.InOrder()) lines.push_back(root + "/Geoid/model.kgfvom");
            else if (entry == 9)
                lines.push_back("model.kgfvom");
            else
                lines.push_back(where[entry]);
        }
        EXPECT_EQ(Lines(report), lines);
        // The form without a report has to come to the same path, found or not.
        EXPECT_EQ(FindFileInProjectAndSearchPaths("model.kgfvom", c.withProject ? &project : nullptr), found);
    }
}

TEST(FileLookup, ProjectFileExtensionSettings) {
    struct Case {
        const char* what;
        const char* stored;  // null: no value
        const char* geoid;
        const char* shift;
    };
    // The table below keeps pointers into these two strings, so they have to be declared before it
    // and stay unchanged while it is in use. A value of 259 characters is read back whole; one of
    // 261 is not cut short but replaced by the default.
    const std::string longest(259, 'g');
    const std::string tooLong(261, 'h');
    const Case cases[] = {
        {"no value", nullptr, "kgfvom", "kgfhom"},
        {"stored", "abc", "abc", "abc"},
        {"empty text", "", "", ""},
        {"259 characters", longest.c_str(), longest.c_str(), longest.c_str()},
        {"more than 260 characters", tooLong.c_str(), "kgfvom", "kgfhom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OrvTest::RegistryTestStore store;
        // A missing value and an empty one differ: nothing stored gives the default extension,
        // while a stored empty text comes back empty.
        if (c.stored != nullptr) {
            // The registry object lives in this block, so it is gone before the getters read the
            // values back.
            CORVRegistry settings(kProductKavex8, kAreaCore);
            ASSERT_TRUE(settings.Write("ProjectGeoidFileExt", std::string(c.stored)));
            ASSERT_TRUE(settings.Write("ProjectShiftFileExt", std::string(c.stored)));
        }
        EXPECT_EQ(GetProjectGeoidFileExt(), c.geoid);
        EXPECT_EQ(GetProjectShiftFileExt(), c.shift);
    }
}

TEST(FileLookup, GeodeticMessageTexts) {
    const std::pair<int, const char*> texts[] = {
        {43000,
         "Please verify that Setupdesk is using the correct geodetic datums and that the required geodetic files are "
         "found.\n\nFailure to do so may result in incorrect survey positioning."},
        {43001,
         "Please verify that Setupdesk is using the correct vertical datums and that the required geoid model files "
         "are found.\n\nFailure to do so may result in incorrect survey positioning."},
        {43002, "Setup file %s was not found in the Kavex search paths."},
        {43003, "Geoid file %s was not found in the Kavex search paths."},
        {43004, "Shift file %s was not found in the Kavex search paths."},
        {43005, "%s Files %s and %s were not found in the Kavex search paths."},
        {43006, "Geoid Model %s could not be found in the %s in the Kavex search paths.\n\n[%s]\n"},
        {43007, "Level Model %s could not be found in the %s in the Kavex search paths.\n\n[%s]\n"},
        {43008, "Survey Datum will be used for Chart Datum or Water Level Reference Model."},
        {43009, "Geoid Model will be used for Chart Datum or Water Level Reference Model."},
        {43010, "No height model files available"},
        {43011, "No height datum model available"},
        {43012, "No geoid height model available"},
        {43013, "No height level model available"},
        {43014, "Vertical model file not defined"},
        {43015, "Vertical model file not linked"},
        {43016, "Absolute geoid model file not defined"},
        {43017, "Relative level model file not defined"},
        {43018, "Vertical models do not use RazedErero project files (*.pro) anymore."},
        {43019, "Create a new KGF model file or convert old model file to *.kgfvom file."},
        {43020, "No Survey Datum defined"},
        {43021, "No Survey Datum ellipsoid available"},
        {43022, "Invalid map projection defined"},
        {43023, "Invalid geoid model defined"},
        {43024, "Invalid shift model defined"},
        {43025, "No Chart Datum defined"},
        {43026,
         "Chart Datum selection requires WGS84 datum or GRS80 datum and datum transformation between WGS84 or GRS80 "
         "datum and Survey Datum."},
        {43027,
         "Water Level Reference Model requires WGS84 datum or GRS80 datum and datum transformation between WGS84 or "
         "GRS80 datum and Survey Datum."},
        {43028, "GNSS system requires WGS84 datum and datum transformation between WGS84 datum and Survey Datum."},
        {43029, "\n--File Found--\n%s\n\n--File(s) Not Found--\n%s"},
    };
    // The texts come back as stored, with their %s placeholders unfilled, so a caller has to
    // supply arguments in the order and number shown in the table.
    for (const auto& [id, text] : texts) EXPECT_EQ(GetGeodeticMessageText(id), text) << id;
    // The table covers 43000 to 43029 without gaps. The ids next to both ends give an empty text,
    // and so does a negative id whose magnitude would be in range.
    for (int outside : {42999, 43030, 0, -43000}) EXPECT_EQ(GetGeodeticMessageText(outside), "") << outside;
}

}  // namespace
