// orv-driver GEOMETRICS_MFAM end to end: this process plays the host (the
// host simulator's library) and the magnetometer (loopback UDP with the
// device simulator's packets).

#include "devices/geometrics_mfam/MfamPacket.h"
#include "driver/ipc/HostLinkNames.h"
#include "driver/ipc/IpcBuffer.h"
#include "driver/ipc/IpcEvent.h"
#include "foundation/time/OrvTimeConversions.h"
#include "tests/platform/CrossProcess.h"
#include "tools/device_sim/lib/UdpDevices.h"
#include "tools/host_sim/lib/BlockBuilders.h"
#include "tools/host_sim/udp_devices/MfamDemo.h"
#include "tools/host_sim/udp_devices/UdpDeviceHost.h"
#include "project/common/FixedText.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

using namespace Orv::HostSim;
using namespace Orv::HostSim::UdpDevices;
using namespace Orv::HostLink;
namespace Sim = Orv::Tools::DeviceSim;
using Orv::Devices::Mfam::FieldValue;

namespace {

// Upper limit for the waits on logs, packets, commands and exit. Checks that something has or has
// not happened yet pass 0 instead, which looks once without waiting.
constexpr std::uint32_t kWaitMs = 20000;

// Owns one unbound UDP socket for the life of the fixture. The tests that choose their datagrams
// byte by byte send through it; the first test uses the simulator's PlayUdp instead.
class Sender {
public:
    Sender() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~Sender() { ::close(fd_); }
    // True when the kernel took the whole datagram. With UDP that says nothing about receipt, so a
    // test has to follow it with WaitForPacket or a log check. The port is given in host byte
    // order.
    bool Send(const std::vector<std::uint8_t>& bytes, std::uint16_t port) const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
               static_cast<ssize_t>(bytes.size());
    }

private:
    int fd_;
};

