/*
 * Keeps the object records and answers questions that span several lists: an object is reached
 * from a node through the node's objectId, from a system through its observations, and from
 * another object through node links in the headers. Selections gather copies before touching the
 * result, so source and result may be the same list. Records of five older layouts are turned into
 * the current one by a table of offsets, with defaults set first for whatever a layout lacks.
 * NormaliseWithHeaders then brings fields into line with header records; it needs both the objects
 * and the headers to be loaded.
 */
#include "project/definitions/ObjDefList.h"

#include "project/common/FixedText.h"
#include "project/common/LittleEndian.h"
#include "project/definitions/DefListTransfer.h"
#include "project/definitions/DefinitionPredicates.h"
#include "project/definitions/NodeDef.h"
#include "project/definitions/ObsDefList.h"
#include "project/definitions/SysDef.h"
#include "project/file/BlockFile.h"
#include "project/header/HdrList.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>

using Orv::Project::BinaryFile;
using Orv::Project::BoundedText;
using Orv::Project::FieldText;
using Orv::Project::LoadLE;
using Orv::Project::DefTransfer::PayloadInt32;

namespace {

// An id of 0 or less does not count as present, so records without a valid id are appended each
// time.
bool ContainsId(const CObjDefList& list, std::int32_t id) { return id > 0 && list.FindById(id) != nullptr; }

// Appends the given copies to `result` (deleting its records first without
// `append`), skipping ids > 0 it already holds. The copies are taken before
// anything is deleted, so `result` may be the source they came from.
bool AppendPicked(CObjDefList& result, const std::vector<sObjDef>& picked, bool append) {
    if (!append) result.RemoveAll();
    bool appended = false;
    for (const sObjDef& o : picked) {
        // Checked against the growing result, so an object picked several times, for instance
        // through several links, is added once.
        if (ContainsId(result, o.id)) continue;
        result.AddTail(o);
        appended = true;
    }
    return appended;
}

// Copies as many bytes as the current field holds, terminator or not. The old layouts leave 36
// bytes for it (offsets 12 to 48, and 4 to 40 in version 0); a wider field would pull in the
// reference node id.
void CopyName(sObjDef& out, const std::uint8_t* old) { std::memcpy(out.name, old, sizeof out.name); }

// Loads value by value because the source is a byte buffer with no promise of alignment for 32-bit
// access.
void CopyInts(std::int32_t* out, const std::uint8_t* old, int count) {
    for (int i = 0; i < count; ++i) out[i] = LoadLE<std::int32_t>(old + 4 * i);
}

// Where the fields of an old layout lie (offsets from the record's start;
// 0 where the layout does not carry the field).
struct OldLayout {
    std::size_t size;
    bool flags;
    std::size_t lists;           // listA; listB and listC follow at +40 and +80
    std::size_t refs;            // ref1 .. ref4
    std::size_t values;          // vesselValue, value2
    // A 0 here makes ConvertLayout skip both fields; 0 can serve as the mark since no field
    // handled this way starts at the front of a record.
    std::size_t vesselIndex;     // vesselIndex, order2
    // Also stands for the whole group from here to `extra`: ConvertLayout tests only this offset,
    // so a layout has to supply all of them or none.
    std::size_t vesselState;     // vesselState, mode, mode2
    std::size_t listE;
    std::size_t kind;            // kind, kind2, pressureOption
    std::size_t pressure;        // atmosphericPressure
    std::size_t pressureSwitch;  // one byte
    std::size_t waterDensity;
    std::size_t extra;
    std::size_t heightHead;      // 16 bytes
    std::size_t heightBody;      // 1044 bytes
};

constexpr OldLayout kLayoutV1{kObjRecordSizeV1, false, 28056, 29256, 29272, 0, 0, 0, 0, 0, 0, 0, 0, 28192, 28208};
constexpr OldLayout kLayoutV2{kObjRecordSizeV2, false, 28056, 29256, 29272, 29288, 0, 0, 0, 0, 0, 0, 0, 28192, 28208};
// The references start 4 bytes earlier than in versions 1 and 2, directly behind the height body
// (28208 + 1044 = 29252), while the values stay at 29272.
constexpr OldLayout kLayoutV3{kObjRecordSizeV3, true,  28056, 29252, 29272, 29288, 29296, 29308,
                              29348, 29360, 29364, 29368, 29372, 28192, 28208};
// The lists follow refNodeId directly (48 + 4 = 52) instead of starting at 28056, so the fields up
// to the references lie 28004 bytes lower than in version 3 and those from the values on 28008
// lower.
constexpr OldLayout kLayoutV4{kObjRecordSizeV4, true,  52,    1248,  1264,  1280,  1288,  1300,
                              1340,  1352,  1356,  1360,  1364,  188,   204};

// Writes only the fields the layout carries, so `out` must hold defaults beforehand. It does no
// bounds checking: the caller has to make sure the buffer has the full size of the layout.
void ConvertLayout(const OldLayout& l, const std::uint8_t* old, sObjDef& out, sObjLegacyHeight* height) {
    if (l.flags) {
        out.flags1 = old[6];
        out.flags2 = old[7];
    }
    out.id = LoadLE<std::int32_t>(old + 8);
    CopyName(out, old + 12);
    out.refNodeId = LoadLE<std::int32_t>(old + 48);
    CopyInts(out.listA, old + l.lists, 10);
    CopyInts(out.listB, old + l.lists + 40, 10);
    CopyInts(out.listC, old + l.lists + 80, 10);
    out.ref1 = LoadLE<std::int32_t>(old + l.refs);
    out.ref2 = LoadLE<std::int32_t>(old + l.refs + 4);
    out.ref3 = LoadLE<std::int32_t>(old + l.refs + 8);
    out.ref4 = LoadLE<std::int32_t>(old + l.refs + 12);
    out.vesselValue = LoadLE<double>(old + l.values);
    out.value2 = LoadLE<double>(old + l.values + 8);
    // For version 1 this is skipped, and vesselIndex and order2 keep the values from
    // sObjDef::Init.
    if (l.vesselIndex) {
        out.vesselIndex = LoadLE<std::int32_t>(old + l.vesselIndex);
        out.order2 = LoadLE<std::int32_t>(old + l.vesselIndex + 4);
    }
    if (l.vesselState) {
        out.vesselState = LoadLE<std::int32_t>(old + l.vesselState);
        out.mode = LoadLE<std::int32_t>(old + l.vesselState + 4);
        out.mode2 = LoadLE<std::int32_t>(old + l.vesselState + 8);
        CopyInts(out.listE, old + l.listE, 10);
        out.kind = LoadLE<std::int32_t>(old + l.kind);
        out.kind2 = LoadLE<std::int32_t>(old + l.kind + 4);
        out.pressureOption = LoadLE<std::int32_t>(old + l.kind + 8);
        out.atmosphericPressure = LoadLE<float>(old + l.pressure);
        out.pressureSwitch = old[l.pressureSwitch];
        out.waterDensity = LoadLE<float>(old + l.waterDensity);
        CopyInts(out.extra, old + l.extra, 5);
    }
    // The height data has no place in the current record; it is handed over separately, and lost
    // when the caller passes null.
    if (height) {
        std::memcpy(height->head, old + l.heightHead, sizeof height->head);
        std::memcpy(height->body, old + l.heightBody, sizeof height->body);
    }
}

}  // namespace

