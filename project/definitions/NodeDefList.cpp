/*
 * Stores node records in list order and derives everything else by scanning that list, with no
 * index kept beside it, so a changed record is seen by the next look-up. FindById and FindByNumber
 * carry most other queries, and their refusal of values of 0 or less is what lets callers pass
 * unset references straight through. Operations that fill a result list gather copies first and
 * only then empty the target, so source and target may be the same list. Links between nodes are
 * not stored here: they are read from header records on each call and resolved by node number. The
 * two file block formats meet in ReadFromFile, which brings both to the current record before
 * appending.
 */
#include "project/definitions/NodeDef.h"

#include "platform/units/UnitLibrary.h"
#include "project/common/FixedText.h"
#include "project/common/LittleEndian.h"
#include "platform/ui/ComboBoxControl.h"
#include "project/definitions/DefListTransfer.h"
#include "project/definitions/ObjDefList.h"
#include "project/file/BlockFile.h"
#include "project/header/HdrList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

using Orv::Project::BinaryFile;
using Orv::Project::BoundedText;
using Orv::Project::FieldText;
using Orv::Project::LoadLE;
using Orv::Project::SetFieldText;
using Orv::Project::DefTransfer::PayloadInt32;

namespace {

// The older block is told apart by this id alone; ReadFromFile picks the record size and the
// conversion from it.
constexpr std::int32_t kOldNodeBlock = 6;  // "Node Definitions (old)"

// Guards the callers of Coordinate, whose default branch would treat an out-of-range axis as z.
bool ValidAxis(int axis) { return axis >= 0 && axis <= 2; }

double Coordinate(const sNodeDef& node, int axis) {
    switch (axis) {
        case 0: return node.x;
        case 1: return node.y;
        default: return node.z;
    }
}

// Records with an id of 0 or less are not counted as present, so several of them can stand in one
// result list while positive ids stay unique.
bool ContainsId(const CNodeDefList& list, std::int32_t id) { return id > 0 && list.FindById(id) != nullptr; }

// Appends copies of the selected records of `source` to `result`, skipping
// ids > 0 that `result` already holds. The copies are taken before anything
// is deleted, so `result` may be `source`.
template <typename Pred>
bool AppendSelected(CNodeDefList& result, const CNodeDefList& source, bool append, Pred&& pred) {
    std::vector<sNodeDef> picked;
    for (const sNodeDef& n : source) {
        if (pred(n)) picked.push_back(n);
    }
    // Emptying comes after picking: with `result` and `source` the same list, the loop above would
    // otherwise find nothing to copy.
    if (!append) result.RemoveAll();
    bool appended = false;
    for (const sNodeDef& n : picked) {
        // The test runs against the growing result, so it also drops a second record with the same
        // id from `source` itself, not only ids that were there before the call.
        if (ContainsId(result, n.id)) continue;
        result.AddTail(n);
        appended = true;
    }
    return appended;
}

// Whether the neighbours a (earlier) and b (later) are out of order. The
// axis decides when the points lie at least the tolerance apart on it; else
// the next axis, then the one after; points within the tolerance on every
// axis are ordered by `axis` itself.
bool OutOfOrder(const sNodeDef& a, const sNodeDef& b, int axis, bool ascending, double tolerance) {
    // Starting from the requested axis covers the case where no axis reaches the tolerance.
    // Example, ascending on axis 0 with tolerance 0.001: a = (10.0000, 5, 0) and b = (10.0004, 3,
    // 0) differ by 0.0004 in x, so x is passed over; y differs by 2 and decides, and 5 > 3 means
    // they are out of order.
    int deciding = axis;
    for (int k = 0; k < 3; ++k) {
        const int candidate = (axis + k) % 3;
        if (std::fabs(Coordinate(b, candidate) - Coordinate(a, candidate)) >= tolerance) {
            deciding = candidate;
            break;
        }
    }
    const double va = Coordinate(a, deciding);
    const double vb = Coordinate(b, deciding);
    // Both comparisons are strict, so equal values are not swapped in either direction; this keeps
    // the sort stable and lets a pass without swaps end it.
    return ascending ? va > vb : vb > va;
}

// Stable bubble sort of the record pointers. With the tolerance the
// comparison is not transitive (a chain of points each within 1 mm of the
// next), so a pass need not be the last that swaps forever; a consistent
// order is sorted within n passes, and the sort stops there in any case.
void BubbleSort(CDefRecordList<sNodeDef>::Storage& records, int axis, bool ascending) {
    // Fetched once for the whole sort, so that all comparisons use the same limit and the unit
    // conversion is not repeated per pair.
    const double tolerance = CNodeDefList::CoordinateTolerance();
    const std::size_t n = records.size();
    for (std::size_t pass = 0; pass < n; ++pass) {
        bool swapped = false;
        // The bound is written as i + 1 < n because n is unsigned: n - 1 would wrap to a huge
        // value for an empty list.
        for (std::size_t i = 0; i + 1 < n; ++i) {
            if (OutOfOrder(*records[i], *records[i + 1], axis, ascending, tolerance)) {
                std::swap(records[i], records[i + 1]);
                swapped = true;
            }
        }
        if (!swapped) break;
    }
}

// The two node numbers of a node-link record (0 where the payload is short).
std::pair<std::int32_t, std::int32_t> LinkNumbers(const sHdrEntry& link) {
    return {PayloadInt32(link, 0), PayloadInt32(link, 4)};
}

}  // namespace

