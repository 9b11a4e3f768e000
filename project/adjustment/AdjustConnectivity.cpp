// The objects of a project as a network, seen by one computation setup:
// connections through node links and link observations, and where an
// object's height comes from.
#include "project/adjustment/AdjustDef.h"

#include "project/definitions/DefListTransfer.h"
#include "project/definitions/DefinitionPredicates.h"
#include "project/definitions/NodeDef.h"
#include "project/definitions/ObjDefList.h"
#include "project/definitions/ObsDef.h"
#include "project/header/HdrList.h"

#include <cstdlib>

using Orv::Project::DefTransfer::PayloadInt32;

namespace {

// The height tests below compare these with the type of an observation. Height aiding counts both
// for "aided" and for "determined"; heights and pseudo-ranges count for "determined" alone.
constexpr std::int32_t kObsTypePseudoRange = 20;
constexpr std::int32_t kObsTypeHeight = 32;
constexpr std::int32_t kObsTypeHeightAiding = 40;

const sNodeDef* NodeOf(const CNodeDefList* nodes, std::int32_t id) { return nodes ? nodes->FindById(id) : nullptr; }

// A node that is not in the list, or a missing list, counts as not on the object.
bool OnObject(const CNodeDefList* nodes, std::int32_t nodeId, std::int32_t object) {
    const sNodeDef* n = NodeOf(nodes, nodeId);
    return n && n->objectId == object;
}

}  // namespace

// What one connected-object search follows.
struct CAdjustDef::LinkSearch {
    bool withObservations = false;  // node links between adjustable nodes only, and link observations
    // Node links and observation links can be switched off separately; observation links are
    // followed only when withObservations is set as well.
    bool nodeLinks = true;
    bool observationLinks = true;
    bool recursive = false;
    bool acceptLines = false;
    bool directions = false;        // test the two link directions
    // allowFrom admits links whose first node lies on the searched object, allowTo those whose
    // second node does. Both are ignored while `directions` is false.
    bool allowFrom = true;
    bool allowTo = true;
    // Tells Scratch whether to derive the follow-up search from `options` or from the fields
    // themselves.
    bool byOptions = false;

    // Leaves both kinds of link on and the directions untested.
    static LinkSearch Plain(bool withObservations, bool recursive, bool acceptLines) {
        LinkSearch s;
        s.withObservations = withObservations;
        s.recursive = recursive;
        s.acceptLines = acceptLines;
        return s;
    }
    // Without observations the directions are not tested and observation links are not followed,
    // so in that case FurtherPass and the two direction options of the first search have no
    // effect.
    static LinkSearch FromOptions(bool withObservations, LinkSearchOptions o) {
        LinkSearch s;
        s.withObservations = withObservations;
        s.nodeLinks = o.FirstPass();
        s.observationLinks = o.FurtherPass();
        s.recursive = o.SecondPass();
        s.acceptLines = o.AcceptWithoutCheck();
        s.directions = withObservations;
        s.allowFrom = o.HasAllDirections(1);
        s.allowTo = o.HasAllDirections(2);
        s.byOptions = true;
        s.options = o;
        return s;
    }
    // The search of the recursive pass from each object reached.
    LinkSearch Scratch() const {
        // A search by options is built anew with kFurtherPass as its pass flags, so its link kinds
        // and recursion are read from those flags and not copied from this search. A plain search
        // keeps everything but the recursion, and each call from the growing loop then takes a
        // single step.
        if (byOptions) return FromOptions(withObservations, options.WithPassFlags(LinkSearchOptions::kFurtherPass));
        LinkSearch s = *this;
        s.recursive = false;
        return s;
    }
    LinkSearchOptions options;
};

