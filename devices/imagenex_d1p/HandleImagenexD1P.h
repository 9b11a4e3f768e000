#pragma once
// CHandleImagenexD1P: the driver class of the device word "IMAGENEX_D1P"
// (type 6). It receives Imagenex D1P datagrams on a UDP port, frames them on
// their start ("D1P" and a zero byte 3: a datagram whose byte 3 is not 0 is
// not framed) and nTotalBytes, decodes each ping into the block 55 of the
// head that byte 3 names, so the first (CDatagramD1P), and publishes it with
// its navigation, position, motion and time-tag observations.
//
// Commands
//   CMD_INIT      the base's.
//   CMD_SETTINGS  the first successful one only:
//     - slot id 1 of the definitions (slot id 2 cleared) by type: 11
//       "EXTHDG", 30 to 32 "POS", 52 "ALT", 81 "SV"
//     - registers multibeam (720 beams a ping; one head per type-54
//       definition, head k the k-th), navigation, position, motion, time tag
//     - every ping record: sound velocity 1500, ping period 1 / the settings
//       record's update interval (0 when that is 0)
//     - opens the UDP server "Imagenex D1P" on the settings record's port
//     on every call: the decoder takes the datagrams' own times while "UTC"
//     is given and the PPS time is valid.
//   CMD_RESET     opens the server when there is none; the framing starts
//                 afresh.
//
// Bytes ahead of a datagram's start inside one UDP datagram are dropped
// (logged) and the datagram behind them is framed; every datagram that one
// UDP datagram holds is published, in the passes that follow. A datagram
// that one UDP datagram leaves incomplete is completed only by its own
// continuation: the next UDP datagrams from its sender, the one that
// completes it ending where it ends (or where a next datagram starts), and
// the whole ending as its sections and nBeamCount say; otherwise it is
// dropped with one line.
//
// A pass (HandleData(false)) publishes at most one ping, so that the host,
// which reads block 55 when its event is set, sees every ping: a ping
// waiting from an earlier pass (kMaxQueuedPackets at most; the oldest go
// first, logged) is decoded before the new datagrams are framed; the first
// new datagram is decoded when nothing waits, the others queue. The pass
// reports new data only for a ping that carried a GGA position.
//
// Every refused datagram gives an error line naming the reason (the first of
// each reason, then at 10, 100, 1000 ... of them): shorter than 1024 bytes,
// a check of the decoder, a head index without a multibeam definition, an
// nTotalBytes beyond the largest datagram, an incomplete datagram that the
// next one's start cut off, a UDP datagram without a datagram start, and the
// bytes dropped ahead of one. With the log level above 1 every datagram's
// header is dumped into the driver log when it is decoded.
//
// Everything runs on the driver thread.

#include "devices/imagenex_d1p/DatagramD1P.h"
#include "devices/imagenex_d1p/RawDataLogger.h"
#include "driver/core/DrvORVFreeBase.h"
#include "foundation/logging/LogText.h"
#include "io/IIOProvider.h"
#include "io/Packetizer.h"
#include "io/Subscription.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Orv::IO {
struct CDataChunk;
}

class CObsDefList;

class CHandleImagenexD1P : public CDrvORVFreeBase {
public:
    static constexpr int kMaxBeams = 720;
    static constexpr std::size_t kMinPacketLength = 1024;
    static constexpr std::size_t kMaxQueuedPackets = 64;
    // The largest D1P datagram the framing accepts.
    static constexpr std::uint32_t kMaxPacketLength = 1024u * 1024u;
    static constexpr std::size_t kReceiveBufferSize = 65535;
    static constexpr const char* kProviderName = "Imagenex D1P";

    using LogObserver = std::function<void(int severity, const std::string& text)>;

    CHandleImagenexD1P(DeviceType type, bool useMessageTime, bool active);
    ~CHandleImagenexD1P() override;

    bool HandleData(bool force) override;
    bool OnCmdInit() override;
    bool OnCmdSettings() override;
    int GetMaxBeams() const override { return kMaxBeams; }

    // Slot id 1 by type (see above), slot id 2 cleared.
    static void WriteSlotIds(CObsDefList& definitions);
    // The ping-header dump of a datagram of at least the header's size.
    static std::vector<std::string> DumpLines(const std::uint8_t* d, std::size_t n);

    // ---- for tests: what is logged
    void SetLogObserver(LogObserver observer) { logObserver_ = std::move(observer); }
    std::size_t QueuedPackets() const { return queue_.size(); }
    std::int32_t HeadCount() const { return headCount_; }
    bool HasProvider() const { return provider_ != nullptr; }
    const Orv::Devices::ImagenexD1P::CDatagramD1P& Decoder() const { return decoder_; }

private:
    void SetupConnection();
    void OnReceived(const Orv::IO::Provider::Event::DataReceived& event);
    void OnPacket(std::shared_ptr<Orv::IO::CDataChunk> packet);
    static bool EndsAsItsFieldsSay(const std::uint8_t* d, std::size_t n);
    // Decodes a framed packet; true when a head took the ping.
    bool Decode(const Orv::IO::CDataChunk& packet);
    void DecodeQueued();
    int Publish();
    // The first of a kind, then at each power of ten.
    void Report(const std::string& key, const std::string& text);
    void ReportDrops();
    void Log(int severity, const std::string& text);

    std::int32_t headCount_ = 0;
    // The datagram waiting for its continuation: its nTotalBytes (0 when not
    // yet known) and its sender; continuing_ while a continuation is framed.
    std::size_t waitingTotal_ = 0;
    std::string waitingSource_;
    bool continuing_ = false;
    bool pingDecoded_ = false;
    int decodedHead_ = -1;
    std::unique_ptr<Orv::IO::Provider::IIOProvider> provider_;
    Orv::IO::Packetizer::SizedPacketizer<std::uint32_t> packetizer_;
    Orv::Devices::ImagenexD1P::CDatagramD1P decoder_;
    std::array<CRawDataLogger, 3> loggers_;
    std::deque<std::shared_ptr<Orv::IO::CDataChunk>> queue_;
    std::uint64_t droppedThisPass_ = 0;
    std::uint64_t droppedTotal_ = 0;
    Orv::Logging::CRepeatCounter repeats_;
    LogObserver logObserver_;
    // Last: they end before the provider and the packetizer they link to.
    std::unique_ptr<Orv::IO::Subscription> packetSubscription_;
    std::unique_ptr<Orv::IO::Subscription> receivedSubscription_;
};
