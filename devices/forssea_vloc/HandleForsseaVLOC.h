#pragma once
// CHandleForsseaVLOC: the driver class of the device word "FORSSEA_VLOC"
// (type 10). It listens on the settings record's UDP port for VLOC
// sentences (VLocParser.h), one per datagram, and writes the target, its
// navigation values and the absolute motion into the output buffer from the
// data callback, as each datagram is processed.
//
// Commands
//   CMD_SETTINGS  every time: registers the USBL target input (block 39).
//                 The first successful one also writes "YAW" into slot id 2
//                 of the heading definitions (type 11; slot id 1 names the
//                 target), registers navigation (block 11) and motion
//                 (block 40) and opens the UDP provider "Forssea VLOC".
//   CMD_RESET     after the first settings command: releases the provider
//                 and opens it again (a second socket cannot bind the port
//                 while the first holds it); before it: nothing.
//
// The definitions' keys the parser's channels match: USBL dX, dY, dZ (types
// 43, 44, 45) and motion (46, 47) slot id 1 = the target id; navigation
// slot ids "<id>" + "SDX", "SDY", "SDZ", "SDPITCH", "SDROLL", "SDYAW", and
// the heading "<id>" + "YAW".
//
// HandleData reports new data only for the pass after a reset (and so after
// CMD_INIT, which resets too), so the command loop writes its time block and
// sets the update events then only.
// A datagram is logged (Info "Received %1% bytes of data."); one that does
// not parse is logged by the parser and writes nothing. A port that cannot
// be opened is logged (Fatal) and the handler runs without a provider until
// the next reset.

#include "devices/forssea_vloc/VLocParser.h"
#include "driver/core/DrvORVFreeBase.h"

#include <memory>

class CObsDefList;

namespace Orv::IO {
class Subscription;
}
namespace Orv::IO::Provider {
class IIOProvider;
namespace Event {
class DataReceived;
}
}  // namespace Orv::IO::Provider

class CHandleForsseaVLOC : public CDrvORVFreeBase {
public:
    static constexpr const char* kProviderName = "Forssea VLOC";
    static constexpr std::size_t kReceiveBufferSize = 65535;

    CHandleForsseaVLOC(DeviceType type, bool useMessageTime, bool active);
    ~CHandleForsseaVLOC() override;

    bool HandleData(bool force) override;
    bool OnCmdInit() override;
    bool OnCmdSettings() override;

    // Slot id 2 of every heading definition (type 11) becomes "YAW".
    static void WriteYawSlotIds(CObsDefList& definitions);

    bool HasProvider() const { return provider_ != nullptr; }
    Orv::Decode::Forssea::VLOC::CVLocParser& Parser() { return parser_; }

private:
    void SetupConnection();
    void ReleaseConnection();
    void OnData(const Orv::IO::Provider::Event::DataReceived& event);

    bool connectionWanted_ = false;
    bool forced_ = false;  // a reset (or init) since the last pass
    Orv::Decode::Forssea::VLOC::CVLocParser parser_;
    std::unique_ptr<Orv::IO::Provider::IIOProvider> provider_;
    // After the provider, so that it goes first: a subscription ends with
    // its handle.
    std::unique_ptr<Orv::IO::Subscription> subscription_;
};
