/*
 * Looks up the header records that hold the set-up of a positioning or sonar system, an object, a
 * PPS key or an observation, and reads or patches a few of their fields. A system finder first
 * checks the system's type, then scans the list for a record type whose key words equal the
 * system's device keys or id, and reports the entry's event offset together with an event type.
 * The payload pointers handed out point into the list's entries, so writing through them changes
 * the list. Finders that accept either of two record types take the first match in list order.
 */
#include "project/header/HdrSetups.h"

#include "foundation/records/ObjDef.h"
#include "project/definitions/NodeDef.h"
#include "project/definitions/ObsDef.h"
#include "project/definitions/SysDef.h"
#include "project/definitions/SysDefList.h"
#include "project/header/EventRecords.h"
#include "project/header/HdrList.h"
#include "project/header/HdrScan.h"
#include "project/header/RecordDictionary.h"

#include <cstring>
#include <initializer_list>

using namespace Orv::Project::HdrScan;
using Orv::Project::LoadLE;
using Orv::Project::StoreLE;

namespace {

constexpr std::int32_t kGnssSystem71 = 71;
constexpr std::int32_t kGnss72 = 72;
constexpr std::int32_t kOldGnssPosition = 73;
constexpr std::int32_t kGnss130 = 130;
constexpr std::int32_t kGnssPosition = 205;
constexpr std::int32_t kGnss = 258;
constexpr std::int32_t kUsbl = 260;
constexpr std::int32_t kOldUsbl = 128;
constexpr std::int32_t kUsblSystem202 = 202;
constexpr std::int32_t kUsblSystem195 = 195;
constexpr std::int32_t kPrh = 226;
constexpr std::int32_t kSinglebeam = 219;
constexpr std::int32_t kMultibeam = 220;
constexpr std::int32_t kMultitransducer = 221;
constexpr std::int32_t kSideScan = 173;
constexpr std::int32_t kSquatModel = 213;
constexpr std::int32_t kReferencePoint = 197;
constexpr std::int32_t kPps = 241;
constexpr std::int32_t kPpsTimetag = 249;
constexpr std::int32_t kPpsPulse = 251;

// Payload lengths of records 128, 260, 241, 249 and 251, equal to what GetRecordSize gives for
// those types. The copies below move exactly this many bytes, so a caller's buffer must be at
// least as long.
constexpr std::size_t kUsbl128Size = 36;
constexpr std::size_t kUsbl260Size = 72;
constexpr std::size_t kPpsSize = 72;
constexpr std::size_t kPpsTimetagSize = 80;
constexpr std::size_t kPpsPulseSize = 80;

// A null system gives false, so a caller may dereference the system once this check has passed.
bool OfType(const sSysDef* system, std::initializer_list<std::int32_t> types) {
    if (!system) return false;
    for (std::int32_t t : types) {
        if (system->systemType == t) return true;
    }
    return false;
}

// The record's int32 at +offset, +offset + 4 (and + 8) are the device keys.
bool Keys2(const sHdrEntry& e, std::size_t offset, const sSysDef& s) {
    return KeyIs(e, offset, s.deviceKey1) && KeyIs(e, offset + 4, s.deviceKey2);
}
// With offset 8, as for a record 258, the keys are compared at +8, +12 and +16; with offset 0, as
// for a 205, at +0, +4 and +8.
bool Keys3(const sHdrEntry& e, std::size_t offset, const sSysDef& s) {
    return Keys2(e, offset, s) && KeyIs(e, offset + 8, s.deviceKey3);
}

// The int32 at +0, or 0 when it cannot be read. It is a version only in types that keep no key
// there; a 205 or a 128 has its first device key at +0.
std::int32_t Version(const sHdrEntry& e) { return IntAt(e, 0).value_or(0); }

// Either pointer may be null when the caller does not want that value. The finders call this only
// after a match, so on failure both outputs keep their old content.
void Report(const sHdrEntry& e, std::int32_t type, std::int32_t* eventOffset, std::int32_t* eventType) {
    if (eventOffset) *eventOffset = e.eventOffset;
    if (eventType) *eventType = type;
}

// The first whole record of either type that matches, in list order.
template <typename Match>
sHdrEntry* FirstOfEither(const CHdrList& list, std::int32_t a, std::int32_t b, Match&& match) {
    for (std::size_t i = 0; i < list.GetCount(); ++i) {
        sHdrEntry* e = list.GetAt(i);
        if ((e->type == a || e->type == b) && Whole(*e) && match(*e)) return e;
    }
    return nullptr;
}

// Both types are tested in one pass, so a matching 205 that stands earlier in the list wins over a
// later 258.
sHdrEntry* GnssPositionOf(const CHdrList& list, const sSysDef& s) {
    return FirstOfEither(list, kGnss, kGnssPosition, [&](const sHdrEntry& e) {
        return e.type == kGnss ? Keys3(e, 8, s) : Keys3(e, 0, s);
    });
}

// A USBL record 260 keyed by the USBL system record's +0, +4.
sHdrEntry* UsblOfSystemRecord(const CHdrList& list, const sHdrEntry& systemRecord) {
    const auto k1 = IntAt(systemRecord, 0);
    const auto k2 = IntAt(systemRecord, 4);
    // Without both key words there is nothing to match on, so the system record counts as having
    // no record 260.
    if (!k1 || !k2) return nullptr;
    return FirstEntry(list, kUsbl, [&](const sHdrEntry& e) { return KeyIs(e, 4, *k1) && KeyIs(e, 8, *k2); });
}

// A missing record 260 and one with version 0 give the same answer, 86; only a version above 0
// leads to 261.
std::int32_t UsblEventType(const sHdrEntry* usbl) { return usbl && Version(*usbl) > 0 ? 261 : 86; }

// Shared body of the finders for records 202 and 195, which both keep two device keys at +0 and
// +4. The event type does not come from the record found but from the version of the record 260
// with the same two keys.
std::uint8_t* UsblSystemRecord(const CHdrList& list, std::int32_t type, const sSysDef* system,
                               std::int32_t* eventOffset, std::int32_t* eventType) {
    if (!OfType(system, {kSysTypeUsbl})) return nullptr;
    sHdrEntry* e = FirstEntry(list, type, [&](const sHdrEntry& r) { return Keys2(r, 0, *system); });
    if (!e) return nullptr;
    Report(*e, UsblEventType(UsblOfSystemRecord(list, *e)), eventOffset, eventType);
    return e->data.get();
}

// A record of `type` whose version decides the event type.
std::uint8_t* VersionedRecord(std::int32_t type, sHdrEntry* e, std::int32_t* eventOffset, std::int32_t* eventType) {
    // A null entry is accepted so that callers can pass the result of FirstEntry straight in;
    // nothing is reported then.
    if (!e) return nullptr;
    Report(*e, GetEventType(type, Version(*e)), eventOffset, eventType);
    return e->data.get();
}

bool HasWhole(const CHdrList& list, std::int32_t type) { return FirstOfType(list, type) != nullptr; }

}  // namespace

