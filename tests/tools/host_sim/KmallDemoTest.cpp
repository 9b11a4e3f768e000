// The KMALL demo end to end: orv-driver KONGSBERG_KMALL_UDP on a link of this
// process, orv-device-sim playing a short survey line to its ports over
// loopback, and the summary of what reached the output buffer.
// This needs the KMALL handler in the driver: with a handler that publishes
// nothing, no ping reaches block 55 and the test fails.

#include "tests/platform/CrossProcess.h"
#include "tools/host_sim/kmall/KmallDemo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using namespace Orv::HostSim::Kmall;

// The demo's printed lines, shown when the test fails.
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

TEST(KmallDemo, ASurveyLineReachesTheOutputBufferWithPingsPositionsAttitudeAndTimeTags) {
    OrvTest::Watchdog watchdog(240);
    DemoOptions options;
    options.driver = ORV_DRIVER_EXE;
    options.deviceSim = ORV_DEVICE_SIM_EXE;
    options.play.pings = 12;
    options.play.rate = 20.0;
    options.play.beams = 64;
    options.host.linkIndex = 21;
    Transcript transcript;
    const DemoResult r = RunKmallDemo(options, transcript.File());
    SCOPED_TRACE(transcript.Text());

    EXPECT_EQ(r.simulatorExit, 0);
    EXPECT_EQ(r.driverExit, 0);
    EXPECT_EQ(r.objectsLeft, 0u);
    const KmallSummary& s = r.summary;
    // Every ping of the line, each with all its soundings.
    EXPECT_EQ(s.pings.size(), 12u);
    EXPECT_EQ(s.BeamCounts(), std::set<std::int32_t>{64});
    if (!s.pings.empty()) {
        EXPECT_EQ(*s.PingNumbers().begin(), 0);
        EXPECT_EQ(*s.PingNumbers().rbegin(), 11);
        EXPECT_GT(s.pings.front().firstRange, 0.0);
    }
    // Positions along the line from 59.9 N 10.7 E, heading east.
    ASSERT_FALSE(s.positions.empty());
    EXPECT_NEAR(s.positions.front().latitude, 59.9, 0.01);
    EXPECT_NEAR(s.positions.front().longitude, 10.7, 0.01);
    EXPECT_GE(s.positions.back().longitude, s.positions.front().longitude);
    // Only positions make a pass report new data.
    EXPECT_GE(r.updates, 1u);
    EXPECT_FALSE(s.motion.empty());
    EXPECT_TRUE(s.Heading().has_value());
    EXPECT_FALSE(s.timetags.empty());
    EXPECT_GT(s.rawPackets, 0u);
    EXPECT_TRUE(r.ok);
}

}  // namespace
