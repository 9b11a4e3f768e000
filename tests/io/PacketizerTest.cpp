/*
 * Feeds byte chunks to the packetizer and checks which packets come out, with which time, and how
 * many bytes stay buffered. A packet here is mostly the four sync bytes, a 32-bit length and a
 * payload, where the length counts the whole packet. The helpers build such packets, AddData takes
 * them in whole or cut up, and a subscriber collects the results during that call. The tests cover
 * resynchronising after garbage or bad lengths, resets, failing subscribers and the bound on
 * buffered data.
 */
#include "io/DataChunk.h"
#include "io/Packetizer.h"

#include "IoTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

using Orv::IO::CDataChunk;
using Orv::IO::Packetizer::Packetizer_imp;
using Orv::IO::Packetizer::SizedPacketizer;

namespace {

// The four bytes all differ, so a failed partial match can only restart at a new 0xA1.
const std::vector<uint8_t> kSync{0xA1, 0xB2, 0xC3, 0xD4};

CORVTime At(double seconds)
{
    return CORVTime(MjdTime{60000, 0, seconds});
}

// Copies the bytes, so a temporary vector may be passed. The seconds matter only to tests that
// check packet times.
std::shared_ptr<CDataChunk> Chunk(const std::vector<uint8_t>& bytes, double seconds = 1.0)
{
    return std::make_shared<CDataChunk>(bytes.data(), bytes.size(), At(seconds));
}

// Lowest byte first: 9 becomes 09 00 00 00.
void PutLe32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Sync, little-endian total length, payload.
std::vector<uint8_t> Packet(std::size_t payload, uint8_t fill, uint32_t statedLength = 0)
{
    std::vector<uint8_t> p = kSync;
    // The header takes 8 bytes, so a payload of 4 gives a length of 12. A statedLength of 0 means
    // the real length, which is why a packet that states 0 has to be built by hand.
    PutLe32(p, statedLength != 0 ? statedLength : static_cast<uint32_t>(8 + payload));
    p.insert(p.end(), payload, fill);
    return p;
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

// Wires a packetizer to a logger and a collecting subscriber. The length field starts at byte 4
// counted from the start of the sync, is little-endian and needs no adjustment.
class PacketizerFixture : public testing::Test {
protected:
    explicit PacketizerFixture(uint32_t maxLength = Packetizer_imp::kDefaultMaxPacketLength)
        : packetizer(kSync, 4, 1, 0, maxLength, &logger)
    {
        subscription = packetizer.SubscribeToPacketEvent([this](std::shared_ptr<CDataChunk> p) { packets.push_back(p); });
    }

    // The order of these members matters: the packetizer is given a pointer to the logger, so the
    // logger is built before it and destroyed after it, and the subscription is dropped before the
    // vector its handler fills.
    OrvTest::TestLogger logger;
    SizedPacketizer<uint32_t> packetizer;
    std::vector<std::shared_ptr<CDataChunk>> packets;
    std::unique_ptr<Orv::IO::Subscription> subscription;
};

TEST_F(PacketizerFixture, GarbageBeforeAPacketIsDropped)
{
    std::vector<uint8_t> bytes{0x00, 0x11, 0x22};
    const auto packet = Packet(4, 0x55);
    Append(bytes, packet);
    packetizer.AddData(Chunk(bytes));
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0]->bytes, packet);
    EXPECT_EQ(packetizer.Impl().BufferedBytes(), 0u);
}

TEST_F(PacketizerFixture, PacketInThreeChunksComesWithTheLastTime)
{
    const auto packet = Packet(4, 0x55);
    // The 12-byte packet is cut after byte 5, inside the length field, and after byte 10, inside
    // the payload, so both have to be put together across calls.
    packetizer.AddData(Chunk({packet.begin(), packet.begin() + 5}, 1.0));
    packetizer.AddData(Chunk({packet.begin() + 5, packet.begin() + 10}, 2.0));
    EXPECT_TRUE(packets.empty());
    packetizer.AddData(Chunk({packet.begin() + 10, packet.end()}, 3.0));
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0]->bytes, packet);
    EXPECT_EQ(packets[0]->time, At(3.0));
}

