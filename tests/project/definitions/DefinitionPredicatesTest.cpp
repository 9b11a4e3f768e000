/*
 * Checks the definition predicates against expected results that are written down here a second
 * time. For the type-code predicates, a table gives each one its list of true types as text, an
 * adapter turns the predicate into a common call on a probe, and one test compares the call with
 * the table's answer over a grid of probes. The remaining tests build small records by hand for
 * what the table does not cover: far-off codes, group sizes and signs, node offsets, the place of
 * the depth slot, object subtypes, and the pipe bundle lookup through three lists.
 */
#include "project/definitions/DefinitionPredicates.h"

#include "foundation/records/ObjDef.h"
#include "project/definitions/NodeDef.h"
#include "project/definitions/ObjDefList.h"
#include "project/definitions/ObsDef.h"
#include "project/definitions/SysDef.h"
#include "project/definitions/SysDefList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using Orv::Project::CodeSet;

namespace {

// Type lists written as the catalogue of predicates states them ("1-13, 49"),
// read independently of the sets inside the library.
std::set<std::int32_t> ParseTypes(const std::string& text) {
    // Items such as " 49" keep the space after the comma, which std::stoi skips. Duplicate or
    // overlapping items merge in the set, and a range whose end lies below its start adds nothing.
    std::set<std::int32_t> types;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        // The search starts at the second character, so a minus sign that opens an item is not
        // taken for a range dash. In "1-13" the dash is at index 1, giving first 1 and last 13;
        // without a dash, substr(0, npos) takes the whole item and last equals first.
        const auto dash = item.find('-', 1);
        const std::int32_t first = std::stoi(item.substr(0, dash));
        const std::int32_t last = dash == std::string::npos ? first : std::stoi(item.substr(dash + 1));
        for (std::int32_t t = first; t <= last; ++t) types.insert(t);
    }
    return types;
}

// One probe of a predicate: the type code and the other fields that some
// predicates read.
struct Probe {
    // Goes into the type field of whichever record the adapter builds, or is passed directly to
    // the predicates that take a bare type.
    std::int32_t type;
    std::int32_t toNodeId;
    // Matters for its sign only: the table can ask for a key above zero or below zero.
    std::int32_t pairKey;
    // Read by the ObjDef adapter alone; the other adapters ignore it, so their rows must give the
    // same answer for both values.
    bool rovDepthSlot;
};

using Call = std::function<std::int32_t(const Probe*)>;  // null probe: null record

// Wraps an observation predicate as a Call. The record is value-initialised, so a field that no
// probe sets reads as zero, and the function pointer is captured by value, so the Call can outlive
// this function.
Call Obs(std::int32_t (*fn)(const sObsDef*)) {
    return [fn](const Probe* p) {
        if (!p) return fn(nullptr);
        sObsDef d{};
        d.id = 1;
        d.type = p->type;
        d.toNodeId = p->toNodeId;
        d.pairKey = p->pairKey;
        return fn(&d);
    };
}

// Passes on nothing but the type. The other probe fields cannot change the result, so a system row
// must not use the node, key or slot columns.
Call Sys(std::int32_t (*fn)(const sSysDef*)) {
    return [fn](const Probe* p) {
        if (!p) return fn(nullptr);
        sSysDef s{};
        s.systemId = 1;
        s.systemType = p->type;
        return fn(&s);
    };
}

// Works like Sys: a node row can depend on the type and on the null case, not on the other probe
// fields.
Call Node(std::int32_t (*fn)(const sNodeDef*)) {
    return [fn](const Probe* p) {
        if (!p) return fn(nullptr);
        sNodeDef n{};
        n.id = 1;
        n.type = p->type;
        return fn(&n);
    };
}

