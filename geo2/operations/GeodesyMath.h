#pragma once
// Free helpers of the geodesy library beside the projection support
// functions: latitude and longitude normalisation, UTM zone arithmetic,
// bearings, the rotation to local east, north and up and the covariances
// rotated with it. Angles are radians unless a name says degrees.

#include <array>
#include <utility>

#include "geo2/operations/Matrix4.h"
#include "geo2/operations/Vertex.h"

namespace Orv::geo2 {

using matrix3 = std::array<std::array<double, 3>, 3>;

// One wrap into −180..180.
double normalize_longitude_degrees(double lon);
// A latitude beyond a pole folds back over it onto the longitude opposite;
// then one wrap of the longitude. The radian form allows 1e-8 over π/2 and π.
void normalize_lat_lon_degrees(double& lat, double& lon);
void normalize_lat_lon_radians(double& lat, double& lon);

// 0 outside −80..84 degrees of latitude, else utm_zone (ProjectionSupport.h).
int utm_zone_of_position(double lon_degrees, double lat_degrees, bool strict);
// (zone − 1)·6 − 177 degrees; 0 outside 1..60.
double utm_central_meridian(int zone);
// The central meridian of the zone of the longitude, in the longitude's own
// range (180..360 stays there); 0 outside −180..360.
double utm_zone_central_meridian(double lon_degrees);
// ((a^1.5 + b^1.5) / 2)^(2/3).
double power_mean_3_2(double a, double b);

// Clockwise from the y axis, in 0..2π.
double bearing_between(const vertex<double>& a, const vertex<double>& b);
double bearing_of(const vertex<double>& v);
// From the origin to the centre of the circle of radius r through the
// origin and p, on its clockwise side; NaN when p is farther than 2r.
double bearing_to_arc_centre(const vertex<double>& p, double r);
std::pair<double, double> sin_cos(double a);
vertex<double> swap_xy(const vertex<double>& p);

// Columns: the east, north and up unit vectors in geocentric coordinates.
matrix3 local_rotation(double lon, double lat);
// A rotation by a about the vertical.
matrix3 vertical_rotation(double a);
// Mᵀ C M with the rotation in the upper-left block of M and 1 below right:
// a geocentric covariance (and a fourth, unrotated component) in east,
// north and up, or turned by a about the vertical.
matrix4 rotate_covariance_to_local(double lon, double lat, const matrix4& c);
matrix4 rotate_covariance_to_local(double a, const matrix4& c);
// East, north and up variances of independent geocentric ones.
vertex<double> local_variances(double lon, double lat, const vertex<double>& variances);
// The symmetric matrix of an upper triangle with the first two axes exchanged.
matrix4 swap_symmetric_xy(const matrix4& upper);

}  // namespace Orv::geo2
