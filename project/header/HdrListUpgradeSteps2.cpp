// The conversions of the GNSS, DGPS, sensor, output and dredging records of
// old layouts, one operation per step of the upgrade sequence.
#include "platform/units/UnitLibrary.h"
#include "project/definitions/ObsTypeDefaults.h"
#include "project/header/HdrList.h"
#include "project/header/HdrScan.h"
#include "project/header/HdrUpgradeFields.h"
#include "project/header/RecordDictionary.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace Orv::Project::HdrUpgrade;
using Orv::Project::LoadLE;
using Orv::Project::StoreLE;

namespace {

// Converts the positioning, sensor, output and dredging records of old types, working directly on
// the header's list. Simple layouts go through ConvertRecords with a function that fills the new
// payload, while steps that merge, split or duplicate records loop over the list and add entries
// themselves. Those loops fix their end beforehand or put off the additions, so that new entries
// are not taken for old ones. Several steps note whether an old record had an event offset before
// removing it, and mark the new records' state words only if none had.
constexpr std::int32_t kPosition = 205;
constexpr std::int32_t kPositionSize = 664;
constexpr std::int32_t kGnss = 258;
constexpr std::int32_t kGnssSize = 712;

float Default(int kind, int unitType) { return GetDefaultObsStdDevInUnit(kind, unitType, 0); }

// The block of a position without one takes its first word from the GNSS
// system number: systems 5 and up count from 1.
std::int32_t FirstWordOf(const sHdrEntry& old) {
    // System 5 gives 1 and system 7 gives 3; systems below 5, negative ones included, give 0.
    const auto system = Read<std::int32_t>(old, 0);
    return system >= 5 ? system - 4 : 0;
}

struct PositionRow {
    std::int32_t type;
    bool ownBlock;         // init from old +16, +20, +24 rather than from the system
    std::size_t offsets;   // the three float32 offsets
    std::size_t deviations;  // the three deviations, 0: defaults
    std::size_t text;
    std::size_t textField;
};
// UpgradeOldGnssPositionRecords takes the first row by its index and UpgradeGnssPositionRecords
// takes the rest, so type 73 has to stay first.
constexpr PositionRow kPositionRows[] = {
    {73, false, 16, 0, 28, 44},
    {164, false, 16, 0, 28, 44},
    {181, true, 32, 0, 44, 44},
    {199, true, 32, 44, 56, 48},
};

void ConvertPositions(CHdrList& list, const PositionRow& row) {
    // Looked up once for the whole pass, and used by the rows without deviations of their own.
    const float d[3] = {Default(30, 25), Default(31, 25), Default(32, 25)};
    ConvertRecords(list, row.type, kPosition, kPositionSize, true, [&](const sHdrEntry& old, std::uint8_t* out) {
        Copy(old, 0, out, 0, 16);
        if (row.ownBlock)
            InitBlock(out, 16, Read<std::int32_t>(old, 16), Read<std::int32_t>(old, 20), Read<double>(old, 24), 0);
        else
            InitBlock(out, 16, FirstWordOf(old), 0, 0, 0);
        Copy(old, row.offsets, out, 592, 12);
        for (std::size_t k = 0; k < 3; ++k)
            Put<float>(out, 604 + 4 * k, row.deviations ? Read<float>(old, row.deviations + 4 * k) : d[k]);
        Text(old, row.text, row.textField, out, 616, 36);
    });
}

// Appends one successor per old record of each type in turn (removing each
// type after its pass); true when any converted record had an event offset.
template <typename Build>
bool ConvertSensorTypes(CHdrList& list, std::initializer_list<std::int32_t> oldTypes, std::int32_t newType,
                        std::int32_t newSize, Build&& build) {
    bool tied = false;
    for (std::int32_t t : oldTypes) {
        // Has to be asked before the conversion, which removes the records it looks at.
        tied = tied || AnyEventOffset(list, t);
        ConvertRecords(list, t, newType, newSize, true, [&](const sHdrEntry& old, std::uint8_t* out) {
            build(t, old, out);
        });
    }
    return tied;
}

std::int32_t NodeNumber(const CHdrList& list, const sHdrEntry& old) {
    const std::uint8_t* node = list.FindNodeRecordByOffsets(Read<std::int32_t>(old, 0), Read<float>(old, 8),
                                                            Read<float>(old, 12), Read<float>(old, 16));
    return node ? LoadLE<std::int32_t>(node + 4) : 0;
}

// An auxiliary PRH record (41 or 154) keyed by the old record's +0, +4.
const sHdrEntry* AuxiliaryOf(const CHdrList& list, std::int32_t type, const sHdrEntry& old, bool last) {
    const sHdrEntry* found = nullptr;
    for (std::size_t i = 0; i < list.GetCount(); ++i) {
        const sHdrEntry* e = list.GetAt(i);
        if (e->type != type || !e->PayloadAt(0, 8) || Read<std::int32_t>(*e, 0) != Read<std::int32_t>(old, 0) ||
            Read<std::int32_t>(*e, 4) != Read<std::int32_t>(old, 4))
            continue;
        found = e;
        // With last set the search goes on, so a later match replaces an earlier one; otherwise
        // the first match is returned.
        if (!last) break;
    }
    return found;
}

// Steps 24 and 25: an old record naming a system that has a current record
// is dropped; the current records without events are switched on.
void MergeOutputs(CHdrList& list, std::int32_t oldType, std::int32_t newType) {
    std::set<std::int32_t> present;
    for (std::size_t i = 0; i < list.GetCount(); ++i) {
        sHdrEntry& e = *list.GetAt(i);
        if (e.type != newType) continue;
        present.insert(Read<std::int32_t>(e, 4));
        // Only records that are both off and without an event offset are switched on; one tied to
        // an event keeps its 0.
        if (Read<std::int32_t>(e, 0) == 0 && e.eventOffset == -1)
            if (std::uint8_t* p = e.PayloadAt(0, 4)) StoreLE<std::int32_t>(p, 1);
    }
    const std::size_t count = list.GetCount();
    bool any = false;
    for (std::size_t i = 0; i < count; ++i) {
        const sHdrEntry& old = *list.GetAt(i);
        if (old.type != oldType) continue;
        any = true;
        const auto system = Read<std::int32_t>(old, 0);
        // The set holds just the systems that had a current record at the start. It is not
        // extended here, so two old records of one new system each get a successor.
        if (present.count(system)) continue;
        std::uint8_t out[88] = {};
        Put<std::int32_t>(out, 0, old.eventOffset == -1 ? 1 : 0);
        Put<std::int32_t>(out, 4, system);
        list.AddRecord(newType, sizeof out, out, old.eventOffset);
    }
    // Runs when old records were seen at all, so those skipped as already present are removed as
    // well.
    if (any) list.RemoveRecordsByKey(oldType, 0);
}

// The reference point a dredging head's node number leads to, its kind
// forced to 12; null when the node or the point is missing.
sHdrEntry* HeadReferencePoint(const CHdrList& list, std::int32_t nodeNumber) {
    const std::uint8_t* node = list.FindNodeRecord(nodeNumber);
    if (!node) return nullptr;
    const std::int32_t ref = LoadLE<std::int32_t>(node);
    sHdrEntry* point = Orv::Project::HdrScan::FirstEntry(
        list, 197, [&](const sHdrEntry& e) { return Orv::Project::HdrScan::KeyIs(e, 0, ref); });
    if (point && Read<std::int32_t>(*point, 4) != 12) StoreLE<std::int32_t>(point->data.get() + 4, 12);
    return point;
}

void PutName(sHdrEntry& e, const std::string& name) {
    if (std::uint8_t* field = e.PayloadAt(28, 32)) {
        // The whole field is cleared first so that nothing of a longer old name remains. At most
        // 31 characters follow, which leaves a closing zero.
        std::memset(field, 0, 32);
        std::memcpy(field, name.data(), std::min<std::size_t>(name.size(), 31));
    }
}

}  // namespace

