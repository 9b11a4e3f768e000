/*
 * Maps longitude and latitude onto a conformal cone and back, the cone being fixed by one tangent
 * latitude or by two standard parallels. The compute functions turn the ellipsoid and latitudes
 * into the cone constant n, a radius scale and the radius of the origin, and store them through
 * set_cone. forward_point, reverse_point and convergence only read that state, so a changed
 * latitude or ellipsoid needs a recompute first. A cone with n next to zero is marked undefined
 * and makes all three throw. The variants reuse this path with a negated easting, a fixed turn
 * about the apex or extra axis scales.
 */
#include "geo2/projections/LambertConicConformal.h"

#include <cmath>
#include <numbers>

#include "geo2/operations/Operation.h"
#include "geo2/operations/ProjectionSupport.h"
#include "geo2/projections/ProjectionMaths.h"

namespace Orv::geo2 {
namespace {

constexpr double pi = std::numbers::pi;
constexpr double half_pi = pi / 2.0;
// Serves twice: as the bound that |n| must exceed for a usable cone, and as the gap in radians up
// to which two parallels count as one.
constexpr double tangent_limit = 1e-8;
constexpr double michigan_match = 1e-9;

using id = projection_parameter_id_t;

}  // namespace

// ---- the base ----

void lambert_conic_conformal_base::set_cone(double n, double radius_scale, double rho_origin) {
    // Rebuilt together with the cone constants, so that the reverse works with the same e as the
    // radius scale.
    conformal_inverse_ = conformal_latitude_inverse(ellipsoid().e());
    cone_constant_ = n;
    radius_scale_ = radius_scale;
    rho_origin_ = rho_origin;
}

void lambert_conic_conformal_base::compute_1sp_constants() {
    const double e = ellipsoid().e();
    const double phi0 = origin().latitude;
    const double t0 = ts_function(phi0, e);
    const double m0 = m_function(phi0, e);
    double n = std::sin(phi0);
    defined_ = std::fabs(n) > tangent_limit;
    if (!defined_) n = 1.0;
    // Carries the sign of n: on a southern cone this scale, the origin radius and every r are
    // negative, which reverse_point has to undo.
    const double radius_scale = ellipsoid().a() * m0 / (std::pow(t0, n) * n);
    set_cone(n, radius_scale, radius_scale * std::pow(t0, n));
}

void lambert_conic_conformal_base::compute_2sp_constants() {
    const double e = ellipsoid().e();
    const double phi1 = standard_parallel_1();
    const double phi2 = standard_parallel_2();
    const double tf = ts_function(origin().latitude, e);
    const double t1 = ts_function(phi1, e);
    const double m1 = m_function(phi1, e);
    double n = 0.0;
    // For equal parallels the quotient of logarithms is 0/0; sin φ1 is its limit, the tangent
    // cone.
    if (std::fabs(phi1 - phi2) <= tangent_limit) {
        n = std::sin(phi1);
    } else {
        const double t2 = ts_function(phi2, e);
        const double m2 = m_function(phi2, e);
        n = (std::log(m1) - std::log(m2)) / (std::log(t1) - std::log(t2));
    }
    // Parallels mirrored on the equator, such as 20° and −20°, have equal m, so n is 0 and no cone
    // exists.
    defined_ = std::fabs(n) > tangent_limit;
    if (!defined_) n = 1.0;
    // The first parallel is enough: n is chosen so that m/t^n is the same on both. The origin
    // radius below uses the latitude of the false origin instead, which need not be a standard
    // parallel.
    const double radius_scale = ellipsoid().a() * m1 / (std::pow(t1, n) * n);
    set_cone(n, radius_scale, radius_scale * std::pow(tf, n));
}

vertex<double>& lambert_conic_conformal_base::forward_point(vertex<double>& out, const vertex<double>& in) const {
    if (!defined_) throw undefined_result(in);
    // t^n of a southern cone as t(−φ)^−n (t(−φ) = 1/t(φ)): at φ = −90° t is
    // not infinite in floating point, and r came out 0.1 m instead of the apex.
    const double r = cone_constant_ >= 0.0
                         ? radius_scale_ * std::pow(ts_function_sincos(in.y, ellipsoid().e()), cone_constant_)
                         : radius_scale_ * std::pow(ts_function_sincos(-in.y, ellipsoid().e()), -cone_constant_);
    // The longitude difference is wrapped before it is multiplied by n. With n = 0.5 a difference
    // of 190° becomes −170° and θ = −85°; wrapping after the product would leave 95°, on the wrong
    // side of the cut.
    const double theta = cone_constant_ * adjust_longitude(in.x - origin().longitude) - theta_adjustment_;
    double sin_theta, cos_theta;
    sin_cos(theta, sin_theta, cos_theta);
    out = forward_frame(r * sin_theta, rho_origin_ - r * cos_theta, in.z);
    // The negation comes after the frame, so it covers the false easting too; the west variant
    // therefore stores that easting with its sign turned.
    if (westing()) out.x = -out.x;
    return out;
}

vertex<double>& lambert_conic_conformal_base::reverse_point(vertex<double>& out, const vertex<double>& in) const {
    if (!defined_) throw undefined_result(in);
    vertex<double> grid = in;
    // Undoes the last step of forward_point first, before the frame is removed.
    if (westing()) grid.x = -grid.x;
    const vertex<double> v = reverse_frame(grid);
    const double n = cone_constant_;
    double x = v.x;
    double dy = rho_origin_ - v.y;
    double r = std::hypot(x, dy);
    // A southern cone has negative radii, so all three signs are turned to make r/radius_scale_
    // positive and give atan2 the right quadrant. With n = −0.5, r = −1000 and Δλ = 0.2, forward
    // has θ = −0.1, x = 99.8, dy = −995; turned to −99.8 and 995 they give θ = −0.1 again, and θ/n
    // = 0.2.
    if (n < 0.0) {
        r = -r;
        x = -x;
        dy = -dy;
    }
    // At the apex r is 0, so t is 0 for a northern cone and infinite for a southern one: the pole
    // on the cone's own side.
    const double t = std::pow(r / radius_scale_, 1.0 / n);
    const double theta = std::atan2(x, dy);
    // The adjustment is added back before the division by n, since forward_point subtracts it
    // after the multiplication.
    out = {adjust_longitude_tolerant(origin().longitude + (theta + theta_adjustment_) / n),
           conformal_inverse_.from_t(t), v.z};
    return out;
}

double lambert_conic_conformal_base::convergence(const vertex<double>& p) const {
    if (!defined_) throw undefined_result(p);
    // The theta adjustment turns every meridian, the central one included.
    double a = p.x - origin().longitude - theta_adjustment_ / cone_constant_;
    // Wraps into [−π, π): 200° becomes 380° − 360° − 180° = −160°.
    if (a < -pi || a >= pi) a = a + pi - 2.0 * pi * std::floor((a + pi) / (2.0 * pi)) - pi;
    const bool folded = std::fabs(a) > half_pi;
    const double b = folded ? (a < 0.0 ? -pi - a : pi - a) : a;
    double g = std::fabs(cone_constant_ * b);
    if (g > pi) g = 2.0 * pi - g;
    if (folded) g = pi - g;
    if (b < 0.0) g = -g;
    if (p.y < 0.0) g = -g;
    return g;
}

// ---- 1SP and 1SP West ----

lambert_conic_conformal_1sp::lambert_conic_conformal_1sp() {
    set_variant(1, false);
    compute_1sp_constants();
}

lambert_conic_conformal_1sp::lambert_conic_conformal_1sp(const datum_ellipsoid& e, const geographic_origin& origin,
                                                         const grid_origin& false_origin, double k)
    : lambert_conic_conformal_base(e, origin, false_origin, k) {
    for (int i : {7, 8, 9, 10, 11}) mark_set(id(i));
    set_variant(1, false);
    compute_1sp_constants();
}

void lambert_conic_conformal_1sp::clone(std::unique_ptr<transform>& out) const {
    out = std::make_unique<lambert_conic_conformal_1sp>(*this);
}

void lambert_conic_conformal_1sp::inverse(std::unique_ptr<transform>& out) const {
    out = std::make_unique<reverse_lambert_conic_conformal_1sp>(*this);
}

lambert_conic_conformal_1sp_west::lambert_conic_conformal_1sp_west() { set_axis_orientation(3, false); }

lambert_conic_conformal_1sp_west::lambert_conic_conformal_1sp_west(const datum_ellipsoid& e,
                                                                   const geographic_origin& origin,
                                                                   const grid_origin& false_origin, double k)
    : lambert_conic_conformal_1sp(e, origin, false_origin, k) {
    // The constants were already computed by the base constructor and stay valid, because neither
    // the orientation nor the false origin enters them.
    set_axis_orientation(3, false);
    set_false_origin(-false_origin.easting, false_origin.northing, false);
}

lambert_conic_conformal_1sp_west::lambert_conic_conformal_1sp_west(const datum_ellipsoid& e,
                                                                   const geographic_origin& origin,
                                                                   const grid_origin& false_origin, double k,
                                                                   east_north_orientation_t)
    : lambert_conic_conformal_1sp(e, origin, false_origin, k) {
    // The tag argument only selects this overload; here the false easting is kept with the sign it
    // was given.
    set_axis_orientation(1, false);
}

lambert_conic_conformal_1sp_west::lambert_conic_conformal_1sp_west(const lambert_conic_conformal_base& other)
    : lambert_conic_conformal_1sp(other) {
    if (axis_orientation() == 0) set_axis_orientation(3, false);
}

// This override is needed although the parent has one: the inherited clone would build a plain 1SP
// object and lose the west handling of parameter changes. The same holds for inverse.
void lambert_conic_conformal_1sp_west::clone(std::unique_ptr<transform>& out) const {
    out = std::make_unique<lambert_conic_conformal_1sp_west>(*this);
}

void lambert_conic_conformal_1sp_west::inverse(std::unique_ptr<transform>& out) const {
    out = std::make_unique<reverse_lambert_conic_conformal_1sp_west>(*this);
}

void lambert_conic_conformal_1sp_west::parameter_changed(id_t changed) {
    // A change of orientation turns the sign of the stored false easting and leaves the cone
    // alone; other parameters may move the cone but not that sign.
    if (changed == 27) {
        set_false_origin(-false_origin().easting, false_origin().northing, false);
    } else {
        compute_1sp_constants();
    }
}

void lambert_conic_conformal_1sp_west::update() {
    compute_1sp_constants();
    // Expects a freshly assigned false easting with its sign not yet turned; a second call on the
    // same values would turn it back.
    if (axis_orientation() == 3) set_false_origin(-false_origin().easting, false_origin().northing, false);
}

// ---- 2SP, Belgium and Michigan ----

lambert_conic_conformal_2sp::lambert_conic_conformal_2sp() {
    set_variant(2, false);
    compute_2sp_constants();
}

lambert_conic_conformal_2sp::lambert_conic_conformal_2sp(const datum_ellipsoid& e,
                                                         const geographic_origin& false_origin_geographic,
                                                         const grid_origin& false_origin, double k, double phi1,
                                                         double phi2)
    : lambert_conic_conformal_base(e, false_origin_geographic, false_origin, k) {
    for (int i : {7, 8, 9, 10}) mark_set(id(i));
    // A scale of exactly 1 leaves the parameter unmarked, unlike the 1SP constructor, which marks
    // it always.
    if (k != 1.0) mark_set(id(11));
    set_variant(2, false);
    // Must come before the constants are computed, as they read both parallels from the object.
    set_standard_parallels(phi1, phi2, false);
    compute_2sp_constants();
}

void lambert_conic_conformal_2sp::clone(std::unique_ptr<transform>& out) const {
    out = std::make_unique<lambert_conic_conformal_2sp>(*this);
}

void lambert_conic_conformal_2sp::inverse(std::unique_ptr<transform>& out) const {
    out = std::make_unique<reverse_lambert_conic_conformal_2sp>(*this);
}

lambert_conic_conformal_2sp_belgium::lambert_conic_conformal_2sp_belgium() {
    theta_adjustment_ = belgium_theta_adjustment;
}

lambert_conic_conformal_2sp_belgium::lambert_conic_conformal_2sp_belgium(
    const datum_ellipsoid& e, const geographic_origin& false_origin_geographic, const grid_origin& false_origin,
    double k, double phi1, double phi2)
    : lambert_conic_conformal_2sp(e, false_origin_geographic, false_origin, k, phi1, phi2) {
    theta_adjustment_ = belgium_theta_adjustment;
}

lambert_conic_conformal_2sp_belgium::lambert_conic_conformal_2sp_belgium(const lambert_conic_conformal_2sp& other)
    : lambert_conic_conformal_2sp(other) {
    // The copied cone constants remain valid: the adjustment is applied to θ in the point
    // functions and does not enter them.
    theta_adjustment_ = belgium_theta_adjustment;
}

void lambert_conic_conformal_2sp_belgium::clone(std::unique_ptr<transform>& out) const {
    out = std::make_unique<lambert_conic_conformal_2sp_belgium>(*this);
}

void lambert_conic_conformal_2sp_belgium::inverse(std::unique_ptr<transform>& out) const {
    out = std::make_unique<reverse_lambert_conic_conformal_2sp_belgium>(*this);
}

void lambert_conic_conformal_2sp_belgium::parameter_changed(id_t) {
    // Set again whichever parameter changed, so the turn stays fixed for this variant.
    theta_adjustment_ = belgium_theta_adjustment;
    compute_2sp_constants();
}

// Assigned values need the constants of their own parallels as well.
void lambert_conic_conformal_2sp_belgium::update() {
    theta_adjustment_ = belgium_theta_adjustment;
    compute_2sp_constants();
}

lambert_conic_conformal_2sp_michigan::lambert_conic_conformal_2sp_michigan() { apply_scaling_factor(); }

lambert_conic_conformal_2sp_michigan::lambert_conic_conformal_2sp_michigan(
    const datum_ellipsoid& e, const geographic_origin& false_origin_geographic, const grid_origin& false_origin,
    double k, double phi1, double phi2)
    : lambert_conic_conformal_2sp(e, false_origin_geographic, false_origin, k, phi1, phi2) {
    apply_scaling_factor();
}

lambert_conic_conformal_2sp_michigan::lambert_conic_conformal_2sp_michigan(const lambert_conic_conformal_2sp& other)
    : lambert_conic_conformal_2sp(other) {
    // Set before apply_scaling_factor, which reads it.
    ellipsoid_scaling_factor_ = michigan_ellipsoid_scaling_factor;
    apply_scaling_factor();
}

void lambert_conic_conformal_2sp_michigan::clone(std::unique_ptr<transform>& out) const {
    out = std::make_unique<lambert_conic_conformal_2sp_michigan>(*this);
}

void lambert_conic_conformal_2sp_michigan::inverse(std::unique_ptr<transform>& out) const {
    out = std::make_unique<reverse_lambert_conic_conformal_2sp_michigan>(*this);
}

void lambert_conic_conformal_2sp_michigan::apply_scaling_factor() {
    const double k0 = scale_factor();
    const double big_k = ellipsoid_scaling_factor_;
    // A scale factor that already equals K is left alone, so that K is not applied twice. With K =
    // 1.00004, k0 = 1 gives axis scales of 1.00004, k0 = 0.9999 gives about 0.99994, and k0 =
    // 1.00004 changes nothing instead of giving 1.00008. Heights keep the scale 1.
    if (std::fabs(1.0 - k0) <= michigan_match || std::fabs(big_k - k0) > michigan_match) {
        set_axis_scales(big_k * k0, big_k * k0, 1.0);
    }
}

void lambert_conic_conformal_2sp_michigan::parameter_changed(id_t) {
    apply_scaling_factor();
    compute_2sp_constants();
}

// Assigned values need the constants of their own parallels as well.
void lambert_conic_conformal_2sp_michigan::update() {
    apply_scaling_factor();
    compute_2sp_constants();
}

}  // namespace Orv::geo2
