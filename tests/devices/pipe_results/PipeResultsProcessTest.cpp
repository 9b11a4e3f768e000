// orv-driver PIPE_RESULTS end to end: the navigation and position blocks of
// the host's definitions exist after CMD_SETTINGS and are never written.

#include "driver/channels/MotionChannel.h"
#include "driver/channels/NavigationChannel.h"
#include "driver/channels/PositionChannel.h"
#include "tests/devices/tide_admiralty/DriverHost.h"
#include "tools/host_sim/lib/BlockBuilders.h"

#include <gtest/gtest.h>

using namespace TideTest;
using namespace Orv::HostLink;

namespace {

sObsDef Definition(std::int32_t id, std::int32_t type, const char* slot) {
    return Orv::HostSim::ObsDefinition(id, 4, type, slot);
}

class PipeResultsProcessTest : public DriverHostTest {};

TEST_F(PipeResultsProcessTest, SettingsRegisterTheNavigationAndPositionBlocksWhichStayUnwritten) {
    // Bearing and depth (navigation), latitude and longitude (position), and
    // pitch, whose motion channel this driver does not register.
    for (const float interval : {0.0F, 0.5F}) {
        SCOPED_TRACE(interval);
        Start({"PIPE_RESULTS"});
        host_->WriteBlocks(Blocks(interval, {Definition(1, 11, "HDG"), Definition(2, 51, "DEPTH"),
                                             Definition(3, 30, "GPS"), Definition(4, 31, "GPS"),
                                             Definition(5, 46, "VRU")}));
        ASSERT_TRUE(host_->Send(CMD_INIT, kWaitMs));
        WithOutput([&](CIpcBuffer& output) { EXPECT_EQ(output.Buffer().GetBlockCount(), 1); });  // the time block
        ASSERT_TRUE(host_->Send(CMD_SETTINGS, kWaitMs));
        ASSERT_TRUE(host_->Send(CMD_SETTINGS, kWaitMs));  // registers once
        // The work step never reports data, so the host is never signalled.
        EXPECT_FALSE(host_->WaitForUpdate(1500));
        WithOutput([&](CIpcBuffer& output) {
            EXPECT_EQ(CountBlocks(output, CDrvInputNavObs::kBlockType), 1);
            EXPECT_EQ(CountBlocks(output, CDrvInputPosObs::kBlockType), 1);
            EXPECT_EQ(CountBlocks(output, CDrvInputVruObs::kBlockType), 0);
            const int nav = BlockIndex(output, CDrvInputNavObs::kBlockType);
            const int pos = BlockIndex(output, CDrvInputPosObs::kBlockType);
            ASSERT_GE(nav, 0);
            ASSERT_GE(pos, 0);
            EXPECT_EQ(output.Buffer().GetBlockSize(nav), 2u * 56u);  // one record per navigation key
            EXPECT_EQ(output.Buffer().GetBlockSize(pos), 256u);      // one record for the key "GPS"
            EXPECT_EQ(output.Buffer().GetRecordCount(nav), 0);
            EXPECT_EQ(output.Buffer().GetRecordCount(pos), 0);
        });
        ExpectCleanExit();
    }
}

TEST_F(PipeResultsProcessTest, WithoutNavigationOrPositionDefinitionsNoBlockIsAdded) {
    Start({"PIPE_RESULTS"});
    host_->WriteBlocks(Blocks(0.0F, {Definition(5, 46, "VRU")}));
    ASSERT_TRUE(host_->Send(CMD_INIT, kWaitMs));
    ASSERT_TRUE(host_->Send(CMD_SETTINGS, kWaitMs));
    EXPECT_FALSE(host_->WaitForUpdate(500));
    WithOutput([&](CIpcBuffer& output) {
        EXPECT_EQ(CountBlocks(output, CDrvInputNavObs::kBlockType), 0);
        EXPECT_EQ(CountBlocks(output, CDrvInputPosObs::kBlockType), 0);
    });
    ExpectCleanExit();
}

}  // namespace
