/*
 * Holds an ordered, owning list of adjustment definitions, each a fixed record plus items that
 * point at observation and node records kept in other lists. Definitions come in from the host's
 * numbered block pairs or from a versioned file payload and go out the same two ways; items carry
 * ids beside their pointers, so links can be dropped and bound again. stage_ tells how far the
 * load-time steps have gone: priorities are normalised first, then position items are scaled, and
 * a list at stage 6 is not scaled again. The remaining methods search by id, group and rank, pick
 * a result by priority, and spread time-outs and the reference position over the definitions.
 */
#include "project/adjustment/AdjustDefList.h"

#include "foundation/records/ObjDef.h"
#include "project/common/FixedText.h"
#include "project/common/ProjectLog.h"
#include "platform/ui/ComboBoxControl.h"
#include "project/definitions/DefinitionTree.h"
#include "project/definitions/ICommandBuffer.h"
#include "project/definitions/NodeDef.h"
#include "project/definitions/ObjDefList.h"
#include "project/definitions/ObsDef.h"
#include "project/definitions/ObsDefList.h"
#include "project/definitions/ObsTypeDefaults.h"
#include "project/file/BinaryFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numbers>
#include <set>

using Orv::Project::BinaryFile;
using Orv::Project::FieldText;

namespace {

constexpr std::int32_t kRecordBlockType = 16;
constexpr std::int32_t kItemBlockType = 18;

// Reduces a result to -1, 0 or 1, because memcmp and string compare promise only the sign, not the
// size, of what they return.
int Sign(int value) { return (value > 0) - (value < 0); }

// Unsigned byte-wise, -1 or 1 at the first difference.
int CompareBytes(const void* a, const void* b, std::size_t size) { return Sign(std::memcmp(a, b, size)); }

// Two referenced records: equal when both are missing; a missing one sorts first.
template <typename Record>
int CompareReferenced(const Record* mine, const Record* theirs) {
    if (!mine && !theirs) return 0;
    if (!mine) return -1;
    if (!theirs) return 1;
    // Contents are compared, not addresses: two copies of a record are equal only if all their
    // bytes match, padding included.
    return CompareBytes(mine, theirs, sizeof(Record));
}

int CompareText(std::string_view a, std::string_view b) { return Sign(a.compare(b)); }

// Zero stands for "no link", so negative ids are folded into it before they are stored or written.
std::int32_t PositiveId(std::int32_t id) { return id > 0 ? id : 0; }

// The records the host's count claims, bounded by what the block holds.
std::int64_t ItemRecordCount(const ICommandBuffer& buffer, int blockNumber) {
    // Records are read and written with block numbers from 1, while the count and size queries
    // take an index from 0; hence the subtraction below. A number outside the buffer yields no
    // records.
    if (blockNumber < 1 || blockNumber > buffer.GetBlockCount()) return 0;
    const int index = blockNumber - 1;
    const std::int32_t count = buffer.GetRecordCount(index);
    const std::uint32_t recordSize = buffer.GetRecordSize(index);
    if (count <= 0 || recordSize == 0) return 0;
    // The smaller of claim and capacity wins: 10 claimed records of 40 bytes in a block of 100
    // bytes give 100 / 40 = 2.
    return static_cast<std::int64_t>(
        std::min<std::uint64_t>(buffer.GetBlockByteSize(index) / recordSize, static_cast<std::uint64_t>(count)));
}

// The rank is the priority without its sign, so 3 and -3 share rank 3. Widening to 64 bits first
// keeps the magnitude of the lowest 32-bit value, 2147483648, representable.
std::uint32_t Rank(const sAdjustDef& record) { return static_cast<std::uint32_t>(std::abs(static_cast<std::int64_t>(record.priority))); }

// A block never given units is taken as ECEF metres.
void InitReferenceUnits(sAdjustRef& reference) {
    // unitsSet works as a latch: once it is non-zero this call changes nothing, so units that were
    // given explicitly survive.
    if (reference.unitsSet != 0) return;
    reference.unitsSet = 1;
    reference.unit = 25;
    reference.coordinateKind = 2;
}

// Links the item to its observation and, with a node list, to the nodes the
// ids name; the image carries the same ids.
void Bind(sAdjustDefItem& item, const sObsDef* observation, const CNodeDefList* nodes, std::int32_t fromId,
          std::int32_t toId) {
    // The observation must not be null, as it is read on the next line. The item keeps plain
    // pointers, so the lists they point into have to outlive the links or the item must be bound
    // again.
    item.observation = observation;
    item.image.observationId = observation->id;
    item.fromNode = nodes ? nodes->FindById(fromId) : nullptr;
    item.toNode = nodes ? nodes->FindById(toId) : nullptr;
    // The ids are taken from the nodes found, not from the arguments: an id that finds no node, or
    // a missing node list, leaves 0, so pointer and id agree afterwards.
    item.image.fromNodeId = item.fromNode ? item.fromNode->id : 0;
    item.image.toNodeId = item.toNode ? item.toNode->id : 0;
}

// Reads up to `size` bytes; what the payload lacks stays zero.
std::size_t ReadPart(BinaryFile& file, void* buffer, std::size_t size) {
    std::memset(buffer, 0, size);
    return file.Read(buffer, size);
}

}  // namespace

// Takes ownership. The returned pointer stays good while the definition is in the list, since
// growing the vector moves only the owning pointers, not the definitions. A null is refused, which
// lets the other methods dereference entries unchecked.
CAdjustDef* CAdjDefList::AddTail(std::unique_ptr<CAdjustDef> definition) {
    if (!definition) return nullptr;
    return definitions_.emplace_back(std::move(definition)).get();
}

// The stage goes back to 0 with the contents, so that it does not describe definitions that are
// gone.
void CAdjDefList::RemoveAll() {
    definitions_.clear();
    stage_ = 0;
}

void CAdjDefList::DropReferences() {
    for (auto& d : definitions_) d->DropReferences();
}

// Makes a deep copy, one new definition for each of the other list's. The self-check is needed
// because RemoveAll would empty the source, and the stage is copied after RemoveAll because that
// resets it.
CAdjDefList& CAdjDefList::operator=(const CAdjDefList& other) {
    if (this == &other) return *this;
    RemoveAll();
    stage_ = other.stage_;
    for (const auto& d : other.definitions_) definitions_.push_back(std::make_unique<CAdjustDef>(*d));
    return *this;
}

// ---------------------------------------------------------------- block pairs

void CAdjDefList::ReadSettingsBlocks(const ICommandBuffer& buffer, const CObsDefList& observations) {
    // Replaces the contents, and leaves stage_ at the 0 set by RemoveAll. From kFirstPairBlock on,
    // each definition takes two blocks: one for its record, the next for its items.
    RemoveAll();
    const int blocks = buffer.GetBlockCount();
    // The division drops a last record block that has no item block after it. The test in front
    // keeps a short buffer from giving a negative number.
    const int pairs = blocks > kFirstPairBlock - 1 ? (blocks - (kFirstPairBlock - 1)) / 2 : 0;
    for (int k = 0; k < pairs; ++k) {
        const int recordBlock = kFirstPairBlock + 2 * k;
        const int itemBlock = recordBlock + 1;
        auto definition = std::make_unique<CAdjustDef>();
        sAdjustDef record;
        // A pair whose record cannot be read still gets a definition with its initial record, so
        // positions in the list keep matching the pair numbers.
        if (buffer.ReadRecord(recordBlock, 1, &record, sizeof(record))) definition->Record() = record;
        const std::int64_t items = ItemRecordCount(buffer, itemBlock);
        for (std::int64_t i = 1; i <= items; ++i) {
            auto item = std::make_unique<sAdjustDefItem>();
            if (!buffer.ReadRecord(itemBlock, static_cast<int>(i), &item->image, sizeof(item->image))) continue;
            // The nodes keep the host's ids, unlinked.
            item->observation = observations.FindById(item->image.observationId);
            // Unlike in ReadBlockPairs, an item is kept when its observation is not found: its
            // pointer is then null and the id stays in the image.
            definition->AddItem(std::move(item));
        }
        definitions_.push_back(std::move(definition));
    }
}

