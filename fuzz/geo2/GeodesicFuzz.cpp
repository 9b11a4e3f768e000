// Positions and lengths as a device or a file hands them over (any double:
// NaN, infinities, huge values) through the geodesic, great-circle and
// rhumb-line problems: each returns, never hangs or crashes; finite inputs
// within the globe give finite answers and a non-negative distance.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "fuzz/geo2/FuzzInput.h"
#include "geo2/projections/Geodesic.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Orv::geo2;
    static const ellipsoid wgs84(6378137.0, 298.257223563);
    static const sphere earth(6371000.0);
    const geodesic_point p1{OrvFuzz::take<double>(data, size), OrvFuzz::take<double>(data, size)};
    const geodesic_point p2{OrvFuzz::take<double>(data, size), OrvFuzz::take<double>(data, size)};
    const double s = OrvFuzz::take<double>(data, size);
    const double azimuth = OrvFuzz::take<double>(data, size);
    const geodesic_line g = geodesic_inverse(wgs84, p1, p2);
    const geodesic_point q = geodesic_direct(wgs84, p1, s, azimuth);
    const geodesic_line r = rhumb_line_inverse(earth, p1, p2);
    const geodesic_point t = rhumb_line_direct(earth, p1, s, azimuth);
    const auto sane = [](geodesic_point p) { return std::fabs(p.longitude) <= 4.0 && std::fabs(p.latitude) <= 1.58; };
    const bool finite = std::isfinite(p1.longitude) && std::isfinite(p2.longitude) && sane(p1) && sane(p2);
    constexpr double two_pi = 6.283185307179586;
    const auto in_range = [](double a) { return a >= 0.0 && a < two_pi; };
    if (finite && !(g.distance >= 0.0 && in_range(g.azimuth))) __builtin_trap();
    if (finite && !(r.distance >= 0.0 && in_range(r.azimuth))) __builtin_trap();
    if (finite && std::isfinite(s) && std::fabs(s) < 4e7 && std::isfinite(azimuth) && std::fabs(azimuth) < 10.0 &&
        !(std::isfinite(q.latitude) && std::isfinite(t.latitude)))
        __builtin_trap();
    return 0;
}