// ---- systems ----

std::int32_t CHdrList::FindGnssPositionForSystem(const sSysDef* system, std::uint8_t** record258,
                                                 std::uint8_t** record205, std::int32_t* eventOffset,
                                                 std::int32_t* eventType) const {
    // The return value tells which record matched: 258, 205, or 0 for none. Only the pointer of
    // the matching type is set and the other keeps the caller's value, so check the result before
    // using either.
    if (!OfType(system, {kSysTypePositionNavigation})) return 0;
    sHdrEntry* e = GnssPositionOf(*this, *system);
    if (!e) return 0;
    if (e->type == kGnss) {
        // A 258 that is found gets the system's id written at +4, so this lookup changes the
        // payload although the method is const. A 205 has its second device key at +4 and must not
        // be written to like this.
        StoreLE<std::int32_t>(e->data.get() + 4, system->systemId);
        if (record258) *record258 = e->data.get();
        Report(*e, GetEventType(kGnss, Version(*e)), eventOffset, eventType);
        return kGnss;
    }
    if (record205) *record205 = e->data.get();
    // A 205 starts with a device key instead of a version, hence the fixed 0.
    Report(*e, GetEventType(kGnssPosition, 0), eventOffset, eventType);
    return kGnssPosition;
}

// Looks at records 258 alone, so it can still find one where an earlier 205 with the same keys
// makes FindGnssPositionForSystem answer 205. It writes the system id at +4 in the same way.
std::uint8_t* CHdrList::FindGnssRecord258ForSystem(const sSysDef* system, std::int32_t* eventOffset,
                                                   std::int32_t* eventType) const {
    if (!OfType(system, {kSysTypePositionNavigation})) return nullptr;
    sHdrEntry* e = FirstEntry(*this, kGnss, [&](const sHdrEntry& r) { return Keys3(r, 8, *system); });
    if (!e) return nullptr;
    StoreLE<std::int32_t>(e->data.get() + 4, system->systemId);
    return VersionedRecord(kGnss, e, eventOffset, eventType);
}

