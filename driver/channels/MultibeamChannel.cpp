/*
 * Collects multibeam pings from a decoder into one pending entry per slot id 1 and writes them to
 * a shared-memory block per entry, then signals an event. OnCmdInit creates the entries, the event
 * and the blocks and sets the beam limit that Update and WritePing both apply. Update replaces
 * header and beams in memory and returns the names it filled; UpdateIpcBlock can take that set to
 * publish just those pings. The event is set at once or, when deferred, by a later
 * SignalDeferredUpdate.
 */
#include "driver/channels/MultibeamChannel.h"

#include "driver/ipc/IpcBuffer.h"
#include "driver/ipc/IpcBufferErrors.h"
#include "driver/ipc/IpcEvent.h"
#include "foundation/logging/KLog.h"
#include "project/definitions/ObsDef.h"
#include "project/definitions/ObsDefList.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <thread>

using namespace Orv::Channels;

namespace {

constexpr std::int32_t kObsTypeFlsData = 114;
constexpr const char* kUpdateEventFormat = "EVT_MBE_UPDATE_";

// Sized for the largest ping, so the record size stays the same whatever number of beams a ping
// has.
std::uint64_t PingRecordSize(int maxBeams) {
    return sizeof(MultibeamPingHeader) + sizeof(MultibeamBeam) * static_cast<std::uint64_t>(maxBeams);
}

}  // namespace

CDrvInputMultibeamX::CDrvInputMultibeamX() = default;
CDrvInputMultibeamX::~CDrvInputMultibeamX() = default;

std::string CDrvInputMultibeamX::UpdateEventName() const { return updateEvent_ ? updateEvent_->GetName() : std::string(); }

const CDrvInputMultibeamX::PingEntry* CDrvInputMultibeamX::FindEntry(const std::string& name) const {
    const auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : &it->second;
}

// Systems are numbered in the order of their first registration; an index past the end gives null.
CDrvInputMultibeamX::PingEntry* CDrvInputMultibeamX::SystemEntry(std::size_t k) {
    if (k >= order_.size()) return nullptr;
    const auto it = entries_.find(order_[k]);
    return it == entries_.end() ? nullptr : &it->second;
}

bool CDrvInputMultibeamX::OnCmdInit(const CObsDefList& definitions, CIpcBuffer* output, int maxBeams) {
    for (const sObsDef& d : definitions) {
        // The event is made once and takes its name from the first definition of either type;
        // later definitions do not rename it. A definition of type 114 can supply the event but
        // gets no entry.
        if (!updateEvent_ && (d.type == kObsTypeMultibeam || d.type == kObsTypeFlsData))
            updateEvent_ = std::make_unique<CIpcEvent>(kUpdateEventFormat + DefinitionSystemName(d));
        if (d.type != kObsTypeMultibeam) continue;
        const std::string name = SlotId1(d);
        // Definitions with the same slot id 1 share an entry: the first one sets the header's id
        // and sound velocity, the last one the system id.
        auto [it, inserted] = entries_.try_emplace(name);
        PingEntry& entry = it->second;
        if (inserted) {
            order_.push_back(name);
            entry.header.version = 1;
            entry.header.obsId = d.id;
            entry.header.soundVelocity = d.velocity;
        }
        entry.systemId = d.systemId;
        entry.name = name;
    }

    // The beam count travels as 16 bits in the host's reading of the block.
    maxBeams_ = std::clamp(maxBeams, 0, static_cast<int>(std::numeric_limits<std::uint16_t>::max()));
    // The entries and the beam limit are already set here, so they stay in force even when no
    // block can be made.
    if (!output || entries_.empty() || !output->Lock()) return false;
    Orv::Channels::BufferUnlocker unlock(*output);
    const std::uint64_t recordSize = PingRecordSize(maxBeams_);
    bool hasBlock = false;
    for (auto& [name, entry] : entries_) {
        // Discards the beams of a pending ping; the next Update sizes the vector to the count it
        // receives.
        entry.beams.assign(static_cast<std::size_t>(maxBeams_), MultibeamBeam{});
        // Caught per entry, so one block that fails does not keep the others from being added.
        try {
            // A ring block has room for kRingCapacity pings; otherwise the block holds one, which
            // each publication overwrites.
            const std::uint64_t byteSize = ringMode_ ? recordSize * kRingCapacity : recordSize;
            entry.block.Ensure(*output, kBlockType, byteSize, recordSize, ringMode_);
            hasBlock = true;
        } catch (const std::exception& e) {
            KLog::Log(KLog::Error, "Multibeam block for \"%s\" could not be added: %s", name.c_str(), e.what());
        }
    }
    return hasBlock;
}

