/*
 * Checks how a CGeoidInfo description is filled, sized and tied to its model file. Ids 0, 1, 900,
 * 1000 and 1900 have descriptions of their own, while other ids are looked up in the geo2 registry
 * and fall back to the default description when nothing is found. Tables of rows pair an input
 * with the fields expected from it, and ExpectDefault checks the fallback. The model source is
 * state shared between descriptions, so the source setting or the fake registry has to be in place
 * before a CGeoidInfo is constructed from an id.
 */
#include "legacy_geodesy/geoid/GeoidInfo.h"

#include "geo2/grids/VerticalModels.h"
#include "geo2/items/DatumEllipsoid.h"
#include "legacy_geodesy/geoid/GeoidVocabulary.h"
#include "tests/legacy_geodesy/support/FakeGeoidRegistry.h"
#include "tests/legacy_geodesy/support/SearchFolders.h"
#include "tests/platform/registry/RegistryTestStore.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using LegacyTest::FakeGeoidRegistry;
using LegacyTest::GeoidModelEntry;
using LegacyTest::SearchFolders;

// The default description equals the one for id 0. A lookup that fails therefore shows id 0, not
// the id asked for, and -999 marks a grid size not worked out yet.
void ExpectDefault(const CGeoidInfo& info) {
    EXPECT_EQ(info.id, 0);
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.calcOption, 0);
    EXPECT_EQ(info.dataField, -1);
    EXPECT_EQ(info.fileUnit, -1);
    EXPECT_EQ(info.fileType, -1);
    EXPECT_EQ(info.GeoidName, "Datum Ellipsoid");
    EXPECT_EQ(info.DatumName, "Undefined or Horizontal Datum");
    EXPECT_EQ(info.ShortName, "Horizontal Datum");
    EXPECT_EQ(info.GeoidFile, "");
    EXPECT_EQ(info.Mask, -999.0);
    EXPECT_EQ(info.Factor, 1.0);
    EXPECT_EQ(info.StDev, 0.0);
    EXPECT_EQ(info.min1, -90.0);
    EXPECT_EQ(info.max2, 180.0);
    EXPECT_EQ(info.rows, -999);
    EXPECT_EQ(info.nodes, -999);
}

// A source that is never in force, to show a description did not consult one.
struct SourceSetting {
    // SetGeoidModelSource hands back the source it replaces. Keeping that value lets the
    // destructor restore it, even when a failed assertion leaves the test early.
    explicit SourceSetting(int source) : previous(SetGeoidModelSource(source)) {}
    ~SourceSetting() { SetGeoidModelSource(previous); }
    int previous;
};

}  // namespace

TEST(GeoidInfo, BuiltInDescriptions) {
    struct Row {
        int id;
        const char* geoidName;
        const char* datumName;
        const char* shortName;
        int calc, fileOption, fileUnit, fileType;
        double stDev;
    };
    const Row rows[] = {
        {0, "Datum Ellipsoid", "Undefined or Horizontal Datum", "Horizontal Datum", 0, 0, -1, -1, 0.0},
        {1, "Datum Ellipsoid", "Manual Height Offset", "Manual Offset", 0, 0, -1, -1, 0.1},
        {900, "Local Geoid Height Model - KGF Vertical Offset Model", "Geoid Height - KGF Vertical Offset Model",
         "KGF Vertical Offset Model", 32, 42, 2, 0x8000, 0.05},
        {1000, "Vertical Datum", "No Height Level Correction Applied", "No Level Correction", 0, 0, -1, -1, 0.0},
        {1900, "Local Height Level Model - KGF Vertical Offset Model", "Height Level - KGF Vertical Offset Model",
         "KGF Vertical Offset Model", 32, 42, 2, 0x8000, 0.05},
    };
    // No source in force: whatever a built-in description holds is its own.
    const SourceSetting none(7);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        EXPECT_TRUE(IsBuiltInModelId(r.id));
        // The constructor and GetBuiltInInfo are two ways to the same description, so both go
        // through the same checks.
        for (const CGeoidInfo& info : {CGeoidInfo(r.id), GetBuiltInInfo(r.id)}) {
            EXPECT_EQ(info.id, r.id);
            EXPECT_EQ(info.status, 0);
            EXPECT_EQ(info.GeoidName, r.geoidName);
            EXPECT_EQ(info.DatumName, r.datumName);
            EXPECT_EQ(info.ShortName, r.shortName);
            EXPECT_EQ(info.calcOption, r.calc);
            EXPECT_EQ(info.fileOption, r.fileOption);
            EXPECT_EQ(info.fileUnit, r.fileUnit);
            EXPECT_EQ(info.fileType, r.fileType);
            EXPECT_EQ(info.fileDatum, 0);
            EXPECT_DOUBLE_EQ(info.StDev, r.stDev);
        }
    }
    // These are ids next to the built-in ones, such as 899 for 900 and 1001 for 1000. A range test
    // in place of exact ids would let some of them through.
    for (int id : {-1, 2, 899, 999, 1001, 1899, 1999}) {
        EXPECT_FALSE(IsBuiltInModelId(id)) << id;
        ExpectDefault(GetBuiltInInfo(id));
    }
    // Unknown ids without a source, and negative ids, give the default description.
    ExpectDefault(CGeoidInfo(-5));
    // Id 5 gives the default only because source 7 is still set by the object above. With a
    // registry in force the same id could be found there.
    ExpectDefault(CGeoidInfo(5));
}

