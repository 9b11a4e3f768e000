/*
 * Tests how CDrvInputMultibeamX carries multibeam pings from a decoder into an IPC block. A
 * typical test registers a definition list with OnCmdInit, feeds a TestMultibeamDecoder through
 * Update and then publishes with UpdateIpcBlock while the output buffer is locked. The order
 * matters: registration creates the block, Update fills the entry matched by name, and publication
 * writes header and beams as a record and sets the named update event. The fixture shares one
 * output buffer, block time and system name, and its helpers take and release the lock themselves,
 * so the tests call them without holding it.
 */
#include "driver/channels/MultibeamChannel.h"

#include "driver/ipc/IpcBuffer.h"
#include "driver/ipc/IpcEvent.h"
#include "project/common/FixedText.h"
#include "project/definitions/ObsDefList.h"
#include "tests/driver/channels/TestMultibeamDecoder.h"
#include "tests/platform/CrossProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

using Orv::Project::SetFieldText;

namespace {

// The default type 54 is the one that registers a ping block; a test passes another type to get a
// definition the channel passes over. The velocity 1480.0 shows up again as the sound velocity of
// the entry's header until a ping brings its own.
sObsDef MultibeamDef(std::int32_t id, const std::string& slot, const std::string& system, std::int32_t type = 54) {
    sObsDef d{};
    d.id = id;
    d.systemId = 4;
    d.type = type;
    d.velocity = 1480.0;
    SetFieldText(d.slotId1, slot);
    SetFieldText(d.tag, system);
    return d;
}

// The system name field holds 13 characters: a hash of the unique name.
std::string ShortUniqueName() {
    // The mask keeps 48 bits of the hash, which is at most 12 hex digits, and the padding makes it
    // exactly 12. With the leading S that gives 13 characters, and 14 bytes with the terminator,
    // so the text is never cut.
    char text[16];
    std::snprintf(text, sizeof text, "S%012zx", std::hash<std::string>{}(OrvTest::UniqueName()) & 0xFFFFFFFFFFFFu);
    return text;
}

class MultibeamChannelTest : public ::testing::Test {
protected:
    // Both names are unique to the run, because the buffer and the update event are found by name
    // and a fixed name could meet the objects of another test process.
    MultibeamChannelTest()
        : system_(ShortUniqueName()),
          output_(OrvTest::UniqueName("out"), CIpcBuffer::kWriter) {}

    // The block count and the block of the first ping entry.
    int Blocks() {
        EXPECT_TRUE(output_.Lock());
        const int n = output_.Buffer().GetBlockCount();
        output_.Unlock();
        return n;
    }
    // Takes the lock that UpdateIpcBlock insists on and returns whether anything was written. A
    // null `names` sets no filter, while a set limits the publication to the entries it names, so
    // an empty set selects none.
    bool Publish(CDrvInputMultibeamX& channel, const std::set<std::string>* names = nullptr) {
        EXPECT_TRUE(output_.Lock());
        const bool written = channel.UpdateIpcBlock(output_, blockTime_, names);
        output_.Unlock();
        return written;
    }
    // Header and beams of record `record` (from 0) of block `number`.
    std::vector<std::uint8_t> Record(int number, int record, std::size_t bytes) {
        EXPECT_TRUE(output_.Lock());
        // Block numbers count from 1 but the buffer's accessors take an index from 0, hence the
        // subtraction. The bytes are copied out before the unlock, so the caller never reads
        // shared memory without the lock.
        const std::uint8_t* p = output_.Buffer().GetRecordPointer(number - 1, record);
        std::vector<std::uint8_t> out(p, p + bytes);
        output_.Unlock();
        return out;
    }