// ---- construction and copying ----

CObjDefList::CObjDefList(const CObjDefList* other) {
    if (other) AppendCopies(*other);
}

void CObjDefList::Assign(const CObjDefList* other) {
    // Assigning a list to itself, or from null, leaves the records and the pointers to them as
    // they are.
    if (!other || other == this) return;
    Replace(CopiesOf(*other));
}

// ---- look-ups and queries ----

sObjDef* CObjDefList::FindById(std::int32_t id) const {
    if (id <= 0) return nullptr;
    for (const auto& r : records_) {
        if (r->id == id) return r.get();
    }
    return nullptr;
}

sObjDef* CObjDefList::FindByVesselIndex(std::int32_t index) const {
    // Index 0 is valid, unlike an id of 0; -1 marks an object without an index and must not match
    // another such object.
    if (index < 0) return nullptr;
    for (const auto& r : records_) {
        if (r->vesselIndex == index) return r.get();
    }
    return nullptr;
}

std::int32_t CObjDefList::MaxVesselIndex() const {
    // An empty list therefore returns the smallest 32-bit value, not -1. Records with index -1
    // take part here: if all have it, the result is -1.
    std::int32_t best = std::numeric_limits<std::int32_t>::min();
    for (const auto& r : records_) best = std::max(best, r->vesselIndex);
    return best;
}

