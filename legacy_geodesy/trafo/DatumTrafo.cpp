/*
 * Builds and owns the two sides of a datum transformation from a geodetic set-up. A set-up is
 * loaded or copied, SelectDatums turns the requested datums into indices, BuildSides creates
 * ellipsoids, projections and the shift, and LinkPoints hands these to the scratch points, in that
 * order. currentSetup is the working copy, which BuildSides may alter by reversing a shift, while
 * loadedSetup keeps the state that Reset goes back to. Existing sides have to go through Release
 * before Reset or a new build, because only Release deletes them.
 */
#include "legacy_geodesy/trafo/DatumTrafo.h"

#include "foundation/logging/KLog.h"
#include "legacy_geodesy/DatumShiftReversal.h"
#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy_base/datum/DatumMatch.h"
#include "legacy_geodesy/projections/LocalGrid.h"
#include "legacy_geodesy/projections/Projection.h"
#include "legacy_geodesy/projections/ProjectionFactory.h"
#include "legacy_geodesy/shifts/DatumShift.h"
#include "legacy_geodesy/shifts/DatumShiftFactory.h"
#include "legacy_geodesy/shifts/NadconShift.h"
#include "legacy_geodesy/shifts/PrimeMeridian.h"
#include "legacy_geodesy/shifts/ShiftList.h"
#include "legacy_geodesy/trafo/GeodeticSetupTexts.h"
#include "legacy_geodesy/trafo/LayerDefaults.h"

#include <cstring>
#include <string>

namespace {

constexpr int kUsedDatumEntries = 5;
constexpr std::int32_t kProjectionNone = 1000;

// The projection inside a local grid.
const CProjection* InnerOf(const CProjection* localGrid) {
    const auto* grid = dynamic_cast<const CLocalGrid*>(localGrid);
    // A projection that is not a local grid, or a null pointer, comes back as it is.
    return grid != nullptr ? grid->GetProjection() : localGrid;
}

}  // namespace

bool IsUsableDatumEntry(const GeodeticSetup* setup, int index) {
    if (setup == nullptr || index < 0 || index >= kUsedDatumEntries) return false;
    const DatumEntry& entry = setup->datums[index];
    // A zeroed entry fails here, and so does NaN, since its comparisons are false. An inverse
    // flattening of 0 is rejected as well.
    return entry.semiMajorAxis > 1.0 && entry.inverseFlattening > 0.0;
}

void ReverseShiftSlot(GeodeticSetup* setup, int slot) {
    if (setup == nullptr || slot < 0 || slot >= kSetupShiftSlots) return;
    ReverseDatumShift(setup->shifts[slot], setup->shiftOrigins[slot], setup->epochs[slot],
                      setup->epochExtensions[slot]);
}

void ScaleValues(double factor, int count, double* values) {
    if (values == nullptr) return;
    for (int i = 0; i < count; ++i) values[i] *= factor;
}

CDatumTrafo::CDatumTrafo() {
    // The other constructors delegate to this one, so the live count goes up once per object and
    // matches the single decrement in the destructor.
    AddLiveDatumTrafo();
    // Both set-ups are zeroed before Reset, which copies the loaded one over the current one.
    ZeroGeodeticSetup(currentSetup);
    ZeroGeodeticSetup(loadedSetup);
    Reset();
}

CDatumTrafo::CDatumTrafo(const GeodeticSetup* setup, int survey, int target) : CDatumTrafo() {
    SetSetupAndDatums(setup, survey, target);
    LinkPoints();
}

CDatumTrafo::CDatumTrafo(CHdrList* project, const CSysDefList* systems, int survey, int target, int messageMode)
    : CDatumTrafo() {
    LoadGeodeticSetupFor(&currentSetup, project, systems, messageMode, 1);
    // Copied before BuildSides, which may reverse a shift slot in currentSetup; loadedSetup keeps
    // the slot as it was loaded.
    CopyGeodeticSetup(loadedSetup, currentSetup);
    SelectDatums(survey, target);
    BuildSides(false);
    LinkPoints();
}

