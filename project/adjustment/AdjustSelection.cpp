// Which observations a computation setup uses: the predicates over its
// items, the usage changes and their consequences, and the time-out and
// position filter rules.
#include "project/adjustment/AdjustDef.h"

#include "legacy_geodesy_base/units/UnitTypes.h"
#include "project/adjustment/AdjustDefList.h"
#include "project/definitions/DefinitionPredicates.h"
#include "project/definitions/NodeDef.h"
#include "project/definitions/ObjDefList.h"
#include "project/definitions/ObsDef.h"
#include "project/definitions/ObsDefList.h"
#include "project/definitions/SysDefList.h"
#include "project/file/FiltDefList.h"
#include "tides/TideSettings.h"

#include <initializer_list>

namespace {

// Missing node lists and unknown node ids both count as "not on the object", so callers need no
// null check before asking.
bool OnObject(const CNodeDefList* nodes, std::int32_t nodeId, std::int32_t object) {
    const sNodeDef* n = nodes ? nodes->FindById(nodeId) : nullptr;
    return n && n->objectId == object;
}

bool IsOneOf(std::int32_t type, std::initializer_list<std::int32_t> types) {
    for (const std::int32_t t : types)
        if (t == type) return true;
    return false;
}

}  // namespace

// Shared scan behind most of the predicates here. Items without an observation are skipped, so a
// predicate gets a valid reference, and the scan stops at the first match. An empty setup gives
// false.
template <typename Pred>
bool CAdjustDef::AnyItem(Pred&& pred) const {
    for (const auto& item : items_)
        if (item->observation && pred(*item, *item->observation)) return true;
    return false;
}

// The observation alone decides first. Only the pipe bundle test needs the object, node and system
// lists, so with one of them unset a pipe bundle observation counts as not positioning.
bool CAdjustDef::IsPositioningInContext(const sObsDef* obs) const {
    if (!obs) return false;
    if (IsPositioningObs(obs)) return true;
    return objects_ && nodes_ && systems_ && IsPipeBundleObs(obs, nodes_, objects_, systems_);
}

// An object counts as computed when an observation starts at one of its nodes that is not fixed in
// position, or ends at one of its adjustable nodes. The two public variants differ only in the
// flags: one takes items of every usage, the other only active ones.
bool CAdjustDef::ComputesObjectWhere(std::int32_t object, const CNodeDefList* nodes, bool activeOnly,
                                     bool positioningOnly) const {
    if (!nodes) return false;
    return AnyItem([&](const sAdjustDefItem& item, const sObsDef& obs) {
        // Usage codes: 0 is active, 1 is secondary, 2 is inactive. Activate, SetSecondary and
        // Deactivate write these values, and the predicates compare against them directly.
        if (activeOnly && item.image.usage != 0) return false;
        if (positioningOnly && !IsPositioningInContext(&obs)) return false;
        const sNodeDef* node = nodes->FindById(obs.nodeId);
        // Without a known start node the observation is dropped altogether, even if its end node
        // lies on the object.
        if (!node) return false;
        if (!IsFixedPositionNode(node) && node->objectId == object) return true;
        const sNodeDef* second = nodes->FindById(obs.toNodeId);
        return second && IsAdjustableNode(second) && second->objectId == object;
    });
}

bool CAdjustDef::ComputesObject(std::int32_t object, const CNodeDefList* nodes) const {
    return ComputesObjectWhere(object, nodes, false, false);
}

bool CAdjustDef::ActivelyComputesObject(std::int32_t object, const CNodeDefList* nodes, bool positioningOnly) const {
    return ComputesObjectWhere(object, nodes, true, positioningOnly);
}

bool CAdjustDef::ComputesObjectOfNode(std::int32_t node, const CObjDefList* objects, const CNodeDefList* nodes) const {
    const sObjDef* object = objects ? objects->ObjectOfNode(node, nodes) : nullptr;
    return object && ComputesObject(object->id, nodes);
}

bool CAdjustDef::ActivelyComputesObjectOfNode(std::int32_t node, const CObjDefList* objects,
                                              const CNodeDefList* nodes, bool positioningOnly) const {
    const sObjDef* object = objects ? objects->ObjectOfNode(node, nodes) : nullptr;
    return object && ActivelyComputesObject(object->id, nodes, positioningOnly);
}

