/*
 * Checks how shift definitions are read from a SHIFTS.DAT text and how the list and the free
 * lookup functions answer under each source setting. A table of file texts is written to disk,
 * loaded into a fresh CShiftList and compared record by record with the expected fields. Other
 * tests delete, duplicate or break the file, or switch the source between 0 (the file), 1
 * (built-in table and registry) and 2 (neither). The setting is process-wide, so each change goes
 * through a scope guard that restores it. The last tests compare the shipped file with the
 * built-in source and find the build tree's copy.
 */
#include "legacy_geodesy/shifts/ShiftList.h"

#include "legacy_geodesy_base/shifts/BuiltInShifts.h"
#include "legacy_geodesy/shifts/ShiftFiles.h"
#include "tests/legacy_geodesy/support/FakeGeo2.h"
#include "tests/legacy_geodesy/support/FailingBuffer.h"
#include "tests/legacy_geodesy/support/SearchFolders.h"
#include "tests/project/support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <istream>
#include <string>
#include <vector>

namespace {

using LegacyTest::FakeGeo2;
using LegacyTest::FailingBuffer;
using LegacyTest::SearchFolders;

// The source setting for one test, put back afterwards.
class SourceSetting {
public:
    // The setter returns the setting it replaces, so one call both switches and remembers. Nested
    // or successive guards therefore unwind to the value that was in force before them.
    explicit SourceSetting(int source) : previous_(SetShiftDefinitionSource(source)) {}
    ~SourceSetting() { SetShiftDefinitionSource(previous_); }
    // A copy would restore the setting a second time, possibly after a later guard has changed it.
    SourceSetting(const SourceSetting&) = delete;
    SourceSetting& operator=(const SourceSetting&) = delete;

private:
    int previous_;
};

// Expected values of one record, filled by position. The order follows a version 1 line, where the
// source letter comes before the type; swapping the two would still compile.
struct Fields {
    int code, source, type, count, local, global, projection;
    std::string file, description;
    double accuracy;
};

// Uses EXPECT throughout, so one bad record reports all its wrong fields at once. The accuracy
// gets a tolerance because a meridian's value is calculated from degrees, minutes and seconds and
// need not match to the last bit.
void ExpectFields(const CShiftInfo& info, const Fields& f) {
    EXPECT_EQ(info.GetCode(), f.code);
    EXPECT_EQ(info.GetSource(), f.source);
    EXPECT_EQ(info.GetType(), f.type);
    EXPECT_EQ(info.GetParameterCount(), f.count);
    EXPECT_EQ(info.GetLocalSpheroid(), f.local);
    EXPECT_EQ(info.GetGlobalSpheroid(), f.global);
    EXPECT_EQ(info.GetGridProjection(), f.projection);
    EXPECT_EQ(info.GetFile(), f.file);
    EXPECT_EQ(info.GetDescription(), f.description);
    EXPECT_NEAR(info.GetAccuracy(), f.accuracy, 1e-12);
}

// What a record keeps of its empty values when no field is read.
const Fields kUnread{-1, -1, -1, 7, -1, -1, -1, "", "", 0.0};

// One whole file text and the records it must give, in file order. The name is shown in the
// failure trace.
struct FileCase {
    const char* name;
    const char* text;
    std::vector<Fields> entries;
};

const FileCase kFiles[] = {
    {"no header: the first record is not read, version 0",
     "12,A,0,3,23,,first,0.5\n53,A,1,24,grid,Second record,0.1\n",
     {{53, 1, -1, 7, 1, 24, 0, "grid", "Second record", 0.1}}},
    {"an empty first line is the header",
     "# comment\n\n5,F,2,3,g,desc,1.5\n",
     {{5, 2, -1, 7, 2, 3, 0, "g", "desc", 1.5}}},
    {"V1: eight fields",
     "V1\n300,F,12,3,23,ntv2_0.gsb,NTv2 grid,0.2\n",
     {{300, 2, 12, 0, 3, 23, 0, "ntv2_0.gsb", "NTv2 grid", 0.2}}},
    {"V7 reads as V1",
     "#c\n#c\nV7\n300,F,12,3,23,ntv2_0.gsb,NTv2 grid,0.2\n",
     {{300, 2, 12, 0, 3, 23, 0, "ntv2_0.gsb", "NTv2 grid", 0.2}}},
    {"lower-case v is version 0",
     "v1\n300,F,12,3,23,ntv2_0.gsb,NTv2 grid,0.2\n",
     {{300, 2, -1, 7, 12, 3, 0, "23", "ntv2_0.gsb", 0.0}}},
    {"type 15 puts the fifth field into the grid projection, type 12 into the global spheroid",
     "V1\n157,F,15,7,6,BD72LB72,Belgium,0.01\n158,F,12,7,6,grid,NTv2,0.02\n",
     {{157, 2, 15, 0, 7, 0, 6, "BD72LB72", "Belgium", 0.01}, {158, 2, 12, 0, 7, 6, 0, "grid", "NTv2", 0.02}}},
    {"source letters: exactly A and F",
     "V1\n1,A,0\n2,F,0\n3,a,0\n4, A,0\n5,AF,0\n",
     {{1, 1, 0, 7, 0, 0, 0, "", "", 0},
      {2, 2, 0, 7, 0, 0, 0, "", "", 0},
      {3, 0, 0, 7, 0, 0, 0, "", "", 0},
      {4, 0, 0, 7, 0, 0, 0, "", "", 0},
      {5, 0, 0, 7, 0, 0, 0, "", "", 0}}},
    {"a prime meridian's DDD.MMSS longitude is kept in degrees",
     "V1\n8903,A,8900,0,0,,Paris,2.2014\n8902,A,8900,0,0,,Lisbon,-9.0754862\n",
     {{8903, 1, 8900, 1, 0, 0, 0, "", "Paris", 2.0 + 20.0 / 60.0 + 14.0 / 3600.0},
      {8902, 1, 8900, 1, 0, 0, 0, "", "Lisbon", -(9.0 + 7.0 / 60.0 + 54.862 / 3600.0)}}},
    {"a record of two fields, version 1",
     "V1\n77,A\n",
     {{77, 1, 0, 7, 0, 0, 0, "", "", 0}}},
    {"a record of two fields, version 0",
     "V0\n77,A\n",
     {{77, 1, -1, 7, 0, 0, 0, "", "", 0}}},
    {"a comma ends the description; what follows is the accuracy",
     "V1\n80,A,0,0,0,,Helmert, 2.5,9\n",
     {{80, 1, 0, 7, 0, 0, 0, "", "Helmert", 2.5}}},
    {"fields keep their blanks; numbers are their leading decimal digits",
     "V1\n 81x,A,1 ,  7,23z, a file , a name ,1.5e1m\n",
     {{81, 1, 1, 7, 7, 23, 0, " a file ", " a name ", 15.0}}},
    {"hex forms, nan and inf are no numbers",
     "V1\n0x1F,A,0x0A,nan,inf,,,0x1p3\n",
     {{0, 1, 0, 7, 0, 0, 0, "", "", 0}}},
    {"a number beyond 32 bits reads as 0",
     "V1\n4294967297,A,0,0,0,,,1e999\n",
     {{0, 1, 0, 7, 0, 0, 0, "", "", 0}}},
    {"only a leading # makes a comment; CR LF line ends",
     "V1\r\n# skipped\r\n\r\n #x,A\r\n9,A,0,0,0,,nine,1\r\n",
     {{0, 1, 0, 7, 0, 0, 0, "", "", 0}, {9, 1, 0, 7, 0, 0, 0, "", "nine", 1.0}}},
    {"two records of one code are both kept",
     "V1\n53,A,6,1,24,,first,0.1\n53,A,6,1,24,,second,0.2\n",
     {{53, 1, 6, 7, 1, 24, 0, "", "first", 0.1}, {53, 1, 6, 7, 1, 24, 0, "", "second", 0.2}}},
    {"a negative version reads no field", "V-1\n12,A,12,3,23,x,y,0.5\n8903,A,8900,0,0,,Paris,2.2014\n",
     {kUnread, kUnread}},
    {"an empty file", "", {}},
    {"comments only", "# one\n# two\n", {}},
    {"a header only", "V1\n", {}},
};

// Each case overwrites the same file and loads it into a new list, so no record can carry over
// from the case before. The cases without records still expect a successful load: an empty file is
// not a missing one.
TEST(ShiftDefinitionFile, RecordsAsTheFileHoldsThem) {
    SearchFolders folders;
    for (const FileCase& c : kFiles) {
        SCOPED_TRACE(c.name);
        SearchFolders::Touch(folders.Current() + "/SHIFTS.DAT", c.text);
        CShiftList list;
        ASSERT_TRUE(list.LoadFromFile());
        // Must stop the test on a mismatch, because the loop below indexes both sequences with the
        // same counter.
        ASSERT_EQ(list.GetCount(), c.entries.size());
        for (std::size_t i = 0; i < c.entries.size(); ++i) ExpectFields(list.GetAt(i), c.entries[i]);
    }
}

// Parses three times into one object. The first line fills the type, projection, file and
// description, so anything the shorter second line fails to clear would show up in the comparison.
TEST(ShiftDefinitionFile, ParseStartsFromTheEmptyValues) {
    CShiftInfo info;
    ASSERT_TRUE(info.Parse("157,F,15,7,6,BD72LB72,Belgium,0.01", 1));
    // Version 0 with four fields: 60, A, local 0, global 0. The type goes back from 15 to -1 and
    // the count from 0 to 7.
    ASSERT_TRUE(info.Parse("60,A,0,0", 0));
    ExpectFields(info, {60, 1, -1, 7, 0, 0, 0, "", "", 0});
    // A negative version still returns true, yet leaves even the code at -1.
    ASSERT_TRUE(info.Parse("157,F,15,7,6,BD72LB72,Belgium,0.01", -3));
    ExpectFields(info, kUnread);
}


// Covers two kinds of failure: no file at all, which is silent, and a stream that breaks while
// being read, which logs an error.
TEST(ShiftDefinitionFile, MissingOrFailingFilesGiveFalse) {
    SearchFolders folders;
    LogCapture log;
    CShiftList list;
    // Loaded successfully first, so that the failing load afterwards has a record to clear.
    SearchFolders::Touch(folders.Current() + "/SHIFTS.DAT", "V1\n1,A,0\n");
    ASSERT_TRUE(list.LoadFromFile());
    ASSERT_EQ(list.GetCount(), 1u);
    std::filesystem::remove(folders.Current() + "/SHIFTS.DAT");
    EXPECT_FALSE(list.LoadFromFile());
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_TRUE(log.lines.empty()) << "a missing file is no error";

    // The text breaks off in the middle of its third line. The complete record 53 has to be kept,
    // while the unfinished "54,A,7" must not become a record.
    FailingBuffer buffer("V1\n53,A,6,1,24,,OSTN02,0.1\n54,A,7");
    std::istream in(&buffer);
    EXPECT_FALSE(list.LoadFromFile(in));
    // Records read before the failure stay in the list although the call returns false, so a
    // caller cannot take false to mean an empty list.
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.GetAt(0).GetDescription(), "OSTN02");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].first, KLog::Error);
}

