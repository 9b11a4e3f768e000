// The driver process end to end: the host simulator's library plays the host
// in this process and starts the real orv-driver or the test driver (the same
// entry, base and loop with a test handler, test_driver/TestDriver.cpp).

#include "driver/channels/MultibeamChannel.h"
#include "driver/core/DeviceWords.h"
#include "driver/core/DriverRecords.h"
#include "driver/core/DrvFreeBase.h"
#include "driver/ipc/HostLinkNames.h"
#include "driver/ipc/IpcBuffer.h"
#include "driver/ipc/IpcEvent.h"
#include "foundation/time/OrvTimeConversions.h"
#include "platform/Pps.h"
#include "project/adjustment/AdjustDef.h"
#include "project/definitions/ObsDef.h"
#include "project/header/HdrList.h"
#include "project/settings/ProjectSettings.h"
#include "tests/driver/core/test_driver/TestReport.h"
#include "foundation/settings/OrvRegistry.h"
#include "tests/platform/CrossProcess.h"
#include "tests/platform/registry/RegistryTestStore.h"
#include "tests/support/DriverHostTest.h"
#include "tools/host_sim/lib/BlockBuilders.h"
#include "tools/host_sim/lib/DriverEnvironment.h"
#include "tools/host_sim/lib/HostSession.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

using namespace Orv::HostSim;
using namespace Orv::HostLink;
using Orv::Platform::PpsControl;
using OrvTest::ShortUniqueName;

