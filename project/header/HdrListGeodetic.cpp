// Datum ellipsoids, datum shifts and epochs, GNSS systems, projection and
// survey unit records of the header list.

#include "foundation/time/OrvTime.h"
#include "foundation/records/DefinitionRecords.h"
#include "legacy_geodesy_base/datum/DatumMatch.h"
#include "legacy_geodesy_base/units/UnitTypes.h"
#include "platform/units/UnitLibrary.h"
#include "project/common/FixedText.h"
#include "project/definitions/DefinitionEnums.h"
#include "project/header/HdrGeodetic.h"
#include "project/header/HdrList.h"
#include "project/header/HdrScan.h"
#include "project/header/RecordDictionary.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>

using namespace Orv::Project::HdrScan;
using Orv::Project::BoundedText;
using Orv::Project::LoadLE;
using Orv::Project::StoreLE;

namespace {

// Type numbers pick the payload layout. References to an ellipsoid come in two forms that must not
// be mixed: system, shift and epoch records hold its id, while position records hold an index,
// which is the id less one. Id 3 is therefore index 2, and a change of ids has to treat both
// forms.
constexpr std::int32_t kEllipsoid = 13;
constexpr std::int32_t kProjection = 16;
constexpr std::int32_t kGnssSystem = 71;
constexpr std::int32_t kSurveyUnit = 153;
constexpr std::int32_t kDatumShift188 = 188;
constexpr std::int32_t kDgpsSource = 200;
constexpr std::int32_t kDatumShift = 206;
constexpr std::int32_t kChartDatum = 228;
constexpr std::int32_t kLocalGrid = 236;
constexpr std::int32_t kDatumEpoch = 246;
constexpr std::int32_t kDatumEpoch247 = 247;

constexpr std::size_t kEllipsoidSize = sizeof(sDatumEllipsoid);
constexpr std::size_t kGnssSystemSize = sizeof(sGnssSystemRecord);
constexpr std::size_t kProjectionSize = 80;
constexpr std::size_t kLocalGridSize = 176;
constexpr std::size_t kParameterBlockSize = 64;
constexpr std::size_t kSurveyUnitSize = 48;
// The name fills bytes 0 to 39 and the float64 factor follows at +40, which gives the 48 bytes of
// the whole record.
constexpr std::size_t kSurveyUnitNameField = 40;
constexpr std::size_t kEpochSize = 40;
// Offsets within the 40-byte epoch record: an int32 kind at +8 and a float64 year at +32 that ends
// exactly at the record's end.
constexpr std::size_t kEpochKind = 8;
constexpr std::size_t kEpochYear = 32;
constexpr std::int32_t kEpochFollowsDate = 2;
// Years below this count as not set, so a zeroed record reads as unset without a flag of its own.
constexpr double kEpochNotSet = 1900.0;
// Ids 1 to 3 are taken as predefined, so new systems are numbered from here even when the list
// holds none.
constexpr std::int32_t kFirstFreeGnssSystem = 4;

// A copy of the record, so that the structure's fields are read without
// assuming the payload's alignment; none for a payload too short.
std::optional<sDatumEllipsoid> EllipsoidOf(const sHdrEntry& e) {
    const std::uint8_t* p = e.PayloadAt(0, kEllipsoidSize);
    if (!p) return std::nullopt;
    sDatumEllipsoid r;
    std::memcpy(&r, p, kEllipsoidSize);
    return r;
}

// Takes what bytes there are: a shorter input leaves the remaining fields zero, and bytes beyond
// the structure are ignored.
sDatumEllipsoid EllipsoidFromBytes(const void* p, std::size_t size) {
    sDatumEllipsoid r{};
    std::memcpy(&r, p, size < kEllipsoidSize ? size : kEllipsoidSize);
    return r;
}

// Hands the visitor both the entry and an aligned copy of its fields. Changes must go through the
// entry, since the copy is gone after the call. Records that are not whole are skipped, so
// visitors need no size checks.
template <typename Visit>
void ForEachEllipsoid(const CHdrList& list, Visit&& visit) {
    for (std::size_t i = 0; i < list.GetCount(); ++i) {
        sHdrEntry* e = list.GetAt(i);
        if (e->type != kEllipsoid || !Whole(*e)) continue;
        if (const auto r = EllipsoidOf(*e)) visit(*e, *r);
    }
}

// The first ellipsoid with the same parameters and names, else the last
// with the same parameters.
sHdrEntry* MatchingEllipsoid(const CHdrList& list, const sDatumEllipsoid& wanted) {
    // With records A and B equal in values alone and C equal in names too, C wins wherever it
    // stands; without C the result is B, the later of the two. The scan has to run to the end for
    // that, so a full match does not stop it.
    sHdrEntry* first = nullptr;
    sHdrEntry* lastSameValues = nullptr;
    ForEachEllipsoid(list, [&](sHdrEntry& e, const sDatumEllipsoid& r) {
        if (!first && SpheroidsMatch(&wanted, &r)) first = &e;
        if (SpheroidValuesMatch(&wanted, &r)) lastSameValues = &e;
    });
    return first ? first : lastSameValues;
}

// Keeps the smaller positive candidate; 0 is "none yet".
void TakeSmaller(std::int32_t& best, std::int32_t k) {
    if (best == 0 || k < best) best = k;
}

// Stores the result even when nothing was found, so a failed search leaves 0 in the caller's
// variable. A null pointer just asks whether there is a match.
bool Report(std::int32_t* out, std::int32_t id) {
    if (out) *out = id;
    return id > 0;
}

// A link has no direction here: the pair 1, 2 also finds a record stored as 2, 1. Callers that use
// the values must read the stored order from the record itself.
sHdrEntry* LinkBetween(const CHdrList& list, std::int32_t type, std::int32_t a, std::int32_t b) {
    return FirstEntry(list, type, [&](const sHdrEntry& e) {
        return (KeyIs(e, 0, a) && KeyIs(e, 4, b)) || (KeyIs(e, 0, b) && KeyIs(e, 4, a));
    });
}

void SetInt(sHdrEntry& e, std::size_t offset, std::int32_t value) {
    if (std::uint8_t* p = e.PayloadAt(offset, 4)) StoreLE<std::int32_t>(p, value);
}

// Leaves the word alone unless it holds `from`, so it can be called on every candidate field
// without a test beforehand.
void ReplaceInt(sHdrEntry& e, std::size_t offset, std::int32_t from, std::int32_t to) {
    if (KeyIs(e, offset, from)) SetInt(e, offset, to);
}

// id + 1 and id - 1 on ids from the host or a file, which may be any value.
std::int32_t Plus(std::int32_t id, std::int32_t delta) {
    // The sum is formed unsigned because signed overflow is undefined; INT32_MAX plus 1 wraps to
    // INT32_MIN instead.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(id) + static_cast<std::uint32_t>(delta));
}

// `none` is both the result for an empty list and a floor: with 0, negative ids are passed over,
// and with INT32_MIN any larger id counts.
std::int32_t LargestId(const CHdrList& list, std::int32_t type, std::int32_t none) {
    std::int32_t largest = none;
    for (std::size_t i = 0; i < list.GetCount(); ++i) {
        const sHdrEntry& e = *list.GetAt(i);
        if (e.type != type) continue;
        if (const auto id = IntAt(e, 0); id && *id > largest) largest = *id;
    }
    return largest;
}

// Where each method record keeps the 32 bytes and three float64 of the
// parameter block (+4 to +35, +40, +48, +56).
struct MethodLayout {
    // One row says where the 32 bytes and the three numbers start in the source record. For type
    // 19 they are copied from +32, +64, +72 and +80 to +4, +40, +48 and +56 of the block.
    std::int32_t type;
    std::size_t bytes, first, second, third;
};
constexpr std::int32_t kTransverseMercator = 17;
constexpr MethodLayout kMethods[] = {
    {18, 0, 32, 40, 48},   // Mercator
    {19, 32, 64, 72, 80},  // Lambert
    {20, 0, 80, 88, 96},   // Oblique Mercator
    {21, 0, 48, 56, 64},   // Tangent Plane
    {22, 0, 32, 40, 48},   // Stereographic
    {237, 0, 32, 40, 48},  // Rectangular
};

// A null block turns this into a test of whether the record is long enough. Type 17 already has
// the block's layout and is copied whole; the other types go through the table, and bytes 0 to 3
// and 36 to 39 are not written for them, so the caller must clear the block first.
bool FillParameterBlock(const sHdrEntry& e, std::uint8_t* block) {
    if (e.type == kTransverseMercator) {
        const std::uint8_t* p = e.PayloadAt(0, kParameterBlockSize);
        if (p && block) std::memcpy(block, p, kParameterBlockSize);
        return p != nullptr;
    }
    for (const MethodLayout& m : kMethods) {
        if (m.type != e.type) continue;
        const std::uint8_t* bytes = e.PayloadAt(m.bytes, 32);
        const std::uint8_t* f1 = e.PayloadAt(m.first, 8);
        const std::uint8_t* f2 = e.PayloadAt(m.second, 8);
        const std::uint8_t* f3 = e.PayloadAt(m.third, 8);
        // All four parts are checked before the first copy, so a short record cannot leave the
        // block half filled.
        if (!bytes || !f1 || !f2 || !f3) return false;
        if (block) {
            std::memcpy(block + 4, bytes, 32);
            std::memcpy(block + 40, f1, 8);
            std::memcpy(block + 48, f2, 8);
            std::memcpy(block + 56, f3, 8);
        }
        return true;
    }
    return false;
}

// The output is cleared before the search, so a missing or short record leaves zeros, not old
// contents. The first record of the type decides; when it is too short, no later one is tried.
bool CopyFirst(const CHdrList& list, std::int32_t type, std::uint8_t* out, std::size_t size) {
    if (out) std::memset(out, 0, size);
    const sHdrEntry* e = FirstOfType(list, type);
    const std::uint8_t* p = e ? e->PayloadAt(0, size) : nullptr;
    if (p && out) std::memcpy(out, p, size);
    return p != nullptr;
}

}  // namespace