// The file is looked up as the spheroid file is: the shift search folders
// first, then the current directory.
TEST(ShiftDefinitionFile, FoundInTheSearchFoldersThenTheCurrentDirectory) {
    SearchFolders folders;
    // The two files hold different codes, 2 here and 1 in the resources folder, so the code that
    // is loaded tells which file was read.
    const std::string inCurrent = SearchFolders::Touch(folders.Current() + "/SHIFTS.DAT", "V1\n2,A,0\n");
    const std::string inResources = SearchFolders::Touch(folders.Resources() + "/Shift/SHIFTS.DAT", "V1\n1,A,0\n");
    EXPECT_EQ(FindShiftDefinitionFile(), inResources);
    CShiftList list;
    ASSERT_TRUE(list.LoadFromFile());
    EXPECT_EQ(list.GetAt(0).GetCode(), 1);
    std::filesystem::remove(inResources);
    // From the current directory the result is the bare file name, not the full path that Touch
    // returned.
    EXPECT_EQ(FindShiftDefinitionFile(), "SHIFTS.DAT");
    ASSERT_TRUE(list.LoadFromFile());
    EXPECT_EQ(list.GetAt(0).GetCode(), 2);
    std::filesystem::remove(inCurrent);
    // An empty string is the answer when neither place has the file.
    EXPECT_EQ(FindShiftDefinitionFile(), "");
}

