#pragma once
// Angle and number helpers shared by the sentence decoders, the device
// handlers, the survey-line and CAD code and the legacy geodesy: flag words,
// bit counts, rounding, small statistics, interpolation, angle normalising,
// degrees-minutes-seconds splits and the cardinal sine. Plain functions on
// plain numbers; none of them keeps state, allocates or fails: out-of-range
// input yields a defined value. Angles are in degrees unless the name says
// radians or grads.

#include <cstdint>

// True when every bit of mask is set in flags. A zero on either side compares
// the two words instead: TestFlag(0, 0) is true, TestFlag(0, 4) and
// TestFlag(4, 0) are false.
bool TestFlag(int flags, int mask);

// Sets (on) or clears (off) the mask bits of flags.
void SetFlagUInt(std::uint32_t& flags, std::uint32_t mask, bool on);
void SetFlagInt(std::int32_t& flags, std::int32_t mask, bool on);
void SetFlagByte(std::uint8_t& flags, std::uint8_t mask, bool on);

// Clears the mask bits when all of them are set, else sets them; returns
// TestFlag(flags, mask) afterwards (true when the bits are now set).
bool ToggleFlag(std::uint32_t& flags, std::uint32_t mask);
bool ToggleFlag(std::int32_t& flags, std::int32_t mask);

// Set bits in the low 8 or 16 bits of v.
int CountBits8(std::uint32_t v);
int CountBits16(std::uint32_t v);

// --- Rounding, half away from zero ---------------------------------------

// x rounded half away from zero, saturated to the int32 range; NaN gives 0.
int RoundToInt(double x);
// RoundToInt(x * scale) / scale; x unchanged when |x * scale| >= 2147483647.
double RoundToStep(double x, double scale);
// x rounded to a multiple of step; 0 for a step of 0; x unchanged when the
// multiple count does not fit 31 bits.
double RoundToMultiple(double x, double step);
// x rounded to the given decimals; never -0.
double RoundDecimals(double x, int decimals);
// The same, dividing in extended precision.
double RoundDecimalsExtended(double x, int decimals);
// Axis step for a span x: 2, 5 or 10 times a power of ten with the sign of x,
// and the number of minor ticks (2 for a step of 2, else 5). x = 0 gives step
// 0 and minor 2.
void NiceStep(double x, double& step, int& minor);

// --- Small statistics ----------------------------------------------------

// Mean of v[0..n); the plain sum (0) for n < 1.
double Mean(int n, const double* v);
// sum(w v) / sum(w); w may be null (all 1), a negative or NaN weight counts
// as 1, a non-positive weight sum is replaced by max(n, 1).
double WeightedMean(int n, const double* v, const double* w);
// Mean weighted by 1 / s^2 (s <= 0 or s null: weight 1); stddev = 1 /
// sqrt(sum of weights). Either output may be null; returns the mean.
double WeightedMeanByStdDev(int n, const double* v, const double* s, double* mean, double* stddev);
// Scales v[0..n) to unit length and returns the length; 0 (v unchanged) when
// the length is below 1e-6. For n = 1 returns v[0] and sets it to 1.
double NormalizeVector(double* v, int n);
// An approximately normal deviate of the given sigma: the sum of twelve
// uniform draws of the C library's rand(), less 6.
double GaussianNoise(double sigma);
// (a + 4b + c) / 6.
double SimpsonWeight(double a, double b, double c);
// sqrt(a^2 sin^2(angle) + b^2 cos^2(angle)); 1 when a or b is 0.
double DirectionalSigma(double angle, double a, double b);

// --- Interpolation between (x0, y0) and (x1, y1) -------------------------
// The core gives y0 when |y1 - y0| < 1e-10 and the mean when |x1 - x0| < 1e-10.

