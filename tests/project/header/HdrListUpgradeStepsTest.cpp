// The conversions of old record layouts: each successor field by field
// against the old layouts' tables, and what every step does to the list.
#include "legacy_geodesy_base/units/UnitTypes.h"
#include "project/archive/BlobPayloads.h"
#include "project/definitions/ObsTypeDefaults.h"
#include "project/header/HdrList.h"
#include "project/header/RecordDictionary.h"
#include "tests/project/header/HdrRecordBuilder.h"
#include "tests/project/support/ShapePoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using Step = void (CHdrList::*)();

// Uses InitHeightReference for the expected block, so the tests check which four arguments a step
// passes to it and compare the result as bytes.
sHeightReference Block(std::int32_t w, std::int32_t code, double x, double y) {
    sHeightReference b;
    InitHeightReference(b, w, code, x, y);
    return b;
}

// Overwrites the block's bytes at the given offset and hands back the same builder, so it has to
// come after the moves that fill the image and not before.
HdrRecord& WithBlock(HdrRecord& r, std::size_t at, const sHeightReference& b) { return r.Raw(at, &b, sizeof b); }

// The only record of the type.
const sHdrEntry* Only(const CHdrList& list, std::int32_t type) {
    // Null also when there are several, so a record converted twice is not taken for a correct
    // one.
    return list.CountRecords(type) == 1 ? list.FindEntry(type, 1) : nullptr;
}

// ---- line names (1 -> 176) ----

TEST(HdrUpgradeLineNames, NameCutTo16AndTextTo31) {
    // Just the word at +20 moves unchanged, to +84. Both texts are left out of the moves because
    // they are cut.
    constexpr FieldMove kMoves[] = {{20, 4, 84}};
    HdrRecord old = OldRecord(1, 56, kMoves);
    // The name takes all 20 bytes before the word at +20 and the text all 32 bytes up to the end
    // of the record, so neither has a terminator and a conversion that searched for one would run
    // on into other data.
    old.Text(0, "ABCDEFGHIJKLMNOPQRST").Fill(24, 32, 'x');  // 20 characters; a text filling its field
    CHdrList list;
    old.AddTo(list);
    list.UpgradeLineNameRecords();

    HdrRecord want = ExpectedImage(176, 120, old, kMoves);
    // 16 characters of the name and 31 of the 32 text bytes stay, which leaves the text room for a
    // terminator.
    want.Text(0, "ABCDEFGHIJKLMNOP").Fill(88, 31, 'x');
    EXPECT_TRUE(HasImage(Only(list, 176), want));
    EXPECT_EQ(list.CountRecords(1), 0);
}

// ---- outlines (25 -> 166; 26, 27, 28 -> 167, 168, 169) ----

struct OutlineCase {
    std::int32_t oldType, newType;
    // The points follow the count directly, 28 bytes each, 100 in an old record and 1000 in a new
    // one. For type 25 that is 76 + 4 + 2800 = 2880 bytes, and 76 + 4 + 28000 = 28080 for type
    // 166. The count stays at the same offset.
    std::size_t oldSize, countAt, newSize;
};
// Each row: the old layout's size, where the count sits, the new size.
constexpr OutlineCase kOutlines[] = {
    {25, 166, 2880, 76, 28080}, {26, 167, 2872, 68, 28072}, {27, 168, 2868, 64, 28068}, {28, 169, 2864, 60, 28064}};

struct CountCase {
    // The count as the old record holds it, which may be more than its 100 points or negative.
    std::int32_t stored;
    std::int32_t kept;
};
// 150 and -4 cannot be held by a 100-point record: the points it holds are kept.
constexpr CountCase kCounts[] = {{3, 3}, {0, 0}, {100, 100}, {150, 100}, {-4, 0}};

// Type 25 has a step to itself; types 26, 27 and 28 are converted together by the second one.
void RunOutlineStep(CHdrList& list, std::int32_t oldType) {
    if (oldType == 25) list.UpgradeObjectRecords();
    else list.UpgradeTowedObjectRecords();
}

TEST(HdrUpgradeOutlines, EveryRowAndCountFieldByField) {
    for (const OutlineCase& row : kOutlines) {
        for (const CountCase& c : kCounts) {
            SCOPED_TRACE(testing::Message() << "type " << row.oldType << ", count " << c.stored);
            const std::size_t points = row.countAt + 4;
            // The name at +4 is left out because it loses its last byte. The header between +40
            // and the count and the whole point area keep their offsets, as nothing before them
            // changes size.
            const FieldMove moves[] = {{0, 4, 0}, {40, row.countAt - 40, 40}, {points, 100 * 28, points}};
            HdrRecord old = OldRecord(row.oldType, row.oldSize, moves);
            // All 36 name bytes are letters; 35 are expected afterwards. The count is written over
            // whatever the builder put there, while all 100 points stay filled.
            old.Fill(4, 36, 'N').Int(row.countAt, c.stored);  // a name without its NUL
            CHdrList list;
            old.AddTo(list, 12);
            RunOutlineStep(list, row.oldType);

            // Just the points covered by the kept count may arrive: for a count of 3 that is 84
            // bytes. Points behind the count are present in the old record, so copying the full
            // array would show up as a difference.
            const FieldMove kept[] = {
                {0, 4, 0}, {40, row.countAt - 40, 40}, {points, static_cast<std::size_t>(c.kept) * 28, points}};
            HdrRecord want = ExpectedImage(row.newType, row.newSize, old, kept);
            want.Fill(4, 35, 'N').Int(row.countAt, c.kept);
            EXPECT_TRUE(HasImage(Only(list, row.newType), want));
            // The old record had event offset 12, which outlines do not hand on.
            EXPECT_EQ(list.FindEntry(row.newType, 1)->eventOffset, -1);
            EXPECT_EQ(list.CountRecords(row.oldType), 0);
        }
    }
}