// Either end of an observation may match. Ids of zero or below are refused first, so an
// observation end holding such an id cannot produce a match.
bool CAdjustDef::UsesNode(std::int32_t node, bool includeOffsets) const {
    return node > 0 && AnyItem([&](const sAdjustDefItem&, const sObsDef& obs) {
               if (!includeOffsets && IsOffsetObsType(&obs)) return false;
               return obs.nodeId == node || obs.toNodeId == node;
           });
}

bool CAdjustDef::ActivelyUsesNode(std::int32_t node, bool includeOffsets, bool positioningOnly) const {
    return node > 0 && AnyItem([&](const sAdjustDefItem& item, const sObsDef& obs) {
               if (item.image.usage != 0 || (positioningOnly && !IsPositioningInContext(&obs))) return false;
               if (!includeOffsets && IsOffsetObsType(&obs)) return false;
               return obs.nodeId == node || obs.toNodeId == node;
           });
}

// An object id of zero or below means "at any object". Only a positive id needs the node list,
// which is why a missing list fails the call in that case alone.
bool CAdjustDef::UsesSystemAtObject(std::int32_t system, std::int32_t object) const {
    if (object > 0 && !nodes_) return false;
    return AnyItem([&](const sAdjustDefItem&, const sObsDef& obs) {
        if (obs.systemId != system) return false;
        return object <= 0 || OnObject(nodes_, obs.nodeId, object) || OnObject(nodes_, obs.toNodeId, object);
    });
}

bool CAdjustDef::ActivelyUsesSystemAtObject(std::int32_t system, std::int32_t object, bool positioningOnly) const {
    if (object > 0 && !nodes_) return false;
    return AnyItem([&](const sAdjustDefItem& item, const sObsDef& obs) {
        if (item.image.usage != 0 || obs.systemId != system) return false;
        if (positioningOnly && !IsPositioningInContext(&obs)) return false;
        return object <= 0 || OnObject(nodes_, obs.nodeId, object) || OnObject(nodes_, obs.toNodeId, object);
    });
}

// Takes the system as a pointer that may be null, so the result of a failed lookup can be passed
// straight in, as EnsureReferenceSystem does.
bool CAdjustDef::ActivelyUsesSystem(const sSysDef* system, std::int32_t object, bool positioningOnly) const {
    return system && system->systemId > 0 && ActivelyUsesSystemAtObject(system->systemId, object, positioningOnly);
}

bool CAdjustDef::IsActive(const sObsDef* obs) const { return obs && IsActive(FindItem(obs->id)); }
bool CAdjustDef::IsSecondary(const sObsDef* obs) const { return obs && IsSecondary(FindItem(obs->id)); }
bool CAdjustDef::IsInactive(const sObsDef* obs) const { return obs && IsInactive(FindItem(obs->id)); }

bool CAdjustDef::HasSecondaryItemOfSystem(const sSysDef* system, bool positioningOnly) const {
    return system && AnyItem([&](const sAdjustDefItem& item, const sObsDef& obs) {
               return item.image.usage == 1 && obs.systemId == system->systemId &&
                      (!positioningOnly || IsPositioningInContext(&obs));
           });
}

bool CAdjustDef::HasInactiveItemOfSystem(const sSysDef* system, bool positioningOnly) const {
    return system && AnyItem([&](const sAdjustDefItem& item, const sObsDef& obs) {
               return item.image.usage == 2 && obs.systemId == system->systemId &&
                      (!positioningOnly || IsPositioningInContext(&obs));
           });
}

bool CAdjustDef::HasItemOfSystemType(std::int32_t system, std::int32_t type) const {
    return AnyItem([&](const sAdjustDefItem&, const sObsDef& obs) { return obs.systemId == system && obs.type == type; });
}

bool CAdjustDef::HasActiveItemOfSystemType(std::int32_t system, std::int32_t type) const {
    return AnyItem([&](const sAdjustDefItem& item, const sObsDef& obs) {
        return item.image.usage == 0 && obs.systemId == system && obs.type == type;
    });
}