// Runs the same list operations under settings 1, 0 and 2, with a file and a registry model both
// present, so that each block shows which of them is left out.
TEST(ShiftDefinitionFile, ListOperationsUnderEachSourceSetting) {
    SearchFolders folders;
    FakeGeo2 geo2(false, {LegacyTest::ShiftModel(5001, 9615, "", Orv::geo2::datum_ellipsoid::grs_1980(),
                                                 Orv::geo2::datum_ellipsoid::wgs_84())});
    // Code 300 appears twice with different descriptions, which lets the file block below show
    // that Find returns the earlier record.
    const std::string file = SearchFolders::Touch(
        folders.Current() + "/SHIFTS.DAT", "V1\n300,F,12,3,23,grid,first,0.2\n300,F,12,3,23,grid,second,0.3\n");

    {
        SourceSetting setting(1);
        CShiftList list;
        EXPECT_TRUE(list.Load());
        EXPECT_EQ(list.GetCount(), 0u) << "the registry source fills the list on request";
        // Find makes the built-in entry when it is asked for, which takes the count from 0 to 1.
        // Code 300 is only in the file, so asking for it gives null and adds nothing.
        EXPECT_NE(list.Find(53), nullptr);
        EXPECT_EQ(list.Find(300), nullptr);
        EXPECT_EQ(list.GetCount(), 1u);
        EXPECT_TRUE(ShiftDefinitionsAvailable());
    }
    {
        SourceSetting setting(0);
        CShiftList list;
        EXPECT_TRUE(list.Load());
        ASSERT_EQ(list.GetCount(), 2u);
        const CShiftInfo* found = list.Find(300);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->GetDescription(), "first");
        // Built-in codes and registry models exist only when the file lists them.
        EXPECT_EQ(list.Find(53), nullptr);
        EXPECT_EQ(list.Find(5001), nullptr);
        EXPECT_EQ(list.GetCount(), 2u);
        // Started at 0 to show that a failed lookup still writes its outputs: -1 for the code and
        // 7 for the count.
        int code = 0, type = 0, source = 0, count = 0;
        EXPECT_FALSE(list.GetShiftInfo(53, code, type, source, count));
        EXPECT_EQ(code, -1);
        EXPECT_EQ(count, 7);
        EXPECT_TRUE(list.GetShiftInfo(300, code, type, source, count));
        EXPECT_EQ(type, 12);
        EXPECT_TRUE(ShiftDefinitionsAvailable());

        // Availability is looked up again on each call, so it turns false as soon as the file is
        // gone. The failed Load also empties the list, unlike the one under setting 2.
        std::filesystem::remove(file);
        EXPECT_FALSE(ShiftDefinitionsAvailable());
        EXPECT_FALSE(list.Load());
        EXPECT_EQ(list.GetCount(), 0u);
        EXPECT_EQ(list.Find(300), nullptr);
        // Put back for the next block, which loads it again.
        SearchFolders::Touch(file, "V1\n300,F,12,3,23,grid,first,0.2\n");
    }
    {
        SourceSetting setting(2);
        CShiftList list;
        // Loading the file explicitly works under setting 2 as well; only Load and the
        // availability check follow the setting.
        ASSERT_TRUE(list.LoadFromFile());
        EXPECT_FALSE(list.Load());
        EXPECT_EQ(list.GetCount(), 1u) << "the list is left as it was";
        EXPECT_NE(list.Find(300), nullptr);
        // With setting 2 Find does not make built-in entries, so only what is already in the list
        // can be found.
        EXPECT_EQ(list.Find(53), nullptr);
        EXPECT_EQ(list.GetCount(), 1u);
        EXPECT_FALSE(ShiftDefinitionsAvailable());
    }
}

