#pragma once
// CHandleWasspS3: the driver class of the device word "WASSP_S3". It connects
// to a WASSP S3 multibeam sonar as a TCP client, cuts the stream into S3
// messages, parses and translates them and publishes pings, sidescan lines,
// time tags, navigation, motion and position through the driver base's
// input channels; its device control carries the sonar's settings between
// host and device.
//
// Commands
//   CMD_SETTINGS  the first successful one registers navigation (block 11),
//                 multibeam (55, 512 beams, system "1"), sidescan (84), time
//                 tag (115), motion (40) and position (35), then sets up the
//                 connection: "WASSP S3 port" to the settings record's address
//                 and port. With multibeam or sidescan registered the device
//                 settings (block 98) belong to the first definition of type
//                 54 (else 74).
//   CMD_INIT, CMD_RESET  set the provider, device settings and device control
//                 up anew (after the first settings command).
//   CMD_DEVICE_SETTINGS  the host's device-settings command; 0 without
//                 device settings.
//
// Each pass drains the provider's events (framing, parsing and translation
// run inside), runs one step of the device control and writes the updated
// channels under one lock of the output buffer: multibeam, sidescan, time
// tag, navigation, motion, position. A ping's time is the sonar's with "UTC"
// and a valid PPS time, else the message's time of arrival.
//
// Framing: start word A1 B2 C3 D4, a little-endian 32-bit total length at
// offset 4. Lengths outside 8 .. kMaxMessageLength are taken for a false
// start word (logged, the search goes on). The bound admits the largest
// message the sonar sends with 16-bit counts, a "BATHYRAW" of 65535 beams
// (112 + 20 x 65535 = 1310812 bytes), and sidescan lines of up to 524260
// samples in all. The framing starts afresh on every connection event and
// set-up, so no message is glued together from two connections.
//
// Failures: a message shorter than its layout is logged (Error) and dropped;
// a provider that cannot be made is logged (Fatal) and tried again once more
// than 5 s have passed, on a later pass.

#include "devices/wassp_s3/decode/Parser.h"
#include "devices/wassp_s3/remote/WasspS3DeviceControl.h"
#include "devices/wassp_s3/translation/TranslationHub.h"
#include "driver/core/DrvORVFreeBase.h"
#include "foundation/logging/LogText.h"
#include "io/Packetizer.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CHandleWasspS3 : public CDrvORVFreeBase {
public:
    static constexpr int kMaxBeams = 512;
    static constexpr std::uint32_t kMaxMessageLength = 2u * 1024u * 1024u;
    static constexpr std::size_t kReceiveBufferSize = 65535;
    static constexpr const char* kProviderName = "WASSP S3 port";
    static constexpr std::chrono::seconds kRetryInterval{5};

    CHandleWasspS3(DeviceType type, bool useMessageTime, bool active);
    ~CHandleWasspS3() override;

    bool HandleData(bool force) override;
    bool OnCmdSettings() override;
    bool OnCmdDeviceSettings() override;
    int GetMaxBeams() const override { return kMaxBeams; }

    // "a.b.c.d" of the four address bytes, first byte first.
    static std::string DeviceAddressText(const std::array<std::uint8_t, 4>& address);

    Orv::RemoteDriverControl::WasspS3DeviceControl* DeviceControl() { return control_.get(); }

private:
    using OutputKind = Orv::RemoteDriverControl::OutputKind;

    void SetupConnection();
    void OnData(const std::shared_ptr<Orv::IO::CDataChunk>& chunk);
    void OnPacket(const std::shared_ptr<Orv::IO::CDataChunk>& packet);
    void ResetFraming();
    bool UseArrivalTime() const;
    void WriteUpdated();
    void Log(int severity, const std::string& text);
    // An error line counted by its kind: the first, then at the 10th, 100th ...
    void Report(const std::string& kind, const std::string& text);

    void OnMultibeam(IMultibeamDecoder& decoder);
    void OnSidescan(ISidescanDecoder& decoder);
    void OnTimetag(ITimetagDecoder& decoder);
    void OnNavigation(INavObsDecoder& decoder);
    void OnMotion(IVruObsDecoder& decoder);
    void OnPosition(IPosObsDecoder& decoder);

    // The provider first: everything after it that listens to it goes before it.
    std::unique_ptr<Orv::IO::Provider::IIOProvider> provider_;
    Orv::IO::Packetizer::Packetizer_imp packetizer_;
    std::unique_ptr<Orv::IO::Subscription> packetSubscription_;
    Orv::Decode::WASSP::S3::Parser parser_;
    Orv::Decode::WASSP::S3::Translation::TranslationHub hub_;
    std::unique_ptr<Orv::RemoteDriverControl::WasspS3DeviceControl> control_;
    std::vector<std::unique_ptr<Orv::IO::Subscription>> providerSubscriptions_;
    bool settingsReceived_ = false;
    std::set<OutputKind> updated_;
    Orv::Logging::CRepeatCounter repeats_;
    CORVTime arrivalTime_;
    std::chrono::steady_clock::time_point lastAttempt_{};
    bool setupFailed_ = false;
};