// The object is looked for at different ends: GPS and position observations place their start
// node, while a USBL observation places its end node. Secondary and inactive items do not count.
bool CAdjustDef::PositionsObjectDirectly(std::int32_t object) const {
    if (!nodes_) return false;
    return AnyItem([&](const sAdjustDefItem& item, const sObsDef& obs) {
        if (item.image.usage != 0) return false;
        if ((IsGpsObsType(&obs) || IsPosObsType(&obs)) && OnObject(nodes_, obs.nodeId, object)) return true;
        return IsUsblObsType(&obs) && OnObject(nodes_, obs.toNodeId, object);
    });
}

// True when an active item either is a pseudo range or height observation, or touches a node of
// the fixed type at one of its ends. Without a node list only the first test can succeed.
bool CAdjustDef::HasHeightReference(const CNodeDefList* nodes) const {
    return AnyItem([&](const sAdjustDefItem& item, const sObsDef& obs) {
        if (item.image.usage != 0) return false;
        if (IsPseudoRangeOrHeightObs(&obs)) return true;
        for (const std::int32_t id : {obs.nodeId, obs.toNodeId}) {
            const sNodeDef* n = nodes ? nodes->FindById(id) : nullptr;
            if (n && n->type == kNodeTypeFixed) return true;
        }
        return false;
    });
}

bool CAdjustDef::UsesHeightAidingObs(bool flag) const {
    return flag && AnyItem([](const sAdjustDefItem& item, const sObsDef& obs) {
               return item.image.usage == 0 && IsHeightAidingSquatOrFroudeObs(&obs);
           });
}

bool CAdjustDef::UsesHeightAidingOfSystem(std::int32_t system) const {
    return AnyItem([&](const sAdjustDefItem& item, const sObsDef& obs) {
        return item.image.usage == 0 && obs.systemId == system && IsHeightAidingSquatOrFroudeObs(&obs);
    });
}

bool CAdjustDef::UsesHeightObsOfSystem(std::int32_t system) const {
    return AnyItem([&](const sAdjustDefItem& item, const sObsDef& obs) {
        return item.image.usage == 0 && obs.systemId == system && IsPseudoRangeOrHeightObs(&obs);
    });
}

// Returns 1 for height aiding, 0 for a height observation and -1 when the system has neither
// active. Aiding is asked first, so a system with both reports 1. SetHeightSource uses the same 0
// and 1, and ApplySystem branches on all three.
int CAdjustDef::HeightSourceOf(std::int32_t system) const {
    if (UsesHeightAidingOfSystem(system)) return 1;
    return UsesHeightObsOfSystem(system) ? 0 : -1;
}

bool CAdjustDef::IsReferenceCandidate(const sSysDef* system) {
    return system && IsOneOf(system->systemType, {2, 10, 11, 12});
}

bool CAdjustDef::IsReferenceSystem(const sSysDef* system) const {
    return system && system->systemId == record_.referenceSystemId;
}

// Order comes from the given observation list, not from the order in which items were added to
// this setup.
const sObsDef* CAdjustDef::FirstListedObservation(const CObsDefList* observations) const {
    if (!observations) return nullptr;
    for (const sObsDef& obs : *observations)
        if (HasItem(obs.id)) return &obs;
    return nullptr;
}

// Here the item order decides, and within an item the start node goes before the end node. Node
// ids that cannot be resolved are passed over.
const sNodeDef* CAdjustDef::FirstAdjustableNodeUsed(const CNodeDefList* nodes) const {
    if (!nodes) return nullptr;
    for (const auto& item : items_) {
        if (!item->observation) continue;
        for (const std::int32_t id : {item->observation->nodeId, item->observation->toNodeId}) {
            const sNodeDef* n = nodes->FindById(id);
            if (n && n->id > 0 && IsAdjustableNode(n)) return n;
        }
    }
    return nullptr;
}

// ---- usage changes ----

sAdjustDefItem* CAdjustDef::EnsureItem(const sObsDef* obs) {
    if (!obs) return nullptr;
    if (!HasItem(obs->id)) AddForObservation(obs, nullptr);
    return FindItem(obs->id);
}

