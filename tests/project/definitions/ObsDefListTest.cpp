/*
 * Exercises the list of observation definitions: lookups, partner search, counting, filtering,
 * comparison, calibration arithmetic, and storage in command buffer blocks and block files. Def
 * builds zeroed records with a few fields set, and Ids and IdOf reduce lists and pointers to ids
 * that are easy to compare. The fixture supplies eight records in three systems whose order
 * matters, because lookups return the first match or the nth. The storage tests build raw bytes,
 * read them into a list and then check the ids, the fields or the result of Compare, including the
 * two older record layouts of 200 and 192 bytes.
 */
#include "project/definitions/ObsDefList.h"

#include "project/common/FixedText.h"
#include "project/file/BlockFile.h"
#include "tests/project/support/BlockFileBuilder.h"
#include "tests/project/support/MemoryCommandBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using Orv::Project::FieldText;
using Orv::Project::MemoryFile;
using Orv::Project::SetFieldText;

namespace {

// Fields not passed in stay zero, which stands for no node, no pair and no scale in the tests
// below. The name contains the id, so records with different ids also differ in name.
sObsDef Def(std::int32_t id, std::int32_t system, std::int32_t type, std::int32_t node = 0,
            std::int32_t toNode = 0, std::int32_t pairKey = 0) {
    sObsDef d{};
    d.id = id;
    d.systemId = system;
    d.type = type;
    d.nodeId = node;
    d.toNodeId = toNode;
    d.pairKey = pairKey;
    SetFieldText(d.name, "Obs " + std::to_string(id));
    return d;
}

std::vector<std::int32_t> Ids(const CObsDefList& list) {
    std::vector<std::int32_t> ids;
    for (const sObsDef& d : list) ids.push_back(d.id);
    return ids;
}

// Maps a failed lookup to 0, an id no fixture record has, so a miss shows up as a wrong number and
// not as a null dereference.
std::int32_t IdOf(const sObsDef* d) { return d ? d->id : 0; }

class ObsDefListTest : public ::testing::Test {
protected:
    void SetUp() override {
        list.AddTail(Def(1, 10, 54, 100));
        list.AddTail(Def(2, 10, 46, 100));
        list.AddTail(Def(3, 20, 54, 200, 201));
        // Partners carry the same key with opposite signs. Records 5 and 6 both answer to key 7,
        // so their order and type decide which one is found.
        list.AddTail(Def(4, 20, 91, 200, 0, 7));    // pressure, key 7
        list.AddTail(Def(5, 20, 51, 201, 0, -7));   // ROV depth, its partner
        list.AddTail(Def(6, 20, 11, 201, 0, -7));   // true bearing with the same key
        list.AddTail(Def(7, 30, 97, 300, 0, 9));    // layback, key 9
        list.AddTail(Def(8, 30, 11, 300, 0, -9));
    }
    CObsDefList list;
};

TEST_F(ObsDefListTest, LookUps) {
    EXPECT_EQ(IdOf(list.FindById(3)), 3);
    EXPECT_EQ(list.FindById(0), nullptr);
    EXPECT_EQ(list.FindById(-1), nullptr);
    // Occurrences are counted from 1. Position 0 and positions past the last match give null.
    EXPECT_EQ(IdOf(list.FindByType(54, 1)), 1);
    EXPECT_EQ(IdOf(list.FindByType(54, 2)), 3);
    EXPECT_EQ(list.FindByType(54, 0), nullptr);
    EXPECT_EQ(list.FindByType(54, 3), nullptr);
    // Type 0 matches any type, so the second record of system 20 is record 4. A system of 0 is no
    // such wildcard and finds nothing.
    EXPECT_EQ(IdOf(list.FindBySystem(20, 0, 2)), 4);
    EXPECT_EQ(IdOf(list.FindBySystem(20, 11, 1)), 6);
    EXPECT_EQ(list.FindBySystem(0, 54, 1), nullptr);
    EXPECT_EQ(IdOf(list.FindSounderOfSystem(20, 1)), 3);
    EXPECT_EQ(list.FindSounderOfSystem(20, 2), nullptr);
    EXPECT_EQ(IdOf(list.FindBySystemNodes(20, 0, 201, 0)), 5);
    // A node of 0 leaves that end open, so record 3, which runs from 200 to 201, is found by its
    // far end alone.
    EXPECT_EQ(IdOf(list.FindBySystemNodes(20, 54, 0, 201)), 3);
    EXPECT_EQ(IdOf(list.FindDerivedBySystemNodes(20, 0, 201, 0)), 5);
    EXPECT_EQ(IdOf(list.FindByTypeNodes(11, 300, 0)), 8);
    EXPECT_EQ(IdOf(list.FindDerivedByTypeNodes(11, 0, 0)), 6);
    // The sign counts: -9 finds record 8, while its partner, record 7, holds 9. Key 0 means
    // unpaired and finds nothing, although records 1 to 3 have it.
    EXPECT_EQ(IdOf(list.FindByPairKey(-9)), 8);
    EXPECT_EQ(list.FindByPairKey(0), nullptr);

    sNodeDef node{};
    node.id = 201;
    // The first flag looks at the node an observation starts from, the second at the node it leads
    // to.
    EXPECT_EQ(IdOf(list.FindByNode(&node, true, false)), 5);
    EXPECT_EQ(IdOf(list.FindByNode(&node, false, true)), 3);
    EXPECT_EQ(list.FindByNode(nullptr, true, true), nullptr);
}

TEST_F(ObsDefListTest, Partners) {
    EXPECT_EQ(IdOf(list.FindPartnerOf(list.FindById(4))), 5);
    // Records 5 and 6 both have the matching key, and the depth, type 51, is preferred to the
    // bearing for a pressure record.
    EXPECT_EQ(IdOf(list.FindPressurePartner(list.FindById(4))), 5);
    EXPECT_EQ(IdOf(list.FindPressurePartner(list.FindById(7))), 8);
    EXPECT_EQ(list.FindPressurePartner(list.FindById(1)), nullptr);
    // Without the depth, a pressure record pairs with the true bearing.
    list.FindById(5)->type = 46;
    EXPECT_EQ(IdOf(list.FindPressurePartner(list.FindById(4))), 6);
    // An unpaired record has no partner, however many unpaired records exist.
    EXPECT_EQ(list.FindPartnerOf(list.FindById(1)), nullptr);
    sObsDef unpairedPressure = Def(50, 20, 91);
    // Key 0 negated is still 0, so a plain search for the opposite key would wrongly join these
    // two unpaired records.
    list.AddTail(Def(51, 20, 51));
    EXPECT_EQ(list.FindPressurePartner(&unpairedPressure), nullptr);
}

TEST_F(ObsDefListTest, Counters) {
    EXPECT_EQ(list.CountType(54), 2);
    // An argument that cannot be counted gives -1, which keeps it apart from a true count of 0.
    EXPECT_EQ(list.CountType(-1), -1);
    EXPECT_EQ(list.CountSystem(20), 4);
    EXPECT_EQ(list.CountSystem(0), -1);
    // A second node of 0 accepts any far end, which counts records 3 and 4. The first node has no
    // such wildcard: 0 there gives -1.
    EXPECT_EQ(list.CountBetweenNodes(200, 0), 2);
    EXPECT_EQ(list.CountBetweenNodes(200, 201), 1);
    EXPECT_EQ(list.CountBetweenNodes(0, 201), -1);
}

TEST_F(ObsDefListTest, FiltersCopyAndReferenceFiltersPoint) {
    CObsDefList result;
    // The stale record shows that a filter replaces the content of the result list and does not
    // append to it.
    result.AddTail(Def(99, 1, 1));
    list.CopySystem(result, 30);
    EXPECT_EQ(Ids(result), (std::vector<std::int32_t>{7, 8}));
    EXPECT_NE(result.FindById(7), list.FindById(7));  // copies
    list.CopyType(result, 11);
    EXPECT_EQ(Ids(result), (std::vector<std::int32_t>{6, 8}));
    SetFieldText(list.FindById(2)->tag, "MRU");
    list.CopyByTag(result, "MRU");
    EXPECT_EQ(Ids(result), (std::vector<std::int32_t>{2}));
    // Tags are compared with regard to case, unlike slot identifiers. A filter without a match
    // leaves the result empty.
    list.CopyByTag(result, "mru");
    EXPECT_TRUE(result.IsEmpty());

    // A list may filter into itself.
    CObsDefList self(&list);
    // Source and result are the same list here, so emptying the result before reading the source
    // would lose the records.
    self.CopyType(self, 54);
    EXPECT_EQ(Ids(self), (std::vector<std::int32_t>{1, 3}));

    CNodeDefList nodes;
    for (auto [id, object] : {std::pair{100, 1}, {200, 2}, {201, 3}, {300, 3}}) {
        sNodeDef n{};
        n.id = id;
        n.objectId = object;
        nodes.AddTail(n);
    }
    list.CopyObjectObservations(result, nodes, 54, 2);
    EXPECT_EQ(Ids(result), (std::vector<std::int32_t>{3}));
    // Record 4 also starts at node 200 on object 2 but has no second node, and it is not taken.
    // Record 3 leads to node 201 on object 3.
    list.CopyObservationsFromObject(result, nodes, 2);
    EXPECT_EQ(Ids(result), (std::vector<std::int32_t>{3}));
    list.CopyObservationsToObject(result, nodes, 3);
    EXPECT_EQ(Ids(result), (std::vector<std::int32_t>{3}));
    list.CopyObservationsToObject(result, nodes, 2);
    EXPECT_TRUE(result.IsEmpty());

    // The initial null entry must be gone afterwards. The references point into the list itself,
    // so they can be used to change its records.
    ObsDefRefs refs{nullptr};
    list.RefsBetweenNodes(refs, nodes.FindById(200), nodes.FindById(201));
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(refs[0], list.FindById(3));
    list.RefsAtNode(refs, nodes.FindById(201), true, true);
    EXPECT_EQ(refs.size(), 3u);  // 3 (to), 5 and 6 (from)
}

TEST_F(ObsDefListTest, SlotIdentifiers) {
    sObsDef* a = list.FindById(3);
    SetFieldText(a->slotId1, "GGA");
    SetFieldText(a->slotId2, "gga");
    SetFieldText(list.FindById(4)->slotId1, "Gga");
    EXPECT_EQ(list.CountSlotUse(20, "GGA", 0, 0, 0), 3);  // both slots of record 3 count
    // The third argument leaves out record 3, so its two slots drop out and the one in record 4
    // remains.
    EXPECT_EQ(list.CountSlotUse(20, "GGA", 3, 0, 0), 1);
    EXPECT_EQ(list.CountSlotUse(10, "GGA", 0, 0, 0), 0);
    // A system of 0 or an empty identifier gives -1, whereas system 10 above is valid and simply
    // has no use of the slot.
    EXPECT_EQ(list.CountSlotUse(0, "GGA", 0, 0, 0), -1);
    EXPECT_EQ(list.CountSlotUse(20, "", 0, 0, 0), -1);
    list.ClearSlotId(20, "gGa");
    EXPECT_EQ(list.CountSlotUse(20, "GGA", 0, 0, 0), 0);

    std::vector<std::uint32_t> ids{30};
    list.CollectSystemIds(ids);
    // System 30 was already in the vector and is not added again. The others follow in the order
    // of their first appearance.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{30, 10, 20}));
}

TEST_F(ObsDefListTest, Compare) {
    CObsDefList reversed;
    for (std::int32_t id = 8; id >= 1; --id) reversed.AddTail(*list.FindById(id));
    // Records are matched by id and not by position, so the reverse order still compares equal.
    EXPECT_EQ(list.Compare(reversed), 0);
    CObsDefList shorter(&list);
    shorter.AddTail(Def(9, 1, 1));
    // The second list has nine records against eight, and the list with fewer records ranks lower.
    EXPECT_EQ(list.Compare(shorter), -1);
    EXPECT_EQ(shorter.Compare(list), 1);
    reversed.FindById(5)->name[0] = 'P';  // 'O' < 'P'
    EXPECT_EQ(list.Compare(reversed), -1);
    EXPECT_EQ(reversed.Compare(list), 1);

    CObsDefList withZero;
    withZero.AddTail(Def(0, 1, 1));
    CObsDefList same(&withZero);
    // The result is 999 when a record has no counterpart by id. Id 0 cannot be looked up, so even
    // an exact copy ends up there, as do lists holding just 78 and 77.
    EXPECT_EQ(withZero.Compare(same), 999);
    CObsDefList other;
    other.AddTail(Def(77, 1, 1));
    CObsDefList mine;
    mine.AddTail(Def(78, 1, 1));
    EXPECT_EQ(mine.Compare(other), 999);
}

TEST(ObsDefCalibration, ApplyAndRemove) {
    sObsDef d{};
    d.offset = 0.5;
    d.offset2 = 0.25;
    // A scale of 0 means no scaling, not multiplication by zero: 2.0 + 0.5 + 0.25 = 2.75.
    EXPECT_DOUBLE_EQ(CObsDefList::ApplyCalibration(2.0, &d), 2.75);  // scale 0: offsets only
    EXPECT_DOUBLE_EQ(CObsDefList::RemoveCalibration(2.75, &d), 2.0);
    d.scale = 2.0;
    EXPECT_DOUBLE_EQ(CObsDefList::ApplyCalibration(2.0, &d), 5.5);
    EXPECT_DOUBLE_EQ(CObsDefList::RemoveCalibration(5.5, &d), 2.0);
    // The quadratic term uses the raw value, not the shifted one. For x = 2 the result is 2.75 * 2
    // + 0.1 * 4 = 5.9, and removing it means solving a quadratic equation.
    d.quadratic = 0.1;
    for (double x : {0.5, 2.0, 3.0}) {
        const double y = CObsDefList::ApplyCalibration(x, &d);
        EXPECT_DOUBLE_EQ(y, (x + 0.75) * 2.0 + 0.1 * x * x);
        EXPECT_NEAR(CObsDefList::RemoveCalibration(y, &d), x, 1e-9) << x;
    }
    // The nearer root wins even when it is not the one applied.
    const double y = CObsDefList::ApplyCalibration(-30.0, &d);
    // Applying gives (-30 + 0.75) * 2 + 0.1 * 900 = 31.5. The roots for 31.5 are 10 and -30, so a
    // round trip does not bring back the starting value here.
    EXPECT_NEAR(CObsDefList::RemoveCalibration(y, &d), 10.0, 1e-9);
    EXPECT_DOUBLE_EQ(CObsDefList::ApplyCalibration(1.0, 0.0, 0.0, 0.0), 1.0);
    EXPECT_DOUBLE_EQ(CObsDefList::ApplyCalibration(3.0, nullptr), 3.0);
    EXPECT_DOUBLE_EQ(CObsDefList::ApplyScale(3.0, 0.0), 3.0);
    EXPECT_DOUBLE_EQ(CObsDefList::ApplyScale(3.0, &d), 6.0);

    CObsDefList list;
    sObsDef withId = d;
    withId.id = 5;
    list.AddTail(withId);
    EXPECT_DOUBLE_EQ(list.ApplyCalibration(2.0, 5), CObsDefList::ApplyCalibration(2.0, &d));
    // No record has id 6, so the value passes through unchanged, as it does for a null record.
    EXPECT_DOUBLE_EQ(list.ApplyCalibration(2.0, 6), 2.0);
    EXPECT_DOUBLE_EQ(list.RemoveCalibration(2.0, 6), 2.0);
    EXPECT_DOUBLE_EQ(list.ApplyScale(2.0, 5), 4.0);

    d.velocity = 1500;
    d.nominalVelocity = 1000;
    // The value is multiplied by velocity over nominal velocity, 2 * 1500 / 1000 = 3. A nominal
    // velocity of 0 would mean dividing by zero, so the value is then left as it is.
    EXPECT_DOUBLE_EQ(CObsDefList::ApplyVelocityRatio(2.0, &d), 3.0);
    EXPECT_DOUBLE_EQ(CObsDefList::RemoveVelocityRatio(3.0, &d), 2.0);
    d.nominalVelocity = 0;
    EXPECT_DOUBLE_EQ(CObsDefList::ApplyVelocityRatio(2.0, &d), 2.0);
}

// ---- command buffer ----

int AddObsBlock(MemoryCommandBuffer& buffer, const std::vector<sObsDef>& records, std::uint32_t recordSize = 240,
                std::uint64_t byteSize = 0) {
    // A byteSize of 0 asks for a block that just fits the records. Another value lets a test
    // declare a block that disagrees with its content.
    if (byteSize == 0) byteSize = records.size() * recordSize;
    const int index = buffer.AddBlock(4, byteSize, recordSize);
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::uint8_t* at = buffer.GetBlockData(index) + i * recordSize;
        // Records that would cross the end of the block are not copied, and a copy is capped at
        // 240 bytes so that a larger record size does not read past the source record.
        if ((i + 1) * recordSize <= byteSize) std::memcpy(at, &records[i], std::min<std::size_t>(recordSize, 240));
    }
    buffer.SetRecordCount(index, static_cast<std::int32_t>(records.size()));
    // The list methods number blocks from 1, while the buffer's own methods take an index from 0.
    return index + 1;
}