// The process-wide list that the definitions' users read follows the
// setting: under the file source it holds the file's records alone.
TEST(ShiftDefinitionFile, TheProcessListFollowsTheSetting) {
    SearchFolders folders;
    FakeGeo2 geo2;
    // "Paris (file)" differs from the built-in name "Paris" on purpose, so the name shows which
    // source answered for code 8903.
    SearchFolders::Touch(folders.Current() + "/SHIFTS.DAT",
                         "V1\n300,F,12,3,23,grid,Grid 300,0.2\n8903,A,8900,0,0,,Paris (file),2.2014\n");
    const std::string ostn02 = "ETRS89 to OSGB36 Grid (OSTN02)";
    // Asked before the switch, so that an entry for 53 already exists. Under the file source it
    // must be gone again, not linger from this call.
    EXPECT_EQ(ShiftDefinitionName(53), ostn02);
    {
        SourceSetting setting(0);
        EXPECT_EQ(ShiftDefinitionName(300), "Grid 300");
        EXPECT_EQ(ShiftDefinitionFile(300), "grid");
        EXPECT_EQ(ShiftDefinitionName(53), "");
        EXPECT_EQ(ShiftDefinitionName(8903), "Paris (file)");
        EXPECT_NEAR(ShiftDefinitionValue(8903), 2.0 + 20.0 / 60.0 + 14.0 / 3600.0, 1e-12);
    }
    // The guard has restored the setting here, and the file's records must have left the process
    // list with it.
    EXPECT_EQ(ShiftDefinitionName(300), "");
    EXPECT_EQ(ShiftDefinitionName(8903), "Paris");
    EXPECT_EQ(ShiftDefinitionName(53), ostn02);
}

