#include "geo2/projections/AmericanPolyconic.h"

#include <algorithm>
#include <array>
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

// The functions of one latitude the formulas take, from one sine and
// cosine: the multiple angles by their sum formulas, so that M/a, its
// slope and C = √(1 − e²·sin²φ)·tan φ cost no trigonometry of their own.
struct latitude_terms {
    double s, c;   // sin φ, cos φ
    double arc;    // M(φ)/a
    double slope;  // (dM/dφ)/a
    double w;      // √(1 − e²·sin²φ)
    double cc;     // C
};

latitude_terms terms_of(double phi, double e2, const std::array<double, 4>& arc,
                        const std::array<double, 4>& derivative) {
    latitude_terms t{};
    sin_cos(phi, t.s, t.c);
    const double s2 = 2.0 * t.s * t.c, c2 = (t.c - t.s) * (t.c + t.s);
    const double s4 = 2.0 * s2 * c2, c4 = (c2 - s2) * (c2 + s2);
    const double s6 = s4 * c2 + c4 * s2, c6 = c4 * c2 - s4 * s2;
    t.arc = arc[0] * phi + arc[1] * s2 + arc[2] * s4 + arc[3] * s6;
    t.slope = derivative[0] + derivative[1] * c2 + derivative[2] * c4 + derivative[3] * c6;
    t.w = std::sqrt(1.0 - e2 * t.s * t.s);
    t.cc = t.w * t.s / t.c;
    return t;
}

}  // namespace

american_polyconic::american_polyconic(const datum_ellipsoid& e, const geographic_origin& origin,
                                       const grid_origin& false_origin, double k)
    : map_projection(e, origin, false_origin, k) {
    for (int id = 7; id <= 10; ++id) mark_set(id_t(id));
    if (k != 1.0) mark_set(id_t(11));
    update();
}

void american_polyconic::update() {
    arc_ = meridian_arc_coefficients(ellipsoid());
    arc_derivative_ = {arc_[0], 2.0 * arc_[1], 4.0 * arc_[2], 6.0 * arc_[3]};
    m0_ = meridian_arc(origin().latitude);
    const double r = std::sqrt(1.0 - ellipsoid().e2());
    footpoint_term_ = 1.5 * (1.0 - r) / (1.0 + r);
}

double american_polyconic::meridian_arc(double phi) const {
    return ellipsoid().a() *
           (arc_[0] * phi + arc_[1] * std::sin(2.0 * phi) + arc_[2] * std::sin(4.0 * phi) + arc_[3] * std::sin(6.0 * phi));
}

double american_polyconic::meridian_arc_slope(double phi) const {
    const auto& d = arc_derivative_;
    return d[0] + d[1] * std::cos(2.0 * phi) + d[2] * std::cos(4.0 * phi) + d[3] * std::cos(6.0 * phi);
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
        const latitude_terms t = terms_of(phi, ellipsoid().e2(), arc_, arc_derivative_);
        const double l = dl * t.s;
        const double p = ellipsoid().prime_vertical_radius_sin(t.s) * t.c / t.s;
        // sin L and 1 − cos L from L/2: 1 − cos L as 2·sin²(L/2), which next
        // to the equator (L tiny, p huge) the cosine form loses.
        double sh, ch;
        sin_cos(l / 2.0, sh, ch);
        x = p * 2.0 * sh * ch;
        y = ellipsoid().a() * t.arc - m0_ + p * 2.0 * sh * sh;
    }
    out = forward_frame(x, y, in.z);
    return out;
}