std::int32_t CHdrList::FindUsblRecordForSystem(const sSysDef* system, std::uint8_t** record260,
                                               std::uint8_t** record128, std::int32_t* eventOffset,
                                               std::int32_t* eventType) const {
    if (!OfType(system, {kSysTypeUsbl})) return 0;
    sHdrEntry* e = FirstOfEither(*this, kUsbl, kOldUsbl, [&](const sHdrEntry& r) {
        // A 260 begins with its version, which moves the device keys to +4 and +8, while a 128
        // begins with the keys themselves. For keys 5 and 9 a 260 must hold 5 at +4 and 9 at +8.
        return r.type == kUsbl ? Keys2(r, 4, *system) : Keys2(r, 0, *system);
    });
    if (!e) return 0;
    if (e->type == kUsbl) {
        if (record260) *record260 = e->data.get();
        Report(*e, UsblEventType(e), eventOffset, eventType);
        return kUsbl;
    }
    if (record128) *record128 = e->data.get();
    Report(*e, 86, eventOffset, eventType);
    return kOldUsbl;
}

std::uint8_t* CHdrList::FindUsblSystemRecord202(const sSysDef* system, std::int32_t* eventOffset,
                                                std::int32_t* eventType) const {
    return UsblSystemRecord(*this, kUsblSystem202, system, eventOffset, eventType);
}

std::uint8_t* CHdrList::FindUsblSystemRecord195(const sSysDef* system, std::int32_t* eventOffset,
                                                std::int32_t* eventType) const {
    return UsblSystemRecord(*this, kUsblSystem195, system, eventOffset, eventType);
}

// Needs both a record 202 and a record 195 with the system's keys; one alone gives 0 and leaves
// the outputs untouched. The result 260 or 128 says whether a record 260 with the same keys
// exists, so 128 does not prove that a record 128 is in the list.
std::int32_t CHdrList::FindUsblSetupForSystem(const sSysDef* system, std::uint8_t** record202,
                                              std::uint8_t** record195, std::int32_t* eventOffset,
                                              std::int32_t* eventType) const {
    if (!OfType(system, {kSysTypeUsbl})) return 0;
    sHdrEntry* first202 = nullptr;
    sHdrEntry* first195 = nullptr;
    for (std::size_t i = 0; i < GetCount(); ++i) {
        sHdrEntry* e = GetAt(i);
        if (!Whole(*e) || !Keys2(*e, 0, *system)) continue;
        // The first record of each type is kept. A second 202 met before any 195 fails both tests
        // and is skipped by the final continue.
        if (e->type == kUsblSystem202 && !first202) first202 = e;
        else if (e->type == kUsblSystem195 && !first195) first195 = e;
        else continue;
        // With a 195 at index 2 and a 202 at index 5, the search ends at index 5 and the event
        // offset of the 202 is reported.
        if (first202 && first195) {
            // The entry that completed the pair gives the event offset.
            const sHdrEntry* usbl = UsblOfSystemRecord(*this, *first202);
            if (record202) *record202 = first202->data.get();
            if (record195) *record195 = first195->data.get();
            Report(*e, UsblEventType(usbl), eventOffset, eventType);
            return usbl ? kUsbl : kOldUsbl;
        }
    }
    return 0;
}

// Record 226 has its version at +0 and the two device keys at +4 and +8. The version goes to
// GetEventType to choose the event type.
std::uint8_t* CHdrList::FindPrhRecordForSystem(const sSysDef* system, std::int32_t* eventOffset,
                                               std::int32_t* eventType) const {
    if (!OfType(system, {kSysTypePitchRollHeave})) return nullptr;
    return VersionedRecord(kPrh,
                           FirstEntry(*this, kPrh, [&](const sHdrEntry& r) { return Keys2(r, 4, *system); }),
                           eventOffset, eventType);
}

