/*
 * Tests how CDrvInputNavObs turns the channels of a navigation decoder into records in shared
 * memory. OnCmdInit makes one entry per key, all sharing a block of type 11, and gives some
 * entries a ring block of type 86 with their history. Update matches decoder channels to entries
 * by name or key, and UpdateIpcBlock writes the filled entries and appends new values to the
 * rings, provided the lock is held. AddToBatch and WriteBatch do the same for several samples
 * under one lock. The last tests cover ResolveDecoderTime, which moves a decoder's time to the day
 * near a reference time.
 */
#include "driver/channels/NavigationChannel.h"

#include "driver/ipc/IpcBuffer.h"
#include "foundation/time/OrvTimeConversions.h"
#include "tests/driver/channels/ChannelTestSupport.h"
#include "legacy_geodesy_base/datum/DatumTrafo.h"
#include "project/common/FixedText.h"
#include "project/definitions/ObsDefList.h"
#include "tests/platform/CrossProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

using Orv::Channels::CompareSystemTime;
using Orv::Project::SetFieldText;

namespace {

// The key of an entry is slot1 followed by slot2, so "HDG" and "A" are found as "HDGA". The flag
// goes into toNodeId, where it decides whether a bearing gets a ring; -1 stands for not set.
sObsDef NavDef(std::int32_t id, std::int32_t type, const std::string& slot1, const std::string& slot2 = "",
               std::int32_t flag = -1) {
    sObsDef d{};
    d.id = id;
    d.type = type;
    d.toNodeId = flag;
    SetFieldText(d.slotId1, slot1);
    SetFieldText(d.slotId2, slot2);
    return d;
}

// Gives a time on 14 March 2024, the day of TestNavChannel's `now`, so resolving it to the nearest
// day leaves it unchanged and tests can compare it exactly.
SYSTEMTIME At(int hour, int minute, int second, int ms = 0) {
    return SYSTEMTIME{2024, 3, 0, 14, static_cast<std::uint16_t>(hour), static_cast<std::uint16_t>(minute),
                      static_cast<std::uint16_t>(second), static_cast<std::uint16_t>(ms)};
}

// Decoder times are placed near a fixed "now".
class TestNavChannel : public CDrvInputNavObs {
public:
    CORVTime now{2024, 3, 14, 12, 0, 0.0};

protected:
    // Replaces the reference time, so results do not depend on the clock of the machine or on the
    // day the tests run.
    CORVTime ReferenceNow() const override { return now; }
};

// The tests fill this by position in braces, as in {"DEPTH", 12.5, 0.2, time}, so the order of the
// fields must stay. What is left out keeps its default: valid and without angle correction.
struct NavChannelValue {
    std::string name;
    double value = 0.0;
    double stdDev = 0.1;
    SYSTEMTIME time{};
    bool valid = true;
    bool angleCorrection = false;
};

// Channels by name, or by key when `keyLookup`.
class TestNavDecoder : public INavObsDecoder {
public:
    std::vector<NavChannelValue> channels;
    bool keyLookup = false;
    bool fixedNames = false;  // the names also as fixed texts

