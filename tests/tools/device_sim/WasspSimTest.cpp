// The simulated WASSP S3 sonar: its messages decode into what the driver
// publishes, its answers follow the script, and over a real loopback
// connection it answers the driver's messages and drops the link on request.

#include "devices/wassp_s3/decode/ParseException.h"
#include "devices/wassp_s3/decode/Parser.h"
#include "devices/wassp_s3/translation/TranslationHub.h"
#include "tools/device_sim/wassp/WasspSim.h"
#include "tools/wassp_builder/WasspBuilder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <thread>

namespace {

namespace Sim = Orv::Tools::DeviceSim::Wassp;
namespace S3 = Orv::Decode::WASSP::S3;
namespace W = Orv::Tools::WasspBuilder;

// Feeds bytes made by the simulator to the driver's own parser, so the two must agree on the
// message layout. Chunk wraps a byte vector and stamps it with the current UTC time; Decode passes
// such chunks one by one through a parser and its translation hub and tallies the outcome in a
// Decoded. The tick tests read that tally, the script test hands built requests to Respond and
// checks the replies and the Settings it changes, and the last test runs a Server on its own
// thread and splits the received stream by each message's length field.
std::shared_ptr<Orv::IO::CDataChunk> Chunk(const W::Bytes& b) {
    return std::make_shared<Orv::IO::CDataChunk>(b.data(), b.size(), GetUtcNow());
}

// What the translators make of one tick: valid channels by name.
struct Decoded {
    // beams keeps the count of the latest ping, while the other three add up over the whole list
    // of messages.
    int pings = 0, beams = 0, sidescan = 0, timetags = 0;
    // A name is present only if its channel was valid at least once, so count(name) tells
    // presence, not how often it came.
    std::map<std::string, int> navigation, motion, position;
    std::vector<std::string> errors;
};

// The callbacks are set before the first Parse so that no decoded message goes uncounted. One
// parser serves the whole list.
Decoded Decode(const std::vector<W::Bytes>& messages) {
    Decoded d;
    S3::Parser parser(nullptr);
    S3::Translation::TranslationHub hub(parser);
    hub.SetMultibeamCallback([&](IMultibeamDecoder& m) {
        ++d.pings;
        d.beams = m.GetBeamCount(0);
    });
    hub.SetSidescanCallback([&](ISidescanDecoder&) { ++d.sidescan; });
    // IsValid(0) adds 1 or 0, so an invalid time tag leaves the tally as it was.
    hub.SetTimetagCallback([&](ITimetagDecoder& t) { d.timetags += t.IsValid(0); });
    hub.SetNavObsCallback([&](INavObsDecoder& n) {
        for (int c = 0; c < n.GetCount(); ++c)
            if (n.IsValid(c)) ++d.navigation[n.GetName(c)];
    });
    hub.SetVruObsCallback([&](IVruObsDecoder& v) {
        for (int c = 0; c < v.GetCount(); ++c)
            if (v.IsValid(c)) ++d.motion[v.GetName(c)];
    });
    hub.SetPosObsCallback([&](IPosObsDecoder& p) {
        for (int c = 0; c < p.GetCount(); ++c)
            if (p.IsValid(c)) ++d.position[p.GetName(c)];
    });
    for (const W::Bytes& m : messages) {
        try {
            // Caught per message: one that cannot be parsed adds its text to errors, in message
            // order, and the ones after it are still decoded.
            parser.Parse(Chunk(m));
        } catch (const S3::ParseException& e) {
            d.errors.push_back(e.what());
        }
    }
    return d;
}

TEST(WasspSimTest, ATickDecodesIntoEveryKindTheDriverPublishes) {
    Sim::Options o;
    o.beams = 300;
    const Decoded d = Decode(Sim::TickMessages(o, 1));
    EXPECT_TRUE(d.errors.empty());
    EXPECT_EQ(d.pings, 1);
    EXPECT_EQ(d.beams, 300);
    EXPECT_EQ(d.sidescan, 1);
    EXPECT_EQ(d.timetags, 1);
    for (const char* name : {"PPS_FREQ", "PPS_STATUS", "TD_TEMP", "SOUND_VELO", "SYS_TEMP", "HDT", "PASHR"})
        EXPECT_EQ(d.navigation.count(name), 1u) << name;
    EXPECT_EQ(d.motion.count("TSS1"), 1u);
    EXPECT_EQ(d.motion.count("PASHR"), 1u);
    EXPECT_EQ(d.position.count("GGA"), 1u);
}

TEST(WasspSimTest, DamagedMessagesComeInTurnBeforeTheGoodOnes) {
    Sim::Options o;
    o.badEvery = 2;
    EXPECT_EQ(Sim::TickMessages(o, 1).size(), 8u);
    std::vector<std::uint32_t> lengths;
    std::vector<std::string> ids;
    // With badEvery at 2 each even tick carries one extra message in front, so ticks 2, 4, 6, 8,
    // 10 and 12 fill indexes 0 to 5 below.
    for (std::uint32_t tick = 2; tick <= 12; tick += 2) {
        const auto messages = Sim::TickMessages(o, tick);
        ASSERT_EQ(messages.size(), 9u);
        // The length field is at byte 4 and the eight-character id at byte 8; both are read raw
        // because a damaged message may not parse.
        lengths.push_back(W::ReadU32(messages[0], 4));
        ids.emplace_back(reinterpret_cast<const char*>(messages[0].data()) + 8, 8);
        // Without its first message the tick must still decode to exactly one ping.
        EXPECT_EQ(Decode({messages.begin() + 1, messages.end()}).pings, 1) << tick;
    }
    EXPECT_EQ(lengths[0], 60u);   // short SONASTAT
    EXPECT_EQ(ids[2], "NOTKNOWN");
    EXPECT_EQ(lengths[3], 20u);
    // 2147483632, just under the largest signed 32-bit value; the 3 of the next case is less than
    // the bytes up to the end of the length field itself.
    EXPECT_EQ(lengths[4], 0x7FFFFFF0u);
    EXPECT_EQ(lengths[5], 3u);
    const Decoded shortOnes = Decode({Sim::TickMessages(o, 2)[0], Sim::TickMessages(o, 4)[0]});
    EXPECT_EQ(shortOnes.errors, (std::vector<std::string>{"Invalid data size to parse SonarStatus",
                                                          "Invalid data size to parse RawBathyData"}));
}

TEST(WasspSimTest, AnswersFollowTheScript) {
    W::PingRequest command;
    // An accepted command comes back with 128 in place of the 1, a refused one with 129, which is
    // 128 with the 1 kept.
    command.statusWord = 1 | W::kAllPingRequestFlags;
    command.pingState = 3;
    command.range = 250.0f;
    const W::Bytes bytes = W::Build(command);
    struct Case {
        Sim::Answer answer;
        std::vector<std::uint32_t> statusWords;
        // A partial answer shows the order: the first reply covers the ping state alone and still
        // reports the default range of 100, the second covers the other flags and reports 250.
        std::vector<float> replyRanges;  // what each reply reports
        float rangeAfter;
    } cases[] = {
        {Sim::Answer::Accept, {128 | W::kAllPingRequestFlags}, {250.0f}, 250.0f},
        {Sim::Answer::Partial, {128 | W::kPingStateFlag, 128 | (W::kAllPingRequestFlags & ~W::kPingStateFlag)},
         {100.0f, 250.0f}, 250.0f},
        {Sim::Answer::Refuse, {129 | W::kAllPingRequestFlags}, {100.0f}, 100.0f},
        {Sim::Answer::Silent, {}, {}, 100.0f},
    };
    for (const Case& c : cases) {
        // Fresh for each case, since Respond changes it: a 250 left by Accept would break the 100
        // expected after Refuse.
        Sim::Settings settings;
        const auto replies = Sim::Respond(bytes, c.answer, settings);
        std::vector<std::uint32_t> words;
        std::vector<float> ranges;
        for (const auto& r : replies) {
            words.push_back(W::ReadU32(r, 20));
            ranges.push_back(S3::PingRequest(Chunk(r)).GetRange());
        }
        EXPECT_EQ(words, c.statusWords);
        EXPECT_EQ(ranges, c.replyRanges);
        EXPECT_EQ(settings.range, c.rangeAfter);
    }
    // The status request is answered with the settings, as they are.
    W::PingRequest request;
    request.statusWord = 2;
    Sim::Settings settings;
    settings.range = 321.0f;
    // Silent holds back replies to commands only, so this request still gets its one reply.
    const auto status = Sim::Respond(W::Build(request), Sim::Answer::Silent, settings);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(S3::PingRequest(Chunk(status[0])).GetRange(), 321.0f);
    EXPECT_EQ(S3::PingRequest(Chunk(status[0])).GetRole(), 128);
}

TEST(WasspSimTest, OverLoopbackItAcknowledgesStreamsAndDrops) {
    Sim::Options o;
    o.rate = 50;
    o.count = 4;
    // The four ticks are split over two connections: two before the drop, two after it.
    o.dropAfter = 2;
    o.linger = 0.2;
    o.seconds = 10;
    Sim::Server server(o);
    ASSERT_FALSE(server.Failed());
    std::ostringstream log;
    Sim::Stats stats;
    std::thread run([&] { stats = server.Run(log); });

    // Uses EXPECT because a fatal ASSERT returns without a value, which a lambda returning the
    // bytes cannot do.
    const auto connect = [&] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(server.Port());
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        W::MessageRequest subscription;
        subscription.ids = {"BATHYRAW"};
        const W::Bytes b = W::Build(subscription);
        EXPECT_EQ(::send(fd, b.data(), b.size(), 0), static_cast<ssize_t>(b.size()));
        std::vector<std::uint8_t> all;
        std::uint8_t buffer[65536];
        // Reads until the server closes the link or recv fails, so the second connection starts
        // only after the first has ended.
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) all.insert(all.end(), buffer, buffer + n);
        ::close(fd);
        return all;
    };
    const std::vector<std::uint8_t> first = connect();
    const std::vector<std::uint8_t> second = connect();
    // Joined before any ASSERT can leave the test, as destroying a joinable thread ends the
    // process, and before stats is read, as the thread writes it.
    run.join();
    // The acknowledgement, two ticks of 8 messages, then half a BATHYRAW.
    ASSERT_GE(first.size(), 76u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.data()) + 8, 8), "MSG_REQ_");
    EXPECT_EQ(W::ReadU32(W::Bytes(first.begin(), first.begin() + 76), 20), 128u);
    std::size_t at = 0, whole = 0;
    // Steps over a message only if its 8 leading bytes and its full stated length have arrived.
    // After the acknowledgement and 16 tick messages, whole is 17 and at stands at the start of
    // the cut one.
    while (at + 8 <= first.size() && at + W::ReadU32(W::Bytes(first.begin() + at, first.begin() + at + 8), 4) <= first.size()) {
        at += W::ReadU32(W::Bytes(first.begin() + at, first.begin() + at + 8), 4);
        ++whole;
    }
    EXPECT_EQ(whole, 1u + 2 * 8);
    EXPECT_GT(first.size(), at) << "a message cut in the middle";
    EXPECT_GT(second.size(), 76u);
    EXPECT_EQ(stats.connections, 2u);
    EXPECT_EQ(stats.subscriptions, 2u);
    EXPECT_EQ(stats.drops, 1u);
    EXPECT_EQ(stats.ticks, 4u);
}

}  // namespace
