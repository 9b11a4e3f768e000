// Repairs of the references between geodetic header records: datum shift
// companions, oblique projections kept in the Lambert record, GNSS systems
// and the ellipsoid indexes of position records.
#include "foundation/records/DefinitionRecords.h"
#include "project/definitions/SysDef.h"
#include "project/definitions/SysDefList.h"
#include "project/header/HdrList.h"
#include "project/header/HdrUpgradeFields.h"

#include <cmath>
#include <cstring>
#include <vector>

using namespace Orv::Project::HdrUpgrade;
using Orv::Project::LoadLE;
using Orv::Project::StoreLE;

namespace {

// The repairs follow references between these types: systems (71) name an ellipsoid (13) by id,
// position records name a system by number and ellipsoids by index, and each datum shift (206) is
// expected to have partners of types 188, 246 and 247 for the same pair of ids.
constexpr std::int32_t kEllipsoid = 13;
constexpr std::int32_t kProjection = 16;
constexpr std::int32_t kLambert = 19;
constexpr std::int32_t kGnssSystem = 71;
constexpr std::int32_t kOldGnssPosition = 73;
constexpr std::int32_t kDatumShift188 = 188;
constexpr std::int32_t kGnssPosition = 205;
constexpr std::int32_t kDatumShift = 206;
constexpr std::int32_t kFixedNode = 204;
constexpr std::int32_t kDatumEpoch = 246;
constexpr std::int32_t kDatumEpoch247 = 247;
constexpr std::int32_t kGnssRecord = 258;
constexpr std::int32_t kPositionSystem = 12;

// The pair of ellipsoid ids at +0, +4 and zeros.
void AddPairRecord(CHdrList& list, std::int32_t type, std::int32_t size, std::int32_t a, std::int32_t b) {
    // The zeros matter: a new type-206 record has 0 at +20, which SetDatumShiftDefaults later
    // reads as not yet filled in.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size), 0);
    Put<std::int32_t>(out.data(), 0, a);
    Put<std::int32_t>(out.data(), 4, b);
    list.AddRecord(type, size, out.data(), -1);
}

void SetWord(sHdrEntry& e, std::size_t offset, std::int32_t value) {
    if (std::uint8_t* p = e.PayloadAt(offset, 4)) StoreLE<std::int32_t>(p, value);
}

// Sets the word and tells whether it changed.
bool Change(sHdrEntry& e, std::size_t offset, std::int32_t value) {
    // A word that does not fit in the record counts as unchanged, so callers can collect the
    // results without reporting a change that was not made.
    std::uint8_t* p = e.PayloadAt(offset, 4);
    if (!p || LoadLE<std::int32_t>(p) == value) return false;
    StoreLE<std::int32_t>(p, value);
    return true;
}

// Degrees, minutes, seconds and a hemisphere character from `at`.
double AngleAt(const sHdrEntry& e, std::size_t at) {
    // For example 45, 30 and 36.0 give 45 + 0.5 + 0.01 = 45.51, and with the letter S the result
    // is -45.51. Other letters, or none, leave it positive.
    double angle = Read<std::int32_t>(e, at) + Read<std::int32_t>(e, at + 4) / 60.0 + Read<float>(e, at + 8) / 3600.0;
    const std::uint8_t* h = e.PayloadAt(at + 12, 1);
    if (h && (*h == 's' || *h == 'S')) angle = -angle;
    return angle;
}

template <typename Visit>
void ForEachOfType(const CHdrList& list, std::int32_t type, Visit&& visit) {
    for (std::size_t i = 0; i < list.GetCount(); ++i)
        if (sHdrEntry* e = list.GetAt(i); e->type == type) visit(*e);
}

// The type-12 system definition whose device keys are the record's words at `keys`.
sSysDef* SystemOf(const CSysDefList& systems, const sHdrEntry& e, std::size_t keys) {
    // All three keys must agree, since the first alone may be shared by several definitions. The
    // first match is returned, null if there is none.
    const auto k1 = Read<std::int32_t>(e, keys), k2 = Read<std::int32_t>(e, keys + 4),
               k3 = Read<std::int32_t>(e, keys + 8);
    for (std::size_t i = 0; i < systems.GetCount(); ++i) {
        sSysDef* s = systems.GetAt(i);
        if (s->systemType == kPositionSystem && s->deviceKey1 == k1 && s->deviceKey2 == k2 && s->deviceKey3 == k3)
            return s;
    }
    return nullptr;
}

// The GNSS System numbered `number`, else the last one on ellipsoid 1.
const sHdrEntry* GnssSystemFor(const CHdrList& list, std::int32_t number) {
    // An exact number ends the search at once, wherever it stands; the substitute is used only
    // when the whole list has been scanned without one. Null means that neither exists.
    const sHdrEntry* lastOnOne = nullptr;
    for (std::size_t i = 0; i < list.GetCount(); ++i) {
        const sHdrEntry* e = list.GetAt(i);
        if (e->type != kGnssSystem || !e->PayloadAt(0, 4)) continue;
        if (Read<std::int32_t>(*e, 0) == number) return e;
        if (Read<std::int32_t>(*e, 16) == 1) lastOnOne = e;
    }
    return lastOnOne;
}

bool SetDefinitionKey(sSysDef* system, std::int32_t number) {
    if (!system || system->deviceKey1 == number) return false;
    system->deviceKey1 = number;
    return true;
}

// The GNSS records 258 (number at +8, indexes at +32, +36, +308) and 205
// (at +0; +16, +20, +292) repair alike.
bool RepairPositionRefs(CHdrList& list, const CSysDefList& systems, std::int32_t type, std::size_t number,
                        const std::size_t (&indexes)[3]) {
    const int count = list.CountRecords(kEllipsoid);
    if (count == 0) return false;
    // The highest valid index, as indexes start at 0: with 3 ellipsoids the values 0 to 2 are good
    // and 3 is reset.
    const std::int32_t m = count - 1;
    bool changed = false;
    ForEachOfType(list, type, [&](sHdrEntry& e) {
        // The definition has to be found before anything is written, because its first key is
        // compared with the very word that is changed below.
        sSysDef* system = SystemOf(systems, e, number);
        const sHdrEntry* gnss = GnssSystemFor(list, Read<std::int32_t>(e, number));
        // The next free number is a stand-by for a list with no suitable system, and it is used
        // just in the branch that resets the first index.
        const std::int32_t found = gnss ? Read<std::int32_t>(*gnss, 0) : list.NextGnssSystemId();
        if (Read<std::int32_t>(e, indexes[0]) > m) {
            changed |= Change(e, indexes[0], 0);
            // An index reset to 0 now means the first ellipsoid, so the system number is replaced
            // along with it. With a valid index and no system found, the number is left as it was.
            changed |= Change(e, number, found);
        } else if (gnss) {
            changed |= Change(e, number, found);
        }
        // Reads the number back from the record, so the definition follows what is really stored
        // there and the two still match at the next look-up.
        changed |= SetDefinitionKey(system, Read<std::int32_t>(e, number));
        for (std::size_t k = 1; k < 3; ++k)
            if (Read<std::int32_t>(e, indexes[k]) > m) changed |= Change(e, indexes[k], 0);
    });
    return changed;
}

}  // namespace

