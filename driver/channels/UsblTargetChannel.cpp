/*
 * Collects the relative position of each USBL target in memory and publishes the filled ones as
 * consecutive records of one block. The settings command builds a map from target key to record,
 * Update fills the records a decoder names, and UpdateIpcBlock copies them out while the buffer is
 * held exclusively. Update adds no entries, so a target without a definition is ignored.
 */
#include "driver/channels/UsblTargetChannel.h"

#include "driver/ipc/IpcBuffer.h"
#include "foundation/logging/KLog.h"
#include "foundation/time/OrvTime.h"
#include "foundation/time/OrvTimeConversions.h"
#include "project/definitions/ObsDefList.h"

#include <cstring>
#include <exception>

using namespace Orv::Channels;

namespace {

constexpr std::int32_t kObsTypeUsblDx = 43;
constexpr std::int32_t kObsTypeUsblDy = 44;
constexpr std::int32_t kObsTypeUsblDz = 45;

// An id of -1 marks an axis without a definition, and the zeroed time marks a record that
// publishing must skip.
void InitUsblRecord(UsblObsRecord& r) {
    r = UsblObsRecord{};
    r.dxId = r.dyId = r.dzId = -1;
    r.targetQuality = -1.0f;
}

}  // namespace

CDrvInputUsblTarget::~CDrvInputUsblTarget() { CleanupUsblTargetMap(); }

void CDrvInputUsblTarget::CleanupUsblTargetMap() { entries_.clear(); }

const CDrvInputUsblTarget::TargetEntry* CDrvInputUsblTarget::FindEntry(const std::string& key) const {
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

bool CDrvInputUsblTarget::OnCmdSettings(const CObsDefList& definitions, CIpcBuffer* output) {
    // Positions received so far are lost here; a target is published again only after the next
    // Update fills it.
    CleanupUsblTargetMap();
    for (const sObsDef& d : definitions) {
        if (d.type != kObsTypeUsblDx && d.type != kObsTypeUsblDy && d.type != kObsTypeUsblDz) continue;
        // Definitions with the same key meet in one entry: dX with id 7 and dY with id 8 give dxId
        // 7, dyId 8 and dzId -1. A second definition of the same axis replaces the first.
        auto [it, inserted] = entries_.try_emplace(DefinitionKey(d));
        TargetEntry& e = it->second;
        if (inserted) InitUsblRecord(e.record);
        if (d.type == kObsTypeUsblDx) {
            e.record.dxId = d.id;
            e.dxDef = d;
        } else if (d.type == kObsTypeUsblDy) {
            e.record.dyId = d.id;
            e.dyDef = d;
        } else {
            e.record.dzId = d.id;
            e.dzDef = d;
        }
    }
    // A block of another buffer is not ours any more.
    if (blockNumber_ > 0 && output && bufferName_ != output->GetName()) blockNumber_ = 0;
    if (!entries_.empty() && blockNumber_ == 0 && output) {
        if (!output->Lock()) return false;
        try {
            const std::uint64_t size = sizeof(UsblObsRecord) * entries_.size();
            // AddBlock gives a zero-based index; the stored number is one higher so that 0 can
            // mean no block. Three targets ask for 3 * 96 = 288 bytes.
            blockNumber_ = output->Buffer().AddBlock(kBlockType, size, sizeof(UsblObsRecord)) + 1;
            bufferName_ = output->GetName();
        } catch (const std::exception& e) {
            KLog::Log(KLog::Error, "USBL block could not be added: %s", e.what());
        }
        output->Unlock();
    }
    return blockNumber_ > 0;
}

bool CDrvInputUsblTarget::Update(IUsblTargetDecoder& decoder, const std::string& suffix) {
    const int count = decoder.GetCount();
    if (count <= 0) return false;
    // Read once, so that all targets of one message have their day resolved against the same
    // moment.
    const CORVTime now = GetUtcNow();
    bool changed = false;
    for (int index = 0; index < count; ++index) {
        const auto it = entries_.find(decoder.GetName(index) + suffix);
        if (it == entries_.end() || !decoder.IsValid(index)) continue;
        UsblObsRecord& r = it->second.record;
        const SYSTEMTIME st = decoder.GetTime(index);
        CORVTime t = st.wYear != 0 ? CORVTime(SystemTimeToMjdTime(st)) : CORVTime();
        if (t.IsValid()) t.ResolveDayNear(now);
        r.time = CORVTimeToSystemTime(t);
        r.dx = decoder.GetDeltaX(index);
        r.dy = decoder.GetDeltaY(index);
        r.dz = decoder.GetDeltaZ(index);
        r.targetValue1 = static_cast<float>(decoder.GetTargetValue1(index));
        r.targetValue2 = static_cast<float>(decoder.GetTargetValue2(index));
        r.targetValue3 = static_cast<float>(decoder.GetTargetValue3(index));
        r.targetQuality = static_cast<float>(decoder.GetTargetQuality(index));
        r.dxStdDev = static_cast<float>(decoder.GetDeltaXStdDev(index));
        r.dyStdDev = static_cast<float>(decoder.GetDeltaYStdDev(index));
        r.dzStdDev = static_cast<float>(decoder.GetDeltaZStdDev(index));
        changed = true;
    }
    return changed;
}

bool CDrvInputUsblTarget::UpdateIpcBlock(CIpcBuffer& output, const SYSTEMTIME& blockTime, SYSTEMTIME& latestTime) {
    if (blockNumber_ <= 0 || !IsHeldExclusively(output)) return false;
    // Works on a copy: the caller's time is raised only after the whole block has been written.
    SYSTEMTIME latest = latestTime;
    int n = 0;
    try {
        for (const auto& [key, entry] : entries_) {
            // Unfilled targets leave no gap. If the second of three is unfilled, records 1 and 2
            // hold the first and third in key order, so a target's record number can change
            // between publications and only its ids identify it.
            if (entry.record.time.wYear == 0) continue;
            if (!output.WriteRecord(blockNumber_, n + 1, &entry.record, sizeof entry.record)) return false;
            ++n;
            RaiseLatestTime(latest, entry.record.time);
        }
        // Set after the records, and also when n is 0, so that the count covers just what this
        // call wrote.
        output.Buffer().SetRecordCount(blockNumber_ - 1, n);
        output.SetBlockTime(blockNumber_, blockTime);
    } catch (const std::exception& e) {
        KLog::Log(KLog::Error, "USBL block %d could not be written: %s", blockNumber_, e.what());
        return false;
    }
    latestTime = latest;
    return true;
}