// Appends to the list instead of replacing it. A buffer that ends before `first` is not an error:
// the result is true, and both list and stage stay as they were.
bool CAdjDefList::ReadBlockPairs(const ICommandBuffer& buffer, int first, const CObsDefList* observations,
                                 const CNodeDefList* nodes) {
    const int count = buffer.GetBlockCount();
    if (first < 1 || count < first) return true;
    // With first = 4 and 9 blocks, (9 - 4 + 1) / 2 = 3 pairs: 4/5, 6/7 and 8/9. With 8 blocks the
    // result is 2 and the lone block 8 is left out.
    const int pairs = (count - first + 1) / 2;
    for (int k = 0, a = first; k < pairs; ++k, a += 2) {
        auto definition = std::make_unique<CAdjustDef>();
        sAdjustDef record;
        if (buffer.ReadRecord(a, 1, &record, sizeof(record))) definition->Record() = record;
        // Without an observation list no item could be bound, so only the records are read.
        const std::int64_t items = observations ? ItemRecordCount(buffer, a + 1) : 0;
        for (std::int64_t i = 1; i <= items; ++i) {
            sAdjustDefItemImage image{};
            if (!buffer.ReadRecord(a + 1, static_cast<int>(i), &image, sizeof(image))) continue;
            const sObsDef* obs = observations->FindById(image.observationId);
            // An item whose observation is unknown is dropped, as Bind needs the observation.
            if (!obs) continue;
            auto item = std::make_unique<sAdjustDefItem>();
            item->CopyImage(&image, true);
            // The node ids come from the item's own image here, whereas ReadFile takes them from
            // the observation.
            Bind(*item, obs, nodes, image.fromNodeId, image.toNodeId);
            definition->AddItem(std::move(item));
        }
        definitions_.push_back(std::move(definition));
    }
    // Stage 6 marks the list as past the load-time steps, so ScalePositionItems leaves the values
    // from the host alone.
    stage_ = 6;
    return true;
}

// Writes what ReadBlockPairs reads: for each definition a block with one record, then a block with
// its items. AddBlock returns an index from 0, which SetRecordCount takes as it is, while
// WriteRecord wants the block number, hence the + 1.
bool CAdjDefList::WriteBlockPairs(ICommandBuffer& buffer) const {
    for (const auto& d : definitions_) {
        const int recordIndex = buffer.AddBlock(kRecordBlockType, sizeof(sAdjustDef), sizeof(sAdjustDef));
        buffer.WriteRecord(recordIndex + 1, 1, &d->Record(), sizeof(sAdjustDef));
        buffer.SetRecordCount(recordIndex, 1);

        const std::size_t m = d->GetItemCount();
        // A definition without items still gets its block, of size 0, because the readers find
        // definitions by counting blocks in twos.
        const int itemIndex =
            buffer.AddBlock(kItemBlockType, m * sizeof(sAdjustDefItemImage), sizeof(sAdjustDefItemImage));
        for (std::size_t i = 0; i < m; ++i) {
            const sAdjustDefItem& item = *d->GetItem(i);
            // The ids are set in a copy, so writing leaves the list itself unchanged.
            sAdjustDefItemImage image = item.image;
            // Ids are taken from the linked records, so an unlinked item is written with 0 even if
            // its image still holds an id.
            image.observationId = item.observation ? PositiveId(item.observation->id) : 0;
            image.fromNodeId = item.fromNode ? PositiveId(item.fromNode->id) : 0;
            image.toNodeId = item.toNode ? PositiveId(item.toNode->id) : 0;
            buffer.WriteRecord(itemIndex + 1, static_cast<int>(i + 1), &image, sizeof(image));
        }
        buffer.SetRecordCount(itemIndex, static_cast<std::int32_t>(m));
    }
    return true;
}

// ---------------------------------------------------------------- file payload

bool CAdjDefList::WriteFile(BinaryFile& file) const {
    // The payload is a version byte, the number of definitions, and for each one its record, its
    // item count and its item images. Records and images go out as raw bytes, so their struct
    // layouts are the file format: a change to either needs a new version and a matching branch in
    // ReadFile.
    const std::uint8_t version = kFileVersion;
    file.Write(&version, 1);
    const auto count = static_cast<std::int32_t>(definitions_.size());
    file.Write(&count, sizeof(count));
    std::vector<sAdjustDefItemImage> images;
    for (const auto& d : definitions_) {
        file.Write(&d->Record(), sizeof(sAdjustDef));
        const auto m = static_cast<std::int32_t>(d->GetItemCount());
        file.Write(&m, sizeof(m));
        // For an empty definition the zero count is all that follows the record; ReadFile then
        // reads no items.
        if (m == 0) continue;
        images.clear();
        for (std::size_t i = 0; i < d->GetItemCount(); ++i) {
            sAdjustDefItemImage image = d->GetItem(i)->ToFileImage();
            image.observationId = PositiveId(image.observationId);
            images.push_back(image);
        }
        file.Write(images.data(), images.size() * sizeof(sAdjustDefItemImage));
    }
    return true;
}