namespace {

constexpr std::uint32_t kWaitMs = 20000;  // for what must happen, on a loaded machine

sObsDef ObsDef(std::int32_t id, std::int32_t type, const std::string& slot = {}, const std::string& system = {}) {
    sObsDef d = ObsDefinition(id, 4, type, slot, system);
    d.velocity = 1490.0;
    return d;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class DriverProcessTest : public ::testing::Test {
protected:
    DriverProcessTest() : watchdog_(240), pps_(OrvTest::UniqueName("pps")) {
        char folder[] = "/tmp/orv_driver_test_XXXXXX";
        if (mkdtemp(folder)) folder_ = folder;
        // The current project lives in the test's folder, so that the
        // drivers' log files land there.
        projectFolder_ = std::filesystem::path(folder_) / "Survey.prj";
        CORVRegistry maker(0, 0);
        EXPECT_EQ(maker.Write("ProjectSettingsFile 9", (projectFolder_ / "settings.kcn").string()), 1);
        // A project that reads, so that its drivers log nothing about it.
        std::filesystem::create_directories(projectFolder_);
        EXPECT_EQ(CProjectSettings(0, 0).Save((projectFolder_ / "settings.kcn").string()), 1);
    }
    ~DriverProcessTest() override {
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }

    HostSession& Start(const std::vector<std::string>& words, const char* exe = ORV_TEST_DRIVER_EXE) {
        HostOptions options;
        options.driverCommandLine.push_back(exe);
        options.driverCommandLine.insert(options.driverCommandLine.end(), words.begin(), words.end());
        // The PPS time we set, and crash files, logs and settings kept to the
        // test's folder.
        options.environment = DriverEnvironment(folder_, store_.Path(), pps_.Name());
        host_.reset();  // one link of this prefix at a time
        host_ = std::make_unique<HostSession>(options);
        return *host_;
    }

    // The fixed layout with a settings record (value 250 at 64, port 4100,
    // driver name), the given definitions and block 36 for the test pings.
    BlockDescription Blocks(const std::vector<sObsDef>& observations = {}) {
        BlockDescription blocks;
        blocks.AddSkeleton(DefaultOutputBufferName(host_->Prefix()));
        DriverSettingsRecord settings{};
        settings.devicePort = devicePort_;
        settings.timeValue = 250;
        std::strcpy(settings.driverName, driverName_.c_str());
        blocks.Block(2).records[1] = Bytes(settings);
        std::vector<std::vector<std::uint8_t>> obs;
        for (const sObsDef& d : observations) obs.push_back(Bytes(d));
        SetRecords(blocks, 4, sizeof(sObsDef), obs);
        SetRecords(blocks, 5, 128, {Zeros(128, 1), Zeros(128, 2)});
        SetRecords(blocks, 19, 776, {Zeros(776, 4)});
        SetRecords(blocks, 20, 384, {Zeros(384, 6)});
        std::vector<std::uint8_t> headers;
        AppendHeader(headers, 139, 4, {0, 0, 0x90, 0x41});
        SetRecords(blocks, 23, static_cast<std::uint32_t>(headers.size()), {headers});
        SetRecords(blocks, 36, 8, {Zeros(8, 0)});
        return blocks;
    }

    // The output buffer, read with the shared lock; fails the test when it
    // does not exist.
    template <typename F>
    void WithOutput(F f) {
        OrvTest::WithOutput(*host_, f);
    }
    TestReport Report() {
        TestReport report{};
        WithOutput([&](CIpcBuffer& output) {
            const int number = BlockNumber(output, kTestReportBlockType);
            ASSERT_GT(number, 0);
            ASSERT_EQ(output.ReadRecord(number, 1, &report, sizeof report), 1);
        });
        return report;
    }
    void WritePing(std::int32_t beams, std::int32_t pingNumber) {
        CIpcBuffer& commands = host_->CommandBuffer();
        ASSERT_TRUE(commands.Lock());
        const std::int32_t ping[2] = {beams, pingNumber};
        EXPECT_EQ(commands.WriteRecord(kTestPingBlock, 1, ping, sizeof ping), 1);
        commands.Unlock();
    }
    void ExpectCleanExit() {
        EXPECT_TRUE(host_->Send(CMD_EXIT, kWaitMs));
        EXPECT_EQ(host_->Link().WaitForExit(kWaitMs), std::optional<int>(0));
    }

    // The registry key name and the log file of the test driver.
    std::string DriverKeyName() const {
        return std::filesystem::path(ORV_TEST_DRIVER_EXE).stem().string() + "\\" + driverName_;
    }
    std::filesystem::path DriverLogFolder() const {
        return projectFolder_ / "LogFiles" / std::filesystem::path(ORV_TEST_DRIVER_EXE).stem();
    }
    bool DriverKeyExists() const { return CORVRegistry::KeyExists(DriverKeyName().c_str(), 2, 3) != 0; }

    OrvTest::Watchdog watchdog_;
    OrvTest::RegistryTestStore store_;  // the driver's registry too
    PpsControl pps_;
    std::string folder_;
    std::filesystem::path projectFolder_;
    std::string driverName_ = "EM 2040";
    std::uint16_t devicePort_ = 4100;
    std::unique_ptr<HostSession> host_;
};

const SYSTEMTIME kPpsTime{2025, 6, 0, 17, 8, 30, 45, 125};

TEST_F(DriverProcessTest, RealDriverAttachesByPrefixAndAddsItsTimeBlockOnce) {
    // The pipe results handler has no device; its navigation and position
    // blocks match no observation of type 54, so only the time block is added.
    HostSession& host = Start({"PIPE_RESULTS", "UTC"}, ORV_DRIVER_EXE);
    host.WriteBlocks(Blocks({ObsDef(1, 54, "MBE", "SYS")}));
    ASSERT_TRUE(host.Send(CMD_INIT, kWaitMs));
    std::int32_t changes = 0;
    WithOutput([&](CIpcBuffer& output) {
        ASSERT_EQ(output.Buffer().GetBlockCount(), 1);
        EXPECT_EQ(output.Buffer().GetBlockType(0), 26);
        EXPECT_EQ(output.Buffer().GetBlockSize(0), 20u);
        EXPECT_EQ(output.Buffer().GetRecordSize(0), 20u);
        // The handler reports no data, so the record is never written.
        EXPECT_EQ(output.Buffer().GetRecordCount(0), 0);
        changes = output.Buffer().GetChangeCount();
    });

    // Code 2 is acknowledged and nothing else happens.
    ASSERT_TRUE(host.Send(CMD_PLAY, kWaitMs));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(host.Link().IsEventSignalled(kUpdateReady, 0));
    WithOutput([&](CIpcBuffer& output) { EXPECT_EQ(output.Buffer().GetChangeCount(), changes); });

    // A repeated CMD_INIT finds the time block instead of adding another.
    ASSERT_TRUE(host.Send(CMD_INIT, kWaitMs));
    ASSERT_TRUE(host.Send(CMD_SETTINGS, kWaitMs));
    WithOutput([&](CIpcBuffer& output) { EXPECT_EQ(output.Buffer().GetBlockCount(), 1); });
    ExpectCleanExit();
}

TEST_F(DriverProcessTest, RealDriverWithoutADeviceWordEndsWithOne) {
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{}, {"utc", "Active", "kongsberg_kmall_udp"}, {"UTC", "ACTIVE"}}) {
        HostSession& host = Start(words, ORV_DRIVER_EXE);
        EXPECT_EQ(host.Link().WaitForExit(kWaitMs), std::optional<int>(1));
    }
}

TEST_F(DriverProcessTest, TimeRecordCarriesThePpsTimeAndTheNegatedSettingsValue) {
    pps_.SetFixedTime(kPpsTime);
    HostSession& host = Start({"KONGSBERG_KMALL_UDP", "UTC", "TEST_NEWDATA"});
    host.WriteBlocks(Blocks());
    ASSERT_TRUE(host.Send(CMD_INIT, kWaitMs));
    ASSERT_TRUE(host.WaitForUpdate(kWaitMs));
    ASSERT_TRUE(host.WaitForUpdate(kWaitMs));
    WithOutput([&](CIpcBuffer& output) {
        const int number = BlockNumber(output, 26);
        ASSERT_EQ(number, 1);
        TimeRecord record{};
        ASSERT_EQ(output.ReadRecord(number, 1, &record, sizeof record), 1);
        EXPECT_EQ(std::memcmp(&record.time, &kPpsTime, sizeof kPpsTime), 0);
        EXPECT_EQ(record.value, -250);
        EXPECT_EQ(output.Buffer().GetRecordCount(number - 1), 1);
        CORVTime stamped;
        output.GetBlockTime(number, stamped);
        EXPECT_TRUE(stamped.IsValid());
    });
    EXPECT_EQ(Report().timeValue, -250);
    ExpectCleanExit();
}

