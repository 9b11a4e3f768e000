#include "project/adjustment/AdjustDef.h"

#include "project/adjustment/AdjustDefList.h"
#include "project/definitions/ICommandBuffer.h"
#include "project/definitions/ObsDef.h"
#include "project/definitions/ObsDefList.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsPositionComponentType(std::int32_t type) {
    return type == 30 || type == 31 || type == 32 || type == 68 || type == 69;
}
constexpr std::int32_t kObsTypeHeightAiding = 40;
constexpr std::int32_t kObsTypeDiffCorrection = 33;

bool IsGpsType(std::int32_t type) { return type >= 20 && type <= 23; }

void SetLowNibbleOne(std::uint32_t& mode) { mode = (mode & ~0x0Eu) | 0x01u; }

}  // namespace

sAdjustRef::sAdjustRef() {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    auxiliary = -1;
}

void sAdjustDef::Clear() {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    referenceSystemId = -1;
    group = 2;
    flags = 0x11;
    parameter1 = 10;
    parameter2 = 1;
    parameter3 = 80.0f;
    parameter4 = 1.0f;
    priority = -1;
    parameter5 = 10;
}

void sAdjustDef::Init(std::int32_t newId, std::string_view newName) {
    Clear();
    id = newId;
    const std::size_t n = std::min(newName.size(), sizeof(name) - 1);
    if (n > 0) std::memcpy(name, newName.data(), n);
    name[n] = '\0';
}

void sAdjustDefItem::Reset() {
    std::memset(&image, 0, sizeof(image));
    image.usage = 2;
    image.flags = 7;
    image.value8 = 1.0f;
    image.value12 = 5.0f;
    image.mode = 0x20;
    image.itemId = -1;
    observation = nullptr;
    fromNode = nullptr;
    toNode = nullptr;
}

void NormaliseItem(sAdjustDefItem& item, const sObsDef* observation) {
    std::uint32_t& mode = item.image.mode;
    const std::uint32_t high = mode & 0xF0u;
    if (high != 0x10u && high != 0x20u && high != 0x40u && high != 0x80u) mode = (mode & ~0xD0u) | 0x20u;
    const std::uint32_t low = mode & 0x0Fu;
    if (low != 0 && low != 1 && low != 2 && low != 4) mode &= ~0x0Fu;
    if (!observation) return;
    const std::uint32_t nibble = mode & 0x0Fu;
    if (IsPositionComponentType(observation->type)) {
        if (nibble == 0) SetLowNibbleOne(mode);
    } else if (observation->type == kObsTypeHeightAiding) {
        if (nibble == 4 || (nibble == 0 && item.image.apriori == 0.0f)) SetLowNibbleOne(mode);
    }
}

CAdjustDef::CAdjustDef(std::int32_t id, std::string_view name) { record_.Init(id, name); }

sAdjustDefItem* CAdjustDef::FindItem(std::int32_t observationId) const {
    for (const auto& item : items_) {
        if (item->observation && item->observation->id == observationId) return item.get();
    }
    return nullptr;
}

bool CAdjustDef::AddItem(std::unique_ptr<sAdjustDefItem> item) {
    if (!item) return false;
    if (item->observation && HasItem(item->observation->id)) return false;
    sAdjustDefItem& added = *items_.emplace_back(std::move(item));
    NormaliseItem(added, added.observation);
    const float floor = record_.minTimeout > 0.0f ? record_.minTimeout : 0.0f;
    if (added.image.timeout > 0.0f && floor > added.image.timeout) {
        added.image.timeout = floor;
        if (added.image.timeout2 > 0.0f) added.image.timeout2 = floor;
    }
    RecomputeDerivedKinds();
    return true;
}

void CAdjustDef::RemoveAllItems() {
    items_.clear();
    RecomputeDerivedKinds();
}

void CAdjustDef::Reset() {
    items_.clear();
    std::memset(static_cast<void*>(&record_), 0, sizeof(record_));
}

void CAdjustDef::RecomputeDerivedKinds() {
    std::uint32_t kinds = 0;
    for (const auto& item : items_) {
        if (!item->observation || item->image.usage != 0) continue;
        if (IsGpsType(item->observation->type))
            kinds |= 0x1u;
        else if (item->observation->type == kObsTypeDiffCorrection)
            kinds |= 0x2u;
        if (kinds == 0x3u) break;
    }
    record_.derivedKinds = (record_.derivedKinds & ~0x3u) | kinds;
}

void CAdjustDef::DropReferences() {
    for (auto& item : items_) {
        item->observation = nullptr;
        item->fromNode = nullptr;
        item->toNode = nullptr;
    }
}

CAdjustDef* CAdjDefList::AddTail(std::unique_ptr<CAdjustDef> definition) {
    if (!definition) return nullptr;
    return definitions_.emplace_back(std::move(definition)).get();
}

void CAdjDefList::RemoveAll() {
    definitions_.clear();
    stage_ = 0;
}

void CAdjDefList::DropReferences() {
    for (auto& d : definitions_) d->DropReferences();
}

void CAdjDefList::ReadSettingsBlocks(const ICommandBuffer& buffer, const CObsDefList& observations) {
    RemoveAll();
    const int blocks = buffer.GetBlockCount();
    const int pairs = blocks > kFirstPairBlock - 1 ? (blocks - (kFirstPairBlock - 1)) / 2 : 0;
    for (int k = 0; k < pairs; ++k) {
        const int recordBlock = kFirstPairBlock + 2 * k;
        const int itemBlock = recordBlock + 1;
        auto definition = std::make_unique<CAdjustDef>();
        sAdjustDef record;
        if (buffer.ReadRecord(recordBlock, 1, &record, sizeof(record))) definition->Record() = record;

        // The host's count is bounded by the records the block really holds.
        const int index = itemBlock - 1;
        const std::int32_t count = buffer.GetRecordCount(index);
        const std::uint32_t recordSize = buffer.GetRecordSize(index);
        std::int64_t items = 0;
        if (count > 0 && recordSize > 0)
            items = std::min<std::int64_t>(count, static_cast<std::int64_t>(
                                                      std::min<std::uint64_t>(buffer.GetBlockByteSize(index) / recordSize,
                                                                              static_cast<std::uint64_t>(count))));
        for (std::int64_t i = 1; i <= items; ++i) {
            auto item = std::make_unique<sAdjustDefItem>();
            if (!buffer.ReadRecord(itemBlock, static_cast<int>(i), &item->image, sizeof(item->image))) continue;
            item->observation = observations.FindById(item->image.observationId);
            definition->AddItem(std::move(item));
        }
        definitions_.push_back(std::move(definition));
    }
}
