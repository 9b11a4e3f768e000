/*
 * Classifies definition records by looking their integer type codes up in fixed bit sets, and
 * answers with 1 or 0. A predicate on a record goes through a small helper that tests for null
 * before it asks the set, while the forms that take a bare type ask the set directly. Heading,
 * positioning and node-motion answers also depend on the record's toNodeId and pairKey, so one
 * type code can fall into different classes. The pipe bundle test follows the record's ids into
 * the node, object and system lists. Nothing here changes a record or keeps state between calls.
 */
#include "project/definitions/DefinitionPredicates.h"

#include "foundation/records/ObjDef.h"
#include "project/definitions/NodeDef.h"
#include "project/definitions/ObjDefList.h"
#include "project/definitions/ObsDef.h"
#include "project/definitions/SysDef.h"
#include "project/definitions/SysDefList.h"

using Orv::Project::CodeSet;

namespace {

// ---- observation types ----
constexpr CodeSet kNavObs{{1, 13}, 49, {51, 52}, 56, 59, 61, 70, 77, {81, 88}, {91, 95}, 97, {99, 109}};
constexpr CodeSet kPosObs{{30, 32}, 68, 69};
// The inner braces make a range: {{46, 48}} holds 46, 47 and 48, while single braces, as in
// kHeaveOrRovDepthObs{48, 51}, hold just the two codes named. Dropping a pair of braces still
// compiles but changes the set.
constexpr CodeSet kVruObs{{46, 48}};
constexpr CodeSet kAngleObs{{8, 13}, 57};
constexpr CodeSet kRotationObs{49, {92, 94}};
constexpr CodeSet kTrueOrMagneticBearingObs{{10, 12}};
constexpr CodeSet kGridBearingOrCourseObs{13, 57};
// The union of kAngleObs and kRotationObs, written out by hand; a code added to either of them has
// to be added here as well.
constexpr CodeSet kAngularObs{{8, 13}, 49, 57, {92, 94}};
constexpr CodeSet kGpsObs{{20, 23}};
constexpr CodeSet kDiffCorrectionObs{33};
constexpr CodeSet kUsblObs{{43, 45}};
constexpr CodeSet kOffsetObs{{37, 39}};
constexpr CodeSet kRotationXyzObs{{92, 94}};
constexpr CodeSet kHeaveObs{48};
constexpr CodeSet kHeaveOrRovDepthObs{48, 51};
constexpr CodeSet kPitchOrRotationXyObs{46, 92, 93};
constexpr CodeSet kRangeOrLaybackObs{1, 97};
constexpr CodeSet kHeightAidingSquatOrFroudeObs{40, 71, 72};
constexpr CodeSet kUsblDzVerticalAngleOrOldLaybackObs{45, 49, 60};
constexpr CodeSet kPseudoRangeOrHeightObs{20, 32, 40};
constexpr CodeSet kGenericObs{61};
constexpr CodeSet kTargetObs{78, 79};
constexpr CodeSet kSurveySensorObs{50, 54, 73, 76, 80, 113};
constexpr CodeSet kSidescanObs{62, 74};
// Overlaps kSurveySensorObs without containing it: 76 and 80 are missing here, and 62 and 74 are
// added.
constexpr CodeSet kSonarObs{50, 54, 62, 73, 74, 113};
constexpr CodeSet kPpsObs{110, 111};
constexpr CodeSet kAdcpObs{113};
constexpr CodeSet kFlsObs{114};
constexpr CodeSet kTideObs{59};
constexpr CodeSet kTideOrDraftObs{59, 88};
constexpr CodeSet kBearingObs{{10, 13}};
// Adds 57 to the codes of kBearingObs. Codes 10 to 13 are shared, and the second node decides
// whether such a record is a bearing or a heading.
constexpr CodeSet kHeadingObs{{10, 13}, 57};
constexpr CodeSet kYawObs{94};
constexpr CodeSet kAttitudeObs{{46, 48}, 51, {92, 94}};
// Code 8 is in this set but not in kHeadingObs, so a record can be a node heading without being a
// heading.
constexpr CodeSet kNodeHeadingObs{8, 11, 13};
constexpr CodeSet kNodeSpeedObs{56, 67};
constexpr CodeSet kNodeVerticalSpeedObs{77};
constexpr CodeSet kPositioningObs{1, 20, {30, 33}, {37, 40}, {43, 45}, 60, 68, 69, 97};
// These codes count as positioning only when the second node is set; those of kPositioningObs
// count regardless of it. The two sets share no code.
constexpr CodeSet kPositioningBetweenNodesObs{8, {10, 13}, 49};
constexpr CodeSet kOldAndNewSidescanObs{62, 74};
constexpr CodeSet kDerivedAttitudeObs{{10, 13}, {46, 48}, 51, 57, 88, {91, 94}};
// Shares no code with kVerticalDownObs, so the order of the two tests in GetObsVerticalSign does
// not matter. A code put in both would come out as 1.
constexpr CodeSet kVerticalUpObs{32, 40, {46, 48}, 52, 59};
constexpr CodeSet kVerticalDownObs{50, 51, 73};

// ---- system types ----
constexpr CodeSet kOffsetOrComputedSys{0, 16, 41, 46};
constexpr CodeSet kGenericSensorSys{5, 10, {22, 24}, 30, 31, {36, 42}, 46};
constexpr CodeSet kPositioningSys{2, {10, 12}, 24};
constexpr CodeSet kNavigationOrUnderwaterSys{{10, 12}, 31};
constexpr CodeSet kUsblOrLaybackSys{2, 24};
constexpr CodeSet kNodePositionSys{{10, 12}, 24, 31, 38};
constexpr CodeSet kAttitudeSensorSys{3, 5, 40};
constexpr CodeSet kBundleSensorSys{{37, 39}};
constexpr CodeSet kSonarSys{1, 20, {25, 27}};
constexpr CodeSet kSurveySensorSys{1, 20, 26, 29, 35, 45};
constexpr CodeSet kSinglebeamSys{1};
constexpr CodeSet kMultibeamSys{20};
constexpr CodeSet kSidescanSys{25, 27};
constexpr CodeSet kMagnetometerSys{35};
constexpr CodeSet kDredgingSys{29};
constexpr CodeSet kAdcpSys{45};
constexpr CodeSet kFlsSys{47};
constexpr CodeSet kTimeSyncOrPpsSys{18, 43};
constexpr CodeSet kOutputSys{15};
constexpr CodeSet kComputedAttitudeSys{41};
constexpr CodeSet kComputedHeightSys{46};

// ---- node types ----
constexpr CodeSet kFixedPositionNode{1, 2, 5};
constexpr CodeSet kAdjustableNode{3, 4};
// A range, so it takes in 3 as well as 2 and 4. Code 2 is also in kFixedPositionNode: a node can
// be fixed and part of the network at once.
constexpr CodeSet kNetworkNode{{2, 4}};

// ---- object types ----
constexpr CodeSet kVesselObj{0, 10};
constexpr CodeSet kVesselOrTowedObj{0, 3, 10};
constexpr CodeSet kSubmergedOrFixedObj{1, 2, 11, 13, 14, 20, 21};
constexpr CodeSet kPipeBundleObj{13};
constexpr CodeSet kLineObj{1, 13};
constexpr CodeSet kMobileObj{{0, 3}, {10, 15}};
// Differs from kMobileObj only in leaving out code 15.
constexpr CodeSet kMobileExceptLinkToolObj{{0, 3}, {10, 14}};
// Not the complement of kLineObj: 21, 101 and 102 are in neither set, so an object that is not a
// line need not be a point.
constexpr CodeSet kPointObj{0, 2, 3, {10, 12}, 14, 15, 20};
constexpr CodeSet kEarthOrSpaceObj{101, 102};

constexpr std::int32_t kObsTypeRovDepthSlot = 51;

std::int32_t Bit(bool value) { return value ? 1 : 0; }

// The null test comes first and the && stops there, which lets callers read further fields of the
// record after this has returned true.
bool ObsIn(const sObsDef* d, const CodeSet& set) { return d && set.Contains(d->type); }
// Reads the record without a null test, so callers must have passed ObsIn first. An id of 0 or
// below means that there is no second node.
bool SecondNodeSet(const sObsDef* d) { return d->toNodeId > 0; }
bool Heading(const sObsDef* d) { return ObsIn(d, kHeadingObs) && !SecondNodeSet(d); }
// Needs a pairKey above 0, whereas the derived predicates need one below 0, so no record is both.
// A pairKey of 0 satisfies neither side.
bool NodeMotion(const sObsDef* d, const CodeSet& set) {
    return ObsIn(d, set) && !SecondNodeSet(d) && d->pairKey > 0;
}
// Type 20 passes with or without a second node; type 8 passes with toNodeId 7 but fails with
// toNodeId 0.
bool Positioning(const sObsDef* d) {
    return ObsIn(d, kPositioningObs) || (ObsIn(d, kPositioningBetweenNodesObs) && SecondNodeSet(d));
}
// Only the heading half looks at the second node. Type 10 with toNodeId 5 fails both halves, while
// type 46 passes whatever its toNodeId is.
bool AttitudeOrHeading(const sObsDef* d) { return Heading(d) || ObsIn(d, kAttitudeObs); }

bool SysIn(const sSysDef* s, const CodeSet& set) { return s && set.Contains(s->systemType); }
bool NodeIn(const sNodeDef* n, const CodeSet& set) { return n && set.Contains(n->type); }
bool ObjIn(const sObjDef* o, const CodeSet& set) { return o && set.Contains(o->kind); }

// Any result above 0 from the slot search counts as found. A null object has no slot.
bool RovDepthSlot(const sObjDef* o) { return o && FindSlotCodeByTypeMember(*o, kObsTypeRovDepthSlot) > 0; }

}  // namespace

