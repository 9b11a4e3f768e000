/*
 * Moves single values from a decoder into per-key records, and from there into shared blocks.
 * OnCmdInit has to run first: it registers the entries and adds the blocks, and without entries
 * Update finds nothing to fill. Each Update asks BuildChannelMap which decoder indices belong to
 * which entries, then overwrites those records in place, normally with times that went through
 * ResolveDecoderTime. Publication is a separate step on the same entries_ and block_: either
 * UpdateIpcBlock per sample, or AddToBatch after each Update and one WriteBatch at the end.
 */
#include "driver/channels/NavigationChannel.h"
#include "driver/channels/RingPublication.h"

#include "driver/ipc/IpcBuffer.h"
#include "driver/ipc/ObservationTypeFamily.h"
#include "foundation/logging/KLog.h"
#include "foundation/time/OrvTimeConversions.h"
#include "legacy_geodesy_base/datum/DatumTrafo.h"
#include "project/definitions/DefinitionPredicates.h"
#include "project/definitions/ObsDefList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <optional>
#include <utility>

using namespace Orv::Channels;

namespace Orv::Channels {

namespace {

// An unusable time comes back all zero, so its year is 0, the same value that marks a record as
// never filled.
SYSTEMTIME ResolveDecoderTimeUncached(const SYSTEMTIME& decoderTime, const CORVTime& now) {
    CORVTime t(SystemTimeToMjdTime(decoderTime));
    if (!t.IsValid()) return SYSTEMTIME{};
    t.ResolveDayNear(now);
    return CORVTimeToSystemTime(t);
}

// The last answer of this thread, keyed on every byte of both arguments:
// the motion and navigation channels of one sample ask the same question
// within the same millisecond of `now`, and each answer costs two calendar
// conversions.
struct ResolvedTime {
    // False until the first answer is stored, so that the zeroed key below cannot match a zeroed
    // question by chance.
    bool held = false;
    SYSTEMTIME decoderTime{};
    std::int32_t nowDay = 0;
    std::uint64_t nowSeconds = 0;  // the bits, so that every value (a NaN too) is its own key
    SYSTEMTIME resolved{};
};
// One copy per thread, so the lookup needs no lock and threads do not overwrite each other's
// answer.
thread_local ResolvedTime lastResolved;

}  // namespace

// Only the latest question is remembered. For the calls A, A, B, A the second is answered from
// memory, while the last is converted again because B replaced A.
SYSTEMTIME ResolveDecoderTime(const SYSTEMTIME& decoderTime, const CORVTime& now) {
    const double seconds = now.GetSeconds();
    std::uint64_t secondsBits = 0;
    std::memcpy(&secondsBits, &seconds, sizeof secondsBits);
    ResolvedTime& last = lastResolved;
    if (last.held && last.nowDay == now.GetDay() && last.nowSeconds == secondsBits &&
        std::memcmp(&last.decoderTime, &decoderTime, sizeof decoderTime) == 0)
        return last.resolved;
    const SYSTEMTIME resolved = ResolveDecoderTimeUncached(decoderTime, now);
    last = {true, decoderTime, now.GetDay(), secondsBits, resolved};
    return resolved;
}

}  // namespace Orv::Channels

// Constructor and destructor are defined here because the header only forward-declares RingBatch,
// and the unique_ptr to it needs the complete type to destroy it.
CDrvInputNavObs::CDrvInputNavObs() = default;
CDrvInputNavObs::~CDrvInputNavObs() = default;

CORVTime CDrvInputNavObs::ReferenceNow() const { return GetUtcNow(); }

CDrvInputNavObs::NavEntry* CDrvInputNavObs::Find(const std::string& key) {
    const auto it = byKey_.find(key);
    return it == byKey_.end() ? nullptr : it->second;
}

const CDrvInputNavObs::NavEntry* CDrvInputNavObs::FindEntry(const std::string& key) const {
    const auto it = byKey_.find(key);
    return it == byKey_.end() ? nullptr : it->second;
}

bool CDrvInputNavObs::OnCmdInit(const CObsDefList& definitions, CIpcBuffer* output) {
    for (const sObsDef& d : definitions) {
        if (!IsNavObsType(&d)) continue;
        const std::string key = DefinitionKey(d);
        if (Find(key)) continue;  // the first definition of a key holds it
        auto entry = std::make_unique<NavEntry>();
        entry->key = key;
        entry->record.obsId = -1;
        entry->record.stdDev = -1.0F;
        const std::int32_t flag = d.toNodeId == -1 ? 0 : d.toNodeId;
        if (IsRingBufferedObservationType(d.type, flag))
            entry->ring = std::make_unique<CNavRingBuffer>(&d, kRingCapacity);
        entry->record.obsId = d.id;
        entry->definition = d;
        // The plain pointer stays good when entries_ grows: the vector moves its unique_ptrs, not
        // the entries they own.
        byKey_.emplace(key, entry.get());
        // An index remembered as matching no entry may carry this new key, so the remembered names
        // are dropped and looked up again.
        knownNames_.clear();
        entries_.push_back(std::move(entry));
    }

    if (!output || entries_.empty() || !output->Lock()) return false;
    Orv::Channels::BufferUnlocker unlock(*output);
    try {
        const std::uint64_t bytes = sizeof(NavObsRecord) * entries_.size();
        // Block 11 comes before the rings: if a ring block throws, the error is logged and block_
        // alone still decides the result.
        block_.Ensure(*output, kBlockType, bytes, sizeof(NavObsRecord), false);
        for (auto& entry : entries_) {
            if (!entry->ring) continue;
            entry->ringBlock.Ensure(*output, kRingBlockType, sizeof(NavObsRecord) * kRingCapacity,
                                    sizeof(NavObsRecord), false);
            // Marks the ring block's contents as unknown, so that they are not taken for the
            // ring's current state.
            entry->ringBlockRevision.reset();
        }
    } catch (const std::exception& e) {
        KLog::Log(KLog::Error, "Navigation blocks could not be added: %s", e.what());
    }
    return static_cast<bool>(block_);
}

