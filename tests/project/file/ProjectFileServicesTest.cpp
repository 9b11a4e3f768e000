/*
 * Checks the BlockFile services that work on a whole project: the text dump, the copy of the
 * definitions, the version queries and the survey unit name, followed by the code texts and the
 * interactive log flag. Project files are put together in memory from a count and a row of blocks,
 * and only the unit name test writes them to disk. The copy tests read the destination back
 * through the same list classes that wrote the source, so they compare content and not raw file
 * bytes. The unit library and the log flag outlive a single test and are put back afterwards.
 */
#include "project/file/BlockFile.h"

#include "foundation/logging/KLog.h"
#include "foundation/files/FileHelpers.h"
#include "platform/resources/ProductResources.h"
#include "platform/units/UnitLibrary.h"
#include "project/definitions/SysDefList.h"
#include "project/header/HdrList.h"
#include "tests/project/file/HistoryFixtures.h"
#include "tests/project/header/HdrRecordBuilder.h"
#include "tests/project/support/LogCapture.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using Orv::Project::MemoryFile;
using Bytes = std::vector<std::uint8_t>;

// The vector starts with a line of its own, so an exact match with the expected lines also proves
// that Dump replaces the content instead of adding to it.
std::vector<std::string> DumpOf(const Bytes& bytes) {
    MemoryFile file(bytes);
    std::vector<std::string> lines{"stale"};
    BlockFile::Dump(file, lines);
    return lines;
}

TEST(ProjectFileDump, AFileWithoutBlocksIsThreeLines) {
    const std::vector<std::string> expected = {"---------- ORV File contains 0 blocks ----------",
                                               "---------- History list -------------------------",
                                               "---------- ORV File end -------------------------"};
    EXPECT_EQ(DumpOf(BlockFileBuilder().Bytes()), expected);
    // The walk follows the count only as far as "is there any": a count of
    // 0 lists nothing even with blocks behind it.
    EXPECT_EQ(DumpOf(BlockFileBuilder().Count(0).Block(33, 4).Bytes()), expected);
}

TEST(ProjectFileDump, BlocksAndHistoryLineByLine) {
    const SYSTEMTIME start = Time(12, 34, 56, 789), end = Time(13, 0, 0, 5);
    const Bytes history = HistoryPayload({{5, Entry(1, 5, 7, start, end, "surveyor", "first line")},
                                          {8, Entry(0, 8, 1, start, end, "", "converted: not listed")}});
    // Three blocks counted, four present: the walk follows the headers.
    const Bytes file = BlockFileBuilder()
                           .Count(3)
                           .Block(33, 10)
                           .Block(0, 4)
                           .Block(35, history)
                           .Block(46, 0)
                           .Bytes();
    // Offsets in the dump point at the payload, behind the 8-byte block header. The first is 4 + 8
    // = 12, the second 12 + 10 + 8 = 30, and this one 30 + 4 + 8 = 42. Block 46 then follows at 42
    // + 11280 + 8 = 11330.
    const std::size_t historyPayload = 4 + 8 + 10 + 8 + 4 + 8;
    // The heading repeats the stored count of 3 although four blocks are listed. An entry is
    // numbered one above its slot, so slot 5 prints as [6], and slot 8 is passed over for its
    // version 0.
    const std::vector<std::string> expected = {
        "---------- ORV File contains 3 blocks ----------",
        " Block Id 33 'Header Definitions' Offset 12 Size 10",
        " Block Id 0 'Unused block type' Offset 30 Size 4",
        " Block Id 35 'History Information' Offset " + std::to_string(historyPayload) + " Size 11280",
        " Block Id 46 'Unknown block type' Offset " + std::to_string(historyPayload + 11280 + 8) + " Size 0",
        "---------- History list -------------------------",
        "[6]: version 1, action 5, tag 7, start time 12:34:56.789",
        "       end time 13:00:00.005, user surveyor, comment first line",
        "---------- ORV File end -------------------------",
    };
    const auto lines = DumpOf(file);
    // The sizes must agree before the loop, since it indexes expected by the length of lines.
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;

    // A payload running past the end ends the walk; an unset time prints as invalid.
    const Bytes cut = BlockFileBuilder()
                          .Block(35, HistoryPayload({{1, Entry(1, 1, -3, SYSTEMTIME{}, end, "", "")}}))
                          .BlockWithSize(40, 1000, Bytes(10, 0))
                          .Bytes();
    const auto cutLines = DumpOf(cut);
    // Seven lines are the heading, two blocks, the history heading, two lines for the one entry
    // and the end. Block 40 is still listed, with the size from its header, although only 10 of
    // its 1000 bytes exist. Its offset is 12 + 11280 + 8 = 11300.
    ASSERT_EQ(cutLines.size(), 7u);
    EXPECT_EQ(cutLines[2], " Block Id 40 'Observation Definitions' Offset 11300 Size 1000");
    EXPECT_EQ(cutLines[4], "[2]: version 1, action 1, tag -3, start time Invalid");
}

