/*
 * Feeds a StreamFramer with chosen fragments and checks which datagrams come out, in what order,
 * with which messages and how many bytes stay buffered. Framing holds the framer with its logger
 * and deliveries, and the script tables list fragments next to the expected outcome. In stream
 * mode unfinished bytes wait per sender and join the next fragment, and a start that does not
 * complete is given up by ExpireWaits after a delay or once enough bytes follow. In packet mode
 * each fragment stands alone and its leftover is dropped.
 */
#include "devices/kmall/decode/StreamFramer.h"

#include "io/EndpointDefinition.h"
#include "io/Events.h"
#include "tests/devices/kmall/decode/KmallTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

namespace {

using namespace KmallTest;
using Orv::Decode::Kongsberg::KMALL::StreamFramer;

const std::string kSender = "192.168.1.20:4001";

// Writes the severities from `lowest` on, as a driver's log level does.
class LevelLogger : public RecordingLogger {
public:
    int lowest = kDebug;
    bool IsEnabled(int severity) const override { return severity >= lowest; }
    // The framer is expected to ask IsEnabled before it builds a text. A message that arrives here
    // below the level was built for nothing, so it is counted instead of recorded.
    void Log(int severity, const std::string& text) override
    {
        if (IsEnabled(severity)) RecordingLogger::Log(severity, text);
        else ++unwanted;  // built although it is not written
    }
    std::size_t unwanted = 0;
};

// The framer's callback and logger pointer refer to members of this object, so it must stay where
// it was built, and those members are declared first so that they outlive the framer.
struct Framing {
    explicit Framing(bool packets = false) { framer.SetPacketMode(packets); }
    LevelLogger logger;
    std::vector<std::shared_ptr<Orv::IO::CDataChunk>> delivered;
    StreamFramer framer{[this](std::shared_ptr<Orv::IO::CDataChunk> d) { delivered.push_back(std::move(d)); },
                        &logger};