// The step goes through its table type by type and not through the list: 28, 26, 27, 26 becomes
// 167, 167, 168, 169. Within a type the list order is kept.
TEST(HdrUpgradeOutlines, TowedTypesConvertInTableOrder) {
    CHdrList list;
    HdrRecord(28).Int(40, 3).AddTo(list);
    HdrRecord(26).Int(40, 1).AddTo(list);
    HdrRecord(27).Int(40, 2).AddTo(list);
    HdrRecord(26).Int(40, 4).AddTo(list);
    list.UpgradeTowedObjectRecords();
    EXPECT_EQ(TypesOf(list), (std::vector<std::int32_t>{167, 167, 168, 169}));
    // Streamers are looked up by the word at +40, so number 4 finds the second type 167 record and
    // not a fourth one.
    EXPECT_EQ(list.FindStreamerRecord(1), list.FindRecord(167, 1));
    EXPECT_EQ(list.FindStreamerRecord(4), list.FindRecord(167, 2));
}

// ---- object outlines into BLOBs (166 -> 267 + Shape) ----

sShapePoint Point(std::uint8_t seed) {
    // Bytes count up from the seed, so points with different seeds differ in every byte and a
    // mixed-up order or a shifted copy is seen.
    sShapePoint p;
    for (std::size_t j = 0; j < sizeof p.bytes; ++j) p.bytes[j] = static_cast<std::uint8_t>(seed + j);
    return p;
}

// The two words at +0 and +40 can be set apart, because the tests need to know which of them names
// the outline. Points start at +80, after the count at +76.
HdrRecord ObjectRecord(std::int32_t word0, std::int32_t id, const std::vector<sShapePoint>& points) {
    HdrRecord r(166, 28080);
    r.Int(0, word0).FieldText(4, 36, "Vessel " + std::to_string(id)).Int(40, id).Int(72, 0x0A0B0C0D);
    r.Int(76, static_cast<std::int32_t>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i) r.Raw(80 + 28 * i, &points[i], 28);
    return r;
}

// Every object leaves a type 267 record with its header and has its outline moved to a separate
// shape record, which GetObjectShape finds by the object's number.
TEST(HdrUpgradeObjectShapes, BaseRecordsAndOutlinesForEveryObject) {
    const std::vector<sShapePoint> three{Point(1), Point(50), Point(100)};
    const std::vector<sShapePoint> two{Point(7), Point(9)};
    const HdrRecord agree = ObjectRecord(7, 7, three);
    // The outline must be found under 9, the word at +40. An upgrade that filed it under the 1 at
    // +0 would pass for the object where both agree and fail here.
    const HdrRecord differ = ObjectRecord(1, 9, two);  // +0 and +40 differ
    const HdrRecord empty = ObjectRecord(5, 5, {});
    CHdrList list;
    HdrRecord(24).AddTo(list);
    agree.AddTo(list, 3);
    differ.AddTo(list);
    empty.AddTo(list);
    list.UpgradeObjectShapes();

    EXPECT_EQ(list.CountRecords(166), 0);
    ASSERT_EQ(list.CountRecords(267), 3);
    const HdrRecord* sources[] = {&agree, &differ, &empty};
    for (int n = 1; n <= 3; ++n) {
        // 76 bytes are all that comes before the count, so the count and the points are not
        // repeated in the new record.
        const FieldMove first76[] = {{0, 76, 0}};
        EXPECT_TRUE(HasImage(list.FindEntry(267, n), ExpectedImage(267, 76, *sources[n - 1], first76))) << n;
        EXPECT_EQ(list.FindEntry(267, n)->eventOffset, -1);
    }
    std::vector<sShapePoint> got;
    ASSERT_TRUE(list.GetObjectShape(7, got));
    EXPECT_TRUE(SamePoints(got, three));
    ASSERT_TRUE(list.GetObjectShape(9, got));
    EXPECT_TRUE(SamePoints(got, two));
    // An object without points still gets a shape record. The vector holds the two points of
    // object 9 at this moment, so the call has to empty it and not just return true.
    ASSERT_NE(list.FindShapeRecord(5, 1), nullptr);
    ASSERT_TRUE(list.GetObjectShape(5, got));
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(list.CountRecords(268), 3);
}

TEST(HdrUpgradeObjectShapes, NameCutTo35) {
    HdrRecord old = ObjectRecord(2, 2, {});
    old.Fill(4, 36, 'V');
    CHdrList list;
    old.AddTo(list);
    list.UpgradeObjectShapes();
    const FieldMove first76[] = {{0, 76, 0}};
    HdrRecord want = ExpectedImage(267, 76, old, first76);
    // Byte +39 is the last of the 36-byte name field, so 35 letters remain and the other 75 bytes
    // are those of the old record.
    want.Raw(39, "", 1);
    EXPECT_TRUE(HasImage(Only(list, 267), want));
}

// ---- datum shift (14 -> 206) ----

