#pragma once
// Angle and number helpers shared by the sentence decoders, the device
// handlers and the geometry code: flag words and the split of an angle into
// degrees, minutes and seconds. Plain functions on plain numbers; none of them
// keeps state or fails, out-of-range input yields a defined value.

#include <cstdint>

// True when every bit of mask is set in flags. A zero on either side compares
// the two words instead: TestFlag(0, 0) is true, TestFlag(0, 4) and
// TestFlag(4, 0) are false.
bool TestFlag(int flags, int mask);

// Sets (on) or clears (off) the mask bits of flags.
void SetFlagUInt(std::uint32_t& flags, std::uint32_t mask, bool on);
void SetFlagInt(std::int32_t& flags, std::int32_t mask, bool on);

// Splits |a| degrees into whole degrees, whole minutes and the seconds left,
// with the hemisphere letter by the sign of a: 'N'/'S' for a latitude,
// 'E'/'W' otherwise. No rounding and no carry; callers that print the parts
// carry themselves. A value that is not a number, or whose degrees do not fit
// an int, gives 0 (or the int limit) degrees rather than an undefined cast.
void SplitDegreesDms(double a, bool latitude, int& deg, int& min, double& sec, char& hemi);

// atan2(a, b) in degrees in [0, 360): the bearing, clockwise from north, of
// the vector (a east, b north). 0 for a zero vector and for an angle within
// 1e-10 of a full turn.
double Atan2Deg360(double a, double b);
