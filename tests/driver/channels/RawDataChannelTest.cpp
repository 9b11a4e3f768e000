/*
 * Drives CDrvInputRaw from end to end with scripted decoders instead of real device data.
 * OnCmdInit turns the observation definitions into ring blocks, Update queues each routed packet
 * under its system and type key, and UpdateIpcBlock then writes the queued packets into the blocks
 * for the keys it is given. The tests read the stored records back as raw bytes and compare them
 * with what the decoder supplied. The order is fixed: register, update, publish under the buffer
 * lock, then read. The last test stands apart and checks the lookup functions for names and
 * categories.
 */
#include "driver/channels/RawDataChannel.h"

#include "project/definitions/ObsDefList.h"
#include "tests/driver/channels/ChannelTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>

using namespace ChannelTest;

namespace {

// The tests brace-initialise only the first three fields, as in {"KM", 1, {1, 2, 3}}, so their
// order matters and the three ids below must stay last with their defaults.
struct TestPacket {
    std::string name;
    int category;
    std::vector<std::uint8_t> bytes;
    int manufacturer = 2;
    int device = 2040;
    int format = 10214;
};

// GetData hands out a pointer into packets, so the bytes are valid only while the decoder lives
// and packets is left alone. A test that wants them to outlive the decoder has to override
// GetDataOwner as well.
class TestRawDecoder : public IRawDataDecoder {
public:
    int GetCount() override { return static_cast<int>(packets.size()); }
    std::string GetName(int c) override { return At(c).name; }
    bool IsValid(int) override { return true; }
    int GetCategory(int c) override { return At(c).category; }
    SYSTEMTIME GetTime(int) override { return time; }
    int GetManufacturerId(int c) override { return At(c).manufacturer; }
    int GetDeviceId(int c) override { return At(c).device; }
    int GetPacketType(int c) override { return At(c).format; }
    bool HasPingNumber() override { return hasPing; }
    bool HasValue1() override { return hasValue1; }
    bool HasValue2() override { return false; }
    int GetPingNumber(int) override { return 77; }
    // Returns a value even when hasValue1 is false. The header test relies on this: it expects 0.0
    // in the record, which shows that the flag decides and not the value.
    double GetValue1(int) override { return 1.25; }
    double GetValue2(int) override { return 9.0; }
    int GetDataSize(int c) override { return static_cast<int>(At(c).bytes.size()); }
    const std::uint8_t* GetData(int c) override { return At(c).bytes.data(); }
    bool IsBigEndian() override { return bigEndian; }
    bool IsPartial(int) override { return false; }

    std::vector<TestPacket> packets;
    // The third field of SYSTEMTIME is the day of the week, left at 0 here, so 14 is the day of
    // the month and the last 5 is milliseconds.
    SYSTEMTIME time{2024, 3, 0, 14, 10, 20, 31, 5};
    bool hasPing = true, hasValue1 = true, bigEndian = false;

private:
    // The index is not checked, so callers must stay below GetCount().
    const TestPacket& At(int c) const { return packets[static_cast<std::size_t>(c)]; }
};

class RawDataChannelTest : public ::testing::Test {
protected:
    // Each system number ties definitions together: a raw entry is found by Key(system, type), for
    // example Key(4, 63) for the first definition. Seven definitions give six entries, because
    // type 74 only affects the type 63 entry of its system.
    RawDataChannelTest() {
        defs_.AddTail(Def(1, 63, "KM", "", 4));    // raw data of system 4 with sidescan
        defs_.AddTail(Def(2, 74, "KM", "", 4));    // sidescan (not a raw entry)
        defs_.AddTail(Def(3, 96, "KM", "", 4));    // water column
        defs_.AddTail(Def(4, 98, "", "", 4));      // snippets, any name
        defs_.AddTail(Def(5, 112, "SBP", "", 5));  // sub-bottom
        defs_.AddTail(Def(6, 114, "FLS", "", 6));  // forward-looking
        defs_.AddTail(Def(7, 63, "OTHER", "", 7)); // raw data without sidescan
    }
    // The lock is held only around the write and is released before returning. The result is false
    // when nothing was pending for the keys.
    bool Publish(const std::set<CDrvInputRaw::Key>& keys) {
        EXPECT_TRUE(out_.buffer.Lock());
        const bool ok = channel_.UpdateIpcBlock(out_.buffer, out_.blockTime, keys);
        out_.buffer.Unlock();
        return ok;
    }
    // The key must have been registered, since the found entry is used without a check. The number
    // counts from 1, while the buffer's block accessors count from 0, hence the "- 1" at their
    // calls.
    int BlockOf(CDrvInputRaw::Key key) { return channel_.FindEntry(key)->block.Number(); }

