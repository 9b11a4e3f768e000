// The header upgrade sequence: its repair steps alone, and the whole
// sequence over a list holding every old type.
#include "platform/units/UnitLibrary.h"
#include "project/file/BinaryFile.h"
#include "project/header/HdrList.h"
#include "project/header/RecordDictionary.h"
#include "tests/project/header/HdrRecordBuilder.h"
#include "tests/project/support/BlockFileBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

namespace Units = Orv::Platform::Units;

// The unit library's current unit outlives a single list, and UpgradeRecords sets it. Resetting
// both before and after keeps a unit left by one test out of the next, whatever the order they run
// in.
class HdrUpgradeSequence : public ::testing::Test {
protected:
    void SetUp() override { Units::ResetUnitLibrary(); }
    void TearDown() override { Units::ResetUnitLibrary(); }
};

std::int32_t WordAt(const std::uint8_t* p, std::size_t offset) { return Int32At(p + offset); }

// Copies the bytes instead of casting the pointer, because a byte offset into a payload gives no
// promise of alignment for a double.
double DoubleAt(const std::uint8_t* p, std::size_t offset) {
    double v;
    std::memcpy(&v, p + offset, 8);
    return v;
}

// The two lists differ in the last argument of AddTo. With -1 followed by 40, both 125 records
// collapse into one 215 record whose word is 0, neither 7 nor 8. With 12 followed by -1, the step
// must leave the list exactly as it was.
TEST_F(HdrUpgradeSequence, TimeSyncWord) {
    CHdrList list;
    HdrRecord(125, 4).Int(0, 7).AddTo(list, -1);
    HdrRecord(125, 4).Int(0, 8).AddTo(list, 40);
    list.UpgradeTimeSyncRecord();
    ASSERT_EQ(TypesOf(list), (std::vector<std::int32_t>{215}));
    EXPECT_EQ(list.GetAt(0)->size, 4);
    EXPECT_EQ(WordAt(list.GetAt(0)->data.get(), 0), 0);

    CHdrList tied;
    HdrRecord(125, 4).Int(0, 7).AddTo(tied, 12);
    HdrRecord(125, 4).AddTo(tied, -1);
    const CHdrList before = tied;
    tied.UpgradeTimeSyncRecord();
    EXPECT_TRUE(SameList(tied, before));
}

// A record whose first word is 0 gets 1 there, and its word at 16 is inverted as a flag: 7 becomes
// 0 and 0 becomes 1. The third record starts at 2 and is kept. The now non-zero first word is what
// stops a second run from inverting the flag back.
TEST_F(HdrUpgradeSequence, PpsTimetagRunTwice) {
    CHdrList list;
    HdrRecord(249).Int(0, 0).Int(16, 7).AddTo(list);
    HdrRecord(249).Int(0, 0).Int(16, 0).AddTo(list);
    HdrRecord(249).Int(0, 2).Int(16, 0).AddTo(list);
    list.FixPpsTimetagRecords();
    const CHdrList once = list;
    list.FixPpsTimetagRecords();
    EXPECT_TRUE(SameList(list, once));
    // Pairs of the word at 0 and the word at 16, in list order. FindRecord counts from 1 within a
    // type, hence n + 1 below.
    const std::int32_t want[][2] = {{1, 0}, {1, 1}, {2, 0}};
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(WordAt(list.FindRecord(249, n + 1), 0), want[n][0]) << n;
        EXPECT_EQ(WordAt(list.FindRecord(249, n + 1), 16), want[n][1]) << n;
    }
}

