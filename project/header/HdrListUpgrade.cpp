// The header upgrade sequence and the repair steps it runs after the
// conversions; each repair can also be called by itself.
#include "foundation/records/DefinitionRecords.h"
#include "legacy_geodesy_base/geoid/GeoidModelCodes.h"
#include "platform/units/UnitLibrary.h"
#include "project/header/HdrList.h"
#include "project/header/HdrUpgradeFields.h"

#include <cstring>
#include <vector>

using namespace Orv::Project::HdrUpgrade;
using Orv::Project::LoadLE;
using Orv::Project::StoreLE;

namespace {

// Brings the header's records forward to newer layouts: UpgradeRecords runs the conversion steps
// in a fixed order and ends with repairs that change records in place. The steps work on the
// shared entries_ list, finding records by type number and fields by byte offset. Some steps read
// what an earlier one wrote, so the order of the calls counts. An event offset of -1 marks a
// record tied to no logged event, and several steps act only on that condition.
template <typename T>
void PutAt(sHdrEntry& e, std::size_t offset, T value) {
    if (std::uint8_t* p = e.PayloadAt(offset, sizeof(T))) StoreLE<T>(p, value);
}

// The height reference blocks are read and written in the geoid library's
// own layout; the header's view of the block has the same bytes.
void NormaliseBlock(sHdrEntry& e, std::size_t at) {
    std::uint8_t* p = e.PayloadAt(at, sizeof(VerticalReference));
    if (!p) return;
    VerticalReference block;
    std::memcpy(&block, p, sizeof block);
    NormalizeGeoidModelRecord(block, false);
    std::memcpy(p, &block, sizeof block);
}

}  // namespace

void CHdrList::AddEntry(std::unique_ptr<sHdrEntry> entry) { Append(std::move(entry)); }

// The record is found by the address of its payload, so payload has to be the pointer the entry
// itself holds; any other pointer changes nothing. The record never grows: longer input is cut to
// its size, and shorter input leaves the remaining bytes as they were.
void CHdrList::SetRecordPayload(std::int32_t type, std::uint8_t* payload, const void* bytes, std::size_t length) {
    for (auto& e : entries_) {
        if (e->type != type || e->data.get() != payload) continue;
        if (length > static_cast<std::size_t>(e->size)) length = static_cast<std::size_t>(e->size);
        std::memcpy(payload, bytes, length);
        RefreshCaches(*e);
        return;
    }
}

void CHdrList::ClearEventOffsets() {
    for (auto& e : entries_) e->eventOffset = -1;
}

void CHdrList::UpgradeTimeSyncRecord() {
    const sHdrEntry* first = FindEntry(125, 1);
    if (!first || first->eventOffset != -1) return;
    const std::int32_t zero = 0;
    AddRecord(215, 4, &zero, -1);
    RemoveRecordsByKey(125, 0);
}

// The first word doubles as a done mark. It becomes 1 in the same pass that turns +16 round (0 to
// 1, other values to 0), so a second run does not turn +16 back.
void CHdrList::FixPpsTimetagRecords() {
    for (auto& e : entries_) {
        if (e->type != 249 || Read<std::int32_t>(*e, 0) != 0) continue;
        PutAt<std::int32_t>(*e, 0, 1);
        PutAt<std::int32_t>(*e, 16, Read<std::int32_t>(*e, 16) == 0 ? 1 : 0);
    }
}

void CHdrList::LinkObservationSetups() {
    for (const auto& obs : entries_) {
        if (obs->type != 65 || !obs->PayloadAt(0, 8)) continue;
        const auto kind = Read<std::int32_t>(*obs, 0);
        const auto id = Read<std::int32_t>(*obs, 4);
        for (auto& setup : entries_) {
            if (setup->type != 68 || !setup->PayloadAt(4, 4) || Read<std::int32_t>(*setup, 4) != id) continue;
            PutAt<std::int32_t>(*setup, 0, kind);
            if (Read<std::int32_t>(*setup, 24) == -1) PutAt<std::int32_t>(*setup, 24, 25);
            if (std::uint8_t* flag = setup->PayloadAt(62, 1)) {
                // With kind 51 a stored 255 passes both tests and ends as 1; with other kinds it
                // ends as 0.
                if (*flag == 255) *flag = 0;
                if (kind == 51 && *flag == 0) *flag = 1;
            }
            break;
        }
    }
}

