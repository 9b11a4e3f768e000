#pragma once
// Geocentric Cartesian coordinates to longitude, latitude and ellipsoidal
// height by the fixed-point iteration on the latitude. Every geocentric to
// geographic conversion of the library goes through it; three other methods
// are offered beside it, which no operation uses. e2 is the eccentricity
// squared the caller holds with the ellipsoid.

#include <cmath>

#include "geo2/items/Ellipsoid.h"
#include "geo2/operations/Vertex.h"
#include "geo2/projections/Geodesic.h"

namespace Orv::geo2 {

// (X, Y, Z) in metres to (longitude, latitude, height), radians and metres.
// Within 1 mm of the equatorial plane the point is taken on the equator,
// within 1 mm of the polar axis on the pole. From about 120 km below the
// ellipsoid to 200 km above it (on ellipsoids flattened by at most 1/200)
// one round from Bowring's formula, unchecked, gives the answer to
// rounding. Elsewhere at most 20 rounds, stopping once a round moves the
// latitude by less than 1.5696105811844188e-11 rad: farther than a/2 from
// the centre from Bowring's formula; nearer from the latitude of a point on
// the ellipsoid, also waiting for the height to move by less than 0.1 mm.
// The longitude is atan2(Y, X).
vertex<double> geocentric_to_geographic_point(const ellipsoid& e, double e2, double x, double y, double z);

// The iteration φ = atan((Z + e²N sin φ) / p), at most 20 rounds, stopping
// once the latitude moves by less than 1.5696105811844188e-11 rad.
vertex<double> geocentric_to_geographic_fixed_point(const ellipsoid& e, double e2, const vertex<double>& xyz);
// Bowring's formula, one step from the parametric latitude: about 0.1 mm
// within ±10 km of the ellipsoid.
vertex<double> geocentric_to_geographic_bowring(const ellipsoid& e, double e2, const vertex<double>& xyz);
// Vermeille's closed form; it does not apply near the centre of the Earth.
vertex<double> geocentric_to_geographic_vermeille(const ellipsoid& e, double e2, const vertex<double>& xyz);

// A NaN, quiet or signalling; a point with any coordinate NaN.
inline bool is_nan(double v) { return std::isnan(v); }
inline bool is_nan(const vertex<double>& p) { return is_nan(p.x) || is_nan(p.y) || is_nan(p.z); }
inline bool is_nan(const geodesic_point& p) { return is_nan(p.longitude) || is_nan(p.latitude); }

}  // namespace Orv::geo2
