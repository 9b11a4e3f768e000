#include "geo2/projections/CassiniSoldner.h"

#include <cmath>
#include <numbers>

#include "geo2/operations/Operation.h"
#include "geo2/projections/ProjectionMaths.h"

namespace Orv::geo2 {

namespace {

constexpr double pi = std::numbers::pi;
constexpr double quarter_tolerance = 1e-8;

double fold(double x) { return x >= 0.0 ? pi - x : -pi - x; }

}  // namespace

cassini_soldner::cassini_soldner(const datum_ellipsoid& e, const geographic_origin& origin,
                                 const grid_origin& false_origin, double k)
    : map_projection(e, origin, false_origin, k) {
    for (int id = 7; id <= 10; ++id) mark_set(id_t(id));
    if (k != 1.0) mark_set(id_t(11));
    update();
}

void cassini_soldner::update() {
    const geo2::ellipsoid& el = ellipsoid();
    const double a = el.a(), e2 = el.e2(), e4 = e2 * e2, e6 = e4 * e2;
    arc_ = {a * (1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0),
            a * (-3.0 * e2 / 8.0 - 3.0 * e4 / 32.0 - 45.0 * e6 / 1024.0), a * (15.0 * e4 / 256.0 + 45.0 * e6 / 1024.0),
            a * (-35.0 * e6 / 3072.0), 0.0};
    const double f = el.f();
    const double n = f / (2.0 - f), n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n;
    footpoint_ = {3.0 * n / 2.0 - 27.0 * n3 / 32.0 + 269.0 * n5 / 512.0, 21.0 * n2 / 16.0 - 55.0 * n4 / 32.0,
                  151.0 * n3 / 96.0 - 417.0 * n5 / 128.0, 1097.0 * n4 / 512.0};
    m_origin_ = meridian_arc(origin().latitude);
}

double cassini_soldner::meridian_arc(double phi) const {
    return arc_[0] * phi + arc_[1] * std::sin(2.0 * phi) + arc_[2] * std::sin(4.0 * phi) +
           arc_[3] * std::sin(6.0 * phi) + arc_[4] * std::sin(8.0 * phi);
}

void cassini_soldner::forward_series(const vertex<double>& in, double& x, double& y) const {
    double dl = adjust_longitude(in.x - origin().longitude);
    if (std::fabs(std::fabs(dl) - pi / 2) <= quarter_tolerance) throw undefined_result(in);
    double phi = in.y;
    if (std::fabs(dl) > pi / 2) {
        dl = fold(dl);
        phi = fold(phi);
    }
    // One sine and cosine of φ: tan φ from them, the arc's multiple angles
    // by their sum formulas, the series in Horner form.
    double sin_phi, cos_phi;
    sin_cos(phi, sin_phi, cos_phi);
    const double t = sin_phi / cos_phi, t2 = t * t;
    const double c = ellipsoid().e_prime2() * cos_phi * cos_phi;
    const double a1 = dl * cos_phi, a2 = a1 * a1;
    const double nu = ellipsoid().prime_vertical_radius_sin(sin_phi);
    x = nu * a1 * (1.0 - t2 * a2 * ((1.0 / 6.0) + (8.0 - t2 + 8.0 * c) * a2 * (1.0 / 120.0)));
    const double s2 = 2.0 * sin_phi * cos_phi, c2 = (cos_phi - sin_phi) * (cos_phi + sin_phi);
    const double s4 = 2.0 * s2 * c2, c4 = (c2 - s2) * (c2 + s2);
    const double s6 = s4 * c2 + c4 * s2, s8 = 2.0 * s4 * c4;
    const double arc = arc_[0] * phi + arc_[1] * s2 + arc_[2] * s4 + arc_[3] * s6 + arc_[4] * s8;
    y = arc - m_origin_ + nu * t * a2 * (0.5 + (5.0 - t2 + 6.0 * c) * a2 * (1.0 / 24.0));
}

void cassini_soldner::reverse_series(double x, double y, double& lambda, double& phi) const {
    const double mu = (m_origin_ + y) / arc_[0];
    double phi1 = mu;
    for (int i = 0; i < 4; ++i) phi1 += footpoint_[i] * std::sin(2.0 * (i + 1) * mu);
    const double s1 = std::sin(phi1), t1 = std::tan(phi1), tt = t1 * t1;
    const double rho1 = ellipsoid().meridian_radius_sin(s1), nu1 = ellipsoid().prime_vertical_radius_sin(s1);
    const double d = x / nu1, d2 = d * d;
    phi = phi1 - (nu1 * t1 / rho1) * (d2 / 2.0 - (1.0 + 3.0 * tt) * d2 * d2 / 24.0);
    double dl = (d - tt * d2 * d / 3.0 + (1.0 + 3.0 * tt) * tt * d2 * d2 * d / 15.0) / std::cos(phi1);
    if (std::fabs(phi1) > pi / 2) {
        // The forward's far-side fold undone in both coordinates.
        dl = fold(dl);
        phi = fold(phi);
    }
    lambda = adjust_longitude_tolerant(origin().longitude + dl);
}

vertex<double>& cassini_soldner::apply(vertex<double>& out, const vertex<double>& in) const {
    double x = 0.0, y = 0.0;
    forward_series(in, x, y);
    out = forward_frame(x, y, in.z);
    return out;
}

void cassini_soldner::clone(std::unique_ptr<transform>& out) const { out = std::make_unique<cassini_soldner>(*this); }

void cassini_soldner::inverse(std::unique_ptr<transform>& out) const {
    out = std::make_unique<reverse_cassini_soldner>(*this);
}

vertex<double>& cassini_soldner::reverse_point(vertex<double>& out, const vertex<double>& in) const {
    const vertex<double> g = reverse_frame(in);
    double lambda = 0.0, phi = 0.0;
    reverse_series(g.x, g.y, lambda, phi);
    out = {lambda, phi, g.z};
    return out;
}

}  // namespace Orv::geo2