void CHdrList::CheckEllipsoidUnits() {
    (void)Orv::Platform::Units::GetConvToMeters();
    for (auto& e : entries_) {
        std::uint8_t* p = e->type == 13 ? e->PayloadAt(0, sizeof(sDatumEllipsoid)) : nullptr;
        if (!p) continue;
        sDatumEllipsoid record;
        std::memcpy(&record, p, sizeof record);
        RepairSpheroidUnitFactor(&record);
        std::memcpy(p, &record, sizeof record);
    }
}

// The offsets have to agree with those at which the conversion steps place their blocks: 32 in
// types 204 and 258, 16 in 205, and 16 and 592 in 228.
void CHdrList::NormaliseHeightReferences() {
    for (auto& e : entries_) {
        switch (e->type) {
        case 204:
        case 258: NormaliseBlock(*e, 32); break;
        case 205: NormaliseBlock(*e, 16); break;
        case 228:
            NormaliseBlock(*e, 16);
            NormaliseBlock(*e, 592);
            break;
        default: break;
        }
    }
}

void CHdrList::FixObservationSetup129() {
    CHdrSubList words(129, *this, 8);
    std::vector<std::vector<std::uint8_t>> reordered;
    std::vector<std::uint8_t> moved;
    for (std::size_t i = 0; i < words.GetCount(); ++i) {
        std::vector<std::uint8_t>& w = words.GetAt(i);
        // An empty moved means no 33 has been met yet, so just the first such record is rewritten
        // to 1 and put last. Later ones keep their 33 and their place.
        if (moved.empty() && LoadLE<std::int32_t>(w.data() + 4) == 33) {
            StoreLE<std::int32_t>(w.data() + 4, 1);
            moved = w;
        } else {
            reordered.push_back(w);
        }
    }
    if (moved.empty()) return;
    CHdrSubList out;
    for (auto& w : reordered) out.AddTail(std::move(w));
    out.AddTail(std::move(moved));
    ReplaceRecords(out, 129, 8);
}

void CHdrList::UpgradeRecords(int upgradeMode, bool hasEventBlock) {
    // Without an events block nothing ties the old records to logged data,
    // so they may take their newest forms.
    const bool fullMode = !hasEventBlock || upgradeMode == 2;
    ApplySurveyUnit();
    UpgradeLineNameRecords();
    UpgradeObjectRecords();
    // Has to follow UpgradeObjectRecords, because it consumes the type 166 records made there.
    if (fullMode) UpgradeObjectShapes();
    UpgradeTowedObjectRecords();
    UpgradeDatumShiftRecords();
    UpgradeChartDatumRecords();
    UpgradeTimeSyncRecord();
    UpgradeReferencePointRecords();
    UpgradeSquatModelRecords();
    UpgradeSoundVelocityRecords();
    UpgradeFixedNodeRecords();
    UpgradeVariableNodeRecords();
    UpgradeDgpsSourceRecords();
    UpgradeUsblSystemRecords();
    if (fullMode) UpgradeUsblRecords();
    UpgradeOldGnssPositionRecords();
    UpgradeGnssPositionRecords();
    // Comes after both position steps, so it picks up their type 205 records as well as type 73
    // records left alone because of an event offset.
    if (fullMode) UpgradeToGnssRecords();
    UpgradeSinglebeamRecords();
    UpgradePrhSensorRecords();
    UpgradeMultibeamRecords();
    UpgradeMultitransducerRecords();
    UpgradeRawDataRecords();
    UpgradeEventingRecords();
    UpgradeSubBottomRecords();
    FixPpsTimetagRecords();
    UpgradeDredgingSystems();
    UpgradeGnssHeightObservations();
    LinkObservationSetups();
    CheckEllipsoidUnits();
    SetDatumShiftDefaults();
    AddDatumCompanions();
    ConvertLambertRecord();
    NormaliseHeightReferences();
    FixObservationSetup129();
}