// Builds an object whose listC codes are type times 1000000 plus a number, so 51 * 1000000 + 2 is
// 51000002. Init runs before the fields are set, so that it cannot overwrite them.
Call ObjDef(std::int32_t (*fn)(const sObjDef*)) {
    return [fn](const Probe* p) {
        if (!p) return fn(nullptr);
        sObjDef o{};
        sObjDef::Init(o);
        o.id = 1;
        o.kind = p->type;
        // A Pitch slot first, so only a later ROV Depth slot can count.
        o.listC[0] = 46 * 1000000 + 1;
        // Placed at index 4 and not at the front, so a predicate that looked only at the first
        // code would miss it and fail its row.
        if (p->rovDepthSlot) o.listC[4] = 51 * 1000000 + 2;
        return fn(&o);
    };
}

// Dereferences the probe without a null check, since a bare type has no null form. Rows built with
// it must carry kNoNullForm, or the null call in the table test would crash.
Call ObjType(std::int32_t (*fn)(std::int32_t)) {
    return [fn](const Probe* p) { return fn(p->type); };
}

// The sign of pairKey that a row demands. A key of zero satisfies neither Positive nor Negative.
enum class Key { Any, Positive, Negative };
// What a depth slot does to the answer: nothing, or force it to false or true whatever the type
// is.
enum class Slot { Ignored, GivesFalse, GivesTrue };
// Marks a row whose predicate takes no pointer. It differs from 0 and 1, the results the other
// rows expect for null.
constexpr int kNoNullForm = -1;

// One predicate with its expected behaviour. The members after call have defaults, so a table row
// stops at the last column it needs; reordering the members would shift the meaning of the
// positional initialisers.
struct Row {
    const char* name;
    Call call;
    const char* always = "";             // true in every probe ("*": every type)
    const char* withSecondNode = "";     // true only when toNodeId > 0
    const char* withoutSecondNode = "";  // true only when toNodeId <= 0
    Key key = Key::Any;
    Slot slot = Slot::Ignored;
    // Expected result for a null record, stated separately because it does not follow from the
    // type lists: IsNotLineObject gives 1 for null, while IsRealObject, also an "all but" row,
    // gives 0.
    int nullResult = 0;
    bool allBut = false;                 // true for every type but those of `always`
};

// The lists of a row in parsed form, made once per row, because the same sets then serve all 2124
// probes of that row.
struct ParsedRow {
    std::set<std::int32_t> always, withSecondNode, withoutSecondNode;
    bool every;
};

ParsedRow Parse(const Row& row) {
    // "*" must not reach ParseTypes, where std::stoi would throw on it; it becomes an empty set
    // here and the flag `every` instead. The flag is taken from the first list alone, so "*" in
    // either node column would simply match nothing.
    auto parse = [](const char* text) { return *text && std::string(text) != "*" ? ParseTypes(text) : std::set<std::int32_t>{}; };
    return {parse(row.always), parse(row.withSecondNode), parse(row.withoutSecondNode), std::string(row.always) == "*"};
}

// Works out the answer in three stages whose order matters: the type lists are joined with "or",
// the key sign then narrows that result, and the slot rule finally replaces it. For
// IsNodeHeadingObs, type 8 with toNodeId 0 and pairKey 3 is true; pairKey 0 or toNodeId 5 makes it
// false.
bool Expected(const Row& row, const ParsedRow& sets, const Probe& p) {
    const bool inAlways = sets.always.count(p.type) > 0;
    // allBut inverts the first list only. With "1, 13" inverted, type 1 gives false and type 2
    // gives true.
    bool result = sets.every || (row.allBut ? !inAlways : inAlways) ||
                  (p.toNodeId > 0 && sets.withSecondNode.count(p.type)) ||
                  (p.toNodeId <= 0 && sets.withoutSecondNode.count(p.type));
    if (row.key == Key::Positive) result = result && p.pairKey > 0;
    if (row.key == Key::Negative) result = result && p.pairKey < 0;
    // Comes last because the slot overrides the type: IsSubmergedOrFixedObject does not list type
    // 0, yet a type 0 object with the slot is expected to be true.
    if (p.rovDepthSlot && row.slot == Slot::GivesFalse) result = false;
    if (p.rovDepthSlot && row.slot == Slot::GivesTrue) result = true;
    return result;
}