// Record 219 serves two kinds of system, so both system types pass the check, and the device keys
// at +4 and +8 select the record.
std::uint8_t* CHdrList::FindSinglebeamRecordForSystem(const sSysDef* system, std::int32_t* eventOffset,
                                                      std::int32_t* eventType) const {
    if (!OfType(system, {kSysTypeSinglebeam, kSysTypeMagnetometer})) return nullptr;
    return VersionedRecord(kSinglebeam,
                           FirstEntry(*this, kSinglebeam, [&](const sHdrEntry& r) { return Keys2(r, 4, *system); }),
                           eventOffset, eventType);
}

// Record 220 is matched on the system's id at +4, not on device keys. If a system gets another id,
// its record must be changed too or it is no longer found.
std::uint8_t* CHdrList::FindMultibeamRecordForSystem(const sSysDef* system, std::int32_t* eventOffset,
                                                     std::int32_t* eventType) const {
    if (!OfType(system, {20})) return nullptr;
    return VersionedRecord(
        kMultibeam,
        FirstEntry(*this, kMultibeam, [&](const sHdrEntry& r) { return KeyIs(r, 4, system->systemId); }),
        eventOffset, eventType);
}

std::uint8_t* CHdrList::FindMultitransducerRecordForSystem(const sSysDef* system, std::int32_t* eventOffset,
                                                           std::int32_t* eventType) const {
    if (!OfType(system, {26})) return nullptr;
    return VersionedRecord(
        kMultitransducer,
        FirstEntry(*this, kMultitransducer, [&](const sHdrEntry& r) { return KeyIs(r, 4, system->systemId); }),
        eventOffset, eventType);
}

// Record 173 has the system id at +0, so there is no version to read there and the event type is
// fixed at 175.
std::uint8_t* CHdrList::FindSideScanRecordForSystem(const sSysDef* system, std::int32_t* eventOffset,
                                                    std::int32_t* eventType) const {
    if (!OfType(system, {27})) return nullptr;
    sHdrEntry* e = FirstEntry(*this, kSideScan, [&](const sHdrEntry& r) { return KeyIs(r, 0, system->systemId); });
    if (!e) return nullptr;
    Report(*e, 175, eventOffset, eventType);
    return e->data.get();
}

// Returns the first device key stored in the first matching record, or -1 when there is none.
// Unlike FindGnssPositionForSystem it also accepts a record 73, which has its three keys at +0
// like a 205.
std::int32_t CHdrList::GetGnssSystemIdOfPositionSystem(const sSysDef* system) const {
    if (!OfType(system, {kSysTypePositionNavigation})) return -1;
    for (std::size_t i = 0; i < GetCount(); ++i) {
        const sHdrEntry& e = *GetAt(i);
        if (!Whole(e)) continue;
        if ((e.type == kOldGnssPosition || e.type == kGnssPosition) && Keys3(e, 0, *system)) return *IntAt(e, 0);
        if (e.type == kGnss && Keys3(e, 8, *system)) return *IntAt(e, 8);
    }
    return -1;
}

// Replaces the id in every matching record, not just the first. A 258 keeps this id at +8 and the
// other types handled keep it at +0; the continue in the default case skips to the next entry of
// the list.
void CHdrList::ChangeGnssSystemId(std::int32_t oldId, std::int32_t newId) {
    for (std::size_t i = 0; i < GetCount(); ++i) {
        sHdrEntry& e = *GetAt(i);
        std::size_t offset = 0;
        switch (e.type) {
            case kGnssSystem71: case kGnss72: case kOldGnssPosition: case kGnss130: case kGnssPosition: break;
            case kGnss: offset = 8; break;
            default: continue;
        }
        if (KeyIs(e, offset, oldId)) StoreLE<std::int32_t>(e.PayloadAt(offset, 4), newId);
    }
}

// ---- objects and PPS ----

std::uint8_t* CHdrList::FindSquatModelRecord(const sObjDef* object) const {
    if (!object) return nullptr;
    return PayloadOf(FirstEntry(*this, kSquatModel, [&](const sHdrEntry& e) { return KeyIs(e, 0, object->id); }));
}

std::uint8_t* CHdrList::FindReferencePointRecord(const sObjDef* object) const {
    return object ? FindReferencePointRecord(object->id) : nullptr;
}

std::uint8_t* CHdrList::FindReferencePointRecord(std::int32_t objectId) const {
    return PayloadOf(FirstEntry(*this, kReferencePoint, [&](const sHdrEntry& e) { return KeyIs(e, 0, objectId); }));
}

