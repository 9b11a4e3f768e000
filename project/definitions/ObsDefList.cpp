/*
 * Searches, filters, counts and calibrates the observation definition records held in records_,
 * and moves them to and from command-buffer and project-file blocks. The look-ups scan from the
 * front and return the first or n-th match as a raw pointer into the list, so that pointer is good
 * only while the record stays there. Copying filters build independent records and hand them to
 * Replace, while the reference filters collect pointers. Both readers append to what the list
 * already holds. Pairing rests on negated keys: a record with key 7 and one with key -7 are
 * partners, and the negative one is the derived record.
 */
#include "project/definitions/ObsDefList.h"

#include "project/common/FixedText.h"
#include "project/common/LittleEndian.h"
#include "project/common/ProjectLog.h"
#include "project/definitions/ObsTypeDefaults.h"
#include "project/file/BlockFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using Orv::Project::BinaryFile;
using Orv::Project::BoundedText;
using Orv::Project::FieldText;
using Orv::Project::LoadLE;
using Orv::Project::SetFieldText;

// FindSounderOfSystem selects by this set, so a number added here also shifts which record its
// n-th match is.
bool IsEchosounderLikeObsType(std::int32_t type) {
    switch (type) {
        case 50: case 54: case 62: case 73: case 74: case 76: case 80: case 113: return true;
        default: return false;
    }
}

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // tolower is defined only for unsigned char values and EOF, so a character above 127 must
        // not reach it as a negative char.
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (std::tolower(ca) != std::tolower(cb)) return false;
    }
    return true;
}

// Negation of a pairing key; 0 (unpaired, or a key without a negation).
std::int32_t PartnerKey(std::int32_t key) {
    // The smallest 32-bit integer has no positive counterpart and negating it would overflow, so
    // it is treated like an unpaired key. Callers can then use 0 as the single answer for no
    // partner.
    if (key == 0 || key == std::numeric_limits<std::int32_t>::min()) return 0;
    return -key;
}

// A wanted value of 0 or less acts as a wildcard, so the look-ups built on this cannot search for
// records whose field is itself 0 or -1, such as those without a second node.
bool OptionalMatch(std::int32_t wanted, std::int32_t value) { return wanted <= 0 || wanted == value; }

}  // namespace

CObsDefList::CObsDefList(const CObsDefList* other) {
    if (other) AppendCopies(*other);
}

void CObsDefList::Assign(const CObsDefList* other) {
    // Returning early for the list itself keeps its records in place, so pointers obtained from
    // earlier look-ups stay valid.
    if (!other || other == this) return;
    Replace(CopiesOf(*other));
}

// ---- look-ups ----

sObsDef* CObsDefList::FindById(std::int32_t id) const {
    // Records with an id of 0 or less can sit in the list, but cannot be reached by id; Compare
    // and the by-id calibrations inherit this.
    if (id <= 0) return nullptr;
    for (const auto& r : records_) {
        if (r->id == id) return r.get();
    }
    return nullptr;
}

sObsDef* CObsDefList::FindByPairKey(std::int32_t key) const {
    // Unpaired records carry key 0, so without this test a search for 0 would return the first
    // unpaired record as if it were a partner.
    if (key == 0) return nullptr;
    for (const auto& r : records_) {
        if (r->pairKey == key) return r.get();
    }
    return nullptr;
}

sObsDef* CObsDefList::FindBySystem(std::int32_t system, std::int32_t type, int n) const {
    if (system <= 0 || n < 1) return nullptr;
    for (const auto& r : records_) {
        // The decrement stands last so that short-circuiting counts only records that passed the
        // other tests. With n = 2 the first match lowers n to 1 and the scan goes on; the second
        // lowers it to 0 and is returned.
        if (r->systemId == system && OptionalMatch(type, r->type) && --n == 0) return r.get();
    }
    return nullptr;
}

sObsDef* CObsDefList::FindByType(std::int32_t type, int n) const {
    if (n < 1) return nullptr;
    for (const auto& r : records_) {
        // The type is compared exactly here, without the wildcard of FindBySystem, so type 0 finds
        // only records of type 0.
        if (r->type == type && --n == 0) return r.get();
    }
    return nullptr;
}

