// orv-driver FORSSEA_VLOC end to end: this process plays the host (the host
// simulator's library) and the VLOC (loopback UDP with the device
// simulator's sentences).

#include "driver/channels/ObservationRecords.h"
#include "driver/channels/UsblTargetChannel.h"
#include "driver/ipc/HostLinkNames.h"
#include "driver/ipc/IpcBuffer.h"
#include "foundation/time/OrvTimeConversions.h"
#include "platform/SystemTime.h"
#include "tests/platform/CrossProcess.h"
#include "tools/device_sim/lib/UdpDevices.h"
#include "tools/host_sim/lib/BlockBuilders.h"
#include "tools/host_sim/udp_devices/UdpDeviceHost.h"
#include "tools/host_sim/udp_devices/VlocDemo.h"
#include "devices/forssea_vloc/VLocParser.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Orv::HostSim;
using namespace Orv::HostSim::UdpDevices;
using namespace Orv::HostLink;
namespace Sim = Orv::Tools::DeviceSim;

namespace {

constexpr std::uint32_t kWaitMs = 20000;

class Sender {
public:
    Sender() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~Sender() { ::close(fd_); }
    bool Send(const std::string& text, std::uint16_t port) const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::sendto(fd_, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
               static_cast<ssize_t>(text.size());
    }

private:
    int fd_;
};

// True when a socket without address reuse can bind the port: no provider holds it.
bool PortFree(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    const bool ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

double UnixOf(const SYSTEMTIME& t) {
    return (CORVTime(SystemTimeToMjdTime(t)) - CORVTime(0.0));
}

class VlocDriverTest : public ::testing::Test {
protected:
    VlocDriverTest() : watchdog_(240) {}

    void StartHost(bool utc, int linkIndex = 0) {
        UdpDeviceHostOptions options;
        options.linkIndex = linkIndex;
        options.word = "FORSSEA_VLOC";
        options.definitions = VlocDefinitions("3");
        options.useMessageTime = utc;
        options.driverName = "VLOC";
        options.folderStem = "orv_vloc_test";
        host_ = std::make_unique<UdpDeviceHost>(ORV_DRIVER_EXE, options);
        sim_.port = host_->Port();
        sim_.target = 3;
        sim_.form = Sim::VlocForm::Absolute;
        // An hour ago: the sentences' own time is told apart from the arrival.
        sim_.startTime = static_cast<std::uint32_t>(std::time(nullptr) - 3600);
    }
    void Start(bool utc, int linkIndex = 0, const SYSTEMTIME* pps = nullptr) {
        StartHost(utc, linkIndex);
        // Before the driver's first pass: the providers stamp with the PPS
        // time of the pass before a datagram.
        if (pps) host_->Pps().SetFixedTime(*pps);
        std::string error;
        ASSERT_TRUE(host_->Start(kWaitMs, error)) << error;
        ASSERT_TRUE(WaitForLog(OpenLine())) << host_->Logs();
        // The pass after CMD_INIT (a reset) reported new data.
        host_->Host().WaitForUpdate(kWaitMs);
    }
    std::string OpenLine() const { return "OpenSocket 0.0.0.0:" + std::to_string(host_->Port()); }

    bool WaitForLog(const std::string& part, std::size_t count = 1) {
        return WaitUntil([&] { return Occurrences(host_->Logs(), part) >= count; }, kWaitMs);
    }
    VlocSeen Read() {
        VlocSeen seen;
        host_->WithOutput([&](const CIpcBuffer& output) { ReadVloc(output, seen); });
        return seen;
    }
    // Sends until block 39's target has this X (the provider may still be
    // binding when the first is sent).
    bool SendUntilArrived(const std::string& sentence, double x) {
        return WaitUntil(
            [&] {
                sender_.Send(sentence, host_->Port());
                return WaitUntil([&] { const VlocSeen s = Read(); return s.target && std::fabs(s.target->dx - x) < 1e-9; },
                                 500);
            },
            kWaitMs);
    }
    std::string Sentence(std::uint32_t index) { return Sim::VlocSentence(sim_, index); }
    double XOf(std::uint32_t index) {
        return Orv::Decode::Forssea::VLOC::CVLocParser::ParseSentence(Sentence(index)).x;
    }
    void ExpectCleanExit() { EXPECT_EQ(host_->Finish(kWaitMs), std::optional<int>(0)); }

    OrvTest::Watchdog watchdog_;
    std::unique_ptr<UdpDeviceHost> host_;
    Sim::UdpOptions sim_;
    Sender sender_;
};

TEST_F(VlocDriverTest, AnAbsoluteSentenceFillsTheTargetNavigationAndMotionBlocksAndBadOnesWriteNothing) {
    Start(false);
    const std::string good = Sentence(4);
    const auto fix = Orv::Decode::Forssea::VLOC::CVLocParser::ParseSentence(good);
    ASSERT_TRUE(SendUntilArrived(good, fix.x));
    const std::size_t sent = Occurrences(host_->Logs(), "Received ");

    const VlocSeen seen = Read();
    ASSERT_TRUE(seen.target);
    const UsblObsRecord& t = *seen.target;
    EXPECT_EQ(t.dxId, 1);
    EXPECT_EQ(t.dyId, 2);
    EXPECT_EQ(t.dzId, 3);
    EXPECT_DOUBLE_EQ(t.dy, fix.y);
    EXPECT_DOUBLE_EQ(t.dz, fix.z);
    EXPECT_FLOAT_EQ(t.targetValue3, static_cast<float>(fix.pitch));
    EXPECT_FLOAT_EQ(t.targetValue2, static_cast<float>(fix.roll));
    EXPECT_FLOAT_EQ(t.targetValue1, static_cast<float>(fix.yaw));
    EXPECT_FLOAT_EQ(t.targetQuality, 0.0f);
    EXPECT_FLOAT_EQ(t.dzStdDev, static_cast<float>(fix.sdZ));
    // Without "UTC" the fix carries its time of arrival, not the sentence's.
    EXPECT_NEAR(UnixOf(t.time), static_cast<double>(std::time(nullptr)), 60.0);

    // Block 11: "3SDX" .. "3SDYAW" (ids 7..12) and the heading (id 6), whose
    // slot id 2 the driver made "YAW", with the absolute yaw.
    const std::vector<std::pair<std::int32_t, double>> nav = {{6, fix.absYaw},   {7, fix.sdX},    {8, fix.sdY},
                                                              {9, fix.sdZ},      {10, fix.sdPitch}, {11, fix.sdRoll},
                                                              {12, fix.sdYaw}};
    ASSERT_EQ(seen.navigation.size(), nav.size());
    for (const auto& [id, value] : nav) EXPECT_DOUBLE_EQ(seen.navigation.at(id).value, value) << "observation " << id;
    EXPECT_FLOAT_EQ(seen.navigation.at(6).stdDev, static_cast<float>(fix.sdYaw));
    // Block 40: the absolute roll and pitch.
    ASSERT_TRUE(seen.motion);
    EXPECT_DOUBLE_EQ(seen.motion->roll, fix.absRoll);
    EXPECT_DOUBLE_EQ(seen.motion->pitch, fix.absPitch);
    EXPECT_FLOAT_EQ(seen.motion->rollStdDev, static_cast<float>(fix.sdRoll));

    // Truncated, corrupted and oversized datagrams: nothing written, one line
    // for each kind of error (the oversized one repeats the truncated one's).
    const std::vector<std::string> bad = {good.substr(0, good.size() / 2), Sim::MalformedVloc(sim_, 5, 1),
                                          Sim::MalformedVloc(sim_, 5, 2), Sim::MalformedVloc(sim_, 5, 3),
                                          good + std::string(30000, ',')};
    for (const std::string& b : bad) ASSERT_TRUE(sender_.Send(b, host_->Port()));
    ASSERT_TRUE(WaitForLog("Received ", sent + bad.size())) << host_->Logs();
    EXPECT_TRUE(WaitForLog("Failed to parse data: ", bad.size() - 1)) << host_->Logs();
    const VlocSeen after = Read();
    ASSERT_TRUE(after.target);
    EXPECT_EQ(std::memcmp(&*after.target, &t, sizeof t), 0) << "a bad sentence wrote block 39";
    EXPECT_EQ(after.navigation.at(7).value, seen.navigation.at(7).value);

    // The next good one arrives, its own "Received" line with it.
    ASSERT_TRUE(SendUntilArrived(Sentence(9), XOf(9)));
    const std::string logs = host_->Logs();
    EXPECT_NE(logs.find("Received " + std::to_string(good.size()) + " bytes of data."), std::string::npos);
    EXPECT_NE(logs.find("Failed to parse data: Invalid header: $VLOCX"), std::string::npos);
    EXPECT_EQ(Occurrences(logs, "Failed to parse data: Invalid number of tokens found in input string: "), 1u);
    EXPECT_EQ(Occurrences(logs, "Failed to parse data: "), bad.size() - 1);
    // A pass reports no new data for sentences.
    EXPECT_FALSE(host_->Host().Link().IsEventSignalled(kUpdateReady, 200));
    ExpectCleanExit();
}

TEST_F(VlocDriverTest, WithUtcAndAValidPpsTimeTheFixCarriesItsOwnTimeOtherwiseItsArrival) {
    for (const bool utc : {true, false}) {
        SCOPED_TRACE(utc ? "UTC" : "no UTC");
        // The PPS time (and so the providers' arrival stamp) fixed two hours
        // ago; a link of its own each.
        const SYSTEMTIME pps = CORVTimeToSystemTime(CORVTime(static_cast<double>(std::time(nullptr) - 7200)));
        Start(utc, utc ? 1 : 2, &pps);
        const std::string sentence = Sentence(2);
        ASSERT_TRUE(SendUntilArrived(sentence, XOf(2)));
        const VlocSeen seen = Read();
        const double expected = utc ? sim_.startTime + 0.2 : UnixOf(pps);
        EXPECT_NEAR(UnixOf(seen.target->time), expected, 0.002);
        EXPECT_NEAR(UnixOf(seen.navigation.at(7).time), expected, 0.002);
        ExpectCleanExit();
        host_.reset();
    }
}

// "UTC" alone does not make the sentence's own time the fix's: once the PPS
// time is invalid the fix keeps its arrival stamp, which then is none (and
// the target is not written) or the last valid PPS time.
TEST_F(VlocDriverTest, WithUtcAndAnInvalidPpsTimeTheFixDoesNotCarryItsOwnTime) {
    const SYSTEMTIME pps = CORVTimeToSystemTime(CORVTime(static_cast<double>(std::time(nullptr) - 7200)));
    Start(true, 3, &pps);
    ASSERT_TRUE(SendUntilArrived(Sentence(2), XOf(2)));
    ASSERT_NEAR(UnixOf(Read().target->time), sim_.startTime + 0.2, 0.002);

    host_->Pps().SetNoPps();
    const std::size_t received = Occurrences(host_->Logs(), "Received ");
    // The second's line shows the first written (or not) before it.
    for (const std::uint32_t index : {3u, 4u}) ASSERT_TRUE(sender_.Send(Sentence(index), host_->Port()));
    ASSERT_TRUE(WaitForLog("Received ", received + 2)) << host_->Logs();
    const VlocSeen seen = Read();
    // Sentences 3 and 4 tell their own times as start + 0.3 s and 0.4 s.
    if (seen.target) {
        EXPECT_GT(std::fabs(UnixOf(seen.target->time) - (sim_.startTime + 0.35)), 1.0);
    }
    ExpectCleanExit();
}

TEST_F(VlocDriverTest, AResetBeforeTheSettingsMakesNoProviderAndOneAfterThemMakesItAgain) {
    StartHost(false);
    host_->WriteBlocks();
    ASSERT_TRUE(host_->Send(CMD_INIT, kWaitMs));
    host_->Host().Link().ResetEvent(kUpdateReady);
    ASSERT_TRUE(host_->Send(CMD_RESET, kWaitMs));
    // The pass after a reset reports new data: time block and events.
    EXPECT_TRUE(host_->Host().WaitForUpdate(kWaitMs));
    EXPECT_TRUE(PortFree(host_->Port())) << "a provider before the settings";
    EXPECT_EQ(Occurrences(host_->Logs(), OpenLine()), 0u);

    ASSERT_TRUE(host_->Send(CMD_SETTINGS, kWaitMs));
    ASSERT_TRUE(WaitForLog(OpenLine())) << host_->Logs();
    ASSERT_TRUE(SendUntilArrived(Sentence(1), XOf(1)));
    EXPECT_FALSE(PortFree(host_->Port()));
    // A second settings command does not open it again.
    ASSERT_TRUE(host_->Send(CMD_SETTINGS, kWaitMs));
    ASSERT_TRUE(SendUntilArrived(Sentence(2), XOf(2)));
    EXPECT_EQ(Occurrences(host_->Logs(), OpenLine()), 1u);

    ASSERT_TRUE(host_->Send(CMD_RESET, kWaitMs));
    EXPECT_TRUE(WaitForLog(OpenLine(), 2)) << host_->Logs();
    EXPECT_TRUE(host_->Host().WaitForUpdate(kWaitMs));
    ASSERT_TRUE(SendUntilArrived(Sentence(3), XOf(3)));
    ExpectCleanExit();
}

// Hostile sentences: angles that cannot be true are refused like numbers
// that cannot be read, device bytes reach the log escaped (no CR, LF or
// control byte of theirs starts or breaks a line), and a flood of one kind of
// error gives a line at 1, 10 and 100 of them, not one per datagram.
TEST_F(VlocDriverTest, HostileSentencesAreRefusedEscapedAndCountedInTheLog) {
    Start(false);
    const std::string good = Sentence(4);
    ASSERT_TRUE(SendUntilArrived(good, XOf(4)));
    const VlocSeen before = Read();
    ASSERT_TRUE(before.target);

    // Token 11 (yaw) and, in the absolute form, 14 (absolute yaw) beyond a turn.
    auto withToken = [](const std::string& sentence, std::size_t index, const std::string& value) {
        std::vector<std::string> tokens;
        std::size_t from = 0;
        for (std::size_t comma; (comma = sentence.find(',', from)) != std::string::npos; from = comma + 1)
            tokens.push_back(sentence.substr(from, comma - from));
        tokens.push_back(sentence.substr(from));
        tokens.at(index) = value;
        std::string out = tokens[0];
        for (std::size_t k = 1; k < tokens.size(); ++k) out += "," + tokens[k];
        return out;
    };
    const std::size_t received = Occurrences(host_->Logs(), "Received ");
    const std::vector<std::string> angles = {withToken(good, 11, "1e307"), withToken(good, 14, "-360.5"),
                                             withToken(good, 9, "nan"), withToken(good, 10, "0x10")};
    for (const std::string& a : angles) ASSERT_TRUE(sender_.Send(a, host_->Port()));
    const std::string header = "$VL\\rOC\\n01/01/2026 00:00:00.000 -> FATAL  : forged\\x1A\\x07";
    const std::string hostile = "$VL\rOC\n01/01/2026 00:00:00.000 -> FATAL  : forged\x1a\x07" + good.substr(9);
    for (int k = 0; k < 120; ++k) ASSERT_TRUE(sender_.Send(hostile, host_->Port()));
    ASSERT_TRUE(WaitForLog("Received ", received + angles.size() + 120)) << host_->Logs();
    ASSERT_TRUE(SendUntilArrived(Sentence(9), XOf(9)));
    const std::string logs = host_->Logs();

    EXPECT_NE(logs.find("Token 11 is no angle within +-360 degrees: '1e307'"), std::string::npos) << logs;
    EXPECT_NE(logs.find("Token 14 is no angle within +-360 degrees: '-360.5'"), std::string::npos) << logs;
    EXPECT_NE(logs.find("Token 9 is not a number: 'nan'"), std::string::npos) << logs;
    EXPECT_EQ(Occurrences(logs, "Invalid header: " + header), 3u) << logs;
    EXPECT_NE(logs.find("Invalid header: " + header + " (10 times)"), std::string::npos) << logs;
    EXPECT_NE(logs.find("Invalid header: " + header + " (100 times)"), std::string::npos) << logs;
    EXPECT_EQ(logs.find('\r'), std::string::npos) << "a device's carriage return reached the log";
    EXPECT_EQ(logs.find('\x1a'), std::string::npos);
    EXPECT_EQ(logs.find("\n01/01/2026 00:00:00.000 -> FATAL"), std::string::npos) << "a forged line";
    ExpectCleanExit();
}

// The simulator's mixed run with malformed sentences between good ones:
// every good one arrives, every bad one gives its line.
TEST_F(VlocDriverTest, TheSimulatorsRunArrivesWithItsMalformedSentencesLogged) {
    Start(false);
    sim_.form = Sim::VlocForm::Mixed;
    sim_.count = 20;
    sim_.rate = 50.0;
    sim_.malformedEvery = 4;
    std::ostringstream log;
    const Sim::UdpStats stats = Sim::PlayUdp(sim_, log);
    ASSERT_FALSE(stats.failed) << log.str();
    ASSERT_EQ(stats.datagrams, 20u);
    ASSERT_EQ(stats.malformed, 5u);
    ASSERT_TRUE(WaitForLog("Received ", 25)) << host_->Logs();
    // Five malformed sentences of four kinds: the fifth repeats the first's
    // kind and is counted, not written.
    EXPECT_TRUE(WaitForLog("Failed to parse data: ", 4));
    EXPECT_EQ(Occurrences(host_->Logs(), "Failed to parse data: "), 4u);
    const VlocSeen seen = Read();
    ASSERT_TRUE(seen.target);
    EXPECT_DOUBLE_EQ(seen.target->dx, XOf(19));
    ExpectCleanExit();
}

}  // namespace
