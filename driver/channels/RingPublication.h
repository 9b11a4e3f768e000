#pragma once
// The publication step the navigation and motion channels share: each filled
// record is written to the channel's block, then added to its history ring,
// whose whole contents replace the ring's block. Entries are walked in
// insertion order. The caller holds the output buffer's exclusive lock.

#include "driver/channels/InputChannel.h"
#include "driver/ipc/IpcBuffer.h"
#include "driver/logging/KLog.h"

#include <exception>
#include <memory>
#include <vector>

namespace Orv::Channels {

// Entry: { Record record; std::unique_ptr<Ring> ring; ChannelBlock ringBlock; }
// with Record starting with its SYSTEMTIME `time`. `what` names the channel in
// the log line. On success `latest` is raised to the newest record time.
template <class Entry>
bool PublishRecordsWithRings(CIpcBuffer& output, const ChannelBlock& block,
                             std::vector<std::unique_ptr<Entry>>& entries, const SYSTEMTIME& blockTime,
                             SYSTEMTIME& latest, const char* what) {
    if (!block || !IsHeldExclusively(output)) return false;
    SYSTEMTIME newest = latest;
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
            entry->ring->Add(r);  // refuses a time not later than its newest
            const int ring = entry->ringBlock.Number();
            if (output.WriteBlockData(ring, entry->ring->StorageData(), entry->ring->StorageBytes()) !=
                entry->ring->StorageBytes()) {
                ok = false;
                break;
            }
            output.SetBlockTime(ring, blockTime);
            output.Buffer().SetRecordCount(entry->ringBlock.Index(), entry->ring->Count());
        }
        output.Buffer().SetRecordCount(block.Index(), written);
        output.SetBlockTime(block.Number(), blockTime);
    } catch (const std::exception& e) {
        KLog::Log(KLog::Error, "%s block %d could not be written: %s", what, block.Number(), e.what());
        return false;
    }
    if (!ok) return false;
    latest = newest;
    return true;
}

}  // namespace Orv::Channels