// A 68 record names its 65 record by the id in word 4 and receives that record's kind in word 0.
// The defaults depend on the kind: for 51, a -1 at 24 becomes 25 and a 255 at 62 becomes 1; for
// 20, the 255 becomes 0. Values already set, such as 9 at 24 or 2 at 62, survive.
TEST_F(HdrUpgradeSequence, ObservationSetupsLinked) {
    CHdrList list;
    HdrRecord(65).Int(0, 51).Int(4, 1).AddTo(list);
    HdrRecord(65).Int(0, 20).Int(4, 2).AddTo(list);
    HdrRecord(65).Int(0, 51).Int(4, 3).AddTo(list);
    std::uint8_t ff = 255, two = 2;
    HdrRecord(68).Int(4, 1).Int(24, -1).Raw(62, &ff, 1).AddTo(list);
    HdrRecord(68).Int(4, 1).Int(24, -1).Raw(62, &ff, 1).AddTo(list);  // only the first
    HdrRecord(68).Int(4, 2).Int(24, 9).Raw(62, &ff, 1).AddTo(list);
    HdrRecord(68).Int(4, 3).Int(24, 9).Raw(62, &two, 1).AddTo(list);
    list.LinkObservationSetups();
    struct Want {
        std::int32_t kind, at24;
        std::uint8_t at62;
    } const want[] = {{51, 25, 1}, {0, -1, 255}, {20, 9, 0}, {51, 9, 2}};
    // Row 1 is the second 68 record with id 1. It keeps all its input values, since a 65 record is
    // linked to the first match alone.
    for (int n = 0; n < 4; ++n) {
        const std::uint8_t* p = list.FindRecord(68, n + 1);
        EXPECT_EQ(WordAt(p, 0), want[n].kind) << n;
        EXPECT_EQ(WordAt(p, 24), want[n].at24) << n;
        EXPECT_EQ(p[62], want[n].at62) << n;
    }
}

TEST_F(HdrUpgradeSequence, EllipsoidAxisFactors) {
    CHdrList list;
    HdrRecord(13).Double(48, 6378137.0).Double(56, 0.3048).AddTo(list);
    HdrRecord(13).Double(48, 20925646.0).Double(56, 0.3048).AddTo(list);  // axis in feet
    HdrRecord(13, 40).AddTo(list);                                        // short: left alone
    list.CheckEllipsoidUnits();
    EXPECT_EQ(DoubleAt(list.FindRecord(13, 1), 56), 1.0);
    EXPECT_EQ(DoubleAt(list.FindRecord(13, 2), 56), 0.3048);
}

TEST_F(HdrUpgradeSequence, Setup129WordsMoveOneAtATime) {
    CHdrList list;
    // The first element spells out std::pair so that the list's type can be deduced; the other
    // braces then convert to it.
    for (auto [a, b] : {std::pair{5, 33}, {6, 33}, {7, 2}}) HdrRecord(129, 8).Int(0, a).Int(4, b).AddTo(list);
    // Captures the list by reference and reads it afresh on each call, so the same lambda shows
    // the state after every step. Record numbers start at 1, which makes the upper bound
    // inclusive.
    auto words = [&] {
        std::vector<std::pair<std::int32_t, std::int32_t>> w;
        for (int n = 1; n <= list.CountRecords(129); ++n)
            w.emplace_back(WordAt(list.FindRecord(129, n), 0), WordAt(list.FindRecord(129, n), 4));
        return w;
    };
    // The first record with 33 in its second word goes to the end with that word set to 1. So (5,
    // 33) leaves the front and comes back last as (5, 1), while (6, 33) waits for the next run.
    // Once no 33 is left, a run changes nothing.
    list.FixObservationSetup129();
    EXPECT_EQ(words(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{6, 33}, {7, 2}, {5, 1}}));
    list.FixObservationSetup129();  // not idempotent: the next one changes
    EXPECT_EQ(words(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{7, 2}, {5, 1}, {6, 1}}));
    list.FixObservationSetup129();
    EXPECT_EQ(words(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{7, 2}, {5, 1}, {6, 1}}));
}