// Two separate cases. Without a datum shift, the first two ellipsoids are linked by a blank set of
// four records; with exactly one blank shift, its words are filled in from a usable epoch. True is
// returned for the second case alone, so adding the blank set is not reported.
bool CHdrList::SetDatumShiftDefaults() {
    const int shifts = CountRecords(kDatumShift);
    if (shifts == 0) {
        if (CountRecords(kEllipsoid) < 2) return false;
        const std::int32_t a = Read<std::int32_t>(*FindEntry(kEllipsoid, 1), 0);
        const std::int32_t b = Read<std::int32_t>(*FindEntry(kEllipsoid, 2), 0);
        AddPairRecord(*this, kDatumShift, 88, a, b);
        AddPairRecord(*this, kDatumShift188, 40, a, b);
        AddPairRecord(*this, kDatumEpoch, 88, a, b);
        AddPairRecord(*this, kDatumEpoch247, 40, a, b);
        return false;
    }
    if (shifts > 1) return false;
    sHdrEntry& shift = *FindEntry(kDatumShift, 1);
    // A value at +20 means the shift has been filled in already, and it is left untouched.
    if (Read<std::int32_t>(shift, 20) != 0) return false;
    const std::int32_t a = Read<std::int32_t>(shift, 0), b = Read<std::int32_t>(shift, 4);
    std::uint8_t* epoch = FindDatumEpochRecord(a, b);
    const std::uint8_t* epoch247 = FindDatumEpochRecord247(a, b);
    if (!epoch || !epoch247) return false;
    const std::int32_t kind = LoadLE<std::int32_t>(epoch247 + 8);
    const double first = LoadLE<double>(epoch247 + 16);
    const double second = LoadLE<double>(epoch247 + 24);
    const double third = LoadLE<double>(epoch247 + 32);
    // Needs kind 1 or 2, a first year from 1900 on, and at least one of the other two years from
    // 1900 on. The negated comparisons also turn away NaN.
    if ((kind != 1 && kind != 2) || !(first >= 1900) || !(second >= 1900 || third >= 1900)) return false;
    // The same two words go into the shift and its type-246 partner, so that both records agree.
    SetWord(shift, 16, 60);
    SetWord(shift, 20, 20);
    StoreLE<std::int32_t>(epoch + 20, 20);
    StoreLE<std::int32_t>(epoch + 16, 60);
    return true;
}

