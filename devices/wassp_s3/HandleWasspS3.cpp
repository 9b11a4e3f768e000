/*
 * Turns the sonar's byte stream into updates of the output channels. Provider events feed the
 * packetizer, whose packets go through OnPacket to the parser and the hub, and the hub calls the
 * handler for each kind of data. A handler updates its channel and marks it in updated_;
 * WriteUpdated later writes the marked channels and clears the marks. SetupConnection builds the
 * provider and everything that depends on it, and does nothing until the settings have arrived.
 */
#include "devices/wassp_s3/HandleWasspS3.h"

#include "devices/wassp_s3/decode/ByteOrder.h"
#include "devices/wassp_s3/decode/ParseException.h"
#include "devices/wassp_s3/translation/TimeOfArrivalWrappers.h"
#include "driver/channels/InputChannel.h"
#include "driver/ipc/ChildProcess.h"
#include "driver/ipc/IpcBuffer.h"
#include "foundation/logging/KavexLogger.h"
#include "io/DataChunk.h"
#include "io/Events.h"
#include "io/IOProviderFactory.h"
#include "platform/Pps.h"
#include "project/definitions/ObsDefList.h"

#include <boost/format.hpp>

#include <string_view>

#include <exception>

using Orv::RemoteDriverControl::DeviceSettings;
using Orv::RemoteDriverControl::WasspS3DeviceControl;

namespace {

// Severities handed to the logger. kDebug is also tested before the debug texts are formatted,
// which spares that work for each message when debug logging is off.
constexpr int kDebug = 0;
constexpr int kInfo = 1;
constexpr int kError = 4;
constexpr int kFatal = 5;

constexpr std::int32_t kTypeMultibeam = 54;
constexpr std::int32_t kTypeSidescan = 74;

constexpr std::uint32_t kLengthOffset = 4;
constexpr std::uint32_t kLengthFieldSize = 4;
// 4 + 4 = 8 bytes, the start word and the length field: a message that states less could not even
// hold its own header start.
constexpr std::uint32_t kLeastLength = kLengthOffset + kLengthFieldSize;

}  // namespace

// The hub is built on the parser, so parser_ has to stay declared before hub_. The callbacks
// capture this and look at the members when they run, not when they are installed.
CHandleWasspS3::CHandleWasspS3(DeviceType type, bool useMessageTime, bool active)
    : CDrvORVFreeBase(type, useMessageTime, active),
      packetizer_({0xA1, 0xB2, 0xC3, 0xD4}, kLengthOffset, 1, 0,
                  [this](const std::uint8_t* p) {
                      const auto length = Orv::Decode::WASSP::S3::LittleEndian::Read<std::uint32_t>(p);
                      if (length < kLeastLength || length > kMaxMessageLength)
                          Log(kError, (boost::format("CHandleWasspS3::OnData A start word states a message length of "
                                                     "%1% bytes, outside %2% to %3%. Searching for the next one") %
                                       length % kLeastLength % kMaxMessageLength)
                                          .str());
                      // Returned unchanged even when it is out of range; this callback only
                      // reports the length. The upper bound is given to the packetizer separately
                      // below.
                      return length;
                  },
                  kLengthFieldSize, kMaxMessageLength, &Logger()),
      parser_(&Logger()),
      hub_(parser_) {
    packetSubscription_ =
        packetizer_.SubscribeToPacketEvent([this](std::shared_ptr<Orv::IO::CDataChunk> packet) { OnPacket(packet); });
    hub_.SetMultibeamCallback([this](IMultibeamDecoder& d) { OnMultibeam(d); });
    hub_.SetSidescanCallback([this](ISidescanDecoder& d) { OnSidescan(d); });
    hub_.SetTimetagCallback([this](ITimetagDecoder& d) { OnTimetag(d); });
    hub_.SetNavObsCallback([this](INavObsDecoder& d) { OnNavigation(d); });
    hub_.SetVruObsCallback([this](IVruObsDecoder& d) { OnMotion(d); });
    hub_.SetPosObsCallback([this](IPosObsDecoder& d) { OnPosition(d); });
    // All refused angles share the one kind "angle", so their repeats are counted together
    // whatever the text says.
    hub_.SetRefusedAngleCallback([this](const std::string& what) {
        Report("angle", "CHandleWasspS3::OnPacket RAW_SENS line skipped: its " + Orv::Logging::EscapeDeviceBytes(what) +
                            " is no angle within +-360 degrees");
    });
}