TEST_F(HdrUpgradeSequence, HeightReferencesNormalised) {
    // A level code of 0 becomes 1000 in every block the step names.
    struct Case {
        // Start offsets of the blocks. The level code lies 280 bytes into a block, so type 228 has
        // its codes at 296 and 872.
        std::int32_t type;
        std::vector<std::size_t> blocks;
    } const cases[] = {{204, {32}}, {258, {32}}, {205, {16}}, {228, {16, 592}}, {201, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CHdrList list;
        HdrRecord r(c.type);
        // Tries all three offsets on every type and writes where the four-byte code still fits: a
        // block at 592 needs a payload of at least 876 bytes.
        for (std::size_t at : {16u, 32u, 592u})
            if (at + 284 <= r.Bytes().size()) r.Int(at + 280, 0);
        r.AddTo(list);
        list.NormaliseHeightReferences();
        const std::uint8_t* p = list.FindRecord(c.type, 1);
        for (std::size_t at : c.blocks) EXPECT_EQ(WordAt(p, at + 280), 1000) << at;
        // Type 201 is the counter-example: the step must not write a single byte of it, even where
        // a code of 0 could be read.
        if (c.blocks.empty()) {
            EXPECT_TRUE(std::all_of(p, p + GetRecordSize(c.type), [](std::uint8_t b) { return b == 0; }));
        }
    }
}

TEST_F(HdrUpgradeSequence, SurveyUnitMadeCurrent) {
    CHdrList list;
    HdrRecord(153).FieldText(0, 40, "International Foot").Double(40, 0.3048).AddTo(list);
    list.UpgradeRecords(2, false);
    EXPECT_DOUBLE_EQ(Units::GetConvToMeters(), 0.3048);
    // There is no reset in between, so 0.3048 is still current here. A list without a 153 record
    // must actively put the factor back to 1.0, or the unit of the previous list would leak into
    // this one.
    CHdrList none;
    none.UpgradeRecords(2, false);
    EXPECT_DOUBLE_EQ(Units::GetConvToMeters(), 1.0);
}

// Every old type the conversion steps read, with their auxiliaries.
constexpr std::int32_t kOldTypes[] = {1,   25,  26,  27,  28,  14,  160, 179, 184, 198, 203, 29,  182, 162, 163,
                                      35,  36,  63,  180, 64,  76,  37,  38,  128, 73,  164, 181, 199, 34,  183,
                                      190, 40,  196, 218, 144, 191, 170, 192, 157, 177, 257};
constexpr std::int32_t kAuxiliaryTypes[] = {41, 142, 154};

// Puts the records that need repair first, then the auxiliaries, then one record of each old type.
// The expected type order in the full-mode test depends on this order, so a change here has to be
// carried over there.
CHdrList OldList() {
    CHdrList list;
    HdrRecord(13).Int(0, 1).Double(48, 6378137.0).Double(56, 1.0).AddTo(list);
    HdrRecord(125, 4).AddTo(list);
    HdrRecord(249).AddTo(list);
    // The 68 record below refers to this one through the id 1 in word 4, so the linking step has a
    // pair to work on.
    HdrRecord(65).Int(0, 60).Int(4, 1).Int(32, 3).AddTo(list);
    HdrRecord(68).Int(4, 1).AddTo(list);
    HdrRecord(129, 8).Int(0, 5).Int(4, 33).AddTo(list);
    for (std::int32_t t : kAuxiliaryTypes) HdrRecord(t).AddTo(list);
    for (std::int32_t t : kOldTypes) {
        HdrRecord r(t);
        // Some types may be too short for two words; those stay as the builder made them.
        if (r.Bytes().size() >= 8) r.Int(0, 3).Int(4, 3);
        r.AddTo(list);
    }
    return list;
}

TEST_F(HdrUpgradeSequence, FullModeLeavesNoOldType) {
    CHdrList list = OldList();
    list.UpgradeRecords(2, true);
    std::set<std::int32_t> old(std::begin(kOldTypes), std::end(kOldTypes));
    // Besides the auxiliaries and 125, this bars 166 and 205. Neither is in the input: mode 1
    // produces them and stops there, while mode 2 must carry them further.
    old.insert({41, 142, 154, 125, 166, 205});
    for (std::size_t i = 0; i < list.GetCount(); ++i) EXPECT_EQ(old.count(list.GetAt(i)->type), 0u) << list.GetAt(i)->type;
    for (std::int32_t t : {176, 267, 167, 168, 169, 206, 228, 197, 213, 214, 193, 194, 204, 201, 200, 202, 195, 260,
                           258, 219, 226, 220, 221, 238, 254, 265, 266, 215, 78})
        EXPECT_GE(list.CountRecords(t), 1) << t;
    // The repairs run in the full sequence too. The 65 kind goes from 60 to 97 and its 68 record
    // ends with the same kind. The 129 record was moved to the tail before the successors were
    // appended, which is why it stands ahead of 176 below.
    EXPECT_EQ(WordAt(list.FindRecord(249, 1), 0), 1);
    EXPECT_EQ(WordAt(list.FindRecord(65, 1), 0), 97);
    EXPECT_EQ(WordAt(list.FindRecord(68, 1), 0), 97);
    EXPECT_EQ(WordAt(list.FindRecord(129, 1), 4), 1);
    // Successors at the tail in step order (the object shape BLOB records
    // after the object's base record, the datum companions of step 32 last).
    const std::vector<std::int32_t> want = {
        13,  249, 65,  68,  129, 176, 267, 269, 270, 268, 167, 168, 169, 206, 228, 228, 228, 228, 228,
        215, 197, 197, 213, 214, 193, 194, 204, 204, 201, 200, 202, 195, 260, 258, 258, 258, 258, 219,
        219, 219, 226, 226, 226, 220, 220, 221, 221, 238, 254, 265, 266, 78,  188, 246, 247};
    EXPECT_EQ(TypesOf(list), want);
}

// Mode 1 stops short of the last conversions: 128 is left as it was, and the four height records
// remain 205 instead of becoming 258.
TEST_F(HdrUpgradeSequence, EventFileInModeOneKeepsFullModeTypes) {
    CHdrList list = OldList();
    list.UpgradeRecords(1, true);
    EXPECT_EQ(list.CountRecords(166), 1);
    EXPECT_EQ(list.CountRecords(128), 1);
    EXPECT_EQ(list.CountRecords(258), 0);
    EXPECT_EQ(list.CountRecords(267), 0);
    EXPECT_EQ(list.CountRecords(260), 0);
    EXPECT_EQ(list.CountRecords(205), 4);  // 73, 164, 181 and 199
}

// The reader decides the mode: an events block with upgrade mode 1 keeps
// the full-mode types, mode 2 converts them.
TEST_F(HdrUpgradeSequence, ReaderModeFromTheFile) {
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        Orv::Project::MemoryFile file(BlockFileBuilder().Count(2).Block(7, 0).Bytes());
        // The list is appended behind the builder's bytes, then the file is rewound so that the
        // reader meets the leading block first.
        file.SeekToEnd();
        OldList().WriteToFile(file, 0);
        file.SeekToBegin();
        CHdrList list;
        ASSERT_EQ(list.ReadFromFile(file, 0, mode), 1);
        EXPECT_EQ(list.CountRecords(166), mode == 1 ? 1 : 0);
        EXPECT_EQ(list.CountRecords(128), mode == 1 ? 1 : 0);
        EXPECT_EQ(list.CountRecords(258), mode == 1 ? 0 : 4);  // from 73, 164, 181 and 199
        // Expected in both modes, which shows that mode 1 still runs the shared conversions.
        EXPECT_EQ(list.CountRecords(176), 1);
    }
}

// The equality holds because OldList has a single 129 record with 33. That step moves one record
// per run, so a second such record would make the two results differ.
TEST_F(HdrUpgradeSequence, CurrentListOnlyRepaired) {
    CHdrList list = OldList();
    list.UpgradeRecords(2, false);
    // The upgraded list is current: a second run finds nothing to convert
    // and its one (x, 33) record already moved.
    const CHdrList once = list;
    list.UpgradeRecords(2, false);
    ASSERT_EQ(TypesOf(list), TypesOf(once));
    EXPECT_TRUE(SameList(list, once));
}

}  // namespace
