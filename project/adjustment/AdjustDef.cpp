/*
 * Fills, copies, converts and validates the settings record and items of a computation setup, and
 * keeps the record's derived bits in step with the item list. Items are built from observations,
 * copied images or the 48- and 80-byte legacy layouts, then enter through AddItem, which
 * normalises the mode, raises time-outs and refreshes the derived bits. Lookups and derived bits
 * go by the linked observation and not the id in the image, so an item counts there only while its
 * link is resolved. CAdjustDef::Reset leaves a zeroed record, so defaults must come back through
 * Init or a copied record.
 */
#include "project/adjustment/AdjustDef.h"

#include "project/common/FixedText.h"
#include "project/common/LittleEndian.h"
#include "project/definitions/NodeDef.h"
#include "project/definitions/ObsDef.h"
#include "project/definitions/ObsTypeDefaults.h"
#include "project/file/FiltDefList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

using Orv::Project::BoundedText;
using Orv::Project::LoadLE;
using Orv::Project::SetFieldText;

namespace {

// For these types NormaliseItem turns a low nibble of 0 into 1; nibbles 1, 2 and 4 stay.
bool IsPositionComponentType(std::int32_t type) {
    return type == 30 || type == 31 || type == 32 || type == 68 || type == 69;
}
constexpr std::int32_t kObsTypeHeightAiding = 40;
constexpr std::int32_t kObsTypeDiffCorrection = 33;

bool IsGpsType(std::int32_t type) { return type >= 20 && type <= 23; }

// Sets bit 0 and clears bits 1 to 3; everything above the low nibble is kept, so 0x24 becomes
// 0x21.
void SetLowNibbleOne(std::uint32_t& mode) { mode = (mode & ~0x0Eu) | 0x01u; }

// A stored float truncated toward zero; NaN gives 0 and the ends of the
// int32 range bound what lies beyond them.
std::int32_t TruncatedInt(float value) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<float>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    // As a float the int32 maximum rounds up to 2147483648, which no int32 holds. Equality must
    // therefore be caught here, or the cast below would be undefined for that value.
    if (value >= static_cast<float>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

// The flag bits that old items kept as separate words.
std::uint32_t LegacyFlags(const std::uint8_t* item) {
    // The words are not in bit order: offset 4 gives bit 0, offset 20 bit 1 and offset 12 bit 2.
    // Non-zero words at 4 and 12 alone give 0x5.
    std::uint32_t flags = 0;
    if (LoadLE<std::int32_t>(item + 4) != 0) flags |= 0x1u;
    if (LoadLE<std::int32_t>(item + 20) != 0) flags |= 0x2u;
    if (LoadLE<std::int32_t>(item + 12) != 0) flags |= 0x4u;
    return flags;
}

// A time-out of 0 counts as unset and is never raised. timeout2 is not compared itself but follows
// a raise of the first: 5 and 8 with value 10 become 10 and 10, while 12 and 8 stay as they are.
void RaiseItemTimeouts(sAdjustDefItemImage& image, float value) {
    if (image.timeout > 0.0f && value > image.timeout) {
        image.timeout = value;
        if (image.timeout2 > 0.0f) image.timeout2 = value;
    }
}

constexpr double kEarthRadius = 6371000.0;
constexpr double kNearSurface = 1000000.0;

}  // namespace

sAdjustRef::sAdjustRef() {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    auxiliary = -1;
}

void sAdjustRef::FromNode(const sNodeDef* node) {
    *this = sAdjustRef();
    if (!node) return;
    id = node->id;
    number = node->number;
    vehicleNumber = node->vehicleNumber;
    SetFieldText(name, BoundedText(node->name, sizeof node->name));
    unitsSet = node->unitsSet;
    unit = node->unit;
    coordinateKind = node->coordinateKind;
    type = node->type;
    objectId = node->objectId;
    auxiliary = node->auxiliary;
    x = node->x;
    y = node->y;
    z = node->z;
}

void sAdjustRef::CopyFrom(const sAdjustRef* block) {
    *this = sAdjustRef();
    if (block) std::memcpy(static_cast<void*>(this), block, sizeof *this);
}

double sAdjustRef::Radius() const { return std::sqrt(x * x + y * y + z * z); }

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
    // An empty string_view may hold a null pointer, which memcpy must not get even for zero bytes.
    // A name of 60 characters gives n = 49, leaving the last byte for the NUL.
    if (n > 0) std::memcpy(name, newName.data(), n);
    name[n] = '\0';
}

