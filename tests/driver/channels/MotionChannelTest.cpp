/*
 * Drives the motion channel from definitions to the blocks that readers see. OnCmdInit groups the
 * definitions by key into entries, each with a record and a ring; Update fills the records from a
 * decoder, and a publication writes them to block 40 and to one ring block per entry. The tests
 * read those blocks back and compare them with means computed by hand, with a second channel that
 * publishes in batches, and with a reader's own ring. Publishing needs the output buffer locked,
 * which the fixture's Publish takes care of.
 */
#include "driver/channels/MotionChannel.h"

#include "driver/ipc/IpcBuffer.h"
#include "tests/driver/channels/ChannelTestSupport.h"
#include "project/common/FixedText.h"
#include "project/definitions/ObsDefList.h"
#include "tests/platform/CrossProcess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using Orv::Channels::CompareSystemTime;
using Orv::Project::SetFieldText;

namespace {

constexpr double kWindow = 2.0;

sObsDef VruDef(std::int32_t id, std::int32_t type, const std::string& slot1, const std::string& slot2 = "") {
    // The type selects the value a definition stands for: 46 is pitch, 47 roll and 48 heave. The
    // two slots joined form the key that a decoder's channel name must match, so "VRU" and "A"
    // answer to "VRUA".
    sObsDef d{};
    d.id = id;
    d.type = type;
    d.toNodeId = -1;
    d.nominalVelocity = kWindow;  // the motion window
    SetFieldText(d.slotId1, slot1);
    SetFieldText(d.slotId2, slot2);
    return d;
}

// 2024-03-14 10:00:00 plus `ms` milliseconds.
SYSTEMTIME AtMs(int ms) {
    // Minutes are not carried into hours, so ms must stay from 0 to below 3,600,000. For example,
    // 5140 gives s = 5 and the time 10:00:05.140.
    const int s = ms / 1000;
    return SYSTEMTIME{2024, 3, 0, 14, 10, static_cast<std::uint16_t>(s / 60), static_cast<std::uint16_t>(s % 60),
                      static_cast<std::uint16_t>(ms % 1000)};
}

class TestVruChannel : public CDrvInputVruObs {
public:
    // A fixed noon, two hours after the start of the sample times, keeps the tests independent of
    // the machine's clock wherever the channel asks for the reference time.
    CORVTime now{2024, 3, 14, 12, 0, 0.0};

protected:
    CORVTime ReferenceNow() const override { return now; }
};

// The tests fill this by position, so the order of the members matters: name, the three presence
// flags, pitch, roll, heave, time and validity. Members left out keep the defaults, which describe
// a valid channel with all three values.
struct VruSample {
    std::string name;
    bool hasPitch = true, hasRoll = true, hasHeave = true;
    double pitch = 0.0, roll = 0.0, heave = 0.0;
    SYSTEMTIME time{};
    bool valid = true;
};

// Plays back whatever the test puts in channels. The standard deviations are constants that differ
// for pitch, roll and heave, so a value stored in the wrong field shows up. An index out of range
// throws from at() instead of reading past the vector.
class TestVruDecoder : public IVruObsDecoder {
public:
    std::vector<VruSample> channels;
    int GetCount() override { return static_cast<int>(channels.size()); }
    std::string GetName(int c) override { return channels.at(c).name; }
    bool HasRoll(int c) override { return channels.at(c).hasRoll; }
    double GetRoll(int c) override { return channels.at(c).roll; }
    double GetRollStdDev(int) override { return 0.02; }
    bool HasPitch(int c) override { return channels.at(c).hasPitch; }
    double GetPitch(int c) override { return channels.at(c).pitch; }
    double GetPitchStdDev(int) override { return 0.01; }
    bool HasHeave(int c) override { return channels.at(c).hasHeave; }
    double GetHeave(int c) override { return channels.at(c).heave; }
    double GetHeaveStdDev(int) override { return 0.05; }
    SYSTEMTIME GetTime(int c) override { return channels.at(c).time; }
    bool IsValid(int c) override { return channels.at(c).valid; }
};

class MotionChannelTest : public ::testing::Test {
protected:
    MotionChannelTest() : output_(OrvTest::UniqueName("out"), CIpcBuffer::kWriter) {}