// ---- ellipsoids, datum shifts and epochs ----

std::uint8_t* CHdrList::FindDatumEllipsoidRecord(std::int32_t id) const {
    return PayloadOf(FirstEntry(*this, kEllipsoid, [&](const sHdrEntry& e) { return KeyIs(e, 0, id); }));
}

// The ids may be given in either order. The result points at the payload in the list, not at a
// copy, so it must not be used after the record is removed.
std::uint8_t* CHdrList::FindDatumShiftRecord(std::int32_t a, std::int32_t b) const {
    return PayloadOf(LinkBetween(*this, kDatumShift, a, b));
}

std::uint8_t* CHdrList::FindDatumShiftRecord188(std::int32_t a, std::int32_t b) const {
    return PayloadOf(LinkBetween(*this, kDatumShift188, a, b));
}

std::uint8_t* CHdrList::FindDatumEpochRecord(std::int32_t a, std::int32_t b) const {
    return PayloadOf(LinkBetween(*this, kDatumEpoch, a, b));
}

std::uint8_t* CHdrList::FindDatumEpochRecord247(std::int32_t a, std::int32_t b) const {
    return PayloadOf(LinkBetween(*this, kDatumEpoch247, a, b));
}

// The same scan as the look-ups, so that a record too short for its layout
// is passed by here as well.
bool CHdrList::HasDatumShiftRecord(std::int32_t a, std::int32_t b) const {
    return LinkBetween(*this, kDatumShift, a, b) != nullptr;
}