double Lerp(double t, double a, double b);
// The core, clamped to [min(y0, y1), max(y0, y1)] unless extrapolate.
double InterpolateLinear(double x0, double x1, double y0, double y1, double x, bool extrapolate);
double InterpolateLinearClamped(double x0, double x1, double y0, double y1, double x);
double InterpolateLinearFree(double x0, double x1, double y0, double y1, double x);
// The core with exact ends (x within 1e-10 of an end gives that end's y);
// true when y lies within [min(y0, y1), max(y0, y1)].
bool InterpolateLinearChecked(double x0, double x1, double y0, double y1, double x, double& y);
// False, y untouched, when x lies outside [min(x0, x1), max(x0, x1)].
bool InterpolateLinearInRange(double x0, double x1, double y0, double y1, double x, double& y);
double InterpolateCosine(double x0, double x1, double y0, double y1, double x);
// 1 at d <= 0 falling by a half cosine to 0 at d >= width; 0.5 for a zero width.
double CosineTaper(double width, double d);
// Angles unwrapped across north, interpolated clamped; (-180, 180] and [0, 360).
double InterpolateAngleDeg(double x0, double x1, double a0, double a1, double x);
double InterpolateAngleDeg360(double x0, double x1, double a0, double a1, double x);
// a0 + t (a1 - a0) along the shorter way, in [0, 360).
double InterpolateAngleFraction(double t, double a0, double a1);
// -1 marks a missing angle: both missing give 0, one missing gives the other.
// The difference is folded by a full turn of 360 / |unitsPerDegree| units.
double InterpolateAngleOrInvalid(double x0, double x1, double a0, double a1, double x, double unitsPerDegree);

// --- Angles --------------------------------------------------------------

// A heading, yaw, roll or pitch that a device reports beyond this many
// degrees either way cannot be true (no device states a wider range): it is
// refused like a number that could not be read.
inline constexpr double kDeviceAngleLimitDeg = 360.0;
// True when degrees is finite and within [-limit, limit].
bool IsPossibleAngle(double degrees, double limit = kDeviceAngleLimitDeg);

// [0, 360), (-180, 180], [0, 400), (-200, 200], [0, 2 pi), (-pi, pi].
double NormalizeDeg360(double a);
double NormalizeDeg180(double a);
double NormalizeGrads400(double a);
double NormalizeGrads200(double a);
double NormalizeRad2Pi(double a);
double NormalizeRadPi(double a);
// fmod(a, 2 pi), keeping the sign of a.
double FmodRad2Pi(double a);
// a - b folded once into [-180, 180].
double DeltaAngleDeg(double a, double b);
double AngleDifference(double a, double b);
// Mean of two directions along the shorter way: (-180, 180] and [0, 360).
double MeanAngleDeg(double a, double b);
double MeanAngleDeg360(double a, double b);
// DeltaAngleDeg(a, b) / dt in (-180, 180]; 0 when dt is 0.
double AngleRateDeg(double a, double b, double dt);
// a moved by at most one period hi - lo into [lo, hi) (lo >= 0) or (lo, hi]
// (lo < 0); fallback when one period does not reach.
double WrapIntoRange(double a, double lo, double hi, double fallback);
// a + period when negative, then - period when >= period; a for period 0.
double WrapOnce(double a, double period);

// Splits |a| degrees into whole degrees, whole minutes and the seconds left,
// with the hemisphere letter by the sign of a: 'N'/'S' for a latitude,
// 'E'/'W' otherwise. No rounding and no carry; callers that print the parts
// carry themselves. A value that is not a number, or whose degrees do not fit
// an int, gives 0 (or the int limit) degrees rather than an undefined cast.
void SplitDegreesDms(double a, bool latitude, int& deg, int& min, double& sec, char& hemi);

// Whole degrees and decimal minutes of |a| with the hemisphere letter, which
// is also returned.
char SplitDegreesMinutes(double a, bool latitude, int& deg, double& min, char& hemi);

// deg + min / 60 + sec / 3600, negated for the hemispheres 's', 'S', 'w', 'W'.
double DmsToDegreesSigned(int deg, int min, double sec, char hemi);

// atan2(a, b) in degrees in [0, 360): the bearing, clockwise from north, of
// the vector (a east, b north). 0 for a zero vector and for an angle within
// 1e-10 of a full turn.
double Atan2Deg360(double a, double b);

// sin(t) / t with t = |x| (|pi x| when timesPi), by the series near 0 in the
// evaluation order of Boost.Math's sinc_pi.
double Sinc(double x, bool timesPi);
// d/dt of sin(t) / t at t = x (pi x when timesPi), by the series near 0.
double SincDerivative(double x, bool timesPi);
