#include "geo2/projections/AmericanPolyconic.h"

#include <cmath>
#include <numbers>

#include "geo2/operations/Operation.h"
#include "geo2/projections/ProjectionMaths.h"

namespace Orv::geo2 {
namespace {

constexpr double pi = std::numbers::pi;
constexpr double quarter_tolerance = 1e-8;
// Below this |y′| (metres) the point lies on the equator.
constexpr double equator_northing = 1e-4;

double fold(double x) { return x >= 0.0 ? pi - x : -pi - x; }

}  // namespace

american_polyconic::american_polyconic(const datum_ellipsoid& e, const geographic_origin& origin,
                                       const grid_origin& false_origin, double k)
    : map_projection(e, origin, false_origin, k) {
    for (int id = 7; id <= 10; ++id) mark_set(id_t(id));
    if (k != 1.0) mark_set(id_t(11));
    update();
}

void american_polyconic::update() {
    const double e2 = ellipsoid().e2(), e4 = e2 * e2, e6 = e4 * e2;
    arc_ = {1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0, -3.0 * e2 / 8.0 - 3.0 * e4 / 32.0 - 45.0 * e6 / 1024.0,
            15.0 * e4 / 256.0 + 45.0 * e6 / 1024.0, -35.0 * e6 / 3072.0};
    arc_derivative_ = {arc_[0], 2.0 * arc_[1], 4.0 * arc_[2], 6.0 * arc_[3]};
    m0_ = meridian_arc(origin().latitude);
}

double american_polyconic::meridian_arc(double phi) const {
    return ellipsoid().a() *
           (arc_[0] * phi + arc_[1] * std::sin(2.0 * phi) + arc_[2] * std::sin(4.0 * phi) + arc_[3] * std::sin(6.0 * phi));
}

void american_polyconic::clone(std::unique_ptr<transform>& out) const {
    out = std::make_unique<american_polyconic>(*this);
}

void american_polyconic::inverse(std::unique_ptr<transform>& out) const {
    out = std::make_unique<reverse_american_polyconic>(*this);
}

vertex<double>& american_polyconic::forward_point(vertex<double>& out, const vertex<double>& in) const {
    double dl = adjust_longitude(in.x - origin().longitude);
    if (std::fabs(std::fabs(dl) - pi / 2) <= quarter_tolerance) throw undefined_result(in);
    double phi = in.y;
    if (std::fabs(dl) > pi / 2) {
        dl = fold(dl);
        phi = fold(phi);
    }
    double x, y;
    if (std::fabs(phi) < latitude_step_tolerance) {
        x = ellipsoid().a() * dl;
        y = -m0_;
    } else {
        const double l = dl * std::sin(phi);
        const double p = ellipsoid().prime_vertical_radius_sin(std::sin(phi)) / std::tan(phi);
        x = p * std::sin(l);
        y = meridian_arc(phi) - m0_ + p * (1.0 - std::cos(l));
    }
    out = forward_frame(x, y, in.z);
    return out;
}

vertex<double>& american_polyconic::reverse_point(vertex<double>& out, const vertex<double>& in) const {
    const vertex<double> v = reverse_frame(in);
    const double a = ellipsoid().a(), e2 = ellipsoid().e2();
    const double y1 = m0_ + v.y;
    double phi = 0.0, dl;
    if (std::fabs(y1) < equator_northing) {
        dl = v.x / a;
    } else {
        const double aa = y1 / a, bx = v.x / a, b = bx * bx + aa * aa;
        const auto& d = arc_derivative_;
        phi = aa;
        double c = 0.0;
        for (int step = 0; step < max_latitude_rounds; ++step) {
            // C is taken at the current φ before any stop, so the longitude
            // below always has the C of the latitude it ends with.
            const double s = std::sin(phi);
            c = std::sqrt(1.0 - e2 * s * s) * std::tan(phi);
            if (std::fabs(phi) < latitude_step_tolerance) break;
            const double ma = meridian_arc(phi) / a;
            const double mp = d[0] + d[1] * std::cos(2.0 * phi) + d[2] * std::cos(4.0 * phi) + d[3] * std::cos(6.0 * phi);
            const double s2 = std::sin(2.0 * phi);
            const double j =
                ((ma * ma + b) / 2.0 - aa * ma) * (e2 * s2 / 2.0) / c + (mp * c - 2.0 / s2) * (aa - ma) - mp;
            if (std::fabs(j) < latitude_step_tolerance) break;
            const double next = phi - (aa * (c * ma + 1.0) - ma - (ma * ma + b) * c / 2.0) / j;
            const bool done = std::fabs(phi - next) < latitude_step_tolerance;
            phi = next;
            if (done) break;
        }
        dl = std::asin(c * bx) / std::sin(phi);
    }
    if (std::fabs(phi) > pi / 2) {
        dl = fold(dl);
        phi = fold(phi);
    }
    out = {adjust_longitude_tolerant(origin().longitude + dl), phi, v.z};
    return out;
}

}  // namespace Orv::geo2