void sAdjustDef::ClearAndCopy(const sAdjustDef* source) {
    Clear();
    CopyRecord(source);
}

void sAdjustDef::CopyRecord(const sAdjustDef* source) {
    if (source && source != this) std::memcpy(static_cast<void*>(this), source, sizeof *this);
}

void sAdjustDef::Validate() {
    for (float* seconds : {&minTimeout, &computationTimeout})
        if (!(*seconds >= 5.0f && *seconds <= 60.0f)) *seconds = 0.0f;
    // The priority decides: 0 or more forces group 0, and a negative one only moves group 0 to 1,
    // so 1 and 2 survive.
    if (priority >= 0)
        group = 0;
    else if (group == 0)
        group = 1;
    ValidateReference(reference);
}

// The steps build on each other: a block with unset units first gets unit 25 and kind 2, and so
// also reaches the last test. That test accepts radii between 5371000 and 7371000; a block with x,
// y and z all 0 has radius 0 and keeps unit 25.
void sAdjustDef::ValidateReference(sAdjustRef& r) {
    if (r.unitsSet == 0) {
        r.unitsSet = 1;
        r.unit = 25;
        r.coordinateKind = 2;
    }
    if (r.id <= 0) {
        r.id = 10000;
        r.objectId = -2;
    }
    // Geocentric coordinates of a point on the earth are in metres already.
    if (r.coordinateKind == 2 && r.unit != 0 && std::fabs(r.Radius() - kEarthRadius) < kNearSurface) r.unit = 0;
}

