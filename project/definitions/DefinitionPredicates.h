#pragma once
// The small predicates with which the rest of the system classifies
// definitions by their type codes: observations (by `type`, and where noted
// by the second node and the pairing key), systems (by `systemType`), nodes
// (by `type`) and objects (by `kind`). Each answers 1 or 0.
//
// The type sets are written once as lists of inclusive ranges (CodeSet);
// codes below 0 or past the listed ranges are in no set. A null definition
// gives 0, except where an object predicate says otherwise: no predicate
// reads through a null pointer.

#include <cstdint>
#include <initializer_list>
#include <stdexcept>

struct sObsDef;
struct sSysDef;
struct sNodeDef;
struct sObjDef;
class CNodeDefList;
class CObjDefList;
class CSysDefList;

namespace Orv::Project {

// One code or an inclusive range of codes.
struct CodeRange {
    constexpr CodeRange(std::int32_t code) : first(code), last(code) {}
    constexpr CodeRange(std::int32_t from, std::int32_t to) : first(from), last(to) {}
    std::int32_t first;
    std::int32_t last;
};

// A set of type codes 0..127 built from ranges at compile time; a range
// outside 0..127 or reversed does not compile in a constant expression.
class CodeSet {
public:
    static constexpr std::int32_t kLimit = 128;

    constexpr CodeSet() = default;
    constexpr CodeSet(std::initializer_list<CodeRange> ranges) {
        for (const CodeRange& r : ranges) {
            if (r.first < 0 || r.last >= kLimit || r.first > r.last) throw std::out_of_range("code range");
            for (std::int32_t c = r.first; c <= r.last; ++c) bits_[c >> 6] |= std::uint64_t{1} << (c & 63);
        }
    }
    constexpr bool Contains(std::int32_t code) const {
        return code >= 0 && code < kLimit && ((bits_[code >> 6] >> (code & 63)) & 1u) != 0;
    }
    constexpr CodeSet operator|(const CodeSet& other) const {
        CodeSet u;
        u.bits_[0] = bits_[0] | other.bits_[0];
        u.bits_[1] = bits_[1] | other.bits_[1];
        return u;
    }
    constexpr bool operator==(const CodeSet&) const = default;

private:
    std::uint64_t bits_[2] = {0, 0};
};

}  // namespace Orv::Project

