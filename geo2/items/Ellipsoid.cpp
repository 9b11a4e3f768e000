/*
 * Derives the shape of an ellipsoid of revolution from its major axis and inverse flattening, and
 * computes radii of curvature, mean radii and the meridian length from it. The constructor works
 * out the minor axis and the eccentricities once, and the methods only read them. Methods ending
 * in _sin take the sine of the latitude, which saves a caller that has it a second call; the
 * others compute it and pass it on. Angles are in radians, and an inverse flattening of 0 means a
 * sphere throughout.
 */
#include "geo2/items/Ellipsoid.h"

#include <cmath>

namespace Orv::geo2 {

namespace {

constexpr double kHalfPi = 1.5707963267948966;

// 1/d, or 0 (a sphere) when d is exactly 0.
double reciprocal_or_sphere(double d) { return d == 0.0 ? 0.0 : 1.0 / d; }

}  // namespace

// Zero, negative and NaN inverse flattenings all leave b equal to a. For 6378137 and
// 298.257223563, f is 0.00335281, b is 6356752.3142 and e2_ is 0.00669438.
ellipsoid::ellipsoid(double a, double inverse_flattening) : a_(a), b_(a) {
    // A NaN fails this test too: the sphere stays.
    if (inverse_flattening > 0.0) {
        f_ = 1.0 / inverse_flattening;
        b_ = (1.0 - f_) * a_;
        const double d = a_ * a_ - b_ * b_;
        e2_ = d / (a_ * a_);
        e_prime2_ = d / (b_ * b_);
        e_ = std::sqrt(e2_);
        e_prime_ = std::sqrt(e_prime2_);
    }
}

// 1 - b / a is the flattening. With b greater than a it is negative, and the constructor then
// keeps a sphere of radius a.
ellipsoid ellipsoid::from_axes(double a, double b) { return ellipsoid(a, reciprocal_or_sphere(1.0 - b / a)); }

// Uses f = 1 - sqrt(1 - e2): 0.00669438 gives 0.00335281, so an inverse of about 298.257.
ellipsoid ellipsoid::from_eccentricity_squared(double a, double e2) {
    return ellipsoid(a, reciprocal_or_sphere(1.0 - std::sqrt(1.0 - e2)));
}

bool ellipsoid::operator==(const ellipsoid& other) const { return equals(other, 1e-4); }

// Compares the two axes only, as the rest follows from them. The test is strict, so a tolerance of
// 0 fails even for identical ellipsoids, and so does a NaN axis.
bool ellipsoid::equals(const ellipsoid& other, double tolerance) const {
    return tolerance > std::fabs(a_ - other.a_) && tolerance > std::fabs(b_ - other.b_);
}

double ellipsoid::meridian_radius(double latitude) const { return meridian_radius_sin(std::sin(latitude)); }

// The radius of curvature along the meridian, smallest at the equator of a flattened ellipsoid:
// a(1 - e2) there and a / sqrt(1 - e2) at the poles.
double ellipsoid::meridian_radius_sin(double s) const {
    const double w = w_sin(s);
    return a_ * (1.0 - e2_) / (w * w * w);
}

double ellipsoid::prime_vertical_radius(double latitude) const {
    return prime_vertical_radius_sin(std::sin(latitude));
}

double ellipsoid::prime_vertical_radius_sin(double s) const { return a_ / w_sin(s); }

double ellipsoid::parallel_radius(double latitude) const {
    return prime_vertical_radius_sin(std::sin(latitude)) * std::cos(latitude);
}

// Takes the cosine as sqrt(1 - s * s), so s must lie within -1 and 1; beyond that the result is
// NaN.
double ellipsoid::parallel_radius_sin(double s) const { return a_ / w_sin(s) * std::sqrt(1.0 - s * s); }

double ellipsoid::radius_ratio(double latitude) const { return radius_ratio_sin(std::sin(latitude)); }

// Prime vertical radius over meridian radius, reduced to w squared / (1 - e2): 1 at the poles,
// about 1.00674 at the equator for WGS 84.
double ellipsoid::radius_ratio_sin(double s) const { return (1.0 - e2_ * s * s) / (1.0 - e2_); }

double ellipsoid::w_sin(double s) const { return std::sqrt(1.0 - e2_ * s * s); }

// With x the cosine of the latitude, this equals w_sin of its sine divided by sqrt(1 - e2).
double ellipsoid::v_of(double x) const { return std::sqrt(1.0 + e_prime2_ * x * x); }

double ellipsoid::gaussian_radius(double latitude) const { return gaussian_radius_sin(std::sin(latitude)); }

// The geometric mean of the meridian and prime vertical radii, in closed form.
double ellipsoid::gaussian_radius_sin(double s) const { return a_ * std::sqrt(1.0 - e2_) / (1.0 - e2_ * s * s); }

// Euler's formula: azimuth 0 gives the meridian radius, a quarter turn the prime vertical radius.
double ellipsoid::azimuth_radius(double latitude, double azimuth) const {
    const double s = std::sin(latitude);
    const double sa = std::sin(azimuth);
    const double sa2 = sa * sa;
    return 1.0 / ((1.0 - sa2) / meridian_radius_sin(s) + sa2 / prime_vertical_radius_sin(s));
}

// Distance from the centre to the surface point at a geodetic latitude: a at the equator, b at the
// poles.
double ellipsoid::geocentric_radius(double latitude) const {
    const double s = std::sin(latitude);
    const double c = std::cos(latitude);
    const double k = 1.0 - e2_;
    return a_ * std::sqrt(c * c + k * k * s * s) / w_sin(s);
}

// Example: with r = 6371000 and a height of 1000 the factor is about 0.999843.
double ellipsoid::height_scale(double latitude, double height) const {
    const double r = gaussian_radius(latitude);
    return r / (r + height);
}

// The arc from equator to pole as a series in e2, cut after the fourth power. The coefficients are
// 3/4, 45/64, 175/256 and 11025/16384 over one denominator; a sphere gives a quarter circle.
double ellipsoid::quarter_meridian() const {
    const double x = e2_;
    return a_ * (1.0 - x) * kHalfPi *
           (1.0 + (12288.0 * x + 11520.0 * x * x + 11200.0 * x * x * x + 11025.0 * x * x * x * x) / 16384.0);
}

double ellipsoid::mean_axis_radius() const { return a_ * (1.0 - f_ / 2.0); }

double ellipsoid::mean_radius() const { return a_ * (1.0 - f_ / 3.0); }

// The sphere of equal surface. The formula divides by e_, so a sphere has to return early.
double ellipsoid::authalic_radius() const {
    if (e_ == 0.0) return a_;
    return a_ * std::pow(0.5 * (1.0 - std::log((1.0 - e_) / (1.0 + e_)) * (1.0 - e2_) / (2.0 * e_)), 0.5);
}

// The sphere of equal volume: the cube root of a * a * b, with b = a(1 - f).
double ellipsoid::volumetric_radius() const { return a_ * std::pow(1.0 - f_, 0.3333333333333333); }

double ellipsoid::rectifying_radius() const {
    return std::pow((std::pow(b_, 1.5) + std::pow(a_, 1.5)) * 0.5, 0.6666666666666666);
}

double semi_minor_axis(double a, double inverse_flattening) {
    if (inverse_flattening == 0.0) return a;
    return (1.0 - 1.0 / inverse_flattening) * a;
}

// Equal axes return 0, which semi_minor_axis above reads back as a sphere, instead of dividing by
// zero.
double inverse_flattening(double a, double b) { return a == b ? 0.0 : a / (a - b); }

double flattening(double a, double b) { return a == b ? 0.0 : (a - b) / a; }

double eccentricity(double inverse_flattening, bool squared) {
    // 0 is a sphere here as in the class, not the f = infinity of 1/0.
    if (inverse_flattening == 0.0) return 0.0;
    const double f = 1.0 / inverse_flattening;
    const double e2 = (2.0 - f) * f;
    return squared ? e2 : std::sqrt(e2);
}

// A sphere passes through as 0; 298.257223563 gives about 0.00673950 squared.
double second_eccentricity(double inverse_flattening, bool squared) {
    const double e2 = eccentricity(inverse_flattening, true);
    const double ep2 = e2 / (1.0 - e2);
    return squared ? ep2 : std::sqrt(ep2);
}

}  // namespace Orv::geo2
