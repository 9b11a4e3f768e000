#include "project/adjustment/AdjustDef.h"

#include "project/adjustment/AdjustDefList.h"
#include "project/definitions/ObsDefList.h"
#include "tests/project/support/MemoryCommandBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

sObsDef Obs(std::int32_t id, std::int32_t type) {
    sObsDef d{};
    d.id = id;
    d.type = type;
    return d;
}

std::unique_ptr<sAdjustDefItem> Item(const sObsDef* obs, std::uint32_t mode, float apriori = 0.0f) {
    auto item = std::make_unique<sAdjustDefItem>();
    item->image.mode = mode;
    item->image.apriori = apriori;
    item->observation = obs;
    if (obs) item->image.observationId = obs->id;
    return item;
}

TEST(AdjustDefRecord, ClearedRecordHoldsTheDefaults) {
    sAdjustDef r;
    std::memset(static_cast<void*>(&r), 0xAB, sizeof(r));
    r.Clear();
    EXPECT_EQ(r.flags, 0x11u);
    EXPECT_EQ(r.referenceSystemId, -1);
    EXPECT_EQ(r.group, 2u);
    EXPECT_EQ(r.parameter1, 10);
    EXPECT_EQ(r.parameter2, 1);
    EXPECT_EQ(r.parameter3, 80.0f);
    EXPECT_EQ(r.parameter4, 1.0f);
    EXPECT_EQ(r.priority, -1);
    EXPECT_EQ(r.parameter5, 10);
    EXPECT_EQ(r.id, 0);
    EXPECT_EQ(r.reference.auxiliary, 0);
    EXPECT_EQ(r.minTimeout, 0.0f);
    EXPECT_EQ(sAdjustRef().auxiliary, -1);
}

TEST(AdjustDefRecord, InitKeepsFortyNineCharactersOfTheName) {
    sAdjustDef r;
    r.Init(7, std::string(60, 'n'));
    EXPECT_EQ(r.id, 7);
    EXPECT_EQ(std::string(r.name), std::string(49, 'n'));
    EXPECT_EQ(r.name[49], '\0');
}

TEST(AdjustDefItem, NewItemHoldsTheDefaults) {
    sAdjustDefItem item;
    EXPECT_EQ(item.image.usage, 2);
    EXPECT_EQ(item.image.flags, 7u);
    EXPECT_EQ(item.image.value8, 1.0f);
    EXPECT_EQ(item.image.value12, 5.0f);
    EXPECT_EQ(item.image.mode, 0x20u);
    EXPECT_EQ(item.image.itemId, -1);
    EXPECT_EQ(item.image.observationId, 0);
    EXPECT_EQ(item.observation, nullptr);
}

TEST(AdjustDefAddItem, NormalisesTheMode) {
    const sObsDef height = Obs(1, 32);
    const sObsDef aiding = Obs(2, 40);
    struct Case {
        const sObsDef* obs;
        std::uint32_t mode;
        float apriori;
        std::uint32_t expected;
    } cases[] = {
        {nullptr, 0x14, 0, 0x14}, {nullptr, 0x81, 0, 0x81}, {nullptr, 0x13, 0, 0x10},
        {nullptr, 0x35, 0, 0x20}, {nullptr, 0x03, 0, 0x20}, {nullptr, 0x60, 0, 0x20},
        {&height, 0x20, 0, 0x21}, {&aiding, 0x24, 0, 0x21}, {&aiding, 0x20, 0.0f, 0x21},
        {&aiding, 0x20, 0.5f, 0x20},
    };
    for (const Case& c : cases) {
        CAdjustDef def;
        ASSERT_TRUE(def.AddItem(Item(c.obs, c.mode, c.apriori)));
        EXPECT_EQ(def.GetItem(0)->image.mode, c.expected) << std::hex << c.mode;
    }
}

TEST(AdjustDefAddItem, RaisesTimeoutsToTheFloor) {
    struct Case {
        float timeout, timeout2, expected, expected2;
    } cases[] = {{5, 5, 10, 10}, {5, 0, 10, 0}, {0, 0, 0, 0}, {20, 0, 20, 0}};
    for (const Case& c : cases) {
        CAdjustDef def;
        def.Record().minTimeout = 10.0f;
        auto item = Item(nullptr, 0x20);
        item->image.timeout = c.timeout;
        item->image.timeout2 = c.timeout2;
        ASSERT_TRUE(def.AddItem(std::move(item)));
        EXPECT_EQ(def.GetItem(0)->image.timeout, c.expected);
        EXPECT_EQ(def.GetItem(0)->image.timeout2, c.expected2);
    }
}

TEST(AdjustDefAddItem, RefusesASecondItemForAnObservationAndDerivesKinds) {
    const sObsDef gps = Obs(5, 21);
    const sObsDef diff = Obs(6, 33);
    CAdjustDef def;
    auto first = Item(&gps, 0x20);
    first->image.usage = 0;
    EXPECT_TRUE(def.AddItem(std::move(first)));
    EXPECT_FALSE(def.AddItem(Item(&gps, 0x20)));
    EXPECT_EQ(def.GetItemCount(), 1u);
    EXPECT_EQ(def.Record().derivedKinds & 3u, 1u);
    auto second = Item(&diff, 0x20);
    second->image.usage = 0;
    EXPECT_TRUE(def.AddItem(std::move(second)));
    EXPECT_EQ(def.Record().derivedKinds & 3u, 3u);
    // Items without observation never collide.
    EXPECT_TRUE(def.AddItem(Item(nullptr, 0x20)));
    EXPECT_TRUE(def.AddItem(Item(nullptr, 0x20)));
    EXPECT_EQ(def.GetItemCount(), 4u);
}