    std::string system_;
    CIpcBuffer output_;
    // The fields run year, month, day of week, day, hour, minute, second, millisecond: 14 March
    // 2024, 10:20:31. The second, 31, is what a test looks for in the stamp of the block.
    SYSTEMTIME blockTime_{2024, 3, 0, 14, 10, 20, 31, 0};
};

TEST_F(MultibeamChannelTest, WithoutAMultibeamDefinitionNothingIsRegistered) {
    CObsDefList defs;
    defs.AddTail(MultibeamDef(1, "MBE", system_, 46));
    CDrvInputMultibeamX channel;
    EXPECT_FALSE(channel.OnCmdInit(defs, &output_, 1500));
    EXPECT_EQ(Blocks(), 0);
    EXPECT_FALSE(channel.OnCmdInit(defs, nullptr, 1500));
}

TEST_F(MultibeamChannelTest, RegistrationAddsItsBlockOnceAndReusesIt) {
    CObsDefList defs;
    defs.AddTail(MultibeamDef(1, "MBE", system_));
    for (const bool ring : {false, true}) {
        // Each mode gets its own buffer, so the block count of 1 is not disturbed by the block of
        // the other pass.
        CIpcBuffer output(OrvTest::UniqueName(ring ? "ring" : "plain"), CIpcBuffer::kWriter);
        CDrvInputMultibeamX channel;
        channel.SetRingMode(ring);
        // Settings can be applied repeatedly to a running channel. Three registrations must still
        // leave one block, otherwise each change of settings would use up more of the buffer.
        for (int settings = 0; settings < 3; ++settings) ASSERT_TRUE(channel.OnCmdInit(defs, &output, 1500));
        ASSERT_TRUE(output.Lock());
        const auto& b = output.Buffer();
        ASSERT_EQ(b.GetBlockCount(), 1) << "ring " << ring;
        EXPECT_EQ(b.GetBlockType(0), 55);
        // A record is sized for the largest ping: a header of 128 bytes and 1500 beams of 48
        // bytes, 72128 bytes in all. A ring block holds 25 such records, 1803200 bytes.
        EXPECT_EQ(b.GetRecordSize(0), 128u + 48u * 1500u);
        EXPECT_EQ(b.GetBlockSize(0), (ring ? 25u : 1u) * (128u + 48u * 1500u));
        EXPECT_EQ(b.IsRingBlock(0), ring);
        output.Unlock();
        const auto* entry = channel.FindEntry("MBE");
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->block.Number(), 1);
        EXPECT_EQ(entry->header.version, 1);
        EXPECT_EQ(entry->header.obsId, 1);
        EXPECT_EQ(entry->header.soundVelocity, 1480.0);
    }
    // The event takes the system name of the first multibeam definition.
    CDrvInputMultibeamX channel;
    channel.OnCmdInit(defs, &output_, 1500);
    EXPECT_EQ(channel.UpdateEventName(), "EVT_MBE_UPDATE_" + system_);
}

// Going from 512 to 1500 beams raises the record from 24704 to 72128 bytes. The block count must
// stay 1, since a second block for the same definition would leave readers with a stale one.
TEST_F(MultibeamChannelTest, AnotherMaximumResizesTheSameBlock) {
    CObsDefList defs;
    defs.AddTail(MultibeamDef(1, "MBE", system_));
    CDrvInputMultibeamX channel;
    ASSERT_TRUE(channel.OnCmdInit(defs, &output_, 512));
    ASSERT_TRUE(channel.OnCmdInit(defs, &output_, 1500));
    ASSERT_TRUE(output_.Lock());
    EXPECT_EQ(output_.Buffer().GetBlockCount(), 1);
    EXPECT_EQ(output_.Buffer().GetRecordSize(0), 128u + 48u * 1500u);
    output_.Unlock();
}

TEST_F(MultibeamChannelTest, APingBeyondTheMaximumIsCut) {
    CObsDefList defs;
    defs.AddTail(MultibeamDef(1, "MBE", system_));
    CDrvInputMultibeamX channel;
    ASSERT_TRUE(channel.OnCmdInit(defs, &output_, 1500));
    TestMultibeamDecoder decoder("MBE", 1600);
    EXPECT_EQ(channel.Update(decoder), std::set<std::string>{"MBE"});
    // The limit is applied before the beams are read: the decoder offers 1600 but is asked for
    // 1500, so the beams past the record's end are not even fetched.
    EXPECT_EQ(decoder.plainCalls, 1500);
    ASSERT_TRUE(Publish(channel));

    const auto bytes = Record(1, 0, 128 + 48 * 1500);
    MultibeamPingHeader h;
    std::memcpy(&h, bytes.data(), sizeof h);
    EXPECT_EQ(h.beamCount, 1500);
    EXPECT_EQ(h.version, 1);
    EXPECT_EQ(h.obsId, 1);
    EXPECT_EQ(h.pingNumber, 1);
    EXPECT_EQ(h.valueShort1, 7);
    EXPECT_EQ(h.valueInt1, 11);
    EXPECT_EQ(h.pingFlags, 0x5A);
    // The header was registered with 1480.0 from the definition; the ping's own sound velocity has
    // replaced it, while version and obsId keep their registered values.
    EXPECT_EQ(h.soundVelocity, 1500.5);
    EXPECT_EQ(h.time.wMilliseconds, 400);
    EXPECT_EQ(h.optionalPresence, 2);
    EXPECT_EQ(h.optionalValues[1], 2.5f);
    MultibeamBeam last;
    // Beam 1499 is the last that fits: it starts at byte 72080 and ends at 72128, the end of the
    // record. Its v44 is the index plus one and its v24 the index plus 3.25, so a shifted or
    // missing beam would show.
    std::memcpy(&last, bytes.data() + 128 + 48 * 1499, sizeof last);
    EXPECT_EQ(last.v44, 1500);
    EXPECT_EQ(last.v24, 1499 + 3.25);

    ASSERT_TRUE(output_.Lock());
    EXPECT_EQ(output_.Buffer().GetRecordCount(0), 1);
    SYSTEMTIME stamped;
    output_.GetBlockTime(1, stamped);
    EXPECT_EQ(stamped.wSecond, 31);
    output_.Unlock();
}

