/*
 * Tests CAdjDefList, the ordered list of CAdjustDef computation setups, from storage and
 * comparison to priority ranking, choice of results, time-outs and display. A typical test fills a
 * list through the fixture's Add and Use, changes records or item images in place through the
 * returned pointers, and checks what the list makes of them. Items point into the fixture's
 * observation and node lists, so storage carries ids, and reading needs those lists to find the
 * pointers again. The tests of file versions, damaged counts and results build their input bytes
 * themselves, so their offsets must follow the layouts the readers expect.
 */
#include "project/adjustment/AdjustDefList.h"

#include "legacy_geodesy_base/units/UnitTypes.h"
#include "platform/ui/ComboBoxRecorder.h"
#include "project/file/BinaryFile.h"
#include "tests/project/adjustment/AdjustProject.h"
#include "tests/project/definitions/RecordingTreeView.h"
#include "tests/project/support/BlockFileBuilder.h"
#include "tests/project/support/MemoryCommandBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

using Orv::Project::MemoryFile;

namespace {

// Observation type number that the time-out test gives both to its observations and to its
// queries, so that the two meet.
constexpr std::int32_t kTide = 59;

// Observations 1 (Pitch) and 2 (Easting, system 5) between nodes 11 and 12;
// system 5's Height observation 3 is in feet.
class AdjDefListTest : public ::testing::Test {
protected:
    // Objects and nodes come before the observations that name them by id. Observation 1 belongs
    // to system 4 and the other two to system 5, which the tests that filter by system rely on.
    void SetUp() override {
        project.Object(1, AdjustProject::kVessel);
        project.Node(11, 1);
        project.Node(12, 1);
        project.Observation(1, 46, 4, 11, 12);
        project.Observation(2, 30, 5, 11);
        // The Easting item of system 5 is scaled by the unit of this Height, so changing the unit
        // here changes the a-priori value that the version test expects.
        project.Observation(3, 32, 5, 12)->unit = 1;
    }
    // The list takes ownership, and the returned pointer is for changing the definition
    // afterwards; tests keep it across later calls of Add. Group 0 with ranks from 0 is the
    // priority list, while higher groups with negative priorities lie outside it.
    CAdjustDef* Add(CAdjDefList& list, std::int32_t id, std::string_view name, std::uint32_t group,
                    std::int32_t priority) {
        auto d = std::make_unique<CAdjustDef>(id, name);
        d->Record().group = group;
        d->Record().priority = priority;
        return list.AddTail(std::move(d));
    }
    // The observation must already be in the project, because its node ids are read here to look
    // up the two nodes. The time-out is set after FromObservation so that the argument wins over
    // whatever that call filled in. The item is looked up again for the return value, since the
    // local pointer has been moved away.
    sAdjustDefItem* Use(CAdjustDef& d, std::int32_t observationId, float timeout = 10.0f) {
        const sObsDef* obs = project.observations.FindById(observationId);
        auto item = std::make_unique<sAdjustDefItem>();
        item->FromObservation(obs, true);
        item->image.timeout = timeout;
        item->fromNode = project.nodes.FindById(obs->nodeId);
        item->toNode = project.nodes.FindById(obs->toNodeId);
        d.AddItem(std::move(item));
        return d.FindItem(observationId);
    }