// The shipped file holds every built-in definition and every prime meridian
// geo2 knows, as the built-in source gives them.
TEST(ShiftDefinitionFile, ShippedFileMatchesTheBuiltInSource) {
    FakeGeo2 geo2;
    CShiftList fromFile;
    ASSERT_TRUE(fromFile.LoadFromFile(ORV_SHIPPED_SHIFTS_DAT));
    // Never loaded: its entries are made one at a time by the Find calls in the loop.
    CShiftList builtIn;
    std::vector<int> listed;
    for (std::size_t i = 0; i < fromFile.GetCount(); ++i) {
        const CShiftInfo& entry = fromFile.GetAt(i);
        SCOPED_TRACE(entry.GetCode());
        listed.push_back(entry.GetCode());
        const CShiftInfo* expected = builtIn.Find(entry.GetCode());
        ASSERT_NE(expected, nullptr);
        // The entry's own accuracy is passed as the expected one, which switches off the strict
        // 1e-12 comparison inside the helper. The real comparison follows with the wider tolerance
        // of 1e-9.
        ExpectFields(entry, {expected->GetCode(), expected->GetSource(), expected->GetType(),
                             expected->GetParameterCount(), expected->GetLocalSpheroid(),
                             expected->GetGlobalSpheroid(), expected->GetGridProjection(), expected->GetFile(),
                             expected->GetDescription(), entry.GetAccuracy()});
        EXPECT_NEAR(entry.GetAccuracy(), expected->GetAccuracy(), 1e-9);
    }
    // Built in the order the file must have: the built-in table, then the meridians from 8901 to
    // 8920 that can be found, then 1026. Comparing whole vectors also catches a duplicate, an
    // extra record or a changed order.
    std::vector<int> wanted;
    for (const BuiltInShift& shift : BuiltInShifts()) wanted.push_back(shift.code);
    for (int code = 8901; code <= 8920; ++code)
        if (CShiftList().Find(code) != nullptr) wanted.push_back(code);
    wanted.push_back(1026);
    EXPECT_EQ(listed, wanted);
}

TEST(ShiftDefinitionFile, TheBuildTreeCopyIsFoundInTheProgramsGeodesyData) {
    const SearchFolders folders;
    ::setenv("ORV_COMMON_PROGRAM_FILES", ORV_PROGRAM_FILES_BUILD_DIR, 1);  // put back with the folders
    // Below the common program files folder the file is expected under ORV/Geo/Shift.
    EXPECT_EQ(FindShiftDefinitionFile(), std::string(ORV_PROGRAM_FILES_BUILD_DIR) + "/ORV/Geo/Shift/SHIFTS.DAT");
    SourceSetting setting(0);
    CShiftList list;
    EXPECT_TRUE(list.Load());
    // Under the file source a built-in code is found only if the file lists it, so this proves the
    // build tree's copy was really read.
    EXPECT_NE(list.Find(53), nullptr);
}

}  // namespace
