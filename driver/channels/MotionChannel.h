#pragma once
// CDrvInputVruObs: publishes pitch, roll and heave offered through
// IVruObsDecoder. The pitch, roll and heave definitions (types 46, 47, 48)
// of one sensor share a key and so one 120-byte record in block 40. Every
// record keeps a ring of its last 500 records, published in its own ring
// block 49; the ring supplies the running means that travel in the record.
//
// A record written to block 40 carries the means computed at the previous
// publication; the newest entry of its ring carries those of the new values.
// Records are kept and published in the order their keys were first
// registered; the host finds a record by its observation ids.

#include "driver/channels/DecoderInterfaces.h"
#include "driver/channels/InputChannel.h"
#include "driver/channels/ObservationRecords.h"
#include "driver/channels/RingBuffer.h"
#include "foundation/time/OrvTime.h"
#include "platform/SystemTime.h"
#include "project/definitions/ObsDef.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class CIpcBuffer;
namespace Orv::Channels {
template <class Entry>
class RingBatch;
}
class CObsDefList;

class CDrvInputVruObs {
public:
    static constexpr std::int32_t kBlockType = 40;
    static constexpr std::int32_t kRingBlockType = 49;
    static constexpr std::int32_t kPitchType = 46;
    static constexpr std::int32_t kRollType = 47;
    static constexpr std::int32_t kHeaveType = 48;
    static constexpr int kRingCapacity = 500;

    struct VruEntry {
        std::string key;
        VruObsRecord record{};
        std::optional<sObsDef> pitchDefinition;
        std::optional<sObsDef> rollDefinition;
        std::optional<sObsDef> heaveDefinition;
        std::unique_ptr<CVRURingBuffer> ring;  // from the key's first definition
        Orv::Channels::ChannelBlock ringBlock;
        std::optional<std::uint64_t> ringBlockRevision;  // of the ring the block holds; none: unknown
    };

    CDrvInputVruObs();
    virtual ~CDrvInputVruObs();
    CDrvInputVruObs(const CDrvInputVruObs&) = delete;
    CDrvInputVruObs& operator=(const CDrvInputVruObs&) = delete;

    // Registration: joins the motion definitions of a key into one record
    // with its ring, then block 40 and a ring block per record under the
    // buffer's lock (added once, reused afterwards). True when block 40 exists.
    bool OnCmdInit(const CObsDefList& definitions, CIpcBuffer* output);
    // Copies the decoder's channels, found by name, into their records; true
    // when a record received a value.
    bool Update(IVruObsDecoder& decoder);
    // Under the buffer's exclusive lock: writes the filled records to block
    // 40, adds them to their rings and writes the rings to their blocks;
    // stamps them with `blockTime` and raises `latest`. False without block
    // 40, without the lock, or at the first failed write.
    bool UpdateIpcBlock(CIpcBuffer& output, const SYSTEMTIME& blockTime, SYSTEMTIME& latest);
    // A run of publications under one held lock (the samples of one
    // datagram): AddToBatch after each Update in place of UpdateIpcBlock,
    // then WriteBatch once; the blocks are left as the run's last
    // UpdateIpcBlock would have left them, written once. Each false as
    // UpdateIpcBlock would be (AddToBatch touches nothing then).
    bool AddToBatch(CIpcBuffer& output);
    bool WriteBatch(CIpcBuffer& output, const SYSTEMTIME& blockTime, SYSTEMTIME& latest);
    bool BatchOpen() const;

    const VruEntry* FindEntry(const std::string& key) const;
    // In registration order.
    const std::vector<std::unique_ptr<VruEntry>>& Entries() const { return entries_; }
    int BlockNumber() const { return block_.Number(); }

protected:
    // The UTC time decoder times are placed near.
    virtual CORVTime ReferenceNow() const;
    // Frees the records and their rings.
    void CleanupVruObsMap();

private:
    VruEntry* Find(const std::string& key);

    std::vector<std::unique_ptr<VruEntry>> entries_;
    std::unordered_map<std::string, VruEntry*> byKey_;
    Orv::Channels::ChannelBlock block_;
    std::unique_ptr<Orv::Channels::RingBatch<VruEntry>> batch_;  // made at the first batch
    bool resolveDay_ = true;
};
