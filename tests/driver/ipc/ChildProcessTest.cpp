// The host link on both sides: names, the side each event belongs to, and a
// host that starts the stub driver and talks to it through the command
// buffer and the six events.

#include "driver/ipc/ChildProcess.h"
#include "platform/NamedEvent.h"
#include "tests/platform/CrossProcess.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Orv::HostLink;
using Orv::Platform::NamedEvent;
using Orv::Platform::WAIT_OBJECT_0;
using Orv::Platform::WAIT_TIMEOUT;

constexpr std::uint32_t kLongWait = 20000;  // "must happen" waits
const char* const kStub = ORV_STUB_DRIVER;

// A link index of its own for each test of this process.
int NextIndex() {
    static int index = 0;
    return ++index;
}

std::string ProcFile(pid_t pid, const char* what) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + what, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The command buffer as the host lays it out for the stub: block 1 the command
// record, block 3 the output buffer's name.
void PrepareCommandBuffer(CChildProcess& host, const std::string& outputName) {
    CIpcBuffer& commands = host.GetCommandBuffer();
    ASSERT_TRUE(commands.Lock());
    commands.Buffer().AddBlock(1, 40, 40);
    commands.Buffer().AddBlock(2, 776, 776);
    commands.Buffer().AddBlock(3, 16, 16);
    ASSERT_EQ(commands.WriteRecord(3, 1, outputName.c_str(), outputName.size() + 1), 1);
    for (int i = 0; i < 3; ++i) commands.Buffer().SetRecordCount(i, 1);
    commands.Unlock();
}

bool WaitForUpdate(CChildProcess& host) {
    for (const int ev : {kUpdateReady, kTriggerDsp}) {
        if (!host.IsEventSignalled(ev, kLongWait)) return false;
        host.ResetEvent(ev);
    }
    return true;
}

TEST(HostLinkNames, PrefixAndTextNames) {
    EXPECT_EQ(FormatPrefix(0x1A2C, 3), "00001A2C_0003");
    EXPECT_EQ(FormatPrefix(0xFFFFFFFFu, 9999), "FFFFFFFF_9999");
    const char* events[] = {"EVT_UPDATE_READY", "EVT_TRIGGER_DSP", "EVT_NEW_SETTINGS",
                            "EVT_SETTINGS_READ", "EVT_CLOSE", "EVT_FIX_READY"};
    for (int i = 0; i < 6; ++i) EXPECT_STREQ(CChildProcess::EventName(i), events[i]);
    EXPECT_STREQ(CChildProcess::EventName(6), "EVT unknown");
    EXPECT_STREQ(CChildProcess::EventName(-1), "EVT unknown");
    EXPECT_STREQ(EventSuffix(2), "_NEW_SETTINGS");
    EXPECT_EQ(EventSuffix(6), nullptr);
    const std::pair<int, const char*> commands[] = {{0, "CMD_UNDEFINED"},  {1, "CMD_INIT"},
                                                    {4, "CMD_RESET"},      {8, "CMD_EXIT"},
                                                    {9, "CMD_RES_UPDATE"}, {15, "CMD_DEVICE_SETTINGS"},
                                                    {16, "CMD_MONITOR_SETTINGS"}, {17, "CMD unknown"},
                                                    {-1, "CMD unknown"}};
    for (const auto& [code, name] : commands) EXPECT_STREQ(CChildProcess::CommandName(code), name) << code;
    EXPECT_EQ(CommandCodeOfName("CMD_SETTINGS"), 5);
    EXPECT_EQ(CommandCodeOfName("EXIT"), 8);
    EXPECT_EQ(CommandCodeOfName("CMD_NOTHING"), -1);
}