    int GetCount() override { return static_cast<int>(channels.size()); }
    // With key lookup on, the name is useless on purpose: a channel that still matched by name
    // would find no entry and the test would fail.
    std::string GetName(int c) override { return keyLookup ? "not a key" : channels.at(c).name; }
    // Returns a pointer that stays valid for the whole run and is the same for equal names, since
    // the nodes of a std::set do not move when others are inserted. A null return means that there
    // is no fixed text and the name has to come from GetName.
    const char* GetFixedName(int c) override {
        if (!fixedNames || keyLookup) return nullptr;
        static std::set<std::string> texts;  // one text a name, for the whole run
        return texts.insert(channels.at(c).name).first->c_str();
    }
    double GetValue(int c) override { return channels.at(c).value; }
    double GetStdDev(int c) override { return channels.at(c).stdDev; }
    SYSTEMTIME GetTime(int c) override { return channels.at(c).time; }
    bool IsValid(int c) override { return channels.at(c).valid; }
    bool HasAngleCorrection(int c) override { return channels.at(c).angleCorrection; }
    // Subtracts the angle, so a value of 90.0 with a convergence of 1.25 becomes 88.75 and both
    // the sign and the unit of the angle passed in are checked.
    double ApplyAngleCorrection(int c, double angle) override { return channels.at(c).value - angle; }
    bool SupportsKeyLookup() override { return keyLookup; }
    // Leaves `channel` untouched when the key is missing; of duplicate keys the first wins.
    bool FindIndex(const std::string& key, int& channel) override {
        for (std::size_t i = 0; i < channels.size(); ++i)
            if (channels[i].name == key) {
                channel = static_cast<int>(i);
                return true;
            }
        return false;
    }
};

// Stands in for a datum transformation with a convergence fixed in degrees, converted when the
// caller asks for radians. It remembers the system it was asked for; the start value -1 tells
// never asked from asked for system 0. The member is mutable because the query is const.
class FixedConvergence : public IDatumTrafo {
public:
    double convergence = 0.0;
    mutable std::int32_t askedSystem = -1;
    bool IsSetUp() const override { return true; }
    double GetGridConvergence(std::int32_t system, bool radians) const override {
        askedSystem = system;
        return radians ? convergence * 3.14159265358979323846 / 180.0 : convergence;
    }
    int ConvertGridToGeographic(DatumTrafoPoint&, int) override { return kGeodesyFailure; }
    int UpdateGridConvergence(const DatumTrafoPoint&, std::int32_t) override { return 0; }
};

class NavigationChannelTest : public ::testing::Test {
protected:
    NavigationChannelTest() : output_(OrvTest::UniqueName("out"), CIpcBuffer::kWriter) {}

    struct BlockInfo {
        std::int32_t type;
        std::uint64_t bytes;
        std::uint64_t recordSize;
    };
    // Copies the layout under the lock, so the tests can compare it afterwards without holding the
    // buffer.
    std::vector<BlockInfo> Blocks() {
        EXPECT_TRUE(output_.Lock());
        std::vector<BlockInfo> out;
        const auto& b = output_.Buffer();
        for (int i = 0; i < b.GetBlockCount(); ++i)
            out.push_back({b.GetBlockType(i), b.GetBlockSize(i), b.GetRecordSize(i)});
        output_.Unlock();
        return out;
    }
    // `latest` goes in and out: the channel raises it to the newest time it wrote and leaves it
    // alone when nothing is written.
    bool Publish(CDrvInputNavObs& channel, SYSTEMTIME& latest) {
        EXPECT_TRUE(output_.Lock());
        const bool ok = channel.UpdateIpcBlock(output_, blockTime_, latest);
        output_.Unlock();
        return ok;
    }
    bool Publish(CDrvInputNavObs& channel) {
        SYSTEMTIME latest{};
        return Publish(channel, latest);
    }
    // The records block `number` counts.
    std::vector<NavObsRecord> Records(int number) {
        EXPECT_TRUE(output_.Lock());
        const auto& b = output_.Buffer();
        const int n = b.GetRecordCount(number - 1);
        // A negative count is treated as no records, because converted to an unsigned size it
        // would ask for a huge vector. The records come in storage order, which in a ring is the
        // order of time only until it wraps.
        std::vector<NavObsRecord> out(static_cast<std::size_t>(std::max(n, 0)));
        if (n > 0) std::memcpy(out.data(), b.GetBlockData(number - 1), out.size() * sizeof(NavObsRecord));
        output_.Unlock();
        return out;
    }
    // The result points into the vector passed in, so it must not outlive it. A temporary such as
    // Records(1) lasts only to the end of the full expression. Null means that no record has the
    // id.
    static const NavObsRecord* ById(const std::vector<NavObsRecord>& records, std::int32_t id) {
        for (const NavObsRecord& r : records)
            if (r.obsId == id) return &r;
        return nullptr;
    }