void CHdrList::UpgradeDgpsSourceRecords() {
    const float d33 = Default(33, 0);
    ConvertRecords(*this, 76, 200, 112, true, [&](const sHdrEntry& old, std::uint8_t* out) {
        Copy(old, 0, out, 0, 8);
        Text(old, 8, 12, out, 8, 8);
        Copy(old, 20, out, 20, 44);
        Text(old, 64, 18, out, 64, 17);
        Put<float>(out, 84, d33);
        Text(old, 82, 11, out, 88, 10);
        Text(old, 93, 11, out, 99, 10);
    });
}

void CHdrList::UpgradeOldGnssPositionRecords() {
    // One type 73 record with an event offset keeps all of them in the old type. In full mode
    // UpgradeToGnssRecords converts them later.
    if (AnyEventOffset(*this, 73)) return;
    ConvertPositions(*this, kPositionRows[0]);
}

void CHdrList::UpgradeGnssPositionRecords() {
    for (std::size_t k = 1; k < std::size(kPositionRows); ++k) ConvertPositions(*this, kPositionRows[k]);
}

std::uint8_t* CHdrList::MakeGnssRecordFromOld(const sHdrEntry& old) {
    std::vector<std::uint8_t> out(kGnssSize, 0);
    Put<std::int32_t>(out.data(), 0, -1);
    Copy(old, 0, out.data(), 8, 16);
    InitBlock(out.data(), 32, FirstWordOf(old), 0, 0, 0);
    Copy(old, 16, out.data(), 608, 12);
    // The defaults are asked for in unit type 0 here, while ConvertPositions asks for them in unit
    // type 25.
    for (std::size_t k = 0; k < 3; ++k) Put<float>(out.data(), 620 + 4 * k, Default(30 + static_cast<int>(k), 0));
    Text(old, 28, 44, out.data(), 632, 36);
    return AddRecord(kGnss, kGnssSize, out.data(), old.eventOffset);
}

