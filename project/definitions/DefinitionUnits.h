#pragma once
// Observation and node definitions in the units chosen per definition: the
// per-type defaults that complete a definition, a definition built from its
// fields in a wanted unit, and a definition's values in another unit.

#include "project/definitions/NodeDef.h"
#include "project/definitions/ObsDef.h"

#include <cstdint>

// Fills a missing standard deviation (when asked), scale and reference
// node; 1, or 0 for a null definition.
int CompleteObsDefinitionDefaults(sObsDef* definition, bool fillStdDev);
// The factor of the definition's unit (times the velocity for a range in
// time), optionally to metres for lengths and to radians for angles.
double GetObsUnitFactor(const sObsDef& definition, bool inMetres, bool anglesInRadians);
// The definition of the given fields, its values converted to `wantedUnit`
// (types 89 and 110 are never converted).
sObsDef InitObsDefinition(const sObsDef& fields, std::int32_t wantedUnit);

// Units of a node without any: Survey Unit, ECEF kind; 1, or 0 for null.
int SetDefaultNodeUnits(sNodeDef* node);
// The node of the given fields, its coordinates and sigmas converted to
// `wantedUnit` (x and y of a geographic node stay).
sNodeDef InitNodeDefinition(const sNodeDef& fields, std::uint8_t wantedUnit);
void GetNodeCoordinatesInSurveyUnit(double xyz[3], const sNodeDef& node);
void GetNodeCoordinatesInUnit(double xyz[3], const sNodeDef& node, int wantedUnit, int angularType);