TEST(ObsDefIpc, ReadsWritesAndReadsAgain) {
    MemoryCommandBuffer buffer;
    std::vector<sObsDef> records{Def(1, 10, 54), Def(2, 10, 46), Def(3, 10, 47)};
    records[1].storeFlag = 1;
    const int block = AddObsBlock(buffer, records);
    CObsDefList list;
    list.AddTail(Def(9, 9, 9));  // reading appends
    ASSERT_TRUE(list.ReadFromIpc(buffer, block));
    EXPECT_EQ(Ids(list), (std::vector<std::int32_t>{9, 1, 2, 3}));
    EXPECT_EQ(list.FindById(2)->storeFlag, 1);

    const int out = buffer.AddBlock(4, 4 * 240, 240) + 1;
    ASSERT_TRUE(list.WriteToIpc(buffer, out));
    EXPECT_EQ(buffer.GetRecordCount(out - 1), 4);
    CObsDefList again;
    ASSERT_TRUE(again.ReadFromIpc(buffer, out));
    EXPECT_EQ(again.Compare(list), 0);
    // The flag was 1 after the first read, so its 0 here shows that writing does not carry it
    // over.
    EXPECT_EQ(again.FindById(2)->storeFlag, 0);

    // A block without room for every record: what fits is written.
    const int small = buffer.AddBlock(4, 2 * 240, 240) + 1;
    // Two of the four records fit. They are written and counted, and the false result tells that
    // the rest is missing.
    EXPECT_FALSE(list.WriteToIpc(buffer, small));
    EXPECT_EQ(buffer.GetRecordCount(small - 1), 2);
}

