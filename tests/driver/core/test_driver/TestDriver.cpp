// The driver process with a test handler: the real entry, driver base and
// command loop, with a handler whose behaviour the extra command-line words
// choose (the entry ignores them):
//   TEST_NEWDATA  every pass reports new data (without any update step)
//   TEST_MBE      registers the multibeam channel at CMD_SETTINGS (maximum
//                 1500 beams, as the KMALL handler answers) and publishes one
//                 ping per CMD_RECORD, described by block 36 of the command buffer
//   TEST_RING     the multibeam channel in ring mode
//   TEST_SLOW     CMD_RECORD takes 1500 ms
//   TEST_CRASH    CMD_RECORD throws
// After every command the handler writes a TestReport into a block of its own.

#include "driver/channels/InputChannel.h"
#include "driver/channels/MultibeamChannel.h"
#include "driver/core/DriverMain.h"
#include "driver/core/DrvFreeBase.h"
#include "driver/ipc/ChildProcess.h"
#include "driver/ipc/IpcBuffer.h"
#include "tests/driver/channels/TestMultibeamDecoder.h"
#include "tests/driver/core/test_driver/TestReport.h"

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace {

struct Modes {
    bool newData = false;
    bool multibeam = false;
    bool ring = false;
    bool slow = false;
    bool crash = false;
};

class CTestHandler : public CDrvFreeBase {
public:
    CTestHandler(const DriverCommandLine& line, const Modes& modes) : line_(line), modes_(modes) {
        multibeam_.SetRingMode(modes.ring);
    }

    int GetMaxBeams() const { return 1500; }

    bool HandleData(bool force) override {
        if (force) return false;
        if (modes_.newData) return true;
        if (!pendingPing_) return false;
        pendingPing_ = false;
        TestMultibeamDecoder decoder("MBE", pingBeams_);
        decoder.pingNumber = pingNumber_;
        decoder.time = PassSystemTime();
        multibeam_.Update(decoder);
        CIpcBuffer* output = OutputBuffer();
        if (!output || !output->Lock()) return false;
        const bool written = multibeam_.UpdateIpcBlock(*output, PassSystemTime());
        output->Unlock();
        return written;
    }

    bool OnCmdInit() override {
        ++report_.initCalls;
        const bool ok = CDrvFreeBase::OnCmdInit();
        WriteReport();
        return ok;
    }

    bool OnCmdSettings() override {
        ++report_.settingsCalls;
        CDrvFreeBase::OnCmdSettings();
        if (modes_.multibeam) report_.multibeamRegistered = multibeam_.OnCmdInit(ObsDefs(), OutputBuffer(), GetMaxBeams());
        WriteReport();
        return true;
    }

    bool OnCmdRecord() override {
        ++report_.recordCalls;
        WriteReport();  // tells the host the command is being handled
        if (modes_.crash) throw std::runtime_error("test handler: crash on CMD_RECORD");
        if (modes_.slow) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        if (modes_.multibeam) {
            CIpcBuffer& commands = HostLink().GetCommandBuffer();
            std::int32_t ping[2] = {0, 0};
            if (commands.Lock()) {
                commands.ReadRecord(kTestPingBlock, 1, ping, sizeof ping);
                commands.Unlock();
            }
            pingBeams_ = ping[0];
            pingNumber_ = ping[1];
            pendingPing_ = true;
        }
        WriteReport();
        return true;
    }

private:
    void WriteReport() {
        TestReport& r = report_;
        r.observations = static_cast<std::int32_t>(ObsDefs().GetCount());
        r.nodes = static_cast<std::int32_t>(NodeDefs().GetCount());
        r.headers = static_cast<std::int32_t>(HdrList().GetCount());
        r.systems = static_cast<std::int32_t>(SysDefs().GetCount());
        r.objects = static_cast<std::int32_t>(ObjDefs().GetCount());
        r.adjustmentObservations = static_cast<std::int32_t>(AdjustmentObsDefs().GetCount());
        r.adjustmentDefinitions = static_cast<std::int32_t>(AdjDefs().GetCount());
        r.itemsOfFirst = AdjDefs().GetAt(0) ? static_cast<std::int32_t>(AdjDefs().GetAt(0)->GetItemCount()) : -1;
        r.itemsOfSecond = AdjDefs().GetAt(1) ? static_cast<std::int32_t>(AdjDefs().GetAt(1)->GetItemCount()) : -1;
        r.linkedItems = 0;
        r.linkedIdSum = 0;
        for (std::size_t d = 0; d < AdjDefs().GetCount(); ++d) {
            const CAdjustDef& def = *AdjDefs().GetAt(d);
            for (std::size_t i = 0; i < def.GetItemCount(); ++i) {
                // Reading through a link left dangling would be caught here.
                if (const sObsDef* obs = def.GetItem(i)->observation) {
                    ++r.linkedItems;
                    r.linkedIdSum += obs->id;
                }
            }
        }
        r.block33Flag = Block33Flag();
        r.handlerValue = HandlerValue();
        r.devicePort = SettingsRecord().devicePort;
        r.timeValue = GetTimeRecord().value;

        CIpcBuffer* output = OutputBuffer();
        if (!output || !output->Lock()) return;
        try {
            const int number = reportBlock_.Ensure(*output, kTestReportBlockType, sizeof r, sizeof r, false);
            output->WriteRecord(number, 1, &r, sizeof r);
            output->Buffer().SetRecordCount(number - 1, 1);
        } catch (const std::exception&) {
        }
        output->Unlock();
    }

    DriverCommandLine line_;
    Modes modes_;
    CDrvInputMultibeamX multibeam_;
    Orv::Channels::ChannelBlock reportBlock_;
    TestReport report_{};
    bool pendingPing_ = false;
    int pingBeams_ = 0;
    int pingNumber_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    Modes modes;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word(argv[i]);
        modes.newData |= word == "TEST_NEWDATA";
        modes.multibeam |= word == "TEST_MBE";
        modes.ring |= word == "TEST_RING";
        modes.slow |= word == "TEST_SLOW";
        modes.crash |= word == "TEST_CRASH";
    }
    return DriverMain(argc, argv, [&](const DriverCommandLine& line) -> std::unique_ptr<CDrvFreeBase> {
        return std::make_unique<CTestHandler>(line, modes);
    });
}
