#pragma once
// Adjustment definitions (computation setups): one least-squares position
// computation of the project, a fixed 176-byte settings record and an ordered
// list of 80-byte items, one per observation the computation may take in.
// The record and the item image are the command-buffer and project-file
// formats, little-endian.
//
// An item keeps the ids of its observation and nodes in its image, exactly as
// the host sends them, and the resolved definitions beside the image. The
// links point into lists the caller owns; whoever empties such a list first
// drops the links (CAdjustDef::DropReferences) so that none is left dangling.

#include "project/file/LinkSearchOptions.h"

#include <cstddef>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

struct sObsDef;
struct sNodeDef;
struct sPosFiltDef;
struct sSysDef;
struct sObjDef;
class CHdrList;
class CAdjDefList;
class CObjDefList;
class CSysDefList;
class CObsDefList;
class CNodeDefList;
class CFiltDefList;

namespace Orv::Tides {
class CTideSettings;
}

// The reference position of a computation: a compact node definition, 72 bytes.
struct sAdjustRef {
    std::int32_t id;
    std::int32_t number;
    std::int32_t vehicleNumber;
    char name[21];                 // at most 20 characters and a NUL
    std::uint8_t unitsSet;         // 0: unit and coordinateKind were never set
    std::uint8_t unit;
    std::uint8_t coordinateKind;   // 0 geographic, 1 local grid, 2 geocentric, 9 projection
    std::int32_t type;
    std::int32_t objectId;
    std::int32_t auxiliary;
    double x;
    double y;
    double z;

    // All zero, auxiliary -1.
    sAdjustRef();
    // Reset, then the node's fields (name cut to 20 characters); only the
    // reset without a node.
    void FromNode(const sNodeDef* node);
    // Reset, then all 72 bytes of the block when one is given.
    void CopyFrom(const sAdjustRef* block);
    double Radius() const;
};
static_assert(sizeof(sAdjustRef) == 72, "adjustment reference block is 72 bytes");
static_assert(offsetof(sAdjustRef, name) == 12);
static_assert(offsetof(sAdjustRef, unitsSet) == 33);
static_assert(offsetof(sAdjustRef, coordinateKind) == 35);
static_assert(offsetof(sAdjustRef, type) == 36);
static_assert(offsetof(sAdjustRef, objectId) == 40);
static_assert(offsetof(sAdjustRef, auxiliary) == 44);
static_assert(offsetof(sAdjustRef, x) == 48);

// The settings record of one adjustment definition, 176 bytes.
struct sAdjustDef {
    char name[50];                 // at most 49 characters and a NUL
    std::uint8_t reserved50[2];
    std::int32_t id;
    std::int32_t referenceSystemId;
    std::uint32_t group;           // 0: in the priority list; 1, 2: outside it
    std::uint32_t derivedKinds;    // bit 0: a GPS item in use; bit 1: a differential-correction item
    std::uint32_t flags;
    std::int32_t parameter1;
    std::int32_t parameter2;
    float parameter3;
    float parameter4;
    float minTimeout;              // seconds; 0 none, else 5..60: floor of the items' time-outs
    float computationTimeout;      // seconds
    sAdjustRef reference;
    std::int32_t priority;         // negative while outside the priority list
    std::uint8_t parameter5;
    std::uint8_t reserved173[3];

    // Zero, then the defaults.
    void Clear();
    // Clear, then the id and at most the first 49 characters of the name.
    void Init(std::int32_t id, std::string_view name);
    // Clear, then all 176 bytes of the source when one is given.
    void ClearAndCopy(const sAdjustDef* source);
    // All 176 bytes of the source when one is given.
    void CopyRecord(const sAdjustDef* source);
    // The fix-ups of loading: time-outs outside 5..60 become 0, the group
    // follows the priority, and the reference block is validated.
    void Validate();
    // Unset units become 25 ECEF, an id of 0 or less 10000 (object -2), and
    // an ECEF point near the earth's surface loses its unit.
    static void ValidateReference(sAdjustRef& reference);