// The parallel of latitude φ is the circle through (0, M(φ)) of radius
// 1/C (in units of a) centred on the central meridian; with d = A − M(φ)/a,
// h(φ) = C·(Bx² + d²) − 2d is negative inside it and positive outside.
// These circles nest from the equator to the pole, so h has exactly one
// root between them on the side of A: bracketed Newton finds it wherever
// the plain iteration does not converge. h has no terms of size C·M/a to
// cancel, so it also finishes the plain iteration's latitude, whose
// residual near the pole is only good to a few 1e-13.
double american_polyconic::near_side_latitude(double aa, double bx, double start) const {
    const double e2 = ellipsoid().e2();
    const double sign = aa < 0.0 ? -1.0 : 1.0, a_abs = std::fabs(aa), bx2 = bx * bx;
    double lo = 0.0, hi = pi / 2;
    double phi = sign * start > lo && sign * start < hi ? sign * start : (lo + hi) / 2.0;
    for (int round = 0; round < 100; ++round) {
        const latitude_terms t = terms_of(phi, e2, arc_, arc_derivative_);
        const double s = t.s, c = t.c, w = t.w, cc = t.cc;
        const double dd = a_abs - t.arc;
        const double h = cc * (bx2 + dd * dd) - 2.0 * dd;
        if (h == 0.0) break;
        (h < 0.0 ? lo : hi) = phi;
        const double mp = t.slope;
        const double dc = w / (c * c) - e2 * s * s / w;
        double next = phi - h / (dc * (bx2 + dd * dd) - 2.0 * mp * (cc * dd - 1.0));
        // Newton converges quadratically here: after a step below 1e-9 the
        // error is far below 1e-15 rad (the factor is about 1/cos φ).
        bool done = std::fabs(next - phi) < 1e-9;
        if (!(next > lo && next < hi)) {
            // A step this small that leaves the bracket starts at the root:
            // h's sign there is rounding's, which made φ a bound. Bisecting
            // would throw the root away and creep back to it linearly.
            if (done) break;
            next = (lo + hi) / 2.0;
            done = hi - lo <= 1e-15;
        }
        phi = next;
        if (done) break;
    }
    return sign * phi;
}

// A latitude solving the equations is a preimage only when its point lies
// on the near half of the parallel's circle (cos L ≥ 0) and within 90° of
// longitude (|L| ≤ π/2·|sin φ|, L = Δλ·sin φ); the far side's latitudes
// beyond ±90° take the same test.
namespace {

bool preimage(const latitude_terms& t, double aa, double bx) {
    const double cc = t.cc;
    const double dd = aa - t.arc;
    const double sin_l = cc * bx;
    if (!(std::fabs(sin_l) <= 1.0 && 1.0 - cc * dd >= 0.0)) return false;
    // asin x ≤ πx/2 on [0, 1]: with |sin L| ≤ |sin φ| the angle test holds
    // without the arcsine.
    return std::fabs(sin_l) <= std::fabs(t.s) || std::fabs(std::asin(sin_l)) <= pi / 2 * std::fabs(t.s) + 1e-15;
}

}  // namespace