TEST_F(PacketizerFixture, SeveralPacketsInOneChunkAndATailThatWaits)
{
    std::vector<uint8_t> bytes = Packet(4, 1);
    Append(bytes, Packet(0, 2));
    Append(bytes, {0xA1, 0xB2, 0xC3});  // the next sync, not yet whole
    packetizer.AddData(Chunk(bytes));
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0]->bytes, Packet(4, 1));
    EXPECT_EQ(packets[1]->bytes, Packet(0, 2));
    EXPECT_EQ(packetizer.Impl().BufferedBytes(), 3u);
    EXPECT_EQ(packetizer.Impl().GetState(), Packetizer_imp::SearchSync);

    std::vector<uint8_t> rest{0xD4};
    // Length 9 is the 8-byte header plus the single payload byte that follows. The 0xD4 before it
    // completes the sync left over from the previous chunk.
    PutLe32(rest, 9);
    rest.push_back(0x77);
    packetizer.AddData(Chunk(rest));
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(packets[2]->bytes, Packet(1, 0x77));
}

TEST_F(PacketizerFixture, ResetDropsHalfAPacket)
{
    const auto packet = Packet(20, 3);
    // Sync, length and 4 of the 20 payload bytes. Without the reset, the 16 bytes sent next would
    // complete this packet and two would arrive instead of one.
    packetizer.AddData(Chunk({packet.begin(), packet.begin() + 12}));
    packetizer.Reset();
    EXPECT_EQ(packetizer.Impl().BufferedBytes(), 0u);
    packetizer.AddData(Chunk({packet.begin() + 12, packet.end()}));  // tail alone: no sync
    packetizer.AddData(Chunk(packet));
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0]->bytes, packet);
}

// The packet length is the field's value plus the adjustment: 4 + 8 and 16 - 4 both give 12.
TEST(Packetizer, BigEndianLengthAndAdjustment)
{
    struct Case {
        int32_t littleEndian;
        int32_t adjustment;
        std::vector<uint8_t> lengthField;
    };
    // Each states a 12-byte packet.
    const Case cases[] = {
        {0, 0, {0x00, 0x00, 0x00, 0x0C}},
        {1, 0, {0x0C, 0x00, 0x00, 0x00}},
        {1, 8, {0x04, 0x00, 0x00, 0x00}},   // the field counts the payload only
        {0, -4, {0x00, 0x00, 0x00, 0x10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "le=" << c.littleEndian << " adj=" << c.adjustment);
        SizedPacketizer<uint32_t> packetizer(kSync, 4, c.littleEndian, c.adjustment);
        std::vector<std::vector<uint8_t>> got;
        auto s = packetizer.SubscribeToPacketEvent(
            [&](std::shared_ptr<CDataChunk> p) { got.emplace_back(p->bytes.begin(), p->bytes.end()); });
        std::vector<uint8_t> bytes = kSync;
        Append(bytes, c.lengthField);
        // Four payload bytes complete the 12. The extra 0xA1 must stay out of the packet, which a
        // length read too large would not ensure.
        Append(bytes, {1, 2, 3, 4, 0xA1});
        packetizer.AddData(Chunk(bytes));
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12));
    }
}

TEST(Packetizer, SixteenBitLengthAtAnotherOffset)
{
    // The offset 2 counts from the start of the packet, sync included. The byte 0xEE between sync
    // and length is passed through unchecked, and 06 00 gives the total of 6.
    SizedPacketizer<uint16_t> packetizer({0x24}, 2, 1, 0);
    std::vector<std::vector<uint8_t>> got;
    auto s = packetizer.SubscribeToPacketEvent(
        [&](std::shared_ptr<CDataChunk> p) { got.emplace_back(p->bytes.begin(), p->bytes.end()); });
    const std::vector<uint8_t> packet{0x24, 0xEE, 0x06, 0x00, 0x01, 0x02};
    packetizer.AddData(Chunk(packet));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], packet);
}