// ---- observation definitions ----

std::int32_t IsNavObsType(const sObsDef* d) { return Bit(ObsIn(d, kNavObs)); }
std::int32_t IsPosObsType(const sObsDef* d) { return Bit(ObsIn(d, kPosObs)); }
std::int32_t IsVruObsType(const sObsDef* d) { return Bit(ObsIn(d, kVruObs)); }
std::int32_t IsAngleObsType(const sObsDef* d) { return Bit(ObsIn(d, kAngleObs)); }
std::int32_t IsRotationObsType(const sObsDef* d) { return Bit(ObsIn(d, kRotationObs)); }
std::int32_t IsTrueOrMagneticBearingObs(const sObsDef* d) { return Bit(ObsIn(d, kTrueOrMagneticBearingObs)); }
std::int32_t IsGridBearingOrCourseObs(const sObsDef* d) { return Bit(ObsIn(d, kGridBearingOrCourseObs)); }
std::int32_t IsAngularObsType(const sObsDef* d) { return Bit(ObsIn(d, kAngularObs)); }
std::int32_t IsGpsObsType(const sObsDef* d) { return Bit(ObsIn(d, kGpsObs)); }
std::int32_t IsDiffCorrectionObs(const sObsDef* d) { return Bit(ObsIn(d, kDiffCorrectionObs)); }
std::int32_t IsUsblObsType(const sObsDef* d) { return Bit(ObsIn(d, kUsblObs)); }
std::int32_t IsOffsetObsType(const sObsDef* d) { return Bit(ObsIn(d, kOffsetObs)); }
std::int32_t IsRotationXyzObs(const sObsDef* d) { return Bit(ObsIn(d, kRotationXyzObs)); }
std::int32_t IsHeaveObs(const sObsDef* d) { return Bit(ObsIn(d, kHeaveObs)); }
std::int32_t IsHeaveOrRovDepthObs(const sObsDef* d) { return Bit(ObsIn(d, kHeaveOrRovDepthObs)); }
std::int32_t IsPitchOrRotationXyObs(const sObsDef* d) { return Bit(ObsIn(d, kPitchOrRotationXyObs)); }
std::int32_t IsRangeOrLaybackObs(const sObsDef* d) { return Bit(ObsIn(d, kRangeOrLaybackObs)); }
std::int32_t IsHeightAidingSquatOrFroudeObs(const sObsDef* d) {
    return Bit(ObsIn(d, kHeightAidingSquatOrFroudeObs));
}
std::int32_t IsUsblDzVerticalAngleOrOldLaybackObs(const sObsDef* d) {
    return Bit(ObsIn(d, kUsblDzVerticalAngleOrOldLaybackObs));
}
std::int32_t IsPseudoRangeOrHeightObs(const sObsDef* d) { return Bit(ObsIn(d, kPseudoRangeOrHeightObs)); }
std::int32_t IsGenericObs(const sObsDef* d) { return Bit(ObsIn(d, kGenericObs)); }
std::int32_t IsTargetObsType(const sObsDef* d) { return Bit(ObsIn(d, kTargetObs)); }
std::int32_t IsSurveySensorObs(const sObsDef* d) { return Bit(ObsIn(d, kSurveySensorObs)); }
std::int32_t IsSidescanObs(const sObsDef* d) { return Bit(ObsIn(d, kSidescanObs)); }
std::int32_t IsSonarObs(const sObsDef* d) { return Bit(ObsIn(d, kSonarObs)); }
std::int32_t IsPpsObsType(const sObsDef* d) { return Bit(ObsIn(d, kPpsObs)); }
std::int32_t IsAdcpObs(const sObsDef* d) { return Bit(ObsIn(d, kAdcpObs)); }
std::int32_t IsFlsObs(const sObsDef* d) { return Bit(ObsIn(d, kFlsObs)); }
std::int32_t IsTideObs(const sObsDef* d) { return Bit(ObsIn(d, kTideObs)); }
std::int32_t IsTideOrDraftObs(const sObsDef* d) { return Bit(ObsIn(d, kTideOrDraftObs)); }