// From the block onwards each field moves up by 16 bytes, for instance the offsets from 592 to
// 608, while the leading 16 bytes move up by 8. The deviations are the exception to plain copying,
// as they are turned into metres. The first word stays 0.
std::uint8_t* CHdrList::MakeGnssRecordFromPosition(const sHdrEntry& old) {
    std::vector<std::uint8_t> out(kGnssSize, 0);
    Copy(old, 0, out.data(), 8, 16);
    Copy(old, 16, out.data(), 32, sizeof(sHeightReference));
    Copy(old, 592, out.data(), 608, 12);
    for (std::size_t k = 0; k < 3; ++k)
        Put<float>(out.data(), 620 + 4 * k,
                   static_cast<float>(Orv::Platform::Units::UnitsToMeters(Read<float>(old, 604 + 4 * k))));
    Text(old, 616, 37, out.data(), 632, 36);
    return AddRecord(kGnss, kGnssSize, out.data(), old.eventOffset);
}

void CHdrList::UpgradeToGnssRecords() {
    // Both types are checked before either pass, because each pass removes its old records.
    const bool tied = AnyEventOffset(*this, 73) || AnyEventOffset(*this, kPosition);
    int converted = 0;
    for (const std::int32_t type : {73, kPosition}) {
        // Counted anew for each type, since the first pass both adds and removes entries.
        const std::size_t count = GetCount();
        int made = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const sHdrEntry& old = *GetAt(i);
            if (old.type != type) continue;
            if (type == 73) MakeGnssRecordFromOld(old);
            else MakeGnssRecordFromPosition(old);
            ++made;
        }
        if (made > 0) RemoveRecordsByKey(type, 0);
        converted += made;
    }
    // Two type 73 and three type 205 records give five to mark. If nothing was converted, the
    // count covers all type 258 records already in the list.
    if (!tied) MarkStateWords(*this, kGnss, 1, converted > 0 ? converted : CountRecords(kGnss));
}

