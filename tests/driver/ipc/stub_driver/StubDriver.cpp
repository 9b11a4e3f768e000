// The driver side of a host link, reduced to the hand-shakes: it waits for
// "_NEW_SETTINGS", reads the command, answers with "_SETTINGS_READ" and, for
// every command but CMD_EXIT, publishes into its output buffer and sets
// "_UPDATE_READY" and "_TRIGGER_DSP".
//
// CMD_INIT opens the output buffer named in record 1 of block 3 of the command
// buffer (16 bytes) and adds a time block (type 26, 20 bytes) and a ring of
// three 8-byte records (type 86). Every command then writes (code, count) into
// the time record and adds (code, count) to the ring.
//
//   orv_test_stub_driver [--ignore]     --ignore: never answers
// A stub whose host went quiet for 30 s ends with 3.

#include "driver/ipc/ChildProcess.h"
#include "platform/KernelObjects.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

using namespace Orv::HostLink;

int main(int argc, char** argv) {
    const bool ignore = argc > 1 && std::strcmp(argv[1], "--ignore") == 0;
    const char* prefix = std::getenv(kPrefixVariable);
    CChildProcess link(prefix ? prefix : "");
    std::unique_ptr<CIpcBuffer> output;
    std::int32_t count = 0;
    int idleMs = 0;
    for (;;) {
        if (!link.IsEventSignalled(kNewSettings, 5)) {
            idleMs += 5;
            if (idleMs >= 30000) return 3;
            continue;
        }
        idleMs = 0;
        if (ignore) {
            usleep(1000);
            continue;
        }
        const std::int32_t code = link.ReadCommand();
        ++count;
        if (code == CMD_INIT) {
            char name[16] = {};
            CIpcBuffer& commands = link.GetCommandBuffer();
            if (commands.Lock()) {
                commands.ReadRecord(3, 1, name, sizeof name);
                commands.Unlock();
            }
            name[sizeof name - 1] = '\0';
            output = std::make_unique<CIpcBuffer>(name, CIpcBuffer::kWriter);
            if (output->Lock()) {
                output->Buffer().AddBlock(26, 20, 20);
                output->Buffer().AddRingBlock(86, 3 * 8, 8);
                output->Unlock();
            }
        }
        if (code != CMD_EXIT && output && output->Lock()) {
            const std::int32_t rec[2] = {code, count};
            output->WriteRecord(1, 1, rec, sizeof rec);
            output->Buffer().SetRecordCount(0, 1);
            output->SetBlockTimeNow(1);
            output->Buffer().AddRingRecord(1, rec, sizeof rec);
            output->SetBlockTimeNow(2);
            output->Unlock();
        }
        link.ResetEvent(kNewSettings);
        link.SetEvent(kSettingsRead);
        if (code == CMD_EXIT) return 0;
        link.SetEvent(kUpdateReady);
        link.SetEvent(kTriggerDsp);
    }
}
