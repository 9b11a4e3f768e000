// The VLOC and MFAM demos end to end: orv-driver on a link of this process,
// orv-device-sim sending over loopback, and what the demos report of the
// output buffer and the driver's log.

#include "tests/platform/CrossProcess.h"
#include "tools/host_sim/udp_devices/MfamDemo.h"
#include "tools/host_sim/udp_devices/VlocDemo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace Orv::HostSim::UdpDevices;

class Transcript {
public:
    Transcript() : file_(open_memstream(&text_, &size_)) {}
    ~Transcript() {
        if (file_) std::fclose(file_);
        std::free(text_);
    }
    std::FILE* File() { return file_; }
    std::string Text() {
        std::fflush(file_);
        return text_ ? std::string(text_, size_) : std::string();
    }

private:
    char* text_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};

TEST(UdpDemos, TheVlocDemoShowsTheTargetItsNavigationAndMotionAndTheBadSentencesLines) {
    OrvTest::Watchdog watchdog(240);
    VlocDemoOptions options;
    options.driver = ORV_DRIVER_EXE;
    options.deviceSim = ORV_DEVICE_SIM_EXE;
    options.sentences = 12;
    options.rate = 20.0;
    options.malformedEvery = 4;
    Transcript transcript;
    const VlocDemoResult r = RunVlocDemo(options, transcript.File());
    SCOPED_TRACE(transcript.Text());
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.simulatorExit, 0);
    EXPECT_EQ(r.driverExit, 0);
    EXPECT_EQ(r.objectsLeft, 0u);
    // Every datagram is logged; each malformed one also fails.
    EXPECT_EQ(r.receivedLines, 15u);
    EXPECT_EQ(r.failedLines, 3u);
    ASSERT_TRUE(r.seen.target);
    EXPECT_NEAR(r.seen.target->dz, 30.0, 1.0);
    EXPECT_EQ(r.seen.navigation.size(), 7u);
    EXPECT_TRUE(r.seen.motion);
    EXPECT_NE(transcript.Text().find("navigation: 7 records in block 11: 3YAW"), std::string::npos);
}

TEST(UdpDemos, TheMfamDemoShowsBlock48TheTimeBlockAndBothEvents) {
    OrvTest::Watchdog watchdog(240);
    MfamDemoOptions options;
    options.driver = ORV_DRIVER_EXE;
    options.deviceSim = ORV_DEVICE_SIM_EXE;
    options.packets = 20;
    options.malformedEvery = 5;
    Transcript transcript;
    const MfamDemoResult r = RunMfamDemo(options, transcript.File());
    SCOPED_TRACE(transcript.Text());
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.driverExit, 0);
    EXPECT_EQ(r.objectsLeft, 0u);
    ASSERT_EQ(r.seen.last.size(), 2u);
    // The last sample of the last packet.
    EXPECT_EQ(r.seen.last[0].counter, (20 * 40 - 1) % 2048);
    EXPECT_NEAR(r.seen.last[0].field, 50.0, 0.01);
    EXPECT_NEAR(r.seen.last[1].field, 48.0, 0.01);
    ASSERT_TRUE(r.seen.time);
    EXPECT_EQ(std::memcmp(&r.seen.time->time, &r.seen.last[0].ppsTime, sizeof(SYSTEMTIME)), 0);
    EXPECT_TRUE(r.seen.trigger);
    EXPECT_TRUE(r.seen.update);
    // Four malformed datagrams: the first is said, the other three counted.
    EXPECT_EQ(r.droppedLines, 1u);
}

}  // namespace