TEST_F(DriverProcessTest, WithoutPpsTimeNewDataSetsTheEventsAndLeavesTheTimeBlock) {
    pps_.SetFixedTime(kPpsTime);
    HostSession& host = Start({"KONGSBERG_KMALL_UDP", "TEST_NEWDATA"});
    host.WriteBlocks(Blocks());
    ASSERT_TRUE(host.Send(CMD_INIT, kWaitMs));
    ASSERT_TRUE(host.WaitForUpdate(kWaitMs));
    pps_.SetNoPps();
    // Let a pass that read the time before the switch finish.
    ASSERT_TRUE(host.WaitForUpdate(kWaitMs));
    ASSERT_TRUE(host.WaitForUpdate(kWaitMs));
    std::vector<std::uint8_t> before;
    std::int32_t changesBefore = 0;
    WithOutput([&](CIpcBuffer& output) {
        before.assign(output.Buffer().GetBlockData(0), output.Buffer().GetBlockData(0) + 20);
        changesBefore = output.Buffer().GetBlockChangeCount(0);
    });
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(host.WaitForUpdate(kWaitMs));
    WithOutput([&](CIpcBuffer& output) {
        EXPECT_EQ(std::vector<std::uint8_t>(output.Buffer().GetBlockData(0), output.Buffer().GetBlockData(0) + 20),
                  before);
        EXPECT_EQ(output.Buffer().GetBlockChangeCount(0), changesBefore);
    });
    ExpectCleanExit();
}

// 40 blocks: two adjustment definitions whose items name the block-13
// observations 21 and 22 and an unknown 99.
BlockDescription WithAdjustmentPairs(BlockDescription blocks) {
    SetRecords(blocks, 13, sizeof(sObsDef), {Bytes(ObsDef(21, 30)), Bytes(ObsDef(22, 31))});
    for (int k = 0; k < 2; ++k) {
        sAdjustDef record;
        record.Init(100 + k, "setup");
        SetRecords(blocks, 37 + 2 * k, sizeof record, {Bytes(record)});
        std::vector<std::vector<std::uint8_t>> items;
        for (const std::int32_t id : {21, 22, 99}) {
            sAdjustDefItem item;
            item.image.observationId = id;
            items.push_back(Bytes(item.image));
        }
        SetRecords(blocks, 38 + 2 * k, sizeof(sAdjustDefItemImage), items);
    }
    return blocks;
}

TEST_F(DriverProcessTest, FortyBlocksGiveTwoAdjustmentDefinitions) {
    HostSession& host = Start({"KONGSBERG_KMALL_UDP"});
    BlockDescription blocks = WithAdjustmentPairs(Blocks({ObsDef(1, 46)}));
    blocks.Block(33).records[1] = {7};
    host.WriteBlocks(blocks);
    ASSERT_TRUE(host.Send(CMD_INIT, kWaitMs));
    ASSERT_TRUE(host.Send(CMD_SETTINGS, kWaitMs));
    TestReport r = Report();
    EXPECT_EQ(r.adjustmentObservations, 2);
    EXPECT_EQ(r.adjustmentDefinitions, 2);
    EXPECT_EQ(r.itemsOfFirst, 3);  // the unknown id 99 stays, unlinked
    EXPECT_EQ(r.itemsOfSecond, 3);
    EXPECT_EQ(r.linkedItems, 4);
    EXPECT_EQ(r.linkedIdSum, 2 * (21 + 22));
    EXPECT_EQ(r.block33Flag, 7);
    EXPECT_EQ(r.observations, 1);
    EXPECT_EQ(r.nodes, 2);
    EXPECT_EQ(r.systems, 1);
    EXPECT_EQ(r.objects, 1);
    EXPECT_EQ(r.headers, 1);
    EXPECT_EQ(r.handlerValue, -1);
    EXPECT_EQ(r.devicePort, 4100);

    // A repeated CMD_INIT empties the list the links point into: the
    // definitions stay, without links (a dangling one would be read here).
    ASSERT_TRUE(host.Send(CMD_INIT, kWaitMs));
    r = Report();
    EXPECT_EQ(r.adjustmentObservations, 0);
    EXPECT_EQ(r.adjustmentDefinitions, 2);
    EXPECT_EQ(r.linkedItems, 0);
    ASSERT_TRUE(host.Send(CMD_SETTINGS, kWaitMs));
    EXPECT_EQ(Report().linkedItems, 4);

    // Block 33 with two records leaves the flag.
    {
        CIpcBuffer& commands = host.CommandBuffer();
        ASSERT_TRUE(commands.Lock());
        commands.Buffer().SetRecordCount(32, 2);
        commands.Unlock();
    }
    ASSERT_TRUE(host.Send(CMD_SETTINGS, kWaitMs));
    EXPECT_EQ(Report().block33Flag, 7);
    ExpectCleanExit();
}

