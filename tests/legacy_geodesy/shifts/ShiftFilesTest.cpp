/*
 * Checks which grid files a shift definition needs, whether they are found, and what is logged
 * when they are not. Definitions go first through ShiftFileNames, which gives the names, and then
 * through CheckShiftDefinitionFiles, with the files absent, half present and complete. The same
 * questions are then asked by shift code, where an unknown code has results of its own. The last
 * test attaches a prime meridian to an ellipsoid and checks its longitude arithmetic and its
 * rotation of coordinates.
 */
#include "legacy_geodesy/shifts/ShiftFiles.h"

#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy_base/datum/DatumMatch.h"
#include "legacy_geodesy_base/shifts/BuiltInShifts.h"
#include "legacy_geodesy/shifts/FileLookup.h"
#include "legacy_geodesy/shifts/PrimeMeridian.h"
#include "legacy_geodesy/shifts/ShiftList.h"
#include "project/settings/ProjectSettings.h"
#include "tests/legacy_geodesy/support/FakeGeo2.h"
#include "tests/legacy_geodesy/support/SearchFolders.h"
#include "tests/platform/registry/RegistryTestStore.h"
#include "tests/project/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace shift_files_test {

using LegacyTest::FakeGeo2;
using LegacyTest::SearchFolders;

// Follows each logged message. The message ends with a line break and this text begins with one,
// which leaves an empty line between them.
const std::string kAdvice =
    "\nPlease verify that Setupdesk is using the correct geodetic datums and that the required geodetic files are "
    "found.\n\nFailure to do so may result in incorrect survey positioning.";

// Builds a definition through the built-in route, so that a test can pair any type with any file
// name. Only those two vary; the code, source and description are the same for all callers.
CShiftInfo Definition(int type, const char* file) {
    const BuiltInShift entry{9000, type, 2, 0, 0, 0, 0, file, "Test grid", 0.05};
    CShiftInfo info;
    info.SetFromBuiltIn(entry);
    return info;
}

// One definition, the names it must give and where its files are put. A null missing text marks a
// type that needs no files, for which the check returns 0 and logs nothing.
struct NamesCase {
    const char* what;
    int type;
    const char* file;
    int count;
    const char* first;
    const char* second;
    const char* folder;  // sub-folder of a search folder where the files go
    const char* missing; // the logged text when they are not there
};

}  // namespace shift_files_test

using namespace shift_files_test;