TEST(GeoidInfo, DescriptionsFromTheGeo2Registry) {
    SearchFolders folders;
    // The file exists under the program's geo folder, while the entry for id 7 names
    // D:\models\abc.gtx. The lookup has to drop the stored folder and search by file name.
    const std::string gtx = SearchFolders::Touch(folders.ProgramGeo() + "/Geoid/abc.gtx");
    GeoidModelEntry europe{7, "Europe Geoid", 0, 9, "D:\\models\\abc.gtx", "Europe", "WGS 84", true, 0.03};
    GeoidModelEntry tin{8, "Local TIN", 2, 6, "local.bin", "", "ETRS89"};
    GeoidModelEntry spline{9, "Spline model", 1, 8, "", "", "Bessel 1841"};
    GeoidModelEntry level{1005, "", 0, 20, "lat.kgfvom", "North Sea", "WGS 84"};
    // The fake registry is filled before the first CGeoidInfo is built, because the constructor
    // does the lookup.
    FakeGeoidRegistry geo2({europe, tin, spline, level});

    struct Row {
        int id;
        int calc, fileOption, fileDatum;
        const char* name;
        const char* shortName;
        const char* file;
    };
    // The short name is the file name without extension, followed by the area in brackets if there
    // is one: abc.gtx with Europe gives "abc (Europe)". Id 9 has no file and takes the model name
    // instead. Id 1005 has no model name, so the default "Datum Ellipsoid" stays.
    const Row rows[] = {
        {7, 10, 28, -2, "Europe Geoid", "abc (Europe)", gtx.c_str()},
        {8, 32, 10, -3, "Local TIN", "local", "local.bin"},  // not found: the bare name
        {9, 11, 10, 0, "Spline model", "Spline model", ""},
        {1005, 10, 42, -2, "Datum Ellipsoid", "lat (North Sea)", "lat.kgfvom"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        const CGeoidInfo info(r.id);
        EXPECT_EQ(info.id, r.id);
        EXPECT_EQ(info.status, 1);
        EXPECT_EQ(info.calcOption, r.calc);
        EXPECT_EQ(info.fileOption, r.fileOption);
        EXPECT_EQ(info.fileType, 0x8000);
        EXPECT_EQ(info.fileDatum, r.fileDatum);
        EXPECT_EQ(info.GeoidName, r.name);
        EXPECT_EQ(info.ShortName, r.shortName);
        EXPECT_EQ(info.GeoidFile, r.file);
    }
    EXPECT_DOUBLE_EQ(CGeoidInfo(7).StDev, 0.03);
    // The entry for id 8 sets no deviation, which reads as 0.0.
    EXPECT_DOUBLE_EQ(CGeoidInfo(8).StDev, 0.0);
    // An id the registry does not hold.
    ExpectDefault(CGeoidInfo(12));
    // A failed lookup leaves id 0, so the description does not claim the id it was asked for.
    EXPECT_FALSE(CGeoidInfo(12).IsId(12));
}

TEST(GeoidInfo, CodesFromGridModelParameters) {
    Orv::geo2::grid_model_parameters p;
    p.set_orv_id(42);
    // Codes 0, 1 and 2 have their own calculation option. Anything outside them, here -1 and 3,
    // falls back to 10.
    const std::pair<int, int> interpolation[] = {{0, 10}, {1, 11}, {2, 32}, {-1, 10}, {3, 10}};
    for (const auto& [code, expected] : interpolation) {
        p.set_interpolation(code);
        EXPECT_EQ(CalcOptionFromGridModel(p), expected) << code;
    }
    // The mapping is not a plain offset: 9 gives 28 and 20 gives 42. Codes without an option of
    // their own, including those beyond both ends, give 10.
    const std::pair<int, int> formats[] = {{0, 10},  {1, 11},  {2, 12},  {3, 13},  {4, 16}, {5, 17},  {6, 10},
                                           {7, 19},  {8, 10},  {9, 28},  {10, 20}, {11, 21}, {12, 10}, {19, 10},
                                           {20, 42}, {-1, 10}, {21, 10}};
    for (const auto& [code, expected] : formats) {
        p.set_file_format(code);
        EXPECT_EQ(FileOptionFromGridModel(p), expected) << code;
    }
    // Units 2 to 4 map to one less, so 3 gives 2. The other codes give 0.
    const std::pair<int, int> units[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 0}, {-1, 0}};
    for (const auto& [code, expected] : units) {
        p.set_file_unit(code);
        EXPECT_EQ(FileUnitFromGridModel(p), expected) << code;
    }
    EXPECT_EQ(FileTypeFromGridModel(p), 0x8000);
    p.set_ellipsoid(Orv::geo2::datum_ellipsoid::wgs_84());
    EXPECT_EQ(FileDatumFromGridModel(p), -2);
    p.set_ellipsoid(Orv::geo2::datum_ellipsoid::grs_1980());
    EXPECT_EQ(FileDatumFromGridModel(p), -3);
    // An ellipsoid other than the two above gives 0, the same value the registry test expects for
    // its Bessel entry.
    p.set_ellipsoid_by_name("Bessel 1841");
    EXPECT_EQ(FileDatumFromGridModel(p), 0);

    // A built-in id takes the built-in description whatever the parameters say.
    p.set_orv_id(900);
    p.set_name("Other");
    const CGeoidInfo builtIn(p);
    EXPECT_EQ(builtIn.id, 900);
    EXPECT_EQ(builtIn.status, 0);
    EXPECT_EQ(builtIn.GeoidName, "Local Geoid Height Model - KGF Vertical Offset Model");
}