// The row for IsPositionAttitudeOrSensorObs begins with the same codes spelled out again, so a
// change here has to be made there as well.
const char* kPositioningAlways = "1, 20, 30-33, 37-40, 43-45, 60, 68, 69, 97";

// Several object predicates are overloaded for a definition and for a bare type. The parameter
// type of ObjDef or ObjType selects the overload, which is why the same name can appear in two
// neighbouring rows.
std::vector<Row> PredicateTable() {
    // The three text columns are the types that hold regardless of the second node, those that
    // need one and those that need its absence. Type 10 thus counts as a bearing to a target with
    // toNodeId 5 and as a heading with toNodeId 0.
    return {
        // ---- observation definitions ----
        {"IsNavObsType", Obs(IsNavObsType), "1-13, 49, 51, 52, 56, 59, 61, 70, 77, 81-88, 91-95, 97, 99-109"},
        {"IsPosObsType", Obs(IsPosObsType), "30-32, 68, 69"},
        {"IsVruObsType", Obs(IsVruObsType), "46-48"},
        {"IsAngleObsType", Obs(IsAngleObsType), "8-13, 57"},
        {"IsRotationObsType", Obs(IsRotationObsType), "49, 92-94"},
        {"IsTrueOrMagneticBearingObs", Obs(IsTrueOrMagneticBearingObs), "10-12"},
        {"IsGridBearingOrCourseObs", Obs(IsGridBearingOrCourseObs), "13, 57"},
        {"IsAngularObsType", Obs(IsAngularObsType), "8-13, 49, 57, 92-94"},
        {"IsGpsObsType", Obs(IsGpsObsType), "20-23"},
        {"IsDiffCorrectionObs", Obs(IsDiffCorrectionObs), "33"},
        {"IsUsblObsType", Obs(IsUsblObsType), "43-45"},
        {"IsOffsetObsType", Obs(IsOffsetObsType), "37-39"},
        {"IsRotationXyzObs", Obs(IsRotationXyzObs), "92-94"},
        {"IsHeaveObs", Obs(IsHeaveObs), "48"},
        {"IsHeaveOrRovDepthObs", Obs(IsHeaveOrRovDepthObs), "48, 51"},
        {"IsPitchOrRotationXyObs", Obs(IsPitchOrRotationXyObs), "46, 92, 93"},
        {"IsRangeOrLaybackObs", Obs(IsRangeOrLaybackObs), "1, 97"},
        {"IsHeightAidingSquatOrFroudeObs", Obs(IsHeightAidingSquatOrFroudeObs), "40, 71, 72"},
        {"IsUsblDzVerticalAngleOrOldLaybackObs", Obs(IsUsblDzVerticalAngleOrOldLaybackObs), "45, 49, 60"},
        {"IsPseudoRangeOrHeightObs", Obs(IsPseudoRangeOrHeightObs), "20, 32, 40"},
        {"IsGenericObs", Obs(IsGenericObs), "61"},
        {"IsTargetObsType", Obs(IsTargetObsType), "78, 79"},
        {"IsSurveySensorObs", Obs(IsSurveySensorObs), "50, 54, 73, 76, 80, 113"},
        {"IsSidescanObs", Obs(IsSidescanObs), "62, 74"},
        {"IsSonarObs", Obs(IsSonarObs), "50, 54, 62, 73, 74, 113"},
        {"IsPpsObsType", Obs(IsPpsObsType), "110, 111"},
        {"IsAdcpObs", Obs(IsAdcpObs), "113"},
        {"IsFlsObs", Obs(IsFlsObs), "114"},
        {"IsTideObs", Obs(IsTideObs), "59"},
        {"IsTideOrDraftObs", Obs(IsTideOrDraftObs), "59, 88"},
        {"IsBearingToTargetObs", Obs(IsBearingToTargetObs), "", "10-13"},
        {"IsHeadingObs", Obs(IsHeadingObs), "", "", "10-13, 57"},
        {"IsHeadingOrYawObs", Obs(IsHeadingOrYawObs), "94", "", "10-13, 57"},
        {"IsAttitudeOrHeadingObs", Obs(IsAttitudeOrHeadingObs), "46-48, 51, 92-94", "", "10-13, 57"},
        {"IsNodeHeadingObs", Obs(IsNodeHeadingObs), "", "", "8, 11, 13", Key::Positive},
        {"IsNodeSpeedObs", Obs(IsNodeSpeedObs), "", "", "56, 67", Key::Positive},
        {"IsNodeVerticalSpeedObs", Obs(IsNodeVerticalSpeedObs), "", "", "77", Key::Positive},
        {"IsNodeMotionObs", Obs(IsNodeMotionObs), "", "", "8, 11, 13, 56, 67, 77", Key::Positive},
        {"IsPositioningObs", Obs(IsPositioningObs), kPositioningAlways, "8, 10-13, 49"},
        {"IsPositionAttitudeOrSensorObs", Obs(IsPositionAttitudeOrSensorObs),
         "1, 20, 30-33, 37-40, 43-45, 60, 68, 69, 97, 46-48, 51, 92-94, 50, 54, 73, 76, 80, 113, 62, 74",
         "8, 10-13, 49", "10-13, 57"},
        {"IsDerivedObs", Obs(IsDerivedObs), "*", "", "", Key::Negative},
        {"IsDerivedAttitudeObs", Obs(IsDerivedAttitudeObs), "10-13, 46-48, 51, 57, 88, 91-94", "", "", Key::Negative},
        // ---- system definitions ----
        {"IsOffsetOrComputedSystem", Sys(IsOffsetOrComputedSystem), "0, 16, 41, 46"},
        {"IsGenericSensorSystem", Sys(IsGenericSensorSystem), "5, 10, 22-24, 30, 31, 36-42, 46"},
        {"IsPositioningSystem", Sys(IsPositioningSystem), "2, 10-12, 24"},
        {"IsNavigationOrUnderwaterSystem", Sys(IsNavigationOrUnderwaterSystem), "10-12, 31"},
        {"IsUsblOrLaybackSystem", Sys(IsUsblOrLaybackSystem), "2, 24"},
        {"IsNodePositionSystem", Sys(IsNodePositionSystem), "10-12, 24, 31, 38"},
        {"IsAttitudeSensorSystem", Sys(IsAttitudeSensorSystem), "3, 5, 40"},
        {"IsBundleSensorSystem", Sys(IsBundleSensorSystem), "37-39"},
        {"IsSonarSystem", Sys(IsSonarSystem), "1, 20, 25-27"},
        {"IsSurveySensorSystem", Sys(IsSurveySensorSystem), "1, 20, 26, 29, 35, 45"},
        {"IsSinglebeamSystem", Sys(IsSinglebeamSystem), "1"},
        {"IsMultibeamSystem", Sys(IsMultibeamSystem), "20"},
        {"IsSidescanSystem", Sys(IsSidescanSystem), "25, 27"},
        {"IsMagnetometerSystem", Sys(IsMagnetometerSystem), "35"},
        {"IsDredgingSystem", Sys(IsDredgingSystem), "29"},
        {"IsAdcpSystem", Sys(IsAdcpSystem), "45"},
        {"IsFlsSystem", Sys(IsFlsSystem), "47"},
        {"IsTimeSyncOrPpsSystem", Sys(IsTimeSyncOrPpsSystem), "18, 43"},
        {"IsOutputSystem", Sys(IsOutputSystem), "15"},
        {"IsComputedAttitudeSystem", Sys(IsComputedAttitudeSystem), "41"},
        {"IsComputedHeightSystem", Sys(IsComputedHeightSystem), "46"},
        // ---- node definitions ----
        {"IsFixedPositionNode", Node(IsFixedPositionNode), "1, 2, 5"},
        {"IsAdjustableNode", Node(IsAdjustableNode), "3, 4"},
        {"IsNetworkNode", Node(IsNetworkNode), "2, 3, 4"},
        // ---- objects: definition form, then type form ----
        {"IsVesselObjectType(def)", ObjDef(IsVesselObjectType), "0, 10", "", "", Key::Any, Slot::Ignored, 1},
        {"IsVesselObjectType(type)", ObjType(IsVesselObjectType), "0, 10", "", "", Key::Any, Slot::Ignored,
         kNoNullForm},
        {"IsVesselOrTowedObject(def)", ObjDef(IsVesselOrTowedObject), "0, 3, 10", "", "", Key::Any,
         Slot::GivesFalse, 1},
        {"IsVesselOrTowedObject(type)", ObjType(IsVesselOrTowedObject), "0, 3, 10", "", "", Key::Any,
         Slot::Ignored, kNoNullForm},
        {"IsSubmergedOrFixedObject(def)", ObjDef(IsSubmergedOrFixedObject), "1, 2, 11, 13, 14, 20, 21", "", "",
         Key::Any, Slot::GivesTrue, 0},
        {"IsSubmergedOrFixedObject(type)", ObjType(IsSubmergedOrFixedObject), "1, 2, 11, 13, 14, 20, 21", "", "",
         Key::Any, Slot::Ignored, kNoNullForm},
        {"IsPipeBundleObject(def)", ObjDef(IsPipeBundleObject), "13"},
        {"IsPipeBundleObject(type)", ObjType(IsPipeBundleObject), "13", "", "", Key::Any, Slot::Ignored,
         kNoNullForm},
        {"IsLineObject(def)", ObjDef(IsLineObject), "1, 13"},
        {"IsLineObject(type)", ObjType(IsLineObject), "1, 13", "", "", Key::Any, Slot::Ignored, kNoNullForm},
        {"IsNotLineObject(def)", ObjDef(IsNotLineObject), "1, 13", "", "", Key::Any, Slot::Ignored, 1, true},
        {"IsNotLineObject(type)", ObjType(IsNotLineObject), "1, 13", "", "", Key::Any, Slot::Ignored, kNoNullForm,
         true},
        {"IsMobileObject(def)", ObjDef(IsMobileObject), "0-3, 10-15"},
        {"IsMobileObject(type)", ObjType(IsMobileObject), "0-3, 10-15", "", "", Key::Any, Slot::Ignored,
         kNoNullForm},
        {"IsMobileObjectExceptLinkTool(def)", ObjDef(IsMobileObjectExceptLinkTool), "0-3, 10-14"},
        {"IsMobileObjectExceptLinkTool(type)", ObjType(IsMobileObjectExceptLinkTool), "0-3, 10-14", "", "",
         Key::Any, Slot::Ignored, kNoNullForm},
        {"IsPointObjectType(def)", ObjDef(IsPointObjectType), "0, 2, 3, 10-12, 14, 15, 20"},
        {"IsPointObjectType(type)", ObjType(IsPointObjectType), "0, 2, 3, 10-12, 14, 15, 20", "", "", Key::Any,
         Slot::Ignored, kNoNullForm},
        {"IsEarthOrSpaceObject(def)", ObjDef(IsEarthOrSpaceObject), "101, 102"},
        {"IsEarthOrSpaceObject(type)", ObjType(IsEarthOrSpaceObject), "101, 102", "", "", Key::Any, Slot::Ignored,
         kNoNullForm},
        {"IsRealObject(def)", ObjDef(IsRealObject), "101, 102", "", "", Key::Any, Slot::Ignored, 0, true},
    };
}