TEST_F(PacketizerFixture, CallersChunkIsNeverChanged)
{
    std::vector<uint8_t> bytes = Packet(4, 1);
    // The unfinished sync forces the packetizer to separate the packet from a tail, which would
    // show in the caller's chunk if it worked on that object directly.
    Append(bytes, {0xA1, 0xB2});
    const auto shared = Chunk(bytes, 5.0);
    packetizer.AddData(shared);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(shared->bytes, bytes);  // another subscriber of the event still sees it whole
    EXPECT_EQ(shared->time, At(5.0));
    EXPECT_NE(packets[0].get(), shared.get());
}

TEST_F(PacketizerFixture, ThrowingSubscriberGetsEachPacketOnceAndOthersGoOn)
{
    int thrown = 0;
    auto thrower = packetizer.SubscribeToPacketEvent([&](std::shared_ptr<CDataChunk>) {
        // Counted before the throw, so a packet delivered twice after a failure would raise the
        // count above 3.
        ++thrown;
        throw std::runtime_error("subscriber failed");
    });
    std::vector<uint8_t> bytes = Packet(1, 1);
    Append(bytes, Packet(2, 2));
    // Two packets in one chunk: the exception on the first must not lose the second, nor escape
    // from AddData.
    packetizer.AddData(Chunk(bytes));
    packetizer.AddData(Chunk(Packet(3, 3)));
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(thrown, 3);
    EXPECT_EQ(packets[1]->bytes, Packet(2, 2));
    EXPECT_EQ(packets[2]->bytes, Packet(3, 3));
    EXPECT_TRUE(logger.Contains("subscriber failed", 4));
}

TEST_F(PacketizerFixture, DroppingTheHandleDisconnects)
{
    subscription.reset();
    packetizer.AddData(Chunk(Packet(1, 1)));
    EXPECT_TRUE(packets.empty());
}

TEST_F(PacketizerFixture, ResetFromInsideACallbackStopsThatCall)
{
    // The reset runs while AddData is still working through the chunk, so the second packet,
    // already received, is discarded with the rest. The packetizer must stay usable for the next
    // call.
    auto resetter = packetizer.SubscribeToPacketEvent([&](std::shared_ptr<CDataChunk>) { packetizer.Reset(); });
    std::vector<uint8_t> bytes = Packet(1, 1);
    Append(bytes, Packet(2, 2));
    packetizer.AddData(Chunk(bytes));
    EXPECT_EQ(packets.size(), 1u);
    EXPECT_EQ(packetizer.Impl().BufferedBytes(), 0u);
    packetizer.AddData(Chunk(Packet(3, 3)));
    EXPECT_EQ(packets.size(), 2u);
}

class PacketizerLimits : public PacketizerFixture {
protected:
    static constexpr uint32_t kMax = 1024;
    PacketizerLimits() : PacketizerFixture(kMax) {}
};

TEST_F(PacketizerLimits, BadLengthsNeitherStallNorGrowTheBuffer)
{
    // 0, 1 and 7 are shorter than the 8-byte header, and the other two exceed the limit. Waiting
    // for the stated number of bytes would hold back the good packet behind them.
    const uint32_t badLengths[] = {0, 1, 7, kMax + 1, 0xFFFFFFFFu};
    for (uint32_t bad : badLengths) {
        SCOPED_TRACE(bad);
        packets.clear();
        std::vector<uint8_t> bytes = kSync;
        PutLe32(bytes, bad);
        Append(bytes, {9, 9, 9});
        const auto good = Packet(5, 0x42);
        Append(bytes, good);
        packetizer.AddData(Chunk(bytes));
        ASSERT_EQ(packets.size(), 1u);
        EXPECT_EQ(packets[0]->bytes, good);
        EXPECT_EQ(packetizer.Impl().BufferedBytes(), 0u);
    }
    // The largest length allowed still frames.
    packets.clear();
    // The payload of 1016 plus the header of 8 is exactly 1024, so the limit itself is still
    // allowed.
    packetizer.AddData(Chunk(Packet(kMax - 8, 1)));
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0]->bytes.size(), kMax);
}

