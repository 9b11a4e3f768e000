/*
 * Stateless numeric helpers for bit flags, rounding, means, interpolation, angle wrapping, degree
 * splitting and sinc. InterpolateLinear and its variants run through InterpolationCore and add
 * clamping or range checks; InterpolateAngleDeg and InterpolateAngleDeg360 first unwrap the two
 * angles, then normalise the result. The normalisers work in pairs: one reduces into [0, period),
 * the other moves the upper half down by a period. Only GaussianNoise depends on shared state, the
 * sequence of std::rand.
 */
#include "foundation/geometry/AngleNumberHelpers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// floor() of a non-negative double as an int, saturating instead of
// overflowing, and 0 for a NaN.
int FloorToInt(double v) {
    // Written as a negation so that a NaN, which fails every comparison, also returns 0.
    if (!(v >= 0.0)) return 0;
    const double f = std::floor(v);
    if (f >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(f);
}

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kDegToRad = kPi / 180.0;

// Bounds of the sinc series, as Boost.Math computes them at start-up.
const double kSincTaylor0 = DBL_EPSILON;
// About 1.5e-8 here and 1.2e-4 for the next one, with IEEE doubles.
const double kSincTaylor2 = std::sqrt(DBL_EPSILON);
const double kSincTaylorN = std::sqrt(kSincTaylor2);

// Half away from zero, in double, before any narrowing.
double RoundHalfAway(double x) { return x >= 0.0 ? std::floor(x + 0.5) : std::ceil(x - 0.5); }

// Extrapolates freely: x 0 to 10, y 20 to 40 and x = 12 give 44. The flat case is tested first;
// coinciding x values then give the middle of the y values instead of a division by zero.
double InterpolationCore(double x0, double x1, double y0, double y1, double x) {
    if (std::fabs(y1 - y0) < 1e-10) return y0;
    if (std::fabs(x1 - x0) < 1e-10) return (y0 + y1) / 2.0;
    return y0 + (x - x0) / (x1 - x0) * (y1 - y0);
}

// The bounds are put in order because std::clamp needs low <= high, and y may fall as x grows.
double ClampBetween(double v, double a, double b) { return std::clamp(v, std::min(a, b), std::max(a, b)); }

bool WithinBetween(double v, double a, double b) { return v >= std::min(a, b) && v <= std::max(a, b); }

// a reduced into [0, period) by its exact remainder; a result that rounds to
// the period itself (tiny negative inputs) is 0.
double ReduceIntoPeriod(double a, double period) {
    // fmod keeps the sign of a: with a period of 400, -30 stays -30 and the next line makes it
    // 370.
    double r = std::fmod(a, period);
    if (r < 0.0) r += period;
    if (r >= period) r = 0.0;
    return r;
}

}  // namespace