    // The record of file versions 0 and 1: the first 168 bytes, without
    // priority and parameter5.
    static constexpr std::size_t kLegacySize = 168;
    // Clear, the 168 bytes, then derivedKinds 0, priority -1 and group 1.
    void FromLegacy(const std::uint8_t (&legacy)[kLegacySize]);
};
static_assert(sizeof(sAdjustDef) == 176, "adjustment definition record is 176 bytes");
static_assert(offsetof(sAdjustDef, id) == 52);
static_assert(offsetof(sAdjustDef, group) == 60);
static_assert(offsetof(sAdjustDef, derivedKinds) == 64);
static_assert(offsetof(sAdjustDef, minTimeout) == 88);
static_assert(offsetof(sAdjustDef, reference) == 96);
static_assert(offsetof(sAdjustDef, priority) == 168);
static_assert(offsetof(sAdjustDef, parameter5) == 172);

// The 80-byte item image, as the command buffer carries it: the three
// references as ids.
struct sAdjustDefItemImage {
    std::int32_t usage;            // 0 takes part; 1, 2 do not
    std::uint32_t flags;
    float value8;
    float value12;
    std::int32_t value16;
    std::int32_t value20;
    std::uint32_t mode;            // low nibble 0, 1, 2 or 4; high nibble one of 0x10, 0x20, 0x40, 0x80
    float apriori;                 // a-priori standard deviation, observation units
    std::int32_t observationId;
    std::int32_t fromNodeId;
    std::int32_t toNodeId;
    float timeout;                 // seconds
    float timeout2;
    float value52;
    float value56;
    std::int32_t value60;
    std::int32_t value64;
    std::uint8_t reserved68[8];
    std::int32_t itemId;
};
static_assert(sizeof(sAdjustDefItemImage) == 80, "adjustment item is 80 bytes");
static_assert(offsetof(sAdjustDefItemImage, mode) == 24);
static_assert(offsetof(sAdjustDefItemImage, observationId) == 32);
static_assert(offsetof(sAdjustDefItemImage, fromNodeId) == 36);
static_assert(offsetof(sAdjustDefItemImage, toNodeId) == 40);
static_assert(offsetof(sAdjustDefItemImage, timeout) == 44);
static_assert(offsetof(sAdjustDefItemImage, itemId) == 76);

// One item: the image with its ids and, beside it, the definitions they were
// resolved to (null when not resolved or not found).
struct sAdjustDefItem {
    sAdjustDefItemImage image;
    const sObsDef* observation = nullptr;
    const sNodeDef* fromNode = nullptr;
    const sNodeDef* toNode = nullptr;

    // The defaults: usage 2, flags 7, value8 1.0, value12 5.0, mode 0x20,
    // itemId -1, everything else 0 and no links.
    sAdjustDefItem() { Reset(); }
    void Reset();

    // Reset, then AssignObservation.
    void FromObservation(const sObsDef* observation, bool keep);
    // The a-priori deviation and time-out of the observation, timeout2 0, and
    // with `keep` the observation itself (and its id); nothing without one.
    void AssignObservation(const sObsDef* observation, bool keep);
    // Every field of the other item but the two nodes (ids and links).
    void CopyFrom(const sAdjustDefItem& other);
    // Reset, the 80 bytes of the image, then (unless `withReferences`) the
    // item's own three references back. Without an image only the reset.
    void CopyImage(const sAdjustDefItemImage* source, bool withReferences);
    // The item as the project file keeps it: the observation id, no nodes.
    sAdjustDefItemImage ToFileImage() const;
    // The id of the observation: the linked one's, else the id in the image.
    std::int32_t ObservationId() const;

    // The items of file versions 0 to 2 (48 bytes) and 3 (80 bytes, whose
    // time-out 0 means the default of the observation's type).
    static constexpr std::size_t kLegacy48Size = 48;
    static constexpr std::size_t kLegacy80Size = 80;
    void FromLegacy48(const std::uint8_t (&legacy)[kLegacy48Size]);
    void FromLegacy80(const std::uint8_t (&legacy)[kLegacy80Size], const sObsDef* observation);
};

