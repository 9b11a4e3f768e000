// Refilling the rings from an output buffer's blocks.

#include "driver/channels/RingBuffer.h"

#include "driver/ipc/LockGuards.h"
#include "driver/ipc/MultiIPCBuffer.h"
#include "foundation/time/OrvTimeConversions.h"
#include "project/definitions/ObsDef.h"
#include "tests/platform/CrossProcess.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const CORVTime kBase(2024, 6, 1, 12, 0, 0.0);

// Zeroing the whole struct gives the fields that a ring may read besides the type a defined value.
sObsDef Definition(std::int32_t type)
{
    sObsDef d;
    std::memset(&d, 0, sizeof d);
    d.type = type;
    return d;
}

// Copies a record into slot index of a block. The caller holds the exclusive lock and keeps index
// inside the block. The stride is sizeof r, so it must equal the record size given when the block
// was added, and the record count has to be set separately.
template <typename Record>
void Put(Orv::MultiIPCBuffer& buffer, int block, int index, const Record& r)
{
    std::memcpy(buffer.GetBlockData(block) + static_cast<std::size_t>(index) * sizeof r, &r, sizeof r);
}

// Only the pitch is flagged as present, so a negative stdDev leaves the record without a valid
// value.
VruObsRecord Vru(std::int32_t pitchId, double seconds, double pitch, float stdDev = 0.1F)
{
    VruObsRecord r{};
    r.time = CORVTimeToSystemTime(kBase + seconds);
    r.pitchId = pitchId;
    r.pitch = pitch;
    r.pitchStdDev = stdDev;
    r.flags = kVruHasPitch;
    return r;
}

NavObsRecord Nav(std::int32_t id, double seconds, double value, float stdDev = 0.1F)
{
    NavObsRecord r{};
    r.time = CORVTimeToSystemTime(kBase + seconds);
    r.obsId = id;
    r.value = value;
    r.stdDev = stdDev;
    return r;
}

}  // namespace

TEST(RingBufferIpc, MotionRingRefilledFromTheRingBlockOfItsPitchId)
{
    Orv::MultiIPCBuffer buffer(OrvTest::UniqueName());
    {
        Orv::ExclusiveLockGuard lock(buffer);
        // Both blocks have the same type and layout, so only the pitch id inside their records can
        // tell the loader which one to take.
        const int other = buffer.AddRingBlock(49, 120 * 5, 120);
        const int mine = buffer.AddRingBlock(49, 120 * 5, 120);
        Put(buffer, other, 0, Vru(9, 1, 99));
        buffer.SetRecordCount(other, 1);
        // A wrapped ring: slots hold 4, 5, 3 (seconds), one record invalid.
        Put(buffer, mine, 0, Vru(46, 4, 4));
        Put(buffer, mine, 1, Vru(46, 5, 5, -1.0F));
        Put(buffer, mine, 2, Vru(46, 3, 3));
        buffer.SetRecordCount(mine, 3);
        const int block40 = buffer.AddBlock(40, 240, 120);
        // A record with another pitch id comes first, so taking slot 0 blindly would give the
        // wrong one.
        Put(buffer, block40, 0, Vru(8, 6, 1));
        Put(buffer, block40, 1, Vru(46, 6, 6));
        buffer.SetRecordCount(block40, 2);
    }
    const sObsDef pitch = Definition(46);
    CVRURingBuffer ring(&pitch, 3);
    // With false as the last argument the ring takes the buffer's lock itself and has to release
    // it again, as the next check shows.
    ASSERT_TRUE(ring.LoadFromIpc(46, buffer, false));
    EXPECT_FALSE(buffer.IsLocked());
    ASSERT_EQ(ring.Count(), 2);  // the invalid one is left out
    EXPECT_EQ(ring.OldestTime(), kBase + 3);
    EXPECT_EQ(ring.NewestTime(), kBase + 4);

    // This replaces the whole flag set and so turns the deviation check off. The invalid record at
    // 5 s now loads too and becomes the newest.
    ring.SetFlags(CRingBuffer::kFlagRefuseNotLater);
    ASSERT_TRUE(ring.LoadFromIpc(46, buffer, false));
    EXPECT_EQ(ring.Count(), 3);
    EXPECT_EQ(ring.NewestTime(), kBase + 5);

    // The ring is full with 3, 4 and 5 s, so the record at 6 s pushes out the oldest and the count
    // stays 3.
    EXPECT_TRUE(ring.AddFromIpc(46, buffer, false));  // the pitch id's record of block 40
    VruObsRecord newest;
    ASSERT_TRUE(ring.GetNewest(newest));
    EXPECT_EQ(newest.pitch, 6.0);
    EXPECT_FALSE(ring.AddFromIpc(46, buffer, false));  // not later than the newest
    EXPECT_FALSE(ring.LoadFromIpc(77, buffer, false));
    EXPECT_EQ(ring.Count(), 3);  // a failed load leaves the ring

    {
        Orv::SharedLockGuard lock(buffer);
        // Passing true says that the lock is already held, so the ring must leave it held on
        // return.
        EXPECT_TRUE(ring.LoadFromIpc(9, buffer, true));  // under the caller's lock
        EXPECT_TRUE(buffer.IsLocked());
    }
    // A load replaces the contents instead of adding to them: three records become the single one
    // with id 9.
    EXPECT_EQ(ring.Count(), 1);
}

TEST(RingBufferIpc, NavigationRingFromItsBlocksAndRecordCountsBounded)
{
    Orv::MultiIPCBuffer buffer(OrvTest::UniqueName());
    {
        Orv::ExclusiveLockGuard lock(buffer);
        const int ring86 = buffer.AddRingBlock(86, 56 * 4, 56);
        for (int i = 0; i < 4; ++i) Put(buffer, ring86, i, Nav(5, i + 1.0, i));
        // The ring could take 10 records, so the 4 expected below come from the block's size of 4
        // * 56 bytes and not from the ring's capacity.
        buffer.SetRecordCount(ring86, 1000);  // more than the block holds
        const int block11 = buffer.AddBlock(11, 112, 56);
        Put(buffer, block11, 0, Nav(5, 10, 42));
        Put(buffer, block11, 1, Nav(6, 10, 7, -1.0F));
        buffer.SetRecordCount(block11, 2);
    }
    const sObsDef d = Definition(11);
    CNavRingBuffer ring(&d, 10);
    ASSERT_TRUE(ring.LoadFromIpc(5, buffer, false));
    EXPECT_EQ(ring.Count(), 4);
    EXPECT_TRUE(ring.AddFromIpc(5, buffer, false));
    NavObsRecord r;
    ASSERT_TRUE(ring.GetNewest(r));
    EXPECT_EQ(r.value, 42.0);

    CNavRingBuffer other(&d, 10);
    // This is stricter than Add, which stores a record with a negative deviation and merely
    // returns false.
    EXPECT_FALSE(other.AddFromIpc(6, buffer, false));  // an invalid value is not taken
    EXPECT_EQ(other.Count(), 0);
    // Without the deviation check the same record is accepted.
    other.SetFlags(CRingBuffer::kFlagRefuseNotLater);
    EXPECT_TRUE(other.AddFromIpc(6, buffer, false));

    // The motion ring finds no block 40 here.
    const sObsDef pitch = Definition(46);
    // The motion ring takes its single records from block 40, so the matching id 5 in block 11
    // does not help it.
    CVRURingBuffer motion(&pitch, 10);
    EXPECT_FALSE(motion.AddFromIpc(5, buffer, false));
}