TEST(ObsDefIpc, EmptyBlockLeavesTheListUnchanged) {
    MemoryCommandBuffer buffer;
    const int block = AddObsBlock(buffer, {});
    CObsDefList list;
    list.AddTail(Def(1, 1, 1));
    EXPECT_TRUE(list.ReadFromIpc(buffer, block));
    EXPECT_EQ(list.GetCount(), 1u);
    // A block number that does not exist raises an exception, unlike a block with bad content,
    // which gives false.
    EXPECT_THROW(list.ReadFromIpc(buffer, 5), std::out_of_range);
}

TEST(ObsDefIpc, RefusesBlocksItCannotReadWhole) {
    struct Case {
        const char* name;
        std::uint32_t recordSize;
        std::uint64_t byteSize;
        std::int32_t count;
        std::size_t kept;
    };
    // The record size must be exactly 240. If just the count is too high, the records that do lie
    // in the block are kept: 480 bytes hold 2 of the claimed 5.
    const Case cases[] = {
        {"undersized records", 200, 400, 2, 0},
        {"oversized records", 256, 512, 2, 0},
        {"zero record size", 0, 0, 2, 0},
        {"count past the block", 240, 480, 5, 2},
        {"negative count", 240, 480, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryCommandBuffer buffer;
        const int block = AddObsBlock(buffer, {Def(1, 1, 1), Def(2, 1, 1)}, c.recordSize, c.byteSize);
        buffer.SetRecordCount(block - 1, c.count);
        CObsDefList list;
        EXPECT_FALSE(list.ReadFromIpc(buffer, block));
        EXPECT_EQ(list.GetCount(), c.kept);
    }
}

// ---- block file ----

TEST(ObsDefFile, WritesBlock40AndReadsItBack) {
    CObsDefList list;
    list.AddTail(Def(1, 10, 54))->storeFlag = 1;
    list.AddTail(Def(2, 10, 46));
    MemoryFile f;
    const std::int32_t count = 1;
    // WriteToFile adds the block alone, so the test writes the leading block count itself. The
    // length is then 4 + 8 for the block header + 480 for two records.
    f.Write(&count, 4);
    ASSERT_TRUE(list.WriteToFile(f));
    EXPECT_EQ(f.GetLength(), 4u + 8 + 2 * 240);
    // Writing also clears the flag in the list that was written, not just in the stored copy.
    EXPECT_EQ(list.FindById(1)->storeFlag, 0);
    ASSERT_TRUE(BlockFile::FindBlock(f, 40));
    CObsDefList read;
    ASSERT_TRUE(read.ReadFromFile(f));
    EXPECT_EQ(read.Compare(list), 0);
}

std::vector<std::uint8_t> OldRecord(std::size_t size, std::int32_t type) {
    std::vector<std::uint8_t> r(size, 0);
    PutLE<std::int32_t>(r, 0, 12);
    PutLE<std::int32_t>(r, 4, -3);
    PutLE<std::int32_t>(r, 8, 40);
    std::memset(r.data() + 12, 'N', 61);  // a name without its NUL
    r[73] = 9;                            // storeFlag of the old record: dropped
    r[74] = 1;
    r[75] = 2;
    PutLE<std::int32_t>(r, 76, 100);
    PutLE<std::int32_t>(r, 80, 101);
    PutLE<std::int32_t>(r, 84, type);
    PutLE<std::int32_t>(r, 88, 3);
    PutLE<std::int32_t>(r, 92, 5);
    PutLE<std::int32_t>(r, 96, 6);
    for (int i = 0; i < 6; ++i) PutLE<double>(r, 104 + 8 * i, 1.5 + i);
    PutLE<float>(r, 152, 0.25f);
    // The 200-byte layout has an extra float at 156, which moves the texts to 160, and another at
    // 196 behind them. The texts take 36 bytes in both layouts.
    const std::size_t slots = size == 200 ? 160 : 156;
    std::memcpy(r.data() + slots, "SLOT-ONE-XYZ", 11);  // 11 characters: cut to 10
    std::memcpy(r.data() + slots + 11, "two", 4);
    // Fourteen characters fill the field without a terminator, and the reader keeps 13 of them.
    std::memcpy(r.data() + slots + 22, "TAG-WITHOUT-END", 14);
    if (size == 200) {
        PutLE<float>(r, 156, 7.5f);
        PutLE<float>(r, 196, 42.0f);
    }
    return r;
}

TEST(ObsDefFile, ConvertsTheOlderLayouts) {
    for (std::size_t size : {std::size_t{200}, std::size_t{192}}) {
        SCOPED_TRACE(size);
        std::vector<std::uint8_t> payload = OldRecord(size, 1);
        // The block number tells the reader which layout to expect: 37 for records of 200 bytes, 4
        // for records of 192.
        MemoryFile f(BlockFileBuilder().Block(size == 200 ? 37 : 4, payload).Bytes());
        f.Seek(4, Orv::Project::BinaryFile::SeekFrom::Begin);
        CObsDefList list;
        ASSERT_TRUE(list.ReadFromFile(f));
        ASSERT_EQ(list.GetCount(), 1u);
        const sObsDef& d = *list.GetHead();
        EXPECT_EQ(d.id, 12);
        EXPECT_EQ(d.pairKey, -3);
        EXPECT_EQ(d.systemId, 40);
        EXPECT_EQ(FieldText(d.name), std::string(60, 'N'));
        EXPECT_EQ(d.storeFlag, 0);
        EXPECT_EQ(d.nodeId, 100);
        EXPECT_EQ(d.toNodeId, 101);
        EXPECT_EQ(d.type, 1);
        EXPECT_EQ(d.unit, 3);
        EXPECT_DOUBLE_EQ(d.parameter, 1.5);
        // The six doubles run from 1.5 to 6.5 and scale is the last of them. The quadratic term
        // has no place in the older layouts and becomes 0.
        EXPECT_DOUBLE_EQ(d.scale, 6.5);
        EXPECT_EQ(d.quadratic, 0.0);
        EXPECT_EQ(d.stdDev, 0.25f);
        EXPECT_EQ(FieldText(d.slotId1), "SLOT-ONE-X");
        EXPECT_EQ(FieldText(d.slotId2), "two");
        EXPECT_EQ(FieldText(d.tag), "TAG-WITHOUT-E");
        if (size == 200) {
            EXPECT_EQ(d.option1, 1);
            EXPECT_EQ(d.option2, 2);
            EXPECT_EQ(d.reference, 5);
            EXPECT_EQ(d.refNodeId, 6);
            EXPECT_EQ(d.parameter2, 7.5f);
            EXPECT_EQ(d.typeParameter, 42.0f);
        } else {
            // The bytes for these fields are filled in this payload too, but the 192-byte
            // conversion leaves the fields at 0.
            EXPECT_EQ(d.option1, 0);
            EXPECT_EQ(d.reference, 0);
            EXPECT_EQ(d.refNodeId, 0);
            EXPECT_EQ(d.parameter2, 0.0f);
            EXPECT_EQ(d.typeParameter, 5.0f);  // the default time-out of a range
        }
    }
    // Without a stored type parameter the default depends on the type: 5 for type 1 above, 10 for
    // types 115 and -1.
    for (std::int32_t type : {115, -1}) {
        std::uint8_t raw[192];
        std::memcpy(raw, OldRecord(192, type).data(), sizeof raw);
        EXPECT_EQ(CObsDefList::ConvertRecord192(raw).typeParameter, 10.0f) << type;
    }
}

TEST(ObsDefFile, StopsAtATruncatedRecordOrAnUnknownBlock) {
    // Two whole records and 100 bytes of a third. The whole ones are kept even though the read
    // reports failure.
    std::vector<std::uint8_t> payload(240 * 2 + 100, 0);
    PutLE<std::int32_t>(payload, 0, 1);
    PutLE<std::int32_t>(payload, 240, 2);
    MemoryFile f(BlockFileBuilder().Block(40, payload).Bytes());
    f.Seek(4, Orv::Project::BinaryFile::SeekFrom::Begin);
    CObsDefList list;
    EXPECT_FALSE(list.ReadFromFile(f));
    EXPECT_EQ(Ids(list), (std::vector<std::int32_t>{1, 2}));

    // A declared size far past the end of the file ends at the file's end.
    MemoryFile huge(BlockFileBuilder().BlockWithSize(40, 0x7FFFFFF0, std::vector<std::uint8_t>(240, 0)).Bytes());
    huge.Seek(4, Orv::Project::BinaryFile::SeekFrom::Begin);
    CObsDefList one;
    EXPECT_FALSE(one.ReadFromFile(huge));
    EXPECT_EQ(one.GetCount(), 1u);

    MemoryFile other(BlockFileBuilder().Block(38, 128).Bytes());
    other.Seek(4, Orv::Project::BinaryFile::SeekFrom::Begin);
    CObsDefList none;
    EXPECT_FALSE(none.ReadFromFile(other));
    EXPECT_TRUE(none.IsEmpty());
}

TEST(ObsDefList, CopiesAreDeep) {
    CObsDefList a;
    a.AddTail(Def(1, 1, 1));
    CObsDefList b(&a);
    CObsDefList c;
    c.AddTail(Def(5, 5, 5));
    c.Assign(&a);
    // A null source leaves the list as it was, so it still holds the copy of record 1 that
    // replaced record 5.
    c.Assign(nullptr);
    CObsDefList d = a;
    b.FindById(1)->type = 2;
    EXPECT_EQ(a.FindById(1)->type, 1);
    EXPECT_EQ(Ids(c), (std::vector<std::int32_t>{1}));
    EXPECT_NE(c.FindById(1), a.FindById(1));
    EXPECT_EQ(d.Compare(a), 0);
    a.RemoveAll();
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(d.GetCount(), 1u);
}

}  // namespace
