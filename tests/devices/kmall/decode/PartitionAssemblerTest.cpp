/*
 * Splits hand-built #MRZ and #MWC datagrams into partitions, feeds them to a PartitionAssembler
 * and compares what reaches its callback with the datagram before the split. Assembly ties the
 * assembler to a recording logger and a list of deliveries, so a test can read results, messages
 * and remaining collectors after its last Add. The assembler keeps state from one Add to the next,
 * so the order of the calls is part of what is tested. The last test drives a PartitionCollector
 * on its own.
 */
#include "devices/kmall/decode/PartitionAssembler.h"

#include "tests/devices/kmall/decode/KmallTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace KmallTest;
using Orv::Decode::Kongsberg::KMALL::PartitionAssembler;
using Orv::Decode::Kongsberg::KMALL::PartitionCollector;
using Orv::Decode::Kongsberg::KMALL::PartitionKey;

// The callback and the logger pointer refer into this object, so it must not be copied or moved.
// Both members are declared before the assembler so that they exist before it and outlive it.
struct Assembly {
    RecordingLogger logger;
    std::vector<std::shared_ptr<Orv::IO::CDataChunk>> delivered;
    PartitionAssembler assembler{[this](std::shared_ptr<Orv::IO::CDataChunk> d) { delivered.push_back(std::move(d)); },
                                 &logger};

    void Add(const Bytes& bytes, double seconds = 0.0) { assembler.Add(Chunk(bytes, MjdAt(60000, seconds))); }
    void AddAll(const std::vector<Bytes>& parts, const std::vector<std::size_t>& order)
    {
        // The order holds zero-based indices, one below the partition numbers: {2, 0, 1} adds
        // partition 3, then 1, then 2. An index may repeat.
        for (std::size_t i : order) Add(parts.at(i));
    }
};

// Ping and fan go into the key a partition is collected under, while the number of soundings
// changes just the size. Two calls that differ only in soundings therefore give datagrams that
// compete for one collector.
Bytes Mrz(std::uint8_t version, std::uint16_t ping, std::size_t soundings = 60, std::uint8_t fan = 0)
{
    B::Mrz mrz;
    mrz.header.version = version;
    mrz.common.pingCounter = ping;
    mrz.common.rxFanIndex = fan;
    mrz.sectors.resize(3);
    mrz.soundings = B::MakeSoundings(soundings, 2, 3);
    mrz.numExtraDetections = 2;
    mrz.seabedImage.assign(101, 7);
    return B::Build(mrz);
}

Bytes Mwc(std::uint8_t version, std::uint16_t ping)
{
    B::Mwc mwc;
    mwc.header.version = version;
    mwc.common.pingCounter = ping;
    mwc.phaseFlag = 1;
    mwc.beams = B::MakeBeams(32, 50);
    return B::Build(mwc);
}

// The whole datagram as the assembler gives it back: the partition
// information keeps the first partition's values.
Bytes Reassembled(Bytes whole, std::uint16_t count)
{
    // Offset 20 holds the number of partitions and offset 22 the number of this one. The stated
    // lengths need no patch, since the glued datagram is as long as the whole one.
    B::PatchU16(whole, 20, count);
    B::PatchU16(whole, 22, 1);
    return whole;
}

PartitionKey Key(const char* type, std::uint16_t ping, std::uint8_t fan = 0, std::uint8_t swath = 0)
{
    PartitionKey key;
    std::copy(type, type + 4, key.type.begin());
    key.pingCounter = ping;
    key.rxFanIndex = fan;
    key.swathAlongPosition = swath;
    return key;
}