CHandleWasspS3::~CHandleWasspS3() {
    // The device control and the subscriptions go before the provider.
    providerSubscriptions_.clear();
    control_.reset();
    provider_.reset();
}

void CHandleWasspS3::Log(int severity, const std::string& text) { Logger().Log(severity, text); }

void CHandleWasspS3::Report(const std::string& kind, const std::string& text) {
    // An empty line means that this repeat is not to be logged, which keeps a steady fault from
    // filling the log.
    const std::string line = repeats_.Next(kind, text);
    if (!line.empty()) Log(kError, line);
}

std::string CHandleWasspS3::DeviceAddressText(const std::array<std::uint8_t, 4>& a) {
    // The bytes are widened to unsigned because the formatter prints an 8-bit value as a
    // character: 65 would come out as "A".
    return (boost::format("%1%.%2%.%3%.%4%") % unsigned{a[0]} % unsigned{a[1]} % unsigned{a[2]} % unsigned{a[3]}).str();
}

// ---- commands ------------------------------------------------------------------------------

bool CHandleWasspS3::OnCmdSettings() {
    if (!CDrvORVFreeBase::OnCmdSettings()) return false;
    // Later settings commands succeed without registering the channels again or touching the
    // connection.
    if (SettingsApplied()) return true;

    // A channel that cannot be registered does not stop the others. Its result stays 0, and its
    // handler then ignores the data that arrives for it.
    CIpcBuffer* output = OutputBuffer();
    InputResult(kInputNavigation) = CDrvInputNavObs::OnCmdInit(ObsDefs(), output) ? 1 : 0;
    InputResult(kInputMultibeam) = CDrvInputMultibeamX::OnCmdInit(ObsDefs(), output, GetMaxBeams()) ? 1 : 0;
    InputResult(kInputSidescan) = CDrvInputSidescanX::OnCmdInit(ObsDefs(), &HdrList(), output) ? 1 : 0;
    InputResult(kInputTimetag) = CDrvInputTimetag::OnCmdInit(ObsDefs(), output) ? 1 : 0;
    InputResult(kInputMotion) = CDrvInputVruObs::OnCmdInit(ObsDefs(), output) ? 1 : 0;
    InputResult(kInputPosition) = CDrvInputPosObs::OnCmdInit(ObsDefs(), output, &SysDefs()) ? 1 : 0;

    // Has to be set before the call below, which otherwise returns at once.
    settingsReceived_ = true;
    SetupConnection();
    // Set even when no provider could be made: the channels are registered by now, and HandleData
    // takes care of the further attempts.
    SetSettingsApplied();
    return true;
}

bool CHandleWasspS3::OnCmdDeviceSettings() {
    // Null while no connection is set up, and also when neither multibeam nor sidescan is
    // registered, as the control then gets no settings object.
    DeviceSettings* settings = control_ ? control_->Settings() : nullptr;
    if (!settings) return false;
    settings->PollHostCommand();
    return true;
}

// ---- the connection ------------------------------------------------------------------------

void CHandleWasspS3::ResetFraming() { packetizer_.Reset(); }

