// The WASSP S3 demo end to end: orv-driver WASSP_S3 on a link of this
// process, orv-device-sim --device wassp-s3 as the sonar over loopback TCP,
// one settings change and what reached the output buffer; and the demo's
// verdict when the sonar refuses the change.

#include "tests/platform/CrossProcess.h"
#include "tools/host_sim/wassp/WasspDemo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace Orv::HostSim::Wassp;

DemoResult RunDemo(const std::string& answers, int link, std::string& transcript) {
    DemoOptions options;
    options.driver = ORV_DRIVER_EXE;
    options.deviceSim = ORV_DEVICE_SIM_EXE;
    options.play.ticks = 15;
    options.play.rate = 10.0;
    options.play.beams = 64;
    options.play.answers = answers;
    options.play.linger = 1.0;
    options.host.linkIndex = link;
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    const DemoResult r = RunWasspDemo(options, out);
    std::fclose(out);
    transcript.assign(text ? text : "", size);
    std::free(text);
    return r;
}

TEST(WasspDemo, TheSonarsDataAndOneAppliedChangeReachTheHost) {
    OrvTest::Watchdog watchdog(240);
    std::string transcript;
    const DemoResult r = RunDemo("accept", 24, transcript);
    SCOPED_TRACE(transcript);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.settingApplied);
    EXPECT_EQ(r.simulatorExit, 0);
    EXPECT_EQ(r.driverExit, 0);
    EXPECT_EQ(r.objectsLeft, 0u);
    EXPECT_EQ(r.summary.BeamCounts(), std::set<std::int32_t>{64});
    EXPECT_GE(r.summary.pings.size(), 10u);
    EXPECT_FALSE(r.summary.positions.empty());
    EXPECT_FALSE(r.summary.motion.empty());
    EXPECT_GT(r.sidescanLines, 0u);
    EXPECT_NE(transcript.find("block 98:   rows 1|1|0=1, 5|1|0=0, 0|1|0=250, 6|1|0=1, 7|1|0=10"), std::string::npos);
    EXPECT_NE(transcript.find("wassp demo finished"), std::string::npos);
    // The sonar listened before the driver started and lingered until it
    // ended: the driver's one connection was taken and never lost.
    EXPECT_EQ(r.driverLogs.find("ERROR"), std::string::npos) << r.driverLogs;
    EXPECT_NE(transcript.find(" travel time "), std::string::npos);
    EXPECT_EQ(transcript.find(" samples angle"), std::string::npos);
}

TEST(WasspDemo, ARefusedChangeFailsTheDemo) {
    OrvTest::Watchdog watchdog(240);
    std::string transcript;
    const DemoResult r = RunDemo("refuse", 25, transcript);
    SCOPED_TRACE(transcript);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.settingApplied);
    EXPECT_EQ(r.driverExit, 0);
    EXPECT_NE(transcript.find("code 3, connected: \"Failed to apply (all) new settings within command timeout\""),
              std::string::npos);
    EXPECT_NE(transcript.find("wassp demo FAILED"), std::string::npos);
}

}  // namespace