struct MethodCase {
    std::uint32_t word;
    // The three words the old one is split into. Bit 0 goes to +8, bits 1 to 7 to +16 and bits 8
    // to 15 to +20.
    std::int32_t at8, at16, at20;
};
// 0x3C15 has the low byte 0x15: bit 0 is 1, the rest shifted down is 0x0A, and the next byte is
// 0x3C. The second row has its upper 16 bits set, which must be ignored; the last two rows fill
// one byte each to find bits that leak into a neighbour.
constexpr MethodCase kMethodWords[] = {
    {0x3C15, 1, 0x0A, 0x3C}, {0xFFFF3C14u, 0, 0x0A, 0x3C}, {0xFF, 1, 0x7F, 0}, {0xFF00, 0, 0, 0xFF}};

TEST(HdrUpgradeDatumShift, FieldsAndMethodWords) {
    constexpr FieldMove kMoves[] = {{0, 4, 0}, {4, 4, 4}, {16, 16, 32}, {32, 16, 48}, {48, 16, 64}, {64, 8, 80}};
    for (const MethodCase& c : kMethodWords) {
        SCOPED_TRACE(c.word);
        HdrRecord old = OldRecord(14, 72, kMoves);
        // The word at +8 is split, and the one at +12 has no successor; its 0x7777 must not appear
        // anywhere in the image.
        old.Int(8, static_cast<std::int32_t>(c.word)).Int(12, 0x7777);
        CHdrList list;
        old.AddTo(list, 40);
        list.UpgradeDatumShiftRecords();
        HdrRecord want = ExpectedImage(206, 88, old, kMoves);
        want.Int(8, c.at8).Int(16, c.at16).Int(20, c.at20);
        EXPECT_TRUE(HasImage(Only(list, 206), want));
        EXPECT_EQ(list.FindEntry(206, 1)->eventOffset, -1);
    }
}

// ---- chart datums (160, 179, 184, 198, 203 -> 228) ----

TEST(HdrUpgradeChartDatum, Type160InitialisesBothBlocksAlike) {
    CHdrList list;
    // Type 160 has one code and one value for both blocks and no key words. The new record
    // therefore has 0 at +4 and -999 at +8, where the other layouts put their keys.
    HdrRecord(160, 16).Int(0, 5).Double(8, 1.25).AddTo(list);
    list.UpgradeChartDatumRecords();
    HdrRecord want(228, 1192);
    want.Int(8, -999);
    WithBlock(want, 16, Block(0, 5, 1.25, 0));
    WithBlock(want, 592, Block(0, 5, 1.25, 0));
    EXPECT_TRUE(HasImage(Only(list, 228), want));
}

struct ChartRow {
    // Where the old layout keeps the word carried to +1168 and the code and values of the second
    // block. The first block's positions are the same in all rows.
    std::int32_t type;
    std::size_t size, carried, codeB, valueB, value2B;  // value2B 0: the second value is 0
};
// The rows of 179, 184 and 198: keys at +0, +4; block A from +8, +16.
constexpr ChartRow kChartRows[] = {{179, 32, 28, 24, 16, 0}, {184, 56, 40, 24, 32, 0}, {198, 72, 48, 28, 32, 40}};

// One loop serves three layouts, since they differ in where the second block's parts lie. The keys
// move from +0 and +4 to +4 and +8.
TEST(HdrUpgradeChartDatum, KeyedRowsFieldByField) {
    for (const ChartRow& row : kChartRows) {
        SCOPED_TRACE(row.type);
        HdrRecord old(row.type, row.size);
        old.Int(0, 11).Int(4, 22).Int(8, 0x00030004).Double(16, 2.5).Int(row.carried, 77);
        old.Int(row.codeB, 0x03E90007);
        // In type 179 both blocks share the value at +16. Writing -3.75 there would overwrite the
        // first block's 2.5, so the second value is set just for the other two layouts.
        if (row.valueB != 16) old.Double(row.valueB, -3.75);
        if (row.value2B) old.Double(row.value2B, 9.5);
        CHdrList list;
        old.AddTo(list);
        list.UpgradeChartDatumRecords();

        HdrRecord want(228, 1192);
        want.Int(4, 11).Int(8, 22).Int(1168, 77);
        WithBlock(want, 16, Block(0, 0x00030004, 2.5, 0));
        // Type 179 expects 2.5 in both blocks, types 184 and 198 expect -3.75 here. Type 198 alone
        // has a second value, 9.5; the others get 0.
        WithBlock(want, 592, Block(0, 0x03E90007, row.valueB == 16 ? 2.5 : -3.75, row.value2B ? 9.5 : 0));
        EXPECT_TRUE(HasImage(Only(list, 228), want));
        EXPECT_EQ(list.CountRecords(row.type), 0);
    }
}

TEST(HdrUpgradeChartDatum, Type203BlocksArriveUnchanged) {
    // Type 203 already has complete blocks of 576 bytes, at +8 and +584. They shift by 8 and are
    // copied as they are, without being initialised again.
    constexpr FieldMove kMoves[] = {{0, 4, 4}, {4, 4, 8}, {8, 576, 16}, {584, 576, 592}, {1160, 4, 1168}};
    HdrRecord old = OldRecord(203, 1184, kMoves);
    old.Int(1164, 0x5555).Int(1180, 0x6666);  // unnamed old words stay behind
    CHdrList list;
    old.AddTo(list);
    list.UpgradeChartDatumRecords();
    EXPECT_TRUE(HasImage(Only(list, 228), ExpectedImage(228, 1192, old, kMoves)));
}