    CIpcBuffer output_;
    SYSTEMTIME blockTime_{2024, 3, 0, 14, 10, 20, 31, 0};
};

TEST_F(NavigationChannelTest, WithoutNavigationDefinitionsNothingIsRegistered) {
    CObsDefList defs;
    // Neither type 46 nor type 30 is a navigation type, so the list is not empty but yields no
    // entry, and a publication without a registered block returns false.
    defs.AddTail(NavDef(1, 46, "VRU"));
    defs.AddTail(NavDef(2, 30, "POS"));
    TestNavChannel channel;
    EXPECT_FALSE(channel.OnCmdInit(defs, &output_));
    EXPECT_TRUE(Blocks().empty());
    SYSTEMTIME latest{};
    EXPECT_FALSE(Publish(channel, latest));
}

TEST_F(NavigationChannelTest, RegistrationMakesOneRecordPerKeyAndRingsByTypeAndFlag) {
    CObsDefList defs;
    defs.AddTail(NavDef(1, 1, "DEPTH"));            // always a ring
    defs.AddTail(NavDef(2, 11, "HDG", "A", 1));     // bearing with flag 1: none
    defs.AddTail(NavDef(3, 11, "HDG", "B", 0));     // bearing with flag 0: a ring
    defs.AddTail(NavDef(4, 11, "HDG", "C", -1));    // flag not set counts as 0
    defs.AddTail(NavDef(5, 1, "DEPTH"));            // same key: ignored
    defs.AddTail(NavDef(6, 2, "RANGE"));            // never a ring
    defs.AddTail(NavDef(7, 47, "VRU"));             // not a navigation type
    TestNavChannel channel;
    for (int settings = 0; settings < 3; ++settings) ASSERT_TRUE(channel.OnCmdInit(defs, &output_));

    // Seven definitions leave five entries: the second DEPTH repeats a key and type 47 is passed
    // over. The first definition of a key wins, so DEPTH keeps id 1 and not 5.
    ASSERT_EQ(channel.Entries().size(), 5u);
    const auto* depth = channel.FindEntry("DEPTH");
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->record.obsId, 1);
    EXPECT_EQ(depth->definition.id, 1);
    // A standard deviation of -1 and a year of 0 mark an entry that no decoder has filled yet.
    // Such entries are left out of the published block.
    EXPECT_EQ(depth->record.stdDev, -1.0F);
    EXPECT_EQ(depth->record.time.wYear, 0);
    EXPECT_NE(depth->ring, nullptr);
    EXPECT_EQ(channel.FindEntry("HDGA")->ring, nullptr);
    EXPECT_NE(channel.FindEntry("HDGB")->ring, nullptr);
    EXPECT_NE(channel.FindEntry("HDGC")->ring, nullptr);
    EXPECT_EQ(channel.FindEntry("RANGE")->ring, nullptr);
    // Insertion order.
    EXPECT_EQ(channel.Entries()[0]->key, "DEPTH");
    EXPECT_EQ(channel.Entries()[4]->key, "RANGE");

    // Three registrations, still one block 11 and three rings.
    const auto blocks = Blocks();
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[0].type, 11);
    // The shared block has room for all five entries, 280 bytes, even though fewer may be written.
    // Each ring takes 28000 bytes, which is 500 records of 56 bytes, and belongs to DEPTH, HDGB or
    // HDGC.
    EXPECT_EQ(blocks[0].bytes, 56u * 5u);
    EXPECT_EQ(blocks[0].recordSize, 56u);
    for (std::size_t i = 1; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].type, 86);
        EXPECT_EQ(blocks[i].bytes, 28000u);
        EXPECT_EQ(blocks[i].recordSize, 56u);
    }
    EXPECT_EQ(channel.BlockNumber(), 1);
    EXPECT_FALSE(channel.OnCmdInit(defs, nullptr));
}