std::int32_t CObjDefList::MinVesselIndex() const {
    bool any = false;
    std::int32_t best = 0;
    for (const auto& r : records_) {
        // Records without an index are left out. Example: indices -1, 2, 1 give 1 here, where a
        // plain minimum would give -1.
        if (r->vesselIndex == -1) continue;
        if (!any || r->vesselIndex < best) best = r->vesselIndex;
        any = true;
    }
    return any ? best : -1;
}

sObjDef* CObjDefList::MasterVessel() const {
    sObjDef* firstVessel = nullptr;
    for (const auto& r : records_) {
        if (!IsVesselObjectType(r->kind)) continue;
        // A vessel with id 1 wins wherever it stands: with vessels 7, 1, 3 in that order the
        // result is 1. Without it the first vessel is used, and without a vessel the head of the
        // list. An object with id 1 that is no vessel gets no preference in the loop.
        if (r->id == 1) return r.get();
        if (!firstVessel) firstVessel = r.get();
    }
    return firstVessel ? firstVessel : GetHead();
}

sObjDef* CObjDefList::FirstPipeBundle() const {
    for (const auto& r : records_) {
        if (r->kind == kObjKindPipeBundle) return r.get();
    }
    return nullptr;
}

int CObjDefList::CountKind(std::int32_t kind) const {
    return static_cast<int>(
        std::count_if(records_.begin(), records_.end(), [kind](const auto& r) { return r->kind == kind; }));
}

bool CObjDefList::IsReferenceNode(std::int32_t nodeId) const {
    // Keeps an unset node id of -1 from matching objects whose own refNodeId is -1.
    if (nodeId < 0) return false;
    return std::any_of(records_.begin(), records_.end(), [nodeId](const auto& r) { return r->refNodeId == nodeId; });
}

std::int32_t CObjDefList::RefNodeIdOf(std::int32_t id) const {
    const sObjDef* r = FindById(id);
    return r ? r->refNodeId : -1;
}

std::int32_t CObjDefList::KindOf(std::int32_t id) const {
    const sObjDef* r = FindById(id);
    return r ? r->kind : -1;
}

sNodeDef* CObjDefList::ReferenceNodeOfObject(std::int32_t id, const CNodeDefList* nodes) const {
    if (!nodes || nodes->IsEmpty()) return nullptr;
    const sObjDef* r = FindById(id);
    // The id stored in the object is resolved in the node list given, so the returned record
    // belongs to that list, not to this one.
    return r ? nodes->FindById(r->refNodeId) : nullptr;
}

sObjDef* CObjDefList::ObjectOfNode(std::int32_t nodeId, const CNodeDefList* nodes) const {
    if (nodeId <= 0 || !nodes) return nullptr;
    const sNodeDef* node = nodes->FindById(nodeId);
    return node ? FindById(node->objectId) : nullptr;
}