    OutputBuffer out_;
    CObsDefList defs_;
    CDrvInputRaw channel_;
};

using Key = CDrvInputRaw::Key;

}  // namespace

TEST_F(RawDataChannelTest, RegistrationAddsARingPerSystemAndType) {
    ASSERT_TRUE(channel_.OnCmdInit(defs_, &out_.buffer, 1000, false));
    EXPECT_EQ(channel_.Entries().size(), 6u);
    EXPECT_EQ(out_.Blocks(), 6);
    EXPECT_TRUE(channel_.FindEntry(Key(4, 63))->hasSidescan);
    EXPECT_FALSE(channel_.FindEntry(Key(7, 63))->hasSidescan);
    ASSERT_TRUE(out_.buffer.Lock());
    const auto& blocks = out_.buffer.Buffer();
    // The block type in the buffer is not the definition type: 63 is stored as block type 73, and
    // 96 as 110.
    EXPECT_EQ(blocks.GetBlockType(BlockOf(Key(4, 63)) - 1), 73);
    EXPECT_EQ(blocks.GetBlockSize(BlockOf(Key(4, 63)) - 1), 25000u);
    EXPECT_EQ(blocks.GetBlockType(BlockOf(Key(4, 96)) - 1), 110);
    EXPECT_EQ(blocks.GetBlockSize(BlockOf(Key(4, 96)) - 1), 10000u);
    EXPECT_TRUE(blocks.IsRingBlock(BlockOf(Key(6, 114)) - 1));
    out_.buffer.Unlock();

    // Registered again: the same rings.
    ASSERT_TRUE(channel_.OnCmdInit(defs_, &out_.buffer, 1000, false));
    EXPECT_EQ(out_.Blocks(), 6);

    CDrvInputRaw skipping;
    CObsDefList rawOnly;
    rawOnly.AddTail(Def(1, 63, "KM"));
    // With the last argument true, a lone type 63 definition is not enough and the call reports
    // false. With false, the same kind of definition gets its ring above.
    EXPECT_FALSE(skipping.OnCmdInit(rawOnly, &out_.buffer, 1000, true));
}

TEST_F(RawDataChannelTest, PacketsAreRoutedByCategory) {
    ASSERT_TRUE(channel_.OnCmdInit(defs_, &out_.buffer, 1000, false));
    // Categories 1, 3, 8 and 10 need a definition with the packet's name, so "X" in category 3
    // goes nowhere. Categories 2, 4, 9 and 12 are routed even when no name matches; for 4 and 9
    // the target is system 4, although system 7 also has a type 63 entry. Categories 0, 5 and 11
    // are dropped even for the known name "KM".
    struct Case {
        const char* name;
        int category;
        bool routed;
        Key key;
    } cases[] = {
        {"KM", 1, true, {4, 63}},      {"KM", 10, true, {4, 63}},     {"OTHER", 1, true, {7, 63}},
        {"NOBODY", 1, false, {}},      {"ANY", 2, true, {4, 98}},     {"KM", 3, true, {4, 96}},
        {"X", 3, false, {}},           {"SBP", 8, true, {5, 112}},    {"X", 8, false, {}},
        {"X", 4, true, {4, 63}},       {"NOBODY", 9, true, {4, 63}},  {"X", 12, true, {6, 114}},
        {"KM", 5, false, {}},          {"KM", 0, false, {}},          {"KM", 11, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " category " << c.category);
        TestRawDecoder decoder;
        decoder.packets = {{c.name, c.category, {1, 2, 3}}};
        const auto keys = channel_.Update(decoder);
        if (c.routed) {
            EXPECT_EQ(keys, std::set<Key>{c.key});
        } else {
            EXPECT_TRUE(keys.empty());
        }
        // All cases share one channel, so the queue is emptied before the next one. The result is
        // not checked because unrouted cases pass an empty set.
        Publish(keys);
    }
}

