#pragma once
// CHandleKongsbergKMALL: the driver class of the three KMALL device words,
// "KONGSBERG_KMALL_MCAST" (type 5), "KONGSBERG_KMALL_UDP" (8) and
// "KONGSBERG_KMALL_TCP" (9). It receives the KMALL datagrams of a multibeam
// echosounder's processing units and publishes them through the driver
// base's input channels.
//
// Commands
//   CMD_INIT      the base's (definitions, output buffer); no connection yet.
//   CMD_SETTINGS  the first successful one only (later ones run the base's
//                 part alone):
//     - writes the slot ids the motion decoder's navigation channels carry
//       into slot id 1 of the definitions of these types (slot id 2 cleared):
//         11 "GYRO", 77 "VELO_VERT", 99 "ACC_EAST", 100 "ACC_NORTH",
//         101 "ACC_VERT", 105 "PITCH_RATE", 106 "ROLL_RATE", 107 "YAW_RATE",
//         108 "VELO_EAST", 109 "VELO_NORTH"
//     - registers navigation (block 11), position (35), motion (40),
//       multibeam (55, ring mode, 1500 beams), time tag (115) and raw data
//       (rings of 65535-byte records); the raw-data definitions' (type 63)
//       slot ids are the raw channels the translator serves
//     - the delayed-heave logger writes into the project's import folder,
//       files named after the driver name
//     - "SECONDARY_PU" = "1" (exactly) in the driver settings of a multibeam
//       definition's system enables the secondary processing unit (TCP)
//     - reads "ReceiveBufferSize" (default 262144, kept within 65536 ..
//       16 MiB) from the driver's registry settings ("<exe>\<driver name>",
//       drivers area) and opens the connections (KmallConnections.h)
//   CMD_RESET     resets the connections (or sets them up when there are none).
//   CMD_EXIT      the base's; at destruction the receive buffer size is
//                 written back to the registry.
//
// Each pass (HandleData(false)) drains the providers' events: every sender's
// bytes are framed (StreamFramer), partitions reassembled
// (PartitionAssembler), datagrams parsed and translated (Translator), and
// every translated observation is written to its channel's blocks at once,
// under the output buffer's lock (one lock per observation; the attitude
// samples of one #SKM share one), so that every ping and every attitude
// sample of a pass reaches its ring:
//   #MRZ  block 55 ring record + "EVT_MBE_UPDATE_<system>"; raw ring (63)
//   #MWC  raw water-column ring
//   #SPO  block 35; the only observation that makes the pass report new
//         data (time block, "_UPDATE_READY", "_TRIGGER_DSP")
//   #SKM  block 40 (motion, channel name empty) and block 11 (navigation
//         channels named as above); delayed heave to the log files
//   #SCL  block 115
// The channel names that definitions must carry in slot id 1: position "0",
// multibeam and raw data the receive transducer index + 1 ("1", "2"),
// motion none.
//
// Connections and failures
//   - A provider that cannot be made (a UDP port held by another socket, a
//     multicast group that cannot be joined, a bad address) is logged
//     (Fatal) and leaves the handler without connections; every pass then
//     retries after more than 5 s since the last retry, logging Error
//     "Setting up connection with unit did not work. Trying again".
//   - TCP: a secondary unit whose address would be "x.x.x.256" is not
//     connected (logged); the primary connections are.
//   - UDP: with a unit address other than 0.0.0.0 only the unit and its
//     secondary (last octet + 1) are heard; the first datagram of any other
//     sender is logged, its datagrams dropped. 0.0.0.0 hears every sender.
//   - A connection established or lost clears its peer's framing buffer:
//     nothing of an old TCP connection is glued to the new one.
//   - A datagram byte for byte the same as one of the last 64 complete ones
//     (a unit or the network sending it twice) is logged and skipped.
//   - Malformed datagrams are logged and dropped by the framer and parser;
//     any other failure of one datagram is logged and the stream goes on.
//
// Everything runs on the driver thread.

#include "devices/kmall/decode/PartitionAssembler.h"
#include "devices/kmall/decode/StreamFramer.h"
#include "devices/kmall/translation/Translator.h"
#include "devices/kmall/KmallConnections.h"
#include "devices/kmall/logging/DelayedHeaveLogger.h"
#include "driver/core/DrvORVFreeBase.h"
#include "foundation/bytes/ByteArray.h"
#include "foundation/logging/LogText.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CObsDefList;
class CHdrList;