    bool Publish(CDrvInputVruObs& channel, SYSTEMTIME& latest) {
        // UpdateIpcBlock refuses to write unless the caller holds the lock, so it is taken here
        // around the call.
        EXPECT_TRUE(output_.Lock());
        const bool ok = channel.UpdateIpcBlock(output_, blockTime_, latest);
        output_.Unlock();
        return ok;
    }
    bool Publish(CDrvInputVruObs& channel) {
        SYSTEMTIME latest{};
        return Publish(channel, latest);
    }
    std::vector<VruObsRecord> Records(int number) {
        EXPECT_TRUE(output_.Lock());
        const auto& b = output_.Buffer();
        const int n = b.GetRecordCount(number - 1);
        // A negative count, as for a block that does not exist, is turned into an empty vector
        // before it can become a huge size.
        std::vector<VruObsRecord> out(static_cast<std::size_t>(std::max(n, 0)));
        if (n > 0) std::memcpy(out.data(), b.GetBlockData(number - 1), out.size() * sizeof(VruObsRecord));
        output_.Unlock();
        return out;
    }
    // The result points into the vector passed in, so that vector must outlive it; a temporary
    // would leave it dangling.
    static const VruObsRecord* ByPitchId(const std::vector<VruObsRecord>& records, std::int32_t id) {
        for (const VruObsRecord& r : records)
            if (r.pitchId == id) return &r;
        return nullptr;
    }

    CIpcBuffer output_;
    SYSTEMTIME blockTime_{2024, 3, 0, 14, 10, 20, 31, 0};
};

TEST_F(MotionChannelTest, PitchRollAndHeaveOfOneKeyShareOneRecordAndRing) {
    CObsDefList defs;
    defs.AddTail(VruDef(1, 46, "VRU", "A"));
    defs.AddTail(VruDef(2, 47, "VRU", "A"));
    defs.AddTail(VruDef(3, 48, "VRU", "A"));
    defs.AddTail(VruDef(4, 47, "VRU2"));
    defs.AddTail(VruDef(5, 11, "HDG"));  // not a motion type
    TestVruChannel channel;
    // The same settings arrive three times, and the counts below must come out as after a single
    // pass: entries and blocks are reused, not added again.
    for (int settings = 0; settings < 3; ++settings) ASSERT_TRUE(channel.OnCmdInit(defs, &output_));

    // Five definitions leave two entries: three share the key VRUA, one has VRU2, and the heading
    // is skipped.
    ASSERT_EQ(channel.Entries().size(), 2u);
    const auto* a = channel.FindEntry("VRUA");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->record.pitchId, 1);
    EXPECT_EQ(a->record.rollId, 2);
    EXPECT_EQ(a->record.heaveId, 3);
    EXPECT_TRUE(a->pitchDefinition && a->rollDefinition && a->heaveDefinition);
    const auto* b = channel.FindEntry("VRU2");
    ASSERT_NE(b, nullptr);
    // A value without a definition has the id -1 and a standard deviation of -1, which tells it
    // apart from a measured zero.
    EXPECT_EQ(b->record.pitchId, -1);
    EXPECT_EQ(b->record.rollId, 4);
    EXPECT_EQ(b->record.heaveId, -1);
    EXPECT_EQ(b->record.pitchStdDev, -1.0F);
    EXPECT_EQ(b->record.flags, 0);
    ASSERT_NE(b->ring, nullptr);
    EXPECT_EQ(b->ring->Capacity(), 500);
    EXPECT_EQ(b->ring->Window(), kWindow);

