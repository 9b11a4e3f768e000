// The GNSS, DGPS, sensor, output and dredging conversions: every successor
// field by field against the old layouts' tables, the state words and the
// merges.
#include "platform/units/UnitLibrary.h"
#include "project/definitions/ObsTypeDefaults.h"
#include "project/header/HdrList.h"
#include "project/header/RecordDictionary.h"
#include "tests/project/header/HdrRecordBuilder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace Units = Orv::Platform::Units;

// Each test starts and ends with a reset unit library because GnssRecordFromPositionInFeet changes
// it with SetUnit. Without the reset after the test, the foot would still be set for whichever
// test runs next and could shift the unit-dependent values it expects.
class HdrUpgrade2 : public ::testing::Test {
protected:
    void SetUp() override { Units::ResetUnitLibrary(); }
    void TearDown() override { Units::ResetUnitLibrary(); }
};

// Builds the expected block with InitHeightReference, so a test can copy it into the wanted image
// with Raw and compare it as bytes. In a type 205 record it starts at +16 and the antenna offsets
// follow at +592.
sHeightReference Block(std::int32_t w, std::int32_t code, double x, double y) {
    sHeightReference b;
    InitHeightReference(b, w, code, x, y);
    return b;
}

// Expected defaults come from the same lookup the product offers, so these tests pin down which
// observation kind and unit a step picks, not the number itself. Unit 25 and unit 0 both occur
// below and must not be swapped.
float D(int kind, int unit) { return GetDefaultObsStdDevInUnit(kind, unit, 0); }

// Null for no record as well as for two or more, so a step that converts a record twice does not
// pass by showing a good first copy.
const sHdrEntry* Only(const CHdrList& list, std::int32_t type) {
    return list.CountRecords(type) == 1 ? list.FindEntry(type, 1) : nullptr;
}

// ---- DGPS sources (76 -> 200) ----

TEST_F(HdrUpgrade2, DgpsSourceFieldByField) {
    // A move is old offset, length, new offset: {24, 32, 24} carries bytes 24 to 55 to the same
    // place. The list holds just the bytes that arrive unchanged; the texts at +8, +64, +82 and
    // +93 are missing because they are cut.
    constexpr FieldMove kMoves[] = {{0, 4, 0}, {4, 4, 4}, {20, 4, 20}, {24, 32, 24}, {56, 4, 56}, {60, 4, 60}};
    HdrRecord old = OldRecord(76, 104, kMoves);
    // Each text is longer than its successor field keeps, so the cut itself is tested: 11, 18, 11
    // and 11 characters go in.
    old.FieldText(8, 12, "ABCDEFGHIJK").FieldText(64, 18, "0123456789abcdefgh").FieldText(82, 11, "KLMNOPQRSTU")
        .FieldText(93, 11, "uvwxyzabcde");
    CHdrList list;
    old.AddTo(list, 40);
    list.UpgradeDgpsSourceRecords();
    HdrRecord want = ExpectedImage(200, 112, old, kMoves);
    // 8, 17, 10 and 10 characters come out. The last two texts also move, from +82 to +88 and from
    // +93 to +99, which leaves room for the deviation at +84. That one has no source in type 76
    // and takes the default of kind 33.
    want.Text(8, "ABCDEFGH").Text(64, "0123456789abcdefg").Float(84, D(33, 0)).Text(88, "KLMNOPQRST")
        .Text(99, "uvwxyzabcd");
    EXPECT_TRUE(HasImage(Only(list, 200), want));
    EXPECT_EQ(Only(list, 200)->eventOffset, 40);
}

// ---- GNSS positions (73, 164, 181, 199 -> 205) ----