// A command buffer of `blocks` blocks whose pairs from 37 on hold a record
// and `itemsPerPair` items.
MemoryCommandBuffer PairBuffer(int blocks, int itemsPerPair, std::int32_t obsId) {
    MemoryCommandBuffer buffer;
    for (int b = 1; b <= blocks; ++b) {
        if (b >= 37 && (b - 37) % 2 == 0) {
            const int i = buffer.AddBlock(16, 176, 176);
            sAdjustDef r;
            r.Init(100 + b, "setup " + std::to_string(b));
            buffer.SetRecordCount(i, 1);
            buffer.WriteRecord(b, 1, &r, sizeof(r));
        } else if (b >= 38) {
            const int i = buffer.AddBlock(18, 80u * itemsPerPair, 80);
            buffer.SetRecordCount(i, itemsPerPair);
            for (int k = 1; k <= itemsPerPair; ++k) {
                sAdjustDefItem item;
                item.image.observationId = obsId;
                item.image.fromNodeId = 9;
                buffer.WriteRecord(b, k, &item.image, sizeof(item.image));
            }
        } else {
            buffer.AddBlock(0, 4, 4);
        }
    }
    return buffer;
}

TEST(AdjDefListRead, PairsFollowTheBlockCount) {
    CObsDefList observations;
    observations.AddTail(Obs(3, 46));
    struct Case {
        int blocks;
        std::size_t definitions;
    } cases[] = {{36, 0}, {37, 0}, {38, 1}, {39, 1}, {40, 2}};
    for (const Case& c : cases) {
        MemoryCommandBuffer buffer = PairBuffer(c.blocks, 1, 3);
        CAdjDefList list;
        list.ReadSettingsBlocks(buffer, observations);
        EXPECT_EQ(list.GetCount(), c.definitions) << c.blocks;
        if (c.definitions > 0) {
            EXPECT_EQ(list.GetAt(0)->Record().id, 137);
            EXPECT_STREQ(list.GetAt(0)->Record().name, "setup 37");
        }
    }
}

TEST(AdjDefListRead, LinksObservationsKeepsIdsAndDropsDuplicates) {
    CObsDefList observations;
    const sObsDef* pitch = observations.AddTail(Obs(3, 46));
    {
        MemoryCommandBuffer buffer = PairBuffer(38, 2, 3);
        CAdjDefList list;
        list.ReadSettingsBlocks(buffer, observations);
        ASSERT_EQ(list.GetCount(), 1u);
        const CAdjustDef& def = *list.GetAt(0);
        ASSERT_EQ(def.GetItemCount(), 1u);  // the second item names the same observation
        EXPECT_EQ(def.GetItem(0)->observation, pitch);
        EXPECT_EQ(def.GetItem(0)->image.observationId, 3);
        EXPECT_EQ(def.GetItem(0)->image.fromNodeId, 9);
        EXPECT_EQ(def.GetItem(0)->fromNode, nullptr);

        list.DropReferences();
        EXPECT_EQ(def.GetItem(0)->observation, nullptr);
        EXPECT_EQ(def.GetItem(0)->image.observationId, 3);
    }
    {
        // An unknown id: the items stay, unlinked, with their id.
        MemoryCommandBuffer buffer = PairBuffer(38, 2, 77);
        CAdjDefList list;
        list.ReadSettingsBlocks(buffer, observations);
        ASSERT_EQ(list.GetAt(0)->GetItemCount(), 2u);
        EXPECT_EQ(list.GetAt(0)->GetItem(1)->observation, nullptr);
        EXPECT_EQ(list.GetAt(0)->GetItem(1)->image.observationId, 77);
    }
}

TEST(AdjDefListRead, ItemCountIsBoundedByTheBlock) {
    CObsDefList observations;
    MemoryCommandBuffer buffer = PairBuffer(38, 2, 0);
    buffer.SetRecordCount(37, 0x7FFFFFFF);  // block 38
    CAdjDefList list;
    list.ReadSettingsBlocks(buffer, observations);
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.GetAt(0)->GetItemCount(), 2u);

    buffer.SetRecordCount(37, -5);
    list.ReadSettingsBlocks(buffer, observations);
    EXPECT_EQ(list.GetAt(0)->GetItemCount(), 0u);
}

TEST(AdjDefListRead, AShortHostRecordIsZeroFilled) {
    MemoryCommandBuffer buffer = PairBuffer(38, 0, 0);
    buffer.BlockAt(36).recordSize = 52;  // only the name and the reserved bytes
    CObsDefList observations;
    CAdjDefList list;
    list.ReadSettingsBlocks(buffer, observations);
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_STREQ(list.GetAt(0)->Record().name, "setup 37");
    EXPECT_EQ(list.GetAt(0)->Record().id, 0);
    EXPECT_EQ(list.GetAt(0)->Record().priority, 0);
}

}  // namespace
