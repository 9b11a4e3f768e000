/*
 * Receives KMALL datagrams over multicast, UDP or TCP and publishes what they hold as
 * observations. Received bytes pass the sender filter, the framer and the assembler to OnDatagram,
 * which skips repeats and has the translator's parser decode the rest; the decoded data comes back
 * through callbacks such as OnMotion, which update one input and write its block to the output
 * buffer under that buffer's lock. The first successful settings command registers the inputs and
 * opens the connection, so nothing is opened before it. After that HandleData drives the
 * connector, and a pass reports new data only for a written position.
 */
#include "devices/kmall/HandleKongsbergKMALL.h"

#include "driver/channels/InputChannel.h"
#include "driver/ipc/IpcBuffer.h"
#include "foundation/time/OrvTimeConversions.h"
#include "foundation/settings/OrvRegistry.h"
#include "foundation/system/Network.h"
#include "io/DataChunk.h"
#include "io/EndpointDefinition.h"
#include "io/Events.h"
#include "platform/Pps.h"
#include "project/common/FixedText.h"
#include "project/definitions/ObsDefList.h"
#include "project/header/HdrList.h"
#include "project/settings/ProjectSettings.h"

#include <boost/format.hpp>

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <set>
#include <utility>

using Orv::Devices::Kmall::KmallConnector;
using Orv::Devices::Kmall::PlanConnections;
using Orv::Devices::Kmall::ProviderRequest;

namespace {

constexpr int kInfo = 1;
constexpr int kError = 4;

// The registry's product and area of the drivers' settings.
constexpr int kDriverSettingsProduct = 2;
constexpr int kDriverSettingsArea = 3;

constexpr std::int32_t kTypeMultibeam = 54;
constexpr std::int32_t kTypeRawData = 63;

struct SlotIdOfType {
    std::int32_t type;
    const char* slotId;
};
// Slot id 1 for each definition type this driver names; a type 11 definition gets "GYRO". A type
// that is not listed keeps both slot ids it came with.
constexpr SlotIdOfType kSlotIds[] = {
    {11, "GYRO"},       {77, "VELO_VERT"},   {99, "ACC_EAST"},    {100, "ACC_NORTH"}, {101, "ACC_VERT"},
    {105, "PITCH_RATE"}, {106, "ROLL_RATE"}, {107, "YAW_RATE"}, {108, "VELO_EAST"}, {109, "VELO_NORTH"},
};

}  // namespace

// Wires the receive chain: the framer hands what it cuts out to the assembler, and the assembler
// hands whole datagrams to OnDatagram. The lambdas hold this object's address, so the object must
// stay where it is for as long as the connector can deliver events.
CHandleKongsbergKMALL::CHandleKongsbergKMALL(DeviceType type, bool useMessageTime, bool active)
    : CDrvORVFreeBase(type, useMessageTime, active),
      assembler_([this](std::shared_ptr<Orv::IO::CDataChunk> datagram) { OnDatagram(std::move(datagram)); },
                 &Logger()),
      translator_(this),
      framer_([this](std::shared_ptr<Orv::IO::CDataChunk> datagram) { assembler_.Add(std::move(datagram)); },
              &Logger()),
      heaveLogger_(kHeaveLoggerName, 1),
      connector_(std::make_unique<KmallConnector>(
          &Logger(),
          [this, real = KmallConnector::FactoryMaker(&GetTimeProvider(), &Logger())](const ProviderRequest& request) {
              // Asked at each request and not once at construction, so a maker set later still
              // takes effect; an empty one falls through to the real factory.
              if (const ProviderMaker& standIn = StandInProviderMaker()) return standIn(request.port);
              return real(request);
          },
          [] { return GetUtcNow(); })) {
    SetRingMode(true);
    // Holds back the ping's update event; OnMultibeam raises it through SignalDeferredUpdate once
    // the buffer is unlocked.
    DeferUpdateEvent(true);
    // Over UDP each received event is one packet, and no datagram spans two.
    framer_.SetPacketMode(type != kDeviceKongsbergKmallTcp);
}