TEST(HdrUpgradeChartDatum, OldTypesConvertInTableOrder) {
    CHdrList list;
    HdrRecord(203).Int(0, 5).AddTo(list);
    HdrRecord(198).Int(0, 4).AddTo(list);
    HdrRecord(160).AddTo(list);
    HdrRecord(179).Int(0, 2).AddTo(list);
    HdrRecord(184).Int(0, 3).AddTo(list);
    list.UpgradeChartDatumRecords();
    ASSERT_EQ(TypesOf(list), std::vector<std::int32_t>(5, 228));
    // Each old record carries its rank in the step's order as key, and type 160, which has none,
    // shows 0. The list was filled in another order, so sorted keys prove that the table decides.
    const std::int32_t keys[] = {0, 2, 3, 4, 5};
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(Int32At(list.FindRecord(228, n) + 4), keys[n - 1]);
}

// ---- reference points (29, 182 -> 197) ----

TEST(HdrUpgradeReferencePoints, BothTypesFieldByField) {
    // The word at +4 goes to different places: type 29 puts it at +12, while type 182 has a word
    // for each and keeps +4 and +12 apart.
    constexpr FieldMove k29[] = {{0, 4, 0}, {4, 4, 12}};
    constexpr FieldMove k182[] = {{0, 4, 0}, {4, 4, 4}, {12, 4, 12}};
    HdrRecord a = OldRecord(29, 80, k29);
    // The text fills its 72 bytes to the end of the record, and 69 characters are expected at +32.
    // A short text such as "Stern" arrives whole.
    a.Fill(8, 72, 'r');
    HdrRecord b = OldRecord(182, 88, k182);
    b.Int(8, 0x4444).FieldText(16, 72, "Stern");
    CHdrList list;
    b.AddTo(list);
    a.AddTo(list);
    list.UpgradeReferencePointRecords();
    ASSERT_EQ(TypesOf(list), (std::vector<std::int32_t>{197, 197}));
    HdrRecord wantA = ExpectedImage(197, 104, a, k29);
    wantA.Fill(32, 69, 'r');
    HdrRecord wantB = ExpectedImage(197, 104, b, k182);
    wantB.Text(32, "Stern");
    // The type 182 record was added first, yet the successor of type 29 leads, because the step
    // handles one type after the other.
    EXPECT_TRUE(HasImage(list.FindEntry(197, 1), wantA));  // type 29 first
    EXPECT_TRUE(HasImage(list.FindEntry(197, 2), wantB));
}

// ---- squat models (162, 163 -> 213, 214) ----

TEST(HdrUpgradeSquat, ModeCodesMap) {
    // Modes 0, 2 and 4 become 1, 2 and 3, and modes 1 and 3 become 101 and 102. The two values
    // outside that range, 7 and -1, give 0, so an unknown mode is not passed on as a valid one.
    constexpr std::int32_t kModes[][2] = {{0, 1}, {1, 101}, {2, 2}, {3, 102}, {4, 3}, {7, 0}, {-1, 0}};
    constexpr FieldMove kMoves[] = {{0, 28, 0}};
    for (const auto& m : kModes) {
        SCOPED_TRACE(m[0]);
        HdrRecord old = OldRecord(162, 32, kMoves);
        old.Int(28, m[0]);
        CHdrList list;
        old.AddTo(list);
        list.UpgradeSquatModelRecords();
        HdrRecord want = ExpectedImage(213, 32, old, kMoves);
        want.Int(28, m[1]);
        EXPECT_TRUE(HasImage(Only(list, 213), want));
    }
}

TEST(HdrUpgradeSquat, Type163DropsItsSecondWord) {
    // The word at +4 is skipped and the 16 bytes after it keep their offset, so +4 is empty in the
    // new record. The 1 at +40 has no source in the old 24 bytes.
    constexpr FieldMove kMoves[] = {{0, 4, 0}, {8, 16, 8}};
    HdrRecord old = OldRecord(163, 24, kMoves);
    old.Int(4, 0x3333);
    CHdrList list;
    old.AddTo(list);
    list.UpgradeSquatModelRecords();
    HdrRecord want = ExpectedImage(214, 48, old, kMoves);
    want.Int(40, 1);
    EXPECT_TRUE(HasImage(Only(list, 214), want));
}

// ---- sound velocity (35, 36 -> 193, 194) ----

TEST(HdrUpgradeSoundVelocity, WordSplitAndFields) {
    // Old word, then the new words at +76 and +80. A positive word moves to +80 and leaves -1 at
    // +76; zero or a negative word stays at +76 with -1 at +80. So 5 gives -1 and 5, and -2 gives
    // -2 and -1.
    constexpr std::int32_t kWords[][3] = {{5, -1, 5}, {-2, -2, -1}, {0, 0, -1}, {1, -1, 1}};
    constexpr FieldMove kMoves[] = {{0, 4, 0}, {4, 8, 4}, {12, 4, 12}, {16, 48, 16}, {64, 4, 64}, {68, 4, 68},
                                    {72, 4, 72}};
    for (const auto& w : kWords) {
        SCOPED_TRACE(w[0]);
        HdrRecord old = OldRecord(35, 112, kMoves);
        old.Int(76, w[0]).Fill(80, 32, 's');
        CHdrList list;
        old.AddTo(list);
        list.UpgradeSoundVelocityRecords();
        HdrRecord want = ExpectedImage(193, 136, old, kMoves);
        // The two words after the split pair are -1 whatever the old word was. They push the text
        // from +80 to +100, where 28 of its 32 characters remain.
        want.Int(76, w[1]).Int(80, w[2]).Int(84, -1).Int(88, -1).Fill(100, 28, 's');
        EXPECT_TRUE(HasImage(Only(list, 193), want));
    }
}

