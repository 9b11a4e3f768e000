// Header data derived from other records: the Summary record, the counters
// of the Object and Gun Array records, the Corrections records, and the
// object definitions built from the object-like records.

#include "foundation/records/ObjDef.h"
#include "legacy_geodesy_base/geoid/GeoidModelCodes.h"
#include "platform/units/UnitLibrary.h"
#include "project/common/FixedText.h"
#include "project/definitions/ObjDefList.h"
#include "project/header/HdrList.h"
#include "project/header/HdrScan.h"
#include "project/header/RecordDictionary.h"

#include <cstring>
#include <initializer_list>

using namespace Orv::Project::HdrScan;
using Orv::Project::LoadLE;
using Orv::Project::StoreLE;

namespace {

constexpr std::int32_t kSummary = 24;
constexpr std::int32_t kEllipsoid = 13;
constexpr std::int32_t kGunArrayDepth = 57;
constexpr std::int32_t kObservation = 65;
constexpr std::int32_t kOldGnssPosition = 73;
constexpr std::int32_t kCorrections = 140;
constexpr std::int32_t kCorrections141 = 141;
constexpr std::int32_t kSurveyUnit = 153;
constexpr std::int32_t kObject = 166;
constexpr std::int32_t kStreamer = 167;
constexpr std::int32_t kGunArray = 168;
constexpr std::int32_t kTowedBuoy = 169;
constexpr std::int32_t kLineName = 176;
constexpr std::int32_t kReferencePoint = 197;
constexpr std::int32_t kVariableNode = 201;
constexpr std::int32_t kUsblSystem = 202;
constexpr std::int32_t kFixedNode = 204;
constexpr std::int32_t kGnssPosition = 205;
constexpr std::int32_t kSinglebeam = 219;
constexpr std::int32_t kMultibeam = 220;
constexpr std::int32_t kMultitransducer = 221;
constexpr std::int32_t kPrhSensor = 226;
constexpr std::int32_t kChartDatum = 228;
constexpr std::int32_t kPipeBundle = 229;
constexpr std::int32_t kMetaData = 233;
constexpr std::int32_t kGnss = 258;
constexpr std::int32_t kObjectBase = 267;

constexpr std::int32_t kObsTypeGnssPosition = 20;
constexpr std::int32_t kObsTypeFixedNodeCorrection = 1;

constexpr std::size_t kNameField = 36;       // object names at +4
constexpr std::size_t kLineNameField = 84;
constexpr std::size_t kMetaDataFlag = 1045;
constexpr std::size_t kChartDatumSecondBlock = 592;

std::size_t SizeOf(std::int32_t type) { return static_cast<std::size_t>(GetRecordSize(type)); }

// Fields of the copies, which CHdrSubList makes at least their type's size.
std::int32_t Get(const std::vector<std::uint8_t>& e, std::size_t offset) {
    return LoadLE<std::int32_t>(e.data() + offset);
}
void Set(std::vector<std::uint8_t>& e, std::size_t offset, std::int32_t v) {
    StoreLE<std::int32_t>(e.data() + offset, v);
}
void Increment(std::vector<std::uint8_t>& e, std::size_t offset) { Set(e, offset, Get(e, offset) + 1); }

// Every whole record of the list, in order.
template <typename Visit>
void ForEachWhole(const CHdrList& list, Visit&& visit) {
    for (std::size_t i = 0; i < list.GetCount(); ++i) {
        const sHdrEntry& e = *list.GetAt(i);
        if (Whole(e)) visit(e);
    }
}

// The first Variable Node of the number decides which object a node is of.
bool NodeIsOf(const CHdrList& list, std::int32_t number, std::int32_t object) {
    // The search stops at the first node with this number, so a later duplicate does not count
    // even if it belongs to the object.
    const sHdrEntry* node = FirstEntry(list, kVariableNode, [&](const sHdrEntry& e) { return KeyIs(e, 4, number); });
    return node && KeyIs(*node, 28, object);
}

// A GNSS position record or a GNSS position observation on a node of the object.
bool IsPositionOf(const CHdrList& list, const sHdrEntry& e, std::int32_t object) {
    switch (e.type) {
        case kOldGnssPosition: case kGnssPosition: return KeyIs(e, 12, object);
        case kGnss: return KeyIs(e, 20, object);
        case kObservation: {
            // IntAt is dereferenced unchecked, so the entry must be whole; the recounts ensure
            // this by going through ForEachWhole. The same holds for the node word of a Multibeam
            // record.
            const std::int32_t node = *IntAt(e, 28);
            return KeyIs(e, 0, kObsTypeGnssPosition) && node >= 1 && NodeIsOf(list, node, object);
        }
        default: return false;
    }
}

// The counter of an Object record that a record adds to, or 0.
std::size_t ObjectCounterOf(const CHdrList& list, const sHdrEntry& e, std::int32_t object) {
    // The result is the byte offset of a counter, within the 44 to 72 that Recount clears. 0 can
    // stand for none because no counter lies there. A record adds to one counter at most, and the
    // three echo sounder types share the one at 56.
    switch (e.type) {
        case kStreamer: return KeyIs(e, 44, object) ? 44 : 0;
        case kGunArray: return KeyIs(e, 44, object) ? 48 : 0;
        case kTowedBuoy: return KeyIs(e, 44, object) ? 52 : 0;
        case kSinglebeam: return KeyIs(e, 4, object) ? 56 : 0;
        case kMultibeam: {
            const std::int32_t node = *IntAt(e, 32);
            // A Multibeam record names a node, not an object, so its object is found through the
            // Variable Node record.
            return node > 0 && NodeIsOf(list, node, object) ? 56 : 0;
        }
        case kMultitransducer: return KeyIs(e, 8, object) ? 56 : 0;
        case kPrhSensor: return KeyIs(e, 4, object) ? 60 : 0;
        case kUsblSystem: return KeyIs(e, 0, object) ? 64 : 0;
        case kVariableNode: return KeyIs(e, 28, object) ? 72 : 0;
        default: return IsPositionOf(list, e, object) ? 68 : 0;
    }
}

std::size_t GunArrayCounterOf(const CHdrList& list, const sHdrEntry& e, std::int32_t gunArray) {
    // Same scheme as for objects, with offsets 48 to 60. A type without a case of its own can
    // still count as a position.
    switch (e.type) {
        case kTowedBuoy: return KeyIs(e, 44, gunArray) ? 48 : 0;
        case kVariableNode: return KeyIs(e, 28, gunArray) ? 56 : 0;
        case kGunArrayDepth: return KeyIs(e, 4, gunArray) ? 60 : 0;
        default: return IsPositionOf(list, e, gunArray) ? 52 : 0;
    }
}

// Clears the counters [first, last] of every copy and counts them anew.
template <typename CounterOf>
void Recount(CHdrList& list, std::int32_t type, std::size_t first, std::size_t last, CounterOf&& counterOf) {
    // The counting changes copies while the list itself is only read, and the list is updated once
    // at the end. Each copy costs a full pass over the list, plus a node search for records tied
    // to an object through a node.
    CHdrSubList copies(type, list, SizeOf(type));
    for (std::size_t i = 0; i < copies.GetCount(); ++i) {
        std::vector<std::uint8_t>& r = copies.GetAt(i);
        // Both ends are included: 44 to 72 clears eight words, 48 to 60 clears four. Counts from
        // an earlier run would otherwise be added to.
        for (std::size_t offset = first; offset <= last; offset += 4) Set(r, offset, 0);
        // The word at 40 is the id that the other records refer to.
        const std::int32_t id = Get(r, 40);
        ForEachWhole(list, [&](const sHdrEntry& e) {
            if (const std::size_t counter = counterOf(list, e, id)) Increment(r, counter);
        });
    }
    list.ReplaceRecords(copies, type, GetRecordSize(type));
}

}  // namespace

