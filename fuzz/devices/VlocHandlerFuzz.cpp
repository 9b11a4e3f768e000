// The VLOC handler's receive path on arbitrary datagrams: what the driver's
// port receives goes through the handler's data callback (the parser, the
// USBL target, navigation and motion channels and their publication) on the
// driver's passes. The input is cut into datagrams where it says; with its
// first byte odd, a well-formed sentence of the simulator comes first, so
// that a publication after a good sentence is reached too.
#include "devices/forssea_vloc/HandleForsseaVLOC.h"
#include "fuzz/devices/HandlerRig.h"
#include "tools/device_sim/lib/UdpDevices.h"
#include "tools/host_sim/udp_devices/UdpDeviceHost.h"
#include "tools/host_sim/udp_devices/VlocDemo.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

using Rig = OrvFuzz::HandlerRig<CHandleForsseaVLOC>;

Rig* MakeRig() {
    return OrvFuzz::MakeProviderRig<CHandleForsseaVLOC>(
        "orv_fuzz_vloc_handler", kDeviceForsseaVloc,
        [](const std::string& prefix) {
            return Orv::HostSim::UdpDevices::UdpDeviceBlocks(prefix, 4041, {127, 0, 0, 1}, "VLOC",
                                                             Orv::HostSim::UdpDevices::VlocDefinitions());
        });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Rig* rig = MakeRig();  // lives as long as the process
    if (!rig->provider) std::abort();  // the settings opened no connection
    if (size < 1) return 0;
    if (data[0] & 1) {
        const Orv::Tools::DeviceSim::UdpOptions options;
        // The simulator's mixed form alternates the absolute and the relative sentence.
        const std::string sentence = Orv::Tools::DeviceSim::VlocSentence(options, data[0] >> 1);
        rig->provider->Deliver(reinterpret_cast<const std::uint8_t*>(sentence.data()), sentence.size());
        rig->handler->RunPass();
    }
    rig->DeliverInFragments(data + 1, size - 1);
    return 0;
}
