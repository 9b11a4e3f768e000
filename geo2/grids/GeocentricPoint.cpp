#include "geo2/grids/GeocentricPoint.h"

#include <cmath>

namespace Orv::geo2 {

namespace {

constexpr double latitude_step = 1.5696105811844188e-11;
constexpr double height_step = 1e-4;
constexpr double axis_distance = 0.001;
constexpr int max_rounds = 20;

}  // namespace

vertex<double> geocentric_to_geographic_point(const ellipsoid& e, double e2, double x, double y, double z) {
    const double a = e.a();
    const double p = std::hypot(x, y);
    if (std::fabs(z) < axis_distance) return {std::atan2(y, x), 0.0, p - a};
    if (p < axis_distance) return {0.0, z > 0.0 ? M_PI / 2 : -M_PI / 2, std::fabs(z) - e.b()};

    double latitude = std::atan(z / p / (1.0 - e2));
    double height = 0.0;
    double next_latitude = latitude;
    double next_height = height;
    for (int round = 0; round < max_rounds; ++round) {
        const double s = std::sin(latitude);
        const double c = std::cos(latitude);
        const double w = std::sqrt(1.0 - e2 * s * s);
        const double n = a / w;
        // p cos φ + Z sin φ − a²/N equals p / cos φ − N on the iteration's
        // point but stays well conditioned next to the polar axis.
        next_height = p * c + z * s - a * w;
        next_latitude = std::atan(z / p / (1.0 - e2 * n / (n + next_height)));
        const bool settled =
            std::fabs(next_latitude - latitude) < latitude_step && std::fabs(next_height - height) < height_step;
        latitude = next_latitude;
        height = next_height;
        if (settled) break;
    }
    return {std::atan2(y, x), next_latitude, next_height};
}

}  // namespace Orv::geo2