bool CAdjDefList::ReadFile(BinaryFile& file, const CNodeDefList* nodes, const CObsDefList* observations,
                           bool versionByte) {
    // Appends to the list. Without a version byte the payload is taken as version 0, the oldest
    // layout. A missing version byte or a version above kFileVersion returns false before the list
    // or its stage is touched.
    std::uint8_t version = 0;
    if (versionByte && file.Read(&version, 1) != 1) return false;
    if (version > kFileVersion) {
        Orv::Project::LogWarning("Adjustment Definitions: unknown version " + std::to_string(version));
        return false;
    }
    // The file version doubles as the stage: up to 4, priorities are renumbered below in any case,
    // and below 6, position items are scaled.
    stage_ = version;
    std::int32_t count = 0;
    // A payload that ends here gives a count of 0, and so a successful read without definitions.
    ReadPart(file, &count, sizeof(count));

    // Version 3 already has the stride of the current image; only the decoding of its bytes
    // differs.
    const std::size_t itemSize = version <= 2 ? sAdjustDefItem::kLegacy48Size : sizeof(sAdjustDefItemImage);
    std::vector<std::uint8_t> items;
    // A damaged count is bounded by the payload: no definition is made from
    // bytes beyond its end.
    for (std::int32_t n = 0; n < count && file.Remaining() > 0; ++n) {
        auto definition = std::make_unique<CAdjustDef>();
        sAdjustDef record;
        if (version > 1) {
            ReadPart(file, &record, sizeof(record));
        } else {
            // Versions 0 and 1 hold a shorter record, which FromLegacy turns into the current one.
            std::uint8_t legacy[sAdjustDef::kLegacySize];
            ReadPart(file, legacy, sizeof(legacy));
            record.FromLegacy(legacy);
        }
        record.Validate();
        definition->Record() = record;
        if (version == 0) {
            // Version 0 has 148 more bytes between the record and the item count. They are passed
            // over, and the skip is cut to what remains so that the position does not move past
            // the end.
            const std::uint64_t skip = std::min<std::uint64_t>(4 + 144, file.Remaining());
            file.Seek(static_cast<std::int64_t>(skip), BinaryFile::SeekFrom::Current);
        }

        std::int32_t m = 0;
        ReadPart(file, &m, sizeof(m));
        // At most the items that begin inside the payload; a last one cut
        // short keeps its zero fill.
        const std::uint64_t present = (file.Remaining() + itemSize - 1) / itemSize;
        // With 100 bytes left and items of 48 bytes, (100 + 47) / 48 = 3, so a claimed 1000 items
        // become 3, of which the last has 4 real bytes. A negative count becomes 0. The bound also
        // keeps a damaged count from asking for a huge buffer.
        const auto itemCount = static_cast<std::size_t>(std::min<std::uint64_t>(m > 0 ? m : 0, present));
        items.assign(itemCount * itemSize, 0);
        if (!items.empty()) file.Read(items.data(), items.size());

        // Without an observation list the items are ignored, but their bytes have been read by
        // now, so the file stands at the next definition either way.
        for (std::size_t i = 0; observations && i < itemCount; ++i) {
            const std::uint8_t* raw = items.data() + i * itemSize;
            std::int32_t observationId = 0;
            // The id is picked out of the raw bytes before decoding, because an item without a
            // known observation is dropped and FromLegacy80 needs the observation. It lies at byte
            // 36 up to version 2 and at byte 32 after that.
            std::memcpy(&observationId, raw + (version <= 2 ? 36 : 32), sizeof(observationId));
            const sObsDef* obs = observations->FindById(observationId);
            if (!obs) continue;
            auto item = std::make_unique<sAdjustDefItem>();
            if (version <= 2) {
                std::uint8_t legacy[sAdjustDefItem::kLegacy48Size];
                std::memcpy(legacy, raw, sizeof(legacy));
                item->FromLegacy48(legacy);
            } else if (version == 3) {
                std::uint8_t legacy[sAdjustDefItem::kLegacy80Size];
                std::memcpy(legacy, raw, sizeof(legacy));
                item->FromLegacy80(legacy, obs);
            } else {
                sAdjustDefItemImage image;
                // Copied out rather than cast in place, since an offset into a byte vector
                // promises no alignment for the struct.
                std::memcpy(&image, raw, sizeof(image));
                item->CopyImage(&image, true);
            }
            // The nodes are those the observation names, not those stored with the item.
            Bind(*item, obs, nodes, obs->nodeId, obs->toNodeId);
            definition->AddItem(std::move(item));
        }
        definitions_.push_back(std::move(definition));
    }
    // The order matters: ScalePositionItems moves the stage to 6, at which NormalisePriorities may
    // return early instead of renumbering an old file's priorities.
    NormalisePriorities();
    ScalePositionItems(observations);
    return true;
}

// ---------------------------------------------------------------- comparison

int CAdjustDef::CompareRecord(const CAdjustDef& other) const {
    // Only a difference in the names gives an ordered -1 or 1. The code 999 means that another
    // field of the record differs, and 888 that the reference block does. The reference's unit,
    // coordinateKind and auxiliary are not compared.
    const sAdjustDef& a = record_;
    const sAdjustDef& b = other.record_;
    if (const int c = CompareText(FieldText(a.name), FieldText(b.name))) return c;
    if (a.id != b.id || a.referenceSystemId != b.referenceSystemId || a.group != b.group ||
        a.derivedKinds != b.derivedKinds || a.flags != b.flags || a.parameter1 != b.parameter1 ||
        a.parameter2 != b.parameter2 || a.parameter3 != b.parameter3 || a.parameter4 != b.parameter4 ||
        a.minTimeout != b.minTimeout || a.computationTimeout != b.computationTimeout || a.priority != b.priority ||
        a.parameter5 != b.parameter5)
        return 999;
    if (const int c = CompareText(FieldText(a.reference.name), FieldText(b.reference.name))) return c;
    const sAdjustRef& r = a.reference;
    const sAdjustRef& s = b.reference;
    if (r.id != s.id || r.number != s.number || r.vehicleNumber != s.vehicleNumber || r.objectId != s.objectId ||
        r.x != s.x || r.y != s.y || r.z != s.z)
        return 888;
    return 0;
}

// Zero means equal. A difference in item count is returned as such, so 3 items against 5 give -2.
// The items are compared before the record, so a difference in both shows up as the item's.
int CAdjustDef::Compare(const CAdjustDef& other) const {
    if (items_.size() != other.items_.size())
        return static_cast<int>(items_.size()) - static_cast<int>(other.items_.size());
    constexpr std::size_t kTailFrom = offsetof(sAdjustDefItemImage, timeout);
    for (const auto& mine : items_) {
        // Items are matched through their observation, so an unlinked item has no counterpart and
        // makes the definitions differ, even when both sides are the same object.
        if (!mine->observation) return 999;
        const sAdjustDefItem* theirs = nullptr;
        // Matching goes by observation id, not by position, so the order of the items does not
        // count.
        for (const auto& t : other.items_)
            if (t->observation && t->observation->id == mine->observation->id) {
                theirs = t.get();
                break;
            }
        if (!theirs) return 999;
        // The image is compared in two stretches, up to observationId and from timeout on. What
        // lies between is passed over, and the linked records are compared by content instead.
        if (const int c = CompareBytes(&mine->image, &theirs->image, offsetof(sAdjustDefItemImage, observationId)))
            return c;
        if (const int c = CompareReferenced(mine->observation, theirs->observation)) return c;
        if (const int c = CompareReferenced(mine->fromNode, theirs->fromNode)) return c;
        if (const int c = CompareReferenced(mine->toNode, theirs->toNode)) return c;
        if (const int c = CompareBytes(reinterpret_cast<const std::uint8_t*>(&mine->image) + kTailFrom,
                                       reinterpret_cast<const std::uint8_t*>(&theirs->image) + kTailFrom,
                                       sizeof(sAdjustDefItemImage) - kTailFrom))
            return c;
    }
    return CompareRecord(other);
}

// Definitions are compared by position, so the same definitions in another order count as
// different. The first difference found is returned.
int CAdjDefList::Compare(const CAdjDefList& other) const {
    if (definitions_.size() != other.definitions_.size())
        return static_cast<int>(definitions_.size()) - static_cast<int>(other.definitions_.size());
    for (std::size_t i = 0; i < definitions_.size(); ++i)
        if (const int c = definitions_[i]->Compare(*other.definitions_[i])) return c;
    return 0;
}

// ---------------------------------------------------------------- references