struct PositionCase {
    std::int32_t type;
    std::size_t size;
    // Byte positions in the old record of the three antenna offsets, the three deviations and the
    // text. Zero can mean "no deviations" because +0 is taken by the system in all four layouts.
    std::size_t offsets, deviations, text;  // deviations 0: defaults
    // True where the layout stores its own height reference words at +16, +20 and +24; otherwise
    // the step has to derive the block from the system.
    bool ownBlock;
};
// Types 73 and 164 share one layout. Type 181 inserts 16 bytes of height reference, which pushes
// the offsets from 16 to 32 and the text from 28 to 44; type 199 adds 12 bytes of deviations at
// 44, which pushes the text on to 56.
constexpr PositionCase kPositions[] = {
    {73, 72, 16, 0, 28, false}, {164, 72, 16, 0, 28, false}, {181, 88, 32, 0, 44, true}, {199, 104, 32, 44, 56, true}};

TEST_F(HdrUpgrade2, GnssPositionsFieldByField) {
    for (const PositionCase& c : kPositions) {
        // System 7 and system 4 lead to different derived blocks, 3 and 0 in the first argument.
        // Where the record has its own block, both systems must give the stored 3.
        for (std::int32_t system : {7, 4}) {
            SCOPED_TRACE(testing::Message() << c.type << " system " << system);
            const FieldMove moves[] = {{4, 12, 4}, {c.offsets, 12, 592}};
            HdrRecord old = OldRecord(c.type, c.size, moves);
            // 40 characters go in and 36 are expected at +616, which fills the 37-byte field
            // together with the terminator.
            old.Int(0, system).Text(c.text, "0123456789012345678901234567890123456789");
            if (c.ownBlock) old.Int(16, 3).Int(20, 0x03E90005).Double(24, 12.5);
            if (c.deviations) old.Float(c.deviations, 0.25f).Float(c.deviations + 4, 0.5f).Float(c.deviations + 8, 0.75f);
            CHdrList list;
            old.AddTo(list);
            // Type 73 has a step of its own, which holds back when a record is tied to an event;
            // the other three layouts share the second step.
            if (c.type == 73) list.UpgradeOldGnssPositionRecords();
            else list.UpgradeGnssPositionRecords();
            HdrRecord want = ExpectedImage(205, 664, old, moves);
            const sHeightReference b = c.ownBlock ? Block(3, 0x03E90005, 12.5, 0) : Block(system == 7 ? 3 : 0, 0, 0, 0);
            want.Int(0, system).Raw(16, &b, sizeof b).Text(616, "012345678901234567890123456789012345");
            // The stored deviations win where the layout has them. The rest get the defaults of
            // kinds 30, 31 and 32 in unit 25, not in unit 0 as in the direct conversion to type
            // 258.
            if (c.deviations) want.Float(604, 0.25f).Float(608, 0.5f).Float(612, 0.75f);
            else want.Float(604, D(30, 25)).Float(608, D(31, 25)).Float(612, D(32, 25));
            EXPECT_TRUE(HasImage(Only(list, 205), want));
        }
    }
}

// A single tied record is enough to hold back the whole step: the free record stays type 73 as
// well, so the list is not left half converted. UpgradeToGnssRecords takes both kinds and carries
// them straight to type 258.
TEST_F(HdrUpgrade2, OldPositionsWithAnEventStayUntilTheFullStep) {
    CHdrList list;
    HdrRecord(73).Int(0, 1).AddTo(list, -1);
    HdrRecord(73).Int(0, 2).AddTo(list, 60);
    list.UpgradeOldGnssPositionRecords();
    EXPECT_EQ(TypesOf(list), (std::vector<std::int32_t>{73, 73}));
    list.UpgradeToGnssRecords();
    ASSERT_EQ(TypesOf(list), (std::vector<std::int32_t>{258, 258}));
    // A type 258 record made from type 73 starts with -1 in its state word. Because one converted
    // record is tied to an event, the free one does not get its 1 either, and both keep the -1.
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(Int32At(list.GetAt(i)->data.get()), -1);
    EXPECT_EQ(list.GetAt(1)->eventOffset, 60);
}

