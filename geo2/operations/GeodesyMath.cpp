#include "geo2/operations/GeodesyMath.h"

#include <cmath>
#include <numbers>

#include "geo2/operations/ProjectionSupport.h"
#include "geo2/projections/Geodesic.h"
#include "geo2/projections/ProjectionMaths.h"

namespace Orv::geo2 {

namespace {

constexpr double pi = std::numbers::pi;
constexpr double margin = 1e-8;

// One fold over a pole and one wrap of the longitude, with a margin.
void normalize(double& lat, double& lon, double half_turn, double slack) {
    const double quarter = half_turn / 2;
    if (lat > quarter + slack) {
        lat = half_turn - lat;
        lon += half_turn;
    } else if (lat < -(quarter + slack)) {
        lat = -half_turn - lat;
        lon += half_turn;
    }
    if (lon > half_turn + slack) {
        lon -= 2 * half_turn;
    } else if (lon < -(half_turn + slack)) {
        lon += 2 * half_turn;
    }
}

}  // namespace

double normalize_longitude_degrees(double lon) {
    if (lon > 180.0) return lon - 360.0;
    if (lon < -180.0) return lon + 360.0;
    return lon;
}

void normalize_lat_lon_degrees(double& lat, double& lon) { normalize(lat, lon, 180.0, 0.0); }
void normalize_lat_lon_radians(double& lat, double& lon) { normalize(lat, lon, pi, margin); }

int utm_zone_of_position(double lon_degrees, double lat_degrees, bool strict) {
    if (lat_degrees < -80.0 || lat_degrees > 84.0) return 0;
    return utm_zone(lon_degrees, strict);
}

double utm_central_meridian(int zone) {
    if (zone <= 0 || zone > 60) return 0.0;
    return (zone - 1) * 6.0 - 177.0;
}

double utm_zone_central_meridian(double lon_degrees) {
    if (lon_degrees < -180.0 || lon_degrees > 360.0) return 0.0;
    const int k = static_cast<int>((lon_degrees + 180.0) / 6.0) % 60;
    double meridian = k * 6.0 - 177.0;
    if (lon_degrees >= 180.0 && lon_degrees < 360.0) meridian += 360.0;
    return meridian;
}

double power_mean_3_2(double a, double b) {
    return std::pow((std::pow(a, 1.5) + std::pow(b, 1.5)) / 2.0, 2.0 / 3.0);
}

double bearing_between(const vertex<double>& a, const vertex<double>& b) {
    return normalize_zero_two_pi(std::atan2(b.x - a.x, b.y - a.y));
}

double bearing_of(const vertex<double>& v) { return normalize_zero_two_pi(std::atan2(v.x, v.y)); }

double bearing_to_arc_centre(const vertex<double>& p, double r) {
    const double half_chord = std::acos(std::hypot(p.x, p.y) / (2.0 * r));
    return normalize_zero_two_pi(normalize_zero_two_pi(half_chord) + bearing_of(p));
}

std::pair<double, double> sin_cos(double a) {
    std::pair<double, double> sc;
    sin_cos(a, sc.first, sc.second);
    return sc;
}

vertex<double> swap_xy(const vertex<double>& p) { return {p.y, p.x, p.z}; }

matrix3 local_rotation(double lon, double lat) {
    const auto [sl, cl] = sin_cos(lon);
    const auto [sp, cp] = sin_cos(lat);
    return {{{-sl, -sp * cl, cp * cl}, {cl, -sp * sl, cp * sl}, {0.0, cp, sp}}};
}

matrix3 vertical_rotation(double a) {
    const auto [s, c] = sin_cos(a);
    return {{{c, s, 0.0}, {-s, c, 0.0}, {0.0, 0.0, 1.0}}};
}

namespace {

matrix4 rotated(const matrix3& r, const matrix4& c) {
    matrix4 m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m.m[i][j] = r[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
    // Mᵀ C M.
    matrix4 out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                for (int l = 0; l < 4; ++l) sum += m.m[k][i] * c.m[k][l] * m.m[l][j];
            out.m[i][j] = sum;
        }
    return out;
}

}  // namespace

matrix4 rotate_covariance_to_local(double lon, double lat, const matrix4& c) {
    return rotated(local_rotation(lon, lat), c);
}

matrix4 rotate_covariance_to_local(double a, const matrix4& c) { return rotated(vertical_rotation(a), c); }

vertex<double> local_variances(double lon, double lat, const vertex<double>& v) {
    const auto [sl, cl] = sin_cos(lon);
    const auto [sp, cp] = sin_cos(lat);
    const double along = v.x * cl * cl + v.y * sl * sl;
    return {v.y * cl * cl + v.x * sl * sl, along * sp * sp + v.z * cp * cp, along * cp * cp + v.z * sp * sp};
}

matrix4 swap_symmetric_xy(const matrix4& u) {
    const auto& m = u.m;
    matrix4 out;
    const double rows[4][4] = {{m[1][1], m[0][1], m[1][2], m[1][3]},
                               {m[0][1], m[0][0], m[0][2], m[0][3]},
                               {m[1][2], m[0][2], m[2][2], m[2][3]},
                               {m[1][3], m[0][3], m[2][3], m[3][3]}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out.m[i][j] = rows[i][j];
    return out;
}

}  // namespace Orv::geo2