    ASSERT_TRUE(output_.Lock());
    const auto& buffer = output_.Buffer();
    // One block of current records for all entries, then one ring block for each entry.
    ASSERT_EQ(buffer.GetBlockCount(), 3);
    EXPECT_EQ(buffer.GetBlockType(0), 40);
    // Two entries of 120 bytes make 240; each ring block below has room for 500 records, 500 * 120
    // = 60000.
    EXPECT_EQ(buffer.GetBlockSize(0), 240u);
    EXPECT_EQ(buffer.GetRecordSize(0), 120u);
    for (int i : {1, 2}) {
        EXPECT_EQ(buffer.GetBlockType(i), 49);
        EXPECT_EQ(buffer.GetBlockSize(i), 60000u);
        EXPECT_EQ(buffer.GetRecordSize(i), 120u);
    }
    output_.Unlock();

    // Without a single motion definition the setup reports false, and so does a later publication,
    // as there is nothing to write.
    CObsDefList none;
    none.AddTail(VruDef(9, 11, "HDG"));
    TestVruChannel empty;
    EXPECT_FALSE(empty.OnCmdInit(none, &output_));
    SYSTEMTIME latest{};
    EXPECT_FALSE(Publish(empty, latest));
}

TEST_F(MotionChannelTest, PublishedMeansFollowTheWindow) {
    CObsDefList defs;
    defs.AddTail(VruDef(1, 46, "VRU"));
    defs.AddTail(VruDef(2, 47, "VRU"));
    defs.AddTail(VruDef(3, 48, "VRU"));
    TestVruChannel channel;
    ASSERT_TRUE(channel.OnCmdInit(defs, &output_));
    const int ringBlock = channel.FindEntry("VRU")->ringBlock.Number();

    // Samples every 0.5 s; the 2 s window reaches back over the last five.
    struct Sample {
        int ms;
        double pitch, roll, heave;
    };
    std::vector<Sample> samples;
    for (int k = 0; k < 9; ++k) samples.push_back({500 * k, 1.0 + 0.5 * k, -2.0 + 0.25 * k * k, 0.1 * (k % 3) - 0.1});

    // Holds the pitch, roll and heave means and the window that the last publication left in the
    // ring, because block 40 shows them one publication later.
    double previous[4] = {0.0, 0.0, 0.0, 0.0};  // the record starts without means
    TestVruDecoder decoder;
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const Sample& s = samples[k];
        decoder.channels = {{"VRU", true, true, true, s.pitch, s.roll, s.heave, AtMs(s.ms)}};
        ASSERT_TRUE(channel.Update(decoder));
        SYSTEMTIME latest{};
        ASSERT_TRUE(Publish(channel, latest));
        EXPECT_EQ(CompareSystemTime(latest, AtMs(s.ms)), 0);

        // Expected means over the samples no older than newest - window.
        double sp = 0.0, sr = 0.0, sh = 0.0;
        int n = 0;
        for (std::size_t j = 0; j <= k; ++j) {
            // A sample exactly as old as the window still counts. At k = 8 the newest is at 4000
            // ms, so those from 2000 ms on remain: five samples, with pitches 3 to 5 and a mean of
            // 4.
            if (samples[k].ms - samples[j].ms > kWindow * 1000.0) continue;
            sp += samples[j].pitch;
            sr += samples[j].roll;
            sh += samples[j].heave;
            ++n;
        }
        // Counts every sample held in the ring, not just those in the window, since the heave
        // factor depends on how full the ring is.
        const double held = static_cast<double>(k + 1);
        // The heave mean is scaled down as the ring fills: the factor is 1 with one sample, 1 -
        // 8/499 or about 0.984 with nine, and would reach 0 at all 500. Pitch and roll are plain
        // means.
        const double expected[4] = {sp / n, sr / n, sh / n * (1.0 - (held - 1.0) / (500.0 - 1.0)), kWindow};

        const auto block = Records(1);
        ASSERT_EQ(block.size(), 1u);
        const VruObsRecord& r = block[0];
        EXPECT_EQ(r.pitch, s.pitch);
        EXPECT_EQ(r.roll, s.roll);
        EXPECT_EQ(r.heave, s.heave);
        EXPECT_EQ(r.flags, kVruHasPitch | kVruHasRoll | kVruHasHeave);
        EXPECT_EQ(r.pitchId, 1);
        EXPECT_EQ(r.rollId, 2);
        EXPECT_EQ(r.heaveId, 3);
        EXPECT_EQ(r.pitchStdDev, 0.01F);
        // Block 40 carries the means of the previous publication.
        EXPECT_NEAR(r.meanPitch, previous[0], 1e-12) << k;
        EXPECT_NEAR(r.meanRoll, previous[1], 1e-12) << k;
        EXPECT_NEAR(r.meanHeave, previous[2], 1e-12) << k;
        EXPECT_NEAR(r.window, previous[3], 1e-12) << k;

        // Nine samples never wrap a ring of 500, so storage order is still time order and back()
        // is the newest.
        const auto ring = Records(ringBlock);
        ASSERT_EQ(ring.size(), k + 1);
        const VruObsRecord& newest = ring.back();
        EXPECT_EQ(newest.pitch, s.pitch);
        EXPECT_NEAR(newest.meanPitch, expected[0], 1e-12) << k;
        EXPECT_NEAR(newest.meanRoll, expected[1], 1e-12) << k;
        EXPECT_NEAR(newest.meanHeave, expected[2], 1e-12) << k;
        EXPECT_EQ(newest.window, expected[3]);
        // Done after both blocks are checked, so the next round compares block 40 with this
        // round's means.
        std::copy(std::begin(expected), std::end(expected), std::begin(previous));
    }

    // Republishing the unchanged record adds nothing to the ring; block 40
    // now carries the newest means.
    ASSERT_TRUE(Publish(channel));
    const auto ring = Records(ringBlock);
    EXPECT_EQ(ring.size(), samples.size());
    const auto block = Records(1);
    const VruObsRecord* r = ByPitchId(block, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(r->meanPitch, previous[0], 1e-12);
    EXPECT_NEAR(r->meanHeave, previous[2], 1e-12);
    // With the means caught up, the current record and the newest ring record agree in every byte.
    EXPECT_EQ(std::memcmp(r, &ring.back(), sizeof *r), 0);
}

