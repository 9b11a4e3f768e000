// The numbered view of a shared-memory buffer: locking by side, bounded copies
// of records and block data, ring positions, times, and the command-buffer
// interface the definition lists read through.

#include "driver/ipc/IpcBuffer.h"
#include "driver/ipc/IpcCommandBuffer.h"
#include "foundation/time/OrvTimeConversions.h"
#include "tests/platform/CrossProcess.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using OrvTest::UniqueName;

// Fills a buffer with consecutive values, which would wrap past 255. The calls below stay under
// that and start above zero, so a shifted copy, a stale byte and a zeroed byte can each be told
// from real data.
std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t first) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(first + i);
    return v;
}

// Both views name the same memory from one thread, so the writer has to unlock before the reader
// can take its shared lock. The reader's first Lock fails because there is no block yet, not
// because someone holds the lock.
TEST(CIpcBuffer, AReaderLockOnAnEmptyBufferFailsAndLeavesItUnlocked) {
    const std::string name = UniqueName();
    CIpcBuffer writer(name, CIpcBuffer::kWriter);
    CIpcBuffer reader(name, CIpcBuffer::kReader);
    EXPECT_TRUE(writer.IsWriter());
    EXPECT_FALSE(reader.IsWriter());
    EXPECT_FALSE(reader.Lock());
    EXPECT_FALSE(reader.IsLocked());
    EXPECT_FALSE(reader.HasBlocks());

    ASSERT_TRUE(writer.Lock());  // a writer locks an empty buffer
    EXPECT_TRUE(writer.Buffer().IsExclusive());
    EXPECT_FALSE(writer.HasBlocks());
    writer.Buffer().AddBlock(1, 40, 40);
    EXPECT_TRUE(writer.HasBlocks());
    EXPECT_TRUE(writer.Unlock());

    // The reader looks here without holding a lock and must see the new block, and the look itself
    // must not leave it locked.
    EXPECT_TRUE(reader.HasBlocks());
    EXPECT_FALSE(reader.IsLocked());
    ASSERT_TRUE(reader.Lock());
    EXPECT_TRUE(reader.Buffer().IsShared());
    EXPECT_TRUE(reader.Unlock());
}

// Gives each test a buffer locked for writing with four blocks: one 40-byte record, three 56-byte
// records (168 bytes), 100 bytes of type 85, and a ring of 500 slots of 8 bytes. CIpcBuffer
// numbers these blocks 1 to 4, while the object behind Buffer() indexes them 0 to 3, so block 2 in
// one call is block 1 in the other.
class IpcBufferFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(buffer.Lock());
        const std::int32_t types[] = {1, 11, 85, 86};
        const std::uint32_t sizes[] = {40, 3 * 56, 100, 500 * 8};
        const std::uint32_t records[] = {40, 56, 100, 8};
        // The count of 3 stops before the last array entry, which needs AddRingBlock to become a
        // ring.
        ASSERT_EQ(buffer.AddBlocks(3, types, sizes, records), 3);
        buffer.Buffer().AddRingBlock(types[3], sizes[3], records[3]);
    }
    void TearDown() override {
        // A test may have unlocked the buffer itself, as the one on block data lengths does.
        if (buffer.IsLocked()) buffer.Unlock();
    }
    CIpcBuffer buffer{UniqueName(), CIpcBuffer::kWriter};
};

TEST_F(IpcBufferFixture, RecordsAreCopiedWithinBothTheRecordAndTheDestination) {
    const auto rec = Bytes(56, 10);
    EXPECT_EQ(buffer.WriteRecord(2, 3, rec.data(), rec.size()), 1);

    std::array<std::uint8_t, 80> wide;
    // The filler is not zero, so zeros found past byte 55 must have been written by ReadRecord.
    wide.fill(0xEE);
    EXPECT_EQ(buffer.ReadRecord(2, 3, wide.data(), wide.size()), 1);
    EXPECT_TRUE(std::equal(rec.begin(), rec.end(), wide.begin()));
    for (std::size_t k = 56; k < wide.size(); ++k) EXPECT_EQ(wide[k], 0) << k;  // zeroed, not overrun

    std::array<std::uint8_t, 16> narrow{};
    EXPECT_EQ(buffer.ReadRecord(2, 3, narrow.data(), narrow.size()), 1);
    EXPECT_TRUE(std::equal(narrow.begin(), narrow.end(), rec.begin()));

    // A short source leaves the rest of the record zero; a long one is cut.
    const std::uint8_t shortSource[4] = {1, 2, 3, 4};
    // Byte 4 of wide still holds 14 from the earlier read, so the zero expected there has to come
    // from record 1.
    EXPECT_EQ(buffer.WriteRecord(2, 1, shortSource, sizeof shortSource), 1);
    EXPECT_EQ(buffer.ReadRecord(2, 1, wide.data(), wide.size()), 1);
    EXPECT_EQ(wide[3], 4);
    EXPECT_EQ(wide[4], 0);
    const auto longSource = Bytes(200, 1);
    // Uncut, 200 bytes from the start of record 2 would run over record 3 and past the end of the
    // block.
    EXPECT_EQ(buffer.WriteRecord(2, 2, longSource.data(), longSource.size()), 1);
    EXPECT_EQ(buffer.ReadRecord(2, 3, wide.data(), wide.size()), 1);
    EXPECT_TRUE(std::equal(rec.begin(), rec.end(), wide.begin()));  // its neighbour untouched
}