// A source project: header list, system list and a history of twelve actions.
Bytes SourceProject(CHdrList& headers, CSysDefList& systems) {
    // The caller's lists are filled as well as written, so they serve as the expected values after
    // a copy. The 6 and 20 come back as the start of the version text 6.20.0002, and the text of
    // record 153 is the survey unit name.
    HdrRecord(151).Int(0, 6).Int(4, 20).AddTo(headers);
    HdrRecord(153).FieldText(0, 40, "Survey feet").Double(40, 0.3048006096).AddTo(headers);
    HdrRecord(139).Float(0, 17.0f).AddTo(headers);
    for (std::int32_t id : {3, 8}) {
        sSysDef s{};
        s.systemId = id;
        s.systemType = 12;
        std::snprintf(s.name, sizeof s.name, "system %d", id);
        systems.AddTail(s);
    }
    // Twelve used entries with a user make a copied history easy to tell from a fresh one, which
    // has a single entry without a user.
    CHisList history;
    for (int action = 1; action <= 12; ++action) history.SetUserComment(action, "someone", "before");
    MemoryFile file;
    // Counts block 40 and one block each for headers, systems and history. The lists only append
    // their blocks, so the count is written first.
    const std::int32_t count = 4;
    file.Write(&count, 4);
    const Bytes other = BlockFileBuilder().Block(40, 16, 0x40).Bytes();
    // The builder's bytes begin with a count of their own. Skipping those 4 bytes keeps a second
    // count from being taken for a block header.
    file.Write(other.data() + 4, other.size() - 4);
    headers.WriteToFile(file, 0);
    systems.WriteToFile(file);
    history.WriteToFile(file);
    return file.Bytes();
}

TEST(ProjectFileCopy, HeadersSystemsAndAFreshHistory) {
    CHdrList headers;
    CSysDefList systems;
    MemoryFile source(SourceProject(headers, systems));
    MemoryFile destination;
    const std::int32_t count = 3;  // the caller's count
    destination.Write(&count, 4);
    const SYSTEMTIME t0 = Orv::Platform::GetSystemTime();
    // The three blocks are headers, systems and history, appended behind the count that the caller
    // wrote. Without a destination there is nothing to write and the answer is 0.
    EXPECT_EQ(BlockFile::CopyProjectDefinitions(source, &destination, 0, 0, 0), 3);
    const SYSTEMTIME t1 = Orv::Platform::GetSystemTime();
    EXPECT_EQ(BlockFile::CopyProjectDefinitions(source, nullptr, 0, 0, 0), 0);

    MemoryFile copy(destination.Bytes());
    CHdrList headersBack;
    ASSERT_EQ(headersBack.ReadFromFile(copy, 0, 0), 1);
    // GetAt is called with the same index on both lists, so the counts have to match before the
    // loop.
    ASSERT_EQ(headersBack.GetCount(), headers.GetCount());
    for (std::size_t i = 0; i < headers.GetCount(); ++i) {
        const sHdrEntry& a = *headers.GetAt(i);
        const sHdrEntry& b = *headersBack.GetAt(i);
        EXPECT_EQ(a.type, b.type);
        // Stops the test on a size mismatch, because memcmp below would otherwise read past the
        // shorter record.
        ASSERT_EQ(a.size, b.size);
        EXPECT_EQ(std::memcmp(a.data.get(), b.data.get(), static_cast<std::size_t>(a.size)), 0) << i;
    }
    CSysDefList systemsBack;
    ASSERT_TRUE(systemsBack.ReadFromFile(copy));
    EXPECT_EQ(systemsBack.Compare(systems), 0);
    CHisList history;
    ASSERT_EQ(history.ReadFromFile(copy), 35);
    // None of the twelve source entries comes along. The copy starts a history with action 2
    // alone, stamped once between t0 and t1 with tag 0 and no user.
    EXPECT_EQ(history.GetUsedCount(), 1);
    EXPECT_EQ(history[2].version, 1);
    EXPECT_EQ(history[2].TagId, 0);
    EXPECT_STREQ(history[2].user, "");
    EXPECT_TRUE(TimeBetween(t0, history[2].startTime, t1));
    EXPECT_TRUE(SameTime(history[2].startTime, history[2].endTime));
}

