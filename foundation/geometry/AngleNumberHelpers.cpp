#include "foundation/geometry/AngleNumberHelpers.h"

#include <cmath>
#include <limits>

namespace {

// floor() of a non-negative double as an int, saturating instead of
// overflowing, and 0 for a NaN.
int FloorToInt(double v) {
    if (!(v >= 0.0)) return 0;
    const double f = std::floor(v);
    if (f >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(f);
}

}  // namespace

bool TestFlag(int flags, int mask) {
    if (flags == 0 || mask == 0) return flags == mask;
    return (flags & mask) == mask;
}

void SetFlagUInt(std::uint32_t& flags, std::uint32_t mask, bool on) {
    if (on) flags |= mask;
    else flags &= ~mask;
}

void SetFlagInt(std::int32_t& flags, std::int32_t mask, bool on) {
    if (on) flags |= mask;
    else flags &= ~mask;
}

double Atan2Deg360(double a, double b) {
    if (a == 0.0 && b == 0.0) return 0.0;
    constexpr double kDegrees = 57.29577951308232;  // 180 / pi
    double angle = std::atan2(a, b) * kDegrees;
    if (angle < 0.0) angle += 360.0;
    if (std::fabs(angle - 360.0) < 1e-10) angle = 0.0;
    return angle;
}

void SplitDegreesDms(double a, bool latitude, int& deg, int& min, double& sec, char& hemi) {
    const double abs_a = std::fabs(a);
    deg = FloorToInt(abs_a);
    const double minutes = (abs_a - deg) * 60.0;
    min = FloorToInt(minutes);
    sec = (minutes - min) * 60.0;
    if (latitude) hemi = a >= 0.0 ? 'N' : 'S';
    else hemi = a >= 0.0 ? 'E' : 'W';
}
