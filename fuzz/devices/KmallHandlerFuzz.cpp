// The KMALL handler's hand-off on arbitrary traffic: datagrams reach the
// handler's data callback (the sender filter, the framer, the partition
// assembler, the repeat check and the translator) from any of its five
// UDP sockets and from the unit, its secondary or another sender, as in a
// running driver, and its passes publish what they translate. Each datagram
// is well formed from a recipe (a kind, its partitions, duplicates) or
// taken raw from the input; a repeated one is sent again now and then.
#include "devices/kmall/HandleKongsbergKMALL.h"
#include "fuzz/devices/HandlerRig.h"
#include "fuzz/devices/KmallRecipe.h"
#include "io/EndpointDefinition.h"
#include "tools/host_sim/kmall/KmallDemo.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using Rig = OrvFuzz::HandlerRig<CHandleKongsbergKMALL>;
using Orv::IO::Provider::Network::CIPEndpointDefinition;
using Orv::IO::Provider::Network::IPAddress;

Rig* MakeRig() {
    return OrvFuzz::MakeProviderRig<CHandleKongsbergKMALL>(
        "orv_fuzz_kmall_handler", kDeviceKongsbergKmallUdp,
        [](const std::string& prefix) {
            return Orv::HostSim::Kmall::KmallBlocks(Orv::HostSim::DefaultOutputBufferName(prefix), 4042,
                                                    Orv::HostSim::Kmall::KmallDefinitions("FZKMALL"));
        });
}

// The unit (127.0.0.1, the settings record's address), a secondary one and a stranger.
std::shared_ptr<CIPEndpointDefinition> Sender(std::uint8_t selector) {
    static const std::shared_ptr<CIPEndpointDefinition> senders[] = {
        std::make_shared<CIPEndpointDefinition>(IPAddress::FromV4(127, 0, 0, 1), 4042),
        std::make_shared<CIPEndpointDefinition>(IPAddress::FromV4(127, 0, 0, 2), 4042),
        std::make_shared<CIPEndpointDefinition>(IPAddress::FromV4(10, 1, 2, 3), 6000),
    };
    return selector % 4 == 3 ? nullptr : senders[selector % 4];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Rig* rig = MakeRig();  // lives as long as the process
    if (!rig->provider) std::abort();  // the settings opened no connection
    OrvFuzz::Consumer c(data, size);
    std::vector<OrvFuzz::B::Bytes> sent;
    while (!c.Empty() && sent.size() < 32) {
        const std::uint8_t how = c.U8();
        OrvFuzz::FakeProvider& provider = *rig->providers[(how >> 2) % rig->providers.size()];
        const auto source = Sender(how >> 5);
        std::vector<OrvFuzz::B::Bytes> parts;
        if ((how & 3) == 0) {
            OrvFuzz::MakeDatagram(c, parts);
        } else if ((how & 3) == 1 && !sent.empty()) {
            parts.push_back(sent[c.U8() % sent.size()]);
        } else {
            OrvFuzz::B::Bytes raw(c.U8() | (c.U8() << 4));
            for (auto& b : raw) b = c.U8();
            parts.push_back(std::move(raw));
        }
        for (const auto& part : parts) {
            provider.Deliver(part.data(), part.size(), source);
            sent.push_back(part);
        }
        if (how & 0x10) rig->handler->RunPass();
    }
    rig->handler->RunPass();
    return 0;
}
