#include "geo2/projections/Geodesic.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "geo2/projections/ProjectionMaths.h"

namespace Orv::geo2 {
namespace {

constexpr double two_pi = 2.0 * std::numbers::pi;

// The ends of an arc on the auxiliary sphere: the sines and cosines of σ1
// and σ2, and σ2 − σ1. The iterations carry these instead of the angles,
// which saves them their trigonometric calls.
struct arc {
    double s1, c1, s2, c2, span;
};

arc arc_of(double sigma1, double sigma2) {
    return {std::sin(sigma1), std::cos(sigma1), std::sin(sigma2), std::cos(sigma2), sigma2 - sigma1};
}

// The factors of the recurrence and the binomial coefficients of 1/2
// over n, once for all: a division per term cost more than the term.
struct series_factors {
    double half_over_n[geodesic_max_rounds + 1]{};  // 1/(2n)
    double binomial[geodesic_max_rounds + 1]{};     // (1/2 over n)
    double reduced[geodesic_max_rounds + 1]{};      // (1/2 over n) − (−1/2 over n)
    constexpr series_factors() {
        double c = 0.5, d = -0.5;
        for (int n = 1; n <= geodesic_max_rounds; ++n) {
            half_over_n[n] = 1.0 / (2.0 * n);
            binomial[n] = c;
            reduced[n] = c - d;
            c *= (0.5 - n) / (n + 1.0);
            d *= (-0.5 - n) / (n + 1.0);
        }
    }
};
constexpr series_factors factors;

// I0 .. In of sin^(2n) over the arc by their recurrence (no call per term),
// summed with the binomial series; the caller's weights give either
// integral.
template <class Weight>
double binomial_series(const arc& a, double first, Weight weight) {
    double in = a.span;
    double sum = first * in;
    double p1 = a.s1, p2 = a.s2;  // sin^(2n−1)
    const double q1 = a.s1 * a.s1, q2 = a.s2 * a.s2;
    for (int n = 1; n <= geodesic_max_rounds; ++n) {
        in = ((2.0 * n - 1.0) * in - (a.c2 * p2 - a.c1 * p1)) * factors.half_over_n[n];
        const double term = weight(n, factors.binomial[n]) * in;
        sum += term;
        if (std::fabs(term) <= geodesic_tolerance) break;
        p1 *= q1;
        p2 *= q2;
    }
    return sum;
}

double distance_integral(double ep2, double cos_alpha0, const arc& a) {
    const double u2 = ep2 * cos_alpha0 * cos_alpha0;
    double power = 1.0;
    return binomial_series(a, 1.0, [&](int, double c) {
        power *= u2;
        return c * power;
    });
}

// The integral of sqrt(1 + u² sin²σ) − 1/sqrt(1 + u² sin²σ), which the
// reduced length needs.
double reduced_length_integral(double ep2, double cos_alpha0, const arc& a) {
    const double u2 = ep2 * cos_alpha0 * cos_alpha0;
    double power = 1.0;
    return binomial_series(a, 0.0, [&](int n, double) {
        power *= u2;
        return factors.reduced[n] * power;
    });
}

double longitude_integral(double ep2, double a_over_b, double cos_alpha0, const arc& a) {
    const double o0 = 1.0 - a_over_b;
    const double c2 = cos_alpha0 * cos_alpha0;
    double o = o0, ep_power = 1.0, c_power = 1.0;
    return binomial_series(a, o0, [&](int, double c) {
        ep_power *= ep2;
        c_power *= c2;
        o += c * ep_power;
        return o * c_power;
    });
}

// atan((b/a)·tan φ), on the poles too: taking β = φ within
// 2e-5 rad of a pole moved each end there by 0.37 m.
double reduced_latitude(const ellipsoid& e, double phi) {
    return std::atan2(e.b() * std::sin(phi), e.a() * std::cos(phi));
}

// The point at central angle δ along azimuth α, with the latitude from its
// sine and cosine (exact next to the poles, where asin loses half the
// digits).
geodesic_point great_circle_end(geodesic_point p1, double delta, double azimuth) {
    const double s1 = std::sin(p1.latitude), c1 = std::cos(p1.latitude);
    const double sd = std::sin(delta), cd = std::cos(delta);
    const double sa = std::sin(azimuth), ca = std::cos(azimuth);
    const double up = ca * sd * c1 + cd * s1;
    const double phi2 = std::atan2(up, std::hypot(sa * sd, c1 * cd - s1 * sd * ca));
    const double l2 = p1.longitude + std::atan2(sa * sd * c1, cd - s1 * up);
    return {normalize_minus_pi_pi(l2), phi2};
}

bool heads_south(double azimuth) {
    const double a = normalize_zero_two_pi(azimuth);
    return a > std::numbers::pi / 2 && a < 1.5 * std::numbers::pi;
}

struct inverse_state {
    geodesic_line line;
    bool converged = false;
};

// sin and cos of the reduced latitude atan((b/a)·tan φ), the angle's
// sine and cosine without the angle.
void reduced_sin_cos(const ellipsoid& e, double phi, double& s, double& c) {
    const double y = e.b() * std::sin(phi), x = e.a() * std::cos(phi);
    const double r = std::sqrt(y * y + x * x);
    s = y / r;
    c = x / r;
}

inverse_state auxiliary_inverse(const ellipsoid& e, geodesic_point p1, geodesic_point p2) {
    const double b_over_a = e.b() / e.a(), a_over_b = e.a() / e.b(), ep2 = e.e_prime2();
    double sb1 = 0.0, cb1 = 0.0, sb2 = 0.0, cb2 = 0.0;
    reduced_sin_cos(e, p1.latitude, sb1, cb1);
    reduced_sin_cos(e, p2.latitude, sb2, cb2);
    // The great-circle inverse from (λ1, β1) to (ω, β2) with the sines and
    // cosines of the latitudes kept over the rounds. The azimuth is carried
    // as its sine and cosine (the point (x, y) of its atan2) and turned into
    // an angle once, at the end.
    const double sin_dbeta = sb2 * cb1 - cb2 * sb1;
    double omega = p2.longitude;
    double cos_alpha0 = 1.0, sin_alpha0 = 0.0, alpha_y = 0.0, alpha_x = 1.0;
    // σ1 starts as λ1 and keeps its last value where cos α0 vanishes.
    arc a{std::sin(p1.longitude), std::cos(p1.longitude), 0.0, 0.0, 0.0};
    auto evaluate = [&] {
        const double dl = normalize_minus_pi_pi(omega - p1.longitude);
        double sin_sigma = 0.0, cos_sigma = 1.0, sigma = 0.0, sin_a1 = 0.0, cos_a1 = 1.0;
        if (dl == 0.0) {
            const double dp = normalize_minus_pi_pi(reduced_latitude(e, p2.latitude) - reduced_latitude(e, p1.latitude));
            sigma = std::fabs(dp);
            alpha_y = 0.0;
            alpha_x = cos_a1 = dp >= 0.0 ? 1.0 : -1.0;
            sin_sigma = std::sin(sigma);
            cos_sigma = std::cos(sigma);
        } else {
            const double sd = std::sin(dl), cd = std::cos(dl);
            // sin²(Δ/2) without the cancellation of (1 − cos Δ)/2.
            const double half2 = cd >= 0.0 ? sd * sd / (2.0 * (1.0 + cd)) : (1.0 - cd) / 2.0;
            alpha_y = sd * cb2;
            alpha_x = sin_dbeta + 2.0 * sb1 * cb2 * half2;
            const double ra = std::sqrt(alpha_y * alpha_y + alpha_x * alpha_x);
            if (ra > 0.0) {
                sin_a1 = alpha_y / ra;
                cos_a1 = alpha_x / ra;
            }
            const double east = cb2 * sd, north = cb1 * sb2 - sb1 * cb2 * cd;
            const double across = std::sqrt(east * east + north * north);
            const double along = sb1 * sb2 + cb1 * cb2 * cd;
            sigma = std::atan2(across, along);
            const double r = std::sqrt(across * across + along * along);
            sin_sigma = across / r;
            cos_sigma = along / r;
        }
        sin_alpha0 = sin_a1 * cb1;
        cos_alpha0 = std::sqrt(std::max(0.0, 1.0 - sin_alpha0 * sin_alpha0));
        if (std::fabs(cos_alpha0) > small_angle) {
            // sin σ1 = sin β1 / cos α0, cos σ1 = cos β1 |cos α1| / cos α0.
            const double c = cb1 * std::fabs(cos_a1);
            const double r = std::sqrt(sb1 * sb1 + c * c);
            a.s1 = sb1 / r;
            a.c1 = c / r;
        }
        // Southwards: α1 strictly between π/2 and 3π/2.
        const double sign = cos_a1 < 0.0 ? -1.0 : 1.0;
        a.span = sign * sigma;
        a.s2 = a.s1 * cos_sigma + sign * a.c1 * sin_sigma;
        a.c2 = a.c1 * cos_sigma - sign * a.s1 * sin_sigma;
    };
    bool converged = false;
    for (int round = 0; round < geodesic_max_rounds; ++round) {
        evaluate();
        const double j = longitude_integral(ep2, a_over_b, cos_alpha0, a);
        const double r = (omega - p2.longitude) - std::fabs(j) * sin_alpha0 * b_over_a;
        omega -= r;
        if (std::fabs(r) < geodesic_tolerance) {
            converged = true;
            break;
        }
    }
    // The last correction is below the tolerance but, over a short line,
    // still turns the azimuth: take the geometry at the corrected ω.
    if (converged) evaluate();
    const double d = distance_integral(ep2, cos_alpha0, a);
    return {{std::fabs(d) * e.b(), normalize_zero_two_pi(std::atan2(alpha_y, alpha_x))}, converged};
}

// The misfit of the end point of (s, α) against p2, in radians of arc.
struct misfit {
    double east;
    double north;
};

misfit end_misfit(const ellipsoid& e, geodesic_point p1, geodesic_point p2, double s, double azimuth) {
    const geodesic_point q = geodesic_direct(e, p1, s, azimuth);
    return {normalize_minus_pi_pi(q.longitude - p2.longitude) * std::cos(p2.latitude), q.latitude - p2.latitude};
}

// Newton on (α, s) through geodesic_direct; false when it does not land.
bool aim_direct(const ellipsoid& e, geodesic_point p1, geodesic_point p2, double& s, double& azimuth) {
    const double ha = 1e-7;
    const double hs = 1e-7 * e.a();
    const double max_s = std::numbers::pi * e.a();
    for (int round = 0; round < 40; ++round) {
        const misfit m = end_misfit(e, p1, p2, s, azimuth);
        if (std::hypot(m.east, m.north) < 1e-15) return true;
        const misfit ap = end_misfit(e, p1, p2, s, azimuth + ha);
        const misfit am = end_misfit(e, p1, p2, s, azimuth - ha);
        const misfit sp = end_misfit(e, p1, p2, s + hs, azimuth);
        const misfit sm = end_misfit(e, p1, p2, s - hs, azimuth);
        const double j11 = (ap.east - am.east) / (2 * ha), j21 = (ap.north - am.north) / (2 * ha);
        const double j12 = (sp.east - sm.east) / (2 * hs), j22 = (sp.north - sm.north) / (2 * hs);
        const double det = j11 * j22 - j12 * j21;
        if (!std::isfinite(det) || det == 0.0) return false;
        double da = -(j22 * m.east - j12 * m.north) / det;
        double ds = -(-j21 * m.east + j11 * m.north) / det;
        const double shrink = std::max({1.0, std::fabs(da) / 0.2, std::fabs(ds) / (0.05 * e.a())});
        da /= shrink;
        ds /= shrink;
        azimuth += da;
        s += ds;
        if (s <= 0.0 || s > max_s) return false;
        if (std::fabs(da) < 1e-16 && std::fabs(ds) < 1e-16 * e.a()) {
            const misfit f = end_misfit(e, p1, p2, s, azimuth);
            return std::hypot(f.east, f.north) < 1e-12;
        }
    }
    const misfit f = end_misfit(e, p1, p2, s, azimuth);
    return std::hypot(f.east, f.north) < 1e-12;
}

// The shortest of the lines that a spread of start azimuths lands on p2.
geodesic_line aimed_inverse(const ellipsoid& e, geodesic_point p1, geodesic_point p2, geodesic_line guess) {
    geodesic_line best{-1.0, 0.0};
    const double start_s = std::clamp(guess.distance, 1.0, std::numbers::pi * e.b());
    auto attempt = [&](double azimuth) {
        double s = start_s;
        if (aim_direct(e, p1, p2, s, azimuth) && (best.distance < 0.0 || s < best.distance))
            best = {s, normalize_zero_two_pi(azimuth)};
    };
    attempt(guess.azimuth);
    for (int k = 0; k < 24; ++k) attempt(k * two_pi / 24.0);
    return best.distance < 0.0 ? guess : best;
}

// The positive root of μ⁴ + 2μ³ + (1 − x² − y²)μ² − 2y²μ − y², the only
// one: Newton kept inside a bracket that halves when a step leaves it.
double astroid_root(double x, double y) {
    const double r2 = x * x + y * y, y2 = y * y;
    double lo = 0.0, hi = 1.0 + std::fabs(x) + std::fabs(y), mu = std::max(std::sqrt(r2), 1e-3);
    if (mu >= hi) mu = 0.5 * hi;
    for (int round = 0; round < 60; ++round) {
        const double v = (((mu + 2.0) * mu + (1.0 - r2)) * mu - 2.0 * y2) * mu - y2;
        if (v == 0.0) break;
        (v > 0.0 ? hi : lo) = mu;
        const double dv = ((4.0 * mu + 6.0) * mu + 2.0 * (1.0 - r2)) * mu - 2.0 * y2;
        double next = mu - v / dv;
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        if (std::fabs(next - mu) <= 1e-14 * std::max(mu, 1e-300)) {
            mu = next;
            break;
        }
        mu = next;
    }
    return mu;
}

// The line from β1 (≤ 0) with azimuth α1 in [0, π] to where it meets β2
// (|β2| ≤ |β1|) going north or level: its longitude λ12, dλ12/dα1 from the
// reduced length, its length, its azimuth there and sin α0.
struct lambda_line {
    double lambda, slope, distance, azimuth2, sin_alpha0;
};

lambda_line lambda12(const ellipsoid& e, double sb1, double cb1, double sb2, double cb2, double alpha1) {
    const double sa1 = std::sin(alpha1), ca1 = std::cos(alpha1);
    const double sin_alpha0 = sa1 * cb1;
    const double cos_alpha0 = std::hypot(ca1, sa1 * sb1);
    // cos α2 cos β2, from Clairaut's sin α2 cos β2 = sin α0, with
    // cos²β2 − cos²β1 from whichever of sine and cosine is the smaller: the
    // difference of two cosines near 1 cost the azimuth 1e-10 rad.
    const double ends = cb1 > -sb1 ? (sb1 - sb2) * (sb1 + sb2) : (cb2 - cb1) * (cb2 + cb1);
    const double ca2cb2 = std::sqrt(std::max(0.0, ca1 * cb1 * ca1 * cb1 + ends));
    const double sigma1 = std::atan2(sb1, ca1 * cb1), sigma2 = std::atan2(sb2, ca2cb2);
    const double omega1 = std::atan2(sin_alpha0 * sb1, ca1 * cb1), omega2 = std::atan2(sin_alpha0 * sb2, ca2cb2);
    const arc a = arc_of(sigma1, sigma2);
    const double ep2 = e.e_prime2(), b_over_a = e.b() / e.a();
    const double j = longitude_integral(ep2, 1.0 / b_over_a, cos_alpha0, a);
    const double u2 = ep2 * cos_alpha0 * cos_alpha0;
    const double w1 = std::sqrt(1.0 + u2 * a.s1 * a.s1), w2 = std::sqrt(1.0 + u2 * a.s2 * a.s2);
    const double m12 =
        e.b() * (w2 * a.c1 * a.s2 - w1 * a.s1 * a.c2 - a.c1 * a.c2 * reduced_length_integral(ep2, cos_alpha0, a));
    const double omega12 = omega2 - omega1;
    // The length over the central angle between the ends at ω12, not over
    // σ2 − σ1: σ2 takes the rounding of cos α2 cos β2 many times over where
    // the line meets β2 next to its vertex, and ω12 is what the iteration
    // holds to λ12.
    const double sw = std::sin(omega12), cw = std::cos(omega12);
    const double east = cb2 * sw, north = cb1 * sb2 - sb1 * cb2 * cw;
    const double sigma12 = std::atan2(std::hypot(east, north), sb1 * sb2 + cb1 * cb2 * cw);
    const arc whole = arc_of(sigma1, sigma1 + sigma12);
    return {omega12 - std::fabs(j) * sin_alpha0 * b_over_a, m12 / (e.a() * ca2cb2),
            e.b() * distance_integral(ep2, cos_alpha0, whole), std::atan2(sin_alpha0, ca2cb2), sin_alpha0};
}

// The long lines by Newton on α1 with dλ12/dα1 in closed form, each step
// kept inside the bracket of α1 that it has narrowed (halved when it
// leaves): the points are ordered so that λ12 rises from 0 to π as α1 goes
// from 0 to π, which makes the root unique. The first guess is the
// converged auxiliary iteration's or, next to the antipode where that
// fails, the astroid's. False for meridians, the equator, the poles and
// prolate ellipsoids, and for a line it does not settle, which keep the
// aimed solution.
bool bracketed_inverse(const ellipsoid& e, geodesic_point p1, geodesic_point p2, const inverse_state& state,
                       geodesic_line& out) {
    double lon12 = normalize_minus_pi_pi(p2.longitude - p1.longitude);
    if (lon12 == 0.0 || std::fabs(lon12) == std::numbers::pi) return false;
    // Both on the equator, or off it by less than the rounding of a
    // latitude in degrees: the line and its mirror image are equally short,
    // and the aimed solution picks the one the oracle does.
    if (std::fabs(p1.latitude) <= 1e-18 && std::fabs(p2.latitude) <= 1e-18) return false;
    double phi1 = p1.latitude, phi2 = p2.latitude;
    const bool swapped = std::fabs(phi1) < std::fabs(phi2);
    if (swapped) {
        std::swap(phi1, phi2);
        lon12 = -lon12;
    }
    const bool east_flip = lon12 < 0.0;
    if (east_flip) lon12 = -lon12;
    const bool north_flip = phi1 > 0.0;
    if (north_flip) {
        phi1 = -phi1;
        phi2 = -phi2;
    }
    double sb1 = 0.0, cb1 = 0.0, sb2 = 0.0, cb2 = 0.0;
    reduced_sin_cos(e, phi1, sb1, cb1);
    reduced_sin_cos(e, phi2, sb2, cb2);
    // The ordering that makes the root unique is an oblate one's.
    if (!(e.f() > 0.0) || cb1 < 1e-8 || !(sb1 < 0.0)) return false;
    double alpha = 0.0;
    if (state.converged && !swapped) {
        alpha = state.line.azimuth;
        if (north_flip) alpha = std::numbers::pi - alpha;
        if (east_flip) alpha = -alpha;
        alpha = normalize_zero_two_pi(alpha);
    } else {
        const double lam_scale = e.f() * std::numbers::pi * cb1, beta_scale = lam_scale * cb1;
        const double x = (lon12 - std::numbers::pi) / lam_scale, y = (sb1 * cb2 + cb1 * sb2) / beta_scale;
        const double mu = astroid_root(x, y);
        alpha = mu > 0.0 ? std::atan2(-x / (1.0 + mu), y / mu)
                         : std::atan2(std::max(0.0, -x), std::sqrt(std::max(0.0, 1.0 - x * x)));
    }
    double lo = 0.0, hi = std::numbers::pi;
    if (!(alpha > lo && alpha < hi)) alpha = 0.5 * std::numbers::pi;
    lambda_line l{};
    double v = 0.0;
    bool settled = false;
    for (int round = 0; round < 60; ++round) {
        l = lambda12(e, sb1, cb1, sb2, cb2, alpha);
        v = l.lambda - lon12;
        if (!std::isfinite(v)) return false;
        const double step = v / l.slope;
        // Settled when λ12 meets the longitude or the step is below the
        // last bit of α1, whichever first: a steep λ12 never meets it.
        constexpr double eps = std::numeric_limits<double>::epsilon();
        if (std::fabs(v) <= 4.0 * eps || (l.slope > 0.0 && std::isfinite(l.slope) && std::fabs(step) <= eps)) {
            settled = true;
            break;
        }
        (v > 0.0 ? hi : lo) = alpha;
        double next = alpha - step;
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        if (next == alpha || hi - lo <= 4.0 * eps) {
            settled = std::fabs(v) <= 1e-12;
            break;
        }
        alpha = next;
    }
    if (!settled || !std::isfinite(l.distance) || !std::isfinite(l.azimuth2)) return false;
    double azimuth = swapped ? l.azimuth2 : alpha;
    if (north_flip) azimuth = std::numbers::pi - azimuth;
    if (east_flip) azimuth = -azimuth;
    if (swapped) azimuth += std::numbers::pi;
    // Where λ12 is steep the last bit of α1 still moves the end along the
    // parallel by up to 1e-7 m: take the residual off the length (the end
    // moves a cos β2 per radian of λ12 at azimuth α2, a sin α0 along it).
    out = {l.distance - e.a() * l.sin_alpha0 * v, normalize_zero_two_pi(azimuth)};
    return true;
}

bool next_to_antipode(geodesic_point p1, geodesic_point p2) {
    const double c = std::sin(p1.latitude) * std::sin(p2.latitude) +
                     std::cos(p1.latitude) * std::cos(p2.latitude) * std::cos(p2.longitude - p1.longitude);
    return c < -std::cos(0.035);
}

}  // namespace

double normalize_zero_two_pi(double x) {
    if (x < 0.0 || x >= two_pi) x -= two_pi * std::floor(x / two_pi);
    // A tiny negative angle plus 2π rounds to 2π itself.
    return x == two_pi ? 0.0 : x;
}

double normalize_minus_pi_pi(double x) {
    return normalize_zero_two_pi(x + std::numbers::pi) - std::numbers::pi;
}

double geodesic_distance_integral(double ep2, double cos_alpha0, double sigma1, double sigma2) {
    return distance_integral(ep2, cos_alpha0, arc_of(sigma1, sigma2));
}

double geodesic_longitude_integral(double ep2, double a_over_b, double cos_alpha0, double sigma1,
                                   double sigma2) {
    return longitude_integral(ep2, a_over_b, cos_alpha0, arc_of(sigma1, sigma2));
}

geodesic_line geodesic_inverse(const ellipsoid& e, geodesic_point p1, geodesic_point p2) {
    if (e.a() > 0.0 && e.f() == 0.0) return sphere(e.a()).inverse(p1, p2);
    // Within 2° of the antipode the longitude iteration mostly runs all its
    // rounds without settling: the astroid's guess, straight away.
    geodesic_line line;
    if (next_to_antipode(p1, p2) && bracketed_inverse(e, p1, p2, inverse_state{}, line)) return line;
    const inverse_state state = auxiliary_inverse(e, p1, p2);
    if (!state.converged || state.line.distance > 0.75 * std::numbers::pi * e.b()) {
        if (bracketed_inverse(e, p1, p2, state, line)) return line;
    }
    if (!state.converged) return aimed_inverse(e, p1, p2, state.line);
    // Near the antipode the settled iteration still leaves micrometres in
    // the length; aiming the direct problem from it removes them.
    if (state.line.distance > 0.75 * std::numbers::pi * e.b()) {
        double s = state.line.distance, azimuth = state.line.azimuth;
        if (aim_direct(e, p1, p2, s, azimuth)) return {s, normalize_zero_two_pi(azimuth)};
    }
    return state.line;
}

geodesic_point geodesic_direct(const ellipsoid& e, geodesic_point p1, double s, double azimuth) {
    if (e.a() > 0.0 && e.f() == 0.0) return sphere(e.a()).direct(p1, s, azimuth);
    const double b_over_a = e.b() / e.a(), ep2 = e.e_prime2();
    // The sine and cosine of the angle itself: next to a pole the end's
    // longitude takes the last bit of either a hundred thousand times over.
    const double beta1 = reduced_latitude(e, p1.latitude);
    const double sb1 = std::sin(beta1), cb1 = std::cos(beta1);
    const double sa = std::sin(azimuth), ca = std::cos(azimuth);
    const double sin_alpha0 = cb1 * sa;
    const double cos_alpha0 = std::sqrt(std::max(0.0, 1.0 - sin_alpha0 * sin_alpha0));
    // asin(sin β1 / cos α0) as the equal angle from its sine and cosine: the
    // arcsine lost 9 µm over 20 m eastwards next to a pole.
    const double sigma1 = std::fabs(cos_alpha0) <= small_angle ? p1.longitude : std::atan2(sb1, cb1 * std::fabs(ca));
    double d = s / e.b();
    if (heads_south(azimuth)) d = -d;
    arc a = arc_of(sigma1, sigma1 + d);
    // Newton on σ2: the integrand sqrt(1 + u² sin²σ2) is the derivative.
    const double u2 = ep2 * cos_alpha0 * cos_alpha0;
    for (int round = 0; round < geodesic_max_rounds; ++round) {
        const double step = distance_integral(ep2, cos_alpha0, a) - d;
        const double sigma2 = sigma1 + a.span - step / std::sqrt(1.0 + u2 * a.s2 * a.s2);
        a.span = sigma2 - sigma1;
        a.s2 = std::sin(sigma2);
        a.c2 = std::cos(sigma2);
        if (std::fabs(step) < geodesic_tolerance) break;
    }
    // The great-circle end on the auxiliary sphere, not great_circle_direct:
    // a line that ends within 2e-5 rad of a pole ends there, not on the
    // pole. The latitude goes back from the reduced one through the
    // sine and cosine that give the reduced one.
    const double delta = std::fabs(a.span);
    const double sd = std::sin(delta), cd = std::cos(delta);
    const double up = ca * sd * cb1 + cd * sb1;
    const double level = sa * sd, meridian = cb1 * cd - sb1 * sd * ca;
    const double phi2 = std::atan2(e.a() * up, e.b() * std::sqrt(level * level + meridian * meridian));
    const double omega2 = normalize_minus_pi_pi(p1.longitude + std::atan2(sa * sd * cb1, cd - sb1 * up));
    const double j = longitude_integral(ep2, 1.0 / b_over_a, cos_alpha0, a);
    return {normalize_minus_pi_pi(omega2 - std::fabs(j) * sin_alpha0 * b_over_a), phi2};
}

geodesic_line great_circle_inverse(geodesic_point p1, geodesic_point p2) {
    const double dl = normalize_minus_pi_pi(p2.longitude - p1.longitude);
    const double dp = normalize_minus_pi_pi(p2.latitude - p1.latitude);
    // Only an exact meridian: a longitude step below the angular tolerance
    // still moves a short line sideways by up to 0.1 mm.
    if (dl == 0.0) return {std::fabs(dp), dp >= 0.0 ? 0.0 : std::numbers::pi};
    const double c1 = std::cos(p1.latitude), c2 = std::cos(p2.latitude);
    const double half_dl = std::sin(dl / 2);
    // tan φ2 cos φ1 − sin φ1 cos Δλ times cos φ2, written without the
    // cancellation that costs short lines their azimuth.
    const double north = std::sin(p2.latitude - p1.latitude) + 2.0 * std::sin(p1.latitude) * c2 * half_dl * half_dl;
    const double alpha = normalize_zero_two_pi(std::atan2(std::sin(dl) * c2, north));
    // The central angle from its sine and cosine: the half-angle sine form
    // loses half the digits towards the antipode.
    const double s1 = std::sin(p1.latitude), s2 = std::sin(p2.latitude);
    const double east = c2 * std::sin(dl);
    const double across = c1 * s2 - s1 * c2 * std::cos(dl);
    const double sigma = std::atan2(std::hypot(east, across), s1 * s2 + c1 * c2 * std::cos(dl));
    return {sigma, alpha};
}

geodesic_point great_circle_direct(geodesic_point p1, double delta, double azimuth) {
    // A meridional line that ends within the pole limit of a pole ends on
    // it; one that goes on over the pole is no special case.
    const double over_pole = std::numbers::pi - pole_limit;
    if (std::fabs(azimuth) < geodesic_azimuth_tolerance && p1.latitude + delta >= pole_limit &&
        p1.latitude + delta <= over_pole)
        return {p1.longitude, std::numbers::pi / 2};
    if (std::fabs(azimuth - std::numbers::pi) < geodesic_azimuth_tolerance && p1.latitude - delta <= -pole_limit &&
        p1.latitude - delta >= -over_pole)
        return {p1.longitude, -std::numbers::pi / 2};
    return great_circle_end(p1, delta, azimuth);
}

geodesic_line sphere::inverse(geodesic_point p1, geodesic_point p2) const {
    const geodesic_line g = great_circle_inverse(p1, p2);
    return {radius_ * g.distance, g.azimuth};
}

geodesic_point sphere::direct(geodesic_point p1, double d, double azimuth) const {
    return great_circle_direct(p1, d / radius_, azimuth);
}

double isometric_latitude_difference(double phi1, double phi2) {
    return std::log(std::tan(std::numbers::pi / 4 + phi2 / 2) / std::tan(std::numbers::pi / 4 + phi1 / 2));
}

geodesic_point rhumb_line_direct(const sphere& s, geodesic_point p1, double d, double azimuth) {
    const double delta = d / s.radius();
    if (std::fabs(p1.latitude) < pole_limit) {
        const double phi2 = p1.latitude + delta * std::cos(azimuth);
        if (std::fabs(phi2) < pole_limit) {
            const double l2 = std::fabs(phi2 - p1.latitude) < geodesic_azimuth_tolerance
                                  ? p1.longitude + delta * std::sin(azimuth) / std::cos(phi2)
                                  : p1.longitude + isometric_latitude_difference(p1.latitude, phi2) * std::tan(azimuth);
            return {normalize_minus_pi_pi(l2), phi2};
        }
    }
    return great_circle_direct(p1, delta, azimuth);
}

geodesic_line rhumb_line_inverse(const sphere& s, geodesic_point p1, geodesic_point p2) {
    if (std::fabs(p1.latitude) >= pole_limit || std::fabs(p2.latitude) >= pole_limit) return s.inverse(p1, p2);
    const double dl = normalize_minus_pi_pi(p2.longitude - p1.longitude);
    const double dp = normalize_minus_pi_pi(p2.latitude - p1.latitude);
    double distance = 0.0, alpha = 0.0;
    if (std::fabs(dl) < geodesic_azimuth_tolerance) {
        distance = std::fabs(dp);
        alpha = dp >= 0.0 ? 0.0 : std::numbers::pi;
    } else if (std::fabs(dp) < geodesic_azimuth_tolerance) {
        distance = std::fabs(std::cos(p1.latitude) * dl);
        alpha = dl >= 0.0 ? std::numbers::pi / 2 : 1.5 * std::numbers::pi;
    } else {
        alpha = std::atan2(dl, isometric_latitude_difference(p1.latitude, p2.latitude));
        if (std::fabs(alpha) < geodesic_azimuth_tolerance) alpha = 0.0;
        // Δφ / cos α, without the loss as α nears a right angle.
        const double q = dp / isometric_latitude_difference(p1.latitude, p2.latitude);
        distance = std::hypot(dp, q * dl);
    }
    return {s.radius() * distance, normalize_zero_two_pi(alpha)};
}

}  // namespace Orv::geo2