class CHandleKongsbergKMALL : public CDrvORVFreeBase,
                              public Orv::Decode::Kongsberg::KMALL::Translation::TranslatorListener {
public:
    static constexpr int kMaxBeams = 1500;
    static constexpr std::uint32_t kDefaultReceiveBufferSize = 262144;
    static constexpr std::uint32_t kMinReceiveBufferSize = 65536;
    static constexpr std::uint32_t kMaxReceiveBufferSize = 16u * 1024u * 1024u;
    static constexpr std::uint32_t kRawRecordSize = 65535;
    static constexpr const char* kReceiveBufferSizeValue = "ReceiveBufferSize";
    static constexpr const char* kHeaveLoggerName = "Kongsberg KMALL delayed heave logger";

    CHandleKongsbergKMALL(DeviceType type, bool useMessageTime, bool active);
    ~CHandleKongsbergKMALL() override;

    bool HandleData(bool force) override;
    bool OnCmdSettings() override;
    int GetMaxBeams() const override { return kMaxBeams; }
    // All its input comes through its providers; a TCP sender's wait for the
    // rest of a stated datagram is timed, so it keeps the loop's pace.
    bool IdleWaitAllowed() const override { return !framer_.IsWaiting(); }

    // ---- the pieces of the settings command, for tests
    // Slot id 1 of the named types (see above), slot id 2 cleared.
    static void WriteSlotIds(CObsDefList& definitions);
    // True when a multibeam definition's system has "SECONDARY_PU" = "1";
    // each such definition is logged.
    static bool ReadSecondaryPu(const CObsDefList& definitions, const CHdrList& headers,
                                Orv::Logging::ILogger* logger);
    // The registry value kept within its bounds.
    static std::uint32_t BoundReceiveBufferSize(std::uint32_t value);

    bool IsReady() const { return ready_; }
    bool HasSecondaryPu() const { return secondaryPu_; }
    std::uint32_t ReceiveBufferSize() const { return receiveBufferSize_; }
    const Orv::Devices::Kmall::KmallConnector& Connector() const { return *connector_; }

    // ---- TranslatorListener: one translated observation each
    void OnMultibeam(IMultibeamDecoderExtended& decoder) override;
    void OnMotion(IVruObsDecoder& decoder) override;
    void OnPosition(IPosObsDecoder& decoder) override;
    void OnRawData(IRawDataDecoder& decoder) override;
    void OnNavigation(INavObsDecoder& decoder) override;
    void OnTimetag(ITimetagDecoder& decoder) override;
    void OnDelayedHeave(IDelayedHeaveDecoder& decoder) override;
    // Hold the output buffer's lock over an #SKM's samples.
    void OnSamplesBegin() override;
    void OnSamplesEnd() override;

private:
    void ProcessDriverSpecificSettings();
    void ReadReceiveBufferSize();
    void SetupConnection();
    std::array<std::uint8_t, 4> UnitAddress() const;

    void OnNewData(const Orv::IO::Provider::Event::DataReceived& event);
    // Gives up a TCP sender's wrong stated length once it has waited too long.
    void ExpireFramerWaits();
    void OnConnectionChanged(const Orv::IO::Provider::IEndpointDefinition* endpoint, const std::string& what);
    void OnDatagram(std::shared_ptr<Orv::IO::CDataChunk> datagram);

    // True when the datagram equals one of the recent ones; remembers it.
    bool IsRepeated(const std::shared_ptr<Orv::IO::CDataChunk>& datagram);
    // Runs `write` under the output buffer's lock (the held one between
    // OnSamplesBegin and OnSamplesEnd); false when there is no buffer, the
    // lock fails or the write fails (logged).
    bool Publish(const char* what, const std::function<bool(CIpcBuffer&)>& write);
    void Log(int severity, const std::string& text);
    // A line counted by its kind: the first, then at the 10th, 100th ...
    void Report(int severity, const std::string& kind, const std::string& text);

    Orv::Decode::Kongsberg::KMALL::PartitionAssembler assembler_;
    Orv::Decode::Kongsberg::KMALL::Translation::Translator translator_;
    Orv::Decode::Kongsberg::KMALL::StreamFramer framer_;
    Orv::Devices::Kmall::SenderFilter senderFilter_;
    static constexpr std::size_t kRecentDatagrams = 64;
    // Compared byte for byte: datagrams of one length differ early (their
    // time), so a comparison costs little where hashing each whole datagram
    // did not.
    std::array<std::shared_ptr<const Orv::IO::CDataChunk>, kRecentDatagrams> recent_{};
    // Each recent datagram's length and first bytes in one word (0: none),
    // side by side: a datagram is compared only with those whose word is its
    // own, rather than reaching into 64 datagrams' memory each time.
    std::array<std::uint64_t, kRecentDatagrams> recentTags_{};
    Orv::Logging::CRepeatCounter repeats_;
    std::size_t recentNext_ = 0;
    bool ready_ = false;
    bool newPosition_ = false;
    bool samplesLocked_ = false;  // the output buffer's lock held for an #SKM's samples
    CDelayedHeaveLogger heaveLogger_;
    std::vector<sDelayedHeaveRecord> heaveRecords_;  // of the current #SKM
    CByteArray scratch_;                              // their raw bytes
    bool secondaryPu_ = false;
    std::uint32_t receiveBufferSize_ = kDefaultReceiveBufferSize;
    bool receiveBufferSizeRead_ = false;
    std::string registryKey_;
    // Last: its providers close before anything their callbacks reach.
    std::unique_ptr<Orv::Devices::Kmall::KmallConnector> connector_;
};