    // Items hold plain pointers into these lists. As a fixture member the project outlives the
    // definition lists, which are local to the test bodies.
    AdjustProject project;
};

// ---------------------------------------------------------------- block pairs

TEST_F(AdjDefListTest, BlockPairsRoundTripWithTheirTypesAndNodes) {
    CAdjDefList list;
    CAdjustDef* a = Add(list, 4, "first", 0, 0);
    // A marker that is looked for again after the read, to show that the image is carried along
    // with the ids.
    Use(*a, 1)->image.value60 = 77;
    Use(*a, 2);
    Add(list, 5, "empty", 0, 1);

    MemoryCommandBuffer buffer;
    buffer.AddBlock(0, 4, 4);  // block 1, not part of the pairs
    ASSERT_TRUE(list.WriteBlockPairs(buffer));
    // Each definition takes two blocks, its record and its items, whether it has items or not: 1 +
    // 2 * 2 = 5.
    ASSERT_EQ(buffer.GetBlockCount(), 5);
    // BlockAt and GetRecordCount take an index from 0, while ReadRecord, WriteRecord and
    // ReadBlockPairs number the blocks from 1. The item block at index 2 is therefore block 3 in
    // the ReadRecord call below.
    EXPECT_EQ(buffer.BlockAt(1).type, 16);
    EXPECT_EQ(buffer.GetRecordCount(1), 1);
    EXPECT_EQ(buffer.BlockAt(2).type, 18);
    EXPECT_EQ(buffer.GetRecordCount(2), 2);
    // Two item images of 80 bytes each.
    EXPECT_EQ(buffer.GetBlockByteSize(2), 160u);
    EXPECT_EQ(buffer.GetRecordCount(4), 0);  // a definition without items: an empty block
    sAdjustDefItemImage image{};
    ASSERT_TRUE(buffer.ReadRecord(3, 1, &image, sizeof(image)));
    EXPECT_EQ(image.observationId, 1);
    EXPECT_EQ(image.fromNodeId, 11);
    EXPECT_EQ(image.toNodeId, 12);

    CAdjDefList back;
    // The first pair starts at block 2, behind the unrelated block.
    ASSERT_TRUE(back.ReadBlockPairs(buffer, 2, &project.observations, &project.nodes));
    EXPECT_EQ(back.Stage(), 6u);
    ASSERT_EQ(back.GetCount(), 2u);
    EXPECT_EQ(back.Compare(list), 0);
    // Both lists were resolved against the same project, so the node pointers themselves are equal
    // and not just the ids.
    EXPECT_EQ(back.GetAt(0)->GetItem(0)->toNode, project.nodes.FindById(12));
    EXPECT_EQ(back.GetAt(0)->GetItem(0)->image.value60, 77);

    // Without observations no items; without nodes none linked; an unknown
    // observation's item is skipped.
    CAdjDefList bare;
    bare.ReadBlockPairs(buffer, 2, nullptr, nullptr);
    EXPECT_EQ(bare.GetAt(0)->GetItemCount(), 0u);
    // The first stored item now names an observation the project lacks. Reading drops it, and the
    // item at index 0 is then the one that was second.
    image.observationId = 99;
    buffer.WriteRecord(3, 1, &image, sizeof(image));
    CAdjDefList partial;
    partial.ReadBlockPairs(buffer, 2, &project.observations, nullptr);
    ASSERT_EQ(partial.GetAt(0)->GetItemCount(), 1u);
    EXPECT_EQ(partial.GetAt(0)->GetItem(0)->observation->id, 2);
    EXPECT_EQ(partial.GetAt(0)->GetItem(0)->fromNode, nullptr);

    // A first block past the end reads nothing and leaves the stage.
    CAdjDefList none;
    // With five blocks in the buffer, 6 is the first number past the end. The call still reports
    // success, so a caller can't take the result as proof that something was read.
    EXPECT_TRUE(none.ReadBlockPairs(buffer, 6, &project.observations, nullptr));
    EXPECT_EQ(none.GetCount(), 0u);
    EXPECT_EQ(none.Stage(), 0u);
}

TEST_F(AdjDefListTest, SettingsReadKeepsAnEmptyItemBlock) {
    MemoryCommandBuffer buffer;
    // ReadSettingsBlocks is given no block number, so the pair has to lie where it looks: behind
    // 36 other blocks the record becomes block 37 and the item block 38.
    for (int b = 1; b <= 36; ++b) buffer.AddBlock(0, 4, 4);
    CAdjDefList list;
    Add(list, 7, "no items", 0, 0);
    list.WriteBlockPairs(buffer);
    CAdjDefList read;
    read.ReadSettingsBlocks(buffer, project.observations);
    ASSERT_EQ(read.GetCount(), 1u);
    EXPECT_EQ(read.GetAt(0)->Record().id, 7);
    EXPECT_EQ(read.GetAt(0)->GetItemCount(), 0u);
}

// ---------------------------------------------------------------- file payload

TEST_F(AdjDefListTest, FileRoundTripCarriesTheVersionAndTakesNodesFromObservations) {
    CAdjDefList list;
    CAdjustDef* a = Add(list, 4, "first", 0, 0);
    Use(*a, 2);
    Use(*a, 1)->toNode = nullptr;  // the reader takes it from the observation
    Add(list, 5, "second", 0, 1);
    list.ScalePositionItems(&project.observations);  // stage 6: the file's items are not scaled again
    // Set after the scaling, so that 3.5 coming back exactly shows that neither writing nor
    // reading altered it.
    a->FindItem(2)->image.value52 = 3.5f;

    MemoryFile file;
    ASSERT_TRUE(list.WriteFile(file));
    EXPECT_EQ(file.Bytes()[0], 6);
    // One version byte, the definition count, then for each definition its 176-byte record, an
    // item count and 80 bytes per item. With two items and none that is 1 + 4 + 176 + 4 + 160 +
    // 176 + 4 = 525.
    EXPECT_EQ(file.Bytes().size(), 1u + 4 + 176 + 4 + 2 * 80 + 176 + 4);
    // The first item begins at byte 185, behind the version, the count, the record and the item
    // count; the value checked lies 36 bytes into it.
    EXPECT_EQ(GetLE<std::int32_t>(file.Bytes(), 1 + 4 + 176 + 4 + 36), 0);  // no node ids in the file

    file.SeekToBegin();
    CAdjDefList back;
    ASSERT_TRUE(back.ReadFile(file, &project.nodes, &project.observations, true));
    EXPECT_EQ(back.Stage(), 6u);
    ASSERT_EQ(back.GetCount(), 2u);
    sAdjustDef expected = a->Record();
    // What the reader returns equals the record after Validate, so the expected copy has to go
    // through Validate as well before the two are compared byte by byte.
    expected.Validate();
    EXPECT_EQ(std::memcmp(&back.GetAt(0)->Record(), &expected, sizeof(expected)), 0);
    const CAdjustDef& d = *back.GetAt(0);
    ASSERT_EQ(d.GetItemCount(), 2u);
    EXPECT_EQ(d.GetItem(0)->observation->id, 2);
    EXPECT_EQ(d.GetItem(0)->image.value52, 3.5f);
    EXPECT_EQ(d.GetItem(1)->observation->id, 1);
    EXPECT_EQ(d.GetItem(1)->fromNode, project.nodes.FindById(11));
    EXPECT_EQ(d.GetItem(1)->toNode, project.nodes.FindById(12));
}

// A payload of two definitions in the layout of a version; the first has
// items for observations 1 and 2 with a-priori 2.0, the second none.
std::vector<std::uint8_t> VersionPayload(int version, std::int32_t count) {
    std::vector<std::uint8_t> p;
    // Version 0 has no version byte. The reader can't tell this from the data, so the caller
    // passes false as the last argument of ReadFile.
    if (version > 0) p.push_back(static_cast<std::uint8_t>(version));
    // The count is written as given, while the loop below appends two definitions in any case. A
    // caller can thus claim more or fewer than are there.
    AppendLE<std::int32_t>(p, count);
    for (int k = 0; k < 2; ++k) {
        sAdjustDef r;
        r.Init(10 + k, "setup " + std::to_string(k));
        r.group = 0;
        r.priority = k;
        r.reference.unitsSet = 1;
        // Unit 25 here and unit 1 of the system's Height observation are the two arguments of the
        // ratio that the version test expects in the Easting item.
        r.reference.unit = 25;
        r.reference.coordinateKind = 2;
        r.reference.id = 5;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&r);
        // Versions 0 and 1 store a record that is 8 bytes shorter, so the last 8 bytes of the
        // structure are missing from their data.
        p.insert(p.end(), bytes, bytes + (version <= 1 ? 168 : 176));
        // Version 0 has 148 more bytes behind the record. They are filled with a non-zero value,
        // so a reader that failed to skip them would take 0xEEEEEEEE for the item count.
        if (version == 0) p.insert(p.end(), 148, 0xEE);
        const std::int32_t m = k == 0 ? 2 : 0;
        AppendLE<std::int32_t>(p, m);
        for (std::int32_t i = 1; i <= m; ++i) {
            // Field offsets below count from the start of this item, so the position is kept
            // before the vector grows. The bytes added by resize are zero, and only the a-priori
            // value and the observation id are then set.
            const std::size_t at = p.size();
            // Up to version 2 an item has 48 bytes, with the a-priori value at 32 and the
            // observation id at 36. Version 3 has 80 bytes with the same two fields at 28 and 32,
            // and later versions store the image as it lies in memory.
            if (version <= 2) {
                p.resize(at + 48);
                PutLE<float>(p, at + 32, 2.0f);
                PutLE<std::int32_t>(p, at + 36, i);
            } else if (version == 3) {
                p.resize(at + 80);
                PutLE<float>(p, at + 28, 2.0f);
                PutLE<std::int32_t>(p, at + 32, i);
            } else {
                // Fields not set here keep the defaults of a new item. The test of the cut payload
                // relies on itemId being -1 among them.
                sAdjustDefItem item;
                item.image.apriori = 2.0f;
                item.image.observationId = i;
                const auto* ib = reinterpret_cast<const std::uint8_t*>(&item.image);
                p.insert(p.end(), ib, ib + 80);
            }
        }
    }
    return p;
}