// File names by type, and the check with the files absent and present.
TEST(ShiftFiles, NamesAndChecksByType) {
    SearchFolders folders;
    FakeGeo2 geo2(true);
    OrvTest::RegistryTestStore store;
    CProjectSettings project(1, 0);
    // Gives the project a folder of its own, used near the end for a file that none of the shared
    // folders holds.
    project.projectFolder = folders.Other("project");

    // Types 4, 5, 6, 8 and 16 have fixed names and ignore the definition's file field. Types 2 and
    // 3 append .las and .los, types 13 and 15 append E.bin and N.bin, and type 14 takes the name
    // as it is. Type 12 adds .gsb unless the name already ends in it, in either case: ntv2_0
    // becomes ntv2_0.gsb, but NTV2_0.GSB stays. The returned names keep a path, while the logged
    // text has only the file name.
    const NamesCase cases[] = {
        {"RDNAPTRANS 2000", 4, "", 2, "RDNAPTRANSX2C.grd", "RDNAPTRANSY2C.grd", "Shift",
         "RDNAPTRANS Files RDNAPTRANSX2C.grd and RDNAPTRANSY2C.grd were not found in the Kavex search paths.\n"},
        {"RDNAPTRANS 2004", 5, "ignored", 2, "RDNAPTRANSX2C.grd", "RDNAPTRANSY2C.grd", "Shift",
         "RDNAPTRANS Files RDNAPTRANSX2C.grd and RDNAPTRANSY2C.grd were not found in the Kavex search paths.\n"},
        {"RDNAPTRANS 2008", 8, "", 2, "RDNAPTRANSX2C.grd", "RDNAPTRANSY2C.grd", "Shift",
         "RDNAPTRANS Files RDNAPTRANSX2C.grd and RDNAPTRANSY2C.grd were not found in the Kavex search paths.\n"},
        {"OSTN02", 6, "", 2, "OSTN02E.BIN", "OSTN02N.BIN", "Shift",
         "OSTN02 Files OSTN02E.BIN and OSTN02N.BIN were not found in the Kavex search paths.\n"},
        {"OSTN15", 16, "", 2, "OSTN15E.BIN", "OSTN15N.BIN", "Shift",
         "OSTN15 Files OSTN15E.BIN and OSTN15N.BIN were not found in the Kavex search paths.\n"},
        {"NADCON", 2, "conus", 2, "conus.las", "conus.los", "NadCon",
         "NADCON Files conus.las and conus.los were not found in the Kavex search paths.\n"},
        {"HARN by a path", 3, "/data/flhpgn", 2, "/data/flhpgn.las", "/data/flhpgn.los", "NadCon",
         "HARN Files flhpgn.las and flhpgn.los were not found in the Kavex search paths.\n"},
        {"NTv2 without extension", 12, "ntv2_0", 1, "ntv2_0.gsb", "", "Shift",
         "Shift file ntv2_0.gsb was not found in the Kavex search paths.\n"},
        {"NTv2 with its extension", 12, "ntv2_0.gsb", 1, "ntv2_0.gsb", "", "Shift",
         "Shift file ntv2_0.gsb was not found in the Kavex search paths.\n"},
        {"NTv2 with the extension in upper case", 12, "NTV2_0.GSB", 1, "NTV2_0.GSB", "", "Shift",
         "Shift file NTV2_0.GSB was not found in the Kavex search paths.\n"},
        {"grid shift", 13, "BD72", 2, "BD72E.bin", "BD72N.bin", "Shift",
         "Grid Shift Files BD72E.bin and BD72N.bin were not found in the Kavex search paths.\n"},
        {"projected grid shift", 15, "RDCORR", 2, "RDCORRE.bin", "RDCORRN.bin", "Shift",
         "Grid Shift Files RDCORRE.bin and RDCORRN.bin were not found in the Kavex search paths.\n"},
        {"model file in a geoid folder", 14, "gr3df97a.txt", 1, "gr3df97a.txt", "", "Geoid",
         "Shift file gr3df97a.txt was not found in the Kavex search paths.\n"},
        {"meridian", 8900, "", 0, "", "", nullptr, nullptr},
        {"parameters only", 0, "", 0, "", "", nullptr, nullptr},
    };
    for (const NamesCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CShiftInfo definition = Definition(c.type, c.file);
        // Filled beforehand to show that unused outputs are cleared: a one-file type must empty
        // the second name, and a type without files both.
        std::string first = "old", second = "old";
        EXPECT_EQ(ShiftFileNames(definition, first, second), c.count);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);

        // Absent: 512 and one log entry with the advice once; nothing without report.
        {
            LogCapture log;
            EXPECT_EQ(CheckShiftDefinitionFiles(&definition, &project, false), c.missing ? 512 : 0);
            EXPECT_TRUE(log.lines.empty());
            EXPECT_EQ(CheckShiftDefinitionFiles(&definition, &project, true), c.missing ? 512 : 0);
            if (c.missing) {
                // Two checks have run by now, but only the one with reporting may log, and it
                // makes a single entry for a pair of files.
                ASSERT_EQ(log.lines.size(), 1u);
                EXPECT_EQ(log.lines[0].first, KLog::Warning);
                EXPECT_EQ(log.lines[0].second, c.missing + kAdvice);
            } else {
                EXPECT_TRUE(log.lines.empty());
            }
        }
        if (c.count == 0) continue;
        // One of two present is still missing; both present: 0 and no entry.
        const std::string dir = folders.Resources() + "/" + c.folder + "/";
        // The path is stripped because a name may carry one. For /data/flhpgn the file is put into
        // the NadCon search folder, so the check must find it there and not at the path in the
        // definition.
        SearchFolders::Touch(dir + GetFileNameFromPath(first, false));
        if (c.count == 2) { EXPECT_EQ(CheckShiftDefinitionFiles(&definition, &project, false), 512); }
        if (c.count == 2) SearchFolders::Touch(dir + GetFileNameFromPath(second, false));
        LogCapture log;
        EXPECT_EQ(CheckShiftDefinitionFiles(&definition, &project, true), 0);
        EXPECT_TRUE(log.lines.empty());
        // The three RDNAPTRANS cases need the same two files. Left in place, they would make the
        // next case's check for absent files fail.
        std::filesystem::remove_all(folders.Resources() + "/" + c.folder);
    }

    // A file in the project's model folder counts; the last project is used
    // when the caller gives none.
    const CShiftInfo ntv2 = Definition(12, "local.gsb");
    // Checked once before the file exists, so that the 0 after creating it can only come from the
    // project's Geoid folder.
    EXPECT_EQ(CheckShiftDefinitionFiles(&ntv2, &project, false), 512);
    SearchFolders::Touch(project.projectFolder.get() + "/Geoid/local.gsb");
    EXPECT_EQ(CheckShiftDefinitionFiles(&ntv2, &project, false), 0);
    SearchFolders::Touch(folders.ProgramGeo() + "/Shift/other.gsb");
    // Named without its extension, while the file on disk is other.gsb; the check completes the
    // name in the same way as ShiftFileNames.
    const CShiftInfo other = Definition(12, "other");
    EXPECT_EQ(CheckShiftDefinitionFiles(&other, nullptr, false), 0);
}