CDatumTrafo::~CDatumTrafo() {
    Release();
    RemoveLiveDatumTrafo();
    // Records of other objects keep pointers to the defaults: they go with
    // the last object only.
    ReleaseLayerDefaults(0);
}

CDatumTrafo& CDatumTrafo::operator=(const CDatumTrafo& other) {
    if (this == &other) return *this;
    Release();
    Reset();
    // Has to follow Reset, which has just put this object's own loaded set-up into currentSetup.
    // loadedSetup is left alone, so a later Reset returns to it and not to the copied one.
    CopyGeodeticSetup(currentSetup, other.currentSetup);
    surveyIndex = other.surveyIndex;
    targetIndex = other.targetIndex;
    const bool reverse = surveyIndex == -1 && targetIndex == -1;
    surveyIndex = 0;
    const int count = CountDatumEntries(&currentSetup);
    targetIndex = currentSetup.wgs84DatumIndex > 0 ? currentSetup.wgs84DatumIndex : (count >= 2 ? 1 : 0);
    BuildSides(reverse);
    LinkPoints();
    return *this;
}

bool CDatumTrafo::operator==(const CDatumTrafo& other) const {
    return SameGeodeticSetup(currentSetup, other.currentSetup) && surveyIndex == other.surveyIndex &&
           targetIndex == other.targetIndex;
}

void CDatumTrafo::Clear() {
    ZeroGeodeticSetup(currentSetup);
    ZeroGeodeticSetup(loadedSetup);
    Reset();
}

// Nulls the side pointers without deleting what they point to, so objects still held must be
// released first. It also discards changes made to currentSetup alone, such as the GNSS link flag.
void CDatumTrafo::Reset() {
    CopyGeodeticSetup(currentSetup, loadedSetup);
    targetEllipsoid = surveyEllipsoid = nullptr;
    shift = nullptr;
    targetProjection = surveyProjection = targetLocalGrid = surveyLocalGrid = nullptr;
    targetIndex = surveyIndex = 0;
    wgs84Index = grs80Index = -1;
    flags = 0;
    targetConvergence = surveyConvergence = 0.0;
    targetScale = targetScale2 = surveyScale = surveyScale2 = 1.0;
    referencePoint[0] = referencePoint[1] = referencePoint[2] = 0.0;
}

void CDatumTrafo::Release() {
    ZeroGeodeticSetup(currentSetup);
    delete targetEllipsoid;
    delete surveyEllipsoid;
    delete shift;
    // With a local grid the projection pointer is either the grid itself or, after
    // UseLocalGrid(false), the projection inside it. Deleting through the grid pointer therefore
    // frees the right object in both states, and only once.
    delete (targetLocalGrid != nullptr ? targetLocalGrid : targetProjection);
    delete (surveyLocalGrid != nullptr ? surveyLocalGrid : surveyProjection);
    // Nulled at once, so that a conversion after a release finds no sides
    // instead of the objects just deleted.
    targetEllipsoid = surveyEllipsoid = nullptr;
    shift = nullptr;
    targetProjection = surveyProjection = targetLocalGrid = surveyLocalGrid = nullptr;
    // The points were given these ellipsoids and projections too; linking again replaces those
    // pointers with null.
    LinkPoints();
}

void CDatumTrafo::ReleaseAndReset() {
    Release();
    Reset();
}

void CDatumTrafo::Load(CHdrList* project, const CSysDefList* systems, int survey, int target, int messageMode) {
    // LoadNoLink only resets the pointers, so existing sides are deleted here first.
    if (GetSideState() != 0) ReleaseAndReset();
    LoadNoLink(project, systems, survey, target, messageMode);
    LinkPoints();
}

// Leaves the scratch points on their former links; LinkPoints must follow before they are used.
void CDatumTrafo::LoadNoLink(CHdrList* project, const CSysDefList* systems, int survey, int target,
                             int messageMode) {
    ZeroGeodeticSetup(currentSetup);
    ZeroGeodeticSetup(loadedSetup);
    Reset();
    LoadGeodeticSetupFor(&currentSetup, project, systems, messageMode, 1);
    CopyGeodeticSetup(loadedSetup, currentSetup);
    SelectDatums(survey, target);
    BuildSides(false);
}