sObjDef* CObjDefList::ObjectOfSystem(std::int32_t systemId, const CObsDefList* observations,
                                     const CNodeDefList* nodes) const {
    if (systemId <= 0 || !observations || !nodes) return nullptr;
    for (const sObsDef& obs : *observations) {
        // One system can have many observations; those without a node say nothing about its place
        // and are passed over.
        if (obs.systemId != systemId || obs.nodeId == -1) continue;
        const sNodeDef* node = nodes->FindById(obs.nodeId);
        // DCS stations, fixed points and satellites are not taken as a sign of where the system is
        // mounted, so the search moves on to the next observation.
        if (!node || node->type == kNodeTypeDcsStation || node->type == kNodeTypeFixed ||
            node->type == kNodeTypeSatelliteVehicle)
            continue;
        // The first suitable observation decides. If its node's object is not in this list the
        // result is null, and later observations are not tried.
        return FindById(node->objectId);
    }
    return nullptr;
}

sObjDef* CObjDefList::ObjectOfSystem(const sSysDef* system, const CObsDefList* observations,
                                     const CNodeDefList* nodes) const {
    return system ? ObjectOfSystem(system->systemId, observations, nodes) : nullptr;
}

namespace {

bool IsMovingNode(const sNodeDef& node) {
    return node.type == kNodeTypeConstrained || node.type == kNodeTypeVariable;
}

// The two nodes of a two-node observation whose first node, constrained or
// variable, lies on another object than the second, which lies on `object`.
bool ObservesObject(const sObsDef& obs, std::int32_t object, const CNodeDefList& nodes, const sNodeDef*& from) {
    if (obs.nodeId <= 0 || obs.toNodeId <= 0) return false;
    const sNodeDef* a = nodes.FindById(obs.nodeId);
    const sNodeDef* b = nodes.FindById(obs.toNodeId);
    // Direction matters: only the first node is tested for being constrained or variable. If a
    // node on object 2 observes one on object 1, this holds for object 1 and not for object 2.
    // `from` is written only on success.
    if (!a || !b || !IsMovingNode(*a) || b->objectId != object || a->objectId == object) return false;
    from = a;
    return true;
}

// The objects of the two nodes of each node link that joins `object` to
// another object: calls visit(otherObjectId).
template <typename Visit>
void ForEachLinkedObject(std::int32_t object, const CNodeDefList& nodes, const CHdrList& headers, Visit&& visit) {
    for (std::size_t i = 0; i < headers.GetCount(); ++i) {
        const sHdrEntry* e = headers.GetAt(i);
        if (!e || e->type != kHdrTypeNodeLink) continue;
        // Numbers of 0 or less, such as those from a short payload, find no node and drop the link
        // at the test below.
        const sNodeDef* a = nodes.FindByNumber(PayloadInt32(*e, 0));
        const sNodeDef* b = nodes.FindByNumber(PayloadInt32(*e, 4));
        if (!a || !b || a->objectId == b->objectId) continue;
        // Called once per link, so an object joined by two links is reported twice; callers have
        // to remove duplicates themselves.
        if (a->objectId == object) visit(b->objectId);
        else if (b->objectId == object) visit(a->objectId);
    }
}

}  // namespace

std::int32_t CObjDefList::NodeObservingObject(std::int32_t object, std::int32_t fromObject,
                                              const CObsDefList& observations, const CNodeDefList& nodes) const {
    // 0 reports that the question could not be asked (no objects, or an unknown object on either
    // side), while -1 means that no observation fits.
    if (IsEmpty() || !FindById(object) || (fromObject > 0 && !FindById(fromObject))) return 0;
    for (const sObsDef& obs : observations) {
        const sNodeDef* from = nullptr;
        if (!ObservesObject(obs, object, nodes, from)) continue;
        // A fromObject of 0 or less accepts an observer on any other object.
        if (fromObject > 0 && from->objectId != fromObject) continue;
        return from->id;
    }
    return -1;
}

