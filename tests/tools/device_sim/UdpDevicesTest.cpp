// The device simulator's UDP devices: the --device selector and options, the
// VLOC sentences and MFAM packets it makes (read back with the driver's own
// parser and packet check), and a run over loopback.

#include "devices/forssea_vloc/VLocParser.h"
#include "devices/geometrics_mfam/MfamPacket.h"
#include "tools/device_sim/lib/UdpDevices.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Orv::Tools::DeviceSim;
using Orv::Decode::Forssea::VLOC::CVLocParser;
using Orv::Decode::Forssea::VLOC::VLocFix;

// The pointers refer to the strings inside args, so they are collected only after the insertion,
// which may move those strings. They stay valid until this function returns.
std::optional<UdpOptions> Parse(std::vector<std::string> args, std::string& error) {
    args.insert(args.begin(), "orv-device-sim");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    return ParseUdpOptions(static_cast<int>(argv.size()), argv.data(), error);
}

TEST(UdpDevicesOptions, TheSelectorAndTheOptions) {
    const char* kmall[] = {"sim", "--count", "3"};
    EXPECT_EQ(SelectedDevice(3, kmall), "kmall");
    const char* vloc[] = {"sim", "--count", "3", "--device", "vloc"};
    EXPECT_EQ(SelectedDevice(5, vloc), "vloc");
    // Both the option and its value go, while the program name stays in front, so what is left is
    // again a complete command line.
    EXPECT_EQ(WithoutDeviceOption(5, vloc), (std::vector<std::string>{"sim", "--count", "3"}));
    // The device may also be joined to the option with an equals sign, which makes it a single
    // argument.
    const char* mfam[] = {"sim", "--device=mfam"};
    EXPECT_EQ(SelectedDevice(2, mfam), "mfam");

    struct Case {
        std::vector<std::string> args;
        std::string error;  // empty: accepted
    };
    const std::vector<Case> cases = {
        {{"--device", "vloc", "--port", "3000", "--rate", "5", "--target", "7", "--form", "abs"}, ""},
        {{"--device", "mfam", "--malformed-every", "3"}, ""},
        {{"--device", "d2"}, "unknown device 'd2'"},
        {{"--device", "vloc", "--host", "10.0.0.1"}, "--host must be a loopback address"},
        {{"--device", "vloc", "--port", "0"}, "bad value '0' for --port"},
        {{"--device", "vloc", "--form", "round"}, "bad value 'round' for --form"},
        {{"--device", "mfam", "--beams", "3"}, "unknown option --beams"},
        {{"--device", "mfam", "--count"}, "option --count needs a value"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that a message from an earlier case cannot satisfy a later
        // one.
        std::string error;
        const auto o = Parse(c.args, error);
        // Options must come back exactly when the case names no error. The second argument, the
        // device name, serves only as a label for a failure.
        EXPECT_EQ(o.has_value(), c.error.empty()) << c.args[1];
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    std::string error;
    EXPECT_EQ(Parse({"--device", "vloc"}, error)->rate, 10.0);
    EXPECT_EQ(Parse({"--device", "mfam"}, error)->rate, 25.0);
    // An explicit 0 must be kept and not be taken for "not given", which would bring back the
    // default of 25.
    EXPECT_EQ(Parse({"--device", "mfam", "--rate", "0"}, error)->rate, 0.0);
    const auto o = Parse({"--device", "vloc", "--port", "3000", "--target", "7", "--form", "abs"}, error);
    EXPECT_EQ(o->port, 3000);
    EXPECT_EQ(o->target, 7);
    EXPECT_EQ(o->form, VlocForm::Absolute);
}

TEST(UdpDevicesVloc, SentencesOfAMovingTargetParseAndMalformedOnesFailEachWithItsReason) {
    UdpOptions o;
    // A fixed start makes the time of each sentence predictable: sentence 3 must carry the start
    // plus 0.3 seconds, give or take 2 milliseconds.
    o.startTime = 1700000000;
    o.target = 5;
    double lastY = -1.0;
    for (std::uint32_t i = 0; i < 6; ++i) {
        const VLocFix fix = CVLocParser::ParseSentence(VlocSentence(o, i));
        // With the form left at its default, the sentences alternate: even ones are absolute, odd
        // ones are not.
        EXPECT_EQ(fix.absolute, i % 2 == 0) << i;
        EXPECT_EQ(fix.targetId, 5);
        // Each position is compared only with the one just before it, so this shows movement
        // between neighbours, not that a position never returns.
        EXPECT_NE(fix.y, lastY) << "the target moves";
        lastY = fix.y;
        EXPECT_NEAR(fix.time - CORVTime(1700000000.0), i * 0.1, 0.002);
    }
    // Sentence 0 was absolute in the loop above, so a false here shows that the chosen form
    // overrides the alternation.
    o.form = VlocForm::Plain;
    EXPECT_FALSE(CVLocParser::ParseSentence(VlocSentence(o, 0)).absolute);

    // Indexed by the malformation number, so the entries must stay in the order in which
    // VlocMalformationFor hands out its kinds.
    const std::vector<std::string> reasons = {"Invalid number of tokens", "Invalid header: $VLOCX", "",
                                              "is not a number"};
    for (std::uint32_t n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(static_cast<int>(VlocMalformationFor(n)), static_cast<int>(n));
        try {
            CVLocParser::ParseSentence(MalformedVloc(o, 3, n));
            // Reached only when the parser accepts the sentence, since a refusal arrives as an
            // exception.
            ADD_FAILURE() << "parsed";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(reasons[n]), std::string::npos) << e.what();
        }
    }
}

TEST(UdpDevicesMfam, PacketsOfFortySamplesAndTheFourMalformedKinds) {
    // Packet 60 is far enough along for the counter to have wrapped: 60 * 40 = 2400, which leaves
    // 352 for the first sample and 391 for the last.
    const Bytes p = MfamPacket(60);
    ASSERT_EQ(p.size(), 1380u);
    Orv::Devices::Mfam::MfamSamples samples;
    ASSERT_TRUE(Orv::Devices::Mfam::ExtractSamples(p, samples));
    // Counters run on over packets and wrap at 2048.
    EXPECT_EQ(Orv::Devices::Mfam::SampleCounter(samples[0].counter), (60 * 40) % 2048);
    EXPECT_EQ(Orv::Devices::Mfam::SampleCounter(samples[39].counter), (60 * 40 + 39) % 2048);
    EXPECT_NEAR(Orv::Devices::Mfam::FieldValue(samples[5].field1), 50.0, 0.01);
    EXPECT_NEAR(Orv::Devices::Mfam::FieldValue(samples[5].field2), 48.0, 0.01);
    // The first two kinds are one byte too short and one too long. The other two keep the proper
    // 1380 bytes, so a check of the size alone would accept them.
    const std::vector<std::size_t> sizes = {1379, 1381, 1380, 1380};
    for (std::uint32_t n = 0; n < 4; ++n) {
        const Bytes bad = MalformedMfam(60, n);
        EXPECT_EQ(bad.size(), sizes[n]);
        EXPECT_FALSE(Orv::Devices::Mfam::ExtractSamples(bad, samples)) << n;
    }
}

// A receiving socket on a free loopback port.
class Receiver {
public:
    // The port in the zeroed address is 0, which makes bind pick a free one; getsockname then
    // reads back which it was. The constructor has to finish before anything is sent, because the
    // sender needs this port.
    Receiver() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a);
        socklen_t length = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
        // Asks for one mebibyte, because the test reads nothing until PlayUdp has returned and the
        // datagrams have to wait in the socket until then.
        const int size = 1 << 20;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    ~Receiver() { ::close(fd_); }
    std::uint16_t Port() const { return port_; }
    // Collects datagrams in order of arrival until 300 milliseconds pass without one, or until
    // poll or recv fails. Every complete call therefore ends with that wait.
    std::vector<Bytes> All() {
        std::vector<Bytes> got;
        pollfd p{fd_, POLLIN, 0};
        while (::poll(&p, 1, 300) == 1) {
            // Larger than any UDP datagram can be, so nothing is cut off; the buffer is then
            // shrunk to the length that recv reports.
            Bytes b(70000);
            const ssize_t n = ::recv(fd_, b.data(), b.size(), 0);
            if (n < 0) break;
            b.resize(static_cast<std::size_t>(n));
            got.push_back(b);
        }
        return got;
    }

private:
    int fd_;
    // Kept in host byte order, ready to be put into the options.
    std::uint16_t port_ = 0;
};