TEST_F(MotionChannelTest, MissingValuesAndInvalidChannels) {
    CObsDefList defs;
    defs.AddTail(VruDef(1, 46, "VRU"));
    defs.AddTail(VruDef(2, 47, "OTHER"));
    TestVruChannel channel;
    ASSERT_TRUE(channel.OnCmdInit(defs, &output_));

    TestVruDecoder decoder;
    // The heave of 9.0 is there to be ignored: with its presence flag off it must not reach the
    // record, which gets 0 and a deviation of -1.
    VruSample noHeave{"VRU", true, true, false, 1.5, 2.5, 9.0, AtMs(1000)};
    // Neither of the other two may have an effect: "unknown" matches no entry, and OTHER has an
    // entry but is marked invalid, so its time stays empty.
    decoder.channels = {noHeave, {"unknown", true, true, true, 1, 1, 1, AtMs(1000)},
                        {"OTHER", true, true, true, 1, 1, 1, AtMs(1000), false}};
    ASSERT_TRUE(channel.Update(decoder));
    const VruObsRecord& r = channel.FindEntry("VRU")->record;
    EXPECT_EQ(r.heave, 0.0);
    EXPECT_EQ(r.heaveStdDev, -1.0F);
    EXPECT_EQ(r.flags, kVruHasPitch | kVruHasRoll);
    EXPECT_EQ(r.pitch, 1.5);
    EXPECT_EQ(r.rollStdDev, 0.02F);
    EXPECT_EQ(channel.FindEntry("OTHER")->record.time.wYear, 0);

    // No presence at all: the time stays and nothing is new.
    decoder.channels = {{"VRU", false, false, false, 0, 0, 0, AtMs(5000)}};
    // The flags are cleared even though Update reports nothing new, so readers no longer take the
    // old values as present.
    EXPECT_FALSE(channel.Update(decoder));
    EXPECT_EQ(CompareSystemTime(channel.FindEntry("VRU")->record.time, AtMs(1000)), 0);
    EXPECT_EQ(channel.FindEntry("VRU")->record.flags, 0);

    // Only the filled record is published; without the lock nothing is.
    SYSTEMTIME latest{};
    EXPECT_FALSE(channel.UpdateIpcBlock(output_, blockTime_, latest));
    ASSERT_TRUE(Publish(channel));
    const auto block = Records(1);
    // OTHER never received a time, so it is left out of the block although it has an entry.
    ASSERT_EQ(block.size(), 1u);
    EXPECT_EQ(block[0].pitchId, 1);
    decoder.channels.clear();
    EXPECT_FALSE(channel.Update(decoder));
}

