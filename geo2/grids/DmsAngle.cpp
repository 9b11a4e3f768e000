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

namespace {

// Halves away from zero; two decimals use the literal 100.
double round_to(double v, int decimals) {
    const double f = decimals == 2 ? 100.0 : std::pow(10.0, decimals);
    const double s = v >= 0.0 ? 1.0 : -1.0;
    return std::round(std::fabs(v) * f) * s / f;
}

// Degrees from 359 up wrap to 0; an angle near the 32-bit limit must not
// be incremented past it.
void add_degree(dms_angle& angle) { angle.degrees = angle.degrees >= 359 ? 0 : angle.degrees + 1; }

}  // namespace

void dms_angle::round_parts(dms_angle& angle, int decimals, int form) {
    angle.decimal_seconds = round_to(angle.decimal_seconds, decimals);
    if (angle.decimal_seconds >= 60.0) {
        angle.decimal_seconds = 0.0;
        if (form == 3) {
            angle.seconds = 0;
            if (++angle.minutes >= 60) {
                angle.minutes = 0;
                add_degree(angle);
            }
        }
    } else if (form == 3) {
        angle.seconds = angle.decimal_seconds >= 59.5 ? 0u : static_cast<std::uint32_t>(angle.decimal_seconds + 0.5);
    }

    angle.decimal_minutes = round_to(angle.decimal_minutes, decimals);
    if (angle.decimal_minutes >= 60.0) {
        angle.decimal_minutes = 0.0;
        if (form == 2) {
            add_degree(angle);
            angle.minutes = 0;
        }
    } else if (form == 2) {
        angle.minutes = angle.decimal_minutes >= 59.5 ? 0 : static_cast<std::int32_t>(angle.decimal_minutes + 0.5);
    }

    angle.decimal_degrees = round_to(angle.decimal_degrees, decimals);
    if (angle.decimal_degrees >= 360.0) {
        angle.decimal_degrees = 0.0;
        if (form == 1) angle.degrees = 0;
    } else if (form == 1) {
        angle.degrees = angle.decimal_degrees >= 359.5 ? 0 : static_cast<std::int32_t>(angle.decimal_degrees + 0.5);
    }
}

}  // namespace Orv::geo2