// Fills `marks` with the objects reached from `o`. The size of a mark tells the kind of link or
// the depth, and a negative sign means that the object has not been searched from yet. After a
// recursive search the marks are all positive; without recursion the neighbours keep -1 for a node
// link and -2 for an observation. The result is true when at least one other object was reached.
bool CAdjustDef::Connect(ObjectMarks& marks, std::int32_t o, const CObjDefList* objects, const CNodeDefList* nodes,
                         const CHdrList* headers, const LinkSearch& search) const {
    // A refusal here or below returns before marks.clear(), so the caller's map keeps what it
    // held.
    if (o == -1 || o == -2 || !objects || !nodes || !headers) return false;
    const sObjDef* self = objects->FindById(o);
    if (!self || (!search.acceptLines && !IsNotLineObject(self))) return false;
    marks.clear();
    // The same line-object rule as for the start object, applied to the other end of each link.
    const auto lineOk = [&](std::int32_t other) {
        return search.acceptLines || IsNotLineObject(objects->FindById(other)) != 0;
    };
    const auto markActive = [&](std::int32_t id, std::int32_t mark) {
        // emplace does not overwrite, so the first mark of an object stays. Node links are read
        // first, which is why an object joined both ways keeps 1 or -1 and not 2 or -2.
        if (id > 0 && ActivelyComputesObject(id, nodes, true)) marks.emplace(id, mark);
    };

    if (search.nodeLinks) {
        for (std::size_t i = 0; i < headers->GetCount(); ++i) {
            const sHdrEntry* e = headers->GetAt(i);
            if (!e || e->type != kHdrTypeNodeLink) continue;
            // The entry names its two nodes by number, at byte offsets 0 and 4 of the payload,
            // hence FindByNumber; observations below refer to nodes by id.
            const sNodeDef* a = nodes->FindByNumber(PayloadInt32(*e, 0));
            const sNodeDef* b = nodes->FindByNumber(PayloadInt32(*e, 4));
            // A link within one object connects nothing and is skipped, as is one whose nodes are
            // not in the list.
            if (!a || !b || a->objectId == b->objectId) continue;
            if (search.withObservations && !(IsAdjustableNode(a) && IsAdjustableNode(b))) continue;
            if (a->objectId == o && (!search.directions || search.allowFrom) && lineOk(b->objectId)) {
                // The start object gets a positive mark so that the recursive pass does not search
                // from it again. If it is not actively computed it gets none, but its neighbour is
                // still marked.
                markActive(a->objectId, 1);
                markActive(b->objectId, -1);
            } else if (b->objectId == o && (!search.directions || search.allowTo) && lineOk(a->objectId)) {
                markActive(b->objectId, 1);
                markActive(a->objectId, -1);
            }
        }
    }
    if (search.withObservations && search.observationLinks) {
        for (const auto& item : items_) {
            const sObsDef* obs = item->observation;
            // Only items with usage 0 take part, and an observation without a target node cannot
            // link two objects.
            if (!obs || item->image.usage != 0 || obs->toNodeId <= 0) continue;
            const sNodeDef* a = nodes->FindById(obs->nodeId);
            const sNodeDef* b = nodes->FindById(obs->toNodeId);
            if (!a || !b || !IsAdjustableNode(a) || !IsAdjustableNode(b) || a->objectId == b->objectId) continue;
            if (a->objectId == o && (!search.directions || search.allowFrom) && lineOk(b->objectId)) {
                // There is no test for active computation here, unlike for node links: both nodes
                // being adjustable is enough.
                marks.emplace(a->objectId, 2);
                marks.emplace(b->objectId, -2);
            } else if (b->objectId == o && (!search.directions || search.allowTo) && lineOk(a->objectId)) {
                marks.emplace(b->objectId, 2);
                marks.emplace(a->objectId, -2);
            }
        }
    }

    if (search.recursive) {
        // Each round takes an object with a negative mark, searches one step from it, makes its
        // mark positive and adds the objects not yet known. The loop ends after a full pass that
        // adds nothing; since an object with a positive mark is skipped, a ring of links does not
        // keep it running.
        const LinkSearch scratchSearch = search.Scratch();
        bool grown = true;
        while (grown) {
            grown = false;
            for (auto& [key, mark] : marks) {
                if (mark > 0) continue;
                ObjectMarks scratch;
                // The return value is not needed: a refused search leaves the fresh scratch map
                // empty, and the object then simply adds nothing.
                Connect(scratch, key, objects, nodes, headers, scratchSearch);
                const std::int32_t depth = std::abs(mark);
                mark = depth;
                ObjectMarks reached;
                // An observation link adds one to the depth and a node link keeps it. If object 7
                // has mark -1, it becomes 1; object 9, reached from it by an observation, enters
                // with -2, but by a node link with -1.
                for (const auto& [k, m] : scratch)
                    if (!marks.count(k)) reached.emplace(k, std::abs(m) == 2 ? -(depth + 1) : -depth);
                if (!reached.empty()) {
                    // The map has just grown while being iterated, so the pass is left and begun
                    // again, which also gives the new objects their turn.
                    marks.insert(reached.begin(), reached.end());
                    grown = true;
                    break;
                }
            }
        }
    }
    // The start object was in the map to hold off a second visit and is not part of the result.
    marks.erase(o);
    return !marks.empty();
}