std::set<std::string> CDrvInputMultibeamX::Update(IMultibeamDecoder& decoder) {
    std::set<std::string> filled;
    // Null when the decoder implements only the base interface; v42 and v43 then keep their
    // default values.
    auto* extended = dynamic_cast<IMultibeamDecoderExtended*>(&decoder);
    const int count = decoder.GetCount();
    for (int channel = 0; channel < count; ++channel) {
        if (!decoder.IsValid(channel)) continue;
        const std::string name = decoder.GetName(channel);
        const auto it = entries_.find(name);
        // Names that were not registered are skipped and do not appear in the returned set.
        if (it == entries_.end()) continue;
        filled.insert(name);
        PingEntry& entry = it->second;
        MultibeamPingHeader& h = entry.header;
        h.soundVelocity = decoder.GetSoundVelocity(channel);
        h.time = decoder.GetTime(channel);
        h.valueShort1 = decoder.GetPingValueShort1(channel);
        h.pingNumber = decoder.GetPingNumber(channel);
        h.valueInt1 = decoder.GetPingValueInt1(channel);
        h.pingFlags = decoder.GetPingFlags(channel);
        h.beamDataKind = decoder.GetBeamDataKind(channel);
        h.valueFloat2 = static_cast<float>(decoder.GetPingValueFloat2(channel));
        h.valueFloat1 = static_cast<float>(decoder.GetPingValueFloat1(channel));
        // Limit the decoder's count before anything is sized by it.
        const int beams = std::clamp(decoder.GetBeamCount(channel), 0, maxBeams_);
        // With a limit of 256, an offered count of 300 is stored as 256 and one of -1 as 0.
        h.beamCount = beams;
        h.optionalValues[0] = static_cast<float>(decoder.GetOptionalValue1(channel));
        h.optionalValues[1] = static_cast<float>(decoder.GetOptionalValue2(channel));
        h.optionalValues[2] = static_cast<float>(decoder.GetOptionalValue3(channel));
        h.optionalValues[3] = static_cast<float>(decoder.GetOptionalValue4(channel));
        const bool present[4] = {decoder.HasOptionalValue1(), decoder.HasOptionalValue2(),
                                 decoder.HasOptionalValue3(), decoder.HasOptionalValue4()};
        // Bit k stands for optional value k + 1: with only values 1 and 3 present the low four
        // bits are 0101, or 5. Bits of absent values are cleared, since the header is reused from
        // ping to ping, and higher bits are left alone.
        for (int k = 0; k < 4; ++k) {
            const auto bit = static_cast<std::uint16_t>(1u << k);
            h.optionalPresence = static_cast<std::uint16_t>(present[k] ? h.optionalPresence | bit
                                                                       : h.optionalPresence & ~bit);
        }

        switch (h.beamDataKind) {
        case kBeamKindBeams0:
        case kBeamKindBeams2:
        case kBeamKindBeams3:
            // A batch writes every entry itself: no zeroing pass first.
            entry.beams.resize(static_cast<std::size_t>(beams));
            if (extended && extended->GetBeamsEx(channel, entry.beams.data(), beams)) break;
            // Reached when there is no batch or it returned false. The resized vector may still
            // hold beams of the previous ping or a partly written batch, so it is cleared before
            // the beams are fetched singly.
            std::fill(entry.beams.begin(), entry.beams.end(), MultibeamBeam{});
            for (int b = 0; b < beams; ++b) {
                MultibeamBeam& e = entry.beams[static_cast<std::size_t>(b)];
                if (extended)
                    extended->GetBeamEx(channel, b, e.v44, e.v0, e.v8, e.v16, e.v24, e.v32, e.v40, e.v43, e.v42);
                else
                    decoder.GetBeam(channel, b, e.v44, e.v0, e.v8, e.v16, e.v24, e.v32, e.v40);
            }
            break;
        case kBeamKindAlternative:
            entry.beams.assign(static_cast<std::size_t>(beams), MultibeamBeam{});
            for (int b = 0; b < beams; ++b) {
                MultibeamBeam& e = entry.beams[static_cast<std::size_t>(b)];
                if (extended)
                    extended->GetBeamAltEx(channel, b, e.v44, e.v0, e.v8, e.v16, e.v24, e.v32, e.v40, e.v43, e.v42);
                else
                    decoder.GetBeamAlt(channel, b, e.v44, e.v0, e.v8, e.v16, e.v24, e.v32, e.v40);
            }
            break;
        case kBeamKindSectors:
            entry.beams.assign(static_cast<std::size_t>(beams), MultibeamBeam{});
            for (int b = 0; b < beams; ++b) {
                MultibeamBeam& e = entry.beams[static_cast<std::size_t>(b)];
                // Sectors supply five of the values; the rest keep the defaults assigned above.
                decoder.GetSectorValues(channel, b, e.v44, e.v0, e.v8, e.v32, e.v40);
            }
            break;
        default:
            // An unknown kind keeps its beam count but carries default beams, so the ping can
            // still be published.
            entry.beams.assign(static_cast<std::size_t>(beams), MultibeamBeam{});
            break;
        }
    }
    return filled;
}

