// Device control end to end: the host simulator's library plays the host in
// this process and starts the control test driver (control_driver/), whose
// handler owns a device-settings control.
#include "driver/core/DriverRecords.h"
#include "driver/ipc/HostLinkNames.h"
#include "driver/ipc/IpcBuffer.h"
#include "foundation/settings/OrvRegistry.h"
#include "platform/Pps.h"
#include "project/definitions/ObsDef.h"
#include "tests/driver/devicecontrol/control_driver/ControlReport.h"
#include "tests/platform/CrossProcess.h"
#include "tests/platform/registry/RegistryTestStore.h"
#include "tests/support/DriverHostTest.h"
#include "tools/host_sim/lib/BlockBuilders.h"
#include "tools/host_sim/lib/DeviceControlBlocks.h"
#include "tools/host_sim/lib/DriverEnvironment.h"
#include "tools/host_sim/lib/HostSession.h"
#include "tools/host_sim/lib/OutputPrinter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace Orv::HostSim;
using namespace Orv::HostLink;

namespace {

// One limit in milliseconds for each command sent and for the wait for the driver's exit, so a
// driver that hangs fails a test after 20 seconds.
constexpr std::uint32_t kWaitMs = 20000;

// The id doubles as the row's name, and default and value are equal. The row type and the minimum
// keep whatever DeviceRowDescription starts with.
DeviceRowDescription IntRow(const std::string& id, std::int32_t value) {
    DeviceRowDescription r;
    r.id = id;
    r.name = id;
    r.intMax = 100000;
    r.intDefault = r.intValue = value;
    return r;
}

// The last two parameters let a test send row bytes, and a stated length for them, that do not
// agree with each other. Left out, the command is described by its rows alone.
DeviceCommandDescription Cmd(std::int32_t kind, std::vector<DeviceRowDescription> rows = {},
                             std::optional<std::int32_t> length = std::nullopt, std::vector<std::uint8_t> raw = {}) {
    DeviceCommandDescription c;
    c.kind = kind;
    c.rows = std::move(rows);
    c.rowsLength = length;
    c.rawRows = std::move(raw);
    return c;
}

class ControlProcessTest : public ::testing::Test {
protected:
    // The host session is built last because its options need the folder, the registry store's
    // path and the PPS name. mkdtemp fills in the X characters in place, hence the writable array;
    // when it fails, folder_ stays empty and the destructor removes nothing.
    ControlProcessTest() : watchdog_(240), pps_(OrvTest::UniqueName("pps")) {
        char folder[] = "/tmp/orv_control_test_XXXXXX";
        if (mkdtemp(folder)) folder_ = folder;
        CORVRegistry maker(0, 0);
        // Only the path is registered here, neither the folder nor the file is created. Write is
        // expected to answer 1.
        EXPECT_EQ(maker.Write("ProjectSettingsFile 9",
                              (std::filesystem::path(folder_) / "Survey.prj" / "settings.kcn").string()),
                  1);
        HostOptions options;
        options.driverCommandLine = {ORV_CONTROL_DRIVER_EXE, "WASSP_S3", "UTC"};
        options.environment = DriverEnvironment(folder_, store_.Path(), pps_.Name());
        host_ = std::make_unique<HostSession>(options);
        RegisterDeviceControlFormatters();
    }
    // The session is dropped before its folder is deleted, since the driver was started with that
    // folder in its environment. Left to member destruction, the session would end only after
    // remove_all.
    ~ControlProcessTest() override {
        host_.reset();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }

    // Writes a full set of blocks before CMD_INIT, so a test may call it again on a running
    // driver. A failed ASSERT_TRUE ends only this helper, not the calling test.
    void Init(bool withDefinition = true) {
        BlockDescription blocks;
        blocks.AddSkeleton(DefaultOutputBufferName(host_->Prefix()));
        std::vector<std::vector<std::uint8_t>> obs;
        obs.push_back(Bytes(ObsDefinition(1, 4, 46, "VRU")));
        if (withDefinition) obs.push_back(Bytes(ObsDefinition(2, 4, 89, "SONAR")));
        SetRecords(blocks, Orv::Driver::kBlockObservations, sizeof(sObsDef), obs);
        // Block 30 gets a kind 0 command, which replaces any command that an earlier step left
        // there.
        SetDeviceCommand(blocks, Cmd(0));
        host_->WriteBlocks(blocks);
        ASSERT_TRUE(host_->Send(CMD_INIT, kWaitMs));
    }

    // Writes the command into block 30 and sends CMD_DEVICE_SETTINGS.
    void SendCommand(const DeviceCommandDescription& command) {
        BlockDescription blocks;
        SetDeviceCommand(blocks, command);
        host_->WriteBlocks(blocks);
        ASSERT_TRUE(host_->Send(CMD_DEVICE_SETTINGS, kWaitMs));
    }

    // The notification line as `orv-host-sim print` shows it, and the count
    // of notification blocks.
    std::string Notification(int* blocks = nullptr) {
        // Stays empty when the block is not found, because the assertion leaves only the lambda.
        std::string line;
        OrvTest::WithOutput(*host_, [&](CIpcBuffer& output) {
            if (blocks) *blocks = CountBlocks(output, kNotificationBlockType);
            const int number = BlockNumber(output, kNotificationBlockType);
            ASSERT_GT(number, 0);
            // BlockNumber counts from 1 and the MultiIPCBuffer calls from 0, hence number - 1.
            const Orv::MultiIPCBuffer& b = output.Buffer();
            line = FormatDeviceNotification(b.GetBlockData(number - 1), b.GetBlockSize(number - 1));
        });
        return line;
    }

    // Reads the driver's report afresh on each call, so call it after the command has been
    // answered. If the block is missing, the zeroed report comes back along with the test failure.
    ControlReport Report() {
        ControlReport report{};
        OrvTest::WithOutput(*host_, [&](CIpcBuffer& output) {
            const int number = BlockNumber(output, kControlReportBlockType);
            ASSERT_GT(number, 0);
            ASSERT_EQ(output.ReadRecord(number, 1, &report, sizeof report), 1);
        });
        return report;
    }

    void ExpectCleanExit() {
        EXPECT_TRUE(host_->Send(CMD_EXIT, kWaitMs));
        EXPECT_EQ(host_->Link().WaitForExit(kWaitMs), std::optional<int>(0));
    }