// Covers the direct way from type 73 to type 258, without a type 205 record in between. The first
// 16 bytes shift by 8 to make room for the state word at +0, so the system ends up at +8.
TEST_F(HdrUpgrade2, GnssRecordFromOldPosition) {
    const FieldMove moves[] = {{0, 16, 8}, {16, 12, 608}};
    HdrRecord old = OldRecord(73, 72, moves);
    old.Int(0, 6).Text(28, "0123456789012345678901234567890123456789");
    CHdrList list;
    old.AddTo(list);
    list.UpgradeToGnssRecords();
    HdrRecord want = ExpectedImage(258, 712, old, moves);
    // System 6 gives 2 as the first argument, a third outcome beside the 3 of system 7 and the 0
    // of system 4 in the position test above.
    const sHeightReference b = Block(2, 0, 0, 0);
    // Not tied to an event: the state word, not the -1 of the table.
    want.Int(0, 1).Raw(32, &b, sizeof b).Float(620, D(30, 0)).Float(624, D(31, 0)).Float(628, D(32, 0))
        .Text(632, "012345678901234567890123456789012345");
    EXPECT_TRUE(HasImage(Only(list, 258), want));
}

// Type 205 holds its deviations in the current unit and type 258 does not, so the step multiplies
// them by the unit factor. The height reference and the antenna offsets are in the moves because
// they must arrive unscaled.
TEST_F(HdrUpgrade2, GnssRecordFromPositionInFeet) {
    Units::SetUnit("International Foot", 0.3048, 1);
    const FieldMove moves[] = {{0, 16, 8}, {16, 576, 32}, {592, 12, 608}};
    HdrRecord old = OldRecord(205, 664, moves);
    old.Float(604, 3.2808f).Float(608, 10.0f).Float(612, -2.0f).FieldText(616, 37, "Antenna");
    CHdrList list;
    old.AddTo(list, 12);
    list.UpgradeToGnssRecords();
    HdrRecord want = ExpectedImage(258, 712, old, moves);
    // The product is formed in double and then narrowed, as the image must match to the last bit:
    // 10 becomes 3.048 and -2 becomes -0.6096. The negative value shows that the sign is no reason
    // to skip the scaling.
    want.Float(620, static_cast<float>(3.2808f * 0.3048)).Float(624, static_cast<float>(10.0f * 0.3048))
        .Float(628, static_cast<float>(-2.0f * 0.3048)).Text(632, "Antenna");
    EXPECT_TRUE(HasImage(Only(list, 258), want));
    EXPECT_EQ(Only(list, 258)->eventOffset, 12);
    float first;
    std::memcpy(&first, Only(list, 258)->data.get() + 620, 4);
    // Checks the result without the formula used for the wanted image: 3.2808 feet times 0.3048 is
    // 0.99999, so a factor applied the wrong way round would fail here.
    EXPECT_NEAR(first, 1.0, 1e-4);
}

// ---- GNSS heights from observations ----

TEST_F(HdrUpgrade2, GnssHeightObservations) {
    // An observation of type 60 in a type 65 record becomes type 97, and so does the first type 68
    // record with the same word at +4. If the node named at +32 exists as a type 201 record, one
    // type 78 record is added for it.
    CHdrList list;
    HdrRecord(201).Int(0, 77).Int(4, 5).FieldText(8, 20, "ABCDEFGHIJKLMNOPQRS").AddTo(list);
    // 10005 has to find node 5, so the word at +32 cannot be compared as it stands. The 123 at +44
    // goes to +12 of the new record, while the 99 at +28 is not carried.
    HdrRecord(65).Int(0, 60).Int(4, 11).Int(28, 99).Int(32, 10005).Int(44, 123).AddTo(list);
    HdrRecord(65).Int(0, 60).Int(4, 12).Int(32, 8).AddTo(list);  // no node 8
    // Observation type 61 is left alone although its node exists, so the node by itself does not
    // trigger the conversion.
    HdrRecord(65).Int(0, 61).Int(4, 13).Int(32, 5).AddTo(list);
    HdrRecord(68).Int(0, 60).Int(4, 12).AddTo(list);
    HdrRecord(68).Int(0, 60).Int(4, 11).AddTo(list);
    // Second type 68 record with key 11. There is one type 65 record with that key, so one partner
    // is changed and this one must still read 60 at the end.
    HdrRecord(68).Int(0, 60).Int(4, 11).AddTo(list);
    list.UpgradeGnssHeightObservations();
    EXPECT_EQ(Int32At(list.FindRecord(65, 1)), 97);
    EXPECT_EQ(Int32At(list.FindRecord(65, 2)), 97);
    EXPECT_EQ(Int32At(list.FindRecord(65, 3)), 61);
    EXPECT_EQ(Int32At(list.FindRecord(68, 1)), 97);
    EXPECT_EQ(Int32At(list.FindRecord(68, 2)), 97);
    EXPECT_EQ(Int32At(list.FindRecord(68, 3)), 60);
    HdrRecord want(78, 104);
    // The new record names the node by its own number 5, not by the 10005 of the observation, and
    // keeps 16 of the 19 name characters.
    want.Int(4, 77).Int(8, 5).Int(12, 123).Text(24, "ABCDEFGHIJKLMNOP");
    EXPECT_TRUE(HasImage(Only(list, 78), want));
    EXPECT_EQ(Only(list, 78)->eventOffset, -1);

    // One tied observation stops the step for the whole list: even the free record, which would
    // convert by itself, must be unchanged.
    CHdrList tied;
    HdrRecord(201).Int(4, 5).AddTo(tied);
    HdrRecord(65).Int(0, 60).Int(32, 5).AddTo(tied, -1);
    HdrRecord(65).Int(0, 60).Int(32, 5).AddTo(tied, 8);
    const CHdrList before = tied;
    tied.UpgradeGnssHeightObservations();
    EXPECT_TRUE(SameList(tied, before));
}