// Type 57 gives 0 here even with a second node, because it is missing from kBearingObs.
std::int32_t IsBearingToTargetObs(const sObsDef* d) { return Bit(ObsIn(d, kBearingObs) && SecondNodeSet(d)); }
std::int32_t IsHeadingObs(const sObsDef* d) { return Bit(Heading(d)); }
// Type 94 counts whether or not a second node is set; the heading types count only without one.
std::int32_t IsHeadingOrYawObs(const sObsDef* d) { return Bit(Heading(d) || ObsIn(d, kYawObs)); }
std::int32_t IsAttitudeOrHeadingObs(const sObsDef* d) { return Bit(AttitudeOrHeading(d)); }
std::int32_t IsNodeHeadingObs(const sObsDef* d) { return Bit(NodeMotion(d, kNodeHeadingObs)); }
std::int32_t IsNodeSpeedObs(const sObsDef* d) { return Bit(NodeMotion(d, kNodeSpeedObs)); }
std::int32_t IsNodeVerticalSpeedObs(const sObsDef* d) { return Bit(NodeMotion(d, kNodeVerticalSpeedObs)); }
std::int32_t IsNodeMotionObs(const sObsDef* d) {
    return Bit(NodeMotion(d, kNodeHeadingObs) || NodeMotion(d, kNodeSpeedObs) || NodeMotion(d, kNodeVerticalSpeedObs));
}
std::int32_t IsPositioningObs(const sObsDef* d) { return Bit(Positioning(d)); }
// Types 10 to 13 pass in either state: with a second node as positioning, without one as a
// heading. Type 57 has only the heading route, so a second node makes it fail.
std::int32_t IsPositionAttitudeOrSensorObs(const sObsDef* d) {
    return Bit(Positioning(d) || AttitudeOrHeading(d) || ObsIn(d, kSurveySensorObs) || ObsIn(d, kOldAndNewSidescanObs));
}
std::int32_t IsDerivedObs(const sObsDef* d) { return Bit(d && d->pairKey < 0); }
// The second node is not consulted, so a bearing between two nodes, such as type 10 with toNodeId
// 5 and pairKey -3, counts here although it is no heading.
std::int32_t IsDerivedAttitudeObs(const sObsDef* d) { return Bit(ObsIn(d, kDerivedAttitudeObs) && d->pairKey < 0); }