// The settings read runs under the one shared lock the driver takes: with
// another host writer locking the buffer all the while, no read nests a
// second shared lock behind the waiting writer.
TEST_F(DriverProcessTest, SettingsAreAcknowledgedWhileAnotherWriterLocksTheBuffer) {
    HostSession& host = Start({"KONGSBERG_KMALL_UDP"});
    host.WriteBlocks(WithAdjustmentPairs(Blocks({ObsDef(1, 46)})));
    ASSERT_TRUE(host.Send(CMD_INIT, kWaitMs));

    int stop[2];
    ASSERT_EQ(pipe(stop), 0);
    const std::string name = host.CommandBuffer().GetName();
    const pid_t writer = OrvTest::ForkChild(
        [&] {
            close(stop[1]);
            CIpcBuffer buffer(name, CIpcBuffer::kWriter);
            pollfd closed{stop[0], POLLIN, 0};
            int rounds = 0;
            while (poll(&closed, 1, 0) == 0) {
                if (!buffer.Lock()) return 2;
                std::this_thread::sleep_for(std::chrono::microseconds(500));
                buffer.Unlock();
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                ++rounds;
            }
            return rounds > 0 ? 0 : 3;
        },
        200);
    close(stop[0]);
    int acknowledged = 0;
    for (int i = 0; i < 100 && host.Send(CMD_SETTINGS, kWaitMs); ++i) ++acknowledged;
    close(stop[1]);
    EXPECT_EQ(acknowledged, 100);
    EXPECT_EQ(OrvTest::WaitChild(writer), 0);

    const TestReport r = Report();
    EXPECT_EQ(r.adjustmentDefinitions, 2);
    EXPECT_EQ(r.itemsOfFirst, 3);
    EXPECT_EQ(r.linkedItems, 4);
    ExpectCleanExit();
}

TEST_F(DriverProcessTest, ACommandSentWhileThePreviousIsHandledIsNotLost) {
    HostSession& host = Start({"KONGSBERG_KMALL_UDP", "TEST_SLOW"});
    host.WriteBlocks(Blocks());
    ASSERT_TRUE(host.Send(CMD_INIT, kWaitMs));
    // Keeps the output buffer after the driver has gone.
    CIpcBuffer keep(host.OutputBufferName(), CIpcBuffer::kReader);
    CChildProcess& link = host.Link();
    link.WriteCommand(CMD_RECORD);
    link.ResetEvent(kSettingsRead);
    link.SetEvent(kNewSettings);
    // Once the driver is inside CMD_RECORD (which takes 1500 ms) the next command follows.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (Report().recordCalls == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(Report().recordCalls, 1);
    link.WriteCommand(CMD_EXIT);
    link.SetEvent(kNewSettings);
    EXPECT_EQ(link.WaitForExit(kWaitMs), std::optional<int>(0));
    EXPECT_EQ(Report().recordCalls, 1);
}

TEST_F(DriverProcessTest, ACrashEndsTheDriverWithANonZeroCode) {
    HostSession& host = Start({"KONGSBERG_KMALL_UDP", "TEST_CRASH"});
    host.WriteBlocks(Blocks());
    ASSERT_TRUE(host.Send(CMD_INIT, kWaitMs));
    host.Send(CMD_RECORD, 2000);
    const std::optional<int> code = host.Link().WaitForExit(kWaitMs);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, CDrvFreeBase::kCrashExitCode);
    // The crash handler left its log in the test's folder.
    bool crashLog = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_))
        crashLog |= entry.path().filename().string().rfind("CrashLog_", 0) == 0;
    EXPECT_TRUE(crashLog);
}

TEST_F(DriverProcessTest, HostRecordsLargerThanTheirDestinationsAreCut) {
    HostSession& host = Start({"KONGSBERG_KMALL_UDP", "TEST_NEWDATA"});
    BlockDescription blocks = Blocks();
    // A settings record of 2000 bytes.
    std::vector<std::uint8_t> settings = blocks.Block(2).records[1];
    settings.resize(2000, 0xEE);
    SetRecords(blocks, 2, 2000, {settings});
    // A 32-byte name without its NUL: the driver keeps the first 16 bytes.
    const std::string longName = DefaultOutputBufferName(host.Prefix()) + "XXXXXXXXXXXXXXXXXXXX";
    SetRecords(blocks, 3, 32, {std::vector<std::uint8_t>(longName.begin(), longName.begin() + 32)});
    // Block 18 of 64 bytes, block 9 of 4000.
    SetRecords(blocks, 18, 64, {Zeros(64, 77)});
    SetRecords(blocks, 9, 4000, {std::vector<std::uint8_t>(4000, 0x11)});
    // Two header entries, the second claiming a payload past the block.
    std::vector<std::uint8_t> headers;
    AppendHeader(headers, 139, 4, {0, 0, 0x90, 0x41});
    AppendHeader(headers, 153, 4096, std::vector<std::uint8_t>(48, 0));
    SetRecords(blocks, 23, static_cast<std::uint32_t>(headers.size()), {headers});
    blocks.Block(23).recordCount = 2;
    host.WriteBlocks(blocks);

    ASSERT_TRUE(host.Send(CMD_INIT, kWaitMs));
    ASSERT_TRUE(host.WaitForUpdate(kWaitMs));
    EXPECT_EQ(host.OutputBufferName(), longName.substr(0, 16));
    const TestReport r = Report();
    EXPECT_EQ(r.timeValue, -250);
    EXPECT_EQ(r.devicePort, 4100);
    EXPECT_EQ(r.handlerValue, 77);
    EXPECT_EQ(r.headers, 1);
    ExpectCleanExit();
}

