/*
 * Polls the magnetometer's datagrams and writes each sample to the output buffer at once, without
 * an input channel. The first successful settings command builds the sensors, their block and the
 * update event, then opens the socket; UpdateReady condenses the results into ready_, and
 * HandleData does nothing until that is true. The stream then calls WriteSample for each sample,
 * which updates the sensor map, writes it with the time block under one lock and signals the
 * readers.
 */
#include "devices/geometrics_mfam/HandleMFAM.h"

#include "devices/geometrics_mfam/MfamBlock.h"
#include "devices/geometrics_mfam/MfamSensors.h"
#include "devices/geometrics_mfam/UdpPoller.h"
#include "driver/channels/InputChannel.h"
#include "driver/ipc/ChildProcess.h"
#include "driver/ipc/HostLinkNames.h"
#include "driver/ipc/IpcBuffer.h"
#include "driver/ipc/IpcEvent.h"
#include "platform/Pps.h"

#include <boost/format.hpp>

#include <exception>
#include <thread>

using namespace Orv::Devices::Mfam;

namespace {

constexpr int kInfo = 1;
constexpr int kError = 4;

constexpr const char* kUpdateEventPrefix = "EVT_MBE_UPDATE_";

}  // namespace

// The stream is built with a reference to the pacer, so pacer_ has to stay declared before
// stream_.
CHandleMFAM::CHandleMFAM(DeviceType type, bool useMessageTime, bool active)
    : CDrvORVFreeBase(type, useMessageTime, active),
      socket_(MakeUdpPoller()),
      pacer_({}, {}, &Logger()),
      stream_(pacer_, &Logger()) {}

CHandleMFAM::~CHandleMFAM() {
    updateEvent_.reset();
    sensors_.clear();
    if (socket_) socket_->Close();
}

bool CHandleMFAM::OnCmdInit() { return CDrvORVFreeBase::OnCmdInit(); }

void CHandleMFAM::SetDevice(std::unique_ptr<IDatagramPoller> poller, SamplePacer::Now now,
                            SamplePacer::SleepUntil sleepUntil) {
    socket_ = std::move(poller);
    // In place: the stream keeps a reference to the pacer.
    pacer_ = SamplePacer(std::move(now), std::move(sleepUntil), &Logger());
}

void CHandleMFAM::CreateSensorBlock() {
    SensorSetup setup = BuildSensors(ObsDefs(), &Logger());
    sensors_ = std::move(setup.sensors);
    // With no accepted definition the event stays null, which keeps ready_ false.
    if (setup.accepted) updateEvent_ = std::make_unique<CIpcEvent>(kUpdateEventPrefix + setup.eventSystemName);
    CIpcBuffer* output = OutputBuffer();
    // Each return here leaves blockNumber_ at 0, so the handler does not become ready.
    if (sensors_.empty() || !output || !output->Lock()) return;
    Orv::Channels::BufferUnlocker unlock(*output);
    try {
        // One record per sensor: two sensors of 80 bytes give a block of 160 bytes.
        const std::uint64_t size = sizeof(MfamSensorRecord) * sensors_.size();
        // The index from AddBlock starts at 0, but 0 means "no block" here, so index 3 is kept as
        // 4.
        blockNumber_ = output->Buffer().AddBlock(kSensorBlockType, size, sizeof(MfamSensorRecord)) + 1;
    } catch (const std::exception& e) {
        Logger().Log(kError, (boost::format("%1% Block %2% could not be added: %3%") %
                              "CHandleMFAM::CreateSensorBlock" % kSensorBlockType % e.what())
                                 .str());
    }
}