int CObjDefList::CountLinkedObjects(std::int32_t object, const CNodeDefList& nodes, const CHdrList& headers) const {
    if (GetCount() < 2) return 0;
    // The set reduces several links to one object: links from object 1 to objects 2, 2 and 5 count
    // as 2. Linked ids are counted whether or not they are in this list.
    std::set<std::int32_t> others;
    ForEachLinkedObject(object, nodes, headers, [&](std::int32_t other) { others.insert(other); });
    return static_cast<int>(others.size());
}

// ---- selections ----

bool CObjDefList::AddObjectsOfKind(CObjDefList& result, std::int32_t kind, const CObjDefList& source, bool append) {
    std::vector<sObjDef> picked;
    for (const sObjDef& o : source) {
        if (o.kind == kind) picked.push_back(o);
    }
    return AppendPicked(result, picked, append);
}

bool CObjDefList::CopyLinkedObjects(CObjDefList& result, std::int32_t object, const CObjDefList& source,
                                    const CNodeDefList& nodes, const CHdrList& headers, bool append) {
    std::vector<sObjDef> picked;
    const bool usable = !source.IsEmpty() && source.FindById(object);
    if (usable) {
        ForEachLinkedObject(object, nodes, headers, [&](std::int32_t other) {
            if (const sObjDef* o = source.FindById(other)) picked.push_back(*o);
        });
    }
    // Called even when the object is unknown, so that without `append` the result is emptied in
    // that case too and does not keep an earlier selection.
    const bool appended = AppendPicked(result, picked, append);
    return usable && appended;
}

bool CObjDefList::CopyObservingObjects(CObjDefList& result, std::int32_t object, const CObjDefList& source,
                                       const CNodeDefList& nodes, const CObsDefList& observations, bool append) {
    std::vector<sObjDef> picked;
    // At least two objects are needed because ObservesObject requires the observer to lie on
    // another object than the one observed.
    const bool usable = source.GetCount() >= 2 && source.FindById(object);
    if (usable) {
        for (const sObsDef& obs : observations) {
            const sNodeDef* from = nullptr;
            if (!ObservesObject(obs, object, nodes, from)) continue;
            if (const sObjDef* o = source.FindById(from->objectId)) picked.push_back(*o);
        }
    }
    const bool appended = AppendPicked(result, picked, append);
    return usable && appended;
}

bool CObjDefList::CopyPipeBundlesWithLinks(CObjDefList& result, const CObjDefList& source, const CNodeDefList& nodes,
                                           const CHdrList& headers, bool append) {
    // Copies first, so that `result` may be `source`.
    const CObjDefList bundles = [&] {
        CObjDefList b;
        AddObjectsOfKind(b, kObjKindPipeBundle, source, false);
        return b;
    }();
    // A full copy is needed besides the bundles, because the linked objects are looked up in it
    // after `result`, possibly the same list as `source`, has been emptied.
    const CObjDefList from(&source);
    if (!append) result.RemoveAll();
    bool appended = false;
    for (const sObjDef& bundle : bundles) {
        // A bundle may already have come in as an object linked to an earlier one, or have been
        // there before the call; it is then not added again.
        if (ContainsId(result, bundle.id)) continue;
        result.AddTail(bundle);
        appended = true;
        // Appending must be on here, or each bundle would delete what the previous ones
        // contributed. The result ends up ordered as bundle, its linked objects, next bundle.
        if (CopyLinkedObjects(result, bundle.id, from, nodes, headers, true)) appended = true;
    }
    return appended;
}

// ---- vessel ordering, shared settings, normalisation ----

