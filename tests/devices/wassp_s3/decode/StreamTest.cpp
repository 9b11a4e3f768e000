// S3 messages through the packetizer as the handler configures it, at
// random read boundaries, with garbage between them.
#include "devices/wassp_s3/decode/ParseException.h"
#include "io/Packetizer.h"

#include "tests/devices/wassp_s3/decode/WasspTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace WasspTest;
using Orv::IO::Packetizer::SizedPacketizer;

const std::vector<std::uint8_t> kSync = {0xA1, 0xB2, 0xC3, 0xD4};

// One message of each parsed kind, marked with `n` where the kind has room.
std::vector<std::pair<Bytes, std::string>> Messages(std::uint32_t n)
{
    W::RawBathy bathy;
    bathy.pingNumber = static_cast<std::int32_t>(n);
    bathy.beams = W::MakeBeams(n % 7);
    W::Sidescan side;
    side.pingNumber = n;
    side.channels = W::MakeChannels(2, n % 5);
    W::RawSensor sensor;
    sensor.timeStamp = n;
    sensor.data = W::ToBytes("$HEHDT,123.4,T*2B\r\n");
    W::PpsStatus pps;
    pps.messageTimeStamp = n;
    W::SonarStatus sonar;
    sonar.linkSpeed = n;
    W::PingRequest ping;
    ping.powerLevel = static_cast<std::int32_t>(n);
    W::GeneralMessage general;
    general.text = std::string(n % 11, 'x');
    W::MessageRequest request;
    request.ids = {"BATHYRAW", "SIDEDATA", "RAW_SENS"};
    const std::string m = std::to_string(n);
    return {
        {W::Build(bathy), "BATHYRAW:" + m},
        {W::Build(side), "SIDEDATA:" + m},
        {W::Build(sensor), "RAW_SENS:" + m},
        {W::Build(pps), "PPSSTATS:" + m},
        {W::Build(sonar), "SONASTAT:" + m},
        {W::Build(ping), "PING_REQ:" + m},
        {W::Build(general), "GEN_MESG:" + std::to_string(n % 11)},
        {W::Build(request), "MSG_REQ_"},
        {W::Build(W::SensorUpdates{}), "SENUPDAT"},
        {W::Build("SYS_INFO", Bytes(40, 0x11)), ""},  // logged only
    };
}

Bytes SyncWithLength(std::uint32_t length)
{
    Bytes b = kSync;
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    return b;
}

// Garbage of the kinds the stream must survive; `shortPackets` counts those
// that frame as a packet below the S3 header (the parser's too-small line).
Bytes Garbage(std::mt19937& rng, std::size_t& shortPackets)
{
    switch (rng() % 7) {
    case 0: {  // random bytes, never a start word
        Bytes b(1 + rng() % 50);
        for (auto& x : b) x = static_cast<std::uint8_t>(rng() % 0xA0);
        return b;
    }
    case 1: return SyncWithLength(0);           // below the length field's end
    case 2: return SyncWithLength(7);           // still below
    case 3: return SyncWithLength(0xFFFFFFFF);  // beyond the packetizer's bound
    case 4: return SyncWithLength(Orv::IO::Packetizer::Packetizer_imp::kDefaultMaxPacketLength + 1);
    case 5: {  // a framed packet below the S3 header, with its bytes
        ++shortPackets;
        Bytes b = SyncWithLength(20);
        b.resize(20, 0x22);
        return b;
    }
    default: return Bytes{0xA1, 0xB2, 0xC3};  // part of a start word
    }
}

TEST(WasspS3Stream, MessagesSurviveGarbageAndAnyReadBoundary)
{
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        Bytes stream;
        std::vector<std::string> expected;
        std::size_t shortPackets = 0;
        for (std::uint32_t round = 0; round < 6; ++round)
            for (auto& [bytes, call] : Messages(seed * 100 + round)) {
                if (rng() % 2) {
                    const Bytes g = Garbage(rng, shortPackets);
                    stream.insert(stream.end(), g.begin(), g.end());
                }
                stream.insert(stream.end(), bytes.begin(), bytes.end());
                if (!call.empty()) expected.push_back(call);
            }

        RecordingParser p;
        SizedPacketizer<std::uint32_t> packetizer(kSync, 4, 1, 0);
        const auto subscription =
            packetizer.SubscribeToPacketEvent([&](std::shared_ptr<Orv::IO::CDataChunk> m) { p.parser.Parse(m); });
        std::size_t at = 0;
        while (at < stream.size()) {
            const std::size_t n = std::min<std::size_t>(stream.size() - at, 1 + rng() % 300);
            packetizer.AddData(Chunk(Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
                                           stream.begin() + static_cast<std::ptrdiff_t>(at + n))));
            at += n;
        }
        EXPECT_EQ(p.calls, expected);
        EXPECT_EQ(p.log.Count("too small to contain the message header", 4), shortPackets);
        EXPECT_EQ(p.log.Count("Parsed a SystemInformation message.", 0), 6u);
    }
}

// A message refused by its class costs only itself when the caller catches
// around Parse, as the handler does.
TEST(WasspS3Stream, ARefusedMessageCostsOnlyItself)
{
    W::RawBathy claims;
    claims.beams = W::MakeBeams(2);
    claims.beamCount = 200;
    W::RawBathy good;
    good.pingNumber = 8;
    const Bytes stream = W::Concat({W::Build(claims), W::Build(good)});

    RecordingParser p;
    SizedPacketizer<std::uint32_t> packetizer(kSync, 4, 1, 0);
    std::vector<std::string> errors;
    const auto subscription = packetizer.SubscribeToPacketEvent([&](std::shared_ptr<Orv::IO::CDataChunk> m) {
        try {
            p.parser.Parse(m);
        } catch (const S3::ParseException& e) {
            errors.push_back(e.what());
        }
    });
    packetizer.AddData(Chunk(stream));
    EXPECT_EQ(errors, std::vector<std::string>{"Invalid data size to parse RawBathyData"});
    EXPECT_EQ(p.calls, std::vector<std::string>{"BATHYRAW:8"});
}

}  // namespace
