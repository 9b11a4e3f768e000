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
#include "driver/ipc/ChildProcess.h"
#include "driver/ipc/HostLinkNames.h"
#include "foundation/logging/KLog.h"
#include "io/IOProvider.h"
#include "tools/d1p_builder/D1pBuilder.h"
#include "tools/host_sim/d1p/D1pDemo.h"
#include "tools/host_sim/lib/DriverEnvironment.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace B = Orv::Tools::D1pBuilder;

class FakeProvider final : public Orv::IO::Provider::CIOProvider {
public:
    FakeProvider() : CIOProvider("fake D1P", nullptr, nullptr) {}
    void Deliver(const std::uint8_t* data, std::size_t size) { OnDataReceived(data, size, nullptr); }

protected:
    void SendData(std::shared_ptr<Orv::IO::Provider::CRawDataFrame>) override {}
    void Start() override {}
    void Reset() override {}
};

// One driver for the whole run: a host link of this process (with a
// program that ends at once as its "driver"), the D1P blocks, CMD_INIT and
// CMD_SETTINGS.
struct Driver {
    Orv::HostSim::RunFolder folder{"orv_fuzz_d1p_handler"};
    std::unique_ptr<CChildProcess> host;
    std::unique_ptr<CHandleImagenexD1P> handler;
    FakeProvider* provider = nullptr;

    Driver() {
        KLog::SetFlags(0);
        if (folder.Path().empty() || chdir(folder.Path().c_str()) != 0) std::abort();
        for (const auto& [name, value] : folder.Environment()) ::setenv(name.c_str(), value.c_str(), 1);
        host = std::make_unique<CChildProcess>(std::vector<std::string>{"/bin/true"}, static_cast<std::uint32_t>(getpid()),
                                               90, 0, Orv::HostLink::kNormalPriorityClass, 0, folder.Path());
        ::setenv(Orv::HostLink::kPrefixVariable, host->GetPrefix().c_str(), 1);
        handler = std::make_unique<CHandleImagenexD1P>(kDeviceImagenexD1P, false, false);
        handler->SetProviderMaker([this](std::uint16_t) -> std::unique_ptr<Orv::IO::Provider::IIOProvider> {
            auto p = std::make_unique<FakeProvider>();
            provider = p.get();
            return p;
        });
        Orv::HostSim::D1p::D1pBlocks(Orv::HostSim::DefaultOutputBufferName(host->GetPrefix()), 4040,
                                     Orv::HostSim::D1p::D1pDefinitions("FZ" + std::to_string(getpid() % 100000000), 2))
            .WriteTo(host->GetCommandBuffer());
        for (const std::int32_t code : {Orv::HostLink::CMD_INIT, Orv::HostLink::CMD_SETTINGS}) {
            host->WriteCommand(code);
            host->SetEvent(Orv::HostLink::kNewSettings);
            handler->RunPass();
        }
        if (!provider) std::abort();
    }
};

Driver* g_driver = nullptr;  // lives as long as the process

// The run folder goes at exit, not only once its cleaner process gets to it.
void RemoveRunFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(g_driver->folder.Path(), ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Driver* driver = [] {
        g_driver = new Driver();
        std::atexit(RemoveRunFolder);
        return g_driver;
    }();
    FakeProvider& provider = *driver->provider;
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
        driver->handler->RunPass();
    }
    // The rest in fragments of 1 to 2048 bytes, with a pass after some.
    while (at < size) {
        const std::size_t n = std::min<std::size_t>(size - at, 1 + (data[at] * 8u) % 2048u);
        provider.Deliver(data + at, n);
        at += n;
        if (data[at - 1] & 1) driver->handler->RunPass();
    }
    driver->handler->RunPass();
    if (driver->handler->QueuedPackets() > CHandleImagenexD1P::kMaxQueuedPackets) std::abort();
    return 0;
}