bool CHdrList::HasDatumShiftRecord188(std::int32_t a, std::int32_t b) const {
    return LinkBetween(*this, kDatumShift188, a, b) != nullptr;
}

// The argument is raw memory and must hold a whole sDatumEllipsoid, since its full size is read
// whatever the caller has. The copy made from it also removes any demand on alignment.
std::uint8_t* CHdrList::FindMatchingEllipsoidRecord(const void* ellipsoid) const {
    if (!ellipsoid) return nullptr;
    return PayloadOf(MatchingEllipsoid(*this, EllipsoidFromBytes(ellipsoid, kEllipsoidSize)));
}

std::uint8_t* CHdrList::FindEllipsoidRecordForGnssSystem(const void* gnssSystem) const {
    if (!gnssSystem) return nullptr;
    sGnssSystemRecord system;
    // Reads a full system record, so a caller with a shorter one has to pad it first, as
    // SyncGnssSystemsWithEllipsoids does.
    std::memcpy(&system, gnssSystem, kGnssSystemSize);
    sHdrEntry* first = nullptr;
    sHdrEntry* lastByName = nullptr;
    ForEachEllipsoid(*this, [&](sHdrEntry& e, const sDatumEllipsoid& r) {
        // A full match wins over a match by name alone. Among full matches the first is taken,
        // among names the last.
        if (!first && DatumRecordsMatch(&r, &system)) first = &e;
        if (DatumNamesMatch(&r, &system)) lastByName = &e;
    });
    return PayloadOf(first ? first : lastByName);
}

