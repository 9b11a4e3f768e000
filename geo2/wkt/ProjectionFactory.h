#pragma once
// The projection factory: a PROJECTION method name written in free text and
// the PARAMETER list of a projected CRS to a map projection, every angle in
// radians, every length in metres and the scale in unity.

#include <memory>
#include <string>

#include "geo2/items/DatumEllipsoid.h"
#include "geo2/items/Ellipsoid.h"
#include "geo2/items/UnitOfMeasure.h"
#include "geo2/projections/MapProjection.h"
#include "geo2/wkt/WktParameter.h"

namespace Orv::geo2 {

// The method name lower-cased, each "_" read as a blank.
std::string normalize_projection_method(const std::string& method_name);

// Methods whose names the factory knows but whose maths it does not build
// (Laborde, the zoned Transverse Mercator grid, hyperbolic Cassini-Soldner,
// the near-conformal Lambert conic): refused, never built as a neighbour.
bool is_unbuilt_projection_method(const std::string& method_name);

// The class that the method's key words choose ("transverse_mercator",
// "mercator_a", "polar_stereographic_b", "hotine_oblique_mercator_swiss"
// ...), empty when none. Angular parameters are read in the angular unit
// unless they carry their own.
std::string map_projection_class(const std::string& method_name, const wkt_parameter_list& parameters,
                                 const unit_of_measure& angular_unit, bool web_mercator_hint = false);

// Null when the method is none of the factory's projections; a failure of a
// projection constructor propagates. A plain ellipsoid gives an unnamed datum
// ellipsoid. The caller names the projection and sets its units.
// A Mercator 1SP without "latitude_of_origin" and with zero central meridian
// and false origin is the spherical pseudo-Mercator only with the
// web-Mercator hint: the ellipsoidal World Mercator has the same shape.
std::unique_ptr<map_projection> make_map_projection(const ellipsoid& e, const std::string& method_name,
                                                    const wkt_parameter_list& parameters,
                                                    const unit_of_measure& angular_unit,
                                                    const unit_of_measure& linear_unit,
                                                    const unit_of_measure& scale_unit,
                                                    bool web_mercator_hint = false);

}  // namespace Orv::geo2