CHandleKongsbergKMALL::~CHandleKongsbergKMALL() {
    // Closed while the framer, assembler and translator that its callbacks lead to still exist.
    connector_->Close();
    // Written back so that the value is always there to be edited; only
    // once the driver's key is known.
    if (receiveBufferSizeRead_) {
        // An exception leaving a destructor would end the process, so a failed write is only
        // logged.
        try {
            CORVRegistry settings(registryKey_.c_str(), kDriverSettingsProduct, kDriverSettingsArea);
            settings.Write(kReceiveBufferSizeValue, receiveBufferSize_);
        } catch (const std::exception& e) {
            Log(kError, (boost::format("%1% \"%2%\" could not be written: %3%") %
                         "CHandleKongsbergKMALL::~CHandleKongsbergKMALL" % kReceiveBufferSizeValue % e.what())
                            .str());
        }
    }
}

void CHandleKongsbergKMALL::Log(int severity, const std::string& text) { Logger().Log(severity, text); }

// Logs a message that may come at the rate of the data. The counter groups calls by kind and
// returns an empty line for a repeat that is not to be logged, so texts that belong together must
// share one kind.
void CHandleKongsbergKMALL::Report(int severity, const std::string& kind, const std::string& text) {
    const std::string line = repeats_.Next(kind, text);
    if (!line.empty()) Log(severity, line);
}

// ---- settings ------------------------------------------------------------------------------

void CHandleKongsbergKMALL::WriteSlotIds(CObsDefList& definitions) {
    for (sObsDef& d : definitions) {
        for (const SlotIdOfType& entry : kSlotIds) {
            if (d.type != entry.type) continue;
            Orv::Project::SetFieldText(d.slotId1, entry.slotId);
            Orv::Project::SetFieldText(d.slotId2, "");
        }
    }
}

// One multibeam definition whose system has SECONDARY_PU set to exactly "1" is enough. The loop
// goes on after a hit so that each such observation gets its own log line. The logger may be null.
bool CHandleKongsbergKMALL::ReadSecondaryPu(const CObsDefList& definitions, const CHdrList& headers,
                                            Orv::Logging::ILogger* logger) {
    bool secondary = false;
    const int count = definitions.CountType(kTypeMultibeam);
    // FindByType counts from 1, so the last definition is number count.
    for (int n = 1; n <= count; ++n) {
        const sObsDef* d = definitions.FindByType(kTypeMultibeam, n);
        if (!d) continue;
        const DriverSettingMap settings = headers.GetDriverSettings(d->systemId);
        const auto it = settings.find("SECONDARY_PU");
        if (it == settings.end() || it->second != "1") continue;
        if (logger)
            logger->Log(kInfo, (boost::format("%1% Enabling secondary PU for observation '%2%'") %
                                "CHandleKongsbergKMALL::ProcessDriverSpecificSettings" %
                                std::string(Orv::Project::FieldText(d->name)))
                                   .str());
        secondary = true;
    }
    return secondary;
}

std::uint32_t CHandleKongsbergKMALL::BoundReceiveBufferSize(std::uint32_t value) {
    return std::clamp(value, kMinReceiveBufferSize, kMaxReceiveBufferSize);
}

void CHandleKongsbergKMALL::ProcessDriverSpecificSettings() {
    // Once on, the secondary unit stays on.
    if (ReadSecondaryPu(ObsDefs(), HdrList(), &Logger())) secondaryPu_ = true;
}

// Needs the first settings command, since the key name comes from the host. When the registry
// throws, receiveBufferSize_ keeps the value it had and the driver goes on with that.
void CHandleKongsbergKMALL::ReadReceiveBufferSize() {
    // The driver's key is known only now that the host sent its name.
    registryKey_ = SettingsKeyName();
    try {
        CORVRegistry settings(registryKey_.c_str(), kDriverSettingsProduct, kDriverSettingsArea);
        std::uint32_t value = kDefaultReceiveBufferSize;
        settings.Read(kReceiveBufferSizeValue, value, kDefaultReceiveBufferSize);
        // A value below the minimum becomes the minimum and one above the maximum becomes the
        // maximum; the comparison below sees the change and logs both numbers.
        receiveBufferSize_ = BoundReceiveBufferSize(value);
        if (receiveBufferSize_ != value)
            Log(kInfo, (boost::format("%1% \"%2%\" %3% out of range, using %4%") %
                        "CHandleKongsbergKMALL::OnCmdSettings" % kReceiveBufferSizeValue % value % receiveBufferSize_)
                           .str());
        // Set last: the destructor writes back only when this is true, so a read that threw cannot
        // lead to overwriting the stored value.
        receiveBufferSizeRead_ = true;
    } catch (const std::exception& e) {
        Log(kError, (boost::format("%1% \"%2%\" could not be read: %3%") % "CHandleKongsbergKMALL::OnCmdSettings" %
                     kReceiveBufferSizeValue % e.what())
                        .str());
    }
}

