#include "geo2/operations/AffineCompositions.h"

#include <cmath>

#include "geo2/operations/LongitudeRotation.h"
#include "geo2/projections/Geocentric.h"

namespace Orv::geo2 {

namespace {

constexpr double length_noise = 1e-6;
constexpr double rounding_noise = 1e-15;

void zero_below(double& v, double limit) {
    if (std::fabs(v) < limit) v = 0.0;
}

void zero_below(vertex<double>& v, double limit) {
    zero_below(v.x, limit);
    zero_below(v.y, limit);
    zero_below(v.z, limit);
}

vertex<double> scaled(const vertex<double>& v, double f) { return {v.x * f, v.y * f, v.z * f}; }
vertex<double> negated(const vertex<double>& v) { return {-v.x, -v.y, -v.z}; }

}  // namespace

affine translation_affine(const vertex<double>& t) { return affine(matrix4::translation(t)); }

affine rotation_scale_affine(const vertex<double>& r, double ds, std::int32_t convention) {
    switch (convention) {
        case 2:
            return affine(matrix4::small_rotation_scaled(r.x, r.y, r.z, 1.0 + ds));
        case 1:
            return compose(matrix4::scale(1.0 + ds), matrix4::small_rotation(r));
        default:
            return compose(matrix4::scale(1.0 + ds), matrix4::rotation_xyz(r.x, r.y, r.z));
    }
}

affine molodensky_badekas_affine(const vertex<double>& p, const vertex<double>& t, const vertex<double>& r,
                                 double ds, std::int32_t convention) {
    return affine(matrix4::translation(negated(p)) * rotation_scale_affine(r, ds, convention).matrix() *
                  matrix4::translation(t) * matrix4::translation(p));
}

affine helmert_affine(const vertex<double>& t, const vertex<double>& r, double ds) {
    return affine(matrix4::scale(1.0 + ds) * matrix4::small_rotation(r) * matrix4::translation(t));
}

std::int32_t reverse_helmert(vertex<double>& p, vertex<double>& t, vertex<double>& r, double& ds,
                             std::int32_t rotation_sign_after, std::int32_t convention) {
    if (rotation_sign_after == 0) r = negated(r);
    if (convention == 2 || p.x != 0.0 || p.y != 0.0 || p.z != 0.0) {
        ds = -ds;
        p = {p.x + t.x, p.y + t.y, p.z + t.z};
        t = negated(t);
    } else {
        ds = -ds / (ds + 1.0);
        t = negated(rotation_scale_affine(r, ds, convention).matrix().apply(t));
    }
    if (rotation_sign_after == 1) r = negated(r);
    zero_small_helmert_values(p, t, r, ds);
    return rotation_sign_after;
}

std::int32_t reverse_helmert_in_units(vertex<double>& t, vertex<double>& r, double& ds,
                                      std::int32_t rotation_sign_after, std::int32_t convention,
                                      double length_factor, double angle_factor, double scale_factor) {
    vertex<double> p{};
    return reverse_helmert_in_units(p, t, r, ds, rotation_sign_after, convention, length_factor, angle_factor,
                                    scale_factor);
}

std::int32_t reverse_helmert_in_units(vertex<double>& p, vertex<double>& t, vertex<double>& r, double& ds,
                                      std::int32_t rotation_sign_after, std::int32_t convention,
                                      double length_factor, double angle_factor, double scale_factor) {
    p = scaled(p, length_factor);
    t = scaled(t, length_factor);
    r = scaled(r, angle_factor);
    ds *= scale_factor;
    const std::int32_t result = reverse_helmert(p, t, r, ds, rotation_sign_after, convention);
    p = scaled(p, 1.0 / length_factor);
    t = scaled(t, 1.0 / length_factor);
    r = scaled(r, 1.0 / angle_factor);
    ds /= scale_factor;
    return result;
}

double reverse_scale_difference(double ds, double factor) { return -ds / (ds * factor + 1.0); }

void zero_small_helmert_values(vertex<double>& p, vertex<double>& t, vertex<double>& r, double& ds) {
    zero_below(p, length_noise);
    zero_below(t, length_noise);
    zero_below(r, rounding_noise);
    zero_below(ds, rounding_noise);
}

combine geographic_chain(const ellipsoid& source, const transform& t, const ellipsoid& target) {
    std::unique_ptr<transform> copy;
    t.clone(copy);
    return combine(std::make_unique<geographic_to_geocentric>(source), std::move(copy),
                   std::make_unique<geocentric_to_geographic>(target));
}

combine geographic_chain(const prime_meridian& source_meridian, const ellipsoid& source, const transform& t,
                         const ellipsoid& target, const prime_meridian& target_meridian) {
    std::unique_ptr<transform> copy;
    t.clone(copy);
    return combine(std::make_unique<longitude_rotation>(source_meridian.longitude()),
                   std::make_unique<geographic_to_geocentric>(source), std::move(copy),
                   std::make_unique<geocentric_to_geographic>(target),
                   std::make_unique<longitude_rotation>(-target_meridian.longitude()));
}

}  // namespace Orv::geo2