TEST_F(MultibeamChannelTest, BeamCountsOutsideTheRangeWriteNothing) {
    CObsDefList defs;
    defs.AddTail(MultibeamDef(1, "MBE", system_));
    CDrvInputMultibeamX channel;
    ASSERT_TRUE(channel.OnCmdInit(defs, &output_, 1500));
    // Zero and a negative count are both refused before any beam is read, and no ping is left
    // pending, so the publication that follows reports false.
    for (const int beams : {0, -5}) {
        TestMultibeamDecoder decoder("MBE", beams);
        channel.Update(decoder);
        EXPECT_EQ(decoder.plainCalls, 0);
        EXPECT_FALSE(Publish(channel)) << beams;
    }
    ASSERT_TRUE(output_.Lock());
    EXPECT_EQ(output_.Buffer().GetRecordCount(0), 0);
    output_.Unlock();
}

TEST_F(MultibeamChannelTest, AnUnknownNameLeavesBlocksAndEventAlone) {
    CObsDefList defs;
    defs.AddTail(MultibeamDef(1, "MBE", system_));
    CDrvInputMultibeamX channel;
    ASSERT_TRUE(channel.OnCmdInit(defs, &output_, 1500));
    CIpcEvent event(channel.UpdateEventName());
    // Clears any signal set so far, so that the zero-timeout waits below report only what this
    // test publishes.
    event.Reset();
    TestMultibeamDecoder decoder("OTHER", 10);
    EXPECT_TRUE(channel.Update(decoder).empty());
    EXPECT_FALSE(Publish(channel));
    EXPECT_EQ(event.Wait(0), Orv::Platform::WAIT_TIMEOUT);

    // A ping that is written sets it.
    TestMultibeamDecoder mine("MBE", 10);
    channel.Update(mine);
    EXPECT_TRUE(Publish(channel));
    EXPECT_EQ(event.Wait(0), Orv::Platform::WAIT_OBJECT_0);
}

// A handler that releases the lock first sets the event afterwards: once per
// ping written, never for a publication that wrote nothing.
TEST_F(MultibeamChannelTest, ADeferredUpdateEventWaitsForTheCallersSignal) {
    CObsDefList defs;
    defs.AddTail(MultibeamDef(1, "MBE", system_));
    CDrvInputMultibeamX channel;
    ASSERT_TRUE(channel.OnCmdInit(defs, &output_, 1500));
    // By default UpdateIpcBlock sets the event itself, while the caller still holds the lock.
    // Deferred, it only notes that a ping was written, and SignalDeferredUpdate sets the event
    // later.
    channel.DeferUpdateEvent(true);
    CIpcEvent event(channel.UpdateEventName());
    event.Reset();

    TestMultibeamDecoder mine("MBE", 10);
    channel.Update(mine);
    EXPECT_TRUE(Publish(channel));
    EXPECT_EQ(event.Wait(0), Orv::Platform::WAIT_TIMEOUT);
    // The ping is already in the block although the event is still unset: only the signal is
    // deferred, not the data.
    ASSERT_TRUE(output_.Lock());
    EXPECT_EQ(output_.Buffer().GetRecordCount(0), 1);
    output_.Unlock();
    channel.SignalDeferredUpdate();
    EXPECT_EQ(event.Wait(0), Orv::Platform::WAIT_OBJECT_0);

    event.Reset();
    channel.SignalDeferredUpdate();  // nothing new since
    TestMultibeamDecoder other("OTHER", 10);
    // Update returns the names it matched, here an empty set. Its address is passed on rather than
    // null, because null would mean no filter.
    const std::set<std::string> none = channel.Update(other);
    EXPECT_FALSE(Publish(channel, &none));
    channel.SignalDeferredUpdate();
    EXPECT_EQ(event.Wait(0), Orv::Platform::WAIT_TIMEOUT);
}

TEST_F(MultibeamChannelTest, PublicationNeedsTheExclusiveLock) {
    CObsDefList defs;
    defs.AddTail(MultibeamDef(1, "MBE", system_));
    CDrvInputMultibeamX channel;
    ASSERT_TRUE(channel.OnCmdInit(defs, &output_, 1500));
    TestMultibeamDecoder decoder("MBE", 10);
    channel.Update(decoder);
    // Called directly instead of through Publish, so the lock is not held. The call must return
    // false and leave the block without a record, even though a decoded ping is waiting.
    EXPECT_FALSE(channel.UpdateIpcBlock(output_, blockTime_));
    ASSERT_TRUE(output_.Lock());
    EXPECT_EQ(output_.Buffer().GetRecordCount(0), 0);
    output_.Unlock();
}