// Every predicate over the types -1 to 116, with and without a second node,
// with a negative, zero and positive pairing key, with and without an ROV
// depth slot, and on a null definition.
TEST(DefinitionPredicates, TableOverTypesMinusOneTo116) {
    // Both -1 and 0 stand for "no second node", so a predicate that tested for nonzero instead of
    // positive would fail at -1.
    const std::int32_t toNodes[] = {-1, 0, 5};
    const std::int32_t pairKeys[] = {-3, 0, 3};
    std::vector<std::string> failures;
    int checked = 0;
    for (const Row& row : PredicateTable()) {
        const ParsedRow sets = Parse(row);
        int rowFailures = 0;
        // The null result is checked once per row, outside the grid, and does not use up the row's
        // limit of reported mismatches.
        if (row.nullResult != kNoNullForm) {
            const std::int32_t got = row.call(nullptr);
            if (got != row.nullResult)
                failures.push_back(std::string(row.name) + "(null) gave " + std::to_string(got));
        }
        // Starts below the lowest listed code and ends two past 114, the highest code in the
        // table, so both edges of the lists are probed. Each row gets 118 types * 3 nodes * 3 keys
        // * 2 slots = 2124 probes.
        for (std::int32_t type = -1; type <= 116; ++type) {
            for (std::int32_t toNode : toNodes) {
                for (std::int32_t key : pairKeys) {
                    for (bool slot : {false, true}) {
                        const Probe p{type, toNode, key, slot};
                        const std::int32_t got = row.call(&p);
                        // The comparison is with exactly 1 or 0, so a predicate returning some
                        // other nonzero value for true fails.
                        const std::int32_t want = Expected(row, sets, p) ? 1 : 0;
                        ++checked;
                        // The counter is reached only on a mismatch, thanks to short-circuit
                        // evaluation. The first three mismatches of a row are reported and later
                        // ones dropped, so one wrong list cannot flood the output.
                        if (got == want || ++rowFailures > 3) continue;
                        failures.push_back(std::string(row.name) + ": type " + std::to_string(type) + ", toNodeId " +
                                           std::to_string(toNode) + ", pairKey " + std::to_string(key) +
                                           (slot ? ", ROV depth slot" : "") + " gave " + std::to_string(got) +
                                           ", expected " + std::to_string(want));
                    }
                }
            }
        }
    }
    // All rows run before anything is asserted, so one failing run names every predicate that
    // disagrees.
    std::string report;
    for (const auto& f : failures) report += f + "\n";
    EXPECT_TRUE(failures.empty()) << report;
    // Without this an empty table would pass, as it would produce no failures.
    EXPECT_GT(checked, 0);
}