sObsDef* CObsDefList::FindSounderOfSystem(std::int32_t system, int n) const {
    if (system <= 0 || n < 1) return nullptr;
    for (const auto& r : records_) {
        if (r->systemId == system && IsEchosounderLikeObsType(r->type) && --n == 0) return r.get();
    }
    return nullptr;
}

sObsDef* CObsDefList::FindBySystemNodes(std::int32_t system, std::int32_t type, std::int32_t node,
                                        std::int32_t toNode) const {
    if (system <= 0) return nullptr;
    for (const auto& r : records_) {
        // The match is directional: node is compared with nodeId and toNode with toNodeId, so a
        // record defined the other way round is not found.
        if (r->systemId == system && OptionalMatch(type, r->type) && OptionalMatch(node, r->nodeId) &&
            OptionalMatch(toNode, r->toNodeId))
            return r.get();
    }
    return nullptr;
}

sObsDef* CObsDefList::FindDerivedBySystemNodes(std::int32_t system, std::int32_t type, std::int32_t node,
                                               std::int32_t toNode) const {
    if (system <= 0) return nullptr;
    for (const auto& r : records_) {
        // Only derived records have a negative key. This test leaves out their positive partners,
        // which may have the same system, type and nodes and stand earlier in the list.
        if (r->pairKey < 0 && r->systemId == system && OptionalMatch(type, r->type) &&
            OptionalMatch(node, r->nodeId) && OptionalMatch(toNode, r->toNodeId))
            return r.get();
    }
    return nullptr;
}

sObsDef* CObsDefList::FindByTypeNodes(std::int32_t type, std::int32_t node, std::int32_t toNode) const {
    for (const auto& r : records_) {
        if (r->type == type && OptionalMatch(node, r->nodeId) && OptionalMatch(toNode, r->toNodeId))
            return r.get();
    }
    return nullptr;
}

sObsDef* CObsDefList::FindDerivedByTypeNodes(std::int32_t type, std::int32_t node, std::int32_t toNode) const {
    for (const auto& r : records_) {
        if (r->pairKey < 0 && r->type == type && OptionalMatch(node, r->nodeId) &&
            OptionalMatch(toNode, r->toNodeId))
            return r.get();
    }
    return nullptr;
}

sObsDef* CObsDefList::FindByNode(const sNodeDef* node, bool asFrom, bool asTo) const {
    if (!node) return nullptr;
    for (const auto& r : records_) {
        // With both flags false nothing can match and the result is null; with both true, list
        // order decides, not the end at which the node was found.
        if ((asFrom && r->nodeId == node->id) || (asTo && r->toNodeId == node->id)) return r.get();
    }
    return nullptr;
}

sObsDef* CObsDefList::FindPartnerOf(const sObsDef* record) const {
    if (!record) return nullptr;
    // An unpaired record gives key 0, which FindByPairKey answers with null. The partner's type is
    // not looked at; FindPressurePartner is the variant that chooses by type.
    return FindByPairKey(PartnerKey(record->pairKey));
}

sObsDef* CObsDefList::FindPressurePartner(const sObsDef* record) const {
    if (!record) return nullptr;
    const std::int32_t key = PartnerKey(record->pairKey);
    if (key == 0) return nullptr;
    // Several records may carry the same key, so the scan continues past those whose type is not
    // accepted instead of stopping at the first key match.
    auto first = [&](auto&& accept) -> sObsDef* {
        for (const auto& r : records_) {
            if (r->pairKey == key && accept(r->type)) return r.get();
        }
        return nullptr;
    };
    auto isBearing = [](std::int32_t t) { return t == kObsTypeTrueBearing; };
    if (record->type == kObsTypePressure) {
        // Depth and draft get a complete pass before bearings are considered, so their priority
        // does not depend on list order. If a bearing with the partner key stands before a draft
        // with that key, the draft is still returned.
        if (sObsDef* depth = first([](std::int32_t t) { return t == kObsTypeRovDepth || t == kObsTypeDraft; }))
            return depth;
        return first(isBearing);
    }
    if (record->type == kObsTypeLayback) return first(isBearing);
    return nullptr;
}