// Returns false without touching anything if the observation already has an item, so repeated
// calls keep the settings and usage of the first one.
bool CAdjustDef::AddForObservation(const sObsDef* obs, const sAdjustDefItem* templateItem) {
    if (obs && HasItem(obs->id)) return false;
    auto item = std::make_unique<sAdjustDefItem>();
    item->FromObservation(obs, true);
    // A template replaces everything FromObservation filled in. The usage is then forced to
    // inactive, so settings taken from another setup do not bring its active state with them.
    if (templateItem) {
        *item = *templateItem;
        item->image.usage = 2;
    }
    return AddItem(std::move(item));
}

// Activation has consequences: the time-out is reapplied, dependent offsets are adjusted and the
// reference system is checked. Because Propagate can call back into this method, the early return
// for an already active item, and setting the usage before propagating, are what end the
// recursion.
void CAdjustDef::Activate(const sObsDef* obs) {
    sAdjustDefItem* item = EnsureItem(obs);
    if (!item || item->image.usage == 0) return;
    item->image.usage = 0;
    ApplyTimeout(*item, 0.0f);
    Propagate(obs);
    EnsureReferenceSystem(true);
}

// Propagation runs only when SetUsage reports true. Unlike Activate, this path does not itself
// reapply a time-out or look for a reference system.
void CAdjustDef::SetUsageAndPropagate(const sObsDef* obs, std::int32_t usage) {
    if (SetUsage(EnsureItem(obs), usage)) Propagate(obs);
}

void CAdjustDef::SetSecondary(const sObsDef* obs) { SetUsageAndPropagate(obs, 1); }
void CAdjustDef::Deactivate(const sObsDef* obs) { SetUsageAndPropagate(obs, 2); }

// Keeps the recorded reference system as long as it has an active positioning item. Otherwise, if
// searching is allowed, the first candidate in list order with such an item replaces it. When none
// qualifies the recorded id stays as it was and the result is false, so callers must not read the
// id as proof of a usable reference.
bool CAdjustDef::EnsureReferenceSystem(bool search) {
    if (!systems_) return false;
    if (ActivelyUsesSystem(systems_->FindById(record_.referenceSystemId), 0, true)) return true;
    if (!search) return false;
    for (const sSysDef& system : *systems_) {
        if (IsReferenceCandidate(&system) && ActivelyUsesSystem(&system, 0, true)) {
            record_.referenceSystemId = system.systemId;
            return true;
        }
    }
    return false;
}

// ---- propagation ----

void CAdjustDef::Propagate(const sObsDef* obs) {
    while (obs) {
        const sObsDef* next = nullptr;
        // Offsets are excluded so that activating one does not set off another round of offset
        // activation for the same object.
        if (IsActive(obs) && !IsOffsetObsType(obs) && objects_ && nodes_) {
            for (const std::int32_t node : {obs->nodeId, obs->toNodeId})
                if (const sObjDef* object = objects_->ObjectOfNode(node, nodes_)) UseOffsetsOfObject(object->id);
        }
        if (IsUsblObsType(obs) && observations_ && nodes_) {
            const sNodeDef* a = nodes_->FindById(obs->nodeId);
            const sNodeDef* b = nodes_->FindById(obs->toNodeId);
            // Both ends on one object means the observation measures a distance inside that
            // object, the same quantity an offset describes. Across two objects there is no such
            // pair and nothing more happens.
            if (a && b && a->objectId == b->objectId) {
                // The offset that the USBL observation measures: Offset X for dX and so on.
                const sObsDef* offset = nullptr;
                for (const sObsDef& o : *observations_) {
                    // The partner is found by type number, six below the USBL type, and by the
                    // same end node. The first match in the list is taken.
                    if (o.type == obs->type - 6 && o.toNodeId == obs->toNodeId) {
                        offset = &o;
                        break;
                    }
                }
                if (!offset) break;
                // The USBL observation no longer supplies the value, so its offset takes over.
                // Activate then runs its own propagation, and this loop can stop.
                if (!IsActive(obs)) {
                    if (!IsActive(offset)) Activate(offset);
                    break;
                }
                if (!IsActive(offset)) break;
                // With the USBL observation active, the offset steps back to secondary rather than
                // inactive. UseOffsetsOfObject wakes only inactive offsets, so a later pass does
                // not switch this one on again.
                if (!SetUsage(EnsureItem(offset), 1)) break;
                next = offset;
            }
        }
        obs = next;
    }
}

