#include "geo2/grids/GeocentricPoint.h"

#include <cmath>

#include "geo2/projections/ProjectionMaths.h"

namespace Orv::geo2 {

namespace {

constexpr double latitude_step = 1.5696105811844188e-11;
constexpr double height_step = 1e-4;
constexpr double axis_distance = 0.001;
constexpr int max_rounds = 20;

// The height once more from the latitude's own sine and cosine: the terms
// of p cos φ + Z sin φ − a·w are near a each, and the cosine from tan φ
// carries more rounding than the library's.
vertex<double> at_latitude(double a, double e2, double x, double y, double z, double p, double tangent) {
    const double latitude = std::atan(tangent);
    double s, c;
    sin_cos(latitude, s, c);
    return {std::atan2(y, x), latitude, p * c + z * s - a * std::sqrt(1.0 - e2 * s * s)};
}

// Away from the centre and outside the shell of in_one_round the rounds
// start from Bowring's formula, taken in tangents from the parametric
// latitude. A round in the form
// tan φ' = Z (a + hw) / (p (a(1 − e²) + hw)) costs two square roots and two
// divisions. The height p cos φ + Z sin φ − a·w is stationary in φ at the
// solution, and it is formed afresh at the end, so the latitude's step
// alone stops the rounds.
vertex<double> from_bowring_start(const ellipsoid& e, double e2, double x, double y, double z, double p) {
    const double a = e.a(), b = e.b();
    const double u = z * a / (p * b);
    const double cu2 = 1.0 / (1.0 + u * u), cu = std::sqrt(cu2);
    double tangent = (z + e.e_prime2() * b * u * u * u * cu2 * cu) / (p - e2 * a * cu2 * cu);
    const double polar = a * (1.0 - e2);
    for (int round = 0; round < max_rounds; ++round) {
        const double c2 = 1.0 / (1.0 + tangent * tangent);
        const double c = std::sqrt(c2);
        const double s = tangent * c;
        const double w = std::sqrt(1.0 - e2 * s * s);
        const double hw = (p * c + z * s - a * w) * w;
        const double next = z * (a + hw) / (p * (polar + hw));
        const bool settled = std::fabs(next - tangent) * c2 < latitude_step;
        tangent = next;
        if (settled) break;
    }
    return at_latitude(a, e2, x, y, z, p, tangent);
}

// Within the shell from b − a/64 to a + a/32 from the centre (heights from
// about −120 km to 200 km on the Earth), on ellipsoids flattened by 1/200 or
// less, one round from Bowring's start lands on the latitude to rounding:
// the start is within about 1e-10 rad, and the round's error is the start's
// squared plus the start's times about e⁴h/N. So the round runs once,
// without a check, and its height is the result's: that height is
// stationary in the latitude. The pairs stay unnormalised: Bowring's
// parametric sine and cosine times r = |(pb, Za)|, his latitude's as
// (n, d) times r³. With m = n² + d², cos φ = d/√m, sin φ = n/√m and
// a·w = a√(1 − e² sin²φ) = |(ad, bn)|/√m, so that
// h = (pd + Zn − |(ad, bn)|)/√m: the terms near a each cancel before the
// one division, which then scales only h. The round's
// tan φ' = Z (a + hw) / (p (a(1 − e²) + hw)) is taken times a over a.
// The products reach a¹⁶: a stays within 1e-6 to 1e12 of the unit.
constexpr double shell_below = 1.0 / 64.0, shell_above = 1.0 / 32.0;
constexpr double shell_e2 = 0.01, shell_least_a = 1e-6, shell_greatest_a = 1e12;

bool in_shell(const ellipsoid& e, double e2, double r2) {
    const double a = e.a(), low = e.b() - shell_below * a, high = (1.0 + shell_above) * a;
    return e2 <= shell_e2 && a > shell_least_a && a < shell_greatest_a && r2 > low * low && r2 < high * high;
}

vertex<double> in_one_round(const ellipsoid& e, double e2, double x, double y, double z, double p) {
    const double a = e.a(), b = e.b();
    const double pb = p * b, za = z * a;
    const double r2 = pb * pb + za * za, r3 = r2 * std::sqrt(r2);
    const double n = z * r3 + e.e_prime2() * b * za * za * za;
    const double d = p * r3 - e2 * a * pb * pb * pb;
    const double ad = a * d, bn = b * n;
    const double aw_root_m = std::sqrt(ad * ad + bn * bn);
    const double inverse_root_m = 1.0 / std::sqrt(n * n + d * d);
    const double height = (p * d + z * n - aw_root_m) * inverse_root_m;
    const double ahw = height * aw_root_m * inverse_root_m;
    return {std::atan2(y, x), std::atan2(z * (a * a + ahw), p * (a * a * (1.0 - e2) + ahw)), height};
}

}  // namespace

vertex<double> geocentric_to_geographic_point(const ellipsoid& e, double e2, double x, double y, double z) {
    // Near the Earth's surface p² + Z² neither overflows nor underflows,
    // and √(X² + Y²) costs much less than hypot.
    const double p2 = x * x + y * y;
    if (in_shell(e, e2, p2 + z * z) && std::fabs(z) >= axis_distance && p2 >= axis_distance * axis_distance)
        return in_one_round(e, e2, x, y, z, std::sqrt(p2));

    const double a = e.a();
    const double p = std::hypot(x, y);
    if (std::fabs(z) < axis_distance) return {std::atan2(y, x), 0.0, p - a};
    if (p < axis_distance) return {0.0, z > 0.0 ? M_PI / 2 : -M_PI / 2, std::fabs(z) - e.b()};

    // The rounds work on tan φ (φ within ±90°, so cos φ > 0): its sine and
    // cosine come from square roots, and the one arctangent is the result's.
    // A step in φ is the step in tan φ times cos²φ.
    if (p * p + z * z > 0.25 * a * a) return from_bowring_start(e, e2, x, y, z, p);
    // Within a/2 of the centre, where the iteration may not settle, the
    // rounds start from the latitude of a point on the ellipsoid and stop
    // on the height's step too.
    const double zp = z / p;
    double tangent = zp / (1.0 - e2);
    double height = 0.0;
    double next_tangent = tangent;
    double next_height = height;
    for (int round = 0; round < max_rounds; ++round) {
        const double c = 1.0 / std::sqrt(1.0 + tangent * tangent);
        const double s = tangent * c;
        const double w = std::sqrt(1.0 - e2 * s * s);
        const double n = a / w;
        // p cos φ + Z sin φ − a²/N equals p / cos φ − N on the iteration's
        // point but stays well conditioned next to the polar axis.
        next_height = p * c + z * s - a * w;
        next_tangent = zp / (1.0 - e2 * n / (n + next_height));
        const bool settled = std::fabs(next_tangent - tangent) * c * c < latitude_step &&
                             std::fabs(next_height - height) < height_step;
        tangent = next_tangent;
        height = next_height;
        if (settled) break;
    }
    return at_latitude(a, e2, x, y, z, p, next_tangent);
}

namespace {

// p cos φ + Z sin φ − a²/N: the height over the ellipsoid of a point at
// latitude φ, well conditioned next to the polar axis where p / cos φ − N
// divides by a vanishing cosine.
double height_at(const ellipsoid& e, double e2, double p, double z, double latitude) {
    const double s = std::sin(latitude);
    return p * std::cos(latitude) + z * s - e.a() * std::sqrt(1.0 - e2 * s * s);
}

}  // namespace

vertex<double> geocentric_to_geographic_fixed_point(const ellipsoid& e, double e2, const vertex<double>& xyz) {
    const double p = std::hypot(xyz.x, xyz.y);
    double latitude = std::atan(xyz.z * (1.0 + e2) / p);
    double next = latitude;
    for (int round = 0; round < max_rounds; ++round) {
        const double s = std::sin(latitude);
        const double n = e.a() / std::sqrt(1.0 - e2 * s * s);
        next = std::atan((xyz.z + e2 * n * s) / p);
        const bool settled = std::fabs(next - latitude) < latitude_step;
        latitude = next;
        if (settled) break;
    }
    return {std::atan2(xyz.y, xyz.x), next, height_at(e, e2, p, xyz.z, next)};
}

vertex<double> geocentric_to_geographic_bowring(const ellipsoid& e, double e2, const vertex<double>& xyz) {
    const double a = e.a();
    const double b = e.b();
    const double p = std::hypot(xyz.x, xyz.y);
    const double theta = std::atan(xyz.z * a / (p * b));
    const double s = std::sin(theta);
    const double c = std::cos(theta);
    const double latitude = std::atan((xyz.z + e.e_prime2() * b * s * s * s) / (p - e2 * a * c * c * c));
    return {std::atan2(xyz.y, xyz.x), latitude, height_at(e, e2, p, xyz.z, latitude)};
}

vertex<double> geocentric_to_geographic_vermeille(const ellipsoid& e, double e2, const vertex<double>& xyz) {
    const double a2 = e.a() * e.a();
    const double e4 = e2 * e2;
    const double p2 = xyz.x * xyz.x + xyz.y * xyz.y;
    const double alpha = p2 / a2;
    const double beta = (1.0 - e2) * xyz.z * xyz.z / a2;
    const double rho = (alpha + beta - e4) / 6.0;
    const double sigma = e4 * alpha * beta / (4.0 * rho * rho * rho);
    const double tau = std::cbrt(1.0 + sigma + std::sqrt(sigma * (2.0 + sigma)));
    const double upsilon = rho * (1.0 + tau + 1.0 / tau);
    const double nu = std::sqrt(upsilon * upsilon + e4 * beta);
    const double omega = e2 * (upsilon + nu - beta) / (2.0 * nu);
    const double kappa = std::sqrt(upsilon + nu + omega * omega) - omega;
    const double p = std::sqrt(p2);
    const double delta = kappa * p / (kappa + e2);
    const double r = std::sqrt(delta * delta + xyz.z * xyz.z);
    // The longitude as atan2(Y, X): the half-angle form 2 atan2(Y, X + p) is
    // the same angle but loses 0.1 mm next to the 180th meridian.
    return {std::atan2(xyz.y, xyz.x), 2.0 * std::atan(xyz.z / (delta + r)), (kappa + e2 - 1.0) / kappa * r};
}

}  // namespace Orv::geo2