bool CAdjDefList::UnresolveReferences(bool observations, bool nodes) {
    // Turns links into ids so that the observation and node lists can be replaced;
    // ResolveReferences makes the way back. Unless both flags are set nothing changes and the
    // result is false.
    if (!observations || !nodes) return false;
    for (const auto& d : definitions_)
        for (std::size_t i = 0; i < d->GetItemCount(); ++i) {
            sAdjustDefItem& item = *d->GetItem(i);
            // The ids must be taken before the pointers are cleared below. An item that was
            // already unlinked loses its old id here and gets 0.
            item.image.observationId = item.observation ? PositiveId(item.observation->id) : 0;
            item.image.fromNodeId = item.fromNode ? PositiveId(item.fromNode->id) : 0;
            item.image.toNodeId = item.toNode ? PositiveId(item.toNode->id) : 0;
            item.observation = nullptr;
            item.fromNode = nullptr;
            item.toNode = nullptr;
        }
    return true;
}

bool CAdjDefList::ResolveReferences(const CNodeDefList* nodes, const CObsDefList* observations) {
    // Both lists are required. If one is missing, the result is false and no item is removed.
    if (!nodes || !observations) return false;
    for (const auto& d : definitions_)
        for (std::size_t i = d->GetItemCount(); i-- > 0;) {
            // Items are visited from last to first, so that removing one shifts only items already
            // dealt with.
            sAdjustDefItem& item = *d->GetItem(i);
            const sObsDef* obs = observations->FindById(item.image.observationId);
            if (!obs) {
                d->RemoveItemAt(i);
                continue;
            }
            Bind(item, obs, nodes, item.image.fromNodeId, item.image.toNodeId);
        }
    return true;
}

// Differs from ResolveReferences in two ways: the nodes are those the observation names now, not
// those in the image, and without an observation list all items are removed rather than the call
// refused.
void CAdjDefList::RebindReferences(const CNodeDefList* nodes, const CObsDefList* observations) {
    // The old links may point into the emptied lists: only the ids are read.
    for (const auto& d : definitions_)
        for (std::size_t i = d->GetItemCount(); i-- > 0;) {
            sAdjustDefItem& item = *d->GetItem(i);
            const sObsDef* obs = observations ? observations->FindById(item.image.observationId) : nullptr;
            if (!obs) {
                d->RemoveItemAt(i);
                continue;
            }
            Bind(item, obs, nodes, obs->nodeId, obs->toNodeId);
        }
}

// ---------------------------------------------------------------- load-time steps

namespace {

// Returns -1 when no definition is in group 0, which lets callers tell that case from a top rank
// of 0.
int TopRankOfGroup0(const std::vector<std::unique_ptr<CAdjustDef>>& definitions) {
    int top = -1;
    for (const auto& d : definitions)
        if (d->Record().group == 0) top = std::max(top, static_cast<int>(Rank(d->Record())));
    return top;
}

}  // namespace

// Gives the definitions of groups 1 and 2 that have a negative priority new ranks behind those of
// group 0, and returns the last rank in use, or -1 for an empty list.
int CAdjDefList::NormalisePriorities() {
    if (definitions_.empty()) return -1;
    int top = TopRankOfGroup0(definitions_);
    if (top == -1) {
        // Some definition has to be first, so without a group 0 the front one is moved there with
        // priority 0.
        definitions_.front()->Record().priority = 0;
        definitions_.front()->Record().group = 0;
        top = 0;
    } else if (stage_ > 4 && static_cast<std::size_t>(top) + 1 == definitions_.size()) {
        // When the top rank is one less than the number of definitions, as with ranks 0 to 3 among
        // four, the numbering is taken as complete and left alone.
        return top;
    }
    // If group 0 reaches rank 1, a definition of group 1 gets -2 and one of group 2 gets -3. Group
    // 1 is gone through completely first, and within a group list order decides.
    int next = top;
    // A file may already hold the highest rank there is: those after it keep
    // theirs rather than wrap round to the lowest.
    for (std::uint32_t g = 1; g <= 2; ++g)
        for (const auto& d : definitions_)
            if (d->Record().group == g && d->Record().priority < 0 && next < std::numeric_limits<int>::max())
                d->Record().priority = -++next;
    // Stage 5 records that the priorities are done but the position items are not yet scaled; a
    // later stage is kept.
    if (stage_ <= 4) stage_ = 5;
    return next;
}

void CAdjDefList::AssignPriorities(const CObjDefList* objects, const CObsDefList* observations,
                                   const CNodeDefList* nodes) {
    // Objects and nodes are needed to tell what a definition computes. The observations are only
    // handed on to the scaling step.
    if (!objects || !nodes) return;
    int top = TopRankOfGroup0(definitions_);
    for (const auto& d : definitions_) {
        // Definitions with a priority of 0 or more already have their place; only the negative
        // ones can move into group 0.
        if (d->Record().priority >= 0) continue;
        for (const sObjDef& object : *objects) {
            if (object.vesselIndex == -1 || !d->ComputesObject(object.id, nodes)) continue;
            if (top == std::numeric_limits<int>::max()) break;  // no higher rank: left as it was
            sAdjustDef& r = d->Record();
            r.priority = ++top;
            if (r.priority >= 0)
                r.group = 0;
            else if (r.group == 0)
                r.group = 1;
        }
    }
    // Both steps below look at the stage. Set back to 1, it rules out the early return in
    // NormalisePriorities and lets ScalePositionItems run again.
    stage_ = 1;
    NormalisePriorities();
    ScalePositionItems(observations);
}

int CAdjDefList::ScalePositionItems(const CObsDefList* observations) {
    // The guard keeps values that are already scaled from being scaled a second time; such a call
    // reports 0.
    if (stage_ >= 6) return 0;
    int scaled = 0;
    for (const auto& d : definitions_) scaled += d->ScaleOwnPositionItems(observations);
    stage_ = 6;
    return scaled;
}

// ---------------------------------------------------------------- look-ups

CAdjustDef* CAdjDefList::FindById(std::int32_t id) const {
    const int index = IndexOfId(id);
    return index < 0 ? nullptr : definitions_[static_cast<std::size_t>(index)].get();
}

int CAdjDefList::IndexOfId(std::int32_t id) const {
    // Zero and negative ids mean "none" or have a special meaning to callers such as Select, so
    // they match no definition here.
    if (id <= 0) return -1;
    // With duplicate ids the first definition in list order is found.
    for (std::size_t i = 0; i < definitions_.size(); ++i)
        if (definitions_[i]->Record().id == id) return static_cast<int>(i);
    return -1;
}

std::int32_t CAdjDefList::NextFreeId() const {
    // Finds the lowest positive id not in use: with 1, 2 and 4 taken the result is 3. Ids of 0 or
    // below may be in the set but do no harm, as the search starts at 1.
    std::set<std::int32_t> used;
    for (const auto& d : definitions_) used.insert(d->Record().id);
    std::int32_t id = 1;
    while (used.count(id)) ++id;
    return id;
}

std::string CAdjDefList::NameOfId(std::int32_t id) const {
    const CAdjustDef* d = FindById(id);
    return d ? std::string(FieldText(d->Record().name)) : std::string();
}

// The group is an upper limit: 1 counts groups 0 and 1. The searches by rank below read it the
// same way.
int CAdjDefList::CountWithinGroup(std::uint32_t group) const {
    return static_cast<int>(std::count_if(definitions_.begin(), definitions_.end(),
                                          [group](const auto& d) { return d->Record().group <= group; }));
}

