// "KONGSBERG_KMALL_MCAST" end to end: the real orv-driver joins the group on
// its adapters, the device simulator plays a survey line to the group
// through 127.0.0.1, and this process, the host, reads what reached the
// output buffer. The driver's adapter list leaves the loopback interface out,
// so the test runs in a network namespace of its own whose one adapter
// holds lo's address (tests/support/LoopbackMulticast.h): the joins and the
// datagrams go over lo.

#include "driver/core/DriverRecords.h"
#include "driver/ipc/HostLinkNames.h"
#include "driver/ipc/IpcBuffer.h"
#include "foundation/settings/OrvRegistry.h"
#include "tests/platform/CrossProcess.h"
#include "tests/support/LoopbackMulticast.h"
#include "tools/device_sim/lib/DeviceSim.h"
#include "tools/host_sim/kmall/KmallDemo.h"
#include "tools/host_sim/kmall/KmallOutput.h"
#include "tools/host_sim/lib/DriverEnvironment.h"
#include "tools/host_sim/lib/HostSession.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>

using namespace Orv::HostSim;
using namespace Orv::HostSim::Kmall;
using namespace Orv::HostLink;

namespace {

constexpr std::uint32_t kWaitMs = 20000;  // for what must happen, on a loaded machine

// Every log file the driver wrote below the folder.
std::string Logs(const std::string& folder) {
    std::string all;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (error) break;
        if (!it->is_regular_file() || it->path().extension() != ".log") continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        all += text.str();
    }
    return all;
}

TEST(KmallMulticast, ASurveyLineSentToTheGroupOverLoopbackReachesTheOutputBuffer) {
    if (!OrvTest::RunWithLoopbackMulticast(/*withAdapter=*/true)) return;
    OrvTest::Watchdog watchdog(240);

    RunFolder folder("orv_kmall_mcast");
    ASSERT_FALSE(folder.Path().empty());
    // Without a project the heave logger writes below "Import" of the
    // driver's working folder.
    std::filesystem::create_directories(folder.Path() + "/Import");
    const std::string registry = folder.Path() + "/registry.db";
    ::setenv("ORV_REGISTRY_PATH", registry.c_str(), 1);
    CORVRegistry("orv-driver\\EM 2040", 2, 3).Write("Log level", 2L);

    const auto pid = static_cast<unsigned>(::getpid());
    const std::array<std::uint8_t, 4> group{239, 255, static_cast<std::uint8_t>((pid >> 8) & 0xFF),
                                            static_cast<std::uint8_t>(pid & 0xFF)};
    const std::string groupText = std::to_string(group[0]) + "." + std::to_string(group[1]) + "." +
                                  std::to_string(group[2]) + "." + std::to_string(group[3]);
    const std::optional<std::uint16_t> port = FindFreeKmallPorts();
    ASSERT_TRUE(port.has_value());

    HostOptions options;
    options.driverCommandLine = {ORV_DRIVER_EXE, "KONGSBERG_KMALL_MCAST"};
    options.linkIndex = 31;
    options.currentFolder = folder.Path();
    options.environment = folder.Environment();
    HostSession host(options);
    // 13 characters at most; it also names the multibeam update event.
    char system[16];
    std::snprintf(system, sizeof system, "MC%08X", pid);
    const auto definitions = KmallDefinitions(system);
    // The command buffer of the UDP demo, with the group as the unit's address.
    BlockDescription blocks = KmallBlocks(DefaultOutputBufferName(host.Prefix()), *port, definitions);
    auto& settings = blocks.Block(Orv::Driver::kBlockDriverSettings).records[1];
    ASSERT_GE(settings.size(), offsetof(DriverSettingsRecord, device0) + 12);
    std::memcpy(settings.data() + offsetof(DriverSettingsRecord, device0) + 8, group.data(), group.size());
    host.WriteBlocks(blocks);
    ASSERT_TRUE(host.Send(CMD_INIT, kWaitMs));
    ASSERT_TRUE(host.Send(CMD_SETTINGS, kWaitMs));

    // All five sockets joined to the group on the one adapter, lo's address.
    const std::string lastJoin = "OpenSocket " + groupText + ":" + std::to_string(static_cast<std::uint16_t>(*port + 101)) +
                                 " on 127.0.0.1";
    ASSERT_TRUE(OrvTest::WaitUntil([&] { return Logs(folder.Path()).find(lastJoin) != std::string::npos; },
                                   std::chrono::milliseconds(kWaitMs)))
        << Logs(folder.Path());

    Orv::Tools::DeviceSim::Options play;
    play.transport = Orv::Tools::DeviceSim::Transport::Multicast;
    play.host = groupText;
    play.source = "127.0.0.1";
    play.port = *port;
    play.count = 12;
    play.rate = 40.0;
    play.beams = 64;
    play.partitions = 2;
    play.sclEvery = 4;
    play.seconds = 30.0;
    std::ostringstream simLog;
    const auto stats = Orv::Tools::DeviceSim::Play(play, simLog);
    ASSERT_FALSE(stats.failed) << simLog.str();
    ASSERT_EQ(stats.pings, 12u) << simLog.str();
    EXPECT_EQ(stats.lost, 0u);

    KmallOutput output(definitions);
    std::unique_ptr<CIpcBuffer> buffer;
    const auto read = [&] {
        if (!buffer) {
            const std::string name = host.OutputBufferName();
            if (name.empty() || !CIpcBuffer::Exists(name)) return false;
            buffer = std::make_unique<CIpcBuffer>(name, CIpcBuffer::kReader);
        }
        if (!buffer->Lock()) return false;
        output.Read(*buffer);
        buffer->Unlock();
        return output.Summary().pings.size() >= 12 && !output.Summary().positions.empty();
    };
    EXPECT_TRUE(OrvTest::WaitUntil(read, std::chrono::milliseconds(kWaitMs))) << Logs(folder.Path());
    const KmallSummary& s = output.Summary();
    // Every ping once, whole, with its partitions joined.
    EXPECT_EQ(s.pings.size(), 12u);
    EXPECT_EQ(s.BeamCounts(), std::set<std::int32_t>{64});
    if (!s.PingNumbers().empty()) {
        EXPECT_EQ(*s.PingNumbers().begin(), 0);
        EXPECT_EQ(*s.PingNumbers().rbegin(), 11);
    }
    ASSERT_FALSE(s.positions.empty());
    EXPECT_NEAR(s.positions.front().latitude, 59.9, 0.01);
    EXPECT_FALSE(s.motion.empty());
    EXPECT_TRUE(s.Heading().has_value());
    EXPECT_FALSE(s.timetags.empty());
    EXPECT_GT(s.rawPackets, 0u);

    buffer.reset();
    EXPECT_EQ(host.Finish(kWaitMs), std::optional<int>(0));
}

}  // namespace