TEST_F(IpcBufferFixture, RecordsOutsideTheBufferAreRefused) {
    std::array<std::uint8_t, 56> dest;
    dest.fill(0xAB);
    // In turn: one past the last block, block zero, a negative block, record zero, one past the
    // three records, and a second record in a block with room for one.
    const std::pair<int, int> outside[] = {{5, 1}, {0, 1}, {-1, 1}, {2, 0}, {2, 4}, {1, 2}};
    for (const auto& [b, r] : outside) {
        SCOPED_TRACE(std::to_string(b) + "/" + std::to_string(r));
        EXPECT_EQ(buffer.ReadRecord(b, r, dest.data(), dest.size()), 0);
        EXPECT_EQ(buffer.WriteRecord(b, r, dest.data(), dest.size()), 0);
    }
    // A refused read must not even zero the destination, unlike a successful read into a larger
    // one.
    EXPECT_EQ(dest[0], 0xAB);  // untouched
}

TEST_F(IpcBufferFixture, WriteRecordGrowWidensTheBlockToTheLongerRecord) {
    const auto rec = Bytes(70, 1);
    const auto before = Bytes(56, 100);
    buffer.WriteRecord(2, 1, before.data(), before.size());
    // The count is set below the room on purpose. Growth has to keep all three slots, 3 * 70 = 210
    // bytes, and record 3 is written although the count says 1.
    buffer.Buffer().SetRecordCount(1, 1);
    EXPECT_EQ(buffer.WriteRecordGrow(2, 3, rec.data(), rec.size()), 1);
    EXPECT_EQ(buffer.Buffer().GetRecordSize(1), 70u);
    EXPECT_EQ(buffer.Buffer().GetBlockSize(1), 210u);
    std::array<std::uint8_t, 70> out{};
    buffer.ReadRecord(2, 3, out.data(), out.size());
    EXPECT_TRUE(std::equal(rec.begin(), rec.end(), out.begin()));
    buffer.ReadRecord(2, 1, out.data(), out.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), out.begin()));

    // A block with no room for a record grows to hold one.
    const int empty = buffer.Buffer().AddBlock(3, 0, 0) + 1;
    EXPECT_EQ(buffer.WriteRecordGrow(empty, 1, rec.data(), rec.size()), 1);
    EXPECT_EQ(buffer.Buffer().GetBlockSize(empty - 1), 70u);
}

// A plain block's length is record count times record size, 3 * 56 = 168, capped at the block's
// size, so a count of 1000 still gives 168.
TEST_F(IpcBufferFixture, BlockDataLengthsFollowTheBlockKind) {
    buffer.Buffer().SetRecordCount(1, 3);
    EXPECT_EQ(buffer.GetBlockDataLength(2), 168u);
    EXPECT_EQ(buffer.GetBlockDataLength(3), 100u);  // type 85: its byte size
    buffer.Buffer().SetRecordCount(1, 1000);        // a count past the block stays within it
    EXPECT_EQ(buffer.GetBlockDataLength(2), 168u);
    buffer.Buffer().SetRecordCount(1, 2);

    std::vector<std::uint8_t> out(200, 0xCC);
    const auto data = Bytes(168, 1);
    // The source holds just 168 bytes, so the length of 500 must be cut before copying, or the
    // call would read past the vector.
    EXPECT_EQ(buffer.WriteBlockData(2, data.data(), 500), 168u);  // at most the block
    // With a count of 2 the read copies 112 bytes and zeroes the rest of the destination, although
    // the block itself holds 113 at that offset.
    EXPECT_EQ(buffer.ReadBlockData(2, out.data(), out.size()), 112u);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 112, out.begin()));
    EXPECT_EQ(out[112], 0);
    EXPECT_EQ(buffer.ReadBlockData(2, out.data(), 10), 10u);

    const std::uint8_t patch[4] = {9, 9, 9, 9};
    EXPECT_TRUE(buffer.WriteBlockDataAt(3, 96, patch, 4));
    EXPECT_FALSE(buffer.WriteBlockDataAt(3, 97, patch, 4));
    // Adding 4 to the largest offset wraps round to 3, so a bounds check on the plain sum would
    // let this write through.
    EXPECT_FALSE(buffer.WriteBlockDataAt(3, ~0ull, patch, 4));
    EXPECT_EQ(buffer.Buffer().GetBlockData(2)[99], 9);

    buffer.Unlock();
    EXPECT_EQ(buffer.GetBlockDataLength(2), 0u);  // not locked
}