// Answers with the index that belongs to id 1, not with the record's place in the list; the result
// is thus 0 or -1.
int CHdrList::FindEllipsoidIndexOne() const { return FindDatumEllipsoidRecord(1) ? 0 : -1; }

bool CHdrList::HasEllipsoidOne() const { return FindEllipsoidIndexOne() == 0; }

// Ranks the candidates in three steps: a full WGS 84 match, then a full ITRF match, then a match
// of the ellipsoid alone. The last two count only with allowFallbacks. Within a step the smallest
// id wins, but a better step beats a smaller id: a full match with id 5 is chosen over an ITRF
// match with id 2.
bool CHdrList::FindWgs84EllipsoidId(std::int32_t* id, bool allowFallbacks) const {
    std::int32_t best = 0, itrf = 0, sameEllipsoid = 0;
    ForEachEllipsoid(*this, [&](const sHdrEntry&, const sDatumEllipsoid& r) {
        const DatumEntry entry = ToDatumEntry(r);
        if (MatchWgs84Datum(&entry, 2) == kDatumMatchFull) {
            TakeSmaller(best, r.id);
        } else if (allowFallbacks && best == 0) {
            const int grade = MatchGrs80ItrfDatum(&entry, 1);
            if (grade == kDatumMatchFull) TakeSmaller(itrf, r.id);
            else if (grade == kDatumMatchSameEllipsoid) TakeSmaller(sameEllipsoid, r.id);
        }
    });
    // The fallbacks are weighed after the scan because a full match may stand behind them in the
    // list.
    if (best == 0 && itrf > 0) best = itrf;
    else if (best == 0 && sameEllipsoid > 0) best = sameEllipsoid;
    return Report(id, best);
}

int CHdrList::GetWgs84EllipsoidIndex(bool allowFallbacks) const {
    std::int32_t id = 0;
    // Turns the id into an index, so id 1 gives 0 and -1 stays free for no match.
    return FindWgs84EllipsoidId(&id, allowFallbacks) ? id - 1 : -1;
}

// Works like the WGS 84 search with one fallback step fewer: a record that agrees with ITRF in the
// ellipsoid alone is not accepted here.
bool CHdrList::FindGrs80EllipsoidId(std::int32_t* id, bool allowFallback) const {
    std::int32_t best = 0, itrf = 0;
    ForEachEllipsoid(*this, [&](const sHdrEntry&, const sDatumEllipsoid& r) {
        const DatumEntry entry = ToDatumEntry(r);
        if (MatchGrs80Datum(&entry, 3) == kDatumMatchFull) TakeSmaller(best, r.id);
        else if (allowFallback && best == 0 && MatchGrs80ItrfDatum(&entry, 1) == kDatumMatchFull)
            TakeSmaller(itrf, r.id);
    });
    if (best == 0 && itrf > 0) best = itrf;
    return Report(id, best);
}

bool CHdrList::FindItrfEllipsoidId(std::int32_t* id, const char* realisation) const {
    // A std::string must not be built from a null pointer, so null is turned into empty text
    // first.
    const std::string text = realisation ? realisation : "";
    std::int32_t best = 0;
    ForEachEllipsoid(*this, [&](const sHdrEntry&, const sDatumEllipsoid& r) {
        const DatumEntry entry = ToDatumEntry(r);
        if (MatchItrfRealization(&entry, text) == kDatumMatchFull) TakeSmaller(best, r.id);
    });
    return Report(id, best);
}