// ---- construction and copying ----

CNodeDefList::CNodeDefList(const CNodeDefList* other, bool append) { Assign(other, append); }

CNodeDefList::CNodeDefList(std::int32_t object, const CNodeDefList* other, bool append) {
    AssignObject(object, other, append);
}

// Copies first, so that a list may be assigned from itself.
template <typename Pred>
void CNodeDefList::AssignWhere(const CNodeDefList* other, bool append, Pred&& pred) {
    // A null list leaves the own records alone even without `append`; it does not mean "assign
    // nothing".
    if (!other) return;
    Storage copies;
    for (const sNodeDef& n : *other) {
        if (pred(n)) copies.push_back(std::make_unique<sNodeDef>(n));
    }
    // Clearing destroys the old records, so pointers handed out by earlier look-ups become invalid
    // here. Unlike AppendSelected, this path does not compare ids: appending a list to itself
    // doubles each record.
    if (!append) records_.clear();
    for (auto& c : copies) records_.push_back(std::move(c));
}

void CNodeDefList::Assign(const CNodeDefList* other, bool append) {
    AssignWhere(other, append, [](const sNodeDef&) { return true; });
}

void CNodeDefList::AssignObject(std::int32_t object, const CNodeDefList* other, bool append) {
    AssignWhere(other, append, [object](const sNodeDef& n) { return n.objectId == object; });
}

// ---- look-ups ----

sNodeDef* CNodeDefList::FindById(std::int32_t id) const {
    // Unset references are stored as 0 or -1 in places; without this test they would match a
    // record whose own id is unset.
    if (id <= 0) return nullptr;
    for (const auto& r : records_) {
        if (r->id == id) return r.get();
    }
    return nullptr;
}

sNodeDef* CNodeDefList::FindByNumber(std::int32_t number) const {
    if (number <= 0) return nullptr;
    for (const auto& r : records_) {
        if (r->number == number) return r.get();
    }
    return nullptr;
}

bool CNodeDefList::IsOriginNode(std::int32_t id) const {
    const sNodeDef* node = FindById(id);
    // The origin test is exact, not within the tolerance: a node at x = 0.0001 is not an origin
    // node.
    return node && IsAtOrigin(*node);
}

sNodeDef* CNodeDefList::OriginNodeOfObject(std::int32_t object) const {
    if (object <= 0) return nullptr;
    for (const auto& r : records_) {
        if (r->objectId == object && IsAtOrigin(*r)) return r.get();
    }
    return nullptr;
}

sNodeDef* CNodeDefList::ReferenceNodeOf(std::int32_t id, const CObjDefList* objects) const {
    // The object list is required even for a node at the origin, so the result for such a node
    // depends on whether objects are loaded.
    if (!objects || objects->IsEmpty()) return nullptr;
    sNodeDef* node = FindById(id);
    if (!node) return nullptr;
    if (IsAtOrigin(*node)) return node;
    if (node->objectId <= 0) return nullptr;
    const sObjDef* object = objects->FindById(node->objectId);
    // The object's reference node is looked up in this list, so a refNodeId of 0 or less, or one
    // that names no node here, gives null.
    return object ? FindById(object->refNodeId) : nullptr;
}