bool CDrvInputMultibeamX::UpdateIpcBlock(CIpcBuffer& output, const SYSTEMTIME& blockTime,
                                         const std::set<std::string>* names) {
    // WritePing does not check the lock itself and relies on this test.
    if (!IsHeldExclusively(output)) return false;
    bool written = false;
    for (auto& [name, entry] : entries_) {
        // A null set publishes every entry, an empty one publishes none.
        if (names && names->count(name) == 0) continue;
        if (WritePing(output, entry, blockTime)) written = true;
    }
    // One signal covers the whole call, however many pings were written. When deferred, several
    // calls merge into a single event.
    if (written) {
        if (deferUpdateEvent_) updatePending_ = true;
        else SignalUpdate();
    }
    return written;
}

void CDrvInputMultibeamX::SignalUpdate() {
    if (updateEvent_) updateEvent_->Set();
    // Gives up the rest of the time slice, so that a thread woken by the event may run soon; the
    // deferred path does not do this.
    std::this_thread::yield();
}

void CDrvInputMultibeamX::SignalDeferredUpdate() {
    if (!updatePending_) return;
    // Cleared before the event is set, so a second call without a new publication signals nothing.
    updatePending_ = false;
    if (updateEvent_) updateEvent_->Set();
}

bool CDrvInputMultibeamX::WritePing(CIpcBuffer& output, PingEntry& entry, const SYSTEMTIME& blockTime) {
    MultibeamPingHeader& h = entry.header;
    // OnCmdInit keeps maxBeams_ within 0 to 65535, so the cast loses nothing. The limit is applied
    // again because a registration after the last Update may have lowered it.
    const int maximum = static_cast<std::uint16_t>(maxBeams_);
    if (maximum < h.beamCount) h.beamCount = maximum;
    if (h.beamCount < 0) h.beamCount = 0;
    if (entry.beams.size() > static_cast<std::size_t>(h.beamCount)) entry.beams.resize(static_cast<std::size_t>(h.beamCount));
    const std::size_t beams = std::min(entry.beams.size(), static_cast<std::size_t>(h.beamCount));
    // A ping without beams is not written and by itself raises no event.
    if (beams == 0 || !entry.block) return false;

    const int number = entry.block.Number();
    const std::size_t beamBytes = beams * sizeof(MultibeamBeam);
    try {
        if (ringMode_) {
            // Header and beams go in together as one ring record.
            output.Buffer().AddRingRecord(entry.block.Index(), &h, sizeof h, entry.beams.data(), beamBytes);
        } else {
            // The beams follow the header directly, and the record count is set only after both
            // writes have succeeded.
            if (!output.WriteBlockDataAt(number, 0, &h, sizeof h) ||
                !output.WriteBlockDataAt(number, sizeof h, entry.beams.data(), beamBytes))
                return false;
            output.Buffer().SetRecordCount(entry.block.Index(), 1);
        }
        // Stamped last, so a write that failed leaves the block time as it was.
        output.SetBlockTime(number, blockTime);
    } catch (const Orv::IpcBuffer::AddError& e) {
        KLog::LogAlways(KLog::Error,
                        "Failed to write MBE update for system %d with ping number %d to IPC because of the "
                        "following error: %s",
                        h.obsId, h.pingNumber, e.what());
        // Either kind of error ends this ping only; UpdateIpcBlock goes on with the next entry.
        return false;
    } catch (const std::exception& e) {
        KLog::Log(KLog::Error, "Multibeam block %d could not be written: %s", number, e.what());
        return false;
    }
    return true;
}