TEST(ProjectFileVersion, TextAndBuildOfTheHeaderList) {
    CHdrList headers;
    CSysDefList systems;
    MemoryFile source(SourceProject(headers, systems));
    EXPECT_EQ(BlockFile::GetVersionText(source), "6.20.0002");
    // The build is the last group of the version text as a number: 0002 gives 2 here, and 0021
    // gives 21 below.
    EXPECT_EQ(BlockFile::GetVersionBuild(source), 2);
    // Without a header block the list is empty: the current version.
    MemoryFile none(BlockFileBuilder().Block(40, 8).Bytes());
    // These two values follow the program's current version and have to change together with it.
    EXPECT_EQ(BlockFile::GetVersionText(none), "7.00.0021");
    EXPECT_EQ(BlockFile::GetVersionBuild(none), 21);
}

// An old project without a version record: header block 1 with old record
// types, systems in block 27
// and history in block 8.
Bytes OldProject() {
    Bytes headers;
    auto add = [&](const HdrRecord& r, std::int32_t type) {
        AppendLE<std::int32_t>(headers, type);
        // Bytes() is called twice, so it must return a reference to one stored buffer; with
        // copies, begin and end would belong to different vectors.
        headers.insert(headers.end(), r.Bytes().begin(), r.Bytes().end());
        AppendLE<std::int32_t>(headers, -1);
        AppendLE<std::int32_t>(headers, 0);
    };
    add(HdrRecord(1).FieldText(0, 20, "line one"), 1);
    add(HdrRecord(73).Int(0, 6).Int(4, 2).FieldText(28, 44, "antenna"), 73);
    add(HdrRecord(76).Int(0, 3), 76);
    add(HdrRecord(34).Int(0, 3), 34);
    add(HdrRecord(129).Int(0, 5).Int(4, 33), 129);
    add(HdrRecord(129).Int(0, 6).Int(4, 2), 129);
    Bytes system(512, 0);
    PutLE<std::int32_t>(system, 20, 2);
    // Offset 56 holds the system id; the copy test looks this system up again with FindById(7).
    PutLE<std::int32_t>(system, 56, 7);
    const SYSTEMTIME t = Time(1, 2, 3, 4);
    return BlockFileBuilder()
        .Block(1, headers)
        .Block(27, system)
        .Block(8, Concat({OldHistoryRecord(1, t, 0, "made"), OldHistoryRecord(5, t, 0, "edited")}))
        .Bytes();
}

TEST(ProjectFileCopy, OldProjectUpgradedOnCopy) {
    MemoryFile source(OldProject());
    EXPECT_EQ(BlockFile::GetVersionText(source), "< 6.20.0000");
    MemoryFile destination;
    const std::int32_t count = 3;
    destination.Write(&count, 4);
    // The 2 given here is the same argument that ReadFromFile gets below, so both go through the
    // same upgrade of the old records.
    ASSERT_EQ(BlockFile::CopyProjectDefinitions(source, &destination, 0, 2, 0), 3);

    CHdrList upgraded;
    // Each read gets a new MemoryFile, so the expected values don't depend on where the copy left
    // the position in source.
    MemoryFile again(OldProject());
    ASSERT_EQ(upgraded.ReadFromFile(again, 0, 2), 1);
    MemoryFile copy(destination.Bytes());
    CHdrList back;
    // Read back with 0 in place of the 2. The lists still have to match, so what that argument
    // brought about must already be in the written bytes.
    ASSERT_EQ(back.ReadFromFile(copy, 0, 0), 1);
    EXPECT_TRUE(SameList(back, upgraded));
    // The two records of type 129 keep their type, while types 1, 73, 76 and 34 no longer appear
    // and newer types stand in their place.
    EXPECT_EQ(TypesOf(back), (std::vector<std::int32_t>{129, 129, 176, 200, 258, 219}));
    EXPECT_EQ(Int32At(back.FindRecord(129, 2) + 4), 1);

    CSysDefList systems;
    MemoryFile old(OldProject());
    ASSERT_TRUE(systems.ReadFromFile(old));
    CSysDefList systemsBack;
    ASSERT_TRUE(systemsBack.ReadFromFile(copy));
    EXPECT_EQ(systemsBack.Compare(systems), 0);
    ASSERT_NE(systemsBack.FindById(7), nullptr);
    CHisList history;
    ASSERT_EQ(history.ReadFromFile(copy), 35);
    // The old entries for actions 1 and 5 are not converted into the copy; it has only the new
    // entry for action 2.
    EXPECT_EQ(history.GetUsedCount(), 1);
    EXPECT_EQ(history[2].version, 1);
}