TEST_F(RawDataChannelTest, HeaderAndBytesAreAppendedToTheRing) {
    ASSERT_TRUE(channel_.OnCmdInit(defs_, &out_.buffer, 1000, false));
    TestRawDecoder decoder;
    decoder.bigEndian = true;
    decoder.hasValue1 = false;
    decoder.packets = {{"KM", 1, {9, 8, 7, 6}}};
    const auto keys = channel_.Update(decoder);
    ASSERT_TRUE(Publish(keys));
    const int block = BlockOf(Key(4, 63));
    EXPECT_EQ(out_.RecordCount(block), 1);
    // A record is the header followed directly by the packet's bytes, so 4 data bytes end at
    // sizeof(RawRecordHeader) + 4.
    const auto bytes = out_.Bytes(block, 0, sizeof(RawRecordHeader) + 4);
    RawRecordHeader h;
    std::memcpy(static_cast<void*>(&h), bytes.data(), sizeof h);
    // The id comes from the definition that the packet was routed to, here the first one, and not
    // from the decoder.
    EXPECT_EQ(h.obsId, 1);
    // Optional values are announced by flags. The ping number is present, while the decoder
    // reports neither of the two values, so no bit for them may appear.
    EXPECT_EQ(h.flags, kRawFlagsAlways | kRawFlagBigEndian | kRawFlagPingNumber);
    EXPECT_EQ(h.manufacturerId, 2);
    EXPECT_EQ(h.deviceId, 2040);
    EXPECT_EQ(h.packetType, 10214);
    EXPECT_EQ(h.pingNumber, 77);
    EXPECT_EQ(h.value1, 0.0);
    EXPECT_EQ(h.dataSize, 4);
    EXPECT_EQ(Orv::Channels::CompareSystemTime(h.time, decoder.time), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + sizeof h, bytes.end()), (std::vector<std::uint8_t>{9, 8, 7, 6}));
}

TEST_F(RawDataChannelTest, TwoPacketsInOneUpdateBothArrive) {
    ASSERT_TRUE(channel_.OnCmdInit(defs_, &out_.buffer, 1000, false));
    TestRawDecoder decoder;
    // Different lengths and fill bytes make the two records distinguishable: the last byte read is
    // 1 for the first and 2 for the second, which also proves that they keep their order.
    decoder.packets = {{"KM", 1, {1, 1}}, {"KM", 1, {2, 2, 2}}};
    const auto keys = channel_.Update(decoder);
    ASSERT_TRUE(Publish(keys));
    const int block = BlockOf(Key(4, 63));
    ASSERT_EQ(out_.RecordCount(block), 2);
    const auto first = out_.Bytes(block, 0, sizeof(RawRecordHeader) + 2);
    const auto second = out_.Bytes(block, 1, sizeof(RawRecordHeader) + 3);
    EXPECT_EQ(first.back(), 1);
    EXPECT_EQ(second.back(), 2);
    EXPECT_TRUE(channel_.FindEntry(Key(4, 63))->pending.empty());
    EXPECT_FALSE(Publish(keys));  // nothing left to publish
}

TEST_F(RawDataChannelTest, PacketLargerThanItsSlotGrowsTheRing) {
    ASSERT_TRUE(channel_.OnCmdInit(defs_, &out_.buffer, 200, false));
    TestRawDecoder decoder;
    std::vector<std::uint8_t> big(500);
    // The pattern repeats after 256 bytes, so index 499 holds 243. A cut or shifted copy would
    // therefore differ from the source.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i);
    decoder.packets = {{"KM", 1, big}};
    ASSERT_TRUE(Publish(channel_.Update(decoder)));
    const int block = BlockOf(Key(4, 63));
    // Only a lower bound is checked, since a grown slot may be larger than this one packet needs.
    EXPECT_GE(out_.RecordSize(block), sizeof(RawRecordHeader) + big.size());
    const auto bytes = out_.Bytes(block, 0, sizeof(RawRecordHeader) + big.size());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + sizeof(RawRecordHeader), bytes.end()), big);
}

// A decoder of one water-column packet whose bytes live only in what it
// names as their owner: the channel keeps the bytes by that owner instead of
// copying them, also while the packet waits for its publication, and lets
// go of them once it is published.
class OwnedBytesDecoder : public TestRawDecoder {
public:
    explicit OwnedBytesDecoder(std::shared_ptr<std::vector<std::uint8_t>> bytes) : bytes_(std::move(bytes)) {
        // The base class still supplies count, name and category from this entry. Its own byte
        // list stays empty, so data read from there instead of from the owner would be missing.
        packets = {{"KM", 3, {}}};
    }
    int GetDataSize(int) override { return static_cast<int>(bytes_->size()); }
    const std::uint8_t* GetData(int) override { return bytes_->data(); }
    // The returned pointer shares ownership with bytes_, so whoever keeps it keeps the vector
    // alive without knowing its type.
    std::shared_ptr<const void> GetDataOwner(int) override { return bytes_; }

private:
    std::shared_ptr<std::vector<std::uint8_t>> bytes_;
};