void CHdrList::AddDatumCompanions() {
    if (CountRecords(kDatumShift) == 0) {
        RemoveRecordsByKey(kDatumShift188, 0);
        RemoveRecordsByKey(kDatumEpoch, 0);
        RemoveRecordsByKey(kDatumEpoch247, 0);
        return;
    }
    // Taken before the loop, because records are added inside it and they need no visit of their
    // own. The entries are held through pointers, so `shift` stays valid while the list grows.
    const std::size_t count = GetCount();
    for (std::size_t i = 0; i < count; ++i) {
        const sHdrEntry& shift = *GetAt(i);
        if (shift.type != kDatumShift) continue;
        const std::int32_t a = Read<std::int32_t>(shift, 0), b = Read<std::int32_t>(shift, 4);
        if (!HasDatumShiftRecord188(a, b)) AddPairRecord(*this, kDatumShift188, 40, a, b);
        if (!FindDatumEpochRecord(a, b)) {
            std::uint8_t out[88] = {};
            // The partner starts with the first 32 bytes of the shift, so the words at +16 and +20
            // carry over; the rest of its 88 bytes is zero.
            Copy(shift, 0, out, 0, 32);
            Put<std::int32_t>(out, 0, a);
            Put<std::int32_t>(out, 4, b);
            AddRecord(kDatumEpoch, sizeof out, out, -1);
        }
        if (!FindDatumEpochRecord247(a, b)) AddPairRecord(*this, kDatumEpoch247, 40, a, b);
    }
}

void CHdrList::ConvertLambertRecord() {
    const sHdrEntry* projection = FindEntry(kProjection, 1);
    const sHdrEntry* lambertEntry = FindEntry(kLambert, 1);
    if (!projection || !lambertEntry) return;
    const std::int32_t kind = Read<std::int32_t>(*projection, 0);
    // Just these two kinds keep their data in the Lambert record; a true Lambert projection is
    // left alone.
    if (kind != 12 && kind != 13) return;
    const sHdrEntry& lambert = *lambertEntry;
    const double first = AngleAt(lambert, 0), second = AngleAt(lambert, 16);
    // Sizes follow from the last 24 bytes copied: 80 + 24 = 104 for kind 13 and 48 + 24 = 72 for
    // kind 12. The offsets 80 and 48 are also where FillParameterBlock reads the first of its
    // three numbers in types 20 and 21.
    std::vector<std::uint8_t> out(kind == 13 ? 104 : 72, 0);
    Copy(lambert, 32, out.data(), 0, 32);
    if (kind == 13) {
        Put<double>(out.data(), 64, first);
        Put<double>(out.data(), 72, second);
        Copy(lambert, 64, out.data(), 80, 24);
    } else {
        // In this layout the first angle is stored multiplied by 1000, so 45.51 becomes 45510; the
        // second is stored as it is.
        Put<double>(out.data(), 32, first * 1000);
        Put<double>(out.data(), 40, second);
        Copy(lambert, 64, out.data(), 48, 24);
    }
    // The new payload must be complete by now, since `lambert` refers to the entry that is removed
    // here.
    RemoveRecord(kLambert, 1);
    AddRecord(kind == 13 ? 20 : 21, static_cast<std::int32_t>(out.size()), out.data(), -1);
}

