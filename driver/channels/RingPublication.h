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

// The publication of a run of decoders under one lock (the samples of one
// datagram): Add after each Update adds the filled records to their rings as
// PublishRecordsWithRings would and keeps each record as the channel's block
// would get it; Write then writes the blocks once, leaving them as the run's
// last PublishRecordsWithRings would have: the same records, rings, record
// counts and block times. The ring blocks get the slots the run changed (all
// of the storage when a ring was cleared or went round in the run). The
// caller holds the output buffer's exclusive lock from the first Add to Write.
template <class Entry>
class RingBatch {
public:
    bool Open() const { return open_; }

    // False, touching nothing, without the block or the lock.
    bool Add(CIpcBuffer& output, const ChannelBlock& block, std::vector<std::unique_ptr<Entry>>& entries) {
        if (!block || !IsHeldExclusively(output)) return false;
        if (!open_) {
            staged_.assign(entries.size(), Staged{});
            newest_ = SYSTEMTIME{};
            open_ = true;
        }
        if (staged_.size() != entries.size()) staged_.resize(entries.size(), Staged{});
        for (std::size_t k = 0; k < entries.size(); ++k) {
            Entry& entry = *entries[k];
            Staged& staged = staged_[k];
            auto& r = entry.record;
            staged.inBlock = r.time.wYear != 0;
            if (!staged.inBlock) continue;
            // Kept before the ring adds it, as the block would get it.
            staged.record = r;
            RaiseLatestTime(newest_, r.time);
            if (!entry.ring || !entry.ringBlock) continue;
            auto& history = *entry.ring;
            const std::uint64_t before = history.Revision();
            if (!staged.ringTouched) {
                staged.ringTouched = true;
                staged.firstRevision = before;
                staged.slotsOnly = true;
            }
            history.Add(r);
            if (history.Revision() != before && history.Revision() != before + 1) staged.slotsOnly = false;
        }
        return true;
    }

    // Closes the run; false as PublishRecordsWithRings is (nothing closed
    // when no run is open).
    bool Write(CIpcBuffer& output, const ChannelBlock& block, std::vector<std::unique_ptr<Entry>>& entries,
               const SYSTEMTIME& blockTime, SYSTEMTIME& latest, const char* what) {
        if (!open_) return false;
        open_ = false;
        if (!block || !IsHeldExclusively(output) || staged_.size() != entries.size()) return false;
        const CORVTime stamp = CIpcBuffer::BlockTime(blockTime);
        int written = 0;
        try {
            for (const Staged& staged : staged_) {
                if (!staged.inBlock) continue;
                if (!output.WriteRecord(block.Number(), written + 1, &staged.record, sizeof staged.record))
                    return false;
                ++written;
            }
            for (std::size_t k = 0; k < entries.size(); ++k) {
                Entry& entry = *entries[k];
                const Staged& staged = staged_[k];
                if (!staged.ringTouched || !entry.ring || !entry.ringBlock) continue;
                if (!WriteRing(output, entry, staged)) return false;
                output.SetBlockTime(entry.ringBlock.Number(), stamp);
            }
            output.Buffer().SetRecordCount(block.Index(), written);
            output.SetBlockTime(block.Number(), stamp);
        } catch (const std::exception& e) {
            KLog::Log(KLog::Error, "%s block %d could not be written: %s", what, block.Number(), e.what());
            return false;
        }
        RaiseLatestTime(latest, newest_);
        return true;
    }

private:
    using Record = decltype(Entry::record);
    struct Staged {
        Record record{};
        bool inBlock = false;      // its time is set: the block gets it
        bool ringTouched = false;  // added to its ring in this run
        bool slotsOnly = false;    // every add stored one record into the ring as it was
        std::uint64_t firstRevision = 0;
    };

    // The slots changed since the block held the ring, or all of its storage.
    static bool WriteRing(CIpcBuffer& output, Entry& entry, const Staged& staged) {
        auto& history = *entry.ring;
        if (history.Revision() == entry.ringBlockRevision) return true;
        const std::uint64_t added = history.Revision() - staged.firstRevision;
        const bool slots = staged.slotsOnly && entry.ringBlockRevision == staged.firstRevision &&
                           added < static_cast<std::uint64_t>(history.Capacity()) && history.NewestSlot() >= 0;
        entry.ringBlockRevision.reset();
        const int ring = entry.ringBlock.Number();
        const std::size_t size = history.RecordSize();
        if (slots) {
            // The `added` slots up to the newest, round the end of the storage.
            const auto capacity = static_cast<std::size_t>(history.Capacity());
            const auto newest = static_cast<std::size_t>(history.NewestSlot());
            const auto count = static_cast<std::size_t>(added);
            const std::size_t first = (newest + capacity + 1 - count) % capacity;
            const std::size_t tail = first + count <= capacity ? count : capacity - first;
            if (tail != 0 && !output.WriteBlockDataAt(ring, first * size, history.StorageData() + first * size,
                                                      tail * size))
                return false;
            if (count > tail && !output.WriteBlockDataAt(ring, 0, history.StorageData(), (count - tail) * size))
                return false;
        } else if (!output.WriteBlockDataAt(ring, 0, history.StorageData(), history.StorageBytes())) {
            return false;
        }
        output.Buffer().SetRecordCount(entry.ringBlock.Index(), history.Count());
        entry.ringBlockRevision = history.Revision();
        return true;
    }

    std::vector<Staged> staged_;
    SYSTEMTIME newest_{};
    bool open_ = false;
};

}  // namespace Orv::Channels
