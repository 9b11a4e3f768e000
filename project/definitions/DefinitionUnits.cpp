/*
 * Fills gaps in observation and node definitions and expresses their values in other units. The
 * two Init functions work on a copy and change its unit and values together, so the result stays
 * consistent and the input is untouched. The default setters edit the caller's record in place,
 * and the coordinate getters only write to the caller's array.
 */
#include "project/definitions/DefinitionUnits.h"

#include "legacy_geodesy_base/units/UnitTypes.h"
#include "platform/units/UnitLibrary.h"
#include "project/definitions/ObsTypeDefaults.h"

namespace {

constexpr std::int32_t kRange = 1;
constexpr int kUnitSeconds = 8;
constexpr int kUnitMilliseconds = 9;
constexpr int kUnitSurvey = 25;
constexpr int kCoordinateKindEcef = 2;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr int kNoRounding = -1;

// Such a range needs the velocity on top of the unit factor to become a length.
bool IsRangeInTime(const sObsDef& d) {
    return d.type == kRange && (d.unit == kUnitSeconds || d.unit == kUnitMilliseconds);
}

bool IsLengthUnit(int unit) { return unit == 0 || unit == 1 || (unit >= 19 && unit <= 25) || unit == 31; }

}  // namespace

int CompleteObsDefinitionDefaults(sObsDef* d, bool fillStdDev) {
    if (!d) return 0;
    // Ranges in time always take the default sound velocity here.
    if (fillStdDev && d->stdDev <= 0.0F)
        d->stdDev = GetDefaultObsStdDevInUnit(d->type, d->unit, IsRangeInTime(*d) ? 0.0 : d->velocity);
    // A scale of 0.0 counts as unset. With a unit factor of 0.001 and a velocity of 1500, a range
    // in time gets 1.5.
    if (d->scale == 0.0) {
        d->scale = GetUnitTypeFactor(d->unit);
        if (IsRangeInTime(*d)) d->scale *= d->velocity;
    }
    if (d->refNodeId == 0) d->refNodeId = d->nodeId;
    return 1;
}

double GetObsUnitFactor(const sObsDef& d, bool inMetres, bool anglesInRadians) {
    double f = GetUnitTypeFactor(d.unit);
    if (IsRangeInTime(d)) f *= d.velocity;
    // The test is on the unit, so a range in time (unit 8 or 9) keeps its factor here.
    if (inMetres && IsLengthUnit(d.unit)) f *= Orv::Platform::Units::UnitsToMeters(1.0);
    if (anglesInRadians && d.unit >= 3 && d.unit <= 7) f *= kRadiansPerDegree;
    return f;
}

sObsDef InitObsDefinition(const sObsDef& fields, std::int32_t wantedUnit) {
    sObsDef d = fields;
    if (d.type == 89 || d.type == 110 || wantedUnit == d.unit) return d;
    // One ratio serves all fields: at r = 2 an offset of 3 becomes 6, and a quadratic of 3 becomes
    // 12.
    const double r = ConvertUnitTypeValue(1.0, d.unit, wantedUnit);
    d.unit = wantedUnit;
    d.scale *= r;
    d.offset *= r;
    d.offset2 *= r;
    d.quadratic *= r * r;
    d.stdDev *= static_cast<float>(r);
    return d;
}

int SetDefaultNodeUnits(sNodeDef* node) {
    if (!node) return 0;
    if (node->unitsSet == 0) {
        node->unitsSet = 1;
        node->unit = kUnitSurvey;
        node->coordinateKind = kCoordinateKindEcef;
    }
    return 1;
}

sNodeDef InitNodeDefinition(const sNodeDef& fields, std::uint8_t wantedUnit) {
    sNodeDef n = fields;
    if (wantedUnit == n.unit) return n;
    const double r = ConvertUnitTypeValue(1.0, n.unit, wantedUnit);
    n.unit = wantedUnit;
    // Geographic x and y are angles, which a length ratio must not touch; z is scaled for every
    // kind.
    if (n.coordinateKind != kCoordinateKindGeographic) {
        n.x *= r;
        n.y *= r;
    }
    n.z *= r;
    n.sigmaX = static_cast<float>(n.sigmaX * r);
    n.sigmaY = static_cast<float>(n.sigmaY * r);
    n.sigmaZ = static_cast<float>(n.sigmaZ * r);
    return n;
}

void GetNodeCoordinatesInSurveyUnit(double xyz[3], const sNodeDef& node) {
    xyz[0] = node.x;
    xyz[1] = node.y;
    xyz[2] = node.z;
    if (node.unit != kUnitSurvey) ConvertUnitTypeTriple(xyz, node.unit, kUnitSurvey, kNoRounding);
}

void GetNodeCoordinatesInUnit(double xyz[3], const sNodeDef& node, int wantedUnit, int angularType) {
    xyz[0] = node.x;
    xyz[1] = node.y;
    xyz[2] = node.z;
    if (wantedUnit != node.unit)
        ConvertPositionUnitType(xyz, node.coordinateKind, node.unit, wantedUnit, angularType, kNoRounding);
}