// Only the int32 at +4 is compared. The dictionary lists a second key at +8 for type 241, so where
// several records share the first key, the first in the list is returned.
std::uint8_t* CHdrList::FindPpsRecord(std::int32_t key) const {
    return PayloadOf(FirstEntry(*this, kPps, [&](const sHdrEntry& e) { return KeyIs(e, 4, key); }));
}

std::uint8_t* CHdrList::FindPpsTimetagRecord(std::int32_t key) const {
    return PayloadOf(FirstEntry(*this, kPpsTimetag, [&](const sHdrEntry& e) { return KeyIs(e, 4, key); }));
}

void CHdrList::GetPpsRecords(std::int32_t key, std::uint8_t* pps72, std::uint8_t* timetag80, std::uint8_t* pulse80,
                             bool* hasPps, bool* hasTimetag, bool* hasPulse) const {
    // Outputs are cleared before the search, so a record that is not found reads as zeros with a
    // false flag. Each of the six pointers may be null.
    if (pps72) std::memset(pps72, 0, kPpsSize);
    if (timetag80) std::memset(timetag80, 0, kPpsTimetagSize);
    if (pulse80) std::memset(pulse80, 0, kPpsPulseSize);
    if (hasPps) *hasPps = false;
    if (hasTimetag) *hasTimetag = false;
    if (hasPulse) *hasPulse = false;
    auto take = [](const sHdrEntry& e, std::uint8_t* out, std::size_t size, bool* flag) {
        // A record too short for the full copy is passed over, leaving buffer and flag as they
        // were. The flag is set even when the caller gave no buffer.
        const std::uint8_t* src = e.PayloadAt(0, size);
        if (!src) return;
        if (out) std::memcpy(out, src, size);
        if (flag) *flag = true;
    };
    // The loop has no early exit: if several records of one type match, the last one ends up in
    // the buffer, whereas FindPpsRecord returns the first.
    for (std::size_t i = 0; i < GetCount(); ++i) {
        const sHdrEntry& e = *GetAt(i);
        if (!Whole(e)) continue;
        if (e.type == kPps && KeyIs(e, 4, key)) take(e, pps72, kPpsSize, hasPps);
        else if (e.type == kPpsTimetag && KeyIs(e, 4, key)) take(e, timetag80, kPpsTimetagSize, hasTimetag);
        else if (e.type == kPpsPulse && KeyIs(e, 8, key)) take(e, pulse80, kPpsPulseSize, hasPulse);
    }
}

// ---- sonar override and USBL updates ----

double CHdrList::GetSonarOverrideValue(std::int32_t systemId, double defaultValue) const {
    // The first record type that has a record for the system decides, in the order 220, 221, 173.
    // If a 220 exists with 0 at +76, the default is returned and a 221 for the same system is not
    // consulted.
    if (const sHdrEntry* e = FirstEntry(*this, kMultibeam, [&](const sHdrEntry& r) { return KeyIs(r, 4, systemId); }))
        return IntAt(*e, 76).value_or(0) != 0 ? FloatAt(*e, 80).value_or(0.0F) : defaultValue;
    if (const sHdrEntry* e =
            FirstEntry(*this, kMultitransducer, [&](const sHdrEntry& r) { return KeyIs(r, 4, systemId); }))
        return IntAt(*e, 68).value_or(0) != 0 ? LoadLE<double>(e->data.get() + 72) : defaultValue;
    if (const sHdrEntry* e = FirstEntry(*this, kSideScan, [&](const sHdrEntry& r) { return KeyIs(r, 0, systemId); }))
        return IntAt(*e, 8).value_or(0) != 0 ? FloatAt(*e, 12).value_or(0.0F) : defaultValue;
    return defaultValue;
}

namespace {

// Overwrites the first record whose three key words equal those inside the payload itself. The
// payload must hold at least `size` bytes, and since the keys have to match, this cannot be used
// to change them.
bool UpdateKeyed(const CHdrList& list, std::int32_t type, const void* payload, std::size_t size,
                 std::size_t keyOffset) {
    if (!payload) return false;
    const auto* p = static_cast<const std::uint8_t*>(payload);
    const std::int32_t k1 = LoadLE<std::int32_t>(p + keyOffset);
    const std::int32_t k2 = LoadLE<std::int32_t>(p + keyOffset + 4);
    const std::int32_t k3 = LoadLE<std::int32_t>(p + keyOffset + 8);
    sHdrEntry* e = FirstEntry(list, type, [&](const sHdrEntry& r) {
        return KeyIs(r, keyOffset, k1) && KeyIs(r, keyOffset + 4, k2) && KeyIs(r, keyOffset + 8, k3);
    });
    // Nothing is written unless the stored payload has room for all `size` bytes, so a short
    // record is never half updated.
    std::uint8_t* target = e ? e->PayloadAt(0, size) : nullptr;
    if (!target) return false;
    // memmove allows the caller to pass a pointer into the same record, such as one obtained from
    // a finder.
    std::memmove(target, p, size);
    return true;
}

}  // namespace

