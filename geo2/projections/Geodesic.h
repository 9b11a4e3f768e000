#pragma once
// The direct and inverse geodesic problems on the ellipsoid (Bessel's
// auxiliary sphere, the distance and longitude integrals as binomial
// series), the great-circle problems on the unit sphere and on a sphere of
// a given radius, and the rhumb-line problems on a sphere. Points are
// (longitude, latitude) in radians, distances in the unit of the semi-major
// axis, azimuths clockwise from north. Nothing here allocates.

#include "geo2/items/Ellipsoid.h"
#include "geo2/projections/Sphere.h"

namespace Orv::geo2 {

struct geodesic_point {
    double longitude = 0.0;
    double latitude = 0.0;
};

// A line from its first point: its length and the azimuth it leaves with.
struct geodesic_line {
    double distance = 0.0;
    double azimuth = 0.0;
};

inline constexpr double geodesic_tolerance = 1.5696105811844187e-14;
inline constexpr double geodesic_azimuth_tolerance = 1.5696105811844188e-11;
inline constexpr int geodesic_max_rounds = 20;

double normalize_zero_two_pi(double x);
double normalize_minus_pi_pi(double x);

// The integral of sqrt(1 + e'² cos²α0 sin²σ) from σ1 to σ2.
double geodesic_distance_integral(double ep2, double cos_alpha0, double sigma1, double sigma2);
// The series of the longitude correction from σ1 to σ2.
double geodesic_longitude_integral(double ep2, double a_over_b, double cos_alpha0, double sigma1,
                                   double sigma2);

// Azimuth in [0, 2π). Lines longer than 3/4 of a meridian and those on
// which the longitude iteration does not settle (near-antipodal points) are
// solved by Newton on the azimuth with the reduced length; meridians and
// the equator keep aiming geodesic_direct.
geodesic_line geodesic_inverse(const ellipsoid& e, geodesic_point p1, geodesic_point p2);
// Longitude in [−π, π).
geodesic_point geodesic_direct(const ellipsoid& e, geodesic_point p1, double s, double azimuth);

// σ the central angle on the unit sphere, α in [0, 2π).
geodesic_line great_circle_inverse(geodesic_point p1, geodesic_point p2);
geodesic_point great_circle_direct(geodesic_point p1, double delta, double azimuth);

geodesic_line rhumb_line_inverse(const sphere& s, geodesic_point p1, geodesic_point p2);
geodesic_point rhumb_line_direct(const sphere& s, geodesic_point p1, double d, double azimuth);

// ln(tan(π/4 + φ2/2) / tan(π/4 + φ1/2)).
double isometric_latitude_difference(double phi1, double phi2);

}  // namespace Orv::geo2