// ---- observation definitions (by type; "second node" is toNodeId > 0) ----
std::int32_t IsNavObsType(const sObsDef* d);           // 1-13, 49, 51, 52, 56, 59, 61, 70, 77, 81-88, 91-95, 97, 99-109
std::int32_t IsPosObsType(const sObsDef* d);           // 30-32, 68, 69
std::int32_t IsVruObsType(const sObsDef* d);           // 46-48
std::int32_t IsAngleObsType(const sObsDef* d);         // 8-13, 57
std::int32_t IsRotationObsType(const sObsDef* d);      // 49, 92-94
std::int32_t IsTrueOrMagneticBearingObs(const sObsDef* d);  // 10-12
std::int32_t IsGridBearingOrCourseObs(const sObsDef* d);    // 13, 57
std::int32_t IsAngularObsType(const sObsDef* d);       // 8-13, 49, 57, 92-94
std::int32_t IsGpsObsType(const sObsDef* d);           // 20-23
std::int32_t IsDiffCorrectionObs(const sObsDef* d);    // 33
std::int32_t IsUsblObsType(const sObsDef* d);          // 43-45
std::int32_t IsOffsetObsType(const sObsDef* d);        // 37-39
std::int32_t IsRotationXyzObs(const sObsDef* d);       // 92-94
std::int32_t IsHeaveObs(const sObsDef* d);             // 48
std::int32_t IsHeaveOrRovDepthObs(const sObsDef* d);   // 48, 51
std::int32_t IsPitchOrRotationXyObs(const sObsDef* d); // 46, 92, 93
std::int32_t IsRangeOrLaybackObs(const sObsDef* d);    // 1, 97
std::int32_t IsHeightAidingSquatOrFroudeObs(const sObsDef* d);       // 40, 71, 72
std::int32_t IsUsblDzVerticalAngleOrOldLaybackObs(const sObsDef* d); // 45, 49, 60
std::int32_t IsPseudoRangeOrHeightObs(const sObsDef* d);             // 20, 32, 40
std::int32_t IsGenericObs(const sObsDef* d);           // 61
std::int32_t IsTargetObsType(const sObsDef* d);        // 78, 79
std::int32_t IsSurveySensorObs(const sObsDef* d);      // 50, 54, 73, 76, 80, 113
std::int32_t IsSidescanObs(const sObsDef* d);          // 62, 74
std::int32_t IsSonarObs(const sObsDef* d);             // 50, 54, 62, 73, 74, 113
std::int32_t IsPpsObsType(const sObsDef* d);           // 110, 111
std::int32_t IsAdcpObs(const sObsDef* d);              // 113
std::int32_t IsFlsObs(const sObsDef* d);               // 114
std::int32_t IsTideObs(const sObsDef* d);              // 59
std::int32_t IsTideOrDraftObs(const sObsDef* d);       // 59, 88
std::int32_t IsBearingToTargetObs(const sObsDef* d);   // 10-13 with the second node
std::int32_t IsHeadingObs(const sObsDef* d);           // 10-13, 57 without the second node
std::int32_t IsHeadingOrYawObs(const sObsDef* d);      // a heading, or 94
std::int32_t IsAttitudeOrHeadingObs(const sObsDef* d); // a heading, or 46-48, 51, 92-94
// Without the second node and with a pairKey above 0: 8, 11, 13 / 56, 67 / 77.
std::int32_t IsNodeHeadingObs(const sObsDef* d);
std::int32_t IsNodeSpeedObs(const sObsDef* d);
std::int32_t IsNodeVerticalSpeedObs(const sObsDef* d);
std::int32_t IsNodeMotionObs(const sObsDef* d);        // any of the three
// 1, 20, 30-33, 37-40, 43-45, 60, 68, 69, 97; 8, 10-13, 49 with the second node.
std::int32_t IsPositioningObs(const sObsDef* d);
// Positioning, attitude or heading, survey sensor, or 62, 74.
std::int32_t IsPositionAttitudeOrSensorObs(const sObsDef* d);
std::int32_t IsDerivedObs(const sObsDef* d);           // pairKey below 0, any type
std::int32_t IsDerivedAttitudeObs(const sObsDef* d);   // 10-13, 46-48, 51, 57, 88, 91-94 with pairKey below 0

// 2 for 30 and 68, 3 for 37, 43 and 46 (first members of their groups), else 0.
std::int32_t GetObsGroupSize(const sObsDef* d);
// 1 for 32, 40, 46-48, 52, 59; -1 for 50, 51, 73; else (and for null) 0.
std::int32_t GetObsVerticalSign(const sObsDef* d);
// The object that owns the definition's node is a pipe bundle (13), or else
// its system is a bundle sensor (37-39). A missing list skips its test.
std::int32_t IsPipeBundleObs(const sObsDef* d, const CNodeDefList* nodes, const CObjDefList* objects,
                             const CSysDefList* systems);