// ---- the driver class: registry settings, logger, host texts, clock

// The level the driver's settings hold, -1 when the value (or the key) is missing.
long StoredLogLevel(const std::string& keyName) {
    if (!CORVRegistry::KeyExists(keyName.c_str(), 2, 3)) return -1;
    CORVRegistry settings(keyName.c_str(), 2, 3);
    long level = -1;
    return settings.Read("Log level", level) ? level : -1;
}

TEST_F(DriverProcessTest, OnlyTheNetworkDevicesOpenTheirRegistrySettingsAtSettings) {
    for (int type = 1; type <= 10; ++type) {
        SCOPED_TRACE(DeviceWordOf(type));
        const bool opens = type == 4 || type == 5 || type == 6 || type == 8 || type == 9 || type == 10;
        driverName_ = "Drv" + std::to_string(type);
        HostSession& host = Start({DeviceWordOf(type)});
        host.WriteBlocks(Blocks());
        ASSERT_TRUE(host.Send(CMD_INIT, kWaitMs));
        EXPECT_FALSE(DriverKeyExists());
        ASSERT_TRUE(host.Send(CMD_SETTINGS, kWaitMs));
        EXPECT_EQ(DriverKeyExists(), opens);
        const TestReport r = Report();
        EXPECT_EQ(r.loggerConfigured, opens ? 1 : 0);
        if (opens) {
            // A missing level is written as 1 and used.
            EXPECT_EQ(StoredLogLevel(DriverKeyName()), 1);
            EXPECT_EQ(r.loggerLevel, 1);
        }
        ExpectCleanExit();
    }
}

TEST_F(DriverProcessTest, ATypeFourDriverLogsIntoTheProjectAtItsRegistryLevel) {
    struct Case {
        long preset;  // -1: no value
        long stored;
        bool logFile;
    } cases[] = {{-1, 1, true}, {2, 2, true}, {0, 0, false}};  // level 0 is off: no file at all
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        CORVRegistry::DeleteSettings(DriverKeyName().c_str(), 2, 3);
        if (c.preset >= 0) {
            CORVRegistry settings(DriverKeyName().c_str(), 2, 3);
            ASSERT_EQ(settings.Write("Log level", c.preset), 1);
        }
        const std::filesystem::path file = DriverLogFolder() / "EM 2040.log";
        std::filesystem::remove(file);

        HostSession& host = Start({"WASSP_S3"});
        host.WriteBlocks(Blocks());
        ASSERT_TRUE(host.Send(CMD_INIT, kWaitMs));
        ASSERT_TRUE(host.Send(CMD_SETTINGS, kWaitMs));
        EXPECT_EQ(StoredLogLevel(DriverKeyName()), c.stored);
        EXPECT_EQ(Report().loggerLevel, c.stored);
        EXPECT_EQ(std::filesystem::exists(file), c.logFile);
        ASSERT_TRUE(host.Send(CMD_FIX_UPDATE, kWaitMs));
        ExpectCleanExit();

        EXPECT_EQ(std::filesystem::exists(file), c.logFile);
        if (!c.logFile) continue;
        const std::string text = ReadFile(file);
        EXPECT_NE(text.find("===================== Logging Started "), std::string::npos) << text;
        // Written as it is: the '%' are no format directives.
        EXPECT_NE(text.find(std::string("ERROR  : ") + kTestLogLine + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("===================== Logging Stopped "), std::string::npos) << text;
    }
}

TEST_F(DriverProcessTest, AnEmptyLogFileIsRemovedAtExit) {
    struct Case {
        const char* word;
        const char* fileName;  // pattern
    } cases[] = {{"WASSP_S3", "EM 2040\\.log"},
                 // The imaging sonar's file carries the UTC time of CMD_SETTINGS.
                 {"IMAGENEX_D1P", "EM 2040_20[0-9]{6}_[0-9]{6}\\.log"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        std::filesystem::remove_all(DriverLogFolder());
        HostSession& host = Start({c.word});
        host.WriteBlocks(Blocks());
        ASSERT_TRUE(host.Send(CMD_INIT, kWaitMs));
        ASSERT_TRUE(host.Send(CMD_SETTINGS, kWaitMs));
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(DriverLogFolder()))
            names.push_back(entry.path().filename().string());
        ASSERT_EQ(names.size(), 1u);
        EXPECT_TRUE(std::regex_match(names[0], std::regex(c.fileName))) << names[0];
        ExpectCleanExit();
        EXPECT_FALSE(std::filesystem::exists(DriverLogFolder() / names[0]));
    }
}

