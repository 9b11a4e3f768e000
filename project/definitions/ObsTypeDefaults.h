#pragma once
// Per-observation-type defaults: a priori standard deviation, time-out and
// unit, as functions of the observation type code alone, and the default
// standard deviation converted into another unit type.

#include "foundation/time/OrvTime.h"

#include <cstdint>

// Default a priori standard deviation, in the type's default unit.
float GetDefaultObsStdDev(int obsType);
// Default time-out in seconds.
float GetDefaultObsTimeout(int obsType);
// Default of a second per-type time value: 0 for every type.
float GetDefaultObsSecondTime(int obsType);
// Default unit-type code; -1 means no unit.
int GetDefaultObsUnit(int obsType);

// The sound velocity for ranges measured in time, when none is given (m/s).
inline constexpr double kDefaultSoundVelocity = 1485.0;

// GetDefaultObsStdDev of the type expressed in `unitType`. Lengths convert
// from Meters, angles from Degrees, pressures from Bar; a range (type 1) in
// Seconds or Milliseconds divides by the velocity (in the project's linear
// unit per second; 0 for the default sound velocity). Computed in single
// precision.
float GetDefaultObsStdDevInUnit(int obsType, int unitType, double velocity);

// True when `third` lies strictly between `first` and `second`; false when
// any of the three has day number 0 (no time).
bool IsTimeInsideRange(const MjdTime& first, const MjdTime& second, const MjdTime& third);