void CDatumTrafo::SetSetup(const GeodeticSetup* setup, int survey, int target) {
    // The release overwrites currentSetup with loadedSetup, so setup must not point at this
    // object's own currentSetup. With a null setup the sides are then built again from the loaded
    // one.
    if (GetSideState() != 0) ReleaseAndReset();
    SetSetupAndDatums(setup, survey, target);
    LinkPoints();
}

void CDatumTrafo::SetSetup(const GeodeticSetup* setup) {
    // Both indices are read before the call, because the release inside it sets them to 0. Survey
    // 0 and target 1 become survey 1 and target 0, for which BuildSides reverses slot 0.
    const int survey = targetIndex;
    const int target = surveyIndex;
    SetSetup(setup, survey, target);
}

void CDatumTrafo::Rebuild() {
    // Tested before ReleaseAndReset clears the indices. If sides exist, that call also restores
    // loadedSetup, so edits to currentSetup take part in a rebuild only when there were no sides.
    const bool reverse = surveyIndex == -1 && targetIndex == -1;
    if (GetSideState() != 0) ReleaseAndReset();
    surveyIndex = 0;
    const int count = CountDatumEntries(&currentSetup);
    targetIndex = currentSetup.wgs84DatumIndex > 0 ? currentSetup.wgs84DatumIndex : (count >= 2 ? 1 : 0);
    BuildSides(reverse);
    LinkPoints();
}

void CDatumTrafo::SetSetupAndDatums(const GeodeticSetup* setup, int survey, int target) {
    if (setup != nullptr) {
        CopyGeodeticSetup(currentSetup, *setup);
        CopyGeodeticSetup(loadedSetup, *setup);
    }
    // Compares with the indices held so far, so it must come before SelectDatums replaces them.
    const bool reverse = survey == targetIndex && target == surveyIndex;
    SelectDatums(survey, target);
    BuildSides(reverse);
}

// An index within the datum count is taken as it is, -2 means the set-up's WGS 84 entry, or 0
// without one, and other values take a default. The survey default is 0; the target default is a
// WGS 84 index above 0, else 1 if there are two entries, else 0. With three entries and selectors
// -1, -1 this gives 0 and 2 if WGS 84 is at 2, but 0 and 1 if there is none.
void CDatumTrafo::SelectDatums(int survey, int target) {
    const int count = CountDatumEntries(&currentSetup);
    const int wgs84 = currentSetup.wgs84DatumIndex;
    if (survey >= 0 && survey < count) surveyIndex = survey;
    else if (survey == -2) surveyIndex = wgs84 < 0 ? 0 : wgs84;
    else surveyIndex = 0;
    if (target >= 0 && target < count) targetIndex = target;
    else if (target == -2) targetIndex = wgs84 < 0 ? 0 : wgs84;
    else targetIndex = wgs84 > 0 ? wgs84 : (count >= 2 ? 1 : 0);
}