// An empty list gives 1, and gaps are not reused: ids 1 and 4 give 5. At INT32_MAX the result
// stays there, as adding one would overflow.
std::int32_t CHdrList::NextEllipsoidId() const {
    const std::int32_t largest = LargestId(*this, kEllipsoid, 0);
    return largest < INT32_MAX ? largest + 1 : INT32_MAX;
}

// Renumbers the ellipsoid and the references to it in one pass, so that they stay together. newId
// must not belong to another ellipsoid beforehand, or the references to the two can no longer be
// told apart.
void CHdrList::ChangeEllipsoidId(std::int32_t oldId, std::int32_t newId) {
    for (const auto& entry : entries_) {
        sHdrEntry& e = *entry;
        std::size_t indexes[3];
        switch (e.type) {
            case kEllipsoid: ReplaceInt(e, 0, oldId, newId); break;
            case kGnssSystem: ReplaceInt(e, 16, oldId, newId); break;
            case kDgpsSource: ReplaceInt(e, 20, oldId, newId); break;
            case kDatumShift188: case kDatumShift: case kDatumEpoch: case kDatumEpoch247:
                // Either end of the pair may name the ellipsoid, so both words are tried.
                ReplaceInt(e, 0, oldId, newId);
                ReplaceInt(e, 4, oldId, newId);
                break;
            default:
                if (GetEllipsoidIndexOffsets(e.type, indexes)) {
                    // These fields hold indexes, so both numbers are lowered by one: changing id 3
                    // to 5 turns index 2 into 4.
                    for (std::size_t offset : indexes) ReplaceInt(e, offset, Plus(oldId, -1), Plus(newId, -1));
                }
                break;
        }
    }
}

// Moves references from the numbering of `ellipsoids` to that of this list. The ellipsoids are
// paired by content; the ids that differ go into a table, which is then applied to the records.
// True means that some id differed or had no partner, even if no record used it.
bool CHdrList::MergeEllipsoidIds(const CHdrSubList& ellipsoids) {
    std::map<std::int32_t, std::int32_t> toLocal;
    for (std::size_t i = 0; i < ellipsoids.GetCount(); ++i) {
        const std::vector<std::uint8_t>& bytes = ellipsoids.GetAt(i);
        const sDatumEllipsoid other = EllipsoidFromBytes(bytes.data(), bytes.size());
        const sHdrEntry* local = MatchingEllipsoid(*this, other);
        // An id without a partner is stored as -1. One that keeps its number is not stored, so an
        // empty table means there is nothing to do.
        if (!local) toLocal[other.id] = -1;
        else if (const std::int32_t id = *IntAt(*local, 0); id != other.id) toLocal[other.id] = id;
    }
    if (toLocal.empty()) return false;

    // Three outcomes: 0 for an id that stays as it is, -1 for an ellipsoid that this list lacks,
    // and a positive number for the new id.
    auto mapped = [&](std::int32_t id) {
        const auto it = toLocal.find(id);
        return it == toLocal.end() ? 0 : it->second;
    };
    for (std::size_t i = 0; i < entries_.size();) {
        sHdrEntry& e = *entries_[i];
        std::size_t indexes[3];
        if (e.type == kGnssSystem) {
            if (const auto key = IntAt(e, 16)) {
                const std::int32_t v = mapped(*key);
                if (v == -1) {
                    // A system without its ellipsoid is dropped. The next entry moves into place
                    // i, so the loop goes on without raising i; raising it would skip that entry.
                    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
                    continue;
                }
                if (v > 0) SetInt(e, 16, v);
            }
        } else if (e.type == kDgpsSource) {
            if (const auto key = IntAt(e, 20)) {
                const std::int32_t v = mapped(*key);
                if (v >= 1) SetInt(e, 20, v);
                else if (v == -1) SetInt(e, 20, 1);
            }
        } else if (GetEllipsoidIndexOffsets(e.type, indexes)) {
            for (std::size_t offset : indexes) {
                const auto index = IntAt(e, offset);
                if (!index) continue;
                // The table is keyed by id, so the index is raised by one for the look-up and the
                // result lowered again: index 2 is id 3, and if that maps to 5, index 4 is stored.
                // A lost ellipsoid gives index 0, the same fallback as id 1.
                const std::int32_t v = mapped(Plus(*index, 1));
                if (v >= 1) SetInt(e, offset, v - 1);
                else if (v == -1) SetInt(e, offset, 0);
            }
        }
        ++i;
    }
    return true;
}