TEST(HdrUpgradeSoundVelocity, Type36RepeatsItsLastWord) {
    // The last old word is named twice: the first move carries it to +16 along with the rest, the
    // second repeats it at +20.
    constexpr FieldMove kMoves[] = {{0, 20, 0}, {16, 4, 20}};
    const HdrRecord old = OldRecord(36, 20, kMoves);
    CHdrList list;
    old.AddTo(list);
    list.UpgradeSoundVelocityRecords();
    EXPECT_TRUE(HasImage(Only(list, 194), ExpectedImage(194, 32, old, kMoves)));
}

// ---- fixed nodes (63 with 142, 180 -> 204) ----

constexpr FieldMove kNode63[] = {{0, 4, 0}, {24, 4, 24}, {28, 32, 608}, {64, 8, 640}, {72, 8, 648}, {84, 4, 680}};

// The float at +80 is not among the moves because it becomes a double at +656. The name is longer
// than the 16 characters a type 204 record keeps.
HdrRecord FixedNode63(std::int32_t id) {
    HdrRecord r = OldRecord(63, 96, kNode63);
    // The chained setters return a reference to the local record, so without the move the return
    // would copy it.
    return std::move(r.Int(0, id).FieldText(4, 20, "Node name longer than 16").Float(80, 3.0f));
}

// The value at +656 is split in two: v comes from the paired type 142 record and goes to +672, the
// remainder to +664. With 3.0 and 0.5 the remainder is 2.5; without a partner v is 0 and the
// remainder is the full 3.0. Type 63 has no height reference, so its block is built from zeros.
HdrRecord WantFixedNode63(const HdrRecord& old, double value, double v) {
    HdrRecord want = ExpectedImage(204, 688, old, kNode63);
    want.Text(4, "Node name longer").Double(656, value).Double(664, value - v).Double(672, v);
    return std::move(WithBlock(want, 32, Block(0, 0, 0, 0)));
}

TEST(HdrUpgradeFixedNodes, Type63WithAndWithoutItsValue) {
    const HdrRecord paired = FixedNode63(6);
    const HdrRecord alone = FixedNode63(8);
    CHdrList list;
    // Type 142 records are used up by this step. One whose key has no node must vanish too, which
    // the check for exactly two type 204 records covers.
    HdrRecord(142, 12).Int(0, 9).Float(4, 7.0f).AddTo(list);  // no node of its own
    paired.AddTo(list);
    HdrRecord(142, 12).Int(0, 6).Float(4, 0.5f).AddTo(list);
    // A second value for node 6 must not replace the first: 9.0 would give a remainder of -6.0
    // where 2.5 is expected.
    HdrRecord(142, 12).Int(0, 6).Float(4, 9.0f).AddTo(list);  // only the first counts
    alone.AddTo(list);
    list.UpgradeFixedNodeRecords();

    ASSERT_EQ(TypesOf(list), (std::vector<std::int32_t>{204, 204}));
    EXPECT_TRUE(HasImage(list.FindEntry(204, 1), WantFixedNode63(paired, 3.0, 0.5)));
    EXPECT_TRUE(HasImage(list.FindEntry(204, 2), WantFixedNode63(alone, 3.0, 0.0)));
}

TEST(HdrUpgradeFixedNodes, Type180AfterType63) {
    constexpr FieldMove kMoves[] = {{0, 4, 0},   {24, 4, 24},  {32, 32, 608}, {64, 8, 640},
                                    {72, 8, 648}, {80, 8, 656}, {96, 8, 664},  {104, 8, 672}, {120, 4, 680}};
    // Unlike type 63, this layout has its own height reference, spread over +28, +88 and +112, and
    // all three split values as doubles, so nothing is computed. The word at +124 is dropped.
    HdrRecord old = OldRecord(180, 128, kMoves);
    old.FieldText(4, 20, "Fixed").Int(28, 2).Int(88, 0x03EA0011).Double(112, 12.5).Int(124, 0x1234);
    CHdrList list;
    old.AddTo(list);
    FixedNode63(1).AddTo(list);
    list.UpgradeFixedNodeRecords();
    ASSERT_EQ(list.CountRecords(204), 2);
    HdrRecord want = ExpectedImage(204, 688, old, kMoves);
    want.Text(4, "Fixed");
    WithBlock(want, 32, Block(2, 0x03EA0011, 12.5, 0));
    // Number 2 although it was added first, since type 63 records are converted before type 180.
    EXPECT_TRUE(HasImage(list.FindEntry(204, 2), want));
    EXPECT_EQ(Int32At(list.FindRecord(204, 1)), 1);
}

// ---- variable nodes (64 -> 201) ----

