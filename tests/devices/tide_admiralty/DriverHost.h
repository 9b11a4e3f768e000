#pragma once
// The host side of an end-to-end run of orv-driver: the host simulator's
// library in the test process, the real driver as a child with the PPS
// control, the crash, log and settings folders of the test in its
// environment, and the command-buffer blocks of the project definitions.

#include "driver/core/DriverRecords.h"
#include "driver/ipc/HostLinkNames.h"
#include "driver/ipc/IpcBuffer.h"
#include "driver/ipc/MultiIPCBuffer.h"
#include "platform/Pps.h"
#include "project/definitions/NodeDef.h"
#include "project/definitions/ObsDef.h"
#include "project/header/HdrList.h"
#include "tests/platform/CrossProcess.h"
#include "tests/support/DriverHostTest.h"
#include "tools/host_sim/lib/BlockBuilders.h"
#include "tools/host_sim/lib/DriverEnvironment.h"
#include "tools/host_sim/lib/HostSession.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace TideTest {

constexpr std::uint32_t kWaitMs = 20000;  // for what must happen, on a loaded machine

struct HeaderRecord {
    std::int32_t type;
    std::vector<std::uint8_t> payload;
};

using Orv::HostSim::BlockIndex;
using Orv::HostSim::Bytes;
using Orv::HostSim::CountBlocks;

class DriverHostTest : public ::testing::Test {
protected:
    DriverHostTest() : watchdog_(240), pps_(OrvTest::UniqueName("pps")) {
        char folder[] = "/tmp/orv_tide_test_XXXXXX";
        if (mkdtemp(folder)) folder_ = folder;
    }
    ~DriverHostTest() override {
        host_.reset();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }

    Orv::HostSim::HostSession& Start(const std::vector<std::string>& words) {
        Orv::HostSim::HostOptions options;
        options.driverCommandLine.push_back(ORV_DRIVER_EXE);
        options.driverCommandLine.insert(options.driverCommandLine.end(), words.begin(), words.end());
        options.environment = Orv::HostSim::DriverEnvironment(folder_, folder_ + "/registry.db", pps_.Name());
        // Files the driver names relative to its working folder (its log
        // without a project folder) stay in the run's folder.
        options.currentFolder = folder_;
        host_.reset();
        host_ = std::make_unique<Orv::HostSim::HostSession>(options);
        return *host_;
    }

    // The fixed layout with a settings record (update interval at byte 40),
    // the observation definitions, nodes and header records.
    Orv::HostSim::BlockDescription Blocks(float intervalSeconds, const std::vector<sObsDef>& observations,
                                          const std::vector<sNodeDef>& nodes = {},
                                          const std::vector<HeaderRecord>& headers = {}) {
        Orv::HostSim::BlockDescription blocks;
        blocks.AddSkeleton(Orv::HostSim::DefaultOutputBufferName(host_->Prefix()));
        DriverSettingsRecord settings{};
        std::memcpy(reinterpret_cast<std::uint8_t*>(&settings) + 40, &intervalSeconds, sizeof intervalSeconds);
        std::strcpy(settings.driverName, "Tide");
        blocks.Block(Orv::Driver::kBlockDriverSettings).records[1] = Bytes(settings);
        std::vector<std::vector<std::uint8_t>> obs;
        for (const sObsDef& d : observations) obs.push_back(Bytes(d));
        // Empty lists leave the skeleton's blocks as they are.
        using Orv::HostSim::EmptyRecords;
        Orv::HostSim::SetRecords(blocks, Orv::Driver::kBlockObservations, sizeof(sObsDef), obs, EmptyRecords::Skip);
        std::vector<std::vector<std::uint8_t>> nodeRecords;
        for (const sNodeDef& n : nodes) nodeRecords.push_back(Bytes(n));
        Orv::HostSim::SetRecords(blocks, Orv::Driver::kBlockNodes, sizeof(sNodeDef), nodeRecords, EmptyRecords::Skip);
        std::vector<std::uint8_t> image;
        for (const HeaderRecord& h : headers) Orv::HostSim::AppendHeader(image, h.type, h.payload);
        if (!image.empty()) {
            Orv::HostSim::SetRecords(blocks, Orv::Driver::kBlockHeaders, static_cast<std::uint32_t>(image.size()),
                                     {image});
            blocks.Block(Orv::Driver::kBlockHeaders).recordCount = static_cast<std::int32_t>(headers.size());
        }
        return blocks;
    }

    // The output buffer, read under its shared lock; fails the test when it
    // does not exist.
    template <typename F>
    void WithOutput(F f) {
        OrvTest::WithOutput(*host_, f);
    }

    void ExpectCleanExit() {
        EXPECT_TRUE(host_->Send(Orv::HostLink::CMD_EXIT, kWaitMs));
        EXPECT_EQ(host_->Link().WaitForExit(kWaitMs), std::optional<int>(0));
    }

    OrvTest::Watchdog watchdog_;
    Orv::Platform::PpsControl pps_;
    std::string folder_;
    std::unique_ptr<Orv::HostSim::HostSession> host_;
};

}  // namespace TideTest