TEST(KmallPartitionAssembler, MrzVersion3InTwoPartitionsIsGluedWithLengthsPatched)
{
    const Bytes whole = Mrz(3, 42);
    const auto parts = B::SplitIntoPartitions(whole, 2);
    ASSERT_EQ(B::PartitionHeaderSize(whole), 36u);

    Assembly a;
    a.Add(parts[0], 1.0);
    EXPECT_TRUE(a.delivered.empty());
    a.Add(parts[1], 2.0);
    ASSERT_EQ(a.delivered.size(), 1u);
    const Bytes result(a.delivered[0]->bytes.begin(), a.delivered[0]->bytes.end());

    // The first partition minus its last 4 bytes, then the second minus its 36-byte header.
    ASSERT_EQ(result.size(), parts[0].size() - 4 + parts[1].size() - 36);
    EXPECT_TRUE(std::equal(parts[0].begin() + 4, parts[0].end() - 4, result.begin() + 4));
    // The second partition's content starts where the first one's trailing length stood, so that
    // length must be overwritten, not left in the middle.
    EXPECT_TRUE(std::equal(parts[1].begin() + 36, parts[1].end() - 4, result.begin() + (parts[0].size() - 4)));
    EXPECT_EQ(B::ReadU32(result, 0), result.size());
    EXPECT_EQ(B::ReadU32(result, result.size() - 4), result.size());
    EXPECT_EQ(B::ReadU16(result, 20), 2u);
    EXPECT_EQ(B::ReadU16(result, 22), 1u);
    EXPECT_EQ(result, Reassembled(whole, 2));
    EXPECT_EQ(a.delivered[0]->time, MjdAt(60000, 2.0));  // the time of the last partition
}

struct Split {
    const char* name;
    Bytes whole;
    std::size_t count;
    std::vector<std::size_t> order;
};

TEST(KmallPartitionAssembler, PartitionedDatagramsOfEveryVersionComeBackWhole)
{
    // #MRZ below version 3 and #MWC below version 2 are listed in order only: their later
    // partitions are credited to the last partition of their type, so partition 1 has to come
    // first. The newer versions may arrive shuffled.
    const std::vector<Split> splits = {
        {"#MRZ v2 in order 1-2-3", Mrz(2, 5), 3, {0, 1, 2}},
        {"#MRZ v3 in three, any order", Mrz(3, 5), 3, {2, 0, 1}},
        {"#MRZ v1 in four", Mrz(1, 5), 4, {0, 1, 2, 3}},
        {"#MWC v2 in four, reversed", Mwc(2, 9), 4, {3, 2, 1, 0}},
        {"#MWC v1 in four", Mwc(1, 9), 4, {0, 1, 2, 3}},
        {"#MWC v0 in two", Mwc(0, 9), 2, {0, 1}},
    };
    for (const Split& s : splits) {
        SCOPED_TRACE(s.name);
        Assembly a;
        a.AddAll(B::SplitIntoPartitions(s.whole, s.count), s.order);
        ASSERT_EQ(a.delivered.size(), 1u);
        EXPECT_EQ(a.delivered[0]->bytes, Reassembled(s.whole, static_cast<std::uint16_t>(s.count)));
        EXPECT_EQ(a.logger.entries.size(), 0u);
    }
}

TEST(KmallPartitionAssembler, PartitionsCutToAMaximumSizeComeBackWhole)
{
    for (const Bytes& whole : {Mrz(3, 8, 300), Mwc(1, 8)}) {
        const auto parts = B::SplitBySize(whole, 1500);
        ASSERT_GT(parts.size(), 2u);
        Assembly a;
        for (const Bytes& part : parts) {
            EXPECT_LE(part.size(), 1500u);
            EXPECT_EQ(B::ReadU32(part, 0), part.size());
            EXPECT_EQ(B::ReadU32(part, part.size() - 4), part.size());
            a.Add(part);
        }
        ASSERT_EQ(a.delivered.size(), 1u);
        EXPECT_EQ(a.delivered[0]->bytes, Reassembled(whole, static_cast<std::uint16_t>(parts.size())));
    }
}

TEST(KmallPartitionAssembler, OldVersionPartitionThreeBeforeOneNeverCompletes)
{
    Assembly a;
    a.Add(Mrz(2, 9));  // an earlier ping, delivered
    ASSERT_EQ(a.delivered.size(), 1u);

    const auto parts = B::SplitIntoPartitions(Mrz(2, 10), 3);
    // Ping 9 was sent whole, but its collector is still the latest of its type, so partition 3 is
    // taken for one of ping 9. The count there stays at 1, and ping 10 ends with partitions 1 and
    // 2 of 3.
    a.AddAll(parts, {2, 0, 1});
    EXPECT_EQ(a.delivered.size(), 1u);
    // Partition 3 went to the ping before (the partition added just before it).
    const PartitionCollector* earlier = a.assembler.FindCollector(Key("#MRZ", 9));
    ASSERT_NE(earlier, nullptr);
    EXPECT_EQ(earlier->GetCount(), 1u);
    const PartitionCollector* current = a.assembler.FindCollector(Key("#MRZ", 10));
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->GetCount(), 2u);
}