void CHandleMFAM::OpenSocket() {
    const DriverSettingsRecord& settings = SettingsRecord();
    const std::uint8_t* address = settings.device0 + 8;
    std::string addressText, interfaceText;
    if (address[0] == 127) {
        // The adapter list leaves loopback out: a device on this machine
        // would be bound on another interface and never heard.
        addressText = interfaceText = (boost::format("%1%.%2%.%3%.%4%") % int(address[0]) % int(address[1]) %
                                       int(address[2]) % int(address[3]))
                                          .str();
    } else {
        LocalInterfaceAddress(address, addressText, interfaceText);
    }
    socketOpen_ = socket_->Open(interfaceText, addressText, settings.devicePort, kReceiveSize, kWaitTimeoutMs, true);
    Logger().Log(socketOpen_ ? kInfo : kError,
                 (boost::format("%1% %2% UDP port %3% on '%4%' (device address %5%)") % "CHandleMFAM::OpenSocket" %
                  (socketOpen_ ? "Listening on" : "Could not bind") % settings.devicePort % interfaceText %
                  addressText)
                     .str());
}

void CHandleMFAM::UpdateReady() {
    // WriteSample uses blockNumber_ and updateEvent_ without checking them, so it relies on this
    // test.
    ready_ = SettingsApplied() && socketOpen_ && blockNumber_ > 0 && TimeBlockNumber() > 0 && updateEvent_ != nullptr;
}

bool CHandleMFAM::OnCmdSettings() {
    if (!CDrvORVFreeBase::OnCmdSettings()) return false;
    // A later settings command adds no second block and does not retry a failed bind; it only
    // works out ready_ again.
    if (!SettingsApplied()) {
        CreateSensorBlock();
        SetSettingsApplied();
        OpenSocket();
    }
    UpdateReady();
    return true;
}

bool CHandleMFAM::OnCmdReset() {
    CDrvORVFreeBase::OnCmdReset();
    // An open socket survives the reset; one that failed to bind or was closed by OnCmdExit gets
    // another try.
    if (!socketOpen_) OpenSocket();
    UpdateReady();
    return true;
}

bool CHandleMFAM::OnCmdExit() {
    socket_->Close();
    socketOpen_ = false;
    // Makes a later HandleData return before it touches the closed socket.
    ready_ = false;
    pacer_.Flush();
    Logger().Log(kInfo, (boost::format("%1% %2% packets written, %3% other datagrams dropped, %4% pauses skipped "
                                       "while behind") %
                         "CHandleMFAM::OnCmdExit" % stream_.Packets() % stream_.Dropped() %
                         pacer_.TotalSkippedPauses())
                            .str());
    return CDrvORVFreeBase::OnCmdExit();
}

bool CHandleMFAM::HandleData(bool) {
    if (!ready_) return false;
    if (socket_->Poll(kPollDatagrams) <= 0) return false;
    stream_.Drain(*socket_, [this](const MfamSample& sample) { WriteSample(sample); });
    return false;
}

void CHandleMFAM::WriteSample(const MfamSample& sample) {
    // The PPS time goes to the sensors and the time record, the system time to the sensor block.
    // Each is read once, so everything written for this sample agrees.
    const SYSTEMTIME pps = Orv::Platform::GetPpsTime();
    const SYSTEMTIME now = Orv::Platform::GetSystemTime();
    SetPassTimes(pps, now);
    ApplySample(sensors_, sample, pps);
    MutableTimeRecord().time = pps;

    CIpcBuffer* output = OutputBuffer();
    if (!output || !output->Lock()) return;  // the values go with the next sample
    {
        // The inner scope releases the lock before the events are set, so a reader they wake need
        // not wait for this thread.
        Orv::Channels::BufferUnlocker unlock(*output);
        try {
            WriteSensorBlock(*output, blockNumber_, sensors_, now);
            WriteTimeBlockLocked();
        } catch (const std::exception& e) {
            Logger().Log(kError, (boost::format("%1% Block %2% could not be written: %3%") %
                                  "CHandleMFAM::WriteSample" % kSensorBlockType % e.what())
                                     .str());
        }
    }
    HostLink().SetEvent(Orv::HostLink::kTriggerDsp);
    updateEvent_->Set();
    // One pass can write many samples in a row; this lets other threads run in between.
    std::this_thread::yield();
}