void CDatumTrafo::BuildSides(bool reverse) {
    if (surveyIndex > 4 || !IsUsableDatumEntry(&currentSetup, surveyIndex)) surveyIndex = 0;
    // An ellipsoid of an empty or broken entry (a failed load) would make
    // every conversion divide by its zero axes: no sides then.
    if (!IsUsableDatumEntry(&currentSetup, surveyIndex)) {
        // Equal indices and a null survey ellipsoid are the "no sides" state: GetSideState returns
        // 0 and LinkPoints passes on null pointers.
        targetIndex = surveyIndex;
        return;
    }
    surveyEllipsoid = MakeEllipsoid(currentSetup, surveyIndex);
    surveyProjection = MakeProjection(currentSetup, surveyEllipsoid);
    // The grid is remembered separately because UseSurveyLocalGrid may later point
    // surveyProjection at the inner projection.
    if (surveyProjection != nullptr && surveyProjection->IsLocalGrid()) surveyLocalGrid = surveyProjection;

    if (targetIndex > 4 || !IsUsableDatumEntry(&currentSetup, targetIndex)) targetIndex = surveyIndex;
    // With one datum the target pointers stay null and no shift is made; LinkPoints lets the
    // target points share the survey objects.
    if (targetIndex == surveyIndex) return;

    targetEllipsoid = MakeEllipsoid(currentSetup, targetIndex);
    targetProjection = MakeProjection(currentSetup, targetEllipsoid);
    if (targetProjection != nullptr && targetProjection->IsLocalGrid()) targetLocalGrid = targetProjection;

    // Slot k holds the shift from datum k+2 to datum 1: a pair of which
    // neither side is datum 1 has no slot of its own.
    int slot = targetIndex - 1;
    // Target index 0 is datum 1 itself, so the slot is that of the survey datum, read backwards.
    // Survey 2 and target 0 give slot 1, reversed; survey 0 and target 2 give slot 1 as stored.
    if (slot < 0) {
        slot = surveyIndex - 1;
        reverse = true;
    } else if (surveyIndex != 0) {
        // Both sides remain built, so GetSideState still returns 2, but shift stays null.
        KLog::LogEx(1, KLog::Warning, "%s",
                    ("No datum transformation between datum " + std::to_string(targetIndex + 1) + " and datum " +
                     std::to_string(surveyIndex + 1) + ": neither is the survey datum.")
                        .c_str());
        return;
    }
    // This changes the slot inside currentSetup, so a second build on the same copy would reverse
    // it again unless loadedSetup is restored first.
    if (reverse) ReverseShiftSlot(&currentSetup, slot);
    shift = MakeShift(currentSetup, slot, targetEllipsoid, surveyEllipsoid);
}

void CDatumTrafo::LinkPoints() {
    surveyCartesian.SetEllipsoid(surveyEllipsoid);
    surveyGeographic.SetEllipsoid(surveyEllipsoid);
    surveyProjected.SetEllipsoid(surveyEllipsoid);
    surveyProjected.SetProjection(surveyProjection);
    // targetEllipsoid and targetProjection are null when both indices agree, so the target points
    // are given the survey side's objects.
    const bool oneSide = targetIndex == surveyIndex;
    const CEllipsoid* ellipsoid = oneSide ? surveyEllipsoid : targetEllipsoid;
    const CProjection* projection = oneSide ? surveyProjection : targetProjection;
    targetCartesian.SetEllipsoid(ellipsoid);
    targetGeographic.SetEllipsoid(ellipsoid);
    targetProjected.SetEllipsoid(ellipsoid);
    targetProjected.SetProjection(projection);
}

void CDatumTrafo::SetCurrentSetup(const GeodeticSetup* setup) {
    if (setup != nullptr) CopyGeodeticSetup(currentSetup, *setup);
}

bool CDatumTrafo::EqualsCurrentSetup(const GeodeticSetup* setup) const {
    return setup != nullptr && SameGeodeticSetup(currentSetup, *setup);
}

CEllipsoid* CDatumTrafo::MakeEllipsoid(const GeodeticSetup& setup, int index) {
    if (index < 0 || index >= kSetupDatumEntries) return nullptr;
    const DatumEntry& entry = setup.datums[index];
    auto* ellipsoid = new CEllipsoid(entry);
    // Besides creating the ellipsoid, this records which index matched, for ResolveDatum to use.
    // The GRS 80 test runs only if both earlier ones fail, so one entry is never recorded as both.
    // The target side is built last, and its match replaces one made by the survey side.
    if (MatchGrs80ItrfDatum(&entry, 1) == kDatumMatchFull || MatchWgs84Datum(&entry, 2) == kDatumMatchFull)
        wgs84Index = index;
    else if (MatchGrs80Datum(&entry, 3) == kDatumMatchFull)
        grs80Index = index;
    if (entry.modelKind == 3) LoadNadconGrid(entry.modelCode, entry, ellipsoid);
    else if (entry.modelKind == kMeridianShiftType) AttachPrimeMeridian(entry.modelCode, *ellipsoid);
    return ellipsoid;
}