bool TestFlag(int flags, int mask) {
    // Without this line a mask of 0 would match any flags; here it matches only flags of 0.
    // Otherwise all mask bits must be set: flags 6 with mask 3 is false.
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

void SetFlagByte(std::uint8_t& flags, std::uint8_t mask, bool on) {
    if (on) flags = static_cast<std::uint8_t>(flags | mask);
    else flags = static_cast<std::uint8_t>(flags & ~mask);
}

bool ToggleFlag(std::uint32_t& flags, std::uint32_t mask) {
    // A partly set mask is completed, not cleared: flags 1 with mask 3 become 3, and the next call
    // gives 0. The result is the state after the change.
    if ((flags & mask) == mask) flags &= ~mask;
    else flags |= mask;
    return TestFlag(static_cast<int>(flags), static_cast<int>(mask));
}

bool ToggleFlag(std::int32_t& flags, std::int32_t mask) {
    std::uint32_t u = static_cast<std::uint32_t>(flags);
    const bool set = ToggleFlag(u, static_cast<std::uint32_t>(mask));
    flags = static_cast<std::int32_t>(u);
    return set;
}

namespace {
constexpr int kNibbleBits[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
}

// Bits above the low eight are ignored, which lets CountBits16 pass v unmasked.
int CountBits8(std::uint32_t v) { return kNibbleBits[v & 0xF] + kNibbleBits[(v >> 4) & 0xF]; }

int CountBits16(std::uint32_t v) { return CountBits8(v) + CountBits8(v >> 8); }

int RoundToInt(double x) {
    // NaN has no int value, and converting a double beyond the int range is undefined, hence the 0
    // and the two limits below.
    if (std::isnan(x)) return 0;
    const double r = RoundHalfAway(x);
    if (r >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (r <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

double RoundToStep(double x, double scale) {
    const double c = x * scale;
    // A product that does not fit an int returns x unrounded instead of a saturated value; the
    // negated test catches NaN too. In range, 1.26 with scale 10 becomes 13 / 10 = 1.3.
    if (!(std::fabs(c) < 2147483647.0)) return x;
    return RoundToInt(c) / scale;
}

double RoundToMultiple(double x, double step) {
    if (step == 0.0) return 0.0;
    // 7.3 with step 0.5 has the inverse 2: 14.6 rounds to 15, and 15 / 2 gives 7.5.
    const double inverse = 1.0 / step;
    const double c = x * inverse;
    if (!(std::fabs(c) < 2147483647.0)) return x;
    return RoundToInt(c) / inverse;
}

double RoundDecimals(double x, int decimals) {
    const double f = std::pow(10.0, decimals);
    // Rounding the magnitude sends halves away from zero for both signs. Negative decimals work as
    // well: 1260 with -2 gives 1300.
    const double r = std::floor(std::fabs(x) * f + 0.5);
    // Avoids a negative zero, which copysign would give for -0.004 at two decimals.
    if (r == 0.0) return 0.0;
    return std::copysign(r / f, x);
}

double RoundDecimalsExtended(double x, int decimals) {
    // Same steps as RoundDecimals; where long double is wider than double, the scaled product
    // carries less rounding error near a half.
    const long double f = std::pow(10.0L, static_cast<long double>(decimals));
    const long double r = std::floor(std::fabs(static_cast<long double>(x)) * f + 0.5L);
    if (r == 0.0L) return 0.0;
    return std::copysign(static_cast<double>(r / f), x);
}

void NiceStep(double x, double& step, int& minor) {
    if (x == 0.0) {
        step = 0.0;
        minor = 2;
        return;
    }
    // The exponent stays a double: no narrowing of a non-finite logarithm.
    const double p = std::trunc(std::log10(std::fabs(x)));
    const double scale = std::pow(10.0, p);
    const double mantissa = std::fabs(x) / scale;
    // Stays 2 when no candidate matches, as with the NaN mantissa of an infinite x. For x = 30 the
    // scale is 10 and the mantissa 3, so the step is 50 with minor 5; x = 120 gives 200 with minor
    // 2.
    double m = 2.0;
    for (const double candidate : {2.0, 5.0, 10.0}) {
        if (mantissa <= candidate) {
            m = candidate;
            break;
        }
    }
    step = std::copysign(m * scale, x);
    minor = m == 2.0 ? 2 : 5;
}

double Mean(int n, const double* v) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += v[i];
    return n < 1 ? sum : sum / n;
}

double WeightedMean(int n, const double* v, const double* w) {
    double sum = 0.0, weights = 0.0;
    for (int i = 0; i < n; ++i) {
        double wi = w ? w[i] : 1.0;
        // A negative or NaN weight counts as 1, like a missing weight array.
        if (!(wi >= 0.0)) wi = 1.0;
        sum += wi * v[i];
        weights += wi;
    }
    // Also covers n < 1 and weights that are all 0, where the division would be 0 / 0.
    if (sum == 0.0) return 0.0;
    if (weights <= 0.0) weights = std::max(n, 1);
    return sum / weights;
}

double WeightedMeanByStdDev(int n, const double* v, const double* s, double* mean, double* stddev) {
    double sum = 0.0, weights = 0.0;
    for (int i = 0; i < n; ++i) {
        // Weights by inverse variance; a missing or non-positive deviation weighs 1. Values 10 and
        // 20 with deviations 1 and 2 weigh 1 and 0.25: the mean is 15 / 1.25 = 12 and the
        // resulting deviation about 0.894.
        const double wi = (s && s[i] > 0.0) ? 1.0 / (s[i] * s[i]) : 1.0;
        sum += wi * v[i];
        weights += wi;
    }
    // With no values this makes the mean 0 and the deviation 1.
    if (weights <= 0.0 || n <= 0) weights = std::max(n, 1);
    const double m = sum / weights;
    if (mean) *mean = m;
    if (stddev) *stddev = 1.0 / std::sqrt(weights);
    return m;
}

double NormalizeVector(double* v, int n) {
    if (n < 1) return 0.0;
    // A single component becomes 1 and its signed value is returned as the length: -3 returns -3.
    if (n == 1) {
        const double value = v[0];
        v[0] = 1.0;
        return value;
    }
    double squares = 0.0;
    for (int i = 0; i < n; ++i) squares += v[i] * v[i];
    const double length = std::sqrt(squares);
    // A vector this short is left unchanged, and the 0 tells the caller so.
    if (length < 1e-6) return 0.0;
    for (int i = 0; i < n; ++i) v[i] /= length;
    return length;
}

double GaussianNoise(double sigma) {
    double sum = 0.0;
    // Each term uniform on [0, 1]: the generator's own maximum, which is not
    // 32767 with every C library.
    for (int i = 0; i < 12; ++i) sum += std::rand() / static_cast<double>(RAND_MAX);
    // Twelve uniform terms have mean 6 and variance 12 / 12 = 1, so the shifted sum approximates a
    // normal value and stays within 6 sigma.
    return sigma * (sum - 6.0);
}

double SimpsonWeight(double a, double b, double c) { return (a + 4.0 * b + c) / 6.0; }

double DirectionalSigma(double angle, double a, double b) {
    if (a == 0.0 || b == 0.0) return 1.0;
    // Equals sqrt(a² sin² + b² cos²) of the angle: b at 0 degrees, a at 90.
    return std::sqrt((std::cos(2.0 * angle * kDegToRad) * (b * b - a * a) + b * b + a * a) / 2.0);
}

double Lerp(double t, double a, double b) { return a + t * (b - a); }

double InterpolateLinear(double x0, double x1, double y0, double y1, double x, bool extrapolate) {
    const double y = InterpolationCore(x0, x1, y0, y1, x);
    return extrapolate ? y : ClampBetween(y, y0, y1);
}

double InterpolateLinearClamped(double x0, double x1, double y0, double y1, double x) {
    return InterpolateLinear(x0, x1, y0, y1, x, false);
}

double InterpolateLinearFree(double x0, double x1, double y0, double y1, double x) {
    return InterpolationCore(x0, x1, y0, y1, x);
}

bool InterpolateLinearChecked(double x0, double x1, double y0, double y1, double x, double& y) {
    // Near an end the y value is taken exactly, so rounding cannot push it past the range tested
    // below. y is written even when the result is false.
    if (std::fabs(x - x0) < 1e-10) y = y0;
    else if (std::fabs(x - x1) < 1e-10) y = y1;
    else y = InterpolationCore(x0, x1, y0, y1, x);
    return WithinBetween(y, y0, y1);
}

bool InterpolateLinearInRange(double x0, double x1, double y0, double y1, double x, double& y) {
    // Returns before y is written, so the caller's value survives an x outside the range.
    if (!WithinBetween(x, x0, x1)) return false;
    return InterpolateLinearChecked(x0, x1, y0, y1, x, y);
}

double InterpolateCosine(double x0, double x1, double y0, double y1, double x) {
    if (std::fabs(y1 - y0) < 1e-10) return y0;
    if (std::fabs(x1 - x0) < 1e-10) return (y0 + y1) / 2.0;
    // Expects x0 < x1; outside the interval the end values hold.
    if (x <= x0) return y0;
    if (x >= x1) return y1;
    // Runs from 0 to 1 with flat ends: a quarter of the way gives about 0.146, halfway 0.5.
    const double t = (1.0 - std::cos(kPi * (x - x0) / (x1 - x0))) / 2.0;
    return (1.0 - t) * y0 + t * y1;
}

double CosineTaper(double width, double d) {
    // A taper without width has no slope to evaluate, so the middle weight is returned for any d.
    if (std::fabs(width) < 1e-10) return 0.5;
    if (d <= 0.0) return 1.0;
    if (d >= width) return 0.0;
    return 0.5 + 0.5 * std::cos(kPi * d / width);
}

namespace {
double InterpolateUnwrapped(double x0, double x1, double a0, double a1, double x) {
    // Raises the smaller angle by a turn when the gap exceeds 180, so the path takes the short
    // way: 350 to 10 becomes 350 to 370, and halfway is 360, which the callers normalise.
    if (a0 - a1 > 180.0) a1 += 360.0;
    else if (a0 - a1 < -180.0) a0 += 360.0;
    return InterpolateLinearClamped(x0, x1, a0, a1, x);
}
}  // namespace

double InterpolateAngleDeg(double x0, double x1, double a0, double a1, double x) {
    return NormalizeDeg180(InterpolateUnwrapped(x0, x1, a0, a1, x));
}

double InterpolateAngleDeg360(double x0, double x1, double a0, double a1, double x) {
    return NormalizeDeg360(InterpolateUnwrapped(x0, x1, a0, a1, x));
}

double InterpolateAngleFraction(double t, double a0, double a1) {
    double a = a0 + t * DeltaAngleDeg(a1, a0);
    // One correction is enough for a0 in [0, 360) and t in [0, 1], as the step is then at most 180
    // either way.
    if (a < 0.0) a += 360.0;
    else if (a >= 360.0) a -= 360.0;
    return a;
}

double InterpolateAngleOrInvalid(double x0, double x1, double a0, double a1, double x, double unitsPerDegree) {
    // -1 marks an absent angle: the other one is returned as it is, or 0 when both are absent.
    if (a0 == -1.0 && a1 == -1.0) return 0.0;
    if (a0 == -1.0) return a1;
    if (a1 == -1.0) return a0;
    double d = a1 - a0;
    if (std::fabs(d) < 1e-10) return a0;
    const double g = unitsPerDegree == 0.0 ? 1.0 : 1.0 / std::fabs(unitsPerDegree);
    if (d > 180.0 * g) d -= 360.0 * g;
    else if (d < -180.0 * g) d += 360.0 * g;
    if (std::fabs(x1 - x0) < 1e-10) return a0 + d / 2.0;
    // Neither clamped nor wrapped: from 350 to 10 in plain degrees, halfway gives 360.
    return a0 + (x - x0) / (x1 - x0) * d;
}

bool IsPossibleAngle(double degrees, double limit) { return std::isfinite(degrees) && std::fabs(degrees) <= limit; }

double NormalizeDeg360(double a) {
    // An exact remainder: a quotient rounded before the subtraction can leave
    // a rest that no step of 360 changes any more.
    if (a < -3600.0 || a > 3600.0) a = std::fmod(a, 360.0);
    while (a >= 360.0) a -= 360.0;
    while (a < 0.0) a += 360.0;
    // A tiny negative angle plus 360 rounds to 360 itself, which would lie outside [0, 360).
    return a == 360.0 ? 0.0 : a;
}

double NormalizeDeg180(double a) {
    const double r = NormalizeDeg360(a);
    // The range is (-180, 180]: 190 becomes -170, while 180 stays.
    return r > 180.0 ? r - 360.0 : r;
}

double NormalizeGrads400(double a) { return ReduceIntoPeriod(a, 400.0); }

double NormalizeGrads200(double a) {
    const double r = NormalizeGrads400(a);
    return r > 200.0 ? r - 400.0 : r;
}

double NormalizeRad2Pi(double a) { return ReduceIntoPeriod(a, kTwoPi); }

double NormalizeRadPi(double a) {
    const double r = NormalizeRad2Pi(a);
    return r > kPi ? r - kTwoPi : r;
}

// Keeps the sign of a, unlike NormalizeRad2Pi.
double FmodRad2Pi(double a) { return std::fmod(a, kTwoPi); }

double DeltaAngleDeg(double a, double b) {
    // One correction suffices for inputs within the same turn: 10 minus 350 gives 20. A difference
    // of exactly 180 or -180 is kept as it is.
    double d = a - b;
    if (d > 180.0) d -= 360.0;
    else if (d < -180.0) d += 360.0;
    return d;
}

double AngleDifference(double a, double b) { return a - b; }

double MeanAngleDeg360(double a, double b) {
    double m = (a + b) / 2.0;
    // More than 180 apart, the plain mean points the opposite way: 350 and 20 average 185, and the
    // turn gives 5.
    if (std::fabs(a - b) > 180.0) m -= 180.0;
    return NormalizeDeg360(m);
}

double MeanAngleDeg(double a, double b) {
    const double m = MeanAngleDeg360(a, b);
    return m > 180.0 ? m - 360.0 : m;
}

double AngleRateDeg(double a, double b, double dt) {
    if (dt == 0.0) return 0.0;
    return NormalizeDeg180(DeltaAngleDeg(a, b) / dt);
}

double WrapIntoRange(double a, double lo, double hi, double fallback) {
    const double p = hi - lo;
    // From a non-negative lo the range is [lo, hi), otherwise (lo, hi]; so -180 in -180 to 180
    // becomes 180. Values up to one period outside are moved in, others give the fallback: 0 to
    // 360 turns 370 into 10 but rejects 800.
    if (lo >= 0.0) {
        if (a >= lo && a < hi) return a;
        if (a >= 2.0 * lo - hi && a < lo) return a + p;
        if (a >= hi && a < 2.0 * hi - lo) return a - p;
        return fallback;
    }
    if (a > lo && a <= hi) return a;
    if (a > 2.0 * lo - hi && a <= lo) return a + p;
    if (a > hi && a <= 2.0 * hi - lo) return a - p;
    return fallback;
}

double WrapOnce(double a, double period) {
    if (period == 0.0) return a;
    if (a < 0.0) a += period;
    // Tested after the addition, so a tiny negative a that rounds up to the period ends as 0.
    if (a >= period) a -= period;
    return a;
}

double Atan2Deg360(double a, double b) {
    // atan2 of two zeros depends on their signs and can give pi, so this case is fixed at 0.
    if (a == 0.0 && b == 0.0) return 0.0;
    constexpr double kDegrees = 57.29577951308232;  // 180 / pi
    double angle = std::atan2(a, b) * kDegrees;
    if (angle < 0.0) angle += 360.0;
    if (std::fabs(angle - 360.0) < 1e-10) angle = 0.0;
    return angle;
}

void SplitDegreesDms(double a, bool latitude, int& deg, int& min, double& sec, char& hemi) {
    const double abs_a = std::fabs(a);
    // The sign lives only in hemi: -12.5125 as a latitude gives 12, 30, 45 and 'S'. The seconds
    // are not rounded here.
    deg = FloorToInt(abs_a);
    const double minutes = (abs_a - deg) * 60.0;
    min = FloorToInt(minutes);
    sec = (minutes - min) * 60.0;
    if (latitude) hemi = a >= 0.0 ? 'N' : 'S';
    else hemi = a >= 0.0 ? 'E' : 'W';
}

char SplitDegreesMinutes(double a, bool latitude, int& deg, double& min, char& hemi) {
    const double abs_a = std::fabs(a);
    deg = FloorToInt(abs_a);
    min = (abs_a - deg) * 60.0;
    if (latitude) hemi = a >= 0.0 ? 'N' : 'S';
    else hemi = a >= 0.0 ? 'E' : 'W';
    return hemi;
}

double DmsToDegreesSigned(int deg, int min, double sec, char hemi) {
    // Expects unsigned parts, as SplitDegreesDms gives them; a letter other than S or W leaves the
    // value positive.
    const double value = deg + min / 60.0 + sec / 3600.0;
    return (hemi == 's' || hemi == 'S' || hemi == 'w' || hemi == 'W') ? -value : value;
}

double Sinc(double x, bool timesPi) {
    const double t = std::fabs(timesPi ? kPi * x : x);
    // Large arguments divide directly; smaller ones use 1 - t²/6 + t⁴/120, where the last term is
    // added only once it is big enough to matter. This also avoids 0 / 0.
    if (t > kSincTaylorN) return std::sin(t) / t;
    if (t < kSincTaylor0) return 1.0;
    const double t2 = t * t;
    double r = 1.0 - t2 / 6.0;
    if (t >= kSincTaylor2) r += t2 * t2 / 120.0;
    return r;
}

double SincDerivative(double x, bool timesPi) {
    const double t = timesPi ? kPi * x : x;
    const double q = t * t;
    // The bounds are compared with t squared here, not with t as in Sinc. The result is the
    // derivative by t, also when timesPi is set.
    if (q > kSincTaylorN) return std::cos(t) / t - std::sin(t) / q;
    if (q < kSincTaylor0) return 0.0;
    if (q < kSincTaylor2) return -t / 3.0;
    return t * q / 30.0 - t / 3.0;
}