TEST(UdpDevicesPlay, BothDevicesSendTheirCountWithMalformedOnesBetween) {
    for (const UdpDevice device : {UdpDevice::Vloc, UdpDevice::Mfam}) {
        // A new socket for each device, so leftovers of one run cannot be counted in the next. It
        // is bound before PlayUdp starts, as datagrams sent to a port nobody holds would be lost.
        Receiver receiver;
        UdpOptions o;
        o.device = device;
        o.port = receiver.Port();
        o.count = 9;
        o.rate = 0.0;
        // Malformed datagrams come on top of the count: 9 good ones with one extra for every third
        // make 3 malformed and 12 received.
        o.malformedEvery = 3;
        std::ostringstream log;
        const UdpStats stats = PlayUdp(o, log);
        EXPECT_FALSE(stats.failed) << log.str();
        EXPECT_EQ(stats.datagrams, 9u);
        EXPECT_EQ(stats.malformed, 3u);
        const std::vector<Bytes> got = receiver.All();
        // Fatal on purpose, since the pattern of positions checked below only holds for a complete
        // set.
        ASSERT_EQ(got.size(), 12u);
        // Each malformed one goes right before the good one it precedes.
        for (std::size_t i = 0; i < got.size(); ++i) {
            // Every group of four is good, good, malformed, good, which puts the malformed ones at
            // 2, 6 and 10.
            const bool malformed = i % 4 == 2;
            if (device == UdpDevice::Mfam) {
                Orv::Devices::Mfam::MfamSamples samples;
                EXPECT_EQ(Orv::Devices::Mfam::ExtractSamples(got[i], samples), !malformed) << i;
            } else {
                const std::string text(got[i].begin(), got[i].end());
                // The packet check answers with a bool, but the sentence parser reports by
                // throwing, so its outcome is turned into a flag before the same comparison.
                bool parsed = true;
                try {
                    CVLocParser::ParseSentence(text);
                } catch (const std::exception&) {
                    parsed = false;
                }
                EXPECT_EQ(parsed, !malformed) << i << ": " << text;
            }
        }
        // The summary gives the good datagrams alone, 9 and not 12.
        EXPECT_NE(UdpSummary(o, stats).find("sent 9 "), std::string::npos);
    }
}

}  // namespace
