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

template <typename T>
std::vector<std::uint8_t> Bytes(const T& value) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    return {p, p + sizeof value};
}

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
        options.environment = {{Orv::Platform::PpsControl::kEnvironmentVariable, pps_.Name()},
                               {"XDG_DATA_HOME", folder_},
                               {"LOCALAPPDATA", folder_},
                               {"ORV_REGISTRY_PATH", folder_ + "/registry.db"}};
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
        SetRecords(blocks, Orv::Driver::kBlockObservations, sizeof(sObsDef), obs);
        std::vector<std::vector<std::uint8_t>> nodeRecords;
        for (const sNodeDef& n : nodes) nodeRecords.push_back(Bytes(n));
        SetRecords(blocks, Orv::Driver::kBlockNodes, sizeof(sNodeDef), nodeRecords);
        // Header entries: a 28-byte image (type at 4, size at 8), then the payload.
        std::vector<std::uint8_t> image;
        for (const HeaderRecord& h : headers) {
            std::uint8_t entry[kHdrEntryImageSize] = {};
            const auto size = static_cast<std::int32_t>(h.payload.size());
            std::memcpy(entry + 4, &h.type, 4);
            std::memcpy(entry + 8, &size, 4);
            image.insert(image.end(), entry, entry + sizeof entry);
            image.insert(image.end(), h.payload.begin(), h.payload.end());
        }
        if (!image.empty()) {
            SetRecords(blocks, Orv::Driver::kBlockHeaders, static_cast<std::uint32_t>(image.size()), {image});
            blocks.Block(Orv::Driver::kBlockHeaders).recordCount = static_cast<std::int32_t>(headers.size());
        }
        return blocks;
    }

    static void SetRecords(Orv::HostSim::BlockDescription& blocks, int number, std::uint32_t recordSize,
                           const std::vector<std::vector<std::uint8_t>>& records) {
        if (records.empty()) return;
        Orv::HostSim::BlockSpec& b = blocks.Block(number);
        b.byteSize = recordSize * static_cast<std::uint32_t>(records.size());
        b.recordSize = recordSize;
        b.records.clear();
        for (std::size_t i = 0; i < records.size(); ++i) b.records[static_cast<int>(i) + 1] = records[i];
        b.recordCount = static_cast<std::int32_t>(records.size());
    }

    // The output buffer, read under its shared lock; fails the test when it
    // does not exist.
    template <typename F>
    void WithOutput(F f) {
        const std::string name = host_->OutputBufferName();
        ASSERT_TRUE(CIpcBuffer::Exists(name)) << name;
        CIpcBuffer output(name, CIpcBuffer::kReader);
        ASSERT_TRUE(output.Lock());
        f(output);
        output.Unlock();
    }
    static int CountBlocks(const CIpcBuffer& output, std::int32_t type) {
        int n = 0;
        for (int i = 0; i < output.Buffer().GetBlockCount(); ++i) n += output.Buffer().GetBlockType(i) == type;
        return n;
    }
    // Index of the first block of the type, -1 when none.
    static int BlockIndex(const CIpcBuffer& output, std::int32_t type) {
        for (int i = 0; i < output.Buffer().GetBlockCount(); ++i)
            if (output.Buffer().GetBlockType(i) == type) return i;
        return -1;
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