// The id has no influence: the same name is returned for any datum.
std::string CHdrList::GetSurveyDatumName(std::int32_t /*id*/) { return "Survey Datum"; }

std::string CHdrList::GetSurveyDatumNameOfIndex(int index) { return GetSurveyDatumName(index + 1); }

// ---- GNSS systems and their ellipsoids ----

std::int32_t CHdrList::GetEllipsoidIdOfPositionSystem(const sSysDef* system) const {
    // Two steps: the definition gives the GNSS system's id, and that system's record names the
    // ellipsoid at +16. A failure in either step gives -1.
    const std::int32_t gnssSystem = GetGnssSystemIdOfPositionSystem(system);
    if (gnssSystem < 0) return -1;
    const sHdrEntry* e = FirstEntry(*this, kGnssSystem, [&](const sHdrEntry& r) { return KeyIs(r, 0, gnssSystem); });
    return e ? *IntAt(*e, 16) : -1;
}

int CHdrList::GetEllipsoidIndexOfPositionSystem(const sSysDef* system) const {
    const std::int32_t id = GetEllipsoidIdOfPositionSystem(system);
    // Ids up to 1, the -1 of a failed look-up among them, give index 0, so the caller gets a
    // usable index but cannot see the failure.
    return id > 1 ? id - 1 : 0;
}

std::uint8_t* CHdrList::FindEllipsoidRecordForPositionSystem(const sSysDef* system) const {
    const std::int32_t id = GetEllipsoidIdOfPositionSystem(system);
    return id < 0 ? nullptr : FindDatumEllipsoidRecord(id);
}

// Several systems may name the same ellipsoid; the first in the list is returned. An id of 0 or
// less gives 4, while a valid id that no system names gives -1.
std::int32_t CHdrList::GetGnssSystemIdForEllipsoid(std::int32_t ellipsoidId) const {
    if (ellipsoidId <= 0) return kFirstFreeGnssSystem;
    const sHdrEntry* e = FirstEntry(*this, kGnssSystem, [&](const sHdrEntry& r) { return KeyIs(r, 16, ellipsoidId); });
    return e ? *IntAt(*e, 0) : -1;
}

std::int32_t CHdrList::GetEllipsoidIdForGnssSystem(std::int32_t gnssSystemId) const {
    // The systems 1 to 3 are the predefined ones on the project's first ellipsoid.
    if (gnssSystemId < kFirstFreeGnssSystem) return 1;
    const sHdrEntry* e = FirstEntry(*this, kGnssSystem, [&](const sHdrEntry& r) { return KeyIs(r, 0, gnssSystemId); });
    return e ? *IntAt(*e, 16) : -1;
}

std::int32_t CHdrList::NextGnssSystemId() const {
    // The floor is INT32_MIN so that an empty list falls through to the test below: no system, or
    // a largest id of 2, gives 4, and a largest id of 7 gives 8.
    const std::int32_t largest = LargestId(*this, kGnssSystem, INT32_MIN);
    if (largest == INT32_MAX) return INT32_MAX;
    return largest > 2 ? largest + 1 : kFirstFreeGnssSystem;
}

// ---- projection, units and chart datum ----

std::int32_t CHdrList::GetProjectionKey() const {
    const sHdrEntry* e = FirstOfType(*this, kProjection);
    return e ? *IntAt(*e, 0) : -1;
}

std::int32_t CHdrList::GetLocalGridKey() const {
    const sHdrEntry* e = FirstOfType(*this, kLocalGrid);
    return e ? *IntAt(*e, 0) : -1;
}