TEST_F(NavigationChannelTest, ValuesReachBlockElevenAndTheirRings) {
    CObsDefList defs;
    defs.AddTail(NavDef(10, 11, "HDG", "", 0));
    defs.AddTail(NavDef(11, 2, "RANGE"));
    defs.AddTail(NavDef(12, 1, "DEPTH"));
    TestNavChannel channel;
    ASSERT_TRUE(channel.OnCmdInit(defs, &output_));

    TestNavDecoder decoder;
    // The channels come in another order than the definitions and include a name nobody
    // registered, so matching must go by name and skip what it does not find.
    decoder.channels = {{"DEPTH", 12.5, 0.2, At(10, 0, 1)}, {"HDG", 181.0, 0.5, At(10, 0, 2)},
                        {"unknown", 1.0, 0.1, At(10, 0, 3)}};
    ASSERT_TRUE(channel.Update(decoder));
    // Starts earlier than the samples, so the publication has to raise it. It ends at 10:00:02,
    // the time of HDG; the 10:00:03 of the unregistered channel must not count.
    SYSTEMTIME latest = At(9, 0, 0);
    ASSERT_TRUE(Publish(channel, latest));
    EXPECT_EQ(CompareSystemTime(latest, At(10, 0, 2)), 0);

    // RANGE was never filled: two records written.
    auto records = Records(1);
    ASSERT_EQ(records.size(), 2u);
    // Looked up by id rather than by position, because entries that were never filled leave no gap
    // and a record's place in the block is not fixed by its entry.
    const NavObsRecord* depth = ById(records, 12);
    const NavObsRecord* hdg = ById(records, 10);
    ASSERT_NE(depth, nullptr);
    ASSERT_NE(hdg, nullptr);
    EXPECT_EQ(ById(records, 11), nullptr);
    EXPECT_EQ(depth->value, 12.5);
    EXPECT_EQ(depth->stdDev, 0.2F);
    EXPECT_EQ(CompareSystemTime(depth->time, At(10, 0, 1)), 0);
    EXPECT_EQ(hdg->value, 181.0);
    EXPECT_EQ(hdg->secondId, 0);

    const int hdgRing = channel.FindEntry("HDG")->ringBlock.Number();
    const int depthRing = channel.FindEntry("DEPTH")->ringBlock.Number();
    ASSERT_GT(hdgRing, 0);
    ASSERT_GT(depthRing, 0);
    ASSERT_EQ(Records(hdgRing).size(), 1u);
    EXPECT_EQ(Records(hdgRing)[0].obsId, 10);

    // An unchanged record is written again but not added to the ring.
    ASSERT_TRUE(Publish(channel));
    EXPECT_EQ(Records(1).size(), 2u);
    EXPECT_EQ(Records(depthRing).size(), 1u);

    // A newer value adds a ring entry.
    decoder.channels[0].value = 13.0;
    decoder.channels[0].time = At(10, 0, 5);
    ASSERT_TRUE(channel.Update(decoder));
    ASSERT_TRUE(Publish(channel));
    const auto ring = Records(depthRing);
    ASSERT_EQ(ring.size(), 2u);
    EXPECT_EQ(ring[0].value, 12.5);
    EXPECT_EQ(ring[1].value, 13.0);
    EXPECT_EQ(ById(Records(1), 12)->value, 13.0);

    EXPECT_TRUE(output_.Lock());
    SYSTEMTIME stamp{};
    // The ring block carries the time handed to the publication and not the time of its newest
    // sample. GetBlockTime takes the number from 1, as ringBlock.Number gives it.
    output_.GetBlockTime(depthRing, stamp);
    output_.Unlock();
    EXPECT_EQ(CompareSystemTime(stamp, blockTime_), 0);
}

TEST_F(NavigationChannelTest, APublishedRingBlockRefillsAReadersRing) {
    CObsDefList defs;
    defs.AddTail(NavDef(21, 1, "DEPTH"));
    TestNavChannel channel;
    ASSERT_TRUE(channel.OnCmdInit(defs, &output_));
    TestNavDecoder decoder;
    for (int k = 0; k < 3; ++k) {
        decoder.channels = {{"DEPTH", 10.0 + k, 0.1, At(10, 0, k)}};
        ASSERT_TRUE(channel.Update(decoder));
        // One publication per sample puts all three values into the ring; block 11 keeps just the
        // last one.
        ASSERT_TRUE(Publish(channel));
    }
    // A separate ring with the same capacity of 500 plays the reader. Loading needs the lock, and
    // afterwards it must hold the three samples with 12.0 as the newest.
    CNavRingBuffer reader(&defs.FindById(21)[0], 500);
    ASSERT_TRUE(output_.Lock());
    EXPECT_TRUE(reader.LoadFromIpc(21, output_.Buffer(), true));
    output_.Unlock();
    ASSERT_EQ(reader.Count(), 3);
    NavObsRecord newest{};
    ASSERT_TRUE(reader.GetNewest(newest));
    EXPECT_EQ(newest.value, 12.0);
}

