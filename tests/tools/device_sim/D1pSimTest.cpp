// The simulator's D1P sonar: its command line, its script decoded by the D1P
// decoder (the survey line's sensor lines, the bad datagrams refused as
// intended), and the program sending its datagrams to a loopback socket.

#include "devices/imagenex_d1p/DatagramD1P.h"
#include "tools/device_sim/d1p/D1pSim.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace Orv::Tools::DeviceSim::D1p;
using namespace Orv::Devices::ImagenexD1P;

namespace {

// ParseOptions expects the program name first, as in main. The pointers refer into words, so they
// are collected only after the insertion, which may move the strings.
std::optional<Options> Parse(std::vector<std::string> words, std::string& error) {
    words.insert(words.begin(), "orv-device-sim");
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    return ParseOptions(static_cast<int>(argv.size()), argv.data(), error);
}

TEST(D1pSimTest, CommandLine) {
    std::string error;
    const auto o = Parse({"--port", "4999", "--count", "3", "--rate", "0", "--beams", "720", "--head", "1",
                          "--bad-every", "2", "--no-external", "--talker", "GN"},
                         error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->port, 4999);
    EXPECT_EQ(o->count, 3u);
    EXPECT_EQ(o->beams, 720u);
    EXPECT_EQ(o->head, 1);
    EXPECT_EQ(o->badEvery, 2u);
    EXPECT_TRUE(o->noExternal);
    EXPECT_EQ(o->talker, "GN");
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"--host", "10.0.0.1"}, {"--port", "0"}, {"--beams", "2001"},
                                               {"--talker", "G"}, {"--count"}, {"--transport", "udp"}}) {
        // Cleared for each case so that text left by the previous one cannot pass for a new
        // message.
        error.clear();
        EXPECT_FALSE(Parse(bad, error)) << bad[0];
        EXPECT_FALSE(error.empty()) << bad[0];
    }
    error.clear();
    // A request for help yields no options, like a mistake, but leaves the error text empty; that
    // is how a caller tells the two apart.
    EXPECT_FALSE(Parse({"--help"}, error));
    EXPECT_TRUE(error.empty());
}

// Fourteen pings with a bad datagram before each good one run through the seven kinds of damage
// twice. Each pair goes through one decoder, so a refused datagram must not spoil the good one
// that follows it.
TEST(D1pSimTest, TheLineDecodesAndTheBadDatagramsAreRefused) {
    Options o;
    o.count = 14;
    o.beams = 64;
    o.badEvery = 1;
    o.startTime = 1797336000;  // 2026-12-15 12:00:00 UTC
    std::vector<Rejection> refusals;
    double firstLatitude = 0.0, lastLatitude = 0.0;
    for (std::uint32_t i = 0; i < o.count; ++i) {
        const std::vector<Item> items = MakePing(o, i);
        ASSERT_EQ(items.size(), 2u);
        EXPECT_TRUE(items[0].bad);
        // A new decoder for each ping, so neither the last rejection nor the sensor values can
        // carry over from the ping before.
        CDatagramD1P decoder;
        decoder.useMessageTime = true;
        CDrvInputMultibeamX::PingEntry ping;
        const Item& bad = items[0];
        // Recorded as None when the decoder accepts the datagram, which the list below expects for
        // three of the seven kinds.
        if (decoder.DecodePing(bad.bytes.data(), bad.bytes.size(), SYSTEMTIME{}, ping, 0))
            refusals.push_back(Rejection::None);
        else
            refusals.push_back(decoder.LastRejection());

        const Item& good = items[1];
        ASSERT_TRUE(decoder.DecodePing(good.bytes.data(), good.bytes.size(), SYSTEMTIME{}, ping, 0)) << i;
        // Ping numbers start at 1 while the script index starts at 0.
        EXPECT_EQ(ping.header.pingNumber, static_cast<std::int32_t>(i + 1));
        EXPECT_EQ(ping.header.beamCount, 64);
        const auto& s = decoder.Sensors();
        EXPECT_TRUE(s.hasPosition && s.hasZda && s.hasMotion && s.hasHeading) << i;
        EXPECT_DOUBLE_EQ(s.heading, o.course);
        EXPECT_NEAR(decoder.GetTimetagDelay(), 0.1, 1e-3);
        if (i == 0) firstLatitude = s.latitude;
        lastLatitude = s.latitude;
    }
    EXPECT_GT(lastLatitude, firstLatitude);  // north-east along the line
    // The kinds in turn. The decoder alone takes the truncated one (only its
    // external section is cut), the one with a huge nTotalBytes and the one
    // without "D1P": the framing refuses those.
    const std::vector<Rejection> expected = {
        Rejection::None,         Rejection::ProfileOutside, Rejection::None, Rejection::ProfileOutside,
        Rejection::BeamsOutside, Rejection::HeadIndex,      Rejection::None};
    // Entry 7 is compared with expected[0] again, so the second round must repeat the first.
    for (std::size_t i = 0; i < refusals.size(); ++i) EXPECT_EQ(refusals[i], expected[i % 7]) << i;
}

TEST(D1pSimTest, TheProgramSendsItsDatagramsToTheLoopbackPort) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    // Port 0 lets the kernel choose a free one, which getsockname then reports. The socket is
    // bound before the program starts, so datagrams queue here even if they arrive before the
    // first receive.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t length = sizeof a;
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length), 0);
    const std::string command = std::string(ORV_DEVICE_SIM) + " --device d1p --port " +
                                std::to_string(ntohs(a.sin_port)) + " --count 5 --rate 50 --beams 32";
    std::FILE* child = ::popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::vector<std::int32_t> numbers;
    // Larger than the largest UDP payload, so a datagram cannot be cut on receipt and the size
    // check below means what it says.
    std::vector<std::uint8_t> buffer(65536);
    pollfd p{fd, POLLIN, 0};
    // Waits up to ten seconds for each datagram; a program that sends too few ends the loop and
    // fails the comparison of numbers.
    while (numbers.size() < 5 && ::poll(&p, 1, 10000) == 1) {
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        ASSERT_GT(n, 390);
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 3), "D1P");
        // The length stored at offset 4 must equal what arrived, so the datagram came whole.
        EXPECT_EQ(ReadU32(buffer.data() + 4), static_cast<std::uint32_t>(n));
        numbers.push_back(ReadI32(buffer.data() + Field::kPingNumber));
    }
    // The last byte stays zero so the text is terminated when printed. The output is read before
    // pclose, which closes the pipe, waits for the program and returns its exit status.
    char summary[256] = {};
    const std::size_t read = std::fread(summary, 1, sizeof summary - 1, child);
    EXPECT_EQ(::pclose(child), 0);
    ::close(fd);
    EXPECT_EQ(numbers, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
    EXPECT_NE(std::string(summary, read).find("sent 5 D1P datagrams"), std::string::npos) << summary;
}

}  // namespace
