#pragma once
// CDrvInputNavObs: publishes single-value navigation observations (bearings,
// speeds, rates, accelerations, depths, status and flag values) offered
// through INavObsDecoder. Every key (slot id 1 followed by slot id 2) gets
// one 56-byte record in block 11; types that keep a history also get a ring
// block 86 with the key's last 500 records.
//
// Records are kept, walked and published in the order their keys were first
// registered (insertion order); the host finds a record by its observation
// id, never by its position in the block.

#include "driver/channels/DecoderInterfaces.h"
#include "driver/channels/InputChannel.h"
#include "driver/channels/ObservationRecords.h"
#include "driver/channels/RingBuffer.h"
#include "foundation/time/OrvTime.h"
#include "platform/SystemTime.h"
#include "project/definitions/ObsDef.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CIpcBuffer;
namespace Orv::Channels {
template <class Entry>
class RingBatch;
}
class CObsDefList;
class IDatumTrafo;

namespace Orv::Channels {

// A decoder time placed on the day that lies within 12 hours of `now`
// (a time without a date takes that day first); all zero when invalid.
SYSTEMTIME ResolveDecoderTime(const SYSTEMTIME& decoderTime, const CORVTime& now);

}  // namespace Orv::Channels

class CDrvInputNavObs {
public:
    static constexpr std::int32_t kBlockType = 11;
    static constexpr std::int32_t kRingBlockType = 86;
    static constexpr std::int32_t kFlagType = 85;
    static constexpr int kRingCapacity = 500;

    struct NavEntry {
        std::string key;
        NavObsRecord record{};
        sObsDef definition{};
        std::unique_ptr<CNavRingBuffer> ring;  // none for types without history
        Orv::Channels::ChannelBlock ringBlock;
        std::optional<std::uint64_t> ringBlockRevision;  // of the ring the block holds; none: unknown
    };

    CDrvInputNavObs();
    virtual ~CDrvInputNavObs();
    CDrvInputNavObs(const CDrvInputNavObs&) = delete;
    CDrvInputNavObs& operator=(const CDrvInputNavObs&) = delete;

    // Registration: a record per new key of a navigation definition (a later
    // definition with a known key is ignored), then block 11 and the ring
    // blocks under the buffer's lock (added once, reused afterwards). True
    // when block 11 exists.
    bool OnCmdInit(const CObsDefList& definitions, CIpcBuffer* output);
    // Copies the decoder's valid channels into their records; a datum
    // transformation (or none) supplies the grid convergence for channels
    // that ask for an angle correction. True when a record was filled.
    bool Update(INavObsDecoder& decoder, const IDatumTrafo* trafo = nullptr);
    // Under the buffer's exclusive lock: writes the filled records to block
    // 11 and the rings to their blocks, stamps them with `blockTime` and
    // raises `latest` to the newest record time. False without block 11,
    // without the lock, or at the first failed write.
    bool UpdateIpcBlock(CIpcBuffer& output, const SYSTEMTIME& blockTime, SYSTEMTIME& latest);
    // A run of publications under one held lock (the samples of one
    // datagram): AddToBatch after each Update in place of UpdateIpcBlock,
    // then WriteBatch once; the blocks are left as the run's last
    // UpdateIpcBlock would have left them, written once. Each false as
    // UpdateIpcBlock would be (AddToBatch touches nothing then).
    bool AddToBatch(CIpcBuffer& output);
    bool WriteBatch(CIpcBuffer& output, const SYSTEMTIME& blockTime, SYSTEMTIME& latest);
    bool BatchOpen() const;

    // (decoder channel index, entry) by rising index, for the channels of
    // `decoder` that are valid and match a key (the first entry of an index
    // found). Valid until the next call.
    using ChannelMap = std::vector<std::pair<int, NavEntry*>>;
    const ChannelMap& BuildChannelMap(INavObsDecoder& decoder);

    const NavEntry* FindEntry(const std::string& key) const;
    // In registration order.
    const std::vector<std::unique_ptr<NavEntry>>& Entries() const { return entries_; }
    int BlockNumber() const { return block_.Number(); }

protected:
    // The UTC time decoder times are placed near.
    virtual CORVTime ReferenceNow() const;

private:
    NavEntry* Find(const std::string& key);

    std::vector<std::unique_ptr<NavEntry>> entries_;
    std::unordered_map<std::string, NavEntry*> byKey_;
    ChannelMap channels_;  // kept: one per decoder, many decoders a second
    // The name each channel index last had and the entry it names (or none):
    // a decoder mostly gives the same names at the same indices, so a name
    // is compared there before it is looked up. Cleared when entries come.
    struct KnownName {
        std::string name;
        const char* fixed = nullptr;  // the decoder's fixed text of `name`, when it has one
        NavEntry* entry = nullptr;
        bool known = false;
    };
    std::vector<KnownName> knownNames_;
    Orv::Channels::ChannelBlock block_;
    std::unique_ptr<Orv::Channels::RingBatch<NavEntry>> batch_;  // made at the first batch
    bool resolveDay_ = true;
};
