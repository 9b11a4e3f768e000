#pragma once
// Pure predicates over an observation type code, shared by both sides of the
// host link. IsRingBufferedObservationType decides for the navigation and
// motion channels which definitions keep a history ring.

#include <cstdint>

namespace ObservationTypeFamily {

bool IsFirstFamily(std::int32_t type);    // 0, 10
bool IsSecondFamily(std::int32_t type);   // 11, 12, 14
// 1, 8, 9, 46-48, 51, 56, 61, 77, 81-83, 85-88, 91-94, 97, 99-109; and 10-13
// when flag is 0.
bool IsRingBufferedObservationType(std::int32_t type, std::int32_t flag);
bool IsFourthFamily(std::int32_t type);   // 20, 22, 23
bool IsFifthFamily(std::int32_t type);    // 2, 3, 21
bool IsSixthFamily(std::int32_t type);    // 51
bool IsSeventhFamily(std::int32_t type);  // never

}  // namespace ObservationTypeFamily

using ObservationTypeFamily::IsRingBufferedObservationType;