// ---- counters ----

int CObsDefList::CountType(std::int32_t type) const {
    // Type 0 is accepted and counted, so a result of 0 means no such records while -1 means an
    // unusable argument.
    if (type < 0) return -1;
    return static_cast<int>(std::count_if(records_.begin(), records_.end(),
                                          [type](const auto& r) { return r->type == type; }));
}

int CObsDefList::CountSystem(std::int32_t system) const {
    if (system <= 0) return -1;
    return static_cast<int>(std::count_if(records_.begin(), records_.end(),
                                          [system](const auto& r) { return r->systemId == system; }));
}

int CObsDefList::CountBetweenNodes(std::int32_t node, std::int32_t toNode) const {
    if (node <= 0) return -1;
    return static_cast<int>(std::count_if(records_.begin(), records_.end(), [&](const auto& r) {
        // Counts one direction only, from node to toNode. With toNode at 0 or less it counts the
        // records that start at node, including those without a second node.
        return r->nodeId == node && OptionalMatch(toNode, r->toNodeId);
    }));
}

// ---- filters ----

namespace {

template <typename Pred>
CDefRecordList<sObsDef>::Storage CopiesWhere(const CDefRecordList<sObsDef>::Storage& records, Pred&& pred) {
    CDefRecordList<sObsDef>::Storage out;
    for (const auto& r : records) {
        // Each match is copied into a new record owned by the result, so later changes to the copy
        // do not reach the source list.
        if (pred(*r)) out.push_back(std::make_unique<sObsDef>(*r));
    }
    return out;
}

// The objects of the two nodes of a record, when both are known.
bool NodeObjects(const CNodeDefList& nodes, const sObsDef& r, std::int32_t& from, std::int32_t& to) {
    // A record without a second node belongs to no pair of objects and is dropped here. On a false
    // return from and to are left as they were, so callers must test the result before reading
    // them.
    if (r.nodeId <= 0 || r.toNodeId <= 0) return false;
    const sNodeDef* a = nodes.FindById(r.nodeId);
    const sNodeDef* b = nodes.FindById(r.toNodeId);
    if (!a || !b) return false;
    from = a->objectId;
    to = b->objectId;
    return true;
}

}  // namespace

// The filters build their copies first, so a list may be asked to filter
// into itself.
void CObsDefList::CopySystem(CObsDefList& result, std::int32_t system) const {
    result.Replace(CopiesWhere(records_, [system](const sObsDef& r) { return r.systemId == system; }));
}

void CObsDefList::CopyType(CObsDefList& result, std::int32_t type) const {
    result.Replace(CopiesWhere(records_, [type](const sObsDef& r) { return r.type == type; }));
}

void CObsDefList::CopyByTag(CObsDefList& result, std::string_view tag) const {
    // The tag view is read only while the copies are being built, before Replace touches the
    // result, so it may point into a record of the result list.
    result.Replace(CopiesWhere(records_, [tag](const sObsDef& r) { return FieldText(r.tag) == tag; }));
}

void CObsDefList::CopyObjectObservations(CObsDefList& result, const CNodeDefList& nodes, std::int32_t type,
                                         std::int32_t object) const {
    result.Replace(CopiesWhere(records_, [&](const sObsDef& r) {
        if (r.type != type || r.nodeId <= 0) return false;
        const sNodeDef* node = nodes.FindById(r.nodeId);
        // A node id that the node list does not know excludes the record instead of failing the
        // whole filter.
        return node && node->objectId == object;
    }));
}

void CObsDefList::CopyObservationsFromObject(CObsDefList& result, const CNodeDefList& nodes,
                                             std::int32_t object) const {
    result.Replace(CopiesWhere(records_, [&](const sObsDef& r) {
        std::int32_t from = 0, to = 0;
        // NodeObjects must come first because it fills from and to. The test from != to then drops
        // observations between two nodes of the same object, even when that object is the one
        // asked for.
        return NodeObjects(nodes, r, from, to) && from != to && from == object;
    }));
}