TEST_F(DriverProcessTest, AGeometricsDriverOpensNoRegistrySettings) {
    HostSession& host = Start({"GEOMETRICS_MFAM"});
    host.WriteBlocks(Blocks());
    ASSERT_TRUE(host.Send(CMD_INIT, kWaitMs));
    ASSERT_TRUE(host.Send(CMD_SETTINGS, kWaitMs));
    ASSERT_TRUE(host.Send(CMD_SETTINGS, kWaitMs));
    EXPECT_EQ(Report().loggerConfigured, 0);
    // Not even the drivers area exists.
    EXPECT_EQ(CORVRegistry::KeyExists(nullptr, 2, 3), 0);

    // Its first entry configures the logger with the defaults: the
    // executable's name in the project's log folder, level 3.
    ASSERT_TRUE(host.Send(CMD_FIX_UPDATE, kWaitMs));
    const TestReport r = Report();
    EXPECT_EQ(r.loggerConfigured, 1);
    EXPECT_EQ(r.loggerLevel, 3);
    EXPECT_EQ(CORVRegistry::KeyExists(nullptr, 2, 3), 0);
    ExpectCleanExit();
    const std::filesystem::path file =
        projectFolder_ / "LogFiles" / (std::filesystem::path(ORV_TEST_DRIVER_EXE).stem().string() + ".log");
    EXPECT_NE(ReadFile(file).find(kTestLogLine), std::string::npos);
}

TEST_F(DriverProcessTest, AppliedSettingsAreNotOpenedAgain) {
    for (const bool apply : {false, true}) {
        SCOPED_TRACE(apply);
        HostSession& host = apply ? Start({"FORSSEA_VLOC", "TEST_APPLY"}) : Start({"FORSSEA_VLOC"});
        host.WriteBlocks(Blocks());
        ASSERT_TRUE(host.Send(CMD_INIT, kWaitMs));
        ASSERT_TRUE(host.Send(CMD_SETTINGS, kWaitMs));
        EXPECT_TRUE(DriverKeyExists());
        CORVRegistry::DeleteSettings(DriverKeyName().c_str(), 2, 3);
        ASSERT_FALSE(DriverKeyExists());
        ASSERT_TRUE(host.Send(CMD_SETTINGS, kWaitMs));
        EXPECT_EQ(DriverKeyExists(), !apply);
        ExpectCleanExit();
        CORVRegistry::DeleteSettings(DriverKeyName().c_str(), 2, 3);
    }
}

TEST_F(DriverProcessTest, HostTextsComeFromBlocksTwentyEightThirtyOneAndTwentyFour) {
    auto text = [](const std::string& t) { return std::vector<std::uint8_t>(t.begin(), t.end()); };
    HostSession& host = Start({"GEOMETRICS_MFAM"});
    BlockDescription blocks = Blocks();
    SetRecords(blocks, 28, 16, {text(std::string("Line 12\0junk1234", 16))});
    SetRecords(blocks, 31, 8, {text("ABCDEFGH")});  // fills its block, without a NUL
    SetRecords(blocks, 24, 12, {text(std::string("J. Smith\0\0\0\0", 12))});
    host.WriteBlocks(blocks);
    ASSERT_TRUE(host.Send(CMD_INIT, kWaitMs));
    ASSERT_TRUE(host.Send(CMD_SETTINGS, kWaitMs));
    TestReport r = Report();
    EXPECT_STREQ(r.hostTexts[0], "Line 12");
    EXPECT_STREQ(r.hostTexts[1], "ABCDEFGH");
    EXPECT_STREQ(r.hostTexts[2], "J. Smith");

    // A block without records leaves its text as it was; the others are read again.
    {
        CIpcBuffer& commands = host.CommandBuffer();
        ASSERT_TRUE(commands.Lock());
        const char line[16] = "Line 13";
        EXPECT_EQ(commands.WriteRecord(28, 1, line, sizeof line), 1);
        commands.Buffer().SetRecordCount(23, 0);
        commands.Unlock();
    }
    ASSERT_TRUE(host.Send(CMD_SETTINGS, kWaitMs));
    r = Report();
    EXPECT_STREQ(r.hostTexts[0], "Line 13");
    EXPECT_STREQ(r.hostTexts[1], "ABCDEFGH");
    EXPECT_STREQ(r.hostTexts[2], "J. Smith");
    ExpectCleanExit();
}

