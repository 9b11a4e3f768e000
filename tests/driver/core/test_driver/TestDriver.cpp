// The driver process with a test handler: the real entry, driver class and
// command loop, with a handler whose behaviour the extra command-line words
// choose (the entry ignores them):
//   TEST_NEWDATA     every pass reports new data (without any update step)
//   TEST_MBE         registers the multibeam channel at CMD_SETTINGS (maximum
//                    1500 beams, as the KMALL handler answers) and publishes one
//                    ping per CMD_RECORD, described by block 36 of the command buffer
//   TEST_RING        the multibeam channel in ring mode
//   TEST_SLOW        CMD_RECORD takes 1500 ms
//   TEST_CRASH       CMD_RECORD throws
//   TEST_APPLY       marks its settings as applied after each CMD_SETTINGS
//   TEST_TIMESTRESS  every pass runs the update step (no channel registered)
//                    and reports new data; CMD_RECORD starts a thread that reads
//                    the IO providers' clock without pause, CMD_STOP ends it
//   TEST_IDLE        may wait out quiet spells (for a minute at most, so that
//                    only a wake ends one); CMD_SETTINGS opens a UDP server on
//                    127.0.0.1 at the settings record's port, and every pass
//                    writes the report
// Whatever the mode: CMD_FIX_UPDATE logs kTestLogLine (an error) through the
// driver's logger, CMD_PAUSE reads the IO providers' clock once.
// After every command the handler writes a TestReport into a block of its own.

#include "driver/channels/InputChannel.h"
#include "driver/core/DriverMain.h"
#include "driver/core/DrvORVFreeBase.h"
#include "driver/ipc/ChildProcess.h"
#include "driver/ipc/IpcBuffer.h"
#include "foundation/time/OrvTime.h"
#include "io/DataChunk.h"
#include "io/Events.h"
#include "io/IOProviderFactory.h"
#include "tests/driver/channels/TestMultibeamDecoder.h"
#include "tests/driver/core/test_driver/TestReport.h"

#include <algorithm>
#include <atomic>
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
    bool apply = false;
    bool timeStress = false;
    bool idle = false;
};

class CTestHandler : public CDrvORVFreeBase {
public:
    CTestHandler(const DriverCommandLine& line, const Modes& modes)
        : CDrvORVFreeBase(line.type, line.useMessageTime, line.active), modes_(modes) {
        CDrvInputMultibeamX::SetRingMode(modes.ring);
        report_.sampleValid = -1;
        report_.firstStampValid = -1;
        if (modes.idle) SetIdleWaitMs(60000);
    }
    ~CTestHandler() override { StopTimeReader(); }

    int GetMaxBeams() const override { return 1500; }
    bool IdleWaitAllowed() const override { return modes_.idle; }

    bool HandleData(bool force) override {
        if (force) return false;
        if (modes_.idle) {
            ++report_.passes;
            if (server_) server_->ProcessEvents();
            WriteReport();
            return false;
        }
        if (modes_.newData) return true;
        if (modes_.timeStress) {
            if (!UpdateIpcBlocks()) return false;
            ++report_.updateCalls;
            return true;
        }
        if (!pendingPing_) return false;
        pendingPing_ = false;
        TestMultibeamDecoder decoder("MBE", pingBeams_);
        decoder.pingNumber = pingNumber_;
        decoder.time = PassSystemTime();
        CDrvInputMultibeamX::Update(decoder);
        CIpcBuffer* output = OutputBuffer();
        if (!output || !output->Lock()) return false;
        const bool written = CDrvInputMultibeamX::UpdateIpcBlock(*output, PassSystemTime());
        output->Unlock();
        return written;
    }

    bool OnCmdInit() override {
        ++report_.initCalls;
        const bool ok = CDrvORVFreeBase::OnCmdInit();
        WriteReport();
        return ok;
    }

    bool OnCmdSettings() override {
        ++report_.settingsCalls;
        CDrvORVFreeBase::OnCmdSettings();
        if (modes_.apply) SetSettingsApplied();
        if (modes_.multibeam)
            report_.multibeamRegistered = CDrvInputMultibeamX::OnCmdInit(ObsDefs(), OutputBuffer(), GetMaxBeams());
        if (modes_.idle && !server_) OpenServer();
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
        if (modes_.timeStress) StartTimeReader();
        WriteReport();
        return true;
    }