// Rewrites the words at 0 to 12 and at 20 of the first Summary record and keeps its other fields.
// If there is none, a zeroed record is made, and only then is the word at 16 set to 1.
void CHdrList::RefreshSummaryRecord() {
    CHdrSubList summaries(kSummary, *this, SizeOf(kSummary));
    if (summaries.GetCount() == 0) {
        std::vector<std::uint8_t> fresh(SizeOf(kSummary), 0);
        Set(fresh, 16, 1);
        summaries.AddTail(std::move(fresh));
    }
    // Taken after the possible AddTail, so that there is a first copy to refer to.
    std::vector<std::uint8_t>& s = summaries.GetAt(0);

    namespace Units = Orv::Platform::Units;
    std::int32_t unitCode = 0;
    if (const sHdrEntry* unit = FirstOfType(*this, kSurveyUnit)) {
        const double factor = LoadLE<double>(unit->PayloadAt(40, 8));
        // The factors are compared exactly, so one that differs from metre or foot in its last
        // digit gets code 25. With no survey unit record the code stays 0.
        if (factor == Units::GetConvToMeters(Units::kMetre)) unitCode = 0;
        else if (factor == Units::GetConvToMeters(Units::kFoot)) unitCode = 1;
        else unitCode = 25;
    }
    Set(s, 20, unitCode);

    // The node count starts with all Fixed Nodes, and the pass below adds Variable Nodes on
    // objects 10 to 99. Two Fixed Nodes and Variable Nodes on objects 9, 10, 99 and 100 give 4.
    std::int32_t lowIds = 0, highIds = 0, nodes = CountRecords(kFixedNode);
    ForEachWhole(*this, [&](const sHdrEntry& e) {
        // Ids up to 9 count as low, zero and negative ones included. The conditional picks the
        // variable that is then incremented.
        if (e.type == kObject || e.type == kObjectBase) ++(*IntAt(e, 40) > 9 ? highIds : lowIds);
        else if (e.type == kVariableNode && *IntAt(e, 28) >= 10 && *IntAt(e, 28) <= 99) ++nodes;
    });
    Set(s, 0, lowIds);
    Set(s, 4, highIds);
    Set(s, 8, nodes);
    Set(s, 12, CountRecords(kEllipsoid));
    ReplaceRecords(summaries, kSummary, GetRecordSize(kSummary));
}