bool CHdrList::UpdateUsblRecord128(const void* payload) {
    return UpdateKeyed(*this, kOldUsbl, payload, kUsbl128Size, 0);
}

// The keys lie at +4, +8 and +12. The version at +0 takes no part in the match but is overwritten
// with the rest.
bool CHdrList::UpdateUsblRecord260(const void* payload) {
    return UpdateKeyed(*this, kUsbl, payload, kUsbl260Size, 4);
}

// ---- GNSS height references ----

bool CHdrList::GetGnssHeightReference(sHeightReference* out, std::int32_t number, std::int32_t subKey) const {
    // Only the last four decimal digits count for larger numbers: 12345 becomes 2345, while 9999
    // stays as it is.
    if (number > 9999) number %= 10000;
    // One whole record 258 anywhere in the list rules out the 205 records, even if no 258 matches
    // the number. The block starts at +32 in a 258 and at +16 in a 205.
    if (HasWhole(*this, kGnss)) {
        return CopyHeightReference(FirstEntry(*this, kGnss, [&](const sHdrEntry& e) {
                                       return KeyIs(e, 12, number) && KeyIsOrAny(e, 16, subKey);
                                   }),
                                   32, out);
    }
    return CopyHeightReference(FirstEntry(*this, kGnssPosition, [&](const sHdrEntry& e) {
                                   return KeyIs(e, 4, number) && KeyIsOrAny(e, 8, subKey);
                               }),
                               16, out);
}

// Here list order decides between a 258 and a 205, unlike in the lookup by number, which prefers
// 258.
bool CHdrList::GetGnssHeightReferenceForSystem(sHeightReference* out, const sSysDef* system) const {
    const sHdrEntry* e = OfType(system, {kSysTypePositionNavigation}) ? GnssPositionOf(*this, *system) : nullptr;
    return CopyHeightReference(e, e && e->type == kGnss ? 32 : 16, out);
}

// ---- observations ----