TEST_F(DriverProcessTest, TheIoThreadsClockNeverDropsOutWhileUpdatesRun) {
    pps_.SetFixedTime(kPpsTime);
    HostSession& host = Start({"WASSP_S3", "TEST_TIMESTRESS"});
    host.WriteBlocks(Blocks());
    ASSERT_TRUE(host.Send(CMD_INIT, kWaitMs));
    ASSERT_TRUE(host.WaitForUpdate(kWaitMs));
    std::int32_t timeBlockChanges = 0;
    WithOutput([&](CIpcBuffer& output) { timeBlockChanges = output.Buffer().GetBlockChangeCount(0); });

    // A reader thread in the driver asks for the time without pause while
    // every pass runs an update step.
    ASSERT_TRUE(host.Send(CMD_RECORD, kWaitMs));
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(host.WaitForUpdate(kWaitMs)) << i;
    ASSERT_TRUE(host.Send(CMD_STOP, kWaitMs));
    TestReport r = Report();
    EXPECT_GE(r.updateCalls, 200);
    EXPECT_GT(r.timeReads, 0);
    EXPECT_EQ(r.invalidTimeReads, 0) << "of " << r.timeReads;

    // No channel wrote, so the cycle time stayed zero and no pass wrote the
    // time block, although the PPS time was there all along.
    WithOutput([&](CIpcBuffer& output) {
        EXPECT_EQ(output.Buffer().GetRecordCount(0), 0);
        EXPECT_EQ(output.Buffer().GetBlockChangeCount(0), timeBlockChanges);
    });

    // The clock gives the PPS time of the last pass ...
    ASSERT_TRUE(host.Send(CMD_PAUSE, kWaitMs));
    r = Report();
    const MjdTime pps = SystemTimeToMjdTime(kPpsTime);
    EXPECT_EQ(r.sampleValid, 1);
    EXPECT_EQ(r.sampleDay, pps.day);
    EXPECT_DOUBLE_EQ(r.sampleSeconds, pps.seconds);

    // ... and the invalid time after a pass without one.
    pps_.SetNoPps();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(host.WaitForUpdate(kWaitMs));
    ASSERT_TRUE(host.Send(CMD_PAUSE, kWaitMs));
    EXPECT_EQ(Report().sampleValid, 0);
    ExpectCleanExit();
}