void CObjDefList::RenumberVesselIndices() {
    if (records_.empty()) return;
    if (records_.size() == 1) {
        records_.front()->vesselIndex = 0;
        return;
    }
    const auto count = static_cast<std::int64_t>(records_.size());
    std::set<std::int32_t> held;
    for (auto& r : records_) {
        // An index counts only within 0 to count - 1 and for the first record that has it. Example
        // with four records: 0, 0, 7, 2 becomes 0, -1, -1, 2.
        if (r->vesselIndex < 0 || r->vesselIndex >= count || held.count(r->vesselIndex)) {
            r->vesselIndex = -1;
        } else {
            held.insert(r->vesselIndex);
        }
    }
    // One accepted index is enough to keep the existing order; the rejected ones then stay at -1
    // and are not filled in.
    if (!held.empty()) return;
    sObjDef* master = MasterVessel();
    std::int32_t next = 1;
    // Only reached when no index was usable. The master gets 0 and the others count up in list
    // order: with the second of three records as master the result is 1, 0, 2.
    for (auto& r : records_) r->vesselIndex = r.get() == master ? 0 : next++;
}

int CObjDefList::CopyHeightBlock(const sObjDef* master) {
    if (records_.empty()) return 0;
    if (!master) {
        for (const auto& r : records_) {
            // A first entry of -1 marks a block as unset. When all blocks are unset the last
            // record serves as master, so the function still makes them equal.
            if (r->heightBlock[0] != -1) {
                master = r.get();
                break;
            }
        }
        if (!master) master = records_.back().get();
    }
    std::int32_t block[10];
    std::memcpy(block, master->heightBlock, sizeof block);
    for (auto& r : records_) {
        // Compared by address, so a master from another list is allowed; then all records here
        // receive the block.
        if (r.get() != master) std::memcpy(r->heightBlock, block, sizeof block);
    }
    return 1;
}

int CObjDefList::CopyPressureSettings(const sObjDef* master) {
    if (records_.empty()) return 0;
    if (!master) {
        for (const auto& r : records_) {
            if (!sObjDef::IsSharedSettingDefault(*r)) {
                master = r.get();
                break;
            }
        }
        // Unlike CopyHeightBlock there is no fallback: if all records still have default settings,
        // nothing is written and 0 tells the caller so.
        if (!master) return 0;
    }
    const sObjDef settings = *master;
    for (auto& r : records_) {
        if (r.get() == master) continue;
        // Only these four settings are shared; the rest of each record stays its own. They are
        // copied even when the receiving record had settings that differ from the defaults.
        r->pressureOption = settings.pressureOption;
        r->atmosphericPressure = settings.atmosphericPressure;
        r->pressureSwitch = settings.pressureSwitch;
        r->waterDensity = settings.waterDensity;
    }
    return 1;
}

void CObjDefList::NormaliseWithHeaders(const CHdrList& headers) {
    auto firstOf = [&](std::int32_t type, std::int32_t key) -> const sHdrEntry* {
        for (std::size_t i = 0; i < headers.GetCount(); ++i) {
            const sHdrEntry* e = headers.GetAt(i);
            // The payload is checked for length before the key is compared, because a short record
            // would read as key 0 and match an object with id 0.
            if (e && e->type == type && e->PayloadAt(0, 4) && PayloadInt32(*e, 0) == key) return e;
        }
        return nullptr;
    };
    for (auto& r : records_) {
        const sHdrEntry* h197 = firstOf(kHdrTypeObjectSettings, r->id);
        const sHdrEntry* h213 = firstOf(kHdrTypeVesselReference, r->id);
        const std::int32_t kind = h197 ? PayloadInt32(*h197, 4) : 0;
        // The kind has to be settled before the vessel test below, which depends on it. A missing
        // record, a short payload and a stored 0 all lead to UpdateKind.
        if (kind != 0) {
            r->kind = kind;
        } else {
            sObjDef::UpdateKind(*r);
        }
        const bool vessel = IsVesselObjectType(r->kind) != 0;
        if (vessel && h197) {
            // Only the "not a vessel" mark is replaced; a state already set survives. Without a
            // settings record even a vessel gets -1 in the other branch.
            if (r->vesselState == -1) r->vesselState = 0;
            // The header stores a 32-bit float which is widened to the record's double; if the
            // payload ends before offset 16 the old value stays.
            if (const std::uint8_t* p = h197->PayloadAt(12, 4)) r->vesselValue = LoadLE<float>(p);
        } else {
            r->vesselState = -1;
        }
        if (vessel && h213) {
            // An unset reference stays unset; otherwise the header's value replaces it, with the
            // present one as fallback for a short payload.
            if (r->ref1 != -1) r->ref1 = PayloadInt32(*h213, 28, r->ref1);
        } else {
            r->ref1 = -1;
        }
        // A first entry other than 0 means listC is already filled, so running the normalisation
        // again does not overwrite it.
        if (r->listC[0] == 0) {
            int at = 0;
            // Codes below 1000001 are skipped and the results packed to the front: listB 1000005,
            // 0, 1000010 gives listC 1000007, 1000012. There is at most one result per entry of
            // listB, and both lists hold ten.
            for (std::int32_t code : r->listB) {
                // Wrapping addition: a stored code near the top of the range
                // must not overflow.
                if (code >= 1000001)
                    r->listC[at++] = static_cast<std::int32_t>(static_cast<std::uint32_t>(code) + 2u);
            }
        }
        // A density of 0 is taken as not set and replaced, so 0 cannot be kept as a real value
        // through this call.
        if (r->waterDensity == 0.0f) r->waterDensity = 1000.0f;
    }
}

