#include "geo2/grids/DmsAngle.h"

#include <cmath>
#include <limits>

namespace Orv::geo2 {

dms_angle dms_angle::from_degrees(double angle) {
    dms_angle d;
    const double a = std::fabs(angle);
    const double whole = std::floor(a);
    // NaN fails this test too.
    if (!(whole <= static_cast<double>(std::numeric_limits<std::int32_t>::max()))) return d;

    d.decimal_degrees = a;
    d.degrees = static_cast<std::int32_t>(whole);
    // Microseconds of arc of the fraction: below 3600000000, so it fits.
    const auto t = static_cast<std::uint64_t>((a - whole) * 3600.0 * 1000000.0);
    d.decimal_seconds = static_cast<double>(t % 60000000u) / 1000000.0;
    d.seconds = static_cast<std::uint32_t>(d.decimal_seconds);
    d.decimal_minutes = static_cast<double>(t % 3600000000u) / 60000000.0;
    d.minutes = static_cast<std::int32_t>(d.decimal_minutes);
    d.negative = angle < -1e-10;
    return d;
}

}  // namespace Orv::geo2