int CAdjDefList::MaxRank(std::uint32_t group) const {
    // Stays -1 when no definition lies within the group limit, so a loop from 0 up to the result
    // does not run at all.
    int top = -1;
    for (const auto& d : definitions_)
        if (d->Record().group <= group) top = std::max(top, static_cast<int>(Rank(d->Record())));
    return top;
}

CAdjustDef* CAdjDefList::FindByRank(int rank, std::uint32_t group) const {
    // The sign of the priority does not matter, so rank 2 finds 2 as well as -2. If several share
    // a rank, the first in the list is taken.
    for (const auto& d : definitions_)
        if (d->Record().group <= group && static_cast<std::int64_t>(Rank(d->Record())) == rank) return d.get();
    return nullptr;
}

std::string CAdjDefList::NameOfRank(int rank, std::uint32_t group) const {
    const CAdjustDef* d = FindByRank(rank, group);
    return d ? std::string(FieldText(d->Record().name)) : std::string();
}

std::int32_t CAdjDefList::IdOfRank(int rank, std::uint32_t group) const {
    const CAdjustDef* d = FindByRank(rank, group);
    // -1 stands for "not found".
    return d ? d->Record().id : -1;
}

bool CAdjDefList::AnyHeightBit4(std::uint32_t group) const {
    return std::any_of(definitions_.begin(), definitions_.end(), [group](const auto& d) {
        return d->Record().group <= group && (d->Record().derivedKinds & 0x10u) != 0;
    });
}

bool CAdjDefList::AnyHeightBit5(std::uint32_t group) const {
    return std::any_of(definitions_.begin(), definitions_.end(), [group](const auto& d) {
        return d->Record().group <= group && (d->Record().derivedKinds & 0x20u) != 0;
    });
}

sAdjustDefItem* CAdjDefList::FindItemAnywhere(std::int32_t observationId, std::int32_t usage) const {
    for (const auto& d : definitions_) {
        // Only one item per definition is looked at. If its usage does not fit, the search goes on
        // with the next definition; a negative usage accepts any.
        sAdjustDefItem* item = d->FindItem(observationId);
        if (item && (usage < 0 || item->image.usage == usage)) return item;
    }
    return nullptr;
}

sAdjustDefItem* CAdjDefList::FindItemOf(std::int32_t observationId, std::int32_t definitionId) const {
    // An id of 0 or below means the definition at the head of the priority order, rank 0 in group
    // 0.
    const CAdjustDef* d = definitionId > 0 ? FindById(definitionId) : FindByRank(0, 0);
    return d ? d->FindItem(observationId) : nullptr;
}

// ---------------------------------------------------------------- priorities and results

int CAdjDefList::BuildPriorityOrder(std::vector<CAdjustDef*>& order) {
    // Fills `order` group by group and renumbers the records to match, without gaps or duplicates.
    // Returns the last position given, or -1 for an empty list. The pointers in `order` belong to
    // this list and must not outlive its definitions.
    order.clear();
    if (definitions_.empty()) return -1;
    const std::size_t n = definitions_.size();
    std::size_t start = 0;
    int position = -1;
    for (std::uint32_t g = 0; g <= 2; ++g) {
        // Each definition goes to the slot of its rank. Take A, B and C in group 0 with ranks 0, 2
        // and 2, and D in group 1 with -1: A and B get slots 0 and 2, C finds 2 taken and goes to
        // the end, and closing the gaps gives A, B, C. D's rank 1 is already passed, so it is
        // appended and ends at position 3.
        order.resize(std::max(order.size(), n), nullptr);
        for (const auto& d : definitions_) {
            if (d->Record().group != g) continue;
            const std::uint32_t rank = Rank(d->Record());
            // A passed, taken or too high rank: at the end.
            if (rank < start || rank >= order.size() || order[rank])
                order.push_back(d.get());
            else
                order[rank] = d.get();
        }
        // Only slots from `start` on are closed up, as the earlier groups are already final.
        order.erase(std::remove(order.begin() + static_cast<std::ptrdiff_t>(start), order.end(), nullptr),
                    order.end());
        for (std::size_t i = start; i < order.size(); ++i) {
            sAdjustDef& r = order[i]->Record();
            ++position;
            // Groups 1 and 2 carry their position with a minus sign, so D in the example above
            // gets -3.
            r.priority = r.group == 0 ? position : -position;
            // With group 0 empty, the first definition of a later group lands on position 0. As 0
            // has no sign, it is moved into group 0.
            if (r.priority >= 0) r.group = 0;
        }
        start = order.size();
    }
    return position;
}

bool CAdjDefList::IsAcceptableStatus(int level, std::uint32_t status) {
    // Level 0 or below accepts any status. Level 1 accepts 0, 1 or anything with the 0x10000000
    // bit set. Higher levels also accept exactly 0x200000, so they are wider than level 1, not
    // stricter.
    return level <= 0 || status == 0 || status == 1 || (status & 0x10000000u) != 0 ||
           (level > 1 && status == 0x200000u);
}

bool CAdjDefList::FindResultIn(const ICommandBuffer& results, std::int32_t definitionId, std::int32_t key,
                               void* header, std::size_t headerSize, std::size_t idOffset, sResultRecord* result,
                               int level) const {
    // The local buffer has room for the full header, so headerSize must not exceed
    // kResultHeaderSize, and the id must lie within the bytes read.
    std::uint8_t head[kResultHeaderSize];
    // Results also come in pairs: a header block with an odd number and the records in the block
    // after it.
    for (int b = 1; b <= results.GetBlockCount(); b += 2) {
        if (!results.ReadRecord(b, 1, head, headerSize)) continue;
        std::int32_t id = 0;
        std::memcpy(&id, head + idOffset, sizeof(id));
        if (id != definitionId) continue;
        const std::int64_t records = ItemRecordCount(results, b + 1);
        for (std::int64_t i = 1; i <= records; ++i) {
            sResultRecord record;
            if (!results.ReadRecord(b + 1, static_cast<int>(i), &record, sizeof(record)) || record.key != key)
                continue;
            // The first record with the key settles this block: if its status is not acceptable,
            // the rest is skipped and the search goes on with the next pair.
            if (!IsAcceptableStatus(level, record.status)) break;
            // The outputs are written only on success, which lets callers preset them. Either may
            // be null, and header must have room for headerSize bytes.
            if (header) std::memcpy(header, head, headerSize);
            if (result) *result = record;
            return true;
        }
    }
    return false;
}

bool CAdjDefList::FindResult(const ICommandBuffer& results, std::int32_t definitionId, std::int32_t key,
                             void* header, sResultRecord* result, int level) const {
    // In the full header the definition's id lies at byte 32; in the short one below it lies at
    // byte 20.
    return FindResultIn(results, definitionId, key, header, kResultHeaderSize, 32, result, level);
}

bool CAdjDefList::FindResultShort(const ICommandBuffer& results, std::int32_t definitionId, std::int32_t key,
                                  void* header, sResultRecord* result, int level) const {
    return FindResultIn(results, definitionId, key, header, kShortResultHeaderSize, 20, result, level);
}

CAdjustDef* CAdjDefList::SelectByPriority(const ICommandBuffer& results, std::int32_t key, void* header,
                                          sResultRecord* result, int level) const {
    // Tries the definitions of group 0 from rank 0 upward and returns the first with an acceptable
    // result. Ranks nobody holds are passed over.
    const int top = MaxRank(0);
    for (int rank = 0; rank <= top; ++rank) {
        CAdjustDef* d = FindByRank(rank, 0);
        if (d && FindResult(results, d->Record().id, key, header, result, level)) return d;
    }
    return nullptr;
}