void CHandleWasspS3::SetupConnection() {
    if (!settingsReceived_) return;
    // Stamped before the attempt, so the retry interval runs from the start of an attempt and not
    // from its failure.
    lastAttempt_ = std::chrono::steady_clock::now();
    // What listens to the old provider goes before it.
    providerSubscriptions_.clear();
    // The control was built on the provider object, so it is destroyed first. It stays null if the
    // set-up fails below, which is why its users test it.
    control_.reset();
    provider_.reset();
    ResetFraming();

    const DriverSettingsRecord& record = SettingsRecord();
    const std::string address =
        DeviceAddressText({record.device0[8], record.device0[9], record.device0[10], record.device0[11]});
    try {
        // When a provider maker is set it replaces the TCP client and gets the port alone; the
        // address then appears only in the log lines.
        if (const ProviderMaker& standIn = StandInProviderMaker()) {
            provider_ = standIn(record.devicePort);
        } else {
            Orv::IO::Provider::CIOProviderFactory factory(&GetTimeProvider(), &Logger());
            provider_ = factory.CreateTcpClient(kProviderName, record.devicePort, address, kReceiveBufferSize);
        }
    } catch (const std::exception& e) {
        Log(kFatal, (boost::format("CHandleWasspS3::SetupConnection The connection to %1%:%2% could not be made: %3%") %
                     address % record.devicePort % e.what())
                        .str());
        provider_.reset();
        // Together with the null provider this flag makes HandleData try again; without it a
        // failed set-up would stay failed until a forced pass.
        setupFailed_ = true;
        return;
    }
    setupFailed_ = false;
    Log(kInfo, (boost::format("CHandleWasspS3::SetupConnection Connecting to %1%:%2%") % address % record.devicePort).str());

    providerSubscriptions_.push_back(provider_->SubscribeToDataReceivedEvent(
        [this](const Orv::IO::Provider::Event::DataReceived& event, Orv::IO::Provider::IIOProvider&) {
            OnData(event.GetData());
        }));
    // Nothing of one connection is completed with bytes of the next.
    providerSubscriptions_.push_back(provider_->SubscribeToConnectionEstablishedEvent(
        [this](const Orv::IO::Provider::Event::ConnectionEstablished&, Orv::IO::Provider::IIOProvider&) {
            ResetFraming();
        }));
    providerSubscriptions_.push_back(provider_->SubscribeToConnectionLostEvent(
        [this](const Orv::IO::Provider::Event::ConnectionLost&, Orv::IO::Provider::IIOProvider&) { ResetFraming(); }));

    std::unique_ptr<DeviceSettings> settings;
    if (InputResult(kInputMultibeam) || InputResult(kInputSidescan)) {
        // Multibeam goes before sidescan when both are registered. If no definition is found, the
        // settings get system id 0.
        const sObsDef* owner = InputResult(kInputMultibeam) ? ObsDefs().FindByType(kTypeMultibeam, 1)
                                                            : ObsDefs().FindByType(kTypeSidescan, 1);
        // Both buffers are passed as functions, so they are looked up when needed and not fixed at
        // set-up.
        settings = std::make_unique<DeviceSettings>(
            &Logger(), [this] { return OutputBuffer(); }, [this] { return &HostLink().GetCommandBuffer(); }, ObsDefs(),
            owner ? owner->systemId : 0);
    }
    // Tells the control which outputs were registered, by the same results that gate the handlers.
    std::set<OutputKind> kinds;
    if (InputResult(kInputMultibeam)) kinds.insert(OutputKind::Multibeam);
    if (InputResult(kInputSidescan)) kinds.insert(OutputKind::Sidescan);
    if (InputResult(kInputTimetag)) kinds.insert(OutputKind::Timetag);
    if (InputResult(kInputNavigation)) kinds.insert(OutputKind::Navigation);
    if (InputResult(kInputMotion)) kinds.insert(OutputKind::Motion);
    if (InputResult(kInputPosition)) kinds.insert(OutputKind::Position);
    control_ = std::make_unique<WasspS3DeviceControl>(*provider_, &Logger(), std::move(settings), kinds);

    // Set again at each successful set-up. Both callbacks read control_ when a message arrives, so
    // it has to exist whenever bytes are parsed.
    parser_.SetPingRequestCallback(
        [this](Orv::Decode::WASSP::S3::PingRequest& message) { control_->OnPingRequest(message); });
    parser_.SetMessageRequestCallback(
        [this](const Orv::Decode::WASSP::S3::MessageRequest& message) { control_->OnMessageRequest(message); });
}

void CHandleWasspS3::OnData(const std::shared_ptr<Orv::IO::CDataChunk>& chunk) {
    // TCP keeps no message borders: a chunk can end inside a message or hold several, so OnPacket
    // may run any number of times for one chunk.
    packetizer_.AddData(chunk);
}