// Codes past the 0..127 a set covers are in no set, at both ends.
TEST(DefinitionPredicates, FarCodesAreInNoSet) {
    // 128 is the first code above the covered range, and the two numeric limits catch an index or
    // shift computed from the code before its range is checked.
    for (std::int32_t code : {std::numeric_limits<std::int32_t>::min(), -1000, 128, 10013, 1 << 30,
                              std::numeric_limits<std::int32_t>::max()}) {
        sObsDef d{};
        d.type = code;
        // A zero second node opens the "without second node" list of IsHeadingObs, so the 0
        // expected below must come from the code itself.
        d.toNodeId = 0;
        sSysDef s{};
        s.systemType = code;
        EXPECT_EQ(IsNavObsType(&d), 0) << code;
        EXPECT_EQ(IsHeadingObs(&d), 0) << code;
        EXPECT_EQ(IsPositioningObs(&d), 0) << code;
        EXPECT_EQ(IsSonarSystem(&s), 0) << code;
        // This predicate is the complement of a set, so a code that is in no set gives 1 here and
        // not 0.
        EXPECT_EQ(IsNotLineObject(code), 1) << code;
        EXPECT_EQ(IsMobileObject(code), 0) << code;
    }
    // Mixes pairs and a single code: {0, 0} and {64, 64} are ranges of one code each, and 127 is
    // the last code that fits.
    constexpr CodeSet set{{0, 0}, {64, 64}, 127};
    static_assert(set.Contains(0) && set.Contains(64) && set.Contains(127));
    // Checks the direct neighbours 1, 63 and 128 as well as -1, so a range that is one too wide,
    // or a negative code that wraps round, stops the build.
    static_assert(!set.Contains(1) && !set.Contains(63) && !set.Contains(128) && !set.Contains(-1));
    static_assert((CodeSet{1} | CodeSet{2}) == CodeSet{{1, 2}});
}