CProjection* CDatumTrafo::MakeProjection(const GeodeticSetup& setup, const CEllipsoid* ellipsoid) {
    // Each build sets or clears bit 0 from the projection type, which overrides an earlier
    // SetGeographicMode.
    if (setup.projectionType == kProjectionNone) flags |= 1u;
    else flags &= ~1u;
    return CreateProjectionFromSetup(setup, ellipsoid).release();
}

CDatumShift* CDatumTrafo::MakeShift(const GeodeticSetup& setup, int slot, CEllipsoid* target, CEllipsoid* survey) {
    if (slot < 0 || slot >= kSetupShiftSlots) return nullptr;
    std::int32_t code = 0;
    std::int32_t type = 0;
    // memcpy reads the two 4-byte fields without demanding alignment of the record.
    std::memcpy(&code, setup.shifts[slot] + DatumShiftRecord::kShiftCode, 4);
    std::memcpy(&type, setup.shifts[slot] + DatumShiftRecord::kShiftType, 4);
    // The datum entries come from the member indices, not from parameters, so both must be final
    // and belong to the ellipsoids passed in.
    return MakeDatumShiftAtEpoch(code, type, setup.shifts[slot], setup.shiftOrigins[slot], setup.epochs[slot],
                                 setup.epochExtensions[slot], setup.datums[targetIndex], setup.datums[surveyIndex],
                                 target, survey, &setup)
        .release();
}

// The result is always one of the two side indices; an index that lies on neither side falls back
// to the survey side. With survey 0 and target 1, selector 3 gives 0. Selector -1 reaches the WGS
// 84 entry only while bit 0 of gnssFlags is set.
int CDatumTrafo::ResolveDatum(int selector) const {
    auto side = [this](int index, int otherwise) {
        if (index >= 0 && index == targetIndex) return targetIndex;
        if (index >= 0 && index == surveyIndex) return surveyIndex;
        return otherwise;
    };
    const int wgs84 = currentSetup.wgs84DatumIndex;
    if (selector >= 0) return side(selector, surveyIndex);
    if (selector == -1) return (wgs84 >= 0 && (currentSetup.gnssFlags & 1) != 0) ? side(wgs84, surveyIndex) : surveyIndex;
    if (selector == -2 || selector == -3) {
        const int found = selector == -2 ? wgs84Index : grs80Index;
        // The entry matched while building is tried first. If there is none, -2 and -3 alike fall
        // back to the set-up's WGS 84 index. The check for index >= 0 keeps an unset -1 from
        // matching a side.
        const int matched = side(found, -1);
        if (matched >= 0) return matched;
        if (wgs84 < 0) return surveyIndex;
        return side(wgs84, surveyIndex);
    }
    return surveyIndex;
}

int CDatumTrafo::GetSideState() const {
    // The survey ellipsoid is the first object a build creates, so its absence marks an object
    // without sides.
    if (surveyEllipsoid == nullptr) return 0;
    return targetIndex == surveyIndex ? 1 : 2;
}

void CDatumTrafo::UseLocalGrid(bool on) {
    UseSurveyLocalGrid(on);
    UseTargetLocalGrid(on);
}

void CDatumTrafo::UseSurveyLocalGrid(bool on) {
    if (surveyLocalGrid == nullptr) return;
    surveyProjection = on ? surveyLocalGrid : InnerOf(surveyLocalGrid);
    // The point holds its own projection pointer, so it has to be switched along with the member.
    surveyProjected.SetProjection(surveyProjection);
}

void CDatumTrafo::UseTargetLocalGrid(bool on) {
    if (targetLocalGrid == nullptr) return;
    targetProjection = on ? targetLocalGrid : InnerOf(targetLocalGrid);
    targetProjected.SetProjection(targetProjection);
}

void CDatumTrafo::SetGeographicMode(bool on) {
    if (on) flags |= 1u;
    else flags &= ~1u;
}

void CDatumTrafo::SetGnssLink(bool on) {
    // Only currentSetup changes, so Reset returns the flag to its loaded value.
    if (on) currentSetup.gnssFlags |= 1;
    else currentSetup.gnssFlags &= ~1;
}