// The samples of a datagram published as a batch leave the blocks as
// publishing each sample did: runs of one sample, of a few, of more than a
// ring holds, with repeated times, a channel whose time goes invalid, a time
// before the oldest (the ring cleared) and a run that wraps round the end
// of the ring's storage.
TEST_F(NavigationChannelTest, ABatchLeavesTheBlocksAsPublishingEverySampleDoes) {
    CObsDefList defs;
    defs.AddTail(NavDef(10, 11, "HDG", "", 0));
    defs.AddTail(NavDef(11, 2, "RANGE"));
    defs.AddTail(NavDef(12, 1, "DEPTH"));
    // Two channels see the same samples: one publishes after each of them, the other collects a
    // run and writes it once. They use separate buffers so that the blocks can be compared after
    // each run.
    TestNavChannel each;
    TestNavChannel batched;
    CIpcBuffer batchOutput(OrvTest::UniqueName("batch"), CIpcBuffer::kWriter);
    ASSERT_TRUE(each.OnCmdInit(defs, &output_));
    ASSERT_TRUE(batched.OnCmdInit(defs, &batchOutput));

    // Start (ms after 10:00), samples and their step of each run; a step of
    // 0 repeats a time.
    struct Run {
        int startMs;
        int samples;
        int stepMs;
        bool rangeInvalidAtEnd;
    };
    // The third run alone exceeds the 500 records of a ring. The run starting at 100 ms lies
    // before what the ring then holds and clears it. The next brings it to 5 + 490 = 495 samples,
    // so the 20 after that pass the end of the storage and wrap.
    const Run runs[] = {{0, 1, 10, false},   {10, 3, 10, false},  {40, 510, 10, false},
                        {5140, 7, 0, true},   {5200, 4, 10, false}, {100, 5, 10, false},
                        {200, 490, 10, false}, {5200, 20, 10, false}, {5500, 1, 10, false}};
    TestNavDecoder decoder;
    int sample = 0;
    for (const Run& run : runs) {
        // Gives the runs differing block times, for example second 0, then 1, then 4, so a stamp
        // left over from an earlier run would show in the comparison.
        blockTime_.wSecond = static_cast<std::uint16_t>(sample % 60);
        // The batch buffer stays locked for the whole run, because AddToBatch already needs the
        // lock. The other channel locks its own buffer anew for each sample inside Publish.
        ASSERT_TRUE(batchOutput.Lock());
        SYSTEMTIME latestEach{}, latestBatch{};
        for (int k = 0; k < run.samples; ++k, ++sample) {
            const int ms = run.startMs + k * run.stepMs;
            // Splits the offset into clock fields: 5140 ms becomes second 5 and 140 ms.
            const SYSTEMTIME t = At(10, ms / 60000, ms / 1000 % 60, ms % 1000);
            const double x = 0.25 * sample;
            // The last RANGE sample of the run has an all-zero time. The batch must treat an entry
            // that held a valid time before just as single publications do.
            const bool rangeInvalid = run.rangeInvalidAtEnd && k == run.samples - 1;
            decoder.channels = {{"HDG", std::fmod(x, 360.0), 0.5, t},
                                {"RANGE", 100.0 - x, 0.2, rangeInvalid ? SYSTEMTIME{} : t},
                                {"DEPTH", 20.0 + x, 0.1, t}};
            ASSERT_TRUE(each.Update(decoder));
            ASSERT_TRUE(Publish(each, latestEach));
            ASSERT_TRUE(batched.Update(decoder));
            ASSERT_TRUE(batched.AddToBatch(batchOutput));
            EXPECT_TRUE(batched.BatchOpen());
        }
        // Writing closes the batch and reports the newest time, which must equal what the single
        // publications arrived at over the same run.
        EXPECT_TRUE(batched.WriteBatch(batchOutput, blockTime_, latestBatch));
        EXPECT_FALSE(batched.BatchOpen());
        batchOutput.Unlock();
        EXPECT_EQ(CompareSystemTime(latestBatch, latestEach), 0) << run.startMs;
        EXPECT_EQ(ChannelTest::BlocksDiffer(output_, batchOutput), "") << run.startMs;
    }

    // Without the lock a batch touches nothing, and without a batch nothing is written.
    const int held = batched.FindEntry("DEPTH")->ring->Count();
    decoder.channels = {{"DEPTH", 1.0, 0.1, At(11, 0, 0)}};
    ASSERT_TRUE(batched.Update(decoder));
    EXPECT_FALSE(batched.AddToBatch(batchOutput));
    EXPECT_EQ(batched.FindEntry("DEPTH")->ring->Count(), held);
    ASSERT_TRUE(batchOutput.Lock());
    SYSTEMTIME latest{};
    // The lock is held now and a decoded value is waiting, but no batch was opened, so WriteBatch
    // has nothing to write and returns false.
    EXPECT_FALSE(batched.WriteBatch(batchOutput, blockTime_, latest));
    batchOutput.Unlock();
}