// A group size belongs to the first type of a group only: 37 gives 3, while 38 and 39 give 0. The
// sign is independent of that, so 46 has both size 3 and sign 1, and 47 has size 0 and sign 1.
TEST(DefinitionPredicates, GroupSizeAndVerticalSign) {
    const auto groupStarts2 = ParseTypes("30, 68");
    const auto groupStarts3 = ParseTypes("37, 43, 46");
    const auto up = ParseTypes("32, 40, 46-48, 52, 59");
    const auto down = ParseTypes("50, 51, 73");
    for (std::int32_t type = -1; type <= 116; ++type) {
        sObsDef d{};
        d.type = type;
        const std::int32_t size = groupStarts2.count(type) ? 2 : groupStarts3.count(type) ? 3 : 0;
        const std::int32_t sign = up.count(type) ? 1 : down.count(type) ? -1 : 0;
        EXPECT_EQ(GetObsGroupSize(&d), size) << type;
        EXPECT_EQ(GetObsVerticalSign(&d), sign) << type;
    }
    EXPECT_EQ(GetObsGroupSize(nullptr), 0);
    EXPECT_EQ(GetObsVerticalSign(nullptr), 0);
}

// Each case has two expected values because the two questions are separate functions. Negative
// zero compares equal to zero and so counts as no offset, while NaN is unequal to everything and
// so counts as an offset.
TEST(DefinitionPredicates, NodeAndFloatOffsets) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double x, y, z;
        int zero, offset;
    };
    const Case cases[] = {
        {0.0, 0.0, 0.0, 1, 0}, {-0.0, 0.0, -0.0, 1, 0}, {0.0, 0.0, 0.001, 0, 1},
        {2.0, 0.0, 0.0, 0, 1}, {nan, 0.0, 0.0, 0, 1},   {0.0, nan, 0.0, 0, 1},
    };
    for (const Case& c : cases) {
        sNodeDef n{};
        n.x = c.x;
        n.y = c.y;
        n.z = c.z;
        EXPECT_EQ(HasZeroNodeOffset(&n), c.zero) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(HasNodeOffset(&n), c.offset) << c.x << " " << c.y << " " << c.z;
        // The same cases serve the float versions, since the conversion keeps what matters: 0.001
        // stays nonzero, negative zero stays zero and NaN stays NaN.
        const float f[3] = {static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.z)};
        EXPECT_EQ(HasZeroFloatOffset(f), c.zero);
        EXPECT_EQ(HasFloatOffset(f), c.offset);
    }
    // For null both functions of a pair give 0, so one cannot be replaced by the negation of the
    // other.
    EXPECT_EQ(HasZeroNodeOffset(nullptr), 0);
    EXPECT_EQ(HasNodeOffset(nullptr), 0);
    EXPECT_EQ(HasZeroFloatOffset(nullptr), 0);
    EXPECT_EQ(HasFloatOffset(nullptr), 0);
}

