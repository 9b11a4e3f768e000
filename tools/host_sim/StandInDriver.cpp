#include "tools/host_sim/StandInDriver.h"

#include "driver/ipc/ChildProcess.h"
#include "platform/Pps.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace Orv::HostSim {

using namespace Orv::HostLink;

// As the driver's loop: wait at most 5 ms for "_NEW_SETTINGS"; read the
// command and acknowledge it whatever it was; CMD_INIT opens the output buffer
// named in block 3 with its time block (type 26) and a ring of the commands
// seen (type 86, three 8-byte records: code and count); after every other
// command but CMD_EXIT publish the PPS time (when there is one) and the ring,
// and set "_UPDATE_READY" and "_TRIGGER_DSP".
int RunStandInDriver(int, char**) {
    const char* prefix = std::getenv(kPrefixVariable);
    if (!prefix || !*prefix) {
        std::fprintf(stderr, "orv-host-sim stub-driver: no \"Prefix\" in the environment\n");
        return 2;
    }
    CChildProcess link(prefix);
    std::unique_ptr<CIpcBuffer> output;
    std::int32_t settingsValue = 0, count = 0;
    int idleMs = 0;
    constexpr int kIdleLimitMs = 30000;  // a stand-in whose host went quiet gives up
    for (;;) {
        if (!link.IsEventSignalled(kNewSettings, 5)) {
            idleMs += 5;
            if (idleMs >= kIdleLimitMs) return 3;
            continue;
        }
        idleMs = 0;
        const std::int32_t code = link.ReadCommand();
        ++count;
        if (code == CMD_INIT) {
            char name[16] = {};
            std::uint8_t settings[776] = {};
            CIpcBuffer& commands = link.GetCommandBuffer();
            if (commands.Lock()) {
                commands.ReadRecord(2, 1, settings, sizeof settings);
                commands.ReadRecord(3, 1, name, sizeof name);
                commands.Unlock();
            }
            name[sizeof name - 1] = '\0';
            std::memcpy(&settingsValue, settings + 64, sizeof settingsValue);
            output = std::make_unique<CIpcBuffer>(name, CIpcBuffer::kWriter);
            if (output->Lock()) {
                output->Buffer().AddBlock(26, 20, 20);
                output->Buffer().AddRingBlock(86, 3 * 8, 8);
                output->Unlock();
            }
        }
        const bool data = code != CMD_EXIT && output != nullptr;
        if (data && output->Lock()) {
            const SYSTEMTIME pps = Platform::GetPpsTime();
            if (pps.wYear != 0) {
                std::uint8_t time[20] = {};
                const std::int32_t value = -settingsValue;
                std::memcpy(time, &pps, sizeof pps);
                std::memcpy(time + 16, &value, sizeof value);
                output->WriteRecord(1, 1, time, sizeof time);
                output->SetBlockTimeNow(1);
                output->Buffer().SetRecordCount(0, 1);
            }
            const std::int32_t seen[2] = {code, count};
            output->Buffer().AddRingRecord(1, seen, sizeof seen);
            output->SetBlockTimeNow(2);
            output->Unlock();
        }
        link.ResetEvent(kNewSettings);
        link.SetEvent(kSettingsRead);
        if (code == CMD_EXIT) {
            output.reset();
            return 0;
        }
        if (data) {
            link.SetEvent(kUpdateReady);
            link.SetEvent(kTriggerDsp);
        }
    }
}

}  // namespace Orv::HostSim
