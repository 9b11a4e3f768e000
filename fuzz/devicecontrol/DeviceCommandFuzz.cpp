// Command blocks from the host: the input is block 30 of a real command
// buffer. The reader stays inside the block, never throws, and the next
// well-formed command still applies. The same bytes go through the host
// simulator's reader of notification records.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/devicecontrol/DeviceControl.h"
#include "driver/ipc/IpcBuffer.h"
#include "tools/host_sim/lib/DeviceControlBlocks.h"

namespace {

struct Rig {
    Rig()
        : name("orv_fuzz_devcmd_" + std::to_string(::getpid())),
          host(name, CIpcBuffer::kWriter),
          control([] { return nullptr; }, [this] { return reader.get(); }) {
        host.Lock();
        for (int i = 0; i < 30; ++i) host.Buffer().AddBlock(0, 0);
        host.Unlock();
        reader = std::make_unique<CIpcBuffer>(name, CIpcBuffer::kReader);
        control.AddSettingRow(1, Orv::DeviceCtrl::MakeIntRow("a", "A", "", 0, 10, 5));
        Orv::HostSim::DeviceRowDescription row;
        row.id = "a";
        row.intMax = 10;
        row.intValue = 3;
        Orv::HostSim::DeviceCommandDescription c;
        c.kind = 2;
        c.rows = {row};
        good = Orv::HostSim::DeviceCommandBytes(c);
    }
    void Write(const std::uint8_t* data, std::size_t size) {
        host.Lock();
        host.Buffer().ResizeBlock(29, size, false);
        if (size) std::memcpy(host.Buffer().GetBlockData(29), data, size);
        host.Unlock();
    }

    std::string name;
    CIpcBuffer host;
    std::unique_ptr<CIpcBuffer> reader;
    CDrvDeviceSettingsControl control;
    std::vector<std::uint8_t> good;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) return 0;
    // One rig an input: the fuzzer ends with _Exit, and a rig kept across
    // inputs would leave its shared memory behind.
    Rig rig;
    rig.Write(data, size);
    if (!rig.control.PollHostCommand()) std::abort();
    rig.control.TakeChangedSettingKeys();
    rig.Write(rig.good.data(), rig.good.size());
    rig.control.PollHostCommand();
    if (rig.control.TakeChangedSettingKeys() != std::vector<std::int32_t>{1}) std::abort();

    std::vector<std::uint8_t> copy(data, data + size);  // exact bounds for ASan
    Orv::HostSim::FormatDeviceNotification(copy.data(), copy.size());
    return 0;
}
