#pragma once
// The publication step the navigation and motion channels share: each filled
// record is written to the channel's block, then added to its history ring,
// whose ring block follows it. A block that holds the ring as it was before
// the add gets the newest record's slot and the count only; otherwise (first
// publication, blocks made again, the ring cleared) the whole storage. Either
// way a reader under the lock finds the ring's storage. Entries are walked in
// insertion order. The caller holds the output buffer's exclusive lock.

#include "driver/channels/InputChannel.h"
#include "driver/ipc/IpcBuffer.h"
#include "foundation/logging/KLog.h"

#include <exception>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Orv::Channels {

// Entry: { Record record; std::unique_ptr<Ring> ring; ChannelBlock ringBlock;
//          std::optional<std::uint64_t> ringBlockRevision; }
// with Record starting with its SYSTEMTIME `time`. `what` names the channel in
// the log line. On success `latest` is raised to the newest record time.
template <class Entry>
bool PublishRecordsWithRings(CIpcBuffer& output, const ChannelBlock& block,
                             std::vector<std::unique_ptr<Entry>>& entries, const SYSTEMTIME& blockTime,
                             SYSTEMTIME& latest, const char* what) {
    if (!block || !IsHeldExclusively(output)) return false;
    SYSTEMTIME newest = latest;
    const CORVTime stamp = CIpcBuffer::BlockTime(blockTime);  // converted once for all the blocks
    int written = 0;
    bool ok = true;
    try {
        for (auto& entry : entries) {
            auto& r = entry->record;
            if (r.time.wYear == 0) continue;
            // Written before the ring adds it: a motion record still carries
            // the means of the previous publication.
            if (!output.WriteRecord(block.Number(), written + 1, &r, sizeof r)) {
                ok = false;
                break;
            }
            ++written;
            RaiseLatestTime(newest, r.time);
            if (!entry->ring || !entry->ringBlock) continue;
            auto& history = *entry->ring;
            const std::uint64_t before = history.Revision();
            history.Add(r);  // refuses a time not later than its newest
            const int ring = entry->ringBlock.Number();
            if (history.Revision() != entry->ringBlockRevision) {
                const bool oneSlot = entry->ringBlockRevision == before && history.Revision() == before + 1;
                entry->ringBlockRevision.reset();
                const std::size_t size = history.RecordSize();
                const std::size_t offset = oneSlot ? static_cast<std::size_t>(history.NewestSlot()) * size : 0;
                const std::size_t bytes = oneSlot ? size : history.StorageBytes();
                if (!output.WriteBlockDataAt(ring, offset, history.StorageData() + offset, bytes)) {
                    ok = false;
                    break;
                }
                output.Buffer().SetRecordCount(entry->ringBlock.Index(), history.Count());
                entry->ringBlockRevision = history.Revision();
            }
            output.SetBlockTime(ring, stamp);
        }
        output.Buffer().SetRecordCount(block.Index(), written);
        output.SetBlockTime(block.Number(), stamp);
    } catch (const std::exception& e) {
        KLog::Log(KLog::Error, "%s block %d could not be written: %s", what, block.Number(), e.what());
        return false;
    }
    if (!ok) return false;
    latest = newest;
    return true;
}

}  // namespace Orv::Channels