bool CAdjustDef::ConnectedObjects(ObjectMarks& marks, std::int32_t object, const CObjDefList* objects,
                                  const CNodeDefList* nodes, const CHdrList* headers, bool recursive,
                                  bool acceptLines) const {
    // Without observations just node links are followed, and their nodes need not be adjustable.
    return Connect(marks, object, objects, nodes, headers, LinkSearch::Plain(false, recursive, acceptLines));
}

bool CAdjustDef::ConnectedObjectsWithObservations(ObjectMarks& marks, std::int32_t object,
                                                  const CObjDefList* objects, const CNodeDefList* nodes,
                                                  const CHdrList* headers, bool recursive, bool acceptLines) const {
    // Follows observation links too, and in return asks of node links that both nodes are
    // adjustable.
    return Connect(marks, object, objects, nodes, headers, LinkSearch::Plain(true, recursive, acceptLines));
}

bool CAdjustDef::ConnectedObjectsByOptions(ObjectMarks& marks, std::int32_t object, const CObjDefList* objects,
                                           const CNodeDefList* nodes, const CHdrList* headers,
                                           LinkSearchOptions options) const {
    return Connect(marks, object, objects, nodes, headers, LinkSearch::FromOptions(false, options));
}

bool CAdjustDef::ConnectedObjectsWithObservationsByOptions(ObjectMarks& marks, std::int32_t object,
                                                           const CObjDefList* objects, const CNodeDefList* nodes,
                                                           const CHdrList* headers,
                                                           LinkSearchOptions options) const {
    // Of the four searches this is the one that tests link directions.
    return Connect(marks, object, objects, nodes, headers, LinkSearch::FromOptions(true, options));
}

namespace {

// Whether a node link has one end (`at`) on the object and the other on
// another object for which `other` holds.
template <typename Other>
bool AnyNodeLink(const CNodeDefList* nodes, const CHdrList* headers, std::int32_t object, bool objectAtSecond,
                 Other&& other) {
    if (!nodes || !headers) return false;
    for (std::size_t i = 0; i < headers->GetCount(); ++i) {
        const sHdrEntry* e = headers->GetAt(i);
        if (!e || e->type != kHdrTypeNodeLink) continue;
        const sNodeDef* first = nodes->FindByNumber(PayloadInt32(*e, 0));
        const sNodeDef* second = nodes->FindByNumber(PayloadInt32(*e, 4));
        if (!first || !second) continue;
        // `objectAtSecond` chooses which end must lie on the object. The predicate is asked last,
        // after the cheap comparisons of the ids.
        const sNodeDef* at = objectAtSecond ? second : first;
        const sNodeDef* far = objectAtSecond ? first : second;
        if (at->objectId == object && far->objectId != object && far->objectId > 0 && other(far->objectId))
            return true;
    }
    return false;
}

}  // namespace

bool CAdjustDef::IsLinkedFrom(std::int32_t object, bool flag, const CNodeDefList* nodes,
                              const CHdrList* headers) const {
    // The object holds the second node, so the link leads to it from another object. With `flag`
    // false the answer is false without a search.
    return flag && AnyNodeLink(nodes, headers, object, true,
                               [&](std::int32_t other) { return ActivelyComputesObject(other, nodes, true); });
}

bool CAdjustDef::IsLinkedTo(std::int32_t object, bool flag, const CNodeDefList* nodes, const CHdrList* headers) const {
    // The mirror case of IsLinkedFrom: the object holds the first node.
    return flag && AnyNodeLink(nodes, headers, object, false,
                               [&](std::int32_t other) { return ActivelyComputesObject(other, nodes, true); });
}

bool CAdjustDef::ComputesObjectConnected(std::int32_t object, const CObjDefList* objects, const CNodeDefList* nodes,
                                         const CHdrList* headers) const {
    if (ComputesObject(object, nodes)) return true;
    ObjectMarks marks;
    // Reached when the object itself is not computed. The search is recursive and accepts line
    // objects, so an object several node links away also counts.
    if (!ConnectedObjects(marks, object, objects, nodes, headers, true, true)) return false;
    for (const auto& entry : marks)
        if (ComputesObject(entry.first, nodes)) return true;
    return false;
}

bool CAdjustDef::ActivelyComputesObjectConnected(std::int32_t object, const CObjDefList* objects,
                                                 const CNodeDefList* nodes, const CHdrList* headers,
                                                 bool positioningOnly) const {
    if (ActivelyComputesObject(object, nodes, positioningOnly)) return true;
    ObjectMarks marks;
    // The search for neighbours does not depend on `positioningOnly`; Connect asks for active
    // computation with true in any case. The flag affects only the tests made in this method.
    if (!ConnectedObjects(marks, object, objects, nodes, headers, true, true)) return false;
    for (const auto& entry : marks)
        if (ActivelyComputesObject(entry.first, nodes, positioningOnly)) return true;
    return false;
}

