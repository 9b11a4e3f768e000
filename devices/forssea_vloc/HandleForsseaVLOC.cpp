/*
 * Passes each UDP datagram through one parser to up to three input channels. The settings command
 * registers the inputs and opens the provider; HandleData then processes the provider's events,
 * and the callback OnData parses a datagram and hands the parser's views to the inputs.
 * InputResult keeps whether each input was registered and decides which of them OnData updates.
 */
#include "devices/forssea_vloc/HandleForsseaVLOC.h"

#include "io/DataChunk.h"
#include "io/IIOProvider.h"
#include "io/Events.h"
#include "io/Subscription.h"
#include "platform/Pps.h"
#include "project/common/FixedText.h"
#include "project/definitions/ObsDefList.h"

#include <boost/format.hpp>

#include <exception>

namespace {

constexpr int kInfo = 1;
constexpr int kError = 4;
constexpr int kFatal = 5;

constexpr std::int32_t kTypeHeading = 11;
constexpr const char* kYawSlotId = "YAW";

}  // namespace

CHandleForsseaVLOC::CHandleForsseaVLOC(DeviceType type, bool useMessageTime, bool active)
    : CDrvORVFreeBase(type, useMessageTime, active), parser_(&Logger()) {}

CHandleForsseaVLOC::~CHandleForsseaVLOC() {
    parser_.Clear();
    // The callback captures this, so the subscription has to end while the handler still exists.
    ReleaseConnection();
}

bool CHandleForsseaVLOC::OnCmdInit() { return CDrvORVFreeBase::OnCmdInit(); }

void CHandleForsseaVLOC::WriteYawSlotIds(CObsDefList& definitions) {
    for (sObsDef& d : definitions)
        if (d.type == kTypeHeading) Orv::Project::SetFieldText(d.slotId2, kYawSlotId);
}

bool CHandleForsseaVLOC::OnCmdSettings() {
    if (!CDrvORVFreeBase::OnCmdSettings()) return false;
    CIpcBuffer* output = OutputBuffer();
    // Every time: the block keeps its first size, the records follow the
    // definitions.
    InputResult(kInputUsblTarget) = CDrvInputUsblTarget::OnCmdSettings(ObsDefs(), output) ? 1 : 0;
    if (SettingsApplied()) return true;

    // Must come before the navigation input is registered: for target 17 the parser names its
    // heading channel "17YAW", and the definition's slot ids have to match that.
    WriteYawSlotIds(ObsDefs());
    InputResult(kInputNavigation) = CDrvInputNavObs::OnCmdInit(ObsDefs(), output) ? 1 : 0;
    InputResult(kInputMotion) = CDrvInputVruObs::OnCmdInit(ObsDefs(), output) ? 1 : 0;

    // SetupConnection returns at once while this is false, so a forced pass before the first
    // successful settings command opens no port.
    connectionWanted_ = true;
    SetupConnection();
    SetSettingsApplied();
    return true;
}

void CHandleForsseaVLOC::ReleaseConnection() {
    subscription_.reset();
    provider_.reset();
}

void CHandleForsseaVLOC::SetupConnection() {
    if (!connectionWanted_) return;
    // The old socket must let go of the port before the new one binds it.
    ReleaseConnection();
    // Read at each call, so a port changed in the settings record takes effect with the next
    // forced pass.
    const std::uint16_t port = SettingsRecord().devicePort;
    try {
        provider_ = MakeUdpServer(kProviderName, port, kReceiveBufferSize);
        subscription_ = provider_->SubscribeToDataReceivedEvent(
            [this](const Orv::IO::Provider::Event::DataReceived& event, Orv::IO::Provider::IIOProvider&) {
                OnData(event);
            });
    } catch (const std::exception& e) {
        Logger().Log(kFatal, (boost::format("Failed to open UDP scoket on port %1%: %2%") % port % e.what()).str());
        // The provider may exist already when subscribing throws; dropping both keeps HasProvider
        // from reporting one that delivers nothing.
        ReleaseConnection();
    }
}

bool CHandleForsseaVLOC::HandleData(bool force) {
    if (force) {
        SetupConnection();
        // The loop reads only its own pass's answer: the next one reports it.
        forced_ = true;
        return true;
    }
    if (provider_) {
        try {
            provider_->ProcessEvents();
        } catch (const std::exception& e) {
            Logger().Log(kError, (boost::format("%1% Processing received data failed: %2%") %
                                  "CHandleForsseaVLOC::HandleData" % e.what())
                                     .str());
        }
    }
    // Read and cleared together: the forced pass returns true, the next unforced one returns true
    // once more, the one after it false.
    const bool forced = forced_;
    forced_ = false;
    return forced;
}

void CHandleForsseaVLOC::OnData(const Orv::IO::Provider::Event::DataReceived& event) {
    Logger().Log(kInfo, (boost::format("Received %1% bytes of data.") % event.Size()).str());
    const std::shared_ptr<Orv::IO::CDataChunk> chunk = event.GetData();
    if (!chunk) return;
    // Without a valid PPS the sentence's own time is passed over and the fix gets the chunk's time
    // of arrival.
    const bool useMessageTime = UsesMessageTime() && Orv::Platform::IsPpsValid();
    if (!parser_.Parse(*chunk, useMessageTime)) return;

    if (InputResult(kInputNavigation)) CDrvInputNavObs::Update(parser_.Navigation());
    if (InputResult(kInputMotion)) CDrvInputVruObs::Update(parser_.Motion());
    if (InputResult(kInputUsblTarget)) CDrvInputUsblTarget::Update(parser_.Target(), std::string());
    UpdateIpcBlocks();
}