class CAdjustDef {
public:
    CAdjustDef() : CAdjustDef(0, std::string_view{}) {}
    explicit CAdjustDef(std::string_view name) : CAdjustDef(0, name) {}
    CAdjustDef(std::int32_t id, std::string_view name);
    virtual ~CAdjustDef() = default;
    // The record and copies of the items (their references included); the
    // context is not copied.
    CAdjustDef(const CAdjustDef& other);
    CAdjustDef& operator=(const CAdjustDef& other);

    sAdjustDef& Record() { return record_; }
    const sAdjustDef& Record() const { return record_; }
    void InitRecord(std::int32_t id, std::string_view name) { record_.Init(id, name); }

    // The definition lists and tide settings the rules consult; borrowed,
    // cleared by Reset.
    void SetContext(CObjDefList* objects, CSysDefList* systems, CObsDefList* observations, CNodeDefList* nodes,
                    CFiltDefList* filters, Orv::Tides::CTideSettings* tides);
    CObjDefList* Objects() const { return objects_; }
    CSysDefList* Systems() const { return systems_; }
    CObsDefList* Observations() const { return observations_; }
    CNodeDefList* Nodes() const { return nodes_; }
    CFiltDefList* Filters() const { return filters_; }
    Orv::Tides::CTideSettings* Tides() const { return tides_; }

    std::size_t GetItemCount() const { return items_.size(); }
    sAdjustDefItem* GetItem(std::size_t index) const {
        return index < items_.size() ? items_[index].get() : nullptr;
    }

    // Takes an item in, unless it refers to an observation an item already
    // refers to (false; the item is destroyed). Normalises its mode, raises
    // its time-outs to the record's floor and recomputes derivedKinds.
    bool AddItem(std::unique_ptr<sAdjustDefItem> item);
    // An item linked to an observation of that id.
    bool HasItem(std::int32_t observationId) const { return FindItem(observationId) != nullptr; }
    sAdjustDefItem* FindItem(std::int32_t observationId) const;
    sAdjustDefItem* FindItem(const std::int32_t* observationId) const {
        return observationId ? FindItem(*observationId) : nullptr;
    }
    void RemoveAllItems();
    // Throws std::invalid_argument for an index that names no item.
    void RemoveItemAt(std::size_t index);
    // Every item linked to an observation of that id (of the item's
    // observation); nothing for an item without one.
    void RemoveItemsForObservation(std::int32_t observationId);
    void RemoveItemsForObservation(const sAdjustDefItem& item);
    // Deletes the items, forgets the context and zeroes the record (without
    // defaults).
    void Reset();
    // Bits 0 (GPS, types 20-23) and 1 (differential correction, type 33) of
    // derivedKinds from the items in use; the other bits stay.
    void RecomputeDerivedKinds();
    // Forgets every item's links; the ids stay in the images.
    void DropReferences();

    // Time-out raises: to `seconds`, or when that is 0 to the record's
    // minTimeout (none when not positive). An item's time-out that is set and
    // below the value takes it, and its second time-out with it when set; a
    // filter's time-out below the value takes it, and a second time-out
    // below the first becomes six times the first.
    void ApplyMinTimeout(std::int32_t observationId);
    void ApplyTimeout(sAdjustDefItem& item, float seconds) const;
    void ApplyFilterTimeout(sPosFiltDef* filter, float seconds) const;

    // ---- the objects as a network (connectivity) ----
    // Connected objects: object id -> mark, visited in ascending id. A
    // positive mark: the object's own links were followed; its magnitude
    // counts the observation links on the way.
    using ObjectMarks = std::map<std::int32_t, std::int32_t>;
    // Any system: the system exclusion of the height counts excludes none.
    static constexpr std::int32_t kAnySystem = INT32_MIN;