void CObjDefList::GetNamesAndIds(std::vector<std::string>& names, std::vector<std::int32_t>& ids) const {
    names.clear();
    ids.clear();
    for (const auto& r : records_) {
        // Objects without a valid id are left out of both vectors, so positions in them can differ
        // from positions in the list; names[i] still belongs to ids[i].
        if (r->id <= 0) continue;
        names.emplace_back(FieldText(r->name));
        ids.push_back(r->id);
    }
}

int CObjDefList::Compare(const CObjDefList& other) const {
    return Orv::Project::DefTransfer::CompareRecords(*this, other, [](const sObjDef& o) { return o.id; });
}

// ---- command buffer ----

bool CObjDefList::ReadFromIpc(const ICommandBuffer& buffer, int block) {
    return Orv::Project::DefTransfer::ReadRecordsFromIpc(buffer, block, *this, "Object definitions");
}

bool CObjDefList::WriteToIpc(ICommandBuffer& buffer, int block) {
    return Orv::Project::DefTransfer::WriteRecordsToIpc(buffer, block, *this, [](sObjDef&) {});
}

// ---- project block file ----

bool CObjDefList::WriteToFile(BinaryFile& file) {
    const std::uint64_t start = BlockFile::BeginBlock(file);
    for (auto& r : records_) {
        // The size and version are stamped into the records in memory right before writing,
        // because ReadFromFile recognises the layout from these bytes.
        r->recordSize = sObjDef::kRecordSize;
        r->version = sObjDef::kVersion;
        r->subVersion = 0;
        file.Write(r.get(), sizeof(sObjDef));
    }
    BlockFile::EndBlock(file, start, file.GetPosition() - start, BlockFile::kObjectDefinitions);
    return true;
}

std::size_t CObjDefList::OldRecordSize(int version) {
    switch (version) {
        case 0: return kObjRecordSizeV0;
        case 1: return kObjRecordSizeV1;
        case 2: return kObjRecordSizeV2;
        case 3: return kObjRecordSizeV3;
        case 4: return kObjRecordSizeV4;
        case 5: return sizeof(sObjDef);
        // 0 stands for an unknown version. ReadFromFile must not get it, as a size of 0 would not
        // move the file position; it uses only 2 to 5.
        default: return 0;
    }
}