// The ROV depth slot is a code of type 51 among the object's listC codes; a
// code in another list does not count.
TEST(DefinitionPredicates, RovDepthSlotComesFromListC) {
    sObjDef o{};
    sObjDef::Init(o);
    // Kind 0 is listed for IsVesselOrTowedObject and not for IsSubmergedOrFixedObject, so the slot
    // has to flip both answers to be noticed.
    o.kind = 0;
    o.listA[0] = 51000001;
    o.listB[0] = 51000001;
    EXPECT_EQ(IsVesselOrTowedObject(&o), 1);
    EXPECT_EQ(IsSubmergedOrFixedObject(&o), 0);
    // Index 9 lies further along than the index 4 used by the table. The code is 51 * 1000000 + 3,
    // and its last digits differ from the codes above without affecting the outcome.
    o.listC[9] = 51000003;
    EXPECT_EQ(IsVesselOrTowedObject(&o), 0);
    EXPECT_EQ(IsSubmergedOrFixedObject(&o), 1);
    EXPECT_EQ(IsVesselObjectType(&o), 1);  // does not look at slots
}

// A subtype counts as set only when it is positive: -4 gives 0 just as 0 does, so a plain nonzero
// test would fail here.
TEST(DefinitionPredicates, ObjectSubtype) {
    sObjDef o{};
    EXPECT_EQ(IsObjectSubtypeSet(nullptr), 0);
    o.kind2 = 0;
    EXPECT_EQ(IsObjectSubtypeSet(&o), 0);
    o.kind2 = -4;
    EXPECT_EQ(IsObjectSubtypeSet(&o), 0);
    o.kind2 = 2;
    EXPECT_EQ(IsObjectSubtypeSet(&o), 1);
}