TEST(KmallPartitionAssembler, DuplicatePartitionsDoNotBlockCompletion)
{
    const Bytes whole = Mrz(3, 77);
    const auto parts = B::SplitIntoPartitions(whole, 3);
    // The first list spells out its type so that the type of the outer list can be deduced. The
    // orders hold one, one and two duplicates, and each ends with partition 3, so completion comes
    // with the last Add.
    for (const std::vector<std::size_t>& order :
         {std::vector<std::size_t>{0, 0, 1, 2}, {0, 1, 1, 2}, {1, 0, 1, 0, 2}}) {
        Assembly a;
        a.AddAll(parts, order);
        ASSERT_EQ(a.delivered.size(), 1u);
        EXPECT_EQ(a.delivered[0]->bytes, Reassembled(whole, 3));
        EXPECT_GE(a.logger.Count("already collected. Ignored", kDebug), 1u);
    }
}

TEST(KmallPartitionAssembler, AForeignCountIsNotGluedIn)
{
    const Bytes whole = Mrz(3, 12);
    const auto two = B::SplitIntoPartitions(whole, 2);
    const auto three = B::SplitIntoPartitions(Mrz(3, 12, 90), 3);

    Assembly a;
    a.Add(two[0]);
    a.Add(three[1]);  // same key, says 3 partitions
    EXPECT_TRUE(a.delivered.empty());
    // The first partition collected fixes the count at 2. One that says 3 is refused and leaves
    // the collector usable, so two[1] still completes it.
    EXPECT_EQ(a.logger.Count("partition 2 of 3 does not match the 2 partitions collected. Ignored", kError), 1u);
    a.Add(two[1]);
    ASSERT_EQ(a.delivered.size(), 1u);
    EXPECT_EQ(a.delivered[0]->bytes, Reassembled(whole, 2));
}

TEST(KmallPartitionAssembler, OutOfRangeNumbersNeverComplete)
{
    struct Case {
        const char* name;
        std::uint16_t count;
        std::uint16_t number;
    };
    // Braces forbid narrowing, so kMaxPartitions + 1 has to fit in 16 bits or this does not
    // compile.
    for (const Case& c : {Case{"count 0", 0, 1}, Case{"number 0", 2, 0}, Case{"number above count", 2, 3},
                          Case{"count above the maximum", PartitionCollector::kMaxPartitions + 1, 1}}) {
        SCOPED_TRACE(c.name);
        Bytes part = B::SplitIntoPartitions(Mrz(3, 3), 2)[0];
        B::PatchU16(part, 20, c.count);
        B::PatchU16(part, 22, c.number);
        Assembly a;
        a.Add(part);
        // Added twice to show that a refused partition leaves nothing behind: the second is
        // refused for its range again, not as a duplicate.
        a.Add(part);
        EXPECT_TRUE(a.delivered.empty());
        EXPECT_EQ(a.logger.Count("is out of range. Ignored", kError), 2u);
    }
}

TEST(KmallPartitionAssembler, UnsplitAndOtherDatagramsPassUnchanged)
{
    Assembly a;
    const auto mrz = Chunk(Mrz(3, 1));
    a.assembler.Add(mrz);
    const auto skm = Chunk(SmallSkm());
    a.assembler.Add(skm);
    // With a 20-byte header, 6 bytes of content and a 4-byte tail this is 30 bytes, short of the
    // 40 a partition needs. It says 1 of 1 and is passed on, whereas the 34-byte one in the next
    // test says 2 of 2 and is dropped.
    Bytes tooShort = B::Build(B::Header{"#MRZ", 3}, Bytes(6, 0));  // too short to be a partition
    B::PatchU16(tooShort, 20, 1);
    B::PatchU16(tooShort, 22, 1);
    const auto tiny = Chunk(tooShort);
    a.assembler.Add(tiny);
    ASSERT_EQ(a.delivered.size(), 3u);
    EXPECT_EQ(a.delivered[0], mrz);
    EXPECT_EQ(a.delivered[1], skm);
    EXPECT_EQ(a.delivered[2], tiny);
}