// Finds out by binding: without address reuse the bind fails while another socket holds the port
// on loopback or on the wildcard address. The probe socket is closed at once, so the check does
// not hold the port itself. The answer is only good for the moment of the call.
bool PortFree(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// Compares the raw bytes, so each field has to match exactly, with no tolerance.
bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A test calls Start to launch the driver under a UdpDeviceHost, sends datagrams to host_->Port(),
// and judges the result from the output buffer, the events and the driver's log.
class MfamDriverTest : public ::testing::Test {
protected:
    MfamDriverTest() : watchdog_(240) {
        char name[16];
        // Process id and run number keep the names of parallel processes and of successive tests
        // apart. Process 0x1234 gives MT0000123401 in its first test: 12 characters and the
        // terminator, which fit the 16 bytes.
        std::snprintf(name, sizeof name, "MT%08X%02d", static_cast<unsigned>(::getpid()), ++runs_ % 100);
        system_ = name;
        // Ten minutes in the past, so a record stamped with the current time instead of the PPS
        // time would not compare equal.
        pps_ = CORVTimeToSystemTime(CORVTime(static_cast<double>(std::time(nullptr) - 600)));
    }

    // extraDefinitions: type-50 definitions beside sensors 1 and 2.
    void Start(const std::vector<sObsDef>& extraDefinitions = {}, bool waitForSocket = true) {
        UdpDeviceHostOptions options;
        options.word = "GEOMETRICS_MFAM";
        options.definitions = MfamDefinitions(system_);
        for (const sObsDef& d : extraDefinitions) options.definitions.push_back(d);
        options.driverName = "MFAM";
        options.folderStem = "orv_mfam_test";
        options.linkIndex = runs_;
        options.port = portOverride_;
        host_ = std::make_unique<UdpDeviceHost>(ORV_DRIVER_EXE, options);
        // Set before the driver starts, so no record can carry another PPS time.
        host_->Pps().SetFixedTime(pps_);
        update_ = std::make_unique<CIpcEvent>("EVT_MBE_UPDATE_" + system_);
        // Cleared before the driver runs; a signal found later was therefore set during this test.
        update_->Reset();
        std::string error;
        ASSERT_TRUE(host_->Start(kWaitMs, error)) << error;
        // A datagram sent before the socket is bound would be lost, so Start normally returns only
        // after the driver has logged that it listens. The test with the occupied port passes
        // false, because there that line cannot come yet.
        if (waitForSocket) {
            ASSERT_TRUE(WaitForLog("Listening on UDP port " + std::to_string(host_->Port()))) << host_->Logs();
        }
    }
    // Counts over the whole log so far, so text that was logged before the call satisfies it at
    // once. Waiting for a repeated line needs a higher count.
    bool WaitForLog(const std::string& part, std::size_t count = 1) {
        return WaitUntil([&] { return Occurrences(host_->Logs(), part) >= count; }, kWaitMs);
    }
    MfamSeen Read() {
        MfamSeen seen;
        host_->WithOutput([&](const CIpcBuffer& output) { ReadMfam(output, seen); });
        return seen;
    }
    // Until block 48 holds the last sample of packet `index`.
    bool WaitForPacket(std::uint32_t index) {
        // Samples are numbered 0 to 39 within a packet, so 39 is the last one.
        const std::int32_t counter = Sim::MfamCounter(index, 39);
        return WaitUntil(
            [&] {
                // The block may still be without records on early polls, hence the check before
                // front(). The field can be compared exactly, since the expected value goes
                // through the same FieldValue conversion.
                const MfamSeen s = Read();
                return !s.last.empty() && s.last.front().counter == counter &&
                       s.last.front().field == FieldValue(Sim::MfamSensor1Counts(index, 39));
            },
            kWaitMs);
    }

    // GoogleTest builds a new fixture for each test; being static, the count goes on across them
    // and feeds both the system name and the link index.
    static inline int runs_ = 0;
    // First of the instance members, so it is destroyed last and still runs while host_ is torn
    // down.
    OrvTest::Watchdog watchdog_;
    std::string system_;
    SYSTEMTIME pps_{};
    std::uint16_t portOverride_ = 0;  // 0: a free one
    std::unique_ptr<UdpDeviceHost> host_;
    std::unique_ptr<CIpcEvent> update_;
    Sender sender_;
};

TEST_F(MfamDriverTest, PacketsReachBlock48WithTheTimeBlockAndBothEventsAndExitClosesTheSocket) {
    // A third definition whose slot id names no sensor is refused; 1 and 2 are written.
    sObsDef refused = ObsDefinition(9, 1, 50, "3", system_);
    Orv::Project::SetFieldText(refused.name, "Magnetometer 3");
    Start({refused});
    EXPECT_TRUE(WaitForLog("Observation 'Magnetometer 3' (id 9): slot id '3' is not an MFAM sensor")) << host_->Logs();

    // Cleared after start-up, so the check further down shows a signal that came with the packets.
    host_->Host().Link().ResetEvent(kTriggerDsp);
    Sim::UdpOptions sim;
    sim.device = Sim::UdpDevice::Mfam;
    sim.port = host_->Port();
    // Packets 0 to 4; the wait below is therefore for index 4.
    sim.count = 5;
    sim.rate = 25.0;
    std::ostringstream log;
    const Sim::UdpStats stats = Sim::PlayUdp(sim, log);
    ASSERT_EQ(stats.datagrams, 5u) << log.str();
    ASSERT_TRUE(WaitForPacket(4));

    const MfamSeen seen = Read();
    // Two records for three definitions: the refused one leaves no gap and no empty record.
    ASSERT_EQ(seen.last.size(), 2u);
    EXPECT_EQ(seen.last[0].definitionId, 1);
    EXPECT_EQ(seen.last[1].definitionId, 2);
    EXPECT_DOUBLE_EQ(seen.last[0].field, FieldValue(Sim::MfamSensor1Counts(4, 39)));
    EXPECT_DOUBLE_EQ(seen.last[1].field, FieldValue(Sim::MfamSensor2Counts(4, 39)));
    EXPECT_EQ(seen.last[0].status, 0x0101);
    EXPECT_EQ(seen.last[1].status, 0x0202);
    EXPECT_EQ(seen.last[1].counter, Sim::MfamCounter(4, 39));
    for (const auto& r : seen.last) {
        EXPECT_TRUE(SameTime(r.ppsTime, pps_)) << "the PPS time of the stand-in";
        EXPECT_EQ(r.kind, 786434);
        EXPECT_EQ(r.one, 1);
        EXPECT_EQ(r.one76, 1);
    }
    ASSERT_TRUE(seen.time);
    EXPECT_TRUE(SameTime(seen.time->time, pps_));
    // Set after every sample; seen from this process.
    EXPECT_TRUE(host_->Host().Link().IsEventSignalled(kTriggerDsp, 0));
    EXPECT_EQ(update_->Wait(0), 0u);
    // The driver's own pass never reports new data.
    EXPECT_FALSE(host_->Host().Link().IsEventSignalled(kUpdateReady, 0));

    // The port must be seen as taken first; otherwise finding it free after CMD_EXIT would prove
    // nothing about the socket being closed.
    EXPECT_FALSE(PortFree(host_->Port()));
    ASSERT_TRUE(host_->Send(CMD_EXIT, kWaitMs));
    EXPECT_TRUE(WaitUntil([&] { return PortFree(host_->Port()); }, kWaitMs)) << "the socket stays open";
    EXPECT_EQ(host_->Finish(kWaitMs), std::optional<int>(0));
}

TEST_F(MfamDriverTest, BadDatagramsBetweenGoodOnesAreLoggedAndEveryGoodOneArrives) {
    Start();
    ASSERT_TRUE(sender_.Send(Sim::MfamPacket(0), host_->Port()));
    ASSERT_TRUE(WaitForPacket(0));
    // Cut from or padded onto a valid packet, these two keep the right marker bytes at 0 and 11,
    // so only their size can get them refused.
    std::vector<std::uint8_t> truncated = Sim::MfamPacket(1);
    truncated.resize(700);
    std::vector<std::uint8_t> oversized = Sim::MfamPacket(1);
    oversized.resize(5000, 0x55);
    const std::vector<std::vector<std::uint8_t>> bad = {truncated, oversized, Sim::MalformedMfam(1, 0),
                                                         Sim::MalformedMfam(1, 1), Sim::MalformedMfam(1, 2),
                                                         Sim::MalformedMfam(1, 3)};
    // Each round sends six bad datagrams and then a good one with a new index. Waiting for that
    // index shows that the driver got past the bad ones. The 10th drop is the fourth bad datagram
    // of the second round (6 + 4).
    for (std::uint32_t i = 1; i <= 3; ++i) {
        for (const auto& b : bad) ASSERT_TRUE(sender_.Send(b, host_->Port()));
        ASSERT_TRUE(sender_.Send(Sim::MfamPacket(i), host_->Port()));
        ASSERT_TRUE(WaitForPacket(i)) << "packet " << i;
    }
    // 18 dropped in three runs: the first line names the first one's size,
    // the 10th gives the count; nothing else.
    EXPECT_EQ(Occurrences(host_->Logs(), "not an MFAM packet"), 2u) << host_->Logs();
    EXPECT_EQ(Occurrences(host_->Logs(), "Dropped a datagram of 700 bytes: not an MFAM packet"), 1u);
    EXPECT_EQ(Occurrences(host_->Logs(), "'M' at byte 11) (10 times)"), 1u);
    EXPECT_EQ(host_->Finish(kWaitMs), std::optional<int>(0));
}

TEST_F(MfamDriverTest, APortHeldElsewhereLeavesTheDriverNotReadyUntilAResetAfterItsRelease) {
    // The port, held without address reuse: the driver's bind fails.
    const std::optional<std::uint16_t> port = FindFreeUdpPort();
    ASSERT_TRUE(port);
    const int holder = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(*port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(holder, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    // Has to be set before Start, which copies it into the host's options.
    portOverride_ = *port;
    Start({}, false);
    ASSERT_TRUE(WaitForLog("Could not bind UDP port " + std::to_string(*port))) << host_->Logs();
    // An empty result means the process has not exited: a failed bind is logged but does not end
    // the driver.
    EXPECT_FALSE(host_->Host().Link().WaitForExit(0).has_value()) << "the driver goes on";
    ::close(holder);

    // Sent only after the holder has been closed, so the driver's new bind finds the port free.
    ASSERT_TRUE(host_->Send(CMD_RESET, kWaitMs));
    ASSERT_TRUE(WaitForLog("Listening on UDP port " + std::to_string(*port))) << host_->Logs();
    // The log line alone shows a bind; a packet that reaches block 48 shows that the new socket is
    // also read.
    ASSERT_TRUE(sender_.Send(Sim::MfamPacket(2), *port));
    EXPECT_TRUE(WaitForPacket(2));
    EXPECT_EQ(host_->Finish(kWaitMs), std::optional<int>(0));
}

}  // namespace