TEST(GeoidInfo, GridSizeFollowsTheArea) {
    struct Row {
        double min1, max1, step1, min2, max2, step2;
        int rows, columns;
    };
    // The size is the span divided by the step, rounded, plus one for the closing edge: (55 - 50)
    // / 0.25 + 1 = 21 rows and (8 - 2) / 0.5 + 1 = 13 columns. With steps of 0.001, 180001 rows
    // and 360001 columns each fit an int, but their product of about 6.5e10 does not, so the size
    // stays at -999.
    const Row areas[] = {
        {-90, 90, 1, -180, 180, 1, 181, 361},
        {50, 55, 0.25, 2, 8, 0.5, 21, 13},
        {0, 2.5, 1, 0, 1, 1, 4, 2},       // 2.5 steps round away from zero
        {50, 55, 0, 2, 8, 0.5, -999, -999},
        {50, 55, 0.25, 2, 8, -0.5, -999, -999},
        {55, 50, 0.25, 2, 8, 0.5, -999, -999},   // inverted: no grid
        {-90, 90, 1e-9, -180, 180, 1e-9, -999, -999},  // too many nodes
        {-90, 90, 0.001, -180, 180, 0.001, -999, -999},
    };
    for (const Row& a : areas) {
        CGeoidInfo info;
        info.min1 = a.min1;
        info.max1 = a.max1;
        info.step1 = a.step1;
        info.min2 = a.min2;
        info.max2 = a.max2;
        info.step2 = a.step2;
        EXPECT_EQ(info.rows, -999);  // not until asked
        // Copy and assignment recompute the size from the steps copied.
        CGeoidInfo copy(info);
        CGeoidInfo assigned;
        assigned = info;
        for (const CGeoidInfo* i : {&copy, &assigned}) {
            EXPECT_EQ(i->rows, a.rows) << a.step1 << " " << a.step2;
            EXPECT_EQ(i->columns, a.columns);
            // Rows, columns and nodes are set together or not at all. A partly valid area, such as
            // one with a single zero step, leaves all three at -999.
            EXPECT_EQ(i->nodes, a.rows == -999 ? -999 : a.rows * a.columns);
        }
    }
    CGeoidInfo info;
    // The default area is the whole globe, so one-degree steps give 181 by 361 nodes.
    info.step1 = info.step2 = 1.0;
    info.UpdateGridSize();
    EXPECT_EQ(info.nodes, 181 * 361);
    // The reference hides the self-assignment from the compiler, which could otherwise warn about
    // it.
    CGeoidInfo& same = info;
    info = same;  // assignment to itself leaves everything
    EXPECT_EQ(info.nodes, 181 * 361);
    info.Reset();
    EXPECT_EQ(info.nodes, -999);
}