TEST_F(AdjDefListTest, EveryFileVersionReadsIntoRecordsItemsAndPriorities) {
    const double feet = GetUnitTypeRatio(25, 1);
    // With a ratio of 1 the scaled and the unscaled expectation would be the same number, and the
    // check at the end of the loop could not tell them apart.
    ASSERT_NE(feet, 1.0);
    for (int version = 0; version <= 6; ++version) {
        SCOPED_TRACE(version);
        MemoryFile file(VersionPayload(version, 2));
        CAdjDefList list;
        ASSERT_TRUE(list.ReadFile(file, &project.nodes, &project.observations, version > 0));
        // Nothing may be left over: a wrong record, filler or item size for a version would show
        // here even if the first definition looked right.
        EXPECT_EQ(file.Remaining(), 0u);
        EXPECT_EQ(list.Stage(), 6u);
        ASSERT_EQ(list.GetCount(), 2u);
        EXPECT_EQ(list.GetAt(1)->Record().id, 11);
        EXPECT_STREQ(list.GetAt(1)->Record().name, "setup 1");
        // Old records come outside the priority list, then take the next ranks.
        EXPECT_EQ(list.GetAt(0)->Record().priority, 0);
        EXPECT_EQ(list.GetAt(0)->Record().group, 0u);
        EXPECT_EQ(list.GetAt(1)->Record().priority, version <= 1 ? -1 : 1);
        EXPECT_EQ(list.GetAt(1)->Record().group, version <= 1 ? 1u : 0u);

        const CAdjustDef& d = *list.GetAt(0);
        ASSERT_EQ(d.GetItemCount(), 2u);
        EXPECT_EQ(d.GetItem(0)->observation->id, 1);
        EXPECT_EQ(d.GetItem(0)->image.apriori, 2.0f);
        EXPECT_EQ(d.GetItem(1)->fromNode, project.nodes.FindById(11));
        // The Easting item follows its system's Height unit, except in data
        // that was written scaled.
        EXPECT_FLOAT_EQ(d.GetItem(1)->image.apriori, version == 6 ? 2.0f : static_cast<float>(2.0 * feet));
        EXPECT_EQ(list.GetAt(1)->GetItemCount(), 0u);
    }
}

TEST_F(AdjDefListTest, HostileCountsStopAtTheEndOfThePayload) {
    // The two counts are claims written into the payload, which really holds two definitions with
    // two items and none. The expected numbers are what the reader keeps when the claims and the
    // bytes disagree.
    struct Case {
        const char* what;
        std::int32_t definitions;
        std::int32_t items;     // of the first definition
        std::size_t cut;        // bytes taken off the end
        std::size_t expectedDefinitions;
        std::size_t expectedItems;
    } cases[] = {
        {"negative definition count", -1, 2, 0, 0, 0},
        {"definition count past the payload", 0x7FFFFFFF, 2, 0, 2, 2},
        {"negative item count", 2, -1, 0, 2, 0},  // the items then read as the next definition
        {"item count past the payload", 2, 0x7FFFFFFF, 0, 1, 2},
        {"cut inside a record", 2, 2, 100, 2, 2},
    };
    // A negative item count reads as no items, so the next 176 bytes, the 160 of the items and the
    // first 16 of the second record, become definition two. An item count that is too large uses
    // up the remaining 180 bytes as items that are not kept, which leaves one definition. Cutting
    // 100 of those 180 bytes leaves a partial second record, and that still counts as a
    // definition.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> p = VersionPayload(6, c.definitions);
        // Byte 181, directly behind the first record, holds the item count of the first
        // definition.
        PutLE<std::int32_t>(p, 1 + 4 + 176, c.items);
        p.resize(p.size() - c.cut);
        MemoryFile file(p);
        CAdjDefList list;
        // Wrong counts and a short payload are no failure: reading stops at the end of the data
        // and reports success with what it has.
        EXPECT_TRUE(list.ReadFile(file, &project.nodes, &project.observations, true));
        ASSERT_EQ(list.GetCount(), c.expectedDefinitions);
        if (c.expectedDefinitions > 0) {
            EXPECT_EQ(list.GetAt(0)->GetItemCount(), c.expectedItems);
        }
    }
    // The last item is cut after its observation id: it is kept, the rest zero.
    std::vector<std::uint8_t> p = VersionPayload(6, 1);
    // The first item is whole and ends at byte 265; the second has only 40 of its 80 bytes.
    p.resize(1 + 4 + 176 + 4 + 80 + 40);
    MemoryFile file(p);
    CAdjDefList list;
    list.ReadFile(file, &project.nodes, &project.observations, true);
    ASSERT_EQ(list.GetCount(), 1u);
    ASSERT_EQ(list.GetAt(0)->GetItemCount(), 2u);
    EXPECT_EQ(list.GetAt(0)->GetItem(0)->image.itemId, -1);
    // itemId lies behind the cut. It comes back as 0 and not as the default of -1, so the missing
    // part of an item is zeroed and does not keep the values of a new item.
    EXPECT_EQ(list.GetAt(0)->GetItem(1)->image.itemId, 0);

    // An unknown version is refused.
    MemoryFile future(std::vector<std::uint8_t>{7, 0, 0, 0, 0});
    // 7 is one above the highest version read in these tests. It is refused through the return
    // value, unlike the damaged payloads above.
    EXPECT_FALSE(list.ReadFile(future, nullptr, nullptr, true));
}

// ---------------------------------------------------------------- comparison and copies