void CHdrList::RecountObjectStatistics() {
    // Both object record types keep their counters at the same offsets. The order of the two runs
    // does not matter, as neither type adds to a counter.
    for (std::int32_t type : {kObject, kObjectBase}) Recount(*this, type, 44, 72, ObjectCounterOf);
}

void CHdrList::RecountGunArrayStatistics() { Recount(*this, kGunArray, 48, 60, GunArrayCounterOf); }

// Follows a chain for each Corrections record: its key leads to an observation of type 1, whose
// node and setup words lead to a Fixed Node record and a type-141 record, and their values are
// copied back.
void CHdrList::RefreshCorrectionsRecords() {
    const bool hasFixedNodes = CountRecords(kFixedNode) > 0;
    const bool has141 = CountRecords(kCorrections141) > 0;
    CHdrSubList corrections(kCorrections, *this, SizeOf(kCorrections));
    for (std::size_t i = 0; i < corrections.GetCount(); ++i) {
        std::vector<std::uint8_t>& c = corrections.GetAt(i);
        // Cleared before the search, so a record whose chain breaks at some step ends with zeros
        // and not with values from an earlier run.
        Set(c, 16, 0);
        Set(c, 32, 0);
        Set(c, 36, 0);
        if (!hasFixedNodes && !has141) continue;
        const std::int32_t key = Get(c, 0);
        const sHdrEntry* obs = FirstEntry(*this, kObservation, [&](const sHdrEntry& e) {
            return KeyIs(e, 44, key) && KeyIs(e, 0, kObsTypeFixedNodeCorrection);
        });
        if (!obs) continue;
        const std::int32_t node = *IntAt(*obs, 28);
        const std::int32_t setup = *IntAt(*obs, 32);
        if (hasFixedNodes) {
            const sHdrEntry* n = FirstEntry(*this, kFixedNode, [&](const sHdrEntry& e) { return KeyIs(e, 0, node); });
            if (n) Set(c, 16, *IntAt(*n, 672));
        }
        if (has141) {
            // A record with the right setup but a first word of 0 or less is passed over, and the
            // search goes on to the next one.
            if (const sHdrEntry* r = FirstEntry(*this, kCorrections141, [&](const sHdrEntry& e) {
                    return KeyIs(e, 4, setup) && *IntAt(e, 0) > 0;
                })) {
                Set(c, 32, *IntAt(*r, 8));
                Set(c, 36, *IntAt(*r, 12));
            }
        }
    }
    ReplaceRecords(corrections, kCorrections, GetRecordSize(kCorrections));
}