bool CAdjustDef::CountHeightAiding(std::int32_t object, const CNodeDefList* nodes, std::int32_t excludedSystem,
                                   int& count, std::int32_t& firstObservation) const {
    // Both outputs are reset first, so a false result leaves them at 0.
    count = 0;
    firstObservation = 0;
    for (const auto& item : items_) {
        const sObsDef* obs = item->observation;
        if (!obs || item->image.usage != 0 || obs->systemId == excludedSystem) continue;
        if (!OnObject(nodes, obs->nodeId, object) || obs->type != kObsTypeHeightAiding) continue;
        // `firstObservation` is the first match in the order of items_; later matches raise the
        // count alone.
        if (count++ == 0) firstObservation = obs->id;
    }
    return count > 0;
}

// Adds up what can give the object a height: observations at fixed nodes, height and height aiding
// observations, and one more for a sufficient set of pseudo-ranges.
bool CAdjustDef::CountHeightSources(std::int32_t object, const CNodeDefList* nodes, std::int32_t excludedSystem,
                                    int& count, std::int32_t& observation) const {
    int sum = 0;
    int pseudoRanges = 0;
    std::int32_t firstHeight = 0;
    std::int32_t firstPseudoRange = 0;
    for (const auto& item : items_) {
        const sObsDef* obs = item->observation;
        if (!obs || item->image.usage != 0 || obs->systemId == excludedSystem) continue;
        const sNodeDef* node = NodeOf(nodes, obs->nodeId);
        if (!node || node->objectId != object) continue;
        // Counted for each observation and not for each node, so two observations from one fixed
        // node add 2, and a height observation from a fixed node adds 2 as well.
        if (node->type == kNodeTypeFixed) ++sum;
        if (obs->type == kObsTypeHeight || obs->type == kObsTypeHeightAiding) {
            ++sum;
            if (firstHeight == 0) firstHeight = obs->id;
        } else if (obs->type == kObsTypePseudoRange && HeightSourceOf(obs->systemId) != 1) {
            // Pseudo-ranges are gathered apart because one alone gives no height: three add
            // nothing to the count, while four or nine add 1.
            if (pseudoRanges++ == 0) firstPseudoRange = obs->id;
        }
    }
    // Four pseudo-ranges or more fix a height of their own.
    count = sum + (pseudoRanges > 3 ? 1 : 0);
    // A height observation is preferred to a pseudo-range. The id can be 0 with a positive count,
    // when fixed nodes are the sole source, and it can name a pseudo-range with a count of 0, when
    // there are three or fewer; the return value has to be tested first.
    observation = firstHeight != 0 ? firstHeight : firstPseudoRange;
    return count > 0;
}

// Follows usable observations between objects, depth first, until one leads to an object that has
// a height source of its own. Links touching `e` are skipped: at the start that is the caller's
// excluded object, in deeper calls the object just left.
bool CAdjustDef::Chain(std::int32_t o, const CNodeDefList* nodes, std::int32_t e, bool determined,
                       std::set<std::int32_t>& entered, std::int32_t& observation) const {
    if (!nodes) return false;
    entered.insert(o);
    for (const auto& item : items_) {
        const sObsDef* obs = item->observation;
        if (!obs || item->image.usage != 0 || !IsUsblDzVerticalAngleOrOldLaybackObs(obs)) continue;
        const sNodeDef* a = nodes->FindById(obs->nodeId);
        const sNodeDef* b = nodes->FindById(obs->toNodeId);
        if (!a || !b || a->objectId == e || b->objectId == e) continue;
        const bool aOn = a->objectId == o;
        // True when both ends or neither lie on the object; a link needs exactly one end there.
        if (aOn == (b->objectId == o)) continue;
        const sNodeDef* other = aOn ? b : a;
        const std::int32_t p = other->objectId;
        int count = 0;
        std::int32_t unused = 0;
        // For "determined" a fixed node at the far end is enough by itself. Otherwise the far
        // object must have sources of its own, and the system excluded by the caller plays no part
        // there.
        bool qualifies = determined && other->type == kNodeTypeFixed;
        if (!qualifies)
            qualifies = determined ? CountHeightSources(p, nodes, kAnySystem, count, unused)
                                   : CountHeightAiding(p, nodes, kAnySystem, count, unused);
        // An object is entered once, so that a ring of links ends.
        if (!qualifies && !entered.count(p)) qualifies = Chain(p, nodes, o, determined, entered, unused);
        if (qualifies) {
            // Reports the link that leaves this object, not the one at the end of the chain. If
            // observation 10 joins objects 1 and 2, 11 joins 2 and 3, and 3 is height aided, the
            // inner call finds 11, which lands in `unused`, and the search from 1 returns 10.
            observation = obs->id;
            return true;
        }
    }
    return false;
}