TEST(HdrUpgradeVariableNodes, DefaultsWithAndWithoutSummary) {
    // The defaults are asked for in the same units as the step must use: kinds 37, 38 and 39 in
    // unit 25, but kind 8 in unit 3.
    const float d37 = GetDefaultObsStdDevInUnit(37, 25, 0);
    const float d38 = GetDefaultObsStdDevInUnit(38, 25, 0);
    const float d39 = GetDefaultObsStdDevInUnit(39, 25, 0);
    const float d8 = GetDefaultObsStdDevInUnit(8, 3, 0);
    ASSERT_NE(d8, d38);  // else the summary case shows nothing
    struct Case {
        const char* what;
        // Whether a type 24 record is in the list; its word at +16 is what the step looks at.
        bool summary;
        std::int32_t at16;
        float at48;
    } const cases[] = {{"no summary", false, 0, d38}, {"summary +16 = 0", true, 0, d8}, {"summary +16 = 2", true, 2, d38}};
    constexpr FieldMove kMoves[] = {{0, 4, 0}, {4, 4, 4}, {28, 4, 28}, {32, 12, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HdrRecord old = OldRecord(64, 44, kMoves);
        old.FieldText(8, 20, "ABCDEFGHIJKLMNOPQRS");
        CHdrList list;
        // Just a summary with 0 at +16 switches the deviation at +48 from kind 38 to kind 8. A
        // missing summary must behave like the one with 2 and not like a zero word.
        if (c.summary) HdrRecord(24).Int(16, c.at16).AddTo(list);
        old.AddTo(list);
        list.UpgradeVariableNodeRecords();
        HdrRecord want = ExpectedImage(201, 56, old, kMoves);
        // The three deviations fill the 12 bytes by which the new record is longer than the old
        // 44. The name keeps 16 of 19 characters.
        want.Text(8, "ABCDEFGHIJKLMNOP").Float(44, d37).Float(48, c.at48).Float(52, d39);
        EXPECT_TRUE(HasImage(Only(list, 201), want));
    }
}

// ---- USBL systems (37, 38 -> 202, 195) ----

HdrRecord VariableNode(std::int32_t number, std::int32_t ref, float x, float y, float z) {
    // Fills the words by which the USBL step finds a node: the reference at +28 and the offsets
    // from +32 on. The number at +4 is what it takes from a match.
    return std::move(HdrRecord(201).Int(4, number).Int(28, ref).Float(32, x).Float(36, y).Float(40, z));
}

TEST(HdrUpgradeUsblSystems, Type37NodeNumberOnlyWhenAsked) {
    constexpr FieldMove kMoves[] = {{0, 16, 0}, {16, 20, 28}};
    struct Case {
        // Word at +36 of the old record. With 1 the step looks for a node, with 0 it writes 0 even
        // if a fitting one exists.
        std::int32_t flag;
        bool node;
        std::int32_t want;
    } const cases[] = {{1, true, 42}, {1, false, 0}, {0, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flag << " " << c.node);
        HdrRecord old = OldRecord(37, 40, kMoves);
        old.Int(0, 31).Int(36, c.flag);
        CHdrList list;
        if (c.node) {
            // Same reference but an offset of 1, so it must be passed over although it comes
            // first. Node 42, with all offsets zero, is the match.
            VariableNode(41, 31, 0, 0, 1).AddTo(list);
            VariableNode(42, 31, 0, 0, 0).AddTo(list);
        }
        old.AddTo(list, 900);
        list.UpgradeUsblSystemRecords();
        HdrRecord want = ExpectedImage(202, 52, old, kMoves);
        // +16 is set to 1 without a source, which is why the old bytes from +16 on move to +28.
        // The asking word itself is not carried; the node number found takes its place at +48.
        want.Int(16, 1).Int(48, c.want);
        EXPECT_TRUE(HasImage(Only(list, 202), want));
        EXPECT_EQ(list.FindEntry(202, 1)->eventOffset, 900);
    }
}

TEST(HdrUpgradeUsblSystems, Type38NodeAndUnitScaling) {
    constexpr FieldMove kMoves[] = {{0, 4, 0}, {4, 4, 4}, {24, 12, 28}};
    // Lengths are scaled by the ratio of the record's unit to unit 0. The check below makes sure
    // the ratio is not 1, or the scaled case would prove nothing.
    const double feet = GetUnitTypeFactor(1) / GetUnitTypeFactor(0);
    ASSERT_NE(feet, 1.0);
    struct Case {
        std::int32_t unit;
        // Expected factor. For code 999 the unit table gives 0, and multiplying by that would wipe
        // out both lengths, so they have to stay 10 and -4.
        double factor;  // 1: unscaled
        bool node;
    } const cases[] = {{0, 1.0, true}, {1, feet, true}, {9, GetUnitTypeFactor(9) / GetUnitTypeFactor(0), false},
                       {999, 1.0, true}};  // an unknown code has factor 0
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        HdrRecord old = OldRecord(38, 56, kMoves);
        old.Int(0, 17).Float(12, 1.5f).Float(16, -2.0f).Float(20, 0.25f);
        old.Float(36, 10.0f).Float(40, -4.0f).Int(44, c.unit).Double(48, 0.1);
        CHdrList list;
        // Two of the three offsets match, the third is 0 and not 0.25, so node 5 must not be
        // taken. In the case without node 6 the result is 0 and not this near miss.
        VariableNode(5, 17, 1.5f, -2.0f, 0.0f).AddTo(list);
        if (c.node) VariableNode(6, 17, 1.5f, -2.0f, 0.25f).AddTo(list);
        old.AddTo(list, 901);
        list.UpgradeUsblSystemRecords();
        HdrRecord want = ExpectedImage(195, 72, old, kMoves);
        want.Int(8, c.node ? 6 : 0);
        // Both lengths are scaled and narrowed to float like the step's result. The 0.1 at +48
        // changes from double to float but is not scaled.
        want.Float(52, c.factor == 1.0 ? 10.0f : static_cast<float>(10.0f * c.factor));
        want.Float(56, c.factor == 1.0 ? -4.0f : static_cast<float>(-4.0f * c.factor));
        want.Float(64, 0.1f);
        EXPECT_TRUE(HasImage(Only(list, 195), want));
        EXPECT_EQ(list.FindEntry(195, 1)->eventOffset, 901);
    }
}

// The list holds type 38 first; the successors come out in the order of the step, with type 202
// before type 195.
TEST(HdrUpgradeUsblSystems, Type37BeforeType38) {
    CHdrList list;
    HdrRecord(38).Int(0, 2).AddTo(list);
    HdrRecord(37).Int(0, 1).AddTo(list);
    list.UpgradeUsblSystemRecords();
    EXPECT_EQ(TypesOf(list), (std::vector<std::int32_t>{202, 195}));
}