bool CHandleKongsbergKMALL::OnCmdSettings() {
    if (!CDrvORVFreeBase::OnCmdSettings()) return false;
    // The base class handles each settings command, but the inputs, the heave logger and the
    // sockets are set up only once.
    if (SettingsApplied()) return true;

    // Must precede the registrations below, which are given these same definitions.
    WriteSlotIds(ObsDefs());

    CIpcBuffer* output = OutputBuffer();
    // Each result gates the callback of its kind: with 0, OnNavigation returns at once and the
    // other kinds go on. An input that fails to register therefore does not fail the command.
    InputResult(kInputNavigation) = CDrvInputNavObs::OnCmdInit(ObsDefs(), output) ? 1 : 0;
    InputResult(kInputPosition) = CDrvInputPosObs::OnCmdInit(ObsDefs(), output, nullptr) ? 1 : 0;
    InputResult(kInputMotion) = CDrvInputVruObs::OnCmdInit(ObsDefs(), output) ? 1 : 0;
    InputResult(kInputMultibeam) = CDrvInputMultibeamX::OnCmdInit(ObsDefs(), output, GetMaxBeams()) ? 1 : 0;
    InputResult(kInputTimetag) = CDrvInputTimetag::OnCmdInit(ObsDefs(), output) ? 1 : 0;
    InputResult(kInputRaw) = CDrvInputRaw::OnCmdInit(ObsDefs(), output, kRawRecordSize, false) ? 1 : 0;

    if (InputResult(kInputRaw)) {
        // One id per raw-data definition, in the order of the definitions.
        std::vector<std::string> ids;
        for (const sObsDef& d : ObsDefs())
            if (d.type == kTypeRawData) ids.emplace_back(Orv::Project::FieldText(d.slotId1));
        translator_.SetRawSlotIds(std::move(ids));
    }

    // SetupConnection returns at once while this is false, so it has to be set before the call
    // below.
    ready_ = true;
    heaveLogger_.SetFolder(ProjectSettings().GetFolder(kFolderImport, false));
    heaveLogger_.SetFileStem(SettingsRecord().DriverName());
    heaveLogger_.SetReport([this](const std::string& text) { Log(kError, "CHandleKongsbergKMALL " + text); });

    // This and the buffer size come before SetupConnection, because the connection plan is built
    // from both.
    ProcessDriverSpecificSettings();
    ReadReceiveBufferSize();
    SetupConnection();
    SetSettingsApplied();
    return true;
}

// ---- connections ---------------------------------------------------------------------------

std::array<std::uint8_t, 4> CHandleKongsbergKMALL::UnitAddress() const {
    // The unit's address is kept as four bytes at offsets 8 to 11 of device0, first byte first.
    const DriverSettingsRecord& settings = SettingsRecord();
    return {settings.device0[8], settings.device0[9], settings.device0[10], settings.device0[11]};
}