void CAdjustDef::PropagateAll() {
    if (!observations_) return;
    for (const sObsDef& obs : *observations_) Propagate(&obs);
}

// Wakes the inactive offsets that start on the object. Secondary ones are left alone, since
// Propagate gives that usage to offsets replaced by a USBL observation.
void CAdjustDef::UseOffsetsOfObject(std::int32_t object) {
    if (!observations_ || !nodes_) return;
    for (const sObsDef& obs : *observations_)
        if (IsOffsetObsType(&obs) && IsInactive(FindItem(obs.id)) && OnObject(nodes_, obs.nodeId, object))
            Activate(&obs);
}

// Applies only to objects that an active positioning item computes; offsets of other objects keep
// their usage.
void CAdjustDef::UseOffsetsOfObjects(const CObjDefList* objects) {
    if (!objects || !nodes_) return;
    for (const sObjDef& object : *objects)
        if (ActivelyComputesObject(object.id, nodes_, true)) UseOffsetsOfObject(object.id);
}

// A snapshot of the observation pointers, independent of items_. Loops that call Activate or
// Deactivate use it because those calls may add items, which would invalidate an iterator over
// items_. Items added meanwhile are not in the list.
std::vector<const sObsDef*> CAdjustDef::ItemObservations() const {
    std::vector<const sObsDef*> list;
    for (const auto& item : items_)
        if (item->observation) list.push_back(item->observation);
    return list;
}

// ---- selections ----

void CAdjustDef::BuildDefaultSelection(const CAdjDefList* others) {
    if (!observations_) return;
    for (const sObsDef& obs : *observations_) {
        if (IsPositioningInContext(&obs)) {
            AddForObservation(&obs, nullptr);
        } else if (IsAttitudeOrHeadingObs(&obs)) {
            const sAdjustDefItem* templateItem = nullptr;
            // The first other setup that knows this observation supplies the template; this setup
            // itself is passed over.
            for (std::size_t d = 0; others && !templateItem && d < others->GetCount(); ++d)
                if (const CAdjustDef* other = others->GetAt(d); other && other != this)
                    templateItem = other->FindItem(obs.id);
            AddForObservation(&obs, templateItem);
            // Type 51 escapes deactivation only if its system already has an active positioning
            // item. Items are added as the loop goes, so the answer depends on what precedes it in
            // the observation list.
            const bool usedRovDepth = obs.type == 51 && ActivelyUsesSystemAtObject(obs.systemId, 0, true);
            if (!usedRovDepth) Deactivate(&obs);
        } else if (IsNodeMotionObs(&obs) || IsTideOrDraftObs(&obs)) {
            AddForObservation(&obs, nullptr);
        }
        // The components of a composite observation carry consecutive ids.
        const std::int32_t n = GetObsGroupSize(&obs);
        // An inactive first component pulls the whole group down. With id 100 and a group size of
        // 3, ids 100, 101 and 102 are set to inactive. Components that come later in the list then
        // already have their item, so their own turn does not add a fresh one.
        if (n <= 0 || !IsInactive(FindItem(obs.id))) continue;
        for (std::int32_t i = 0; i < n; ++i) {
            const sObsDef* component = observations_->FindById(obs.id + i);
            if (!component) continue;
            if (SetUsage(EnsureItem(component), 2)) Propagate(component);
        }
    }
}