    bool ConnectedObjects(ObjectMarks& marks, std::int32_t object, const CObjDefList* objects,
                          const CNodeDefList* nodes, const CHdrList* headers, bool recursive, bool acceptLines) const;
    bool ConnectedObjectsWithObservations(ObjectMarks& marks, std::int32_t object, const CObjDefList* objects,
                                          const CNodeDefList* nodes, const CHdrList* headers, bool recursive,
                                          bool acceptLines) const;
    bool ConnectedObjectsByOptions(ObjectMarks& marks, std::int32_t object, const CObjDefList* objects,
                                   const CNodeDefList* nodes, const CHdrList* headers,
                                   LinkSearchOptions options) const;
    bool ConnectedObjectsWithObservationsByOptions(ObjectMarks& marks, std::int32_t object,
                                                   const CObjDefList* objects, const CNodeDefList* nodes,
                                                   const CHdrList* headers, LinkSearchOptions options) const;
    // A node link from (to) another, actively computed object ends (starts) at the object.
    bool IsLinkedFrom(std::int32_t object, bool flag, const CNodeDefList* nodes, const CHdrList* headers) const;
    bool IsLinkedTo(std::int32_t object, bool flag, const CNodeDefList* nodes, const CHdrList* headers) const;
    bool ComputesObjectConnected(std::int32_t object, const CObjDefList* objects, const CNodeDefList* nodes,
                                 const CHdrList* headers) const;
    bool ActivelyComputesObjectConnected(std::int32_t object, const CObjDefList* objects, const CNodeDefList* nodes,
                                         const CHdrList* headers, bool positioningOnly) const;

    // ---- height determination ----
    bool CountHeightAiding(std::int32_t object, const CNodeDefList* nodes, std::int32_t excludedSystem,
                           int& count, std::int32_t& firstObservation) const;
    bool CountHeightSources(std::int32_t object, const CNodeDefList* nodes, std::int32_t excludedSystem,
                            int& count, std::int32_t& observation) const;
    // Along link observations (USBL dZ, vertical angle, old layback) that
    // never turn back to `excludedObject`; an object is entered once.
    bool HeightAidedChain(std::int32_t object, const CNodeDefList* nodes, std::int32_t excludedObject,
                          std::int32_t& observation) const;
    bool HeightDeterminedChain(std::int32_t object, const CNodeDefList* nodes, std::int32_t excludedObject,
                               std::int32_t& observation) const;
    // Through the objects connected by node links.
    bool ConnectedHeightAided(std::int32_t object, const CObjDefList* objects, const CNodeDefList* nodes,
                              const CHdrList* headers, std::int32_t excludedObject, int& count,
                              std::int32_t& observation) const;
    bool ConnectedHeightDetermined(std::int32_t object, const CObjDefList* objects, const CNodeDefList* nodes,
                                   const CHdrList* headers, std::int32_t excludedObject, int& count,
                                   std::int32_t& observation) const;
    // Directly, along a chain (count 1) or, with a header list, through
    // connected objects.
    bool IsHeightAided(std::int32_t object, const CObjDefList* objects, const CNodeDefList* nodes,
                       const CHdrList* headers, std::int32_t excludedSystem, std::int32_t excludedObject, int& count,
                       std::int32_t& observation) const;
    bool IsHeightDetermined(std::int32_t object, const CObjDefList* objects, const CNodeDefList* nodes,
                            const CHdrList* headers, std::int32_t excludedSystem, std::int32_t excludedObject,
                            int& count, std::int32_t& observation) const;