// Turns the settings into a connection plan and hands it to the connector. It is called by the
// settings command, by a forced pass without a provider and by the retry in HandleData, so it must
// be able to run more than once. A device type other than the three KMALL ones opens nothing.
void CHandleKongsbergKMALL::SetupConnection() {
    if (!ready_) return;
    constexpr const char* kOperation = "CHandleKongsbergKMALL::SetupConnection";
    Log(kInfo, (boost::format("%1% Using receive buffer size %2%") % kOperation % receiveBufferSize_).str());

    const DeviceType type = GetDeviceType();
    if (type != kDeviceKongsbergKmallMcast && type != kDeviceKongsbergKmallUdp && type != kDeviceKongsbergKmallTcp)
        return;
    Log(kInfo, (boost::format("%1% Opening sockets") % kOperation).str());

    std::vector<std::string> adapters;
    // Only the multicast plan is given the local adapters; the other types pass an empty list.
    if (type == kDeviceKongsbergKmallMcast) {
        std::vector<IpAdapterInfo> list;
        GetAdapters(list, false);
        // The address text sits in a fixed-size field, so its length is bounded by the field's
        // size and does not depend on a closing zero.
        for (const IpAdapterInfo& adapter : list)
            adapters.emplace_back(adapter.ipAddressList.ipAddress,
                                  strnlen(adapter.ipAddressList.ipAddress, sizeof adapter.ipAddressList.ipAddress));
    }
    const auto address = UnitAddress();
    const auto plan = PlanConnections(type, address, SettingsRecord().devicePort, secondaryPu_, receiveBufferSize_,
                                      adapters);
    // Only the UDP type configures the filter with the unit's address; the others pass four zero
    // bytes.
    senderFilter_.Configure(type == kDeviceKongsbergKmallUdp ? address : std::array<std::uint8_t, 4>{});

    KmallConnector::Callbacks callbacks;
    callbacks.onData = [this](const Orv::IO::Provider::Event::DataReceived& event,
                              Orv::IO::Provider::IIOProvider&) { OnNewData(event); };
    callbacks.onEstablished = [this](const Orv::IO::Provider::Event::ConnectionEstablished& event,
                                     Orv::IO::Provider::IIOProvider&) {
        OnConnectionChanged(event.GetEndpoint().get(), event.ToString());
    };
    callbacks.onLost = [this](const Orv::IO::Provider::Event::ConnectionLost& event,
                              Orv::IO::Provider::IIOProvider&) {
        OnConnectionChanged(event.GetEndpoint().get(), event.ToString());
    };
    connector_->Setup(plan, callbacks);
}

// A forced pass resets the sockets, or sets them up when there is no provider, and returns true
// without processing events. An ordinary pass handles the waiting events, or tries the setup again
// when there is no provider, the settings were applied and the connector says a retry is due.
bool CHandleKongsbergKMALL::HandleData(bool force) {
    if (force) {
        if (!connector_->HasProvider()) {
            SetupConnection();
        } else {
            Log(kInfo, "CHandleKongsbergKMALL::HandleData Resetting sockets");
            connector_->Reset();
        }
        return true;
    }
    if (connector_->HasProvider()) {
        connector_->ProcessEvents();
        // Runs after the events, so that bytes received in this pass can still complete a waiting
        // datagram before its wait is ended.
        ExpireFramerWaits();
    } else if (SettingsApplied() && connector_->RetryDue())
        SetupConnection();

    // Read and cleared together, so one or more positions written since the last ordinary pass are
    // reported exactly once.
    const bool position = newPosition_;
    newPosition_ = false;
    return position;
}

void CHandleKongsbergKMALL::OnNewData(const Orv::IO::Provider::Event::DataReceived& event) {
    // Checked before framing, so that bytes of a refused sender cannot mix with a datagram being
    // put together.
    if (!senderFilter_.Accept(event.GetSource().get(), &Logger())) return;
    try {
        framer_.OnNewData(event);
    } catch (const std::exception& e) {
        // One datagram's failure; the buffers are consistent again.
        Report(kError, "new data",
               (boost::format("%1% %2%") % "CHandleKongsbergKMALL::OnNewData" % Orv::Logging::EscapeDeviceBytes(e.what()))
                   .str());
    }
}

// Catches here so that a failure while ending waits does not leave HandleData, which still has to
// report a written position.
void CHandleKongsbergKMALL::ExpireFramerWaits() {
    try {
        framer_.ExpireWaits();
    } catch (const std::exception& e) {
        Log(kError, (boost::format("%1% %2%") % "CHandleKongsbergKMALL::HandleData" % e.what()).str());
    }
}

// Serves both established and lost connections, since either one breaks the byte stream. Without
// an endpoint the change is only logged.
void CHandleKongsbergKMALL::OnConnectionChanged(const Orv::IO::Provider::IEndpointDefinition* endpoint,
                                                const std::string& what) {
    Log(kInfo, (boost::format("%1% %2%") % "CHandleKongsbergKMALL::OnConnectionChanged" % what).str());
    // Bytes of the old connection can never be completed.
    if (endpoint) framer_.OnConnectionEvent(*endpoint);
}