// Sets the usage of each observation of one system, adding items where needed. Types 32, 40 and 45
// depend on the height source; other position, attitude or sensor observations are activated and
// the rest deactivated.
void CAdjustDef::ApplySystem(const sSysDef* system, const CHdrList* headers, bool checkHeight) {
    if (!system || !observations_) return;
    const std::int32_t id = system->systemId;
    // Read once before the loop on purpose of stability: the loop changes the very usages
    // HeightSourceOf looks at, so asking again midway could give a different answer for later
    // observations.
    const int source = HeightSourceOf(id);
    const auto objectOf = [&](std::int32_t node) {
        const sNodeDef* n = nodes_ ? nodes_->FindById(node) : nullptr;
        return n ? n->objectId : kNoObject;
    };
    const auto determinedElsewhere = [&](std::int32_t node) {
        int count = 0;
        std::int32_t unused = 0;
        return IsHeightDetermined(objectOf(node), objects_, nodes_, headers, id, kNoObject, count, unused);
    };
    for (const sObsDef& obs : *observations_) {
        if (obs.systemId != id) continue;
        if (!IsPositionAttitudeOrSensorObs(&obs)) {
            Deactivate(&obs);
        } else if (obs.type == 32) {
            if ((checkHeight && determinedElsewhere(obs.nodeId)) || source != 0)
                Deactivate(&obs);
            else
                Activate(&obs);
        } else if (obs.type == 40) {
            if ((checkHeight && determinedElsewhere(obs.nodeId)) || source == 0)
                Deactivate(&obs);
            else
                Activate(&obs);
        } else if (obs.type == 45) {
            int count = 0;
            std::int32_t unused = 0;
            // Ends on the same known object come first, so such an observation is activated
            // whatever the height source. The check against kNoObject keeps two unresolved nodes
            // from passing as the same object.
            if (objectOf(obs.nodeId) == objectOf(obs.toNodeId) && objectOf(obs.nodeId) != kNoObject)
                Activate(&obs);
            else if (checkHeight && CountHeightSources(objectOf(obs.toNodeId), nodes_, id, count, unused))
                Deactivate(&obs);
            else if (source == 0)
                Activate(&obs);
            else
                Deactivate(&obs);
        } else {
            Activate(&obs);
        }
    }
}

// Reaches further when the object is at the start node: unless it is an offset or computed system,
// all items of that system go inactive, including those at other objects. When the object is only
// the end node, just that observation is switched off.
void CAdjustDef::DeactivateObject(std::int32_t object) {
    if (!systems_ || !nodes_) return;
    for (const sObsDef* obs : ItemObservations()) {
        if (!IsPositioningInContext(obs)) continue;
        const sSysDef* system = systems_->FindById(obs->systemId);
        if (!system) continue;
        if (OnObject(nodes_, obs->nodeId, object)) {
            Deactivate(obs);
            if (IsOffsetOrComputedSystem(system)) continue;
            for (const sObsDef* other : ItemObservations())
                if (other->systemId == system->systemId) Deactivate(other);
            RecomputeDerivedKinds();
            // The full pass also revisits observations whose own usage did not change in this
            // call.
            if (system->systemType == 2) PropagateAll();
        } else if (OnObject(nodes_, obs->toNodeId, object)) {
            Deactivate(obs);
        }
    }
    // Covers the branches above that deactivate an observation without recomputing the derived
    // kinds.
    RecomputeDerivedKinds();
}

void CAdjustDef::DeactivateSystem(const sSysDef* system) {
    if (!system || IsOffsetOrComputedSystem(system)) return;
    for (const sObsDef* obs : ItemObservations())
        if (obs->systemId == system->systemId) Deactivate(obs);
    RecomputeDerivedKinds();
    if (system->systemType == 2) PropagateAll();
}

// Source 0 activates type 32 and deactivates type 40, source 1 does the reverse, and another value
// deactivates both. A system without an active positioning item is left untouched.
void CAdjustDef::SetHeightSource(std::int32_t system, int source) {
    if (system <= 0 || !ActivelyUsesSystemAtObject(system, 0, true)) return;
    for (const sObsDef* obs : ItemObservations()) {
        if (obs->systemId != system) continue;
        if (obs->type == 32) source == 0 ? Activate(obs) : Deactivate(obs);
        if (obs->type == 40) source == 1 ? Activate(obs) : Deactivate(obs);
    }
}