bool CObjDefList::ConvertOldRecord(int version, const std::uint8_t* old, std::size_t size, sObjDef& out,
                                   sObjLegacyHeight* height) {
    // The size must match exactly, since the conversion reads at fixed offsets without further
    // checks. On failure `out` and `height` are not touched.
    if (!old || version < 0 || version > 4 || size != OldRecordSize(version)) return false;
    sObjDef r{};
    // Defaults come before the conversion, as the older layouts fill only part of the record.
    sObjDef::Init(r);
    switch (version) {
        case 0:
            r.id = LoadLE<std::int32_t>(old + 0);
            CopyName(r, old + 4);
            r.refNodeId = LoadLE<std::int32_t>(old + 40);
            r.listA[0] = LoadLE<std::int32_t>(old + 28048);
            r.listB[0] = LoadLE<std::int32_t>(old + 28056);
            // Version 0 has no third code, so it is derived as in NormaliseWithHeaders: 1000001
            // gives 1000003. The unsigned addition wraps instead of overflowing.
            r.listC[0] = static_cast<std::int32_t>(static_cast<std::uint32_t>(r.listB[0]) + 2u);
            if (height) *height = sObjLegacyHeight{};
            break;
        case 1: ConvertLayout(kLayoutV1, old, r, height); break;
        case 2: ConvertLayout(kLayoutV2, old, r, height); break;
        case 3: ConvertLayout(kLayoutV3, old, r, height); break;
        default: ConvertLayout(kLayoutV4, old, r, height); break;
    }
    r.subVersion = 0;
    sObjDef::SetSizeAndVersion(r);
    out = r;
    return true;
}

bool CObjDefList::ReadFromFile(BinaryFile& file, bool withRecordHeaders) {
    std::uint8_t raw[8];
    if (file.Read(raw, 8) != 8) return false;
    // The block id in the first four bytes is not compared with anything, so the caller must have
    // positioned the file at an object block. The unsigned cast keeps a large length from turning
    // negative.
    const std::uint64_t end = file.GetPosition() + static_cast<std::uint32_t>(LoadLE<std::int32_t>(raw + 4));
    std::vector<std::uint8_t> old;
    while (file.GetPosition() < end) {
        const std::uint64_t remaining = end - file.GetPosition();
        // Version 2 is assumed when the caller says the records have no headers, and also when a
        // header matches none of the known pairs of version and size.
        int version = 2;
        std::uint8_t subVersion = 0;
        if (withRecordHeaders) {
            std::uint8_t head[8];
            if (remaining < sizeof head || file.Read(head, sizeof head) != sizeof head) return false;
            // The eight bytes are part of the record and the offsets count from its start, so they
            // have to be read again with the rest.
            file.Seek(-8, BinaryFile::SeekFrom::Current);
            const auto size = LoadLE<std::int32_t>(head);
            const int v = head[4];
            // Version and size must agree: a 4 with size 1424 is accepted, a 4 with another size
            // is not, which lowers the chance that data of a headerless record passes for a
            // header.
            if ((v == 5 && size == 384) || (v == 4 && size == 1424) || (v == 3 && size == 29432)) {
                version = v;
                // The sub-version byte is looked at only from version 4 on; for version 3 it is
                // taken as 0.
                subVersion = v >= 4 ? head[5] : 0;
            }
        }
        const std::size_t size = OldRecordSize(version);
        // A record must lie whole inside the block.
        if (remaining < size) return false;
        old.resize(size);
        if (file.Read(old.data(), size) != size) return false;
        // A sub-version other than 0 marks a layout this code does not know. Reading ends there,
        // and the records appended before it stay in the list.
        if (subVersion != 0) return false;
        sObjDef record{};
        if (version == 5) {
            // The current layout needs no conversion, so its bytes are taken over directly; older
            // ones go through ConvertOldRecord, here without asking for the height data.
            std::memcpy(&record, old.data(), sizeof record);
            sObjDef::SetSizeAndVersion(record);
        } else {
            ConvertOldRecord(version, old.data(), size, record);
        }
        AddTail(record);
    }
    return true;
}
