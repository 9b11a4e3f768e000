#pragma once
// The bare geometry of a reference ellipsoid of revolution: the two
// semi-axes and the flattening and eccentricities derived from them, with
// the radii of curvature the projections and datum operations call. Lengths
// are in the unit of the semi-major axis (metres throughout the library),
// angles in radians. An inverse flattening of 0 (or less) is a sphere.

namespace Orv::geo2 {

class ellipsoid {
public:
    ellipsoid(double a, double inverse_flattening);
    static ellipsoid from_axes(double a, double b);
    static ellipsoid from_eccentricity_squared(double a, double e2);
    ellipsoid(const ellipsoid&) = default;
    ellipsoid& operator=(const ellipsoid&) = default;
    virtual ~ellipsoid() = default;

    double a() const { return a_; }
    double b() const { return b_; }
    double f() const { return f_; }
    double e() const { return e_; }
    double e_prime() const { return e_prime_; }
    double e2() const { return e2_; }
    double e_prime2() const { return e_prime2_; }
    // 1/f, 0 for a sphere.
    double inverse_flattening() const { return f_ != 0.0 ? 1.0 / f_ : 0.0; }

    // Both semi-axes closer than 0.1 mm (strict).
    bool operator==(const ellipsoid& other) const;
    bool operator!=(const ellipsoid& other) const { return !(*this == other); }
    // Both semi-axes closer than the tolerance (strict).
    bool equals(const ellipsoid& other, double tolerance) const;

    // The _sin forms take s = sin(latitude) for callers that have it.
    double meridian_radius(double latitude) const;
    double meridian_radius_sin(double s) const;
    double prime_vertical_radius(double latitude) const;
    double prime_vertical_radius_sin(double s) const;
    double parallel_radius(double latitude) const;
    double parallel_radius_sin(double s) const;
    // N / M.
    double radius_ratio(double latitude) const;
    double radius_ratio_sin(double s) const;
    // W = sqrt(1 - e² s²).
    double w_sin(double s) const;
    // sqrt(1 + e'² x²); V = sqrt(N / M) for x = cos(latitude).
    double v_of(double x) const;
    // sqrt(M N).
    double gaussian_radius(double latitude) const;
    double gaussian_radius_sin(double s) const;
    // Euler's radius in the direction of the azimuth.
    double azimuth_radius(double latitude, double azimuth) const;
    double geocentric_radius(double latitude) const;
    // Reduces a distance at height h to the ellipsoid.
    double height_scale(double latitude, double height) const;

    // Series to e⁸.
    double quarter_meridian() const;
    double mean_axis_radius() const;
    double mean_radius() const;
    // a for a sphere (the formula's limit).
    double authalic_radius() const;
    double volumetric_radius() const;
    // The approximation from the 1.5th powers of the axes.
    double rectifying_radius() const;

private:
    double a_;
    double b_;
    double f_ = 0.0;
    double e_ = 0.0;
    double e_prime_ = 0.0;
    double e2_ = 0.0;
    double e_prime2_ = 0.0;
};

// An inverse flattening of 0 stands for a sphere in all of these.
double semi_minor_axis(double a, double inverse_flattening);
double inverse_flattening(double a, double b);
double flattening(double a, double b);
double eccentricity(double inverse_flattening, bool squared);
double second_eccentricity(double inverse_flattening, bool squared);

}  // namespace Orv::geo2