// Bit 0x20 marks active height aiding, bit 0x10 an active type 20 or 32 observation starting on a
// vessel or towed object. Both are rebuilt from nothing, so usage changes must come before the
// call.
void CAdjustDef::RecomputeHeightBits(const CObjDefList* objects, const CNodeDefList* nodes) {
    std::uint32_t bits = 0;
    for (const auto& item : items_) {
        const sObsDef* obs = item->observation;
        if (!obs || item->image.usage != 0) continue;
        if (IsHeightAidingSquatOrFroudeObs(obs)) {
            bits |= 0x20u;
        } else if (obs->type == 20 || obs->type == 32) {
            const sObjDef* object = objects ? objects->ObjectOfNode(obs->nodeId, nodes) : nullptr;
            if (IsVesselOrTowedObject(object)) bits |= 0x10u;
        }
        // Both bits are set, so further items cannot change the result.
        if (bits == 0x30u) break;
    }
    // Only these two bits are replaced. A stored 0x35 with just height aiding found becomes 0x25:
    // the 0x05 part survives and 0x10 is cleared.
    record_.derivedKinds = (record_.derivedKinds & ~0x30u) | bits;
}

// ---- time-outs and filters ----

void CAdjustDef::ApplyTimeoutToPositioning(float seconds) {
    // Accepts 5 to 60 seconds, both ends included. Writing the test as a negated range also
    // rejects NaN, which compares false with everything.
    if (!(seconds >= 5.0f && seconds <= 60.0f)) return;
    for (const auto& item : items_)
        if (item->observation && item->image.usage == 0 && IsPositioningInContext(item->observation))
            ApplyTimeout(*item, seconds);
    // The item time-outs are already applied at this point; the lists are needed only for the
    // filters, so lacking them does not undo the first half.
    if (!objects_ || !nodes_ || !filters_) return;
    for (const sObjDef& object : *objects_)
        if (ActivelyComputesObject(object.id, nodes_, true))
            ApplyFilterTimeout(filters_->Find(record_.id, object.id), seconds);
}

// Applies the value to the observations named in the object's lists and to those behind
// observation-based tide sources. The method is const, yet it changes items through the pointers
// FindItem returns. Given a definition list, it changes the items of each setup in it; given null,
// only those of this setup.
void CAdjustDef::RaiseObjectObservations(const sObjDef& object, float value, const CAdjDefList* definitions) const {
    const auto raise = [&](const CAdjustDef& def, std::int32_t observation) {
        // An entry that names no observation (0, -1, a slot code) finds no item.
        if (sAdjustDefItem* item = def.FindItem(observation)) def.ApplyTimeout(*item, value);
    };
    const auto each = [&](const CAdjustDef& def) {
        for (const auto* list : {&object.listA, &object.listB, &object.listC, &object.listE})
            for (const std::int32_t id : *list) raise(def, id);
        // The tide sources belong to this setup's settings, not to the object, and are used for
        // whichever definition is being treated.
        if (!tides_) return;
        for (const auto& source : tides_->GetSources().Elements())
            if (const auto* o = dynamic_cast<const Orv::Tides::CTideSourceObservation*>(source.get()))
                raise(def, static_cast<std::int32_t>(o->GetObservationId()));
    };
    if (!definitions) {
        each(*this);
        return;
    }
    for (std::size_t d = 0; d < definitions->GetCount(); ++d)
        if (const CAdjustDef* def = definitions->GetAt(d)) each(*def);
}

void CAdjustDef::ApplyTimeoutToObjectObservations(const CAdjDefList* definitions, float seconds) {
    const float value = RaiseValue(seconds);
    // The range is checked on the result of RaiseValue, not on the seconds passed in.
    if (!(value >= 5.0f && value <= 60.0f) || !definitions || !objects_ || !nodes_) return;
    for (const sObjDef& object : *objects_)
        if (ActivelyComputesObject(object.id, nodes_, true)) RaiseObjectObservations(object, value, definitions);
}

// Works on a single object: the one holding the first start node of the system that is known and
// not fixed in position. The loop returns there, so further objects of the same system are not
// treated.
void CAdjustDef::ApplyTimeoutToSystemObject(const sSysDef* system, float seconds) {
    const float value = RaiseValue(seconds);
    if (!(value >= 5.0f && value <= 60.0f) || !system || !observations_ || !nodes_ || !objects_) return;
    for (const sObsDef& obs : *observations_) {
        if (obs.systemId != system->systemId) continue;
        const sNodeDef* node = nodes_->FindById(obs.nodeId);
        if (!node || IsFixedPositionNode(node)) continue;
        if (const sObjDef* object = objects_->FindById(node->objectId)) RaiseObjectObservations(*object, value, nullptr);
        return;
    }
}