void CHdrList::UpgradeGnssHeightObservations() {
    // One observation of kind 60 tied to an event stops the whole step, so no header ends up with
    // some of them changed and others not.
    for (const auto& e : entries_)
        if (e->type == 65 && Read<std::int32_t>(*e, 0) == 60 && e->eventOffset != -1) return;
    const std::size_t count = GetCount();
    for (std::size_t i = 0; i < count; ++i) {
        sHdrEntry& obs = *GetAt(i);
        if (obs.type != 65 || !obs.PayloadAt(0, 4) || Read<std::int32_t>(obs, 0) != 60) continue;
        // The node is named by the observation's +32 word here (see the
        // observation look-ups for the record's other readings).
        const std::int32_t nodeNumber = Read<std::int32_t>(obs, 32);
        // Without the node no type 78 record is added, but the observation still changes its kind
        // below.
        if (const std::uint8_t* node = FindNodeRecord(nodeNumber)) {
            std::uint8_t out[104] = {};
            std::memcpy(out + 4, node, 8);
            Put<std::int32_t>(out, 12, Read<std::int32_t>(obs, 44));
            const std::string_view name = Orv::Project::BoundedText(node + 8, 20);
            std::memcpy(out + 24, name.data(), std::min<std::size_t>(name.size(), 16));
            AddRecord(78, sizeof out, out, -1);
        }
        StoreLE<std::int32_t>(obs.data.get(), 97);
        const auto id = Read<std::int32_t>(obs, 4);
        // The first setup with the same id has to follow the observation's new kind.
        // LinkObservationSetups later matches the pair by that id.
        for (std::size_t j = 0; j < GetCount(); ++j) {
            sHdrEntry& setup = *GetAt(j);
            if (setup.type == 68 && setup.PayloadAt(0, 8) && Read<std::int32_t>(setup, 4) == id) {
                StoreLE<std::int32_t>(setup.data.get(), 97);
                break;
            }
        }
    }
}

void CHdrList::UpgradeSinglebeamRecords() {
    const bool tied =
        ConvertSensorTypes(*this, {34, 183, 190}, 219, 352, [this](std::int32_t type, const sHdrEntry& old, std::uint8_t* out) {
            // Type 190 already has a node number at +8, so its fields just move up by 4 to make
            // room for the new first word. The two older types store three offsets there, from
            // which the node number is looked up.
            if (type == 190) {
                Copy(old, 0, out, 4, 28);
                Text(old, 28, 32, out, 32, 31);
                Text(old, 60, 12, out, 64, 10);
                Copy(old, 72, out, 76, 32);
                Copy(old, 104, out, 108, 80);
                return;
            }
            Copy(old, 0, out, 4, 8);
            Put<std::int32_t>(out, 12, NodeNumber(*this, old));
            Copy(old, 20, out, 16, 16);
            Text(old, 40, 32, out, 32, 31);
            Copy(old, 36, out, 92, 4);
            if (type == 183) {
                Text(old, 72, 12, out, 64, 10);
                Copy(old, 88, out, 76, 16);
                Copy(old, 84, out, 96, 4);
                Copy(old, 104, out, 100, 4);
            }
        });
    if (!tied) MarkStateWords(*this, 219, 1);
}