bool american_polyconic::is_preimage(double phi, double aa, double bx) const {
    return preimage(terms_of(phi, ellipsoid().e2(), arc_, arc_derivative_), aa, bx);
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
        // Most points are found by the bracketed Newton alone, from the
        // latitude of rectifying latitude A (to first order in n) less the
        // parallel's bow at Bx on the sphere, within about 1e-3 rad; a
        // near-side latitude it finds that is a preimage is the one the
        // full search below would finish with.
        // The full search runs only for what it does not find, and within
        // about 6 m of the equator, where it takes A itself.
        if (std::fabs(aa) > 1e-6) {
            const double mu = aa / arc_[0];
            // sin 2μ from tan μ, which the bow takes too.
            const double tm = std::tan(mu);
            const double start =
                std::fabs(mu) < pi / 2 ? mu + footpoint_term_ * 2.0 * tm / (1.0 + tm * tm) - bx * bx * tm / 2.0 : mu;
            const double solved = near_side_latitude(aa, bx, std::fabs(start) < pi / 2 && start * mu > 0.0 ? start : mu);
            const latitude_terms t = terms_of(solved, e2, arc_, arc_derivative_);
            if (preimage(t, aa, bx)) {
                dl = std::atan2(t.cc * bx, 1.0 - t.cc * (aa - t.arc)) / t.s;
                out = {adjust_longitude_tolerant(origin().longitude + dl), solved, v.z};
                return out;
            }
        }
        bool converged = false, on_equator = false;
        // The rounds run on the terms of one sine and cosine; when they do
        // not settle they run again on the library's functions (three
        // sine-cosine pairs and a tangent): far outside the image they
        // wander, and the twentieth iterate returned then depends on every
        // bit of them.
        for (const bool exact : {false, true}) {
            phi = aa;
            converged = on_equator = false;
            for (int step = 0; step < max_latitude_rounds; ++step) {
                if (std::fabs(phi) < latitude_step_tolerance) {
                    on_equator = true;
                    break;
                }
                double c, ma, mp, s2;
                if (exact) {
                    double s1, c1, c2, s4, c4, s6, c6;
                    sin_cos(phi, s1, c1);
                    sin_cos(2.0 * phi, s2, c2);
                    sin_cos(4.0 * phi, s4, c4);
                    sin_cos(6.0 * phi, s6, c6);
                    c = std::sqrt(1.0 - e2 * s1 * s1) * std::tan(phi);
                    ma = a * (arc_[0] * phi + arc_[1] * s2 + arc_[2] * s4 + arc_[3] * s6) / a;
                    const auto& d = arc_derivative_;
                    mp = d[0] + d[1] * c2 + d[2] * c4 + d[3] * c6;
                } else {
                    const latitude_terms t = terms_of(phi, e2, arc_, arc_derivative_);
                    c = t.cc;
                    ma = t.arc;
                    mp = t.slope;
                    s2 = 2.0 * t.s * t.c;
                }
                const double j =
                    ((ma * ma + b) / 2.0 - aa * ma) * (e2 * s2 / 2.0) / c + (mp * c - 2.0 / s2) * (aa - ma) - mp;
                if (std::fabs(j) < latitude_step_tolerance) break;
                const double next = phi - (aa * (c * ma + 1.0) - ma - (ma * ma + b) * c / 2.0) / j;
                converged = std::fabs(phi - next) < latitude_step_tolerance;
                phi = next;
                if (converged) break;
            }
            if (converged || on_equator) break;
        }
        // Far from the central meridian the iteration from φ = A can diverge,
        // leave ±π or settle on a far-side root that maps elsewhere; a
        // far-side latitude that is a preimage is kept as it stands.
        // C at the latitude the iteration ends with, also when it stopped
        // before its first update: the C of the step before divides badly
        // by sin φ next to the equator (errors up to 1e-9 rad).
        // The terms are formed once for the latitude that is kept.
        const bool far_candidate = converged && std::fabs(phi) > pi / 2 && std::fabs(phi) < pi;
        latitude_terms t{};
        bool is_image = false, have_terms = false;
        if (far_candidate) {
            t = terms_of(phi, e2, arc_, arc_derivative_);
            have_terms = true;
            is_image = preimage(t, aa, bx);
        }
        if (!on_equator && !is_image) {
            const double solved = near_side_latitude(aa, bx, converged ? phi : aa);
            const latitude_terms at = terms_of(solved, e2, arc_, arc_derivative_);
            if (preimage(at, aa, bx)) {
                phi = solved;
                t = at;
                have_terms = is_image = true;
            }
        }
        if (!have_terms) t = terms_of(phi, e2, arc_, arc_derivative_);
        const double c = t.cc;
        if (is_image) {
            // L as the point's angle about the parallel's centre: near the
            // poles and 90° out, sin L = C·Bx alone loses all digits (cos L
            // is tiny and C moves fast with φ), the angle barely moves.
            dl = std::atan2(c * bx, 1.0 - c * (aa - t.arc)) / t.s;
        } else {
            dl = std::asin(std::clamp(c * bx, -1.0, 1.0)) / t.s;
        }
    }
    if (std::fabs(phi) > pi / 2) {
        dl = fold(dl);
        phi = fold(phi);
    }
    out = {adjust_longitude_tolerant(origin().longitude + dl), phi, v.z};
    return out;
}

}  // namespace Orv::geo2