TEST(KmallPartitionAssembler, ShortPartitionsAreIgnored)
{
    Assembly a;
    Bytes part = B::Build(B::Header{"#MWC", 2}, Bytes(10, 0));  // 34 bytes, below 36 + 4
    B::PatchU16(part, 20, 2);
    B::PatchU16(part, 22, 2);
    a.Add(part);
    EXPECT_TRUE(a.delivered.empty());
    EXPECT_EQ(a.logger.Count("is too short (34 bytes). Ignored", kError), 1u);
}

TEST(KmallPartitionAssembler, PingsBeforeTheWrapSurviveThePurgeAtPingZero)
{
    Assembly a;
    std::vector<std::vector<Bytes>> parts;
    // The counter is wider than the ping, as a 16-bit one would wrap from 65535 to 0 and never end
    // the loop.
    for (std::uint32_t ping = 65526; ping <= 65535; ++ping) {
        parts.push_back(B::SplitIntoPartitions(Mrz(3, static_cast<std::uint16_t>(ping)), 2));
        a.Add(parts.back()[0]);
    }
    EXPECT_EQ(a.assembler.GetCollectorCount(), 10u);

    a.Add(B::SplitIntoPartitions(Mrz(3, 0), 2)[0]);  // the purge at ping 0 keeps 65527 .. 65535 and 0
    // Ages are counted modulo 65536: from ping 0, 65527 is 9 back and stays, 65526 is 10 back and
    // goes. Nine kept and the new one make 10 again.
    EXPECT_EQ(a.assembler.GetCollectorCount(), 10u);
    EXPECT_EQ(a.assembler.FindCollector(Key("#MRZ", 65526)), nullptr);
    for (std::uint32_t ping = 65527; ping <= 65535; ++ping)
        EXPECT_NE(a.assembler.FindCollector(Key("#MRZ", static_cast<std::uint16_t>(ping))), nullptr) << ping;

    // Completed newest first, as the window always reaches back from the
    // ping of the partition just added.
    for (std::size_t i = parts.size(); i-- > 1;) a.Add(parts[i][1]);
    // The loop above stops before index 0, the purged ping, so pings 65535 down to 65527 give nine
    // deliveries.
    ASSERT_EQ(a.delivered.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
        const Bytes expected = Reassembled(Mrz(3, static_cast<std::uint16_t>(65535 - i)), 2);
        EXPECT_EQ(a.delivered[i]->bytes, expected) << i;
    }
    // 65526 was purged: its second partition starts a new, lone collection.
    a.Add(parts[0][1]);
    EXPECT_EQ(a.delivered.size(), 9u);
}

TEST(KmallPartitionAssembler, PurgeDropsPingsOutsideTheWindowOfTen)
{
    Assembly a;
    a.Add(B::SplitIntoPartitions(Mrz(3, 100), 2)[0]);
    a.Add(B::SplitIntoPartitions(Mrz(3, 109), 2)[0]);
    EXPECT_NE(a.assembler.FindCollector(Key("#MRZ", 100)), nullptr);
    a.Add(B::SplitIntoPartitions(Mrz(3, 110), 2)[0]);
    EXPECT_EQ(a.assembler.FindCollector(Key("#MRZ", 100)), nullptr);
    EXPECT_NE(a.assembler.FindCollector(Key("#MRZ", 109)), nullptr);
    // A later counter that went backwards is outside the window too.
    a.Add(B::SplitIntoPartitions(Mrz(3, 50), 2)[0]);
    // Seen from ping 50, pings 109 and 110 lie ahead, which modulo 65536 is more than 65000 back,
    // so both go.
    EXPECT_EQ(a.assembler.GetCollectorCount(), 1u);
}