void CHdrList::UpgradePrhSensorRecords() {
    auto common = [](const sHdrEntry& old, std::uint8_t* out) {
        Put<float>(out, 56, 20.0f);
        Copy(old, 32, out, 40, 16);
    };
    // The earlier keyed word, the later keyed text.
    auto auxiliary = [this](const sHdrEntry& old, std::uint8_t* out) {
        if (const sHdrEntry* word = AuxiliaryOf(*this, 154, old, false))
            Put<std::int32_t>(out, 12, Read<std::int32_t>(*word, 8));
        // The text is taken from the last matching type 41 record, the word above from the first
        // matching type 154 record.
        if (const sHdrEntry* text = AuxiliaryOf(*this, 41, old, true)) Text(*text, 8, 76, out, 105, 72);
    };
    bool tied = ConvertSensorTypes(*this, {40, 196}, 226, 312, [&](std::int32_t type, const sHdrEntry& old, std::uint8_t* out) {
        common(old, out);
        if (type == 40) {
            Copy(old, 0, out, 4, 8);
            Copy(old, 8, out, 16, 8);
            Copy(old, 20, out, 32, 8);
            Copy(old, 48, out, 64, 8);
            Text(old, 68, 28, out, 72, 21);
            Copy(old, 56, out, 196, 12);
        } else {
            Copy(old, 0, out, 4, 20);
            Copy(old, 24, out, 32, 8);
            Copy(old, 48, out, 64, 8);
            Text(old, 96, 24, out, 72, 21);
            Copy(old, 56, out, 180, 40);
        }
        // Has to come after the copies: for type 196 the block copied to +4 also covers +12, and a
        // matching auxiliary word is meant to replace what was put there.
        auxiliary(old, out);
    });
    // The auxiliary records of types 154 and 41 serve both old types, so they cannot go before
    // both passes are done.
    for (const std::int32_t type : {154, 41, 196, 40}) RemoveRecordsByKey(type, 0);
    // The conversion stands on the left of the "or" on purpose. With tied first, a true value
    // would skip the call and leave the type 218 records unconverted.
    tied = ConvertSensorTypes(*this, {218}, 226, 312, [&](std::int32_t, const sHdrEntry& old, std::uint8_t* out) {
        common(old, out);
        Copy(old, 0, out, 4, 20);
        Copy(old, 24, out, 32, 8);
        Copy(old, 56, out, 64, 8);
        Text(old, 152, 22, out, 72, 21);
        Text(old, 174, 74, out, 105, 72);
        Copy(old, 64, out, 180, 40);
    }) || tied;
    if (!tied) MarkStateWords(*this, 226, 1);
}

void CHdrList::UpgradeMultibeamRecords() {
    const bool tied = ConvertSensorTypes(*this, {144, 191}, 220, 360, [](std::int32_t type, const sHdrEntry& old, std::uint8_t* out) {
        Copy(old, 0, out, 4, 4);
        Copy(old, 4, out, 8, 2);
        Copy(old, 8, out, 28, 52);
        if (type == 144) {
            Copy(old, 60, out, 80, 4);
            // Type 144 has no field for this, so a fixed 180 is stored; type 191 fills the same
            // place from its own bytes.
            Put<float>(out, 92, 180.0f);
            Copy(old, 80, out, 100, 16);
        } else {
            Copy(old, 60, out, 80, 16);
            Copy(old, 76, out, 96, 24);
            Copy(old, 100, out, 120, 80);
        }
    });
    if (!tied) MarkStateWords(*this, 220, 2);
}

void CHdrList::UpgradeMultitransducerRecords() {
    const bool tied = ConvertSensorTypes(*this, {170, 192}, 221, 336, [](std::int32_t type, const sHdrEntry& old, std::uint8_t* out) {
        Copy(old, 0, out, 4, 12);
        Copy(old, 16, out, 32, 24);
        Copy(old, 40, out, 56, 28);
        // Both types share the fields up to old +68, and type 192 carries 92 bytes more, moved up
        // by 16 like those before them.
        if (type == 192) Copy(old, 68, out, 84, 92);
    });
    if (!tied) MarkStateWords(*this, 221, 2);
}

void CHdrList::UpgradeRawDataRecords() { MergeOutputs(*this, 157, 238); }
void CHdrList::UpgradeEventingRecords() { MergeOutputs(*this, 177, 254); }