// Brings the filters of this setup in line with the objects it computes: surplus ones are removed,
// missing ones created with initial values, existing ones left as they are. ComputesObject ignores
// usage, so merely deactivating an observation does not lose a filter's settings.
void CAdjustDef::SyncFilters(CFiltDefList* filters, const CObjDefList* objects, const CNodeDefList* nodes) {
    if (!filters || !objects || !nodes || record_.id <= 0) return;
    for (const sObjDef& object : *objects) {
        if (object.id <= 0) continue;
        sPosFiltDef* own = filters->Find(record_.id, object.id);
        const bool computes = ComputesObject(object.id, nodes);
        if (own && !computes) {
            filters->Remove(own);
        } else if (!own && computes) {
            sPosFiltDef filter;
            sPosFiltDef::Init(&filter);
            // The setup id and object id together are the key that Find looks up; without them the
            // next call would not recognise the filter and would add another.
            filter.filterKey = record_.id;
            filter.objectId = object.id;
            ApplyFilterTimeout(&filter, 0.0f);
            filters->AddTail(filter);
        }
    }
}

void CAdjustDef::CopyFiltersFrom(const CAdjustDef& other, CFiltDefList* filters, const CObjDefList* objects,
                                 const CNodeDefList* nodes) {
    if (!filters || !objects || !nodes || record_.id <= 0) return;
    for (const sObjDef& object : *objects) {
        const sPosFiltDef* theirs = filters->Find(other.record_.id, object.id);
        // Objects the other setup has no filter for keep their own. The key comparison skips
        // copying a setup's filters onto themselves.
        if (!theirs || theirs->filterKey == record_.id) continue;
        sPosFiltDef* own = filters->Find(record_.id, object.id);
        if (!ComputesObject(object.id, nodes)) {
            filters->Remove(own);
            continue;
        }
        // Copied by value before the list is changed, then given this setup's key so that the
        // source filter remains with its owner.
        sPosFiltDef copy = *theirs;
        copy.filterKey = record_.id;
        copy.objectId = object.id;
        ApplyFilterTimeout(&copy, 0.0f);
        if (own)
            *own = copy;
        else
            filters->AddTail(copy);
    }
}

// A positive recorded time-out wins. Otherwise the result is the smallest spanMin among the
// filters of actively computed objects, limited to 5.0: spans of 8 and 3 give 3, spans of 8 and 12
// give 5.
double CAdjustDef::ComputationTimeout(const CFiltDefList* filters, const CObjDefList* objects,
                                      const CNodeDefList* nodes) const {
    if (record_.computationTimeout > 0.0f) return record_.computationTimeout;
    double timeout = 5.0;
    if (!filters || !objects || !nodes) return timeout;
    for (const sObjDef& object : *objects) {
        if (!ActivelyComputesObject(object.id, nodes, true)) continue;
        if (const sPosFiltDef* f = filters->Find(record_.id, object.id); f && f->spanMin < timeout)
            timeout = f->spanMin;
    }
    return timeout;
}

// Rescales the a priori and two further values of position items by a unit ratio taken from the
// first type 32 observation of the same system, and returns how many items were changed. The
// values are multiplied in place with no record of it, so a second call scales them again.
int CAdjustDef::ScaleOwnPositionItems(const CObsDefList* observations) {
    const CObsDefList* list = observations ? observations : observations_;
    if (!list) return 0;
    int scaled = 0;
    for (const auto& item : items_) {
        const sObsDef* obs = item->observation;
        if (!obs || !IsPosObsType(obs)) continue;
        const sObsDef* height = nullptr;
        for (const sObsDef& o : *list) {
            if (o.type == 32 && o.systemId == obs->systemId) {
                height = &o;
                break;
            }
        }
        if (!height) continue;
        const double f = GetUnitTypeRatio(25, height->unit);
        // A ratio of 0 would wipe out the values and a ratio of 1 would change nothing; neither is
        // applied or counted.
        if (f == 0.0 || f == 1.0) continue;
        for (float* v : {&item->image.apriori, &item->image.value52, &item->image.value56})
            *v = static_cast<float>(*v * f);
        ++scaled;
    }
    return scaled;
}