// The samples of a datagram published as a batch leave the blocks as
// publishing each sample did, the means that travel in the records too:
// runs of one sample, of a few, of more than a ring holds, with repeated
// times, a time before the oldest (the ring cleared) and a run that wraps
// round the end of the ring's storage.
TEST_F(MotionChannelTest, ABatchLeavesTheBlocksAsPublishingEverySampleDoes) {
    CObsDefList defs;
    defs.AddTail(VruDef(1, 46, "VRU"));
    defs.AddTail(VruDef(2, 47, "VRU"));
    defs.AddTail(VruDef(3, 48, "VRU"));
    defs.AddTail(VruDef(4, 46, "AUX"));
    TestVruChannel each;
    TestVruChannel batched;
    // A second buffer of its own, since both channels write blocks with the same layout and the
    // two results are compared afterwards.
    CIpcBuffer batchOutput(OrvTest::UniqueName("batch"), CIpcBuffer::kWriter);
    ASSERT_TRUE(each.OnCmdInit(defs, &output_));
    ASSERT_TRUE(batched.OnCmdInit(defs, &batchOutput));

    // Start (ms after 10:00), samples and their step of each run; a step of
    // 0 repeats a time.
    struct Run {
        int startMs;
        int samples;
        int stepMs;
    };
    // For VRU, 100 ms lies before the oldest time still held, 190 ms, so its ring is cleared. It
    // then holds 5 + 490 = 495 samples, and the twenty from 5200 ms on carry it past 500, round
    // the end of the storage.
    const Run runs[] = {{0, 1, 10},    {10, 3, 10},    {40, 510, 10}, {5140, 7, 0}, {5200, 4, 10},
                        {100, 5, 10}, {200, 490, 10}, {5200, 20, 10}, {5500, 1, 10}};
    TestVruDecoder decoder;
    int sample = 0;
    for (const Run& run : runs) {
        // Changes from run to run and is the same for both buffers, so a block time that the batch
        // fails to renew is noticed.
        blockTime_.wSecond = static_cast<std::uint16_t>(sample % 60);
        // Held over the whole run, because AddToBatch collects sample by sample and WriteBatch
        // writes them all at the end. The other channel locks its own buffer for each sample.
        ASSERT_TRUE(batchOutput.Lock());
        SYSTEMTIME latestEach{}, latestBatch{};
        for (int k = 0; k < run.samples; ++k, ++sample) {
            const int ms = run.startMs + k * run.stepMs;
            const double x = 0.01 * sample;
            // AUX only in every third sample.
            decoder.channels = {{"VRU", true, true, true, x, -0.5 * x, 0.1 - x, AtMs(ms)}};
            if (sample % 3 == 0) decoder.channels.push_back({"AUX", true, false, false, 2.0 * x, 0.0, 0.0, AtMs(ms)});
            ASSERT_TRUE(each.Update(decoder));
            ASSERT_TRUE(Publish(each, latestEach));
            ASSERT_TRUE(batched.Update(decoder));
            ASSERT_TRUE(batched.AddToBatch(batchOutput));
        }
        EXPECT_TRUE(batched.WriteBatch(batchOutput, blockTime_, latestBatch));
        // Released before the comparison, which locks both buffers itself.
        batchOutput.Unlock();
        EXPECT_EQ(CompareSystemTime(latestBatch, latestEach), 0) << run.startMs;
        EXPECT_EQ(ChannelTest::BlocksDiffer(output_, batchOutput), "") << run.startMs;
    }
}

