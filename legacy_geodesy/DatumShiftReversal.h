#pragma once
// Reverses a stored datum shift in place: the project keeps each shift in one
// direction only, and the datum transformation needs it in both.
//
// The records are the project's header payloads, reached by offset so that
// neither their alignment nor a structure's padding matters:
// - parameter record and rate record: the 88-byte "Datum Shift" and
//   "Datum Epoch" records (same layout; the rate record holds yearly rates);
// - origin record: the 40-byte "Datum Shift" record;
// - epoch record: the 40-byte "Datum Epoch" record (datum numbers only).

#include <cstddef>
#include <cstdint>

namespace DatumShiftRecord {
inline constexpr std::size_t kSize = 88;
inline constexpr std::size_t kDatumA = 0;        // int32
inline constexpr std::size_t kDatumB = 4;        // int32
inline constexpr std::size_t kFrameFlag = 8;     // int32: 1 = coordinate-frame rotations
inline constexpr std::size_t kRotationUnit = 12; // int32: 1 = micro-radians, else arc-seconds
inline constexpr std::size_t kShiftCode = 16;    // int32
inline constexpr std::size_t kShiftType = 20;    // int32
inline constexpr std::size_t kConvention = 24;   // int32: 1, 2, -1 or rigorous
inline constexpr std::size_t kTranslation = 32;  // 3 doubles, project length unit
inline constexpr std::size_t kRotation = 56;     // 3 doubles, rotation unit
inline constexpr std::size_t kScale = 80;        // double, ppm
}  // namespace DatumShiftRecord

namespace DatumShiftOrigin {
inline constexpr std::size_t kSize = 40;
inline constexpr std::size_t kDatumA = 0;      // int32
inline constexpr std::size_t kDatumB = 4;      // int32
inline constexpr std::size_t kOriginMode = 8;  // int32: 0 geocentre, 1 about the origin
inline constexpr std::size_t kOrigin = 16;     // 3 doubles X0, Y0, Z0
}  // namespace DatumShiftOrigin

namespace DatumEpochRecord {
inline constexpr std::size_t kSize = 40;
inline constexpr std::size_t kDatumA = 0;     // int32
inline constexpr std::size_t kDatumB = 4;     // int32
inline constexpr std::size_t kEpochMode = 8;  // int32: 1 or 2
inline constexpr std::size_t kEpochs = 16;    // 3 doubles: reference, epoch, alternative (decimal years)
}  // namespace DatumEpochRecord

// Rewrites the four records to describe the same shift from datum B to
// datum A. `parameters` and `rates` are required; `origin` and `epoch` may be
// null. A record of the rigorous convention gets the exact inverse, rotations
// included, so that reversing twice restores it to rounding.
void ReverseDatumShift(std::uint8_t* parameters, std::uint8_t* origin, std::uint8_t* rates, std::uint8_t* epoch);

// The same for a rate record and its epoch record alone: a parameter record
// of zeros carrying the rate record's first eight words, and an origin record
// of zeros, stand in for the missing ones.
void ReverseDatumEpoch(std::uint8_t* rates, std::uint8_t* epoch);