TEST(GeoidInfo, Availability) {
    SearchFolders folders;
    const std::string present = SearchFolders::Touch(folders.Current() + "/present.gtx");
    struct Row {
        int id, status;
        std::string file;
        bool available;
        int statusAfter;
    };
    // The columns after the id are the status before, the file, the result and the status after. A
    // file that is missing turns status 0 or 1 into 3. Status 2 refuses even a present file and is
    // kept, and id 1500 needs no file at all.
    const Row rows[] = {
        {999, 1, "", false, 1},
        {2000, 0, "", false, 0},
        {-1, 0, "", false, 0},
        {1999, 1, "", false, 1},
        {5, 1, folders.Current() + "/missing.gtx", false, 3},
        {5, 0, folders.Current() + "/missing.gtx", false, 3},
        {5, 1, present, true, 1},
        {5, 2, present, false, 2},
        {1500, 0, "", true, 0},
        {5, 3, "", false, 3},
    };
    for (const Row& r : rows) {
        CGeoidInfo info;
        info.id = r.id;
        info.status = r.status;
        info.GeoidFile = r.file;
        EXPECT_EQ(info.IsAvailable(), r.available) << r.id << " " << r.file;
        EXPECT_EQ(info.status, r.statusAfter) << r.id << " " << r.file;
    }
}

TEST(GeoidInfo, FindModelFile) {
    OrvTest::RegistryTestStore store;  // the last project comes from the settings
    SearchFolders folders;
    const std::string grid = SearchFolders::Touch(folders.Resources() + "/Geoid/grid.gtx");
    CGeoidInfo info;
    info.calcOption = 10;
    info.GeoidFile = "grid.gtx";
    std::string path;
    EXPECT_FALSE(info.FindModelFile(path, nullptr));  // an empty path is not looked for
    path = "anything";
    // With option 10 the incoming path only has to be non-empty. Its text is replaced by what is
    // found for GeoidFile.
    EXPECT_TRUE(info.FindModelFile(path, nullptr));  // the description's own file is looked for
    EXPECT_EQ(path, grid);

    info.GeoidFile = "other.gtx";
    path = "grid.gtx";
    EXPECT_FALSE(info.FindModelFile(path, nullptr));  // not found: the bare name does not exist
    // The grid.gtx passed in does exist in the resources, yet GeoidFile decides, so the search
    // fails and the path comes back as the name that was looked for.
    EXPECT_EQ(path, "other.gtx");

    const std::string local = SearchFolders::Touch(folders.SharedGeo() + "/Geoid/survey.kgfvom");
    // Option 32 searches for the file named in the path and leaves GeoidFile, still other.gtx, out
    // of it.
    info.calcOption = 32;
    path = "C:\\old\\survey.kgfvom";
    EXPECT_TRUE(info.FindModelFile(path, nullptr));
    EXPECT_EQ(path, local);
    path = "C:\\old\\gone.kgfvom";
    EXPECT_FALSE(info.FindModelFile(path, nullptr));
    // A failed search under option 32 gives the caller's path back unchanged, folder included.
    EXPECT_EQ(path, "C:\\old\\gone.kgfvom");
}