// Only the first code of a group gives the size: 43 gives 3, but 44 and 45 give 0. Adding up the
// results over a complete group therefore counts its members once.
std::int32_t GetObsGroupSize(const sObsDef* d) {
    if (!d) return 0;
    switch (d->type) {
        case 30: case 68: return 2;
        case 37: case 43: case 46: return 3;
        default: return 0;
    }
}

std::int32_t GetObsVerticalSign(const sObsDef* d) {
    // A null record fails this test and the next one and so ends at 0, like a type that has no
    // sign.
    if (ObsIn(d, kVerticalUpObs)) return 1;
    if (ObsIn(d, kVerticalDownObs)) return -1;
    return 0;
}

std::int32_t IsPipeBundleObs(const sObsDef* d, const CNodeDefList* nodes, const CObjDefList* objects,
                             const CSysDefList* systems) {
    if (!d) return 0;
    if (objects) {
        // The owner is found through the definition's node; the system is looked at only if this
        // route does not already give the answer.
        const sObjDef* owner = objects->ObjectOfNode(d->nodeId, nodes);
        if (owner && owner->kind == kObjKindPipeBundle) return 1;
    }
    // Also reached when the node has no owner or the owner is another kind of object. SysIn turns
    // a system id that is not found into 0.
    return Bit(systems && SysIn(systems->FindById(d->systemId), kBundleSensorSys));
}