// ---- singlebeam (34, 183, 190 -> 219) ----

TEST_F(HdrUpgrade2, SinglebeamFieldByField) {
    struct Case {
        std::int32_t type;
        std::size_t size;
        std::vector<FieldMove> moves;
        std::size_t name, label;  // label 0: none
        // True for the layouts that store a reference and three offsets in place of a node number;
        // the step has to look the number up among the type 201 records.
        bool node;
    } const cases[] = {
        {34, 72, {{0, 8, 4}, {20, 16, 16}, {36, 4, 92}}, 40, 0, true},
        {183, 108, {{0, 8, 4}, {20, 16, 16}, {36, 4, 92}, {88, 16, 76}, {84, 4, 96}, {104, 4, 100}}, 40, 72, true},
        {190, 184, {{0, 28, 4}, {72, 32, 76}, {104, 80, 108}}, 28, 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        HdrRecord old = OldRecord(c.type, c.size, c.moves);
        old.FieldText(c.name, 32, "0123456789012345678901234567890123");
        if (c.label) old.FieldText(c.label, 12, "ABCDEFGHIJKL");
        // Reference 44 and the offsets 1.5, 2.5, 3.5 match the node added below in all four
        // values, so its number 9 is expected at +12. The offsets themselves are not carried. Type
        // 190 already has its number at +8, which its first move brings to +12.
        if (c.node) old.Int(0, 44).Float(8, 1.5f).Float(12, 2.5f).Float(16, 3.5f);
        CHdrList list;
        HdrRecord(201).Int(4, 9).Int(28, 44).Float(32, 1.5f).Float(36, 2.5f).Float(40, 3.5f).AddTo(list);
        old.AddTo(list, 30);
        list.UpgradeSinglebeamRecords();
        HdrRecord want = ExpectedImage(219, 352, old, c.moves);
        // 31 of 34 characters stay here and 10 of 12 in the label. Type 34 has no label, so +64
        // must then stay empty.
        want.Text(32, "0123456789012345678901234567890");
        if (c.label) want.Text(64, "ABCDEFGHIJ");
        if (c.node) want.Int(4, 44).Int(12, 9);
        EXPECT_TRUE(HasImage(Only(list, 219), want));
        EXPECT_EQ(Only(list, 219)->eventOffset, 30);
    }
}

// ---- PRH sensors (40, 196, 218 -> 226) ----

TEST_F(HdrUpgrade2, PrhSensorFieldByFieldWithAuxiliaries) {
    struct Case {
        std::int32_t type;
        std::size_t size;
        std::vector<FieldMove> moves;
        std::size_t name;
        // True where the text and the word at +12 come from separate type 41 and type 154 records
        // with the same two key words.
        bool auxiliary;
    } const cases[] = {
        {40, 96, {{0, 8, 4}, {8, 8, 16}, {20, 8, 32}, {32, 16, 40}, {48, 8, 64}, {56, 12, 196}}, 68, true},
        {196, 120, {{0, 8, 4}, {8, 12, 12}, {24, 8, 32}, {32, 16, 40}, {48, 8, 64}, {56, 40, 180}}, 96, true},
        {218, 248, {{0, 8, 4}, {8, 12, 12}, {24, 8, 32}, {32, 16, 40}, {56, 8, 64}, {64, 40, 180}}, 152, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        HdrRecord old = OldRecord(c.type, c.size, c.moves);
        old.Int(0, 3).Int(4, 4).Text(c.name, "0123456789012345678901");
        if (c.type == 218) old.FieldText(174, 74, std::string(80, 'q'));
        CHdrList list;
        // The duplicates settle which record wins, and the two types differ: the last matching
        // type 41 gives the text ('t', not "earlier"), but the first matching type 154 gives the
        // word (555, not 666). The record with key 3, 5 must not match.
        HdrRecord(41).Int(0, 3).Int(4, 4).FieldText(8, 76, "earlier").AddTo(list);
        HdrRecord(154).Int(0, 3).Int(4, 4).Int(8, 555).AddTo(list);
        HdrRecord(41).Int(0, 3).Int(4, 4).FieldText(8, 76, std::string(80, 't')).AddTo(list);
        HdrRecord(154).Int(0, 3).Int(4, 4).Int(8, 666).AddTo(list);
        HdrRecord(41).Int(0, 3).Int(4, 5).FieldText(8, 76, "other key").AddTo(list);
        old.AddTo(list);
        list.UpgradePrhSensorRecords();
        HdrRecord want = ExpectedImage(226, 312, old, c.moves);
        // The state word is 1 because nothing is tied to an event. The 20.0 at +56 has no source
        // in any of the three old layouts, and the name is cut from 22 to 21 characters.
        want.Int(0, 1).Float(56, 20.0f).Text(72, "012345678901234567890");
        if (c.auxiliary) want.Int(12, 555).Text(105, std::string(72, 't'));
        else want.Text(105, std::string(72, 'q'));
        EXPECT_TRUE(HasImage(Only(list, 226), want));
        // The auxiliary records go in all three cases, including the one whose key matched nothing
        // and those that type 218 did not use.
        EXPECT_EQ(list.CountRecords(41), 0);
        EXPECT_EQ(list.CountRecords(154), 0);
    }
}

TEST_F(HdrUpgrade2, PrhSensorWithoutAuxiliaries) {
    HdrRecord old(196, 120);
    // With no type 154 record to replace it, the record's own word at +8 must reach +12. In the
    // test above 555 took its place.
    old.Int(8, 77);
    CHdrList list;
    old.AddTo(list);
    list.UpgradePrhSensorRecords();
    ASSERT_NE(Only(list, 226), nullptr);
    EXPECT_EQ(Int32At(Only(list, 226)->data.get() + 12), 77);
}

// ---- multibeam (144, 191 -> 220) and multitransducer (170, 192 -> 221) ----

TEST_F(HdrUpgrade2, MultibeamAndMultitransducerFieldByField) {
    struct Case {
        std::int32_t type, newType;
        std::size_t size, newSize;
        std::vector<FieldMove> moves;
        bool beamWidth;  // 180.0 at +92
    } const cases[] = {
        {144, 220, 96, 360, {{0, 4, 4}, {4, 2, 8}, {8, 52, 28}, {60, 4, 80}, {80, 16, 100}}, true},
        {191, 220, 180, 360, {{0, 4, 4}, {4, 2, 8}, {8, 52, 28}, {60, 16, 80}, {76, 24, 96}, {100, 80, 120}}, false},
        {170, 221, 104, 336, {{0, 12, 4}, {16, 16, 32}, {32, 8, 48}, {40, 16, 56}, {56, 8, 72}, {64, 4, 80}}, false},
        {192, 221, 160, 336,
         {{0, 12, 4}, {16, 16, 32}, {32, 8, 48}, {40, 16, 56}, {56, 8, 72}, {64, 4, 80}, {68, 12, 84}, {80, 80, 96}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        HdrRecord old = OldRecord(c.type, c.size, c.moves);
        old.Fill(c.type == 144 ? 64 : 12, 4, 'x');  // a word the layout does not carry
        CHdrList list;
        old.AddTo(list);
        if (c.newType == 220) list.UpgradeMultibeamRecords();
        else list.UpgradeMultitransducerRecords();
        HdrRecord want = ExpectedImage(c.newType, c.newSize, old, c.moves);
        // These two sensor kinds use 2 as the state word of a free record, where singlebeam and
        // PRH use 1.
        want.Int(0, 2);
        // Type 144 has no value for +92 and gets the constant. Type 191 brings its own from +72
        // with the move {60, 16, 80}.
        if (c.beamWidth) want.Float(92, 180.0f);
        EXPECT_TRUE(HasImage(Only(list, c.newType), want));
    }
}

// ---- state words of the sensor steps ----

using Step = void (CHdrList::*)();

// The word goes to every free record of the type, those already current included, but to none at
// all if a converted record is tied to an event.
TEST_F(HdrUpgrade2, SensorStateWords) {
    struct Case {
        const char* name;
        Step step;
        std::int32_t oldType, newType, state;
    } const cases[] = {
        {"singlebeam", &CHdrList::UpgradeSinglebeamRecords, 190, 219, 1},
        {"PRH", &CHdrList::UpgradePrhSensorRecords, 218, 226, 1},
        {"multibeam", &CHdrList::UpgradeMultibeamRecords, 144, 220, 2},
        {"multitransducer", &CHdrList::UpgradeMultitransducerRecords, 170, 221, 2},
    };
    for (const Case& c : cases) {
        for (bool tied : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (tied ? " tied" : " free"));
            CHdrList list;
            HdrRecord(c.newType).AddTo(list, -1);  // already current, free
            HdrRecord(c.newType).AddTo(list, 70);  // already current, tied
            HdrRecord(c.oldType).AddTo(list, -1);
            // Varying this one record switches the outcome for the other free ones. Converted
            // records are appended, so the two old ones are numbers 3 and 4 in the checks.
            HdrRecord(c.oldType).AddTo(list, tied ? 80 : -1);
            (list.*c.step)();
            ASSERT_EQ(list.CountRecords(c.newType), 4);
            const std::int32_t free = tied ? 0 : c.state;
            EXPECT_EQ(Int32At(list.FindRecord(c.newType, 1)), free);
            EXPECT_EQ(Int32At(list.FindRecord(c.newType, 2)), 0);
            EXPECT_EQ(Int32At(list.FindRecord(c.newType, 3)), free);
            EXPECT_EQ(Int32At(list.FindRecord(c.newType, 4)), free);
            EXPECT_EQ(list.FindEntry(c.newType, 4)->eventOffset, tied ? 80 : -1);
        }
    }
}

// This step counts instead of marking all free records: with k records converted it looks at the
// first k of type 258, wherever they came from.
TEST_F(HdrUpgrade2, GnssRecordStateWords) {
    // Free: the first k type-258 records (k converted) get the word.
    CHdrList list;
    HdrRecord(258).AddTo(list, -1);
    HdrRecord(258).AddTo(list, -1);
    HdrRecord(205).AddTo(list, -1);
    list.UpgradeToGnssRecords();
    // One record was converted, so one word is set, and it lands on the first current record. The
    // converted one is third and keeps the 0 that a record from type 205 starts with.
    EXPECT_EQ(Int32At(list.FindRecord(258, 1)), 1);
    EXPECT_EQ(Int32At(list.FindRecord(258, 2)), 0);
    EXPECT_EQ(Int32At(list.FindRecord(258, 3)), 0);
    // None converted: all of them.
    list.UpgradeToGnssRecords();
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(Int32At(list.FindRecord(258, n)), 1) << n;
    // Tied: none.
    CHdrList tied;
    HdrRecord(258).AddTo(tied, -1);
    HdrRecord(205).AddTo(tied, 4);
    tied.UpgradeToGnssRecords();
    EXPECT_EQ(Int32At(tied.FindRecord(258, 1)), 0);
    EXPECT_EQ(Int32At(tied.FindRecord(258, 2)), 0);
}

// ---- raw data, eventing and sub-bottom outputs ----

TEST_F(HdrUpgrade2, OutputsMergeBySystem) {
    // The system moves from +0 of the old record to +4 of the new one and is the key for merging:
    // an old record whose system already has a current record is dropped.
    struct Case {
        const char* name;
        Step step;
        std::int32_t oldType, newType;
    } const cases[] = {{"raw data", &CHdrList::UpgradeRawDataRecords, 157, 238},
                       {"eventing", &CHdrList::UpgradeEventingRecords, 177, 254}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHdrList list;
        HdrRecord(c.newType).Int(0, 0).Int(4, 3).AddTo(list, -1);
        HdrRecord(c.newType).Int(0, 0).Int(4, 4).AddTo(list, 9);
        HdrRecord(c.oldType, 4).Int(0, 3).AddTo(list, -1);  // merged into the current one
        HdrRecord(c.oldType, 4).Int(0, 5).AddTo(list, -1);
        HdrRecord(c.oldType, 4).Int(0, 5).AddTo(list, -1);  // the set holds current records only
        HdrRecord(c.oldType, 4).Int(0, 6).AddTo(list, 33);
        (list.*c.step)();
        EXPECT_EQ(list.CountRecords(c.oldType), 0);
        ASSERT_EQ(TypesOf(list), std::vector<std::int32_t>(5, c.newType));
        struct Want {
            std::int32_t state, system, eventOffset;
        } const want[] = {{1, 3, -1}, {0, 4, 9}, {1, 5, -1}, {1, 5, -1}, {0, 6, 33}};
        // Five records remain: the two current ones and three of the four old ones. Here the state
        // word depends on each record's own event offset, so the tied system 6 record does not
        // keep the others from getting 1.
        for (std::size_t i = 0; i < 5; ++i) {
            HdrRecord image(c.newType, 88);
            image.Int(0, want[i].state).Int(4, want[i].system);
            EXPECT_TRUE(HasImage(list.GetAt(i), image)) << i;
            EXPECT_EQ(list.GetAt(i)->eventOffset, want[i].eventOffset) << i;
        }
    }
}

// One type 257 record becomes a type 265 base and a type 266 item, joined by the system at +4. If
// the system already has a base, the old record goes without leaving either.
TEST_F(HdrUpgrade2, SubBottomSplitsIntoBaseAndItem) {
    CHdrList list;
    HdrRecord(265).Int(4, 2).AddTo(list);
    HdrRecord(257, 96).Int(4, 2).AddTo(list);  // system already current: dropped
    // The 99 at +0 and the 80 bytes from +16 on must not show up in either successor.
    HdrRecord(257, 96).Int(0, 99).Int(4, 7).Int(8, 8).Int(12, 9).Fill(16, 80, 'k').AddTo(list, 21);
    HdrRecord(13).AddTo(list);
    list.UpgradeSubBottomRecords();
    EXPECT_EQ(TypesOf(list), (std::vector<std::int32_t>{265, 13, 265, 266}));
    HdrRecord base(265, 96);
    // System and next word are copied, and +0 and +12 are set to 1. The state word is 1 although
    // this record is tied to event offset 21.
    base.Int(0, 1).Int(4, 7).Int(8, 8).Int(12, 1);
    EXPECT_TRUE(HasImage(list.GetAt(2), base));
    EXPECT_EQ(list.GetAt(2)->eventOffset, 21);
    HdrRecord item(266, 24);
    // The old word at +12 becomes the item's first word. The event offset stays with the base
    // alone, so the item has -1.
    item.Int(0, 9).Int(4, 7);
    EXPECT_TRUE(HasImage(list.GetAt(3), item));
    EXPECT_EQ(list.GetAt(3)->eventOffset, -1);
}

// ---- dredging ----

struct DredgingFixture {
    CHdrList list;
    explicit DredgingFixture(bool secondHead, bool firstHead = true) {
        // A head exists if its number, at +8 or +12, is found at +4 of a type 201 record. Numbers
        // 1 and 2 are there; 50 and 60 are not and stand for a missing head.
        HdrRecord(207).Int(0, 4).Int(8, firstHead ? 1 : 50).Int(12, secondHead ? 2 : 60).AddTo(list);
        HdrRecord(201).Int(0, 31).Int(4, 1).AddTo(list);
        HdrRecord(201).Int(0, 32).Int(4, 2).AddTo(list);
        HdrRecord(197).Int(0, 31).Int(4, 3).AddTo(list);
        HdrRecord(197).Int(0, 32).Int(4, 12).AddTo(list);
        HdrRecord(208).Int(4, 4).FieldText(28, 32, "old").AddTo(list, 5);
        HdrRecord(210).Int(4, 4).Int(8, 1).AddTo(list);
        // Owner 8 is not this system's number 4, so this record must come through every case
        // unchanged and uncopied.
        HdrRecord(210).Int(4, 8).AddTo(list);  // another owner
        HdrRecord(210).Int(4, 4).Int(8, 2).AddTo(list);
    }
};

// Details owned by system 4 pass to the object of the first head's node, here 31. A second head
// gets copies of them under its own object, 32.
TEST_F(HdrUpgrade2, DredgingHeads) {
    struct Case {
        const char* name;
        bool first, second;
        // With two heads, the three details of system 4 give three copies at the end. Without a
        // first head the owners stay 4, even though the second head exists.
        std::vector<std::int32_t> owners;  // of the detail records in list order
    } const cases[] = {
        {"one head", true, false, {31, 31, 8, 31}},
        {"two heads", true, true, {31, 31, 8, 31, 32, 32, 32}},
        {"missing first head", false, true, {4, 4, 8, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DredgingFixture f(c.second, c.first);
        f.list.UpgradeDredgingSystems();
        const CHdrList once = f.list;
        // The details now belong to 31, so a second run without the flag could rename or copy
        // again. The flag at +4 is set even when the first head was missing.
        f.list.UpgradeDredgingSystems();  // the flag keeps a second run off
        EXPECT_TRUE(SameList(f.list, once));
        EXPECT_EQ(Int32At(f.list.FindRecord(207, 1) + 4), 1);
        std::vector<std::int32_t> owners;
        for (std::size_t i = 0; i < f.list.GetCount(); ++i) {
            const sHdrEntry& e = *f.list.GetAt(i);
            if (e.type == 208 || e.type == 210) owners.push_back(Int32At(e.data.get() + 4));
        }
        EXPECT_EQ(owners, c.owners);
        // The reference point of object 31 changes from 3 to 12 together with the details, and
        // stays 3 if there is no first head.
        EXPECT_EQ(Int32At(f.list.FindRecord(197, 1) + 4), c.first ? 12 : 3);
        const sHdrEntry* detail = f.list.FindEntry(208, 1);
        EXPECT_EQ(detail->TextAt(28), c.first ? "Upgraded System 4" : "old");
        EXPECT_EQ(detail->eventOffset, 5);
        if (c.first && c.second) {
            const sHdrEntry* copy = f.list.FindEntry(208, 2);
            EXPECT_EQ(copy->TextAt(28), "Upgraded System 4(2)");
            // A copy is not tied to an event, while the original keeps its offset 5.
            EXPECT_EQ(copy->eventOffset, -1);
            const std::vector<std::int32_t> types = TypesOf(f.list);
            EXPECT_EQ(std::vector<std::int32_t>(types.end() - 3, types.end()), (std::vector<std::int32_t>{208, 210, 210}));
            // Three type 210 records were there before, so the copies are numbers 4 and 5. Their
            // words 1 and 2 show that the order is kept.
            EXPECT_EQ(Int32At(f.list.FindRecord(210, 4) + 8), 1);
            EXPECT_EQ(Int32At(f.list.FindRecord(210, 5) + 8), 2);
        }
    }
}

}  // namespace