// Each output may be null. They are cleared first, so they hold zeros for whatever was not found.
// A missing local grid does not fail the call, but a missing projection or method record does.
bool CHdrList::GetProjectionParameters(std::uint8_t* projection, std::uint8_t* localGrid,
                                       std::uint8_t* parameters) const {
    if (parameters) std::memset(parameters, 0, kParameterBlockSize);
    const bool hasProjection = CopyFirst(*this, kProjection, projection, kProjectionSize);
    CopyFirst(*this, kLocalGrid, localGrid, kLocalGridSize);
    if (!hasProjection) return false;
    // The order matters when the list holds several method records: the first type present here is
    // used, and its result is final even if the record turns out too short.
    for (std::int32_t type : {kTransverseMercator, 18, 19, 20, 21, 22, 237}) {
        if (const sHdrEntry* e = FirstOfType(*this, type)) return FillParameterBlock(*e, parameters);
    }
    return false;
}

// Units are set in any case: with no usable record the metre is applied, and the false result
// tells that this default was taken.
bool CHdrList::ApplySurveyUnit() const {
    const sHdrEntry* e = FirstOfType(*this, kSurveyUnit);
    return ApplySurveyUnitRecord(e ? e->PayloadAt(0, kSurveyUnitSize) : nullptr, 1);
}

bool CHdrList::GetSurveyUnitRecord(std::uint8_t* out48) const {
    return CopyFirst(*this, kSurveyUnit, out48, kSurveyUnitSize);
}

bool CHdrList::GetChartDatumHeightReference(sHeightReference* out, bool second) const {
    return CopyHeightReference(FirstOfType(*this, kChartDatum), second ? 592 : 16, out);
}

// ---- datum epochs ----

bool CHdrList::StampDatumEpochs(bool all) { return StampDatumEpochsWith(GetUtcNowDecimalYear(), all); }

bool CHdrList::StampDatumEpochsWith(double year, bool all) {
    // Written as a negated comparison so that NaN is refused together with years before 1900.
    if (!(year >= kEpochNotSet)) return false;
    // The stamping is done on a separate set of records, which goes back into the list only if
    // something changed; without ReplaceRecords the new years would be lost.
    CHdrSubList epochs(kDatumEpoch247, *this, kEpochSize);
    int changed = 0;
    for (std::size_t i = 0; i < epochs.GetCount(); ++i) {
        std::uint8_t* p = epochs.GetAt(i).data();
        if (LoadLE<std::int32_t>(p + kEpochKind) != kEpochFollowsDate) continue;
        // Without `all`, a year already set is kept: 0.0 is replaced, 2015.0 is not. The test is
        // negated, so a NaN also counts as set and stays.
        if (!all && !(LoadLE<double>(p + kEpochYear) < kEpochNotSet)) continue;
        StoreLE<double>(p + kEpochYear, year);
        ++changed;
    }
    if (changed) ReplaceRecords(epochs, kDatumEpoch247, static_cast<std::int32_t>(kEpochSize));
    return changed > 0;
}

// ---- free helpers ----

bool ApplySurveyUnitRecord(const void* payload, int flags) {
    namespace Units = Orv::Platform::Units;
    if (payload) {
        const auto* p = static_cast<const std::uint8_t*>(payload);
        // The name goes through BoundedText because a name that fills all 40 bytes has no
        // terminator, and the factor follows directly behind it.
        Units::SetUnit(std::string(BoundedText(p, kSurveyUnitNameField)), LoadLE<double>(p + kSurveyUnitNameField),
                       flags);
    } else {
        Units::SetUnit(Units::kMetre);
    }
    // The angle unit does not depend on the record; it is degrees on both paths.
    Units::SetAngUnit(Units::kDegree);
    return payload != nullptr;
}

std::string GetCoordinateTypeTitle(std::int32_t coordinateType, bool withSuffix) {
    std::string title = GetCoordinateTypeText(coordinateType, false);
    if (withSuffix) title += " Coordinates";
    return title;
}

std::string GetUnitNameOfUnitType(int unitType, bool longName) {
    // The unit library has its own constants, so the type has to be translated before either name
    // is asked for.
    const int unit = UnitTypeToUnitConstant(unitType);
    return longName ? Orv::Platform::Units::GetUnitName(unit) : Orv::Platform::Units::GetUnitShort(unit);
}
