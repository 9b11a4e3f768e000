#include "geo2/projections/TransverseMercator.h"

#include <cmath>
#include <numbers>

#include "geo2/operations/Operation.h"
#include "geo2/operations/ProjectionSupport.h"
#include "geo2/projections/ProjectionMaths.h"

namespace Orv::geo2 {

namespace {

constexpr double pi = std::numbers::pi;
constexpr double half_pi = pi / 2;
constexpr double rad_to_deg = 180.0 / pi;
// The forward's throw band around 90° from the central meridian.
constexpr double quarter_tolerance = 1e-8;
constexpr double utm_length_tolerance = 2e-4;
constexpr double utm_scale_tolerance = 1.5696105811844188e-11;
constexpr double utm_degree_tolerance = 8.993206178094346e-10;

// π − x for x ≥ 0, −π − x otherwise: the mirror through the pole line.
double fold(double x) { return x >= 0.0 ? pi - x : -pi - x; }

// Δλ brought into [−π, π) and folded to within 90°; far when it was beyond.
double series_longitude(double d, bool& far) {
    if (d < -pi || d >= pi) d = d + pi - 2.0 * pi * std::floor((d + pi) / (2.0 * pi)) - pi;
    far = std::fabs(d) > half_pi;
    return far ? fold(d) : d;
}

}  // namespace

double utm_parameter_default(projection_parameter_id_t id, bool north) {
    switch (id) {
        case 8: return 3.0;
        case 9: return 500000.0;
        case 10: return north ? 0.0 : 10000000.0;
        case 11: return 0.9996;
        default: return 0.0;
    }
}

transverse_mercator_base::transverse_mercator_base(const datum_ellipsoid& e, const geographic_origin& origin,
                                                   const grid_origin& false_origin, double k)
    : map_projection(e, origin, false_origin, k) {
    for (int id = 7; id <= 11; ++id) mark_set(id_t(id));
    compute_constants();
}

transverse_mercator_base::transverse_mercator_base(const map_projection& p) : map_projection(p) {
    if (const auto* tm = dynamic_cast<const transverse_mercator_base*>(&p)) {
        north_ = tm->north_;
        b_ = tm->b_;
        m_origin_ = tm->m_origin_;
    }
    compute_constants();
}

void transverse_mercator_base::compute_constants() {
    const geo2::ellipsoid& el = ellipsoid();
    const double f = el.f();
    const double n = f / (2.0 - f), n2 = n * n, n3 = n2 * n, n4 = n3 * n;
    b_ = el.a() / (1.0 + n) * (1.0 + n2 / 4.0 + n4 / 64.0);
    h_ = {n / 2.0 - 2.0 / 3.0 * n2 + 5.0 / 16.0 * n3 + 41.0 / 180.0 * n4,
          13.0 / 48.0 * n2 - 3.0 / 5.0 * n3 + 557.0 / 1440.0 * n4, 61.0 / 240.0 * n3 - 103.0 / 140.0 * n4,
          49561.0 / 161280.0 * n4};
    h_reverse_ = {n / 2.0 - 2.0 / 3.0 * n2 + 37.0 / 96.0 * n3 - 1.0 / 360.0 * n4,
                  1.0 / 48.0 * n2 + 1.0 / 15.0 * n3 - 437.0 / 1440.0 * n4, 17.0 / 480.0 * n3 - 37.0 / 840.0 * n4,
                  4397.0 / 161280.0 * n4};
    // The arc through the series at every latitude: B·φ0 is no meridian
    // arc (0.32 m off at 1e-5 rad on WGS 84, as far off at the pole).
    const double e = el.e();
    const double phi0 = origin().latitude;
    const double psi0 = std::asinh(std::tan(phi0)) - e * std::atanh(e * std::sin(phi0));
    const double beta0 = std::atan(std::sinh(psi0));
    double xi = beta0;
    for (int i = 0; i < 4; ++i) xi += h_[i] * std::sin(2.0 * (i + 1) * beta0);
    m_origin_ = b_ * xi;
    conformal_inverse_ = conformal_latitude_inverse(e);
}

namespace {

// Σ h_k sin(2k(ξ + iη)), k = 1..4, by Clenshaw's recurrence on the complex
// 2 cos 2ζ: from the sine and cosine of 2ξ and the hyperbolic sine and
// cosine of 2η, with no further trigonometric or hyperbolic call.
void clenshaw_sin(const std::array<double, 4>& h, double s2, double c2, double sh2, double ch2, double& re,
                  double& im) {
    const double ar = 2.0 * c2 * ch2, ai = -2.0 * s2 * sh2;
    double yr = 0.0, yi = 0.0, zr = 0.0, zi = 0.0;  // y_{k+1}, y_{k+2}
    for (int k = 3; k >= 0; --k) {
        const double nr = ar * yr - ai * yi - zr + h[k];
        const double ni = ar * yi + ai * yr - zi;
        zr = yr;
        zi = yi;
        yr = nr;
        yi = ni;
    }
    // y_1 · sin 2ζ, sin 2ζ = sin 2ξ cosh 2η + i cos 2ξ sinh 2η.
    const double sr = s2 * ch2, si = c2 * sh2;
    re = yr * sr - yi * si;
    im = yr * si + yi * sr;
}

}  // namespace

void transverse_mercator_base::forward_series(const vertex<double>& in, double& x, double& y) const {
    double dl = adjust_longitude(in.x - origin().longitude);
    if (std::fabs(std::fabs(dl) - half_pi) <= quarter_tolerance) throw undefined_result(in);
    const bool far = std::fabs(dl) > half_pi;
    if (far) dl = fold(dl);
    const double e = ellipsoid().e();
    const double phi = in.y;
    // sinh ψ of the conformal latitude from tan φ, without asinh, atan and
    // their sine and cosine: sinh(asinh τ − σ') = τ cosh σ' − sinh σ' √(1 + τ²).
    const double sp = std::sin(phi), cp = std::cos(phi);
    const double tau = sp / cp;
    double sig = 0.0, cosh_sig = 0.0;
    small_sinh_cosh(e * std::atanh(e * sp), sig, cosh_sig);
    const double taup = tau * cosh_sig - sig * std::sqrt(1.0 + tau * tau);
    const double cb = 1.0 / std::sqrt(1.0 + taup * taup), sb = taup * cb;
    const double sl = std::sin(dl), cl = std::cos(dl);
    const double u = cb * sl;
    const double eta0 = std::atanh(u);
    // asin(sin β·cosh η0) as the equal angle, which keeps its precision
    // next to the pole.
    const double cbl = cb * cl;
    const double r = std::sqrt(sb * sb + cbl * cbl);
    const double xi0 = std::atan2(sb, cbl);
    const double sx = sb / r, cx = cbl / r;
    const double ch = 1.0 / std::sqrt((1.0 - u) * (1.0 + u)), sh = u * ch;
    double re = 0.0, im = 0.0;
    clenshaw_sin(h_, 2.0 * sx * cx, (cx - sx) * (cx + sx), 2.0 * sh * ch, sh * sh + ch * ch, re, im);
    double xi = xi0 + re;
    const double eta = eta0 + im;
    // Every far-side ξ is folded, also within 2e-5 of the pole line: the
    // fold is continuous there, and a point left unfolded would come back
    // mirrored in the 90° meridian (90.001° as 89.999°).
    if (far) xi = (north_ || xi >= 0.0) ? pi - xi : -pi - xi;
    x = b_ * eta;
    y = b_ * xi - m_origin_;
}

void transverse_mercator_base::reverse_series(double x, double y, double& lambda, double& phi) const {
    const double eta1 = x / b_, xi1 = (y + m_origin_) / b_;
    const bool far = std::fabs(xi1) > half_pi;
    // One sine and cosine of ξ' and one exponential of η' serve the doubled
    // arguments of the sum and, turned by its small correction, ξ0' and η0'.
    const double s1 = std::sin(xi1), c1 = std::cos(xi1);
    const double em = std::expm1(eta1);
    const double sh1 = em * (em + 2.0) / (2.0 * (em + 1.0)), ch1 = em + 1.0 - sh1;
    double re = 0.0, im = 0.0;
    clenshaw_sin(h_reverse_, 2.0 * s1 * c1, (c1 - s1) * (c1 + s1), 2.0 * sh1 * ch1, 1.0 + 2.0 * sh1 * sh1, re, im);
    double sr = 0.0, cr = 0.0, shi = 0.0, chi = 0.0;
    small_sin_cos(re, sr, cr);
    small_sinh_cosh(im, shi, chi);
    // sin, cos ξ0' = ξ' − re and sinh η0' = η' − im.
    const double sx = s1 * cr - c1 * sr, cx = c1 * cr + s1 * sr;
    const double sh = sh1 * chi - ch1 * shi;
    // tan β' = sin ξ0' / √(sinh² η0' + cos² ξ0'), the arcsine's equal,
    // exact next to the pole.
    const double across = std::sqrt(sh * sh + cx * cx);
    phi = across > 0.0 ? conformal_inverse_.from_tangent(sx / across) : std::copysign(half_pi, sx);
    // asin(tanh η0'/cos β') leaves its domain next to the pole line. The
    // quotient's arctangent costs less than atan2, which the pole line
    // itself keeps.
    const double ax = std::fabs(cx);
    double dl = ax > 0.0 ? std::atan(sh / ax) : std::atan2(sh, ax);
    if (far) dl = fold(dl);
    lambda = adjust_longitude_tolerant(origin().longitude + dl);
}

double transverse_mercator_base::convergence(const vertex<double>& p) const {
    bool far = false;
    const double dl = series_longitude(p.x - origin().longitude, far);
    const double phi = p.y;
    const double t = std::tan(phi), c = std::cos(phi), t2 = t * t;
    const double d = 1.0 + ellipsoid().e_prime2() * c * c, g = dl * dl * c * c;
    const double big_p = ((((11.0 - 24.0 * t2) * d - (11.0 - 36.0 * t2)) * d + (2.0 - 14.0 * t2)) * d + t2) * d / 15.0 +
                         g * (17.0 - 26.0 * t2 + 2.0 * t2 * t2) / 315.0;
    double gamma = std::fabs(dl * std::sin(phi) * (1.0 + g * ((2.0 * d - 1.0) * d / 3.0 + g * big_p)));
    if (gamma > pi) gamma = 2.0 * pi - gamma;
    if (far) gamma = pi - gamma;
    if (dl < 0.0) gamma = -gamma;
    if (phi < 0.0) gamma = -gamma;
    return gamma;
}

std::pair<double, double> transverse_mercator_base::scale_factors(const vertex<double>& p) const {
    bool far = false;
    const double dl = series_longitude(p.x - origin().longitude, far);
    const double t = std::tan(p.y), c = std::cos(p.y), t2 = t * t;
    const double d = 1.0 + ellipsoid().e_prime2() * c * c, g = dl * dl * c * c;
    const double k =
        scale_factor() *
        (1.0 + g * (d / 2.0 + g * ((((4.0 - 24.0 * t2) * d + (1.0 + 24.0 * t2)) * d - 4.0 * t2) * d / 24.0 +
                                   g * (61.0 - 148.0 * t2 + 16.0 * t2 * t2) / 720.0)));
    return {k, k};
}

transverse_mercator::transverse_mercator(const datum_ellipsoid& e, const geographic_origin& origin,
                                         const grid_origin& false_origin, double k)
    : transverse_mercator_base(e, origin, false_origin, k) {
    detect_utm();
}

void transverse_mercator::update() {
    compute_constants();
    detect_utm();
}

void transverse_mercator::detect_utm() {
    const bool utm_north = is_utm_north();
    if (utm_north || is_utm_south()) {
        // Stored as a derived value: the bit and the listeners stay as they were.
        const bool was_set = is_set(id_t(26));
        set_variant(4, false);
        mark_set(id_t(26), was_set);
        north_ = utm_north;
    } else {
        north_ = origin().latitude >= 0.0;
    }
}

namespace {

bool utm_common(const transverse_mercator& tm) {
    return std::fabs(0.9996 - tm.scale_factor()) <= utm_scale_tolerance &&
           std::fabs(500000.0 - tm.false_origin().easting) <= utm_length_tolerance &&
           std::fabs(tm.origin().latitude * rad_to_deg) <= utm_degree_tolerance &&
           utm_zone(tm.origin().longitude * rad_to_deg, true) != 0;
}

}  // namespace

bool transverse_mercator::is_utm_north() const {
    return std::fabs(false_origin().northing) <= utm_length_tolerance && utm_common(*this);
}

bool transverse_mercator::is_utm_south() const {
    return std::fabs(10000000.0 - false_origin().northing) <= utm_length_tolerance && utm_common(*this);
}

vertex<double>& transverse_mercator::apply(vertex<double>& out, const vertex<double>& in) const {
    double x = 0.0, y = 0.0;
    forward_series(in, x, y);
    out = forward_frame(x, y, in.z);
    return out;
}

void transverse_mercator::clone(std::unique_ptr<transform>& out) const {
    out = std::make_unique<transverse_mercator>(*this);
}

void transverse_mercator::inverse(std::unique_ptr<transform>& out) const {
    out = std::make_unique<reverse_transverse_mercator>(*this);
}

vertex<double>& transverse_mercator::reverse_point(vertex<double>& out, const vertex<double>& in) const {
    const vertex<double> g = reverse_frame(in);
    double lambda = 0.0, phi = 0.0;
    reverse_series(g.x, g.y, lambda, phi);
    out = {lambda, phi, g.z};
    return out;
}

transverse_mercator_south::transverse_mercator_south(const datum_ellipsoid& e, const geographic_origin& origin,
                                                     const grid_origin& false_origin, double k)
    : transverse_mercator(e, origin, false_origin, k) {
    set_axis_orientation(2, false);
    orientation_fix_up();
}

transverse_mercator_south::transverse_mercator_south(const datum_ellipsoid& e, const geographic_origin& origin,
                                                     double false_easting, double false_northing, double k)
    : transverse_mercator(e, origin, grid_origin{false_easting, false_northing}, k) {
    set_axis_orientation(1, false);
    orientation_fix_up();
}

transverse_mercator_south& transverse_mercator_south::operator=(const transverse_mercator_south& other) {
    if (this == &other) return *this;
    map_projection::operator=(other);
    // The source already holds its false origin negated when "W S".
    store_false_origin(other.false_origin());
    north_ = other.north_;
    return *this;
}

void transverse_mercator_south::store_false_origin(const grid_origin& g) {
    const bool easting = is_set(id_t(9)), northing = is_set(id_t(10));
    set_false_origin(g.easting, g.northing, false);
    mark_set(id_t(9), easting);
    mark_set(id_t(10), northing);
}

void transverse_mercator_south::flip_false_origin() {
    store_false_origin({-false_origin().easting, -false_origin().northing});
}

void transverse_mercator_south::orientation_fix_up() {
    if (south_orientated()) {
        flip_false_origin();
    }
    north_ = origin().latitude > 0.0;
}

void transverse_mercator_south::parameter_changed(id_t id) {
    if (id == 27) {
        flip_false_origin();
    } else {
        transverse_mercator::update();
    }
    north_ = origin().latitude > 0.0;
}

void transverse_mercator_south::update() {
    // The constants as well: an assigned item may carry another ellipsoid
    // or origin.
    transverse_mercator::update();
    orientation_fix_up();
}

vertex<double>& transverse_mercator_south::apply(vertex<double>& out, const vertex<double>& in) const {
    transverse_mercator::apply(out, in);
    if (south_orientated()) {
        out.x = -out.x;
        out.y = -out.y;
    }
    return out;
}

void transverse_mercator_south::clone(std::unique_ptr<transform>& out) const {
    out = std::make_unique<transverse_mercator_south>(*this);
}

void transverse_mercator_south::inverse(std::unique_ptr<transform>& out) const {
    out = std::make_unique<reverse_transverse_mercator_south>(*this);
}

vertex<double>& transverse_mercator_south::reverse_point(vertex<double>& out, const vertex<double>& in) const {
    vertex<double> grid = in;
    if (south_orientated()) {
        grid.x = -grid.x;
        grid.y = -grid.y;
    }
    const vertex<double> g = reverse_frame(grid);
    double lambda = 0.0, phi = 0.0;
    reverse_series(g.x, g.y, lambda, phi);
    out = {lambda, phi, in.z};
    return out;
}

}  // namespace Orv::geo2
