// Which observations a computation setup uses: the predicates over its items.
#include "project/adjustment/AdjustDef.h"

#include "project/definitions/DefinitionPredicates.h"
#include "project/definitions/NodeDef.h"
#include "project/definitions/ObjDefList.h"
#include "project/definitions/ObsDef.h"
#include "project/definitions/ObsDefList.h"
#include "project/definitions/SysDef.h"

namespace {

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

template <typename Pred>
bool CAdjustDef::AnyItem(Pred&& pred) const {
    for (const auto& item : items_)
        if (item->observation && pred(*item, *item->observation)) return true;
    return false;
}

bool CAdjustDef::IsPositioningInContext(const sObsDef* obs) const {
    if (!obs) return false;
    if (IsPositioningObs(obs)) return true;
    return objects_ && nodes_ && systems_ && IsPipeBundleObs(obs, nodes_, objects_, systems_);
}

bool CAdjustDef::ComputesObjectWhere(std::int32_t object, const CNodeDefList* nodes, bool activeOnly,
                                     bool positioningOnly) const {
    if (!nodes) return false;
    return AnyItem([&](const sAdjustDefItem& item, const sObsDef& obs) {
        if (activeOnly && item.image.usage != 0) return false;
        if (positioningOnly && !IsPositioningInContext(&obs)) return false;
        const sNodeDef* node = nodes->FindById(obs.nodeId);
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

bool CAdjustDef::PositionsObjectDirectly(std::int32_t object) const {
    if (!nodes_) return false;
    return AnyItem([&](const sAdjustDefItem& item, const sObsDef& obs) {
        if (item.image.usage != 0) return false;
        if ((IsGpsObsType(&obs) || IsPosObsType(&obs)) && OnObject(nodes_, obs.nodeId, object)) return true;
        return IsUsblObsType(&obs) && OnObject(nodes_, obs.toNodeId, object);
    });
}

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

const sObsDef* CAdjustDef::FirstListedObservation(const CObsDefList* observations) const {
    if (!observations) return nullptr;
    for (const sObsDef& obs : *observations)
        if (HasItem(obs.id)) return &obs;
    return nullptr;
}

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