TEST_F(RawDataChannelTest, PacketsWhoseBytesHaveAnOwnerArePublishedFromThemAfterTheDecoderIsGone) {
    ASSERT_TRUE(channel_.OnCmdInit(defs_, &out_.buffer, 1000, false));
    // A weak pointer observes the first vector without keeping it alive, so expired() tells
    // whether the channel still holds it.
    std::weak_ptr<std::vector<std::uint8_t>> firstBytes;
    std::set<Key> keys;
    for (const std::uint8_t fill : {std::uint8_t{3}, std::uint8_t{4}}) {
        auto bytes = std::make_shared<std::vector<std::uint8_t>>(600u + fill, fill);
        // Must come before the move below, which leaves bytes empty.
        if (fill == 3) firstBytes = bytes;
        OwnedBytesDecoder decoder(std::move(bytes));
        const auto filled = channel_.Update(decoder);
        // Both rounds fill the same key, so the set ends up with one key that stands for two
        // waiting packets.
        keys.insert(filled.begin(), filled.end());
    }
    // Both wait, held by the channel alone.
    ASSERT_EQ(channel_.FindEntry(Key(4, 96))->pending.size(), 2u);
    EXPECT_FALSE(firstBytes.expired());

    ASSERT_TRUE(Publish(keys));
    const int block = BlockOf(Key(4, 96));
    ASSERT_EQ(out_.RecordCount(block), 2);
    for (int record = 0; record < 2; ++record) {
        // Records come out in the order they were queued: record 0 has 603 bytes of value 3,
        // record 1 has 604 bytes of value 4.
        const auto fill = static_cast<std::uint8_t>(3 + record);
        const std::size_t size = 600u + fill;
        const auto bytes = out_.Bytes(block, record, sizeof(RawRecordHeader) + size);
        RawRecordHeader h{};
        std::memcpy(&h, bytes.data(), sizeof h);
        EXPECT_EQ(h.dataSize, static_cast<std::int32_t>(size));
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + sizeof h, bytes.end()),
                  std::vector<std::uint8_t>(size, fill));
    }
    EXPECT_TRUE(firstBytes.expired());  // published: not held any longer
}

TEST(RawDataNamesTest, NamesCategoriesAndProperties) {
    EXPECT_EQ(RawManufacturerName(2), "Kongsberg");
    EXPECT_EQ(RawManufacturerName(27), "SMD");
    EXPECT_EQ(RawManufacturerName(99), "??");
    EXPECT_EQ(RawModelName(204080), "EM2040P");
    EXPECT_EQ(RawModelName(7201200), "Gemini Imaging");
    EXPECT_EQ(RawModelName(1), "??");
    EXPECT_EQ(RawFormatName(10214), "KMALL MRZ");
    EXPECT_EQ(RawFormatName(20210300), "Solution Message v2021.03.00");
    EXPECT_EQ(RawFormatName(10016), "??");
    EXPECT_EQ(RawFormatCategory(10016), 4);
    // The test decoder reports this same format with other categories, and routing follows what
    // the decoder reports, not this table.
    EXPECT_EQ(RawFormatCategory(10214), 11);
    EXPECT_EQ(RawFormatCategory(10700), 8);
    EXPECT_EQ(RawFormatCategory(12345), 0);
    EXPECT_EQ(RawManufacturerIds().size(), 28u);
    EXPECT_EQ(RawModelIds(26), (std::vector<int>{400, 401, 402}));
    EXPECT_EQ(RawModelIds(2).front(), 2000);
    EXPECT_TRUE(RawModelIds(9).empty());
    EXPECT_EQ(RawWaterColumnKind(10215), 2);
    EXPECT_EQ(RawWaterColumnKind(10303), 1);
    EXPECT_EQ(RawWaterColumnKind(10009), 0);
    EXPECT_EQ(RawBackscatterProperties(10401), (std::array<int, 4>{1, 0, 1, 1}));
    EXPECT_EQ(RawBackscatterProperties(10210), (std::array<int, 4>{1, 1, 0, 0}));
    EXPECT_EQ(RawBackscatterProperties(11100), (std::array<int, 4>{1, 0, 0, 0}));
    EXPECT_EQ(RawBackscatterProperties(1), (std::array<int, 4>{0, 0, 0, 0}));
}