    // ---- predicates over the items (items without observation never match) ----
    bool ComputesObject(std::int32_t object, const CNodeDefList* nodes) const;
    bool ActivelyComputesObject(std::int32_t object, const CNodeDefList* nodes, bool positioningOnly) const;
    bool ComputesObjectOfNode(std::int32_t node, const CObjDefList* objects, const CNodeDefList* nodes) const;
    bool ActivelyComputesObjectOfNode(std::int32_t node, const CObjDefList* objects, const CNodeDefList* nodes,
                                      bool positioningOnly) const;
    bool UsesNode(std::int32_t node, bool includeOffsets) const;
    bool ActivelyUsesNode(std::int32_t node, bool includeOffsets, bool positioningOnly) const;
    bool UsesSystemAtObject(std::int32_t system, std::int32_t object) const;
    bool ActivelyUsesSystemAtObject(std::int32_t system, std::int32_t object, bool positioningOnly) const;
    bool ActivelyUsesSystem(const sSysDef* system, std::int32_t object, bool positioningOnly) const;
    bool IsActive(std::int32_t observationId) const { return IsActive(FindItem(observationId)); }
    bool IsSecondary(std::int32_t observationId) const { return IsSecondary(FindItem(observationId)); }
    bool IsInactive(std::int32_t observationId) const { return IsInactive(FindItem(observationId)); }
    bool IsActive(const sObsDef* observation) const;
    bool IsSecondary(const sObsDef* observation) const;
    bool IsInactive(const sObsDef* observation) const;
    static bool IsActive(const sAdjustDefItem* item) { return item && item->image.usage == 0; }
    static bool IsSecondary(const sAdjustDefItem* item) { return item && item->image.usage == 1; }
    static bool IsInactive(const sAdjustDefItem* item) { return item && item->image.usage == 2; }
    static bool ItemHasObservation(const sAdjustDefItem* item) { return item && item->observation; }
    bool HasSecondaryItemOfSystem(const sSysDef* system, bool positioningOnly) const;
    bool HasInactiveItemOfSystem(const sSysDef* system, bool positioningOnly) const;
    bool HasItemOfSystemType(std::int32_t system, std::int32_t observationType) const;
    bool HasActiveItemOfSystemType(std::int32_t system, std::int32_t observationType) const;
    bool PositionsObjectDirectly(std::int32_t object) const;
    bool HasHeightReference(const CNodeDefList* nodes) const;
    bool UsesHeightAidingObs(bool flag) const;
    bool UsesHeightAidingOfSystem(std::int32_t system) const;
    bool UsesHeightObsOfSystem(std::int32_t system) const;
    // 1 height aiding, 0 height observations, -1 neither.
    int HeightSourceOf(std::int32_t system) const;
    bool IsPositioningInContext(const sObsDef* observation) const;
    static bool IsReferenceCandidate(const sSysDef* system);
    bool IsReferenceSystem(const sSysDef* system) const;
    const sObsDef* FirstListedObservation(const CObsDefList* observations) const;
    const sNodeDef* FirstAdjustableNodeUsed(const CNodeDefList* nodes) const;

    // ---- observation selection (usage 0 active, 1 secondary, 2 inactive) ----
    // Each rule reads the context; one whose context is missing does nothing
    // (and answers false).
    void Activate(const sObsDef* observation);
    void SetSecondary(const sObsDef* observation);
    void Deactivate(const sObsDef* observation);
    // A new inactive item for the observation (from the template's 80 bytes
    // and references when one is given); false when it has one already.
    bool AddForObservation(const sObsDef* observation, const sAdjustDefItem* templateItem);
    // True when the state changed.
    static bool SetItemUsage0(sAdjustDefItem* item) { return SetUsage(item, 0); }
    static bool SetItemUsage1(sAdjustDefItem* item) { return SetUsage(item, 1); }
    static bool SetItemUsage2(sAdjustDefItem* item) { return SetUsage(item, 2); }

    // The consequences of a change: offsets of the objects an active
    // observation touches, and the offset a USBL observation measures.
    void Propagate(const sObsDef* observation);
    void PropagateAll();
    void UseOffsetsOfObject(std::int32_t object);
    void UseOffsetsOfObjects(const CObjDefList* objects);
    // Inactive items for the candidates among the context's observations;
    // attitude items take the settings of the first other setup that has one.
    void BuildDefaultSelection(const CAdjDefList* others);
    void ApplySystem(const sSysDef* system, const CHdrList* headers, bool checkHeight);
    void ApplySystem(const sSysDef* system, bool checkHeight) { ApplySystem(system, nullptr, checkHeight); }
    void ApplySystem(const sSysDef* system) { ApplySystem(system, nullptr, false); }
    void DeactivateObject(std::int32_t object);
    void DeactivateSystem(const sSysDef* system);
    // Whether a reference system is in use; with `search` the first actively
    // used candidate of the system list becomes it when the current is not.
    bool EnsureReferenceSystem(bool search);
    // 0: the system's Height observations, 1: its Height Aiding, else neither.
    void SetHeightSource(std::int32_t system, int source);
    void RecomputeHeightBits(const CObjDefList* objects, const CNodeDefList* nodes);

