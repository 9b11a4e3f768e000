// The driver process with a handler that owns a device-settings control, as
// a sonar handler does: it adds its rows at CMD_INIT, polls the control at
// CMD_DEVICE_SETTINGS (answering applied rows with NotifyApplied) and, at
// CMD_RESET, plays a reconnection: connection lost, the rows added again,
// connection established.
#include "driver/core/DriverMain.h"
#include "driver/core/DrvORVFreeBase.h"
#include "driver/devicecontrol/DeviceControl.h"
#include "driver/ipc/ChildProcess.h"
#include "driver/ipc/IpcBuffer.h"
#include "tests/driver/devicecontrol/control_driver/ControlReport.h"

#include <algorithm>
#include <exception>

using namespace Orv::DeviceCtrl;

namespace {

class CControlHandler : public CDrvORVFreeBase {
public:
    explicit CControlHandler(const DriverCommandLine& line)
        : CDrvORVFreeBase(line.type, line.useMessageTime, line.active),
          control_([this] { return OutputBuffer(); }, [this] { return &HostLink().GetCommandBuffer(); }) {}

    bool HandleData(bool) override { return false; }

    bool OnCmdInit() override {
        ++report_.initCalls;
        const bool ok = CDrvORVFreeBase::OnCmdInit();
        control_.OnCmdInit(ObsDefs());
        AddRows();
        control_.SetConnectionState(0);
        WriteReport();
        return ok;
    }

    bool OnCmdReset() override {
        ++report_.reconnections;
        control_.SetConnectionState(1);
        AddRows();
        control_.SetConnectionState(0);
        WriteReport();
        return true;
    }

    bool OnCmdDeviceSettings() override {
        ++report_.deviceSettingsCalls;
        control_.PollHostCommand();
        const std::vector<std::int32_t> keys = control_.TakeChangedSettingKeys();
        report_.changedKeyCount = static_cast<std::int32_t>(keys.size());
        std::fill(std::begin(report_.changedKeys), std::end(report_.changedKeys), 0);
        std::copy_n(keys.begin(), std::min<std::size_t>(keys.size(), 4), report_.changedKeys);
        if (!keys.empty()) control_.NotifyApplied();
        WriteReport();
        return true;
    }

private:
    void AddRows() {
        control_.AddSettingRow(10, MakeIntRow(FormatSettingId(1, 10, 0), "Range", "Range in metres", 1, 12000, 50));
        control_.AddSettingRow(11, MakeEnumSettingRow(FormatSettingId(1, 11, 0), "Pinging", "",
                                                      {{0, "Auto pinging"}, {1, "Stop pinging"}}, 0));
        control_.AddSettingRow(12, MakeIntRow(FormatSettingId(1, 12, 0), "Gain", "", 0, 40, 20));
    }

    void WriteReport() {
        report_.deviceRows = static_cast<std::int32_t>(control_.DeviceSettings().GetCount());
        report_.requestedRows = static_cast<std::int32_t>(control_.RequestedSettings().GetCount());
        CIpcBuffer* output = OutputBuffer();
        if (!output || !output->Lock()) return;
        try {
            Orv::MultiIPCBuffer& blocks = output->Buffer();
            int index = blocks.FindBlock(kControlReportBlockType);
            if (index >= blocks.GetBlockCount())
                index = blocks.AddBlock(kControlReportBlockType, sizeof report_, sizeof report_);
            output->WriteRecord(index + 1, 1, &report_, sizeof report_);
            blocks.SetRecordCount(index, 1);
        } catch (const std::exception&) {
        }
        output->Unlock();
    }

    CDrvDeviceSettingsControl control_;
    ControlReport report_{};
};

}  // namespace

int main(int argc, char** argv) {
    return DriverMain(argc, argv, [](const DriverCommandLine& line) -> std::unique_ptr<CDrvFreeBase> {
        return std::make_unique<CControlHandler>(line);
    });
}