namespace {

// A datagram's length and first 32 bytes (its header, with its time) mixed
// into one word, never 0. Equal datagrams have equal words; the bytes decide.
std::uint64_t RecentTag(const std::uint8_t* bytes, std::size_t size) {
    // Zero-filled so that a short datagram gives a defined tag: 20 bytes fill words 0 and 1, half
    // of word 2, and leave word 3 at 0. Copying also avoids reading words at unaligned addresses.
    std::uint64_t words[4] = {};
    std::memcpy(words, bytes, std::min(size, sizeof words));
    // The length seeds the tag, so datagrams that agree in their first 32 bytes but differ in
    // length get different starting values.
    std::uint64_t tag = static_cast<std::uint64_t>(size) * 0x9e3779b97f4a7c15ull;
    for (const std::uint64_t w : words) {
        tag = (tag ^ w) * 0xff51afd7ed558ccdull;
        tag ^= tag >> 32;
    }
    // The lowest bit is always set, so a zero entry in recentTags_ matches no datagram.
    return tag | 1;
}

}  // namespace

// Looks the datagram up in a ring of recent ones and, when it is new, stores it over the oldest.
// The tag is a quick filter and the byte comparison decides, so two different datagrams with one
// tag are both kept. A repeat is not stored again and does not renew the place of its first copy.
// An empty datagram is neither looked up nor stored.
bool CHandleKongsbergKMALL::IsRepeated(const std::shared_ptr<Orv::IO::CDataChunk>& datagram) {
    const auto& bytes = datagram->bytes;
    if (bytes.empty()) return false;
    const std::uint64_t tag = RecentTag(bytes.data(), bytes.size());
    for (std::size_t k = 0; k < kRecentDatagrams; ++k) {
        if (recentTags_[k] != tag) continue;
        const auto& recent = recent_[k];
        // The sizes are compared first, which keeps memcmp inside both buffers.
        if (recent && recent->bytes.size() == bytes.size() &&
            std::memcmp(recent->bytes.data(), bytes.data(), bytes.size()) == 0)
            return true;
    }
    // The ring shares ownership, so the chunk stays alive after parsing until its slot is
    // overwritten. Its bytes must not be changed in the meantime, or a later repeat would go
    // unnoticed.
    recent_[recentNext_] = datagram;
    recentTags_[recentNext_] = tag;
    // With 64 slots, index 63 is followed by 0, and recentNext_ points at the oldest entry once
    // the ring is full.
    recentNext_ = (recentNext_ + 1) % kRecentDatagrams;
    // The datagram let go of next time came 64 datagrams ago: its counts
    // are long out of cache, and its release waited on them. Asked for now,
    // they are near by then. A chunk's shared-pointer block lies beside it
    // (in the receive pool's slot, or make_shared's block).
    if (const auto& next = recent_[recentNext_]) {
        // The addresses are computed as integers because some lie outside the chunk object. A
        // prefetch is only a hint and does not fault; its argument 1 asks for the line for
        // writing, as a release changes the counts.
        const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(next.get());
        for (const std::uintptr_t line : {at - 16, at + 64, at + 128})
            __builtin_prefetch(reinterpret_cast<const void*>(line), 1);
    }
    return false;
}

// The end of the receive chain: each whole datagram is checked for repetition and then parsed, and
// its observations are published while Parse runs. An exception from parsing ends here, so one bad
// datagram does not stop those behind it.
void CHandleKongsbergKMALL::OnDatagram(std::shared_ptr<Orv::IO::CDataChunk> datagram) {
    if (!datagram) return;
    if (IsRepeated(datagram)) {
        const auto& bytes = datagram->bytes;
        // The type is the four characters at bytes 4 to 7, behind the length field. A datagram of
        // fewer than 8 bytes is logged with an empty type.
        const std::string type = bytes.size() >= 8 ? std::string(reinterpret_cast<const char*>(bytes.data()) + 4, 4)
                                                   : std::string();
        Report(kInfo, "repeat",
               (boost::format("%1% Datagram '%2%' of %3% bytes repeats a recent one. Skipping it") %
                "CHandleKongsbergKMALL::OnDatagram" % Orv::Logging::EscapeDeviceBytes(type) % bytes.size())
                   .str());
        return;
    }
    // Decided anew for each datagram, because the PPS time can become valid or invalid while the
    // driver runs. Both conditions must hold.
    const bool useMessageTime = UsesMessageTime() && Orv::Platform::IsPpsValid();
    // The datagram and the time choice are set before Parse, because the translator needs them for
    // the data decoded during it.
    translator_.SetCurrentDatagram(datagram);
    translator_.SetUseMessageTime(useMessageTime);
    try {
        translator_.GetParser().Parse(datagram);
    } catch (const std::exception& e) {
        // Counted by the parser's reason, its numbers left out of the kind.
        std::string kind;
        // Dropping the digits lets "size 120 not 96" and "size 88 not 96" count as one kind, "size
        // not ". The 48-character limit keeps a long reason from making a long key.
        for (const char* c = e.what(); *c && kind.size() < 48; ++c)
            if (*c < '0' || *c > '9') kind += *c;
        Report(kError, "dropped " + kind,
               (boost::format("%1% Datagram dropped: %2%") % "CHandleKongsbergKMALL::OnDatagram" %
                Orv::Logging::EscapeDeviceBytes(e.what()))
                   .str());
    }
}