// ---- USBL records (128 -> 260) ----

TEST(HdrUpgradeUsbl, FieldsAndTexts) {
    constexpr FieldMove kMoves[] = {{0, 4, 4}, {4, 4, 8}, {8, 4, 12}};
    HdrRecord old = OldRecord(128, 36, kMoves);
    // The two texts are adjacent and have no terminator, 11 bytes of 'a' and then 13 of 'b'.
    // Reading the first as a plain string would run into the second; 10 characters of each are
    // expected.
    old.Fill(12, 11, 'a').Fill(23, 13, 'b');
    CHdrList list;
    old.AddTo(list, 77);
    list.UpgradeUsblRecords();
    HdrRecord want = ExpectedImage(260, 72, old, kMoves);
    want.Fill(16, 10, 'a').Fill(27, 10, 'b');
    EXPECT_TRUE(HasImage(Only(list, 260), want));
    EXPECT_EQ(list.FindEntry(260, 1)->eventOffset, 77);
}

// State words of all type 260 records in list order, the existing ones first and the converted
// ones after them.
std::vector<std::int32_t> StateWords(const CHdrList& list) {
    std::vector<std::int32_t> words;
    for (int n = 1; n <= list.CountRecords(260); ++n) words.push_back(Int32At(list.FindRecord(260, n)));
    return words;
}

// With k records converted and none of them tied, the first k records of the type are looked at
// and the free ones among them get 1. With none converted all are looked at; with one converted
// record tied, none.
TEST(HdrUpgradeUsbl, StateWords) {
    struct Case {
        const char* what;
        std::vector<std::int32_t> existing;  // event offsets of 260 records already there
        std::vector<std::int32_t> old;       // event offsets of the 128 records
        std::vector<std::int32_t> want;
    } const cases[] = {
        {"two without events", {}, {-1, -1}, {1, 1}},
        {"one with an event", {}, {-1, 30}, {0, 0}},
        {"k counts the first records of the type", {-1, -1}, {-1}, {1, 0, 0}},
        {"an existing record with an event is passed", {50}, {-1}, {0, 0}},
        {"none converted: all records", {-1, 60, -1}, {}, {1, 0, 1}},
    };
    // A tied existing record still uses up one of the k places: for {50} and {-1} k is 1, the
    // first record is passed over, and the converted one behind it keeps 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CHdrList list;
        for (std::int32_t e : c.existing) HdrRecord(260).AddTo(list, e);
        for (std::int32_t e : c.old) HdrRecord(128).AddTo(list, e);
        list.UpgradeUsblRecords();
        EXPECT_EQ(StateWords(list), c.want);
        EXPECT_EQ(list.CountRecords(128), 0);
    }
}

// ---- every step ----

struct StepCase {
    const char* name;
    Step step;
    std::vector<std::int32_t> oldTypes;  // in the order the step converts them
    std::vector<std::int32_t> newTypes;  // the successor of each
    // True if a successor takes over the old record's event offset; otherwise it gets -1.
    bool carriesEventOffset;
};

// The tests below pair the two type lists by position, so they must be equally long, and a
// successor shared by several old types is repeated. A step fits here if each old record gives one
// successor, apart from the shape records of types 268 to 270.
const std::vector<StepCase>& Steps() {
    static const std::vector<StepCase> steps = {
        {"line names", &CHdrList::UpgradeLineNameRecords, {1}, {176}, false},
        {"objects", &CHdrList::UpgradeObjectRecords, {25}, {166}, false},
        {"object shapes", &CHdrList::UpgradeObjectShapes, {166}, {267}, false},
        {"towed objects", &CHdrList::UpgradeTowedObjectRecords, {26, 27, 28}, {167, 168, 169}, false},
        {"datum shift", &CHdrList::UpgradeDatumShiftRecords, {14}, {206}, false},
        {"chart datums", &CHdrList::UpgradeChartDatumRecords, {160, 179, 184, 198, 203}, {228, 228, 228, 228, 228}, false},
        {"reference points", &CHdrList::UpgradeReferencePointRecords, {29, 182}, {197, 197}, false},
        {"squat models", &CHdrList::UpgradeSquatModelRecords, {162, 163}, {213, 214}, false},
        {"sound velocity", &CHdrList::UpgradeSoundVelocityRecords, {35, 36}, {193, 194}, false},
        {"fixed nodes", &CHdrList::UpgradeFixedNodeRecords, {63, 180}, {204, 204}, false},
        {"variable nodes", &CHdrList::UpgradeVariableNodeRecords, {64}, {201}, false},
        {"USBL systems", &CHdrList::UpgradeUsblSystemRecords, {37, 38}, {202, 195}, true},
        {"USBL records", &CHdrList::UpgradeUsblRecords, {128}, {260}, true},
        {"DGPS sources", &CHdrList::UpgradeDgpsSourceRecords, {76}, {200}, true},
        {"GNSS positions", &CHdrList::UpgradeGnssPositionRecords, {164, 181, 199}, {205, 205, 205}, true},
        {"GNSS records", &CHdrList::UpgradeToGnssRecords, {73, 205}, {258, 258}, true},
        {"singlebeam", &CHdrList::UpgradeSinglebeamRecords, {34, 183, 190}, {219, 219, 219}, true},
        {"PRH sensors", &CHdrList::UpgradePrhSensorRecords, {40, 196, 218}, {226, 226, 226}, true},
        {"multibeam", &CHdrList::UpgradeMultibeamRecords, {144, 191}, {220, 220}, true},
        {"multitransducer", &CHdrList::UpgradeMultitransducerRecords, {170, 192}, {221, 221}, true},
        {"raw data", &CHdrList::UpgradeRawDataRecords, {157}, {238}, true},
        {"eventing", &CHdrList::UpgradeEventingRecords, {177}, {254}, true},
    };
    return steps;
}

