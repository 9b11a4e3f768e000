// The MFAM handler on arbitrary datagrams and definitions: its settings
// take the sensors from the host's definitions (the input's slot ids among
// the sound ones) and its passes drain a queue of datagrams (simulator
// packets, damaged or cut where the input says, and raw pieces of it) into
// block 48 and the time block, on a clock that moves only when the pacer
// sleeps. Every datagram is taken; no pause waits past a packet's samples.
#include "devices/geometrics_mfam/HandleMFAM.h"
#include "fuzz/devices/HandlerRig.h"
#include "project/common/FixedText.h"
#include "tests/support/MfamQueuePoller.h"
#include "fuzz/devices/MfamFuzzDatagram.h"
#include "tools/host_sim/udp_devices/MfamDemo.h"
#include "tools/host_sim/udp_devices/UdpDeviceHost.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Orv::Devices::Mfam::SamplePacer;
using Rig = OrvFuzz::HandlerRig<CHandleMFAM>;

struct Device {
    OrvTest::MfamQueuePoller* poller = nullptr;
    SamplePacer::Clock::time_point now{};
};

// The simulator's definitions, then one whose slot id the input gives.
Rig* MakeRig(Device& device, const std::string& slot) {
    return new Rig(
        "orv_fuzz_mfam_handler",
        [&device](Rig&) {
            auto handler = std::make_unique<CHandleMFAM>(kDeviceGeometricsMfam, false, false);
            auto poller = std::make_unique<OrvTest::MfamQueuePoller>();
            device.poller = poller.get();
            handler->SetDevice(
                std::move(poller), [&device] { return device.now; },
                [&device](SamplePacer::Clock::time_point until) {
                    if (until - device.now > std::chrono::milliseconds(40)) std::abort();
                    if (until > device.now) device.now = until;
                });
            return handler;
        },
        [&slot](const std::string& prefix) {
            std::vector<sObsDef> definitions = Orv::HostSim::UdpDevices::MfamDefinitions("FZMFAM");
            sObsDef extra = definitions.front();
            extra.id = 99;
            Orv::Project::SetFieldText(extra.slotId1, slot);
            definitions.push_back(extra);
            return Orv::HostSim::UdpDevices::UdpDeviceBlocks(prefix, 4043, {127, 0, 0, 1}, "MFAM", definitions);
        });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    const auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    static Device device;
    // The extra definition's slot id from the first input: the settings are read once.
    static Rig* rig = MakeRig(device, std::string(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 3)));
    if (!rig->handler->IsReady()) return 0;

    const std::size_t rounds = 1 + next() % 4;
    for (std::size_t r = 0; r < rounds; ++r) {
        const std::size_t datagrams = next() % 6;
        for (std::size_t d = 0; d < datagrams; ++d) {
            std::vector<std::uint8_t> datagram = OrvFuzz::NextMfamDatagram(data, size, at);
            if (!datagram.empty()) device.poller->queue.push_back(std::move(datagram));
        }
        rig->handler->RunPass();
        if (!device.poller->queue.empty()) std::abort();
        device.now += std::chrono::milliseconds(next());
    }
    return 0;
}