sNodeDef* CNodeDefList::FindCoincidentNode(std::int32_t id, int axis) const {
    const sNodeDef* node = FindById(id);
    if (!node || !ValidAxis(axis)) return nullptr;
    // The two axes to compare follow cyclically. For axis 2 they are 0 and 1, so nodes of one
    // object at (5, 5, 0) and (5, 5, 12) coincide: they lie on one line along z, whatever their
    // distance on it.
    const int a1 = (axis + 1) % 3;
    const int a2 = (axis + 2) % 3;
    const double tolerance = CoordinateTolerance();
    for (const auto& r : records_) {
        // Skipping by id rather than by address leaves out the node itself and also other records
        // that share its id.
        if (r->id == node->id || r->objectId != node->objectId) continue;
        if (std::fabs(Coordinate(*r, a1) - Coordinate(*node, a1)) < tolerance &&
            std::fabs(Coordinate(*r, a2) - Coordinate(*node, a2)) < tolerance)
            return r.get();
    }
    return nullptr;
}

int CNodeDefList::CountCoincidentNodes(std::int32_t id, int axis) const {
    const sNodeDef* node = FindById(id);
    if (!node || !ValidAxis(axis)) return 0;
    const int a1 = (axis + 1) % 3;
    const int a2 = (axis + 2) % 3;
    const double tolerance = CoordinateTolerance();
    int count = 0;
    for (const auto& r : records_) {
        // These conditions must stay the same as in FindCoincidentNode, so that a count above 0
        // goes with a node found there.
        if (r->id == node->id || r->objectId != node->objectId) continue;
        if (std::fabs(Coordinate(*r, a1) - Coordinate(*node, a1)) < tolerance &&
            std::fabs(Coordinate(*r, a2) - Coordinate(*node, a2)) < tolerance)
            ++count;
    }
    return count;
}

int CNodeDefList::CountObject(std::int32_t object) const {
    // The -1 lets a caller tell an invalid object number from a valid object without nodes, which
    // gives 0.
    if (object <= 0) return -1;
    return static_cast<int>(std::count_if(records_.begin(), records_.end(),
                                          [object](const auto& r) { return r->objectId == object; }));
}

std::int32_t CNodeDefList::ObjectOf(std::int32_t id) const {
    const sNodeDef* node = FindById(id);
    return node ? node->objectId : -1;
}

std::int32_t CNodeDefList::VehicleNumberOf(std::int32_t id) const {
    // Tested before the look-up because FindById would turn an unset id into null, and the result
    // would then be -1 instead of 0.
    if (id <= 0) return 0;
    const sNodeDef* node = FindById(id);
    return node && node->type == kNodeTypeSatelliteVehicle ? node->vehicleNumber : -1;
}

std::int32_t CNodeDefList::SatelliteNodeFor(std::int32_t vehicle, std::int32_t observationType) const {
    // The type is checked first, so for other observation types a matching vehicle number is not
    // even looked for.
    const bool gnss = (observationType >= 20 && observationType <= 23) || observationType == 33;
    if (!gnss) return -1;
    for (const auto& r : records_) {
        if (r->type == kNodeTypeSatelliteVehicle && r->vehicleNumber == vehicle) return r->id;
    }
    return -1;
}

std::int32_t CNodeDefList::IdOfNumber(std::int32_t number) const {
    // Example: 10017 becomes 17 and node number 17 is looked up; 20000 becomes 0, which
    // FindByNumber refuses, so the result is -1.
    if (number >= 10000) number %= 10000;
    const sNodeDef* node = FindByNumber(number);
    return node && node->id > 0 ? node->id : -1;
}

// ---- node links ----

// Calls visit(link, nodeOnObject) for each node-link record, in order, whose
// two numbers are > 0 and name existing nodes of different objects, one of
// them `object`; stops when visit returns false.
template <typename Visit>
void CNodeDefList::ForEachQualifyingLink(std::int32_t object, const CHdrList& headers, Visit&& visit) const {
    // Numbers are resolved to the first node that carries them, so with duplicate numbers a link
    // refers to the earlier record in the list.
    for (std::size_t i = 0; i < headers.GetCount(); ++i) {
        const sHdrEntry* e = headers.GetAt(i);
        if (!e || e->type != kHdrTypeNodeLink) continue;
        const auto [n1, n2] = LinkNumbers(*e);
        if (n1 <= 0 || n2 <= 0) continue;
        sNodeDef* a = FindByNumber(n1);
        sNodeDef* b = FindByNumber(n2);
        // Links inside one object are dropped here. That is why at most one of the two branches
        // below can apply and a link is visited no more than once.
        if (!a || !b || a->objectId == b->objectId) continue;
        if (a->objectId == object) {
            if (!visit(*a)) return;
        } else if (b->objectId == object) {
            if (!visit(*b)) return;
        }
    }
}