TEST_F(NavigationChannelTest, KeyLookupInvalidChannelsAndAngleCorrection) {
    CObsDefList defs;
    defs.AddTail(NavDef(1, 13, "GRID", "X"));
    defs.AddTail(NavDef(2, 1, "DEPTH"));
    TestNavChannel channel;
    ASSERT_TRUE(channel.OnCmdInit(defs, &output_));

    TestNavDecoder decoder;
    decoder.keyLookup = true;
    // GRIDX is valid and asks for the angle correction; DEPTH has a usable time but is flagged
    // invalid. One valid channel is enough for Update to return true.
    decoder.channels = {{"GRIDX", 90.0, 0.1, At(10, 0, 1), true, true}, {"DEPTH", 3.0, 0.1, At(10, 0, 1), false}};
    FixedConvergence trafo;
    trafo.convergence = 1.25;
    ASSERT_TRUE(channel.Update(decoder, &trafo));
    // The entry's definition leaves the system at 0, and that is what the transformation was asked
    // for; the start value -1 would mean no question at all.
    EXPECT_EQ(trafo.askedSystem, 0);
    EXPECT_DOUBLE_EQ(channel.FindEntry("GRIDX")->record.value, 90.0 - 1.25);
    EXPECT_EQ(channel.FindEntry("DEPTH")->record.time.wYear, 0);  // invalid channel skipped

    // Without a transformation the value stays as decoded.
    ASSERT_TRUE(channel.Update(decoder));
    EXPECT_EQ(channel.FindEntry("GRIDX")->record.value, 90.0);

    // No valid channel at all, or no channel: nothing new.
    decoder.channels[0].valid = false;
    EXPECT_FALSE(channel.Update(decoder));
    decoder.channels.clear();
    EXPECT_FALSE(channel.Update(decoder));
}

// Names are remembered by channel index between decoders: decoders whose
// names move, whose count shrinks or grows, and a key registered after a
// name was first missed must still reach the entry their name is.
// With names built every time and with fixed texts of them alike.
TEST_F(NavigationChannelTest, ChannelsFollowTheirNamesAcrossDecoders) {
    for (const bool fixedNames : {false, true}) {
        SCOPED_TRACE(fixedNames ? "fixed names" : "names");
        CObsDefList defs;
        defs.AddTail(NavDef(1, 2, "RANGE"));
        defs.AddTail(NavDef(2, 1, "DEPTH"));
        TestNavChannel channel;
        ASSERT_TRUE(channel.OnCmdInit(defs, &output_));
        struct Step {
            std::vector<std::string> names;  // channel i carries the value i + 1
            double range;                    // the values expected after the update (0: never filled)
            double depth;
            // RANGE and DEPTH swap places in the second step, so an index remembered from the
            // first would mix up their values. In the third step RANGE is absent and keeps its
            // 2.0, and LATER is missed. The last step has a single channel, and DEPTH keeps its
            // 3.0.
            double later;  // of "LATER", registered after the third step
        } steps[] = {
            {{"RANGE", "DEPTH"}, 1.0, 2.0, 0.0},
            {{"DEPTH", "RANGE"}, 2.0, 1.0, 0.0},
            {{"LATER", "", "DEPTH"}, 2.0, 3.0, 0.0},
            {{"LATER", "", "DEPTH"}, 2.0, 3.0, 1.0},
            {{"RANGE"}, 1.0, 3.0, 1.0},
        };
        int step = 0;
        for (const Step& s : steps) {
            if (step == 3) {
                CObsDefList more;
                more.AddTail(NavDef(3, 2, "LATER"));
                // The second registration lists LATER alone. It must add to the existing entries,
                // and the earlier miss at channel 0 must not be remembered beyond it.
                channel.OnCmdInit(more, &output_);
            }
            // A new decoder object in each step, so whatever the channel remembers has to hold
            // across decoders and not just across calls with one of them.
            TestNavDecoder decoder;
            decoder.fixedNames = fixedNames;
            for (std::size_t i = 0; i < s.names.size(); ++i)
                decoder.channels.push_back({s.names[i], static_cast<double>(i + 1), 0.1, At(10, 0, step + 1)});
            channel.Update(decoder);
            EXPECT_EQ(channel.FindEntry("RANGE")->record.value, s.range) << "step " << step;
            EXPECT_EQ(channel.FindEntry("DEPTH")->record.value, s.depth) << "step " << step;
            const auto* later = channel.FindEntry("LATER");
            // Before its registration LATER has no entry, which counts as 0.0 here, the same as
            // never filled.
            EXPECT_EQ(later ? later->record.value : 0.0, s.later) << "step " << step;
            ++step;
        }
    }
}

