/*
 * Receives Imagenex D1P sonar datagrams over UDP, decodes at most one ping per pass and writes its
 * beams, navigation, position, motion and time tag to the shared output buffer. Each pass of
 * HandleData first decodes what waits in the queue, then lets the provider deliver new bytes, and
 * publishes last. Delivered bytes go from OnReceived, which polices datagram boundaries, through
 * the packetizer to OnPacket, which decodes or queues each complete packet. The flag pingDecoded_
 * ties these together: while it is set, the decoder holds a ping not yet published and further
 * packets must wait. OnCmdSettings has to succeed once before any pass does work.
 */
#include "devices/imagenex_d1p/HandleImagenexD1P.h"

#include "driver/channels/InputChannel.h"
#include "foundation/geometry/AngleNumberHelpers.h"
#include "driver/ipc/IpcBuffer.h"
#include "io/DataChunk.h"
#include "io/EndpointDefinition.h"
#include "io/IIOProvider.h"
#include "io/Events.h"
#include "platform/Pps.h"
#include "project/common/FixedText.h"
#include "project/definitions/ObsDefList.h"

#include <boost/format.hpp>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <set>

using namespace Orv::Devices::ImagenexD1P;

namespace {

// Severities handed to Log: kInfo for normal progress and header dumps, kError for dropped data
// and failed writes, kFatal when the UDP server cannot be created.
constexpr int kInfo = 1;
constexpr int kError = 4;
constexpr int kFatal = 5;

constexpr std::size_t kUpdateIntervalOffset = 40;  // float of the driver settings record
constexpr std::size_t kLengthFieldOffset = 4;
constexpr std::size_t kFramingHeader = 8;  // sync, type byte and nTotalBytes

// Maps a range of observation types, both ends included, to the slot id they get; type 31 lies in
// 30 to 32 and gets "POS".
struct SlotIdOfType {
    std::int32_t first;
    std::int32_t last;
    const char* slotId;
};
constexpr SlotIdOfType kSlotIds[] = {{11, 11, "EXTHDG"}, {30, 32, "POS"}, {52, 52, "ALT"}, {81, 81, "SV"}};

// A datagram starts with "D1P" and a zero byte 3.
constexpr std::uint8_t kSync[] = {'D', '1', 'P', 0};

// Where the first datagram start lies in b; b.size() when there is none.
std::size_t FindSync(const Orv::IO::ChunkBytes& b) {
    // std::search returns the end iterator when nothing matches, which becomes b.size(). All four
    // bytes must be present, so a chunk that ends in "D1P" without the zero byte counts as having
    // no start.
    return static_cast<std::size_t>(std::search(b.begin(), b.end(), std::begin(kSync), std::end(kSync)) - b.begin());
}

std::string Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats like printf into a fixed buffer. vsnprintf ends the text itself, so anything beyond 511
// characters is cut rather than overrunning.
std::string Line(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

}  // namespace

CHandleImagenexD1P::CHandleImagenexD1P(DeviceType type, bool useMessageTime, bool active)
    : CDrvORVFreeBase(type, useMessageTime, active),
      packetizer_(std::vector<std::uint8_t>(std::begin(kSync), std::end(kSync)),
                  static_cast<std::uint32_t>(kLengthFieldOffset), 1, 0, kMaxPacketLength, &Logger()) {
    // Packets must be delivered while AddData is still running, because OnReceived sets
    // continuing_ only around that call and OnPacket relies on it. The lambda holds this, so the
    // subscription must not outlive the object.
    packetSubscription_ =
        packetizer_.SubscribeToPacketEvent([this](std::shared_ptr<Orv::IO::CDataChunk> p) { OnPacket(std::move(p)); });
    // A datagram with more beams than this is refused by DecodePing as TooManyBeams.
    decoder_.SetMaxBeams(kMaxBeams);
}

// Both subscriptions hold callbacks into this object, so they are released first: the one that
// feeds bytes in, then the one that takes packets out. The provider goes last, when nothing here
// listens to it any more.
CHandleImagenexD1P::~CHandleImagenexD1P() {
    receivedSubscription_.reset();
    packetSubscription_.reset();
    provider_.reset();
}

// The observer, when one is set, gets every line whatever the logger's level is.
void CHandleImagenexD1P::Log(int severity, const std::string& text) {
    Logger().Log(severity, text);
    if (logObserver_) logObserver_(severity, text);
}

// ---- settings ------------------------------------------------------------------------------

void CHandleImagenexD1P::WriteSlotIds(CObsDefList& definitions) {
    // Overwrites both slot ids of each definition whose type is in the table; definitions of other
    // types keep theirs.
    for (sObsDef& d : definitions) {
        for (const SlotIdOfType& entry : kSlotIds) {
            if (d.type < entry.first || d.type > entry.last) continue;
            Orv::Project::SetFieldText(d.slotId1, entry.slotId);
            Orv::Project::SetFieldText(d.slotId2, "");
        }
    }
}

bool CHandleImagenexD1P::OnCmdInit() { return CDrvORVFreeBase::OnCmdInit(); }

// The block under SettingsApplied() runs only on the first successful call; later calls just
// refresh the message-time flag. The applied mark is set at the top of the block because
// SetupConnection, called at its end, returns at once without it.
bool CHandleImagenexD1P::OnCmdSettings() {
    if (!CDrvORVFreeBase::OnCmdSettings()) return false;
    if (!SettingsApplied()) {
        SetSettingsApplied();
        WriteSlotIds(ObsDefs());

        CIpcBuffer* output = OutputBuffer();
        // Each input's result is kept as 1 or 0, and Publish later skips the inputs that failed
        // here. The slot ids are written beforehand because these calls are handed the same
        // definitions.
        InputResult(kInputMultibeam) = CDrvInputMultibeamX::OnCmdInit(ObsDefs(), output, GetMaxBeams()) ? 1 : 0;
        InputResult(kInputNavigation) = CDrvInputNavObs::OnCmdInit(ObsDefs(), output) ? 1 : 0;
        InputResult(kInputPosition) = CDrvInputPosObs::OnCmdInit(ObsDefs(), output, nullptr) ? 1 : 0;
        InputResult(kInputMotion) = CDrvInputVruObs::OnCmdInit(ObsDefs(), output) ? 1 : 0;
        InputResult(kInputTimetag) = CDrvInputTimetag::OnCmdInit(ObsDefs(), output) ? 1 : 0;

        // Decode accepts a head number only below this count.
        headCount_ = static_cast<std::int32_t>(SystemCount());
        float interval = 0.0f;
        // Copied bytewise because the float is addressed by a raw offset into the record; memcpy
        // needs neither alignment nor a matching type.
        std::memcpy(&interval, reinterpret_cast<const std::uint8_t*>(&SettingsRecord()) + kUpdateIntervalOffset,
                    sizeof interval);
        for (std::size_t k = 0; k < SystemCount(); ++k) {
            MultibeamPingHeader& h = SystemEntry(k)->header;
            h.valueShort1 = 0;
            h.beamDataKind = kBeamKindBeams0;
            h.valueInt1 = 1;
            h.soundVelocity = kDefaultSoundVelocity;
            // Turns the interval into a rate: 0.5 gives 2.0. An interval of 0 gives 0 instead of a
            // division by zero.
            h.valueFloat1 = interval != 0.0f ? 1.0f / interval : 0.0f;
        }
        SetupConnection();
    }
    // Message time is used only while PPS is valid as well. Decode checks PPS again for each
    // packet, since its state can change between pings.
    decoder_.useMessageTime = UsesMessageTime() && Orv::Platform::IsPpsValid();
    return true;
}

// Can be called repeatedly: it does nothing once a provider exists. After a failure provider_
// stays empty, so a forced HandleData call tries again.
void CHandleImagenexD1P::SetupConnection() {
    if (!SettingsApplied() || provider_) return;
    const std::uint16_t port = SettingsRecord().devicePort;
    try {
        provider_ = MakeUdpServer(kProviderName, port, kReceiveBufferSize);
    } catch (const std::exception& e) {
        provider_.reset();
        Log(kFatal, (boost::format("%1% The UDP server on port %2% could not be created: %3%") %
                     "CHandleImagenexD1P::SetupConnection" % port % e.what())
                        .str());
        return;
    }
    if (!provider_) return;
    receivedSubscription_ = provider_->SubscribeToDataReceivedEvent(
        [this](const Orv::IO::Provider::Event::DataReceived& event, Orv::IO::Provider::IIOProvider&) {
            OnReceived(event);
        });
    Log(kInfo, (boost::format("%1% Listening on UDP port %2%") % "CHandleImagenexD1P::SetupConnection" % port).str());
}

// ---- receiving -----------------------------------------------------------------------------

void CHandleImagenexD1P::Report(const std::string& key, const std::string& text) {
    // The key names the kind of fault, so repeats are counted per kind. An empty result means this
    // repeat is not to be logged.
    const std::string line = repeats_.Next(key, text);
    if (!line.empty()) Log(kError, line);
}

// Sorts the bytes into three cases before the packetizer sees them. Bytes that begin with the sync
// start a new datagram and discard any unfinished one. Other bytes may continue a waiting datagram
// if sender and length fit. If nothing waits, they are useful only from the first sync inside
// them, and are dropped when there is none.
void CHandleImagenexD1P::OnReceived(const Orv::IO::Provider::Event::DataReceived& event) {
    const std::shared_ptr<Orv::IO::CDataChunk> chunk = event.GetData();
    if (!chunk) return;
    const Orv::IO::ChunkBytes& b = chunk->bytes;
    const std::string source = event.GetSource() ? event.GetSource()->ToString() : std::string();
    const std::size_t start = FindSync(b);
    bool waiting = packetizer_.Impl().GetState() != Orv::IO::Packetizer::Packetizer_imp::SearchSync;
    bool refused = false;  // as a continuation: its own line said so
    if (waiting && start != 0) {
        // Only the datagram's own continuation may complete it: from its
        // sender, and ending where the datagram does (or where the next
        // datagram starts).
        const std::size_t have = packetizer_.Impl().BufferedBytes();
        // With waitingTotal_ 1000 and 600 bytes held, 400 are missing. A chunk of 400 bytes or
        // fewer passes; one of 500 passes only if the sync stands at its index 400. One of 402
        // leaves two bytes, too few for a sync, and is refused; that size test also keeps
        // std::equal inside the chunk. A waitingTotal_ of 0 means the length is not known, so
        // overruns cannot be judged.
        const std::size_t missing = waitingTotal_ > have ? waitingTotal_ - have : 0;
        const bool otherSender = source != waitingSource_;
        const bool overruns = waitingTotal_ != 0 && b.size() > missing &&
                              (b.size() - missing < sizeof kSync ||
                               !std::equal(std::begin(kSync), std::end(kSync), b.begin() + static_cast<long>(missing)));
        if (otherSender || overruns) {
            Report(otherSender ? "continuation sender" : "continuation",
                   otherSender
                       ? (boost::format("%1% Datagram dropped: %2% bytes of an incomplete datagram from %3% were "
                                        "followed by %4% bytes from %5%") %
                          "CHandleImagenexD1P::OnReceived" % have % Orv::Logging::EscapeDeviceBytes(waitingSource_) %
                          b.size() % Orv::Logging::EscapeDeviceBytes(source))
                             .str()
                       : (boost::format("%1% Datagram dropped: %2% bytes of an incomplete datagram lacked %3%, and "
                                        "the next %4% bytes do not end there") %
                          "CHandleImagenexD1P::OnReceived" % have % missing % b.size())
                             .str());
            // Drops the unfinished datagram, after which these bytes are treated as if nothing had
            // been waiting. They may still contain a start of their own further in; refused only
            // prevents a second line when they do not.
            packetizer_.Reset();
            waiting = false;
            refused = true;
        }
    }
    if (start == 0) {
        // UDP keeps datagram boundaries: a datagram that starts a D1P
        // datagram ends whatever an earlier one left unfinished.
        if (waiting)
            Report("incomplete", (boost::format("%1% Datagram dropped: %2% bytes of an incomplete datagram were cut "
                                                "off by the next datagram") %
                                  "CHandleImagenexD1P::OnReceived" % packetizer_.Impl().BufferedBytes())
                                     .str());
        packetizer_.Reset();
    } else if (!waiting) {
        // Nothing waits for more bytes, so these cannot continue a datagram.
        if (start == b.size()) {
            if (refused) return;
            Report("start", (boost::format("%1% Datagram dropped: %2% bytes without a datagram start (\"D1P\" and a "
                                           "zero byte 3)") %
                             "CHandleImagenexD1P::OnReceived" % b.size())
                                .str());
            return;
        }
        // The packetizer drops them on its way to the start.
        Report("ahead", (boost::format("%1% %2% bytes ahead of a datagram's start dropped") %
                         "CHandleImagenexD1P::OnReceived" % start)
                            .str());
    }
    // A datagram starts here (else these bytes continue the waiting one).
    const bool starts = start == 0 || !waiting;
    // This only reports; the bytes still go to the packetizer, which was given the same
    // kMaxPacketLength. The length field is read only if eight bytes follow the start: a sync at
    // index 3 of a 10-byte chunk leaves seven, so nothing is read.
    if (starts && b.size() - start >= kFramingHeader) {
        const std::uint32_t total = ReadU32(b.data() + start + kLengthFieldOffset);
        if (total < kFramingHeader || total > kMaxPacketLength)
            Report("length", (boost::format("%1% Datagram dropped: nTotalBytes %2% outside %3% to %4%") %
                              "CHandleImagenexD1P::OnReceived" % total % kFramingHeader % kMaxPacketLength)
                                 .str());
    }
    // Tells OnPacket that the next packet may be completed by a continuation. It is cleared again
    // after AddData because these bytes may complete no packet at all.
    continuing_ = !starts;
    packetizer_.AddData(chunk);
    continuing_ = false;
    // A datagram left waiting that began in these bytes: what may complete it.
    if (packetizer_.Impl().GetState() != Orv::IO::Packetizer::Packetizer_imp::SearchSync) {
        // Kept bytes are the tail of what was added. If 500 of a 1500-byte chunk are kept, the
        // waiting datagram starts at index 1000 of this chunk, and its length and sender are
        // noted. If more is kept than the chunk holds, it began earlier and the noted values stay.
        // Fewer than eight kept bytes do not include the whole length field, hence the 0.
        const std::size_t kept = packetizer_.Impl().BufferedBytes();
        if (kept <= b.size()) {
            const std::size_t at = b.size() - kept;
            waitingTotal_ = kept >= kFramingHeader ? ReadU32(b.data() + at + kLengthFieldOffset) : 0;
            waitingSource_ = source;
        }
    }
}

// A datagram completed by a later UDP datagram must end as its own fields
// say: its last section ends at nTotalBytes, every section lies inside it and
// the profile holds exactly nBeamCount records. Bytes of another datagram
// behind its start would rarely agree.
bool CHandleImagenexD1P::EndsAsItsFieldsSay(const std::uint8_t* d, std::size_t n) {
    // The fixed header fields read below all lie within kHeaderSize, so this one test covers those
    // reads.
    if (n < Field::kHeaderSize) return false;
    std::size_t end = Field::kHeaderSize;
    for (const std::size_t field : {Field::kDeviceList, Field::kProfile, Field::kInternalSensors,
                                    Field::kExternalSensors, Field::kSoundVelocityProfile, Field::kTideMeasurements}) {
        const std::uint32_t offset = ReadU32(d + field);
        const std::uint32_t length = ReadU32(d + field + 4);
        // An absent section has length 0 and its offset is ignored.
        if (length == 0) continue;
        // Compares without adding, since offset + length could wrap in 32 bits; testing length
        // first keeps n - length from going below zero. With n 2000 and length 700, offset 1300
        // fits and 1301 does not.
        if (length > n || offset > n - length) return false;
        end = std::max<std::size_t>(end, std::size_t{offset} + length);
    }
    // For 120 beams the profile length must be exactly 1200 bytes, and the furthest section must
    // end on the last byte.
    return end == n && std::size_t{ReadU16(d + Field::kBeamCount)} * kBeamRecordSize == ReadU32(d + Field::kProfile + 4);
}

void CHandleImagenexD1P::OnPacket(std::shared_ptr<Orv::IO::CDataChunk> packet) {
    if (!packet) return;
    // The first packet that a continuation completes is the waiting datagram.
    const bool assembled = continuing_;
    // Cleared at once so that a second packet from the same bytes, which began in them, is not
    // held to the continuation check.
    continuing_ = false;
    if (assembled && !EndsAsItsFieldsSay(packet->bytes.data(), packet->bytes.size())) {
        Report("assembled", (boost::format("%1% Datagram dropped: %2% bytes completed by a later UDP datagram do not "
                                           "end as its sections and nBeamCount say") %
                             "CHandleImagenexD1P::OnPacket" % packet->bytes.size())
                                .str());
        return;
    }
    // Decode reads byte 3 without a length check of its own, so packets that are too short must
    // end here.
    if (packet->bytes.size() < kMinPacketLength) {
        Report("short", (boost::format("%1% Datagram dropped: %2% bytes, fewer than %3%") %
                         "CHandleImagenexD1P::OnPacket" % packet->bytes.size() % kMinPacketLength)
                            .str());
        return;
    }
    // Decoding directly keeps the order of arrival: HandleData drains the queue before it
    // processes events, so if no ping is decoded by then, no older packet is waiting. A refused
    // packet leaves the flag clear and the next one gets its chance.
    if (!pingDecoded_) {
        Decode(*packet);
        return;
    }
    // One ping a pass: the later ones wait for the passes after this.
    queue_.push_back(std::move(packet));
    // When the queue is over its limit the oldest packet goes, so the newest data survives. Drops
    // are only counted here; ReportDrops turns them into one line per pass.
    if (queue_.size() > kMaxQueuedPackets) {
        queue_.pop_front();
        ++droppedThisPass_;
        ++droppedTotal_;
    }
}

bool CHandleImagenexD1P::Decode(const Orv::IO::CDataChunk& packet) {
    const std::uint8_t* d = packet.bytes.data();
    const std::size_t n = packet.bytes.size();
    if (UsesMessageTime()) decoder_.useMessageTime = Orv::Platform::IsPpsValid();
    // The dump is built only at this log level, which spares formatting dozens of lines for every
    // ping.
    if (Logger().Level() > 1)
        for (const std::string& line : DumpLines(d, n)) Log(kInfo, line);

    // An unsigned byte cannot be negative, so only the upper bound needs a test. With no systems
    // defined, even head 0 finds no entry and the packet is dropped.
    const int head = d[Field::kSonarType];
    CDrvInputMultibeamX::PingEntry* entry = head < headCount_ ? SystemEntry(static_cast<std::size_t>(head)) : nullptr;
    if (!entry) {
        Report("head " + std::to_string(head),
               (boost::format("%1% Datagram dropped: byte 3 is %2%, and %3% multibeam systems are defined") %
                "CHandleImagenexD1P::OnPacket" % head % headCount_)
                   .str());
        return false;
    }
    if (!decoder_.DecodePing(d, n, LastPpsTime(), *entry, head)) {
        const Rejection reason = decoder_.LastRejection();
        Report("reject " + std::to_string(static_cast<int>(reason)),
               (boost::format("%1% Datagram dropped: %2%") % "CHandleImagenexD1P::OnPacket" % RejectionText(reason))
                   .str());
        return false;
    }
    // A refused angle does not reject the ping; it is reported and the rest is still published.
    const std::string& refused = decoder_.Sensors().refusedAngle;
    if (!refused.empty())
        Report("angle", (boost::format("%1% External sensor line skipped: %2% is no angle within +-%3% degrees") %
                         "CHandleImagenexD1P::OnPacket" % Orv::Logging::EscapeDeviceBytes(refused) %
                         kDeviceAngleLimitDeg)
                            .str());
    // From here until HandleData clears the flag, the decoder's contents belong to this ping, and
    // OnPacket queues instead of decoding over them.
    pingDecoded_ = true;
    decodedHead_ = head;
    return true;
}

void CHandleImagenexD1P::DecodeQueued() {
    // Refused packets are used up without ending the loop, so one bad packet does not cost the
    // pass its ping. Each is taken out of the queue before decoding, and the local pointer keeps
    // it alive meanwhile.
    while (!pingDecoded_ && !queue_.empty()) {
        const std::shared_ptr<Orv::IO::CDataChunk> packet = std::move(queue_.front());
        queue_.pop_front();
        Decode(*packet);
    }
}

void CHandleImagenexD1P::ReportDrops() {
    if (droppedThisPass_ == 0) return;
    // Counted by the passes that dropped: a sonar that keeps the queue full
    // gives a line at the 1st, 10th, 100th ... of them, with the total.
    Report("queue", (boost::format("%1% %2% waiting datagrams dropped, the oldest first: %3% wait at most (%4% "
                                   "dropped in all)") %
                     "CHandleImagenexD1P::OnPacket" % droppedThisPass_ % kMaxQueuedPackets % droppedTotal_)
                        .str());
    // Only the count of this pass starts over; droppedTotal_ keeps running.
    droppedThisPass_ = 0;
}

// ---- the pass ------------------------------------------------------------------------------

bool CHandleImagenexD1P::HandleData(bool force) {
    // Returns true only when a position was written; a ping published without one still gives
    // false.
    if (!SettingsApplied()) return false;
    // A forced call discards a partly received datagram and opens the connection if there is none.
    // It decodes and publishes nothing, and queued packets stay.
    if (force) {
        packetizer_.Reset();
        SetupConnection();
        return false;
    }
    DecodeQueued();
    if (provider_) provider_->ProcessEvents();
    ReportDrops();
    if (!pingDecoded_) return false;
    // Cleared before publishing, so the ping is given up even if the buffer cannot be locked, and
    // the next pass can decode another.
    pingDecoded_ = false;
    return Publish() != 0;
}

int CHandleImagenexD1P::Publish() {
    // The inputs take their values from the decoder before the buffer is locked, which keeps the
    // lock short. The && skips the update of any input whose setup failed.
    const bool navigation = InputResult(kInputNavigation) && CDrvInputNavObs::Update(decoder_.Navigation());
    const double offset = 0.0;
    const bool position = InputResult(kInputPosition) && CDrvInputPosObs::Update(decoder_.Position(), &offset, nullptr);
    const bool motion = InputResult(kInputMotion) && CDrvInputVruObs::Update(decoder_.Motion());
    const bool timetag =
        InputResult(kInputTimetag) && CDrvInputTimetag::Update(decoder_.Timetag(), decoder_.GetTimetagDelay());

    CIpcBuffer* output = OutputBuffer();
    // Without a buffer or its lock nothing is written, and the result is 0.
    if (!output || !output->Lock()) return 0;
    Orv::Channels::BufferUnlocker unlock(*output);
    const SYSTEMTIME& passTime = PassSystemTime();
    bool positionWritten = false;
    // Catches exceptions for each step separately, so that a failed ping write, for example, does
    // not stop the position from being written.
    auto write = [&](const char* what, auto&& step) {
        try {
            step();
        } catch (const std::exception& e) {
            Log(kError, (boost::format("%1% The %2% could not be written: %3%") % "CHandleImagenexD1P::HandleData" %
                         what % e.what())
                            .str());
        }
    };
    SYSTEMTIME latest{};
    if (timetag) write("time tag", [&] { CDrvInputTimetag::UpdateIpcBlock(*output, passTime, latest); });
    if (InputResult(kInputMultibeam) && decodedHead_ >= 0) {
        write("ping", [&] {
            // Names just the system of the head decoded in this pass, since DecodePing filled no
            // other entry.
            const std::set<std::string> names{SystemEntry(static_cast<std::size_t>(decodedHead_))->name};
            CDrvInputMultibeamX::UpdateIpcBlock(*output, passTime, &names);
        });
    }
    if (navigation) write("navigation", [&] { CDrvInputNavObs::UpdateIpcBlock(*output, passTime, latest); });
    if (position)
        write("position", [&] { positionWritten = CDrvInputPosObs::UpdateIpcBlock(*output, passTime, latest); });
    if (motion) write("motion", [&] { CDrvInputVruObs::UpdateIpcBlock(*output, passTime, latest); });
    return positionWritten ? 1 : 0;
}

// ---- the ping-header dump ------------------------------------------------------------------

std::vector<std::string> CHandleImagenexD1P::DumpLines(const std::uint8_t* d, std::size_t n) {
    std::vector<std::string> lines;
    // Every read below lies inside the header, so a shorter datagram gives no lines at all.
    if (!d || n < Field::kHeaderSize) return lines;
    // The cast matches the %d formats, so a value above 2147483647 prints as negative: 0xFFFFFFFF
    // shows as -1.
    auto u32 = [&](std::size_t at) { return static_cast<int>(ReadU32(d + at)); };
    auto f32 = [&](std::size_t at) { return static_cast<double>(ReadF32(d + at)); };
    // Takes the separate pieces rather than a parsed time, so a time outside the calendar is still
    // shown with its numbers.
    const TimeTextParts t = ReadTimeTextParts(reinterpret_cast<const char*>(d + Field::kTimeText));
    // The text may fill all 34 bytes without a terminating zero, so strnlen limits the length to
    // the field.
    const std::string version(reinterpret_cast<const char*>(d + Field::kVersionText),
                              strnlen(reinterpret_cast<const char*>(d + Field::kVersionText), Field::kVersionTextSize));
    const std::uint8_t* s = d + Field::kStatusBytes;

    lines.push_back("------------- Ping Header -------------");
    lines.push_back(Line("nSonarType                          %d", d[Field::kSonarType]));
    lines.push_back(Line("nTotalBytes                         %d", u32(Field::kTotalBytes)));
    lines.push_back(Line("nFileVersion                        %d", ReadU16(d + Field::kFileVersion)));
    lines.push_back(Line("nBeamCount                          %d", ReadU16(d + Field::kBeamCount)));
    lines.push_back(Line("DDMMYYYYHHMMSSmmm(h)           %02d-%02d-%4d %2d:%02d:%02d.%03d (%d)", t.day, t.month, t.year,
                         t.hour, t.minute, t.second, t.milliseconds, t.tenths));
    lines.push_back(Line("nByteOffetToDeviceList              %4d, Length %d", u32(Field::kDeviceList),
                         u32(Field::kDeviceList + 4)));
    lines.push_back(Line("nByteOffetToProfileData             %4d, Length %d", u32(Field::kProfile),
                         u32(Field::kProfile + 4)));
    lines.push_back(Line("nByteOffsetToExternalSensors        %4d, Length %d", u32(Field::kExternalSensors),
                         u32(Field::kExternalSensors + 4)));
    lines.push_back(Line("nByteOffsetToInternalSensors        %4d, Length %d", u32(Field::kInternalSensors),
                         u32(Field::kInternalSensors + 4)));
    lines.push_back(Line("nByteOffsetToSoundVelocityProfile   %4d, Length %d", u32(Field::kSoundVelocityProfile),
                         u32(Field::kSoundVelocityProfile + 4)));
    lines.push_back(Line("nByteOffsetToTideMeasurements       %4d, Length %d", u32(Field::kTideMeasurements),
                         u32(Field::kTideMeasurements + 4)));
    lines.push_back(Line("fAbsorption                    %10.3lf", f32(Field::kAbsorption)));
    lines.push_back(Line("fAcousticFrequency             %10.3lf", f32(Field::kFrequency)));
    lines.push_back(Line("fAltitude                      %10.3lf", f32(Field::kAltitude)));
    lines.push_back(Line("fAngleIncrement                %10.3lf", f32(Field::kAngleIncrement)));
    lines.push_back(Line("fOperatingRange                %10.3lf", f32(Field::kOperatingRange)));
    lines.push_back(Line("fProfileTiltAngle              %10.3lf", f32(Field::kTiltAngle)));
    lines.push_back(Line("fRangeOffset                   %10.3lf", f32(Field::kRangeOffset)));
    lines.push_back(Line("fRangeResolution               %10.3lf", f32(Field::kRangeResolution)));
    lines.push_back(Line("fSectorSize                    %10.3lf", f32(Field::kSectorSize)));
    lines.push_back(Line("fSonarPingRepetitionRate       %10.3lf", f32(Field::kRepetitionRate)));
    lines.push_back(Line("fSoundVelo                     %10.3lf", f32(Field::kSoundVelo)));
    lines.push_back(Line("fStartAngle                    %10.3lf", f32(Field::kStartAngle)));
    lines.push_back(Line("nDisplayGain                   %10d", d[Field::kDisplayGain]));
    lines.push_back(Line("nFileVersion                   %10d", ReadU16(d + Field::kFileVersion)));
    lines.push_back(Line("nIntensityDataWidth            %10d", d[Field::kIntensityWidth]));
    lines.push_back(Line("nNumberOfPingAveraged          %10d", d[Field::kPingsAveraged]));
    lines.push_back(Line("nPingNumber                    %10d", ReadI32(d + Field::kPingNumber)));
    lines.push_back(Line("nPulseLength                   %10d", ReadI32(d + Field::kPulseLength)));
    lines.push_back(Line("nSampleCountPerBeam            %10d", ReadI32(d + Field::kSamplesPerBeam)));
    lines.push_back(Line("nStartGain                     %10d", d[Field::kStartGain]));
    // Joined directly instead of through Line, so the sonar's own text is escaped and is not
    // subject to the fixed buffer there.
    lines.push_back("cBeamformingProgramVersion     " + Orv::Logging::EscapeDeviceBytes(version));
    lines.push_back(Line("nTransducerUpDownDisplayMode   %10d", d[Field::kUpDownMode]));
    lines.push_back(Line("cStatusByte1..8:               %d %d %d %d %d %d %d %d\n", s[0], s[1], s[2], s[3], s[4], s[5],
                         s[6], s[7]));
    return lines;
}