TEST_F(AdjDefListTest, CompareNamesSettingsAndReference) {
    CAdjDefList base;
    Use(*Add(base, 1, "beta", 0, 0), 1);
    Add(base, 2, "two", 0, 1);
    // Each change is made to the first definition of a copy. A difference in the settings gives
    // 999 and one in the reference 888, while differing names give the order as seen from base:
    // "beta" against "gamma" is -1, against "alpha" 1.
    struct Case {
        const char* what;
        void (*change)(sAdjustDef&);
        int expected;
    } cases[] = {
        {"computation time-out", [](sAdjustDef& r) { r.computationTimeout += 1; }, 999},
        {"priority", [](sAdjustDef& r) { r.priority = 5; }, 999},
        {"reference x", [](sAdjustDef& r) { r.reference.x = 1; }, 888},
        {"reference unit (not compared)", [](sAdjustDef& r) { r.reference.unit = 3; }, 0},
        {"name after", [](sAdjustDef& r) { std::strcpy(r.name, "gamma"); }, -1},
        {"name before", [](sAdjustDef& r) { std::strcpy(r.name, "alpha"); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAdjDefList other;
        // The assignment has to copy the definitions themselves. If the two lists shared them, the
        // change below would reach base as well and no difference would be found.
        other = base;
        c.change(other.GetAt(0)->Record());
        EXPECT_EQ(base.Compare(other), c.expected);
        EXPECT_EQ(base.GetAt(0)->CompareRecord(*other.GetAt(0)), c.expected);
    }
    // An empty list leaves nothing to compare by content; the result is 2, the number of
    // definitions base has more.
    EXPECT_EQ(base.Compare(CAdjDefList()), 2);
}

TEST_F(AdjDefListTest, CompareItemsAndOneMissingReference) {
    CAdjDefList base;
    Use(*Add(base, 1, "one", 0, 0), 1);
    CAdjDefList copy;
    copy = base;
    EXPECT_EQ(copy.Compare(base), 0);
    EXPECT_EQ(copy.GetAt(0)->GetItem(0)->observation, base.GetAt(0)->GetItem(0)->observation);

    // 31 against the 10 that Use sets by default: the larger time-out makes copy the greater one.
    copy.GetAt(0)->GetItem(0)->image.timeout = 31;
    EXPECT_EQ(copy.Compare(base), 1);
    copy = base;
    copy.GetAt(0)->GetItem(0)->toNode = nullptr;  // the rest of the item no longer hides
    // The side that lacks the node sorts first, so swapping the two lists swaps the sign.
    EXPECT_EQ(copy.Compare(base), -1);
    EXPECT_EQ(base.Compare(copy), 1);
    base.GetAt(0)->GetItem(0)->toNode = nullptr;
    EXPECT_EQ(copy.Compare(base), 0);  // both missing
    copy.GetAt(0)->GetItem(0)->observation = project.observations.FindById(2);
    EXPECT_EQ(copy.Compare(base), 999);  // no item for the observation
    Use(*copy.GetAt(0), 3);
    EXPECT_EQ(copy.Compare(base), 1);
}

TEST_F(AdjDefListTest, ReferencesAfterTheObservationsWereReloaded) {
    CAdjDefList list;
    CAdjustDef* d = Add(list, 1, "one", 0, 0);
    Use(*d, 1);
    Use(*d, 2);
    EXPECT_FALSE(list.UnresolveReferences(true, false));
    ASSERT_TRUE(list.UnresolveReferences(true, true));
    // Only the pointers are dropped. The ids stay in the image, and ResolveReferences needs them
    // to find the new objects.
    EXPECT_EQ(d->GetItem(0)->observation, nullptr);
    EXPECT_EQ(d->GetItem(0)->image.toNodeId, 12);

    // Reloaded without observation 1 (and with other addresses).
    AdjustProject reloaded;
    reloaded.Node(11, 1);
    reloaded.Node(12, 1);
    // The Easting now sits on node 12 while the item's image still says 11. This is what tells the
    // two ways of finding nodes apart below.
    const sObsDef* easting = reloaded.Observation(2, 30, 5, 12);
    CAdjDefList resolved;
    // Copied while list is unresolved, so that ResolveReferences on the copy and RebindReferences
    // on list start from the same state.
    resolved = list;
    EXPECT_FALSE(resolved.ResolveReferences(nullptr, &reloaded.observations));
    ASSERT_TRUE(resolved.ResolveReferences(&reloaded.nodes, &reloaded.observations));
    // The item of observation 1 has nothing left to point to and is removed, so the Easting item
    // moves up to index 0.
    ASSERT_EQ(resolved.GetAt(0)->GetItemCount(), 1u);
    EXPECT_EQ(resolved.GetAt(0)->GetItem(0)->observation, easting);
    EXPECT_EQ(resolved.GetAt(0)->GetItem(0)->fromNode, reloaded.nodes.FindById(11));  // the item's id

    list.RebindReferences(&reloaded.nodes, &reloaded.observations);
    ASSERT_EQ(d->GetItemCount(), 1u);
    EXPECT_EQ(d->GetItem(0)->observation, easting);
    EXPECT_EQ(d->GetItem(0)->fromNode, reloaded.nodes.FindById(12));  // the observation's node
}

TEST_F(AdjDefListTest, AssignPrioritiesRanksTheSetupsOfVesselObjects) {
    // The fixture's only object has to count as a vessel for the ranking. The first setup has an
    // item on its node 11 and is therefore taken into group 0 at rank 0.
    project.objects.GetAt(0)->vesselIndex = 0;
    CAdjDefList list;
    Use(*Add(list, 1, "vessel", 1, -1), 2);
    Add(list, 2, "idle", 2, -3);
    list.AssignPriorities(&project.objects, &project.observations, &project.nodes);
    EXPECT_EQ(list.GetAt(0)->Record().priority, 0);
    EXPECT_EQ(list.GetAt(0)->Record().group, 0u);
    // The setup without items stays outside the priority list, but its number is closed up from -3
    // to -1.
    EXPECT_EQ(list.GetAt(1)->Record().priority, -1);
    EXPECT_EQ(list.Stage(), 6u);
}

// ---------------------------------------------------------------- look-ups and order

TEST_F(AdjDefListTest, LookUps) {
    CAdjDefList list;
    EXPECT_EQ(list.NextFreeId(), 1);
    // Outside group 0 the priority is the rank with a minus sign. Group 1 with -1 and -2 has the
    // highest rank 2, and rank 3 of group 2 is definition 4 with -3. A group without definitions
    // gives -1.
    Add(list, 1, "a", 1, -1);
    Add(list, 2, "b", 1, -2);
    Add(list, 4, "c", 2, -3);
    // The first gap is used, 3 between 2 and 4, and not the number after the largest id.
    EXPECT_EQ(list.NextFreeId(), 3);
    EXPECT_EQ(list.IndexOfId(0), -1);
    EXPECT_EQ(list.IndexOfId(4), 2);
    EXPECT_EQ(list.NameOfId(2), "b");
    EXPECT_EQ(list.NameOfId(9), "");
    EXPECT_EQ(list.MaxRank(0), -1);
    EXPECT_EQ(list.MaxRank(1), 2);
    EXPECT_EQ(list.CountWithinGroup(1), 2);
    EXPECT_EQ(list.IdOfRank(3, 2), 4);
    EXPECT_EQ(list.IdOfRank(3, 1), -1);
}

TEST_F(AdjDefListTest, PriorityOrder) {
    CAdjDefList list;
    CAdjustDef* a = Add(list, 1, "A", 0, 1);
    CAdjustDef* b = Add(list, 2, "B", 0, 0);
    CAdjustDef* c = Add(list, 3, "C", 1, -1);
    std::vector<CAdjustDef*> order;
    // The result counts the definitions on the priority list, here 2 of 3, although the order
    // returned also holds the ones outside it, at the end.
    EXPECT_EQ(list.BuildPriorityOrder(order), 2);
    EXPECT_EQ(order, (std::vector<CAdjustDef*>{b, a, c}));
    EXPECT_EQ(b->Record().priority, 0);
    EXPECT_EQ(a->Record().priority, 1);
    // Building the order writes ranks back into the records, so it is no mere query. C goes from
    // -1 to -2, here its index in the order with a minus sign.
    EXPECT_EQ(c->Record().priority, -2);
    EXPECT_EQ(c->Record().group, 1u);

    // Two on one rank: the first takes it, the second goes to the end.
    CAdjustDef* d = Add(list, 4, "D", 0, 0);
    EXPECT_EQ(list.BuildPriorityOrder(order), 3);
    EXPECT_EQ(order, (std::vector<CAdjustDef*>{b, a, d, c}));
    EXPECT_EQ(d->Record().priority, 2);

    CAdjDefList empty;
    EXPECT_EQ(empty.BuildPriorityOrder(order), -1);
    // The vector still held the four definitions of the call before; an empty list has to clear
    // it.
    EXPECT_TRUE(order.empty());
}

// Result pairs: a header and the records of each definition.
struct ResultPair {
    std::int32_t definition;
    std::vector<std::pair<std::int32_t, std::uint32_t>> keysAndStatus;
};
// Writes one header block and one record block per pair. The short header has 24 bytes with the
// definition id at 20, the long one 40 bytes with the id at 32. AddBlock returns an index from 0,
// which SetRecordCount takes as it is, whereas WriteRecord numbers blocks and records from 1;
// hence the h + 1, r + 1 and i + 1.
MemoryCommandBuffer ResultBuffer(const std::vector<ResultPair>& pairs, bool shortHeader) {
    MemoryCommandBuffer buffer;
    const std::uint32_t headerSize = shortHeader ? 24 : 40;
    for (const ResultPair& p : pairs) {
        const int h = buffer.AddBlock(1, headerSize, headerSize);
        std::vector<std::uint8_t> header(headerSize, 0);
        PutLE<std::int32_t>(header, shortHeader ? 20 : 32, p.definition);
        buffer.WriteRecord(h + 1, 1, header.data(), header.size());
        buffer.SetRecordCount(h, 1);
        const auto n = static_cast<std::uint32_t>(p.keysAndStatus.size());
        const int r = buffer.AddBlock(2, 496u * n, 496);
        for (std::uint32_t i = 0; i < n; ++i) {
            CAdjDefList::sResultRecord rec{};
            rec.size = 496;
            rec.key = p.keysAndStatus[i].first;
            rec.status = p.keysAndStatus[i].second;
            // Carries the definition id into the record itself, so that a test can see whose
            // record was chosen.
            rec.value344 = p.definition;
            buffer.WriteRecord(r + 1, static_cast<int>(i + 1), &rec, sizeof(rec));
        }
        buffer.SetRecordCount(r, static_cast<std::int32_t>(n));
    }
    return buffer;
}

TEST_F(AdjDefListTest, ResultStatusAcceptanceByLevel) {
    CAdjDefList list;
    Add(list, 8, "only", 0, 0);
    // Level 0 takes all four statuses, level 1 refuses 0x200000 and 2, and level 2 refuses just 2.
    // A higher level is thus not always stricter. Both header forms and IsAcceptableStatus must
    // give the same answers.
    struct Case {
        std::uint32_t status;
        bool accepted[3];  // levels 0, 1, 2
    } cases[] = {{0x200000, {true, false, true}}, {0x10000000, {true, true, true}}, {2, {true, false, false}},
                 {1, {true, true, true}}};
    for (const Case& c : cases)
        for (const bool shortHeader : {false, true})
            for (int level = 0; level <= 2; ++level) {
                SCOPED_TRACE(std::to_string(c.status) + " level " + std::to_string(level));
                const MemoryCommandBuffer buffer = ResultBuffer({{8, {{5, c.status}}}}, shortHeader);
                CAdjDefList::sResultRecord result{};
                const bool found = shortHeader ? list.FindResultShort(buffer, 8, 5, nullptr, &result, level)
                                               : list.FindResult(buffer, 8, 5, nullptr, &result, level);
                EXPECT_EQ(found, c.accepted[level]);
                EXPECT_EQ(CAdjDefList::IsAcceptableStatus(level, c.status), c.accepted[level]);
                // The copied status is compared for an accepted record alone; for a refused one
                // the test makes no demand on the contents of result.
                if (found) {
                    EXPECT_EQ(result.status, c.status);
                }
            }
}

TEST_F(AdjDefListTest, ResultChoice) {
    CAdjDefList list;
    CAdjustDef* first = Add(list, 1, "first", 0, 0);
    Add(list, 2, "same rank", 0, 0);
    CAdjustDef* next = Add(list, 3, "next", 0, 1);
    // Definition 2 has the key; 1 has it refused; 3 has it.
    const MemoryCommandBuffer buffer = ResultBuffer({{1, {{7, 1}, {5, 2}}}, {2, {{5, 0}}}, {3, {{5, 0}}}}, false);
    CAdjDefList::sResultRecord result{};
    std::uint8_t header[40] = {};
    // At level 1 the status 2 of definition 1 is refused. Definition 2 has an acceptable record
    // for key 5 but shares rank 0, which is not tried again, so the search goes on to rank 1 and
    // definition 3.
    EXPECT_EQ(list.SelectByPriority(buffer, 5, header, &result, 1), next);  // rank 0 tried once
    EXPECT_EQ(result.value344, 3.0);
    EXPECT_EQ(GetLE<std::int32_t>(std::vector<std::uint8_t>(header, header + 40), 32), 3);
    // Level 0 accepts status 2, so the same search already ends at definition 1.
    EXPECT_EQ(list.SelectByPriority(buffer, 5, nullptr, &result, 0), first);
    EXPECT_EQ(list.Select(buffer, 2, 5, nullptr, &result, 1), list.GetAt(1));
    // With id 0 the answer rests on definition 1 alone. Its key 7 is accepted, but its refused key
    // 5 gives null even though definitions 2 and 3 could supply one.
    EXPECT_EQ(list.Select(buffer, 0, 7, nullptr, &result, 1), first);
    EXPECT_EQ(list.Select(buffer, 0, 5, nullptr, &result, 1), nullptr);
    // The ids are tried in the order given: 0 and 9 lead to nothing, definition 1 has the key
    // refused, and definition 2 supplies it.
    EXPECT_EQ(list.SelectFromIds(buffer, {0, 9, 1, 2}, 5, nullptr, &result, 1), list.GetAt(1));

    EXPECT_FALSE(list.HasPriorityResult(buffer, 6, result, 1));
    // result still held the record of the last selection. A failed search overwrites it with key 0
    // and a status that level 1 refuses, so old data can't pass for an answer.
    EXPECT_EQ(result.status, 2u);
    EXPECT_EQ(result.key, 0);
}

TEST_F(AdjDefListTest, TideTimeouts) {
    project.Observation(20, kTide, 6, 11);
    project.Observation(21, kTide, 6, 12);
    CAdjDefList list;
    EXPECT_EQ(list.MaxTimeout(kTide, true, false), 60.0f);
    CAdjustDef* d = Add(list, 1, "one", 0, 0);
    EXPECT_EQ(list.MaxTimeout(kTide, true, false), 60.0f);  // no Tide item: the type's default
    Use(*d, 20, 30.0f);
    Use(*d, 21, 45.0f);
    EXPECT_EQ(d->MaxTimeout(kTide, true, false), 45.0f);
    EXPECT_EQ(d->MinTimeout(kTide, true, false), 30.0f);
    EXPECT_EQ(list.MaxTimeout(kTide, true, false), 45.0f);
    EXPECT_EQ(list.MinTimeout(kTide, true, false), 45.0f);  // over the definitions' largest

    CAdjustDef* e = Add(list, 2, "two", 0, 1);
    Use(*e, 20, 40.0f);
    // The list takes the smallest of the definitions' largest values, min(45, 40). The 30 of an
    // item in the first definition plays no part.
    EXPECT_EQ(list.MinTimeout(kTide, true, false), 40.0f);
    // A time-out of 0 is not treated as a small number. With the second argument true it wins as
    // the maximum over 30 and 40; with false it is passed over, and the minimum is 30.
    d->FindItem(21)->image.timeout = 0.0f;
    EXPECT_EQ(list.MaxTimeout(kTide, true, false), 0.0f);
    EXPECT_EQ(d->MinTimeout(kTide, false, false), 30.0f);
    d->FindItem(20)->image.usage = 2;
    EXPECT_EQ(d->MaxTimeout(kTide, false, true), 60.0f);  // no active Tide item
}

TEST_F(AdjDefListTest, ItemTimeoutsAcrossDefinitions) {
    CAdjDefList list;
    CAdjustDef* a = Add(list, 1, "a", 0, 0);
    CAdjustDef* b = Add(list, 2, "b", 0, 1);
    a->Record().minTimeout = 30.0f;
    Use(*a, 1)->image.timeout2 = 0.0f;
    Use(*b, 1)->image.timeout2 = 50.0f;
    // The item returned is that of the last definition, although the one in the first is changed
    // as well.
    EXPECT_EQ(list.SetItemTimeout(1, 20.0f, 3), b->FindItem(1));
    EXPECT_EQ(a->FindItem(1)->image.timeout, 20.0f);
    // The factor applies even where no second time-out was set: 20 * 3 = 60 replaces the 0.
    EXPECT_EQ(a->FindItem(1)->image.timeout2, 60.0f);
    // The definition's floor of 30 would lie above the new time-out, so it is lowered to 20 along
    // with it.
    EXPECT_EQ(a->Record().minTimeout, 20.0f);
    EXPECT_EQ(b->Record().minTimeout, 0.0f);  // no floor to lower

    // Keeping the ratio: a second time-out only where one is set.
    a->FindItem(1)->image.timeout2 = 0.0f;
    EXPECT_EQ(list.SetTypeTimeout(&project.observations, 46, 8.0f), b->FindItem(1));
    EXPECT_EQ(a->FindItem(1)->image.timeout2, 0.0f);
    // A second time-out that is set becomes 8 here, equal to the first, and not three times it as
    // after the call above.
    EXPECT_EQ(b->FindItem(1)->image.timeout2, 8.0f);
    EXPECT_EQ(list.SetItemTimeout(2, 8.0f, 1), nullptr);  // the last definition has no such item
}

TEST_F(AdjDefListTest, PredicatesSkipTheExcludedAndHigherGroups) {
    project.Observation(30, 40, 5, 11);  // Height Aiding of system 5
    CAdjDefList list;
    CAdjustDef* a = Add(list, 1, "a", 0, 0);
    CAdjustDef* b = Add(list, 2, "b", 1, -1);
    Use(*a, 3)->image.usage = 0;   // Height, system 5
    Use(*b, 30)->image.usage = 0;  // Height Aiding
    Use(*b, 1)->image.usage = 1;
    // The second argument is the id of a definition to leave out and the third the highest group
    // to look at; -1 lifts either limit. The result is 1 when Height Aiding is found, 0 when there
    // is just a Height, and -1 for neither. Leaving out definition 2, or stopping at group 0,
    // removes the aiding and turns 1 into 0.
    EXPECT_EQ(list.HeightSourceOfSystem(5, -1, -1), 1);
    EXPECT_EQ(list.HeightSourceOfSystem(5, 2, -1), 0);
    EXPECT_EQ(list.HeightSourceOfSystem(5, -1, 0), 0);
    EXPECT_EQ(list.HeightSourceOfSystem(5, 1, 0), -1);
    EXPECT_EQ(list.HeightSourceOfSystem(0, -1, -1), -1);
    // The item for observation 1 has usage 1, so it counts as present but not as active.
    EXPECT_TRUE(list.HasItemFor(1, -1, -1));
    EXPECT_TRUE(list.HasUsage1ItemFor(1, -1, -1));
    EXPECT_FALSE(list.HasActiveItemFor(1, -1, -1));
    EXPECT_FALSE(list.HasUsage1ItemFor(1, 2, -1));
    EXPECT_FALSE(list.HasItemFor(1, -1, 0));
    EXPECT_FALSE(list.HasUsage2ItemFor(1, -1, -1));
}

TEST_F(AdjDefListTest, PrimarySetupAndSharedReference) {
    sObjDef* vessel = project.objects.GetAt(0);
    vessel->vesselIndex = 0;
    vessel->order2 = 17;
    CAdjDefList list;
    std::int32_t id = 5, value = 5;
    EXPECT_FALSE(list.FindPrimarySetup(nullptr, &project.nodes, id, value));
    // A refused call must leave both outputs as they were.
    EXPECT_EQ(id, 5);
    Use(*Add(list, 1, "outside", 1, -1), 2);
    Use(*Add(list, 2, "second", 0, 1), 2);
    Use(*Add(list, 3, "first", 0, 0), 2);
    // Shares rank 0 with "first" but has no items, so it can't be the setup that computes the
    // vessel. Definition 1 does compute it but lies outside the priority list, which leaves id 3.
    // The value returned is the vessel's order2.
    Add(list, 4, "computes nothing", 0, 0);
    EXPECT_TRUE(list.FindPrimarySetup(&project.objects, &project.nodes, id, value));
    EXPECT_EQ(id, 3);
    EXPECT_EQ(value, 17);

    // Only the second definition is given a reference. SyncReference has to find it there and
    // write it to the definitions before and after it, including the one outside the priority
    // list.
    list.GetAt(1)->Record().reference.x = 100.0;
    list.GetAt(1)->Record().reference.unitsSet = 1;
    list.GetAt(1)->Record().reference.unit = 0;
    EXPECT_TRUE(list.SyncReference(nullptr));
    for (std::size_t i = 0; i < list.GetCount(); ++i) {
        const sAdjustRef& r = list.GetAt(i)->Record().reference;
        EXPECT_EQ(r.x, 100.0);
        EXPECT_EQ(r.unit, 0);
        EXPECT_EQ(r.unitsSet, 1);
    }
    EXPECT_FALSE(CAdjDefList().SyncReference(nullptr));
}

TEST_F(AdjDefListTest, FixedNodesDefinition) {
    CAdjDefList list;
    Add(list, 1, "one", 0, 0);
    EXPECT_EQ(list.AddFixedNodesDefinition(nullptr, &project.observations), 0);
    // Having no fixed nodes is a success that changes nothing; missing node data above is a
    // failure with 0.
    EXPECT_EQ(list.AddFixedNodesDefinition(&project.nodes, &project.observations), 1);
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(project.observations.GetCount(), 3u);

    project.Node(50, 1, AdjustProject::kFixed);
    project.Node(2, 1, AdjustProject::kFixed);  // observation 2 has this id
    EXPECT_EQ(list.AddFixedNodesDefinition(&project.nodes, &project.observations), 1);
    ASSERT_EQ(list.GetCount(), 2u);
    // One observation per fixed node was added to the project's own list, 3 + 2, so the call
    // changes the project as well as the definitions.
    ASSERT_EQ(project.observations.GetCount(), 5u);
    // The new definition is put in front, and the existing ones move up by one index.
    const CAdjustDef& fixed = *list.GetAt(0);
    EXPECT_STREQ(fixed.Record().name, "[Fixed Nodes]");
    EXPECT_EQ(fixed.Record().id, -1);
    ASSERT_EQ(fixed.GetItemCount(), 2u);
    // The observation takes the id of its node when that id is free.
    EXPECT_EQ(fixed.GetItem(0)->observation->id, 50);
    EXPECT_EQ(fixed.GetItem(0)->observation->nodeId, 50);
    EXPECT_EQ(fixed.GetItem(0)->image.mode, 0x20u);
    EXPECT_EQ(fixed.GetItem(0)->image.usage, 0);
    EXPECT_EQ(fixed.GetItem(0)->fromNode, project.nodes.FindById(50));
    const sObsDef* moved = fixed.GetItem(1)->observation;
    EXPECT_EQ(moved->nodeId, 2);
    // Node 2 can't lend its id, because observation 2 is already there. The new observation gets
    // another id, and the existing one must still be found under 2.
    EXPECT_NE(project.observations.FindById(moved->id), project.observations.FindById(2));
    EXPECT_EQ(project.observations.FindById(moved->id), moved);

    // Rebinding finds the fixed-node item's own observation again.
    list.RebindReferences(&project.nodes, &project.observations);
    EXPECT_EQ(list.GetAt(0)->GetItem(1)->observation, moved);
}

TEST_F(AdjDefListTest, FixedNodeBesideTheLargestObservationIdTakesAFreeId) {
    CAdjDefList list;
    // With the largest possible id in use, counting on from it would overflow std::int32_t, so a
    // free id has to be found from below.
    project.Observation(std::numeric_limits<std::int32_t>::max(), 30, 5, 11);
    project.Node(2, 1, AdjustProject::kFixed);  // observation 2 has this id
    EXPECT_EQ(list.AddFixedNodesDefinition(&project.nodes, &project.observations), 1);
    ASSERT_EQ(list.GetCount(), 1u);
    const sObsDef* moved = list.GetAt(0)->GetItem(0)->observation;
    EXPECT_EQ(moved->id, 4);  // 1 to 3 are taken
    EXPECT_EQ(project.observations.FindById(4), moved);
}

TEST_F(AdjDefListTest, ReferenceLatLon) {
    CAdjDefList list;
    CAdjustDef* d = Add(list, 1, "one", 0, 0);
    sAdjustRef& r = d->Record().reference;
    // Starting values that differ from the expected 0, to show that the outputs are written.
    double lat = 9, lon = 9;
    // The last argument chooses radians when true and degrees when false.
    list.GetReferenceLatLon(lat, lon, false);
    EXPECT_EQ(r.unitsSet, 1);  // set on the way
    EXPECT_EQ(r.coordinateKind, 2);
    EXPECT_EQ(lat, 0.0);

    // The semi-major axis of WGS 84 in metres. A point at this distance on the x axis lies on the
    // equator at longitude 0, and on the y axis at 90 degrees.
    const double a = 6378137.0;
    r.x = a;
    list.GetReferenceLatLon(lat, lon, false);
    EXPECT_NEAR(lat, 0.0, 1e-12);
    EXPECT_NEAR(lon, 0.0, 1e-12);
    r.x = 0;
    r.y = a;
    list.GetReferenceLatLon(lat, lon, false);
    EXPECT_NEAR(lon, 90.0, 1e-12);

    // Points on the WGS 84 surface come back to their latitude and longitude.
    const double e2 = 1.0 - 0.99330562000986;
    std::mt19937 random(53);
    // The ranges stop short of pi / 2 and pi. At a pole the longitude is undefined, and near 180
    // degrees it could change sign, which would spoil the comparison by difference. The fixed seed
    // makes each run use the same points.
    std::uniform_real_distribution<double> latitudes(-1.5, 1.5), longitudes(-3.1, 3.1);
    for (int i = 0; i < 300; ++i) {
        const double phi = latitudes(random), lambda = longitudes(random);
        // Radius of curvature in the prime vertical, from which the three coordinates of a point
        // at height 0 follow. The factor 1 - e2 in z accounts for the flattening.
        const double n = a / std::sqrt(1.0 - e2 * std::sin(phi) * std::sin(phi));
        r.x = n * std::cos(phi) * std::cos(lambda);
        r.y = n * std::cos(phi) * std::sin(lambda);
        r.z = n * (1.0 - e2) * std::sin(phi);
        list.GetReferenceLatLon(lat, lon, true);
        EXPECT_NEAR(lat, phi, 1e-9);
        EXPECT_NEAR(lon, lambda, 1e-9);
    }

    // With kind 0 the reference holds latitude and longitude in degrees in x and y. They are
    // returned as they are, or converted when radians are asked for: 45 becomes pi / 4.
    r.coordinateKind = 0;
    r.x = 45.0;
    r.y = -10.0;
    list.GetReferenceLatLon(lat, lon, false);
    EXPECT_EQ(lat, 45.0);
    EXPECT_EQ(lon, -10.0);
    list.GetReferenceLatLon(lat, lon, true);
    EXPECT_DOUBLE_EQ(lat, std::numbers::pi / 4);
    r.coordinateKind = 1;
    list.GetReferenceLatLon(lat, lon, true);
    // Kind 1 gives zeros even though x and y still hold 45 and -10, and it overwrites the results
    // of the call before.
    EXPECT_EQ(lat, 0.0);
    EXPECT_EQ(lon, 0.0);
}

TEST_F(AdjDefListTest, Presentation) {
    CAdjDefList list;
    CRecordingComboBox box;
    EXPECT_EQ(list.FillComboBox(box, 0, true), 0);  // no priority entry for an empty list
    const CAdjustDef* a = Add(list, 1, "alpha", 0, 0);
    const CAdjustDef* b = Add(list, 2, "beta", 0, 1);
    // The priority entry comes first and is counted: 1 + 2 = 3.
    EXPECT_EQ(list.FillComboBox(box, 0, true), 3);
    ASSERT_EQ(box.items.size(), 3u);
    EXPECT_EQ(box.items[0].text, "From Priority List");
    EXPECT_EQ(box.items[0].data, 0);
    // An entry's data is the address of its definition, and the priority entry has 0 instead. The
    // entries are therefore usable only while the list keeps those definitions.
    EXPECT_EQ(box.items[2].data, reinterpret_cast<std::intptr_t>(b));
    EXPECT_EQ(box.calls.back(), "SetRedraw on");
    EXPECT_NE(std::find(box.calls.begin(), box.calls.end(), "SetCurSel 0"), box.calls.end());

    // Here the id to select is 1. Without the priority entry its definition is at index 0, and the
    // entries of the first fill are gone.
    EXPECT_EQ(list.FillComboBox(box, 1, false), 2);
    EXPECT_EQ(box.items[0].data, reinterpret_cast<std::intptr_t>(a));
    EXPECT_NE(std::find(box.calls.begin(), box.calls.end(), "SetRedraw off"), box.calls.end());
    // The selection is made before drawing is switched on again, which has to be the last call.
    EXPECT_EQ(box.calls[box.calls.size() - 2], "SetCurSel 0");

    CRecordingTreeView tree;
    CAdjDefList withItems;
    CAdjustDef* d = Add(withItems, 1, "setup", 0, 0);
    Use(*d, 1);
    Use(*d, 2);
    Use(*d, 3);
    const TreeItem root = CAdjDefList::InsertTreeItem(tree, kTreeRoot, d, 7);
    ASSERT_NE(root, kNoTreeItem);
    withItems.FillTreeForSystem(tree, root, 5, kObsTreeImageBase);
    EXPECT_EQ(tree.ChildrenOf(root).size(), 2u);  // the two observations of system 5
    EXPECT_EQ(tree.TextsOf(kTreeRoot), (std::vector<std::string>{"setup"}));

    // Filled beforehand to show that the call replaces the contents and does not append to them.
    std::vector<std::string> names{"stale"};
    std::vector<std::int32_t> ids{42};
    list.GetNamesAndIds(names, ids);
    EXPECT_EQ(names, (std::vector<std::string>{"Priority (Computation Setup)", "alpha", "beta"}));
    // The priority entry is paired with -1 here, whereas the combo box marks it with 0.
    EXPECT_EQ(ids, (std::vector<std::int32_t>{-1, 1, 2}));
}

}  // namespace