const CDrvInputNavObs::ChannelMap& CDrvInputNavObs::BuildChannelMap(INavObsDecoder& decoder) {
    channels_.clear();
    if (decoder.SupportsKeyLookup()) {
        for (auto& entry : entries_) {
            int index = -1;
            if (decoder.FindIndex(entry->key, index) && decoder.IsValid(index)) channels_.emplace_back(index, entry.get());
        }
        // The sort is stable so that, of two keys answering with the same index, the one
        // registered earlier stays in front and survives the erase. (4, A), (2, B), (4, C) becomes
        // (2, B), (4, A).
        std::stable_sort(channels_.begin(), channels_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        channels_.erase(std::unique(channels_.begin(), channels_.end(),
                                    [](const auto& a, const auto& b) { return a.first == b.first; }),
                        channels_.end());
    } else {
        const int count = decoder.GetCount();
        // The slots only grow here: after decoders with 8 and then 3 channels there are still 8,
        // and the loop uses the first 3.
        if (count > 0 && knownNames_.size() < static_cast<std::size_t>(count))
            knownNames_.resize(static_cast<std::size_t>(count));
        for (int index = 0; index < count; ++index) {
            KnownName& known = knownNames_[static_cast<std::size_t>(index)];
            const char* fixed = decoder.GetFixedName(index);
            // This compares pointers, not text: an unchanged fixed pointer is taken to mean an
            // unchanged name, and no string is built. Without a fixed name the text is fetched on
            // every call.
            if (!fixed || !known.known || fixed != known.fixed) {
                std::string name = fixed ? std::string(fixed) : decoder.GetName(index);
                // A miss is remembered as well, as a null entry, so an unregistered name that
                // stays at its index costs a comparison instead of a lookup.
                if (!known.known || name != known.name) {
                    known.entry = Find(name);
                    known.name = std::move(name);
                    known.known = true;
                }
                known.fixed = fixed;
            }
            if (known.entry && decoder.IsValid(index)) channels_.emplace_back(index, known.entry);
        }
    }
    return channels_;
}

bool CDrvInputNavObs::Update(INavObsDecoder& decoder, const IDatumTrafo* trafo) {
    if (decoder.GetCount() < 1) return false;
    const ChannelMap& channels = BuildChannelMap(decoder);
    if (channels.empty()) return false;
    const CORVTime now = ReferenceNow();
    // The channels of one decoder mostly share a time: resolved once.
    std::optional<std::pair<SYSTEMTIME, SYSTEMTIME>> resolved;
    for (const auto& [index, entry] : channels) {
        NavObsRecord& r = entry->record;
        const SYSTEMTIME t = decoder.GetTime(index);
        if (resolveDay_) {
            if (!resolved || std::memcmp(&resolved->first, &t, sizeof t) != 0)
                resolved.emplace(t, ResolveDecoderTime(t, now));
            r.time = resolved->second;
        } else {
            r.time = t;
        }
        r.value = decoder.GetValue(index);
        r.stdDev = static_cast<float>(decoder.GetStdDev(index));
        // Flag values are held within 0..1: 1.7 is stored as 1.0 and -0.2 as 0.0.
        if (entry->definition.type == kFlagType) r.value = std::clamp(r.value, 0.0, 1.0);
        if (trafo && decoder.HasAngleCorrection(index))
            r.value = decoder.ApplyAngleCorrection(index, trafo->GetGridConvergence(0, false));
    }
    return true;
}

bool CDrvInputNavObs::UpdateIpcBlock(CIpcBuffer& output, const SYSTEMTIME& blockTime, SYSTEMTIME& latest) {
    return Orv::Channels::PublishRecordsWithRings(output, block_, entries_, blockTime, latest, "Navigation");
}

bool CDrvInputNavObs::AddToBatch(CIpcBuffer& output) {
    if (!batch_) batch_ = std::make_unique<Orv::Channels::RingBatch<NavEntry>>();
    return batch_->Add(output, block_, entries_);
}

bool CDrvInputNavObs::WriteBatch(CIpcBuffer& output, const SYSTEMTIME& blockTime, SYSTEMTIME& latest) {
    // False as long as no AddToBatch has run, since the batch object is made there.
    return batch_ && batch_->Write(output, block_, entries_, blockTime, latest, "Navigation");
}

bool CDrvInputNavObs::BatchOpen() const { return batch_ && batch_->Open(); }
