// The D1P handler's framing on arbitrary bytes: what the sonar's port
// receives goes through the handler's receive path (OnReceived, the sized
// packetizer, the packet queue, the decoder and the multibeam channel) on
// the driver's passes, as in a running driver. The input is a stream cut
// into fragments where it says; when its first byte is odd, a well-formed
// datagram (beams and a sensor line from the input) comes first, so that
// framing after a good packet is reached too. The handler lives from input
// to input, as a driver lives from datagram to datagram: the framing must
// resynchronise after anything.
#include "devices/imagenex_d1p/HandleImagenexD1P.h"
#include "fuzz/devices/HandlerRig.h"
#include "tools/d1p_builder/D1pBuilder.h"
#include "tools/host_sim/d1p/D1pDemo.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

namespace B = Orv::Tools::D1pBuilder;

using Rig = OrvFuzz::HandlerRig<CHandleImagenexD1P>;

// The D1P blocks, with two heads.
Rig* MakeRig() {
    return OrvFuzz::MakeProviderRig<CHandleImagenexD1P>(
        "orv_fuzz_d1p_handler", kDeviceImagenexD1P,
        [](const std::string& prefix) {
            return Orv::HostSim::D1p::D1pBlocks(
                Orv::HostSim::DefaultOutputBufferName(prefix), 4040,
                Orv::HostSim::D1p::D1pDefinitions("FZ" + std::to_string(::getpid() % 100000000), 2));
        });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Rig* rig = MakeRig();  // lives as long as the process
    if (!rig->provider) std::abort();  // the settings opened no connection
    OrvFuzz::FakeProvider& provider = *rig->provider;
    std::size_t at = 0;
    const auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };

    const std::uint8_t shape = next();
    if (shape & 1) {
        B::Datagram d;
        d.sonarType = next() % 3;
        d.pingNumber = next();
        d.beams.assign(next() % 32, B::Beam{static_cast<float>(next()), 1, 0, 0});
        if (shape & 2) {
            d.external = B::SensorSection({}, {}, {B::SensorLine("12000000", B::HdtSentence("HE", next()))});
        }
        const B::Bytes bytes = B::Build(d);
        provider.Deliver(bytes.data(), bytes.size());
        rig->handler->RunPass();
    }
    // The rest in fragments, with a pass after some.
    rig->DeliverInFragments(data + at, size - at);
    if (rig->handler->QueuedPackets() > CHandleImagenexD1P::kMaxQueuedPackets) std::abort();
    return 0;
}