void CObsDefList::CopyObservationsToObject(CObsDefList& result, const CNodeDefList& nodes,
                                           std::int32_t object) const {
    result.Replace(CopiesWhere(records_, [&](const sObsDef& r) {
        std::int32_t from = 0, to = 0;
        return NodeObjects(nodes, r, from, to) && from != to && to == object;
    }));
}

void CObsDefList::RefsBetweenNodes(ObsDefRefs& result, const sNodeDef* node, const sNodeDef* toNode) const {
    // Emptied before the null test, so a call with a missing node leaves no pointers from an
    // earlier call behind.
    result.clear();
    if (!node || !toNode) return;
    for (const auto& r : records_) {
        if (r->nodeId == node->id && r->toNodeId == toNode->id) result.push_back(r.get());
    }
}

void CObsDefList::RefsAtNode(ObsDefRefs& result, const sNodeDef* node, bool asFrom, bool asTo) const {
    result.clear();
    if (!node) return;
    for (const auto& r : records_) {
        // One combined condition, so a record that both starts and ends at the node is added once,
        // not twice.
        if ((asFrom && r->nodeId == node->id) || (asTo && r->toNodeId == node->id)) result.push_back(r.get());
    }
}

// ---- slot identifiers ----

int CObsDefList::CountSlotUse(std::int32_t system, std::string_view slot, std::int32_t except1,
                              std::int32_t except2, std::int32_t except3) const {
    // EqualsNoCase treats two empty texts as equal, so an empty slot would otherwise count unused
    // slot fields as uses.
    if (system <= 0 || slot.empty()) return -1;
    int uses = 0;
    for (const auto& r : records_) {
        // The three exceptions let a caller leave out records by id, for instance the ones being
        // edited. Each is compared directly, so a value that is no record's id excludes nothing.
        if (r->systemId != system || r->id == except1 || r->id == except2 || r->id == except3) continue;
        // The two fields are tested independently, so a record naming the slot in both adds 2. The
        // result counts uses, not records.
        if (EqualsNoCase(FieldText(r->slotId1), slot)) ++uses;
        if (EqualsNoCase(FieldText(r->slotId2), slot)) ++uses;
    }
    return uses;
}

void CObsDefList::ClearSlotId(std::int32_t system, std::string_view slot) {
    if (system <= 0 || slot.empty()) return;
    for (auto& r : records_) {
        if (r->systemId != system) continue;
        // Only the matching field is emptied; the record itself and its other slot stay.
        // ClearSlotId has no exceptions, unlike CountSlotUse, so it affects each matching record
        // of the system.
        if (EqualsNoCase(FieldText(r->slotId1), slot)) SetFieldText(r->slotId1, "");
        if (EqualsNoCase(FieldText(r->slotId2), slot)) SetFieldText(r->slotId2, "");
    }
}