TEST_F(NavigationChannelTest, FlagValuesAreClampedToZeroAndOne) {
    CObsDefList defs;
    defs.AddTail(NavDef(1, 85, "FLAG"));
    defs.AddTail(NavDef(2, 2, "RANGE"));
    TestNavChannel channel;
    ASSERT_TRUE(channel.OnCmdInit(defs, &output_));
    struct Case {
        double in;
        double flag;
    } cases[] = {{1.7, 1.0}, {-0.3, 0.0}, {0.4, 0.4}, {1.0, 1.0}, {0.0, 0.0}};
    for (const Case& c : cases) {
        TestNavDecoder decoder;
        // RANGE gets the same input as FLAG, which shows that the limits depend on the type: 1.7
        // becomes 1.0 for FLAG but stays 1.7 for RANGE. The time is equal in all cases, so the new
        // value replaces the old without a newer time.
        decoder.channels = {{"FLAG", c.in, 0.1, At(10, 0, 1)}, {"RANGE", c.in, 0.1, At(10, 0, 1)}};
        ASSERT_TRUE(channel.Update(decoder));
        EXPECT_EQ(channel.FindEntry("FLAG")->record.value, c.flag) << c.in;
        EXPECT_EQ(channel.FindEntry("RANGE")->record.value, c.in) << "only type 85 is clamped";
    }
}

TEST_F(NavigationChannelTest, PublicationNeedsTheExclusiveLock) {
    CObsDefList defs;
    defs.AddTail(NavDef(1, 1, "DEPTH"));
    TestNavChannel channel;
    ASSERT_TRUE(channel.OnCmdInit(defs, &output_));
    TestNavDecoder decoder;
    decoder.channels = {{"DEPTH", 1.0, 0.1, At(10, 0, 1)}};
    ASSERT_TRUE(channel.Update(decoder));
    // Calls UpdateIpcBlock without the lock. Besides returning false it must leave `latest` at
    // 09:00, since a raised time would claim a publication that never took place.
    SYSTEMTIME latest = At(9, 0, 0);
    EXPECT_FALSE(channel.UpdateIpcBlock(output_, blockTime_, latest));
    EXPECT_EQ(CompareSystemTime(latest, At(9, 0, 0)), 0);
    EXPECT_TRUE(Records(1).empty());
}

