/*
 * Joins the pitch, roll and heave definitions of a key into one record, fills the records from a
 * decoder and publishes them with their rings. OnCmdInit has to create entries and blocks first;
 * Update then changes records in memory only, and either UpdateIpcBlock or AddToBatch followed by
 * WriteBatch carries them to the output buffer. entries_ owns the records and fixes their order,
 * while byKey_ holds plain pointers into them for the lookup by decoder name.
 */
#include "driver/channels/MotionChannel.h"
#include "driver/channels/RingPublication.h"

#include "driver/channels/NavigationChannel.h"
#include "driver/ipc/IpcBuffer.h"
#include "foundation/logging/KLog.h"
#include "foundation/time/OrvTimeConversions.h"
#include "project/definitions/DefinitionPredicates.h"
#include "project/definitions/ObsDefList.h"

#include <exception>

using namespace Orv::Channels;

CDrvInputVruObs::CDrvInputVruObs() = default;
CDrvInputVruObs::~CDrvInputVruObs() { CleanupVruObsMap(); }

void CDrvInputVruObs::CleanupVruObsMap() {
    // The lookup is emptied before the owner, so byKey_ holds no pointer to a freed entry.
    byKey_.clear();
    entries_.clear();
}

CORVTime CDrvInputVruObs::ReferenceNow() const { return GetUtcNow(); }

CDrvInputVruObs::VruEntry* CDrvInputVruObs::Find(const std::string& key) {
    const auto it = byKey_.find(key);
    return it == byKey_.end() ? nullptr : it->second;
}

const CDrvInputVruObs::VruEntry* CDrvInputVruObs::FindEntry(const std::string& key) const {
    const auto it = byKey_.find(key);
    return it == byKey_.end() ? nullptr : it->second;
}

// Registering again keeps the entries already there, with their values and rings, and refreshes
// only the ids and definitions that the new list contains.
bool CDrvInputVruObs::OnCmdInit(const CObsDefList& definitions, CIpcBuffer* output) {
    for (const sObsDef& d : definitions) {
        if (!IsVruObsType(&d)) continue;
        const std::string key = DefinitionKey(d);
        VruEntry* entry = Find(key);
        if (!entry) {
            auto created = std::make_unique<VruEntry>();
            created->key = key;
            VruObsRecord& r = created->record;
            // An id stays -1 until a definition of its type is registered for the key.
            r.pitchId = r.rollId = r.heaveId = -1;
            r.pitchStdDev = r.rollStdDev = r.heaveStdDev = -1.0F;
            created->ring = std::make_unique<CVRURingBuffer>(&d, kRingCapacity);
            entry = created.get();
            // The plain pointer stays valid when entries_ grows: the vector moves its unique_ptrs,
            // not the entries they own.
            byKey_.emplace(key, entry);
            entries_.push_back(std::move(created));
        }
        switch (d.type) {
        case kPitchType:
            entry->record.pitchId = d.id;
            entry->pitchDefinition = d;
            break;
        case kRollType:
            entry->record.rollId = d.id;
            entry->rollDefinition = d;
            break;
        default:
            entry->record.heaveId = d.id;
            entry->heaveDefinition = d;
            break;
        }
    }

    if (!output || entries_.empty() || !output->Lock()) return false;
    Orv::Channels::BufferUnlocker unlock(*output);
    try {
        const std::uint64_t bytes = sizeof(VruObsRecord) * entries_.size();
        block_.Ensure(*output, kBlockType, bytes, sizeof(VruObsRecord), false);
        for (auto& entry : entries_) {
            entry->ringBlock.Ensure(*output, kRingBlockType, sizeof(VruObsRecord) * kRingCapacity,
                                    sizeof(VruObsRecord), false);
            // The ring's block may be new or resized, so what it holds counts as unknown from here
            // on.
            entry->ringBlockRevision.reset();
        }
    } catch (const std::exception& e) {
        KLog::Log(KLog::Error, "Motion blocks could not be added: %s", e.what());
    }
    // Depends on block 40 alone: a ring block that could not be added is logged but does not turn
    // the answer to false.
    return static_cast<bool>(block_);
}

bool CDrvInputVruObs::Update(IVruObsDecoder& decoder) {
    const int count = decoder.GetCount();
    if (count < 1) return false;
    // Read once before the loop, so all channels of one update are placed near the same reference
    // time.
    const CORVTime now = ReferenceNow();
    bool changed = false;
    for (int index = 0; index < count; ++index) {
        VruEntry* entry = Find(decoder.GetName(index));
        if (!entry || !decoder.IsValid(index)) continue;
        VruObsRecord& r = entry->record;
        // Values, deviations and flags start afresh for each valid channel, so a value the decoder
        // no longer offers does not linger; a deviation of -1 goes with a missing value.
        r.flags = 0;
        r.roll = 0.0;
        r.rollStdDev = -1.0F;
        if (decoder.HasRoll(index)) {
            r.roll = decoder.GetRoll(index);
            r.rollStdDev = static_cast<float>(decoder.GetRollStdDev(index));
            r.flags |= kVruHasRoll;
        }
        r.pitch = 0.0;
        r.pitchStdDev = -1.0F;
        if (decoder.HasPitch(index)) {
            r.pitch = decoder.GetPitch(index);
            r.pitchStdDev = static_cast<float>(decoder.GetPitchStdDev(index));
            r.flags |= kVruHasPitch;
        }
        r.heave = 0.0;
        r.heaveStdDev = -1.0F;
        if (decoder.HasHeave(index)) {
            r.heave = decoder.GetHeave(index);
            r.heaveStdDev = static_cast<float>(decoder.GetHeaveStdDev(index));
            r.flags |= kVruHasHeave;
        }
        // A channel without values keeps its former record time and does not count as a change.
        if (r.flags == 0) continue;
        const SYSTEMTIME t = decoder.GetTime(index);
        r.time = resolveDay_ ? ResolveDecoderTime(t, now) : t;
        changed = true;
    }
    return changed;
}

bool CDrvInputVruObs::UpdateIpcBlock(CIpcBuffer& output, const SYSTEMTIME& blockTime, SYSTEMTIME& latest) {
    return Orv::Channels::PublishRecordsWithRings(output, block_, entries_, blockTime, latest, "Motion");
}

bool CDrvInputVruObs::AddToBatch(CIpcBuffer& output) {
    if (!batch_) batch_ = std::make_unique<Orv::Channels::RingBatch<VruEntry>>();
    return batch_->Add(output, block_, entries_);
}

bool CDrvInputVruObs::WriteBatch(CIpcBuffer& output, const SYSTEMTIME& blockTime, SYSTEMTIME& latest) {
    // Without an earlier AddToBatch there is no batch_, and the result is false.
    return batch_ && batch_->Write(output, block_, entries_, blockTime, latest, "Motion");
}

bool CDrvInputVruObs::BatchOpen() const { return batch_ && batch_->Open(); }