// A driver whose input all comes through its providers sleeps through a
// quiet spell (the test driver for up to a minute), yet a command is still
// taken at once, and the first datagram wakes it: a burst of 3000 sent from
// this process far faster than the passes run arrives whole and in order.
// What came during the wait is stamped with the PPS time of its arrival,
// not with that of the last pass before the spell.
TEST_F(DriverProcessTest, AnIdleDriverIsWokenByABurstThatArrivesWholeInOrderAndFreshlyStamped) {
    const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(sender, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    {
        // A free port for the driver's server.
        const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
        socklen_t length = sizeof to;
        ASSERT_EQ(::bind(probe, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
        ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&to), &length), 0);
        ::close(probe);
    }
    devicePort_ = ntohs(to.sin_port);

    pps_.SetFixedTime(kPpsTime);
    HostSession& host = Start({"KONGSBERG_KMALL_UDP", "TEST_IDLE"});
    host.WriteBlocks(Blocks());
    ASSERT_TRUE(host.Send(CMD_INIT, kWaitMs));
    ASSERT_TRUE(host.Send(CMD_SETTINGS, kWaitMs));
    const auto waitForQuiet = [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        std::int32_t before = Report().passes;
        while (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            const std::int32_t now = Report().passes;
            if (now == before) return true;
            before = now;
        }
        return false;
    };
    ASSERT_TRUE(waitForQuiet()) << "the passes never stopped";
    ASSERT_TRUE(host.Send(CMD_PAUSE, kWaitMs)) << "a command waited for the end of the quiet spell";
    ASSERT_TRUE(waitForQuiet());

    SYSTEMTIME later = kPpsTime;
    later.wSecond += 2;
    pps_.SetFixedTime(later);
    constexpr std::uint32_t kBurst = 3000;
    for (std::uint32_t i = 0; i < kBurst; ++i) {
        std::uint8_t datagram[64] = {};
        std::memcpy(datagram, &i, sizeof i);
        ASSERT_EQ(::sendto(sender, datagram, sizeof datagram, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(sizeof datagram));
        // 500 at a time, so that a receive buffer the system keeps small still holds them.
        if (i % 500 == 499) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(sender);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    TestReport r = Report();
    while (r.datagrams < static_cast<std::int32_t>(kBurst) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        r = Report();
    }
    EXPECT_EQ(r.datagrams, static_cast<std::int32_t>(kBurst)) << "not woken, or datagrams lost";
    EXPECT_EQ(r.outOfOrder, 0);
    const MjdTime arrival = SystemTimeToMjdTime(later);
    EXPECT_EQ(r.firstStampValid, 1);
    EXPECT_EQ(r.firstStampDay, arrival.day);
    EXPECT_DOUBLE_EQ(r.firstStampSeconds, arrival.seconds) << "stamped with the time of the pass before the spell";
    ExpectCleanExit();
}

class MultibeamProcessTest : public DriverProcessTest {
protected:
    MultibeamProcessTest() : system_(ShortUniqueName()), event_("EVT_MBE_UPDATE_" + system_) { event_.Reset(); }

    void Ping(std::int32_t beams, std::int32_t number) {
        WritePing(beams, number);
        ASSERT_TRUE(host_->Send(CMD_RECORD, kWaitMs));
    }
    MultibeamPingHeader Header(CIpcBuffer& output, int slot) {
        MultibeamPingHeader h{};
        const int number = BlockNumber(output, 55);
        EXPECT_GT(number, 0);
        if (number > 0) std::memcpy(&h, output.Buffer().GetRecordPointer(number - 1, slot), sizeof h);
        return h;
    }

    std::string system_;
    CIpcEvent event_;
};

TEST_F(MultibeamProcessTest, APingBeyondTheMaximumIsPublishedCutAndSignalled) {
    HostSession& host = Start({"KONGSBERG_KMALL_UDP", "TEST_MBE"});
    host.WriteBlocks(Blocks({ObsDef(5, 54, "MBE", system_), ObsDef(6, 47, "ROLL")}));
    ASSERT_TRUE(host.Send(CMD_INIT, kWaitMs));
    ASSERT_TRUE(host.Send(CMD_SETTINGS, kWaitMs));
    ASSERT_TRUE(host.Send(CMD_SETTINGS, kWaitMs));
    EXPECT_EQ(Report().multibeamRegistered, 1);
    WithOutput([&](CIpcBuffer& output) {
        EXPECT_EQ(CountBlocks(output, 55), 1);  // registered twice, added once
        EXPECT_EQ(CountBlocks(output, 26), 1);
    });

    Ping(1600, 1);
    ASSERT_EQ(event_.Wait(kWaitMs), Orv::Platform::WAIT_OBJECT_0);
    ASSERT_TRUE(host.WaitForUpdate(kWaitMs));
    WithOutput([&](CIpcBuffer& output) {
        const MultibeamPingHeader h = Header(output, 0);
        EXPECT_EQ(h.beamCount, 1500);
        EXPECT_EQ(h.pingNumber, 1);
        EXPECT_EQ(h.obsId, 5);
        const int number = BlockNumber(output, 55);
        EXPECT_EQ(output.Buffer().GetRecordSize(number - 1), 128u + 48u * 1500u);
        MultibeamBeam last{};
        std::memcpy(&last, output.Buffer().GetRecordPointer(number - 1, 0) + 128 + 48 * 1499, sizeof last);
        EXPECT_EQ(last.v44, 1500);
    });

    // A ping of 0 beams is not written and reports no data.
    event_.Reset();
    Ping(0, 2);
    EXPECT_FALSE(host.WaitForUpdate(300));
    EXPECT_EQ(event_.Wait(0), Orv::Platform::WAIT_TIMEOUT);
    WithOutput([&](CIpcBuffer& output) { EXPECT_EQ(Header(output, 0).pingNumber, 1); });
    ExpectCleanExit();
}

TEST_F(MultibeamProcessTest, TheRingWrapsAtTwentyFive) {
    HostSession& host = Start({"KONGSBERG_KMALL_UDP", "TEST_MBE", "TEST_RING"});
    host.WriteBlocks(Blocks({ObsDef(5, 54, "MBE", system_)}));
    ASSERT_TRUE(host.Send(CMD_INIT, kWaitMs));
    ASSERT_TRUE(host.Send(CMD_SETTINGS, kWaitMs));
    for (int ping = 1; ping <= 27; ++ping) {
        Ping(3, ping);
        ASSERT_TRUE(host.WaitForUpdate(kWaitMs)) << ping;
    }
    WithOutput([&](CIpcBuffer& output) {
        const int index = BlockNumber(output, 55) - 1;
        ASSERT_GE(index, 0);
        EXPECT_TRUE(output.Buffer().IsRingBlock(index));
        EXPECT_EQ(output.Buffer().GetRingCapacity(index), 25u);
        EXPECT_EQ(output.Buffer().GetRecordCount(index), 25);
        EXPECT_EQ(output.Buffer().GetWriteIndex(index), 2);
        EXPECT_EQ(output.GetLastRecordNumber(index + 1), 2);
        EXPECT_EQ(Header(output, 1).pingNumber, 27);
        EXPECT_EQ(Header(output, 2).pingNumber, 3);
    });
    ExpectCleanExit();
}

TEST_F(MultibeamProcessTest, WithoutAMultibeamDefinitionNothingIsRegistered) {
    HostSession& host = Start({"KONGSBERG_KMALL_UDP", "TEST_MBE"});
    host.WriteBlocks(Blocks({ObsDef(6, 47, "ROLL", system_)}));
    ASSERT_TRUE(host.Send(CMD_INIT, kWaitMs));
    ASSERT_TRUE(host.Send(CMD_SETTINGS, kWaitMs));
    EXPECT_EQ(Report().multibeamRegistered, 0);
    Ping(10, 1);
    EXPECT_FALSE(host.WaitForUpdate(300));
    WithOutput([&](CIpcBuffer& output) { EXPECT_EQ(CountBlocks(output, 55), 0); });
    ExpectCleanExit();
}

}  // namespace