void CHandleWasspS3::OnPacket(const std::shared_ptr<Orv::IO::CDataChunk>& packet) {
    if (!packet) return;
    if (Logger().IsEnabled(kDebug))
        Log(kDebug, (boost::format("Decoded a complete packet %1% bytes in size") % packet->bytes.size()).str());
    // Stored before parsing because the output handlers run inside Parse and take the arrival time
    // from this member.
    arrivalTime_ = packet->time;
    const auto& bytes = packet->bytes;
    // The parser drops unknown ids without a word; the log says what was skipped.
    if (bytes.size() >= Orv::Decode::WASSP::S3::kHeaderSize &&
        !Orv::Decode::WASSP::S3::Parser::IsKnownId(bytes.data() + Orv::Decode::WASSP::S3::kIdOffset)) {
        // The id is a fixed-size field without a terminating zero, so the view is given its length
        // explicitly.
        const std::string id = Orv::Logging::EscapeDeviceBytes(std::string_view(
            reinterpret_cast<const char*>(bytes.data()) + Orv::Decode::WASSP::S3::kIdOffset,
            Orv::Decode::WASSP::S3::kIdSize));
        Report("unknown id",
               (boost::format("CHandleWasspS3::OnPacket Skipped a message of %1% bytes with the unknown id '%2%'") %
                bytes.size() % id)
                   .str());
        return;
    }
    try {
        parser_.Parse(packet);
    } catch (const Orv::Decode::WASSP::S3::ParseException& e) {
        // The reason is part of the kind, so each different parse error has a count of its own,
        // while the other exceptions below share the kind "dropped".
        Report(std::string("parse ") + e.what(),
               (boost::format("CHandleWasspS3::OnPacket Message dropped: %1%") % Orv::Logging::EscapeDeviceBytes(e.what()))
                   .str());
    } catch (const std::exception& e) {
        Report("dropped", (boost::format("CHandleWasspS3::OnPacket Message of %1% bytes dropped: %2%") %
                           packet->bytes.size() % Orv::Logging::EscapeDeviceBytes(e.what()))
                              .str());
    }
}

// ---- the pass ------------------------------------------------------------------------------

bool CHandleWasspS3::HandleData(bool force) {
    // A forced pass only rebuilds the connection. Events, device control and output wait for the
    // next ordinary pass.
    if (force) {
        SetupConnection();
        return true;
    }
    if (provider_) {
        try {
            // Framing, parsing and the output handlers run inside this call. An exception is
            // logged and goes no further, so the device control and the output still get their
            // turn.
            provider_->ProcessEvents();
        } catch (const std::exception& e) {
            Log(kError, (boost::format("CHandleWasspS3::HandleData %1%") % e.what()).str());
        }
    } else if (setupFailed_ && std::chrono::steady_clock::now() - lastAttempt_ > kRetryInterval) {
        // Reached only without a provider. With the interval of 5 s, a pass at 4.9 s does nothing
        // and one at 5.1 s tries again; a connection lost later keeps its provider and does not
        // come here.
        Log(kError, "Setting up connection with unit did not work. Trying again");
        SetupConnection();
    }
    if (control_) {
        try {
            control_->Process();
        } catch (const std::exception& e) {
            Log(kError, (boost::format("CHandleWasspS3::HandleData Device control: %1%") % e.what()).str());
        }
    }
    // Runs last so that whatever this pass decoded is written in the same pass, and also retries
    // marks left over from a pass that could not lock the buffer.
    WriteUpdated();
    return false;
}

void CHandleWasspS3::WriteUpdated() {
    if (updated_.empty()) return;
    CIpcBuffer* output = OutputBuffer();
    if (!output || !output->Lock()) return;  // kept for a later pass
    // Created only once the lock is held, so that the early return above never releases a lock it
    // did not get.
    Orv::Channels::BufferUnlocker unlock(*output);
    // Taken once, so that all blocks written under this lock carry the same pass time.
    const SYSTEMTIME passTime = PassSystemTime();
    SYSTEMTIME latest{};
    try {
        if (updated_.count(OutputKind::Multibeam)) CDrvInputMultibeamX::UpdateIpcBlock(*output, passTime);
        if (updated_.count(OutputKind::Sidescan)) CDrvInputSidescanX::UpdateIpcBlock(*output, passTime);
        if (updated_.count(OutputKind::Timetag)) CDrvInputTimetag::UpdateIpcBlock(*output, passTime, latest);
        if (updated_.count(OutputKind::Navigation)) CDrvInputNavObs::UpdateIpcBlock(*output, passTime, latest);
        if (updated_.count(OutputKind::Motion)) CDrvInputVruObs::UpdateIpcBlock(*output, passTime, latest);
        if (updated_.count(OutputKind::Position)) CDrvInputPosObs::UpdateIpcBlock(*output, passTime, latest);
    } catch (const std::exception& e) {
        Log(kError, (boost::format("CHandleWasspS3::HandleData The output buffer could not be written: %1%") % e.what())
                        .str());
    }
    // Cleared after a failure too: if the sidescan block throws, the marks of the kinds after it
    // are dropped as well, and each waits for its next message.
    updated_.clear();
}