// #MRZ and #MWC come over sockets of their own, each fan's too: a pass may
// take many pings of one before the rest of a ping of another.
TEST(KmallPartitionAssembler, APingHalfCollectedSurvivesTenPingsOfAnotherTypeOrFan)
{
    struct Case {
        const char* name;
        Bytes half;     // the ping split in two
        Bytes (*other)(std::uint16_t ping);
    };
    const Case cases[] = {
        {"#MWC among #MRZ", Mwc(2, 100), [](std::uint16_t p) { return Mrz(3, p); }},
        {"#MRZ among #MWC", Mrz(3, 100), [](std::uint16_t p) { return Mwc(2, p); }},
        {"fan 0 among fan 1", Mrz(3, 100, 60, 0), [](std::uint16_t p) { return Mrz(3, p, 60, 1); }},
        {"old #MWC among #MRZ", Mwc(1, 100), [](std::uint16_t p) { return Mrz(3, p); }},
    };
    for (const Case& c : cases) {
        Assembly a;
        const auto parts = B::SplitIntoPartitions(c.half, 2);
        a.Add(parts[0]);
        // These arrive whole and are delivered at once. From ping 110 on, ping 100 would fall out
        // of a window shared by types and fans, so it survives only if other types and fans do not
        // purge it.
        for (std::uint16_t ping = 101; ping <= 115; ++ping) a.Add(c.other(ping));
        ASSERT_EQ(a.delivered.size(), 15u) << c.name;
        // An old version's partition 2 has no ping of its own: it is the ping
        // of the last partition of its type, not of the datagram just before.
        a.Add(parts[1]);
        ASSERT_EQ(a.delivered.size(), 16u) << c.name;
        EXPECT_EQ(a.delivered.back()->bytes, Reassembled(c.half, 2)) << c.name;
    }
}

TEST(KmallPartitionAssembler, FansAndSwathsAreCollectedApart)
{
    Assembly a;
    const auto fan0 = B::SplitIntoPartitions(Mrz(3, 4, 60, 0), 2);
    const auto fan1 = B::SplitIntoPartitions(Mrz(3, 4, 60, 1), 2);
    a.AddAll(fan0, {0});
    a.AddAll(fan1, {0, 1});
    a.AddAll(fan0, {1});
    ASSERT_EQ(a.delivered.size(), 2u);
    EXPECT_EQ(a.delivered[0]->bytes, Reassembled(Mrz(3, 4, 60, 1), 2));
    EXPECT_EQ(a.delivered[1]->bytes, Reassembled(Mrz(3, 4, 60, 0), 2));
}

TEST(KmallPartitionAssembler, CollectorCountIsBounded)
{
    Assembly a;
    // The pings are equal, so the purge by window frees nothing here. 256 fans times 2 swaths open
    // 512 collectors; 256 are dropped for the bound and 256 remain.
    for (int fan = 0; fan < 256; ++fan)
        for (int swath = 0; swath < 2; ++swath) {
            B::Mrz mrz;
            mrz.common.pingCounter = 8;
            mrz.common.rxFanIndex = static_cast<std::uint8_t>(fan);
            mrz.common.swathAlongPosition = static_cast<std::uint8_t>(swath);
            a.Add(B::SplitIntoPartitions(B::Build(mrz), 2)[0]);
        }
    EXPECT_EQ(a.assembler.GetCollectorCount(), PartitionAssembler::kMaxCollectors);
    EXPECT_EQ(a.logger.Count("pings in collection. Dropping 1 partitions", kError), 256u);
    // The first key opened is gone and the last is present: room is made by dropping an old
    // collector, not by refusing the new partition.
    EXPECT_EQ(a.assembler.FindCollector(Key("#MRZ", 8, 0, 0)), nullptr);
    EXPECT_NE(a.assembler.FindCollector(Key("#MRZ", 8, 255, 1)), nullptr);
}

TEST(KmallPartitionAssembler, CollectedBytesAreBounded)
{
    PartitionCollector collector;
    // Each of these is half the limit plus 24 bytes of header and tail, so one fits and two do
    // not.
    Bytes big = B::Build(B::Header{"#MRZ", 3}, Bytes(PartitionCollector::kMaxBytes / 2, 0));
    B::PatchU16(big, 20, 3);
    B::PatchU16(big, 22, 1);
    EXPECT_EQ(collector.Add(Chunk(big)).status, PartitionCollector::Status::Collected);
    B::PatchU16(big, 22, 2);
    EXPECT_EQ(collector.Add(Chunk(big)).status, PartitionCollector::Status::TooLarge);
    EXPECT_EQ(collector.GetCount(), 1u);
}

}  // namespace