// Each old record becomes two: a type 265 base record, which takes over the event offset, and a
// type 266 item without one, joined by the system number at +4 in both. Systems that already have
// a type 265 record get neither. Unlike in MergeOutputs, the first word is 1 even when there is an
// event offset.
void CHdrList::UpgradeSubBottomRecords() {
    std::set<std::int32_t> present;
    for (const auto& e : entries_)
        if (e->type == 265) present.insert(Read<std::int32_t>(*e, 4));
    const std::size_t count = GetCount();
    bool any = false;
    for (std::size_t i = 0; i < count; ++i) {
        const sHdrEntry& old = *GetAt(i);
        if (old.type != 257) continue;
        any = true;
        const auto system = Read<std::int32_t>(old, 4);
        if (present.count(system)) continue;
        std::uint8_t base[96] = {};
        Put<std::int32_t>(base, 0, 1);
        Put<std::int32_t>(base, 4, system);
        Copy(old, 8, base, 8, 4);
        Put<std::int32_t>(base, 12, 1);
        AddRecord(265, sizeof base, base, old.eventOffset);
        std::uint8_t item[24] = {};
        Copy(old, 12, item, 0, 4);
        Put<std::int32_t>(item, 4, system);
        AddRecord(266, sizeof item, item, -1);
    }
    if (any) RemoveRecordsByKey(257, 0);
}

// Moves the records of a dredging system from its number to the reference points of its heads. If
// system 3 has heads leading to points 11 and 12, its type 208 and 210 records get key 11 and
// those of type 208 the name "Upgraded System 3". Copies with key 12 are then added, the type 208
// ones named "Upgraded System 3(2)". Without a second point there are no copies, and without a
// first one nothing is moved.
void CHdrList::UpgradeDredgingSystems() {
    for (std::size_t d = 0; d < GetCount(); ++d) {
        sHdrEntry& dredging = *GetAt(d);
        if (dredging.type != 207 || !dredging.PayloadAt(0, 16) || Read<std::int32_t>(dredging, 4) != 0) continue;
        // Set before the look-ups, so a system whose node or point is missing also counts as
        // handled and is not tried again.
        StoreLE<std::int32_t>(dredging.data.get() + 4, 1);
        const auto system = Read<std::int32_t>(dredging, 0);
        if (!FindNodeRecord(Read<std::int32_t>(dredging, 8))) continue;
        const sHdrEntry* a = HeadReferencePoint(*this, Read<std::int32_t>(dredging, 8));
        const sHdrEntry* b = HeadReferencePoint(*this, Read<std::int32_t>(dredging, 12));
        char name[64];
        // The longest number, -2147483648, makes 27 characters, or 30 with the "(2)" added below,
        // so PutName does not cut the name.
        std::snprintf(name, sizeof name, "Upgraded System %d", system);
        if (!a) continue;
        const auto aId = Read<std::int32_t>(*a, 0);
        std::vector<std::size_t> remembered;
        for (std::size_t i = 0; i < GetCount(); ++i) {
            sHdrEntry& e = *GetAt(i);
            if ((e.type != 208 && e.type != 210) || !e.PayloadAt(4, 4) || Read<std::int32_t>(e, 4) != system) continue;
            StoreLE<std::int32_t>(e.data.get() + 4, aId);
            if (e.type == 208) PutName(e, name);
            // Only the index is kept, and copies are added after the scan. Added at once, a copy
            // whose new key equals the system number would be met by this loop and given the first
            // point's id. Appending leaves the stored indexes valid.
            if (b) remembered.push_back(i);
        }
        for (const std::size_t i : remembered) {
            std::unique_ptr<sHdrEntry> copy = GetAt(i)->Clone();
            copy->eventOffset = -1;
            StoreLE<std::int32_t>(copy->data.get() + 4, Read<std::int32_t>(*b, 0));
            if (copy->type == 208) PutName(*copy, std::string(name) + "(2)");
            AddEntry(std::move(copy));
        }
    }
}