// ---- output handlers -----------------------------------------------------------------------

bool CHandleWasspS3::UseArrivalTime() const { return !(UsesMessageTime() && Orv::Platform::IsPpsValid()); }

void CHandleWasspS3::OnMultibeam(IMultibeamDecoder& decoder) {
    if (Logger().IsEnabled(kDebug))
        Log(kDebug, (boost::format("Received decoded multibeam data with ping number %1% and %2% beams") %
                     decoder.GetPingNumber(0) % decoder.GetBeamCount(0))
                        .str());
    // Comes after the debug line, so received pings show in the log even when the channel is not
    // registered.
    if (!InputResult(kInputMultibeam)) return;
    // The block holds one ping: a second one in this pass first writes the first.
    if (updated_.count(OutputKind::Multibeam)) WriteUpdated();
    // The time source is chosen anew for each message, so a PPS that becomes invalid takes effect
    // with the next ping. The wrapper lives only for this call.
    Orv::TimeOfArrivalWrappers::Multibeam wrapped(decoder, UseArrivalTime(), arrivalTime_);
    // An empty result means that the channel took nothing from this ping, so there is nothing to
    // write.
    if (!CDrvInputMultibeamX::Update(wrapped).empty()) updated_.insert(OutputKind::Multibeam);
}

void CHandleWasspS3::OnSidescan(ISidescanDecoder& decoder) {
    if (Logger().IsEnabled(kDebug))
        Log(kDebug, (boost::format("Received decoded sidescan data with ping number %1% and %2% SAMPLES") %
                     decoder.GetLineValue(0) % decoder.GetSampleCount(0))
                        .str());
    if (!InputResult(kInputSidescan)) return;
    // As with pings, a line still waiting is written before the next one is taken.
    if (updated_.count(OutputKind::Sidescan)) WriteUpdated();
    Orv::TimeOfArrivalWrappers::Sidescan wrapped(decoder, UseArrivalTime(), arrivalTime_);
    if (CDrvInputSidescanX::Update(wrapped, true)) updated_.insert(OutputKind::Sidescan);
}

void CHandleWasspS3::OnTimetag(ITimetagDecoder& decoder) {
    if (!InputResult(kInputTimetag)) return;
    // The decoder goes in unwrapped, so time tags keep their own time whatever UseArrivalTime
    // says.
    if (CDrvInputTimetag::Update(decoder, 0.0)) updated_.insert(OutputKind::Timetag);
}

void CHandleWasspS3::OnNavigation(INavObsDecoder& decoder) {
    if (!InputResult(kInputNavigation)) return;
    Orv::TimeOfArrivalWrappers::NavObs wrapped(decoder, UseArrivalTime(), arrivalTime_);
    // No early write here, unlike for pings and lines: several navigation messages in one pass
    // lead to a single write at its end.
    if (CDrvInputNavObs::Update(wrapped)) updated_.insert(OutputKind::Navigation);
}

void CHandleWasspS3::OnMotion(IVruObsDecoder& decoder) {
    if (!InputResult(kInputMotion)) return;
    Orv::TimeOfArrivalWrappers::VruObs wrapped(decoder, UseArrivalTime(), arrivalTime_);
    // Marked only when Update reports success, so a message that yields no motion does not cause a
    // write.
    if (CDrvInputVruObs::Update(wrapped)) updated_.insert(OutputKind::Motion);
}

void CHandleWasspS3::OnPosition(IPosObsDecoder& decoder) {
    if (!InputResult(kInputPosition)) return;
    Orv::TimeOfArrivalWrappers::PosObs wrapped(decoder, UseArrivalTime(), arrivalTime_);
    // Update takes the offset by address, so it needs a variable that lives through the call.
    const double offset = 0.0;
    if (CDrvInputPosObs::Update(wrapped, &offset, nullptr)) updated_.insert(OutputKind::Position);
}