sHdrEntry* FindHeaderEntryOfObservation(const sObsDef* obs, const CHdrList& headers, const CSysDefList* systems,
                                        const void* /*unused*/, const CNodeDefList* nodes) {
    // These observations have no set-up record to look for, so the search stops before any list is
    // touched.
    if (!obs || obs->type == 0 || obs->pairKey < 0) return nullptr;
    const std::int32_t t = obs->type;
    const std::int32_t systemId = obs->systemId;
    const sNodeDef* node = nodes ? nodes->FindById(obs->nodeId) : nullptr;
    const sNodeDef* toNode = nodes ? nodes->FindById(obs->toNodeId) : nullptr;

    auto byKey = [&](std::int32_t type, std::size_t offset, std::int32_t key) {
        return FirstEntry(headers, type, [&](const sHdrEntry& e) { return KeyIs(e, offset, key); });
    };
    // The system the record names by two (or three) device keys at +offset.
    auto systemOf = [&](const sHdrEntry& e, std::initializer_list<std::int32_t> types, std::size_t offset,
                        bool threeKeys) -> std::int32_t {
        if (!systems) return -1;
        const auto a = IntAt(e, offset), b = IntAt(e, offset + 4), c = IntAt(e, offset + 8);
        // The third word is required only for a three-key lookup, so a record that ends after its
        // second key can still be resolved.
        if (!a || !b || (threeKeys && !c)) return -1;
        return threeKeys ? systems->IdByKeys(types, *a, *b, *c) : systems->IdByKeys(types, *a, *b);
    };
    auto bySystemKeys = [&](std::int32_t type, std::initializer_list<std::int32_t> types) {
        return FirstEntry(headers, type, [&](const sHdrEntry& e) {
            const std::int32_t id = systemOf(e, types, 4, false);
            // -1 stands for a system that was not resolved and must not match an observation whose
            // systemId is itself -1.
            return id != -1 && id == systemId;
        });
    };

    // These types share record 65, selected by pairKey at +4. The gaps are deliberate to the flow:
    // 50, 90, 96 and 98, for example, are not caught here and reach their own branches below.
    if ((t >= 1 && t <= 12) || t == 49 || t == 51 || t == 52 || t == 56 || t == 59 || t == 60 || t == 61 ||
        t == 70 || t == 77 || (t >= 81 && t <= 88) || (t >= 91 && t <= 95) || t == 97 || (t >= 99 && t <= 109))
        return byKey(65, 4, obs->pairKey);
    if (t >= 20 && t <= 23) {
        if (!toNode) return nullptr;
        // `nodes` can be dereferenced here because toNode is non-null only when the list was
        // given.
        const std::int32_t vehicle = nodes->VehicleNumberOf(toNode->id);
        return FirstEntry(headers, 129,
                          [&](const sHdrEntry& e) { return KeyIs(e, 0, obs->pairKey) && KeyIs(e, 4, vehicle); });
    }
    // The int32 at +12 of a 258, or +4 of a 205, is used twice: as the second device key when the
    // system is resolved, and as the number of the observed node.
    if ((t >= 30 && t <= 32) || t == 68 || t == 69) {
        if (!node) return nullptr;
        return FirstOfEither(headers, kGnss, kGnssPosition, [&](const sHdrEntry& e) {
            if (e.type == kGnss)
                return systemOf(e, {kSysTypePositionNavigation}, 8, true) == systemId && KeyIs(e, 12, node->number);
            return systemOf(e, {kSysTypePositionNavigation}, 0, true) == systemId && KeyIs(e, 4, node->number);
        });
    }
    if (t == 33) {
        if (!node || !toNode) return nullptr;
        const std::int32_t vehicle = nodes->VehicleNumberOf(toNode->id);
        return FirstEntry(headers, 134,
                          [&](const sHdrEntry& e) { return KeyIs(e, 0, node->number) && KeyIs(e, 8, vehicle); });
    }
    // Two device keys name the system and the word right after them must be the target node's
    // number: +12 in a 260, +8 in a 128.
    if (t >= 43 && t <= 45) {
        if (!toNode) return nullptr;
        return FirstOfEither(headers, kUsbl, kOldUsbl, [&](const sHdrEntry& e) {
            if (e.type == kUsbl)
                return systemOf(e, {kSysTypeUsbl}, 4, false) == systemId && KeyIs(e, 12, toNode->number);
            return systemOf(e, {kSysTypeUsbl}, 0, false) == systemId && KeyIs(e, 8, toNode->number);
        });
    }
    if (t >= 46 && t <= 48) return bySystemKeys(kPrh, {kSysTypePitchRollHeave});
    if (t == 50) return bySystemKeys(kSinglebeam, {kSysTypeSinglebeam, kSysTypeMagnetometer});
    if (t == 90) return bySystemKeys(234, {kSysTypeSinglebeam});
    // Type 74 uses pairKey as a record type number; only 173 leads to a lookup, which then goes by
    // system id.
    if (t == 74) return obs->pairKey == 173 ? byKey(kSideScan, 0, systemId) : nullptr;
    // The remaining types go by system id alone. The offset is 0 or 4 depending on where the
    // record type keeps that id, so it must be checked against the layout when a case is added.
    switch (t) {
        case 53: return byKey(143, 0, systemId);
        case 54: return byKey(kMultibeam, 4, systemId);
        case 55: return byKey(147, 0, systemId);
        case 62: return byKey(155, 0, systemId);
        case 63: return byKey(238, 4, systemId);
        case 73: return byKey(kMultitransducer, 4, systemId);
        case 75: return byKey(254, 4, systemId);
        case 76: return byKey(207, 0, systemId);
        case 78: case 79: return byKey(185, 0, systemId);
        case 96: return byKey(240, 4, systemId);
        case 98: return byKey(243, 4, systemId);
        case 110: return byKey(kPpsTimetag, 4, systemId);
        case 111: return byKey(kPpsPulse, 4, systemId);
        case 112: return byKey(257, 4, systemId);
        case 113: return byKey(262, 4, systemId);
        case 114: return byKey(273, 4, systemId);
        default: return nullptr;
    }
}