bool CAdjustDef::HeightAidedChain(std::int32_t object, const CNodeDefList* nodes, std::int32_t excludedObject,
                                  std::int32_t& observation) const {
    // The set must start empty for each search, since it blocks second visits; `observation` is
    // not touched when no chain is found.
    std::set<std::int32_t> entered;
    return Chain(object, nodes, excludedObject, false, entered, observation);
}

bool CAdjustDef::HeightDeterminedChain(std::int32_t object, const CNodeDefList* nodes, std::int32_t excludedObject,
                                       std::int32_t& observation) const {
    std::set<std::int32_t> entered;
    return Chain(object, nodes, excludedObject, true, entered, observation);
}

bool CAdjustDef::ConnectedHeight(std::int32_t object, const CObjDefList* objects, const CNodeDefList* nodes,
                                 const CHdrList* headers, std::int32_t e, bool determined, int& count,
                                 std::int32_t& observation) const {
    ObjectMarks marks;
    if (!ConnectedObjects(marks, object, objects, nodes, headers, true, true)) return false;
    for (const auto& entry : marks) {
        const std::int32_t k = entry.first;
        // The excluded object cannot supply the height, but ConnectedObjects may still have passed
        // through it to reach others.
        if (k <= 0 || k == e || !ActivelyComputesObject(k, nodes, true)) continue;
        const bool found = determined ? CountHeightSources(k, nodes, kAnySystem, count, observation)
                                      : CountHeightAiding(k, nodes, kAnySystem, count, observation);
        // The first object with a source decides; its count and observation are returned and the
        // remaining objects are not added to them.
        if (found) return true;
    }
    return false;
}

bool CAdjustDef::ConnectedHeightAided(std::int32_t object, const CObjDefList* objects, const CNodeDefList* nodes,
                                      const CHdrList* headers, std::int32_t excludedObject, int& count,
                                      std::int32_t& observation) const {
    return ConnectedHeight(object, objects, nodes, headers, excludedObject, false, count, observation);
}

bool CAdjustDef::ConnectedHeightDetermined(std::int32_t object, const CObjDefList* objects,
                                           const CNodeDefList* nodes, const CHdrList* headers,
                                           std::int32_t excludedObject, int& count, std::int32_t& observation) const {
    return ConnectedHeight(object, objects, nodes, headers, excludedObject, true, count, observation);
}

bool CAdjustDef::IsHeightAided(std::int32_t object, const CObjDefList* objects, const CNodeDefList* nodes,
                               const CHdrList* headers, std::int32_t excludedSystem, std::int32_t excludedObject,
                               int& count, std::int32_t& observation) const {
    // Three sources are tried in turn: the object's own observations, a chain of observations to
    // other objects, and objects joined by node links. `excludedSystem` applies to the first step,
    // `excludedObject` to the other two.
    if (CountHeightAiding(object, nodes, excludedSystem, count, observation)) return true;
    if (HeightAidedChain(object, nodes, excludedObject, observation)) {
        // The failed first step left the count at 0 and the chain search does not count, so the
        // chain is entered as one source.
        count = 1;
        return true;
    }
    return headers && ConnectedHeightAided(object, objects, nodes, headers, excludedObject, count, observation);
}

bool CAdjustDef::IsHeightDetermined(std::int32_t object, const CObjDefList* objects, const CNodeDefList* nodes,
                                    const CHdrList* headers, std::int32_t excludedSystem,
                                    std::int32_t excludedObject, int& count, std::int32_t& observation) const {
    // The same order as in IsHeightAided, with fixed nodes, heights and pseudo-ranges accepted as
    // well. Without headers the node links cannot be searched and the answer rests on the first
    // two steps.
    if (CountHeightSources(object, nodes, excludedSystem, count, observation)) return true;
    if (HeightDeterminedChain(object, nodes, excludedObject, observation)) {
        count = 1;
        return true;
    }
    return headers &&
           ConnectedHeightDetermined(object, objects, nodes, headers, excludedObject, count, observation);
}