// ---- publishing ----------------------------------------------------------------------------

void CHandleKongsbergKMALL::OnSamplesBegin() {
    // Opens a bracket that holds the buffer's lock across all samples of a datagram. A second
    // begin does nothing, and without motion or navigation there is nothing to batch. If the lock
    // is refused, samplesLocked_ stays false and each sample is locked and written by itself.
    if (samplesLocked_ || (!InputResult(kInputMotion) && !InputResult(kInputNavigation))) return;
    CIpcBuffer* output = OutputBuffer();
    samplesLocked_ = output && output->Lock();
}

void CHandleKongsbergKMALL::OnSamplesEnd() {
    // Without the bracket's lock no sample was batched, so there is neither a batch to write nor a
    // lock to release.
    if (!samplesLocked_) return;
    // The samples' records were added to their rings one by one; their
    // blocks are written once, as the last sample left them.
    if (CDrvInputVruObs::BatchOpen())
        Publish("motion", [&](CIpcBuffer& output) {
            SYSTEMTIME latest{};
            return CDrvInputVruObs::WriteBatch(output, PassSystemTime(), latest);
        });
    // Motion and navigation are tested separately, as a datagram's samples may have opened a batch
    // for only one of them.
    if (CDrvInputNavObs::BatchOpen())
        Publish("navigation", [&](CIpcBuffer& output) {
            SYSTEMTIME latest{};
            return CDrvInputNavObs::WriteBatch(output, PassSystemTime(), latest);
        });
    // Cleared only after both batches are written: while it is true, Publish works under the
    // bracket's lock and does not take it a second time.
    samplesLocked_ = false;
    if (CIpcBuffer* output = OutputBuffer()) output->Unlock();
}

// Runs one block write under the output buffer's lock. Inside a bracket it borrows the lock
// already held, otherwise it takes its own and frees it on return, also when the write throws. The
// result is false without a buffer, on a refused lock, on an exception, or when the write itself
// returns false.
bool CHandleKongsbergKMALL::Publish(const char* what, const std::function<bool(CIpcBuffer&)>& write) {
    CIpcBuffer* output = OutputBuffer();
    if (!output) return false;
    std::optional<Orv::Channels::BufferUnlocker> unlock;
    if (!samplesLocked_) {
        if (!output->Lock()) return false;
        // Created only after Lock succeeded, so a refused lock is never released.
        unlock.emplace(*output);
    }
    try {
        return write(*output);
    } catch (const std::exception& e) {
        Log(kError, (boost::format("%1% The %2% could not be written: %3%") % "CHandleKongsbergKMALL::Publish" % what %
                     e.what())
                        .str());
        return false;
    }
}

void CHandleKongsbergKMALL::OnMultibeam(IMultibeamDecoderExtended& decoder) {
    if (!InputResult(kInputMultibeam)) return;
    // The update returns the names it changed, and only those are passed on to the block write; an
    // empty set leaves the buffer untouched.
    const std::set<std::string> names = CDrvInputMultibeamX::Update(decoder);
    if (names.empty()) return;
    Publish("ping", [&](CIpcBuffer& output) {
        return CDrvInputMultibeamX::UpdateIpcBlock(output, PassSystemTime(), &names);
    });
    // Publish has released the lock (a ping never comes inside an #SKM's
    // bracket): the host woken now finds the buffer free.
    CDrvInputMultibeamX::SignalDeferredUpdate();
}

