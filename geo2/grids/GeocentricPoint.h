#pragma once
// Geocentric Cartesian coordinates to longitude, latitude and ellipsoidal
// height by the fixed-point iteration on the latitude. Every geocentric to
// geographic conversion of the library goes through it.

#include "geo2/items/Ellipsoid.h"
#include "geo2/operations/Vertex.h"

namespace Orv::geo2 {

// (X, Y, Z) in metres to (longitude, latitude, height), radians and metres.
// Within 1 mm of the equatorial plane the point is taken on the equator,
// within 1 mm of the polar axis on the pole; elsewhere at most 20 rounds,
// stopping once a round moves the latitude by less than 1.5696105811844188e-11
// rad and the height by less than 0.1 mm. The longitude is atan2(Y, X).
vertex<double> geocentric_to_geographic_point(const ellipsoid& e, double e2, double x, double y, double z);

}  // namespace Orv::geo2