TEST_F(PacketizerLimits, GarbageWithoutSyncKeepsOnlyAPossiblePrefix)
{
    std::vector<uint8_t> garbage(100000, 0x00);
    // In each round but the last, the next chunk's 0x00 disproves this possible start of a sync,
    // so the kept byte must be dropped again and not pile up.
    garbage.back() = 0xA1;
    for (int i = 0; i < 20; ++i)
        packetizer.AddData(Chunk(garbage));
    EXPECT_LE(packetizer.Impl().BufferedBytes(), kSync.size() - 1);
    EXPECT_TRUE(packets.empty());
    // The kept 0xA1 may start the next sync.
    const auto good = Packet(2, 3);
    // Sends the packet without its first byte. It is complete only if the 0xA1 at the end of the
    // garbage was kept.
    packetizer.AddData(Chunk({good.begin() + 1, good.end()}));
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0]->bytes, good);
}

TEST_F(PacketizerFixture, TenThousandPacketsAtRandomBoundariesComeOutWhole)
{
    // The fixed seed lets a failure be repeated with the same standard library.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> payloadSize(0, 3000), garbageSize(0, 40), byte(0, 255), cut(1, 4096);
    std::vector<std::vector<uint8_t>> expected;
    std::vector<uint8_t> stream;
    for (int i = 0; i < 10000; ++i) {
        const int g = garbageSize(random);
        for (int k = 0; k < g; ++k) {
            int b = byte(random);
            if (b == 0xA1)
                b = 0;  // garbage never holds a whole sync pattern
            stream.push_back(static_cast<uint8_t>(b));
        }
        std::vector<uint8_t> packet = kSync;
        const int n = payloadSize(random);
        PutLe32(packet, static_cast<uint32_t>(8 + n));
        // The payload may hold the pattern: it is skipped by length.
        Append(packet, OrvTest::Pattern(static_cast<std::size_t>(n), static_cast<uint32_t>(i)));
        Append(stream, packet);
        expected.push_back(std::move(packet));
    }
    std::size_t maxBuffered = 0;
    for (std::size_t at = 0; at < stream.size();) {
        // The last cut is limited to what remains of the stream.
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(cut(random)), stream.size() - at);
        packetizer.AddData(std::make_shared<CDataChunk>(stream.data() + at, n, At(1.0)));
        maxBuffered = std::max(maxBuffered, packetizer.Impl().BufferedBytes());
        at += n;
    }
    ASSERT_EQ(packets.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(packets[i]->bytes, expected[i]) << "packet " << i;
    // The largest packet is 3008 bytes and the largest cut 4096, so the buffer must stay below
    // their sum however long the stream is.
    EXPECT_LT(maxBuffered, 3008u + 4096u);
}

TEST(Packetizer, OneByteAtATime)
{
    SizedPacketizer<uint32_t> packetizer(kSync, 4, 1, 0);
    std::vector<std::vector<uint8_t>> got;
    auto s = packetizer.SubscribeToPacketEvent(
        [&](std::shared_ptr<CDataChunk> p) { got.emplace_back(p->bytes.begin(), p->bytes.end()); });
    std::vector<uint8_t> stream;
    for (int i = 0; i < 50; ++i) {
        // A false start before each packet: two sync bytes match and the third does not, so the
        // search has to begin again one byte at a time.
        Append(stream, {0xA1, 0xB2, 0x00});
        Append(stream, Packet(static_cast<std::size_t>(i), static_cast<uint8_t>(i)));
    }
    for (uint8_t b : stream)
        packetizer.AddData(Chunk({b}));
    ASSERT_EQ(got.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(got[static_cast<std::size_t>(i)], Packet(static_cast<std::size_t>(i), static_cast<uint8_t>(i)));
}

// An empty function as length extractor throws when it is called. Unlike an exception from a
// subscriber, this one must reach the caller of AddData.
TEST(Packetizer, EmptyExtractorFailsOutOfAddData)
{
    Packetizer_imp packetizer(kSync, 4, 1, 0, {}, 4);
    EXPECT_THROW(packetizer.AddData(Chunk(Packet(1, 1))), std::bad_function_call);
}

}  // namespace