// Inside a bracket a sample only joins the batch, and OnSamplesEnd writes the block. For a
// datagram of 100 accepted samples that means one lock, 100 additions and one block write, where
// single samples would need 100 locks and 100 block writes.
void CHandleKongsbergKMALL::OnMotion(IVruObsDecoder& decoder) {
    if (!InputResult(kInputMotion)) return;
    if (!CDrvInputVruObs::Update(decoder)) return;
    Publish("motion", [&](CIpcBuffer& output) {
        if (samplesLocked_) return CDrvInputVruObs::AddToBatch(output);
        SYSTEMTIME latest{};
        return CDrvInputVruObs::UpdateIpcBlock(output, PassSystemTime(), latest);
    });
}

// Positions have no batch: inside a bracket the block is still written at once, under the lock
// already held.
void CHandleKongsbergKMALL::OnPosition(IPosObsDecoder& decoder) {
    if (!InputResult(kInputPosition)) return;
    const double offset = 0.0;
    if (!CDrvInputPosObs::Update(decoder, &offset, nullptr)) return;
    const bool written = Publish("position", [&](CIpcBuffer& output) {
        SYSTEMTIME latest{};
        return CDrvInputPosObs::UpdateIpcBlock(output, PassSystemTime(), latest);
    });
    // Only a written position makes the pass report new data.
    if (written) newPosition_ = true;
}

// Writes only the records whose keys the update returned, and does not lock the buffer when there
// are none.
void CHandleKongsbergKMALL::OnRawData(IRawDataDecoder& decoder) {
    if (!InputResult(kInputRaw)) return;
    const std::set<CDrvInputRaw::Key> keys = CDrvInputRaw::Update(decoder);
    if (keys.empty()) return;
    Publish("raw data", [&](CIpcBuffer& output) { return CDrvInputRaw::UpdateIpcBlock(output, PassSystemTime(), keys); });
}

// Works as OnMotion does, with a batch of its own that OnSamplesEnd writes after the motion batch.
void CHandleKongsbergKMALL::OnNavigation(INavObsDecoder& decoder) {
    if (!InputResult(kInputNavigation)) return;
    if (!CDrvInputNavObs::Update(decoder)) return;
    Publish("navigation", [&](CIpcBuffer& output) {
        if (samplesLocked_) return CDrvInputNavObs::AddToBatch(output);
        SYSTEMTIME latest{};
        return CDrvInputNavObs::UpdateIpcBlock(output, PassSystemTime(), latest);
    });
}

// Written at once like a position, but it does not make the pass report new data.
void CHandleKongsbergKMALL::OnTimetag(ITimetagDecoder& decoder) {
    if (!InputResult(kInputTimetag)) return;
    if (!CDrvInputTimetag::Update(decoder, 0.0)) return;
    Publish("time tag", [&](CIpcBuffer& output) {
        SYSTEMTIME latest{};
        return CDrvInputTimetag::UpdateIpcBlock(output, PassSystemTime(), latest);
    });
}

// Collects a datagram's valid samples twice, as decoded records and as their raw bytes, and hands
// both to the heave logger. It uses no input registration and no buffer lock, so it works whatever
// inputs were registered.
void CHandleKongsbergKMALL::OnDelayedHeave(IDelayedHeaveDecoder& decoder) {
    // One datagram's samples in one batch: one attempt to open the files and
    // one write to each, not two per sample.
    heaveRecords_.clear();
    // Both members are reused from datagram to datagram, so they must be emptied here, or earlier
    // samples would be written again.
    scratch_.clear();
    for (int i = 0; i < decoder.GetCount(); ++i) {
        if (!decoder.IsValid(i)) continue;
        sDelayedHeaveRecord record;
        // A value the sample lacks is not assigned, so that field keeps the default of a new
        // record.
        if (decoder.HasHeave(i)) record.trueHeave = decoder.GetHeave(i);
        if (decoder.HasValue1(i)) record.trueHeaveRms = decoder.GetValue1(i);
        if (decoder.HasValue2(i)) record.realHeave = decoder.GetValue2(i);
        if (decoder.HasValue3(i)) record.realHeaveRms = decoder.GetValue3(i);
        record.time = decoder.GetTime(i);
        heaveRecords_.push_back(record);
        std::size_t length = 0;
        const std::uint8_t* raw = decoder.GetRawSample(i, length);
        // A sample without raw bytes still has its record, so the two collections need not cover
        // the same samples.
        if (raw) scratch_.insert(scratch_.end(), raw, raw + length);
    }
    heaveLogger_.WriteBatch(heaveRecords_, scratch_);
}