// Asks by code instead of by definition. The codes cover one with files, a meridian, zero, an
// unknown positive code and a negative one.
TEST(ShiftFiles, ByCode) {
    SearchFolders folders;
    FakeGeo2 geo2(true);
    // The result is the number of files, or -1 for a code without a definition. The check value is
    // a separate scale: 512 for absent files and 32 for an unknown code.
    struct Case {
        int code;
        int result;  // of ShiftFileNames
        int type;
        const char* first;
        int check;
        const char* logged;
    };
    // Both 99999 and -5 are unknown to ShiftFileNames and give -1. The check treats them
    // differently: 99999 gives 32 and a warning text, whereas -5 passes silently with 0.
    const Case cases[] = {
        {53, 2, 6, "OSTN02E.BIN", 512,
         "OSTN02 Files OSTN02E.BIN and OSTN02N.BIN were not found in the Kavex search paths.\n"},
        {8903, 0, 8900, "", 0, nullptr},
        {0, 0, 0, "", 0, nullptr},  // the check never looks code 0 up
        {99999, -1, -1, "", 32, "Invalid shift model defined\n"},
        {-5, -1, -1, "", 0, nullptr},
    };
    OrvTest::RegistryTestStore store;
    CProjectSettings project(1, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Starts at a value that no case expects, so an output left unwritten is noticed.
        int type = 7;
        std::string first, second;
        EXPECT_EQ(ShiftFileNames(c.code, type, first, second), c.result);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(first, c.first);
        LogCapture log;
        EXPECT_EQ(CheckShiftFiles(c.code, &project, true), c.check);
        if (c.logged) {
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_EQ(log.lines[0].second, c.logged + kAdvice);
        } else {
            EXPECT_TRUE(log.lines.empty());
        }
    }

    // The flag chooses between the short type name and the full description. A meridian gives its
    // own name even without the flag, and a code without a definition falls back to the name of
    // the given type.
    EXPECT_EQ(ShiftTypeDisplayName(53, 6, false), "OSTN02");
    EXPECT_EQ(ShiftTypeDisplayName(53, 6, true), "ETRS89 to OSGB36 Grid (OSTN02)");
    EXPECT_EQ(ShiftTypeDisplayName(8903, 8900, false), "Paris");
    EXPECT_EQ(ShiftTypeDisplayName(99999, 12, false), "NTv2 Shift");
    EXPECT_EQ(ShiftDefinitionName(157), "BD72/LB72 correctiegrid (Belgium)");
    EXPECT_EQ(ShiftDefinitionFile(157), "BD72LB72");
    // The same field serves two purposes: an accuracy for a grid shift such as 157, and the
    // longitude in decimal degrees for a meridian.
    EXPECT_EQ(ShiftDefinitionValue(157), 0.01);
    EXPECT_NEAR(ShiftDefinitionValue(8903), 2.33722917, 1e-8);
    // An unknown code gives empty strings and 0, so a caller cannot tell it from a definition
    // whose fields are empty.
    EXPECT_EQ(ShiftDefinitionName(99999), "");
    EXPECT_EQ(ShiftDefinitionFile(99999), "");
    EXPECT_EQ(ShiftDefinitionValue(99999), 0.0);
}