// A definition belongs to a pipe bundle through the object of its node, or
// else through a bundle sensor system.
TEST(DefinitionPredicates, PipeBundleObservation) {
    // Node 7 sits on object 3 and node 8 on object 4; the object's kind, not the node, decides
    // which of them is on a bundle.
    CNodeDefList nodes;
    sNodeDef n{};
    n.id = 7;
    n.objectId = 3;
    nodes.AddTail(n);
    n.id = 8;
    n.objectId = 4;
    nodes.AddTail(n);

    CObjDefList objects;
    sObjDef o{};
    sObjDef::Init(o);
    o.id = 3;
    // Kind 13 is the one kind the table lists for IsPipeBundleObject; object 4 gets kind 0 as the
    // counterexample.
    o.kind = 13;
    objects.AddTail(o);
    o.id = 4;
    o.kind = 0;
    objects.AddTail(o);

    CSysDefList systems;
    sSysDef s{};
    s.systemId = 20;
    // Type 38 falls in the 37-39 list of IsBundleSensorSystem, and type 5 of system 21 does not.
    s.systemType = 38;
    systems.AddTail(s);
    s.systemId = 21;
    s.systemType = 5;
    systems.AddTail(s);

    sObsDef d{};
    d.nodeId = 7;
    // System 21 is no bundle sensor, so the first result of 1 can come only through node 7, object
    // 3 and its kind 13.
    d.systemId = 21;
    EXPECT_EQ(IsPipeBundleObs(&d, &nodes, &objects, &systems), 1);  // node on the bundle
    d.nodeId = 8;
    EXPECT_EQ(IsPipeBundleObs(&d, &nodes, &objects, &systems), 0);
    d.systemId = 20;
    EXPECT_EQ(IsPipeBundleObs(&d, &nodes, &objects, &systems), 1);  // bundle depth sensor
    d.systemId = 99;
    EXPECT_EQ(IsPipeBundleObs(&d, &nodes, &objects, &systems), 0);  // unknown system
    // The system is still the unknown 99, so with no node list neither route can succeed, although
    // node 7 itself is on the bundle.
    d.nodeId = 7;
    EXPECT_EQ(IsPipeBundleObs(&d, nullptr, &objects, &systems), 0);  // the node cannot be placed
    // System 20 would qualify, but without the system list its type cannot be found, and without
    // the object list node 7 leads nowhere.
    d.systemId = 20;
    EXPECT_EQ(IsPipeBundleObs(&d, &nodes, nullptr, nullptr), 0);
    EXPECT_EQ(IsPipeBundleObs(nullptr, &nodes, &objects, &systems), 0);
}

}  // namespace
