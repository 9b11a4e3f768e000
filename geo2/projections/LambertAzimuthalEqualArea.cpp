#include "geo2/projections/LambertAzimuthalEqualArea.h"

#include <cmath>
#include <numbers>

#include "geo2/projections/ProjectionMaths.h"

namespace Orv::geo2 {
namespace {

constexpr double half_pi = std::numbers::pi / 2.0;
constexpr double near_origin = 1e-4;

using id = projection_parameter_id_t;

enum aspect : std::int32_t { oblique = 0, north_polar = 1, south_polar = 2 };

}  // namespace

lambert_azimuthal_equal_area::lambert_azimuthal_equal_area() { update(); }

lambert_azimuthal_equal_area::lambert_azimuthal_equal_area(const datum_ellipsoid& e, const geographic_origin& origin,
                                                           const grid_origin& false_origin, double k)
    : map_projection(e, origin, false_origin, k) {
    for (int i : {7, 8, 9, 10}) mark_set(id(i));
    if (k != 1.0) mark_set(id(11));
    update();
}

void lambert_azimuthal_equal_area::clone(std::unique_ptr<transform>& out) const {
    out = std::make_unique<lambert_azimuthal_equal_area>(*this);
}

void lambert_azimuthal_equal_area::inverse(std::unique_ptr<transform>& out) const {
    out = std::make_unique<reverse_lambert_azimuthal_equal_area>(*this);
}

void lambert_azimuthal_equal_area::update() {
    const double phi0 = origin().latitude;
    const double e = ellipsoid().e();
    const std::int32_t kind = std::fabs(phi0) < pole_limit ? oblique : phi0 > 0.0 ? north_polar : south_polar;
    // The aspect is derived, not given: its bit stays as it was.
    const bool was_set = is_set(id(27));
    set_axis_orientation(kind, false);
    mark_set(id(27), was_set);

    q_pole_ = authalic_q_pole(e);
    latitude_ = authalic_latitude_inverse(e);
    authalic_radius_ = ellipsoid().a() * std::sqrt(q_pole_ / 2.0);
    half_inverse_radius_ = 0.5 / authalic_radius_;
    polar_sign_ = kind == north_polar ? 1.0 : kind == south_polar ? -1.0 : 0.0;
    if (kind != oblique) {
        sin_beta0_ = std::sin(phi0);
        cos_beta0_ = std::cos(phi0);
        aspect_factor_ = 1.0;
        return;
    }
    const double beta0 = authalic_latitude(phi0, e);
    sin_beta0_ = std::sin(beta0);
    cos_beta0_ = std::cos(beta0);
    aspect_factor_ = ellipsoid().parallel_radius(phi0) / (authalic_radius_ * cos_beta0_);
}

// The polar radius is a·√(qP ∓ q): qP − q of φ at the north pole, of −φ at
// the south pole, formed without the cancellation next to the pole.
vertex<double>& lambert_azimuthal_equal_area::forward_point(vertex<double>& out, const vertex<double>& in) const {
    const double dl = adjust_longitude(in.x - origin().longitude);
    double sin_dl, cos_dl;
    sin_cos(dl, sin_dl, cos_dl);
    double x;
    double y;
    if (polar_sign_ != 0.0) {
        double sin_phi, cos_phi;
        sin_cos(in.y, sin_phi, cos_phi);
        const double rho =
            ellipsoid().a() * std::sqrt(authalic_q_to_pole(polar_sign_ * sin_phi, cos_phi, ellipsoid().e()));
        x = rho * sin_dl;
        y = -polar_sign_ * rho * cos_dl;
    } else {
        const authalic_sines beta = authalic_latitude_sines(in.y, ellipsoid().e(), q_pole_);
        const double sin_b = beta.sin_beta;
        const double cos_b = beta.cos_beta;
        const double b =
            authalic_radius_ * std::sqrt(2.0 / (1.0 + sin_beta0_ * sin_b + cos_beta0_ * cos_b * cos_dl));
        x = b * aspect_factor_ * cos_b * sin_dl;
        y = (b / aspect_factor_) * (cos_beta0_ * sin_b - sin_beta0_ * cos_b * cos_dl);
    }
    out = forward_frame(x, y, in.z);
    return out;
}

vertex<double>& lambert_azimuthal_equal_area::reverse_point(vertex<double>& out, const vertex<double>& in) const {
    vertex<double> v = reverse_frame(in);
    const std::int32_t kind = axis_orientation();
    if (kind != north_polar && kind != south_polar) {
        v.x /= aspect_factor_;
        v.y *= aspect_factor_;
    }
    const double rho = std::hypot(v.x, v.y);
    if (rho < near_origin) {
        out = {origin().longitude, origin().latitude, v.z};
        return out;
    }
    // With r = ρ/2Rq, c = 2·asin r has sin c = 2r·√(1 − r²) and
    // cos c = 1 − 2r²: the trigonometry of c without c's own functions.
    const double r = rho * half_inverse_radius_;
    const double sin_c = 2.0 * r * std::sqrt((1.0 - r) * (1.0 + r));
    const double cos_c = 1.0 - 2.0 * r * r;
    double phi;
    double dl;
    if (kind == north_polar || kind == south_polar) {
        // asin((qP − (ρ/a)²)/qP) as π/2 − 2·asin(ρ/2Rq), exact next to the pole;
        // sin β = cos c and cos β = sin c.
        const double beta = half_pi - 2.0 * std::asin(r);
        phi = kind == north_polar ? latitude_.from_angle(beta, cos_c, sin_c)
                                  : latitude_.from_angle(-beta, -cos_c, sin_c);
        dl = kind == north_polar ? std::atan2(v.x, -v.y) : std::atan2(v.x, v.y);
    } else {
        // β' from its sine and cosine (cos β' sin Δλ and cos β' cos Δλ are
        // the two arguments of Δλ): asin loses half the digits next to a
        // pole, whose image came back 3.5e-6° short.
        const double east = v.x * sin_c;
        const double north = rho * cos_beta0_ * cos_c - v.y * sin_beta0_ * sin_c;
        const double up = rho * cos_c * sin_beta0_ + v.y * sin_c * cos_beta0_;
        const double across = std::sqrt(east * east + north * north);
        const double inverse = 1.0 / std::sqrt(across * across + up * up);
        phi = latitude_.from_angle(std::atan2(up, across), up * inverse, across * inverse);
        dl = std::atan2(east, north);
    }
    out = {adjust_longitude_tolerant(origin().longitude + dl), phi, v.z};
    return out;
}

}  // namespace Orv::geo2