CAdjustDef* CAdjDefList::SelectFromIds(const ICommandBuffer& results, const std::vector<std::int32_t>& ids,
                                       std::int32_t key, void* header, sResultRecord* result, int level) const {
    // The order of the ids is the order of preference, whatever the priorities say.
    for (const std::int32_t id : ids) {
        CAdjustDef* d = FindById(id);
        if (d && FindResult(results, id, key, header, result, level)) return d;
    }
    return nullptr;
}

CAdjustDef* CAdjDefList::Select(const ICommandBuffer& results, std::int32_t definitionId, std::int32_t key,
                                void* header, sResultRecord* result, int level) const {
    // -1 searches the whole priority list, 0 means just the definition of rank 0 in group 0, and
    // any other value is taken as an id. The last two do not fall back on another definition.
    if (definitionId == -1) return SelectByPriority(results, key, header, result, level);
    CAdjustDef* d = definitionId == 0 ? FindByRank(0, 0) : FindById(definitionId);
    return d && FindResult(results, d->Record().id, key, header, result, level) ? d : nullptr;
}

bool CAdjDefList::HasPriorityResult(const ICommandBuffer& results, std::int32_t key, sResultRecord& result,
                                    int level) const {
    // The preset stays in place when the selection fails, because the search writes the result
    // only on success; the caller then sees status 2.
    std::memset(&result, 0, sizeof(result));
    result.status = 2;  // no data
    return SelectByPriority(results, key, nullptr, &result, level) != nullptr;
}

bool CAdjDefList::FindPrimarySetup(const CObjDefList* objects, const CNodeDefList* nodes,
                                   std::int32_t& definitionId, std::int32_t& value) const {
    // Without objects or nodes the outputs are left untouched; past this point both are at least
    // -1.
    if (!objects || !nodes) return false;
    definitionId = -1;
    value = -1;
    const sObjDef* primary = nullptr;
    for (const sObjDef& o : *objects)
        if (o.vesselIndex == 0) {
            primary = &o;
            break;
        }
    if (!primary) return false;
    // The value is set as soon as the primary object is known, so it may be filled in although the
    // result is false for want of a definition.
    value = primary->order2;
    std::int64_t best = -1;
    for (const auto& d : definitions_) {
        const std::int32_t priority = d->Record().priority;
        // Keeps the definition with the lowest priority of 0 or more that computes the primary
        // object. With 4, 2 and 2 the second one wins, since an equal priority does not replace
        // it. The numeric tests come first, so ComputesObject runs only for a possible winner.
        if (priority < 0 || (best >= 0 && priority >= best) || !d->ComputesObject(primary->id, nodes)) continue;
        best = priority;
        definitionId = d->Record().id;
    }
    return definitionId != -1 && value != -1;
}

// ---------------------------------------------------------------- time-outs

namespace {

sAdjustDefItem* SetTimeouts(const std::vector<std::unique_ptr<CAdjustDef>>& definitions,
                            std::int32_t observationId, float seconds,
                            const std::function<void(sAdjustDefItemImage&)>& second) {
    sAdjustDefItem* last = nullptr;
    for (const auto& d : definitions) {
        last = d->FindItem(observationId);
        if (!last) continue;
        last->image.timeout = seconds;
        second(last->image);
        sAdjustDef& r = d->Record();
        // The definition's own minimum is only ever lowered, and only by values from 5 to 60: with
        // a minimum of 20, a time-out of 10 makes it 10, while 3 or 30 leave it at 20.
        if (seconds >= 5.0f && seconds <= 60.0f && seconds < r.minTimeout) r.minTimeout = seconds;
    }
    return last;
}

}  // namespace

sAdjustDefItem* CAdjDefList::SetItemTimeout(std::int32_t observationId, float seconds, std::uint8_t factor) {
    // The second time-out is a multiple of the first: 10 seconds with a factor of 3 give 30, and a
    // factor of 0 clears it.
    return SetTimeouts(definitions_, observationId, seconds,
                       [&](sAdjustDefItemImage& image) { image.timeout2 = static_cast<float>(factor) * seconds; });
}

sAdjustDefItem* CAdjDefList::SetItemTimeoutKeepRatio(std::int32_t observationId, float seconds) {
    return SetTimeouts(definitions_, observationId, seconds, [&](sAdjustDefItemImage& image) {
        // A second time-out that is in use takes the new value itself, so 10 and 30 set to 20
        // become 20 and 20. One that is 0 stays 0.
        if (image.timeout2 > 0.0f) image.timeout2 = seconds;
    });
}

sAdjustDefItem* CAdjDefList::SetTypeTimeout(const CObsDefList* observations, std::int32_t type, float seconds) {
    sAdjustDefItem* last = nullptr;
    if (!observations) return last;
    // Goes through the observations rather than the items, so an observation used in several
    // definitions is changed in each of them.
    for (const sObsDef& o : *observations)
        if (o.type == type) last = SetItemTimeoutKeepRatio(o.id, seconds);
    return last;
}

namespace {

// The largest (or smallest positive) time-out of the definition's items of
// the type; 0 when all are required and one is unset; nullopt without items.
float ItemTimeout(const CAdjustDef& d, std::int32_t type, bool requireAll, bool onlyActive, bool smallest) {
    bool any = false;
    float answer = 0.0f;
    for (std::size_t i = 0; i < d.GetItemCount(); ++i) {
        const sAdjustDefItem& item = *d.GetItem(i);
        if (!item.observation || item.observation->type != type) continue;
        // Usage 0 is what counts as active here.
        if (onlyActive && item.image.usage != 0) continue;
        const float t = item.image.timeout;
        // A time-out of 0 or less counts as unset. With items at 0, 10 and 20, requireAll gives 0;
        // otherwise the smallest is 10 and the largest 20.
        if (t <= 0.0f) {
            if (requireAll) return 0.0f;
            if (smallest) continue;
        }
        if (!any || (smallest ? t < answer : t > answer)) answer = t;
        any = true;
    }
    // When no item took part, the default for the observation type is the answer.
    return any ? answer : GetDefaultObsTimeout(type);
}

}  // namespace

float CAdjustDef::MaxTimeout(std::int32_t type, bool requireAll, bool onlyActive) const {
    return ItemTimeout(*this, type, requireAll, onlyActive, false);
}

float CAdjustDef::MinTimeout(std::int32_t type, bool requireAll, bool onlyActive) const {
    return ItemTimeout(*this, type, requireAll, onlyActive, true);
}

float CAdjDefList::MaxTimeout(std::int32_t type, bool requireAll, bool onlyActive) const {
    if (definitions_.empty()) return GetDefaultObsTimeout(type);
    float answer = 0.0f;
    bool any = false;
    for (const auto& d : definitions_) {
        // A definition without items of this type answers with the type's default, so that default
        // takes part in the maximum.
        const float t = d->MaxTimeout(type, requireAll, onlyActive);
        if (requireAll && t <= 0.0f) return 0.0f;
        if (!any || t > answer) answer = t;
        any = true;
    }
    return answer;
}