// The ring block is written a slot at a time: after every publication a
// reader refilling its ring from the block under the lock gets exactly the
// channel's ring, before and after the ring wraps and after a time that
// goes back (the ring starts again).
TEST_F(MotionChannelTest, AReaderRefillsExactlyTheChannelsRingAfterEveryIncrementalWrite) {
    CObsDefList defs;
    defs.AddTail(VruDef(1, 46, "VRU"));
    defs.AddTail(VruDef(2, 47, "VRU"));
    TestVruChannel channel;
    ASSERT_TRUE(channel.OnCmdInit(defs, &output_));
    const auto* entry = channel.FindEntry("VRU");
    ASSERT_NE(entry, nullptr);
    const int capacity = entry->ring->Capacity();

    // Every 10 ms, past two and a half rings; then back before the oldest
    // and on again past a wrap. A repeated time is refused by the ring.
    std::vector<int> times;
    // With 500 slots this makes 1250 samples up to 12490 ms, of which the ring keeps those from
    // 7500 ms on. The 507 times that follow the repeat start at 5 ms, so the first clears the ring
    // and the last seven wrap it again.
    for (int k = 0; k < 2 * capacity + capacity / 2; ++k) times.push_back(10 * k);
    times.push_back(times.back());
    for (int k = 0; k < capacity + 7; ++k) times.push_back(5 + 10 * k);

    TestVruDecoder decoder;
    CVRURingBuffer reader(&defs.FindById(1)[0], capacity);
    for (std::size_t k = 0; k < times.size(); ++k) {
        const double x = static_cast<double>(k);
        decoder.channels = {{"VRU", true, true, false, 0.001 * x, -0.002 * x, 0.0, AtMs(times[k])}};
        ASSERT_TRUE(channel.Update(decoder));
        ASSERT_TRUE(Publish(channel));

        const CVRURingBuffer& ring = *entry->ring;
        // One lock covers both the refill and the comparison of the raw block, so both see the
        // same publication.
        ASSERT_TRUE(output_.Lock());
        ASSERT_TRUE(reader.LoadFromIpc(1, output_.Buffer(), true));
        const int index = entry->ringBlock.Index();
        const auto& b = output_.Buffer();
        ASSERT_EQ(b.GetRecordCount(index), ring.Count()) << k;
        // Compares slot by slot in storage order, which after a wrap is not time order; a record
        // written to the wrong slot would fail here.
        EXPECT_EQ(std::memcmp(b.GetBlockData(index), ring.StorageData(), ring.StorageBytes()), 0) << k;
        output_.Unlock();

        ASSERT_EQ(reader.Count(), ring.Count()) << k;
        const auto mine = ring.GetAll();
        const auto theirs = reader.GetAll();
        // The sizes must match before the bytes are compared, since the length is taken from one
        // side only.
        ASSERT_EQ(theirs.size(), mine.size());
        EXPECT_EQ(std::memcmp(theirs.data(), mine.data(), mine.size() * sizeof(VruObsRecord)), 0) << k;
        EXPECT_EQ(reader.OldestTime(), ring.OldestTime()) << k;
        EXPECT_EQ(reader.NewestTime(), ring.NewestTime()) << k;
        // The last stretch has 507 samples, so a full ring at the end shows that it wrapped once
        // more after starting again.
        if (k == times.size() - 1) {
            EXPECT_EQ(ring.Count(), capacity);
        }
    }
}

}  // namespace