// ---- system definitions ----

std::int32_t IsOffsetOrComputedSystem(const sSysDef* s) { return Bit(SysIn(s, kOffsetOrComputedSys)); }
std::int32_t IsGenericSensorSystem(const sSysDef* s) { return Bit(SysIn(s, kGenericSensorSys)); }
std::int32_t IsPositioningSystem(const sSysDef* s) { return Bit(SysIn(s, kPositioningSys)); }
std::int32_t IsNavigationOrUnderwaterSystem(const sSysDef* s) { return Bit(SysIn(s, kNavigationOrUnderwaterSys)); }
std::int32_t IsUsblOrLaybackSystem(const sSysDef* s) { return Bit(SysIn(s, kUsblOrLaybackSys)); }
std::int32_t IsNodePositionSystem(const sSysDef* s) { return Bit(SysIn(s, kNodePositionSys)); }
std::int32_t IsAttitudeSensorSystem(const sSysDef* s) { return Bit(SysIn(s, kAttitudeSensorSys)); }
std::int32_t IsBundleSensorSystem(const sSysDef* s) { return Bit(SysIn(s, kBundleSensorSys)); }
std::int32_t IsSonarSystem(const sSysDef* s) { return Bit(SysIn(s, kSonarSys)); }
std::int32_t IsSurveySensorSystem(const sSysDef* s) { return Bit(SysIn(s, kSurveySensorSys)); }
std::int32_t IsSinglebeamSystem(const sSysDef* s) { return Bit(SysIn(s, kSinglebeamSys)); }
std::int32_t IsMultibeamSystem(const sSysDef* s) { return Bit(SysIn(s, kMultibeamSys)); }
std::int32_t IsSidescanSystem(const sSysDef* s) { return Bit(SysIn(s, kSidescanSys)); }
std::int32_t IsMagnetometerSystem(const sSysDef* s) { return Bit(SysIn(s, kMagnetometerSys)); }
std::int32_t IsDredgingSystem(const sSysDef* s) { return Bit(SysIn(s, kDredgingSys)); }
std::int32_t IsAdcpSystem(const sSysDef* s) { return Bit(SysIn(s, kAdcpSys)); }
std::int32_t IsFlsSystem(const sSysDef* s) { return Bit(SysIn(s, kFlsSys)); }
std::int32_t IsTimeSyncOrPpsSystem(const sSysDef* s) { return Bit(SysIn(s, kTimeSyncOrPpsSys)); }
std::int32_t IsOutputSystem(const sSysDef* s) { return Bit(SysIn(s, kOutputSys)); }
std::int32_t IsComputedAttitudeSystem(const sSysDef* s) { return Bit(SysIn(s, kComputedAttitudeSys)); }
std::int32_t IsComputedHeightSystem(const sSysDef* s) { return Bit(SysIn(s, kComputedHeightSys)); }

// ---- node definitions ----

std::int32_t IsFixedPositionNode(const sNodeDef* n) { return Bit(NodeIn(n, kFixedPositionNode)); }
std::int32_t IsAdjustableNode(const sNodeDef* n) { return Bit(NodeIn(n, kAdjustableNode)); }
std::int32_t IsNetworkNode(const sNodeDef* n) { return Bit(NodeIn(n, kNetworkNode)); }
// The comparison is exact: -0.0 counts as zero, but 1e-9 does not.
std::int32_t HasZeroNodeOffset(const sNodeDef* n) { return Bit(n && n->x == 0.0 && n->y == 0.0 && n->z == 0.0); }
// The null test stays outside the negation, so null gives 0 here and in HasZeroNodeOffset. Neither
// function can stand in for the negated other when the pointer may be null.
std::int32_t HasNodeOffset(const sNodeDef* n) { return Bit(n && !(n->x == 0.0 && n->y == 0.0 && n->z == 0.0)); }
// A pointer that is not null must lead to three readable floats.
std::int32_t HasZeroFloatOffset(const float* xyz) {
    return Bit(xyz && xyz[0] == 0.0f && xyz[1] == 0.0f && xyz[2] == 0.0f);
}
std::int32_t HasFloatOffset(const float* xyz) {
    return Bit(xyz && !(xyz[0] == 0.0f && xyz[1] == 0.0f && xyz[2] == 0.0f));
}