void CObsDefList::CollectSystemIds(std::vector<std::uint32_t>& ids) const {
    for (const auto& r : records_) {
        const auto id = static_cast<std::uint32_t>(r->systemId);
        // The array is searched before each append, so ids it held on entry are kept and not
        // repeated, and new ones follow in the order of their first appearance in the list.
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
}

int CObsDefList::Compare(const CObsDefList& other) const {
    if (GetCount() != other.GetCount()) {
        // The counts are subtracted as signed values, so a shorter list gives a negative result: 3
        // records against 5 give -2.
        return static_cast<int>(static_cast<std::ptrdiff_t>(GetCount()) -
                                static_cast<std::ptrdiff_t>(other.GetCount()));
    }
    for (const auto& r : records_) {
        // Partners are found by id, not by position, so two lists holding the same uniquely
        // numbered records in a different order compare as equal.
        const sObsDef* partner = other.FindById(r->id);
        if (!partner) return 999;
        // The record layout has no padding, so the raw comparison sees field bytes only. It does
        // include storeFlag and the bytes after the NUL in text fields, so records that read the
        // same can still differ. The sign reflects the first differing byte, not which field value
        // is larger.
        const int diff = std::memcmp(r.get(), partner, sizeof(sObsDef));
        if (diff != 0) return diff < 0 ? -1 : 1;
    }
    return 0;
}

// ---- calibration ----

double CObsDefList::ApplyCalibration(double x, double offsetSum, double scale, double quadratic) {
    const double r = x + offsetSum;
    // A scale of 0 means no scaling, and it switches off the quadratic term as well;
    // RemoveCalibration follows the same rule.
    if (scale == 0.0) return r;
    double y = r * scale;
    // The quadratic term uses the raw x, not the offset value r. With x = 10, offset sum 2, scale
    // 0.5 and quadratic 0.01, the linear part is 12 * 0.5 = 6, the quadratic part 0.01 * 100 = 1,
    // and the result 7.
    if (quadratic != 0.0) y += quadratic * x * x;
    return y;
}

double CObsDefList::ApplyCalibration(double x, const sObsDef* record) {
    if (!record) return x;
    // The two offsets act only as their sum, added before scaling, so they are in the units of the
    // raw observation.
    return ApplyCalibration(x, record->offset + record->offset2, record->scale, record->quadratic);
}

double CObsDefList::ApplyCalibration(double x, std::int32_t id) const {
    const sObsDef* record = FindById(id);
    return record ? ApplyCalibration(x, record) : x;
}

double CObsDefList::RemoveCalibration(double y, double offsetSum, double scale, double quadratic) {
    const double b = offsetSum;
    if (scale == 0.0) return y - b;
    // Undoes the steps in reverse order: the scale is divided out first, then the offset is taken
    // off. The quadratic case is handled below because the formula there divides by the
    // coefficient.
    if (quadratic == 0.0) return y / scale - b;
    // Solves quadratic * x * x + scale * x + (b * scale - y) = 0 for x, where d is the root of the
    // discriminant. A y outside the range of the parabola makes the discriminant negative, and the
    // result is then NaN.
    const double d = std::sqrt((y - b * scale) * 4.0 * quadratic + scale * scale);
    const double r1 = (scale - d) * -0.5 / quadratic;
    const double r2 = (d + scale) * -0.5 / quadratic;
    // Of the two solutions the one closer to y is taken. For y = 7, b = 2, scale 0.5 and quadratic
    // 0.01, d is sqrt(0.24 + 0.25) = 0.7, r1 = 10 and r2 = -60; r1 is 3 away from 7 and r2 is 67
    // away, so 10 is returned.
    return std::fabs(r1 - y) < std::fabs(r2 - y) ? r1 : r2;
}

double CObsDefList::RemoveCalibration(double y, const sObsDef* record) {
    if (!record) return y;
    return RemoveCalibration(y, record->offset + record->offset2, record->scale, record->quadratic);
}

double CObsDefList::RemoveCalibration(double y, std::int32_t id) const {
    const sObsDef* record = FindById(id);
    return record ? RemoveCalibration(y, record) : y;
}

// Applies the scale alone, without offsets or the quadratic term; 0 again stands for no scaling.
double CObsDefList::ApplyScale(double x, double scale) { return scale != 0.0 ? x * scale : x; }

double CObsDefList::ApplyScale(double x, const sObsDef* record) {
    return record ? ApplyScale(x, record->scale) : x;
}

double CObsDefList::ApplyScale(double x, std::int32_t id) const { return ApplyScale(x, FindById(id)); }

double CObsDefList::ApplyVelocityRatio(double x, const sObsDef* record) {
    // Either velocity at 0 counts as not set and leaves the value unchanged. Both are tested here
    // and in RemoveVelocityRatio, so neither direction divides by zero and both skip the same
    // records.
    if (!record || record->velocity == 0.0 || record->nominalVelocity == 0.0) return x;
    // Rescales a value measured with the nominal velocity to the one to apply: 10 measured at 1500
    // with a velocity of 1530 becomes 10.2.
    return x * record->velocity / record->nominalVelocity;
}

double CObsDefList::RemoveVelocityRatio(double x, const sObsDef* record) {
    if (!record || record->velocity == 0.0 || record->nominalVelocity == 0.0) return x;
    return x * record->nominalVelocity / record->velocity;
}

// ---- command buffer ----

bool CObsDefList::ReadFromIpc(const ICommandBuffer& buffer, int block) {
    // The count, size and byte-size calls take an index from 0, while ReadRecord and WriteRecord
    // take the block number from 1; the two must not be mixed.
    const int index = block - 1;
    const std::int32_t count = buffer.GetRecordCount(index);
    // Tested before the record size, so an empty block is accepted whatever record size it
    // reports.
    if (count == 0) return true;
    const std::uint32_t recordSize = buffer.GetRecordSize(index);
    const std::string where = "Observation definitions in command-buffer block " + std::to_string(block);
    if (count < 0) {
        Orv::Project::LogWarning(where + ": record count " + std::to_string(count) + " refused");
        return false;
    }
    // Besides protecting the copy into a 240-byte record, this check guarantees that the division
    // below is not by zero.
    if (recordSize != sizeof(sObsDef)) {
        Orv::Project::LogWarning(where + ": records of " + std::to_string(recordSize) + " bytes instead of " +
                                 std::to_string(sizeof(sObsDef)) + " refused");
        return false;
    }
    const std::uint64_t fit = buffer.GetBlockByteSize(index) / recordSize;
    // The claimed count is capped by what the block's bytes can hold. A block of 1000 bytes holds
    // 1000 / 240 = 4 whole records, so a claim of 5 reads 4 and then returns false. The cast is in
    // range because fit is below count when it is used.
    const std::int32_t n = static_cast<std::uint64_t>(count) > fit ? static_cast<std::int32_t>(fit) : count;
    for (std::int32_t i = 1; i <= n; ++i) {
        sObsDef record{};
        // A failed read ends the transfer at once, but the records appended before it remain in
        // the list, so a false return does not mean an unchanged list.
        if (!buffer.ReadRecord(block, i, &record, sizeof record)) return false;
        AddTail(record);
    }
    if (n < count) {
        Orv::Project::LogWarning(where + ": " + std::to_string(count) + " records claimed, " +
                                 std::to_string(n) + " fit the block");
        return false;
    }
    return true;
}

bool CObsDefList::WriteToIpc(ICommandBuffer& buffer, int block) {
    std::int32_t written = 0;
    bool complete = true;
    for (auto& r : records_) {
        // Cleared in the list's own record, not in a copy, so the flag is lost in memory too; this
        // is why the method is not const. WriteToFile does the same.
        r->storeFlag = 0;
        // Record numbers start at 1, so the limit is tested before written + 1 is formed, which
        // would overflow at the largest value.
        if (written == std::numeric_limits<std::int32_t>::max() ||
            !buffer.WriteRecord(block, written + 1, r.get(), sizeof(sObsDef))) {
            complete = false;
            break;
        }
        ++written;
    }
    // Set after a failed write as well, so that the block's count covers just the records that
    // were written and a reader does not take up stale ones behind them.
    buffer.SetRecordCount(block - 1, written);
    return complete;
}

// ---- project block file ----

bool CObsDefList::WriteToFile(BinaryFile& file) {
    const std::uint64_t start = BlockFile::BeginBlock(file);
    for (auto& r : records_) {
        r->storeFlag = 0;
        file.Write(r.get(), sizeof(sObsDef));
    }
    // The length is known only after the last record, so it is taken as the distance from the
    // position BeginBlock returned, and EndBlock has to follow the record loop. An empty list
    // still produces a block.
    BlockFile::EndBlock(file, start, file.GetPosition() - start, BlockFile::kObservationDefinitions);
    return true;
}

namespace {

// The fields both old forms share with the current record.
sObsDef ConvertCommon(const std::uint8_t* old) {
    // Zeroing first gives the fields that the old forms lack their neutral value: quadratic 0
    // means no second-order term, and storeFlag starts cleared.
    sObsDef r{};
    r.id = LoadLE<std::int32_t>(old + 0);
    r.pairKey = LoadLE<std::int32_t>(old + 4);
    r.systemId = LoadLE<std::int32_t>(old + 8);
    SetFieldText(r.name, BoundedText(old + 12, 60));
    r.nodeId = LoadLE<std::int32_t>(old + 76);
    r.toNodeId = LoadLE<std::int32_t>(old + 80);
    r.type = LoadLE<std::int32_t>(old + 84);
    r.unit = LoadLE<std::int32_t>(old + 88);
    // Copies six doubles in one go: parameter, both velocities, both offsets and scale. This
    // depends on their being adjacent and in the old order, so moving any of them in sObsDef would
    // break the conversion. The bytes are taken as they are, relying on the same little-endian
    // layout as the record itself.
    std::memcpy(&r.parameter, old + 104, 48);  // parameter .. scale
    // The old forms have no quadratic coefficient, so stdDev follows scale directly at 152 instead
    // of 160.
    r.stdDev = LoadLE<float>(old + 152);
    return r;
}

}  // namespace

sObsDef CObsDefList::ConvertRecord200(const std::uint8_t (&old)[200]) {
    sObsDef r = ConvertCommon(old);
    r.option1 = old[74];
    r.option2 = old[75];
    r.reference = LoadLE<std::int32_t>(old + 92);
    r.refNodeId = LoadLE<std::int32_t>(old + 96);
    r.parameter2 = LoadLE<float>(old + 156);
    // From here the offsets are 8 lower than in the current record because the quadratic
    // coefficient is absent. Each text occupies its maximum length plus a NUL: 160 + 11 = 171, 171
    // + 11 = 182, and 182 + 14 = 196 for typeParameter.
    SetFieldText(r.slotId1, BoundedText(old + 160, 10));
    SetFieldText(r.slotId2, BoundedText(old + 171, 10));
    SetFieldText(r.tag, BoundedText(old + 182, 13));
    r.typeParameter = LoadLE<float>(old + 196);
    return r;
}

sObsDef CObsDefList::ConvertRecord192(const std::uint8_t (&old)[192]) {
    // The 192-byte form supplies neither the options, the reference fields nor parameter2, so
    // these stay 0; a refNodeId of 0 means the same node as nodeId.
    sObsDef r = ConvertCommon(old);
    // Without parameter2 the texts start 4 bytes earlier than in the 200-byte form, and the tag
    // ends exactly at 178 + 14 = 192.
    SetFieldText(r.slotId1, BoundedText(old + 156, 10));
    SetFieldText(r.slotId2, BoundedText(old + 167, 10));
    SetFieldText(r.tag, BoundedText(old + 178, 13));
    // This form has no room for typeParameter, so a default is looked up by type; r.type must
    // already have been filled in by ConvertCommon.
    r.typeParameter = GetDefaultObsTimeout(r.type);
    return r;
}

bool CObsDefList::ReadFromFile(BinaryFile& file) {
    std::uint8_t raw[8];
    if (file.Read(raw, 8) != 8) return false;
    const auto id = LoadLE<std::int32_t>(raw);
    const auto size = static_cast<std::uint32_t>(LoadLE<std::int32_t>(raw + 4));
    // The position is taken after the 8 header bytes, so size covers the records only.
    const std::uint64_t end = file.GetPosition() + size;
    while (file.GetPosition() < end) {
        // The id is tested for each record inside the loop, so a block of size 0 succeeds with an
        // empty result whatever its id.
        if (id == BlockFile::kObservationDefinitions) {
            sObsDef record{};
            // The current form is read straight into the record, without conversion, because file
            // and memory layouts are identical. A short read returns before AddTail, so a partly
            // filled record is not added.
            if (file.Read(&record, sizeof record) != sizeof record) return false;
            AddTail(record);
        } else if (id == BlockFile::kObservationDefinitionsOld200) {
            std::uint8_t old[200];
            if (file.Read(old, sizeof old) != sizeof old) return false;
            AddTail(ConvertRecord200(old));
        } else if (id == BlockFile::kObservationDefinitionsOld192) {
            std::uint8_t old[192];
            if (file.Read(old, sizeof old) != sizeof old) return false;
            AddTail(ConvertRecord192(old));
        } else {
            return false;
        }
    }
    return true;
}