// ---- system definitions (by systemType) ----
std::int32_t IsOffsetOrComputedSystem(const sSysDef* s);       // 0, 16, 41, 46
std::int32_t IsGenericSensorSystem(const sSysDef* s);          // 5, 10, 22-24, 30, 31, 36-42, 46
std::int32_t IsPositioningSystem(const sSysDef* s);            // 2, 10-12, 24
std::int32_t IsNavigationOrUnderwaterSystem(const sSysDef* s); // 10-12, 31
std::int32_t IsUsblOrLaybackSystem(const sSysDef* s);          // 2, 24
std::int32_t IsNodePositionSystem(const sSysDef* s);           // 10-12, 24, 31, 38
std::int32_t IsAttitudeSensorSystem(const sSysDef* s);         // 3, 5, 40
std::int32_t IsBundleSensorSystem(const sSysDef* s);           // 37-39
std::int32_t IsSonarSystem(const sSysDef* s);                  // 1, 20, 25-27
std::int32_t IsSurveySensorSystem(const sSysDef* s);           // 1, 20, 26, 29, 35, 45
std::int32_t IsSinglebeamSystem(const sSysDef* s);             // 1
std::int32_t IsMultibeamSystem(const sSysDef* s);              // 20
std::int32_t IsSidescanSystem(const sSysDef* s);               // 25, 27
std::int32_t IsMagnetometerSystem(const sSysDef* s);           // 35
std::int32_t IsDredgingSystem(const sSysDef* s);               // 29
std::int32_t IsAdcpSystem(const sSysDef* s);                   // 45
std::int32_t IsFlsSystem(const sSysDef* s);                    // 47
std::int32_t IsTimeSyncOrPpsSystem(const sSysDef* s);          // 18, 43
std::int32_t IsOutputSystem(const sSysDef* s);                 // 15
std::int32_t IsComputedAttitudeSystem(const sSysDef* s);       // 41
std::int32_t IsComputedHeightSystem(const sSysDef* s);         // 46

// ---- node definitions (by type) ----
std::int32_t IsFixedPositionNode(const sNodeDef* n);   // 1, 2, 5
std::int32_t IsAdjustableNode(const sNodeDef* n);      // 3, 4
std::int32_t IsNetworkNode(const sNodeDef* n);         // 2, 3, 4
// x, y and z all 0.0 / at least one not 0.0 (NaN counts as not 0); null: 0.
std::int32_t HasZeroNodeOffset(const sNodeDef* n);
std::int32_t HasNodeOffset(const sNodeDef* n);
// The same over three single-precision components.
std::int32_t HasZeroFloatOffset(const float* xyz);
std::int32_t HasFloatOffset(const float* xyz);

// ---- objects: a definition form (by kind) and a type form ----
// An object "has an ROV-depth slot" when its slot codes hold one of
// observation type 51; the two predicates that say so test it first.
std::int32_t IsVesselObjectType(std::int32_t type);              // 0, 10
std::int32_t IsVesselObjectType(const sObjDef* o);               // null: 1
std::int32_t IsVesselOrTowedObject(std::int32_t type);           // 0, 3, 10
std::int32_t IsVesselOrTowedObject(const sObjDef* o);            // null: 1; ROV-depth slot: 0
std::int32_t IsSubmergedOrFixedObject(std::int32_t type);        // 1, 2, 11, 13, 14, 20, 21
std::int32_t IsSubmergedOrFixedObject(const sObjDef* o);         // null: 0; ROV-depth slot: 1
std::int32_t IsPipeBundleObject(std::int32_t type);              // 13
std::int32_t IsPipeBundleObject(const sObjDef* o);
std::int32_t IsLineObject(std::int32_t type);                    // 1, 13
std::int32_t IsLineObject(const sObjDef* o);
std::int32_t IsNotLineObject(std::int32_t type);                 // every type but 1 and 13
std::int32_t IsNotLineObject(const sObjDef* o);                  // null: 1
std::int32_t IsMobileObject(std::int32_t type);                  // 0-3, 10-15
std::int32_t IsMobileObject(const sObjDef* o);
std::int32_t IsMobileObjectExceptLinkTool(std::int32_t type);    // 0-3, 10-14
std::int32_t IsMobileObjectExceptLinkTool(const sObjDef* o);
std::int32_t IsPointObjectType(std::int32_t type);               // 0, 2, 3, 10-12, 14, 15, 20
std::int32_t IsPointObjectType(const sObjDef* o);
std::int32_t IsEarthOrSpaceObject(std::int32_t type);            // 101, 102
std::int32_t IsEarthOrSpaceObject(const sObjDef* o);
std::int32_t IsRealObject(const sObjDef* o);                     // every type but 101 and 102; null: 0
std::int32_t IsObjectSubtypeSet(const sObjDef* o);               // kind2 above 0