    // Time-outs (5 to 60 seconds; others change nothing).
    void ApplyTimeoutToPositioning(float seconds);
    void ApplyTimeoutToObjectObservations(const CAdjDefList* definitions, float seconds);
    void ApplyTimeoutToSystemObject(const sSysDef* system, float seconds);
    // The setup's position filters (keyed by its id and an object id) follow
    // the objects it computes.
    void SyncFilters(CFiltDefList* filters, const CObjDefList* objects, const CNodeDefList* nodes);
    void CopyFiltersFrom(const CAdjustDef& other, CFiltDefList* filters, const CObjDefList* objects,
                         const CNodeDefList* nodes);
    // The record's time-out, else the smallest filter time-out of the objects
    // computed, starting from (and so never above) 5 seconds.
    double ComputationTimeout(const CFiltDefList* filters, const CObjDefList* objects,
                              const CNodeDefList* nodes) const;
    // Position items scaled from unit 25 to the unit of their system's first
    // Height observation (the context's list without one); the count scaled.
    int ScaleOwnPositionItems(const CObsDefList* observations);

    // The list comparison for one definition (items, then the record) and
    // for the record alone: 0 equal, 999 unmatched items or settings, 888
    // another reference node, else -1 or 1.
    int Compare(const CAdjustDef& other) const;
    int CompareRecord(const CAdjustDef& other) const;

    // Over the items of an observation type (only active: usage 0): the
    // largest and the smallest positive time-out; 0 when all are required
    // and one is unset; the type's default without such items.
    float MaxTimeout(std::int32_t type, bool requireAll, bool onlyActive) const;
    float MinTimeout(std::int32_t type, bool requireAll, bool onlyActive) const;

    static constexpr std::int32_t kNoObject = INT32_MIN;

private:
    static bool SetUsage(sAdjustDefItem* item, std::int32_t usage) {
        if (!item || item->image.usage == usage) return false;
        item->image.usage = usage;
        return true;
    }
    sAdjustDefItem* EnsureItem(const sObsDef* observation);
    void SetUsageAndPropagate(const sObsDef* observation, std::int32_t usage);
    std::vector<const sObsDef*> ItemObservations() const;
    void RaiseObjectObservations(const sObjDef& object, float value, const CAdjDefList* definitions) const;
    float RaiseValue(float seconds) const;
    template <typename Pred>
    bool AnyItem(Pred&& pred) const;
    bool ComputesObjectWhere(std::int32_t object, const CNodeDefList* nodes, bool activeOnly,
                             bool positioningOnly) const;
    struct LinkSearch;
    bool Connect(ObjectMarks& marks, std::int32_t object, const CObjDefList* objects, const CNodeDefList* nodes,
                 const CHdrList* headers, const LinkSearch& search) const;
    bool Chain(std::int32_t object, const CNodeDefList* nodes, std::int32_t excludedObject, bool determined,
               std::set<std::int32_t>& entered, std::int32_t& observation) const;
    bool ConnectedHeight(std::int32_t object, const CObjDefList* objects, const CNodeDefList* nodes,
                         const CHdrList* headers, std::int32_t excludedObject, bool determined, int& count,
                         std::int32_t& observation) const;

    CObjDefList* objects_ = nullptr;
    CSysDefList* systems_ = nullptr;
    CObsDefList* observations_ = nullptr;
    CNodeDefList* nodes_ = nullptr;
    CFiltDefList* filters_ = nullptr;
    Orv::Tides::CTideSettings* tides_ = nullptr;
    std::vector<std::unique_ptr<sAdjustDefItem>> items_;
    sAdjustDef record_;
};

// The mode normalising of AddItem, for an item and its observation (may be null).
void NormaliseItem(sAdjustDefItem& item, const sObsDef* observation);