// ---- objects ----

std::int32_t IsVesselObjectType(std::int32_t type) { return Bit(kVesselObj.Contains(type)); }
// A null object counts as a vessel, so this cannot go through ObjIn, which would answer 0 for
// null.
std::int32_t IsVesselObjectType(const sObjDef* o) { return Bit(!o || kVesselObj.Contains(o->kind)); }

std::int32_t IsVesselOrTowedObject(std::int32_t type) { return Bit(kVesselOrTowedObj.Contains(type)); }
// The slot test has to come before the kind: an object of kind 3 with an ROV-depth slot gives 0,
// although the form that takes type 3 gives 1.
std::int32_t IsVesselOrTowedObject(const sObjDef* o) {
    if (!o) return 1;
    if (RovDepthSlot(o)) return 0;
    return Bit(kVesselOrTowedObj.Contains(o->kind));
}

std::int32_t IsSubmergedOrFixedObject(std::int32_t type) { return Bit(kSubmergedOrFixedObj.Contains(type)); }
// Mirrors the definition form of IsVesselOrTowedObject: null and the slot give the opposite
// answers, so an object of kind 0 with an ROV-depth slot is submerged and not a vessel or towed
// object.
std::int32_t IsSubmergedOrFixedObject(const sObjDef* o) {
    if (!o) return 0;
    if (RovDepthSlot(o)) return 1;
    return Bit(kSubmergedOrFixedObj.Contains(o->kind));
}

std::int32_t IsPipeBundleObject(std::int32_t type) { return Bit(kPipeBundleObj.Contains(type)); }
std::int32_t IsPipeBundleObject(const sObjDef* o) { return Bit(ObjIn(o, kPipeBundleObj)); }
std::int32_t IsLineObject(std::int32_t type) { return Bit(kLineObj.Contains(type)); }
std::int32_t IsLineObject(const sObjDef* o) { return Bit(ObjIn(o, kLineObj)); }
std::int32_t IsNotLineObject(std::int32_t type) { return Bit(!kLineObj.Contains(type)); }
// Negating ObjIn turns its 0 for null into 1, so a missing object counts as not being a line.
std::int32_t IsNotLineObject(const sObjDef* o) { return Bit(!ObjIn(o, kLineObj)); }
std::int32_t IsMobileObject(std::int32_t type) { return Bit(kMobileObj.Contains(type)); }
std::int32_t IsMobileObject(const sObjDef* o) { return Bit(ObjIn(o, kMobileObj)); }
std::int32_t IsMobileObjectExceptLinkTool(std::int32_t type) { return Bit(kMobileExceptLinkToolObj.Contains(type)); }
std::int32_t IsMobileObjectExceptLinkTool(const sObjDef* o) { return Bit(ObjIn(o, kMobileExceptLinkToolObj)); }
std::int32_t IsPointObjectType(std::int32_t type) { return Bit(kPointObj.Contains(type)); }
std::int32_t IsPointObjectType(const sObjDef* o) { return Bit(ObjIn(o, kPointObj)); }
std::int32_t IsEarthOrSpaceObject(std::int32_t type) { return Bit(kEarthOrSpaceObj.Contains(type)); }
std::int32_t IsEarthOrSpaceObject(const sObjDef* o) { return Bit(ObjIn(o, kEarthOrSpaceObj)); }
// A kind that no set lists, such as 55, still counts as real. Null gives 0 here and in
// IsEarthOrSpaceObject, so the two are opposites only for objects that exist.
std::int32_t IsRealObject(const sObjDef* o) { return Bit(o && !kEarthOrSpaceObj.Contains(o->kind)); }
std::int32_t IsObjectSubtypeSet(const sObjDef* o) { return Bit(o && o->kind2 > 0); }