TEST_F(IpcBufferFixture, TheLastRecordNumberOfARingIsItsNewest) {
    const int ring = 4;
    EXPECT_EQ(buffer.GetLastRecordNumber(ring), 0);
    // Two records more than the 500 slots: 501 overwrites record 1 and 502 overwrites record 2,
    // which makes 2 the newest number.
    for (std::uint32_t k = 1; k <= 502; ++k) {
        std::uint8_t rec[8] = {};
        std::memcpy(rec, &k, sizeof k);
        buffer.Buffer().AddRingRecord(ring - 1, rec, sizeof rec);
    }
    EXPECT_EQ(buffer.GetLastRecordNumber(ring), 2);
    std::uint32_t newest = 0;
    std::uint8_t rec[8] = {};
    buffer.ReadRecord(ring, 2, rec, sizeof rec);
    std::memcpy(&newest, rec, sizeof newest);
    EXPECT_EQ(newest, 502u);

    buffer.Buffer().SetRecordCount(1, 3);
    EXPECT_EQ(buffer.GetLastRecordNumber(2), 3);  // plain: the count

    EXPECT_EQ(buffer.SetRingPosition(2, 1), 0);  // plain block
    EXPECT_EQ(buffer.SetRingPosition(ring, 10), 1);
    EXPECT_EQ(buffer.Buffer().GetWriteIndex(ring - 1), 10);  // after record 10 (slot 9)
    // Record 500 is the last slot, so the next write wraps to index 0, the same index that
    // position 0 gives.
    EXPECT_EQ(buffer.SetRingPosition(ring, 500), 1);
    EXPECT_EQ(buffer.Buffer().GetWriteIndex(ring - 1), 0);
    EXPECT_EQ(buffer.SetRingPosition(ring, 0), 1);
    EXPECT_EQ(buffer.Buffer().GetWriteIndex(ring - 1), 0);
    EXPECT_THROW(buffer.SetRingPosition(ring, 502), std::out_of_range);
}

// Setting a block's time also moves the buffer's time to it. The day of the week is left at zero
// and is not compared.
TEST_F(IpcBufferFixture, BlockTimesComeAndGoAsSystemTimes) {
    SYSTEMTIME st{};
    st.wYear = 2024;
    st.wMonth = 3;
    st.wDay = 9;
    st.wHour = 10;
    st.wMinute = 20;
    st.wSecond = 30;
    st.wMilliseconds = 400;
    buffer.SetBlockTime(1, st);
    SYSTEMTIME back{};
    buffer.GetBlockTime(1, back);
    EXPECT_EQ(back.wYear, 2024);
    EXPECT_EQ(back.wMonth, 3);
    EXPECT_EQ(back.wDay, 9);
    EXPECT_EQ(back.wHour, 10);
    EXPECT_EQ(back.wMinute, 20);
    EXPECT_EQ(back.wSecond, 30);
    EXPECT_EQ(back.wMilliseconds, 400);
    CORVTime t;
    buffer.GetBufferTime(t);
    EXPECT_EQ(t, CORVTime(SystemTimeToMjdTime(st)));

    buffer.SetBlockTime(2, SYSTEMTIME{});  // no date: the invalid time
    // Skips the 24-byte buffer header and the first block's 56-byte descriptor to reach that of
    // block 2. The offset must follow any change to either layout.
    const auto* d = reinterpret_cast<const Orv::BlockDescriptor*>(buffer.Buffer().GetData() + 24 + 56);
    EXPECT_EQ(d->blockMjd, 0);
    EXPECT_EQ(d->blockSeconds, 0.0);
    buffer.GetBlockTime(2, t);
    EXPECT_FALSE(t.IsValid());

    buffer.SetBlockTimeNow(3);
    buffer.GetBlockTime(3, t);
    EXPECT_TRUE(t.IsValid());
    CORVTime bufferTime;
    buffer.GetBufferTime(bufferTime);
    EXPECT_EQ(bufferTime, t);
}