TEST_F(MultibeamChannelTest, TheRingWrapsAtTwentyFive) {
    CObsDefList defs;
    defs.AddTail(MultibeamDef(1, "MBE", system_));
    CDrvInputMultibeamX channel;
    channel.SetRingMode(true);
    ASSERT_TRUE(channel.OnCmdInit(defs, &output_, 1500));
    TestMultibeamDecoder decoder("MBE", 3);
    // Pings 1 to 25 fill slots 0 to 24, then ping 26 overwrites slot 0 and ping 27 slot 1. The
    // next write goes to slot 2, which still holds ping 3, the oldest left. The record count stops
    // at the capacity of 25.
    for (int ping = 1; ping <= 27; ++ping) {
        decoder.pingNumber = ping;
        channel.Update(decoder);
        ASSERT_TRUE(Publish(channel));
    }
    ASSERT_TRUE(output_.Lock());
    const auto& b = output_.Buffer();
    EXPECT_EQ(b.GetRecordCount(0), 25);
    EXPECT_EQ(b.GetRingCapacity(0), 25u);
    EXPECT_EQ(b.GetWriteIndex(0), 2);
    EXPECT_EQ(b.GetNewestRecordIndex(0), 1);
    output_.Unlock();
    MultibeamPingHeader h;
    for (const auto& [slot, ping] : {std::pair{0, 26}, std::pair{1, 27}, std::pair{2, 3}}) {
        std::memcpy(&h, Record(1, slot, sizeof h).data(), sizeof h);
        EXPECT_EQ(h.pingNumber, ping) << "slot " << slot;
        EXPECT_EQ(h.beamCount, 3);
    }
}

TEST_F(MultibeamChannelTest, BeamKindsChooseTheDecoderOperations) {
    CObsDefList defs;
    defs.AddTail(MultibeamDef(1, "MBE", system_));
    CDrvInputMultibeamX channel;
    ASSERT_TRUE(channel.OnCmdInit(defs, &output_, 100));
    {
        TestMultibeamDecoder decoder("MBE", 4);
        // The unknown kind 5 comes last, so the beams looked at afterwards belong to its ping.
        // Each known kind asks its own operation once per beam, four calls for four beams, and the
        // plain operation stays unused.
        for (const std::int16_t kind : {kBeamKindAlternative, kBeamKindSectors, std::int16_t{5}}) {
            decoder.kind = kind;
            channel.Update(decoder);
        }
        EXPECT_EQ(decoder.plainCalls, 0);
        EXPECT_EQ(decoder.altCalls, 4);
        EXPECT_EQ(decoder.sectorCalls, 4);
        // An unknown kind leaves the beams zero.
        EXPECT_EQ(channel.FindEntry("MBE")->beams.at(3).v44, 0);
    }
    {
        // A decoder with the extended interface is served through its extended operations for both
        // the default and the alternative kind; the plain call count must stay 0.
        TestMultibeamDecoderExtended decoder("MBE", 4);
        channel.Update(decoder);
        decoder.kind = kBeamKindAlternative;
        channel.Update(decoder);
        EXPECT_EQ(decoder.plainCalls, 0);
        EXPECT_EQ(decoder.extendedCalls, 4);
        EXPECT_EQ(decoder.extendedAltCalls, 4);
        const MultibeamBeam& beam = channel.FindEntry("MBE")->beams.at(2);
        EXPECT_EQ(beam.v43, 143);
        EXPECT_EQ(beam.v42, 142);
        EXPECT_EQ(beam.v44, 3);
    }
}

TEST_F(MultibeamChannelTest, OnlyTheNamedEntriesArePublished) {
    CObsDefList defs;
    defs.AddTail(MultibeamDef(1, "A", system_));
    defs.AddTail(MultibeamDef(2, "B", system_));
    CDrvInputMultibeamX channel;
    ASSERT_TRUE(channel.OnCmdInit(defs, &output_, 10));
    TestMultibeamDecoder a("A", 2), b("B", 2);
    channel.Update(a);
    channel.Update(b);
    const std::set<std::string> onlyB{"B"};
    // Both entries hold a fresh ping, so only the name filter can keep A out. The entries have
    // separate blocks, and Index gives the position from 0 that the buffer expects.
    ASSERT_TRUE(Publish(channel, &onlyB));
    ASSERT_TRUE(output_.Lock());
    EXPECT_EQ(output_.Buffer().GetRecordCount(channel.FindEntry("A")->block.Index()), 0);
    EXPECT_EQ(output_.Buffer().GetRecordCount(channel.FindEntry("B")->block.Index()), 1);
    output_.Unlock();
}

}  // namespace