TEST(HostLinkNames, PriorityClassesBecomeNiceValues) {
    const struct {
        std::uint32_t priorityClass;
        int threadPriority;
        int nice;
    } cases[] = {{kNormalPriorityClass, 0, 0},       {kIdlePriorityClass, 0, 19},
                 {kBelowNormalPriorityClass, 0, 10}, {kAboveNormalPriorityClass, 0, -5},
                 {kHighPriorityClass, 2, -14},       {kRealtimePriorityClass, 0, -20},
                 {kNormalPriorityClass, -1, 2},      {kNormalPriorityClass, kThreadPriorityIdle, 19},
                 {kIdlePriorityClass, kThreadPriorityTimeCritical, -20}, {0x12345, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(NiceValueOf(c.priorityClass, c.threadPriority), c.nice) << c.priorityClass << "/" << c.threadPriority;
}

TEST(CChildProcess, EachSideSetsOnlyItsOwnEvents) {
    OrvTest::Watchdog watchdog;
    // A host whose driver cannot start still has its events and buffer.
    CChildProcess host({"/nonexistent/orv-driver"}, static_cast<std::uint32_t>(getpid()), NextIndex(), 0,
                       kNormalPriorityClass, 0, "");
    EXPECT_FALSE(host.IsStarted());
    EXPECT_TRUE(host.IsHostSide());
    EXPECT_EQ(host.GetProcessId(), 0u);
    CChildProcess driver(host.GetPrefix());
    EXPECT_TRUE(driver.IsStarted());
    EXPECT_FALSE(driver.IsHostSide());
    EXPECT_EQ(driver.GetCommandBuffer().GetName(), host.GetPrefix() + "_SETTINGS");

    EXPECT_FALSE(driver.SetEvent(kNewSettings));
    EXPECT_FALSE(driver.ResetEvent(kUpdateReady));
    EXPECT_FALSE(host.SetEvent(kUpdateReady));
    EXPECT_FALSE(host.ResetEvent(kNewSettings));
    EXPECT_FALSE(host.SetEvent(6));
    EXPECT_FALSE(driver.ResetEvent(-1));
    EXPECT_EQ(host.GetEventHandle(kNewSettings), nullptr);
    EXPECT_EQ(host.GetEventHandle(6), nullptr);
    EXPECT_NE(host.GetEventHandle(kSettingsRead), nullptr);
    std::uint32_t result = 0;
    EXPECT_FALSE(host.WaitEvent(kNewSettings, 0, result));
    EXPECT_THROW(host.WaitEvent(6, 0, result), std::invalid_argument);
    EXPECT_THROW(driver.IsEventSignalled(-1, 0), std::invalid_argument);

    // The refused calls changed nothing.
    EXPECT_FALSE(driver.IsEventSignalled(kNewSettings, 0));
    ASSERT_TRUE(host.SetEvent(kNewSettings));
    EXPECT_TRUE(driver.IsEventSignalled(kNewSettings, 0));
    EXPECT_TRUE(driver.ResetEvent(kNewSettings));
    ASSERT_TRUE(driver.SetEvent(kFixReady));
    ASSERT_TRUE(host.WaitEvent(kFixReady, 0, result));
    EXPECT_EQ(result, WAIT_OBJECT_0);
    EXPECT_TRUE(host.ResetEvent(kFixReady));
    ASSERT_TRUE(host.WaitEvent(kFixReady, 0, result));
    EXPECT_EQ(result, WAIT_TIMEOUT);

    // Without a driver nobody acknowledges; the driver side answers only ms 0.
    EXPECT_FALSE(host.SendCommand(50));
    EXPECT_TRUE(driver.SendCommand(0));
    EXPECT_FALSE(driver.SendCommand(5));
    EXPECT_EQ(driver.ReadCommand(), CMD_UNDEFINED);  // an empty command buffer
    EXPECT_FALSE(host.Terminate());
    EXPECT_FALSE(host.WaitForExit(0).has_value());
    EXPECT_EQ(driver.GetProcessId(), 0u);
    EXPECT_EQ(driver.FindMainWindow(), nullptr);
}

TEST(CChildProcess, TheHostStartsTheStubDriverAndTheyExchangeCommands) {
    OrvTest::Watchdog watchdog;
    const int index = NextIndex();
    CChildProcess host({kStub}, static_cast<std::uint32_t>(getpid()), index, 0, kNormalPriorityClass, 0, "");
    const std::string prefix = FormatPrefix(static_cast<std::uint32_t>(getpid()), index);
    EXPECT_EQ(host.GetPrefix(), prefix);
    ASSERT_TRUE(host.IsStarted());
    EXPECT_EQ(std::getenv("Prefix"), nullptr);  // ours stays without it
    EXPECT_EQ(host.GetCommandBuffer().GetName(), prefix + "_SETTINGS");
    EXPECT_FALSE(OrvTest::ShmEntriesContaining(prefix + "_SETTINGS_MNGT").empty());
    for (int i = 0; i < kEventCount; ++i) EXPECT_NO_THROW(NamedEvent::Open(prefix + EventSuffix(i))) << i;

    const pid_t pid = static_cast<pid_t>(host.GetProcessId());
    EXPECT_EQ(host.GetThreadId(), host.GetProcessId());
    // Until the child has called exec, /proc shows the environment it forked with.
    const std::string wanted = "Prefix=" + prefix + '\0';
    std::string environment = ProcFile(pid, "environ");
    for (int i = 0; i < 500 && environment.find(wanted) == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        environment = ProcFile(pid, "environ");
    }
    EXPECT_NE(environment.find(wanted), std::string::npos);

    const std::string outputName = "o" + std::to_string(getpid()) + "_" + std::to_string(index);
    ASSERT_LT(outputName.size(), 16u);
    PrepareCommandBuffer(host, outputName);

    NamedEvent newSettings = NamedEvent::Open(prefix + "_NEW_SETTINGS");
    host.WriteCommand(CMD_INIT);
    ASSERT_TRUE(host.SendCommand(kLongWait));
    EXPECT_EQ(newSettings.Wait(0), WAIT_TIMEOUT);  // the stub reset it before it answered
    EXPECT_FALSE(host.IsEventSignalled(kSettingsRead, 0));  // and the host reset the answer
    ASSERT_TRUE(WaitForUpdate(host));

    CIpcBuffer output(outputName, CIpcBuffer::kReader);
    for (const std::int32_t code : {CMD_RESET, CMD_PLAY, CMD_SETTINGS, CMD_HEARTBEAT}) {
        host.WriteCommand(code);
        ASSERT_TRUE(host.SendCommand(kLongWait)) << code;
        ASSERT_TRUE(WaitForUpdate(host)) << code;
    }
    ASSERT_TRUE(output.Lock());
    std::int32_t rec[2] = {};
    ASSERT_EQ(output.ReadRecord(1, 1, rec, sizeof rec), 1);
    EXPECT_EQ(rec[0], CMD_HEARTBEAT);
    EXPECT_EQ(rec[1], 5);
    EXPECT_EQ(output.GetLastRecordNumber(2), 2);  // five records in a ring of three
    ASSERT_EQ(output.ReadRecord(2, 2, rec, sizeof rec), 1);
    EXPECT_EQ(rec[1], 5);
    CORVTime blockTime;
    output.GetBlockTime(1, blockTime);
    EXPECT_TRUE(blockTime.IsValid());
    output.Unlock();

    host.WriteCommand(CMD_EXIT);
    EXPECT_TRUE(host.SendCommand(kLongWait));
    EXPECT_EQ(host.WaitForExit(kLongWait), 0);
}

TEST(CChildProcess, AnUnansweredCommandTimesOutAndTerminateEndsTheDriver) {
    OrvTest::Watchdog watchdog;
    CChildProcess host({kStub, "--ignore"}, static_cast<std::uint32_t>(getpid()), NextIndex(), 0,
                       kIdlePriorityClass, 0, "/tmp");
    ASSERT_TRUE(host.IsStarted());
    const pid_t pid = static_cast<pid_t>(host.GetProcessId());
    errno = 0;
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(pid)), 19);
    char cwd[256] = {};
    ASSERT_GT(readlink(("/proc/" + std::to_string(pid) + "/cwd").c_str(), cwd, sizeof cwd - 1), 0);
    EXPECT_STREQ(cwd, "/tmp");
    const int handle = host.OpenProcess();
    EXPECT_GE(handle, 0);
    if (handle >= 0) close(handle);

    host.WriteCommand(CMD_RESET);
    EXPECT_FALSE(host.SendCommand(200));
    EXPECT_FALSE(host.WaitForExit(0).has_value());
    EXPECT_TRUE(host.Terminate());
    EXPECT_FALSE(host.Terminate());
    EXPECT_EQ(kill(pid, 0), -1);  // gone and reaped
}

TEST(CChildProcess, ALinkOfAHostThatIsNotRunningDoesNotStart) {
    const pid_t gone = OrvTest::ForkChild([] { return 0; });
    ASSERT_EQ(OrvTest::WaitChild(gone), 0);
    CChildProcess host({kStub}, static_cast<std::uint32_t>(gone), NextIndex(), 0, kNormalPriorityClass, 0, "");
    EXPECT_FALSE(host.IsStarted());
    EXPECT_EQ(host.GetProcessId(), 0u);
}

}  // namespace