TEST_F(IpcBufferFixture, BlocksAreClearedAndRemovedFromANumberOn) {
    const auto data = Bytes(40, 1);
    buffer.WriteBlockData(1, data.data(), data.size());
    EXPECT_EQ(buffer.ClearAllBlocks(), 4);
    EXPECT_EQ(buffer.Buffer().GetBlockData(0)[5], 0);
    buffer.RemoveBlocksFrom(3);
    EXPECT_EQ(buffer.Buffer().GetBlockCount(), 2);
    // The first call left two blocks, so number 3 no longer exists and repeating the call throws.
    EXPECT_THROW(buffer.RemoveBlocksFrom(3), std::out_of_range);
    buffer.RemoveBlocksFrom(1);
    EXPECT_EQ(buffer.Buffer().GetBlockCount(), 0);
}

TEST(CIpcBuffer, ExistsAnswersFalseForANameNobodyCreated) {
    const std::string name = UniqueName();
    EXPECT_FALSE(CIpcBuffer::Exists(name));
    // Asking must not create the shared memory as a side effect.
    EXPECT_TRUE(OrvTest::ShmEntriesContaining(name).empty());
    CIpcBuffer writer(name, CIpcBuffer::kWriter);
    // An open writer is not enough: the answer stays false until the buffer has a block.
    EXPECT_FALSE(CIpcBuffer::Exists(name));
    ASSERT_TRUE(writer.Lock());
    writer.Buffer().AddBlock(26, 20, 20);
    writer.Unlock();
    EXPECT_TRUE(CIpcBuffer::Exists(name));
}

// The definition lists read and write the command buffer through ICommandBuffer.
TEST(CIpcCommandBuffer, BlocksAreIndexedFromZeroAndRecordsNumberedFromOne) {
    CIpcBuffer buffer(UniqueName(), CIpcBuffer::kWriter);
    ASSERT_TRUE(buffer.Lock());
    CIpcCommandBuffer view(buffer);
    // Calls go through the interface. AddBlock, the counts and the sizes take a block index from
    // 0, while ReadRecord and WriteRecord take a block number from 1, so index 0 and number 1 are
    // the same block here.
    ICommandBuffer& blocks = view;
    EXPECT_EQ(blocks.AddBlock(4, 3 * 24, 24), 0);
    EXPECT_EQ(blocks.GetBlockCount(), 1);
    const auto rec = Bytes(24, 5);
    EXPECT_TRUE(blocks.WriteRecord(1, 2, rec.data(), rec.size()));
    EXPECT_FALSE(blocks.WriteRecord(1, 4, rec.data(), rec.size()));
    blocks.SetRecordCount(0, 2);
    EXPECT_EQ(blocks.GetRecordCount(0), 2);
    EXPECT_EQ(blocks.GetRecordSize(0), 24u);
    EXPECT_EQ(blocks.GetBlockByteSize(0), 72u);
    std::array<std::uint8_t, 30> out{};
    EXPECT_TRUE(static_cast<const ICommandBuffer&>(blocks).ReadRecord(1, 2, out.data(), out.size()));
    EXPECT_TRUE(std::equal(rec.begin(), rec.end(), out.begin()));
    EXPECT_FALSE(blocks.ReadRecord(2, 1, out.data(), out.size()));

    blocks.ResizeBlock(0, 10, true);  // record size cut to the new byte size
    EXPECT_EQ(blocks.GetRecordSize(0), 10u);
    // The view hands out the buffer's own memory, not a copy: with one block, its data follows the
    // 24-byte header and a single 56-byte descriptor.
    EXPECT_EQ(static_cast<const ICommandBuffer&>(blocks).GetBlockData(0), buffer.Buffer().GetData() + 24 + 56);
    // A bad index throws here, whereas ReadRecord and WriteRecord answer false for a bad number.
    EXPECT_THROW(blocks.GetRecordCount(1), std::out_of_range);
    buffer.Unlock();
}

}  // namespace
