#pragma once
// CHandleMFAM: the driver class of the device word "GEOMETRICS_MFAM" (type
// 7). It polls the Geometrics MFAM magnetometer's UDP packets (MfamPacket.h)
// from the driver thread and writes them itself, sample by sample, into
// output block 48 (one 80-byte record per sensor, the latest sample), with
// the driver's time block, setting "_TRIGGER_DSP" and the update event
// "EVT_MBE_UPDATE_<system name of the definition>" after every sample. It
// registers no input channel; HandleData never reports new data.
//
// Commands
//   CMD_SETTINGS  the first successful one: the sensors of the type-50
//                 definitions (slot id 1 = sensor 1 or 2; others are refused,
//                 logged), block 48, the update event, then the socket: the
//                 settings record's port, bound on the local interface in
//                 the subnet of its address (a loopback address binds
//                 itself: the adapter list leaves loopback out), joining
//                 the address when it is a multicast group.
//   CMD_RESET     opens the socket again when it is closed.
//   CMD_EXIT      closes the socket and logs (Info) the packets written,
//                 the other datagrams dropped and the pauses skipped.
// Output is written only while ready: socket, block 48, time block and
// update event all exist.
//
// Each pass polls up to 100 datagrams and writes every packet among them
// (MfamStream.h: pacing, backlog, dropped datagrams).

#include "devices/geometrics_mfam/MfamPacket.h"
#include "devices/geometrics_mfam/MfamStream.h"
#include "driver/core/DrvORVFreeBase.h"

#include <cstdint>
#include <memory>
#include <string>

class CIpcEvent;

class CHandleMFAM : public CDrvORVFreeBase {
public:
    static constexpr int kReceiveSize = 10240;
    static constexpr int kWaitTimeoutMs = 10;
    static constexpr int kPollDatagrams = 100;

    CHandleMFAM(DeviceType type, bool useMessageTime, bool active);
    ~CHandleMFAM() override;

    bool HandleData(bool force) override;
    bool OnCmdInit() override;
    bool OnCmdExit() override;
    bool OnCmdReset() override;
    bool OnCmdSettings() override;

    bool IsReady() const { return ready_; }
    // For tests and fuzz targets, before the first CMD_SETTINGS: the socket
    // the handler polls and the clock its samples are paced by.
    void SetDevice(std::unique_ptr<Orv::Devices::Mfam::IDatagramPoller> poller, Orv::Devices::Mfam::SamplePacer::Now now,
                   Orv::Devices::Mfam::SamplePacer::SleepUntil sleepUntil);
    const Orv::Devices::Mfam::SensorMap& Sensors() const { return sensors_; }

private:
    void CreateSensorBlock();
    void OpenSocket();
    void UpdateReady();
    void WriteSample(const Orv::Devices::Mfam::MfamSample& sample);

    std::unique_ptr<Orv::Devices::Mfam::IDatagramPoller> socket_;
    bool socketOpen_ = false;
    bool ready_ = false;
    Orv::Devices::Mfam::SensorMap sensors_;
    int blockNumber_ = 0;  // block 48's index + 1; 0 while there is none
    std::unique_ptr<CIpcEvent> updateEvent_;
    Orv::Devices::Mfam::SamplePacer pacer_;
    Orv::Devices::Mfam::MfamStream stream_;
};