float CAdjDefList::MinTimeout(std::int32_t type, bool requireAll, bool onlyActive) const {
    float answer = 0.0f;
    bool any = false;
    for (const auto& d : definitions_) {
        // The definitions' largest time-outs, as the tide set-up has always read them.
        const float t = d->MaxTimeout(type, requireAll, onlyActive);
        if (t <= 0.0f) {
            if (requireAll) return 0.0f;
            continue;
        }
        // With time-outs of 5 and 20 in one definition and 15 in another, the values compared are
        // 20 and 15, so the answer is 15 and not 5.
        if (!any || t < answer) answer = t;
        any = true;
    }
    return any ? answer : GetDefaultObsTimeout(type);
}

// ---------------------------------------------------------------- reference position

CAdjustDef* CAdjDefList::FirstReferenceDefinition() {
    if (definitions_.empty()) return nullptr;
    for (const auto& d : definitions_) {
        sAdjustRef& reference = d->Record().reference;
        // The search also writes: each block it visits has its units filled in, including the one
        // returned, so callers can rely on coordinateKind and unit.
        InitReferenceUnits(reference);
        if (reference.x != 0.0 || reference.y != 0.0) return d.get();
    }
    // Without a horizontal position anywhere, the last definition stands in, so null is returned
    // only for an empty list. A block with only z set does not count as a position.
    return definitions_.back().get();
}

void CAdjDefList::GetReference(CAdjustDef& definition, double& x, double& y, double& z, std::int32_t& auxiliary,
                               std::uint8_t& kind, std::uint8_t& unit) {
    sAdjustRef& r = definition.Record().reference;
    // Must come before the values are read, or a block without units would hand out its unset kind
    // and unit.
    InitReferenceUnits(r);
    x = r.x;
    y = r.y;
    z = r.z;
    auxiliary = r.auxiliary;
    kind = r.coordinateKind;
    unit = r.unit;
}

void CAdjDefList::SetReferenceAll(double x, double y, double z, std::int32_t auxiliary, std::uint8_t kind,
                                  std::uint8_t unit) {
    for (const auto& d : definitions_) {
        sAdjustRef& r = d->Record().reference;
        r.x = x;
        r.y = y;
        r.z = z;
        r.auxiliary = auxiliary;
        r.coordinateKind = kind;
        r.unit = unit;
        // Marks the units as given, so that InitReferenceUnits does not replace them with its
        // defaults later; a mark already there is kept.
        if (r.unitsSet == 0) r.unitsSet = 1;
    }
}

bool CAdjDefList::SetReference(double x, double y, double z, std::int32_t auxiliary, std::uint8_t kind,
                               std::uint8_t unit) {
    if (definitions_.empty()) return false;
    SetReferenceAll(x, y, z, auxiliary, kind, unit);
    return true;
}

bool CAdjDefList::SyncReference(CAdjustDef* definition) {
    if (definitions_.empty()) return false;
    // The values are copied into locals before anything is written, because the source is normally
    // one of the blocks that get overwritten.
    double x = 0, y = 0, z = 0;
    std::int32_t auxiliary = -1;
    std::uint8_t kind = 2, unit = 25;
    if (definition)
        GetReference(*definition, x, y, z, auxiliary, kind, unit);
    else
        GetFirstReference(x, y, z, auxiliary, kind, unit);
    SetReferenceAll(x, y, z, auxiliary, kind, unit);
    return true;
}

void CAdjDefList::GetFirstReference(double& x, double& y, double& z, std::int32_t& auxiliary, std::uint8_t& kind,
                                    std::uint8_t& unit) {
    // With an empty list the arguments keep what the caller put there.
    if (CAdjustDef* d = FirstReferenceDefinition()) GetReference(*d, x, y, z, auxiliary, kind, unit);
}

void CAdjDefList::GetReferenceLatLon(double& latitude, double& longitude, bool radians) {
    // 1 - e^2 of WGS 84: the latitude of the point on the ellipsoid surface.
    constexpr double kOneMinusE2 = 0.99330562000986;
    latitude = 0.0;
    longitude = 0.0;
    const CAdjustDef* d = FirstReferenceDefinition();
    if (!d) return;
    const sAdjustRef& r = d->Record().reference;
    // The fallback definition may have no position; the answer is then 0, 0, as it is for an empty
    // list and for coordinate kinds not handled below.
    if (r.x == 0.0 && r.y == 0.0) return;
    if (r.coordinateKind == 0) {
        // Kind 0 holds latitude in x and longitude in y, in degrees, so only an answer in radians
        // needs a factor: 45 becomes about 0.785.
        const double f = radians ? std::numbers::pi / 180.0 : 1.0;
        latitude = r.x * f;
        longitude = r.y * f;
    } else if (r.coordinateKind == 2) {
        // Here the angles come out of atan2 in radians, so the factor is the other way round and
        // applies to degrees.
        const double f = radians ? 1.0 : 180.0 / std::numbers::pi;
        // On the ellipsoid surface, the tangent of the geodetic latitude is z divided by the
        // distance from the axis times 1 - e^2. For a point above or below the surface the result
        // is only an approximation.
        latitude = std::atan2(r.z, std::sqrt(r.x * r.x + r.y * r.y) * kOneMinusE2) * f;
        // atan2 takes care of the quadrant and of x = 0: x = -1 and y = 1 give 135 degrees.
        longitude = std::atan2(r.y, r.x) * f;
    }
}

// ---------------------------------------------------------------- list-wide rules

void CAdjDefList::PropagateAll() {
    for (const auto& d : definitions_) d->PropagateAll();
}

void CAdjDefList::UseOffsetsOfObjects(const CObjDefList* objects) {
    for (const auto& d : definitions_) d->UseOffsetsOfObjects(objects);
}

void CAdjDefList::SyncFilterDefinitions(CFiltDefList* filters, const CObjDefList* objects,
                                        const CNodeDefList* nodes) {
    for (const auto& d : definitions_) d->SyncFilters(filters, objects, nodes);
}

void CAdjDefList::RecomputeAllDerivedKinds() {
    for (const auto& d : definitions_) d->RecomputeDerivedKinds();
}

void CAdjDefList::RecomputeAllHeightBits(const CObjDefList* objects, const CNodeDefList* nodes) {
    for (const auto& d : definitions_) d->RecomputeHeightBits(objects, nodes);
}

void CAdjDefList::SetHeightSourceAll(std::int32_t system, int source) {
    for (const auto& d : definitions_) d->SetHeightSource(system, source);
}

bool CAdjDefList::AnyRemaining(std::int32_t excluded, std::int32_t limit,
                               const std::function<bool(const CAdjustDef&)>& test) const {
    return std::any_of(definitions_.begin(), definitions_.end(), [&](const auto& d) {
        // The value -1 switches off either filter. With excluded = 7 and limit = 0, only
        // definitions of group 0 other than id 7 are tested, which answers whether something is
        // still in use once definition 7 is left out.
        const sAdjustDef& r = d->Record();
        if (excluded != -1 && r.id == excluded) return false;
        if (limit != -1 && r.group > static_cast<std::uint32_t>(limit)) return false;
        return test(*d);
    });
}

bool CAdjDefList::UsesHeightAiding(std::int32_t system, std::int32_t excluded, std::int32_t limit) const {
    // A system id of 0 or below names no system, so the answer is false without a search.
    return system > 0 &&
           AnyRemaining(excluded, limit, [system](const CAdjustDef& d) { return d.UsesHeightAidingOfSystem(system); });
}

