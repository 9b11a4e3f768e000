// The D1P demo end to end: orv-driver IMAGENEX_D1P on a link of this
// process, orv-device-sim --device d1p playing a short survey line to its
// port over loopback, and the summary of what reached the output buffer.

#include "tests/platform/CrossProcess.h"
#include "tools/host_sim/d1p/D1pDemo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace Orv::HostSim::D1p;

TEST(D1pDemo, ASurveyLineReachesTheOutputBufferWithPingsPositionsAttitudeAndTimeTags) {
    OrvTest::Watchdog watchdog(240);
    DemoOptions options;
    options.driver = ORV_DRIVER_EXE;
    options.deviceSim = ORV_DEVICE_SIM_EXE;
    options.play.pings = 12;
    options.play.rate = 10.0;
    options.play.beams = 64;
    options.host.linkIndex = 22;
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    const DemoResult r = RunD1pDemo(options, out);
    std::fclose(out);
    const std::string transcript(text ? text : "", size);
    std::free(text);
    SCOPED_TRACE(transcript);

    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.simulatorExit, 0);
    EXPECT_EQ(r.driverExit, 0);
    EXPECT_EQ(r.objectsLeft, 0u);
    const auto& s = r.summary;
    // One ping a pass, each pass with a GGA: every ping and position.
    EXPECT_EQ(s.pings.size(), 12u);
    EXPECT_EQ(s.BeamCounts(), std::set<std::int32_t>{64});
    EXPECT_EQ(s.positions.size(), 12u);
    // The update events are set, not counted: a host that waits late sees two as one.
    EXPECT_GE(r.updates, 6u);
    EXPECT_LE(r.updates, 12u);
    EXPECT_FALSE(s.motion.empty());
    ASSERT_TRUE(s.Heading());
    EXPECT_DOUBLE_EQ(s.Heading()->value, 45.0);
    EXPECT_EQ(s.timetags.size(), 12u);
    EXPECT_NE(transcript.find("d1p demo finished"), std::string::npos);
    // The beams' range value is a travel time, not samples.
    EXPECT_NE(transcript.find(" travel time "), std::string::npos);
    EXPECT_EQ(transcript.find(" samples angle"), std::string::npos);
}

}  // namespace
