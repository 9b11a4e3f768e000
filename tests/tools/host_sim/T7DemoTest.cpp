// The T7 demo end to end: orv-driver USDIGITAL_T7 on a link of this process,
// orv-device-sim --device t7 playing two units that tilt further at every
// reading, and the angles that reached block 40 after each update.

#include "tests/platform/CrossProcess.h"
#include "tools/host_sim/t7/T7Demo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Orv::HostSim::T7;

TEST(T7Demo, TheAnglesOfBothUnitsReachBlock40AfterEachUpdateAndTheDriverExitsCleanly) {
    OrvTest::Watchdog watchdog(240);
    DemoOptions options;
    options.driver = ORV_DRIVER_EXE;
    options.deviceSim = ORV_DEVICE_SIM_EXE;
    options.updates = 5;
    options.linkIndex = 22;
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    ASSERT_NE(out, nullptr);
    const DemoResult r = RunT7Demo(options, out);
    std::fclose(out);
    const std::string transcript(text, size);
    std::free(text);
    SCOPED_TRACE(transcript);

    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.updates, 5u);
    EXPECT_EQ(r.driverExit, 0);
    EXPECT_EQ(r.simulatorExit, 0);
    // Pitch of unit 3 grows from 1.50 and roll of unit 4 falls from -2.00,
    // one step per reading.
    std::vector<double> pitches, rolls;
    std::istringstream lines(transcript);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find(" pitch ");
        if (line.rfind("update", 0) != 0 || at == std::string::npos) continue;
        double pitch = 0, roll = 0;
        int pitchId = 0, rollId = 0;
        ASSERT_EQ(std::sscanf(line.c_str() + at, " pitch %lf (definition %d) roll %lf (definition %d)", &pitch,
                              &pitchId, &roll, &rollId),
                  4)
            << line;
        EXPECT_EQ(pitchId, 1);
        EXPECT_EQ(rollId, 2);
        pitches.push_back(pitch);
        rolls.push_back(roll);
    }
    ASSERT_EQ(pitches.size(), 5u);
    EXPECT_GE(pitches.front(), 1.5);
    EXPECT_LE(rolls.front(), -2.0);
    for (std::size_t i = 1; i < pitches.size(); ++i) {
        EXPECT_GT(pitches[i], pitches[i - 1]);
        EXPECT_LT(rolls[i], rolls[i - 1]);
    }
    EXPECT_NE(transcript.find("t7 demo finished"), std::string::npos);
}

}  // namespace