    // Members are destroyed in reverse order: the registry store and the PPS outlive the session
    // that uses them, and the watchdog covers the whole teardown.
    OrvTest::Watchdog watchdog_;
    OrvTest::RegistryTestStore store_;
    Orv::Platform::PpsControl pps_;
    std::string folder_;
    std::unique_ptr<HostSession> host_;
};

TEST_F(ControlProcessTest, CommandsAndNotificationsAcrossTheProcesses) {
    Init();
    int blocks = 0;
    EXPECT_NE(Notification(&blocks).find("text=\"Connection established\""), std::string::npos);
    EXPECT_EQ(blocks, 1);

    // The host keeps its output buffer over CMD_INIT: still one block, and
    // notifications still reach it.
    Init();
    SendCommand(Cmd(1));
    const std::string updated = Notification(&blocks);
    EXPECT_EQ(blocks, 1);
    EXPECT_NE(updated.find("code=1 state=2 text=\"Updated settings\""), std::string::npos) << updated;
    EXPECT_NE(updated.find("rows=3 1|10|0=50 1|11|0=0 1|12|0=20"), std::string::npos) << updated;
    EXPECT_EQ(Report().initCalls, 2);
    EXPECT_EQ(Report().deviceRows, 3);

    // Rows 12 and 10 are known to the driver and are reported in the order they were sent. Row
    // 7|7|7 has no key, yet it joins the requested rows: 3 + 1 = 4.
    SendCommand(Cmd(2, {IntRow("1|12|0", 30), IntRow("7|7|7", 1), IntRow("1|10|0", 900)}));
    ControlReport report = Report();
    EXPECT_EQ(report.changedKeyCount, 2);
    EXPECT_EQ(report.changedKeys[0], 12);
    EXPECT_EQ(report.changedKeys[1], 10);
    EXPECT_EQ(report.requestedRows, 4);
    EXPECT_NE(Notification().find("code=2 state=2 text=\"Applied new settings\""), std::string::npos);

    // A reconnection adds the rows again; the tables keep their size.
    ASSERT_TRUE(host_->Send(CMD_RESET, kWaitMs));
    report = Report();
    EXPECT_EQ(report.reconnections, 1);
    EXPECT_EQ(report.deviceRows, 3);
    EXPECT_NE(Notification().find("text=\"Connection established\" detail=\"\" rows=3 "), std::string::npos);
    ExpectCleanExit();
}

TEST_F(ControlProcessTest, HostileCommandBlocksLeaveTheDriverAnswering) {
    Init();
    const std::vector<std::uint8_t> rows = PackDeviceRows({IntRow("1|10|0", 5)});
    auto noZero = rows;
    // Cuts the data to 22 bytes: 12 of table header, 8 of row type and version, then two
    // characters of the first text with no closing zero.
    noZero.resize(12 + 8 + 2);
    std::vector<std::vector<std::uint8_t>> raws{rows, rows, noZero, PackDeviceRows({IntRow("1|10|0", 5)}, 0, 1 << 30)};
    auto unknownType = rows;
    // Byte 12 is the low byte of the first row's type, right behind the 12-byte table header.
    unknownType[12] = 9;
    raws.push_back(unknownType);
    const std::vector<DeviceCommandDescription> hostile{
        Cmd(2, {}, -1, raws[0]),       Cmd(2, {}, 1 << 30, raws[1]), Cmd(2, {}, std::nullopt, raws[2]),
        Cmd(2, {}, std::nullopt, raws[3]), Cmd(2, {}, std::nullopt, raws[4]),
    };
    // In the order of the commands above: a negative length yields no row, while a length of 1 <<
    // 30 still yields the one row that is there. The text without its zero and the unknown type
    // lose their only row.
    const std::vector<std::int32_t> expectedKeys{0, 1, 0, 1, 0};
    for (std::size_t i = 0; i < hostile.size(); ++i) {
        SCOPED_TRACE(i);
        SendCommand(hostile[i]);
        EXPECT_EQ(Report().changedKeyCount, expectedKeys[i]);
    }
    // A block shorter than the header: a zeroed command that nothing applies.
    {
        CIpcBuffer& commands = host_->CommandBuffer();
        ASSERT_TRUE(commands.Lock());
        commands.Buffer().ResizeBlock(Orv::Driver::kBlockDeviceCommand - 1, 40, false);
        // The lock is released before sending, because the driver has to lock the same buffer to
        // read the command.
        commands.Unlock();
        ASSERT_TRUE(host_->Send(CMD_DEVICE_SETTINGS, kWaitMs));
        EXPECT_EQ(Report().changedKeyCount, 0);
        ASSERT_TRUE(commands.Lock());
        // Gives block 30 its room back before the next full command is written into it.
        commands.Buffer().ResizeBlock(Orv::Driver::kBlockDeviceCommand - 1, 8192, false);
        commands.Unlock();
    }
    SendCommand(Cmd(1));
    EXPECT_NE(Notification().find("Updated settings"), std::string::npos);
    // Five malformed commands, the short block and the final kind 1 command make 7; CMD_INIT does
    // not count.
    EXPECT_EQ(Report().deviceSettingsCalls, 7);
    ExpectCleanExit();
}

}  // namespace