// A current list with a record of every successor type.
CHdrList CurrentList() {
    CHdrList list;
    // Each record gets its type number as event offset, so none is free. That matters for the
    // steps that set state words: with nothing converted they mark every free record, and the list
    // would not stay unchanged.
    for (std::int32_t t : {13, 176, 267, 167, 206, 228, 197, 213, 214, 193, 194, 204, 201, 202, 195, 200, 258, 219,
                            226, 220, 221, 238, 254, 265})
        HdrRecord(t).Int(0, t).AddTo(list, t);
    return list;
}

// An upgrade may run on a list that is already current, so each step must then leave bytes, order
// and event offsets alone.
TEST(HdrUpgradeSteps, ListWithoutOldRecordsIsLeftAlone) {
    for (const StepCase& s : Steps()) {
        SCOPED_TRACE(s.name);
        CHdrList list = CurrentList();
        const CHdrList before = list;
        (list.*s.step)();
        EXPECT_TRUE(SameList(list, before));
    }
}

TEST(HdrUpgradeSteps, SuccessorsAtTheTailInStepOrderOldRecordsRemoved) {
    for (const StepCase& s : Steps()) {
        SCOPED_TRACE(s.name);
        CHdrList list;
        HdrRecord(13).Int(0, 1).AddTo(list);
        // Old types in reverse, two of each, with event offsets; another record between.
        std::int32_t offset = 100;
        // Old types go in back to front, so the wanted order can come from the step alone and not
        // from the list. Two records of each show that a step does not stop after the first.
        for (auto t = s.oldTypes.rbegin(); t != s.oldTypes.rend(); ++t) {
            // The offset is also the word at +0, which makes the systems of the raw data and
            // eventing records differ; equal ones could otherwise be merged.
            HdrRecord(*t).Int(0, offset).AddTo(list, offset);
            HdrRecord(13).Int(0, offset).AddTo(list);
            HdrRecord(*t).Int(0, offset + 1).AddTo(list, offset + 1);
            offset += 10;
        }
        const int others = list.CountRecords(13);
        (list.*s.step)();
        for (std::int32_t t : s.oldTypes) EXPECT_EQ(list.CountRecords(t), 0) << t;
        std::vector<std::int32_t> want(static_cast<std::size_t>(others), 13);
        for (std::int32_t t : s.newTypes) want.insert(want.end(), 2, t);
        std::vector<std::int32_t> got = TypesOf(list);
        // The object shape step also adds records of these types for the outlines. They are taken
        // out so that the same comparison serves all steps.
        got.erase(std::remove_if(got.begin(), got.end(), [](std::int32_t t) { return t == 268 || t == 269 || t == 270; }),
                  got.end());
        EXPECT_EQ(got, want);
        // The type 13 records were not touched and keep the front of the list, so everything from
        // this index on was added by the step.
        for (std::size_t i = static_cast<std::size_t>(others); i < list.GetCount(); ++i) {
            const sHdrEntry& e = *list.GetAt(i);
            if (e.type >= 268 && e.type <= 270) continue;
            // Checks that an offset is there, not which one; the field tests compare the exact
            // value.
            if (s.carriesEventOffset) EXPECT_NE(e.eventOffset, -1) << i;
            else EXPECT_EQ(e.eventOffset, -1) << i;
        }
    }
}

// Payloads from the command buffer need not have their layout's size: a step
// reads nothing beyond them (the sanitiser watches) and still makes a
// successor of its full size.
TEST(HdrUpgradeSteps, ShortPayloadsReadNothingOutside) {
    for (const StepCase& s : Steps()) {
        SCOPED_TRACE(s.name);
        // An empty payload, one that ends inside the first word, one that ends inside the second,
        // and one that reaches some fields but ends in the middle of a word.
        for (std::int32_t size : {0, 1, 7, 30}) {
            CHdrList list;
            // Some steps also read type 201, 142 or 24 records. The last two are shortened as
            // well, so a step must check the length of these helpers and not just that of the
            // record it converts.
            HdrRecord(201).AddTo(list);
            HdrRecord(142, static_cast<std::size_t>(size)).AddTo(list);
            HdrRecord(24, static_cast<std::size_t>(size)).AddTo(list);
            for (std::int32_t t : s.oldTypes) {
                HdrRecord r(t, static_cast<std::size_t>(size));
                // Filled with a non-zero byte, so words that can be read hold large values and not
                // harmless zeros.
                if (size > 0) r.Fill(0, static_cast<std::size_t>(size), 'z');
                r.AddTo(list);
            }
            (list.*s.step)();
            // A record too short for its layout is still converted and removed, not left behind in
            // the old form.
            for (std::int32_t t : s.oldTypes) EXPECT_EQ(list.CountRecords(t), 0);
            for (std::size_t k = 0; k < s.newTypes.size(); ++k) {
                const sHdrEntry* e = list.FindEntry(s.newTypes[k], 1);
                ASSERT_NE(e, nullptr);
                // The successor has the size the record dictionary gives for its type, whatever
                // was missing from the old payload.
                EXPECT_EQ(e->size, GetRecordSize(s.newTypes[k]));
            }
        }
    }
}

}  // namespace