TEST(ShiftFiles, PrimeMeridianOfADatum) {
    FakeGeo2 geo2(true);
    struct Case {
        std::int16_t modelCode;
        int attached;
        const char* name;
        double degrees;
    };
    // Each entry gets the meridian kind below, so the code alone decides. 53 is a shift but no
    // meridian, and 8915 lies in the meridian range but has no definition; neither may attach
    // anything.
    const Case cases[] = {{8903, 1, "Paris", 2.33722917}, {8913, 1, "Oslo", 10.722916667},
                          {53, 0, nullptr, 0}, {0, 0, nullptr, 0}, {8915, 0, nullptr, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modelCode);
        DatumEntry entry{};
        entry.modelCode = c.modelCode;
        entry.modelKind = 8900;
        // A new ellipsoid for each case, so that a null meridian means nothing was attached and
        // not that an earlier one was removed.
        CEllipsoid ellipsoid("Clarke 1880 (IGN)", 6378249.2, 0.0, 293.4660212936269, 1.0, 1.0);
        EXPECT_EQ(AttachPrimeMeridian(entry, ellipsoid), c.attached);
        const PrimeMeridian* meridian = ellipsoid.GetPrimeMeridian();
        if (!c.attached) {
            EXPECT_EQ(meridian, nullptr);
            continue;
        }
        ASSERT_NE(meridian, nullptr);
        // Holds the kind 8900 and not the model's own code such as 8903.
        EXPECT_EQ(meridian->Code(), 8900);
        EXPECT_EQ(meridian->Name(), c.name);
        // The meridian keeps its longitude in radians, so it is converted before the comparison
        // with the table's degrees.
        EXPECT_NEAR(meridian->Longitude() * 180.0 / std::numbers::pi, c.degrees, 1e-8);
    }

    CEllipsoid ellipsoid("Bessel 1841", 6377397.155, 0.0, 299.1528128, 1.0, 1.0);
    // This overload takes the name and the longitude in degrees directly, without a datum entry or
    // a lookup by code.
    EXPECT_EQ(AttachPrimeMeridian("Ferro", -17.666666667, ellipsoid), 1);
    const PrimeMeridian& ferro = *ellipsoid.GetPrimeMeridian();
    EXPECT_EQ(ferro.AddTo(0.5), 0.5 + ferro.Longitude());
    // With about -0.3083 radians for Ferro, 0.5 becomes about 0.1917 and must come back as exactly
    // 0.5.
    EXPECT_EQ(ferro.SubtractFrom(ferro.AddTo(0.5)), 0.5);
    // The rotation by the meridian's longitude and back restores a vector.
    double x = 4'000'000.0, y = -1'250'000.0;
    // Changes both coordinates in place: x becomes x cos - y sin, and y becomes y cos + x sin.
    // Both results need the old x and y, so storing the new x before y is calculated would fail
    // the second check. The plus sign in the expected x comes from y being negative.
    ferro.Rotate(x, y);
    EXPECT_NEAR(x, 4'000'000.0 * ferro.Cos() + 1'250'000.0 * ferro.Sin(), 1e-6);
    EXPECT_NEAR(y, -1'250'000.0 * ferro.Cos() + 4'000'000.0 * ferro.Sin(), 1e-6);
    ferro.RotateBack(x, y);
    EXPECT_NEAR(x, 4'000'000.0, 1e-8);
    EXPECT_NEAR(y, -1'250'000.0, 1e-8);
}