std::int32_t CNodeDefList::LinkedNodeIdOfObject(std::int32_t object, const CHdrList& headers) const {
    // Counting first separates the two failures: -1 when the headers hold no link records, 0 when
    // links exist but none qualifies for this object.
    if (headers.CountRecords(kHdrTypeNodeLink) == 0) return -1;
    const sNodeDef* node = LinkedNodeOfObject(object, headers);
    return node ? node->id : 0;
}

sNodeDef* CNodeDefList::LinkedNodeOfObject(std::int32_t object, const CHdrList& headers) const {
    sNodeDef* found = nullptr;
    // Returning false after the first visit stops the scan, so the earliest link in header order
    // wins.
    ForEachQualifyingLink(object, headers, [&](sNodeDef& node) {
        found = &node;
        return false;
    });
    return found;
}

int CNodeDefList::CountObjectLinks(std::int32_t object, const CHdrList& headers) const {
    int count = 0;
    ForEachQualifyingLink(object, headers, [&](sNodeDef&) {
        ++count;
        return true;
    });
    return count;
}

bool CNodeDefList::CopyLinkedNodes(CNodeDefList& result, std::int32_t node, const CNodeDefList& nodes,
                                   const CHdrList& headers, bool append) {
    // The 10000 boundary works because node numbers end at 9999: 42 is looked up as a number,
    // 10042 as an id. An id below 10000 cannot be passed, as it would be read as a number.
    const sNodeDef* start = node >= 10000 ? nodes.FindById(node) : nodes.FindByNumber(node);
    std::vector<sNodeDef> linked;
    if (start) {
        for (std::size_t i = 0; i < headers.GetCount(); ++i) {
            const sHdrEntry* e = headers.GetAt(i);
            if (!e || e->type != kHdrTypeNodeLink) continue;
            const auto [n1, n2] = LinkNumbers(*e);
            // Links are followed from either end, and, unlike in ForEachQualifyingLink, the two
            // nodes may belong to the same object.
            if (n1 == start->number && n2 > 0) {
                if (const sNodeDef* other = nodes.FindByNumber(n2)) linked.push_back(*other);
            }
            if (n2 == start->number && n1 > 0) {
                if (const sNodeDef* other = nodes.FindByNumber(n1)) linked.push_back(*other);
            }
        }
    }
    // `start` may point into `result` when both lists are the same; it is not used after this
    // point, and the linked nodes are already copies. The result is emptied even when the start
    // node was not found.
    if (!append) result.RemoveAll();
    bool appended = false;
    for (const sNodeDef& n : linked) {
        if (ContainsId(result, n.id)) continue;
        result.AddTail(n);
        appended = true;
    }
    return appended;
}

int CNodeDefList::CopyDredgingNodes(CNodeDefList& result, std::int32_t dredgingId, const CHdrList& headers) const {
    std::vector<sNodeDef> picked;
    auto pick = [&](std::int32_t number) {
        if (const sNodeDef* n = FindByNumber(number)) picked.push_back(*n);
    };
    const sHdrEntry* dredging = nullptr;
    for (std::size_t i = 0; i < headers.GetCount() && !dredging; ++i) {
        const sHdrEntry* e = headers.GetAt(i);
        // The -1 fallback for a short payload keeps such a record from matching a requested id of
        // 0; the first matching record in header order is used.
        if (e && e->type == kHdrTypeDredging && (dredgingId == -1 || PayloadInt32(*e, 0, -1) == dredgingId))
            dredging = e;
    }
    if (dredging) {
        // Numbers of 0 or less add nothing, as FindByNumber refuses them. Nothing is filtered for
        // duplicates here: a node named twice appears twice in the result and in the returned
        // count.
        pick(PayloadInt32(*dredging, 8));
        pick(PayloadInt32(*dredging, 12));
        if (PayloadInt32(*dredging, 44) > 0) {
            for (std::size_t i = 0; i < headers.GetCount(); ++i) {
                const sHdrEntry* e = headers.GetAt(i);
                if (!e || e->type != kHdrTypeDredgingNode) continue;
                const std::int32_t number = PayloadInt32(*e, 12);
                if (number > 0) pick(number);
            }
        }
    }
    result.RemoveAll();
    for (const sNodeDef& n : picked) result.AddTail(n);
    return static_cast<int>(result.GetCount());
}