// Gives each test its own folder and a freshly reset unit library. The library is shared by the
// whole process, so it is reset on both sides: before, against what earlier tests left, and after,
// so that nothing from here reaches later ones.
class ProjectFileSurveyUnit : public ::testing::Test {
protected:
    void SetUp() override { Orv::Platform::Units::ResetUnitLibrary(); }
    void TearDown() override { Orv::Platform::Units::ResetUnitLibrary(); }
    std::string WriteFile(const std::string& name, const Bytes& bytes, bool readOnly) {
        const std::string path = folder_.File(name);
        // The stream is a temporary and closes at the end of this statement. The bytes are
        // therefore on file before the read-only flag is set and before the test opens the path.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (readOnly) SetReadOnly(path, true);
        return path;
    }
    OrvTest::TestFolder folder_{"unit"};
};

TEST_F(ProjectFileSurveyUnit, NameOfTheFileAtAPath) {
    CHdrList headers;
    CSysDefList systems;
    // The file is read-only to show that the name can be read without write access; the attribute
    // must still be set afterwards.
    const std::string withUnit = WriteFile("unit.orv", SourceProject(headers, systems), true);
    EXPECT_EQ(BlockFile::GetSurveyUnitName(withUnit), "Survey feet");
    std::uint32_t attributes = 0;
    ASSERT_TRUE(GetFileAttributes(withUnit, attributes));
    EXPECT_NE(attributes & kFileAttributeReadOnly, 0u);

    const std::string without = WriteFile("plain.orv", BlockFileBuilder().Block(40, 8).Bytes(), false);
    // Without a header block there is no unit record, and the name falls back to that of unit 1.
    EXPECT_EQ(BlockFile::GetSurveyUnitName(without), Orv::Platform::Units::GetUnitName(1));

    // Capturing starts only now, so lines logged by the two look-ups above can't disturb the
    // count. A missing file gives an empty name and exactly one error, which has to contain the
    // path.
    LogCapture capture;
    const std::string missing = folder_.File("missing.orv");
    EXPECT_EQ(BlockFile::GetSurveyUnitName(missing), "");
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0].first, KLog::Error);
    EXPECT_NE(capture.lines[0].second.find(missing), std::string::npos);
}

TEST(ProjectFileCodes, TextsOfTheThreeTables) {
    const auto text = [](unsigned key) { return Orv::Platform::LoadResourceString(key); };
    struct Case {
        int code;
        unsigned a, b, c;  // resource keys; 0: empty text
    };
    // Codes outside the table share one set of keys, as 5 and -1 show. Code 4 uses the same keys
    // for A and B but has its own for C, 42339 instead of 43320.
    const Case cases[] = {{0, 42806, 42806, 0},         {1, 42351, 42167, 42333}, {2, 42352, 42168, 42329},
                          {3, 42353, 42170, 42337},     {4, 42808, 42808, 42339}, {5, 42808, 42808, 43320},
                          {-1, 42808, 42808, 43320}};
    for (const Case& c : cases) {
        EXPECT_EQ(GetCodeTextA(c.code), text(c.a)) << c.code;
        EXPECT_EQ(GetCodeTextB(c.code), text(c.b)) << c.code;
        // Key 0 stands for no text and is not passed to the loader; only code 0 uses it.
        EXPECT_EQ(GetCodeTextC(c.code), c.c ? text(c.c) : std::string()) << c.code;
        // Guards the comparison above: if the resource gave no text, both sides would be empty and
        // still agree.
        EXPECT_FALSE(GetCodeTextA(c.code).empty());
    }
}

TEST(ProjectFileLog, SetLogInteractiveAnswersTheFlagBefore) {
    // The flag belongs to the whole process, so it is saved here and restored at the end. The
    // checks are EXPECT and not ASSERT, since an ASSERT that fails would leave the test before the
    // restore.
    const bool original = KLog::IsInteractive();
    KLog::SetInteractive(false);
    EXPECT_FALSE(SetLogInteractive(true));
    EXPECT_TRUE(KLog::IsInteractive());
    // Setting the value it already has answers true, the state before the call, and not whether
    // anything changed.
    EXPECT_TRUE(SetLogInteractive(true));
    EXPECT_TRUE(KLog::IsInteractive());
    EXPECT_TRUE(SetLogInteractive(false));
    EXPECT_FALSE(KLog::IsInteractive());
    KLog::SetInteractive(original);
}

}  // namespace
