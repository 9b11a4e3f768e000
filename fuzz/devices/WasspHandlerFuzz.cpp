// The WASSP S3 handler's receive path on an arbitrary stream from the
// sonar: the handler's data callback, its packetizer, the parser, the
// remote settings and the channels' publication on the driver's passes.
// The stream is well-formed messages of every kind the input chooses
// (soundings, sidescan, sensor text, PPS and sonar status, general
// messages, the settings answers), damaged or cut where it says, and raw
// pieces of it, delivered in fragments as TCP gives them.
#include "devices/wassp_s3/HandleWasspS3.h"
#include "fuzz/devices/HandlerRig.h"
#include "tools/host_sim/wassp/WasspDemo.h"
#include "tools/wassp_builder/WasspBuilder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace W = Orv::Tools::WasspBuilder;
using Rig = OrvFuzz::HandlerRig<CHandleWasspS3>;

Rig* MakeRig() {
    return OrvFuzz::MakeProviderRig<CHandleWasspS3>(
        "orv_fuzz_wassp_handler", kDeviceWasspS3,
        [](const std::string& prefix) {
            return Orv::HostSim::Wassp::WasspBlocks(Orv::HostSim::DefaultOutputBufferName(prefix), 4044,
                                                    Orv::HostSim::Wassp::WasspDefinitions("FZWASSP"));
        });
}

W::Bytes Message(std::uint8_t kind, const std::uint8_t*& data, const std::uint8_t* end) {
    const auto next = [&]() -> std::uint8_t { return data < end ? *data++ : 0; };
    switch (kind % 8) {
        case 0: {
            W::RawBathy m;
            m.pingNumber = next();
            m.beams = W::MakeBeams(next() % 64);
            return W::Build(m);
        }
        case 1: {
            W::RawSensor m;
            m.sensorCode = next() % 8;
            const std::size_t wanted = next();  // before the room left is taken
            const std::size_t n = std::min<std::size_t>(wanted, static_cast<std::size_t>(end - data));
            m.data.assign(data, data + n);
            data += n;
            return W::Build(m);
        }
        case 2: return W::Build(W::PpsStatus{});
        case 3: return W::Build(W::SonarStatus{});
        case 4: {
            W::Sidescan m;
            m.pingNumber = next();
            m.channels = W::MakeChannels(next() % 3, next());
            return W::Build(m);
        }
        case 5: {
            W::GeneralMessage m;
            m.text.assign(next() % 40, 'A');
            return W::Build(m);
        }
        case 6: return W::Build(W::SensorUpdates{});
        default: {
            const std::size_t wanted = next();
            const std::size_t n = std::min<std::size_t>(wanted, static_cast<std::size_t>(end - data));
            W::Bytes raw(data, data + n);
            data += n;
            return raw;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Rig* rig = MakeRig();  // lives as long as the process
    if (!rig->provider) std::abort();  // the settings opened no connection
    const std::uint8_t* at = data;
    const std::uint8_t* end = data + size;
    W::Bytes stream;
    while (at < end && stream.size() < 64 * 1024) {
        const std::uint8_t how = *at++;
        W::Bytes m = Message(how, at, end);
        if ((how & 0x30) == 0x10 && at < end && !m.empty()) m[*at++ % m.size()] ^= 0xFF;
        if ((how & 0x30) == 0x20 && at < end) m = W::Resize(std::move(m), *at++);
        stream.insert(stream.end(), m.begin(), m.end());
    }
    rig->DeliverInFragments(stream.data(), stream.size());
    return 0;
}