// ---- selections ----

bool CNodeDefList::AddNodesOfType(CNodeDefList& result, std::int32_t type, const CNodeDefList& source,
                                  bool append) {
    return AppendSelected(result, source, append, [type](const sNodeDef& n) { return n.type == type; });
}

bool CNodeDefList::AddNodesOfObject(CNodeDefList& result, std::int32_t object, const CNodeDefList& source,
                                    bool append) {
    return AppendSelected(result, source, append, [object](const sNodeDef& n) { return n.objectId == object; });
}

bool CNodeDefList::AddNodeRefsOfObject(NodeDefRefs& result, std::int32_t object, const CNodeDefList& source,
                                       bool append) {
    if (!append) result.clear();
    bool any = false;
    for (std::size_t i = 0; i < source.GetCount(); ++i) {
        sNodeDef* n = source.GetAt(i);
        if (n->objectId != object) continue;
        // The list holds borrowed pointers, so they last only as long as the records in `source`.
        // Null entries put in by the caller are tolerated by the comparison.
        const bool present = n->id > 0 && std::any_of(result.begin(), result.end(),
                                                      [&](const sNodeDef* r) { return r && r->id == n->id; });
        if (!present) result.push_back(n);
        any = true;
    }
    return any;
}

// ---- sorting ----

double CNodeDefList::CoordinateTolerance() { return Orv::Platform::Units::MetersToUnits(0.001); }

int CNodeDefList::SortByCoordinates(int axis, bool ascending) {
    if (records_.size() < 2 || !ValidAxis(axis)) return 0;
    // Only the owning pointers change places; the records stay at their addresses, so pointers
    // from earlier look-ups remain usable after this sort.
    BubbleSort(records_, axis, ascending);
    return 1;
}

int CNodeDefList::SortNodesOfObjects(const CObjDefList* objects, int axis, bool ascending) {
    if (!objects || objects->GetCount() < 2 || records_.size() < 2 || !ValidAxis(axis)) return 0;
    // Sorting works on copies because the list is emptied and rebuilt below. Unlike
    // SortByCoordinates, this replaces the records themselves, and earlier pointers into the list
    // become invalid.
    Storage sorted = CopiesOf(*this);
    BubbleSort(sorted, axis, ascending);
    std::vector<bool> used(sorted.size(), false);
    records_.clear();
    // Each call walks the sorted copies from the start and takes what matches and is not yet used,
    // so coordinate order survives within each group. Marking a record as used before the id test
    // keeps a duplicate id from being considered again in a later group.
    auto take = [&](auto&& pred) {
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            if (used[i] || !pred(*sorted[i])) continue;
            used[i] = true;
            if (ContainsId(*this, sorted[i]->id)) continue;
            records_.push_back(std::make_unique<sNodeDef>(*sorted[i]));
        }
    };
    // Objects go first: a fixed node owned by a listed object is placed with that object and is
    // already used when the pass over types starts.
    for (const sObjDef& object : *objects) {
        take([&](const sNodeDef& n) { return n.objectId == object.id; });
    }
    for (std::int32_t type : {kNodeTypeFixed, kNodeTypeDcsStation, kNodeTypeSatelliteVehicle, kNodeTypeUndefined}) {
        take([&](const sNodeDef& n) { return n.type == type; });
    }
    return 1;
}

// ---- editors ----

int CNodeDefList::FillComboBox(IComboBoxControl& box, std::int32_t selectedId, std::int32_t object) const {
    box.SetRedraw(false);
    box.ResetContent();
    int selection = -1;
    for (const auto& r : records_) {
        if (object > 0 && r->objectId != object) continue;
        const int index = box.AddString(std::string(FieldText(r->name)));
        if (index < 0) continue;
        // The id is attached at the index the box returned, not at the position in the list, since
        // rejected strings and nodes of other objects make the two differ.
        box.SetItemData(index, r->id);
        if (selection < 0 && r->id == selectedId) selection = index;
    }
    if (selection >= 0) box.SetCurSel(selection);
    // Pairs with the call that switched redrawing off; an early return between them would leave
    // the box frozen.
    box.SetRedraw(true);
    return box.GetCount();
}

