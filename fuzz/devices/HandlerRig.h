#pragma once
// A device handler in the fuzz target's own process, as a driver runs it:
// a host link of this process (with a program that ends at once as its
// "driver"), the command buffer the host would write, CMD_INIT and
// CMD_SETTINGS, and a provider in place of the handler's UDP socket that
// delivers the input on the driver's passes. One rig lives for the whole
// run, as a driver lives from datagram to datagram.
#include "driver/core/DeviceWords.h"
#include "driver/ipc/ChildProcess.h"
#include "driver/ipc/HostLinkNames.h"
#include "foundation/logging/KLog.h"
#include "io/EndpointDefinition.h"
#include "io/IOProvider.h"
#include "tools/host_sim/lib/BlockDescription.h"
#include "tools/host_sim/lib/DriverEnvironment.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace OrvFuzz {

class FakeProvider final : public Orv::IO::Provider::CIOProvider {
public:
    FakeProvider() : CIOProvider("fuzz provider", nullptr, nullptr) {}
    void Deliver(const std::uint8_t* data, std::size_t size,
                 std::shared_ptr<Orv::IO::Provider::IEndpointDefinition> source = nullptr) {
        OnDataReceived(data, size, std::move(source));
    }

protected:
    void SendData(std::shared_ptr<Orv::IO::Provider::CRawDataFrame>) override {}
    void Start() override {}
    void Reset() override {}
};

template <class Handler>
struct HandlerRig {
    Orv::HostSim::RunFolder folder;
    std::unique_ptr<CChildProcess> host;
    std::unique_ptr<Handler> handler;
    FakeProvider* provider = nullptr;         // the first one made
    std::vector<FakeProvider*> providers;    // each one made, in order

    // `makeHandler` builds the handler and gives it its device: the rig's
    // provider (MakeProvider) or a stand-in of its own;
    // `blocks` are the host's blocks for the link's output buffer name.
    HandlerRig(const std::string& stem, const std::function<std::unique_ptr<Handler>(HandlerRig&)>& makeHandler,
               const std::function<Orv::HostSim::BlockDescription(const std::string& prefix)>& blocks)
        : folder(stem) {
        KLog::SetFlags(0);
        // The driver's log lines go to the console as well: not the fuzzer's report.
        if (!std::freopen("/dev/null", "w", stdout)) std::abort();
        if (folder.Path().empty() || ::chdir(folder.Path().c_str()) != 0) std::abort();
        for (const auto& [name, value] : folder.Environment()) ::setenv(name.c_str(), value.c_str(), 1);
        host = std::make_unique<CChildProcess>(std::vector<std::string>{"/bin/true"},
                                               static_cast<std::uint32_t>(::getpid()), 90, 0,
                                               Orv::HostLink::kNormalPriorityClass, 0, folder.Path());
        ::setenv(Orv::HostLink::kPrefixVariable, host->GetPrefix().c_str(), 1);
        handler = makeHandler(*this);
        blocks(host->GetPrefix()).WriteTo(host->GetCommandBuffer());
        for (const std::int32_t code : {Orv::HostLink::CMD_INIT, Orv::HostLink::CMD_SETTINGS}) {
            host->WriteCommand(code);
            host->SetEvent(Orv::HostLink::kNewSettings);
            handler->RunPass();
        }
        // The rig lives until exit; then its link's shared objects and its
        // run folder go with it, not only once a cleaner gets to them.
        static HandlerRig* self = this;
        std::atexit([] {
            self->handler.reset();
            self->host.reset();
            std::error_code ignored;
            std::filesystem::remove_all(self->folder.Path(), ignored);
        });
    }

    // A maker of the rig's provider, for CDrvORVFreeBase::SetProviderMaker.
    std::unique_ptr<Orv::IO::Provider::IIOProvider> MakeProvider() {
        auto p = std::make_unique<FakeProvider>();
        if (!provider) provider = p.get();
        providers.push_back(p.get());
        return p;
    }

    // The bytes in fragments of 1 to 2048 bytes, each a delivery of its own,
    // with a pass after those whose last byte is odd and one at the end.
    void DeliverInFragments(const std::uint8_t* data, std::size_t size) {
        std::size_t at = 0;
        while (at < size) {
            const std::size_t n = std::min<std::size_t>(size - at, 1 + (data[at] * 8u) % 2048u);
            provider->Deliver(data + at, n);
            at += n;
            if (data[at - 1] & 1) handler->RunPass();
        }
        handler->RunPass();
    }
};

// A rig whose handler (of the device word `device`, no simulation, no
// replay) takes the rig's provider in place of its UDP socket.
template <class Handler>
HandlerRig<Handler>* MakeProviderRig(const std::string& stem, DeviceType device,
                                     const std::function<Orv::HostSim::BlockDescription(const std::string&)>& blocks) {
    using Rig = HandlerRig<Handler>;
    return new Rig(
        stem,
        [device](Rig& rig) {
            auto handler = std::make_unique<Handler>(device, false, false);
            handler->SetProviderMaker([&rig](std::uint16_t) { return rig.MakeProvider(); });
            return handler;
        },
        blocks);
}

}  // namespace OrvFuzz
