#pragma once
// The angular unit of a projected CRS's base, in which the composed text
// states the conversion's angles: the reader takes every PARAMETER angle in
// the unit of the GEOGCS it stands under.

#include "geo2/epsg/EpsgDatabase.h"

namespace Orv::geo2::epsg_detail {

// The unit a GEOGCS of the coordinate system is written in: the one its name
// states, degrees (9102) for a sexagesimal representation or none.
epsg_code geographic_unit(epsg_database& reader, epsg_code cs);

// The conversion's parameters with their angles in the unit: a value stored
// in that unit as stored, any other converted from its degrees.
projection_parameter_map conversion_parameters_in(epsg_database& reader, epsg_code conversion,
                                                  epsg_code angular_unit);

}  // namespace Orv::geo2::epsg_detail