// Works in two passes whose order matters. The first corrects the ellipsoid id of each system or
// drops the system if no ellipsoid matches; the second adds a system for each ellipsoid that none
// names. Run the other way round, the second would judge by outdated ids.
bool CHdrList::SyncGnssSystemsWithEllipsoids() {
    bool changed = false;
    for (std::size_t i = 0; i < entries_.size();) {
        sHdrEntry& e = *entries_[i];
        if (e.type != kGnssSystem) {
            ++i;
            continue;
        }
        // The look-up reads a whole system record; a short one reads as zeros beyond its end.
        std::uint8_t system[sizeof(sGnssSystemRecord)] = {};
        std::memcpy(system, e.data.get(), std::min<std::size_t>(sizeof system, static_cast<std::size_t>(e.size)));
        if (const std::uint8_t* ellipsoid = FindEllipsoidRecordForGnssSystem(system)) {
            changed |= Change(e, 16, LoadLE<std::int32_t>(ellipsoid));
            ++i;
        } else {
            // The following entry takes this place, so i is not raised.
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
        }
    }
    // The size is read anew on each turn, as AddRecord makes the list longer; the added records
    // are of type 71 and are passed over.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const sHdrEntry& ellipsoid = *entries_[i];
        if (ellipsoid.type != kEllipsoid || !ellipsoid.PayloadAt(0, 4)) continue;
        const std::int32_t id = Read<std::int32_t>(ellipsoid, 0);
        bool named = false;
        ForEachOfType(*this, kGnssSystem, [&](const sHdrEntry& s) { named = named || Read<std::int32_t>(s, 16) == id; });
        if (named) continue;
        std::uint8_t out[sizeof(sGnssSystemRecord)] = {};
        // Asked for again each time, so two systems added in one call get different numbers, for
        // instance 4 and 5.
        Put<std::int32_t>(out, 0, NextGnssSystemId());
        Text(ellipsoid, 4, sizeof(sDatumEllipsoid::datumName), out, 4, 8);
        Put<std::int32_t>(out, 16, id);
        AddRecord(kGnssSystem, sizeof out, out, -1);
        changed = true;
    }
    return changed;
}

bool CHdrList::RepairGnssRecordRefs(const CSysDefList& systems) {
    // The order of the offsets counts: the first index decides whether the system number is
    // replaced too, the others are just reset to 0.
    return RepairPositionRefs(*this, systems, kGnssRecord, 8, {32, 36, 308});
}

bool CHdrList::RepairGnssPositionRefs(const CSysDefList& systems) {
    return RepairPositionRefs(*this, systems, kGnssPosition, 0, {16, 20, 292});
}

bool CHdrList::RepairOldGnssPositionRefs(const CSysDefList& systems) {
    if (CountRecords(kEllipsoid) == 0) return false;
    bool changed = false;
    ForEachOfType(*this, kOldGnssPosition, [&](sHdrEntry& e) {
        sSysDef* system = SystemOf(systems, e, 0);
        // With no system to turn to, the number is kept, and the definition then already agrees
        // with it. These records have no index words repaired here.
        if (const sHdrEntry* gnss = GnssSystemFor(*this, Read<std::int32_t>(e, 0)))
            changed |= Change(e, 0, Read<std::int32_t>(*gnss, 0));
        changed |= SetDefinitionKey(system, Read<std::int32_t>(e, 0));
    });
    return changed;
}

// Resets indexes beyond the last ellipsoid, then clears the kind at +24 of nodes that refer to
// another ellipsoid than the first. With 2 ellipsoids, index 1 and kind 9 become index 1 and kind
// 0; index 5 is reset to 0 and the kind stays.
bool CHdrList::RepairFixedNodeRefs() {
    const int count = CountRecords(kEllipsoid);
    if (count == 0) return false;
    const std::int32_t m = count - 1;
    bool changed = false;
    ForEachOfType(*this, kFixedNode, [&](sHdrEntry& e) {
        bool reset = false;
        for (const std::size_t at : {32u, 36u, 308u}) {
            if (Read<std::int32_t>(e, at) <= m) continue;
            changed |= Change(e, at, 0);
            reset = reset || at == 32;
        }
        // A first index that was reset, or was 0 from the start, means the first ellipsoid, for
        // which kinds 1 and 9 are kept.
        if (reset || Read<std::int32_t>(e, 32) == 0) return;
        const std::int32_t kind = Read<std::int32_t>(e, 24);
        if (kind != 1 && kind != 9) return;
        changed |= Change(e, 24, 0);
        // The 16 bytes are cleared together with the kind; a record too short to hold them gets
        // the new kind alone.
        if (std::uint8_t* p = e.PayloadAt(640, 16)) std::memset(p, 0, 16);
    });
    return changed;
}