void CNodeDefList::GetNamesOfObject(std::int32_t object, std::vector<std::string>& names,
                                    std::vector<std::int32_t>& ids) const {
    names.clear();
    ids.clear();
    for (const auto& r : records_) {
        // The match is exact, so unlike in FillComboBox an object of 0 selects only nodes whose
        // owner is 0. Both vectors grow together, and names[i] belongs to ids[i].
        if (r->objectId != object) continue;
        names.emplace_back(FieldText(r->name));
        ids.push_back(r->id);
    }
}

int CNodeDefList::Compare(const CNodeDefList& other) const {
    return Orv::Project::DefTransfer::CompareRecords(*this, other, [](const sNodeDef& n) { return n.id; });
}

// ---- command buffer ----

bool CNodeDefList::ReadFromIpc(const ICommandBuffer& buffer, int block) {
    return Orv::Project::DefTransfer::ReadRecordsFromIpc(buffer, block, *this, "Node definitions");
}

bool CNodeDefList::WriteToIpc(ICommandBuffer& buffer, int block) {
    return Orv::Project::DefTransfer::WriteRecordsToIpc(buffer, block, *this, [](sNodeDef&) {});
}

// ---- project block file ----

bool CNodeDefList::WriteToFile(BinaryFile& file) {
    const std::uint64_t start = BlockFile::BeginBlock(file);
    // The records are written as they lie in memory, so the file format rests on the size and
    // offset assertions beside the struct. The block length is taken from the file position, which
    // requires EndBlock to follow the last record.
    for (const auto& r : records_) file.Write(r.get(), sizeof(sNodeDef));
    BlockFile::EndBlock(file, start, file.GetPosition() - start, BlockFile::kNodeDefinitions);
    return true;
}

void CNodeDefList::ApplyDisplayDefaults(sNodeDef& record) {
    // Unit bytes already set are kept, so applying the defaults twice changes nothing.
    if (record.unitsSet != 0) return;
    record.unitsSet = 1;
    record.unit = 25;
    record.coordinateKind = 2;
}

sNodeDef CNodeDefList::ConvertOldRecord(const std::uint8_t (&old)[kOldNodeRecordSize]) {
    // Zeroing first matters for what the old record does not supply: the sigmas stay 0, and
    // unitsSet stays 0 so that ApplyDisplayDefaults fills in the units afterwards.
    sNodeDef r{};
    r.id = LoadLE<std::int32_t>(old + 0);
    r.number = LoadLE<std::int32_t>(old + 4);
    r.vehicleNumber = LoadLE<std::int32_t>(old + 8);
    SetFieldText(r.name, BoundedText(old + 12, 60));
    r.type = LoadLE<std::int32_t>(old + 76);
    r.objectId = LoadLE<std::int32_t>(old + 80);
    r.auxiliary = -1;
    r.x = LoadLE<double>(old + 88);
    r.y = LoadLE<double>(old + 96);
    r.z = LoadLE<double>(old + 104);
    return r;
}

bool CNodeDefList::ReadFromFile(BinaryFile& file) {
    std::uint8_t raw[8];
    if (file.Read(raw, 8) != 8) return false;
    const auto id = LoadLE<std::int32_t>(raw);
    if (id != BlockFile::kNodeDefinitions && id != kOldNodeBlock) return false;
    const std::size_t recordSize = id == BlockFile::kNodeDefinitions ? sizeof(sNodeDef) : kOldNodeRecordSize;
    // The length goes through an unsigned 32-bit type before it is widened; otherwise a value with
    // the top bit set would be sign-extended and put the end before the start.
    const std::uint64_t end = file.GetPosition() + static_cast<std::uint32_t>(LoadLE<std::int32_t>(raw + 4));
    while (file.GetPosition() < end) {
        // A record must lie whole inside the block.
        if (end - file.GetPosition() < recordSize) return false;
        sNodeDef record{};
        if (id == BlockFile::kNodeDefinitions) {
            if (file.Read(&record, sizeof record) != sizeof record) return false;
        } else {
            std::uint8_t old[kOldNodeRecordSize];
            if (file.Read(old, sizeof old) != sizeof old) return false;
            record = ConvertOldRecord(old);
        }
        ApplyDisplayDefaults(record);
        // Records are appended to what the list already holds; a caller that wants only the file's
        // nodes has to start with an empty list.
        AddTail(record);
    }
    return true;
}