void sAdjustDef::FromLegacy(const std::uint8_t (&legacy)[kLegacySize]) {
    Clear();
    // The 168 bytes end just before priority, so parameter5 keeps the 10 from Clear. derivedKinds
    // is zeroed afterwards because it is computed from the items, not taken from the stored bytes.
    std::memcpy(static_cast<void*>(this), legacy, kLegacySize);
    derivedKinds = 0;
    priority = -1;
    group = 1;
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

void sAdjustDefItem::FromObservation(const sObsDef* obs, bool keep) {
    Reset();
    AssignObservation(obs, keep);
}

void sAdjustDefItem::AssignObservation(const sObsDef* obs, bool keep) {
    if (!obs) return;
    image.apriori = obs->stdDev;
    image.timeout = obs->typeParameter;
    image.timeout2 = 0.0f;
    if (keep) {
        observation = obs;
        image.observationId = obs->id;
    }
}

void sAdjustDefItem::CopyFrom(const sAdjustDefItem& other) {
    if (&other == this) return;
    // The node ids are saved because the whole image is overwritten next; fromNode and toNode are
    // simply not assigned, so ids and links still belong together.
    const std::int32_t fromId = image.fromNodeId;
    const std::int32_t toId = image.toNodeId;
    image = other.image;
    image.fromNodeId = fromId;
    image.toNodeId = toId;
    observation = other.observation;
}

void sAdjustDefItem::CopyImage(const sAdjustDefItemImage* source, bool withReferences) {
    // Saved before Reset wipes the ids and links. With references the ids come from the source,
    // but the links stay null until they are resolved.
    const sAdjustDefItem own = *this;
    Reset();
    if (!source) return;
    image = *source;
    if (withReferences) return;
    image.observationId = own.image.observationId;
    image.fromNodeId = own.image.fromNodeId;
    image.toNodeId = own.image.toNodeId;
    observation = own.observation;
    fromNode = own.fromNode;
    toNode = own.toNode;
}

sAdjustDefItemImage sAdjustDefItem::ToFileImage() const {
    sAdjustDefItemImage out = image;
    // A linked observation's own id wins over the one in the image, which serves only unresolved
    // items.
    out.observationId = ObservationId();
    out.fromNodeId = 0;
    out.toNodeId = 0;
    return out;
}

std::int32_t sAdjustDefItem::ObservationId() const { return observation ? observation->id : image.observationId; }

void sAdjustDefItem::FromLegacy48(const std::uint8_t (&legacy)[kLegacy48Size]) {
    Reset();
    image.usage = LoadLE<std::int32_t>(legacy + 0);
    image.flags = LegacyFlags(legacy);
    image.value8 = LoadLE<float>(legacy + 8);
    image.value12 = LoadLE<float>(legacy + 16);
    // This layout stores the time-out as an unsigned integer; the 80-byte one stores a float.
    image.timeout = static_cast<float>(LoadLE<std::uint32_t>(legacy + 24));
    image.apriori = LoadLE<float>(legacy + 32);
    image.observationId = LoadLE<std::int32_t>(legacy + 36);
    image.timeout2 = 0.0f;
}

void sAdjustDefItem::FromLegacy80(const std::uint8_t (&legacy)[kLegacy80Size], const sObsDef* obs) {
    Reset();
    image.usage = LoadLE<std::int32_t>(legacy + 0);
    image.flags = LegacyFlags(legacy);
    if (legacy[56] != 0) image.flags |= 0x10u;
    if (legacy[68] != 0) image.flags |= 0x20u;
    image.value8 = LoadLE<float>(legacy + 8);
    image.value12 = LoadLE<float>(legacy + 16);
    image.mode = LoadLE<std::uint32_t>(legacy + 24);
    image.apriori = LoadLE<float>(legacy + 28);
    image.observationId = LoadLE<std::int32_t>(legacy + 32);
    image.timeout = LoadLE<float>(legacy + 52);
    // Without an observation the time-out stays 0, which later raises treat as unset.
    if (image.timeout == 0.0f && obs) image.timeout = GetDefaultObsTimeout(obs->type);
    image.value56 = LoadLE<float>(legacy + 64);
    image.value60 = TruncatedInt(LoadLE<float>(legacy + 72));
    image.value64 = TruncatedInt(LoadLE<float>(legacy + 76));
    image.timeout2 = 0.0f;
}

void NormaliseItem(sAdjustDefItem& item, const sObsDef* observation) {
    std::uint32_t& mode = item.image.mode;
    const std::uint32_t high = mode & 0xF0u;
    // Exactly one high bit may be set. Otherwise 0x10, 0x40 and 0x80 are cleared and 0x20 is set,
    // so 0x50 and 0x00 both become 0x20.
    if (high != 0x10u && high != 0x20u && high != 0x40u && high != 0x80u) mode = (mode & ~0xD0u) | 0x20u;
    const std::uint32_t low = mode & 0x0Fu;
    if (low != 0 && low != 1 && low != 2 && low != 4) mode &= ~0x0Fu;
    if (!observation) return;
    const std::uint32_t nibble = mode & 0x0Fu;
    if (IsPositionComponentType(observation->type)) {
        if (nibble == 0) SetLowNibbleOne(mode);
    } else if (observation->type == kObsTypeHeightAiding) {
        // Nibble 4 always becomes 1 here, but 0 only when there is no a-priori deviation: with 0.5
        // it stays 0.
        if (nibble == 4 || (nibble == 0 && item.image.apriori == 0.0f)) SetLowNibbleOne(mode);
    }
}

CAdjustDef::CAdjustDef(std::int32_t id, std::string_view name) {
    record_.Clear();
    Reset();
    // Must follow Reset, which zeroes the record and with it the defaults, such as
    // referenceSystemId -1.
    record_.Init(id, name);
}

CAdjustDef::CAdjustDef(const CAdjustDef& other) : CAdjustDef() { *this = other; }

CAdjustDef& CAdjustDef::operator=(const CAdjustDef& other) {
    if (this == &other) return *this;
    Reset();
    record_.CopyRecord(&other.record_);
    // Each item is a new object owned by this setup, but its links point to the same definitions
    // as the source's.
    for (const auto& item : other.items_) items_.push_back(std::make_unique<sAdjustDefItem>(*item));
    return *this;
}

void CAdjustDef::SetContext(CObjDefList* objects, CSysDefList* systems, CObsDefList* observations,
                            CNodeDefList* nodes, CFiltDefList* filters, Orv::Tides::CTideSettings* tides) {
    objects_ = objects;
    systems_ = systems;
    observations_ = observations;
    nodes_ = nodes;
    filters_ = filters;
    tides_ = tides;
}

sAdjustDefItem* CAdjustDef::FindItem(std::int32_t observationId) const {
    for (const auto& item : items_) {
        if (item->observation && item->observation->id == observationId) return item.get();
    }
    return nullptr;
}

bool CAdjustDef::AddItem(std::unique_ptr<sAdjustDefItem> item) {
    if (!item) return false;
    // Only linked items are checked for duplicates; any number without an observation may be
    // added.
    if (item->observation && HasItem(item->observation->id)) return false;
    sAdjustDefItem& added = *items_.emplace_back(std::move(item));
    NormaliseItem(added, added.observation);
    // Passing 0 selects the record's minTimeout; if that is not set either, nothing is raised.
    RaiseItemTimeouts(added.image, RaiseValue(0.0f));
    RecomputeDerivedKinds();
    return true;
}

void CAdjustDef::RemoveAllItems() {
    items_.clear();
    RecomputeDerivedKinds();
}

void CAdjustDef::RemoveItemAt(std::size_t index) {
    if (index >= items_.size()) throw std::invalid_argument("CAdjustDef::RemoveItemAt: no item at that position");
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    RecomputeDerivedKinds();
}

void CAdjustDef::RemoveItemsForObservation(std::int32_t observationId) {
    if (!HasItem(observationId)) return;
    for (auto it = items_.begin(); it != items_.end();) {
        if ((*it)->observation && (*it)->observation->id == observationId) {
            it = items_.erase(it);
            // Recomputing only reads the list, so the iterator from erase stays valid.
            RecomputeDerivedKinds();
        } else {
            ++it;
        }
    }
}

void CAdjustDef::RemoveItemsForObservation(const sAdjustDefItem& item) {
    // The id first: the item may be one of those deleted.
    if (item.observation) RemoveItemsForObservation(std::int32_t{item.observation->id});
}

void CAdjustDef::Reset() {
    SetContext(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    items_.clear();
    std::memset(static_cast<void*>(&record_), 0, sizeof(record_));
}

// Only linked items with usage 0 count. SetUsage does not touch the record, so the bits need
// recomputing after a usage change. Types 21 and 33 in use give 0x3, where the search can stop.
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

// Until links are resolved again, FindItem matches nothing. derivedKinds keeps its bits here, but
// recomputing it meanwhile would clear bits 0 and 1.
void CAdjustDef::DropReferences() {
    for (auto& item : items_) {
        item->observation = nullptr;
        item->fromNode = nullptr;
        item->toNode = nullptr;
    }
}

float CAdjustDef::RaiseValue(float seconds) const {
    if (seconds != 0.0f) return seconds;
    return record_.minTimeout > 0.0f ? record_.minTimeout : 0.0f;
}

void CAdjustDef::ApplyMinTimeout(std::int32_t observationId) {
    if (sAdjustDefItem* item = FindItem(observationId)) ApplyTimeout(*item, 0.0f);
}

void CAdjustDef::ApplyTimeout(sAdjustDefItem& item, float seconds) const {
    RaiseItemTimeouts(item.image, RaiseValue(seconds));
}

void CAdjustDef::ApplyFilterTimeout(sPosFiltDef* filter, float seconds) const {
    if (!filter) return;
    const double value = RaiseValue(seconds);
    // Unlike an item's time-out, a spanMin of 0 is raised too.
    if (filter->spanMin < value) filter->spanMin = value;
    // Checked even when spanMin was not raised. With value 10, spans 4 and 8 become 10 and 60,
    // while 4 and 12 become 10 and 12.
    if (filter->spanMax < filter->spanMin) filter->spanMax = filter->spanMin * 30.0 / 5.0;
}