void CHdrList::BuildObjectDefinitions(CObjDefList& list) const {
    list.RemoveAll();
    // The outer loop runs over the types, so the definitions come grouped in this order, and in
    // list order only within a type.
    for (std::int32_t type : {kObject, kObjectBase, kStreamer, kGunArray, kTowedBuoy, kPipeBundle}) {
        ForEachWhole(*this, [&](const sHdrEntry& e) {
            if (e.type != type) return;
            sObjDef d;
            std::memset(&d, 0, sizeof d);
            // A Pipe Bundle record has its id in the first word, the other types at 40; the name
            // is at 4 in all of them.
            d.id = *IntAt(e, type == kPipeBundle ? 0 : 40);
            Orv::Project::SetFieldText(d.name, e.TextAt(4).substr(0, kNameField));
            // Has to follow the setting of the id, by which the reference point is looked up.
            CompleteObjectDefinition(&d);
            list.AddTail(d);
        });
    }
}

void CHdrList::CompleteObjectDefinition(sObjDef* definition) const {
    if (!definition) return;
    // The id is read again further down, so this relies on Init leaving it as the caller set it.
    sObjDef::Init(*definition);
    sHeightReference chartDatum;
    // The height reference comes from the block at 592 of the first Chart Datum record. If it
    // cannot be copied, ref4 keeps what Init left there.
    if (CopyHeightReference(FirstOfType(*this, kChartDatum), kChartDatumSecondBlock, &chartDatum))
        definition->ref4 = CombineModelCodes(chartDatum.geoidModelCode, chartDatum.levelModelCode);
    if (const sHdrEntry* point =
            FirstEntry(*this, kReferencePoint, [&](const sHdrEntry& e) { return KeyIs(e, 0, definition->id); })) {
        // Reached only when a Reference Point record has the id of the definition; otherwise these
        // four fields keep their values from Init.
        definition->vesselState = 0;
        definition->vesselValue = *FloatAt(*point, 12);
        definition->value2 = 0.0;
        definition->kind = *IntAt(*point, 4);
    }
}

std::string CHdrList::GetLineName() const {
    const sHdrEntry* e = FirstOfType(*this, kLineName);
    // The cut at 84 bytes keeps a name that fills its field from running into the word behind it,
    // which GetLineNameWord reads.
    return e ? std::string(e->TextAt(0).substr(0, kLineNameField)) : std::string();
}

std::int32_t CHdrList::GetLineNameWord() const {
    const sHdrEntry* e = FirstOfType(*this, kLineName);
    // -1 stands for no line name record, so a stored -1 looks the same to the caller.
    return e ? *IntAt(*e, 84) : -1;
}

// Gives the stored byte as it is, which need not be 1 when set. A missing record and one that does
// not reach the flag both read as 0.
std::uint8_t CHdrList::IsMetaDataFlagSet() const {
    const sHdrEntry* e = FirstOfType(*this, kMetaData);
    const std::uint8_t* flag = e ? e->PayloadAt(kMetaDataFlag, 1) : nullptr;
    return flag ? *flag : 0;
}

// Returns the start of the record, not the address of the flag, and null when nothing was set. The
// memory still belongs to the list entry, so the caller must not free it.
std::uint8_t* CHdrList::SetMetaDataFlag() {
    sHdrEntry* e = FirstOfType(*this, kMetaData);
    std::uint8_t* flag = e ? e->PayloadAt(kMetaDataFlag, 1) : nullptr;
    if (!flag) return nullptr;
    *flag = 1;
    return e->data.get();
}