TEST(ResolveDecoderTimeTest, DecoderTimesMoveToTheDayNearNow) {
    // Half a minute past midnight, where the choice of day matters most. 23:59:59 on the same day
    // would lie almost 24 hours ahead, while on the day before it is only 31 seconds back, so the
    // 14th is chosen. 00:00:10 is 20 seconds back and stays on the 15th.
    const CORVTime justAfterMidnight(2024, 3, 15, 0, 0, 30.0);
    struct Case {
        SYSTEMTIME decoder;
        SYSTEMTIME expected;
    } cases[] = {
        // A time of day without a date near midnight: the day before.
        {{0, 0, 0, 0, 23, 59, 59, 0}, {2024, 3, 0, 14, 23, 59, 59, 0}},
        {{0, 0, 0, 0, 0, 0, 10, 0}, {2024, 3, 0, 15, 0, 0, 10, 0}},
        // A full date a day off moves by that day.
        {{2024, 3, 0, 16, 0, 0, 5, 0}, {2024, 3, 0, 15, 0, 0, 5, 0}},
        {{2024, 3, 0, 14, 23, 0, 0, 0}, {2024, 3, 0, 14, 23, 0, 0, 0}},
        // No time at all stays no time.
        {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const SYSTEMTIME got = Orv::Channels::ResolveDecoderTime(c.decoder, justAfterMidnight);
        // Compared field by field, leaving out the day of the week, for which the table just
        // carries 0.
        EXPECT_EQ(got.wYear, c.expected.wYear);
        EXPECT_EQ(got.wMonth, c.expected.wMonth);
        EXPECT_EQ(got.wDay, c.expected.wDay) << c.decoder.wHour << ":" << c.decoder.wSecond;
        EXPECT_EQ(got.wHour, c.expected.wHour);
        EXPECT_EQ(got.wSecond, c.expected.wSecond);
    }
}

// Each thread keeps its last answer: a question that shares one argument
// with the one before, or both but a byte of the decoder time (its day of
// the week), still gets its own answer, the one the conversion gives.
TEST(ResolveDecoderTimeTest, EachPairOfArgumentsGetsItsOwnAnswer) {
    // The first two differ by a millisecond and the third by one day, so a comparison that rounds
    // or looks only at the time of day would return a remembered answer wrongly. The last is a
    // default-constructed time.
    const CORVTime nows[] = {CORVTime(2024, 3, 15, 0, 0, 30.0), CORVTime(2024, 3, 15, 0, 0, 30.001),
                             CORVTime(2024, 3, 16, 0, 0, 30.0), CORVTime(2024, 3, 15, 12, 0, 0.0), CORVTime()};
    // The third and fourth differ in nothing but the day of the week, the third and fifth only by
    // a millisecond. The last, all zero, is the case of no time.
    const SYSTEMTIME decoderTimes[] = {{0, 0, 0, 0, 23, 59, 59, 0}, {0, 0, 0, 0, 0, 0, 10, 0},
                                       {2024, 3, 0, 16, 0, 0, 5, 0}, {2024, 3, 5, 16, 0, 0, 5, 0},
                                       {2024, 3, 0, 16, 0, 0, 5, 1}, {0, 0, 0, 0, 0, 0, 0, 0}};
    // Works out the answer afresh from the conversions, as the reference for the remembered ones.
    // A decoder time that gives no valid date yields an all-zero SYSTEMTIME before any day is
    // resolved.
    const auto uncached = [](const SYSTEMTIME& decoder, const CORVTime& now) {
        CORVTime t(SystemTimeToMjdTime(decoder));
        if (!t.IsValid()) return SYSTEMTIME{};
        t.ResolveDayNear(now);
        return CORVTimeToSystemTime(t);
    };
    // Every pair after every other, each pair asked twice in a row.
    for (const CORVTime& now : nows)
        for (const SYSTEMTIME& decoder : decoderTimes)
            for (const CORVTime& otherNow : nows)
                for (const SYSTEMTIME& otherDecoder : decoderTimes)
                    for (const auto& [d, n] : {std::pair{decoder, now}, std::pair{otherDecoder, otherNow},
                                               std::pair{otherDecoder, otherNow}}) {
                        // Asking the second pair twice in a row covers both paths: the first
                        // question must not get the previous pair's answer, and the repeat must
                        // give the same result again.
                        const SYSTEMTIME got = Orv::Channels::ResolveDecoderTime(d, n);
                        const SYSTEMTIME expected = uncached(d, n);
                        // Compares whole structures, so the day of the week and the milliseconds
                        // count too. SYSTEMTIME consists of eight 16-bit fields without padding,
                        // which makes a comparison of bytes meaningful.
                        ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
                            << d.wYear << "-" << d.wDay << " " << d.wHour << ":" << d.wSecond << "." << d.wMilliseconds
                            << " near day " << n.GetDay() << " " << n.GetSeconds();
                    }
}

}  // namespace