    bool OnCmdStop() override {
        StopTimeReader();
        WriteReport();
        return true;
    }

    bool OnCmdFixUpdate() override {
        Logger().Log(4, kTestLogLine);
        WriteReport();
        return true;
    }

    bool OnCmdPause() override {
        CORVTime now;
        GetTimeProvider().GetTime(now);
        MjdTime record;
        now.GetMjdTime(record);
        report_.sampleValid = now.IsValid() ? 1 : 0;
        report_.sampleDay = record.day;
        report_.sampleSeconds = record.seconds;
        WriteReport();
        return true;
    }

private:
    void OpenServer() {
        Orv::IO::Provider::CIOProviderFactory factory(&GetTimeProvider(), &Logger());
        server_ = factory.CreateUdpServer("idle test", SettingsRecord().devicePort, "127.0.0.1", 2048);
        subscription_ = server_->SubscribeToDataReceivedEvent(
            [this](const Orv::IO::Provider::Event::DataReceived& event, Orv::IO::Provider::IIOProvider&) {
                TestReport& r = report_;
                std::uint32_t number = 0;
                const auto data = event.GetData();
                const auto& bytes = data->bytes;
                if (bytes.size() >= sizeof number) std::memcpy(&number, bytes.data(), sizeof number);
                if (number != static_cast<std::uint32_t>(r.datagrams)) ++r.outOfOrder;
                if (r.datagrams++ == 0) {
                    const CORVTime stamp = event.GetTime();
                    MjdTime mjd;
                    stamp.GetMjdTime(mjd);
                    r.firstStampValid = stamp.IsValid() ? 1 : 0;
                    r.firstStampDay = mjd.day;
                    r.firstStampSeconds = mjd.seconds;
                }
            });
    }

    // An IO thread's view of the clock while the driver thread runs its passes.
    void StartTimeReader() {
        if (reader_.joinable()) return;
        stopReader_ = false;
        reader_ = std::thread([this] {
            Orv::IO::ITimeProvider& clock = GetTimeProvider();
            while (!stopReader_.load(std::memory_order_relaxed)) {
                CORVTime time;
                clock.GetTime(time);
                timeReads_.fetch_add(1, std::memory_order_relaxed);
                if (!time.IsValid()) invalidTimeReads_.fetch_add(1, std::memory_order_relaxed);
            }
        });
    }
    void StopTimeReader() {
        stopReader_ = true;
        if (reader_.joinable()) reader_.join();
    }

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
        r.loggerConfigured = Logger().IsConfigured();
        r.loggerLevel = Logger().IsConfigured() ? Logger().Level() : -1;
        r.timeReads = timeReads_.load();
        r.invalidTimeReads = invalidTimeReads_.load();
        constexpr int kTexts[3] = {1, 2, 6};  // host texts 2, 3 and 7
        for (int i = 0; i < 3; ++i) {
            const std::string& text = HostTexts()[kTexts[i]];
            std::memset(r.hostTexts[i], 0, sizeof r.hostTexts[i]);
            std::memcpy(r.hostTexts[i], text.data(), std::min(text.size(), sizeof r.hostTexts[i] - 1));
        }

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

    Modes modes_;
    Orv::Channels::ChannelBlock reportBlock_;
    TestReport report_{};
    bool pendingPing_ = false;
    int pingBeams_ = 0;
    int pingNumber_ = 0;

    std::unique_ptr<Orv::IO::Provider::IIOProvider> server_;
    std::unique_ptr<Orv::IO::Subscription> subscription_;

    std::thread reader_;
    std::atomic<bool> stopReader_{false};
    std::atomic<std::int64_t> timeReads_{0};
    std::atomic<std::int64_t> invalidTimeReads_{0};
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
        modes.apply |= word == "TEST_APPLY";
        modes.timeStress |= word == "TEST_TIMESTRESS";
        modes.idle |= word == "TEST_IDLE";
    }
    return DriverMain(argc, argv, [&](const DriverCommandLine& line) -> std::unique_ptr<CDrvFreeBase> {
        return std::make_unique<CTestHandler>(line, modes);
    });
}