bool CAdjDefList::UsesHeightObservations(std::int32_t system, std::int32_t excluded, std::int32_t limit) const {
    return system > 0 &&
           AnyRemaining(excluded, limit, [system](const CAdjustDef& d) { return d.UsesHeightObsOfSystem(system); });
}

int CAdjDefList::HeightSourceOfSystem(std::int32_t system, std::int32_t excluded, std::int32_t limit) const {
    // Aiding takes precedence: one definition that uses it gives 1, even if others use height
    // observations. 0 means observations only, and -1 neither.
    if (UsesHeightAiding(system, excluded, limit)) return 1;
    if (UsesHeightObservations(system, excluded, limit)) return 0;
    return -1;
}

bool CAdjDefList::HasItemInUsage(std::int32_t observationId, std::int32_t usage, std::int32_t excluded,
                                 std::int32_t limit) const {
    return AnyRemaining(excluded, limit, [&](const CAdjustDef& d) {
        // A negative usage accepts any item, which is what HasItemFor relies on; the wrappers
        // after it ask for the fixed usages 0, 1 and 2.
        const sAdjustDefItem* item = d.FindItem(observationId);
        return item && (usage < 0 || item->image.usage == usage);
    });
}

bool CAdjDefList::HasItemFor(std::int32_t observationId, std::int32_t excluded, std::int32_t limit) const {
    return HasItemInUsage(observationId, -1, excluded, limit);
}
bool CAdjDefList::HasActiveItemFor(std::int32_t observationId, std::int32_t excluded, std::int32_t limit) const {
    return HasItemInUsage(observationId, 0, excluded, limit);
}
bool CAdjDefList::HasUsage1ItemFor(std::int32_t observationId, std::int32_t excluded, std::int32_t limit) const {
    return HasItemInUsage(observationId, 1, excluded, limit);
}
bool CAdjDefList::HasUsage2ItemFor(std::int32_t observationId, std::int32_t excluded, std::int32_t limit) const {
    return HasItemInUsage(observationId, 2, excluded, limit);
}

// ---------------------------------------------------------------- presentation

std::uintptr_t CAdjDefList::InsertTreeItem(ITreeViewControl& tree, std::uintptr_t parent, CAdjustDef* definition,
                                           int image) {
    if (!definition) return kNoTreeItem;
    const TreeItem item = tree.InsertItem(std::string(FieldText(definition->Record().name)), image, image, parent);
    // The tree keeps the bare pointer, so its item must go before the definition is removed from
    // the list.
    if (item != kNoTreeItem) tree.SetItemData(item, definition);
    return item;
}

void CAdjDefList::FillTreeForSystem(ITreeViewControl& tree, std::uintptr_t parent, std::int32_t system,
                                    int image) const {
    for (const auto& d : definitions_)
        for (std::size_t i = 0; i < d->GetItemCount(); ++i) {
            // There is one tree entry per item, so an observation used in several definitions
            // appears once for each. Unlinked items are skipped.
            const sObsDef* obs = d->GetItem(i)->observation;
            // The tree keeps the record's address as its item data.
            if (obs && obs->systemId == system) InsertObsTreeItem(tree, parent, const_cast<sObsDef*>(obs), image);
        }
}

int CAdjDefList::FillComboBox(IComboBoxControl& box, std::int32_t selectedId, bool offerPriority) const {
    box.ResetContent();
    // Redrawing is off while the box is filled and must be switched on again before returning.
    box.SetRedraw(false);
    int selection = -1;
    if (offerPriority && !definitions_.empty()) {
        const int index = box.AddString("From Priority List");
        if (index >= 0) {
            // Item data 0 marks the priority entry. The other entries hold a definition's address,
            // which is not null, so the two cannot be confused.
            box.SetItemData(index, 0);
            if (selectedId == 0) selection = index;
        }
    }
    for (const auto& d : definitions_) {
        const int index = box.AddString(std::string(FieldText(d->Record().name)));
        if (index < 0) continue;
        box.SetItemData(index, reinterpret_cast<std::intptr_t>(d.get()));
        // The first entry that fits wins, so with selectedId 0 the priority entry, if offered, is
        // kept. If nothing fits, no selection is set.
        if (selection < 0 && d->Record().id == selectedId) selection = index;
    }
    if (selection >= 0) box.SetCurSel(selection);
    box.SetRedraw(true);
    return box.GetCount();
}

void CAdjDefList::GetNamesAndIds(std::vector<std::string>& names, std::vector<std::int32_t>& ids) const {
    // Both vectors run in parallel and start with the priority entry, whose id of -1 is the value
    // for which Select searches by priority.
    names.assign(1, "Priority (Computation Setup)");
    ids.assign(1, -1);
    for (const auto& d : definitions_) {
        names.emplace_back(FieldText(d->Record().name));
        ids.push_back(d->Record().id);
    }
}

int CAdjDefList::AddFixedNodesDefinition(const CNodeDefList* nodes, CObsDefList* observations) {
    // Wraps each fixed node in an observation of its own, added to the given list, and gathers
    // them as items of one definition.
    if (!nodes || !observations) return 0;
    auto definition = std::make_unique<CAdjustDef>(-1, "[Fixed Nodes]");
    for (const sNodeDef& node : *nodes) {
        if (node.type != kNodeTypeFixed) continue;
        sObsDef obs{};
        obs.id = node.id;
        obs.nodeId = node.id;
        // Items are found by observation id: a taken id would bind this
        // item to the other observation.
        if (observations->FindById(obs.id)) {
            // Counted in 64 bits, so that one past the largest 32-bit id does not overflow. With
            // ids 3, 8 and 12 in the list, a fixed node 8 gets observation id 13.
            std::int64_t next = 1;
            for (const sObsDef& o : *observations) next = std::max<std::int64_t>(next, std::int64_t{o.id} + 1);
            // Past the largest id there is no room: take the first free one.
            if (next > std::numeric_limits<std::int32_t>::max())
                for (next = 1; observations->FindById(static_cast<std::int32_t>(next)); ++next) {
                }
            const auto free = static_cast<std::int32_t>(next);
            Orv::Project::LogWarning("[Fixed Nodes]: observation id " + std::to_string(obs.id) +
                                     " is taken, fixed node " + std::to_string(node.id) + " gets " +
                                     std::to_string(free));
            obs.id = free;
        }
        // The item keeps the returned address, so observations must not move in memory when later
        // ones are added; in the same way, the nodes must stay where they are while the definition
        // refers to them.
        const sObsDef* added = observations->AddTail(obs);
        auto item = std::make_unique<sAdjustDefItem>();
        // Clears whatever the item set up by default, so fields not filled in below are 0, and the
        // item counts as active.
        std::memset(&item->image, 0, sizeof(item->image));
        item->observation = added;
        item->image.observationId = added->id;
        item->fromNode = &node;
        item->image.fromNodeId = node.id;
        definition->AddItem(std::move(item));
    }
    // Goes to the front, which shifts the index of each other definition by one. Without a fixed
    // node the definition is discarded and the list stays as it was.
    if (definition->GetItemCount() > 0) definitions_.insert(definitions_.begin(), std::move(definition));
    // 1 means that both lists were given, not that a definition was added.
    return 1;
}