    // Callers often pass a temporary that is gone after the call, so the framer has to copy
    // whatever it keeps for the next fragment.
    void Feed(const Bytes& fragment, const std::string& sender = kSender)
    {
        framer.OnNewData(sender, fragment.data(), fragment.size());
    }
    std::vector<Bytes> Delivered() const
    {
        std::vector<Bytes> out;
        for (const auto& d : delivered) out.emplace_back(d->bytes.begin(), d->bytes.end());
        return out;
    }
};

// Changes just the length at the start. The one in the last 4 bytes keeps the true size, so the
// two disagree.
Bytes WithLength(Bytes datagram, std::uint32_t length)
{
    B::PatchU32(datagram, 0, length);
    return datagram;
}

// ---- the fragment scripts ---------------------------------------------------------------------

struct Script {
    const char* name;
    std::vector<Bytes> fragments;
    std::vector<Bytes> expected;  // deliveries, in order
    std::size_t errors;           // Error lines
    std::size_t incomplete;       // "incomplete" Debug lines
    std::size_t leftOver;         // bytes still buffered at the end
};

std::vector<Script> Scripts()
{
    const Bytes a = SmallSkm();
    const Bytes b = SmallSpo();
    const Bytes c = SmallMrz(7, 40);
    const Bytes noLetter = B::Build(B::Header{"#MR1", 0}, Bytes(30, 1));
    const Bytes junk = Garbage(37);
    std::vector<Script> s;
    s.push_back({"two datagrams in one read", {B::Concat({a, b})}, {a, b}, 0, 0, 0});
    s.push_back({"one datagram over three reads",
                 {Slice(c, 0, 10), Slice(c, 10, 300), Slice(c, 300, c.size())},
                 {c},
                 0,
                 1,  // the first read holds 20 bytes or fewer and is not examined
                 0});
    // The reads leave 30 and then 300 bytes buffered, both enough to examine and too few to
    // finish, hence two incomplete lines. In the script before, the first read of 10 bytes gives
    // none.
    s.push_back({"one datagram over three examined reads",
                 {Slice(c, 0, 30), Slice(c, 30, 300), Slice(c, 300, c.size())},
                 {c},
                 0,
                 2,
                 0});
    s.push_back({"bad start, then a good datagram in the same read", {B::Concat({junk, a})}, {a}, 1, 0, 0});
    // A start is examined only while more than 20 bytes are there: of 37 bytes, 17 positions are
    // tried and discarded and 20 stay. The run of discarded bytes gives one Error line, not one
    // for each byte.
    s.push_back({"bad start alone", {junk}, {}, 1, 0, 20});
    s.push_back({"lower-case type, then a good datagram",
                 {B::Concat({B::Corrupt(a, B::Fault::LowerCaseType), b})},
                 {b},
                 1,
                 0,
                 0});
    s.push_back({"bad tail followed in the same read by a good datagram",
                 {B::Concat({B::Corrupt(b, B::Fault::BadTail), a})},
                 {a},
                 1,
                 0,
                 0});
    // The 20 bytes left after the bad tail are examined with the next read.
    s.push_back({"bad tail, the good datagram in the next read",
                 {B::Corrupt(b, B::Fault::BadTail), a},
                 {a},
                 2,
                 0,
                 0});
    // The stated length reaches into the good datagram behind it, so the tail read there does not
    // match. The search must resume inside the claimed length, or the good datagram would be lost
    // with the truncated one.
    s.push_back({"truncated datagram, then a good one",
                 {B::Concat({B::Corrupt(a, B::Fault::Truncated), b})},
                 {b},
                 1,
                 0,
                 0});
    // The smallest possible datagram is a 20-byte header plus a 4-byte tail, so 23 is the largest
    // length that is too small. At the other end one byte above 16 MiB is refused at once instead
    // of being waited for, and the good datagram behind arrives in the same read.
    s.push_back({"length 0", {B::Concat({WithLength(a, 0), b})}, {b}, 1, 0, 0});
    s.push_back({"length 3", {B::Concat({WithLength(a, 3), b})}, {b}, 1, 0, 0});
    s.push_back({"length 23", {B::Concat({WithLength(a, 23), b})}, {b}, 1, 0, 0});
    s.push_back({"length 16 MiB + 1", {B::Concat({WithLength(a, 16u * 1024u * 1024u + 1u), b})}, {b}, 1, 0, 0});
    s.push_back({"length 0xFFFFFFFF", {B::Concat({WithLength(a, 0xFFFFFFFFu), b})}, {b}, 1, 0, 0});
    s.push_back({"exactly 20 bytes wait unexamined", {Garbage(20)}, {}, 0, 0, 20});
    s.push_back({"a datagram behind an incomplete one is examined once that one is complete",
                 {Slice(c, 0, 100), B::Concat({Slice(c, 100, c.size()), B::Corrupt(a, B::Fault::BadStart), b})},
                 {c, b},
                 1,
                 1,
                 0});
    s.push_back({"a type whose fourth character is no letter passes", {noLetter}, {noLetter}, 0, 0, 0});
    // A datagram of n bytes is reported incomplete at each buffered size from 21 to n - 1, which
    // makes n - 21 lines; 100 bytes would give 79. The buffer is empty after the first datagram,
    // so the second counts the same way.
    s.push_back({"one byte at a time", [&] {
                     std::vector<Bytes> f;
                     for (std::uint8_t byte : B::Concat({a, b})) f.push_back(Bytes{byte});
                     return f;
                 }(),
                 {a, b}, 0, (a.size() - 21) + (b.size() - 21), 0});
    return s;
}

TEST(KmallStreamFramer, FragmentScriptsGiveExactlyTheExpectedDeliveries)
{
    for (const Script& script : Scripts()) {
        SCOPED_TRACE(script.name);
        Framing f;
        // The two clock readings bracket the feeding, so a delivered chunk must carry a time taken
        // while the framer worked.
        CORVTime before;
        before.SetNowUtc();
        for (const Bytes& fragment : script.fragments) f.Feed(fragment);
        CORVTime after;
        after.SetNowUtc();

        EXPECT_EQ(f.Delivered(), script.expected);
        EXPECT_EQ(f.logger.CountSeverity(kError), script.errors);
        EXPECT_EQ(f.logger.Count("incomplete", kDebug), script.incomplete);
        EXPECT_EQ(f.framer.GetBufferedBytes(kSender), script.leftOver);
        for (const auto& d : f.delivered) {
            EXPECT_TRUE(d->time.IsValid());
            EXPECT_GE(d->time - before, 0.0);
            EXPECT_LE(d->time - after, 0.0);
            EXPECT_EQ(d->timePerByte, 0.0);
        }
    }
}

TEST(KmallStreamFramer, TwoDatagramsInOneReadAreStampedInOrder)
{
    Framing f;
    f.Feed(B::Concat({SmallSkm(), SmallSpo()}));
    ASSERT_EQ(f.delivered.size(), 2u);
    EXPECT_GE(f.delivered[1]->time - f.delivered[0]->time, 0.0);
    EXPECT_NE(f.delivered[0], f.delivered[1]);
}

TEST(KmallStreamFramer, MessagesNameTheOperationSenderAndCounts)
{
    Framing f;
    const Bytes a = SmallSkm();
    const Bytes bad = B::Corrupt(SmallSpo(), B::Fault::BadTail);
    f.Feed(Garbage(25));
    // The 20 bytes kept from the first read stand in front of this one. That is why the expected
    // datagram size is the fragment's size plus 20, written below as + 23 next to the fragment's +
    // 3.
    f.Feed(B::Concat({a, bad, Garbage(3)}));

    const std::string op = "CHandleKongsbergKMALL::OnNewData " + kSender + " ";
    EXPECT_EQ(f.logger.Count(op + "Added map entry", kInfo), 1u);
    EXPECT_EQ(f.logger.Count(op + "Fragment size 25 Datagram size 25 bytes", kDebug), 1u);
    // 25 bytes: the first 5 positions are examined, 20 wait.
    EXPECT_EQ(f.logger.Count(op + "Unexpected EMdgmHeader.dgmType. Discarding 5 bytes", kError), 1u);
    EXPECT_EQ(f.logger.Count(op + "Fragment size " + std::to_string(a.size() + bad.size() + 3) + " Datagram size " +
                                 std::to_string(a.size() + bad.size() + 23) + " bytes",
                             kDebug),
              1u);
    EXPECT_EQ(f.logger.Count(op + "Datagram '#SKM' complete. Available", kDebug), 1u);
    EXPECT_EQ(f.logger.Count(op + "Datagram '#SKM' version 1 system 0 sounder 2040 size " + std::to_string(a.size()) +
                                 " bytes",
                             kInfo),
              1u);
    // The BadTail fault leaves a tail one larger than the datagram's size, and the message quotes
    // the value found in the tail.
    EXPECT_EQ(f.logger.Count(op + "Datagram '#SPO' Unexpected tail byte count = '" + std::to_string(bad.size() + 1) +
                                 "'. Discarding",
                             kError),
              1u);
    EXPECT_EQ(f.logger.Count("CHandleKongsbergKMALL::OnNewData Remaining datagram size", kDebug), 2u);
    ASSERT_EQ(f.delivered.size(), 1u);
    EXPECT_EQ(f.delivered[0]->bytes, a);
}

TEST(KmallStreamFramer, ImplausibleLengthIsReportedWithItsValue)
{
    Framing f;
    f.Feed(B::Concat({WithLength(SmallSkm(), 23), SmallSpo()}));
    EXPECT_EQ(f.logger.Count("Datagram '#SKM' Unexpected byte count = '23'. Discarding", kError), 1u);
    EXPECT_EQ(f.delivered.size(), 1u);
}

TEST(KmallStreamFramer, SendersAreFramedApart)
{
    Framing f;
    const Bytes a = SmallMrz(1, 30);
    const Bytes b = SmallMrz(2, 50);
    // The halves of the two datagrams are interleaved. With one buffer for both senders, the
    // second fragment would be taken as the continuation of the first.
    f.Feed(Slice(a, 0, 200), "10.0.0.1:1");
    f.Feed(Slice(b, 0, 300), "10.0.0.2:1");
    f.Feed(Slice(a, 200, a.size()), "10.0.0.1:1");
    f.Feed(Slice(b, 300, b.size()), "10.0.0.2:1");
    EXPECT_EQ(f.Delivered(), (std::vector<Bytes>{a, b}));
    EXPECT_EQ(f.framer.GetSenderCount(), 2u);
    EXPECT_EQ(f.logger.CountSeverity(kError), 0u);
}

TEST(KmallStreamFramer, ConnectionEventDropsTheOldConnectionsBytes)
{
    const Bytes big = SmallMrz(1, 200);
    const Bytes next = SmallSkm();
    const Orv::IO::Provider::Network::CIPEndpointDefinition peer(
        Orv::IO::Provider::Network::IPAddress::FromV4(192, 168, 1, 20), 4001);
    // Buffers are looked up by the sender's text, so the event clears the right one only if the
    // endpoint prints exactly as kSender.
    ASSERT_EQ(peer.ToString(), kSender);

    // Without the event the leftover start of `big` swallows the new bytes.
    {
        // The 100 bytes state the length of a datagram with 200 soundings, which the small one
        // behind does not fill up. The framer goes on waiting, and the good datagram stays hidden
        // inside the claimed length.
        Framing f;
        f.Feed(Slice(big, 0, 100));
        f.Feed(next);
        EXPECT_TRUE(f.delivered.empty());
    }
    {
        Framing f;
        f.Feed(Slice(big, 0, 100));
        f.framer.OnConnectionEvent(peer);
        EXPECT_EQ(f.framer.GetBufferedBytes(kSender), 0u);
        f.Feed(next);
        EXPECT_EQ(f.Delivered(), std::vector<Bytes>{next});
        EXPECT_EQ(f.logger.Count("Discarding 100 bytes", kInfo), 1u);
    }
}

TEST(KmallStreamFramer, ReceivedDataEventNamesTheSender)
{
    Framing f;
    const Bytes a = SmallSkm();
    auto source = std::make_shared<Orv::IO::Provider::Network::CIPEndpointDefinition>(
        Orv::IO::Provider::Network::IPAddress::FromV4(127, 0, 0, 1), 5000);
    const Orv::IO::Provider::Event::DataReceived event(CORVTime(1.7e9), a.data(), a.size(), source);
    f.framer.OnNewData(event);
    EXPECT_EQ(f.Delivered(), std::vector<Bytes>{a});
    EXPECT_EQ(f.logger.Count("CHandleKongsbergKMALL::OnNewData 127.0.0.1:5000 Added map entry"), 1u);
}

// An event of exactly one datagram hands on its own chunk, stamped like a
// copy; an event of two datagrams gives copies and keeps its own.
TEST(KmallStreamFramer, AnEventOfOneDatagramHandsOnItsChunkStamped)
{
    for (const bool packets : {true, false}) {
        SCOPED_TRACE(packets ? "packets" : "stream");
        Framing f(packets);
        auto source = std::make_shared<Orv::IO::Provider::Network::CIPEndpointDefinition>(
            Orv::IO::Provider::Network::IPAddress::FromV4(127, 0, 0, 1), 5000);
        const Bytes a = SmallSkm();
        // The event carries a fixed time in the past. A delivered time at or after the reading
        // below therefore shows that the framer stamped the chunk itself, even though it hands on
        // the event's own object.
        const Orv::IO::Provider::Event::DataReceived one(CORVTime(1.7e9), a.data(), a.size(), source);
        CORVTime before;
        before.SetNowUtc();
        f.framer.OnNewData(one);
        ASSERT_EQ(f.delivered.size(), 1u);
        EXPECT_EQ(f.delivered[0], one.GetData());
        EXPECT_GE(f.delivered[0]->time - before, 0.0);
        EXPECT_EQ(f.delivered[0]->timePerByte, 0.0);

        const Bytes two = B::Concat({a, SmallSpo()});
        const Orv::IO::Provider::Event::DataReceived both(CORVTime(1.7e9), two.data(), two.size(), source);
        f.framer.OnNewData(both);
        ASSERT_EQ(f.delivered.size(), 3u);
        EXPECT_NE(f.delivered[1], both.GetData());
        // Two datagrams cannot share one chunk, so both are copied out and the stamp goes to the
        // copies. The event's chunk keeps the time it came with.
        EXPECT_EQ(both.GetData()->time, CORVTime(1.7e9));
        EXPECT_EQ(f.delivered[1]->bytes, a);
    }
}

TEST(KmallStreamFramer, SenderCountIsBoundedDroppingTheLeastRecentlyUsed)
{
    Framing f;
    // Ten bytes are too few to examine, so they stay buffered and mark a sender as present. The
    // indices run up to kMaxSenders + 9, so the sender with index 73 checked below exists only
    // while the bound is at least 64.
    for (std::size_t i = 0; i < StreamFramer::kMaxSenders + 10; ++i)
        f.Feed(Garbage(10), "10.0.0." + std::to_string(i) + ":1");
    EXPECT_EQ(f.framer.GetSenderCount(), StreamFramer::kMaxSenders);
    EXPECT_EQ(f.framer.GetBufferedBytes("10.0.0.0:1"), 0u);
    EXPECT_EQ(f.framer.GetBufferedBytes("10.0.0.73:1"), 10u);
    EXPECT_EQ(f.logger.Count("Removed map entry", kInfo), 10u);
}

TEST(KmallStreamFramer, AHugeStatedLengthDoesNotHoldTheStream)
{
    // A start that claims more than the maximum never makes the bytes wait.
    Framing f;
    // The stated length is above the maximum, so the start is discarded at once and at most the
    // last unexamined bytes stay. Those go in front of the next read, whose datagram must still
    // come out.
    Bytes fake = WithLength(SmallSkm(), 0x7FFFFFFFu);
    f.Feed(fake);
    EXPECT_LE(f.framer.GetBufferedBytes(kSender), StreamFramer::kExamineAbove);
    f.Feed(SmallSpo());
    EXPECT_EQ(f.delivered.size(), 1u);
}

TEST(KmallStreamFramer, ACallbackThatThrowsNeitherRepeatsNorLosesDatagrams)
{
    const Bytes a = SmallSkm(1), b = SmallSkm(2), c = SmallSkm(3);
    std::vector<Bytes> seen;
    bool thrown = false;
    StreamFramer framer(
        [&](std::shared_ptr<Orv::IO::CDataChunk> d) {
            // The datagram is recorded before the throw, so a framer that offered it again would
            // show up as a duplicate in seen.
            seen.emplace_back(d->bytes.begin(), d->bytes.end());
            if (!thrown) {
                thrown = true;
                throw std::runtime_error("subscriber failed");
            }
        },
        nullptr);
    // Both passes use the same framer, so the first has to leave its buffer empty. In the second,
    // 10 bytes of the first datagram are buffered beforehand, which makes the framer work from its
    // buffer. In both, the datagram behind the failed one has to come out with the next call,
    // ahead of c.
    for (const bool buffered : {false, true}) {
        SCOPED_TRACE(buffered ? "from the buffer" : "from the fragment");
        seen.clear();
        thrown = false;
        if (buffered) framer.OnNewData(kSender, a.data(), 10);
        const Bytes first = buffered ? B::Concat({Slice(a, 10, a.size()), b}) : B::Concat({a, b});
        EXPECT_THROW(framer.OnNewData(kSender, first.data(), first.size()), std::runtime_error);
        framer.OnNewData(kSender, c.data(), c.size());
        EXPECT_EQ(seen, (std::vector<Bytes>{a, b, c}));
        EXPECT_EQ(framer.GetBufferedBytes(kSender), 0u);
    }
}

// Good datagrams with garbage between them, fed at random boundaries: each
// good one arrives once, byte for byte, in order.
TEST(KmallStreamFramer, ResynchronisesThroughGarbageAtRandomBoundaries)
{
    std::mt19937 rng(20240518);
    std::vector<Bytes> good;
    Bytes stream;
    for (int i = 0; i < 1500; ++i) {
        Bytes d;
        switch (rng() % 4) {
        case 0: d = SmallSkm(1 + rng() % 4); break;
        case 1: d = SmallSpo(); break;
        case 2: d = SmallMrz(static_cast<std::uint16_t>(i), rng() % 20); break;
        default: d = B::Corrupt(SmallSkm(1), rng() % 2 ? B::Fault::BadTail : B::Fault::LowerCaseType); break;
        }
        // Decides from the bytes whether the framer should deliver this one: the lengths at both
        // ends must agree, which BadTail breaks, and the first letter after the # must be upper
        // case, which LowerCaseType breaks.
        if (B::ReadU32(d, 0) == B::ReadU32(d, d.size() - 4) && d[5] >= 'A' && d[5] <= 'Z') good.push_back(d);
        stream.insert(stream.end(), d.begin(), d.end());
        Bytes junk(rng() % 64);
        for (auto& byte : junk) byte = static_cast<std::uint8_t>(rng());
        stream.insert(stream.end(), junk.begin(), junk.end());
    }
    stream.insert(stream.end(), 64, 0);  // lets the last datagram's check run

    Framing f;
    std::size_t at = 0;
    while (at < stream.size()) {
        const std::size_t n = std::min<std::size_t>(stream.size() - at, 1 + rng() % 4096);
        f.Feed(Slice(stream, at, at + n));
        at += n;
        // Garbage must not make the buffer grow without limit: at most one datagram of maximum
        // length may be waiting, plus the read just added.
        ASSERT_LE(f.framer.GetBufferedBytes(kSender), StreamFramer::kMaxDatagramLength + 4096u);
    }
    ASSERT_EQ(f.delivered.size(), good.size());
    EXPECT_EQ(f.Delivered(), good);
}

// A header that states 16,000,000 bytes, the rest of a small datagram behind it.
Bytes BogusHeader() { return WithLength(SmallSkm(), 16000000u); }

std::vector<Bytes> ValidDatagrams(std::size_t n, std::size_t soundings = 8)
{
    std::vector<Bytes> out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(i % 3 == 0 ? SmallMrz(static_cast<std::uint16_t>(i), soundings) : i % 3 == 1 ? SmallSkm() : SmallSpo());
    return out;
}

// ---- packets (UDP): a datagram never spans two --------------------------------------------------

struct PacketScript {
    const char* name;
    std::vector<Bytes> packets;
    std::vector<Bytes> expected;
    std::size_t discards;  // "Discarding" Error lines at least
};

std::vector<PacketScript> PacketScripts()
{
    const Bytes a = SmallSkm(), b = SmallSpo(), c = SmallMrz(3, 40);
    const Bytes truncated = B::Corrupt(a, B::Fault::Truncated);
    // A start whose length runs past the end of its packet cannot complete, so it is discarded and
    // the search goes on behind it in the same packet. The split datagram counts two discards: the
    // first half lacks its end, the second has no valid start, and neither may affect the packet
    // after them.
    return {
        {"a bogus length alone, then good packets", {BogusHeader(), a, b}, {a, b}, 1},
        {"a bogus length, then good datagrams in the same packet", {B::Concat({BogusHeader(), a, b})}, {a, b}, 1},
        {"a truncated datagram, then a good packet", {truncated, a}, {a}, 1},
        {"good datagrams and a truncated one at the end of the packet", {B::Concat({a, b, Slice(c, 0, 100)}), c},
         {a, b, c}, 1},
        {"a datagram split over two packets is not joined", {Slice(c, 0, 100), Slice(c, 100, c.size()), a}, {a}, 2},
        {"20 bytes or fewer at the end of a packet", {B::Concat({a, Garbage(7)}), b}, {a, b}, 1},
        {"whole datagrams only", {a, B::Concat({b, c})}, {a, b, c}, 0},
    };
}

TEST(KmallStreamFramer, InPacketModeNothingOfAPacketIsKeptForTheNext)
{
    for (const PacketScript& script : PacketScripts()) {
        SCOPED_TRACE(script.name);
        Framing f(true);
        for (const Bytes& packet : script.packets) {
            f.Feed(packet);
            EXPECT_EQ(f.framer.GetBufferedBytes(kSender), 0u);
        }
        EXPECT_EQ(f.Delivered(), script.expected);
        // This is a lower bound, as the search behind a bad start may log more than one discard. A
        // script of whole datagrams must log no error, which is checked exactly.
        EXPECT_GE(f.logger.Count("Discarding", kError), script.discards);
        if (script.discards == 0) {
            EXPECT_EQ(f.logger.CountSeverity(kError), 0u);
        }
    }
}

TEST(KmallStreamFramer, InPacketModeTheLeftOverIsCountedInTheDiscardLine)
{
    Framing f(true);
    const Bytes a = SmallSkm();
    // With 100 bytes left the header can be read, so the message names the type. The 9 bytes fed
    // further down are too few for a header, and their message has none.
    f.Feed(B::Concat({a, Slice(SmallMrz(1, 40), 0, 100)}));
    EXPECT_EQ(f.logger.Count("Datagram '#MRZ' incomplete at the end of the packet. Discarding 100 bytes", kError), 1u);
    f.Feed(B::Concat({a, Garbage(9)}));
    EXPECT_EQ(f.logger.Count("Incomplete datagram at the end of the packet. Discarding 9 bytes", kError), 1u);
}

// ---- a stream (TCP) behind a wrong stated length ------------------------------------------------

TEST(KmallStreamFramer, OnAStreamABogusLengthIsGivenUpAfterTheWaitAndTheDatagramsBehindArrive)
{
    Framing f;
    // Together these must stay below kResyncBytes, or the framer would give up the bogus start
    // early and the checks for no delivery would fail.
    const auto good = ValidDatagrams(150);
    EXPECT_FALSE(f.framer.IsWaiting());
    // 16,000,000 is below 16 MiB, which is 16,777,216, so the length is plausible and the framer
    // has to wait for it. The good datagrams that follow are buffered as if they were its content.
    f.Feed(BogusHeader());
    for (const Bytes& d : good) f.Feed(d);
    EXPECT_TRUE(f.delivered.empty()) << "within the wait the stated datagram may still complete";
    f.framer.ExpireWaits();
    EXPECT_TRUE(f.delivered.empty());
    EXPECT_TRUE(f.framer.IsWaiting()) << "the driver's loop must keep its pace for the expiry";

    std::this_thread::sleep_for(StreamFramer::kResyncWait + std::chrono::milliseconds(50));
    f.framer.ExpireWaits();
    EXPECT_EQ(f.Delivered(), good);
    EXPECT_EQ(f.framer.GetBufferedBytes(kSender), 0u);
    EXPECT_FALSE(f.framer.IsWaiting());
    // The discarded bytes are those really sent with the bogus start, not the 16,000,000 it
    // states. Search resumes at the next datagram, so nothing behind is lost.
    EXPECT_EQ(f.logger.Count("Datagram '#SKM' of 16000000 bytes did not complete, a datagram follows within it. "
                             "Discarding " + std::to_string(BogusHeader().size()) + " bytes",
                             kError),
              1u);
    // Later data goes straight through.
    f.Feed(SmallSpo());
    EXPECT_EQ(f.delivered.size(), good.size() + 1);
}

// The wait of a stated start counts from when its bytes arrived: wrong
// lengths that came together cost one wait in all, not one each, and one
// that came later waits from its own arrival.
TEST(KmallStreamFramer, OnAStreamWrongLengthsThatArrivedTogetherCostOneWait)
{
    using Clock = std::chrono::steady_clock;
    Framing f;
    const auto good = ValidDatagrams(17);
    const auto start = Clock::now();
    for (std::size_t i = 0; i < 16; ++i) {
        f.Feed(BogusHeader());
        f.Feed(good[i]);
    }
    std::this_thread::sleep_for(StreamFramer::kResyncWait / 2);
    const auto late = Clock::now();
    f.Feed(B::Concat({BogusHeader(), good[16]}));

    // The deadline is counted from before the loop, so the 50 ms have to cover the time taken to
    // feed the 16 pairs. With a wait for each wrong length, just the first good datagram would be
    // out by now.
    std::this_thread::sleep_until(start + StreamFramer::kResyncWait + std::chrono::milliseconds(50));
    f.framer.ExpireWaits();
    // On a slow machine the later start may have expired as well, and then 17 deliveries are
    // right. The clock is read after ExpireWaits and late was taken before the feed, so a true
    // value proves that the later start was still within its wait.
    const bool lateStillWaits = Clock::now() - late < StreamFramer::kResyncWait;
    const auto delivered = f.Delivered();
    ASSERT_GE(delivered.size(), 16u) << "each wrong length held the stream a wait of its own";
    EXPECT_EQ(std::vector<Bytes>(delivered.begin(), delivered.begin() + 16),
              std::vector<Bytes>(good.begin(), good.begin() + 16));
    if (lateStillWaits) {
        EXPECT_EQ(delivered.size(), 16u) << "the later wrong length waits from its own arrival";
    }

    std::this_thread::sleep_until(late + StreamFramer::kResyncWait + std::chrono::milliseconds(50));
    f.framer.ExpireWaits();
    EXPECT_EQ(f.Delivered(), good);
    EXPECT_EQ(f.framer.GetBufferedBytes(kSender), 0u);
    // Seventeen of one kind: the first line, then the tenth with its count.
    EXPECT_EQ(f.logger.Count("did not complete, a datagram follows within it", kError), 2u);
    EXPECT_EQ(f.logger.Count("did not complete, a datagram follows within it. Discarding", kError), 2u);
    EXPECT_EQ(f.logger.Count("bytes (10 times)", kError), 1u);
}

TEST(KmallStreamFramer, OnAStreamABogusLengthIsGivenUpOnceEnoughBytesFollow)
{
    // Two bogus starts: the second, itself waiting, goes with the first.
    Framing f;
    f.Feed(BogusHeader());
    f.Feed(BogusHeader());
    std::vector<Bytes> good;
    std::size_t bytes = 0;
    // Counts the good bytes alone, so the buffer, which also holds the two bogus starts, passes
    // the bound during this loop at the latest. No sleep and no ExpireWaits follow: the feeding
    // itself must release the datagrams.
    while (bytes < StreamFramer::kResyncBytes) {
        good.push_back(SmallMrz(static_cast<std::uint16_t>(good.size()), 300));
        bytes += good.back().size();
        f.Feed(good.back());
    }
    // The read that passes the bound frees them all, without waiting.
    EXPECT_EQ(f.Delivered(), good);
    EXPECT_EQ(f.framer.GetBufferedBytes(kSender), 0u);
}

// A stated datagram that holds a complete datagram inside it but completes
// within the wait is delivered whole.
TEST(KmallStreamFramer, OnAStreamADatagramHoldingADatagramIsNotCutWithinTheWait)
{
    // The content begins with a complete datagram, followed by 5000 filler bytes. A framer that
    // searched inside a stated datagram too early would deliver the inner one and cut the outer.
    Bytes body = SmallSkm();
    body.resize(body.size() + 5000, 0x11);
    const Bytes outer = B::Build(B::Header{"#MWC", 0}, body);
    Framing f;
    // The first read holds the whole inner datagram but lacks the last 100 bytes of the outer, so
    // the ExpireWaits that follows sees just what a bogus length would look like, except that the
    // wait is not over.
    f.Feed(Slice(outer, 0, outer.size() - 100));
    f.framer.ExpireWaits();
    f.Feed(Slice(outer, outer.size() - 100, outer.size()));
    EXPECT_EQ(f.Delivered(), std::vector<Bytes>{outer});
    EXPECT_EQ(f.logger.CountSeverity(kError), 0u);
}

// ---- messages only at the logger's level -------------------------------------------------------

TEST(KmallStreamFramer, MessagesBelowTheLoggersLevelAreNotBuilt)
{
    for (const int lowest : {kDebug, kInfo, kError}) {
        SCOPED_TRACE(lowest);
        Framing f;
        f.logger.lowest = lowest;
        const Bytes c = SmallMrz(1, 40);
        // The two reads provoke messages of all three severities: Debug for the incomplete start,
        // Info for the delivered datagrams and Error for the bad tail.
        f.Feed(Slice(c, 0, 100));
        f.Feed(B::Concat({Slice(c, 100, c.size()), B::Corrupt(SmallSpo(), B::Fault::BadTail), SmallSkm()}));
        EXPECT_EQ(f.delivered.size(), 2u);
        EXPECT_EQ(f.logger.unwanted, 0u);
        // Both sides are true or false together: the lines must appear when the level admits them
        // and be absent otherwise. The Error line is expected at each of the three levels.
        EXPECT_EQ(f.logger.CountSeverity(kDebug) > 0, lowest <= kDebug);
        EXPECT_EQ(f.logger.Count("version", kInfo) > 0, lowest <= kInfo);
        EXPECT_EQ(f.logger.CountSeverity(kError), 1u);
    }
}

}  // namespace
